#include "report/model/qelLirn_Run.h"

#include <memory>
#include <span>
#include <vector>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeysCalc.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

// A run context for one run, with its caption and the caller's message
// callback and job frame; the other fields start as a new context has them.
TRF* NewRunContext(const std::string& scriptText, const TLirnMessageProc& onMessage,
                   const TLirnErrorProc& onError, TObject* jobFrame, bool unattended) {
  TRF* run = Create<TRF>(Application);
  run->FCommandLine = false;
  run->FMesCaption = "QEL-Lirn " + LirnVersionStr();
  run->SetCaption(run->FMesCaption);
  run->FScriptText = scriptText;
  run->FOnMessage = onMessage;
  run->FOnError = onError;
  run->FJobFrame = jobFrame;
  run->FUnattended = unattended;
  return run;
}

// Frees the script and the context, and gives the global reference back to
// the run that was being built before (nil for none: a report formula may
// itself call "Lirn"); false when freeing failed.
bool FreeRun(TRF*& run, std::unique_ptr<TLirnPars>& pars, TRF* outerRun) {
  bool freed = true;
  LirnRunContext = outerRun;
  if (run) {
    // A close while the window goes is no stop request of a running build.
    run->FStopped = true;
    try {
      delete run;
    } catch (...) {
      freed = false;
    }
    run = nullptr;
  }
  pars.reset();
  return freed;
}

void LirnScriptFunc(Variant& result, TObject*, std::span<Variant> args) {
  result = Variant(RunLirnText(HandlerArg(args, 0).AsString()));
}

void LirnAsScriptFunc(Variant& result, TObject*, std::span<Variant> args) {
  const std::string text = HandlerArg(args, 0).AsString();
  result = Variant(RunLirnPrint(text, HandlerArg(args, 1).AsString()));
}

void InitializeQelLirnRun() { RegisterLirnFunction(); }

[[maybe_unused]] const bool qelLirnRunRegistered =
    RegisterUnit({UnitRank::scriptLibrary, "qelLirn_Run", &InitializeQelLirnRun, nullptr});

}  // namespace

bool RunLirnCore(const std::string& scriptText, TReports*& produced,
                 const TLirnMessageProc& onMessage, TObject* jobFrame, bool pauseAfterFailure,
                 const std::string& scriptName, const TLirnErrorProc& onError, bool* ended) {
  produced = nullptr;
  if (ended) *ended = false;
  TRF* const outerRun = LirnRunContext;
  const bool outerFailed = LirnRunFailed;
  TRF* run = nullptr;
  std::unique_ptr<TLirnPars> pars;
  bool result = false;
  try {
    run = NewRunContext(scriptText, onMessage, onError, jobFrame, !pauseAfterFailure);
    LirnRunContext = run;
    pars = std::make_unique<TLirnPars>(&KeyHandlers, run);
    run->FPars = pars.get();
    try {
      const bool reachedEnd = RunLirn(run, scriptName, true);
      if (ended) *ended = reachedEnd;
      // The list of produced reports goes to the caller when it can free
      // it; otherwise the context frees it with itself.
      if (LirnServices().FreeReports) {
        produced = run->FReports;
        run->FReports = nullptr;
      }
      result = !LirnRunFailed;
    } catch (const EAbort&) {
      result = !LirnRunFailed;
    } catch (const Exception& e) {
      // Reported as the engine reports a failed key; that ends the run.
      try {
        LirnError(run, recGeneralError, {Variant(e.Message())}, false);
      } catch (const EAbort&) {
      }
      result = false;
    }
    if (!result && pauseAfterFailure) LirnPause(run, false, true);
  } catch (...) {
    result = false;
  }
  if (!FreeRun(run, pars, outerRun)) result = false;
  // A run started from a formula of another leaves that one's outcome alone.
  if (outerRun) LirnRunFailed = outerFailed;
  return result;
}

void FreeProducedReports(TReports*& reports) {
  if (reports && LirnServices().FreeReports) LirnServices().FreeReports(reports);
  reports = nullptr;
}

bool RunLirnText(const std::string& scriptText, const std::string& scriptName) {
  TReports* produced = nullptr;
  const bool result = RunLirnCore(scriptText, produced, nullptr, nullptr, true, scriptName);
  FreeProducedReports(produced);
  return result;
}

namespace {

// The run's errors, each passed on to `onError`, but for the error of a
// document that could not be opened: that one names the document in
// `unopened`, as the user has a document, only no program to show it.
TLirnErrorProc ErrorsBesideUnopenedDocument(TLirnErrorProc onError, std::string& unopened) {
  return [onError = std::move(onError), &unopened](std::int32_t code, const std::string& text) {
    TRF* run = LirnRunContext;
    if (run && !run->FUnopenedRepFile.empty()) {
      unopened = run->FUnopenedRepFile;
      run->FUnopenedRepFile.clear();
      return;
    }
    onError(code, text);
  };
}

}  // namespace

bool RunLirnPrint(const std::string& scriptText, const std::string& scriptName) {
  struct TReported {
    std::int32_t code;
    std::string text;
  };
  std::vector<TReported> errors;
  std::string unopened;
  TReports* produced = nullptr;
  // Shown once the run has ended, so that its progress window and dialog
  // are gone and a broken document has been cleared away.
  const bool result = RunLirnCore(
      scriptText, produced, nullptr, nullptr, false, scriptName,
      ErrorsBesideUnopenedDocument(
          [&errors](std::int32_t code, const std::string& text) { errors.push_back({code, text}); }, unopened));
  FreeProducedReports(produced);
  for (const TReported& error : errors) ShowErrorText("", LirnPrintErrorText(scriptName, error.code, error.text));
  if (!unopened.empty())
    Application->MessageBox(LirnUnopenedDocumentText(unopened), "Отчет", MB_OK | MB_ICONWARNING);
  return result;
}

std::string LirnUnopenedDocumentText(const std::string& fileName) {
  return "Не удалось открыть документ программой \"" + LirnOpenProgram() + "\".\r\nДокумент сохранён в файле:\r\n" +
         fileName;
}

std::string LirnPrintErrorText(const std::string& scriptName, std::int32_t code, const std::string& text) {
  const std::string report = scriptName.empty() ? "Ошибка отчета" : "Ошибка отчета \"" + scriptName + "\"";
  return report + " (код " + std::to_string(code) + "):\r\n" + text;
}

bool RunLirnJob(const std::string& scriptText, const TLirnMessageProc& onMessage,
                TObject* jobFrame, TLirnJobOutcome* outcome) {
  TReports* produced = nullptr;
  if (!outcome) {
    const bool result = RunLirnCore(scriptText, produced, onMessage, jobFrame, false);
    FreeProducedReports(produced);
    return result;
  }
  *outcome = {};
  // Each error is kept for the outcome and still reaches the messages as
  // the run reports it.
  const auto keep = [outcome, &onMessage](std::int32_t, const std::string& text) {
    outcome->Errors.push_back(text);
    if (onMessage) onMessage(text);
  };
  const bool result = RunLirnCore(scriptText, produced, onMessage, jobFrame, false, "",
                                  ErrorsBesideUnopenedDocument(keep, outcome->UnopenedDocument), &outcome->Ended);
  FreeProducedReports(produced);
  if (!outcome->UnopenedDocument.empty()) outcome->Ended = true;
  return result;
}

void RegisterLirnFunction() {
  RegisterScriptFunc("Lirn", &LirnScriptFunc, {pkValue});
  RegisterScriptFunc("LirnAs", &LirnAsScriptFunc, {pkValue, pkValue});
}

}  // namespace qel
