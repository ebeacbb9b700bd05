// Styles of inserted fragments joining the run's styles under new names.
#include "report/output/qelLirn_InsertStyles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/rtl/format.h"
#include "report/output/qelLirn_RepClasses.h"

namespace qel {
namespace {

// The s names only fill the run up. A merged style is numbered by the count already there, so five
// of these make the next one f5, and the s keeps them apart from the f names.
void AddRunStyles(TRepStyles& styles, int count) {
  for (int i = 0; i < count; ++i) styles.AddFix("s" + std::to_string(i), "x", true);
}

TEST(LirnInsertStyles, CssRulesBecomeClassFrameStylesAndClassReferencesFollow) {
  TRepStyles run(rtHTML);
  AddRunStyles(run, 5);
  std::string out;
  // The leading W:120 belongs to no selector and is passed over, and a rule counts with or without
  // a dot before its name. A reference changes only on an exact match: C1 differs in case and c1x
  // merely starts with c1, so both stay.
  MergeInsertedCss(out, "W:120 .c1{color:red} td{x:1}",
                   "<td class=c1>a</td><td class=C1>b</td><td class=c1x>c<td class=td;", run);
  // Five styles of the run and two rules; the loop below needs items 5 and 6 to exist.
  ASSERT_EQ(run.Count(), 7);
  for (int i : {5, 6}) {
    EXPECT_EQ(run.GetItem(i)->Kind, rstFrame);
    EXPECT_TRUE(run.GetItem(i)->IsClass);
  }
  EXPECT_EQ(run.GetItem(5)->Name, "f5");
  EXPECT_EQ(run.GetItem(5)->Text, "color:red");
  EXPECT_EQ(run.GetItem(6)->Name, "f6");
  EXPECT_EQ(run.GetItem(6)->Text, "x:1");
  EXPECT_EQ(out, "<td class=f5>a</td><td class=C1>b</td><td class=c1x>c<td class=f6;");

  // Sixteen styles before: the hexadecimal count names the next one.
  TRepStyles many(rtHTML);
  // Sixteen is 10 in hexadecimal, hence f10. The reference also stands at the very end of the
  // fragment, where no delimiter follows the name.
  AddRunStyles(many, 16);
  MergeInsertedCss(out, "a{b:1}", "class=a", many);
  EXPECT_EQ(out, "class=f10");
}

TEST(LirnInsertStyles, CssParentNamingAnotherRuleTakesItsText) {
  TRepStyles run(rtHExcel);
  std::string out;
  // The parent is found despite the blank and the capitals. Its text takes the place of the
  // mso-style-parent declaration, ahead of x:1, so by CSS order a property the rule repeats would
  // win over its parent's.
  MergeInsertedCss(out, ".base{color:red;font-size:9pt} .c2{mso-style-parent: BASE;x:1}",
                   "", run);
  ASSERT_EQ(run.Count(), 2);
  EXPECT_EQ(run.GetItem(1)->Text, "color:red;font-size:9pt;x:1");
}

// Bad CSS ends the reading; what was read before stays, and an escaped
// brace does not end a body.
TEST(LirnInsertStyles, CssReadingStopsAtAMissingPiece) {
  // In order: a body never closed, a name without a body, a body without a name, a backslash as
  // the last character, nested braces that must balance before the body ends, and empty input. In
  // the first case the escaping backslash itself is dropped from the text.
  struct Case {
    std::string css;
    std::vector<std::string> texts;
  } cases[] = {
      {"a{x:\\}y} b{z", {"x:}y"}},
      {"a{x} b", {"x"}},
      {"a{x} {y}", {"x"}},
      {"a{x} b{y\\", {"x"}},
      {"a{x{y}z} b{w}", {"x{y}z", "w"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TRepStyles run(rtHTML);
    std::string out;
    MergeInsertedCss(out, c.css, "body", run);
    ASSERT_EQ(run.Count(), static_cast<int>(c.texts.size())) << c.css;
    for (size_t i = 0; i < c.texts.size(); ++i)
      EXPECT_EQ(run.GetItem(static_cast<int>(i))->Text, c.texts[i]) << c.css;
    EXPECT_EQ(out, "body");
  }
}

TEST(LirnInsertStyles, OdsElementsAreRenamedWithTheirReferences) {
  TRepStyles run(rtFlatODS);
  // This style was in the run before the merge and refers to N1 by its inserted name, so the
  // renaming has to reach the run's earlier texts too.
  run.AddFix("r0", "<style:style style:name=\"r0\" style:data-style-name=\"N1\"/>", false);
  TStringList fonts;
  std::string out;
  // ce1 points forward to ce0, whose new name is not known yet when ce1 is read, so references can
  // be settled only after the elements are in. The last element has no end tag and is left out.
  const std::string styles =
      "<number:number-style style:name=\"N1\"><number:number/></number:number-style>"
      "<style:style style:name=\"ce1\" style:data-style-name=\"N1\" "
      "style:apply-style-name=\"ce0\"><style:text-properties style:font-name=\"Arial\"/>"
      "</style:style>"
      "<style:style style:name=\"ce0\" style:family=\"table-cell\"/>"
      "<style:style style:name=\"open\" style:family=\"x\"><y/>";
  MergeInsertedOds(out, styles, "<table:table-cell table:style-name=\"ce1\"/>"
                                "<table:table-cell table:style-name=\"ce9\"/>",
                   run, fonts);
  // r0 plus N1, ce1 and ce0, which take f1, f2 and f3 from the count at the moment each joins.
  ASSERT_EQ(run.Count(), 4);
  EXPECT_EQ(run.GetItem(0)->Text, "<style:style style:name=\"r0\" style:data-style-name=\"f1\"/>");
  EXPECT_EQ(run.GetItem(1)->Text,
            "<number:number-style style:name=\"f1\"><number:number/></number:number-style>");
  EXPECT_EQ(run.GetItem(2)->Text,
            "<style:style style:name=\"f2\" style:data-style-name=\"f1\" "
            "style:apply-style-name=\"f3\"><style:text-properties style:font-name=\"Arial\"/>"
            "</style:style>");
  EXPECT_EQ(run.GetItem(3)->Text, "<style:style style:name=\"f3\" style:family=\"table-cell\"/>");
  EXPECT_TRUE(run.GetItem(3)->IsClass);
  EXPECT_EQ(run.GetItem(3)->Kind, rstFrame);
  EXPECT_EQ(out, "<table:table-cell table:style-name=\"f2\"/>"
                 "<table:table-cell table:style-name=\"ce9\"/>");
  ASSERT_EQ(fonts.Count(), 1);
  EXPECT_EQ(fonts[0], "Arial");
}

TEST(LirnInsertStyles, OdsReadingStopsAtAnUnclosedName) {
  TRepStyles run(rtFlatODS);
  TStringList fonts;
  std::string out;
  // The second name has no closing quote, so only x is taken, and the empty run makes it f0.
  MergeInsertedOds(out, "<a style:name=\"x\"/><b style:name=\"y", "", run, fonts);
  ASSERT_EQ(run.Count(), 1);
  EXPECT_EQ(run.GetItem(0)->Text, "<a style:name=\"f0\"/>");
}

TEST(LirnInsertStyles, RtfHeaderGivesWhatItCanRead) {
  // Colours are cut from the digits six at a time in the order written, in either letter case.
  // Inside the quotes only a comma separates names, so Times New Roman keeps its blanks.
  struct Case {
    std::string header;
    std::vector<std::int32_t> colors;
    std::vector<std::string> fonts;
  } cases[] = {
      {"$FF000000ff00 'F1,F2'", {0xFF0000, 0x00FF00}, {"F1", "F2"}},
      {"'Times New Roman,Arial' $0000FF", {0x0000FF}, {"Times New Roman", "Arial"}},
      {"$FF00000", {0xFF0000}, {}},  // an odd digit left over
      {"$ 'A", {}, {"A"}},           // no digits; an unclosed name list
      {"x$FF0000 y'A'", {}, {}},     // items start at the beginning or after a blank
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> colors;
    std::vector<std::string> fonts;
    ReadRTFTableHeader(c.header, colors, fonts);
    EXPECT_EQ(colors, c.colors) << c.header;
    EXPECT_EQ(fonts, c.fonts) << c.header;
  }
}

TEST(LirnInsertStyles, RtfBodyFollowsTheRunsColourAndFontNumbers) {
  TRepColors colors;
  // IndexOf adds a colour it does not hold yet, so these calls fix the run's colours 0 and 1; the
  // fonts below get 0 and 1 likewise.
  colors.IndexOf(0x00FF00);
  colors.IndexOf(0x123456);
  TTextSizes sizes(nullptr);
  sizes.AddFontName("Arial");
  sizes.AddFontName("Times");
  std::string out;
  // Header colour 1 is new to the run and becomes 2; header font 0, Times, is the run's 1, and
  // font 1, Symbol, becomes 2. \fs24 and \fi1 only begin like \f and stay, and \f12 lies beyond
  // the header's two fonts.
  MergeInsertedRTF(out, "$00FF00000001 'Times,Symbol'",
                   "{\\cf1 a}{\\cb0\\f1\\fs24\\fi1\\af0 b}\\f12\\highlight1 c", colors,
                   sizes);
  EXPECT_EQ(colors.IndexOf(0x000001), 2);
  EXPECT_EQ(sizes.FontIndexRTF("Symbol"), "2");
  EXPECT_EQ(out, "{\\cf2 a}{\\cb0\\f2\\fs24\\fi1\\af1 b}\\f12\\highlight2 c");

  // Numbers already the run's stay as they were.
  MergeInsertedRTF(out, "$00FF00 'Arial'", "\\cf0\\f0 x\\cf7", colors, sizes);
  // The output is replaced, not added to, and \cf7 has no colour in this header, so it stays.
  EXPECT_EQ(out, "\\cf0\\f0 x\\cf7");
}

TEST(LirnInsertStyles, RtfRenumberingIsLinearInTheFragment) {
  TRepColors colors;
  // One colour already present shifts the header's colours by one, so \cf0 becomes \cf1. A number
  // just written must not be taken for a reference again, or it would move on to \cf2.
  colors.IndexOf(0x010101);
  std::string header = "$";
  for (int i = 0; i < 1000; ++i) header += IntToHex(0x100000 + i, 6);
  std::string body;
  for (int i = 0; i < 20000; ++i) body += "\\cf" + std::to_string(i % 1000) + " x";
  TTextSizes sizes(nullptr);
  std::string out;
  MergeInsertedRTF(out, header, body, colors, sizes);
  EXPECT_EQ(out.substr(0, 12), "\\cf1 x\\cf2 x");
  EXPECT_EQ(colors.Count(), 1001);
}

TEST(LirnInsertStyles, EachReportTypeMergesItsOwnKindOfStyles) {
  struct Case {
    TRepType type;
    std::string styleText, body, expected;
    int styles;
  } cases[] = {
      {rtHTML, ".a{x:1}", "class=a", "class=f0", 1},
      {rtHExcel, ".a{x:1}", "class=a", "class=f0", 1},
      {rtFlatODS, "<s style:name=\"a\"/>", "table:style-name=\"a\"", "table:style-name=\"f0\"", 1},
      {rtRTF, "$0000FF $00FF00", "\\cf1 x", "\\cf0 x", 0},
      {rtText, ".a{x:1}", "class=a", "class=a", 0},
  };
  for (const Case& c : cases) {
    TRepStyles styles(c.type);
    TRepColors colors;
    TTextSizes sizes(nullptr);
    TStringList fonts;
    // The run's colour 0 is the header's colour 1, which is why the RTF case turns \cf1 into \cf0
    // without adding a style.
    colors.IndexOf(0x00FF00);
    std::string out;
    MergeInsertedStyles(out, c.type, c.styleText, c.body, styles, colors, sizes, fonts);
    EXPECT_EQ(out, c.expected) << c.type;
    EXPECT_EQ(styles.Count(), c.styles) << c.type;
  }
}

}  // namespace
}  // namespace qel
