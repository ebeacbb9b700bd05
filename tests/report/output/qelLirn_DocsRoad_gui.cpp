// Whole documents from key scripts: every report type written end to end,
// compared with its golden file and read back as its format defines it.
// HTML and Excel-HTML go through libxml2's HTML parser, which decodes the
// code page the META line names, and their table grid must equal what the
// report wrote; the Excel-HTML XML island and flat ODS must be well-formed
// XML; RTF gets a structural check.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/codepages.h"
#include "tests/report/output/lirn_pages_fixture.h"
#include "tests/report/output/lirn_road_fixture.h"
#include "tests/report/output/rtf_groups.h"

namespace qel {
namespace {

using Grid = std::vector<std::vector<std::string>>;
using test::kRoadGrandTotal;
using test::kRoadRows;
using test::kRoadTotals;
using test::LirnRoadTest;
using test::RoadKeys;
using test::RoadSourceKeys;

std::string RoadUtf8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

std::string RoadTrim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \r\n\t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \r\n\t") - first + 1);
}

void RoadCollectRows(xmlNode* node, Grid& grid) {
  for (xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(child->name);
    if (name == "tr") {
      std::vector<std::string>& row = grid.emplace_back();
      for (xmlNode* cell = child->children; cell; cell = cell->next) {
        if (cell->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(cell->name)) != "td")
          continue;
        xmlChar* text = xmlNodeGetContent(cell);
        row.push_back(RoadTrim(text ? reinterpret_cast<const char*>(text) : ""));
        xmlFree(text);
      }
      continue;
    }
    RoadCollectRows(child->children, grid);
  }
}

// The cell texts (UTF-8) of every table row of an HTML document, parsed in
// the code page its META line declares.
Grid HtmlGrid(const std::string& document, bool* parsed = nullptr) {
  htmlDocPtr doc = htmlReadMemory(document.data(), static_cast<int>(document.size()), "doc.htm",
                                  nullptr, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  Grid grid;
  if (parsed) *parsed = doc != nullptr;
  if (doc) RoadCollectRows(xmlDocGetRootElement(doc), grid);
  xmlFreeDoc(doc);
  return grid;
}

bool XmlWellFormed(const std::string& utf8) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlDocPtr doc = xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()), "doc.xml",
                                    "UTF-8", XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  const bool ok = doc && context->wellFormed && context->nsWellFormed;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

// The workbook settings between the island's markers, inside an element
// that declares the o and x prefixes, as XML; empty when there is none.
std::string XmlIsland(const std::string& document) {
  const std::string open = "<!--[if gte mso 9]><xml>";
  const std::string close = "</xml><![endif]-->";
  const size_t from = document.find(open);
  const size_t to = document.find(close);
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return "<island xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" +
         RoadUtf8(document.substr(from + open.size(), to - from - open.size())) + "</island>";
}

// The braces of an RTF document balance (escaped ones aside), and never
// close more than was opened.
bool RtfBalanced(const std::string& rtf) { return test::RtfGroupDepth(rtf) == 0; }

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The grid the report writes for the regions from..to: its column captions,
// then per region the group text, the captions again, the rows and the
// total; the grand total when asked.
std::vector<std::string> TotalsRow(const std::string& amount, const std::string& qty, bool splitLegend) {
  if (splitLegend) return {"", RoadUtf8("Итого:"), amount, qty};
  return {RoadUtf8("Итого:"), amount, qty};
}

// Excel-HTML writes the totals legend as split cells: the text stands in the
// last cell of its range and runs left over the empty ones.
Grid RoadGrid(int from, int to, bool head, bool grandTotal, bool splitLegend = false) {
  const std::vector<std::string> captions = {"Region", "City", "Amount", "Qty"};
  Grid grid;
  if (head) grid.push_back(captions);
  for (int region = from; region <= to; ++region) {
    grid.push_back({"Region:\xC2\xA0" + RoadUtf8(kRoadTotals[region].region)});
    grid.push_back(captions);
    for (const auto& row : kRoadRows)
      if (std::string(row.region) == kRoadTotals[region].region)
        grid.push_back({RoadUtf8(row.region), RoadUtf8(row.city), row.amount, row.qty});
    grid.push_back(TotalsRow(kRoadTotals[region].amount, kRoadTotals[region].qty, splitLegend));
  }
  if (grandTotal) grid.push_back(TotalsRow(kRoadGrandTotal.amount, kRoadGrandTotal.qty, splitLegend));
  return grid;
}

class LirnDocsRoad : public LirnRoadTest {
protected:
  // The document equals its golden file (QEL_WRITE_GOLDEN writes them anew).
  void ExpectGolden(const std::string& document, const std::string& golden) {
    const std::string path = std::string(QEL_TEST_DATA) + "/" + golden;
    if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(path, document);
    EXPECT_EQ(document, Read(path)) << golden;
  }
  std::string Build(const std::string& format, const std::string& file,
                    const std::string& levelBreak = "", int rows = 12) {
    EXPECT_TRUE(Run(RoadKeys(format, Path(file), levelBreak, rows))) << format;
    return Read(Path(file));
  }
};

TEST_F(LirnDocsRoad, TextIsWrittenByteForByte) {
  const std::string text = Build("Text", "road.txt");
  ExpectGolden(text, "road_text.golden");
  for (const auto& total : kRoadTotals) EXPECT_NE(text.find(total.amount), std::string::npos);
}

// The legend of a text totals row spans the columns before the first total
// and keeps the separators of the columns at its edges: its text stands
// right-aligned within them and never runs into the total after it, even a
// total that stands at the left of its own column.
TEST_F(LirnDocsRoad, TheTextLegendKeepsTheSeparatorsOfItsColumns) {
  struct Case {
    const char* name;
    std::string keys;
    const char* body;    // the first body line
    const char* totals;  // the totals line
  } cases[] = {
      // The legend covers Region (8 and the separator blank); the count of
      // City stands left in its 12 characters; Qty, a number, is summed.
      {"legend over one column", "-Total City Count -Total Amount Sum -Tail",
       "Север    Архангельск      10.5    1",  //
       "  Итого: 4               40.75    7"},
      // Over Region and City: the legend begins with Region's left
      // separator and ends with City's right one, 23 - 2 characters for
      // its text.
      {"legend over two columns", "-SepLeft Region < -SepRight City | -Total Amount,Qty Sum -Tail",
       "<Север    Архангельск |    10.5    1",  //
       "<               Итого:|   40.75    7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("legend.txt");
    ASSERT_TRUE(Run("-RepFormat Text -File \"" + file + "\" " + RoadSourceKeys(4) +
                    " -Width Region 8 -Width City 12 -Width Amount 8 -Width Qty 4 " + c.keys + " -RepBuild"));
    // Rows are written line by line; a row's own lines end in CR LF.
    std::vector<std::string> lines;
    const std::string text = Read(file);
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 7u) << text;
    EXPECT_EQ(lines[0], c.body);
    EXPECT_EQ(lines[5], c.totals) << text;
  }
}

TEST_F(LirnDocsRoad, HtmlParsesIntoTheGridTheReportWrote) {
  const std::string html = Build("HTML", "road.htm");
  ExpectGolden(html, "road_html.golden");
  EXPECT_EQ(html.find("<!--[if gte mso 9]>"), std::string::npos);
  EXPECT_EQ(html.find("<col"), std::string::npos);
  bool parsed = false;
  EXPECT_EQ(HtmlGrid(html, &parsed), RoadGrid(0, 2, true, true));
  EXPECT_TRUE(parsed);
}

TEST_F(LirnDocsRoad, ExcelHtmlOfOneSheetHasAWellFormedIsland) {
  const std::string book = Build("HExcel", "road.xls");
  ExpectGolden(book, "road_hexcel.golden");
  EXPECT_EQ(HtmlGrid(book), RoadGrid(0, 2, true, true, true));
  const std::string island = XmlIsland(book);
  EXPECT_TRUE(XmlWellFormed(island)) << island;
  EXPECT_NE(island.find(RoadUtf8("<x:Name>Лист</x:Name>")), std::string::npos) << island;
  EXPECT_NE(island.find("<x:HideWorkbookTabs/>"), std::string::npos);
}

// The road's twelve rows read 300 times over make a body of 430 to 700 KB,
// past the bound at which the page's lines spool into a file beside the
// document. The head the spool leaves room for is made from the styles the
// first rows met; an Excel head, made then for its size alone, adds its page
// styles and print titles to the run only when it is made for the document.
// The document is the twelve-row one with its three groups 300 times over
// and the grand totals 300 times as large, and it is written once: the
// spool becomes the file, rather than being copied in behind the head.
TEST_F(LirnDocsRoad, ASpooledHtmlOrExcelBodyBecomesItsDocumentBehindTheHeadsOwnBytes) {
  {
    const int probe = ::open(dir_.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (probe < 0) GTEST_SKIP() << "the test folder takes no unnamed files";
    ::close(probe);
  }
  constexpr int kTimes = 300;
  struct Case {
    const char* format;
    const char* file;
    const char* golden;
  };
  for (const Case& c : {Case{"HTML", "big.htm", "road_html.golden"},
                        Case{"HExcel", "big.xls", "road_hexcel.golden"}}) {
    SCOPED_TRACE(c.format);
    std::vector<std::string> lines;
    {
      std::istringstream golden(Read(std::string(QEL_TEST_DATA) + "/" + c.golden));
      for (std::string line; std::getline(golden, line);) lines.push_back(line + "\n");
    }
    size_t body = 0;
    while (body < lines.size() && lines[body].rfind("<BODY", 0) != 0) ++body;
    // The head, the table's opening and its column heads; three groups of a
    // caption, column heads, four rows and a tail; the grand totals; the end.
    ASSERT_EQ(lines.size(), body + 27);
    std::string expected;
    for (size_t i = 0; i <= body + 2; ++i) expected += lines[i];
    for (int time = 0; time < kTimes; ++time)
      for (size_t i = body + 3; i < body + 24; ++i) expected += lines[i];
    std::string grand = lines[body + 24];
    ASSERT_NE(grand.find(">222.75"), std::string::npos);
    grand.replace(grand.find(">222.75"), 7, ">66825");
    ASSERT_NE(grand.rfind(">33"), std::string::npos);
    grand.replace(grand.rfind(">33"), 3, ">9900");
    expected += grand + lines[body + 25] + lines[body + 26];

    const long long writtenBefore = test::BytesWrittenSoFar();
    const std::string document = Build(c.format, c.file, "", 12 * kTimes);
    const long long written = test::BytesWrittenSoFar() - writtenBefore;
    EXPECT_EQ(document, expected);
    ASSERT_GT(document.size(), 400u << 10);  // past the spool's bound
    // Copied in behind the head, the body would be written twice.
    EXPECT_LT(written, static_cast<long long>(document.size()) * 3 / 2);
  }
  // Nothing but the two documents is left beside them.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"big.htm", "big.xls"}));
}

// BREAK Sheet by region: a frameset over one sheet file per region, each a
// whole document, the sheets under their default names.
TEST_F(LirnDocsRoad, ExcelHtmlBySheetsIsAFramesetOverSheetFiles) {
  const std::string frameset =
      Build("HExcel", "book.htm", "Break AfterAll Sheet");
  ExpectGolden(frameset, "road_book.golden");
  const std::string island = XmlIsland(frameset);
  EXPECT_TRUE(XmlWellFormed(island)) << island;
  for (int sheet = 1; sheet <= 3; ++sheet) {
    const std::string n = std::to_string(sheet);
    const std::string entry = RoadUtf8("<x:Name>Лист" + n + "</x:Name>") +
                              "<x:WorksheetSource HRef=\"book.files/f" + n + ".htm\"/>";
    EXPECT_NE(island.find(entry), std::string::npos) << island;
  }
  EXPECT_EQ(island.find("HideWorkbookTabs"), std::string::npos);
  for (int sheet = 1; sheet <= 3; ++sheet) {
    const std::string name = "f" + std::to_string(sheet) + ".htm";
    const std::string file = Read(Path("book.files/" + name));
    ExpectGolden(file, "road_book_" + name + ".golden");
    EXPECT_EQ(HtmlGrid(file), RoadGrid(sheet - 1, sheet - 1, sheet == 1, sheet == 3, true)) << name;
    EXPECT_TRUE(XmlWellFormed(XmlIsland(file))) << name;
    EXPECT_NE(file.find("</BODY></HTML>"), std::string::npos) << name;
  }
  EXPECT_FALSE(FileExists(Path("book.files/f4.htm")));
}

// BREAK Page in Excel-HTML: a row break after each region but the last,
// at the rows written so far (head, then per region its text, captions,
// four rows and total).
TEST_F(LirnDocsRoad, ExcelHtmlRowBreaksFollowTheRowsWritten) {
  const std::string island = XmlIsland(Build("HExcel", "breaks.xls", "Break AfterAll Page"));
  EXPECT_TRUE(XmlWellFormed(island)) << island;
  EXPECT_NE(island.find("<x:RowBreak><x:Row>8</x:Row></x:RowBreak>"
                        "<x:RowBreak><x:Row>15</x:Row></x:RowBreak>"),
            std::string::npos)
      << island;
  EXPECT_EQ(Count(island, "<x:RowBreak>"), 2) << island;
}

TEST_F(LirnDocsRoad, RtfIsStructurallySound) {
  const std::string rtf = Build("RTF", "road.rtf");
  ExpectGolden(rtf, "road_rtf.golden");
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251 ", 0), 0u);
  EXPECT_TRUE(RtfBalanced(rtf));
  // Table rows: captions, and per region captions, four rows and total;
  // the grand total. The group texts are paragraphs between them.
  EXPECT_EQ(Count(rtf, "\\row}"), 1 + 3 * (1 + 4 + 1) + 1);
  EXPECT_EQ(Count(rtf, "\\cell}"), 4 + 3 * (4 + 4 * 4 + 3) + 3);
  EXPECT_EQ(Count(rtf, "\\intbl"), Count(rtf, "\\pard"));
  EXPECT_NE(rtf.find("Архангельск"), std::string::npos);  // windows-1251 bytes
}

TEST_F(LirnDocsRoad, FlatOdsIsWellFormedWithATablePerSheet) {
  const std::string one = Build("FlatODS", "road.fods");
  ExpectGolden(one, "road_fods.golden");
  EXPECT_TRUE(XmlWellFormed(one));
  EXPECT_EQ(Count(one, "<table:table "), 1);
  const std::string sheets = Build("FlatODS", "sheets.fods", "Break AfterAll \"Sheet:[*Region]\"");
  EXPECT_TRUE(XmlWellFormed(sheets));
  EXPECT_EQ(Count(sheets, "<table:table "), 3);
  // The report's head row opens the first table, and the report level has
  // no sheet name; each later table opens with its region's head row.
  EXPECT_NE(sheets.find("<table:table table:name=\"Sheet 1\""), std::string::npos);
  for (int region = 1; region < 3; ++region)
    EXPECT_NE(sheets.find("table:name=\"" + RoadUtf8(kRoadTotals[region].region) + "\""),
              std::string::npos)
        << kRoadTotals[region].region;
}

// Each named piece of a document: its name as written and its text.
using Named = std::vector<std::pair<std::string, std::string>>;

// The sheets a frameset lists, each with the text of its sheet file.
Named FramesetSheets(const std::string& frameset, const std::string& dir) {
  Named sheets;
  const std::string open = "<x:Name>", close = "</x:Name><x:WorksheetSource HRef=\"";
  for (size_t at = frameset.find(open); at != std::string::npos; at = frameset.find(open, at + 1)) {
    const size_t end = frameset.find(close, at);
    if (end == std::string::npos) break;
    const size_t href = end + close.size();
    std::string text;
    LoadFileToStr(text, dir + "/" + frameset.substr(href, frameset.find('"', href) - href));
    sheets.emplace_back(frameset.substr(at + open.size(), end - at - open.size()), text);
  }
  return sheets;
}

// The tables of a flat ODS document, each with its text up to the next.
Named OdsTables(const std::string& document) {
  Named tables;
  const std::string open = "<table:table table:name=\"";
  for (size_t at = document.find(open); at != std::string::npos;) {
    const size_t name = at + open.size();
    const size_t next = document.find(open, name);
    tables.emplace_back(document.substr(name, document.find('"', name) - name),
                        document.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return tables;
}

// The texts (UTF-8) of the island's elements of the name, in their order,
// as a parser of the workbook's settings reads them.
std::vector<std::string> IslandTexts(const std::string& island, const char* element) {
  std::vector<std::string> texts;
  xmlDocPtr doc = xmlReadMemory(island.data(), static_cast<int>(island.size()), "island.xml", "UTF-8",
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  if (!doc) return texts;
  std::vector<xmlNode*> pending = {xmlDocGetRootElement(doc)};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    for (xmlNode* child = node ? node->last : nullptr; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
    if (!node || std::string(reinterpret_cast<const char*>(node->name)) != element) continue;
    xmlChar* text = xmlNodeGetContent(node);
    texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
  }
  xmlFreeDoc(doc);
  return texts;
}

// Sheets named by the values of rows show those values on their tabs and
// in the print titles' formula, whatever markup characters they hold: each
// is escaped once, as a reader of the workbook's settings unescapes it.
TEST_F(LirnDocsRoad, SheetsNamedByRowsShowTheRowsValuesAsTheyAre) {
  const std::vector<std::string> values = {"R&D", "a<b>c", "x&amp;y", "q'r > s"};
  std::string keys = "-RepFormat HExcel -File \"" + Path("rows.htm") + "\" -RepQ \"\" Fields \"Name\"";
  for (const std::string& value : values) keys += " Vals \"" + value + "\"";
  keys += " -Width Name 10 -GroupBy Name Break AfterAll \"Sheet:[*Name]\" -Options ThroughRows \"$1:$1\" -RepBuild";
  ASSERT_TRUE(Run(keys)) << keys;
  const std::string island = XmlIsland(Read(Path("rows.htm")));
  ASSERT_TRUE(XmlWellFormed(island)) << island;
  std::vector<std::string> names = IslandTexts(island, "Name");
  std::erase(names, "Print_Titles");
  EXPECT_EQ(names, values) << island;
  EXPECT_EQ(IslandTexts(island, "Formula"),
            (std::vector<std::string>{"='R&D'!$1:$1", "='a<b>c'!$1:$1", "='x&amp;y'!$1:$1", "='q''r > s'!$1:$1"}))
      << island;
}

// A sheet or file named from data holds the rows of the group it is named
// after, not those of the group that follows. Flat ODS names a table when
// it opens: the report's head opens the first, on a level with no name.
TEST_F(LirnDocsRoad, SheetsAndFilesNamedFromDataHoldTheirOwnGroup) {
  const std::string sheetBreak = "Break AfterAll \"Sheet:[*Region]\"";
  const std::vector<std::string> regions = {"Север", "Центр", "Юг"};
  struct Case {
    const char* what;
    std::vector<std::string> names;  // windows-1251
    Named pieces;                    // UTF-8 names and texts
  };
  Named files;
  Build("Text", "[*Region].txt", "Break AfterAll File");
  for (const std::string& region : regions)
    files.emplace_back(RoadUtf8(region), RoadUtf8(Read(Path(region + ".txt"))));
  Named sheets;
  for (auto& [name, text] : FramesetSheets(Build("HExcel", "book.htm", sheetBreak), dir_))
    sheets.emplace_back(RoadUtf8(name), RoadUtf8(text));
  const Case cases[] = {
      {"text files", regions, files},
      {"Excel-HTML sheets", regions, sheets},
      {"flat ODS tables", {"Sheet 1", "Центр", "Юг"},
       OdsTables(Build("FlatODS", "book.fods", sheetBreak))},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.pieces.size(), 3u) << c.what;
    for (size_t region = 0; region < 3; ++region) {
      EXPECT_EQ(c.pieces[region].first, RoadUtf8(c.names[region])) << c.what;
      for (const auto& row : kRoadRows) {
        const bool own = regions[region] == row.region;
        EXPECT_EQ(c.pieces[region].second.find(RoadUtf8(row.city)) != std::string::npos, own)
            << c.what << " " << regions[region] << ": " << row.city;
      }
    }
  }
}

// A workbook of two sheets with what a spreadsheet keeps besides its cells:
// frozen and print-title rows, a page break, merged and hidden rows.
TEST_F(LirnDocsRoad, FlatOdsWorkbookCarriesItsSheetFeatures) {
  const std::string book =
      Build("FlatODS", "workbook.fods", test::kRoadWorkbookLevel, test::kRoadWorkbookRows);
  ExpectGolden(book, "road_workbook_fods.golden");
  EXPECT_TRUE(XmlWellFormed(book));
  const Named tables = OdsTables(book);
  ASSERT_EQ(tables.size(), 2u);
  // Per sheet: its name, the row cut off by the page break and the hidden
  // row (Qty 3).
  const char* const sheets[][3] = {{"Sheet 1", "Сыктывкар", "Сыктывкар"},
                                   {"Центр", "Тула", "Рязань"}};
  for (size_t i = 0; i < 2; ++i) {
    const std::string name = RoadUtf8(sheets[i][0]);
    const std::string& table = tables[i].second;
    EXPECT_EQ(tables[i].first, name);
    // The print titles are the sheet's first two rows, marked once.
    const size_t open = table.find("<table:table-header-rows>");
    const size_t close = table.find("</table:table-header-rows>");
    ASSERT_NE(close, std::string::npos) << name;
    EXPECT_EQ(Count(table.substr(0, open), "<table:table-row "), 0) << name;
    EXPECT_EQ(Count(table.substr(0, close), "<table:table-row "), 2) << name;
    EXPECT_EQ(Count(table, "table-header-rows>"), 2) << name;
    // The page break: the first row after it carries the break style.
    const size_t cut = table.find("rowPageBreak");
    EXPECT_EQ(Count(table, "rowPageBreak"), 1) << name;
    EXPECT_LT(table.find(RoadUtf8(sheets[i][1]), cut), table.find("</table:table-row>", cut)) << name;
    // The hidden row, and the region cell merged over the four rows.
    const size_t hidden = table.find("table:visibility=\"collapse\"");
    EXPECT_EQ(Count(table, "table:visibility=\"collapse\""), 1) << name;
    EXPECT_LT(table.find(RoadUtf8(sheets[i][2]), hidden), table.find("</table:table-row>", hidden))
        << name;
    EXPECT_EQ(Count(table, "table:number-rows-spanned=\"4\""), 1) << name;
    EXPECT_EQ(Count(table, "<table:covered-table-cell />"), 3) << name;
    // The frozen first row is in the sheet's view settings.
    const size_t entry = book.find("<config:config-item-map-entry config:name=\"" + name + "\">");
    ASSERT_NE(entry, std::string::npos) << name;
    EXPECT_NE(book.find("<config:config-item config:name=\"VerticalSplitPosition\" "
                        "config:type=\"int\">1</config:config-item>",
                        entry),
              std::string::npos)
        << name;
  }
}

// ---- Bad input -------------------------------------------------------------------------

// A report of no rows is still a whole document of its type.
TEST_F(LirnDocsRoad, AReportOfZeroRowsGivesValidDocuments) {
  const std::string html = Build("HTML", "empty.htm", "", 0);
  bool parsed = false;
  HtmlGrid(html, &parsed);
  EXPECT_TRUE(parsed);
  EXPECT_NE(html.find("</BODY></HTML>"), std::string::npos);
  const std::string book = Build("HExcel", "empty.xls", "", 0);
  EXPECT_TRUE(XmlWellFormed(XmlIsland(book))) << book;
  EXPECT_TRUE(XmlWellFormed(Build("FlatODS", "empty.fods", "", 0)));
  const std::string rtf = Build("RTF", "empty.rtf", "", 0);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251 ", 0), 0u) << rtf;
  EXPECT_TRUE(RtfBalanced(rtf)) << rtf;
}

// A title with unbalanced braces and a backslash stays inside the RTF
// window caption.
TEST_F(LirnDocsRoad, ATitleWithBracesKeepsTheRtfReadable) {
  const std::string rtf = Build("RTF", "title.rtf", "-Options Title \"Итог {a \\b\"");
  EXPECT_TRUE(RtfBalanced(rtf)) << rtf.substr(0, 200);
  EXPECT_NE(rtf.find("{\\windowcaption Итог \\{a \\\\b}"), std::string::npos) << rtf.substr(0, 200);
}

// A folder part that is a plain file can be created by nobody: the build
// stops naming the path, and no document is left.
TEST_F(LirnDocsRoad, AnUnwritableFolderStopsTheBuild) {
  SaveStrToFile(Path("plain"), "x");
  for (const char* format : {"Text", "HTML", "FlatODS"}) {
    const std::string file = Path("plain/sub/road.out");
    EXPECT_FALSE(Run(RoadKeys(format, file))) << format;
    EXPECT_TRUE(Said(Path("plain/sub"))) << format;
    EXPECT_FALSE(FileExists(file)) << format;
  }
}

// A report without a file name is written into the user's own folder; a
// folder there that others may enter is not used, and the run says why.
TEST_F(LirnDocsRoad, AReportWithoutAFileNameStaysInTheUsersOwnFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  const std::string keys = "-RepFormat Text " + RoadSourceKeys(2) + " -RepBuild";
  EXPECT_TRUE(Run(keys));
  const std::string mine = Path("QELLirn-" + std::to_string(geteuid()));
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(mine)) made.push_back(entry.path().string());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(Read(made[0]).find("Север"), std::string::npos) << Read(made[0]);

  chmod(mine.c_str(), 0777);
  EXPECT_FALSE(Run(keys));
  EXPECT_TRUE(Said(mine + " не используется: в него могут войти другие пользователи (права 777)"));
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

// Sheet names come from data: a long one full of markup characters still
// gives a document that parses, its names escaped.
TEST_F(LirnDocsRoad, MarkupInSheetNamesIsEscaped) {
  std::string name;
  while (name.size() < 300) name += "R&D <x> 'y' ";
  const std::string ods = Build("FlatODS", "names.fods", "Break AfterAll \"Sheet:" + name + "\"");
  EXPECT_TRUE(XmlWellFormed(ods));
  EXPECT_NE(ods.find("table:name=\"R&amp;D &lt;x> 'y' R&amp;D"), std::string::npos);
  const std::string book = Build("HExcel", "names.htm", "Break AfterAll \"Sheet:" + name + "\"");
  EXPECT_TRUE(XmlWellFormed(XmlIsland(book))) << book;
  EXPECT_NE(book.find("<x:Name>R&amp;D &lt;x&gt; 'y' R&amp;D"), std::string::npos) << XmlIsland(book);
}

}  // namespace
}  // namespace qel
