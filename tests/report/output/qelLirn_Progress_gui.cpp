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

// The form text places the values for a small font; at the screen's font,
// or a larger one, and with the longest values, no text may run into
// another: every control keeps clear of the others, within the window, and
// every text has the width it takes in its control's font.
TEST_F(LirnProgressTest, NoTextRunsIntoAnotherWhateverTheFontAndTheValues) {
  struct Case {
    const char* name;
    Integer points;  // 0: the screen's font
    std::int32_t done, now;
  } cases[] = {
      {"screen font, the first refresh", 0, 0, 0},
      {"screen font, long times", 0, 8, 93783000},
      {"large font, the first refresh", 24, 0, 0},
      {"large font, long times", 24, 8, 93783000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRF* run = Building(0);
    run->FProgressTotalRecs = 8;
    run->FProgressPreparedRecs = 80;
    run->FProgressPartRecs = 80;
    now_ = 0;
    SetProgressState(run, rpsPreview);
    TLirnProgressFrame* frame = run->FProgressFrame;
    ASSERT_NE(frame, nullptr);
    TControl* const controls[] = {frame->lbState,   frame->lbProcCap, frame->lbProc,
                                  frame->lbAlreadyCap, frame->lbAlready, frame->lbRestCap,
                                  frame->lbRest,    frame->butBreak,  frame->prgLirn};
    // A desktop with a larger font: every control takes it, and the next
    // refresh shows the numbers in it.
    if (c.points > 0)
      for (TControl* control : controls) control->Font()->SetSize(c.points);
    run->FProgressDoneRecs = c.done;
    now_ = c.now + 1000;
    UpdateProgress(run);
    ASSERT_EQ(run->FProgressFrame, frame);
    if (c.now > 0) {
      ASSERT_EQ(Shown(frame->lbAlready), "1 дн 2 ч 3 мин 4 сек");
      ASSERT_EQ(Shown(frame->lbProc), "100%");
    }

    TCanvas* measure = run->FProgressForm->Canvas();
    for (TControl* control : controls) {
      if (control == frame->prgLirn) continue;
      measure->Font()->Assign(control->Font());
      const std::string text =
          control == frame->butBreak ? frame->butBreak->Caption() : static_cast<TLabel*>(control)->Caption();
      EXPECT_GE(control->Width(), measure->TextWidth(text)) << control->Name();
      EXPECT_GE(control->Height(), measure->TextHeight(text)) << control->Name();
    }
    for (TControl* control : controls) {
      const TRect r = control->BoundsRect();
      EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= frame->Width() && r.Bottom <= frame->Height())
          << control->Name() << " lies outside the frame";
    }
    for (std::size_t i = 0; i < std::size(controls); ++i)
      for (std::size_t j = i + 1; j < std::size(controls); ++j) {
        const TRect a = controls[i]->BoundsRect();
        const TRect b = controls[j]->BoundsRect();
        const bool apart = a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
        EXPECT_TRUE(apart) << controls[i]->Name() << " overlaps " << controls[j]->Name();
      }
    // Each value stands right of its caption, on its row.
    const std::pair<TControl*, TControl*> pairs[] = {{frame->lbProcCap, frame->lbProc},
                                                     {frame->lbAlreadyCap, frame->lbAlready},
                                                     {frame->lbRestCap, frame->lbRest}};
    for (const auto& [caption, value] : pairs) {
      EXPECT_GT(value->Left(), caption->Left() + caption->Width()) << value->Name();
      EXPECT_EQ(value->Top(), caption->Top()) << value->Name();
    }
    EXPECT_EQ(run->FProgressForm->ClientWidth(), frame->Width());
    EXPECT_EQ(run->FProgressForm->ClientHeight(), frame->Height());
    FreeProgress(run);
  }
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
