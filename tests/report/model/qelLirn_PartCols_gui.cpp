// The columns a part makes from its sources, calculated fields and column
// keys: identity, totals, texts, widths, visibility, captions and key fields.
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_KeysCross.h"
#include "report/model/qelLirn_ColLookup.h"
#include "report/model/qelLirn_Cross.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnPartCols : public test::LirnColsRunTest {
protected:
  // NAME occurs in both sources, so that column can be told apart only by its alias, A or B.
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    sources_ = {{{"REGION", ftString}, {"SUM", ftFloat}, {"QTY", ftInteger}, {"NAME", ftString}},
                {{"NAME", ftString}, {"DAY", ftDateTime}}};
  }
  // A numbering column "@.N" as -PP declares one.
  void Numbering() {
    // Both entries are needed: this one carries the caption "No.", the next one the calculated
    // field N behind it. The tests call this after Prepare and before MakeColumns.
    run_->FPPCols.push_back({"@.N", "No.", haCenter, vaBottom});
    run_->FCalcFieldKinds.push_back({"N", ftInteger, "Const:1", tsCalcLast});
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    TCols& cols = run_->FCurPart->FCols;
    for (int i = 0; i < cols.Count(); ++i)
      names.push_back(cols.GetItem(i)->Alias + "." + cols.GetItem(i)->FieldName);
    return names;
  }
};

// Calculated fields come last, in the order of their keys. "Const:7" is stored as an integer
// value, while "2*2" is compiled to a formula that gives 4 when run. The indexes count from 0: B
// is source 1, SUM is field 1 of its source and Twice is calculated field 1.
TEST_F(LirnPartCols, ColumnsFollowTheSourcesThenTheCalculatedFields) {
  Prepare("-CalcField Sum Integer \"Const:7\" -CalcField Twice Float \"2*2\"");
  MakeColumns();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.REGION", "A.SUM", "A.QTY", "A.NAME", "B.NAME",
                                               "B.DAY", "@.Sum", "@.Twice"}));
  TCol& constant = Col("@.Sum");
  EXPECT_EQ(constant.Source, tsCalcConst);
  EXPECT_EQ(constant.ConstValue.VarType(), varInteger);
  EXPECT_EQ(constant.ConstValue.AsInteger(), 7);
  EXPECT_TRUE(run_->FCurPart->FConstCols);
  TCol& formula = Col("@.Twice");
  EXPECT_EQ(formula.Source, tsCalcForAllRow_AfterGroup);
  ASSERT_TRUE(formula.Formula);
  EXPECT_EQ(formula.Formula->Execute().AsDouble(), 4);
  EXPECT_EQ(formula.CalcNumber, 1);
  ASSERT_NE(run_->FCurPart->FCalcCols, nullptr);
  // The constant is listed here too, although it has no need of a formula.
  EXPECT_EQ(run_->FCurPart->FCalcCols->Count(), 2);
  EXPECT_EQ(Col("B.NAME").AliasIndex, 1);
  EXPECT_EQ(Col("A.SUM").FieldIndex, 1);
  EXPECT_TRUE(Col("A.QTY").Numeric);
  EXPECT_FALSE(Col("B.DAY").Numeric);
}

// Without keep even an explicit -Total is ignored. With it, numeric source columns default to a
// sum, but the numbering column does not. A text column can be counted but not summed, and an
// unknown kind gives no total. A level that is no number leaves -1 without raising.
TEST_F(LirnPartCols, TotalsFollowTheKeysOnlyWhenThePartKeepsThem) {
  struct Case {
    const char* script;
    bool keep;
    const char* column;
    TTtlType kind;
    std::int32_t level;
  } cases[] = {
      {"", false, "Sum", ttNone, -1},
      {"-Total Sum Count", false, "Sum", ttNone, -1},
      {"", true, "Sum", ttSum, -1},
      {"", true, "Qty", ttSum, -1},
      {"", true, "Region", ttNone, -1},
      {"-NoTotal Qty", true, "Qty", ttNone, -1},
      {"", true, "@.N", ttNone, -1},
      {"-Total Region Sum", true, "Region", ttNone, -1},
      {"-Total Region Count", true, "Region", ttCount, -1},
      {"-Total Sum average", true, "Sum", ttAverage, -1},
      {"-Total Sum Other", true, "Sum", ttNone, -1},
      {"-TotalLevel Sum 1", true, "Sum", ttSum, 1},
      {"-TotalLevel Sum x", true, "Sum", ttSum, -1},
      {"-ColsIf Qty AllNull Hide", true, "Qty", ttSum, -1},
      {"-ColsIf Region AllNull Hide", true, "Region", ttCalcNotShow, -1},
  };
  // The -ColsIf cases show that a hide condition needs a total to test. Region has none of its own
  // and gets one that is calculated but not shown, while Qty keeps its sum.
  for (const Case& c : cases) {
    Prepare(c.script);
    Numbering();
    MakeColumns(c.keep);
    EXPECT_EQ(Col(c.column).TotalKind, c.kind) << c.script << " " << c.column;
    EXPECT_EQ(Col(c.column).TotalLevel, c.level) << c.script << " " << c.column;
  }
  Prepare("-ColsIf Region AllZero Del Level 2");
  MakeColumns(true);
  EXPECT_TRUE(run_->FCurPart->FColsIfUsed);
  EXPECT_EQ(Col("Region").HideIfCond, hicAllZeroVal);
  EXPECT_EQ(Col("Region").HideIfAction, rhtDel);
  EXPECT_EQ(Col("Region").HideIfLevel, 2);
}

TEST_F(LirnPartCols, TextsByTypeAndReplacementsNewestFirst) {
  // The word Float limits the first -Null to float columns: Sum takes "x", while the text column
  // Region keeps "Null". Of the two -Replace keys the later one comes first in the lists, so 2
  // stands before 1, and values and texts must keep the same order.
  Prepare("-Null Sum,Region x Float -Null B.Day - -True Qty yes -Float Sum 0.00 -Date B.Day dd.mm "
          "-Replace Qty 1 one -Replace Qty 2 two");
  MakeColumns();
  EXPECT_EQ(Col("Sum").NullText, "x");
  EXPECT_EQ(Col("Region").NullText, "Null");
  EXPECT_EQ(Col("B.Day").NullText, "-");
  EXPECT_EQ(Col("Qty").TrueText, "yes");
  EXPECT_EQ(Col("Qty").FalseText, "False");
  EXPECT_EQ(Col("Sum").DisplayFormat, "0.00");
  EXPECT_EQ(Col("B.Day").DisplayFormat, "dd.mm");
  EXPECT_EQ(Col("Qty").ListValues, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Col("Qty").ListTexts, (std::vector<std::string>{"two", "one"}));
  // Numeric columns show negatives in red unless -NoRed names them; text columns never start with
  // it.
  EXPECT_TRUE(Col("Qty").NegativeRed);
  EXPECT_FALSE(Col("Region").NegativeRed);
  Prepare("-NoRed Qty");
  MakeColumns();
  EXPECT_FALSE(Col("Qty").NegativeRed);
  EXPECT_TRUE(Col("Sum").NegativeRed);
}

TEST_F(LirnPartCols, WidthsInTheUnitOfTheReportType) {
  struct Case {
    const char* script;
    TRepType type;
    std::int32_t width;
  } cases[] = {
      {"-Width Sum 20", rtText, 20},         {"-Width Sum 20%", rtText, 20},
      {"-Width Sum 20%", rtHTML, 20 * 89},   {"-Width Sum 1in", rtHTML, 1440},
      {"-Width Sum 1in", rtText, 14},
      {"", rtText, -1},
  };
  for (const Case& c : cases) {
    Prepare(c.script, c.type);
    // The inch case needs a known character width, set after Prepare and before MakeColumns reads
    // it. One inch is 1440 units, and 1440 / 100 = 14.4 gives 14 characters.
    if (c.width == 14) run_->FCurPart->FCharWidth = 100;
    MakeColumns();
    EXPECT_EQ(Col("Sum").Width, c.width) << c.script;
  }
  Prepare("-MinWidth Sum 3 -MaxWidth Sum 9 -AddWidth Sum 2 -MaxLines Sum 4 -MaskSpan Sum 3");
  MakeColumns();
  TCol& sum = Col("Sum");
  EXPECT_EQ(sum.MinWidth, 3);
  EXPECT_EQ(sum.MaxWidth, 9);
  EXPECT_EQ(sum.AddWidth, 2);
  EXPECT_EQ(sum.MaxLines, 4);
  EXPECT_EQ(sum.MaskSpan, 3);
  // One key sets both the current mask span and its initial value.
  EXPECT_EQ(sum.InitialMaskSpan, 3);
  EXPECT_EQ(sum.DefWidth, 10);
  // Widths, line counts and spans that are no clean number raise, unlike the level keys, where a
  // bad number just leaves -1.
  for (const char* bad : {"-Width Sum abc", "-MinWidth Sum 1xx", "-MaxLines Sum x",
                          "-MaskSpan Sum x"}) {
    Prepare(bad);
    EXPECT_THROW(MakeColumns(), EConvertError) << bad;
  }
}

// Qty is in the -AutoWidth list, but its own -Width wins whatever the order of the keys. "Exclude
// Head" stops only the measuring of the head; totals are still measured. Name is not listed and
// keeps the defaults, 100 percent with the head measured.
TEST_F(LirnPartCols, AutomaticWidthOnlyWithoutAWidth) {
  Prepare("-AutoWidth Sum,Qty,Region 80 Exclude Head Style ChangeMaskSpan -Width Qty 5");
  MakeColumns();
  TCol& sum = Col("Sum");
  EXPECT_TRUE(sum.AutoWidth);
  EXPECT_EQ(sum.AutoWidthPercent, 80);
  EXPECT_FALSE(sum.MeasureHead);
  EXPECT_TRUE(sum.MeasureTotals);
  EXPECT_TRUE(sum.FitMask);
  EXPECT_FALSE(Col("Qty").AutoWidth);
  EXPECT_TRUE(run_->FCurPart->FAutoWidths);
  EXPECT_TRUE(run_->FCurPart->FMaskSpanStyle);
  TCol& name = Col("Name");
  EXPECT_FALSE(name.AutoWidth);
  EXPECT_EQ(name.AutoWidthPercent, 100);
  EXPECT_TRUE(name.MeasureHead);
}

// Visible and Hidden together mean that the column is written but hidden, which Excel output can
// do. Text output cannot, so DelIfCantHide drops the column there. An explicit Show overrides
// -Hide. SavedVisible starts as a copy of Visible.
TEST_F(LirnPartCols, VisibilityByTheReportTypeAndTheKeys) {
  struct Case {
    const char* script;
    TRepType type;
    bool visible, hidden;
  } cases[] = {
      {"", rtText, true, false},
      {"-Hide Sum", rtText, false, false},
      {"-NoVisible Sum", rtHExcel, false, false},
      {"-Cols Sum DelIfCantHide", rtHExcel, true, true},
      {"-Cols Sum DelIfCantHide", rtText, false, false},
      {"-Cols Sum Hide", rtHExcel, true, true},
      {"-Cols Sum Del", rtHExcel, false, false},
      {"-Hide Sum -Cols Sum Show", rtText, true, false},
  };
  for (const Case& c : cases) {
    Prepare(c.script, c.type);
    MakeColumns();
    EXPECT_EQ(Col("Sum").Visible, c.visible) << c.script << " " << c.type;
    EXPECT_EQ(Col("Sum").Hidden, c.hidden) << c.script << " " << c.type;
    EXPECT_EQ(Col("Sum").SavedVisible, c.visible) << c.script;
  }
  // A level that is no number is passed over, and Qty stays at -1.
  Prepare("-ColsLevel Sum 2 -ColsLevel Qty x");
  MakeColumns();
  EXPECT_EQ(Col("Sum").OutlineLevel, 2);
  EXPECT_EQ(Col("Sum").KeysOutlineLevel, 2);
  EXPECT_EQ(Col("Qty").OutlineLevel, -1);
}

// Sum is named by both keys and takes the text of -Cap. Qty falls back to -ColTitle, and Region,
// named by neither, to its field name. For the numbering column a key beats its built-in "No.",
// which shows only in the second run without keys.
TEST_F(LirnPartCols, CaptionsFirstHitWinsAndCompile) {
  Prepare("-ColTitle Sum,Qty Title -Cap Sum Caption -ColTitle @.N Own");
  Numbering();
  MakeColumns();
  // Runs after MakeColumns, since it fills the caption of each column and compiles it, with markup
  // on, into HeadText.
  SetColumnCaptions(run_);
  EXPECT_EQ(Col("Sum").Caption, "Caption");
  EXPECT_EQ(Col("Qty").Caption, "Title");
  EXPECT_EQ(Col("Region").Caption, "REGION");
  EXPECT_EQ(Col("@.N").Caption, "Own");
  ASSERT_NE(Col("Sum").HeadText, nullptr);
  EXPECT_EQ(Fake(Col("Sum").HeadText)->text, "Caption");
  EXPECT_TRUE(Fake(Col("Sum").HeadText)->markup);
  Prepare("");
  Numbering();
  MakeColumns();
  EXPECT_EQ(ColumnCaption(run_, Col("@.N")), "No.");
}

// A body column bound to its cross shows the head values of its case; a
// caption of its own, or a numbering caption, still wins.
TEST_F(LirnPartCols, CrossBodyColumnsAreCaptionedByTheirHeadFields) {
  // The script below uses -Cross, so its keys are registered before Prepare reads it.
  RegisterLirnCrossKeys();
  InstallLirnColsServices();  // the cross keys make the calculated-column list
  Prepare("-Cross \"Region,B.Day\" \"Sum,Qty,@.N\" MainHeadCount 2 -Cap Qty Own");
  Numbering();
  MakeColumns();
  // Not yet bound to a case: the name.
  EXPECT_EQ(ColumnCaption(run_, Col("Sum")), "SUM");
  // Binds the body columns to their case. MainHeadCount 2 makes both head fields, Region and Day,
  // part of the caption, so SetColumnCaptions has to run after this step.
  PrepareCross(run_, *run_->FCurPart->FHors.front());
  SetColumnCaptions(run_);
  EXPECT_EQ(Col("Sum").Caption, "[*A.REGION] [*B.DAY]");
  ASSERT_NE(Col("Sum").HeadText, nullptr);
  EXPECT_EQ(Fake(Col("Sum").HeadText)->text, "[*A.REGION] [*B.DAY]");
  EXPECT_EQ(Col("Qty").Caption, "Own");
  EXPECT_EQ(Col("@.N").Caption, "No.");
  // Head fields are no body columns: they keep their names.
  EXPECT_EQ(Col("Region").Caption, "REGION");
}

// Without key field sources no column is flagged, not even one named by -KeyFields. With them all
// columns are flagged by default, -KeyFields narrows this to its list and -NoKeyFields takes its
// list out.
TEST_F(LirnPartCols, KeyFieldsOnlyInPartsWithPackedOrCrossColumns) {
  struct Case {
    const char* script;
    bool keySources;
    bool region, sum, name;
  } cases[] = {
      {"", false, false, false, false},
      {"-KeyFields Region", false, false, false, false},
      {"", true, true, true, true},
      {"-KeyFields Region", true, true, false, false},
      {"-NoKeyFields Sum", true, true, false, true},
  };
  for (const Case& c : cases) {
    Prepare(c.script);
    MakeColumns();
    // Set by hand between the two calls, because these scripts have no packed or cross columns of
    // their own; SetKeyFieldFlags reads it next.
    run_->FCurPart->FHasKeyFieldSources = c.keySources;
    SetKeyFieldFlags(run_);
    EXPECT_EQ(Col("Region").KeyField, c.region) << c.script << c.keySources;
    EXPECT_EQ(Col("Sum").KeyField, c.sum) << c.script << c.keySources;
    EXPECT_EQ(Col("Name").KeyField, c.name) << c.script << c.keySources;
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST_F(LirnPartCols, MarksAreBoundToTheColumnsTheyName) {
  Prepare("");
  TMarks& marks = run_->FCurPart->FMarks;
  // The references to marks and cases are kept while more are added, and their addresses are
  // compared below. The lists must therefore leave their items in place when they grow.
  TMark& body = marks.Add();
  body.ForCols = "Sum";
  TMarkCase& curCol = body.Cases.Add();
  // "curcol" stands for the column the mark is made for. Sum thus becomes a target next to Region,
  // and the blank after the comma does no harm.
  curCol.ColList = "Region, curcol";
  TMarkCase& other = body.Cases.Add();
  other.ColList = "Qty";
  TMark& level = marks.Add();
  level.Level = 1;
  level.ForCols = "Sum,Qty";
  level.HasElse = true;
  level.Else.ColList = "CurColumn,Region";
  // Without MARK keys nothing is bound.
  MakeColumns();
  EXPECT_TRUE(Col("Sum").ForBodyMarks.empty());
  // The marks were already defined in the first pass; this flag alone makes MakeColumns bind them.
  run_->FCurPart->FMarkFlags[0] = true;
  MakeColumns();
  TCol& sum = Col("Sum");
  EXPECT_EQ(sum.ForBodyMarks, (std::vector<TMark*>{&body}));
  EXPECT_EQ(sum.ForLevelMarks, (std::vector<TMark*>{&level}));
  EXPECT_EQ(sum.BodyTargets, (std::vector<MarkTarget*>{&curCol}));
  EXPECT_TRUE(curCol.CurColOnly);
  EXPECT_TRUE(sum.LevelTargets.empty());  // "CurColumn" is not the word
  TCol& region = Col("Region");
  // Region is only a target: it is named in the column lists of a body case and of the level's
  // Else, but no mark is made for it.
  EXPECT_EQ(region.BodyTargets, (std::vector<MarkTarget*>{&curCol}));
  ASSERT_EQ(region.LevelTargets.size(), 1u);
  EXPECT_EQ(region.LevelTargets[0].Target, &level.Else);
  EXPECT_FALSE(level.Else.CurColOnly);
  // The Else branch takes over the level of its mark, so a target found through a column still
  // knows where it applies.
  EXPECT_EQ(level.Else.MarkLevel, 1);
  EXPECT_EQ(Col("Qty").BodyTargets.size(), 1u);
  EXPECT_EQ(Col("Qty").ForLevelMarks, (std::vector<TMark*>{&level}));
  EXPECT_TRUE(Col("Name").BodyTargets.empty());
}

}  // namespace
}  // namespace qel
