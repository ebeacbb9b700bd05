// Text routines with Pascal semantics over windows-1251 bytes: positions are
// 1-based, lengths count bytes. The Ansi* routines know the Cyrillic letters
// (Ё/ё included); UpperCase, LowerCase, CompareText and SameText are ASCII only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// Count bytes from Index; clipped to the text; empty when Index is beyond the
// end or Count <= 0. An Index below 1 counts from 1.
std::string Copy(const std::string& s, int index, int count);
// Copy's piece seen where it lies in the text, for callers that copy it
// straight into storage of their own.
std::string_view CopyView(std::string_view s, int index, int count) noexcept;
// From Index to the end.
std::string Copy(const std::string& s, int index);
// 1-based position of the first occurrence; 0 when absent or Substr is empty.
int Pos(const std::string& substr, const std::string& s);
// As Pos, starting at Offset (1-based); 0 when Offset is outside the text.
int PosEx(const std::string& substr, const std::string& s, int offset = 1);
void Delete(std::string& s, int index, int count);
// Inserts before byte Index; Index below 1 inserts at the front, beyond the end appends.
void Insert(const std::string& source, std::string& s, int index);
// Shortens or extends (with blanks) to Length bytes; 0 or less gives "".
void SetLength(std::string& s, int length);
std::string StringOfChar(char c, int count);

// Removes characters at or below the blank (control characters included).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);

// ASCII only. CompareStr and CompareText answer the difference of the first
// differing bytes (upper-cased for CompareText), or -1/1 when one text begins
// the other.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
int CompareStr(const std::string& a, const std::string& b);
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
char UpCase(char c);

// Cyrillic-aware (windows-1251 letters, Ё/ё included).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
// Locale order, answering -1, 0 or 1: bytes that are no letters first in code
// order (blanks, punctuation, digits, symbols), then the Latin letters, then
// the Cyrillic ones alphabetically with Ё right after Е; case decides only
// between texts equal without it, lower case first. The Text forms ignore
// case in both alphabets.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
// A hash that texts equal by AnsiCompareStr (caseMatters) or AnsiCompareText
// share.
std::uint32_t AnsiTextHash(std::string_view text, bool caseMatters);
bool AnsiSameText(const std::string& a, const std::string& b);
bool AnsiSameStr(const std::string& a, const std::string& b);
int AnsiPos(const std::string& substr, const std::string& s);
bool AnsiStartsText(const std::string& prefix, const std::string& s);
bool AnsiEndsText(const std::string& suffix, const std::string& s);
bool AnsiContainsText(const std::string& s, const std::string& part);

// 'It''s' with the quote doubled inside.
std::string QuotedStr(const std::string& s);
std::string AnsiQuotedStr(const std::string& s, char quote);
// Reads a quoted text back; answers s unchanged when it does not start with quote.
std::string AnsiDequotedStr(const std::string& s, char quote);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
std::string StringReplace(const std::string& s, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags);

// Line breaks and misc.
extern const char* const LineEnding;  // "\n" on this platform, as the library has it
std::string AdjustLineBreaks(const std::string& s);  // to CR LF
bool IsDelimiter(const std::string& delimiters, const std::string& s, int index);
int LastDelimiter(const std::string& delimiters, const std::string& s);

}  // namespace qel
