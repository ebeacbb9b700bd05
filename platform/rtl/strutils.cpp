#include "platform/rtl/strutils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace qel {

const char* const LineEnding = "\n";

namespace {

using Table = std::array<unsigned char, 256>;

inline unsigned char CharCode(char c) { return static_cast<unsigned char>(c); }

// Upper- and lower-case partners among the windows-1251 letters outside the
// contiguous А..я block: Ђ ђ, Ѓ ѓ, Љ љ, Њ њ, Ќ ќ, Ћ ћ, Џ џ, Ў ў, Ј ј, Ґ ґ,
// Ё ё, Є є, Ї ї, І і, Ѕ ѕ. A Russian text needs only Ё ё, but the other
// Cyrillic letters of the code page fold the way the system's locale folds
// them, so names in neighbouring alphabets compare sensibly too.
constexpr std::array<std::array<unsigned char, 2>, 15> kCyrillicPairs{{
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
}};

constexpr Table IdentityTable() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  return t;
}

constexpr Table AsciiUpperTable() {
  Table t = IdentityTable();
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  return t;
}

constexpr Table AsciiLowerTable() {
  Table t = IdentityTable();
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
  return t;
}

constexpr Table AnsiUpperTable() {
  Table t = AsciiUpperTable();
  for (int c = 0xE0; c <= 0xFF; ++c) t[c] = static_cast<unsigned char>(c - 32);
  for (auto [upper, lower] : kCyrillicPairs) t[lower] = upper;
  return t;
}

constexpr Table AnsiLowerTable() {
  Table t = AsciiLowerTable();
  for (int c = 0xC0; c <= 0xDF; ++c) t[c] = static_cast<unsigned char>(c + 32);
  for (auto [upper, lower] : kCyrillicPairs) t[upper] = lower;
  return t;
}

constexpr Table kAsciiUpper = AsciiUpperTable();
constexpr Table kAsciiLower = AsciiLowerTable();
constexpr Table kAnsiUpper = AnsiUpperTable();
constexpr Table kAnsiLower = AnsiLowerTable();

// Collation of the Ansi comparisons. A text sorts by the primary weights of
// its bytes; equal primary sequences of equal length are then told apart by
// case at the first byte whose case differs, lower case first.
//
// Primary weights: every byte that is no letter weighs its own code, so
// blanks, punctuation, digits and symbols sort before all letters and keep
// their code order among themselves. Then come the Latin letters a..z, then
// the Cyrillic letters in alphabetical order with Ё right after Е; the other
// Cyrillic letters of the code page follow the Russian letter they extend
// (ґ after г, є after ё, і and ї after и, ...). Upper and lower case of a
// letter share the weight.
constexpr unsigned char kLatinAlphabet[] = "abcdefghijklmnopqrstuvwxyz";
constexpr unsigned char kCyrillicAlphabet[] = {
    0xE0 /*а*/, 0xE1 /*б*/, 0xE2 /*в*/, 0xE3 /*г*/, 0xB4 /*ґ*/, 0x83 /*ѓ*/, 0xE4 /*д*/,
    0x90 /*ђ*/, 0xE5 /*е*/, 0xB8 /*ё*/, 0xBA /*є*/, 0xE6 /*ж*/, 0xE7 /*з*/, 0xBE /*ѕ*/,
    0xE8 /*и*/, 0xB3 /*і*/, 0xBF /*ї*/, 0xE9 /*й*/, 0xBC /*ј*/, 0xEA /*к*/, 0x9D /*ќ*/,
    0xEB /*л*/, 0x9A /*љ*/, 0xEC /*м*/, 0xED /*н*/, 0x9C /*њ*/, 0xEE /*о*/, 0xEF /*п*/,
    0xF0 /*р*/, 0xF1 /*с*/, 0xF2 /*т*/, 0x9E /*ћ*/, 0xF3 /*у*/, 0xA2 /*ў*/, 0xF4 /*ф*/,
    0xF5 /*х*/, 0xF6 /*ц*/, 0xF7 /*ч*/, 0x9F /*џ*/, 0xF8 /*ш*/, 0xF9 /*щ*/, 0xFA /*ъ*/,
    0xFB /*ы*/, 0xFC /*ь*/, 0xFD /*э*/, 0xFE /*ю*/, 0xFF /*я*/,
};

struct Collation {
  std::array<unsigned short, 256> primary{};
  std::array<unsigned char, 256> upper{};  // 1 for an upper-case letter
};

constexpr Collation MakeCollation() {
  Collation c{};
  for (int i = 0; i < 256; ++i) c.primary[i] = static_cast<unsigned short>(i);
  unsigned short weight = 256;
  auto assign = [&](unsigned char lower) {
    unsigned char upper = kAnsiUpper[lower];
    c.primary[lower] = weight;
    c.primary[upper] = weight;
    c.upper[upper] = 1;
    ++weight;
  };
  for (int i = 0; i < 26; ++i) assign(kLatinAlphabet[i]);
  for (unsigned char lower : kCyrillicAlphabet) assign(lower);
  return c;
}

constexpr Collation kCollation = MakeCollation();

int Sign(long value) { return (value > 0) - (value < 0); }

// Primary comparison; then, when asked, case as the tie-breaker.
int Collate(std::string_view a, std::string_view b, bool caseMatters) {
  const size_t common = std::min(a.size(), b.size());
  // Equal bytes weigh the same and differ in no case: texts of a sorted
  // list share long beginnings, passed here without the table.
  size_t same = 0;
  while (same < common && a[same] == b[same]) ++same;
  for (size_t i = same; i < common; ++i) {
    unsigned short wa = kCollation.primary[CharCode(a[i])];
    unsigned short wb = kCollation.primary[CharCode(b[i])];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (caseMatters) {
    for (size_t i = same; i < common; ++i) {
      if (a[i] == b[i]) continue;
      return kCollation.upper[CharCode(a[i])] < kCollation.upper[CharCode(b[i])] ? -1 : 1;
    }
  }
  return 0;
}

std::string MapBytes(const std::string& s, const Table& table) {
  std::string result(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) result[i] = static_cast<char>(table[CharCode(s[i])]);
  return result;
}

bool SameFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (kAnsiUpper[CharCode(a[i])] != kAnsiUpper[CharCode(b[i])]) return false;
  return true;
}

// 0-based offset of the first match of `pattern` in `s` from `from`, folding
// case by the Cyrillic-aware table; npos when there is none.
size_t FindFolded(std::string_view s, std::string_view pattern, size_t from) {
  if (pattern.size() > s.size()) return std::string_view::npos;
  const unsigned char first = kAnsiUpper[CharCode(pattern[0])];
  for (size_t i = from; i + pattern.size() <= s.size(); ++i) {
    if (kAnsiUpper[CharCode(s[i])] != first) continue;
    if (SameFolded(s.data() + i + 1, pattern.data() + 1, pattern.size() - 1)) return i;
  }
  return std::string_view::npos;
}

inline bool IsBlankOrControl(char c) { return CharCode(c) <= ' '; }

}  // namespace

// ---- Positions and pieces ------------------------------------------------------

std::string_view CopyView(std::string_view s, int index, int count) noexcept {
  if (index < 1) index = 1;
  const size_t start = static_cast<size_t>(index) - 1;
  if (count <= 0 || start >= s.size()) return std::string_view();
  return s.substr(start, static_cast<size_t>(count));
}

std::string Copy(const std::string& s, int index, int count) {
  return std::string(CopyView(s, index, count));
}

std::string Copy(const std::string& s, int index) {
  if (index < 1) index = 1;
  const size_t start = static_cast<size_t>(index) - 1;
  if (start >= s.size()) return std::string();
  return s.substr(start);
}

int Pos(const std::string& substr, const std::string& s) { return PosEx(substr, s, 1); }

int PosEx(const std::string& substr, const std::string& s, int offset) {
  if (substr.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  const size_t found = std::string_view(s).find(substr, static_cast<size_t>(offset) - 1);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

void Delete(std::string& s, int index, int count) {
  if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
  s.erase(static_cast<size_t>(index) - 1, static_cast<size_t>(count));
}

void Insert(const std::string& source, std::string& s, int index) {
  if (index < 1) index = 1;
  const size_t at = std::min(static_cast<size_t>(index) - 1, s.size());
  s.insert(at, source);
}

void SetLength(std::string& s, int length) {
  // The library leaves added bytes undefined; blanks keep the text printable.
  s.resize(length > 0 ? static_cast<size_t>(length) : 0, ' ');
}

std::string StringOfChar(char c, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

// ---- Trimming ----------------------------------------------------------------------

std::string Trim(const std::string& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsBlankOrControl(s[begin])) ++begin;
  while (end > begin && IsBlankOrControl(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string TrimLeft(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsBlankOrControl(s[begin])) ++begin;
  return s.substr(begin);
}

std::string TrimRight(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsBlankOrControl(s[end - 1])) --end;
  return s.substr(0, end);
}

// ---- ASCII case --------------------------------------------------------------------

std::string UpperCase(const std::string& s) { return MapBytes(s, kAsciiUpper); }
std::string LowerCase(const std::string& s) { return MapBytes(s, kAsciiLower); }
char UpCase(char c) { return static_cast<char>(kAsciiUpper[CharCode(c)]); }

// Both answer the difference of the first differing bytes, or the sign of
// the length difference when one text begins the other, as the library does.
int CompareStr(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return int(CharCode(a[i])) - int(CharCode(b[i]));
  return Sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

int CompareText(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int ca = kAsciiUpper[CharCode(a[i])];
    const int cb = kAsciiUpper[CharCode(b[i])];
    if (ca != cb) return ca - cb;
  }
  return Sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kAsciiUpper[CharCode(a[i])] != kAsciiUpper[CharCode(b[i])]) return false;
  return true;
}

// ---- Cyrillic-aware case and order ------------------------------------------------

char AnsiUpperChar(char c) { return static_cast<char>(kAnsiUpper[CharCode(c)]); }
char AnsiLowerChar(char c) { return static_cast<char>(kAnsiLower[CharCode(c)]); }
std::string AnsiUpperCase(const std::string& s) { return MapBytes(s, kAnsiUpper); }
std::string AnsiLowerCase(const std::string& s) { return MapBytes(s, kAnsiLower); }

int AnsiCompareStr(std::string_view a, std::string_view b) { return Collate(a, b, true); }
int AnsiCompareText(std::string_view a, std::string_view b) { return Collate(a, b, false); }

std::uint32_t AnsiTextHash(std::string_view text, bool caseMatters) {
  // FNV-1a over the bytes, or over their primary weights when case does not
  // matter: the texts Collate finds equal give the same weights.
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    const unsigned weight = caseMatters ? CharCode(c) : kCollation.primary[CharCode(c)];
    hash = (hash ^ weight) * 16777619u;
  }
  return hash;
}

bool AnsiSameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && SameFolded(a.data(), b.data(), a.size());
}

bool AnsiSameStr(const std::string& a, const std::string& b) { return a == b; }

int AnsiPos(const std::string& substr, const std::string& s) { return Pos(substr, s); }

bool AnsiStartsText(const std::string& prefix, const std::string& s) {
  return prefix.size() <= s.size() && SameFolded(prefix.data(), s.data(), prefix.size());
}

bool AnsiEndsText(const std::string& suffix, const std::string& s) {
  return suffix.size() <= s.size() &&
         SameFolded(suffix.data(), s.data() + s.size() - suffix.size(), suffix.size());
}

bool AnsiContainsText(const std::string& s, const std::string& part) {
  return !part.empty() && FindFolded(s, part, 0) != std::string_view::npos;
}

// ---- Quoting -------------------------------------------------------------------------

std::string QuotedStr(const std::string& s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(const std::string& s, char quote) {
  std::string result;
  result.reserve(s.size() + 2);
  result += quote;
  for (char c : s) {
    result += c;
    if (c == quote) result += quote;
  }
  result += quote;
  return result;
}

// Reads up to the closing quote, a doubled quote standing for one; without a
// closing quote the rest of the text is the value.
std::string AnsiDequotedStr(const std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return s;
  std::string result;
  result.reserve(s.size());
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != quote) {
      result += s[i];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == quote) {
      result += quote;
      ++i;
      continue;
    }
    break;
  }
  return result;
}

// ---- Replacing -------------------------------------------------------------------------

std::string StringReplace(const std::string& s, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags) {
  if (oldPattern.empty()) return s;
  const bool all = (flags & rfReplaceAll) != 0;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  auto find = [&](size_t from) {
    return ignoreCase ? FindFolded(s, oldPattern, from) : s.find(oldPattern, from);
  };

  size_t found = find(0);
  if (found == std::string::npos) return s;
  std::string result;
  result.reserve(s.size() + (newPattern.size() > oldPattern.size() ? newPattern.size() * 4 : 0));
  size_t done = 0;
  while (found != std::string::npos) {
    result.append(s, done, found - done);
    result += newPattern;
    done = found + oldPattern.size();
    if (!all) break;
    found = find(done);
  }
  result.append(s, done, std::string::npos);
  return result;
}

// ---- Line breaks and delimiters ------------------------------------------------------

std::string AdjustLineBreaks(const std::string& s) {
  std::string result;
  result.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      result += "\r\n";
    } else if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

bool IsDelimiter(const std::string& delimiters, const std::string& s, int index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  return delimiters.find(s[static_cast<size_t>(index) - 1]) != std::string::npos;
}

int LastDelimiter(const std::string& delimiters, const std::string& s) {
  const size_t found = s.find_last_of(delimiters);
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

}  // namespace qel
