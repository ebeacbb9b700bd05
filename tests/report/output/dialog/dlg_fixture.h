// Key scripts with dialog screens run through the whole engine, with a
// scripted window in place of the real one: at each screen it records what
// the screen shows and then plays the next step (typing values, pressing
// Back, Forward or Exit). Remembered entries go to a store of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "report/engine/qelLirn_Files.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/dialog/qelLirn_Dlg.h"

namespace qel::test {

// What a screen showed when its window ran: its style, its navigation and
// each element's value.
struct TSeenScreen {
  std::int32_t position = 0;
  TAStyle style;
  bool backEnabled = false;
  bool forwardEnabled = false;
  bool revisit = false;
  std::vector<std::string> values;
};

using TDlgStep = std::function<void(TDlgRep& rep)>;

class DlgRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    char pattern[] = "/tmp/qel-dlg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    DlgWindowFactory() = [this](TDlgRep& rep) -> std::unique_ptr<TDlgWindow> {
      return std::make_unique<TScriptWindow>(*this, rep);
    };
  }
  void TearDown() override {
    DlgWindowFactory() = nullptr;
    FreeRun();
    if (hadConfig_) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    DeleteFolderFiles(dir_, "*", "*", true);
  }
  void FreeRun() {
    if (!run_) return;
    run_->FStopped = true;
    delete run_;
    run_ = nullptr;
  }

  // Runs the script as the text of the named file; true when no error was
  // reported.
  bool RunScript(const std::string& script, const std::string& fileName = "",
                 const std::function<void(TRF*)>& before = nullptr) {
    FreeRun();
    seen_.clear();
    run_ = Create<TRF>(nullptr);
    run_->FOutFileName = dir_ + "/out.txt";
    run_->FMesToScreen = false;
    run_->FScriptText = script;
    if (before) before(run_);
    RunLirn(run_, fileName, true);
    return !LirnRunFailed;
  }

  std::string Var(const std::string& name) const { return run_->FPars->Defs.GetVarValue(name); }
  bool VarExists(const std::string& name) const { return run_->FPars->Defs.FindVar(name) != nullptr; }
  std::string Messages() const {
    std::string text;
    LoadFileToStr(text, dir_ + "/out.txt");
    return text;
  }

  // Steps a test plays, one per screen shown.
  void Then(TDlgStep step) { steps_.push_back(std::move(step)); }

  static TDlgCell& CellOf(TDlgRep& rep, const std::string& var) {
    std::int32_t item = -1;
    TDlgCell* cell = rep.Cells().FindByVar(var, item);
    if (!cell) throw Exception("no element of " + var);
    return *cell;
  }
  // The user gives the element of var a value.
  static void Type(TDlgRep& rep, const std::string& var, const std::string& value) {
    TDlgCell& cell = CellOf(rep, var);
    cell.SetValue(value, -1, cell.FType == dctCheckListBox, false, false);
    cell.ValueChanged();
  }
  static TDlgStep Forward() {
    return [](TDlgRep& rep) { rep.PressForward(); };
  }
  static TDlgStep Back() {
    return [](TDlgRep& rep) { rep.PressBack(); };
  }
  static TDlgStep TypeAndForward(std::string var, std::string value) {
    return [var, value](TDlgRep& rep) {
      Type(rep, var, value);
      rep.PressForward();
    };
  }

  std::string dir_;
  TRF* run_ = nullptr;
  std::deque<TDlgStep> steps_;
  std::vector<TSeenScreen> seen_;
  int closed_ = 0;

private:
  class TScriptWindow : public TDlgWindow {
  public:
    TScriptWindow(DlgRunTest& test, TDlgRep& rep) : FTest(test), FRep(rep) {}
    void Build() override {}
    void Run() override {
      TSeenScreen screen;
      screen.position = FRep.FMemory->FPosition;
      screen.style = FRep.Style();
      screen.backEnabled = FRep.CanMove(false);
      screen.forwardEnabled = FRep.CanMove(true);
      screen.revisit = FRep.Mems().FRevisit;
      for (int i = 0; i < FRep.Cells().Count(); ++i)
        screen.values.push_back(FRep.Cells().GetItem(i)->CurrentValue(false));
      FTest.seen_.push_back(std::move(screen));
      // A non-modal screen only shows itself; the script goes on.
      if (FRep.FMemory->FKind == skShowAndGo) return;
      // Out of steps, or caught in a loop of screens: the user leaves.
      if (FTest.steps_.empty() || FTest.seen_.size() > 100) {
        FRep.PressExit();
        return;
      }
      TDlgStep step = std::move(FTest.steps_.front());
      FTest.steps_.pop_front();
      step(FRep);
    }
    void Close() override { ++FTest.closed_; }

  private:
    DlgRunTest& FTest;
    TDlgRep& FRep;
  };

  std::string oldConfig_;
  bool hadConfig_ = false;
};

}  // namespace qel::test
