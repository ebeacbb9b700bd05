// Format strings inside a report run: the run's registry, variables bound
// once, formulas compiled once and shared by copies, the run's errors, and
// the services the engine calls.
#include "report/output/qelLirn_FormatString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelunits.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Controls.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {
namespace {

class LirnFormatStringGui : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    run_ = Create<TRF>(nullptr);
    run_->EnsurePars();
  }
  void TearDown() override {
    run_->FStopped = true;
    delete run_;
  }
  std::unique_ptr<TFormatCommands> Compile(const std::string& text) {
    return ParseFormatString(text, run_, {});
  }
  static std::string Run(TFormatCommands& list) {
    return list.Execute(10, 10, 10, false, nullptr, -1);
  }
  // The last line the run wrote into its window.
  std::string LastMessage() const {
    run_->RefreshMesMemo();
    TStrings* lines = run_->MesMemo()->Lines();
    return lines->Count() ? lines->Strings(lines->Count() - 1) : std::string();
  }

  TRF* run_ = nullptr;
};

TEST_F(LirnFormatStringGui, EveryListIsRegisteredUntilItGoes) {
  auto first = Compile("[=X]");
  auto second = Compile("[T2;abc]");
  TFormatStringReestrs& registry = FormatRegistry(run_);
  EXPECT_EQ(registry.Lists, (std::vector<TFormatCommands*>{first.get(), second.get()}));
  second->Unregister();
  EXPECT_EQ(registry.Lists, std::vector<TFormatCommands*>{first.get()});
  second.reset();
  {
    TFormatCommands copy(*first);
    EXPECT_EQ(registry.Lists.size(), 2u);
  }
  EXPECT_EQ(registry.Lists, std::vector<TFormatCommands*>{first.get()});
  // A reset of the run state frees the registry; the list going later must
  // not reach for it.
  run_->ResetRunState();
  EXPECT_EQ(run_->FFormatRegistry, nullptr);
  first.reset();
}

TEST_F(LirnFormatStringGui, VariablesAreBoundOnceAndReadEachTime) {
  TDefs& defs = run_->FPars->Defs;
  defs.SetVar("X", "one", vkUser, true);
  auto list = Compile("<[=X]>[=Missing]");
  ResolveFormatRefs(run_);
  EXPECT_TRUE(list->Resolved);
  EXPECT_EQ(Run(*list), "<one>");
  defs.SetVar("X", "two", vkUser, true);
  EXPECT_EQ(Run(*list), "<two>");
}

TEST_F(LirnFormatStringGui, FormulasAreCompiledOnceAndSharedByCopies) {
  auto original = Compile("[?2+3]|[T[?2];abcdef]");
  EXPECT_EQ(Run(*original), "5|ab");
  TFormatCommands copy(nullptr);
  copy = *original;
  original.reset();
  EXPECT_EQ(Run(copy), "5|ab");
}

TEST_F(LirnFormatStringGui, ErrorsEndTheRunWithTheirTexts) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[?[T1;x]]", "В формулах форматированной строки не может быть вложенных конструкций"},
      {"[&5;n]", "В форматированной строке не найдено начало для конструкции [&...]"},
      {"[W5;[T1;n];L;-;abc][&5;n]",
       "В форматированной строке не найдено начало для конструкции [&...]"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Compile(c.text), EAbort) << c.text;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.text << ": " << LastMessage();
  }
}

TEST_F(LirnFormatStringGui, TheEngineReachesTheRealServices) {
  const TLirnServices& services = LirnServices();
  EXPECT_EQ(services.EvalFormatString(run_, "[T3;abcdef]", 10, 10, 10, 0, -1, false, false), "abc");
  EXPECT_EQ(services.EvalFormatString(run_, "", 10, 10, 10, 0, -1, false, false), "");
  TFormatCommands* list = services.ParseFormatString(run_, "[TC;abcdef]", false, false);
  EXPECT_EQ(services.ExecuteFormat(run_, list, 10, 10, 4, 1, nullptr, -1), "abcd");
  services.FreeFormat(run_, list);
  EXPECT_EQ(services.ExecuteFormat(run_, nullptr, 10, 10, 4, 1, nullptr, -1), "");
}

}  // namespace
}  // namespace qel
