// The report's data road alone: a part over a server query, grouped on two
// levels with Sum totals on three columns, goes through the preparation
// pass and the engine's output pass with writers that discard. Beside it
// the same statement is read twice by bare libpq in single-row mode,
// touching every value. The table (region: 50 values, city: 10 per region,
// day, amount numeric(12,2), qty, price, note) is made in group order in a
// schema of this program's own, so every size has the same groups.
//
// Each measurement is a child process: the processor time of its reading
// comes back through a pipe, its peak resident size from wait4. The road and
// the bare reads take turns, and the median of five rounds counts, the
// machine being shared.
// Goals: the road within 2 times the two bare reads; the peak memory of
// 1,000,000 rows at most 8 MB above that of 100,000 rows.
//   report_read [batch rows]        (connection: QEL_TEST_PG)
//   report_read --road rows [batch]  one road leg in this process, for a
//                                    profiler; the table stays for the next
//                                    run
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_measure.h"
#include "bench/lirn_plain_text.h"
#include "bench/report_table.h"
#include "platform/classes/stringlist.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_Read.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace {

using namespace qel;

const char* const kSchema = "qel_bench_report_read";

std::string Statement(long rows) { return bench::ReportTableStatement(kSchema, rows); }
void Exec(PGconn* conn, const std::string& sql) { bench::ExecOrExit(conn, sql); }

// Each child times its reading alone, from just before it connects, so
// the road is not charged for bringing up the report context (the
// application's windowing).
double ReadBare(const std::string& conninfo, long rows) {
  const double start = bench::ProcessSeconds();
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) _exit(3);
  unsigned long long touched = 0;
  for (int pass = 0; pass < 2; ++pass) {
    PQsendQuery(conn, Statement(rows).c_str());
    PQsetSingleRowMode(conn);
    while (PGresult* result = PQgetResult(conn)) {
      if (PQresultStatus(result) == PGRES_SINGLE_TUPLE)
        for (int c = 0; c < PQnfields(result); ++c)
          touched += std::strlen(PQgetvalue(result, 0, c)) + PQgetisnull(result, 0, c);
      PQclear(result);
    }
  }
  PQfinish(conn);
  if (touched == 0) _exit(4);
  return bench::ProcessSeconds() - start;
}

double ReadRoad(const std::string& conninfo, long rows, int batch) {
  InstallLirnBuildServices();
  InstallLirnReadServices();
  LirnServices().EvalFormatString = [](TRF*, const std::string& format, std::int32_t, std::int32_t,
                                       std::int32_t, std::int32_t, std::int32_t, bool, bool) {
    return format;
  };
  bench::InstallPlainTextServices();
  TLirnPars pars(&KeyHandlers, nullptr);
  ParseKeyText(pars, "", "", "");
  TRF* run = Create<TRF>(nullptr);
  pars.Owner = run;
  run->FPars = &pars;
  run->FMesToScreen = false;
  run->ResetRunState();

  const double start = bench::ProcessSeconds();
  auto connection = bench::ConnectLibrary(conninfo);
  TReportPart& part = *run->FCurPart;
  auto* query = Create<TZReadOnlyQuery>(nullptr);
  query->SetConnection(connection.get());
  query->SQL()->SetText(Statement(rows));
  query->SetFetchBatch(batch);
  TLirnData& source = part.FDatas.AddNew("A", rdtQuery);
  source.SetDataSet(query);
  source.Open();
  std::vector<TCol*> cols;
  for (const char* name : {"id", "region", "city", "day", "amount", "qty", "price", "note"}) {
    TCol& col = part.FCols.Add();
    col.AliasIndex = 0;
    col.FieldName = name;
    cols.push_back(&col);
  }
  for (TCol* summed : {cols[4], cols[5], cols[6]}) {
    summed->TotalKind = ttSum;
    summed->NumericTotal = true;
  }
  part.FGroupBys.Add().GroupCols = {cols[1]};
  part.FGroupBys.Add().GroupCols = {cols[2]};
  part.FGroupsOn = true;
  part.FKeepTotals = true;
  part.FTotalsFirst = true;
  part.FPrepPassNeeded = true;
  part.FRowWritable = true;
  part.FSaveTtls = new TSaveTtls;
  LirnServices().ChangeGroup = [](TRF* r, bool) {
    ChangeGroup(*r->FCurPart, true, r->FSubRowCounter, TGroupBreakSteps{});
  };
  static long written = 0;
  LirnServices().FormatRowCells = [](TRF*) { ++written; };
  RunPreparationPass(run);
  BuildPass(run, true);
  if (written != 2 * rows) {
    std::fprintf(stderr, "the road wrote %ld rows of %ld\n", written, 2 * rows);
    _exit(5);
  }
  return bench::ProcessSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const char* conninfo = std::getenv("QEL_TEST_PG");
  if (!conninfo) {
    std::fprintf(stderr, "set QEL_TEST_PG to the test server's connection string\n");
    return 2;
  }
  // The report context brings up the application's windowing without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bool roadOnly = argc > 2 && std::strcmp(argv[1], "--road") == 0;
  const int batchArg = roadOnly ? 3 : 1;
  const int batch =
      argc > batchArg ? std::atoi(argv[batchArg]) : TZAbstractRODataset::DefaultFetchBatch;
  const std::vector<long> sizes =
      roadOnly ? std::vector<long>{std::atol(argv[2])} : std::vector<long>{100000, 1000000};
  PGconn* conn = PQconnectdb(conninfo);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  Exec(conn, "set client_min_messages to warning");
  Exec(conn, "set client_encoding to 'WIN1251'");
  Exec(conn, std::string("create schema if not exists ") + kSchema);
  for (long rows : sizes) bench::MakeReportTable(conn, kSchema, rows, roadOnly);
  if (roadOnly) {
    PQfinish(conn);
    std::printf("road of %ld rows: %.3f s CPU\n", sizes[0], ReadRoad(conninfo, sizes[0], batch));
    return 0;
  }

  std::printf("report data road, fetch batch %d rows (process CPU time, median of 5)\n", batch);
  std::printf("%9s %12s %14s %7s %9s\n", "rows", "road rows/s", "2 bare rows/s", "ratio", "peak MB");
  bool met = true;
  long smallPeak = 0, largePeak = 0;
  for (long rows : sizes) {
    std::vector<double> road, bare;
    long peak = 0;
    for (int round = 0; round < 5; ++round) {
      const bench::ChildFigures r =
          bench::MeasureInChild([&] { return ReadRoad(conninfo, rows, batch); });
      const bench::ChildFigures b = bench::MeasureInChild([&] { return ReadBare(conninfo, rows); });
      if (r.Seconds < 0 || b.Seconds < 0) {
        std::printf("%9ld failed\n", rows);
        Exec(conn, std::string("drop schema ") + kSchema + " cascade");
        PQfinish(conn);
        return 1;
      }
      road.push_back(r.Seconds);
      bare.push_back(b.Seconds);
      peak = std::max(peak, r.PeakKB);
    }
    const double ratio = bench::Median(road) / std::max(bench::Median(bare), 1e-9);
    met = met && ratio <= 2.0;
    (rows == sizes.front() ? smallPeak : largePeak) = peak;
    std::printf("%9ld %12.0f %14.0f %7.2f %9.1f\n", rows, rows / bench::Median(road),
                rows / bench::Median(bare),
                ratio, peak / 1024.0);
  }
  const long growthKB = largePeak - smallPeak;
  met = met && growthKB <= 8 * 1024;
  std::printf("peak memory growth 100,000 -> 1,000,000 rows: %.1f MB\n", growthKB / 1024.0);
  std::printf("goals (ratio <= 2, growth <= 8 MB): %s\n", met ? "met" : "missed");
  Exec(conn, std::string("drop schema ") + kSchema + " cascade");
  PQfinish(conn);
  return 0;
}
