// The frozen and print-title rows of -Options end with the group heads that
// hold their layers: once the heads of their level are written, the layers
// are done, and print titles counted over a complete row range become the
// spreadsheet's range text.
#include "report/engine/qelLirn_Build.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

using LirnBuildHeadsTest = test::LirnBuildRunTest;

TEST_F(LirnBuildHeadsTest, FrozenAndPrintTitleLayersAreDoneWithTheirHeads) {
  struct Case {
    const char* name;
    std::int32_t freezeLevel, firstLevel, lastLevel;  // of the layers
    std::array<std::int32_t, 2> counted;  // rows the writers counted
    bool freezeDone, titlesDone;
    const char* titles;
  };
  const Case cases[] = {
      {"both levels written", 1, 1, 1, {2, 4}, true, true, "$3:$4"},
      {"one row", 0, 0, 1, {0, 1}, true, true, "$1:$1"},
      {"incomplete range", 1, 1, 1, {3, 3}, true, true, ""},
      {"negative start", 1, 1, 1, {-1, 4}, true, true, ""},
      {"levels that do not exist", 5, 5, 5, {2, 4}, false, false, ""},
      {"no level found", -1, -1, -1, {2, 4}, false, false, ""},
  };
  for (const Case& c : cases) {
    if (run_) {
      run_->FStopped = true;
      delete run_;
      run_ = nullptr;
    }
    TRF* run = Fresh();
    records_[0] = 1;
    recordsRead_.clear();
    TReportPart& part = *run->FCurPart;
    part.FBuildTable = true;
    part.FGroupBys.Add();
    TDocOptions& options = run->FDocOptions;
    options.FreezeRowsLayer = glHHead;
    run->FFreezeRowsLevel = c.freezeLevel;
    options.ThroughRowsFirstLayer = glHText1;
    run->FThroughRowsFirstLevel = c.firstLevel;
    options.ThroughRowsLastLayer = glHHead;
    run->FThroughRowsLastLevel = c.lastLevel;
    options.ThroughRows.clear();
    // The head writer counts the print-title rows as it writes them.
    LirnServices().WriteGroupHead = [&](TRF* r, std::int32_t) {
      r->FThroughRowCounters = c.counted;
    };
    BuildPass(run, true);
    EXPECT_EQ(options.FreezeRowsLayer == glNone, c.freezeDone) << c.name;
    EXPECT_EQ(options.ThroughRowsFirstLayer == glNone, c.titlesDone) << c.name;
    EXPECT_EQ(options.ThroughRowsLastLayer == glNone, c.titlesDone) << c.name;
    EXPECT_EQ(options.ThroughRows, c.titles) << c.name;
    Take();
  }
}

TEST_F(LirnBuildHeadsTest, PrintTitlesGivenAsRowsAreKept) {
  TRF* run = Fresh();
  records_[0] = 2;
  run->FCurPart->FBuildTable = true;
  run->FCurPart->FGroupBys.Add();
  run->FDocOptions.ThroughRows = "$2:$4";
  BuildPass(run, true);
  EXPECT_EQ(run->FDocOptions.ThroughRows, "$2:$4");
}

}  // namespace
}  // namespace qel
