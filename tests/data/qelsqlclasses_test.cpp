/*
 * Checks executors that hold a procedure call, and the stack of progress items. An executor's Data
 * is its name and parameters joined in one text, so setting any of the three shows in the others,
 * and Changed hears which parts differ. The progress tests work on one global stack, so they clear
 * it before they start.
 */
#include "data/qelsqlclasses.h"

#include <gtest/gtest.h>

#include "data/qelprgs.h"

namespace qel {
namespace {

// Remembers what Changed heard last.
class TRecordingExec : public TCustomSQLExec {
  QEL_CLASS(TRecordingExec, TCustomSQLExec)

public:
  TRecordingExec() : TCustomSQLExec(nullptr) {}
  void Changed(TSPExecEvents events) override {
    last = events;
    ++calls;
  }
  TSPExecEvents last;
  int calls = 0;
};

QEL_RTTI(TRecordingExec) {}

TEST(ProcedureExecutors, DataSplitsIntoNameAndParams) {
  TRecordingExec exec;
  exec.SetData("SP_USER :UNAME, :UPASS");
  EXPECT_EQ(exec.Name(), "SP_USER");
  EXPECT_EQ(exec.Params(), ":UNAME, :UPASS");
  EXPECT_EQ(exec.last, (TSPExecEvents{spexNameChanged, spexParamsChanged}));
  exec.SetData("SP_USER :UNAME, :UPASS");
  // SetData calls Changed even when the text is the same, with an empty event set; SetParams stays
  // silent in that case.
  EXPECT_EQ(exec.calls, 2);
  EXPECT_TRUE(exec.last.Empty());

  TRecordingExec padded;
  padded.SetData("  XP_LIST  ");
  // Name drops the outer spaces while Data keeps the text as given. The parameters stay empty, so
  // just the name is reported as changed.
  EXPECT_EQ(padded.Name(), "XP_LIST");
  EXPECT_EQ(padded.Params(), "");
  EXPECT_EQ(padded.Data(), "  XP_LIST  ");
  EXPECT_EQ(padded.last, TSPExecEvents{spexNameChanged});
}

TEST(ProcedureExecutors, NameAndParamsRebuildTheData) {
  TRecordingExec exec;
  exec.SetName("XP_USER");
  // The separating space is there even without parameters.
  EXPECT_EQ(exec.Data(), "XP_USER ");
  EXPECT_EQ(exec.last, TSPExecEvents{spexNameChanged});
  exec.SetParams(":ID");
  EXPECT_EQ(exec.Data(), "XP_USER :ID");
  EXPECT_EQ(exec.last, TSPExecEvents{spexParamsChanged});
  exec.SetParams(":ID");
  EXPECT_EQ(exec.calls, 2);  // no change, no call

  TRecordingExec copy;
  copy.Assign(&exec);
  EXPECT_EQ(copy.Name(), "XP_USER");
  EXPECT_EQ(copy.Params(), ":ID");
  ISelectProc* proc = nullptr;
  ASSERT_TRUE(Supports(static_cast<TObject*>(&copy), &proc));
  EXPECT_EQ(proc->GetData(), "XP_USER :ID");
  EXPECT_FALSE(IsPublishedProp(&copy, "Name") && GetPropInfo(&copy, "Name")->IsStored(&copy));
}

TEST(ProgressStack, EmptyStackOperationsDoNothing) {
  ClearProgress();
  FreeProgress();
  IncTopProgress();
  EXPECT_EQ(ProgressStack()->Count(), 0);
}

TEST(ProgressStack, ABreakHoldsUntilTheOutermostProgressStartsAgain) {
  ClearProgress();
  TProgressItem* outer = NewProgress("Загрузка", 10);
  EXPECT_TRUE(IsProgressEnabled());
  EXPECT_EQ(outer->Step(), 1);
  BreakProgress(outer);
  TProgressItem* inner = NewProgress("Списки", 3);
  EXPECT_FALSE(IsProgressEnabled());
  EXPECT_FALSE(inner->ProgressEnabled());
  inner->SetStep(5);
  IncProgress(inner);
  // The step of 5 does not count here: IncProgress and IncTopProgress each move the value by one.
  EXPECT_EQ(inner->CurValue(), 1);
  IncTopProgress();
  EXPECT_EQ(inner->CurValue(), 2);
  ShowProgressText("Списки загружены");
  EXPECT_EQ(ProgressStack()->Count(), 2);
  FreeProgress();
  FreeProgress();
  EXPECT_FALSE(IsProgressEnabled());  // freeing does not enable
  // The stack is empty again, so this item is the outermost one and lifts the break. inner could
  // not do so, as outer was still below it.
  NewProgress("Снова", 1);
  EXPECT_TRUE(IsProgressEnabled());
  ClearProgress();
}

}  // namespace
}  // namespace qel
