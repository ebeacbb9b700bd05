// The format-string language: compiled and run without a report run, the
// document type given directly.
#include "report/output/qelLirn_FormatString.h"
#include "report/output/qelUTF8Case.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_SQLData.h"

namespace qel {
namespace {

std::string FmtRun(const std::string& text, TFormatOptions options = {}, std::int32_t page = 10,
                   std::int32_t table = 10, std::int32_t col = 10) {
  const auto list = ParseFormatString(text, nullptr, options);
  return list ? list->Execute(page, table, col, false, nullptr, -1) : std::string();
}

TEST(LirnFormatString, LanguageTable) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a]b;c", "a]b;c"},
      {"]x", "]x"},
      {"[abc]", "[abc]"},
      {"[T3]", "[T3]"},
      {"[T3;abcdef", "[T3;abcdef"},
      {"[T3;abcdef]", "abc"},
      {"[t3;abcdef]", "abc"},
      {"[T3;a;bcdef]", "a;b"},
      {"[R5;ab]", "   ab"},
      {"[C5;ab]", " ab  "},
      {"[L5;abcdefg]", "abcde"},
      {"[M5;ab]", "ababa"},
      {"[+abc]x", "ABCx"},
      {"[+a;b]", "A;B"},
      {"[+\xE0\xE1\xE2]", "\xE0\xE1\xE2"},
      {"[-ABC]", "abc"},
      {"[IFEMPTY;none;some]", "none"},
      {"[ISNULL;x]", "x"},
      {"[RIGHT2;abc]", "bc"},
      {"[MID2;2;abcd]", "bc"},
      {"[.1,5]", "1.5"},
      {"[.-1 5,0]", "-1.5,0"},
      {"\\[T3;abc\\]", "[T3;abc]"},
      {"a\\b", "a\\b"},
      {"a\\", "a\\"},
      {"a^[b", "a^[b"},
      {"\\\\[T1;xy]", "\\x"},
      {"[T2;[+abc]]", "AB"},
      {"x[T2;[+abc]]y[L3;[-Q]]", "xAByq  "},
      {"[T2;[+abc]", "[T2;ABC"},
      {"[CONV ANSI2DOS;\xDF]", "\x9F"},
      {"[CONV nonsense;\xDF]", "\x9F"},
      {"[TRIMA  x  ]", "x"},
      {"[TRIMA;x]", ";x"},
      {"[TRIML  x  ]", "x  "},
      {"[E10;Name:;]", "Name:_____"},
      {"[A11;L;C;R]", "L    C    R"},
      {"[P]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FmtRun(c.in), c.out) << c.in;
}

TEST(LirnFormatString, AlternateEscape) {
  TFormatOptions options;
  options.AltEscape = true;
  EXPECT_EQ(FmtRun("a^[b", options), "a[b");
  EXPECT_EQ(FmtRun("a\\b^", options), "a\\b^");
}

TEST(LirnFormatString, WidthsAndConversionErrors) {
  EXPECT_EQ(FmtRun("[TP;abcdef]", {}, 2, 3, 4), "ab");
  EXPECT_EQ(FmtRun("[TT;abcdef]", {}, 2, 3, 4), "abc");
  EXPECT_EQ(FmtRun("[tc;abcdef]", {}, 2, 3, 4), "abcd");
  for (const char* bad : {"[Tx;abc]", "[RIGHTx;abc]", "[MID1;y;abc]"})
    EXPECT_THROW(FmtRun(bad), EConvertError) << bad;
}

TEST(LirnFormatString, WrapAndContinue) {
  const std::string text = "[W5;n;L;-;abc defgh ijk]|[&5;n]|[&5;n]|[&5;n]";
  const auto list = ParseFormatString(text, nullptr, {});
  ASSERT_TRUE(list);
  // Each execution starts from the whole text again.
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(list->Execute(0, 0, 0, false, nullptr, -1), "abc  |defgh|ijk  |-----");
  EXPECT_EQ(FmtRun("[V3;k;R;*;abcdefg]|[&3;k]|[&4;k]"), "abc|def|   g");
}

TEST(LirnFormatString, MarkupEscapesLiteralText) {
  TFormatOptions html;
  html.Markup = true;
  html.RepType = rtHTML;
  TFormatOptions ods = html;
  ods.RepType = rtFlatODS;
  TFormatOptions rtf = html;
  rtf.RepType = rtRTF;
  TFormatOptions text = html;
  text.RepType = rtText;
  EXPECT_EQ(FmtRun("a<b c", html), "a&lt;b&nbsp;c");
  EXPECT_EQ(FmtRun("a\r\nb", html), "a<br/>b");
  EXPECT_EQ(FmtRun("a\nb", ods), "a</text:p><text:p>b");
  EXPECT_EQ(FmtRun("{a}\r\n", rtf), "\\{a\\}\\par ");
  EXPECT_EQ(FmtRun("a<b", text), "a<b");
  // Literal inputs of the padding commands are escaped; results of the
  // cutting commands are not.
  EXPECT_EQ(FmtRun("[L7;a<b]", html), "a&lt;b ");
  EXPECT_EQ(FmtRun("[RIGHT3;a<b]", html), "a<b");
  EXPECT_EQ(FmtRun("x<[RIGHT1;<]", html), "x&lt;<");
  // A computed pattern cut inside an entity is repaired.
  EXPECT_EQ(FmtRun("[M3;[IFEMPTY;&;x]]", html), "&amp;");
  EXPECT_EQ(FmtRun("[PC]", html), "<Center>");
  EXPECT_EQ(FmtRun("[PR]", rtf), "\\qr ");
  EXPECT_EQ(FmtRun("[PR]", text), "");
}

TEST(LirnFormatString, FoldingAndCopies) {
  const auto plain = ParseFormatString("abc", nullptr, {});
  ASSERT_EQ(plain->Items.size(), 1u);
  EXPECT_EQ(plain->Items[0]->Apply, nullptr);
  EXPECT_EQ(plain->Execute(0, 0, 0, false, nullptr, -1), "abc");

  auto original = ParseFormatString("<[TC;[+abcdef]]>", nullptr, {});
  TFormatCommands copy(nullptr);
  copy = *original;
  const std::string expected = original->Execute(0, 0, 3, false, nullptr, -1);
  EXPECT_EQ(expected, "<ABC>");
  original.reset();
  EXPECT_EQ(copy.Execute(0, 0, 3, false, nullptr, -1), expected);

  copy.AddText("[", true);
  copy.AddText("]", false);
  EXPECT_EQ(copy.Execute(0, 0, 2, false, nullptr, -1), "[<AB>]");
  plain->AddText("x", true);
  EXPECT_EQ(plain->Execute(0, 0, 0, false, nullptr, -1), "xabc");
}

// A text of many commands is one join of all its pieces, whose results
// are kept once; a copy of the compiled list starts without what the
// original's executions computed and computes its own.
TEST(LirnFormatString, OneJoinAndCopiesWithoutResults) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    text += "<[T2;" + std::to_string(100 + i) + "]>";
    expected += "<" + std::to_string(100 + i).substr(0, 2) + ">";
  }
  auto list = ParseFormatString(text, nullptr, {});
  ASSERT_EQ(list->Items.size(), 1001u);  // a step per command and the join
  EXPECT_EQ(list->Items.back()->Parts.size(), 2001u);  // "<", then each result and "><", then ">"
  EXPECT_EQ(list->Execute(0, 0, 0, false, nullptr, -1), expected);
  std::size_t kept = 0;
  for (const auto& step : list->Items) kept += step->Result.size();
  EXPECT_EQ(kept, expected.size() + 2000u);  // the join's, and two characters a command

  // The constant commands were folded into texts while compiling; what an
  // execution built, the join's result, stays behind.
  TFormatCommands copy(*list);
  ASSERT_EQ(copy.Items.size(), list->Items.size());
  for (size_t i = 0; i < copy.Items.size(); ++i)
    EXPECT_EQ(copy.Items[i]->Result, list->Items[i]->Apply ? "" : list->Items[i]->Result) << i;
  EXPECT_NE(copy.Items.back()->Apply, nullptr);
  list.reset();
  EXPECT_EQ(copy.Execute(0, 0, 0, false, nullptr, -1), expected);
}

TEST(LirnFormatString, Utf8Case) {
  EXPECT_EQ(Utf8UpperCase(Cp1251ToUtf8("\xE0\xE1\xE2 abc")), Cp1251ToUtf8("\xC0\xC1\xC2 ABC"));
  EXPECT_EQ(Utf8LowerCase(Cp1251ToUtf8("\xA8Z")), Cp1251ToUtf8("\xB8z"));
  EXPECT_EQ(Utf8UpperCase("\xCE\xB1"), "\xCE\xB1");  // no windows-1251 form: kept
  TFormatOptions utf8;
  utf8.Utf8 = true;
  EXPECT_EQ(FmtRun("[+\xE0\xE1\xE2]", utf8), "\xC0\xC1\xC2");
}

TEST(LirnFormatString, BadInputStaysLinear) {
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "[T1;";
  EXPECT_EQ(FmtRun(nested), nested);
  const std::string opens(100000, '[');
  EXPECT_EQ(FmtRun(opens), opens);
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(FmtRun(big + "[T1;y]"), big + "y");
  // Surplus separators of an open command are text, found without a search
  // back over everything the command holds.
  std::string surplus = "[A";
  std::string expected = "[A";
  for (int i = 0; i < 5000; ++i) {
    surplus += ";x[T1;yz]";
    expected += ";xy";
  }
  EXPECT_EQ(FmtRun(surplus), expected);
  EXPECT_EQ(FmtRun("[LOAD /nonexistent/qel-format-file]"), "");
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// A value of data as a word read as SQL holds it: marked, its format
// specials escaped.
std::string Data(const std::string& value, const std::string& name = "N") {
  return MarkedSQLData(sdkVariable, name, EscapeFormatData(value));
}

std::string SqlText(const std::string& text) {
  return EvalFormatString(text, nullptr, false, 10, 10, 10, -1, false, false, true);
}

// In SQL text a command works on the value, never on its marks, and what it
// makes of data is data: placed by where it stands, inside a literal with
// its quotes doubled, outside one only as a number.
TEST(LirnFormatString, CommandsOverDataInSQLGiveData) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"select '[RIGHT3;" + Data("12345") + "]'", "select '345'"},
      {"select '[RIGHT40;" + Data("O'Brien") + "]'", "select 'O''Brien'"},
      {"select '[MID2;1;" + Data("x'y") + "]'", "select ''''"},
      {"select '[T3;" + Data("O'Brien") + "]'", "select 'O''B'"},
      {"select '[R8;" + Data("a'b") + "]'", "select '     a''b'"},
      {"select '[L3;" + Data("a;b]c") + "]'", "select 'a;b'"},
      {"select '[+" + Data("o'brien") + "]'", "select 'O''BRIEN'"},
      {"select '[TRIMA " + Data("it's ") + "]'", "select 'it''s'"},
      {"select '[T20;[RIGHT40;" + Data("[?6*7]") + "]]'", "select '[?6*7]'"},
      {"select [MID2;1;" + Data("42") + "]", "select 2"},
      {"select [ISNULL" + Data("") + ";0]", "select 0"},
      {"select [ISNULL" + Data("7") + ";0]", "select 7"},
      {"select [IFEMPTY" + Data("") + ";1;'x' || '" + Data("y'") + "']", "select 1"},
      {"select [IFEMPTY" + Data("z") + ";1;'x' || '" + Data("y'") + "']", "select 'x' || 'y'''"},
      {"select '[T" + Data("2") + ";abc]'", "select 'ab'"},
  };
  for (const auto& c : cases) EXPECT_EQ(SqlText(c.in), c.out) << c.in;
}

TEST(LirnFormatString, ACommandNeverBypassesTheNumberCheck) {
  const std::string refused[] = {
      "select [MID4;100;" + Data("123 or name='secret'") + "]",
      "select [RIGHT13;" + Data("0 or name='secret'") + "]",
      "select [T1;" + Data("-") + "]",
      "select [T1;" + Data("-1") + "]-[T1;" + Data("-1") + "]",
      "select 1 where 1 in ([L9;" + Data("1) or (1") + "])",
  };
  for (const std::string& text : refused) {
    EXPECT_THROW(SqlText(text), EConvertError) << text;
  }
}

}  // namespace
}  // namespace qel
