// Key scripts run end to end through RunLirn: the executor, the control-flow
// keys, -Do, the run entry with its callbacks and trace, errors, formulas,
// and the message and variable keys. Formulas run in the real script host;
// format strings go through the identity evaluator of the fixture. Output
// is read back as the lines of the -Out file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/qeldbintf.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/extctrls.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeysFlow.h"
#include "report/engine/qelLirn_KeysMes.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Values.h"
#include "script/qelcodeh.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

// Runs key scripts through RunLirn with a real script host and a temporary folder, and hands back
// what they wrote. SetUp puts a fresh environment into the global RootEnv, starts the host, then
// registers the handlers; TearDown takes this apart with the run going first. RunToFile and
// RunToText read the -Out file, while RunToWindow leaves the messages in the window's memo. Tests
// with several scripts call TearDown and SetUp between them, so that each script starts with a new
// folder, environment and host.
class LirnExecTest : public test::LirnRunTest {
protected:
  void SetUp() override {
    test::LirnRunTest::SetUp();
    // mkdtemp writes the name it chose into this array, so it must be writable and not a pointer
    // to a literal.
    char pattern[] = "/tmp/lirnexecXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    // The global is replaced before the host starts and is given back in TearDown.
    RootEnv = env_;
    root_ = StartScriptHost();
    RegisterLirnFlowKeys();
    RegisterLirnMesKeys();
    // Answers each modal request at once with mrOk, so no window waits for a user. For a form it
    // also notes whether the message memo was visible at that moment, which cannot be seen once
    // the run is over.
    savedHook_ = SetModalHook([this](TModalRequest& request) {
      ++modals_;
      if (request.Kind == TModalKind::Form && request.Subject) modalVisible_ = run_->MesMemo()->Visible();
      return Integer(mrOk);
    });
  }
  void TearDown() override {
    SetModalHook(savedHook_);
    // The base goes first, while the environment and the script host still exist. RootEnv is then
    // restored before env_ is deleted, so the global never points at a freed object.
    test::LirnRunTest::TearDown();
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string OutName() const { return dir_ + "/out.txt"; }

  // Runs the script with its messages going to the -Out file only (so the
  // window stays hidden and no pause waits), and answers the file's lines.
  std::vector<std::string> RunToFile(const std::string& script) {
    // The empty script gives a run whose fields can be set before the real script is handed to
    // RunLirn.
    TRF* run = Run("");
    run->FOutFileName = OutName();
    run->FMesToScreen = false;
    run->FScriptText = script;
    RunLirn(run, "", true);
    return OutLines();
  }
  // The same, without the empty lines that every -Mes writes first.
  std::vector<std::string> RunToText(const std::string& script) {
    std::vector<std::string> lines = RunToFile(script);
    // This removes every empty line, so a script's own empty message would vanish as well; a test
    // that cares about them uses RunToFile.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
  }
  // Runs the script with the messages in the window.
  TRF* RunToWindow(const std::string& script) {
    TRF* run = Run("");
    run->FScriptText = script;
    RunLirn(run, "", true);
    return run;
  }
  std::vector<std::string> OutLines() const {
    // A file that was never made simply gives no lines, because the loop below does not start.
    std::ifstream in(OutName(), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  std::string dir_;
  int modals_ = 0;
  bool modalVisible_ = false;

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
  TModalHook savedHook_;
};

using Lines = std::vector<std::string>;

// Written after an error that is not told to go on, so the error tests expect it as their last
// line.
const std::string Prompt = "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...";

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare cuts the range to the text's length, so a text shorter than the prefix gives false and
  // does not throw.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool AnyStartsWith(const Lines& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, prefix); });
}

// ---- Control flow --------------------------------------------------------------------

TEST_F(LirnExecTest, ControlFlowScripts) {
  struct Case {
    const char* script;
    Lines expected;
  };
  // A false -If without -End skips to the end of the script. Only one -Case runs, with no falling
  // through to the next. In the quoted "1, 2" the space belongs to the second value, so 2 does not
  // match and -CaseElse runs. Labels and procedure names match without regard to case, and -Sub
  // with an unknown name does nothing.
  const Case cases[] = {
      {"-If 1=2 -Mes A -Else -Mes B -End -Mes C", {"B", "C"}},
      {"-If 1=1 -Mes A -Else -Mes B -End -Mes C", {"A", "C"}},
      // The inner pair is skipped whole; its -Else does not end the branch.
      {"-If 1=2 -If 1=1 -Mes X -Else -Mes Y -End -Mes Z -Else -Mes W -End", {"W"}},
      {"-Mes A -If 1=2 -Mes B -Mes C", {"A"}},
      {"-Let I 0 -While [%I]<3 -Set I [%I]+1 -Mes [%I] -WhileEnd", {"1", "2", "3"}},
      {"-While 1=2 -Mes A -WhileEnd -Mes B", {"B"}},
      {"-Let I 0 -While [%I]<2 -Set I [%I]+1 -While 1=1 -Mes in -WhileBreak -WhileEnd "
       "-Mes out[%I] -WhileEnd",
       {"in", "out1", "in", "out2"}},
      {"-Let V 2 -Switch %V -Case 1,2 -Mes one -Case 3 -Mes three -CaseElse -Mes else "
       "-SwitchEnd -Mes after",
       {"one", "after"}},
      {"-Let V 4 -Switch %V -Case 1,2 -Mes one -Case 3 -Mes three -CaseElse -Mes else "
       "-SwitchEnd -Mes after",
       {"else", "after"}},
      {"-Let V 2 -Switch %V -Case \"1, 2\" -Mes one -CaseElse -Mes else -SwitchEnd", {"else"}},
      {"-SubBegin P -Mes in -SubEnd -Mes before -Sub p -Mes after", {"before", "in", "after"}},
      {"-Sub Nothing -SubEnd -Mes after", {"after"}},
      {"-GoTo L -Mes skipped -Label L -Mes there", {"there"}},
      {"-Let I 0 -Label Top -Set I [%I]+1 -Mes [%I] -If [%I]<3 -GoTo top -End", {"1", "2", "3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunToText(c.script), c.expected) << c.script;
    EXPECT_FALSE(LirnRunFailed) << c.script;
    // A new folder and new variables for the next row; otherwise its -Out file would begin with
    // this row's lines.
    TearDown();
    SetUp();
  }
}

TEST_F(LirnExecTest, ControlFlowErrorsEndTheRun) {
  struct Case {
    const char* script;
    const char* error;
  };
  // A -Switch without its end is an error even when a -Case matches. The label in a -GoTo error is
  // the upper-case form, as in NOWHERE for "nowhere", and is empty when no label was given.
  const Case cases[] = {
      {"-Switch 1", "Не найдено продолжение ключа -Switch"},
      {"-Switch", "Не найдено продолжение ключа -Switch"},
      {"-Let V 1 -Switch %V -Case 1 -Mes one -Case 2 -Mes two", "Не найдено продолжение ключа -Switch"},
      {"-GoTo L -Label M", "Не найдена метка для перехода по -GoTo: L"},
      {"-GoTo nowhere -Mes x", "Не найдена метка для перехода по -GoTo: NOWHERE"},
      {"-GoTo", "Не найдена метка для перехода по -GoTo: "},
      {"-GoTo \"\" -Mes x", "Не найдена метка для перехода по -GoTo: "},
      {"-Mes x -WhileEnd -Mes y", "Ошибка: Не найдено начало цикла -While для -WhileEnd"},
  };
  for (const Case& c : cases) {
    // The error, then the prompt of the pause after it (which a hidden
    // window does not wait for).
    const Lines lines = RunToText(c.script);
    // Must stop the test: with fewer than two lines, size() - 2 would wrap round to a huge index.
    ASSERT_GE(lines.size(), 2u) << c.script;
    EXPECT_EQ(lines[lines.size() - 2], c.error) << c.script;
    EXPECT_EQ(lines.back(), Prompt);
    EXPECT_TRUE(LirnRunFailed) << c.script;
    TearDown();
    SetUp();
  }
}

TEST_F(LirnExecTest, ProceduresNestUpTo999Calls) {
  // P adds one to N and calls itself while N is below LIMIT, so N equals the depth of calls. With
  // 999 the innermost call finds 999<999 false, the calls return, and N is printed.
  const std::string body = "-Let N 0 -SubBegin P -Set N [%N]+1 -If [%N]<LIMIT -Sub P -End -SubEnd "
                           "-Sub P -Mes [%N]";
  std::string script = body;
  script.replace(script.find("LIMIT"), 5, "999");
  EXPECT_EQ(RunToText(script), Lines{"999"});
  EXPECT_FALSE(LirnRunFailed);
  TearDown();
  SetUp();
  script = body;
  // Now the call at depth 999 finds 999<1000 true and asks for one more, which is refused with an
  // error.
  script.replace(script.find("LIMIT"), 5, "1000");
  EXPECT_EQ(RunToText(script), (Lines{"Переполнен стек вызова вложенных процедур -Sub \"P\"", Prompt}));
  EXPECT_TRUE(LirnRunFailed);
}

// ---- The executor ----------------------------------------------------------------------

TEST_F(LirnExecTest, UnknownWordsAreReportedInOrderAndTheRunGoesOn) {
  EXPECT_EQ(RunToText("-Foo -Mes a -Bar"),
            (Lines{"Неизвестный ключ \"-Foo\"", "a", "Неизвестный ключ \"-Bar\""}));
  // An unknown word marks the run as failed even though the keys after it were carried out.
  EXPECT_TRUE(LirnRunFailed);

  // Straight through the executor: each reported with its number, and the
  // script counts as run to its end.
  static std::vector<std::pair<std::int32_t, std::string>> unknown;
  // The list is static so that the callback can reach it without a capture; it therefore outlives
  // the test body and has to be emptied first.
  unknown.clear();
  TLirnPars pars(&KeyHandlers, run_);
  TLirnExecCallbacks callbacks;
  callbacks.UnknownKey = [](TRF*, std::int32_t number, const std::string& word) {
    unknown.emplace_back(number, word);
  };
  bool unknownSeen = false;
  std::int32_t prepareMs = -1;
  const bool noTrace = false, noStop = false;
  // The answer is true because the end was reached, although all three words were unknown; that
  // fact comes back through unknownSeen. prepareMs started at -1, so a value of 0 or more shows
  // that it was filled in.
  EXPECT_TRUE(ExecuteKeys("x -y zz", &KeyHandlers, run_, true, pars, callbacks, noTrace, noStop,
                          unknownSeen, prepareMs, ""));
  EXPECT_TRUE(unknownSeen);
  EXPECT_GE(prepareMs, 0);
  // Unknown words are numbered from 1 in the order met, unlike token indexes, which start at 0.
  EXPECT_EQ(unknown, (std::vector<std::pair<std::int32_t, std::string>>{{1, "x"}, {2, "-y"}, {3, "zz"}}));
}

TEST_F(LirnExecTest, AnUnreadArgumentIsAnUnknownWordAndAnErrorAtTokenZeroNamesIt) {
  Run("");
  static std::vector<std::string> reported;
  reported.clear();
  TLirnExecCallbacks callbacks;
  callbacks.UnknownKey = [](TRF*, std::int32_t, const std::string& word) { reported.push_back(word); };
  callbacks.RunException = [](TRF*, const std::string& message) { reported.push_back(message); };
  // The braces clear the whole table, so only the two handlers set below exist.
  TKeyProcArray handlers{};
  // The argument stays behind as the next word of the script, and the executor then reports "a"
  // and "b" as unknown.
  handlers[keyMES].OnKey = [](TRF*) {};  // reads nothing of its argument
  handlers[keyCls].OnKey = [](TRF*) { throw Exception("broken"); };
  bool unknownSeen = false;
  std::int32_t prepareMs = 0;
  const bool noTrace = false, noStop = false;
  TLirnPars pars(&handlers, run_);
  EXPECT_TRUE(ExecuteKeys("-Mes a -Mes b", &handlers, run_, true, pars, callbacks, noTrace, noStop,
                          unknownSeen, prepareMs, ""));
  EXPECT_EQ(reported, (std::vector<std::string>{"a", "b"}));
  // Two entries for two keys: the unread words leave no trace in the history.
  EXPECT_EQ(pars.History.size(), 2u);

  reported.clear();
  TLirnPars second(&handlers, run_);
  // False, since the exception ended the run before -Mes.
  EXPECT_FALSE(ExecuteKeys("-Cls -Mes x", &handlers, run_, true, second, callbacks, noTrace, noStop,
                           unknownSeen, prepareMs, ""));
  // The token is appended to the exception's own text as index and word. Index 0 is a valid token
  // and has to be named like any other.
  EXPECT_EQ(reported, (std::vector<std::string>{"broken\r\nПараметр: 0 -Cls"}));
}

TEST_F(LirnExecTest, AnExceptionNamesItsTokenAndEndsTheRun) {
  std::string conversion;
  try {
    // Provokes the error -Ver should meet, so that its wording need not be written out here.
    StrToFloatDot("abc");
  } catch (const Exception& e) {
    conversion = e.Message();
  }
  ASSERT_FALSE(conversion.empty());
  // What was built is written out first; a failure there changes nothing.
  int flushes = 0;
  // Throwing from the flush checks that a second failure does not replace the message of the
  // first.
  LirnServices().FlushPages = [&flushes](TRF*, bool) {
    ++flushes;
    throw EInOutError("disk full");
  };
  RunToText("-Ver abc -Mes never");
  EXPECT_EQ(flushes, 1);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Text, "Ошибка: " + conversion + "\r\nПараметр: 0 -Ver");
  EXPECT_EQ(pars_->Errs.back().Code, recGeneralError);
  EXPECT_TRUE(LirnRunFailed);
  const Lines lines = OutLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "never"), 0);
}

TEST_F(LirnExecTest, HistoryHasOneEntryPerTopLevelKeyRun) {
  // Showing is also a key in its own right. After -Head it must be read as that key's parameter
  // and get no history entry of its own.
  RunToText("-Head Showing Off");
  ASSERT_EQ(pars_->History.size(), 1u);
  EXPECT_EQ(pars_->History[0].ParIndex, 0);
  EXPECT_EQ(pars_->GetPar(1)->Kind, 1);  // SHOWING went as HEAD's parameter
  TearDown();
  SetUp();
  RunToText("-Let I 0 -While [%I]<100 -Set I [%I]+1 -WhileEnd");
  // An entry holds a token index, so the key is looked up through GetPar. The script has a single
  // -Set token, but the loop passes it 100 times and each pass adds an entry.
  const auto sets = std::count_if(pars_->History.begin(), pars_->History.end(), [&](const TIndOfKeys& e) {
    return pars_->GetPar(e.ParIndex)->Key == keySET;
  });
  EXPECT_EQ(sets, 100);
}

TEST_F(LirnExecTest, TestModeWalksEveryKeyWithoutRunningIt) {
  TRF* run = Run("");
  run->FOutFileName = OutName();
  run->FMesToScreen = false;
  // Set between creating the run and starting the script, because pars_ comes with the run.
  pars_->TestMode = true;
  run->FScriptText = "-If 1=2 -Mes A -Else -Mes B -End -Foo";
  RunLirn(run, "", true);
  Lines lines = OutLines();
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
  // No message key ran; the unknown word was reported and a pause followed.
  EXPECT_EQ(lines, (Lines{"Неизвестный ключ \"-Foo\"", "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ..."}));
  const auto mesKeys = std::count_if(pars_->History.begin(), pars_->History.end(), [&](const TIndOfKeys& e) {
    return pars_->GetPar(e.ParIndex)->Key == keyMES;
  });
  // Both branches of the -If are walked, whatever its condition says.
  EXPECT_EQ(mesKeys, 2);
}

TEST_F(LirnExecTest, AStopEndsTheRunAfterTheCurrentKeyAndClosesTheWindow) {
  TRF* run = Run("");
  run->FOnMessage = [run](const std::string& text) {
    // The flag is raised while the message is still being delivered. That message is finished and
    // appears once, but the next key no longer starts.
    if (text == "stop") run->FStopped = true;
  };
  run->FScriptText = "-Showing All -Mes stop -Mes after";
  RunLirn(run, "", true);
  EXPECT_FALSE(run->Visible());
  const Lines lines = MemoLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "after"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "stop"), 1);
}

TEST_F(LirnExecTest, TheDecimalSeparatorIsRestoredAfterTheRun) {
  TRF* run = Run("");
  const char before = DefaultFormatSettings().DecimalSeparator;
  // Changes the global setting in the middle of the run, as a script's side effect might.
  run->FOnMessage = [](const std::string&) { DefaultFormatSettings().DecimalSeparator = ';'; };
  run->FScriptText = "-Mes x";
  RunLirn(run, "", true);
  EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, before);
}

TEST_F(LirnExecTest, AClosedWindowStopsAnEndlessLoop) {
  TRF* run = Run("");
  int messages = 0;
  run->FOnMessage = [run, &messages](const std::string&) {
    // Counts messages, not keys: each -Mes sends an empty one before its text.
    if (++messages == 50) run->Close();  // refused during the run: only a stop
  };
  run->FScriptText = "-While 1=1 -Mes x -WhileEnd";
  RunLirn(run, "", true);
  EXPECT_TRUE(run->FStopped);
  EXPECT_TRUE(LirnRunFailed);
  // The key in progress may still finish, so the bound leaves room for two messages past the
  // fiftieth.
  EXPECT_LE(messages, 52);
}

TEST_F(LirnExecTest, HandlersOfTheseKeysAreAllInstalled) {
  const std::vector<TKeys> missing = KeysMissingHandlers();
  for (const TKeys key : missing) {
    // The fixture registers only the flow and message keys, so other keys may well have no
    // handler. The check is confined to the two ranges of TKeys that belong to these groups, and
    // it relies on their order in the enumeration.
    EXPECT_FALSE(key >= keyVER && key <= keyReplaceInVar) << KeyName(key);
    EXPECT_FALSE(key >= keyIf && key <= keyDO) << KeyName(key);
  }
}

// ---- -Do -----------------------------------------------------------------------------

class LirnDoTest : public LirnExecTest {
protected:
  // Sets up a small shell script as the program to start, with a named pipe to carry back what it
  // saw. The base has to run first because it makes dir_.
  void SetUp() override {
    LirnExecTest::SetUp();
    fifo_ = dir_ + "/probe.fifo";
    probe_ = dir_ + "/probe";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // Records its working folder and its arguments, one a line.
    std::ofstream(probe_) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                          << fifo_ << "'\n";
    // The probe is started as a program, so it needs the execute bit.
    ASSERT_EQ(chmod(probe_.c_str(), 0700), 0);
    // The reader is opened before any script starts: a writer opening a pipe blocks until there is
    // a reader. O_NONBLOCK keeps this open from waiting for the writer in its turn.
    fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    LirnExecTest::TearDown();
  }
  // What the probe wrote, once it closed the pipe (at most 20 s).
  Lines ProbeLines() {
    std::string data;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // The limit applies to each wait for data, not to the whole exchange. A timeout is recorded
      // as a failure, and the lines got so far are still returned.
      if (poll(&p, 1, 20000) <= 0) {
        ADD_FAILURE() << "the probe did not write";
        break;
      }
      char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got > 0) data.append(buffer, static_cast<size_t>(got));
      // The end is a hang-up with nothing left to read. Stopping at the hang-up alone could lose
      // data that is still in the pipe.
      if (got <= 0 && (p.revents & POLLHUP)) break;
    }
    Lines lines;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
  }

  std::string fifo_, probe_;
  int fd_ = -1;
};

TEST_F(LirnDoTest, StartsTheProgramWithItsArgumentsInItsFolder) {
  // The words HIDE and DIR with its folder steer the start and are not passed on; the probe
  // receives only "y".
  EXPECT_EQ(RunToText("-Do " + probe_ + " y HIDE DIR " + dir_ + " -Mes Done"), Lines{"Done"});
  EXPECT_EQ(ProbeLines(), (Lines{dir_, "y"}));
  EXPECT_FALSE(LirnRunFailed);
}

TEST_F(LirnDoTest, AnEmptyCommandTakesTheProgramFromTheParameters) {
  // The first word of the parameters becomes the program and the rest its arguments. Without DIR
  // the program starts in the folder of the test process itself.
  RunToText("-Do \"\" \"" + probe_ + " report.xls\" NOWAIT OPER print");
  EXPECT_EQ(ProbeLines(), (Lines{CurrentFolder(), "report.xls"}));
}

TEST_F(LirnDoTest, EachLineOfTheParametersIsOneArgument) {
  // The pair "~`" in a script gives a line break, which is what separates arguments here. The
  // space does not, so "a b" arrives as one argument.
  RunToText("-Do " + probe_ + " \"a b~`c\"");
  EXPECT_EQ(ProbeLines(), (Lines{CurrentFolder(), "a b", "c"}));
}

TEST_F(LirnDoTest, DosModeRunsTheShell) {
  // In this mode the command text may carry arguments of its own: the shell splits off "-l", and
  // "x" follows it.
  RunToText("-Do \"" + probe_ + " -l\" x DOS");
  EXPECT_EQ(ProbeLines(), (Lines{CurrentFolder(), "-l", "x"}));
}

TEST_F(LirnDoTest, AMissingProgramEndsTheRun) {
  const Lines lines = RunToText("-Do " + dir_ + "/none x -Mes never");
  // Error code 2 is the system's "no such file or directory". The check is for a prefix only, as
  // the text goes on after it.
  EXPECT_TRUE(AnyStartsWith(lines, "Ошибка: Failed to execute \"" + dir_ + "/none\", error code: 2"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "never"), 0);
  EXPECT_TRUE(LirnRunFailed);
}

// ---- The run entry and the trace -------------------------------------------------------

TEST_F(LirnExecTest, AFailedPreparationRunsNoKey) {
  // The parameter file is read while the script is being prepared, before any key runs. That is
  // why even the -Mes in front of it writes nothing.
  const Lines lines = RunToText("-Mes a -ParamFile " + dir_ + "/missing.txt -Mes b");
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Не найден файл: " + dir_ + "/missing.txt");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "a"), 0);
  EXPECT_TRUE(pars_->History.empty());
  EXPECT_TRUE(LirnRunFailed);

  // These parameters hold no recorded error, so the callback falls back on its general message.
  TLirnPars empty(&KeyHandlers, run_);
  PrepareErrorCallback(run_, empty);
  const Lines after = OutLines();
  EXPECT_NE(std::find(after.begin(), after.end(), "Ошибка подготовки скрипта!"), after.end());
}

TEST_F(LirnExecTest, TheSuccessMessageNeedsShowingAll) {
  // RunToFile is used because the whole output matters, and the line is matched by its beginning
  // only.
  EXPECT_FALSE(AnyStartsWith(RunToFile("-Mes a"), "Выполнение успешно завершено!"));
  TearDown();
  SetUp();
  EXPECT_TRUE(AnyStartsWith(RunToFile("-Showing All -Mes a"), "Выполнение успешно завершено!"));
  EXPECT_FALSE(LirnRunFailed);
}

TEST_F(LirnExecTest, TheTraceShowsEachKeyWithItsArgumentsAndTime) {
  const std::string a40(40, 'a'), b40(40, 'b'), x50(50, 'x');
  TRF* run = RunToWindow("-Debug -Let A " + x50 + " -Let " + a40 + " " + b40);
  const Lines lines = MemoLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "==> Отладочная информация.");
  // The words are -Debug, -Let, A, the x text, -Let, the a text and the b text: seven in all.
  EXPECT_EQ(lines[1], "==> Количество слов: 7");
  // The first key's time went onto its line: nothing was written between.
  const std::string first = "==> 1     -Let A " + std::string(40, 'x') + ". ";
  // The number is the token's index, 1 for the first -Let. Its 50-letter argument is cut to 40
  // letters.
  EXPECT_TRUE(StartsWith(lines[2], first)) << lines[2];
  // Takes the last two bytes, which relies on each letter being one byte.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 2), "мс");
  // Whole, this would be 4 + 1 + 40 + 1 + 40 = 86 characters; the trace line stops at 70. The
  // index is 4 because the first -Let and its two arguments take 1 to 3.
  EXPECT_EQ(lines[3], "==> 4     " + ("-Let " + a40 + " " + b40).substr(0, 70));
  EXPECT_FALSE(run->Visible());  // the key messages were not to be shown
}

// Presses a key in the run window whenever it waits.
struct TKeyPresser : TComponent {
  // Has no owner because it lives on the test's stack and must not be deleted by another
  // component.
  explicit TKeyPresser(TRF* run) : TComponent(nullptr), run(run) {}
  TRF* run;
  int presses = 0;
  void Fire(TObject*) {
    // A press not yet taken up is left alone, so that presses counts pauses and not timer ticks.
    if (run->Visible() && !run->FKeyPressed) {
      run->FKeyPressed = true;
      ++presses;
    }
  }
};

TEST_F(LirnExecTest, StepModePausesBeforeEachKey) {
  TRF* run = Run("");
  TKeyPresser presser(run);
  TTimer* timer = Create<TTimer>(run);
  timer->SetInterval(20);
  timer->OnTimer = EventOf<&TKeyPresser::Fire>(&presser);
  timer->UpdateTimer();
  run->FScriptText = "-Debug Mode StepByStep -Let A 1 -Let B 2";
  RunLirn(run, "", true);
  // The timer calls into presser, which ends with this test, while the timer's owner lives longer.
  delete timer;
  // One press for each -Let. The -Debug key only turns the mode on and is not itself waited for.
  EXPECT_EQ(presser.presses, 2);
  EXPECT_TRUE(run->Visible());
  const Lines lines = MemoLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "==> РЕЖИМ ПОШАГОВОГО ВЫПОЛНЕНИЯ!");
  EXPECT_EQ(lines[3], "Нажимайте любую клавишу перед выполнением ключа.");
  EXPECT_GT(pars_->PauseMs, 0);
}

// ---- Errors, measures and formulas ------------------------------------------------------

TEST_F(LirnExecTest, ErrorsWithAndWithoutGoingOn) {
  TRF* run = Run("");
  run->FOutFileName = OutName();
  run->FMesToScreen = false;
  // The last argument asks to go on, so no prompt follows the message. The run still counts as
  // failed, and the error is recorded with its code.
  LirnError(run, recNoFile, {Variant("f.txt")}, true);
  EXPECT_EQ(OutLines(), (Lines{"", "Не найден файл: f.txt"}));
  EXPECT_TRUE(LirnRunFailed);
  EXPECT_EQ(pars_->Errs.back().Code, recNoFile);
  TearDown();
  SetUp();

  // Go: no pause; the exit actions list the variables first (and pause, as
  // -OnExit ListVars asks).
  EXPECT_EQ(RunToText("-OnErr Go -Switch 1"), Lines{"Не найдено продолжение ключа -Switch"});
  TearDown();
  SetUp();
  const Lines lines = RunToText("-OnErr Go -OnExit ListVars -Let X 1 -Switch 1");
  ASSERT_GE(lines.size(), 3u);
  // The order matters: first the error, then the list of variables from -OnExit, and the pause at
  // the very end.
  EXPECT_EQ(lines[0], "Не найдено продолжение ключа -Switch");
  EXPECT_EQ(lines[1], "СПИСОК ПЕРЕМЕННЫХ:");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\"X\" = \"1\""), lines.end());
  EXPECT_EQ(lines.back(), "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...");
}

TEST_F(LirnExecTest, FormulasCompileRunAndReportTheirErrors) {
  TRF* run = Run("");
  std::unique_ptr<TCompileCode> code = CompileFormula(run, "6 * 7");
  EXPECT_EQ(code->Execute().AsInteger(), 42);
  // A formula may also be a statement that assigns Result, not just an expression.
  code = CompileFormula(run, "if 1 = 1 then Result := 'y'");
  EXPECT_EQ(code->Execute().AsString(), "y");
  // In this mode the entities are decoded before compiling, so &apos; serves as the quote of a
  // string.
  run->FHTMLImport = true;
  code = CompileFormula(run, "&apos;a&apos; + &apos;b&apos;");
  EXPECT_EQ(code->Execute().AsString(), "ab");
  Variant value;
  EvalFormula(value, run, "2 + 3");
  EXPECT_EQ(value.AsInteger(), 5);
  code.reset();  // before the script host goes

  TearDown();
  SetUp();
  const Lines lines = RunToText("-Set X 1+ -Mes never");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(StartsWith(lines[0], "Ошибка в формуле: ")) << lines[0];
  // Some detail must follow the fixed beginning; its wording is left open.
  EXPECT_GT(lines[0].size(), std::string("Ошибка в формуле: ").size());
  EXPECT_EQ(lines.back(), Prompt);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "never"), 0);
}

// ---- Query data sets ------------------------------------------------------------------

// An in-memory data set that takes a list, an object name and a time-out.
class TFakeLocationDataSet : public TMemDataSet,
                             public ILocationControl,
                             public IDataSetControl,
                             public IQueryControl {
  QEL_CLASS(TFakeLocationDataSet, TMemDataSet)

public:
  explicit TFakeLocationDataSet(TComponent* owner) : TMemDataSet(owner) {}
  std::string GetListID() override { return listID; }
  void SetListID(const std::string& name) override { listID = name; }
  std::string GetObjectName() override { return objectName; }
  void SetObjectName(const std::string& name) override { objectName = name; }
  std::string GetSQLText() override { return {}; }
  void SetSQLText(const std::string&) override {}
  void SetParamCheck(bool) override {}
  void SetTimeout(std::int32_t seconds) override { timeout = seconds; }
  void ExecSQL() override {}
  void Reserved2() override {}
  // The interfaces declare this method as well, so it is overridden once here and sent on to the
  // data set's own lookup.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  // No references are counted: the owner given at creation decides how long the object lives.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::string listID, objectName;
  // -1 means that SetTimeout was never called, which the check on the named object below depends
  // on.
  std::int32_t timeout = -1;
};

// Hands out the fake data sets and records the kinds asked for.
class TFakeDataSetFactory : public TComponent, public IrDataSets {
  QEL_CLASS(TFakeDataSetFactory, TComponent)

public:
  TFakeDataSetFactory() : TComponent(nullptr) {}
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    kinds.push_back(kind);
    // The new data set belongs to the owner passed in, not to the factory, so it can outlive the
    // factory.
    return Create<TFakeLocationDataSet>(owner);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::vector<TDataSetKind> kinds;
};

// Deriving from the interfaces in C++ does not enter them into the class's run-time type data;
// this does.
QEL_RTTI(TFakeLocationDataSet) {
  c.Implements<ILocationControl>();
  c.Implements<IDataSetControl>();
  c.Implements<IQueryControl>();
}

QEL_RTTI(TFakeDataSetFactory) { c.Implements<IrDataSets>(); }

TEST_F(LirnExecTest, QueryDataSetsComeFromTheFactory) {
  TRF* run = Run("");
  // Without a factory the answer is null, not an exception, so callers have to check it.
  EXPECT_EQ(NewReportQueryDataSet(run), nullptr);  // no factory installed
  TFakeDataSetFactory factory;
  // Installs an object from this test's stack in the environment.
  RootEnv->SetDataSets(&factory);
  auto* query = dynamic_cast<TFakeLocationDataSet*>(NewReportQueryDataSet(run));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Owner(), run);
  EXPECT_EQ(query->listID, "QEL");
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(query->AutoCalcFields());
  EXPECT_EQ(query->timeout, run->FSQLTimeout);
  auto* named = dynamic_cast<TFakeLocationDataSet*>(NewNamedScriptObject(run, "поле_текст"));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->listID, "QEL");
  EXPECT_EQ(named->objectName, "поле_текст");
  EXPECT_FALSE(named->AutoCalcFields());
  EXPECT_EQ(named->timeout, -1);  // only the plain query takes the time-out
  EXPECT_EQ(factory.kinds, (std::vector<TDataSetKind>{dskQLocation, dskLocation}));
  // The factory ends with this scope, so the environment must let go of it before TearDown.
  RootEnv->DataSets = nullptr;
}

// ---- Message and variable keys ---------------------------------------------------------

TEST_F(LirnExecTest, MessageAndVariableKeys) {
  struct Case {
    const char* script;
    std::function<void(TRF*, TDefs&, const Lines&)> check;
  };
  // -Progress takes seconds and keeps milliseconds: 2.5 gives 2500, and 0.0004 gives 0 but still
  // shows progress, which only the negative value turns off. An unknown word clears the settings
  // of -OnExit but leaves those of -Showing alone. -Def splits at the first comma only, so "A,1,2"
  // gives A the value "1,2"; without a comma the text goes under an empty name.
  const Case cases[] = {
      {"-Ver 4.5", [](TRF* r, TDefs&, const Lines&) { EXPECT_DOUBLE_EQ(r->FVersion, 4.5); }},
      {"-WhatVer", [](TRF*, TDefs&, const Lines& l) { EXPECT_EQ(l, Lines{"4.01.01"}); }},
      {"-OnErr go", [](TRF* r, TDefs&, const Lines&) { EXPECT_FALSE(r->FPausesOn); }},
      {"-OnErr Pause", [](TRF* r, TDefs&, const Lines&) { EXPECT_TRUE(r->FPausesOn); }},
      {"-OnExit listvars",
       [](TRF* r, TDefs&, const Lines&) {
         EXPECT_TRUE(r->FExitActionsOn && r->FExitPause && r->FExitListVars);
       }},
      {"-OnExit Pause -OnExit other",
       [](TRF* r, TDefs&, const Lines&) {
         EXPECT_FALSE(r->FExitActionsOn || r->FExitPause || r->FExitListVars);
       }},
      {"-Progress -1", [](TRF* r, TDefs&, const Lines&) { EXPECT_FALSE(r->FShowProgress); }},
      {"-Progress 2.5",
       [](TRF* r, TDefs&, const Lines&) {
         EXPECT_EQ(r->FProgressDelay, 2500);
         EXPECT_TRUE(r->FShowProgress);
       }},
      {"-Progress 0.0004",
       [](TRF* r, TDefs&, const Lines&) {
         EXPECT_EQ(r->FProgressDelay, 0);
         EXPECT_TRUE(r->FShowProgress);
       }},
      {"-Showing All", [](TRF* r, TDefs&, const Lines&) { EXPECT_TRUE(r->FShowInfo && r->FShowKeyMes); }},
      {"-Showing Mes",
       [](TRF* r, TDefs&, const Lines&) { EXPECT_TRUE(!r->FShowInfo && r->FShowKeyMes); }},
      {"-Showing All -Showing OnlyErr",
       [](TRF* r, TDefs&, const Lines&) { EXPECT_TRUE(!r->FShowInfo && !r->FShowKeyMes); }},
      {"-Showing Mes -Showing Other",
       [](TRF* r, TDefs&, const Lines&) { EXPECT_TRUE(!r->FShowInfo && r->FShowKeyMes); }},
      {"-Let B 1,2 -Def A,[%B]", [](TRF*, TDefs& d, const Lines&) { EXPECT_EQ(d.GetVarValue("A"), "1,2"); }},
      {"-Def xyz", [](TRF*, TDefs& d, const Lines&) { EXPECT_EQ(d.GetVarValue(""), "xyz"); }},
      {"-Let S aXbX -ReplaceInVar S X YY",
       [](TRF*, TDefs& d, const Lines&) { EXPECT_EQ(d.GetVarValue("S"), "aYYbYY"); }},
      {"-ReplaceInVar Nope a b -Mes next",
       [](TRF*, TDefs& d, const Lines& l) {
         EXPECT_EQ(l, Lines{"next"});
         EXPECT_EQ(d.FindVar("Nope"), nullptr);
       }},
      {"-Set Y 2*21 -Let Z [%Y]", [](TRF*, TDefs& d, const Lines&) { EXPECT_EQ(d.GetVarValue("Z"), "42"); }},
      {"-Syn abc text",
       [](TRF*, TDefs& d, const Lines&) {
         ASSERT_NE(d.FindVar("ABC"), nullptr);
         EXPECT_EQ(d.FindVar("ABC")->Value, "text");
         EXPECT_EQ(d.FindVar("ABC")->Kind, vkSynonym);
       }},
      {"-OnDoing a -OnTryExec b -OnSQL c -OnFile d -OnOk e -OnSuccess f -OnPrepare g h",
       [](TRF* r, TDefs&, const Lines&) {
         EXPECT_EQ(r->FOnDoingText + r->FOnTryExecText + r->FOnSQLText + r->FOnFileText +
                       r->FOnOkText + r->FOnSuccessText + r->FOnPrepareText + r->FOnPrepareEnd,
                   "abcdefgh");
       }},
      {"-Sleep abc -Sleep -5 -Mes after", [](TRF*, TDefs&, const Lines& l) { EXPECT_EQ(l, Lines{"after"}); }},
  };
  for (const Case& c : cases) {
    const Lines lines = RunToText(c.script);
    SCOPED_TRACE(c.script);
    // run_ and pars_ are read only now, because RunToText has just created them anew for this
    // script.
    c.check(run_, pars_->Defs, lines);
    EXPECT_FALSE(LirnRunFailed);
    TearDown();
    SetUp();
  }
}

TEST_F(LirnExecTest, MessagesGoWhereTheKeysSay) {
  // -Out with an empty name and no Screen: only the caller hears them.
  TRF* run = Run("");
  Lines heard;
  run->FOnMessage = [&heard](const std::string& text) { heard.push_back(text); };
  run->FScriptText = "-Out \"\" -Mes x";
  RunLirn(run, "", true);
  // The empty text goes ahead of each message, to the callback as well as to the file.
  EXPECT_EQ(heard, (Lines{"", "x"}));
  EXPECT_TRUE(MemoLines().empty());
  TearDown();
  SetUp();

  // -Out Screen: the file and the window.
  run = RunToWindow("-Out \"" + OutName() + "\" Screen -Mes x");
  EXPECT_EQ(OutLines(), (Lines{"", "x"}));
  // Unlike the file, the window does not begin with an empty line.
  EXPECT_EQ(MemoLines(), Lines{"x"});
  TearDown();
  SetUp();

  // OnlyErr: in the window's text, but the window stays hidden.
  run = RunToWindow("-Showing OnlyErr -Mes x");
  EXPECT_EQ(MemoLines(), Lines{"x"});
  EXPECT_FALSE(run->Visible());
  TearDown();
  SetUp();

  run = RunToWindow("-Showing Mes -Mes a -Cls -Mes b");
  // -Cls empties the memo of "a" while the window stays in use for what follows.
  EXPECT_EQ(MemoLines(), Lines{"b"});
  EXPECT_TRUE(run->Visible());
  TearDown();
  SetUp();

  run = RunToWindow("-Showing Mes -Mes a -Form Hide");
  EXPECT_FALSE(run->Visible());
}

TEST_F(LirnExecTest, DebugAloneClearsStepMode) {
  TRF* run = Run("");
  // Turned on beforehand, so that the plain -Debug has something to clear.
  run->FStepMode = true;
  run->FScriptText = "-Debug";
  RunLirn(run, "", true);
  EXPECT_TRUE(run->FDebug);
  EXPECT_FALSE(run->FStepMode);
  TearDown();
  SetUp();
  run = Run("");
  // Stepping needs a window to wait in, so the key has to turn this back on by itself.
  run->FMesToScreen = false;
  run->FScriptText = "-Debug Mode StepByStep";
  RunLirn(run, "", true);
  EXPECT_TRUE(run->FStepMode);
  EXPECT_TRUE(run->FMesToScreen);
}

TEST_F(LirnExecTest, StopShowsTheWindowModallyAndTheRunGoesOn) {
  const Lines lines = RunToText("-Stop -Mes after");
  EXPECT_EQ(modals_, 1);
  // Recorded by the modal hook during the pause, since RunToText otherwise keeps the window
  // hidden.
  EXPECT_TRUE(modalVisible_);
  EXPECT_EQ(lines, Lines{"after"});
  EXPECT_FALSE(run_->FModalPause);
  EXPECT_FALSE(run_->FStopped);
  EXPECT_GE(pars_->PauseMs, 0);
}

// ---- Bad input ---------------------------------------------------------------------------

TEST_F(LirnExecTest, MalformedScriptsEndWithAClearError) {
  // A quoted string of 1 << 20 letters, which is 1048576.
  const std::string longExpression = "'" + std::string(1 << 20, 'x') + "'";
  const char* scripts[] = {"-If", "-While", "-Sub", "-Sub \"\" -Mes x", "-Set X 1+", "-Set X"};
  for (const char* script : scripts) {
    RunToText(script);
    SCOPED_TRACE(script);
    TearDown();
    SetUp();
  }
  RunToText("-Set X " + longExpression + " -Mes done");
  // The value is the result of the formula, so the two quotes are not part of its length.
  EXPECT_EQ(pars_->Defs.GetVarValue("X").size(), size_t(1) << 20);
  TearDown();
  SetUp();

  // The -Out file cannot be made: the error shows in the window instead.
  TRF* run = RunToWindow("-Out " + dir_ + "/no/such/out.txt -Mes x");
  EXPECT_TRUE(LirnRunFailed);
  const Lines lines = MemoLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("out.txt"), std::string::npos) << lines.back();
  // The name is cleared when the file cannot be made, which leaves the window as the place for the
  // error.
  EXPECT_EQ(run->FOutFileName, "");
}

}  // namespace
}  // namespace qel
