/*
 * Decides from an object row which scripts fill a window's client area and rebuilds the area when
 * the row's identifiers differ from those applied last. Opening the object table leads there
 * through a message and UpdateObjDMClients, while the view action and the view counter go directly
 * through RefreshFromScrollSource; both ways meet in RefreshPanel, which leaves the building to
 * BuildClientArea. Nothing is built until SetParentComponent has given the module a host control.
 * The pointers to the host, splitter panel, form and permission fields are not owning, and
 * Notification clears them when their components are freed.
 */
#include "forms/qelobjdm.h"

#include "application/qelappIntf.h"
#include "application/qellib99.h"
#include "core/qelco.h"
#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qellib.h"
#include "forms/qelbasef.h"
#include "forms/qelctrls.h"
#include "forms/qelmainf.h"
#include "platform/classes/actions.h"
#include "platform/classes/intf.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

QEL_RTTI(TObjDM) {
  // The names registered here must match the form text, which finds fields and event handlers by
  // name.
  c.Field("ObjDA", &TObjDM::ObjDA);
  c.Field("ObjEA", &TObjDM::ObjEA);
  c.Field("ObjIA", &TObjDM::ObjIA);
  c.Field("ViewClientAction", &TObjDM::ViewClientAction);
  c.Field("ObjDS", &TObjDM::ObjDS);
  c.Property("ObjTable", &TObjDM::ObjTable);
  c.Method<&TObjDM::ObjDAExecute>("ObjDAExecute");
  c.Method<&TObjDM::ObjEAExecute>("ObjEAExecute");
  c.Method<&TObjDM::ObjIAExecute>("ObjIAExecute");
  c.Method<&TObjDM::ObjDAUpdate>("ObjDAUpdate");
  c.Method<&TObjDM::ObjEAUpdate>("ObjEAUpdate");
  c.Method<&TObjDM::ObjIAUpdate>("ObjIAUpdate");
  c.Method<&TObjDM::ObjTableAfterOpen>("ObjTableAfterOpen");
  c.Method<&TObjDM::ViewClientActionExecute>("ViewClientActionExecute");
}

namespace {

// The object actions, the action that shows the client area (short-cut
// 32857 is Alt+Y) and the data source that the object actions serve.
const TFormText objDMFormText("TObjDM", R"(object ObjDM: TObjDM
  OldCreateOrder = False
  inherited ActionList: TActionList
    object ObjDA: TAction
      Caption = 'ObjDA'
      OnExecute = ObjDAExecute
      OnUpdate = ObjDAUpdate
    end
    object ObjEA: TAction
      Caption = 'ObjEA'
      OnExecute = ObjEAExecute
      OnUpdate = ObjEAUpdate
    end
    object ObjIA: TAction
      Caption = 'ObjIA'
      OnExecute = ObjIAExecute
      OnUpdate = ObjIAUpdate
    end
    object ViewClientAction: TAction
      Tag = 1
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Содержимое'
      Hint = 'Отобразить/скрыть содержимое'
      ImageIndex = 313
      ShortCut = 32857
      Visible = False
      OnExecute = ViewClientActionExecute
    end
  end
  object ObjDS: TQELDataSource
    DeleteAction = ObjDA
    EditAction = ObjEA
    InsertAction = ObjIA
  end
end)");

// The parent of an object row that always shows the access elements.
constexpr Integer accessElementsParentId = -300000;
// Performed on the main form after a separate window was opened; nothing
// in this program answers it.
constexpr Cardinal objDMSeparateWindowOpened = 22384;

// A missing data set or column reads as empty text, which the rebuild takes as no list, panel or
// form being named.
std::string ObjDMColumnText(TDataSet* dataSet, const char* name) {
  return dataSet ? FieldAsStringDef(dataSet->FindField(name), "") : std::string();
}

// A panel script with exactly one leading "." names a window of its own.
bool OpensSeparateWindow(const std::string& panelScript) {
  // A script named ".Card" opens a window, while "..ПанельПеред" with two dots and "Card" with
  // none do not. The size is tested before each index, so an empty name gives false and a lone "."
  // gives true.
  return panelScript.size() >= 1 && panelScript[0] == '.' && (panelScript.size() < 2 || panelScript[1] != '.');
}

// Deletes from the end and reads the count again each time, because destroying one component can
// remove others from the same owner.
void FreeOwnedComponents(TComponent* owner) {
  if (!owner) return;
  while (owner->ComponentCount() > 0) delete owner->Components(owner->ComponentCount() - 1);
}

bool HasChildControls(TWinControl* control) { return control && control->ControlCount() > 0; }

void InitializeQelobjdm() {
  RegisterClass(TObjDM::StaticClass());
  RegisterScriptClasses({TObjDM::StaticClass()});
  // The main window's AM_UPDATECLIENTS rebuilds through this unit.
  UpdateClientsHook = [](TObject* dataModule, TObject* dataSet) { UpdateObjDMClients(dataModule, dataSet); };
}
// Once the unit is finalized, the hook no longer leads into it.
void FinalizeQelobjdm() { UpdateClientsHook = nullptr; }
[[maybe_unused]] const bool qelobjdmRegistered =
    RegisterUnit({UnitRank::qelobjdm, "qelobjdm", &InitializeQelobjdm, &FinalizeQelobjdm});

// Shows the hourglass for the time of a build, whatever ends it.
class TObjDMCursorScope {
public:
  // The cursor found is saved rather than assumed to be the default, so a build nested in another
  // puts back the outer hourglass.
  TObjDMCursorScope() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TObjDMCursorScope() { Screen->SetCursor(saved_); }
  TObjDMCursorScope(const TObjDMCursorScope&) = delete;
  TObjDMCursorScope& operator=(const TObjDMCursorScope&) = delete;

private:
  TCursor saved_;
};

}  // namespace

bool UpdateObjDMClients(TObject* dataModule, TObject* dataSet) {
  // Compared as addresses only: either may be gone.
  auto* module = WatchedComponent(reinterpret_cast<TComponent*>(dataModule));
  auto* data = WatchedComponent(reinterpret_cast<TComponent*>(dataSet));
  // The class is tested after the watch list lookup because the test reads the object, which must
  // not happen with a freed address.
  auto* objDM = ClassOrNil<TObjDM>(module);
  auto* table = ClassOrNil<TDataSet>(data);
  if (!objDM || !table) return false;
  objDM->RefreshPanel(table, true);
  // True means that both objects were found, whatever RefreshPanel itself answered.
  return true;
}

TObjDM::TObjDM(TComponent* owner) : TActionDM(owner) {}

// Components that outlive the module must not notify it after it is gone. The splitter panel is
// left in place because the host control owns it.
TObjDM::~TObjDM() {
  if (parentControl_) parentControl_->RemoveFreeNotification(this);
  if (splitterPanel_) splitterPanel_->RemoveFreeNotification(this);
  if (ownerForm_) ownerForm_->RemoveFreeNotification(this);
  for (TPermission* permission : {&deletePermission_, &editPermission_, &insertPermission_})
    if (permission->Field) permission->Field->RemoveFreeNotification(this);
}

void TObjDM::AfterConstruction() {
  inherited::AfterConstruction();
  // A data set already attached to ObjDS is kept, and none is created in the designer.
  if (ComponentState().Contains(csDesigning) || !ObjDS || ObjDS->DataSet()) return;
  TDataSet* table = NewSPListDataSet(this);
  if (!table) return;
  table->SetName("ObjTable");
  table->AfterOpen = EventOf<&TObjDM::ObjTableAfterOpen>(this);
  ObjDS->SetDataSet(table);
}

TDataSet* TObjDM::ObjTable() const { return ObjDS ? ObjDS->DataSet() : nullptr; }

// During loading the actions and the data source may not exist yet, and during destruction they
// may already be gone, so a rebuild must not start in either state.
bool TObjDM::Busy() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || IsDestroying();
}

// ---- Actions ----------------------------------------------------------------------------------

void TObjDM::ObjDAExecute(TObject*) {}
void TObjDM::ObjEAExecute(TObject*) {}
void TObjDM::ObjIAExecute(TObject*) {}

void TObjDM::ObjDAUpdate(TObject*) {
  if (ObjDA) ObjDA->SetVisible(ActionAllowed(deletePermission_, ObjDS, "DA"));
}

void TObjDM::ObjEAUpdate(TObject*) {
  if (ObjEA) ObjEA->SetVisible(ActionAllowed(editPermission_, ObjDS, "EA"));
}

void TObjDM::ObjIAUpdate(TObject*) {
  TDataSet* table = ObjTable();
  // Inserting is governed by the master: the search starts at the data set the object table
  // depends on and skips the table's own row.
  if (ObjIA) ObjIA->SetVisible(ActionAllowed(insertPermission_, table ? table->DataSource() : nullptr, "IA"));
}

// Searches the source's data set and then its masters for the permission column, and keeps the
// outcome for later calls. The nearest column wins: if the object table has no DA but its master
// does, the master's field decides. A column found nowhere allows the action.
bool TObjDM::ActionAllowed(TPermission& permission, TDataSource* source, const char* column) {
  if (permission.Absent) return true;
  if (permission.Field) return FieldAsBooleanDef(permission.Field, true);
  for (TDataSet* dataSet = source ? source->DataSet() : nullptr; dataSet;) {
    if (TField* field = dataSet->FindField(column)) {
      permission.Field = field;
      field->FreeNotification(this);
      return FieldAsBooleanDef(field, true);
    }
    TDataSource* master = dataSet->DataSource();
    TDataSet* next = master ? master->DataSet() : nullptr;
    // A data set that is its own master would otherwise be searched without end.
    if (next == dataSet) break;
    dataSet = next;
  }
  permission.Absent = true;
  return true;
}

void TObjDM::ViewClientActionExecute(TObject*) {
  if (!ViewClientAction) return;
  // Disabled while the scripts run, so that the user cannot start a second rebuild inside the
  // first; both ways out enable it again.
  ViewClientAction->SetEnabled(false);
  try {
    RefreshFromScrollSource(true);
    // The rebuild can bring new controls, so the access rights are applied after it.
    if (TCustomForm* form = OwnerForm()) ApplyAccessToControls(form);
  } catch (...) {
    ViewClientAction->SetEnabled(true);
    throw;
  }
  ViewClientAction->SetEnabled(true);
}

// ---- The view counter -------------------------------------------------------------------------

void TObjDM::ResetView() {
  viewCount_ = 0;
  // While the action is unchecked the counter alone decides whether OBJLISTID is read, so going
  // back to zero can change the identifiers and empty the area.
  if (ViewClientAction && !ViewClientAction->Checked()) RefreshFromScrollSource(true);
}

void TObjDM::IncView() {
  ++viewCount_;
  // Only the step from 0 to 1 changes what ReadObjectIDs returns; at 2 or 3 the list is being read
  // already.
  if (ViewClientAction && !ViewClientAction->Checked() && viewCount_ == 1) RefreshFromScrollSource(true);
}

// ---- Posting ----------------------------------------------------------------------------------

TCustomForm* TObjDM::OwnerForm() {
  TCustomForm* form = nullptr;
  // The walk starts at the host's owner, so a host that is itself a form is not taken.
  for (TComponent* owner = parentControl_ ? parentControl_->Owner() : nullptr; owner; owner = owner->Owner())
    if ((form = ClassOrNil<TCustomForm>(owner))) break;
  // The form is looked up on every call, since the host may have changed; the free notification
  // moves along with it.
  if (form != ownerForm_) {
    if (ownerForm_) ownerForm_->RemoveFreeNotification(this);
    ownerForm_ = form;
    if (form) form->FreeNotification(this);
  }
  return form;
}

TObjectIDs TObjDM::ReadObjectIDs(TDataSet* dataSet) const {
  TObjectIDs ids;
  // An empty list identifier turns off both scripts in RefreshPanel. With the action unchecked and
  // the counter at 0, a row with SCRIPTID "F" therefore yields an empty list and no form is built.
  if (ViewClientAction && (ViewClientAction->Checked() || viewCount_ != 0))
    ids.ObjListID = ObjDMColumnText(dataSet, "OBJLISTID");
  ids.PanelScriptID = ObjDMColumnText(dataSet, "PANELSCRIPTID");
  ids.ScriptID = ObjDMColumnText(dataSet, "SCRIPTID");
  return ids;
}

void TObjDM::ObjTableAfterOpen(TDataSet* dataSet) {
  if (Busy() || !parentControl_) return;
  if (!OwnerForm() || !ViewClientAction) return;
  // A reopened table whose row names the same identifiers keeps the area as it is.
  if (ReadObjectIDs(dataSet) != applied_) PostUpdateClients(dataSet);
}

void TObjDM::PostUpdateClients(TDataSet* dataSet) {
  TCustomForm* form = ownerForm_;
  if (!form || !dataSet) return;
  // Either object may be freed before the message is handled; the watch list lets
  // UpdateObjDMClients notice that.
  WatchComponent(this);
  WatchComponent(dataSet);
  // Both addresses are turned into TComponent pointers first because the receiving side reads them
  // back as that type, and another base could lie at a different address.
  const auto wParam = reinterpret_cast<WPARAM>(static_cast<TComponent*>(this));
  const auto lParam = reinterpret_cast<LPARAM>(static_cast<TComponent*>(dataSet));
  // Without a window handle there is nothing to post to, so the handler runs here, before this
  // call returns.
  if (!form->HandleAllocated()) {
    form->Perform(AM_UPDATECLIENTS, wParam, lParam);
    return;
  }
  if (IsMessageWaiting(form, AM_UPDATECLIENTS)) return;
  PostMessage(form, AM_UPDATECLIENTS, wParam, lParam);
}

// ---- The rebuild ------------------------------------------------------------------------------

bool TObjDM::RefreshFromScrollSource(bool build) {
  TDataSet* table = ObjTable();
  if (!table) return false;
  // The data set that drives the window is recognised by sharing the object table's after-scroll
  // handler. Going backwards prefers one that was added later than the table.
  for (int i = ComponentCount(); i-- > 0;) {
    auto* dataSet = ClassOrNil<TDataSet>(Components(i));
    if (dataSet && dataSet->AfterScroll == table->AfterScroll) return RefreshPanel(dataSet, build);
  }
  return false;
}

void TObjDM::ReleaseControls(TDataSet*) {}

bool TObjDM::RebuildsFor(TDataSet* dataSet) const {
  TComponent* owner = dataSet ? dataSet->Owner() : nullptr;
  if (!owner) return false;
  const std::string name = owner->Name();
  if (SameText(name, "CardsDM") || SameText(name, "CardAttrsDM")) return true;
  // A TreeDM counts only when a TQELRoot owns it directly; the two card modules above are accepted
  // under any owner.
  return SameText(name, "TreeDM") && ClassOrNil<TQELRoot>(owner->Owner()) != nullptr;
}

bool TObjDM::RefreshPanel(TDataSet* dataSet, bool build) {
  if (Busy() || !parentControl_ || !OwnerForm() || !ViewClientAction) return false;
  const TObjectIDs ids = ReadObjectIDs(dataSet);
  // Tested before the list identifier and before applied_, so the window opens even while the
  // client area is hidden, and again on a repeated call with build.
  if (OpensSeparateWindow(ids.PanelScriptID)) {
    if (build) {
      TCustomForm* mainForm = Application->MainForm();
      Variant result;
      GetQELApp()->OpenRoot(result, mainForm, ids.PanelScriptID, ids.ObjListID, ObjDS);
      if (mainForm) mainForm->Perform(objDMSeparateWindowOpened);
    }
    return true;
  }
  const bool hasScript = !ids.ObjListID.empty() && !ids.ScriptID.empty();
  const bool hasPanel = !ids.ObjListID.empty() && !ids.PanelScriptID.empty();
  ReleaseControls(dataSet);
  // Comparing with applied_ here keeps repeated calls for an unchanged row from freeing and
  // running everything again.
  if (!RebuildsFor(dataSet) || ids == applied_) return false;
  TQELRoot* root = FindQELRoot(this);
  if (!build) return (hasScript || hasPanel) && root;
  BuildClientArea(dataSet, ids, hasScript, hasPanel);
  return false;
}

TWinControl* TObjDM::FindTreeViewPanel() const {
  TComponent* owner = parentControl_ ? parentControl_->Owner() : nullptr;
  TComponent* found = owner ? owner->FindComponent("TreeViewPanel") : nullptr;
  // The host's owner need not be the form itself, so the form is asked second.
  if (!found && ownerForm_) found = ownerForm_->FindComponent("TreeViewPanel");
  return ClassOrNil<TWinControl>(found);
}

// Empties the old area and fills it from the identifiers, in a fixed order: the changing component
// is set, the identifiers are recorded, the previous content is freed, and then the scripts run.
// Freeing must come before the scripts, or it would delete what they have just made.
void TObjDM::BuildClientArea(TDataSet* dataSet, const TObjectIDs& ids, bool hasScript, bool hasPanel) {
  TQELRoot* root = FindQELRoot(this);
  auto* changing = ClassOrNil<TWinControl>(parentControl_->Owner());
  if (root && changing) root->SetChangingComponent(changing);
  // The changing component is released however the build ends, so that a
  // later rebuild does not find a stale one; errors go on after that.
  try {
    SetOtherControlsVisible(!hasPanel);
    ViewClientAction->SetVisible(true);
    // Recorded before the scripts run, so a table opened meanwhile with the same identifiers asks
    // for no further rebuild. A failed script is likewise not repeated until the identifiers
    // change or ForgetClientArea clears them.
    if (FieldAsIntegerDef(dataSet->FindField("PARENTID"), 0) == accessElementsParentId)
      applied_ = {"фп_справочник", "..ЭлементыДоступа", ""};
    else
      applied_ = ids;
    TWinControl* treeViewPanel = FindTreeViewPanel();
    TWinControl* innerPanel = nullptr;
    if (treeViewPanel) {
      auto* first = treeViewPanel->ComponentCount() > 0 ? ClassOrNil<TPanel>(treeViewPanel->Components(0)) : nullptr;
      // A named panel in first place is kept and only its content is freed, because BuildForm
      // shows it again; otherwise everything the tree view panel owns goes.
      if (first && !first->Name().empty()) innerPanel = first;
      FreeOwnedComponents(innerPanel ? innerPanel : treeViewPanel);
    }
    FreeOwnedComponents(splitterPanel_);
    if (!hasScript && innerPanel) innerPanel->SetVisible(false);
    // With neither script the area is hidden. Without a root the scripts are not run, and just the
    // visibility of an existing splitter panel is adjusted.
    if (!hasScript && !hasPanel) {
      if (splitterPanel_) splitterPanel_->SetVisible(false);
    } else if (!root) {
      if (splitterPanel_) splitterPanel_->SetVisible(hasPanel && ViewClientAction->Checked());
    } else {
      // The root gets the new list first, so neither script runs against the previous one.
      root->SetMasterListID(applied_.ObjListID);
      if (hasPanel) BuildPanel(applied_);
      if (hasScript) BuildForm(root, applied_, innerPanel);
    }
  } catch (...) {
    if (root && IsLiveObject(root) && !root->IsDestroying()) root->ReleaseChangingComponent(changing);
    throw;
  }
  // A script may have destroyed the root, so its address is checked before its members are used.
  if (root && IsLiveObject(root) && !root->IsDestroying()) root->ReleaseChangingComponent(changing);
}

void TObjDM::ForgetClientArea() {
  // With empty identifiers, even the row shown before counts as changed, provided it names
  // anything.
  applied_ = {};
  if (splitterPanel_) {
    FreeOwnedComponents(splitterPanel_);
    splitterPanel_->SetVisible(false);
  }
}

void TObjDM::BuildPanel(const TObjectIDs& applied) {
  // The splitter panel is made once; later builds reuse it after BuildClientArea has emptied it.
  if (!splitterPanel_) {
    splitterPanel_ = Create<TSplitterPanel>(parentControl_);
    splitterPanel_->FreeNotification(this);
    splitterPanel_->SetParent(parentControl_);
    splitterPanel_->SetVisible(ViewClientAction->Checked());
    splitterPanel_->SetBevelOuter(bvNone);
    auto* hostSplitter = ClassOrNil<TSplitterPanel>(parentControl_);
    // Inside a splitter panel that fills its own parent, the new one takes the lower 300 units and
    // leaves the rest to the host's content; elsewhere it fills the host.
    if (hostSplitter && hostSplitter->Align() == alClient) {
      splitterPanel_->SetAlign(alBottom);
      splitterPanel_->SetHeight(300);
    } else {
      splitterPanel_->SetAlign(alClient);
    }
  }
  TQELApp* app = GetQELApp();
  {
    TObjDMCursorScope cursor;
    // Emptied first, so that NotifySetupPanel sees the calls of this build alone.
    app->ScriptCalls()->Clear();
    try {
      // A script can free the splitter panel; Notification then clears the pointer and the
      // remaining scripts are skipped.
      for (const std::string& script : {std::string("..ПанельПеред"), applied.PanelScriptID, std::string("..ПанельПосле")})
        if (splitterPanel_) app->RunScript(splitterPanel_, script);
      // With the counter at 1 and the action unchecked, the panel is built but stays hidden.
      if (splitterPanel_) splitterPanel_->SetVisible(HasChildControls(splitterPanel_) && ViewClientAction->Checked());
    } catch (const Exception& error) {
      // The error is shown and not passed on, so the form script still gets its turn.
      ShowError("Ошибка загрузки панели:", &error);
    }
  }
  NotifySetupPanel();
}

void TObjDM::BuildForm(TComponent* root, const TObjectIDs& applied, TWinControl* innerPanel) {
  TQELApp* app = GetQELApp();
  app->ScriptCalls()->Clear();
  try {
    app->RunScript(root, applied.ScriptID);
    // Notification does not track the inner panel, so its address is checked in case the script
    // freed it.
    if (innerPanel && IsLiveObject(innerPanel))
      innerPanel->SetVisible(HasChildControls(innerPanel) && ViewClientAction->Checked());
  } catch (const Exception& error) {
    ShowError("Ошибка загрузки формы:", &error);
  }
  NotifySetupPanel();
}

void TObjDM::NotifySetupPanel() {
  TQELApp* app = GetQELApp();
  TStringList* kept = app->ScriptCalls();
  IrMainF* mainF = RootEnv ? RootEnv->MainF.Get() : nullptr;
  // With no recorded call there is no script to show, so the settings panel is not requested.
  if (kept->Count() == 0 || !mainF) return;
  IrSetupFr* panel = mainF->NeedSetupPanel();
  // The last recorded call is the one shown: with three calls recorded, that is index 2.
  panel->SetupPanelGoScript(kept->Strings(kept->Count() - 1), app->GetScriptErrorLine(), kept->Text());
}

void TObjDM::SetOtherControlsVisible(bool visible) {
  TWinControl* host = parentControl_;
  if (!host || ClassOrNil<TSplitterPanel>(host) || !SameText(host->Name(), "TreeListViewPanel")) return;
  for (int i = host->ControlCount(); i-- > 0;) {
    TControl* child = host->Controls(i);
    // The splitter panel is owned by the host and so is left alone; controls placed here by other
    // owners are hidden while a panel is built and return without one.
    if (child->Owner() != host) child->SetVisible(visible);
  }
}

// ---- Ownership --------------------------------------------------------------------------------

void TObjDM::SetParentComponent(TComponent* parent) {
  auto* control = ClassOrNil<TWinControl>(parent);
  // A parent that is null or not a windowed control leaves the present host in place.
  if (!control || control == parentControl_) return;
  if (parentControl_) parentControl_->RemoveFreeNotification(this);
  parentControl_ = control;
  control->FreeNotification(this);
}

void TObjDM::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == parentControl_) parentControl_ = nullptr;
  if (component == splitterPanel_) splitterPanel_ = nullptr;
  if (component == ownerForm_) ownerForm_ = nullptr;
  // Absent stays false here, so the next ActionAllowed searches again and can find the field that
  // replaces the freed one.
  for (TPermission* permission : {&deletePermission_, &editPermission_, &insertPermission_})
    if (component == permission->Field) permission->Field = nullptr;
  if (component == ObjDS) ObjDS = nullptr;
  if (component == ObjDA) ObjDA = nullptr;
  if (component == ObjEA) ObjEA = nullptr;
  if (component == ObjIA) ObjIA = nullptr;
  if (component == ViewClientAction) ViewClientAction = nullptr;
}

}  // namespace qel
