#include "report/model/qelLirn_Prepare.h"

#include <algorithm>

#include "core/qelunits.h"
#include "platform/classes/object.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_ColOrder.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_FrameWidths.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_OutputSettings.h"
#include "report/model/qelLirn_PartCols.h"

namespace qel {

namespace {

[[noreturn]] void PrepareServiceMissing(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

bool PrepareIsSpreadsheet(TRepType type) { return type == rtHExcel || type == rtFlatODS; }

bool PrepareHasSlotText(const TGroupBy& level, int side, int position) {
  for (int variant = 0; variant < 3; ++variant) {
    const TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(LayerSlotIndex(side, position, variant))];
    if (slot.Format || !slot.FrameName.empty()) return true;
  }
  return false;
}

bool PrepareColsIfGiven(const TRF* run) {
  return std::any_of(run->FPrepArgsKeys.begin(), run->FPrepArgsKeys.end(),
                     [](const TprepArgsKey& item) { return item.Key == keyColsIf; });
}

// Totals are kept for tails, totals in heads, or the texts of the last TAIL.
bool PrepareTotalsWanted(const TRF* run) {
  const TReportPart& part = *run->FCurPart;
  if (PrepareColsIfGiven(run)) return true;
  for (int l = 0; l < part.FGroupBys.Count(); ++l) {
    const TGroupBy& level = *part.FGroupBys.GetItem(l);
    if (level.TailShown || level.ShowTotalInHead || level.UseTotal) return true;
  }
  return run->FTailTextsSet;
}

void PrepareRefreshSource(TRF* run, TLirnData* source, int levels, bool& eachRec, bool& byLevel) {
  if (!source || source->RefreshFormat.empty() || source->RefreshLevel == -2) return;
  if (source->RefreshLevel == -1) {
    eachRec = true;
    return;
  }
  // Below -2 would index before the first level, as above the last would
  // after it.
  if (source->RefreshLevel >= levels || source->RefreshLevel < -2)
    LirnError(run, recBadRefreshByGroupNum, {Variant(std::to_string(source->RefreshLevel))}, false);
  byLevel = true;
}

// Whether the further source's link fields hold the main source's values.
bool PrepareLinkedToMain(const TReportPart& part, int sourceIndex) {
  if (static_cast<size_t>(sourceIndex) >= part.FLinkPairs.size()) return true;
  const TLirnData* main = part.FDatas.GetItem(0);
  const TLirnData* source = part.FDatas.GetItem(sourceIndex);
  for (const auto& [mainField, ownField] : part.FLinkPairs[static_cast<size_t>(sourceIndex)]) {
    const TLirnField* a = main->Fields.GetItem(mainField);
    const TLirnField* b = source->Fields.GetItem(ownField);
    if (!a || !b || !(a->GetValue() == b->GetValue())) return false;
  }
  return true;
}

// The progress window counts from the start of the build, and expects the
// main source's records of every part prepared so far. The start is read on
// the clock the refreshes compare with, the kernel's tick: the precise clock
// runs up to a tick ahead of it, which would put off the first refresh of a
// window meant to show at once.
void PrepareProgressCounters(TRF* run) {
  const auto tick = static_cast<std::int32_t>(GetCoarseTickCount());
  if (!run->FContinued) run->FProgressStartTick = tick;
  run->FProgressNextTick = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) +
                                                     static_cast<std::uint32_t>(std::max(0, run->FProgressDelay)));
  const TLirnData* main = run->FCurPart->FDatas.GetItem(0);
  ExpectPartRecords(run, main && main->Active() && CountingReadsAhead(*main));
}

}  // namespace

int FieldIndexOfSource(TRF* run, int sourceIndex, const std::string& name) {
  const TLirnData* source = run->FCurPart->FDatas.GetItem(sourceIndex);
  if (!source) return -1;
  const size_t point = name.find('.');
  const std::string field = point == std::string::npos ? name : name.substr(point + 1);
  for (int i = 0; i < source->Fields.Count(); ++i)
    if (SameText(source->Fields.GetItem(i)->Name, field)) return i;
  return -1;
}

void ResolveLinkFields(TRF* run) {
  TReportPart& part = *run->FCurPart;
  part.FLinkPairs.assign(static_cast<size_t>(part.FDatas.Count()), {});
  for (int i = 1; i < part.FDatas.Count() && i <= static_cast<int>(part.FLinkKeys.size()); ++i) {
    const TLinkKeys& keys = part.FLinkKeys[static_cast<size_t>(i - 1)];
    for (int j = 0; j < keys.PairCount && j < 10; ++j)
      part.FLinkPairs[static_cast<size_t>(i)].emplace_back(
          FieldIndexOfSource(run, 0, keys.First[static_cast<size_t>(j)]),
          FieldIndexOfSource(run, i, keys.Second[static_cast<size_t>(j)]));
  }
}

void PrepareSources(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TLirnDatas& datas = part.FDatas;
  if (datas.Count() == 0) LirnError(run, recNoBasicTable, {}, false);
  if (datas.Count() > 1) ResolveLinkFields(run);
  for (int i = 0; i < datas.Count(); ++i)
    if (!datas.GetItem(i) || !datas.GetItem(i)->Active()) LirnError(run, recNoOpenRepQ, {}, false);
  TLirnData& main = *datas.GetItem(0);
  main.First();
  part.FMainEmpty = main.Bof() && main.Eof();
  for (int i = 1; i < datas.Count(); ++i) datas.GetItem(i)->First();
}

void MarkRefreshSources(TRF* run) {
  TReportPart& part = *run->FCurPart;
  const int levels = part.FGroupBys.Count();
  part.FRefreshPartEachRec = part.FRefreshPartByLevel = false;
  part.FRefreshRunEachRec = part.FRefreshRunByLevel = false;
  for (int i = 0; i < part.FDatas.Count(); ++i)
    PrepareRefreshSource(run, part.FDatas.GetItem(i), levels, part.FRefreshPartEachRec,
                         part.FRefreshPartByLevel);
  for (int i = 0; i < run->FDatas.Count(); ++i)
    PrepareRefreshSource(run, run->FDatas.GetItem(i), levels, part.FRefreshRunEachRec,
                         part.FRefreshRunByLevel);
  part.FRefreshByLevel = part.FRefreshPartByLevel || part.FRefreshRunByLevel;
}

void MarkKeySources(TRF* run) {
  TReportPart& part = *run->FCurPart;
  part.FHasKeyFieldSources = false;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    const TCol& col = *part.FCols.GetItem(i);
    if (col.AliasIndex >= 0 && (col.Packed || col.HorType != htSimpleField))
      part.FHasKeyFieldSources = true;
  }
  part.FSourcesNeedKeys = part.FHasKeyFieldSources;
  // Packed and cross columns gather the records of one key into one row.
  part.FMultiRecordRows = part.FHasKeyFieldSources;
}

void SetCalcKindFlags(TRF* run) {
  TReportPart& part = *run->FCurPart;
  const TTypeSource kinds[3] = {tsCalcForAllRow_AfterGroup, tsCalcForAllRow_BeforeGroup,
                                tsCalcInternal};
  for (int k = 0; k < 3; ++k) {
    bool present = false;
    for (int i = 0; i < part.FCols.Count() && !present; ++i)
      present = part.FCols.GetItem(i)->Source == kinds[k];
    if (!present) part.FCalcKinds[static_cast<size_t>(k + 1)] = false;
  }
}

void SetSheetRows(TRF* run) {
  TDocOptions& options = run->FDocOptions;
  if (!PrepareIsSpreadsheet(run->FRepType)) {
    options.FreezeRowsLayer = glNone;
    options.ThroughRowsFirstLayer = glNone;
  }
  // A layer named without its level belongs to the first level whose head
  // reaches it; the writers know a layer is done only by its level.
  if (run->FCurPart->FBuilt) {
    const TGroupBys& levels = run->FCurPart->FGroupBys;
    if (options.FreezeRowsLayer != glNone)
      FindLevelWithHeadLayer(levels, run->FFreezeRowsLevel, options.FreezeRowsLayer, false);
    if (options.ThroughRowsFirstLayer != glNone)
      FindLevelWithHeadLayer(levels, run->FThroughRowsFirstLevel, options.ThroughRowsFirstLayer,
                             true);
    if (options.ThroughRowsLastLayer != glNone)
      FindLevelWithHeadLayer(levels, run->FThroughRowsLastLevel, options.ThroughRowsLastLayer,
                             true);
  }
  if (!PrepareIsSpreadsheet(run->FRepType)) return;
  // Every new sheet of the document starts again from the rows as the part
  // begins with them.
  run->FSheetKeyOptions.TakeSheetRows(options);
  run->FSheetKeyTitleRowFirst = run->FPrintTitleRowFirst;
  run->FSheetKeyTitleRowLast = run->FPrintTitleRowLast;
  run->FSheetKeyThroughCounters = run->FThroughRowCounters;
}

// Whether a reading of the part's rows can tell another one before it:
// a formula, mark, skip rule or key lookup run on the rows, a calculated or
// packed column, hot references, a source refreshed or linked to the main
// one, or tables begun anew by a group. Without any, the rows read twice
// show what they show once.
bool RowsSeeTheirReadings(TRF* run) {
  const TReportPart& part = *run->FCurPart;
  if (part.FDatas.Count() != 1 || part.FMarks.Count() > 0 || !part.FPackVars.empty() ||
      part.FPackedCols || part.FNewHeadByGiven || part.FHasHotRefs || part.FHasCalcFields ||
      part.FFormulaOn || part.FRefreshByLevel || part.FRefreshPartEachRec ||
      part.FRefreshRunEachRec)
    return true;
  const TLirnData* main = part.FDatas.GetItem(0);
  if (!main || main->SkipFormula || !main->RefreshFormat.empty()) return true;
  for (int i = 0; i < run->FDatas.Count(); ++i)
    if (const TLirnData* source = run->FDatas.GetItem(i); source && !source->RefreshFormat.empty())
      return true;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    const TCol& col = *part.FCols.GetItem(i);
    if (col.Source != tsData && col.Source != tsCalcConst) return true;
  }
  const TLirnServices& services = LirnServices();
  return !services.FormatsRunFormulas || services.FormatsRunFormulas(run);
}

void DecidePreparationPass(TRF* run) {
  TReportPart& part = *run->FCurPart;
  bool totalsFirst = part.FColsIfUsed || part.FRowsIfUsed;
  for (int l = 0; l < part.FGroupBys.Count() && !totalsFirst; ++l) {
    const TGroupBy& level = *part.FGroupBys.GetItem(l);
    const bool rowsLess = std::any_of(level.RowsLessRules.begin(), level.RowsLessRules.end(),
                                      [](const TLessCond& rule) { return rule.Action != rhtNone; });
    totalsFirst = level.ShowTotalInHead ||
                  (level.UseTotal && (PrepareHasSlotText(level, 0, 0) || PrepareHasSlotText(level, 0, 1))) ||
                  rowsLess;
  }
  part.FTotalsFirst = totalsFirst;
  const TRepType type = run->FRepType;
  // HTML, Excel-HTML and flat ODS read the rows ahead for what their parts
  // may ask of them; a part that asks for none of it, and whose rows cannot
  // tell how often they were read, is written as its rows come, as the
  // other types are.
  const bool typeReadsAhead = type == rtHTML || PrepareIsSpreadsheet(type);
  part.FPrepPassNeeded = totalsFirst || part.FAutoWidths || part.FCrossOn || part.FPackVarsOn ||
                         part.FRowSpansOn || (typeReadsAhead && RowsSeeTheirReadings(run));
  // Without the preparation pass the build pass alone reads the main source.
  if (!part.FPrepPassNeeded && part.FDatas.Count() > 0 && part.FDatas.GetItem(0))
    ReadSourceOnce(*part.FDatas.GetItem(0));
}

void PrepareReport(TRF* run) {
  const std::uint64_t started = GetTickCount64();
  const TLirnServices& services = LirnServices();
  TReportPart& part = *run->FCurPart;
  const TRepType type = run->FRepType;
  part.FStyledOutput = type == rtExcel || type == rtHTML || type == rtRTF || PrepareIsSpreadsheet(type);
  PrepareProgressCounters(run);
  if (services.SetProgressState) services.SetProgressState(run, rpsPrepare);
  PrepareSources(run);
  part.FBuilt = !run->FSampleMode && !(run->FReplaceRep && part.FMainEmpty);
  // The passes write the table, or only the text that replaces it.
  part.FBuildTable = part.FBuilt;
  part.FCurNewHeadLevel = -1;
  part.FGroupsOn = part.FGroupBys.Count() > 1;
  if (run->FHPages) {
    THLirnPageSettings& page = run->FHPages->Settings;
    if (page.MaxWidth == -2) page.MaxWidth = page.PageWidth;
    if (page.MaxWidth <= 0) part.FAddWidthUsed = false;
  }
  ClearPartColumns(run);
  if (!part.FKeepTotals) part.FKeepTotals = PrepareTotalsWanted(run);
  bool anyTotals = false;
  for (int i = 0; i < part.FDatas.Count(); ++i) CreateColumns(run, i, part.FDatas.GetItem(i), anyTotals);
  CreateColumns(run, -1, nullptr, anyTotals);
  if (!anyTotals)
    part.FKeepTotals = false;
  else if (part.FColsIfUsed)
    part.FKeepTotals = true;
  ResetWidths(part.FCols, true);
  PrepareFrameTexts(run);
  PrepareGroupBys(run);
  MarkRefreshSources(run);
  if (part.FCrossOn) {
    if (!services.PrepareCross) PrepareServiceMissing("PrepareCross");
    for (const auto& cross : part.FHors) services.PrepareCross(run, *cross);
  }
  OrderColumns(run);
  SetColumnCaptions(run);
  if (part.FCrossOn) {
    // The captions are made: the cases given by hand can be built.
    if (!services.BuildFixedCases) PrepareServiceMissing("BuildFixedCases");
    for (const auto& cross : part.FHors) services.BuildFixedCases(run, *cross);
  }
  MarkKeySources(run);
  if (part.FCrossOn && part.FUnionCols.Count() > 0) {
    if (!services.BindToCrosses) PrepareServiceMissing("BindToCrosses");
    services.BindToCrosses(run);
  }
  SetCalcKindFlags(run);
  if (PrepareIsSpreadsheet(type)) MergeFrameWidths(run);
  PrepareOutputSettings(run);
  if (services.ResolveFormatRefs) services.ResolveFormatRefs(run);
  if (run->FHPages && (run->FHPages->Settings.ThroughCount > 0 ||
                       !run->FHPages->Settings.EmptyFields.empty())) {
    if (!services.MarkThroughAndEmptyCols) PrepareServiceMissing("MarkThroughAndEmptyCols");
    services.MarkThroughAndEmptyCols(run);
  }
  SetSheetRows(run);
  run->UpdateGroupCounters(true, false);
  if (part.FCopyGiven) part.FCopyLines.clear();
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    col.Value = Variant::Null();
    col.PrevValue = Variant::Null();
  }
  part.FEof = false;
  DecidePreparationPass(run);
  for (int i = 0; i < part.FDatas.Count(); ++i) {
    TLirnData& source = *part.FDatas.GetItem(i);
    source.HasRecord = !source.Eof() && (i == 0 || PrepareLinkedToMain(part, i));
  }
  part.FRecordPos = part.FRecordsDone = 0;
  run->FPrepArgsKeys.clear();
  if (PrepareIsSpreadsheet(type)) {
    part.FMayBreakPages = run->FBreakPageMayBeNext || !run->FDocOptions.ThroughRows.empty();
  } else {
    part.FMayBreakPages = false;
    part.FGroupRowLimits = false;
  }
  run->FPrepareRepTime += static_cast<std::int32_t>(GetTickCount64() - started);
}

void InstallLirnPrepareServices() {
  LirnServices().PrepareReport = &PrepareReport;
}

namespace {
[[maybe_unused]] const bool qelLirnPrepareRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_Prepare", &InstallLirnPrepareServices, nullptr});
}  // namespace

// ---- Expected records of the progress window ------------------------------------

namespace {

std::int32_t MainSourceRecords(const TReportPartData& part) {
  const TLirnData* main = part.FDatas.GetItem(0);
  return main && main->Active() ? main->RecordCount() : 0;
}

}  // namespace

void ExpectPartRecords(TRF* run, bool owed) {
  TReportParts& parts = *run->FParts;
  for (int i = 0; i < parts.Count(); ++i) parts.GetItem(i)->FProgressPartCount = false;
  TReportPart& part = *run->FCurPart;
  if (!owed) {
    const std::int32_t records = MainSourceRecords(part);
    run->FProgressPartRecs = records;
    run->FProgressPreparedRecs += records;
    run->FProgressTotalRecs += records;
    return;
  }
  part.FProgressCountOwed = true;
  part.FProgressPartCount = true;
  ++part.FProgressPreparedShare;
  ++part.FProgressTotalShare;
  run->FProgressPartRecs = 0;
}

void AddPartRecordsToTotal(TRF* run) {
  TReportParts& parts = *run->FParts;
  for (int i = 0; i < parts.Count(); ++i) {
    TReportPart& part = *parts.GetItem(i);
    if (part.FProgressCountOwed && part.FProgressPartCount) {
      ++part.FProgressTotalShare;
      return;
    }
  }
  run->FProgressTotalRecs += run->FProgressPartRecs;
}

void SettleProgressCounts(TRF* run) {
  if (!run->FParts) return;
  TReportParts& parts = *run->FParts;
  for (int i = 0; i < parts.Count(); ++i) {
    TReportPart& part = *parts.GetItem(i);
    if (!part.FProgressCountOwed) continue;
    const std::int32_t records = MainSourceRecords(part);
    run->FProgressPreparedRecs += records * part.FProgressPreparedShare;
    run->FProgressTotalRecs += records * part.FProgressTotalShare;
    if (part.FProgressPartCount) run->FProgressPartRecs = records;
    ForgetOwedCount(part);
  }
}

}  // namespace qel
