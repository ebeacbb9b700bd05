/*
 * Cuts byte strings into lines of limited width by three separate rules, and builds the tables
 * that sort bytes into break kinds. WrapTextLines returns one string with CR LF put in.
 * WrapToLineList checks the edge cases and hands the text to either the hard cutter or the word
 * wrapper, which share the line-break and line-limit helpers. CutFirstLine takes a single line off
 * the front and leaves the rest for the next call. Positions are 1-based in the code that goes
 * through At and Slice, and 0-based inside WrapTextLines.
 */
#include "report/engine/qelLirn_WordWrap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

namespace {

constexpr const char* WordEndChars = "!\"'()*+,-./:;<=>?[\\]|\x82";

// The order of assignments matters: CR and LF first fall into the range up to 0x20 as spaces and
// are then overwritten as separators. The cast to unsigned char keeps 0x82 from becoming a
// negative index where char is signed.
constexpr std::array<TWordWrapKindChars, 256> MakeWordWrapKinds() {
  std::array<TWordWrapKindChars, 256> kinds{};
  for (int b = 0; b < 256; ++b) kinds[b] = b <= 0x20 ? wwkcSpace : wwkcText;
  kinds[0x0A] = wwkcSep;
  kinds[0x0D] = wwkcSep;
  for (const char* p = WordEndChars; *p; ++p) kinds[static_cast<unsigned char>(*p)] = wwkcWordEnd;
  return kinds;
}

constexpr std::array<bool, 256> MakeBreakChars(const std::array<TWordWrapKindChars, 256>& kinds) {
  std::array<bool, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = kinds[b] != wwkcText;
  return chars;
}


// Position after the line break at pos: CR LF counts as one break.
int SkipLineBreak(const std::string& text, int pos) {
  // A position that is not on a line break comes back unchanged, so callers may pass the start of
  // the next line without testing it. Only CR followed by LF is taken as a pair; LF followed by CR
  // counts as two breaks.
  if (pos > Len(text) || !IsLineBreak(At(text, pos))) return pos;
  if (At(text, pos) == '\r' && pos < Len(text) && At(text, pos + 1) == '\n') return pos + 2;
  return pos + 1;
}

bool Full(const std::vector<std::string>& lines, int maxLines) {
  return maxLines > 0 && static_cast<int>(lines.size()) >= maxLines;
}

// Needs a non-empty text and a width of at least 1. A line break inside the window ends the line
// early; one right after a full window is swallowed with it. "abcd", CR LF, "ef" at width 4 gives
// "abcd" and "ef" with no empty line between them, because next is 5 and SkipLineBreak moves it to
// 7.
void HardCutLines(std::vector<std::string>& lines, const std::string& text, int width,
                  int maxLines) {
  int pos = 1;
  do {
    const int last = std::min(pos + width - 1, Len(text));
    int lineEnd = last;
    int next = pos + width;
    for (int i = pos; i <= last; ++i) {
      if (IsLineBreak(At(text, i))) {
        lineEnd = i - 1;
        next = i;
        break;
      }
    }
    lines.push_back(Slice(text, pos, lineEnd));
    pos = SkipLineBreak(text, next);
  } while (!Full(lines, maxLines) && pos <= Len(text));
}

void WordWrapLines(std::vector<std::string>& lines, const std::string& text, int width,
                   int maxLines) {
  int pos = 1;
  while (pos <= Len(text)) {
    while (pos <= Len(text) && At(text, pos) == ' ') ++pos;
    int lastSpace = -1, lastWordEnd = -1;
    // True while text remains past the window. When it is false and no line break is met, the
    // remainder is the last line.
    const bool more = pos + width - 1 < Len(text);
    const int last = more ? pos + width - 1 : Len(text);
    bool brokeAtLineEnd = false;
    for (int i = pos; i <= last; ++i) {
      const char c = At(text, i);
      if (IsLineBreak(c)) {
        lines.push_back(Slice(text, pos, i - 1));
        pos = SkipLineBreak(text, i);
        brokeAtLineEnd = true;
        break;
      }
      if (c == ' ')
        lastSpace = i;
      else if (WordWrapKinds[static_cast<unsigned char>(c)] == wwkcWordEnd)
        lastWordEnd = i;
    }
    if (!brokeAtLineEnd) {
      if (!more) {
        lines.push_back(Slice(text, pos, last));
        return;
      }
      // Looks one character past the window, so that a word ending exactly at the width stays
      // whole: "ab cd" at width 2 finds the blank at 3, gives "ab" and goes on at 4.
      const char after = At(text, last + 1);
      if (IsLineBreak(after) || after == ' ') lastSpace = last + 1;
      // A blank wins over punctuation even when the punctuation comes later: "a b,cd" at width 4
      // gives "a" and then "b,cd". Leading blanks were skipped above, so the blank found lies
      // after pos and the line is not empty.
      if (lastSpace >= 1) {
        lines.push_back(Slice(text, pos, lastSpace - 1));
        pos = At(text, lastSpace) == '\r' ? SkipLineBreak(text, lastSpace) : lastSpace + 1;
      } else if (lastWordEnd >= 1) {
        lines.push_back(Slice(text, pos, lastWordEnd));
        pos = lastWordEnd + 1;
      } else {
        lines.push_back(Slice(text, pos, pos + width - 1));
        pos += width;
      }
    }
    if (Full(lines, maxLines)) return;
  }
}

}  // namespace

const std::array<TWordWrapKindChars, 256> WordWrapKinds = MakeWordWrapKinds();
// Computed from a table of its own, so it does not read WordWrapKinds.
const std::array<bool, 256> BreakChars = MakeBreakChars(MakeWordWrapKinds());

void WrapTextLines(std::string& result, const std::string& lead, const std::string& text,
                   int width) {
  result = lead + text;
  if (IsBlankStr(text) && Len(result) < width) {
    CheckLineWidth(width);
    result += std::string(static_cast<size_t>(width - Len(result)), '_');
  }
  if (width <= 0) return;
  static constexpr const char* BreakSet = " ,.;:!*/)]}";
  // strchr also finds the terminating zero of the set, so a zero byte in the text has to be ruled
  // out first.
  const auto isBreak = [](char c) { return c != '\0' && std::strchr(BreakSet, c) != nullptr; };
  // The lines are cut from the text read once, left to right, into a new
  // result: the rest of the text is where `rest` stands.
  const std::string source = std::move(result);
  const auto limit = static_cast<std::size_t>(width);
  // A moved-from string has an unspecified value, so it must be cleared before lines are appended.
  result.clear();
  result.reserve(source.size() + source.size() / limit * 2 + 2);
  std::size_t rest = 0;
  while (source.size() - rest > limit) {
    // The last break character of the window, else its last character.
    std::size_t cut = limit - 1;
    // Only the window itself is searched: "ab cd ef" at width 5 breaks at the blank after "ab" and
    // gives "ab" and "cd ef". CR and LF already in the text are not break characters here and
    // count towards the width.
    for (std::size_t k = limit; k-- > 0;) {
      if (isBreak(source[rest + k])) {
        cut = k;
        break;
      }
    }
    // A blank at the break is dropped; any other break character ends the line.
    result.append(source, rest, source[rest + cut] == ' ' ? cut : cut + 1);
    result += "\r\n";
    rest += cut + 1;
    while (rest < source.size() && static_cast<unsigned char>(source[rest]) <= ' ') ++rest;
  }
  // When the skipping of blanks has used up the text, rest equals the size; append accepts that
  // and adds nothing.
  result.append(source, rest, std::string::npos);
}

std::vector<std::string> WrapToLineList(const std::string& text, int width, int maxLines,
                                        bool wordWrap) {
  std::vector<std::string> lines;
  if (text.empty() || width <= 0) {
    lines.emplace_back();
    return lines;
  }
  // A width past the text cuts nothing; clipped, positions plus the width
  // stay within twice the text's length.
  width = std::min(width, Len(text));
  if (wordWrap)
    WordWrapLines(lines, text, width, maxLines);
  else
    HardCutLines(lines, text, width, maxLines);
  return lines;
}

void CutFirstLine(std::string& line, std::string& text, int width, bool useBreakChars) {
  const int w = std::max(width, 1);
  if (w >= Len(text)) {
    line = text;
    text.clear();
    return;
  }
  // Positions up to w + 1 can be read from here on, because a text that fits in w has already
  // returned.
  int lastBreak = 0;
  for (int i = 1; i <= w; ++i) {
    const char c = At(text, i);
    if (IsLineBreak(c)) {
      line = TrimRight(text.substr(0, static_cast<size_t>(i - 1)));
      text = TrimLeft(text.substr(static_cast<size_t>(SkipLineBreak(text, i) - 1)));
      return;
    }
    if (useBreakChars && IsBreakChar(c)) lastBreak = i;
  }
  // A break character just past the window may still end the line if trimming brings it back to
  // the width. At width 2, "ab cd" gives "ab" and leaves "cd"; "ab,cd" would give "ab,", which is
  // too long, so the line is cut to "ab" and ",cd" stays.
  if (useBreakChars && IsBreakChar(At(text, w + 1))) lastBreak = w + 1;
  int cut = w;
  if (lastBreak > 0) {
    line = TrimRight(text.substr(0, static_cast<size_t>(lastBreak)));
    if (Len(line) > w)
      line = TrimRight(line.substr(0, static_cast<size_t>(w)));
    else
      cut = lastBreak;
  } else {
    line = text.substr(0, static_cast<size_t>(w));
  }
  // At least one character is removed on each call, since cut is never below 1.
  text = TrimLeft(text.substr(static_cast<size_t>(cut)));
}

}  // namespace qel
