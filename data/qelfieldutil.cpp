/*
 * Assigns data-set parameters and reaches keys, queries, masters and batch updates of a data set
 * whose class the caller need not know. A value on its way to a parameter is first adapted to the
 * server, then the parameter's type is settled, then the value is stored. ParamTagHint uses the
 * same path to query for the hint of a numbered parameter, and the unit's initialization puts it
 * into the hook.
 */
#include "data/qelfieldutil.h"

#include <cstdlib>
#include <memory>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "platform/classes/rtti.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"

namespace qel {

// Nil until InitializeQelfieldutil has run, so code that may run earlier must test it before
// calling.
TParamHintProc ParamHintHook = nullptr;

// ---- Parameter values -------------------------------------------------------------------

TParam* SetTParamDataType(TParam* param, const Variant& value, TFieldType dataType) {
  const TFieldType type = VarTypeToFieldType(value, dataType);
  // ftUnknown leaves the parameter's type as it is, and a type it already has is not set again.
  if (type != ftUnknown && type != param->DataType()) param->SetDataType(type);
  return param;
}

TParam* AssignTParam(TParam* param, const Variant& value, TFieldType dataType) {
  // The type goes first so that the value is stored under its final type.
  SetTParamDataType(param, value, dataType);
  param->SetValue(value);
  return param;
}

Variant AdaptParamValue(const Variant& value, TFieldType dataType) {
  // Only Oracle gets changed values: true becomes the smallint 1 and false 0, and a non-empty
  // string meant for an ftDateTime parameter becomes a date. An empty string, or one with any
  // other requested type, passes unchanged.
  if (!IsOracle()) return value;
  if (VarType(value) == varBoolean) return Variant::FromSmallint(value.AsBoolean() ? 1 : 0);
  if (VarType(value) == varString && dataType == ftDateTime && !value.RawString().empty())
    return Variant::FromDate(StrToDateTime(value.RawString()));
  return value;
}

namespace {

// The parameter list of a data set; a data set without one has no parameter
// of any name.
TParams& FieldUtilParamsOf(TDataSet* dataSet) {
  // One empty list serves all data sets that have none, so nothing may ever be added through the
  // returned reference; the parameter would appear in all of them.
  static TParams none;
  TParams* params = dataSet ? dataSet->GetParams() : nullptr;
  return params ? *params : none;
}

}  // namespace

void AssignDataSetParam(TDataSet* dataSet, const std::string& name, const Variant& value,
                        TFieldType dataType) {
  // Adapting comes before the type is chosen, so on Oracle the type for true is worked out from
  // the smallint 1. The parameter must exist; HasDataSetParam can tell beforehand.
  const Variant adapted = AdaptParamValue(value, dataType);
  AssignTParam(FieldUtilParamsOf(dataSet).ParamByName(name), adapted, dataType);
}

void SetDataSetParamAt(TDataSet* dataSet, int index, const Variant& value, TFieldType dataType) {
  // The index must lie between 0 and DataSetParamCount - 1, which leaves no valid index for a data
  // set without a parameter list.
  const Variant adapted = AdaptParamValue(value, dataType);
  AssignTParam(FieldUtilParamsOf(dataSet).Items(index), adapted, dataType);
}

TParam* SetDataSetParamType(TDataSet* dataSet, int index, TParamType paramType) {
  TParam* param = FieldUtilParamsOf(dataSet).Items(index);
  param->SetParamType(paramType);
  return param;
}

bool HasDataSetParam(TDataSet* dataSet, const std::string& name) {
  return FieldUtilParamsOf(dataSet).FindParam(name) != nullptr;
}

int DataSetParamCount(TDataSet* dataSet) { return FieldUtilParamsOf(dataSet).Count(); }

// ---- Masters, keys and batches -----------------------------------------------------------

void LinkToMasterSource(TDataSet* dataSet, TDataSource* dataSource, bool clearMasterFields) {
  if (!dataSet) return;
  // Cleared before the new source is attached, so the old master's field names are not applied to
  // the new one.
  if (clearMasterFields) SetStrPropByName(dataSet, "MasterFields", std::string());
  // A class that publishes both properties gets only DataSource set; one that publishes neither is
  // not linked.
  if (IsPublishedProp(dataSet, "DataSource"))
    SetObjectProp(dataSet, "DataSource", dataSource);
  else if (IsPublishedProp(dataSet, "MasterSource"))
    SetObjectProp(dataSet, "MasterSource", dataSource);
}

Variant DataSetKeyValue(TDataSet* dataSet) {
  // Without the key interface the answer is an empty Variant, and DataSetKeyFields gives an empty
  // text.
  const auto key = IntfOf<IPrimaryKeyControl>(dataSet);
  return key ? key->GetKeyValue() : Variant();
}

std::string DataSetKeyFields(TDataSet* dataSet) {
  const auto key = IntfOf<IPrimaryKeyControl>(dataSet);
  return key ? key->GetUniqueKeyFields() : std::string();
}

void SetQueryParamCheck(TDataSet* dataSet, bool value) {
  if (const auto query = IntfOf<IQueryControl>(dataSet)) query->SetParamCheck(value);
}

void ResetDataSet(TDataSet* dataSet) {
  if (const auto rows = IntfOf<IrDataSet>(dataSet)) rows->RefreshRows();
}

bool DataSetUpdatesPending(TDataSet* dataSet) {
  const auto batch = IntfOf<IBatchUpdateControl>(dataSet);
  return batch && batch->UpdatesPending();
}

void SetDataSetBatchMode(TDataSet* dataSet, bool value) {
  if (const auto batch = IntfOf<IBatchUpdateControl>(dataSet)) batch->SetBatchMode(value);
}

void RefreshTempLists() {}

// ---- The hint of a numbered parameter ------------------------------------------------------

namespace {

// "EXEC  P  :1, :2" gives P: the word after the first blank, however many
// blanks stand around it.
std::string FieldUtilProcName(const std::string& sql) {
  // The first word is dropped whatever it is. In "EXEC  P  :1, :2" the rest trims to "P  :1, :2",
  // whose first blank at 2 leaves "P". A text of a single word comes back whole.
  std::string text = Trim(sql);
  int blank = Pos(" ", text);
  if (blank > 0) {
    text = Trim(Copy(text, blank + 1));
    blank = Pos(" ", text);
    if (blank > 0) text = Copy(text, 1, blank - 1);
  }
  return text;
}

}  // namespace

void ParamTagHint(std::string& result, TField* sqlField, const std::string& rootID, Integer tag,
                  Integer number) {
  // Cleared first, so that a missing factory or an empty answer leaves an empty hint.
  result.clear();
  // The data set is made without an owner, so this pointer has to free it, also when Open raises.
  std::unique_ptr<TDataSet> query(NewSPListDataSet(nullptr));
  if (!query) return;
  SetDataSetListID(query.get(), "поле_по_тэгу");
  // The parameter text must precede the assignments below, which find the parameters by these
  // names.
  SetProcParams(query.get(), ":ROOTID, :TAG, :PROC, :NUMBER");
  AssignDataSetParam(query.get(), "ROOTID", Variant(rootID), ftUnknown);
  // The sign is dropped for the search: 7 and -7 send the same TAG.
  AssignDataSetParam(query.get(), "TAG", Variant(static_cast<Integer>(std::abs(tag))), ftUnknown);
  AssignDataSetParam(query.get(), "PROC",
                     Variant(FieldUtilProcName(sqlField ? sqlField->AsString() : std::string())),
                     ftUnknown);
  AssignDataSetParam(query.get(), "NUMBER", Variant(number), ftUnknown);
  query->Open();
  if (!query->IsEmpty()) {
    // Only the first row counts. Tag 3 with the field CODE and no parameter name gives ":3   CODE,
    // параметр № 3 - ?".
    std::string paramName = query->FieldByName("PARMNAME")->AsString();
    if (paramName.empty()) paramName = "?";
    result = ":" + IntToStr(tag) + "   " + query->FieldByName("FIELDNAME")->AsString() +
             ", параметр № " + IntToStr(tag) + " - " + paramName;
  }
  query->Close();
}

namespace {

void InitializeQelfieldutil() { ParamHintHook = &ParamTagHint; }

// The constant exists for its initializer, which registers the unit during static initialization.
[[maybe_unused]] const bool qelfieldutilRegistered =
    RegisterUnit({UnitRank::qelfieldutil, "qelfieldutil", &InitializeQelfieldutil, nullptr});

}  // namespace

}  // namespace qel
