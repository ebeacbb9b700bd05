/*
 * Connects data grids to the selection actions, and hands action lists and their actions to the
 * main window and its bar. Bind must run first: it looks up the partners, keeps them as uncounted
 * pointers and hooks the grids. A grid's selection change then reaches SelectionChanged, where
 * AnalyseColumn gives the Select action a handler that suits the column's field; Select or an
 * ellipsis click runs that handler. Except for the file dialog, the windows opened from here
 * receive their input or return their answer through the parked arguments.
 */
#include "forms/qelActnCtrls.h"

#include <cmath>

#include "application/qel0dm.h"
#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "data/qellinkdesc.h"
#include "platform/db/dataset.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dialogs.h"
#include "script/qelsteps.h"

namespace qel {

QEL_RTTI(TXQELRefs) {}
QEL_RTTI(TXQELFrameRefs) {}
QEL_RTTI(TXQELFormRefs) { c.Implements<IXQELSelection>(); }

// The table lives inside the function, so it exists from the first call, whichever unit makes it.
// Rows start out null and are filled through the returned reference; callers here test a row
// before opening its form.
TAcFormClass& AcFormClasses(TAcFormType type) {
  static TAcFormClass rows[aftSearchDoc + 1];
  return rows[type];
}

namespace {

// Indexed by TSelectionAction in Bind, so the order must follow that enumeration from saSearch to
// saCopyCont.
const char* const actnSelectionNames[] = {"SearchAction", "CopyRecAction", "SelectAction", "CopyContAction"};

// The interface of the object, not counted (components and the refs' own
// partners live by their owners).
template <class I>
I* actnIntf(TObject* object) {
  I* found = nullptr;
  // The reference taken by the query is given back at once. The pointer is therefore good only
  // while the object lives, and whoever keeps it must drop it when the object goes.
  if (object && GetIntf(object, I::IID, reinterpret_cast<void**>(&found))) found->Release();
  return found;
}

// The first owner of the component (not the component itself) that offers I.
template <class I>
I* actnOwnersIntf(TComponent* component) {
  I* found = nullptr;
  if (component && OwnersGetIntf(component, I::IID, reinterpret_cast<void**>(&found))) found->Release();
  return found;
}

TCustomForm* actnOwnerForm(TComponent* component) {
  for (TComponent* owner = component ? component->Owner() : nullptr; owner; owner = owner->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) return form;
  return nullptr;
}

// The pictures a hooked grid shows: the main data module's hot images.
TCustomImageList* actnGridImages() { return QELMainDM ? QELMainDM->NavigatorHotImages : nullptr; }

// A component is told of an owned component's insertion while the newcomer
// is still being constructed, too early to be known as a grid: the grids a
// component owns once it is whole are hooked when its refs are bound.
template <class Hook>
void actnHookOwnedGrids(TComponent* owner, Hook hook) {
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* grid = actnIntf<IXQELDataGrid>(owner->Components(i))) hook(grid);
}

// Tells whether the held interface belongs to this component. The component is asked for the
// interface again because an interface pointer need not have the same address as the object behind
// it. The release comes before the comparison, which looks at the addresses alone.
bool actnImplements(TComponent* component, const TGUID& iid, IInterface* held) {
  void* found = nullptr;
  if (!held || !component || !GetIntf(component, iid, &found)) return false;
  static_cast<IInterface*>(found)->Release();
  return found == held;
}

}  // namespace

// ---- TXQELRefs

TXQELRefs::~TXQELRefs() {
  // Pairs with the FreeNotification in Bind. Notification clears form_ when the form goes first,
  // so a freed form is not called here.
  if (form_) form_->RemoveFreeNotification(GetComponent());
  delete items_;
}

// The form is looked up first because the action lists are asked of it, and the main form depends
// on both.
void TXQELRefs::Bind(TComponent* component) {
  component_ = component;
  form_ = actnOwnerForm(component);
  // No form among the owners: if the direct owner is an application root, the component behind
  // that root may itself be the form.
  if (!form_ && component && component->Owner()) {
    IrAppRoot* root = actnIntf<IrAppRoot>(component->Owner());
    if (root) form_ = dynamic_cast<TCustomForm*>(ComponentOfInterface(root));
  }
  if (form_) form_->FreeNotification(GetComponent());
  actionLists_ = actnIntf<IXQELActionLists>(form_);
  actionBar_ = actnOwnersIntf<IXQELActionBar>(component);
  clientForm_ = actnOwnersIntf<IXQELClientForm>(component);
  // A form that keeps the action lists is the main form itself; otherwise the next form up the
  // owner chain is taken. Without a form the main form stays null.
  if (form_) mainForm_ = actionLists_ ? form_ : actnOwnerForm(form_);
}

void TXQELRefs::AddActions(TCustomActionList* list) {
  if (!list || !actionLists_ || !actionBar_) return;
  for (int i = 0; i < list->ActionCount(); ++i) {
    // Created only when there is an action to place, so an empty action list leaves ItemList null.
    if (!items_) items_ = new TObjList;
    actionBar_->PlaceAction(list->Actions(i), items_);
  }
}

void TXQELRefs::RemoveActionList(TCustomActionList* list) {
  if (actionLists_) actionLists_->RemoveActionList(list);
}

void TXQELRefs::Notification(TComponent* component, TOperation operation) {
  TCoPersistent::Notification(component, operation);
  auto* list = dynamic_cast<TCustomActionList*>(component);
  if (operation == opInsert) {
    if (list && actionLists_) actionLists_->AddActionList(list);
    return;
  }
  if (component == form_) form_ = nullptr;
  // Must come before the next line, which may clear the interface that this call goes through.
  if (list && actionLists_) actionLists_->RemoveActionList(list);
  if (actnImplements(component, IXQELActionLists::IID, actionLists_)) actionLists_ = nullptr;
  if (actnImplements(component, IXQELActionBar::IID, actionBar_)) actionBar_ = nullptr;
  if (actnImplements(component, IXQELClientForm::IID, clientForm_)) clientForm_ = nullptr;
}

// ---- TXQELFrameRefs

void TXQELFrameRefs::Bind(TComponent* component) {
  TXQELRefs::Bind(component);
  // Set before the grids are hooked, because the handlers they receive look here first for a
  // selection.
  selection_ = actnOwnersIntf<IXQELSelection>(component);
  actnHookOwnedGrids(component, [this](IXQELDataGrid* grid) { HookGrid(grid); });
}

void TXQELFrameRefs::Notification(TComponent* component, TOperation operation) {
  TXQELRefs::Notification(component, operation);
  if (operation != opInsert) return;
  if (auto* grid = actnIntf<IXQELDataGrid>(component)) HookGrid(grid);
}

void TXQELFrameRefs::HookGrid(IXQELDataGrid* grid) {
  grid->HookSelection(EventOf<&TXQELFrameRefs::GridSelectionChanged>(this),
                      EventOf<&TXQELFrameRefs::GridEllipsisClick>(this), actnGridImages());
}

IXQELSelection* TXQELFrameRefs::SelectionOfGrid(TObject* grid) const {
  // The selection found among the owners wins; the form the grid is shown on is asked only without
  // one.
  if (selection_) return selection_;
  // A frame that a window's data module owns (the panels of the tree
  // window) has no form among its owners: the window its grid is shown on
  // picks the grid's values.
  auto* control = dynamic_cast<TControl*>(grid);
  TCustomForm* form = control ? GetParentForm(control) : nullptr;
  // A base form answers the selection through its refs, not its own table.
  IXQELSelection* selection = nullptr;
  if (form && form->QueryInterface(IXQELSelection::IID, reinterpret_cast<void**>(&selection)) == S_OK && selection)
    selection->Release();
  return selection;
}

void TXQELFrameRefs::GridSelectionChanged(TObject* sender) {
  if (IXQELSelection* selection = SelectionOfGrid(sender)) selection->SelectionChanged(sender);
}

void TXQELFrameRefs::GridEllipsisClick(TObject* sender) {
  if (IXQELSelection* selection = SelectionOfGrid(sender)) selection->Select();
}

void TXQELFrameRefs::GridSearchClick(TObject* sender) {
  if (selection_) selection_->Search(sender);
}

void TXQELFrameRefs::GridCopyRecClick(TObject* sender) {
  if (selection_) selection_->CopyRecord(sender);
}

// ---- TXQELFormRefs

TXQELFormRefs::~TXQELFormRefs() {
  for (TAction* action : actions_)
    if (action) action->RemoveFreeNotification(GetComponent());
  if (gridComponent_) gridComponent_->RemoveFreeNotification(GetComponent());
  if (propControlComponent_) propControlComponent_->RemoveFreeNotification(GetComponent());
}

void TXQELFormRefs::Bind(TCustomForm* form) {
  form_ = form;
  for (int kind = saSearch; kind <= saCopyCont; ++kind) {
    TComponent* found = form ? form->FindComponent(actnSelectionNames[kind]) : nullptr;
    // The first three names go through CheckClass even when nothing was found, as those actions
    // are required. The copy content action is checked only if present, and its slot otherwise
    // stays null, so users of the slot test it.
    if (kind != saCopyCont || found) actions_[kind] = CheckClass<TAction>(found);
    if (actions_[kind]) actions_[kind]->FreeNotification(GetComponent());
  }
  actnHookOwnedGrids(form, [this](IXQELDataGrid* grid) { HookGrid(grid); });
}

TAction* TXQELFormRefs::GetAction(TSelectionAction kind) { return actions_[kind]; }

IXQELDataGrid* TXQELFormRefs::ActiveGrid() const {
  // The active control is asked anew on each call, so this can differ from grid_, which holds the
  // grid last analysed with success.
  return form_ ? actnIntf<IXQELDataGrid>(form_->ActiveControl()) : nullptr;
}

void TXQELFormRefs::HookGrid(IXQELDataGrid* grid) {
  grid->HookSelection(EventOf<&TXQELFormRefs::SelectionChanged>(this), EventOf<&TXQELFormRefs::EllipsisClick>(this),
                      actnGridImages());
}

void TXQELFormRefs::EllipsisClick(TObject*) { Select(); }

// Drops all that AnalyseColumn stored. The Select action keeps its last handler, but with field_
// null each of those handlers returns without doing anything. A component pointer that
// Notification has already cleared is skipped, so a component being freed is not called.
void TXQELFormRefs::ForgetGrid() {
  if (gridComponent_) gridComponent_->RemoveFreeNotification(GetComponent());
  if (propControlComponent_) propControlComponent_->RemoveFreeNotification(GetComponent());
  grid_ = nullptr;
  gridComponent_ = nullptr;
  propControl_ = nullptr;
  propControlComponent_ = nullptr;
  field_ = nullptr;
}

void TXQELFormRefs::Notification(TComponent* component, TOperation operation) {
  TCoInterfacedObject::Notification(component, operation);
  if (operation == opInsert) {
    if (auto* grid = actnIntf<IXQELDataGrid>(component)) HookGrid(grid);
    return;
  }
  if (component && (component == gridComponent_ || component == propControlComponent_)) {
    // Forgotten first, so that nothing reaches the component that goes.
    if (component == gridComponent_) gridComponent_ = nullptr;
    if (component == propControlComponent_) propControlComponent_ = nullptr;
    // With no sender this forgets the grid and disables the Select action.
    SelectionChanged(nullptr);
    // Repeated because SelectionChanged returns at once when there is no form.
    ForgetGrid();
  }
  if (dynamic_cast<TAction*>(component)) {
    for (TAction*& action : actions_) {
      if (action && action != component) action->RemoveFreeNotification(GetComponent());
      action = nullptr;
    }
  }
}

// Each action is given its answer once: a value set and taken back within
// one update would reach every menu item and button bound to the action
// twice, on every idle pass.
void TXQELFormRefs::UpdateActions() {
  if (!form_) return;
  TAction* search = actions_[saSearch];
  TAction* copyRec = actions_[saCopyRec];
  IXQELDataGrid* grid = ActiveGrid();
  TDataSource* source = grid ? grid->GetGridDataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  // Search needs only an active grid with a dataset. Without an active grid the copy record and
  // select actions are left as they were.
  if (search) search->SetEnabled(grid && dataSet);
  if (grid) {
    // The grid conditions are those CopyRecord tests again before it copies; the dataset must also
    // have a list control to do the copying.
    const bool canCopy = dataSet && GetListControl(dataSet) != nullptr && copyRec && copyRec->Visible() &&
                         !grid->GetGridReadOnly() && grid->GetGridEditing();
    if (copyRec) copyRec->SetEnabled(canCopy);
    // Analyses the column on every update, so the Select action follows the current column even if
    // the grid sent no selection event.
    SelectionChanged(dynamic_cast<TObject*>(form_->ActiveControl()));
  }
  // The main window (the form that keeps the action lists) gives
  // "Полная копия" its state by a rule of its own, after this update: left
  // alone here, the action gets one answer per update.
  const bool mainWindowDecides = actnIntf<IXQELActionLists>(form_) != nullptr;
  // Runs after copyRec has its new state, which is what gets mirrored here.
  if (actions_[saCopyCont] && copyRec && !mainWindowDecides) actions_[saCopyCont]->SetEnabled(copyRec->Enabled());
}

void TXQELFormRefs::SelectionChanged(TObject* sender) {
  if (!form_) return;
  // Comes before the analysis, so that a column that cannot be analysed leaves nothing of the
  // previous one and the Select action ends up disabled.
  ForgetGrid();
  if (IXQELDataGrid* grid = actnIntf<IXQELDataGrid>(sender)) AnalyseColumn(grid);
  if (actions_[saSelect]) actions_[saSelect]->SetEnabled(grid_ && propControl_);
}

// Finds the field whose value is to be picked, chooses the handler and records grid, control and
// field. Expects ForgetGrid to have run: the members are written only on success, so each early
// return leaves them null.
bool TXQELFormRefs::AnalyseColumn(IXQELDataGrid* grid) {
  TField* field = grid->GetSelectedField();
  if (!field) return false;
  TDataSet* dataSet = field->DataSet();
  const std::string lookupKeys = grid->GetSelectedLookupKeyFields();
  if (!lookupKeys.empty() && dataSet) {
    // Takes the first key field. The added semicolon makes a lone name work as well: "A;B" and "A"
    // both give "A".
    field = dataSet->FindField(Trim(Copy(lookupKeys, 1, Pos(";", lookupKeys + ";") - 1)));
  } else if (field->Lookup() && dataSet) {
    // The last of the key fields.
    std::string keys = field->KeyFields();
    // Cuts off one leading name per pass: "A;B;C" becomes "B;C", then "C".
    for (int at = Pos(";", keys); at > 0; at = Pos(";", keys)) keys = Copy(keys, at + 1);
    field = dataSet->FindField(Trim(keys));
  }
  if (!field) return false;
  IrPropControl* control = GetPropControl(field);
  if (!control) return false;
  TNotifyEvent handler;
  IrPropDesc* desc = control->HasDescComponent() ? control->GetPropDesc() : nullptr;
  auto* link = desc ? dynamic_cast<TLinkDesc*>(desc->GetLinkDesc()) : nullptr;
  // The order of the tests matters: a field linked to a list opens that list even when it is
  // numeric or a date. A string field needs a name that starts with FILEPATH in any letter case,
  // so FILEPATH2 qualifies too. Other fields get no handler.
  if (link && link->ListDesc()) handler = EventOf<&TXQELFormRefs::SelectFromList>(this);
  else if (dynamic_cast<TNumericField*>(field)) handler = EventOf<&TXQELFormRefs::SelectNumber>(this);
  else if (dynamic_cast<TDateTimeField*>(field)) handler = EventOf<&TXQELFormRefs::SelectDate>(this);
  else if (dynamic_cast<TStringField*>(field) && SameText(Copy(field->FieldName(), 1, 8), "FILEPATH"))
    handler = EventOf<&TXQELFormRefs::SelectFile>(this);
  else return false;
  if (actions_[saSelect]) actions_[saSelect]->SetOnExecute(handler);
  grid_ = grid;
  gridComponent_ = ComponentOfInterface(grid);
  propControl_ = control;
  propControlComponent_ = ComponentOfInterface(control);
  field_ = field;
  // Grid and control may be freed before the refs; these requests bring the notice that makes
  // Notification forget them.
  if (gridComponent_) gridComponent_->FreeNotification(GetComponent());
  if (propControlComponent_) propControlComponent_->FreeNotification(GetComponent());
  return true;
}

void TXQELFormRefs::Select() {
  if (actions_[saSelect]) actions_[saSelect]->Execute();
}

// Lets the user pick a record from the linked list, writes the answer into the field, then goes on
// to the field that the link names as next. The walk uses local copies, so field_ stays the
// analysed field. It ends when there is no next field, or when that field has no control or list.
void TXQELFormRefs::SelectFromList(TObject*) {
  TField* field = field_;
  IrPropControl* control = propControl_;
  while (field && control) {
    TDataSet* dataSet = field->DataSet();
    IrPropDesc* desc = control->HasDescComponent() ? control->GetPropDesc() : nullptr;
    auto* link = desc ? dynamic_cast<TLinkDesc*>(desc->GetLinkDesc()) : nullptr;
    auto* listDesc = link ? dynamic_cast<IrListDesc*>(link->ListDesc()) : nullptr;
    if (!dataSet || !listDesc || !RootEnv || !RootEnv->App) return;
    // Read before Edit, so that giving up cancels only an edit begun here and keeps one the user
    // already had open.
    const TDataSetState state = dataSet->State();
    dataSet->Edit();
    const std::string key = listDesc->GetKey();
    // A key that starts with a space is itself the root to open; any other key, or an empty one,
    // opens the general choice root.
    const std::string root = !key.empty() && key[0] == ' ' ? key : std::string(".Выбор");
    Variant result;
    RootEnv->App->OpenRoot(result, this, root, link->GetLinkListID(), control->GetPropControlObject());
    // No parked arguments after the window closes means that nothing was chosen.
    if (!ParkedArgs()) {
      if (state != dsEdit && state != dsInsert) dataSet->Cancel();
      return;
    }
    // Tested after the window has closed, because Notification may have cleared grid_ while it was
    // open.
    if (!grid_ || grid_->GetSelectedReadOnly()) return;
    if (TYR* top = ParkedArgs()->Top()) top->AssignTo(field);
    field = dataSet->FindField(link->NextFieldName());
    control = field ? GetPropControl(field) : nullptr;
  }
}

// Opens the calculator or calendar on the field's value. The analysed field must still be the
// grid's selected one, so a key field reached through a lookup column is not edited here.
void TXQELFormRefs::SelectInForm(TAcFormType type, bool isDate) {
  if (!grid_ || !field_ || grid_->GetSelectedField() != field_ || grid_->GetSelectedReadOnly()) return;
  TAcFormClass& row = AcFormClasses(type);
  if (!row.FormClass || !row.FormVar) return;
  TObject* gridObject = ComponentOfInterface(grid_);
  // Both forms receive the refs, the grid and the value, in that order; the calendar gets a fourth
  // argument.
  if (isDate)
    SetParkedArgs(TYA::CreateArgs({TVarRec(static_cast<TObject*>(this)), TVarRec(gridObject),
                                   TVarRec(static_cast<double>(field_->AsDateTime())), TVarRec(1)}));
  else
    SetParkedArgs(TYA::CreateArgs(
        {TVarRec(static_cast<TObject*>(this)), TVarRec(gridObject), TVarRec(field_->AsFloat())}));
  CreateShowModal(row.FormClass, *row.FormVar);
  // The answer comes back the same way: whatever is on top of the parked arguments after the form
  // closes goes into the field.
  if (ParkedArgs())
    if (TYR* top = ParkedArgs()->Top()) top->AssignTo(field_);
}

void TXQELFormRefs::SelectNumber(TObject*) { SelectInForm(aftCalculator, false); }

void TXQELFormRefs::SelectDate(TObject*) { SelectInForm(aftCalendar, true); }

// Counts the bars before the matching mask. For "a.doc" the mask is found at position 7, one bar
// precedes it and the index is 2. For "a.txt" nothing matches, the whole string is scanned, both
// bars count and the index is 3. The masks must keep the order of the filter in SelectFile.
Integer TXQELFormRefs::FileFilterIndex(const std::string& fileName) {
  const std::string masks = "*.xls|*.doc|";
  int at = Pos("*" + ExtractFileExt(fileName), masks);
  if (at == 0) at = static_cast<int>(masks.size());
  Integer index = 1;
  for (int i = 0; i < at; ++i)
    if (masks[static_cast<std::size_t>(i)] == '|') ++index;
  return index;
}

void TXQELFormRefs::SelectFile(TObject*) {
  if (!field_ || !form_) return;
  const std::string folder = GetCurrentDir();
  // A file dialog can change the process's current folder, so it is put back on every way out,
  // exceptions included.
  ScopeExit restoreFolder([&folder] { SetCurrentDir(folder); });
  std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(form_));
  dialog->SetFilter("Файлы Excel (*.xls)|*.xls|Файлы Word (*.doc)|*.doc|Все файлы (*.*)|*.*");
  dialog->SetFilterIndex(FileFilterIndex(field_->AsString()));
  dialog->SetFileName(field_->AsString());
  if (dialog->Execute()) {
    // Editing begins only after a file is confirmed; cancelling the dialog leaves the dataset
    // untouched.
    if (TDataSet* dataSet = field_->DataSet()) dataSet->Edit();
    field_->SetAsString(dialog->FileName());
  }
}

void TXQELFormRefs::Search(TObject*) {
  IXQELDataGrid* grid = ActiveGrid();
  TDataSource* source = grid ? grid->GetGridDataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  TAcFormClass& row = AcFormClasses(aftSearch);
  if (!dataSet || !row.FormClass || !row.FormVar) return;
  // Parked before the form is created, so the arguments are already there while it is being built.
  SetParkedArgs(TYA::CreateArgs(
      {TVarRec(static_cast<TObject*>(this)), TVarRec(static_cast<TObject*>(ComponentOfInterface(grid)))}));
  // A reference to the unit's own variable, so that the form is seen there while open and the
  // variable is null again afterwards.
  TCustomForm*& form = *row.FormVar;
  // Set up before the form is created, so that a failure while creating or showing it still frees
  // the form and resets the variable. An instance that was already there is freed as well.
  ScopeExit freeForm([&form] {
    delete form;
    form = nullptr;
  });
  if (!form) {
    TAcFormClass& docRow = AcFormClasses(aftSearchDoc);
    // The document search form is used only if the dataset has both state fields and that form's
    // class is registered; otherwise the plain search form serves.
    const bool isDoc = dataSet->FindField("STATENAME") && dataSet->FindField("STATEDATE") && docRow.FormClass;
    form = CheckClass<TCustomForm>(CreateComponent(isDoc ? docRow.FormClass : row.FormClass, Application));
  }
  ShowModalForm(form);
}

void TXQELFormRefs::CopyRecord(TObject*) {
  IXQELDataGrid* grid = ActiveGrid();
  TDataSource* source = grid ? grid->GetGridDataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  // The tests are made again here because the call can arrive without the action's enabled state
  // being consulted. A dataset is found only through a grid, so testing it first also covers a
  // null grid.
  if (!dataSet || grid->GetGridReadOnly() || !grid->GetGridEditing()) return;
  if (IrListControl* list = GetListControl(dataSet)) list->CopyRecordToAppended();
}

}  // namespace qel
