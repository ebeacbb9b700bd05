/*
 * Checks the scan that finds colour control words in RTF text and gives each word's index together
 * with its parameter. The tests climb from the two tables (the words and the class of each byte)
 * through the exact comparison of one piece to whole scans, resumed scans, and malformed or random
 * input. Positions count from 1: the caller passes where to start, and after a hit the same
 * variable stands on the parameter's last character. A miss is -1, both here and in IndexOfWord,
 * so the two compare directly.
 */
#include "report/output/qelLirn_RTF.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qel {
namespace {

// The search functions take the index of the last word, not the number of words.
constexpr int LastColorWord = RTFColorWordCount - 1;

int IndexOfWord(const char* word) {
  for (int i = 0; i < RTFColorWordCount; ++i)
    if (std::string(RTFColorWords[i]) == word) return i;
  return -1;
}

// Starts the scan in the plain text state. pos is read and written, so it must be set before the
// first call and can be passed on unchanged to the next.
int Find(const std::string& text, std::string& param, std::int32_t& pos) {
  return FindControlWord(param, text, pos, rtfsText, RTFColorWords.data(), LastColorWord);
}

TEST(LirnRTF, ColourWordsAreSortedByLength) {
  // Words of equal length may stand in either order. The two ends fix the bounds: a piece under
  // two or over ten characters can match nothing.
  for (int i = 1; i < RTFColorWordCount; ++i)
    EXPECT_LE(std::string(RTFColorWords[i - 1]).size(), std::string(RTFColorWords[i]).size());
  EXPECT_STREQ(RTFColorWords[0], "cb");
  EXPECT_STREQ(RTFColorWords[LastColorWord], "clcfpatraw");
}

TEST(LirnRTF, CharacterClasses) {
  EXPECT_EQ(RTFCharTypes['g'], rtfctKey);
  EXPECT_EQ(RTFCharTypes['z'], rtfctKey);
  // Letters that can also be hex digits have classes apart from 'g' or 'G'. The minus below counts
  // as a digit, which is how \cf-3 yields the parameter "-3".
  EXPECT_EQ(RTFCharTypes['a'], rtfctSmallHex);
  EXPECT_EQ(RTFCharTypes['F'], rtfctBigHex);
  EXPECT_EQ(RTFCharTypes['G'], rtfctBig);
  EXPECT_EQ(RTFCharTypes['-'], rtfctDigit);
  EXPECT_EQ(RTFCharTypes['\r'], rtfctBreakLine);
  EXPECT_EQ(RTFCharTypes['\t'], rtfctText);
  EXPECT_EQ(RTFCharTypes[0xE0], rtfctText);
  for (int c = 0; c < 256; ++c) EXPECT_NE(RTFCharTypes[c], rtfctTerminator) << c;
}

TEST(LirnRTF, MatchWordComparesThePieceExactly) {
  struct Case {
    std::string text;
    // Both ends are inclusive: 2..3 of "xcfx" is "cf". A range that leaves the text matches
    // nothing, even when the part inside it is a word, as with 1..3 of "cf".
    std::int32_t first, last;
    int expected;
  };
  const Case cases[] = {
      {"cf", 1, 2, IndexOfWord("cf")},
      {"xcfx", 2, 3, IndexOfWord("cf")},
      {"cfx", 1, 3, -1},
      {"CF", 1, 2, -1},
      {"c", 1, 1, -1},                                  // shorter than "cb"
      {"clcfpatrawx", 1, 11, -1},                       // longer than "clcfpatraw"
      {"clcfpatraw", 1, 10, IndexOfWord("clcfpatraw")},
      {"highlight", 1, 9, IndexOfWord("highlight")},
      {"cfpat", 1, 5, IndexOfWord("cfpat")},
      {"cf", 2, 1, -1},                                 // first after last
      {"cf", 0, 1, -1},                                 // outside the text
      {"cf", 1, 3, -1},
      {"cf", 5, 6, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWord(c.text, c.first, c.last, RTFColorWords.data(), LastColorWord), c.expected)
        << c.text << " " << c.first << ".." << c.last;
}

TEST(LirnRTF, FindsColourWordsWithTheirParameter) {
  struct Case {
    std::string text;
    const char* word;  // nil: nothing found
    std::string param;
  };
  const Case cases[] = {
      {"{\\cf12 text}", "cf", "12"},
      {"\\cfpat3 ", "cfpat", "3"},
      {"\\\\cf12 ", nullptr, ""},
      {"\\'e0\\cf1 ", "cf", "1"},
      {"\\CF12 ", nullptr, ""},
      {"\\cf-3 ", "cf", "-3"},
      {"\\cf12", nullptr, ""},  // the parameter runs to the end
      {"\\b1\\cf4}", "cf", "4"},
      {"\\cfx4 ", nullptr, ""},
      {"\\cf12\\b", "cf", "12"},
      {"\\highlight3\r\n", "highlight", "3"},
      {"\\{cf1 ", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    std::string param;
    std::int32_t pos = 1;
    const int found = Find(c.text, param, pos);
    // After a miss only the result is checked; nothing is promised about param and pos.
    if (!c.word) {
      EXPECT_EQ(found, -1) << c.text;
      continue;
    }
    EXPECT_EQ(found, IndexOfWord(c.word)) << c.text;
    EXPECT_EQ(param, c.param) << c.text;
    // In "{\cf12 text}" the scan stops at pos 6, on the '2'; 6 - 2 gives the zero-based offset 4,
    // where "12" begins.
    EXPECT_EQ(c.text.substr(static_cast<size_t>(pos) - c.param.size(), c.param.size()), c.param)
        << c.text;
  }
}

TEST(LirnRTF, ALoopVisitsEveryColourWordInTurn) {
  const std::string text = "{\\cf1 a}{\\cfpat2 b}\\highlight3 c";
  struct Hit {
    int word;
    std::string param;
    std::int32_t pos;
  };
  std::vector<Hit> hits;
  std::string param;
  std::int32_t pos = 1;
  // pos goes back in as the scan left it, on the last digit (5, then 16, then 30), which reads as
  // plain text and gives no second hit. The parameter is copied because the next call writes to
  // the same string.
  for (int found; (found = Find(text, param, pos)) >= 0;) hits.push_back({found, param, pos});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].word, IndexOfWord("cf"));
  EXPECT_EQ(hits[0].param, "1");
  EXPECT_EQ(text[static_cast<size_t>(hits[0].pos) - 1], '1');
  EXPECT_EQ(hits[1].word, IndexOfWord("cfpat"));
  EXPECT_EQ(hits[1].param, "2");
  EXPECT_EQ(text[static_cast<size_t>(hits[1].pos) - 1], '2');
  EXPECT_EQ(hits[2].word, IndexOfWord("highlight"));
  EXPECT_EQ(hits[2].param, "3");
  EXPECT_EQ(text[static_cast<size_t>(hits[2].pos) - 1], '3');
}

TEST(LirnRTF, BadInputEndsTheScanInsideTheText) {
  std::string param;
  // Each text breaks off within an escape, a word or a parameter, except the last, where a new
  // backslash stands in place of the parameter.
  for (const std::string text : {"\\", "\\'", "a\\'e", "\\cf", "{\\cf1", "\\cf\\1 "}) {
    std::int32_t pos = 1;
    EXPECT_EQ(Find(text, param, pos), -1) << text;
  }
  std::int32_t start = 1;
  EXPECT_EQ(FindControlWord(param, "\\cf1 ", start, static_cast<TRTFState>(99),
                            RTFColorWords.data(), LastColorWord),
            IndexOfWord("cf"));
  // A start past the five characters finds nothing, while one below 1, as further down, still
  // finds the word at the start of the text.
  std::int32_t beyond = 10;
  EXPECT_EQ(Find("\\cf1 ", param, beyond), -1);
  std::int32_t before = -5;
  EXPECT_EQ(Find("\\cf1 ", param, before), IndexOfWord("cf"));

  // Ten megabytes of digits after "\cf": one pass, nothing returned.
  std::string digits = "\\cf" + std::string(10 * 1024 * 1024, '7');
  std::int32_t pos = 1;
  EXPECT_EQ(Find(digits, param, pos), -1);
  // The blank ends the parameter, so the same digits now come back whole.
  digits += ' ';
  pos = 1;
  EXPECT_EQ(Find(digits, param, pos), IndexOfWord("cf"));
  EXPECT_EQ(param.size(), 10u * 1024 * 1024);

  // Random bytes: every hit lies inside the text and is a colour word with
  // a parameter of digits and "-".
  std::mt19937 random(46);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 299, so empty texts are among them.
    std::string text(static_cast<size_t>(random() % 300), '\0');
    // Even rounds draw from these characters to make control words likely; odd rounds use all byte
    // values. The array's closing zero is left out of the draw.
    const char alphabet[] = "\\'{}cfbhlpatrgz0123456789- \r\nAZ";
    for (char& c : text)
      c = round % 2 ? static_cast<char>(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
    std::int32_t at = 1;
    // Every hit is followed by a step forward in fewer than 300 characters, so reaching 1000 would
    // mean that the scan moves backwards.
    int guard = 0;
    for (int found; (found = Find(text, param, at)) >= 0 && guard < 1000; ++guard) {
      ASSERT_LT(found, RTFColorWordCount);
      ASSERT_GE(at, 1);
      ASSERT_LE(at, static_cast<std::int32_t>(text.size()));
      ASSERT_FALSE(param.empty());
      EXPECT_EQ(param.find_first_not_of("0123456789-"), std::string::npos);
      // May put the start one past the end of the text, which the next call must answer with -1.
      ++at;
    }
    EXPECT_LT(guard, 1000);
  }
}

}  // namespace
}  // namespace qel
