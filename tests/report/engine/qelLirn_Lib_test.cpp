#include "report/engine/qelLirn_Lib.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

TEST(LirnLibCase, FoldsOnlyLatinLetters) {
  EXPECT_TRUE(SameTextNoCase("abc", "ABC"));
  EXPECT_FALSE(SameTextNoCase("абв", "АБВ"));
  EXPECT_EQ(UpperStr("abc абв"), "ABC абв");
  EXPECT_EQ(LowerStr("ABC АБВ"), "abc АБВ");
  EXPECT_TRUE(EqualsUpper("ROW", "row"));
  EXPECT_FALSE(EqualsUpper("row", "row"));  // the word must be given in upper case
  EXPECT_TRUE(StartsWithUpper("RO", "row"));
  EXPECT_FALSE(StartsWithUpper("ROWS", "row"));
  EXPECT_TRUE(StartsWithNoCase("ro", "ROW"));
  int upper = 0;
  for (int b = 0; b < 256; ++b)
    if (LibUpperTable[b] != b) ++upper;
  EXPECT_EQ(upper, 26);
}

TEST(LirnLibSearch, Positions) {
  struct Case {
    int found, expected;
  } cases[] = {
      {PosFrom("ab", "xxab", 4), 0},  // the match at 3 starts before start
      {PosFrom("ab", "xxab", 3), 3},
      {PosFrom("ab", "xxab", -5), 3},
      {PosFrom("", "xxab", 1), 0},
      {PosFrom("abc", "ab", 1), 0},
      {PosFromNoCase("AB", "xxab", 1), 3},
      {CharPosFrom('b', "abab", 3), 4},
      {LastPosFrom(4, "ab", "abab"), 3},
      {LastPosFrom(3, "ab", "abab"), 1},
      {LastPosFrom(1, "ab", "abab"), 0},
      {LastPos("ab", "abab"), 3},
      {LastPos("", "abab"), 0},
      {PosInRange("b", "abab", 1, 1, true), 0},
      {PosInRange("b", "abab", 1, 99, true), 2},  // never past the end
      {PosInRange("Б", "абаб", 1, 4, false), 2},
      {CountOccurrencesNoCase("аа", "ААа аа"), 2},
      {FindAttrEnd("x=abc;d", 3), 5},
      {FindAttrEnd("x=abc", 3), -1},
      {FindUnquotedBlank("\"a b\" c"), 6},
      {FindUnquotedBlank("\"a b c\""), 8},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected);
}

TEST(LirnLibCompare, OrderAndMatches) {
  EXPECT_EQ(CompareAtNoCase("AB", "xab", 2), 0);
  EXPECT_EQ(CompareAtNoCase("ABC", "xab", 2), 1);
  EXPECT_LT(CompareAtNoCase("AA", "xab", 2), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_EQ(CompareNoCase("ab", "abcd"), -2);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_TRUE(MatchAt("", "abc", 9));
  EXPECT_TRUE(MatchAt("bc", "abc", 2));
  EXPECT_FALSE(MatchAt("bcd", "abc", 2));
  EXPECT_FALSE(MatchAt("a", "abc", 0));
  EXPECT_TRUE(MatchAtNoCase("BC", "abc", 2));
  EXPECT_TRUE(IsBlankStr(""));
  EXPECT_TRUE(IsBlankStr(" \t\r\n"));
  EXPECT_FALSE(IsBlankStr(" x "));
}

// A CR or an LF is found at every place of texts of every length (the
// search goes by words of bytes, the last overlapping the one before), and
// no other byte is taken for one: the control characters next to them, the
// bytes of 0x80 and up, whose high bit a word's test must not count.
TEST(LirnLibSearch, LineBreakAtEveryPlace) {
  const std::string fillers[] = {"a", "\t", "\x0B", "\x0C", "\x0E", "\x80", "\xFF", "Я", " "};
  for (const std::string& filler : fillers) {
    for (size_t length = 0; length <= 20; ++length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += filler;
      EXPECT_FALSE(HasLineBreak(text)) << "filler " << static_cast<int>(filler[0]) << ", length " << length;
      for (size_t at = 0; at < length; ++at) {
        for (const char lineBreak : {'\r', '\n'}) {
          std::string broken = text;
          broken[at] = lineBreak;
          EXPECT_TRUE(HasLineBreak(broken))
              << "filler " << static_cast<int>(filler[0]) << ", length " << length << ", at " << at;
        }
      }
    }
  }
  // Only the text's own bytes count: a break just past a view is not in it.
  const std::string padded = "abcdefghij\n";
  EXPECT_FALSE(HasLineBreak(std::string_view(padded).substr(0, 10)));
  EXPECT_FALSE(HasLineBreak(std::string_view(padded).substr(0, 5)));
}

TEST(LirnLibText, AlignmentAndPadding) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {AlignCenterStr("ab", 5), " ab  "},
      {AlignCenterText("abc", 3), "abc"},
      {AlignCenterStr("abcdef", 3), "abc"},
      {AlignRightStr("abcdef", 3), "abc"},  // the beginning is kept
      {AlignRightText("ab", 4), "  ab"},
      {AlignLeftStr("abc", 0), ""},
      {AlignLeftText("ab", 4), "ab  "},
      {AlignLeftStr("abcdef", 2), "ab"},
      {RepeatToLength("-=", 5), "-=-=-"},
      {RepeatToLength("*", 3), "***"},
      {RepeatToLength("", 3), ""},
      {RepeatToLength("ab", -1), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// A width no line can sensibly hold is refused at once instead of building
// gigabytes of blanks; widths up to the limit are filled as asked.
TEST(LirnLibText, PaddingPastTheWidestLineIsRefused) {
  const std::vector<std::pair<const char*, std::function<std::string(int)>>> helpers = {
      {"AlignLeftStr", [](int w) { return AlignLeftStr("", w); }},
      {"AlignRightStr", [](int w) { return AlignRightStr("ab", w); }},
      {"AlignCenterStr", [](int w) { return AlignCenterStr(" ", w); }},
      {"RepeatToLength", [](int w) { return RepeatToLength("-", w); }},
      {"JoinLeftCenterRight", [](int w) { return JoinLeftCenterRight("a", "b", "c", w); }},
  };
  for (const auto& [name, pad] : helpers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(pad(MaxLineWidth).size(), static_cast<size_t>(MaxLineWidth));
    for (int width : {MaxLineWidth + 1, 2147483646, 2147483647}) EXPECT_THROW(pad(width), ERangeError);
  }
}

TEST(LirnLibText, SliceNeverOverflows) {
  EXPECT_EQ(Slice("abcdef", 3, 2147483647), "cdef");
  EXPECT_EQ(Slice("abcdef", -2147483647 - 1, 2), "ab");
  EXPECT_EQ(Slice("abcdef", 2147483647, -2147483647 - 1), "");
  EXPECT_EQ(Slice("abcdef", 5, -2147483647 - 1), "");
}

TEST(LirnLibText, JoinLeftCenterRight) {
  struct Case {
    const char *left, *center, *right;
    int width;
    std::string expected;
  } cases[] = {
      // Each side fits its half: symmetric layout.
      {"LLLLLL", "CCCCC", "RRRR", 20, "LLLLLL CCCCC    RRRR"},
      // The left text is too long for its half, the whole fits: the centre moves right.
      {"LLLLLLLLLL", "CC", "R", 20, "LLLLLLLLLL CC      R"},
      // The right text is too long: the centre moves left.
      {"L", "CC", "RRRRRRRRRRRR", 20, "L    CC RRRRRRRRRRRR"},
      // Too long altogether: every part is cut to its share.
      {"LLLLLLLLLL", "CCCC", "RRRRRRRRRR", 10, "LLLCCCCRRR"},
      {"", "CCCCCCCCCCCC", "", 10, "CCCCCCCCCC"},
      {"LL", "", "RR", 6, "LL  RR"},
      {"LLLLLLLL", "", "RR", 6, "LLLLLL"},
      {"a", "b", "c", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string line = JoinLeftCenterRight(c.left, c.center, c.right, c.width);
    EXPECT_EQ(line, c.expected) << c.left << "|" << c.center << "|" << c.right;
    EXPECT_EQ(JoinLeftCenterRightText(c.left, c.center, c.right, c.width), line);
  }
}

TEST(LirnLibText, AppendReplaceTrim) {
  std::string words;
  AddWord(words, "a");
  AddWord(words, "b");
  EXPECT_EQ(words, "a b");
  std::string lines;
  AddLine(lines, "a");
  AddLine(lines, "b");
  EXPECT_EQ(lines, "a\r\nb");

  const std::string source = "aaa";
  EXPECT_EQ(ReplaceAll(source, "a", "aa"), "aaaaaa");  // terminates, inserted text not searched
  EXPECT_EQ(source, "aaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("a.b.c", ".", ""), "abc");
  std::string out;
  ReplaceAll(out, "xyx", "x", "z");
  EXPECT_EQ(out, "zyz");

  std::string text = "abcdef";
  ReplaceRange(text, "XY", 2, 4);
  EXPECT_EQ(text, "aXYef");
  ReplaceRange(text, "-", 3, 2);  // to = from - 1 inserts
  EXPECT_EQ(text, "aX-Yef");
  ReplaceRange(text, "!", 6, 99);  // clipped to the text
  EXPECT_EQ(text, "aX-Ye!");

  std::string blank = " \t x y \r\n";
  TrimInPlace(blank);
  EXPECT_EQ(blank, "x y");
  blank = " \t ";
  TrimInPlace(blank);
  EXPECT_EQ(blank, "");
  EXPECT_EQ(IfEmptyStr("", "b"), "b");
  EXPECT_EQ(IfEmptyStr("a", "b"), "a");
}

// Every item of a list as the escaped reader gives it, by both readers.
std::vector<std::string> ItemsByNext(const std::string& text, char sep) {
  std::vector<std::string> items;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextEscapedItem(item, text, pos, sep);
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> ItemsByCut(std::string text, char sep) {
  std::vector<std::string> items;
  std::string item;
  bool more = true;
  while (more) {
    more = CutEscapedToken(item, text, sep);
    items.push_back(item);
  }
  return items;
}

TEST(LirnLibLists, EscapedItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {R"(a\,b,c)", {"a,b", "c"}},
      {R"(a\\,b)", {R"(a\)", "b"}},
      {R"(a\\\,b)", {R"(a\,b)"}},
      {R"(a\b,c)", {R"(a\b)", "c"}},
      {R"(a,b\)", {"a", R"(b\)"}},
      {R"(\,\,)", {",,"}},
      {R"(a\\\\,b)", {R"(a\\)", "b"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ItemsByNext(c.text, ','), c.items) << c.text;
    EXPECT_EQ(ItemsByCut(c.text, ','), c.items) << c.text;
  }
  std::string item = "x";
  int pos = 9;
  EXPECT_FALSE(NextEscapedItem(item, "a,b", pos, ','));
  EXPECT_EQ(item, "");
}

TEST(LirnLibLists, PlainItemsSplitAndBackslashes) {
  std::vector<std::string> items;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextItem(item, "a, ,,b", pos, ',');
    items.push_back(item);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"a", " ", "", "b"}));

  EXPECT_EQ(SplitEscaped(items, "a,b,c", ',', 2), 2);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitEscaped(items, "", ',', 5), 1);
  EXPECT_EQ(SplitEscaped(items, "a;b;", ';', 5), 3);
  EXPECT_EQ(items.back(), "");
  EXPECT_EQ(SplitEscaped(items, "a", ',', 0), 0);

  EXPECT_EQ(CountBackslashesBefore(R"(a\\\)", 4), 3);
  EXPECT_EQ(CountBackslashesBefore(R"(a\\\)", 1), 0);
  EXPECT_EQ(CountBackslashesBefore(R"(\)", 0), 0);
  EXPECT_EQ(CountBackslashesBefore(R"(\)", 5), 0);
}

}  // namespace
}  // namespace qel
