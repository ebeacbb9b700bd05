/*
 * Covers tools for old DOS data: code page conversion, readers that take typed values from a
 * stream, and MD5 digests. A reader returns its value or fills a reference argument, and adds one
 * line of prefix, value and suffix to the log if there is one. Each read starts where the previous
 * one stopped, so the order of calls has to match the layout of the bytes. When the data run out
 * in the middle of a value, the reader logs how far it got and throws EReadError, while
 * CountZeroBytes takes the end as a normal stop.
 */
#include "data/qeltextutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// Copies the log into a vector, so that one comparison covers the text, number and order of its
// lines.
std::vector<std::string> Lines(const TStrings& log) {
  std::vector<std::string> lines;
  for (int i = 0; i < log.Count(); ++i) lines.push_back(log.Strings(i));
  return lines;
}

// ---- Code pages -------------------------------------------------------------------------

TEST(QelTextUtilCodePages, DosCodePageBothWays) {
  // Windows-1251 bytes stand on the left and cp866 bytes on the right. Cyrillic in the narrow
  // literals has to be windows-1251 as well, or the pairs would not match.
  const std::pair<std::string, std::string> pairs[] = {
      {"\xC0", "\x80"},                                   // А
      {"\xDF\xE0\xFF", "\x9F\xA0\xEF"},                   // Я а я
      {"\xA8\xB8", "\xF0\xF1"},                           // Ё ё
      {"Привет, мир!", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!"},
      {"plain ASCII 123", "plain ASCII 123"},
  };
  for (const auto& [windows, dos] : pairs) {
    EXPECT_EQ(ToOemA(windows), dos);
    EXPECT_EQ(FromOemA(dos), windows);
  }
  // A character missing from the target code page throws here, whereas LogText puts a question
  // mark in its place.
  EXPECT_THROW(ToOemA("\x88"), EConvertError);    // the euro sign has no DOS form
  EXPECT_THROW(FromOemA("\xC9"), EConvertError);  // nor a box-drawing corner a windows one

  // 16-bit texts carry the converted bytes as windows-1251 characters.
  const std::u16string dos = ToOem(u"Да");
  EXPECT_EQ(dos, (std::u16string{u'\u201E', u'\u00A0'}));  // the bytes 0x84 0xA0 read as windows-1251
  EXPECT_EQ(FromOem(dos), u"Да");
}

// ---- The reader -------------------------------------------------------------------------

TEST(QelTextUtilReader, NumbersAndRecords) {
  // The pieces carry explicit lengths because some contain zero bytes, at which a plain literal
  // would end. Numbers are little-endian: E8 07 is 07E8h, or 2024, and 00 00 C0 3F is 3FC00000h,
  // or 1.5.
  const std::string bytes =
      std::string("\x07", 1) +                 // byte 7
      std::string("\x0A", 1) +                 // byte 0Ah
      std::string("\xFE\xFF", 2) +             // smallint -2
      std::string("\xFF\x00", 2) +             // word 00FFh
      std::string("\x34\x12", 2) +             // word 4660
      std::string("\xFE\xFF\xFF\xFF", 4) +     // longint -2
      std::string("\xEF\xBE\xAD\xDE", 4) +     // DEADBEEFh
      std::string("\x00\x00\xC0\x3F", 4) +     // single 1.5
      std::string("\x00\x00\x00\x00\x00\x00\x04\xC0", 8) +  // double -2.5
      std::string("\xE8\x07\x03\x05", 4) +     // 2024.03.05
      std::string("\x09\x05\x07\x03", 4);      // 09:05:07.03
  TStringStream stream(bytes);
  TStringList log;
  EXPECT_EQ(ReadByteValue(stream, &log, "b=", ";"), 7);
  EXPECT_EQ(ReadByteHex(stream, &log, "h=", ""), 10);
  EXPECT_EQ(ReadSmallIntValue(stream, &log, "s=", ""), -2);
  EXPECT_EQ(ReadWordHex(stream, &log, "wh=", ""), 255);
  EXPECT_EQ(ReadWordValue(stream, &log, "w=", ""), 0x1234);
  EXPECT_EQ(ReadLongValue(stream, &log, "l=", ""), -2);
  EXPECT_EQ(ReadLongHex(stream, &log, "lh=", ""), 0xDEADBEEFu);
  EXPECT_EQ(ReadSingleValue(stream, &log, "f=", ""), 1.5f);
  EXPECT_EQ(ReadDoubleValue(stream, &log, "d=", ""), -2.5);
  TDosDateRec date{};
  ReadDateRec(stream, &log, "\x84\xA0\xE2\xA0 ", ".", date);  // cp866 "Дата": the line is DOS text
  TDosTimeRec time{};
  ReadTimeRec(stream, &log, "", "", time);
  // The pieces add up to 36 bytes, and the eleven reads must have used them up exactly.
  EXPECT_EQ(stream.Position(), stream.Size());

  // Hex values are padded to the full width of their type, two, four or eight digits, with an h
  // behind them. Months, days and the parts of the time get two digits.
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"b=7;", "h=0Ah", "s=-2", "wh=00FFh", "w=4660", "l=-2",
                                                  "lh=DEADBEEFh", "f=1.5", "d=-2.5", "Дата 2024.03.05.",
                                                  "09:05:07.03"}));
}

TEST(QelTextUtilReader, DateAndTimeRecords) {
  TStringStream stream(std::string("\xE8\x07\x03\x05\x09\x05\x07\x03", 8));
  TDosDateRec date{};
  TDosTimeRec time{};
  // Without a log the readers still fill the records and advance the stream.
  ReadDateRec(stream, nullptr, "", "", date);
  ReadTimeRec(stream, nullptr, "", "", time);
  EXPECT_EQ(date.Year, 2024);
  EXPECT_EQ(date.Month, 3);
  EXPECT_EQ(date.Day, 5);
  EXPECT_EQ(DateOfRec(date), EncodeDate(2024, 3, 5));
  EXPECT_EQ(TimeOfRec(time), EncodeTime(9, 5, 7, 3));
  // A month of 13 fits in the record and fails on conversion.
  EXPECT_THROW(DateOfRec(TDosDateRec{2024, 13, 1}), EConvertError);
}

TEST(QelTextUtilReader, Texts) {
  // The length byte and the text stand in separate literals because A, B and C are hex digits:
  // "\x03ABC" would be taken as one escape.
  const std::string bytes = std::string("\x03" "ABC", 4) +
                            std::string("\x02" "AB" "\0\0\0", 6) +        // padded to 5
                            std::string("\x02" "\x8F\xE0" "\0\0\0", 6) +  // cp866 "Пр", padded
                            std::string("zero\0", 5) +
                            std::string("a\0b", 3) +
                            std::string("\x01\xAB\xFF", 3);
  TStringStream stream(bytes);
  TStringList log;
  std::string text;
  // Prefix, suffix and quote are passed in this order, which gives <'ABC'>.
  ReadShortStr(stream, &log, "<", ">", "'", text);
  EXPECT_EQ(text, "ABC");
  ReadPaddedShortStr(stream, &log, "", "", "\"", 5, text);
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(stream.Position(), 10);  // 6 bytes: the length, the text and the padding
  ReadPaddedShortStrAll(stream, &log, "", "", "", 5, text);
  EXPECT_EQ(text, "\x8F\xE0");  // the text as read; the log shows it converted
  ReadZeroTermStr(stream, &log, "", "", "|", text);
  EXPECT_EQ(text, "zero");
  // The fixed length of 3 reads across the zero byte, where ReadZeroTermStr would have stopped
  // after "a".
  ReadFixedStr(stream, &log, "", "", "'", 3, text);
  EXPECT_EQ(text, std::string("a\0b", 3));
  // Each byte is logged with a space before it, so the prefix needs none at its end, while the
  // suffix has to bring its own.
  EXPECT_EQ(ReadBytes(stream, &log, "bytes:", " end", 3), "\x01\xAB\xFF");
  EXPECT_EQ(stream.Position(), stream.Size());

  EXPECT_EQ(Lines(log), (std::vector<std::string>{"<'ABC'>", "\"AB\"", "Пр", "|zero|",
                                                  std::string("'a\0b'", 5), "bytes: 01 AB FF end"}));
}

// A caller's labels are DOS text like the values: the whole line is converted.
TEST(QelTextUtilReader, PrefixAndSuffixAreConvertedWithTheValue) {
  const std::string dosLabel = "\x8F\xE0";  // cp866 "Пр"
  const std::string bytes = std::string("\x07" "\x02" "AB" "\x01\x02", 6);
  TStringStream stream(bytes);
  TStringList log;
  std::string text;
  ReadByteValue(stream, &log, dosLabel + "=", ";" + dosLabel);
  ReadShortStr(stream, &log, dosLabel, dosLabel, "'", text);
  ReadBytes(stream, &log, dosLabel + ":", "\x8F", 2);
  // The last line differs at its end: the prefix of ReadBytes is converted, but its suffix arrives
  // as given, so 8Fh is still 8Fh.
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Пр=7;Пр", "Пр'AB'Пр", "Пр: 01 02\x8F"}));
}

TEST(QelTextUtilReader, PaddingOfLongTexts) {
  // A text longer than its declared size: the first reader skips nothing
  // after it, the second skips (size - length) mod 256 bytes.
  std::string bytes = std::string("\x04" "ABCD", 5) + "X";
  TStringStream plain(bytes);
  std::string text;
  // The text is longer than the size of 2, so there is no padding to skip and the reader stops
  // after 1 + 4 bytes, with X unread.
  ReadPaddedShortStr(plain, nullptr, "", "", "", 2, text);
  EXPECT_EQ(text, "ABCD");
  EXPECT_EQ(plain.Position(), 5);

  // (2 - 4) mod 256 is 254, hence the 254 filler bytes. Z must then be the next byte, at position
  // 5 + 254 = 259.
  bytes = std::string("\x04" "ABCD", 5) + std::string(254, '.') + "Z";
  TStringStream all(bytes);
  ReadPaddedShortStrAll(all, nullptr, "", "", "", 2, text);
  EXPECT_EQ(all.Position(), 5 + 254);
  EXPECT_EQ(ReadByteValue(all, nullptr, "", ""), 'Z');
}

TEST(QelTextUtilReader, CountZeroBytesStopsAtTheEnd) {
  TStringStream stream(std::string("\0\0\x07", 3));
  TStringList log;
  EXPECT_EQ(CountZeroBytes(stream, &log, "zeros ", ""), 2);
  EXPECT_EQ(ReadByteValue(stream, nullptr, "", ""), 7);  // the byte after the zeros is read next

  TStringStream trailing(std::string("\x01\0\0\0", 4));
  ReadByteValue(trailing, nullptr, "", "");
  EXPECT_EQ(CountZeroBytes(trailing, &log, "tail ", ""), 3);
  EXPECT_EQ(trailing.Position(), 4);
  // At the end of the stream the count is 0 and is logged as usual, with no exception.
  EXPECT_EQ(CountZeroBytes(trailing, &log, "none ", ""), 0);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"zeros 2", "tail 3", "none 0"}));
}

TEST(QelTextUtilReader, AStreamThatEndsEarlyEndsTheReading) {
  struct Case {
    const char* what;
    std::string bytes;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*read)(TStream&, TStrings*);
    const char* line;
  };
  // Each line keeps the prefix and then tells how many bytes were read for the part that failed.
  // The padding case has already read its length and "A", so it wants 4 - 1 = 3 more bytes and
  // gets 0. A zero-terminated text has no length known beforehand, so its message names no
  // expected count.
  const Case cases[] = {
      {"long", std::string("\x01\x02", 2),
       [](TStream& s, TStrings* log) { ReadLongValue(s, log, "n=", ""); },
       "n=конец данных: прочитано 2 из 4 байт"},
      {"double", "",
       [](TStream& s, TStrings* log) { ReadDoubleValue(s, log, "x=", ""); },
       "x=конец данных: прочитано 0 из 8 байт"},
      {"short text", std::string("\x05" "AB", 3),
       [](TStream& s, TStrings* log) { std::string t; ReadShortStr(s, log, "t=", "", "'", t); },
       "t=конец данных: прочитано 2 из 5 байт"},
      {"padding", std::string("\x01" "A", 2),
       [](TStream& s, TStrings* log) { std::string t; ReadPaddedShortStr(s, log, "p=", "", "'", 4, t); },
       "p=конец данных: прочитано 0 из 3 байт"},
      {"zero-terminated", "abc",
       [](TStream& s, TStrings* log) { std::string t; ReadZeroTermStr(s, log, "z=", "", "'", t); },
       "z=конец данных: прочитано 3 байт без нулевого байта"},
      {"bytes", "ab",
       [](TStream& s, TStrings* log) { ReadBytes(s, log, "b=", "", 3); },
       "b=конец данных: прочитано 2 из 3 байт"},
  };
  for (const Case& c : cases) {
    TStringStream stream(c.bytes);
    TStringList log;
    EXPECT_THROW(c.read(stream, &log), EReadError) << c.what;
    EXPECT_EQ(Lines(log), std::vector<std::string>{c.line}) << c.what;
    // The stream is not rewound, so this second read goes on from where the failed one left it.
    EXPECT_THROW(c.read(stream, nullptr), EReadError) << c.what;  // without a log as well
  }
}

TEST(QelTextUtilReader, LogTextReadsDosText) {
  TStringList log;
  std::string line;
  // The three box characters have no windows-1251 form and become one question mark each; the rest
  // of the line is still converted.
  LogText(line, &log, "\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB");  // "Привет" and a box corner
  EXPECT_EQ(line, "Привет ???");
  EXPECT_EQ(Lines(log), std::vector<std::string>{line});
  // The converted text goes to line even without a log.
  LogText(line, nullptr, "ok");
  EXPECT_EQ(line, "ok");
}

// ---- Digests ----------------------------------------------------------------------------

TEST(QelTextUtilDigests, Md5OfTexts) {
  const std::pair<std::string, const char*> digests[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      // The windows-1251 bytes of "Привет" (CF F0 E8 E2 E5 F2).
      {"Привет", "43a3f987a7af93811b7682e43ed0752a"},
  };
  // Digests come out in lower case, and the comparison depends on it.
  for (const auto& [text, digest] : digests) EXPECT_EQ(Str2Md5(text), digest) << text;
}

// Each group of eight digits is four bytes read as a little-endian number: d4 1d 8c d9 gives
// D98C1DD4h. The four numbers are joined by exclusive or, here to 3B75655Eh.
TEST(QelTextUtilDigests, HashOfADigest) {
  // The four little-endian words of d41d8cd98f00b204e9800998ecf8427e.
  const std::uint32_t expected = 0xD98C1DD4u ^ 0x04B2008Fu ^ 0x980980E9u ^ 0x7E42F8ECu;
  EXPECT_EQ(Md5TextHash("d41d8cd98f00b204e9800998ecf8427e"), expected);
  EXPECT_EQ(Md5TextHash("D41D8CD98F00B204E9800998ECF8427E"), expected);
  // Text that is not exactly 32 hex digits gives 0 rather than an exception, so 0 also stands for
  // a malformed digest.
  EXPECT_EQ(Md5TextHash("d41d8cd98f00b204e9800998ecf8427"), 0u);    // 31 characters
  EXPECT_EQ(Md5TextHash("x41d8cd98f00b204e9800998ecf8427e"), 0u);   // not hexadecimal
  EXPECT_EQ(Md5TextHash(""), 0u);
}

}  // namespace
}  // namespace qel
