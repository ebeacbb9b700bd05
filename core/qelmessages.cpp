/*
 * Shows message boxes and dialogs, logs each with its answer, puts error texts into Russian and
 * holds the program's format settings. A box function picks caption and flags and goes through
 * MessageBoxLogged or MessageDialogLogged, which call WriteLog once the answer is known. WriteLog
 * computes the file name at the first entry, then adds one line per call. Error texts run from
 * ErrorMessageText to DBErrorText, which translates the message, joins the prefix and then
 * replaces server phrases. LogFileName and LogDate are set together and shared by all entries; an
 * error box also switches DebugProc.
 */
#include "core/qelmessages.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/variant.h"
#include "platform/ui/forms.h"

namespace qel {

// The blank means "not computed yet" and must stay distinct from empty: WriteLog computes a name
// for the blank but returns at once for an empty one.
std::string LogFileName = " ";
TDateTime LogDate = 0;
// DebugEnabled compares this pointer with DebugIgnore, so any other target counts as debug logging
// being on.
TDebugProc DebugProc = &DebugIgnore;

namespace {

// Box flags and answers used here.
constexpr Integer FlagsWarning = 48;         // OK, exclamation
// 4 for Yes/No plus 32 for the question icon; the next value is 3 + 32 = 35 in the same way.
constexpr Integer FlagsYesNoQuestion = 36;   // Yes/No, question
constexpr Integer FlagsYesNoCancelQuestion = 35;
constexpr Integer AnswerNo = 7;

const char* const CaptionWarning = "Внимание!";
const char* const CaptionQuestion = "Вопрос пользователю";
const char* const CaptionNotice = "Предупреждение пользователю";
const char* const CaptionBreak = "Прерывание!";

// ---- The log file ----

bool saidLogFailure = false;

// Uses stderr rather than a box, because a box would itself call WriteLog and come back here. The
// flag keeps a log that fails at every entry from repeating the note.
void SayLogFailureOnce(const std::string& reason) {
  if (saidLogFailure) return;
  saidLogFailure = true;
  std::fprintf(stderr, "QEL: nothing is written to the log %s: %s\n", LogFileName.c_str(),
               reason.c_str());
}

void ComputeLogFileName() {
  // Clearing first also covers an exception from the calls below: the name is then empty, not
  // blank, so later writes give up quietly instead of trying the folder again each time.
  LogFileName.clear();  // no name unless one is made
  saidLogFailure = false;
  // Each user's own: in a temporary folder every user writes to, the file
  // of the day that another user made first would silence this one's log.
  const std::string folder = GetOwnTempDir("QEL");
  LogDate = Now();
  if (folder.empty())
    SayLogFailureOnce("no folder that only this user can write was found for it in " + GetTempDir() +
                      " nor in the user's cache folder");
  else
    LogFileName = folder + "QELLog" + FormatDateTime("dd", LogDate) + ".Log";
}

void AppendLogLine(const std::string& line) {
  // A file left from a day of an earlier month is started afresh.
  const TDateTime age = FileAge(LogFileName);
  // The age is measured from LogDate, not from the current time. A file left on 15 February and
  // met on 15 March is 28 days old and is rewritten; one from an hour ago is appended to. After
  // the first entry the file is about as new as LogDate or newer, so a process that runs for weeks
  // never wipes its own lines. A negative age also leads to a new file.
  const bool fresh = age < 0 || LogDate - age >= 5;
  TextFileWriter file(LogFileName,
                      fresh ? TextFileWriter::Mode::Rewrite : TextFileWriter::Mode::Append,
                      TextFileWriter::Access::OwnFileOnly);
  file.WriteLn(line);
  // Opened and closed for each entry, so no handle is held between writes.
  file.Close();
}

// ---- Unit start and end ----

void InitializeQelmessages() { DebugProc = &DebugIgnore; }
// Empty, not blank: an entry written after this point is dropped instead of starting a new log
// file.
void FinalizeQelmessages() { LogFileName.clear(); }

// The initializer registers the unit during static initialization; the constant exists only to run
// that call, hence the attribute.
[[maybe_unused]] const bool qelmessagesRegistered =
    RegisterUnit({UnitRank::qelmessages, "qelmessages", &InitializeQelmessages, &FinalizeQelmessages});

}  // namespace

// ---- Message boxes ------------------------------------------------------------------------

Integer MessageBoxLogged(const std::string& text, const std::string& caption, Integer flags) {
  const Integer answer = Application->MessageBox(text, caption, flags);
  // Written after the box closes because the line carries the answer; while the box is open the
  // log holds nothing about it.
  WriteLog(text, caption, flags, answer);
  return answer;
}

Integer AskYesNoCancel(const std::string& text) {
  return MessageBoxLogged(text, CaptionQuestion, FlagsYesNoCancelQuestion);
}

Integer AskYesNo(const std::string& text) {
  return MessageBoxLogged(text, CaptionQuestion, FlagsYesNoQuestion);
}

Integer ShowWarning(const std::string& text) {
  return MessageBoxLogged(text, CaptionWarning, FlagsWarning);
}

Integer ShowNotice(const std::string& text) {
  return MessageBoxLogged(text, CaptionNotice, FlagsWarning);
}

Integer ShowError(const std::string& prefix, const Exception* error) {
  // 0 is not the number of any button, so a caller can tell "nothing shown" from an answer.
  if (!error) return 0;
  // Switched before the box appears, so debug texts sent while it is open are logged already.
  // Nothing here switches it back.
  DebugProc = &DebugToLog;
  return MessageBoxLogged(ErrorMessageText(prefix, error), CaptionWarning, FlagsWarning);
}

Integer ShowErrorText(const std::string& prefix, const std::string& message) {
  // Only the message decides. ShowError differs here: an error object with an empty message still
  // gives a box holding the prefix alone.
  if (message.empty()) return 0;
  DebugProc = &DebugToLog;
  return MessageBoxLogged(DBErrorText(prefix, message), CaptionWarning, FlagsWarning);
}

// A null error leaves the prefix and the question. Unlike ShowError, this does not turn debug
// logging on.
Integer AskContinue(const std::string& prefix, const Exception* error) {
  const std::string text =
      ErrorMessageText(prefix, error) + "\r\n" + "Продолжить выполнение программы?";
  const Integer answer = MessageBoxLogged(text, CaptionBreak, FlagsYesNoQuestion);
  // The call returns and the function goes on to answer 7, so the caller still has to leave its
  // own work on No.
  if (answer == AnswerNo) Application->Terminate();
  return answer;
}

TModalResult MessageDialogLogged(const std::string& text, TMsgDlgType dialogType,
                                 TMsgDlgButtons buttons) {
  // The dialog must outlive ShowModal, since its caption is read for the log entry afterwards; the
  // pointer frees it on every way out, exceptions included.
  std::unique_ptr<TForm> dialog(CreateMessageDialog(text, dialogType, buttons));
  const TModalResult result = dialog->ShowModal();
  WriteLog(text, dialog->Caption(), 0, result);
  return result;
}

TModalResult AskYesNoCancelDlg(const std::string& text) {
  return MessageDialogLogged(text, mtConfirmation, mbYesNoCancel);
}

TModalResult AskYesNoDlg(const std::string& text) {
  return MessageDialogLogged(text, mtConfirmation, mbYesNo);
}

// ---- Error texts --------------------------------------------------------------------------

std::string ErrorMessageText(const std::string& prefix, const Exception* error) {
  return error ? DBErrorText(prefix, error->Message()) : prefix;
}

void ReplaceOnce(std::string& text, const std::string& oldText, const std::string& newText) {
  // find would report an empty text at position 0, and the replacement would be put in front of
  // the whole string.
  if (oldText.empty()) return;
  const size_t at = text.find(oldText);
  if (at != std::string::npos) text.replace(at, oldText.size(), newText);
}

namespace {

// With the message "m", the prefix "Save" gives "Save", CR LF, "m". The prefix "Save: " keeps its
// colon and blank and gets one more blank before "m". Where the colon is the last character,
// substr simply stops at the end of the prefix.
std::string JoinPrefix(const std::string& prefix, const std::string& message) {
  if (prefix.empty()) return message;
  const size_t colon = prefix.find(':');
  if (colon != std::string::npos) return prefix.substr(0, colon + 2) + " " + message;
  return prefix + "\r\n" + message;
}

}  // namespace

namespace {

// Whether the text is the template with its "{}" gaps filled (each gap at
// least one character); the fillings go to `gaps`.
bool FillsTemplate(const std::string& text, std::size_t at, const std::string& pattern, std::size_t from,
                   std::vector<std::string>& gaps) {
  // Matches the literal up to the next gap, then tries gap lengths and recurses for the rest. For
  // "5 is not between 1 and 10." the gaps become "5", "1" and "10". The position passed in must
  // not exceed the text's length, or compare throws; the callers and the loop below keep to that.
  const std::size_t gap = pattern.find("{}", from);
  const std::string literal = pattern.substr(from, gap == std::string::npos ? std::string::npos : gap - from);
  if (text.compare(at, literal.size(), literal) != 0) return false;
  at += literal.size();
  // After the last literal the text must be used up, so a template never matches just the
  // beginning of a longer message.
  if (gap == std::string::npos) return at == text.size();
  // The gap takes as little as it can, so that a later literal finds its
  // place; the last gap takes what is left.
  for (std::size_t end = at + 1; end <= text.size(); ++end) {
    // Added before the recursion and taken off again if the rest does not fit, so a failed attempt
    // leaves the vector as it was. The 2 added below steps over the braces.
    gaps.push_back(text.substr(at, end - at));
    if (FillsTemplate(text, end, pattern, gap + 2, gaps)) return true;
    gaps.pop_back();
  }
  return false;
}

// The template's "{1}", "{2}" ... replaced by the gaps.
std::string FillGaps(std::string russian, const std::vector<std::string>& gaps) {
  // Gaps are counted from 0 and the marks from 1, so the first gap goes to "{1}".
  for (std::size_t k = 0; k < gaps.size(); ++k) ReplaceOnce(russian, "{" + std::to_string(k + 1) + "}", gaps[k]);
  return russian;
}

// "Name : " before a library's text names the component that raised it.
std::size_t ComponentPrefixLength(const std::string& text) {
  // For "Table1 : Invalid date" the separator is at 6 and the result is 9, the start of "Invalid
  // date". The part before it must look like an identifier (letters, digits, underscore, no
  // leading digit); otherwise the result is 0 and the text counts as having no component name.
  const std::size_t colon = text.find(" : ");
  if (colon == std::string::npos || colon == 0) return 0;
  for (std::size_t k = 0; k < colon; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (!(std::isalnum(c) || c == '_') || (k == 0 && std::isdigit(c))) return 0;
  }
  return colon + 3;
}

}  // namespace

std::string RussianLibraryText(const std::string& message) {
  // The first match wins, so the quoted forms stand before the bare ones: with "{} is not a valid
  // time" first, the gap would take the quotation marks along. Since a template must reach the end
  // of the text, the boolean phrase is listed with and without its full stop.
  static const std::pair<const char*, const char*> phrases[] = {
      {"\"{}\" is an invalid float", "«{1}» — не число"},
      {"\"{}\" is not a valid float", "«{1}» — не число"},
      {"\"{}\" is not a valid BCD value", "«{1}» — не число"},
      {"\"{}\" is an invalid integer", "«{1}» — не целое число"},
      {"\"{}\" is not a valid integer", "«{1}» — не целое число"},
      {"\"{}\" is not a valid boolean", "«{1}» — не логическое значение"},
      {"\"{}\" is not a valid boolean.", "«{1}» — не логическое значение"},
      {"\"{}\" is not a valid date format", "«{1}» — неверная дата"},
      {"\"{}\" is not a valid time", "«{1}» — неверное время"},
      {"{} is not a valid date", "{1} — неверная дата"},
      {"{} is not a valid time", "{1} — неверное время"},
      {"Invalid date", "Неверная дата"},
      {"Field {} is required, but not supplied.", "Не заполнено обязательное поле «{1}»"},
      {"Field {} cannot be modified, it is read-only.", "Поле «{1}» нельзя изменить"},
      {"Invalid value for field '{}'", "Неверное значение поля «{1}»"},
      {"{} is not between {} and {}.", "{1} — вне допустимых пределов (от {2} до {3})"},
      {"Dataset is read-only.", "Список нельзя изменять"},
  };
  // 'Field "NAME" error: ' names the field by its name in the database;
  // the user knows the cell typed in, and reads the reason alone.
  static const std::string fieldError = "Field \"";
  if (message.compare(0, fieldError.size(), fieldError) == 0) {
    const std::size_t end = message.find("\" error: ");
    if (end != std::string::npos) {
      // 9 is the length of the separator searched for above, from the quotation mark to the blank
      // after the colon.
      const std::string reason = message.substr(end + 9);
      // The reason is shorter than the message, so the recursion ends. If it comes back unchanged,
      // the full message goes on to the templates and the field name is not lost.
      const std::string russian = RussianLibraryText(reason);
      if (russian != reason) return russian;
    }
  }
  // The whole text, else the text after the component's name.
  const std::size_t prefix = ComponentPrefixLength(message);
  for (const std::size_t skip : {std::size_t{0}, prefix}) {
    for (const auto& [pattern, russian] : phrases) {
      std::vector<std::string> gaps;
      if (FillsTemplate(message, skip, pattern, 0, gaps)) return FillGaps(russian, gaps);
    }
    // Without a component name the second pass would repeat the first.
    if (prefix == 0) break;
  }
  return message;
}

std::string DBErrorText(const std::string& prefix, const std::string& message) {
  if (message.empty()) return prefix;
  // Translated before joining, because the templates compare from the start of the message and a
  // prefix in front would stop them from matching.
  std::string text = JoinPrefix(prefix, RussianLibraryText(message));
  // The server's phrases, in this order, each replaced at its first occurrence.
  static const std::array<std::pair<const char*, const char*>, 6> phrases{{
      {"[Microsoft][ODBC SQL Server Driver][SQL Server]", "Сервер БД: "},
      {"[Microsoft][ODBC SQL Server Driver]", "Сервер БД: "},
      {"Timeout expired", "Время ожидания истекло\r(возможно, задан слишком сложный запрос)"},
      {"Lock request time out period exceeded",
       "Время ожидания истекло\r(возможно, другой пользователь измененяет те же данные, что и Вы)"},
      {"Login failed for user", "Отказано в доступе пользователю"},
      {"[DBNETLIB]ConnectionWrite (send())", "Ошибка связи, обратитесь к системному администратору"},
  }};
  // The order matters for the two driver tags: the shorter one is the beginning of the longer, and
  // replacing it first would leave "[SQL Server]" in the text. The search covers the prefix too.
  for (const auto& [serverText, replacement] : phrases) ReplaceOnce(text, serverText, replacement);
  return text;
}

// ---- The log ----------------------------------------------------------------------------

namespace {

// Every entry is one line: a line break inside a message (the server's texts
// carry them) is written as \r or \n, so that no message can pass for an
// entry of its own.
std::string OnOneLine(const std::string& text) {
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  std::string line;
  // Each line break grows by one character, so the 8 spare ones cover a few breaks without
  // reallocation.
  line.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\r')
      line += "\\r";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  return line;
}

}  // namespace

void WriteLog(const std::string& text, const std::string& caption, Integer flags, Integer answer) {
  try {
    // Inside the try block, so that a failure while finding the folder is reported like a failed
    // write and never reaches the code that showed the box.
    if (LogFileName == " ") ComputeLogFileName();
    if (LogFileName.empty()) return;
    const std::string now = FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now());
    AppendLogLine(Format("#%d. %s : %s : %s (%d -> %d)",
                         {Variant(GetProcessID()), Variant(now), Variant(OnOneLine(caption)),
                          Variant(OnOneLine(text)),
                          Variant(flags), Variant(answer)}));
  } catch (const std::exception& e) {
    // The name is kept after a failed write, so the next entry tries the file again, without a
    // second note.
    SayLogFailureOnce(e.what());
  } catch (...) {
    SayLogFailureOnce("unknown error");
  }
}

void WriteLogText(const std::string& text, const std::string& caption) {
  WriteLog(text, caption, 0, 0);
}

void DebugIgnore(const std::string&) {}

void DebugToLog(const std::string& text) { WriteLog(text, "Debug", 0, 0); }

bool DebugEnabled() { return DebugProc != &DebugIgnore; }

void EnableDebugLogFromParams() {
  // RootEnv and Params are checked because the start parameters are created separately; called
  // before that, this changes nothing. It can only turn logging on.
  if (RootEnv && RootEnv->Params && RootEnv->Params->GetParam("DEBUG") == "Y")
    DebugProc = &DebugToLog;
}

// ---- Format settings --------------------------------------------------------------------

namespace {

TFormatSettings MakeProgramFormatSettings() {
  TFormatSettings s;
  s.CurrencyFormat = 1;
  s.NegCurrFormat = 5;
  s.ThousandSeparator = ' ';
  s.DecimalSeparator = '.';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ListSeparator = ',';
  s.CurrencyString = "";
  s.ShortDateFormat = "d/m/y";
  // In these patterns mm stands for the month and nn for minutes; mixing them up gives a wrong
  // text, not an error.
  s.LongDateFormat = "dd\" \"mmmm\" \"yyyy";
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortMonthNames = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                       "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
  s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  // Day lists begin with Sunday, month lists with January; the position in the list is the
  // meaning, so the order must stay.
  s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  s.LongDayNames = {"Воскресенье", "Понедельник", "Вторник", "Среда",
                    "Четверг",     "Пятница",     "Суббота"};
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

}  // namespace

const TFormatSettings& ProgramFormatSettings() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const TFormatSettings settings = MakeProgramFormatSettings();
  return settings;
}

// Assigns the whole record, so any default changed earlier is overwritten.
void InstallProgramFormatSettings() { DefaultFormatSettings() = ProgramFormatSettings(); }

}  // namespace qel
