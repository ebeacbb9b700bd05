// Three pieces of the report engine that once took time growing with the
// square of their input, each run at a size and at twice that size:
//
//   messages  error lines written into the run's shown message window, each
//             shown and its line coloured, as a failing key reports itself;
//   format    a format string of n commands compiled, run, copied and the
//             copy run;
//   wrap      the "E" command's wrapping of a text of n characters at width 1.
//
// Each leg runs in a child process of its own and reports the processor
// time of its work; the median of three rounds (or as many as the first
// argument says) counts, the legs taking turns. Goal: doubling the input
// does not quadruple the time (linear work doubles it, quadratic work would
// quadruple it).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "child_measure.h"
#include "lirn_plain_text.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_WordWrap.h"
#include "report/output/qelLirn_FormatString.h"

namespace {

using namespace qel;

double Messages(long lines) {
  Application->Initialize();
  TRF* run = Create<TRF>(nullptr);
  run->FMesToScreen = true;
  run->Mes("start", true, true);
  const double start = bench::ProcessSeconds();
  for (long i = 0; i < lines; ++i) {
    const std::string text = "Ошибка: строка " + std::to_string(i) + " не прочитана";
    run->Mes(text, true, true);
    run->ColorLastLine({static_cast<std::int32_t>(text.size())}, {255}, {0});
  }
  run->RefreshMesMemo();
  const double seconds = bench::ProcessSeconds() - start;
  if (run->MesMemo()->Lines()->Count() != lines + 1) {
    std::fprintf(stderr, "messages: the window holds %d lines, not %ld\n",
                 run->MesMemo()->Lines()->Count(), lines + 1);
    _exit(5);
  }
  return seconds;
}

double Format(long commands) {
  bench::InstallPlainTextServices();
  std::string text;
  for (long i = 0; i < commands; ++i) text += "a[T3;" + std::to_string(i) + "xyz]";
  const double start = bench::ProcessSeconds();
  const auto list = ParseFormatString(text, nullptr, {});
  const std::string first = list->Execute(10, 10, 10, false, nullptr, -1);
  TFormatCommands copy(*list);
  const std::string second = copy.Execute(10, 10, 10, false, nullptr, -1);
  const double seconds = bench::ProcessSeconds() - start;
  if (first != second || first.size() < static_cast<size_t>(commands) * 4) {
    std::fprintf(stderr, "format: the copy gave another text\n");
    _exit(5);
  }
  return seconds;
}

double Wrap(long characters) {
  std::string text;
  for (long i = 0; i < characters; ++i) text += static_cast<char>('a' + i % 26);
  std::string result;
  const double start = bench::ProcessSeconds();
  WrapTextLines(result, "", text, 1);
  const double seconds = bench::ProcessSeconds() - start;
  if (result.size() != static_cast<size_t>(characters) * 3 - 2) {
    std::fprintf(stderr, "wrap: %zu characters, not %ld\n", result.size(), characters * 3 - 2);
    _exit(5);
  }
  return seconds;
}

struct Leg {
  const char* Name;
  double (*Work)(long);
  long Size;
  std::vector<double> Seconds;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  bench::HoldToThisProcessor();
  std::vector<Leg> legs;
  for (long size : {2000L, 4000L}) legs.push_back({"messages", &Messages, size, {}});
  for (long size : {16000L, 32000L}) legs.push_back({"format", &Format, size, {}});
  for (long size : {320000L, 640000L}) legs.push_back({"wrap", &Wrap, size, {}});
  for (int round = 0; round < rounds; ++round) {
    for (Leg& leg : legs) {
      const bench::ChildFigures figures = bench::MeasureInChild([&] { return leg.Work(leg.Size); });
      if (figures.Seconds < 0) {
        std::printf("%s at %ld: the leg failed\n", leg.Name, leg.Size);
        return 1;
      }
      leg.Seconds.push_back(figures.Seconds);
    }
  }
  std::printf("report engine work at a size and twice it (process CPU time, median of %d)\n", rounds);
  std::printf("%-9s %9s %12s\n", "work", "size", "ms");
  for (const Leg& leg : legs)
    std::printf("%-9s %9ld %12.2f\n", leg.Name, leg.Size, bench::Median(leg.Seconds) * 1e3);
  bool met = true;
  for (size_t i = 0; i + 1 < legs.size(); i += 2) {
    const double ratio =
        bench::Median(legs[i + 1].Seconds) / std::max(bench::Median(legs[i].Seconds), 1e-9);
    std::printf("%-9s twice the input: %.2f times the time\n", legs[i].Name, ratio);
    met = met && ratio < 4.0;
  }
  std::printf("goal (doubling the input does not quadruple the time): %s\n", met ? "met" : "missed");
  return 0;
}
