// The entries that run a report from outside the report engine: the script
// function "Lirn" and the entry of stored jobs. Each run gets a fresh run
// context, runs its key script, lets the list of produced files go, frees
// everything and answers whether the run succeeded.
#pragma once

#include <functional>
#include <string>

namespace qel {

class TObject;
class TReports;

using TLirnMessageProc = std::function<void(const std::string& text)>;

// Runs the key script in a new run context (kept in LirnRunContext while it
// runs). True when no error was reported; an abort is no error. The list of
// produced reports, when the run made one and it could be taken over, goes
// to `produced`, which the caller frees with FreeProducedReports. After a
// failed run the message window waits for a key when pauseAfterFailure is
// set; without it no error of the run waits for one either.
bool RunLirnCore(const std::string& scriptText, TReports*& produced,
                 const TLirnMessageProc& onMessage, TObject* jobFrame,
                 bool pauseAfterFailure = true);
void FreeProducedReports(TReports*& reports);

// A run without message callback or job frame, as the script function does.
bool RunLirnText(const std::string& scriptText);
// A stored job's run: every message goes to the callback too. It does not
// wait for a key after a failure, so an unattended job never hangs there;
// its caller learns of the failure from the messages and the result.
bool RunLirnJob(const std::string& scriptText, const TLirnMessageProc& onMessage,
                TObject* jobFrame);

// Declares the global script function "Lirn"(script text) : boolean.
void RegisterLirnFunction();

}  // namespace qel
