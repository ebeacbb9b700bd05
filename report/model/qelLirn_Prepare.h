// The preparation of a report part before its data is read: the sources
// checked and positioned, totals decided, the columns made, ordered and
// captioned, the levels, spans and styles readied for the report type, the
// format strings bound, and whether a preparation pass must run first.
#pragma once

#include <string>

namespace qel {

class TRF;

void PrepareReport(TRF* run);

// Steps of the preparation.
void PrepareSources(TRF* run);
void ResolveLinkFields(TRF* run);
// The index of a field of the part's source by name without regard to
// case; a name with a "." counts from after it. -1 when none.
int FieldIndexOfSource(TRF* run, int sourceIndex, const std::string& name);
void MarkRefreshSources(TRF* run);
void MarkKeySources(TRF* run);
void SetCalcKindFlags(TRF* run);
// Frozen and print-title rows: cleared but for the spreadsheet types; a
// layer given without its level gets the first level whose head reaches it;
// the spreadsheet types keep the rows for every new sheet to start from.
void SetSheetRows(TRF* run);
void DecidePreparationPass(TRF* run);

// Installs PrepareReport in the engine's services.
void InstallLirnPrepareServices();

// The progress numbers expect the record count of each prepared part's main
// source. A forward-only query can only count by reading every row first,
// so its count is owed (the part's FProgressCountOwed) until the progress
// window first shows the numbers: a build the window never shows for reads
// its rows as the passes need them.
// The current part's main source makes the part's expected records; with
// owed, its count is owed rather than taken now.
void ExpectPartRecords(TRF* run, bool owed);
// The part's expected records go once more into the total (the preparation
// pass counts them again).
void AddPartRecordsToTotal(TRF* run);
// Takes every owed count into the progress numbers, as though each had been
// taken when its part was prepared.
void SettleProgressCounts(TRF* run);

}  // namespace qel
