// The handlers of the prepared key arguments, run the way the executor runs
// a handler (the key being executed set, the cursor on its token) and by the
// executor itself; and report formulas, whose errors reach their caller.
#include "report/engine/qelLirn_RepClasses.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/qelcls.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeysCols.h"
#include "script/qelcodeh.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

// Calls the handlers without the executor, so a test has to set pars_->CurKey and pars_->Cursor
// itself first; a handler takes its key and the place of its arguments from these two. Tokens
// count from 0, and keys count as tokens.
class LirnPrepArgs : public test::LirnRunTest {
protected:
  // The run of the script, about to execute the key at token `at`.
  TRF* RunAt(const std::string& script, TKeys key, int at = 0) {
    TRF* run = Run(script);
    Enter(key, at);
    return run;
  }
  void Enter(TKeys key, int at) {
    pars_->CurKey = key;
    pars_->Cursor = at;
  }
};

// Total and TotalLevel share one handler, which therefore has to tell them apart by the current
// key.
TEST_F(LirnPrepArgs, HandlersAreInTheKeyTable) {
  RegisterRepClassesKeyHandlers();
  RegisterRepClassesKeyHandlers();  // again: no change
  EXPECT_EQ(KeyHandlers[keyTotal].OnKey, &OnKeyTotal);
  EXPECT_EQ(KeyHandlers[keyTotalLevel].OnKey, &OnKeyTotal);
  EXPECT_EQ(KeyHandlers[parColsIfLevel].OnKey, &KeyColsIfLevel);
  EXPECT_EQ(KeyHandlers[keyTotal].OnEnd, nullptr);
}

// The comma does not split an argument: the tokens are -Total (0), A,B (1) and Sum (2). Total
// takes two arguments, so Args[2] stays empty, and both pass through the evaluator in the order
// they are written.
TEST_F(LirnPrepArgs, TotalStoresItsEvaluatedArguments) {
  TRF* run = RunAt("-Total A,B Sum", keyTotal);
  OnKeyTotal(run);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 1u);
  const TprepArgsKey& item = run->FPrepArgsKeys[0];
  EXPECT_EQ(item.Key, keyTotal);
  EXPECT_EQ(item.Args[0], "A,B");
  EXPECT_EQ(item.Args[1], "Sum");
  EXPECT_EQ(item.Args[2], "");
  EXPECT_EQ(item.Value, 0);
  EXPECT_EQ(pars_->Cursor, 2);  // on the last argument read
  ASSERT_EQ(evals_.size(), 2u);
  EXPECT_EQ(evals_[0].format, "A,B");
  EXPECT_EQ(evals_[1].format, "Sum");
}

TEST_F(LirnPrepArgs, TotalLevelStoresBothArguments) {
  TRF* run = RunAt("-TotalLevel Sum 1", keyTotalLevel);
  OnKeyTotal(run);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 1u);
  EXPECT_EQ(run->FPrepArgsKeys[0].Key, keyTotalLevel);
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[0], "Sum");
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[1], "1");
  EXPECT_EQ(evals_.size(), 2u);
}

// A key of three arguments reads three; read as written, the second and the
// third skip the evaluator.
TEST_F(LirnPrepArgs, ArgumentCountComesFromTheKeyTable) {
  TRF* run = RunAt("-ColsIf A AllNull Hide", keyColsIf);
  // The 7 is stored as the item's Value. False keeps the later arguments as written, yet the first
  // is still evaluated, hence one evaluation for three arguments.
  AddPrepArgsKey(run, 7, false);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 1u);
  const TprepArgsKey& item = run->FPrepArgsKeys[0];
  EXPECT_EQ(item.Key, keyColsIf);
  EXPECT_EQ(item.Args[0], "A");
  EXPECT_EQ(item.Args[1], "AllNull");
  EXPECT_EQ(item.Args[2], "Hide");
  EXPECT_EQ(item.Value, 7);
  EXPECT_EQ(evals_.size(), 1u);
}

TEST_F(LirnPrepArgs, TotalAtTheEndOfTheScriptStoresEmptyTexts) {
  TRF* run = RunAt("-Total", keyTotal);
  OnKeyTotal(run);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 1u);
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[0], "");
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[1], "");
}

TEST_F(LirnPrepArgs, ColsIfLevelSetsTheNewestItem) {
  // Tokens: 0 -Total, 1 A, 2 Sum, 3 -ColsIf, 4 B, 5 AllNull, 6 Hide, 7 Level, 8 the 2. Level
  // belongs to the key before it, so the 2 goes to the ColsIf item and the Total item keeps 0.
  TRF* run = RunAt("-Total A Sum -ColsIf B AllNull Hide Level 2", keyTotal);
  OnKeyTotal(run);
  Enter(keyColsIf, 3);
  OnKeyTotal(run);
  Enter(parColsIfLevel, 7);
  KeyColsIfLevel(run);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 2u);
  EXPECT_EQ(run->FPrepArgsKeys[0].Value, 0);
  EXPECT_EQ(run->FPrepArgsKeys[1].Value, 2);
  EXPECT_EQ(pars_->Cursor, 8);
}

TEST_F(LirnPrepArgs, ColsIfLevelOfANonIntegerRaises) {
  TRF* run = RunAt("-ColsIf B AllNull Hide Level x", keyColsIf);
  OnKeyTotal(run);
  Enter(parColsIfLevel, 4);
  // The text x is converted before Value is assigned, so the item already stored keeps its 0.
  EXPECT_THROW(KeyColsIfLevel(run), EConvertError);
  EXPECT_EQ(run->FPrepArgsKeys[0].Value, 0);
}

// With no item to set, the 3 is still consumed: the cursor stops on token 1, and the next key to
// read is -Mes.
TEST_F(LirnPrepArgs, ColsIfLevelWithoutAnItemReadsItsArgumentOnly) {
  TRF* run = RunAt("Level 3 -Mes x", parColsIfLevel);
  KeyColsIfLevel(run);
  EXPECT_TRUE(run->FPrepArgsKeys.empty());
  EXPECT_EQ(pars_->Cursor, 1);
}

TEST_F(LirnPrepArgs, LastItemTakesTheFlagsOfTheHistoryEntry) {
  TRF* run = RunAt("-Total A Sum", keyTotal);
  SetLastPrepArgsFlags(run);  // no item yet: nothing to set
  OnKeyTotal(run);
  // The entry's second member holds the flags, and HistoryTop is the index of the entry to read,
  // so 0 picks the one just pushed.
  pars_->History.push_back({0, 0x2A});
  pars_->HistoryTop = 0;
  SetLastPrepArgsFlags(run);
  EXPECT_EQ(run->FPrepArgsKeys.back().Value, 0x2A);
}

// The combined action becomes Hide for a run of type rtHExcel and Del for rtRTF; Show, which is
// already definite, is returned as it came.
TEST_F(LirnPrepArgs, DelIfCantHideReadsTheRunsReportType) {
  TRF* run = Run("");
  run->SetRepType(rtHExcel);
  EXPECT_EQ(ResolveDelIfCantHide(run, rhtDelIfCantHide), rhtHide);
  run->SetRepType(rtRTF);
  EXPECT_EQ(ResolveDelIfCantHide(run, rhtDelIfCantHide), rhtDel);
  EXPECT_EQ(ResolveDelIfCantHide(run, rhtShow), rhtShow);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The same handlers run by the executor over a whole script.
class LirnPrepArgsRun : public test::LirnRunTest {
protected:
  // RunLirn finds the handlers through the key table, so they have to be registered before a
  // script runs. Registering them again in the next test changes nothing.
  void SetUp() override {
    test::LirnRunTest::SetUp();
    RegisterRepClassesKeyHandlers();
  }
  // Puts the script into FScriptText and lets RunLirn take it from there, instead of placing the
  // cursor by hand. With FMesToScreen off, a failure is read from pars_->Errs and LirnRunFailed.
  TRF* RunScript(const std::string& script) {
    TRF* run = Run("");
    run->FMesToScreen = false;
    run->FScriptText = script;
    RunLirn(run, "", true);
    return run;
  }
};

TEST_F(LirnPrepArgsRun, TotalKeysStoreTheirEvaluatedArguments) {
  TRF* run = RunScript("-Total A,B Sum -TotalLevel Sum 1");
  ASSERT_EQ(run->FPrepArgsKeys.size(), 2u);
  EXPECT_EQ(run->FPrepArgsKeys[0].Key, keyTotal);
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[0], "A,B");
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[1], "Sum");
  EXPECT_EQ(run->FPrepArgsKeys[0].Value, 0);
  EXPECT_EQ(run->FPrepArgsKeys[1].Key, keyTotalLevel);
  EXPECT_EQ(run->FPrepArgsKeys[1].Args[0], "Sum");
  EXPECT_EQ(run->FPrepArgsKeys[1].Args[1], "1");
  EXPECT_EQ(evals_.size(), 4u);
  EXPECT_TRUE(pars_->Errs.empty());
}

TEST_F(LirnPrepArgsRun, TotalAsTheLastWordStoresEmptyTexts) {
  TRF* run = RunScript("-Total");
  ASSERT_EQ(run->FPrepArgsKeys.size(), 1u);
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[0], "");
  EXPECT_EQ(run->FPrepArgsKeys[0].Args[1], "");
}

TEST_F(LirnPrepArgsRun, ColsIfLevelOfANonIntegerEndsTheRunWithTheConversionError) {
  // The expected wording is taken from StrToInt itself, so the test holds whatever text the
  // conversion error has.
  std::string conversion;
  try {
    StrToInt("x");
  } catch (const Exception& e) {
    conversion = e.Message();
  }
  ASSERT_FALSE(conversion.empty());
  RegisterLirnColsKeys();  // COLSIF stores its arguments before LEVEL runs
  TRF* run = RunScript("-Total A Sum -ColsIf B AllNull Hide Level x -Total C Sum");
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Code, recGeneralError);
  EXPECT_NE(pars_->Errs.back().Text.find(conversion), std::string::npos) << pars_->Errs.back().Text;
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_EQ(run->FPrepArgsKeys.size(), 2u);  // the run ended there
  EXPECT_EQ(run->FPrepArgsKeys[1].Key, keyColsIf);
  EXPECT_EQ(run->FPrepArgsKeys[1].Value, 0);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Report formulas compiled by the run, in the real script host.
class LirnRunFormula : public test::LirnRunTest {
protected:
  // RootEnv is global and the script host is started with it in place, so the new environment has
  // to be set before StartScriptHost is called.
  void SetUp() override {
    test::LirnRunTest::SetUp();
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
  }
  // The base fixture goes first, while the script host still exists. RootEnv is restored before
  // env_ is deleted, so the global does not point to a freed environment.
  void TearDown() override {
    test::LirnRunTest::TearDown();
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
  }

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
};

TEST_F(LirnRunFormula, AScriptErrorLeavesExecuteUnchanged) {
  TRF* run = Run("");
  std::unique_ptr<TCompileCode> sum = CompileFormula(run, "2+3");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->Execute().AsInteger(), 5);

  std::string expected;
  try {
    Variant result;
    RootEnv->ClsRoot()->RunFormula(result, nullptr, "Result := 'abc' * 1;");
  } catch (const Exception& e) {
    expected = e.Message();
  }
  ASSERT_FALSE(expected.empty());
  std::unique_ptr<TCompileCode> failing = CompileFormula(run, "'abc' * 1");
  ASSERT_NE(failing, nullptr);
  try {
    failing->Execute();
    // Without this, a formula that returned normally would pass the test, since the catch block
    // would be skipped.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), expected);
  }
  EXPECT_FALSE(LirnRunFailed);  // raised to the caller, not reported by the run
}

}  // namespace
}  // namespace qel
