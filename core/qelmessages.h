// Message boxes and the log.
//
// Every message box and confirmation dialog of the framework goes through
// this unit, and each one is written, with the user's answer, to the log of
// the day: the user's own temporary folder (GetOwnTempDir: the temporary
// folder itself when only the user can write it, else a folder of the user
// inside it) + "QELLog" + two-digit day of the month + ".Log", one line per
// box:
//
//   #<process id>. dd.mm.yyyy hh:nn:ss.zzz : <caption> : <text> (<flags> -> <answer>)
//
// A file last written five or more days before the first write of the process
// is started afresh, otherwise lines are appended; the name is fixed once per
// process. The file is made with mode 0600 and opened only when it is a
// plain file of this user, never through a symbolic link; when it cannot be written the reason is said once on standard error
// and nothing else happens: logging never shows a box and never raises.
//
// Debug texts (the statements the data layer runs, among others) go through
// DebugProc, which writes them to the log once the start parameter DEBUG is
// "Y" or the first error box of the process has been shown. Callers hand it
// statement texts as written, with their parameter marks: parameter values
// (a password among them) never go into a debug text.
//
// The boxes are the application's message box and the class library's
// message dialog (tests answer both through the modal hook of the GUI layer).
// Flags and answers are the Windows message-box numbers: buttons OK 0,
// Yes/No/Cancel 3, Yes/No 4; icons question 32, exclamation 48; answers OK 1,
// Cancel 2, Yes 6, No 7.
#pragma once

#include <string>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/systypes.h"
#include "platform/ui/dialogs.h"

namespace qel {

class Exception;

// ---- Message boxes ------------------------------------------------------------------------

// Shows the box, writes the log line and answers the button pressed.
Integer MessageBoxLogged(const std::string& text, const std::string& caption, Integer flags);
// "Вопрос пользователю", Yes/No/Cancel: 6, 7 or 2.
Integer AskYesNoCancel(const std::string& text);
// "Вопрос пользователю", Yes/No: 6 or 7.
Integer AskYesNo(const std::string& text);
// "Внимание!", OK.
Integer ShowWarning(const std::string& text);
// "Предупреждение пользователю", OK.
Integer ShowNotice(const std::string& text);
// "Внимание!" with ErrorMessageText(prefix, error); from then on debug texts
// are logged. A nil error shows nothing, logs nothing and answers 0.
Integer ShowError(const std::string& prefix, const Exception* error);
// The same with DBErrorText(prefix, message); an empty message shows nothing.
Integer ShowErrorText(const std::string& prefix, const std::string& message);
// "Прерывание!", Yes/No: the error text and the question whether to go on;
// No asks the application to end. Answers the button.
Integer AskContinue(const std::string& prefix, const Exception* error);

// Message dialogs, created, shown modally and freed; logged with the
// dialog's own caption, flags 0 and the modal result.
TModalResult MessageDialogLogged(const std::string& text, TMsgDlgType dialogType,
                                 TMsgDlgButtons buttons);
// Confirmations with Yes, No and Cancel, and with Yes and No.
TModalResult AskYesNoCancelDlg(const std::string& text);
TModalResult AskYesNoDlg(const std::string& text);

// ---- Error texts --------------------------------------------------------------------------

// The prefix alone for a nil error, else DBErrorText(prefix, its message).
std::string ErrorMessageText(const std::string& prefix, const Exception* error);
// The prefix and the message in one text, with the libraries' phrases
// (RussianLibraryText) and the database server's own phrases replaced by
// Russian ones. An empty message gives the prefix
// unchanged. The message is joined to a prefix with a colon after the
// character that follows that colon and one blank, to any other prefix with
// CR LF, and stands alone after an empty prefix.
std::string DBErrorText(const std::string& prefix, const std::string& message);
// The run-time and data-set libraries' texts of a failed conversion or a
// missing value ("\"x\" is an invalid float", "Invalid date", "Field x is
// required, but not supplied." ...) said in Russian, without the name of
// the component that raised them; any other text unchanged.
std::string RussianLibraryText(const std::string& message);
// Replaces the first occurrence of oldText (case counted); no change without one.
void ReplaceOnce(std::string& text, const std::string& oldText, const std::string& newText);

// ---- The log ----------------------------------------------------------------------------

// The file of the day: a single blank until the first write of the process
// computes it; empty means nothing is logged.
extern std::string LogFileName;
// When the name was computed: the day in the name and the five-day rule.
extern TDateTime LogDate;

void WriteLog(const std::string& text, const std::string& caption, Integer flags, Integer answer);
void WriteLogText(const std::string& text, const std::string& caption);

using TDebugProc = void (*)(const std::string& text);
// Every debug text goes through it: DebugIgnore until debug logging is on,
// then DebugToLog (caption "Debug", flags and answer 0).
extern TDebugProc DebugProc;
void DebugIgnore(const std::string& text);
void DebugToLog(const std::string& text);
bool DebugEnabled();
// Turns debug logging on when the start parameter DEBUG is exactly "Y" (the
// main window's unit calls it when it comes up).
void EnableDebugLogFromParams();

// ---- Format settings --------------------------------------------------------------------

// The program's separators, formats and Russian month and day names.
const TFormatSettings& ProgramFormatSettings();
// Copies them over the process-wide defaults (done by the main window's unit).
void InstallProgramFormatSettings();

}  // namespace qel
