// The grouping levels of a report part: the ROWSLESS rules that decide
// whether a group's head and tail are written, the layer texts a level holds,
// and the standard caption of a level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

// The ROWSLESS rules of the head (tail) against the row counts of a group:
// the visible-row rules when there are any, else the existing-row rules; the
// first rule applies below its limit (the tail's compares the count minus 1),
// else the second. Without an applying rule: action rhtNone, parts 0, true.
// False only for "Del" over every layer of the head (tail), which is then
// not written at all.
bool CheckHeadRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action);
bool CheckTailRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action);

// The format object of a head or tail text (text 1 before the table, text 2
// after it) for a piece of a split table (variant 0 first, 1 continuing, 2
// last); nil for another variant. Detach empties the slot.
TFormatCommands* GetLayerObject(TGroupBy& level, bool head, bool text1, int variant, bool detach);
// Detaches the slot's object; answers it for the caller to free unless
// another variant of the same text still holds it (then nil).
TFormatCommands* ReleaseLayerObject(TGroupBy& level, bool head, bool text1, int variant);
// Whether a lower variant of the same text holds the same object.
bool SharesLayerObject(const TGroupBy& level, bool head, bool text1, int variant);

// The last head layer the level writes (head text 2, total row, column
// numbers, head row, head text 1, the first of these it writes); with exact,
// the given layer when the level writes it. -1 when none.
std::int32_t LastHeadLayer(const TGroupBy& level, std::int32_t layer, bool exact);
// A still negative index becomes the first level whose LastHeadLayer is not
// below the layer; it stays negative when none is.
void FindLevelWithHeadLayer(const TGroupBys& levels, std::int32_t& index, std::int32_t layer,
                            bool exact);

// The standard caption of a level grouped by the references ("A.REGION"):
// "[Cap" + reference + "]: [*" + reference + "]" per reference, joined by
// "; ", each reference escaped as text of a key script.
std::string GroupCaptionText(const std::vector<std::string>& references);

// ---- Group breaks ----------------------------------------------------------------

// What a group break sets off beyond the model's own bookkeeping; the passes
// fill it with the engine's and the writers' routines. Unset entries do
// nothing.
struct TGroupBreakSteps {
  // Pads a group that fell short of its MIN with empty rows (PadRows in the
  // preparation pass, the engine's OutExtraRows in the output pass).
  std::function<void(std::int32_t rows)> PadRows;
  // Output pass: a level is closed; its tail is written.
  std::function<void(std::int32_t level)> CloseLevel;
  // Output pass: the break procedure of the changed level.
  std::function<void(std::int32_t level, bool lastInPart)> FireLevelEvent;
  // Pack variables at the changed level: restored in the output pass,
  // computed and saved in the preparation pass.
  std::function<void(std::int32_t level)> PackVars;
  // The sources refreshed by level, for the changed level.
  std::function<void(std::int32_t level)> RefreshSources;
  // Output pass: the ROWSIF conditions from the changed level on.
  std::function<void(std::int32_t level)> ApplyLayerConditions;
  // A new table begins at the NEWHEADBY level: in the preparation pass the
  // ended table is measured and a saved head started; in the output pass the
  // pages are flushed and the next table laid out.
  std::function<void(std::int32_t level)> NewTable;
};

// The group break rule for the current row: the first level from 1 that is
// the EACHROW level, reaches a MAX of action NewGroup, or has a group column
// whose previous value is unassigned or unequal (two Nulls equal) to the
// current one. MAX with another action gives the rest of the group that row
// action. Sets the part's changed level and NEWHEADBY break level (-1 both
// without a break) and pads a group short of its MIN; true on a break.
bool FindChangedLevel(TReportPartData& part, std::int32_t& subRowCounter,
                      const TGroupBreakSteps& steps);

// The group step of a row: with check, only when FindChangedLevel breaks;
// without, closing resumes at the part's resume level. Closes the levels
// from the innermost to the changed one (tails see the ended group's last
// row in the output pass), clears their accumulators, restarts the group
// numbers and row counters, and runs the changed level's break procedure.
// Answers false when CONTINUE NextPart interrupted the part.
bool ChangeGroup(TReportPartData& part, bool check, std::int32_t& subRowCounter,
                 const TGroupBreakSteps& steps);

// ---- Row counts for ROWSLESS and row hiding by layer ---------------------------------

class TSaveTtls;
struct TSaveTtl;

// The saved-total item whose row counts a head or tail ROWSLESS rule reads:
// a head reads the current innermost group's, at the cursor. A break has
// already moved the cursor to the group that begins when the ended groups'
// tails are checked, so their tails read the item before it; at the end of
// the part the tails read the item at the cursor. Nil when there is none.
const TSaveTtl* RowsLessEntry(const TSaveTtls& saved, std::int32_t cursor, bool tail,
                              bool atBreak);

// Row hiding by layer. Action rhtNone: the keys' settings, each level's
// LEVEL ROWS action on its layers inside FROM..TO, passed inward when the
// body lies in the range; the body rows follow the innermost result.
// Another action: level -1 changes only the body rows; otherwise the
// layers in the level's range and every layer of the inner levels take it,
// and the body rows follow.
void SetLayerRowHide(TReportPartData& part, std::int32_t fromLevel, TRowHideType action);

// Outline levels, numbered from the outside in: each LEVEL level adds 1 for
// its layers inside FROM..TO, the others get the enclosing number; the body
// gets the innermost number when some level is an outline level and the
// innermost range includes the body, else none (0).
void NumberOutlineLevels(TReportPartData& part);

// ---- Grouping levels in a run ------------------------------------------------------

// The breaks the report types write between two groups of a level; each
// hands its kind to the writer (WriteLevelBreak), which must be installed.
void FileBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
void PageBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
void SheetBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
void RowBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
void ODSTableBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
void ODSPageBreakProc(TRF* run, TGroupBy* level, bool lastInPart);
// The break a level of that break kind writes in a report of that type: a
// file for BREAK File; otherwise a page in text and RTF, a sheet in
// Excel-HTML when the level names its sheets and a row break when not, a
// table in flat ODS when it names them and a page when not; none in HTML.
TPageBreakProc BreakProcFor(TRepType type, const TGroupBy& level);

// Once per part before the passes: the levels' breaks for the report type,
// tail texts, pack variables bound to their levels, the NEWHEADBY level, the
// group columns (an unknown one ends the run), row hiding and outline levels
// by layer, and the standard captions.
void PrepareGroupBys(TRF* run);
// The layers: ROWSIF noted, outline levels numbered, actions resolved for
// the report type, and the keys' row hiding set.
void PrepareLayers(TRF* run);
// Head text 1 of every level from 1 that shows its standard caption, where
// a variant has no text of its own.
void PrepareCaptions(TRF* run);

// The group step of the current row in a run: the model's ChangeGroup with
// the engine's and the writers' routines. The part's current level becomes
// the changed one; false (the run interrupted) when CONTINUE NextPart hands
// over to the next part.
bool ChangeGroup(TRF* run, bool check);
// Runs the break procedure of a level, if it has one.
void FireLevelEvent(TRF* run, std::int32_t level, bool lastInPart);
// Output pass: the keys' row hiding, then the ROWSIF conditions of the
// levels from fromLevel inward, each evaluated over its level's totals, and
// the actions of those that hold.
void ApplyLayerConditions(TRF* run, std::int32_t fromLevel);

// Fills the engine's service entries for the group step, the break
// procedures, the ROWSIF conditions and the part's saved state.
void InstallLirnGroupServices();

}  // namespace qel
