/*
 * Breaks a report's rows into nested groups. PrepareGroupBys resolves the levels' settings; then
 * ChangeGroup looks for the outermost level that breaks at a row and closes the levels from the
 * innermost out to it, writing tails, clearing totals and restarting counters. Actions outside the
 * core reach it as callbacks in TGroupBreakSteps. The report part holds the shared state, and a
 * preparation pass can store totals that are read back by FSaveTtlsCursor, so both passes must
 * meet the same breaks in the same order. A break can stop halfway and be resumed by a call
 * without the check.
 */
#include "report/model/qelLirn_Groups.h"

#include <algorithm>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Packs.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {

namespace {

// Rules 0-1 head existing rows, 2-3 head visible rows, 4-5 tail existing,
// 6-7 tail visible.
bool GroupsCheckRowsLess(const TGroupBy& level, int firstRule, std::uint32_t allLayers,
                         std::int32_t firstRuleShift, std::int32_t existRows,
                         std::int32_t visibleRows, std::uint32_t& parts, TRowHideType& action) {
  // These are the answers when no rule applies, so the callers need not set them.
  parts = 0;
  action = rhtNone;
  const auto& rules = level.RowsLessRules;
  const auto set = [&](int i) { return rules[static_cast<size_t>(i)].Action != rhtNone; };
  // One visible-row rule of the pair is enough to switch the whole test to visible rows; the
  // existing-row rules are then ignored even if the visible ones do not apply.
  const bool byVisible = set(firstRule + 2) || set(firstRule + 3);
  const int first = byVisible ? firstRule + 2 : firstRule;
  const std::int32_t count = byVisible ? visibleRows : existRows;
  const TLessCond* applying = nullptr;
  // The first rule of the pair wins when both apply. Its count is lowered by the shift: with Rows
  // 3, a count of 3 and a shift of 1 it applies, because 2 < 3, while the second rule with the
  // same Rows does not.
  if (set(first) && count - firstRuleShift < rules[static_cast<size_t>(first)].Rows)
    applying = &rules[static_cast<size_t>(first)];
  else if (set(first + 1) && count < rules[static_cast<size_t>(first + 1)].Rows)
    applying = &rules[static_cast<size_t>(first + 1)];
  if (!applying) return true;
  action = applying->Action;
  parts = applying->Parts;
  // False means that nothing of the head or tail is left to write, which takes deletion of all its
  // layers. Hiding, or deleting some of the layers, gives true, and the caller must then look at
  // parts and action.
  return !(action == rhtDel && (parts & allLayers) == allLayers);
}

// Sets one bit for each layer from the first to the last, both included; layers 2 to 4 would give
// 4 + 8 + 16 = 28. The layer numbers must stay below 32.
constexpr std::uint32_t GroupsLayerRange(TGroupLayer from, TGroupLayer to) {
  std::uint32_t bits = 0;
  for (int layer = from; layer <= to; ++layer) bits |= std::uint32_t{1} << layer;
  return bits;
}

}  // namespace

bool CheckHeadRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action) {
  return GroupsCheckRowsLess(level, 0, GroupsLayerRange(glHText1, glHText2), 0, existRows,
                             visibleRows, parts, action);
}

// Uses the second half of the rules and a shift of 1, so the first rule of a tail pair compares
// one row fewer than was counted.
bool CheckTailRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action) {
  return GroupsCheckRowsLess(level, 4, GroupsLayerRange(glTText1, glTText2), 1, existRows,
                             visibleRows, parts, action);
}

// Reads one of the three variants of a head or tail text; any other variant number gives null.
// With detach the whole slot is reset, its caption mark included, but the format is not freed, and
// other slots may still point to it.
TFormatCommands* GetLayerObject(TGroupBy& level, bool head, bool text1, int variant,
                                bool detach) {
  if (variant < 0 || variant > 2) return nullptr;
  TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(
      LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, variant))];
  TFormatCommands* format = slot.Format;
  if (detach) slot = TLayerSlot{};
  return format;
}

// Empties the slot and hands the format over only when no other variant of the same text still
// holds it. If variants 0, 1 and 2 share one format, releasing them in turn gives null, null and
// then the format, so the caller frees it once.
TFormatCommands* ReleaseLayerObject(TGroupBy& level, bool head, bool text1, int variant) {
  TFormatCommands* format = GetLayerObject(level, head, text1, variant, true);
  if (!format) return nullptr;
  for (int other = 0; other <= 2; ++other)
    if (GetLayerObject(level, head, text1, other, false) == format) return nullptr;
  return format;
}

// Only lower variants are searched, so the first holder counts as the owner and the later ones as
// sharers: with one format in variants 0 and 2 the answer is false for 0 and true for 2.
bool SharesLayerObject(const TGroupBy& level, bool head, bool text1, int variant) {
  if (variant < 0 || variant > 2) return false;
  const auto at = [&](int v) {
    return level.LayerSlots[static_cast<size_t>(LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, v))]
        .Format;
  };
  TFormatCommands* format = at(variant);
  if (!format) return false;
  for (int lower = 0; lower < variant; ++lower)
    if (at(lower) == format) return true;
  return false;
}

namespace {

bool GroupsHasHeadText(const TGroupBy& level, int position) {
  for (int variant = 0; variant < 3; ++variant)
    if (level.LayerSlots[static_cast<size_t>(LayerSlotIndex(0, position, variant))].Format)
      return true;
  return false;
}

// Answers from the level's settings and texts alone; whether the layer is hidden or deleted for
// the current group plays no part.
bool GroupsWritesHeadLayer(const TGroupBy& level, std::int32_t layer) {
  switch (layer) {
    case glHText1: return GroupsHasHeadText(level, 0);
    case glHHead: return level.HeadShown;
    case glHNumCols: return level.ShowNumCols;
    case glHTotal: return level.ShowTotalInHead;
    case glHText2: return GroupsHasHeadText(level, 1);
    default: return false;
  }
}

}  // namespace

// With exact, the answer is the asked layer itself or -1. Otherwise the layer argument is not
// used, and the search goes from the bottom of the head upwards, so the first hit is the last
// layer written.
std::int32_t LastHeadLayer(const TGroupBy& level, std::int32_t layer, bool exact) {
  if (exact) return GroupsWritesHeadLayer(level, layer) ? layer : -1;
  for (const std::int32_t last : {glHText2, glHTotal, glHNumCols, glHHead, glHText1})
    if (GroupsWritesHeadLayer(level, last)) return last;
  return -1;
}

// An index that is already set is kept, so calls with different conditions can follow one another
// and the first success stands. It stays negative when no level qualifies. The outermost
// qualifying level is taken.
void FindLevelWithHeadLayer(const TGroupBys& levels, std::int32_t& index, std::int32_t layer,
                            bool exact) {
  if (index >= 0) return;
  for (int i = 0; i < levels.Count(); ++i)
    if (LastHeadLayer(*levels.GetItem(i), layer, exact) >= layer) {
      index = i;
      return;
    }
}

// Builds a format text with a caption and a value command for each field. The reference T.City, if
// it needs no escaping, gives "[CapT.City]: [*T.City]"; further fields follow after "; ", and an
// empty list gives an empty text.
std::string GroupCaptionText(const std::vector<std::string>& references) {
  std::string text;
  for (const std::string& reference : references) {
    const std::string escaped = EscapeForScript(reference);
    if (!text.empty()) text += "; ";
    text += "[Cap" + escaped + "]: [*" + escaped + "]";
  }
  return text;
}


// ---- Group breaks ----------------------------------------------------------------

namespace {

// The count MIN and MAX limit: sub-rows, or the group's existing rows.
std::int32_t GroupsLimitCount(const TGroupBy& level, TRowGrpConstrMeasure measure,
                              std::int32_t subRowCounter) {
  return measure == rgmSubRows ? subRowCounter : level.RowCounters[1];
}

// Compares the previous row with the current one through CurValue, which must therefore point to
// the current row here. An Empty previous value counts as a change, whereas Null is compared like
// any other value. A level without group columns does not change.
bool GroupsFieldChanged(const TGroupBy& level) {
  for (const TCol* col : level.GroupCols) {
    if (!col) continue;
    if (col->PrevValue.IsEmpty() || !VarEquals(col->PrevValue, *col->CurValue)) return true;
  }
  return false;
}

// Whether the level breaks at this row; a reached MAX of another action
// than NewGroup gives the row its action instead.
bool GroupsLevelBreaks(TReportPartData& part, int index, const TGroupBy& level,
                       std::int32_t subRowCounter) {
  // This level breaks at each row, so neither its MAX nor its fields are looked at.
  if (index == part.FGroupBys.EachRowLevel) return true;
  if (level.MaxCount > 0) {
    // With MaxCount 3 the limit is reached once the counter stands at 3.
    if (GroupsLimitCount(level, level.MaxMeasure, subRowCounter) >= level.MaxCount) {
      // The actions share their order with the row hide types; NewGroup is none.
      part.FPartRowAction = static_cast<TRowHideType>(level.MaxAction);
      if (level.MaxAction == rgaNewGroup) return true;
    } else {
      // Below the limit, the action left by an earlier row or an outer level is withdrawn. Levels
      // are tested from the outside in, so the innermost tested level with a MAX has the last
      // word.
      part.FPartRowAction = rhtNone;
    }
  }
  // This is also reached when MAX set another action, because a changed field must still break the
  // group.
  return GroupsFieldChanged(level);
}

// Only the pointer is switched and no value is copied, so code that reads CurValue sees the other
// row at once. A switch to the previous row must be undone before the next search for a break.
void GroupsShowPreviousRow(TCols& cols, bool previous) {
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.CurValue = previous ? &col.PrevValue : &col.Value;
  }
}

// The changed level moves on to its next group, while the levels inside it start again at group 1.
// Numbers 1 and 2 advance only if the ended group had existing or visible rows, so these flags
// must be read before the loop clears them.
void GroupsRestartCounters(TGroupBys& levels, int changed) {
  TGroupBy& level = *levels.GetItem(changed);
  ++level.GroupNums[0];
  if (level.HasExistRows) ++level.GroupNums[1];
  if (level.HasVisibleRows) ++level.GroupNums[2];
  for (int i = changed; i < levels.Count(); ++i) {
    TGroupBy& inner = *levels.GetItem(i);
    if (i > changed) inner.GroupNums[0] = 1;
    inner.RowCounters = {0, 0, 0};
    inner.HasExistRows = inner.HasVisibleRows = false;
  }
}

// The first level from 1 that breaks at this row, -1 when none.
int GroupsBreakingLevel(TReportPartData& part, std::int32_t subRowCounter) {
  const TGroupBys& levels = part.FGroupBys;
  // The first hit ends the search because a break at an outer level also closes the levels inside
  // it. MAX limits of the deeper levels are then not evaluated for this row.
  for (int i = 1; i < levels.Count(); ++i)
    if (GroupsLevelBreaks(part, i, *levels.GetItem(i), subRowCounter)) return i;
  return -1;
}

void GroupsNoLevelChanged(TReportPartData& part) {
  part.FChangedLevel = -1;
  part.FNewHeadByBreakLevel = -1;
}

// The breaking level found: a group short of its MIN is padded and the
// part told which level changed.
void GroupsSettleChangedLevel(TReportPartData& part, int changed, std::int32_t& subRowCounter,
                              const TGroupBreakSteps& steps) {
  const TGroupBy& level = *part.FGroupBys.GetItem(changed);
  if (level.MinCount > 0) {
    // Subtracted in 64 bits so that extreme counts cannot overflow. With a MIN of 5 and 3 counted
    // rows, 2 rows are padded; this must happen before the counters restart, while they still
    // describe the ended group.
    const std::int64_t shortfall = static_cast<std::int64_t>(level.MinCount) -
                                   GroupsLimitCount(level, level.MinMeasure, subRowCounter);
    if (shortfall > 0 && steps.PadRows) steps.PadRows(static_cast<std::int32_t>(shortfall));
  }
  // Sub-rows go on counting across a break that lies deeper than each level with a MIN or MAX. If
  // the deepest such level is 2, a break at 3 keeps the counter and a break at 2 or 1 clears it.
  if (part.FDeepestMinMaxLevel >= changed) subRowCounter = 0;
  part.FChangedLevel = changed;
  part.FNewHeadByBreakLevel = changed == part.FNewHeadByLevel ? changed : -1;
}

}  // namespace

// Finds the break and settles it in one go, padding included. Even when it returns false, the
// search may have changed the row action through a MAX limit.
bool FindChangedLevel(TReportPartData& part, std::int32_t& subRowCounter,
                      const TGroupBreakSteps& steps) {
  const int changed = GroupsBreakingLevel(part, subRowCounter);
  if (changed < 0) {
    GroupsNoLevelChanged(part);
    return false;
  }
  GroupsSettleChangedLevel(part, changed, subRowCounter, steps);
  return true;
}

namespace {

// The break once the changed level is known (or, unchecked, the resumed
// one): the tails, totals and counters from the innermost level out.
bool GroupsBreak(TReportPartData& part, bool check, const TGroupBreakSteps& steps) {
  TGroupBys& levels = part.FGroupBys;
  const bool output = part.FOutputPass;
  int innermost = levels.Count() - 1;
  if (check) {
    // The data has already moved to the first row of the next group, but the tails must show the
    // last row of the ended one.
    if (output) GroupsShowPreviousRow(part.FCols, true);
    // The totals are saved before the loop below clears them; the output pass can then show them
    // ahead of the rows they sum.
    if (!output && part.FTotalsFirst && part.FSaveTtls) {
      const TGroupBy& inner = *levels.GetItem(innermost);
      SaveLevelTotals(part.FCols, *part.FSaveTtls, part.FChangedLevel, innermost,
                      inner.RowCounters);
    }
    // Advances once for each checked break in both passes, which keeps the saved entries aligned.
    // A resumed break does not advance it, because its first half already did.
    ++part.FSaveTtlsCursor;
    // The preparation pass finishes the old table before the levels close; the output pass waits
    // until the tails are written, further down.
    if (!output && part.FNewHeadByBreakLevel >= 0 && steps.NewTable)
      steps.NewTable(part.FNewHeadByBreakLevel);
  } else {
    // The levels deeper than the resume level were closed before the interruption and must not be
    // closed again.
    innermost = std::min(part.FResumeLevel, innermost);
    part.FResumePending = false;
  }
  const int changed = std::max(part.FChangedLevel, 0);
  // Going from the inside out, each tail is written before its own totals are cleared and while
  // those of the outer levels are still complete.
  for (int i = innermost; i >= changed; --i) {
    if (output && steps.CloseLevel) steps.CloseLevel(i);
    for (int c = 0; c < part.FCols.Count(); ++c) {
      TCol& col = *part.FCols.GetItem(c);
      if (col.TotalKind != ttNone) ClearTotalAt(col, i);
    }
    // The rest of the break waits for a later call. With levels 3 to 1 closing and this setting on
    // level 2, levels 3 and 2 are done and the resumed call closes level 1. The break event is
    // fired here because the resumed call will not fire it, and the columns keep showing the
    // previous row until then.
    if (output && levels.GetItem(i)->ContinueNextPart) {
      if (part.FBreaksOn && steps.FireLevelEvent) steps.FireLevelEvent(changed, false);
      part.FResumeLevel = i - 1;
      part.FResumePending = true;
      return false;
    }
  }
  if ((part.FPackVarsOn || !part.FPackVars.empty()) && steps.PackVars) steps.PackVars(changed);
  GroupsRestartCounters(levels, changed);
  // From here on the new group is prepared, so conditions and heads must read the current row.
  if (output) GroupsShowPreviousRow(part.FCols, false);
  if (steps.RefreshSources) steps.RefreshSources(changed);
  // Comes after the data sources are refreshed, since the conditions are evaluated for the group
  // that is starting.
  if (output && steps.ApplyLayerConditions) steps.ApplyLayerConditions(changed);
  // A row action set by a MAX limit belonged to the ended group and must not reach the first row
  // of the new one.
  part.FPartRowAction = rhtNone;
  if (output && part.FNewHeadByBreakLevel >= 0 && steps.NewTable)
    steps.NewTable(part.FNewHeadByBreakLevel);
  if (output && check && part.FBreaksOn && steps.FireLevelEvent)
    steps.FireLevelEvent(changed, false);
  return true;
}

}  // namespace

// Without the check, the search is skipped and an interrupted break is finished. The answer is
// false only when the break stopped halfway; no break at all also gives true.
bool ChangeGroup(TReportPartData& part, bool check, std::int32_t& subRowCounter,
                 const TGroupBreakSteps& steps) {
  if (check && !FindChangedLevel(part, subRowCounter, steps)) return true;
  return GroupsBreak(part, check, steps);
}


// ---- Row counts for ROWSLESS and row hiding by layer ---------------------------------

const TSaveTtl* RowsLessEntry(const TSaveTtls& saved, std::int32_t cursor, bool tail,
                              bool atBreak) {
  // The break has already advanced the cursor when its tail asks, so the ended group's entry is
  // one back: with the cursor at 5, the tail reads entry 4.
  return saved.GetItem(tail && atBreak ? cursor - 1 : cursor);
}

namespace {

bool GroupsInRange(const TGroupBy& level, int layer) {
  return layer >= level.LayerFrom && layer <= level.LayerTo;
}

// Hidden rows are still written, but marked hidden; deleted rows are not written at all and so are
// not marked.
void GroupsSetBody(TReportPartData& part, TRowHideType action) {
  part.FBodyRowsHidden = action == rhtHide;
  part.FBodyRowsWritten = action != rhtDel;
  // The build writes a body row only when the row rules let it, and never
  // into a table that a text replaces.
  part.FRowWritable = part.FBodyRowsWritten && part.FBuildTable;
  // Counting a row hides it as the layer rules say, where no row limit
  // says otherwise.
  part.FRowHideOut = part.FBodyRowsHidden;
}

}  // namespace

// Called with rhtNone it rebuilds the hiding from the levels' own settings; with another action it
// lays that action over what is already there. The body belongs to no single level and is kept in
// the part, which is why glBody is skipped in the loops.
void SetLayerRowHide(TReportPartData& part, std::int32_t fromLevel, TRowHideType action) {
  TGroupBys& levels = part.FGroupBys;
  if (action == rhtNone) {
    TRowHideType carried = rhtNone;
    for (int i = 0; i < levels.Count(); ++i) {
      TGroupBy& level = *levels.GetItem(i);
      const bool own = level.RowsHide != rhtNone;
      for (int layer = 0; layer < glNone; ++layer)
        if (layer != glBody && i >= fromLevel)
          level.LayerHide[static_cast<size_t>(layer)] =
              own && GroupsInRange(level, layer) ? level.RowsHide : carried;
      // Updated only after the level's own layers are set, so those outside its range keep the
      // outer level's action. A level whose range includes the body passes its hiding on to
      // everything inside it. Levels before fromLevel contribute here too, although their layers
      // are not rewritten.
      if (own && GroupsInRange(level, glBody)) carried = level.RowsHide;
    }
    GroupsSetBody(part, carried);
    return;
  }
  if (fromLevel >= 0) {
    // At the starting level only the layers in its range are affected; the levels inside it are
    // affected as a whole. A negative level changes just the body.
    for (int i = fromLevel; i < levels.Count(); ++i) {
      TGroupBy& level = *levels.GetItem(i);
      for (int layer = 0; layer < glNone; ++layer)
        if (layer != glBody && (i > fromLevel || GroupsInRange(level, layer)))
          level.LayerHide[static_cast<size_t>(layer)] = action;
    }
  }
  GroupsSetBody(part, action);
}

// Gives layers their outline depth from the outside in. If levels 1 and 3 of 0 to 3 are in the
// outline, the depths are 0, 1, 1, 2; a layer outside its level's range takes the depth of the
// enclosing level.
void NumberOutlineLevels(TReportPartData& part) {
  TGroupBys& levels = part.FGroupBys;
  std::int32_t enclosing = 0;
  bool anyOutline = false;
  for (int i = 0; i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    const std::int32_t own = level.InOutline ? enclosing + 1 : enclosing;
    for (int layer = 0; layer < glNone; ++layer)
      if (layer != glBody)
        level.LayerOutline[static_cast<size_t>(layer)] =
            GroupsInRange(level, layer) ? own : enclosing;
    anyOutline = anyOutline || level.InOutline;
    enclosing = own;
  }
  // At least one level must exist, since the last one is read without a test.
  const TGroupBy& innermost = *levels.GetItem(levels.Count() - 1);
  part.FBodyOutlineLevel = anyOutline && GroupsInRange(innermost, glBody) ? enclosing : 0;
  // The body rows take it as counted, where no row limit says otherwise.
  part.FRowVisibilityOut = part.FBodyOutlineLevel;
}

// ---- Grouping levels in a run ------------------------------------------------------

namespace {

// Does not return, so the callers can use the service straight after their test for it.
[[noreturn]] void GroupsServiceMissing(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

void GroupsWriteBreak(TRF* run, TGroupBy* level, TLevelBreakKind kind, bool lastInPart) {
  const TLirnServices& services = LirnServices();
  if (!services.WriteLevelBreak) GroupsServiceMissing("WriteLevelBreak");
  services.WriteLevelBreak(run, level, kind, lastInPart);
}

}  // namespace

// The break procedures differ only in the kind they pass on. They are separate functions because a
// level stores the address of one, and GroupsPrepareBreaks compares these addresses to tell the
// kinds apart.
void FileBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkFile, last);
}
void PageBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkPage, last);
}
void SheetBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkSheet, last);
}
void RowBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkRow, last);
}
void ODSTableBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkODSTable, last);
}
void ODSPageBreakProc(TRF* run, TGroupBy* level, bool last) {
  GroupsWriteBreak(run, level, lbkODSPage, last);
}

// Picks the procedure from the output type and from whether the level names its sheets. A file
// break is settled before the switch, so it works for each output type; a page break in a type not
// listed gives null, and nothing is written for it.
TPageBreakProc BreakProcFor(TRepType type, const TGroupBy& level) {
  if (level.BreakKind == btNone) return nullptr;
  if (level.BreakKind == btFile) return &FileBreakProc;
  const bool named = level.SheetNameFormat != nullptr;
  switch (type) {
    case rtText:
    case rtRTF:
      return &PageBreakProc;
    case rtExcel:
    case rtHExcel:
      return named ? &SheetBreakProc : &RowBreakProc;
    case rtFlatODS:
      return named ? &ODSTableBreakProc : &ODSPageBreakProc;
    default:
      return nullptr;
  }
}

namespace {

bool GroupsNamesSheets(TRepType type) {
  return type == rtExcel || type == rtHExcel || type == rtFlatODS;
}

void GroupsPrepareBreaks(TRF* run, TReportPart& part) {
  part.FBreaksOn = part.FFileBreaks = part.FPageBreaks = false;
  for (int i = 0; i < part.FGroupBys.Count(); ++i) {
    TGroupBy& level = *part.FGroupBys.GetItem(i);
    // Output without sheets has no use for a sheet name, so the compiled text is given up before
    // the break procedure is chosen.
    if (!GroupsNamesSheets(run->FRepType)) ReleaseFormatString(run, level.SheetNameFormat);
    level.BreakProc = BreakProcFor(run->FRepType, level);
    if (level.BreakKind == btNone) continue;
    // Set for each kind of break, even when the output type has no procedure for it;
    // FireLevelEvent tests for that.
    part.FBreaksOn = true;
    if (level.BreakKind == btFile) part.FFileBreaks = true;
    // The mark belongs to the whole run and is only raised here, so a later part without named
    // sheets does not take it back.
    if (level.BreakProc == &SheetBreakProc || level.BreakProc == &ODSTableBreakProc)
      run->FMultiSheet = true;
    if (level.BreakProc == &RowBreakProc || level.BreakProc == &ODSPageBreakProc)
      part.FPageBreaks = true;
  }
}

bool GroupsHasTailTexts(const TGroupBy& level) {
  for (int position = 0; position < 2; ++position)
    for (int variant = 0; variant < 3; ++variant)
      if (level.LayerSlots[static_cast<size_t>(LayerSlotIndex(1, position, variant))].Format)
        return true;
  return false;
}

// CLEARBY: none is level 0, a number of 1 or more that level, any other
// text (0 too) no level.
std::int32_t GroupsPackVarLevel(const TPackField& pack, int levelCount) {
  const std::string text = Trim(pack.ColList);
  if (text.empty()) return 0;
  std::int32_t level = 0;
  // With 3 levels, numbered 0 to 2, the text "2" gives 2, while "3" and "abc" give -1.
  if (!TryStrToInt(text, level) || level < 1 || level >= levelCount) return -1;
  return level;
}

void GroupsBindPackVars(TReportPart& part) {
  TGroupBys& levels = part.FGroupBys;
  // Emptied first, so that preparing the part again does not bind a variable twice.
  for (int i = 0; i < levels.Count(); ++i) {
    levels.GetItem(i)->PackVarList.clear();
    levels.GetItem(i)->PackVarCount = 0;
  }
  part.FPackVarLevel = -1;
  for (TPackField& pack : part.FPackVars) {
    pack.BoundLevel = GroupsPackVarLevel(pack, levels.Count());
    pack.State = TPackState{};
    pack.State.LastValue = Variant::Null();
    if (pack.Var) pack.Var->Value.clear();
    pack.Column = pack.RangeCol.empty() ? nullptr : FindCol(part.FCols, pack.RangeCol);
    if (pack.BoundLevel < 0) continue;
    // The list keeps the address of the element, so FPackVars must not move its elements after
    // this.
    levels.GetItem(pack.BoundLevel)->PackVarList.push_back(&pack);
    // A level counts its own variables and those of the levels inside it: one bound to level 2
    // raises the counts of levels 0, 1 and 2. A break can thus tell from a single number whether
    // anything at or below it is concerned.
    for (int outer = 0; outer <= pack.BoundLevel; ++outer) ++levels.GetItem(outer)->PackVarCount;
    part.FPackVarLevel = std::max(part.FPackVarLevel, pack.BoundLevel);
  }
  part.FPackVarsOn = part.FPackVarLevel >= 0;
}

// NEWHEADBY may be a level number or the level's field list; a text that reads as a number is
// matched by number only. The level stays -1 when nothing matches, which means no new tables.
void GroupsFindNewHeadBy(TRF* run, TReportPart& part) {
  part.FNewHeadByLevel = -1;
  const std::string given = Trim(run->FNewHeadBy);
  if (given.empty()) return;
  std::int32_t number = -1;
  const bool byNumber = TryStrToInt(given, number);
  for (int i = 1; i < part.FGroupBys.Count(); ++i) {
    TGroupBy& level = *part.FGroupBys.GetItem(i);
    level.NewHeadBy = false;
    // The loop goes on after a match just to clear the mark on the remaining levels.
    if (part.FNewHeadByLevel >= 0) continue;
    if (byNumber ? number == i : SameLookupRef(level.GroupFields, given)) {
      level.NewHeadBy = true;
      part.FNewHeadByLevel = i;
      part.FNewHeadByGiven = true;
    }
  }
}

// Turns each level's comma-separated field names into columns. Captions and the test for changed
// fields both depend on these lists.
void GroupsResolveFields(TRF* run, TReportPart& part) {
  TGroupBys& levels = part.FGroupBys;
  for (int i = 1; i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    level.GroupCols.clear();
    if (i == levels.EachRowLevel) continue;
    int position = 1;
    std::string item;
    bool more = true;
    while (more) {
      more = NextItem(item, level.GroupFields, position, ',');
      // The last item arrives together with a false answer, so it is handled before the loop tests
      // for more.
      item = Trim(item);
      TCol* col = FindCol(part.FCols, item);
      if (!col) {
        LirnError(run, recBadGroupFieldName, {Variant(item)}, false);
        return;  // reached only when the error does not end the run
      }
      // A break is decided by comparing group fields, so their values must exist before grouping;
      // such a column is moved to the earlier calculation and that stage is switched on.
      if (col->Source == tsCalcForAllRow_AfterGroup) {
        col->Source = tsCalcForAllRow_BeforeGroup;
        part.FCalcKinds[2] = true;
      }
      level.GroupCols.push_back(col);
    }
  }
  // The move above may have taken the last column out of the later calculation, in which case its
  // stage is switched off.
  bool afterGroupLeft = false;
  for (int c = 0; c < part.FCols.Count(); ++c)
    afterGroupLeft = afterGroupLeft || part.FCols.GetItem(c)->Source == tsCalcForAllRow_AfterGroup;
  part.FCalcKinds[1] = part.FCalcKinds[1] && afterGroupLeft;
}

}  // namespace

void PrepareLayers(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TGroupBys& levels = part.FGroupBys;
  part.FRowsIfUsed = false;
  for (int i = 0; i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    part.FRowsIfUsed = part.FRowsIfUsed || !level.HideConds.empty();
    // Resolved once before the rows are read, so that the conditions and limits apply a settled
    // action in the run.
    for (TLevelHideCond& condition : level.HideConds)
      for (TLevelAndHide& pair : condition.Levels)
        pair.Action = static_cast<TRowHideType>(ResolveDelIfCantHide(run, pair.Action));
    level.MaxAction = static_cast<TRowGrpConstrAction>(ResolveDelIfCantHide(run, level.MaxAction));
  }
  NumberOutlineLevels(part);
  // Starts from the levels' own settings; conditions are laid over them later by
  // ApplyLayerConditions.
  SetLayerRowHide(part, 0, rhtNone);
}

void PrepareCaptions(TRF* run) {
  TGroupBys& levels = run->FCurPart->FGroupBys;
  for (int i = 1; i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    // The columns must have been resolved already, since the references are built from them. Level
    // 0 is left out, as it has no group fields.
    if (!level.ShowGroupText || level.GroupCols.empty()) continue;
    std::vector<std::string> references;
    for (const TCol* col : level.GroupCols) references.push_back(col->Alias + "." + col->FieldName);
    // One compiled caption serves every variant that has no text of its own.
    TFormatCommands* caption = nullptr;
    for (int variant = 0; variant < 3; ++variant) {
      TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(LayerSlotIndex(0, 0, variant))];
      if (slot.Format) continue;
      // Compiled only when the first free variant turns up, so a level with texts for all three
      // costs nothing. The slots then share one format, which ReleaseLayerObject takes into
      // account.
      if (!caption) caption = CompileFormatString(run, GroupCaptionText(references), true);
      slot.Format = caption;
      slot.GroupCaption = true;
    }
  }
}

// Must run before the first row. The fields are resolved before the captions, which read the
// resolved columns.
void PrepareGroupBys(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TGroupBys& levels = part.FGroupBys;
  GroupsPrepareBreaks(run, part);
  for (int i = 0; i < levels.Count(); ++i)
    levels.GetItem(i)->HasTailTexts = GroupsHasTailTexts(*levels.GetItem(i));
  part.FLastLevelIndex = levels.Count() - 1;
  GroupsBindPackVars(part);
  GroupsFindNewHeadBy(run, part);
  GroupsResolveFields(run, part);
  PrepareLayers(run);
  PrepareCaptions(run);
}

namespace {

// Made on first use and owned by the part until GroupsClearPartObjects deletes it.
TSaveTtls& GroupsSaveTtls(TReportPart& part) {
  if (!part.FSaveTtls) part.FSaveTtls = new TSaveTtls;
  return *part.FSaveTtls;
}

// Output pass: a level closes; a file break prepares the next file, a named
// sheet gets its name, and the tail is written.
void GroupsCloseLevel(TRF* run, std::int32_t index) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  TGroupBy& level = *part.FGroupBys.GetItem(index);
  if (part.FFileBreaks && level.BreakKind == btFile) {
    if (!services.InitRepFile) GroupsServiceMissing("InitRepFile");
    services.InitRepFile(run);
  }
  // The fields are read from the report's columns, which show the ended
  // group's last row now, as the report file's name reads them: the data
  // source has already moved to the next group's first record.
  if (level.SheetNameFormat) {
    // The name has to be ready before GroupsBreak fires the level's break, which happens after
    // this level is closed.
    if (!services.ExecuteFormat) GroupsServiceMissing("ExecuteFormat");
    run->FSheetName =
        services.ExecuteFormat(run, level.SheetNameFormat, 10, 10, 10, execCellContext | execPlainColumns,
                               nullptr, -1);
  }
  if (!services.WriteGroupTail) GroupsServiceMissing("WriteGroupTail");
  services.WriteGroupTail(run, index);
}

// A table ends at the NEWHEADBY level. Preparation pass: the crosses are
// completed, the ended table measured and the next one's saved head
// started. Output pass: the pages are written out and the next table is
// laid out from its saved head.
void GroupsNewTable(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  if (!part.FOutputPass) {
    // The crosses come first, so that the widths are measured with their cells filled in; only
    // then does the next table's head begin.
    if (part.FCrossOn && services.FillCrossGrids) services.FillCrossGrids(run);
    if (!services.MeasureAutoWidths) GroupsServiceMissing("MeasureAutoWidths");
    services.MeasureAutoWidths(run);
    AddSavedHead(part);
    return;
  }
  // Pages still waiting belong to the old table, so they go out before the saved head moves on.
  if (services.FlushPages) services.FlushPages(run, false);
  NextSavedHead(part);
  if (part.FPrepPassNeeded) {
    if (!services.FinishColumnWidths) GroupsServiceMissing("FinishColumnWidths");
    services.FinishColumnWidths(run);
  }
}

// Pads a group that fell short of its MIN.
TGroupBreakSteps GroupsPadSteps(TRF* run) {
  TGroupBreakSteps steps;
  TReportPart& part = *run->FCurPart;
  // The callback refers to the current part, so it may be used only while that part stays current.
  // Padding is optional in the preparation pass, but the output pass cannot do without its
  // service.
  steps.PadRows = [run, &part](std::int32_t rows) {
    const TLirnServices& services = LirnServices();
    if (!part.FOutputPass) {
      if (services.PadRows) services.PadRows(run, rows);
      return;
    }
    if (!services.OutExtraRows) GroupsServiceMissing("OutExtraRows");
    services.OutExtraRows(run, rows);
  };
  return steps;
}

TGroupBreakSteps GroupsBreakSteps(TRF* run) {
  TGroupBreakSteps steps = GroupsPadSteps(run);
  TReportPart& part = *run->FCurPart;
  steps.CloseLevel = [run](std::int32_t level) { GroupsCloseLevel(run, level); };
  steps.FireLevelEvent = [run](std::int32_t level, bool last) {
    FireLevelEvent(run, level, last);
  };
  // The preparation pass stores the values at each break, and the output pass takes them back at
  // the same one.
  steps.PackVars = [run, &part](std::int32_t level) {
    if (part.FOutputPass)
      RestorePackVars(run, level);
    else
      SavePackVars(run, level);
  };
  steps.RefreshSources = [run, &part](std::int32_t level) {
    const TLirnServices& services = LirnServices();
    if (part.FRefreshByLevel && services.RefreshDataSourcesByLevel)
      services.RefreshDataSourcesByLevel(run, level, true);
  };
  steps.ApplyLayerConditions = [run](std::int32_t level) { ApplyLayerConditions(run, level); };
  steps.NewTable = [run](std::int32_t) { GroupsNewTable(run); };
  return steps;
}

}  // namespace

bool ChangeGroup(TRF* run, bool check) {
  TReportPart& part = *run->FCurPart;
  // GroupsBreak saves totals only into an existing store, so it has to be there first.
  GroupsSaveTtls(part);
  // Most rows break no level: the steps, padding a short group among them,
  // are made only for a row that breaks one.
  const int changed = check ? GroupsBreakingLevel(part, run->FSubRowCounter) : -1;
  bool done = true;
  if (check && changed < 0) {
    GroupsNoLevelChanged(part);
  } else {
    const TGroupBreakSteps steps = GroupsBreakSteps(run);
    if (check) GroupsSettleChangedLevel(part, changed, run->FSubRowCounter, steps);
    done = GroupsBreak(part, check, steps);
  }
  // Without a break the last changed level is kept.
  if (part.FChangedLevel >= 0) part.FCurLevel = part.FChangedLevel;
  if (!done) {
    // The caller learns from these marks that the part is unfinished; the break is completed by
    // calling again without the check.
    part.FStarted = true;
    run->FInterrupted = true;
  }
  return done;
}

// A level without a break procedure, or an index with no level, is passed over.
void FireLevelEvent(TRF* run, std::int32_t index, bool lastInPart) {
  TGroupBy* level = run->FCurPart->FGroupBys.GetItem(index);
  if (level && level->BreakProc) level->BreakProc(run, level, lastInPart);
}

void ApplyLayerConditions(TRF* run, std::int32_t fromLevel) {
  TReportPart& part = *run->FCurPart;
  if (!part.FRowsIfUsed) return;
  TGroupBys& levels = part.FGroupBys;
  // Drops what the previous group's conditions had set before the new results are applied.
  SetLayerRowHide(part, 0, rhtNone);
  TSaveTtls& saved = GroupsSaveTtls(part);
  // Only the levels whose group is starting are evaluated again; the outer ones keep the result
  // found when their own group began.
  for (int i = std::max(fromLevel, 0); i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    if (level.HideConds.empty()) continue;
    TLevelRows shown{};
    // Begin and End form a pair around the conditions, so the columns have to be put back even
    // when a formula throws.
    BeginLevelTotals(part.FCols, saved, part.FSaveTtlsCursor, i, shown, false, -1);
    try {
      // A condition without a formula counts as not met.
      for (TLevelHideCond& condition : level.HideConds)
        condition.Result = condition.Condition && condition.Condition->Execute().AsBoolean();
    } catch (...) {
      EndLevelTotals(part.FCols, saved, i);
      throw;
    }
    EndLevelTotals(part.FCols, saved, i);
  }
  // The results of all levels are applied, since the reset above removed the outer ones too. Where
  // two conditions touch the same layer, the later one wins.
  for (int i = 0; i < levels.Count(); ++i)
    for (const TLevelHideCond& condition : levels.GetItem(i)->HideConds)
      if (condition.Result)
        for (const TLevelAndHide& pair : condition.Levels)
          SetLayerRowHide(part, pair.Level, pair.Action);
}

namespace {

// The compiled texts a level owns go with it: its head and tail texts and
// the frames they name, compiled for the level (one shared by several
// pieces once), its legend and its sheet name.
void GroupsFreeLevelFormats(TRF* run, TGroupBy& level) {
  for (const bool head : {true, false})
    for (const bool text1 : {true, false})
      for (int variant = 0; variant < 3; ++variant) {
        // A shared format comes back from the last of its slots only, so it is released once
        // however many variants use it.
        TFormatCommands* format = ReleaseLayerObject(level, head, text1, variant);
        ReleaseFormatString(run, format);
      }
  ReleaseFormatString(run, level.LegendFormat);
  level.LegendSet = false;
  ReleaseFormatString(run, level.SheetNameFormat);
}

// The part's saved state, calculated columns, the texts of its levels and
// the text that replaces its table go with its columns.
void GroupsClearPartObjects(TRF* run, TReportPart* part) {
  for (int i = 0; i < part->FGroupBys.Count(); ++i)
    GroupsFreeLevelFormats(run, *part->FGroupBys.GetItem(i));
  ReleaseFormatString(run, part->FReplaceText.Object);
  // Each pointer is cleared after its delete, so clearing the same part twice does no harm.
  delete part->FSaveTtls;
  part->FSaveTtls = nullptr;
  delete part->FSaveHeads;
  part->FSaveHeads = nullptr;
  // Points into the list just deleted and owns nothing, so it is only cleared.
  part->FCurSaveHead = nullptr;
  delete part->FSavePackVars;
  part->FSavePackVars = nullptr;
  delete part->FCalcCols;
  part->FCalcCols = nullptr;
  delete part->FCellDescs;
  part->FCellDescs = nullptr;
  // The saved lists are gone, so the next run must start counting from their beginning.
  part->FSaveTtlsCursor = part->FSavePackVarsCursor = 0;
}

}  // namespace

// Fills the service table, through which the engine reaches the group functions without depending
// on this unit.
void InstallLirnGroupServices() {
  TLirnServices& services = LirnServices();
  // The table's signature has no result, so callers see an interrupted break through FInterrupted
  // on the run.
  services.ChangeGroup = [](TRF* run, bool check) { ChangeGroup(run, check); };
  services.FireLevelEvent = [](TRF* run, std::int32_t level, std::int32_t kind) {
    FireLevelEvent(run, level, kind != 0);
  };
  services.ApplyLayerConditions = &ApplyLayerConditions;
  services.ClearPartObjects = &GroupsClearPartObjects;
  // The preparation pass starts a saved head for its first table, and the
  // output pass begins again from the first one.
  services.AddSavedHead = [](TRF* run) {
    if (run->FCurPart) AddSavedHead(*run->FCurPart);
  };
  services.FirstSavedHead = [](TRF* run) {
    TReportPart* part = run->FCurPart;
    // With no saved heads, the current one becomes null instead of keeping an old address.
    if (part) part->FCurSaveHead = part->FSaveHeads ? part->FSaveHeads->GetItem(0) : nullptr;
  };
  services.SavePackVars = [](TRF* run, std::int32_t level) { SavePackVars(run, level); };
}

namespace {
// The value itself is not used; initialising it at program start registers the unit, with the
// installer to be called for it.
[[maybe_unused]] const bool qelLirnGroupsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Groups", &InstallLirnGroupServices, nullptr});
}  // namespace

}  // namespace qel
