// The output settings of a prepared part: group text modes and line breaks,
// together chains and the binding of ROWSPAN definitions.
#include "report/model/qelLirn_OutputSettings.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnOutputSettings : public test::LirnColsRunTest {
protected:
  // The base SetUp runs first, because it builds the run the tests work on; only then is the
  // source list replaced by one source of four fields. The tests rely on this field order.
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    sources_ = {{{"REGION", ftString}, {"CITY", ftString}, {"NAME", ftString}, {"SUM", ftFloat}}};
  }
  // Appends a level behind those the part already has. Level 0 exists after Prepare, so the first
  // call makes level 1 and the second level 2.
  TGroupBy& AddLevel(const char* fields) {
    TGroupBy& level = run_->FCurPart->FGroupBys.Add();
    level.GroupFields = fields;
    return level;
  }
  // Both levels start at -1, which leaves them for BindRowSpans to work out from the groups.
  // Finish with the returned reference before the next call, since another emplace_back may move
  // the elements.
  TRowSpanPrevProp& Span(const char* cols, TRowSpanType mode) {
    TRowSpanPrevProp& def = run_->FRowSpanDefs.emplace_back();
    def.ColList = cols;
    def.Mode = mode;
    def.ChangeText = false;
    def.TerminateLevel = def.EqualLevel = -1;
    return def;
  }
};

// Mark 1 opens a chain, 2 continues it and 0 stands outside. A chain also takes in the columns
// between its ends: "Region,Sum" marks City and Name with 2 as well. Ends named against the column
// order, as in "Name,City", make no chain.
TEST_F(LirnOutputSettings, TogetherChainsMarkTheirColumns) {
  struct Case {
    const char* script;
    std::vector<std::int32_t> marks;
  } cases[] = {
      {"-Page Together \"City,Name\"", {0, 1, 2, 0}},
      {"-Page Together \"Name,City\"", {0, 0, 0, 0}},
      {"-Page Together \"Region,City\" Together \"Name,Sum\"", {1, 2, 1, 2}},
      {"-Page Together \"Region,Sum\"", {1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    Prepare(c.script);
    MakeColumns();
    MarkTogetherChains(run_);
    std::vector<std::int32_t> marks;
    for (const char* name : {"Region", "City", "Name", "Sum"}) marks.push_back(Col(name).TogetherMark);
    EXPECT_EQ(marks, c.marks) << c.script;
  }
}

TEST_F(LirnOutputSettings, RowSpansLatestDefinitionWinsAndLevelsFollowTheGroups) {
  Prepare("");
  AddLevel("Region");
  AddLevel("Region,City");
  MakeColumns();
  Span("Region,City,Name", rstSpan);
  // Name already has a span from the definition above. The later one must replace it, so the order
  // of the Span calls matters here.
  TRowSpanPrevProp& later = Span("Name", rstHideText);
  later.HideBorders = true;
  later.ChangeText = true;
  later.HiddenText = "~";
  later.OwnProps = true;
  // The largest 32-bit value stands for the last level and must come out as 2, the deepest group
  // level set up here.
  Span("Sum", rstSpan).TerminateLevel = 2147483647;
  BindRowSpans(run_);
  // Binding uses the definitions up, so the second BindRowSpans below sees only the Region span
  // added after this point.
  EXPECT_TRUE(run_->FRowSpanDefs.empty());
  EXPECT_TRUE(run_->FCurPart->FRowSpansOn);
  EXPECT_TRUE(run_->FCurPart->FOwnStyleSpans);
  TCol& name = Col("Name");
  EXPECT_EQ(name.RowSpanKind, rstHideText);
  EXPECT_TRUE(name.SpanHideBorders);
  ASSERT_NE(name.HiddenTextFormat, nullptr);
  EXPECT_EQ(Fake(name.HiddenTextFormat)->text, "~");
  EXPECT_EQ(name.SpanTerminateLevel, 2);  // no group: the last level
  // Grouped at level 1 and 2: equal level 1; grouped at 2 only: 2; the
  // terminate level follows the equal level.
  EXPECT_EQ(Col("Region").SpanEqualLevel, 1);
  EXPECT_EQ(Col("Region").SpanTerminateLevel, 1);
  EXPECT_EQ(Col("City").SpanEqualLevel, 2);
  EXPECT_EQ(Col("City").SpanTerminateLevel, 2);
  EXPECT_EQ(Col("Sum").SpanTerminateLevel, 2);  // LAST
  EXPECT_EQ(Col("Region").SpanGroupRowsLevel, -1);
  // A level that shows a head gathers the group rows of the spans ending
  // above it.
  run_->FCurPart->FGroupBys.GetItem(2)->HeadShown = true;
  Span("Region", rstSpan);
  // Clears what the first binding left, so the second result comes from the new definition alone.
  // Sum has none this time and must go from rstNoSet to rstNone.
  for (int i = 0; i < run_->FCurPart->FCols.Count(); ++i)
    run_->FCurPart->FCols.GetItem(i)->RowSpanKind = rstNoSet;
  BindRowSpans(run_);
  EXPECT_EQ(Col("Region").SpanGroupRowsLevel, 2);
  EXPECT_EQ(Col("Sum").RowSpanKind, rstNone);
}

TEST_F(LirnOutputSettings, GroupTextModesAndLineBreaksByReportType) {
  std::vector<std::string> appended;
  // The stub only records the text that appending would give and leaves the format as it is, so
  // the list shows which formats were extended and in what order.
  LirnServices().AppendFormatText = [&](TRF*, TFormatCommands* format, const std::string& text) {
    appended.push_back(Fake(format)->text + text);
  };
  LirnServices().FormatIsFragment = [](const TFormatCommands* format) {
    return Fake(format)->text == "frame";
  };
  for (const TRepType type : {rtText, rtHExcel, rtRTF}) {
    appended.clear();
    Prepare("-Head Texts \"frame\" \"after\"", type);
    // The fixture's list owns the fake format, while the part gets a bare pointer cast to the real
    // type. Fake() turns it back for reading.
    formats_.push_back(std::make_unique<test::TFakeFormat>(test::TFakeFormat{"first"}));
    run_->FCurPart->FCopyTextFirst = reinterpret_cast<TFormatCommands*>(formats_.back().get());
    TGroupBy& level = *run_->FCurPart->FGroupBys.GetItem(0);
    // One compiled text for all three variants of the text after the head.
    TFormatCommands* after = level.LayerSlots[LayerSlotIndex(0, 1, 0)].Format;
    level.LayerSlots[LayerSlotIndex(0, 1, 1)].Format = after;
    level.LayerSlots[LayerSlotIndex(0, 1, 2)].Format = after;
    SetGroupTextModes(run_);
    if (type == rtText) {
      EXPECT_EQ(level.TextModes, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
      EXPECT_TRUE(appended.empty());
    } else if (type == rtHExcel) {
      // Only "frame" counts as a fragment and gets mode 2; the three variants of "after" get 1.
      // The modes then take care of the breaks, so only the copied first text is extended.
      EXPECT_EQ(level.TextModes, (std::array<std::int32_t, 4>{2, 1, 1, 1}));
      EXPECT_EQ(appended, (std::vector<std::string>{"first<BR>"}));
    } else {
      EXPECT_EQ(level.TextModes, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
      // RTF extends every text instead of setting modes. "after" sits in three slots but appears
      // once, because a shared format must not get its break twice.
      EXPECT_EQ(appended, (std::vector<std::string>{"first\\par", "frame\\par", "after\\par"}));
    }
    // Takes back the two shared pointers, so that slot 0 alone holds the format again before the
    // next Prepare or the teardown.
    level.LayerSlots[LayerSlotIndex(0, 1, 1)].Format = nullptr;
    level.LayerSlots[LayerSlotIndex(0, 1, 2)].Format = nullptr;
    run_->FCurPart->FCopyTextFirst = nullptr;
  }
}

}  // namespace
}  // namespace qel
