/*
 * Shows a list data set in a grid for the property control that asked for a value, and leaves the
 * chosen key in the parked script arguments. AfterConstruction makes the data set and ties it to
 * the grid; FormShow finds the calling control through the root's master field, passes parameters
 * and key, opens the table and moves to the current value. OK and a double click both end in
 * DBGridDblClick, which flags the choice in an owning start module or parks the value, and then
 * closes. A failed post sets keepOpen_, by which FormClose refuses the close that follows.
 */
#include "forms/qelselectf.h"

#include "application/qelappIntf.h"
#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qellinkdesc.h"
#include "data/qelzeos.h"
#include "forms/qeldllintf.h"
#include "forms/qelgridfr.h"
#include "forms/qelpanel.h"
#include "forms/qelselectfdm.h"
#include "grids/qeldbgrids.h"
#include "platform/db/dataset.h"
#include "platform/rtl/strutils.h"
#include "platform/classes/actions.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"
#include "script/qelsteps.h"

namespace qel {

namespace {

const TFormText selectFormText("TSelectForm", R"(inherited SelectForm: TSelectForm
  BorderIcons = [biSystemMenu, biMaximize]
  BorderStyle = bsSizeable
  Caption = 'SelectForm'
  OnClose = FormClose
  OnShow = FormShow
  inherited TopPanel: TPanel
    Visible = False
  end
  inherited ClientPanel: TPanel
    inline DBGrid: TGridFrame
      Align = alClient
    end
  end
  inherited ButtomPanel: TPanel
    Color = 11045945
  end
  object ObjDS: TQELDataSource
  end
end)");

void InitializeQelselectf() {
  RegisterClasses({TSelectForm::StaticClass()});
  RegisterScriptClasses({TSelectForm::StaticClass()});
}
[[maybe_unused]] const bool qelselectfRegistered =
    RegisterUnit({UnitRank::qelselectf, "qelselectf", &InitializeQelselectf, nullptr});

// The property control the window was opened for; nil otherwise.
TPropControl* SelectFormControl(TComponent* form) {
  TQELRoot* root = FindQELRoot(form);
  return root ? ClassOrNil<TPropControl>(root->MasterField()) : nullptr;
}

// Goes from the control over its property description and that one's owner to the link. A gap at
// any step gives nil, so callers have one pointer to test.
TLinkDesc* SelectFormLink(TPropControl* control) {
  TPropDesc* desc = control ? control->PropDesc() : nullptr;
  TQELPropDesc* owner = desc ? desc->Owner() : nullptr;
  return owner ? owner->Link() : nullptr;
}

}  // namespace

TSelectForm::TSelectForm(TComponent* owner) : TResultForm(owner) {}

void TSelectForm::AfterConstruction() {
  TResultForm::AfterConstruction();
  keepOpen_ = false;
  if (WizNextAction) WizNextAction->SetEnabled(true);
  if (WizNextMI) WizNextMI->SetCaption("OK");
  if (DBGrid) {
    DBGrid->SetDataSource(ObjDS);
    DBGrid->SetReadOnly(true);
    DBGrid->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete});
    // The inner grid belongs to the frame, so its double click is bound in code and not in the
    // form text.
    if (DBGrid->DBGrid) DBGrid->DBGrid->OnDblClick = EventOf<&TSelectForm::DBGridDblClick>(this);
  }
  // In the designer no data set is made, and without ObjDS there would be nothing to hold it.
  if (ComponentState().Contains(csDesigning) || !ObjDS) return;
  TDataSet* table = NewSPListDataSet(this);
  if (!table) return;
  table->SetTag(-1);
  table->SetName("ObjTable");
  // The data set is given its list here but stays closed; FormShow opens it once the parameters
  // and the key are known.
  SetDataSetListID(table, GetRootMasterListID(this));
  ObjDS->SetDataSet(table);
}

TDataSet* TSelectForm::ObjTable() const { return ObjDS ? ObjDS->DataSet() : nullptr; }

// For the client form interface the calling control answers or nobody does: without a control that
// supports it the result is E_NOINTERFACE, with no fallback to the base class. Other interfaces go
// to the base as usual.
std::int32_t TSelectForm::QueryInterface(const TGUID& iid, void** out) {
  if (iid == IXQELClientForm::IID) {
    TPropControl* control = SelectFormControl(this);
    if (control && GetIntf(control, iid, out)) return S_OK;
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  return TResultForm::QueryInterface(iid, out);
}

void TSelectForm::FormShow(TObject* sender) {
  TResultForm::FormShow(sender);
  TPropControl* control = SelectFormControl(this);
  TDataSet* table = ObjTable();
  TIntfRef<IListDesc> list = IntfOf<IListDesc>(table);
  // Without a calling control or a list description the window still shows, but its table is not
  // opened.
  if (!control || !list) return;
  // The guard lives until the method returns, so it spans the parameter change, Open and Locate.
  auto guard = AutoDisableControls(table, true);
  const std::string params = Trim(list->GetParamsText());
  if (GetProcParamsText(table) != params) SetProcParamsText(table, params);
  TLinkDesc* link = SelectFormLink(control);
  TDataSet* master = control->GetDataSet();
  const std::string keyFields = link ? link->KeyFields() : std::string();
  // The calling record's present values of the link's key fields; Null when there is no data set
  // or the link names no fields.
  const Variant keys = master && !keyFields.empty() ? master->FieldValues(keyFields) : Variant::Null();
  if (auto* spList = dynamic_cast<TQELZeosSPList*>(table)) spList->SetUniqueKeyFields("");
  const std::string lookupFields = link ? link->LookupKeyFields() : std::string();
  SetLookupKey(table, lookupFields, keys, Variant());
  // Named after the list it shows: the staff chosen for an operation's
  // employee are "Сотрудники", not the journal the cell belongs to.
  if (TListDesc* shown = list->GetListDescObject())
    SetFormCaption(shown->DisplayName());
  else if (TListDesc* owner = PropDescListDesc(control->PropDesc()))
    SetFormCaption(owner->DisplayName());
  table->Open();
  // The result is not tested: when no row matches, the grid stays where Open left it.
  if (!lookupFields.empty()) table->Locate(lookupFields, keys, {loCaseInsensitive, loPartialKey});
}

// With a start module as owner there is no property to fill, so a flag is enough and no value is
// parked. Otherwise a missing control, link or table ends the method with nothing parked and no
// close from here.
void TSelectForm::DBGridDblClick(TObject* sender) {
  if (auto* start = dynamic_cast<TSelectFormStartDM*>(Owner())) {
    start->SetChosen(true);
    CloseWithOk();
    return;
  }
  TPropControl* control = SelectFormControl(this);
  TLinkDesc* link = SelectFormLink(control);
  TDataSet* table = ObjTable();
  if (!control || !link || !table) return;
  // Of several lookup fields the last one supplies the value: with "LIST;ID" it is read from ID.
  const Variant value = table->FieldByName(LastWord(link->LookupKeyFields(), ";"))->Value();
  // The reader has to take these by position: the form, the sender, the value. The sender is the
  // grid after a double click and the button after OK. They are parked before the close, so they
  // are in place when the caller goes on.
  SetParkedArgs(TYA::CreateArgs({TVarRec(static_cast<TObject*>(this)), TVarRec(sender), TVarRec(value)}));
  CloseWithOk();
}

void TSelectForm::CloseWithOk() {
  // A modal form closes by its result; one shown otherwise by closing.
  SetModalResult(mrOk);
  if (!FormState().Contains(fsModal)) Close();
}

// Pending edits are posted before the key is read, so the value handed back comes from a stored
// row; from there on OK is the same as a double click.
void TSelectForm::OkBtnClick(TObject* sender) {
  TResultForm::OkBtnClick(sender);
  TDataSet* table = ObjTable();
  if (table && (table->State() == dsEdit || table->State() == dsInsert)) {
    try {
      table->Post();
    } catch (const Exception& error) {
      ShowError("Ошибка обновления данных !", &error);
      // The OK click may already have set the form closing, so the flag tells FormClose to cancel
      // that. The return skips the hand-over, and no value is parked from a row that failed to
      // post.
      keepOpen_ = true;
      return;
    }
  }
  DBGridDblClick(sender);
}

// Goes through the button, so the menu item gets the same posting and hand-over as OK.
void TSelectForm::WizNextMIClick(TObject*) {
  if (OkBtn) OkBtn->Click();
}

void TSelectForm::WizCancelMIClick(TObject*) {
  if (CancelBtn) CancelBtn->Click();
}

void TSelectForm::FormClose(TObject*, TCloseAction& action) {
  if (auto* start = dynamic_cast<TSelectFormStartDM*>(Owner())) start->ForgetSelectForm();
  // The refusal holds for one close: caNone keeps the window open and the flag is cleared, so the
  // next attempt goes through.
  if (!keepOpen_) return;
  action = caNone;
  keepOpen_ = false;
}

QEL_RTTI(TSelectForm) {
  c.Field("ObjDS", &TSelectForm::ObjDS);
  c.Field("DBGrid", &TSelectForm::DBGrid);
  // Registered with a getter alone, so the data set can be read by name but not replaced.
  c.Property("ObjTable", &TSelectForm::ObjTable);
  c.Method<&TSelectForm::FormShow>("FormShow");
  c.Method<&TSelectForm::OkBtnClick>("OkBtnClick");
  c.Method<&TSelectForm::DBGridDblClick>("DBGridDblClick");
  c.Method<&TSelectForm::WizNextMIClick>("WizNextMIClick");
  c.Method<&TSelectForm::WizCancelMIClick>("WizCancelMIClick");
  c.Method<&TSelectForm::FormClose>("FormClose");
}

}  // namespace qel
