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

}  // namespace
}  // namespace qel
