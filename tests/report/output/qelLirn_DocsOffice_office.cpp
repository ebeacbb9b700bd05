// Whole documents read back by LibreOffice: Writer reads the RTF reports
// in the code page their head declares, Calc's HTML import reads the cells
// of HTML, cp866 HTML and Excel-HTML, and Calc reads every table of a flat
// ODS document. An office call costs seconds however many files it
// converts, so the documents are written first and each target is one call,
// the calls running side by side with profiles of their own.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/formatsettings.h"
#include "tests/report/output/lirn_road_fixture.h"
#include "tests/report/output/rtf_groups.h"

namespace qel {
namespace {

using test::kRoadGrandTotal;
using test::kRoadRows;
using test::kRoadTotals;
using test::LirnRoadTest;
using test::RoadKeys;

std::string OfficeUtf8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// The office writes file names in UTF-8: read them as the system has them.
std::string OfficeRead(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The CSV filter of Calc: UTF-8, quoted texts, cells as shown.
const char* const kCsvFilter =
    "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'";

bool OfficeFound() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

class LirnDocsOffice : public LirnRoadTest {
protected:
  void SetUp() override {
    if (!OfficeFound()) {
      if (std::getenv("QEL_REQUIRE_OFFICE"))
        GTEST_FAIL() << "soffice is not installed (QEL_REQUIRE_OFFICE is set)";
      GTEST_SKIP() << "soffice is not installed";
    }
    LirnRoadTest::SetUp();
  }

  void Write(const std::string& format, const std::string& file, const std::string& extra = "",
             int rows = 12) {
    ASSERT_TRUE(Run(RoadKeys(format, Path(file), extra, rows))) << file;
  }

  // One office call: a profile of its own, the filter options and the
  // files it converts (a pattern in the test's folder).
  struct Conversion {
    std::string profile;
    std::string options;
    std::string pattern;
  };

  // The shell line of a call converting the named files. Each call writes
  // into a folder of its own: Calc names what it exports of every sheet
  // after the document, and two calls converting documents of one name
  // (hf.htm and hf.fods) side by side lost a sheet now and then when they
  // shared one.
  std::string Call(const Conversion& c, const std::string& files) const {
    return "soffice -env:UserInstallation=file://" + dir_ + "/" + c.profile +
           " --headless --norestore " + c.options + " --outdir '" + dir_ + "/out-" + c.profile +
           "' " + files + " >>'" + dir_ + "/" + c.profile + ".log' 2>&1";
  }

  // Runs the conversions side by side and gathers what they wrote into
  // out/. A document the office left without any output (it now and then
  // drops one under load) is converted once more on its own; one that still
  // has none fails the test with the office's log.
  void Convert(const std::vector<Conversion>& conversions) const {
    std::string calls = "(";
    for (const Conversion& c : conversions) calls += Call(c, "'" + dir_ + "'/" + c.pattern) + " & ";
    ASSERT_EQ(std::system((calls + "wait)").c_str()), 0);
    for (const Conversion& c : conversions) {
      for (const std::string& input : Inputs(c.pattern)) {
        if (!HasOutput(c, input)) {
          std::fprintf(stderr, "the office wrote nothing of %s; once more\n", input.c_str());
          std::system(Call(c, "'" + input + "'").c_str());
        }
        ASSERT_TRUE(HasOutput(c, input)) << input << ":\n" << OfficeRead(dir_ + "/" + c.profile + ".log");
      }
      namespace fs = std::filesystem;
      fs::create_directories(dir_ + "/out");
      for (const fs::directory_entry& file : fs::directory_iterator(dir_ + "/out-" + c.profile))
        fs::rename(file.path(), fs::path(dir_ + "/out") / file.path().filename());
    }
  }

  std::vector<std::string> Inputs(const std::string& pattern) const {
    std::vector<std::string> inputs;
    glob_t found;
    if (glob((dir_ + "/" + pattern).c_str(), 0, nullptr, &found) == 0)
      inputs.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    return inputs;
  }

  // A document's output is named after it: doc.txt, or doc-Sheet.csv for
  // each sheet; none of them empty.
  bool HasOutput(const Conversion& c, const std::string& input) const {
    namespace fs = std::filesystem;
    const std::string stem = fs::path(input).stem().string();
    std::error_code error;
    for (const fs::directory_entry& file : fs::directory_iterator(dir_ + "/out-" + c.profile, error)) {
      const std::string name = file.path().filename().string();
      const bool its = name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
                       (name[stem.size()] == '.' || name[stem.size()] == '-');
      if (its && file.file_size(error) > 0) return true;
    }
    return false;
  }

  // Writer reads the RTF files of the first pattern back as text, Calc the
  // HTML files of the second and the flat ODS files of the third as CSV,
  // the three calls side by side.
  void ReadBack(const std::string& rtf, const std::string& html, const std::string& ods) const {
    const std::string csv = kCsvFilter;
    Convert({{"writer", "--convert-to txt:Text", rtf},
             {"calc", "--infilter='HTML (StarCalc)' --convert-to " + csv, html},
             {"ods", "--convert-to " + csv, ods}});
  }

  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }

  // Every city of the regions, and the region's total, in the text.
  void ExpectRegions(const std::string& text, int from, int to, const std::string& what) {
    for (int region = from; region <= to; ++region) {
      for (const auto& row : kRoadRows) {
        if (std::string(row.region) != kRoadTotals[region].region) continue;
        EXPECT_NE(text.find(OfficeUtf8(row.city)), std::string::npos) << what << ": " << row.city;
      }
      EXPECT_NE(text.find(kRoadTotals[region].amount), std::string::npos) << what;
    }
  }
};

TEST_F(LirnDocsOffice, DocumentsReadBackWithTheirCells) {
  Write("RTF", "road.rtf");
  Write("RTF", "road866.rtf", "-ASCII");
  Write("HTML", "road.htm");
  Write("HTML", "road866.htm", "-ASCII");
  Write("HExcel", "book.htm");
  Write("FlatODS", "sheets.fods", "Break AfterAll \"Sheet:[*Region]\"");
  Write("FlatODS", "workbook.fods", test::kRoadWorkbookLevel, test::kRoadWorkbookRows);
  ASSERT_NO_FATAL_FAILURE(ReadBack("*.rtf", "*.htm", "*.fods"));
  const std::string out = dir_ + "/out/";
  for (const char* name : {"road", "road866"}) {
    const std::string text = OfficeRead(out + name + ".txt");
    ExpectRegions(text, 0, 2, name);
    EXPECT_NE(text.find(OfficeUtf8("Итого:")), std::string::npos) << name;
    EXPECT_NE(text.find(kRoadGrandTotal.amount), std::string::npos) << name;
  }
  for (const char* name : {"road", "road866", "book"}) {
    // Calc names the one sheet of an HTML document.
    const std::string cells = OfficeRead(out + name + "-Sheet1.csv");
    ExpectRegions(cells, 0, 2, name);
    // Every body row lands in four cells of one line, numbers as numbers.
    for (const auto& row : kRoadRows) {
      const std::string line = OfficeUtf8(std::string(row.region) + "," + row.city) + "," +
                               row.amount + "," + row.qty;
      // A line ends after the row's cells, or goes on with empty ones where
      // a wider row elsewhere widened the sheet.
      const bool found = cells.find("\n" + line + ",") != std::string::npos ||
                         cells.find("\n" + line + "\n") != std::string::npos;
      EXPECT_TRUE(found) << name << ": " << line << "\n" << cells;
    }
  }
  // The report's head opens the first table, which has no name of its own.
  for (int region = 0; region < 3; ++region) {
    const std::string table = region == 0 ? "Sheet 1" : kRoadTotals[region].region;
    const std::string sheet = OfficeUtf8("sheets-" + table + ".csv");
    const std::string cells = OfficeRead(out + sheet);
    ExpectRegions(cells, region, region, sheet);
  }
  // The workbook's two sheets: each holds its own region, the region cell
  // merged over its rows (the covered cells are empty), the hidden rows
  // kept, the totals as numbers.
  const char* const workbook[][2] = {
      {"Sheet 1", "Region,City,Amount,Qty\n"
                  "Region: Север,,,\n"
                  "Region,City,Amount,Qty\n"
                  "Север,Архангельск,10.5,1\n"
                  ",Мурманск,20,2\n"
                  ",Сыктывкар,7.25,3\n"
                  ",Воркута,3,1\n"
                  "Итого:,,40.75,7\n"},
      {"Центр", "Region: Центр,,,\n"
                "Region,City,Amount,Qty\n"
                "Центр,Москва,100,10\n"
                ",Тверь,12.5,2\n"
                ",Тула,8,1\n"
                ",Рязань,4.75,3\n"
                "Итого:,,125.25,16\n"
                "Итого:,,166,23\n"},
  };
  for (const auto& [table, cells] : workbook) {
    const std::string sheet = OfficeUtf8("workbook-" + std::string(table) + ".csv");
    EXPECT_EQ(OfficeRead(out + sheet), OfficeUtf8(cells)) << sheet;
  }
}

TEST_F(LirnDocsOffice, SpreadsheetsReadNumbersAsNumbersAndGroupHeadsAsRowsOfTheirOwn) {
  // A flat ODS report with a number and a date column, read back with every
  // text cell quoted: the numbers and dates of the body come unquoted, as
  // values the sheet can count with. The dates are written day first.
  const FormatSettingsScope dates(test::DayFirstDates());
  ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + Path("typed.fods") +
                  "\" -RepQ \"\" Fields \"Name, Sum f, Day d\" Vals \"a, 10.5, 05.03.2024\" "
                  "Vals \"b, 2.25, 06.03.2024\" -Head -RepBuild"));
  // The grouped Excel-HTML and HTML reports: a head row per region above
  // its titles.
  Write("HExcel", "grouped.htm");
  Write("HTML", "groupedplain.htm");
  const std::string quoted =
      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1'";
  const std::string csv = kCsvFilter;
  ASSERT_NO_FATAL_FAILURE(Convert({{"ods", "--convert-to " + quoted, "*.fods"},
                                   {"calc", "--infilter='HTML (StarCalc)' --convert-to " + csv, "*.htm"}}));
  const std::string out = dir_ + "/out/";
  const std::string typed = OfficeRead(out + "typed-Sheet 1.csv");
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < typed.size()) {
    size_t end = typed.find('\n', at);
    if (end == std::string::npos) end = typed.size();
    std::vector<std::string>& cells = rows.emplace_back();
    std::string line = typed.substr(at, end - at);
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
      cells.push_back(line.substr(from, comma - from));
    cells.push_back(line.substr(from));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 3u) << typed;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"\"Name\"", "\"Sum\"", "\"Day\""})) << typed;
  double sum = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 3u) << typed;
    EXPECT_EQ(rows[r][0].front(), '"') << typed;
    EXPECT_NE(rows[r][1].front(), '"') << "a number read back as text: " << typed;
    EXPECT_NE(rows[r][2].front(), '"') << "a date read back as text: " << typed;
    sum += std::stod(rows[r][1]);
  }
  EXPECT_DOUBLE_EQ(sum, 12.75) << typed;
  // Each region's head row is a row of its own, the titles under it, in
  // four columns as every row.
  for (const char* name : {"grouped", "groupedplain"}) {
    const std::string grouped = OfficeRead(out + name + "-Sheet1.csv");
    for (int region = 0; region < 3; ++region) {
      const std::string head = OfficeUtf8("Region: " + std::string(kRoadTotals[region].region)) +
                               ",,,\nRegion,City,Amount,Qty\n";
      EXPECT_NE(grouped.find("\n" + head), std::string::npos) << name << "\n" << grouped;
    }
    for (size_t at = 0; at < grouped.size();) {
      const size_t end = grouped.find('\n', at);
      const std::string line = grouped.substr(at, end - at);
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << name << ": " << line;
      at = end == std::string::npos ? grouped.size() : end + 1;
    }
  }
}

// A spreadsheet shows a date cell as its text shows it: a time stamp with
// its time of day, a midnight as a date, a column whose display format
// names the date alone as a date, one that names the time as a time. The
// Excel workbook shows the texts themselves, as texts. Each text cell is
// quoted in what the office writes.
TEST_F(LirnDocsOffice, SpreadsheetsShowTheTimeOfDayTheTextsShow) {
  const FormatSettingsScope dates(test::DayFirstDates());
  const std::string keys =
      " -RepQ \"\" Fields \"Stamp d, Day d, Clock d\" "
      "Vals \"01.01.2020 00:00:01, 01.01.2020 10:00:00, 01.01.2020 10:30:00\" "
      "Vals \"02.01.2020, 02.01.2020 10:00:00, 02.01.2020 11:45:00\" "
      "-Date Day \"dd.mm.yyyy\" -Date Clock \"hh:nn:ss\" -RepBuild";
  ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + Path("stamps.fods") + "\"" + keys));
  ASSERT_TRUE(Run("-RepFormat HExcel -File \"" + Path("stamps.htm") + "\"" + keys));
  // The cells as shown, each text quoted.
  const std::string shown =
      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false,-1'";
  ASSERT_NO_FATAL_FAILURE(Convert({{"ods", "--convert-to " + shown, "*.fods"},
                                   {"calc", "--infilter='HTML (StarCalc)' --convert-to " + shown, "*.htm"}}));
  // The spreadsheet's cells are dates, shown through their styles; the
  // workbook's are the texts of the dates.
  EXPECT_EQ(OfficeRead(dir_ + "/out/stamps-Sheet 1.csv"),
            "01.01.2020 00:00:01,01.01.2020,10:30:00\n"
            "02.01.2020,02.01.2020,11:45:00\n");
  EXPECT_EQ(OfficeRead(dir_ + "/out/stamps-Sheet1.csv"),
            "\"01.01.2020 00:00:01\",\"01.01.2020\",\"10:30:00\"\n"
            "\"02.01.2020\",\"02.01.2020\",\"11:45:00\"\n");
}

// Well-formed XML, every prefix used declared.
bool ParsesAsXml(const std::string& text) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "doc.fods",
                                    "UTF-8", XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  const bool ok = doc && context->wellFormed && context->nsWellFormed;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

TEST_F(LirnDocsOffice, HostileCellTextsKeepAFlatODSDocumentWellFormed) {
  // Each text is a cell of the body and the value of a group head; the
  // report's tail says it in the author's own words. What XML cannot hold
  // is dropped, the rest reads back as it was.
  struct Hostile {
    const char* text;
    const char* shown;
  } const hostile[] = {
      {"AT&T", "AT&T"},         {"a]]>b", "a]]>b"},     {"v\vtab", "vtab"},
      {"\x01start", "start"},   {"x<y>z", "x<y>z"},     {"end\x1F", "end"},
      {"f\fg", "fg"},           {"&amp;", "&amp;"},
  };
  int number = 0;
  for (const Hostile& h : hostile) {
    const std::string file = "hostile" + std::to_string(++number) + ".fods";
    const std::string text = h.text;
    ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + Path(file) + "\" -RepQ \"\" Fields \"Name, Kind\" Vals \"" +
                    text + ", body\" -GroupBy Name Head -Tail Texts \"tail " + text + "\" \"\" -RepBuild"))
        << file;
    EXPECT_TRUE(ParsesAsXml(OfficeRead(Path(file)))) << file << "\n" << OfficeRead(Path(file));
  }
  const std::string csv = kCsvFilter;
  ASSERT_NO_FATAL_FAILURE(Convert({{"ods", "--convert-to " + csv, "hostile*.fods"}}));
  number = 0;
  for (const Hostile& h : hostile) {
    const std::string sheet = dir_ + "/out/hostile" + std::to_string(++number) + "-Sheet 1.csv";
    const std::string cells = OfficeRead(sheet);
    const std::string shown = h.shown;
    // The head, the body cell and the tail.
    EXPECT_NE(cells.find(shown + ",body"), std::string::npos) << sheet << "\n" << cells;
    EXPECT_NE(cells.find("tail " + shown), std::string::npos) << sheet << "\n" << cells;
    EXPECT_GE(std::count(cells.begin(), cells.end(), '\n'), 3) << sheet << "\n" << cells;
  }
}

// The text of the first element of the name in a flat ODS document (UTF-8),
// or "<none>".
std::string OdsElementText(const std::string& text, const char* name) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.fods", "UTF-8",
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
  std::string found = "<none>";
  std::vector<xmlNode*> nodes = {doc ? xmlDocGetRootElement(doc) : nullptr};
  while (!nodes.empty() && found == "<none>") {
    xmlNode* node = nodes.back();
    nodes.pop_back();
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (std::string(reinterpret_cast<const char*>(node->name)) == name) {
        xmlChar* content = xmlNodeGetContent(node);
        found = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        break;
      }
      nodes.push_back(node->children);
    }
  }
  xmlFreeDoc(doc);
  return found;
}

// The groups of an RTF document close only at its end, escaped braces aside.
bool RtfGroupsCloseAtTheEnd(const std::string& rtf) {
  size_t closed = std::string::npos;
  return test::RtfGroupDepth(rtf, &closed) == 0 && closed != std::string::npos &&
         rtf.find_first_not_of("\r\n", closed + 1) == std::string::npos;
}

// How a CSV cell holding the text starts: quoted, its quotes doubled.
std::string QuotedCsvCell(const std::string& utf8) {
  std::string cell = "\"";
  for (const char c : utf8) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
  return cell;
}

int Occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(LirnDocsOffice, PageHeadersAndFootersOfDataAreTextOfEveryDocument) {
  // One row's name, that would close an RTF group, end the page style of a
  // workbook and open a script, be a page number's code in Excel's header,
  // and switch a flat ODS header to markup, goes into every document's
  // header (read from the row) and footer (a variable the row set), each
  // beside the script's own words.
  const std::string hostile = "}{\\b x}\";}</style><script>&P x<y & z>";
  const std::string written = "}{\\b x}#034;}</style><script>&P x<y & z>";
  struct Document {
    const char* format;
    const char* file;
  } const documents[] = {{"RTF", "hf.rtf"}, {"HExcel", "hf.htm"}, {"FlatODS", "hf.fods"},
                         {"HTML", "hfplain.html"}, {"Text", "hf.txt"}};
  for (const Document& d : documents) {
    ASSERT_TRUE(Run(std::string("-RepFormat ") + d.format + " -File \"" + Path(d.file) +
                    "\" -RepQ \"\" Fields \"Name\" Vals \"" + written +
                    "\" -Def \"V,[*A.Name]\" -Page Header \"Отчёт [*A.Name]\" Footer \"Подвал %V\""
                    " -Width Name 60 -RepBuild"))
        << d.format;
  }
  const std::string rtf = OfficeRead(Path("hf.rtf"));
  EXPECT_TRUE(RtfGroupsCloseAtTheEnd(rtf)) << rtf;
  EXPECT_NE(rtf.find("{\\header Отчёт \\}\\{\\\\b x\\}\";\\}</style><script>&P x<y & z>\\par}"),
            std::string::npos)
      << rtf;
  const std::string book = OfficeRead(Path("hf.htm"));
  EXPECT_EQ(Occurrences(book, "</style>"), 1) << book;
  EXPECT_EQ(Occurrences(book, "<script"), 0) << book;
  EXPECT_NE(book.find("mso-header-data:\"Отчёт }{\\005Cb x}\\0022;}\\003C/style\\003E\\003Cscript"
                      "\\003E&&P x\\003Cy && z\\003E\";"),
            std::string::npos)
      << book;
  EXPECT_NE(book.find("mso-footer-data:\"Подвал }{\\005Cb x}\\0022;"), std::string::npos) << book;
  const std::string ods = OfficeRead(Path("hf.fods"));
  EXPECT_TRUE(ParsesAsXml(ods)) << ods;
  EXPECT_EQ(OdsElementText(ods, "header"), OfficeUtf8("Отчёт " + hostile)) << ods;
  EXPECT_EQ(OdsElementText(ods, "footer"), OfficeUtf8("Подвал " + hostile)) << ods;
  EXPECT_EQ(Occurrences(OfficeRead(Path("hfplain.html")), "<script"), 0);
  EXPECT_NE(OfficeRead(Path("hf.txt")).find(hostile), std::string::npos);
  // Each document reads back whole, its one row the name.
  ASSERT_NO_FATAL_FAILURE(ReadBack("hf.rtf", "hf*.htm*", "hf.fods"));
  const std::string out = dir_ + "/out/";
  const std::string utf8 = OfficeUtf8(hostile);
  EXPECT_NE(OfficeRead(out + "hf.txt").find(utf8), std::string::npos) << OfficeRead(out + "hf.txt");
  // A cell holding a quote is written quoted, the quote doubled (a plain
  // HTML cell keeps a blank after its text).
  const std::string cell = QuotedCsvCell(utf8);
  for (const char* sheet : {"hf-Sheet1.csv", "hfplain-Sheet1.csv", "hf-Sheet 1.csv"})
    EXPECT_NE(OfficeRead(out + sheet).find(cell), std::string::npos) << sheet << "\n"
                                                                   << OfficeRead(out + sheet);
}

TEST_F(LirnDocsOffice, CellFormatsOfDataWriteNoMarkup) {
  // A row's cell format written raw would end an attribute or the page
  // style, or put XML of its own into the document. "\\," is a comma of a
  // row's value.
  const auto report = [this](const char* format, const std::string& file, const std::string& fmt) {
    return Run(std::string("-RepFormat ") + format + " -File \"" + Path(file) +
               "\" -RepQ \"\" Fields \"Name, Num i, Fmt\" Vals \"a, 5, " + fmt +
               "\" -CellFormat Num \"[*A.Fmt]\" -Width Name 10 -RepBuild");
  };
  // An attribute of a number style described by the row.
  ASSERT_TRUE(report("FlatODS", "attr.fods", "FORMAT:FLOAT(leadZero=1#034/><evil a=#034\\,dec=2)"))
      << OfficeRead(Path("attr.fods"));
  const std::string attr = OfficeRead(Path("attr.fods"));
  EXPECT_TRUE(ParsesAsXml(attr)) << attr;
  EXPECT_EQ(Occurrences(attr, "<evil"), 0) << attr;
  // A workbook's number format from the row.
  ASSERT_TRUE(report("HExcel", "fmt.htm", "EXCEL:#034;}</style><script>x</script>"));
  const std::string book = OfficeRead(Path("fmt.htm"));
  EXPECT_EQ(Occurrences(book, "</style>"), 1) << book;
  EXPECT_EQ(Occurrences(book.substr(book.find("</style>")), "<script"), 0) << book;
  // XML of the row's own is refused, and the run says why; the script's
  // own XML is the document's.
  EXPECT_FALSE(report("FlatODS", "xml.fods",
                      "XML:cfx\\,<number:number-style style:name=#034cfx#034><evil/></number:number-style>"));
  std::string said;
  for (const std::string& text : messages_) said += text + "\n";
  EXPECT_TRUE(Said("формат XML ячейки поля Num взят из данных")) << said;
  EXPECT_EQ(Occurrences(OfficeRead(Path("xml.fods")), "<evil"), 0);
  ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + Path("own.fods") +
                  "\" -RepQ \"\" Fields \"Name, Num i\" Vals \"a, 5\" -CellFormat Num "
                  "\"XML:cfo,<number:number-style style:name=#034cfo#034><number:number "
                  "number:decimal-places=#0343#034 number:min-integer-digits=#0341#034/>"
                  "</number:number-style>\" -Width Name 10 -RepBuild"));
  const std::string own = OfficeRead(Path("own.fods"));
  EXPECT_TRUE(ParsesAsXml(own)) << own;
  const std::string csv = "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'";
  ASSERT_NO_FATAL_FAILURE(Convert({{"ods", "--convert-to " + csv, "*.fods"},
                                   {"calc", "--infilter='HTML (StarCalc)' --convert-to " + csv, "fmt.htm"}}));
  const std::string out = dir_ + "/out/";
  // Read as shown: the script's own format shows three decimals.
  EXPECT_NE(OfficeRead(out + "own-Sheet 1.csv").find("a,5.000"), std::string::npos)
      << OfficeRead(out + "own-Sheet 1.csv");
  EXPECT_NE(OfficeRead(out + "attr-Sheet 1.csv").find("a,5"), std::string::npos)
      << OfficeRead(out + "attr-Sheet 1.csv");
  EXPECT_NE(OfficeRead(out + "fmt-Sheet1.csv").find("a,"), std::string::npos)
      << OfficeRead(out + "fmt-Sheet1.csv");
}

// The title element of an HTML document as it reads, its entities resolved.
std::string HtmlTitle(const std::string& html) {
  const size_t open = html.find("<TITLE>");
  const size_t close = html.find("</TITLE>");
  if (open == std::string::npos || close == std::string::npos || close < open) return "<none>";
  std::string title = html.substr(open + 7, close - open - 7);
  for (const auto& [entity, c] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (size_t at; (at = title.find(entity)) != std::string::npos;) title.replace(at, std::string(entity).size(), c);
  return title;
}

// The attribute values of a start tag, as an HTML reader cuts them: none of
// them may hold the document's own markup.
bool StyleAttributesHoldNoQuote(const std::string& html) {
  for (size_t at = html.find("style=\""); at != std::string::npos; at = html.find("style=\"", at + 1)) {
    const size_t end = html.find('"', at + 7);
    if (end == std::string::npos || html.find_first_of("<>", at) < end) return false;
  }
  return true;
}

TEST_F(LirnDocsOffice, TitlesTagsFramesFontsAndFormulasTakeDataAsTextOrRefuseIt) {
  // One row's name, that would end a quoted value, a declaration, a style
  // sheet, a font table entry and an RTF group, and that reads as a format
  // command; a second field holds a plain word, and a third a number.
  const std::string hostile = "x\";}</style><script>[?6*7]'q{\\b}&";
  const std::string written = "x#034;}</style><script>\\[?6*7\\]'q{\\\\b}&";
  const auto report = [&](const char* format, const std::string& file, const std::string& keys,
                          const std::string& name = "") {
    return Run(std::string("-RepFormat ") + format + " -File \"" + Path(file) +
               "\" -RepQ \"\" Fields \"Name, Word, Num i\" Vals \"" + (name.empty() ? written : name) +
               ", red, 5\" -Def \"V,[*A.Name]\" -Def \"W,[*A.Word]\" -Def \"N,[*A.Num]\" " + keys +
               " -Width Name 60 -Width Word 5 -Width Num 3 -RepBuild");
  };
  // Texts: a title is text of the page, in every document.
  for (const auto& [format, file, keys] : {std::tuple{"HTML", "title.html", "-Options Title \"Отчёт %V\""},
                                           {"HExcel", "title.htm", "-Options Title \"Отчёт %V\""},
                                           {"HTML", "tag.html", "-Tag Title = \"Отчёт %V\""},
                                           {"RTF", "title.rtf", "-Options Title \"Отчёт %V\""}}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(report(format, file, keys)) << Messages();
    const std::string doc = OfficeRead(Path(file));
    if (std::string(format) == "RTF") {
      EXPECT_TRUE(RtfGroupsCloseAtTheEnd(doc)) << doc;
      continue;
    }
    EXPECT_EQ(HtmlTitle(doc), "Отчёт " + hostile) << doc;
    EXPECT_EQ(Occurrences(doc, "<script"), 0) << doc;
  }
  // Markup: a tag's attributes and a frame's styles take a plain word from
  // data, and the run stops at anything else, naming the value and where.
  const struct {
    const char* what;
    std::string keys;
    const char* said;
  } refused[] = {
      {"a tag's attributes", "-Tag Body + \"bgcolor=%V\"", "значение переменной V стоит в значении TAG BODY"},
      {"a table's attributes", "-Tag Table + \"bgcolor='%V'\"", "значение переменной V стоит в значении TAG TABLE"},
      {"a frame's styles", "-FrameNo F \"td {color:%V}\" \"<b>рамка</b>\" -Head Frames F \"\"",
       "значение переменной V стоит в стилях рамки F"},
      {"a cell's formula", "-CellFormula Name \"=1+%V\"", "значение переменной V стоит в формуле ячейки поля Name"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(report("HExcel", "refused.htm", r.keys));
    EXPECT_TRUE(Said(r.said)) << Messages();
    EXPECT_EQ(Occurrences(OfficeRead(Path("refused.htm")), "<script"), 0);
  }
  ASSERT_TRUE(report("HTML", "word.html",
                     "-Tag Body + \"bgcolor=%W\" -FrameNo F \"td {color:%W}\" \"<b>рамка</b>\" -Head Frames F \"\""))
      << Messages();
  const std::string word = OfficeRead(Path("word.html"));
  EXPECT_NE(word.find("<BODY LeftMargin=0 TopMargin=0 bgcolor=red>"), std::string::npos) << word;
  EXPECT_NE(word.find("{color:red}"), std::string::npos) << word;
  // A number of data in a formula, and the formula's quotes in its
  // attribute.
  ASSERT_TRUE(report("HExcel", "formula.htm", "-CellFormula Num \"=CONCATENATE(#034n#034;%N)\"")) << Messages();
  EXPECT_NE(OfficeRead(Path("formula.htm")).find("x:fmla=\"=CONCATENATE(&quot;n&quot;;5)\""), std::string::npos)
      << OfficeRead(Path("formula.htm"));
  // Fonts named by data: a column's font, the default font and a style's
  // words, in every document that names fonts.
  const std::string fonts = "-Font Name \"%V\" -DefFont \"%V\" -Head Texts \"[F '%V';шапка]\" \"\"";
  ASSERT_TRUE(report("HTML", "fontplain.html", fonts)) << Messages();
  ASSERT_TRUE(report("HExcel", "font.htm", fonts)) << Messages();
  ASSERT_TRUE(report("RTF", "font.rtf", fonts)) << Messages();
  ASSERT_TRUE(report("FlatODS", "font.fods", fonts)) << Messages();
  for (const char* file : {"fontplain.html", "font.htm"}) {
    const std::string doc = OfficeRead(Path(file));
    EXPECT_EQ(Occurrences(doc, "</style>"), 1) << file << "\n" << doc;
    EXPECT_EQ(Occurrences(doc, "<script"), 0) << file << "\n" << doc;
    EXPECT_TRUE(StyleAttributesHoldNoQuote(doc)) << file << "\n" << doc;
  }
  const std::string rtf = OfficeRead(Path("font.rtf"));
  EXPECT_TRUE(RtfGroupsCloseAtTheEnd(rtf)) << rtf;
  EXPECT_NE(rtf.find("x\"\\'3b\\}</style><script>[?6*7]'q\\{\\\\b\\}&;"), std::string::npos) << rtf;
  EXPECT_TRUE(ParsesAsXml(OfficeRead(Path("font.fods"))));
  // Captions and formats of data are text: their brackets are no commands.
  ASSERT_TRUE(report("HTML", "caption.html", "-Cap Name \"%V\" -Head")) << Messages();
  const std::string caption = OfficeRead(Path("caption.html"));
  EXPECT_EQ(Occurrences(caption, "42"), 0) << caption;
  EXPECT_EQ(Occurrences(caption, "<script"), 0) << caption;
  // A sheet named by data in a workbook's print titles: its apostrophe
  // doubled in the formula's quotes.
  ASSERT_TRUE(report("HExcel", "sheets.htm",
                     "-GroupBy Name Break AfterAll \"Sheet:[*Name]\" -Options ThroughRows \"$1:$1\"", "O'Brien"))
      << Messages();
  EXPECT_NE(OfficeRead(Path("sheets.htm")).find("<x:Formula>='O''Brien'!$1:$1</x:Formula>"), std::string::npos)
      << OfficeRead(Path("sheets.htm"));
  // Each document reads back with its row.
  ASSERT_NO_FATAL_FAILURE(ReadBack("*.rtf", "font*.htm*", "font.fods"));
  const std::string out = dir_ + "/out/";
  const std::string utf8 = OfficeUtf8(hostile);
  EXPECT_NE(OfficeRead(out + "font.txt").find(utf8), std::string::npos) << OfficeRead(out + "font.txt");
  EXPECT_NE(OfficeRead(out + "title.txt").find(utf8), std::string::npos) << OfficeRead(out + "title.txt");
  for (const char* sheet : {"font-Sheet1.csv", "fontplain-Sheet1.csv", "font-Sheet 1.csv"})
    EXPECT_NE(OfficeRead(out + sheet).find(QuotedCsvCell(utf8)), std::string::npos) << sheet << "\n" << OfficeRead(out + sheet);
}

}  // namespace
}  // namespace qel
