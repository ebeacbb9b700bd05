// Cell texts the preparation pass makes and keeps for the output pass of
// the styled types, so that the pass the user waits on after the reading
// takes them instead of formatting each cell again.
//
// Only a data column without a format or fixed text of its own is kept, in
// a part whose cells nothing changes from row to row (no marks, packs,
// cross table or row spans): there a cell's text is a function of its value
// and of settings fixed for the whole build. Each text is kept beside its
// value in exact form, and the output pass takes it only for that very
// value; any difference, a spool that fails or settings that moved make the
// output pass format as it always did.
#pragma once

#include <cstdint>
#include <memory>

#include "report/engine/qelLirn_Main.h"

namespace qel {

// Starts keeping the current part's texts for its preparation pass, when
// the part and the report's type allow it; otherwise keeps nothing.
void BeginKeptTexts(TRF* run);
// The preparation pass is over: the output pass reads the kept texts back
// from the first row.
void ReplayKeptTexts(TReportPart& part);
// Frees the part's kept texts; the output pass formats every cell again.
void DropKeptTexts(TReportPart& part);

// Per column of the part, whether its texts are kept; null when none are,
// or the part's columns are no longer those the texts were kept for.
const unsigned char* KeptColumns(const TReportPart& part);

// Per row of the preparation pass: the kept cells' texts, made as the output
// pass makes them, are added to the row (KeepColText, column by column, in
// column order), and the row is stored (EndKeptRow).
void KeepColText(TReportPart& part, const TCol& col);
void EndKeptRow(TReportPart& part);

// Per row of the output pass: BeginTakenRow reads the row kept for it
// (false when there is none to take: formatting as usual); TakeColText then
// writes a kept column's text into col.Text and says true only when the row
// kept that very value for it. EndTakenRow drops the kept texts once rows
// no longer match.
bool BeginTakenRow(TRF* run);
bool TakeColText(TReportPart& part, TCol& col);
void EndTakenRow(TReportPart& part);

// How many rows of the process's output passes took every kept text of
// theirs: it tells whether the kept texts were in use.
std::int64_t KeptTextRowsTaken();

}  // namespace qel
