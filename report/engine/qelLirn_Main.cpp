/*
 * Runs a report script and keeps the state of the run in TRF, which is also its message window.
 * RunLirn prepares the arguments, type and run state, then ExecuteKeys works through the script
 * and comes back through the callbacks for tracing, stopping and errors. Key handlers take their
 * arguments through a shared cursor in FPars and build into the current part. Work done elsewhere
 * is reached through the hooks of LirnServices, some optional and some required. ResetRunState
 * needs a current part and the report type to be set before it.
 */
#include "report/engine/qelLirn_Main.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iterator>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/resources.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdriver.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Markup.h"

namespace qel {

// One flag for the whole process, not one for each run. Creating a TRF clears it, so the outcome
// of a run has to be read before the next TRF is made.
bool LirnRunFailed = false;

// A local static is built at the first call, so hooks can be installed from static initializers
// whatever their order.
TLirnServices& LirnServices() {
  static TLirnServices services;
  return services;
}

// The function returned answers true when the wait should end: the run is stopped, or the progress
// update raised EAbort, which is turned into an answer so that it does not pass through the
// waiting code. It holds the bare run pointer and must not outlive the run. Null means there is
// nothing to pulse.
std::function<bool()> ProgressWaitPulse(TRF* run) {
  if (!run->FShowProgress || !LirnServices().UpdateProgress) return nullptr;
  return [run] {
    try {
      LirnServices().UpdateProgress(run);
    } catch (const EAbort&) {
      return true;
    }
    return run->FStopped;
  };
}

namespace {

// How long a pause sleeps between looks at the message queue, and so about the longest delay
// before a key press is noticed.
constexpr std::uint32_t PauseStepMs = 100;
// The least time between two refreshes of a window already shown, so a flood of messages does not
// spend the run on drawing.
constexpr std::uint64_t MesRefreshMs = 100;

// For hooks without which the work cannot go on; optional hooks are tested and passed over
// instead.
[[noreturn]] void MissingService(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

// The setting is read once per process; a value that is not an integer gives
// the default, so that a broken ini line cannot make every report fail.
std::int32_t ReportTimeout() {
  // The first call decides: if RootEnv or its Params is not there yet, 300 stays for the whole
  // process.
  static const std::int32_t timeout = [] {
    std::string text = "300";
    if (RootEnv && RootEnv->Params) text = RootEnv->Params->ReadString("DB", "ReportTimeout", "300");
    std::int32_t value = 0;
    return TryStrToInt(Trim(text), value) ? value : 300;
  }();
  return timeout;
}

}  // namespace

// ---- Parts ---------------------------------------------------------------------

TReportPart::TReportPart(TCollection* collection) : TCollectionItem(collection) {
  // The width is copied once, at creation. A part in another kind of collection, or in one without
  // a run, keeps its own default.
  if (auto* parts = dynamic_cast<TReportParts*>(collection))
    if (parts->Context()) FCharWidth = parts->Context()->FCharWidth;
}

namespace {

// A united head owns its compiled text, except a copy bound to a cross
// case, whose text the cross owns.
void ReleaseUnionColTexts(TRF* run, TUnionCols& heads) {
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol& head = *heads.GetItem(i);
    if (head.BoundCross != -2) ReleaseFormatString(run, head.HeadText);
  }
}

}  // namespace

TReportPart::~TReportPart() {
  auto* parts = dynamic_cast<TReportParts*>(Collection());
  // The rows go through the release hook while the part is still whole. Without a TReportParts
  // above it, or with one that has no run, the hooks get a null run.
  ClearPageRows(parts ? parts->Context() : nullptr);
  ReleaseUnionColTexts(parts ? parts->Context() : nullptr, FUnionCols);
  // The model's objects of a part that goes without the run's reset (a
  // part other than the current one, or one -RepNew lets go).
  const auto& clear = LirnServices().ClearPartObjects;
  // The hook is called only while one of these five is still set. An object of another kind that
  // only this hook frees has to join the test, or a part holding nothing else would keep it.
  if (clear && (FSaveTtls || FSaveHeads || FSavePackVars || FCalcCols || FCellDescs))
    clear(nullptr, this);
}

// Rebuilds one record for each page of the run. The old ones are released first, so it may be
// called again after the pages change; a null run or one without pages leaves the list empty.
void TReportPart::InitPageRows(TRF* run) {
  ClearPageRows(run);
  const int pages = run && run->FHPages ? run->FHPages->Count() : 0;
  const auto& make = LirnServices().MakePageRowRecord;
  for (int page = 0; page < pages; ++page) {
    TPartPageRecord& record = FPageRecords.emplace_back();
    record.TableWidth = run->FHPages->Pages[static_cast<size_t>(page)].Width;
    if (make) make(run, this, page, record);
  }
}

// The hook sees the record before it is erased. Later records move down by one, so indexes held by
// a caller change; an index out of range does nothing.
void TReportPart::RemovePageRows(TRF* run, int index) {
  if (index < 0 || index >= static_cast<int>(FPageRecords.size())) return;
  const auto& release = LirnServices().FreePageRowRecord;
  if (release) release(run, FPageRecords[static_cast<size_t>(index)]);
  FPageRecords.erase(FPageRecords.begin() + index);
}

// Goes from the last record to the first, so that no erase has to move the others.
void TReportPart::ClearPageRows(TRF* run) {
  while (!FPageRecords.empty()) RemovePageRows(run, static_cast<int>(FPageRecords.size()) - 1);
}

TReportParts::TReportParts(TRF* context)
    : TCollection(TReportPart::StaticClass()), FContext(context) {}

// Runs backwards because a deletion shifts the later items. The run's current part must not be
// among those deleted, since FCurPart and the pointers set with it are left as they are.
void TReportParts::DeleteAllBut(TReportPart* part) {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i) != part) Delete(i);
}

// ---- Life cycle ----------------------------------------------------------------

// The message window: a read-only memo over the whole client area, hidden
// until the first message is shown.
static const TFormText lirnRunFormText("TRF", R"(
object RF: TRF
  ClientHeight = 221
  ClientWidth = 462
  FormStyle = fsStayOnTop
  KeyPreview = True
  Position = poScreenCenter
  OnClose = FormClose
  OnKeyPress = FormKeyPress
  object reMes: TRichEdit
    Align = alClient
    BorderStyle = bsNone
    Color = 16250312
    Font.Color = clNavy
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    ReadOnly = True
    ScrollBars = ssVertical
    Visible = False
    OnChange = reMesChange
  end
end)");

// The first part is added at once because ResetRunState uses FCurPart without testing it.
// FOwnedParts owns the list; FParts is only the pointer through which the run reaches it.
TRF::TRF(TComponent* owner) : TForm(owner) {
  FOwnerComp = this;
  FHPages = std::make_unique<THLirnPages>();
  FOwnedParts = std::make_unique<TReportParts>(this);
  FParts = FOwnedParts.get();
  SetCurPart(FParts->Add());
  FSQLTimeout = ReportTimeout();
  LirnRunFailed = false;
}

// The order matters. The hooks that free objects of the document and the part run while the part
// exists, the window is hidden before the run's objects go, and the pointers into the part are
// cleared before the parts are destroyed.
TRF::~TRF() {
  const TLirnServices& services = LirnServices();
  FPrepArgsKeys.clear();
  FFrames.clear();
  if (services.FreeDocumentObjects) services.FreeDocumentObjects(this);
  if (FCurPart && services.ClearPartObjects) services.ClearPartObjects(this, FCurPart);
  if (FCurPart) FCurPart->FCols.Clear();
  FCurCol = nullptr;
  // Closed first, so that no key or close reaches a context being freed.
  Hide();
  if (services.FreeRunObjects) services.FreeRunObjects(this);
  ForgetRunObjects();
  FOutFile.reset();
  FOutOpen = false;
  FHPages.reset();
  if (FRepFileFmt && services.FreeFormat) services.FreeFormat(this, FRepFileFmt);
  FRepFileFmt = nullptr;
  SetCurPart(nullptr);
  FParts = nullptr;
  // Destroying a part still releases its head texts through a hook given this run, so the registry
  // of format strings is deleted after the parts.
  FOwnedParts.reset();
  delete FPartCarry;
  FPartCarry = nullptr;
  delete FFormatRegistry;
  FFormatRegistry = nullptr;
}

// Drops the pointers and frees nothing, so the objects must have been released before, as the
// destructor does with FreeRunObjects.
void TRF::ForgetRunObjects() {
  FDlgRep = nullptr;
  FDlgMems = nullptr;
  FColors = nullptr;
  FTextSizes = nullptr;
  FStyles = FStyles2 = FStyles3 = nullptr;
  FStyleNames = nullptr;
  FInputParams = nullptr;
  FReports = nullptr;
  FSheetNames = nullptr;
  FMaskSubCols = nullptr;
  FProgressForm = nullptr;
  FProgressFrame = nullptr;
  FDBLinks = nullptr;
}

// ---- Resetting the run ------------------------------------------------------

namespace {

// Clears the caller's pointer as well, so a second call for the same format does nothing.
void FreeFormat(TRF* run, TFormatCommands*& format) {
  if (format && LirnServices().FreeFormat) LirnServices().FreeFormat(run, format);
  format = nullptr;
}

// A new document has no build yet: no stage, no counts, no window (the
// document service has freed it).
void ResetProgress(TRFData& run) {
  // The parts outlive a new document, so what each of them still owes to the count is dropped
  // together with the totals of the run.
  if (run.FParts)
    for (int i = 0; i < run.FParts->Count(); ++i) ForgetOwedCount(*run.FParts->GetItem(i));
  run.FProgressState = rpsNone;
  run.FProgressStartTick = 0;
  run.FProgressSwitchTick = 0;
  run.FProgressSwitchRecs = 0;
  run.FProgressPreparedRecs = 0;
  run.FProgressPartRecs = 0;
  run.FProgressStateTimes.fill(0);
  run.FProgressNextTick = 0;
  run.FProgressTotalRecs = 0;
  run.FProgressDoneRecs = 0;
  run.FProgressForm = nullptr;
  run.FProgressFrame = nullptr;
}

// The part's output settings as a new report starts them.
void ResetPartOutput(TReportPart& part) {
  // The part object is used again for the next report, so a setting left out here would carry its
  // last value over. Four do not start as false or zero: the underline text, FStick, FShowColNames
  // and FAddCols.
  part.FUnderlineKind = 0;
  part.FUnderlineText = "-";
  part.FKeepTotals = false;
  part.FCaseConv = 0;
  part.FCrossCalc = false;
  part.FStick = true;
  part.FShowColNames = true;
  part.FASCII = false;
  part.FClosePageTables = false;
  part.FContinueOnLevel = false;
  part.FNewHeadTable = false;
  part.FCrossOn = false;
  part.FAutoWidths = false;
  part.FRowSpansOn = false;
  part.FColsIfUsed = false;
  part.FCopyGiven = false;
  part.FMayBreakPages = false;
  part.FGroupRowLimits = false;
  part.FMaskSpanStyle = false;
  part.FTotalFormat = false;
  part.FFormulaOn = false;
  part.FSkipNull = false;
  part.FMarkUsed = false;
  part.FAddCols = true;
}

}  // namespace

// Takes the run back to where a report starts. FContinueNext and FContinuePart are requests for
// one reset: each is read, cleared and then decides what survives, the first for the document and
// the second for what is carried between parts. The hooks that free objects run before the lists
// and pointers that lead to those objects are cleared.
void TRF::ResetRunState() {
  const TLirnServices& services = LirnServices();
  TReportPart& part = *FCurPart;

  // 1. Where the report's keys begin in the history.
  FRepQRecCount = 0;
  FMainQueryNo = 0;
  FNoTableMode = false;
  FStateWasReset = true;
  // The index of the newest history entry: 5 entries give 4, an empty history gives 0.
  FHistoryStart = FPars ? std::max<std::int32_t>(0, static_cast<std::int32_t>(FPars->History.size()) - 1) : 0;
  FCurHPage = -2;
  // Kept in a local because the request is cleared here but needed in step 8.
  const bool continuePart = FContinuePart;
  FContinuePart = false;
  FSepStr = " ";

  // 2. Output settings and message texts.
  ResetPartOutput(part);
  FAppend = false;
  FShowKeyMes = false;
  FOnDoingText = "Делаю: ";
  FOnSQLText.clear();
  FOnFileText.clear();
  FOnPrepareText = "Готовлю файл ";
  FOnPrepareEnd = " ...";
  FOnOkText = "Ok";
  FOnSuccessText = "Выполнение успешно завершено!\r\n";
  FOnTryExecText = "TryExec error";

  // 3. Columns, levels, saved state, hot references and row heights.
  if (services.ClearPartObjects) services.ClearPartObjects(this, &part);
  part.FCols.Clear();
  FCurCol = nullptr;  // it was one of them
  // Level 0 is kept and set to its defaults, the deeper ones are deleted; the next line relies on
  // item 0 always being there.
  part.FGroupBys.DeleteFrom(1);
  FCurGroupBy = part.FGroupBys.GetItem(0);
  FCurGroupBy->SetDefaults();
  FCurGroupLevel = 0;
  FNewHeadBy.clear();
  part.FSpecFields.reset();
  FRowHeightRules.clear();
  FRowHeightRulesOn = false;

  // 4. Cross expansions, masks, column order and the part's write state.
  part.FHors.resize(1);
  part.FHors[0] = THors::Create(this);
  part.FMaskLevelList.clear();
  part.FMaskLevels.clear();
  part.FMaskCols.clear();
  FColOrder.clear();
  FPPDefs.clear();
  FPPCols.clear();
  part.FIfMoreLines.clear();
  // The texts are released while the heads still point to them; after Clear there would be no
  // pointer left to release them by.
  ReleaseUnionColTexts(this, part.FUnionCols);
  part.FUnionCols.Clear();
  part.FMarks.Clear();
  part.FResumePending = false;
  part.FResumeLevel = 0;
  part.FStarted = false;
  part.FWriteState = 0;

  // 5. A continued document keeps itself; otherwise a new one starts.
  FContinued = FContinueNext;
  FContinueNext = false;
  if (FContinued) {
    ++FSheetNo;
    ++FPartNo;
    // Must come before step 6, which sets PageWidth in Settings back to "not given"; Carried keeps
    // the width of the sheet before.
    FHPages->Carried = FHPages->Settings;
    // The file format of a continued document lives on while the registry is deleted in step 6, so
    // it has to be withdrawn from the registry here.
    if (FRepFileFmt && services.UnregisterFormat) services.UnregisterFormat(this, FRepFileFmt);
  } else {
    FSheetNo = 1;
    FPartNo = 1;
    // The hook frees the document's objects; the pointers cleared after it, also in ResetProgress,
    // would otherwise lead to freed ones.
    if (services.FreeDocumentObjects) services.FreeDocumentObjects(this);
    FMaskSubCols = nullptr;
    FSheetNames = nullptr;
    ResetProgress(*this);
    FHPages->Pages.clear();
    FHPages->Settings = THLirnPageSettings{};
    FTitle.clear();
    FFilesFolder.clear();
    FRepFile.clear();
    FreeFormat(this, FRepFileFmt);
    if (services.ClearRunStyles) services.ClearRunStyles(this);
    FShowReport = true;
    FSheetName.clear();
    FDocOptions = TDocOptions{};
    FSheetKeyOptions = TDocOptions{};
    FSheetKeyTitleRowFirst = FSheetKeyTitleRowLast = 0;
    FSheetKeyThroughCounters = {0, 0};
    // Depends on FRepType, so the type must be set by now. A continued document skips this and
    // keeps the tags it has.
    ResetMarkupForType(this);
  }

  // 6. Always.
  part.FRowLimit = -1;
  FRowsWritten = 0;
  FHPages->Settings.PageWidth = PageWidthNotGiven;
  FCalcFieldKinds.clear();
  FPacks.clear();
  part.FPackVars.clear();
  part.FPacksOn = false;
  FReplaceRep = false;
  FSampleMode = false;
  part.FReplaceText.Text.clear();
  // Released before the registry is deleted below, as FRepFileFmt of a new document was above.
  FreeFormat(this, part.FReplaceText.Object);
  FDocOptions.View = -1;
  FDocOptions.Mirror = false;
  FDocOptions.BlackAndWhite = false;
  // The registry of compiled format strings goes with each report; a
  // continued document's file format was withdrawn from it above.
  delete FFormatRegistry;
  FFormatRegistry = nullptr;

  // 7. A new document counts its groups afresh.
  if (!FContinued) {
    FInterrupted = false;
    FMultiSheet = false;
    FWriterStage = 0;
    for (auto& list : FSheetWriterLists) list.clear();
    // Puts level 0 at 0 and the deeper levels at 1. A continued document skips this, so its group
    // numbers go on.
    UpdateGroupCounters(true, false);
  }

  // 8. What one part carries to the next goes unless a part continues.
  if (!continuePart) {
    // Deleting is right for the null pointer too, so a run that carried nothing needs no test.
    delete FPartCarry;
    FPartCarry = nullptr;
  }

  // 9. Default cell properties and row spans.
  part.FCellProps = DefaultCellProp;
  FRowSpanDefs.clear();
}

// Sets the tags and table attributes that go with FRepType. rtHExcel gets the general attributes
// without border=1, and rtFlatODS gets none. Without a current part only the title tag and the
// line break settings are set.
void ResetMarkupForType(TRF* run) {
  TReportPart* part = run->FCurPart;
  run->FTitleTag.clear();
  if (part) {
    part->FHeadTag.clear();
    part->FBodyTag.clear();
    if (run->FRepType == rtHExcel)
      part->FTableAttrs = "style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black";
    else if (run->FRepType == rtFlatODS)
      part->FTableAttrs.clear();
    else
      part->FTableAttrs =
          "style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black";
  }
  const TLirnServices& services = LirnServices();
  if (!services.GetLineBreakMarkup) MissingService("GetLineBreakMarkup");
  // The hook fills three fields of the run, which EscapeOutText and the writing of cells go by; a
  // change of type without this call would leave those of the old type.
  services.GetLineBreakMarkup(run, run->FEscapeCells, run->FLineBreakMarkup, run->FBlankAsNbsp);
}

// FCurPart and the four pointers into it must change together, so the part is switched here and
// not by assigning FCurPart. FCurCol and FCurGroupBy are not touched: the caller sets them, or
// they still point into the former part.
void TRF::SetCurPart(TReportPart* part) {
  FCurPart = part;
  FCurCols = part ? &part->FCols : nullptr;
  FCurGroupBys = part ? &part->FGroupBys : nullptr;
  FCurMarks = part ? &part->FMarks : nullptr;
  FCurUnionCols = part ? &part->FUnionCols : nullptr;
}

// Clears the row counters of every level. Level 0 is set to 0 by reset, which wins over increment,
// or raised by one; with neither flag it keeps its number. Deeper levels go back to 1 on each
// call: after a reset and three increments level 0 stands at 3 and level 1 at 1.
void TRF::UpdateGroupCounters(bool reset, bool increment) {
  if (!FCurGroupBys) return;
  for (int i = 0; i < FCurGroupBys->Count(); ++i) {
    TGroupBy* level = FCurGroupBys->GetItem(i);
    level->RowCounters.fill(0);
    level->HasExistRows = level->HasVisibleRows = false;
    if (i > 0) {
      level->GroupNums.fill(1);
    } else if (reset) {
      level->GroupNums.fill(0);
    } else if (increment) {
      for (std::int32_t& number : level->GroupNums) ++number;
    }
  }
}

// True means that the alias was a letter naming a source of the part by position: "B" is the
// second one. False does not mean "not found": source then holds what the lookup by alias gave and
// has to be looked at. With a single source in the part, "B" is looked up as an alias.
bool TRF::FindData(const std::string& alias, TLirnData*& source) {
  const std::int32_t partSources = FCurPart ? FCurPart->FDatas.Count() : 0;
  if (alias.size() == 1) {
    // Upper-case letters only: "b" is an alias, not the second source.
    const int position = static_cast<unsigned char>(alias[0]) - 'A';
    if (position >= 0 && position < partSources) {
      source = FCurPart->FDatas.GetItem(position);
      return true;
    }
  }
  source = FDatas.FindByAlias(alias);
  return false;
}

// ---- Messages ------------------------------------------------------------------

void TRF::WriteOutLine(const std::string& text) {
  if (!FOutFile) {
    // Created anew at the first message; later names keep writing here.
    StringToFile(FOutFileName, std::string());
    // fmOpenWrite opens an existing file, which is why an empty one was written just above. A
    // failure to open or to write leaves here as EInOutError.
    try {
      FOutFile = std::make_unique<TFileStream>(FOutFileName, fmOpenWrite);
    } catch (const Exception& e) {
      throw EInOutError(e.Message());
    }
    FOutOpen = true;
  }
  const std::string line = text + '\n';
  try {
    FOutFile->WriteBuffer(line.data(), static_cast<Int64>(line.size()));
  } catch (const Exception& e) {
    throw EInOutError(e.Message());
  }
}

// Hands the text to the listener, then to the -Out file, then to the screen, so the first two get
// it even when the screen is off. newLine false joins the text to the last line on the screen; in
// the file it still becomes a line of its own.
void TRF::Mes(const std::string& text, bool show, bool newLine) {
  if (FOnMessage) FOnMessage(text);
  if (!FOutFileName.empty()) WriteOutLine(text);
  if (!FMesToScreen) return;
  if (newLine || FMesLines.empty())
    FMesLines.push_back(text);
  else
    FMesLines.back() += text;
  FMesDirty = true;
  // A window already shown is refreshed by the same measure as for messages
  // it does not show: at most once per interval, however many come.
  if (show && !(Visible() && reMes->Visible())) ShowMesWindow();
  else if (Visible() && GetTickCount64() - FMesRefreshTick >= MesRefreshMs) RefreshMesMemo();
}

// Appends just what the memo lacks: the rest of the last line it shows, then the later lines. With
// "ab" shown, after "cd" was joined to it and "ef" added, the memo gets "cd", a line break and
// "ef". This holds only while lines are added or the last one grows; a change in an earlier line
// would not appear.
void TRF::RefreshMesMemo() {
  if (FMesDirty) {
    FMesDirty = false;
    std::string more;
    if (FMesShownLines > 0) more = FMesLines[FMesShownLines - 1].substr(FMesShownTail);
    for (size_t i = FMesShownLines; i < FMesLines.size(); ++i) {
      if (i) more += "\r\n";
      more += FMesLines[i];
    }
    FMesShownLines = FMesLines.size();
    FMesShownTail = FMesLines.empty() ? 0 : FMesLines.back().size();
    // Follows the text appended, so that the end of the memo is known without reading the control
    // back.
    FMesMemoLength += static_cast<std::int32_t>(more.size());
    reMes->AppendText(more);
  }
  // Counted from the end of the refresh: the next one waits for 100 ms of
  // other work however long this one took.
  FMesRefreshTick = GetTickCount64();
}

// Repaint draws at once; a run busy with a key would leave an ordinary paint request waiting.
void TRF::reMesChange(TObject*) { reMes->Repaint(); }

void TRF::ShowMesWindow() {
  reMes->SetVisible(true);
  Show();
  RefreshMesMemo();
}

void TRF::ColorLastLine(const std::vector<std::int32_t>& lengths,
                        const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) {
  // Messages may still be waiting for their interval; bringing them in first makes FMesMemoLength
  // the end of the last line.
  RefreshMesMemo();
  const std::int32_t end = FMesMemoLength;
  std::int32_t segmentEnd = end;
  for (const std::int32_t length : lengths) {
    reMes->SetSelStart(std::max(0, segmentEnd - length));
    reMes->SetSelLength(std::min(length, segmentEnd));
    segmentEnd = std::max(0, segmentEnd - length);
  }
  reMes->SetSelStart(end);
  reMes->SetSelLength(0);
}

// The counters must go with the lines: RefreshMesMemo would otherwise look up the last shown line
// in an empty list.
void TRF::ClearMes() {
  FMesLines.clear();
  FMesDirty = false;
  FMesShownLines = FMesShownTail = 0;
  FMesMemoLength = 0;
  reMes->SetText("");
}

void TRF::ListVars() {
  // The empty message opens a new line on the screen, and the heading is then joined to it.
  Mes("", false, true);
  Mes("СПИСОК ПЕРЕМЕННЫХ:", false, false);
  if (!FPars) return;
  const TDefs& defs = FPars->Defs;
  for (int i = 0; i < defs.Count(); ++i) {
    const TDef* def = defs.GetItem(i);
    Mes("\"" + def->Name + "\" = \"" + def->Value + "\"", false, true);
  }
}

void TRF::ExitActions() {
  if (FExitListVars) ListVars();
  if (!FExitPause) return;
  const bool stopped = FStopped;
  // A stopped run would end the pause at its first test, so the flag is lifted for the pause and
  // put back afterwards for those who still need to see that the run was stopped.
  FStopped = false;
  LirnPause(this, true, true);
  FStopped = stopped;
}

// Waits for a key, a stop or the end of the application. Without force it waits only if pauses are
// on and the run is attended. FKeyPressed is set by FormKeyPress, which can run only because
// ProcessMessages is called in the loop.
void LirnPause(TRF* run, bool force, bool prompt) {
  if (!force && (!run->FPausesOn || run->FUnattended)) return;
  if (prompt) {
    run->Mes("", true, true);
    run->Mes("ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...", true, false);
  }
  // Cleared just before the wait, so that a key pressed during earlier work does not end it.
  run->FKeyPressed = false;
  // Without a window no key could arrive, and the loop might never end.
  if (!run->Visible()) return;
  run->RefreshMesMemo();
  const std::uint64_t start = GetTickCount64();
  while (!run->FKeyPressed && !run->FStopped && !Application->Terminated()) {
    Sleep(PauseStepMs);
    Application->ProcessMessages();
  }
  // Time spent waiting is added up apart from the work: a key pressed after 250 ms is noticed at
  // about 300, and about 300 is added.
  if (run->FPars) run->FPars->PauseMs += static_cast<std::int64_t>(GetTickCount64() - start);
}

// ---- Window events -------------------------------------------------------------

void TRF::FormKeyPress(TObject*, char&) { FKeyPressed = true; }

// Three cases: a running report is asked to stop and the window stays, a modal pause is answered
// with mrCancel, and for a run already stopped the action is left alone, so the window closes. The
// Close in StopCallback counts on the last.
void TRF::FormClose(TObject*, TCloseAction& action) {
  // A run is never freed under its own feet: closing during the run only
  // asks it to stop after the current key.
  if (!FStopped && !FModalPause) {
    action = caNone;
    FStopped = true;
    LirnRunFailed = true;
  } else if (FModalPause) {
    SetModalResult(mrCancel);
  }
  FModalPause = false;
}

// ---- Arguments -----------------------------------------------------------------

std::string TRF::GetParText(std::int32_t index) const {
  return FPars ? FPars->GetRawText(index) : std::string();
}

// Two steps: GetText puts in the substitutions meant for a format, then EvalArgText evaluates the
// result as a format string.
std::string TRF::EvaluatedText(std::int32_t index) {
  return EvalArgText(FPars ? FPars->GetText(index, suFormat) : std::string());
}

// A list given to the run from elsewhere is used as it is; one is created, and owned, only when
// there is none. After this call FPars is not null.
TLirnPars& TRF::EnsurePars() {
  if (!FPars) {
    FOwnedPars = std::make_unique<TLirnPars>(&KeyHandlers, this);
    FPars = FOwnedPars.get();
  }
  return *FPars;
}

// An empty text returns before the hook is asked for, so it works without the service. The table
// width is that of the first page, or 10 while there are no pages.
std::string TRF::EvalArgText(const std::string& text, bool sqlText) {
  if (text.empty()) return text;
  const TLirnServices& services = LirnServices();
  if (!services.EvalFormatString) MissingService("EvalFormatString");
  const std::int32_t tableWidth = FHPages->Count() > 0 ? FHPages->Pages[0].Width : 10;
  return services.EvalFormatString(this, text, FHPages->Settings.PageWidth, tableWidth, 10,
                                   sqlText ? evalSQLText : 0, -1, false, false);
}

// Like EvalArgText, but values that come from data stay marked in the result. The marks have to be
// used or taken off with WithoutDataMarks before the text is shown or compared.
std::string TRF::EvalMarkedText(const std::string& text) {
  if (text.empty()) return text;
  const TLirnServices& services = LirnServices();
  if (!services.EvalFormatString) MissingService("EvalFormatString");
  const std::int32_t tableWidth = FHPages->Count() > 0 ? FHPages->Pages[0].Width : 10;
  return services.EvalFormatString(this, text, FHPages->Settings.PageWidth, tableWidth, 10,
                                   evalMarkData, -1, false, false);
}

// Moves first and reads then, so the cursor is left on the argument just read, and repeated calls
// walk through the arguments of a key.
void TRF::NextArg(std::string& text) {
  SkipArgs(1);
  text = EvaluatedText(FPars ? FPars->Cursor : -1);
}

// Leaves the cursor alone; offset 1 is the argument NextArg would give next.
void TRF::PeekArg(std::string& text, std::int32_t offset) {
  text = EvaluatedText(FPars ? FPars->Cursor + offset : -1);
}

void TRF::NextArgRaw(std::string& text, TSubstUse use, TValueOrigin* origin) {
  SkipArgs(1);
  // Set before the read, so that the caller has a defined origin even when the run has no
  // arguments.
  if (origin) *origin = voScript;
  text = FPars ? FPars->GetText(FPars->Cursor, use, origin) : std::string();
}

void TRF::NextMarkedArg(std::string& text) {
  NextArgRaw(text, suMarked);
  text = EvalMarkedText(text);
}

TValueOrigin TRF::NextPlainArg(std::string& text) {
  std::string written;
  NextArgRaw(written, suMarked);
  return PlainOfMarked(written, text);
}

TValueOrigin TRF::PlainOfMarked(const std::string& written, std::string& text) {
  const std::string evaluated = EvalMarkedText(written);
  text = WithoutDataMarks(evaluated);
  // Data is reported if marks remain or if evaluation changed the text. A changed text cannot be
  // shown to be the script's own words, so it is taken as data. Both sides are compared without
  // marks, or the marks alone would count as a change.
  return OriginOf(HasSQLData(evaluated) || text != WithoutDataMarks(written));
}

// Judges by the same rule without marks: the value is data if the substitution says so or if
// evaluation changed the text.
TValueOrigin TRF::NextArgOrigin(std::string& text) {
  TValueOrigin took = voScript;
  NextArgRaw(text, suFormat, &took);
  const std::string written = text;
  text = EvalArgText(written);
  return OriginOf(took != voScript || text != written);
}

// Tells whether a backslash in a plain SQL literal is text or an escape. The answer is sought in
// the cheapest place first: the server kind, then the setting held by the connection, then a
// query. What cannot be found out is pbUnknown, and the caller decides what to do with it.
TPlainBackslashes TRF::PlainLiteralBackslashes() {
  if (ServerKind == dbkMSS || ServerKind == dbkORA) return pbText;
  try {
    std::unique_ptr<TDataSet> dataSet(NewReportQueryDataSet(this));
    if (!dataSet) return pbUnknown;
    // The link holds the setting as the server reported it, which the
    // server does anew after every statement that changes it, once the
    // statement's rows are read: the link reads a pending reading's rest
    // first, so the setting is the one the next statement meets.
    if (TIntfRef<IConnectionRef> link = IntfOf<IConnectionRef>(dataSet.get())) {
      if (auto* connection = dynamic_cast<TZConnection*>(link->GetConnection())) {
        const std::string reported = connection->ServerParameter("standard_conforming_strings");
        if (!reported.empty()) return SameText(reported, "on") ? pbText : pbEscape;
      }
    }
    TIntfRef<IQueryControl> query = IntfOf<IQueryControl>(dataSet.get());
    if (!query) return pbUnknown;
    // Reached when the link is not a TZConnection or its connection reported no value.
    query->SetSQLText("select current_setting('standard_conforming_strings')");
    dataSet->Open();
    if (dataSet->FieldCount() == 0 || dataSet->Eof()) return pbUnknown;
    return SameText((*dataSet->Fields())[0]->AsString(), "on") ? pbText : pbEscape;
  } catch (const Exception&) {
    return pbUnknown;
  }
}

// The SQL use is told twice, to the substitution by suSQL and to the evaluation by the flag; the
// two have to go together.
void TRF::NextSQLArg(std::string& text) {
  NextArgRaw(text, suSQL);
  text = EvalArgText(text, true);
}

// Added in 64 bits and then clamped, so a huge count cannot wrap round. A negative count steps
// back, at most to -1, the place before the first word. The end of the list is not tested here.
void TRF::SkipArgs(std::int32_t count) {
  if (!FPars) return;
  const std::int64_t cursor = static_cast<std::int64_t>(FPars->Cursor) + count;
  FPars->Cursor = static_cast<std::int32_t>(std::clamp<std::int64_t>(cursor, -1, INT32_MAX));
}

// ---- Report type ---------------------------------------------------------------

void TRF::SetRepType(TRepType type) {
  // The type also decides the unit of widths: characters for rtNone and rtText, twips for the
  // others. RepTypeDefs is indexed by the type, so its rows must stand in the order of TRepType.
  // Without arguments the two variables are not set.
  FRepType = type;
  FWidthDefaultUnit = muChar;
  FWidthUnit = type == rtNone || type == rtText ? muChar : muTwip;
  if (!FPars) return;
  const TPropRepType& row = RepTypeDefs[static_cast<size_t>(type)];
  FPars->Defs.SetVar("RepFormat", row.FormatName, vkSystem, true);
  FPars->Defs.SetVar("RepExt", row.Ext, vkSystem, true);
}

void TRF::AddDefaultFont() {
  const TLirnServices& services = LirnServices();
  if (services.FindOrAddTextSize)
    services.FindOrAddTextSize(this, FDefFontName, FDefFontSize, FDefFontStyle, false, true);
}

// Goes by FRepType, so it must be called again after the type changes.
void TRF::SetUnitsMode() { FGraphicUnits = FRepType == rtNone || FRepType == rtText ? 0 : 1; }

// Types other than rtRTF share the HTML escaping, with the line break markup and the blank setting
// that ResetMarkupForType obtained.
void TRF::EscapeOutText(std::string& out, const std::string& text) {
  const TLirnServices& services = LirnServices();
  if (FRepType == rtRTF) {
    if (!services.RTFEscapeText) MissingService("RTFEscapeText");
    services.RTFEscapeText(out, text);
  } else {
    if (!services.HTMLEscapeText) MissingService("HTMLEscapeText");
    services.HTMLEscapeText(out, text, FLineBreakMarkup, FBlankAsNbsp);
  }
}

// ---- Hot column arguments ------------------------------------------------------

void ParseHotArgs(TRF* run, bool colOrder) {
  // Looks at the next argument without taking it and registers its items that hold '~'. Zeroing
  // the count first makes BindHotArgsToKey do nothing for a list without them. For the plain list
  // a,b~,c~,d the field of b~ gets PrevPlain "a", that of c~ is marked FollowOn, and the count is
  // 2.
  run->FHotRefCount = 0;
  std::string list;
  run->PeekArg(list, 1);
  if (list.find('~') == std::string::npos) return;
  const TLirnServices& services = LirnServices();
  if (!services.AddSpecField) MissingService("AddSpecField");
  std::string plain;
  bool afterReference = false;
  int pos = 1;
  std::int32_t group = 0;
  bool more = true;
  while (more) {
    std::string item;
    if (colOrder) {
      std::int32_t from = 0, to = 0, cross = 0;
      if (!NextColSpec(item, group, from, to, cross, list, pos)) break;
    } else {
      more = NextEscapedItem(item, list, pos, ',');  // false with the last item
    }
    if (item.find('~') == std::string::npos) {
      plain = item;
      afterReference = false;
      continue;
    }
    TSpecField* field = services.AddSpecField(run, item);
    field->KeyStamp = 0;
    field->FollowOn = afterReference;
    // Left unset for a reference that follows another: its place is given by FollowOn and the
    // field before it.
    if (!afterReference) field->PrevPlain = plain;
    afterReference = true;
    ++run->FHotRefCount;
  }
}

void BindHotArgsToKey(TRF* run) {
  // Stamps the fields that ParseHotArgs has just added, which are the last FHotRefCount of the
  // list: with 5 fields and a count of 2 they are numbers 3 and 4. It must run before other fields
  // are added.
  if (run->FHotRefCount <= 0 || !run->FCurPart || !run->FCurPart->FSpecFields || !run->FPars)
    return;
  const TLirnPars& pars = *run->FPars;
  if (pars.HistoryTop < 0 || pars.HistoryTop >= static_cast<int>(pars.History.size())) return;
  const std::int32_t flags = pars.History[static_cast<size_t>(pars.HistoryTop)].Flags;
  TSpecFields& fields = *run->FCurPart->FSpecFields;
  const int first = std::max(0, fields.Count() - run->FHotRefCount);
  for (int i = first; i < fields.Count(); ++i) fields.GetItem(i)->KeyStamp = flags;
}

// Null stands for an empty text and is no failure. What is returned goes back through
// ReleaseFormatString.
TFormatCommands* CompileFormatString(TRF* run, const std::string& text, bool markup,
                                     bool altEscape) {
  if (text.empty()) return nullptr;
  const TLirnServices& services = LirnServices();
  if (!services.ParseFormatString) MissingService("ParseFormatString");
  return services.ParseFormatString(run, text, markup, altEscape);
}

TFormatCommands* CompileMarkedFormat(TRF* run, const std::string& text) {
  if (text.empty()) return nullptr;
  const TLirnServices& services = LirnServices();
  if (!services.ParseMarkedFormat) MissingService("ParseMarkedFormat");
  return services.ParseMarkedFormat(run, text);
}

// Accepts null and leaves null, so a field can be released again without harm.
void ReleaseFormatString(TRF* run, TFormatCommands*& format) {
  if (format && LirnServices().FreeFormat) LirnServices().FreeFormat(run, format);
  format = nullptr;
}

// "+" appends after a blank and "=" replaces; any other mode leaves target as it was.
void ApplyTagValue(std::string& target, const std::string& mode, const std::string& text) {
  if (mode == "+")
    target += " " + text;
  else if (mode == "=")
    target = text;
}

// ---- Running a key script ---------------------------------------------------------

namespace {

// While a run lasts, the user's «Нет» to the question whether to wait on
// for the server stops the run as "Прервать" does: the statement given up
// ends the run quietly, not as an error of its key.
class TStopOnGivingUp {
public:
  // Setting a null question hands back the one in force, which is kept for the destructor. The new
  // question asks a copy of it and, where there was none, goes on waiting. It holds the bare run
  // pointer, so the guard must end before the run does.
  explicit TStopOnGivingUp(TRF* run) : previous_(zdb::SetStallQuestion(nullptr)) {
    zdb::SetStallQuestion([run, ask = previous_](int seconds) {
      const bool waitOn = !ask || ask(seconds);
      if (!waitOn) run->FStopped = true;
      return waitOn;
    });
  }
  ~TStopOnGivingUp() { zdb::SetStallQuestion(std::move(previous_)); }
  TStopOnGivingUp(const TStopOnGivingUp&) = delete;
  TStopOnGivingUp& operator=(const TStopOnGivingUp&) = delete;

private:
  zdb::TZStallQuestion previous_;
};

}  // namespace

// Sets up the run, executes the script and says whether it came to its end; a run ended by an
// exception gives false. SetRepType comes early because SetUnitsMode and ResetRunState read the
// type, and EnsurePars earlier still because SetRepType stores variables in the arguments.
bool RunLirn(TRF* run, const std::string& source, bool prepare) {
  TLirnPars& pars = run->EnsurePars();
  run->SetRepType(rtText);
  // Must follow SetRepType, which writes the table's own extension into the same variable.
  pars.Defs.SetVar("RepExt", "TXT", vkSystem, true);
  pars.Defs.SetVar("LastErrText", "", vkSystem, true);
  run->SetUnitsMode();
  run->FPausesOn = true;
  run->ResetRunState();
  TLirnExecCallbacks callbacks;
  callbacks.PrepareFailed = &PrepareErrorCallback;
  callbacks.UnknownKey = &UnknownKeyCallback;
  callbacks.TraceKey = &TraceKeyCallback;
  callbacks.Stopped = &StopCallback;
  callbacks.RunException = &RunExceptionCallback;
  bool unknownMet = false;
  bool completed = false;
  // Lives to the end of the function, so the former question is put back however the run ends.
  const TStopOnGivingUp stopOnGivingUp(run);
  try {
    completed = ExecuteKeys(run->FScriptText, &KeyHandlers, run, prepare, pars, callbacks,
                            run->FDebug, run->FStopped, unknownMet, run->FPrepareTime, source);
  } catch (const EAbort&) {
    // The error that ended the run has been reported.
  } catch (const Exception& e) {
    // Reporting the error failed itself: the -Out file cannot be written.
    // The window shows it instead, so the run never ends without a word.
    LirnRunFailed = true;
    // Mes writes to the file before the screen, so with the name left in place it would throw
    // again before a line reached the window.
    run->FOutFileName.clear();
    run->FMesToScreen = true;
    run->Mes(Format(LirnErrorTexts[recGeneralError], {Variant(e.Message())}), true, true);
  }
  if (completed) FinishRun(run, pars, unknownMet);
  return completed;
}

// The exit actions are left out of a test; a test stops for a key only if it met an unknown key,
// so that the messages can be read.
void FinishRun(TRF* run, TLirnPars& pars, bool unknownMet) {
  if (!run->FOnSuccessText.empty() && run->FShowInfo) run->Mes(run->FOnSuccessText, true, true);
  if (!pars.TestMode && run->FExitActionsOn) run->ExitActions();
  if (pars.TestMode && unknownMet) LirnPause(run, true, true);
}

void PrepareErrorCallback(TRF* run, TLirnPars& pars) {
  // The last error recorded is the one reported; the general text serves when preparation failed
  // without recording any.
  const std::string text = pars.Errs.empty() ? "Ошибка подготовки скрипта!" : pars.Errs.back().Text;
  if (run->FOnError) run->FOnError(pars.Errs.empty() ? recNoPrepareScript : pars.Errs.back().Code, text);
  else run->Mes(text, true, true);
  if (!pars.TestMode) LirnPause(run, false, true);
  LirnRunFailed = true;
}

void UnknownKeyCallback(TRF* run, std::int32_t, const std::string& word) {
  LirnError(run, recNoKnowKey, {Variant(word)}, true);
  LirnRunFailed = true;
}

namespace {

constexpr int TraceArgLimit = 40;
constexpr int TraceLineLimit = 70;

// The key word at the cursor and its arguments, each cut to 40 characters
// with its line breaks as blanks, the whole cut to 70. The password of -DB
// (its third argument) is never written.
std::string TraceKeyText(const TLirnPars& pars, std::int32_t& keyLength) {
  std::string line = pars.GetText(pars.Cursor);
  keyLength = Len(line);
  const TLirnPar* key = pars.GetPar(pars.Cursor);
  // The index of the password: with -DB at 7 it is 10. For other keys it is -1, which the loop
  // never reaches.
  const std::int32_t hidden = key && key->Kind == 0 && key->Key == keyDB ? pars.Cursor + 3 : -1;
  for (std::int32_t i = pars.Cursor + 1; i < pars.Count() && pars.GetPar(i)->Kind < 0; ++i) {
    std::string arg = i == hidden ? std::string("***") : pars.GetText(i);
    if (Len(arg) > TraceArgLimit) arg.resize(TraceArgLimit);
    std::replace_if(arg.begin(), arg.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // An empty argument is written as a pair of quotes, or it could not be seen in the line.
    line += " " + (arg.empty() ? std::string("\"\"") : arg);
    if (Len(line) > TraceLineLimit) {
      line.resize(TraceLineLimit);
      break;
    }
  }
  return line;
}

void ShowTraceWindow(TRF* run) {
  if (!run->Visible()) run->ShowMesWindow();
}

}  // namespace

// Called before a key runs. The first call writes the heading; later ones first add the time the
// previous key took, then write the line of the next key.
void TraceKeyCallback(TRF* run) {
  TLirnPars& pars = *run->FPars;
  const bool show = run->FShowKeyMes;
  if (run->FTraceFirst) {
    run->Mes("==> Отладочная информация.", show, true);
    run->Mes("==> Количество слов: " + std::to_string(pars.Count()), show, true);
    if (run->FStepMode) {
      ShowTraceWindow(run);
      run->Mes("", show, true);
      run->Mes("==> РЕЖИМ ПОШАГОВОГО ВЫПОЛНЕНИЯ!\r\nНажимайте любую клавишу перед выполнением ключа.",
               show, false);
    }
    run->FTraceFirst = false;
  } else {
    // Subtracting unsigned 32-bit ticks gives the right time even when the counter wraps: from
    // 4294967040 to 100 it gives 356.
    const std::string elapsed =
        ". " + std::to_string(static_cast<std::int32_t>(GetTickCount() - static_cast<std::uint32_t>(run->FTraceTick))) + "мс";
    // Appended to the previous trace line when nothing was written since.
    run->Mes(elapsed, show, run->MesLineCount() != run->FTraceLineCount);
  }
  std::int32_t keyLength = 0;
  const std::string text = TraceKeyText(pars, keyLength);
  run->FTraceKeyLen = keyLength;
  std::string number = std::to_string(pars.Cursor);
  // Padded to 5 places, so that the key words stand in one column.
  if (number.size() < 5) number.resize(5, ' ');
  run->Mes("==> " + number + " " + text, show, true);
  run->FTraceArgsLen = Len(text) - keyLength;
  // Taken after the line is written; if it is unchanged at the next call, the elapsed time can be
  // joined to this line.
  run->FTraceLineCount = run->MesLineCount();
  if (run->FStepMode) {
    ShowTraceWindow(run);
    LirnPause(run, true, false);
  }
  // Taken last, so that waiting in step mode does not count as time of the key.
  run->FTraceTick = static_cast<std::int32_t>(GetTickCount());
}

void StopCallback(TRF* run) {
  if (!(run->FPars && run->FPars->TestMode) && run->FExitActionsOn) run->ExitActions();
  // ExitActions has put FStopped back, so for a stopped run FormClose lets this close go through.
  run->Close();
}

namespace {

// Whether the failure being handled (the callback runs in its handler) is a
// statement whose answer the user stopped waiting for.
bool HandlingAWaitGivenUp() {
  // The exception is thrown again inside this function just to learn its type. Outside a handler
  // there is none and the answer is false, as it is for one not derived from std::exception.
  const std::exception_ptr failure = std::current_exception();
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return IsGivenUp(error);
  } catch (...) {
  }
  return false;
}

}  // namespace

void RunExceptionCallback(TRF* run, const std::string& message) {
  // A statement the user gave up is his stop: the run ends as stopped, with
  // no document and no error naming the statement.
  if (HandlingAWaitGivenUp()) {
    // Set so that the rest of the run sees an ordinary stop. Returning here skips both the writing
    // of pages and the error message.
    run->FStopped = true;
    return;
  }
  // What was built so far is written out; a failure there changes nothing
  // of the error being reported. A document -RepOpen could not open was
  // saved whole before: written out again it would keep its head and end
  // alone.
  const auto& flush = LirnServices().FlushPages;
  if (flush && run->FUnopenedRepFile.empty()) {
    // Writing comes before the report of the error, and a failure in it is dropped so that the
    // first error is the one the user sees.
    try {
      flush(run, true);
    } catch (const Exception&) {
    }
  }
  LirnError(run, recGeneralError, {Variant(message)}, false);
}

void SetVarByFormula(TRF* run, const std::string& name, const std::string& expression,
                     bool fromData) {
  Variant value;
  EvalFormula(value, run, expression);
  TDefs& defs = run->EnsurePars().Defs;
  // Judged from the words of the expression, not from its value, and before SetVar: a formula that
  // reads the variable it sets must see the old origin.
  const bool data = fromData || FormulaReadsData(defs, expression);
  defs.SetVar(name, VarToStr(value), vkUser, true, OriginOf(data));
}

namespace {

// Words of formulas that read nothing but their arguments: operators,
// constants and routines of texts, numbers and the clock.
bool IsPureFormulaWord(const std::string& lower) {
  // Words must be given in lower case. A word missing here merely makes a result count as data,
  // but a word that reads variables, files or fields must not be added, or its result would pass
  // for text of the script.
  static const char* const words[] = {
      "and", "or", "not", "xor", "div", "mod", "shl", "shr", "true", "false", "nil", "chr",
      "ord", "copy", "length", "pos", "uppercase", "lowercase", "ansiuppercase",
      "ansilowercase", "trim", "trimleft", "trimright", "inttostr", "strtoint", "floattostr",
      "strtofloat", "format", "concat", "stringreplace", "quotedstr", "abs", "round", "trunc",
      "frac", "int", "sqrt", "max", "min", "date", "now", "time", "formatdatetime",
      "datetostr", "strtodate", "formatfloat", "leftstr", "rightstr", "midstr",
      "stringofchar", "ifthen", "rfreplaceall", "rfignorecase"};
  return std::find(std::begin(words), std::end(words), lower) != std::end(words);
}

bool IsFormulaWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

// Scans the words of the expression and answers true at the first that may read data, so doubt
// counts as data. Copy('abc', 1, 2) gives false. VarVal('X') gives false if X does not exist or
// has the script's origin; VarVal with anything but one literal gives true.
bool FormulaReadsData(const TDefs& defs, const std::string& expression) {
  const std::string& e = expression;
  size_t i = 0;
  // The name of a literal VarVal('NAME') or VarExist('NAME') argument.
  const auto literalArgument = [&e](size_t from, std::string& name) {
    size_t at = e.find_first_not_of(" \t\r\n", from);
    if (at == std::string::npos || e[at] != '(') return false;
    at = e.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos || e[at] != '\'') return false;
    const size_t close = e.find('\'', at + 1);
    if (close == std::string::npos) return false;
    name = e.substr(at + 1, close - at - 1);
    // The closing bracket must follow, so an argument such as 'A' + B, or one with a doubled
    // apostrophe, is not taken for a simple name.
    const size_t after = e.find_first_not_of(" \t\r\n", close + 1);
    return after != std::string::npos && e[after] == ')';
  };
  while (i < e.size()) {
    const char c = e[i];
    if (c == '\'') {
      const size_t close = e.find('\'', i + 1);
      if (close == std::string::npos) return false;
      i = close + 1;  // a doubled apostrophe is two literals side by side
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '#' || c == '$') {
      // Hexadecimal digits are passed over with the number, so the letters of $FF or 1E5 are not
      // read as a word.
      ++i;
      while (i < e.size() && std::isxdigit(static_cast<unsigned char>(e[i]))) ++i;
    } else if (IsFormulaWordChar(c)) {
      size_t end = i;
      while (end < e.size() && IsFormulaWordChar(e[end])) ++end;
      const std::string word = LowerCase(e.substr(i, end - i));
      i = end;
      if (IsPureFormulaWord(word)) continue;
      std::string name;
      if ((word == "varval" || word == "varexist") && literalArgument(end, name)) {
        const TDef* def = defs.FindVar(name);
        if (!def || def->Origin == voScript) continue;
      }
      return true;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // Where the locale counts such a byte as a letter, the word branch takes it instead and also
      // answers true, for no listed word holds one.
      return true;  // a Cyrillic name
    } else {
      ++i;
    }
  }
  return false;
}

std::string PlainMarkupOfMarked(TRF* run, const std::string& marked, const std::string& place) {
  // Tests only the pieces marked as data; markup written in the script passes whatever it holds.
  // The marks come off last because this test needs them.
  const std::string refused = RefusedDataValue(marked, IsPlainMarkupWord);
  if (!refused.empty())
    LirnError(run, recGeneralError,
              {Variant("значение " + refused + " стоит " + place +
                       ", где из данных может быть только слово из букв, цифр, пробелов и знаков # . , % -; "
                       "разметку документа пишет только сам сценарий")},
              false);
  return WithoutDataMarks(marked);
}

// Puts the data values into sql in place, and returns normally only when that succeeded, so a
// caller may send the statement only after a return. The server's handling of backslashes is
// passed as a function, so it is looked up only when a value calls for it. A null run is allowed:
// the handling is then unknown and a refusal is thrown as EConvertError.
void GuardSQLText(TRF* run, std::string& sql) {
  TSQLRefusal refusal;
  const bool put = PutSQLData(
      sql, [run] { return run ? run->PlainLiteralBackslashes() : pbUnknown; }, refusal);
  if (put) return;
  const std::string text = "значение " + refusal.Name + " " + refusal.Reason + "; запрос не выполнен";
  if (!run) throw EConvertError(text);
  LirnError(run, recGeneralError, {Variant(text)}, false);
  // A run told to go on past errors still sends nothing.
  throw EAbort("");
}

QEL_RTTI(TReportPart) {}

QEL_RTTI(TReportParts) {}

// These names tie the form text to the class: reMes and the three event methods are found by them,
// so a rename has to be made in both places.
QEL_RTTI(TRF) {
  c.Field("reMes", &TRF::reMes);
  c.Method<&TRF::FormKeyPress>("FormKeyPress");
  c.Method<&TRF::FormClose>("FormClose");
  c.Method<&TRF::reMesChange>("reMesChange");
}

// The four fields describe one debt and are cleared together, so that no share is left behind
// without its flag.
void ForgetOwedCount(TReportPartData& part) {
  part.FProgressCountOwed = false;
  part.FProgressPreparedShare = 0;
  part.FProgressTotalShare = 0;
  part.FProgressPartCount = false;
}

}  // namespace qel
