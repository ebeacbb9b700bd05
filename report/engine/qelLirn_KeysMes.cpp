#include "report/engine/qelLirn_KeysMes.h"

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

std::string MesArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

std::string MesRawArg(TRF* run, TSubstUse use = suFormat, TValueOrigin* origin = nullptr) {
  std::string text;
  run->NextArgRaw(text, use, origin);
  return text;
}

TDefs& MesDefs(TRF* run) { return run->FPars->Defs; }

void KeyVer(TRF* run) { run->FVersion = StrToFloatDot(MesArg(run)); }

void KeyWhatVer(TRF* run) { run->Mes(LirnVersionStr(), true, true); }

void KeyOnErr(TRF* run) { run->FPausesOn = UpperStr(MesArg(run)) == "PAUSE"; }

void KeyOnExit(TRF* run) {
  const std::string word = AnsiUpperCase(MesArg(run));
  const bool pause = word == "PAUSE";
  const bool listVars = word == "LISTVARS";
  run->FExitActionsOn = run->FExitPause = pause || listVars;
  run->FExitListVars = listVars;
}

void KeyListVars(TRF* run) { run->ListVars(); }

void KeyPause(TRF* run) { LirnPause(run, true, true); }

void KeyStop(TRF* run) {
  run->Hide();
  run->MesMemo()->SetVisible(true);
  run->FModalPause = true;
  run->RefreshMesMemo();
  const std::uint64_t start = GetTickCount64();
  run->ShowModal();
  run->FModalPause = false;
  if (run->FPars) run->FPars->PauseMs += static_cast<std::int64_t>(GetTickCount64() - start);
}

void KeySleep(TRF* run) {
  // A negative count would be some 49 days as the unsigned count it is.
  const std::int32_t ms = StrToIntDef(MesArg(run), 0);
  if (ms > 0) Sleep(static_cast<std::uint32_t>(ms));
}

void KeyDebug(TRF* run) {
  run->FDebug = true;
  run->FStepMode = false;
}

void KeyDebugMode(TRF* run) {
  run->FStepMode = EqualsUpper("STEPBYSTEP", MesArg(run));
  if (run->FStepMode) run->FMesToScreen = true;
}

void KeyOut(TRF* run) {
  run->FOutFileName = MesArg(run);
  run->FMesToScreen = false;
}

void KeyOutScreen(TRF* run) { run->FMesToScreen = true; }

void KeyOnDoing(TRF* run) { run->FOnDoingText = MesArg(run); }
void KeyOnTryExec(TRF* run) { run->FOnTryExecText = MesArg(run); }
void KeyOnSQL(TRF* run) { run->FOnSQLText = MesArg(run); }
void KeyOnFile(TRF* run) { run->FOnFileText = MesArg(run); }
void KeyOnOk(TRF* run) { run->FOnOkText = MesArg(run); }
void KeyOnSuccess(TRF* run) { run->FOnSuccessText = MesArg(run); }

void KeyOnPrepare(TRF* run) {
  run->FOnPrepareText = MesArg(run);
  run->FOnPrepareEnd = MesArg(run);
}

void KeyProgress(TRF* run) {
  run->FProgressDelay = static_cast<std::int32_t>(Trunc(StrToFloatDot(MesArg(run)) * 1000));
  run->FShowProgress = run->FProgressDelay >= 0;
}

void KeyCls(TRF* run) { run->ClearMes(); }

void KeyMes(TRF* run) { WriteKeyMessage(run, MesArg(run)); }

void KeyShowing(TRF* run) {
  const std::string word = AnsiUpperCase(MesArg(run));
  if (word == "MES") {
    run->FShowInfo = false;
    run->FShowKeyMes = true;
  } else if (word == "ONLYERR") {
    run->FShowInfo = run->FShowKeyMes = false;
  } else if (word == "ALL") {
    run->FShowInfo = run->FShowKeyMes = true;
  }
}

void KeyForm(TRF* run) {
  if (UpperStr(MesArg(run)) == "HIDE") run->Hide();
}

void KeyDef(TRF* run) {
  // Variables are substituted before the split, so the first comma the
  // script wrote separates the name from the value (a comma of a value of
  // data is the value's), and only the value is evaluated. The value reads
  // as the text it copies (a message kept quoted without its quoting); it
  // is the script's own text unless a value from data went into it, or its
  // evaluation made it something else (a command read a row, a variable or
  // a file).
  const std::string text = MesRawArg(run, suMarked);
  const size_t comma = FindOutsideData(text, ',');
  const std::string name = comma == std::string::npos ? std::string() : WithoutDataMarks(text.substr(0, comma));
  const std::string written = comma == std::string::npos ? text : text.substr(comma + 1);
  std::string value;
  const TValueOrigin origin = run->PlainOfMarked(written, value);
  MesDefs(run).SetVar(name, value, vkUser, true, origin);
}

void KeySet(TRF* run) {
  const std::string name = MesArg(run);
  std::string expression;
  const TValueOrigin origin = run->NextArgOrigin(expression);
  SetVarByFormula(run, name, expression, origin != voScript);
}

// The value takes the origin of what went into it: a message kept quoted
// stays so, and is not quoted a second time where it goes.
void KeyLet(TRF* run) {
  const std::string name = MesRawArg(run, suText);
  TValueOrigin origin = voScript;
  const std::string value = MesRawArg(run, suText, &origin);
  MesDefs(run).SetVar(name, value, vkUser, true, origin);
}

void KeySyn(TRF* run) {
  const std::string name = MesRawArg(run, suText);
  TValueOrigin origin = voScript;
  const std::string text = MesRawArg(run, suText, &origin);
  MesDefs(run).SetVar(AnsiUpperCase(name), text, vkSynonym, true, origin);
}

void KeyReplaceInVar(TRF* run) {
  TDef* def = MesDefs(run).FindVar(MesArg(run));
  if (!def) {
    run->SkipArgs(2);
    return;
  }
  std::string search, replacement;
  const TValueOrigin searchOrigin = run->NextPlainArg(search);
  const TValueOrigin replacementOrigin = run->NextPlainArg(replacement);
  // A message kept quoted is changed as it reads, and is data after.
  const bool quoted = def->Origin == voQuoted;
  const std::string before = def->PlainValue();
  const std::string value = ReplaceAll(before, search, replacement);
  if (value == before) return;
  // What data went into the value, or chose where it went, makes it data;
  // a value that was data stays so.
  if (quoted || searchOrigin != voScript || replacementOrigin != voScript) def->Origin = voData;
  def->Value = value;
}

}  // namespace

void WriteKeyMessage(TRF* run, const std::string& text) {
  run->Mes("", run->FShowKeyMes, true);
  run->Mes(text, run->FShowKeyMes, false);
}

void RegisterLirnMesKeys() {
  RegisterKeyHandlers(keyVER, &KeyVer, nullptr);
  RegisterKeyHandlers(keyWHATVER, &KeyWhatVer, nullptr);
  RegisterKeyHandlers(keyONERR, &KeyOnErr, nullptr);
  RegisterKeyHandlers(keyOnExit, &KeyOnExit, nullptr);
  RegisterKeyHandlers(keyListVars, &KeyListVars, nullptr);
  RegisterKeyHandlers(keyPAUSE, &KeyPause, nullptr);
  RegisterKeyHandlers(keySTOP, &KeyStop, nullptr);
  RegisterKeyHandlers(keySleep, &KeySleep, nullptr);
  RegisterKeyHandlers(keyDEBUG, &KeyDebug, nullptr);
  RegisterKeyHandlers(keyDebugMode, &KeyDebugMode, nullptr);
  RegisterKeyHandlers(keyOUT, &KeyOut, nullptr);
  RegisterKeyHandlers(parSCREEN, &KeyOutScreen, nullptr);
  RegisterKeyHandlers(keyONDOING, &KeyOnDoing, nullptr);
  RegisterKeyHandlers(keyONTRYEXEC, &KeyOnTryExec, nullptr);
  RegisterKeyHandlers(keyONSQL, &KeyOnSQL, nullptr);
  RegisterKeyHandlers(keyONFILE, &KeyOnFile, nullptr);
  RegisterKeyHandlers(keyONOK, &KeyOnOk, nullptr);
  RegisterKeyHandlers(keyONSUCCESS, &KeyOnSuccess, nullptr);
  RegisterKeyHandlers(keyONPREPARE, &KeyOnPrepare, nullptr);
  RegisterKeyHandlers(keyProgress, &KeyProgress, nullptr);
  RegisterKeyHandlers(keyCls, &KeyCls, nullptr);
  RegisterKeyHandlers(keyMES, &KeyMes, nullptr);
  RegisterKeyHandlers(keySHOWING, &KeyShowing, nullptr);
  RegisterKeyHandlers(keyForm, &KeyForm, nullptr);
  RegisterKeyHandlers(keyDEF, &KeyDef, nullptr);
  RegisterKeyHandlers(keySET, &KeySet, nullptr);
  RegisterKeyHandlers(keyLet, &KeyLet, nullptr);
  RegisterKeyHandlers(keySyn, &KeySyn, nullptr);
  RegisterKeyHandlers(keyReplaceInVar, &KeyReplaceInVar, nullptr);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysMesRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysMes", &RegisterLirnMesKeys, nullptr});
}  // namespace

}  // namespace qel
