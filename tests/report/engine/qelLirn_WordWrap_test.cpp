#include "report/engine/qelLirn_WordWrap.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

TEST(LirnWordWrapTables, CharacterClasses) {
  int counts[4] = {};
  for (int b = 0; b < 256; ++b) ++counts[WordWrapKinds[b]];
  EXPECT_EQ(counts[wwkcSep], 2);
  EXPECT_EQ(counts[wwkcSpace], 31);
  EXPECT_EQ(counts[wwkcWordEnd], 22);
  EXPECT_EQ(counts[wwkcText], 201);
  EXPECT_EQ(WordWrapKinds['\r'], wwkcSep);
  EXPECT_EQ(WordWrapKinds[0x82], wwkcWordEnd);
  EXPECT_EQ(WordWrapKinds[0x7F], wwkcText);
  EXPECT_EQ(WordWrapKinds[static_cast<unsigned char>('Я')], wwkcText);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(BreakChars[b], WordWrapKinds[b] != wwkcText) << b;
}

TEST(LirnWordWrap, WrapTextLines) {
  struct Case {
    const char *lead, *text;
    int width;
    std::string expected;
  } cases[] = {
      {"", "abcdefghijklmnopqrstuvwxy", 10, "abcdefghij\r\nklmnopqrst\r\nuvwxy"},
      {"", "abc,def ghi", 5, "abc,\r\ndef\r\nghi"},  // comma kept, blank dropped
      {"", "abcd   efg", 5, "abcd\r\nefg"},          // the next line starts after the blanks
      {"", "ab   cdefg", 4, "ab \r\ncdef\r\ng"},     // only the blank at the break is dropped
      {"", "", 5, "_____"},
      {"", "  ", 5, "  ___"},
      {"Итог: ", "", 8, "Итог: __"},
      {">", "ab cd", 3, ">ab\r\ncd"},
      {"", "abc def", 0, "abc def"},
      {"", "abcdef", 10, "abcdef"},
  };
  for (const Case& c : cases) {
    std::string result = "stale";
    WrapTextLines(result, c.lead, c.text, c.width);
    EXPECT_EQ(result, c.expected) << c.text << " @" << c.width;
  }
}

TEST(LirnWordWrap, WrapToLinesWithWordWrap) {
  struct Case {
    const char* text;
    int width, maxLines;
    Lines expected;
  } cases[] = {
      {"abcdefghijkl", 5, 0, {"abcde", "fghij", "kl"}},
      {"abc-efghijkl", 5, 0, {"abc-", "efghi", "jkl"}},  // a hyphen may end a line
      {"abc def", 3, 0, {"abc", "def"}},                  // the blank right after the window
      {"abc def", 5, 0, {"abc", "def"}},                  // the blank inside the window
      {"ab cd-efgh", 8, 0, {"ab", "cd-efgh"}},            // a blank wins over a later word end
      {"abc   ", 4, 0, {"abc ", ""}},                     // a text ending with blanks
      {"ab\r\ncd\nef", 5, 0, {"ab", "cd", "ef"}},
      {"one\r\ntwo\r\nthree\r\nfour\r\nfive", 10, 2, {"one", "two"}},
      {"", 5, 0, {""}},
      {"abc", 0, 0, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapToLineList(c.text, c.width, c.maxLines, true), c.expected) << c.text;
}

// The two members a string list offers for filling.
struct LineList {
  Lines lines;
  void Clear() { lines.clear(); }
  int Add(const std::string& line) {
    lines.push_back(line);
    return static_cast<int>(lines.size()) - 1;
  }
};

TEST(LirnWordWrap, WrapToLinesReplacesTheListsLines) {
  LineList list;
  list.Add("old");
  WrapToLines(list, "abc def", 3, 0, true);
  EXPECT_EQ(list.lines, (Lines{"abc", "def"}));
}

TEST(LirnWordWrap, WrapToLinesHardCut) {
  struct Case {
    const char* text;
    int width, maxLines;
    Lines expected;
  } cases[] = {
      {"abc\r\ndef", 3, 0, {"abc", "def"}},  // no empty line between
      {"abcdefgh", 3, 0, {"abc", "def", "gh"}},
      {"ab\ncdef", 3, 0, {"ab", "cde", "f"}},
      {"ab\r\rcd", 5, 0, {"ab", "", "cd"}},
      {"abcdefgh", 3, 2, {"abc", "def"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapToLineList(c.text, c.width, c.maxLines, false), c.expected) << c.text;
}

TEST(LirnWordWrap, CutFirstLine) {
  struct Case {
    const char* text;
    int width;
    bool breakChars;
    const char *line, *rest;
  } cases[] = {
      {"ab\r\ncd", 10, true, "ab\r\ncd", ""},  // short enough: all of it
      {"ab-cdef", 4, true, "ab-", "cdef"},
      {"ab-cdef", 4, false, "ab-c", "def"},
      {"abcd efgh", 4, true, "abcd", "efgh"},  // the break just after the width
      {"ab  \r\n  cdefgh", 6, true, "ab", "cdefgh"},
      {"abcdefgh", 3, true, "abc", "defgh"},
      {"abcdefgh", 0, true, "a", "bcdefgh"},  // a width below 1 still gets on
  };
  for (const Case& c : cases) {
    std::string line, text = c.text;
    CutFirstLine(line, text, c.width, c.breakChars);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

// The largest width reads as "no limit": nothing is cut, and no position
// plus the width overflows.
TEST(LirnWordWrap, TheLargestWidthCutsNothing) {
  constexpr int kMax = 2147483647;
  std::string wrapped;
  WrapTextLines(wrapped, "> ", "one two, three", kMax);
  EXPECT_EQ(wrapped, "> one two, three");
  for (bool wordWrap : {true, false}) {
    EXPECT_EQ(WrapToLineList("one two three", kMax, 0, wordWrap), Lines{"one two three"});
    EXPECT_EQ(WrapToLineList("one\r\ntwo", kMax, 0, wordWrap), (Lines{"one", "two"}));
    EXPECT_EQ(WrapToLineList("one two", kMax - 1, 1, wordWrap), Lines{"one two"});
  }
}

// A blank text is filled to the width; past the widest line that is refused.
TEST(LirnWordWrap, FillingABlankTextPastTheWidestLineIsRefused) {
  std::string wrapped;
  WrapTextLines(wrapped, "", " ", 5);
  EXPECT_EQ(wrapped, " ____");
  for (int width : {MaxLineWidth + 1, 2147483646, 2147483647})
    EXPECT_THROW(WrapTextLines(wrapped, "", "  ", width), ERangeError);
}

}  // namespace
}  // namespace qel
