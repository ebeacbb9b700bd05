/*
 * Searches, compares, pads and splits byte strings through a few shared helpers. Most case-blind
 * routines fold a..z through LibUpperTable by way of Up, while PosInRange and
 * CountOccurrencesNoCase fold with AnsiUpperCase, so the two groups can disagree on Cyrillic
 * letters. The padding routines call CheckLineWidth first and fill with Blanks;
 * JoinLeftCenterRight is put together from the aligners. In the escaped lists the parity of the
 * backslashes before a separator decides whether it cuts, and JoinEscaped writes a form that the
 * cutting routines read back. Nothing is remembered between calls.
 */
#include "report/engine/qelLirn_Lib.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Keys.h"

namespace qel {

namespace {

// The table starts as the identity and then a..z are overwritten, so bytes of 0x80 and up stay as
// they are. Being constexpr, it lets LibUpperTable be filled before dynamic initialization, so
// static objects elsewhere may fold text in their constructors.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<unsigned char>(b - 'a' + 'A');
  return table;
}

// The cast comes before the indexing because char may be signed: the byte 0xC0 would then index at
// -64.
inline unsigned char Up(char c) { return LibUpperTable[static_cast<unsigned char>(c)]; }

std::string Blanks(int count) { return StringOfChar(' ', count); }

// Tries the starts in turn and leaves a try at its first differing byte. The last start worth
// trying is Len(text) - Len(sub) + 1: 5 bytes of text and 2 of sub give 4. A sub longer than the
// text makes it 0 or less, so the loop does not run and the answer is 0.
template <typename Equal>
int FindFrom(const std::string& sub, const std::string& text, int start, Equal equal) {
  if (sub.empty()) return 0;
  if (start < 1) start = 1;
  const int lastStart = Len(text) - Len(sub) + 1;
  for (int p = start; p <= lastStart; ++p) {
    bool same = true;
    for (int i = 0; i < Len(sub) && same; ++i) same = equal(sub[i], At(text, p + i));
    if (same) return p;
  }
  return 0;
}

bool FoldedByte(char a, char b) { return Up(a) == Up(b); }

}  // namespace

const std::array<unsigned char, 256> LibUpperTable = MakeUpperTable();

std::string Slice(const std::string& text, int first, int last) {
  // Raised before the count is taken, so that places before the text are not counted: -2 to 2 asks
  // Copy for 2 characters from 1, and 3 to 5 for 3 from 3. A last below first gives a count of 0.
  first = std::max(first, 1);
  // In 64 bits: a last of the largest integer means "to the end".
  const std::int64_t count = std::clamp<std::int64_t>(std::int64_t{last} - first + 1, 0, Len(text));
  return Copy(text, first, static_cast<int>(count));
}

// ---- Searching ---------------------------------------------------------------

// PosFrom is the routine library's (core/qellib.cpp): one definition for the
// whole program.

int PosFromNoCase(const std::string& sub, const std::string& text, int start) {
  // Folds a..z alone, so Cyrillic letters match only in the same case; PosInRange without
  // caseSensitive is the search that folds them too.
  return FindFrom(sub, text, start, FoldedByte);
}

int CharPosFrom(char c, const std::string& text, int start) {
  for (int p = std::max(start, 1); p <= Len(text); ++p)
    if (At(text, p) == c) return p;
  return 0;
}

// Positions found in the upper-cased copies are answered as positions of text itself, so the
// upper-casing must keep each byte in its place.
int PosInRange(const std::string& sub, const std::string& text, int from, int to,
               bool caseSensitive) {
  if (sub.empty() || to < from) return 0;
  const std::string s = caseSensitive ? sub : AnsiUpperCase(sub);
  const std::string t = caseSensitive ? text : AnsiUpperCase(text);
  // A match must lie inside the text whatever range the caller gave.
  to = std::min(to, Len(t) - Len(s) + 1);
  for (int p = std::max(from, 1); p <= to; ++p)
    if (t.compare(static_cast<size_t>(p - 1), s.size(), s) == 0) return p;
  return 0;
}

int LastPos(const std::string& sub, const std::string& text) {
  return LastPosFrom(Len(text), sub, text);
}

// Walks the starts downwards from the last one whose match still ends at pos. In "abcabc" with sub
// "bc" and pos 5 it tries 4, 3 and then 2, which matches; the occurrence at 5 would end at 6 and
// is left out.
int LastPosFrom(int pos, const std::string& sub, const std::string& text) {
  if (sub.empty() || pos < Len(sub)) return 0;
  pos = std::min(pos, Len(text));
  for (int p = pos - Len(sub) + 1; p >= 1; --p)
    if (text.compare(static_cast<size_t>(p - 1), sub.size(), sub) == 0) return p;
  return 0;
}

// The next search starts behind the whole match, so "aa" is counted once in "aaa".
int CountOccurrencesNoCase(const std::string& sub, const std::string& text) {
  if (sub.empty()) return 0;
  int count = 0;
  int p = PosInRange(sub, text, 1, Len(text), false);
  while (p > 0) {
    ++count;
    p = PosInRange(sub, text, p + Len(sub), Len(text), false);
  }
  return count;
}

// An end byte right at from gives from - 1, which is 0 for from = 1; that is why "none" is -1 here
// and not 0. The byte is compared unsigned, or Cyrillic letters would count as lying below '!'.
int FindAttrEnd(const std::string& text, int from) {
  for (int p = std::max(from, 1); p <= Len(text); ++p) {
    const unsigned char c = static_cast<unsigned char>(At(text, p));
    if (c < '!' || c == ';' || c == '>') return p - 1;
  }
  return -1;
}

// In the text "a b" c, quotes included, the blank at 3 is inside the quotes and the answer is 6.
// An unclosed quote hides every later blank. The length + 1 for "none" lets a caller take
// everything before the answer without a special case.
int FindUnquotedBlank(const std::string& text) {
  bool quoted = false;
  for (int p = 1; p <= Len(text); ++p) {
    const char c = At(text, p);
    if (c == '"')
      quoted = !quoted;
    else if (c == ' ' && !quoted)
      return p;
  }
  return Len(text) + 1;
}

// ---- Comparing ---------------------------------------------------------------

bool SameTextNoCase(const std::string& a, const std::string& b) { return SameText(a, b); }

// A word holding a letter a..z matches no text, because Up never yields one.
bool EqualsUpper(const std::string& word, const std::string& text) {
  if (word.size() != text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Up(text[i]) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

bool StartsWithUpper(const std::string& prefix, const std::string& text) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Up(text[i]) != static_cast<unsigned char>(prefix[i])) return false;
  return true;
}

// The size test must come first, since std::equal reads as many bytes of text as prefix has.
bool StartsWithNoCase(const std::string& prefix, const std::string& text) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), FoldedByte);
}

// An empty sub matches at any pos, even outside the text, whereas the searches above answer 0 for
// it.
bool MatchAt(const std::string& sub, const std::string& text, int pos) {
  if (sub.empty()) return true;
  if (pos < 1 || Len(text) - pos + 1 < Len(sub)) return false;
  return text.compare(static_cast<size_t>(pos - 1), sub.size(), sub) == 0;
}

bool MatchAtNoCase(const std::string& sub, const std::string& text, int pos) {
  if (sub.empty()) return true;
  if (pos < 1 || Len(text) - pos + 1 < Len(sub)) return false;
  // The test above also guards this iterator, which may be formed only for a pos within the text.
  return std::equal(sub.begin(), sub.end(), text.begin() + (pos - 1), FoldedByte);
}

// Text left over after sub is no difference: "AB" against "abc" at 1 gives 0. "ABC" against "xab"
// at 2 finds 2 bytes to compare, both equal, and gives 1 because sub is longer than that rest.
int CompareAtNoCase(const std::string& sub, const std::string& text, int pos) {
  if (pos < 1) pos = 1;
  const int rest = std::max(0, Len(text) - pos + 1);
  const int common = std::min(Len(sub), rest);
  for (int i = 0; i < common; ++i) {
    const int a = Up(sub[i]);
    const int b = Up(At(text, pos + i));
    if (a != b) return a - b;
  }
  return Len(sub) > rest ? 1 : 0;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int x = Up(a[i]);
    const int y = Up(b[i]);
    if (x != y) return x - y;
  }
  // With an equal common part the shorter text sorts first: "ab" against "ABCD" gives -2.
  return Len(a) - Len(b);
}

bool IsBlankStr(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsBlankLike);
}

// ---- Case and copies ---------------------------------------------------------

std::string UpperStr(const std::string& text) { return UpperCase(text); }

void UpperInPlace(std::string& text) { text = UpperCase(text); }

std::string LowerStr(const std::string& text) { return LowerCase(text); }

std::string KeepStr(const std::string& text) { return text; }

std::string IfEmptyStr(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

void TrimInPlace(std::string& text) { text = Trim(text); }

// ---- Alignment and padding ---------------------------------------------------

void CheckLineWidth(int width) {
  // Widths of 0 and below pass; the routines that call this answer them with the empty text
  // themselves.
  if (width > MaxLineWidth)
    throw ERangeError("Ширина строки " + std::to_string(width) + " больше наибольшей допустимой (" +
                      std::to_string(MaxLineWidth) + ")");
}

std::string AlignLeftStr(const std::string& text, int width) {
  CheckLineWidth(width);
  if (width <= 0) return std::string();
  if (Len(text) >= width) return text.substr(0, static_cast<size_t>(width));
  return text + Blanks(width - Len(text));
}

std::string AlignRightStr(const std::string& text, int width) {
  CheckLineWidth(width);
  if (width <= 0) return std::string();
  if (Len(text) > width) return text.substr(0, static_cast<size_t>(width));
  return Blanks(width - Len(text)) + text;
}

std::string AlignCenterStr(const std::string& text, int width) {
  CheckLineWidth(width);
  if (width <= 0) return std::string();
  if (Len(text) >= width) return text.substr(0, static_cast<size_t>(width));
  // Width 10 and a text of 3 give 3 blanks before and 4 after.
  const int before = (width - Len(text)) / 2;
  return Blanks(before) + text + Blanks(width - Len(text) - before);
}

// Whole patterns are added while they fit, then the beginning of one more: "ab" to length 5
// becomes "abab" and then "ababa".
std::string RepeatToLength(const std::string& pattern, int length) {
  CheckLineWidth(length);
  if (pattern.empty() || length <= 0) return std::string();
  std::string result;
  result.reserve(static_cast<size_t>(length));
  while (Len(result) + Len(pattern) <= length) result += pattern;
  result += pattern.substr(0, static_cast<size_t>(length - Len(result)));
  return result;
}

std::string JoinLeftCenterRight(const std::string& left, const std::string& center,
                                const std::string& right, int width) {
  CheckLineWidth(width);
  if (width <= 0) return std::string();
  // Text lengths are clipped to the width, which changes no result, so that
  // no sum of them can overflow.
  const int W = width;
  const int lL = std::min(Len(left), W + 1), lC = std::min(Len(center), W + 1),
            lR = std::min(Len(right), W + 1);
  // The columns before the centre text and after it: width 20 and a centre of 4 give 8 and 8. They
  // serve the two tests below; the final layout divides the free columns anew.
  const int centreStart = (W + 1) / 2 - lC / 2;
  const int rightGap = W - centreStart - lC;
  // The two gaps add up to W - lC, so passing this test leaves more than 2 columns beyond the
  // three texts. The shifted layouts below therefore have room for a blank on both sides of the
  // centre.
  const bool tooLong = lL + lR + 2 >= centreStart + rightGap;
  const bool sidesFit = lL <= centreStart && lR <= rightGap;
  if (!tooLong && !sidesFit) {
    // One side is too long for its half but the whole fits: the centre text
    // moves away from the long side.
    if (lL < centreStart) return AlignLeftStr(left, W - lR - lC - 1) + center + " " + right;
    // With width 20, left 10, centre 4 and right 2, the right text is aligned in 20 - 10 - 4 - 1 =
    // 5 columns, and 10 + 1 + 4 + 5 makes 20 again.
    return left + " " + center + AlignRightText(right, W - lL - lC - 1);
  }
  if (lC == 0) {
    // Without a centre text the left one has precedence: it is cut only at the full width, and the
    // right one gets what remains.
    if (lL >= W) return left.substr(0, static_cast<size_t>(W));
    return left + Blanks(W - lL - lR) + right.substr(0, static_cast<size_t>(W - lL));
  }
  if (lC >= W) return center.substr(0, static_cast<size_t>(W));
  // Rounded down, so an odd free column goes to the right part: width 10 and a centre of 3 give 3
  // and 4.
  const int leftPart = (W - lC) / 2;
  return AlignLeftStr(left, leftPart) + center + AlignRightText(right, W - lC - leftPart);
}

// ---- Appending and replacing -------------------------------------------------

void AddWord(std::string& text, const std::string& word) {
  // An empty word still adds the blank to a text that is not empty.
  if (!text.empty()) text += ' ';
  text += word;
}

void AddLine(std::string& text, const std::string& line) {
  if (!text.empty()) text += "\r\n";
  text += line;
}

// from is clamped first because it bounds to: it is then at most Len + 1, so from - 1 never
// exceeds Len, as std::clamp requires. In "abcdef" 3 to 4 replaced by "X" gives "abXef"; a from of
// 10 becomes 7 and appends.
void ReplaceRange(std::string& text, const std::string& newText, int from, int to) {
  from = std::clamp(from, 1, Len(text) + 1);
  to = std::clamp(to, from - 1, Len(text));
  text.replace(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1), newText);
}

std::string DoubledApostrophes(const std::string& text) { return ReplaceAll(text, "'", "''"); }

std::string ReplaceAll(const std::string& text, const std::string& oldText,
                       const std::string& newText) {
  std::string result = text;
  if (oldText.empty()) return result;
  int p = PosFrom(oldText, result, 1);
  while (p > 0) {
    ReplaceRange(result, newText, p, p + Len(oldText) - 1);
    // Going on behind the inserted text is what lets newText contain oldText; DoubledApostrophes
    // would otherwise find its own apostrophes again without end.
    p = PosFrom(oldText, result, p + Len(newText));
  }
  return result;
}

// ---- Separated lists ---------------------------------------------------------

int CountBackslashesBefore(const std::string& text, int pos) {
  // The byte at pos itself is counted, so callers pass the position right before the separator.
  if (pos > Len(text)) return 0;
  int count = 0;
  while (pos >= 1 && At(text, pos) == '\\') {
    ++count;
    --pos;
  }
  return count;
}

// Unescapes rest in place while it looks for the end. For a\;b;c the first separator has n = 1, so
// one backslash is erased and the separator stays as text; the next has n = 0 and cuts, leaving
// "a;b" in token and "c" in rest.
bool CutEscapedToken(std::string& token, std::string& rest, char sep) {
  int i = 1;
  while (i <= Len(rest)) {
    if (At(rest, i) == sep) {
      const int n = CountBackslashesBefore(rest, i - 1);
      // The number of backslashes to erase: half the run, rounded up. Of 2 one goes and the
      // separator cuts; of 3 two go and the separator remains text behind one backslash.
      const int k = n % 2 == 0 ? n / 2 : n / 2 + 1;
      rest.erase(static_cast<size_t>(i - n - 1), static_cast<size_t>(k));
      i -= k;
      if (n % 2 == 0) {
        token = rest.substr(0, static_cast<size_t>(i - 1));
        rest.erase(0, static_cast<size_t>(i));
        return true;
      }
    }
    ++i;
  }
  token = rest;
  rest.clear();
  return false;
}

// Collects the item in pieces, since text is not changed. pos must stand at the start of an item,
// because backslashes before it would be counted with the run. False comes with the last item,
// which is still valid; after a final separator one more call gives the empty item.
bool NextEscapedItem(std::string& item, const std::string& text, int& pos, char sep) {
  item.clear();
  if (pos < 1) pos = 1;
  int start = pos;
  for (int p = pos; p <= Len(text); ++p) {
    if (At(text, p) != sep) continue;
    const int n = CountBackslashesBefore(text, p - 1);
    if (n % 2 == 0) {
      item += text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start - n / 2));
      pos = p + 1;
      return true;
    }
    // The escaping backslash and half of the others are dropped; the
    // separator is copied with the next piece.
    item += text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start - n / 2 - 1));
    start = p;
  }
  // No separator follows, so backslashes at the end of the last item stand for themselves.
  item += Slice(text, start, Len(text));
  pos = Len(text) + 1;
  return false;
}

bool NextItem(std::string& item, const std::string& text, int& pos, char sep) {
  if (pos < 1) pos = 1;
  const int p = CharPosFrom(sep, text, pos);
  if (p == 0) {
    item = Slice(text, pos, Len(text));
    pos = Len(text) + 1;
    return false;
  }
  item = Slice(text, pos, p - 1);
  pos = p + 1;
  return true;
}

// Once maxCount items are stored, the rest of the text is dropped, not joined to the last item.
int SplitEscaped(std::vector<std::string>& items, const std::string& text, char sep,
                 int maxCount) {
  items.clear();
  std::string rest = text;
  bool more = true;
  while (more && static_cast<int>(items.size()) < maxCount) {
    std::string item;
    more = CutEscapedToken(item, rest, sep);
    items.push_back(std::move(item));
  }
  return static_cast<int>(items.size());
}

namespace {

// An item written so that NextEscapedItem reads it back whole: each
// separator of it escaped, and the backslashes before an escaped separator,
// or at the end of an item a separator follows, doubled.
std::string EscapedItem(const std::string& item, char sep, bool beforeSeparator) {
  std::string out;
  size_t backslashes = 0;
  for (const char c : item) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows what they mean. The item a\;b has
    // one before the separator, so 2 * 1 + 1 = 3 are written, which are read back as one backslash
    // and a plain separator.
    out.append(c == sep ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(beforeSeparator ? 2 * backslashes : backslashes, '\\');
  return out;
}

}  // namespace

std::vector<std::string> SplitMarkedEscaped(const std::string& marked, char sep) {
  std::vector<std::string> items(1);
  size_t backslashes = 0;  // the script's own, right before the next character
  ForEachMarkedPiece(marked, [&](const std::string& piece, bool data) {
    if (data) {
      items.back() += piece;
      // Cleared so that a backslash ending a data value cannot escape a separator of the script
      // that follows it.
      backslashes = 0;
      return;
    }
    for (const char c : piece) {
      if (c != sep) {
        items.back() += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
        continue;
      }
      // n backslashes before a separator stand for n / 2; an odd n makes
      // the separator text.
      std::string& item = items.back();
      const bool escaped = backslashes % 2 != 0;
      // The run has already been appended, so the surplus is taken off the end: of 3 backslashes 1
      // + 1 are removed, and one stays before the separator.
      item.resize(item.size() - backslashes / 2 - (escaped ? 1 : 0));
      if (escaped) item += c;
      else items.emplace_back();
      backslashes = 0;
    }
  });
  return items;
}

// An empty vector gives the empty text, which is read back as one empty item.
std::string JoinEscaped(const std::vector<std::string>& items, char sep) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += sep;
    text += EscapedItem(items[i], sep, i + 1 < items.size());
  }
  return text;
}

}  // namespace qel
