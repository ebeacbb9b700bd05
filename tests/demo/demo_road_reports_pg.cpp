// The demo prints: the staff window's print wizard writes the staff by
// department in each of the five document types, the journal's wizard
// writes the sums of each kind per month of a period, the dialog remembers
// its last entries across a restart of the program, the progress window's
// break button leaves no document, and the administrator runs the stored
// report scripts in the job window of the node "Отчёты". Where LibreOffice
// is installed the road reads the documents back through it (with
// QEL_REQUIRE_OFFICE set, its absence fails the road); the documents and
// the pictures of their first pages stay in the pictures folder.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "forms/qelgridfr.h"
#include "forms/qelmemo.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "report/job/qeljobfr.h"
#include "tests/demo/demo_reports.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qel {
namespace {

using namespace demoroad;

// Money as the reports print it: a blank between thousands, a comma before
// the kopecks.
std::string RussianMoney(const std::string& number) {
  const std::size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  const std::string cents = point == std::string::npos ? "00" : (number.substr(point + 1) + "00").substr(0, 2);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), " ");
  return whole + "," + cents;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
    cells.push_back(row.substr(start, bar - start));
  cells.push_back(row.substr(start));
  return cells;
}

// The name a staff document is kept under in the pictures folder, with the
// extension the office opens it by: the Excel workbook written as HTML is
// read by Calc's HTML import.
std::string OfficeCopyName(const std::string& word) {
  if (word == "HExcel") return "staff-excel.htm";
  if (word == "HTML") return "staff-html.htm";
  if (word == "RTF") return "staff-rtf.rtf";
  if (word == "FlatODS") return "staff-ods.fods";
  return "staff.txt";
}

bool OfficeFound() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

std::string ReadOfficeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The numbers of each line of a converted document: its cells are cut at
// tabs, semicolons and runs of blanks; a cell is a number when, without its
// quotes and the blanks between thousands, it reads as one with a point or
// a comma before the fraction.
std::vector<std::vector<double>> NumberRows(std::string text) {
  for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) text.replace(at, 2, " ");
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<double> numbers;
    std::string cell;
    auto take = [&] {
      std::string digits;
      for (char c : cell)
        if (c != '"' && c != ' ' && c != '\r') digits += c == ',' ? '.' : c;
      char* end = nullptr;
      const double value = digits.empty() ? 0 : std::strtod(digits.c_str(), &end);
      if (!digits.empty() && end && *end == '\0' && std::isdigit(static_cast<unsigned char>(digits.back())))
        numbers.push_back(value);
      cell.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const bool wideGap = c == ' ' && i + 1 < line.size() && line[i + 1] == ' ';
      if (c == '\t' || c == ';' || wideGap) {
        take();
        while (i + 1 < line.size() && line[i + 1] == ' ') ++i;
      } else {
        cell += c;
      }
    }
    take();
    rows.push_back(std::move(numbers));
  }
  return rows;
}

// Writer's text of a document puts each cell of a table row on a line of its
// own, an empty cell an empty line: the cells of a tail row, from its
// "Итого:" on, are joined into one line again.
std::string JoinTailCells(const std::string& text, int cellsPerRow) {
  std::string joined;
  int tailCellsLeft = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(Cp1251ToUtf8("Итого:"), 0) == 0) tailCellsLeft = cellsPerRow;
    if (tailCellsLeft > 0) --tailCellsLeft;
    joined += line + (tailCellsLeft > 0 ? "\t" : "\n");
  }
  return joined;
}

bool Near(double a, double b) { return std::fabs(a - b) < 0.005; }

// A converted document's text with the office's non-breaking blanks as
// plain ones.
std::string ShownText(const std::string& path) {
  std::string text = ReadOfficeFile(path);
  for (const char* blank : {"\xC2\xA0", "\xE2\x80\xAF"})
    for (std::size_t at; (at = text.find(blank)) != std::string::npos;)
      text.replace(at, std::string(blank).size(), " ");
  return text;
}

// The staff spreadsheet as the office shows it, its cells cut at ";": the
// column heads, each department's and the grand salary total, and one
// employee's hire date and salary, as the server gives them.
void ExpectOdsShownAsPrinted(const DemoRoadDatabase& database, const std::string& shown,
                             const std::vector<std::string>& departments, const std::string& grandSum) {
  const std::string heads = Cp1251ToUtf8("Отдел;Фамилия и имя;Должность;Принят;Оклад, руб.;Стаж, лет");
  EXPECT_EQ(shown.rfind(heads + "\n", 0), 0u) << shown;
  for (const std::string& row : departments) {
    const std::string sum = RussianMoney(Cells(row)[2]);
    EXPECT_NE(shown.find(";" + sum), std::string::npos) << sum << "\n" << shown;
  }
  EXPECT_NE(shown.find(";" + RussianMoney(grandSum)), std::string::npos) << RussianMoney(grandSum);
  const std::vector<std::string> first = Cells(database.Scalar(
      "SELECT name || '|' || to_char(hiredate, 'DD.MM.YYYY') || '|' || salary FROM staff_v "
      "WHERE active ORDER BY deptname, name LIMIT 1"));
  ASSERT_EQ(first.size(), 3u);
  const std::string line = ";" + Cp1251ToUtf8(first[0]) + ";";
  const std::size_t at = shown.find(line);
  ASSERT_NE(at, std::string::npos) << line << "\n" << shown;
  const std::string employee = shown.substr(at, shown.find('\n', at) - at);
  EXPECT_NE(employee.find(";" + first[1] + ";" + RussianMoney(first[2]) + ";"), std::string::npos) << employee;
}

// Whether a line holds all the numbers.
bool LineHolds(const std::vector<std::vector<double>>& rows, std::initializer_list<double> wanted) {
  for (const auto& row : rows) {
    bool all = true;
    for (double number : wanted)
      all = all && std::any_of(row.begin(), row.end(), [number](double x) { return Near(x, number); });
    if (all) return true;
  }
  return false;
}

// Rows of a query on the server, each cell joined by "|".
std::vector<std::string> ServerRows(const DemoRoadDatabase& database, const std::string& sql) {
  std::vector<std::string> rows;
  std::istringstream lines(database.Scalar("SELECT string_agg(r, E'\\n') FROM (" + sql + ") q(r)"));
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The folders the road keeps its documents and settings in, and the
// search path without a desktop opener.
struct TReportRoadEnv {
  std::string pictures = DemoRoadPictureFolder();
  std::string runtime = pictures + "/reports-runtime";
  std::string config = pictures + "/reports-config";
  std::string noOpener = pictures + "/reports-bin";
  TReportRoadEnv() {
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(noOpener);
  }
};

// A road of the reports' own: the road's folders as the runtime and
// configuration folders, and no desktop opener on the search path.
struct TReportRoadStart : DemoRoadStart {
  explicit TReportRoadStart(const std::string& login) : DemoRoadStart(login) {}
  TReportRoadEnv env;
  TDemoEnvSetting runtime{"XDG_RUNTIME_DIR", env.runtime};
  TDemoEnvSetting config{"XDG_CONFIG_HOME", env.config};
  TDemoEnvSetting path{"PATH", env.noOpener};
};

// Logs in as the user and opens the node; answers the tree window.
TClientForm* OpenNode(TBrowForm* window, Integer node) {
  SimulateClick(window->OKBtn);
  Application->ProcessMessages();
  window->SetWindowState(wsNormal);
  window->SetBounds(0, 0, 1280, 1000);
  Application->ProcessMessages();
  if (window->PageControl->PageCount() < 1) return nullptr;
  TTabSheet* tab = window->PageControl->Pages(0);
  auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  if (!frame) return nullptr;
  EXPECT_TRUE(DemoGoToNode(frame, node));
  Application->ProcessMessages();
  return frame;
}

// The program's windows go at the end of a start, whatever ended it, while
// the units they use are still up.
struct TProgramRun {
  TUnitsScope units;
  ~TProgramRun() { Application->DestroyComponents(); }
};

// The road looks at the screen at every record the build writes, where a
// click on the progress window gets through: the build waits there for the
// look, however fast it runs.
struct TProgressWatch {
  TProgressWatch() {
    DemoWatchBuildRecords([this] {
      if (hook) hook->WatchProgress();
    });
  }
  ~TProgressWatch() { DemoWatchBuildRecords({}); }
  TProgressWatch(const TProgressWatch&) = delete;
  TProgressWatch& operator=(const TProgressWatch&) = delete;
  TDemoReportHook* hook = nullptr;
};

TEST(DemoRoad, TheUserPrintsTheStaffAndTheJournalInEveryDocumentType) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  TReportRoadEnv env;
  TDemoEnvSetting runtime("XDG_RUNTIME_DIR", env.runtime);
  TDemoEnvSetting config("XDG_CONFIG_HOME", env.config);
  const std::string folder = DemoReportFolder(env.runtime);
  const char* systemPath = std::getenv("PATH");
  const std::string officePath = systemPath ? systemPath : "/usr/bin:/bin";
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});

  // The department totals on the server: name, count, salary sum.
  const std::vector<std::string> departments =
      ServerRows(database,
                 "SELECT deptname || '|' || count(*) || '|' || sum(salary) FROM staff_v WHERE active "
                 "GROUP BY deptname ORDER BY deptname");
  const std::string grandCount = database.Scalar("SELECT count(*) FROM staff WHERE active");
  const std::string grandSum = database.Scalar("SELECT sum(salary) FROM staff WHERE active");
  ASSERT_EQ(departments.size(), 6u);

  TDemoReportHook hook(env.pictures, "");
  const TModalHook previousHook = SetModalHook([&hook](TModalRequest& request) { return hook.Answer(request); });
  {
    TDemoEnvSetting path("PATH", env.noOpener);
    TProgramRun program;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = OpenNode(window, 131110);
    ASSERT_NE(frame, nullptr);

    // Each type in turn, the working staff only: the dialog starts with the
    // type chosen the time before.
    std::string lastWord;
    for (const TDemoDocType& type : kDemoDocTypes) {
      TDemoReportRun run;
      run.inDialog = [&type](TComponent* dialog) {
        DemoDialogChoose(dialog, "Fmt", type.item);
        DemoDialogCheck(dialog, "OnlyActive", true);
        return false;
      };
      TDemoReportHook pictured(env.pictures, std::string("8-staff-") + type.word);
      TDemoReportHook& used = type.item == 0 ? pictured : hook;
      used.run = nullptr;
      const TModalHook inner = SetModalHook([&used](TModalRequest& request) { return used.Answer(request); });
      DemoPrint(frame, "Печать сотрудников по отделам", used, run);
      SetModalHook(inner);
      EXPECT_EQ(run.pages, 1) << type.word;
      EXPECT_EQ(run.dialogs, 1) << type.word;
      EXPECT_TRUE(run.boxes.empty()) << type.word << ": " << run.boxes.front();
      if (!lastWord.empty()) {
        EXPECT_EQ(run.started["Fmt"], lastWord) << type.word;
      }
      lastWord = type.word;
      // The message names the document, written in the report folder.
      ASSERT_FALSE(run.document.empty()) << type.word;
      EXPECT_EQ(ExtractFilePath(run.document), folder + "/") << run.document;
      EXPECT_EQ(ExtractFileExt(run.document), std::string(".") + type.ext) << run.document;
      ASSERT_TRUE(std::filesystem::exists(run.document)) << run.document;
      {
        // Every line of the document ends alike: with CR LF in the text
        // document, with a line feed in every other.
        const std::string saved = ReadDemoRoadFile(run.document);
        const auto count = [&saved](char c) { return std::count(saved.begin(), saved.end(), c); };
        std::ptrdiff_t pairs = 0;
        for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2)) ++pairs;
        const bool text = std::string(type.word) == "Text";
        EXPECT_GT(count('\n'), 10) << type.word;
        EXPECT_EQ(count('\r'), text ? count('\n') : 0) << type.word;
        EXPECT_EQ(pairs, text ? count('\n') : 0) << type.word;
      }
      std::filesystem::copy_file(run.document, env.pictures + "/" + OfficeCopyName(type.word),
                                 std::filesystem::copy_options::overwrite_existing);
      if (std::string(type.word) == "Text") {
        // The text document: every department's count and sum, and the
        // grand totals, in the Russian money format.
        const std::string text = Cp1251ToUtf8(ReadDemoRoadFile(run.document));
        for (const std::string& row : departments) {
          const std::vector<std::string> cells = Cells(row);
          EXPECT_NE(text.find(Cp1251ToUtf8(cells[0])), std::string::npos) << cells[0] << "\n" << text;
          EXPECT_NE(text.find(RussianMoney(cells[2])), std::string::npos) << RussianMoney(cells[2]) << "\n" << text;
        }
        EXPECT_NE(text.find(RussianMoney(grandSum)), std::string::npos) << RussianMoney(grandSum) << "\n" << text;
        EXPECT_NE(text.find(grandCount), std::string::npos);
      }
    }

    // The departments' captions are drawn as the rest of the table is, black
    // on white, not in colours of their own that could hide them.
    {
      const std::string html = ReadDemoRoadFile(env.pictures + "/" + OfficeCopyName("HTML"));
      const size_t shown = html.find(">" + std::string("Отдел:&nbsp;") + Cells(departments.front())[0]);
      ASSERT_NE(shown, std::string::npos) << Cp1251ToUtf8(html);
      const size_t name = html.rfind("<td class=", shown) + 10;
      const std::string style = html.substr(name, html.find_first_of(" >", name) - name);
      const size_t rule = html.find("." + style + "{");
      ASSERT_NE(rule, std::string::npos) << style;
      const std::string css = html.substr(rule, html.find('}', rule) - rule);
      EXPECT_NE(css.find("color:#000000;background:#FFFFFF;"), std::string::npos) << css;
    }

    // The documents read back by the office: Writer reads the RTF, Calc the
    // two HTML documents and the flat ODS; each department's count and
    // salary sum, and the grand totals, are numbers of one row. Each
    // document is also turned into a picture of its first page.
    TDemoEnvSetting withOffice("PATH", officePath);
    if (!OfficeFound()) {
      if (std::getenv("QEL_REQUIRE_OFFICE")) ADD_FAILURE() << "soffice is not installed (QEL_REQUIRE_OFFICE is set)";
      else std::cout << "soffice is not installed: the documents are not read back\n";
    } else {
      const std::string out = env.pictures + "/office";
      std::filesystem::remove_all(out);
      auto call = [&](const std::string& profile, const std::string& options, const std::string& files) {
        return "soffice -env:UserInstallation=file://" + env.pictures + "/office-" + profile +
               " --headless --norestore " + options + " --outdir '" + out + "' " + files + " >'" + env.pictures +
               "/office-" + profile + ".log' 2>&1 &";
      };
      const std::string at = "'" + env.pictures + "/";
      const std::string csv = "'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1'";
      // The spreadsheet's cells as the office shows them, through their formats.
      const std::string shownCsv = "'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,-1'";
      const std::string calls =
          "(" + call("writer", "--convert-to txt:Text", at + "staff-rtf.rtf'") +
          call("calc", "--infilter='HTML (StarCalc)' --convert-to " + csv,
               at + "staff-excel.htm' " + at + "staff-html.htm'") +
          call("ods", "--convert-to " + shownCsv, at + "staff-ods.fods'") +
          call("pdf", "--convert-to pdf", at + "staff-rtf.rtf' " + at + "staff-ods.fods'") +
          call("pdfhtml", "--infilter='HTML (StarCalc)' --convert-to pdf",
               at + "staff-excel.htm' " + at + "staff-html.htm'") +
          " wait)";
      ASSERT_EQ(std::system(calls.c_str()), 0);
      // What the office made of each document, found by the document's name
      // (Calc names the text of a sheet after the sheet).
      for (const char* base : {"staff-rtf", "staff-excel", "staff-html", "staff-ods"}) {
        std::string path;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
          const std::string name = entry.path().filename().string();
          const std::string ext = entry.path().extension().string();
          if (name.rfind(base, 0) == 0 && (ext == ".csv" || ext == ".txt")) path = entry.path().string();
        }
        ASSERT_FALSE(path.empty()) << base << " was not read back (" << out << ")";
        const auto rows = NumberRows(JoinTailCells(ReadOfficeFile(path), 6));
        for (const std::string& row : departments) {
          const std::vector<std::string> cells = Cells(row);
          EXPECT_TRUE(LineHolds(rows, {std::stod(cells[1]), std::stod(cells[2])}))
              << path << ": " << Cp1251ToUtf8(cells[0]) << " " << cells[1] << " " << cells[2];
        }
        EXPECT_TRUE(LineHolds(rows, {std::stod(grandCount), std::stod(grandSum)})) << path;
        // Each department opens with its caption on a line of its own.
        const std::string shown = "\n" + ShownText(path);
        for (const std::string& row : departments) {
          const std::string caption = Cp1251ToUtf8("Отдел: " + Cells(row)[0]);
          EXPECT_NE(shown.find("\n" + caption), std::string::npos) << path << ": " << caption;
        }
      }
      // The spreadsheet reads as the other documents do: the heads of all
      // six columns, the calculated one's too, dates as day.month.year and
      // money with a blank between thousands and a comma before kopecks.
      ExpectOdsShownAsPrinted(database, ShownText(out + "/staff-ods-Sheet 1.csv"), departments, grandSum);
      // The pages as the office prints them, and their pictures where
      // Ghostscript can draw them, for the eye.
      for (const char* base : {"staff-rtf", "staff-ods", "staff-excel", "staff-html"}) {
        const std::string pdf = out + "/" + base + ".pdf";
        EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
        const std::string draw = "command -v gs >/dev/null 2>&1 && gs -q -sDEVICE=png16m -r72 -dFirstPage=1 "
                                 "-dLastPage=1 -o '" + env.pictures + "/11-" + base + ".png' '" + pdf + "' >/dev/null 2>&1";
        if (std::system(draw.c_str()) != 0) std::cout << "no picture of " << pdf << "\n";
      }
    }

    // The journal of 2022 as text: the period typed into the dialog, the
    // progress window shown while it builds.
    EXPECT_TRUE(DemoGoToNode(frame, 131112));
    Application->ProcessMessages();
    TProgressWatch watch;
    {
      TDemoReportHook pictured(env.pictures, "9-journal");
      watch.hook = &pictured;
      const TModalHook inner = SetModalHook([&pictured](TModalRequest& request) { return pictured.Answer(request); });
      TDemoReportRun run;
      run.inDialog = [](TComponent* dialog) {
        DemoDialogType(dialog, "DateFrom", "01.01.2022");
        DemoDialogType(dialog, "DateTo", "31.12.2022");
        DemoDialogChoose(dialog, "Fmt", 4);
        return false;
      };
      DemoPrint(frame, "Печать журнала операций по месяцам", pictured, run);
      SetModalHook(inner);
      watch.hook = nullptr;
      EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
      EXPECT_EQ(run.progressWindows, 1);
      ASSERT_FALSE(run.document.empty());
      // No program opens documents here: the wizard says so after the run,
      // and where the document is.
      EXPECT_EQ(run.documentBox, "Не удалось открыть документ программой \"xdg-open\".\r\nДокумент сохранён в файле:\r\n" +
                                     Utf8ToCp1251(run.document));
      std::filesystem::copy_file(run.document, env.pictures + "/journal.txt",
                                 std::filesystem::copy_options::overwrite_existing);
      // Each month's sum of each kind, as the server adds them up.
      const std::string text = Cp1251ToUtf8(ReadDemoRoadFile(run.document));
      const std::vector<std::string> sums = ServerRows(
          database,
          "SELECT month || '|' || kind || '|' || sum(amount) FROM (SELECT to_char(opdate, 'YYYY-MM') AS month, "
          "kind, amount FROM operations WHERE opdate BETWEEN '2022-01-01' AND '2022-12-31') o "
          "GROUP BY month, kind ORDER BY month, kind");
      ASSERT_EQ(sums.size(), 48u);
      for (const std::string& row : sums) {
        const std::vector<std::string> cells = Cells(row);
        const std::size_t line = text.find(cells[0]);
        ASSERT_NE(line, std::string::npos) << cells[0] << "\n" << text;
        const std::string monthLine = text.substr(line, text.find('\n', line) - line);
        EXPECT_NE(monthLine.find(RussianMoney(cells[2])), std::string::npos) << row << "\n" << monthLine;
      }
      EXPECT_EQ(text.find("2021-12"), std::string::npos);
      EXPECT_EQ(text.find("2023-01"), std::string::npos);
    }

    // The same journal as a spreadsheet: its sums are numbers shown as
    // Russian money, the month's kinds in their columns as in the text.
    {
      TDemoReportRun run;
      run.inDialog = [](TComponent* dialog) {
        DemoDialogChoose(dialog, "Fmt", 3);
        return false;
      };
      DemoPrint(frame, "Печать журнала операций по месяцам", hook, run);
      EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
      ASSERT_FALSE(run.document.empty());
      EXPECT_EQ(run.started["DateFrom"], "01.01.2022");
      const std::string journal = env.pictures + "/journal-ods.fods";
      std::filesystem::copy_file(run.document, journal, std::filesystem::copy_options::overwrite_existing);
      TDemoEnvSetting withOffice("PATH", officePath);
      if (OfficeFound()) {
        const std::string out = env.pictures + "/office-journal";
        std::filesystem::remove_all(out);
        const std::string convert =
            "soffice -env:UserInstallation=file://" + env.pictures + "/office-journal-profile --headless "
            "--norestore --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,-1' "
            "--outdir '" + out + "' '" + journal + "' >'" + env.pictures + "/office-journal.log' 2>&1";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        std::string path;
        for (const auto& entry : std::filesystem::directory_iterator(out)) path = entry.path().string();
        const std::string shown = ShownText(path);
        for (const std::string& row : ServerRows(
                 database,
                 "SELECT month || '|' || kind || '|' || sum(amount) FROM (SELECT to_char(opdate, 'YYYY-MM') "
                 "AS month, kind, amount FROM operations WHERE opdate BETWEEN '2022-01-01' AND '2022-12-31') o "
                 "GROUP BY month, kind ORDER BY month, kind")) {
          const std::vector<std::string> cells = Cells(row);
          const std::size_t line = shown.find(cells[0] + ";");
          ASSERT_NE(line, std::string::npos) << cells[0] << "\n" << shown;
          const std::string monthLine = shown.substr(line, shown.find('\n', line) - line);
          EXPECT_NE(monthLine.find(";" + RussianMoney(cells[2])), std::string::npos) << row << "\n" << monthLine;
        }
      }
    }

    // The break button of the progress window: the build stops and leaves
    // no document in the report folder.
    {
      const std::set<std::string> before = DemoReportFiles(folder);
      TDemoReportRun run;
      run.breakBuild = true;
      watch.hook = &hook;
      DemoPrint(frame, "Печать журнала операций по месяцам", hook, run);
      watch.hook = nullptr;
      EXPECT_EQ(run.progressWindows, 1);
      EXPECT_TRUE(run.document.empty()) << run.document;
      EXPECT_EQ(DemoReportFiles(folder), before);
      // The dialog remembered the period typed the time before.
      EXPECT_EQ(run.started["DateFrom"], "01.01.2022");
      EXPECT_EQ(run.started["DateTo"], "31.12.2022");
    }

    // A period whose start is after its end: the dialog names the fault and
    // its forward button cannot be pressed until the dates are put right;
    // the window closed as it stands runs no report.
    {
      const std::set<std::string> before = DemoReportFiles(folder);
      TDemoReportRun run;
      struct TSeen {
        std::string check;
        bool forward = true;
      };
      std::vector<TSeen> seen;
      run.inDialog = [&seen](TComponent* dialog) {
        const auto look = [&seen, dialog] {
          seen.push_back({DemoDialogText(dialog, "PeriodCheck"), DemoDialogForwardEnabled(dialog)});
        };
        look();
        DemoDialogType(dialog, "DateFrom", "31.12.2023");
        DemoDialogType(dialog, "DateTo", "01.01.2023");
        look();
        DemoDialogType(dialog, "DateTo", "31.12.2023");
        look();
        DemoDialogType(dialog, "DateFrom", "01.01.2024");
        look();
        return false;
      };
      DemoPrint(frame, "Печать журнала операций по месяцам", hook, run);
      ASSERT_EQ(seen.size(), 4u);
      const std::string fault = "Дата «С» позже даты «По»";
      EXPECT_EQ(seen[0].check, "");
      EXPECT_TRUE(seen[0].forward);
      EXPECT_EQ(seen[1].check, fault);
      EXPECT_FALSE(seen[1].forward);
      EXPECT_EQ(seen[2].check, "");
      EXPECT_TRUE(seen[2].forward);
      EXPECT_EQ(seen[3].check, fault);
      EXPECT_FALSE(seen[3].forward);
      EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
      EXPECT_TRUE(run.document.empty()) << run.document;
      EXPECT_EQ(DemoReportFiles(folder), before);
    }
  }
  DemoRoadCloseConnections();

  // A new start of the program: the staff dialog starts with the last type
  // and mark, the journal's with the last period.
  {
    TDemoEnvSetting path("PATH", env.noOpener);
    TProgramRun program;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = OpenNode(window, 131110);
    ASSERT_NE(frame, nullptr);
    TDemoReportRun run;
    DemoPrint(frame, "Печать сотрудников по отделам", hook, run);
    EXPECT_EQ(run.started["Fmt"], "Text");
    EXPECT_EQ(run.started["OnlyActive"], "1");
    EXPECT_FALSE(run.document.empty());
  }
  DemoRoadCloseConnections();
  SetModalHook(previousHook);
}

TEST(DemoRoad, TheAdministratorEditsAndRunsReportScriptsInTheJobWindow) {
  QEL_NEED_PG();
  TReportRoadStart start("demoadmin/demoadmin");
  const DemoRoadDatabase& database = start.database;
  const TReportRoadEnv& env = start.env;
  const std::string folder = DemoReportFolder(env.runtime);
  std::vector<std::string> boxes;
  bool dialogKeys = false;  // the dialog goes on by its key, not its button
  TBrowForm* mainWindow = nullptr;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    // The staff report's dialog goes on as it starts.
    if (DemoIsReportDialog(request.Subject)) {
      if (dialogKeys) {
        // The keys of the main window behind stay there: Ctrl+F4 in the
        // dialog closes no window under the running job.
        DemoDialogPress(VK_F4, {ssCtrl});
        if (mainWindow->PageControl->PageCount() != 1) boxes.push_back("Ctrl+F4 closed the window behind the dialog");
        DemoDialogPress(VK_RETURN, {ssCtrl});
      }
      if (auto* dialog = ClassOrNil<TCustomForm>(request.Subject); dialog && dialog->ModalResult() == mrNone) {
        if (dialogKeys) boxes.push_back("Ctrl+Enter left the dialog open");
        DemoDialogForward(request.Subject);
      }
      return Integer{0};
    }
    boxes.push_back(request.Caption + ": " + request.Text);
    // "Выполнить задание ...?" is answered Yes.
    return Integer{request.Text.rfind("Выполнить задание", 0) == 0 ? mrYes : mrOk};
  });
  {
    TProgramRun program;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    mainWindow = window;
    TClientForm* frame = OpenNode(window, 131190);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(TreeDM->AppliedIDs().PanelScriptID, "..Отчёты");
    TSplitterPanel* panel = TreeDM->SplitterPanel();
    ASSERT_NE(panel, nullptr);
    auto* job = ClassOrNil<TJobFrame>(panel->FindComponent("JobFrame"));
    auto* list = ClassOrNil<TGridFrame>(panel->FindComponent("RepGridFrame"));
    ASSERT_TRUE(job && list);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    TDataSet* reports = list->DBGrid->DataSource()->DataSet();
    ASSERT_EQ(reports->RecordCount(), 4);
    // The job text follows the list: the staff report's script first.
    ASSERT_NE(job->JobText(), nullptr);
    EXPECT_EQ(GetDataSetListID(job->JobText()), "поле_текст");
    EXPECT_NE(job->JobDBMemo->Text().find("-GroupBy deptname"), std::string::npos) << job->JobDBMemo->Text();
    ASSERT_TRUE(DemoRoadStepShows(env.pictures, "10-job-window", window, job->JobDBMemo));
    // The frame's commands shown as pictures alone name themselves in hints.
    int pictured = 0;
    for (int i = 0; i < frame->RightToolBar->ButtonCount(); ++i) {
      TToolButton* button = frame->RightToolBar->Buttons(i);
      auto* action = dynamic_cast<TCustomAction*>(button->Action());
      if (!button->Visible() || !button->Caption().empty()) continue;
      ++pictured;
      ASSERT_NE(action, nullptr) << i;
      EXPECT_EQ(ShownHint(button), action->Hint()) << action->Caption();
    }
    EXPECT_EQ(pictured, 2) << "\"Сохранить сценарий\" and \"Отменить изменения в сценарии\"";

    // An edit of the script, saved from the window's "Операции" menu, is on
    // the server: the line typed at its end, the rest as it was.
    const auto withoutCr = [](std::string text) {
      std::erase(text, '\r');
      return text;
    };
    const std::string original = withoutCr(database.Scalar("SELECT script FROM reports WHERE id = 1"));
    job->JobDBMemo->SetFocus();
    SimulateKey(VK_END, {ssCtrl}, 0, job->JobDBMemo);
    SimulateKey(VK_RETURN, {}, '\r', job->JobDBMemo);
    SimulateText("// Проверено администратором", job->JobDBMemo);
    EXPECT_NE(job->JobDBMemo->Text().find("// Проверено администратором"), std::string::npos);
    EXPECT_TRUE(DemoPickFromToolButton(frame->MainMenuTB, {"Операции", "Сохранить сценарий"}, TMenuPick::Keys));
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(withoutCr(database.Scalar("SELECT script FROM reports WHERE id = 1")),
              original + "\n// Проверено администратором");

    // The staff report's "-Cap post" misspelt by keys as "-Capx post" and
    // saved: the run goes past the unknown words (the key and its two
    // arguments), builds the document without that caption and writes it;
    // the box names each unknown word and says the run ended with errors,
    // and the next box where the document is, as no program opens it.
    {
      const std::string script = job->JobDBMemo->Text();
      const std::size_t at = script.find("-Cap post");
      ASSERT_NE(at, std::string::npos) << script;
      const long line = std::count(script.begin(), script.begin() + static_cast<long>(at), '\n');
      job->JobDBMemo->SetFocus();
      SimulateKey(VK_HOME, {ssCtrl}, 0, job->JobDBMemo);
      for (long i = 0; i < line; ++i) SimulateKey(VK_DOWN, {}, 0, job->JobDBMemo);
      SimulateKey(VK_HOME, {}, 0, job->JobDBMemo);
      for (int i = 0; i < 4; ++i) SimulateKey(VK_RIGHT, {}, 0, job->JobDBMemo);
      SimulateText("x", job->JobDBMemo);
      ASSERT_NE(job->JobDBMemo->Text().find("-Capx post \"Должность\""), std::string::npos) << job->JobDBMemo->Text();
      // Saved and run with the keys the window's "Операции" menu shows for
      // them, pressed in the memo; the report's dialog goes on with Ctrl+Enter.
      SimulateKey('S', {ssCtrl}, 0, job->JobDBMemo);
      Application->ProcessMessages();
      EXPECT_NE(database.Scalar("SELECT script FROM reports WHERE id = 1").find("-Capx post"), std::string::npos);
      const std::set<std::string> before = DemoReportFiles(folder);
      boxes.clear();
      dialogKeys = true;
      SimulateKey('R', {ssCtrl}, 0, job->JobDBMemo);
      Application->ProcessMessages();
      dialogKeys = false;
      std::set<std::string> written = DemoReportFiles(folder);
      for (const std::string& old : before) written.erase(old);
      ASSERT_EQ(written.size(), 1u);
      const std::string document = *written.begin();
      const std::string unknown = "Неизвестный ключ ";
      EXPECT_EQ(boxes, (std::vector<std::string>{
                           "Вопрос пользователю: Выполнить задание \"Сотрудники по отделам\"?",
                           "Внимание!: " + unknown + "\"-Capx\"\r\n" + unknown + "\"post\"\r\n" + unknown +
                               "\"Должность\"\r\nВыполнение задания окончено с ошибками!",
                           "Отчет: Не удалось открыть документ программой \"xdg-open\".\r\n"
                           "Документ сохранён в файле:\r\n" + Utf8ToCp1251(document)}));
      // Built without that step: the other captions are there, the post's not.
      const std::string text = ReadDemoRoadFile(document);
      EXPECT_NE(text.find(">Принят<"), std::string::npos);
      EXPECT_EQ(text.find(">Должность<"), std::string::npos);
      EXPECT_NE(text.find(">post<"), std::string::npos);
    }

    // The third script misspells a key, the fourth builds without a query:
    // the box shows the engine's text; the first run went on to the end of
    // its script, the second was ended by the error.
    const char* const errors[] = {"Неизвестный ключ \"-Mess\"\r\nВыполнение задания окончено с ошибками!",
                                  "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!\r\n"
                                  "Выполнение задания прервано!"};
    const char* const names[] = {"Пример ошибки: неизвестный ключ", "Пример ошибки: нет запроса"};
    for (int i = 0; i < 2; ++i) {
      reports->Locate("ID", Variant(i + 3), {});
      Application->ProcessMessages();
      boxes.clear();
      EXPECT_TRUE(DemoPickFromToolButton(frame->MainMenuTB, {"Операции", "Выполнить"}));
      Application->ProcessMessages();
      ASSERT_FALSE(boxes.empty());
      // The question names the report whose script runs.
      EXPECT_EQ(boxes.front(), "Вопрос пользователю: Выполнить задание \"" + std::string(names[i]) + "\"?");
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[1], "Внимание!: " + std::string(errors[i]));
    }
  }
  DemoRoadCloseConnections();
  SetModalHook(previousHook);
  AdminMode = false;
}

// The staff printed without a mouse: F10 and the arrows reach the print
// wizard in the menu bar's "Печать"; in the report's dialog Tab and
// Shift+Tab go round the document type, the check list and the buttons
// (the type at its chosen alternative), the arrows choose the type, Space
// checks "Только работающие", Enter on "Готово" builds. The document is of
// the type chosen and holds the working staff alone.
TEST(DemoRoad, TheStaffIsPrintedFromTheMenuBarWithItsDialogWorkedByTheKeys) {
  QEL_NEED_PG();
  TReportRoadStart start("demo/demo");
  const DemoRoadDatabase& database = start.database;
  const TReportRoadEnv& env = start.env;
  const std::string workingSum = database.Scalar("SELECT sum(salary) FROM staff WHERE active");
  const std::string everyonesSum = database.Scalar("SELECT sum(salary) FROM staff");
  ASSERT_NE(workingSum, everyonesSum);
  TDemoReportHook hook(env.pictures, "");
  const TModalHook previousHook = SetModalHook([&hook](TModalRequest& request) { return hook.Answer(request); });
  {
    TProgramRun program;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    DemoLogInOnScreen(window);
    TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
    auto* frame = ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(DemoGoToNode(frame, kStaffNode));
    frame->DBTreeView->SetFocus();
    Application->ProcessMessages();

    TDemoReportRun run;
    std::vector<std::string> focus;
    std::vector<std::string> types;
    run.inDialog = [&](TComponent* dialog) {
      focus.push_back(DemoDialogFocus(dialog));
      for (TShiftState shift : {TShiftState{}, TShiftState{}, TShiftState{}, TShiftState{}, TShiftState{ssShift},
                                TShiftState{ssShift}, TShiftState{ssShift}, TShiftState{ssShift}}) {
        DemoDialogPress(VK_TAB, shift);
        focus.push_back(DemoDialogFocus(dialog));
      }
      for (Word key : {VK_RIGHT, VK_LEFT, VK_LEFT}) {
        DemoDialogPress(key);
        types.push_back(DemoDialogFocus(dialog) + " = " + DemoDialogValues(dialog)["Fmt"]);
      }
      DemoDialogPress(VK_TAB);
      DemoDialogPress(VK_SPACE);
      DemoDialogPress(VK_TAB);
      focus.push_back(DemoDialogFocus(dialog));
      DemoDialogPress(VK_RETURN);
      return true;
    };
    hook.run = &run;
    EXPECT_TRUE(DemoPickFromMenuBarByKeys({"Печать", "Печать сотрудников по отделам"}));
    Application->ProcessMessages();
    hook.run = nullptr;
    EXPECT_EQ(run.pages, 1);
    ASSERT_EQ(run.dialogs, 1);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
    const std::string excel = "Fmt: Excel (HTML)";
    EXPECT_EQ(focus, (std::vector<std::string>{excel, "OnlyActive", "Готово", "Выход", excel, "Выход", "Готово",
                                               "OnlyActive", excel, "Готово"}));
    EXPECT_EQ(types, (std::vector<std::string>{"Fmt: HTML = HTML", excel + " = HExcel",
                                               "Fmt: Текст (cp1251) = Text"}));
    // The text document of the working staff: their salaries' total, not
    // that of everyone.
    ASSERT_FALSE(run.document.empty());
    EXPECT_EQ(ExtractFileExt(run.document), ".TXT") << run.document;
    const std::string text = Cp1251ToUtf8(ReadDemoRoadFile(run.document));
    EXPECT_NE(text.find(RussianMoney(workingSum)), std::string::npos) << RussianMoney(workingSum) << "\n" << text;
    EXPECT_EQ(text.find(RussianMoney(everyonesSum)), std::string::npos) << RussianMoney(everyonesSum);
  }
  DemoRoadCloseConnections();
  SetModalHook(previousHook);
}

// A report script with an error, printed as a user prints: the
// administrator has put one of the demo's two sample error scripts in the
// staff report's place. The print wizard's run ends, the program's error
// box names the report with the engine's code and text, and no document is
// written.
TEST(DemoRoad, APrintWizardShowsTheReportsErrorInTheProgramsErrorBox) {
  QEL_NEED_PG();
  TReportRoadStart start("demo/demo");
  const DemoRoadDatabase& database = start.database;
  const TReportRoadEnv& env = start.env;
  const std::string folder = DemoReportFolder(env.runtime);
  struct Case {
    int script;
    const char* box;
  } cases[] = {
      {3, "Внимание!: Ошибка отчета \"Сотрудники по отделам\" (код 1):\r\nНеизвестный ключ \"-Mess\""},
      {4, "Внимание!: Ошибка отчета \"Сотрудники по отделам\" (код 4):\r\n"
          "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!"},
  };
  TDemoReportHook hook(env.pictures, "");
  const TModalHook previousHook = SetModalHook([&hook](TModalRequest& request) { return hook.Answer(request); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    database.Exec("UPDATE reports SET script = (SELECT script FROM reports WHERE id = " +
                  std::to_string(c.script) + ") WHERE id = 1");
    TProgramRun program;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = OpenNode(window, 131110);
    ASSERT_NE(frame, nullptr);
    const std::set<std::string> before = DemoReportFiles(folder);
    TDemoReportRun run;
    DemoPrint(frame, "Печать сотрудников по отделам", hook, run);
    EXPECT_EQ(run.pages, 1);
    EXPECT_EQ(run.dialogs, 0);
    ASSERT_EQ(run.boxes.size(), 1u) << (run.boxes.empty() ? std::string() : run.boxes.back());
    EXPECT_EQ(run.boxes.front(), c.box);
    EXPECT_TRUE(run.document.empty()) << run.document;
    EXPECT_EQ(DemoReportFiles(folder), before);
  }
  DemoRoadCloseConnections();
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel
