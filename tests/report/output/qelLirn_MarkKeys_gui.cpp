// Marks: the MARK keys run through the engine's executor, and the marks
// applied row by row over hand-built columns wired as the preparation wires
// them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Funcs.h"
#include "report/output/qelLirn_MarkKeys.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

class LirnMarksTest : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    InstallLirnMarkServices();
    RegisterReportFunctions();
  }
  void TearDown() override {
    LirnRunContext = nullptr;
    test::LirnPageRunTest::TearDown();
  }

  // Runs a key script in a new context, freeing the one before.
  TRF* Script(const std::string& keys, TRepType type = rtText) {
    if (run_) {
      run_->FStopped = true;
      delete run_;
      run_ = nullptr;
    }
    return RunScript(keys, type);
  }
  TReportPart& Part() { return *run_->FCurPart; }
  TMark& Mark(int index) { return *Part().FMarks.GetItem(index); }
  // The error the run ended with, or "" when it went through.
  std::string Failure() {
    return LirnRunFailed && !pars_->Errs.empty() ? pars_->Errs.back().Text : std::string();
  }

  // A part with the columns, each with its value; the run is the one built.
  void Columns(const std::vector<std::pair<std::string, Variant>>& cols) {
    Part().FCols.Clear();
    for (const auto& [name, value] : cols) {
      TCol& col = Part().FCols.Add();
      col.FieldName = name;
      col.Value = value;
      col.Props.FontName = "Times";
    }
    LirnRunContext = run_;
  }
  TCol& Col(int index) { return *Part().FCols.GetItem(index); }
  // Wires the marks to the columns as the preparation does: FOR lists, and
  // every target to the columns its list names (and, with "CurCol", to the
  // mark's FOR columns).
  void Wire() {
    auto listed = [](const std::string& list, const std::string& name) {
      std::string item;
      int pos = 1;
      bool more = true;
      while (more) {
        more = NextItem(item, list, pos, ',');
        if (Trim(item) == name) return true;
      }
      return false;
    };
    for (int m = 0; m < Part().FMarks.Count(); ++m) {
      TMark& mark = Mark(m);
      std::vector<MarkTarget*> targets;
      for (int c = 0; c < mark.Cases.Count(); ++c) targets.push_back(mark.Cases.GetItem(c));
      if (mark.HasElse) targets.push_back(&mark.Else);
      for (int i = 0; i < Part().FCols.Count(); ++i) {
        TCol& col = Col(i);
        const bool forCol = listed(mark.ForCols, col.FieldName);
        if (forCol) (mark.Level < 0 ? col.ForBodyMarks : col.ForLevelMarks).push_back(&mark);
        for (MarkTarget* target : targets) {
          const bool viaCurCol = forCol && listed(target->ColList, "CurCol");
          if (viaCurCol) target->CurColOnly = true;
          if (!listed(target->ColList, col.FieldName) && !viaCurCol) continue;
          if (mark.Level < 0)
            col.BodyTargets.push_back(target);
          else
            col.LevelTargets.push_back({target, false});
        }
      }
    }
  }
  static const TCellProp& InEffect(const TCol& col) {
    return col.MarkedProps ? *col.MarkedProps : col.Props;
  }
};

TEST_F(LirnMarksTest, KeysDeclareMarksWithTheirCasesAndTargets) {
  // A date in the program's short form.
  const std::string date = DateToStr(EncodeDate(2024, 2, 1));
  Script(
      "-Mark \"CurColVal\" FOR \"Amount,Sum\" FORLEVEL 1"
      " CASE \"1,'a',NULL,DATE:" + date + "\" \"LEVELS:*;LAYERS:*,-HTotal;Amount,CurCol\" COLOR Red"
      " ELSE \"x;Sum\" BGCOLOR \"$00FF00\" ROW Hide"
      " -Mark \"1\" CASE \"2\" \"Name\" ROW Del");
  ASSERT_EQ(Failure(), "");
  ASSERT_EQ(Part().FMarks.Count(), 2);
  const TMark& level = Mark(0);
  EXPECT_EQ(level.Level, 1);
  EXPECT_EQ(level.ForCols, "Amount,Sum");
  ASSERT_EQ(level.Cases.Count(), 1);
  const TMarkCase& first = *level.Cases.GetItem(0);
  ASSERT_EQ(first.Values.size(), 4u);
  EXPECT_EQ(first.Values[0].VarType(), varInteger);
  EXPECT_EQ(first.Values[1].AsString(), "a");
  EXPECT_TRUE(first.Values[2].IsNull());
  EXPECT_EQ(first.Values[3].VarType(), varDate);
  EXPECT_EQ(first.Values[3].AsDate(), EncodeDate(2024, 2, 1));
  EXPECT_EQ(first.ColList, "Amount,CurCol");
  EXPECT_EQ(first.Levels, (std::vector<std::int32_t>{0}));  // the part has level 0 only
  EXPECT_EQ(first.MarkLevel, 1);
  EXPECT_EQ(first.Props.FontColor, 0x0000FF);
  EXPECT_TRUE(level.HasElse);
  EXPECT_EQ(level.Else.ColList, "Sum");
  EXPECT_EQ(level.Else.Props.BgColor, 0x00FF00);
  EXPECT_EQ(level.Else.RowAction, rhtHide);
  EXPECT_EQ(Mark(1).Cases.GetItem(0)->RowAction, rhtDel);
  // The part's six flags: marks, FOR marks, body marks, body marks without
  // FOR, level marks without FOR, level marks.
  EXPECT_EQ(Part().FMarkFlags, (std::array<bool, 6>{true, true, true, true, false, true}));
  EXPECT_TRUE(Part().FMarkForLevelGiven);
}

TEST_F(LirnMarksTest, CellSubKeysSetTheCaseProperties) {
  const TCellProp unset;
  struct Case {
    const char* keys;
    void (*expect)(TCellProp&);
  };
  const Case cases[] = {
      {"COLOR Red", [](TCellProp& p) { p.FontColor = 0x0000FF; }},
      {"COLOR \"$00FF00\"", [](TCellProp& p) { p.FontColor = 0x00FF00; }},
      {"BGCOLOR Blue", [](TCellProp& p) { p.BgColor = 0xFF0000; }},
      {"FONT Arial", [](TCellProp& p) { p.FontName = "Arial"; }},
      {"SIZE 10.5", [](TCellProp& p) { p.FontSize = 21; }},
      {"STYLE BI", [](TCellProp& p) { SetCellFontStyleBits(p, 3); }},
      {"ROTATE 90", [](TCellProp& p) { p.Rotation = 90; }},
      {"ROTATE x", [](TCellProp& p) { p.Rotation = 0; }},
      {"BORDER 2", [](TCellProp& p) { p.BorderWidth = {40, 40, 40, 40}; }},
      {"BORDER 1MM LEFT", [](TCellProp& p) { p.BorderWidth[0] = 56; }},
      {"BORDER 1 TOP BOTTOM", [](TCellProp& p) { p.BorderWidth[1] = p.BorderWidth[3] = 20; }},
      {"BORDERCOLOR Red RIGHT", [](TCellProp& p) { p.BorderColor[2] = 0x0000FF; }},
      {"BORDERSTYLE Dotted", [](TCellProp& p) { p.BorderStyle.fill(lsDotted); }},
      {"MARG 3", [](TCellProp& p) { p.Margin = {60, 60, 60, 60}; }},
  };
  for (const Case& c : cases) {
    Script(std::string("-Mark 1 CASE 1 A ") + c.keys);
    ASSERT_EQ(Failure(), "") << c.keys;
    TCellProp expected = unset;
    c.expect(expected);
    EXPECT_TRUE(Mark(0).Cases.GetItem(0)->Props == expected) << c.keys;
  }
  // The same under ELSE.
  Script("-Mark 1 ELSE A SIZE 8 BORDER 1 LEFT");
  EXPECT_EQ(Mark(0).Else.Props.FontSize, 16);
  EXPECT_EQ(Mark(0).Else.Props.BorderWidth, (std::array<std::int16_t, 4>{20, -1, -1, -1}));
}

TEST_F(LirnMarksTest, DelIfCantHideHidesWhereTheReportTypeCanHide) {
  const std::pair<TRepType, TRowHideType> cases[] = {
      {rtHExcel, rhtHide}, {rtFlatODS, rhtHide}, {rtText, rhtDel}, {rtHTML, rhtDel},
      {rtRTF, rhtDel}};
  for (const auto& [type, action] : cases) {
    Script("-Mark 1 CASE 1 A ROW DelIfCantHide ELSE A ROW Show", type);
    ASSERT_EQ(Failure(), "") << type;
    EXPECT_EQ(Mark(0).Cases.GetItem(0)->RowAction, action) << type;
    EXPECT_EQ(Mark(0).Else.RowAction, rhtShow) << type;
  }
}

TEST_F(LirnMarksTest, KeysThatCannotBeTakenEndTheRun) {
  // A cell sub-key before any CASE or ELSE is no parameter there: the run
  // fails on it and nothing is written anywhere.
  for (const char* keys : {"-Mark 1 COLOR Red", "-Mark 1 BORDER 2 LEFT", "-Mark 1 ROW Del",
                           "-Mark 1 CASE 1 A -Mark 2 SIZE 3"}) {
    Script(keys);
    EXPECT_TRUE(LirnRunFailed) << keys;
    const TMark& last = Mark(Part().FMarks.Count() - 1);
    EXPECT_EQ(last.Cases.Count(), 0) << keys;
    EXPECT_FALSE(last.HasElse) << keys;
  }
  Script("-Mark 1 FORLEVEL x");
  EXPECT_EQ(Failure().rfind("Ошибка: ", 0), 0u);
  EXPECT_NE(Failure().find("Параметр: "), std::string::npos);
  EXPECT_NE(Failure().find("x"), std::string::npos);
  Script("-Mark \"1 +\"");
  EXPECT_EQ(Failure().rfind("Ошибка в формуле: ", 0), 0u) << Failure();
  // Degenerate lists are taken as they come.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::to_string(i);
  Script("-Mark 1 CASE \"" + many + "\" \";\" CASE \"\" \"\"");
  ASSERT_EQ(Failure(), "");
  EXPECT_EQ(Mark(0).Cases.GetItem(0)->Values.size(), 10000u);
  EXPECT_EQ(Mark(0).Cases.GetItem(0)->ColList, "");
}

TEST_F(LirnMarksTest, LevelsAndLayersOfATarget) {
  Script("");
  TMark mark;
  const struct {
    const char* text;
    std::uint32_t layers;
  } layerCases[] = {
      {"", 1u << glHHead | 1u << glHTotal | 1u << glTHead | 1u << glTTotal},
      {"*,-HTotal", 1u << glHHead | 1u << glBody | 1u << glTHead | 1u << glTTotal},
      {"-HTotal, *", 1u << glHHead | 1u << glBody | 1u << glTHead | 1u << glTTotal},
      {"Body,THead", 1u << glBody | 1u << glTHead},
      {"Body,Nothing,htext1", 1u << glBody | 1u << glHText1},
      {"Nothing", 0},
  };
  for (const auto& c : layerCases) EXPECT_EQ(ParseMarkLayers(c.text), c.layers) << c.text;

  Part().FGroupBys.Add();
  Part().FGroupBys.Add();
  const struct {
    std::int32_t markLevel;
    const char* text;
    std::vector<std::int32_t> levels;
  } levelCases[] = {
      {-1, "", {-1}}, {2, "", {2}}, {-1, "*", {0, 1, 2}}, {-1, "1,x,-2,2", {1, 2}},
  };
  for (const auto& c : levelCases) {
    MarkTarget target;
    mark.Level = c.markLevel;
    ParseMarkLevels(run_, mark, c.text, target);
    EXPECT_EQ(target.Levels, c.levels) << c.text;
  }
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += std::to_string(i) + ",";
  MarkTarget target;
  ParseMarkLevels(run_, mark, thousand, target);
  EXPECT_EQ(target.Levels.size(), 1000u);
  // FORLEVEL given before the CASE is the level of an empty list.
  Script("-Mark 1 FORLEVEL 2 CASE 1 A -Mark 1 CASE 1 A FORLEVEL 3");
  EXPECT_EQ(Mark(0).Cases.GetItem(0)->Levels, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(Mark(1).Cases.GetItem(0)->Levels, (std::vector<std::int32_t>{-1}));
}

TEST_F(LirnMarksTest, BodyMarksMatchTheirCasesRowByRow) {
  Script(
      "-Mark \"ColVal('Amount')\" CASE \"1,5\" A COLOR Red SIZE 9 CASE \"5\" \"A,B\" COLOR Blue"
      " CASE \"7\" A ROW Del CASE \"7\" B COLOR Red"
      " CASE \"NULL\" B STYLE B ELSE B BGCOLOR Green ROW Hide");
  ASSERT_EQ(Failure(), "");
  Columns({{"A", Variant()}, {"B", Variant()}, {"Amount", Variant()}});
  Wire();
  struct Row {
    Variant amount;
    std::int32_t colorA, sizeA, colorB, bgB, styleB;
    TRowHideType action;
  };
  const std::int32_t none = -1;
  const Row rows[] = {
      // Both cases hold 5: the second wins where both set a property.
      {Variant(std::int32_t{5}), 0xFF0000, 18, 0xFF0000, none, 0, rhtNone},
      {Variant(1.0), 0x0000FF, 18, none, none, 0, rhtNone},
      // ROW Del stops the mark at once: no later case applies.
      {Variant(std::int32_t{7}), none, none, none, none, 0, rhtDel},
      {Variant::Null(), none, none, none, none, 1, rhtNone},
      // Only when no case matched.
      {Variant(std::int32_t{3}), none, none, none, 0x008000, 0, rhtHide},
  };
  for (const Row& r : rows) {
    Col(2).Value = r.amount;
    Part().FRowKind = rhtNone;
    ApplyMarks(run_);
    const std::string at = VariantToStr(r.amount);
    EXPECT_EQ(InEffect(Col(0)).FontColor, r.colorA) << at;
    EXPECT_EQ(InEffect(Col(0)).FontSize, r.sizeA) << at;
    EXPECT_EQ(InEffect(Col(1)).FontColor, r.colorB) << at;
    EXPECT_EQ(InEffect(Col(1)).BgColor, r.bgB) << at;
    EXPECT_EQ(InEffect(Col(1)).FontStyle, r.styleB) << at;
    EXPECT_EQ(InEffect(Col(1)).FontName, "Times") << at;  // the own properties under the mark's
    EXPECT_EQ(Part().FRowKind, r.action) << at;
    EXPECT_TRUE(InEffect(Col(2)) == Col(2).Props) << at;
  }
}

TEST_F(LirnMarksTest, RowSpanPropertiesComeFirstAndTheMarksOverlayThem) {
  Script("-Mark 1 CASE 1 A COLOR Red");
  Columns({{"A", Variant()}});
  Wire();
  TCellProp spanProps = Col(0).Props;
  spanProps.BgColor = 0x00FF00;
  int calls = 0;
  LirnServices().ApplyRowSpanHiddenProps = [&](TRF*) {
    ++calls;
    Col(0).MarkedProps = &spanProps;
  };
  ApplyMarks(run_);
  EXPECT_EQ(calls, 0);  // the part has no spans of its own style
  Part().FRowSpansOn = Part().FOwnStyleSpans = true;
  ApplyMarks(run_);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(InEffect(Col(0)).BgColor, 0x00FF00);
  EXPECT_EQ(InEffect(Col(0)).FontColor, 0x0000FF);
}

TEST_F(LirnMarksTest, ForMarksRunColumnByColumnWithTheColumnCurrent) {
  Script("-Mark \"CurColVal\" FOR \"A,B,C\" CASE \"1\" CurCol COLOR Red"
            " -Mark \"CurColVal\" FOR \"C\" CASE \"1\" \"A\" SIZE 20");
  ASSERT_EQ(Failure(), "");
  Columns({{"A", Variant(std::int32_t{1})}, {"B", Variant(std::int32_t{2})},
           {"C", Variant(std::int32_t{1})}});
  Wire();
  run_->FCurCol = &Col(1);
  ApplyMarks(run_);
  EXPECT_EQ(InEffect(Col(0)).FontColor, 0x0000FF);
  EXPECT_EQ(InEffect(Col(1)).FontColor, -1);
  EXPECT_EQ(InEffect(Col(2)).FontColor, 0x0000FF);
  // The second mark ran for C, whose value is 1, and formats A.
  EXPECT_EQ(InEffect(Col(0)).FontSize, 40);
  EXPECT_EQ(run_->FCurCol, &Col(1));
}

TEST_F(LirnMarksTest, LevelMarksPersistUntilTheirLevelChanges) {
  Script("-Mark \"ColVal('G')\" FORLEVEL 1 CASE \"1\" \"A;LEVELS:1\" COLOR Red"
            " CASE \"2\" \"A;LEVELS:1;LAYERS:THead,Body\" BGCOLOR Blue");
  ASSERT_EQ(Failure(), "");
  Part().FGroupBys.Add();
  Part().FGroupBys.Add();
  Columns({{"A", Variant()}, {"G", Variant(std::int32_t{1})}});
  Wire();
  // The row changes groups at level 1: the mark is evaluated.
  Part().FChangedLevel = 1;
  ApplyMarks(run_);
  EXPECT_EQ(InEffect(Col(0)).FontColor, -1);  // heads and totals only, not the body
  ApplyLevelMarks(run_, 1, glHHead);
  EXPECT_EQ(InEffect(Col(0)).FontColor, 0x0000FF);
  ApplyMarks(run_);
  ApplyLevelMarks(run_, 2, glHHead);  // another level's head
  EXPECT_EQ(InEffect(Col(0)).FontColor, -1);
  ApplyLevelMarks(run_, 1, glBody);  // a layer the target has not
  EXPECT_EQ(InEffect(Col(0)).FontColor, -1);

  // A change deeper than the mark keeps what it applied.
  Col(1).Value = Variant(std::int32_t{2});
  Part().FChangedLevel = 2;
  ApplyMarks(run_);
  ApplyLevelMarks(run_, 1, glTTotal);
  EXPECT_EQ(InEffect(Col(0)).FontColor, 0x0000FF);
  EXPECT_EQ(Part().FMarkedBodyLevel, -1);

  // A change at its level: the other case now, which reaches the body rows.
  Part().FChangedLevel = 1;
  ApplyMarks(run_);
  EXPECT_EQ(Part().FMarkedBodyLevel, 1);
  EXPECT_EQ(InEffect(Col(0)).BgColor, 0xFF0000);
  EXPECT_EQ(InEffect(Col(0)).FontColor, -1);
  Part().FChangedLevel = -1;
  ApplyMarks(run_);  // the next row of the group
  EXPECT_EQ(InEffect(Col(0)).BgColor, 0xFF0000);
  ApplyLevelMarks(run_, 1, glTHead);
  EXPECT_EQ(InEffect(Col(0)).BgColor, 0xFF0000);
  ApplyLevelMarks(run_, 1, glTTotal);
  EXPECT_EQ(InEffect(Col(0)).BgColor, 0xFF0000);  // in effect from the row
}

}  // namespace
}  // namespace qel
