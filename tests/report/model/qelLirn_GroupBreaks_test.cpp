/*
 * Drives ChangeGroup row by row and checks which grouping levels break, in what order they close,
 * and what happens to counters, totals and padding. Feed moves the column values on, runs the
 * group step from the second row, then counts the row in each level. The step acts through the
 * callbacks in TGroupBreakSteps, which here only record their calls, so a test compares those
 * lists with the expected order. Level 0 stands for the whole part and exists from the start, so
 * the first added level is 1.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {
namespace {

// A part with grouping levels over hand-fed rows: each row's values go into
// the group columns, the group step runs, and the row is counted as the
// engine's CountRow would.
class LirnGroupBreaks : public ::testing::Test {
protected:
  // The callbacks do no work of their own: no rows are really padded and no totals are printed.
  // CloseLevel reads the first column, so a test in which a level closes needs at least one.
  void SetUp() override {
    steps.PadRows = [this](std::int32_t rows) { padded.push_back(rows); };
    steps.CloseLevel = [this](std::int32_t level) {
      closed.push_back(level);
      // The tails see the ended group's last row.
      tailValues.push_back(part.FCols.GetItem(0)->CurValue->AsString());
    };
    steps.FireLevelEvent = [this](std::int32_t level, bool last) {
      fired.push_back(level);
      firedLast.push_back(last);
    };
  }

  // Totals gets one entry for each level present now. A test that adds levels afterwards and uses
  // their totals has to resize it.
  TCol& AddCol() {
    TCol& col = part.FCols.Add();
    col.Totals.assign(static_cast<size_t>(part.FGroupBys.Count()), TTtlSum{});
    return col;
  }
  // A null column makes a level without group fields, as the each-row test needs. The reference is
  // held while further levels are added, so the collection must keep its items in place.
  TGroupBy& AddLevel(TCol* groupCol) {
    TGroupBy& level = part.FGroupBys.Add();
    if (groupCol) level.GroupCols.push_back(groupCol);
    return level;
  }

  // Feeds one row; the answer is the changed level (-1: no break).
  std::int32_t Feed(const std::vector<Variant>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      TCol& col = *part.FCols.GetItem(static_cast<int>(i));
      // The old value has to be saved before it is overwritten, because a break is the difference
      // between the two. The first row has no predecessor, so it is neither compared nor passed to
      // ChangeGroup.
      if (rows > 0) col.PrevValue = col.Value;
      col.Value = values[i];
    }
    std::int32_t changed = -1;
    if (rows > 0) {
      ChangeGroup(part, true, subRows, steps);
      changed = part.FChangedLevel;
    }
    actions.push_back(part.FPartRowAction);
    for (int l = 0; l < part.FGroupBys.Count(); ++l) {
      TGroupBy& level = *part.FGroupBys.GetItem(l);
      // Counting comes after the group step, so a level reset by a break stands at 1 once its
      // first row has been fed.
      for (auto& counter : level.RowCounters) ++counter;
      level.HasExistRows = level.HasVisibleRows = true;
    }
    ++subRows;
    ++rows;
    return changed;
  }

  TReportPartData part;
  TGroupBreakSteps steps;
  // Handed to ChangeGroup, which resets it at a break. rows, by contrast, runs on over the whole
  // test.
  std::int32_t subRows = 0;
  int rows = 0;
  std::vector<std::int32_t> padded, closed, fired;
  std::vector<bool> firedLast;
  std::vector<std::string> tailValues;
  std::vector<TRowHideType> actions;
};

TEST_F(LirnGroupBreaks, NullsAreEqualAndAValueAfterNullBreaks) {
  TCol& field = AddCol();
  AddLevel(&field);
  EXPECT_EQ(Feed({Variant::Null()}), -1);
  EXPECT_EQ(Feed({Variant::Null()}), -1);
  EXPECT_EQ(Feed({Variant(1)}), 1);
  EXPECT_EQ(Feed({Variant(1)}), -1);
  EXPECT_EQ(Feed({Variant::Null()}), 1);
  EXPECT_EQ(Feed({Variant("1")}), 1);
}

TEST_F(LirnGroupBreaks, AnOuterChangeClosesInnerLevelsFirstAndFiresOnlyTheOuter) {
  TCol& outer = AddCol();
  TCol& inner = AddCol();
  AddLevel(&outer);
  AddLevel(&inner);
  // The columns were made when only level 0 existed, so room for levels 1 and 2 is added here.
  outer.Totals.resize(3);
  inner.TotalKind = ttSum;
  inner.Totals.resize(3);
  part.FOutputPass = true;
  part.FBreaksOn = true;
  Feed({Variant("n"), Variant("x")});
  Feed({Variant("n"), Variant("y")});
  EXPECT_EQ(closed, (std::vector<std::int32_t>{2}));
  // Feed does not add to totals, so they are filled by hand to show that closing clears them.
  inner.Totals[1].Sum = inner.Totals[2].Sum = 5;
  // The inner value stays "y", yet level 2 closes as well, because its group cannot outlive the
  // outer one. The event fires once, for level 1.
  EXPECT_EQ(Feed({Variant("s"), Variant("y")}), 1);
  EXPECT_EQ(closed, (std::vector<std::int32_t>{2, 2, 1}));
  EXPECT_EQ(fired, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(firedLast, (std::vector<bool>{false, false}));
  // The tails showed the last row of the ended group; the current row is back.
  EXPECT_EQ(tailValues.back(), "n");
  EXPECT_EQ(outer.CurValue, &outer.Value);
  EXPECT_EQ(outer.CurValue->AsString(), "s");
  // The closed levels' accumulators were cleared, the whole part's kept.
  EXPECT_DOUBLE_EQ(inner.Totals[1].Sum, 0);
  EXPECT_DOUBLE_EQ(inner.Totals[2].Sum, 0);
  EXPECT_EQ(part.FSaveTtlsCursor, 2);
}

// Two inner breaks bring level 2 to group 3, while its second number, which started at 0, counts
// the 2 ended groups that had existing rows. The fourth row changes only the outer value: level 1
// moves to group 2 and level 2 starts again at 1. Level 0 keeps counting to 4.
TEST_F(LirnGroupBreaks, CountersRestartForTheChangedAndInnerLevels) {
  TCol& outer = AddCol();
  TCol& inner = AddCol();
  TGroupBy& level1 = AddLevel(&outer);
  TGroupBy& level2 = AddLevel(&inner);
  level1.GroupNums = level2.GroupNums = {1, 0, 0};
  Feed({Variant(1), Variant(1)});
  Feed({Variant(1), Variant(2)});
  Feed({Variant(1), Variant(3)});
  EXPECT_EQ(level2.GroupNums[0], 3);
  EXPECT_EQ(level2.GroupNums[1], 2);
  EXPECT_EQ(level1.RowCounters, (std::array<std::int32_t, 3>{3, 3, 3}));
  EXPECT_EQ(level2.RowCounters, (std::array<std::int32_t, 3>{1, 1, 1}));
  Feed({Variant(2), Variant(3)});
  EXPECT_EQ(level1.GroupNums[0], 2);
  EXPECT_EQ(level2.GroupNums[0], 1);
  EXPECT_EQ(level1.RowCounters, (std::array<std::int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(part.FGroupBys.GetItem(0)->RowCounters, (std::array<std::int32_t, 3>{4, 4, 4}));
}

// With a limit of 3 and equal values throughout, the new-group action breaks at rows 4 and 7. The
// hide action never breaks and marks rows 4 to 7 as hidden.
TEST_F(LirnGroupBreaks, MaxAndMinLimitTheGroups) {
  struct Case {
    TRowGrpConstrAction action;
    std::vector<std::int32_t> changed;  // per row
    std::vector<TRowHideType> actions;
  } cases[] = {
      {rgaNewGroup,
       {-1, -1, -1, 1, -1, -1, 1},
       {rhtNone, rhtNone, rhtNone, rhtNone, rhtNone, rhtNone, rhtNone}},
      {rgaHide,
       {-1, -1, -1, -1, -1, -1, -1},
       {rhtNone, rhtNone, rhtNone, rhtHide, rhtHide, rhtHide, rhtHide}},
  };
  for (const Case& c : cases) {
    // Level 0 is kept while the added level goes together with the column its GroupCols points to.
    // Setting rows to 0 makes the next row a first row again.
    part.FGroupBys.DeleteFrom(1);
    part.FCols.Clear();
    rows = subRows = 0;
    actions.clear();
    TCol& field = AddCol();
    TGroupBy& level = AddLevel(&field);
    level.MaxCount = 3;
    level.MaxAction = c.action;
    std::vector<std::int32_t> changed;
    for (int r = 0; r < 7; ++r) changed.push_back(Feed({Variant(7)}));
    EXPECT_EQ(changed, c.changed) << c.action;
    EXPECT_EQ(actions, c.actions) << c.action;
  }
}

// The missing rows are worked out when the group ends: 5 - 3 = 2 for the first group and 5 - 1 = 4
// for the single row of value 2. The last group gets no padding because nothing ends it.
TEST_F(LirnGroupBreaks, AShortGroupIsPadded) {
  TCol& field = AddCol();
  TGroupBy& level = AddLevel(&field);
  level.MinCount = 5;
  part.FDeepestMinMaxLevel = 1;
  for (int r = 0; r < 3; ++r) Feed({Variant(1)});
  EXPECT_EQ(subRows, 3);
  Feed({Variant(2)});
  EXPECT_EQ(padded, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(subRows, 1);  // reset at the break, then counted
  for (int r = 0; r < 5; ++r) Feed({Variant(3)});
  EXPECT_EQ(padded, (std::vector<std::int32_t>{2, 4}));
}

TEST_F(LirnGroupBreaks, EachRowBreaksAtEveryRow) {
  TGroupBy& level = AddLevel(nullptr);
  level.GroupFields = "EACHROW";
  // The break comes from this level number and not from a value, so equal rows still break, except
  // the first.
  part.FGroupBys.EachRowLevel = 1;
  AddCol();
  EXPECT_EQ(Feed({Variant(1)}), -1);
  EXPECT_EQ(Feed({Variant(1)}), 1);
  EXPECT_EQ(Feed({Variant(1)}), 1);
}

TEST_F(LirnGroupBreaks, NewHeadByBreaksAndTotalsBeforeHeads) {
  TCol& field = AddCol();
  field.TotalKind = ttSum;
  AddLevel(&field);
  field.Totals.resize(2);
  part.FNewHeadByLevel = 1;
  part.FTotalsFirst = true;
  TSaveTtls saved;
  // The part holds a plain pointer to a local object here. It is cleared at the end of the test
  // because the part lives longer than the object.
  part.FSaveTtls = &saved;
  std::vector<std::int32_t> tables;
  steps.NewTable = [&](std::int32_t level) { tables.push_back(level); };
  Feed({Variant(1)});
  // The sum of the ending group must be in place before the next row, since the break saves it
  // together with the group's row count of 1.
  field.Totals[1].Sum = 4;
  Feed({Variant(2)});
  EXPECT_EQ(part.FNewHeadByBreakLevel, 1);
  EXPECT_EQ(tables, (std::vector<std::int32_t>{1}));
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved.GetItem(0)->Level, 1);
  EXPECT_EQ(saved.GetItem(0)->Rows[0], 1);
  EXPECT_DOUBLE_EQ(saved.GetItem(0)->Entries[0].Total.Sum, 4);
  part.FSaveTtls = nullptr;
}

// The step stops after closing level 2 and remembers level 1 as the next one to close. The event
// for level 1 has already fired by then, so the resumed call closes the level without firing
// again. That call bypasses Feed, so no values move and no row is counted.
TEST_F(LirnGroupBreaks, ContinueNextPartInterruptsAndResumes) {
  TCol& outer = AddCol();
  TCol& inner = AddCol();
  AddLevel(&outer);
  TGroupBy& level2 = AddLevel(&inner);
  level2.ContinueNextPart = true;
  part.FOutputPass = true;
  part.FBreaksOn = true;
  Feed({Variant(1), Variant(1)});
  Feed({Variant(2), Variant(2)});
  EXPECT_EQ(closed, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(fired, (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(part.FResumePending);
  EXPECT_EQ(part.FResumeLevel, 1);
  EXPECT_TRUE(ChangeGroup(part, false, subRows, steps));
  EXPECT_EQ(closed, (std::vector<std::int32_t>{2, 1}));
  EXPECT_FALSE(part.FResumePending);
  EXPECT_EQ(fired.size(), 1u);  // the resumed step fires nothing
}

// The padding must be computed without leaving the 32-bit range: 2147483647 - 100000 = 2147383647.
TEST_F(LirnGroupBreaks, HugeLimitsAndManyRowsDoNotOverflow) {
  TCol& field = AddCol();
  TGroupBy& level = AddLevel(&field);
  level.MaxCount = INT_MAX;
  level.MinCount = INT_MAX;
  for (int r = 0; r < 100000; ++r) ASSERT_EQ(Feed({Variant(1)}), -1);
  Feed({Variant(2)});
  ASSERT_EQ(padded.size(), 1u);
  EXPECT_EQ(padded[0], INT_MAX - 100000);
}

// All 10000 levels share one column, so they change together and the outermost, 1, is reported.
// The innermost restarts at group 1 because a level above it broke. Totals needs 10001 entries,
// counting level 0.
TEST_F(LirnGroupBreaks, ManyLevels) {
  TCol& field = AddCol();
  for (int i = 0; i < 10000; ++i) AddLevel(&field);
  field.Totals.resize(10001);
  Feed({Variant(1)});
  EXPECT_EQ(Feed({Variant(2)}), 1);
  EXPECT_EQ(part.FGroupBys.GetItem(10000)->GroupNums[0], 1);
}

}  // namespace
}  // namespace qel
