// Horizontal pages: the distribution of columns over pages, stretching and
// grid fitting, sub-column widths, frozen and print-title columns, the row
// templates of a page, the output lines and the join of the pages.
#include "report/output/qelLirn_HPages.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "report/engine/qelLirn_Files.h"
#include "report/model/qelLirn_Cols.h"
#include "report/output/qelLirn_Docs.h"

#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::BytesWrittenSoFar;
using test::LirnPagesTest;

// ---- Distribution --------------------------------------------------------------------

struct DistCase {
  const char* name;
  // In the order the cases use them: width, number of sub-columns, visible, through, and the place
  // in a chain of columns kept together, 0 for a column outside one.
  std::vector<TDistCol> cols;
  // The limits for width, columns and sub-columns of a page, in that order. Both -1 and 0 switch a
  // limit off.
  TDistLimits limits;
  // The page of each column, counted from 1. It is 0 for a column with no page of its own: a
  // through column, which stands on all of them, or an invisible one.
  std::vector<std::int32_t> pages;
  // The width of each page with its through columns counted in, so its length is also the number
  // of pages.
  std::vector<std::int32_t> widths;
};

TEST(LirnHPages, DistributionOverPages) {
  const TDistCol through{10, 1, true, true, 0};
  // With MAXCOLS 3 the through column takes one place, leaving two a page: five columns of 10 give
  // 30, 30 and 20. For the chain, 50 + 30 would fit in 100 but 50 + 30 + 30 does not, so both its
  // columns move. The chain of 60 + 60 fits no page: it first moves to page 2, leaving page 1 with
  // width 0, and is then split. The column of 200 still gets a page, over the limit at 210.
  const std::vector<DistCase> cases = {
      {"no limit", {{10}, {20}, {30}}, {}, {1, 1, 1}, {60}},
      {"limits of 0 are off", {{10}, {20}}, {0, 0, 0}, {1, 1}, {30}},
      {"MAXCOLS 3 counts the through column on every page",
       {through, {10}, {10}, {10}, {10}, {10}},
       {-1, 3, -1},
       {0, 1, 1, 2, 2, 3},
       {30, 30, 20}},
      {"reaching MAXWIDTH still fits", {{40}, {30}, {30}}, {100, -1, -1}, {1, 1, 1}, {100}},
      {"a chain moves whole to the next page",
       {{50}, {30, 1, true, false, 1}, {30, 1, true, false, 2}},
       {100, -1, -1},
       {1, 2, 2},
       {50, 60}},
      {"a chain wider than the limit is split",
       {{60, 1, true, false, 1}, {60, 1, true, false, 2}},
       {100, -1, -1},
       {2, 3},
       {0, 60, 60}},
      {"a wide column leaves a page of through columns alone",
       {through, {200}},
       {100, -1, -1},
       {0, 2},
       {10, 210}},
      {"MAXMASKCOLS counts sub-columns", {{10, 2}, {10, 2}, {10, 2}}, {-1, -1, 4}, {1, 1, 2},
       {20, 10}},
      {"invisible columns take no page", {{10}, {10, 1, false}, {10}}, {-1, 2, -1}, {1, 0, 1},
       {20}},
  };
  for (const DistCase& c : cases) {
    std::vector<std::int32_t> pages, widths;
    const std::int32_t count = DistributeWidths(c.cols, c.limits, pages, widths);
    EXPECT_EQ(pages, c.pages) << c.name;
    EXPECT_EQ(widths, c.widths) << c.name;
    // The returned count and the list of widths must agree, also where a page holds nothing but
    // through columns or is empty.
    EXPECT_EQ(count, static_cast<std::int32_t>(c.widths.size())) << c.name;
  }
}

TEST(LirnHPages, ThousandColumnsUnderMaxColsOneGetAPageEach) {
  // The largest case of the limit: one column a page, so the last column's page equals the number
  // of columns.
  std::vector<TDistCol> cols(1000, TDistCol{5});
  std::vector<std::int32_t> pages, widths;
  EXPECT_EQ(DistributeWidths(cols, {-1, 1, -1}, pages, widths), 1000);
  EXPECT_EQ(pages.back(), 1000);
}

TEST(LirnHPages, SubColumnWidths) {
  struct Case {
    std::int32_t width, count;
    // Widths fixed for single sub-columns; -1, or a list that ends early, leaves a sub-column to
    // share what remains.
    std::vector<std::int32_t> given, expected;
  };
  // 25 over three gives 8 each and the odd unit to the first. With the second fixed at 5, the
  // remaining 20 goes to the two others as 10 and 10. A width of 0 still yields a first sub-column
  // of 10, and where all are fixed the given widths are taken as they are.
  const std::vector<Case> cases = {
      {25, 3, {}, {9, 8, 8}},
      {25, 3, {-1, 5}, {10, 5, 10}},
      {0, 2, {}, {10, 0}},
      {7, 1, {}, {7}},
      {9, 2, {4, 5}, {4, 5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitSubColWidths(c.width, c.count, c.given), c.expected) << c.width << "/" << c.count;
}

// ---- Layout over a run ------------------------------------------------------------------

TEST_F(LirnPagesTest, StretchGrowsColumnsWithoutAddingPages) {
  struct Case {
    const char* name;
    bool addWidthUsed;
    std::int32_t maxWidthOfB;
    std::int32_t expectA, expectB;
  };
  // 40 + 47 leaves three units of 90. Both columns grow by the same whole step, so they take one
  // each and the third unit stays unused. Where B is already at its maximum of 47, A takes all
  // three and the page is exactly full.
  const std::vector<Case> cases = {
      {"three units left grow both by one", true, -1, 41, 48},
      {"a maximum width caps a column", true, 47, 43, 47},
      {"without ADDWIDTH nothing changes", false, -1, 40, 47},
  };
  for (const Case& c : cases) {
    Reset();
    Settings().MaxWidth = 90;
    // This reference is still used after B is added, so adding a column must not move the ones
    // before it.
    TCol& a = AddCol("A1", 40);
    TCol& b = AddCol("B1", 47);
    a.AddWidth = 5;
    b.AddWidth = 5;
    b.MaxWidth = c.maxWidthOfB;
    // The part's flag decides, not the columns' own AddWidth: in the last case both columns still
    // ask for 5 and neither grows.
    part_->FAddWidthUsed = c.addWidthUsed;
    LayoutPages(run_);
    EXPECT_EQ(a.Width, c.expectA) << c.name;
    EXPECT_EQ(b.Width, c.expectB) << c.name;
    EXPECT_EQ(run_->FHPages->Count(), 1) << c.name;
    // The page's width has to follow the stretched columns, not the widths the distribution began
    // with.
    EXPECT_EQ(run_->FHPages->Pages[0].Width, c.expectA + c.expectB) << c.name;
  }
}

TEST_F(LirnPagesTest, FitToMaskGrid) {
  TCol& col = AddCol("A1", 23);
  col.SepLeftLen = 1;
  col.SepRightLen = 1;
  col.FitMask = true;
  // A grid width of 0 means no grid: the column keeps both its width and its single sub-column.
  part_->FMaskWidths = {0};
  FitToMaskGrid(run_);
  EXPECT_EQ(col.Width, 23);
  EXPECT_EQ(col.MaskSubCols, 1);
  // The separators count towards the grid: 23 + 1 + 1 = 25 needs three steps of 10, and the width
  // that fills them is 30 - 2 = 28.
  part_->FMaskWidths = {10};
  FitToMaskGrid(run_);
  EXPECT_EQ(col.MaskSubCols, 3);
  EXPECT_EQ(col.Width, 28);
}

TEST_F(LirnPagesTest, MaskSettingsShapeThePageSubColumns) {
  AddCol("A1", 25).MaskSubCols = 3;
  // The second sub-column is fixed at 5, so the other two share the 20 left of the column's 25.
  part_->FMaskWidths = {-1, 5};
  // These entries count sub-columns from 1, while GetItem counts from 0: the level for 5 shows up
  // at item 4, and the hiding of 2 at item 1.
  part_->FMaskLevels = {{5, 5, 2}};
  part_->FMaskCols = {{2, 2, 0}};
  LayoutPages(run_);
  const TMaskSubCols& subs = *part_->FPageRecords[0].SubCols;
  // The column makes only three sub-columns; the level set for the fifth extends the page's list
  // to reach it.
  ASSERT_EQ(subs.Count(), 5);
  EXPECT_EQ(subs.GetItem(0)->Width, 10);
  EXPECT_EQ(subs.GetItem(1)->Width, 5);
  EXPECT_FALSE(subs.GetItem(1)->Visible);
  EXPECT_EQ(subs.GetItem(2)->Width, 10);
  EXPECT_EQ(subs.GetItem(4)->OutlineLevel, 2);
}

TEST_F(LirnPagesTest, FrozenAndPrintTitleColumns) {
  run_->SetRepType(rtHExcel);
  AddCol("A", 10);
  AddCol("B", 10).MaskSubCols = 2;
  AddCol("C", 10);
  struct Case {
    std::int32_t count;
    const char* name;
    std::int32_t expected;
  };
  // By name, by number, and an unknown name leaving the previous value.
  const std::vector<Case> cases = {{-1, "B", 3}, {3, "", 4}, {-1, "NONE", 4}};
  for (const Case& c : cases) {
    part_->FFreezeCols = c.count;
    part_->FFreezeColsName = c.name;
    // The run's own value is cleared before each layout so that the part's settings are what
    // decides; the outcome is read from the saved field.
    run_->FFreezeCols = -1;
    LayoutPages(run_);
    EXPECT_EQ(run_->FFreezeColsSaved, c.expected) << c.name;
  }
  part_->FThroughColsGiven = true;
  part_->FThroughColsFirst = "A";
  part_->FThroughColsLast = "C";
  LayoutPages(run_);
  // Letters count sub-columns as well: A is the first, B takes B and C, so column C ends at D.
  EXPECT_EQ(run_->FPrintTitleCols, "$A:$D");
  part_->FThroughColsFirst = "NONE";
  LayoutPages(run_);
  EXPECT_EQ(run_->FPrintTitleColsPending, "");
  EXPECT_EQ(run_->FPrintTitleCols, "$A:$D");  // set once
}

TEST_F(LirnPagesTest, PrintTitleColumnsOverOneSubColumnEach) {
  run_->SetRepType(rtFlatODS);
  AddCol("A", 10);
  AddCol("B", 10);
  AddCol("C", 10);
  part_->FThroughColsGiven = true;
  part_->FThroughColsFirst = "A";
  part_->FThroughColsLast = "C";
  LayoutPages(run_);
  // With one sub-column to a column the letters agree with the columns again, here for the flat
  // ODS type.
  EXPECT_EQ(run_->FPrintTitleCols, "$A:$C");
}

TEST_F(LirnPagesTest, ThroughMasksRepeatColumnsOnEveryPage) {
  Settings().MaxCols = 2;
  AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  AddCol("C", 10);
  AddCol("D", 10);
  Settings().Through[0] = "B";
  Settings().ThroughCount = 60;  // more than the table holds: its masks count
  // The marks have to be in place before the layout, which reads them to repeat B. B then takes
  // one of the two places on each page, so A, C and D need three pages of two cells.
  MarkThroughAndEmptyCols(run_);
  EXPECT_TRUE(b.Through);
  LayoutPages(run_);
  ASSERT_EQ(run_->FHPages->Count(), 3);
  for (int page = 0; page < 3; ++page) {
    TVirRow& body = *part_->FPageRecords[static_cast<size_t>(page)].BodyRow;
    EXPECT_NE(body.FindCellBySource(&b), nullptr) << page;
    EXPECT_EQ(body.CellCount(), 2) << page;
  }
}

// ---- Templates ----------------------------------------------------------------------------

TEST_F(LirnPagesTest, HeadWithAUnitedHeaderHasTwoRows) {
  TGroupBy& level = Level(0);
  level.HeadShown = true;
  AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  TCol& c = AddCol("C", 10);
  TUnionCol& united = part_->FUnionCols.Add();
  united.FirstCol = &b;
  united.LastCol = &c;
  LayoutPages(run_);
  TVirRow& head = *PageGrpRows(run_, 0).Items[0].HeadRow;
  ASSERT_EQ(head.CellCount(), 4);
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  for (int i = 0; i < head.CellCount(); ++i)
    cells.emplace_back(head.Cell(i).FirstLevel, head.Cell(i).FirstCol);
  // Pairs of header row and first sub-column. A stands in the upper row; the united header follows
  // it there, over sub-columns 1 to 2, with B and C beneath it in the lower row.
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {0, 0}, {0, 1}, {1, 1}, {1, 2}};
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(head.Cell(1).LastCol, 2);

  // The ends now stand in the wrong order. The layout must give up with EAbort after a message
  // that names the key with both columns as they were given.
  united.FirstCol = &c;
  united.LastCol = &b;
  EXPECT_THROW(LayoutPages(run_), EAbort);
  EXPECT_NE(Messages().find("Неправильно задан ключ -ColSpan C,B"), std::string::npos);
}

// ---- Body rows over several sub-rows ---------------------------------------------------

// Each cell of a body template as (first sub-column, last sub-column, first
// sub-row, height type).
using GridCell = std::tuple<std::int32_t, std::int32_t, std::int32_t, TCellHeightType>;

// Flattens a template into tuples so that a whole row compares in one step, the order of its cells
// included.
std::vector<GridCell> GridCells(const TVirRow& row) {
  std::vector<GridCell> cells;
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    cells.emplace_back(cell.FirstCol, cell.LastCol, cell.FirstLevel, cell.HeightType);
  }
  return cells;
}

TEST_F(LirnPagesTest, ColumnOrderSchemeOverTwoRowsFlowsItsCells) {
  TCol& a = AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  TCol& c = AddCol("C", 30);
  TCol& d = AddCol("D", 8);
  part_->FCellDescs = new TCellDescs;
  // A over both rows; B and a two-wide D above C.
  part_->FCellDescs->Add(&a, 0, 1, 2, -1, -1);
  // The numbers after the column are its sub-row, its width in sub-columns and its height in
  // sub-rows. No starting sub-column is given: a cell flows to the first free place, which for C
  // is 1, since A holds 0 in both rows.
  part_->FCellDescs->Add(&b, 0, 1, 1, -1, -1);
  part_->FCellDescs->Add(&d, 0, 2, 1, -1, -1);
  part_->FCellDescs->Add(&c, 1, 3, 1, -1, -1);
  part_->FCellDescs->RowCount = 2;
  LayoutPages(run_);
  const TPartPageRecord& record = part_->FPageRecords[0];
  const std::vector<GridCell> expected = {{0, 0, 0, chtToEnd},
                                          {1, 1, 0, chtOneLevel},
                                          {2, 3, 0, chtOneLevel},
                                          {1, 3, 1, chtToEnd}};
  EXPECT_EQ(GridCells(*record.BodyRow), expected);
  // This is the number of the last sub-row counted from 0, so a row of two sub-rows gives 1.
  EXPECT_EQ(record.BodyRow->LevelCount, 1);
  // D's 8 goes over its two new sub-columns; C covers what B and D made.
  const TMaskSubCols& subs = *record.SubCols;
  ASSERT_EQ(subs.Count(), 4);
  EXPECT_EQ(subs.GetItem(2)->Width, 4);
  EXPECT_EQ(subs.GetItem(3)->Width, 4);
  // The first sub-column C has on page 0, not the three it spans.
  EXPECT_EQ(c.PageMaskCols[0], 1);
  std::string out;
  record.BodyRow->Write(out);
  // A cell that reaches down is written once, in the first sub-row, with its RowSpan; the second
  // sub-row then begins with C. The spans come from the sub-columns, so D has ColSpan 2 and C has
  // 3.
  EXPECT_EQ(out, "<tr><td class=r0 RowSpan=2>a<td class=r0>b<td class=r0 ColSpan=2>d</td></tr>"
            "<tr><td class=r0 ColSpan=3>c</td></tr>");
}

// A cross of three cases on a grid of two columns, the cases placed across
// first or down first; the plain column reaches down every sub-row.
TEST_F(LirnPagesTest, CrossCasesFillTheirGridBySubRows) {
  TCol& key = AddCol("K", 10);
  (void)key;
  auto cross = THors::Create(run_);
  // Equal bounds fix the grid at two columns whatever the number of cases, so the third case has
  // to go to a second sub-row.
  cross->MinCols = cross->MaxCols = 2;
  for (int k = 1; k <= 3; ++k) {
    THor& item = cross->AddCase();
    TCol& body = AddCol("X" + std::to_string(k), 10);
    body.HorType = htHorBody;
    // The link is kept on both sides: the column points at its case, and the case lists the column
    // among its bodies. The two must agree.
    body.HorCase = &item;
    body.HorBodyIndex = 0;
    item.BodyCols.push_back(&body);
  }
  part_->FHors.clear();
  // The move hands over the pointer alone; the cases stay where they are, so the HorCase pointers
  // set above remain valid.
  part_->FHors.push_back(std::move(cross));
  part_->FCrossOn = true;
  part_->FHasLimitedCross = true;
  // These services are hooks shared through LirnServices. The count is answered from the case
  // itself and no next case is offered, so the layout needs no data behind it.
  LirnServices().CountSavedCases = [](TRF*, THors& item) { return item.Count(); };
  LirnServices().NextSavedCase = nullptr;

  LayoutPages(run_);
  // K reaches down both sub-rows, x1 and x2 fill the first, and x3 starts the second under x1. The
  // fourth place of the grid gets no cell.
  const std::vector<GridCell> across = {{0, 0, 0, chtToEnd},
                                        {1, 1, 0, chtOneLevel},
                                        {2, 2, 0, chtOneLevel},
                                        {1, 1, 1, chtToEnd}};
  EXPECT_EQ(GridCells(*part_->FPageRecords[0].BodyRow), across);
  std::string out;
  part_->FPageRecords[0].BodyRow->Write(out);
  EXPECT_EQ(out, "<tr><td class=r0 RowSpan=2>k<td class=r0>x1<td class=r0>x2</td></tr>"
                 "<tr><td class=r0>x3</td></tr>");

  // Filling downwards puts x2 under x1 and x3 at the top of the second column. The cells keep the
  // same shape, so the change shows in the written text alone.
  part_->FHors[0]->Direction = cdDownRight;
  LayoutPages(run_);
  EXPECT_EQ(GridCells(*part_->FPageRecords[0].BodyRow), across);
  // The string still holds the earlier row; Write replaces it, or the comparison below would see
  // both.
  part_->FPageRecords[0].BodyRow->Write(out);
  EXPECT_EQ(out, "<tr><td class=r0 RowSpan=2>k<td class=r0>x1<td class=r0>x3</td></tr>"
                 "<tr><td class=r0>x2</td></tr>");
  EXPECT_EQ(part_->FPageRecords[0].SubCols->Count(), 3);
}

// A scheme cell holding a cross's cases, wider than their grid: the last
// case across takes the rest of the cell; the cells below flow past it.
TEST_F(LirnPagesTest, CrossCasesInASchemeCellWidenTheLastCaseAcross) {
  TCol& key = AddCol("K", 10);
  auto cross = THors::Create(run_);
  cross->MinCols = cross->MaxCols = 2;
  for (int k = 1; k <= 2; ++k) {
    THor& item = cross->AddCase();
    TCol& body = AddCol("X" + std::to_string(k), 10);
    body.HorType = htHorBody;
    body.HorCase = &item;
    body.HorBodyIndex = 0;
    item.BodyCols.push_back(&body);
  }
  TCol& m1 = AddCol("M1", 10);
  TCol& m2 = AddCol("M2", 10);
  part_->FHors.clear();
  part_->FHors.push_back(std::move(cross));
  part_->FCrossOn = true;
  part_->FHasLimitedCross = true;
  LirnServices().CountSavedCases = [](TRF*, THors& item) { return item.Count(); };
  LirnServices().NextSavedCase = nullptr;
  // K over both rows; the cross three wide over M1 and a two-wide M2.
  part_->FCellDescs = new TCellDescs;
  part_->FCellDescs->Add(&key, 0, 1, 2, -1, -1);
  // A scheme cell for a cross has no column; the fifth argument gives the cross's index in the
  // part's list, and -1 there marks an ordinary cell.
  part_->FCellDescs->Add(nullptr, 0, 3, 1, 0, -1);
  part_->FCellDescs->Add(&m1, 1, 1, 1, -1, -1);
  part_->FCellDescs->Add(&m2, 1, 2, 1, -1, -1);
  part_->FCellDescs->RowCount = 2;
  // Comes after all cells and the row count are in, since it works on the finished scheme.
  part_->FCellDescs->CalcSlots();
  LayoutPages(run_);
  // The cross's cell is three wide and its grid two: x1 takes sub-column 1 and x2 stretches over 2
  // and 3. Below, M1 and the two-wide M2 fall on the same bounds, so four sub-columns with K's are
  // enough.
  const std::vector<GridCell> expected = {{0, 0, 0, chtToEnd},
                                          {1, 1, 0, chtOneLevel},
                                          {2, 3, 0, chtOneLevel},
                                          {1, 1, 1, chtToEnd},
                                          {2, 3, 1, chtToEnd}};
  EXPECT_EQ(GridCells(*part_->FPageRecords[0].BodyRow), expected);
  EXPECT_EQ(part_->FPageRecords[0].SubCols->Count(), 4);
}

TEST_F(LirnPagesTest, ColumnNumbersAndLegendsAcrossPages) {
  Settings().MaxCols = 2;
  TGroupBy& level = Level(0);
  level.ShowNumCols = true;
  level.TailShown = true;
  level.LegendSet = true;
  level.LegendFrom = 1;
  level.LegendTo = 2;
  for (const char* name : {"A", "B", "C", "D", "E"}) AddCol(name, 10);
  LayoutPages(run_);
  ASSERT_EQ(run_->FHPages->Count(), 3);
  // Column numbers run on across pages: with two columns a page, the second page shows 3 and 4 and
  // does not begin again at 1.
  TVirRow& numbers = *PageGrpRows(run_, 1).Items[0].NumColsRow;
  ASSERT_EQ(numbers.CellCount(), 2);
  EXPECT_EQ(numbers.Cell(0).CellText(), "3");
  EXPECT_EQ(numbers.Cell(1).CellText(), "4");
  // Both ends on the first page: one legend cell over both columns.
  TVirRow& first = *PageGrpRows(run_, 0).Items[0].TotalsRow;
  ASSERT_EQ(first.CellCount(), 1);
  EXPECT_EQ(first.Cell(0).FirstCol, 0);
  EXPECT_EQ(first.Cell(0).LastCol, 1);
  // Neither end: no legend.
  TVirRow& second = *PageGrpRows(run_, 1).Items[0].TotalsRow;
  EXPECT_EQ(second.CellCount(), 2);

  // One end on a page: the legend covers the nearest column of the range.
  Reset();
  Settings().MaxCols = 2;
  TGroupBy& again = Level(0);
  // Columns 2 to 3 straddle the pages: B is the last column of the first page and C the first of
  // the second, so the legend sits at sub-column 1 on one and 0 on the other.
  again.TailShown = true;
  again.LegendSet = true;
  again.LegendFrom = 2;
  again.LegendTo = 3;
  for (const char* name : {"A", "B", "C", "D"}) AddCol(name, 10);
  LayoutPages(run_);
  TVirRow& one = *PageGrpRows(run_, 0).Items[0].TotalsRow;
  ASSERT_EQ(one.CellCount(), 2);
  EXPECT_EQ(one.Cell(1).FirstCol, 1);
  // Compares addresses: the cell refers to the legend text kept for its own page and holds no
  // copy, so the two pages use separate texts.
  EXPECT_EQ(one.Cell(1).Text, &PageGrpRows(run_, 0).LegendText);
  TVirRow& other = *PageGrpRows(run_, 1).Items[0].TotalsRow;
  ASSERT_EQ(other.CellCount(), 2);
  EXPECT_EQ(other.Cell(0).FirstCol, 0);
  EXPECT_EQ(other.Cell(0).Text, &PageGrpRows(run_, 1).LegendText);
}

TEST_F(LirnPagesTest, LayoutOfBadInputFinishes) {
  // A limit below the widest column, a negative and a zero width, and a legend whose ends are
  // reversed. No exact layout is asked for, just that it ends with at least one page and a totals
  // row on each.
  Settings().MaxWidth = 5;
  AddCol("A", -20);
  AddCol("B", 0);
  AddCol("C", 400);
  TGroupBy& level = Level(0);
  level.TailShown = true;
  level.LegendSet = true;
  level.LegendFrom = 3;
  level.LegendTo = 1;
  LayoutPages(run_);
  EXPECT_GE(run_->FHPages->Count(), 1);
  for (int p = 0; p < run_->FHPages->Count(); ++p)
    EXPECT_NE(PageGrpRows(run_, p).Items[0].TotalsRow, nullptr);
}

// ---- Lines and the join ------------------------------------------------------------------

TEST(LirnHPages, RepLinesKeepHeadsInFrontAndSpoolTheBody) {
  // The bound is small against the 110 characters the twenty lines hold, so the body has left
  // memory before the heads are inserted.
  TRepLines lines(64);
  for (int i = 0; i < 20; ++i) lines.Add("body" + std::to_string(i), i % 2 == 0);
  EXPECT_TRUE(lines.Spooled());
  // A head goes behind the heads already there and in front of the body, even a spooled one, so
  // head1 stays ahead of head2 and the head point moves to 2.
  lines.InsertHead("head1", true);
  lines.InsertHead("head2", true);
  // The last line is the last of the body, not the head inserted latest: were head2 taken for it,
  // the break before body0 would be lost.
  lines.ClearLastBreak();
  EXPECT_EQ(lines.Count(), 22);
  EXPECT_EQ(lines.HeadPoint(), 2);
  std::string expected = "head1\nhead2\n";
  for (int i = 0; i < 20; ++i) expected += "body" + std::to_string(i) + (i % 2 == 0 && i < 19 ? "\n" : "");
  EXPECT_EQ(lines.SavedText(), expected);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(lines.HeadPoint(), 0);
  EXPECT_EQ(lines.Last(), nullptr);
}

// Lines added after a spool reuse the slots of spooled ones; lines of very
// different lengths, a long one among short ones, must come back unchanged,
// whether they are copied in (Add) or handed over (Take), which leaves the
// caller a spare buffer, never one much larger than the line it gave, and
// none that a line still held lives in: the caller writes it over.
TEST(LirnHPages, RepLinesOfMixedLengthsSurviveRepeatedSpools) {
  enum Mode { kAdd, kTake, kAlternate };
  for (Mode mode : {kAdd, kTake, kAlternate}) {
    SCOPED_TRACE(mode);
    TRepLines lines(256);
    std::string expected;
    std::string buffer;
    for (int i = 0; i < 200; ++i) {
      // Lines of 0 to 78 characters, empty ones among them, and now and then one of 10000, which
      // by itself exceeds the bound of 256.
      const size_t length = i % 37 == 5 ? 10000 : static_cast<size_t>(i % 7) * 13;
      const std::string text(length, static_cast<char>('a' + i % 26));
      if (mode == kAdd || (mode == kAlternate && i % 2 == 0)) {
        lines.Add(text, i % 3 != 0);
      } else {
        buffer.assign(text);
        lines.Take(buffer, i % 3 != 0);
        // A spare buffer may be large only if the line given was of like size: one of 10000
        // characters may come back for a line of 2500 or more, not for a short one.
        EXPECT_TRUE(buffer.capacity() <= 4096 || buffer.capacity() / 4 <= length);
        // Fills the spare to its full capacity. If a kept line still lived in that memory, its
        // text would turn into '#' and the comparisons below would fail.
        buffer.assign(buffer.capacity(), '#');
      }
      expected += text + (i % 3 != 0 ? "\n" : "");
      // The last line has to stay readable even when adding it has just caused a spool.
      ASSERT_NE(lines.Last(), nullptr);
      EXPECT_EQ(lines.Last()->Text, text);
    }
    EXPECT_TRUE(lines.Spooled());
    EXPECT_EQ(lines.Count(), 200);
    EXPECT_EQ(lines.SavedText(), expected);
    // Reading the saved text does not close the list: a line added afterwards still lands at the
    // end of it.
    lines.Add("tail", false);
    EXPECT_EQ(lines.SavedText(), expected + "tail");
  }
}

// A page joined to another, either of them spooled or not: every line in
// order with its break, the last one still within reach.
TEST(LirnHPages, RepLinesJoinWhetherSpooledOrNot) {
  struct Case {
    size_t firstBound, secondBound;
  };
  // The thirty lines of a page hold at least 80 characters: a bound of 64 makes a page spool, one
  // of 1 << 20 keeps it in memory. The four pairs cover each combination.
  for (const Case& c : {Case{1u << 20, 1u << 20}, Case{64, 1u << 20}, Case{1u << 20, 64},
                        Case{64, 64}}) {
    SCOPED_TRACE(std::to_string(c.firstBound) + "/" + std::to_string(c.secondBound));
    TRepLines first(c.firstBound), second(c.secondBound);
    std::string expected;
    for (int i = 0; i < 30; ++i) {
      first.Add("a" + std::to_string(i), i % 4 != 0);
      expected += "a" + std::to_string(i) + (i % 4 != 0 ? "\n" : "");
    }
    // The second page's head keeps its place before that page's body, so after the join it stands
    // in the middle of the text and not at the top.
    second.InsertHead("head", true);
    expected += "head\n";
    for (int i = 0; i < 30; ++i) {
      second.Add("b" + std::to_string(i), i % 3 != 0);
      expected += "b" + std::to_string(i) + (i % 3 != 0 ? "\n" : "");
    }
    // The lines move over and are not shared: the second list is empty afterwards, and the first
    // counts 30 + 1 + 30 = 61.
    first.AppendFrom(second);
    EXPECT_EQ(second.Count(), 0);
    EXPECT_EQ(second.SavedText(), "");
    EXPECT_EQ(first.Count(), 61);
    ASSERT_NE(first.Last(), nullptr);
    EXPECT_EQ(first.Last()->Text, "b29");
    // The line b29 did have a break, since 29 is not divisible by 3. Taking it off must reach the
    // joined line, so that "tail" follows b29 directly.
    first.ClearLastBreak();
    first.Add("tail", true);
    EXPECT_EQ(first.SavedText(), expected.substr(0, expected.size() - 1) + "tail\n");
  }
}

// The spool is made beside the report's file where its folder takes an
// unnamed file, else in the temporary folder: the saved text and the join
// are the same either way, and nothing is left behind in the folder.
TEST(LirnHPages, RepLinesSpoolBesideTheFileOrInTheTemporaryFolder) {
  char pattern[] = "/tmp/qel-spool-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  // A folder that takes the spool, one that does not exist, a name without a folder, and no name
  // at all; the text must be the same for all four.
  for (const std::string& name : {folder + "/report.htm", folder + "/missing/report.htm",
                                  std::string("report.htm"), std::string()}) {
    SCOPED_TRACE(name);
    TRepLines first(64), second(64);
    // The list is given a pointer to the name, so the string has to outlive its use; both lists
    // get it before their first line.
    first.SpoolBeside(&name);
    second.SpoolBeside(&name);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      first.Add("a" + std::to_string(i), true);
      expected += "a" + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 40; ++i) second.Add("b" + std::to_string(i), true);
    EXPECT_TRUE(first.Spooled());
    EXPECT_TRUE(second.Spooled());
    first.AppendFrom(second);
    for (int i = 0; i < 40; ++i) expected += "b" + std::to_string(i) + "\n";
    EXPECT_EQ(first.SavedText(), expected);
  }
  std::vector<std::string> left;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        left.push_back(entry->d_name);
    closedir(dir);
  }
  EXPECT_TRUE(left.empty());
  rmdir(folder.c_str());
}

// The folders of the unnamed files this process holds open: an unnamed
// file shows as "<folder>/#<number> (deleted)".
std::vector<std::string> UnnamedFileFolders() {
  std::vector<std::string> folders;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return folders;
  while (const dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink puts no closing zero, so the text is taken by its returned length. It fails for "."
    // and "..", which are no links, and those entries are passed over.
    const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
    if (size <= 0) continue;
    const std::string path(target, static_cast<size_t>(size));
    // The last "/#" is searched for, so a folder whose own path holds such a mark is still
    // returned whole.
    const size_t mark = path.rfind("/#");
    if (mark != std::string::npos && path.find(" (deleted)") != std::string::npos)
      folders.push_back(path.substr(0, mark));
  }
  closedir(dir);
  return folders;
}

std::string FileText(const std::string& name) {
  std::string text;
  LoadFileToStr(text, name);
  return text;
}

// A file key is evaluated only when the document is saved, long after the
// body spools. A flat ODS, RTF, single HTML, single Excel-HTML and text body
// become the document (all but the last behind room for their head, the
// last having no head), so for them a name that reads nothing already tells
// the folder, and the body spools there; a text, RTF, HTML or Excel-HTML
// document is then saved without its body being copied, its head in front
// and its end behind. A name that reads the report's fields tells nothing
// yet: such a body spools in the temporary folder.
TEST(LirnHPages, ABodyThatBecomesTheDocumentSpoolsInTheFolderOfANameThatReadsNothing) {
  Application->Initialize();
  if (!UnitsInitialized()) InitializeUnits();
  char pattern[] = "/tmp/qel-spool-key-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  // Type, name, and whether the spool is expected beside the document. Each type comes once with a
  // constant name and once with a name that reads field F0.
  const std::tuple<TRepType, std::string, bool> cases[] = {
      {rtFlatODS, folder + "/report.fods", true},
      {rtFlatODS, folder + "/report[*F0].fods", false},
      {rtText, folder + "/report.txt", true},
      {rtText, folder + "/report[*F0].txt", false},
      {rtRTF, folder + "/report.rtf", true},
      {rtRTF, folder + "/report[*F0].rtf", false},
      {rtHTML, folder + "/report.htm", true},
      {rtHTML, folder + "/report[*F0].htm", false},
      {rtHExcel, folder + "/report.xls", true},
      {rtHExcel, folder + "/report[*F0].xls", false},
  };
  for (const auto& [type, name, beside] : cases) {
    SCOPED_TRACE(name);
    TRF* run = Create<TRF>(nullptr);
    run->FMesToScreen = false;
    if (!run->FCurPart) run->SetCurPart(run->FParts->GetItem(0));
    run->ResetRunState();
    run->SetRepType(type);
    // The name is compiled but not evaluated: FRepFile stays empty until the save, which the check
    // after the loop confirms.
    run->FRepFileFmt = CompileFormatString(run, name, false);
    ASSERT_NE(run->FRepFileFmt, nullptr);
    TReportPart& part = *run->FCurPart;
    part.FLastPart = true;
    TCol& col = part.FCols.Add();
    col.FieldName = "F0";
    col.Width = type == rtText ? 200 : 2400;
    col.Text = std::string(200, 'x');
    col.Totals.resize(1);
    col.HeadProps.resize(1);
    col.TailProps.resize(1);
    LayoutPages(run);
    // Rows are written until the body spools; the limit of 5000 makes a body that does not spool
    // fail the check below instead of looping for ever.
    for (int i = 0; i < 5000 && !PageLines(run, 0).Spooled(); ++i) {
      part.FRowVisible = true;
      WriteBodyRow(run);
    }
    ASSERT_TRUE(PageLines(run, 0).Spooled());
    EXPECT_TRUE(run->FRepFile.empty());
    const std::vector<std::string> folders = UnnamedFileFolders();
    EXPECT_EQ(std::count(folders.begin(), folders.end(), folder), beside ? 1 : 0);
    // The saved file is examined for the types with a head and an end known here, and for constant
    // names alone; flat ODS is checked just for the place of its spool.
    if (type != rtFlatODS && beside) {
      // The body is read before the flush, which turns the lines into the document.
      const std::string body = PageLines(run, 0).SavedText();
      const std::string end = type == rtRTF    ? "\\pard\n}\n"
                              : type == rtText ? ""
                                               : "</table>\n</BODY></HTML>\n";
      const long long before = BytesWrittenSoFar();
      FlushPages(run, true);
      const long long written = BytesWrittenSoFar() - before;
      const std::string saved = FileText(name);
      ASSERT_GE(saved.size(), body.size() + end.size());
      // Whatever precedes the body and the known end is the head; the size check above keeps this
      // subtraction from wrapping round.
      const std::string head = saved.substr(0, saved.size() - body.size() - end.size());
      EXPECT_EQ(saved, head + body + end);
      if (type == rtText) {
        EXPECT_EQ(head, "");
      } else if (type == rtRTF) {
        EXPECT_EQ(head, "{\\rtf1\\ansi\\ansicpg1251 {\\colortbl}{\\fonttbl}\n");
      } else {
        const bool excel = type == rtHExcel;
        const std::string start =
            std::string(excel ? "<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                                "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                              : "<HTML>") +
            "\n<HEAD>\n<META http-equiv=Content-Type CONTENT=\"text/html; "
            "charset=windows-1251\">\n<style><!--.r0{";
        const std::string finish = std::string(excel ? "</xml><![endif]-->" : "--></style>") +
                                   "\n</HEAD>\n<BODY >\n";
        ASSERT_GE(head.size(), start.size() + finish.size());
        EXPECT_EQ(head.substr(0, start.size()), start);
        EXPECT_EQ(head.substr(head.size() - finish.size()), finish);
        // An Excel head's page styles stand once behind the body's styles,
        // though the head was made once before for its size alone.
        if (excel)
          for (const std::string pageStyle :
               {"}\ntable{mso-displayed-decimal-separator:\"\\,\";", "}\n.style0{"}) {
            const size_t page = head.find(pageStyle);
            EXPECT_NE(page, std::string::npos) << head;
            EXPECT_EQ(head.find(pageStyle, page + 1), std::string::npos) << head;
          }
      }
      // A negative count means that the bytes written could not be read, and then this check is
      // skipped. Otherwise writing less than half the body's size shows that the body was not
      // copied into the document.
      if (before >= 0) {
        EXPECT_LT(written, static_cast<long long>(body.size() / 2));
      }
      // The document has to go before the end of the test, because rmdir succeeds on an empty
      // folder only.
      std::remove(name.c_str());
    }
    run->FStopped = true;
    delete run;
  }
  // Looked at once the runs are deleted: none of their unnamed files may still be open in the
  // folder.
  const std::vector<std::string> left = UnnamedFileFolders();
  EXPECT_EQ(std::count(left.begin(), left.end(), folder), 0);
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

TEST_F(LirnPagesTest, FlushJoinsThePagesKeepingTheTableBalanced) {
  Settings().MaxCols = 1;
  AddCol("A", 10);
  AddCol("B", 10);
  part_->FCountsPageRows = true;
  LayoutPages(run_);
  ASSERT_EQ(run_->FHPages->Count(), 2);
  // One row goes to both pages, and each opens a table of its own, so the join has two opening
  // tags to deal with.
  WriteBodyRowOnce();
  run_->FHPages->Pages[1].Lines->ClearLastBreak();
  FlushPages(run_, false);
  EXPECT_EQ(run_->FHPages->Count(), 1);
  EXPECT_EQ(part_->FPageRecords.size(), 1u);
  // The later page's opening tag is dropped and its row continues the first page's table, which
  // stays open for further rows. The text ends without a break because the second page's last one
  // was cleared before the join.
  EXPECT_EQ(run_->FHPages->Pages[0].Lines->SavedText(),
            "<table >\n<tr><td class=r0>a</td></tr>\n<tr><td class=r0>b</td></tr>");
  EXPECT_TRUE(run_->FHPages->Pages[0].TableOpen);
  // The row counts of the joined pages add up: one from each gives 2.
  EXPECT_EQ(run_->FHPages->Pages[0].Rows, 2);
}

TEST_F(LirnPagesTest, FlushClosesTheFirstTableWhenTheLaterPageNeverOpenedOne) {
  Settings().MaxCols = 1;
  AddCol("A", 10);
  AddCol("B", 10);
  LayoutPages(run_);
  OpenPageTable(run_, 0, 0);
  // The second page gets free text and no table. Joined behind an open table it would land inside
  // it, so the join closes the first page's table before the text and records it as closed.
  WriteToPage(run_, 1, "free", pltText);
  FlushPages(run_, false);
  EXPECT_EQ(run_->FHPages->Pages[0].Lines->SavedText(), "<table >\n</table>\nfree\n");
  EXPECT_FALSE(run_->FHPages->Pages[0].TableOpen);
}

}  // namespace
}  // namespace qel
