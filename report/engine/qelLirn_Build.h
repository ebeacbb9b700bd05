// Where a key script becomes a document: -RepBuild prepares the report parts
// and runs the build passes over their data, calling the report model for
// records, groups and cell texts and the writers for rows, heads and tails in
// a fixed order per row, and interleaving the parts of a composite report.
// The engine's own row work runs inside it: cell values become texts,
// calculated columns are computed at their moments, rows are counted per
// level, totals accumulate, short groups are padded with empty rows, and row
// heights are answered. The report file and its companion folder are named
// here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// AsDouble of a cell's value, read from the value itself for the kinds
// columns of numbers and dates hold: cells and typed values ask it for
// every record.
inline double NumberOf(const Variant& value) {
  const Variant& held = value.Deref();
  switch (held.VarType()) {
    case varDouble:
    case varDate: return held.RawDouble();
    case varInteger: return held.RawInteger();
    // An amount of money (a numeric field's value), converted as AsDouble does.
    case varCurrency: return Currency::FromRaw(held.RawInt64()).ToDouble();
    default: return value.AsDouble();
  }
}

// A flat ODS cell's typed value of a number is its digits with "." decimals,
// which the cell's text of the same value often is already. The text's
// writer keeps such digits on the column with the value they were made of,
// and the typed value takes them when its value is that one. Only the
// kinds whose bits say the whole value are kept.
inline bool ValueDigitsKey(const Variant& held, std::uint64_t& bits) {
  switch (held.VarType()) {
    case varInteger: bits = static_cast<std::uint64_t>(held.RawInteger()); return true;
    case varInt64:
    case varDouble:
    case varCurrency: bits = held.RawBits(); return true;
    default: return false;
  }
}

// The digits kept on the column for value, or nil.
inline const TValueDigits* KeptValueDigits(const TCol& col, const Variant& value) {
  const Variant& held = value.Deref();
  std::uint64_t bits = 0;
  const TValueDigits& kept = col.ValueDigits;
  if (kept.Type != held.VarType() || !ValueDigitsKey(held, bits) || kept.Bits != bits)
    return nullptr;
  return &kept;
}

// ---- Building --------------------------------------------------------------------

// Announces the file, then runs the build passes over the parts.
void BuildReport(TRF* run);
// Prepares the parts and runs passes until every part is written.
void RunBuildPasses(TRF* run);
// Prepares the parts before the passes: every part but the last only gets
// its preparation pass (-RepNew prepared it), the last is prepared and gets
// its pass; the first part is current again afterwards.
void PrepareReportParts(TRF* run);
// One pass over the current part's data; first restarts its data unless
// the part resumes after an interruption.
void BuildPass(TRF* run, bool first);
// The part after the current one (cyclically) whose write state is below
// limit; nil when none but the current one.
TReportPart* NextUnwrittenPart(TRF* run, std::int32_t limit);
// Makes the next part not yet written current; false when there is none.
bool SelectNextPart(TRF* run);

// Every part gets a page-row record for a new last horizontal page, or
// loses the record of a page index.
void AddPageRecords(TRF* run);
void RemovePageRecords(TRF* run, int index);

// ---- Rows ------------------------------------------------------------------------

// The text of a value in a column's cell: the fixed text of a body cell, the
// column's format string, its total at a group level, the Null text, the
// value list, and then by field type.
void FormatCellValue(TRF* run, std::string& text, TCol& col, const Variant& value,
                     std::int32_t level, std::int32_t colWidth, bool useFormat,
                     const std::string* displayFormat);
// FormatCellValue(run, col.Text, col, *col.CurValue, -1, colWidth, true,
// nullptr): a body cell's text of its current value, made for every cell of
// every row.
void FormatBodyCell(TRF* run, TCol& col, std::int32_t colWidth);
// The column's value is allowed when its filter is empty or holds it.
void CheckColValueFilter(TRF* run, TCol& col);
// Computes the calculated columns of a source kind in column order.
void CalcColumns(TRF* run, TTypeSource kind);
// The internal calculated columns, marking their values as set.
void CalcInternalColumns(TRF* run);
// The constant columns take their constant values.
void SetConstColumns(TRF* run);
// Samples the automatic widths of the visible columns.
void MeasureAutoWidths(TRF* run);
// Hides empty cross body columns, restores the visibility, clamps automatic
// widths, applies -ColsIf and lays the pages out again when widths changed.
void FinishColumnWidths(TRF* run);
// The group change of the current record (resetLevel: the changed level
// starts at -1).
void ProcessGroups(TRF* run, bool resetLevel);
// Which columns are written in a layer.
void MarkColsForLayer(TRF* run, std::int32_t layer);
// Row counters: kind 0 all rows, 1 rows not deleted, any other visible rows;
// of the part, or of the current group at the level.
std::int32_t GetRowCounter(TRF* run, bool fromPart, std::int32_t level, std::int32_t kind);
// Counts the current row on every level as existing and visible as its kind
// and the part's row-count rule say.
void CountRow(TRF* run);
// Adds the row's values to the totals of every level.
void AccumulateTotals(TRF* run);
// Writes count empty rows (every column Null) and counts them, then gives
// every column its value back.
void OutExtraRows(TRF* run, std::int32_t count);
// The page being written.
void SetCurHPage(TRF* run, std::int32_t page);
// The height of a row of a layer by the -RowHeight rules, the last rule
// first; false when no rule applies.
bool FindRowHeight(TRFData* run, std::int32_t layer, std::int32_t subRow, std::int32_t firstSubRow,
                  double& height);
void ClearRowHeightRules(TRF* run);

// The properties of a cell of a page text row: its own over the defaults,
// centred vertically, with a bottom margin of 10 and a top margin of 10 (0
// with noTopMargin) where none is given.
void MergeDefaultCellProps(TRF* run, TCellProp& result, const TCellProp& props,
                           const TCellProp& defaults, bool noTopMargin);

// A cell of text over a run of columns of a page (the legend of a totals
// row): its own properties, the columns it covers there in order, the
// visible column standing before it there (nil when none), and the
// properties it is written with.
struct TSpanTextRow {
  TCellProp OwnProps;
  std::vector<const TCol*> Cols;
  const TCol* Before = nullptr;
  TCellProp Props;
};

// The properties of a spanning text cell: its own over those of its first
// column, the right border of its last column where it sets none, its font
// registered (the RTF font table lists it); in HTML a top margin of its own
// less the largest top margin of its columns. Over several columns, the edge it
// shares with the column before it is left to that column when the column
// draws it, so the line is drawn once.
void FitSpanCellProps(TRF* run, TSpanTextRow& row);

// ---- Report files ----------------------------------------------------------------

// The name -File gives, or a new empty file in the user's own report folder
// (UserReportFolder) named "lirn" + hexadecimal digits + the type's extension.
void DefaultRepFileName(TRF* run, std::string& name);
// Replaces the "?" places of FRepFile by the first usable number, creating
// the folders on the way; the result is FRepFile and the variable RepFile.
void MakeUniqueRepFile(TRF* run);
// Names the report file once per document and registers it.
void InitRepFile(TRF* run);
// The companion folder of a multi-sheet document beside the report file.
void MakeFilesFolder(TRF* run);

// Fills the engine's entries of the service table.
void InstallLirnBuildServices();

}  // namespace qel
