/*
 * Handlers for report keys, which share state on the run and on its current part. A start handler
 * puts defaults in place, the handlers of its switches change them, and an end handler acts on the
 * result, so a switch counts only if it runs between the two. The build itself happens in the end
 * handler of RepBuild, while sample texts are written or stored at once. RegisterLirnBuildKeys
 * ties each key to its handlers.
 */
#include "report/engine/qelLirn_KeysBuild.h"

#include <string>

#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

// Each call takes the next argument of the key, so handlers must call it once per argument and in
// the order written.
std::string BuildKeyArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// Key words compare with ASCII letters upper-cased.
std::string BuildKeyWord(TRF* run) { return UpperStr(BuildKeyArg(run)); }

// No flag word reads as 0, the same as a word set by KeyFlagsZero.
std::int32_t CurrentFlags(TRF* run) {
  const std::int32_t* flags = CurrentKeyFlags(run);
  return flags ? *flags : 0;
}

// The part's replacement text-or-frame is emptied.
void ClearReplacement(TRF* run) {
  TTextObject& replacement = run->FCurPart->FReplaceText;
  // Both forms go together: KeyReplaceRepText fills Object and WriteSampleText fills Text, and a
  // leftover of one would stand beside the other.
  ReleaseFormatString(run, replacement.Object);
  replacement.Text.clear();
}

// ---- Build and samples ------------------------------------------------------------

void KeyRepBuild(TRF* run) { run->FContinueNext = false; }

// Overrides the default of KeyRepBuild; KeyRepBuildEnd then builds the part as not the last one.
void KeyNoLast(TRF* run) { run->FContinueNext = true; }

void KeyContinued(TRF* run) {
  const std::string word = BuildKeyWord(run);
  // Any other word, an empty one included, turns continuation off.
  run->FContinueNext = word == "ON" || word == "YES" || word == "TRUE";
}

// While a multi-sheet document is under way its file is fixed. The name's
// data values come marked, to stay names in their folder.
void KeyFile(TRF* run) {
  std::string name;
  run->NextArgRaw(name, suMarked);
  // Tested only after the argument is read, so an ignored name is still consumed.
  if (!run->FFilesFolder.empty()) return;
  ReleaseFormatString(run, run->FRepFileFmt);
  run->FRepFileFmt = CompileMarkedFormat(run, name);
  // A new name drops the earlier limit, so a limit has to be given after the name it belongs to.
  run->FRepFileLimit = 0;
}

void KeyFileLimit(TRF* run) { run->FRepFileLimit = StrToInt(BuildKeyArg(run)); }

void KeyOnSample(TRF* run) {
  // Cleared first, so that a NoExit given to an earlier sample does not keep this one from
  // stopping the run.
  run->FSampleNoExit = false;
  WriteSampleText(run, false);
}

void KeyOnSampleEnd(TRF* run) {
  if (!run->FSampleNoExit) run->FStopped = true;
}

void KeyNoExit(TRF* run) { run->FSampleNoExit = true; }

void KeySample(TRF* run) { WriteSampleText(run, true); }

void KeyReplaceRep(TRF* run) {
  run->FReplaceRep = BuildKeyWord(run) == "ONEMPTY";
  ClearReplacement(run);
}

void KeyReplaceRepText(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  // The old compiled text is released before Object is overwritten, or its handle would be lost.
  ClearReplacement(run);
  run->FCurPart->FReplaceText.Object = CompileFormatString(run, text, true);
}

void KeyColOrder(TRF* run) {
  ParseHotArgs(run, true);
  run->FColOrder = BuildKeyArg(run);
}

void KeyAddCols(TRF* run) { run->FCurPart->FAddCols = IsTrueWord(BuildKeyArg(run)); }

// ---- Composition ------------------------------------------------------------------

void KeyFlagsZero(TRF* run) { SetKeyFlags(run, 0); }

void KeyFlagsOne(TRF* run) { SetKeyFlags(run, 1); }

// The part's sources not marked to be kept are closed; every source is let go.
void ReleasePartSources(TRF* run) {
  TLirnDatas& sources = run->FCurPart->FDatas;
  const TLirnServices& services = LirnServices();
  // Sources are closed by index, so the list keeps its length until the loop is over. Without an
  // installed close service they are only dropped from the list.
  for (int i = 0; i < sources.Count(); ++i)
    if (!sources.GetItem(i)->Keep && services.CloseDataSource) services.CloseDataSource(run, i);
  sources.Clear();
}

void KeyRepNewEnd(TRF* run) {
  // Read before the run state is reset, so the reset cannot affect the choice below.
  const std::int32_t flags = CurrentFlags(run);
  run->FFirstPart = false;
  // A continued document keeps its earlier parts and gets a fresh current one. Otherwise the
  // current part alone survives and is reused.
  if (run->FContinuePart) {
    if (const auto& prepare = LirnServices().PrepareReport) prepare(run);
    run->SetCurPart(run->FParts->Add());
    run->ResetRunState();
    return;
  }
  run->FParts->DeleteAllBut(run->FCurPart);
  run->ResetRunState();
  // RepNewNoClose has set 1 here, and the surviving part then keeps its sources.
  if (flags != 0) return;
  ReleasePartSources(run);
}

void KeyAppend(TRF* run) { run->FAppend = true; }

void KeyUnderline(TRF* run) {
  std::int32_t interval = 0;
  // A first argument that is no number counts as 0, and the second is still read as the text.
  if (!TryStrToInt(BuildKeyArg(run), interval)) interval = 0;
  run->FCurPart->FUnderlineKind = interval;
  run->FCurPart->FUnderlineText = BuildKeyArg(run);
}

// The program's separators: the executor puts the decimal one back when the
// run ends; the thousand one stays for the rest of the program.
void KeySeparatorDecimal(TRF* run) {
  const std::string text = BuildKeyArg(run);
  // Only the first character counts: ", " sets a comma. An empty argument leaves the separator as
  // it was.
  if (!text.empty()) DefaultFormatSettings().DecimalSeparator = text[0];
}

void KeySeparatorThousand(TRF* run) {
  const std::string text = BuildKeyArg(run);
  if (!text.empty()) DefaultFormatSettings().ThousandSeparator = text[0];
}

void KeySepStr(TRF* run) { run->FSepStr = BuildKeyArg(run); }

void KeyStick(TRF* run) {
  const std::string word = BuildKeyWord(run);
  TReportPart& part = *run->FCurPart;
  if (word == "ALL") {
    part.FStick = false;
    part.FLineFeedsButTail = false;
  } else if (word == "TAIL") {
    part.FStick = false;
    part.FLineFeedsButTail = true;
  } else {
    // FLineFeedsButTail keeps its earlier value here; only ALL and TAIL set it.
    part.FStick = true;
  }
}

void KeyExit(TRF* run) { run->FStopped = true; }

void KeyTestMode(TRF* run) {
  // KeyFlagsOne has put 1 in the flags at the start of the key; Hidden, in any letter case, makes
  // it 0, and KeyTestEnd then turns test mode on without showing the window.
  if (CompareText(BuildKeyArg(run), "Hidden") == 0) SetKeyFlags(run, 0);
}

void KeyTestEnd(TRF* run) {
  const std::int32_t flags = CurrentFlags(run);
  run->EnsurePars().TestMode = true;
  if (flags == 1) run->ShowMesWindow();
}

}  // namespace

void KeyRepBuildEnd(TRF* run) {
  const std::uint32_t start = GetTickCount();
  auto cleanUp = [run, start] {
    if (const auto& freeProgress = LirnServices().FreeProgress) freeProgress(run);
    run->FContinuePart = false;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    run->FBuildTime += static_cast<std::int32_t>(GetTickCount() - start);
  };
  try {
    run->FCurPart->FLastPart = !run->FContinueNext;
    // The last build of a document closes its tables; a build that the
    // next part continues leaves them open for it.
    run->FCurPart->FClosePageTables = run->FCurPart->FLastPart;
    BuildReport(run);
    if (!run->FOnOkText.empty() && run->FShowInfo) {
      run->Mes("", true, true);
      run->Mes(run->FOnOkText, true, false);
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
}

void WriteSampleText(TRF* run, bool unconditional) {
  if (!unconditional &&
      UpperCase(run->EnsurePars().Defs.GetVarValue("SampleReport")) != "TRUE") {
    run->FPars->SkipKeyArgs();
    return;
  }
  const std::string text = BuildKeyArg(run);
  const std::string upperName = UpperCase(text);
  // The first frame whose name matches in any letter case wins, and nothing is written to the file
  // then.
  for (const TReportFrame& frame : run->FFrames) {
    if (UpperCase(frame.Name) != upperName) continue;
    run->FSampleMode = true;
    ClearReplacement(run);
    run->FCurPart->FReplaceText.Text = text;
    return;
  }
  InitRepFile(run);
  // A type already chosen is kept; only an unset one is taken from the file's extension.
  if (run->FRepType == rtNone) {
    TRepType type = RepTypeByExt(ExtractFileExt(run->FRepFile));
    if (type == rtExcel) type = rtHExcel;
    run->SetRepType(type);
    run->SetUnitsMode();
  }
  std::string content;
  if (run->FAppend && FileExists(run->FRepFile)) LoadFileToStr(content, run->FRepFile);
  // The whole file is rewritten: when appending, "ab" on disk and the sample "cd" give "abcd";
  // otherwise the sample replaces the old content.
  SaveStrToFile(run->FRepFile, content + text);
}

void RegisterLirnBuildKeys() {
  RegisterKeyHandlers(keyREPBUILD, &KeyRepBuild, &KeyRepBuildEnd);
  RegisterKeyHandlers(parRepBuildNoLast, &KeyNoLast, nullptr);
  RegisterKeyHandlers(parRepBuildContinued, &KeyContinued, nullptr);
  RegisterKeyHandlers(keyFILE, &KeyFile, nullptr);
  RegisterKeyHandlers(parFileLimit, &KeyFileLimit, nullptr);
  RegisterKeyHandlers(keyONSAMPLE, &KeyOnSample, &KeyOnSampleEnd);
  RegisterKeyHandlers(parNOEXIT, &KeyNoExit, nullptr);
  RegisterKeyHandlers(keySAMPLE, &KeySample, nullptr);
  RegisterKeyHandlers(keyReplaceRep, &KeyReplaceRep, nullptr);
  RegisterKeyHandlers(parReplaceRepText, &KeyReplaceRepText, nullptr);
  RegisterKeyHandlers(keyCOLORDER, &KeyColOrder, nullptr);
  RegisterKeyHandlers(parColOrderAddCols, &KeyAddCols, nullptr);
  RegisterKeyHandlers(keyREPNEW, &KeyFlagsZero, &KeyRepNewEnd);
  RegisterKeyHandlers(parRepNewNoClose, &KeyFlagsOne, nullptr);
  RegisterKeyHandlers(keyAPPEND, &KeyAppend, nullptr);
  RegisterKeyHandlers(keyUNDERLINE, &KeyUnderline, nullptr);
  RegisterKeyHandlers(keySeparatorDecimal, &KeySeparatorDecimal, nullptr);
  RegisterKeyHandlers(keySeparatorThousand, &KeySeparatorThousand, nullptr);
  RegisterKeyHandlers(keySEPSTR, &KeySepStr, nullptr);
  RegisterKeyHandlers(keyStick, &KeyStick, nullptr);
  RegisterKeyHandlers(keyNULL, &KeyMarkHotArgs, &KeyNullEnd);
  // Each kind of null has its own bit, so the kinds stay distinct in one word: 0x1 with 0x4 is
  // 0x5.
  RegisterKeyHandlers(parNullString, &KeySetFlag<0x1>, nullptr);
  RegisterKeyHandlers(parNullFloat, &KeySetFlag<0x2>, nullptr);
  RegisterKeyHandlers(parNullInteger, &KeySetFlag<0x4>, nullptr);
  RegisterKeyHandlers(parNullBoolean, &KeySetFlag<0x8>, nullptr);
  RegisterKeyHandlers(parNullDateTime, &KeySetFlag<0x10>, nullptr);
  RegisterKeyHandlers(keyEXIT, &KeyExit, nullptr);
  RegisterKeyHandlers(keyTest, &KeyFlagsOne, &KeyTestEnd);
  RegisterKeyHandlers(parTestMode, &KeyTestMode, nullptr);
}

namespace {
// Runs during static initialisation and passes RegisterLirnBuildKeys as a pointer, without calling
// it here.
[[maybe_unused]] const bool qelLirnKeysBuildRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysBuild", &RegisterLirnBuildKeys, nullptr});
}  // namespace

}  // namespace qel
