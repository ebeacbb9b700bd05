#include "report/model/qelLirn_SaveTtls.h"

#include <gtest/gtest.h>

#include "report/model/qelLirn_Cols.h"

namespace qel {
namespace {

// A part with two grouping levels (accumulators 0..2): a summed column, a
// column without total, and an averaged one.
class LirnSavedTotals : public ::testing::Test {
protected:
  void SetUp() override {
    for (TTtlType kind : {ttSum, ttNone, ttAverage}) {
      TCol& col = cols.Add();
      col.TotalKind = kind;
      col.Totals.assign(3, TTtlSum{});
    }
    sum = cols.GetItem(0);
    plain = cols.GetItem(1);
    average = cols.GetItem(2);
    sum->Value = Variant(1);
    plain->Value = Variant("text");
    average->Value = Variant(2);
  }

  // One innermost group ends: its sums go to the saved totals.
  void EndGroup(double s, double a, std::int32_t changedLevel, std::int32_t rows) {
    sum->Totals[2] = {s, rows, rows, rows};
    average->Totals[2] = {a, a == 0 ? 0 : rows, a == 0 ? 0 : rows, a == 0 ? 0 : rows};
    SaveLevelTotals(cols, saved, changedLevel, 2, {rows, rows, rows});
    ClearTotalAt(*sum, 2);
    ClearTotalAt(*average, 2);
  }

  TCols cols;
  TSaveTtls saved;
  TCol* sum = nullptr;
  TCol* plain = nullptr;
  TCol* average = nullptr;
};

TEST_F(LirnSavedTotals, AHeadShowsTheTotalsOfTheGroupItBegins) {
  EndGroup(10, 3, 2, 2);
  EndGroup(20, 0, 2, 3);  // the averaged column stayed empty: no entry
  EndGroup(5, 9, 1, 1);
  ASSERT_EQ(saved.Count(), 3);
  EXPECT_EQ(saved.GetItem(0)->Entries.size(), 2u);
  EXPECT_EQ(saved.GetItem(1)->Entries.size(), 1u);
  EXPECT_EQ(saved.GetItem(1)->Entries[0].Column, sum);

  // Values and accumulators in the middle of the output pass.
  sum->Totals[1] = {7, 1, 1, 1};
  TLevelRows shown{};
  BeginLevelTotals(cols, saved, 0, 1, shown, false, -1);
  EXPECT_EQ(shown, (TLevelRows{6, 6, 6}));
  EXPECT_DOUBLE_EQ(sum->Totals[1].Sum, 35);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 35);
  // Divided by the saved all-row counts: 12 / 6.
  EXPECT_DOUBLE_EQ(average->CurValue->AsDouble(), 2);
  EXPECT_EQ(plain->CurValue, &plain->Value);
  EndLevelTotals(cols, saved, 1);
  EXPECT_DOUBLE_EQ(sum->Totals[1].Sum, 7);
  EXPECT_EQ(sum->Totals[1].ExistCount, 1);
  EXPECT_EQ(sum->CurValue, &sum->Value);
  EXPECT_EQ(average->CurValue, &average->Value);
  EXPECT_EQ(sum->Value.AsInteger(), 1);

  // The level-2 group at the cursor is the first innermost group alone; the
  // whole part (level 0) takes every item.
  BeginLevelTotals(cols, saved, 0, 2, shown, false, -1);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 10);
  EndLevelTotals(cols, saved, 2);
  BeginLevelTotals(cols, saved, 0, 0, shown, false, -1);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 35);
  EXPECT_EQ(shown[0], 6);
  EndLevelTotals(cols, saved, 0);
  // Further on, the second level-1 group is the last item.
  BeginLevelTotals(cols, saved, 2, 1, shown, false, -1);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 5);
  EXPECT_DOUBLE_EQ(average->CurValue->AsDouble(), 9);
  EndLevelTotals(cols, saved, 1);
}

TEST_F(LirnSavedTotals, FlatOdsShowsNullBesideTheTotalsButInTheCaption) {
  EndGroup(10, 4, 1, 2);
  TCol& caption = cols.Add();
  caption.Value = Variant("Region");
  TLevelRows shown{};
  BeginLevelTotals(cols, saved, 0, 1, shown, true, 3);
  EXPECT_TRUE(plain->CurValue->IsNull());
  EXPECT_EQ(caption.CurValue, &caption.Value);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 10);
  EndLevelTotals(cols, saved, 1);
  EXPECT_EQ(plain->CurValue->AsString(), "text");
}

TEST_F(LirnSavedTotals, NoItemsAndShortColumns) {
  TLevelRows shown{9, 9, 9};
  sum->Totals[1] = {4, 1, 1, 1};
  BeginLevelTotals(cols, saved, 0, 1, shown, false, -1);
  EXPECT_EQ(shown, (TLevelRows{0, 0, 0}));
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 0);
  EndLevelTotals(cols, saved, 1);
  EXPECT_DOUBLE_EQ(sum->Totals[1].Sum, 4);
  // A level the columns have no accumulator for reads as empty.
  EndGroup(3, 0, 1, 1);
  BeginLevelTotals(cols, saved, 0, 5, shown, false, -1);
  EXPECT_DOUBLE_EQ(sum->CurValue->AsDouble(), 0);
  EndLevelTotals(cols, saved, 5);
  EXPECT_EQ(sum->CurValue, &sum->Value);
}

TEST(LirnSaveRowSpans, ANewRunBecomesTheCurrentOne) {
  TSaveRowSpans spans;
  EXPECT_EQ(spans.Current(), nullptr);
  spans.Add(false, 2);
  TSaveRowSpan& second = spans.Add(true, 3);
  EXPECT_EQ(spans.Current(), &second);
  EXPECT_EQ(second.RowCount, 1);
  EXPECT_EQ(second.Height, 3);
  EXPECT_TRUE(second.Flag);
  EXPECT_EQ(spans.GetItem(0)->Height, 2);
  EXPECT_EQ(spans.GetItem(2), nullptr);
}

}  // namespace
}  // namespace qel
