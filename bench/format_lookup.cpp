// Keyed lookups of format strings ("[*LK.V?K=value]") over a run source whose
// records are cached, as OPEN ... CASH keeps them: the texts of the cached
// fields, record after record. Two workloads:
//
//   halving  the cache is ordered on the key, descending (ORDERED K DESC);
//            a lookup halves the records in that order;
//   scan     the same cache without an order: a lookup reads the records
//            one by one until the key matches.
//
// Each leg makes a cache of n records (key n-1 down to 0 and a text value),
// compiles 64 format strings whose keys are spread over the range, binds
// them once, and then times the lookups alone, round-robin over the 64.
// Each leg is a child process: its processor time comes back through a
// pipe; the median of five rounds counts, the legs taking turns.
// Goal: halving is logarithmic, its time per lookup at 1,000,000 records at
// most 4 times that at 1,000 (the depth doubles; the rest is the cache).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "child_measure.h"
#include "lirn_plain_text.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_FormatString.h"

namespace {

using namespace qel;

enum class Workload { Halving, Scan };

const char* NameOf(Workload workload) { return workload == Workload::Halving ? "halving" : "scan"; }

constexpr int kLists = 64;

// Fewer lookups where each reads many records, so a leg takes about as long
// as the others.
long LookupsFor(Workload workload, long records) {
  if (workload == Workload::Halving) return 400000;
  return std::max<long>(40, 20'000'000 / records);
}

// The source "LK" of the run with the cache of `records` records.
void MakeCachedSource(TRF* run, long records, Workload workload) {
  TLirnData& data = run->FDatas.AddNew("LK", rdtHandle);
  data.Fields.AddHField("K", ftInteger, 10);
  data.Fields.AddHField("V", ftString, 12);
  data.Cached = true;
  data.Cash = new TCashRecs;
  TCashRecs& cash = *data.Cash;
  cash.AddField("K", data.Fields.GetItem(0), varInteger);
  cash.AddField("V", data.Fields.GetItem(1), varString);
  cash.OrderField = workload == Workload::Halving ? 0 : -1;
  cash.Ascending = false;
  for (long key = records - 1; key >= 0; --key) {
    cash.Add().Value = Variant(std::to_string(key));
    cash.Add().Value = Variant("v" + std::to_string(key));
  }
}

double MeasureLookups(Workload workload, long records) {
  bench::InstallPlainTextServices();
  TLirnPars pars(&KeyHandlers, nullptr);
  ParseKeyText(pars, "", "", "");
  TRF* run = Create<TRF>(nullptr);
  pars.Owner = run;
  run->FPars = &pars;
  run->FMesToScreen = false;
  run->ResetRunState();
  MakeCachedSource(run, records, workload);

  std::vector<std::unique_ptr<TFormatCommands>> lists;
  std::vector<std::string> expected;
  for (int i = 0; i < kLists; ++i) {
    const long key = (static_cast<long>(i) * 7919 + 13) % records;
    lists.push_back(ParseFormatString("[*LK.V?K=" + std::to_string(key) + "]", run, {}));
    lists.back()->ResolveRefs();
    expected.push_back("v" + std::to_string(key));
  }
  const long lookups = LookupsFor(workload, records);
  long wrong = 0;
  const double start = bench::ProcessSeconds();
  for (long n = 0; n < lookups; ++n) {
    const auto i = static_cast<size_t>(n % kLists);
    if (lists[i]->Execute(10, 10, 10, false, nullptr, -1) != expected[i]) ++wrong;
  }
  const double seconds = bench::ProcessSeconds() - start;
  if (wrong) {
    std::fprintf(stderr, "%s over %ld records: %ld lookups found the wrong record\n", NameOf(workload),
                 records, wrong);
    _exit(5);
  }
  return seconds / static_cast<double>(lookups);
}

struct Leg {
  Workload Kind;
  long Records;
  std::vector<double> Seconds;  // per lookup, one a round
};

}  // namespace

int main() {
  // The report context brings up the application's windowing without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<Leg> legs;
  for (long records : {1000L, 10000L, 100000L, 1000000L}) legs.push_back({Workload::Halving, records, {}});
  for (long records : {1000L, 10000L, 100000L}) legs.push_back({Workload::Scan, records, {}});
  for (int round = 0; round < 5; ++round) {
    for (Leg& leg : legs) {
      const bench::ChildFigures figures = bench::MeasureInChild([&] { return MeasureLookups(leg.Kind, leg.Records); });
      if (figures.Seconds < 0) {
        std::printf("%s over %ld records: the leg failed\n", NameOf(leg.Kind), leg.Records);
        return 1;
      }
      leg.Seconds.push_back(figures.Seconds);
    }
  }
  std::printf("format-string lookups over a cached source (process CPU time, median of 5)\n");
  std::printf("%-8s %9s %14s\n", "workload", "records", "ns per lookup");
  for (const Leg& leg : legs)
    std::printf("%-8s %9ld %14.1f\n", NameOf(leg.Kind), leg.Records, bench::Median(leg.Seconds) * 1e9);
  const double small = bench::Median(legs.front().Seconds);
  const double large = bench::Median(legs[3].Seconds);
  const double ratio = large / std::max(small, 1e-12);
  std::printf("halving, 1,000,000 against 1,000 records: %.2f times the time per lookup\n", ratio);
  std::printf("goal (at most 4 times): %s\n", ratio <= 4.0 ? "met" : "missed");
  return 0;
}
