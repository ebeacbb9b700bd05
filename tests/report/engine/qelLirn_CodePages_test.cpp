/*
 * Checks the seven code page tables byte by byte against a golden text file, then exercises the
 * functions that use them. RecodeStr is run there and back on Russian and Ukrainian letters, and
 * on bytes outside the alphabet whose replacements are a matter of choice. EncodingByName is
 * checked for letter case and for its fallback.
 */
#include "report/engine/qelLirn_CodePages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error; each becomes one
// raw byte of the string.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(LirnCodePages, TablesMatchGoldenData) {
  std::ifstream golden(std::string(QEL_TEST_DATA) + "/codepage_tables.golden");
  ASSERT_TRUE(golden) << "codepage_tables.golden";
  const char* names[] = {"eeAnsiToKoi8R", "eeAnsiToKoi8U", "eeAnsiToDOS", "eeKoi8RToAnsi",
                         "eeKoi8UToAnsi", "eeOemDosToAnsi", "eeIsoToAnsi"};
  std::string line;
  // Starts at -1 so that the first name line moves it to table 0.
  int table = -1, row = 0;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A leading lowercase e marks a table name, so a row of hex values must not begin with that
    // letter.
    if (line[0] == 'e') {
      ++table;
      ASSERT_LT(table, EncodingToEncodingCount);
      EXPECT_EQ(line, names[table]);
      row = 0;
      continue;
    }
    std::istringstream bytes(line);
    for (int column = 0; column < 16; ++column) {
      unsigned value = 0;
      bytes >> std::hex >> value;
      // Sixteen values per row: row 2, column 1 is byte 33, or 0x21.
      const int from = row * 16 + column;
      EXPECT_EQ(CodePageTables[static_cast<size_t>(table)][static_cast<size_t>(from)], value)
          << names[table] << " byte " << std::hex << from;
    }
    ++row;
  }
  // Catches a golden file that ends before the last table.
  EXPECT_EQ(table, EncodingToEncodingCount - 1);
}

TEST(LirnCodePages, RussianAndUkrainianLetters) {
  struct Case {
    std::string from;
    TEncodingToEncoding there, back;
    std::string to;
  } cases[] = {
      {"АяЁё", eeAnsiToKoi8R, eeKoi8RToAnsi, Bytes({0xE1, 0xD1, 0xB3, 0xA3})},
      {"ІіЇїЄєҐґ", eeAnsiToKoi8U, eeKoi8UToAnsi,
       Bytes({0xB6, 0xA6, 0xB7, 0xA7, 0xB4, 0xA4, 0xBD, 0xAD})},
      {"АпряЁё", eeAnsiToDOS, eeOemDosToAnsi, Bytes({0x80, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1})},
  };
  // The expected bytes number one per letter, so the Cyrillic literals must compile to a
  // single-byte ANSI encoding.
  for (const Case& c : cases) {
    EXPECT_EQ(RecodeStr(c.from, c.there), c.to);
    EXPECT_EQ(RecodeStr(c.to, c.back), c.from);
  }
  EXPECT_EQ(RecodeStr(Bytes({0xB0, 0xEF, 0xA1}), eeIsoToAnsi), "Ая" + Bytes({0xA8}));
}

TEST(LirnCodePages, ReportLibraryChoicesOutsideTheLetters) {
  // Curly quotes 0x93 and 0x94 become straight quotes, and 0x88 becomes an underscore.
  EXPECT_EQ(RecodeStr(Bytes({0x93, 0x94, 0x88}), eeAnsiToDOS), "\"\"_");
  EXPECT_EQ(RecodeStr(Bytes({0xA0, 0xB9}), eeAnsiToKoi8R), Bytes({0x20, 0x97}));
  EXPECT_EQ(RecodeStr(Bytes({0x80, 0x98, 0xA0}), eeIsoToAnsi), Bytes({0x3F, 0x98, 0x20}));
  const std::string ascii = "Report 1-2, {x}\t\r\n";
  for (int e = 0; e < EncodingToEncodingCount; ++e)
    EXPECT_EQ(RecodeStr(ascii, static_cast<TEncodingToEncoding>(e)), ascii);
  const std::string source = "Ёлка";
  const std::string converted = RecodeStr(source, eeAnsiToKoi8R);
  EXPECT_EQ(source, "Ёлка");
  EXPECT_EQ(converted.size(), source.size());
  EXPECT_EQ(RecodeStr("", eeAnsiToDOS), "");
  // The tables are numbered 0 to 6, so 7 is the first value out of range.
  EXPECT_THROW(RecodeStr("x", static_cast<TEncodingToEncoding>(7)), Exception);
}

TEST(LirnCodePages, EncodingByNameInAnyCase) {
  struct Case {
    const char* name;
    TEncodingToEncoding encoding;
  } cases[] = {
      {"koi8r2ansi", eeKoi8RToAnsi}, {"KOI8R2ANSI", eeKoi8RToAnsi}, {"Koi8U2Ansi", eeKoi8UToAnsi},
      {"ansi2koi8r", eeAnsiToKoi8R}, {"ANSI2KOI8U", eeAnsiToKoi8U}, {"ansi2dos", eeAnsiToDOS},
      {"OemDos2Ansi", eeOemDosToAnsi}, {"", eeAnsiToDOS}, {"iso2ansi", eeAnsiToDOS},
      {" ANSI2KOI8R", eeAnsiToDOS},
  };
  // A name that is not matched gives eeAnsiToDOS. That covers the empty name, a leading space and
  // even iso2ansi, although eeIsoToAnsi exists as a value.
  for (const Case& c : cases) EXPECT_EQ(EncodingByName(c.name), c.encoding) << c.name;
}

}  // namespace
}  // namespace qel
