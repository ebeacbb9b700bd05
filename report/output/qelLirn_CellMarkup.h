// Markup of cell texts: escaping for HTML and RTF, the line break of each
// document kind, and the repairs a shortened or copied piece of markup needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/inplace.h"
#include "report/engine/qelLirn_Types.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

// In one pass: CR LF, a lone LF and a lone CR become the break text, "&" and
// "<" their entities, and blanks "&nbsp;" when blankAsNbsp is set.
std::string HTMLEscapeText(const std::string& text, const std::string& lineBreak,
                           bool blankAsNbsp);
// Line ends become "\par ", and the backslash and braces are escaped.
std::string RTFEscapeText(const std::string& text);
// The same written into out, whose buffer a cell escaped row after row
// keeps; out may be the text itself.
void HTMLEscapeTextInto(std::string& out, const std::string& text, const std::string& lineBreak,
                        bool blankAsNbsp);
void RTFEscapeTextInto(std::string& out, const std::string& text);
// After a text was cut short: an entity cut in its middle is completed when
// its first letter tells which it was, and dropped otherwise.
void FixCutEntity(std::string& text);
// Removes every name="value" of the attribute (the name in any letter
// case); the blank before it stays.
void RemoveAttribute(std::string& text, const std::string& name);
// Whether cell texts of the report type carry markup, and their line break:
// "<br/>" for HTML, RTF and Excel-HTML (isHtml: blanks become "&nbsp;"), a
// new paragraph for flat ODS; nothing when markup is not allowed or the type
// has none.
void GetLineBreakMarkup(TRepType type, bool allowed, bool& markup, std::string& lineBreak,
                        bool& isHtml);

// ---- Cells ----------------------------------------------------------------------

// The start of a table cell of an HTML body, with the class of the record's
// calculated style (none for the style "td") and the attributes; a text of
// blanks only is written "<BR>". The caller closes the tag.
void HtmlCell(std::string& out, const std::string& text, const std::string& attributes,
              const TCellProp& props, TRepStyles& styles);
// The same for an Excel-HTML grid, with the text as it is.
void HtmlGridCell(std::string& out, const std::string& text, const std::string& attributes,
                  const TCellProp& props, TRepStyles& styles);
// A whole cell of a flat ODS table with the covered cells before and after
// it; the text is markup in the report's code page and is written in UTF-8.
// The record's typed value goes into the cell when typedValues is set, but
// never in a group head, whose cells show texts.
void OdsCell(std::string& out, const std::string& text, const std::string& attributes,
             std::int32_t coveredAfter, const TCellProp& props, TRepStyles& styles,
             std::int32_t coveredBefore, bool typedValues, bool inGroupHead);

// The same with the record's style already found (by TRepStyles::FindCalc);
// the record itself gives only the typed value.
void HtmlCellOfStyle(std::string& out, const std::string& text, const std::string& attributes,
                     const TRepStyle& style);
void HtmlGridCellOfStyle(std::string& out, const std::string& text,
                         const std::string& attributes, const TRepStyle& style);
void OdsCellOfStyle(std::string& out, const std::string& text, const std::string& attributes,
                    std::int32_t coveredAfter, const TCellProp& props, const TRepStyle& style,
                    std::int32_t coveredBefore, bool typedValues, bool inGroupHead);
// The same with the typed value given apart from the record: its type as
// TCellProp::ValueType and its text.
void OdsCellOfValue(std::string& out, const std::string& text, const std::string& attributes,
                    std::int32_t coveredAfter, std::int32_t valueType,
                    std::string_view valueText, const TRepStyle& style,
                    std::int32_t coveredBefore, bool typedValues, bool inGroupHead);

// The opening of a flat ODS cell as OdsCellOfValue writes it for the style
// and the kind of value, up to the text of the typed value: a writer keeps
// it for a cell written record after record. valued: the value's text is
// not empty. Answers whether the value's text and its closing quote follow
// the opening.
bool OdsCellHead(std::string& head, std::int32_t valueType, bool valued, const TRepStyle& style,
                 bool typedValues, bool inGroupHead);

// Grid cells of flat ODS and Excel-HTML gathered straight into a row's
// markup: a body row writes all its cells for every record, and stores into
// room the markup already has cost less than an append a cell, or a copy
// of the row gathered elsewhere. The room is what the markup's string
// holds past what was gathered: given the line of an earlier row to write
// over, the cells fill none of it first, and the string grows only where
// the row is longer. What is written to the markup other than through the
// gathering (cells of the general writer) follows a flush.
class TGridCellBuffer {
public:
  // Gathers behind what out holds.
  explicit TGridCellBuffer(std::string& out) : FOut(out), FEnd(out.size()) {}
  // Gathers from out's start, what it holds being room to write over.
  struct TOverwrite {};
  TGridCellBuffer(std::string& out, TOverwrite) : FOut(out), FEnd(0) {}
  // The markup ends where the gathering does.
  ~TGridCellBuffer() { Flush(); }
  TGridCellBuffer(const TGridCellBuffer&) = delete;
  TGridCellBuffer& operator=(const TGridCellBuffer&) = delete;

  // The cell as OdsCellOfValue writes it.
  void Add(const std::string& text, const std::string& attributes, std::int32_t coveredAfter,
           std::int32_t valueType, std::string_view valueText, const TRepStyle& style,
           std::int32_t coveredBefore, bool typedValues, bool inGroupHead);
  // The same cell without covered cells beside it nor attributes, its
  // opening made by OdsCellHead for its style and value (valued as
  // OdsCellHead answered). Answers the text as written in UTF-8, valid
  // until the next cell is added.
  std::string_view AddAfterHead(const std::string& head, bool valued, std::string_view valueText,
                                const std::string& text);
  // The same with the text already in UTF-8, as AddAfterHead answered it
  // for the same text before.
  void AddAfterHeadUtf8(const std::string& head, bool valued, std::string_view valueText,
                        std::string_view utf8Text);
  // An HTML cell as HtmlCellAfterHead writes it, its text as it is.
  // Inline: HTML rows add one for every cell.
  [[gnu::always_inline]] void AddHtml(std::string_view head, std::string_view text) {
    char* const put = PutPiece(Room(head.size() + text.size()), head);
    FEnd = static_cast<std::size_t>(PutPiece(put, text) - FOut.data());
  }
  // A piece of the row's markup between its cells, gathered as they are.
  // Inline: most pieces are words of known size, put in a copy or two.
  [[gnu::always_inline]] void AddPiece(std::string_view piece) {
    FEnd = static_cast<std::size_t>(PutPiece(Room(piece.size()), piece) - FOut.data());
  }
  // The size of the markup with what is gathered.
  std::size_t Size() const { return FFlushed ? FOut.size() : FEnd; }
  // The markup ends where the gathering does, so that other writing may
  // follow it; before anything else is written to it, and at the row's end.
  void Flush();

private:
  // Room for size bytes from the answer on; the end of what is put there
  // becomes FEnd. Inline: asked for every cell and piece.
  [[gnu::always_inline]] char* Room(std::size_t size) {
    if (FEnd + size > FOut.size()) Grow(size);
    return FOut.data() + FEnd;
  }
  // Past a flush the gathering goes on behind what the markup holds then;
  // the string grows by what the room lacks.
  void Grow(std::size_t size);

  std::string& FOut;
  // Where the gathering ends; past a flush, beyond any room (and far from
  // overflowing with a size added), so that the next room is asked of Grow.
  static constexpr std::size_t kAfterFlush = static_cast<std::size_t>(-1) / 2;
  std::size_t FEnd;
  bool FFlushed = false;
};

// Whether the text is made of blanks and control characters alone (or is
// empty): an HTML cell of such a text shows "<BR>" where it is allowed.
// Inline: HTML rows ask it for every cell, and most texts answer at their
// first character.
inline bool IsBlankCellText(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// An HTML cell in two pieces, for a writer that keeps the first: the
// opening tag up to the text ("<td", class, attributes, ">"), made into
// head, and the cell of such a head with its text (blankAsBreak as
// HtmlCell writes it, else as HtmlGridCell does).
void HtmlCellHead(std::string& head, const std::string& attributes, const TRepStyle& style);
void HtmlCellAfterHead(std::string& out, const std::string& head, const std::string& text,
                       bool blankAsBreak);

// "\\b", "\\i" and "\\ul" of the style bits, the RTF font number of the name
// (none when it has no entry) and the size in half points.
void RTFFontMarkup(const TTextSizes& sizes, std::string& out, const std::string& fontName,
                   std::int32_t size, std::int32_t style);
// The paragraph indents of the margins above 0 (left, top, right, bottom),
// followed by a blank when there is any.
void RTFCellIndents(std::string& out, const std::array<std::int16_t, 4>& margins);
// The same written at put, with room for as many bytes as given here;
// answers the end of what was written.
constexpr std::size_t kRTFFontMarkupRoom = 48;
constexpr std::size_t kRTFCellIndentsRoom = 48;
char* PutRTFFontMarkup(char* put, const TTextSizes& sizes, const std::string& fontName,
                       std::int32_t size, std::int32_t style);
char* PutRTFCellIndents(char* put, const std::array<std::int16_t, 4>& margins);
// The font words with the font's number already looked up (below 0: none).
char* PutRTFFontNumberMarkup(char* put, std::int32_t number, std::int32_t size,
                             std::int32_t style);

// ---- Paragraph and page words ---------------------------------------------------

// By the first letter of the word: centre, right, else left; nothing for an
// empty word.
void HtmlAlignTag(std::string& out, const std::string& word);
void RTFParagraphAlign(std::string& out, const std::string& word);
// "\\marg" + side + twips, unless the twips are negative.
void RTFPageMarginWord(std::string& out, const std::string& side, std::int32_t twips);
// The distance ("\\" + word + "y") unless negative, and the text as a group
// of its own unless empty.
void RTFHeaderWord(std::string& out, const std::string& word, std::int32_t distance,
                   const std::string& text);

// ---- Inline styles of a text fragment ------------------------------------------

class TRepColors;

// Reads inline style words into a record that starts with no colour, no
// font, no size and no style: a quoted font name, a "$" colour number, a
// size in points ("." decimals), a word of the letters B, I, U in either
// case, or else a colour name. Whether any word was read. With register,
// RTF adds the colour and the font to the run's tables (a measured font
// only when name, size and style are all given), and flat ODS makes the
// record a "t" style of the text styles, whose name comes back.
bool ParseInlineStyle(TCellProp& props, const std::string& words, bool registerStyle,
                      TRepColors* colors, TTextSizes* sizes, TRepStyles* textStyles,
                      TRepType type, std::string& styleName);
// The text inside the markup of the words: an OpenDocument text span for
// flat ODS, an HTML span with its b, i and u tags otherwise. The text is not
// escaped; without words it comes back unchanged.
void StyledTextMarkup(std::string& out, const std::string& words, const std::string& text,
                      bool registerStyle, TRepStyles* textStyles, TRepType type);
// The text, escaped, as an RTF group of the words with the run's colour and
// font numbers.
void StyledTextRTF(std::string& out, const std::string& words, const std::string& text,
                   bool registerStyle, TRepColors& colors, TTextSizes& sizes);
// The same for a fragment with its own colour table and font list: a colour
// or font missing from them gets the next number and comes back in
// newColor (else NoColor) or newFontName (else "").
void StyledTextRTFLocal(std::string& out, const std::string& words, const std::string& text,
                        const std::vector<std::int32_t>& colors,
                        const std::vector<std::string>& fontNames, std::int32_t highestFontIndex,
                        std::int32_t& newColor, std::string& newFontName);

}  // namespace qel
