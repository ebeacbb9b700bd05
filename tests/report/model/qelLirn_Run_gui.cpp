// The report entries: the script functions "Lirn" and "LirnAs" and the job
// entry, each a fresh run that answers true or false. A timer answers the
// pauses of the run window, as a user pressing a key would, and notes what
// it showed.
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "platform/rtl/files.h"
#include "platform/ui/extctrls.h"
#include "report/engine/qelLirn_KeysBuild.h"
#include "report/model/qelLirn_Funcs.h"
#include "report/model/qelLirn_Run.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

// Presses a key whenever the run being built waits in its visible window,
// and keeps the window's last line at each press.
struct TRunKeyPresser : TComponent {
  TRunKeyPresser() : TComponent(nullptr) {}
  std::vector<std::string> shown;
  int presses = 0;
  void Fire(TObject*) {
    TRF* run = LirnRunContext;
    if (!run || !run->Visible() || run->FKeyPressed) return;
    run->RefreshMesMemo();
    TStrings* lines = run->MesMemo()->Lines();
    for (int i = 0; i < lines->Count(); ++i) shown.push_back(lines->Strings(i));
    run->FKeyPressed = true;
    ++presses;
  }
};

class LirnEntryTest : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    RegisterLirnBuildKeys();
    RegisterLirnFunction();
    timer_ = Create<TTimer>(nullptr);
    timer_->SetInterval(20);
    timer_->OnTimer = EventOf<&TRunKeyPresser::Fire>(&presser_);
    timer_->UpdateTimer();
  }
  void TearDown() override {
    delete timer_;
    test::LirnPageRunTest::TearDown();
  }

  // Calls "Lirn" from a script with the key script as its text.
  Variant CallLirn(const std::string& keys) {
    std::string quoted;
    for (const char c : keys) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Variant result;
    RootEnv->ClsRoot()->RunFormula(result, nullptr, "Result := Lirn('" + quoted + "');");
    EXPECT_EQ(LirnRunContext, nullptr);
    return result;
  }
  bool Job(const std::string& keys, std::vector<std::string>& messages) {
    return RunLirnJob(
        keys, [&messages](const std::string& text) { messages.push_back(text); }, nullptr);
  }
  std::string Out(const std::string& name) { return dir_ + "/" + name; }

  TRunKeyPresser presser_;
  TTimer* timer_ = nullptr;
};

TEST_F(LirnEntryTest, AScriptRunsAReportAndLearnsItsOutcome) {
  const Variant done = CallLirn("-Out \"" + Out("a.txt") + "\" -ShowIng All -Mes \"готово\"");
  EXPECT_EQ(done.VarType(), varBoolean);
  EXPECT_TRUE(done.AsBoolean());
  ASSERT_TRUE(FileExists(Out("a.txt")));
  EXPECT_NE(FileToString(Out("a.txt")).find("готово"), std::string::npos);

  // A key that fails with an exception: the window shows the error, the
  // answer is false.
  presser_.shown.clear();
  presser_.presses = 0;
  EXPECT_FALSE(CallLirn("-Ver abc").AsBoolean());
  // The error's own pause, and the entry's after the failed run.
  EXPECT_EQ(presser_.presses, 2);
  bool errorShown = false;
  for (const std::string& line : presser_.shown) errorShown |= line.rfind("Ошибка: ", 0) == 0;
  EXPECT_TRUE(errorShown);

  // A run a key ends is no failure.
  EXPECT_TRUE(CallLirn("-Exit -Ver abc").AsBoolean());
  // Nothing to run, or nothing given, is a run that succeeds.
  EXPECT_TRUE(CallLirn("").AsBoolean());
  // ColVal with no report being built is Null.
  RegisterReportFunctions();
  Variant result;
  RootEnv->ClsRoot()->RunFormula(result, nullptr, "Result := Lirn(ColVal('x'));");
  EXPECT_TRUE(result.AsBoolean());
}

TEST_F(LirnEntryTest, AJobPassesEveryMessageAndDoesNotWaitAfterAFailure) {
  std::vector<std::string> messages;
  EXPECT_TRUE(Job("-Let MyVar 1 -ShowIng All -Mes \"первое\" -ListVars", messages));
  bool said = false, listed = false;
  for (const std::string& text : messages) {
    said |= text == "первое";
    listed |= text.find("MyVar") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_TRUE(listed);

  // A second run sees nothing of the first.
  messages.clear();
  EXPECT_TRUE(Job("-ListVars", messages));
  for (const std::string& text : messages) EXPECT_EQ(text.find("MyVar"), std::string::npos) << text;

  messages.clear();
  presser_.presses = 0;
  EXPECT_FALSE(Job("-Ver abc", messages));
  // Nobody watches a job: neither its error nor the job entry waits for a key.
  EXPECT_EQ(presser_.presses, 0);
  bool errorSaid = false;
  for (const std::string& text : messages) errorSaid |= text.rfind("Ошибка: ", 0) == 0;
  EXPECT_TRUE(errorSaid);
}

TEST_F(LirnEntryTest, TheProducedReportsAreLetGoWithTheRun) {
  TLirnServices& services = LirnServices();
  services.ExecuteFormat = [](TRF*, TFormatCommands* format, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, TCol*, std::int32_t) {
    return Fake(format)->text;
  };
  // The list of produced reports, as the writers keep it: a marker here.
  int list = 0;
  std::vector<std::string> files;
  services.AddReportFile = [&](TRF* run, const std::string& fileName, const std::string&,
                               const std::string&, bool, TRepType) {
    files.push_back(fileName);
    run->FReports = reinterpret_cast<TReports*>(&list);
  };
  std::vector<TReports*> freedByEntry, leftToRun;
  services.FreeRunObjects = [&](TRF* run) {
    if (run->FReports) leftToRun.push_back(run->FReports);
    run->FReports = nullptr;
  };
  const std::string keys = "-File \"" + Out("r.txt") + "\" -Sample \"отчет\"";
  // Without a way to free the list, the entry leaves it to the run.
  EXPECT_TRUE(CallLirn(keys).AsBoolean());
  EXPECT_EQ(files, std::vector<std::string>{Out("r.txt")});
  EXPECT_EQ(FileToString(Out("r.txt")), "отчет");
  EXPECT_EQ(leftToRun, std::vector<TReports*>{reinterpret_cast<TReports*>(&list)});
  // With one, the entry takes the list over and frees it once.
  services.FreeReports = [&](TReports* reports) { freedByEntry.push_back(reports); };
  leftToRun.clear();
  EXPECT_TRUE(CallLirn(keys).AsBoolean());
  EXPECT_EQ(freedByEntry, std::vector<TReports*>{reinterpret_cast<TReports*>(&list)});
  EXPECT_TRUE(leftToRun.empty());
}

TEST_F(LirnEntryTest, ARunStartedFromAFormulaOfAnotherLeavesThatOneAlone) {
  TRF* outer = Run("");
  LirnRunContext = outer;
  for (const bool outerFailed : {false, true}) {
    LirnRunFailed = outerFailed;
    std::vector<std::string> messages;
    EXPECT_FALSE(Job("-Ver abc", messages));
    EXPECT_EQ(LirnRunContext, outer);
    EXPECT_EQ(LirnRunFailed, outerFailed);
  }
  LirnRunContext = nullptr;
}

TEST_F(LirnEntryTest, BadScriptsEndWithAnAnswer) {
  // A script that cannot be prepared fails; a huge one runs.
  EXPECT_FALSE(CallLirn("-ParamFile \"" + Out("missing.lrn") + "\"").AsBoolean());
  const std::string huge = "-Let A \"" + std::string(10 * 1024 * 1024, 'x') + "\"";
  std::vector<std::string> messages;
  EXPECT_TRUE(Job(huge, messages));
  EXPECT_TRUE(RunLirnText("-Out \"" + Out("b.txt") + "\""));
}

// A report printed from a form of the program ("LirnAs", the print wizards'
// entry): each error of the run comes in the program's error box once the
// run has ended, with the report's name, the engine's code and its text;
// the run's window never waits for a key.
TEST_F(LirnEntryTest, APrintedReportShowsItsErrorsInTheProgramsBoxWithTheirCodes) {
  struct Box {
    std::string caption, text;
    Integer flags;
    bool runEnded;
  };
  std::vector<Box> boxes;
  const TModalHook previous = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back({request.Caption, request.Text, request.Flags, LirnRunContext == nullptr});
    return Integer{mrOk};
  });
  const std::string missing = Out("нет.lrn");
  struct Case {
    std::string keys;
    bool result;
    std::vector<std::string> texts;  // whole texts; a text ending in "..." is a beginning
  } cases[] = {
      {"-Let A 1", true, {}},
      // An unknown word is reported and the run goes on with the next one.
      {"-Mess -Mess2", false,
       {"Ошибка отчета \"Проба\" (код 1):\r\nНеизвестный ключ \"-Mess\"",
        "Ошибка отчета \"Проба\" (код 1):\r\nНеизвестный ключ \"-Mess2\""}},
      // An error that ends the run: the key after it does not run.
      {"-GoTo НЕТ -Mess", false,
       {"Ошибка отчета \"Проба\" (код 28):\r\nНе найдена метка для перехода по -GoTo: НЕТ"}},
      {"-ParamFile \"" + missing + "\"", false,
       {"Ошибка отчета \"Проба\" (код 27):\r\nНе найден файл: " + missing}},
      {"-Ver abc -Mess", false, {"Ошибка отчета \"Проба\" (код 20):\r\nОшибка: ..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    boxes.clear();
    presser_.presses = 0;
    std::string quoted;
    for (const char ch : c.keys) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    Variant result;
    RootEnv->ClsRoot()->RunFormula(result, nullptr, "Result := LirnAs('" + quoted + "', 'Проба');");
    EXPECT_EQ(result.AsBoolean(), c.result);
    EXPECT_EQ(presser_.presses, 0);
    ASSERT_EQ(boxes.size(), c.texts.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].caption, "Внимание!");
      EXPECT_EQ(boxes[i].flags, 48);
      EXPECT_TRUE(boxes[i].runEnded);
      const std::string& want = c.texts[i];
      if (want.size() > 3 && want.substr(want.size() - 3) == "...")
        EXPECT_EQ(boxes[i].text.substr(0, want.size() - 3), want.substr(0, want.size() - 3));
      else
        EXPECT_EQ(boxes[i].text, want);
    }
  }
  SetModalHook(previous);
}

}  // namespace
}  // namespace qel
