/*
 * Checks how values of a group are packed into one text, and how texts saved at group ends come
 * back when the groups begin. The tests climb from single decisions, whether two neighbours form a
 * range and which text goes between elements, to whole rounds of restart, add and finish. A round
 * keeps its progress in a TPackState, which must be restarted before it is used again. Saved
 * variables are read through a cursor that the caller keeps, so the restore calls must follow the
 * order in which the groups were saved.
 */
#include "report/model/qelLirn_Packs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/engine/qelLirn_Keys.h"

namespace qel {
namespace {

// The sign of the range gives the direction, and every accepted pair here steps by exactly its
// range: 3 to 2 passes with -1 and fails with 1. Null counts as 0, so Null to 2 is a step of 2 and
// too wide for range 1. Texts that are not numbers need equal length and may differ by the code of
// the last character, as "ab" and "ac" do.
TEST(LirnPacks, WithinRange) {
  struct Case {
    Variant last, next;
    double range;
    bool expected;
  };
  const Case cases[] = {
      {Variant(1), Variant(2), 1, true},
      {Variant(1), Variant(3), 1, false},
      {Variant(3), Variant(2), 1, false},      // downwards with a positive range
      {Variant(3), Variant(2), -1, true},
      {Variant(3), Variant(3), 0, true},       // equal values
      {Variant(), Variant(1), 1, true},        // no value counts as 0
      {Variant::Null(), Variant(2), 1, false},
      {Variant(1.5), Variant(2.0), 0.5, true},
      {Variant("10"), Variant("11"), 1, true}, // texts that are numbers
      {Variant("10"), Variant("12"), 1, false},
      {Variant("11"), Variant("x"), 1, false}, // other length
      {Variant("11"), Variant("1x"), 1, false},// a number, then no number
      {Variant("ab"), Variant("ac"), 1, true}, // character codes
      {Variant("ab"), Variant("ad"), 1, false},
      {Variant("ab"), Variant("aa"), -1, true},
      {Variant("ab"), Variant("abc"), 5, false},
      {Variant(), Variant("a"), 1, false},     // no value, then a text: "" and "a"
      {Variant(5), Variant("x"), 1, false},    // a number, then no number
      {Variant(5), Variant("6"), 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackInRange(c.last, c.next, c.range), c.expected)
        << c.last.AsString() << " -> " << c.next.AsString() << " range " << c.range;
}

// Ten thousand nines are far beyond what a double can hold, so turning such a text into a number
// must not raise. For these pairs only the absence of an exception is checked; the result is left
// open.
TEST(LirnPacks, LongAndMixedValuesNeverRaise) {
  const std::string a(10000, 'a');
  std::string b = a;
  b.back() = 'b';
  EXPECT_TRUE(PackInRange(Variant(a), Variant(b), 1));
  EXPECT_FALSE(PackInRange(Variant(a), Variant(a + "a"), 1));
  const std::string digits(10000, '9');
  EXPECT_NO_THROW(PackInRange(Variant(digits), Variant(digits), 1));
  EXPECT_NO_THROW(PackInRange(Variant(digits), Variant(a), 1));
  EXPECT_NO_THROW(PackInRange(Variant(true), Variant("x"), 1));
  EXPECT_NO_THROW(PackInRange(Variant(3), Variant::Null(), 1));
}

// The entries are tried against the number of elements so far, and the last one that divides it
// wins. With steps 1 and 2, count 2 fits both and takes "; ", while count 3 fits only step 1 and
// takes ", ".
TEST(LirnPacks, BetweenTextOfTheLastEntryThatDivides) {
  TPackField pack;
  EXPECT_EQ(PackBetweenText(pack, 1), "");
  pack.BetweenCount = 2;
  pack.BetweenSteps = {1, 2, 0};
  pack.BetweenTexts = {", ", "; ", "never"};
  EXPECT_EQ(PackBetweenText(pack, 1), ", ");
  EXPECT_EQ(PackBetweenText(pack, 2), "; ");
  EXPECT_EQ(PackBetweenText(pack, 3), ", ");
  // The zero step is now within the count, so it has to be skipped before any modulo, which is
  // undefined for a zero divisor.
  pack.BetweenCount = 3;  // an entry of 0 elements never divides
  EXPECT_EQ(PackBetweenText(pack, 4), "; ");
  // A step of -1 would divide 3 arithmetically and yield "never". The empty result shows that
  // negative steps are skipped as well.
  pack.BetweenSteps = {2, 0, -1};
  EXPECT_EQ(PackBetweenText(pack, 3), "");
  EXPECT_EQ(PackBetweenText(pack, 4), ", ");
  pack.BetweenCount = 99;  // never read past the three entries
  EXPECT_EQ(PackBetweenText(pack, 6), ", ");
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The preparation pass over two level-1 groups, the first with two level-2
// groups, the second with one: each group end saved its level and the
// deeper ones.
class LirnPackVars : public ::testing::Test {
protected:
  // The saves stand in the order in which the groups ended: item 0 closes a1, item 1 closes a2
  // together with G1, item 2 closes b1 with G2, and item 3 closes the whole run.
  void SetUp() override {
    Save(2, {{&v2, 2, "a1"}});
    Save(1, {{&v1, 1, "G1"}, {&v2, 2, "a2"}});
    Save(1, {{&v1, 1, "G2"}, {&v2, 2, "b1"}});
    Save(0, {{&v1, 1, "end"}, {&v2, 2, "end"}});
  }
  // The entries point at v1 and v2 of the fixture, so a restore writes straight into these two
  // members.
  void Save(std::int32_t level, std::vector<TOneSavePackVar> entries) {
    saved.Add(level).Entries = std::move(entries);
  }

  TDef v1{"V1", "", vkUser};
  TDef v2{"V2", "", vkUser};
  TSavePackVars saved;
  std::int32_t cursor = 0;
};

// The first row needs V2 from item 0 but V1 from item 1, because G1 was saved only when it ended.
// That look ahead must not take "a2" along, and the cursor moves past item 0 only. Each later call
// here uses one more item.
TEST_F(LirnPackVars, EveryGroupThatBeginsGetsTheTextsSavedAtItsEnd) {
  RestorePackVars(saved, cursor, 0, 2);  // the first row
  EXPECT_EQ(v1.Value, "G1");
  EXPECT_EQ(v2.Value, "a1");
  EXPECT_EQ(cursor, 1);
  RestorePackVars(saved, cursor, 2, 2);  // the second level-2 group of G1
  EXPECT_EQ(v1.Value, "G1");
  EXPECT_EQ(v2.Value, "a2");
  RestorePackVars(saved, cursor, 1, 2);  // G2 begins
  EXPECT_EQ(v1.Value, "G2");
  EXPECT_EQ(v2.Value, "b1");
  EXPECT_EQ(cursor, 3);
}

// Level 3 is deeper than the last level 2, and -1 means that no level has variables. If the cursor
// moved in these cases, later groups would get the texts of their successors.
TEST_F(LirnPackVars, LevelsWithoutVariablesLeaveTheCursor) {
  RestorePackVars(saved, cursor, 3, 2);
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(v1.Value, "");
  RestorePackVars(saved, cursor, 0, -1);
  EXPECT_EQ(cursor, 0);
  // Past the saved items nothing is read.
  cursor = 10;
  RestorePackVars(saved, cursor, 1, 2);
  EXPECT_EQ(v1.Value, "");
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// A pack that glues its elements with ", " after every element.
TPackField GluingPack() {
  TPackField pack;
  pack.JoinedText = true;
  pack.BetweenCount = 1;
  pack.BetweenSteps = {1, 0, 0};
  pack.BetweenTexts = {", ", "", ""};
  return pack;
}

// Runs one full round. Each value goes both into the running total and into the text, so the same
// helper serves packs that join texts and packs that only compute.
std::string Glue(const TPackField& pack, const std::vector<Variant>& values,
                 const TPackWriters& writers = {}) {
  TPackState state;
  PackRestart(pack, state);
  for (const Variant& value : values) {
    PackAccumulate(pack, state, state.Accumulated, value);
    PackAddValue(pack, state, value, writers);
  }
  return PackFinish(pack, state, writers);
}

TEST(LirnPackGlue, ValuesGlueByTheRulesOfThePack) {
  struct Case {
    const char* name;
    void (*set)(TPackField&);
    std::vector<Variant> values;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", [](TPackField&) {}, {Variant(1), Variant(2)}, "1, 2"},
      {"range 1",
       [](TPackField& p) {
         // 2 and 3 extend the range begun by 1, 5 is too far and opens a new one, and 9 stays
         // single and gets no dash.
         p.RangeMode = true;
         p.RangeDiff = 1;
       },
       {Variant(1), Variant(2), Variant(3), Variant(5), Variant(6), Variant(9)},
       "1-3, 5-6, 9"},
      {"equal hide near", [](TPackField& p) { p.EqualHide = ehNear; },
       {Variant("a"), Variant("a"), Variant("b"), Variant("a")}, "a, b, a"},
      {"equal hide all", [](TPackField& p) { p.EqualHide = ehAll; },
       {Variant("a"), Variant("a"), Variant("b"), Variant("a")}, "a, b"},
      {"empty hide", [](TPackField& p) { p.SkipEmpty = true; },
       {Variant("a"), Variant(""), Variant("b")}, "a, b"},
      {"empty kept", [](TPackField&) {}, {Variant("a"), Variant(""), Variant("b")}, "a, , b"},
      {"empty hide first", [](TPackField& p) { p.SkipEmpty = true; },
       {Variant(""), Variant("b")}, "b"},
      {"first and last",
       [](TPackField& p) {
         // Only the ends survive: 7 is dropped although no range step is set. With a single value
         // the two ends coincide and it is written once.
         p.FirstAndLast = true;
         p.RangeMode = true;
       },
       {Variant(4), Variant(7), Variant(9)}, "4-9"},
      {"first and last of one", [](TPackField& p) { p.FirstAndLast = p.RangeMode = true; },
       {Variant(4)}, "4"},
      {"inverse", [](TPackField& p) { p.InverseOrder = true; },
       {Variant("x"), Variant("y"), Variant("z")}, "z, y, x"},
      {"inverse ranges",
       [](TPackField& p) {
         // Ranges are still found in the order of arrival, 1 to 2 and then 5. Turning round puts
         // the newest in front and also swaps the ends of a range.
         p.InverseOrder = p.RangeMode = true;
         p.RangeDiff = 1;
       },
       {Variant(1), Variant(2), Variant(5)}, "5, 2-1"},
      {"range over texts",
       [](TPackField& p) {
         p.RangeMode = true;
         p.RangeDiff = 1;
       },
       {Variant("10"), Variant("11"), Variant("x")}, "10-11, x"},
      {"in-range separator",
       [](TPackField& p) {
         p.RangeMode = true;
         p.RangeDiff = 1;
         p.RangeSep = "..";
       },
       {Variant(1), Variant(2)}, "1..2"},
      {"between every 2",
       [](TPackField& p) {
         // After a and b the count is 2, so "|" comes before c. Four divides too, but no element
         // follows d, so the text does not end in a separator.
         p.BetweenSteps = {2, 0, 0};
         p.BetweenTexts = {"|", "", ""};
       },
       {Variant("a"), Variant("b"), Variant("c"), Variant("d")}, "ab|cd"},
      {"no text packing",
       [](TPackField& p) {
         // Without JoinedText the other modes have no effect and nothing is written.
         p.JoinedText = false;
         p.EqualHide = ehAll;
         p.RangeMode = true;
         p.RangeDiff = 1;
       },
       {Variant(1), Variant(2)}, ""},
  };
  for (const Case& c : cases) {
    TPackField pack = GluingPack();
    c.set(pack);
    EXPECT_EQ(Glue(pack, c.values), c.expected) << c.name;
  }
}

TEST(LirnPackGlue, StartFinalAndTheColumnsCell) {
  TPackField pack = GluingPack();
  TPackWriters writers;
  writers.Start = [] { return std::string("("); };
  writers.Final = [] { return std::string(")"); };
  writers.Element = [](const Variant& v) { return "#" + v.AsString(); };
  EXPECT_EQ(Glue(pack, {Variant(1), Variant(2)}, writers), "(#1, #2)");
  EXPECT_EQ(Glue(pack, {}, writers), "");  // nothing added: no START, no FINAL

  // An average of the range column's values, written as its cell.
  TPackField average;
  // This pack joins no texts: (2 + 4 + 9) / 3 = 5 is accumulated and passed once to the Cell
  // writer at the end. In the sum below the nulls add nothing, so 2 + 3 gives 5 as well.
  average.Kind = ftAverage;
  TPackWriters cell;
  cell.Cell = [](const Variant& v) { return "cell:" + v.AsString(); };
  EXPECT_EQ(Glue(average, {Variant(2), Variant(4), Variant(9)}, cell), "cell:5");
  TPackField sum;
  sum.Kind = ftSum;
  EXPECT_EQ(Glue(sum, {Variant::Null(), Variant(2), Variant::Null(), Variant(3)}, cell),
            "cell:5");
  TPackField first;  // ftFirst keeps the first value
  EXPECT_EQ(Glue(first, {Variant(7), Variant(8)}, cell), "cell:7");
}

TEST(LirnPackGlue, RestartBeginsANewRound) {
  TPackField pack = GluingPack();
  pack.EqualHide = ehAll;
  TPackState state;
  for (const char* v : {"a", "b"}) PackAddValue(pack, state, Variant(v), {});
  EXPECT_EQ(PackFinish(pack, state, {}), "a, b");
  // Without this, a and b would still count as seen, and the second round would hide both.
  PackRestart(pack, state);
  EXPECT_TRUE(state.Seen.empty());
  for (const char* v : {"b", "a"}) PackAddValue(pack, state, Variant(v), {});
  EXPECT_EQ(PackFinish(pack, state, {}), "b, a");
}

// Seen must grow with the distinct values, not with the rows, or long groups would cost memory and
// time. ValueCount still counts the hidden repeats.
TEST(LirnPackGlue, ManyEqualValuesKeepOneSeenEach) {
  TPackField pack = GluingPack();
  pack.EqualHide = ehAll;
  TPackState state;
  for (int i = 0; i < 100000; ++i) PackAddValue(pack, state, Variant(i % 3), {});
  EXPECT_EQ(state.Seen.size(), 3u);
  EXPECT_EQ(state.ValueCount, 100000);
  EXPECT_EQ(PackFinish(pack, state, {}), "0, 1, 2");
}

}  // namespace
}  // namespace qel
