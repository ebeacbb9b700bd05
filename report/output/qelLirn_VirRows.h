// Virtual rows: one output row of one horizontal page, made of cells that
// each cover a range of output columns and of levels. A row is a template:
// its cells read their text and properties through pointers when the row is
// written, so one row serves every record of a part. Each row keeps the
// writer of its report type, chosen once when it is made.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRepColors;
class TRepStyle;
class TRepStyles;
class TTextSizes;
class TVirRow;

// How many lines or grid rows a cell takes: as many as its text, the height
// of its level, the levels from its first to its last, or from its first
// level to the end of the row.
enum TCellHeightType : std::int32_t { chtByVal, chtOneLevel, chtFix, chtToEnd };

// The lines of a cell. The strings stay allocated when the list is emptied,
// so that writing a row again for the next record reuses them.
class TCellLines {
public:
  int Count() const { return FCount; }
  const std::string& operator[](int index) const { return FItems[static_cast<size_t>(index)]; }
  void Clear() { FCount = 0; }
  void Add(const std::string& line);
  // Drops the first count lines, keeping the strings for later use.
  void DropFirst(int count);

private:
  std::vector<std::string> FItems;
  int FCount = 0;
};

// What a cell is made of; the texts of text reports are ignored by the
// other report types.
struct TVirCellDef {
  std::int32_t FirstCol = 0;
  std::int32_t LastCol = 0;
  std::int32_t FirstLevel = 0;
  std::int32_t LastLevel = 0;
  // -1 for an ordinary cell, 0 for one that spans SpanRows output rows.
  std::int32_t PartsWritten = -1;
  std::int32_t SpanRows = 0;
  TCellHeightType HeightType = chtByVal;
  const void* Source = nullptr;  // identifies the cell
  TCol* SourceCol = nullptr;     // the column shown, for typed values; may be nil
  const TCellProp* Props = nullptr;
  bool SplitAllowed = false;
  const std::string* Text = nullptr;
  std::int32_t LeftSepWidth = 0;
  std::int32_t RightSepWidth = 0;
  std::string LeftSep;
  std::string RightSep;
  std::string TopRule;
  std::string BottomRule;
  std::int32_t WrapParam = -1;
  std::int32_t AltThreshold = -1;
  std::string AltLeftSep;
  std::string AltRightSep;
  std::int32_t ExtraRuleThreshold = -1;
  std::string ExtraRuleBefore;
  std::string ExtraRuleAfter;
};

class TVirCell {
public:
  // The number of grid rows the cell covers.
  std::int32_t RowSpan(const TVirRow& row) const;
  bool Spans() const { return SpanRows > 0; }
  // A spanning cell past the first row of its span.
  bool Continuing() const { return SpanRows > 0 && PartsWritten > 0; }
  bool InLastPart() const { return PartsWritten + 1 >= SpanRows; }
  // A cell bound to its column's own properties shows the record in effect
  // for the row, which marks and row spans may have put in their place.
  const TCellProp& CellProps() const {
    if (SourceCol && Props == &SourceCol->Props && SourceCol->MarkedProps)
      return *SourceCol->MarkedProps;
    return Props ? *Props : DefaultCellProp;
  }
  const std::string& CellText() const { return Text ? *Text : NoText(); }
  static const std::string& NoText();

  // Text reports.
  bool AltSeps = false;
  std::string LeftSep, RightSep, AltLeftSep, AltRightSep;
  std::int32_t LeftSepWidth = 0;
  std::int32_t RightSepWidth = 0;
  std::int32_t TopOffset = 0;
  std::int32_t TextWidth = 0;
  // Text: the height in lines with the rule lines; grid: the extra grid rows
  // the split text needs (-1: nothing to write).
  std::int32_t LineCount = 0;
  std::int32_t VOffset = 0;
  std::int32_t CarriedOffset = 0;
  std::int32_t WrapParam = -1;
  std::string TopRuleLine, BottomRuleLine;
  bool HasTopRule = false;
  bool HasBottomRule = false;
  std::int32_t AltThreshold = -1;
  std::int32_t ExtraRuleThreshold = -1;
  std::string ExtraRuleBefore, ExtraRuleAfter;
  // Grids.
  std::int32_t GridFirst = 0;
  std::int32_t GridLast = 0;
  std::int32_t Overflow = 0;
  bool Split = false;
  bool SplitAllowed = false;
  TCellProp LineProps;
  // Every type.
  TCellLines Lines;
  std::int32_t FirstLevel = 0;
  std::int32_t LastLevel = 0;
  std::int32_t FirstCol = 0;
  std::int32_t LastCol = 0;
  std::int32_t PartsWritten = -1;
  std::int32_t SpanRows = 0;
  TCellHeightType HeightType = chtByVal;
  bool Visible = true;
  const TCellProp* Props = nullptr;
  const std::string* Text = nullptr;
  const void* Source = nullptr;
  TCol* SourceCol = nullptr;
  // The style of the last write, one of the row's styles while their
  // stamp (TRepStyles::MemberStamp) is the one kept with it (0: none yet);
  // checked before it is used, so that a row written record after record
  // finds its styles without a search.
  const TRepStyle* Style = nullptr;
  std::uint64_t StyleStamp = 0;
  // The style a kept head was made for, with the stamp of the row's styles
  // then (none yet while the style is nil).
  struct THeadStyle {
    const TRepStyle* Style = nullptr;
    std::uint64_t Stamp = 0;
  };
  // HTML and Excel-HTML: the cell's opening tag up to its text as last
  // written, with the style and the attributes it was made of.
  std::string HtmlHead;
  THeadStyle HtmlHeadStyle;
  std::string HtmlHeadAttributes;
  // Flat ODS: the cell's opening up to its value's text as last written,
  // with the style and the kind of value it was made for (none yet while
  // the kind is -1), and whether the value's text follows it.
  std::string OdsHead;
  THeadStyle OdsHeadStyle;
  std::int64_t OdsHeadKind = -1;
  bool OdsHeadValued = false;
  // Flat ODS: the last text the cell wrote that the code page changed on
  // its way to UTF-8, and what it became; a grouped column repeats its
  // text record after record.
  std::string OdsTextSource;
  std::string OdsTextUtf8;
  // The four sides of a key as 64-bit blocks: arrays of scalars have no
  // padding, and the keys are compared for every cell of every row.
  template <class T>
  static bool SameSides(const std::array<T, 4>& a, const std::array<T, 4>& b) {
    static_assert(sizeof a == 8 || sizeof a == 16);
    std::uint64_t x[sizeof a / 8];
    std::uint64_t y[sizeof a / 8];
    std::memcpy(x, a.data(), sizeof a);
    std::memcpy(y, b.data(), sizeof a);
    if constexpr (sizeof a == 8)
      return x[0] == y[0];
    else
      return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
  // RTF: the cell's part of the row definition as last written, with what
  // it was made of; a body row written record after record makes the same
  // piece every time.
  struct TRtfDefKey {
    std::int32_t Right = -1;
    std::int16_t Rotation = 0;
    TVAlign VAlign = vaNoSet;
    std::array<TLineStyle, 4> BorderStyle{};
    std::array<std::int16_t, 4> BorderWidth{};
    bool operator==(const TRtfDefKey& other) const {
      return Right == other.Right && Rotation == other.Rotation && VAlign == other.VAlign &&
             SameSides(BorderStyle, other.BorderStyle) && SameSides(BorderWidth, other.BorderWidth);
    }
  };
  TRtfDefKey RtfDefKey;
  std::string RtfDef;
  // Whether the piece is in the row's kept definition (TVirRow::RtfDefinition).
  bool InRtfDefinition = false;
  // RTF: the opening of the cell's paragraph as last written, up to its
  // text, with what it was made of. The numbers of the font and the colour
  // are part of it: the document's tables may move them between writes.
  struct TRtfHeadKey {
    THAlign HAlign = haNoSet;
    std::array<std::int16_t, 4> Margin{};
    bool Coloured = false;
    std::int32_t ColorNumber = 0;
    bool Sized = false;
    std::int32_t FontNumber = 0;
    std::int32_t FontSize = 0;
    std::int32_t FontStyle = 0;
    bool operator==(const TRtfHeadKey& other) const {
      return HAlign == other.HAlign && SameSides(Margin, other.Margin) &&
             Coloured == other.Coloured && ColorNumber == other.ColorNumber &&
             Sized == other.Sized && FontNumber == other.FontNumber &&
             FontSize == other.FontSize && FontStyle == other.FontStyle;
    }
  };
  TRtfHeadKey RtfHeadKey;
  std::string RtfHead;
  // RTF: the number of the font last named by the cell's props in the font
  // table of the stamp (TTextSizes::ListStamp) it was found under; 0 for
  // none found yet.
  std::string RtfFontName;
  std::uint64_t RtfFontStamp = 0;
  std::int32_t RtfFontNumber = -1;
};

using TRowWriter = void (*)(TVirRow& row, std::string& out);

class TVirRow {
public:
  // The writer of the type: text 3, HTML 4, RTF 5, Excel-HTML 6, flat ODS 7
  // (any other type writes nothing). The rules are those of text rows;
  // laidOut tells a text row to lay its cells out.
  TVirRow(TRepType type, TRepStyles* styles, TMaskSubCols* cols, const std::string& topRule,
          const std::string& bottomRule, bool laidOut, TRepColors* colors, TTextSizes* sizes);
  TVirRow(const TVirRow&) = delete;
  TVirRow& operator=(const TVirRow&) = delete;

  // The new cell; nil, and nothing added, for a negative first column.
  TVirCell* AddCell(const TVirCellDef& def);
  // Once all cells are added.
  void FinishLayout();
  TVirCell* FindCellBySource(const void* source) const;
  void ShowAllCells();
  // The markup of the row with the current texts and properties.
  void Write(std::string& out) { FWriter(*this, out); }

  int CellCount() const { return static_cast<int>(FCells.size()); }
  TVirCell& Cell(int index) const { return *FCells[static_cast<size_t>(index)]; }
  int ColCount() const { return Cols ? Cols->Count() : 0; }
  // The width of a column of the page; 0 past the list.
  std::int32_t ColWidth(int index) const {
    const TMaskSubCol* col = Cols ? Cols->GetItem(index) : nullptr;
    return col ? col->Width : 0;
  }

  bool SingleLevel = true;
  bool LaidOut = false;
  TRepColors* Colors = nullptr;
  TTextSizes* Sizes = nullptr;
  std::vector<std::int32_t> LevelLines;
  bool HasLevelBoundCells = false;
  std::int16_t LevelCount = 0;
  std::int16_t UsedGridRows = -1;
  std::int8_t OutlineLevel = 0;
  bool Hidden = false;
  std::int32_t GridSubRows = 0;  // Excel-HTML and flat ODS
  TMaskSubCols* Cols = nullptr;
  TRepStyles* Styles = nullptr;
  TRepType RepType;
  bool HasThresholdCells = false;
  bool WriteTopRule = false;
  bool WriteBottomRule = false;
  std::string TopRule;
  std::string BottomRule;
  bool NoColSpans = false;
  // The run whose state flat ODS rows read and change (row groups, page
  // breaks, row heights, print titles); nil writes rows without it.
  TRFData* Run = nullptr;

  // Working space of the writers, kept between writes.
  std::string Output;  // the markup of the last write, for the callers that write into it
  std::string Scratch;
  std::string Scratch2;
  std::string Scratch3;
  TCellProp ScratchProps;
  TCellProp TimedProps;  // flat ODS: a date cell's props with the time of day
  std::vector<std::int32_t> RightEdges;
  // HTML: the opening of the row's lines as last made, with the look it was
  // made for; none made yet while it is empty.
  std::string HtmlRowStart;
  bool HtmlRowStartHidden = false;
  std::int8_t HtmlRowStartOutline = 0;
  // RTF: the row definition of the last write of a plain row, made of the
  // pieces of the cells marked InRtfDefinition; valid while RtfDefinitionKept.
  std::string RtfDefinition;
  bool RtfDefinitionKept = false;

private:
  void ExpandRowRule(std::string& rule) const;

  std::vector<std::unique_ptr<TVirCell>> FCells;
  TRowWriter FWriter;
};

// The number of grid rows a cell covers: its span rows when it spans, the
// levels of a chtFix cell, the rest of the row for chtToEnd, else 1.
inline std::int32_t CellRowSpan(const TVirRow& row, const TVirCell& cell) {
  if (cell.SpanRows > 0) return cell.SpanRows;
  if (cell.HeightType == chtFix) return cell.LastLevel - cell.FirstLevel + 1;
  if (cell.HeightType == chtToEnd) return row.LevelCount - cell.FirstLevel + 1;
  return 1;
}

// ---- Texts no line may cut -------------------------------------------------------

// Whether the text reads as one number, date or time: digit groups joined by
// single separators, with a sign, an exponent or "%".
bool ReadsAsNumber(const std::string& text);
// Whether the cell's text is one value, which a text line or a grid row
// shows whole or not at all: its column's number or date in a body or
// totals cell, or any text that reads as a number. A text with a line break
// in it never is.
bool KeepsTextWhole(const TVirCell& cell);

// ---- Text rows ------------------------------------------------------------------

// Whether the text fits its width on one line. The wrapper is asked only
// for the rest, so that the common cell makes no list.
inline bool FitsOneLine(const std::string& text, std::int32_t width, bool wordWrap) {
  if (text.empty() || width <= 0 || static_cast<std::int64_t>(text.size()) > width) return false;
  if (wordWrap && text[0] == ' ') return false;
  return !HasLineBreak(text);
}

// Whether the cell's text is its one line as it stands: it fits its width
// on one line, or, a value wider than its column (see KeepsTextWhole),
// stays whole on it. Inline: every cell of every text row asks it.
inline bool TextIsOneLine(const TVirCell& cell) {
  // A value too wide for its column stays whole on its line, the line
  // growing past the column, rather than be read as two values.
  return FitsOneLine(cell.CellText(), cell.TextWidth, cell.CellProps().Wrap == wWrap) ||
         (cell.TextWidth > 0 && KeepsTextWhole(cell));
}
// Wraps every cell's text into its lines.
void MeasureCellLines(TVirCell& cell);
// Heights, offsets and the row's line count, once the cells are measured.
std::int32_t LayoutTextLines(TVirRow& row);
// After a text row was written, each visible spanning cell drops the lines
// it wrote.
void ConsumeCellLines(TVirCell& cell);

}  // namespace qel
