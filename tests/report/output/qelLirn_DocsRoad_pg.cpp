// A whole report over a table of the test server: REPQ reads the sales of
// the report fixture through the data-set factory, grouped by region with
// totals, and the text document equals its golden file.
//
// The styled documents whose body cells the output pass takes from the texts
// the preparation pass kept: read from a table of the test server, grouped
// with totals, holding nulls, dates, floats and texts to escape, their cells
// are what the formatting rules make of each value, row by row. Where a part
// restyles its cells (a mark) or pads its groups (MIN), the texts are as
// right.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/qelzeosdb.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "platform/zdb/zdriver.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_KeptTexts.h"
#include "report/output/qelLirn_Progress.h"
#include "tests/edit_road/stalling_proxy.h"
#include "tests/report/output/lirn_ods_reader.h"
#include "tests/report/output/lirn_road_pg_fixture.h"

namespace qel {
namespace {

using LirnDocsRoadPg = LirnServerRoad;

TEST_F(LirnDocsRoadPg, ATextReportOverAServerTable) {
  const std::string file = Path("sales.txt");
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                  "\" -RepQ \"select region, city, amount, qty from sales order by id\""
                  " -Width region 8 -Width city 10 -Width amount 9 -Width qty 4"
                  " -GroupBy region Head Tail -Total amount,qty Sum -Head -Tail -RepBuild"));
  const std::string text = Read(file);
  const std::string golden = std::string(QEL_TEST_DATA) + "/road_sales.golden";
  if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(golden, text);
  EXPECT_EQ(text, Read(golden));
  EXPECT_NE(text.find("Казань"), std::string::npos);
}

// A flat ODS document shows the server's dates as their types say: a date
// as a date, a time of day as a time, a time stamp with its time of day
// where it has one, as its text does, and as a date at midnight.
TEST_F(LirnDocsRoadPg, FlatOdsShowsTheServersDatesTimesAndTimeStampsAsTheirTypesSay) {
  const FormatSettingsScope dates(test::DayFirstDates());
  const std::string file = Path("stamps.fods");
  ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + file +
                  "\" -RepQ \"select x.ts, x.d, x.t from (values "
                  "(timestamp '2020-01-01 00:00:01', date '2020-01-01', time '10:30:00'), "
                  "(timestamp '2020-01-02 00:00:00', date '2020-01-02', time '12:00:00')) "
                  "as x(ts, d, t)\" -RepBuild"));
  const test::TOdsDocument ods = test::ReadOds(Read(file));
  ASSERT_TRUE(ods.WellFormed);
  const std::vector<std::vector<std::string>> expected = {
      {"2020-01-01T00:00:01 DD.MM.YYYY hh:nn:ss 01.01.2020 00:00:01",
       "2020-01-01 DD.MM.YYYY 01.01.2020", "1899-12-30T10:30:00 hh:nn:ss 10:30:00"},
      {"2020-01-02 DD.MM.YYYY 02.01.2020", "2020-01-02 DD.MM.YYYY 02.01.2020",
       "1899-12-30T12:00:00 hh:nn:ss 12:00:00"},
  };
  std::vector<std::vector<std::string>> shown;
  for (const test::TOdsRow& row : ods.Rows) {
    std::vector<std::string>& cells = shown.emplace_back();
    for (const test::TOdsCell& cell : row)
      cells.push_back(cell.Value + " " + cell.Picture + " " + cell.Text);
  }
  EXPECT_EQ(shown, expected);
}

// A flat ODS cell of a number carries the number itself with "." decimals,
// whatever its text shows: the general text of the value, a display
// format's, a list's, the text under a decimal comma. Amounts (numeric),
// integers, big integers and doubles, negative and big, zero and Null.
TEST_F(LirnDocsRoadPg, FlatOdsTypedNumbersAreTheirValuesWhateverTheirTextsShow) {
  const std::string query =
      "-RepQ \"select x.m, x.i, x.b, x.f from (values "
      "(1234.50::numeric(12,2), -42, 123456789012::bigint, 0.1::float8), "
      "(-0.05, 2147483647, 1000000000000000, 1e20), "
      "(0, 0, -7, -1234.5678), "
      "(12345678.9, 7, 0, 1.0/3), "
      "(NULL, NULL, NULL, NULL)) as x(m, i, b, f)\" -Null m,i,b,f - ";
  // Each row's cells as "value text"; the last row's, of Nulls, have no
  // value and show the text of Null in every case.
  const std::vector<std::string> values[] = {
      {"1234.5", "-42", "123456789012", "0.1"},
      {"-0.05", "2147483647", "1E15", "1E20"},
      {"0", "0", "-7", "-1234.5678"},
      {"12345678.9", "7", "0", "0.333333333333333"},
  };
  const auto joined = [&](const std::vector<std::vector<std::string>>& texts) {
    std::vector<std::vector<std::string>> rows;
    for (size_t r = 0; r < texts.size(); ++r) {
      std::vector<std::string>& row = rows.emplace_back();
      for (size_t c = 0; c < texts[r].size(); ++c) row.push_back(values[r][c] + " " + texts[r][c]);
    }
    rows.push_back({" -", " -", " -", " -"});
    return rows;
  };
  struct TCase {
    const char* name;
    std::string keys;
    std::vector<std::vector<std::string>> texts;
  };
  const TCase cases[] = {
      {"the general texts", "-SeparatorDecimal .",
       {{"1234.5", "-42", "123456789012", "0.1"},
        {"-0.05", "2147483647", "1000000000000000", "1E20"},
        {"0", "0", "-7", "-1234.5678"},
        {"12345678.9", "7", "0", "0.333333333333333"}}},
      {"a decimal comma", "-SeparatorDecimal ,",
       {{"1234,5", "-42", "123456789012", "0,1"},
        {"-0,05", "2147483647", "1000000000000000", "1E20"},
        {"0", "0", "-7", "-1234,5678"},
        {"12345678,9", "7", "0", "0,333333333333333"}}},
      {"display formats and a list", "-SeparatorDecimal . -Float m 0.00 -Float f 0.000 "
       "-Replace i -42 minus -Replace i 7 seven -Replace b 0 none",
       {{"1234.50", "minus", "123456789012", "0.100"},
        // A format leaves a number of more than 18 whole digits general.
        {"-0.05", "2147483647", "1000000000000000", "1E20"},
        {"0.00", "0", "-7", "-1234.568"},
        {"12345678.90", "seven", "none", "0.333"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("numbers.fods");
    ASSERT_TRUE(Run("-RepFormat FlatODS -File \"" + file + "\" " + query + c.keys + " -RepBuild"));
    const test::TOdsDocument ods = test::ReadOds(Read(file));
    ASSERT_TRUE(ods.WellFormed);
    std::vector<std::vector<std::string>> shown;
    for (const test::TOdsRow& row : ods.Rows) {
      std::vector<std::string>& cells = shown.emplace_back();
      for (const test::TOdsCell& cell : row) cells.push_back(cell.Value + " " + cell.Text);
    }
    EXPECT_EQ(shown, joined(c.texts));
  }
}

using Rows = std::vector<std::string>;

// The rows of a flat ODS document, each as its cells' texts joined by "|",
// markup left out; covered cells are not cells of their own.
Rows FodsRows(const std::string& doc) {
  Rows rows;
  size_t at = 0;
  while ((at = doc.find("<table:table-row", at)) != std::string::npos) {
    const size_t end = doc.find("</table:table-row>", at);
    std::string row;
    bool first = true;
    size_t cell = at;
    while ((cell = doc.find("<table:table-cell", cell)) < end) {
      const size_t tagEnd = doc.find('>', cell);
      const size_t close = doc.find("</table:table-cell>", tagEnd);
      const bool empty = doc[tagEnd - 1] == '/';
      if (!first) row += '|';
      first = false;
      if (!empty) {
        bool inTag = false;
        for (size_t i = tagEnd + 1; i < close; ++i) {
          if (doc[i] == '<') inTag = true;
          if (!inTag) row += doc[i];
          if (doc[i] == '>') inTag = false;
        }
      }
      cell = empty ? tagEnd : close;
    }
    rows.push_back(row);
    at = end;
  }
  return rows;
}

class LirnKeptTexts : public LirnServerRoad {
protected:
  void SetUp() override {
    LirnServerRoad::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Sql("CREATE TABLE kept (id integer, region varchar(20), name varchar(40),"
        " amount double precision, rate double precision, day date)");
    Sql("INSERT INTO kept VALUES"
        " (1, 'Север', 'Рога & копыта', 10.5, 0.1, '2024-01-05'),"
        " (2, 'Север', 'ООО «Луч» < 2', NULL, 1234.5678, '2024-02-29'),"
        " (3, 'Север', '  два  пробела', 0.25, NULL, NULL),"
        " (4, 'Юг', NULL, -3, 2.5, '2023-12-31'),"
        " (5, 'Юг', 'Рога & копыта', 10.5, 0.1, '2024-01-05'),"
        " (6, 'Юг', 'Дом', 1234.5, 99.99, '2024-03-01')");
  }

  // A report of the table of the names, made now, in each styled type: its
  // rows are the names, each escaped.
  void ExpectEveryNameEscaped(const std::string& table, const std::vector<std::string>& names);

  // The document of the format with the extra keys; rowsTaken is how many
  // rows took their kept texts.
  std::string Document(const std::string& format, const std::string& extra,
                       std::int64_t& rowsTaken) {
    const std::string file = Path("kept." + format);
    const std::int64_t before = KeptTextRowsTaken();
    EXPECT_TRUE(Run("-RepFormat " + format + " -File \"" + file +
                    "\" -RepQ \"select region, name, amount, rate, day from kept order by id\""
                    " -GroupBy region Head Tail" + extra + " -NoTotal rate -RepBuild"))
        << format << extra;
    rowsTaken = KeptTextRowsTaken() - before;
    return Read(file);
  }
};

// The document's rows: per region its head, the column heads, its rows, as
// many padding rows as it falls short of its MIN, and its tail, where
// Excel-HTML leaves the first cell empty to put the label beside the sum.
// Texts are escaped for HTML (&, < and blanks) or for ODS (& and <), nulls
// show as "Null", floats are shortest, dates day first.
std::string EscapedCell(bool html, const std::string& cp1251) {
  std::string out;
  for (const char c : cp1251) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == ' ' && html)
      out += "&nbsp;";
    else
      out += c;
  }
  return html ? out : Cp1251ToUtf8(out);
}

Rows Expected(bool html, bool excel, int padding) {
  const auto text = [html](const std::string& cp1251) { return EscapedCell(html, cp1251); };
  const std::string heads = "region|name|amount|rate|day";
  Rows rows;
  const auto group = [&](const std::string& region, const Rows& body, const std::string& sum) {
    rows.push_back(text("region: " + region));
    rows.push_back(heads);
    for (const std::string& row : body) rows.push_back(text(row));
    for (int i = 0; i < padding; ++i) rows.push_back("Null|Null|Null|Null|Null");
    rows.push_back(text((excel ? "|Итого:|" : "Итого:|") + sum + "||"));
  };
  group("Север",
        {"Север|Рога & копыта|10.5|0.1|05.01.2024", "Север|ООО «Луч» < 2|Null|1234.5678|29.02.2024",
         "Север|  два  пробела|0.25|Null|Null"},
        "10.75");
  group("Юг",
        {"Юг|Null|-3|2.5|31.12.2023", "Юг|Рога & копыта|10.5|0.1|05.01.2024",
         "Юг|Дом|1234.5|99.99|01.03.2024"},
        "1242");
  return rows;
}

struct Case {
  const char* format;
  bool html;
  bool excel;
};
constexpr Case kStyled[] = {{"HTML", true, false}, {"HExcel", true, true}, {"FlatODS", false, false}};

Rows RowsOf(const Case& c, const std::string& doc) {
  return c.html ? test::HtmlRows(doc) : FodsRows(doc);
}

// Every body cell is what its value formats to. A part that asks for
// nothing ahead reads its rows once and formats each as it comes; so do
// groups padded to their MIN of rows, whose padding rows are empty. A part
// whose widths are measured reads the rows ahead, and its cells are taken
// from the texts kept for them. A mark may restyle a cell row by row: such a
// part keeps no texts, and its cells are made in the output pass as they
// always were.
TEST_F(LirnKeptTexts, EveryBodyCellIsWhatItsValueFormatsToWithOrWithoutKeptTexts) {
  FormatSettingsScope dates(test::DayFirstDates());
  struct Part {
    const char* keys;
    int padding;
    std::int64_t taken;
  };
  const Part parts[] = {
      {"", 0, 0},
      {" -Mark \"ColVal('amount')\" CASE \"10.5\" amount COLOR Red", 0, 0},
      {" Min Rows 5", 2, 0},
      {" -AutoWidth name 100", 0, 6},
      {" Min Rows 5 -AutoWidth name 100", 2, 10},
  };
  for (const Part& part : parts) {
    for (const Case& c : kStyled) {
      SCOPED_TRACE(std::string(c.format) + part.keys);
      std::int64_t taken = 0;
      const std::string doc = Document(c.format, part.keys, taken);
      EXPECT_EQ(RowsOf(c, doc), Expected(c.html, c.excel, part.padding)) << doc;
      EXPECT_EQ(taken, part.taken);
    }
  }
}

void LirnKeptTexts::ExpectEveryNameEscaped(const std::string& table, const std::vector<std::string>& names) {
  Sql("CREATE TABLE " + table + " (id integer, name varchar(40))");
  for (size_t i = 0; i < names.size(); ++i)
    Sql("INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", '" + names[i] + "')");
  for (const Case& c : kStyled) {
    SCOPED_TRACE(c.format);
    const std::string file = Path(table + "." + c.format);
    ASSERT_TRUE(Run("-RepFormat " + std::string(c.format) + " -File \"" + file +
                    "\" -RepQ \"select name from " + table + " order by id\" -RepBuild"));
    Rows expected;
    for (const std::string& name : names) expected.push_back(EscapedCell(c.html, name));
    EXPECT_EQ(RowsOf(c, Read(file)), expected);
  }
}

// A value repeated row after row, as a sorted column's is, is escaped in
// every row, and a value that differs from the row before is escaped anew.
TEST_F(LirnKeptTexts, AValueRepeatedRowAfterRowIsEscapedInEveryRow) {
  ExpectEveryNameEscaped("repeated", {"Рога & копыта", "Рога & копыта", "Рога & копыта", "x < y",
                                      "x < y", "Рога & копыта", "plain", "Рога & копыта"});
}

// A column whose value changes row after row keeps its escaped texts only
// now and then; every cell still shows its own value escaped: through a long
// run of new values, a run of one value that follows it, and values met
// again that were made while none was kept, once kept, or kept last.
TEST_F(LirnKeptTexts, ValuesThatChangeRowAfterRowAreEscapedInEveryRow) {
  const auto name = [](int i) { return "Рога & копыта " + std::to_string(i); };
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back(name(i));
  for (int i = 0; i < 4; ++i) names.push_back("x < y");
  for (int i : {5, 16, 1, 2, 19}) names.push_back(name(i));
  names.push_back("x < y");
  ExpectEveryNameEscaped("changing", names);
}

// The styled types read every row ahead where the part asks for what that
// reading yields (automatic widths), or where something run
// on the rows could tell a second reading from the first (a mark, a formula
// in a text); elsewhere each row is written once it is read, as a text
// report writes it. The records read by the time the first body row is
// written tell which: the first one alone, or all six and the first again.
TEST_F(LirnKeptTexts, StyledReportsWriteEachRowAsItComesUnlessTheyReadAhead) {
  FormatSettingsScope dates(test::DayFirstDates());
  TLirnServices& services = LirnServices();
  const auto writeBodyRow = services.WriteBodyRow;
  ScopeExit restore([&] { services.WriteBodyRow = writeBodyRow; });
  std::int32_t readAtFirstRow = -1;
  services.WriteBodyRow = [&](TRF* run) {
    if (readAtFirstRow < 0) readAtFirstRow = run->FRecordsRead;
    writeBodyRow(run);
  };
  constexpr std::int32_t kOnce = 1, kAhead = 7;
  struct Part {
    const char* keys;
    std::int32_t styled, text;
  };
  const Part parts[] = {
      {"", kOnce, kOnce},
      {" Min Rows 5", kOnce, kOnce},
      {" -AutoWidth amount 100", kAhead, kAhead},
      {" -Mark \"ColVal('amount')\" CASE \"10.5\" amount COLOR Red", kAhead, kOnce},
      {" -Head Texts \"[?6*7]\" \"\"", kAhead, kOnce},
      {" -Head Texts \"[*region]\" \"\"", kOnce, kOnce},
  };
  for (const Part& part : parts) {
    for (const char* format : {"HTML", "HExcel", "FlatODS", "Text"}) {
      SCOPED_TRACE(std::string(format) + part.keys);
      readAtFirstRow = -1;
      std::int64_t taken = 0;
      Document(format, part.keys, taken);
      EXPECT_EQ(readAtFirstRow, std::string(format) == "Text" ? part.text : part.styled);
    }
  }
}

// Text reports read no kept texts: their passes stay as they were.
TEST_F(LirnKeptTexts, ATextReportTakesNoKeptTexts) {
  FormatSettingsScope dates(test::DayFirstDates());
  std::int64_t taken = 0;
  const std::string doc = Document("Text", "", taken);
  EXPECT_EQ(taken, 0);
  EXPECT_NE(doc.find("1234.5678"), std::string::npos) << doc;
}

// A report whose query the server does not answer: another session holds
// the table the query reads. The progress window is on screen before the
// query is sent, and its break button gives up the query the server has not
// answered yet: the run ends quietly, the server no longer runs the query,
// and no document is left. Without a press, the bounded wait for the lock
// ends the run with the server's refusal.

class LirnStalledQuery : public LirnServerRoad {
protected:
  void SetUp() override {
    LirnServerRoad::SetUp();
    if (HasFatalFailure() || !connection_) return;
    saved_ = LirnServices();
    // At each refresh of the window: whether it is on screen, and, once
    // the server shows the report's session waiting for the lock, the
    // user's press of "Прервать".
    LirnServices().UpdateProgress = [this, update = saved_.UpdateProgress](TRF* run) {
      update(run);
      if (!run->FProgressForm || !run->FProgressForm->Visible()) return;
      shown_ = true;
      // What the window says of its state, the share done and the time
      // left, while the server has not answered and after.
      const std::string said = run->FProgressFrame->lbState->Caption() + ": " +
                               run->FProgressFrame->lbProc->Caption() + " " +
                               run->FProgressFrame->lbRest->Caption();
      (WaitingForTheLock() == "1" ? whileWaiting_ : afterTheAnswer_).insert(said);
      if (pressWhenWaiting_ && !pressed_ && WaitingForTheLock() == "1") {
        SimulateClick(run->FProgressFrame->butBreak);
        pressed_ = true;
      }
    };
  }
  void TearDown() override {
    if (connection_) LirnServices() = saved_;
    if (holder_) holder_->Rollback();
    holder_.reset();
    LirnServerRoad::TearDown();
  }

  // A session of its own that holds the sales table in a transaction not
  // ended; the server ends it after a minute, should a run wait for ever.
  void HoldTheSalesTable() {
    holder_ = pgtest::ConnectToTestServer();
    holder_->ExecuteDirect("SET idle_in_transaction_session_timeout = '60s'");
    holder_->StartTransaction();
    holder_->ExecuteDirect("LOCK TABLE " + schema_ + ".sales IN ACCESS EXCLUSIVE MODE");
  }
  // How many sessions wait for the lock the holding session holds, read by
  // that session (other test programs share the server and wait for their
  // own locks).
  std::string WaitingForTheLock() {
    TZQuery query(nullptr);
    query.SetConnection(holder_.get());
    query.SQL()->SetText(
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
        " AND pg_backend_pid() = ANY(pg_blocking_pids(pid))");
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  }

  std::string Keys(const std::string& file) const {
    return "-Progress 0 -RepFormat Text -File \"" + file +
           "\" -RepQ \"select region, city, amount from sales order by id\" -Head -Tail -RepBuild";
  }

  bool pressWhenWaiting_ = true;
  bool pressed_ = false;
  bool shown_ = false;
  std::set<std::string> whileWaiting_;
  std::set<std::string> afterTheAnswer_;
  std::unique_ptr<TZConnection> holder_;

private:
  TLirnServices saved_;
};

TEST_F(LirnStalledQuery, TheBreakButtonGivesUpAQueryTheServerHasNotAnswered) {
  if (!connection_) return;
  HoldTheSalesTable();
  const std::string file = Path("stalled.txt");
  // The program's other windows take no input while the build runs, and
  // take it again once it ends, stopped or not.
  std::unique_ptr<TForm> other(Create<TForm>(nullptr, 0));
  other->Show();
  TModalBlockWatch otherWindow(other.get());
  // A stop the user asked for is no failure of the run.
  EXPECT_TRUE(Run(Keys(file)));
  EXPECT_TRUE(shown_);
  EXPECT_TRUE(pressed_);
  Application->ProcessMessages();
  EXPECT_EQ(otherWindow.TimesBlocked(), 1);
  EXPECT_FALSE(otherWindow.Blocked()) << "the stopped build left the program without input";
  EXPECT_FALSE(FileExists(file));
  // Unanswered, the query has done nothing and its time left is unknown;
  // the report of one part names no part.
  EXPECT_EQ(whileWaiting_, std::set<std::string>{"Подготовка к построению отчета: 0% неизвестно"});
  // The server was told: nothing waits for the table any more, though it
  // is still held. The run did not wait for that: the request goes on its
  // own, and reaches the server within any bound a busy machine keeps.
  const std::uint64_t asked = GetTickCount64();
  while (WaitingForTheLock() != "0" && GetTickCount64() - asked < 60000) Sleep(10);
  EXPECT_EQ(WaitingForTheLock(), "0");

  // Once the table is free, the same script writes its document.
  holder_->Rollback();
  pressed_ = shown_ = false;
  afterTheAnswer_.clear();
  EXPECT_TRUE(Run(Keys(file)));
  EXPECT_TRUE(shown_);
  EXPECT_FALSE(pressed_);
  Application->ProcessMessages();
  EXPECT_EQ(otherWindow.TimesBlocked(), 2);
  EXPECT_FALSE(otherWindow.Blocked()) << "the finished build left the program without input";
  EXPECT_NE(Read(file).find("Казань"), std::string::npos);
  // Answered, the build's first state shows what it knows.
  EXPECT_FALSE(afterTheAnswer_.empty());
  for (const std::string& said : afterTheAnswer_) {
    EXPECT_EQ(said.find("неизвестно"), std::string::npos) << said;
    EXPECT_EQ(said.find("часть"), std::string::npos) << said;
  }
}

TEST_F(LirnStalledQuery, WithNoPressTheBoundedLockWaitEndsTheRun) {
  if (!connection_) return;
  // The wait for a lock bounded to a second, as the program's settings bound it.
  connection_->Disconnect();
  connection_->Properties()->Add("lock_timeout=1");
  Sql("SET search_path TO " + schema_);
  HoldTheSalesTable();
  pressWhenWaiting_ = false;
  const std::string file = Path("stalled.txt");
  EXPECT_FALSE(Run(Keys(file)));
  EXPECT_TRUE(shown_);
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(Said("lock timeout"));
  EXPECT_EQ(WaitingForTheLock(), "0");
}

// A report whose server answers nothing, nor a cancel: the report's
// connection reaches the server through a relay of the test's own that
// stops relaying, set up as the program sets up its connections, so that
// the program's own question whether to wait on comes. The user's stop,
// "Прервать" in the progress window or «Нет» in the question, ends the run
// there and then, as stopped: no error naming the query, no document, and
// the server's answer is still to come when the run has ended.
class LirnStalledServer : public LirnServerRoad {
protected:
  void SetUp() override {
    LirnServerRoad::SetUp();
    if (HasFatalFailure() || !connection_) return;
    proxy_ = std::make_unique<editroad::StallingProxy>(std::stoi(pgtest::Setting("port")));
    saved_ = LirnServices();
    previousHook_ = SetModalHook([this](TModalRequest& request) -> Integer {
      boxes_.push_back(request.Text);
      return IDNO;
    });
    hooked_ = true;
  }
  void TearDown() override {
    if (hooked_) SetModalHook(previousHook_);
    if (connection_) LirnServices() = saved_;
    roadConnection = connection_.get();
    relayed_.reset();
    proxy_.reset();
    LirnServerRoad::TearDown();
  }

  // The report's connection through the relay, as the program makes it,
  // asking after `answerSeconds` without an answer whether to wait on.
  void ConnectThroughTheRelay(int answerSeconds) {
    relayed_ = PrepareZConnection("Data Source=" + pgtest::Setting("host") + ";Port=" +
                                  std::to_string(proxy_->Port()) + ";Initial Catalog=" +
                                  pgtest::Setting("dbname") + ";User ID=" + pgtest::Setting("user") +
                                  ";Password=" + pgtest::Setting("password") + ";Protocol=postgresql-8");
    relayed_->Properties()->SetValues("answer_timeout", std::to_string(answerSeconds));
    relayed_->ExecuteDirect("SET search_path TO " + schema_);
    roadConnection = relayed_.get();
  }

  // The run ended as stopped, while the server still holds its answer.
  void ExpectStoppedAtOnce(bool ran, const std::string& file) {
    EXPECT_TRUE(ran);
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(Said("select")) << messages_.front();
    EXPECT_TRUE(zdb::ServerAnswerAwaited());
  }

  std::string Keys(const std::string& file, const std::string& progress) const {
    return progress + " -RepFormat Text -File \"" + file +
           "\" -RepQ \"select region, city, amount from sales order by id\" -Head -Tail -RepBuild";
  }

  std::unique_ptr<editroad::StallingProxy> proxy_;
  std::unique_ptr<TZConnection> relayed_;
  std::vector<std::string> boxes_;
  TLirnServices saved_;

private:
  TModalHook previousHook_;
  bool hooked_ = false;
};

TEST_F(LirnStalledServer, TheBreakButtonEndsTheRunAtOnce) {
  if (!connection_) return;
  ConnectThroughTheRelay(30);
  bool pressed = false;
  LirnServices().UpdateProgress = [&pressed, update = saved_.UpdateProgress](TRF* run) {
    update(run);
    if (pressed || !run->FProgressForm || !run->FProgressForm->Visible() || !zdb::ServerAnswerAwaited()) return;
    SimulateClick(run->FProgressFrame->butBreak);
    pressed = true;
  };
  const std::string file = Path("stalled.txt");
  proxy_->Stall();
  const bool ran = Run(Keys(file, "-Progress 0"));
  EXPECT_TRUE(pressed);
  ExpectStoppedAtOnce(ran, file);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(LirnStalledServer, NoToTheQuestionEndsTheRunAsStopped) {
  if (!connection_) return;
  ConnectThroughTheRelay(1);
  const std::string file = Path("stalled.txt");
  proxy_->Stall();
  const bool ran = Run(Keys(file, ""));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Сервер БД не отвечает уже ", 0), 0u) << boxes_[0];
  ExpectStoppedAtOnce(ran, file);
}

}  // namespace
}  // namespace qel
