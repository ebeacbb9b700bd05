// Reports as their authors write them: small key scripts, data inline, run
// whole through the job entry, the document read back. One or more cases
// for every family of keys: calculated fields and their moments, row
// numbers, packs and pack variables, the actions of MAX, wrapped and
// aligned text cells, the column-number row, typed flat ODS cells, and a
// job that stops on an error.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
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
      // Row numbers stand in front. Over all rows the number is taken with
      // the other calculated fields, before the row itself is counted; over
      // existing rows after the row is counted.
      {"PP over all rows", std::string(kThree) + "-Head -PP 0 ForRows All -RepBuild",
       {"П/п|A|B", "0|x|1", "1|x|2", "2|y|3"}},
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
       Lines({"x   aaa\r\n", "    bbb\r\n", "    ccc\n", "y   z  \n"})},
      {"aligned to the bottom", wrapped + "-Align A Bottom -RepBuild",
       Lines({"    aaa\r\n", "    bbb\r\n", "x   ccc\n", "y   z  \n"})},
      // The column numbers under the titles, a rule under them. A rule's
      // first character marks it; the rest is drawn across the row.
      {"column numbers",
       "-RepQ \"\" Fields \"A, B\" Vals \"x, y\" -Width A 3 -Width B 3 -Head NumCols -RepBuild",
       Lines({"-------\r\n", " A   B \r\n", "-------\n", " 1   2 \r\n", "-------\n",
              "x   y  \n"})},
      {"column numbers with rules of their own",
       "-RepQ \"\" Fields \"A, B\" Vals \"x, y\" -Width A 3 -Width B 3 "
       "-Head NumCols NCSeps \"-=\" \"\" -RepBuild",
       Lines({"-------\r\n", " A   B \r\n", "-------\n", "=======\r\n", " 1   2 \n",
              "x   y  \n"})},
      // A text report cannot hide: the rows past MAX go.
      {"MAX DelIfCantHide deletes in text",
       std::string(kFour) + "-Width A 1 -Width B 1 -GroupBy A Max Rows 2 DelIfCantHide -RepBuild",
       Lines({"x 1\n", "x 2\n"})},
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

}  // namespace
}  // namespace qel
