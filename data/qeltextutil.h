// Text utilities of the data layer: the DOS code page, a reader of binary
// records that logs one readable line per value (for inspecting files that
// DOS-era programs wrote), and MD5 digests of texts.
//
// The readers take the stream, the log (nil for none), a prefix and a suffix
// for the line; the text readers also a quote, and the sized ones a size.
// Each logs prefix + value + suffix (a text between the quotes). Texts read
// from the stream are cp866 and are logged in windows-1251; the prefix,
// suffix and quote are the caller's and are logged as given.
//
// A stream that ends before a value is complete ends the reading: the log
// gets the line prefix + "конец данных: прочитано K из N байт" and the reader
// raises EReadError with that text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/systypes.h"

namespace qel {

class TStream;
class TStrings;

// ---- Code pages -------------------------------------------------------------------

// windows-1251 to cp866 and back. A character the other code page lacks
// raises EConvertError.
std::string ToOemA(const std::string& text);
std::string FromOemA(const std::string& text);
// The same for 16-bit texts: the text is made windows-1251, converted, and
// read back as windows-1251, so the 16-bit result carries the other code
// page's bytes (what a single-byte writer then puts out unchanged).
std::u16string ToOem(const std::u16string& text);
std::u16string FromOem(const std::u16string& text);

// ---- Records of DOS files -----------------------------------------------------------

#pragma pack(push, 1)
struct TDosDateRec {
  Word Year;
  Byte Month;
  Byte Day;
};
struct TDosTimeRec {
  Byte Hour;
  Byte Minute;
  Byte Second;
  Byte Hundredths;
};
#pragma pack(pop)
static_assert(sizeof(TDosDateRec) == 4 && sizeof(TDosTimeRec) == 4);

// Line becomes Text read as cp866 (a character windows-1251 lacks shows as
// "?"), and is added to the log when there is one.
void LogText(std::string& line, TStrings* log, const std::string& text);

// ---- The reader -------------------------------------------------------------------

// Integers are little-endian.
Byte ReadByteValue(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix);
// "0Ah".
Byte ReadByteHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix);
SmallInt ReadSmallIntValue(TStream& stream, TStrings* log, const std::string& prefix,
                           const std::string& suffix);
// "00FFh".
Word ReadWordHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix);
Word ReadWordValue(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix);
LongInt ReadLongValue(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix);
// "0000FFFFh".
LongWord ReadLongHex(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix);
float ReadSingleValue(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix);
double ReadDoubleValue(TStream& stream, TStrings* log, const std::string& prefix,
                       const std::string& suffix);
// Year (16 bits), month, day: logged "2024.03.05".
void ReadDateRec(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                 TDosDateRec& rec);
// Hour, minute, second, hundredths: logged "09:05:07.03".
void ReadTimeRec(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                 TDosTimeRec& rec);
// A length byte and that many bytes.
void ReadShortStr(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                  const std::string& quote, std::string& text);
// A length byte L, L bytes, then padding up to the declared size when L is
// below it.
void ReadPaddedShortStr(TStream& stream, TStrings* log, const std::string& prefix,
                        const std::string& suffix, const std::string& quote, int size,
                        std::string& text);
// The same, but always skipping (size - L) mod 256 bytes after the text.
void ReadPaddedShortStrAll(TStream& stream, TStrings* log, const std::string& prefix,
                           const std::string& suffix, const std::string& quote, int size,
                           std::string& text);
// Bytes up to a zero byte, which is read and dropped.
void ReadZeroTermStr(TStream& stream, TStrings* log, const std::string& prefix,
                     const std::string& suffix, const std::string& quote, std::string& text);
// Exactly Count bytes, zero bytes included.
void ReadFixedStr(TStream& stream, TStrings* log, const std::string& prefix, const std::string& suffix,
                  const std::string& quote, int count, std::string& text);
// Count bytes, logged as the prefix followed by " XX" per byte and the suffix;
// answers the bytes.
std::string ReadBytes(TStream& stream, TStrings* log, const std::string& prefix,
                      const std::string& suffix, int count);
// The zero bytes up to the next byte that is not zero, which is left to be
// read next; answers and logs their number. At the end of the stream the
// count stops there.
int CountZeroBytes(TStream& stream, TStrings* log, const std::string& prefix,
                   const std::string& suffix);

// The date and time the records hold (the fourth byte of the time as
// milliseconds). Impossible values raise EConvertError.
TDateTime DateOfRec(const TDosDateRec& rec);
TDateTime TimeOfRec(const TDosTimeRec& rec);

// ---- Digests ------------------------------------------------------------------------

// The MD5 digest of the text's bytes: 32 lower-case hexadecimal characters.
std::string Str2Md5(const std::string& text);
// A digest written in 32 hexadecimal characters folded into 32 bits: the
// exclusive or of its four little-endian words. 0 for any other text.
std::uint32_t Md5TextHash(const std::string& hexText);

}  // namespace qel
