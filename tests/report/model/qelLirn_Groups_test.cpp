/*
 * Checks the group level helpers that work without a run: the rules that drop or hide a head or
 * tail when there are few rows, the slots that hold a level's texts, the search for head layers
 * and the standard caption. Levels are filled by hand, and formats are made-up addresses that the
 * tests only compare. Layers are numbered in the order they are written, and the same numbers
 * serve as bit positions in the rule masks and as bounds in the layer search.
 */
#include "report/model/qelLirn_Groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qel {
namespace {

// A mask has the bit 1 << layer for each layer it covers. 0x1F is bits 0 to 4 and 0x7C0 is bits 6
// to 10; bit 5 belongs to neither.
constexpr std::uint32_t AllHead = 0x1F;   // HText1 .. HText2
constexpr std::uint32_t AllTail = 0x7C0;  // TText1 .. TText2

TEST(LirnRowsLess, NoRuleWritesTheHead) {
  TGroupBy level;
  // Both outputs start with values that cannot be the answer, which proves that the check sets
  // them even when no rule applies.
  std::uint32_t parts = 99;
  TRowHideType action = rhtShow;
  EXPECT_TRUE(CheckHeadRowsLess(level, 0, 0, parts, action));
  EXPECT_EQ(action, rhtNone);
  EXPECT_EQ(parts, 0u);
  EXPECT_TRUE(CheckTailRowsLess(level, 0, 0, parts, action));
  EXPECT_EQ(action, rhtNone);
}

TEST(LirnRowsLess, RulesByCount) {
  struct Case {
    const char* name;
    bool tail;
    std::int32_t exist, visible;
    bool expected;
    TRowHideType action;
    std::uint32_t parts;
  };
  // Head: existing rows below 3 hide the head row; visible rows below 2
  // delete the whole head, below 5 hide the texts. Tail: existing rows below
  // 3 (the first rule sees the count minus 1) hide the tail row.
  TGroupBy level;
  // A rule holds its action, its limit and the mask of layers it touches, and applies when the
  // count is strictly below the limit. Its index decides what it looks at: 0 is for existing rows
  // in the head, 2 and 3 for visible rows in the head, 4 and 5 for existing rows in the tail.
  level.RowsLessRules[0] = {rhtHide, 3, 1u << glHHead};
  level.RowsLessRules[2] = {rhtDel, 2, AllHead};
  level.RowsLessRules[3] = {rhtHide, 5, (1u << glHText1) | (1u << glHText2)};
  level.RowsLessRules[4] = {rhtHide, 3, 1u << glTHead};
  level.RowsLessRules[5] = {rhtDel, 4, AllTail};
  const Case cases[] = {
      // The visible-row rules win over the existing-row rules.
      {"head, 1 visible", false, 1, 1, false, rhtDel, AllHead},
      {"head, 3 visible", false, 1, 3, true, rhtHide, (1u << glHText1) | (1u << glHText2)},
      {"head, 6 visible", false, 1, 6, true, rhtNone, 0},
      // The tail has only existing-row rules.
      {"tail, 3 existing", true, 3, 0, true, rhtHide, 1u << glTHead},
      {"tail, 4 existing", true, 4, 0, true, rhtNone, 0},
      {"tail, 2 existing", true, 2, 9, true, rhtHide, 1u << glTHead},
  };
  // Three visible rows pass the limit 2 and fall below 5, so the texts are hidden. With six
  // visible rows nothing happens, although the one existing row is below the limit 3 of rule 0:
  // visible-row rules shut that one out. Three existing rows in the tail reach the first rule as
  // 2, below 3, and it wins over the second, which 3 < 4 would also meet. Four arrive as 3 and
  // match neither.
  for (const Case& c : cases) {
    std::uint32_t parts = 0;
    TRowHideType action = rhtNone;
    const bool written = c.tail ? CheckTailRowsLess(level, c.exist, c.visible, parts, action)
                                : CheckHeadRowsLess(level, c.exist, c.visible, parts, action);
    EXPECT_EQ(written, c.expected) << c.name;
    EXPECT_EQ(action, c.action) << c.name;
    EXPECT_EQ(parts, c.parts) << c.name;
  }
  // The second tail rule compares the count itself.
  TGroupBy second;
  // Limit 1 keeps the first rule out of the way, since 3 existing rows reach it as 2. The second
  // then sees 3 < 4 and deletes the whole tail, while 4 < 4 fails and the tail is written.
  second.RowsLessRules[4] = {rhtHide, 1, 1u << glTHead};
  second.RowsLessRules[5] = {rhtDel, 4, AllTail};
  std::uint32_t parts = 0;
  TRowHideType action = rhtNone;
  EXPECT_FALSE(CheckTailRowsLess(second, 3, 0, parts, action));
  EXPECT_TRUE(CheckTailRowsLess(second, 4, 0, parts, action));
  EXPECT_EQ(action, rhtNone);
  // Existing-row head rules alone.
  TGroupBy existing;
  // The mask leaves out bit 0, the first text. Because one layer survives the deletion, the head
  // still counts as written and the result is true.
  existing.RowsLessRules[0] = {rhtDel, 2, AllHead & ~1u};
  EXPECT_TRUE(CheckHeadRowsLess(existing, 1, 0, parts, action));
  EXPECT_EQ(action, rhtDel);
  EXPECT_EQ(parts, AllHead & ~1u);
}

TEST(LirnLayerSlots, VariantsOfOneTextShareTheirObject) {
  TGroupBy level;
  // Stand for compiled formats and are never dereferenced here.
  auto* a = reinterpret_cast<TFormatCommands*>(0x10);
  auto* b = reinterpret_cast<TFormatCommands*>(0x20);
  level.LayerSlots[LayerSlotIndex(0, 0, 0)].Format = a;
  level.LayerSlots[LayerSlotIndex(0, 0, 1)].Format = a;
  level.LayerSlots[LayerSlotIndex(0, 0, 2)].Format = b;
  level.LayerSlots[LayerSlotIndex(1, 1, 2)] = {"FRAME1", a};
  EXPECT_EQ(GetLayerObject(level, true, true, 0, false), a);
  EXPECT_EQ(GetLayerObject(level, true, true, 3, false), nullptr);
  EXPECT_EQ(GetLayerObject(level, true, true, -1, false), nullptr);
  EXPECT_FALSE(SharesLayerObject(level, true, true, 0));
  // True only when an earlier variant of the same text holds the object. Variant 0 therefore
  // answers false although variant 1 has the same pointer, and a loop that skips shared variants
  // frees the object once.
  EXPECT_TRUE(SharesLayerObject(level, true, true, 1));
  EXPECT_FALSE(SharesLayerObject(level, true, true, 2));
  EXPECT_FALSE(SharesLayerObject(level, false, false, 2));  // other texts do not count
  EXPECT_FALSE(SharesLayerObject(level, true, true, 5));
  // The last argument takes the object out: the caller gets the pointer, and the slot loses both
  // its format and its frame name.
  EXPECT_EQ(GetLayerObject(level, false, false, 2, true), a);
  EXPECT_EQ(level.LayerSlots[LayerSlotIndex(1, 1, 2)].Format, nullptr);
  EXPECT_EQ(level.LayerSlots[LayerSlotIndex(1, 1, 2)].FrameName, "");
  EXPECT_EQ(GetLayerObject(level, true, false, 0, false), nullptr);
}

TEST(LirnHeadLayers, TheLastHeadLayerALevelWrites) {
  auto* text = reinterpret_cast<TFormatCommands*>(0x10);
  struct Case {
    const char* name;
    std::function<void(TGroupBy&)> set;
    std::int32_t last;  // not exact
    std::vector<std::int32_t> written;
  } cases[] = {
      {"nothing", [](TGroupBy&) {}, -1, {}},
      // A text of any piece of a split table counts.
      {"text 1 of the last piece",
       [&](TGroupBy& l) { l.LayerSlots[LayerSlotIndex(0, 0, 2)].Format = text; }, glHText1,
       {glHText1}},
      {"head row", [](TGroupBy& l) { l.HeadShown = true; }, glHHead, {glHHead}},
      {"head row and column numbers",
       [](TGroupBy& l) { l.HeadShown = l.ShowNumCols = true; }, glHNumCols, {glHHead, glHNumCols}},
      {"total row under text 1",
       [&](TGroupBy& l) {
         l.ShowTotalInHead = true;
         l.LayerSlots[LayerSlotIndex(0, 0, 0)].Format = text;
       },
       glHTotal, {glHText1, glHTotal}},
      {"text 2 last of all",
       [&](TGroupBy& l) {
         l.HeadShown = l.ShowTotalInHead = true;
         l.LayerSlots[LayerSlotIndex(0, 1, 1)].Format = text;
       },
       glHText2, {glHHead, glHTotal, glHText2}},
      // A tail's texts and rows are no head layers.
      {"tail only",
       [&](TGroupBy& l) {
         l.TailShown = true;
         l.LayerSlots[LayerSlotIndex(1, 0, 0)].Format = text;
       },
       -1, {}},
  };
  for (const Case& c : cases) {
    TGroupBy level;
    c.set(level);
    // Without exact the answer is the last written layer at or after the given one, so starting
    // from glHText1 covers the whole head. With exact only the given layer counts, and the answer
    // is that layer or -1.
    EXPECT_EQ(LastHeadLayer(level, glHText1, false), c.last) << c.name;
    for (std::int32_t layer = glHText1; layer <= glHText2; ++layer) {
      const bool written = std::find(c.written.begin(), c.written.end(), layer) != c.written.end();
      EXPECT_EQ(LastHeadLayer(level, layer, true), written ? layer : -1) << c.name << " " << layer;
    }
  }
}

// The index goes in and out: a value of 0 or more is left as it is, even 3 with two levels added,
// and -1 starts the search. Level 1 ends at its head row, so glHNumCols finds level 2, whose total
// row comes later. With exact it finds none, as neither level writes column numbers.
TEST(LirnHeadLayers, TheFirstLevelWhoseHeadReachesTheLayer) {
  TGroupBys levels;
  levels.Add().HeadShown = true;  // 1: head row
  TGroupBy& second = levels.Add();  // 2: head row and total row
  second.HeadShown = second.ShowTotalInHead = true;
  struct Case {
    std::int32_t start, layer;
    bool exact;
    std::int32_t found;
  } cases[] = {
      {-1, glHHead, false, 1},   {-1, glHText1, false, 1}, {-1, glHTotal, false, 2},
      {-1, glHNumCols, false, 2}, {-1, glHNumCols, true, -1}, {-1, glHText2, false, -1},
      {-1, glHTotal, true, 2},   {0, glHTotal, false, 0},   // a level given stays
      {3, glHHead, true, 3},
  };
  for (const Case& c : cases) {
    std::int32_t index = c.start;
    FindLevelWithHeadLayer(levels, index, c.layer, c.exact);
    EXPECT_EQ(index, c.found) << c.start << " " << c.layer << " " << c.exact;
  }
}

TEST(LirnGroupCaption, CaptionOfTheGroupFields) {
  EXPECT_EQ(GroupCaptionText({"A.REGION", "A.CITY"}),
            "[CapA.REGION]: [*A.REGION]; [CapA.CITY]: [*A.CITY]");
  // A closing bracket inside a field name gets a backslash, so that it does not end the reference
  // early.
  EXPECT_EQ(GroupCaptionText({"B.X]"}), "[CapB.X\\]]: [*B.X\\]]");
  EXPECT_EQ(GroupCaptionText({}), "");
}

}  // namespace
}  // namespace qel
