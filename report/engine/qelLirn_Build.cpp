#include "report/engine/qelLirn_Build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/inplace.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zdriver.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

[[noreturn]] void BuildServiceMissing(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

// An optional step: nothing while the service is unset.
template <class Fn, class... Args>
void BuildStep(const Fn& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

std::int32_t BuildElapsed(std::uint32_t start) {
  return static_cast<std::int32_t>(GetTickCount() - start);
}

TGroupBys& BuildLevels(TRF* run) { return run->FCurPart->FGroupBys; }

int LastLevel(TRF* run) { return BuildLevels(run).Count() - 1; }

// The -Copy level and those inside it copy their rows.
void SetCopyActive(TRF* run, std::int32_t level) {
  run->FCurPart->FCopyActive = level >= run->FCurPart->FCopyLevel;
}

void RestoreColsVisibility(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->Visible = cols.GetItem(i)->SavedVisible;
}

// ---- One pass ---------------------------------------------------------------------

void StartOutput(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  if (!run->FContinued) run->FWriterStage = 0;
  part.FCurLevel = 0;
  if (part.FPacksOn) BuildStep(services.RestorePackVars, run, 0);
  if (part.FColSplitPending)
    FinishColumnWidths(run);
  else
    BuildStep(services.LayoutPages, run);
  BuildStep(services.ApplyLayerConditions, run, 0);
  if (run->FRepType == rtRTF)
    BuildStep(services.WriteRTFSectionBreak, run);
  else if (run->FRepType == rtFlatODS)
    BuildStep(services.StartODSTable, run);
  if (!part.FBuildTable) BuildStep(services.WritePageText, run, 0, part.FReplaceText.Object);
}

// The frozen and print-title rows of -Options: the writers count their
// rows while the heads are written, so a layer whose level's head has been
// written is done; print titles resolved to a complete row range become
// the range text.
void ResolveHeadRowMarks(TRF* run, std::int32_t firstLevel, std::int32_t lastLevel) {
  TDocOptions& options = run->FDocOptions;
  const auto reached = [&](std::int32_t layer, std::int32_t level) {
    return layer != glNone && level >= firstLevel && level <= lastLevel;
  };
  if (reached(options.FreezeRowsLayer, run->FFreezeRowsLevel)) options.FreezeRowsLayer = glNone;
  const bool wasOpen = options.ThroughRowsLastLayer != glNone;
  if (reached(options.ThroughRowsFirstLayer, run->FThroughRowsFirstLevel))
    options.ThroughRowsFirstLayer = glNone;
  if (reached(options.ThroughRowsLastLayer, run->FThroughRowsLastLevel))
    options.ThroughRowsLastLayer = glNone;
  const std::int32_t start = run->FThroughRowCounters[0];
  const std::int32_t end = run->FThroughRowCounters[1];
  if (wasOpen && options.ThroughRowsFirstLayer == glNone &&
      options.ThroughRowsLastLayer == glNone && start >= 0 &&
      static_cast<std::int64_t>(end) >= static_cast<std::int64_t>(start) + 1)
    options.ThroughRows = "$" + IntToStr(static_cast<std::int64_t>(start) + 1) + ":$" + IntToStr(end);
}

// The heads of the levels from the changed one inwards; the cells of the
// head rows may change the columns' properties, which the body keeps.
void WriteChangedHeads(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  if (!part.FBuildTable) return;
  TCols& cols = part.FCols;
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->SavedProps = cols.GetItem(i)->Props;
  for (std::int32_t level = std::max(0, part.FCurLevel); level <= LastLevel(run); ++level) {
    SetCopyActive(run, level);
    if (level == 0 && part.FNewHeadTable) {
      // A new table: its columns are shown and laid out afresh.
      RestoreColsVisibility(run);
      BuildStep(services.ApplyColsIf, run, 0);
      BuildStep(services.LayoutPages, run);
      BuildStep(services.WriteGroupHead, run, level);
      FinishColumnWidths(run);
    } else {
      BuildStep(services.WriteGroupHead, run, level);
    }
  }
  ResolveHeadRowMarks(run, std::max(0, part.FCurLevel), LastLevel(run));
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->Props = cols.GetItem(i)->SavedProps;
}

// Another part has not been started yet.
bool OtherPartUnstarted(TRF* run) {
  TReportParts& parts = *run->FParts;
  for (int i = 0; i < parts.Count(); ++i) {
    TReportPart* other = parts.GetItem(i);
    if (other != run->FCurPart && !other->FStarted && other->FWriteState == 0) return true;
  }
  return false;
}

// At the end of a new table the totals may need wider columns than the
// body; the pages are laid out again over them.
void CloseTableAtLevel0(TRF* run) {
  const TLirnServices& services = LirnServices();
  BuildStep(services.FlushPages, run, false);
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.Visible || !col.AutoWidthTotals || col.AutoWidthPercent < 100) continue;
    if (!services.ColTotalTextWidth) BuildServiceMissing("ColTotalTextWidth");
    col.Width = std::max(col.Width, services.ColTotalTextWidth(run, col, 0));
    BuildStep(services.ClampColWidth, run, col);
  }
  RestoreColsVisibility(run);
  BuildStep(services.ApplyColsIf, run, 0);
  BuildStep(services.LayoutPages, run);
  BuildStep(services.StretchColumns, run);
}

void FireLevel0Event(TRF* run, bool rowsDone) {
  if (run->FCurPart->FContinueOnLevel && rowsDone)
    BuildStep(LirnServices().FireLevelEvent, run, 0, 1);
}

void ClosePageTables(TRF* run) {
  if (run->FCurPart->FClosePageTables) BuildStep(LirnServices().CloseAllPageTables, run);
}

// Pads the first short group (when the pass read a row, or is the first of
// the build), writes the tails from the innermost level out, and hands over
// to the next part where a level continues there.
void FinishPart(TRF* run, bool padShort, bool rowsDone) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  run->FInterrupted = false;
  run->FODSPartFinished = true;
  TGroupBys& levels = BuildLevels(run);
  if (padShort && !part.FResumePending) {
    for (int i = 0; i < levels.Count(); ++i) {
      // Counted as the group break counts -Min: existing rows, or sub-rows.
      const TGroupBy& level = *levels.GetItem(i);
      const std::int32_t rows =
          level.MinMeasure == rgmSubRows ? run->FSubRowCounter : level.RowCounters[1];
      if (level.MinCount > 0 && rows < level.MinCount) {
        OutExtraRows(run, level.MinCount - rows);
        break;
      }
    }
  }
  const std::int32_t from = part.FResumePending ? part.FResumeLevel : LastLevel(run);
  part.FResumePending = false;
  for (std::int32_t index = from; index >= 0; --index) {
    TGroupBy& level = *levels.GetItem(index);
    SetCopyActive(run, index);
    if (index == 0 && part.FNewHeadTable) CloseTableAtLevel0(run);
    if (part.FBuildTable) BuildStep(services.WriteGroupTail, run, index);
    if (run->FMultiSheet && level.SheetNameFormat) {
      // Read from the columns, as when a group ends amid the rows.
      if (!services.ExecuteFormat) BuildServiceMissing("ExecuteFormat");
      run->FSheetName =
          services.ExecuteFormat(run, level.SheetNameFormat, 10, 10, 10, execCellContext | execPlainColumns,
                                 nullptr, -1);
    }
    if (index > 0 && level.ContinueNextPart) {
      if (part.FContinueOnLevel && part.FCurLevel >= 0 && OtherPartUnstarted(run))
        BuildStep(services.FireLevelEvent, run, part.FCurLevel, 1);
      part.FStarted = true;
      part.FResumeLevel = index - 1;
      part.FResumePending = true;
      run->FInterrupted = true;
      return;
    }
  }
  if (run->FRepType == rtFlatODS) {
    FireLevel0Event(run, rowsDone);
    ClosePageTables(run);
  } else {
    ClosePageTables(run);
    FireLevel0Event(run, rowsDone);
  }
}

void MarkColumnsWritten(TCols& cols) {
  const int count = cols.Count();
  for (int i = 0; i < count; ++i) cols.GetItem(i)->WrittenInRow = true;
}

// One record of the pass, in the order the writers expect.
void BuildRow(TRF* run, bool& first) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  if (first) {
    // The group step gives a reached MAX's action again.
    part.FRowKind = 0;
    part.FPartRowAction = rhtNone;
    if (!services.ReadReportRecord) BuildServiceMissing("ReadReportRecord");
    services.ReadReportRecord(run);
  }
  run->FInterrupted = false;
  if (run->FFirstRecord) {
    StartOutput(run);
    run->FFirstRecord = false;
  } else {
    ProcessGroups(run, first);
  }
  if (run->FInterrupted) return;
  MarkColumnsWritten(part.FCols);
  if (part.FRefreshByLevel) BuildStep(services.RefreshDataSourcesByLevel, run, -1, true);
  if (part.FCalcKinds[1]) CalcColumns(run, tsCalcForAllRow_AfterGroup);
  BuildStep(services.ApplyMarks, run);
  CountRow(run);
  if (part.FCalcKinds[0]) CalcColumns(run, tsCalcLast);
  BuildStep(services.FormatRowCells, run);
  if (part.FCurLevel >= 0) WriteChangedHeads(run);
  if (part.FRowSpansOn && part.FRowExists) BuildStep(services.PrepareRowSpanCells, run);
  if (part.FRowExists && part.FRowWritable) BuildStep(services.WriteBodyRow, run);
  if (part.FRowSpansOn && part.FRowExists) BuildStep(services.AdvanceRowSpans, run);
  AccumulateTotals(run);
  BuildStep(services.UpdateProgress, run);
  first = true;
}

}  // namespace

void BuildPass(TRF* run, bool first) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  BuildStep(services.ClearCrossCases, run);
  part.FReadPlan.Made = false;  // the columns are settled for this pass
  const bool firstOfBuild = first;
  if (!part.FStarted) first = true;
  run->FFirstRecord = first;
  if (first) BuildStep(services.RefreshDataSourcesAtStart, run);
  bool rowsDone = false;
  run->FInterrupted = false;
  if (!part.FResumePending) {
    while (!part.FEof || part.FMoreRows) {
      BuildRow(run, first);
      if (run->FInterrupted) break;
      rowsDone = true;
    }
  }
  if (!run->FInterrupted) FinishPart(run, rowsDone || firstOfBuild, rowsDone);
  if (run->FInterrupted) {
    part.FWriteState = 1;
  } else {
    part.FWriteState = 2;
    part.FKeptTexts.reset();  // the part's cells are all written
    BuildStep(services.FlushPages, run, true);
  }
}

TReportPart* NextUnwrittenPart(TRF* run, std::int32_t limit) {
  TReportParts& parts = *run->FParts;
  const int count = parts.Count();
  const int current = run->FCurPart ? run->FCurPart->Index() : -1;
  for (int step = 1; step < count; ++step) {
    TReportPart* part = parts.GetItem((current + step) % count);
    if (part->FWriteState < limit) return part;
  }
  return nullptr;
}

bool SelectNextPart(TRF* run) {
  TReportPart* next = NextUnwrittenPart(run, 2);
  if (!next) return false;
  run->SetCurPart(next);
  return true;
}

void PrepareReportParts(TRF* run) {
  const TLirnServices& services = LirnServices();
  BuildStep(services.ClearWriterState, run);
  TReportParts& parts = *run->FParts;
  const int last = parts.Count() - 1;
  for (int i = 0; i < last; ++i) {
    run->SetCurPart(parts.GetItem(i));
    BuildStep(services.RunPreparationPass, run);
  }
  run->SetCurPart(parts.GetItem(last));
  BuildStep(services.PrepareReport, run);
  BuildStep(services.RunPreparationPass, run);
  run->SetCurPart(parts.GetItem(0));
}

namespace {

// Cell texts kept by the preparation passes are of no use once the build
// failed or was stopped: their spools are freed at once.
void DropKeptTexts(TRF* run) {
  if (!run->FParts) return;
  TReportParts& parts = *run->FParts;
  for (int i = 0; i < parts.Count(); ++i) parts.GetItem(i)->FKeptTexts.reset();
}

void RunPassesOfParts(TRF* run) {
  const TLirnServices& services = LirnServices();
  const bool closeTables = run->FCurPart->FClosePageTables;
  PrepareReportParts(run);
  BuildStep(services.SetProgressState, run, 2);
  const std::uint32_t start = GetTickCount();
  bool first = true;
  do {
    if (closeTables) run->FCurPart->FClosePageTables = NextUnwrittenPart(run, 2) == nullptr;
    BuildPass(run, first);
    first = false;
  } while (SelectNextPart(run));
  BuildStep(services.SetProgressState, run, 3);
  run->FPassTime += BuildElapsed(start);
}

}  // namespace

void RunBuildPasses(TRF* run) {
  // The passes wait for the server too (the next rows of a source read
  // forward): the progress is watched as while the queries open.
  std::optional<zdb::TZWaitWatch> watch;
  if (std::function<bool()> pulse = ProgressWaitPulse(run)) watch.emplace(std::move(pulse));
  try {
    RunPassesOfParts(run);
  } catch (...) {
    DropKeptTexts(run);
    throw;
  }
}

void BuildReport(TRF* run) {
  std::string name;
  if (run->FRepFileFmt) {
    const TLirnServices& services = LirnServices();
    if (!services.ExecuteFormat) BuildServiceMissing("ExecuteFormat");
    name = FileNameOfMarked(services.ExecuteFormat(run, run->FRepFileFmt, 10, 10, 10, 0, nullptr, -1));
  }
  if (!run->FOnFileText.empty()) name = run->FOnFileText;
  if (!run->FOnPrepareText.empty() && run->FShowInfo)
    run->Mes(run->FOnPrepareText + name + run->FOnPrepareEnd, true, true);
  RunBuildPasses(run);
}

void AddPageRecords(TRF* run) {
  const int page = run->FHPages->Count() - 1;
  if (page < 0) return;
  const auto& make = LirnServices().MakePageRowRecord;
  for (int i = 0; i < run->FParts->Count(); ++i) {
    TReportPart* part = run->FParts->GetItem(i);
    TPartPageRecord& record = part->FPageRecords.emplace_back();
    record.TableWidth = run->FHPages->Pages[static_cast<size_t>(page)].Width;
    if (make) make(run, part, page, record);
  }
}

void RemovePageRecords(TRF* run, int index) {
  for (int i = 0; i < run->FParts->Count(); ++i) run->FParts->GetItem(i)->RemovePageRows(run, index);
}

// ---- Values and rows --------------------------------------------------------------

namespace {

bool BuildHasTotal(const TCol& col) { return col.TotalKind != ttNone && col.TotalKind != ttCalcNotShow; }

// Variant equality that never raises: a value that does not convert is not
// equal.
bool BuildSameValue(const Variant& a, const Variant& b) {
  try {
    return VarEquals(a, b);
  } catch (const Exception&) {
    return false;
  }
}

// The cell's text from `source`, escaped when the report's cells are.
void PutCellText(TRF* run, std::string& text, const std::string& source) {
  if (run->FEscapeCells)
    run->EscapeOutText(text, source);
  else
    text = source;
}

// Misses of a column's kept escaped text that each keep the new text, and
// how often one is kept after those.
constexpr std::uint32_t kMissesKeptEach = 2;
constexpr std::uint32_t kKeepEveryMiss = 8;

// The column's text value escaped as PutCellText escapes it. The escaped
// text is kept with what it was made of: a column grouped on or sorted
// repeats its value row after row, and the kept text is then copied rather
// than made again.
void PutColumnText(TRF* run, std::string& text, const TCol& col, const std::string& source) {
  if (!run->FEscapeCells) {
    // Copied into the cell's own buffer, which the next row's text most
    // often fits, without the string's general assignment.
    AssignInPlace(text, source);
    return;
  }
  TCol::TEscapedText& kept = col.EscapedText;
  if (kept.Kept && SameBytes(kept.Source, source) && kept.RepType == run->FRepType &&
      kept.BlankAsNbsp == run->FBlankAsNbsp && SameBytes(kept.LineBreak, run->FLineBreakMarkup)) {
    kept.Misses = 0;
    AssignInPlace(text, kept.Escaped);
    return;
  }
  run->EscapeOutText(text, source);
  // A column whose value changes row after row (a name, a number) would
  // copy every text it makes twice for nothing: after a few misses in a
  // row its texts are kept only now and then, so that a run of equal
  // values that follows is still met within a few rows.
  if (kept.Kept && ++kept.Misses > kMissesKeptEach && kept.Misses % kKeepEveryMiss != 0) return;
  AssignInPlace(kept.Source, source);
  AssignInPlace(kept.Escaped, text);
  // The report's line break markup is the same for the whole build.
  if (!SameBytes(kept.LineBreak, run->FLineBreakMarkup)) kept.LineBreak = run->FLineBreakMarkup;
  kept.RepType = run->FRepType;
  kept.BlankAsNbsp = run->FBlankAsNbsp;
  kept.Kept = true;
}

// AsInt64 of a cell's value, an integer read from the value itself.
std::int64_t WholeOf(const Variant& value) {
  const Variant& held = value.Deref();
  return held.VarType() == varInteger ? held.RawInteger() : value.AsInt64();
}

// The writers of a cell's text by its column's type follow. Each is a call
// of its own, which the cell's dispatch ends in: the dispatch then needs no
// room on the stack nor saved registers, and a row of a report pays for the
// type of each of its cells alone.

// Flat ODS: digits a number's text just took from a value are kept on the
// column for the cell's typed value (see KeptValueDigits), the value known
// by its type and bits. Every cell of a number passes here: the digits come
// in a buffer of the room's size and are copied whole, in one move.
using TDigitsRoom = char[TValueDigits::kRoom];

[[gnu::always_inline]] inline void KeepValueDigits(TCol& col, const Variant& held,
                                                   const TDigitsRoom& digits, size_t size) {
  std::uint64_t bits = 0;
  if (!ValueDigitsKey(held, bits)) return;
  TValueDigits& kept = col.ValueDigits;
  kept.Type = held.VarType();
  kept.Bits = bits;
  kept.Size = static_cast<std::uint8_t>(size);
  std::memcpy(kept.Text.data(), digits, TValueDigits::kRoom);
}

// Whether a whole number's digits are those of its typed value, which
// writes a number digit by digit below 10^15 and a value other than an
// integer as the number it reads as.
bool WholeDigitsAreTyped(const Variant& held, std::int64_t whole) {
  constexpr std::int64_t kDigitByDigit = 1000000000000000;
  return held.VarType() == varInteger ||
         (held.VarType() == varInt64 && whole > -kDigitByDigit && whole < kDigitByDigit);
}

[[gnu::noinline]] void PutWholeText(TRF* run, std::string& text, TCol& col,
                                    const Variant& value) {
  const std::int64_t whole = WholeOf(value);
  TDigitsRoom digits;
  const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  const auto size = static_cast<size_t>(end - digits);
  AssignInPlace(text, std::string_view(digits, size));
  const Variant& held = value.Deref();
  if (run->FRepType == rtFlatODS && WholeDigitsAreTyped(held, whole))
    KeepValueDigits(col, held, digits, size);
}

[[gnu::noinline]] void PutBooleanText(std::string& text, const TCol& col, const Variant& value) {
  text = value.AsBoolean() ? col.TrueText : col.FalseText;
}

// VarToStr's text of a date column's value: a date with a day (the common
// case) is written in place, anything else as VarToStr writes it.
void PutDateText(std::string& text, const Variant& value) {
  const Variant& held = value.Deref();
  if (held.VarType() == varDate) {
    const double date = held.RawDouble();
    if (std::trunc(date) != 0) {
      DateTimeToStrInto(text, date);
      return;
    }
  }
  text = VarToStr(value);
}

[[gnu::noinline]] void PutDateTimeText(std::string& text, const Variant& value,
                                       const std::string& format) {
  if (format.empty())
    PutDateText(text, value);
  else
    text = FormatDateTime(format, value.AsDate());
}

// An amount of money (a numeric field's value) of at most 15 digits is
// written from its own digits, which are what the general text of its
// double shows, without making the double; false for any other value.
bool PutAmountText(TRF* run, std::string& text, TCol& col, const Variant& value) {
  const Variant& held = value.Deref();
  if (held.VarType() != varCurrency) return false;
  const Currency amount = Currency::FromRaw(held.RawInt64());
  if (!CurrShowsAsItsDouble(amount)) return false;
  const char separator = DefaultFormatSettings().DecimalSeparator;
  TDigitsRoom digits;
  const char* end = PutCurrDigits(digits, amount, separator);
  const auto size = static_cast<size_t>(end - digits);
  AssignInPlace(text, std::string_view(digits, size));
  if (separator == '.' && run->FRepType == rtFlatODS)
    KeepValueDigits(col, held, digits, size);
  return true;
}

// The general text of a number with "." decimals is its typed value's
// digits; a zero is left to the typed value, which never signs it.
void PutGeneralOdsNumber(std::string& text, TCol& col, const Variant& value) {
  const double number = NumberOf(value);
  const std::string& general = GeneralFloatText(number);
  AssignInPlace(text, general);
  if (number == 0 || general.size() > TValueDigits::kRoom ||
      DefaultFormatSettings().DecimalSeparator != '.')
    return;
  TDigitsRoom digits;
  PutPiece(digits, general);
  KeepValueDigits(col, value.Deref(), digits, general.size());
}

[[gnu::noinline]] void PutNumberText(TRF* run, std::string& text, TCol& col,
                                     const Variant& value, const std::string& format) {
  if (format.empty() && PutAmountText(run, text, col, value)) return;
  if (format.empty() && run->FRepType == rtFlatODS)
    PutGeneralOdsNumber(text, col, value);
  else if (format.empty())
    FloatToStrInto(text, NumberOf(value));
  else
    text = FormatFloat(format, value.AsDouble());
}

[[gnu::noinline]] void PutOtherText(TRF* run, std::string& text, const TCol& col,
                                    const Variant& value) {
  // A text value is taken straight from where the Variant holds it.
  const Variant& held = value.Deref();
  if (held.VarType() == varString)
    PutColumnText(run, text, col, held.RawString());
  else
    PutCellText(run, text, VarToStr(value));
}

// Writes into the cell's own text, whose buffer the next row reuses: rows
// are formatted cell by cell millions of times.
[[gnu::always_inline]] inline void FormatByType(TRF* run, std::string& text, TCol& col,
                                                 const Variant& value,
                                                 const std::string* displayFormat) {
  const std::string& format = displayFormat ? *displayFormat : col.DisplayFormat;
  switch (col.FieldType) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftLargeint:
      return PutWholeText(run, text, col, value);
    case ftBoolean:
      return PutBooleanText(text, col, value);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return PutNumberText(run, text, col, value, format);
    case ftDateTime:
    case ftDate:
    case ftTime:
      return PutDateTimeText(text, value, format);
    default:
      return PutOtherText(run, text, col, value);
  }
}

// The value's text in the column's list, when the list holds the value.
// Kept apart, so that the cells of columns without a list (most of them)
// do not pay for its comparisons' setting up.
[[gnu::noinline]] bool PutListText(std::string& text, const TCol& col, const Variant& shown) {
  for (size_t i = 0; i < col.ListValues.size(); ++i) {
    if (BuildSameValue(shown, Variant(col.ListValues[i]))) {
      text = i < col.ListTexts.size() ? col.ListTexts[i] : std::string();
      return true;
    }
  }
  return false;
}

// The text of a value of a column with a list: the list's, else its type's.
[[gnu::noinline]] void FormatListedValue(TRF* run, std::string& text, TCol& col,
                                         const Variant& shown, const std::string* displayFormat) {
  if (PutListText(text, col, shown)) return;
  FormatByType(run, text, col, shown, displayFormat);
}

// The text of the value a cell shows: its null text, its text in the
// column's list, or the text its type gives.
[[gnu::always_inline]] inline void FormatShownValue(TRF* run, std::string& text, TCol& col,
                                                    const Variant& shown,
                                                    const std::string* displayFormat) {
  if (shown.IsNull()) {
    text = col.NullText;
    return;
  }
  if (!col.ListValues.empty()) return FormatListedValue(run, text, col, shown, displayFormat);
  FormatByType(run, text, col, shown, displayFormat);
}

// The text the column's format script makes of the value.
[[gnu::noinline]] void FormatByScript(TRF* run, std::string& text, TCol& col, const Variant& value,
                                      std::int32_t colWidth) {
  const TLirnServices& services = LirnServices();
  if (!services.ExecuteFormat) BuildServiceMissing("ExecuteFormat");
  Variant shown = value;
  Variant* savedRef = col.CurValue;
  TCol* savedCol = run->FCurCol;
  col.CurValue = &shown;
  run->FCurCol = &col;
  try {
    text = services.ExecuteFormat(run, col.Format, 2147483647, 2147483647, colWidth, 1, &col, -1);
  } catch (...) {
    col.CurValue = savedRef;
    run->FCurCol = savedCol;
    throw;
  }
  col.CurValue = savedRef;
  run->FCurCol = savedCol;
}

// The text of the column's total at the level.
[[gnu::noinline]] void FormatTotalValue(TRF* run, std::string& text, TCol& col, std::int32_t level,
                                        const std::string* displayFormat) {
  const TLirnServices& services = LirnServices();
  if (!services.ColTotal) BuildServiceMissing("ColTotal");
  const Variant total(services.ColTotal(run, col, level,
                                        GetRowCounter(run, run->FLayerTotals, level, 0)));
  FormatShownValue(run, text, col, total, displayFormat);
}

}  // namespace

void FormatCellValue(TRF* run, std::string& text, TCol& col, const Variant& value,
                     std::int32_t level, std::int32_t colWidth, bool useFormat,
                     const std::string* displayFormat) {
  if (col.FixedText && col.FixedTextActive && level < 0) {
    PutCellText(run, text, col.FixedTextValue);
    return;
  }
  if (useFormat && col.Format) return FormatByScript(run, text, col, value, colWidth);
  if (level >= 0 && BuildHasTotal(col)) return FormatTotalValue(run, text, col, level, displayFormat);
  // A body cell shows the value as it is: no copy of it is made, rows being
  // formatted cell by cell millions of times.
  FormatShownValue(run, text, col, value, displayFormat);
}

void FormatBodyCell(TRF* run, TCol& col, std::int32_t colWidth) {
  std::string& text = col.Text;
  const Variant& value = *col.CurValue;
  if (col.FixedText && col.FixedTextActive) {
    PutCellText(run, text, col.FixedTextValue);
    return;
  }
  if (col.Format) return FormatByScript(run, text, col, value, colWidth);
  FormatShownValue(run, text, col, value, nullptr);
}

void CheckColValueFilter(TRF*, TCol& col) {
  if (col.ValueFilter.empty()) {
    col.ValueAllowed = true;
    return;
  }
  const Variant& value = *col.CurValue;
  col.ValueAllowed = std::any_of(col.ValueFilter.begin(), col.ValueFilter.end(),
                                 [&](const std::string& item) {
                                   return BuildSameValue(value, Variant(item));
                                 });
}

namespace {

// A cross body column whose case list is empty has nothing to compute.
bool EmptyCrossCase(TRF* run, const TCol& col) {
  return run->FCurPart->FCrossCalc && col.HorType == htHorBody && col.HorCase == nullptr;
}

// The part's calculated columns in column order: those listed by the model,
// else every column with a formula in the part's order.
std::vector<TCol*> CalcColsInOrder(TRF* run) {
  std::vector<TCol*> list;
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i)
    if (cols.GetItem(i)->Source != tsData) list.push_back(cols.GetItem(i));
  std::stable_sort(list.begin(), list.end(),
                   [](const TCol* a, const TCol* b) { return a->CalcNumber < b->CalcNumber; });
  return list;
}

void RunCalcColumns(TRF* run, TTypeSource kind, bool internal) {
  const std::uint32_t start = GetTickCount();
  TCol* savedCol = run->FCurCol;
  for (TCol* col : CalcColsInOrder(run)) {
    run->FCurCol = col;
    if (col->Source != kind || EmptyCrossCase(run, *col)) continue;
    if (col->Formula) col->Value = col->Formula->Execute();
    if (internal)
      col->ValueSet = true;
    else
      ++col->ValueCount;
  }
  run->FCurCol = savedCol;
  run->FCalcTime += BuildElapsed(start);
}

}  // namespace

void CalcColumns(TRF* run, TTypeSource kind) { RunCalcColumns(run, kind, false); }

void CalcInternalColumns(TRF* run) { RunCalcColumns(run, tsCalcInternal, true); }

void SetConstColumns(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i)
    if (cols.GetItem(i)->Source == tsCalcConst) cols.GetItem(i)->Value = cols.GetItem(i)->ConstValue;
}

void MeasureAutoWidths(TRF* run) {
  const TLirnServices& services = LirnServices();
  if (!run->FCurPart->FAutoWidths) return;
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.AutoWidth) continue;
    BuildStep(services.SampleHeadWidth, run, col);
    BuildStep(services.SampleTotalWidth, run, col);
    if (col.Visible && services.ColAutoWidth) col.Width = services.ColAutoWidth(run, col);
  }
}

void FinishColumnWidths(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (col.HorType == htHorBody && col.HorCase == nullptr) col.SavedVisible = false;
    col.Visible = col.SavedVisible;
    if (part.FAutoWidths && col.AutoWidth) BuildStep(services.ClampColWidth, run, col);
  }
  if (part.FColsIfUsed) BuildStep(services.ApplyColsIf, run, std::max(0, part.FCurLevel));
  if (part.FWidthsPending) BuildStep(services.LayoutPages, run);
}

void ProcessGroups(TRF* run, bool resetLevel) {
  if (resetLevel) run->FCurPart->FCurLevel = -1;
  if (run->FCurPart->FGroupsOn) BuildStep(LirnServices().ChangeGroup, run, resetLevel);
}

void MarkColsForLayer(TRF* run, std::int32_t layer) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    col.WrittenInLayer = col.Visible && (col.AllLayers || col.LayerCode == layer);
  }
}

std::int32_t GetRowCounter(TRF* run, bool fromPart, std::int32_t level, std::int32_t kind) {
  const TReportPart& part = *run->FCurPart;
  const int which = kind == 0 ? 0 : kind == 1 ? 1 : 2;
  if (fromPart) {
    const std::int32_t counters[3] = {part.FAllRows, part.FExistRows, part.FVisibleRows};
    return counters[which];
  }
  const TGroupBy* group = part.FGroupBys.GetItem(level);
  return group ? group->RowCounters[static_cast<size_t>(which)] : 0;
}

namespace {

// The action a row carries: its mark's, else the one a reached MAX gives the
// rest of its group.
std::int32_t RowActionOf(const TReportPart& part) {
  return part.FRowKind != rhtNone ? part.FRowKind : static_cast<std::int32_t>(part.FPartRowAction);
}

}  // namespace

void CountRow(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TGroupBys& levels = part.FGroupBys;
  const int levelCount = levels.Count();
  const bool counted = !part.FRowNotCounted;
  const std::int32_t action = RowActionOf(part);
  if (counted) ++part.FAllRows;
  part.FRowExists = counted && action != rhtDel;
  if (part.FRowExists) {
    ++part.FExistRows;
    const bool hiddenKind = action == rhtHide || action == rhtDel;
    // The innermost level's existing rows, this one counted.
    const std::int32_t lastExisting = levels.GetItem(levelCount - 1)->RowCounters[1] + 1;
    if (part.FRowCountLimit > 0 && lastExisting <= part.FRowCountLimit) {
      part.FRowVisibility = part.FRowVisibilityIn;
      part.FRowVisible = !part.FRowHideIn && !hiddenKind;
    } else {
      part.FRowVisibility = part.FRowVisibilityOut;
      part.FRowVisible = !part.FRowHideOut && !hiddenKind;
    }
    if (action == rhtShow) part.FRowVisible = true;
  } else {
    part.FRowVisible = false;
  }
  const bool exists = part.FRowExists;
  const bool visible = exists && part.FRowVisible;
  if (visible) ++part.FVisibleRows;
  // Every level counts the row in one walk.
  for (int i = 0; i < levelCount; ++i) {
    TGroupBy& level = *levels.GetItem(i);
    if (counted) ++level.RowCounters[0];
    if (!exists) continue;
    ++level.RowCounters[1];
    level.HasExistRows = true;
    if (!visible) continue;
    ++level.RowCounters[2];
    level.HasVisibleRows = true;
  }
}

namespace {

bool IsBlankValue(const Variant& value) { return value.IsNull() || value.IsEmpty(); }

// What a value that is not blank adds: it exists and is not null, and is
// not zero unless it is a number equal to zero.
void AddPresentValue(TTtlSum& add, double number, bool zero) {
  add.ExistCount = 1;
  add.NotNullCount = 1;
  if (zero) return;
  add.Sum = number;
  add.NotZeroCount = 1;
}

// What one value adds to a column's totals; the same for every level, so it
// is worked out once per row and column.
void AddNumericTotal(TTtlSum& add, const TCol& col, const Variant& value) {
  if (IsBlankValue(value)) {
    if (col.ValueCount > 0) ++add.ExistCount;
    return;
  }
  double number = 0;
  bool isNumber = true;
  if (VarIsNumeric(value)) {
    number = NumberOf(value);
  } else {
    isNumber = false;
    try {
      number = value.AsDouble();
      isNumber = true;
    } catch (const Exception&) {
    }
  }
  AddPresentValue(add, number, isNumber && number == 0);
}

// What a value that is not blank adds to a column that does not sum: it
// exists and is not null, and counts as not zero unless it is empty text.
void AddPresentOther(TTtlSum& add, bool emptyText) {
  add.ExistCount = 1;
  add.NotNullCount = 1;
  if (!emptyText) add.NotZeroCount = 1;
}

bool IsEmptyTextValue(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.VarType() == varString) return v.RawString().empty();
  if (v.VarType() == varOleStr) return v.RawWideString().empty();
  return false;
}

void AddOtherTotal(TTtlSum& add, const TCol& col, const Variant& value) {
  if (IsBlankValue(value)) {
    if (col.ValueCount > 0) ++add.ExistCount;
    return;
  }
  AddPresentOther(add, IsEmptyTextValue(value));
}

// What the column's value adds: the common kinds (numbers, amounts, dates,
// texts) read from the value itself, the rest as the rules above say.
TTtlSum TotalOfValue(const TCol& col) {
  const Variant& value = *col.CurValue;
  TTtlSum add;
  // A number or a date in a column that does not sum is a value other than
  // zero, as every value but the empty text is there.
  switch (value.VarType()) {
    case varDouble:
    case varDate:
      if (!col.NumericTotal) AddPresentOther(add, false);
      else AddPresentValue(add, value.RawDouble(), value.RawDouble() == 0);
      return add;
    case varInteger:
      if (!col.NumericTotal) AddPresentOther(add, false);
      else AddPresentValue(add, value.RawInteger(), value.RawInteger() == 0);
      return add;
    case varCurrency:
      if (!col.NumericTotal) AddPresentOther(add, false);
      else AddPresentValue(add, NumberOf(value), value.RawInt64() == 0);
      return add;
    case varString:
      if (col.NumericTotal) break;
      AddPresentOther(add, value.RawString().empty());
      return add;
    default: break;
  }
  if (col.NumericTotal)
    AddNumericTotal(add, col, value);
  else
    AddOtherTotal(add, col, value);
  return add;
}

// Whether the row counts in the column's totals: at its level and above
// only when it has one, and a sum of existing or visible rows only over them.
bool RowCountsInTotals(const TCol& col, const TReportPart& part) {
  if (col.TotalLevel != -1 && (part.FCurLevel < 0 || col.TotalLevel < part.FCurLevel)) return false;
  if (!col.NumericTotal) return true;
  if (col.TotalKind == ttSumExist) return part.FRowExists;
  return col.TotalKind != ttSumVisible || part.FRowVisible;
}

}  // namespace

void AccumulateTotals(TRF* run) {
  TReportPart& part = *run->FCurPart;
  if (!part.FKeepTotals) return;
  const int levelCount = part.FGroupBys.Count();
  const int count = part.FCols.Count();
  for (int i = 0; i < count; ++i) {
    TCol& col = *part.FCols.GetItem(i);
    if (!RowCountsInTotals(col, part)) continue;
    if (static_cast<int>(col.Totals.size()) < levelCount) {
      // The new levels start empty: the pending counts are the old ones'.
      col.SettleCounts();
      col.Totals.resize(static_cast<size_t>(levelCount));
    }
    const TTtlSum add = TotalOfValue(col);
    // The counts go to every level alike: added once, settled later.
    AddTotalCounts(col.PendingCounts, add);
    // Each level adds the numbers up row by row, as the rounding of a sum
    // asks. Adding nothing (+0, what a zero or a text adds) leaves a sum as
    // it is: a sum that starts at +0 and adds other values never is -0.
    if (add.Sum == 0) continue;
    TTtlSum* sums = col.Totals.data();
    for (int level = 0; level < levelCount; ++level) sums[level].Sum += add.Sum;
  }
}

namespace {

// What the extra rows borrow from the row being built, given back after
// them also when writing them fails.
class TExtraRowsState {
public:
  explicit TExtraRowsState(TRF* run) : run_(run), part_(*run->FCurPart) { BeginExtraRows(); }
  ~TExtraRowsState() { EndExtraRows(); }
  TExtraRowsState(const TExtraRowsState&) = delete;
  TExtraRowsState& operator=(const TExtraRowsState&) = delete;

private:
  void BeginExtraRows() {
    part_.FSavedLevel = part_.FCurLevel;
    savedLayer_ = run_->FCurLayer;
    part_.FCurLevel = -1;
    run_->FCurLayer = static_cast<TGroupLayer>(-1);
    run_->FSavedRowMode = part_.FRowNotCounted;
    part_.FRowNotCounted = false;
    for (int i = 0; i < part_.FCols.Count(); ++i) {
      TCol& col = *part_.FCols.GetItem(i);
      saved_.push_back({col.Value, col.ValueCount, col.ValueSet});
      col.Value = Variant::Null();
      col.ValueCount = 0;
      col.CurValue = &empty_;
      if (col.FixedText) {
        col.SavedFixedText = col.FixedTextValue;
        col.FixedTextValue.clear();
      }
    }
  }
  void EndExtraRows() {
    part_.FCurLevel = part_.FSavedLevel;
    run_->FCurLayer = savedLayer_;
    part_.FRowNotCounted = run_->FSavedRowMode;
    for (int i = 0; i < part_.FCols.Count() && i < static_cast<int>(saved_.size()); ++i) {
      TCol& col = *part_.FCols.GetItem(i);
      const TSaved& saved = saved_[static_cast<size_t>(i)];
      col.Value = saved.value;
      col.ValueCount = saved.count;
      col.ValueSet = saved.set;
      col.CurValue = &col.Value;
      if (col.FixedText) col.FixedTextValue = col.SavedFixedText;
    }
  }

  struct TSaved {
    Variant value;
    std::int32_t count;
    bool set;
  };
  TRF* run_;
  TReportPart& part_;
  TGroupLayer savedLayer_;
  std::vector<TSaved> saved_;
  Variant empty_ = Variant::Null();
};

}  // namespace

void OutExtraRows(TRF* run, std::int32_t count) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  TExtraRowsState state(run);
  for (std::int32_t row = 0; row < count; ++row) {
    part.FRowKind = rhtNone;
    BuildStep(services.ApplyMarks, run);
    CountRow(run);
    BuildStep(services.FormatRowCells, run);
    if (part.FRowSpansOn && part.FRowExists) BuildStep(services.PrepareRowSpanCells, run);
    if (part.FRowExists && part.FRowWritable) BuildStep(services.WriteBodyRow, run);
    if (part.FRowSpansOn && part.FRowExists) BuildStep(services.AdvanceRowSpans, run);
    AccumulateTotals(run);
    BuildStep(services.UpdateProgress, run);
  }
}

void SetCurHPage(TRF* run, std::int32_t page) {
  if (run->FCurHPage != page) run->FCurHPage = page;
}

namespace {

// The first selector that matches decides; a negated one refuses the rule.
bool RowHeightRuleApplies(const TRowHeightData& rule, std::int32_t layer, std::int32_t subRow,
                          std::int32_t firstSubRow) {
  for (const TRowId& selector : rule.Selectors) {
    bool matches;
    if (selector.Layer == 11)
      matches = selector.Number == subRow;
    else
      matches = (selector.Layer == -1 || selector.Layer == layer) &&
                (selector.Number == 0 || selector.Number == subRow - firstSubRow + 1);
    if (matches) return !selector.Negated;
  }
  return false;
}

}  // namespace

bool FindRowHeight(TRFData* run, std::int32_t layer, std::int32_t subRow, std::int32_t firstSubRow,
                  double& height) {
  for (auto rule = run->FRowHeightRules.rbegin(); rule != run->FRowHeightRules.rend(); ++rule) {
    if (!RowHeightRuleApplies(*rule, layer, subRow, firstSubRow)) continue;
    if (!rule->Formula) {
      height = rule->Height;
      return true;
    }
    const Variant result = rule->Formula->Execute();
    if (result.BaseType() == varBoolean) {
      if (!result.AsBoolean()) continue;
      height = rule->Height;
      return true;
    }
    height = rule->Height * result.AsDouble();
    return true;
  }
  return false;
}

void ClearRowHeightRules(TRF* run) {
  run->FRowHeightRules.clear();
  run->FRowHeightRulesOn = false;
}

void MergeDefaultCellProps(TRF* run, TCellProp& result, const TCellProp& props,
                           const TCellProp& defaults, bool noTopMargin) {
  MergeCellProps(run, result, defaults, props);
  result.VAlign = vaMiddle;
  if (result.Margin[1] == -1) result.Margin[1] = noTopMargin ? 0 : 10;
  if (result.Margin[3] == -1) result.Margin[3] = 10;
}

void FitSpanCellProps(TRF* run, TSpanTextRow& row) {
  const TCellProp& own = row.OwnProps;
  if (row.Cols.empty()) {
    MergeCellProps(run, row.Props, own, own);
    return;
  }
  const TCol& first = *row.Cols.front();
  const TCol& last = *row.Cols.back();
  MergeCellProps(run, row.Props, first.Props, own);
  constexpr int right = 2, left = 0, top = 1;
  if (own.BorderWidth[right] < 0) row.Props.BorderWidth[right] = last.Props.BorderWidth[right];
  if (own.BorderColor[right] == NoColor) row.Props.BorderColor[right] = last.Props.BorderColor[right];
  if (own.BorderStyle[right] == lsNone) row.Props.BorderStyle[right] = last.Props.BorderStyle[right];
  // A top margin of its own comes on top of the columns' margins, which
  // the page already gives the row's height; one taken from the first
  // column stays as it is.
  if (run->FRepType == rtHTML && own.Margin[top] >= 0) {
    std::int32_t largest = 0;
    for (const TCol* col : row.Cols) largest = std::max<std::int32_t>(largest, col->Props.Margin[top]);
    row.Props.Margin[top] =
        static_cast<std::int16_t>(std::max<std::int32_t>(row.Props.Margin[top] - largest, 0));
  }
  if (row.Cols.size() > 1 && row.Before && row.Before->Props.BorderWidth[right] > 0)
    row.Props.BorderWidth[left] = 0;
}

// ---- Report files -----------------------------------------------------------------

namespace {

bool AcceptsRepFile(TRF* run, const std::string& name) {
  return !run->FAcceptRepFile || run->FAcceptRepFile(name);
}

// The folder of a candidate, created when missing; a folder that cannot be
// made ends the run.
void EnsureRepFolder(TRF* run, const std::string& fileName) {
  const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(fileName));
  if (folder.empty() || DirectoryExists(folder)) return;
  if (!ForceDirectories(folder)) LirnError(run, recNoCreateDir, {Variant(folder)}, false);
}

// An existing report file of an earlier run is taken when it can be written,
// and emptied.
bool ReuseRepFile(const std::string& name) {
  // A link is never written through to its target.
  struct stat link {};
  if (::lstat(Cp1251ToUtf8(name).c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return false;
  if (DirectoryExists(name) || !FileAccessible(name, 2)) return false;
  try {
    SaveStrToFile(name, std::string());
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool TakeNumberedCandidate(TRF* run, const std::string& candidate, bool folderPlace,
                           bool secondRound) {
  const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(candidate));
  if (folderPlace && !secondRound && !folder.empty() && DirectoryExists(folder)) return false;
  if (!AcceptsRepFile(run, candidate)) return false;
  EnsureRepFolder(run, candidate);
  const bool exists = FileExists(candidate) || DirectoryExists(candidate);
  if (!exists) return true;
  return secondRound && ReuseRepFile(candidate);
}

// A name made of what the user typed or a row held is data wherever the
// script puts it, as those values are.
void SetRepFileVar(TRF* run, const std::string& name) {
  run->FRepFile = name;
  run->EnsurePars().Defs.SetVar("RepFile", name, vkSystem, true, OriginOf(run->FRepFileFromData));
}

}  // namespace

void DefaultRepFileName(TRF* run, std::string& name) {
  if (run->FRepFileFmt) {
    const TLirnServices& services = LirnServices();
    if (!services.ExecuteFormat) BuildServiceMissing("ExecuteFormat");
    const std::string marked = services.ExecuteFormat(run, run->FRepFileFmt, 10, 10, 10, 1, nullptr, -1);
    run->FRepFileFromData = HasSQLData(marked);
    name = FileNameOfMarked(marked);
    return;
  }
  // The folder of reports comes from the environment.
  run->FRepFileFromData = true;
  const std::string ext = RepTypeDefs[static_cast<size_t>(run->FRepType)].Ext;
  name = MakeTempFileName(UserReportFolder(), "", "lirn", "." + ext);
}

void MakeUniqueRepFile(TRF* run) {
  const std::string pattern = run->FRepFile;
  std::int32_t firstMark = 0, lastMark = 0;
  const std::int32_t marks = CountMaskMarks(pattern, firstMark, lastMark);
  if (marks == 0) {
    if (!AcceptsRepFile(run, pattern))
      LirnError(run, recOccupyRepFile, {Variant(pattern)}, false);
    EnsureRepFolder(run, pattern);
    SetRepFileVar(run, pattern);
    return;
  }
  // Eight places and more would count past the largest 32-bit number.
  std::int64_t limit = marks >= 8 ? 2147483647 : (std::int64_t{1} << (4 * marks)) - 1;
  if (run->FRepFileLimit > 0 && run->FRepFileLimit < limit) limit = run->FRepFileLimit;
  const bool folderPlace = firstMark <= static_cast<std::int32_t>(ExtractFilePath(pattern).size());
  for (int round = 0; round < 2; ++round) {
    for (std::int64_t counter = 1; counter <= limit; ++counter) {
      const std::string candidate =
          FillMaskMarks(pattern, static_cast<std::int32_t>(counter), marks);
      if (TakeNumberedCandidate(run, candidate, folderPlace, round == 1)) {
        SetRepFileVar(run, candidate);
        return;
      }
    }
  }
  LirnError(run, recNoCreateFile, {Variant(pattern)}, false);
}

void InitRepFile(TRF* run) {
  if (!run->FRepFile.empty()) return;
  DefaultRepFileName(run, run->FRepFile);
  MakeUniqueRepFile(run);
  BuildStep(LirnServices().AddReportFile, run, run->FRepFile, run->FFilesFolder,
            WithoutDataMarks(run->FTitle), run->FShowReport, run->FRepType);
}

void MakeFilesFolder(TRF* run) {
  InitRepFile(run);
  std::string folder = ExtractFilePath(run->FRepFile);
  if (folder.empty()) folder = IncludeTrailingPathDelimiter(GetCurrentDir());
  const std::string base = folder + ChangeFileExt(ExtractFileName(run->FRepFile), "") + ".files";
  std::string name = base;
  // The counter is hexadecimal, as the numbered report files count.
  for (std::int64_t counter = 2; DirectoryExists(name) || FileExists(name); ++counter) {
    if (counter > 2147483647) LirnError(run, recNoCreateDir, {Variant(base)}, false);
    name = base + IntToHex(counter, 1);
  }
  if (!CreateDir(name)) LirnError(run, recNoCreateDir, {Variant(name)}, false);
  run->FFilesFolder = name;
  BuildStep(LirnServices().SetLastFilesDir, run, name);
}

void InstallLirnBuildServices() {
  TLirnServices& services = LirnServices();
  services.FormatCellValue = &FormatCellValue;
  services.CheckColValueFilter = &CheckColValueFilter;
  services.MeasureAutoWidths = &MeasureAutoWidths;
  services.FinishColumnWidths = &FinishColumnWidths;
  services.OutExtraRows = &OutExtraRows;
  services.InitRepFile = &InitRepFile;
}

namespace {
[[maybe_unused]] const bool qelLirnBuildRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Build", &InstallLirnBuildServices, nullptr});
}  // namespace

}  // namespace qel
