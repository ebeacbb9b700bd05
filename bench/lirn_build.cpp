// The engine's share of the report road: the output pass of the build chain
// over generated rows of 7 columns (region, city, day, amount, qty, price,
// note), grouped by region and city, with Sum totals on amount, qty and
// price. The rows come from a reader that makes each record when it is asked
// for (no table behind it, so memory stays flat), and the body rows, heads
// and tails go to writers that discard. Everything between runs for real:
// group breaks, row counting, cell texts, totals.
//
// Each measurement is a child process: the processor time of its pass comes
// back through a pipe, its peak resident size from wait4. The median of five
// rounds counts, the sizes taking turns.
// Goals: at least 1,500,000 rows/s; the peak memory at 1,000,000 rows at most
// 2 MB above that at 100,000 rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/child_measure.h"
#include "bench/lirn_plain_text.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_Packs.h"
#include "report/model/qelLirn_Read.h"

namespace {

using namespace qel;

// The generator of the reader: row i of n, in group order, 50 regions of
// 10 cities each whatever n is.
struct GeneratedRows {
  long Count = 0;
  long Next = 0;
  long BodyRows = 0;
  double Seconds = 0;
  // The texts as the values a data set hands over: a record shares them
  // rather than building a text per cell, so the reader stays a small part
  // of what is measured.
  std::vector<Variant> Regions, Cities, Notes;
};

GeneratedRows& Rows() {
  static GeneratedRows rows;
  return rows;
}

void MakeNames() {
  GeneratedRows& rows = Rows();
  for (int i = 0; i < 50; ++i) rows.Regions.emplace_back("Регион " + std::to_string(100 + i).substr(1));
  for (int i = 0; i < 500; ++i) rows.Cities.emplace_back("Город " + std::to_string(1000 + i).substr(1));
  for (int i = 0; i < 13; ++i) rows.Notes.emplace_back("note " + std::to_string(i));
}

void FillRecord(TReportPart& part, long g) {
  const GeneratedRows& rows = Rows();
  const auto set = [&part](int index, const Variant& value) {
    TCol& col = *part.FCols.GetItem(index);
    *col.CurValue = value;
    col.FromRecord = true;
  };
  set(0, rows.Regions[static_cast<size_t>(g * 50 / rows.Count)]);
  set(1, rows.Cities[static_cast<size_t>(g * 500 / rows.Count)]);
  set(2, Variant::FromDate(45292.0 + static_cast<double>(g % 365)));
  set(3, Variant(static_cast<double>((g * 37) % 100000) / 100.0));
  set(4, Variant(static_cast<std::int32_t>(g % 100)));
  set(5, Variant(static_cast<double>(g % 1000) / 7.0));
  set(6, rows.Notes[static_cast<size_t>(g % 13)]);
}

// The reader: one generated record per row, the main source's end after the
// last.
void ReadGeneratedRecord(TRF* run) {
  TReportPart& part = *run->FCurPart;
  GeneratedRows& rows = Rows();
  BeginRowRead(run);
  if (rows.Next >= rows.Count) {
    part.FEof = part.FMainEof = true;
  } else {
    FillRecord(part, rows.Next++);
    part.FEof = part.FMainEof = rows.Next >= rows.Count;
  }
  part.FRecordPending = false;
  part.FMoreRows = false;
}

void InstallDiscardingServices() {
  InstallLirnBuildServices();
  InstallLirnColsServices();
  InstallLirnGroupServices();
  InstallLirnPacksServices();
  TLirnServices& services = LirnServices();
  services.ReadReportRecord = &ReadGeneratedRecord;
  services.RefreshDataSourcesAtStart = [](TRF*) {};
  bench::InstallPlainTextServices();
  services.WriteBodyRow = [](TRF*) { ++Rows().BodyRows; };
  services.WriteGroupHead = [](TRF*, std::int32_t) {};
  services.WriteGroupTail = [](TRF*, std::int32_t) {};
}

TCol& AddColumn(TReportPart& part, const char* name, TFieldType type, std::int32_t width) {
  TCol& col = part.FCols.Add();
  col.AliasIndex = 0;
  col.FieldName = name;
  col.FieldType = type;
  col.Width = width;
  col.Visible = true;
  return col;
}

void BuildRows(long count) {
  MakeNames();
  Rows().Count = count;
  InstallDiscardingServices();
  TLirnPars pars(&KeyHandlers, nullptr);
  ParseKeyText(pars, "", "", "");
  TRF* run = Create<TRF>(nullptr);
  pars.Owner = run;
  run->FPars = &pars;
  run->FMesToScreen = false;
  run->ResetRunState();

  TReportPart& part = *run->FCurPart;
  TCol& region = AddColumn(part, "region", ftString, 12);
  TCol& city = AddColumn(part, "city", ftString, 12);
  AddColumn(part, "day", ftDate, 10).DisplayFormat = "dd.mm.yyyy";
  AddColumn(part, "amount", ftFloat, 12).DisplayFormat = "0.00";
  AddColumn(part, "qty", ftInteger, 6);
  AddColumn(part, "price", ftFloat, 12).DisplayFormat = "0.000";
  AddColumn(part, "note", ftString, 10);
  for (int summed : {3, 4, 5}) {
    TCol& col = *part.FCols.GetItem(summed);
    col.TotalKind = ttSum;
    col.NumericTotal = true;
  }
  part.FGroupBys.Add().GroupCols = {&region};
  part.FGroupBys.Add().GroupCols = {&city};
  part.FGroupsOn = true;
  part.FOutputPass = true;
  part.FRowWritable = true;
  const double start = bench::ProcessSeconds();
  BuildPass(run, true);
  Rows().Seconds = bench::ProcessSeconds() - start;
  if (Rows().BodyRows != count) {
    std::fprintf(stderr, "the chain wrote %ld rows of %ld\n", Rows().BodyRows, count);
    _exit(5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The report context brings up the application's windowing without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // "lirn_build ROWS" runs one pass in this process, for a profiler.
  if (argc > 1) {
    const long count = std::atol(argv[1]);
    BuildRows(count);
    std::printf("%ld rows: %.0f rows/s\n", count, static_cast<double>(count) / std::max(Rows().Seconds, 1e-9));
    return 0;
  }
  const std::vector<long> sizes = {100000, 1000000};
  std::vector<std::vector<double>> seconds(sizes.size());
  std::vector<long> peaks(sizes.size(), 0);
  for (int round = 0; round < 5; ++round) {
    for (size_t s = 0; s < sizes.size(); ++s) {
      const bench::ChildFigures figures = bench::MeasureInChild([&] {
        BuildRows(sizes[s]);
        return Rows().Seconds;
      });
      if (figures.Seconds < 0) {
        std::printf("%ld rows: the build failed\n", sizes[s]);
        return 1;
      }
      seconds[s].push_back(figures.Seconds);
      peaks[s] = std::max(peaks[s], figures.PeakKB);
    }
  }
  std::printf("report build chain, output pass (process CPU time, median of 5)\n");
  std::printf("%9s %12s %9s\n", "rows", "rows/s", "peak MB");
  bool met = true;
  for (size_t s = 0; s < sizes.size(); ++s) {
    const double rate =
        static_cast<double>(sizes[s]) / std::max(bench::Median(seconds[s]), 1e-9);
    met = met && rate >= 1'500'000;
    std::printf("%9ld %12.0f %9.1f\n", sizes[s], rate, peaks[s] / 1024.0);
  }
  const long growthKB = peaks.back() - peaks.front();
  met = met && growthKB <= 2 * 1024;
  std::printf("peak memory growth 100,000 -> 1,000,000 rows: %.1f MB\n", growthKB / 1024.0);
  std::printf("goals (>= 1,500,000 rows/s, growth <= 2 MB): %s\n", met ? "met" : "missed");
  return 0;
}
