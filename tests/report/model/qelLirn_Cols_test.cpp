/*
 * Small hand-made values go through the totals, the automatic widths and the head cells to check
 * their arithmetic. A total is picked by kind from the accumulators of one level; a width sample
 * goes through AddWidthSample, and GetAutoWidth derives the width from what was gathered. Head
 * cells follow a chain: they are added row by row, CalcSlots places them, and CalcRowHeights and
 * CalcCellWidths then size them with measures supplied by callbacks.
 */
#include "report/model/qelLirn_Cols.h"

#include <gtest/gtest.h>

#include <memory>

namespace qel {
namespace {

// A column with accumulators for two levels.
void Fill(TCol& col, TTtlType kind) {
  col.TotalKind = kind;
  col.Totals.assign(2, TTtlSum{});
  // Sum 30, 4 existing, 3 not Null, 2 not zero: the unequal counts give each average its own
  // result, 7.5, 10 and 15.
  col.Totals[1] = {30, 4, 3, 2};
}

TEST(LirnColTotals, TotalByKind) {
  struct Case {
    std::int32_t kind;
    std::int32_t rows;
    double expected;
  };
  const Case cases[] = {
      {ttNone, 5, 0},          {ttCalcNotShow, 5, 0}, {ttSum, 5, 30},
      {ttSumExist, 5, 30},     {ttSumVisible, 5, 30}, {ttAverage, 5, 6},
      {ttAverage, 0, 30},      {ttAverageExist, 5, 7.5}, {ttAverageNotNull, 5, 10},
      {ttAverageNotZero, 5, 15}, {ttCount, 5, 5},     {ttCountExist, 5, 4},
      {ttCountNotNull, 5, 3},  {ttCountNotZero, 5, 2},
  };
  // The row count comes from the caller and not from the column: ttAverage is 30 / 5 = 6, and with
  // no rows the sum comes back undivided.
  for (const Case& c : cases) {
    TCol col;
    Fill(col, ttSum);
    EXPECT_DOUBLE_EQ(GetTotalByKind(col, 1, c.rows, c.kind), c.expected) << c.kind;
    // The same through the column's own kind.
    col.TotalKind = static_cast<TTtlType>(c.kind);
    EXPECT_DOUBLE_EQ(GetTotal(col, 1, c.rows), c.expected) << c.kind;
  }
}

TEST(LirnColTotals, EmptyAccumulatorsAndMissingLevels) {
  TCol col;
  Fill(col, ttAverage);
  EXPECT_DOUBLE_EQ(GetTotal(col, 0, 0), 0);  // nothing added, no rows
  // Only Nulls arrived: counted as existing, never as not null.
  col.TotalKind = ttAverageNotNull;
  col.Totals[0] = {0, 3, 0, 0};
  EXPECT_DOUBLE_EQ(GetTotal(col, 0, 3), 0);
  // Kinds that print nothing keep their counts.
  col.TotalKind = ttCalcNotShow;
  EXPECT_DOUBLE_EQ(GetTotal(col, 1, 5), 0);
  EXPECT_DOUBLE_EQ(GetTotalByKind(col, 1, 5, ttCountExist), 4);
  // A level beyond the column's accumulators reads as empty.
  EXPECT_DOUBLE_EQ(GetTotalByKind(col, 7, 2, ttSum), 0);
  // ttCount needs no accumulator, so even an impossible level returns the 2 rows passed in.
  EXPECT_DOUBLE_EQ(GetTotalByKind(col, -1, 2, ttCount), 2);
}

TEST(LirnColTotals, ClearingSparesTheOuterLevels) {
  TCol col;
  col.Totals.assign(3, TTtlSum{5, 1, 1, 1});
  ClearTotals(col, 1);
  EXPECT_DOUBLE_EQ(col.Totals[0].Sum, 5);
  EXPECT_DOUBLE_EQ(col.Totals[1].Sum, 0);
  EXPECT_EQ(col.Totals[2].ExistCount, 0);
  col.Totals.assign(3, TTtlSum{5, 1, 1, 1});
  ClearTotalAt(col, 1);
  EXPECT_DOUBLE_EQ(col.Totals[0].Sum, 5);
  EXPECT_DOUBLE_EQ(col.Totals[1].Sum, 0);
  EXPECT_DOUBLE_EQ(col.Totals[2].Sum, 5);
  ClearTotalAt(col, 9);
  // ClearTotals works from the given level inwards. A level past the end changes nothing; -3
  // starts at level 0 and so clears them all.
  ClearTotals(col, 9);
  ClearTotals(col, -3);
  EXPECT_DOUBLE_EQ(col.Totals[0].Sum, 0);
}

TEST(LirnColWidths, AutomaticWidthFromTheSamples) {
  struct Case {
    double percent;
    std::vector<std::int32_t> samples;
    std::int32_t expected;
  };
  const Case cases[] = {
      {100, {3, 9, 5}, 9},
      {50, {3, 9, 5, 5}, 5},   // running shares 25, 75, 100
      {25, {3, 9, 5, 5}, 3},
      {76, {3, 9, 5, 5}, 9},
      {50, {}, 0},
      {100, {}, 0},
      {200, {4, 2}, 4},        // the walk ends first: the largest
  };
  // The result is the smallest width whose running share reaches the percent: in 3, 5, 5, 9 the
  // fives reach 75, so 76 takes 9. At 100 no histogram is made, so samples alone has to carry the
  // largest width.
  for (const Case& c : cases) {
    std::unique_ptr<TAutoWidths> histogram;
    std::int32_t samples = 0;
    for (std::int32_t w : c.samples) AddWidthSample(histogram, samples, c.percent, w);
    EXPECT_EQ(GetAutoWidth(histogram.get(), samples, c.percent), c.expected) << c.percent;
    if (c.percent == 100) {
      EXPECT_EQ(histogram, nullptr);
    }
  }
}

TEST(LirnColWidths, HistogramHoldsOneItemPerWidthAscending) {
  TAutoWidths histogram;
  for (std::int32_t w : {7, 3, 7, 12, 3, 3, 1}) histogram.Add(w);
  ASSERT_EQ(histogram.Count(), 4);
  const std::int32_t widths[] = {1, 3, 7, 12};
  const std::int32_t counts[] = {1, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(histogram.GetItem(i).Width, widths[i]);
    EXPECT_EQ(histogram.GetItem(i).Count, counts[i]);
  }
}

// -1 means not set. An unset width takes the minimum if there is one, as the 5 in the third case,
// and otherwise the default, as the 12 in the last.
TEST(LirnColWidths, ClampWidth) {
  struct Case {
    std::int32_t width, minWidth, maxWidth, defaultWidth, expected;
  };
  const Case cases[] = {
      {30, 5, 20, 12, 20}, {-1, -1, -1, 12, 12}, {-1, 5, -1, 12, 5},
      {3, 5, 20, 12, 5},   {10, 5, 20, 12, 10},  {-1, -1, 20, 12, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampWidth(c.width, c.minWidth, c.maxWidth, c.defaultWidth), c.expected)
        << c.width << " " << c.minWidth << " " << c.maxWidth;
}

// Row 0: a cell two rows high, then a cell over two columns; row 1: the two
// columns under it.
TCellDescs TallCellAndTwoBelow() {
  // After the column come row, width, rows and the cross number, which is -1 for a cell of no
  // cross.
  TCellDescs cells;
  cells.Add(nullptr, 0, 1, 2, -1, 0);
  cells.Add(nullptr, 0, 2, 1, 0, 0);
  cells.Add(nullptr, 1, 1, 1, -1, 0);
  cells.Add(nullptr, 1, 1, 1, -1, 0);
  return cells;
}

TEST(LirnCellDescs, LowerRowCellsFollowTheCellsReachingDown) {
  TCellDescs cells = TallCellAndTwoBelow();
  // Cell 0 takes slot 0 in both rows, so row 1 starts at slot 1, under the wide cell.
  cells.CalcSlots();
  EXPECT_EQ(cells.SlotCount, 3);
  EXPECT_EQ(cells.GetItem(0).FirstSlot, 0);
  EXPECT_EQ(cells.GetItem(0).LastSlot, 0);
  EXPECT_EQ(cells.GetItem(1).FirstSlot, 1);
  EXPECT_EQ(cells.GetItem(1).LastSlot, 2);
  EXPECT_EQ(cells.GetItem(2).FirstSlot, 1);
  EXPECT_EQ(cells.GetItem(2).LastSlot, 1);
  EXPECT_EQ(cells.GetItem(3).FirstSlot, 2);
  EXPECT_EQ(cells.GetItem(3).LastSlot, 2);
}

TEST(LirnCellDescs, RowHeightsAndTopOffsets) {
  TCellDescs cells = TallCellAndTwoBelow();
  cells.CalcSlots();
  // The cross of the row-0 cell has a head three lines high.
  cells.CalcRowHeights([](std::int32_t cross) { return cross == 0 ? 3 : 1; });
  // Row 0 is 3 high because of its cross cell and row 1 is 1 high, so the cell over both rows gets
  // 3 + 1 = 4 and the cells of row 1 start at 3.
  EXPECT_EQ(cells.RowCount, 2);
  ASSERT_EQ(cells.RowHeights.size(), 2u);
  EXPECT_EQ(cells.RowHeights[0], 3);
  EXPECT_EQ(cells.RowHeights[1], 1);
  EXPECT_EQ(cells.HeadHeight, 4);
  EXPECT_EQ(cells.GetItem(0).CellHeight, 4);  // two rows
  EXPECT_EQ(cells.GetItem(1).CellHeight, 3);
  EXPECT_EQ(cells.GetItem(2).CellHeight, 1);
  EXPECT_EQ(cells.GetItem(0).Top, 0);
  EXPECT_EQ(cells.GetItem(1).Top, 0);
  EXPECT_EQ(cells.GetItem(2).Top, 3);
  EXPECT_EQ(cells.GetItem(3).Top, 3);
}

TEST(LirnCellDescs, AWidenedCrossCellIsSpreadOverItsSlots) {
  TCellDescs cells = TallCellAndTwoBelow();
  cells.CalcSlots();
  cells.CalcCellWidths([](std::int32_t, std::int32_t) { return 2; });  // unchanged
  EXPECT_TRUE(cells.SlotWidths.empty());
  EXPECT_EQ(cells.GetItem(1).CellWidth, 2);
  // The extra width goes to the cell's last slot: slot 1 keeps 1 and slot 2 gets 5 - 1 = 4, which
  // also widens the cell below it. With the width equal to the slot count, as above, SlotWidths
  // stays empty.
  cells.CalcCellWidths([](std::int32_t, std::int32_t) { return 5; });
  ASSERT_EQ(cells.SlotWidths.size(), 3u);
  EXPECT_EQ(cells.SlotWidths[0], 1);
  EXPECT_EQ(cells.SlotWidths[1], 1);
  EXPECT_EQ(cells.SlotWidths[2], 4);
  EXPECT_EQ(cells.GetItem(1).CellWidth, 5);
  EXPECT_EQ(cells.GetItem(3).CellWidth, 4);
  EXPECT_EQ(cells.GetItem(0).CellWidth, 1);
}

TEST(LirnCellDescs, EmptyAndOddHeads) {
  TCellDescs none;
  none.CalcSlots();
  none.CalcRowHeights([](std::int32_t) { return 1; });
  none.CalcCellWidths([](std::int32_t, std::int32_t) { return 1; });
  EXPECT_EQ(none.SlotCount, 0);
  EXPECT_EQ(none.HeadHeight, 0);
  // A cell reaching past the last row and cells without width.
  TCellDescs odd;
  // Odd values are brought into range: width 0 still takes one slot, row -2 counts as row 0, and
  // five rows are cut to the single one there is.
  odd.Add(nullptr, 0, 0, 5, -1, 0);
  odd.Add(nullptr, -2, 3, 0, -1, 0);
  odd.CalcSlots();
  odd.CalcRowHeights([](std::int32_t) { return 1; });
  EXPECT_EQ(odd.RowCount, 1);
  EXPECT_EQ(odd.GetItem(0).CellHeight, 1);
  EXPECT_EQ(odd.GetItem(1).FirstSlot, 1);
}

}  // namespace
}  // namespace qel
