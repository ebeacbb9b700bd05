#include "report/model/qelLirn_Cols.h"

#include <algorithm>
#include <map>
#include <set>

namespace qel {

// ---- Totals ----------------------------------------------------------------------

namespace {

const TTtlSum* ColsLevelTotal(const TCol& col, int level) {
  if (level < 0 || level >= static_cast<int>(col.Totals.size())) return nullptr;
  return &col.Totals[static_cast<size_t>(level)];
}

// The sum divided by a count, or the sum itself when the count is 0.
double ColsAverage(double sum, std::int32_t count) { return count == 0 ? sum : sum / count; }

}  // namespace

double GetTotalByKind(const TCol& col, int level, std::int32_t rows, std::int32_t kind) {
  if (kind == -1) kind = col.TotalKind;
  static const TTtlSum emptyTotal;
  const TTtlSum* found = ColsLevelTotal(col, level);
  const TTtlSum& t = found ? *found : emptyTotal;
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

void ClearTotals(TCol& col, int level) {
  for (size_t i = static_cast<size_t>(std::max(level, 0)); i < col.Totals.size(); ++i)
    col.Totals[i] = TTtlSum{};
}

void ClearTotalAt(TCol& col, int level) {
  if (level >= 0 && level < static_cast<int>(col.Totals.size()))
    col.Totals[static_cast<size_t>(level)] = TTtlSum{};
}

// ---- Widths ----------------------------------------------------------------------

std::int32_t ClampWidth(std::int32_t width, std::int32_t minWidth, std::int32_t maxWidth,
                        std::int32_t defaultWidth) {
  if (minWidth != -1 && width < minWidth) return minWidth;
  if (maxWidth != -1 && width > maxWidth) return maxWidth;
  if (width == -1) return defaultWidth;
  return width;
}

void TAutoWidths::Add(std::int32_t width) {
  auto at = std::lower_bound(FItems.begin(), FItems.end(), width,
                             [](const TAutoWidth& item, std::int32_t w) { return item.Width < w; });
  if (at != FItems.end() && at->Width == width)
    ++at->Count;
  else
    FItems.insert(at, {width, 1});
}

std::int32_t TAutoWidths::WidthAtPercent(double percent, std::int32_t sampleCount) const {
  if (FItems.empty() || sampleCount <= 0) return 0;
  std::int64_t running = 0;
  for (const TAutoWidth& item : FItems) {
    running += item.Count;
    if (static_cast<double>(running) * 100.0 / sampleCount >= percent) return item.Width;
  }
  return FItems.back().Width;
}

void AddWidthSample(std::unique_ptr<TAutoWidths>& histogram, std::int32_t& sampleCount,
                    double percent, std::int32_t width) {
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
  if (percent == 100) return sampleCount;
  return histogram ? histogram->WidthAtPercent(percent, sampleCount) : 0;
}

// ---- Cells of a multi-row head -----------------------------------------------------

TCellDesc& TCellDescs::Add(TCol* column, std::int32_t row, std::int32_t width,
                           std::int32_t rowCount, std::int32_t crossIndex,
                           std::int32_t caseIndex) {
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

void TCellDescs::CalcSlots() {
  std::int32_t row = -1;
  std::int32_t pos = 0;
  std::map<std::int32_t, std::int32_t> reachingDown;  // start -> width of upper cells
  for (size_t i = 0; i < FItems.size(); ++i) {
    TCellDesc& cell = FItems[i];
    if (cell.Row != row) {
      row = cell.Row;
      pos = 0;
      reachingDown.clear();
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
    pos += std::max(cell.Width, 1);
  }
  std::set<std::int32_t> bounds;
  for (const TCellDesc& cell : FItems) {
    bounds.insert(cell.Start);
    bounds.insert(cell.Start + std::max(cell.Width, 1));
  }
  const std::vector<std::int32_t> sorted(bounds.begin(), bounds.end());
  SlotCount = 0;
  for (TCellDesc& cell : FItems) {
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
  for (const TCellDesc& cell : FItems) RowCount = std::max(RowCount, cell.Row + 1);
  RowHeights.assign(static_cast<size_t>(RowCount), 1);
  for (TCellDesc& cell : FItems) {
    if (cell.CrossIndex < 0) continue;
    std::int32_t& height = RowHeights[static_cast<size_t>(cell.Row)];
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
    if (cell.Row > noted) {
      top += RowHeights[static_cast<size_t>(noted)];
      noted = cell.Row;
    }
    cell.Top = top;
  }
}

void TCellDescs::CalcCellWidths(
    const std::function<std::int32_t(std::int32_t cross, std::int32_t caseIndex)>& caseWidth) {
  bool changed = false;
  for (TCellDesc& cell : FItems) {
    cell.CellWidth = cell.CrossIndex < 0 ? cell.Width : caseWidth(cell.CrossIndex, cell.CaseIndex);
    if (cell.CrossIndex >= 0 && cell.CellWidth != cell.Width) changed = true;
  }
  if (!changed) return;
  SlotWidths.assign(static_cast<size_t>(SlotCount), 1);
  for (std::int32_t slot = 0; slot < SlotCount; ++slot) {
    std::int32_t& width = SlotWidths[static_cast<size_t>(slot)];
    for (const TCellDesc& cell : FItems) {
      if (cell.LastSlot != slot) continue;
      std::int32_t before = 0;
      for (std::int32_t s = cell.FirstSlot; s < slot; ++s) before += SlotWidths[static_cast<size_t>(s)];
      width = std::max(width, cell.CellWidth - before);
    }
  }
  for (TCellDesc& cell : FItems) {
    cell.CellWidth = 0;
    for (std::int32_t s = cell.FirstSlot; s <= cell.LastSlot; ++s)
      cell.CellWidth += SlotWidths[static_cast<size_t>(s)];
  }
}

}  // namespace qel
