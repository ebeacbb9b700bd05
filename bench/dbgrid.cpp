// The published data grid (TQELDBGrid, 12 columns, offscreen) over a
// PostgreSQL query of 10,000, 1,000,000 and 3,000,000 rows.
//
// First, the first screen: the time from sending the statement to the
// grid's first painted screen, beside the same query shown in a QTableView
// over a QSqlQueryModel (Qt's PostgreSQL driver), what a Qt programmer would
// write instead. The sizes and the two sides are measured in turns, several
// rounds, on the one processor the program is held to, and the medians
// compared. The program exits with 1 when the grid's first screen at a
// million rows takes more than three times its first screen at 10,000: the
// first screen must not depend on the size of the result.
//
// Then, at 10,000 and 1,000,000 rows: the time the query alone takes to
// open, then the time from setting the grid's data source to its first
// painted screen; the time of each of the page-downs (mean, median, 99th
// percentile and worst), of Ctrl+End and Ctrl+Home and of thumb jumps to
// the middle; the data cells painted per page and the highest row painted
// against the rows on the screen; the peak memory. A page jump should cost
// the same at both sizes and stay under 5 ms, and no cell outside the
// record window is ever painted.
//
// Page moves are timed twice: on the wall clock, which includes waiting for
// the server and for other programs on the machine, and in the process's
// CPU time, which is the grid's and the data set's own work. The two sizes
// are measured in turns (three rounds by default) and the medians taken over
// all rounds, so that a busy spell of the machine falls on both alike.
//
//   bench/dbgrid [pages] [libpq connection string] [rounds]
//
// Pages 0 measures the first screens only. The connection string defaults
// to QEL_TEST_PG. The tables are made once (and made again when their row
// count differs). Start it under taskset -c N to choose the processor; it
// holds itself to the one it starts on in any case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_measure.h"
#include "grids/qeldbgrids.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/shortcuts.h"
#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/uitest.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"

// The peer, last: Qt's macros stay out of the program's headers.
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double CpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// A grid that counts the data cells it paints and the lowest row it reached.
class CountingGrid : public TQELDBGrid {
public:
  explicit CountingGrid(TComponent* owner) : TQELDBGrid(owner) {}
  long long cells = 0;
  Integer deepestRow = 0;

protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    if (col >= FixedCols() && row >= FixedRows()) {
      ++cells;
      deepestRow = std::max(deepestRow, row);
    }
    TQELDBGrid::DrawCell(col, row, rect, state);
  }
};

std::map<std::string, std::string> ConnectionSettings(const std::string& conninfo) {
  std::map<std::string, std::string> settings;
  std::size_t at = 0;
  while (at < conninfo.size()) {
    const std::size_t end = std::min(conninfo.find(' ', at), conninfo.size());
    const std::string pair = conninfo.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) settings[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return settings;
}

std::unique_ptr<TZConnection> Connect(const std::string& conninfo) {
  std::map<std::string, std::string> settings = ConnectionSettings(conninfo);
  auto connection = std::make_unique<TZConnection>(nullptr);
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(settings["host"]);
  connection->SetPort(settings["port"].empty() ? 0 : std::stoi(settings["port"]));
  connection->SetDatabase(settings["dbname"]);
  connection->SetUser(settings["user"]);
  connection->SetPassword(settings["password"]);
  connection->Connect();
  return connection;
}

// The peer's connection, through Qt's PostgreSQL driver; invalid when the
// driver is missing or the server refuses.
QSqlDatabase ConnectPeer(const std::string& conninfo) {
  std::map<std::string, std::string> settings = ConnectionSettings(conninfo);
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "peer");
  db.setHostName(QString::fromStdString(settings["host"]));
  if (!settings["port"].empty()) db.setPort(std::stoi(settings["port"]));
  db.setDatabaseName(QString::fromStdString(settings["dbname"]));
  db.setUserName(QString::fromStdString(settings["user"]));
  db.setPassword(QString::fromStdString(settings["password"]));
  if (!db.open())
    std::fprintf(stderr, "the peer cannot connect: %s\n", db.lastError().text().toLocal8Bit().constData());
  return db;
}

std::string TableName(int rows) { return "qel_bench_dbgrid_" + std::to_string(rows); }

long long CountRows(TZConnection* connection, const std::string& table) {
  TZReadOnlyQuery query(nullptr);
  query.SetConnection(connection);
  query.SQL()->SetText("select count(*) from pg_class where relname = '" + table + "'");
  query.Open();
  if (query.Fields()->Fields(0)->AsInteger() == 0) return -1;
  query.Close();
  query.SQL()->SetText("select count(*) from " + table);
  query.Open();
  return query.Fields()->Fields(0)->AsInteger();
}

// Twelve columns of the kinds a list shows: numbers, dates, texts, money.
void MakeTable(TZConnection* connection, int rows) {
  const std::string table = TableName(rows);
  if (CountRows(connection, table) == rows) return;
  std::printf("making %d rows...\n", rows);
  connection->ExecuteDirect("drop table if exists " + table);
  connection->ExecuteDirect("create table " + table +
                            " (id int primary key, day date, code varchar(20), name varchar(40), amount "
                            "numeric(12,2), qty int, flag boolean, note varchar(30), price numeric(12,2), "
                            "groupid int, created timestamp, state varchar(10))");
  connection->ExecuteDirect("insert into " + table +
                            " select n, date '2000-01-01' + n % 9000, 'Code-' || n % 100000, "
                            "'Наименование ' || n, (n % 1000000) / 100.0, n % 97, n % 2 = 0, "
                            "'Примечание ' || n % 1000, (n % 5000) / 10.0, n % 50, "
                            "timestamp '2020-01-01' + n * interval '1 minute', 'S' || n % 7 "
                            "from generate_series(1, " + std::to_string(rows) + ") n");
  connection->ExecuteDirect("vacuum analyze " + table);
}

std::string ListQuery(int rows) { return "select * from " + TableName(rows) + " order by id"; }

// From sending the statement to the grid's first painted screen, on a form
// of the size the page figures use.
double FirstScreen(TZConnection* connection, int rows) {
  TForm* form = Create<TForm>(nullptr, 0);
  form->SetBounds(0, 0, 1000, 700);
  form->Show();
  auto* query = Create<TZReadOnlyQuery>(form);
  query->SetConnection(connection);
  query->SQL()->SetText(ListQuery(rows));
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(query);
  auto* grid = Create<CountingGrid>(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  Application->ProcessMessages();

  const Clock::time_point start = Clock::now();
  query->Open();
  grid->SetDataSource(source);
  grid->Repaint();
  const double took = Millis(start);
  if (grid->cells == 0) std::fprintf(stderr, "the grid painted no cell of its first screen\n");
  delete form;
  return took;
}

// A model that tells whether the view has asked it for a cell to paint.
class PaintedModel : public QSqlQueryModel {
public:
  mutable bool asked = false;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) asked = true;
    return QSqlQueryModel::data(index, role);
  }
};

// The same statement in a QTableView over a QSqlQueryModel, in a window of
// the same size: from sending it to the first screen painted.
double PeerFirstScreen(const QSqlDatabase& db, int rows) {
  PaintedModel model;
  QTableView view;
  view.setModel(&model);
  view.resize(1000, 700);
  view.show();
  QApplication::processEvents();

  const Clock::time_point start = Clock::now();
  model.setQuery(QString::fromStdString(ListQuery(rows)), db);
  view.repaint();
  // The view lays out its rows when its events come round.
  for (int i = 0; i < 100 && !model.asked; ++i) {
    QApplication::processEvents();
    view.repaint();
  }
  const double took = Millis(start);
  if (model.lastError().isValid())
    std::fprintf(stderr, "the peer failed: %s\n", model.lastError().text().toLocal8Bit().constData());
  if (!model.asked) std::fprintf(stderr, "the peer painted no cell of its first screen\n");
  return took;
}

std::string Runs(const std::vector<double>& runs) {
  std::string text;
  char figure[32];
  for (double run : runs) {
    std::snprintf(figure, sizeof figure, "%s%.1f", text.empty() ? "" : ", ", run);
    text += figure;
  }
  return text;
}

struct Figures {
  double open = 0, firstScreen = 0, toEnd = 0, toHome = 0, thumb = 0;
  double mean = 0, median = 0, p99 = 0, worst = 0;
  // Page-ups back from the end, over rows already fetched: the grid's own
  // cost without the server's.
  int upPages = 0;
  double upMean = 0, upMedian = 0, upWorst = 0;
  double cellsPerPage = 0;
  Integer deepestRow = 0, rowsOnScreen = 0;
  // CPU time of every page move.
  std::vector<double> downCpu, upCpu;
};

Figures Measure(TZConnection* connection, int rows, int pages) {
  Figures f;
  TForm* form = Create<TForm>(nullptr, 0);
  form->SetBounds(0, 0, 1000, 700);
  form->Show();
  auto* query = Create<TZReadOnlyQuery>(form);
  query->SetConnection(connection);
  query->SQL()->SetText("select * from " + TableName(rows) + " order by id");
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(query);

  Clock::time_point start = Clock::now();
  query->Open();
  f.open = Millis(start);

  auto* grid = Create<CountingGrid>(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  Application->ProcessMessages();
  start = Clock::now();
  grid->SetDataSource(source);
  grid->SetFocus();
  grid->Repaint();
  f.firstScreen = Millis(start);
  f.rowsOnScreen = grid->VisibleItemCount();

  grid->cells = 0;
  grid->deepestRow = 0;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(pages));
  for (int i = 0; i < pages; ++i) {
    start = Clock::now();
    const double cpu = CpuMillis();
    SimulateKey(VK_NEXT, {}, 0, grid);
    grid->Update();
    f.downCpu.push_back(CpuMillis() - cpu);
    times.push_back(Millis(start));
  }
  f.cellsPerPage = static_cast<double>(grid->cells) / pages;
  f.deepestRow = grid->deepestRow - grid->FixedRows() + 1;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  for (double t : times) f.mean += t;
  f.mean /= pages;
  f.median = sorted[sorted.size() / 2];
  f.p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  f.worst = sorted.back();

  start = Clock::now();
  SimulateKey(VK_END, {ssCtrl}, 0, grid);
  grid->Update();
  f.toEnd = Millis(start);
  times.clear();
  const int upPages = std::min(pages, rows / std::max<Integer>(f.rowsOnScreen, 1) - 1);
  for (int i = 0; i < upPages; ++i) {
    start = Clock::now();
    const double cpu = CpuMillis();
    SimulateKey(VK_PRIOR, {}, 0, grid);
    grid->Update();
    f.upCpu.push_back(CpuMillis() - cpu);
    times.push_back(Millis(start));
  }
  if (!times.empty()) {
    sorted = times;
    std::sort(sorted.begin(), sorted.end());
    for (double t : times) f.upMean += t;
    f.upPages = upPages;
    f.upMean /= upPages;
    f.upMedian = sorted[sorted.size() / 2];
    f.upWorst = sorted.back();
  }
  SimulateKey(VK_END, {ssCtrl}, 0, grid);
  grid->Update();
  start = Clock::now();
  SimulateKey(VK_HOME, {ssCtrl}, 0, grid);
  grid->Update();
  f.toHome = Millis(start);
  // Thumb jumps to the middle, from either end.
  const int jumps = 20;
  start = Clock::now();
  for (int i = 0; i < jumps; ++i) {
    grid->Perform(WM_VSCROLL, i % 2 ? SB_TOP : SB_BOTTOM, 0);
    const Clock::time_point jump = Clock::now();
    grid->Perform(WM_VSCROLL, SB_THUMBPOSITION, rows / 2);
    grid->Update();
    f.thumb += Millis(jump);
  }
  f.thumb /= jumps;
  (void)start;
  delete form;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  const char* fromEnvironment = std::getenv("QEL_TEST_PG");
  const std::string conninfo = argc > 2 ? argv[2] : fromEnvironment ? fromEnvironment : "";
  if (conninfo.empty() || pages < 0) {
    std::fprintf(stderr, "usage: dbgrid [pages] [libpq connection string] [rounds] (or set QEL_TEST_PG)\n");
    return 2;
  }
  bench::HoldToThisProcessor();
  Application->Initialize();
  CreateTextStyles();
  std::unique_ptr<TZConnection> connection = Connect(conninfo);
  const int sizes[] = {10000, 1000000, 3000000};
  for (int rows : sizes) MakeTable(connection.get(), rows);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  QSqlDatabase peer = ConnectPeer(conninfo);
  if (!peer.isOpen()) {
    std::fprintf(stderr, "no peer: install Qt's PostgreSQL driver (libqt6sql6-psql)\n");
    return 2;
  }
  // Once untimed: the first window of the process pays for fonts and styles.
  FirstScreen(connection.get(), sizes[0]);
  PeerFirstScreen(peer, sizes[0]);
  std::map<int, std::vector<double>> ours, theirs;
  for (int round = 0; round < rounds; ++round)
    for (int rows : sizes) {
      ours[rows].push_back(FirstScreen(connection.get(), rows));
      theirs[rows].push_back(PeerFirstScreen(peer, rows));
    }
  std::printf("first screen, from the statement to the painted screen, %d rounds on processor %d (ms):\n", rounds,
              sched_getcpu());
  for (int rows : sizes) {
    std::printf("%8d rows: TQELDBGrid median %8.1f (%s)\n", rows, Median(ours[rows]), Runs(ours[rows]).c_str());
    std::printf("%8s       QTableView median %8.1f (%s)\n", "", Median(theirs[rows]), Runs(theirs[rows]).c_str());
  }
  const double small = Median(ours[10000]), large = Median(ours[1000000]);
  const bool tooSlow = large > 3 * small;
  if (tooSlow)
    std::printf("FAILED: the first screen at 1,000,000 rows takes %.1f ms, more than three times %.1f ms at 10,000\n",
                large, small);

  if (pages > 0) {
    std::map<int, std::vector<double>> downCpu, upCpu;
    for (int round = 0; round < rounds; ++round)
      for (int rows : {10000, 1000000}) {
        const Figures f = Measure(connection.get(), rows, pages);
        downCpu[rows].insert(downCpu[rows].end(), f.downCpu.begin(), f.downCpu.end());
        upCpu[rows].insert(upCpu[rows].end(), f.upCpu.begin(), f.upCpu.end());
        if (round + 1 < rounds) continue;
        std::printf("%8d rows, CPU time over %d rounds: page-down median %.3f ms, page-up median %.3f ms\n", rows,
                    rounds, Median(downCpu[rows]), Median(upCpu[rows]));
      }
    std::printf("the last round on the wall clock:\n");
    for (int rows : {10000, 1000000}) {
      const Figures f = Measure(connection.get(), rows, pages);
      std::printf("%8d rows: query open %8.1f ms, grid to first screen %6.2f ms\n", rows, f.open, f.firstScreen);
      std::printf("          %d page-downs: mean %.3f ms, median %.3f ms, p99 %.3f ms, worst %.3f ms\n", pages,
                  f.mean, f.median, f.p99, f.worst);
      std::printf("          %d page-ups over fetched rows: mean %.3f ms, median %.3f ms, worst %.3f ms\n",
                  f.upPages, f.upMean, f.upMedian, f.upWorst);
      std::printf("          Ctrl+End %.2f ms, Ctrl+Home %.2f ms, thumb to the middle %.2f ms\n", f.toEnd, f.toHome,
                  f.thumb);
      std::printf("          %.1f data cells painted per page; deepest row painted %d of %d on the screen\n",
                  f.cellsPerPage, f.deepestRow, f.rowsOnScreen);
    }
  }
  std::printf("peak memory %ld kB\n", PeakKilobytes());
  return tooSlow ? 1 : 0;
}
