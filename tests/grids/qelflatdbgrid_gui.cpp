// The flat data-bound grid and its published leaf over an in-memory table:
// type-ahead against a clock the test sets, frozen columns, the picture
// moved by a scroll, and creation by class name.
#include <cstdint>
#include <memory>

#include "dbgrid_fixture.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/shortcuts.h"
#include "platform/rtl/process.h"
#include "platform/ui/messages.h"

namespace qel {

namespace {

// A flat grid that counts the data cells it paints.
class CountingFlatGrid : public TQELDBGrid {
  QEL_CLASS(CountingFlatGrid, TQELDBGrid)

public:
  using TQELDBGrid::TQELDBGrid;
  using TQELDBGrid::VertBarState;
  int drawnDataCells = 0;

protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    if (col >= FixedCols() && row >= FixedRows()) ++drawnDataCells;
    TQELDBGrid::DrawCell(col, row, rect, state);
  }
};

QEL_RTTI(CountingFlatGrid) {}

struct FlatGridTest : DBGridTest {
  CountingFlatGrid* grid = nullptr;
  std::uint64_t now = 1000000;

  void SetUp() override {
    DBGridTest::SetUp();
    SetTickClock([this] { return now; });
  }
  void TearDown() override {
    SetTickClock({});
    DBGridTest::TearDown();
  }
  void Make(int rows) {
    MakeTable(rows);
    table->DisableControls();
    // Names with mixed case for the type-ahead.
    const char* names[] = {"Alpha", "abacus", "ABle", "beta", "Abc", "gamma"};
    table->First();
    for (const char* name : names) {
      if (table->Eof()) break;
      table->Edit();
      table->FieldByName("NAME")->SetAsString(name);
      table->Post();
      table->Next();
    }
    table->First();
    table->EnableControls();
    grid = Create<CountingFlatGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 500, 300);
    form->Show();
    grid->SetDataSource(source);
    grid->SetFocus();
  }
  void Type(char c) { SimulateKey(0, {}, c, grid); }
  void Paint() { GrabControl(grid); }
};

}  // namespace

TEST_F(FlatGridTest, TypeAheadFindsThePrefixWithoutCaseAndRestartsAfterAPause) {
  Make(30);
  grid->Column(1)->SetReadOnly(true);  // typing in a read-only column searches
  grid->SetDataVector(1);
  Type('a');
  now += 1500;
  Type('b');
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "abacus");
  EXPECT_EQ(grid->LocateText(), "ab");
  now += 2000;  // exactly two seconds still continues
  Type('l');
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "ABle");
  now += 2001;
  Type('b');
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "beta");
  EXPECT_EQ(grid->LocateText(), "b");
  // A text that matches nothing keeps the record and the text.
  Type('z');
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "beta");
  EXPECT_EQ(grid->LocateText(), "b");
}

TEST_F(FlatGridTest, TheThirtyThirdCharacterIsIgnored) {
  Make(30);
  table->Last();
  table->Edit();
  table->FieldByName("NAME")->SetAsString(std::string(30, 'q'));
  table->Post();
  table->First();
  grid->Column(1)->SetReadOnly(true);
  grid->SetDataVector(1);
  for (int i = 0; i < 40; ++i) Type('q');
  EXPECT_EQ(grid->LocateText().size(), 30u);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 30);
}

TEST_F(FlatGridTest, FixedDataVecsHoldWhileTheDataIsOpen) {
  Make(10);
  grid->SetFixedDataVecs(1);
  EXPECT_TRUE(grid->FixedColumnsApplied());
  EXPECT_EQ(grid->FixedVectorCount(), 2);
  EXPECT_EQ(grid->FixedDataVectors(), 1);
  table->Close();
  EXPECT_FALSE(grid->FixedColumnsApplied());
  EXPECT_EQ(grid->FixedVectorCount(), 1);
  table->Open();
  EXPECT_TRUE(grid->FixedColumnsApplied());
  EXPECT_EQ(grid->FixedVectorCount(), 2);
}

TEST_F(FlatGridTest, AMoveOfMoreThanAScreenRepaintsTheWindow) {
  Make(1000);
  Paint();
  const int visible = grid->VisibleItemCount();
  const int columns = grid->Columns()->Count();
  grid->drawnDataCells = 0;
  table->MoveBy(visible * 3);
  Paint();
  EXPECT_GE(grid->drawnDataCells, visible * columns);
  EXPECT_LE(grid->drawnDataCells, (visible + 1) * columns);
}

TEST_F(FlatGridTest, TheLeafIsCreatedByName) {
  InitializeUnits();
  EXPECT_NE(FindScriptClassRef("TQELDBGrid"), nullptr);
  TClass cls = FindClass("TQELDBGrid");
  ASSERT_NE(cls, nullptr);
  std::unique_ptr<TObject> made(cls->CreateInstance(nullptr));
  EXPECT_NE(dynamic_cast<TQELDBGrid*>(made.get()), nullptr);
}

}  // namespace qel

namespace qel {

TEST_F(FlatGridTest, TheVerticalBarMovesTheDataSet) {
  Make(100);
  const Integer page = grid->VisibleItemCount();
  // The line moves step just past the record window.
  const auto lineDown = [&] { return grid->DataLink()->RecordCount() - grid->DataLink()->ActiveRecord(); };
  const auto lineUp = [&] { return -(grid->DataLink()->ActiveRecord() + 1); };
  const struct {
    WPARAM code;
    LPARAM position;
    int expected;  // 0: by the line step
  } cases[] = {
      {SB_PAGEDOWN, 0, 50 + page}, {SB_PAGEUP, 0, 50 - page}, {SB_TOP, 0, 1},
      {SB_BOTTOM, 0, 100},         {SB_THUMBPOSITION, 30, 30}, {SB_THUMBPOSITION, 1, 1},
      {SB_THUMBPOSITION, 500, 100}, {SB_LINEDOWN, 0, 0},       {SB_LINEUP, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.position));
    table->Locate("ID", Variant(50), {});
    int expected = c.expected;
    if (expected == 0) expected = 50 + (c.code == SB_LINEDOWN ? lineDown() : lineUp());
    grid->Perform(WM_VSCROLL, c.code, c.position);
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), expected);
  }
}

// The vertical bar of a list longer than the grid shows, and stands where
// the current record stands among all the records, not in the few rows the
// grid holds; a list that fits shows none.
TEST_F(FlatGridTest, TheVerticalBarShowsWhereTheRecordStandsInTheWholeList) {
  Make(100);
  ASSERT_LT(grid->VisibleItemCount(), 100);
  for (const int id : {1, 37, 100}) {
    table->Locate("ID", Variant(id), {});
    const auto state = grid->VertBarState(grid->ClientHeight());
    EXPECT_TRUE(state.needed) << id;
    EXPECT_EQ(state.max, 100);
    EXPECT_EQ(state.position, id);
  }
  // The thumb dragged to where the bar shows the 37th record brings it back.
  table->First();
  grid->Perform(WM_VSCROLL, SB_THUMBPOSITION, 37);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 37);
  EXPECT_EQ(grid->VertBarState(grid->ClientHeight()).position, 37);
}

TEST_F(FlatGridTest, AListThatFitsShowsNoVerticalBar) {
  Make(5);
  EXPECT_FALSE(grid->VertBarState(grid->ClientHeight()).needed);
}

}  // namespace qel
