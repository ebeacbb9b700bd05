#include "platform/rtl/codepages.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// The 66 letters in windows-1251: А..я are 0xC0..0xFF, then Ё and ё.
const std::string kAlphabet = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё";

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

TEST(CodePages, EveryWindows1251ByteSurvivesUnicodeBothWays) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte " << b;
    EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(one)), one) << "byte " << b;
  }
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all)), all);
}

TEST(CodePages, KnownUnicodeForms) {
  const struct {
    unsigned byte;
    char16_t unit;
    const char* utf8;
  } cases[] = {
      {0x41, u'A', "A"},
      {0xC0, u'\u0410', "\xD0\x90"},  // А
      {0xFF, u'\u044F', "\xD1\x8F"},  // я
      {0xA8, u'\u0401', "\xD0\x81"},  // Ё
      {0xB8, u'\u0451', "\xD1\x91"},  // ё
      {0x88, u'\u20AC', "\xE2\x82\xAC"},  // euro sign
      {0xB9, u'\u2116', "\xE2\x84\x96"},  // numero sign
      {0xA0, u'\u00A0', "\xC2\xA0"},  // no-break space
      {0x98, u'\u0098', "\xC2\x98"},  // undefined in the code page: kept as U+0098
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Cp1251ToUtf8(byte), c.utf8) << std::hex << c.byte;
    std::string appended = "<p>";
    AppendCp1251ToUtf8(appended, byte);
    EXPECT_EQ(appended, std::string("<p>") + c.utf8) << std::hex << c.byte;
    EXPECT_EQ(Cp1251ToUtf16(byte), std::u16string(1, c.unit)) << std::hex << c.byte;
  }
  EXPECT_EQ(Utf16ToCp1251(u"Ёлка 2024"), "Ёлка 2024");
  EXPECT_EQ(Utf8ToCp1251("\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0"), "Ёлка");
}

// Appending converts long texts piece by piece: ASCII runs, every byte of
// the code page and texts past the converter's buffer come out whole, and
// so does writing into room of three bytes a byte.
TEST(CodePages, AppendingLongMixedTextsMatchesTheWholeConversion) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string mixed;
  for (int i = 0; i < 300; ++i) mixed += i % 7 == 0 ? "ab " : "Ёж\x88";
  for (const std::string& text : {all, mixed, "plain ascii " + mixed, std::string()}) {
    std::string appended = "<p>";
    AppendCp1251ToUtf8(appended, text);
    EXPECT_EQ(appended, "<p>" + Cp1251ToUtf8(text));
    EXPECT_EQ(Utf8ToCp1251(appended.substr(3)), text);
    std::string put(3 * text.size(), '\0');
    put.resize(static_cast<size_t>(PutCp1251AsUtf8(put.data(), text.data(), text.size()) -
                                   put.data()));
    EXPECT_EQ(put, Cp1251ToUtf8(text));
  }
}

// ASCII goes eight bytes at a time: a Cyrillic letter or a byte of 0x80 at
// any place before, inside or after a word of eight, in texts of every
// length around two words, must neither be copied as it is nor lose or
// move a byte.
TEST(CodePages, PuttingTextsWithAWideByteAtEveryPlaceMatchesTheWholeConversion) {
  for (const char wide : {'\xC6', '\x80', '\xFF'}) {
    for (size_t size = 1; size <= 19; ++size) {
      for (size_t at = 0; at < size; ++at) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i);
        text[at] = wide;
        std::string put(3 * text.size(), '\0');
        put.resize(static_cast<size_t>(PutCp1251AsUtf8(put.data(), text.data(), text.size()) -
                                       put.data()));
        EXPECT_EQ(put, Cp1251ToUtf8(text)) << "size " << size << " at " << at;
      }
    }
  }
}

// A word of eight with wide bytes counts only its bytes before the first
// of them: runs of wide bytes of every length, at every place, and ASCII
// after them must come out as the whole conversion has them.
TEST(CodePages, PuttingTextsWithRunsOfWideBytesMatchesTheWholeConversion) {
  for (size_t size = 1; size <= 21; ++size) {
    for (size_t at = 0; at < size; ++at) {
      for (size_t run = 1; at + run <= size; ++run) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('0' + i % 10);
        for (size_t i = at; i < at + run; ++i) text[i] = static_cast<char>(0xC0 + i % 64);
        std::string put(3 * text.size(), '\0');
        put.resize(static_cast<size_t>(PutCp1251AsUtf8(put.data(), text.data(), text.size()) -
                                       put.data()));
        EXPECT_EQ(put, Cp1251ToUtf8(text)) << "size " << size << " at " << at << " run " << run;
      }
    }
  }
  // Two runs in one word, with one ASCII byte between them.
  const std::string text = "\xC0\xC1" "a" "\xC2\xC3" "bcdefgh";
  std::string put(3 * text.size(), '\0');
  put.resize(static_cast<size_t>(PutCp1251AsUtf8(put.data(), text.data(), text.size()) -
                                 put.data()));
  EXPECT_EQ(put, "\xD0\x90\xD0\x91" "a" "\xD0\x92\xD0\x93" "bcdefgh");
}

TEST(CodePages, CharactersWithoutAWindows1251FormAreRefused) {
  const struct {
    std::string utf8;
    const char* mentioned;  // what the message must name
  } cases[] = {
      {"ab\xE4\xB8\xAD", "U+4E2D"},              // a CJK ideograph
      {"\xF0\x9F\x98\x80", "U+1F600"},           // outside the basic plane
      {"\xC3\xA9", "U+00E9"},                    // e with acute: Latin-1, not Cyrillic
      {"\xD0\x90\xD1\x9D", "U+045D"},            // after a letter, one of the block it lacks
      {"ok\xFF", "0xFF at offset 2"},            // not UTF-8 at all
      {"\xD0", "offset 0"},                      // cut short
      {"\xC0\xAF", "offset 0"},                  // overlong form of "/"
      {"\xED\xA0\x80", "offset 0"},              // a surrogate
  };
  for (const auto& c : cases) {
    try {
      Utf8ToCp1251(c.utf8);
      ADD_FAILURE() << "accepted case naming " << c.mentioned;
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(c.mentioned), std::string::npos) << e.Message();
    }
    std::string result = "untouched";
    EXPECT_FALSE(TryUtf8ToCp1251(c.utf8, result));
    EXPECT_EQ(result, "untouched");
  }
  EXPECT_THROW(Utf16ToCp1251(u"x\u4E2D"), EConvertError);
  EXPECT_THROW(Utf16ToCp1251(std::u16string(1, char16_t(0xD800))), EConvertError);
  EXPECT_THROW(Utf16ToCp1251(u"\U0001F600"), EConvertError);

  std::string result;
  EXPECT_TRUE(TryUtf8ToCp1251("\xD0\xAF", result));
  EXPECT_EQ(result, "Я");
}

// Appending stops at the first character refused, answering its offset,
// with what came before it appended; a whole text answers npos. The two-byte
// letters of the Cyrillic block take their own way: its letters windows-1251
// lacks (U+0400, U+045D, U+047F) and the ones at its edges must still agree
// with the whole conversion.
TEST(CodePages, AppendingUtf8StopsAtTheFirstRefusedCharacter) {
  const auto npos = std::string_view::npos;
  const struct {
    std::string utf8;
    std::size_t refused;
    std::string appended;
  } cases[] = {
      {"", npos, ""},
      {"plain", npos, "plain"},
      {Cp1251ToUtf8(kAlphabet), npos, kAlphabet},
      {"\xD0\x81\xD1\x91\xD0\x8E\xD1\x9E", npos, "\xA8\xB8\xA1\xA2"},  // Ё ё Ў ў
      {"\xC2\xAB\xE2\x84\x96\xE2\x82\xAC\xC2\x98", npos, "\xAB\xB9\x88\x98"},  // « № € U+0098
      {"a\xD0\x80" "b", 1, "a"},                   // U+0400
      {"\xD0\x90\xD1\x9D", 2, "\xC0"},           // А, then U+045D
      {"\xD1\xBF", 0, ""},                         // U+047F, the block's last
      {"\xD1\x80\xD1\xBE", 2, "\xF0"},          // р, then U+047E
      {"ab\xE4\xB8\xAD!", 2, "ab"},               // a CJK ideograph
      {"\xD0\x90\xD0", 2, "\xC0"},               // cut short after a letter
      {"\xD0\x41", 0, ""},                         // a lead byte without its second
  };
  for (const auto& c : cases) {
    std::string out = "x";
    EXPECT_EQ(AppendUtf8AsCp1251(out, c.utf8), c.refused) << c.utf8;
    EXPECT_EQ(out, "x" + c.appended) << c.utf8;
  }
  // Every letter of the block agrees with the whole conversion.
  for (char32_t cp = 0x400; cp < 0x480; ++cp) {
    const std::string utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    std::string whole, appended;
    const bool known = TryUtf8ToCp1251(utf8, whole);
    EXPECT_EQ(AppendUtf8AsCp1251(appended, utf8), known ? npos : 0) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(appended, known ? whole : "") << std::hex << static_cast<unsigned>(cp);
  }
}

// Long texts are converted a block at a time: runs cut anywhere by other
// characters, at every length and place, come back as they were written,
// shorter and longer than the room a short text is converted in.
TEST(CodePages, LongTextsComeBackFromUtf8AsTheyWere) {
  // Plain characters, the letters most of all, and every other character of
  // windows-1251 (the letters of the Cyrillic block beyond the alphabet among
  // them, and \xB9, \x88 of three bytes in UTF-8); 0x98 is none.
  std::string characters;
  for (unsigned b = 0x20; b < 0x7F; b += 13) characters += static_cast<char>(b);
  characters += kAlphabet + kAlphabet + kAlphabet + kAlphabet;
  for (unsigned b = 0x80; b < 0xC0; ++b)
    if (b != 0x98) characters += static_cast<char>(b);
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (std::uint32_t n = next() % 160; n > 0; --n) text += characters[next() % characters.size()];
    std::string out = "x";
    EXPECT_EQ(AppendUtf8AsCp1251(out, Cp1251ToUtf8(text)), std::string_view::npos) << text;
    EXPECT_EQ(out, "x" + text);
  }
  // A run of letters of any length stops where a refused character stands.
  std::vector<std::size_t> lengths = {63, 64, 65, 120};
  for (std::size_t n = 0; n <= 24; ++n) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    std::string letters;
    while (letters.size() < n + 7) letters += kAlphabet;
    letters = letters.substr(n % 7, n);
    for (const std::string refused : {"\xD1\x9D", "\xD0\x41", "\xD0"}) {
      const std::string utf8 = Cp1251ToUtf8(letters) + refused + Cp1251ToUtf8(kAlphabet);
      std::string out;
      EXPECT_EQ(AppendUtf8AsCp1251(out, utf8), 2 * n) << n;
      EXPECT_EQ(out, letters) << n;
    }
  }
}

TEST(CodePages, DosAndKoi8LettersBothWays) {
  ASSERT_EQ(kAlphabet.size(), 66u);
  ASSERT_EQ(static_cast<unsigned char>(kAlphabet[0]), 0xC0);

  std::string dos, koi;
  for (unsigned b = 0x80; b <= 0xAF; ++b) dos += static_cast<char>(b);  // А..п
  for (unsigned b = 0xE0; b <= 0xEF; ++b) dos += static_cast<char>(b);  // р..я
  dos += Bytes({0xF0, 0xF1});                                           // Ё ё
  // KOI8-R keeps the Russian letters in the order of the Latin alphabet.
  koi = Bytes({0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,
               0xEF, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9,
               0xF8, 0xFC, 0xE0, 0xF1});
  std::string lower = koi;
  for (char& c : lower) c = static_cast<char>(c - 0x20);
  koi += lower + Bytes({0xB3, 0xA3});

  EXPECT_EQ(Cp1251ToCp866(kAlphabet), dos);
  EXPECT_EQ(Cp866ToCp1251(dos), kAlphabet);
  EXPECT_EQ(Cp1251ToKoi8r(kAlphabet), koi);
  EXPECT_EQ(Koi8rToCp1251(koi), kAlphabet);

  const std::string ascii = "Plain text 0-9 ~!\t\r\n";
  EXPECT_EQ(Cp1251ToCp866(ascii), ascii);
  EXPECT_EQ(Koi8rToCp1251(ascii), ascii);
  EXPECT_EQ(Cp1251ToCp866(""), "");
}

TEST(CodePages, WhatTheOtherCodePageLacksIsRefused) {
  EXPECT_THROW(Cp1251ToCp866("price \x88"), EConvertError);  // euro sign
  EXPECT_THROW(Cp1251ToKoi8r("\x98"), EConvertError);
  EXPECT_THROW(Cp866ToCp1251("\xB0"), EConvertError);        // a shade block
  EXPECT_THROW(Koi8rToCp1251("\x80"), EConvertError);        // a box-drawing line
  EXPECT_THROW(ConvertCodePage("x", "NO-SUCH-CODE-PAGE", "UTF-8"), EConvertError);
}

TEST(CodePages, ConvertCodePageReachesAnyPairIconvKnows) {
  EXPECT_EQ(ConvertCodePage("\xC0\xFF", "CP1251", "UTF-16BE"), Bytes({0x04, 0x10, 0x04, 0x4F}));
  EXPECT_EQ(ConvertCodePage("\xD0\x90", "UTF-8", "ISO-8859-5"), "\xB0");
  EXPECT_EQ(ConvertCodePage("", "CP1251", "UTF-8"), "");
  EXPECT_THROW(ConvertCodePage("\xD0", "UTF-8", "CP1251"), EConvertError);
}

// ---- The block loops against the byte path -----------------------------------------

// The length of the well-formed UTF-8 sequence at pos, by Unicode's table of
// well-formed byte sequences; 0 for anything else (a stray continuation
// byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t WellFormedLength(std::string_view text, std::size_t pos) {
  const std::size_t left = text.size() - pos;
  const auto at = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(text[pos + i])); };
  const auto within = [&](std::size_t i, unsigned low, unsigned high) {
    return i < left && at(i) >= low && at(i) <= high;
  };
  const unsigned lead = at(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

struct Appended {
  std::string out;
  std::size_t refused;
  bool operator==(const Appended&) const = default;
};

// The byte path's answer: each well-formed character converted alone (no
// character is long enough for a block), up to the first one that is not
// well-formed or that windows-1251 lacks.
Appended ByCharacters(std::string_view text) {
  Appended result{"x", std::string_view::npos};
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = WellFormedLength(text, pos);
    std::string one;
    if (length == 0 || AppendUtf8AsCp1251(one, text.substr(pos, length)) != std::string_view::npos) {
      result.refused = pos;
      break;
    }
    result.out += one;
    pos += length;
  }
  return result;
}

Appended Whole(std::string_view text) {
  Appended result{"x", 0};
  result.refused = AppendUtf8AsCp1251(result.out, text);
  return result;
}

std::string Hex(std::string_view text) {
  std::string hex;
  char buffer[4];
  for (const char c : text) {
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += buffer;
  }
  return hex;
}

// Counts the texts whose whole conversion differs from the byte path's,
// showing the first few.
class Differences {
public:
  void Check(std::string_view text) {
    ++checked_;
    const Appended expected = ByCharacters(text), got = Whole(text);
    if (got == expected) return;
    if (++count_ <= 10)
      ADD_FAILURE() << "text " << Hex(text) << "\n  byte path: " << Hex(expected.out) << "refused at "
                    << static_cast<std::ptrdiff_t>(expected.refused) << "\n  whole:     " << Hex(got.out)
                    << "refused at " << static_cast<std::ptrdiff_t>(got.refused);
  }
  ~Differences() { EXPECT_EQ(count_, 0) << "texts that differ, among " << checked_; }

private:
  long count_ = 0, checked_ = 0;
};

// What is not UTF-8, or not a letter, among letters: the block loops must
// see each such pair or byte where the byte path does, and never take it for
// a letter. Every pair of a lead 0xD0 or 0xD1 with any second byte, and the
// usual malformed sequences, at every offset of runs of letters in buffers
// about one block long, and runs of letters cut at every length.
TEST(CodePages, TheBlockLoopsAgreeWithTheBytePathOnAdversarialTexts) {
  const std::string letters = Cp1251ToUtf8(kAlphabet + kAlphabet);
  Differences differences;
  for (std::size_t length = 0; length <= 70; ++length) {
    differences.Check(std::string_view(letters).substr(0, length));
    differences.Check("a" + letters.substr(0, length));
  }
  for (const std::size_t size : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 14u, 15u, 16u, 17u, 18u, 31u,
                                  32u, 33u, 34u, 48u}) {
    for (const unsigned lead : {0xD0u, 0xD1u}) {
      for (unsigned second = 0; second < 0x100; ++second) {
        for (std::size_t at = 0; at + 1 < size; ++at) {
          std::string text = letters.substr(0, size);
          text[at] = static_cast<char>(lead);
          text[at + 1] = static_cast<char>(second);
          differences.Check(text);
        }
      }
    }
  }
  const std::string malformed[] = {
      Bytes({0x80}), Bytes({0xBF}), Bytes({0xD0}), Bytes({0xD1}), Bytes({0xE2, 0x82}), Bytes({0xF0, 0x9F, 0x98}),
      Bytes({0xC0, 0x80}), Bytes({0xC1, 0xBF}), Bytes({0xE0, 0x80, 0x80}), Bytes({0xE0, 0x9F, 0xBF}),
      Bytes({0xF0, 0x80, 0x80, 0x80}), Bytes({0xF0, 0x8F, 0xBF, 0xBF}),                  // overlong
      Bytes({0xED, 0xA0, 0x80}), Bytes({0xED, 0xBF, 0xBF}),                              // surrogates
      Bytes({0xF4, 0x90, 0x80, 0x80}), Bytes({0xF5, 0x80, 0x80, 0x80}), Bytes({0xFF}),   // beyond
      Bytes({0xE2, 0x82, 0xAC}), Bytes({0xF0, 0x9F, 0x98, 0x80}), Bytes({0xD0, 0x81}),  // well-formed
  };
  for (const std::string& odd : malformed) {
    for (const std::size_t size : {4u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 33u}) {
      for (std::size_t at = 0; at + odd.size() <= size; ++at) {
        std::string text = letters.substr(0, size);
        text.replace(at, odd.size(), odd);
        differences.Check(text);
        text = std::string(size, 'q');
        text.replace(at, odd.size(), odd);
        differences.Check(text);
      }
      // Cut short at the end of the buffer, after letters or plain bytes.
      for (std::size_t cut = 1; cut < odd.size(); ++cut) {
        differences.Check(letters.substr(0, size - cut) + odd.substr(0, cut));
        differences.Check(std::string(size - cut, 'q') + odd.substr(0, cut));
      }
    }
  }
}

// Short texts, as names and notes are, are read a word of eight bytes or
// four letters at a time, their last bytes too: every text of up to eight
// characters of plain bytes, letters and a character of three bytes, and
// each such text with a refused character or a byte cut short after it.
TEST(CodePages, ShortTextsOfEveryMixAgreeWithTheBytePath) {
  const std::string pieces[] = {"q", "\xD0\xAF", "\xE2\x84\x96"};  // q, Я, №
  const std::string refused[] = {"\xD1\x9D", "\xD0", "\x80"};
  Differences differences;
  std::vector<std::string> texts = {""};
  for (std::size_t length = 1; length <= 8; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts)
      for (const std::string& piece : pieces) longer.push_back(text + piece);
    for (const std::string& text : longer) {
      differences.Check(text);
      for (const std::string& odd : refused) differences.Check(text + odd + "q");
    }
    texts = std::move(longer);
  }
}

// Random texts mostly of letters, the bytes around them and plain bytes.
TEST(CodePages, TheBlockLoopsAgreeWithTheBytePathOnRandomTexts) {
  const std::string letters = Cp1251ToUtf8(kAlphabet);
  std::mt19937 random(20261216);
  const auto pick = [&random](unsigned count) { return static_cast<unsigned>(random() % count); };
  Differences differences;
  for (int n = 0; n < 300000; ++n) {
    std::string text;
    const unsigned length = pick(70);
    while (text.size() < length) {
      const unsigned kind = pick(20);
      if (kind < 8) {
        const unsigned letter = pick(66);
        text += letters.substr(2 * letter, 2);
      } else if (kind < 11) {
        text += static_cast<char>(0xD0 + pick(2));
        text += static_cast<char>(pick(256));
      } else if (kind < 15) {
        text += static_cast<char>(0x20 + pick(0x60));
      } else if (kind < 17) {
        text += static_cast<char>(0x80 + pick(0x40));
      } else {
        text += static_cast<char>(pick(256));
      }
    }
    differences.Check(text);
  }
}

}  // namespace
}  // namespace qel
