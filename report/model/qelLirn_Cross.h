// Cross expansions: the values of head fields become groups of columns.
// Every distinct head value, or every case written by hand, gets its own
// copy of the body columns, and each record's body values land in the
// copies of its case. The keys describe an expansion (THors); this unit
// binds its fields before the data pass, finds or makes the case of every
// record in both passes, and answers the layout's questions about cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// ---- Preparation ------------------------------------------------------------------

// Binds the head, body and ORDERBY fields to the part's columns and makes
// the template case. Missing fields are reported through LirnError. Does
// nothing for an expansion already bound.
void PrepareCross(TRF* run, THors& cross);
// Makes the cases written by CASE, CASESBYTABLE and ELSE, in key order, or
// readies automatic cases; then chooses whether cases are found by binary
// search.
void BuildFixedCases(TRF* run, THors& cross);
// The case's conditions and titles from a written case; titles left empty
// keep the saved titles (one per body field).
void SetCaseConds(TRF* run, THors& cross, THor& item, const THorCase& spec);
void SetCaseTitles(TRF* run, THors& cross, THor& item, const THorCase& spec,
                   const std::vector<std::string>& savedTitles);
// UniqueCases: no record can meet two cases.
void CheckUniqueCases(THors& cross);
// Numeric body columns not packed by the keys add up the records of a row
// that fall into their case, so that a row shows each case's sum.
void PackCrossBodyColumns(TRF* run, THors& cross);

// ---- Matching -----------------------------------------------------------------------

// Whether v meets one condition; an automatic-equal condition that fails
// records in SortsBefore whether v orders before its bound. Values that
// cannot be ordered raise the platform's variant error.
bool MatchCaseCond(THors& cross, const Variant& v, const TCrossCaseCond& cond);
// Whether a record with these head values belongs to the case.
bool MatchesRecord(THors& cross, THor& item, const std::vector<Variant>& values);
// The first case the values meet, or nil; never makes one.
THor* FindCaseByHeadValue(THors& cross, const std::vector<Variant>& values);

// ---- Records --------------------------------------------------------------------------

// The record just read into the head source: its head values, and its case.
void ProcessRecord(TRF* run, THors& cross);
void TakeFirstRecord(TRF* run, THors& cross);
// The case that takes the record (possibly new), or nil.
THor* DetermineCase(TRF* run, THors& cross, const std::vector<Variant>& values);
// A new case before or after near, with its column clones in the part's
// columns; a filler matches nothing and shows Null.
THor* CreateCrossCase(TRF* run, THors& cross, THor* near, bool after,
                      const std::vector<Variant>& values, bool loadValues, bool filler,
                      bool fixed);
// The record's body values into the case's columns, and its per-record
// formulas computed.
void LoadBodyValues(TRF* run, THors& cross, THor& item);
// On: the columns take their defined visibility; off: none is output.
void ResetColVisibility(THor& item, bool on);
// The current case of every cross of the current part is forgotten.
void ClearCrossCases(TRF* run);

// ---- Case grids and saved heads -------------------------------------------------------

// Columns and rows of a grid that holds n cases under the limits.
void CalcCaseGrid(const THors& cross, std::int32_t n, std::int32_t& cols, std::int32_t& rows);
// The cases owning columns of the current saved head; a run of one case's
// columns counts once.
std::int32_t CountSavedCases(TRF* run, const THors& cross);
// The next case after the case index pos (-1 to start) owning a column of
// the current saved head; pos becomes its index. Nil when none.
THor* NextSavedCase(TRF* run, const THors& cross, std::int32_t& pos);
// Filler cases completing the grid of the current table.
void FillEmptyCases(TRF* run, THors& cross);
void FillCrossGrids(TRF* run);
// Preparation pass: the columns of the cases that took records in this row
// enter the current saved head.
void AddCaseColsToSavedHead(TRF* run, THors& cross);

// ---- Widths and placement ----------------------------------------------------------------

std::int32_t GetVisibleWidth(const THor& item);
std::int32_t GetCaseColsWidth(const THors& cross, std::int32_t bodyIndex);
void PlaceBodyCols(TRF* run, THors& cross, std::int32_t& pos);

// ---- Field lists --------------------------------------------------------------------------

bool IsCrossHeadField(TRF* run, const std::string& ref);
std::int32_t CrossOfBodyField(TRF* run, const std::string& ref);

// Fills the engine's service entries of cross expansions.
void InstallLirnCrossServices();

}  // namespace qel
