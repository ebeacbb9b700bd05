/*
 * Pins the starting values of the records that hold a run's state: cell properties, grouping
 * levels, page settings, columns, the run and its parts. The unset value differs by field, -1 in
 * many and an extreme integer in others, so that 0 can be a real setting. Further tests cover the
 * containers: addresses that stay put while items are added, null for an index out of range, and a
 * level zero that survives deletion. The last two run the holder of a compiled formula in the
 * script host.
 */
#include "report/engine/qelLirn_RunState.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/script/host_fixture.h"

namespace qel {
namespace {

TEST(LirnRunState, DefaultCellPropHoldsTheUnsetValues) {
  // Many numbers use -1 for not given, which leaves 0 free as a colour or a margin. Rotation and
  // SplitWidth use the smallest 16-bit and the largest 32-bit integer instead, so a check for -1
  // does not fit them.
  const TCellProp& p = DefaultCellProp;
  EXPECT_EQ(p.FontColor, -1);
  EXPECT_EQ(p.BgColor, -1);
  EXPECT_EQ(p.FontName, "");
  EXPECT_EQ(p.FontSize, -1);
  EXPECT_FALSE(p.StyleGiven);
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(p.BorderColor[side], 0x1FFFFFFF);
    EXPECT_EQ(p.BorderStyle[side], lsNone);
    EXPECT_EQ(p.BorderWidth[side], -1);
    EXPECT_EQ(p.Margin[side], -1);
  }
  EXPECT_EQ(p.HAlign, haNoSet);
  EXPECT_EQ(p.VAlign, vaNoSet);
  EXPECT_EQ(p.Wrap, wNoSet);
  EXPECT_EQ(p.Rotation, -32768);
  EXPECT_EQ(p.SplitType, cstNoSet);
  EXPECT_EQ(p.SplitWidth, 2147483647);
  EXPECT_EQ(TCellProp{}, DefaultCellProp);
}

TEST(LirnRunState, CellPropsCompareFieldByField) {
  using Change = void (*)(TCellProp&);
  // Each entry changes one field of a default record. The array fields are changed at different
  // places, BorderColor at its last side and BorderStyle at the second, so a comparison that
  // looked at the first side alone would fail here.
  const Change changes[] = {
      [](TCellProp& p) { p.FontColor = 0; },
      [](TCellProp& p) { p.FontName = "Arial"; },
      [](TCellProp& p) { p.StyleGiven = true; },
      [](TCellProp& p) { p.BorderColor[3] = 0; },
      [](TCellProp& p) { p.BorderStyle[1] = lsDouble; },
      [](TCellProp& p) { p.Margin[0] = 0; },
      [](TCellProp& p) { p.HAlign = haCenter; },
      [](TCellProp& p) { p.Wrap = wWrap; },
      [](TCellProp& p) { p.Rotation = 90; },
      [](TCellProp& p) { p.NumberFormat = "0.00"; },
      [](TCellProp& p) { p.ValueText = "1"; },
  };
  for (const Change change : changes) {
    TCellProp changed = DefaultCellProp;
    change(changed);
    EXPECT_FALSE(changed == DefaultCellProp);
    TCellProp copy = changed;
    EXPECT_TRUE(copy == changed);
  }
}

TEST(LirnRunState, GroupLevelDefaults) {
  // The level is first filled with values other than the defaults, so SetDefaults has to write the
  // fields back; on a fresh object the checks would pass even if it did nothing.
  TGroupBy level;
  level.HeadShown = level.TailShown = level.UseTotal = level.LegendSet = true;
  level.GroupFields = "A,B";
  level.RowsLessRules[2] = TLessCond{rhtHide, 3, 1u << glHHead};
  // LayerSlotIndex turns three numbers into one position: (0,0,0) gives 0 and (1,1,2) gives 11.
  // Writing at 11 lets the loop below show that SetDefaults clears beyond the first slot.
  level.LayerSlots[LayerSlotIndex(1, 1, 2)].FrameName = "F";
  level.MinCount = level.MaxCount = 5;
  level.MaxAction = rgaDel;
  level.BreakKind = btSheet;
  level.BreakOffset = -1;
  level.LayerFrom = glHHead;
  level.HeadProps.FontSize = 20;
  level.TailProps.BgColor = 0;
  level.LegendFrom = 2;
  level.SetDefaults();
  EXPECT_FALSE(level.HeadShown || level.TailShown || level.UseTotal || level.LegendSet);
  EXPECT_EQ(level.GroupFields, "");
  for (const TLessCond& rule : level.RowsLessRules) EXPECT_EQ(rule.Action, rhtNone);
  for (const TLayerSlot& slot : level.LayerSlots) {
    EXPECT_EQ(slot.FrameName, "");
    EXPECT_EQ(slot.Format, nullptr);
  }
  EXPECT_EQ(level.MinCount, 0);
  EXPECT_EQ(level.MaxCount, 0);
  EXPECT_EQ(level.MaxAction, rgaNewGroup);
  EXPECT_EQ(level.BreakKind, btNone);
  EXPECT_EQ(level.BreakOffset, 0);
  EXPECT_EQ(level.LayerFrom, glBody);
  EXPECT_EQ(level.LayerTo, glTText2);
  EXPECT_EQ(level.HeadProps, DefaultCellProp);
  EXPECT_EQ(level.TailProps, DefaultCellProp);
  EXPECT_EQ(level.LegendFrom, 0);
  EXPECT_EQ(LayerSlotIndex(0, 0, 0), 0);
  EXPECT_EQ(LayerSlotIndex(1, 1, 2), 11);
}

TEST(LirnRunState, NewCrossExpansionIsEmpty) {
  auto hors = THors::Create(nullptr);
  EXPECT_TRUE(hors->Cases.empty());
  EXPECT_EQ(hors->Formula, nullptr);
  EXPECT_EQ(hors->MinCols, -1);
  EXPECT_EQ(hors->MaxRows, -1);
  EXPECT_EQ(hors->Direction, cdRightDown);
}

TEST(LirnRunState, PageSettingsStartNotGiven) {
  const THLirnPageSettings page;
  EXPECT_EQ(page.PaperCode, -1);
  EXPECT_EQ(page.PaperWidth, -1);
  EXPECT_EQ(page.PaperHeight, -1);
  EXPECT_EQ(page.HeaderSpace, -1);
  EXPECT_EQ(page.FooterSpace, -1);
  for (std::int16_t margin : page.Margins) EXPECT_EQ(margin, -1);
  // PageWidth has its own value for not given, the largest 32-bit integer, unlike the -1 of its
  // neighbours.
  EXPECT_EQ(page.PageWidth, 2147483647);
  EXPECT_EQ(page.MaxWidth, -1);
  EXPECT_EQ(page.MaxCols, -1);
  EXPECT_EQ(page.MaxMaskCols, -1);
  EXPECT_EQ(page.ThroughCount, 0);
  EXPECT_EQ(page.TogetherCount, 0);
  EXPECT_TRUE(page.EmptyFields.empty() && page.EmptyValues.empty());
  EXPECT_FALSE(page.Landscape);
}

TEST(LirnRunState, HorizontalPagesStartEmpty) {
  THLirnPages pages;
  EXPECT_EQ(pages.Count(), 0);
  // Settings and Carried both start without a page width, so neither can pass on a width that
  // nobody set.
  EXPECT_EQ(pages.Settings.PageWidth, PageWidthNotGiven);
  EXPECT_EQ(pages.Carried.PageWidth, PageWidthNotGiven);
  pages.Pages.push_back(THLirnPage{120});
  EXPECT_EQ(pages.Count(), 1);
}

TEST(LirnRunState, NewRecordsOfTheColumnKeys) {
  const TPackField pack;
  EXPECT_EQ(pack.Kind, ftFirst);
  EXPECT_EQ(pack.RangeSep, "-");
  EXPECT_EQ(pack.EqualHide, ehNone);
  EXPECT_EQ(pack.Var, nullptr);
  const TRowSpanPrevProp span;
  EXPECT_EQ(span.Props, DefaultCellProp);
  const TCalcFieldKind calc;
  EXPECT_EQ(calc.Moment, tsCalcForAllRow_AfterGroup);
  const TRowId selector;
  EXPECT_EQ(selector.Layer, -1);
}

TEST(LirnRunState, ColumnsMarksAndUnitedHeadsOfAPart) {
  TCols cols;
  TCol& first = cols.Add();
  TCol& second = cols.Add();
  EXPECT_EQ(cols.Count(), 2);
  // The first column keeps its address after the second Add, so pointers to columns stay usable
  // while the list grows.
  EXPECT_EQ(cols.GetItem(0), &first);
  EXPECT_EQ(cols.GetItem(1), &second);
  EXPECT_EQ(cols.GetItem(2), nullptr);
  EXPECT_EQ(cols.GetItem(-1), nullptr);
  // CurValue starts on the column's own Value. A plain member-by-member copy of a column would
  // still point into the column it came from.
  EXPECT_EQ(first.CurValue, &first.Value);
  EXPECT_EQ(first.TotalKind, ttNone);
  EXPECT_EQ(first.TotalLevel, -1);
  EXPECT_EQ(first.HorType, htSimpleField);
  EXPECT_EQ(first.Source, tsData);
  EXPECT_EQ(first.Props, DefaultCellProp);
  EXPECT_TRUE(first.Visible);
  cols.Clear();
  EXPECT_EQ(cols.Count(), 0);

  TMarks marks;
  EXPECT_EQ(marks.Add().Level, -1);  // a body mark until FORLEVEL says otherwise
  TUnionCols heads;
  TUnionCol& head = heads.Add();
  EXPECT_EQ(head.FirstCol, nullptr);
  EXPECT_EQ(heads.Count(), 1);
}

TEST(LirnRunState, RunAndPartStartAtTheirCreationValues) {
  const auto run = std::make_unique<TRFData>();
  EXPECT_EQ(run->FRepType, rtNone);
  EXPECT_EQ(run->FDBName, "QEL");
  EXPECT_DOUBLE_EQ(run->FVersion, 4.0101);
  EXPECT_TRUE(run->FShowProgress);
  EXPECT_EQ(run->FProgressDelay, 10000);
  EXPECT_EQ(run->FProgressState, rpsNone);  // no build until a part is prepared
  EXPECT_EQ(run->FProgressForm, nullptr);
  EXPECT_FALSE(run->FMultiSheet);
  EXPECT_TRUE(run->FMesToScreen);
  EXPECT_TRUE(run->FTraceFirst);
  EXPECT_EQ(run->FDefFontName, "Times");
  EXPECT_EQ(run->FDefFontSize, 20);
  EXPECT_EQ(run->FCharWidth, 89);
  EXPECT_TRUE(run->FDialogShowing);
  EXPECT_FALSE(run->FStopped || run->FPausesOn || run->FContinuePart || run->FModalPause);
  EXPECT_EQ(run->FHistoryStart, 0);
  EXPECT_EQ(run->FDocOptions.View, -1);
  EXPECT_TRUE(run->FDocOptions.GridShown);
  EXPECT_EQ(run->FDocOptions.FreezeRowsLayer, glNone);

  TReportPartData part;
  // A new part already has one empty cross expansion and one grouping level, while the lists of
  // columns and marks start with nothing in them.
  ASSERT_EQ(part.FHors.size(), 1u);
  EXPECT_TRUE(part.FHors[0]->Cases.empty());
  ASSERT_EQ(part.FGroupBys.Count(), 1);
  EXPECT_EQ(part.FGroupBys.EachRowLevel, -1);
  EXPECT_EQ(part.FCharWidth, 89);
  EXPECT_EQ(part.FCellProps, DefaultCellProp);
}

TEST(LirnRunState, GroupingLevelsAreCutBackToLevelZero) {
  TGroupBys levels;
  TGroupBy* zero = levels.GetItem(0);
  levels.Add();
  levels.Add().GroupFields = "X";
  levels.EachRowLevel = 2;
  EXPECT_EQ(levels.Count(), 3);
  // Levels 0, 1 and 2 exist before this cut, which removes the last one. EachRowLevel pointed at
  // it and so falls back to -1.
  levels.DeleteFrom(2);
  EXPECT_EQ(levels.Count(), 2);
  EXPECT_EQ(levels.EachRowLevel, -1);
  // Even a cut from 0 keeps level zero, and as the same object, so pointers to it stay valid.
  levels.DeleteFrom(0);
  EXPECT_EQ(levels.Count(), 1);
  EXPECT_EQ(levels.GetItem(0), zero);
  EXPECT_EQ(levels.GetItem(1), nullptr);
  EXPECT_EQ(levels.GetItem(-1), nullptr);
}

using LirnCompileCode = test::HostTest;

TEST_F(LirnCompileCode, HolderRunsItsFormulaAndFreesItsEntry) {
  // Later counts are compared with this one, not with a fixed number, because the host may hold
  // entries of its own.
  const int before = Root().CompItemCount();
  {
    // The inner block ends the holder's life before the count is taken again: its destructor is
    // what frees the entry. Execute runs twice to show that a run leaves the formula usable.
    TCompileCode code(Root().CompileFormula(nullptr, "Result := 6 * 7;"));
    EXPECT_GT(Root().CompItemCount(), before);
    EXPECT_EQ(code.Execute().AsInteger(), 42);
    EXPECT_EQ(code.Execute().AsInteger(), 42);
  }
  EXPECT_EQ(Root().CompItemCount(), before);
  // A new entry replaces the old one, which goes at once.
  {
    TCompileCode code(Root().CompileFormula(nullptr, "Result := 6 * 7;"));
    code.SetEntry(Root().CompileFormula(nullptr, "Result := 1;"));
    EXPECT_EQ(code.Execute().AsInteger(), 1);
  }
  EXPECT_EQ(Root().CompItemCount(), before);
}

TEST_F(LirnCompileCode, EmptyHolderRunsToUnassigned) {
  // An empty holder is no error: Execute returns an unassigned Variant, and setting a null entry
  // leaves the holder empty.
  TCompileCode code;
  EXPECT_TRUE(code.Empty());
  EXPECT_EQ(code.Execute().VarType(), varEmpty);
  code.SetEntry(nullptr);
  EXPECT_EQ(code.Execute().VarType(), varEmpty);
}

}  // namespace
}  // namespace qel
