// The road from the login to work, on the demo database grown to a large
// configuration: 1,000 more lists with 20,000 fields, 500 more stored
// scripts and a tree of 100,000 more nodes (five children each, depth 8)
// below the organisation's node 131099. Offscreen, through the program's own
// start-up and windows, three workloads:
//
//   login    from the login's OK to the object tree shown at node 131099
//            (the settings load, the user procedure, the tree window's
//            script, the tree opened at its node); goal: under 1 s.
//   change   from a click on a node to its panel built: the stored panel
//            script with a grid frame over a list (the demo's staff and
//            departments nodes, in turn); goal: under 100 ms plus the list's
//            own open, which is measured apart (the panel's list closed and
//            opened again, its controls off) and taken off.
//   refresh  "Обновить" with 25, 50 and 100 generated nodes expanded; goal:
//            linear in the expanded nodes, not in the tree (the nodes the
//            tree holds afterwards are shown beside it).
//
// The settings load once per process, so every run is a process of its own:
// it logs in once, then interleaves the other workloads for its rounds. Each
// figure is the median over all runs of the processor time of this process
// (CPU) and of the wall time, which adds the server's work.
//
//   bench/objtree [runs [rounds]]
//
// The server is QEL_TEST_PG's; the database is made for the run and dropped.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zconnection.h"

#include "demo_database.h"
#include "main_block.h"

using namespace qel;

namespace {

constexpr int kLists = 1000;
constexpr int kFieldsPerList = 20;
constexpr int kScripts = 500;
constexpr int kTreeNodes = 100000;
constexpr int kFanout = 5;
// Generated node k (1-based) has the ID kFirstNode + k; node 1 hangs under
// 131099, node k under node (k - 2) / kFanout + 1.
constexpr int kFirstNode = 1000000;
constexpr Integer kStartNode = 131099;
// The demo's nodes whose panels hold a grid frame over a list.
constexpr Integer kStaffNode = 131110;
constexpr Integer kDepartmentsNode = 131111;
const int kExpandedCounts[] = {25, 50, 100};

double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor and wall time of one piece of work, in milliseconds.
struct Sample {
  double cpu = 0;
  double wall = 0;
};

class Stopwatch {
public:
  Stopwatch() : cpu_(ProcessSeconds()), wall_(WallSeconds()) {}
  Sample Read() const { return {(ProcessSeconds() - cpu_) * 1000, (WallSeconds() - wall_) * 1000}; }

private:
  double cpu_;
  double wall_;
};

// ---- The database ------------------------------------------------------------------------

using bench::ConnectTo;
using bench::ConnectionStringOf;
using bench::LoadDemo;
using bench::ServerSettings;

void GenerateConfiguration(TZConnection& connection) {
  const std::string n = std::to_string(kTreeNodes);
  const std::string first = std::to_string(kFirstNode);
  const std::string fanout = std::to_string(kFanout);
  for (const std::string& sql : {
           "INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields) "
           "SELECT 'L' || lpad(i::text, 5, '0'), 'Список ' || i, 'items', 'QEL', 'ID' "
           "FROM generate_series(0, " + std::to_string(kLists - 1) + ") i",
           "INSERT INTO listfld (rootid, fieldname, index, name) "
           "SELECT 'L' || lpad(i::text, 5, '0'), CASE WHEN f = 0 THEN 'ID' ELSE 'F' || lpad(f::text, 2, '0') END, "
           "f, 'Поле ' || f FROM generate_series(0, " + std::to_string(kLists - 1) + ") i, generate_series(0, " +
               std::to_string(kFieldsPerList - 1) + ") f",
           "INSERT INTO scripts (rootid, name, script) "
           "SELECT 'S' || lpad(k::text, 3, '0'), 'Сценарий ' || k, E'.\\nobject P' || k || E': TQELPanel\\nend\\n' "
           "FROM generate_series(0, " + std::to_string(kScripts - 1) + ") k",
           // Parents first, so that every row finds its parent.
           "INSERT INTO tree_nodes (id, parentid, typeid, name, imageindex, selectedindex) "
           "SELECT " + first + " + k, CASE WHEN k = 1 THEN " + std::to_string(kStartNode) + " ELSE " + first +
               " + (k - 2) / " + fanout + " + 1 END, 131201, 'Узел ' || lpad(k::text, 6, '0'), 1, 2 "
               "FROM generate_series(1, " + n + ") k ORDER BY k",
           // The count of children every tree row carries needs it.
           std::string("CREATE INDEX IF NOT EXISTS tree_nodes_parentid ON tree_nodes (parentid)"),
           std::string("ANALYZE"),
       })
    connection.ExecuteDirect(sql);
}

// ---- One run: a process of its own ---------------------------------------------------------

TTreeNode* NodeOf(TClientForm* frame, Integer id) { return frame->DBTreeView->FindNode(Variant(id)); }

Integer SelectedID(TClientForm* frame) {
  TTreeNode* node = frame->DBTreeView->Selected();
  return node ? DBTreeNodeID(node).AsInteger() : 0;
}

// Clicks the node and lets the posted rebuild run; false when its panel's
// list did not come.
bool ChangeNode(TClientForm* frame, Integer id) {
  frame->DBTreeView->SetSelected(NodeOf(frame, id));
  Application->ProcessMessages();
  TSplitterPanel* panel = TreeDM ? TreeDM->SplitterPanel() : nullptr;
  auto* table = panel ? dynamic_cast<TDataSet*>(panel->FindComponent("ObjTable")) : nullptr;
  return SelectedID(frame) == id && table && table->Active();
}

// The panel's list closed and opened again with its controls off: the
// list's own open, apart from the window's work.
Sample ReopenPanelList() {
  auto* table = dynamic_cast<TDataSet*>(TreeDM->SplitterPanel()->FindComponent("ObjTable"));
  table->DisableControls();
  const Stopwatch watch;
  table->Close();
  table->Open();
  const Sample sample = watch.Read();
  table->EnableControls();
  return sample;
}

// The first `count` generated nodes expanded, nothing else below 131099's
// first generated node.
void ExpandGenerated(TClientForm* frame, int count) {
  TTreeNode* top = NodeOf(frame, kFirstNode + 1);
  if (!top) return;
  top->Collapse(true);
  for (int k = 1; k <= count; ++k)
    if (TTreeNode* node = NodeOf(frame, kFirstNode + k)) node->Expand(false);
}

int CountExpanded(TClientForm* frame) {
  int count = 0;
  for (TTreeNode* node = frame->DBTreeView->Items()->GetFirstNode(); node; node = node->GetNext())
    if (node->Expanded()) ++count;
  return count;
}

void Print(const char* name, const Sample& sample, const std::string& extra = {}) {
  std::printf("%s %.3f %.3f %s\n", name, sample.cpu, sample.wall, extra.c_str());
}

int RunOnce(const std::string& connectionString, int rounds) {
  SetCommandLine({"objtree", "demo/demo", connectionString});
  int boxes = 0;
  bench::CountBoxes(boxes);
  TUnitsScope units;
  TBrowForm* window = bench::StartMainBlock();

  Stopwatch watch;
  window->OKBtnClick(window->OKBtn);
  Application->ProcessMessages();
  const Sample login = watch.Read();
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  auto* frame = ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  if (!frame || SelectedID(frame) != kStartNode || boxes != 0) {
    std::fprintf(stderr, "the login did not show the tree at %d\n", kStartNode);
    return 1;
  }
  Print("login", login);

  // The panel nodes, found once (they are below "Кадры").
  frame->Perform(AM_LOCATENODE, static_cast<WPARAM>(kDepartmentsNode), 0);
  Application->ProcessMessages();
  Integer next = kStaffNode;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      watch = Stopwatch();
      const bool built = ChangeNode(frame, next);
      const Sample change = watch.Read();
      if (!built || boxes != 0) {
        std::fprintf(stderr, "the panel of node %d was not built\n", next);
        return 1;
      }
      const Sample open = ReopenPanelList();
      Print("change", change);
      Print("listopen", open);
      next = next == kStaffNode ? kDepartmentsNode : kStaffNode;
    }
    for (int count : kExpandedCounts) {
      ExpandGenerated(frame, count);
      const int expanded = CountExpanded(frame);
      watch = Stopwatch();
      frame->TreeReCreateMIClick(frame->TreeReCreateMI);
      const Sample refresh = watch.Read();
      if (boxes != 0) return 1;
      const std::string name = "refresh" + std::to_string(count);
      Print(name.c_str(), refresh,
            std::to_string(expanded) + " " + std::to_string(frame->DBTreeView->Items()->Count()) + " " +
                std::to_string(CountExpanded(frame)));
      // The panel nodes again, for the next round.
      frame->Perform(AM_LOCATENODE, static_cast<WPARAM>(kDepartmentsNode), 0);
      Application->ProcessMessages();
    }
  }
  // The forms go while the units they use are still up.
  Application->DestroyComponents();
  return 0;
}

// ---- The runs and their medians --------------------------------------------------------------

struct Series {
  std::vector<double> cpu, wall;
  std::string extra;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool CollectRun(const std::string& self, const std::string& database, int rounds,
                std::map<std::string, Series>& series) {
  const std::string command = self + " --run " + database + " " + std::to_string(rounds);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string name;
    double cpu = 0, wall = 0;
    if (!(words >> name >> cpu >> wall)) continue;
    Series& s = series[name];
    s.cpu.push_back(cpu);
    s.wall.push_back(wall);
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty()) s.extra = rest;
  }
  return pclose(pipe) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto server = ServerSettings();
  if (server.empty()) {
    std::fprintf(stderr, "QEL_TEST_PG is empty: no server to work on\n");
    return 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--run")
    return RunOnce(ConnectionStringOf(server, argv[2]), std::atoi(argv[3]));

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string database = "qel_bench_objtree_" + std::to_string(::getpid());
  const std::string serverDatabase = bench::ServerDatabase(server);
  std::printf("making the database...\n");
  std::fflush(stdout);
  ConnectTo(server, serverDatabase)
      ->ExecuteDirect("CREATE DATABASE " + database + " ENCODING 'UTF8' TEMPLATE template0");
  {
    auto connection = ConnectTo(server, database);
    LoadDemo(*connection);
    GenerateConfiguration(*connection);
  }

  std::map<std::string, Series> series;
  bool complete = true;
  for (int run = 0; run < runs && complete; ++run) complete = CollectRun(argv[0], database, rounds, series);
  ConnectTo(server, serverDatabase)->ExecuteDirect("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");

  std::printf("object tree road: demo + %d lists, %d fields, %d scripts, %d tree nodes (depth 8); "
              "%d runs x %d rounds, medians\n",
              kLists, kLists * kFieldsPerList, kScripts, kTreeNodes, runs, rounds);
  std::printf("  %-26s %10s %10s\n", "workload", "CPU ms", "wall ms");
  auto row = [&](const std::string& label, const std::string& name, const std::string& note) {
    const Series& s = series[name];
    std::printf("  %-26s %10.2f %10.2f  %s\n", label.c_str(), Median(s.cpu), Median(s.wall), note.c_str());
  };
  row("login to tree at 131099", "login", "(goal: under 1000 ms)");
  row("node change to its panel", "change", "");
  row("  the list's own open", "listopen", "");
  std::printf("  %-26s %10.2f %10.2f  (goal: under 100 ms)\n", "  change less the open",
              Median(series["change"].cpu) - Median(series["listopen"].cpu),
              Median(series["change"].wall) - Median(series["listopen"].wall));
  for (int count : kExpandedCounts) {
    const std::string name = "refresh" + std::to_string(count);
    std::istringstream extra(series[name].extra);
    int expanded = 0, held = 0, restored = 0;
    extra >> expanded >> held >> restored;
    const double wall = Median(series[name].wall);
    row("refresh, " + std::to_string(expanded) + " expanded", name,
        "(" + std::to_string(held) + " nodes held, " + std::to_string(restored) + " expanded after; " +
            std::to_string(wall / std::max(expanded, 1)).substr(0, 5) + " ms wall per expanded node)");
  }
  if (!complete) std::printf("  a run FAILED: its figures are missing\n");
  return complete ? 0 : 1;
}
