// The flat OpenDocument spreadsheet around its rows: documents written
// through the page tables and breaks as the output pass calls them, each
// parsed as namespace-aware XML.
#include "report/output/qelLirn_FlatODS.h"

#include <libxml/parser.h>

#include <array>
#include <memory>
#include <string>

#include "report/engine/qelLirn_RepClasses.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

// Well-formed, and every prefix used is declared.
bool ParsesAsXml(const std::string& text) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  // Errors and warnings are silenced because the result alone is reported, and NONET keeps the
  // parser from fetching anything over the network.
  xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "doc.fods",
                                    "UTF-8", XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  // Without the recover option libxml2 returns no document for text that is not well-formed, but
  // an undeclared prefix is only a namespace error: the tree still comes back and nsWellFormed is
  // cleared. So all three are checked, and they are read before the context is freed.
  const bool ok = doc && context->wellFormed && context->nsWellFormed;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class FlatOdsTest : public LirnPagesTest {
protected:
  // The order matters: Reset chooses the report type, and the column must exist before the pages
  // are laid out. The output columns are replaced last, so that the layout does not work over the
  // hand-made ones.
  void StartOds() {
    Reset(rtFlatODS);
    AddCol("A", 100);
    LayoutPages(run_);
    // The page's output columns, as the layout of the columns leaves them;
    // the run owns them.
    delete run_->FMaskSubCols;
    run_->FMaskSubCols = new TMaskSubCols;
    run_->FMaskSubCols->AddCol(1134, true, 0);
  }
  // Adds one body row. The page table is asked for on each call, so the first row after a close or
  // a break starts the next table. The text goes into the markup as it stands, so it must already
  // be valid XML content.
  void Row(const std::string& text = "x") {
    OpenPageTable(run_, 0, -1);
    WriteToPage(run_, 0,
                "<table:table-row table:style-name=\"RD\"><table:table-cell><text:p>" + text +
                    "</text:p></table:table-cell></table:table-row>",
                pltTable);
  }
  // The whole document as it is saved.
  std::string Document() {
    // The tables are closed first because a table's settings, page layout, header and footer join
    // the head when it closes. The head is therefore written last, although it stands first in the
    // saved text.
    CloseAllPageTables(run_);
    WriteToPage(run_, 0, OdsDocumentEnd(), pltTechnical);
    WriteOdsHead(run_);
    return PageText();
  }
};

TEST_F(FlatOdsTest, OneTableDocumentHeadSettingsAndEnd) {
  StartOds();
  Row();
  const std::string doc = Document();
  EXPECT_TRUE(ParsesAsXml(doc)) << doc;
  // A reverse search limited to position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document xmlns:office=", 0), 0u);
  EXPECT_TRUE(Has(doc, " xmlns:css3t=\"http://www.w3.org/TR/css3-text/\" office:version=\"1.2\" "
                       "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"));
  EXPECT_TRUE(Has(doc, "<table:calculation-settings table:automatic-find-labels=\"false\" />"
                       "<table:table table:name=\"Sheet 1\" table:style-name=\"ta1\">"));
  EXPECT_TRUE(Has(doc, "<config:config-item-map-entry config:name=\"Sheet 1\">\n"
                       "<config:config-item config:name=\"ShowGrid\" config:type=\"boolean\">true"
                       "</config:config-item>\n</config:config-item-map-entry>"));
  // A single table shows no sheet tabs. The test with three tables expects the same item to be
  // true.
  EXPECT_TRUE(Has(doc, "<config:config-item config:name=\"HasSheetTabs\" config:type=\"boolean\">"
                       "false</config:config-item>"));
  EXPECT_TRUE(Has(doc, "style:master-page-name=\"mp1\"></style:style><style:page-layout "
                       "style:name=\"pm1\">\n<style:page-layout-properties />\n</style:page-layout>"));
  EXPECT_TRUE(Has(doc, "<style:master-page style:name=\"mp1\" style:page-layout-name=\"pm1\">"));
  EXPECT_TRUE(Has(doc, "</table:table>\n</office:spreadsheet></office:body></office:document>"));
  // Position is checked besides presence: the settings belong to the head and must come before the
  // body.
  EXPECT_LT(doc.find("</office:settings>"), doc.find("<office:body><office:spreadsheet>"));
}

TEST_F(FlatOdsTest, SheetNamesFromDataAreUniqueEscapedAndNumberTheStyles) {
  StartOds();
  // The name holds characters that cannot stand raw in a quoted attribute. The expected form
  // escapes the ampersand, the less-than sign and the quotes, and leaves the greater-than sign
  // alone.
  Level(0).SheetNameFormat = Format("R&D <\"x\">");
  Row();
  NewOdsTableBreak(run_, &Level(0), false);
  Row();
  NewOdsTableBreak(run_, &Level(0), false);
  NewOdsTableBreak(run_, &Level(0), false);  // nothing written since: no third table
  Level(0).SheetNameFormat = nullptr;
  Row();
  // Changed after the rows are written and still effective, because the settings are put together
  // with the head in Document.
  run_->FDocOptions.HeadingsShown = false;
  const std::string doc = Document();
  EXPECT_TRUE(ParsesAsXml(doc)) << doc;
  EXPECT_TRUE(Has(doc, "table:name=\"R&amp;D &lt;&quot;x&quot;>\" table:style-name=\"ta1\""));
  // The second table has the same name format, so its name gets "(2)" to stay unique. The settings
  // entry must carry the same changed name, or it would point at no sheet.
  EXPECT_TRUE(Has(doc, "table:name=\"R&amp;D &lt;&quot;x&quot;>(2)\" table:style-name=\"ta2\""));
  // The default name uses the number of the table in the document, not a count of default names:
  // this is the first unnamed table, yet it is "Sheet 3".
  EXPECT_TRUE(Has(doc, "table:name=\"Sheet 3\" table:style-name=\"ta3\""));
  EXPECT_TRUE(Has(doc, "<config:config-item-map-entry config:name=\"R&amp;D &lt;&quot;x&quot;>(2)\">"));
  EXPECT_TRUE(Has(doc, "<style:master-page style:name=\"mp3\" style:page-layout-name=\"pm3\">"));
  EXPECT_TRUE(Has(doc, "\"HasSheetTabs\" config:type=\"boolean\">true<"));
  EXPECT_TRUE(Has(doc, "\"HasColumnRowHeaders\" config:type=\"boolean\">false<"));
  // If the repeated break had made an empty table, the last one would have become the fourth.
  EXPECT_FALSE(Has(doc, "Sheet 4"));
}

TEST_F(FlatOdsTest, TableSettingsAndPageLayouts) {
  StartOds();
  TDocOptions& options = run_->FDocOptions;
  // A zoom of 0 writes no zoom item. The comparison below is of the whole text, so it also proves
  // the absence.
  options.Zoom = 0;
  // The two freezes come from different places, columns from the run and rows from the document
  // options. Each gives a split mode, a split position and the first position of the scrolling
  // pane.
  run_->FFreezeCols = 2;
  options.FreezeRows = 3;
  EXPECT_EQ(OdsTableSettings(run_),
            "<config:config-item config:name=\"ShowGrid\" config:type=\"boolean\">true</config:config-item>\n"
            "<config:config-item config:name=\"HorizontalSplitMode\" config:type=\"short\">2</config:config-item>\n"
            "<config:config-item config:name=\"HorizontalSplitPosition\" config:type=\"int\">2</config:config-item>\n"
            "<config:config-item config:name=\"PositionRight\" config:type=\"int\">2</config:config-item>\n"
            "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2</config:config-item>\n"
            "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">3</config:config-item>\n"
            "<config:config-item config:name=\"PositionBottom\" config:type=\"int\">3</config:config-item>");
  options.Zoom = 85;
  EXPECT_TRUE(Has(OdsTableSettings(run_), "\"ZoomValue\" config:type=\"int\">85<"));

  // A value of -1 means not set and leaves its property out. For a margin 0 is a real value,
  // written as "0mm", while a paper size of 0 also counts as not set.
  struct Case {
    std::int32_t Scale, FitWidth, FitHeight;
    std::array<std::int16_t, 4> Margins;  // left, top, right, bottom
    bool Landscape;
    std::int32_t Width, Height;
    const char* Props;
  };
  // Lengths are twips, 1440 to the inch, written in millimetres with at most two decimals: 567
  // gives 10, 1133 gives 19.98 and 11906 gives 210.01. In the second case the scale of 75 wins
  // over both fits. In the third a scale of 0 lets the fit to one page of width through, and a fit
  // height of 0 writes nothing. In the last, landscape adds the orientation but does not swap
  // width and height.
  const Case cases[] = {
      {-1, -1, -1, {-1, -1, -1, -1}, false, -1, -1, ""},
      {75, 1, 1, {-1, -1, -1, -1}, false, 0, 0, "style:scale-to=\"75\""},
      {0, 1, 0, {-1, -1, -1, -1}, false, -1, -1, "loext:scale-to-X=\"1\""},
      {-1, 0, 2, {567, 1134, 0, 1133}, true, 11906, 16838,
       "loext:scale-to-Y=\"2\" fo:margin-top=\"20mm\" fo:margin-bottom=\"19.98mm\" "
       "fo:margin-left=\"10mm\" fo:margin-right=\"0mm\" style:print-orientation=\"landscape\" "
       "fo:page-width=\"210.01mm\" fo:page-height=\"297mm\""},
  };
  for (const Case& c : cases) {
    THLirnPageSettings page;
    page.Margins = c.Margins;
    page.Landscape = c.Landscape;
    page.PaperWidth = c.Width;
    page.PaperHeight = c.Height;
    options.PrintScale = c.Scale;
    options.FitWidth = c.FitWidth;
    options.FitHeight = c.FitHeight;
    EXPECT_EQ(OdsPageLayoutProps(page, options), c.Props);
  }
}

TEST_F(FlatOdsTest, HeadersAndFootersMakeStylesAndParagraphs) {
  StartOds();
  THLirnPageSettings& page = Settings();
  page.Margins = {-1, 567, -1, -1};
  // Plain text is escaped and wrapped in a paragraph, while the footer set further down is already
  // a paragraph and passes unchanged.
  page.HeaderText = "Tom & Jerry > 1";
  page.FooterText = "";
  // 283 twips come out as 4.99mm, the gap between body and footer. The header has no space set, so
  // its bottom margin is 0mm.
  page.FooterSpace = 283;
  Row();
  // The first table has to close before the footer text changes, so that its layout keeps the
  // empty footer style and only the second table gets a footer.
  ClosePageTable(run_, 0);
  page.FooterText = "<text:p>page</text:p>";
  Row();
  const std::string doc = Document();
  EXPECT_TRUE(ParsesAsXml(doc)) << doc;
  EXPECT_TRUE(Has(doc, "<style:header-style><style:header-footer-properties fo:min-height=\"4.99mm\" "
                       "fo:margin-left=\"0mm\" fo:margin-right=\"0mm\" fo:margin-bottom=\"0mm\"/>"
                       "</style:header-style><style:footer-style/></style:page-layout>"));
  EXPECT_TRUE(Has(doc, "<style:footer-style><style:header-footer-properties fo:min-height=\"4.99mm\" "
                       "fo:margin-left=\"0mm\" fo:margin-right=\"0mm\" fo:margin-top=\"4.99mm\"/>"
                       "</style:footer-style>"));
  EXPECT_TRUE(Has(doc, "<style:header><text:p>Tom &amp; Jerry &gt; 1</text:p></style:header>"));
  EXPECT_TRUE(Has(doc, "<style:footer><text:p>page</text:p></style:footer>"));
}

// The room a long body leaves for the head is the head's size counted while
// a table is being written: the size the head has once that table closes,
// its settings, page layout, header and footer among the rest, and the count
// leaves the document as it was. Each case is the table being written when
// the head is counted: the first, with a header and frozen rows, or the
// second, after a table break.
TEST_F(FlatOdsTest, TheHeadCountedWhileATableIsWrittenIsTheHeadOnceItCloses) {
  for (const int tables : {1, 2}) {
    SCOPED_TRACE(std::to_string(tables) + " tables");
    StartOds();
    // Letters outside ASCII take more than one byte in UTF-8 and the ampersand grows when escaped,
    // so a count of characters in the source text would miss the real size.
    Settings().HeaderText = "Отчёт & итоги";
    Settings().Margins = {567, 567, -1, -1};
    run_->FDocOptions.FreezeRows = 1;
    Row();
    if (tables == 2) {
      NewOdsTableBreak(run_, &Level(0), false);
      Settings().FooterText = "Лист";
      Row();
    }
    // Counted in the middle of a table. The row added afterwards lengthens only the body and must
    // not change the result.
    const std::size_t counted = OdsHeadSizeOnceClosed(run_);
    Row("last");
    const std::string doc = Document();
    EXPECT_TRUE(ParsesAsXml(doc)) << doc;
    const std::string bodyStart = "<office:body><office:spreadsheet>\n";
    // The head reaches through the line that opens the spreadsheet body, so the length of that
    // line is added to its position.
    EXPECT_EQ(counted, doc.find(bodyStart) + bodyStart.size()) << doc;
    // The table counted closed once: its settings are there once.
    const std::string settings = "<config:config-item-map-entry config:name=\"Sheet " +
                                 std::to_string(tables) + "\">";
    // Equal first and last positions rule out a second entry, which would appear if counting had
    // left the table's settings in the run's lists before the real close.
    EXPECT_EQ(doc.find(settings), doc.rfind(settings)) << doc;
  }
}

TEST_F(FlatOdsTest, PageBreaksPendingOrWrittenAndOnlyAfterOutput) {
  StartOds();
  // With no output yet, a break neither writes a row nor leaves one pending.
  OdsPageBreak(run_, nullptr, false);
  EXPECT_EQ(PageText(), "");
  EXPECT_FALSE(run_->FODSBreakPending);

  Row();
  // In the middle of a part, and with the last argument false, the break is only remembered in the
  // flag.
  OdsPageBreak(run_, nullptr, false);
  EXPECT_TRUE(run_->FODSBreakPending);
  EXPECT_FALSE(Has(PageText(), "rowPageBreak"));
  // Cleared by hand so that the remembered break does not mix with the written one tested next.
  run_->FODSBreakPending = false;

  Row();
  run_->FODSPartFinished = true;
  OdsPageBreak(run_, nullptr, true);
  OdsPageBreak(run_, nullptr, true);  // nothing written since
  const std::string text = PageText();
  // Equal first and last positions show that the second call added no other break row.
  EXPECT_EQ(text.find("<table:table-row table:style-name=\"rowPageBreak\"></table:table-row>"),
            text.rfind("<table:table-row table:style-name=\"rowPageBreak\"></table:table-row>"));
  EXPECT_TRUE(Has(text, "</table:table-row>\n<table:table-row table:style-name=\"rowPageBreak\">"));
}

TEST_F(FlatOdsTest, TableEndClosesHeaderRowsAndRowGroups) {
  StartOds();
  Row();
  // Two open row groups, with the current layer and level equal to those that end the title rows.
  // The end must close from the inside out: the header rows, then both groups, then the table.
  run_->FODSGroupDepth = 2;
  run_->FCurLayer = glHText1;
  run_->FCurLayerLevel = 1;
  run_->FPrintTitleLastLayer = glHText1;
  run_->FPrintTitleLastLevel = 1;
  EXPECT_EQ(OdsTableEnd(run_),
            "</table:table-header-rows></table:table-row-group>\n</table:table-row-group>\n"
            "</table:table>");
  // The mark is used up, so the header rows cannot be closed a second time.
  EXPECT_EQ(run_->FPrintTitleLastLayer, glNone);
  run_->FODSGroupDepth = 0;
}

TEST_F(FlatOdsTest, HeaderRowMarksByLayerAndByRowNumber) {
  StartOds();
  const std::string row = "<table:table-row table:style-name=\"RD\"><table:table-cell/></table:table-row>";
  const std::string two =
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>";

  run_->FCurLayer = glHText1;
  // A current level of -1 still matches the title level 0 set below.
  run_->FCurLayerLevel = -1;
  run_->FPrintTitleFirstLayer = run_->FPrintTitleLastLayer = glHText1;
  run_->FPrintTitleFirstLevel = run_->FPrintTitleLastLevel = 0;
  std::string text = row;
  UpdateOdsHeaderRows(run_, text);
  // The first and last marks name the same layer and level, yet one call adds only the opening
  // tag. The closing tag follows the next text, so the header takes in both rows.
  EXPECT_EQ(text, "<table:table-header-rows>" + row);
  text = row;
  UpdateOdsHeaderRows(run_, text);
  EXPECT_EQ(text, row + "</table:table-header-rows>");
  text = row;
  UpdateOdsHeaderRows(run_, text);
  EXPECT_EQ(text, row);  // each mark once

  // Rows 2 to 3 over a text of a row and a repeated row after one written row.
  run_->FHPages->FirstPageRows = 0;
  // With no rows counted before it, the text starts at row 1. The repeated element stands for rows
  // 2 and 3, so both tags go around that single element. The group tag in front begins with the
  // same characters as a row tag but must not be counted as a row.
  run_->FPrintTitleRowFirst = 2;
  run_->FPrintTitleRowLast = 3;
  text = "<table:table-row-group>" + row + two + row;
  UpdateOdsHeaderRows(run_, text);
  EXPECT_EQ(text, "<table:table-row-group>" + row + "<table:table-header-rows>" + two +
                      "</table:table-header-rows>" + row);
  // Both numbers return to 0 once their tags are written, so later texts are not marked again.
  EXPECT_EQ(run_->FPrintTitleRowFirst, 0);
  EXPECT_EQ(run_->FPrintTitleRowLast, 0);

  // One row is already counted, so the same numbers now fall on the first and second rows of the
  // text. The self-closing row counts as one like the others.
  run_->FHPages->FirstPageRows = 1;
  run_->FPrintTitleRowFirst = 2;
  run_->FPrintTitleRowLast = 3;
  text = "<table:table-row/>" + row + row;
  UpdateOdsHeaderRows(run_, text);
  EXPECT_EQ(text, "<table:table-header-rows><table:table-row/>" + row + "</table:table-header-rows>" + row);
}

TEST_F(FlatOdsTest, TextRowsThatCountRowsTakeTheHeaderRowMarks) {
  StartOds();
  run_->FCurLayer = glHText1;
  run_->FCurLayerLevel = 0;
  run_->FPrintTitleFirstLayer = glHText1;
  run_->FPrintTitleFirstLevel = 0;
  const std::string row = "<table:table-row><table:table-cell/></table:table-row>";
  // The last argument decides whether the text counts as rows. When false, the pending mark is
  // neither written nor used up, so the second call still finds it.
  WriteTextRow(run_, 0, row, 2, -1, false, false);
  EXPECT_FALSE(Has(PageText(), "<table:table-header-rows>"));
  WriteTextRow(run_, 0, row, 2, -1, false, true);
  EXPECT_TRUE(Has(PageText(), "<table:table-header-rows>" + row));
}

TEST_F(FlatOdsTest, SheetNamesDifferingOnlyInCyrillicCaseAreOneName) {
  StartOds();
  Level(0).SheetNameFormat = Format("\xCB\xE8\xF1\xF2");  // a word in windows-1251
  Row();
  NewOdsTableBreak(run_, &Level(0), false);
  // The two spellings differ only in the case of a Cyrillic letter, so a comparison folding ASCII
  // case alone would take them for different names.
  Level(0).SheetNameFormat = Format("\xEB\xE8\xF1\xF2");  // the same word, first letter small
  Row();
  // The second sheet still gets its name from the format, so the name is settled by the time its
  // row is written, not when the table closes.
  Level(0).SheetNameFormat = nullptr;
  const std::string doc = Document();
  EXPECT_TRUE(ParsesAsXml(doc)) << doc;
  EXPECT_TRUE(Has(doc, "table:name=\"\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82\""));
  // The suffix makes the name unique, but the sheet keeps its own small first letter, converted to
  // UTF-8.
  EXPECT_TRUE(Has(doc, "table:name=\"\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82(2)\""));
}

TEST_F(FlatOdsTest, ManySheetsOfLongHostileNames) {
  StartOds();
  Settings().HeaderText = "A & B";
  // Sixty copies of five characters special to XML make 300, and escaping lengthens the name
  // further.
  std::string name;
  while (name.size() < 300) name += "&<>\"'";
  Level(0).SheetNameFormat = Format(name);
  // Each pass ends with a break, but no row follows the last one, so there are 100 tables and not
  // 101.
  for (int i = 0; i < 100; ++i) {
    Row();
    NewOdsTableBreak(run_, &Level(0), false);
  }
  Level(0).SheetNameFormat = nullptr;
  const std::string doc = Document();
  EXPECT_TRUE(ParsesAsXml(doc));
  EXPECT_EQ(run_->FODSTableSettings.size(), 100u);
  EXPECT_EQ(run_->FODSPageLayouts.size(), 100u);
  // Two entries for each table, header and footer, although only the header has text.
  EXPECT_EQ(run_->FODSHeaderFooters.size(), 200u);
  // The number stands at the very end of the name, so even a name this long keeps the part that
  // makes it unique.
  EXPECT_TRUE(Has(doc, "(100)\" table:style-name=\"ta100\">"));
  EXPECT_TRUE(Has(doc, "<style:master-page style:name=\"mp100\""));
}

}  // namespace
}  // namespace qel
