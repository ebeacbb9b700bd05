// The model's routines in a run: widths measured for the report type, the
// saved heads of the tables, the cell texts of a row, records merged into a
// row, pack variables saved and given back, and the group step reached from
// the engine's build pass through the service table.
#include <cmath>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/scopeguard.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_KeptTexts.h"
#include "report/model/qelLirn_Packs.h"
#include "report/model/qelLirn_SaveTtls.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

class LirnModelRun : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    // The part's saved state goes with the part, as start-up arranges.
    InstallLirnGroupServices();
    TLirnServices& services = LirnServices();
    // A cell is its value's text cut to the width; a format its source text.
    services.FormatCellValue = [](TRF*, std::string& text, TCol&, const Variant& value,
                                  std::int32_t, std::int32_t width, bool, const std::string*) {
      text = VariantToStr(value).substr(0, static_cast<size_t>(std::max(width, 0)));
    };
    services.ExecuteFormat = [](TRF*, TFormatCommands* format, std::int32_t, std::int32_t,
                                std::int32_t width, std::int32_t, TCol*, std::int32_t) {
      return Fake(format)->text.substr(0, static_cast<size_t>(std::max(width, 0)));
    };
    TRF* run = Run("");
    run->FCurPart->FCols.Clear();
  }
  TReportPart& Part() { return *run_->FCurPart; }
  TCol& AddCol(const std::string& name, TFieldType type = ftString) {
    TCol& col = Part().FCols.Add();
    col.FieldName = name;
    col.FieldType = type;
    col.Totals.resize(static_cast<size_t>(Part().FGroupBys.Count()));
    return col;
  }
  static TPackField JoinedPack(const char* between = ", ") {
    TPackField pack;
    pack.JoinedText = true;
    pack.BetweenCount = 1;
    pack.BetweenSteps[0] = 1;
    pack.BetweenTexts[0] = between;
    return pack;
  }
};

// ---- Widths ------------------------------------------------------------------------

TEST_F(LirnModelRun, HeadAndTotalWidthsAreMeasuredAsTheReportTypeMeasures) {
  TTextSize size;
  size.Widths.fill(10);
  size.Widths[static_cast<unsigned char>('W')] = 30;
  TCol& col = AddCol("SUM", ftFloat);
  col.Caption = "  Итого \r\n W W  ";
  col.HeadProps.assign(1, DefaultCellProp);
  col.HeadProps[0].TextSize = &size;
  col.HeadProps[0].Margin = {20, -1, 30, -1};
  col.TailProps.assign(1, DefaultCellProp);
  col.TailProps[0].TextSize = &size;
  col.TailProps[0].Margin = {5, 0, 5, 0};
  col.TotalKind = ttSum;
  col.Totals[0].Sum = 12.6;
  // Text counts characters: of the widest head line, leading and trailing
  // blanks and line breaks left out, and of the whole total text ("12.6").
  run_->FRepType = rtText;
  EXPECT_EQ(MeasureCellText(run_, col.HeadProps[0], col.Caption, true), 5);
  EXPECT_EQ(GetTotalTextWidth(run_, col, 0), 4);
  // The other types measure with the first head or tail properties' text
  // size and add their left and right margins.
  for (const TRepType type : {rtHTML, rtHExcel, rtFlatODS, rtRTF}) {
    run_->FRepType = type;
    EXPECT_EQ(MeasureCellText(run_, col.HeadProps[0], "abW", true), 10 + 10 + 30 + 50) << type;
    EXPECT_EQ(GetTotalTextWidth(run_, col, 0), 4 * 10 + 10) << type;
  }
  // The total's text by field type: integers rounded, floats by their format.
  run_->FRepType = rtText;
  struct Total {
    TFieldType type;
    const char* format;
    std::int32_t width;
  };
  const Total totals[] = {{ftInteger, "", 2}, {ftLargeint, "", 2}, {ftFloat, "0.00", 5},
                          {ftFloat, "", 4}, {ftString, "", 0}, {ftDateTime, "", 0}};
  for (const Total& t : totals) {
    col.FieldType = t.type;
    col.DisplayFormat = t.format;
    EXPECT_EQ(GetTotalTextWidth(run_, col, 0), t.width) << t.type << " " << t.format;
  }
}

TEST_F(LirnModelRun, SamplingHeadsAndTotalsFeedTheAutomaticWidth) {
  run_->FRepType = rtText;
  TCol& col = AddCol("SUM", ftInteger);
  col.AutoWidth = true;
  col.AutoWidthPercent = 100;
  col.Caption = "Sum";
  col.TotalKind = ttSum;
  col.Totals[0].Sum = 123456;
  SampleHeadWidth(run_, col);
  EXPECT_EQ(GetAutoWidth(col), 3);
  SampleTotalWidth(run_, col);
  EXPECT_EQ(GetAutoWidth(col), 6);
  EXPECT_EQ(col.Totals[0].Sum, 0);  // cleared once sampled
  // A total that is not printed, or a column that does not measure its
  // totals, samples nothing, yet its totals are cleared.
  for (const bool notShown : {true, false}) {
    col.TotalKind = notShown ? ttCalcNotShow : ttSum;
    col.MeasureTotals = notShown;
    col.Totals[0].Sum = 12345678;
    SampleTotalWidth(run_, col);
    EXPECT_EQ(GetAutoWidth(col), 6);
    EXPECT_EQ(col.Totals[0].Sum, 0);
  }
  // A hidden column's head is not measured; a cross body column's is.
  col.Caption = "A much longer caption";
  col.Visible = false;
  SampleHeadWidth(run_, col);
  EXPECT_EQ(GetAutoWidth(col), 6);
  col.HorType = htHorBody;
  SampleHeadWidth(run_, col);
  EXPECT_EQ(GetAutoWidth(col), 21);
}

// ---- Saved heads -------------------------------------------------------------------

TEST_F(LirnModelRun, ASavedHeadEntersTheColumnsATableMeasures) {
  TCol& autoCol = AddCol("AUTO");
  autoCol.AutoWidth = true;
  autoCol.AutoWidthPercent = 50;
  AddWidthSample(autoCol, 7);
  TCol& fixed = AddCol("FIXED");
  TCol& hiddenAuto = AddCol("HIDDEN");
  hiddenAuto.AutoWidth = true;
  hiddenAuto.Visible = false;
  TCol& body = AddCol("BODY");
  body.HorType = htHorBody;
  body.Visible = false;
  TCol& unusedTemplate = AddCol("TEMPLATE");
  unusedTemplate.HorType = htHorBody;
  unusedTemplate.CrossTemplate = true;
  Part().FHasAutoCrosses = true;

  AddSavedHead(Part());
  ASSERT_NE(Part().FSaveHeads, nullptr);
  TSaveHead* first = Part().FCurSaveHead;
  ASSERT_EQ(first, Part().FSaveHeads->GetItem(0));
  ASSERT_EQ(first->Count(), 2);
  EXPECT_EQ(first->GetItem(0)->Column, &autoCol);
  EXPECT_EQ(first->GetItem(0)->Width, 0);
  EXPECT_EQ(first->GetItem(1)->Column, &body);
  EXPECT_FALSE(unusedTemplate.Visible);
  // The samples start afresh for the new table.
  EXPECT_EQ(autoCol.SampleCount, 0);
  EXPECT_EQ(GetAutoWidth(autoCol), 0);
  (void)fixed;

  AddSavedHead(Part());
  EXPECT_EQ(Part().FSaveHeads->Count(), 2);
  EXPECT_EQ(Part().FCurSaveHead, Part().FSaveHeads->GetItem(1));
  // The output pass walks them from the first.
  Part().FCurSaveHead = first;
  NextSavedHead(Part());
  EXPECT_EQ(Part().FCurSaveHead, Part().FSaveHeads->GetItem(1));
  NextSavedHead(Part());
  EXPECT_EQ(Part().FCurSaveHead, nullptr);
}

// ---- Cell texts and records ----------------------------------------------------------

TEST_F(LirnModelRun, CellTextsAreLimitedByThePass) {
  struct Case {
    bool output;
    bool autoWidth;
    const char* text;
  };
  const Case cases[] = {
      {true, false, "abcd"},          // the column's width, 4
      {true, true, "abcd"},
      {false, false, "abcdefghij"},   // ten characters while preparing
      {false, true, "abcdefghijklmn"},  // unlimited for an automatic width
  };
  TCol& col = AddCol("TEXT");
  col.Width = 4;
  col.Value = Variant(std::string("abcdefghijklmn"));
  for (const Case& c : cases) {
    Part().FOutputPass = c.output;
    col.AutoWidth = c.autoWidth;
    FormatRowCells(run_);
    EXPECT_EQ(col.Text, c.text) << c.output << c.autoWidth;
  }
}

// The preparation pass of a styled report keeps the texts of the cells its
// values alone show; the output pass takes a kept text only for the very
// value it was made of (type and bytes), and once a row differs it formats
// every later cell itself. Whole numbers are never kept: they are made as
// fast as they would be taken.
class LirnKeptRun : public LirnModelRun {
protected:
  void SetUp() override {
    LirnModelRun::SetUp();
    LirnServices().FormatCellValue = [this](TRF*, std::string& text, TCol& col,
                                            const Variant& value, std::int32_t, std::int32_t,
                                            bool, const std::string*) {
      made_.push_back(col.FieldName);
      text = value.IsNull() ? "-" : VariantToStr(value) + "/" + std::to_string(VarType(value));
    };
    run_->FRepType = rtHTML;
    for (TCol* col : {&AddCol("NAME"), &AddCol("AMOUNT", ftFloat), &AddCol("QTY", ftInteger)})
      col->Width = 100;
  }
  using Row = std::vector<Variant>;
  void SetRow(const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) Part().FCols.GetItem(static_cast<int>(i))->Value = row[i];
  }
  void Prepare(const std::vector<Row>& rows) {
    Part().FOutputPass = false;
    Part().FPrepTextsUnread = true;
    BeginKeptTexts(run_);
    for (const Row& row : rows) {
      SetRow(row);
      FormatRowCells(run_);
    }
    Part().FPrepTextsUnread = false;
    Part().FOutputPass = true;
    ReplayKeptTexts(Part());
    made_.clear();
  }
  // The output pass's row: the texts, and the columns formatted for it.
  std::pair<std::vector<std::string>, std::vector<std::string>> Output(const Row& row) {
    SetRow(row);
    made_.clear();
    FormatRowCells(run_);
    std::vector<std::string> texts;
    for (int i = 0; i < Part().FCols.Count(); ++i) texts.push_back(Part().FCols.GetItem(i)->Text);
    return {texts, made_};
  }
  std::vector<std::string> made_;
};

using Strings = std::vector<std::string>;

TEST_F(LirnKeptRun, AKeptTextIsTakenOnlyForTheVeryValueItWasMadeOf) {
  const Row first{Variant(std::string("a & b")), Variant(1.5), Variant(std::int32_t(3))};
  const Row second{Variant::Null(), Variant(0.1), Variant(std::int32_t(4))};
  const Row third{Variant(std::string("c")), Variant(2.0), Variant(std::int32_t(5))};
  Prepare({first, second, third, first});
  EXPECT_EQ(Output(first),
            std::make_pair(Strings{"a & b/256", "1.5/5", "3/3"}, Strings{"QTY"}));
  EXPECT_EQ(Output(second), std::make_pair(Strings{"-", "0.1/5", "4/3"}, Strings{"QTY"}));
  // The same text from a value of another type: its own name is still the
  // kept one's, and from that cell on, the same rows again too, every cell
  // is formatted.
  const Row third2{Variant(std::string("c")), Variant(std::int32_t(2)), Variant(std::int32_t(5))};
  EXPECT_EQ(Output(third2),
            std::make_pair(Strings{"c/256", "2/3", "5/3"}, Strings{"AMOUNT", "QTY"}));
  EXPECT_EQ(Part().FKeptTexts, nullptr);
  EXPECT_EQ(Output(first), std::make_pair(Strings{"a & b/256", "1.5/5", "3/3"},
                                          Strings{"NAME", "AMOUNT", "QTY"}));
}

TEST_F(LirnKeptRun, ValuesThatDifferInTheirBytesAloneAreFormattedAgain) {
  const std::vector<std::pair<Variant, Variant>> cases{
      {Variant(0.0), Variant(-0.0)},                                     // equal as numbers
      {Variant(std::string("ab")), Variant(std::string("ab "))},         // a longer text
      {Variant(std::string("")), Variant::Null()},                       // empty and null
      {Variant(0.1), Variant(std::nextafter(0.1, 1.0))},                 // the next double
  };
  for (const auto& [kept, shown] : cases) {
    const int column = kept.VarType() == varString || shown.IsNull() ? 0 : 1;
    Row row{Variant(std::string("x")), Variant(1.0), Variant(std::int32_t(1))};
    row[static_cast<size_t>(column)] = kept;
    Prepare({row, row});
    row[static_cast<size_t>(column)] = shown;
    const auto [texts, made] = Output(row);
    EXPECT_EQ(made.size(), 2u + static_cast<size_t>(column == 0)) << VariantToStr(shown);
    EXPECT_EQ(texts[static_cast<size_t>(column)],
              shown.IsNull() ? "-" : VariantToStr(shown) + "/" + std::to_string(VarType(shown)));
  }
}

// Whatever the texts are made from besides their values, changed between
// the passes, or a part whose cells a mark may restyle, or a text report:
// nothing is taken.
TEST_F(LirnKeptRun, NothingIsTakenWhereTheTextsMayNotBeTheSame) {
  const Row row{Variant(std::string("a")), Variant(1.5), Variant(std::int32_t(3))};
  const auto formatsAll = [&] {
    EXPECT_EQ(Output(row).second, (Strings{"NAME", "AMOUNT", "QTY"}));
  };
  Prepare({row});
  Part().FCols.GetItem(0)->NullText = "Null";
  formatsAll();
  Part().FCols.GetItem(0)->NullText.clear();
  {
    ValueRestorer separator(DefaultFormatSettings().DecimalSeparator);
    Prepare({row});
    DefaultFormatSettings().DecimalSeparator = DefaultFormatSettings().DecimalSeparator == ',' ? '.' : ',';
    formatsAll();
  }
  Prepare({row});
  run_->FEscapeCells = !run_->FEscapeCells;
  formatsAll();
  run_->FEscapeCells = !run_->FEscapeCells;
  Part().FMarks.Add();
  Prepare({row});
  formatsAll();
  Part().FMarks.Clear();
  run_->FRepType = rtText;
  Prepare({row});
  formatsAll();
  // Rows past those kept are formatted too.
  for (const TRepType type : {rtHExcel, rtFlatODS}) {
    run_->FRepType = type;
    Prepare({row});
    EXPECT_EQ(Output(row).second, Strings{"QTY"}) << type;
    formatsAll();
  }
}

TEST_F(LirnModelRun, RecordsMergeIntoTheRowAndPackedColumnsGlueThem) {
  Part().FOutputPass = true;
  Part().FCurRowSource = 0;
  TCol& plain = AddCol("NAME");
  TCol& glued = AddCol("NUM", ftInteger);
  glued.Pack = JoinedPack();
  glued.Pack.EqualHide = ehAll;
  glued.Packed = true;
  TCol& summed = AddCol("AMOUNT", ftFloat);
  summed.Pack.Kind = ftSum;
  summed.Packed = true;
  TCol& other = AddCol("OTHER");
  other.Alias = "B";
  other.AliasIndex = 1;
  other.Value = Variant(std::string("kept"));
  for (TCol* col : {&plain, &glued, &summed, &other}) col->Width = 100;
  Part().FPackedCols = true;
  // The previous row's sum does not leak into this one.
  summed.Value = Variant(1000.0);
  const std::vector<std::tuple<const char*, int, double>> records = {
      {"x", 1, 1.5}, {"y", 2, 2.5}, {"z", 2, 1.0}, {"w", 1, 0.0}};
  bool first = true;
  for (const auto& [name, num, amount] : records) {
    plain.RecValue = Variant(std::string(name));
    glued.RecValue = Variant(num);
    summed.RecValue = Variant(amount);
    other.RecValue = Variant(std::string("not this source"));
    MergeRecordIntoRow(run_, first);
    first = false;
  }
  FormatRowCells(run_);
  EXPECT_EQ(plain.Text, "x");
  EXPECT_EQ(glued.Text, "1, 2");
  EXPECT_TRUE(glued.PackTextMade);
  EXPECT_EQ(summed.Value.AsDouble(), 5.0);
  EXPECT_EQ(summed.Text, "5");
  EXPECT_EQ(other.Text, "kept");
  EXPECT_EQ(glued.Pack.State.Seen.size(), 2u);
}

TEST_F(LirnModelRun, AVisibleColumnWithAFilterIsChecked) {
  TCol& col = AddCol("CODE");
  col.Width = 10;
  col.ValueFilter = {"a"};
  Part().FOutputPass = true;
  // The engine's check is required once a filter is set.
  EXPECT_THROW(FormatRowCells(run_), EInvalidOperation);
  std::vector<std::string> checked;
  LirnServices().CheckColValueFilter = [&](TRF*, TCol& c) { checked.push_back(c.FieldName); };
  FormatRowCells(run_);
  col.Visible = false;
  FormatRowCells(run_);
  EXPECT_EQ(checked, (std::vector<std::string>{"CODE"}));
}

TEST_F(LirnModelRun, AColumnTakesTheLastPackDefinitionThatNamesIt) {
  TCol& code = AddCol("CODE");
  TCol& name = AddCol("NAME");
  TCol& other = AddCol("OTHER");
  for (const char* list : {"*", "Code,Name", "*,-Name"}) {
    TPackField& pack = run_->FPacks.emplace_back(JoinedPack());
    pack.ColList = list;
  }
  for (TCol* col : {&code, &name, &other}) BindPackField(run_, *col);
  EXPECT_EQ(code.Pack.ColList, "*,-Name");
  EXPECT_EQ(name.Pack.ColList, "Code,Name");  // the last one excludes it
  EXPECT_EQ(other.Pack.ColList, "*,-Name");
  EXPECT_TRUE(code.Packed && name.Packed && other.Packed);
  EXPECT_TRUE(Part().FPackedCols);
  // A column no definition names stays as it is.
  run_->FPacks.resize(1);
  run_->FPacks[0].ColList = "A.CODE";
  Part().FPackedCols = false;
  TCol& plain = AddCol("PLAIN");
  BindPackField(run_, plain);
  EXPECT_FALSE(plain.Packed);
  EXPECT_FALSE(Part().FPackedCols);
}

// ---- Pack variables ------------------------------------------------------------------

TEST_F(LirnModelRun, AnAveragePackVariableIsFormattedAsItsColumnsCell) {
  TCol& col = AddCol("N", ftInteger);
  TDef& var = *pars_->Defs.SetVar("AVG", "", vkUser, true);
  TPackField& pack = Part().FPackVars.emplace_back();
  pack.Kind = ftAverage;
  pack.RangeCol = "A.N";
  pack.Var = &var;
  ASSERT_NO_THROW(PrepareGroupBys(run_));
  for (const int value : {2, 4, 9}) {
    col.Value = Variant(value);
    FormatRowCells(run_);  // the preparation pass adds the row to the variables
  }
  SavePackVars(run_, 0);
  ASSERT_NE(Part().FSavePackVars, nullptr);
  ASSERT_EQ(Part().FSavePackVars->Count(), 1);
  EXPECT_EQ(Part().FSavePackVars->GetItem(0)->Entries.at(0).Text, "5");
  EXPECT_EQ(var.Value, "");  // restarted for the next group
}

TEST_F(LirnModelRun, EveryGroupThatBeginsShowsWhatItsRowsGlue) {
  TCol& outerCol = AddCol("G1");
  TCol& innerCol = AddCol("G2");
  TCol& num = AddCol("N", ftInteger);
  Part().FGroupBys.Add().GroupFields = "A.G1";
  Part().FGroupBys.Add().GroupFields = "A.G2";
  for (TCol* col : {&outerCol, &innerCol, &num}) col->Totals.resize(3);
  TDef& outerVar = *pars_->Defs.SetVar("OUTER", "", vkUser, true);
  TDef& innerVar = *pars_->Defs.SetVar("INNER", "", vkUser, true);
  for (const auto& [level, var] : {std::pair{"1", &outerVar}, std::pair{"2", &innerVar}}) {
    TPackField& pack = Part().FPackVars.emplace_back(JoinedPack(","));
    pack.ColList = level;
    pack.RangeCol = "N";
    pack.Var = var;
  }
  ASSERT_NO_THROW(PrepareGroupBys(run_));
  // Rows (G1, G2, N): a x 1, a x 2, a y 3, b z 4.
  const std::vector<std::tuple<const char*, const char*, int>> rows = {
      {"a", "x", 1}, {"a", "x", 2}, {"a", "y", 3}, {"b", "z", 4}};
  const auto feed = [&](size_t i) {
    for (TCol* col : {&outerCol, &innerCol, &num}) col->PrevValue = col->Value;
    outerCol.Value = Variant(std::string(std::get<0>(rows[i])));
    innerCol.Value = Variant(std::string(std::get<1>(rows[i])));
    num.Value = Variant(std::get<2>(rows[i]));
  };
  // Preparation pass: the break step, then the row's cells.
  Part().FOutputPass = false;
  Part().FGroupsOn = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    feed(i);
    if (i > 0) {
      ASSERT_TRUE(ChangeGroup(run_, true));
    }
    FormatRowCells(run_);
  }
  SavePackVars(run_, 0);  // the end of the records
  // Output pass: the first row restores level 0 and deeper, each break the
  // changed level and deeper, before the heads are written.
  LirnServices().WriteGroupTail = [](TRF*, std::int32_t) {};
  Part().FOutputPass = true;
  Part().FSavePackVarsCursor = 0;
  Part().FSaveTtlsCursor = 0;
  for (TCol* col : {&outerCol, &innerCol, &num}) col->Value = Variant();
  std::vector<std::string> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    feed(i);
    if (i == 0)
      RestorePackVars(run_, 0);
    else
      ASSERT_TRUE(ChangeGroup(run_, true));
    seen.push_back(outerVar.Value + "|" + innerVar.Value);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1,2,3|1,2", "1,2,3|1,2", "1,2,3|3", "4|4"}));
}

// ---- Conditions and limits of the levels ----------------------------------------------

TEST_F(LirnModelRun, RowsIfConditionsThatHoldApplyTheirActions) {
  TCol& amount = AddCol("AMOUNT", ftFloat);
  amount.TotalKind = ttSum;
  TGroupBy& level = Part().FGroupBys.Add();
  amount.Totals.resize(2);
  amount.Totals[1].Sum = 4;
  amount.Value = Variant(7.0);
  level.HideConds.resize(2);
  TLevelHideCond& holds = level.HideConds[0];
  holds.Condition = CompileFormula(run_, "1 = 1");
  holds.Levels.push_back({rhtHide, 1});
  TLevelHideCond& fails = level.HideConds[1];
  fails.Condition = CompileFormula(run_, "1 = 2");
  fails.Levels.push_back({rhtDel, -1});
  PrepareLayers(run_);
  ASSERT_TRUE(Part().FRowsIfUsed);
  Part().FSaveTtls = new TSaveTtls;
  Part().FSaveTtls->Add(1, 2, 2, 2, 1).Entries.push_back({&amount, TTtlSum{10, 2, 2, 2}});
  ApplyLayerConditions(run_, 0);
  EXPECT_TRUE(holds.Result);
  EXPECT_FALSE(fails.Result);
  // Hide on the level's range (Body..TText2) and the body; the failing
  // condition's Del reaches nothing.
  EXPECT_EQ(level.LayerHide[glTHead], rhtHide);
  EXPECT_EQ(level.LayerHide[glHHead], rhtNone);
  EXPECT_TRUE(Part().FBodyRowsHidden);
  EXPECT_TRUE(Part().FBodyRowsWritten);
  // The columns are back on their own values and accumulators.
  EXPECT_EQ(amount.CurValue, &amount.Value);
  EXPECT_EQ(amount.Value.AsDouble(), 7.0);
  EXPECT_EQ(amount.Totals[1].Sum, 4);
}

TEST_F(LirnModelRun, AShortGroupIsPaddedByThePassesOwnRoutine) {
  TCol& col = AddCol("G");
  TGroupBy& level = Part().FGroupBys.Add();
  level.GroupFields = "A.G";
  level.MinCount = 5;
  ASSERT_NO_THROW(PrepareGroupBys(run_));
  Part().FGroupsOn = true;
  std::vector<std::string> padded;
  TLirnServices& services = LirnServices();
  services.OutExtraRows = [&](TRF*, std::int32_t rows) {
    padded.push_back("output " + std::to_string(rows));
  };
  services.WriteGroupTail = [](TRF*, std::int32_t) {};
  for (const bool output : {false, true}) {
    Part().FOutputPass = output;
    // Without its routine the preparation pass pads nothing.
    services.PadRows = nullptr;
    for (const bool installed : {false, true}) {
      if (installed)
        services.PadRows = [&](TRF*, std::int32_t rows) {
          padded.push_back("prepare " + std::to_string(rows));
        };
      level.RowCounters = {3, 3, 3};
      col.PrevValue = Variant(std::string("a"));
      col.Value = Variant(std::string("b"));
      ASSERT_TRUE(ChangeGroup(run_, true));
      EXPECT_EQ(Part().FCurLevel, 1);
    }
  }
  EXPECT_EQ(padded, (std::vector<std::string>{"prepare 2", "output 2", "output 2"}));
}

// ---- The engine's width and total steps through the service table ------------------

TEST_F(LirnModelRun, TheEngineMeasuresClampsAndTotalsThroughTheModel) {
  InstallLirnBuildServices();
  InstallLirnColsServices();
  run_->FRepType = rtText;
  TCol& col = AddCol("SUM", ftInteger);
  col.Caption = "Caption";
  col.AutoWidth = true;
  col.AutoWidthPercent = 100;
  col.TotalKind = ttSum;
  col.Totals[0].Sum = 123;
  Part().FAutoWidths = true;
  MeasureAutoWidths(run_);
  EXPECT_EQ(col.Width, 7);  // the head is wider than the total "123"
  EXPECT_EQ(col.Totals[0].Sum, 0);
  col.MinWidth = 10;
  FinishColumnWidths(run_);
  EXPECT_EQ(col.Width, 10);
  // A total cell shows the level's total of the column's kind.
  col.Totals[0] = TTtlSum{246, 2, 2, 2};
  col.TotalKind = ttAverage;
  Part().FAllRows = 2;
  run_->FLayerTotals = true;
  std::string text;
  FormatCellValue(run_, text, col, Variant(1), 0, 10, false, nullptr);
  EXPECT_EQ(text, "123");
}

// ---- The group step from the build pass --------------------------------------------

TEST_F(LirnModelRun, TheBuildPassReachesTheGroupStepThroughTheServiceTable) {
  // What start-up installs.
  InstallLirnBuildServices();
  InstallLirnColsServices();
  InstallLirnGroupServices();
  InstallLirnPacksServices();
  TLirnServices& services = LirnServices();
  run_->FRepType = rtText;
  run_->ResetRunState();
  run_->FCurPart->FCols.Clear();
  TCol& region = AddCol("REGION");
  TCol& amount = AddCol("AMOUNT", ftFloat);
  Part().FGroupBys.Add().GroupFields = "A.REGION";
  for (TCol* col : {&region, &amount}) col->Totals.resize(2);
  amount.TotalKind = ttSum;
  amount.NumericTotal = true;
  ASSERT_NO_THROW(PrepareGroupBys(run_));
  Part().FGroupsOn = true;
  Part().FOutputPass = true;
  Part().FBuildTable = true;
  Part().FKeepTotals = true;
  Part().FRowWritable = true;

  const std::vector<std::pair<const char*, double>> rows = {{"N", 1}, {"N", 2}, {"S", 5}};
  size_t next = 0;
  services.ReadReportRecord = [&](TRF* run) {
    TReportPart& part = *run->FCurPart;
    for (TCol* col : {&region, &amount}) col->PrevValue = col->Value;
    region.Value = Variant(std::string(rows[next].first));
    amount.Value = Variant(rows[next].second);
    ++next;
    part.FEof = next == rows.size();
  };
  std::vector<std::string> written;
  const auto shown = [&](const char* what, std::int32_t level) {
    return std::string(what) + std::to_string(level) + ":" + VariantToStr(*region.CurValue) +
           ":" + FloatToStrDot(GetTotal(amount, level, 0));
  };
  services.WriteGroupHead = [&](TRF*, std::int32_t level) {
    written.push_back(shown("head", level));
  };
  services.WriteGroupTail = [&](TRF*, std::int32_t level) {
    written.push_back(shown("tail", level));
  };
  services.WriteBodyRow = [&](TRF*) { written.push_back("body " + region.Text + amount.Text); };

  BuildPass(run_, true);
  EXPECT_FALSE(run_->FInterrupted);
  // The tail of a group ended by a break shows that group's last row and
  // totals; the next group's head follows it.
  EXPECT_EQ(written, (std::vector<std::string>{
                         "head0:N:0", "head1:N:0", "body N1", "body N2", "tail1:N:3",
                         "head1:S:0", "body S5", "tail1:S:5", "tail0:S:8"}));
}

}  // namespace
}  // namespace qel
