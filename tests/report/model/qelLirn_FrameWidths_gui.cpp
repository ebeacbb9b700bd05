// Width lists of frame style texts and their merge into the spreadsheet grid.
#include "report/model/qelLirn_FrameWidths.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnFrameWidths : public test::LirnColsRunTest {};

TEST_F(LirnFrameWidths, WidthListsGiveSubColumns) {
  struct Case {
    const char* style;
    std::vector<std::int32_t> widths;
    std::vector<bool> given;
    bool noTable;
  } cases[] = {
      {"W:10,,20", {4, 0, 8}, {true, false, true}, false},
      {"  w:0,5 rest", {0, 2}, {true, true}, false},
      {"W:99999999999999999999", {880987487}, {true}, false},
      {"color:red", {}, {}, true},
      {"", {}, {}, false},
  };
  for (const Case& c : cases) {
    Prepare("");
    TMaskSubCols cols;
    ReadFrameWidths(run_, cols, c.style);
    std::vector<std::int32_t> widths;
    std::vector<bool> given;
    for (int i = 0; i < cols.Count(); ++i) {
      widths.push_back(cols.GetItem(i)->Width);
      given.push_back(cols.GetItem(i)->WidthSet);
    }
    EXPECT_EQ(widths, c.widths) << c.style;
    EXPECT_EQ(given, c.given) << c.style;
    EXPECT_EQ(run_->FNoTableMode, c.noTable) << c.style;
  }
  std::string list = "W:";
  for (int i = 0; i < 10000; ++i) list += "1,";
  TMaskSubCols cols;
  ReadFrameWidths(run_, cols, list);
  EXPECT_EQ(cols.Count(), 10001);
}

TEST_F(LirnFrameWidths, HeadAndFirstVariantFramesWin) {
  Prepare("");
  std::vector<TReportFrame> frames(3);
  const auto use = [&](TReportFrame& frame, const char* style, int layer, int variant) {
    frame.SubCols = std::make_unique<TMaskSubCols>();
    ReadFrameWidths(run_, *frame.SubCols, style);
    frame.FirstUseLayer = layer;
    frame.FirstUseVariant = variant;
  };
  use(frames[0], "W:25,25,25", glHText1, 0);   // head, first variant
  use(frames[1], "W:50,50", glTText1, 0);      // tail, first variant
  use(frames[2], "W:75,75,75,75", glHText1, 2);  // head, last variant
  TMaskSubCols target;
  MergeFrameWidths(frames, target);
  ASSERT_EQ(target.Count(), 4);
  EXPECT_EQ(target.GetItem(0)->Width, 10);
  EXPECT_EQ(target.GetItem(1)->Width, 10);
  EXPECT_EQ(target.GetItem(2)->Width, 10);
  EXPECT_EQ(target.GetItem(3)->Width, 30);
}

}  // namespace
}  // namespace qel
