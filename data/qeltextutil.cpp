/*
 * Converts texts between windows-1251 and cp866, reads binary values from a stream with one log
 * line each, and makes or folds MD5 digests. The fixed-size readers go through ReadValue to
 * ReadExactly, which raises when the stream runs short, and then format the value for LogValue or
 * LogQuoted. Those convert the finished line from cp866 and add it to the log. Each reader leaves
 * the stream just after what it consumed, so calls must follow the order of the fields in the
 * record.
 */
#include "data/qeltextutil.h"

#include <array>
#include <cstring>

#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/md5.h"

namespace qel {

// ==== Code pages ========================================================================

std::string ToOemA(const std::string& text) { return Cp1251ToCp866(text); }

std::string FromOemA(const std::string& text) { return Cp866ToCp1251(text); }

std::u16string ToOem(const std::u16string& text) {
  // The result holds byte values dressed as windows-1251 characters, not readable text. Cyrillic
  // capital A (U+0410) is C0h in windows-1251 and 80h in cp866, and 80h read as windows-1251 gives
  // U+0402.
  return Cp1251ToUtf16(ToOemA(Utf16ToCp1251(text)));
}

std::u16string FromOem(const std::u16string& text) {
  // The reverse path: U+0402 becomes 80h, which cp866 maps to C0h, which reads as U+0410.
  return Cp1251ToUtf16(FromOemA(Utf16ToCp1251(text)));
}

// ==== Log lines =========================================================================

namespace {

// cp866 to windows-1251 byte by byte; the pseudo-graphics of DOS screens and
// the other characters windows-1251 lacks become "?", so that any file can be
// looked at.
std::string OemToLogText(const std::string& text) {
  // Built once, on the first call. Converting each byte alone confines a failure to that byte;
  // converting a whole text would let one unmappable character raise and lose the line.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> bytes{};
    for (int b = 0; b < 256; ++b) {
      try {
        const std::string converted = Cp866ToCp1251(std::string(1, static_cast<char>(b)));
        bytes[b] = converted.size() == 1 ? converted[0] : '?';
      } catch (const EConvertError&) {
        bytes[b] = '?';
      }
    }
    return bytes;
  }();
  std::string result(text.size(), '\0');
  // The cast keeps the index in 0..255. Where char is signed, a byte from 80h up would otherwise
  // index before the table.
  for (std::size_t i = 0; i < text.size(); ++i) result[i] = table[static_cast<unsigned char>(text[i])];
  return result;
}

// The nil test sits here and in AppendToLastLine, so the readers can pass the log on without
// testing it.
void AddLine(TStrings* log, const std::string& line) {
  if (log) log->Add(line);
}

// With an empty log there is no last line to extend, so the tail becomes the first line.
void AppendToLastLine(TStrings* log, const std::string& tail) {
  if (!log) return;
  if (log->Count() == 0) {
    log->Add(tail);
    return;
  }
  const int last = log->Count() - 1;
  log->SetStrings(last, log->Strings(last) + tail);
}

// Reads Count bytes; a stream that ends first ends the reading with a line
// that says so.
std::string ReadExactly(TStream& stream, TStrings* log, const std::string& prefix, Int64 count) {
  // A count of zero or less leaves the stream alone and cannot raise. Empty texts and absent
  // padding rely on this, even at the very end of the stream.
  if (count <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(count), '\0');
  const Int64 got = stream.Read(bytes.data(), count);
  // One Read call decides. If it gives less than asked, the stream counts as ended and the bytes
  // it did give are discarded.
  if (got < count) {
    const std::string message = "конец данных: прочитано " + IntToStr(got) + " из " +
                                IntToStr(count) + " байт";
    AddLine(log, prefix + message);
    throw EReadError(message);
  }
  return bytes;
}

// T must be a plain type whose memory layout equals the file's, which is why the date and time
// records are packed. The bytes 05 01 read as a Word give 0105h, or 261. Copying with memcpy
// avoids any demand on the alignment of the buffer.
template <class T>
T ReadValue(TStream& stream, TStrings* log, const std::string& prefix) {
  const std::string bytes = ReadExactly(stream, log, prefix, sizeof(T));
  T value;
  std::memcpy(&value, bytes.data(), sizeof(T));  // the platform is little-endian, as the files are
  return value;
}

// A number of Digits decimal digits: the last ones of value + 10^Digits.
std::string FixedDigits(int value, int digits) {
  int scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  // For 5 with two digits, scale is 100 and the sum 105, and dropping the leading 1 leaves "05".
  // Higher digits are lost: 123 gives "23". The sum relies on the value not being negative, which
  // holds for the unsigned record fields passed here.
  return IntToStr(value % scale + scale).substr(1);
}

// The whole line is DOS text: callers write their labels in the file's code
// page, beside the values read from it.
void LogValue(TStrings* log, const std::string& prefix, const std::string& value,
              const std::string& suffix) {
  AddLine(log, OemToLogText(prefix + value + suffix));
}

void LogQuoted(TStrings* log, const std::string& prefix, const std::string& quote,
               const std::string& text, const std::string& suffix) {
  AddLine(log, OemToLogText(prefix + quote + text + quote + suffix));
}

// A length byte, the text, then Padding(length) bytes skipped.
template <class Padding>
void ReadPadded(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                const std::string& quote, std::string& text, Padding padding) {
  // The length is one byte, so a text has at most 255 bytes. The line is logged only after the
  // padding has been read; if the padding is cut short, text is already set but the log gets the
  // end-of-data line instead.
  const Byte length = ReadValue<Byte>(stream, log, prefix);
  text = ReadExactly(stream, log, prefix, length);
  ReadExactly(stream, log, prefix, padding(length));
  LogQuoted(log, prefix, quote, text, suffix);
}

}  // namespace

// The line is filled in even when there is no log, so a caller can use the converted text alone.
void LogText(std::string& line, TStrings* log, const std::string& text) {
  line = OemToLogText(text);
  AddLine(log, line);
}

// ==== The reader ========================================================================

Byte ReadByteValue(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix) {
  const Byte value = ReadValue<Byte>(stream, log, prefix);
  LogValue(log, prefix, IntToStr(Integer{value}), suffix);
  return value;
}

Byte ReadByteHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix) {
  const Byte value = ReadValue<Byte>(stream, log, prefix);
  LogValue(log, prefix, IntToHex(Integer{value}, 2) + "h", suffix);
  return value;
}

SmallInt ReadSmallIntValue(TStream& stream, TStrings* log, const std::string& prefix,
                           const std::string& suffix) {
  // The value is signed: the bytes FF FF give -1 here and 65535 in ReadWordValue.
  const SmallInt value = ReadValue<SmallInt>(stream, log, prefix);
  LogValue(log, prefix, IntToStr(Integer{value}), suffix);
  return value;
}

Word ReadWordHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix) {
  const Word value = ReadValue<Word>(stream, log, prefix);
  LogValue(log, prefix, IntToHex(Integer{value}, 4) + "h", suffix);
  return value;
}

Word ReadWordValue(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix) {
  const Word value = ReadValue<Word>(stream, log, prefix);
  LogValue(log, prefix, IntToStr(Integer{value}), suffix);
  return value;
}

LongInt ReadLongValue(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix) {
  const LongInt value = ReadValue<LongInt>(stream, log, prefix);
  LogValue(log, prefix, IntToStr(value), suffix);
  return value;
}

LongWord ReadLongHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix) {
  const LongWord value = ReadValue<LongWord>(stream, log, prefix);
  // Widened to Int64 because a LongWord from 80000000h up does not fit a signed 32-bit number.
  LogValue(log, prefix, IntToHex(Int64{value}, 8) + "h", suffix);
  return value;
}

float ReadSingleValue(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix) {
  const float value = ReadValue<float>(stream, log, prefix);
  LogValue(log, prefix, FloatToStr(value), suffix);
  return value;
}

double ReadDoubleValue(TStream& stream, TStrings* log, const std::string& prefix,
                       const std::string& suffix) {
  const double value = ReadValue<double>(stream, log, prefix);
  LogValue(log, prefix, FloatToStr(value), suffix);
  return value;
}

void ReadDateRec(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                 TDosDateRec& rec) {
  // The record is replaced only after all four bytes have arrived. Its values are not checked
  // here: a month of 13 is logged as "13", and only DateOfRec turns the record into a real date.
  rec = ReadValue<TDosDateRec>(stream, log, prefix);
  LogValue(log, prefix,
           FixedDigits(rec.Year, 4) + "." + FixedDigits(rec.Month, 2) + "." + FixedDigits(rec.Day, 2),
           suffix);
}

void ReadTimeRec(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                 TDosTimeRec& rec) {
  rec = ReadValue<TDosTimeRec>(stream, log, prefix);
  LogValue(log, prefix,
           FixedDigits(rec.Hour, 2) + ":" + FixedDigits(rec.Minute, 2) + ":" +
               FixedDigits(rec.Second, 2) + "." + FixedDigits(rec.Hundredths, 2),
           suffix);
}

void ReadShortStr(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                  const std::string& quote, std::string& text) {
  // No padding, so the next value starts right after the last byte of the text.
  ReadPadded(stream, log, prefix, suffix, quote, text, [](Byte) { return 0; });
}

void ReadPaddedShortStr(TStream& stream, TStrings* log, const std::string& prefix,
                        const std::string& suffix, const std::string& quote, int size,
                        std::string& text) {
  // With size 10, a length of 4 skips 6 bytes and a length of 12 skips none. The size limits only
  // the padding, not the text, which is always read to its full length.
  ReadPadded(stream, log, prefix, suffix, quote, text,
             [size](Byte length) { return length < size ? size - length : 0; });
}

// Differs from ReadPaddedShortStr only when the length exceeds the size: with size 10 and length
// 12, the difference -2 becomes 254 as a byte, and 254 bytes are skipped. Choosing the wrong one
// of the two shifts every value read afterwards.
void ReadPaddedShortStrAll(TStream& stream, TStrings* log, const std::string& prefix,
                           const std::string& suffix, const std::string& quote, int size,
                           std::string& text) {
  // The difference as a byte: a text longer than its size skips 256 minus the excess.
  ReadPadded(stream, log, prefix, suffix, quote, text,
             [size](Byte length) { return static_cast<Byte>(size - length); });
}

void ReadZeroTermStr(TStream& stream, TStrings* log, const std::string& prefix,
                     const std::string& suffix, const std::string& quote, std::string& text) {
  // Cleared first because the loop appends. When the stream ends without a zero byte, text keeps
  // what was read before the error.
  text.clear();
  char c = 0;
  // The length is unknown beforehand, so bytes are taken one at a time; this leaves the stream
  // exactly after the zero byte.
  while (stream.Read(&c, 1) == 1) {
    if (c == '\0') {
      LogQuoted(log, prefix, quote, text, suffix);
      return;
    }
    text += c;
  }
  const std::string message =
      "конец данных: прочитано " + IntToStr(static_cast<Int64>(text.size())) + " байт без нулевого байта";
  AddLine(log, prefix + message);
  throw EReadError(message);
}

void ReadFixedStr(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                  const std::string& quote, int count, std::string& text) {
  // A count of zero or less gives an empty text and still logs a line with the two quotes.
  text = ReadExactly(stream, log, prefix, count);
  LogQuoted(log, prefix, quote, text, suffix);
}

std::string ReadBytes(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix, int count) {
  const std::string bytes = ReadExactly(stream, log, prefix, count);
  AddLine(log, OemToLogText(prefix));  // the bytes and the suffix are appended as they are
  std::string hex;
  // The bytes 0A FF add " 0A FF". Without the cast, a signed char of FFh would widen to -1 and
  // print as more than two digits.
  for (char c : bytes) hex += " " + IntToHex(Integer{static_cast<unsigned char>(c)}, 2);
  AppendToLastLine(log, hex + suffix);
  return bytes;
}

int CountZeroBytes(TStream& stream, TStrings* log, const std::string& prefix,
                   const std::string& suffix) {
  int zeros = 0;
  char c = 0;
  // The end of the stream ends the count as well as a byte that is not zero.
  while (stream.Read(&c, 1) == 1) {
    if (c != '\0') {
      // The byte that ended the count belongs to the next value, so the stream steps back by one
      // and must support seeking. For 00 00 05 the answer is 2 and the next reader gets 05.
      stream.Seek(-1, soCurrent);
      break;
    }
    ++zeros;
  }
  LogValue(log, prefix, IntToStr(zeros), suffix);
  return zeros;
}

TDateTime DateOfRec(const TDosDateRec& rec) { return EncodeDate(rec.Year, rec.Month, rec.Day); }

TDateTime TimeOfRec(const TDosTimeRec& rec) {
  return EncodeTime(rec.Hour, rec.Minute, rec.Second, rec.Hundredths);
}

// ==== Digests ===========================================================================

std::string Str2Md5(const std::string& text) { return MD5Print(text); }

namespace {

// Answers 0..15, or -1 for any other character. Both letter cases are accepted, so the case of a
// digest's text does not alter its hash.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t Md5TextHash(const std::string& hexText) {
  if (hexText.size() != 32) return 0;
  std::uint8_t digest[16];
  // Two characters make one byte, the high half first: "a5" gives 10 * 16 + 5 = 165.
  for (int i = 0; i < 16; ++i) {
    const int high = HexDigit(hexText[2 * i]);
    const int low = HexDigit(hexText[2 * i + 1]);
    if (high < 0 || low < 0) return 0;  // the digest of sixteen zero bytes
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  std::uint32_t hash = 0;
  for (int word = 0; word < 4; ++word) {
    std::uint32_t value = 0;
    // Goes from the last byte of the word to the first, so the result does not depend on the
    // machine's byte order. The bytes 01 02 03 04 give 04030201h.
    for (int b = 3; b >= 0; --b) value = value << 8 | digest[word * 4 + b];
    hash ^= value;
  }
  return hash;
}

}  // namespace qel
