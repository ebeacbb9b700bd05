/*
 * Checks a grid built from vectors and items: vectors are columns and items are rows until the
 * grid is flipped, when they change places. Most tests get a grid from the fixture's Put, change a
 * property and read back either the grid's state or the counters and lists kept by the test grid
 * and its vectors. The counter applied is used throughout to see whether a change made the grid
 * lay itself out again, which is held back while a BeginLayout and EndLayout bracket is open.
 * Further groups test painting, editing, extended titles, options and the list of bookmarks.
 */
#include "grids/qelgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_fixture.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"

namespace qel {

QEL_RTTI(TestVector) {}
QEL_RTTI(TestGrid) {}

namespace {

// ---- Vectors and items ---------------------------------------------------------------------------

struct AxisCase {
  Integer fixedVectors;
  Integer frozen;
  bool flipped;
  Integer vector;
  Integer col, row;  // of vector `vector`, item 0
};

// The grid line of a vector is its index plus the fixed vectors minus the frozen ones, since
// frozen vectors are counted among the fixed. With 2 fixed and 1 frozen, vector 1 lands on column
// 1 + 2 - 1 = 2; with 1 fixed and flipped, vector 2 lands on row 3. Item 0 follows one fixed item,
// so it is at 1.
TEST_F(GridTest, VectorsAndItemsMapToColumnsAndRows) {
  const AxisCase cases[] = {
      {1, 0, false, 0, 1, 1},
      {2, 1, false, 0, 1, 1},
      {2, 1, false, 1, 2, 1},
      {1, 0, true, 0, 1, 1},
      {1, 0, true, 2, 1, 3},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixedVectors << " fixed, " << c.frozen << " frozen, flipped " << c.flipped);
    auto* grid = Create<TestGrid>(form);
    if (c.flipped) grid->Flip();
    grid->SetVectorCount(5);
    grid->SetItemCount(5);
    grid->SetFixedVectorCount(c.fixedVectors);
    grid->SetFixedItemCount(1);
    grid->SetFixedDataVectors(c.frozen);
    const Integer line = grid->VectorToGridIndex(c.vector);
    EXPECT_EQ(c.flipped ? line : line, c.flipped ? c.row : c.col);
    // The way back must undo the mapping, so each cell is turned into a vector and an item again.
    Integer vector = 0, item = 0;
    grid->ColRowToVectorItem(c.col, c.row, vector, item);
    EXPECT_EQ(vector, c.vector);
    EXPECT_EQ(item, 0);
    delete grid;
  }
}

TEST_F(GridTest, AFlippedGridMovesItemsAlongColumns) {
  auto* grid = Put();
  delete grid;
  grid = Create<TestGrid>(form);
  grid->Flip();
  grid->SetParent(form);
  grid->SetItemCount(5);
  grid->SetVectorCount(4);
  grid->SetFixedItemCount(1);
  grid->SetFixedVectorCount(1);
  grid->SetCol(3);
  // CurrentItem and CurrentVector are grid lines that include the fixed ones: column 3 reads as 3,
  // not as data item 2.
  EXPECT_EQ(grid->CurrentItem(), 3);
  grid->SetCurrentVector(2);
  EXPECT_EQ(grid->Row(), 2);
  // Changing the vector moves along rows in a flipped grid and must leave the column alone.
  EXPECT_EQ(grid->Col(), 3);
}

TEST_F(GridTest, CountsNeverGoBelowTheFixedOnesPlusOne) {
  auto* grid = Create<TestGrid>(form);
  grid->SetColCount(3);
  grid->SetFixedCols(1);
  // One fixed column needs at least one data column beside it, so asking for 1 gives 2. In the
  // same way four fixed vectors force a count of 5.
  grid->SetColCount(1);
  EXPECT_EQ(grid->ColCount(), 2);
  grid->SetFixedVectorCount(4);  // raises the count first
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->FixedCols(), 4);
}

TEST_F(GridTest, VectorWidthsAssignmentAndNotices) {
  auto* grid = Put(2, 2);
  TestVector* v = grid->Vec(0);
  EXPECT_EQ(v->Width(), grid->DefaultColWidth());
  v->SetWidth(120);
  v->SetVisible(false);
  // A hidden vector reports -1, but its real width is kept and comes back when it is shown again.
  EXPECT_EQ(v->Width(), -1);
  v->SetReadOnly(true);
  v->Title()->SetCaption("Копия");
  v->SetColor(clRed);
  v->Font()->SetSize(22);

  TestVector* w = grid->Vec(1);
  // The hidden width travels with the copy, as the 120 below shows, although the source reads -1
  // at this moment. Colour and font are not copied, so the target keeps using its grid's formats.
  w->Assign(v);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Width(), -1);
  w->SetVisible(true);
  EXPECT_EQ(w->Width(), 120);
  EXPECT_TRUE(w->ReadOnly());
  EXPECT_EQ(w->Title()->Caption(), "Копия");
  EXPECT_FALSE(w->IsAssigned(fvColor));
  EXPECT_NE(w->Font()->Size(), 22);

  auto* flipped = Create<TestGrid>(form);
  flipped->Flip();
  auto* fv = static_cast<TestVector*>(flipped->Vectors()->Add());
  fv->SetWidth(77);
  fv->SetVisible(false);
  // In a flipped grid the vectors are rows, and hiding one does not change the column width it
  // reports.
  EXPECT_EQ(fv->Width(), 77);

  // A title's glyph index changes nothing the grid hears of; its caption
  // repaints the vector.
  const int applied = grid->applied;
  const int notices = grid->vectorNotices;
  grid->Vec(0)->Title()->SetIndIndex(8);
  EXPECT_EQ(grid->applied, applied);
  EXPECT_EQ(grid->vectorNotices, notices);
  EXPECT_EQ(grid->Vec(0)->Title()->IndIndex(), 8);
  grid->Vec(0)->Title()->SetCaption("Другой");
  EXPECT_EQ(grid->vectorNotices, notices + 1);
  EXPECT_EQ(grid->applied, applied);
}

TEST_F(GridTest, AVectorCreatedInTheCollectionOpensAndClosesTheLayoutBracket) {
  auto* grid = Put(0, 0);
  const int applied = grid->applied;
  grid->Vectors()->Add();
  // A single Add brings its own bracket and costs one layout. Inside an outer bracket the two adds
  // share the one layout made by the outer EndLayout.
  EXPECT_EQ(grid->applied, applied + 1);
  grid->BeginLayout();
  grid->Vectors()->Add();
  grid->Vectors()->Add();
  EXPECT_EQ(grid->applied, applied + 1);
  grid->EndLayout();
  EXPECT_EQ(grid->applied, applied + 2);
}

// ---- Text grid ------------------------------------------------------------------------------------

TEST_F(GridTest, TheSevenFormatsStartFromTheirStyles) {
  auto* grid = Put(1, 1);
  const char* styles[] = {"BaseFormat",   "FixedFormat",     "GroupFormat",    "GroupFixedFormat",
                          "SunkFormat",   "SunkFixedFormat", "HighlightFormat"};
  for (int i = 0; i < GridFormat::Count; ++i) {
    SCOPED_TRACE(styles[i]);
    TTextFormat* format = grid->Formats(i);
    TTextFormat* style = FindTextStyle(TextStyles, styles[i])->Format();
    EXPECT_EQ(format->Name(), styles[i]);
    // SameFormat does not compare font sizes, so a difference in size alone would pass this check.
    EXPECT_TRUE(TTextFormat::SameFormat(format, style));
    // A format that still equals the style it is named after need not be written out, because the
    // name is enough to restore it.
    EXPECT_FALSE(grid->IsFormatStored(i));
  }
  EXPECT_EQ(grid->Color(), 0xE1FFFF);
  // The grid's colour is the colour of its base format. Changing it makes that format differ from
  // its style, and from then on it is stored.
  grid->SetColor(clRed);
  EXPECT_EQ(grid->Format()->Color(), clRed);
  EXPECT_TRUE(grid->IsFormatStored(GridFormat::Base));
  // Named after no style: stored when customised.
  grid->GroupFormat()->SetName("NoSuchStyle");
  EXPECT_TRUE(grid->IsFormatStored(GridFormat::Group));
}

TEST_F(GridTest, DefaultRowHeightIsTheDataFontsTextHeightPlusFiveAndTheLine) {
  auto* grid = Put(1, 1);
  // The text is measured on a separate bitmap with the grid's data font, so the result does not
  // depend on what the grid's own canvas was last used for. A text height of 16 and a line of 1
  // would give 16 + 5 + 1 = 22.
  TBitmap measure;
  measure.Canvas()->Font()->Assign(grid->Format()->Font());
  const Integer text = measure.Canvas()->TextHeight("Fj");
  // The grid was made with the library's default options: horizontal lines.
  EXPECT_EQ(grid->DefaultRowHeight(), text + 5 + grid->GridLineWidth());
}

TEST_F(GridTest, AFontChangeOfAGridFormatReLaysTheGridAColourChangeDoesNot) {
  auto* grid = Put(1, 1);
  const int applied = grid->applied;
  // Colour and alignment do not change the size of a row, so no layout is needed. A font can
  // change the height, and one layout must follow.
  grid->FixedFormat()->SetColor(clRed);
  grid->FixedFormat()->SetAlignment(taRightJustify);
  EXPECT_EQ(grid->applied, applied);
  grid->FixedFormat()->Font()->SetSize(15);
  EXPECT_EQ(grid->applied, applied + 1);
}

TEST_F(GridTest, FitTextOnAFixedFont) {
  auto* grid = Put(1, 1);
  // In a fixed-pitch font each character is ch wide, so the widths below can be written as whole
  // numbers of characters plus the margins.
  grid->Canvas()->Font()->SetName("DejaVu Sans Mono");
  grid->Canvas()->Font()->SetSize(10);
  const Integer ch = grid->Canvas()->TextWidth("W");
  ASSERT_GT(ch, 0);
  struct Case {
    std::string text;
    Integer width;
    std::string expected;
    bool truncated;
  };
  // Room for five characters leaves two beside the three dots, and room for four leaves one. Below
  // that the dots are shortened before the last character is given up: three places give one
  // character and two dots. An empty text in no width still yields a single dot and counts as
  // truncated.
  const Case cases[] = {
      {"abc", 3 * ch + 10 + 3, "abc", false},
      {"abc", 3 * ch + 2 + 3, "abc", false},          // fits once the wished-for space is dropped
      {"abcdefghij", 5 * ch + 2 + 3, "ab...", true},  // two characters and the dots
      {"abcdefghij", 4 * ch + 2 + 3, "a...", true},   // one character is kept while it fits
      {"abcdefghij", 3 * ch + 2 + 3, "a..", true},    // narrower: as much as fits
      {"abcdefghij", 1 * ch + 2 + 3, "a", true},  // three characters dropped at most
      {"", 0, ".", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    // The space goes in as a wish and comes back as what was granted, so it is set anew for each
    // case.
    Integer space = 10;
    bool truncated = false;
    const std::string fitted = grid->FitText(c.text, c.width, 0, space, truncated);
    EXPECT_LE(fitted.size(), c.expected.size() + 1);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_EQ(truncated, c.truncated);
  }
  // Widths are remembered per font: a bigger font cuts what fitted before.
  Integer wished = 0;
  bool cut = false;
  EXPECT_EQ(grid->FitText("abc", 3 * ch + 5, 0, wished, cut), "abc");
  grid->Canvas()->Font()->SetSize(30);
  EXPECT_NE(grid->FitText("abc", 3 * ch + 5, 0, wished, cut), "abc");
  EXPECT_TRUE(cut);
  // The size goes back to 10 because ch was measured at that size and the next width is built from
  // it.
  grid->Canvas()->Font()->SetSize(10);

  Integer space = 10;
  bool truncated = false;
  const std::string huge(10000, 'x');
  // Room for 20 characters holds 17 letters and three dots. The text is 10000 characters long, so
  // the cut must be found across a very long string.
  const std::string fitted = grid->FitText(huge, 20 * ch + 5, 0, space, truncated);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(fitted, std::string(17, 'x') + "...");
  // When the text does not fit, none of the wished-for space is left over.
  EXPECT_EQ(space, 0);
}

// ---- Painting --------------------------------------------------------------------------------------

TEST_F(GridTest, TheCurrentCellTakesItsFormatKindByFocusAndOrientation) {
  auto* grid = Put(2, 3);
  grid->SetCol(1);
  grid->SetRow(1);  // item 0, the active one
  auto* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 320, 100, 24);
  form->Show();
  // The focus is parked on another control, so that the first painting happens while the grid is
  // unfocused.
  other->SetFocus();
  auto kindsOfVector0 = [&] {
    // Cleared just before painting, so the list holds the kinds asked for by this one picture.
    grid->Vec(0)->kindsAsked.clear();
    GrabControl(grid);
    return grid->Vec(0)->kindsAsked;
  };
  // Unfocused: every cell of vector 0 asks for kind 1 only.
  for (int kind : kindsOfVector0()) EXPECT_EQ(kind, FormatKind::Data);
  grid->SetFocus();
  std::vector<int> focused = kindsOfVector0();
  EXPECT_NE(std::find(focused.begin(), focused.end(), FormatKind::Highlight), focused.end());

  auto* flipped = Create<TestGrid>(form);
  flipped->Flip();
  flipped->SetParent(form);
  flipped->SetBounds(0, 0, 300, 200);
  flipped->SetFixedVectorCount(1);
  flipped->SetFixedItemCount(1);
  flipped->AddVector("a", {"1", "2"});
  flipped->AddVector("b", {"3", "4"});
  flipped->SetDataVectorCount(2);
  flipped->SetDataItemCount(2);
  // Vector 1 is asked in the flipped grid, which was never given the focus in this test; its
  // current-cell kind must turn up all the same.
  flipped->Vec(1)->kindsAsked.clear();
  GrabControl(flipped);
  std::vector<int> kinds = flipped->Vec(1)->kindsAsked;
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), FormatKind::FlippedCurrent), kinds.end());
}

TEST_F(GridTest, TheIndicatorShowsStateAndSelectionGlyphs) {
  auto* grid = Put(1, 4);
  grid->positioned = 1;
  EXPECT_EQ(grid->IndicatorGlyphOf(1), Glyph::Arrow);
  // An item that is neither current nor selected has no glyph, shown by -1.
  EXPECT_EQ(grid->IndicatorGlyphOf(2), -1);
  grid->selected = {1, 2};
  EXPECT_EQ(grid->IndicatorGlyphOf(1), Glyph::MultiArrow);
  EXPECT_EQ(grid->IndicatorGlyphOf(2), Glyph::MultiDot);
  // Finding out whether another item is selected moves the data position for a moment. The
  // position must be restored, or painting the indicator would change the current record.
  EXPECT_EQ(grid->positioned, 1);  // the data is moved back
  // The state glyph wins over the selection: item 1 is still selected, yet it now shows the edit
  // glyph.
  grid->stateGlyph = Glyph::Edit;
  EXPECT_EQ(grid->IndicatorGlyphOf(1), Glyph::Edit);
}

TEST_F(GridTest, APasswordVectorShowsOneMaskCharacterPerCharacter) {
  auto* grid = Put(1, 1);
  grid->Vec(0)->texts = {"abc"};
  grid->Vec(0)->password = '*';
  std::string text;
  grid->GetCellText(text, grid->Vec(0), 0, 0);
  EXPECT_EQ(text, "***");
}

TEST_F(GridTest, ACellButtonBeyondTheClientWidthIsNotDrawn) {
  auto* grid = Put(8, 2, 200, 150);
  // Eight vectors of 70 need 560 in a grid 200 wide, so the later columns lie partly or wholly
  // outside.
  for (int v = 0; v < 8; ++v) grid->Vec(v)->SetWidth(70);
  grid->buttonLines = {0, 2};  // the lines of columns 1 and 3
  form->Show();
  GrabControl(grid);
  EXPECT_GT(grid->buttons[1], 0);
  EXPECT_EQ(grid->buttons[3], 0);  // it would start at 3 * 70 - 16 > 200
}

TEST_F(GridTest, WithoutDefaultDrawingDataCellsAreLeftToTheEvent) {
  auto* grid = Put(2, 2);
  struct Listener : TObject {
    std::vector<Integer> cells;
    void Draw(TObject*, const TRect&, Integer dataCol, TGridVector*, TGridDrawState) { cells.push_back(dataCol); }
  } listener;
  grid->OnDrawColumnCell = EventOf<&Listener::Draw>(&listener);
  grid->SetDefaultDrawing(false);
  form->Show();
  GrabControl(grid);
  // Two vectors by two items make four calls. The title row and the indicator column are still
  // drawn by the grid and do not reach the event.
  EXPECT_EQ(listener.cells.size(), 4u);
}

// ---- Editing ----------------------------------------------------------------------------------------

TEST_F(GridTest, EnterTogglesTheEditorAndAReadOnlyVectorDropsKeys) {
  auto* grid = Put(2, 2);
  grid->SetCol(1);
  grid->SetRow(1);
  ShowFocused(grid);
  SimulateKey(VK_RETURN, {}, '\r');
  EXPECT_TRUE(grid->EditorShowing());
  // Grid cell 1, 1 lies behind one fixed line each way, so the editor opens on vector 0, item 0.
  EXPECT_EQ(grid->EditText(), "v0i0");
  // The grid is named as the target here because the open editor is what has the focus now.
  SimulateKey(VK_RETURN, {}, '\r', grid);
  EXPECT_FALSE(grid->EditorShowing());

  grid->Vec(0)->SetReadOnly(true);
  grid->SetFocus();
  // The key must neither show the editor nor leave the grid in editor mode. The same key after the
  // vector becomes writable opens it, which ties the refusal to the read-only setting.
  SimulateKey('X', {}, 'x', grid);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(grid->EditorShowing());
  grid->Vec(0)->SetReadOnly(false);
  SimulateKey('X', {}, 'x', grid);
  EXPECT_TRUE(grid->EditorShowing());
}

TEST_F(GridTest, ApplyEditTextAndEditTextChanged) {
  auto* grid = Put(1, 1);
  grid->SetCol(1);
  grid->SetRow(1);
  ShowFocused(grid);
  SimulateKey(VK_RETURN, {}, '\r');
  // Opening the editor fills in the cell's text, and that alone does not count as a change.
  EXPECT_FALSE(grid->EditTextChanged());
  SimulateText("zz");
  EXPECT_TRUE(grid->EditTextChanged());
  grid->ApplyEditText();
  // Asserted first because back() on an empty list is undefined.
  ASSERT_FALSE(grid->Vec(0)->edits.empty());
  EXPECT_EQ(grid->Vec(0)->edits.back(), grid->EditText());
}

TEST_F(GridTest, ReleasingTheMouseClicksTheButtonOrTheCell) {
  auto* grid = Put(2, 2);
  struct Listener : TObject {
    int ellipsis = 0, cells = 0;
    void Ellipsis(TObject*) { ++ellipsis; }
    void Cell(TGridVector*) { ++cells; }
  } listener;
  grid->OnEllipsisClick = EventOf<&Listener::Ellipsis>(&listener);
  grid->OnCellClick = EventOf<&Listener::Cell>(&listener);
  ShowFocused(grid);
  const TRect cell = grid->CellRect(1, 1);
  // A release counts as a click just when the button went down in the grid before, so this is set
  // again for each click.
  grid->SetMouseDownHere();
  grid->Press(1, 1);
  // The point near the right edge lies on the cell's button, while the later one near the left
  // edge lies on its text. The button release raises both events.
  SimulateMouseUp(grid, mbLeft, {}, cell.Right - 4, cell.Top + 3);
  EXPECT_EQ(listener.ellipsis, 1);
  grid->SetMouseDownHere();
  SimulateMouseUp(grid, mbLeft, {}, cell.Left + 3, cell.Top + 3);
  EXPECT_EQ(listener.cells, 2);  // the data cell, after the button's release too
  // The earlier release used up the press, so this one raises nothing.
  SimulateMouseUp(grid, mbLeft, {}, cell.Left + 3, cell.Top + 3);
  EXPECT_EQ(listener.cells, 2);  // not pressed here
}

TEST_F(GridTest, FrozenVectorsAppearOnceTheGridScrollsSideways) {
  auto* grid = Put(12, 3, 300, 200);
  grid->SetFixedDataVecs(1);
  grid->SetRow(2);
  form->Show();
  // The wish for one frozen vector is recorded but has no effect while the first columns are in
  // view.
  EXPECT_EQ(grid->FixedDataVectors(), 0);
  grid->SetLeftCol(3);
  EXPECT_EQ(grid->FixedDataVectors(), 1);
  // The fixed columns are now the indicator and the frozen vector. Column 1 therefore maps to 1 -
  // 2 + 1 = vector 0.
  EXPECT_EQ(grid->FixedCols(), 2);
  EXPECT_EQ(grid->Row(), 2);  // the current item stays
  Integer vector = 0, item = 0;
  grid->ColRowToVectorItem(1, 1, vector, item);
  EXPECT_EQ(vector, 0);  // the frozen vector sits beside the indicator
}

// ---- Extended titles -------------------------------------------------------------------------------

// Four vectors under two level-0 groups (AB, CD), under one top title.
void BuildTitles(TExtendedTitles* titles) {
  titles->AddTitle(0, 0, new TExtendedTitle("AB", taCenter, 2));
  titles->AddTitle(0, 1, new TExtendedTitle("CD", taCenter, 2));
  // Title sizes count the entries of the level below: two vectors each for AB and CD. The -1 sets
  // no number, and Top takes in both groups, so it has two children and four vectors.
  titles->AddTitle(1, 0, new TExtendedTitle("Top", taCenter, -1));
}

TEST_F(GridTest, ExtendedTitlesComputeCountsAndIndexes) {
  auto* grid = Put(4, 2);
  TExtendedTitles* titles = grid->ExtendedTitles();
  BuildTitles(titles);
  EXPECT_EQ(titles->LevelCount(), 2);
  EXPECT_EQ(titles->Titles(0, 0)->VectorCount(), 2);
  EXPECT_EQ(titles->Titles(1, 0)->ChildCount(), 2);
  EXPECT_EQ(titles->Titles(1, 0)->VectorCount(), 4);
  EXPECT_EQ(titles->Titles(1, 1), nullptr);
  titles->AddTitle(5, 0, new TExtendedTitle("lost", taCenter, -1));  // beyond: ignored
  EXPECT_EQ(titles->LevelCount(), 2);

  struct IndexCase {
    Integer level, vector, title;
  };
  // An index past the end is pulled back to the last title, so vector 9 gives 1, while a negative
  // vector gives -1. Vector 2 is the first one under CD and gives 1.
  for (const IndexCase& c : std::initializer_list<IndexCase>{{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 9, 1}, {0, -1, -1},
                                                             {1, 3, 0}})
    EXPECT_EQ(titles->TitleIndex(c.level, c.vector), c.title) << c.level << "/" << c.vector;
  // The result is the last vector under the title: AB covers 0 and 1 and gives 1. Title 7 is
  // pulled back to CD, which ends at 3.
  EXPECT_EQ(titles->FieldIndex(0, 0), 1);
  EXPECT_EQ(titles->FieldIndex(0, 7), 3);
  try {
    // Vectors and titles are pulled into range, but a wrong level raises an exception. The levels
    // here are 0 and 1, so 2 is the first to fail.
    titles->TitleIndex(2, 0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TExtendedTitles.TitleIndex: Level out of bounds(2)");
  }
  try {
    // The message gives the title index first and the level second, the reverse of the argument
    // order.
    titles->FieldIndex(-1, 3);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TExtendedTitles.FieldIndex: TitleIndex or Level out of bounds(3, -1)");
  }
}

TEST_F(GridTest, AMinusCaptionReadsEmptyAndLowerTitlesReachUp) {
  auto* grid = Put(4, 2);
  TExtendedTitles* titles = grid->ExtendedTitles();
  titles->AddTitle(0, 0, new TExtendedTitle("-", taCenter, 2));
  titles->AddTitle(0, 1, new TExtendedTitle("CD", taCenter, 2));
  titles->AddTitle(1, 0, new TExtendedTitle("Top", taCenter, -1));
  std::string caption = "x";
  TExtendedTitle* title = nullptr;
  // Rows above the data count upwards from -1, the vectors' own titles. Level 0 is therefore row
  // -2, and level 1 would be row -3.
  titles->TitleAt(-2, 1, caption, title);
  EXPECT_EQ(caption, "");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Position(), 2);
  EXPECT_EQ(title->Caption(), "");
  titles->TitleAt(-2, 9, caption, title);
  // Unlike TitleIndex, this lookup does not pull a vector beyond the end back to the last title;
  // it gives null, as does a row above the top level.
  EXPECT_EQ(title, nullptr);
  titles->TitleAt(-7, 0, caption, title);
  EXPECT_EQ(title, nullptr);
  EXPECT_EQ(titles->EmptyLevelsAbove(-1, 0), 1);  // level 0 is empty for vector 0; level 1 is not
  EXPECT_EQ(titles->EmptyLevelsAbove(-1, 2), 0);
}

TEST_F(GridTest, AdjustHeightsMakesTitleRowsHighEnough) {
  auto* grid = Put(4, 2);
  // Three fixed rows: one for each of the two title levels and one for the vectors' own titles.
  // The highest level stands on top, so level 1 belongs to row 0.
  grid->SetFixedItemCount(3);
  TExtendedTitles* titles = grid->ExtendedTitles();
  BuildTitles(titles);
  titles->Titles(1, 0)->SetFontSize(30);
  grid->SetRowHeights(0, 5);
  titles->AdjustHeights();
  EXPECT_GT(grid->RowHeights(0), 30);
  EXPECT_EQ(titles->Heights(1), grid->RowHeights(0));
  grid->SetRowHeights(0, 5);
  // AdjustHeights measures the fonts and remembers the heights; ApplyHeights puts the remembered
  // ones back on rows that were changed in the meantime.
  titles->ApplyHeights();
  EXPECT_EQ(grid->RowHeights(0), titles->Heights(1));
}

TEST_F(GridTest, MovingColumnsKeepsTitleGroupsWhole) {
  auto* grid = Put(4, 2);
  BuildTitles(grid->ExtendedTitles());
  struct Listener : TObject {
    std::vector<std::pair<Integer, Integer>> moves;
    void Moved(TObject*, Integer from, Integer to) { moves.push_back({from, to}); }
  } listener;
  grid->OnVectorMoved = EventOf<&Listener::Moved>(&listener);
  // Spells the order of the vectors by the last character of each caption, which is the vector's
  // original number.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < grid->Vectors()->Count(); ++i) s += grid->Vec(i)->Title()->Caption().back();
    return s;
  };
  ASSERT_EQ(order(), "0123");
  grid->VectorMoved(0, 1);  // inside AB: only the column
  EXPECT_EQ(order(), "1023");
  // Vector 0 stands under AB and the target under CD. Moving one column would tear AB apart, so
  // both its columns go behind CD in their present order, and the titles change places with them.
  grid->VectorMoved(0, 3);  // into CD: the whole group AB
  EXPECT_EQ(order(), "2310");
  EXPECT_EQ(grid->ExtendedTitles()->Titles(0, 0)->Caption(), "CD");
  // A group move is reported as one event, just like the move of a single column.
  EXPECT_EQ(listener.moves.size(), 2u);
}

// ---- Options and the layout bracket ------------------------------------------------------------------

TEST_F(GridTest, OptionsMapToTheLibraryOptions) {
  auto* grid = Put(1, 1);
  EXPECT_EQ(grid->Options().Bits(), 3197u);
  // The qualified call reaches the option set of the library grid underneath, which the grid's own
  // Options hides.
  EXPECT_EQ(grid->TQELCustomGrid::TCustomGrid::Options().Bits(), 1679u);
  struct Case {
    TQELDBGridOptions own;
    // What the grid keeps can be less than what was asked for: row selection drops editing. Titles
    // and the indicator are kept but have no counterpart in the library set, while column resizing
    // stands for both sizing and moving there.
    TQELDBGridOptions stored;
    TGridOptions library;
  };
  const Case cases[] = {
      {{dgRowSelect, dgEditing}, {dgRowSelect}, {goRowSelect}},
      {{dgColLines, dgTabs}, {dgColLines, dgTabs}, {goFixedVertLine, goVertLine, goTabs}},
      {{dgRowLines, dgAlwaysShowEditor, dgEditing},
       {dgRowLines, dgAlwaysShowEditor, dgEditing},
       {goFixedHorzLine, goHorzLine, goAlwaysShowEditor, goEditing}},
      {{dgColumnResize, dgTitles, dgIndicator}, {dgColumnResize, dgTitles, dgIndicator}, {goColSizing, goColMoving}},
  };
  for (const Case& c : cases) {
    grid->SetOptions(c.own);
    EXPECT_EQ(grid->Options(), c.stored);
    EXPECT_EQ(grid->TCustomGrid::Options(), c.library);
  }
}

TEST_F(GridTest, OptionChangesClearTheSelectionAndReLayOnlyWhenTheyMatter) {
  auto* grid = Put(1, 1);
  grid->SetOptions(DefaultQELGridOptions + TQELDBGridOptions{dgMultiSelect});
  EXPECT_EQ(grid->cleared, 0);
  // Taking multiple selection away clears the selected rows, since they could no longer be shown
  // or changed. Switching it on clears nothing.
  grid->SetOptions(DefaultQELGridOptions);
  EXPECT_EQ(grid->cleared, 1);
  const int applied = grid->applied;
  // Asking before a delete has no effect on the picture, so the layout is left alone. Titles take
  // up a row, and dropping them needs a new layout.
  grid->SetOptions(DefaultQELGridOptions - TQELDBGridOptions{dgConfirmDelete});
  EXPECT_EQ(grid->applied, applied);
  grid->SetOptions(DefaultQELGridOptions - TQELDBGridOptions{dgTitles});
  EXPECT_EQ(grid->applied, applied + 1);
}

TEST_F(GridTest, NestedBracketsApplyTheLayoutOnceAtTheOutermostEnd) {
  auto* grid = Put(1, 1);
  const int applied = grid->applied;
  grid->BeginLayout();
  grid->BeginLayout();
  EXPECT_FALSE(grid->IsLayoutReady());
  // A request made inside the bracket is put off and joins the one layout made by the outermost
  // EndLayout.
  grid->LayoutChanged();
  grid->EndLayout();
  EXPECT_EQ(grid->applied, applied);
  grid->EndLayout();
  EXPECT_EQ(grid->applied, applied + 1);
  EXPECT_TRUE(grid->IsLayoutReady());
  grid->EndLayout();  // nothing open: nothing happens
  EXPECT_EQ(grid->applied, applied + 1);
  // With no bracket open the layout is applied straight away.
  grid->LayoutChanged();
  EXPECT_EQ(grid->applied, applied + 2);
}

TEST_F(GridTest, WhileABracketIsOpenTheEditorDoesNotShow) {
  auto* grid = Put(1, 1);
  grid->SetCol(1);
  grid->SetRow(1);
  ShowFocused(grid);
  grid->BeginLayout();
  // The key is lost rather than saved up: after the bracket closes, it takes a second Enter to
  // open the editor.
  SimulateKey(VK_RETURN, {}, '\r');
  EXPECT_FALSE(grid->EditorShowing());
  grid->EndLayout();
  SimulateKey(VK_RETURN, {}, '\r');
  EXPECT_TRUE(grid->EditorShowing());
}

// ---- Bookmark list -------------------------------------------------------------------------------------

// Bookmarks are decimal numbers; the current one is set by the test.
class NumberBookmarks : public TQELBookmarkList {
public:
  using TQELBookmarkList::TQELBookmarkList;
  int compared = 0;
  std::string current;
  // Compares by number, so "5" comes before "10", which plain text order would reverse. The text
  // must be numeric: std::stoi throws on an empty string.
  int Compare(const std::string& a, const std::string& b) override {
    ++compared;
    return std::stoi(a) - std::stoi(b);
  }
  std::string CurrentBookmark() override {
    // Called for its check, not its result: it raises the exception expected at the end of the
    // test when the list is inactive.
    TQELBookmarkList::CurrentBookmark();
    return current;
  }
};

TEST_F(GridTest, BookmarkListFindsInsertsAndCaches) {
  auto* grid = Put(1, 1);
  NumberBookmarks list(grid);
  list.SetActive(true);
  int index = -1;
  // In an empty list the search fails and gives 0, the place where the first bookmark would go.
  EXPECT_FALSE(list.Find("5", index));
  EXPECT_EQ(index, 0);
  // Added out of order on purpose: the list must sort them by Compare, giving 10, 20, 30.
  for (const char* b : {"30", "10", "20"}) {
    list.current = b;
    list.SetCurrentRowSelected(true);
  }
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0), "10");
  EXPECT_EQ(list.Items(2), "30");
  EXPECT_FALSE(list.Find("25", index));
  // A failed search returns the place for insertion: 25 belongs between 20 and 30, at index 2.
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(list.Find("20", index));
  EXPECT_EQ(index, 1);
  const int compared = list.compared;
  EXPECT_TRUE(list.Find("20", index));
  EXPECT_EQ(list.compared, compared);  // from the cache
  list.current = "20";
  list.SetCurrentRowSelected(false);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.Find("20", index));
  // Removing a bookmark must drop the remembered result. If it stayed, the search would still
  // report 20 as found, without comparing at all.
  EXPECT_GT(list.compared, compared);
  list.current = "";
  list.SetCurrentRowSelected(true);  // no current bookmark: nothing
  EXPECT_EQ(list.Count(), 2);
  // Switching the list off also empties it, and asking about the current row is then an error
  // instead of a plain no.
  list.SetActive(false);
  EXPECT_EQ(list.Count(), 0);
  try {
    list.CurrentRowSelected();
    ADD_FAILURE();
  } catch (const EFirstInvalidGridOperation& e) {
    EXPECT_EQ(e.Message(), "No bookmark (data set closed)");
  }
}

}  // namespace
}  // namespace qel
