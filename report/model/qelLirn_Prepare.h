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

}  // namespace qel
