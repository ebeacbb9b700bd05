// Documents as a reader meets them: small key scripts run whole through the
// job entry, the document read back as text line by line or through an XML
// parser. A number or a date is never cut into two, a spreadsheet shows a
// date with the time of day its text shows, every row a writer opens is
// closed, and a text document ends all its lines alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/formatsettings.h"
#include "tests/report/output/lirn_ods_reader.h"
#include "tests/report/output/lirn_road_fixture.h"
#include "tests/report/output/rtf_groups.h"

namespace qel {
namespace {

using test::HtmlRows;
using test::OdsRowText;
using test::ReadOds;
using test::TOdsCell;
using test::TOdsDocument;

class LirnReadBack : public test::LirnRoadTest {
protected:
  FormatSettingsScope dates_{test::DayFirstDates()};

  // The document the script writes in the format; the run must succeed.
  std::string Build(const std::string& format, const std::string& script,
                    const std::string& name = "report") {
    const std::string file = Path(name + "." + format);
    EXPECT_TRUE(Run("-RepFormat " + format + " -File \"" + file + "\" " + script)) << Messages();
    return Read(file);
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }
};

// ---- Values wider than their columns ----------------------------------------------

// The lines of a text document, each ended by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Columns six and nine characters wide, one blank between them; a value
// wider than its column goes on whole, its line growing, where cutting it
// would leave the reader a number on each of two lines. Texts keep their
// wrapping.
TEST_F(LirnReadBack, TextValuesWiderThanTheirColumnsStayWholeOnTheirLines) {
  const std::string twoAmounts =
      "-RepQ \"\" Fields \"Name, Amount f\" Vals \"a, 625012500\" Vals \"a, 625012500\" "
      "Vals \"b, 1\" -Width Name 6 -Width Amount 9 ";
  const std::string rule = "----------------";  // 6 + 1 + 9
  const struct {
    const char* what;
    std::string script;
    std::vector<std::string> lines;
  } cases[] = {
      {"the grand total", twoAmounts + "-Tail -RepBuild",
       {"a      625012500", "a      625012500", "b              1", rule, "Итого: 1250025001",
        rule}},
      {"a group's total", twoAmounts + "-GroupBy Name Tail -RepBuild",
       {"a      625012500", "a      625012500", rule, "Итого: 1250025000", rule,
        "b              1", rule, "Итого:         1", rule}},
      // An integer column eight wide: its values of nine digits and their
      // total of ten.
      {"integers",
       "-RepQ \"\" Fields \"Name, Id i\" Vals \"a, 625012500\" Vals \"b, 625012500\" "
       "-Width Name 6 -Width Id 8 -Tail -RepBuild",
       {"a      625012500", "b      625012500", "---------------", "Итого: 1250025000",
        "---------------"}},
      // Grouped digits are one number even where the column wraps its
      // words.
      {"grouped digits in a wrapping column",
       "-SeparatorThousand \" \" -RepQ \"\" Fields \"Name, Amount f\" Vals \"a, 1250025000\" "
       "-Width Name 6 -Width Amount 9 -Float Amount \"#,##0.00\" -CellWrap Amount Wrap -RepBuild",
       {"a      1 250 025 000.00"}},
      // A number's text is one value also with words of its display format.
      {"a number with its unit",
       "-RepQ \"\" Fields \"Name, Amount f\" Vals \"a, 1250025000\" -Width Name 1 "
       "-Width Amount 9 -Float Amount \"0.00' руб.'\" -CellWrap Amount Wrap -RepBuild",
       {"a 1250025000.00 руб."}},
      // A text that stands for a number wraps as texts do.
      {"a text in place of a number",
       "-RepQ \"\" Fields \"Name, Amount f\" Vals \"a, 1\" -Width Name 1 -Width Amount 3 "
       "-Replace Amount 1 \"one two\" -CellWrap Amount Wrap -RepBuild",
       {"a one", "  two"}},
      {"a date",
       "-RepQ \"\" Fields \"Name, Day d\" Vals \"a, 05.03.2024\" -Width Name 1 -Width Day 8 "
       "-RepBuild",
       {"a 05.03.2024"}},
      // A count is a number whatever its column holds.
      {"a count in a column of texts",
       "-RepQ \"\" Fields \"Name, Note\" Vals \"a, x\" Vals \"b, y\" Vals \"c, z\" Vals \"d, x\" "
       "Vals \"e, y\" Vals \"f, z\" Vals \"g, x\" Vals \"h, y\" Vals \"i, z\" Vals \"j, x\" "
       "-Width Name 6 -Width Note 1 -Total Note Count -Tail -RepBuild",
       {"a      x", "b      y", "c      z", "d      x", "e      y", "f      z", "g      x",
        "h      y", "i      z", "j      x", "--------", "Итого: 10", "--------"}},
      // Texts wrap as before: at blanks where the column wraps words, at
      // the width where it does not.
      {"texts",
       "-RepQ \"\" Fields \"Name, Note\" Vals \"aaa bbb, abcdef\" -Width Name 3 -Width Note 3 "
       "-CellWrap Name Wrap -RepBuild",
       {"aaa abc", "bbb def"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Build("Text", c.script), CrLfLines(c.lines));
  }
}

// A cell split into grid rows by CELLSPLIT keeps a number whole: its text is
// one value in one cell, beside the pieces of the text that is split.
TEST_F(LirnReadBack, SplitSpreadsheetCellsKeepTheirNumbersWhole) {
  const std::string script =
      "-RepQ \"\" Fields \"Name, Amount f\" Vals \"abcdefgh, 1250025000\" "
      "-CellSplit Name,Amount 4 Break -RepBuild";
  EXPECT_EQ(HtmlRows(Build("HExcel", script)),
            (std::vector<std::string>{"abcd|1250025000", "efgh"}));
  const TOdsDocument ods = ReadOds(Build("FlatODS", script));
  ASSERT_TRUE(ods.WellFormed);
  std::vector<std::string> rows;
  for (const auto& row : ods.Rows) rows.push_back(OdsRowText(row));
  EXPECT_EQ(rows, (std::vector<std::string>{"abcd|1250025000", "efgh"}));
}

// ---- Times of day in a spreadsheet --------------------------------------------------

// A spreadsheet shows a date cell through the data style of its column: the
// parts its text shows. A date column without a display format shows the
// time of day of a value that has one, as its text does, and the date
// alone of a value at midnight; a display format shows what it names.
TEST_F(LirnReadBack, FlatOdsDatesShowTheTimeOfDayTheirTextsShow) {
  const TOdsDocument ods = ReadOds(Build(
      "FlatODS",
      "-RepQ \"\" Fields \"Stamp d, Day d, Clock d\" "
      "Vals \"01.01.2020 00:00:01, 01.01.2020 10:00:00, 01.01.2020 10:30:00\" "
      "Vals \"02.01.2020, 02.01.2020 10:00:00, 02.01.2020 11:45:00\" "
      "-Date Day \"dd.mm.yyyy\" -Date Clock \"hh:nn\" -RepBuild"));
  ASSERT_TRUE(ods.WellFormed);
  struct Shown {
    std::string value;
    std::string picture;
  };
  const std::vector<std::vector<Shown>> expected = {
      {{"2020-01-01T00:00:01", "DD.MM.YYYY hh:nn:ss"},
       {"2020-01-01T10:00:00", "DD.MM.YYYY"},
       {"2020-01-01T10:30:00", "hh:nn:ss"}},
      {{"2020-01-02", "DD.MM.YYYY"},
       {"2020-01-02T10:00:00", "DD.MM.YYYY"},
       {"2020-01-02T11:45:00", "hh:nn:ss"}},
  };
  ASSERT_EQ(ods.Rows.size(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(ods.Rows[r].size(), expected[r].size()) << r;
    for (size_t c = 0; c < expected[r].size(); ++c) {
      SCOPED_TRACE("row " + std::to_string(r) + ", cell " + std::to_string(c));
      const TOdsCell& cell = ods.Rows[r][c];
      EXPECT_EQ(cell.ValueType, "date");
      EXPECT_EQ(cell.Value, expected[r][c].value);
      EXPECT_EQ(cell.Picture, expected[r][c].picture);
    }
  }
  // The texts say the same.
  EXPECT_EQ(OdsRowText(ods.Rows[0]), "01.01.2020 00:00:01|01.01.2020|10:30");
  EXPECT_EQ(OdsRowText(ods.Rows[1]), "02.01.2020|02.01.2020|11:45");
}

// ---- Rows closed --------------------------------------------------------------------

// The table lines of an HTML document that a writer leaves open: a "<tr"
// with no "</tr>" before the next line or the table's end, or whose last
// cell is not closed before it.
std::vector<std::string> OpenHtmlLines(const std::string& html) {
  std::vector<std::string> open;
  for (size_t at = html.find("<tr"); at != std::string::npos;) {
    const size_t next = std::min(html.find("<tr", at + 3), html.find("</table>", at));
    const std::string line =
        html.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const size_t end = line.rfind("</tr>");
    const bool closed = end != std::string::npos && line.find_first_not_of("\r\n", end + 5) ==
                                                        std::string::npos;
    const bool cellsClosed = line.find("<td") == std::string::npos ||
                             (closed && end >= 5 && line.compare(end - 5, 5, "</td>") == 0);
    if (!closed || !cellsClosed) open.push_back(line);
    at = next == std::string::npos || html.compare(next, 3, "<tr") != 0 ? html.find("<tr", next)
                                                                        : next;
  }
  return open;
}

// RTF rows: every cell paragraph is followed by the definition that closes
// its row; the cells after the last definition are left open.
bool RtfRowsClosed(const std::string& rtf) {
  const size_t lastRow = rtf.rfind("\\row}");
  const size_t lastCell = rtf.rfind("\\cell}");
  if (lastCell == std::string::npos) return true;
  if (lastRow == std::string::npos || lastCell > lastRow) return false;
  size_t cells = 0, rows = 0;
  for (size_t at = rtf.find("{\\trowd"); at != std::string::npos; at = rtf.find("{\\trowd", at + 1))
    ++rows;
  for (size_t at = rtf.find("\\row}"); at != std::string::npos; at = rtf.find("\\row}", at + 1))
    ++cells;
  return rows == cells;
}

// Every kind of row in one report: the report's head with its column
// numbers, group heads with texts before and after them, the column heads
// under them, body rows (some hidden, the group's first cell spanning its
// rows), the empty rows that fill a group up to its least rows, group tails
// and the grand total, cut into horizontal pages by a column limit with the
// region on every page.
const char* const kEveryRowKind =
    " -Head NumCols -Tail -GroupBy Region Head Texts \"before [*Region]\" \"after [*Region]\" Tail"
    " Min Rows 6 -RowSpan Region Span -Mark \"ColVal('Qty')\" CASE 3 Qty ROW Hide"
    " -Constraint MaxCols 3 Wrap -Page Through Region";

TEST_F(LirnReadBack, EveryRowAWriterOpensIsClosed) {
  const std::string script = test::RoadSourceKeys() + kEveryRowKind + " -RepBuild";
  for (const char* format : {"HTML", "HExcel"}) {
    SCOPED_TRACE(format);
    const std::string html = Build(format, script, format);
    EXPECT_NE(html.find("<tr"), std::string::npos);
    EXPECT_EQ(OpenHtmlLines(html), std::vector<std::string>()) << html;
  }
  const std::string rtf = Build("RTF", script);
  EXPECT_NE(rtf.find("\\cell}"), std::string::npos);
  EXPECT_TRUE(RtfRowsClosed(rtf)) << rtf;
  const TOdsDocument ods = ReadOds(Build("FlatODS", script));
  EXPECT_TRUE(ods.WellFormed);
  EXPECT_FALSE(ods.Rows.empty());
}

// A group head in an HTML document is a row of its own: its line ends
// before the column heads' line starts.
TEST_F(LirnReadBack, HtmlGroupHeadsAreLinesOfTheirOwn) {
  const std::string html =
      Build("HTML", test::RoadSourceKeys() + " -GroupBy Region Head Tail -Head -Tail -RepBuild");
  for (int region = 0; region < 3; ++region) {
    const std::string caption =
        "Region:&nbsp;" + std::string(test::kRoadTotals[region].region) + "</td></tr>\n<tr>";
    EXPECT_NE(html.find(caption), std::string::npos) << html;
  }
}

// ---- Line ends of text documents -----------------------------------------------------

// A text document ends every line with CR LF: the lines of a row, the lines
// between rows, free texts, a line break inside a value and a page break's
// form feed, in windows-1251 and in cp866 alike.
TEST_F(LirnReadBack, TextDocumentsEndEveryLineWithCrLf) {
  const std::string script =
      "-RepQ \"\" Fields \"Region, City, Amount f\" Vals \"a, x#010y, 1\" Vals \"a, q, 2\" "
      "Vals \"b, long city name, 3\" -Width Region 3 -Width City 5 -Width Amount 4 "
      "-CellWrap City Wrap -Head NumCols Texts \"head#010of the report\" \"\" -Tail "
      "-GroupBy Region Head Tail Texts \"\" \"after#013tail\" Break AfterAll Page -RepBuild";
  for (const char* extra : {"", "-ASCII "}) {
    SCOPED_TRACE(extra);
    const std::string text = Build("Text", extra + script);
    ASSERT_FALSE(text.empty());
    std::vector<size_t> lone;
    for (size_t at = 0; at < text.size(); ++at) {
      const bool crAlone = text[at] == '\r' && text.compare(at, 2, "\r\n") != 0;
      const bool lfAlone = text[at] == '\n' && (at == 0 || text[at - 1] != '\r');
      if (crAlone || lfAlone) lone.push_back(at);
    }
    EXPECT_EQ(lone, std::vector<size_t>()) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The value's own line break, the texts' and the page break are there:
    // the value's second line under the first, past the blank region.
    EXPECT_NE(text.find("\r\n    y    "), std::string::npos) << text;
    EXPECT_NE(text.find("head\r\nof the report\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("after\r\ntail\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n\f\r\n"), std::string::npos) << text;
  }
}

// The line ends of a document: the offsets of those that are not the
// document's own, CR LF in a text document and a line feed in any other.
std::vector<size_t> ForeignLineEnds(const std::string& document, bool crlf) {
  std::vector<size_t> foreign;
  for (size_t at = 0; at < document.size(); ++at) {
    const bool pairCr = document.compare(at, 2, "\r\n") == 0;
    const bool pairLf = document[at] == '\n' && at > 0 && document[at - 1] == '\r';
    if (document[at] == '\r' && !(crlf && pairCr)) foreign.push_back(at);
    if (document[at] == '\n' && crlf && !pairLf) foreign.push_back(at);
  }
  return foreign;
}

// Every document ends all its lines alike, whatever writes them: its head
// (style sheets, the workbook's frozen panes, the settings and page layouts
// of flat ODS, the texts of the script placed there: TAG HEAD, a cell
// format's markup, a page header), its rows (flat ODS outline groups, RTF
// rows of several levels, RTF sections), and each file of an Excel-HTML
// workbook, the frameset and every sheet.
TEST_F(LirnReadBack, EveryDocumentEndsAllItsLinesAlike) {
  const std::string script =
      "-RepQ \"\" Fields \"Region, City, Amount f\" Vals \"a, x#010y, 1\" Vals \"a, q, 2\" "
      "Vals \"b, long city name, 3\" -Width Region 3 -Width City 5 -Width Amount 4 "
      "-CellWrap City Wrap -RowSpan Region Span -Tag Head = \"<meta name=a content=b>#013#010"
      "<meta name=c content=d>#010\" -Page Header \"верх#013#010низ\" "
      "-Options FreezeRows 1 FreezeCols 1 -CellFormat Amount \"XML:my,<number:number-style "
      "style:name='my'>#013#010<number:number number:decimal-places='1'/>#013"
      "</number:number-style>\" -Head NumCols -Tail -GroupBy Region Head Tail Level ";
  struct Case {
    const char* format;
    const char* levelBreak;  // what ends the level's groups
    std::vector<std::string> files;  // beside the report, a workbook's sheets
  };
  const Case cases[] = {
      {"Text", "", {}},
      {"HTML", "", {}},
      {"HExcel", "", {}},
      {"HExcel", "Break AfterAll Sheet", {"report.files/f1.htm", "report.files/f2.htm"}},
      {"RTF", "", {}},
      {"RTF", "Break AfterAll Page -Page PaperWidth 20", {}},
      {"FlatODS", "", {}},
      {"FlatODS", "Break AfterAll Sheet", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.levelBreak);
    const bool text = std::string(c.format) == "Text";
    std::vector<std::string> documents = {
        Build(c.format, script + c.levelBreak + " -RepBuild", "report")};
    for (const std::string& file : c.files) documents.push_back(Read(Path(file)));
    for (const std::string& document : documents) {
      ASSERT_FALSE(document.empty());
      EXPECT_NE(document.find('\n'), std::string::npos);
      EXPECT_EQ(ForeignLineEnds(document, text), std::vector<size_t>()) << document;
    }
  }
}

// ---- Column heads under group captions ------------------------------------------------

// The column heads repeat under a group's caption because the level shows
// its head (HEAD of -GroupBy); with its head switched off the level writes
// its caption alone and the heads stand once, under the report's head.
TEST_F(LirnReadBack, FlatOdsRepeatsColumnHeadsOnlyForLevelsThatShowTheirHeads) {
  const std::string heads = "Region|City|Amount|Qty";
  struct Case {
    const char* level;
    int heads;
  } const cases[] = {{"Head Tail", 4}, {"Head Showing Off Tail", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const TOdsDocument ods = ReadOds(Build("FlatODS", test::RoadSourceKeys() + " -GroupBy Region " +
                                                          c.level + " -Head -Tail -RepBuild"));
    ASSERT_TRUE(ods.WellFormed);
    int headRows = 0, captions = 0;
    for (const auto& row : ods.Rows) {
      const std::string text = OdsRowText(row);
      headRows += text == heads;
      captions += text.rfind("Region: ", 0) == 0;
    }
    EXPECT_EQ(headRows, c.heads);
    EXPECT_EQ(captions, 3);
  }
}

// ---- Commands over data in texts placed afterwards --------------------------------------

// A page header, a style over a value and a file's name are evaluated with
// their data values marked and placed afterwards: a command that slices a
// value or styles it leaves it a value, which its place escapes as text.
TEST_F(LirnReadBack, ACommandOverDataInAPlacedTextKeepsItData) {
  const std::string row = "-RepQ \"\" Fields \"Name\" Vals \"ab}{x<y\" -Def \"V,[*A.Name]\" -Width Name 10 ";
  // RTF: a slice and a style of the row's value in the header, beside the
  // script's own group.
  const std::string rtf = Build("RTF", row + "-Page Header \"{\\i [RIGHT5;%V]} [F B;[*A.Name]]\" -RepBuild");
  EXPECT_NE(rtf.find("{\\header {\\i \\}\\{x<y} {\\b ab\\}\\{x<y}\\par}"), std::string::npos) << rtf;
  size_t closed = std::string::npos;
  EXPECT_EQ(test::RtfGroupDepth(rtf, &closed), 0) << rtf;
  // Flat ODS: the slice of the value in the footer is its text.
  const std::string ods = Build("FlatODS", row + "-Page Footer \"[T4;%V] [RIGHT3;%V]\" -RepBuild");
  EXPECT_TRUE(ReadOds(ods).WellFormed) << ods;
  EXPECT_NE(ods.find(Cp1251ToUtf8("ab}{ x&lt;y")), std::string::npos) << ods;
  // A name: the slice of a row's value stays one name in the folder.
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + Path("out") +
                  "/[RIGHT8;[*A.N]].txt\" -RepQ \"\" Fields \"N\" Vals \"zz/../../evil\" -Width N 20 -RepBuild"))
      << Messages();
  EXPECT_NE(Read(Path("out/_.._evil.txt")).find("zz/../../evil"), std::string::npos);
  EXPECT_TRUE(Read(Path("evil.txt")).empty());
}

// The workbook's settings stand in a comment of the page: a sheet named by
// data and print ranges read from data are texts of their elements there,
// and none of them ends the comment or opens a tag.
TEST_F(LirnReadBack, AWorkbooksSheetNamesAndPrintRangesOfDataStayTextOfItsSettings) {
  const std::string book = Build("HExcel", "-RepQ \"\" Fields \"Name, R\" Vals \"a-->b, $1:$1--></xml><b>&\" "
                                           "-Def \"V,[*A.R]\" -Width Name 10 -Width R 20 "
                                           "-GroupBy Name Break AfterAll \"Sheet:[*Name]\" "
                                           "-Options ThroughRows \"%V\" -RepBuild");
  const size_t open = book.find("<!--[if gte mso 9]><xml>");
  const size_t close = book.find("</xml><![endif]-->", open);
  ASSERT_NE(open, std::string::npos) << book;
  ASSERT_NE(close, std::string::npos) << book;
  const std::string settings = book.substr(open + 4, close - open - 4);
  EXPECT_EQ(settings.find("-->"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("<b>"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<x:Name>a--&gt;b</x:Name>"), std::string::npos) << settings;
  // The sheet's name is quoted in the formula.
  EXPECT_NE(settings.find("<x:Formula>='a--&gt;b'!$1:$1--&gt;&lt;/xml&gt;&lt;b&gt;&amp;</x:Formula>"),
            std::string::npos)
      << settings;
}

}  // namespace
}  // namespace qel
