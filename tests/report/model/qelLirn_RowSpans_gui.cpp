// Row-span runs: measured row by row in the preparation pass and replayed in
// the output pass, over hand-filled columns of a part.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "report/engine/qelLirn_Build.h"
#include "report/model/qelLirn_Read.h"
#include "report/model/qelLirn_SaveTtls.h"
#include "report/model/qelLirn_Spans.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

// One report row: the spanned column's value, the level that breaks before
// it (-1 none) and the text of a plain column beside it.
struct SpanRow {
  Variant value;
  std::int32_t breakLevel = -1;
  std::string besideText = "x";
};

// What the output pass made of a row of the spanned column.
struct SpanOut {
  std::string text;
  bool textIsValue = true;
  std::int16_t top = 0;
  std::int16_t bottom = 0;
  std::int32_t fontColor = -1;
};

// Tests share one order: Spanned builds the two columns, Measure feeds rows through the
// preparation pass and stores runs in the column's SavedSpans, and Replay walks those runs in the
// output pass. The two services replaced here make the results visible as plain strings and pairs.
class LirnRowSpansTest : public test::LirnColsRunTest {
protected:
  void SetUp() override {
    test::LirnColsRunTest::SetUp();
    InstallLirnSpansServices();
    LirnServices().ExecuteFormat = [](TRF*, TFormatCommands*, std::int32_t page, std::int32_t table,
                                      std::int32_t width, std::int32_t, TCol*, std::int32_t) {
      // The text spells out the arguments received, so "hid 10/10/7" in the tests also proves that
      // the column's Width of 7 was passed on.
      return "hid " + std::to_string(page) + "/" + std::to_string(table) + "/" +
             std::to_string(width);
    };
    // Only the pointer and height are stored and the cell is never dereferenced here, which lets
    // the tests pass column addresses as cells.
    LirnServices().StartRowSpanCell = [this](TRF*, TVirCell* cell, std::int32_t height) {
      cellStarts_.emplace_back(cell, height);
    };
  }

  // A part of a spanned column and a plain one beside it, afresh in the
  // one run of the test.
  TCol& Spanned(TRepType type, TRowSpanType kind) {
    // Prepare runs once per test even when a loop calls Spanned for each case; later calls only
    // switch the report type and rebuild the columns. Because Clear drops the old ones, callers
    // take the returned reference anew each time.
    if (!prepared_) Prepare("", rtHTML);
    prepared_ = true;
    run_->SetRepType(type);
    TCols& cols = run_->FCurPart->FCols;
    cols.Clear();
    TCol& col = cols.Add();
    col.RowSpanKind = kind;
    col.Width = 7;
    // All four sides start at 20, so a 0 seen later can only come from border hiding.
    col.Props.BorderWidth = {20, 20, 20, 20};
    // The first column is still used through its reference after this second Add, so the list must
    // not move its columns as it grows.
    TCol& beside = cols.Add();
    beside.RowSpanKind = rstNone;
    beside_ = &beside;
    return col;
  }

  void Measure(TCol& col, const std::vector<SpanRow>& rows) {
    for (const SpanRow& row : rows) {
      run_->FCurPart->FCurLevel = row.breakLevel;
      // The previous value has to be taken before Value is overwritten, since run starts are found
      // by comparing the two.
      col.PrevValue = col.Value;
      col.Value = row.value;
      MarkRowSpanStarts(run_);
      col.Text = row.value.IsNull() ? std::string() : row.value.AsString();
      beside_->Text = row.besideText;
      // Both texts are set before this call because in spreadsheet types the row's height comes
      // from the lines of its tallest cell.
      SaveRowSpanRow(run_);
    }
  }

  // The measured runs as (rows, height, flag).
  static std::vector<std::tuple<int, int, bool>> Runs(const TCol& col) {
    std::vector<std::tuple<int, int, bool>> runs;
    // A column with nothing measured has no SavedSpans and gives an empty list.
    for (int i = 0; col.SavedSpans && i < col.SavedSpans->Count(); ++i) {
      const TSaveRowSpan& run = *col.SavedSpans->GetItem(i);
      runs.emplace_back(run.RowCount, run.Height, run.Flag);
    }
    return runs;
  }

  // Neither Value nor the break level is set here: the runs come from what Measure saved, so the
  // same rows must be passed in the same order.
  std::vector<SpanOut> Replay(TCol& col, const std::vector<SpanRow>& rows) {
    StartRowSpans(run_);
    std::vector<SpanOut> out;
    for (const SpanRow& row : rows) {
      col.Text = row.value.IsNull() ? std::string() : row.value.AsString();
      col.MarkedProps = nullptr;  // as the marks start every row
      ApplyRowSpanHiddenTextProps(run_);
      PrepareRowSpanCells(run_);
      // Hidden properties and borders arrive through MarkedProps; while it is null the column's
      // own Props apply. Index 1 is read as the top border and 3 as the bottom.
      const TCellProp& props = col.MarkedProps ? *col.MarkedProps : col.Props;
      out.push_back({col.Text, col.TextIsValue, props.BorderWidth[1], props.BorderWidth[3],
                     props.FontColor});
      // The row is recorded before this step, which moves the run counters on to the next row.
      AdvanceRowSpans(run_);
    }
    return out;
  }

  bool prepared_ = false;
  TCol* beside_ = nullptr;
  std::vector<std::pair<TVirCell*, std::int32_t>> cellStarts_;
};

std::vector<SpanRow> Values(std::initializer_list<Variant> values) {
  std::vector<SpanRow> rows;
  for (const Variant& value : values) rows.push_back({value});
  return rows;
}

TEST_F(LirnRowSpansTest, RunsFollowValuesNullsAndGroupBreaks) {
  const Variant a("A"), b("B"), null = Variant::Null();
  const std::int32_t last = 2147483647;
  using RunList = std::vector<std::tuple<int, int, bool>>;
  struct Case {
    const char* name;
    std::vector<SpanRow> rows;
    std::int32_t equal, terminate, groupRows;
    bool includeNull;
    RunList runs;
  };
  // A break acts when its level is at or above the setting, that is, numerically not greater: with
  // terminate 1, break 1 cuts the run and break 2 does not. A row with -1 has no break, so even
  // the largest terminate level leaves it in its run. With an equal level of -1 every row is
  // compared; otherwise only rows with a qualifying break are. A cut by group rows sets the run's
  // flag.
  const Case cases[] = {
      {"values", Values({a, a, b, b, b}), -1, -1, -1, false, {{2, 2, false}, {3, 3, false}}},
      {"equal: no comparison within the level", Values({a, a, b, b, b}), 1, -1, -1, false,
       {{5, 5, false}}},
      {"equal level above the break compares",
       {{a}, {a}, {b, 2}}, 2, -1, -1, false, {{2, 2, false}, {1, 1, false}}},
      {"equal level below the break does not",
       {{a}, {a}, {b, 2}}, 1, -1, -1, false, {{3, 3, false}}},
      {"nulls included", Values({a, null, b}), -1, -1, -1, true, {{2, 2, false}, {1, 1, false}}},
      {"nulls apart", Values({a, null, b}), -1, -1, -1, false,
       {{1, 1, false}, {1, 1, false}, {1, 1, false}}},
      {"terminate at the break level", {{a}, {a}, {a, 1}}, -1, 1, -1, false,
       {{2, 2, false}, {1, 1, false}}},
      {"break deeper than terminate", {{a}, {a}, {a, 2}}, -1, 1, -1, false, {{3, 3, false}}},
      {"terminate last", {{a}, {a, 5}, {a}}, -1, last, -1, false, {{1, 1, false}, {2, 2, false}}},
      {"group rows cut the run", {{a}, {a}, {a, 1}}, -1, -1, 1, false,
       {{2, 2, false}, {1, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCol& col = Spanned(rtHTML, rstSpan);
    col.SpanEqualLevel = c.equal;
    col.SpanTerminateLevel = c.terminate;
    col.SpanGroupRowsLevel = c.groupRows;
    col.SpanIncludeNull = c.includeNull;
    Measure(col, c.rows);
    EXPECT_EQ(Runs(col), c.runs);
  }
}

TEST_F(LirnRowSpansTest, SpreadsheetRunsCountTheLinesOfTheTallestCell) {
  const Variant a("A"), b("B");
  // The second row's neighbour has three lines, so the first run is 1 + 3 = 4 high in the
  // spreadsheet types, while HTML and RTF count its 2 rows.
  const std::vector<SpanRow> rows = {{a}, {a, -1, "1<BR>2<BR>3"}, {b}};
  for (const auto& [type, first] : {std::pair{rtHExcel, 4}, std::pair{rtFlatODS, 4},
                                     std::pair{rtHTML, 2}, std::pair{rtRTF, 2}}) {
    SCOPED_TRACE(type);
    TCol& col = Spanned(type, rstSpan);
    // The column addresses serve merely as two distinct, comparable pointers.
    TVirCell* cells[] = {reinterpret_cast<TVirCell*>(&col), reinterpret_cast<TVirCell*>(beside_)};
    col.SpanPageCells.assign(std::begin(cells), std::end(cells));
    Measure(col, rows);
    EXPECT_EQ(Runs(col), (std::vector<std::tuple<int, int, bool>>{{2, first, false}, {1, 1, false}}));
    cellStarts_.clear();
    const std::vector<SpanOut> out = Replay(col, rows);
    // Only run starts set the page cells, with the run's merged lines.
    EXPECT_EQ(cellStarts_, (std::vector<std::pair<TVirCell*, std::int32_t>>{
                               {cells[0], first}, {cells[1], first}, {cells[0], 1}, {cells[1], 1}}));
    EXPECT_EQ(out[0].text, "A");
    EXPECT_EQ(out[2].text, "B");
  }
}

TEST_F(LirnRowSpansTest, HiddenTextAndBordersOverARun) {
  const Variant a("A"), b("B");
  const std::vector<SpanRow> rows = Values({a, a, a, b});
  for (bool withText : {true, false}) {
    SCOPED_TRACE(withText);
    TCol& col = Spanned(rtHTML, rstHideText);
    col.SpanHideBorders = true;
    // Only a non-null address is needed, as the replaced ExecuteFormat ignores the format it is
    // given.
    static int format;
    col.HiddenTextFormat = withText ? reinterpret_cast<TFormatCommands*>(&format) : nullptr;
    col.HasHiddenProps = true;
    col.HiddenProps.FontColor = 255;
    Measure(col, rows);
    const std::string hidden = withText ? "hid 10/10/7" : "";
    const std::vector<SpanOut> out = Replay(col, rows);
    ASSERT_EQ(out.size(), 4u);
    // In the three-row run the first row keeps its top border and the last its bottom one, with
    // everything between them 0. Rows after the first lose their value text and take the hidden
    // font colour; without a format their text is empty.
    const SpanOut expected[] = {
        {"A", true, 20, 0, -1},
        {hidden, false, 0, 0, 255},
        {hidden, false, 0, 20, 255},
        {"B", true, 20, 20, -1},  // a one-row run keeps its borders
    };
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(out[i].text, expected[i].text);
      EXPECT_EQ(out[i].textIsValue, expected[i].textIsValue);
      EXPECT_EQ(out[i].top, expected[i].top);
      EXPECT_EQ(out[i].bottom, expected[i].bottom);
      EXPECT_EQ(out[i].fontColor, expected[i].fontColor);
    }
    EXPECT_EQ(col.Props.BorderWidth[3], 20);  // the column's own properties stay
  }
}

TEST_F(LirnRowSpansTest, GroupRowsRestartASpanWithTheHiddenText) {
  const std::vector<SpanRow> rows = {{Variant("A")}, {Variant("A"), 1}, {Variant("A")}};
  for (bool changeText : {true, false}) {
    SCOPED_TRACE(changeText);
    TCol& col = Spanned(rtHTML, rstSpan);
    col.SpanGroupRowsLevel = 1;
    col.SpanChangeText = changeText;
    static int format;
    col.HiddenTextFormat = reinterpret_cast<TFormatCommands*>(&format);
    Measure(col, rows);
    // The break at level 1 splits three equal values into runs of 1 and 2 rows, the second one
    // flagged.
    EXPECT_EQ(Runs(col), (std::vector<std::tuple<int, int, bool>>{{1, 1, false}, {2, 2, true}}));
    const std::vector<SpanOut> out = Replay(col, rows);
    EXPECT_EQ(out[0].text, "A");
    // The flagged run's first row does not repeat "A": it shows the hidden text, or nothing when
    // SpanChangeText is off.
    EXPECT_EQ(out[1].text, changeText ? "hid 10/10/7" : "");
  }
}

// The padding rows of a short group go through both passes as rows: blank,
// they start runs of their own, or join the run above with INCLUDE Null.
TEST_F(LirnRowSpansTest, PaddingRowsTakePartInBothPasses) {
  using Heights = std::vector<std::pair<TVirCell*, std::int32_t>>;
  const std::vector<SpanRow> rows = Values({Variant("A"), Variant("A")});
  for (bool includeNull : {false, true}) {
    SCOPED_TRACE(includeNull);
    TCol& col = Spanned(rtHTML, rstSpan);
    col.SpanIncludeNull = includeNull;
    TVirCell* cell = reinterpret_cast<TVirCell*>(&col);
    col.SpanPageCells = {cell};
    TReportPart& part = *run_->FCurPart;
    // The part outlives each loop turn, so the group is added only the first time.
    if (part.FGroupBys.Count() == 0) part.FGroupBys.Add();
    part.FRowSpansOn = true;
    // The previous turn left the part in the output pass, so this must be reset before measuring.
    part.FOutputPass = false;
    Measure(col, rows);
    PadRows(run_, 2);
    // Two value rows plus two padding rows: with nulls included they form one run of 4, otherwise
    // a run of 2 and two runs of 1.
    const Heights expected =
        includeNull ? Heights{{cell, 4}} : Heights{{cell, 2}, {cell, 1}, {cell, 1}};
    ASSERT_EQ(col.SavedSpans->Count(), static_cast<int>(expected.size()));
    part.FOutputPass = true;
    part.FRowWritable = false;
    cellStarts_.clear();
    Replay(col, rows);
    // Replay uses up just the two value rows; the padding rows must follow, in the same number as
    // in PadRows, to consume the remaining runs.
    OutExtraRows(run_, 2);
    EXPECT_EQ(cellStarts_, expected);
    EXPECT_EQ(col.SpanRowsLeft, 0);  // every run was used up
  }
}

TEST_F(LirnRowSpansTest, ALongRunIsOneRunAndTheReplayEndsCleanly) {
  TCol& col = Spanned(rtHTML, rstSpan);
  std::vector<SpanRow> rows(100000, SpanRow{Variant(1)});
  Measure(col, rows);
  EXPECT_EQ(Runs(col), (std::vector<std::tuple<int, int, bool>>{{100000, 100000, false}}));
  // Rows past the measured ones find no run and merge nothing.
  StartRowSpans(run_);
  // Two steps more than the 100000 measured rows take the replay past its last run.
  for (int i = 0; i < 100002; ++i) AdvanceRowSpans(run_);
  EXPECT_TRUE(col.SpanStarts);
  EXPECT_EQ(col.SpanRowsLeft, 0);
  cellStarts_.clear();
  col.SpanPageCells = {reinterpret_cast<TVirCell*>(&col)};
  PrepareRowSpanCells(run_);
  // With no run left the cell is still reported, but with height 0.
  EXPECT_EQ(cellStarts_, (std::vector<std::pair<TVirCell*, std::int32_t>>{{reinterpret_cast<TVirCell*>(&col), 0}}));
}

}  // namespace
}  // namespace qel
