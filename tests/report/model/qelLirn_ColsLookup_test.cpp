/*
 * Columns built by hand, with no run or reader behind them, are looked up by reference, cross case
 * and page, copied, hidden by rule, listed by number and given widths. The tests keep references
 * from AddNamedCol while more columns are added, so TCols has to leave a column at its address.
 * The COLSIF tests pass data along a chain: accumulators of level 2 are saved into TSaveTtls,
 * cleared, and then used by ApplyColsIf for one table at a time.
 */
#include <gtest/gtest.h>

#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {
namespace {

// The source index is the letter's distance from A, so B gives 1, and @ gives -1; the alias has to
// be an upper-case letter for this to hold. The three accumulators stand for levels 0 to 2.
TCol& AddNamedCol(TCols& cols, const std::string& alias, const std::string& name) {
  TCol& col = cols.Add();
  col.Alias = alias;
  col.AliasIndex = alias == "@" ? -1 : alias[0] - 'A';
  col.FieldName = name;
  col.Totals.assign(3, TTtlSum{});
  return col;
}

// A reference without a letter means source A, so name finds index 2 although B.NAME stands
// earlier. Text up to ~ or a colon and the part from ? on play no role in the search, nor does
// letter case. A reference with no name in it finds nothing.
TEST(LirnColLookups, ReferencesFindColumnsBySourceAndName) {
  TCols cols;
  AddNamedCol(cols, "A", "ID");
  AddNamedCol(cols, "B", "NAME");
  AddNamedCol(cols, "A", "NAME");
  struct Case {
    const char* reference;
    int index;
  } cases[] = {
      {"b.name", 1},           {"B.Name", 1},       {"name", 2},
      {"a.NAME", 2},           {"x~b.name", 1},     {"fmt:b.name", 1},
      {"b.name?KEY=1", 1},     {"c.name", -1},      {"id", 0},
      {"", -1},                {"~", -1},           {"?", -1},
      {",", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexOfCol(cols, c.reference, 0), c.index) << c.reference;
    // For a miss this asks GetItem for index -1, so FindCol must return the same as GetItem does
    // outside the list.
    EXPECT_EQ(FindCol(cols, c.reference), cols.GetItem(c.index)) << c.reference;
  }
  // The third argument is the index the search starts from: 3 is past the last column, a negative
  // start counts as 0, and B.NAME at index 1 is found from 1 but not from 2.
  EXPECT_EQ(IndexOfCol(cols, "name", 3), -1);
  EXPECT_EQ(IndexOfCol(cols, "name", -5), 2);
  EXPECT_EQ(IndexOfCol(cols, "b.name", 1), 1);
  EXPECT_EQ(IndexOfCol(cols, "b.name", 2), -1);
}

TEST(LirnColLookups, CrossCasesAreSearchedFirst) {
  TCols cols;
  // These addresses belong to no object. They serve as two distinct case marks that may be
  // compared but never dereferenced.
  THor* case1 = reinterpret_cast<THor*>(0x10);
  THor* case2 = reinterpret_cast<THor*>(0x20);
  TCol& plain = AddNamedCol(cols, "A", "SUM");
  TCol& first = AddNamedCol(cols, "A", "SUM");
  TCol& second = AddNamedCol(cols, "A", "SUM");
  TCol& secondQty = AddNamedCol(cols, "B", "QTY");
  first.HorCase = case1;
  second.HorCase = case2;
  secondQty.HorCase = case2;
  first.HorType = second.HorType = secondQty.HorType = htHorBody;

  // The given column's own case is searched first, which is why second finds itself although two
  // columns of the same name stand before it.
  EXPECT_EQ(FindColInCase(cols, second, "a", "sum"), &second);
  EXPECT_EQ(FindColInCase(cols, first, "a", "sum"), &first);
  EXPECT_EQ(FindColInCase(cols, plain, "a", "sum"), &plain);
  EXPECT_EQ(FindColInCase(cols, first, "b", "qty"), &secondQty);  // beyond the case
  EXPECT_EQ(FindColInCase(cols, first, "b", "none"), nullptr);

  EXPECT_EQ(FindColInOwnCase(cols, second, "sum"), &second);
  EXPECT_EQ(FindColInOwnCase(cols, second, "b.qty"), &secondQty);
  EXPECT_EQ(FindColInOwnCase(cols, second, "qty"), nullptr);  // no letter: source A
  EXPECT_EQ(FindColInOwnCase(cols, first, "b.qty"), nullptr);
  EXPECT_EQ(FindColInOwnCase(cols, plain, "sum"), nullptr);  // no case
  EXPECT_EQ(FindColInOwnCase(cols, second, "."), nullptr);

  // The index counts within the case, not within the list: second is 0 and secondQty 1, although
  // they stand at 2 and 3.
  EXPECT_EQ(CaseIndex(cols, second), 0);
  EXPECT_EQ(CaseIndex(cols, secondQty), 1);
  EXPECT_EQ(CaseIndex(cols, plain), -1);

  EXPECT_TRUE(MatchesRef(secondQty, "QTY"));
  EXPECT_TRUE(MatchesRef(secondQty, "B.QTY"));
  EXPECT_FALSE(MatchesRef(secondQty, "A.QTY"));
  EXPECT_FALSE(MatchesRef(secondQty, "B.QT"));
  EXPECT_FALSE(MatchesRef(secondQty, "qty"));  // the caller upper-cases
}

// A Through column, two columns on page 1 and one on page 2, a hidden one.
TEST(LirnColPages, ThroughColumnsStandOnEveryPage) {
  TCols cols;
  TCol& through = AddNamedCol(cols, "A", "T");
  through.Through = true;
  through.MaskSubCols = 2;
  through.PageMaskCols = {0, 0};
  TCol& a = AddNamedCol(cols, "A", "P1A");
  a.MaskSubCols = 3;
  a.PageMaskCols = {2};
  TCol& off = AddNamedCol(cols, "A", "OFF");
  off.Visible = false;
  TCol& b = AddNamedCol(cols, "A", "P1B");
  b.PageMaskCols = {5};
  TCol& c = AddNamedCol(cols, "A", "P2");
  c.HPage = 2;
  c.MaskSubCols = 4;
  c.PageMaskCols = {0, 2};

  // The second argument counts the page's visible columns from 1, and 0 reads as 1; the third is
  // the page. Page 2 has the Through column and P2, so there is no third one.
  EXPECT_EQ(GetVisibleColOnPage(cols, 1, 2), &through);
  EXPECT_EQ(GetVisibleColOnPage(cols, 0, 2), &through);
  EXPECT_EQ(GetVisibleColOnPage(cols, 2, 2), &c);
  EXPECT_EQ(GetVisibleColOnPage(cols, 3, 2), nullptr);
  EXPECT_EQ(GetVisibleColOnPage(cols, 3, 1), &b);

  // With true the result is the first mask column of the table column, with false its last. Page 1
  // adds up to 2 + 3 + 1 = 6, so P1A covers 3 to 5; page 2 gives 2 + 4 = 6.
  EXPECT_EQ(GetPageMaskCol(cols, 1, 1, true), 1);
  EXPECT_EQ(GetPageMaskCol(cols, 2, 1, true), 3);
  EXPECT_EQ(GetPageMaskCol(cols, 2, 1, false), 5);
  EXPECT_EQ(GetPageMaskCol(cols, 3, 1, false), 6);
  EXPECT_EQ(GetPageMaskCol(cols, 9, 1, true), 6);  // beyond the page: the sum
  EXPECT_EQ(GetPageMaskCol(cols, 2, 2, false), 6);

  // This overload starts from the noted offset: P1A has 2 on page 1, so it runs from 2 + 1 = 3 to
  // 2 + 3 = 5. A column that is hidden or on another page gives 0.
  EXPECT_EQ(GetPageMaskCol(a, 1, true), 3);
  EXPECT_EQ(GetPageMaskCol(a, 1, false), 5);
  EXPECT_EQ(GetPageMaskCol(a, 2, true), 0);
  EXPECT_EQ(GetPageMaskCol(off, 1, true), 0);
  EXPECT_EQ(GetPageMaskCol(c, 2, false), 6);
  EXPECT_EQ(GetPageMaskCol(through, 7, true), 1);  // no mask column noted there
}

TEST(LirnColCopy, SettingsAreCopiedAndTheFormulaShared) {
  TCols cols;
  TCol& source = AddNamedCol(cols, "B", "PRICE");
  source.Caption = "Цена";
  source.Value = Variant(7);
  source.TotalKind = ttAverage;
  source.TotalLevel = 1;
  source.Totals[1] = {10, 2, 2, 2};
  source.MinWidth = 3;
  source.MaxWidth = 30;
  source.DefWidth = 12;
  source.AutoWidthPercent = 80;
  source.SampleCount = 5;
  source.Hidden = source.SavedHidden = true;
  source.HideIfCond = hicAllNullVal;
  source.HideIfAction = rhtDel;
  source.HideIfLevel = 2;
  source.KeysOutlineLevel = 1;
  source.HorType = htHorBody;
  source.Source = tsCalcForAllRow_AfterGroup;
  source.DisplayFormat = "0.00";
  source.Pack.RangeSep = "..";
  source.Packed = true;
  source.SkipNull = true;
  source.MaskSubCols = 3;
  source.ListValues = {"1"};
  source.HeadProps.resize(3);
  source.Formula = std::make_shared<TCompileCode>();
  // A weak pointer watches the formula without owning it, so the use count below is that of the
  // columns alone.
  std::weak_ptr<TCompileCode> formula = source.Formula;

  TCol& copy = AddNamedCol(cols, "A", "X");
  copy.SampleCount = 9;
  AssignCol(copy, source);
  EXPECT_EQ(copy.Alias, "B");
  EXPECT_EQ(copy.AliasIndex, 1);
  EXPECT_EQ(copy.FieldName, "PRICE");
  EXPECT_EQ(copy.Caption, "Цена");
  EXPECT_EQ(copy.Value.AsInteger(), 7);
  // CurValue points into its own column. Copied as it stands, it would point at the source's Value
  // and dangle once the source is gone.
  EXPECT_EQ(copy.CurValue, &copy.Value);
  EXPECT_EQ(copy.TotalKind, ttAverage);
  EXPECT_EQ(copy.TotalLevel, 1);
  EXPECT_EQ(copy.MinWidth, 3);
  EXPECT_EQ(copy.MaxWidth, 30);
  EXPECT_EQ(copy.DefWidth, 12);
  EXPECT_DOUBLE_EQ(copy.AutoWidthPercent, 80);
  EXPECT_TRUE(copy.Hidden && copy.SavedHidden);
  EXPECT_EQ(copy.HideIfCond, hicAllNullVal);
  EXPECT_EQ(copy.HideIfAction, rhtDel);
  EXPECT_EQ(copy.HideIfLevel, 2);
  EXPECT_EQ(copy.KeysOutlineLevel, 1);
  EXPECT_EQ(copy.HorType, htHorBody);
  EXPECT_EQ(copy.Source, tsCalcForAllRow_AfterGroup);
  EXPECT_EQ(copy.DisplayFormat, "0.00");
  EXPECT_EQ(copy.Pack.RangeSep, "..");
  EXPECT_TRUE(copy.Packed && copy.SkipNull);
  EXPECT_EQ(copy.MaskSubCols, 3);
  EXPECT_EQ(copy.ListValues, source.ListValues);
  EXPECT_EQ(copy.HeadProps.size(), 3u);
  // Not the accumulators, nor the width samples.
  ASSERT_EQ(copy.Totals.size(), 3u);
  EXPECT_DOUBLE_EQ(copy.Totals[1].Sum, 0);
  EXPECT_EQ(copy.Totals[1].ExistCount, 0);
  EXPECT_EQ(copy.SampleCount, 0);

  EXPECT_EQ(copy.Formula.get(), source.Formula.get());
  source.Formula.reset();  // the original goes
  EXPECT_FALSE(formula.expired());
  EXPECT_EQ(formula.use_count(), 1);
  copy.Formula.reset();
  EXPECT_TRUE(formula.expired());
}

TEST(LirnColCopy, TotalsReachTheSourcesLevels) {
  TCol source;
  source.Totals.assign(4, TTtlSum{1, 1, 1, 1});
  TCol copy;  // made before a level was added
  // The copy's accumulators grow to the source's four levels, but the new ones start at zero.
  AssignCol(copy, source);
  ASSERT_EQ(copy.Totals.size(), 4u);
  EXPECT_DOUBLE_EQ(copy.Totals[3].Sum, 0);
  AssignCol(copy, copy);  // onto itself: unchanged
  EXPECT_EQ(copy.Totals.size(), 4u);
}

// COLSIF over the saved totals of two tables of level 1: the first group got
// only Nulls, the second a value.
class LirnColsIf : public ::testing::Test {
protected:
  // ttCalcNotShow prints no total but keeps its counts. A column added after SaveGroup has no part
  // in the group already saved.
  TCol& AddRuled(THideIfColCond cond, TRowHideType action, std::int32_t level) {
    TCol& col = AddNamedCol(cols, "A", "C" + std::to_string(cols.Count()));
    col.TotalKind = ttCalcNotShow;
    col.HideIfCond = cond;
    col.HideIfAction = action;
    col.HideIfLevel = level;
    return col;
  }
  // An innermost group whose column got `notNull` values out of 2 rows.
  void SaveGroup(std::int32_t notNull) {
    // SaveGroup(0) gives {0, 2, 0, 0}: two rows came, both with Null. Saving has to precede the
    // clearing, or zeros would be saved.
    for (int i = 0; i < cols.Count(); ++i)
      cols.GetItem(i)->Totals[2] = {static_cast<double>(notNull), 2, notNull, notNull};
    SaveLevelTotals(cols, saved, 1, 2, {2, 2, 2});
    for (int i = 0; i < cols.Count(); ++i) ClearTotalAt(*cols.GetItem(i), 2);
  }

  TCols cols;
  TSaveTtls saved;
};

TEST_F(LirnColsIf, AnEmptyGroupHidesTheColumnForOneTable) {
  TCol& hide = AddRuled(hicAllNullVal, rhtHide, -1);
  TCol& del = AddRuled(hicAllNullVal, rhtDel, -1);
  TCol& outline = AddRuled(hicAllNullVal, rhtNone, 2);
  TCol& notExist = AddRuled(hicAllNotExistVal, rhtDel, -1);
  TCol& none = AddRuled(hicNone, rhtDel, -1);
  outline.KeysOutlineLevel = 1;
  SaveGroup(0);
  SaveGroup(1);

  // The third argument picks the saved table, 0 being the group of Nulls. Outline level 2 comes
  // from HideIfLevel; for table 1 the rule fails and KeysOutlineLevel 1 is back.
  ApplyColsIf(cols, saved, 0, 1);
  EXPECT_TRUE(hide.Visible);
  EXPECT_TRUE(hide.Hidden);
  EXPECT_FALSE(del.Visible);
  EXPECT_EQ(outline.OutlineLevel, 2);
  EXPECT_TRUE(notExist.Visible);  // the rows existed
  EXPECT_TRUE(none.Visible);
  EXPECT_DOUBLE_EQ(hide.Totals[1].Sum, 0);  // switched back

  ApplyColsIf(cols, saved, 1, 1);
  EXPECT_TRUE(hide.Visible);
  EXPECT_FALSE(hide.Hidden);
  // A deleted column is no cross column, so its rule still runs.
  EXPECT_TRUE(del.Visible);
  EXPECT_EQ(outline.OutlineLevel, 1);
}

TEST_F(LirnColsIf, ShowAndZeroRules) {
  TCol& show = AddRuled(hicAllZeroVal, rhtShow, -1);
  show.Visible = show.SavedVisible = true;
  show.Hidden = show.SavedHidden = true;
  // A group of Nulls also meets the all-zero rule, as its count of non-zero values is 0, and
  // rhtShow then overrides SavedHidden.
  SaveGroup(0);
  ApplyColsIf(cols, saved, 0, 1);
  EXPECT_FALSE(show.Hidden);
  // A deleted cross column is left alone.
  TCol& cross = AddRuled(hicAllNullVal, rhtShow, -1);
  cross.HorType = htHorBody;
  cross.Visible = false;
  ApplyColsIf(cols, saved, 0, 1);
  EXPECT_FALSE(cross.Visible);
}

TEST(LirnCalcCols, KeptInColumnNumberOrder) {
  TCol c1, c2, c3, c4;
  c1.CalcNumber = 5;
  c2.CalcNumber = 1;
  c3.CalcNumber = 5;
  c4.CalcNumber = 3;
  TCalcCols calc;
  // Adding 5, 1, 5, 3 gives 1, 3, 5, 5. The list holds pointers to local columns, so it must not
  // free them.
  for (TCol* c : {&c1, &c2, &c3, &c4}) calc.AddSorted(c);
  ASSERT_EQ(calc.Count(), 4);
  EXPECT_EQ(calc.GetItem(0), &c2);
  EXPECT_EQ(calc.GetItem(1), &c4);
  EXPECT_EQ(calc.GetItem(2), &c1);  // equal numbers keep their order
  EXPECT_EQ(calc.GetItem(3), &c3);
  EXPECT_EQ(calc.GetItem(4), nullptr);
  calc.Remove(&c4);
  EXPECT_EQ(calc.Count(), 3);
  EXPECT_EQ(calc.GetItem(1), &c1);
}

TEST(LirnColWidths, ResetWidthsSparesAutomaticWidthsUnlessAll) {
  TCols cols;
  TCol& fixed = AddNamedCol(cols, "A", "F");
  fixed.DefWidth = 12;
  TCol& automatic = AddNamedCol(cols, "A", "W");
  automatic.AutoWidth = true;
  automatic.Width = 40;
  automatic.MaxWidth = 20;
  // With false the automatic column keeps its 40; with true it is reset as well, to its MaxWidth
  // of 20.
  ResetWidths(cols, false);
  EXPECT_EQ(fixed.Width, 12);
  EXPECT_EQ(automatic.Width, 40);
  ResetWidths(cols, true);
  EXPECT_EQ(automatic.Width, 20);
}

}  // namespace
}  // namespace qel
