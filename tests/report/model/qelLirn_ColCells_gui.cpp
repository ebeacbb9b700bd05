// Cell properties of the columns: from the column keys per layer, from the
// HEAD and TAIL settings of each level, and finished for the report type.
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/model/qelLirn_ColCells.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnColCells : public test::LirnColsRunTest {
protected:
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    // One source of three fields, a number between two texts, so that defaults by type and the
    // borders of a middle column can both be seen.
    sources_ = {{{"CODE", ftString}, {"SUM", ftFloat}, {"NAME", ftString}}};
    // Styles are only recorded, as prefix and font name; the HTML test counts them.
    LirnServices().AddCalcStyle = [this](TRF*, const TCellProp& props, const std::string& prefix) {
      styles_.push_back(prefix + props.FontName);
    };
  }
  TCellProp& Body(const char* col) { return Col(col).Props; }
  TCellProp& Head(const char* col, int level = 0) {
    return Col(col).HeadProps[static_cast<size_t>(level)];
  }
  TCellProp& Tail(const char* col, int level = 0) {
    return Col(col).TailProps[static_cast<size_t>(level)];
  }

  std::vector<std::string> styles_;
};

TEST_F(LirnColCells, ColoursAndFontsPerLayer) {
  // A key without a layer word sets body, head and total alike; with Head or Total it sets that
  // layer alone. Colours are kept with red in the lowest byte, so Red is 0xFF and Blue 0xFF0000.
  Prepare("-DefFont Courier -Color Sum Red -BgColor Sum Blue Head -Font * Arial "
          "-Font -Code Tahoma -Size Sum 9.5 Total -Style Name BI -Rotate Name 90 Head");
  MakeColumns();
  for (TCellProp* props : {&Body("Sum"), &Head("Sum"), &Tail("Sum")}) EXPECT_EQ(props->FontColor, 0xFF);
  EXPECT_EQ(Head("Sum").BgColor, 0xFF0000);
  // The value a colour keeps when no key gives one for that layer.
  EXPECT_EQ(Body("Sum").BgColor, 0x1FFFFFFF);
  EXPECT_EQ(Body("Code").FontColor, 0x1FFFFFFF);
  EXPECT_EQ(Body("Name").FontName, "Arial");
  // The newest -Font key excludes Code, so the older "* Arial" is not reached and the -DefFont
  // name remains.
  EXPECT_EQ(Body("Code").FontName, "Courier");  // the exclusion ends the search
  // Sizes are kept in half points: 9.5 becomes 19.
  EXPECT_EQ(Tail("Sum").FontSize, 19);
  EXPECT_EQ(Body("Sum").FontSize, run_->FDefFontSize);
  EXPECT_EQ(Body("Name").FontStyle, 3);
  EXPECT_TRUE(Body("Name").StyleGiven);
  // Set here as well, although no -Style key names Sum.
  EXPECT_TRUE(Body("Sum").StyleGiven);
  EXPECT_EQ(Head("Name").Rotation, 90);
  // The lowest 16-bit value marks a rotation that was not given, which keeps it apart from a real
  // angle of 0.
  EXPECT_EQ(Body("Name").Rotation, -32768);
  EXPECT_EQ(Body("Name").TextSize, &textSize_);
}

TEST_F(LirnColCells, BordersAreDrawnOnlyWhereAStyleGivesALine) {
  Prepare("-Border * 1");
  MakeColumns();
  // Widths and margins are kept at twenty units to one of the key's, so 1 gives 20 and 2 gives 40,
  // and 10 stands where no key sets them. The four sides run left, top, right, bottom.
  EXPECT_EQ(Body("Sum").BorderWidth, (std::array<std::int16_t, 4>{20, 20, 20, 20}));
  // A width alone draws nothing; the line needs a style too.
  EXPECT_EQ(Body("Sum").BorderStyle[0], lsNone);
  Prepare("-Border * 1 -BorderStyle * Solid -BorderColor Sum Red Left Body -Marg Sum 2 Top");
  MakeColumns();
  for (TCellProp* props : {&Body("Code"), &Head("Code"), &Tail("Code")})
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(props->BorderStyle[static_cast<size_t>(side)], lsSolid);
      EXPECT_EQ(props->BorderWidth[static_cast<size_t>(side)], 20);
    }
  EXPECT_EQ(Body("Sum").BorderColor, (std::array<std::int32_t, 4>{0xFF, 0x1FFFFFFF, 0x1FFFFFFF, 0x1FFFFFFF}));
  EXPECT_EQ(Head("Sum").BorderColor[0], 0x1FFFFFFF);
  EXPECT_EQ(Head("Sum").Margin, (std::array<std::int16_t, 4>{10, 40, 10, 10}));
  Prepare("");
  MakeColumns();
  EXPECT_EQ(Body("Sum").BorderWidth, (std::array<std::int16_t, 4>{10, 10, 10, 10}));
  EXPECT_EQ(Body("Sum").Margin, (std::array<std::int16_t, 4>{10, 10, 10, 10}));
}

TEST_F(LirnColCells, AlignmentByTypeAndKeys) {
  Prepare("-Align Sum Left Right -Align Name Center Bottom Head -Align Code Middle Body");
  MakeColumns();
  // With both words on one key, Left wins over Right.
  EXPECT_EQ(Body("Sum").HAlign, haLeft);
  EXPECT_EQ(Head("Sum").HAlign, haLeft);
  EXPECT_EQ(Head("Name").HAlign, haCenter);
  EXPECT_EQ(Head("Name").VAlign, vaBottom);
  // The key was for the head only, so the body keeps the default of a text column.
  EXPECT_EQ(Body("Name").HAlign, haLeft);
  EXPECT_EQ(Body("Code").VAlign, vaMiddle);
  EXPECT_EQ(Body("Code").HAlign, haLeft);
  Prepare("");
  MakeColumns();
  // Defaults without keys: numbers go right in body and total, heads are centred whatever the
  // type, and cells start at the top.
  EXPECT_EQ(Body("Sum").HAlign, haRight);
  EXPECT_EQ(Tail("Sum").HAlign, haRight);
  EXPECT_EQ(Head("Sum").HAlign, haCenter);
  EXPECT_EQ(Head("Code").HAlign, haCenter);
  EXPECT_EQ(Body("Sum").VAlign, vaTop);
}

TEST_F(LirnColCells, WrappingSplittingAndFormulasOfSpreadsheets) {
  Prepare("-CellWrap Sum wrap Body -CellSplit Name 12 Break -CellFormula Code \"=B1\" "
          "-CellFormula Name \"=[A.Sum]\"",
          rtHExcel);
  // A compiled formula with a field command has more than one command.
  LirnServices().FormatCommandCount = [this](const TFormatCommands* format) {
    // The fake counts two commands as soon as the text has a bracket. That makes "=[A.Sum]" a
    // format worked out per row, kept in FormatRef, while "=B1" counts as one command and is
    // stored as plain formula text.
    return Fake(format)->text.find('[') == std::string::npos ? 1 : 2;
  };
  MakeColumns();
  EXPECT_EQ(Head("Code").Wrap, wWrap);
  EXPECT_EQ(Tail("Code").Wrap, wNoWrap);
  EXPECT_EQ(Body("Code").Wrap, wWrap);
  EXPECT_EQ(Body("Sum").Wrap, wWrap);  // the key over the numeric default
  EXPECT_EQ(Tail("Sum").Wrap, wNoWrap);
  EXPECT_EQ(Body("Name").SplitType, cstBreak);
  EXPECT_EQ(Body("Name").SplitWidth, 12);
  EXPECT_EQ(Body("Code").ExcelFormula, "=B1");
  EXPECT_EQ(Body("Code").FormatRef, nullptr);
  EXPECT_EQ(Head("Code").ExcelFormula, "");
  ASSERT_NE(Body("Name").FormatRef, nullptr);
  EXPECT_TRUE(run_->FCurPart->FFormulaOn);
  EXPECT_TRUE(Col("Code").CellRules);
  // The same keys in an HTML report leave wrapping, splitting and formulas unset.
  Prepare("-CellWrap Sum wrap Body -CellSplit Name 12 Break -CellFormula Code \"=B1\"", rtHTML);
  MakeColumns();
  EXPECT_EQ(Body("Sum").Wrap, wNoSet);
  EXPECT_EQ(Head("Code").Wrap, wNoSet);
  EXPECT_EQ(Body("Name").SplitType, cstNoSet);
  EXPECT_EQ(Body("Code").ExcelFormula, "");
  EXPECT_FALSE(run_->FCurPart->FFormulaOn);
}

TEST_F(LirnColCells, LevelSettingsOfHeadAndTailLatestPerProperty) {
  Prepare("-Head Color Sum Red Color \"Sum,Code\" Blue Border Sum 1 Left Border Sum 2 Right "
          "-Tail BgColor * Green",
          rtHTML);
  MakeColumns();
  // The level settings are a step of their own and need the columns made first.
  ApplyGroupCellStyles(run_);
  // Both settings name Sum and the later one, Blue, wins.
  EXPECT_EQ(Head("Sum").FontColor, 0xFF0000);
  EXPECT_EQ(Head("Code").FontColor, 0xFF0000);
  EXPECT_EQ(Head("Name").FontColor, 0x1FFFFFFF);
  // The later Border setting replaces the earlier one as a whole: the right side gets 40, and the
  // left falls back to 10 instead of keeping the 20 of the first setting.
  EXPECT_EQ(Head("Sum").BorderWidth, (std::array<std::int16_t, 4>{10, 10, 40, 10}));
  EXPECT_EQ(Tail("Name").BgColor, 0x008000);
  EXPECT_EQ(Body("Name").BgColor, 0x1FFFFFFF);
  // A text report has no cell styles.
  Prepare("-Head Color Sum Red");
  MakeColumns();
  ApplyGroupCellStyles(run_);
  EXPECT_EQ(Head("Sum").FontColor, 0x1FFFFFFF);
}

TEST_F(LirnColCells, TextSeparatorsAndTheLastShownColumn) {
  // The last shown column gets no separator unless a key names one for it. With Name hidden that
  // column is Sum, so Sum loses its "|" while the hidden Name keeps its own. Without a key a space
  // separates the columns.
  struct Case {
    const char* script;
    std::vector<std::string> right;
  } cases[] = {
      {"-SepStr |", {"|", "|", ""}},
      {"-SepStr | -SepRight Name ]", {"|", "|", "]"}},
      {"-SepStr | -Hide Name", {"|", "", "|"}},
      {"", {" ", " ", ""}},
  };
  for (const Case& c : cases) {
    Prepare(c.script);
    MakeColumns();
    FinishColumnCellsForType(run_);
    std::vector<std::string> right;
    for (const char* name : {"Code", "Sum", "Name"}) right.push_back(Col(name).SepRight);
    EXPECT_EQ(right, c.right) << c.script;
    EXPECT_EQ(Col("Code").SepRightLen, static_cast<std::int32_t>(c.right[0].size()));
  }
  Prepare("-SepLeft Sum < -SepBottom Sum _");
  MakeColumns();
  FinishColumnCellsForType(run_);
  EXPECT_EQ(Col("Sum").SepLeft, "<");
  EXPECT_EQ(Col("Sum").SepLeftLen, 1);
  EXPECT_EQ(Col("Sum").SepBottom, "_");
}

TEST_F(LirnColCells, HtmlDrawsEachBorderBetweenNeighboursOnce) {
  Prepare("-Border Code 1 -Border Sum 2 -BorderStyle * Solid", rtHTML);
  MakeColumns();
  ApplyGroupCellStyles(run_);
  // Drops what the steps before recorded, so the count below covers the finishing step alone.
  styles_.clear();
  FinishColumnCellsForType(run_);
  // Code asks for 20 and Sum for 40 on their shared edge: the left cell takes the wider one on its
  // right side and the right cell's left side becomes 0.
  EXPECT_EQ(Body("Code").BorderWidth[2], 40);
  EXPECT_EQ(Body("Sum").BorderWidth[0], 0);
  EXPECT_EQ(Body("Sum").BorderWidth[2], 40);
  EXPECT_EQ(Body("Name").BorderWidth[0], 0);
  EXPECT_EQ(Head("Sum").BorderWidth[0], 0);
  EXPECT_EQ(Body("Code").BorderWidth[1], 0);  // the body's top border
  EXPECT_EQ(Tail("Sum").BorderWidth[1], 0);   // 40 less the body's bottom 40
  EXPECT_EQ(Tail("Name").BorderWidth[1], 0);  // 10 less 10
  // Still 40, although the left borders themselves are 0 by now.
  EXPECT_EQ(Col("Sum").MaxLeftBorder, 40);
  EXPECT_EQ(styles_.size(), 6u);  // head and total of three columns at one level
  // Other tabular types keep both borders.
  Prepare("-Border Code 1 -Border Sum 2 -BorderStyle * Solid", rtRTF);
  MakeColumns();
  FinishColumnCellsForType(run_);
  EXPECT_EQ(Body("Code").BorderWidth[2], 20);
  EXPECT_EQ(Body("Sum").BorderWidth[0], 40);
}

TEST_F(LirnColCells, PartDefaultsAndRotatedMarginsInRtf) {
  Prepare("-DefFont Arial -Rotate Sum 90 -Marg Sum 1 Left", rtRTF);
  MakeColumns();
  SetPartDefaultCellProps(run_);
  const TCellProp& defaults = run_->FCurPart->FCellProps;
  // The part's defaults are real colours, black on white, and not the mark for "not given" that
  // the columns use.
  EXPECT_EQ(defaults.FontColor, 0);
  EXPECT_EQ(defaults.BgColor, 0xFFFFFF);
  EXPECT_EQ(defaults.FontName, "Arial");
  EXPECT_EQ(defaults.Margin, (std::array<std::int16_t, 4>{10, 0, 10, 0}));
  EXPECT_EQ(defaults.BorderWidth, (std::array<std::int16_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(defaults.HAlign, haLeft);
  EXPECT_EQ(defaults.VAlign, vaMiddle);
  EXPECT_EQ(defaults.SplitType, cstNone);
  // Copied before the margins are turned, so that it can be turned by hand and compared.
  TCellProp upright = Body("Sum");
  TurnRotatedMargins(run_);
  RotateCellMargins(upright);
  EXPECT_EQ(Body("Sum").Margin, upright.Margin);
  // Guards against both ways doing nothing: the left margin of 1, kept as 20, must have moved to
  // another side.
  EXPECT_NE(Body("Sum").Margin[0], 20);
  EXPECT_EQ(Body("Code").Margin, (std::array<std::int16_t, 4>{10, 10, 10, 10}));
}

}  // namespace
}  // namespace qel
