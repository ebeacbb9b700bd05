#include <gtest/gtest.h>

#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {
namespace {

TRowHideType LayerHideOf(const TReportPartData& part, int level, TGroupLayer layer) {
  return part.FGroupBys.GetItem(level)->LayerHide[static_cast<size_t>(layer)];
}

TEST(LirnGroupLayers, LevelRowsPassInwardInsideTheRange) {
  TReportPartData part;
  TGroupBy& level1 = part.FGroupBys.Add();
  part.FGroupBys.Add();
  level1.RowsHide = rhtHide;
  level1.LayerFrom = glHHead;  // the head's first text stays out
  SetLayerRowHide(part, 0, rhtNone);
  EXPECT_EQ(LayerHideOf(part, 1, glHText1), rhtNone);
  EXPECT_EQ(LayerHideOf(part, 1, glHHead), rhtHide);
  EXPECT_EQ(LayerHideOf(part, 1, glTText2), rhtHide);
  EXPECT_EQ(LayerHideOf(part, 2, glHText1), rhtHide);
  EXPECT_EQ(LayerHideOf(part, 0, glHHead), rhtNone);
  EXPECT_TRUE(part.FBodyRowsHidden);
  EXPECT_TRUE(part.FBodyRowsWritten);

  // A range that ends before the body is not passed inward.
  level1.RowsHide = rhtDel;
  level1.LayerFrom = glHText1;
  level1.LayerTo = glHText2;
  SetLayerRowHide(part, 0, rhtNone);
  EXPECT_EQ(LayerHideOf(part, 1, glHHead), rhtDel);
  EXPECT_EQ(LayerHideOf(part, 1, glTHead), rhtNone);
  EXPECT_EQ(LayerHideOf(part, 2, glHHead), rhtNone);
  EXPECT_FALSE(part.FBodyRowsHidden);
  EXPECT_TRUE(part.FBodyRowsWritten);
}

TEST(LirnGroupLayers, RowsIfActions) {
  TReportPartData part;
  part.FGroupBys.Add();
  TGroupBy& level2 = part.FGroupBys.Add();
  level2.LayerFrom = glTText1;
  SetLayerRowHide(part, 0, rhtNone);
  // INLEVEL Body: only the body.
  SetLayerRowHide(part, -1, rhtDel);
  EXPECT_FALSE(part.FBodyRowsWritten);
  for (int l = 0; l < 3; ++l) EXPECT_EQ(LayerHideOf(part, l, glTHead), rhtNone);
  // From level 1: its range (body to tail) and all of level 2.
  SetLayerRowHide(part, 1, rhtHide);
  EXPECT_EQ(LayerHideOf(part, 1, glHText1), rhtNone);
  EXPECT_EQ(LayerHideOf(part, 1, glTText1), rhtHide);
  EXPECT_EQ(LayerHideOf(part, 2, glHText1), rhtHide);
  EXPECT_EQ(LayerHideOf(part, 0, glHText1), rhtNone);
  EXPECT_TRUE(part.FBodyRowsHidden);
  // From level 2: only its range.
  SetLayerRowHide(part, 0, rhtNone);
  SetLayerRowHide(part, 2, rhtDel);
  EXPECT_EQ(LayerHideOf(part, 2, glHText1), rhtNone);
  EXPECT_EQ(LayerHideOf(part, 2, glTTotal), rhtDel);
}

TEST(LirnGroupLayers, OutlineLevelsAreNumberedFromTheOutside) {
  TReportPartData part;
  TGroupBy& level1 = part.FGroupBys.Add();
  TGroupBy& level2 = part.FGroupBys.Add();
  NumberOutlineLevels(part);
  EXPECT_EQ(part.FBodyOutlineLevel, 0);  // no outline level at all

  level1.InOutline = level2.InOutline = true;
  NumberOutlineLevels(part);
  EXPECT_EQ(level1.LayerOutline[glTHead], 1);
  EXPECT_EQ(level1.LayerOutline[glHHead], 0);  // the head lies before the range
  EXPECT_EQ(level2.LayerOutline[glHHead], 1);
  EXPECT_EQ(level2.LayerOutline[glTTotal], 2);
  EXPECT_EQ(part.FBodyOutlineLevel, 2);

  level2.LayerFrom = glTText1;  // the body outside the innermost range
  NumberOutlineLevels(part);
  EXPECT_EQ(level2.LayerOutline[glTHead], 2);
  EXPECT_EQ(part.FBodyOutlineLevel, 0);

  level2.LayerFrom = glBody;
  level2.InOutline = false;  // an inner level without LEVEL keeps the number
  NumberOutlineLevels(part);
  EXPECT_EQ(level2.LayerOutline[glTHead], 1);
  EXPECT_EQ(part.FBodyOutlineLevel, 1);
}

// The tails of groups ended by a break read the ended group's item; at the
// end of the part the item at the cursor; heads always the cursor's.
TEST(LirnGroupLayers, TailsReadTheEndedGroupsCounts) {
  TCols cols;
  TSaveTtls saved;
  SaveLevelTotals(cols, saved, 1, 1, {1, 1, 1});
  SaveLevelTotals(cols, saved, 0, 1, {4, 4, 4});
  EXPECT_EQ(RowsLessEntry(saved, 1, false, true), saved.GetItem(1));
  EXPECT_EQ(RowsLessEntry(saved, 1, true, true), saved.GetItem(0));
  EXPECT_EQ(RowsLessEntry(saved, 1, true, false), saved.GetItem(1));
  EXPECT_EQ(RowsLessEntry(saved, 0, true, true), nullptr);
  EXPECT_EQ(RowsLessEntry(saved, 2, false, false), nullptr);

  // A tail rule of 2 rows judged at the break: the ended group had 1 row.
  TGroupBy level;
  level.RowsLessRules[4] = {rhtDel, 2, 0x7C0};
  const TSaveTtl* ended = RowsLessEntry(saved, 1, true, true);
  std::uint32_t parts = 0;
  TRowHideType action = rhtNone;
  EXPECT_FALSE(CheckTailRowsLess(level, ended->Rows[1], ended->Rows[2], parts, action));
  const TSaveTtl* next = RowsLessEntry(saved, 1, false, true);
  EXPECT_TRUE(CheckTailRowsLess(level, next->Rows[1], next->Rows[2], parts, action));
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(LirnLayerSlots, ASharedObjectIsFreedWithItsLastSlot) {
  TGroupBy level;
  auto* shared = reinterpret_cast<TFormatCommands*>(0x100);
  auto* own = reinterpret_cast<TFormatCommands*>(0x200);
  for (int v : {0, 1}) level.LayerSlots[LayerSlotIndex(0, 0, v)].Format = shared;
  level.LayerSlots[LayerSlotIndex(0, 0, 2)].Format = own;
  EXPECT_EQ(ReleaseLayerObject(level, true, true, 2), own);
  EXPECT_EQ(ReleaseLayerObject(level, true, true, 0), nullptr);  // variant 1 holds it
  EXPECT_EQ(GetLayerObject(level, true, true, 0, false), nullptr);
  EXPECT_EQ(ReleaseLayerObject(level, true, true, 1), shared);
  EXPECT_EQ(ReleaseLayerObject(level, true, true, 1), nullptr);  // empty now
  EXPECT_EQ(ReleaseLayerObject(level, true, true, 3), nullptr);
}

TEST(LirnPackInit, DefaultsAreNoPacking) {
  TPackField pack;
  pack.Kind = ftAverage;
  pack.JoinedText = pack.InverseOrder = pack.FirstAndLast = pack.SkipEmpty = true;
  pack.RangeSep = "..";
  pack.EqualHide = ehAll;
  pack.RangeDiff = 3;
  pack.BetweenCount = 2;
  pack.BetweenTexts[0] = ", ";
  pack.VarName = "V";
  InitPackField(pack);
  EXPECT_EQ(pack.Kind, ftFirst);
  EXPECT_FALSE(pack.JoinedText || pack.InverseOrder || pack.FirstAndLast || pack.SkipEmpty);
  EXPECT_EQ(pack.RangeSep, "-");
  EXPECT_EQ(pack.EqualHide, ehNone);
  EXPECT_DOUBLE_EQ(pack.RangeDiff, 0);
  EXPECT_EQ(pack.BetweenCount, 0);
  EXPECT_EQ(pack.BetweenTexts[0], "");
  EXPECT_EQ(pack.VarName, "");
  EXPECT_EQ(pack.StartFormat, nullptr);
}

}  // namespace
}  // namespace qel
