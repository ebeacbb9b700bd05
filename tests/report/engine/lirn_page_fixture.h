// A report run that executes a key script end to end in a chosen report
// type, with recording fakes for the services the page, head, tail and
// grouping keys use: compiled format strings keep their source text and
// their markup flag, freed ones are listed, and fonts registered by name are
// recorded. Tests that make a context are _gui tests: the context is a form.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_KeysFlow.h"
#include "report/engine/qelLirn_KeysMes.h"
#include "report/engine/qelLirn_KeysPage.h"
#include "report/engine/qelLirn_KeysWidth.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "script/qelcodeh.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel::test {

// What a fake compiled format string remembers.
struct TFakeFormat {
  std::string text;
  bool markup = false;
  bool altEscape = false;
};

class LirnPageRunTest : public LirnRunTest {
protected:
  void SetUp() override {
    LirnRunTest::SetUp();
    char pattern[] = "/tmp/lirnpagekeysXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
    RegisterLirnFlowKeys();
    RegisterLirnMesKeys();
    RegisterRepClassesKeyHandlers();
    RegisterLirnKeyFlags();
    RegisterLirnWidthKeys();
    RegisterLirnPageKeys();
    savedHook_ = SetModalHook([](TModalRequest&) { return Integer(mrOk); });
    TLirnServices& services = LirnServices();
    services.ParseFormatString = [this](TRF*, const std::string& text, bool markup,
                                        bool altEscape) {
      formats_.push_back(std::make_unique<TFakeFormat>(TFakeFormat{text, markup, altEscape}));
      return reinterpret_cast<TFormatCommands*>(formats_.back().get());
    };
    services.ParseMarkedFormat = [this](TRF*, const std::string& text) {
      formats_.push_back(std::make_unique<TFakeFormat>(TFakeFormat{text, false, false}));
      return reinterpret_cast<TFormatCommands*>(formats_.back().get());
    };
    services.FreeFormat = [this](TRF*, TFormatCommands* format) { freed_.push_back(format); };
    services.AddFontName = [this](TRF*, const std::string& name) { fontNames_.push_back(name); };
  }
  void TearDown() override {
    SetModalHook(savedHook_);
    LirnRunTest::TearDown();
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Runs the script as a report of the type, its messages going to a file
  // so that no window shows and no pause waits.
  TRF* RunScript(const std::string& script, TRepType type = rtText) {
    formats_.clear();
    freed_.clear();
    fontNames_.clear();
    TRF* run = Run("");
    if (beforeRun_) beforeRun_(run);
    run->FOutFileName = dir_ + "/out.txt";
    run->FMesToScreen = false;
    run->FScriptText = script;
    if (type == rtText) {
      RunLirn(run, "", true);
      return run;
    }
    // As RunLirn, in another report type.
    TLirnPars& pars = run->EnsurePars();
    run->SetRepType(type);
    run->SetUnitsMode();
    run->FPausesOn = true;
    run->ResetRunState();
    TLirnExecCallbacks callbacks;
    callbacks.PrepareFailed = &PrepareErrorCallback;
    callbacks.UnknownKey = &UnknownKeyCallback;
    callbacks.Stopped = &StopCallback;
    callbacks.RunException = &RunExceptionCallback;
    bool unknownMet = false;
    try {
      ExecuteKeys(run->FScriptText, &KeyHandlers, run, true, pars, callbacks, run->FDebug,
                  run->FStopped, unknownMet, run->FPrepareTime, "");
    } catch (const EAbort&) {
    }
    return run;
  }

  THLirnPageSettings& Page() { return run_->FHPages->Settings; }

  // The fake behind a compiled format; nil for nil.
  static const TFakeFormat* Fake(const TFormatCommands* format) {
    return reinterpret_cast<const TFakeFormat*>(format);
  }
  bool Freed(const TFormatCommands* format) const {
    return std::find(freed_.begin(), freed_.end(), format) != freed_.end();
  }

  // The message of the error the conversion raises.
  static std::string ConversionMessage(const std::function<void()>& convert) {
    try {
      convert();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }

  // The run failed with the conversion error shown against the token.
  void ExpectConversionError(const std::string& script, const std::string& message,
                             const std::string& token, TRepType type = rtText) {
    RunScript(script + " -Let Z 1", type);
    EXPECT_TRUE(LirnRunFailed) << script;
    ASSERT_FALSE(pars_->Errs.empty()) << script;
    EXPECT_EQ(pars_->Errs.back().Text, "Ошибка: " + message + "\r\nПараметр: " + token)
        << script;
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "") << script;
  }

  // Called on each new context before its script runs.
  std::function<void(TRF*)> beforeRun_;
  std::vector<std::unique_ptr<TFakeFormat>> formats_;
  std::vector<TFormatCommands*> freed_;
  std::vector<std::string> fontNames_;
  std::string dir_;

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
  TModalHook savedHook_;
};

}  // namespace qel::test
