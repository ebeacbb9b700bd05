#include "platform/rtl/strutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qel {
namespace {

// Pieces with Pascal positions; the oracle compares the ASCII behaviour with
// the library in depth, these pin the clipping rules the callers rely on.
TEST(StrUtils, PiecesClipToTheText) {
  EXPECT_EQ(Copy("abc", 2, 10), "bc");
  EXPECT_EQ(Copy("abc", 5, 1), "");
  EXPECT_EQ(Copy("abc", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 2), "bc");
  EXPECT_EQ(Copy("abc", 4), "");
  EXPECT_EQ(Copy("abc", -3), "abc");
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("c", "abc"), 3);
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("b", "abcb", 5), 0);

  std::string s = "abcde";
  Delete(s, 2, 1000);
  EXPECT_EQ(s, "a");
  Insert("XY", s, 99);
  EXPECT_EQ(s, "aXY");
  SetLength(s, 5);
  EXPECT_EQ(s, "aXY  ");
  SetLength(s, -1);
  EXPECT_EQ(s, "");
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', -1), "");
}

TEST(StrUtils, TrimRemovesControlCharactersButKeepsCyrillic) {
  EXPECT_EQ(Trim(std::string("\0\t \r\nЯ я\x1F ", 10)), "Я я");
  EXPECT_EQ(TrimLeft("\xA0x"), "\xA0x");  // the no-break space is no blank here
  EXPECT_EQ(TrimRight(" \x01"), "");
}

TEST(StrUtils, AsciiCaseLeavesCyrillicAlone) {
  EXPECT_EQ(UpperCase("abc жё"), "ABC жё");
  EXPECT_EQ(LowerCase("ABC ЖЁ"), "abc ЖЁ");
  EXPECT_EQ(UpCase('a'), 'A');
  EXPECT_EQ(UpCase('ж'), 'ж');
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("Жук", "жук"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
}

TEST(StrUtils, AnsiCaseCoversEveryCyrillicLetter) {
  EXPECT_EQ(AnsiUpperCase("абвгдеёжзийклмнопрстуфхцчшщъыьэюя abc"),
            "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ABC");
  EXPECT_EQ(AnsiLowerCase("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ABC"),
            "абвгдеёжзийклмнопрстуфхцчшщъыьэюя abc");
  // Letters of the neighbouring alphabets in the code page, and bytes that are
  // no letters (№, «, µ, the no-break space) staying as they are.
  EXPECT_EQ(AnsiUpperCase("ґєіїўђљњћџјѕѓќ"), "ҐЄІЇЎЂЉЊЋЏЈЅЃЌ");
  EXPECT_EQ(AnsiLowerCase("ҐЄІЇЎЂЉЊЋЏЈЅЃЌ"), "ґєіїўђљњћџјѕѓќ");
  EXPECT_EQ(AnsiUpperCase("№«µ\xA0"), "№«µ\xA0");
  EXPECT_EQ(AnsiUpperChar('ё'), 'Ё');
  EXPECT_EQ(AnsiLowerChar('Ё'), 'ё');
  // Every byte survives a round trip through both cases.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(AnsiLowerChar(AnsiUpperChar(c)), AnsiLowerChar(c)) << b;
  }
}

TEST(StrUtils, AnsiOrderIsAlphabetical) {
  // Sorted as a Russian reader expects: punctuation and digits, Latin, then
  // Cyrillic with Ё after Е; lower case first where only case differs.
  const std::vector<std::string> expected = {
      "",     " ",    "1",     "9",    "a",    "A",     "ab",    "b",    "z",    "Z",
      "а",    "А",    "аб",    "б",    "е",    "Е",     "ежик",  "ё",    "Ё",    "ёж",
      "ж",    "и",    "й",     "я",    "Я",    "яя",
  };
  std::vector<std::string> shuffled(expected.rbegin(), expected.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
  std::stable_sort(shuffled.begin(), shuffled.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);

  EXPECT_EQ(AnsiCompareStr("Ёж", "Ёж"), 0);
  EXPECT_LT(AnsiCompareStr("ёж", "Ёж"), 0);
  EXPECT_GT(AnsiCompareStr("Ёж", "ёж"), 0);
  EXPECT_LT(AnsiCompareStr("Еж", "ёж"), 0);  // the letter outranks the case
  EXPECT_LT(AnsiCompareStr("Ёж", "ёжа"), 0);  // and the length too
}

TEST(StrUtils, AnsiTextComparisonsFoldBothAlphabets) {
  EXPECT_EQ(AnsiCompareText("ЁЛКА abc", "ёлка ABC"), 0);
  EXPECT_LT(AnsiCompareText("елка", "ёлка"), 0);
  EXPECT_LT(AnsiCompareText("Ёлка", "жук"), 0);
  EXPECT_LT(AnsiCompareText("ZEBRA", "архив"), 0);
  EXPECT_GT(AnsiCompareText("я", "Ю"), 0);
  EXPECT_TRUE(AnsiSameText("Привет, МИР", "пРИВЕТ, мир"));
  EXPECT_FALSE(AnsiSameText("е", "ё"));
  EXPECT_FALSE(AnsiSameStr("Я", "я"));
  EXPECT_TRUE(AnsiStartsText("ПРИ", "привет"));
  EXPECT_TRUE(AnsiEndsText("ВЕТ", "привет"));
  EXPECT_FALSE(AnsiEndsText("привет!", "привет"));
  EXPECT_TRUE(AnsiContainsText("Большой Текст", "ТЕКСТ"));
  EXPECT_FALSE(AnsiContainsText("текст", ""));
  EXPECT_EQ(AnsiPos("ё", "еЁё"), 3);
}

TEST(StrUtils, QuotingRoundTrips) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  for (const std::string s : {"", "'", "a''b", "Я'я"})
    EXPECT_EQ(AnsiDequotedStr(QuotedStr(s), '\''), s) << s;
}

TEST(StrUtils, StringReplaceFlags) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* expected;
  };
  const Case cases[] = {
      {"aaa", "a", "b", 0, "baa"},
      {"aaa", "a", "b", rfReplaceAll, "bbb"},
      {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
      {"Ёлка ёлка ЕЛКА", "ёлка", "ель", rfReplaceAll | rfIgnoreCase, "ель ель ЕЛКА"},
      {"Ёлка ёлка", "ёлка", "ель", rfReplaceAll, "Ёлка ель"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"ab", "abc", "x", rfReplaceAll, "ab"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s << " " << c.from;
}

TEST(StrUtils, LineBreaksBecomeCrLf) {
  EXPECT_EQ(AdjustLineBreaks("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(AdjustLineBreaks("\r"), "\r\n");
  EXPECT_STREQ(LineEnding, "\n");
}

}  // namespace
}  // namespace qel
