/*
 * Fills the marks of the current part while the script is read, then evaluates them row by row.
 * The key handlers share FCurMark, the mark being read, and FCurMarkTarget, the case or ELSE that
 * the cell sub-keys write to. ApplyMarks drives a row: body marks overlay their columns at once,
 * while level marks just set Applied on the columns' level targets. ApplyLevelMarks turns those
 * flags into properties when a head, totals or body row needs them. The columns' target and mark
 * lists are only read here, so they must be filled before the first row.
 */
#include "report/output/qelLirn_MarkKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_KeysPage.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

// The six mark flags of a part, in the order the part keeps them.
enum TMarkFlag : size_t {
  // The values index FMarkFlags directly, so a change of their order changes which flag a handler
  // sets and ApplyMarks tests.
  mfMarks, mfForMarks, mfBodyMarks, mfBodyMarksNoFor, mfLevelMarksNoFor, mfLevelMarks,
};

// The shift is the layer's enum value: a layer of value 3 gives bit 8. glNone must not reach this
// point, so ParseMarkLayers and ApplyLevelMarks turn it away first.
constexpr std::uint32_t LayerBit(TGroupLayer layer) { return 1u << layer; }

constexpr std::uint32_t HeadsAndTotals =
    LayerBit(glHHead) | LayerBit(glHTotal) | LayerBit(glTHead) | LayerBit(glTTotal);

// ---- Keys -------------------------------------------------------------------------

std::string MarkArg(TRF* run) {
  // NextArg moves on with each call, so the order of the MarkArg calls in a handler is the order
  // of the arguments in the script.
  std::string text;
  run->NextArg(text);
  return text;
}

void SetMarkFlag(TRF* run, TMarkFlag flag) { run->FCurPart->FMarkFlags[flag] = true; }

void KeyMark(TRF* run) {
  const std::string formula = MarkArg(run);
  TMark& mark = run->FCurPart->FMarks.Add();
  run->FCurMark = &mark;
  // A target kept from the previous mark would receive this mark's cell sub-keys. Null makes
  // CurMarkTarget report them until a CASE or ELSE is read.
  run->FCurMarkTarget = nullptr;
  run->FCurPart->FMarkUsed = true;
  SetMarkFlag(run, mfMarks);
  mark.Formula = CompileFormula(run, formula);
}

// Runs after the sub-keys, because these flags depend on the final level and FOR list. A mark with
// neither sets mfBodyMarks and mfBodyMarksNoFor; one with a FOR list but no level sets just
// mfBodyMarks here, its mfForMarks having come from KeyMarkFor.
void KeyMarkEnd(TRF* run) {
  const TMark* mark = run->FCurMark;
  if (!mark) return;
  if (mark->Level < 0) {
    SetMarkFlag(run, mfBodyMarks);
    if (mark->ForCols.empty()) SetMarkFlag(run, mfBodyMarksNoFor);
  } else if (mark->ForCols.empty()) {
    SetMarkFlag(run, mfLevelMarksNoFor);
  }
}

void KeyMarkFor(TRF* run) {
  // The argument is taken before the test for an open mark, so the reader moves past it in either
  // case.
  std::string cols = MarkArg(run);
  if (!run->FCurMark) return;
  run->FCurMark->ForCols = std::move(cols);
  SetMarkFlag(run, mfForMarks);
}

// Has to come before the mark's CASE and ELSE: ParseMarkTarget copies the mark's level into the
// target, as MarkLevel and as the default of an empty level list.
void KeyMarkForLevel(TRF* run) {
  const std::int32_t level = StrToInt(MarkArg(run));
  if (!run->FCurMark) return;
  run->FCurMark->Level = level;
  run->FCurPart->FMarkForLevelGiven = true;
  SetMarkFlag(run, mfLevelMarks);
}

// A target's words: "LEVELS:" and "LAYERS:" items, and the column list.
void ParseMarkTarget(TRF* run, TMark& mark, const std::string& text, MarkTarget& target) {
  // Items are parted by semicolons and told apart by their first seven characters, compared in
  // upper case. "levels:0,1;Name" gives the level list "0,1" and the column list "Name"; of two
  // items of one kind the later wins.
  std::string levels, layers, item;
  int pos = 1;
  bool more = true;
  while (more) {
    more = NextEscapedItem(item, text, pos, ';');
    const std::string head = UpperStr(item.substr(0, 7));
    if (head == "LEVELS:")
      levels = item.substr(7);
    else if (head == "LAYERS:")
      layers = item.substr(7);
    else
      target.ColList = item;
  }
  // Runs even when no LEVELS or LAYERS item was found, since the defaults for an empty list must
  // be stored too.
  ParseMarkLevels(run, mark, levels, target);
  target.Layers = ParseMarkLayers(layers);
  // EvaluateLevelMarks compares this copy when it resets targets, because a column's entry leads
  // to the target and not to its mark.
  target.MarkLevel = mark.Level;
}

void KeyMarkCase(TRF* run) {
  const std::string values = MarkArg(run);
  const std::string target = MarkArg(run);
  TMark* mark = run->FCurMark;
  if (!mark) return;
  // The address of the case is its identity from here on: FCurMarkTarget and the columns' target
  // lists refer to it by pointer, so it must not move once added.
  TMarkCase& markCase = mark->Cases.Add();
  // Every value the script gives is kept.
  SplitToVariants(values, markCase.Values, std::numeric_limits<std::int32_t>::max(), ',');
  ParseMarkTarget(run, *mark, target, markCase);
  run->FCurMarkTarget = &markCase;
}

void KeyMarkElse(TRF* run) {
  const std::string target = MarkArg(run);
  TMark* mark = run->FCurMark;
  if (!mark) return;
  mark->HasElse = true;
  // A second ELSE of the same mark starts afresh, with no property or row action left from the
  // first.
  mark->Else = MarkTarget{};
  ParseMarkTarget(run, *mark, target, mark->Else);
  run->FCurMarkTarget = &mark->Else;
}

// The case or ELSE the cell sub-keys write to; a sub-key before any is an
// error of the key, not a write to nowhere.
MarkTarget& CurMarkTarget(TRF* run) {
  if (!run->FCurMarkTarget) {
    // The sub-key's word is looked up just for the message; a key number outside KeyDefs leaves it
    // empty instead of reading past the table.
    const std::int32_t key = run->FPars ? run->FPars->CurKey : 0;
    const std::string word = key >= 0 && key < KeyCount ? KeyDefs[static_cast<size_t>(key)].Word
                                                        : std::string();
    // The return below dereferences the pointer, so this call has to leave by an exception.
    LirnError(run, recGeneralError,
              {Variant("параметр " + word + " ключа -Mark задан до CASE или ELSE")}, false);
  }
  return *run->FCurMarkTarget;
}

// One body serves the text-valued cell sub-keys. With the setter as a template argument each
// instantiation is a plain function, whose address RegisterKeyHandlers can take.
template <void (*Set)(TCellProp&, const std::string&)>
void KeyMarkCellText(TRF* run) {
  const std::string text = MarkArg(run);
  Set(CurMarkTarget(run).Props, text);
}

void KeyMarkRotate(TRF* run) {
  // Text that is no number gives an angle of 0 instead of an error.
  const std::int32_t angle = StrToIntDef(Trim(MarkArg(run)), 0);
  CurMarkTarget(run).Props.Rotation = static_cast<std::int16_t>(angle);
}

void KeyMarkRow(TRF* run) {
  const TRowHideType action = RowHideByName(MarkArg(run));
  CurMarkTarget(run).RowAction = static_cast<TRowHideType>(ResolveDelIfCantHide(run, action));
}

// BORDER, BORDERCOLOR, BORDERSTYLE and MARG take their value when the key
// starts (the engine's border parameters) and write it to the named sides,
// or to all four, when it ends.
void KeyMarkBorderEnd(TRF* run) {
  DefaultKeyFlags(run, FlagSides, FlagSides);
  TCellProp& props = CurMarkTarget(run).Props;
  // Four sub-keys end here and CurKey tells them apart. Border widths and margins go through the
  // same routine and differ in the field it fills.
  switch (run->FPars->CurKey) {
    case parMarkBorder: ApplyBorderWidths(run, props.BorderWidth); break;
    case parMarkBorderColor: ApplyBorderColors(run, props.BorderColor); break;
    case parMarkBorderStyle: ApplyBorderStyles(run, props.BorderStyle); break;
    case parMarkMarg: ApplyBorderWidths(run, props.Margin); break;
    default: break;
  }
}

// ---- Applying ---------------------------------------------------------------------

const TCellProp& EffectiveProps(const TCol& col) {
  // An overlay already laid in this row comes before the column's own properties, which is how
  // several matching cases add up.
  return col.MarkedProps ? *col.MarkedProps : col.Props;
}

// The record becomes the properties in effect overlaid with over.
void OverlayProps(TRF* run, TCol& col, TCellProp& record, const TCellProp& over) {
  // Copied by value because record may be the object MarkedProps already points to: a second
  // matching case reads BodyMarkProps and writes it in the same merge.
  const TCellProp base = EffectiveProps(col);
  MergeCellProps(run, record, base, over);
  col.MarkedProps = &record;
}

bool CaseHolds(const MarkTarget& target, const Variant& value) {
  for (const Variant& candidate : target.Values) {
    // The try sits inside the loop, so a candidate that cannot be compared does not keep the later
    // ones from matching. An empty value list holds for nothing.
    try {
      if (candidate == value) return true;
    } catch (const EVariantError&) {
      // Values that cannot be compared are not equal.
    }
  }
  return false;
}

// A target bound to the current column depends on FCurCol, which ForEachColumnCurrent sets while
// FOR marks run.
bool TargetReaches(const TRF* run, const TCol& col, const MarkTarget& target) {
  return !target.CurColOnly || run->FCurCol == &col;
}

void ApplyBodyTarget(TRF* run, const MarkTarget& target) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    const auto& targets = col.BodyTargets;
    // The search is by address and not by content, so two cases with equal settings stay separate.
    if (std::find(targets.begin(), targets.end(), &target) == targets.end()) continue;
    if (TargetReaches(run, col, target)) OverlayProps(run, col, col.BodyMarkProps, target.Props);
  }
}

// A body mark's value against its cases: every matching case applies, in
// order; a case that deletes the row stops the matching at once. The row
// action is the row kind that both passes count and write the row by.
void MatchBodyMark(TRF* run, TMark& mark) {
  const Variant value = mark.Formula ? mark.Formula->Execute() : Variant();
  TReportPart& part = *run->FCurPart;
  bool matched = false;
  for (int i = 0; i < mark.Cases.Count(); ++i) {
    const TMarkCase& markCase = *mark.Cases.GetItem(i);
    if (!CaseHolds(markCase, value)) continue;
    matched = true;
    // A hiding action lets the matching go on, and a later case may replace it. A deleting one
    // returns before its properties are laid, as the row will not be shown.
    if (markCase.RowAction != rhtNone) {
      part.FRowKind = markCase.RowAction;
      if (markCase.RowAction == rhtDel) return;
    }
    ApplyBodyTarget(run, markCase);
  }
  if (matched || !mark.HasElse) return;
  if (mark.Else.RowAction != rhtNone) {
    part.FRowKind = mark.Else.RowAction;
    if (mark.Else.RowAction == rhtDel) return;
  }
  ApplyBodyTarget(run, mark.Else);
}

// Records the match without touching properties, because heads and totals are written at other
// moments; ApplyLevelMarks reads the Applied flags then.
void RecordLevelTarget(TRF* run, const MarkTarget& target, std::int32_t level) {
  TReportPart& part = *run->FCurPart;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    for (TCol::TLevelTarget& entry : col.LevelTargets)
      if (entry.Target == &target && TargetReaches(run, col, target)) entry.Applied = true;
  }
  // The first match with the body layer fixes the level. It holds until groups change at that
  // level or an outer one, and while it is not negative ApplyMarks overlays the body rows.
  if ((target.Layers & LayerBit(glBody)) && part.FMarkedBodyLevel < 0)
    part.FMarkedBodyLevel = level;
}

// A case's row action plays no part for level marks, so the matching runs through all cases
// without an early end.
void MatchLevelMark(TRF* run, TMark& mark, std::int32_t level) {
  const Variant value = mark.Formula ? mark.Formula->Execute() : Variant();
  bool matched = false;
  for (int i = 0; i < mark.Cases.Count(); ++i) {
    const TMarkCase& markCase = *mark.Cases.GetItem(i);
    if (!CaseHolds(markCase, value)) continue;
    matched = true;
    RecordLevelTarget(run, markCase, level);
  }
  if (!matched && mark.HasElse) RecordLevelTarget(run, mark.Else, level);
}

// Runs a step with each column that has FOR marks made the current one.
template <class Step>
void ForEachColumnCurrent(TRF* run, Step step) {
  TCols& cols = run->FCurPart->FCols;
  TCol* saved = run->FCurCol;
  try {
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      run->FCurCol = &col;
      step(col);
    }
  } catch (...) {
    // A formula that throws must not leave FCurCol on a column of this loop, since TargetReaches
    // and later formats rely on it.
    run->FCurCol = saved;
    throw;
  }
  run->FCurCol = saved;
}

// The row changed groups at level: what the marks of that level and the
// deeper ones applied is forgotten, and they are evaluated again.
void EvaluateLevelMarks(TRF* run, std::int32_t level) {
  // Level 0 is the outermost. A change at level 1 clears and evaluates again the marks of levels 1
  // and 2, while those of level 0 stay applied.
  TReportPart& part = *run->FCurPart;
  for (int i = 0; i < part.FCols.Count(); ++i)
    for (TCol::TLevelTarget& entry : part.FCols.GetItem(i)->LevelTargets)
      if (entry.Target->MarkLevel >= level) entry.Applied = false;
  if (part.FMarkedBodyLevel >= level) part.FMarkedBodyLevel = -1;
  for (int i = 0; i < part.FMarks.Count(); ++i) {
    TMark& mark = *part.FMarks.GetItem(i);
    // The caller passes a level of 0 or more, so this test also leaves out body marks, whose level
    // is negative.
    if (mark.Level >= level && mark.ForCols.empty()) MatchLevelMark(run, mark, level);
  }
  if (!part.FMarkFlags[mfForMarks]) return;
  ForEachColumnCurrent(run, [run, level](TCol& col) {
    for (TMark* mark : col.ForLevelMarks)
      if (mark->Level >= level) MatchLevelMark(run, *mark, level);
  });
}

}  // namespace

void ParseMarkLevels(TRF* run, const TMark& mark, const std::string& text, MarkTarget& target) {
  target.Levels.clear();
  const std::string list = Trim(text);
  if (list.empty()) {
    target.Levels.push_back(mark.Level);
    return;
  }
  if (list == "*") {
    // Without a current part "*" stands for level 0 alone.
    const int count = run->FCurPart ? run->FCurPart->FGroupBys.Count() : 1;
    for (int level = 0; level < count; ++level) target.Levels.push_back(level);
    return;
  }
  std::string item;
  int pos = 1;
  bool more = true;
  while (more) {
    more = NextItem(item, list, pos, ',');
    // An item that is no number becomes -1 and is dropped: "0,x,2" gives levels 0 and 2.
    const std::int32_t level = StrToIntDef(Trim(item), -1);
    if (level >= 0) target.Levels.push_back(level);
  }
}

std::uint32_t ParseMarkLayers(const std::string& text) {
  const std::string list = Trim(text);
  if (list.empty()) return HeadsAndTotals;
  std::vector<std::string> items;
  std::string item;
  int pos = 1;
  bool more = true;
  // The words are gathered before any is applied, because "*" sets the starting set wherever it
  // stands. The others then add or remove in their own order.
  bool all = false;
  while (more) {
    more = NextItem(item, list, pos, ',');
    items.push_back(Trim(item));
    all |= items.back() == "*";
  }
  // Without "*" the set starts empty, so a list made up of "-word" items alone reaches no layer.
  std::uint32_t layers = all ? HeadsAndTotals | LayerBit(glBody) : 0;
  for (const std::string& word : items) {
    if (word == "*") continue;
    const bool remove = !word.empty() && word[0] == '-';
    std::int32_t number = 0;
    const TGroupLayer layer = LayerByName(remove ? word.substr(1) : word, number);
    if (layer == glNone) continue;
    if (remove)
      layers &= ~LayerBit(layer);
    else
      layers |= LayerBit(layer);
  }
  return layers;
}

void ApplyMarks(TRF* run) {
  TReportPart* part = run->FCurPart;
  if (!part) return;
  // Comes before the test for marks: the pointers of the previous row must go in a part without
  // marks too, and the row-span service below runs after the reset.
  for (int i = 0; i < part->FCols.Count(); ++i) part->FCols.GetItem(i)->MarkedProps = nullptr;
  const TLirnServices& services = LirnServices();
  if (part->FRowSpansOn && part->FOwnStyleSpans && services.ApplyRowSpanHiddenProps)
    services.ApplyRowSpanHiddenProps(run);
  if (!part->FMarkFlags[mfMarks]) return;
  const std::uint64_t start = GetTickCount64();
  // Level marks go first because overlays build on one another, so a body mark wins where both set
  // the same property.
  if (part->FMarkFlags[mfLevelMarks]) {
    // A negative FChangedLevel means that no group changed; the targets applied earlier then stay
    // in force.
    if (part->FChangedLevel >= 0) EvaluateLevelMarks(run, part->FChangedLevel);
    if (part->FMarkedBodyLevel >= 0) ApplyLevelMarks(run, -1, glBody);
  }
  if (part->FMarkFlags[mfBodyMarks]) {
    // A deleting case ends the matching of its own mark only. The marks after it still run and may
    // set FRowKind again.
    for (int i = 0; i < part->FMarks.Count(); ++i) {
      TMark& mark = *part->FMarks.GetItem(i);
      if (mark.Level < 0 && mark.ForCols.empty()) MatchBodyMark(run, mark);
    }
    if (part->FMarkFlags[mfForMarks])
      ForEachColumnCurrent(run, [run](TCol& col) {
        for (TMark* mark : col.ForBodyMarks) MatchBodyMark(run, *mark);
      });
  }
  run->FMarkTime += static_cast<std::int32_t>(GetTickCount64() - start);
}

void ApplyLevelMarks(TRF* run, std::int32_t level, TGroupLayer layer) {
  TReportPart* part = run->FCurPart;
  if (!part || layer == glNone) return;
  for (int i = 0; i < part->FCols.Count(); ++i) {
    TCol& col = *part->FCols.GetItem(i);
    for (const TCol::TLevelTarget& entry : col.LevelTargets) {
      const MarkTarget& target = *entry.Target;
      if (!entry.Applied || !(target.Layers & LayerBit(layer))) continue;
      // For the body the target's list of levels is not consulted; its layer bit and Applied flag
      // decide.
      if (level >= 0) {
        if (std::find(target.Levels.begin(), target.Levels.end(), level) == target.Levels.end())
          continue;
        // Heads and totals use a record of their own. Their writers save just the pointer to the
        // body row's overlay, so writing into BodyMarkProps here would spoil the row that follows.
        OverlayProps(run, col, col.LevelMarkProps, target.Props);
      } else {
        OverlayProps(run, col, col.BodyMarkProps, target.Props);
      }
    }
  }
}

void InstallLirnMarkServices() {
  RegisterKeyHandlers(keyMark, &KeyMark, &KeyMarkEnd);
  RegisterKeyHandlers(parMarkFor, &KeyMarkFor, nullptr);
  RegisterKeyHandlers(parMarkForLevel, &KeyMarkForLevel, nullptr);
  RegisterKeyHandlers(parMarkCase, &KeyMarkCase, nullptr);
  RegisterKeyHandlers(parMarkElse, &KeyMarkElse, nullptr);
  RegisterKeyHandlers(parMarkColor, &KeyMarkCellText<&SetCellColor>, nullptr);
  RegisterKeyHandlers(parMarkBgColor, &KeyMarkCellText<&SetCellBgColor>, nullptr);
  RegisterKeyHandlers(parMarkFont, &KeyMarkCellText<&SetCellFontName>, nullptr);
  RegisterKeyHandlers(parMarkSize, &KeyMarkCellText<&SetCellFontSize>, nullptr);
  RegisterKeyHandlers(parMarkStyle, &KeyMarkCellText<&SetCellFontStyle>, nullptr);
  RegisterKeyHandlers(parMarkRotate, &KeyMarkRotate, nullptr);
  RegisterKeyHandlers(parMarkRow, &KeyMarkRow, nullptr);
  // The margin sub-key starts with the same reader as the border width; the shared end handler
  // sends the value to the right field.
  RegisterKeyHandlers(parMarkBorder, &KeyBorderWidth, &KeyMarkBorderEnd);
  RegisterKeyHandlers(parMarkBorderColor, &KeyBorderColor, &KeyMarkBorderEnd);
  RegisterKeyHandlers(parMarkBorderStyle, &KeyBorderStyle, &KeyMarkBorderEnd);
  RegisterKeyHandlers(parMarkMarg, &KeyBorderWidth, &KeyMarkBorderEnd);
  TLirnServices& services = LirnServices();
  // Row writers reach the marks through these entries and not by a direct call.
  services.ApplyMarks = &ApplyMarks;
  services.ApplyLevelMarks = &ApplyLevelMarks;
}

namespace {
// The constant exists for its initializer, which registers the unit at program start. The handlers
// are installed later, when the registered function is called.
[[maybe_unused]] const bool qelLirnMarkKeysRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_MarkKeys", &InstallLirnMarkServices, nullptr});
}  // namespace

}  // namespace qel
