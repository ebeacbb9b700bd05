// The engine's row work inside the build chain: cell texts of values, totals,
// row counting, row heights and the extra rows of a short group; and the
// names of report files and companion folders.
#include <sys/stat.h>

#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Formula.h"
#include "tests/report/engine/lirn_build_fixture.h"

namespace qel {
namespace {

// Calls the engine's row functions directly on a context from Fresh, without running a whole
// report in most tests. A test sets up columns, groups and row flags in the current part, calls
// one function, such as FormatCellValue, AccumulateTotals or CountRow, and compares the texts,
// counters or heights it leaves. Services such as ExecuteFormat are replaced where a test has to
// see what the engine passes on. Tests that loop over cases delete run_ and clear it before the
// next Fresh, so no totals or columns carry over.
class LirnBuildRowsTest : public test::LirnBuildRunTest {
protected:
  // The column goes into the part of run_, so a context must exist first. The reference is to the
  // column itself: what a test sets through it is what the engine reads.
  TCol& NewCol() { return run_->FCurPart->FCols.Add(); }
};

// ---- Cell texts -------------------------------------------------------------------------

struct TCellCase {
  const char* name;
  // Called on a fresh run that already has its second group level, so a case may touch GetItem(1)
  // and Totals[1].
  std::function<void(TRF*, TCol&)> setUp;
  Variant value;
  // The value -1 asks for a body cell; 0 or more asks for the total of that group level, where the
  // fixed text no longer applies.
  std::int32_t level;
  const char* text;
};

// A column of the type whose list shows 1 and 2 as "one" and "two", and a
// null as "нет".
std::function<void(TRF*, TCol&)> WithList(TFieldType type) {
  // The type is captured by copy, because the returned function runs after WithList has ended.
  return [type](TRF*, TCol& c) {
    c.FieldType = type;
    c.ListValues = {"1", "2"};
    c.ListTexts = {"one", "two"};
    c.NullText = "нет";
  };
}

TEST_F(LirnBuildRowsTest, FormatCellValueByTheColumnsSettings) {
  const TCellCase cases[] = {
      {"null is the null text", [](TRF*, TCol& c) { c.FieldType = ftInteger; c.NullText = "нет"; },
       Variant::Null(), -1, "нет"},
      {"a value of the list shows its text", WithList(ftFloat), Variant(2.0), -1, "two"},
      {"a value the list lacks shows as its type does", WithList(ftFloat), Variant(2.5), -1,
       "2.5"},
      {"a whole number the list lacks", WithList(ftInteger), Variant(-40), -1, "-40"},
      {"a null of a column with a list is its null text", WithList(ftInteger), Variant::Null(),
       -1, "нет"},
      {"display format", [](TRF*, TCol& c) { c.FieldType = ftFloat; c.DisplayFormat = "0.00"; },
       Variant(1.5), -1, "1.50"},
      {"true text", [](TRF*, TCol& c) { c.FieldType = ftBoolean; c.TrueText = "да"; },
       Variant(true), -1, "да"},
      {"false text", [](TRF*, TCol& c) { c.FieldType = ftBoolean; c.FalseText = "нет"; },
       Variant(false), -1, "нет"},
      {"text escaped",
       [](TRF* r, TCol& c) {
         // FEscapeCells sends the text through the fixture's HTML service, whose answer spells out
         // its arguments. The expected "html(a<b,<BR>,0)" thus shows both the raw text and the
         // line break markup that were passed.
         c.FieldType = ftString;
         r->FEscapeCells = true;
       },
       Variant(std::string("a<b")), -1, "html(a<b,<BR>,0)"},
      {"fixed text escaped",
       [](TRF* r, TCol& c) {
         c.FixedText = c.FixedTextActive = true;
         c.FixedTextValue = "<b>";
         r->FEscapeCells = true;
       },
       Variant(1), -1, "html(<b>,<BR>,0)"},
      {"fixed text only in the body",
       [](TRF*, TCol& c) {
         // The fixed text is active, but the cell is asked for level 1, so the value 4 is shown
         // and "fixed" is not.
         c.FixedText = c.FixedTextActive = true;
         c.FixedTextValue = "fixed";
         c.FieldType = ftInteger;
         c.Totals.resize(2);
       },
       Variant(4), 1, "4"},
      {"an average of the level's rows",
       [](TRF* r, TCol& c) {
         // The average comes from the level's own sum and row counter, 9 / 3 = 3. The value 100
         // passed in is ignored, and the part's FAllRows of 9 would wrongly give 1.
         c.FieldType = ftFloat;
         c.TotalKind = ttAverage;
         c.Totals.resize(2);
         c.Totals[1].Sum = 9;
         r->FCurPart->FGroupBys.GetItem(1)->RowCounters[0] = 3;
         r->FCurPart->FAllRows = 9;
       },
       Variant(100.0), 1, "3"},
  };
  for (const TCellCase& c : cases) {
    TRF* run = Fresh();
    // Level 0 is already there, so this adds level 1, which the total cases refer to.
    run->FCurPart->FGroupBys.Add();
    run->FLineBreakMarkup = "<BR>";
    TCol& col = NewCol();
    c.setUp(run, col);
    std::string text;
    FormatCellValue(run, text, col, c.value, c.level, 10, true, nullptr);
    EXPECT_EQ(text, c.text) << c.name;
    delete run_;
    run_ = nullptr;
  }
}

// Dates and floats are written over the text the cell held for the row
// before, longer or shorter, as VarToStr and FloatToStr write them under the
// program's settings.
TEST_F(LirnBuildRowsTest, DateAndFloatCellsAreWrittenOverTheTextBefore) {
  // Separators and formats are fixed so that the expected texts do not depend on the machine. In
  // ShortDateFormat the slash stands for DateSeparator, so "dd/mm/yyyy" comes out with dots.
  TFormatSettings settings = DefaultFormatSettings();
  settings.DecimalSeparator = '.';
  settings.DateSeparator = '.';
  settings.TimeSeparator = ':';
  settings.ShortDateFormat = "dd/mm/yyyy";
  settings.LongTimeFormat = "hh:nn:ss";
  FormatSettingsScope scope(settings);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Day 0 is 30.12.1899, so -1.0 shows as 29.12.1899, while 0.75 has no day part and shows only
  // its time, 18:00:00. A text that is no date passes through unchanged. Currency is held in
  // ten-thousandths: raw 1234500 is 123.45.
  struct {
    TFieldType type;
    TRepType repType;
    char separator;
    Variant value;
    const char* text;
  } cases[] = {
      {ftDate, rtHTML, '.', VarFromDateTime(EncodeDate(2024, 2, 29)), "29.02.2024"},
      {ftDateTime, rtFlatODS, '.', VarFromDateTime(EncodeDate(1999, 12, 31) + 0.5),
       "31.12.1999 12:00:00"},
      {ftDateTime, rtHTML, '.', VarFromDateTime(0.75), "18:00:00"},
      {ftDate, rtHTML, '.', VarFromDateTime(-1.0), "29.12.1899"},
      {ftDate, rtHTML, '.', Variant(std::string("не дата")), "не дата"},
      {ftFloat, rtFlatODS, '.', Variant(1000.0 / 7), "142.857142857143"},
      {ftFloat, rtFlatODS, ',', Variant(-2.5), "-2,5"},
      {ftFloat, rtFlatODS, '.', Variant(1e20), "1E20"},
      {ftFloat, rtFlatODS, '.', Variant(nan), "Nan"},
      {ftCurrency, rtFlatODS, '.', Variant(Currency::FromRaw(1234500)), "123.45"},
      {ftFloat, rtHTML, ',', Variant(0.1), "0,1"},
  };
  for (const auto& c : cases) {
    // An empty cell and one with a longer text must give the same result; a remainder of the old
    // text would show up in the second round.
    for (const char* before : {"", "a much longer text than any the cell shows"}) {
      TRF* run = Fresh();
      run->FRepType = c.repType;
      // Each case sets its own decimal separator, after Fresh and before formatting, as
      // FormatCellValue reads it from the program's settings.
      DefaultFormatSettings().DecimalSeparator = c.separator;
      TCol& col = NewCol();
      col.FieldType = c.type;
      std::string text = before;
      FormatCellValue(run, text, col, c.value, -1, 10, true, nullptr);
      EXPECT_EQ(text, c.text) << c.text << " over \"" << before << "\"";
      delete run_;
      run_ = nullptr;
    }
  }
}

TEST_F(LirnBuildRowsTest, AColumnFormatSeesTheValueItFormats) {
  TRF* run = Fresh();
  TCol& col = NewCol();
  // The column holds 1 while 7 is passed to FormatCellValue, so the test can tell which of the two
  // the format sees.
  col.Value = Variant(1);
  col.Format = CompileFormatString(run, "fmt", false);
  Variant seen;
  LirnServices().ExecuteFormat = [&](TRF* r, TFormatCommands*, std::int32_t, std::int32_t,
                                     std::int32_t colWidth, std::int32_t flag, TCol* context,
                                     std::int32_t) {
    // During the call CurValue points to the value being formatted and FCurCol to the column. Both
    // must be put back afterwards, or later code would work with a value that no longer exists.
    seen = *context->CurValue;
    EXPECT_EQ(r->FCurCol, context);
    return "w" + std::to_string(colWidth) + "f" + std::to_string(flag);
  };
  std::string text;
  FormatCellValue(run, text, col, Variant(7), -1, 12, true, nullptr);
  // The answer is built from the arguments, so "w12f1" shows that the width 12 and the flag 1
  // arrived.
  EXPECT_EQ(text, "w12f1");
  EXPECT_EQ(seen.AsInteger(), 7);
  EXPECT_EQ(col.CurValue, &col.Value);
  EXPECT_EQ(run->FCurCol, nullptr);
}

// A row's body cells are made from their current values as FormatCellValue
// makes a body cell: the fixed text, the column's format with the width
// given, the null text, and the text by type, also of an amount of money held
// by reference.
TEST_F(LirnBuildRowsTest, BodyCellsAreMadeFromTheirCurrentValues) {
  FormatSettingsScope scope(LibraryFormatSettings());
  TRF* run = Fresh();
  run->FRepType = rtFlatODS;
  run->FEscapeCells = true;
  run->FLineBreakMarkup = "<BR>";
  TCol& fixed = NewCol();
  fixed.FixedText = fixed.FixedTextActive = true;
  fixed.FixedTextValue = "<b>";
  TCol& none = NewCol();
  none.FieldType = ftInteger;
  none.NullText = "нет";
  none.Value = Variant::Null();
  // The column below refers to this variable and does not copy it, so it has to live until the
  // cells are made. Raw 6343400 in ten-thousandths is 634.34.
  Variant money(Currency::FromRaw(6343400));
  TCol& amount = NewCol();
  amount.FieldType = ftBCD;
  amount.Value = Variant::ByRef(&money);
  TCol& count = NewCol();
  count.FieldType = ftInteger;
  count.Value = Variant(82);
  TCol& scripted = NewCol();
  scripted.Value = Variant(7);
  scripted.Format = CompileFormatString(run, "fmt", false);
  LirnServices().ExecuteFormat = [](TRF*, TFormatCommands*, std::int32_t, std::int32_t,
                                    std::int32_t colWidth, std::int32_t, TCol* context,
                                    std::int32_t) {
    // The value is read through CurValue, which must lead to the column's own 7 here, as no other
    // value is passed in.
    return "w" + std::to_string(colWidth) + "=" + context->CurValue->AsString();
  };
  for (TCol* col : {&fixed, &none, &amount, &count, &scripted}) {
    // An old text is placed in each cell first, so a cell that was not rewritten would be noticed.
    col->Text = "the row before";
    FormatBodyCell(run, *col, 12);
  }
  EXPECT_EQ(fixed.Text, "html(<b>,<BR>,0)");
  EXPECT_EQ(none.Text, "нет");
  EXPECT_EQ(amount.Text, "634.34");
  EXPECT_EQ(count.Text, "82");
  EXPECT_EQ(scripted.Text, "w12=7");
  EXPECT_EQ(scripted.CurValue, &scripted.Value);
}

// ---- Totals -------------------------------------------------------------------------------

struct TTotalRow {
  Variant value;
  bool exists;
  // Copied into FCurLevel before the row is added; together with the column's TotalLevel it
  // decides whether the row counts.
  std::int32_t changedLevel;
  bool visible = true;
};

// One column and the rows added to it in order, followed by the expected sum and counts. The same
// results are expected at group level 0 and level 1.
struct TTotalCase {
  const char* name;
  bool numeric;
  TTtlType kind;
  // valueCount is given to the column once, before the rows. With 0, a null does not count as
  // existing; with 1 it does, so the rows 0, 5, null give 3 existing, 2 not null and 1 not zero.
  std::int32_t totalLevel, valueCount;
  std::vector<TTotalRow> rows;
  double sum;
  std::int32_t exist, notNull, notZero;
};

TEST_F(LirnBuildRowsTest, AccumulateTotalsCountsByTheKindOfColumn) {
  const Variant a(std::string("a")), empty(std::string(""));
  // These variants are read by reference while the cases run, so they are declared before the
  // table and outlive it.
  Variant referred(6.5);
  Variant referredWhole(4);
  Variant emptyText(std::string(""));
  // Whole numbers: -3 + 10 + 4 + 1.25 + 0 = 12.25, with raw 12500 being 1.25, and four of the five
  // are not zero. Dates and money: 45000.5 + 0 - 2.5 = 44998, with two not zero. In a column of
  // counts the sum stays 0 and only the empty text is left out of NotZeroCount, giving 3 of 4.
  const TTotalCase cases[] = {
      {"numbers", true, ttSum, -1, 1,
       {{Variant(0), true, -1}, {Variant(5), true, -1}, {Variant::Null(), true, -1}}, 5, 3, 2, 1},
      {"a null before any value", true, ttSum, -1, 0, {{Variant::Null(), true, -1}}, 0, 0, 0, 0},
      {"texts", false, ttCount, -1, 0, {{a, true, -1}, {empty, true, -1}}, 0, 2, 2, 1},
      {"existing rows only", true, ttSumExist, -1, 1,
       {{Variant(5), true, -1}, {Variant(7), false, -1}}, 5, 1, 1, 1},
      {"from a group of level 1 out", true, ttSum, 1, 1,
       {{Variant(1), true, 0}, {Variant(1), true, -1}, {Variant(1), true, 1},
        {Variant(1), true, 2}},
       2, 2, 2, 2},
      // Doubles, as amounts come from the server: zeros of either sign
      // exist but are not counted as other than zero, and add nothing.
      {"doubles", true, ttSum, -1, 1,
       {{Variant(2.5), true, -1}, {Variant(0.0), true, -1}, {Variant(-0.0), true, -1},
        {Variant(-1.25), true, -1}, {Variant(0.125), true, -1}},
       1.375, 5, 5, 3},
      {"a double among nulls before any value", true, ttSum, -1, 0,
       {{Variant::Null(), true, -1}, {Variant(3.5), true, -1}, {Variant::Null(), true, -1}},
       3.5, 1, 1, 1},
      {"a text in a numeric column counts and adds nothing", true, ttSum, -1, 1,
       {{a, true, -1}, {Variant(4.0), true, -1}}, 4, 2, 2, 2},
      {"a double read through a reference", true, ttSum, -1, 1,
       {{Variant::ByRef(&referred), true, -1}, {Variant(0.5), true, -1}}, 7, 2, 2, 2},
      {"a double of a row that is not there", true, ttSumExist, -1, 1,
       {{Variant(1.5), false, -1}, {Variant(2.25), true, -1}}, 2.25, 1, 1, 1},
      // Integers are read from the value, other whole numbers and currency
      // converted: each adds its own amount.
      {"whole numbers of every kind", true, ttSum, -1, 1,
       {{Variant(-3), true, -1}, {Variant(std::int64_t{10}), true, -1},
        {Variant::ByRef(&referredWhole), true, -1}, {Variant(Currency::FromRaw(12500)), true, -1},
        {Variant(std::int64_t{0}), true, -1}},
       12.25, 5, 5, 4},
      // Dates add their day numbers; an amount of money is zero by its
      // ten-thousandths.
      {"dates and amounts of money", true, ttSum, -1, 1,
       {{Variant::FromDate(45000.5), true, -1}, {Variant(Currency::FromRaw(0)), true, -1},
        {Variant(Currency::FromRaw(-25000)), true, -1}},
       44998, 3, 3, 2},
      // A column without a numeric total counts numbers of any value as
      // other than zero, and only the empty text as zero.
      {"numbers and texts in a column of counts", false, ttCount, -1, 0,
       {{Variant(0.0), true, -1}, {Variant(0), true, -1}, {Variant::FromDate(0), true, -1},
        {Variant::ByRef(&emptyText), true, -1}, {Variant::Null(), true, -1}},
       0, 4, 4, 3},
      {"a sum of visible rows", true, ttSumVisible, -1, 1,
       {{Variant(2), true, -1}, {Variant(3), true, -1, false}}, 2, 1, 1, 1},
  };
  for (const TTotalCase& c : cases) {
    TRF* run = Fresh();
    run->FCurPart->FGroupBys.Add();
    run->FCurPart->FKeepTotals = true;
    TCol& col = NewCol();
    col.NumericTotal = c.numeric;
    col.TotalKind = c.kind;
    col.TotalLevel = c.totalLevel;
    col.ValueCount = c.valueCount;
    for (const TTotalRow& row : c.rows) {
      col.Value = row.value;
      run->FCurPart->FRowExists = row.exists;
      run->FCurPart->FRowVisible = row.visible;
      run->FCurPart->FCurLevel = row.changedLevel;
      AccumulateTotals(run);
    }
    // The test never sizes Totals itself: AccumulateTotals has to make one entry for each group
    // level, and the loop below reads both.
    ASSERT_EQ(col.Totals.size(), 2u) << c.name;
    for (int level = 0; level < 2; ++level) {
      const TTtlSum sum = col.LevelTotal(level);
      // Compared without a tolerance, which works because all amounts used are exact in binary,
      // such as 0.125 or 2.25.
      EXPECT_EQ(sum.Sum, c.sum) << c.name;
      EXPECT_EQ(sum.ExistCount, c.exist) << c.name;
      EXPECT_EQ(sum.NotNullCount, c.notNull) << c.name;
      EXPECT_EQ(sum.NotZeroCount, c.notZero) << c.name;
    }
    delete run_;
    run_ = nullptr;
  }
}

// ---- Counting rows ---------------------------------------------------------------------------

TEST_F(LirnBuildRowsTest, CountRowByTheRowKindAndTheRowCountRule) {
  // The counters in the part grow from row to row, so the order matters: the limit is judged by
  // how many rows came before.
  struct {
    std::int32_t kind;
    bool notCounted;
    bool exists, visible;
    std::int32_t visibility;
  } rows[] = {
      {rhtNone, false, true, true, 7},    // within the limit of 2
      {rhtHide, false, true, false, 7},   // hidden by its kind
      {rhtNone, false, true, false, 9},   // beyond the limit: the rule hides
      {rhtShow, false, true, true, 9},    // shown whatever the rule says
      {rhtDel, false, false, false, 9},   // deleted: not existing
      {rhtNone, true, false, false, 9},   // not a row of its own
  };
  TRF* run = Fresh();
  TReportPart& part = *run->FCurPart;
  part.FGroupBys.Add();
  // Hidden rows use up the limit as well. The first two rows fill it and get visibility 7, though
  // the second is hidden by its kind; the third is beyond it and gets 9.
  part.FRowCountLimit = 2;
  part.FRowVisibilityIn = 7;
  part.FRowVisibilityOut = 9;
  part.FRowHideOut = true;
  int index = 0;
  for (const auto& row : rows) {
    part.FRowKind = row.kind;
    part.FRowNotCounted = row.notCounted;
    CountRow(run);
    EXPECT_EQ(part.FRowExists, row.exists) << index;
    EXPECT_EQ(part.FRowVisible, row.visible) << index;
    // Visibility is checked only for rows that exist; for the others the test makes no claim.
    if (row.exists) {
      EXPECT_EQ(part.FRowVisibility, row.visibility) << index;
    }
    ++index;
  }
  // All rows but the one not counted, all but the deleted, and the visible.
  for (bool fromPart : {true, false}) {
    // Of six rows one is not counted, which leaves 5; without the deleted one 4 exist; only the
    // first and the fourth are visible, which gives 2.
    EXPECT_EQ(GetRowCounter(run, fromPart, 1, 0), 5);
    EXPECT_EQ(GetRowCounter(run, fromPart, 1, 1), 4);
    EXPECT_EQ(GetRowCounter(run, fromPart, 1, -5), 2);
  }
  // Changing the counters of level 1 alone shows where each call reads: false takes the level's
  // counters, true the part's, which still say 5.
  part.FGroupBys.GetItem(1)->RowCounters = {1, 1, 1};
  EXPECT_EQ(GetRowCounter(run, false, 1, 0), 1);
  EXPECT_EQ(GetRowCounter(run, true, 1, 0), 5);
  EXPECT_TRUE(part.FGroupBys.GetItem(0)->HasVisibleRows);
}

// ---- Row heights -----------------------------------------------------------------------------

TEST_F(LirnBuildRowsTest, RowHeightRulesAreTriedFromTheLast) {
  TRF* run = RunScript("-Let Z 1");
  // A selector holds a layer code, a sub-row number and whether it is negated. Code -1 matches
  // every layer and number 0 every sub-row. Rules are added at the end, so each new one is tried
  // before those already there.
  auto addRule = [&](std::vector<TRowId> selectors, std::int32_t height,
                     const char* formula = nullptr) {
    TRowHeightData& rule = run->FRowHeightRules.emplace_back();
    rule.Selectors = std::move(selectors);
    rule.Height = height;
    if (formula) rule.Formula = CompileFormula(run, formula);
  };
  double height = 0;
  EXPECT_FALSE(FindRowHeight(run, 2, 1, 1, height));
  addRule({{-1, 0, false}}, 100);
  addRule({{2, 0, false}}, 200);
  ASSERT_TRUE(FindRowHeight(run, 2, 1, 1, height));
  EXPECT_EQ(height, 200);
  ASSERT_TRUE(FindRowHeight(run, 1, 1, 1, height));
  EXPECT_EQ(height, 100);
  // A negated selector that matches first refuses its rule.
  addRule({{3, 0, true}, {-1, 0, false}}, 300);
  ASSERT_TRUE(FindRowHeight(run, 3, 1, 1, height));
  EXPECT_EQ(height, 100);
  ASSERT_TRUE(FindRowHeight(run, 4, 1, 1, height));
  EXPECT_EQ(height, 300);
  // Sub-row numbers count from the layer's first sub-row; code 11 names one.
  addRule({{4, 2, false}}, 400);
  // Code 11 compares the sub-row number as it is: 9 matches 9, although it is the fifth of its
  // layer.
  addRule({{11, 9, false}}, 900);
  ASSERT_TRUE(FindRowHeight(run, 4, 6, 5, height));
  EXPECT_EQ(height, 400);
  ASSERT_TRUE(FindRowHeight(run, 4, 9, 5, height));
  EXPECT_EQ(height, 900);
  // A false formula passes on (to the rule for every layer but 3); a number
  // scales the height.
  addRule({{5, 0, false}}, 500, "False");
  ASSERT_TRUE(FindRowHeight(run, 5, 1, 1, height));
  EXPECT_EQ(height, 300);
  // The height becomes 600 * 1.5 = 900.
  addRule({{6, 0, false}}, 600, "1.5");
  ASSERT_TRUE(FindRowHeight(run, 6, 1, 1, height));
  EXPECT_EQ(height, 900);
  ClearRowHeightRules(run);
  EXPECT_FALSE(FindRowHeight(run, 6, 1, 1, height));
}

// ---- Page text cells ------------------------------------------------------------------------

TEST_F(LirnBuildRowsTest, PageTextCellsAreCentredWithDefaultMargins) {
  TRF* run = Fresh();
  run->FRepType = rtText;
  TCellProp defaults, props, result;
  defaults.FontColor = 1;
  defaults.BgColor = 2;
  props.BgColor = 3;
  // A margin set in the cell's own properties wins over the default, whatever the last argument
  // is.
  props.Margin[3] = 40;
  MergeDefaultCellProps(run, result, props, defaults, false);
  EXPECT_EQ(result.FontColor, 1);
  EXPECT_EQ(result.BgColor, 3);
  EXPECT_EQ(result.VAlign, vaMiddle);
  EXPECT_EQ(result.Margin[1], 10);
  EXPECT_EQ(result.Margin[3], 40);
  // Here -1 means that the margin is not set, so the default of 10 comes back.
  props.Margin[3] = -1;
  // With the last argument true the default of Margin[1] is 0 and no longer 10, while Margin[3]
  // keeps its 10. The 25 set below shows that an own value still wins.
  MergeDefaultCellProps(run, result, props, defaults, true);
  EXPECT_EQ(result.Margin[1], 0);
  EXPECT_EQ(result.Margin[3], 10);
  props.Margin[1] = 25;
  MergeDefaultCellProps(run, result, props, defaults, true);
  EXPECT_EQ(result.Margin[1], 25);
}

// ---- Extra rows ---------------------------------------------------------------------------------

TEST_F(LirnBuildRowsTest, ExtraRowsAreWrittenWithNullsAndTheValuesComeBack) {
  TRF* run = Fresh();
  TReportPart& part = *run->FCurPart;
  part.FGroupBys.Add();
  part.FRowWritable = true;
  part.FKeepTotals = true;
  // The level, the flag below and the column's value and texts are given values unlike those an
  // extra row uses, so the checks at the end can tell that all of them were restored.
  part.FCurLevel = 1;
  part.FRowNotCounted = true;
  TCol& col = NewCol();
  col.Value = Variant(7);
  col.ValueCount = 1;
  col.FixedText = true;
  col.FixedTextValue = "fix";
  // Records the state at the moment a service is called. For an extra row it must be a null value,
  // an empty fixed text and level -1.
  probe_ = [&](TRF* r) {
    return std::string("(") + (col.CurValue->IsNull() ? "null" : "value") + "," +
           col.FixedTextValue + "," + std::to_string(r->FCurPart->FCurLevel) + ")";
  };
  OutExtraRows(run, 2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"ApplyMarks(null,,-1)", "FormatRowCells(null,,-1)",
                                              "Body", "UpdateProgress", "ApplyMarks(null,,-1)",
                                              "FormatRowCells(null,,-1)", "Body",
                                              "UpdateProgress"}));
  // The two rows are counted in the part and in level 1, although FRowNotCounted was set before
  // the call; the flag is lifted for the extra rows and set again afterwards.
  EXPECT_EQ(part.FAllRows, 2);
  EXPECT_EQ(part.FGroupBys.GetItem(1)->RowCounters[0], 2);
  EXPECT_EQ(col.Value.AsInteger(), 7);
  EXPECT_EQ(col.ValueCount, 1);
  // CurValue has to point to the column's own value again, or the next row would still be written
  // with nulls.
  EXPECT_EQ(col.CurValue, &col.Value);
  EXPECT_EQ(col.FixedTextValue, "fix");
  EXPECT_EQ(part.FCurLevel, 1);
  EXPECT_TRUE(part.FRowNotCounted);
}

}  // namespace
}  // namespace qel
