/*
 * Turns the grouping keys of a report text into settings on TGroupBy levels. Handlers take their
 * arguments from the run through a shared cursor and write to the level that run->FCurGroupBy
 * points to. GROUPBY, BREAK, MIN and LEVEL settle which level that is; the other level handlers
 * use whatever is current, so they depend on one of these having run before. A handler that finds
 * no level still reads or skips its arguments, because the next read would otherwise start in the
 * wrong place. Some settings go to the part or the run instead of a level.
 */
#include "report/model/qelLirn_KeysGroup.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

namespace {

std::string GroupArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

TGroupBys* GroupLevels(TRF* run) {
  if (run->FCurGroupBys) return run->FCurGroupBys;
  return run->FCurPart ? &run->FCurPart->FGroupBys : nullptr;
}

// BREAK, MIN and LEVEL run as keys of their own act on the whole report;
// under GROUPBY they act on the level GROUPBY made.
TGroupBy* GroupLevelOfKey(TRF* run) {
  // A key of its own moves the run back to level 0, and the change lasts: parameters read after it
  // find level 0 in FCurGroupBy. With GROUPBY as the top key nothing is touched, so the level made
  // by KeyGroupBy stays current.
  if (run->FPars->TopKey != keyGroupBy) {
    TGroupBys* levels = GroupLevels(run);
    run->FCurGroupLevel = 0;
    run->FCurGroupBy = levels ? levels->GetItem(0) : nullptr;
  }
  return run->FCurGroupBy;
}

TRowHideType GroupRowAction(TRF* run, const std::string& word) {
  return static_cast<TRowHideType>(ResolveDelIfCantHide(run, RowHideByName(word)));
}

// MIN and MAX: the grouping module counts rows of the constrained level,
// in sub-rows when a limit says so.
void NoteRowLimit(TRF* run, std::int32_t measure) {
  TReportPart* part = run->FCurPart;
  if (!part) return;
  if (measure == rgmSubRows) part->FGroupRowLimits = true;
  part->FDeepestMinMaxLevel = run->FCurGroupLevel;
}

// ---- GROUPBY ---------------------------------------------------------------------

// The new level starts from its defaults and then takes its group fields,
// which the defaults would otherwise clear.
void KeyGroupBy(TRF* run) {
  TGroupBys* levels = GroupLevels(run);
  if (!levels) {
    run->SkipArgs(1);
    return;
  }
  TGroupBy& level = levels->Add();
  level.SetDefaults();
  run->FCurGroupBy = &level;
  // Add appends, so the new level's index is the count less one: with level 0 already there, the
  // first GROUPBY gets 2 - 1 = 1.
  run->FCurGroupLevel = levels->Count() - 1;
  level.GroupFields = GroupArg(run);
  // A negative EachRowLevel means that no such level is known yet. The test keeps the first
  // EACHROW level, written in any letter case; later ones do not replace it.
  if (levels->EachRowLevel < 0 && UpperStr(level.GroupFields) == "EACHROW")
    levels->EachRowLevel = run->FCurGroupLevel;
}

// ---- BREAK -----------------------------------------------------------------------

// "+n" or "-n" after AfterAll; any other first character is dropped and
// gives 0, as does a number that is not one.
std::int32_t BreakOffset(const std::string& rest) {
  const std::string text = TrimLeft(rest);
  if (text.empty()) return 0;
  const char sign = text[0];
  // Blanks after the sign are allowed, so "+ 3" gives 3 and "-2" gives -2, while "5" loses its
  // only digit as the dropped first character and gives 0.
  const std::int64_t number = StrToIntDef(Trim(text.substr(1)), 0);
  std::int64_t offset = 0;
  if (sign == '+')
    offset = number;
  else if (sign == '-')
    offset = -number;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      offset, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void KeyBreak(TRF* run) {
  TGroupBy* level = GroupLevelOfKey(run);
  if (!level) {
    run->SkipArgs(2);
    return;
  }
  // A sheet name compiled for an earlier BREAK of this level is released first, whichever branch
  // follows.
  ReleaseFormatString(run, level->SheetNameFormat);
  std::string rest;
  const std::int16_t position = KeyArgCodeOrPref(keyBreak, 0, GroupArg(run), rest);
  // Code 1 alone makes a break. Any other position word switches breaks off for the level, and the
  // kind argument is skipped unread.
  if (position != 1) {
    level->BreakKind = btNone;
    run->SkipArgs(1);
    return;
  }
  level->BreakOffset = BreakOffset(rest);
  std::string kindWord;
  run->NextArgRaw(kindWord);
  std::string sheetName;
  // The text left over after the kind lands in sheetName. It counts for btSheet alone, and when it
  // is empty the default name with the sheet number is compiled instead.
  level->BreakKind = static_cast<TBreakType>(KeyArgCodeOrPref(keyBreak, 1, kindWord, sheetName));
  if (level->BreakKind == btSheet)
    level->SheetNameFormat =
        CompileFormatString(run, sheetName.empty() ? "Лист[?SheetNum]" : sheetName, false);
}

void KeyBreakPage(TRF* run) {
  run->FBreakPageMayBeNext = KeyArgCodeValue(keyBreakPage, 0, GroupArg(run));
}

// ---- MIN, MAX and CONTINUE -------------------------------------------------------

void KeyMin(TRF* run) {
  TGroupBy* level = GroupLevelOfKey(run);
  const std::int32_t measure = KeyArgCodeIndex(keyMin, 0, GroupArg(run));
  const std::int32_t count = StrToInt(GroupArg(run));
  // The level is tested after both reads, so the cursor stands behind the arguments in either
  // case.
  if (!level) return;
  level->MinMeasure = static_cast<TRowGrpConstrMeasure>(measure);
  level->MinCount = count;
  NoteRowLimit(run, measure);
}

void KeyMax(TRF* run) {
  const std::int32_t measure = KeyArgCodeIndex(parGroupByMax, 0, GroupArg(run));
  const std::int32_t count = StrToInt(GroupArg(run));
  const std::int32_t action = KeyArgCodeIndex(parGroupByMax, 2, GroupArg(run));
  // MAX does not choose a level as MIN does: it limits the one left current by the key it belongs
  // to.
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  level->MaxMeasure = static_cast<TRowGrpConstrMeasure>(measure);
  level->MaxCount = count;
  level->MaxAction = static_cast<TRowGrpConstrAction>(action);
  NoteRowLimit(run, measure);
}

void KeyContinue(TRF* run) {
  const bool nextPart = KeyArgCodeValue(parGroupByContinue, 0, GroupArg(run));
  if (run->FCurGroupBy) run->FCurGroupBy->ContinueNextPart = nextPart;
  // A false word changes the level's own flag alone. The run and part flags set below stay as an
  // earlier CONTINUE left them.
  if (!nextPart) return;
  run->FContinuePart = true;
  run->FContinueNext = true;
  if (run->FCurPart) run->FCurPart->FContinueOnLevel = true;
}

// ---- LEVEL -----------------------------------------------------------------------

void KeyLevel(TRF* run) {
  if (TGroupBy* level = GroupLevelOfKey(run)) level->InOutline = true;
}

void KeyLevelRows(TRF* run) {
  const TRowHideType action = GroupRowAction(run, GroupArg(run));
  if (run->FCurGroupBy) run->FCurGroupBy->RowsHide = action;
}

void KeyLevelHide(TRF* run) {
  if (run->FCurGroupBy) run->FCurGroupBy->RowsHide = rhtHide;
}

void KeyLevelRowsIf(TRF* run) {
  const std::string condition = GroupArg(run);
  TGroupBy* level = run->FCurGroupBy;
  if (run->FCurPart) run->FCurPart->FRowsIfUsed = true;
  if (!level) return;
  // Each condition is appended, so a level can hold several. The level entries read next by
  // KeyLevelRowsIfInLevel attach to the last one.
  TLevelHideCond& hide = level->HideConds.emplace_back();
  hide.Condition = CompileFormula(run, condition);
}

// A level number, "Body" (-1) or "CurLevel" (the current level); -2 for
// any other word.
void KeyLevelRowsIfInLevel(TRF* run) {
  const std::string word = GroupArg(run);
  const TRowHideType action = GroupRowAction(run, GroupArg(run));
  std::int32_t levelIndex = -2;
  if (SameTextNoCase(word, "Body"))
    levelIndex = -1;
  else if (SameTextNoCase(word, "CurLevel"))
    levelIndex = run->FCurGroupLevel;
  else
    levelIndex = StrToIntDef(word, -2);
  TGroupBy* level = run->FCurGroupBy;
  if (!level || level->HideConds.empty()) return;
  level->HideConds.back().Levels.push_back({action, levelIndex});
}

void KeyLevelFrom(TRF* run) {
  std::int32_t number = 0;
  const TGroupLayer layer = LayerByName(GroupArg(run), number);
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  // The layer is stored twice, as the level's own bound and as the outline's start; the number
  // belongs to the outline alone. KeyLevelTo mirrors this for the end.
  level->LayerFrom = layer;
  level->OutlineStartLayer = layer;
  level->OutlineStartNum = number;
}

void KeyLevelTo(TRF* run) {
  std::int32_t number = 0;
  const TGroupLayer layer = LayerByName(GroupArg(run), number);
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  level->LayerTo = layer;
  level->OutlineEndLayer = layer;
  level->OutlineEndNum = number;
}

// The text format then writes the values without column layout.
void KeyNoCol(TRF* run) {
  if (run->FCurPart) run->FCurPart->FShowColNames = false;
}

}  // namespace

void RegisterLirnGroupKeys() {
  RegisterKeyHandlers(keyBreak, &KeyBreak, nullptr);
  RegisterKeyHandlers(keyBreakPage, &KeyBreakPage, nullptr);
  RegisterKeyHandlers(keyMin, &KeyMin, nullptr);
  RegisterKeyHandlers(keyGroupBy, &KeyGroupBy, nullptr);
  RegisterKeyHandlers(parGroupByMax, &KeyMax, nullptr);
  RegisterKeyHandlers(parGroupByContinue, &KeyContinue, nullptr);
  RegisterKeyHandlers(keyLevel, &KeyLevel, nullptr);
  RegisterKeyHandlers(parLevelRows, &KeyLevelRows, nullptr);
  RegisterKeyHandlers(parLevelRowsIf, &KeyLevelRowsIf, nullptr);
  RegisterKeyHandlers(parLevelRowsIfInLevel, &KeyLevelRowsIfInLevel, nullptr);
  RegisterKeyHandlers(parLevelHide, &KeyLevelHide, nullptr);
  RegisterKeyHandlers(parLevelFrom, &KeyLevelFrom, nullptr);
  RegisterKeyHandlers(parLevelTo, &KeyLevelTo, nullptr);
  RegisterKeyHandlers(keyNOCOL, &KeyNoCol, nullptr);
}

namespace {
// Nothing here reads the constant; its initializer matters, since it hands RegisterLirnGroupKeys
// to the unit registry during static initialization.
[[maybe_unused]] const bool qelLirnKeysGroupRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysGroup", &RegisterLirnGroupKeys, nullptr});
}  // namespace

}  // namespace qel
