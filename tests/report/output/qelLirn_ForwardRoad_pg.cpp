// Reports whose queries the server streams while the report reads them:
// every row reaches the document in order whatever else the run asks of the
// link meanwhile (a statement of -Exec, a second query read in turn with the
// first), a query built from the report's variables reads as written, and
// the user's "Прервать" stops a query the server holds up half way through
// its rows.
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/process.h"
#include "platform/ui/uitest.h"
#include "platform/zdb/zdriver.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_Progress.h"
#include "tests/report/output/lirn_road_pg_fixture.h"

namespace qel {
namespace {

// The rows of a text document that show a text led by one of `words`
// followed by a number: each as that word and number, in document order.
std::vector<std::string> WordRows(const std::string& document, const std::vector<std::string>& words) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < document.size()) {
    std::size_t end = document.find('\n', start);
    if (end == std::string::npos) end = document.size();
    const std::string line = document.substr(start, end - start);
    for (const std::string& word : words) {
      const std::size_t at = line.find(word + " ");
      if (at == std::string::npos) continue;
      std::size_t digits = at + word.size() + 1;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      rows.push_back(line.substr(at, digits - at));
    }
    start = end + 1;
  }
  return rows;
}

std::vector<std::string> Numbered(const std::string& word, int from, int to) {
  std::vector<std::string> rows;
  for (int i = from; i <= to; ++i) rows.push_back(word + " " + std::to_string(i));
  return rows;
}

class LirnForwardRoad : public LirnServerRoad {
protected:
  std::string Scalar(const std::string& sql) {
    TZQuery query(nullptr);
    query.SetConnection(connection_.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  }
};

// A statement the script runs after the query opened takes the link while
// most of the query's rows are still to come: it runs and commits, and the
// document has every row of the query, in order.
TEST_F(LirnForwardRoad, AStatementAfterTheQueryOpenedLeavesEveryRowToTheDocument) {
  if (!connection_) return;
  Sql("CREATE TABLE midway (note text)");
  const std::string file = Path("midway.txt");
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                  "\" -RepQ \"select g as id, 'строка ' || g as note from generate_series(1, 5000) g\""
                  " -Exec \"insert into midway values ('записано')\" -Width id 6 -Width note 14 -RepBuild"));
  EXPECT_EQ(WordRows(Read(file), {"строка"}), Numbered("строка", 1, 5000));
  auto other = pgtest::ConnectToTestServer();
  TZQuery seen(nullptr);
  seen.SetConnection(other.get());
  seen.SQL()->SetText("select string_agg(note, ',') from " + schema_ + ".midway");
  seen.Open();
  EXPECT_EQ(seen.Fields()->Fields(0)->AsString(), "записано");
}

// Two main queries linked by their keys are read in turn, a row of each by
// turns: the rows of both come whole and in order, one query's rest kept
// aside while the other reads.
TEST_F(LirnForwardRoad, TwoLinkedQueriesReadInTurnGiveEveryRow) {
  if (!connection_) return;
  const std::string file = Path("linked.txt");
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + file +
                  "\" -RepQ \"select g as num, 'альфа ' || g as one from generate_series(1, 3000) g\""
                  " -Link num num2"
                  " -RepQ \"select g as num2, 'бета ' || g as two from generate_series(1, 3000) g\""
                  " -Width num 6 -Width one 12 -RepBuild"));
  std::vector<std::string> expected;
  for (int i = 1; i <= 3000; ++i) {
    expected.push_back("альфа " + std::to_string(i));
    expected.push_back("бета " + std::to_string(i));
  }
  EXPECT_EQ(WordRows(Read(file), {"альфа", "бета"}), expected);
}

// A query whose text the report builds from its variables (a city and the
// last row) reads the rows the text asks for, its own texts as written.
TEST_F(LirnForwardRoad, AQueryBuiltFromTheReportsVariablesReadsAsWritten) {
  if (!connection_) return;
  const std::string file = Path("variables.txt");
  ASSERT_TRUE(Run("-Let City Казань -Let Last 2500 -RepFormat Text -File \"" + file +
                  "\" -RepQ \"select g as id, '[%City] ' || g as note from generate_series(1, [%Last]) g"
                  " where '[%City]' = 'Казань'\" -Width id 6 -Width note 14 -RepBuild"));
  EXPECT_EQ(WordRows(Read(file), {"Казань"}), Numbered("Казань", 1, 2500));
}

// The server holds up the query's rows half way through (it sleeps at the
// 2000th row) while the progress window shows: its "Прервать" ends the run
// there and then, as stopped, with no document and no error naming the
// query; the server is told to stop, and the same link runs the report
// again once the query gives its rows.
TEST_F(LirnForwardRoad, TheBreakButtonStopsAQueryTheServerHoldsUpHalfWay) {
  if (!connection_) return;
  const std::string pid = Scalar("select pg_backend_pid()");
  auto observer = pgtest::ConnectToTestServer();
  auto sleeping = [&] {
    TZQuery query(nullptr);
    query.SetConnection(observer.get());
    query.SQL()->SetText("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and pid = " + pid);
    query.Open();
    return query.Fields()->Fields(0)->AsInteger() == 1;
  };
  const TLirnServices saved = LirnServices();
  bool pressed = false;
  LirnServices().UpdateProgress = [&](TRF* run) {
    saved.UpdateProgress(run);
    if (pressed || !run->FProgressForm || !run->FProgressForm->Visible() || !zdb::ServerAnswerAwaited() ||
        !sleeping())
      return;
    SimulateClick(run->FProgressFrame->butBreak);
    pressed = true;
  };
  const std::string file = Path("held.txt");
  auto keys = [&](int sleepAt) {
    return "-Progress 0 -RepFormat Text -File \"" + file +
           "\" -RepQ \"select g as id, 'строка ' || g as note, case when g = " + std::to_string(sleepAt) +
           " then pg_sleep(60)::text end as s from generate_series(1, 3000) g\" -Width id 6 -Width note 14 -RepBuild";
  };
  const bool ran = Run(keys(2000));
  LirnServices() = saved;
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(Said("select")) << messages_.front();
  // The request to stop goes on its own, and reaches the server within any
  // bound a busy machine keeps.
  const std::uint64_t asked = GetTickCount64();
  while (sleeping() && GetTickCount64() - asked < 60000) Sleep(10);
  EXPECT_FALSE(sleeping());

  ASSERT_TRUE(Run(keys(0)));
  EXPECT_EQ(WordRows(Read(file), {"строка"}), Numbered("строка", 1, 3000));
}

}  // namespace
}  // namespace qel
