#include "report/model/qelLirn_Groups.h"

#include <algorithm>

#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_SaveTtls.h"

#include "report/engine/qelLirn_Markup.h"

namespace qel {

namespace {

// Rules 0-1 head existing rows, 2-3 head visible rows, 4-5 tail existing,
// 6-7 tail visible.
bool GroupsCheckRowsLess(const TGroupBy& level, int firstRule, std::uint32_t allLayers,
                         std::int32_t firstRuleShift, std::int32_t existRows,
                         std::int32_t visibleRows, std::uint32_t& parts, TRowHideType& action) {
  parts = 0;
  action = rhtNone;
  const auto& rules = level.RowsLessRules;
  const auto set = [&](int i) { return rules[static_cast<size_t>(i)].Action != rhtNone; };
  const bool byVisible = set(firstRule + 2) || set(firstRule + 3);
  const int first = byVisible ? firstRule + 2 : firstRule;
  const std::int32_t count = byVisible ? visibleRows : existRows;
  const TLessCond* applying = nullptr;
  if (set(first) && count - firstRuleShift < rules[static_cast<size_t>(first)].Rows)
    applying = &rules[static_cast<size_t>(first)];
  else if (set(first + 1) && count < rules[static_cast<size_t>(first + 1)].Rows)
    applying = &rules[static_cast<size_t>(first + 1)];
  if (!applying) return true;
  action = applying->Action;
  parts = applying->Parts;
  return !(action == rhtDel && (parts & allLayers) == allLayers);
}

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

bool CheckTailRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action) {
  return GroupsCheckRowsLess(level, 4, GroupsLayerRange(glTText1, glTText2), 1, existRows,
                             visibleRows, parts, action);
}

TFormatCommands* GetLayerObject(TGroupBy& level, bool head, bool text1, int variant,
                                bool detach) {
  if (variant < 0 || variant > 2) return nullptr;
  TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(
      LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, variant))];
  TFormatCommands* format = slot.Format;
  if (detach) slot = TLayerSlot{};
  return format;
}

TFormatCommands* ReleaseLayerObject(TGroupBy& level, bool head, bool text1, int variant) {
  TFormatCommands* format = GetLayerObject(level, head, text1, variant, true);
  if (!format) return nullptr;
  for (int other = 0; other <= 2; ++other)
    if (GetLayerObject(level, head, text1, other, false) == format) return nullptr;
  return format;
}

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
  if (index == part.FGroupBys.EachRowLevel) return true;
  if (level.MaxCount > 0) {
    if (GroupsLimitCount(level, level.MaxMeasure, subRowCounter) >= level.MaxCount) {
      // The actions share their order with the row hide types; NewGroup is none.
      part.FPartRowAction = static_cast<TRowHideType>(level.MaxAction);
      if (level.MaxAction == rgaNewGroup) return true;
    } else {
      part.FPartRowAction = rhtNone;
    }
  }
  return GroupsFieldChanged(level);
}

void GroupsShowPreviousRow(TCols& cols, bool previous) {
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.CurValue = previous ? &col.PrevValue : &col.Value;
  }
}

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

}  // namespace

bool FindChangedLevel(TReportPartData& part, std::int32_t& subRowCounter,
                      const TGroupBreakSteps& steps) {
  TGroupBys& levels = part.FGroupBys;
  for (int i = 1; i < levels.Count(); ++i) {
    TGroupBy& level = *levels.GetItem(i);
    if (!GroupsLevelBreaks(part, i, level, subRowCounter)) continue;
    if (level.MinCount > 0) {
      const std::int64_t shortfall = static_cast<std::int64_t>(level.MinCount) -
                                     GroupsLimitCount(level, level.MinMeasure, subRowCounter);
      if (shortfall > 0 && steps.PadRows) steps.PadRows(static_cast<std::int32_t>(shortfall));
    }
    if (part.FDeepestMinMaxLevel >= i) subRowCounter = 0;
    part.FChangedLevel = i;
    part.FNewHeadByBreakLevel = i == part.FNewHeadByLevel ? i : -1;
    return true;
  }
  part.FChangedLevel = -1;
  part.FNewHeadByBreakLevel = -1;
  return false;
}

bool ChangeGroup(TReportPartData& part, bool check, std::int32_t& subRowCounter,
                 const TGroupBreakSteps& steps) {
  TGroupBys& levels = part.FGroupBys;
  const bool output = part.FOutputPass;
  int innermost = levels.Count() - 1;
  if (check) {
    if (!FindChangedLevel(part, subRowCounter, steps)) return true;
    if (output) GroupsShowPreviousRow(part.FCols, true);
    if (!output && part.FTotalsFirst && part.FSaveTtls) {
      const TGroupBy& inner = *levels.GetItem(innermost);
      SaveLevelTotals(part.FCols, *part.FSaveTtls, part.FChangedLevel, innermost,
                      inner.RowCounters);
    }
    ++part.FSaveTtlsCursor;
    if (!output && part.FNewHeadByBreakLevel >= 0 && steps.NewTable)
      steps.NewTable(part.FNewHeadByBreakLevel);
  } else {
    innermost = std::min(part.FResumeLevel, innermost);
    part.FResumePending = false;
  }
  const int changed = std::max(part.FChangedLevel, 0);
  for (int i = innermost; i >= changed; --i) {
    if (output && steps.CloseLevel) steps.CloseLevel(i);
    for (int c = 0; c < part.FCols.Count(); ++c) {
      TCol& col = *part.FCols.GetItem(c);
      if (col.TotalKind != ttNone) ClearTotalAt(col, i);
    }
    if (output && levels.GetItem(i)->ContinueNextPart) {
      if (part.FBreaksOn && steps.FireLevelEvent) steps.FireLevelEvent(changed, false);
      part.FResumeLevel = i - 1;
      part.FResumePending = true;
      return false;
    }
  }
  if ((part.FPackVarsOn || !part.FPackVars.empty()) && steps.PackVars) steps.PackVars(changed);
  GroupsRestartCounters(levels, changed);
  if (output) GroupsShowPreviousRow(part.FCols, false);
  if (steps.RefreshSources) steps.RefreshSources(changed);
  if (output && steps.ApplyLayerConditions) steps.ApplyLayerConditions(changed);
  part.FPartRowAction = rhtNone;
  if (output && part.FNewHeadByBreakLevel >= 0 && steps.NewTable)
    steps.NewTable(part.FNewHeadByBreakLevel);
  if (output && check && part.FBreaksOn && steps.FireLevelEvent)
    steps.FireLevelEvent(changed, false);
  return true;
}


// ---- Row counts for ROWSLESS and row hiding by layer ---------------------------------

const TSaveTtl* RowsLessEntry(const TSaveTtls& saved, std::int32_t cursor, bool tail,
                              bool atBreak) {
  return saved.GetItem(tail && atBreak ? cursor - 1 : cursor);
}

namespace {

bool GroupsInRange(const TGroupBy& level, int layer) {
  return layer >= level.LayerFrom && layer <= level.LayerTo;
}

void GroupsSetBody(TReportPartData& part, TRowHideType action) {
  part.FBodyRowsHidden = action == rhtHide;
  part.FBodyRowsWritten = action != rhtDel;
}

}  // namespace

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
      if (own && GroupsInRange(level, glBody)) carried = level.RowsHide;
    }
    GroupsSetBody(part, carried);
    return;
  }
  if (fromLevel >= 0) {
    for (int i = fromLevel; i < levels.Count(); ++i) {
      TGroupBy& level = *levels.GetItem(i);
      for (int layer = 0; layer < glNone; ++layer)
        if (layer != glBody && (i > fromLevel || GroupsInRange(level, layer)))
          level.LayerHide[static_cast<size_t>(layer)] = action;
    }
  }
  GroupsSetBody(part, action);
}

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
  const TGroupBy& innermost = *levels.GetItem(levels.Count() - 1);
  part.FBodyOutlineLevel = anyOutline && GroupsInRange(innermost, glBody) ? enclosing : 0;
}

}  // namespace qel
