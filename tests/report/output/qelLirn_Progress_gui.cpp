// The build's progress window: its numbers, its captions, when it is made,
// refreshed and freed, and its button stopping a build, on a clock of the
// test's own.
#include "report/output/qelLirn_Progress.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

class LirnProgressTest : public test::LirnBuildRunTest {
protected:
  void SetUp() override {
    LirnBuildRunTest::SetUp();
    InitializeQelLirnProgress();
    oldClock_ = SetProgressClock([this] { return now_; });
  }
  void TearDown() override {
    if (run_) FreeProgress(run_);
    SetProgressClock(oldClock_);
    LirnBuildRunTest::TearDown();
  }
  // A run whose build began at tick 0 and whose window is due at the delay.
  TRF* Building(std::int32_t delay = 10000) {
    TRF* run = Fresh();
    run->FProgressDelay = delay;
    run->FProgressStartTick = 0;
    run->FProgressNextTick = delay;
    run->FPartNo = 1;
    run->FCurPart->FLastPart = true;
    return run;
  }
  static std::string Shown(TLabel* label) { return label->Caption(); }

  std::int32_t now_ = 0;
  TProgressClock oldClock_;
};

TEST_F(LirnProgressTest, ThePercentageRoundsHalvesToEvenAndAnEmptyTotalIsDone) {
  struct Case {
    std::int32_t done, total, percent;
  } cases[] = {{0, 0, 100}, {5, 0, 100}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62}, {8, 8, 100}, {0, 8, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST_F(LirnProgressTest, TheCaptionNamesTheStateAndThePartOfACompositeReport) {
  TRF* run = Building();
  struct Case {
    TLirnProgressState state;
    std::int32_t partNo;
    bool last;
    const char* caption;
  } cases[] = {
      {rpsPrepare, 1, true, "Подготовка к построению отчета"},
      {rpsPreview, 1, true, "Предварительный просмотр отчета"},
      {rpsBuild, 1, true, "Построение отчета"},
      {rpsBuild, 2, true, "Построение отчета (часть 2)"},
      {rpsBuild, 1, false, "Построение отчета (часть 1)"},
  };
  for (const Case& c : cases) {
    run->FProgressState = c.state;
    run->FPartNo = c.partNo;
    run->FCurPart->FLastPart = c.last;
    EXPECT_EQ(ProgressStateCaption(run), c.caption);
  }
}

TEST_F(LirnProgressTest, TheWindowComesAfterTheDelayAndRefreshesAtMostOnceASecond) {
  TRF* run = Building(10000);
  run->FProgressTotalRecs = 8;
  SetProgressState(run, rpsBuild);
  now_ = 9999;
  UpdateProgress(run);
  EXPECT_EQ(run->FProgressForm, nullptr);

  now_ = 10000;
  run->FProgressDoneRecs = 1;
  UpdateProgress(run);
  ASSERT_NE(run->FProgressForm, nullptr);
  TLirnProgressFrame* frame = run->FProgressFrame;
  EXPECT_TRUE(run->FProgressForm->Visible());
  EXPECT_EQ(run->FProgressForm->Caption(), "Прогресс построения");
  EXPECT_EQ(run->FProgressForm->ClientWidth(), frame->Width());
  EXPECT_EQ(run->FProgressForm->ClientHeight(), frame->Height());
  EXPECT_EQ(Shown(frame->lbState), "Построение отчета");
  EXPECT_EQ(Shown(frame->lbProc), "12%");
  EXPECT_EQ(GetOrdProp(frame->prgLirn, "Position"), 12);
  EXPECT_EQ(Shown(frame->lbAlready), "10 сек");

  run->FProgressDoneRecs = 3;
  now_ = 10999;
  UpdateProgress(run);
  EXPECT_EQ(Shown(frame->lbProc), "12%");
  now_ = 11000;
  UpdateProgress(run);
  EXPECT_EQ(Shown(frame->lbProc), "38%");

  // A switch with the window showing refreshes at once.
  now_ = 11001;
  SetProgressState(run, rpsPreview);
  EXPECT_EQ(Shown(frame->lbState), "Предварительный просмотр отчета");

  // A clock that went back far does not hold the refreshes off.
  run->FProgressDoneRecs = 8;
  now_ = -500000;
  UpdateProgress(run);
  EXPECT_EQ(Shown(frame->lbProc), "100%");
  EXPECT_EQ(Shown(frame->lbAlready), "0 сек");
  now_ = 11001;

  // rpsNone lets the window go; the next due refresh makes a new one.
  SetProgressState(run, rpsNone);
  EXPECT_EQ(run->FProgressForm, nullptr);
  EXPECT_EQ(run->FProgressFrame, nullptr);
  now_ = 20000;
  UpdateProgress(run);
  EXPECT_NE(run->FProgressForm, nullptr);
}

TEST_F(LirnProgressTest, TimesAreKeptPerStateAndTheRestFollowsTheShareDone) {
  TRF* run = Building(0);
  SetProgressState(run, rpsPrepare);
  TLirnProgressFrame* frame = run->FProgressFrame;
  ASSERT_NE(frame, nullptr);
  // Nothing measured yet: durations show as zero seconds, not as nothing.
  EXPECT_EQ(Shown(frame->lbAlready), "0 сек");
  EXPECT_EQ(Shown(frame->lbRest), "0 сек");

  now_ = 3000;
  SetProgressState(run, rpsBuild);
  EXPECT_EQ(run->FProgressStateTimes[rpsPrepare], 3000);
  EXPECT_EQ(run->FProgressSwitchTick, 3000);
  // Half of one prepared part of 10 done after 4 seconds in the state: as
  // long again to go.
  run->FProgressPreparedRecs = 10;
  run->FProgressPartRecs = 10;
  run->FProgressDoneRecs = 5;
  run->FProgressTotalRecs = 10;
  EXPECT_EQ(ProgressRemainingMs(run, 7000), 4000);
  // A clock that went backwards gives no negative time; nothing done yet
  // gives no time left rather than a division by zero.
  EXPECT_EQ(ProgressRemainingMs(run, 1000), 0);
  run->FProgressDoneRecs = 0;
  EXPECT_EQ(ProgressRemainingMs(run, 7000), 0);
  run->FProgressPreparedRecs = 0;
  EXPECT_EQ(ProgressRemainingMs(run, 7000), 0);
}

TEST_F(LirnProgressTest, ABuildWithoutARecordedStartWaitsForTheDelay) {
  TRF* run = Fresh();
  run->FProgressDelay = 2500;
  now_ = 50000;
  SetProgressState(run, rpsPrepare);
  EXPECT_EQ(run->FProgressStartTick, 50000);
  EXPECT_EQ(run->FProgressForm, nullptr);
  now_ = 52499;
  UpdateProgress(run);
  EXPECT_EQ(run->FProgressForm, nullptr);
  now_ = 52500;
  UpdateProgress(run);
  EXPECT_NE(run->FProgressForm, nullptr);
}

TEST_F(LirnProgressTest, WithoutProgressNoWindowIsMade) {
  TRF* run = Building(0);
  run->FShowProgress = false;
  SetProgressState(run, rpsBuild);
  UpdateProgress(run);
  EXPECT_EQ(run->FProgressForm, nullptr);
}

TEST_F(LirnProgressTest, TheBreakButtonStopsTheBuildAtTheNextRecord) {
  TRF* run = Building(0);
  LirnServices().SetProgressState = [](TRF* r, std::int32_t stage) {
    SetProgressState(r, static_cast<TLirnProgressState>(stage));
  };
  LirnServices().UpdateProgress = &UpdateProgress;
  LirnServices().FreeProgress = &FreeProgress;
  records_[0] = 10;
  int bodies = 0;
  LirnServices().WriteBodyRow = [&bodies](TRF*) { ++bodies; };
  onRead_ = [](TRF* r, int read) {
    if (read == 3) {
      ASSERT_NE(r->FProgressFrame, nullptr);
      SimulateClick(r->FProgressFrame->butBreak);
    }
  };
  EXPECT_THROW(KeyRepBuildEnd(run), EAbort);
  EXPECT_EQ(bodies, 3);
  EXPECT_TRUE(run->FStopped);
  EXPECT_EQ(run->FProgressForm, nullptr);  // the build let its window go
}

}  // namespace
}  // namespace qel
