// A data tree view on the offscreen platform over two PostgreSQL trees of
// depth 8: one of 100,001 nodes (a five-way tree of 90,000 nodes beside one
// node with 10,000 children) and one of 1,001 nodes (a two-way tree of 255
// nodes beside one node with 745 children). For each: loading the roots,
// expanding the wide node, locating the deepest node of the five- or two-way
// part from a tree that shows only its root, refreshing that node, and
// collapsing the root and expanding it and the wide node again with
// AutoMinimized, each with its time, its queries and the nodes loaded.
// Locating should cost one path query and one children query per level
// whatever the tree's size; expanding should be linear in the children.
//
//   bench/tree [libpq connection string]
//
// The connection string defaults to QEL_TEST_PG. The trees live in a schema
// of their own, made again on every run and dropped at the end.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "core/qelcls.h"
#include "data/qelzeos.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// key=value pairs separated by blanks (no quoting).
std::map<std::string, std::string> ConnectionSettings(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const auto equals = word.find('=');
    if (equals != std::string::npos) settings[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return settings;
}

class OpenCounter : public TObject {
public:
  int opens = 0;
  void Opened(TDataSet*) { ++opens; }
};

// A heap-numbered tree of `heap` nodes with `fanout` children each (node i
// under (i - 2) / fanout + 1), and one more node under the root with `wide`
// children.
void MakeTree(TZConnection& connection, const std::string& table, int heap, int fanout, int wide) {
  const std::string n = std::to_string(heap);
  const std::string f = std::to_string(fanout);
  connection.ExecuteDirect("CREATE TABLE " + table + " (id int PRIMARY KEY, parentid int, name varchar(20))");
  connection.ExecuteDirect("INSERT INTO " + table + " SELECT i, CASE WHEN i = 1 THEN NULL ELSE (i - 2) / " + f +
                           " + 1 END, 'N' || i FROM generate_series(1, " + n + ") i");
  connection.ExecuteDirect("INSERT INTO " + table + " VALUES (" + n + " + 1, 1, 'Wide')");
  connection.ExecuteDirect("INSERT INTO " + table + " SELECT i, " + n + " + 1, 'W' || i FROM generate_series(" + n +
                           " + 2, " + n + " + 1 + " + std::to_string(wide) + ") i");
  connection.ExecuteDirect("CREATE INDEX ON " + table + " (parentid)");
  connection.ExecuteDirect("ANALYZE " + table);
  const std::string rows =
      "SELECT t.name, 0 AS imageindex, 0 AS selectedindex, 0 AS stateindex,"
      " (SELECT count(*) FROM " + table + " c WHERE c.parentid = t.id)::int AS count, t.id, t.parentid,"
      " 0 AS textstyle, 0 AS typeid FROM " + table + " t";
  connection.ExecuteDirect("CREATE FUNCTION " + table + "_roots() RETURNS TABLE (name varchar, imageindex int,"
                           " selectedindex int, stateindex int, count int, id int, parentid int, textstyle int,"
                           " typeid int) AS $$ " + rows + " WHERE t.parentid IS NULL $$ LANGUAGE sql STABLE");
  connection.ExecuteDirect("CREATE FUNCTION " + table + "_children(ident int) RETURNS SETOF record AS $$ " + rows +
                           " WHERE t.parentid = ident ORDER BY t.id $$ LANGUAGE sql STABLE");
  connection.ExecuteDirect(
      "CREATE FUNCTION " + table + "_path(root int, ident int) RETURNS TABLE (name varchar, imageindex int,"
      " selectedindex int, stateindex int, count int, id int, parentid int, textstyle int, typeid int) AS $$"
      " WITH RECURSIVE up(id, depth) AS (SELECT ident, 0 UNION ALL SELECT p.parentid, up.depth + 1"
      " FROM up JOIN " + table + " p ON p.id = up.id WHERE p.parentid IS NOT NULL)"
      " SELECT r.* FROM up JOIN (" + rows + ") r ON r.id = up.id ORDER BY up.depth DESC $$ LANGUAGE sql STABLE");
}

struct Step {
  double ms = 0;
  int queries = 0;
  int nodes = 0;
};

void Print(const char* name, const Step& step) {
  std::printf("  %-34s %9.2f ms  %3d queries  %6d nodes\n", name, step.ms, step.queries, step.nodes);
}

class Bench {
public:
  Bench(TZConnection* connection, const std::string& table) : connection_(connection), table_(table) {}

  // Runs the steps; answers the time of the locate.
  double Run(int deepest, int wideId) {
    TForm* form = Create<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 400, 600);
    auto* tree = Create<TDBTreeView>(form);
    tree->SetParent(form);
    tree->SetAlign(alClient);
    tree->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
    tree->SetAutoCollapsed(false);
    tree->SetRootSource(Source(form, "select * from " + table_ + "_roots()"));
    // A function of SETOF record needs its columns named by the caller.
    tree->SetNodeDataSource(Source(form,
                                   "select * from " + table_ + "_children(:Ident) as (name varchar, imageindex int,"
                                   " selectedindex int, stateindex int, count int, id int, parentid int,"
                                   " textstyle int, typeid int)"));
    tree->SetDataSetSource(Source(form, "select * from " + table_ + "_path(:Root, :Ident)"));
    form->Show();

    Print("loading the roots", Measure(tree, [&] { tree->Loaded(); }));
    tree->Items()->GetFirstNode()->Expand(false);
    TTreeNode* wide = tree->FindNode(Variant(wideId));
    Print("expanding the wide node", Measure(tree, [&] { wide->Expand(false); }));
    wide->Collapse(false);
    wide->DeleteChildren();
    DBNodeObjectOf(wide)->Loaded = false;
    wide->SetHasChildren(true);
    const Step locate = Measure(tree, [&] { tree->LocateNode(Variant(deepest)); });
    Print("locating a node at depth 8", locate);
    if (!tree->Selected() || !VarElementsEqual(DBTreeNodeID(tree->Selected()), Variant(deepest)))
      std::printf("  (the deep node was not selected)\n");
    Print("refreshing it", Measure(tree, [&] { tree->RefreshNode(Variant(deepest), false); }));
    tree->SetAutoMinimized(true);
    TTreeNode* root = tree->Items()->GetFirstNode();
    root->Expand(false);
    Print("collapsing the root (minimized)", Measure(tree, [&] { root->Collapse(false); }));
    Print("expanding it and the wide node", Measure(tree, [&] {
            root->Expand(false);
            tree->FindNode(Variant(wideId))->Expand(false);
          }));
    std::printf("  peak memory %ld kB\n", PeakKilobytes());
    delete form;
    return locate.ms;
  }

private:
  TDataSource* Source(TComponent* owner, const std::string& sql) {
    auto* query = Create<TQELZeosQLocation>(owner);
    query->SetConnection(connection_);
    query->SQL()->SetText(sql);
    query->AfterOpen = EventOf<&OpenCounter::Opened>(&counter_);
    auto* source = Create<TDataSource>(owner);
    source->SetDataSet(query);
    return source;
  }

  template <class Work>
  Step Measure(TDBTreeView* tree, Work&& work) {
    const int before = counter_.opens;
    const auto start = Clock::now();
    work();
    Step step;
    step.ms = Seconds(start) * 1e3;
    step.queries = counter_.opens - before;
    step.nodes = tree->Items()->Count();
    return step;
  }

  TZConnection* connection_;
  std::string table_;
  OpenCounter counter_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const char* fromEnvironment = std::getenv("QEL_TEST_PG");
  const std::string conninfo = argc > 1 ? argv[1] : fromEnvironment ? fromEnvironment : "";
  if (conninfo.empty()) {
    std::fprintf(stderr, "usage: tree [libpq connection string] (or set QEL_TEST_PG)\n");
    return 2;
  }
  Application->Initialize();
  ServerKind = dbkPGS;
  auto settings = ConnectionSettings(conninfo);
  TZConnection connection(nullptr);
  connection.SetProtocol("postgresql-8");
  connection.SetHostName(settings["host"]);
  connection.SetPort(settings["port"].empty() ? 0 : std::stoi(settings["port"]));
  connection.SetDatabase(settings["dbname"]);
  connection.SetUser(settings["user"]);
  connection.SetPassword(settings["password"]);
  connection.Connect();
  const std::string schema = "qel_bench_tree";
  connection.ExecuteDirect("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
  connection.ExecuteDirect("CREATE SCHEMA " + schema);
  connection.ExecuteDirect("SET search_path TO " + schema);
  MakeTree(connection, "big", 90'000, 5, 10'000);
  MakeTree(connection, "small", 255, 2, 745);

  std::printf("100,001 nodes (wide node: 10,000 children)\n");
  const double big = Bench(&connection, "big").Run(90'000, 90'001);
  std::printf("1,001 nodes (wide node: 745 children)\n");
  const double small = Bench(&connection, "small").Run(255, 256);
  std::printf("locating: %.2f times as long in the big tree as in the small one\n", big / small);
  connection.ExecuteDirect("DROP SCHEMA " + schema + " CASCADE");
  return 0;
}
