// The data-bound grid's binding and record window over an in-memory table.
#include "tests/grids/dbgrid_fixture.h"

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "platform/ui/stdctrls.h"
#include "platform/classes/intf.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/process.h"

namespace qel {
namespace {

TEST_F(DBGridTest, WithoutDataSourceOneEmptyItemAndNoVectors) {
  DBTestGrid* grid = Put();
  // An unbound grid still counts one item, so code that walks the items cannot take this count as
  // a number of records.
  EXPECT_EQ(grid->DataItemCount(), 1);
  EXPECT_EQ(grid->Columns()->Count(), 0);
  EXPECT_FALSE(grid->IsDataActive());

  MakeTable(3);
  grid->SetDataSource(source);
  // Taken after the first binding, which may lay the grid out itself; only the repeated assignment
  // is measured.
  const int layouts = grid->layouts;
  grid->SetDataSource(source);  // the same one: nothing happens
  EXPECT_EQ(grid->layouts, layouts);
  grid->SetDataSource(nullptr);
  // The vectors were generated from the table's fields, so they leave with the source.
  EXPECT_EQ(grid->Columns()->Count(), 0);
  EXPECT_EQ(grid->DataItemCount(), 1);
}

TEST_F(DBGridTest, TheWindowHoldsOnlyTheVisibleRecordsAlsoAfterAResize) {
  MakeTable(500);
  DBTestGrid* grid = Put(500, 200);
  grid->SetDataSource(source);
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"ID", "NAME", "SUMMA"}));
  const Integer visible = grid->VisibleItemCount();
  EXPECT_GT(visible, 2);
  // Guards the test itself: with all 500 records in view, the equalities below would not show that
  // the window is limited.
  EXPECT_LT(visible, 500);
  EXPECT_EQ(grid->DataLink()->BufferCount(), visible);
  // The link's RecordCount is the number of records in its buffers, not in the table, and the
  // items follow it.
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());

  grid->SetBounds(0, 0, 500, 400);
  EXPECT_GT(grid->VisibleItemCount(), visible);
  EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleItemCount());
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());

  // A short table: as many items as records.
  table->DisableControls();
  // Deletes from the end until records 1 and 2 are left. The controls are disabled meanwhile, so
  // the grid catches up once, at EnableControls, with the cursor already back on the first record.
  while (table->RecordCount() > 2) {
    table->Last();
    table->Delete();
  }
  table->First();
  table->EnableControls();
  EXPECT_EQ(grid->DataItemCount(), 2);
}

TEST_F(DBGridTest, AHiddenTextColorFieldInAnyCaseColoursTheRows) {
  MakeTable(3, true);
  // Hidden, the field gets no vector of its own, yet the grid still finds it by name and reads the
  // row colour from it.
  table->FieldByName("textcolor")->SetVisible(false);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"ID", "NAME", "SUMMA"}));
  EXPECT_EQ(grid->TextColorFieldName(), "textcolor");
  EXPECT_EQ(grid->DataLink()->TextColorField(), table->FieldByName("textcolor"));

  struct Case {
    Integer value;
    TColor color;
  };
  // The colours have blue in the high byte and red in the low one. The values 9, 12 and -5 are
  // translated, so 9 gives blue 0xFF0000, while -1, 255 and 0 come through unchanged.
  const Case cases[] = {{9, 0xFF0000}, {12, 0x8888FF}, {-5, 0x800080}, {-1, -1}, {255, 255}, {0, 0}};
  TQELDBVector* name = grid->Column(1);
  for (const Case& c : cases) {
    // The value is posted to the current record, which is the one GetCellFontColor answers for.
    table->Edit();
    table->FieldByName("textcolor")->SetAsInteger(c.value);
    table->Post();
    EXPECT_EQ(grid->GetCellFontColor(name), c.color) << c.value;
  }
}

TEST_F(DBGridTest, NegativeSumsAreRedWithSummaRedColor) {
  MakeTable(1);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  TQELDBVector* summa = grid->Column(2);
  TField* field = table->FieldByName("SUMMA");
  struct Case {
    Variant value;
    TColor color;
  };
  // Checks both sides of zero: -0.01 gives red (0x0000FF), while 0.0 gives the plain 0. Null must
  // not count as negative either.
  const Case cases[] = {{Variant(-0.01), 0x0000FF}, {Variant(0.0), 0}, {Variant::Null(), 0}, {Variant(5.0), 0}};
  for (const Case& c : cases) {
    table->Edit();
    field->SetAsVariant(c.value);
    table->Post();
    EXPECT_EQ(grid->GetCellFontColor(summa), c.color);
  }
  // The option is on without being set, as the red case above shows. Off, even -1 keeps the plain
  // colour.
  grid->SetSummaRedColor(false);
  table->Edit();
  field->SetAsFloat(-1);
  table->Post();
  EXPECT_EQ(grid->GetCellFontColor(summa), 0);
}

TEST_F(DBGridTest, ExplicitVectorsNamingAMissingFieldMapToMinusOneAndStay) {
  MakeTable(3);
  DBTestGrid* grid = Put();
  // Vectors added by hand before binding are kept, so the grid does not generate its own from the
  // three fields.
  auto* name = static_cast<TQELDBVector*>(grid->Columns()->Add());
  name->SetFieldName("NAME");
  auto* missing = static_cast<TQELDBVector*>(grid->Columns()->Add());
  missing->SetFieldName("NOSUCH");
  grid->SetDataSource(source);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  // A sparse map keeps an entry for the missing field, so link entries and vectors stay in step:
  // entry 0 holds NAME's index, 1 in this table, and entry 1 holds -1. Dropping the entry would
  // shift every later vector onto the wrong field.
  EXPECT_TRUE(grid->DataLink()->SparseMap());
  ASSERT_EQ(grid->DataLink()->FieldCount(), 2);
  EXPECT_EQ(grid->DataLink()->FieldIndex(0), table->FieldByName("NAME")->Index());
  EXPECT_EQ(grid->DataLink()->FieldIndex(1), -1);
  EXPECT_EQ(grid->Column(0)->GetField(), table->FieldByName("NAME"));
  EXPECT_EQ(grid->Column(1)->GetField(), nullptr);
  std::string text;
  grid->Column(1)->GetDisplayText(text);
  // A vector without a field shows a placeholder text instead of failing, and its cell counts as a
  // combo cell, unlike that of the bound vector beside it.
  EXPECT_EQ(text, "(пусто)");
  EXPECT_TRUE(grid->IsComboCell(1, 0));
  EXPECT_FALSE(grid->IsComboCell(0, 0));
}

TEST_F(DBGridTest, VisibleAndHiddenListsWithTheirStarRules) {
  MakeTable(2);
  // Hidden in the table itself, so SUMMA appears only when the visible list asks for it.
  table->FieldByName("SUMMA")->SetVisible(false);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  struct Case {
    const char* visible;
    const char* hidden;
    std::vector<std::string> names;
  };
  // Without lists, the fields' own visibility decides. A name or a star in the visible list brings
  // SUMMA back, and the hidden list takes fields out. Where both apply the visible list wins:
  // "Name" against "*" leaves NAME, and star against star shows everything. Names match in any
  // case.
  const Case cases[] = {
      {"", "", {"ID", "NAME"}},
      {"summa", "", {"ID", "NAME", "SUMMA"}},
      {"*", "", {"ID", "NAME", "SUMMA"}},
      {"", "name", {"ID"}},
      {"", "*", {}},
      {"Name", "*", {"NAME"}},
      {"*", "*", {"ID", "NAME", "SUMMA"}},
  };
  for (const Case& c : cases) {
    // Both lists are assigned on each pass, so nothing of the previous case remains when the names
    // are compared.
    grid->SetVisibleFields(c.visible);
    grid->SetHiddenFields(c.hidden);
    EXPECT_EQ(Names(grid), c.names) << c.visible << " / " << c.hidden;
  }
}

TEST_F(DBGridTest, FreeingAFieldThatThreeVectorsShowClearsThemAndRebuildsOnce) {
  MakeTable(2);
  DBTestGrid* grid = Put();
  for (int i = 0; i < 3; ++i) static_cast<TQELDBVector*>(grid->Columns()->Add())->SetFieldName("NAME");
  static_cast<TQELDBVector*>(grid->Columns()->Add())->SetFieldName("ID");
  grid->SetDataSource(source);
  TField* name = table->FieldByName("NAME");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(grid->Column(i)->GetField(), name);
  // What the grid hears when the field goes.
  int layouts = grid->layouts;
  // The notice is sent by hand and the field itself lives on, so the counts reflect the grid's
  // reaction alone. Three vectors lose their field in one layout, not one layout each.
  grid->Notification(name, opRemove);
  EXPECT_EQ(grid->layouts, layouts + 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->Column(i)->FieldObject(), nullptr);
  EXPECT_EQ(grid->Column(3)->GetField(), table->FieldByName("ID"));
  // Clearing the field does not remove the vector: all four remain, and the one on ID keeps its
  // field.
  EXPECT_EQ(grid->Columns()->Count(), 4);
  // A field no vector shows rebuilds nothing.
  layouts = grid->layouts;
  grid->Notification(table->FieldByName("SUMMA"), opRemove);
  EXPECT_EQ(grid->layouts, layouts);
}

TEST_F(DBGridTest, APageMovePaintsOnlyTheRowsOfTheWindow) {
  MakeTable(100000);
  DBTestGrid* grid = Put(500, 300);
  grid->SetDataSource(source);
  // Paints the first window now, so the count after the move does not include cells left over from
  // the binding.
  grid->PaintNow();
  const Integer visible = grid->VisibleItemCount();
  EXPECT_EQ(grid->DataLink()->BufferCount(), visible);
  grid->drawnDataCells = 0;
  EXPECT_EQ(grid->MoveBy(visible), visible);
  grid->PaintNow();
  EXPECT_GT(grid->drawnDataCells, 0);
  // Three vectors per row, with one row more than the fully visible ones for a row cut off at the
  // bottom. With 10 visible rows that allows 33 cells, however long the table is.
  EXPECT_LE(grid->drawnDataCells, (visible + 1) * 3);
  // The move started at record 1, so a move by the visible count ends one past it.
  EXPECT_EQ(table->RecNo(), visible + 1);
}

TEST_F(DBGridTest, ClosingEmptyingOrFreeingTheDataLeavesTheGridUsable) {
  MakeTable(20);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  table->Close();
  // Painting follows each loss of data in this test, because a reference the grid failed to drop
  // would be used there.
  grid->PaintNow();
  EXPECT_FALSE(grid->IsDataActive());
  EXPECT_EQ(grid->DataItemCount(), 1);
  // MoveBy returns the distance really moved, which is 0 on a closed data set.
  EXPECT_EQ(grid->MoveBy(3), 0);
  table->Open();
  EXPECT_EQ(grid->Columns()->Count(), 3);
  table->EmptyDataSet();
  grid->PaintNow();
  // An open table without records still gives one item, the same count as a closed one, so
  // DataItemCount cannot tell the two apart.
  EXPECT_EQ(grid->DataItemCount(), 1);
  // The source still exists here, so the grid has to learn of the loss through it. The fixture's
  // pointer is cleared because the table is gone.
  delete table;
  table = nullptr;
  grid->PaintNow();
  EXPECT_FALSE(grid->IsDataActive());
  delete source;
  // Nobody unbinds the grid here; it drops its reference to the freed source by itself.
  EXPECT_EQ(grid->DataSource(), nullptr);
  grid->PaintNow();
}

TEST_F(DBGridTest, FocusingAFieldMakesItsVectorCurrentAndOpensTheEditor) {
  MakeTable(3);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  // A control in a hidden window cannot take the focus, so the form is shown before the field asks
  // for it.
  form->Show();
  table->FieldByName("SUMMA")->FocusControl();
  EXPECT_EQ(grid->SelectedField(), table->FieldByName("SUMMA"));
  EXPECT_TRUE(grid->EditorMode());
}

// Logs each event with the vector that is current at that moment: an exit still sees the old one,
// an enter already the new one. It can also move the grid from inside the exit handler.
struct ColumnEvents : TObject {
  std::vector<std::string> log;
  DBTestGrid* grid = nullptr;
  // A negative value means no redirect.
  Integer redirect = -1;
  void Exit(TObject*) {
    log.push_back("exit " + std::to_string(grid->DataVector()));
    if (redirect >= 0) {
      const Integer to = redirect;
      // Cleared before the move, so the redirect happens once and no later exit repeats it.
      redirect = -1;
      grid->SetDataVector(to);
    }
  }
  void Enter(TObject*) { log.push_back("enter " + std::to_string(grid->DataVector())); }
};

TEST_F(DBGridTest, MakingAVectorCurrentRunsTheColumnEvents) {
  MakeTable(3);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  ColumnEvents events;
  events.grid = grid;
  grid->OnColExit = EventOf<&ColumnEvents::Exit>(&events);
  grid->OnColEnter = EventOf<&ColumnEvents::Enter>(&events);
  grid->SetDataVector(2);
  EXPECT_EQ(grid->DataVector(), 2);
  // 99 becomes 2, the vector already current, so no event is logged. The next line's -4 becomes 0,
  // a real change.
  grid->SetDataVector(99);  // clamped to the last: no change
  grid->SetDataVector(-4);
  EXPECT_EQ(grid->DataVector(), 0);
  EXPECT_EQ(events.log, (std::vector<std::string>{"exit 0", "enter 2", "exit 2", "enter 0"}));
  // An exit handler that moves elsewhere has the last word.
  events.log.clear();
  events.redirect = 1;
  grid->SetDataVector(2);
  EXPECT_EQ(grid->DataVector(), 1);
  // The handler's move to 1 replaces the move to 2 that was under way: there is one exit, one
  // enter, and no trace of vector 2.
  EXPECT_EQ(events.log, (std::vector<std::string>{"exit 0", "enter 1"}));
}

TEST_F(DBGridTest, TheMultiSelectionKeepsTheDataSetsBookmarks) {
  MakeTable(10);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  grid->SetOptions(grid->Options() + TQELDBGridOptions{dgMultiSelect});
  // From record 1 this goes to record 5, and the step back by 3 goes to record 2, so the records
  // are marked in the reverse of their order.
  grid->MoveBy(4);
  grid->Bookmarks()->SetCurrentRowSelected(true);
  grid->MoveBy(-3);
  grid->Bookmarks()->SetCurrentRowSelected(true);
  EXPECT_TRUE(grid->IsItemSelected());
  ASSERT_EQ(grid->Bookmarks()->Count(), 2);
  // Kept in the data set's order.
  table->GotoBookmark(grid->Bookmarks()->Items(0));
  EXPECT_EQ(table->RecNo(), 2);
  table->GotoBookmark(grid->Bookmarks()->Items(1));
  EXPECT_EQ(table->RecNo(), 5);
  // The data set stands on record 5 after the second GotoBookmark, so the answer follows the
  // current record; record 6, next, is not marked.
  EXPECT_TRUE(grid->IsItemSelected());
  table->Next();
  EXPECT_FALSE(grid->IsItemSelected());
  // Deletes the marked record itself, not just the mark, so the table goes from 10 records to 9.
  grid->Bookmarks()->DeleteBookmark(grid->Bookmarks()->Items(0));
  EXPECT_EQ(table->RecordCount(), 9);
  // Bookmarks mean something only to the data set that gave them, so unbinding empties the
  // selection.
  grid->SetDataSource(nullptr);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_FALSE(grid->IsItemSelected());
}

// ---- A data set that wants to know of cancels, with a list control ----

class CancelTable : public TMemDataSet, public ICanceledDataSet, public IListControl {
  QEL_CLASS(CancelTable, TMemDataSet)

public:
  explicit CancelTable(TComponent* owner) : TMemDataSet(owner) {
    // The table listens to its own cancel, so the flags are read before the cancel has run.
    BeforeCancel = EventOf<&CancelTable::NoteCancel>(this);
  }
  void NoteCancel(TDataSet*) {
    // Two characters per cancel: "CI" for a cancelled insert, "C-" for a cancelled edit, "--" when
    // no flag was set.
    seen.push_back(std::string(canceled ? "C" : "-") + (canceledInsert ? "I" : "-"));
  }

  bool canceled = false, canceledInsert = false;
  std::vector<std::string> seen;  // the flags when the cancel ran
  // Returned as the scroll information, so a test can set the list's record number offset
  // directly.
  std::intptr_t offset = 0;

  bool GetCanceled() override { return canceled; }
  bool GetCanceledInsert() override { return canceledInsert; }
  void SetCanceled(bool value) override { canceled = value; }
  void SetCanceledInsert(bool value) override { canceledInsert = value; }

  TField* FieldByNameOrError(const std::string& name) override { return FieldByName(name); }
  TField* FindFieldOrProp(const std::string& name) override { return FindField(name); }
  IrListDesc* GetListDesc() override { return nullptr; }
  std::intptr_t GetScrollInfo() override { return offset; }
  void SetChangedField(TField*) override {}
  void ApplyDefaults(const std::string&) override {}
  bool HasListDesc() override { return false; }
  void CopyRecordToAppended() override {}
  void CopyRecordToInserted() override {}
  std::intptr_t GetLastScrollInfo() override { return offset; }
  void DataEvent(TDataEvent event, std::intptr_t info) override { TMemDataSet::DataEvent(event, info); }
  TObject* GetControlObject() override { return this; }
  TObject* GetListDescResolved() override { return nullptr; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  // A constant -1 means no reference counting: the form owns the table, and releasing an interface
  // reference must not free it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

struct CancelTableTest : DBGridTest {
  // Does the work of MakeTable for a CancelTable and fills the same table and source members, so
  // the inherited helpers work on it. IDs equal record numbers, from 1 to rows.
  CancelTable* Fill(int rows) {
    auto* t = Create<CancelTable>(form);
    t->FieldDefs()->Add("ID", ftInteger);
    t->FieldDefs()->Add("NAME", ftString, 30);
    t->CreateDataSet();
    t->DisableControls();
    for (int i = 1; i <= rows; ++i) t->AppendRecord({Variant(i), Variant("row" + std::to_string(i))});
    t->First();
    t->EnableControls();
    table = t;
    source = Create<TDataSource>(form);
    source->SetDataSet(t);
    return t;
  }
};

TEST_F(CancelTableTest, EscapeCancelsWithTheFlagsSetAroundTheCancel) {
  CancelTable* t = Fill(3);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  t->Insert();
  // The link's Reset cancels for the grid, setting the flags first. After Insert both are set,
  // after Edit only the first, and both must be false again afterwards.
  grid->DataLink()->Reset();
  t->Edit();
  grid->DataLink()->Reset();
  EXPECT_EQ(t->seen, (std::vector<std::string>{"CI", "C-"}));
  EXPECT_FALSE(t->canceled);
  EXPECT_FALSE(t->canceledInsert);
  EXPECT_EQ(t->State(), dsBrowse);

  // A pending cell edit only redraws.
  t->Edit();
  grid->DataLink()->SetModified(true);
  // With a cell change pending, Reset leaves the record in edit state and runs no cancel, so the
  // log still has two entries.
  grid->DataLink()->Reset();
  EXPECT_EQ(t->State(), dsEdit);
  EXPECT_EQ(t->seen.size(), 2u);
  t->Cancel();
}

TEST_F(CancelTableTest, EditingRemembersTheRowAndDeletingKeepsTheCurrentRecordOnIt) {
  CancelTable* t = Fill(1000);
  DBTestGrid* grid = Put(500, 300);
  grid->SetDataSource(source);
  const Integer visible = grid->VisibleItemCount();
  // Down a few screens, then a few rows back up: the current record is on
  // a middle row of the window.
  grid->MoveBy(visible * 3);
  grid->MoveBy(-3);
  grid->DataChanged();
  const Integer row = grid->CurrentItem();
  // On the first row the current record could keep its place by chance, so the check below would
  // prove little.
  ASSERT_GT(row, 1);
  t->Edit();
  EXPECT_EQ(grid->SavedRow(), row);
  t->Cancel();

  const int before = t->FieldByName("ID")->AsInteger();
  // Set again by hand, since the edit and its cancel came in between. The delete uses the row once
  // and leaves 0.
  grid->SetSavedRow(row);
  t->Delete();
  // With record n deleted, n + 1 becomes current and is shown in the row n had, so the rows above
  // it do not move.
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), before + 1);
  EXPECT_EQ(grid->CurrentItem(), row);
  EXPECT_EQ(grid->SavedRow(), 0);
}

TEST_F(CancelTableTest, ScrollCorrectionAgainstTheListsRecordNumberOffset) {
  CancelTable* t = Fill(100);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  t->MoveBy(10);  // record 11
  const int active = grid->DataLink()->ActiveRecord();
  const int buffers = grid->DataLink()->BufferCount();
  struct Case {
    std::intptr_t offset;
    int correction;
  };
  const int first = 11 - active;  // with no offset the window's first record
  // The correction is how far 11 - offset lies outside the window. With active 10 and 15 buffers
  // the window is records 1 to 15. Offset 0 gives 11, inside, so 0. Offset -9 gives 20, five past
  // the end, so 5. Offset 13 gives -2, three before the start, so -3.
  const Case cases[] = {{0, 0}, {-(first + buffers - 1 - 11) - 5, 5}, {11 - first + 3, -3}};
  for (const Case& c : cases) {
    t->offset = c.offset;
    EXPECT_EQ(grid->ScrollCorrection(), c.correction) << c.offset;
  }
  // A data set without a list control has none.
  MakeTable(5);
  grid->SetDataSource(source);
  EXPECT_EQ(grid->ScrollCorrection(), 0);
}

TEST_F(CancelTableTest, LeavingTheGridCancelsAnUntouchedInsertOrWritesTheEdit) {
  CancelTable* t = Fill(3);
  DBTestGrid* grid = Put();
  // A second control that can take the focus away, placed below the grid's 300 pixels.
  auto* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 320, 100, 20);
  grid->SetDataSource(source);
  form->Show();
  grid->SetFocus();
  t->Insert();
  other->SetFocus();
  EXPECT_EQ(t->State(), dsBrowse);
  // The new record was never typed into, so leaving drops it and the table keeps its 3 records.
  EXPECT_EQ(t->RecordCount(), 3);

  // The option is among the grid's defaults, as the first half relies on it. Without it the same
  // focus change leaves the insert pending, and the test ends it itself.
  grid->SetOptions(grid->Options() - TQELDBGridOptions{dgCancelOnExit});
  grid->SetFocus();
  t->Insert();
  other->SetFocus();
  EXPECT_EQ(t->State(), dsInsert);
  t->Cancel();
}

// ---- Fast scrolling ----

class FastScrollParams : public TInterfacedObject, public IrParams {
  QEL_CLASS(FastScrollParams, TInterfacedObject)

public:
  // Answers for one setting only. Any other request gets an empty string, even when the caller
  // passes a default.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string&) override {
    return section == "SYSTEM" && ident == "FASTSCROLL" ? value : std::string();
  }
  std::string GetParam(const std::string&) override { return std::string(); }
  Integer ReadInteger(const std::string&, const std::string&, Integer defaultValue) override { return defaultValue; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  // Counted, unlike CancelTable: the object lives as long as an interface reference holds it, here
  // the one in env->Params.
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }

  std::string value;
};

}  // namespace

QEL_RTTI(FastScrollParams) { c.Implements<IrParams>(); }
QEL_RTTI(DBTestGrid) {}
QEL_RTTI(CountingLink) {}
QEL_RTTI(CancelTable) {
  c.Implements<ICanceledDataSet>();
  c.Implements<IListControl>();
  c.Implements<IrListControl>();
}

namespace {

struct FastScrollTest : DBGridTest {
  TRootEnv* env = nullptr;
  bool ownEnv = false;
  TIntfRef<IrParams> saved;
  FastScrollParams* params = nullptr;

  void SetUp() override {
    DBGridTest::SetUp();
    // Uses the program's environment if there is one and makes its own otherwise; ownEnv records
    // which, so TearDown deletes only what was made here.
    env = RootEnv;
    if (!env) {
      env = Create<TRootEnv>();
      RootEnv = env;
      ownEnv = true;
    }
    saved = env->Params;
    // The plain pointer lets Setting change the value. The reference in env->Params keeps the
    // object alive, so the pointer is good only until TearDown replaces that reference.
    params = new FastScrollParams;
    env->Params = TIntfRef<IrParams>(static_cast<IrParams*>(params));
  }
  void TearDown() override {
    // Put back before the environment may be deleted, so an environment that outlives the test has
    // its old parameters again.
    env->Params = saved;
    if (ownEnv) {
      RootEnv = nullptr;
      delete env;
    }
    // The grid class remembers the setting it has read, so without this a later test would run
    // with the value of this one.
    TQELCustomDBGrid::ForgetFastScrollSetting();
    DBGridTest::TearDown();
  }
  void Setting(const std::string& value) {
    params->value = value;
    // Drops the remembered value, so the next assignment of an interval reads the new one.
    TQELCustomDBGrid::ForgetFastScrollSetting();
  }
};

TEST_F(FastScrollTest, TheSettingDecidesWhatTheIntervalStores) {
  DBTestGrid* grid = Put();
  struct Case {
    const char* setting;
    Integer assigned;
    Integer stored;
  };
  // "N" and "0" switch fast scrolling off and store 0. "Y", "1" and an empty setting keep the
  // assigned 200. Another number replaces it, so 500 is stored for 200, but an assigned -1 stays
  // -1.
  const Case cases[] = {{"N", 200, 0}, {"0", 200, 0},   {"Y", 200, 200},  {"", 200, 200},
                        {"500", 200, 500}, {"500", -1, -1}, {"1", 200, 200}};
  for (const Case& c : cases) {
    Setting(c.setting);
    // Starts from 0, so a value left by the previous case cannot pass for the result.
    grid->SetScrollDisableInterval(0);
    grid->SetScrollDisableInterval(c.assigned);
    EXPECT_EQ(grid->ScrollDisableInterval(), c.stored) << c.setting << " " << c.assigned;
  }
  // Neither a known word nor a number, so the conversion fails when an interval is assigned, not
  // when the setting is changed.
  Setting("12a");
  EXPECT_THROW(grid->SetScrollDisableInterval(200), EConvertError);
}

TEST_F(FastScrollTest, MovesHoldTheControlsOnceAndReleaseThemAfterTheInterval) {
  Setting("Y");
  MakeTable(50);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  // Stands in for another control on the same source, to show what the rest of the form hears
  // during fast moves.
  CountingLink other;
  other.SetDataSource(source);
  grid->SetScrollDisableInterval(20);
  ASSERT_EQ(grid->ScrollDisableInterval(), 20);

  // Drops the notices that came with the binding.
  other.changes = 0;
  for (int i = 0; i < 5; ++i) grid->MoveBy(1);
  EXPECT_EQ(table->RecNo(), 6);
  EXPECT_TRUE(table->ControlsDisabled());
  // Five moves disable the controls once, not five times, so the single release by the timer is
  // enough to enable them again.
  EXPECT_EQ(grid->DisabledLevel(), 1);
  EXPECT_EQ(other.changes, 0);
  // The grid still follows each move on its own account while other controls are held.
  EXPECT_FALSE(grid->followUps.empty());

  // The release comes with the interval's timer, waited for as long as a
  // loaded machine may take.
  const std::uint64_t start = GetTickCount64();
  while (table->ControlsDisabled() && GetTickCount64() - start < 60000) {
    // The timer's message is delivered only while messages are processed, so the wait has to pump
    // them; the Sleep keeps the loop from taking a whole processor.
    Application->ProcessMessages();
    Sleep(1);
  }
  ASSERT_FALSE(table->ControlsDisabled()) << "the controls were not released in a minute";
  EXPECT_EQ(grid->DisabledLevel(), 0);
  EXPECT_GT(other.changes, 0);  // it hears of the data set again
  other.changes = 0;
  table->Next();
  EXPECT_GT(other.changes, 0);

  // Losing the data set releases at once.
  grid->MoveBy(1);
  EXPECT_TRUE(table->ControlsDisabled());
  // The timer is not waited for here: unbinding has to release the old data set, as the grid can
  // no longer reach it afterwards.
  grid->SetDataSource(nullptr);
  EXPECT_FALSE(table->ControlsDisabled());
  other.SetDataSource(nullptr);
}

TEST_F(FastScrollTest, FreeingTheGridReleasesTheControls) {
  Setting("Y");
  MakeTable(50);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  // Ten seconds, far longer than the test runs, so the release seen below comes from deleting the
  // grid and not from the timer.
  grid->SetScrollDisableInterval(10000);
  grid->MoveBy(3);
  EXPECT_TRUE(table->ControlsDisabled());
  delete grid;
  EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(FastScrollTest, PlainMovesWithoutFastScrolling) {
  Setting("N");
  MakeTable(50);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  grid->SetScrollDisableInterval(200);
  EXPECT_EQ(grid->MoveBy(4), 4);
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_EQ(grid->DisabledLevel(), 0);
  // The cursor is on record 5, and only four steps back are possible, so the result is -4 and not
  // the -10 asked for.
  EXPECT_EQ(grid->MoveBy(-10), -4);
}

}  // namespace
}  // namespace qel
