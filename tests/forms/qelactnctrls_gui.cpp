/*
 * Exercises the helper objects that connect forms, frames and data modules with action bars, main
 * windows, data grids and dialogs, and also panel lists and module lookup. Fake forms, bars and
 * grids record the calls they receive, and the tests then fire the stored handlers as a user
 * would. Dialogs take their arguments from a global parked stack and their form class from the
 * AcFormClasses table, while a modal hook answers in place of a user. These globals outlast a
 * test, so fixtures and tests put them back or clear them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qellib.h"
#include "data/qeldbintf.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelpanel.h"
#include "platform/classes/datamodule.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/files.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "core/qelcls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/uitest.h"
#include "script/qelsteps.h"

namespace qel {

// A main window that records the action lists it is handed.
class TFakeMainForm : public TForm, public IXQELActionLists {
  QEL_CLASS(TFakeMainForm, TForm)
  QEL_INTERFACES

public:
  explicit TFakeMainForm(TComponent* owner) : TForm(owner) {}
  // Both lists record plain pointers without owning them or dropping duplicates, so the tests can
  // count how often an action list was handed over.
  void AddActionList(TCustomActionList* list) override { added.push_back(list); }
  void RemoveActionList(TCustomActionList* list) override { removed.push_back(list); }
  std::vector<TCustomActionList*> added, removed;
};

// One bar item; counts the live ones.
class TFakeBarItem : public TObject {
  QEL_CLASS(TFakeBarItem, TObject)

public:
  TFakeBarItem() { ++live; }
  ~TFakeBarItem() override { --live; }
  static inline int live = 0;
};

class TFakeBar : public TComponent, public IXQELActionBar {
  QEL_CLASS(TFakeBar, TComponent)
  QEL_INTERFACES

public:
  explicit TFakeBar(TComponent* owner) : TComponent(owner) {}
  // Adds one new item per action to the caller's list and keeps no pointer to it. The caller's
  // list has to free it, which the tests see in the live count.
  void PlaceAction(TBasicAction* action, TObjList* items) override {
    placed.push_back(action);
    items->Add(new TFakeBarItem);
  }
  std::vector<TBasicAction*> placed;
};

// A data grid as the selection sees it.
class TFakeGrid : public TCustomControl, public IXQELDataGrid {
  QEL_CLASS(TFakeGrid, TCustomControl)
  QEL_INTERFACES

public:
  explicit TFakeGrid(TComponent* owner) : TCustomControl(owner) {}
  TDataSource* GetGridDataSource() override { return source; }
  TField* GetSelectedField() override { return field; }
  std::string GetSelectedLookupKeyFields() override { return lookupKeys; }
  bool GetSelectedReadOnly() override { return false; }
  bool GetGridReadOnly() override { return readOnly; }
  bool GetGridEditing() override { return true; }
  // Keeps the latest handlers so that a test can fire them itself. The counter is not limited to
  // one, so hooking a grid twice shows up as 2.
  void HookSelection(const TNotifyEvent& changed, const TNotifyEvent& ellipsis, TCustomImageList*) override {
    onChanged = changed;
    onEllipsis = ellipsis;
    ++hooks;
  }
  TDataSource* source = nullptr;
  TField* field = nullptr;
  std::string lookupKeys;
  bool readOnly = false;
  TNotifyEvent onChanged, onEllipsis;
  int hooks = 0;
};

// Counts its live instances, which lets a test see that a modal form was freed even when showing
// it ended in an exception.
class TFakeSearchForm : public TForm {
  QEL_CLASS(TFakeSearchForm, TForm)

public:
  explicit TFakeSearchForm(TComponent* owner) : TForm(owner, 0) { ++live; }
  ~TFakeSearchForm() override { --live; }
  static inline int live = 0;
};

// A base form's selection, as a frame's grids reach it.
class TFakeSelectionForm : public TForm, public IXQELSelection {
  QEL_CLASS(TFakeSelectionForm, TForm)
  QEL_INTERFACES

public:
  explicit TFakeSelectionForm(TComponent* owner) : TForm(owner) {}
  // Both bases know this method; the call goes on to TForm so that the form's normal bookkeeping
  // for removed components still happens.
  void Notification(TComponent* component, TOperation operation) override { TForm::Notification(component, operation); }
  void UpdateActions() override {}
  void SelectionChanged(TObject* sender) override { changedBy.push_back(sender); }
  void Select() override { ++selects; }
  void Search(TObject*) override { ++searches; }
  void CopyRecord(TObject*) override { ++copies; }
  void SelectionReserved7() override {}
  TAction* GetAction(TSelectionAction) override { return nullptr; }
  std::vector<TObject*> changedBy;
  int selects = 0, searches = 0, copies = 0;
};

QEL_RTTI(TFakeSelectionForm) { c.Implements<IXQELSelection>(); }
QEL_RTTI(TFakeMainForm) { c.Implements<IXQELActionLists>(); }
QEL_RTTI(TFakeBarItem) {}
QEL_RTTI(TFakeBar) { c.Implements<IXQELActionBar>(); }
QEL_RTTI(TFakeGrid) { c.Implements<IXQELDataGrid>(); }
QEL_RTTI(TFakeSearchForm) {}

namespace {

// The owner chain is form, bar, module, and the module owns the list and its two actions. Bind
// gets the module alone and must find the bar and the form by going up this chain. Deleting the
// form frees the whole chain.
struct Refs : ::testing::Test {
  Refs() {
    form = new TFakeMainForm(nullptr);
    bar = new TFakeBar(form);
    module = new TDataModule(bar);
    list = new TActionList(module);
    for (int i = 0; i < 2; ++i) (new TAction(module))->SetActionList(list);
  }
  ~Refs() override { delete form; }
  TFakeMainForm* form;
  TFakeBar* bar;
  TDataModule* module;
  TActionList* list;
};

TEST_F(Refs, ActionListsReachTheBarAndTheMainWindow) {
  auto* refs = new TXQELRefs;
  refs->Bind(module);
  EXPECT_EQ(refs->Form(), form);
  EXPECT_EQ(refs->MainForm(), form);
  EXPECT_EQ(refs->ActionBar(), static_cast<IXQELActionBar*>(bar));
  refs->AddActions(list);
  ASSERT_EQ(bar->placed.size(), 2u);
  EXPECT_EQ(bar->placed[0], list->Actions(0));
  EXPECT_EQ(TFakeBarItem::live, 2);
  // Notification is called by hand to play the insertion and removal of a component. After the
  // insertion the main window must have been handed the list exactly once.
  refs->Notification(list, opInsert);
  ASSERT_EQ(form->added.size(), 1u);
  refs->Notification(list, opRemove);
  ASSERT_EQ(form->removed.size(), 1u);
  // An explicit removal is passed on even though the notification has already reported one, hence
  // the count of 2.
  refs->RemoveActionList(list);
  EXPECT_EQ(form->removed.size(), 2u);
  // The placed items belong to the refs and go with them, while the actions stay with their
  // module.
  delete refs;
  EXPECT_EQ(TFakeBarItem::live, 0);
}

TEST_F(Refs, WithoutABarNothingIsPlacedAndAFreedFormIsForgotten) {
  TDataModule loose(nullptr);
  TXQELRefs refs;
  refs.Bind(&loose);
  EXPECT_EQ(refs.Form(), nullptr);
  refs.AddActions(list);
  EXPECT_TRUE(bar->placed.empty());
  TXQELRefs bound;
  bound.Bind(module);
  // Plays the removal of the bar while it still exists. The bar alone is forgotten; the link to
  // the main window's action lists remains.
  bound.Notification(bar, opRemove);
  EXPECT_EQ(bound.ActionBar(), nullptr);
  EXPECT_NE(bound.ActionLists(), nullptr);
  delete form;
  // The fixture's destructor deletes form again, which does nothing for a null pointer. The refs
  // object outlives the form here and must have noticed that it is gone.
  form = nullptr;
  EXPECT_EQ(bound.Form(), nullptr);
}

// A form with four named actions, a grid on an open data set and an edit as the other focusable
// control. Binding is left to the tests, because some of them prepare or check things around it.
struct Selection : ::testing::Test {
  Selection() {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    // Bind looks the actions up by these names, so renaming one here makes the lookup fail.
    for (const char* name : {"SearchAction", "CopyRecAction", "SelectAction", "CopyContAction"}) {
      auto* action = new TAction(form);
      action->SetName(name);
    }
    grid = new TFakeGrid(form);
    grid->SetParent(form);
    other = new TEdit(form);
    other->SetParent(form);
    data = std::make_unique<TMemDataSet>(nullptr);
    data->FieldDefs()->Add("AMOUNT", ftFloat);
    data->FieldDefs()->Add("FILEPATH_X", ftString, 40);
    data->CreateDataSet();
    data->AppendRecord({Variant(2.5), Variant("a.doc")});
    source = new TDataSource(form);
    source->SetDataSet(data.get());
    grid->source = source;
    refs = new TXQELFormRefs;
    // The refs object is reference counted. The fixture holds one reference and gives it back with
    // Release instead of deleting the object.
    refs->AddRef();
  }
  // The refs go before the form they are bound to. Clearing the parked arguments keeps a leftover
  // stack out of the next test. The member data is destroyed after this body, so it outlives the
  // source that the form owns.
  ~Selection() override {
    refs->Release();
    delete form;
    SetParkedArgs(nullptr);
  }
  TAction* Action(TSelectionAction kind) { return refs->GetAction(kind); }
  TForm* form;
  TFakeGrid* grid;
  TEdit* other;
  std::unique_ptr<TMemDataSet> data;
  TDataSource* source;
  TXQELFormRefs* refs;
};

TEST_F(Selection, BindNeedsThreeActionsAndTheFourthMayBeMissing) {
  refs->Bind(form);
  // The loop relies on the action kinds being consecutive, with saSearch first and saCopyCont
  // last.
  for (int kind = saSearch; kind <= saCopyCont; ++kind) EXPECT_NE(Action(TSelectionAction(kind)), nullptr);
  TForm lacking(nullptr);
  for (const char* name : {"SearchAction", "CopyRecAction"}) (new TAction(&lacking))->SetName(name);
  TXQELFormRefs* other = new TXQELFormRefs;
  other->AddRef();
  // SelectAction is missing, so Bind raises. The object must still be releasable after that, as
  // the next line does.
  EXPECT_ANY_THROW(other->Bind(&lacking));
  other->Release();
  TForm noContent(nullptr);
  for (const char* name : {"SearchAction", "CopyRecAction", "SelectAction"}) (new TAction(&noContent))->SetName(name);
  TXQELFormRefs* third = new TXQELFormRefs;
  third->AddRef();
  EXPECT_NO_THROW(third->Bind(&noContent));
  // Without CopyContAction the binding succeeds and its slot stays null, so code that uses it has
  // to check for null.
  EXPECT_EQ(third->GetAction(saCopyCont), nullptr);
  third->Release();
}

// The four actions are treated as one set: losing one drops the pointers to the other three,
// although the form still owns those.
TEST_F(Selection, FreeingOneActionClearsAllFour) {
  refs->Bind(form);
  delete Action(saCopyRec);
  for (int kind = saSearch; kind <= saCopyCont; ++kind) EXPECT_EQ(Action(TSelectionAction(kind)), nullptr);
  refs->UpdateActions();  // nothing to update, nothing breaks
}

TEST_F(Selection, UpdateActionsFollowsTheActiveControl) {
  refs->Bind(form);
  form->Show();
  // On the grid, search is on and both copy actions are off. Away from the grid, search is off,
  // copy keeps the state it had before, and content copying takes over that state: true gives
  // true, false gives false.
  struct Case {
    bool onGrid;
    bool copyBefore;
    bool search, copy, copyCont;
  } cases[] = {
      // A data set that offers no list control cannot copy records.
      {true, true, true, false, false},
      {false, true, false, true, true},
      {false, false, false, false, false},
  };
  for (const Case& c : cases) {
    form->SetActiveControl(c.onGrid ? static_cast<TWinControl*>(grid) : other);
    Action(saCopyRec)->SetEnabled(c.copyBefore);
    // Starts from the opposite of the expected state, so the check passes if UpdateActions really
    // set it.
    Action(saSearch)->SetEnabled(!c.search);
    refs->UpdateActions();
    EXPECT_EQ(Action(saSearch)->Enabled(), c.search) << c.onGrid << c.copyBefore;
    EXPECT_EQ(Action(saCopyRec)->Enabled(), c.copy) << c.onGrid << c.copyBefore;
    EXPECT_EQ(Action(saCopyCont)->Enabled(), c.copyCont) << c.onGrid << c.copyBefore;
  }
  // The grid without a data set: no search.
  form->SetActiveControl(grid);
  grid->source = nullptr;
  refs->UpdateActions();
  EXPECT_FALSE(Action(saSearch)->Enabled());
}

TEST_F(Selection, InsertedGridsAreHookedAndAFieldWithoutPropertyControlSelectsNothing) {
  // The grid the form owns when the refs are bound is hooked then; one
  // inserted later when it is inserted.
  refs->Bind(form);
  EXPECT_EQ(grid->hooks, 1);
  refs->Notification(grid, opInsert);
  // Reporting the same grid again hooks it again; nothing filters out a grid that is already
  // known.
  EXPECT_EQ(grid->hooks, 2);
  grid->field = data->FieldByName("AMOUNT");
  // Enabled on purpose beforehand, so that the selection change has something to switch off. The
  // field carries no property control, which is why the grid is not taken as the current one
  // either.
  Action(saSelect)->SetEnabled(true);
  grid->onChanged(grid);
  EXPECT_EQ(refs->Grid(), nullptr);
  EXPECT_FALSE(Action(saSelect)->Enabled());
  grid->onEllipsis(grid);  // runs SelectAction, which has no handler
}

// The property control behind a field: no descriptor, so no linked list.
struct FakePropControl : IPropControl {
  // Answers for two interface IDs with the same pointer and returns 0, or clears the pointer and
  // returns -1 for others. A caller therefore never reads an unset pointer.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    *out = iid == IPropControl::IID || iid == IrPropControl::IID ? static_cast<IPropControl*>(this) : nullptr;
    return *out ? 0 : -1;
  }
  // References are not counted, since the object is a member of the fixture and dies with it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  TDataSet* GetDataSet() override { return nullptr; }
  TField* GetField() override { return nullptr; }
  std::string GetFieldName() override { return ""; }
  bool HasDataSetField() override { return true; }
  bool IsDataSetField() override { return true; }
  TObject* GetControlObject() override { return nullptr; }
  std::string GetCaption() override { return ""; }
  std::string GetParentFieldName() override { return ""; }
  IrPropDesc* GetPropDesc() override { return nullptr; }
  bool GetSearch() override { return false; }
  IrDisplayedFieldDesc* GetDisplayedFieldDesc() override { return nullptr; }
  bool HasDescComponent() override { return false; }
  int GetDisplayWidth(int) override { return 0; }
  TObject* GetPropControlObject() override { return nullptr; }
  TObject* GetFieldDescObject() override { return nullptr; }
  bool GetPropertyVisible(int) override { return true; }
  bool GetVisible(int) override { return true; }
};

// Adds a second data set with one column for each case of the selection analysis. The columns
// share one property control, so differences in the outcome come from field type, name and lookup
// keys. The refs are already bound here, unlike in the base fixture.
struct Columns : Selection {
  Columns() {
    columns = std::make_unique<TMemDataSet>(nullptr);
    columns->FieldDefs()->Add("AMOUNT", ftFloat);
    columns->FieldDefs()->Add("DAY", ftDateTime);
    columns->FieldDefs()->Add("FilePath_Doc", ftString, 60);
    columns->FieldDefs()->Add("FILEPAT", ftString, 60);
    columns->FieldDefs()->Add("NAME", ftString, 60);
    columns->CreateDataSet();
    columns->AppendRecord({Variant(2.5), Variant(45000.0), Variant("book.doc"), Variant("x"), Variant("n")});
    for (int i = 0; i < columns->FieldCount(); ++i) columns->Fields()->Fields(i)->SetVCLComObject(&control);
    refs->Bind(form);
    form->Show();
  }
  ~Columns() override {
    // The fields must let go of the control while both still exist, because the data set and the
    // control are destroyed right after this body.
    for (int i = 0; i < columns->FieldCount(); ++i) columns->Fields()->Fields(i)->SetVCLComObject(nullptr);
  }
  // Selects the column and answers whether SelectAction became usable.
  bool Choose(const char* name, const char* lookupKeys = "") {
    grid->field = columns->FieldByName(name);
    grid->lookupKeys = lookupKeys;
    // Calls the handler directly instead of going through the grid's stored event. The grid's
    // field and keys have to be set first, since they are what it reads.
    refs->SelectionChanged(grid);
    return Action(saSelect)->Enabled();
  }
  FakePropControl control;
  std::unique_ptr<TMemDataSet> columns;
};

TEST_F(Columns, AnalysisByFieldKindAndName) {
  // Numbers and dates are selectable by type and FilePath_Doc by its name. FILEPAT is one letter
  // too short for that and counts as plain text. NAME becomes selectable when the grid reports
  // lookup keys, so the keys decide and not the field.
  struct Case {
    const char* field;
    const char* lookupKeys;
    bool selectable;
  } cases[] = {
      {"AMOUNT", "", true}, {"DAY", "", true},     {"FilePath_Doc", "", true},
      {"FILEPAT", "", false}, {"NAME", "", false}, {"NAME", "AMOUNT;DAY", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Choose(c.field, c.lookupKeys), c.selectable) << c.field;
    EXPECT_EQ(refs->Grid() != nullptr, c.selectable) << c.field;
  }
}

TEST_F(Columns, SelectNumberAndDateParkTheirArgumentsAndTakeTheResult) {
  TCustomForm* open = nullptr;
  // The real forms' rows come back afterwards: other tests of the program expect them.
  ValueRestorer keepCalculator(AcFormClasses(aftCalculator));
  ValueRestorer keepCalendar(AcFormClasses(aftCalendar));
  AcFormClasses(aftCalculator) = {TFakeSearchForm::StaticClass(), &open};
  AcFormClasses(aftCalendar) = {TFakeSearchForm::StaticClass(), &open};
  int cells = 0;
  Variant top;
  Variant answer = 7.25;
  // The hook runs while the form would be on screen. It reads the arguments parked for the form,
  // then replaces them with the answer, just as a real form would leave its result.
  auto previous = SetModalHook([&](TModalRequest& request) -> Integer {
    if (request.Kind != TModalKind::Form) return 0;
    cells = ParkedArgs()->Count();
    top = ParkedArgs()->Top()->AsVariant();
    // An empty answer leaves no parked arguments, while the modal result is mrOk in both cases.
    // Cancelling is thus recognised by the missing result and not by the return value.
    if (answer.IsEmpty()) SetParkedArgs(nullptr);
    else SetParkedArgs(TYA::CreateArgs({TVarRec(answer)}));
    return mrOk;
  });
  ASSERT_TRUE(Choose("AMOUNT"));
  refs->Select();
  // For a number three cells are parked with the current value 2.5 on top. For a date there are
  // four, and the top one is the integer 1.
  EXPECT_EQ(cells, 3);
  EXPECT_DOUBLE_EQ(top.AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ(columns->FieldByName("AMOUNT")->AsFloat(), 7.25);
  ASSERT_TRUE(Choose("DAY"));
  answer = 45001.0;
  refs->Select();
  EXPECT_EQ(cells, 4);
  EXPECT_EQ(top.AsInteger(), 1);
  EXPECT_DOUBLE_EQ(columns->FieldByName("DAY")->AsFloat(), 45001.0);
  // Cancelled: the value stays.
  answer = Variant();
  refs->Select();
  EXPECT_DOUBLE_EQ(columns->FieldByName("DAY")->AsFloat(), 45001.0);
  // The hook refers to locals of this test, so it has to be taken out before they go.
  SetModalHook(previous);
  delete open;
  // The rows are emptied for the last check below, and they also hold the address of open, whose
  // form has just been deleted. The restorers bring back the real rows at the end.
  AcFormClasses(aftCalculator) = {};
  AcFormClasses(aftCalendar) = {};
  // Without a registered form nothing happens.
  ASSERT_TRUE(Choose("AMOUNT"));
  refs->Select();
  EXPECT_DOUBLE_EQ(columns->FieldByName("AMOUNT")->AsFloat(), 7.25);
}

TEST_F(Columns, SelectFileOffersTheFiltersAndRestoresTheFolder) {
  const std::string folder = GetCurrentDir();
  std::string filter;
  Integer index = 0;
  auto previous = SetModalHook([&](TModalRequest& request) -> Integer {
    if (request.Kind != TModalKind::CommonDialog) return 0;
    auto* dialog = static_cast<TOpenDialog*>(request.Subject);
    filter = dialog->Filter();
    index = dialog->FilterIndex();
    dialog->SetFileName("/tmp/chosen.xls");
    // Plays a file dialog that changes the working directory as a side effect; Select has to undo
    // that.
    SetCurrentDir("/tmp");
    return 1;
  });
  ASSERT_TRUE(Choose("FilePath_Doc"));
  refs->Select();
  SetModalHook(previous);
  EXPECT_EQ(filter, "Файлы Excel (*.xls)|*.xls|Файлы Word (*.doc)|*.doc|Все файлы (*.*)|*.*");
  // The current value book.doc preselects the second filter, the Word one. The chosen file may
  // have another extension and is stored as it is.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(columns->FieldByName("FilePath_Doc")->AsString(), "/tmp/chosen.xls");
  EXPECT_EQ(GetCurrentDir(), folder);
}

TEST(FrameRefs, GridsOfTheFrameReportToTheFormsSelection) {
  TFakeSelectionForm form(nullptr);
  // A data module owned by the form takes the place of the frame, so Bind must find the selection
  // through the owner.
  auto* frame = new TDataModule(&form);
  auto* grid = new TFakeGrid(frame);
  TXQELFrameRefs refs;
  refs.Bind(frame);
  ASSERT_EQ(refs.Selection(), static_cast<IXQELSelection*>(&form));
  ASSERT_EQ(grid->hooks, 1);
  refs.Notification(grid, opInsert);
  ASSERT_EQ(grid->hooks, 2);
  grid->onChanged(grid);
  grid->onEllipsis(grid);
  refs.GridSearchClick(grid);
  refs.GridCopyRecClick(grid);
  // Each of the four events arrives once and at its own method: selection change, ellipsis as
  // Select, search and record copy. The grid is passed along as the sender.
  ASSERT_EQ(form.changedBy.size(), 1u);
  EXPECT_EQ(form.changedBy[0], grid);
  EXPECT_EQ(form.selects, 1);
  EXPECT_EQ(form.searches, 1);
  EXPECT_EQ(form.copies, 1);
  // Without a selection the forwarders do nothing.
  TDataModule loose(nullptr);
  TXQELFrameRefs alone;
  alone.Bind(&loose);
  alone.GridSelectionChanged(grid);
  alone.GridEllipsisClick(grid);
}

TEST(FileFilter, IndexByExtension) {
  struct Case {
    const char* name;
    Integer index;
  } cases[] = {{"book.xls", 1}, {"", 1}, {"letter.doc", 2}, {"notes.txt", 3}, {"noext", 1}, {"a.docx", 3}};
  for (const Case& c : cases) EXPECT_EQ(TXQELFormRefs::FileFilterIndex(c.name), c.index) << c.name;
}

TEST_F(Selection, SearchParksItsArgumentsAndFreesTheFormEvenWhenItRaises) {
  refs->Bind(form);
  form->Show();
  form->SetActiveControl(grid);
  TCustomForm* open = nullptr;
  ValueRestorer keepSearch(AcFormClasses(aftSearch));
  AcFormClasses(aftSearch) = {TFakeSearchForm::StaticClass(), &open};
  int shown = 0;
  TYR* seenTop = nullptr;
  auto previous = SetModalHook([&](TModalRequest& request) -> Integer {
    if (request.Kind != TModalKind::Form) return 0;
    ++shown;
    seenTop = ParkedArgs() ? ParkedArgs()->Top() : nullptr;
    // The second showing raises from inside the modal call. The form must be freed and open reset
    // to null on that path too, not just after a normal cancel.
    if (shown == 2) throw Exception("search failed");
    return mrCancel;
  });
  refs->Search(grid);
  EXPECT_EQ(shown, 1);
  EXPECT_NE(seenTop, nullptr);
  EXPECT_EQ(open, nullptr);
  EXPECT_EQ(TFakeSearchForm::live, 0);
  EXPECT_ANY_THROW(refs->Search(grid));
  EXPECT_EQ(open, nullptr);
  EXPECT_EQ(TFakeSearchForm::live, 0);
  SetModalHook(previous);
  // Without a registered class nothing happens.
  AcFormClasses(aftSearch) = {};
  refs->Search(grid);
  EXPECT_EQ(shown, 2);
}

TEST(Parked, ReplacingFreesTheOldStack) {
  SetParkedArgs(TYA::CreateArgs({TVarRec(1)}));
  SetParkedArgs(TYA::CreateArgs({TVarRec(2)}));
  // TakeParkedArgs passes ownership to the caller and leaves the global empty; the unique_ptr then
  // frees the stack. The value 2 shows that the second stack replaced the first.
  ASSERT_NE(ParkedArgs(), nullptr);
  std::unique_ptr<TYA> taken(TakeParkedArgs());
  EXPECT_EQ(ParkedArgs(), nullptr);
  EXPECT_EQ(taken->Top()->AsVariant(), Variant(2));
}

// A form that keeps a panel list, as base forms do.
class TPanelListForm : public TForm, public IQELPanelList {
  QEL_CLASS(TPanelListForm, TForm)
  QEL_INTERFACES

public:
  // Takes its own reference on the list, which the destructor gives back.
  explicit TPanelListForm(TComponent* owner) : TForm(owner), list_(new TQELPanelList) { list_->AddRef(); }
  // The panels are freed here, while the list and this class's overrides still exist, because a
  // panel removes itself from its owner's list when freed. Left to the base destructor, that would
  // happen after the list had been released.
  ~TPanelListForm() override {
    DestroyComponents();
    list_->Release();
  }
  Integer Add(TQELPanel* panel) override { return list_->Add(panel); }
  Integer Remove(TQELPanel* panel) override { return list_->Remove(panel); }
  TQELPanel* Items(Integer index) override { return list_->Items(index); }
  Integer Count() override { return list_->Count(); }

private:
  TQELPanelList* list_;
};

}  // namespace

QEL_RTTI(TPanelListForm) { c.Implements<IQELPanelList>(); }

namespace {

TEST(PanelList, APanelLeavesItsOwnersListWhenFreed) {
  TPanelListForm form(nullptr);
  auto* a = new TQELPanel(&form);
  auto* b = new TQELPanel(&form);
  form.Add(a);
  form.Add(b);
  delete a;
  ASSERT_EQ(form.Count(), 1);
  EXPECT_EQ(form.Items(0), b);
  // Removing a panel that is no longer listed returns -1. The freed pointer serves as a value to
  // compare and is not followed.
  EXPECT_EQ(form.Remove(a), -1);
}

TEST(PanelList, NewestFileOfTheFolder) {
  // The process ID keeps parallel runs of the test program out of each other's folder.
  const std::string folder = "/tmp/qel-forms-newest-" + std::to_string(::getpid()) + "/";
  CreateDir(folder);
  for (const char* name : {"mod1.ext", "mod2.ext", "other3.ext"}) StringToFile(folder + name, "x");
  // The name mod.ext stands for its numbered variants: mod2.ext wins over mod1.ext, while
  // other3.ext has a higher number but another stem. If nothing matches, or the folder does not
  // exist, the plain name is returned with the folder in front.
  EXPECT_EQ(FindNewestFile(folder, "mod.ext"), folder + "mod2.ext");
  EXPECT_EQ(FindNewestFile(folder, "none.ext"), folder + "none.ext");
  EXPECT_EQ(FindNewestFile(folder + "missing/", "mod.ext"), folder + "missing/mod.ext");
  for (const char* name : {"mod1.ext", "mod2.ext", "other3.ext"}) DeleteFile(folder + name);
  RemoveDir(folder);
  // Without an application object the ID does nothing.
  TQELPanel panel(nullptr);
  panel.SetScriptID("X@mod.ext");
  EXPECT_EQ(panel.ModulePath(), "");
}

// An application object that is only there to be registered.
struct IdleApp : IrApp {
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return -1;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void OpenRoot(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetScriptCalls() override { return nullptr; }
  Integer GetScriptErrorLine() override { return 0; }
  // Clears the output and reports false, so a caller that ignores the result still finds a null
  // pointer.
  bool GetAppRoot(IrAppRoot*& root) override {
    root = nullptr;
    return false;
  }
  bool GetAppRootOf(IrAppRoot*& root, TComponent*) override {
    root = nullptr;
    return false;
  }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
};

TEST(PanelList, ScriptIdRecordsTheNewestModuleOfTheProgramFolder) {
  InitializeUnits();
  ASSERT_NE(RootEnv, nullptr);
  const std::string folder = "/tmp/qel-forms-program-" + std::to_string(::getpid()) + "/";
  CreateDir(folder);
  for (const char* name : {"mod1.ext", "mod2.ext"}) StringToFile(folder + name, "x");
  // The module is looked for beside the running program, so the command line pretends that the
  // program lies in the test folder.
  SetCommandLine(std::vector<std::string>{folder + "qel"});
  IdleApp app;
  RootEnv->App = static_cast<IrApp*>(&app);
  TQELPanel panel(nullptr);
  // The part after the @ names the module. It is resolved to the newest numbered file, here
  // mod2.ext, when the ID is set.
  panel.SetScriptID("X@mod.ext");
  EXPECT_EQ(panel.ModulePath(), folder + "mod2.ext");
  // An empty ID leaves the recorded path as it was.
  panel.SetScriptID("");
  EXPECT_EQ(panel.ModulePath(), folder + "mod2.ext");
  // The application object is a local, so the global pointer to it is cleared before the test
  // returns.
  RootEnv->App = nullptr;
  SetCommandLine(std::vector<std::string>{});
  for (const char* name : {"mod1.ext", "mod2.ext"}) DeleteFile(folder + name);
  RemoveDir(folder);
}

}  // namespace
}  // namespace qel
