/*
 * Pins the numbers and tables that the report engine's types expose, so that a moved enumerator,
 * paper row or unit shows up as a failure. Many checks compare constants with literals, while
 * others call the small helpers built on them: bit masks, the choice between hiding and deleting,
 * and paper lookup by name or size. The unit factors are checked from three sides: against
 * literals, against their own reciprocals and against ConvertMeasure. The tests change no shared
 * state, so they can run in any order.
 */
#include "report/engine/qelLirn_Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {
namespace {

// Size, first, last and pinned members of every enumeration: stored data and
// scripts see these numbers.
TEST(LirnTypes, EnumerationsAre32BitAndNumberedByPosition) {
  // The enumerators are stored as plain int, which works by implicit conversion because the
  // enumerations are unscoped. With first at 0 and no gaps, expectedLast is the member count less
  // one.
  struct Case {
    const char* name;
    size_t size;
    int first, last, expectedLast;
  };
  // A member added at the end of an enumeration needs its row changed here, both the name in the
  // last column but one and the number. One added in the middle shifts the numbers after it, and
  // the last number then fails.
  const Case cases[] = {
      {"TTypeSource", sizeof(TTypeSource), tsData, tsCalcConst, 6},
      {"THorType", sizeof(THorType), htSimpleField, htHorBody, 3},
      {"TInTableType", sizeof(TInTableType), ittNoTableNoRow, ittInTableNoRow, 2},
      {"TGroupLayer", sizeof(TGroupLayer), glHText1, glNone, 11},
      {"TTtlType", sizeof(TTtlType), ttNone, ttCalcNotShow, 12},
      {"TRowExistKind", sizeof(TRowExistKind), rekNone, rekVisible, 3},
      {"TRowHideType", sizeof(TRowHideType), rhtNone, rhtShow, 4},
      {"TRowGrpConstrMeasure", sizeof(TRowGrpConstrMeasure), rgmRows, rgmSubRows, 1},
      {"TRowGrpConstrAction", sizeof(TRowGrpConstrAction), rgaNewGroup, rgaShow, 4},
      {"THideIfColCond", sizeof(THideIfColCond), hicNone, hicAllZeroVal, 3},
      {"TEqualHideType", sizeof(TEqualHideType), ehNone, ehAll, 2},
      {"TExcludeAutoWidth", sizeof(TExcludeAutoWidth), eawHead, eawTotal, 1},
      {"TCrossElse", sizeof(TCrossElse), ceNone, ceElseAllInOne, 2},
      {"TRecAction", sizeof(TRecAction), raNone, raFirst, 2},
      {"TRowSpanType", sizeof(TRowSpanType), rstNone, rstNoSet, 3},
      {"TSequelType", sizeof(TSequelType), stNone, stLast, 3},
      {"TBreakType", sizeof(TBreakType), btNone, btFile, 3},
      {"TRepPartFinishState", sizeof(TRepPartFinishState), fsInBuild, fsCompletelyFinish, 2},
      {"TPrintLayerType", sizeof(TPrintLayerType), pltStart, pltRTFSectionOrNewFile, 5},
      {"TLirnResult", sizeof(TLirnResult), rrOk, rrCancelByUser, 2},
      {"TLirnProgressState", sizeof(TLirnProgressState), rpsPrepare, rpsNone, 3},
      {"TDlgShowKind", sizeof(TDlgShowKind), skShowModal, skOkAndExit, 5},
      {"TRestoreValKind", sizeof(TRestoreValKind), rvkAllways, rvkNo, 3},
      {"TLogOperKind", sizeof(TLogOperKind), lokInsert, lokDelete, 2},
      {"TWidthType", sizeof(TWidthType), wtNum, wtPercent, 1},
      {"TLineStyle", sizeof(TLineStyle), lsNone, lsEngrave, 19},
      {"THAlign", sizeof(THAlign), haNoSet, haRight, 4},
      {"TVAlign", sizeof(TVAlign), vaNoSet, vaBottom, 4},
      {"TWrap", sizeof(TWrap), wNoSet, wNoWrap, 2},
      {"TCellSplitType", sizeof(TCellSplitType), cstNoSet, cstWrap, 3},
      {"TProtectRepOption", sizeof(TProtectRepOption), proContents, proAllowScenarios, 20},
      {"TMeasUnit", sizeof(TMeasUnit), muChar, muInch, 5},
      {"TRepType", sizeof(TRepType), rtNone, rtFlatODS, 7},
      {"TBitSomething", sizeof(TBitSomething), bs1, bs100, 89},
  };
  // EXPECT rather than ASSERT lets the loop go on after a failure, and the streamed name tells
  // which enumeration is wrong.
  for (const Case& c : cases) {
    EXPECT_EQ(c.size, 4u) << c.name;
    EXPECT_EQ(c.first, 0) << c.name;
    EXPECT_EQ(c.last, c.expectedLast) << c.name;
  }
  // The pinned members.
  EXPECT_EQ(glNone, 11);
  EXPECT_EQ(ttCalcNotShow, 12);
  EXPECT_EQ(pltRTFSectionOrNewFile, 5);
  EXPECT_EQ(proAllowScenarios, 20);
  EXPECT_EQ(muInch, 5);
  // TRowGrpConstrAction agrees with TRowHideType from 1 to 4.
  EXPECT_EQ(static_cast<int>(rgaHide), static_cast<int>(rhtHide));
  // These pairs let an int pass from one enumeration to the other by a plain cast. Both types need
  // the same change if either is renumbered.
  EXPECT_EQ(static_cast<int>(rgaDelIfCantHide), static_cast<int>(rhtDelIfCantHide));
  EXPECT_EQ(static_cast<int>(rgaDel), static_cast<int>(rhtDel));
  EXPECT_EQ(static_cast<int>(rgaShow), static_cast<int>(rhtShow));
}

// Up to bs70 the value is the number in the name less 1. From bs81 on it is the number less 11, so
// bs81 is 70 and bs100 is 89, which makes 90 members in all.
TEST(LirnTypes, BitSomethingSkipsSeventyOneToEighty) {
  EXPECT_EQ(BitSomethingCount, 90);
  EXPECT_EQ(bs70, 69);
  EXPECT_EQ(bs81, 70);
  EXPECT_EQ(bs100, 89);
  // The set must take index 89, so a single 64-bit word could not hold it.
  TSetOfBit bits;
  bits.set(bs100);
  EXPECT_EQ(bits.count(), 1u);
  // SetBit shifts 1 left by the enumerator's value: glTText2 is 10 and gives 1024.
  EXPECT_EQ(SetBit(glTText2), 1u << 10);
  EXPECT_EQ(SetBit(proAllowScenarios), 1u << 20);
}

// Action 2 is the one value that depends on the report type: it becomes rhtHide for the three
// types in canHide and rhtDel for the other five.
TEST(LirnTypes, DelIfCantHideFollowsTheReportType) {
  const TRepType canHide[] = {rtExcel, rtHExcel, rtFlatODS};
  const TRepType cannotHide[] = {rtNone, rtLirn, rtText, rtHTML, rtRTF};
  for (TRepType type : canHide) EXPECT_EQ(ResolveDelIfCantHide(type, 2), rhtHide) << type;
  for (TRepType type : cannotHide) EXPECT_EQ(ResolveDelIfCantHide(type, 2), rhtDel) << type;
  // The other actions come back unchanged for every report type, even 7, which lies beyond the
  // last TRowHideType value of 4.
  for (int type = rtNone; type <= rtFlatODS; ++type)
    for (int action : {0, 1, 3, 4, 7})
      EXPECT_EQ(ResolveDelIfCantHide(static_cast<TRepType>(type), action), action);
}

// Sizes are in hundredths of a millimetre: letter paper is 11 by 8.5 inches, so 11 * 2540 = 27940
// high and 8.5 * 2540 = 21590 wide.
TEST(LirnTypes, PaperSizesAreTheSixRowsInOrder) {
  const char* names[] = {"LETTER", "A2", "A3", "A4", "A5", "B5"};
  for (int i = 0; i < PaperSizeCount; ++i) EXPECT_STREQ(PaperSizes[i].Name, names[i]);
  EXPECT_EQ(PaperSizes[0].Height, 27940);
  EXPECT_EQ(PaperSizes[0].Width, 21590);
  EXPECT_EQ(PaperSizes[0].PaperCode, -1);
  EXPECT_EQ(PaperSizes[1].PaperCode, 66);
  EXPECT_EQ(PaperSizes[5].Height, 25700);
  EXPECT_EQ(PaperSizes[5].Width, 18200);
  EXPECT_EQ(PaperSizes[5].PaperCode, 13);
}

TEST(LirnTypes, PaperIsFoundByNameAndBySize) {
  // The lookup by name ignores case but does not trim, so "a4" is found and " A4" is not.
  const TPaperSize* a4 = FindPaperByName("a4");
  // ASSERT ends the test here on null, because the next lines dereference the pointer.
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->Height, 29700);
  EXPECT_EQ(a4->Width, 21000);
  EXPECT_EQ(a4->PaperCode, 9);
  EXPECT_EQ(FindPaperByName("A6"), nullptr);
  EXPECT_EQ(FindPaperByName(""), nullptr);
  EXPECT_EQ(FindPaperByName(" A4"), nullptr);

  // Width comes first, then height. Both lookups return the address of the same table row, not a
  // copy, so the pointers can be compared.
  EXPECT_EQ(FindPaperBySize(21000, 29700), a4);
  EXPECT_EQ(FindPaperBySize(29700, 21000), nullptr);  // landscape is no row
  // Letter rounded to whole millimetres is never found.
  EXPECT_EQ(FindPaperBySize(21600, 27900), nullptr);
  EXPECT_EQ(FindPaperBySize(21590, 27940), &PaperSizes[0]);
}

TEST(LirnTypes, MeasureUnitsConvertThroughTwips) {
  const char* words[] = {"CH", "TW", "PT", "MM", "CM", "IN"};
  for (int i = 0; i < MeasUnitCount; ++i) EXPECT_STREQ(MeasUnitWords[i], words[i]);

  // One character counts as 100 twips. At 1440 twips to the inch that is 5 points, 100 * 25.4 /
  // 1440 = 1.7639 mm, a tenth of that in centimetres, and 0.0694 inch.
  const double charRow[] = {1, 100, 5, 100 * 25.4 / 1440, 10 * 25.4 / 1440, 100.0 / 1440};
  // The tolerance is scaled by the expected value because the row runs from about 0.07 to 100.
  for (int to = 0; to < MeasUnitCount; ++to)
    EXPECT_NEAR(MeasUnitFactors[muChar][to], charRow[to], 1e-12 * charRow[to]) << to;
  EXPECT_NEAR(MeasUnitFactors[muChar][muMM], 1.7638888888888, 1e-12);
  EXPECT_NEAR(MeasUnitFactors[muChar][muInch], 0.0694444444444, 1e-12);

  // Converting there and back must give 1 for every pair. With a equal to b this also holds the
  // diagonal to 1.
  for (int a = 0; a < MeasUnitCount; ++a)
    for (int b = 0; b < MeasUnitCount; ++b)
      EXPECT_NEAR(MeasUnitFactors[a][b] * MeasUnitFactors[b][a], 1.0, 1e-12) << a << " " << b;
  EXPECT_DOUBLE_EQ(MeasUnitFactors[muInch][muTwip], 1440);
  EXPECT_DOUBLE_EQ(MeasUnitFactors[muPoint][muTwip], 20);
  EXPECT_NEAR(MeasUnitFactors[muMM][muTwip], 56.692913385826, 1e-9);
  EXPECT_NEAR(MeasUnitFactors[muCM][muMM], 10, 1e-12);
  EXPECT_NEAR(MeasUnitFactors[muInch][muPoint], 72, 1e-12);
}

// The engine converts lengths on its own; both must agree but for characters.
TEST(LirnTypes, MeasureFactorsAgreeWithTheEnginesConversion) {
  // Starting at muTwip leaves out muChar, which is 0.
  for (int from = muTwip; from < MeasUnitCount; ++from)
    for (int to = muTwip; to < MeasUnitCount; ++to) {
      const double factor = MeasUnitFactors[from][to];
      // A length of 1.0 makes the converted result the factor itself, so the two can be compared
      // directly.
      const double converted =
          ConvertMeasure(static_cast<TMeasUnit>(from), static_cast<TMeasUnit>(to), 89, 1.0);
      EXPECT_NEAR(converted, factor, 1e-12 * factor) << MeasUnitWords[from] << " " << MeasUnitWords[to];
    }
}

TEST(LirnTypes, NullValueIsNullNotEmpty) {
  EXPECT_TRUE(NullValue.IsNull());
  EXPECT_EQ(NullValue.VarType(), varNull);
}

}  // namespace
}  // namespace qel
