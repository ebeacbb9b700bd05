#include "report/output/qelLirn_RowWriters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inplace.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_Values.h"
#include "report/output/qelLirn_CellFormats.h"
#include "report/output/qelLirn_CellMarkup.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

using namespace std::string_view_literals;

namespace {

void AppendInt(std::string& out, std::int64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<size_t>(end.ptr - digits));
}

// The columns a cell spans on its page; a range past the page ends at its
// last column.
[[gnu::always_inline]] inline std::int32_t ColumnsOf(const TVirRow& row, const TVirCell& cell) {
  // A cell of one column, as most are, is one on any page.
  if (cell.LastCol <= cell.FirstCol) return 1;
  std::int32_t last = cell.LastCol;
  if (row.ColCount() > 0) last = std::min(last, row.ColCount() - 1);
  return std::max(last - cell.FirstCol + 1, 1);
}

// The style of the record: the one the cell had at its last write while it
// still makes the same style, else the first of the styles. Inline, the
// search apart: it is asked for every cell written.
const TRepStyle& FindCellStyle(TVirRow& row, TVirCell& cell, const TCellProp& props) {
  const TRepStyle* style = row.Styles->FindCalc(props);
  cell.Style = style;
  cell.StyleStamp = row.Styles->MemberStamp();
  return *style;
}

[[gnu::always_inline]] inline const TRepStyle& CellStyle(TVirRow& row, TVirCell& cell,
                                                         const TCellProp& props) {
  if (cell.StyleStamp == row.Styles->MemberStamp()) {
    const TRepStyle* style = cell.Style;
    if (style->Kind == rstCalc && CellPropsEqual(style->Props, props)) return *style;
  }
  return FindCellStyle(row, cell, props);
}

// Whether the head the cell keeps was made for the style the cell has just
// found (CellStyle): the same member of the row's styles while no member
// has left them since (their stamp then is the one kept), and so of the
// same name, which a style keeps from its making.
[[gnu::always_inline]] inline bool HeadStyleKept(const TVirCell& cell, const TRepStyle& style,
                                                 const TVirCell::THeadStyle& kept) {
  return kept.Style == &style && kept.Stamp == cell.StyleStamp;
}

// The cell's opening tag for the style and the attributes, made again only
// when they changed since the cell's last write: a body row written record
// after record opens its cells the same way every time.
[[gnu::always_inline]] inline const std::string& CellHtmlHead(TVirCell& cell,
                                                             const TRepStyle& style,
                                                             std::string_view attributes) {
  if (!HeadStyleKept(cell, style, cell.HtmlHeadStyle) ||
      !SameBytes(attributes, cell.HtmlHeadAttributes)) {
    HtmlCellHead(cell.HtmlHead, std::string(attributes), style);
    cell.HtmlHeadStyle = {&style, cell.StyleStamp};
    cell.HtmlHeadAttributes = attributes;
  }
  return cell.HtmlHead;
}

// The opening of the cell's flat ODS markup, made again only when its style
// or its kind of value changed since the cell's last write: a body row
// written record after record opens its cells the same way every time.
const std::string& CellOdsHead(TVirCell& cell, const TRepStyle& style, std::int32_t valueType,
                               bool hasValueText, bool typedValues, bool inGroupHead,
                               bool& valued) {
  const std::int64_t kind = static_cast<std::int64_t>(valueType) * 8 + (hasValueText ? 4 : 0) +
                            (typedValues ? 2 : 0) + (inGroupHead ? 1 : 0);
  if (kind != cell.OdsHeadKind || !HeadStyleKept(cell, style, cell.OdsHeadStyle)) {
    cell.OdsHeadValued =
        OdsCellHead(cell.OdsHead, valueType, hasValueText, style, typedValues, inGroupHead);
    cell.OdsHeadKind = kind;
    cell.OdsHeadStyle = {&style, cell.StyleStamp};
  }
  valued = cell.OdsHeadValued;
  return cell.OdsHead;
}

// A spanning cell is written in the first row of its span and afterwards
// only counted, a row's levels at a time.
void CountSpanningWrite(const TVirRow& row, TVirCell& cell) {
  if (cell.Spans()) cell.PartsWritten += row.LevelCount + 1;
}

}  // namespace

void HtmlRowStart(std::string& out, bool hidden, std::int32_t outlineLevel) {
  out += hidden ? "<tr style='display:none;" : "<tr";
  if (outlineLevel > 0) {
    if (!hidden) out += " style='";
    out += "mso-outline-level:";
    AppendInt(out, outlineLevel);
    out += ';';
  }
  if (hidden || outlineLevel > 0) out += '\'';
  out += '>';
}

void ColSpanAttr(std::string& out, bool ods, std::int32_t count) {
  out += ods ? "table:number-columns-spanned=\"" : "ColSpan=";
  AppendInt(out, count);
  if (ods) out += '"';
}

void RowSpanAttr(std::string& out, bool ods, std::int32_t count) {
  out += ods ? "table:number-rows-spanned=\"" : "RowSpan=";
  AppendInt(out, count);
  if (ods) out += '"';
}

// ---- HTML rows --------------------------------------------------------------------

namespace {

constexpr std::string_view kHtmlBlankCell = "<BR>"sv;
// Every line a row opens is closed, its last cell with it: a spreadsheet's
// HTML import runs a line left open into the next one.
constexpr std::string_view kHtmlLineEnd = "</tr>"sv;
constexpr std::string_view kHtmlCellLineEnd = "</td></tr>"sv;

// The opening of the row's lines, kept by the row while its look stays.
const std::string& HtmlRowStartOf(TVirRow& row) {
  if (row.HtmlRowStart.empty() || row.HtmlRowStartHidden != row.Hidden ||
      row.HtmlRowStartOutline != row.OutlineLevel) {
    row.HtmlRowStart.clear();
    HtmlRowStart(row.HtmlRowStart, row.Hidden, row.OutlineLevel);
    row.HtmlRowStartHidden = row.Hidden;
    row.HtmlRowStartOutline = row.OutlineLevel;
  }
  return row.HtmlRowStart;
}

// The lines of an HTML row as they are opened and closed: the end of the
// line open, if any, goes before the next one starts and after the last.
struct THtmlLines {
  bool Open = false;
  bool HasCell = false;
  std::string_view End() const {
    if (!Open) return {};
    return HasCell ? kHtmlCellLineEnd : kHtmlLineEnd;
  }
  // What starting one more line adds besides its start tag.
  std::string_view Start() {
    const std::string_view end = End();
    Open = true;
    HasCell = false;
    return end;
  }
};

// The cell's opening tag and text, or "<BR>" for a text of blanks; a cell
// that spans rows is written in the first of them only.
void PutHtmlCell(TVirRow& row, TVirCell& cell, TGridCellBuffer& put) {
  std::string& attributes = row.Scratch;
  attributes.clear();
  if (ColumnsOf(row, cell) > 1) ColSpanAttr(attributes, false, ColumnsOf(row, cell));
  const std::int32_t rows = CellRowSpan(row, cell);
  if (rows > 1) {
    if (!attributes.empty()) attributes += ' ';
    RowSpanAttr(attributes, false, rows);
  }
  const TRepStyle& style = CellStyle(row, cell, cell.CellProps());
  const std::string& text = cell.CellText();
  put.AddHtml(CellHtmlHead(cell, style, attributes),
              IsBlankCellText(text) ? kHtmlBlankCell : std::string_view(text));
}

}  // namespace

// The row is written in one pass over the line the row's buffer held
// before (see TGridCellBuffer): a body row is written for every record, and
// writing over room the string has costs less than growing it piece by
// piece or sizing it first.
void WriteHtmlRow(TVirRow& row, std::string& out) {
  const std::string& rowStart = HtmlRowStartOf(row);
  std::int32_t level = -1;
  THtmlLines lines;
  TGridCellBuffer put(out, TGridCellBuffer::TOverwrite{});
  const int count = row.CellCount();
  for (int i = 0; i < count; ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    for (std::int32_t n = cell.FirstLevel - level; n > 0; --n) {
      put.AddPiece(lines.Start());
      put.AddPiece(rowStart);
    }
    level = std::max(level, cell.FirstLevel);
    if (cell.PartsWritten < 1) {
      PutHtmlCell(row, cell, put);
      lines.HasCell = true;
    }
    CountSpanningWrite(row, cell);
  }
  put.AddPiece(lines.End());
}

// ---- Typed values -----------------------------------------------------------------

namespace {

// The settings of numbers with "." decimals, made once: the writers
// convert a number for every typed cell.
const TFormatSettings& TypedValueSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings dot = DefaultFormatSettings();
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    return dot;
  }();
  return settings;
}

// A whole number put as to_chars puts it, those below 100 by their digit
// pair without its call: typed cells are mostly small counts and amounts.
char* PutWhole(char* put, char* end, std::int64_t value) {
  if (value >= 0 && value < 100) {
    if (value < 10) {
      *put = static_cast<char>('0' + value);
      return put + 1;
    }
    return PutTwoDigits(put, static_cast<unsigned>(value));
  }
  return std::to_chars(put, end, value).ptr;
}

// A number with at most six decimals, as money and most measures are, is
// the decimal m / 10^k that reads back as the same double; with at most 15
// digits that is also what the general format rounds it to, so it is
// written straight, without the general conversion. One rounding to
// millionths finds it: below 10^9 the product is within a quarter of the
// integer it stands for, so the decimal reads back at six places exactly
// when it does at its own number k of places, and k is six less the
// trailing zeros. Nil leaves the number to the general format.
char* PutShortDecimalDot(char* put, double value) {
  constexpr std::int64_t kScale = 1000000;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-3 && magnitude < 1e9)) return nullptr;
  // Below 2^52 adding a half is exact, so the cast rounds half up as
  // llround does for a positive number, without its call.
  const auto scaled = static_cast<std::int64_t>(magnitude * static_cast<double>(kScale) + 0.5);
  if (static_cast<double>(scaled) / static_cast<double>(kScale) != magnitude) return nullptr;
  std::int64_t fraction = scaled % kScale;
  std::int64_t scale = kScale;
  // The trailing zeros go, at most five of the six: a whole number keeps
  // one decimal, as the shortest form read back has. Three, then two or
  // one, take any count from 0 to 5 in at most three tests.
  if (fraction % 1000 == 0) {
    fraction /= 1000;
    scale /= 1000;
  }
  if (fraction % 100 == 0) {
    fraction /= 100;
    scale /= 100;
  } else if (fraction % 10 == 0) {
    fraction /= 10;
    scale /= 10;
  }
  if (value < 0) *put++ = '-';
  put = PutWhole(put, put + 20, scaled / kScale);
  *put++ = '.';
  for (std::int64_t digit = scale / 10; digit > fraction && digit > 1; digit /= 10) *put++ = '0';
  return PutWhole(put, put + 20, fraction);
}

// Integers are written digit by digit; other numbers in the general
// format with "." decimals.
char* PutNumberDot(char* put, char* end, double value) {
  if (std::fabs(value) < 1e15) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return PutWhole(put, end, whole);
  }
  if (char* const shortEnd = PutShortDecimalDot(put, value)) return shortEnd;
  // Under "." decimals the cell's own text of the value is the same, most
  // likely made just before.
  const auto putGeneral = [put, end](const std::string& general) {
    const size_t size = std::min(general.size(), static_cast<size_t>(end - put));
    std::memcpy(put, general.data(), size);
    return put + size;
  };
  if (DefaultFormatSettings().DecimalSeparator == '.') return putGeneral(GeneralFloatText(value));
  return putGeneral(FloatToStr(value, TypedValueSettings()));
}

// An amount of money of at most 15 digits is written from its own digits,
// which are what its double would give, without making the double.
char* PutNumberDot(char* put, char* end, const Variant& value) {
  const Variant& held = value.Deref();
  if (held.VarType() == varCurrency) {
    const Currency amount = Currency::FromRaw(held.RawInt64());
    if (CurrShowsAsItsDouble(amount)) return PutCurrDigits(put, amount, '.');
  }
  return PutNumberDot(put, end, NumberOf(value));
}

// A number's typed value: the digits its cell's text kept of this value,
// else made of the value.
char* PutTypedNumber(char* put, char* end, const TCol& col, const Variant& value) {
  const TValueDigits* kept = KeptValueDigits(col, value);
  if (!kept || end - put < static_cast<std::ptrdiff_t>(TValueDigits::kRoom))
    return PutNumberDot(put, end, value);
  std::memcpy(put, kept->Text.data(), TValueDigits::kRoom);
  return put + kept->Size;
}

// Whether the date has a time of day: it is not a whole number. From 2^52
// on every double is whole; below, the cast takes the whole part without
// a call.
bool HasTimeOfDay(double date) {
  if (std::fabs(date) < 4503599627370496.0)
    return date != static_cast<double>(static_cast<std::int64_t>(date));
  return date != date;  // not a number
}

// "yyyy-mm-dd", and "Thh:nn:ss" when the time of day is not 0.
char* PutIsoDateTime(char* put, double date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  put = PutTwoDigits(put, year / 100);
  put = PutTwoDigits(put, year % 100);
  *put++ = '-';
  put = PutTwoDigits(put, month);
  *put++ = '-';
  put = PutTwoDigits(put, day);
  if (HasTimeOfDay(date)) {
    Word hour, minute, second, msec;
    DecodeTime(date, hour, minute, second, msec);
    *put++ = 'T';
    put = PutTwoDigits(put, hour);
    *put++ = ':';
    put = PutTwoDigits(put, minute);
    *put++ = ':';
    put = PutTwoDigits(put, second);
  }
  return put;
}

// The basic type of the column's field, which tells whether its cells have
// a typed value.
TFieldType BasicTypeOf(const TCol& col) {
  return col.FieldType >= 0 && col.FieldType < FieldTypeCount ? BasicFieldTypes[col.FieldType]
                                                              : ftUnknown;
}

// Whether PutTypedValue may find a typed value for the column: the types
// its switch knows.
bool MayHaveTypedValue(const TCol* col) {
  if (!col) return false;
  const TFieldType basic = BasicTypeOf(*col);
  return basic == ftInteger || basic == ftFloat || basic == ftBoolean || basic == ftDateTime;
}

}  // namespace

std::int32_t PutTypedValue(TTypedValueText& text, const TCol* col) {
  text.Size = 0;
  if (!col) return 0;
  const Variant& value = *col->CurValue;
  if (value.IsNull() || value.IsEmpty()) return 0;
  const TFieldType basic = BasicTypeOf(*col);
  char* const start = text.Text.data();
  char* end = start;
  std::int32_t type = 0;
  switch (basic) {
    case ftInteger:
    case ftFloat:
      type = 6;
      end = PutTypedNumber(start, start + text.Text.size(), *col, value);
      break;
    case ftBoolean: {
      // OpenDocument takes a Boolean as "true" or "false", never a number.
      type = 5;
      const std::string_view word = value.AsBoolean() ? "true"sv : "false"sv;
      end = std::copy(word.begin(), word.end(), start);
      break;
    }
    case ftDateTime:
      type = 11;
      end = PutIsoDateTime(start, NumberOf(value));
      break;
    default: break;
  }
  text.Size = static_cast<size_t>(end - start);
  return type;
}

void SetTypedValue(TCellProp& props, const TCol* col) {
  TTypedValueText text;
  props.ValueType = PutTypedValue(text, col);
  props.ValueText.assign(text.View());
}

// ---- Excel-HTML and flat ODS grid rows ---------------------------------------------

namespace {

enum TGridPlace { gpNone, gpWhole, gpFirst, gpMiddle, gpLast };

bool SplitsByType(TCellSplitType kind) { return kind == cstBreak || kind == cstWrap; }

bool CellSplits(const TVirCell& cell) {
  if (cell.Continuing()) return false;
  return cell.SplitAllowed || SplitsByType(cell.CellProps().SplitType);
}

// A value is never cut into grid rows by the split width: it would read as
// two values.
void SplitGridCell(TVirCell& cell) {
  const TCellProp& props = cell.CellProps();
  cell.Lines.Clear();
  const std::int32_t width = KeepsTextWhole(cell) ? 0 : props.SplitWidth;
  SplitToList(&cell.Lines, cell.CellText(), "<BR>", props.SplitType, width);
  cell.Split = cell.Lines.Count() > 1;
  cell.LineCount = std::max(cell.Lines.Count() - 1, 0);
}

// Cells whose pieces need more grid rows than they cover push the cells
// below them down and stretch the cells beside them.
void GrowGridRows(TVirRow& row) {
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& tall = row.Cell(i);
    if (!tall.Visible) continue;
    const std::int32_t grow = tall.LineCount - (tall.GridLast - tall.GridFirst);
    if (grow <= 0) continue;
    const std::int32_t last = tall.GridLast;
    for (int j = 0; j < row.CellCount(); ++j) {
      TVirCell& other = row.Cell(j);
      if (!other.Visible) continue;
      if (other.GridFirst > last) other.GridFirst += grow;
      if (other.GridLast >= last) other.GridLast += grow;
    }
  }
}

void PlaceGridCellText(TVirCell& cell) {
  if (cell.Continuing()) return;
  const std::int32_t room = cell.Spans() ? cell.SpanRows - cell.LineCount - 1
                                         : cell.GridLast - cell.GridFirst - cell.LineCount;
  switch (cell.CellProps().VAlign) {
    case vaTop: cell.VOffset = 0; break;
    case vaMiddle: cell.VOffset = room >= 0 ? room / 2 : -((1 - room) / 2); break;
    default: cell.VOffset = room; break;
  }
  cell.VOffset = std::max(cell.VOffset, 0);
}

void FitSpanningGridCell(TVirCell& cell) {
  const bool firstPart = cell.PartsWritten == 0;
  cell.LineCount = cell.GridLast - cell.GridFirst - cell.VOffset;
  cell.Overflow = 0;
  if (cell.Split)
    cell.LineCount = std::min(cell.LineCount, cell.Lines.Count() - 1);
  else if (!firstPart)
    cell.LineCount = -1;
  if (firstPart && cell.LineCount < 0) {
    cell.LineCount = 0;
    cell.Overflow = 1;
  }
}

void PrepareGridCells(TVirRow& row) {
  bool grows = false;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    cell.GridFirst = cell.FirstLevel;
    cell.GridLast = cell.Spans() ? row.LevelCount : cell.FirstLevel + CellRowSpan(row, cell) - 1;
    if (CellSplits(cell)) {
      SplitGridCell(cell);
    } else {
      cell.LineCount = 0;
      if (!cell.Continuing()) {
        cell.Split = false;
        cell.Lines.Clear();
      }
    }
    grows = grows || cell.LineCount > 0;
  }
  if (grows) GrowGridRows(row);
  std::int32_t used = -1;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    PlaceGridCellText(cell);
    used = std::max<std::int32_t>(used, 0);
    if (!cell.Spans()) used = std::max(used, cell.GridLast);
  }
  row.UsedGridRows = static_cast<std::int16_t>(std::clamp<std::int32_t>(used, -1, INT16_MAX));
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (cell.Visible && cell.Spans()) FitSpanningGridCell(cell);
  }
}

// Most body rows are one grid row of cells that neither split nor span:
// they are written in their order, without the grid's bookkeeping. Such a
// row is prepared as PrepareGridCells would, in the pass that looks at its
// cells; false for any other row, whose cells PrepareGridCells then sets
// anew, every field set here among them.
bool PreparePlainGridRow(TVirRow& row) {
  if (row.LevelCount != 0) return false;
  std::int32_t used = -1;
  const int count = row.CellCount();
  for (int i = 0; i < count; ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    // Not spanning, the cell is not continuing either.
    if (cell.Spans() || cell.FirstLevel != 0 || cell.SplitAllowed ||
        SplitsByType(cell.CellProps().SplitType))
      return false;
    cell.GridFirst = cell.GridLast = 0;
    cell.LineCount = 0;
    cell.Split = false;
    cell.Lines.Clear();
    cell.VOffset = 0;
    used = 0;
  }
  row.UsedGridRows = static_cast<std::int16_t>(used);
  return true;
}

TGridPlace GridPlacement(const TVirCell& cell, std::int32_t r) {
  const std::int32_t n = cell.LineCount;
  const std::int32_t v = cell.VOffset;
  const bool continuing = cell.Continuing();
  if (n < 0) return gpNone;
  if (r == cell.GridFirst && (!continuing || v < 1)) return n == 0 ? gpWhole : gpFirst;
  const std::int32_t top = cell.GridFirst + v - (continuing ? 1 : 0);
  const std::int32_t bottom = cell.GridFirst + v + n;
  if (top < r && r < bottom) return gpMiddle;
  if (r == bottom && (n > 0 || (continuing && v > 0))) return gpLast;
  return gpNone;
}

// A spanning cell shows its pieces over its parts: what the grid row of
// this part is, given the pieces still to come.
TGridPlace AdjustSpanningPlace(const TVirCell& cell, TGridPlace place) {
  const std::int32_t pieces = std::max(cell.Lines.Count(), 1);
  const bool more = cell.LineCount + 1 < pieces;
  const bool continuing = cell.Continuing();
  switch (place) {
    case gpFirst:
      if (continuing) return pieces < 2 ? gpLast : gpMiddle;
      return place;
    case gpLast: return more ? gpMiddle : place;
    case gpWhole:
      if (!continuing) return more ? gpFirst : place;
      return more ? gpMiddle : gpLast;
    default: return place;
  }
}

std::int32_t GridRowsCovered(const TVirCell& cell, TGridPlace place, std::int32_t r) {
  switch (place) {
    case gpWhole: return cell.Spans() ? cell.SpanRows : cell.GridLast - cell.GridFirst + 1;
    case gpFirst: return cell.VOffset + 1;
    case gpMiddle: return 1;
    default:
      return cell.Spans() ? cell.SpanRows - cell.PartsWritten - r : cell.GridLast - r + 1;
  }
}

bool HasNoRotation(const TCellProp& props) {
  return props.Rotation == -32768 || props.Rotation == 0;
}

// The value type of a date (see PutTypedValue).
constexpr std::int32_t kTypedDate = 11;

// A flat ODS cell of a date column whose text shows the time of day only
// when the value has one (see TCol::OdsDateStyle) shows it so too: a value
// with a time of day takes the column's style with the time in place of
// the date style.
[[gnu::noinline]] const TCellProp& OdsDateShownProps(TVirRow& row, const TVirCell& cell,
                                                    const TCellProp& props,
                                                    const TTypedValueText& value) {
  TCol* col = cell.SourceCol;
  if (!col || !row.Run || col->OdsDateStyle.empty() ||
      value.View().find('T') == std::string_view::npos || props.NumberFormat != col->OdsDateStyle)
    return props;
  TCellProp& timed = row.TimedProps;
  timed = props;
  timed.NumberFormat = OdsDateTimeStyleOf(static_cast<TRF*>(row.Run), *col);
  return timed;
}

// Inline, the dates apart: every flat ODS cell asks it.
[[gnu::always_inline]] inline const TCellProp& OdsShownProps(TVirRow& row, const TVirCell& cell,
                                                             const TCellProp& props,
                                                             std::int32_t valueType,
                                                             const TTypedValueText& value) {
  return valueType == kTypedDate ? OdsDateShownProps(row, cell, props, value) : props;
}

// A cell goes to cells where they are gathered, else to out.
void WriteOneGridCell(TVirRow& row, std::string& out, TVirCell& cell, const std::string& text,
                      const std::string& attributes, const TCellProp& props,
                      std::int32_t coveredAfter, std::int32_t coveredBefore,
                      TGridCellBuffer* cells = nullptr) {
  if (row.RepType == rtHExcel) {
    const TRepStyle& style = CellStyle(row, cell, props);
    if (cells)
      cells->AddHtml(CellHtmlHead(cell, style, attributes), text);
    else
      HtmlCellAfterHead(out, CellHtmlHead(cell, style, attributes), text, false);
    return;
  }
  // Only the typed value differs from the props, and it takes no part in
  // the style, but for the time of day of a date.
  TTypedValueText value;
  const std::int32_t valueType = PutTypedValue(value, cell.SourceCol);
  const TRepStyle& style =
      CellStyle(row, cell, OdsShownProps(row, cell, props, valueType, value));
  const bool typedValues = !cell.SourceCol || cell.SourceCol->TypedValues;
  const bool inGroupHead = row.Run && row.Run->FWritingHead;
  if (cells)
    cells->Add(text, attributes, coveredAfter, valueType, value.View(), style, coveredBefore,
               typedValues, inGroupHead);
  else
    OdsCellOfValue(out, text, attributes, coveredAfter, valueType, value.View(), style,
                   coveredBefore, typedValues, inGroupHead);
}

// A right-aligned text cell over several Excel columns: the text goes into
// the last column, after empty cells that hide the inner borders.
void WriteSpreadRightText(TVirRow& row, std::string& out, const TVirCell& cell,
                          const std::string& text, const TCellProp& props,
                          const std::string& attributes) {
  TCellProp& spread = row.ScratchProps;
  spread = props;
  const std::int32_t empties = ColumnsOf(row, cell) - 1;
  for (std::int32_t c = 0; c < empties; ++c) {
    if (c > 0) spread.BorderWidth[0] = 0;
    spread.BorderWidth[2] = 0;
    HtmlGridCell(out, "", "", spread, *row.Styles);
  }
  spread = props;
  spread.BorderWidth[0] = 0;
  HtmlGridCell(out, text, attributes, spread, *row.Styles);
}

void WriteGridCellAt(TVirRow& row, std::string& out, TVirCell& cell, TGridPlace placeBefore,
                     std::int32_t r, std::int32_t coveredBefore) {
  const bool ods = row.RepType == rtFlatODS;
  const TGridPlace place = cell.Spans() ? AdjustSpanningPlace(cell, placeBefore) : placeBefore;
  const TCellProp& props = cell.CellProps();
  std::string& attributes = row.Scratch;
  attributes.clear();
  std::int32_t coveredAfter = 0;
  if (ColumnsOf(row, cell) > 1 && !row.NoColSpans) {
    ColSpanAttr(attributes, ods, ColumnsOf(row, cell));
    coveredAfter = ColumnsOf(row, cell) - 1;
  }
  const std::int32_t rowsCovered = GridRowsCovered(cell, place, r);
  if (rowsCovered > 1) {
    if (!attributes.empty()) attributes += ' ';
    RowSpanAttr(attributes, ods, rowsCovered);
  }
  bool spread = false;
  if (!ods && ColumnsOf(row, cell) > 1 && rowsCovered == 1 && HasNoRotation(props)) {
    const bool wraps = props.Wrap == wWrap;
    if (props.HAlign == haNoSet || props.HAlign == haNone || props.HAlign == haLeft) {
      if (!wraps) attributes += " style=\"mso-ignore:colspan;white-space:nowrap\" ";
    } else if (props.HAlign == haCenter) {
      attributes += " style=\"mso-ignore:colspan;text-align:center-across\" ";
    } else if (props.HAlign == haRight && !wraps && props.NumberFormat == "\\@") {
      attributes.clear();
      spread = true;
    }
  }

  std::int32_t piece = 0;
  if (placeBefore == gpMiddle)
    piece = r - cell.GridFirst - cell.VOffset;
  else if (placeBefore != gpFirst && placeBefore != gpWhole)
    piece = cell.LineCount;

  const TCellProp* written = &props;
  const std::string* text = &cell.CellText();
  if (cell.Split) {
    if (piece < 0) return;
    TCellProp& line = cell.LineProps;
    line = props;
    const bool spanOpen = cell.Spans() && !cell.InLastPart() &&
                          r + rowsCovered - 1 <= row.UsedGridRows;
    if (place == gpFirst || place == gpMiddle || spanOpen) {
      line.BorderWidth[3] = 0;
      line.Margin[3] = 0;
    }
    if (place == gpMiddle || place == gpLast || cell.Continuing()) {
      line.BorderWidth[1] = 0;
      line.Margin[1] = 0;
    }
    if (line.VAlign == vaMiddle && place == gpFirst) line.VAlign = vaBottom;
    if (line.VAlign == vaMiddle && place == gpLast) line.VAlign = vaTop;
    written = &line;
    static const std::string noPiece;
    text = piece < cell.Lines.Count() ? &cell.Lines[piece] : &noPiece;
  }
  if (!ods && !written->ExcelFormula.empty()) {
    if (!attributes.empty()) attributes += ' ';
    attributes += "x:fmla=\"";
    attributes += EscapeOdsAttribute(written->ExcelFormula);
    attributes += '"';
  }
  if (spread)
    WriteSpreadRightText(row, out, cell, *text, *written, attributes);
  else
    WriteOneGridCell(row, out, cell, *text, attributes, *written, coveredAfter, coveredBefore);
}

// The cells of grid row r, left to right: in a single-level row in their
// order, in a multi-level row by the next free column.
void WriteGridRowCells(TVirRow& row, std::string& out, std::int32_t r) {
  std::int32_t nextCol = 0;
  int nextIndex = 0;
  for (;;) {
    TVirCell* found = nullptr;
    TGridPlace place = gpNone;
    if (row.SingleLevel) {
      for (; nextIndex < row.CellCount() && !found; ++nextIndex) {
        TVirCell& cell = row.Cell(nextIndex);
        if (!cell.Visible) continue;
        place = GridPlacement(cell, r);
        if (place != gpNone) found = &cell;
      }
    } else {
      for (int i = 0; i < row.CellCount(); ++i) {
        TVirCell& cell = row.Cell(i);
        if (!cell.Visible || cell.FirstCol < nextCol) continue;
        if (found && cell.FirstCol >= found->FirstCol) continue;
        const TGridPlace candidate = GridPlacement(cell, r);
        if (candidate == gpNone) continue;
        found = &cell;
        place = candidate;
      }
    }
    if (!found) return;
    const std::int32_t coveredBefore = std::max(found->FirstCol - nextCol, 0);
    WriteGridCellAt(row, out, *found, place, r, coveredBefore);
    nextCol = std::max(nextCol, found->LastCol + 1);
  }
}

// What WriteGridCellAt makes of a cell of one column in a plain row: it
// neither spans nor splits, so of the attributes only a formula's is left.
void WritePlainGridCell(TVirRow& row, std::string& out, TVirCell& cell,
                        std::int32_t coveredBefore, TGridCellBuffer* cells) {
  const TCellProp& props = cell.CellProps();
  std::string& attributes = row.Scratch;
  attributes.clear();
  if (row.RepType != rtFlatODS && !props.ExcelFormula.empty()) {
    attributes += "x:fmla=\"";
    attributes += EscapeOdsAttribute(props.ExcelFormula);
    attributes += '"';
  }
  WriteOneGridCell(row, out, cell, cell.CellText(), attributes, props, 0, coveredBefore, cells);
}

// What WriteOneGridCell makes of a flat ODS cell of one column in a plain
// row with no covered cells before it: it has no attributes, and its
// opening is kept from the cell's last write.
void WritePlainOdsCell(TVirRow& row, TVirCell& cell, const TCellProp& props, bool inGroupHead,
                       TGridCellBuffer& cells) {
  // A column of texts has no typed value: the call is spared for it.
  TTypedValueText value;
  const std::int32_t valueType =
      MayHaveTypedValue(cell.SourceCol) ? PutTypedValue(value, cell.SourceCol) : 0;
  const TRepStyle& style =
      CellStyle(row, cell, OdsShownProps(row, cell, props, valueType, value));
  const bool typedValues = !cell.SourceCol || cell.SourceCol->TypedValues;
  bool valued = false;
  const std::string& head =
      CellOdsHead(cell, style, valueType, value.Size > 0, typedValues, inGroupHead, valued);
  const std::string& text = cell.CellText();
  if (!cell.OdsTextUtf8.empty() && SameBytes(text, cell.OdsTextSource)) {
    cells.AddAfterHeadUtf8(head, valued, value.View(), cell.OdsTextUtf8);
    return;
  }
  const std::string_view utf8 = cells.AddAfterHead(head, valued, value.View(), text);
  // A text of ASCII alone is written as it is, with nothing to keep.
  if (utf8.size() != text.size()) {
    cell.OdsTextSource = text;
    cell.OdsTextUtf8.assign(utf8);
  }
}

// The same for an Excel-HTML cell without a formula: it has no attributes.
void WritePlainHtmlCell(TVirRow& row, TVirCell& cell, const TCellProp& props,
                        TGridCellBuffer& cells) {
  const TRepStyle& style = CellStyle(row, cell, props);
  cells.AddHtml(CellHtmlHead(cell, style, {}), cell.CellText());
}

// The cells go to the row's gathered markup, cells, whose markup is out.
void WritePlainGridCells(TVirRow& row, std::string& out, TGridCellBuffer& cells) {
  const bool ods = row.RepType == rtFlatODS;
  const bool html = row.RepType == rtHExcel;
  const bool inGroupHead = row.Run && row.Run->FWritingHead;
  std::int32_t nextCol = 0;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    const std::int32_t coveredBefore = std::max(cell.FirstCol - nextCol, 0);
    if (ColumnsOf(row, cell) == 1) {
      const TCellProp& props = cell.CellProps();
      if (ods && coveredBefore == 0)
        WritePlainOdsCell(row, cell, props, inGroupHead, cells);
      else if (html && props.ExcelFormula.empty())
        WritePlainHtmlCell(row, cell, props, cells);
      else
        WritePlainGridCell(row, out, cell, coveredBefore, &cells);
    } else {
      cells.Flush();
      WriteGridCellAt(row, out, cell, gpWhole, 0, coveredBefore);
    }
    nextCol = std::max(nextCol, cell.LastCol + 1);
  }
}

void FinishSpanningGridCells(TVirRow& row) {
  const std::int32_t written = row.UsedGridRows + 1;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible || !cell.Spans()) continue;
    if (cell.Split && cell.LineCount >= 0) cell.Lines.DropFirst(cell.LineCount + 1);
    cell.PartsWritten += written;
    if (cell.VOffset > 0) cell.VOffset = std::max(cell.VOffset - (written - cell.Overflow), 0);
  }
}

// ---- Flat ODS row state ---------------------------------------------------------

}  // namespace

void OdsRowHeightStyle(std::string& name, double heightMM) {
  name += "_h";
  const size_t from = name.size();
  AddFloatDot(name, heightMM);
  std::replace(name.begin() + static_cast<std::ptrdiff_t>(from), name.end(), '.', '_');
}

namespace {

std::int32_t RowsOnFirstPage(const TVirRow& row) {
  return row.Run && row.Run->FHPages ? row.Run->FHPages->FirstPageRows : 0;
}

void OdsRowStart(TVirRow& row, TGridCellBuffer& out, std::int32_t r) {
  TRFData* run = row.Run;
  const std::int32_t level = std::max<std::int32_t>(row.OutlineLevel, 0);
  if (run) {
    for (; run->FODSGroupDepth < level; ++run->FODSGroupDepth)
      out.AddPiece("<table:table-row-group>\n"sv);
    for (; run->FODSGroupDepth > level; --run->FODSGroupDepth)
      out.AddPiece("</table:table-row-group>\n"sv);
  }
  const bool pageBreak = run && run->FODSBreakPending;
  std::string_view name = pageBreak ? "rowPageBreak"sv : "RD"sv;
  if (run) run->FODSBreakPending = false;
  double height = -1;
  if (run && !run->FRowHeightRules.empty() &&
      FindRowHeight(run, run->FCurLayer, RowsOnFirstPage(row) + r + 1,
                   run->FCurLayerStartRow + 1, height) &&
      height >= 0) {
    std::string& sized = row.Scratch2;
    sized = name;
    OdsRowHeightStyle(sized, height);
    if (row.Styles->IndexOfName(sized) < 0) {
      std::string style;
      OdsRowStyle(style, sized, height, pageBreak);
      row.Styles->AddFix(sized, style, false);
    }
    name = sized;
  }
  out.AddPiece(row.Hidden ? "<table:table-row table:visibility=\"collapse\" table:style-name=\""sv
                         : "<table:table-row table:style-name=\""sv);
  out.AddPiece(name);
  out.AddPiece("\">"sv);
}

bool OpensHeaderRows(const TRFData& run, std::int32_t rowNumber) {
  if (run.FPrintTitleRowFirst >= 1) return run.FPrintTitleRowFirst == rowNumber;
  return run.FPrintTitleFirstLayer != glNone && run.FPrintTitleFirstLayer == run.FCurLayer &&
         run.FPrintTitleFirstLevel == run.FCurLayerLevel;
}

void CloseHeaderRowsAtLayerEnd(TRFData* run, TGridCellBuffer& out) {
  if (!run || run->FPrintTitleLastLayer == glNone || run->FPrintTitleLastLayer != run->FCurLayer ||
      run->FPrintTitleLastLevel != run->FCurLayerLevel)
    return;
  out.AddPiece("</table:table-header-rows>"sv);
  run->FPrintTitleLastLayer = glNone;
  run->FPrintTitleRowLast = 0;
}

// The row's markup is gathered into out, the pieces between the cells with
// the cells; the cells of the general writer follow a flush.
void WriteGridRow(TVirRow& row, std::string& out) {
  const bool plain = PreparePlainGridRow(row);
  if (!plain) PrepareGridCells(row);
  const bool ods = row.RepType == rtFlatODS;
  // What out holds is the line of an earlier row: room to write over.
  TGridCellBuffer pieces(out, TGridCellBuffer::TOverwrite{});
  const auto writeCells = [&row, &out, &pieces, plain](std::int32_t r) {
    if (plain) {
      WritePlainGridCells(row, out, pieces);
    } else {
      pieces.Flush();
      WriteGridRowCells(row, out, r);
    }
  };
  for (std::int32_t r = 0; r <= row.UsedGridRows; ++r) {
    if (!ods) {
      pieces.AddPiece(HtmlRowStartOf(row));
      const size_t cellsStart = pieces.Size();
      writeCells(r);
      pieces.AddPiece(pieces.Size() > cellsStart ? kHtmlCellLineEnd : kHtmlLineEnd);
      continue;
    }
    TRFData* run = row.Run;
    const std::int32_t number = RowsOnFirstPage(row) + r + 1;
    if (run && OpensHeaderRows(*run, number)) {
      pieces.AddPiece("<table:table-header-rows>"sv);
      run->FPrintTitleFirstLayer = glNone;
      run->FPrintTitleRowFirst = 0;
    }
    OdsRowStart(row, pieces, r);
    writeCells(r);
    pieces.AddPiece("</table:table-row>"sv);
    if (run && run->FPrintTitleRowLast >= 1 && run->FPrintTitleRowLast == number) {
      pieces.AddPiece("</table:table-header-rows>"sv);
      run->FPrintTitleLastLayer = glNone;
      run->FPrintTitleRowLast = 0;
    }
  }
  if (ods && row.UsedGridRows >= 0) CloseHeaderRowsAtLayerEnd(row.Run, pieces);
  pieces.Flush();
  if (!plain) FinishSpanningGridCells(row);
}

}  // namespace

void WriteHExcelRow(TVirRow& row, std::string& out) { WriteGridRow(row, out); }
void WriteOdsRow(TVirRow& row, std::string& out) { WriteGridRow(row, out); }

// ---- RTF rows ---------------------------------------------------------------------

namespace {

bool IsRtfColor(std::int32_t color) { return color >= 0 && color != NoColor; }

// The right edges of the page's columns in twips: edge c is the sum of the
// widths of columns 0..c.
void ComputeRightEdges(TVirRow& row) {
  const int count = row.ColCount();
  row.RightEdges.resize(static_cast<size_t>(count));
  std::int32_t sum = 0;
  for (int c = 0; c < count; ++c) {
    sum += row.ColWidth(c);
    row.RightEdges[static_cast<size_t>(c)] = sum;
  }
}

std::int32_t ColumnRightEdge(const TVirRow& row, std::int32_t col) {
  if (row.RightEdges.empty() || col < 0) return 0;
  col = std::min<std::int32_t>(col, static_cast<std::int32_t>(row.RightEdges.size()) - 1);
  return row.RightEdges[static_cast<size_t>(col)];
}

std::int32_t RtfCellRight(const TVirRow& row, const TVirCell& cell) {
  return ColumnRightEdge(row, cell.LastCol) - cell.RightSepWidth / 2;
}

// The opening of a cell's paragraph: alignment, indents, the colour's
// reference (as TRepColors::AppendColorRef spells it), the font words and
// the blank before the text.
void PutRtfParagraphHead(std::string& head, const TVirCell::TRtfHeadKey& key) {
  static constexpr std::string_view kColor = "\\cf"sv;
  const std::string_view align =
      key.HAlign == haLeft ? "{\\ql"sv : key.HAlign == haRight ? "{\\qr"sv : "{\\qc"sv;
  char text[8 + kRTFCellIndentsRoom + kColor.size() + 12 + kRTFFontMarkupRoom + 1];
  char* put = text;
  const auto putPiece = [&put](std::string_view piece) {
    std::memcpy(put, piece.data(), piece.size());
    put += piece.size();
  };
  putPiece(align);
  put = PutRTFCellIndents(put, key.Margin);
  if (key.Coloured) {
    putPiece(kColor);
    put = std::to_chars(put, put + 12, key.ColorNumber).ptr;
  }
  if (key.Sized) put = PutRTFFontNumberMarkup(put, key.FontNumber, key.FontSize, key.FontStyle);
  *put++ = ' ';
  head.assign(text, static_cast<size_t>(put - text));
}

// The font's number in the table, as the cell found it before while the
// table stays as it was then: a body row asks it for every cell of every
// record. A merged cell, without a cell of its own, looks it up.
[[gnu::noinline]] std::int32_t FindRtfFontNumber(const TTextSizes& sizes, TVirCell& cell,
                                                const std::string& name) {
  cell.RtfFontNumber = sizes.FontNumberOfName(name);
  cell.RtfFontStamp = sizes.ListStamp();
  AssignInPlace(cell.RtfFontName, name);
  return cell.RtfFontNumber;
}

[[gnu::always_inline]] inline std::int32_t RtfFontNumber(const TTextSizes& sizes, TVirCell* cell,
                                                         const std::string& name) {
  if (!cell) return sizes.FontNumberOfName(name);
  if (cell->RtfFontStamp == sizes.ListStamp() && SameBytes(cell->RtfFontName, name))
    return cell->RtfFontNumber;
  return FindRtfFontNumber(sizes, *cell, name);
}

// Inline: a body row asks it for every cell of every record.
[[gnu::always_inline]] inline TVirCell::TRtfHeadKey RtfParagraphHeadKey(const TVirRow& row,
                                                                        TVirCell* cell,
                                                                        const TCellProp& props) {
  TVirCell::TRtfHeadKey key;
  key.HAlign = props.HAlign;
  key.Margin = props.Margin;
  key.Coloured = IsRtfColor(props.FontColor) && row.Colors;
  if (key.Coloured) key.ColorNumber = row.Colors->IndexOf(props.FontColor);
  key.Sized = row.Sizes != nullptr;
  if (key.Sized) {
    key.FontNumber = RtfFontNumber(*row.Sizes, cell, props.FontName);
    key.FontSize = props.FontSize;
    key.FontStyle = props.FontStyle;
  }
  return key;
}

void PutRtfParagraph(std::string& cells, const std::string& head, const std::string& text) {
  cells += head;
  cells += text;
  cells += "\\cell}"sv;
}

// A body row written record after record opens its cells' paragraphs the
// same way every time: the opening is made again only when what it is made
// of changed.
void WriteRtfCellParagraph(TVirRow& row, TVirCell& cell, std::string& cells,
                           const std::string& text, const TCellProp& props) {
  const TVirCell::TRtfHeadKey key = RtfParagraphHeadKey(row, &cell, props);
  if (cell.RtfHead.empty() || !(key == cell.RtfHeadKey)) {
    PutRtfParagraphHead(cell.RtfHead, key);
    cell.RtfHeadKey = key;
  }
  PutRtfParagraph(cells, cell.RtfHead, text);
}

void WriteRtfCellDefinition(TVirRow& row, std::string& defs, std::int32_t right,
                            const TCellProp& props) {
  if (props.Rotation == -90) defs += "\\cltxtbrl"sv;
  if (props.Rotation == 90) defs += "\\cltxbtlr"sv;
  defs += props.VAlign == vaTop      ? "\\clvertalt"sv
          : props.VAlign == vaBottom ? "\\clvertalb"sv
                                     : "\\clvertalc"sv;
  if (IsRtfColor(props.BgColor) && row.Colors) {
    defs += "\\clcbpat"sv;
    AppendInt(defs, row.Colors->IndexOf(props.BgColor));
  }
  if (row.Colors) row.Colors->WriteCellBorders(defs, props);
  if (right > 0) {
    defs += "\\cellx"sv;
    AppendInt(defs, right);
    defs += ' ';
  }
}

// Without colours a cell's definition depends on its props and right edge
// alone, so the piece of the last write is used again while they stay;
// colour numbers come from the document's colour table and are looked up
// every time.
void WriteRtfCellDefinitionOnce(TVirRow& row, TVirCell& cell, std::string& defs,
                                std::int32_t right, const TCellProp& props) {
  bool coloured = IsRtfColor(props.BgColor);
  for (std::int32_t color : props.BorderColor) coloured = coloured || color != NoColor;
  if (coloured || !row.Colors) {
    WriteRtfCellDefinition(row, defs, right, props);
    return;
  }
  const TVirCell::TRtfDefKey key{right, props.Rotation, props.VAlign, props.BorderStyle,
                                 props.BorderWidth};
  if (cell.RtfDef.empty() || !(key == cell.RtfDefKey)) {
    cell.RtfDef.clear();
    WriteRtfCellDefinition(row, cell.RtfDef, right, props);
    cell.RtfDefKey = key;
  }
  defs += cell.RtfDef;
}

// A merged cell has no cell of its own to keep its paragraph's opening.
void WriteRtfCell(TVirRow& row, std::string& cells, std::string& defs, std::int32_t right,
                  const std::string& text, const TCellProp& props) {
  PutRtfParagraphHead(row.Scratch3, RtfParagraphHeadKey(row, nullptr, props));
  PutRtfParagraph(cells, row.Scratch3, text);
  WriteRtfCellDefinition(row, defs, right, props);
}

void WriteRtfMergedCell(TVirRow& row, std::string& cells, const TVirCell& above,
                        std::int32_t right) {
  row.Scratch2 += "\\clvmrg";
  WriteRtfCell(row, cells, row.Scratch2, right, std::string(), above.CellProps());
}

bool CoversLevelOf(const TVirCell& cell, std::int32_t level) {
  if (cell.HeightType == chtToEnd) return true;
  if (cell.HeightType != chtFix) return false;
  if (cell.Spans())
    return level >= cell.FirstLevel && level <= cell.FirstLevel + cell.SpanRows - cell.PartsWritten;
  return level >= cell.FirstLevel && level <= cell.LastLevel;
}

// The columns between the last written column and the next one lie under
// cells of earlier levels that span down; each gets a merged empty cell.
void RtfMergedGap(TVirRow& row, std::string& cells, std::int32_t lastCol, std::int32_t nextCol,
                  int current) {
  if (nextCol - lastCol < 2 || current <= 0) return;
  if (nextCol - lastCol == 2) {
    for (int i = current - 1; i >= 0; --i) {
      const TVirCell& cell = row.Cell(i);
      if (cell.Visible && cell.FirstCol > lastCol && cell.LastCol < nextCol) {
        WriteRtfMergedCell(row, cells, cell, ColumnRightEdge(row, nextCol - 1));
        return;
      }
    }
    return;
  }
  const std::int32_t level = row.Cell(current - 1).FirstLevel;
  std::int32_t col = lastCol + 1;
  while (col < nextCol) {
    const TVirCell* found = nullptr;
    for (int i = 0; i < current && !found; ++i) {
      const TVirCell& cell = row.Cell(i);
      if (cell.Visible && cell.FirstCol == col && CoversLevelOf(cell, level)) found = &cell;
    }
    if (!found) return;
    WriteRtfMergedCell(row, cells, *found, RtfCellRight(row, *found));
    col = std::max(found->LastCol, found->FirstCol) + 1;
  }
}

// The cell paragraphs are already in out; the row definition follows them.
void FlushRtfRow(TVirRow& row, std::string& out) {
  out += "{\\trowd ";
  out += row.Scratch2;
  out += "\\row}";
  row.Scratch2.clear();
}

// Whether the cell's part of the row definition is the one kept by the cell:
// a cell with colours has its colour numbers looked up at every write.
bool RtfCellDefinitionKept(const TVirRow& row, const TCellProp& props) {
  if (!row.Colors || IsRtfColor(props.BgColor)) return false;
  const auto& colors = props.BorderColor;
  return colors[0] == NoColor && colors[1] == NoColor && colors[2] == NoColor &&
         colors[3] == NoColor;
}

constexpr std::string_view kRtfCellEnd = "\\cell}"sv;
constexpr std::string_view kRtfRowStart = "{\\trowd "sv;
constexpr std::string_view kRtfRowEnd = "\\row}"sv;

// The cell's paragraph opening and its part of the row definition, made
// again where what they are made of changed; answers whether the part of the
// row definition was made again.
bool RenewRtfCellPieces(TVirRow& row, TVirCell& cell, const TCellProp& props) {
  const TVirCell::TRtfHeadKey headKey = RtfParagraphHeadKey(row, &cell, props);
  if (cell.RtfHead.empty() || !(headKey == cell.RtfHeadKey)) {
    PutRtfParagraphHead(cell.RtfHead, headKey);
    cell.RtfHeadKey = headKey;
  }
  const TVirCell::TRtfDefKey defKey{RtfCellRight(row, cell), props.Rotation, props.VAlign,
                                    props.BorderStyle, props.BorderWidth};
  if (!cell.RtfDef.empty() && defKey == cell.RtfDefKey) return false;
  cell.RtfDef.clear();
  WriteRtfCellDefinition(row, cell.RtfDef, defKey.Right, props);
  cell.RtfDefKey = defKey;
  return true;
}

// The row definition of a plain row, kept by the row while its cells' parts
// and the cells shown stay the same.
const std::string& PlainRtfRowDefinition(TVirRow& row, bool renewed) {
  if (row.RtfDefinitionKept && !renewed) return row.RtfDefinition;
  std::string& definition = row.RtfDefinition;
  definition.assign(kRtfRowStart);
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    cell.InRtfDefinition = cell.Visible;
    if (cell.Visible) definition += cell.RtfDef;
  }
  definition += kRtfRowEnd;
  row.RtfDefinitionKept = true;
  return definition;
}

// The common body row: cells of one level side by side, none spanning rows,
// none under a cell of an earlier level, none with colours in its part of
// the row definition. Every piece of such a row but the texts is kept by its
// cell or by the row, so the row is put into the output at once. Answers
// false, having written nothing, for any other row; the pieces the cells
// renewed on the way are the ones the general writer makes again.
bool WritePlainRtfRow(TVirRow& row, std::string& out) {
  const int count = row.CellCount();
  std::int32_t level = -1;
  std::int32_t lastCol = -1;
  size_t size = 0;
  bool renewed = false;
  for (int i = 0; i < count; ++i) {
    TVirCell& cell = row.Cell(i);
    renewed = renewed || cell.Visible != cell.InRtfDefinition;
    if (!cell.Visible) continue;
    if (level < 0) level = cell.FirstLevel;
    if (cell.FirstLevel != level || level < 0) return false;
    if (cell.FirstCol - lastCol >= 2 && i > 0) return false;
    if (cell.Spans() || CellRowSpan(row, cell) > 1) return false;
    const TCellProp& props = cell.CellProps();
    if (!RtfCellDefinitionKept(row, props)) return false;
    renewed = RenewRtfCellPieces(row, cell, props) || renewed;
    size += cell.RtfHead.size() + cell.CellText().size() + kRtfCellEnd.size();
    lastCol = cell.LastCol;
  }
  if (row.ColCount() - lastCol >= 2 && count > 0) return false;
  const std::string& definition = PlainRtfRowDefinition(row, renewed);
  // Written whole below: sized from the length out has, as an HTML row is.
  out.resize(size + definition.size());
  char* put = out.data();
  for (int i = 0; i < count; ++i) {
    const TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    put = PutPiece(put, cell.RtfHead);
    put = PutPiece(put, cell.CellText());
    put = PutPiece(put, kRtfCellEnd);
  }
  std::memcpy(put, definition.data(), definition.size());
  return true;
}

}  // namespace

void WriteRtfRow(TVirRow& row, std::string& out) {
  ComputeRightEdges(row);
  if (WritePlainRtfRow(row, out)) return;
  out.clear();
  row.RtfDefinitionKept = false;  // the cells' parts may be made again below
  row.Scratch2.clear();  // the row definition
  std::int32_t level = -1;
  std::int32_t lastCol = -1;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    if (cell.FirstLevel > level) {
      if (level >= 0) {
        RtfMergedGap(row, out, lastCol, row.ColCount(), i);
        FlushRtfRow(row, out);
        out += "\n";
      }
      level = cell.FirstLevel;
      lastCol = -1;
    }
    RtfMergedGap(row, out, lastCol, cell.FirstCol, i);
    if (CellRowSpan(row, cell) > 1) row.Scratch2 += cell.PartsWritten > 0 ? "\\clvmrg" : "\\clvmgf";
    const TCellProp& props = cell.CellProps();
    WriteRtfCellParagraph(row, cell, out, cell.CellText(), props);
    WriteRtfCellDefinitionOnce(row, cell, row.Scratch2, RtfCellRight(row, cell), props);
    lastCol = cell.LastCol;
    CountSpanningWrite(row, cell);
  }
  RtfMergedGap(row, out, lastCol, row.ColCount(), row.CellCount());
  FlushRtfRow(row, out);
}

}  // namespace qel
