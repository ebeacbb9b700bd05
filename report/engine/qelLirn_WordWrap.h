// Fitting texts into fixed-width lines for text reports and format strings:
// three wrappers with different break rules, and the character classes behind
// them. Texts are windows-1251 bytes; one byte is one character.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace qel {

// The kind of a byte for wrapping.
enum TWordWrapKindChars { wwkcSep, wwkcSpace, wwkcWordEnd, wwkcText };

// CR and LF are separators; other control bytes and the blank are spaces; the
// punctuation after which a line may end (and 0x82, the low quotation mark) is
// a word end; everything else is text.
extern const std::array<TWordWrapKindChars, 256> WordWrapKinds;
// True exactly where WordWrapKinds is not wwkcText.
extern const std::array<bool, 256> BreakChars;

inline bool IsBreakChar(char c) { return BreakChars[static_cast<unsigned char>(c)]; }

// lead + text wrapped to lines of at most `width` characters by inserted
// CR LF pairs, breaking after one of " ,.;:!*/)]}" (a blank at the break is
// dropped). A text of blank-like bytes only is first filled with "_" up to
// the width. A width of 0 or less inserts no breaks.
void WrapTextLines(std::string& result, const std::string& lead, const std::string& text,
                   int width);

// The lines of a text at the width: hard cuts, or with wordWrap breaks at
// blanks and after word-end punctuation. maxLines > 0 stops after that many.
// An empty text or a width of 0 or less gives one empty line.
std::vector<std::string> WrapToLineList(const std::string& text, int width, int maxLines,
                                        bool wordWrap);
// The same into a string list (TStrings or anything with Clear and Add),
// which is cleared first.
template <typename Strings>
void WrapToLines(Strings& lines, const std::string& text, int width, int maxLines, bool wordWrap) {
  lines.Clear();
  for (const std::string& line : WrapToLineList(text, width, maxLines, wordWrap)) lines.Add(line);
}

// Cuts the first line of at most `width` characters off text; the rest, less
// its leading blank-like bytes, stays in text. With useBreakChars the line
// ends after the last break character that fits. A width below 1 counts as 1,
// so that a caller looping until the text is empty always gets on.
void CutFirstLine(std::string& line, std::string& text, int width, bool useBreakChars);

}  // namespace qel
