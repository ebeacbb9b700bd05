// How a report part reads its rows and reads them twice. One report row
// comes from the main source or from a linked source whose record matches
// the main one; with key fields several records fold into one row. Before
// the output pass a preparation pass reads every row without writing and
// records what the output needs before it writes a group; then the sources
// go back to their first record so that the output pass reads the same rows.
#pragma once

#include <cstdint>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// ---- Reading rows ---------------------------------------------------------------

// Reads the next report row into the columns; the part's FEof becomes the
// main source's end and FMoreRows whether a read record waits for the next
// row.
void ReadReportRecord(TRF* run);
// The start of a row: the row values go to the previous slots, and a record
// left pending by the previous row starts this one.
void BeginRowRead(TRF* run);
// Moves the sources on after a record formed a row, choosing the source of
// the next row.
void AdvanceRecord(TRF* run);
// Every link pair of the linked source has equal values in the main and the
// linked record (no pairs: true).
bool LinkedRecordMatches(TRF* run, int sourceIndex);
// With multi-record rows: the record just read begins a new row.
bool RowComplete(TRF* run);

// ---- Refreshing sources ------------------------------------------------------------

// Re-runs the source's statement with its refresh text, evaluated now.
void RefreshSource(TRF* run, TLirnData& source, bool mode);
// Before each pass.
void RefreshDataSourcesAtStart(TRF* run);
// The linked part sources, and the run's own sources, refreshed at level.
void RefreshPartSourcesByLevel(TRF* run, std::int32_t level, bool mode);
void RefreshDataSourcesByLevel(TRF* run, std::int32_t level, bool mode);
// The sources' current-record flags before the passes.
void SetSourceRecordFlags(TRF* run);

// ---- The preparation pass -------------------------------------------------------------

// Runs the preparation pass of the current part when it needs one, and
// switches the part to output.
void RunPreparationPass(TRF* run);
void PreparationRecordLoop(TRF* run);
// count empty rows of the preparation pass, counted and sampled.
void PadRows(TRF* run, std::int32_t count);
// The first level short of its MIN rows is padded up to it.
void PadFinalMin(TRF* run);
void SampleBodyWidths(TRF* run);
std::int32_t MeasureCellWidth(TRF* run, TCol& col);
// The length of the longest line of a text (lines end at CR or LF).
std::int32_t LongestLineLength(const std::string& text);

// Fills the model's reading entries of the service table.
void InstallLirnReadServices();

}  // namespace qel
