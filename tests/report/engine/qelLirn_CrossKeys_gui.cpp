// The cross keys run end to end: the expansions they declare in the current
// part, their cases given by hand, by table or as a catch-all, and what the
// end of the key derives from the limits.
#include "tests/report/engine/lirn_calc_fixture.h"

namespace qel {
namespace {

using LirnCrossKeysTest = test::LirnCalcRunTest;

// The first -Cross fills the expansion the part already has, so two keys give two entries and not
// three. The long list of checks fixes what the key leaves when it is given nothing but its two
// field names; -1 in MinCols and MaxRows stands for no limit.
TEST_F(LirnCrossKeysTest, TheFirstCrossReusesThePartsExpansionWithTheDefaults) {
  RunScript("-Cross H B -Cross H2 B2");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(Part().FHors.size(), 2u);
  const THors& first = *Part().FHors[0];
  EXPECT_EQ(first.HeadFields, "H");
  EXPECT_EQ(first.BodyFields, "B");
  EXPECT_EQ(first.HorsIndex, 0);
  EXPECT_EQ(Part().FHors[1]->HeadFields, "H2");
  EXPECT_EQ(Part().FHors[1]->HorsIndex, 1);
  // The current expansion moves on to the one declared last.
  EXPECT_EQ(run_->FCurHors, Part().FHors[1].get());
  EXPECT_TRUE(first.ArrangeXYXY && first.Ascending && first.AutoCases);
  EXPECT_FALSE(first.ArrangeGiven);
  EXPECT_EQ(first.MainHeadCount, 1);
  EXPECT_EQ(first.OrderBy, "");
  EXPECT_EQ(first.Direction, cdRightDown);
  EXPECT_EQ(first.MinCols, -1);
  EXPECT_EQ(first.MaxRows, -1);
  EXPECT_FALSE(first.Formula);
  // Unlimited: simple, nothing to fill, cases from the data.
  EXPECT_TRUE(first.Simple);
  EXPECT_FALSE(first.FillEmpty);
  EXPECT_TRUE(Part().FCrossOn && Part().FCrossCalc);
  EXPECT_FALSE(Part().FHasLimitedCross);
  // Both crosses take their cases from the data, yet the count is one: the second key must not
  // make the calculation again.
  EXPECT_EQ(calcColsMade_, 1);
}

TEST_F(LirnCrossKeysTest, TheOlderFormRunsTheSameEnd) {
  RunScript("-Horizontal H B MaxColsCount 3");
  const THors& hors = *Part().FHors[0];
  // A column limit of 3 ends simplicity and turns filling on, though the script never says
  // FillEmpty.
  EXPECT_FALSE(hors.Simple);
  EXPECT_TRUE(hors.FillEmpty);
  EXPECT_TRUE(Part().FHasLimitedCross && Part().FCrossFill && Part().FCrossCalc);
}

TEST_F(LirnCrossKeysTest, ParametersSetTheirFields) {
  // "x" is no number, so MainHeadCount stays at its default of 1 without an error. The lower-case
  // xxyy and desc are accepted.
  RunScript(
      "-Cross H B MainHeadCount x Arrange xxyy Order desc Direction DownRight OrderBy \"A,B\"");
  const THors& hors = *Part().FHors[0];
  EXPECT_EQ(hors.MainHeadCount, 1);
  EXPECT_FALSE(hors.ArrangeXYXY);
  EXPECT_TRUE(hors.ArrangeGiven);
  EXPECT_FALSE(hors.Ascending);
  EXPECT_EQ(hors.Direction, cdDownRight);
  EXPECT_EQ(hors.OrderBy, "A,B");

  RunScript("-Cross H B MainHeadCount 2 Arrange XYXY Order Sideways Direction Down");
  const THors& other = *Part().FHors[0];
  EXPECT_EQ(other.MainHeadCount, 2);
  EXPECT_TRUE(other.ArrangeXYXY);
  // "Sideways" is no known order and leaves the ascending default; likewise "Down" is not
  // DownRight, so the direction stays cdRightDown.
  EXPECT_TRUE(other.Ascending);
  EXPECT_EQ(other.Direction, cdRightDown);
}

TEST_F(LirnCrossKeysTest, TheFormulaIsCompiledAndABadOneEndsTheRun) {
  RunScript("-Cross H B Formula \"1+1\"");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_TRUE(Part().FHors[0]->Formula);
  EXPECT_FALSE(Part().FHors[0]->Formula->Empty());

  // The formula breaks off after the plus sign, so it cannot compile. The -Let behind it serves as
  // a probe: Z stays empty only if the run really ended.
  RunScript("-Cross H B Formula \"1+\" -Let Z 1");
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  // rfind with position 0 tests for a prefix. What follows it is the detail of the error, which is
  // left open here.
  EXPECT_EQ(pars_->Errs.back().Text.rfind("Ошибка в формуле", 0), 0u) << pars_->Errs.back().Text;
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
}

struct TLimitCase {
  // The parameters are appended to a fixed -Cross with one case given by hand; the flags are what
  // the end of the key should derive from them.
  const char* params;
  bool simple, fillEmpty, limited;
};

TEST_F(LirnCrossKeysTest, LimitsDecideSimplicityAndFilling) {
  // The boundary lies between 1 and 2: MinRowsCount 1 turns filling on but leaves the cross simple
  // and unlimited, while 2 makes it limited. An explicit FillEmpty Off holds against a limit, and
  // a limit that is not a number counts as none.
  const TLimitCase cases[] = {
      {"FixColsCount 5", false, true, true},
      {"FixColsCount 5 FillEmpty Off", false, false, true},
      {"FillEmpty On", true, false, false},
      {"MinRowsCount 1", true, true, false},
      {"MinRowsCount 2", false, true, true},
      {"MaxRowsCount x", true, false, false},
      {"FixRowsCount 3 MinColsCount 0", false, true, true},
  };
  for (const TLimitCase& c : cases) {
    // The counter adds up over runs, so it starts again for each row.
    calcColsMade_ = 0;
    // The case given by hand switches off cases from the data. That leaves filling as the one
    // reason to make the calculation, which the calcColsMade_ check relies on.
    RunScript(std::string("-Cross H B Case \"=:1\" T ") + c.params);
    EXPECT_FALSE(LirnRunFailed) << c.params;
    const THors& hors = *Part().FHors[0];
    EXPECT_EQ(hors.Simple, c.simple) << c.params;
    EXPECT_EQ(hors.FillEmpty, c.fillEmpty) << c.params;
    EXPECT_EQ(Part().FHasLimitedCross, c.limited) << c.params;
    EXPECT_EQ(Part().FCrossFill, c.limited && c.fillEmpty) << c.params;
    EXPECT_EQ(calcColsMade_, Part().FCrossFill ? 1 : 0) << c.params;
    EXPECT_FALSE(Part().FCrossCalc) << c.params;
  }
}

TEST_F(LirnCrossKeysTest, CaseConditionsAreCutIntoSignsAndValues) {
  // A semicolon parts the conditions, a colon ends the sign, and a comma parts the two bounds of
  // an interval. "[):1,5" thus gives hsInt10 with the values 1 and 5. A backslash keeps the
  // semicolon in the value, so "a\;b" stays one condition.
  RunScript("-Cross H B Case \">=:10;<:20\" Mid Case \"[):1,5\" Int Case \"<>:a\\;b\" Not");
  const THors& hors = *Part().FHors[0];
  EXPECT_FALSE(hors.AutoCases);
  EXPECT_FALSE(Part().FCrossCalc);
  ASSERT_EQ(hors.Cases.size(), 3u);
  ASSERT_EQ(hors.Cases[0].Conditions.size(), 2u);
  EXPECT_EQ(hors.Cases[0].Conditions[0].Sign, hsMore1);
  EXPECT_EQ(hors.Cases[0].Conditions[0].Value1, "10");
  EXPECT_EQ(hors.Cases[0].Conditions[1].Sign, hsLess0);
  EXPECT_EQ(hors.Cases[0].Conditions[1].Value1, "20");
  EXPECT_EQ(hors.Cases[0].HeadText, "Mid");
  ASSERT_EQ(hors.Cases[1].Conditions.size(), 1u);
  EXPECT_EQ(hors.Cases[1].Conditions[0].Sign, hsInt10);
  EXPECT_EQ(hors.Cases[1].Conditions[0].Value1, "1");
  EXPECT_EQ(hors.Cases[1].Conditions[0].Value2, "5");
  EXPECT_EQ(hors.Cases[2].Conditions[0].Sign, hsNoEqual);
  EXPECT_EQ(hors.Cases[2].Conditions[0].Value1, "a;b");
}

TEST_F(LirnCrossKeysTest, APieceWithoutASignEndsTheRunNamingTheWholeConditions) {
  // The pieces fail in different ways: a reversed sign, a space after the sign, no sign before the
  // colon, and a second piece with no colon after a good first one. In the last case the message
  // still quotes "=:1;x" whole.
  for (const char* conditions : {"=>:x", "> :5", ":x", "=:1;x"}) {
    RunScript(std::string("-Cross H B Case \"") + conditions + "\" T -Let Z 1");
    EXPECT_TRUE(LirnRunFailed) << conditions;
    ASSERT_FALSE(pars_->Errs.empty()) << conditions;
    EXPECT_EQ(pars_->Errs.back().Text,
              std::string("В -Cross Case неверно задан знак попадания в строке \"") +
                  conditions + "\"")
        << conditions;
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "") << conditions;
  }
}

TEST_F(LirnCrossKeysTest, ElseCases) {
  // AutoCross is a request for cases from the data, so no case is stored and the calculation is
  // still made.
  RunScript("-Cross H B Else AutoCross");
  const THors& automatic = *Part().FHors[0];
  EXPECT_TRUE(automatic.AutoCases);
  EXPECT_TRUE(automatic.Cases.empty());
  EXPECT_TRUE(Part().FCrossCalc);
  EXPECT_EQ(calcColsMade_, 1);

  // The "AllInOne:" prefix is dropped from the heading, and the catch-all comes after the cases
  // given before it. Without a prefix the text is the heading as it stands: "A,B" makes one case,
  // not two.
  RunScript("-Cross H B Case \"=:1\" One Else \"AllInOne:X,Y\" -Cross H B Else \"A,B\"");
  const THors& allInOne = *Part().FHors[0];
  EXPECT_FALSE(allInOne.AutoCases);
  ASSERT_EQ(allInOne.Cases.size(), 2u);
  EXPECT_EQ(allInOne.Cases[1].Conditions[0].Sign, hsElse);
  EXPECT_EQ(allInOne.Cases[1].HeadText, "X,Y");
  const THors& plain = *Part().FHors[1];
  ASSERT_EQ(plain.Cases.size(), 1u);
  EXPECT_EQ(plain.Cases[0].Conditions[0].Sign, hsElse);
  EXPECT_EQ(plain.Cases[0].HeadText, "A,B");
}

TEST_F(LirnCrossKeysTest, CasesByTableAddsACasePerRecordInOrder) {
  records_ = {{{"c", "=:1"}, {"h", "One"}}, {{"c", "=:2"}, {"h", "Two"}},
              {{"c", ">:2"}, {"h", "Many"}}};
  // The table has to be among the run's data before the key looks for it, hence the hook. The
  // script writes it as "t", which shows that case does not matter.
  beforeRun_ = [](TRF* run) { run->FDatas.Add("T"); };
  RunScript("-Cross H B CasesByTable t c h");
  EXPECT_FALSE(LirnRunFailed);
  const THors& hors = *Part().FHors[0];
  ASSERT_EQ(hors.Cases.size(), 3u);
  EXPECT_EQ(hors.Cases[0].HeadText, "One");
  EXPECT_EQ(hors.Cases[2].HeadText, "Many");
  EXPECT_EQ(hors.Cases[2].Conditions[0].Sign, hsMore0);
  // Both formats compiled without markup, and freed.
  ASSERT_EQ(formats_.size(), 2u);
  EXPECT_FALSE(formats_[0]->markup);
  EXPECT_EQ(freed_.size(), 2u);

  // An unknown table adds no cases and is no error; Z shows that the run went on.
  RunScript("-Cross H B CasesByTable Other c h -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_TRUE(Part().FHors[0]->Cases.empty());
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

TEST_F(LirnCrossKeysTest, ManyCasesTakeLinearTime) {
  std::string conditions;
  // Builds "=:0;=:1;=:2" and so on, 10000 conditions for a single case.
  for (int i = 0; i < 10000; ++i) conditions += (i ? ";=:" : "=:") + std::to_string(i);
  // With 100000 records, a step that went over all the earlier cases for each new one would make
  // about five billion visits.
  records_.assign(100000, {{"c", "=:1"}, {"h", "x"}});
  beforeRun_ = [](TRF* run) { run->FDatas.Add("T"); };
  RunScript("-Cross H B Case \"" + conditions + "\" Many CasesByTable T c h");
  EXPECT_FALSE(LirnRunFailed);
  // One case given by hand plus one for each of the 100000 records.
  ASSERT_EQ(Part().FHors[0]->Cases.size(), 100001u);
  EXPECT_EQ(Part().FHors[0]->Cases[0].Conditions.size(), 10000u);
}

}  // namespace
}  // namespace qel
