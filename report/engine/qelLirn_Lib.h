// The report engine's text toolbox: searching and comparing with the engine's
// own case folding, fixed-width alignment for text output, the three-part line
// of text headers, appending and replacing, and separated lists in which a
// backslash protects the separator.
//
// Texts are windows-1251 bytes; positions are 1-based byte positions, and 0
// means "not found" unless a routine says otherwise. Every routine is a pure
// function of its arguments or changes only the variable it is given.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Maps every byte to itself except a..z, which map to A..Z. Key words and
// argument words are compared through it, so Cyrillic letters keep their case.
extern const std::array<unsigned char, 256> LibUpperTable;

// A text's length as the report routines count it, and its byte at a 1-based
// position known to lie inside the text.
inline int Len(const std::string& s) { return static_cast<int>(s.size()); }
inline char At(const std::string& s, int pos) { return s[static_cast<size_t>(pos - 1)]; }
inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

namespace lib_detail {

// Whether the Word of bytes at p holds a CR or an LF. A high bit is left
// where some byte is CR or below (bytes of 0x80 and up never set one),
// and only then are the bytes compared.
template <class Word>
bool WordHasLineBreak(const char* p) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101ULL);
  constexpr Word kHighs = static_cast<Word>(0x8080808080808080ULL);
  Word word;
  std::memcpy(&word, p, sizeof word);
  return ((word - kOnes * ('\r' + 1)) & ~word & kHighs) &&
         std::any_of(p, p + sizeof word, IsLineBreak);
}

}  // namespace lib_detail

// Whether the text holds a CR or an LF. Eight bytes are looked at a time,
// and only a word with a byte of CR or below is searched byte by byte: the
// cells of a report are asked by the million, so it is inline.
inline bool HasLineBreak(std::string_view text) {
  using lib_detail::WordHasLineBreak;
  const char* p = text.data();
  const size_t size = text.size();
  // The last word overlaps the one before it rather than leave bytes over.
  if (size >= 8) {
    for (size_t at = 0; at + 8 < size; at += 8)
      if (WordHasLineBreak<std::uint64_t>(p + at)) return true;
    return WordHasLineBreak<std::uint64_t>(p + size - 8);
  }
  if (size >= 4)
    return WordHasLineBreak<std::uint32_t>(p) || WordHasLineBreak<std::uint32_t>(p + size - 4);
  return std::any_of(p, p + size, IsLineBreak);
}

// Blank-like bytes are 0x00..0x20.
inline bool IsBlankLike(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// ---- Searching ---------------------------------------------------------------

// First position p >= start where text continues with sub; 0 for an empty sub
// or a start beyond the end; a start below 1 counts as 1. (Defined by the
// routine library, core/qellib.h.)
int PosFrom(const std::string& sub, const std::string& text, int start);
int PosFromNoCase(const std::string& sub, const std::string& text, int start);
int CharPosFrom(char c, const std::string& text, int start);
// First p with from <= p <= to where text continues with sub; without
// caseSensitive both are upper-cased with the locale-aware AnsiUpperCase first.
int PosInRange(const std::string& sub, const std::string& text, int from, int to,
               bool caseSensitive);
// Start of the last occurrence of sub.
int LastPos(const std::string& sub, const std::string& text);
// Start of the last occurrence of sub that ends at or before pos.
int LastPosFrom(int pos, const std::string& sub, const std::string& text);
// Non-overlapping occurrences, locale case-insensitive.
int CountOccurrencesNoCase(const std::string& sub, const std::string& text);
// From `from`, the first byte below '!', or ';' or '>', at p gives p - 1; -1 when none.
int FindAttrEnd(const std::string& text, int from);
// First blank outside double-quoted stretches; length + 1 when none.
int FindUnquotedBlank(const std::string& text);

// ---- Comparing ---------------------------------------------------------------

bool SameTextNoCase(const std::string& a, const std::string& b);
// `word` is given in upper case; only `text` is folded.
bool EqualsUpper(const std::string& word, const std::string& text);
bool StartsWithUpper(const std::string& prefix, const std::string& text);
bool StartsWithNoCase(const std::string& prefix, const std::string& text);
bool MatchAt(const std::string& sub, const std::string& text, int pos);
bool MatchAtNoCase(const std::string& sub, const std::string& text, int pos);
// 0 when the text at pos begins with sub; else the folded byte difference at
// the first mismatch, or 1 when sub runs past the end of the text.
int CompareAtNoCase(const std::string& sub, const std::string& text, int pos);
int CompareNoCase(const std::string& a, const std::string& b);
// Every byte blank-like; the empty text is blank.
bool IsBlankStr(const std::string& text);

// ---- Case and copies ---------------------------------------------------------

// The characters first..last, clipped to the text.
std::string Slice(const std::string& text, int first, int last);

std::string UpperStr(const std::string& text);
void UpperInPlace(std::string& text);
std::string LowerStr(const std::string& text);
std::string KeepStr(const std::string& text);
std::string IfEmptyStr(const std::string& a, const std::string& b);
void TrimInPlace(std::string& text);

// ---- Alignment and padding (a width of 0 or less gives the empty text) -------

// The widest line the padding helpers fill. A wider width can only be a
// mistake of a report (a line nobody could read, gigabytes to build): it is
// refused with ERangeError rather than filled.
constexpr int MaxLineWidth = 65535;
// Raises ERangeError for a width above MaxLineWidth.
void CheckLineWidth(int width);

std::string AlignLeftStr(const std::string& text, int width);
std::string AlignRightStr(const std::string& text, int width);  // a long text keeps its beginning
std::string AlignCenterStr(const std::string& text, int width); // the odd blank goes right
inline std::string AlignLeftText(const std::string& text, int width) { return AlignLeftStr(text, width); }
inline std::string AlignRightText(const std::string& text, int width) { return AlignRightStr(text, width); }
inline std::string AlignCenterText(const std::string& text, int width) { return AlignCenterStr(text, width); }
// Exactly `length` characters of repeated pattern.
std::string RepeatToLength(const std::string& pattern, int length);
// One line of `width` characters with left, centred and right texts.
std::string JoinLeftCenterRight(const std::string& left, const std::string& center,
                                const std::string& right, int width);
inline std::string JoinLeftCenterRightText(const std::string& left, const std::string& center,
                                           const std::string& right, int width) {
  return JoinLeftCenterRight(left, center, right, width);
}

// ---- Appending and replacing -------------------------------------------------

void AddWord(std::string& text, const std::string& word);  // blank between
void AddLine(std::string& text, const std::string& line);  // CR LF between
// Replaces characters from..to (inclusive); to = from - 1 inserts before from.
// Positions outside the text are clipped to it.
void ReplaceRange(std::string& text, const std::string& newText, int from, int to);
// Every occurrence of oldText, left to right, never searching inserted text.
std::string ReplaceAll(const std::string& text, const std::string& oldText,
                       const std::string& newText);
// The text with every apostrophe doubled, so that pasted into an SQL string
// literal it ends nothing.
std::string DoubledApostrophes(const std::string& text);
inline void ReplaceAll(std::string& result, const std::string& text, const std::string& oldText,
                       const std::string& newText) {
  result = ReplaceAll(text, oldText, newText);
}

// ---- Separated lists ---------------------------------------------------------
// In the escaped form a run of n backslashes right before the separator stands
// for n/2 backslashes and ends the item when n is even; when n is odd the
// separator belongs to the item. Other backslashes are ordinary characters.

// Consecutive backslashes ending at pos; 0 when pos < 1 or no backslash there.
int CountBackslashesBefore(const std::string& text, int pos);
// Cuts the first escaped item off rest; true when a separator ended it.
bool CutEscapedToken(std::string& token, std::string& rest, char sep);
// The escaped item at pos, text untouched; pos moves past the separator.
bool NextEscapedItem(std::string& item, const std::string& text, int& pos, char sep);
// The same without escapes; items are not trimmed.
bool NextItem(std::string& item, const std::string& text, int& pos, char sep);
// At most maxCount items; answers the number stored. An empty text is one
// empty item; a final separator gives a last empty item.
int SplitEscaped(std::vector<std::string>& items, const std::string& text, char sep,
                 int maxCount);
// The items of an escaped list evaluated with its data values marked
// (suMarked): the script's own separators and escapes cut it as
// NextEscapedItem does, while a data value is text of its item whole, its
// separators and backslashes included.
std::vector<std::string> SplitMarkedEscaped(const std::string& marked, char sep);
// The escaped form of the items, which NextEscapedItem cuts back into them.
std::string JoinEscaped(const std::vector<std::string>& items, char sep);

}  // namespace qel
