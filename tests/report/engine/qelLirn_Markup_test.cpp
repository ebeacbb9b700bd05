/*
 * Pins down the exact output of the helpers that escape report texts for scripts, CSS and RTF,
 * scan HTML tags and RTF control words, count table rows and split cell text into lines. Most
 * tests walk a table of inputs and expected results. The scanners take 1-based positions, which is
 * why the checks index with pos - 1. Those given pos by reference move it past what they read, so
 * successive calls on one string depend on their order.
 */
#include "report/engine/qelLirn_Markup.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(LirnMarkupEscapes, Script) {
  struct Case {
    const char *text, *escaped;
  } cases[] = {
      {"say \"hi\"", "say #034hi#034"}, {"#", "##"},           {"\\", "\\\\"},
      {"[%v]", "\\[%v\\]"},              {"a//b", "a#047#047b"}, {"/*c*/", "#047*c*#047"},
      {"#\"", "###034"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForScript(c.text), c.escaped) << c.text;
}

// The escape character is doubled only where it would otherwise act on what follows: before a
// bracket, before another one, or at the end of the text. Before a plain letter it stays single.
// With keepDoubled an existing pair is taken as already escaped, so two backslashes and a bracket
// gain just one more backslash, for the bracket.
TEST(LirnMarkupEscapes, Brackets) {
  struct Case {
    const char* text;
    bool keepDoubled;
    const char* escaped;
  } cases[] = {
      {"[", false, R"(\[)"},          {"a]b", false, R"(a\]b)"},     {R"(\[)", false, R"(\\\[)"},
      {R"(\\)", false, R"(\\\\)"},    {R"(\\)", true, R"(\\)"},      {R"(\a)", false, R"(\a)"},
      {R"(x\)", false, R"(x\\)"},     {R"(\\[)", true, R"(\\\[)"},   {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeBrackets(c.text, '\\', c.keepDoubled), c.escaped) << c.text;
  std::string out;
  // The escape character is a parameter: with ^ the input ^[ becomes ^^ for the character itself
  // and then ^[ for the bracket.
  EscapeFormatText(out, "^[", '^', false);
  EXPECT_EQ(out, "^^^[");
}

TEST(LirnMarkupEscapes, Css) {
  EXPECT_EQ(EscapeCssString("a.b"), R"(a\.b)");
  EXPECT_EQ(EscapeCssString("\"x\""), R"(\0022x\0022)");
  EXPECT_EQ(EscapeCssString("#(),./;[\\]"), R"(\#\(\)\,\.\/\;\[\\\])");
  EXPECT_EQ(EscapeCssString("Arial Cyr"), "Arial Cyr");
}

// A font name is one name of the document whatever it holds.
TEST(LirnMarkupEscapes, FontNames) {
  // CSS codes have six hex digits because a CSS escape reads at most six: in \00005Cb the letter
  // b, itself a hex digit, stays a letter of the name. In RTF the semicolon ends a font table
  // entry, so it is written as \'3b, and braces and backslashes get a backslash.
  const struct {
    const char* name;
    const char* css;
    const char* rtf;
  } cases[] = {
      {"Times New Roman", "Times New Roman", "Times New Roman"},
      {"Arial, sans-serif", "Arial, sans-serif", "Arial, sans-serif"},
      {"Курсив_2", "Курсив_2", "Курсив_2"},
      {"x\";}</style>", "x\\000022\\00003B\\00007D\\00003C\\00002Fstyle\\00003E", "x\"\\'3b\\}</style>"},
      {"a{\\b}", "a\\00007B\\00005Cb\\00007D", "a\\{\\\\b\\}"},
      {"tab\tname", "tab\\000009name", "tab\\'09name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CssFontName(c.name), c.css) << c.name;
    EXPECT_EQ(RTFFontTableName(c.name), c.rtf) << c.name;
  }
}

// What a value of data may be where the script writes markup.
TEST(LirnMarkupEscapes, PlainMarkupWords) {
  for (const char* word : {"red", "#FF0000", "10.5pt", "50%", "Times New Roman", "Курсив", "a,b", "-1", ""})
    EXPECT_TRUE(IsPlainMarkupWord(word)) << word;
  // Each of these holds a character that could end an attribute or declaration, open a tag or
  // entity, or start a new line. One such character anywhere is enough to refuse the word.
  for (const char* markup : {"red;x:y", "a\"b", "a'b", "<b>", "a}b", "a{b", "a&b", "a=b", "a/b", "a\\b", "a:b", "a\nb"})
    EXPECT_FALSE(IsPlainMarkupWord(markup)) << markup;
}

// The style goes into each row tag, just before its closing bracket. Level 0 writes no outline
// level, and a visible row at level 0 still gets an empty style. Text without a row tag, or with
// an unclosed one, comes back unchanged.
TEST(LirnMarkup, RowOutlineStyle) {
  struct Case {
    const char* html;
    int level;
    bool hidden;
    const char* expected;
  } cases[] = {
      {"<td>x</td>", 2, true, "<td>x</td>"},
      {"<tr><td>x</td></tr>", 0, true, "<tr style='display:none;'><td>x</td></tr>"},
      {"<tr class=a>", 2, true, "<tr class=a style='display:none;mso-outline-level:2;'>"},
      {"<tr>1</tr><tr>2</tr>", 0, false, "<tr style=''>1</tr><tr style=''>2</tr>"},
      {"<tr style='x'>", 1, false, "<tr style='x' style='mso-outline-level:1;'>"},
      {"<tr", 1, false, "<tr"},
  };
  for (const Case& c : cases) {
    std::string html = c.html;
    SetRowOutlineStyle(html, c.level, c.hidden);
    EXPECT_EQ(html, c.expected) << c.html;
  }
}

TEST(LirnMarkup, TagAttributes) {
  std::string name, value;
  std::int32_t pos = 1, nameStart = 0, valueEnd = 0;
  const std::string tag = R"( a = "x y" b='q>r' c=plain/>)";
  // Position 1 is the blank before the name, so the name starts at 2. Blanks around the equals
  // sign are skipped, and valueEnd is the position after the closing quote, where the next call
  // goes on.
  ASSERT_TRUE(NextTagAttr(tag, name, value, pos, &nameStart, &valueEnd));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "x y");
  EXPECT_EQ(nameStart, 2);
  EXPECT_EQ(valueEnd, pos);
  ASSERT_TRUE(NextTagAttr(tag, name, value, pos));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(value, "q>r");
  // An unquoted value ends before the slash of a self-closing tag, and pos stays on that slash.
  // The > inside the quoted value of b did not end the tag.
  ASSERT_TRUE(NextTagAttr(tag, name, value, pos));
  EXPECT_EQ(name, "c");
  EXPECT_EQ(value, "plain");
  EXPECT_EQ(tag[static_cast<size_t>(pos - 1)], '/');

  const std::string row = R"(<table:table-row table:style-name="ro1" table:number-rows-repeated="3"><cell x="1">)";
  std::int32_t tagEnd = 0;
  // Position 18 is the first character after the tag name and its blank. The attribute name
  // matches in any case, and tagEnd lands on the > that closes this tag.
  ASSERT_TRUE(ParseHtmlTagAttrs(row, "TABLE:NUMBER-ROWS-REPEATED", value, 18, tagEnd));
  EXPECT_EQ(value, "3");
  EXPECT_EQ(row[static_cast<size_t>(tagEnd - 1)], '>');
  EXPECT_FALSE(ParseHtmlTagAttrs(row, "x", value, 18, tagEnd));  // belongs to the next tag
  EXPECT_FALSE(ParseHtmlTagAttrs("<td>", "x", value, 4, tagEnd));
  EXPECT_FALSE(ParseHtmlTagAttrs("", "x", value, 1, tagEnd));
  EXPECT_EQ(tagEnd, 1);
}

// A row counts as many times as its span or repeat attribute says, otherwise once: a repeat of 4
// plus a plain row gives 5. A number too large for 32 bits is held at 2147483647 instead of
// wrapping.
TEST(LirnMarkup, CountTableRows) {
  struct Case {
    bool ods;
    const char* text;
    int rows;
  } cases[] = {
      {false, "<tr style='mso-xlrowspan:3'><td>x</td></tr>", 3},
      {false, "<TR><td/></TR><tr>", 2},
      {false, "<tr style='mso-xlrowspan: 1'>", 1},
      {false, "no rows", 0},
      {false, "<tr style='mso-xlrowspan:99999999999999'>", 2147483647},
      {true, "<table:table-row table:number-rows-repeated=\"1\">", 1},
      {true, "<table:table-row table:number-rows-repeated=\"4\"><table:table-row >", 5},
      {true, "<table:table-row/>", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountMarkupTableRows(c.ods, c.text), c.rows) << c.text;
  EXPECT_EQ(CountMarkupRows(false, "<tr><tr>"), 2);
}

TEST(LirnMarkup, RtfWordParameters) {
  const std::string rtf = R"({\f12\fs20 text}{\f3 more\f})";
  std::string value;
  std::int32_t pos = 1, found = 0;
  ASSERT_TRUE(NextRtfWordParam(value, rtf, pos, found, "\\f"));
  EXPECT_EQ(found, 2);
  EXPECT_EQ(value, "12");
  EXPECT_EQ(rtf[static_cast<size_t>(pos - 1)], '\\');  // the next control word begins here
  // The word is matched as a prefix, so \f also finds \fs20 and returns s20 as its parameter.
  // Callers that want only font numbers have to tell the two apart.
  ASSERT_TRUE(NextRtfWordParam(value, rtf, pos, found, "\\f"));
  EXPECT_EQ(value, "s20");
  EXPECT_EQ(rtf[static_cast<size_t>(pos - 1)], 't');  // past the blank
  ASSERT_TRUE(FindNumberedWord(value, rtf, pos, found, "\\f"));
  EXPECT_EQ(value, "3");
  ASSERT_TRUE(NextRtfWordParam(value, rtf, pos, found, "\\f"));
  EXPECT_EQ(value, "");
  const std::int32_t before = pos;
  // When no word is left the call fails and leaves pos alone, so the caller can go on from the
  // same place.
  EXPECT_FALSE(NextRtfWordParam(value, rtf, pos, found, "\\f"));
  EXPECT_EQ(pos, before);
  pos = 1;
  ASSERT_TRUE(NextRtfWordParam(value, "\\f7", pos, found, "\\f"));
  EXPECT_EQ(pos, 4);
}

// Limit 0 means no width limit. Text that needs no split returns 1 and adds nothing to the list,
// so the caller must use the text itself. With limit 5, cstWrap cuts "ab cdefgh" after the blank
// and then cuts the long word by force, while cstBreak cuts at exactly five characters. cstNone
// applies the limit only when a separator was found.
TEST(LirnMarkup, SplitCellTexts) {
  struct Case {
    const char* text;
    TCellSplitType kind;
    int limit;
    std::vector<std::string> lines;
    int count;
  } cases[] = {
      {"abcdef", cstWrap, 0, {}, 1},
      {"abc", cstBreak, 5, {}, 1},
      {"a<BR>b<BR>c", cstNone, 0, {"a", "b", "c"}, 3},
      {"ab cdefgh", cstWrap, 5, {"ab ", "cdefg", "h"}, 3},
      {"ab cdefgh", cstBreak, 5, {"ab cd", "efgh"}, 2},
      {"abcdefgh", cstNone, 5, {}, 1},
      {"ab<BR>cdefgh", cstNone, 3, {"ab", "cde", "fgh"}, 3},
      {"<BR>", cstNone, 0, {"", ""}, 2},
      {"x<br>y", cstNone, 0, {}, 1},  // the separator is case-sensitive
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(SplitToList(&lines, c.text, "<BR>", c.kind, c.limit), c.count) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
    // A null list only counts; the result must match the filling call. The cast gives the template
    // its list type.
    EXPECT_EQ(SplitToList(static_cast<std::vector<std::string>*>(nullptr), c.text, "<BR>", c.kind, c.limit), c.count);
  }
}

TEST(LirnMarkup, SplitCellTextsIntoAStringList) {
  struct LineList {
    std::vector<std::string> lines{"kept"};
    int Add(const std::string& line) {
      lines.push_back(line);
      return static_cast<int>(lines.size()) - 1;
    }
  } list;
  // Lines are added after those already in the list, and the result counts only the new ones: 2,
  // though the list then holds 3.
  EXPECT_EQ(SplitToList(&list, "a<BR>b", "<BR>", cstNone, 0), 2);
  EXPECT_EQ(list.lines, (std::vector<std::string>{"kept", "a", "b"}));
  EXPECT_EQ(SplitToList(static_cast<LineList*>(nullptr), "a<BR>b", "<BR>", cstNone, 0), 2);
}

TEST(LirnMarkup, Scanners) {
  std::int32_t pos = 1;
  EXPECT_TRUE(SkipRtfControlWord(R"(\par12 x)", pos));
  // Unlike NextRtfWordParam, this stops on the blank after the word instead of passing it.
  EXPECT_EQ(pos, 7);
  pos = 1;
  EXPECT_FALSE(SkipRtfControlWord(R"(\\x)", pos));
  EXPECT_EQ(pos, 1);
  pos = 1;
  EXPECT_FALSE(SkipRtfControlWord(R"(\)", pos));

  pos = 1;
  EXPECT_TRUE(SkipHtmlTag(R"(<a title="1>2">x)", pos));
  EXPECT_EQ(pos, 16);
  pos = 1;
  // An unclosed tag is skipped to the end of the text, leaving pos one past the last character.
  EXPECT_TRUE(SkipHtmlTag("<a", pos));
  EXPECT_EQ(pos, 3);
  pos = 2;
  EXPECT_FALSE(SkipHtmlTag("<a>", pos));

  std::int32_t next = 0;
  // Four characters are matched from position 2, so next is 6 and stands on the d.
  EXPECT_TRUE(IsRtfParMark(R"(x\pard)", 2, next));
  EXPECT_EQ(next, 6);
  EXPECT_FALSE(IsRtfParMark(R"(\PAR)", 1, next));
  EXPECT_FALSE(IsRtfParMark(R"(\pa)", 1, next));
  EXPECT_TRUE(IsHtmlBreakTag("a<bR>", 2, next));
  EXPECT_EQ(next, 6);
  EXPECT_FALSE(IsHtmlBreakTag("<br/>", 1, next));
  EXPECT_FALSE(IsHtmlBreakTag("<br >", 1, next));

  std::array<std::int32_t, 256> widths{};
  widths['a'] = 5;
  // The table is indexed by byte value. The cast matters because plain char may be signed, and a
  // letter above 127 would then give a negative index.
  widths[static_cast<unsigned char>('Ж')] = 9;
  EXPECT_EQ(SumCharWidths(widths, "aЖa", 1, 3), 19);
  EXPECT_EQ(SumCharWidths(widths, "aЖa", 2, 2), 9);
  EXPECT_EQ(SumCharWidths(widths, "aЖa", 3, 2), 0);
  // Bounds outside the text are clipped to it, so 0 to 99 sums the same 5 + 9 + 5 as 1 to 3.
  EXPECT_EQ(SumCharWidths(widths, "aЖa", 0, 99), 19);
}

}  // namespace
}  // namespace qel
