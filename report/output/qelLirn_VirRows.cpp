/*
 * Builds the row templates of a page and works out the line layout of text rows. The constructor
 * picks the writer for the report type, AddCell turns definitions into cells, and FinishLayout,
 * run after the last cell is added, expands the row rules and sets the flags that the layout
 * relies on. For each record of a laid-out text row that needs the full layout, MeasureCellLines
 * prepares the cells, LayoutTextLines sets heights and offsets, and ConsumeCellLines runs after
 * the writing. These steps share LineCount, TopOffset and VOffset in the cells and LevelLines in
 * the row. In spanning cells Lines, CarriedOffset and PartsWritten also carry over from one output
 * row to the next.
 */
#include "report/output/qelLirn_VirRows.h"

#include <algorithm>

#include "core/qelunits.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_WordWrap.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_RowWriters.h"
#include "report/output/qelLirn_Styles.h"
#include "report/output/qelLirn_TextRows.h"

namespace qel {

// ---- Lines --------------------------------------------------------------------------

void TCellLines::Add(const std::string& line) {
  // FItems may hold more strings than FCount counts. A spare one is assigned to, so its buffer is
  // reused; the vector grows only when none is left.
  if (static_cast<size_t>(FCount) == FItems.size())
    FItems.push_back(line);
  else
    FItems[static_cast<size_t>(FCount)].assign(line);
  ++FCount;
}

void TCellLines::DropFirst(int count) {
  count = std::clamp(count, 0, FCount);
  if (count == 0) return;
  // Rotating moves the dropped strings behind the live ones instead of freeing them. Dropping 2 of
  // a, b, c leaves c, a, b with a count of 1.
  std::rotate(FItems.begin(), FItems.begin() + count, FItems.begin() + FCount);
  FCount -= count;
}

// ---- Output columns -------------------------------------------------------------------

TMaskSubCol& TMaskSubCols::AddCol(std::int32_t width, bool visible, std::int32_t outlineLevel) {
  TMaskSubCol& col = Add();
  col.Width = width;
  col.Visible = visible;
  col.OutlineLevel = outlineLevel;
  return col;
}

std::int32_t TMaskSubCols::TotalWidth() const {
  std::int32_t total = 0;
  for (int i = 0; i < Count(); ++i) total += GetItem(i)->Width;
  return total;
}

// Columns both lists have change only when copySetWidths is true, and then only where the source
// width is marked as set and not negative. Columns beyond the end of this list are added with the
// source's width and mark, whatever the flag; visibility and outline level are not copied.
void TMaskSubCols::CopyWidths(const TMaskSubCols& source, bool copySetWidths) {
  const int common = std::min(Count(), source.Count());
  if (copySetWidths)
    for (int i = 0; i < common; ++i) {
      const TMaskSubCol& from = *source.GetItem(i);
      if (!from.WidthSet || from.Width < 0) continue;
      GetItem(i)->Width = from.Width;
      GetItem(i)->WidthSet = true;
    }
  for (int i = Count(); i < source.Count(); ++i) {
    TMaskSubCol& col = Add();
    col.Width = source.GetItem(i)->Width;
    col.WidthSet = source.GetItem(i)->WidthSet;
  }
}

// ---- Cells and rows -----------------------------------------------------------------

namespace {

// CellText returns a reference, so a cell without a text needs a string that outlives the call.
const std::string virRowNoText;

// Clearing matters even with nothing to write: the caller's buffer may still hold the previous
// row.
void WriteNoRow(TVirRow&, std::string& out) { out.clear(); }

TRowWriter RowWriterOfType(TRepType type) {
  switch (type) {
    case rtText: return &WritePlainTextRow;
    case rtHTML: return &WriteHtmlRow;
    case rtRTF: return &WriteRtfRow;
    case rtHExcel: return &WriteHExcelRow;
    case rtFlatODS: return &WriteOdsRow;
    default: return &WriteNoRow;
  }
}

bool HasGridSubRows(TRepType type) { return type == rtHExcel || type == rtFlatODS; }

// A cell rule: "|" + pattern puts the pattern between the separators,
// anything else runs over the separators too.
std::string ExpandCellRule(const TVirCell& cell, const std::string& rule) {
  if (rule.empty()) return std::string();
  // With "|" as both separators and a text width of 4, the rule "|-" gives "|----|", while "-"
  // gives "------".
  if (rule[0] == '|')
    return cell.LeftSep + RepeatToLength(rule.substr(1), cell.TextWidth) + cell.RightSep;
  return RepeatToLength(rule, cell.TextWidth + static_cast<int>(cell.LeftSep.size()) +
                                  static_cast<int>(cell.RightSep.size()));
}

int RuleLineCount(const TVirCell& cell) {
  return (cell.HasTopRule ? 1 : 0) + (cell.HasBottomRule ? 1 : 0);
}

}  // namespace

const std::string& TVirCell::NoText() { return virRowNoText; }

std::int32_t TVirCell::RowSpan(const TVirRow& row) const { return CellRowSpan(row, *this); }

TVirRow::TVirRow(TRepType type, TRepStyles* styles, TMaskSubCols* cols,
                 const std::string& topRule, const std::string& bottomRule, bool laidOut,
                 TRepColors* colors, TTextSizes* sizes)
    : LaidOut(laidOut), Colors(colors), Sizes(sizes), Cols(cols), Styles(styles), RepType(type),
      FWriter(RowWriterOfType(type)) {
  // The rules are stored here unexpanded, because their final form depends on cells that are added
  // later.
  if (type == rtText) {
    TopRule = topRule;
    BottomRule = bottomRule;
  }
  // A value above 0 also tells AddCell that this row counts grid rows; for the other types it
  // stays 0.
  if (HasGridSubRows(type)) GridSubRows = 1;
}

TVirCell* TVirRow::AddCell(const TVirCellDef& def) {
  if (def.FirstCol < 0) return nullptr;
  // Each cell is allocated on its own, so the returned pointer stays valid when later cells make
  // the vector grow.
  TVirCell& cell = *FCells.emplace_back(std::make_unique<TVirCell>());
  cell.FirstCol = def.FirstCol;
  cell.LastCol = def.LastCol;
  cell.FirstLevel = def.FirstLevel;
  cell.LastLevel = def.LastLevel;
  cell.PartsWritten = def.PartsWritten;
  cell.SpanRows = def.SpanRows;
  cell.HeightType = def.HeightType;
  cell.Source = def.Source;
  cell.SourceCol = def.SourceCol;
  cell.Props = def.Props;
  cell.Text = def.Text;
  cell.SplitAllowed = def.SplitAllowed;
  cell.LeftSepWidth = def.LeftSepWidth;
  cell.RightSepWidth = def.RightSepWidth;

  // Only a chtFix cell claims the levels down to its last one; any other type claims just its
  // first. A chtFix cell on levels 0 to 2 needs 2, a chtToEnd cell starting at level 1 needs 1.
  const std::int32_t needed =
      def.HeightType == chtFix && def.LastLevel > def.FirstLevel ? def.LastLevel : def.FirstLevel;
  if (needed > LevelCount) {
    // This must come before LevelCount changes, since it adds the difference: going from level 0
    // to 2 raises GridSubRows from 1 to 3.
    if (GridSubRows > 0) GridSubRows += needed - LevelCount;
    LevelCount = static_cast<std::int16_t>(std::min<std::int32_t>(needed, INT16_MAX));
  }

  if (RepType == rtText) {
    cell.LeftSep = def.LeftSep;
    cell.RightSep = def.RightSep;
    cell.AltLeftSep = def.AltLeftSep;
    cell.AltRightSep = def.AltRightSep;
    cell.WrapParam = def.WrapParam;
    cell.AltThreshold = def.AltThreshold;
    cell.ExtraRuleThreshold = def.ExtraRuleThreshold;
    cell.ExtraRuleBefore = def.ExtraRuleBefore;
    cell.ExtraRuleAfter = def.ExtraRuleAfter;
    std::int32_t width = 0;
    for (int c = std::max(def.FirstCol, 0); c <= def.LastCol && c < ColCount(); ++c)
      width += ColWidth(c);
    // Columns of 10 and 5 with separator widths of 1 and 1 leave 13 for the text. The result can
    // be zero or negative for narrow columns, so code that uses it has to allow for that.
    cell.TextWidth = width - def.LeftSepWidth - def.RightSepWidth;
    // ExpandCellRule reads the separators and TextWidth, so those have to be set first.
    cell.TopRuleLine = ExpandCellRule(cell, def.TopRule);
    cell.BottomRuleLine = ExpandCellRule(cell, def.BottomRule);
    // The expanded line decides, not the definition: a rule that expands to nothing takes no line
    // in the layout.
    cell.HasTopRule = !cell.TopRuleLine.empty();
    cell.HasBottomRule = !cell.BottomRuleLine.empty();
  }
  return &cell;
}

// A row rule: its first character is a marker, the rest the pattern (a
// blank when nothing follows). "|" draws the pattern cell by cell between
// the separators; any other marker runs the pattern across the row.
void TVirRow::ExpandRowRule(std::string& rule) const {
  // The rule is replaced in place, marker included. A second expansion would take the first
  // character of the finished line for a marker, so each rule is to be expanded once.
  if (rule.empty()) return;
  const char marker = rule[0];
  const std::string pattern = rule.size() > 1 ? rule.substr(1) : std::string(" ");
  const std::int32_t total = Cols ? Cols->TotalWidth() : 0;
  if (marker != '|') {
    rule = RepeatToLength(pattern, total);
    return;
  }
  std::string line;
  for (const auto& cell : FCells) {
    line += cell->LeftSep;
    line += RepeatToLength(pattern, cell->TextWidth);
    line += cell->RightSep;
  }
  // The cells' pieces may not add up to the page width. With a total of 10, a line of 12 is cut to
  // 10 and a line of 8 gets two more characters of the pattern.
  const int length = static_cast<int>(line.size());
  if (length > total)
    line.resize(static_cast<size_t>(std::max(total, 0)));
  else
    line += RepeatToLength(pattern, total - length);
  rule = std::move(line);
}

void TVirRow::FinishLayout() {
  // Set for every report type, hence before the return that ends the work for rows other than
  // text.
  SingleLevel = std::none_of(FCells.begin(), FCells.end(),
                             [](const auto& cell) { return cell->FirstLevel > 0; });
  if (RepType != rtText) return;
  ExpandRowRule(TopRule);
  ExpandRowRule(BottomRule);
  // LevelCount is the highest level number, counted from 0, so there is one entry more than its
  // value.
  LevelLines.assign(static_cast<size_t>(LevelCount) + 1, 0);
  HasLevelBoundCells = false;
  HasThresholdCells = false;
  for (const auto& cell : FCells) {
    // Without such cells LayoutTextLines skips the whole pass over the levels.
    if (cell->HeightType == chtOneLevel || cell->HeightType == chtFix) HasLevelBoundCells = true;
    if (cell->AltThreshold > 0 || cell->ExtraRuleThreshold > 0) HasThresholdCells = true;
    if (cell->ExtraRuleThreshold > 0) {
      ExpandRowRule(cell->ExtraRuleBefore);
      ExpandRowRule(cell->ExtraRuleAfter);
    }
  }
}

TVirCell* TVirRow::FindCellBySource(const void* source) const {
  for (const auto& cell : FCells)
    if (cell->Source == source) return cell.get();
  return nullptr;
}

void TVirRow::ShowAllCells() {
  for (const auto& cell : FCells) cell->Visible = true;
}

// ---- Texts no line may cut ------------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsValueBlank(char c) { return c == ' ' || c == '\xA0'; }

// The number of digits from at on; at moves past them.
size_t SkipDigits(const std::string& text, size_t& at, size_t end) {
  const size_t start = at;
  while (at < end && IsDigit(text[at])) ++at;
  return at - start;
}

// Whether the separator joins the group of digits after it into one value:
// a blank or an apostrophe only before thousands (a blank also before a
// time of day), the other separators before any group.
bool JoinsDigits(char separator, size_t digits, bool timeFollows) {
  switch (separator) {
    case ' ':
    case '\xA0':
      // "1 234" is one value because three digits follow the blank, and "5 12:30" because a colon
      // follows the 12. "12 34" is two values.
      return digits == 3 || timeFollows;
    case '\'':
      return digits == 3;
    case '.':
    case ',':
    case '/':
    case '-':
    case ':':
    case 'E':
    case 'e':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Digits in groups joined by single separators: those of numbers (a blank
// or an apostrophe before each group of three digits, a point or a comma),
// of dates ("." "/" "-") and of times (":"; a blank before a time of day),
// with a sign before them and an exponent or "%" after them.
bool ReadsAsNumber(const std::string& text) {
  size_t at = 0;
  size_t end = text.size();
  while (at < end && IsValueBlank(text[at])) ++at;
  while (end > at && IsValueBlank(text[end - 1])) --end;
  if (at < end && (text[at] == '-' || text[at] == '+')) ++at;
  // A digit must come first, after blanks and a sign: an empty text, "-" and ".5" are all refused.
  if (SkipDigits(text, at, end) == 0) return false;
  // Each turn takes one separator and the digits after it. "1 234,5" passes as 1, then a blank
  // with 234, then a comma with 5. "12." and "1--2" fail because no digit follows the separator.
  while (at < end) {
    const char separator = text[at++];
    // The percent sign counts only as the last character and directly after a digit: "5%" passes,
    // "5 %" does not.
    if (separator == '%') return at == end;
    const bool exponent = separator == 'E' || separator == 'e';
    if (exponent && at < end && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t digits = SkipDigits(text, at, end);
    if (digits == 0 || !JoinsDigits(separator, digits, at < end && text[at] == ':')) return false;
  }
  return true;
}

namespace {

// The column's own text of its value in a body or totals cell, unless a
// replacement or the text of Null stands for the value.
bool ShowsColumnValue(const TVirCell& cell, const std::string& text) {
  const TCol* col = cell.SourceCol;
  // The pointers are compared, not the texts: the cell must be bound to the column's own Text, so
  // a cell with another string that happens to read the same does not qualify.
  if (!col || cell.Text != &col->Text || !(col->Numeric || col->FieldType == ftDateTime))
    return false;
  if (text == col->NullText) return false;
  return std::find(col->ListTexts.begin(), col->ListTexts.end(), text) == col->ListTexts.end();
}

}  // namespace

bool KeepsTextWhole(const TVirCell& cell) {
  const std::string& text = cell.CellText();
  if (text.empty() || HasLineBreak(text)) return false;
  return ShowsColumnValue(cell, text) || ReadsAsNumber(text);
}

// ---- Layout of text rows --------------------------------------------------------------

void MeasureCellLines(TVirCell& cell) {
  // After its first part a spanning cell is not wrapped again, as Lines already holds what
  // ConsumeCellLines left over. Wrapping again would start the text from the beginning.
  if (cell.Spans() && cell.PartsWritten >= 1) {
    cell.VOffset = cell.CarriedOffset;
  } else {
    const std::string& text = cell.CellText();
    if (TextIsOneLine(cell)) {
      cell.Lines.Clear();
      cell.Lines.Add(text);
    } else {
      WrapToLines(cell.Lines, text, cell.TextWidth, cell.WrapParam, cell.CellProps().Wrap == wWrap);
    }
  }
  // A spanning cell leaves its text out of its height, so that a long text does not stretch the
  // first row of the span; LayoutTextLines adds the remainder in the last part.
  cell.LineCount = (cell.Spans() ? 0 : cell.Lines.Count()) + RuleLineCount(cell);
}

namespace {

std::int32_t SumLevelLines(const TVirRow& row, const TVirCell& cell) {
  std::int32_t sum = 0;
  const int last = std::min<int>(cell.LastLevel, static_cast<int>(row.LevelLines.size()) - 1);
  for (int level = std::max(cell.FirstLevel, 0); level <= last; ++level)
    sum += row.LevelLines[static_cast<size_t>(level)];
  return sum;
}

bool LevelInRow(const TVirRow& row, std::int32_t level) {
  return level >= 0 && level < static_cast<std::int32_t>(row.LevelLines.size());
}

// A chtFix cell taller than its levels spreads the missing lines over them,
// the rest of the division to its last level.
void DistributeLevelLines(TVirRow& row, const TVirCell& cell) {
  // These checks also guarantee at least one level, so the division below cannot be by zero.
  if (!LevelInRow(row, cell.FirstLevel) || cell.LastLevel < cell.FirstLevel) return;
  const int last = std::min<int>(cell.LastLevel, static_cast<int>(row.LevelLines.size()) - 1);
  const std::int32_t missing = cell.LineCount - SumLevelLines(row, cell);
  if (missing <= 0) return;
  const std::int32_t levels = last - cell.FirstLevel + 1;
  // With 5 lines missing over three levels, the first two get 1 each and the last gets 5 - 2 = 3.
  const std::int32_t each = missing / levels;
  for (int level = cell.FirstLevel; level < last; ++level)
    row.LevelLines[static_cast<size_t>(level)] += each;
  row.LevelLines[static_cast<size_t>(last)] += missing - each * (levels - 1);
}

// The order of the passes counts. Levels start at one line, grow to their tallest chtOneLevel
// cell, are then stretched for chtFix cells, and only then give the cells their heights. With a
// 3-line cell on level 1 and a 6-line chtFix cell over levels 0 and 1, the levels go from 1 and 3
// to 2 and 4, and the smaller cell becomes 4 lines high.
void LayoutLevelLines(TVirRow& row) {
  std::fill(row.LevelLines.begin(), row.LevelLines.end(), 1);
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (cell.HeightType != chtOneLevel || !LevelInRow(row, cell.FirstLevel)) continue;
    std::int32_t& lines = row.LevelLines[static_cast<size_t>(cell.FirstLevel)];
    lines = std::max(lines, cell.LineCount);
  }
  for (int i = 0; i < row.CellCount(); ++i) {
    const TVirCell& cell = row.Cell(i);
    if (cell.Visible && cell.HeightType == chtFix) DistributeLevelLines(row, cell);
  }
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (cell.HeightType == chtOneLevel && LevelInRow(row, cell.FirstLevel))
      cell.LineCount = row.LevelLines[static_cast<size_t>(cell.FirstLevel)];
    else if (cell.HeightType == chtFix)
      cell.LineCount = SumLevelLines(row, cell);
  }
}

bool ColumnsOverlap(const TVirCell& a, const TVirCell& b) {
  return a.FirstCol <= b.LastCol && b.FirstCol <= a.LastCol;
}

void PlaceCellTop(TVirRow& row, int index) {
  TVirCell& cell = row.Cell(index);
  cell.TopOffset = 0;
  if (cell.FirstLevel <= 0) return;
  for (int j = 0; j < index; ++j) {
    const TVirCell& earlier = row.Cell(j);
    if (earlier.Visible && ColumnsOverlap(earlier, cell))
      cell.TopOffset = std::max(cell.TopOffset, earlier.TopOffset + earlier.LineCount);
  }
}

// Floor division: a text taller than its block rounds away from the top.
std::int32_t HalfDown(std::int32_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

void PlaceCellText(TVirCell& cell) {
  const std::int32_t top = cell.HasTopRule ? 1 : 0;
  if (cell.Spans()) {
    // Vertical alignment does not apply to a spanning cell. Later parts keep the offset that
    // MeasureCellLines took from the part before.
    if (cell.PartsWritten <= 0) cell.VOffset = top;
    return;
  }
  const std::int32_t textLines = cell.Lines.Count();
  switch (cell.CellProps().VAlign) {
    case vaMiddle:
      // In a block of 5 lines with a top rule, 2 lines of text leave 2 spare, so the text starts
      // at 1 + 1 = 2. A text 3 lines too tall gets -2 plus the rule line, which cuts it at both
      // ends.
      cell.VOffset = HalfDown(cell.LineCount - RuleLineCount(cell) - textLines) + top;
      break;
    case vaBottom:
      cell.VOffset = cell.LineCount - (cell.HasBottomRule ? 1 : 0) - textLines;
      break;
    default: cell.VOffset = top; break;
  }
}

}  // namespace

std::int32_t LayoutTextLines(TVirRow& row) {
  if (row.HasLevelBoundCells) LayoutLevelLines(row);
  std::int32_t total = 0;
  bool anyVisible = false;
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    anyVisible = true;
    // The next cells read this cell's height when they are placed, so the growth below has to
    // happen in this same pass.
    PlaceCellTop(row, i);
    // The last part of a spanning cell shows what is left of its text.
    if (cell.Spans() && cell.InLastPart() && cell.LineCount == RuleLineCount(cell))
      cell.LineCount += cell.Lines.Count() + cell.VOffset;
    total = std::max(total, cell.TopOffset + cell.LineCount);
  }
  // A row with visible cells takes at least one line even if all their texts are empty; without
  // visible cells the total stays 0.
  if (anyVisible) total = std::max(total, 1);
  for (int i = 0; i < row.CellCount(); ++i) {
    TVirCell& cell = row.Cell(i);
    if (!cell.Visible) continue;
    // The end of the row is known only now, which is why this needs a second pass. Text is placed
    // afterwards because its alignment depends on the final height.
    if (cell.HeightType == chtToEnd) cell.LineCount = total - cell.TopOffset;
    PlaceCellText(cell);
  }
  return total;
}

void ConsumeCellLines(TVirCell& cell) {
  // With 4 lines, an offset of 1 and 5 lines of text, 3 are dropped and 2 remain for the next row.
  // If the offset reaches past the cell, as with 2 lines and an offset of 5, the 3 still to go are
  // carried over before the clamp makes the count 0.
  std::int32_t written = cell.LineCount - cell.VOffset;
  cell.CarriedOffset = written < 0 ? -written : 0;
  written = std::clamp(written, 0, cell.Lines.Count());
  cell.Lines.DropFirst(written);
  ++cell.PartsWritten;
}

// ---- Start-up -------------------------------------------------------------------

namespace {

// Both row templates of a page are made for the run's report type over the
// page's output columns; a text row lays its cells out when the part shows
// column names.
void MakeVirPageRows(TRF* run, TReportPart* part, std::int32_t, TPartPageRecord& record) {
  // Both rows keep a pointer to this one list, but AddCell computes text widths at once, so the
  // columns must be filled in before cells are added.
  if (!record.SubCols) record.SubCols = new TMaskSubCols;
  const bool laidOut = part && part->FShowColNames;
  TTextSizes* sizes = RunTextSizes(run);
  TRepStyles* styles = RunCellStyles(run);
  TRepColors* colors = RunColors(run);
  record.BodyRow =
      new TVirRow(run->FRepType, styles, record.SubCols, "", "", laidOut, colors, sizes);
  record.TextRow =
      new TVirRow(run->FRepType, styles, record.SubCols, "", "", laidOut, colors, sizes);
  record.BodyRow->Run = run;
  record.TextRow->Run = run;
}

// The record owns these objects. The null pointers leave a repeated call nothing to delete and let
// MakeVirPageRows create a new column list.
void FreeVirPageRows(TRF*, TPartPageRecord& record) {
  delete record.BodyRow;
  delete record.TextRow;
  delete record.SubCols;
  delete record.GrpRows;
  record.GrpRows = nullptr;
  record.BodyRow = nullptr;
  record.TextRow = nullptr;
  record.SubCols = nullptr;
}

// A row span starts in this cell: it is written whole again and merges the
// run's output rows (none: an ordinary cell again).
void StartRowSpanCell(TRF*, TVirCell* cell, std::int32_t height) {
  // Zero, unlike the -1 of an ordinary cell, marks the first part of a span, so the text is
  // wrapped afresh.
  cell->PartsWritten = 0;
  cell->SpanRows = std::max(height, 0);
}

void InitializeQelLirnVirRows() {
  TLirnServices& services = LirnServices();
  services.StartRowSpanCell = &StartRowSpanCell;
  services.MakePageRowRecord = &MakeVirPageRows;
  services.FreePageRowRecord = &FreeVirPageRows;
}

// Nothing reads the constant; initializing it registers the unit at program start.
[[maybe_unused]] const bool qelLirnVirRowsRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_VirRows", &InitializeQelLirnVirRows, nullptr});

}  // namespace

}  // namespace qel
