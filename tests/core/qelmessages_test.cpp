/*
 * Exercises the message boxes, the log behind them, the rewriting of error texts and the program's
 * format settings. In the fixture tests a call is recorded in boxes_ and gets its answer from
 * nextAnswer_, while its log entry is read back through LogLines, with Tail dropping the process
 * number and time. LogFileName, DebugProc, the temporary folder and the command line are state of
 * the whole process, so tests set them before the call that reads them. The tests of plain text
 * functions need no fixture, as they show no box and write no log.
 */
#include "core/qelmessages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

#include "core/qelparam.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "platform/ui/forms.h"
#include "tests/core/fake_clsroot.h"
#include "tests/core/messages_fixture.h"

namespace qel {
namespace {

using test::MessagesTest;

// Log lines carry the time; their shape is compared with every digit as 9.
std::string DigitsAsNines(std::string text) {
  // Going byte by byte does not harm Cyrillic text: in UTF-8 the bytes of a non-ASCII character
  // are 0x80 or above, so none is taken for a digit.
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '9';
  return text;
}

TEST_F(MessagesTest, AWarningIsShownAndLoggedWithItsAnswer) {
  EXPECT_EQ(ShowWarning("Тест"), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TModalKind::MessageBox);
  EXPECT_EQ(boxes_[0].caption, "Внимание!");
  EXPECT_EQ(boxes_[0].text, "Тест");
  EXPECT_EQ(boxes_[0].flags, 48);

  EXPECT_EQ(LogFileName, ExpectedLogName());
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // "#<pid>. dd.mm.yyyy hh:nn:ss.zzz : caption : text (flags -> answer)"
  const std::string prefix = "#" + std::to_string(GetProcessID()) + ". ";
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test. It is fatal because the substr below relies on the prefix being there.
  ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
  // The process number is cut off first because its length varies. The mask also turns "48 -> 1"
  // into "99 -> 9", so this line checks the layout and the digit counts, such as two for the day
  // and three for the milliseconds.
  EXPECT_EQ(DigitsAsNines(lines[0].substr(prefix.size())),
            "99.99.9999 99:99:99.999 : Внимание! : Тест (99 -> 9)")
      << lines[0];
}

// A message cannot forge an entry: its line breaks are written escaped.
TEST_F(MessagesTest, LineBreaksInsideAMessageStayOnItsLine) {
  // The text holds a CR LF pair, a lone CR and a lone LF, and the caption an LF, so each kind of
  // break is tried. The middle part copies the layout of a real entry.
  WriteLog("one\r\n#1. 01.01.2000 00:00:00.000 : Внимание! : forged (0 -> 0)\rtwo\nthree", "Cap\ntion",
           48, 1);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Tail(lines[0]),
            "Cap\\ntion : one\\r\\n#1. 01.01.2000 00:00:00.000 : Внимание! : forged (0 -> 0)"
            "\\rtwo\\nthree (48 -> 1)");
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\r'), 0);
}

TEST_F(MessagesTest, EachBoxHasItsCaptionFlagsAndAnswer) {
  struct Case {
    const char* name;
    // A plain function pointer is enough here, since lambdas that capture nothing convert to it.
    Integer (*show)();
    const char* caption;
    Integer flags;
    Integer answer;
  };
  const Case cases[] = {
      {"AskYesNoCancel", [] { return AskYesNoCancel("q"); }, "Вопрос пользователю", 35, 2},
      {"AskYesNo", [] { return AskYesNo("q"); }, "Вопрос пользователю", 36, 7},
      {"ShowNotice", [] { return ShowNotice("q"); }, "Предупреждение пользователю", 48, 1},
      {"MessageBoxLogged", [] { return MessageBoxLogged("q", "Свой", 4); }, "Свой", 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // The answer must be set before the box is shown, because the call returns it at once. Giving
    // the cases different answers shows that it is passed through and not fixed.
    nextAnswer_ = c.answer;
    EXPECT_EQ(c.show(), c.answer);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(boxes_[0].flags, c.flags);
    // boxes_ is cleared for each case but the log keeps growing, so the entry of this case is the
    // last one.
    EXPECT_EQ(Tail(LogLines().back()), std::string(c.caption) + " : q (" +
                                           std::to_string(c.flags) + " -> " +
                                           std::to_string(c.answer) + ")");
  }
}

TEST_F(MessagesTest, ErrorBoxesShowTheMessageAndTurnOnDebugLogging) {
  // With no error to report, a null exception or an empty text, the prefix alone raises nothing:
  // the result is 0, and there is no box, no log entry and no switch to debug logging.
  EXPECT_EQ(ShowError("Ошибка сохранения", nullptr), 0);
  EXPECT_EQ(ShowErrorText("Ошибка сохранения", ""), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(DebugEnabled());

  const Exception error("Login failed for user 'ivan'");
  EXPECT_EQ(ShowError("Ошибка сохранения", &error), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Внимание!");
  EXPECT_EQ(boxes_[0].flags, 48);
  EXPECT_EQ(boxes_[0].text, "Ошибка сохранения\r\nОтказано в доступе пользователю 'ivan'");
  EXPECT_TRUE(DebugEnabled());

  // Debugging is switched off again by hand. Otherwise the check at the end would pass on what
  // ShowError did, without showing that ShowErrorText turns it on too.
  DebugProc = &DebugIgnore;
  EXPECT_EQ(ShowErrorText("Компиляция: ", "Timeout expired"), 1);
  // A prefix with a colon is joined by a space instead of a line break. This one already ends in a
  // space, hence the two spaces in the result.
  EXPECT_EQ(boxes_[1].text,
            "Компиляция:  Время ожидания истекло\r(возможно, задан слишком сложный запрос)");
  EXPECT_TRUE(DebugEnabled());
}

TEST_F(MessagesTest, AskContinueEndsTheProgramOnNo) {
  const Exception error("boom");
  nextAnswer_ = 6;
  EXPECT_EQ(AskContinue("Ошибка", &error), 6);
  EXPECT_FALSE(Application->Terminated());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Прерывание!");
  EXPECT_EQ(boxes_[0].flags, 36);
  EXPECT_EQ(boxes_[0].text, "Ошибка\r\nboom\r\nПродолжить выполнение программы?");
  // Unlike ShowError, this question leaves debug logging off.
  EXPECT_FALSE(DebugEnabled());

  // An ended application cancels every modal form after it, so the No is
  // answered in a process of its own.
  nextAnswer_ = 7;
  // The child process reports through its exit code, 0 only if the answer was 7 and the
  // application was marked as terminated. The parent's Application is untouched, so later tests
  // can still show boxes.
  EXPECT_EXIT(
      {
        const Integer answer = AskContinue("Ошибка", &error);
        std::exit(answer == 7 && Application->Terminated() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- The log file ----

void SetAge(const std::string& file, long seconds) {
  // A fatal assertion leaves only the function it stands in, so a failure here is recorded but the
  // calling test goes on.
  utimbuf times;
  times.actime = times.modtime = std::time(nullptr) - seconds;
  ASSERT_EQ(utime(file.c_str(), &times), 0);
}

TEST_F(MessagesTest, AFileOfFiveOrMoreDaysIsStartedAfresh) {
  // Two hours either side of five days, so a change of clocks between
  // summer and winter time cannot move a case over the line.
  constexpr long day = 86400, hours2 = 7200;
  // linesAfter tells the outcomes apart: 1 means the old line was dropped, 2 that the new one was
  // appended. The limit is 5 * 86400 = 432000 seconds, and the near cases are 439200 (dropped) and
  // 424800 (kept).
  struct Case {
    long age;
    size_t linesAfter;
  };
  for (const Case c : {Case{6 * day, 1}, Case{5 * day + hours2, 1}, Case{5 * day - hours2, 2},
                       Case{day, 2}, Case{0, 2}}) {
    SCOPED_TRACE(c.age);
    // A single space makes the next write choose the name again, so each case starts as a new
    // process would.
    LogFileName = " ";
    StringToFile(ExpectedLogName(), "an old line\n");
    // The age is set after the file is filled, because writing to it would bring its modification
    // time back to now.
    SetAge(ExpectedLogName(), c.age);
    WriteLogText("new", "Test");
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), c.linesAfter);
    EXPECT_EQ(Tail(lines.back()), "Test : new (0 -> 0)");
  }
}

TEST_F(MessagesTest, TheNameIsFixedOncePerProcess) {
  WriteLogText("first", "Test");
  const std::string name = LogFileName;
  // The first write has already fixed the name, so the new temporary folder has no effect and both
  // entries land in one file.
  SetTempDir(dir_ + "/elsewhere");
  WriteLogText("second", "Test");
  EXPECT_EQ(LogFileName, name);
  EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(MessagesTest, DebugTextsAreLoggedOnlyOnceDebuggingIsOn) {
  // Declared before env, so it is destroyed after it, and the environment does not outlive the
  // root it was given.
  test::RecordingClsRoot root;
  test::ScopedRootEnv env;
  env->SetClsRoot(&root);

  DebugProc("select 1");
  // The order matters: the command line is set, CreateStartParams reads it, and only then can
  // EnableDebugLogFromParams look for DEBUG.
  SetCommandLine(std::vector<std::string>{"prog", "DEBUG=y"});  // exactly "Y" is asked for
  CreateStartParams();
  EnableDebugLogFromParams();
  DebugProc("select 2");
  EXPECT_TRUE(LogLines().empty());

  SetCommandLine(std::vector<std::string>{"prog", "DEBUG=Y"});
  CreateStartParams();
  EnableDebugLogFromParams();
  EXPECT_TRUE(DebugEnabled());
  DebugProc("select * from LISTS where ID = :ID");
  const std::vector<std::string> lines = LogLines();
  // One line, not three: texts sent while debugging was off are dropped, not held back and written
  // later.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Tail(lines[0]), "Debug : select * from LISTS where ID = :ID (0 -> 0)");
  SetCommandLine(std::vector<std::string>{});  // as the test program started
}

TEST_F(MessagesTest, AfterTheFirstErrorBoxDebugTextsAreLogged) {
  DebugProc("before");
  const Exception error("x");
  ShowError("", &error);
  DebugProc("after");
  const std::vector<std::string> lines = LogLines();
  // The two lines are the error box's own entry and "after". The text "before" came too early and
  // left nothing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Tail(lines[1]), "Debug : after (0 -> 0)");
}

TEST_F(MessagesTest, ALinkPlantedUnderTheNameIsNotFollowed) {
  const std::string target = dir_ + "/target";
  StringToFile(target, "kept\n");
  ASSERT_EQ(symlink(target.c_str(), ExpectedLogName().c_str()), 0);

  testing::internal::CaptureStderr();
  ShowWarning("one");
  ShowWarning("two");
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(FileToString(target), "kept\n");
  EXPECT_EQ(boxes_.size(), 2u);  // the boxes were shown all the same
  EXPECT_NE(said.find(ExpectedLogName()), std::string::npos) << said;
  // Equal first and last positions rule out a second "QEL:", so two failed writes do not bring two
  // complaints.
  EXPECT_EQ(said.find("QEL:"), said.rfind("QEL:")) << "said once: " << said;
}

TEST_F(MessagesTest, AFileOfAnotherUserIsNotWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  StringToFile(ExpectedLogName(), "theirs\n");
  // Permission bits do not hold back the superuser, so the file staying as it was shows that its
  // owner is checked.
  ASSERT_EQ(chown(ExpectedLogName().c_str(), 65534, 65534), 0);
  testing::internal::CaptureStderr();
  WriteLogText("mine", "Test");
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(FileToString(ExpectedLogName()), "theirs\n");
}

// An environment variable set for a scope, and put back after it.
class EnvScope {
public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the pointer from getenv may no longer be
    // valid after it. had_ tells a variable that was unset from one that was set but empty, so the
    // destructor can restore either state.
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the scope, as a string literal does.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

unsigned ModeOf(const std::string& path) {
  // lstat does not follow links, so a link to a folder is reported as a link and fails a
  // comparison with S_IFDIR. The result holds the file type as well as the permissions, and is 0
  // if the path cannot be examined.
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode) : 0;
}

// In a temporary folder that every user writes to (as /tmp), the log goes
// to a folder of the user's own there, made 0700, the file made 0600. What
// another user put there first (a link or a file under the shared name of
// the day, a link or a folder under the user's folder name) neither
// silences the log nor is written to: the log goes to the user's folder, or
// to his cache folder when the name of that one is taken.
TEST_F(MessagesTest, InAFolderEveryUserWritesEachUserLogsToAFolderOfHisOwn) {
  const std::string shared = dir_ + "/shared", theirs = dir_ + "/theirs", cache = dir_ + "/cache";
  EnvScope cacheHome("XDG_CACHE_HOME", cache);
  const std::string day = "QELLog" + FormatDateTime("dd", Now()) + ".Log";
  // For user id 1000 this is "QEL-1000" inside the shared folder.
  const std::string own = shared + "/QEL-" + std::to_string(geteuid());
  // The test never creates the cache folder, so the log code has to make the missing folders
  // itself when it falls back to this one.
  const std::string ownCache = cache + "/QEL";
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string folder;  // where the log goes
    bool asSuperuser;    // only the superuser can give a file away
  };
  const Case cases[] = {
      {"nothing planted", [] {}, own, false},
      {"a link under the shared name of the day",
       [&] { ASSERT_EQ(symlink((theirs + "/file").c_str(), (shared + "/" + day).c_str()), 0); }, own, false},
      {"another user's file under the shared name of the day",
       [&] {
         StringToFile(shared + "/" + day, "theirs\n");
         ASSERT_EQ(chown((shared + "/" + day).c_str(), 65534, 65534), 0);
       },
       own, true},
      {"a link under the user's folder name", [&] { ASSERT_EQ(symlink(theirs.c_str(), own.c_str()), 0); },
       ownCache, false},
      {"another user's folder under the user's folder name",
       [&] {
         ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
         // mkdir narrows its mode by the umask, 0777 becoming 0755 under 022, so chmod sets the
         // wide mode explicitly.
         ASSERT_EQ(chmod(own.c_str(), 0777), 0);
         ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
       },
       ownCache, true},
  };
  for (const Case& c : cases) {
    if (c.asSuperuser && geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    // Both what was planted and what the log created would carry over into the next case, so the
    // three folders are removed first.
    std::system(("rm -rf '" + shared + "' '" + theirs + "' '" + cache + "'").c_str());
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // 01777 is the mode of /tmp: everyone may write, and the sticky bit keeps users from removing
    // each other's files.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    StringToFile(theirs + "/file", "kept\n");
    // Planting needs the folders above and must come before the write, so that the log finds the
    // names already taken.
    c.plant();
    SetTempDir(shared);
    LogFileName = " ";
    testing::internal::CaptureStderr();
    WriteLogText("mine", "Test");
    // Moving to another folder is not a failure, so nothing is said on the error stream.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(LogFileName, c.folder + "/" + day);
    ASSERT_TRUE(FileExists(c.folder + "/" + day));
    const std::string text = FileToString(c.folder + "/" + day);
    EXPECT_NE(text.find("Test : mine (0 -> 0)\n"), std::string::npos) << text;
    EXPECT_EQ(ModeOf(c.folder), S_IFDIR | 0700u);
    EXPECT_EQ(ModeOf(c.folder + "/" + day), S_IFREG | 0600u);
    // These two cover both kinds of link: one to a file must not change that file, and one to a
    // folder must not bring a log into it.
    EXPECT_EQ(FileToString(theirs + "/file"), "kept\n");
    EXPECT_FALSE(FileExists(theirs + "/" + day));
  }
}

TEST_F(MessagesTest, AnUnwritableFolderNeverStopsTheProgram) {
  // Neither the temporary folder nor the cache folder exists, so there is nowhere to log. The
  // failure goes to the error stream, and the box is still shown.
  SetTempDir(dir_ + "/missing");
  EnvScope cacheHome("XDG_CACHE_HOME", dir_ + "/missing/cache");
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(ShowWarning("x"));
  EXPECT_NO_THROW(DebugToLog("y"));
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(MessagesTest, NothingIsLoggedAfterTheUnitEnds) {
  // An empty name switches logging off, unlike the single space, which asks for a name to be
  // chosen.
  LogFileName.clear();
  WriteLogText("x", "Test");
  EXPECT_FALSE(FileExists(ExpectedLogName()));
}

// ---- Error texts ----

// What the libraries raise when a text does not convert or a value is
// missing reaches the user's box in Russian, the value quoted as it was
// typed and the field by its label, with no component name.
TEST_F(MessagesTest, ConversionAndMissingValueErrorsAreShownInRussian) {
  TMemDataSet staff(nullptr);
  // The data set is given a name so that a library text quoting it would show up in the box. The
  // expected texts hold only the typed value or the field's label.
  staff.SetName("StaffTable");
  staff.FieldDefs()->Add("SALARY", ftFloat);
  staff.FieldDefs()->Add("AGE", ftInteger);
  staff.FieldDefs()->Add("ACTIVE", ftBoolean);
  staff.FieldDefs()->Add("NAME", ftString, 30);
  staff.CreateDataSet();
  staff.FieldByName("NAME")->SetDisplayLabel("Фамилия и имя");
  staff.FieldByName("NAME")->SetRequired(true);
  // The new row stays open while the cases try bad values on it. NAME is never filled, which is
  // what makes Post fail in the last case.
  staff.Append();
  struct Case {
    std::function<void()> action;
    const char* box;
  };
  const Case cases[] = {
      {[] { StrToFloat("85 433,0x"); }, "«85 433,0x» — не число"},
      {[] { StrToInt("12а"); }, "«12а» — не целое число"},
      {[] { EncodeDate(2026, 2, 31); }, "2026-2-31 — неверная дата"},
      {[] { StrToDate("завтра"); }, "«завтра» — неверная дата"},
      {[] { StrToBool("может быть"); }, "«может быть» — не логическое значение"},
      {[&] { staff.FieldByName("SALARY")->SetAsString("много"); }, "«много» — не число"},
      {[&] { staff.FieldByName("AGE")->SetAsString("сорок"); }, "«сорок» — не целое число"},
      {[&] { staff.FieldByName("ACTIVE")->SetAsString("наверное"); }, "«наверное» — не логическое значение"},
      {[&] { staff.Post(); }, "Не заполнено обязательное поле «Фамилия и имя»"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    try {
      c.action();
      // This failure does not end the test by itself. No box follows it, so the fatal size check
      // after the try block does.
      ADD_FAILURE() << "nothing raised for " << c.box;
    } catch (const Exception& error) {
      ShowError("", &error);
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.box;
    EXPECT_EQ(boxes_[0].text, c.box);
  }
  // A prefix still leads, and texts of no library stay as they are.
  EXPECT_EQ(DBErrorText("Ошибка сохранения", "\"x\" is an invalid float"),
            "Ошибка сохранения\r\n«x» — не число");
  EXPECT_EQ(DBErrorText("", "Field NAME is fine"), "Field NAME is fine");
  // The failed Post left the row unsaved, so it is given up here.
  staff.Cancel();
}

// A prefix without a colon is followed by a line break. One with a colon is kept up to one
// character past it, then a space and the message follow: "Шаг:1 и далее" gives "Шаг:1 plain", and
// "Конец:", with nothing after the colon, gives "Конец: plain". Server phrases are replaced in
// place, so what surrounds them, such as a user name or a final dot, remains.
TEST(DBErrorText, JoinsThePrefixAndRewritesServerPhrases) {
  struct Case {
    const char* prefix;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"Ошибка сохранения", "", "Ошибка сохранения"},
      {"", "plain", "plain"},
      {"Ошибка сохранения", "plain", "Ошибка сохранения\r\nplain"},
      {"Компиляция: ", "plain", "Компиляция:  plain"},
      {"Шаг:1 и далее", "plain", "Шаг:1 plain"},
      {"Конец:", "plain", "Конец: plain"},
      {"", "[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'ivan'.",
       "Сервер БД: Отказано в доступе пользователю 'ivan'."},
      {"", "[Microsoft][ODBC SQL Server Driver]Timeout expired",
       "Сервер БД: Время ожидания истекло\r(возможно, задан слишком сложный запрос)"},
      {"", "Lock request time out period exceeded.",
       "Время ожидания истекло\r(возможно, другой пользователь измененяет те же данные, что и "
       "Вы)."},
      {"", "[DBNETLIB]ConnectionWrite (send()).",
       "Ошибка связи, обратитесь к системному администратору."},
      // Only the first occurrence of each phrase.
      {"", "Timeout expired; Timeout expired",
       "Время ожидания истекло\r(возможно, задан слишком сложный запрос); Timeout expired"},
      // Case counts.
      {"", "timeout expired", "timeout expired"},
  };
  for (const Case& c : cases) EXPECT_EQ(DBErrorText(c.prefix, c.message), c.expected) << c.message;

  const Exception error("Login failed for user");
  EXPECT_EQ(ErrorMessageText("Вход", &error), "Вход\r\nОтказано в доступе пользователю");
  // A null exception yields the prefix alone, just as an empty message does.
  EXPECT_EQ(ErrorMessageText("Вход", nullptr), "Вход");
}

TEST(ReplaceOnce, ReplacesTheFirstOccurrenceOnly) {
  std::string text = "a-b-a";
  ReplaceOnce(text, "a", "xy");
  EXPECT_EQ(text, "xy-b-a");
  // A pattern that does not occur leaves the text as it is.
  ReplaceOnce(text, "z", "q");
  EXPECT_EQ(text, "xy-b-a");
}

// ---- Format settings ----

TEST(ProgramFormatSettings, RussianNamesAndTheProgramsSeparators) {
  // InstallProgramFormatSettings changes defaults shared by the whole process, so the scope is
  // opened before it and lasts until the test ends.
  FormatSettingsScope keep(DefaultFormatSettings());
  InstallProgramFormatSettings();
  // A TDateTime counts days, with the time as a fraction, so the two parts can be added: 14:05:09
  // is 50709 of 86400 seconds, about 0.587.
  const TDateTime date = EncodeDate(2015, 3, 7) + EncodeTime(14, 5, 9, 0);
  // Five d's select the short date format and six the long one. The short one drops leading zeros
  // and the century, while the long one pads the day to 07.
  EXPECT_EQ(FormatDateTime("ddddd", date), "7.3.15");
  EXPECT_EQ(FormatDateTime("dddddd", date), "07 Март 2015");
  EXPECT_EQ(FormatDateTime("ddd mmm, dddd", date), "Сб Мар, Суббота");
  EXPECT_EQ(FormatDateTime("t tt", date), "14:05 14:05:09");
  // The comma in the pattern only asks for grouping; the separator printed is the program's own, a
  // space. Two decimals round .891 to .89.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1 234 567.89");
  EXPECT_EQ(DefaultFormatSettings().CurrencyString, "");
  EXPECT_EQ(DefaultFormatSettings().TwoDigitYearCenturyWindow, 50);
}

}  // namespace
}  // namespace qel
