/*
 * Exercises draw and string grids on a real form: simulated keys, mouse actions and scroll
 * messages go in, and the resulting cell, view, selection, editor and cell texts are checked. Two
 * grid subclasses record what they paint, the header hooks they hear and the texts they are asked
 * to store, so a test can check both the outcome and the number of calls. The fixture builds a
 * fresh form for each test, and the grid must be shown and focused before keys are simulated.
 * Steps within a test build on one another, so changing one shifts the expectations after it.
 */
#include "platform/ui/grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// A draw grid that remembers the cells it painted and the hooks it heard.
class ProbeGrid : public TDrawGrid {
public:
  explicit ProbeGrid(TComponent* owner) : TDrawGrid(owner) {}
  // Grows with each paint until a test clears it, so clear it just before the action whose
  // painting is to be measured.
  std::vector<TGridCoord> drawn;
  std::vector<std::string> log;
  // Empty by default, which leaves the choice of cell entirely to the base class.
  std::set<Integer> refusedCols;

protected:
  // Records the cell before the base class paints it, in paint order and with repeats kept, so a
  // cell painted twice shows up twice.
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    drawn.push_back({col, row});
    TDrawGrid::DrawCell(col, row, rect, state);
  }
  bool SelectCell(Integer col, Integer row) override {
    // A refused column never reaches the base class; other columns still need its consent.
    return !refusedCols.count(col) && TDrawGrid::SelectCell(col, row);
  }
  void HeaderClick(bool isColumn, Integer index) override {
    log.push_back(std::string(isColumn ? "click col " : "click row ") + std::to_string(index));
  }
  void HeaderSized(bool isColumn, Integer index) override {
    log.push_back(std::string(isColumn ? "sized col " : "sized row ") + std::to_string(index));
  }
  void ColRowMoved(bool isColumn, Integer fromIndex, Integer toIndex) override {
    log.push_back(std::string(isColumn ? "moved col " : "moved row ") + std::to_string(fromIndex) + "->" +
                  std::to_string(toIndex));
  }
};

// A string grid whose cells in column 2 are read only and whose editor takes
// digits only in column 3.
class EditGrid : public TStringGrid {
public:
  explicit EditGrid(TComponent* owner) : TStringGrid(owner) {}
  std::vector<std::string> edits;

protected:
  // Asks about the current column, not a given cell, so a test has to move the grid to column 2
  // first.
  bool EditorIsReadOnly() override { return Col() == 2; }
  bool EditorCanAcceptKey(char key) override { return Col() != 3 || (key >= '0' && key <= '9'); }
  // Logs the text and then stores it through the base class. Typing "1" and "2" therefore logs "1"
  // and "12": whole texts, not single keys.
  void SetEditText(Integer col, Integer row, const std::string& value) override {
    edits.push_back(value);
    TStringGrid::SetEditText(col, row, value);
  }
};

struct GridsTest : GuiTest {
  TForm* form = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    // The form has no owner, so it is handed to the fixture through Own.
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 500, 400);
  }
  // The form becomes both owner and parent of the grid, which is why the grid is not passed to
  // Own. The default 400 by 300 fits inside the 500 by 400 form.
  template <class T>
  T* Put(Integer width = 400, Integer height = 300) {
    T* grid = Create<T>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, width, height);
    return grid;
  }
  // Simulated keys name no target control, so the focus decides who gets them. The form is shown
  // first, then the focus is set.
  void ShowFocused(TWinControl* control) {
    form->Show();
    control->SetFocus();
  }
  // Reduces the painted cells to distinct rows in ascending order, so the first and last elements
  // of the set are the topmost and bottommost rows painted.
  static std::set<Integer> RowsOf(const std::vector<TGridCoord>& cells) {
    std::set<Integer> rows;
    for (const TGridCoord& c : cells) rows.insert(c.Y);
    return rows;
  }
};

// ---- Millions of rows ---------------------------------------------------------------------------------

TEST_F(GridsTest, PaintingTenMillionRowsTouchesOnlyTheRowsInView) {
  auto* grid = Put<ProbeGrid>();
  grid->SetColCount(6);
  // One title row plus ten million data rows, so the last valid row index is 10,000,000.
  grid->SetRowCount(10'000'001);
  ShowFocused(grid);
  const Integer visible = grid->VisibleRowCount();
  ASSERT_GT(visible, 5);

  // Forces a paint and checks what it touched. A failed ASSERT leaves only this lambda, and the
  // trace text tells which of the calls failed.
  auto paintedRowsAreInView = [&](const char* where) {
    SCOPED_TRACE(where);
    grid->drawn.clear();
    GrabControl(grid);
    std::set<Integer> rows = RowsOf(grid->drawn);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*rows.begin(), 0);  // the fixed title row
    rows.erase(0);
    EXPECT_GE(*rows.begin(), grid->TopRow());
    EXPECT_LE(*rows.rbegin(), grid->TopRow() + visible);  // the last one may show in part
    // The two extra rows are the title row and one partly shown at the bottom. With 13 visible
    // rows and 6 columns the limit is 15 * 6 = 90 cells, whatever the row count.
    EXPECT_LE(grid->drawn.size(), static_cast<std::size_t>((visible + 2) * grid->ColCount()));
  };

  paintedRowsAreInView("first screen");
  SimulateKey(VK_NEXT);
  EXPECT_EQ(grid->Row(), 1 + visible);
  EXPECT_EQ(grid->TopRow(), 1 + visible);
  paintedRowsAreInView("a page down");
  SimulateKey(VK_END, {ssCtrl});
  EXPECT_EQ(grid->Row(), 10'000'000);
  // The last page ends exactly on the last row: with 13 visible rows the top is 10,000,000 - 13 +
  // 1 = 9,999,988.
  EXPECT_EQ(grid->TopRow(), 10'000'000 - visible + 1);
  paintedRowsAreInView("the end");
  // The position travels in the LPARAM because 5,000,000 does not fit the 16 bits that the WPARAM
  // leaves for it. It counts from the first scrollable row, so the top row becomes 1 + 5,000,000.
  grid->Perform(WM_VSCROLL, SB_THUMBPOSITION, 5'000'000);
  EXPECT_EQ(grid->TopRow(), 5'000'001);
  EXPECT_EQ(grid->Row(), 10'000'000);  // scrolling leaves the current cell alone
  paintedRowsAreInView("the thumb halfway");
}

TEST_F(GridsTest, UpdatePaintsWhatIsInvalidOnceAndNothingWhenAllIsPainted) {
  auto* grid = Put<ProbeGrid>();
  grid->SetColCount(4);
  grid->SetRowCount(1000);
  ShowFocused(grid);
  Application->ProcessMessages();  // the window is shown and painted
  grid->Update();
  // Drops the cells of the initial paint, so that whatever the second Update paints stands alone.
  grid->drawn.clear();
  grid->Update();
  EXPECT_TRUE(grid->drawn.empty()) << "a grid with nothing invalid was painted again";

  grid->InvalidateCell(2, 3);
  grid->Update();
  ASSERT_FALSE(grid->drawn.empty());
  // One invalid cell must not repaint its whole row: with 4 columns, at most 3 cells may be drawn.
  EXPECT_LT(grid->drawn.size(), static_cast<std::size_t>(grid->ColCount()));
  grid->drawn.clear();

  // A page down paints its screen once, however often it is updated after.
  SimulateKey(VK_NEXT);
  grid->Update();
  const std::size_t paged = grid->drawn.size();
  EXPECT_GT(paged, static_cast<std::size_t>(grid->VisibleRowCount()));
  grid->Update();
  EXPECT_EQ(grid->drawn.size(), paged);
  std::set<std::pair<Integer, Integer>> cells;
  // The insert reports false for a pair already in the set, so this fails on any cell painted
  // twice.
  for (const TGridCoord& c : grid->drawn) EXPECT_TRUE(cells.insert({c.X, c.Y}).second) << c.X << "," << c.Y;
}

TEST_F(GridsTest, ScrollMessagesMoveTheViewByLinePageAndThumb) {
  auto* grid = Put<ProbeGrid>();
  grid->SetRowCount(1001);
  form->Show();
  const Integer page = grid->VisibleRowCount();
  // The highest top row that still fills the page. The last index is 1000, so with a page of 13 it
  // is 1000 - 13 + 1 = 988.
  const Integer last = 1001 - page;
  struct Step {
    WPARAM code;
    LPARAM pos;
    Integer top;
  };
  // Each step starts from the top row the previous one left, so the order matters.
  const Step steps[] = {
      {SB_LINEDOWN, 0, 2},
      {SB_PAGEDOWN, 0, 2 + page},
      {SB_PAGEUP, 0, 2},
      {SB_LINEUP, 0, 1},
      {SB_LINEUP, 0, 1},  // already at the top
      {SB_THUMBTRACK, 500, 1},  // tracking is off
      {SB_THUMBPOSITION, 500, 501},
      {SB_BOTTOM, 0, last},
      {SB_LINEDOWN, 0, last},
      {SB_TOP, 0, 1},
  };
  for (const Step& s : steps) {
    grid->Perform(WM_VSCROLL, s.code, s.pos);
    EXPECT_EQ(grid->TopRow(), s.top) << "code " << s.code;
  }
  grid->SetOptions(grid->Options() + TGridOptions{goThumbTracking});
  grid->Perform(WM_VSCROLL, SB_THUMBTRACK, 10);
  // Position 10 counts from the first row below the title, hence 1 + 10.
  EXPECT_EQ(grid->TopRow(), 11);
}

// ---- Keyboard ------------------------------------------------------------------------------------------

TEST_F(GridsTest, KeysMoveTheCurrentCellAndKeepItInView) {
  // Eight columns of 64 need 512 pixels and 101 rows far more than 200, so the End and Ctrl+End
  // steps have to scroll in both directions.
  auto* grid = Put<ProbeGrid>(400, 200);
  grid->SetColCount(8);
  grid->SetRowCount(101);
  grid->SetOptions(grid->Options() + TGridOptions{goTabs});
  ShowFocused(grid);
  const Integer page = grid->VisibleRowCount();
  struct Step {
    Word key;
    TShiftState shift;
    Integer col, row;
  };
  // Steps run in sequence from cell (1, 1), and each expects the cell reached from the previous
  // one.
  const Step steps[] = {
      {VK_DOWN, {}, 1, 2},
      {VK_RIGHT, {}, 2, 2},
      {VK_END, {}, 7, 2},
      {VK_RIGHT, {}, 7, 2},  // no further
      {VK_TAB, {}, 1, 3},    // Tab wraps into the next row
      {VK_TAB, {ssShift}, 7, 2},
      {VK_HOME, {}, 1, 2},
      {VK_NEXT, {}, 1, 2 + page},
      {VK_PRIOR, {}, 1, 2},
      {VK_END, {ssCtrl}, 7, 100},
      {VK_DOWN, {}, 7, 100},
      {VK_HOME, {ssCtrl}, 1, 1},
      {VK_UP, {}, 1, 1},
  };
  for (const Step& s : steps) {
    SimulateKey(s.key, s.shift);
    EXPECT_EQ(grid->Col(), s.col) << "key " << s.key;
    EXPECT_EQ(grid->Row(), s.row) << "key " << s.key;
    // CellRect is empty for a cell scrolled out of view, so this proves that the view followed the
    // move.
    EXPECT_FALSE(grid->CellRect(grid->Col(), grid->Row()).IsEmpty()) << "key " << s.key;
  }
  EXPECT_EQ(grid->TopRow(), 1);

  grid->refusedCols = {3};
  SimulateKey(VK_RIGHT);
  SimulateKey(VK_RIGHT);
  EXPECT_EQ(grid->Col(), 2);  // SelectCell refused column 3
  // Columns run from 0 to 7; an index outside the grid raises an error instead of being clamped,
  // unlike the arrow keys.
  EXPECT_THROW(grid->SetCol(8), EInvalidGridOperation);
}

TEST_F(GridsTest, ShiftArrowsExtendTheSelectionWithRangeSelect) {
  auto* grid = Put<ProbeGrid>();
  grid->SetColCount(6);
  grid->SetRowCount(20);
  ShowFocused(grid);
  SimulateKey(VK_DOWN, {ssShift});
  SimulateKey(VK_RIGHT, {ssShift});
  // The corner at (1, 1) stays put while the current cell moves to (2, 2).
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 2, 2}));
  SimulateKey(VK_DOWN);
  // A plain arrow moves on from (2, 2), where the extension ended, and shrinks the selection to
  // that one cell.
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
  grid->SetOptions(grid->Options() + TGridOptions{goRowSelect});
  // The selection widens to columns 1 through 5 of the current row, leaving out the fixed column
  // 0.
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 3, 5, 3}));
}

// ---- Mouse ------------------------------------------------------------------------------------------------

TEST_F(GridsTest, MouseSizesAndMovesColumnsAndClicksHeaders) {
  auto* grid = Put<ProbeGrid>(500, 300);
  grid->SetColCount(6);
  grid->SetRowCount(10);
  grid->SetOptions(grid->Options() + TGridOptions{goColSizing, goColMoving, goRowSizing});
  ShowFocused(grid);
  // Column 1 spans 64..128 in the title row (0..20).
  SimulateMouseDown(grid, mbLeft, {}, 128, 10);
  // Dragging the right edge from 128 to 158 adds 30 to the width of 64.
  SimulateMouseMove(grid, {ssLeft}, 158, 10);
  SimulateMouseUp(grid, mbLeft, {}, 158, 10);
  EXPECT_EQ(grid->ColWidths(1), 94);
  // Row 1 spans 20..40 in the fixed column.
  SimulateMouseDown(grid, mbLeft, {}, 10, 40);
  SimulateMouseMove(grid, {ssLeft}, 10, 50);
  SimulateMouseUp(grid, mbLeft, {}, 10, 50);
  EXPECT_EQ(grid->RowHeights(1), 30);
  // Column 1 (now 64..158) dragged onto column 3 (222..286).
  SimulateMouseDown(grid, mbLeft, {}, 100, 10);
  // This first move stays inside column 1; only the next one reaches column 3.
  SimulateMouseMove(grid, {ssLeft}, 150, 10);
  SimulateMouseMove(grid, {ssLeft}, 250, 10);
  SimulateMouseUp(grid, mbLeft, {}, 250, 10);
  EXPECT_EQ(grid->Col(), 3);  // the current cell went with its column
  EXPECT_EQ(grid->ColWidths(3), 94);
  // The narrower column now sits at index 1 and spans 64..128, so x = 100 still hits it; y = 30
  // lies in row 1, now 20..50.
  SimulateClick(grid, 100, 10);
  SimulateClick(grid, 10, 30);
  // One entry per gesture: a drag that sizes or moves must not be reported as a click as well.
  const std::vector<std::string> expected = {"sized col 1", "sized row 1", "moved col 1->3", "click col 1",
                                             "click row 1"};
  EXPECT_EQ(grid->log, expected);
  EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(GridsTest, ClicksAndTheWheelChooseCells) {
  auto* grid = Put<ProbeGrid>();
  grid->SetColCount(6);
  grid->SetRowCount(50);
  ShowFocused(grid);
  TRect target = grid->CellRect(3, 4);
  SimulateClick(grid, target.Left + 5, target.Top + 5);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  // A wheel notch is 120, so -240 moves two rows down, from 4 to 6.
  SimulateMouseWheel(grid, -240);
  EXPECT_EQ(grid->Row(), 6);
  SimulateMouseWheel(grid, 120);
  EXPECT_EQ(grid->Row(), 5);
}

// ---- Geometry ---------------------------------------------------------------------------------------------

TEST_F(GridsTest, CellsTileTheClientAreaWithTheirLinesIncluded) {
  auto* grid = Put<ProbeGrid>(400, 300);
  grid->SetColCount(10);
  grid->SetRowCount(10);
  grid->SetColWidths(2, 100);
  grid->SetRowHeights(1, 30);
  struct Case {
    Integer col, row;
    TRect rect;
  };
  // Neighbours share an edge value: column 2 starts at 64 + 64 = 128 and, being 100 wide, ends at
  // 228 where column 3 begins.
  const Case cases[] = {
      {0, 0, Rect(0, 0, 64, 20)},
      {1, 1, Rect(64, 20, 128, 50)},
      {2, 1, Rect(128, 20, 228, 50)},
      {3, 2, Rect(228, 50, 292, 70)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid->CellRect(c.col, c.row), c.rect) << c.col << "," << c.row;
    // Starts at -2 because -1 is a real answer for a point outside the cells; a value left
    // unwritten would show.
    Integer col = -2, row = -2;
    // Right and bottom edges are exclusive, so Bottom - 1 is the last pixel row that still belongs
    // to the cell.
    grid->MouseToCell(c.rect.Left, c.rect.Bottom - 1, col, row);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
  grid->SetLeftCol(3);  // columns 1 and 2 scroll away; the fixed column stays
  EXPECT_TRUE(grid->CellRect(2, 1).IsEmpty());
  EXPECT_EQ(grid->CellRect(3, 1), Rect(64, 20, 128, 50));
  EXPECT_EQ(grid->MouseCoord(70, 25), (TGridCoord{3, 1}));
  EXPECT_EQ(grid->MouseCoord(-1, 25).X, -1);
  grid->SetRowHeights(1, -1);  // back to the default
  EXPECT_EQ(grid->RowHeights(1), 20);
  // Ten fixed rows out of ten would leave no row to scroll, and the grid refuses that.
  EXPECT_THROW(grid->SetFixedRows(10), EInvalidGridOperation);
}

// ---- The in-place editor -------------------------------------------------------------------------------------

TEST_F(GridsTest, EditorOpensByTypingCommitsWithEnterAndEscapeRestores) {
  auto* grid = Put<EditGrid>();
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  grid->SetCells(1, 1, "old");
  ShowFocused(grid);

  // The first typed character opens the editor and replaces the cell's text, so "old" gives way to
  // "ab" and is not appended to.
  SimulateText("ab");
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "ab");  // every change reaches the cell
  EXPECT_EQ(FocusedControl(), grid->InplaceEditor());
  SimulateKey(VK_RETURN, {}, '\r');
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(FocusedControl(), grid);

  // F2 opens the editor on the existing text, yet typing still replaces all of it: the result is
  // "zz", not "abzz".
  SimulateKey(VK_F2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "ab");
  SimulateText("zz");
  EXPECT_EQ(grid->Cells(1, 1), "zz");
  SimulateKey(VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
  // Since "zz" had already been stored in the cell, Escape has to write back the text from when
  // the editor opened.
  EXPECT_EQ(grid->Cells(1, 1), "ab");

  SimulateText("x");
  SimulateKey(VK_DOWN);  // moving on ends editing
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "x");
  EXPECT_EQ(FocusedControl(), grid);
}

// A cell in editing that scrolls out of view hides its editor; the focus
// stays with the grid (a panel beside it must not take it), and the grid's
// keys still reach it.
TEST_F(GridsTest, AnEditorScrolledAwayLeavesTheFocusWithTheGrid) {
  auto* side = Create<TPanel>(form);
  side->SetParent(form);
  side->SetBounds(400, 0, 100, 300);
  // As a tab stop, the panel is a candidate for the focus once the focused editor is hidden.
  side->SetTabStop(true);
  auto* grid = Put<EditGrid>();
  grid->SetRowCount(100);
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  ShowFocused(grid);
  SimulateText("ab");
  ASSERT_TRUE(grid->EditorMode());
  ASSERT_EQ(FocusedControl(), grid->InplaceEditor());
  // The edited cell is in row 1, so starting the view at row 50 takes it off screen without moving
  // the current cell.
  grid->SetTopRow(50);
  EXPECT_FALSE(grid->InplaceEditor()->Visible());
  EXPECT_EQ(FocusedControl(), grid);
  grid->SetTopRow(1);
  EXPECT_TRUE(grid->InplaceEditor()->Visible());
}

TEST_F(GridsTest, EditorKeepsReadOnlyCellsAndFiltersKeys) {
  auto* grid = Put<EditGrid>();
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  ShowFocused(grid);
  grid->SetCol(2);
  SimulateText("q");
  EXPECT_EQ(grid->Cells(2, 1), "");
  // Checks that the key was stopped before SetEditText, not merely that the cell ended up empty.
  EXPECT_TRUE(grid->edits.empty());
  SimulateKey(VK_ESCAPE);
  grid->SetCol(3);
  SimulateText("1a2");
  EXPECT_EQ(grid->Cells(3, 1), "12");
  SimulateKey(VK_RETURN, {}, '\r');
  // The refused "a" logs nothing, and closing with Enter adds no second "12".
  const std::vector<std::string> expected = {"1", "12"};
  EXPECT_EQ(grid->edits, expected);
}

TEST_F(GridsTest, AlwaysShownEditorFollowsTheCurrentCell) {
  auto* grid = Put<EditGrid>();
  grid->SetOptions(grid->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
  // Gives the next cell a text of its own, so an editor that moved without reloading would be
  // noticed.
  grid->SetCells(1, 2, "below");
  ShowFocused(grid);
  ASSERT_TRUE(grid->EditorMode());
  SimulateKey(VK_DOWN);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "below");
  EXPECT_EQ(grid->InplaceEditor()->Top(), grid->CellRect(1, 2).Top);
  SimulateKey(VK_RETURN, {}, '\r');  // Enter does not close an editor that is always shown
  EXPECT_TRUE(grid->EditorMode());
}

// ---- Lines and form text --------------------------------------------------------------------------------------

TEST_F(GridsTest, MovedDeletedAndInsertedLinesTakeTheirCellsAlong) {
  auto* grid = Put<TStringGrid>();
  grid->SetColCount(4);
  grid->SetRowCount(4);
  // Fills row 1 with "a" to "d", one letter per column, so the order of letters shows where each
  // column went.
  for (Integer c = 0; c < 4; ++c) grid->SetCells(c, 1, std::string(1, static_cast<char>('a' + c)));
  grid->SetColWidths(1, 90);
  grid->SetCol(1);
  // The column is taken out and put back at index 3, so those between shift left: a,b,c,d becomes
  // a,c,d,b. Its width and the current cell go with it.
  grid->MoveColRow(true, 1, 3);
  EXPECT_EQ(grid->Rows(1)->CommaText(), "a,c,d,b");
  EXPECT_EQ(grid->ColWidths(3), 90);
  EXPECT_EQ(grid->Col(), 3);
  grid->DeleteColRow(true, 2);
  EXPECT_EQ(grid->Rows(1)->CommaText(), "a,c,b");
  grid->InsertColRow(false, 1);
  // The new empty row takes index 1 and pushes the texts down to row 2.
  EXPECT_EQ(grid->Cells(1, 2), "c");
  EXPECT_EQ(grid->Cells(1, 1), "");
  grid->SetRowCount(2);  // the row that held the texts is gone
  grid->SetRowCount(4);
  // Shrinking discards the cells beyond the new count; growing again must not bring "c" back.
  EXPECT_EQ(grid->Cells(1, 2), "");
}

TEST_F(GridsTest, FormTextKeepsCellsAndSizes) {
  auto* grid = Put<TStringGrid>();
  grid->SetName("Grid");
  grid->SetColCount(3);
  grid->SetRowCount(3);
  grid->SetColWidths(2, 120);
  // Non-ASCII text checks that the characters survive the trip through the text form.
  grid->SetCells(2, 1, "Привет");
  grid->SetCells(0, 2, "x");
  std::string text = WriteComponentToText(grid);
  auto* copy = dynamic_cast<TStringGrid*>(ReadComponentFromText(text));
  ASSERT_NE(copy, nullptr);
  // The copy is read back without an owner, so the fixture takes it on.
  Own(copy);
  EXPECT_EQ(copy->ColWidths(2), 120);
  // A column that was never resized comes back at the default width.
  EXPECT_EQ(copy->ColWidths(1), 64);
  EXPECT_EQ(copy->Cells(2, 1), "Привет");
  EXPECT_EQ(copy->Cells(0, 2), "x");
}

}  // namespace
}  // namespace qel
