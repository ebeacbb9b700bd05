/*
 * Asks data sets, data sources and fields for optional interfaces and falls back to plain
 * behaviour, nil or false where none is offered. Permission checks pass from a data source to its
 * data set; parameter lookups pass from a data set to its parameter list and on to one counted
 * item. The guards hold a state: a factory routine starts a transaction or disables controls, then
 * answers a counted guard whose destructor commits or enables them. The caller must keep that
 * answer for as long as the state should last.
 */
#include "data/qeldbintf.h"

#include <exception>

#include "core/qelmessages.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TTrnAutoSave) {}
QEL_RTTI(TAutoEnableControls) {}

// ---- What may be done -------------------------------------------------------------------

bool DataSetCanDelete(TDataSet* dataSet) {
  if (!dataSet) return false;
  if (auto actions = IntfOf<IDataActions>(dataSet)) return actions->CanDelete();
  return true;
}

bool DataSetCanEdit(TDataSet* dataSet) {
  if (!dataSet) return false;
  if (auto actions = IntfOf<IDataActions>(dataSet)) return actions->CanEdit();
  return true;
}

bool DataSetCanInsert(TDataSet* dataSet) {
  if (!dataSet) return false;
  if (auto actions = IntfOf<IDataActions>(dataSet)) return actions->CanInsert();
  return true;
}

bool SourceCanDelete(TDataSource* source) {
  if (!source) return false;
  // A source offering IDataActions decides alone; its data set is not asked, even if it would
  // refuse.
  if (auto actions = IntfOf<IDataActions>(source)) return actions->CanDelete();
  return DataSetCanDelete(source->DataSet());
}

bool SourceCanInsert(TDataSource* source) {
  if (!source) return false;
  if (auto actions = IntfOf<IDataActions>(source)) return actions->CanInsert();
  return DataSetCanInsert(source->DataSet());
}

bool SourceCanEdit(TDataSource* source) {
  if (!source) return false;
  bool canEdit;
  if (auto actions = IntfOf<IDataActions>(source)) canEdit = actions->CanEdit();
  else canEdit = DataSetCanEdit(source->DataSet());
  TDataSet* dataSet = source->DataSet();
  // This can only narrow the answer: with no rows, edit allowed and insert refused gives false,
  // while a refused edit stays refused even where inserting is allowed.
  if (canEdit && dataSet && dataSet->IsEmpty()) canEdit = SourceCanInsert(source);
  return canEdit;
}

// ---- Fields and parameters through the controls --------------------------------------------

IListControl* GetListControl(TObject* object) { return IntfOf<IListControl>(object).Get(); }

IPropControl* GetPropControl(TObject* object) { return IntfOf<IPropControl>(object).Get(); }

TField* FindListField(TDataSet* dataSet, const std::string& name) {
  if (!dataSet) return nullptr;
  if (auto control = IntfOf<IrListControl>(dataSet)) return control->FindFieldOrProp(name);
  return dataSet->FindField(name);
}

TField* ListFieldByName(TDataSet* dataSet, const std::string& name) {
  // The data set must not be nil here, whereas FindListField takes nil as not found.
  CheckNil(dataSet);
  if (auto control = IntfOf<IrListControl>(dataSet)) return control->FieldByNameOrError(name);
  return dataSet->FieldByName(name);
}

TField* FindFieldByParam(TDataSet* dataSet, const std::string& paramName, const std::string& value) {
  if (!dataSet) return nullptr;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    auto desc = IntfOf<IrDisplayedFieldDesc>(field);
    if (!desc) continue;
    TStrings* params = desc->GetParamValues();
    if (params && AnsiSameText(params->Values(paramName), value)) return field;
  }
  return nullptr;
}

TDataSource* MasterSourceOf(TDataSet* dataSet) { return dataSet ? dataSet->DataSource() : nullptr; }

TFieldType VarTypeToFieldType(const Variant& value, TFieldType defaultType) {
  if (defaultType != ftUnknown) return defaultType;
  // The mask drops the array and by-reference bits, so an array of varInteger gives ftInteger, its
  // element type.
  switch (VarType(value) & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
      return ftInteger;
    case varSingle:
    case varDouble:
    case varCurrency:
      return ftFloat;
    case varDate:
      return ftDateTime;
    case varOleStr:
    case varString:
      return ftString;
    case varBoolean:
      return ftBoolean;
    case varInt64:
      return ftLargeint;
    default:
      return ftUnknown;
  }
}

namespace {

// Variant equality, element by element for arrays.
bool ValuesEqual(const Variant& a, const Variant& b) {
  if (VarIsArray(a) || VarIsArray(b)) {
    if (!VarIsArray(a) || !VarIsArray(b)) return false;
    const int low = VarArrayLowBound(a, 1), high = VarArrayHighBound(a, 1);
    // Bounds count as part of the value: 5 and 6 at 0..1 differ from 5 and 6 at 1..2. Two empty
    // arrays with equal bounds skip the loop and are equal.
    if (low != VarArrayLowBound(b, 1) || high != VarArrayHighBound(b, 1)) return false;
    for (int i = low; i <= high; ++i)
      if (!ValuesEqual(VarArrayGet(a, {i}), VarArrayGet(b, {i}))) return false;
    return true;
  }
  return VarEquals(a, b);
}

}  // namespace

bool DataValueEquals(IrDataValue* item, const Variant& value, TFieldType defaultType) {
  if (!item) return false;
  // The types must match before the values are compared. An ftFloat item holding 5 differs from an
  // integer variant 5 when defaultType is ftUnknown, because the variant maps to ftInteger;
  // passing ftFloat as the default lets the values decide.
  return item->GetDataType() == VarTypeToFieldType(value, defaultType) &&
         ValuesEqual(item->GetValue(), value);
}

IrDataValue* FindDataParam(TDataSet* dataSet, const std::string& name) {
  auto paramDataSet = IntfOf<IrParamDataSet>(dataSet);
  if (!paramDataSet) return nullptr;
  IrDataParams* params = paramDataSet->GetDataParams();
  return params ? params->FindItem(name) : nullptr;
}

bool ParamToField(TField* field, TDataSet* dataSet, const std::string& paramName) {
  IrDataValue* param = FindDataParam(dataSet, paramName);
  if (!param) return false;
  // Hold first, release second: the count goes from 1 to 2 and back to 1. The other order could
  // free the item before its value is read. The hold also releases it if SetValue throws.
  TIntfRef<IrDataValue> held(param);
  param->Release();  // FindItem handed out a new reference; `held` keeps it
  // A nil field is skipped but the result stays true, since it tells only whether the parameter
  // exists.
  if (field) field->SetValue(param->GetValue());
  return true;
}

void CallDataEvent(TDataSet* dataSet, TDataEvent event, std::intptr_t info) {
  if (dataSet) dataSet->DataEvent(event, info);
}

void CallDataSetEvent(TDataSet* dataSet, TDataEvent event, std::intptr_t info) {
  CallDataEvent(dataSet, event, info);
}

// ---- Guards ------------------------------------------------------------------------------

TTrnAutoSave::TTrnAutoSave(ITransactionControl* control)
    : control_(control), controlComponent_(ComponentOfInterface(control)) {
  // A control with no component behind it gets no link, so nothing clears control_ and the control
  // must outlive this guard.
  if (controlComponent_) CoLinkObjectTo(this, controlComponent_);
}

TTrnAutoSave::~TTrnAutoSave() {
  if (!control_) return;
  try {
    control_->Commit();
  } catch (const Exception& error) {
    DebugProc(std::string("TTrnAutoSave: ") + error.Message());
  }
}

void TTrnAutoSave::Notification(TComponent* component, TOperation operation) {
  // The component is compared because control_ is an interface pointer, not the TComponent pointer
  // passed in. Clearing control_ makes the destructor skip the commit.
  if (operation == opRemove && controlComponent_ && component == controlComponent_) {
    control_ = nullptr;
    controlComponent_ = nullptr;
  }
}

TAutoEnableControls::TAutoEnableControls(TDataSet* dataSet) : dataSet_(dataSet) {
  CoLinkObjectTo(this, dataSet);
}

TAutoEnableControls::~TAutoEnableControls() {
  if (!dataSet_) return;
  // The controls catch up here and may fail (a grid that cannot read its
  // setups, say); nothing may leave a destructor, so the failure is shown
  // as any other error of the program.
  try {
    dataSet_->EnableControls();
  } catch (const Exception& error) {
    ShowError("", &error);
  } catch (const std::exception& error) {
    ShowErrorText("", error.what());
  }
}

void TAutoEnableControls::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

TIntfRef<IInterface> AutoSaveTransaction(TObject* object) {
  auto control = IntfOf<ITransactionControl>(object);
  if (!control) return {};
  // Starting comes before the guard is made, so a start that throws leaves no guard to commit. The
  // guard keeps a plain pointer, not a counted reference to the control.
  control->StartTransaction();
  TInterfacedObject* guard = Create<TTrnAutoSave>(control.Get());
  return TIntfRef<IInterface>(static_cast<IInterface*>(guard));
}

TIntfRef<IInterface> AutoDisableControls(TDataSet* dataSet, bool disable) {
  // Controls already disabled give an empty answer, so in nested calls only the guard that
  // disabled them enables them again; releasing an inner answer changes nothing.
  if (!disable || !dataSet || dataSet->ControlsDisabled()) return {};
  dataSet->DisableControls();
  TInterfacedObject* guard = Create<TAutoEnableControls>(dataSet);
  return TIntfRef<IInterface>(static_cast<IInterface*>(guard));
}

}  // namespace qel
