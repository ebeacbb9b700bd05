// What preparing a report key script costs: generated scripts of 1,000,
// 10,000 and 100,000 lines (keys with parameters and arguments, quoted
// arguments with escapes, %name and [%name] references against 50 variables,
// comments, one included file) are cut into a fresh token list each time.
// Preparation should be linear: the time per line at 100,000 lines within
// 1.5 times that at 1,000 lines.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"

namespace {

// The machine may be shared: the thread's processor time is measured, so that
// a long preparation is not charged for the time other processes ran.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kVariables = 50;

std::string VarName(int i) { return "Var" + std::to_string(i % kVariables); }

// One line of a script; the lines vary with their number so that every kind
// of word and every variable turns up.
std::string ScriptLine(int i) {
  switch (i % 5) {
    case 0:
      return "-Head Showing On Border 1 2 Left Color red %" + VarName(i) + " // head " +
             std::to_string(i) + "\n";
    case 1:
      return "-Mes \"line " + std::to_string(i) + " of ##" + VarName(i) + "#065~`next\" x[%" +
             VarName(i + 7) + "]y\n";
    case 2:
      return "-GroupBy Field" + std::to_string(i) + " Head Showing Off /* block */ -Tail Hide\n";
    case 3:
      return "-Def " + VarName(i) + "=\"a b\" -Let " + VarName(i + 1) + " %" + VarName(i + 2) +
             "\n";
    default:
      return "-Color \"F1,F2\" " + std::to_string(i % 256) + " -CellWrap 1 2 Head p%" +
             VarName(i + 3) + "q\n";
  }
}

std::string MakeScript(int lines, const std::string& includeName) {
  std::string script = "-ParamFile \"" + includeName + "\"\n";
  for (int i = 1; i < lines; ++i) script += ScriptLine(i);
  return script;
}

// Microseconds per line of the fastest of a few preparations.
double PrepareMicrosPerLine(const std::string& script, int lines, int rounds) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    qel::TLirnPars list(&qel::KeyHandlers, nullptr);
    for (int v = 0; v < kVariables; ++v) list.Defs.SetVar(VarName(v), "value" + std::to_string(v), qel::vkUser, true);
    const double start = ThreadSeconds();
    const bool ok = qel::ParseKeyText(list, "", "", script);
    const double seconds = ThreadSeconds() - start;
    if (!ok) {
      std::printf("preparation failed\n");
      return 0;
    }
    best = std::min(best, seconds);
  }
  return best * 1e6 / lines;
}

}  // namespace

int main() {
  const std::string includeName = qel::TempFolder() + "qel-lirn-prepare-include.lrn";
  std::string included;
  for (int i = 0; i < 10; ++i) included += ScriptLine(i);
  qel::SaveStrToFile(includeName, included);

  std::printf("lirn_prepare: preparing generated key scripts\n");
  double first = 0;
  for (const int lines : {1'000, 10'000, 100'000}) {
    const std::string script = MakeScript(lines, includeName);
    const int rounds = lines >= 100'000 ? 3 : 10;
    const double perLine = PrepareMicrosPerLine(script, lines, rounds);
    if (first == 0) first = perLine;
    std::printf("  %7d lines: %8.3f us per line (%.2f x the 1,000-line figure)\n", lines, perLine,
                first > 0 ? perLine / first : 0.0);
  }
  qel::DeleteFile(includeName);
  return 0;
}
