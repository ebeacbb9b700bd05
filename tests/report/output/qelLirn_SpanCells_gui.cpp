// Merged body cells of row-spanned columns: the page layout keeps each
// column's cell per page, and the runs measured in the preparation pass
// merge those cells in the output pass, written by the row writers of each
// report type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/model/qelLirn_Spans.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

class LirnSpanCellsTest : public LirnPagesTest {
protected:
  // A part of a spanned REGION column and a QTY and a SUM beside it, whose
  // body rows are written through both passes' span steps: the values of
  // REGION, one per row.
  std::string Build(TRepType type, const std::vector<std::string>& regions,
                    std::int32_t maxCols = 0) {
    Reset(type);
    Settings().MaxCols = maxCols;
    Settings().ThroughCount = 1;
    Settings().Through[0] = "REGION";
    part_->FRowSpansOn = true;
    TCol& region = AddCol("REGION", 8);
    AddCol("QTY", 5);
    AddCol("SUM", 5);
    region.RowSpanKind = rstSpan;
    for (const std::string& value : regions) {
      region.PrevValue = region.Value;
      region.Value = value;
      region.Text = value;
      MarkRowSpanStarts(run_);
      SaveRowSpanRow(run_);
    }
    MarkThroughAndEmptyCols(run_);
    LayoutPages(run_);
    StartRowSpans(run_);
    for (const std::string& value : regions) {
      region.Text = value;
      PrepareRowSpanCells(run_);
      WriteBodyRowOnce();
      AdvanceRowSpans(run_);
    }
    CloseAllPageTables(run_);
    FlushPages(run_, false);
    return PageText();
  }
  TCol& Col(int index) { return *part_->FCols.GetItem(index); }
};

TEST_F(LirnSpanCellsTest, RunsMergeTheCellOfTheirFirstRowInEveryType) {
  const std::string html = "<td class=r0>qty<td class=r0>sum</td></tr>\n";
  const std::string ods =
      "<table:table-cell table:style-name=\"r0\"><text:p>qty</text:p></table:table-cell>"
      "<table:table-cell table:style-name=\"r0\"><text:p>sum</text:p></table:table-cell>"
      "</table:table-row>\n";
  const std::string odsRow = "<table:table-row table:style-name=\"RD\">";
  const std::string odsStart = odsRow + "<table:table-cell table:style-name=\"r0\" ";
  const std::string rtfCells = "{\\qc\\f\\fs-1 qty\\cell}{\\qc\\f\\fs-1 sum\\cell}{\\trowd ";
  const std::string rtfDefs =
      "\\clvertalc    \\cellx8 \\clvertalc    \\cellx13 \\clvertalc    \\cellx18 \\row}\n";
  struct Case {
    TRepType type;
    std::string expected;
  };
  const Case cases[] = {
      // HTML and Excel-HTML close every row.
      {rtHTML, "<table >\n"
               "<tr><td class=r0 RowSpan=2>A" + html + "<tr>" + html +
               "<tr><td class=r0 RowSpan=3>B" + html + "<tr>" + html + "<tr>" + html +
               "</table>\n"},
      {rtHExcel, "<table ><col><col><col>\n"
                 "<tr><td class=r0 RowSpan=2>A" + html + "<tr>" + html +
                 "<tr><td class=r0 RowSpan=3>B" + html + "<tr>" + html + "<tr>" + html +
                 "</table>\n"},
      // The rows a merged cell covers hold a covered cell in its place.
      {rtFlatODS,
       "<table:calculation-settings table:automatic-find-labels=\"false\" />"
       "<table:table table:name=\"Sheet 1\" table:style-name=\"ta1\">\n" +
           odsStart + "table:number-rows-spanned=\"2\"><text:p>A</text:p></table:table-cell>" +
           ods + odsRow + "<table:covered-table-cell />" + ods + odsStart +
           "table:number-rows-spanned=\"3\"><text:p>B</text:p></table:table-cell>" + ods +
           odsRow + "<table:covered-table-cell />" + ods + odsRow +
           "<table:covered-table-cell />" + ods + "</table:table>\n"},
      // RTF repeats the cell, merged into the first by its definition.
      {rtRTF, "\\intbl\n"
              "{\\qc\\f\\fs-1 A\\cell}" + rtfCells + "\\clvmgf" + rtfDefs +
              "{\\qc\\f\\fs-1 A\\cell}" + rtfCells + "\\clvmrg" + rtfDefs +
              "{\\qc\\f\\fs-1 B\\cell}" + rtfCells + "\\clvmgf" + rtfDefs +
              "{\\qc\\f\\fs-1 B\\cell}" + rtfCells + "\\clvmrg" + rtfDefs +
              "{\\qc\\f\\fs-1 B\\cell}" + rtfCells + "\\clvmrg" + rtfDefs + "\\pard\n"},
      // Text keeps the column's place with blanks under the run's text.
      {rtText, "A       qty  sum  \r\n"
               "        qty  sum  \r\n"
               "B       qty  sum  \r\n"
               "        qty  sum  \r\n"
               "        qty  sum  \r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Build(c.type, {"A", "A", "B", "B", "B"}), c.expected) << c.type;
}

TEST_F(LirnSpanCellsTest, ATextRunFlowsItsLinesDownItsRows) {
  EXPECT_EQ(Build(rtText, {"N\r\nW", "N\r\nW", "N\r\nW", "B"}),
            "N       qty  sum  \r\n"
            "W       qty  sum  \r\n"
            "        qty  sum  \r\n"
            "B       qty  sum  \r\n");
}

TEST_F(LirnSpanCellsTest, EveryPageMergesItsOwnCellAndFlushedPagesLeaveNone) {
  // Two pages of the through REGION column and one more each.
  const std::string page = "<tr><td class=r0 RowSpan=2>A<td class=r0>%s</td></tr>\n"
                           "<tr><td class=r0>%s</td></tr>\n"
                           "<tr><td class=r0>B<td class=r0>%s</td></tr>\n";
  std::string expected;
  for (const char* name : {"qty", "sum"}) {
    std::string rows = page;
    for (size_t at; (at = rows.find("%s")) != std::string::npos;) rows.replace(at, 2, name);
    expected += "<table >\n" + rows + "</table>\n";
  }
  EXPECT_EQ(Build(rtHTML, {"A", "A", "B"}, 2), expected);
  // The second page went with the flush, and its cell with it.
  ASSERT_EQ(Col(0).SpanPageCells.size(), 1u);
  EXPECT_EQ(Col(0).SpanPageCells[0], part_->FPageRecords[0].BodyRow->FindCellBySource(&Col(0)));
  // A column without a span keeps no cell.
  EXPECT_TRUE(Col(1).SpanPageCells.empty());
}

}  // namespace
}  // namespace qel
