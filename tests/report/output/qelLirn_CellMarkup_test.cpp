// Escaping and repairing cell markup.
#include "report/output/qelLirn_CellMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace qel {
namespace {

TEST(LirnCellMarkup, HtmlEscapingIsOnePass) {
  EXPECT_EQ(HTMLEscapeText("a<b & c", "<br/>", true), "a&lt;b&nbsp;&amp;&nbsp;c");
  EXPECT_EQ(HTMLEscapeText("a<b & c>\"", "<br/>", false), "a&lt;b &amp; c>\"");
  EXPECT_EQ(HTMLEscapeText("1\r\n2\n3\r4\n\r5", "|", false), "1|2|3|4||5");
  EXPECT_EQ(HTMLEscapeText("&amp;", "", false), "&amp;amp;");
  EXPECT_EQ(HTMLEscapeText("", "<br/>", true), "");
}

TEST(LirnCellMarkup, RtfEscaping) {
  EXPECT_EQ(RTFEscapeText("a{b}\\c\r\nd"), "a\\{b\\}\\\\c\\par d");
  EXPECT_EQ(RTFEscapeText("1\n2\r3"), "1\\par 2\\par 3");
}

TEST(LirnCellMarkup, FixCutEntityCompletesOrDrops) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x&a", "x&amp;"},   {"x&l", "x&lt;"}, {"x&n", "x&nbsp;"}, {"x&q", "x"},
      {"x&", "x"},         {"x&amp;", "x&amp;"}, {"x&nbs", "x&nbsp;"}, {"&a", "&amp;"},
      {"x&abcdef", "x&abcdef"},  // the "&" lies before the last five characters
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    FixCutEntity(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(LirnCellMarkup, RemoveAttributeInAnyCaseKeepsTheBlankBefore) {
  std::string text = "<s style:name=\"a\" x=\"1\" STYLE:NAME=\"b\"/>";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s  x=\"1\" />");
  text = "<s style:name=\"open";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s ");
  text = "<s x=\"1\"/>";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s x=\"1\"/>");
}

TEST(LirnCellMarkup, LineBreakMarkupOfEachReportType) {
  const struct {
    TRepType type;
    bool allowed;
    bool markup;
    const char* lineBreak;
    bool isHtml;
  } cases[] = {
      {rtHTML, true, true, "<br/>", true},
      {rtRTF, true, true, "<br/>", true},
      {rtHExcel, true, true, "<br/>", true},
      {rtFlatODS, true, true, "</text:p><text:p>", false},
      {rtText, true, false, "", false},
      {rtExcel, true, false, "", false},
      {rtNone, true, false, "", false},
      {rtHTML, false, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    bool markup = !c.markup, isHtml = !c.isHtml;
    std::string lineBreak = "old";
    GetLineBreakMarkup(c.type, c.allowed, markup, lineBreak, isHtml);
    EXPECT_EQ(markup, c.markup);
    EXPECT_EQ(lineBreak, c.lineBreak);
    EXPECT_EQ(isHtml, c.isHtml);
  }
}

}  // namespace
}  // namespace qel
