/*
 * Escapes text for the formats a report is written in, reads attributes, row counts and control
 * words back from markup, and splits and measures cell texts. No state is kept here: a scan's
 * progress lives in the caller's position arguments, which the readers move forward so that
 * repeated calls walk the text. The search helpers answer 1-based positions, 0 meaning no match,
 * while direct std::string calls are 0-based, so 1 is subtracted where the two meet.
 */
#include "report/engine/qelLirn_Markup.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_WordWrap.h"

namespace qel {

namespace {

// The decimal number after pos (blank-like bytes skipped first), kept well
// inside 32 bits.
std::int64_t NumberAfter(const std::string& text, int pos) {
  while (pos <= Len(text) && IsBlankLike(At(text, pos))) ++pos;
  std::int64_t n = 0;
  for (; pos <= Len(text) && At(text, pos) >= '0' && At(text, pos) <= '9'; ++pos)
    n = std::min<std::int64_t>(n * 10 + (At(text, pos) - '0'), INT32_MAX);
  return n;
}

int CountNoCase(const std::string& sub, const std::string& text) {
  int count = 0;
  for (int p = PosFromNoCase(sub, text, 1); p > 0; p = PosFromNoCase(sub, text, p + Len(sub))) ++count;
  return count;
}

// Extra rows announced by `marker` followed by a number n: n - 1 for n >= 2.
std::int64_t RepeatedRows(const std::string& marker, const std::string& text) {
  std::int64_t extra = 0;
  for (int p = PosFrom(marker, text, 1); p > 0; p = PosFrom(marker, text, p + Len(marker))) {
    const std::int64_t n = NumberAfter(text, p + Len(marker));
    // The caller already counts the tag that carries the marker, so a repeat of 3 adds 2, while 0,
    // 1 or a missing number adds nothing.
    if (n >= 2) extra += n - 1;
  }
  return extra;
}

bool EndsValue(char c) { return IsBlankLike(c) || c == '/' || c == '>'; }

// limit must be positive, or start would stop advancing and the loop would not end. A wrapped
// chunk is shortened to just after its last break character, which stays at the end of that line;
// a chunk without one is cut hard at limit.
void CutPiece(std::vector<std::string>& out, const std::string& piece, TCellSplitType splitKind,
              int limit) {
  int start = 0;
  const int length = Len(piece);
  while (start < length) {
    int chunk = std::min(limit, length - start);
    const bool full = chunk == limit;
    const bool reachesEnd = start + chunk >= length;
    if (splitKind == cstWrap && full &&
        (reachesEnd || !IsBreakChar(piece[static_cast<size_t>(start + chunk)]))) {
      for (int k = chunk - 1; k >= 0; --k) {
        if (IsBreakChar(piece[static_cast<size_t>(start + k)])) {
          chunk = k + 1;
          break;
        }
      }
    }
    out.push_back(piece.substr(static_cast<size_t>(start), static_cast<size_t>(chunk)));
    start += chunk;
  }
}

}  // namespace

// ---- Escapers ----------------------------------------------------------------

std::string EscapeForScript(const std::string& text) {
  // In this order: the "#" of the character codes added later is not doubled.
  static constexpr struct {
    const char* from;
    const char* to;
  } Steps[] = {{"\\", "\\\\"}, {"[", "\\["},         {"]", "\\]"},    {"#", "##"},
               {"\"", "#034"}, {"//", "#047#047"}, {"/*", "#047*"}, {"*/", "*#047"}};
  std::string result = text;
  // The backslash step has to run first, or the backslashes put before brackets would be doubled.
  // For example a[#1] becomes a\[#1\] after the bracket steps and a\[##1\] after the "#" step.
  for (const auto& step : Steps) result = ReplaceAll(result, step.from, step.to);
  return result;
}

std::string EscapeFormatData(const std::string& text) { return EscapeFormatDataWith(text, '\\'); }

std::string EscapeFormatDataWith(const std::string& text, char escape) {
  const auto special = [escape](char c) { return c == '[' || c == ']' || c == ';' || c == escape; };
  if (std::none_of(text.begin(), text.end(), special)) return text;
  std::string result;
  result.reserve(text.size() + text.size() / 4 + 4);
  for (const char c : text) {
    if (special(c)) result += escape;
    result += c;
  }
  return result;
}

std::string UnescapeFormatData(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Takes the character after a backslash literally, so a doubled backslash yields one and its
    // second half starts no new escape; a lone backslash at the end of the text is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    result += text[i];
  }
  return result;
}

// Reads an escape character together with the one after it. With a backslash as escape, [ becomes
// \[ and \[ becomes \\\[, while \n stays as it is. A doubled backslash becomes four, or stays two
// under keepDoubled.
std::string EscapeBrackets(const std::string& text, char escape, bool keepDoubled) {
  std::string result;
  result.reserve(text.size() * 2);
  const auto isBracket = [](char c) { return c == '[' || c == ']'; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != escape) {
      if (isBracket(c)) result += escape;
      result += c;
      continue;
    }
    if (i + 1 == text.size()) {
      result += escape;
      result += escape;
      break;
    }
    const char next = text[i + 1];
    if (keepDoubled && next == escape) {
      result += escape;
      result += escape;
    } else if (isBracket(next) || next == escape) {
      result += escape;
      result += escape;
      result += escape;
      result += next;
    } else {
      result += c;
      result += next;
    }
    ++i;
  }
  return result;
}

std::string EscapeCssString(const std::string& text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (char c : text) {
    switch (c) {
      case '#': case '(': case ')': case ',': case '.': case '/':
      case ';': case '[': case '\\': case ']':
        result += '\\';
        result += c;
        break;
      case '"':
        result += "\\0022";
        break;
      default:
        result += c;
    }
  }
  return result;
}

namespace {

bool IsNameLetter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || u >= 0x80;
}

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string CssFontName(const std::string& name) {
  std::string result;
  result.reserve(name.size());
  for (const char c : name) {
    if (IsNameLetter(c) || c == ' ' || c == '-' || c == '_' || c == ',' || c == '.') {
      result += c;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    // A CSS escape takes at most six hex digits, so writing all six keeps a following letter or
    // digit from being read as part of the code: an apostrophe, 0x27, becomes \000027.
    result += "\\0000";
    result += kHexDigits[u >> 4];
    result += kHexDigits[u & 15];
  }
  return result;
}

std::string RTFFontTableName(const std::string& name) {
  std::string result;
  result.reserve(name.size());
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      result += '\\';
      result += c;
    } else if (c == ';' || u < 0x20) {
      // RTF writes a byte as a backslash, an apostrophe and two hex digits, so ";" (0x3B) becomes
      // \'3b here.
      result += "\\'";
      result += static_cast<char>(std::tolower(kHexDigits[u >> 4]));
      result += static_cast<char>(std::tolower(kHexDigits[u & 15]));
    } else {
      result += c;
    }
  }
  return result;
}

bool IsPlainMarkupWord(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return IsNameLetter(c) || c == ' ' || c == '#' || c == '.' || c == ',' || c == '%' || c == '-';
  });
}

// ---- Markup --------------------------------------------------------------------

void SetRowOutlineStyle(std::string& html, std::int32_t level, bool hidden) {
  // Level 2 with hidden set turns <tr> into <tr style='display:none;mso-outline-level:2;'>; level
  // 0 without hidden still adds an empty style.
  std::string attr = hidden ? " style='display:none;" : " style='";
  if (level > 0) attr += "mso-outline-level:" + std::to_string(level) + ";";
  attr += "'";
  int p = PosFrom("<tr", html, 1);
  while (p > 0) {
    const int close = PosFrom(">", html, p + 3);
    if (close == 0) return;
    // close is the 1-based position of ">", so close - 1 puts the attribute right before it. The
    // next search starts at the moved ">", past the inserted text.
    html.insert(static_cast<size_t>(close - 1), attr);
    p = PosFrom("<tr", html, close + Len(attr));
  }
}

// For a='x y' b=2 from position 1 the name is a, the value is x y without its quotes, and pos
// becomes 8, where the next call starts. Without a "=" the rest of the text becomes the name.
bool NextTagAttr(const std::string& text, std::string& name, std::string& value, std::int32_t& pos,
                 std::int32_t* nameStart, std::int32_t* valueEnd) {
  name.clear();
  value.clear();
  int p = std::max(pos, 1);
  while (p <= Len(text) && IsBlankLike(At(text, p))) ++p;
  if (nameStart) *nameStart = p;
  int equal = CharPosFrom('=', text, p);
  if (equal == 0) equal = Len(text) + 1;
  name = Slice(text, p, equal - 1);
  TrimInPlace(name);

  int start = equal + 1;
  while (start <= Len(text) && IsBlankLike(At(text, start))) ++start;
  int end = start;  // the position after the value
  while (end <= Len(text)) {
    const char c = At(text, end);
    if (c == '"' || c == '\'') {
      const int closing = CharPosFrom(c, text, end + 1);
      // Jumping past the closing quote keeps blanks, "/" and ">" inside quotes in the value; an
      // unclosed quote takes the rest of the text.
      end = closing == 0 ? Len(text) + 1 : closing + 1;
      continue;
    }
    if (EndsValue(c)) break;
    ++end;
  }
  end = std::min(end, Len(text) + 1);
  value = Slice(text, start, end - 1);
  if (valueEnd) *valueEnd = end;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  pos = end;
  return !value.empty() || start < Len(text);
}

bool ParseHtmlTagAttrs(const std::string& text, const std::string& name, std::string& value,
                       std::int32_t start, std::int32_t& tagEnd) {
  tagEnd = CharPosFrom('>', text, start);
  if (tagEnd == 0) tagEnd = Len(text) + 1;
  std::int32_t pos = start;
  for (;;) {
    std::string attrName, attrValue;
    std::int32_t after = 0;
    if (!NextTagAttr(text, attrName, attrValue, pos, nullptr, &after)) return false;
    // A "=" beyond the tag's ">" belongs to later text, and its value then ends more than one past
    // tagEnd.
    if (after > tagEnd + 1) return false;
    if (SameTextNoCase(attrName, name)) {
      value = attrValue;
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return true;
    }
  }
}

std::int32_t CountMarkupTableRows(bool isOds, const std::string& text) {
  // An ODS row tag repeated 3 times counts 1 for the tag and 2 for the repeat. The blank ending
  // the searched tag keeps out longer names such as table:table-rows.
  std::int64_t rows = isOds ? CountNoCase("<table:table-row ", text) + RepeatedRows(" table:number-rows-repeated=\"", text)
                            : CountNoCase("<tr", text) + RepeatedRows("mso-xlrowspan:", text);
  return static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX));
}

bool NextRtfWordParam(std::string& value, const std::string& text, std::int32_t& pos,
                      std::int32_t& found, const std::string& word) {
  // From position 1, the word \fs in \fs24\b gives the value 24, found 1 and pos 6. Without a
  // match value, pos and found stay untouched.
  const int at = PosFrom(word, text, pos);
  if (at == 0) return false;
  found = at;
  int p = at + Len(word);
  while (p <= Len(text)) {
    const char c = At(text, p);
    if (IsBlankLike(c) || c == '\\' || c == '{' || c == '}') break;
    ++p;
  }
  value = Slice(text, at + Len(word), p - 1);
  // A backslash opens the next control word and must be seen by the next search, so pos stays on
  // it; a blank or a brace is stepped over.
  if (p > Len(text))
    pos = Len(text) + 1;
  else
    pos = At(text, p) == '\\' ? p : p + 1;
  return true;
}

// ---- Cell texts ------------------------------------------------------------------

std::int32_t SplitToList(std::vector<std::string>* lines, const std::string& text,
                         const std::string& separator, TCellSplitType splitKind, std::int32_t limit) {
  const bool limited = limit > 0;
  const int width = limited ? limit : INT_MAX;
  std::vector<std::string> out;
  if (separator.empty() || text.find(separator) == std::string::npos) {
    if ((splitKind == cstBreak || splitKind == cstWrap) && limited && Len(text) > width)
      CutPiece(out, text, splitKind, width);
  } else {
    size_t start = 0;
    for (;;) {
      const size_t at = text.find(separator, start);
      // Empty pieces are kept, so a doubled or trailing separator yields an empty line.
      const std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
      if (Len(piece) <= width)
        out.push_back(piece);
      else
        CutPiece(out, piece, splitKind, width);
      if (at == std::string::npos) break;
      start = at + separator.size();
    }
  }
  // A text with neither a separator nor a cut leaves out empty: it counts as one line, but nothing
  // is added to lines.
  const std::int32_t count = std::max<std::int32_t>(static_cast<std::int32_t>(out.size()), 1);
  if (lines) lines->insert(lines->end(), out.begin(), out.end());
  return count;
}

// ---- Scanners ----------------------------------------------------------------------

bool SkipRtfControlWord(const std::string& text, std::int32_t& pos) {
  if (pos < 1 || pos >= Len(text) || At(text, pos) != '\\' || At(text, pos + 1) == '\\') return false;
  // The loop accepts backslashes too, so a run of control words goes in one call: \b\fs24 followed
  // by a blank moves pos from 1 to 8, onto that blank.
  int p = pos + 1;
  while (p <= Len(text)) {
    const char c = At(text, p);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\\')) break;
    ++p;
  }
  pos = p;
  return true;
}

bool SkipHtmlTag(const std::string& text, std::int32_t& pos) {
  if (pos < 1 || pos > Len(text) || At(text, pos) != '<') return false;
  // Only double quotes hide a ">"; an unclosed tag swallows the rest of the text and still answers
  // true.
  bool quoted = false;
  for (int p = pos + 1; p <= Len(text); ++p) {
    const char c = At(text, p);
    if (c == '"')
      quoted = !quoted;
    else if (c == '>' && !quoted) {
      pos = p + 1;
      return true;
    }
  }
  pos = Len(text) + 1;
  return true;
}

bool IsRtfParMark(const std::string& text, std::int32_t pos, std::int32_t& next) {
  if (pos < 1 || !MatchAt("\\par", text, pos)) return false;
  next = pos + 4;
  return true;
}

bool IsHtmlBreakTag(const std::string& text, std::int32_t pos, std::int32_t& next) {
  if (pos < 1 || !MatchAtNoCase("<BR>", text, pos)) return false;
  next = pos + 4;
  return true;
}

std::int32_t SumCharWidths(const std::array<std::int32_t, 256>& charWidths, const std::string& text,
                           std::int32_t from, std::int32_t to) {
  std::int64_t sum = 0;
  // The range is trimmed to the text. The unsigned cast matters, since a windows-1251 letter such
  // as 0xC0 would index as -64 where char is signed.
  for (int p = std::max(from, 1); p <= std::min(to, Len(text)); ++p)
    sum += charWidths[static_cast<unsigned char>(At(text, p))];
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace qel
