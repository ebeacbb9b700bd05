// Reports as their authors write them: small key scripts, data inline, run
// whole through the job entry, the document read back. One or more cases
// for every family of keys: calculated fields and their moments, row
// numbers, packs and pack variables, the actions of MAX, wrapped and
// aligned text cells, the column-number row, typed flat ODS cells and the
// data styles they are shown through, and a job that stops on an error.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_KeysCalc.h"
#include "report/model/qelLirn_Run.h"
#include "tests/report/output/lirn_road_fixture.h"

namespace qel {
namespace {

class LirnWholeReports : public test::LirnRoadTest {
protected:
  FormatSettingsScope dates_{test::DayFirstDates()};

  // The document the script writes in the format; the run must succeed.
  std::string Build(const std::string& format, const std::string& script) {
    const std::string file = Path("report." + format);
    const bool done = Run("-RepFormat " + format + " -File \"" + file + "\" " + script);
    EXPECT_TRUE(done) << Messages();
    return Read(file);
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }

  // The body of a text document as written: its lines with their ends.
  static std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += line;
    return text;
  }

  // The table rows of a flat ODS document, without their style names.
  static std::vector<std::string> OdsRows(const std::string& document) {
    std::vector<std::string> rows;
    size_t at = 0;
    while ((at = document.find("<table:table-row ", at)) != std::string::npos) {
      const size_t end = document.find("</table:table-row>", at);
      std::string row = document.substr(at, end - at);
      for (size_t style; (style = row.find(" table:style-name=\"")) != std::string::npos;)
        row.erase(style, row.find('"', style + 19) + 1 - style);
      rows.push_back(row);
      at = end;
    }
    return rows;
  }
};

// ---- Calculated fields, row numbers, packs and MAX, in HTML -------------------------

// Three records in two groups of A.
const char* const kThree = "-RepQ \"\" Fields \"A, B i\" Vals \"x, 1\" Vals \"x, 2\" Vals \"y, 3\" ";
// Four records of one group.
const char* const kFour =
    "-RepQ \"\" Fields \"A, B i\" Vals \"x, 1\" Vals \"x, 2\" Vals \"x, 3\" Vals \"x, 4\" ";

struct THtmlCase {
  const char* name;  // a name that ends in "Excel-HTML" is built as one
  std::string script;
  std::vector<std::string> rows;
};

TEST_F(LirnWholeReports, HtmlReportsShowWhatTheirKeysAskFor) {
  // A numeric column is summed unless a key says otherwise: B too.
  const std::vector<std::string> calcRows = {"A|B|C", "x|1|10", "x|2|20", "y|3|30", "Итого:|6|60"};
  const std::string calc = "-Head -CalcField C INTEGER \"ColVal('B')*10\" ";
  const std::string calcTotal = " -Tail -Total \"@.C\" Sum -RepBuild";
  const THtmlCase cases[] = {
      // A calculated field is computed at its moment; without a moment word
      // after the whole row is formed.
      {"calc field, default moment", kThree + calc + calcTotal, calcRows},
      {"calc field ForAllRow", kThree + calc + "ForAllRow" + calcTotal, calcRows},
      {"calc field AfterAll", kThree + calc + "AfterAll" + calcTotal, calcRows},
      {"calc field ForEachRec", kThree + calc + "ForEachRec" + calcTotal, calcRows},
      // Row numbers stand in front and number from 1, over all rows as over
      // existing ones.
      {"PP over all rows", std::string(kThree) + "-Head -PP 0 ForRows All -RepBuild",
       {"П/п|A|B", "1|x|1", "2|x|2", "3|y|3"}},
      {"PP over all rows within groups", std::string(kThree) + "-Head -GroupBy A -PP 1 ForRows All -RepBuild",
       {"П/п|A|B", "1|x|1", "2|x|2", "1|y|3"}},
      {"GP over all rows", std::string(kThree) + "-Head -GroupBy A -GP 1 LeadZero 1 ForRows All -RepBuild",
       {"П/п|A|B", "1.1|x|1", "1.2|x|2", "2.1|y|3"}},
      {"PP over existing rows", std::string(kThree) + "-Head -PP 0 -RepBuild",
       {"П/п|A|B", "1|x|1", "2|x|2", "3|y|3"}},
      // The group.row number, its parts written with LeadZero (the plain
      // form's IntToStr comes with the script library, not the report's).
      {"GP of the first level", std::string(kThree) + "-Head -GroupBy A -GP 1 LeadZero 1 -RepBuild",
       {"П/п|A|B", "1.1|x|1", "1.2|x|2", "2.1|y|3"}},
      // A pack variable of the level of A holds the Bs of the row's group,
      // although every row of the group is written before the group ends.
      {"pack variable", std::string(kThree) +
                            "-Head -GroupBy A -PackVar V ClearBy 1 Col B Between 1 \",\" "
                            "-CalcField L STRING \"VarVal('V')\" -RepBuild",
       {"A|B|L", "x|1|1,2", "x|2|1,2", "y|3|3"}},
      // A later PACK that leaves B out hands it to the earlier one: B glued,
      // C summed, the two records of x one row.
      {"pack excluded later",
       "-RepQ \"\" Fields \"A, B i, C i\" Vals \"x, 1, 5\" Vals \"x, 2, 7\" Vals \"y, 3, 1\" "
       "-Head -Pack B Between 1 \",\" -Pack \"C,-B\" Sum -RepBuild",
       {"A|B|C", "x|1,2|12", "y|3|1"}},
      // MAX 2: from the third row of the group on, the action.
      {"MAX Hide", std::string(kFour) + "-Head -GroupBy A Max Rows 2 Hide -RepBuild",
       {"A|B", "x|1", "x|2", "~x|3", "~x|4"}},
      {"MAX Del", std::string(kFour) + "-Head -GroupBy A Max Rows 2 Del -RepBuild",
       {"A|B", "x|1", "x|2"}},
      {"MAX DelIfCantHide hides in Excel-HTML",
       std::string(kFour) + "-Head -GroupBy A Max Rows 2 DelIfCantHide -RepBuild",
       {"A|B", "x|1", "x|2", "~x|3", "~x|4"}},
      {"MAX Show", std::string(kFour) + "-Head -GroupBy A Max Rows 2 Show -RepBuild",
       {"A|B", "x|1", "x|2", "x|3", "x|4"}},
  };
  for (const THtmlCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool excel = std::string(c.name).ends_with("Excel-HTML");
    const std::string html = Build(excel ? "HExcel" : "HTML", c.script);
    EXPECT_EQ(test::HtmlRows(html), c.rows) << html;
  }
}

// ---- The legend of a totals row --------------------------------------------------------

bool IsOds(const std::string& document) { return document.find("<office:document") != std::string::npos; }

// The name of the style of the cell that shows the text; empty when no
// cell shows it.
std::string CellStyleName(const std::string& document, const std::string& text) {
  const bool ods = IsOds(document);
  const size_t shown = document.find(ods ? "<text:p>" + text : ">" + text);
  if (shown == std::string::npos) return "";
  const std::string opening = ods ? "table:style-name=\"" : "<td class=";
  const size_t name = document.rfind(opening, shown) + opening.size();
  return document.substr(name, document.find_first_of("\" >", name) - name);
}

// The borders (and in HTML the padding) of the style of the cell that shows
// the text, as the document's style sheet gives them.
std::string CellBorders(const std::string& document, const std::string& text) {
  const bool ods = IsOds(document);
  const std::string style = CellStyleName(document, text);
  if (style.empty()) return "no cell";
  const size_t rule = document.find(ods ? "style:name=\"" + style + "\"" : "." + style + "{");
  if (rule == std::string::npos) return "no style " + style;
  const size_t from = document.find(ods ? "fo:border-left=" : "border-left:", rule);
  const size_t to = ods ? document.find(" style:", from) : document.find(';', document.find("padding:", rule)) + 1;
  return document.substr(from, to - from);
}

// The legend spanning columns takes its first column's properties, the right
// border of its last one, leaves the line between it and the column before
// it to that column, and in HTML counts a top margin of its own on top of
// the columns' margins. Every cell has 1pt borders; C's right one is red.
// HTML draws each line once already: a cell leaves its top to the row above
// and its left to the cell before.
TEST_F(LirnWholeReports, ALegendOverSeveralColumnsFitsTheColumnsItCovers) {
  const std::string data =
      "-RepQ \"\" Fields \"A, B, C, D i\" Vals \"x, y, z, 1\" "
      "-Border * 1 -BorderColor C Red Right -Marg * 0.5 ";
  const std::string black = "solid Black 1PT;";
  const std::string red = "solid #FF0000 1PT;";
  const char* const blackOds = "\"1PT solid #000000\"";
  const char* const redOds = "\"1PT solid #FF0000\"";
  struct TCase {
    const char* format;
    std::string keys;
    std::string borders;
  };
  const TCase cases[] = {
      // Over B and C after A: C's right line, and 3pt of its own above less
      // the half point the columns have.
      {"HTML", "-Tail Legend Total From 2 To 3 LegMarg 3 Top -RepBuild",
       "border-left:none;border-top:none;border-right:" + red + "border-bottom:" + black +
           "padding:2.5PT 0.5PT 0.5PT 0.5PT;"},
      // From the first column: its left line; without a margin of its own it
      // keeps its first column's.
      {"HTML", "-Tail Legend Total From 1 To 3 -RepBuild",
       "border-left:" + black + "border-top:none;border-right:" + red + "border-bottom:" + black +
           "padding:0.5PT 0.5PT 0.5PT 0.5PT;"},
      // A spreadsheet's cells draw all their lines: the line between A and
      // the legend is A's alone.
      {"FlatODS", "-Tail Legend Total From 2 To 3 -RepBuild",
       std::string("fo:border-left=\"none\" fo:border-top=") + blackOds + " fo:border-right=" +
           redOds + " fo:border-bottom=" + blackOds},
      {"FlatODS", "-Tail Legend Total From 1 To 3 -RepBuild",
       std::string("fo:border-left=") + blackOds + " fo:border-top=" + blackOds +
           " fo:border-right=" + redOds + " fo:border-bottom=" + blackOds},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.keys);
    const std::string document = Build(c.format, data + c.keys);
    EXPECT_EQ(CellBorders(document, "Total"), c.borders) << document;
  }
}

// ---- The caption of a group ----------------------------------------------------------

// The whole style of the cell that shows the text: the body of its CSS class,
// or its OpenDocument cell style element.
std::string CellStyle(const std::string& document, const std::string& text) {
  const std::string style = CellStyleName(document, text);
  if (style.empty()) return "no cell";
  if (IsOds(document)) {
    const size_t rule = document.find("<style:style style:name=\"" + style + "\"");
    if (rule == std::string::npos) return "no style " + style;
    const std::string end = "</style:style>";
    return document.substr(rule, document.find(end, rule) + end.size() - rule);
  }
  const size_t rule = document.find("." + style + "{");
  if (rule == std::string::npos) return "no style " + style;
  const size_t body = rule + style.size() + 2;
  return document.substr(body, document.find('}', body) - body);
}

// The caption row of a group has no column of its own: it is drawn in the
// part's defaults, black on white in the report's default font, without
// borders, half a point from the left and right edges.
TEST_F(LirnWholeReports, AGroupCaptionIsDrawnInThePartsDefaults) {
  const std::string script =
      std::string(kThree) + "-DefFont Arial -DefSize 12 -GroupBy A Head -Total B Sum -Head -Tail -RepBuild";
  const std::string css =
      "text-align:left;vertical-align:Middle;border-left:none;border-top:none;border-right:none;"
      "border-bottom:none;padding:0PT 0.5PT 0PT 0.5PT;font-family:Arial;font-size:12pt;"
      "color:#000000;background:#FFFFFF;font-weight:400;font-style:normal;text-decoration:none;";
  for (const char* format : {"HTML", "HExcel"}) {
    SCOPED_TRACE(format);
    const std::string document = Build(format, script);
    EXPECT_EQ(CellStyle(document, "A:&nbsp;x"), css) << document;
    EXPECT_EQ(CellStyle(document, "A:&nbsp;y"), css) << document;
  }
  const std::string document = Build("FlatODS", script);
  const std::string caption = CellStyle(document, "A: x");
  const std::string name = caption.substr(0, caption.find(' ', 17));
  EXPECT_EQ(caption,
            name + " style:family=\"table-cell\" style:parent-style-name=\"Default\">"
                   "<style:text-properties style:font-name=\"Arial\" fo:font-size=\"12pt\" fo:color=\"#000000\" "
                   "fo:font-weight=\"normal\" fo:font-style=\"normal\" style:text-underline-style=\"none\"/>"
                   "<style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" "
                   "fo:border-right=\"none\" fo:border-bottom=\"none\" fo:background-color=\"#FFFFFF\" "
                   "style:vertical-align=\"middle\"/>"
                   "<style:paragraph-properties fo:text-align=\"left\"/></style:style>")
      << document;
  EXPECT_EQ(CellStyle(document, "A: y"), caption);
}

// ---- Text reports ---------------------------------------------------------------------

struct TTextCase {
  const char* name;
  std::string script;
  std::string document;
};

TEST_F(LirnWholeReports, TextReportsLayTheirRowsOutAsTheKeysSay) {
  // Columns three characters wide; one blank between them. A wrapped cell
  // makes its row three lines high; the neighbour's other lines are blanks
  // of its width and separator.
  const std::string wrapped =
      "-RepQ \"\" Fields \"A, B\" Vals \"x, aaa bbb ccc\" Vals \"y, z\" "
      "-Width A 3 -Width B 3 -CellWrap B Wrap ";
  const TTextCase cases[] = {
      {"wrapped cell", wrapped + "-RepBuild",
       Lines({"x   aaa\r\n", "    bbb\r\n", "    ccc\r\n", "y   z  \r\n"})},
      {"aligned to the bottom", wrapped + "-Align A Bottom -RepBuild",
       Lines({"    aaa\r\n", "    bbb\r\n", "x   ccc\r\n", "y   z  \r\n"})},
      // The column numbers under the titles, a rule under them. A rule's
      // first character marks it; the rest is drawn across the row.
      {"column numbers",
       "-RepQ \"\" Fields \"A, B\" Vals \"x, y\" -Width A 3 -Width B 3 -Head NumCols -RepBuild",
       Lines({"-------\r\n", " A   B \r\n", "-------\r\n", " 1   2 \r\n", "-------\r\n",
              "x   y  \r\n"})},
      {"column numbers with rules of their own",
       "-RepQ \"\" Fields \"A, B\" Vals \"x, y\" -Width A 3 -Width B 3 "
       "-Head NumCols NCSeps \"-=\" \"\" -RepBuild",
       Lines({"-------\r\n", " A   B \r\n", "-------\r\n", "=======\r\n", " 1   2 \r\n",
              "x   y  \r\n"})},
      // A text report cannot hide: the rows past MAX go.
      {"MAX DelIfCantHide deletes in text",
       std::string(kFour) + "-Width A 1 -Width B 1 -GroupBy A Max Rows 2 DelIfCantHide -RepBuild",
       Lines({"x 1\r\n", "x 2\r\n"})},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Build("Text", c.script), c.document);
  }
}

// ---- Flat ODS ---------------------------------------------------------------------------

TEST_F(LirnWholeReports, FlatOdsBodyCellsOfNumbersAndDatesAreTyped) {
  // The titles under the report's head stay text; the body rows after them
  // carry their values, so that a spreadsheet can count with them.
  const std::string document =
      Build("FlatODS",
            "-RepQ \"\" Fields \"Name, Sum f, Day d\" Vals \"a, 10.5, 05.03.2024\" "
            "Vals \"b, 2, 06.03.2024\" -Head -RepBuild");
  const auto cell = [](const std::string& attributes, const std::string& text) {
    return "<table:table-cell" + attributes + "><text:p>" + text + "</text:p></table:table-cell>";
  };
  const auto number = [&](const std::string& value) {
    return cell(" office:value-type=\"float\" office:value=\"" + value + "\"", value);
  };
  const auto date = [&](const std::string& iso, const std::string& text) {
    return cell(" office:value-type=\"date\" office:date-value=\"" + iso + "\"", text);
  };
  const std::vector<std::string> expected = {
      "<table:table-row>" + cell("", "Name") + cell("", "Sum") + cell("", "Day"),
      "<table:table-row>" + cell("", "a") + number("10.5") + date("2024-03-05", "05.03.2024"),
      "<table:table-row>" + cell("", "b") + number("2") + date("2024-03-06", "06.03.2024"),
  };
  EXPECT_EQ(OdsRows(document), expected) << document;
}

// In a spreadsheet the totals row of a group shows its totals and, of the
// other columns, only the column the group writes its caption in: the first
// of its group fields. A text after the totals can name the group so;
// the other columns read as empty there.
TEST_F(LirnWholeReports, FlatOdsTotalsKeepTheValueOfTheGroupsCaptionColumn) {
  const auto cell = [](const std::string& attributes, const std::string& text) {
    return "<table:table-cell" + attributes + ">" +
           (text.empty() ? "" : "<text:p>" + text + "</text:p>") + "</table:table-cell>";
  };
  const auto number = [&](const std::string& value, const std::string& text) {
    return cell(" office:value-type=\"float\" office:value=\"" + value + "\"", text);
  };
  const auto date = [&](const std::string& iso, const std::string& text) {
    return cell(" office:value-type=\"date\" office:date-value=\"" + iso + "\"", text);
  };
  const std::string row = "<table:table-row>";
  const std::string total = "\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE:";  // in UTF-8
  struct TCase {
    const char* name;
    std::string script;
    std::vector<std::string> rows;
  };
  const TCase cases[] = {
      // The text after the totals reads the columns: A, the caption column,
      // keeps the group's value, C is empty.
      // The legend covers A, the columns before the first total.
      {"a text after the totals",
       "-RepQ \"\" Fields \"A, B i, C\" Vals \"x, 1, p\" Vals \"x, 2, q\" Vals \"y, 4, r\" "
       "-GroupBy A Tail Texts \"\" \"[?ColVal('A')]/[?ColVal('C')]\" -RepBuild",
       {row + cell("", "x") + number("1", "1") + cell("", "p"),
        row + cell("", "x") + number("2", "2") + cell("", "q"),
        row + cell("", total) + number("3", "3") + cell("", ""),
        row + cell("", "x/"),
        row + cell("", "y") + number("4", "4") + cell("", "r"),
        row + cell("", total) + number("4", "4") + cell("", ""),
        row + cell("", "y/")}},
      // A head showing its group's totals shows the same: A keeps the
      // group's value, B is the group's sum, C is empty.
      {"a head with the totals",
       "-RepQ \"\" Fields \"A, B i, C\" Vals \"x, 1, p\" Vals \"x, 2, q\" Vals \"y, 4, r\" "
       "-GroupBy A Head UseTotal On Texts \"[?ColVal('A')]:[?ColVal('B')]/[?ColVal('C')]\" \"\" "
       "-RepBuild",
       {row + cell("", "x:3/"), row + cell("", "A") + cell("", "B") + cell("", "C"),
        row + cell("", "x") + number("1", "1") + cell("", "p"),
        row + cell("", "x") + number("2", "2") + cell("", "q"), row + cell("", "y:4/"),
        row + cell("", "A") + cell("", "B") + cell("", "C"),
        row + cell("", "y") + number("4", "4") + cell("", "r")}},
      // The standard caption of a group head names the group's own value,
      // not the next record's, though the source has moved on to that
      // record when the head is written; escaped for the document once.
      {"the standard caption of a group head",
       "-RepQ \"\" Fields \"A, B i, C\" Vals \"x, 1, p\" Vals \"x, 2, q\" Vals \"y, 4, r\" "
       "Vals \"z&w, 5, s\" -GroupBy A Head -RepBuild",
       {row + cell("", "A: x"), row + cell("", "A") + cell("", "B") + cell("", "C"),
        row + cell("", "x") + number("1", "1") + cell("", "p"),
        row + cell("", "x") + number("2", "2") + cell("", "q"), row + cell("", "A: y"),
        row + cell("", "A") + cell("", "B") + cell("", "C"),
        row + cell("", "y") + number("4", "4") + cell("", "r"), row + cell("", "A: z&amp;w"),
        row + cell("", "A") + cell("", "B") + cell("", "C"),
        row + cell("", "z&amp;w") + number("5", "5") + cell("", "s")}},
      // No legend (the first column has a total): the date of the group
      // stays in its cell as a value, the other date does not.
      {"a date group field",
       "-RepQ \"\" Fields \"B i, D d, E d\" Vals \"1, 05.03.2024, 01.01.2024\" "
       "Vals \"2, 05.03.2024, 02.01.2024\" Vals \"4, 06.03.2024, 03.01.2024\" "
       "-GroupBy D Tail -RepBuild",
       {row + number("1", "1") + date("2024-03-05", "05.03.2024") + date("2024-01-01", "01.01.2024"),
        row + number("2", "2") + date("2024-03-05", "05.03.2024") + date("2024-01-02", "02.01.2024"),
        row + number("3", "3") + date("2024-03-05", "") + cell("", ""),
        row + number("4", "4") + date("2024-03-06", "06.03.2024") + date("2024-01-03", "03.01.2024"),
        row + number("4", "4") + date("2024-03-06", "") + cell("", "")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = Build("FlatODS", c.script);
    EXPECT_EQ(OdsRows(document), c.rows) << document;
  }
}

// Each cell of a flat ODS document's table rows as "data style|value|text":
// the data style its cell style shows it through ("" for none), its typed
// value as "type=value" ("" for a text cell) and its paragraph.
std::vector<std::vector<std::string>> OdsCellsShownThrough(const std::string& document) {
  const auto attribute = [](const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string();
    const size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
  };
  const auto dataStyleOf = [&](const std::string& style) {
    const size_t at = document.find("<style:style style:name=\"" + style + "\" style:family=\"table-cell\"");
    if (at == std::string::npos) return std::string("?");
    return attribute(document.substr(at, document.find('>', at) - at), "style:data-style-name");
  };
  std::vector<std::vector<std::string>> rows;
  for (size_t row = 0; (row = document.find("<table:table-row ", row)) != std::string::npos; ++row) {
    const size_t rowEnd = document.find("</table:table-row>", row);
    std::vector<std::string> cells;
    for (size_t at = row; (at = document.find("<table:table-cell", at)) < rowEnd; ++at) {
      const std::string tag = document.substr(at, document.find('>', at) - at);
      const size_t end = document.find("</table:table-cell>", at);
      const size_t p = document.find("<text:p>", at);
      const std::string text = p < end ? document.substr(p + 8, document.find("</text:p>", p) - p - 8) : "";
      const std::string type = attribute(tag, "office:value-type");
      const std::string value =
          type.empty() ? "" : type + "=" + attribute(tag, type == "date" ? "office:date-value" : "office:value");
      cells.push_back(dataStyleOf(attribute(tag, "table:style-name")) + "|" + value + "|" + text);
    }
    rows.push_back(cells);
  }
  return rows;
}

// A spreadsheet shows a typed cell through the data style of its cell
// style: dates as day.month.year, integers with grouped digits, a column
// that CELLFORMAT gives a style of its own through it in its body and
// totals. The heads stay plain titles: a number style without a text
// section would show a title as nothing, as it did the head of a
// calculated integer column.
TEST_F(LirnWholeReports, FlatOdsCellsShowTheirValuesThroughDataStylesAndHeadsStayTitles) {
  const std::string money =
      "<number:number-style style:name='money' number:language='ru' number:country='RU'>"
      "<number:number number:decimal-places='2' number:min-integer-digits='1' number:grouping='true'/>"
      "</number:number-style>";
  const std::string document =
      Build("FlatODS",
            "-RepQ \"\" Fields \"Name, Hired d, Salary f\" Vals \"x, 05.03.2020, 50866\" "
            "Vals \"y, 06.03.2010, 1234.5\" "
            "-CellFormat Salary \"XML:money," + money + "\" "
            "-CalcField Years Integer \"Trunc((45658 - ColVal('Hired')) / 365.25)\" "
            "-Cap @.Years \"Years\" -Total Salary Sum -Head -Tail -RepBuild");
  // 45658 is 01.01.2025: 4 and 14 full years after the two dates.
  const std::vector<std::vector<std::string>> shown = OdsCellsShownThrough(document);
  ASSERT_GE(shown.size(), 4u) << document;
  const std::vector<std::vector<std::string>> expected = {
      {"||Name", "||Hired", "||Salary", "||Years"},
      {"||x", "cf0|date=2020-03-05|05.03.2020", "money|float=50866|50866", "cf2|float=4|4"},
      {"||y", "cf0|date=2010-03-06|06.03.2010", "money|float=1234.5|1234.5", "cf2|float=14|14"},
  };
  EXPECT_EQ(std::vector<std::vector<std::string>>(shown.begin(), shown.begin() + 3), expected) << document;
  // The total of the salaries, through the same style.
  bool totalShown = false;
  for (const std::string& cell : shown[3]) totalShown = totalShown || cell == "money|float=52100.5|52100.5";
  EXPECT_TRUE(totalShown) << document;
  // The data styles among the automatic styles: the date picture
  // DD.MM.YYYY, the style the key gave as it gave it, and the integer
  // style: grouped digits, negative numbers red after a "-", a zero as 0.
  const std::string digits =
      "<number:number number:min-integer-digits=\"1\" number:decimal-places=\"0\" "
      "loext:min-decimal-places=\"0\" number:grouping=\"true\"/>";
  const std::string styles[] = {
      "<number:date-style style:name=\"cf0\"><number:day number:style=\"long\" /><number:text>.</number:text>"
      "<number:month number:style=\"long\" /><number:text>.</number:text><number:year number:style=\"long\" />"
      "</number:date-style>\n",
      money + "\n",
      "<number:number-style style:name=\"cf2P\">" + digits + "</number:number-style>\n"
      "<number:number-style style:name=\"cf2N\"><style:text-properties fo:color=\"#FF0000\"/>"
      "<number:text>-</number:text>" + digits + "</number:number-style>\n"
      "<number:number-style style:name=\"cf2Z\"><number:number number:min-integer-digits=\"1\"/>"
      "</number:number-style>\n"
      "<number:text-style style:name=\"cf2\">"
      "<style:map style:condition=\"value()&gt;0\" style:apply-style-name=\"cf2P\"/>"
      "<style:map style:condition=\"value()&lt;0\" style:apply-style-name=\"cf2N\"/>"
      "<style:map style:condition=\"value()=0\" style:apply-style-name=\"cf2Z\"/></number:text-style>\n",
  };
  const size_t automatic = document.find("<office:automatic-styles>");
  const size_t automaticEnd = document.find("</office:automatic-styles>");
  for (const std::string& style : styles) {
    const size_t at = document.find(style, automatic);
    EXPECT_TRUE(at < automaticEnd) << style << "\n" << document;
  }
}

// The columns of a cross-tabulation's cases are copies of its body column:
// a cell format given to the body column shows every case's sums and their
// totals through it.
TEST_F(LirnWholeReports, FlatOdsCrossColumnsTakeTheCellFormatOfTheirBodyColumn) {
  const std::string document =
      Build("FlatODS",
            "-RepQ \"\" Fields \"M, K, S f\" Vals \"01, a, 10\" Vals \"01, b, 2.5\" "
            "Vals \"02, a, 4\" Vals \"02, b, 1234.5\" "
            "-CellFormat S \"XML:money,<number:number-style style:name='money'>"
            "<number:number number:decimal-places='2'/></number:number-style>\" "
            "-KeyFields M -Cross K S -Head -Tail -RepBuild");
  const std::vector<std::vector<std::string>> shown = OdsCellsShownThrough(document);
  // Every row but the heads, from the first month on.
  std::vector<std::vector<std::string>> body;
  for (const auto& row : shown)
    if (!body.empty() || (!row.empty() && row[0] == "||01")) body.push_back(row);
  const std::vector<std::vector<std::string>> expected = {
      {"||01", "money|float=10|10", "money|float=2.5|2.5"},
      {"||02", "money|float=4|4", "money|float=1234.5|1234.5"},
  };
  ASSERT_EQ(body.size(), 3u) << document;
  EXPECT_EQ(std::vector<std::vector<std::string>>(body.begin(), body.begin() + 2), expected) << document;
  const std::vector<std::string>& totals = body[2];
  ASSERT_EQ(totals.size(), 3u) << document;
  EXPECT_EQ(totals[1], "money|float=14|14");
  EXPECT_EQ(totals[2], "money|float=1237|1237");
}

// ---- A job that meets an error ------------------------------------------------------

TEST_F(LirnWholeReports, AJobEndsWithItsErrorAndWaitsForNoKey) {
  std::string notInt;
  try {
    StrToInt("x");
  } catch (const Exception& e) {
    notInt = e.Message();
  }
  ASSERT_FALSE(notInt.empty());
  const std::pair<const char*, std::string> cases[] = {
      // A formula that does not compile.
      {"-RepQ \"\" Fields \"A, B i\" Vals \"x, 1\" -CalcField C INTEGER \"ColVal('B' *\" -RepBuild",
       "Ошибка в формуле"},
      // A number that is none.
      {"-RepQ \"\" Fields \"A, B i\" Vals \"x, 1\" -GroupBy A Max Rows x Hide -RepBuild", notInt},
  };
  for (const auto& [script, error] : cases) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(Run(std::string("-RepFormat HTML -File \"") + Path("bad.html") + "\" " + script));
    // The error is reported, and no pause asks for a key nobody presses.
    EXPECT_TRUE(Said(error)) << Messages();
    EXPECT_FALSE(Said("ПАУЗА")) << Messages();
  }
}

// -RepOpen on a desktop without the program that opens documents: the job
// ends with the opener's error, naming the document, and no box waits for
// a key nobody presses. The document is the one the build wrote, as the
// same build without -RepOpen writes it.
TEST_F(LirnWholeReports, RepOpenWithoutAnOpenerEndsTheJobNamingTheDocument) {
  const std::string saved = LirnOpenProgram();
  LirnOpenProgram() = Path("no opener");
  std::vector<std::string> boxes;
  const TModalHook previous = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  for (const char* format : {"HTML", "Text", "RTF"}) {
    SCOPED_TRACE(format);
    const std::string build = std::string("-RepFormat ") + format + " -File \"";
    const std::string built = Path(std::string("built-") + format);
    EXPECT_TRUE(Run(build + built + "\" " + kThree + "-RepBuild"));
    const std::string file = Path(std::string("opened-") + format);
    EXPECT_FALSE(Run(build + file + "\" " + kThree + "-RepBuild -RepOpen -Mes \"после\""));
    EXPECT_TRUE(Said("Failed to execute \"" + Path("no opener") +
                     "\", error code: 127\r\nДокумент сохранён в файле: " + file))
        << Messages();
    EXPECT_FALSE(Said("после")) << Messages();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_NE(Read(built).find("y"), std::string::npos);
    EXPECT_EQ(Read(file), Read(built));
  }
  SetModalHook(previous);
  LirnOpenProgram() = saved;
}

// The same report printed from a print wizard's page: the error does not
// come as the engine's error; once the run has ended one message says that
// the document could not be opened and where it is.
TEST_F(LirnWholeReports, APrintedReportWithoutAnOpenerSaysWhereTheDocumentIs) {
  const std::string saved = LirnOpenProgram();
  LirnOpenProgram() = Path("no opener");
  struct Box {
    std::string caption, text;
    Integer flags;
    bool runEnded;
  };
  std::vector<Box> boxes;
  const TModalHook previous = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back({request.Caption, request.Text, request.Flags, LirnRunContext == nullptr});
    return Integer{mrOk};
  });
  const std::string file = Path("printed.html");
  const bool result =
      RunLirnPrint("-RepFormat HTML -File \"" + file + "\" " + kThree + "-RepBuild -RepOpen -Mes \"после\"", "Проба");
  SetModalHook(previous);
  LirnOpenProgram() = saved;
  EXPECT_FALSE(result);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Отчет");
  EXPECT_EQ(boxes[0].text, "Не удалось открыть документ программой \"" + Path("no opener") +
                               "\".\r\nДокумент сохранён в файле:\r\n" + file);
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(boxes[0].runEnded);
  EXPECT_NE(Read(file).find(">y<"), std::string::npos) << Read(file);
}

}  // namespace
}  // namespace qel
