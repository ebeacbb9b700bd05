// A group that ends short of its -Min rows, found by the real group break of
// the model, is padded through the engine's extra rows, which start-up
// installs in the service table.
#include "report/engine/qelLirn_Build.h"
#include "report/model/qelLirn_Groups.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

using LirnBuildPaddingTest = test::LirnRunTest;

TEST_F(LirnBuildPaddingTest, AShortGroupIsPaddedAtItsBreakThroughTheExtraRowsEntry) {
  InstallLirnBuildServices();  // what start-up does
  TRF* run = Run("");
  run->ResetRunState();
  TReportPart& part = *run->FCurPart;
  TGroupBy& level = part.FGroupBys.Add();
  level.MinCount = 3;
  level.MinMeasure = rgmRows;
  TCol& col = part.FCols.Add();
  level.GroupCols = {&col};
  part.FOutputPass = true;
  part.FRowWritable = true;
  // The group of "a" had one existing row; "b" begins a new one.
  level.RowCounters = {1, 1, 1};
  col.PrevValue = Variant(std::string("a"));
  col.Value = Variant(std::string("b"));
  std::vector<std::string> bodies;
  LirnServices().WriteBodyRow = [&](TRF* r) {
    const TCol& c = *r->FCurPart->FCols.GetItem(0);
    bodies.push_back(c.CurValue->IsNull() ? "null" : VarToStr(*c.CurValue));
  };
  TGroupBreakSteps steps;
  steps.PadRows = [run](std::int32_t rows) { LirnServices().OutExtraRows(run, rows); };
  std::int32_t subRows = 0;
  ASSERT_TRUE(FindChangedLevel(part, subRows, steps));
  EXPECT_EQ(part.FChangedLevel, 1);
  EXPECT_EQ(bodies, (std::vector<std::string>{"null", "null"}));
  EXPECT_EQ(level.RowCounters[1], 3);
  EXPECT_EQ(VarToStr(*col.CurValue), "b");
}

}  // namespace
}  // namespace qel
