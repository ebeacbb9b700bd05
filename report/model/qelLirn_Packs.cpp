/*
 * Glues the values of several records or rows into one text or adds them into one number, and
 * makes the cell texts of a row. Values arrive one at a time: PackAccumulate keeps the number,
 * PackAddValue glues the text and counts in a shared TPackState, and PackFinish turns that state
 * into the printed text. PackAccumulate has to run before PackAddValue, because it knows the first
 * value by a count that PackAddValue raises. Pack variables are finished at group ends in the
 * preparation pass and stored as items; the output pass replays them through a cursor. A packed
 * column works on its own copy of the pack.
 */
#include "report/model/qelLirn_Packs.h"

#include <algorithm>
#include <cstdint>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_KeptTexts.h"

namespace qel {

namespace {

// Equality comes first, so a repeated value continues the range whatever the sign of `range`.
// Otherwise the sign gives the direction: with range 1, 4 to 5 passes and 5 to 4 does not; with
// range -1 it is the other way round. A range of 0 leaves equal values only.
bool PacksNumberRange(double last, double next, double range) {
  if (last == next) return true;
  const double d = next - last;
  return range > 0 ? 0 <= d && d <= range : range <= d && d <= 0;
}

// The value as a number: no value is 0, a text must read as one.
bool PacksNumberOf(const Variant& value, double& number) {
  if (value.IsEmpty() || value.IsNull()) {
    number = 0;
    return true;
  }
  if (value.IsText()) return TryStrToFloat(value.AsString(), number);
  // A value that cannot be turned into a number is caught here and reported as false, which
  // PackInRange passes on as "out of range".
  try {
    number = value.AsDouble();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool PacksTextRange(const std::string& last, const std::string& next, double range) {
  if (last.size() != next.size()) return false;
  double lastNumber = 0;
  // Once the last text reads as a number, the character comparison below is out of reach: "12"
  // followed by "1x" is simply out of range.
  if (TryStrToFloat(last, lastNumber)) {
    double nextNumber = 0;
    return TryStrToFloat(next, nextNumber) && PacksNumberRange(lastNumber, nextNumber, range);
  }
  std::int64_t d = 0;
  for (size_t i = 0; i < last.size(); ++i) {
    // The unsigned shift turns a negative difference into a large carry. With range 1, "BA" to
    // "AB" gives -1 for the first character, which passes the test, then 16777215 + 1 for the
    // second, which fails it. A signed shift would carry -1, end at 0 and accept the pair.
    d = static_cast<std::int64_t>(static_cast<std::uint32_t>(d) >> 8) +
        static_cast<unsigned char>(next[i]) - static_cast<unsigned char>(last[i]);
    if (range > 0 ? d > range : d < range) return false;
  }
  return true;
}

}  // namespace

bool PackInRange(const Variant& last, const Variant& next, double range) {
  const bool noLast = last.IsEmpty() || last.IsNull();
  // The last value decides how the pair is compared: after a text, a number is turned into its
  // string first; after a number, a text has to read as a number.
  if (last.IsText() || (noLast && next.IsText()))
    return PacksTextRange(last.AsString(), next.IsEmpty() || next.IsNull() ? std::string()
                                                                          : next.AsString(),
                          range);
  double lastNumber = 0;
  double nextNumber = 0;
  return PacksNumberOf(last, lastNumber) && PacksNumberOf(next, nextNumber) &&
         PacksNumberRange(lastNumber, nextNumber, range);
}

std::string PackBetweenText(const TPackField& pack, std::int32_t count) {
  // The clamp keeps the walk inside BetweenSteps. BetweenTexts is read by the same index without a
  // check, so it needs a text for each counted step.
  const int entries = std::clamp(pack.BetweenCount, 0, static_cast<std::int32_t>(pack.BetweenSteps.size()));
  // With steps 1 and 3 and their texts ", " and "; ", a count of 6 takes "; " because 3 divides
  // it, while a count of 4 falls through to ", ". Wider steps therefore belong after the narrower
  // ones.
  for (int i = entries - 1; i >= 0; --i) {
    const std::int32_t every = pack.BetweenSteps[static_cast<size_t>(i)];
    if (every > 0 && count % every == 0) return pack.BetweenTexts[static_cast<size_t>(i)];
  }
  return {};
}

namespace {

std::string PacksElementText(const TPackWriters& writers, const Variant& value) {
  if (writers.Element) return writers.Element(value);
  return value.IsEmpty() || value.IsNull() ? std::string() : value.AsString();
}

bool PacksSeen(const TPackState& state, const Variant& value) {
  for (const Variant& seen : state.Seen)
    if (VarEquals(seen, value)) return true;
  return false;
}

// A range of two values or more ends with the in-range separator and its
// last element.
void PacksCloseRange(const TPackField& pack, TPackState& state) {
  if (!pack.RangeMode || state.RangeLength < 2) return;
  if (pack.InverseOrder)
    state.Result = state.ElementText + pack.RangeSep + state.Result;
  else
    state.Result += pack.RangeSep + state.ElementText;
  // A length of 1 marks the range as closed, so a second close before the next value adds nothing.
  state.RangeLength = 1;
}

void PacksStartRange(TPackState& state, const Variant& value) {
  state.RangeFirst = value;
  state.RangeLength = 1;
}

// Writes one value as an element and joins it to the result. ValueCount is still the number of
// values before this one; the caller raises it afterwards. That count includes hidden repeats and
// values swallowed by a range, so with A, A, B and near repeats hidden, B is joined by the BETWEEN
// text for 2, not for 1.
void PacksAppendElement(const TPackField& pack, TPackState& state, const Variant& value,
                        const TPackWriters& writers) {
  state.LastValue = value;
  if (pack.EqualHide == ehAll && !PacksSeen(state, value)) state.Seen.push_back(value);
  state.ElementText = PacksElementText(writers, value);
  // In first-and-last mode a later value only replaces ElementText. The last one is glued by
  // PacksCloseRange, which needs RangeMode for it: 1, 2, 3 with separator "-" ends as "1-3".
  if (pack.FirstAndLast && state.RangeLength > 1) return;
  if (pack.SkipEmpty && state.ElementText.empty()) return;
  // Glued, not an empty Result, tells whether an element was written: an empty first element that
  // is not skipped still puts a BETWEEN text before the next one.
  if (!state.Glued) {
    state.Result = state.ElementText;
    state.Glued = true;
    return;
  }
  const std::string between = PackBetweenText(pack, state.ValueCount);
  if (pack.InverseOrder)
    state.Result = state.ElementText + between + state.Result;
  else
    state.Result += between + state.ElementText;
}

}  // namespace

// LastValue and the range fields may stay as they are, since the first value after a restart sets
// them before they are compared. The accumulated number is not reset here; MergeRecordValue
// empties its own.
void PackRestart(const TPackField& pack, TPackState& state) {
  state.ValueCount = 0;
  state.Result.clear();
  state.Glued = false;
  if (pack.EqualHide == ehAll) state.Seen.clear();
}

void PackAccumulate(const TPackField& pack, const TPackState& state, Variant& accumulated,
                    const Variant& value) {
  if (pack.Kind == ftSum || pack.Kind == ftAverage) {
    // Null and empty values never disturb a running sum: Null, 5, 7 goes from Null to 5 to 12.
    // Without the test on the accumulated value, the first addition would start from no value.
    if (accumulated.IsEmpty() || accumulated.IsNull())
      accumulated = value;
    else if (!value.IsNull() && !value.IsEmpty())
      accumulated = accumulated + value;
  } else if (state.ValueCount == 0) {
    accumulated = value;
  }
}

void PackAddValue(const TPackField& pack, TPackState& state, const Variant& value,
                  const TPackWriters& writers) {
  if (!pack.JoinedText) {
    ++state.ValueCount;
    return;
  }
  if (pack.FirstAndLast) {
    if (state.ValueCount == 0)
      PacksStartRange(state, value);
    else
      ++state.RangeLength;
  } else {
    // Near repeats are compared with the previous value only, ehAll repeats with each value in
    // Seen. A repeat is still counted, so it shifts the BETWEEN steps and the divisor of an
    // average.
    const bool repeat = state.ValueCount != 0 &&
                        ((pack.EqualHide == ehNear && VarEquals(state.LastValue, value)) ||
                         (pack.EqualHide == ehAll && PacksSeen(state, value)));
    if (repeat) {
      state.LastValue = value;
      ++state.ValueCount;
      return;
    }
    if (pack.RangeMode && state.ValueCount != 0) {
      // A value that continues the range is remembered as its possible end but not glued yet. With
      // RangeDiff 1, "-" and ",": 1 gives "1", 2 and 3 only lengthen the range, and 7 closes it to
      // "1-3" and is then appended as "1-3,7".
      if (PackInRange(state.LastValue, value, pack.RangeDiff)) {
        state.LastValue = value;
        state.ElementText = PacksElementText(writers, value);
        ++state.RangeLength;
        ++state.ValueCount;
        return;
      }
      // The old range has to be closed before the new one starts, because PacksStartRange sets the
      // length to 1 and PacksCloseRange would then find nothing to close.
      state.ElementText = PacksElementText(writers, state.LastValue);
      PacksCloseRange(pack, state);
      PacksStartRange(state, value);
    } else if (pack.RangeMode) {
      PacksStartRange(state, value);
    }
  }
  PacksAppendElement(pack, state, value, writers);
  ++state.ValueCount;
}

std::string PackFinish(const TPackField& pack, TPackState& state, const TPackWriters& writers) {
  PacksCloseRange(pack, state);
  // The average replaces the sum in the state, so finishing the same state twice would divide
  // twice; SavePackVars restarts each variable straight after this call. The divisor counts Nulls
  // as well: Null, 5, 7 gives 12 / 3 = 4.
  if (pack.Kind == ftAverage && state.ValueCount > 0 && !state.Accumulated.IsNull() &&
      !state.Accumulated.IsEmpty())
    state.Accumulated = state.Accumulated / Variant(state.ValueCount);
  // Without any value the START and FINAL texts are left out too, and the result comes from the
  // branches below.
  if (pack.JoinedText && state.ValueCount > 0) {
    return (writers.Start ? writers.Start() : std::string()) + state.Result +
           (writers.Final ? writers.Final() : std::string());
  }
  if (writers.Cell) return writers.Cell(state.Accumulated);
  return state.Result;
}

// The reference points into a vector and is good only until the next Add, which may move the
// items.
TSavePackVar& TSavePackVars::Add(std::int32_t level) {
  TSavePackVar& item = FItems.emplace_back();
  item.Level = level;
  return item;
}

TSavePackVar* TSavePackVars::GetItem(int index) {
  return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

void RestorePackVars(TSavePackVars& saved, std::int32_t& cursor, std::int32_t level,
                     std::int32_t deepestLevel) {
  // The cursor stays put here because SavePackVars stores no item either when no variable is bound
  // this deep; moving it would put the replay out of step.
  if (deepestLevel < level) return;
  // An item of level d ends a group of d and holds the levels d and deeper;
  // each level takes its texts from the first item of the walk that has it.
  std::vector<bool> restored(static_cast<size_t>(deepestLevel + 1), false);
  // Example with levels 0 and 1 and two inner groups: the items are {level 1: "a"} and {level 0:
  // "X", "b"}. Restoring level 0 at cursor 0 takes "a" for level 1 from the first item and "X" for
  // level 0 from the second, whose "b" is ignored. The break of level 1 then starts at cursor 1
  // and takes "b".
  for (int k = std::max(cursor, 0); k < saved.Count(); ++k) {
    const TSavePackVar& item = *saved.GetItem(k);
    const std::int32_t from = std::max(level, item.Level);
    // Levels are marked as restored only after the whole item is read. Marked at once, the second
    // variable of a level would be skipped.
    std::vector<bool> takenHere(restored.size(), false);
    for (const TOneSavePackVar& entry : item.Entries) {
      if (entry.Level < from || entry.Level > deepestLevel || entry.Level < 0) continue;
      const auto at = static_cast<size_t>(entry.Level);
      if (restored[at]) continue;
      if (entry.Var) entry.Var->Value = entry.Text;
      takenHere[at] = true;
    }
    for (size_t l = 0; l < restored.size(); ++l) restored[l] = restored[l] || takenHere[l];
    if (item.Level <= level) break;
  }
  ++cursor;
}

// ---- Packs in a run ------------------------------------------------------------------

namespace {

constexpr std::int32_t PacksNoLimit = 2147483647;

[[noreturn]] void PacksServiceMissing(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

std::int32_t PacksWidthLimit(TRF* run, const TCol* col) {
  return run->FCurPart->FOutputPass && col ? col->Width : PacksNoLimit;
}

std::string PacksExecute(TRF* run, TFormatCommands* format, std::int32_t width, TCol* col) {
  // An unset format gives an empty text before the service is looked up, so packs without START or
  // FINAL do not need it.
  if (!format) return {};
  const TLirnServices& services = LirnServices();
  if (!services.ExecuteFormat) PacksServiceMissing("ExecuteFormat");
  return services.ExecuteFormat(run, format, PacksNoLimit, PacksNoLimit, width, 0, col, -1);
}

std::string PacksCellText(TRF* run, TCol& col, const Variant& value, std::int32_t width) {
  const TLirnServices& services = LirnServices();
  if (!services.FormatCellValue) PacksServiceMissing("FormatCellValue");
  std::string text;
  services.FormatCellValue(run, text, col, value, -1, width, true, nullptr);
  return text;
}

// A FORMAT of an element reads the value as its column's current one.
std::string PacksFormatElement(TRF* run, TFormatCommands* format, TCol* col,
                               const Variant& value, std::int32_t width) {
  if (!col) return PacksExecute(run, format, width, nullptr);
  Variant shown = value;
  // CurValue points at a local copy during the call, so it has to be put back on both ways out;
  // otherwise the column would keep a pointer to a variable that is gone.
  Variant* saved = col->CurValue;
  col->CurValue = &shown;
  try {
    std::string text = PacksExecute(run, format, width, col);
    col->CurValue = saved;
    return text;
  } catch (...) {
    col->CurValue = saved;
    throw;
  }
}

// Back to no values; a variable's text is emptied and its last value Null.
void PacksRestartVariable(TPackField& pack) {
  // Unlike PackRestart this drops the whole state, the accumulated number and the range included.
  pack.State = TPackState{};
  pack.State.LastValue = Variant::Null();
  if (pack.Var) pack.Var->Value.clear();
}

bool PacksBoundFrom(const TReportPart& part, std::int32_t level) {
  for (const TPackField& pack : part.FPackVars)
    if (pack.BoundLevel >= level && pack.BoundLevel >= 0) return true;
  return false;
}

// Filled from the record just read: a column of the row's source, or a
// column computed for every record.
bool PacksFilledFromRecord(const TReportPart& part, const TCol& col) {
  if (col.Source == tsCalcInternal || col.Source == tsCalcInCrossBodyForEachRec) return true;
  return col.Source == tsData && col.AliasIndex == part.FCurRowSource;
}

// A data column without a format of its own: its cell text follows from
// the value by the column's type alone, with nothing else run on the way.
bool PacksShowsRecordValue(const TCol& col) { return col.Source == tsData && !col.Format; }

}  // namespace

// The writers hold the pack by reference and the column by pointer, so they must not outlive
// either; callers build them for a single use. The width is fixed when they are built. Without a
// column, Cell stays unset and PackFinish falls back to the glued text.
TPackWriters PackWriters(TRF* run, const TPackField& pack, TCol* col) {
  const std::int32_t width = PacksWidthLimit(run, col);
  TPackWriters writers;
  writers.Element = [run, &pack, col, width](const Variant& value) -> std::string {
    if (pack.ElementFormat) return PacksFormatElement(run, pack.ElementFormat, col, value, width);
    if (col) return PacksCellText(run, *col, value, width);
    return value.IsEmpty() || value.IsNull() ? std::string() : VarToStr(value);
  };
  writers.Start = [run, &pack, col, width] {
    return PacksExecute(run, pack.StartFormat, width, col);
  };
  writers.Final = [run, &pack, col, width] {
    return PacksExecute(run, pack.FinalFormat, width, col);
  };
  if (col)
    writers.Cell = [run, col, width](const Variant& value) {
      return PacksCellText(run, *col, value, width);
    };
  return writers;
}

void BindPackField(TRF* run, TCol& col) {
  TReportPart& part = *run->FCurPart;
  // A later key that excludes the column passes it on to the earlier ones.
  for (auto pack = run->FPacks.rbegin(); pack != run->FPacks.rend(); ++pack) {
    bool included = true;
    if (FieldInList(0, 0, col.Alias, col.FieldName, pack->ColList, included) < 0 || !included)
      continue;
    col.Pack = *pack;
    // The definition may serve several columns, so each copy starts with a state of its own.
    col.Pack.State = TPackState{};
    col.Packed = true;
    part.FPackedCols = true;
    return;
  }
}

void PackVarsAddRow(TRF* run) {
  for (TPackField& pack : run->FCurPart->FPackVars) {
    const Variant value = pack.Column ? *pack.Column->CurValue : Variant::Null();
    PackAccumulate(pack, pack.State, pack.State.Accumulated, value);
    PackAddValue(pack, pack.State, value, PackWriters(run, pack, pack.Column));
  }
}

void SavePackVars(TRF* run, std::int32_t level) {
  TReportPart& part = *run->FCurPart;
  // This test matches the early return of RestorePackVars: a group end that stores nothing must be
  // one whose beginning replays nothing.
  if (!PacksBoundFrom(part, level)) return;
  if (!part.FSavePackVars) part.FSavePackVars = new TSavePackVars;
  TSavePackVar& item = part.FSavePackVars->Add(level);
  TGroupBys& levels = part.FGroupBys;
  for (std::int32_t l = std::max(level, 0); l <= part.FPackVarLevel && l < levels.Count(); ++l) {
    for (TPackField* pack : levels.GetItem(l)->PackVarList) {
      // Each variable is finished before it is restarted, since the restart clears the state the
      // text is made from.
      const std::string text = PackFinish(*pack, pack->State, PackWriters(run, *pack, pack->Column));
      item.Entries.push_back({pack->Var, l, text});
      PacksRestartVariable(*pack);
    }
  }
}

void RestorePackVars(TRF* run, std::int32_t level) {
  TReportPart& part = *run->FCurPart;
  if (!part.FSavePackVars) return;
  RestorePackVars(*part.FSavePackVars, part.FSavePackVarsCursor, level, part.FPackVarLevel);
}

namespace {

using TFormatCellFn = void (*)(TRF* run, std::string& text, TCol& col, const Variant& value,
                               std::int32_t level, std::int32_t colWidth, bool useFormat,
                               const std::string* displayFormat);

// The engine's own FormatCellValue where the service is it (null where
// another routine took its place): a row's cells are then made by its form
// for body cells straight, without the service's call through a function
// object for every cell.
TFormatCellFn OwnFormatCellValue(const TLirnServices& services) {
  // target() gives a pointer only when the service holds a plain function of exactly this type, so
  // a lambda wrapped around the engine's routine also counts as a replacement.
  const TFormatCellFn* target = services.FormatCellValue.target<TFormatCellFn>();
  return target && *target == &FormatCellValue ? &FormatCellValue : nullptr;
}

}  // namespace

void FormatRowCells(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  const bool output = part.FOutputPass;
  const auto limit = [output](const TCol& col) {
    return output ? col.Width : col.AutoWidth ? PacksNoLimit : 10;
  };
  // The cell's text is written in place, so its buffer serves every row.
  // The service is looked at once a row, when a cell is first made.
  TFormatCellFn own = nullptr;
  bool serviceSeen = false;
  const auto formatCell = [&](TCol& col, std::int32_t width) {
    if (!serviceSeen) {
      own = OwnFormatCellValue(services);
      serviceSeen = true;
    }
    if (own) return FormatBodyCell(run, col, width);
    if (!services.FormatCellValue) PacksServiceMissing("FormatCellValue");
    services.FormatCellValue(run, col.Text, col, *col.CurValue, -1, width, true, nullptr);
  };
  // The preparation pass writes nothing: where nothing else reads the body
  // texts, a cell that its record's value alone shows is left unmade, and
  // the output pass makes it for every row; unless its texts are kept, when
  // it is made just as the output pass would make it (the width limit goes
  // unused without a format of the column's own) and kept for that pass.
  const bool textsUnread = !output && part.FPrepTextsUnread;
  const bool rowTaken = output && BeginTakenRow(run);
  const unsigned char* kept = textsUnread || rowTaken ? KeptColumns(part) : nullptr;
  const bool keeping = textsUnread && kept;
  const bool taking = rowTaken && kept;
  // Most rows are made with none of these: their cells are made one after
  // another with a single test.
  const bool keptOrUnread = textsUnread || taking;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    // Packed columns leave the loop here, so they pass neither the value filter nor the keeping
    // and taking of texts. One that glued no value is formatted like an ordinary cell.
    if (col.Packed && part.FPackedCols) {
      if (col.Pack.JoinedText && col.Pack.State.ValueCount > 0) {
        TPackWriters writers = PackWriters(run, col.Pack, &col);
        col.Text = PackFinish(col.Pack, col.Pack.State, writers);
      } else {
        formatCell(col, limit(col));
      }
      col.PackTextMade = true;
      continue;
    }
    if (col.Visible && !col.ValueFilter.empty()) {
      if (!services.CheckColValueFilter) PacksServiceMissing("CheckColValueFilter");
      services.CheckColValueFilter(run, col);
    }
    if (keptOrUnread) {
      if (keeping && kept[i]) {
        formatCell(col, col.Width);
        KeepColText(part, col);
        continue;
      }
      if (textsUnread && PacksShowsRecordValue(col)) continue;
      // When no kept text can be taken, the cell is formatted below as usual.
      if (taking && kept[i] && TakeColText(part, col)) continue;
    }
    formatCell(col, limit(col));
  }
  if (keeping) EndKeptRow(part);
  if (rowTaken) EndTakenRow(part);
  // Variables take rows in the preparation pass only. In the output pass their texts come from
  // RestorePackVars, and adding rows there would build them a second time.
  if (!output && !part.FPackVars.empty()) PackVarsAddRow(run);
}

void MergeRecordValue(TRF* run, TCol& col, bool firstRecord) {
  const Variant& value = col.RecValue;
  if (col.Packed) {
    TPackState& state = col.Pack.State;
    if (firstRecord) {
      PackRestart(col.Pack, state);
      // The column's value is the accumulator here, so it is emptied along with the pack: records
      // 2 and 3 of a sum pack go from Null to 2 to 5.
      col.Value = Variant::Null();
    }
    PackAccumulate(col.Pack, state, col.Value, value);
    PackAddValue(col.Pack, state, value, PackWriters(run, col.Pack, &col));
    // PackAddValue returns before noting a value that only continued a range or was merely
    // counted, so such values are added to Seen here.
    if (col.Pack.EqualHide == ehAll && !PacksSeen(state, value)) state.Seen.push_back(value);
    col.PackCount = state.ValueCount;
  } else if (firstRecord) {
    col.Value = value;
    col.ValueCount = 1;
  } else {
    ++col.ValueCount;
  }
}

void MergeRecordIntoRow(TRF* run, bool firstRecord) {
  TReportPart& part = *run->FCurPart;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    if (PacksFilledFromRecord(part, col)) MergeRecordValue(run, col, firstRecord);
  }
}

void InstallLirnPacksServices() {
  TLirnServices& services = LirnServices();
  services.FormatRowCells = &FormatRowCells;
  // The lambda settles which of the two RestorePackVars overloads is installed.
  services.RestorePackVars = [](TRF* run, std::int32_t level) { RestorePackVars(run, level); };
}

namespace {
// Nothing reads this constant; its initialisation at program start is what registers the unit.
[[maybe_unused]] const bool qelLirnPacksRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Packs", &InstallLirnPacksServices, nullptr});
}  // namespace

}  // namespace qel
