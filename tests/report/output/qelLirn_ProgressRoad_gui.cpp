// The break button of the progress window in a whole run: the user presses
// it while a key script builds its report, the build stops at the next
// record and the run ends quietly, leaving no file of the document it was
// writing; documents saved before stay.
#include <string>

#include "platform/ui/uitest.h"
#include "report/output/qelLirn_Progress.h"
#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

using test::LirnRoadTest;
using test::RoadKeys;

class LirnProgressRoad : public LirnRoadTest {
protected:
  void SetUp() override {
    LirnRoadTest::SetUp();
    saved_ = LirnServices();
    // Every look at the clock is a second later, so each record refreshes
    // the window.
    savedClock_ = SetProgressClock([this] { return now_ += 1000; });
    // The user presses the button when the build has written the given
    // number of body rows; the real refresh then finds the stop.
    LirnServices().UpdateProgress = [this, update = saved_.UpdateProgress](TRF* run) {
      if (++records_ == pressAt_ && run->FProgressFrame) {
        SimulateClick(run->FProgressFrame->butBreak);
        pressed_ = true;
      }
      update(run);
    };
  }
  void TearDown() override {
    LirnServices() = saved_;
    SetProgressClock(savedClock_);
    LirnRoadTest::TearDown();
  }

  int pressAt_ = 0;
  int records_ = 0;
  bool pressed_ = false;

private:
  TLirnServices saved_;
  TProgressClock savedClock_;
  std::int32_t now_ = 100000;
};

TEST_F(LirnProgressRoad, ABrokenBuildLeavesNoFileOfItsDocument) {
  for (const char* format : {"Text", "HTML", "FlatODS"}) {
    pressAt_ = 5;
    records_ = 0;
    pressed_ = false;
    const std::string file = Path(std::string("road.") + format);
    Run("-Progress 0 " + RoadKeys(format, file));
    EXPECT_TRUE(pressed_) << format;
    EXPECT_FALSE(FileExists(file)) << format;
  }
}

TEST_F(LirnProgressRoad, FilesSavedBeforeTheBreakStay) {
  // A file per region; the press comes in the second one.
  pressAt_ = 6;
  Run("-Progress 0 " + RoadKeys("Text", Path("[*Region].txt"), "Break AfterAll File"));
  EXPECT_TRUE(pressed_);
  int files = 0;
  for (const char* region : {"Север", "Центр", "Юг"}) files += FileExists(Path(std::string(region) + ".txt"));
  EXPECT_EQ(files, 1);
}

// The progress window keeps the program's other windows from the user only
// while the build runs: a build that ends, or that the user breaks, leaves
// them taking keys and clicks again.
TEST_F(LirnProgressRoad, TheOtherWindowsTakeInputAgainAfterTheBuild) {
  TForm* window = Create<TForm>(nullptr, 0);
  window->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(WindowTakesUserInput(window));
  for (const int press : {0, 5}) {
    pressAt_ = press;
    records_ = 0;
    pressed_ = false;
    int shownBlocked = 0;
    const auto update = LirnServices().UpdateProgress;
    LirnServices().UpdateProgress = [&](TRF* run) {
      update(run);
      if (run->FProgressForm && run->FProgressForm->Visible() && !WindowTakesUserInput(window)) ++shownBlocked;
    };
    Run("-Progress 0 " + RoadKeys("Text", Path("road.txt")));
    LirnServices().UpdateProgress = update;
    Application->ProcessMessages();
    EXPECT_EQ(pressed_, press != 0);
    EXPECT_GT(shownBlocked, 0) << press;
    EXPECT_TRUE(WindowTakesUserInput(window)) << press;
  }
  delete window;
}

// A build of no delay shows its window as it starts, at the refresh of its
// preparation, on the system's clock: however short the build, a user sees
// the window and may press its button.
class LirnProgressAtOnce : public LirnRoadTest {
protected:
  void SetUp() override {
    LirnRoadTest::SetUp();
    saved_ = LirnServices();
    LirnServices().SetProgressState = [this, next = saved_.SetProgressState](TRF* run, std::int32_t stage) {
      next(run, stage);
      if (stage != rpsPrepare) return;
      ++prepared_;
      if (run->FProgressForm && run->FProgressForm->Visible()) ++shown_;
    };
  }
  void TearDown() override {
    LirnServices() = saved_;
    LirnRoadTest::TearDown();
  }

  int prepared_ = 0;
  int shown_ = 0;

private:
  TLirnServices saved_;
};

TEST_F(LirnProgressAtOnce, NoDelayShowsTheWindowWhenThePreparationStarts) {
  // The clocks a build reads may stand a millisecond or a few apart, so a
  // single build could pass by chance.
  constexpr int kBuilds = 10;
  for (int i = 0; i < kBuilds; ++i) EXPECT_TRUE(Run("-Progress 0 " + RoadKeys("Text", Path("road.txt"))));
  EXPECT_EQ(prepared_, kBuilds);
  EXPECT_EQ(shown_, kBuilds);
}

}  // namespace
}  // namespace qel
