// The program at rest. Through the program's own start-up (offscreen), the
// login of the demo user and the tree window, to the staff node's panel with
// its list in a grid; then, in the program's own message loop:
//
//   idle     the given seconds (60 by default) with nothing to do: the
//            processor time the process used, as a share of one processor
//            (goal: under 1 %), and how much its memory grew (goal: under
//            1 MB);
//   reopen   the same list closed and opened again in the same window the
//            given number of times (50): the folder node "Кадры" selected,
//            then the staff node again. The memory after the last cycle
//            against the memory after the first (goal: under 5 MB more).
//
// The memory is the resident size, read after the allocator gave back what
// it holds free, so that it counts what the program still holds.
//
// The run is a process of its own (the settings load once per process); it
// prints its figures for this one to judge, which exits with 1 when a goal
// is missed.
//
//   bench/idle [seconds [cycles]]
//
// The server is QEL_TEST_PG's; the database is made for the run and dropped.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "application/qel0dm.h"
#include "application/qelmdm.h"
#include "core/qelunits.h"
#include "forms/qelbrowf.h"
#include "forms/qelclnfr.h"
#include "forms/qelctrls.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/db/dataset.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/process.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"

#include "child_measure.h"
#include "demo_database.h"
#include "main_block.h"

using namespace qel;

namespace {

constexpr Integer kStaffNode = 131110;
constexpr Integer kPersonnelNode = 131100;  // "Кадры", a folder: no list
constexpr double kIdleCpuGoalPercent = 1.0;
constexpr double kIdleGrowthGoalMB = 1.0;
constexpr double kReopenGrowthGoalMB = 5.0;

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the process holds resident, in kilobytes, once the allocator has
// handed its free pages back.
long ResidentKB() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The program's message loop for the given seconds: the main window's clock
// wakes it every second, so the loop comes back to look at the time.
void RunTheLoopFor(double seconds) {
  const double end = WallSeconds() + seconds;
  while (WallSeconds() < end && !Application->Terminated()) Application->HandleMessage();
}

TClientForm* TreeFrame(TBrowForm* window) {
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  return ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
}

// The node clicked, its posted rebuild run and the idle pass that follows,
// as the loop gives them; true when the node's list is open afterwards.
bool SelectNode(TClientForm* frame, Integer id) {
  frame->DBTreeView->SetSelected(frame->DBTreeView->FindNode(Variant(id)));
  Application->ProcessMessages();
  Application->Idle();
  Application->ProcessMessages();
  TSplitterPanel* panel = TreeDM ? TreeDM->SplitterPanel() : nullptr;
  auto* table = panel ? dynamic_cast<TDataSet*>(panel->FindComponent("ObjTable")) : nullptr;
  return table && table->Active();
}

// One run: prints "idle <wall s> <cpu s> <kB before> <kB after>" and
// "reopen <cycles> <kB after the first> <kB after the last>".
int RunOnce(const std::string& connectionString, double seconds, int cycles) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetCommandLine({"qel", "demo/demo", connectionString});
  int boxes = 0;
  bench::CountBoxes(boxes);
  TUnitsScope units;
  // The main block.
  TBrowForm* window = bench::StartMainBlock();
  // The login, then the staff node beside the tree.
  window->OKBtnClick(window->OKBtn);
  Application->ProcessMessages();
  TClientForm* frame = TreeFrame(window);
  if (!frame || boxes != 0) {
    std::fprintf(stderr, "the login did not open the tree window\n");
    return 1;
  }
  frame->Perform(AM_LOCATENODE, static_cast<WPARAM>(kStaffNode), 0);
  Application->ProcessMessages();
  if (!SelectNode(frame, kStaffNode) || boxes != 0) {
    std::fprintf(stderr, "the staff node's list did not open\n");
    return 1;
  }
  // What the start left behind settles first.
  RunTheLoopFor(3);

  const long idleBefore = ResidentKB();
  const double cpuBefore = bench::ProcessSeconds();
  const double wallBefore = WallSeconds();
  RunTheLoopFor(seconds);
  const double cpu = bench::ProcessSeconds() - cpuBefore;
  const double wall = WallSeconds() - wallBefore;
  const long idleAfter = ResidentKB();
  std::printf("idle %.3f %.3f %ld %ld\n", wall, cpu, idleBefore, idleAfter);

  long afterFirst = 0, afterLast = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    SelectNode(frame, kPersonnelNode);
    if (!SelectNode(frame, kStaffNode) || boxes != 0) {
      std::fprintf(stderr, "cycle %d: the staff list did not open again\n", cycle);
      return 1;
    }
    if (cycle == 1) afterFirst = ResidentKB();
  }
  afterLast = ResidentKB();
  std::printf("reopen %d %ld %ld\n", cycles, afterFirst, afterLast);
  std::fflush(stdout);
  // The forms go while the units they use are still up.
  Application->DestroyComponents();
  return 0;
}

struct Figures {
  double wall = 0, cpu = 0;
  long idleBefore = 0, idleAfter = 0;
  int cycles = 0;
  long afterFirst = 0, afterLast = 0;
  bool idle = false, reopen = false;
};

bool CollectRun(const std::string& self, const std::string& database, double seconds, int cycles,
                Figures& figures) {
  const std::string command =
      self + " --run " + database + " " + std::to_string(seconds) + " " + std::to_string(cycles);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "idle")
      figures.idle = static_cast<bool>(words >> figures.wall >> figures.cpu >> figures.idleBefore >> figures.idleAfter);
    else if (name == "reopen")
      figures.reopen = static_cast<bool>(words >> figures.cycles >> figures.afterFirst >> figures.afterLast);
  }
  return pclose(pipe) == 0 && figures.idle && figures.reopen;
}

double MB(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const auto server = bench::ServerSettings();
  if (server.empty()) {
    std::fprintf(stderr, "QEL_TEST_PG is empty: no server to work on\n");
    return 1;
  }
  if (argc == 5 && std::string(argv[1]) == "--run")
    return RunOnce(bench::ConnectionStringOf(server, argv[2]), std::atof(argv[3]), std::atoi(argv[4]));

  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
  const int cycles = argc > 2 ? std::max(2, std::atoi(argv[2])) : 50;
  const std::string database = "qel_bench_idle_" + std::to_string(::getpid());
  const std::string serverDatabase = bench::ServerDatabase(server);
  std::printf("making the database...\n");
  std::fflush(stdout);
  bench::ConnectTo(server, serverDatabase)
      ->ExecuteDirect("CREATE DATABASE " + database + " ENCODING 'UTF8' TEMPLATE template0");
  bench::LoadDemo(*bench::ConnectTo(server, database));

  Figures figures;
  const bool complete = CollectRun(argv[0], database, seconds, cycles, figures);
  bench::ConnectTo(server, serverDatabase)->ExecuteDirect("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
  if (!complete) {
    std::printf("the run FAILED: no figures\n");
    return 1;
  }

  const double cpuPercent = figures.wall > 0 ? figures.cpu / figures.wall * 100 : 0;
  const double idleGrowth = MB(figures.idleAfter - figures.idleBefore);
  const double reopenGrowth = MB(figures.afterLast - figures.afterFirst);
  const bool cpuMet = cpuPercent < kIdleCpuGoalPercent;
  const bool idleMet = idleGrowth < kIdleGrowthGoalMB;
  const bool reopenMet = reopenGrowth < kReopenGrowthGoalMB;
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  std::printf("the program at rest on the demo's staff list (offscreen)\n");
  std::printf("  idle %.1f s: processor %.2f s = %.2f %% of one   (goal: under %.0f %%: %s)\n", figures.wall,
              figures.cpu, cpuPercent, kIdleCpuGoalPercent, verdict(cpuMet));
  std::printf("  idle memory: %.1f MB -> %.1f MB, grew %.2f MB     (goal: under %.0f MB: %s)\n",
              MB(figures.idleBefore), MB(figures.idleAfter), idleGrowth, kIdleGrowthGoalMB, verdict(idleMet));
  std::printf("  %d reopenings of the list: %.1f MB after the first, %.1f MB after the last, grew %.2f MB"
              "   (goal: under %.0f MB: %s)\n",
              figures.cycles, MB(figures.afterFirst), MB(figures.afterLast), reopenGrowth, kReopenGrowthGoalMB,
              verdict(reopenMet));
  return cpuMet && idleMet && reopenMet ? 0 : 1;
}
