// Frames in the texts of a part, width lists of their style texts and their
// merge into the spreadsheet grid.
#include "report/model/qelLirn_FrameWidths.h"

#include <stdexcept>

#include "report/engine/qelLirn_RepClasses.h"
#include "report/model/qelLirn_Prepare.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

// Replaces the two services that compile a frame's text and merge its style with fakes that record
// each call. The tests can then check what was compiled, in which order and under which flags,
// without a real format compiler. The vectors last for a whole test, so a test that prepares
// several runs must clear them between runs.
class LirnFrameWidths : public test::LirnColsRunTest {
protected:
  // What one compilation of a frame text was asked.
  struct TFrameCompile {
    // The first three are the call's arguments; htmlImport is copied from the run during the call,
    // because the flag may be back off by the time the test looks.
    std::string text;
    bool altEscape, utf8, htmlImport;
  };

  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    // Install first, then overwrite two entries, so that the fakes are the ones left in place.
    InstallLirnFrameServices();
    TLirnServices& services = LirnServices();
    services.ParseFrameText = [this](TRF* run, const std::string& text, bool altEscape,
                                     bool utf8) -> TFormatCommands* {
      // Recorded before the throw below, so a failing compilation is logged too.
      compiles_.push_back({text, altEscape, utf8, run->FHTMLImport});
      if (text == "boom") throw std::runtime_error("bad frame");
      formats_.push_back(std::make_unique<test::TFakeFormat>(test::TFakeFormat{text, false, altEscape}));
      // The pointer really leads to a TFakeFormat, kept alive by formats_; it may only be read
      // back through Fake().
      return reinterpret_cast<TFormatCommands*>(formats_.back().get());
    };
    services.MergeFrameStyles = [this](TRF*, const std::string& styleText, TFormatCommands* format) {
      // Style and text are joined with a bar, so one string shows which style met which format.
      merges_.push_back(styleText + "|" + Fake(format)->text);
    };
  }

  TLayerSlot& Slot(int side, int position, int variant, int level = 0) {
    // The index is not checked here: the level must exist, and side, position and variant must
    // give a valid slot.
    return run_->FCurPart->FGroupBys.GetItem(level)
        ->LayerSlots[static_cast<size_t>(LayerSlotIndex(side, position, variant))];
  }

  std::vector<TFrameCompile> compiles_;
  std::vector<std::string> merges_;
};

TEST_F(LirnFrameWidths, FramesInTextsAreCompiledByTheirKindAndReportType) {
  for (const TRepType type : {rtHTML, rtRTF, rtHExcel, rtFlatODS}) {
    Prepare("", type);
    compiles_.clear();
    merges_.clear();
    SetFrame(run_->FFrames, "F", "W:10,,20", "<b>x</b>", false, false);
    SetFrame(run_->FFrames, "G", "st", "tx", true, true);  // FRAMECOVER
    SetFrame(run_->FFrames, "H", "color:red", "y", false, false);
    SetFrame(run_->FFrames, "E", "", "", false, false);
    ASSERT_GE(run_->FCurPart->FGroupBys.Count(), 1);
    // The lower-case name must still find frame F, and the three variants of this one text are to
    // share a single compilation.
    for (int variant = 0; variant < 3; ++variant) Slot(0, 0, variant).FrameName = "f";
    Slot(1, 1, 1).FrameName = "F";     // another text: compiled again
    Slot(1, 0, 0).FrameName = "H";     // tail text 1
    Slot(0, 1, 0).FrameName = "MISSING";
    Slot(0, 1, 1).FrameName = "E";
    run_->FCurPart->FReplaceText.Text = "G";
    PrepareFrameTexts(run_);

    const bool ods = type == rtFlatODS;
    const bool sheet = type == rtHExcel || ods;
    // Four compilations: G for the replacement text, F once for the three head variants, H, and F
    // again for the other tail text. MISSING and the empty E add none.
    ASSERT_EQ(compiles_.size(), 4u) << type;
    EXPECT_EQ(compiles_[0].text, "[Frame st;tx]");
    EXPECT_TRUE(compiles_[0].altEscape);
    EXPECT_FALSE(compiles_[0].utf8);
    EXPECT_FALSE(compiles_[0].htmlImport);
    EXPECT_EQ(compiles_[1].text, "<b>x</b>");
    EXPECT_FALSE(compiles_[1].altEscape);
    EXPECT_EQ(compiles_[1].utf8, ods) << type;
    EXPECT_EQ(compiles_[1].htmlImport, ods) << type;
    // The flag was on only while a flat ODS frame was being compiled.
    EXPECT_FALSE(run_->FHTMLImport);
    // Old-syntax frames carry their styles inside the command.
    EXPECT_EQ(merges_, (std::vector<std::string>{"W:10,,20|<b>x</b>", "color:red|y",
                                                 "W:10,,20|<b>x</b>"}))
        << type;

    TFormatCommands* head = Slot(0, 0, 0).Format;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(Slot(0, 0, 1).Format, head);
    EXPECT_EQ(Slot(0, 0, 2).Format, head);
    EXPECT_NE(Slot(1, 1, 1).Format, nullptr);
    EXPECT_NE(Slot(1, 1, 1).Format, head);
    EXPECT_EQ(Slot(0, 1, 0).Format, nullptr);
    EXPECT_EQ(Slot(0, 1, 1).Format, nullptr);
    EXPECT_EQ(Fake(run_->FCurPart->FReplaceText.Object)->text, "[Frame st;tx]");

    const TReportFrame& f = *FindByName(run_->FFrames, "F");
    const TReportFrame& h = *FindByName(run_->FFrames, "H");
    const TReportFrame& g = *FindByName(run_->FFrames, "G");
    EXPECT_EQ(f.SubCols != nullptr, sheet) << type;
    EXPECT_EQ(run_->FNoTableMode, sheet) << type;  // H has no width list
    if (!sheet) continue;
    ASSERT_EQ(f.SubCols->Count(), 3);
    EXPECT_EQ(f.SubCols->GetItem(1)->WidthSet, false);
    EXPECT_EQ(f.SubCols->GetItem(2)->Width, 8);
    // F is used again in the tail, but its first use stays the head text.
    EXPECT_EQ(f.FirstUseLayer, glHText1);
    EXPECT_EQ(f.FirstUseVariant, 0);
    EXPECT_EQ(h.SubCols->Count(), 0);
    EXPECT_EQ(h.FirstUseLayer, glTText1);
    // The replacement text belongs to no level: its widths are not read.
    EXPECT_EQ(g.FirstUseLevel, -1);
    EXPECT_EQ(g.SubCols->Count(), 0);
  }
}

TEST_F(LirnFrameWidths, AFailedFlatODSFrameLeavesTheHTMLImportOff) {
  Prepare("", rtFlatODS);
  SetFrame(run_->FFrames, "F", "", "boom", false, false);
  Slot(0, 0, 0).FrameName = "F";
  // Flat ODS is the type that raises the flag for a compilation, so here the exception passes
  // through while it is on.
  EXPECT_THROW(PrepareFrameTexts(run_), std::runtime_error);
  EXPECT_FALSE(run_->FHTMLImport);
}

TEST_F(LirnFrameWidths, ThePreparedGridGoesWithTheDocument) {
  sources_ = {{{"NAME", ftString}}};
  Prepare("", rtHExcel);
  run_->FCurPart->FDatas.GetItem(0)->Open();
  SetFrame(run_->FFrames, "F", "W:10,,20", "x", false, false);
  Slot(0, 0, 0).FrameName = "F";
  PrepareReport(run_);
  ASSERT_NE(run_->FMaskSubCols, nullptr);
  EXPECT_EQ(run_->FMaskSubCols->Count(), 3);
  EXPECT_EQ(run_->FMaskSubCols->GetItem(0)->Width, 4);
  // Resetting drops the grid; the second preparation must build a new one.
  run_->ResetRunState();
  EXPECT_EQ(run_->FMaskSubCols, nullptr);
  PrepareReport(run_);  // freed with the run: the sanitizer sees no leak
  EXPECT_NE(run_->FMaskSubCols, nullptr);
}

// Widths are scaled by 0.4: 10 gives 4 and 20 gives 8. An empty item keeps its place with width 0
// and WidthSet false, while a written 0 counts as given. Leading blanks and the case of W do not
// matter, and the list ends at the blank before "rest".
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
    // A fresh run for each case, so the flag raised by "color:red" cannot reach the empty style
    // after it.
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
  // The trailing comma opens one more, empty item: 10000 widths and 10001 columns.
  EXPECT_EQ(cols.Count(), 10001);
}

// Columns are merged by index, not by running position. The head's first variant supplies columns
// 0 to 2 with 25 * 0.4 = 10 each. It has no column 3, so that one comes from the four-column frame
// as 75 * 0.4 = 30. The tail's widths of 20 appear nowhere.
TEST_F(LirnFrameWidths, HeadAndFirstVariantFramesWin) {
  Prepare("");
  TReportFrames frames(3);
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
