/*
 * Runs a wizard: a pack of pages shown modally one after another, where the modal result of a page
 * picks the page that follows. TWiz::Accept holds the loop: mrYes steps forward, mrNo steps back,
 * mrNone shows the same page again, and other results end the run. The page's actions go through
 * RunCommandOnce, which admits one command at a time, and a command that is carried out ends by
 * setting the modal result. Pages join through SetParentComponent, and the first to join takes
 * over the wizard's own action. A tyButton puts an extra button on a page and runs under the same
 * guard.
 */
#include "forms/qelwizf.h"

#include <vector>

#include "application/qelappIntf.h"
#include "core/qelclasses.h"
#include "core/qelcls.h"
#include "core/qelco.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldblistctrls.h"
#include "data/qeldsutil.h"
#include "forms/qelaccessctrls.h"
#include "forms/qeldllintf.h"
#include "forms/qelobjdm.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/classes/rtti.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Short-cuts of the base form's actions: see qelbasef. The buttons and the
// spacers between them lie right to left in the order of their right
// edges; the spacers are gaps, drawn as nothing.
const TFormText wizFormText("TWizForm", R"(inherited WizForm: TWizForm
  BorderIcons = [biMaximize]
  BorderStyle = bsSizeable
  ClientHeight = 480
  ClientWidth = 800
  Color = 15138790
  OnClose = FormClose
  OnDeactivate = FormDeactivate
  OnDestroy = FormDestroy
  OnShortCut = FormShortCut
  OnShow = FormShow
  inherited ClientPanel: TPanel
    Color = 15780518
  end
  inherited ButtomPanel: TPanel
    Height = 80
    object CancelSpeedBtn: TQELSpeedButton
      Action = WizCancelAction
      Align = alRight
      Left = 720
      Width = 80
    end
    object Shape1: TShape
      Align = alRight
      Left = 708
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object OkSpeedBtn: TQELSpeedButton
      Action = WizNextAction
      Align = alRight
      Left = 620
      Width = 88
    end
    object Shape2: TShape
      Align = alRight
      Left = 608
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object BackBtn: TQELSpeedButton
      Action = WizBackAction
      Align = alRight
      Left = 520
      Width = 88
    end
    object Shape3: TShape
      Align = alRight
      Left = 508
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object SelectBtn: TQELSpeedButton
      Action = SelectAction
      Align = alRight
      Left = 420
      Width = 88
    end
    object Shape4: TShape
      Align = alRight
      Left = 408
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
  end
  inherited ActionList: TActionList
    inherited SelectAction: TAction
      Visible = True
      OnExecute = SelectActionExecute
    end
    inherited WizBackAction: TAction
      Visible = True
      OnExecute = WizBackActionExecute
    end
    inherited WizNextAction: TAction
      Enabled = True
      Visible = True
      OnExecute = WizNextActionExecute
    end
    inherited WizCancelAction: TAction
      Enabled = True
      Visible = True
      OnExecute = WizCancelActionExecute
    end
    object WizAction: TAction
      OnExecute = WizActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object WizCommitDivMI: TMenuItem
      Caption = '-'
    end
    object WizCommitMI: TMenuItem
    end
    object WizRollbackMI: TMenuItem
    end
  end
end)");

// Posted by a page to itself when shown.
constexpr Cardinal AM_WIZSETTLEGRIDS = 22390;
// Key codes as OnKeyDown passes them, not characters: 46 is the Delete key here, though as a
// character it would be a full stop.
constexpr Word kWizKeyEscape = 27;
constexpr Word kWizKeyDelete = 46;

void InitializeQelwizf() {
  RegisterClasses({TWiz::StaticClass(), TWizForm::StaticClass(), tyButton::StaticClass()});
  RegisterScriptClasses({TWiz::StaticClass(), TWizForm::StaticClass(), tyButton::StaticClass()});
}
// The variable is there for its initializer: the registration runs while static objects are built,
// before any code could ask for these classes by name.
[[maybe_unused]] const bool qelwizfRegistered =
    RegisterUnit({UnitRank::qelwizf, "qelwizf", &InitializeQelwizf, nullptr});

// Null while there is no root application, so callers have to test the result.
IAccessObjects* WizAccessObjects() {
  IRootApp* app = RootApp.Get();
  return app ? app->GetAccessObjects() : nullptr;
}

// Without access objects the answer is yes, so pages and actions stay usable in a program that
// keeps no rights.
bool WizAllowed(TComponent* component, const std::string& name) {
  IAccessObjects* access = WizAccessObjects();
  return !access || access->IsAllowed(component, name, WizVisibleRight);
}

// Makes a fresh stack with one object on it, the argument of a script step. The callers below hand
// it straight to the run and keep no pointer to it.
TYA* StackOf(TObject* object) {
  auto* stack = new TYA;
  stack->Push(new tyrObject(object));
  return stack;
}

// The controls below `control` (at any depth) of the class.
template <class T>
void CollectControls(TWinControl* control, std::vector<T*>& found) {
  // Depth first, parents before children. A match is searched too, so a wanted control inside
  // another wanted one is found as well.
  for (int i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    if (auto* wanted = ClassOrNil<T>(child)) found.push_back(wanted);
    if (auto* windowed = ClassOrNil<TWinControl>(child)) CollectControls(windowed, found);
  }
}

// The components `owner` owns, at any depth, of the class.
template <class T>
void CollectOwned(TComponent* owner, std::vector<T*>& found) {
  // Follows ownership, not window parents, and so reaches components without a window, such as the
  // data sets ReadOwnDataAnew looks for.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* wanted = ClassOrNil<T>(component)) found.push_back(wanted);
    CollectOwned(component, found);
  }
}

// The field a data-aware control shows: every one publishes its DataSource
// and DataField.
TField* EntryField(TControl* control) {
  // The reads below go by property name, so both names are tested first. A control with no source,
  // no data set or an unknown field name gives null, which callers take as nothing to check.
  if (!IsPublishedProp(control, "DataSource") || !IsPublishedProp(control, "DataField")) return nullptr;
  auto* source = ClassOrNil<TDataSource>(GetObjectProp(control, "DataSource"));
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  return dataSet ? dataSet->FindField(GetStrProp(control, "DataField")) : nullptr;
}

// A control that publishes no ReadOnly property counts as writable.
bool EntryReadOnly(TControl* control) {
  return IsPublishedProp(control, "ReadOnly") && GetOrdProp(control, "ReadOnly") != 0;
}

// What an entry of the field sets: a lookup field writes its key fields.
std::vector<TField*> FieldsSetThrough(TField* shown) {
  std::vector<TField*> fields;
  // The lookup field only displays a value found through its keys, so emptiness is judged on the
  // key fields. With two names in KeyFields both fields come back, and EntryLeftEmpty complains if
  // either one is empty.
  if (shown->FieldKind() == fkLookup && shown->DataSet())
    shown->DataSet()->GetFieldList(fields, shown->KeyFields());
  else
    fields.push_back(shown);
  return fields;
}

// Whether the entry of the field, in a record being written, is one the
// user must fill and has left empty. What the user typed and has not left
// yet is taken into the record first.
bool EntryLeftEmpty(TField* shown) {
  TDataSet* dataSet = shown ? shown->DataSet() : nullptr;
  // Outside edit and insert nothing is being entered, so nothing can be missing, and UpdateRecord
  // below needs a record that is being written.
  if (!dataSet || (dataSet->State() != dsEdit && dataSet->State() != dsInsert)) return false;
  dataSet->UpdateRecord();
  for (TField* field : FieldsSetThrough(shown))
    if (RequiredFieldLeftEmpty(field)) return true;
  return false;
}

// The first column of the grid, left to right, that the user must fill
// and has left empty; -1 when none.
int EmptyRequiredColumn(TQELCustomDBGrid* grid) {
  // A read-only grid cannot be filled by the user, so it must not hold up the page.
  if (grid->GridReadOnly()) return -1;
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    TQELDBVector* column = grid->Column(i);
    // Hidden and read-only columns are passed over for the same reason. The result is a column
    // index that the caller gives to SetDataVector.
    if (column && column->Visible() && !column->ReadOnly() && EntryLeftEmpty(column->GetField())) return i;
  }
  return -1;
}

// The record grid class, when its unit is part of the program.
bool IsRecordGrid(TObject* object) {
  // Looked up by name at the first call and kept from then on, null included, so the class has to
  // be registered before the first key press reaches FormKeyDown.
  static const TClass recordGrid = GetClass("TQELDBRecGrid");
  return recordGrid && object && object->InheritsFrom(recordGrid);
}

}  // namespace

// ==== TWiz ===================================================================================

TWiz::TWiz(TComponent* owner) : TQELPack(owner) {
  AddToQELRoot(this);
  // Made without an owner, since no page exists yet. AttachActionTo later gives it to the first
  // page, which may then free it before the wizard goes; the free notification clears action_ in
  // that case.
  action_ = Create<TAction>(nullptr);
  action_->SetOnExecute(EventOf<&TWiz::ActionExecute>(this));
  action_->FreeNotification(this);
}

TWiz::~TWiz() {
  // Released while the action still exists, because PlaceAction was given the two together.
  items_.reset();
  RemoveFromQELRoot(this);
  // The action outlives no wizard: a click on it would run a freed one.
  if (TAction* action = std::exchange(action_, nullptr)) {
    // action_ is already null here and the notification withdrawn, so the delete does not call
    // back into a wizard that is being destroyed.
    action->RemoveFreeNotification(this);
    delete action;
  }
}

// Caption, hint, image and short-cut live in the action alone. Once it is gone, reads give an
// empty value or -1 and writes do nothing.
std::string TWiz::Caption() const { return action_ ? action_->Caption() : std::string(); }

void TWiz::SetCaption(const std::string& value) {
  if (!action_) return;
  action_->SetCaption(value);
  // Only an empty hint is filled. One that is already there stays, even if it came from an earlier
  // caption.
  if (action_->Hint().empty()) action_->SetHint(value);
  // Page titles contain the wizard's caption, so each page is given its own caption again to build
  // its title anew.
  for (int i = 0; i < FormCount(); ++i)
    if (auto* page = ClassOrNil<TWizForm>(GetForm(i))) page->SetWizCaption(page->WizCaption());
}

std::string TWiz::Hint() const { return action_ ? action_->Hint() : std::string(); }
void TWiz::SetHint(const std::string& value) {
  if (action_) action_->SetHint(value);
}
Integer TWiz::ImageIndex() const { return action_ ? action_->ImageIndex() : -1; }
void TWiz::SetImageIndex(Integer value) {
  if (action_) action_->SetImageIndex(value);
}
// The action keeps the short-cut as a number and the property as text; 0 and the empty string both
// mean none.
std::string TWiz::ShortCut() const {
  return action_ && action_->ShortCut() ? ShortCutToText(action_->ShortCut()) : std::string();
}
void TWiz::SetShortCut(const std::string& value) {
  if (action_) action_->SetShortCut(value.empty() ? 0 : TextToShortCut(value));
}
// The flag is kept in the action's Tag, where 1 means true. Another use of that Tag would change
// it.
bool TWiz::ShowCaption() const { return action_ && action_->Tag() == 1; }
void TWiz::SetShowCaption(bool value) {
  if (action_) action_->SetTag(value ? 1 : 0);
}

// The watch moves along with the pointer, so a module that has been replaced no longer notifies
// this wizard on account of it.
void TWiz::SetClientModule(TComponent* value) {
  if (clientModule_ == value) return;
  if (clientModule_) clientModule_->RemoveFreeNotification(this);
  clientModule_ = value;
  if (clientModule_) clientModule_->FreeNotification(this);
}

// Enabled unless a handler says otherwise; the handler receives true and may clear it.
bool TWiz::GetWizEnabled() {
  bool enabled = true;
  if (OnGetWizEnabled) OnGetWizEnabled(this, enabled);
  return enabled;
}

void TWiz::ShowClientView(bool reset) {
  TComponent* module = clientModule_;
  // If the client module is not a TObjDM itself, one is sought among its owners. The search works
  // on the local pointer, so clientModule_ stays as it was set.
  if (module && !module->Is<TObjDM>() && !OwnersOfClass(module, TObjDM::StaticClass(), module)) return;
  auto* objDM = ClassOrNil<TObjDM>(module);
  if (!objDM) return;
  // Accept resets the view when a run ends, by an exception too; WizNextMIClick advances it on
  // each step forward.
  if (reset)
    objDM->ResetView();
  else
    objDM->IncView();
}

void TWiz::AttachActionTo(TWizForm* form) {
  if (!items_) items_ = std::make_unique<TObjList>();
  // From here the page owns the action. If the page is freed the action goes with it, and
  // Notification clears action_.
  ChangeOwner(action_, form);
  action_->SetActionList(form->ActionList);
  std::string caption = action_->Caption();
  std::string category;
  // The first test that fits wins, and it sees the caption with its path still in front: image 54
  // or a leading "Печать " gives the first category, no image the second, any other image the
  // third.
  if (action_->ImageIndex() == 54 || caption.rfind("Печать ", 0) == 0)
    category = "0\\Печать";
  else if (action_->ImageIndex() == -1)
    category = "0\\Сценарии";
  else
    category = "*\\Сценарии";
  // The parts before each '@' become levels of the category. "A@B@C" under "0\Сценарии" gives the
  // category "0\Сценарии\A\B" and leaves the caption "C".
  for (std::size_t at; (at = caption.find('@')) != std::string::npos;) {
    category += "\\" + caption.substr(0, at);
    caption.erase(0, at + 1);
  }
  action_->SetCategory(category);
  if (caption != action_->Caption()) action_->SetCaption(caption);
  IXQELActionBar* bar = nullptr;
  // With no action bar among the owners the action still belongs to the page's action list; it
  // just gets no place on a bar.
  if (OwnersGetIntf(this, &bar)) bar->PlaceAction(action_, items_.get());
  // Both the page's group and the action itself must be allowed. The action is looked up by the
  // caption left after the '@' path was cut off.
  action_->SetEnabled(WizAllowed(form->ActionList, form->AccessGroupName()) &&
                      WizAllowed(action_, action_->Caption()));
}

void TWiz::ActionExecute(TObject* sender) {
  TCustomForm* caller = Screen->ActiveForm();
  TWinControl* callerControl = nullptr;
  // The run may close and free the calling window, so it is watched before anything starts.
  if (caller) WatchComponent(caller);
  if (caller && !caller->Is<TWizForm>()) {
    callerControl = caller->ActiveControl();
    if (callerControl) WatchComponent(callerControl);
    // A calling window that is not a wizard page is disabled for the length of the run, and its
    // focused control remembered. The messages are processed so that the change takes effect
    // before the first page opens.
    caller->SetEnabled(false);
    Application->ProcessMessages();
  }
  // Used on both ways out. The steps may have freed the action, the window or the control, so each
  // is tested again before it is touched, and focus is set only where the window and the control
  // can take it.
  auto restore = [&] {
    if (action_) action_->SetEnabled(true);
    if (caller && WatchedComponent(caller) && !caller->Is<TWizForm>()) {
      caller->SetEnabled(true);
      if (callerControl && WatchedComponent(callerControl)) {
        caller->SetActiveControl(callerControl);
        if (caller->Visible() && caller->Enabled() && callerControl->CanFocus())
          callerControl->SetFocus();
      }
    }
    Application->ProcessMessages();
  };
  // Keeps a second click from starting another run while this one is open.
  if (action_) action_->SetEnabled(false);
  try {
    RunAndFree(StackOf(sender));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Gives 0 when there is no page to show, the step's own value when WizStart answers above 0 and so
// stops the run, and -1 once the page loop has ended.
Integer TWiz::Accept(TYA*) {
  if (FormCount() == 0) return 0;
  TCustomForm* form = FirstForm();
  // The first page gets the same tests StepTo makes for later ones: if it is disabled or barred by
  // rights, the run starts at the next page that passes, or not at all.
  if (auto* page = ClassOrNil<TWizForm>(form))
    if (!page->WizEnabled() || !page->VisibleByRights()) form = page->NextForm();
  if (!form) return 0;
  // Comes before WizStart, so that the step already works on fresh data.
  ReadOwnDataAnew();
  const Integer started = RunStepByName(this, "WizStart", StackOf(this));
  if (started > 0) return started;
  try {
    TModalResult result = mrNone;
    while (form && (result == mrNone || result == mrYes || result == mrNo)) {
      // An MDI child window cannot be shown modally, so the loop stops there.
      if (form->FormStyle() == fsMDIChild) break;
      WatchComponent(form);
      // ShowModal refuses a window that is already visible, so a page left open by an earlier turn
      // is hidden first.
      form->Hide();
      result = form->ShowModal();
      // A step may free the page while it is shown.
      if (!WatchedComponent(form)) break;
      if (form->ActiveControl()) form->SetActiveControl(nullptr);
      if (auto* page = ClassOrNil<TWizForm>(form)) {
        // NextForm gives null when no later page qualifies, and the null ends the loop even though
        // the result is still mrYes.
        if (result == mrYes)
          form = page->NextForm();
        else if (result == mrNo)
          form = page->PriorForm();
      } else if (result == mrYes) {
        // A form that is no wizard page has no enabling or rights of its own to ask, so the pack's
        // plain order serves.
        form = TQELPack::NextForm(form);
      } else if (result == mrNo) {
        form = TQELPack::PriorForm(form);
      }
    }
  } catch (...) {
    ShowClientView(true);
    throw;
  }
  ShowClientView(true);
  // Reached after cancel as well as after the last page, but not after an exception. The step
  // receives the wizard, not the result of the run.
  RunStepByName(this, "WizFinal", StackOf(this));
  SelectRootsOnTrees();
  return -1;
}

void TWiz::ReadOwnDataAnew() {
  std::vector<TDataSet*> dataSets;
  CollectOwned(this, dataSets);
  for (TDataSet* dataSet : dataSets) {
    // A closed data set stays closed; it will read its rows when it is opened.
    if (!dataSet->Active()) continue;
    // An edit left unfinished by an earlier run is dropped first, since refreshing a data set in
    // edit state would post it.
    dataSet->Cancel();
    // A list's rows posted by an earlier run stay in its cache until the
    // list is reloaded; a plain data set reads its rows again.
    if (IntfOf<IrDataSet>(dataSet))
      RefreshDataSet(dataSet);
    else
      dataSet->Refresh();
  }
}

void TWiz::SelectRootsOnTrees() {
  for (int i = 0; i < FormCount(); ++i) {
    auto* page = ClassOrNil<TWizForm>(GetForm(i));
    // Only pages that ask for it are reset. The trees then stand on their first root when the
    // wizard is run again, and an empty tree is left alone.
    if (!page || !page->SelectRootOnTrees()) continue;
    std::vector<TDBTreeView*> trees;
    CollectControls(page, trees);
    for (TDBTreeView* tree : trees)
      if (tree->Items()->RootCount() > 0) tree->SetSelected(tree->Items()->Roots(0));
  }
}

// Clears the two pointers as their targets are freed; the rest of the class takes null as "no
// action" and "no client module".
void TWiz::Notification(TComponent* component, TOperation operation) {
  TQELPack::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == action_) action_ = nullptr;
  if (component == clientModule_) clientModule_ = nullptr;
}

// ==== TWizForm ===============================================================================

TWizForm::~TWizForm() { SetWiz(nullptr); }

void TWizForm::AfterConstruction() {
  TUtilForm::AfterConstruction();
  // A page created in code with a wizard as owner joins it here; one read from form text gets
  // there when the reader sets its parent.
  if (auto* wiz = ClassOrNil<TWiz>(Owner())) SetParentComponent(wiz);
  HookGridKeys();
}

// The grids described by form text are complete only now, so the key handlers are set again.
// Setting them twice changes nothing.
void TWizForm::Loaded() {
  TUtilForm::Loaded();
  HookGridKeys();
}

// Null is accepted and detaches the page, which is how the destructor and FormDestroy use it. The
// old wizard's watch is withdrawn before the pointer changes.
void TWizForm::SetWiz(TWiz* wiz) {
  if (wiz_ == wiz) return;
  if (wiz_) RemoveFreeNotification(wiz_);
  wiz_ = wiz;
  if (wiz_) FreeNotification(wiz_);
}

void TWizForm::SetParentComponent(TComponent* parent) {
  auto* wiz = ClassOrNil<TWiz>(parent);
  if (!wiz) {
    TUtilForm::SetParentComponent(parent);
    return;
  }
  // Already joined: without this return the page would be attached a second time.
  if (wiz == wiz_) return;
  // The pack keeps the forms it owns: form text makes its pages owned by
  // the component being read.
  if (Owner() != wiz) ChangeOwner(this, wiz);
  JoinWizard(wiz);
}

void TWizForm::JoinWizard(TWiz* wiz) {
  // The wizard kept may differ from the one passed in: it is the one that FormsOwner names, or
  // none if that is no TWiz.
  SetWiz(ClassOrNil<TWiz>(wiz->FormsOwner()));
  // Only the page that is alone in the wizard goes on, so the action is attached once, to the
  // first page; pages that join later stop here.
  if (!wiz_ || wiz_->FormCount() != 1 || wiz_->FirstForm() != this) return;
  if (wiz_->Action()) wiz_->AttachActionTo(this);
}

void TWizForm::SetWizCaption(const std::string& value) {
  // The bare caption is kept apart from the title, so the title can be rebuilt when the wizard's
  // caption changes. Wizard "Import" and page "Files" give "Import - Files".
  wizCaption_ = value;
  SetCaption(wiz_ ? wiz_->Caption() + " - " + value : value);
}

std::string TWizForm::AccessGroupName() { return "Сценарии"; }

// The handler starts from the wizard's answer and has the last word, so it can turn a page off or
// on against the wizard.
bool TWizForm::GetWizEnabled() {
  if (!wiz_) return false;
  bool enabled = wiz_->WizEnabled();
  if (OnGetWizEnabled) OnGetWizEnabled(this, enabled);
  return enabled;
}

// The right is looked up by the whole window title, wizard caption included, so changing either
// caption changes the name asked for.
bool TWizForm::VisibleByRights() { return WizAllowed(this, Caption()); }

TWizForm* TWizForm::StepTo(int direction) {
  if (!wiz_) return nullptr;
  const int count = wiz_->FormCount();
  // Example: with pages 0 to 3, page 1 disabled and this page at 0, StepTo(1) gives page 2 and
  // StepTo(-1) gives null at once. The tests run anew on each call, so what the user entered
  // meanwhile can change the path.
  for (int i = wiz_->IndexOfForm(this) + direction; i >= 0 && i < count; i += direction) {
    auto* page = ClassOrNil<TWizForm>(wiz_->GetForm(i));
    if (page && page->WizEnabled() && page->VisibleByRights()) return page;
  }
  return nullptr;
}

TWizForm* TWizForm::NextForm() { return StepTo(1); }
TWizForm* TWizForm::PriorForm() { return StepTo(-1); }

void TWizForm::FormShow(TObject* sender) {
  TUtilForm::FormShow(sender);
  // Back is closed if the page or the wizard runs only forward, and on the first page.
  if (wiz_ && WizBackAction)
    WizBackAction->SetEnabled(!(onlyForward_ || wiz_->OnlyForward() || wiz_->IndexOfForm(this) == 0));
  ShowSelectWhereItServes();
  HookButtonPresses();
  if (OnFormShow) OnFormShow(sender);
  RunStepByName(this, "FormShow", StackOf(sender));
  // Posted, not called, so the grids are settled when messages are next processed, after the rest
  // of this method has run.
  PostMessage(this, AM_WIZSETTLEGRIDS);
  ApplyAccessToControls(this);
  // A step may have chosen another entry, the rights may have taken the
  // first one away.
  ChooseFirstEntry();
}

void TWizForm::ShowSelectWhereItServes() {
  if (!SelectAction) return;
  std::vector<TQELCustomDBGrid*> grids;
  CollectControls(this, grids);
  // Selecting works on grid fields, so the command shows only on a page with a grid somewhere on
  // it.
  SelectAction->SetVisible(!grids.empty());
}

bool TWizForm::RequiredEntriesFilled() {
  // The user fills the entries of a page shown; a hidden one goes on as
  // its steps decide.
  if (!Visible()) return true;
  std::vector<TWinControl*> entries;
  // In tab order, so the user is led to the first gap as he would meet it. The search stops there,
  // with one warning at a time.
  GetTabOrderList(entries);
  for (TWinControl* entry : entries) {
    // An entry the user cannot get into, being hidden or disabled, must not block the page.
    if (!entry->CanFocus()) continue;
    if (auto* grid = ClassOrNil<TQELCustomDBGrid>(entry)) {
      const int column = EmptyRequiredColumn(grid);
      if (column < 0) continue;
      // The grid moves to the empty column before the warning, so the user sees which one is
      // meant.
      grid->SetDataVector(column);
      ShowWarning(EmptyRequiredFieldText(grid->Column(column)->GetField()));
      grid->SetFocus();
      return false;
    }
    TField* field = EntryField(entry);
    if (!field || EntryReadOnly(entry) || !EntryLeftEmpty(field)) continue;
    ShowWarning(EmptyRequiredFieldText(field));
    entry->SetFocus();
    return false;
  }
  return true;
}

bool TWizForm::RunCommandOnce(const std::function<void()>& command) {
  // A page that has its answer, shown still or hidden once its run went
  // on, takes no more commands: the second click of a double click may
  // arrive once the next page shows.
  const bool answered = ModalResult() != mrNone && (FormState().Contains(fsModal) || !Visible());
  // commandRunning_ stops a nested call: a command that opens a dialog lets messages through, and
  // with them another click. False tells the caller that nothing was run.
  if (commandRunning_ || answered || secondPressOfDouble_) return false;
  commandRunning_ = true;
  // A command may free the page (a step that closes the window).
  WatchComponent(this);
  try {
    command();
  } catch (...) {
    // The flag must fall after a failure too, or the page would refuse every later command. It is
    // touched only if the page still exists.
    if (WatchedComponent(this)) commandRunning_ = false;
    throw;
  }
  if (WatchedComponent(this)) commandRunning_ = false;
  return true;
}

// The guard sits in the action handlers, not in the methods they call: FormClose and FormKeyDown
// reach WizCancelMIClick without it.
void TWizForm::WizNextActionExecute(TObject* sender) {
  RunCommandOnce([&] { WizNextMIClick(sender); });
}
void TWizForm::WizBackActionExecute(TObject* sender) {
  RunCommandOnce([&] { WizBackMIClick(sender); });
}
void TWizForm::WizCancelActionExecute(TObject* sender) {
  RunCommandOnce([&] { WizCancelMIClick(sender); });
}
void TWizForm::SelectActionExecute(TObject* sender) {
  RunCommandOnce([&] { WizSelectedFieldMIClick(sender); });
}

// A button's own handlers, set by the form text, stay.
void TWizForm::HookButtonPresses() {
  std::vector<TSpeedButton*> buttons;
  if (ButtomPanel) CollectControls(ButtomPanel, buttons);
  for (TSpeedButton* button : buttons) {
    if (!button->OnMouseDown) button->OnMouseDown = EventOf<&TWizForm::ButtonMouseDown>(this);
    if (!button->OnMouseUp) button->OnMouseUp = EventOf<&TWizForm::ButtonMouseUp>(this);
  }
}

// A speed button clicks as its press is let go, before it tells of the
// release: the mark lasts through the click.
void TWizForm::ButtonMouseDown(TObject*, TMouseButton button, TShiftState shift, Integer, Integer) {
  // Each left press sets the mark anew, so a plain press clears one left behind by a release that
  // never arrived.
  if (button == mbLeft) secondPressOfDouble_ = shift.Contains(ssDouble);
}

void TWizForm::ButtonMouseUp(TObject*, TMouseButton button, TShiftState, Integer, Integer) {
  if (button == mbLeft) secondPressOfDouble_ = false;
}

void TWizForm::AMSettleGrids(TMessage&) {
  std::vector<TQELCustomDBGrid*> grids;
  CollectControls(this, grids);
  for (TQELCustomDBGrid* grid : grids) {
    // The open cell editor is closed in each grid, but only a grid on a new record is moved to its
    // first column; the others keep theirs.
    grid->HideEditor();
    TDataSet* dataSet = grid->DataSet();
    if (dataSet && dataSet->State() == dsInsert) grid->SetDataVector(0);
  }
}

void TWizForm::WizNextMIClick(TObject* sender) {
  if (!RequiredEntriesFilled()) return;
  if (OnNextMIClick) OnNextMIClick(sender);
  // A step that answers 1 or more keeps the page open: no result is set, and the client view does
  // not advance.
  if (RunStepByName(this, "NextMIClick", StackOf(sender)) >= 1) return;
  if (wiz_) wiz_->ShowClientView(false);
  // Asked after the step has run, so its changes count. mrYes makes Accept show the next page;
  // mrOk, when there is none, ends its loop.
  SetModalResult(NextForm() ? mrYes : mrOk);
}

void TWizForm::WizBackMIClick(TObject* sender) {
  if (OnBackMIClick) OnBackMIClick(sender);
  // Required entries are not asked for on the way back, so a half-filled page can be left. A step
  // answering above 0 still holds the page.
  if (RunStepByName(this, "BackMIClick", StackOf(sender)) > 0) return;
  SetModalResult(mrNo);
}

void TWizForm::WizCancelMIClick(TObject* sender) {
  // Every way of cancelling comes through this question; after a no nothing has changed and
  // ModalResult is untouched, which FormClose relies on.
  if (!DlgYN("Закрыть окно?")) return;
  if (OnCancelMIClick) OnCancelMIClick(sender);
  if (RunStepByName(this, "CancelMIClick", StackOf(sender)) >= 1) return;
  // Pending edits in grids lying directly on the page are dropped before the result lets the page
  // close.
  for (int i = ControlCount() - 1; i >= 0; --i)
    if (auto* grid = ClassOrNil<TQELCustomDBGrid>(Controls(i)))
      if (TDataSet* dataSet = grid->DataSet()) dataSet->Cancel();
  SetModalResult(mrCancel);
}

void TWizForm::WizSelectedFieldMIClick(TObject* sender) { TUtilForm::WizSelectedFieldMIClick(sender); }

void TWizForm::FormClose(TObject*, TCloseAction& action) {
  // A page that already has its answer closes without a question.
  if (ModalResult() != mrNone || action == caFree) return;
  WizCancelMIClick(this);
  // The user declined or the CancelMIClick step objected, so the window stays open.
  if (ModalResult() != mrCancel) action = caNone;
}

void TWizForm::FormDestroy(TObject*) { SetWiz(nullptr); }
// Empty, but the form text and HookGridKeys name these handlers, so they have to exist.
void TWizForm::FormDeactivate(TObject*) {}
void TWizForm::FormShortCut(TWMKey&, bool&) {}
void TWizForm::WizActionExecute(TObject*) {}
void TWizForm::FormKeyPress(TObject*, char&) {}

void TWizForm::HookGridKeys() {
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* grid = ClassOrNil<TQELCustomDBGrid>(Components(i))) {
      // Replaces whatever handler the grid had, so a grid owned by a page reports its keys to the
      // page first.
      grid->OnKeyDown = EventOf<&TWizForm::FormKeyDown>(this);
      grid->OnKeyPress = EventOf<&TWizForm::FormKeyPress>(this);
    }
  }
}

void TWizForm::Notification(TComponent* component, TOperation operation) {
  TUtilForm::Notification(component, operation);
  if (operation == opRemove && component == wiz_) wiz_ = nullptr;
  // Grids added after loading get the same handlers as those found by HookGridKeys.
  if (operation == opInsert) {
    if (auto* grid = ClassOrNil<TQELCustomDBGrid>(component)) {
      grid->OnKeyDown = EventOf<&TWizForm::FormKeyDown>(this);
      grid->OnKeyPress = EventOf<&TWizForm::FormKeyPress>(this);
    }
  }
}

void TWizForm::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
  // Other grids keep their usual keys. The cast below relies on the record grid class descending
  // from TQELCustomDBGrid.
  if (!IsRecordGrid(sender)) return;
  auto* grid = static_cast<TQELCustomDBGrid*>(sender);
  if (key == kWizKeyEscape && exitOnEscape_) {
    TDataSet* dataSet = grid->DataSet();
    // In edit state Escape is passed on unchanged, so the grid can use it for the edit itself;
    // when browsing or inserting it asks to cancel the wizard.
    if (dataSet && (dataSet->State() == dsBrowse || dataSet->State() == dsInsert)) {
      key = 0;
      WizCancelMIClick(this);
    }
    return;
  }
  if (key == kWizKeyDelete && shift.Contains(ssCtrl) && exitOnDelete_) {
    // In a grid that may not be edited the key is swallowed, so Ctrl+Delete does nothing there.
    if (!grid->CanEdit()) {
      key = 0;
      return;
    }
    grid->SetOptions(TQELDBGridOptions(grid->Options()).Exclude(dgEditing));
    if (AskYesNo("Удалить и выйти?") == mrNo) {
      key = 0;
      return;
    }
    // Leads to FormClose, which puts the cancel question while the page has no answer yet.
    Close();
  }
}

// ==== tyButton ===============================================================================

tyButton::tyButton(TComponent* owner) : TY(owner) { SetParentComponent(owner); }

tyButton::~tyButton() {
  // As with the wizard's action, the pointer is cleared and the notification withdrawn before the
  // delete.
  if (TQELSpeedButton* button = std::exchange(button_, nullptr)) {
    button->RemoveFreeNotification(this);
    delete button;
  }
}

void tyButton::SetParentComponent(TComponent* parent) {
  TY::SetParentComponent(parent);
  auto* form = ClassOrNil<TWizForm>(parent);
  // Only a wizard page gets a button, and only one is made, however often the parent is set.
  if (!form || button_) return;
  // The page owns the button and may free it before this object goes; Notification then clears
  // button_.
  button_ = Create<TQELSpeedButton>(form);
  button_->FreeNotification(this);
  if (form->ButtomPanel) button_->SetParent(form->ButtomPanel);
  button_->SetAlign(alLeft);
  button_->SetWidth(88);
  button_->SetVisible(false);
  button_->SetCaption(caption_);
  button_->SetHint(hint_);
  button_->OnClick = EventOf<&tyButton::ButtonClick>(this);
}

std::string tyButton::Caption() const { return button_ ? button_->Caption() : caption_; }

void tyButton::SetCaption(const std::string& value) {
  // Kept here as well, so the value is there when no button has been made or it is already gone.
  caption_ = value;
  if (!button_) return;
  button_->SetCaption(value);
  // A button without a caption does not show; setting one brings it up, clearing it hides it.
  button_->SetVisible(!value.empty());
}

std::string tyButton::Hint() const { return button_ ? button_->Hint() : hint_; }

void tyButton::SetHint(const std::string& value) {
  hint_ = value;
  if (!button_) return;
  button_->SetHint(value);
  button_->SetShowHint(!value.empty());
}

void tyButton::ButtonClick(TObject*) {
  auto press = [this] {
    // With no request text the step runs at once; otherwise a no ends the press before anything
    // has run.
    if (!requestText_.empty() && AskYesNo(requestText_) == mrNo) return;
    // The last thing the press does: nothing of this object is used afterwards, so the step may
    // close the page that owns it.
    RunAndFree(StackOf(this));
  };
  // On a page the press counts as a command, so it cannot overlap Next, Back or Cancel; under
  // another owner it runs directly.
  if (auto* page = ClassOrNil<TWizForm>(Owner()))
    page->RunCommandOnce(press);
  else
    press();
}

void tyButton::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == button_) button_ = nullptr;
}

// ==== Published members ======================================================================

QEL_RTTI(TWiz) {
  c.Property("Caption", &TWiz::Caption, &TWiz::SetCaption);
  c.Property("Hint", &TWiz::Hint, &TWiz::SetHint);
  // The same value the getter gives without an action, meaning no image.
  c.Property("ImageIndex", &TWiz::ImageIndex, &TWiz::SetImageIndex).Default(-1);
  c.Property("ShortCut", &TWiz::ShortCut, &TWiz::SetShortCut);
  c.Property("ShowCaption", &TWiz::ShowCaption, &TWiz::SetShowCaption).Default(false);
  c.Property("ClientModule", &TWiz::ClientModule, &TWiz::SetClientModule);
  c.Property("OnGetWizEnabled", &TWiz::OnGetWizEnabled, &TWiz::OnGetWizEnabled);
  c.Property("OnlyForward", &TWiz::OnlyForward, &TWiz::SetOnlyForward).Default(false);
  // Published without a setter, as are the Parent, NextForm and PriorForm of a page: they can be
  // read by name but not assigned.
  c.Property("WizEnabled", &TWiz::WizEnabled);
}

QEL_RTTI(TWizForm) {
  // The names must match the object names in the form text above, through which the reader fills
  // these pointers.
  c.Field("Shape1", &TWizForm::Shape1);
  c.Field("Shape2", &TWizForm::Shape2);
  c.Field("Shape3", &TWizForm::Shape3);
  c.Field("Shape4", &TWizForm::Shape4);
  c.Field("CancelSpeedBtn", &TWizForm::CancelSpeedBtn);
  c.Field("OkSpeedBtn", &TWizForm::OkSpeedBtn);
  c.Field("BackBtn", &TWizForm::BackBtn);
  c.Field("SelectBtn", &TWizForm::SelectBtn);
  c.Field("WizAction", &TWizForm::WizAction);
  c.Field("WizCommitMI", &TWizForm::WizCommitMI);
  c.Field("WizRollbackMI", &TWizForm::WizRollbackMI);
  c.Field("WizCommitDivMI", &TWizForm::WizCommitDivMI);
  c.Property("ExitOnDelete", &TWizForm::ExitOnDelete, &TWizForm::SetExitOnDelete).Default(true);
  c.Property("ExitOnEscape", &TWizForm::ExitOnEscape, &TWizForm::SetExitOnEscape).Default(true);
  c.Property("LinksRequired", &TWizForm::LinksRequired, &TWizForm::SetLinksRequired).Default(false);
  c.Property("OnlyForward", &TWizForm::OnlyForward, &TWizForm::SetOnlyForward).Default(false);
  c.Property("SelectRootOnTrees", &TWizForm::SelectRootOnTrees, &TWizForm::SetSelectRootOnTrees)
      .Default(false);
  c.Property("WizCaption", &TWizForm::WizCaption, &TWizForm::SetWizCaption);
  c.Property("OnBackMIClick", &TWizForm::OnBackMIClick, &TWizForm::OnBackMIClick);
  c.Property("OnCancelMIClick", &TWizForm::OnCancelMIClick, &TWizForm::OnCancelMIClick);
  c.Property("OnFormShow", &TWizForm::OnFormShow, &TWizForm::OnFormShow);
  c.Property("OnNextMIClick", &TWizForm::OnNextMIClick, &TWizForm::OnNextMIClick);
  c.Property("OnGetWizEnabled", &TWizForm::OnGetWizEnabled, &TWizForm::OnGetWizEnabled);
  c.Property("Parent", &TWizForm::Wiz);
  c.Property("NextForm", &TWizForm::NextForm);
  c.Property("PriorForm", &TWizForm::PriorForm);
  c.Property("WizEnabled", &TWizForm::WizEnabled);
  // Handlers are found by these names when form text says, for example, OnShow = FormShow, so
  // renaming one means changing both places.
  c.Method<&TWizForm::FormShow>("FormShow");
  c.Method<&TWizForm::FormClose>("FormClose");
  c.Method<&TWizForm::FormDestroy>("FormDestroy");
  c.Method<&TWizForm::FormDeactivate>("FormDeactivate");
  c.Method<&TWizForm::FormShortCut>("FormShortCut");
  c.Method<&TWizForm::FormKeyDown>("FormKeyDown");
  c.Method<&TWizForm::FormKeyPress>("FormKeyPress");
  c.Method<&TWizForm::WizActionExecute>("WizActionExecute");
  c.Method<&TWizForm::WizNextActionExecute>("WizNextActionExecute");
  c.Method<&TWizForm::WizBackActionExecute>("WizBackActionExecute");
  c.Method<&TWizForm::WizCancelActionExecute>("WizCancelActionExecute");
  c.Method<&TWizForm::SelectActionExecute>("SelectActionExecute");
  c.Method<&TWizForm::ButtonMouseDown>("ButtonMouseDown");
  c.Method<&TWizForm::ButtonMouseUp>("ButtonMouseUp");
}

// Brings the message FormShow posts to AMSettleGrids; without this entry the grids would not be
// settled.
QEL_MESSAGES(TWizForm) { m.Handle<&TWizForm::AMSettleGrids>(AM_WIZSETTLEGRIDS); }

QEL_RTTI(tyButton) {
  c.Property("Caption", &tyButton::Caption, &tyButton::SetCaption);
  c.Property("Hint", &tyButton::Hint, &tyButton::SetHint);
  c.Property("RequestText", &tyButton::RequestText, &tyButton::SetRequestText);
  c.Property("ShortCut", &tyButton::ShortCut, &tyButton::SetShortCut);
  c.Method<&tyButton::ButtonClick>("ButtonClick");
}

}  // namespace qel
