/*
 * Checks that a bare expression becomes an assignment to Result while text that already assigns is
 * only closed with a semicolon, that measures with unit suffixes parse and convert, and that
 * marked-up text gets the right width. The cases call free functions and share no state. The 100
 * passed to the measure calls is the width of one character in twips, which ties muChar to the
 * other units.
 */
#include "report/engine/qelLirn_Formula.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {
namespace {

TEST(LirnFormula, VersionText) { EXPECT_EQ(LirnVersionStr(), "4.01.01"); }

TEST(LirnFormula, FormulaTexts) {
  EXPECT_EQ(FormulaScriptText("a + b"), "Result := a + b;");
  EXPECT_EQ(FormulaScriptText("if a then Result := 1"), "if a then Result := 1;");
  EXPECT_EQ(FormulaScriptText("if a then result := 1"), "if a then result := 1;");
}

TEST(LirnMeasure, TextsWithUnits) {
  struct Case {
    const char* text;
    TMeasUnit defaultUnit, target;
    double expected;
  };
  // A suffix in the text wins over defaultUnit, which serves bare numbers: "12.5" is 12.5 * 100 =
  // 1250 twips, while "12.5MM" is 12.5 / 25.4 * 1440, about 708.66.
  const Case cases[] = {
      {"12.5MM", muChar, muTwip, 708.66141732283464},
      {"12.5", muChar, muTwip, 1250},
      {"3in", muChar, muTwip, 4320},
      {"10pt", muMM, muTwip, 200},
      {"1cm", muChar, muMM, 10},
      {"250tw", muChar, muChar, 2.5},
      {"2ch", muMM, muTwip, 200},
      {"7", muPoint, muPoint, 7},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(StrToMeasure(c.text, c.defaultUnit, c.target, 100), c.expected, 1e-9) << c.text;
  EXPECT_THROW(StrToMeasure("12,5MM", muChar, muTwip, 100), EConvertError);
  EXPECT_THROW(StrToMeasure("MM", muChar, muTwip, 100), EConvertError);
}

TEST(LirnMeasure, Conversions) {
  EXPECT_DOUBLE_EQ(ConvertMeasure(muTwip, muChar, 100, 250), 2.5);
  EXPECT_DOUBLE_EQ(ConvertMeasure(muChar, muChar, 100, 3), 3);
  EXPECT_DOUBLE_EQ(ConvertMeasure(muInch, muPoint, 100, 1), 72);
  // The same ratio as the millimetre arguments of the keys: 127 mm is 7200 twips.
  EXPECT_GE(ConvertMeasure(muMM, muTwip, 100, 127), 7200.0);
  EXPECT_LT(ConvertMeasure(muMM, muTwip, 100, 127), 7200.000001);
}

TEST(LirnMeasure, WidthsOfMarkedUpTexts) {
  TTextSize size;
  size.Height = 15;
  size.Widths.fill(10);
  size.Widths[static_cast<unsigned char>('W')] = 30;
  // Turned text takes its width from the line count, not the letters: 2 lines * 15 * 20 = 600.
  EXPECT_EQ(RtfTextWidth(size, 90, "one\\par two"), 2 * 15 * 20);
  EXPECT_EQ(RtfTextWidth(size, -90, "one"), 15 * 20);
  EXPECT_EQ(HtmlTextWidth(size, 90, "a<br>b<BR>c"), 3 * 15 * 20);
  EXPECT_EQ(RtfTextWidth(size, 0, ""), 0);
  // The widest line; markup at a line's start and trailing blanks are not measured.
  EXPECT_EQ(RtfTextWidth(size, 0, "\\b ab\\par\\i W  "), 40);
  // Only the tags at a line's start are skipped; quotes hide a ">".
  EXPECT_EQ(HtmlTextWidth(size, 0, "<b class=\"x>y\">abc</b>  <BR>WW"), 70);
  // The closing tag is measured as text: "W</i>" is 30 + 4 * 10 = 70, more than the 40 of "abcd".
  EXPECT_EQ(HtmlTextWidth(size, 0, "<i>W</i><br>abcd \r\n"), 70);
}

}  // namespace
}  // namespace qel
