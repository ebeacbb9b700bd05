#include "report/output/qelLirn_CellMarkup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/qelunits.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/inplace.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

using namespace std::string_view_literals;

namespace {

// The characters an escape looks for, as a table: every cell text of a
// report is scanned for them, and a look-up per character costs less than
// a search of the set.
class TSpecialChars {
public:
  constexpr explicit TSpecialChars(std::string_view chars) {
    for (const char c : chars) FIs[static_cast<unsigned char>(c)] = true;
  }
  bool Is(char c) const { return FIs[static_cast<unsigned char>(c)]; }
  // The first special character from p on, or end.
  const char* Find(const char* p, const char* end) const {
    while (p != end && !Is(*p)) ++p;
    return p;
  }

private:
  std::array<bool, 256> FIs{};
};

constexpr TSpecialChars kHtmlSpecial("\r\n&<"sv);
constexpr TSpecialChars kHtmlSpecialBlank("\r\n&< "sv);
constexpr TSpecialChars kRtfSpecial("\r\n\\{}"sv);
// A flat ODS document is XML: ">" is escaped too, so that no "]]>" stands in
// its text, and the control characters XML does not allow are dropped.
constexpr TSpecialChars kOdsSpecial(
    "\r\n&<>\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17"
    "\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"sv);

// The text of [p, end) with each special character but the line ends put
// as its replacement gives it, and the break text in place of CR LF, a lone
// LF or a lone CR, written from put on; the end of what was written.
template <typename Replacement>
char* PutEscaped(char* put, const char* p, const char* end, const TSpecialChars& special,
                 std::string_view lineBreak, Replacement replacement) {
  const auto putPiece = [&put](std::string_view piece) {
    std::memcpy(put, piece.data(), piece.size());
    put += piece.size();
  };
  for (; p != end; ++p) {
    const char c = *p;
    if (!special.Is(c)) {
      *put++ = c;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && p + 1 != end && p[1] == '\n') ++p;
      putPiece(lineBreak);
    } else {
      putPiece(replacement(c));
    }
  }
  return put;
}

// The escaped text written into out; false, with out untouched, when the
// text holds nothing to escape, as most cell texts do. The size of the
// result is counted first and the result written straight into out, whose
// buffer a cell escaped row after row keeps: cell texts are short, and
// appends or a copy through other room would cost more than the characters.
template <typename Replacement>
bool EscapeMarkupInto(std::string& out, const std::string& text, const TSpecialChars& special,
                      std::string_view lineBreak, Replacement replacement) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* const first = special.Find(begin, end);
  if (first == end) return false;
  const size_t head = static_cast<size_t>(first - begin);
  size_t size = head;
  for (const char* p = first; p != end; ++p) {
    const char c = *p;
    if (!special.Is(c)) {
      ++size;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && p + 1 != end && p[1] == '\n') ++p;
      size += lineBreak.size();
    } else {
      size += replacement(c).size();
    }
  }
  // A text escaped where it stands is written aside and moved in.
  std::string aside;
  std::string& into = &out == &text ? aside : out;
  into.resize(size);
  std::memcpy(into.data(), begin, head);
  PutEscaped(into.data() + head, first, end, special, lineBreak, replacement);
  if (&into == &aside) out = std::move(aside);
  return true;
}

// Only the special characters come to the replacements.
constexpr auto kHtmlReplacement = [](char c) {
  return c == '&' ? "&amp;"sv : c == '<' ? "&lt;"sv : "&nbsp;"sv;
};
constexpr auto kRtfReplacement = [](char c) {
  return c == '\\' ? "\\\\"sv : c == '{' ? "\\{"sv : "\\}"sv;
};

const TSpecialChars& HtmlSpecial(bool blankAsNbsp) {
  return blankAsNbsp ? kHtmlSpecialBlank : kHtmlSpecial;
}

constexpr auto kOdsReplacement = [](char c) {
  return c == '&' ? "&amp;"sv : c == '<' ? "&lt;"sv : c == '>' ? "&gt;"sv : ""sv;
};

// Flat ODS is the one document whose line break closes a paragraph.
bool IsOdsLineBreak(const std::string& lineBreak) {
  return lineBreak.size() > 1 && lineBreak[1] == '/';
}

}  // namespace

void HTMLEscapeTextInto(std::string& out, const std::string& text, const std::string& lineBreak,
                        bool blankAsNbsp) {
  // A cell's text escaped row after row most often fits in the buffer of
  // the one before it, and is copied there without a call.
  const bool escaped =
      IsOdsLineBreak(lineBreak)
          ? EscapeMarkupInto(out, text, kOdsSpecial, lineBreak, kOdsReplacement)
          : EscapeMarkupInto(out, text, HtmlSpecial(blankAsNbsp), lineBreak, kHtmlReplacement);
  if (!escaped && &out != &text) AssignInPlace(out, text);
}

void RTFEscapeTextInto(std::string& out, const std::string& text) {
  if (!EscapeMarkupInto(out, text, kRtfSpecial, "\\par "sv, kRtfReplacement))
    out = text;
}

std::string HTMLEscapeText(const std::string& text, const std::string& lineBreak,
                           bool blankAsNbsp) {
  std::string out;
  HTMLEscapeTextInto(out, text, lineBreak, blankAsNbsp);
  return out;
}

std::string RTFEscapeText(const std::string& text) {
  std::string out;
  RTFEscapeTextInto(out, text);
  return out;
}

void FixCutEntity(std::string& text) {
  const size_t size = text.size();
  const size_t stop = size > 5 ? size - 5 : 0;
  for (size_t i = size; i-- > stop;) {
    if (text[i] == ';') return;
    if (text[i] != '&') continue;
    const char kind = i + 1 < size ? text[i + 1] : '\0';
    text.resize(i);
    if (kind == 'a')
      text += "&amp;";
    else if (kind == 'l')
      text += "&lt;";
    else if (kind == 'n')
      text += "&nbsp;";
    return;
  }
}

void RemoveAttribute(std::string& text, const std::string& name) {
  const std::string pattern = AnsiUpperCase(name + "=\"");
  std::string upper = AnsiUpperCase(text);
  std::string out;
  size_t from = 0;
  for (size_t at = upper.find(pattern); at != std::string::npos; at = upper.find(pattern, from)) {
    out.append(text, from, at - from);
    const size_t close = text.find('"', at + pattern.size());
    from = close == std::string::npos ? text.size() : close + 1;
  }
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

void GetLineBreakMarkup(TRepType type, bool allowed, bool& markup, std::string& lineBreak,
                        bool& isHtml) {
  markup = allowed &&
           (type == rtHTML || type == rtRTF || type == rtHExcel || type == rtFlatODS);
  isHtml = markup && type != rtFlatODS;
  lineBreak = !markup ? std::string() : isHtml ? "<br/>" : "</text:p><text:p>";
}

// ---- Cells ----------------------------------------------------------------------

namespace {

// Markup is written straight into room the string was given (PutPiece): a
// cell is a dozen short pieces, and stores into the room cost less than
// appends.

// An HTML cell: "<td", the class of the style (none for the style "td"),
// the attributes, ">" and the text, or "<BR>" for a text of blanks when
// blankAsBreak is set.
void PutHtmlCell(std::string& out, const std::string& text, const std::string& attributes,
                 const TRepStyle& style, bool blankAsBreak) {
  static constexpr std::string_view kBreak = "<BR>"sv;
  const bool named = style.Name != "td"sv;
  const bool asBreak = blankAsBreak && IsBlankCellText(text);
  const size_t room = 3 + 7 + style.Name.size() + 1 + attributes.size() + 1 +
                      std::max(text.size(), kBreak.size());
  const size_t start = out.size();
  out.resize(start + room);
  char* put = PutPiece(out.data() + start, "<td"sv);
  if (named) {
    put = PutPiece(put, " class="sv);
    put = PutPiece(put, style.Name);
  }
  if (!attributes.empty()) {
    *put++ = ' ';
    put = PutPiece(put, attributes);
  }
  *put++ = '>';
  put = PutPiece(put, asBreak ? kBreak : std::string_view(text));
  out.resize(static_cast<size_t>(put - out.data()));
}

// The typed-value attributes of a value type: the type, and the value's
// attribute up to its opening quote.
bool OdsValueAttr(std::int32_t valueType, std::string_view& type, std::string_view& value) {
  switch (valueType) {
    case 5:
      type = " office:value-type=\"boolean\""sv;
      value = " office:boolean-value=\""sv;
      return true;
    case 6:
      type = " office:value-type=\"float\""sv;
      value = " office:value=\""sv;
      return true;
    case 11:
      type = " office:value-type=\"date\""sv;
      value = " office:date-value=\""sv;
      return true;
    default: return false;
  }
}

std::string OdsQuoted(std::int32_t number) { return "\"" + std::to_string(number) + "\""; }

void AppendOdsCovered(std::string& out, std::int32_t count, const char* gap) {
  out += "<table:covered-table-cell";
  out += gap;
  if (count > 1) out += "table:number-columns-repeated=" + OdsQuoted(count);
  out += "/>";
}

}  // namespace

void HtmlCell(std::string& out, const std::string& text, const std::string& attributes,
              const TCellProp& props, TRepStyles& styles) {
  HtmlCellOfStyle(out, text, attributes, *styles.FindCalc(props));
}

void HtmlCellOfStyle(std::string& out, const std::string& text, const std::string& attributes,
                     const TRepStyle& style) {
  PutHtmlCell(out, text, attributes, style, true);
}

void HtmlGridCell(std::string& out, const std::string& text, const std::string& attributes,
                  const TCellProp& props, TRepStyles& styles) {
  HtmlGridCellOfStyle(out, text, attributes, *styles.FindCalc(props));
}

void HtmlGridCellOfStyle(std::string& out, const std::string& text,
                         const std::string& attributes, const TRepStyle& style) {
  PutHtmlCell(out, text, attributes, style, false);
}

void HtmlCellHead(std::string& head, const std::string& attributes, const TRepStyle& style) {
  head.clear();
  PutHtmlCell(head, std::string(), attributes, style, false);
}

void HtmlCellAfterHead(std::string& out, const std::string& head, const std::string& text,
                       bool blankAsBreak) {
  out += head;
  out += blankAsBreak && IsBlankCellText(text) ? "<BR>"sv : std::string_view(text);
}

void OdsCell(std::string& out, const std::string& text, const std::string& attributes,
             std::int32_t coveredAfter, const TCellProp& props, TRepStyles& styles,
             std::int32_t coveredBefore, bool typedValues, bool inGroupHead) {
  OdsCellOfStyle(out, text, attributes, coveredAfter, props, *styles.FindCalc(props),
                 coveredBefore, typedValues, inGroupHead);
}

void OdsCellOfStyle(std::string& out, const std::string& text, const std::string& attributes,
                    std::int32_t coveredAfter, const TCellProp& props, const TRepStyle& style,
                    std::int32_t coveredBefore, bool typedValues, bool inGroupHead) {
  OdsCellOfValue(out, text, attributes, coveredAfter, props.ValueType, props.ValueText, style,
                 coveredBefore, typedValues, inGroupHead);
}

namespace {

// The pieces of a flat ODS cell between its covered runs.
struct TOdsCellPieces {
  std::string_view StyleName;  // empty for the style "td"
  std::string_view Type, Value, ValueText;
  const std::string& Attributes;
  const std::string& Text;

  // The text in UTF-8 takes at most three bytes a byte.
  size_t Room() const;
  char* Put(char* put) const { return PutAfterHead(PutHead(put), Valued()); }
  // The opening up to the value's text, the same for every record of a
  // cell of one style and kind of value; and what follows it, the value's
  // text first when valued.
  char* PutHead(char* put) const;
  char* PutAfterHead(char* put, bool valued) const;
  // Whether the value's text is written.
  bool Valued() const { return !Type.empty() && !ValueText.empty(); }
};

constexpr std::string_view kOdsCellStart = "<table:table-cell"sv;
constexpr std::string_view kOdsCellStyle = " table:style-name=\""sv;
constexpr std::string_view kOdsCellTextStart = "><text:p>"sv;
constexpr std::string_view kOdsCellTextEnd = "</text:p></table:table-cell>"sv;
constexpr std::string_view kOdsCellEmpty = "></table:table-cell>"sv;

// Whether a text of at most 16 bytes is plain ASCII, which UTF-8 writes as
// it is: most cell texts are such numbers, dates, codes and short words.
// Words that may overlap are tested, as SameBytes compares them.
[[gnu::always_inline]] inline bool IsShortPlainText(std::string_view text) {
  const size_t n = text.size();
  if (n > 16) return false;
  const char* const p = text.data();
  if (n >= 8) {
    std::uint64_t first, last;
    std::memcpy(&first, p, 8);
    std::memcpy(&last, p + n - 8, 8);
    return ((first | last) & 0x8080808080808080u) == 0;
  }
  if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return ((first | last) & 0x80808080u) == 0;
  }
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return any < 0x80;
}

// A cell's text in windows-1251 written in UTF-8; a short plain one is
// copied without the conversion's call.
[[gnu::always_inline]] inline char* PutCellTextUtf8(char* put, const std::string& text) {
  if (IsShortPlainText(text)) return PutPiece(put, text);
  return PutCp1251AsUtf8(put, text.data(), text.size());
}

// The end of the opening tag, the text and the closing tag.
[[gnu::always_inline]] inline char* PutOdsCellText(char* put, const std::string& text) {
  if (text.empty()) return PutPiece(put, kOdsCellEmpty);
  put = PutPiece(put, kOdsCellTextStart);
  put = PutCellTextUtf8(put, text);
  return PutPiece(put, kOdsCellTextEnd);
}

size_t TOdsCellPieces::Room() const {
  return kOdsCellStart.size() + kOdsCellStyle.size() + StyleName.size() + 1 + Type.size() +
         Value.size() + ValueText.size() + 1 + 1 + Attributes.size() + kOdsCellTextStart.size() +
         3 * Text.size() + kOdsCellTextEnd.size();
}

char* TOdsCellPieces::PutHead(char* put) const {
  put = PutPiece(put, kOdsCellStart);
  if (!StyleName.empty()) {
    put = PutPiece(put, kOdsCellStyle);
    put = PutPiece(put, StyleName);
    *put++ = '"';
  }
  if (!Type.empty()) {
    put = PutPiece(put, Type);
    if (!ValueText.empty()) put = PutPiece(put, Value);
  }
  return put;
}

[[gnu::always_inline]] inline char* TOdsCellPieces::PutAfterHead(char* put, bool valued) const {
  if (valued) {
    put = PutPiece(put, ValueText);
    *put++ = '"';
  }
  if (!Attributes.empty()) {
    *put++ = ' ';
    put = PutPiece(put, Attributes);
  }
  return PutOdsCellText(put, Text);
}

TOdsCellPieces OdsCellPiecesOf(const std::string& text, const std::string& attributes,
                               std::int32_t valueType, std::string_view valueText,
                               const TRepStyle& style, bool typedValues, bool inGroupHead) {
  TOdsCellPieces cell{{}, {}, {}, {}, attributes, text};
  if (style.Name != "td"sv) cell.StyleName = style.Name;
  if (typedValues && valueType != 0 && !inGroupHead &&
      OdsValueAttr(valueType, cell.Type, cell.Value))
    cell.ValueText = valueText;
  return cell;
}

}  // namespace

void OdsCellOfValue(std::string& out, const std::string& text, const std::string& attributes,
                    std::int32_t coveredAfter, std::int32_t valueType,
                    std::string_view valueText, const TRepStyle& style,
                    std::int32_t coveredBefore, bool typedValues, bool inGroupHead) {
  // The covered run before the cell keeps its blank even without a count,
  // as documents written so far spell it.
  if (coveredBefore > 0) AppendOdsCovered(out, coveredBefore, " ");
  const TOdsCellPieces cell =
      OdsCellPiecesOf(text, attributes, valueType, valueText, style, typedValues, inGroupHead);
  // A cell of usual size is put together on the stack and appended in one
  // copy; room made in the string itself would be cleared first.
  constexpr size_t kStackRoom = 512;
  const size_t room = cell.Room();
  if (room <= kStackRoom) {
    char put[kStackRoom];
    out.append(put, static_cast<size_t>(cell.Put(put) - put));
  } else {
    const size_t start = out.size();
    out.resize(start + room);
    out.resize(static_cast<size_t>(cell.Put(out.data() + start) - out.data()));
  }
  if (coveredAfter > 0) AppendOdsCovered(out, coveredAfter, coveredAfter > 1 ? " " : "");
}

void TGridCellBuffer::Add(const std::string& text, const std::string& attributes,
                         std::int32_t coveredAfter, std::int32_t valueType,
                         std::string_view valueText, const TRepStyle& style,
                         std::int32_t coveredBefore, bool typedValues, bool inGroupHead) {
  if (coveredBefore <= 0 && coveredAfter <= 0) {
    const TOdsCellPieces cell =
        OdsCellPiecesOf(text, attributes, valueType, valueText, style, typedValues, inGroupHead);
    FEnd = static_cast<size_t>(cell.Put(Room(cell.Room())) - FOut.data());
    return;
  }
  Flush();
  OdsCellOfValue(FOut, text, attributes, coveredAfter, valueType, valueText, style, coveredBefore,
                 typedValues, inGroupHead);
}

bool OdsCellHead(std::string& head, std::int32_t valueType, bool valued, const TRepStyle& style,
                 bool typedValues, bool inGroupHead) {
  static const std::string kNone;
  const TOdsCellPieces cell = OdsCellPiecesOf(kNone, kNone, valueType, valued ? "0"sv : ""sv,
                                              style, typedValues, inGroupHead);
  constexpr size_t kRoom = kOdsCellStart.size() + kOdsCellStyle.size() + 1 + 64;
  const size_t room = kRoom + cell.StyleName.size();
  head.resize(room);
  head.resize(static_cast<size_t>(cell.PutHead(head.data()) - head.data()));
  return cell.Valued();
}

void TGridCellBuffer::Grow(size_t size) {
  if (FFlushed) {
    FEnd = FOut.size();
    FFlushed = false;
  }
  if (FEnd + size > FOut.size()) FOut.resize(FEnd + size);
}

namespace {

// What follows a kept flat ODS cell opening up to the cell's text: the
// value's text and its closing quote when valued.
[[gnu::always_inline]] inline char* PutOdsValueText(char* put, bool valued,
                                                    std::string_view valueText) {
  if (!valued) return put;
  put = PutPiece(put, valueText);
  *put++ = '"';
  return put;
}

}  // namespace

std::string_view TGridCellBuffer::AddAfterHead(const std::string& head, bool valued,
                                               std::string_view valueText,
                                               const std::string& text) {
  const size_t room = head.size() + valueText.size() + 1 + kOdsCellTextStart.size() +
                      3 * text.size() + kOdsCellTextEnd.size();
  char* put = PutOdsValueText(PutPiece(Room(room), head), valued, valueText);
  if (text.empty()) {
    FEnd = static_cast<size_t>(PutPiece(put, kOdsCellEmpty) - FOut.data());
    return {};
  }
  char* const utf8 = PutPiece(put, kOdsCellTextStart);
  put = PutCellTextUtf8(utf8, text);
  const std::string_view written(utf8, static_cast<size_t>(put - utf8));
  FEnd = static_cast<size_t>(PutPiece(put, kOdsCellTextEnd) - FOut.data());
  return written;
}

void TGridCellBuffer::AddAfterHeadUtf8(const std::string& head, bool valued,
                                       std::string_view valueText, std::string_view utf8Text) {
  const size_t room = head.size() + valueText.size() + 1 + kOdsCellTextStart.size() +
                      utf8Text.size() + kOdsCellTextEnd.size();
  char* put = PutOdsValueText(PutPiece(Room(room), head), valued, valueText);
  if (utf8Text.empty()) {
    FEnd = static_cast<size_t>(PutPiece(put, kOdsCellEmpty) - FOut.data());
    return;
  }
  put = PutPiece(put, kOdsCellTextStart);
  put = PutPiece(put, utf8Text);
  FEnd = static_cast<size_t>(PutPiece(put, kOdsCellTextEnd) - FOut.data());
}

void TGridCellBuffer::Flush() {
  if (FFlushed) return;
  FOut.resize(FEnd);
  FFlushed = true;
  FEnd = kAfterFlush;
}

namespace {

// The RTF words of a cell are put together in a buffer and appended once:
// a report writes them for every cell of every row.
char* PutRtfWord(char* put, std::string_view word) {
  std::memcpy(put, word.data(), word.size());
  return put + word.size();
}

char* PutRtfInt(char* put, std::int32_t value) {
  return std::to_chars(put, put + 12, value).ptr;
}

}  // namespace

char* PutRTFFontNumberMarkup(char* put, std::int32_t number, std::int32_t size,
                             std::int32_t style) {
  if (style & 1) put = PutRtfWord(put, "\\b"sv);
  if (style & 2) put = PutRtfWord(put, "\\i"sv);
  if (style & 8) put = PutRtfWord(put, "\\ul"sv);
  put = PutRtfWord(put, "\\f"sv);
  if (number >= 0) put = PutRtfInt(put, number);
  put = PutRtfWord(put, "\\fs"sv);
  return PutRtfInt(put, size);
}

char* PutRTFFontMarkup(char* put, const TTextSizes& sizes, const std::string& fontName,
                       std::int32_t size, std::int32_t style) {
  return PutRTFFontNumberMarkup(put, sizes.FontNumberOfName(fontName), size, style);
}

void RTFFontMarkup(const TTextSizes& sizes, std::string& out, const std::string& fontName,
                   std::int32_t size, std::int32_t style) {
  char text[kRTFFontMarkupRoom];
  const char* const end = PutRTFFontMarkup(text, sizes, fontName, size, style);
  out.append(text, static_cast<size_t>(end - text));
}

char* PutRTFCellIndents(char* put, const std::array<std::int16_t, 4>& margins) {
  static constexpr std::string_view words[4] = {"\\li"sv, "\\sb"sv, "\\ri"sv, "\\sa"sv};
  if (margins[0] <= 0 && margins[1] <= 0 && margins[2] <= 0 && margins[3] <= 0) return put;
  for (int side = 0; side < 4; ++side) {
    if (margins[side] <= 0) continue;
    put = PutRtfWord(put, words[side]);
    put = PutRtfInt(put, margins[side]);
  }
  *put++ = ' ';
  return put;
}

void RTFCellIndents(std::string& out, const std::array<std::int16_t, 4>& margins) {
  char text[kRTFCellIndentsRoom];
  const char* const end = PutRTFCellIndents(text, margins);
  out.append(text, static_cast<size_t>(end - text));
}

// ---- Paragraph and page words ---------------------------------------------------

void HtmlAlignTag(std::string& out, const std::string& word) {
  if (word.empty()) return;
  switch (UpCase(word[0])) {
    case 'C': out += "<Center>"; break;
    case 'R': out += "<p Align=Right>"; break;
    default: out += "<p Align=Left>"; break;
  }
}

void RTFParagraphAlign(std::string& out, const std::string& word) {
  if (word.empty()) return;
  switch (UpCase(word[0])) {
    case 'C': out += "\\qc "; break;
    case 'J': out += "\\qj "; break;
    case 'R': out += "\\qr "; break;
    default: out += "\\ql "; break;
  }
}

void RTFPageMarginWord(std::string& out, const std::string& side, std::int32_t twips) {
  if (twips >= 0) out += "\\marg" + side + std::to_string(twips);
}

void RTFHeaderWord(std::string& out, const std::string& word, std::int32_t distance,
                   const std::string& text) {
  if (distance >= 0) out += "\\" + word + "y" + std::to_string(distance);
  if (!text.empty()) out += "{\\" + word + " " + text + "\\par}";
}

// ---- Inline styles --------------------------------------------------------------

namespace {

bool IsStyleLettersWord(const std::string& word) {
  for (const char c : word)
    if (UpCase(c) != 'B' && UpCase(c) != 'I' && UpCase(c) != 'U') return false;
  return !word.empty();
}

std::int32_t StyleBitsOfLetters(const std::string& word) {
  std::int32_t bits = 0;
  for (const char c : word) bits |= UpCase(c) == 'B' ? 1 : UpCase(c) == 'I' ? 2 : 8;
  return bits;
}

void ApplyInlineStyleWord(TCellProp& props, const std::string& word) {
  double points = 0;
  if (word[0] == '$')
    props.FontColor = ColorByName(word);
  else if (TryStrToFloat(word, points, TFormatSettings{}))
    props.FontSize = static_cast<std::int32_t>(std::lround(points * 2));
  else if (IsStyleLettersWord(word))
    SetCellFontStyleBits(props, StyleBitsOfLetters(word));
  else
    props.FontColor = ColorByName(word);
}

// Reads the words alone; whether there was one.
bool ReadInlineStyleWords(TCellProp& props, const std::string& words) {
  props = DefaultCellProp;
  props.FontColor = NoColor;
  bool given = false;
  size_t i = 0;
  while (i < words.size()) {
    if (words[i] == ' ') {
      ++i;
      continue;
    }
    given = true;
    if (words[i] == '\'') {
      const size_t close = words.find('\'', i + 1);
      const size_t end = close == std::string::npos ? words.size() : close;
      props.FontName = words.substr(i + 1, end - i - 1);
      i = close == std::string::npos ? words.size() : close + 1;
      continue;
    }
    size_t end = words.find(' ', i);
    if (end == std::string::npos) end = words.size();
    ApplyInlineStyleWord(props, words.substr(i, end - i));
    i = end;
  }
  return given;
}

void AppendRTFStyleWords(std::string& out, const TCellProp& props) {
  if (!props.StyleGiven) return;
  if (props.FontStyle & 1) out += "\\b";
  if (props.FontStyle & 2) out += "\\i";
  if (props.FontStyle & 8) out += "\\ul";
}

}  // namespace

bool ParseInlineStyle(TCellProp& props, const std::string& words, bool registerStyle,
                      TRepColors* colors, TTextSizes* sizes, TRepStyles* textStyles,
                      TRepType type, std::string& styleName) {
  styleName.clear();
  if (!ReadInlineStyleWords(props, words)) return false;
  if (!registerStyle) return true;
  if (type == rtRTF) {
    if (colors && props.FontColor != NoColor) colors->FindOrAdd(props.FontColor);
    if (sizes && !props.FontName.empty()) {
      const bool measured = props.FontSize > 0 && props.StyleGiven;
      sizes->FindOrAdd(props.FontName, props.FontSize, props.FontStyle, !measured, false);
    }
  } else if (type == rtFlatODS && textStyles) {
    styleName = textStyles->AddCalc(props, "t")->Name;
  }
  return true;
}

void StyledTextMarkup(std::string& out, const std::string& words, const std::string& text,
                      bool registerStyle, TRepStyles* textStyles, TRepType type) {
  TCellProp props;
  std::string styleName;
  if (!ParseInlineStyle(props, words, registerStyle, nullptr, nullptr, textStyles, type,
                        styleName)) {
    out = text;
    return;
  }
  if (type == rtFlatODS) {
    out = "<text:span text:style-name=\"" + styleName + "\">" + text + "</text:span>";
    return;
  }
  out = "<span style=\"";
  if (props.FontColor != NoColor) out += "color:#" + ColorToHexRGB(props.FontColor) + ";";
  if (!props.FontName.empty()) out += "font-family:" + CssFontName(props.FontName) + ";";
  if (props.FontSize > 0) out += "font-size:" + std::to_string(props.FontSize / 2) + "pt;";
  out += "\">";
  std::string closing;
  if (props.StyleGiven) {
    if (props.FontStyle & 1) out += "<b>", closing = "</b>" + closing;
    if (props.FontStyle & 2) out += "<i>", closing = "</i>" + closing;
    if (props.FontStyle & 8) out += "<u>", closing = "</u>" + closing;
  }
  out += text + closing + "</span>";
}

void StyledTextRTF(std::string& out, const std::string& words, const std::string& text,
                   bool registerStyle, TRepColors& colors, TTextSizes& sizes) {
  TCellProp props;
  std::string styleName;
  if (!ParseInlineStyle(props, words, registerStyle, &colors, &sizes, nullptr, rtRTF,
                        styleName)) {
    out = text;
    return;
  }
  out = "{";
  AppendRTFStyleWords(out, props);
  if (!props.FontName.empty()) out += "\\f" + sizes.FontIndexRTF(props.FontName);
  if (props.FontSize > 0) out += "\\fs" + std::to_string(props.FontSize);
  if (props.FontColor != NoColor) colors.AppendColorRef(out, props.FontColor);
  out += " " + RTFEscapeText(text) + "}";
}

void StyledTextRTFLocal(std::string& out, const std::string& words, const std::string& text,
                        const std::vector<std::int32_t>& colors,
                        const std::vector<std::string>& fontNames, std::int32_t highestFontIndex,
                        std::int32_t& newColor, std::string& newFontName) {
  newColor = NoColor;
  newFontName.clear();
  TCellProp props;
  if (!ReadInlineStyleWords(props, words)) {
    out = text;
    return;
  }
  out = "{";
  AppendRTFStyleWords(out, props);
  if (!props.FontName.empty()) {
    const auto it = std::find(fontNames.begin(), fontNames.end(), props.FontName);
    std::int32_t number = static_cast<std::int32_t>(it - fontNames.begin());
    if (it == fontNames.end()) {
      number = highestFontIndex + 1;
      newFontName = props.FontName;
    }
    out += "\\f" + std::to_string(number);
  }
  if (props.FontSize > 0) out += "\\fs" + std::to_string(props.FontSize);
  if (props.FontColor != NoColor) {
    const auto it = std::find(colors.begin(), colors.end(), props.FontColor);
    if (it == colors.end()) newColor = props.FontColor;
    out += "\\cf" + std::to_string(it - colors.begin());
  }
  out += " " + RTFEscapeText(text) + "}";
}

namespace {

void InitializeQelLirnCellMarkup() {
  TLirnServices& services = LirnServices();
  services.HTMLEscapeText = &HTMLEscapeTextInto;
  services.RTFEscapeText = &RTFEscapeTextInto;
  // Cell texts always allow markup; the HTML kinds also keep their blanks
  // as no-break spaces.
  services.GetLineBreakMarkup = [](TRF* run, bool& escape, std::string& lineBreak,
                                   bool& blankAsNbsp) {
    GetLineBreakMarkup(run->FRepType, true, escape, lineBreak, blankAsNbsp);
  };
}

[[maybe_unused]] const bool qelLirnCellMarkupRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_CellMarkup", &InitializeQelLirnCellMarkup, nullptr});

}  // namespace

}  // namespace qel
