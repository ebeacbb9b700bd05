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
// rows), group tails and the grand total, cut into horizontal pages by a
// column limit with the region on every page.
const char* const kEveryRowKind =
    " -Head NumCols -Tail -GroupBy Region Head Texts \"before [*Region]\" \"after [*Region]\" Tail"
    " -RowSpan Region Span -Mark \"ColVal('Qty')\" CASE 3 Qty ROW Hide"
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

}  // namespace
}  // namespace qel
