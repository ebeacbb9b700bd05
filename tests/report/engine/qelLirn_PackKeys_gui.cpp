// The pack and more-lines keys run end to end: the pack records of PACK and
// PACKVAR with the settings of their parameters, the pack variables, and the
// separator rules of IFMORELINES.
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Values.h"
#include "tests/report/engine/lirn_calc_fixture.h"

namespace qel {
namespace {

using LirnPackKeysTest = test::LirnCalcRunTest;

// Parameters fill the record of the latest -Pack, and the records keep the order of the script.
// The four keys cover a plain sum, a joined text, a first-and-last range and a numeric range.
TEST_F(LirnPackKeysTest, PackRecordsTakeTheirParameters) {
  RunScript(
      "-Pack A Sum -Pack \"B,C\" Between 2 \", \" Between 3 \"; \" Start s Final f Format e "
      "EqualHide Near EmptyHide Col K -Pack D FirstAndLast InRangeBetween \"..\" "
      "EqualHide x -Pack E Range 0.5 Inverse ClearBy 2");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FPacks.size(), 4u);
  const TPackField& a = run_->FPacks[0];
  EXPECT_EQ(a.ColList, "A");
  EXPECT_EQ(a.Kind, ftSum);
  EXPECT_FALSE(a.JoinedText);
  const TPackField& b = run_->FPacks[1];
  EXPECT_EQ(b.ColList, "B,C");
  // Between makes the pack a joined text. Its steps and texts lie in parallel arrays, of which the
  // first BetweenCount entries are in use.
  EXPECT_TRUE(b.JoinedText);
  EXPECT_EQ(b.BetweenCount, 2);
  EXPECT_EQ(b.BetweenSteps[0], 2);
  EXPECT_EQ(b.BetweenTexts[0], ", ");
  EXPECT_EQ(b.BetweenSteps[1], 3);
  EXPECT_EQ(b.BetweenTexts[1], "; ");
  // Start, Final and Format are kept as prepared formats rather than finished texts, unlike the
  // separators checked below.
  ASSERT_NE(b.StartFormat, nullptr);
  EXPECT_EQ(Fake(b.StartFormat)->text, "s");
  EXPECT_TRUE(Fake(b.StartFormat)->markup);
  EXPECT_EQ(Fake(b.FinalFormat)->text, "f");
  EXPECT_EQ(Fake(b.ElementFormat)->text, "e");
  EXPECT_EQ(b.EqualHide, ehNear);
  EXPECT_TRUE(b.SkipEmpty);
  EXPECT_EQ(b.RangeCol, "K");
  const TPackField& d = run_->FPacks[2];
  // InRangeBetween alone switches the range mode on, with a difference of 0. An unknown word after
  // EqualHide gives ehNone.
  EXPECT_TRUE(d.FirstAndLast && d.RangeMode);
  EXPECT_DOUBLE_EQ(d.RangeDiff, 0);
  EXPECT_EQ(d.RangeSep, "..");
  EXPECT_EQ(d.EqualHide, ehNone);
  const TPackField& e = run_->FPacks[3];
  EXPECT_TRUE(e.RangeMode);
  EXPECT_DOUBLE_EQ(e.RangeDiff, 0.5);
  EXPECT_TRUE(e.JoinedText && e.InverseOrder);
  EXPECT_EQ(e.ColList, "2");
  // The texts of BETWEEN and INRANGEBETWEEN were evaluated at once, with markup.
  int marked = 0;
  for (const test::TEvalCall& call : evals_)
    if (call.markup && (call.format == ", " || call.format == "; " || call.format == ".."))
      ++marked;
  EXPECT_EQ(marked, 3);
}

// The table holds three steps. The fourth is read with its text, so the script goes on in step,
// but it is not stored and the count stays at 3.
TEST_F(LirnPackKeysTest, AFourthBetweenIsDroppedWithoutOverrun) {
  RunScript("-Pack A Between 1 a Between 2 b Between 3 c Between 4 d");
  EXPECT_FALSE(LirnRunFailed);
  const TPackField& pack = run_->FPacks[0];
  EXPECT_EQ(pack.BetweenCount, 3);
  EXPECT_EQ(pack.BetweenTexts[2], "c");
}

TEST_F(LirnPackKeysTest, PackVarEmptiesItsVariableAtOnceAndKeepsIt) {
  TDef* before = nullptr;
  // The hook creates X with the value 5 before the script runs, so the test can tell a reused
  // variable from a new one.
  beforeRun_ = [&before](TRF* run) { before = run->FPars->Defs.SetVar("X", "5", vkUser, true); };
  RunScript("-PackVar X Average ClearBy 1");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(Part().FPackVars.size(), 1u);
  const TPackField& pack = Part().FPackVars[0];
  EXPECT_EQ(pack.VarName, "X");
  EXPECT_EQ(pack.Var, before);
  EXPECT_EQ(pars_->Defs.GetVarValue("X"), "");
  ASSERT_NE(pack.VarValue, nullptr);
  // The pack points straight at the value inside the variable, so the variable must stay in place
  // for as long as the pack is used.
  EXPECT_EQ(pack.VarValue, &before->Value);
  EXPECT_EQ(pack.ColList, "1");
  EXPECT_EQ(pack.Kind, ftAverage);
  // PACKVAR records belong to the part, not to the list of the run, and these switches announce
  // them. FPackAverages goes with the Average kind.
  EXPECT_TRUE(Part().FPacksOn && Part().FPackVarsOn && Part().FPackAverages);
  EXPECT_TRUE(run_->FPacks.empty());
}

TEST_F(LirnPackKeysTest, IfMoreLinesRulesUseTheListOfTheirKey) {
  // One key gives a rule for each separator parameter, all with its column list. The key for C has
  // no parameter and so adds no rule. Kind is 1 for HorSep and 0 for VerSep.
  RunScript("-IfMoreLines \"A,B\" HorSep 2 \"|\" \"|\" VerSep 3 \"-\" \"=\" -IfMoreLines C");
  EXPECT_FALSE(LirnRunFailed);
  const TIfMoreLines& rules = Part().FIfMoreLines;
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].ColList, "A,B");
  EXPECT_EQ(rules[0].Kind, 1);
  EXPECT_EQ(rules[0].Number, 2);
  EXPECT_EQ(rules[0].Text1, "|");
  EXPECT_EQ(rules[0].Text2, "|");
  EXPECT_EQ(rules[1].Kind, 0);
  EXPECT_EQ(rules[1].Number, 3);
  EXPECT_EQ(rules[1].Text1, "-");
  EXPECT_EQ(rules[1].Text2, "=");
}

TEST_F(LirnPackKeysTest, BadNumbersRaiseTheConversionErrorNamingTheToken) {
  ExpectConversionError("-Pack A Between x y", ConversionMessage([] { StrToInt("x"); }),
                        "2 Between");
  // The record exists and is marked as joined before the number is read, so both survive the
  // error. The count rises only after a good number.
  ASSERT_EQ(run_->FPacks.size(), 1u);
  EXPECT_TRUE(run_->FPacks[0].JoinedText);
  EXPECT_EQ(run_->FPacks[0].BetweenCount, 0);
  ExpectConversionError("-IfMoreLines A HorSep x a b", ConversionMessage([] { StrToInt("x"); }),
                        "2 HorSep");
  // Here the rule is added only once its number has been read, so a failure leaves the list empty.
  EXPECT_TRUE(Part().FIfMoreLines.empty());
  ExpectConversionError("-Pack A Range wide", ConversionMessage([] { StrToFloatDot("wide"); }),
                        "2 Range");
}

// The spans are inclusive ranges of the key enumeration and so depend on its order. A key added
// inside one of them without handlers fails here by name.
TEST_F(LirnPackKeysTest, EveryRowOfTheseKeysHasItsHandlers) {
  const std::pair<TKeys, TKeys> spans[] = {
      {keyPP, keyLOWER}, {keyCross, parELSE}, {keyPACKVAR, parIfMoreLinesVerSep},
      {keyNEWHEADBY, parRowSpanInclude}};
  for (const TKeys key : KeysMissingHandlers())
    for (const auto& [first, last] : spans)
      EXPECT_FALSE(key >= first && key <= last) << KeyName(key);
}

}  // namespace
}  // namespace qel
