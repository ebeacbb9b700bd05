// The data-bound grid under the user's keys, mouse and wheel, over an
// in-memory table of 30 rows (ID, NAME, SUMMA).
#include <string>
#include <vector>

#include "dbgrid_fixture.h"
#include "platform/classes/shortcuts.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/clipbrd.h"

namespace qel {

namespace {

// Drives the grid with simulated keys, clicks and wheel turns, then checks the table's record and
// state, the grid's vector and the selection. A modal hook stands in for the user in message
// boxes: it notes each text in questions and returns answer, which a test may change between keys.
// Make() comes before Key(), Id() and SelectedIds(), since these use the grid and table it sets
// up.
struct DBGridKeysTest : DBGridTest {
  DBTestGrid* grid = nullptr;
  std::vector<std::string> questions;
  Integer answer = mrYes;

  void SetUp() override {
    DBGridTest::SetUp();
    SetModalHook([this](TModalRequest& request) -> Integer {
      questions.push_back(request.Text);
      return answer;
    });
  }
  // The hook holds this fixture's address, so it is removed before the fixture goes.
  void TearDown() override {
    SetModalHook({});
    DBGridTest::TearDown();
  }

  // The extra options are added to the grid's defaults, so a test names just what it needs on top
  // of them.
  void Make(int rows = 30, TQELDBGridOptions extra = {}) {
    MakeTable(rows);
    grid = Put(500, 200);
    grid->SetOptions(grid->Options() + extra);
    grid->SetDataSource(source);
    grid->SetFocus();
  }
  void Key(Word key, TShiftState shift = {}) { SimulateKey(key, shift, 0, grid); }
  int Id() { return table->FieldByName("ID")->AsInteger(); }
  // Reads the IDs by moving the table to each bookmark in turn, in the order the grid holds them.
  // The starting record is restored at the end, so a check in mid-test doesn't shift the next
  // key's starting point.
  std::vector<int> SelectedIds() {
    std::vector<int> ids;
    const std::string here = table->Bookmark();
    for (int i = 0; i < grid->Bookmarks()->Count(); ++i) {
      table->GotoBookmark(grid->Bookmarks()->Items(i));
      ids.push_back(Id());
    }
    table->GotoBookmark(here);
    return ids;
  }
};

}  // namespace

TEST_F(DBGridKeysTest, NavigationKeysMoveAsTheTableSays) {
  Make(30, {dgTabs});
  const int page = grid->VisibleItemCount();
  ASSERT_GT(page, 2);
  struct Case {
    Word key;
    TShiftState shift;
    int id;      // the record after the key (0: not checked)
    int vector;  // the current vector after the key
  };
  // Each case starts where the one before it stopped, so their order matters. End goes first to
  // the last vector and, pressed again there, to record 30; a second Home stays on its record.
  // Ctrl+Down stops at the last visible row, which is record number page when the view starts at
  // record 1. Tab past the last vector wraps to record 2, vector 0, and Shift+Tab goes back.
  const Case cases[] = {
      {VK_NEXT, {}, 1 + page, 0},        {VK_PRIOR, {}, 1, 0},
      {VK_END, {}, 1, 2},                {VK_END, {}, 30, 2},
      {VK_HOME, {}, 30, 0},              {VK_HOME, {}, 30, 0},
      {VK_END, {ssCtrl}, 30, 0},         {VK_HOME, {ssCtrl}, 1, 0},
      {VK_RIGHT, {ssCtrl}, 1, 2},        {VK_LEFT, {ssCtrl}, 1, 0},
      {VK_RIGHT, {}, 1, 1},              {VK_LEFT, {}, 1, 0},
      {VK_DOWN, {ssCtrl}, page, 0},      {VK_UP, {ssCtrl}, 1, 0},
      {VK_END, {}, 1, 2},                {VK_TAB, {}, 2, 0},
      {VK_TAB, {ssShift}, 1, 2},         {VK_RETURN, {}, 1, 2},
  };
  for (const Case& c : cases) {
    Key(c.key, c.shift);
    EXPECT_EQ(Id(), c.id) << "key " << c.key;
    EXPECT_EQ(grid->DataVector(), c.vector) << "key " << c.key;
  }
  // Return left the position alone in the last case; now it acts as Tab and wraps from record 1,
  // vector 2 to record 2, vector 0.
  grid->SetTabOnReturn(true);
  Key(VK_RETURN);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(grid->DataVector(), 0);
}

// With whole rows selected there is no vector to go to first, so a single End or Home reaches the
// end of the table.
TEST_F(DBGridKeysTest, HomeAndEndGoToTheEndsWithRowSelectOrOneVector) {
  Make(30, {dgRowSelect});
  Key(VK_END);
  EXPECT_EQ(Id(), 30);
  Key(VK_HOME);
  EXPECT_EQ(Id(), 1);
}

// Down on record 5 starts a new record; Up drops it because nothing was typed in it, so the count
// stays 5. In a read-only grid Down starts none.
TEST_F(DBGridKeysTest, DownOnTheLastRecordAppendsAndUpCancelsTheUntouchedRecord) {
  Make(5);
  Key(VK_END, {ssCtrl});
  Key(VK_DOWN);
  EXPECT_EQ(table->State(), dsInsert);
  Key(VK_UP);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecordCount(), 5);
  EXPECT_EQ(Id(), 5);

  grid->SetReadOnly(true);
  Key(VK_DOWN);
  EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(DBGridKeysTest, InsertEscapeAndCtrlS) {
  Make(5);
  Key(VK_INSERT);
  ASSERT_EQ(table->State(), dsInsert);
  Key(VK_ESCAPE);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->RecordCount(), 5);

  // The change is made through the table, with no editor open, so Ctrl+S has to post the record
  // itself.
  table->Edit();
  table->FieldByName("NAME")->SetAsString("changed");
  Key('S', {ssCtrl});
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "changed");
}

// The first Shift+Down selects the starting record as well as the next, so three presses give four
// records, 5 to 8. Shift+Up unselects record 8, the one it leaves, and a plain Down clears the
// rest.
TEST_F(DBGridKeysTest, ShiftMovesSelectAndShiftBackUnselects) {
  Make(30, {dgMultiSelect});
  table->MoveBy(4);
  ASSERT_EQ(Id(), 5);
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_TRUE(grid->Selecting());
  Key(VK_UP, {ssShift});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{5, 6, 7}));
  Key(VK_DOWN);
  EXPECT_TRUE(SelectedIds().empty());
  EXPECT_FALSE(grid->Selecting());
}

TEST_F(DBGridKeysTest, CtrlAIAndOWalkTheWholeListWithTheControlsDisabled) {
  Make(12, {dgMultiSelect});
  CountingLink counter;
  counter.SetDataSource(source);
  Key('A', {ssCtrl});
  EXPECT_EQ(grid->Bookmarks()->Count(), 12);
  EXPECT_EQ(Id(), 1);
  EXPECT_LE(counter.changes, 3);  // one refresh at the end, not one per record
  EXPECT_FALSE(table->ControlsDisabled());

  table->First();
  // With record 1 taken out, 11 of 12 are selected, and inverting leaves record 1 alone.
  grid->Bookmarks()->SetCurrentRowSelected(false);
  Key('I', {ssCtrl});
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1}));
  Key('O', {ssCtrl});
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  // The link is a local object, so it is detached from the source before it goes out of scope.
  counter.SetDataSource(nullptr);
}

TEST_F(DBGridKeysTest, CtrlDeleteAsksOnceAndDeletesTheSelectedRecords) {
  Make(10, {dgMultiSelect});
  table->MoveBy(2);
  for (int i = 0; i < 2; ++i) Key(VK_DOWN, {ssShift});
  ASSERT_EQ(SelectedIds(), (std::vector<int>{3, 4, 5}));

  // A "no" deletes nothing and keeps the selection, which the next Ctrl+Delete then removes: 10 -
  // 3 = 7. One question covers all three records.
  answer = mrNo;
  Key(VK_DELETE, {ssCtrl});
  ASSERT_EQ(questions, (std::vector<std::string>{"Удалить элементы?"}));
  EXPECT_EQ(table->RecordCount(), 10);

  answer = mrYes;
  Key(VK_DELETE, {ssCtrl});
  EXPECT_EQ(table->RecordCount(), 7);
  EXPECT_FALSE(table->Locate("ID", Variant(4), {}));
  EXPECT_FALSE(table->ControlsDisabled());

  // Nothing is selected any more, so the key deletes the current record, and the question is in
  // the singular.
  table->First();
  questions.clear();
  Key(VK_DELETE, {ssCtrl});
  EXPECT_EQ(questions, (std::vector<std::string>{"Удалить элемент?"}));
  EXPECT_EQ(table->RecordCount(), 6);

  grid->SetOptions(grid->Options() - TQELDBGridOptions{dgConfirmDelete});
  questions.clear();
  Key(VK_DELETE, {ssCtrl});
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(table->RecordCount(), 5);
}

// A plain click makes its row the whole selection; Ctrl+click adds or removes just its own row.
// Record 1 is added after record 3 yet comes before it, so the selection is held in table order,
// not click order.
TEST_F(DBGridKeysTest, ClicksSelectAndCtrlClicksToggle) {
  Make(10, {dgMultiSelect});
  const TRect third = grid->CellRect(1, grid->FixedRows() + 2);
  SimulateClick(grid, third.Left + 3, third.Top + 3);
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{3}));
  const TRect first = grid->CellRect(1, grid->FixedRows());
  SimulateMouseDown(grid, mbLeft, {ssCtrl}, first.Left + 3, first.Top + 3);
  SimulateMouseUp(grid, mbLeft, {ssCtrl}, first.Left + 3, first.Top + 3);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 3}));
  SimulateMouseDown(grid, mbLeft, {ssCtrl}, third.Left + 3, third.Top + 3);
  SimulateMouseUp(grid, mbLeft, {ssCtrl}, third.Left + 3, third.Top + 3);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1}));
  const TRect second = grid->CellRect(1, grid->FixedRows() + 1);
  SimulateClick(grid, second.Left + 3, second.Top + 3);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{2}));
}

// A negative delta moves on to the next record, a positive one back.
TEST_F(DBGridKeysTest, TheWheelMovesOneRecord) {
  Make(10);
  SimulateMouseWheel(grid, -120);
  EXPECT_EQ(Id(), 2);
  SimulateMouseWheel(grid, 120);
  EXPECT_EQ(Id(), 1);
}

TEST_F(DBGridKeysTest, ReadOnlyGridsTakeNoFillAndNoEditor) {
  Make(5);
  Clipboard()->SetAsText("new");
  grid->SetReadOnly(true);
  Key('D', {ssCtrl});
  table->First();
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "row1");
  Key(VK_F2);
  EXPECT_FALSE(grid->EditorMode());
  Key(VK_INSERT);
  EXPECT_EQ(table->State(), dsBrowse);
}

// Right comes first to leave ID for NAME, the cell whose editor F2 then opens.
TEST_F(DBGridKeysTest, F2OpensTheEditorOfAnEditableCell) {
  Make(5);
  Key(VK_RIGHT);
  Key(VK_F2);
  EXPECT_TRUE(grid->EditorMode());
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid->EditorShowing());
}

TEST_F(DBGridKeysTest, TextTypedInACellIsPostedWhenTheUserLeavesTheRecord) {
  Make(5);
  struct Case {
    Word key;
    TShiftState shift;
    int id;  // the record typed in, from the second row
  } cases[] = {{VK_DOWN, {}, 2}, {VK_UP, {}, 3}};
  // Down leaves record 2 and Up leaves record 3, so the post is checked in both directions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(table->Locate("ID", Variant(c.id), {}));
    grid->SetDataVector(1);
    ASSERT_EQ(grid->SelectedField(), table->FieldByName("NAME"));
    SimulateKey(0, {}, 'z', grid);  // opens the editor with the key
    ASSERT_TRUE(grid->EditorShowing());
    SimulateText("ed");
    // The key is sent without naming the grid, as the text before it is, because the editor is
    // open by now.
    SimulateKey(c.key, c.shift);
    // Checked before Locate, which moves the table itself, so the post must come from the key.
    // Locate then returns to the record that was left.
    EXPECT_EQ(table->State(), dsBrowse);
    ASSERT_TRUE(table->Locate("ID", Variant(c.id), {}));
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "zed");
  }
}

// Letters typed in quick succession build one search text, and KIND takes the key of the first
// title that starts with it, whatever the case.
TEST_F(DBGridKeysTest, TypingInALookupColumnWritesTheKeyOfTheFirstMatch) {
  // The test sets the time by hand, so the pauses between letters are exact. The clock refers to
  // this local variable; realClock is declared after it and therefore restores the real clock
  // before the variable goes.
  std::uint64_t now = 5000000;
  SetTickClock([&now] { return now; });
  ScopeExit realClock([] { SetTickClock({}); });
  auto* kinds = Create<TMemDataSet>(form);
  kinds->FieldDefs()->Add("KIND", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 40);
  kinds->CreateDataSet();
  kinds->AppendRecord({Variant(1), Variant("Zero")});
  kinds->AppendRecord({Variant(2), Variant("ABove")});
  kinds->AppendRecord({Variant(3), Variant("abc")});
  kinds->AppendRecord({Variant(4), Variant("Cat")});
  // Forty letters are more than the type-ahead takes, so the limit of 32 is reached while the text
  // still matches.
  kinds->AppendRecord({Variant(5), Variant(std::string(40, 'x'))});
  table = Create<TMemDataSet>(form);
  auto* kind = Create<TIntegerField>(table);
  kind->SetFieldName("KIND");
  kind->SetDataSet(table);
  // TITLE holds no data of its own: it looks up KIND in the other table. That is why FieldDefs
  // lists KIND alone and the record is appended with one value.
  auto* title = Create<TStringField>(table);
  title->SetFieldName("TITLE");
  title->SetFieldKind(fkLookup);
  title->SetKeyFields("KIND");
  title->SetLookupDataSet(kinds);
  title->SetLookupKeyFields("KIND");
  title->SetLookupResultField("TITLE");
  title->SetDataSet(table);
  table->FieldDefs()->Add("KIND", ftInteger);
  table->CreateDataSet();
  table->AppendRecord({Variant(1)});
  source = Create<TDataSource>(form);
  source->SetDataSet(table);
  grid = Put();
  grid->SetDataSource(source);
  grid->SetFocus();
  grid->SetDataVector(1);
  ASSERT_EQ(grid->SelectedField(), title);

  SimulateKey(0, {}, 'a', grid);
  // A pause of 2000 still continues the text: "a" and "b" make "ab", which finds "ABove", key 2.
  // Adding "c" moves on to "abc", key 3.
  now += 2000;
  SimulateKey(0, {}, 'b', grid);
  EXPECT_EQ(kind->AsInteger(), 2);
  EXPECT_EQ(grid->LookupText(), "ab");
  SimulateKey(0, {}, 'c', grid);
  EXPECT_EQ(kind->AsInteger(), 3);
  // One tick more starts a new text, so "c" finds "Cat", key 4, instead of extending "abc".
  now += 2001;
  SimulateKey(0, {}, 'c', grid);
  EXPECT_EQ(kind->AsInteger(), 4);
  EXPECT_EQ(grid->LookupText(), "c");
  table->Cancel();

  // The long pause makes the first "x" start a new text.
  now += 5000;
  for (int i = 0; i < 32; ++i) SimulateKey(0, {}, 'x', grid);
  EXPECT_EQ(grid->LookupText().size(), 32u);
  EXPECT_EQ(kind->AsInteger(), 5);
  EXPECT_FALSE(grid->EditorShowing());
  // The type-ahead takes no more than 32 letters: the next one goes on
  // with them in the editor, whose text is looked up when it is written.
  SimulateKey(0, {}, 'x', grid);
  EXPECT_EQ(kind->AsInteger(), 5);
  ASSERT_TRUE(grid->EditorShowing());
  EXPECT_EQ(grid->InplaceEditor()->Text(), std::string(33, 'x'));
  EXPECT_EQ(grid->LookupText(), "");
  SimulateKey(VK_ESCAPE, {}, 0, grid);
  EXPECT_FALSE(grid->EditorShowing());
  // Cancelling puts KIND back to 1, the value the last check reads.
  table->Cancel();

  grid->SetNotKeyLocate(true);
  now += 5000;
  grid->SetReadOnly(true);
  SimulateKey(0, {}, 'z', grid);
  EXPECT_EQ(kind->AsInteger(), 1);
}

}  // namespace qel
