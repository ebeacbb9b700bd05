// Small routines over the markup the report engine writes and rereads: HTML
// with Office styles, flat OpenDocument XML, RTF, and its own key and
// format-string texts. Escapers, the row-outline style of HTML rows, a tag
// attribute reader, a row counter, an RTF control-word reader, the splitter of
// multi-line cell texts and the scanners used when formatted cell texts are
// measured. Positions are 1-based; texts are windows-1251 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_Types.h"

namespace qel {

// ---- Escapers ----------------------------------------------------------------

// Safe inside a key-script argument: "\" "[" "]" escaped, "#" doubled, the
// double quote and comment starts written as character codes.
std::string EscapeForScript(const std::string& text);
// "[" and "]" preceded by the escape character; an escape character that would
// escape a bracket or itself is doubled. keepDoubled leaves "\\" pairs alone.
std::string EscapeBrackets(const std::string& text, char escape, bool keepDoubled);
// A value from data made literal text of a format string: every "[", "]",
// ";" and "\" gets a "\" in front of it, so the string gives the value back
// as it was, backslashes and all.
std::string EscapeFormatData(const std::string& text);
// The same with another escape character (a cover frame's "^").
std::string EscapeFormatDataWith(const std::string& text, char escape);
// The text EscapeFormatData was given.
std::string UnescapeFormatData(const std::string& text);
inline void EscapeFormatText(std::string& result, const std::string& text, char escape, bool keepDoubled) {
  result = EscapeBrackets(text, escape, keepDoubled);
}
// Safe inside a quoted style value of HTML output.
std::string EscapeCssString(const std::string& text);
// A font name as a style sheet or a style attribute takes it, whatever it
// holds: letters, digits, blanks and "-", "_", ",", "." as they are (a list
// of families stays one), every other character as the style's six-digit
// escape, so that no quote, semicolon, brace or tag of it ends anything.
std::string CssFontName(const std::string& name);
// A font name as the font table of an RTF document takes it: "\", "{" and
// "}" escaped, and the ";" that would end the entry and any control
// character written by its code.
std::string RTFFontTableName(const std::string& name);
// Whether a value may stand in markup the script writes (a style sheet, a
// tag's attributes) as a word of it: letters, digits, blanks and the signs
// "#", ".", ",", "%" and "-" alone, none of which ends a declaration, an
// attribute, a tag or a group in any of the documents.
bool IsPlainMarkupWord(const std::string& value);

// ---- Markup --------------------------------------------------------------------

// Gives every "<tr" tag a style attribute for spreadsheet row grouping/hiding.
void SetRowOutlineStyle(std::string& html, std::int32_t level, bool hidden);
// The attribute `name` (any case) of the tag whose attributes begin at start;
// tagEnd is the position of its ">" (length + 1 when none).
bool ParseHtmlTagAttrs(const std::string& text, const std::string& name, std::string& value,
                       std::int32_t start, std::int32_t& tagEnd);
// The next name=value attribute from pos; pos moves past the value.
bool NextTagAttr(const std::string& text, std::string& name, std::string& value, std::int32_t& pos,
                 std::int32_t* nameStart = nullptr, std::int32_t* valueEnd = nullptr);
// Table rows that a piece of written table text spans (flat ODS or HTML).
std::int32_t CountMarkupTableRows(bool isOds, const std::string& text);
inline std::int32_t CountMarkupRows(bool isOds, const std::string& text) {
  return CountMarkupTableRows(isOds, text);
}
// The next occurrence of an RTF control word from pos (found) and the
// parameter that follows it.
bool NextRtfWordParam(std::string& value, const std::string& text, std::int32_t& pos,
                      std::int32_t& found, const std::string& word);
inline bool FindNumberedWord(std::string& value, const std::string& text, std::int32_t& pos,
                             std::int32_t& found, const std::string& word) {
  return NextRtfWordParam(value, text, pos, found, word);
}

// ---- Cell texts ------------------------------------------------------------------

// The lines of a cell text split at separator (the callers pass "<BR>"), pieces
// longer than limit cut (cstWrap at break characters); limit <= 0 means none.
// Answers the number of lines, at least 1, and adds the lines to `lines` when
// given.
std::int32_t SplitToList(std::vector<std::string>* lines, const std::string& text,
                         const std::string& separator, TCellSplitType splitKind, std::int32_t limit);
// The same adding to a string list (TStrings or anything with Add), or none.
template <typename Strings>
std::int32_t SplitToList(Strings* lines, const std::string& text, const std::string& separator,
                         TCellSplitType splitKind, std::int32_t limit) {
  std::vector<std::string> pieces;
  const std::int32_t count = SplitToList(&pieces, text, separator, splitKind, limit);
  if (lines)
    for (const std::string& piece : pieces) lines->Add(piece);
  return count;
}

// ---- Scanners for measuring formatted cell texts ----------------------------------

bool SkipRtfControlWord(const std::string& text, std::int32_t& pos);
bool SkipHtmlTag(const std::string& text, std::int32_t& pos);
bool IsRtfParMark(const std::string& text, std::int32_t pos, std::int32_t& next);
bool IsHtmlBreakTag(const std::string& text, std::int32_t pos, std::int32_t& next);
// The sum of the measured widths (one per byte value, as a measured font
// holds them) of the characters from..to; 0 when to < from.
std::int32_t SumCharWidths(const std::array<std::int32_t, 256>& charWidths, const std::string& text,
                           std::int32_t from, std::int32_t to);

}  // namespace qel
