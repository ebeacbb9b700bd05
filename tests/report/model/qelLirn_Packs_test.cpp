#include "report/model/qelLirn_Packs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/engine/qelLirn_Keys.h"

namespace qel {
namespace {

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

TEST(LirnPacks, BetweenTextOfTheLastEntryThatDivides) {
  TPackField pack;
  EXPECT_EQ(PackBetweenText(pack, 1), "");
  pack.BetweenCount = 2;
  pack.BetweenSteps = {1, 2, 0};
  pack.BetweenTexts = {", ", "; ", "never"};
  EXPECT_EQ(PackBetweenText(pack, 1), ", ");
  EXPECT_EQ(PackBetweenText(pack, 2), "; ");
  EXPECT_EQ(PackBetweenText(pack, 3), ", ");
  pack.BetweenCount = 3;  // an entry of 0 elements never divides
  EXPECT_EQ(PackBetweenText(pack, 4), "; ");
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
  void SetUp() override {
    Save(2, {{&v2, 2, "a1"}});
    Save(1, {{&v1, 1, "G1"}, {&v2, 2, "a2"}});
    Save(1, {{&v1, 1, "G2"}, {&v2, 2, "b1"}});
    Save(0, {{&v1, 1, "end"}, {&v2, 2, "end"}});
  }
  void Save(std::int32_t level, std::vector<TOneSavePackVar> entries) {
    saved.Add(level).Entries = std::move(entries);
  }

  TDef v1{"V1", "", vkUser};
  TDef v2{"V2", "", vkUser};
  TSavePackVars saved;
};

TEST_F(LirnPackVars, EveryGroupThatBeginsGetsTheTextsSavedAtItsEnd) {
  RestorePackVars(saved, 0, 2);  // the first row
  EXPECT_EQ(v1.Value, "G1");
  EXPECT_EQ(v2.Value, "a1");
  EXPECT_EQ(saved.Cursor, 1);
  RestorePackVars(saved, 2, 2);  // the second level-2 group of G1
  EXPECT_EQ(v1.Value, "G1");
  EXPECT_EQ(v2.Value, "a2");
  RestorePackVars(saved, 1, 2);  // G2 begins
  EXPECT_EQ(v1.Value, "G2");
  EXPECT_EQ(v2.Value, "b1");
  EXPECT_EQ(saved.Cursor, 3);
}

TEST_F(LirnPackVars, LevelsWithoutVariablesLeaveTheCursor) {
  RestorePackVars(saved, 3, 2);
  EXPECT_EQ(saved.Cursor, 0);
  EXPECT_EQ(v1.Value, "");
  RestorePackVars(saved, 0, -1);
  EXPECT_EQ(saved.Cursor, 0);
  // Past the saved items nothing is read.
  saved.Cursor = 10;
  RestorePackVars(saved, 1, 2);
  EXPECT_EQ(v1.Value, "");
}

}  // namespace
}  // namespace qel
