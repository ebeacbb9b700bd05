// The columns of a report part: their totals per grouping level, the width
// histogram of automatic widths and the width limits, and the descriptors of
// the cells of a multi-row report head with their layout over slots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TSaveTtls;

// ---- Lookups ----------------------------------------------------------------------

// The first column named by a lookup reference ("[spec~][qual:][a.]name[?k=v]",
// alias "A" without a point), alias and name without regard to case; the
// other parts of the reference are ignored. Nil when none.
TCol* FindCol(const TCols& cols, const std::string& reference);
// The same test from a start index; -1 when none.
int IndexOfCol(const TCols& cols, const std::string& reference, int start);
// The column of alias and name (upper-cased here, compared with the stored
// ones), among the columns of col's cross case first, then among all.
TCol* FindColInCase(const TCols& cols, const TCol& col, const std::string& alias,
                    const std::string& name);
// "[a.]name" among the columns of col's cross case only (alias index 0
// without a letter); nil when col has no case.
TCol* FindColInOwnCase(const TCols& cols, const TCol& col, const std::string& reference);
// An upper-case "NAME" or "ALIAS.NAME" naming the column.
bool MatchesRef(const TCol& col, const std::string& text);
// A cross body column's position among its case's columns, else -1.
int CaseIndex(const TCols& cols, const TCol& col);

// ---- Horizontal pages ---------------------------------------------------------------

// Visible, and repeated on every page (Through) or placed on `page`.
// Inline: the body rows ask it of every column for every record.
inline bool IsOnPage(const TCol& col, std::int32_t page) {
  return col.Visible && (col.Through || col.HPage == page);
}
// The n-th column on the page (n of 1 or less: the first); nil when fewer.
TCol* GetVisibleColOnPage(const TCols& cols, std::int32_t n, std::int32_t page);
// 0 off the page; else the column's first (1-based) or last mask column
// there.
std::int32_t GetPageMaskCol(const TCol& col, std::int32_t page, bool first);
// The mask sub-columns of the columns on the page before the n-th, plus 1
// (first) or plus its own (last); the sum over all when the page has fewer.
std::int32_t GetPageMaskCol(const TCols& cols, std::int32_t n, std::int32_t page, bool first);

// ---- Copying and COLSIF ---------------------------------------------------------------

// Copies every setting of source into col, but not the accumulators (col's
// stay, zeroed); the copy starts without width samples. The compiled formula
// is shared, and freed with the last column that holds it.
void AssignCol(TCol& col, const TCol& source);
// The COLSIF rule at a level: when the count its condition selects is 0 or
// less the action applies (and the rule's outline level); otherwise the
// visibility and outline level the keys gave come back.
void ApplyColsIf(TCol& col, int level);
// The rule of every column that has one with an action or a level, over the
// level's totals summed from the saved totals at the cursor.
void ApplyColsIf(TCols& cols, TSaveTtls& saved, std::int32_t cursor, int level);
// ClampWidth on every column, or on those without automatic width.
void ResetWidths(TCols& cols, bool all);

// ---- Calculated columns -------------------------------------------------------------

// The calculated columns of a part in ascending column number, the order the
// engine computes them in.
class TCalcCols {
public:
  // Before the first column with a greater number, else at the end.
  void AddSorted(TCol* column);
  void Remove(const TCol* column);
  int Count() const { return static_cast<int>(FItems.size()); }
  TCol* GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)] : nullptr;
  }

private:
  std::vector<TCol*> FItems;
};

// ---- Totals ----------------------------------------------------------------------

// The column's total at a level by a kind (-1: its own kind); rows is the
// level's row count as the caller counts it. A level the column has no
// accumulator for reads as an empty one.
double GetTotalByKind(const TCol& col, int level, std::int32_t rows, std::int32_t kind);
inline double GetTotal(const TCol& col, int level, std::int32_t rows) {
  return GetTotalByKind(col, level, rows, -1);
}
// Zeroes the accumulators of the level and of every deeper one.
void ClearTotals(TCol& col, int level);
// Zeroes the accumulator of one level.
void ClearTotalAt(TCol& col, int level);

// ---- Widths ----------------------------------------------------------------------

// MINWIDTH over a smaller width, else MAXWIDTH over a larger one, else WIDTH
// where no width is set yet (-1); limits of -1 are not set.
std::int32_t ClampWidth(std::int32_t width, std::int32_t minWidth, std::int32_t maxWidth,
                        std::int32_t defaultWidth);

// The samples of a column's automatic width: one item per distinct width,
// ascending, with the number of samples of that width.
class TAutoWidths {
public:
  struct TAutoWidth {
    std::int32_t Width = 0;
    std::int32_t Count = 0;
  };

  int Count() const { return static_cast<int>(FItems.size()); }
  const TAutoWidth& GetItem(int index) const { return FItems[static_cast<size_t>(index)]; }
  void Clear() { FItems.clear(); }
  // Counts one more sample of the width.
  void Add(std::int32_t width);
  // Walking the widths upwards, the first at which the samples so far reach
  // `percent` of sampleCount; the largest when the walk ends first; 0 when
  // there is none.
  std::int32_t WidthAtPercent(double percent, std::int32_t sampleCount) const;

private:
  std::vector<TAutoWidth> FItems;
};

// A width sample of a column. At 100 percent only the largest sample is kept,
// in sampleCount; otherwise sampleCount counts the samples and the histogram,
// made by the first sample, holds them.
void AddWidthSample(std::unique_ptr<TAutoWidths>& histogram, std::int32_t& sampleCount,
                    double percent, std::int32_t width);
// The width that `percent` of the samples fit in (at 100 the largest sample).
std::int32_t GetAutoWidth(const TAutoWidths* histogram, std::int32_t sampleCount,
                          double percent);

// The same for the samples a column keeps.
void AddWidthSample(TCol& col, std::int32_t width);
std::int32_t GetAutoWidth(const TCol& col);

// ---- Widths measured in a run ------------------------------------------------------

// The width of a cell text as the run's report type measures it: with the
// text size of the properties plus their left and right margins (HTML,
// spreadsheets, RTF), else in characters, of the longest line for a head
// (leading blanks and line breaks skipped, trailing blanks not counted) or
// of the whole text.
std::int32_t MeasureCellText(TRF* run, const TCellProp& props, const std::string& text,
                             bool head);
// Samples the head text of a column that is visible (or a cross body
// column) and measures its head, with its first head cell properties.
void SampleHeadWidth(TRF* run, TCol& col);
// The width of the column's total text at a level: integers as "0", floats
// by the display format or as plain numbers; 0 for other field types.
std::int32_t GetTotalTextWidth(TRF* run, TCol& col, std::int32_t level);
// Samples the total text of a visible, printed total with automatic width
// that measures totals, at the NEWHEADBY level; the totals from that level
// on are cleared in every case.
void SampleTotalWidth(TRF* run, TCol& col);

// Fills the engine's service entries for the columns' totals and widths.
void InstallLirnColsServices();

// ---- Cells of a multi-row head -----------------------------------------------------

// One cell of a head with united cells or cross heads. Widths are in width
// units; a cell covers RowCount head rows from Row and the slots FirstSlot
// .. LastSlot of the head's grid.
struct TCellDesc {
  TCol* Column = nullptr;
  std::int32_t CaseIndex = 0;
  std::int32_t CrossIndex = -1;  // -1: the cell of a plain column
  std::int32_t Row = 0;
  std::int32_t Width = 0;        // as the cell was made
  std::int32_t RowCount = 1;
  // Computed by the layout.
  std::int32_t Start = 0;        // first position in width units
  std::int32_t FirstSlot = 0;
  std::int32_t LastSlot = 0;
  std::int32_t Top = 0;
  std::int32_t CellWidth = 0;
  std::int32_t CellHeight = 0;
};

class TCellDescs {
public:
  // Cells are added by head row, and left to right within a row.
  TCellDesc& Add(TCol* column, std::int32_t row, std::int32_t width, std::int32_t rowCount,
                 std::int32_t crossIndex, std::int32_t caseIndex);
  int Count() const { return static_cast<int>(FItems.size()); }
  TCellDesc& GetItem(int index) { return FItems[static_cast<size_t>(index)]; }
  const TCellDesc& GetItem(int index) const { return FItems[static_cast<size_t>(index)]; }

  // Places the cells side by side, a cell of a lower row after the cells of
  // upper rows that reach down into it, and gives every cell its slots.
  void CalcSlots();
  // Row heights from the cross cells that start in a row (at least 1), the
  // cells' heights over the rows they cover, and their top offsets.
  void CalcRowHeights(const std::function<std::int32_t(std::int32_t cross)>& crossHeadHeight);
  // Cell widths: a plain cell keeps its width, a cross cell takes its case's;
  // when a cross cell widened or narrowed, the widths are spread over the
  // slots again.
  void CalcCellWidths(
      const std::function<std::int32_t(std::int32_t cross, std::int32_t caseIndex)>& caseWidth);

  std::int32_t RowCount = 0;    // head rows
  std::int32_t HeadHeight = 0;  // sum of the row heights
  std::int32_t SlotCount = 0;
  std::vector<std::int32_t> RowHeights;
  std::vector<std::int32_t> SlotWidths;

private:
  std::vector<TCellDesc> FItems;
};

}  // namespace qel
