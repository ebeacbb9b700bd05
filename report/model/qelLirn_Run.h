// The entries that run a report from outside the report engine: the script
// function "Lirn" and the entry of stored jobs. Each run gets a fresh run
// context, runs its key script, lets the list of produced files go, frees
// everything and answers whether the run succeeded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

class TObject;
class TReports;

using TLirnMessageProc = std::function<void(const std::string& text)>;
// Receives each error the run reports: the engine's error code and text.
using TLirnErrorProc = std::function<void(std::int32_t code, const std::string& text)>;

// Runs the key script in a new run context (kept in LirnRunContext while it
// runs). True when no error was reported; an abort is no error. The list of
// produced reports, when the run made one and it could be taken over, goes
// to `produced`, which the caller frees with FreeProducedReports. After a
// failed run the message window waits for a key when pauseAfterFailure is
// set; without it no error of the run waits for one either. scriptName
// names the script text as a file name would: the remembered entries of its
// dialog screens are kept under it (none without a name). With onError the
// run's errors go to it rather than to the run's window. `ended`, when
// given, tells whether the run reached the end of its script.
bool RunLirnCore(const std::string& scriptText, TReports*& produced,
                 const TLirnMessageProc& onMessage, TObject* jobFrame,
                 bool pauseAfterFailure = true, const std::string& scriptName = "",
                 const TLirnErrorProc& onError = nullptr, bool* ended = nullptr);
void FreeProducedReports(TReports*& reports);

// A run without message callback or job frame, as the script functions do.
bool RunLirnText(const std::string& scriptText, const std::string& scriptName = "");
// What a stored job's run came to, for the window that ran it.
struct TLirnJobOutcome {
  // The run reached the end of its script: neither a stop (the user's, or
  // the script's -Exit) nor an error that ends a run came before. A
  // document written but not opened ends a run at the end of its work:
  // such a run counts as ended.
  bool Ended = false;
  // The text of every error the run reported (every unknown word, every
  // failed key), in order.
  std::vector<std::string> Errors;
  // The document -RepOpen wrote but found no program to open.
  std::string UnopenedDocument;
};

// A stored job's run: every message goes to the callback too. It does not
// wait for a key after a failure, so an unattended job never hangs there;
// its caller learns of the failure from the messages and the result, and
// with `outcome` of each error of the run and of how it ended.
bool RunLirnJob(const std::string& scriptText, const TLirnMessageProc& onMessage,
                TObject* jobFrame, TLirnJobOutcome* outcome = nullptr);

// A report printed from the program's own forms (a print wizard's page
// runs it through "LirnAs"): its user watches the program, not the run's
// window, so every error of the run comes in the program's error box with
// the engine's text and code, once the run has ended, and no error waits
// for a key.
bool RunLirnPrint(const std::string& scriptText, const std::string& scriptName);
// A document the run wrote but could not open (-RepOpen found no program
// to open it) is not shown as an error: a message after the run says where
// the document is, in this text.
std::string LirnUnopenedDocumentText(const std::string& fileName);
// The text of the error box: the report's name, the code and the engine's text.
std::string LirnPrintErrorText(const std::string& scriptName, std::int32_t code, const std::string& text);

// Declares the global script functions "Lirn"(script text) : boolean and
// "LirnAs"(script text, name) : boolean. A report whose key script is kept
// in the database has no file; LirnAs gives it the name its dialog's
// remembered entries go under, as a script file's name does.
void RegisterLirnFunction();

}  // namespace qel
