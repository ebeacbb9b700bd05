/*
 * Computes column totals, automatic widths, name lookups, page positions and show-or-hide rules
 * for report columns, and lays out the cells of a multi-row head. During a run, head, body and
 * total texts are measured and recorded as samples on the column, and the automatic width is later
 * read from those samples. The engine reaches much of this through function entries in a shared
 * service table, filled by the install function registered here. Total texts are measured before
 * their accumulators are cleared. Head layout works on one shared cell list, and its slots must be
 * computed before the cell widths are spread.
 */
#include "report/model/qelLirn_Cols.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {

// ---- Totals ----------------------------------------------------------------------

namespace {

// The sum divided by a count, or the sum itself when the count is 0.
double ColsAverage(double sum, std::int32_t count) { return count == 0 ? sum : sum / count; }

}  // namespace

// Only ttAverage and ttCount use the caller's row count; the other averages and counts use
// counters kept with the total. With a sum of 30, 4 rows and 3 values that are not null, ttAverage
// gives 7.5 and ttAverageNotNull gives 10.
double GetTotalByKind(const TCol& col, int level, std::int32_t rows, std::int32_t kind) {
  if (kind == -1) kind = col.TotalKind;
  const TTtlSum t = col.LevelTotal(level);
  switch (kind) {
    case ttSum:
    case ttSumExist:
    case ttSumVisible:
      return t.Sum;
    case ttAverage:
      return ColsAverage(t.Sum, rows);
    case ttAverageExist:
      return ColsAverage(t.Sum, t.ExistCount);
    case ttAverageNotNull:
      return ColsAverage(t.Sum, t.NotNullCount);
    case ttAverageNotZero:
      return ColsAverage(t.Sum, t.NotZeroCount);
    case ttCount:
      return rows;
    case ttCountExist:
      return t.ExistCount;
    case ttCountNotNull:
      return t.NotNullCount;
    case ttCountNotZero:
      return t.NotZeroCount;
    default:  // ttNone, ttCalcNotShow
      return 0;
  }
}

// A negative level is treated as 0, which clears every accumulator the column has.
void ClearTotals(TCol& col, int level) {
  // From level 0 no level is kept, so the pending counts are dropped. For a deeper start they must
  // first be settled into the levels, or the levels above would lose them.
  if (level <= 0) {
    col.PendingCounts = TTtlSum{};
  } else {
    col.SettleCounts();  // the levels kept keep their counts
  }
  for (size_t i = static_cast<size_t>(std::max(level, 0)); i < col.Totals.size(); ++i)
    col.Totals[i] = TTtlSum{};
}

void ClearTotalAt(TCol& col, int level) {
  // A level without an accumulator is ignored, and the pending counts then stay pending.
  if (level < 0 || level >= static_cast<int>(col.Totals.size())) return;
  col.SettleCounts();  // the other levels keep their counts
  col.Totals[static_cast<size_t>(level)] = TTtlSum{};
}

// ---- Widths ----------------------------------------------------------------------

std::int32_t ClampWidth(std::int32_t width, std::int32_t minWidth, std::int32_t maxWidth,
                        std::int32_t defaultWidth) {
  // The minimum is tested first, so it also catches an unset width: -1 with a minimum of 5 gives
  // 5, whatever the default. The default is reached only when no minimum is set.
  if (minWidth != -1 && width < minWidth) return minWidth;
  if (maxWidth != -1 && width > maxWidth) return maxWidth;
  if (width == -1) return defaultWidth;
  return width;
}

void TAutoWidths::Add(std::int32_t width) {
  // The binary search finds the first item not narrower than the sample. Inserting there keeps the
  // widths ascending and distinct, which WidthAtPercent needs for its running count.
  auto at = std::lower_bound(FItems.begin(), FItems.end(), width,
                             [](const TAutoWidth& item, std::int32_t w) { return item.Width < w; });
  if (at != FItems.end() && at->Width == width)
    ++at->Count;
  else
    FItems.insert(at, {width, 1});
}

// With three samples of width 10 and one of width 20, 75 percent is reached at 10 (3 * 100 / 4 =
// 75), while 80 percent needs 20.
std::int32_t TAutoWidths::WidthAtPercent(double percent, std::int32_t sampleCount) const {
  if (FItems.empty() || sampleCount <= 0) return 0;
  std::int64_t running = 0;
  for (const TAutoWidth& item : FItems) {
    running += item.Count;
    if (static_cast<double>(running) * 100.0 / sampleCount >= percent) return item.Width;
  }
  // Reached when the items hold too few samples for the percentage, for example when percent is
  // above 100.
  return FItems.back().Width;
}

void AddWidthSample(std::unique_ptr<TAutoWidths>& histogram, std::int32_t& sampleCount,
                    double percent, std::int32_t width) {
  // The percentage decides what sampleCount means: the largest width at 100, the number of samples
  // otherwise. It therefore has to stay the same from the first sample to the reading in
  // GetAutoWidth.
  if (percent == 100) {
    sampleCount = std::max(sampleCount, width);
    return;
  }
  ++sampleCount;
  if (!histogram) histogram = std::make_unique<TAutoWidths>();
  histogram->Add(width);
}

std::int32_t GetAutoWidth(const TAutoWidths* histogram, std::int32_t sampleCount,
                          double percent) {
  // At 100 percent no histogram exists, and sampleCount itself is the width.
  if (percent == 100) return sampleCount;
  return histogram ? histogram->WidthAtPercent(percent, sampleCount) : 0;
}

void AddWidthSample(TCol& col, std::int32_t width) {
  if (col.AutoWidthPercent != 100 && !col.WidthSamples)
    col.WidthSamples = std::make_shared<TAutoWidths>();
  // The column holds its histogram in a shared pointer, which the general overload cannot take. At
  // 100 percent that overload never touches its histogram argument, so an empty one serves; the
  // other case is counted directly below.
  std::unique_ptr<TAutoWidths> none;
  if (col.AutoWidthPercent == 100) {
    AddWidthSample(none, col.SampleCount, col.AutoWidthPercent, width);
    return;
  }
  ++col.SampleCount;
  col.WidthSamples->Add(width);
}

// A column that was never sampled has no histogram and a percentage below 100 then gives 0.
std::int32_t GetAutoWidth(const TCol& col) {
  return GetAutoWidth(col.WidthSamples.get(), col.SampleCount, col.AutoWidthPercent);
}

// ---- Widths measured in a run ------------------------------------------------------

namespace {

// Zero and negative margins add nothing to a measured width.
std::int32_t ColsMargin(std::int16_t margin) { return margin > 0 ? margin : 0; }

// The longest line of a head text in characters: blanks and line breaks
// before it skipped, blanks after it not counted.
std::int32_t ColsLongestLine(const std::string& text) {
  std::int32_t longest = 0;
  size_t start = 0;
  // The test includes start == size, so an empty text or the empty line after a final break is
  // still visited once. The next start is then size + 1, which ends the loop.
  while (start <= text.size()) {
    // Each break character ends a line, so "\r\n" yields an extra empty line of length 0 that
    // cannot affect the maximum. "  Net \r\nAmount" gives 3, 0 and 6, hence 6.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    size_t first = start;
    while (first < end && text[first] == ' ') ++first;
    size_t last = end;
    while (last > first && text[last - 1] == ' ') --last;
    longest = std::max(longest, static_cast<std::int32_t>(last - first));
    start = end + 1;
  }
  return longest;
}

// Returns a reference into the list or the column, so it is valid only while that list is
// unchanged and the column exists.
const TCellProp& ColsFirstProps(const std::vector<TCellProp>& props, const TCol& col) {
  return props.empty() ? col.Props : props.front();
}

// The flag measured tells a field type that has no total text apart from a text that merely came
// out empty.
std::string ColsTotalText(const TCol& col, double total, bool& measured) {
  measured = true;
  switch (col.FieldType) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
      return FormatFloat("0", total);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      // Without a display format the number is written in general form with up to 15 significant
      // digits.
      return col.DisplayFormat.empty() ? FloatToStrF(total, TFloatFormat::ffGeneral, 15, 0)
                                       : FormatFloat(col.DisplayFormat, total);
    default:
      measured = false;
      return {};
  }
}

}  // namespace

std::int32_t MeasureCellText(TRF* run, const TCellProp& props, const std::string& text,
                             bool head) {
  // A rotation of -32768 is measured as no rotation.
  const std::int32_t rotation = props.Rotation == -32768 ? 0 : props.Rotation;
  const std::int32_t margins = ColsMargin(props.Margin[0]) + ColsMargin(props.Margin[2]);
  switch (run->FRepType) {
    case rtHTML:
    case rtExcel:
    case rtHExcel:
    case rtFlatODS:
      // Without a text size the text itself counts as 0 and only the margins remain.
      return (props.TextSize ? HtmlTextWidth(*props.TextSize, rotation, text) : 0) + margins;
    case rtRTF:
      return (props.TextSize ? RtfTextWidth(*props.TextSize, rotation, text) : 0) + margins;
    default:
      // The length is taken in bytes of the string, for a body text including blanks and line
      // breaks.
      return head ? ColsLongestLine(text) : static_cast<std::int32_t>(text.size());
  }
}

void SampleHeadWidth(TRF* run, TCol& col) {
  // A cross body column is sampled even while it is not visible; any other column must be visible.
  if (!(col.Visible || col.HorType == htHorBody) || !col.MeasureHead) return;
  std::string text = col.Caption;
  // A compiled head text replaces the plain caption, and only this case needs the ExecuteFormat
  // service, so a missing service raises an error only here.
  if (col.HeadText) {
    const TLirnServices& services = LirnServices();
    if (!services.ExecuteFormat)
      throw EInvalidOperation("The report service ExecuteFormat is not installed");
    text = services.ExecuteFormat(run, col.HeadText, 2147483647, 2147483647, 2147483647, 0, &col,
                                  -1);
  }
  AddWidthSample(col, MeasureCellText(run, ColsFirstProps(col.HeadProps, col), text, true));
}

std::int32_t GetTotalTextWidth(TRF* run, TCol& col, std::int32_t level) {
  const TGroupBy* group = run->FCurPart->FGroupBys.GetItem(level);
  // The row count comes from the group at this level. Without a group it is 0, so a ttCount total
  // reads 0 and a ttAverage total is the plain sum.
  const double total = GetTotal(col, level, group ? group->RowCounters[0] : 0);
  bool measured = false;
  const std::string text = ColsTotalText(col, total, measured);
  if (!measured) return 0;
  return MeasureCellText(run, ColsFirstProps(col.TailProps, col), text, false);
}

void SampleTotalWidth(TRF* run, TCol& col) {
  // A negative level, meaning no level is set, is taken as level 0.
  const std::int32_t level = std::max(run->FCurPart->FNewHeadByLevel, 0);
  if (col.Visible && col.TotalKind != ttNone && col.TotalKind != ttCalcNotShow &&
      col.AutoWidth && col.MeasureTotals)
    AddWidthSample(col, GetTotalTextWidth(run, col, level));
  // Has to follow the measuring, which reads these same accumulators. It also runs for columns
  // that were not sampled, so that their next totals start from zero.
  ClearTotals(col, level);
}

// The entries are captureless lambdas or plain function addresses. Each one finds its state
// through the run, part or column it is given, so the table holds none of its own.
void InstallLirnColsServices() {
  TLirnServices& services = LirnServices();
  services.ColTotal = [](TRF*, TCol& col, std::int32_t level, std::int32_t rows) {
    return GetTotal(col, level, rows);
  };
  services.ColTotalTextWidth = &GetTotalTextWidth;
  services.ClampColWidth = [](TRF*, TCol& col) {
    col.Width = ClampWidth(col.Width, col.MinWidth, col.MaxWidth, col.DefWidth);
  };
  services.ApplyColsIf = [](TRF* run, std::int32_t level) {
    TReportPart& part = *run->FCurPart;
    // The saved totals are made when first needed, because ApplyColsIf takes them by reference;
    // later calls find the same object.
    if (!part.FSaveTtls) part.FSaveTtls = new TSaveTtls;
    ApplyColsIf(part.FCols, *part.FSaveTtls, part.FSaveTtlsCursor, level);
  };
  services.SampleHeadWidth = &SampleHeadWidth;
  services.SampleTotalWidth = &SampleTotalWidth;
  services.ColAutoWidth = [](TRF*, TCol& col) { return GetAutoWidth(col); };
  // Body cells are measured with the column's own cell properties.
  services.MeasureCellText = [](TRF* run, TCol& col, const std::string& text) {
    return MeasureCellText(run, col.Props, text, false);
  };
  services.SampleBodyWidth = [](TRF*, TCol& col, std::int32_t width) { AddWidthSample(col, width); };
  // The keys that need the part's calculated-column list make it here; it
  // goes with the part's other objects.
  services.CreateCalcCols = [](TRF*, TReportPart* part) {
    // A list that already exists is kept with its columns, so repeated calls do no harm, and a
    // null part is ignored.
    if (part && !part->FCalcCols) part->FCalcCols = new TCalcCols;
  };
}

namespace {
// Initializing this constant is what hands the install function to the unit registry. Nothing
// reads the value, hence the attribute.
[[maybe_unused]] const bool qelLirnColsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Cols", &InstallLirnColsServices, nullptr});
}  // namespace

// ---- Cells of a multi-row head -----------------------------------------------------

TCellDesc& TCellDescs::Add(TCol* column, std::int32_t row, std::int32_t width,
                           std::int32_t rowCount, std::int32_t crossIndex,
                           std::int32_t caseIndex) {
  // The returned reference points into the vector and may become invalid with the next Add.
  // Negative rows become 0 and row counts below 1 become 1, so later steps can index by row.
  TCellDesc& cell = FItems.emplace_back();
  cell.Column = column;
  cell.Row = std::max(row, 0);
  cell.Width = width;
  cell.RowCount = std::max(rowCount, 1);
  cell.CrossIndex = crossIndex;
  cell.CaseIndex = caseIndex;
  cell.CellWidth = width;
  return cell;
}

// Take A (width 10, two rows) and B (20) in row 0, C (8) and D (12) in row 1. A starts at 0 and B
// at 10; A reaches down, so C starts at 10 and D at 18. The edges 0, 10, 18, 30 form three slots:
// A has slot 0, B slots 1 to 2, C slot 1 and D slot 2.
void TCellDescs::CalcSlots() {
  // No cell has row -1, so the first cell always opens a new row.
  std::int32_t row = -1;
  std::int32_t pos = 0;
  std::map<std::int32_t, std::int32_t> reachingDown;  // start -> width of upper cells
  for (size_t i = 0; i < FItems.size(); ++i) {
    TCellDesc& cell = FItems[i];
    if (cell.Row != row) {
      row = cell.Row;
      pos = 0;
      reachingDown.clear();
      // Looking only at earlier cells is enough because cells are added by row, and their Start
      // values are already settled.
      for (size_t j = 0; j < i; ++j) {
        const TCellDesc& upper = FItems[j];
        if (upper.Row < row && upper.Row + upper.RowCount > row)
          reachingDown.try_emplace(upper.Start, std::max(upper.Width, 1));
      }
    }
    // Cells of upper rows that reach down into this row hold their place.
    for (auto upper = reachingDown.find(pos); upper != reachingDown.end();
         upper = reachingDown.find(pos))
      pos += upper->second;
    cell.Start = pos;
    // A cell takes at least one unit even when its width is 0, so starts within a row keep
    // advancing and every cell covers at least one slot.
    pos += std::max(cell.Width, 1);
  }
  // Every left and right edge of a cell becomes a slot border; the set sorts them and merges equal
  // ones.
  std::set<std::int32_t> bounds;
  for (const TCellDesc& cell : FItems) {
    bounds.insert(cell.Start);
    bounds.insert(cell.Start + std::max(cell.Width, 1));
  }
  const std::vector<std::int32_t> sorted(bounds.begin(), bounds.end());
  SlotCount = 0;
  for (TCellDesc& cell : FItems) {
    // The last unit the cell covers, not the one after it. The slot holding it begins at the
    // greatest border not above it, which upper_bound minus one finds.
    const std::int32_t last = cell.Start + std::max(cell.Width, 1) - 1;
    cell.FirstSlot = static_cast<std::int32_t>(
        std::lower_bound(sorted.begin(), sorted.end(), cell.Start) - sorted.begin());
    cell.LastSlot = static_cast<std::int32_t>(
        std::upper_bound(sorted.begin(), sorted.end(), last) - sorted.begin() - 1);
    SlotCount = std::max(SlotCount, cell.LastSlot + 1);
  }
}

void TCellDescs::CalcRowHeights(
    const std::function<std::int32_t(std::int32_t cross)>& crossHeadHeight) {
  RowCount = 0;
  // Only rows in which some cell starts are counted. A cell whose RowCount reaches below the last
  // of them is cut off there when its height is summed.
  for (const TCellDesc& cell : FItems) RowCount = std::max(RowCount, cell.Row + 1);
  RowHeights.assign(static_cast<size_t>(RowCount), 1);
  for (TCellDesc& cell : FItems) {
    if (cell.CrossIndex < 0) continue;
    std::int32_t& height = RowHeights[static_cast<size_t>(cell.Row)];
    // The full height of a cross head goes to the row its cell starts in, even if the cell covers
    // several rows. Plain cells never raise a row above 1.
    height = std::max(height, crossHeadHeight(cell.CrossIndex));
  }
  HeadHeight = 0;
  for (std::int32_t height : RowHeights) HeadHeight += height;
  std::int32_t top = 0;
  std::int32_t noted = 0;
  for (TCellDesc& cell : FItems) {
    cell.CellHeight = 0;
    const std::int32_t end = std::min(cell.Row + std::max(cell.RowCount, 1), RowCount);
    for (std::int32_t r = std::max(cell.Row, 0); r < end; ++r)
      cell.CellHeight += RowHeights[static_cast<size_t>(r)];
    // One row height is added at each change of row, so this relies on the cells being in row
    // order with a cell starting in every row. With row heights 2 and 1, cells of row 0 get top 0
    // and those of row 1 get top 2.
    if (cell.Row > noted) {
      top += RowHeights[static_cast<size_t>(noted)];
      noted = cell.Row;
    }
    cell.Top = top;
  }
}

// Needs the slots from CalcSlots, since SlotCount, FirstSlot and LastSlot drive the spreading.
void TCellDescs::CalcCellWidths(
    const std::function<std::int32_t(std::int32_t cross, std::int32_t caseIndex)>& caseWidth) {
  bool changed = false;
  for (TCellDesc& cell : FItems) {
    cell.CellWidth = cell.CrossIndex < 0 ? cell.Width : caseWidth(cell.CrossIndex, cell.CaseIndex);
    if (cell.CrossIndex >= 0 && cell.CellWidth != cell.Width) changed = true;
  }
  // If every cross cell keeps its width, the cells already fit together and SlotWidths is left as
  // it was.
  if (!changed) return;
  SlotWidths.assign(static_cast<size_t>(SlotCount), 1);
  // Slots are settled from left to right, and a cell counts at the slot it ends in, when all its
  // earlier slots are final. That last slot takes whatever the earlier ones do not cover. In the
  // CalcSlots example, if D grows from 12 to 15, the slots become 10, 8 and 15: B asks only 20 - 8
  // = 12 of the last one, D asks 15.
  for (std::int32_t slot = 0; slot < SlotCount; ++slot) {
    std::int32_t& width = SlotWidths[static_cast<size_t>(slot)];
    for (const TCellDesc& cell : FItems) {
      if (cell.LastSlot != slot) continue;
      std::int32_t before = 0;
      for (std::int32_t s = cell.FirstSlot; s < slot; ++s) before += SlotWidths[static_cast<size_t>(s)];
      width = std::max(width, cell.CellWidth - before);
    }
  }
  // Widths are summed anew from the slots so that cells above each other keep common edges. In the
  // same example B grows from 20 to 8 + 15 = 23, although it asked for no change.
  for (TCellDesc& cell : FItems) {
    cell.CellWidth = 0;
    for (std::int32_t s = cell.FirstSlot; s <= cell.LastSlot; ++s)
      cell.CellWidth += SlotWidths[static_cast<size_t>(s)];
  }
}


// ---- Lookups ----------------------------------------------------------------------

namespace {

// The caller passes alias and name already in upper case; only the column's side is converted
// here.
bool ColsNamed(const TCol& col, const std::string& upperAlias, const std::string& upperName) {
  return AnsiUpperCase(col.Alias) == upperAlias && AnsiUpperCase(col.FieldName) == upperName;
}

// Columns without a case never match, not even each other, so plain columns are not taken for one
// group.
bool ColsSameCase(const TCol& col, const TCol& other) {
  return col.HorCase != nullptr && other.HorCase == col.HorCase;
}

}  // namespace

int IndexOfCol(const TCols& cols, const std::string& reference, int start) {
  std::string alias, field, spec, qualifier, keyName, keyValue;
  ParseLookupRef(reference, alias, field, spec, qualifier, keyName, keyValue);
  alias = AnsiUpperCase(alias);
  field = AnsiUpperCase(field);
  // Passing the last found index plus 1 as start continues the search; a negative start means the
  // beginning.
  for (int i = std::max(start, 0); i < cols.Count(); ++i)
    if (ColsNamed(*cols.GetItem(i), alias, field)) return i;
  return -1;
}

TCol* FindCol(const TCols& cols, const std::string& reference) {
  // A failed search hands -1 to GetItem, which has to answer it with null.
  return cols.GetItem(IndexOfCol(cols, reference, 0));
}

TCol* FindColInCase(const TCols& cols, const TCol& col, const std::string& alias,
                    const std::string& name) {
  const std::string upperAlias = AnsiUpperCase(alias);
  const std::string upperName = AnsiUpperCase(name);
  // The stored alias and name are compared as they are, so a column stored in mixed case is not
  // found here, unlike in IndexOfCol.
  auto named = [&](const TCol& c) { return c.Alias == upperAlias && c.FieldName == upperName; };
  // The columns of the same cross case go first because several cases may hold columns of the same
  // alias and name; the first match overall could belong to another case.
  if (col.HorCase) {
    for (int i = 0; i < cols.Count(); ++i) {
      TCol* c = cols.GetItem(i);
      if (ColsSameCase(col, *c) && named(*c)) return c;
    }
  }
  for (int i = 0; i < cols.Count(); ++i)
    if (named(*cols.GetItem(i))) return cols.GetItem(i);
  return nullptr;
}

TCol* FindColInOwnCase(const TCols& cols, const TCol& col, const std::string& reference) {
  if (!col.HorCase) return nullptr;
  std::int32_t aliasIndex = 0;
  std::string name = reference;
  const size_t point = reference.find('.');
  if (point != std::string::npos) {
    const std::string letter = AnsiUpperCase(reference.substr(0, point));
    // The letter becomes a zero-based index, so "B.QTY" looks for alias index 1. A prefix that is
    // not exactly one character gives -2, which keeps it apart from the 0 used without a prefix.
    aliasIndex = letter.size() == 1 ? static_cast<unsigned char>(letter[0]) - 'A' : -2;
    name = reference.substr(point + 1);
  }
  name = AnsiUpperCase(name);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol* c = cols.GetItem(i);
    if (ColsSameCase(col, *c) && c->AliasIndex == aliasIndex && AnsiUpperCase(c->FieldName) == name)
      return c;
  }
  return nullptr;
}

bool MatchesRef(const TCol& col, const std::string& text) {
  const size_t point = text.find('.');
  // Without a point the alias is not checked, so the name matches a column of any alias. The text
  // is not converted, so the caller must pass it in upper case.
  if (point == std::string::npos) return text == AnsiUpperCase(col.FieldName);
  return text.compare(0, point, AnsiUpperCase(col.Alias)) == 0 &&
         text.compare(point + 1, std::string::npos, AnsiUpperCase(col.FieldName)) == 0;
}

int CaseIndex(const TCols& cols, const TCol& col) {
  if (col.HorType != htHorBody || !col.HorCase) return -1;
  int index = 0;
  for (int i = 0; i < cols.Count(); ++i) {
    const TCol* c = cols.GetItem(i);
    // Columns are told apart by address, so col must be the list's own object; a copy gives -1.
    // Testing before counting makes the position zero-based.
    if (c == &col) return index;
    if (ColsSameCase(col, *c)) ++index;
  }
  return -1;
}

// ---- Horizontal pages ---------------------------------------------------------------

TCol* GetVisibleColOnPage(const TCols& cols, std::int32_t n, std::int32_t page) {
  std::int32_t seen = 0;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol* c = cols.GetItem(i);
    if (!IsOnPage(*c, page)) continue;
    // Counting only columns that are on the page makes n a position on that page, not an index
    // into the list.
    if (++seen >= n) return c;
  }
  return nullptr;
}

std::int32_t GetPageMaskCol(const TCol& col, std::int32_t page, bool first) {
  if (!IsOnPage(col, page)) return 0;
  const size_t slot = static_cast<size_t>(page - 1);
  // PageMaskCols holds, per page, how many mask columns lie before this one; a page without an
  // entry counts as 0. With 4 before it and 3 of its own, the column's first is 5 and its last is
  // 7.
  const std::int32_t start =
      page >= 1 && slot < col.PageMaskCols.size() ? col.PageMaskCols[slot] : 0;
  return first ? start + 1 : start + col.MaskSubCols;
}

// Adds up the columns in list order instead of reading PageMaskCols. With columns of 2 and 3 mask
// sub-columns on the page, n = 2 gives 3 for first and 5 for last, and n = 3 gives the sum 5.
std::int32_t GetPageMaskCol(const TCols& cols, std::int32_t n, std::int32_t page, bool first) {
  std::int32_t sum = 0;
  std::int32_t seen = 0;
  for (int i = 0; i < cols.Count(); ++i) {
    const TCol& c = *cols.GetItem(i);
    if (!IsOnPage(c, page)) continue;
    if (++seen >= n) return sum + (first ? 1 : c.MaskSubCols);
    sum += c.MaskSubCols;
  }
  return sum;
}

// ---- Copying and COLSIF ---------------------------------------------------------------

void AssignCol(TCol& col, const TCol& source) {
  // Copying a column onto itself must change nothing, but the steps below would empty its totals.
  if (&col == &source) return;
  // The fields are copied one by one, so a setting newly added to TCol needs its own line here;
  // otherwise the target keeps its former value.
  col.Value = source.Value;
  // The pointer must lead to the copy's own value. Taken from the source, it would follow the
  // source's changes and dangle once the source is gone.
  col.CurValue = &col.Value;
  col.ValueCount = source.ValueCount;
  col.ValueSet = source.ValueSet;
  col.ValueFilter = source.ValueFilter;
  col.ValueAllowed = source.ValueAllowed;
  col.FixedText = source.FixedText;
  col.FixedTextActive = source.FixedTextActive;
  col.FixedTextValue = source.FixedTextValue;
  col.SavedFixedText = source.SavedFixedText;
  col.Format = source.Format;
  col.TotalKind = source.TotalKind;
  col.TotalLevel = source.TotalLevel;
  col.NumericTotal = source.NumericTotal;
  // The accumulators are the copy's own: as many levels, all empty.
  col.Totals.assign(std::max(col.Totals.size(), source.Totals.size()), TTtlSum{});
  col.PendingCounts = TTtlSum{};
  col.ListValues = source.ListValues;
  col.ListTexts = source.ListTexts;
  col.FieldType = source.FieldType;
  col.DisplayFormat = source.DisplayFormat;
  col.OdsDateStyle = source.OdsDateStyle;
  col.OdsDateTimeStyle = source.OdsDateTimeStyle;
  col.TrueText = source.TrueText;
  col.FalseText = source.FalseText;
  col.NullText = source.NullText;
  col.Source = source.Source;
  col.Formula = source.Formula;
  col.ConstValue = source.ConstValue;
  col.HorType = source.HorType;
  col.HorCase = source.HorCase;
  col.HorBodyIndex = source.HorBodyIndex;
  col.FixedCaseCol = source.FixedCaseCol;
  col.Visible = source.Visible;
  col.SavedVisible = source.SavedVisible;
  col.AutoWidth = source.AutoWidth;
  col.AutoWidthPercent = source.AutoWidthPercent;
  col.AutoWidthTotals = source.AutoWidthTotals;
  col.Width = source.Width;
  col.Props = source.Props;
  col.SavedProps = source.SavedProps;
  col.AllLayers = source.AllLayers;
  col.LayerCode = source.LayerCode;
  col.Alias = source.Alias;
  col.AliasIndex = source.AliasIndex;
  col.FieldName = source.FieldName;
  col.Caption = source.Caption;
  col.HeadText = source.HeadText;
  col.TotalFormat = source.TotalFormat;
  col.CalcNumber = source.CalcNumber;
  col.Hidden = source.Hidden;
  col.SavedHidden = source.SavedHidden;
  col.HPage = source.HPage;
  col.Through = source.Through;
  col.MaskSubCols = source.MaskSubCols;
  col.PageMaskCols = source.PageMaskCols;
  col.MinWidth = source.MinWidth;
  col.MaxWidth = source.MaxWidth;
  col.DefWidth = source.DefWidth;
  col.FitMask = source.FitMask;
  col.MeasureHead = source.MeasureHead;
  col.MeasureTotals = source.MeasureTotals;
  col.SampleCount = 0;
  col.HideIfCond = source.HideIfCond;
  col.HideIfAction = source.HideIfAction;
  col.HideIfLevel = source.HideIfLevel;
  col.OutlineLevel = source.OutlineLevel;
  col.KeysOutlineLevel = source.KeysOutlineLevel;
  col.CrossTemplate = source.CrossTemplate;
  col.LevelProps = source.LevelProps;
  col.HeadProps = source.HeadProps;
  col.TailProps = source.TailProps;
  col.Pack = source.Pack;
  col.Packed = source.Packed;
  col.SkipNull = source.SkipNull;
  // What the column keys made of the column: a copy shows and measures its
  // cells as the original does.
  col.SourceField = source.SourceField;
  col.Numeric = source.Numeric;
  col.AddWidth = source.AddWidth;
  col.MaxLines = source.MaxLines;
  col.NegativeRed = source.NegativeRed;
  col.MaskSpan = source.MaskSpan;
  col.InitialMaskSpan = source.InitialMaskSpan;
  col.SideSepLines = source.SideSepLines;
  col.SideSepLeft = source.SideSepLeft;
  col.SideSepRight = source.SideSepRight;
  col.EdgeSepLines = source.EdgeSepLines;
  col.EdgeSepTop = source.EdgeSepTop;
  col.EdgeSepBottom = source.EdgeSepBottom;
  col.TotalFormatCode = source.TotalFormatCode;
  col.CellRules = source.CellRules;
  col.SepLeft = source.SepLeft;
  col.SepRight = source.SepRight;
  col.SepBottom = source.SepBottom;
  col.SepLeftLen = source.SepLeftLen;
  col.SepRightLen = source.SepRightLen;
}

void ApplyColsIf(TCol& col, int level) {
  TTtlType kind;
  switch (col.HideIfCond) {
    case hicAllNotExistVal: kind = ttCountExist; break;
    case hicAllNullVal: kind = ttCountNotNull; break;
    case hicAllZeroVal: kind = ttCountNotZero; break;
    default: return;
  }
  // The row count can be 0 because the three kinds chosen above read only the counters kept with
  // the total.
  if (GetTotalByKind(col, level, 0, kind) <= 0) {
    switch (col.HideIfAction) {
      // A hidden column stays Visible and so keeps its place in the page lookups, which test
      // Visible alone; a deleted one drops out of them.
      case rhtHide: col.Visible = true; col.Hidden = true; break;
      case rhtDel: col.Visible = false; break;
      case rhtShow: col.Visible = true; col.Hidden = false; break;
      default: break;
    }
    if (col.HideIfLevel >= 0) col.OutlineLevel = col.HideIfLevel;
  } else {
    // The rule is applied again with other totals, so the state from the keys must come back, or a
    // column once hidden would stay hidden.
    col.Visible = col.SavedVisible;
    col.Hidden = col.SavedHidden;
    col.OutlineLevel = col.KeysOutlineLevel;
  }
}

void ApplyColsIf(TCols& cols, TSaveTtls& saved, std::int32_t cursor, int level) {
  TLevelRows shown{};
  // Brings the level's totals into the columns, so the rules must run between this call and
  // EndLevelTotals, which takes the same saved totals and level.
  BeginLevelTotals(cols, saved, cursor, level, shown, false, -1);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    const bool ruled = col.HideIfCond != hicNone &&
                       (col.HideIfAction != rhtNone || col.HideIfLevel >= 0);
    // A simple field column is tested even while not visible, so one that the rule deleted earlier
    // can return. Other columns that are not visible are passed over.
    if (ruled && (col.Visible || col.HorType == htSimpleField)) ApplyColsIf(col, level);
  }
  EndLevelTotals(cols, saved, level);
}

void ResetWidths(TCols& cols, bool all) {
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    // Columns with automatic width keep their width unless all is set, since theirs comes from
    // samples.
    if (all || !col.AutoWidth)
      col.Width = ClampWidth(col.Width, col.MinWidth, col.MaxWidth, col.DefWidth);
  }
}

// ---- Calculated columns -------------------------------------------------------------

void TCalcCols::AddSorted(TCol* column) {
  // Searching for a strictly greater number puts a column behind those with the same number, so
  // equal numbers keep the order they were added in.
  auto later = std::find_if(FItems.begin(), FItems.end(), [column](const TCol* c) {
    return c->CalcNumber > column->CalcNumber;
  });
  FItems.insert(later, column);
}

void TCalcCols::Remove(const TCol* column) {
  // Removes every entry for the column and does nothing when there is none. The column itself is
  // not freed.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), column), FItems.end());
}

}  // namespace qel
