// The preparation pass's own row work: padding the first short group and
// sampling the body widths of automatic-width columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/engine/qelLirn_Build.h"
#include "report/model/qelLirn_Read.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

// Exercises the parts of the preparation pass that need no data source: padding a short group,
// sampling body widths, keeping the widest borders and clamping column widths. The fixture
// installs the build services and resets the run before each test, so a test can then replace a
// single service with a lambda that steers or records the work. Columns and group levels are
// filled in by hand on the run's current part, and the outcome is read back from the same objects.
class LirnPassRowsTest : public test::LirnRunTest {
protected:
  void SetUp() override {
    test::LirnRunTest::SetUp();
    InstallLirnBuildServices();
    run_ = Run("");
    run_->FMesToScreen = false;
    run_->ResetRunState();
  }
  TReportPart& Part() { return *run_->FCurPart; }
};

TEST_F(LirnPassRowsTest, OnlyTheFirstShortLevelIsPaddedAndDeletedRowsDoNotExist) {
  struct Case {
    const char* name;
    TRowHideType action;
    std::int32_t all, exist;
  };
  const Case cases[] = {{"plain", rhtNone, 2, 2}, {"hidden", rhtHide, 2, 2}, {"deleted", rhtDel, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_->ResetRunState();
    TReportPart& part = Part();
    // Level 0 stays; the levels added by the previous case go, so each case pads the same two new
    // ones.
    part.FGroupBys.DeleteFrom(1);
    part.FAllRows = part.FExistRows = part.FVisibleRows = 0;
    TGroupBy& first = part.FGroupBys.Add();
    first.MinCount = 3;
    // One row of the required three is counted, so two are padded. The second level ends at 2 of
    // its 5 and still gets no rows of its own.
    first.RowCounters = {1, 1, 1};
    TGroupBy& second = part.FGroupBys.Add();
    second.MinCount = 5;
    // Padding counts even where the main source was empty.
    part.FMainEmpty = part.FRowNotCounted = true;
    // Marks give each padded row its kind: a hidden row still counts as existing, a deleted one
    // only in FAllRows.
    LirnServices().ApplyMarks = [&c](TRF* run) { run->FCurPart->FRowKind = c.action; };
    PadFinalMin(run_);
    EXPECT_EQ(part.FAllRows, c.all);
    EXPECT_EQ(part.FExistRows, c.exist);
    EXPECT_EQ(second.RowCounters[0], c.all);  // every level counts the rows
    EXPECT_TRUE(part.FRowNotCounted);          // the row state comes back
  }
}

TEST_F(LirnPassRowsTest, BodyWidthsSampleTheLongestLineAndNullsOnlyAtFullPercent) {
  struct Case {
    const char* name;
    Variant value;
    double percent;
    std::vector<std::int32_t> samples;
  };
  const Case cases[] = {
      {"lines", Variant(std::string("ab\r\ncdef")), 50, {4}},
      {"one line", Variant(std::string("abc")), 100, {3}},
      {"null at 50", Variant::Null(), 50, {}},
      {"null at 100", Variant::Null(), 100, {0}},
  };
  run_->FRepType = rtText;
  run_->FEscapeCells = false;  // as text output has it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part().FCols.Clear();
    TCol& col = Part().FCols.Add();
    col.FieldType = ftString;
    col.AutoWidth = true;
    col.AutoWidthPercent = c.percent;
    col.Value = c.value;
    TCol& fixed = Part().FCols.Add();  // no automatic width: never sampled
    fixed.Value = c.value;
    std::vector<std::int32_t> samples;
    // The lambda holds references to this iteration's locals, so every case must install its own.
    LirnServices().SampleBodyWidth = [&](TRF*, TCol& sampled, std::int32_t width) {
      EXPECT_EQ(&sampled, &col);
      samples.push_back(width);
    };
    SampleBodyWidths(run_);
    EXPECT_EQ(samples, c.samples);
  }
}

TEST_F(LirnPassRowsTest, TabularTypesKeepTheWidestBorders) {
  struct Case {
    TRepType type;
    std::int32_t left, right;
  };
  const Case cases[] = {{rtRTF, 30, 20}, {rtHExcel, 30, 20}, {rtFlatODS, 30, 20}, {rtHTML, 0, 0}, {rtText, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    run_->FRepType = c.type;
    Part().FCols.Clear();
    TCol& col = Part().FCols.Add();
    // Each side peaks in a different call: overwriting would leave 15 and 20, adding up 45 and 30,
    // while separate maxima give 30 and 20.
    for (auto [left, right] : {std::pair{30, 10}, std::pair{15, 20}}) {
      col.Props.BorderWidth[0] = static_cast<std::int16_t>(left);
      col.Props.BorderWidth[2] = static_cast<std::int16_t>(right);
      SampleBodyWidths(run_);
    }
    EXPECT_EQ(col.MaxLeftBorder, c.left);
    EXPECT_EQ(col.MaxRightBorder, c.right);
  }
}

TEST_F(LirnPassRowsTest, APartWithoutAPreparationPassOnlyHasItsWidthsClamped) {
  TReportPart& part = Part();
  TCol& col = part.FCols.Add();
  col.MinWidth = 5;
  col.Width = 2;
  part.FPrepPassNeeded = false;
  // These two start at the opposite of what is expected below, so the checks show that the call
  // itself sets them even with no pass to run.
  part.FOutputPass = false;
  part.FSaveTtlsCursor = 3;
  // No source is read: the part has none.
  RunPreparationPass(run_);
  EXPECT_EQ(col.Width, 5);
  EXPECT_TRUE(part.FOutputPass);
  EXPECT_EQ(part.FSaveTtlsCursor, 0);
  EXPECT_EQ(run_->FRecordsRead, 0);
}

TEST(LirnLongestLine, LinesEndAtEitherBreak) {
  struct Case {
    const char* text;
    std::int32_t length;
  };
  // Break characters are not counted: a lone \r ends "a", leaving "bcd" as the longest with 3.
  const Case cases[] = {{"", 0}, {"abc", 3}, {"ab\r\ncdef", 4}, {"abcd\nx", 4}, {"a\rbcd\r\n", 3}};
  for (const Case& c : cases) EXPECT_EQ(LongestLineLength(c.text), c.length) << c.text;
}

}  // namespace
}  // namespace qel
