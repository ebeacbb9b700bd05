// The rows of a part's output pass on the horizontal pages: a body row per
// record, the heads and tails of the grouping levels with their texts and
// totals, free texts, and the primitives every writer puts its pieces into
// the pages with: tables opened and closed, letter case, code page, line
// breaks, the COPY record and the row counts of the workbook.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TFormatCommands;

// ---- Pieces and tables -------------------------------------------------------------

// Adds a piece of a kind (TPrintLayerType) to a page (0-based).
void WriteToPage(TRF* run, std::int32_t page, const std::string& text, TPrintLayerType kind);
// The letter case of UPPER (1) or LOWER (-1) on the text of a piece of the
// report type, its markup left as it is.
std::string ApplyLetterCase(TRepType type, std::int32_t caseConv, const std::string& text);

void OpenPageTable(TRF* run, std::int32_t page, std::int32_t level);
void ClosePageTable(TRF* run, std::int32_t page);
void CloseAllPageTables(TRF* run);

// 0 the first page, 2 the last of several, 1 those between.
std::int32_t GetPageKind(TRF* run, std::int32_t page);

// Whether a layer's row is written and whether hidden, by the level's rule
// for the layer and the ROWSLESS action and layer set.
struct TLayerDecision {
  bool Write = false;
  bool Hidden = false;
};
TLayerDecision DecideLayerRow(TRowHideType rule, TRowHideType action, std::uint32_t layerSet,
                              TGroupLayer layer);

// ---- Rows -----------------------------------------------------------------------------

// Selects the columns on a page (visible, and on it or through).
void SelectPageCols(TRF* run, std::int32_t page);

void WriteBodyRow(TRF* run);
void WriteGroupHead(TRF* run, std::int32_t level, bool force, bool isHead, std::uint32_t layerSet,
                    TRowHideType action);
void WriteGroupTail(TRF* run, std::int32_t level, bool isTail, std::uint32_t layerSet,
                    TRowHideType action);
// The legend cell of a totals row takes the legend's properties over those
// the tail gave the columns it covers on the page (FitSpanCellProps), so
// that it sits in the row like the cells it replaces; before is the visible
// column left of it on the page, nil when none.
void MergeLegendCell(TRF* run, TGrpRows& rows, const TGroupBy& level,
                     const std::vector<const TCol*>& covered, const TCol* before);
void WriteTailRow(TRF* run, std::int32_t page, std::int32_t level, bool isTail, bool hidden);
std::string GetTotalText(TRF* run, TCol& col, std::int32_t level);

// Placement 0 free text after the table, 1 a row of the page's text row, any
// other free text inside the table. An outline level below 0 keeps the
// template's.
void WriteTextRow(TRF* run, std::int32_t page, const std::string& text, std::int32_t placement,
                  std::int32_t outlineLevel, bool hidden, bool countRows);
void WritePageText(TRF* run, std::int32_t page, TFormatCommands* format, std::int32_t placement,
                   std::int32_t outlineLevel, std::int32_t totalsLevel, bool hidden,
                   bool countRows);

// Rows written by a layer, for the frozen rows and print titles.
void CountLayerRows(TRF* run, std::int32_t page, TGroupLayer layer, std::int32_t level);
void AddLayerRows(TRF* run, std::int32_t page, TGroupLayer layer, std::int32_t level,
                  std::int32_t rows);

// The COPY key: recording starts at the head of its level and the record is
// replayed at its tail.
void BeginCopyGroup(TRF* run, std::int32_t level);
void EndCopyGroup(TRF* run);

}  // namespace qel
