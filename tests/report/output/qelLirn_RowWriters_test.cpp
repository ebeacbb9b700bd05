// The row writers of HTML, Excel-HTML, flat ODS and RTF: rows built by hand
// over a page of output columns, written and compared as exact text.
#include "report/output/qelLirn_RowWriters.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {
namespace {

// One page: its columns, the run's styles, colours and fonts, and the
// texts and properties the cells point at.
class RowWriterTest : public ::testing::Test {
protected:
  // Columns are appended to cols_ without clearing it, so a test that builds several rows and
  // wants only the given widths must call cols_.Clear() first. The styles are made before the row
  // because the row receives a pointer to them. A second call replaces both, so a reference
  // returned earlier is dead from then on.
  TVirRow& MakeRow(TRepType type, std::initializer_list<std::int32_t> widths) {
    styles_ = std::make_unique<TRepStyles>(type);
    for (std::int32_t width : widths) cols_.AddCol(width, true, 0);
    row_ = std::make_unique<TVirRow>(type, styles_.get(), &cols_, "", "", true, &colors_, &sizes_);
    return *row_;
  }

  // Puts a cell over columns first to last on a single level. Without props the cell gets a
  // default record of its own, so changing another cell's record cannot affect it.
  TVirCell* Add(std::int32_t first, std::int32_t last, const std::string& text,
                const TCellProp* props = nullptr, std::int32_t level = 0) {
    TVirCellDef def;
    def.FirstCol = first;
    def.LastCol = last;
    def.FirstLevel = def.LastLevel = level;
    // The cell holds a pointer to this string. Appending to a deque leaves references to its
    // existing elements valid, so earlier cells stay good as more texts come, and a test can edit
    // texts_ in place to change what the next write shows.
    def.Text = &texts_.emplace_back(text);
    def.Props = props ? props : &props_.emplace_back();
    return row_->AddCell(def);
  }

  // Takes the definition by value: filling in Text and Props here leaves the caller's copy as it
  // was. Props set by the caller are kept, so the test can go on changing that record between
  // writes.
  TVirCell* AddDef(TVirCellDef def, const std::string& text) {
    def.Text = &texts_.emplace_back(text);
    if (!def.Props) def.Props = &props_.emplace_back();
    return row_->AddCell(def);
  }

  TCellProp& NewProps() { return props_.emplace_back(); }

  // Begins from an empty string, so the result is this one write alone. Writing can change state,
  // such as PartsWritten of a spanning cell or a pending page break of the run, so two calls in a
  // row need not give the same text.
  std::string Write() {
    std::string out;
    row_->Write(out);
    return out;
  }

  TMaskSubCols cols_;
  std::unique_ptr<TRepStyles> styles_;
  TRepColors colors_;
  TTextSizes sizes_{nullptr};
  // Declared after the columns, styles, colours and sizes it was given pointers to, so it is
  // destroyed before them.
  std::unique_ptr<TVirRow> row_;
  std::deque<std::string> texts_;
  std::deque<TCellProp> props_;
};

// ---- HTML --------------------------------------------------------------------------

TEST(LirnRowWriters, RowStartTagsAndSpanAttributes) {
  // The two settings are independent but share one style attribute, with display first and the
  // outline level after it. With neither set there is no attribute at all.
  const struct {
    bool hidden;
    std::int32_t outline;
    const char* tag;
  } starts[] = {
      {false, 0, "<tr>"},
      {true, 0, "<tr style='display:none;'>"},
      {false, 2, "<tr style='mso-outline-level:2;'>"},
      {true, 2, "<tr style='display:none;mso-outline-level:2;'>"},
  };
  for (const auto& c : starts) {
    std::string out;
    HtmlRowStart(out, c.hidden, c.outline);
    EXPECT_EQ(out, c.tag);
  }
  std::string out;
  // The flag picks the notation: false gives the bare HTML attribute, true the quoted table:
  // attribute of ODS. Neither form brings a space of its own, which is why the test adds the
  // separators.
  ColSpanAttr(out, false, 3);
  out += ' ';
  RowSpanAttr(out, false, 2);
  out += ' ';
  ColSpanAttr(out, true, 3);
  out += ' ';
  RowSpanAttr(out, true, 2);
  EXPECT_EQ(out, "ColSpan=3 RowSpan=2 table:number-columns-spanned=\"3\" "
                 "table:number-rows-spanned=\"2\"");
}

// The cell "w" takes columns 2 to 4 and levels 2 to 3, hence ColSpan=3 and RowSpan=2. Its tag
// stands in the line of level 2; the line of level 3 holds only the cell that starts there.
TEST_F(RowWriterTest, HtmlRowsOpenALevelPerRowAndSpanColumnsAndRows) {
  TVirRow& row = MakeRow(rtHTML, {100, 100, 100, 100, 100});
  TVirCellDef wide;
  wide.FirstCol = 2;
  wide.LastCol = 4;
  wide.FirstLevel = 2;
  wide.LastLevel = 3;
  wide.HeightType = chtFix;
  AddDef(wide, "w");
  // Shares level 3 and column 0 with the next cell. Being invisible it leaves neither a tag nor
  // its text.
  TVirCell* invisible = Add(0, 0, "hidden", nullptr, 3);
  invisible->Visible = false;
  // A text of nothing but spaces is written as <BR>.
  Add(0, 1, "  ", nullptr, 3);
  row.FinishLayout();
  // Every line is closed, the lines of levels without a cell of their own
  // too.
  const std::string out = Write();
  EXPECT_EQ(out, "<tr></tr><tr></tr><tr><td class=r0 ColSpan=3 RowSpan=2>w</td></tr>"
                 "<tr><td class=r0 ColSpan=2><BR></td></tr>");

  // A cell running past the page spans only the page's columns.
  Add(3, 9, "past", nullptr, 3);
  const std::string lineEnd = "</td></tr>";
  // HTML cells are not closed one by one: a line has a single </td>, just before </tr>. A cell
  // added at the end therefore goes in front of that closing, and the expected text is cut and
  // joined there.
  EXPECT_EQ(Write(), out.substr(0, out.size() - lineEnd.size()) + "<td class=r0 ColSpan=2>past" +
                         lineEnd);

  // With no visible cell left the row writes nothing, not even the empty lines that levels 0 and 1
  // had before.
  for (int i = 0; i < row.CellCount(); ++i) row.Cell(i).Visible = false;
  EXPECT_EQ(Write(), "");
}

// A cell's class is "r" and the position of its style in the collection. The row must look that
// position up again when the record or the collection changes; a number remembered from the write
// before would name the wrong style.
TEST_F(RowWriterTest, HtmlCellsFollowTheirStyleAndAttributesFromWriteToWrite) {
  for (const TRepType type : {rtHTML, rtHExcel}) {
    SCOPED_TRACE(type);
    // Both close their rows.
    const std::string end = "</td></tr>";
    TVirRow& row = MakeRow(type, {100});
    TCellProp& props = NewProps();
    Add(0, 0, "x", &props);
    row.FinishLayout();
    EXPECT_EQ(Write(), "<tr><td class=r0>x" + end);
    // The new alignment has no style yet, so one is added as r1. Going back to haNoSet finds the
    // old r0 again instead of adding an r2.
    props.HAlign = haRight;
    EXPECT_EQ(Write(), "<tr><td class=r1>x" + end);
    props.HAlign = haNoSet;
    EXPECT_EQ(Write(), "<tr><td class=r0>x" + end);
    // The styles made anew: the record's style now stands second and is named so.
    props.FontSize = 30;
    styles_->Clear();
    // The fixed style takes position 0 of the emptied collection, which pushes the cell's
    // calculated style to position 1.
    styles_->AddFix("td", "", false);
    EXPECT_EQ(Write(), "<tr><td class=r1>x" + end);
    if (type == rtHExcel) {
      // The formula becomes an attribute of the cell and does not enter its style: the class stays
      // r1.
      props.ExcelFormula = "=1+1";
      EXPECT_EQ(Write(), "<tr><td class=r1 x:fmla=\"=1+1\">x</td></tr>");
    } else {
      // Changes the string the cell points at, so the next write sees it without any call on the
      // row.
      texts_.back() = " ";
      EXPECT_EQ(Write(), "<tr><td class=r1><BR></td></tr>");
    }
  }
}

// A cell keeps the style it was written in while the row's styles keep
// it. Whatever happens to the styles between two writes, the template
// writes what a template made afresh from the same cells writes.
TEST_F(RowWriterTest, CellsFindTheirStylesAfterEveryChangeOfTheStyles) {
  for (const TRepType type : {rtHTML, rtHExcel, rtFlatODS}) {
    SCOPED_TRACE(type);
    // Without this each pass would add two more columns to the page of the pass before.
    cols_.Clear();
    TVirRow& row = MakeRow(type, {100, 100});
    TCellProp& left = NewProps();
    TCellProp& right = NewProps();
    right.HAlign = haRight;
    Add(0, 0, "a", &left);
    Add(1, 1, "b", &right);
    row.FinishLayout();
    // Builds a second row over the same columns, records and texts and over the collection the
    // tested row uses at that moment, so class numbers of the two can be compared directly. It
    // reads row.Styles and not styles_, because one of the changes swaps the collection.
    const auto fresh = [&] {
      TVirRow again(type, row.Styles, &cols_, "", "", true, &colors_, &sizes_);
      for (int i = 0; i < row.CellCount(); ++i) {
        TVirCellDef def;
        def.FirstCol = def.LastCol = row.Cell(i).FirstCol;
        def.Props = row.Cell(i).Props;
        def.Text = row.Cell(i).Text;
        again.AddCell(def);
      }
      again.FinishLayout();
      std::string out;
      again.Write(out);
      return out;
    };
    // Another collection whose first calculated styles are others'.
    TRepStyles other(type);
    TCellProp bold;
    bold.FontStyle = 1;
    bold.StyleGiven = true;
    // Position 0 here belongs to the bold record, while in the row's own collection the first
    // cell's style stands there. A row that kept its numbers across the swap would give the first
    // cell the bold style.
    other.AddCalc(bold, "r");
    other.AddCalc(right, "r");
    // Lets the row fill whatever it keeps between writes before the first change. Otherwise the
    // first comparison would start from a row that has nothing to go stale.
    Write();
    // The changes add up: each starts from the state the one before left, so their order matters.
    // Returning to the first collection, for instance, means something only after the row was
    // moved to another.
    const struct {
      const char* what;
      std::function<void()> change;
    } changes[] = {
        {"nothing", [] {}},
        {"props of a cell", [&] { left.FontSize = 24; }},
        {"styles emptied", [&] {
           styles_->Clear();
           styles_->AddFix("td", "", false);
         }},
        {"a style of another record first", [&] {
           // With the bold style at position 0, the styles the two cells need can only follow it,
           // so the numbers they had before are wrong now.
           styles_->Clear();
           styles_->AddCalc(bold, "r");
         }},
        {"the calculated styles deleted", [&] { styles_->DeleteNonFrame(); }},
        {"the cells' styles deleted one by one", [&] {
           while (styles_->Count() > 0) styles_->Delete(styles_->Count() - 1);
         }},
        {"another collection", [&] { row.Styles = &other; }},
        {"the first collection again", [&] { row.Styles = styles_.get(); }},
    };
    for (const auto& c : changes) {
      c.change();
      // The fresh row writes first and so adds any missing styles to the shared collection. The
      // tested row must then find those same positions.
      const std::string expected = fresh();
      EXPECT_EQ(Write(), expected) << c.what;
      // The second write checks what the first one stored after the change, not just that it
      // noticed the change.
      EXPECT_EQ(Write(), expected) << c.what << ", written again";
    }
  }
}

// The opening of the lines is kept by the row between writes: it must
// follow the row's look, open every level, and texts of any length go
// whole after their tags.
TEST_F(RowWriterTest, HtmlRowsFollowTheirLookFromWriteToWrite) {
  TVirRow& row = MakeRow(rtHTML, {100, 100});
  Add(0, 0, "a");
  // Stands on level 1, so the row comes out as two lines. Both must carry the row's opening tag,
  // not just the first.
  Add(1, 1, "b", nullptr, 1);
  row.FinishLayout();
  EXPECT_EQ(Write(), "<tr><td class=r0>a</td></tr><tr><td class=r0>b</td></tr>");
  row.Hidden = true;
  EXPECT_EQ(Write(), "<tr style='display:none;'><td class=r0>a</td></tr>"
                     "<tr style='display:none;'><td class=r0>b</td></tr>");
  row.OutlineLevel = 3;
  EXPECT_EQ(Write(), "<tr style='display:none;mso-outline-level:3;'><td class=r0>a</td></tr>"
                     "<tr style='display:none;mso-outline-level:3;'><td class=r0>b</td></tr>");
  row.Hidden = false;
  EXPECT_EQ(Write(), "<tr style='mso-outline-level:3;'><td class=r0>a</td></tr>"
                     "<tr style='mso-outline-level:3;'><td class=r0>b</td></tr>");
  row.OutlineLevel = 0;
  EXPECT_EQ(Write(), "<tr><td class=r0>a</td></tr><tr><td class=r0>b</td></tr>");
  // Besides very short texts and a long one, the lengths lie on and next to 8, 16 and 32, where
  // copying in blocks would change its path.
  for (const size_t size : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 300}) {
    std::string text;
    // Running letters make a shifted, lost or doubled block visible, which one repeated letter
    // would not.
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    texts_.back() = text;
    EXPECT_EQ(Write(), "<tr><td class=r0>a</td></tr><tr><td class=r0>" + text + "</td></tr>")
        << "size " << size;
  }
  // An empty text gives <BR>, as a text of spaces does, so the cell is not left without content.
  texts_.back() = "";
  EXPECT_EQ(Write(), "<tr><td class=r0>a</td></tr><tr><td class=r0><BR></td></tr>");
}

// The first write puts the cell out with RowSpan=2 and counts one part. The second leaves the cell
// out, because the span already covers its place, but still raises PartsWritten to 2. The order of
// writes and checks is therefore part of the test.
TEST_F(RowWriterTest, HtmlSpanningCellIsWrittenOnceThenCounted) {
  TVirRow& row = MakeRow(rtHTML, {100, 100});
  TVirCellDef span;
  span.SpanRows = 2;
  span.PartsWritten = 0;
  TVirCell* cell = AddDef(span, "s");
  Add(1, 1, "b");
  row.FinishLayout();
  EXPECT_EQ(Write(), "<tr><td class=r0 RowSpan=2>s<td class=r0>b</td></tr>");
  EXPECT_EQ(cell->PartsWritten, 1);
  EXPECT_EQ(Write(), "<tr><td class=r0>b</td></tr>");
  EXPECT_EQ(cell->PartsWritten, 2);
}

// ---- Excel-HTML and flat ODS grids ------------------------------------------------------

TEST_F(RowWriterTest, GridCellsSpanColumnsWithCoveredCellsInOds) {
  // Columns 1 and 2 are a gap between the two cells. ODS fills it with a covered cell repeated
  // twice, and writes the same again after "w" for the 3 - 1 = 2 columns under its span.
  // Excel-HTML writes nothing for either.
  const struct {
    TRepType type;
    const char* row;
  } cases[] = {
      {rtHExcel,
       "<tr><td class=r0>a<td class=r0 ColSpan=3 style=\"mso-ignore:colspan;white-space:nowrap\" >w</td></tr>"},
      {rtFlatODS,
       "<table:table-row table:style-name=\"RD\">"
       "<table:table-cell table:style-name=\"r0\"><text:p>a</text:p></table:table-cell>"
       "<table:covered-table-cell table:number-columns-repeated=\"2\"/>"
       "<table:table-cell table:style-name=\"r0\" table:number-columns-spanned=\"3\">"
       "<text:p>w</text:p></table:table-cell>"
       "<table:covered-table-cell table:number-columns-repeated=\"2\"/>"
       "</table:table-row>"},
  };
  for (const auto& c : cases) {
    cols_.Clear();
    TVirRow& row = MakeRow(c.type, {100, 100, 100, 100, 100, 100});
    Add(0, 0, "a");
    Add(3, 5, "w");
    row.FinishLayout();
    EXPECT_EQ(Write(), c.row) << c.type;
  }
}

// The text splits at <BR> into three pieces, each a line of its own, and the unsplit neighbour
// spans them with RowSpan=3. A frame around the cell must then be shared out: the upper edge to
// the first piece, the lower edge to the last.
TEST_F(RowWriterTest, ATextWithBreaksTakesAGridRowPerPiece) {
  TVirRow& row = MakeRow(rtHExcel, {100, 100});
  TCellProp& framed = NewProps();
  // The four sides are indexed left, top, right, bottom, in the border widths and in the margins
  // alike.
  framed.BorderWidth = {20, 20, 20, 20};
  framed.Margin = {10, 10, 10, 10};
  TVirCellDef split;
  split.SplitAllowed = true;
  split.Props = &framed;
  AddDef(split, "a<BR>b<BR>c");
  Add(1, 1, "n");
  row.FinishLayout();
  EXPECT_EQ(Write(), "<tr><td class=r0>a<td class=r1 RowSpan=3>n</td></tr><tr><td class=r2>b</td></tr>"
                     "<tr><td class=r3>c</td></tr>");
  // Three lines were written, and the count reads 2: it is one less than the number of lines.
  EXPECT_EQ(row.UsedGridRows, 2);

  // first piece: no bottom; middle: neither; last: no top
  const struct {
    // Styles are numbered as the cells are written, line by line. The first line takes r0 for the
    // first piece and r1 for the neighbour, so the other two pieces have r2 and r3.
    int style;
    std::int16_t top, bottom;
  } pieces[] = {{0, 20, 0}, {2, 0, 0}, {3, 0, 20}};
  for (const auto& p : pieces) {
    const TCellProp& props = styles_->GetItem(p.style)->Props;
    EXPECT_EQ(props.BorderWidth[1], p.top) << p.style;
    // The margin goes with the border: on a side where the piece has no border its margin is 0
    // too, elsewhere it keeps the 10 of the record.
    EXPECT_EQ(props.Margin[1], p.top == 0 ? 0 : 10) << p.style;
    EXPECT_EQ(props.BorderWidth[3], p.bottom) << p.style;
    EXPECT_EQ(props.Margin[3], p.bottom == 0 ? 0 : 10) << p.style;
  }
  // The pieces get styles of their own; the record the cell points at must stay whole, since later
  // writes start from it again.
  EXPECT_EQ(framed.BorderWidth[3], 20);
}

// The right-aligned cell over columns 0 to 2 is not merged here. It becomes three cells, with the
// text in the last, so "x" stands at the right edge of column 2. The frame is spread to match:
// left side on the first, right side on the last, neither on the middle one.
TEST_F(RowWriterTest, ExcelCellAttributesByAlignmentAndFormula) {
  TVirRow& row = MakeRow(rtHExcel, {100, 100, 100, 100});
  TCellProp& right = NewProps();
  right.HAlign = haRight;
  right.NumberFormat = "\\@";
  right.BorderWidth = {20, 20, 20, 20};
  Add(0, 2, "x", &right);
  TCellProp& formula = NewProps();
  formula.ExcelFormula = "=A1*2";
  formula.HAlign = haCenter;
  Add(3, 3, "5", &formula);
  row.FinishLayout();
  EXPECT_EQ(Write(), "<tr><td class=r0><td class=r1><td class=r2>x<td class=r3 x:fmla=\"=A1*2\">5</td></tr>");
  const struct {
    int style;
    std::int16_t left, right;
  } spread[] = {{0, 20, 0}, {1, 0, 0}, {2, 0, 20}};
  for (const auto& s : spread) {
    EXPECT_EQ(styles_->GetItem(s.style)->Props.BorderWidth[0], s.left) << s.style;
    EXPECT_EQ(styles_->GetItem(s.style)->Props.BorderWidth[2], s.right) << s.style;
  }
  // Spreading the frame worked on copies; the record still has its four sides.
  EXPECT_EQ(right.BorderWidth, (std::array<std::int16_t, 4>{20, 20, 20, 20}));

  // A centred cell over columns is centred across them; wrapping text
  // keeps its columns merged.
  right.NumberFormat.clear();
  // The record now differs from the styles r0 to r3 made by the first write. Those stay in the
  // collection, so the next new style is r4.
  right.HAlign = haCenter;
  formula.HAlign = haLeft;
  formula.Wrap = wWrap;
  // The comparison covers the opening tag of the first cell: its 80 characters end with the ">" in
  // front of the text.
  EXPECT_EQ(Write().substr(0, 80),
            std::string("<tr><td class=r4 ColSpan=3 style=\"mso-ignore:colspan;text-align:center-across\" >x")
                .substr(0, 80));
}

// The grid writer counts parts as the HTML writer does: the cell is written once with RowSpan=3,
// and each of the two later rows only adds one to PartsWritten, which ends at 3.
TEST_F(RowWriterTest, ASpanningGridCellIsCountedInLaterRows) {
  TVirRow& row = MakeRow(rtHExcel, {100, 100});
  TVirCellDef span;
  span.SpanRows = 3;
  span.PartsWritten = 0;
  TVirCell* cell = AddDef(span, "s");
  Add(1, 1, "b");
  row.FinishLayout();
  EXPECT_EQ(Write(), "<tr><td class=r0 RowSpan=3>s<td class=r0>b</td></tr>");
  EXPECT_EQ(Write(), "<tr><td class=r0>b</td></tr>");
  EXPECT_EQ(Write(), "<tr><td class=r0>b</td></tr>");
  EXPECT_EQ(cell->PartsWritten, 3);
}

// ---- Flat ODS rows and the run ----------------------------------------------------------

TEST_F(RowWriterTest, OdsRowsFollowTheRunsGroupsBreaksHeightsAndTitles) {
  TVirRow& row = MakeRow(rtFlatODS, {100});
  Add(0, 0, "");
  row.FinishLayout();
  // The run outlives each write below, and the row holds only a plain pointer to it. What must
  // last from one row to the next, such as a pending page break or the limits of the print titles,
  // is kept in the run.
  auto run = std::make_unique<TRFData>();
  run->FHPages = std::make_unique<THLirnPages>();
  row.Run = run.get();
  // Begins with the ">" of the row's tag, so that each expectation can put its own attributes
  // before it. The cell's text is empty, and then ODS has no <text:p> at all.
  const std::string rowEnd =
      "><table:table-cell table:style-name=\"r0\"></table:table-cell></table:table-row>";

  // Going from level 0 to 2 opens two groups before the row. They stay open until a row of a lower
  // level comes: back at 0, that row first closes both.
  row.OutlineLevel = 2;
  EXPECT_EQ(Write(), "<table:table-row-group>\n<table:table-row-group>\n"
                     "<table:table-row table:style-name=\"RD\"" + rowEnd);
  row.OutlineLevel = 0;
  row.Hidden = true;
  // A pending break serves one row: that row takes the page break style, and the write clears the
  // flag.
  run->FODSBreakPending = true;
  EXPECT_EQ(Write(), "</table:table-row-group>\n</table:table-row-group>\n"
                     "<table:table-row table:visibility=\"collapse\" "
                     "table:style-name=\"rowPageBreak\"" + rowEnd);
  EXPECT_FALSE(run->FODSBreakPending);
  row.Hidden = false;

  TRowHeightData& rule = run->FRowHeightRules.emplace_back();
  // A selector left at its defaults matches this row, so the rule's height applies and is appended
  // to the style name as _h12.
  rule.Selectors.push_back(TRowId{});
  rule.Height = 12;
  // The count before the write is also the position the new height style will get. Two writes must
  // add just one style, or the same name would be defined twice.
  const int styles = styles_->Count();
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"RD_h12\"" + rowEnd);
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"RD_h12\"" + rowEnd);
  ASSERT_EQ(styles_->Count(), styles + 1);
  std::string style;
  OdsRowStyle(style, "RD_h12", 12, false);
  EXPECT_EQ(styles_->GetItem(styles)->Text, style);
  run->FODSBreakPending = true;
  // Break and height combine into one name, since a row can refer to only one style.
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"rowPageBreak_h12\"" + rowEnd);
  run->FRowHeightRules.clear();

  // Print titles: rows 2 and 3 of the first page.
  run->FPrintTitleRowFirst = 2;
  run->FPrintTitleRowLast = 3;
  // One row already written makes this the second row, the first of the titles, so the header
  // element opens. With 2 written it is the third and last, and the element closes after the row.
  run->FHPages->FirstPageRows = 1;
  EXPECT_EQ(Write(), "<table:table-header-rows><table:table-row table:style-name=\"RD\"" + rowEnd);
  run->FHPages->FirstPageRows = 2;
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"RD\"" + rowEnd + "</table:table-header-rows>");
  // Closing the titles sets both limits to 0, so no later row opens the header element again.
  EXPECT_EQ(run->FPrintTitleRowFirst, 0);
  EXPECT_EQ(run->FPrintTitleRowLast, 0);

  // By layer: the title starts with the head of level 1 and ends with it.
  run->FPrintTitleFirstLayer = run->FPrintTitleLastLayer = glHHead;
  run->FPrintTitleFirstLevel = run->FPrintTitleLastLevel = 1;
  // The row's layer and level match both limits, so one write opens and closes the header. The
  // next write finds the same layer and level and still has no header: the title is used up.
  run->FCurLayer = glHHead;
  run->FCurLayerLevel = 1;
  EXPECT_EQ(Write(), "<table:table-header-rows><table:table-row table:style-name=\"RD\"" + rowEnd +
                         "</table:table-header-rows>");
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"RD\"" + rowEnd);

  row.Cell(0).Visible = false;
  EXPECT_EQ(Write(), "");
}

TEST(LirnRowWriters, OdsRowHeightStyleName) {
  const struct {
    double height;
    const char* name;
  } cases[] = {{12.5, "RD_h12_5"}, {12, "RD_h12"}, {0, "RD_h0"}};
  for (const auto& c : cases) {
    std::string name = "RD";
    OdsRowHeightStyle(name, c.height);
    EXPECT_EQ(name, c.name);
  }
}

// ValueType follows the column's field type: 6 for numbers, 5 for booleans, 11 for dates. It is 0
// with an empty text where there is no typed value, as for strings and for null or unset values.
TEST(LirnRowWriters, TypedValuesOfColumns) {
  // A date at midnight is written as the date alone; any other time of day adds "T" and the time
  // to the second.
  const TDateTime day = EncodeDate(2024, 3, 5);
  const struct {
    TFieldType type;
    Variant value;
    std::int32_t valueType;
    const char* text;
  } cases[] = {
      {ftInteger, Variant(5), 6, "5"},
      {ftSmallint, Variant(-7), 6, "-7"},
      {ftFloat, Variant(1.5), 6, "1.5"},
      {ftCurrency, Variant(2.25), 6, "2.25"},
      {ftBoolean, Variant(true), 5, "true"},
      {ftBoolean, Variant(false), 5, "false"},
      {ftDateTime, Variant(day + EncodeTime(12, 30, 0, 0)), 11, "2024-03-05T12:30:00"},
      {ftDateTime, Variant(day), 11, "2024-03-05"},
      {ftDateTime, Variant(EncodeDate(1987, 12, 31)), 11, "1987-12-31"},
      // Before day 0 (1899-12-30) the whole days count towards 0 and the
      // time of day is the size of the fraction: one second added to a
      // day in year 5 reads as the last second of the day after it.
      {ftDateTime, Variant(EncodeDate(5, 1, 2) + EncodeTime(0, 0, 1, 0)), 11,
       "0005-01-03T23:59:59"},
      {ftDateTime, Variant(EncodeDate(5, 1, 2)), 11, "0005-01-02"},
      {ftDateTime, Variant(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)), 11,
       "9999-12-31T23:59:59"},
      {ftFloat, Variant(123.0), 6, "123"},
      {ftFloat, Variant(-0.0), 6, "0"},
      {ftFloat, Variant(-999999999999999.0), 6, "-999999999999999"},
      {ftFloat, Variant(0.125), 6, "0.125"},
      {ftFloat, Variant(-1234.5), 6, "-1234.5"},
      // Whole parts below 100 are put by their digits, and the trailing
      // zeros of the millionths go, from none to five of them.
      {ftFloat, Variant(7.0), 6, "7"},
      {ftFloat, Variant(42.0), 6, "42"},
      {ftInteger, Variant(100), 6, "100"},
      {ftInteger, Variant(-3), 6, "-3"},
      {ftFloat, Variant(0.5), 6, "0.5"},
      {ftFloat, Variant(9.05), 6, "9.05"},
      {ftFloat, Variant(10.125), 6, "10.125"},
      {ftFloat, Variant(99.0625), 6, "99.0625"},
      {ftFloat, Variant(1.00001), 6, "1.00001"},
      {ftFloat, Variant(1.000001), 6, "1.000001"},
      {ftFloat, Variant(-0.02), 6, "-0.02"},
      {ftInteger, Variant::Null(), 0, ""},
      {ftInteger, Variant(), 0, ""},
      {ftString, Variant("x"), 0, ""},
  };
  for (const auto& c : cases) {
    TCol col;
    col.FieldType = c.type;
    col.Value = c.value;
    TCellProp props;
    // Leftover text must go in every case, including those without a typed value, where it becomes
    // empty instead of staying "old".
    props.ValueText = "old";
    SetTypedValue(props, &col);
    EXPECT_EQ(props.ValueType, c.valueType) << c.text;
    EXPECT_EQ(props.ValueText, c.text);
  }
  TCellProp props;
  // With no column at all, a value type left from before is reset to 0.
  props.ValueType = 6;
  SetTypedValue(props, nullptr);
  EXPECT_EQ(props.ValueType, 0);
}

// A float value reads as the general format with "." decimals writes it,
// whatever its size, sign and number of decimals, and at the edges of the
// range where a short decimal is written straight.
TEST(TypedValueTest, FloatValuesMatchTheGeneralFormat) {
  TFormatSettings dot = DefaultFormatSettings();
  // The expected strings need a point whatever the default settings hold, because the typed value
  // is written with one.
  dot.DecimalSeparator = '.';
  dot.ThousandSeparator = ',';
  // Several values lie close to either side of 0.001 and of 1e9. Others have more decimals than a
  // short form can hold, or are very small or very large.
  std::vector<double> values = {0.1,     0.001,      0.0009999, 0.0015,       1.0 / 3,
                                2.675,   1e9 - 0.5,  1e9 + 0.5, 999999999.99, 123456.789012,
                                0.30000000000000004, 1234567.1234567, 1e-7, 5e20, 0.000123};
  // Adds 2857 rounds of four values with different numbers of decimals. For i = 8 they are 8.056,
  // 296.08, 0.000008 and 98765.431208.
  for (long i = 1; i < 20000; i += 7) {
    values.push_back(static_cast<double>(i % 1000) + static_cast<double>((i * 7) % 1000) / 1000.0);
    values.push_back(static_cast<double>(i * 37 % 100000) + static_cast<double>(i % 100) / 100.0);
    values.push_back(static_cast<double>(i) / 1e6);
    values.push_back(static_cast<double>(i) * 12345.678901);
  }
  for (double v : values) {
    for (double value : {v, -v}) {
      TCol col;
      col.FieldType = ftFloat;
      col.Value = value;
      TCellProp props;
      SetTypedValue(props, &col);
      // Stops at the first mismatch, since a general error would otherwise be reported thousands
      // of times.
      ASSERT_EQ(props.ValueText, FloatToStr(value, dot)) << value;
    }
  }
}

// The attributes come from the column's value and the visible paragraph from the cell's text; here
// both happen to read 5.
TEST_F(RowWriterTest, OdsCellsCarryTheirColumnsTypedValue) {
  TVirRow& row = MakeRow(rtFlatODS, {100, 100});
  TCol number;
  number.FieldType = ftInteger;
  number.Value = 5;
  TVirCellDef def;
  def.SourceCol = &number;
  AddDef(def, "5");
  row.FinishLayout();
  EXPECT_EQ(Write(), "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r0\" "
                     "office:value-type=\"float\" office:value=\"5\"><text:p>5</text:p>"
                     "</table:table-cell></table:table-row>");
  // Read at each write: switching typed values off removes the attributes from the next row
  // without a new layout.
  number.TypedValues = false;
  EXPECT_EQ(Write().find("office:"), std::string::npos);
}

// A flat ODS cell keeps its opening from write to write: it must follow the
// cell's style, the kind of its column's value, whether the value is there
// and whether typed values are written.
TEST_F(RowWriterTest, OdsCellsFollowTheirStyleAndValueFromWriteToWrite) {
  TVirRow& row = MakeRow(rtFlatODS, {100});
  TCol col;
  col.FieldType = ftInteger;
  col.Value = 5;
  TCellProp& props = NewProps();
  TVirCellDef def;
  def.SourceCol = &col;
  def.Props = &props;
  AddDef(def, "five");
  row.FinishLayout();
  const std::string start =
      "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"";
  const std::string end = "</table:table-cell></table:table-row>";
  // Starts with the quote that closes the style name, so it can directly follow r0 or r1.
  const std::string number = "\" office:value-type=\"float\" office:value=\"";
  EXPECT_EQ(Write(), start + "r0" + number + "5\"><text:p>five</text:p>" + end);
  props.HAlign = haRight;
  EXPECT_EQ(Write(), start + "r1" + number + "5\"><text:p>five</text:p>" + end);
  // The kind of value stays and only its text changes, so a kept opening may be used again but the
  // value behind it may not.
  col.Value = 2.5;
  EXPECT_EQ(Write(), start + "r1" + number + "2.5\"><text:p>five</text:p>" + end);
  // Another kind changes the value-type and also the name of the attribute that holds the value:
  // office:date-value instead of office:value.
  col.FieldType = ftDateTime;
  col.Value = EncodeDate(2024, 3, 5);
  EXPECT_EQ(Write(), start +
                         "r1\" office:value-type=\"date\" office:date-value=\"2024-03-05\">"
                         "<text:p>five</text:p>" +
                         end);
  col.FieldType = ftBoolean;
  col.Value = true;
  EXPECT_EQ(Write(), start +
                         "r1\" office:value-type=\"boolean\" office:boolean-value=\"true\">"
                         "<text:p>five</text:p>" +
                         end);
  // The field type is still boolean, but a null has nothing to state, so both attributes disappear
  // while the text stays.
  col.Value = Variant::Null();
  EXPECT_EQ(Write(), start + "r1\"><text:p>five</text:p>" + end);
  texts_.back() = "";
  EXPECT_EQ(Write(), start + "r1\">" + end);
  col.FieldType = ftInteger;
  col.Value = 7;
  col.TypedValues = false;
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape. The single byte E0 comes out as the two UTF-8 bytes D0 B0, while the plain letter is
  // unchanged.
  texts_.back() = "\xE0" "b";
  EXPECT_EQ(Write(), start + "r1\"><text:p>\xD0\xB0" "b</text:p>" + end);
  col.TypedValues = true;
  EXPECT_EQ(Write(), start + "r1" + number + "7\"><text:p>\xD0\xB0" "b</text:p>" + end);
  props.HAlign = haNoSet;
  EXPECT_EQ(Write(), start + "r0" + number + "7\"><text:p>\xD0\xB0" "b</text:p>" + end);
  // A group head shows texts only.
  auto run = std::make_unique<TRFData>();
  run->FHPages = std::make_unique<THLirnPages>();
  row.Run = run.get();
  // While a head is written the value attributes are left out and the text stays. Clearing the
  // flag brings them back, so the kept opening must depend on it too.
  run->FWritingHead = true;
  EXPECT_EQ(Write(), start + "r0\"><text:p>\xD0\xB0" "b</text:p>" + end);
  run->FWritingHead = false;
  EXPECT_EQ(Write(), start + "r0" + number + "7\"><text:p>\xD0\xB0" "b</text:p>" + end);
}

// A flat ODS cell keeps the UTF-8 form of a text the code page changed:
// it must follow the text from write to write, whatever its bytes and size.
TEST_F(RowWriterTest, OdsCellsFollowTheirTextsInUtf8FromWriteToWrite) {
  TVirRow& row = MakeRow(rtFlatODS, {100, 100});
  Add(0, 0, "\xE0\xE1");
  Add(1, 1, "x");
  row.FinishLayout();
  const std::string start =
      "<table:table-row table:style-name=\"RD\"><table:table-cell table:style-name=\"r0\"";
  const std::string rest =
      "<table:table-cell table:style-name=\"r0\"><text:p>x</text:p></table:table-cell>"
      "</table:table-row>";
  const auto withText = [&](const std::string& utf8) {
    return start + "><text:p>" + utf8 + "</text:p></table:table-cell>" + rest;
  };
  EXPECT_EQ(Write(), withText("\xD0\xB0\xD0\xB1"));
  EXPECT_EQ(Write(), withText("\xD0\xB0\xD0\xB1"));
  // The same two bytes in the other order: the length is equal, so only comparing the content
  // shows that the kept UTF-8 form is out of date.
  texts_[0] = "\xE1\xE0";
  EXPECT_EQ(Write(), withText("\xD0\xB1\xD0\xB0"));
  // This text needs no conversion. The next step returns to the text converted before it, which
  // must not come out as "ab" or in any other earlier form.
  texts_[0] = "ab";
  EXPECT_EQ(Write(), withText("ab"));
  texts_[0] = "\xE1\xE0";
  EXPECT_EQ(Write(), withText("\xD0\xB1\xD0\xB0"));
  texts_[0] = "";
  EXPECT_EQ(Write(), start + "></table:table-cell>" + rest);
  texts_[0] = "\xE1\xE0";
  EXPECT_EQ(Write(), withText("\xD0\xB1\xD0\xB0"));
  texts_[0] = "\xE1\xE0 ";
  EXPECT_EQ(Write(), withText("\xD0\xB1\xD0\xB0 "));
  // Longer than the room of the gathered cells.
  texts_[0] = std::string(2000, '\xC0');
  // Each of the 2000 bytes becomes two in UTF-8, so the expected text has 4000 bytes.
  std::string capitals;
  for (int i = 0; i < 2000; ++i) capitals += "\xD0\x90";
  EXPECT_EQ(Write(), withText(capitals));
  EXPECT_EQ(Write(), withText(capitals));
  // Differs from the text before in its last byte only, so a comparison that stops early would
  // miss it. The expected text drops the last two-byte letter and puts the new one in its place.
  texts_[0] = std::string(1999, '\xC0') + "\xC1";
  EXPECT_EQ(Write(), withText(capitals.substr(0, capitals.size() - 2) + "\xD0\x91"));
}

// The cells of a row gather on the stack for one append: cells past the
// room left, and cells larger than all of it, still come whole and in
// their order.
TEST_F(RowWriterTest, LongGridCellsComeWholeAndInOrder) {
  // Mixed sizes, some of which fit together and some not, end with a single letter: a short cell
  // must not overtake a long one that was written out separately.
  const std::vector<std::string> texts = {std::string(1200, 'a'), std::string(3000, 'b'),
                                          std::string(1200, 'c'), std::string(5000, 'd'),
                                          std::string(1300, 'e'), "f"};
  for (const TRepType type : {rtHExcel, rtFlatODS}) {
    SCOPED_TRACE(type);
    cols_.Clear();
    TVirRow& row = MakeRow(type, {100, 100, 100, 100, 100, 100});
    std::string expected =
        type == rtHExcel ? "<tr>" : "<table:table-row table:style-name=\"RD\">";
    for (size_t i = 0; i < texts.size(); ++i) {
      Add(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), texts[i]);
      if (type == rtHExcel)
        expected += "<td class=r0>" + texts[i];
      else
        expected += "<table:table-cell table:style-name=\"r0\"><text:p>" + texts[i] +
                    "</text:p></table:table-cell>";
    }
    // Excel-HTML cells are left open until the end of the row, so one closing serves the whole
    // line; ODS cells close themselves.
    expected += type == rtHExcel ? "</td></tr>" : "</table:table-row>";
    row.FinishLayout();
    EXPECT_EQ(Write(), expected);
    EXPECT_EQ(Write(), expected);
  }
}

// A body row is written over the line an earlier row left in its buffer
// (what the page gives back): the row comes out whole, not a byte of that
// line left, be it shorter, as long or longer, and also where a grid cell
// of the general writer (over columns) comes between cells gathered there.
TEST_F(RowWriterTest, RowsWrittenOverAnEarlierLineHoldNothingOfIt) {
  // The middle cell covers columns 1 and 2. In ODS that leaves a single covered cell, which is
  // written without the repeat attribute that two or more carry.
  const struct {
    TRepType type;
    std::string row;
  } cases[] = {
      {rtHTML, "<tr><td class=r0>a<td class=r0 ColSpan=2>bc<td class=r0>\xC6" "d</td></tr>"},
      {rtHExcel,
       "<tr><td class=r0>a<td class=r0 ColSpan=2 style=\"mso-ignore:colspan;white-space:nowrap\" >"
       "bc<td class=r0>\xC6" "d</td></tr>"},
      {rtFlatODS,
       "<table:table-row table:style-name=\"RD\">"
       "<table:table-cell table:style-name=\"r0\"><text:p>a</text:p></table:table-cell>"
       "<table:table-cell table:style-name=\"r0\" table:number-columns-spanned=\"2\">"
       "<text:p>bc</text:p></table:table-cell><table:covered-table-cell/>"
       "<table:table-cell table:style-name=\"r0\"><text:p>\xD0\x96" "d</text:p></table:table-cell>"
       "</table:table-row>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    cols_.Clear();
    TVirRow& row = MakeRow(c.type, {100, 100, 100, 100});
    Add(0, 0, "a");
    Add(1, 2, "bc");
    Add(3, 3, "\xC6" "d");
    row.FinishLayout();
    const size_t size = c.row.size();
    // The buffer held before ranges from empty to three times the row, with the lengths just
    // below, at and just above the row's own size, where cutting or growing it could go wrong by
    // one.
    for (const size_t held : {size_t{0}, size_t{1}, size / 2, size - 1, size, size + 1, 3 * size}) {
      SCOPED_TRACE(held);
      // The letter Z occurs in none of the expected rows, so any byte left over shows. The
      // fixture's own Write() cannot serve here, as it starts from an empty string.
      std::string out(held, 'Z');
      row.Write(out);
      EXPECT_EQ(out, c.row);
    }
  }
}

// ---- RTF --------------------------------------------------------------------------

TEST_F(RowWriterTest, RtfCellsThenTheRowDefinition) {
  TVirRow& row = MakeRow(rtRTF, {1000, 500});
  // The first font in the table has number 0, which the cells name as \f0.
  sizes_.AddFontName("Arial");
  TCellProp& props = NewProps();
  props.FontName = "Arial";
  props.FontSize = 20;
  TCellProp& styled = NewProps();
  styled = props;
  styled.HAlign = haLeft;
  styled.VAlign = vaBottom;
  styled.Rotation = 90;
  // Colours are written as positions in the colour table: 255 is met first and becomes \cf0, then
  // 0xFF00 becomes \clcbpat1.
  styled.FontColor = 255;
  styled.BgColor = 0xFF00;
  styled.FontStyle = 1;
  // Left 20 gives \li20 and bottom 40 gives \sa40. A side of -1 is not set and writes nothing.
  styled.Margin = {20, -1, -1, 40};
  Add(0, 0, "x", &props);
  TVirCellDef second;
  second.FirstCol = second.LastCol = 1;
  // Cell edges add up along the row: 1000 + 500 = 1500 for the second. Half of the separator's 41,
  // rounded down to 20, is taken off, which gives \cellx1480.
  second.RightSepWidth = 41;
  second.Props = &styled;
  AddDef(second, "y");
  row.FinishLayout();
  EXPECT_EQ(Write(),
            "{\\qc\\f0\\fs20 x\\cell}{\\ql\\li20\\sa40 \\cf0\\b\\f0\\fs20 y\\cell}"
            "{\\trowd \\clvertalc    \\cellx1000 "
            "\\cltxbtlr\\clvertalb\\clcbpat1    \\cellx1480 \\row}");
}

// A template writes record after record; what a cell's opening is made of
// may change between two writes, and the next write shows the change.
TEST_F(RowWriterTest, RtfCellsFollowTheirPropsAndFontNumbersFromWriteToWrite) {
  TVirRow& row = MakeRow(rtRTF, {1000});
  sizes_.AddFontName("Arial");
  TCellProp& props = NewProps();
  props.FontName = "Arial";
  props.FontSize = 20;
  Add(0, 0, "x", &props);
  row.FinishLayout();
  // None of the changes below concerns the row definition, so the same text is expected after
  // each.
  const std::string definition = "{\\trowd \\clvertalc    \\cellx1000 \\row}";
  EXPECT_EQ(Write(), "{\\qc\\f0\\fs20 x\\cell}" + definition);
  props.HAlign = haRight;
  // Index 1 is the top side, written as \sb30; the three unset sides add nothing.
  props.Margin = {-1, 30, -1, -1};
  props.FontColor = 255;
  props.FontStyle = 2;
  EXPECT_EQ(Write(), "{\\qr\\sb30 \\cf0\\i\\f0\\fs20 x\\cell}" + definition);
  // Another font put in front of the table moves the cell's font to 1.
  sizes_.FindOrAdd("Courier", 0, 0, true, true);
  // The cell's record did not change here, only the font table did. A cell that kept \f0 would now
  // name the other font.
  EXPECT_EQ(Write(), "{\\qr\\sb30 \\cf0\\i\\f1\\fs20 x\\cell}" + definition);
  // The font now at the front has number 0, so the cell goes back to \f0 with a different font
  // behind it.
  props.FontName = "Courier";
  EXPECT_EQ(Write(), "{\\qr\\sb30 \\cf0\\i\\f0\\fs20 x\\cell}" + definition);
}

// RTF has no row span as such. The tall cell is marked \clvmgf in the first row, and the second
// row repeats its column with an empty cell marked \clvmrg. Each row needs as many \cell as its
// definition has \cellx.
TEST_F(RowWriterTest, RtfSecondLevelIsARowOfItsOwnWithMergedCells) {
  TVirRow& row = MakeRow(rtRTF, {1000, 500, 500});
  sizes_.AddFontName("Arial");
  TCellProp& props = NewProps();
  props.FontName = "Arial";
  props.FontSize = 20;
  TVirCellDef tall;
  tall.LastLevel = 1;
  tall.HeightType = chtFix;
  tall.Props = &props;
  AddDef(tall, "a");
  // Covers columns 1 and 2 on the first level and so ends at 2000. On the second level the same
  // width is split at 1500, so the two rows have different definitions.
  Add(1, 2, "b", &props);
  Add(1, 1, "c", &props, 1);
  Add(2, 2, "d", &props, 1);
  row.FinishLayout();
  EXPECT_EQ(Write(),
            "{\\qc\\f0\\fs20 a\\cell}{\\qc\\f0\\fs20 b\\cell}"
            "{\\trowd \\clvmgf\\clvertalc    \\cellx1000 \\clvertalc    \\cellx2000 \\row}\n"
            "{\\qc\\f0\\fs20 \\cell}{\\qc\\f0\\fs20 c\\cell}{\\qc\\f0\\fs20 d\\cell}"
            "{\\trowd \\clvmrg\\clvertalc    \\cellx1000 \\clvertalc    \\cellx1500 "
            "\\clvertalc    \\cellx2000 \\row}");
}

// A body row keeps its cells' pieces and its row definition between
// records. Whatever changes between two writes, the template writes what a
// template made afresh from the same cells writes once.
TEST_F(RowWriterTest, RtfTemplateWritesAsAFreshOneAfterEveryChange) {
  TVirRow& row = MakeRow(rtRTF, {1000, 500, 700});
  sizes_.AddFontName("Arial");
  TTextSizes otherSizes(nullptr);
  // Arial is number 2 in this table and 0 in the row's own at the start, so switching tables has
  // to change the cells' font numbers.
  for (const char* name : {"Courier", "Times", "Arial"}) otherSizes.AddFontName(name);
  std::vector<TCellProp*> props;
  std::vector<TVirCell*> cells;
  for (int c = 0; c < 3; ++c) {
    TCellProp& cellProps = NewProps();
    cellProps.FontName = "Arial";
    cellProps.FontSize = 20;
    props.push_back(&cellProps);
    cells.push_back(Add(c, c, "t" + std::to_string(c), &cellProps));
  }
  row.FinishLayout();
  // Copies each cell's visibility as well as its columns, record and text, and uses the table
  // row.Sizes points at now. Columns, styles and colours are shared with the tested row.
  const auto fresh = [&] {
    TVirRow again(rtRTF, styles_.get(), &cols_, "", "", true, &colors_, row.Sizes);
    for (const TVirCell* cell : cells) {
      TVirCellDef def;
      def.FirstCol = cell->FirstCol;
      def.LastCol = cell->LastCol;
      def.Props = cell->Props;
      def.Text = cell->Text;
      again.AddCell(def)->Visible = cell->Visible;
    }
    again.FinishLayout();
    std::string out;
    again.Write(out);
    return out;
  };
  // The first write is held against exact text. Later ones are compared with a fresh row, which
  // alone would not show an error both rows share.
  EXPECT_EQ(Write(),
            "{\\qc\\f0\\fs20 t0\\cell}{\\qc\\f0\\fs20 t1\\cell}{\\qc\\f0\\fs20 t2\\cell}"
            "{\\trowd \\clvertalc    \\cellx1000 \\clvertalc    \\cellx1500 "
            "\\clvertalc    \\cellx2200 \\row}");
  std::string& text = texts_[0];
  // The changes add up, so each pair that hides and shows a cell or sets and removes a colour also
  // checks the way back to an earlier look.
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"empty text", [&] { text.clear(); }},
      {"3 letters", [&] { text = "abc"; }},
      {"5 letters", [&] { text = "abcde"; }},
      {"12 letters", [&] { text = "abcdefghijkl"; }},
      {"20 letters", [&] { text = std::string(20, 'm'); }},
      {"40 letters", [&] { text = std::string(40, 'n'); }},
      {"middle cell hidden", [&] { cells[1]->Visible = false; }},
      {"middle cell shown", [&] { cells[1]->Visible = true; }},
      {"first cell hidden", [&] { cells[0]->Visible = false; }},
      {"first cell shown", [&] { cells[0]->Visible = true; }},
      {"borders", [&] {
         props[1]->BorderWidth = {20, 20, 20, 20};
         props[1]->BorderStyle = {lsSolid, lsSolid, lsDouble, lsSolid};
       }},
      {"column narrower", [&] { cols_.GetItem(0)->Width = 800; }},
      {"alignment and margin", [&] {
         props[2]->HAlign = haRight;
         props[2]->Margin = {30, -1, -1, -1};
       }},
      {"background", [&] { props[0]->BgColor = 0xFF; }},
      {"borders thinner beside a background", [&] { props[1]->BorderWidth = {10, 10, 10, 10}; }},
      {"no background", [&] { props[0]->BgColor = -1; }},
      {"border colour", [&] { props[2]->BorderColor[1] = 0xFF00; }},
      {"no border colour", [&] { props[2]->BorderColor[1] = NoColor; }},
      {"no borders", [&] {
         // Widths of -1 and default styles return the cell to having no borders, so what was kept
         // for the bordered definition must go.
         props[1]->BorderWidth = {-1, -1, -1, -1};
         props[1]->BorderStyle = {};
       }},
      {"vertical alignment", [&] { props[0]->VAlign = vaTop; }},
      // The cells' font numbers follow the table from write to write.
      {"a font put in front of the table", [&] { sizes_.FindOrAdd("Courier", 0, 0, true, true); }},
      {"the table made again in another order", [&] {
         // The table object stays the same while its content is replaced. Arial moves from 1 to 2,
         // so comparing the address of the table is not enough to notice it.
         sizes_.Clear();
         sizes_.AddFontName("Times");
         sizes_.AddFontName("Courier");
         sizes_.AddFontName("Arial");
       }},
      {"another font in one cell", [&] { props[1]->FontName = "Times"; }},
      {"another table", [&] { row.Sizes = &otherSizes; }},
      {"the first table again", [&] { row.Sizes = &sizes_; }},
  };
  for (const auto& c : changes) {
    c.change();
    const std::string expected = fresh();
    EXPECT_EQ(Write(), expected) << c.what;
    EXPECT_EQ(Write(), expected) << c.what << ", written again";
  }
}

// ---- Bad input ------------------------------------------------------------------------

TEST_F(RowWriterTest, LargeAndOverlappingRowsWriteWithinThePage) {
  for (TRepType type : {rtHTML, rtHExcel, rtFlatODS, rtRTF}) {
    cols_.Clear();
    // Frees the texts of the previous type's row. That row is replaced by the next line before
    // anything is written again.
    texts_.clear();
    TVirRow& row = MakeRow(type, {100, 100, 100});
    std::string breaks;
    // 10000 breaks in one cell ask for far more grid rows than the other tests, next to the 1 MiB
    // text and the overlaps below.
    for (int i = 0; i < 10000; ++i) breaks += "a<BR>";
    TVirCellDef split;
    split.SplitAllowed = true;
    AddDef(split, breaks);
    // Runs to column 9 on a page of three, so its span has to be cut to the columns that exist.
    Add(1, 9, std::string(1 << 20, 'x'));
    Add(0, 2, "overlaps");
    TVirCellDef deep;
    deep.FirstCol = 2;
    deep.LastCol = 2;
    // Starts a hundred levels down, leaving many levels between it and the other cells without a
    // cell of their own.
    deep.FirstLevel = 100;
    deep.SpanRows = 10000;
    deep.PartsWritten = 0;
    AddDef(deep, "deep");
    // A thousand cells share three columns on one level, about 333 to each column, so almost all
    // of them lie on top of others.
    for (int c = 0; c < 1000; ++c) Add(c % 3, c % 3, "c", nullptr, 1);
    row.FinishLayout();
    const std::string out = Write();
    // The exact text is not compared here. The size shows that the write came to an end and that
    // more than the length of the long text was written.
    EXPECT_GT(out.size(), std::size_t{1} << 20) << type;
  }
}

}  // namespace
}  // namespace qel
