/*
 * Builds a PostgreSQL schema on demand and hands each test a form, queries and a wired tree over
 * it. Connection() creates the schema on its first call and leaves the connection in a googletest
 * environment, whose TearDown drops the schema after the last test. SetUp goes through ResetRows,
 * so the rows and the two replaceable functions are back in their first state before a test body
 * runs. Wire makes three queries, which tests reach through roots, children and path; each reports
 * its openings to the fixture's one counter. Shape turns the tree's nodes into a string to
 * compare.
 */
#include "tests/grids/treedb.h"

#include <memory>

#include "core/qelcls.h"
#include "data/qelzeos.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"
#include "tests/pgtest.h"

namespace qel {
namespace treedb {
namespace {

// Kept for the whole run, so that creating, selecting and dropping the schema all use one name.
const std::string& SchemaName() {
  static const std::string name = pgtest::UniqueName("qel_trees");
  return name;
}

// Top (1) holds A, B and C; A holds A1 (with A1a, A1b) and A2; C is disabled.
// Second (2) and Third (3) are the further top rows of tree_roots().
const char* const kRows =
    "DELETE FROM tree;"
    "INSERT INTO tree VALUES"
    " (1, NULL, 'Top', 0, 0, 1, 1),"
    " (10, 1, 'A', 1, 0, 2, 1), (11, 1, 'B', 1, 3, 2, 1), (12, 1, 'C', 1, 0, 2, 0),"
    " (100, 10, 'A1', 2, 0, 3, 1), (101, 10, 'A2', 2, 0, 3, 1),"
    " (1000, 100, 'A1a', 3, 0, 4, 1), (1001, 100, 'A1b', 3, 0, 4, 1),"
    " (110, 11, 'B1', 2, 0, 3, 1), (120, 12, 'C1', 2, 0, 3, 1),"
    " (2, NULL, 'Second', 0, 0, 1, 1), (20, 2, 'S1', 1, 0, 2, 1),"
    " (3, NULL, 'Third', 0, 0, 1, 1);";

// Tests may replace these two; each test starts with them as here.
const char* const kFunctions =
    "CREATE OR REPLACE FUNCTION tree_children(ident int) RETURNS SETOF tree_rows AS"
    " $$ SELECT * FROM tree_rows WHERE parentid = ident ORDER BY id $$ LANGUAGE sql STABLE;"
    "CREATE OR REPLACE FUNCTION tree_path(root int, ident int) RETURNS SETOF tree_rows AS"
    " $$ WITH RECURSIVE up(id, depth) AS (SELECT t.id, 0 FROM tree t WHERE t.id = ident"
    "    UNION ALL SELECT t.parentid, up.depth + 1 FROM up JOIN tree t ON t.id = up.id"
    "    WHERE t.parentid IS NOT NULL)"
    "  SELECT r.* FROM up JOIN tree_rows r ON r.id = up.id ORDER BY up.depth DESC $$ LANGUAGE sql STABLE;";

// The view comes before the functions because they return its row type. It derives columns from
// the few stored ones: B (id 11, parent 1, img 1) reads as selectedindex 11, stateindex 21, id2
// 110 and pid2 10, so tree2_children(1, 10) finds it. The count is a subquery, so it follows rows
// a test adds or deletes.
const char* const kSchema =
    "CREATE TABLE tree (id int PRIMARY KEY, parentid int, name varchar(40), img int, style int,"
    " typeid int, enabled int);"
    "CREATE VIEW tree_rows AS SELECT t.name, t.img AS imageindex, t.img + 10 AS selectedindex,"
    " t.img + 20 AS stateindex, (SELECT count(*) FROM tree c WHERE c.parentid = t.id)::int AS count,"
    " t.id, t.parentid, t.style AS textstyle, t.typeid, t.enabled,"
    " t.id AS id1, t.id * 10 AS id2, t.parentid AS pid1, t.parentid * 10 AS pid2 FROM tree t;"
    "CREATE FUNCTION tree_root() RETURNS SETOF tree_rows AS"
    " $$ SELECT * FROM tree_rows WHERE id = 1 $$ LANGUAGE sql STABLE;"
    "CREATE FUNCTION tree_roots() RETURNS SETOF tree_rows AS"
    " $$ SELECT * FROM tree_rows WHERE parentid IS NULL ORDER BY id $$ LANGUAGE sql STABLE;"
    // Two identifier fields: (id, id * 10).
    "CREATE FUNCTION tree2_children(i1 int, i2 int) RETURNS SETOF tree_rows AS"
    " $$ SELECT * FROM tree_rows WHERE pid1 = i1 AND pid2 = i2 ORDER BY id $$ LANGUAGE sql STABLE;"
    "CREATE FUNCTION tree2_path(root int, i1 int, i2 int) RETURNS SETOF tree_rows AS"
    " $$ SELECT * FROM tree_path(root, i1) WHERE i2 = i1 * 10 $$ LANGUAGE sql STABLE;";

class TreeDbEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    if (!connection) return;
    connection->ExecuteDirect("DROP SCHEMA IF EXISTS " + SchemaName() + " CASCADE");
    connection.reset();
  }
  std::unique_ptr<TZConnection> connection;
};

// googletest owns the environment and deletes it, so this pointer must not be deleted.
TreeDbEnvironment* const environment =
    static_cast<TreeDbEnvironment*>(::testing::AddGlobalTestEnvironment(new TreeDbEnvironment));

}  // namespace

TZConnection* Connection() {
  if (!environment->connection) {
    auto connection = std::make_unique<TZConnection>(nullptr);
    connection->SetProtocol("postgresql-8");
    connection->SetHostName(pgtest::Setting("host"));
    const std::string port = pgtest::Setting("port");
    connection->SetPort(port.empty() ? 0 : std::stoi(port));
    connection->SetDatabase(pgtest::Setting("dbname"));
    connection->SetUser(pgtest::Setting("user"));
    connection->SetPassword(pgtest::Setting("password"));
    connection->Connect();
    connection->ExecuteDirect("DROP SCHEMA IF EXISTS " + SchemaName() + " CASCADE");
    connection->ExecuteDirect("CREATE SCHEMA " + SchemaName());
    connection->ExecuteDirect("SET search_path TO " + SchemaName());
    // tree2_path reads tree_path, which ResetRows makes.
    connection->ExecuteDirect("SET check_function_bodies = off");
    connection->ExecuteDirect(kSchema);
    // Stored only once the schema is complete: if a statement above throws, the next call starts
    // again, and its DROP clears what was left.
    environment->connection = std::move(connection);
  }
  return environment->connection.get();
}

// CREATE OR REPLACE cannot change a result type, and other argument types would make a second
// function beside the first, so a test's own versions must keep both.
void ResetRows() {
  Connection()->ExecuteDirect(kFunctions);
  Connection()->ExecuteDirect(kRows);
}
void Exec(const std::string& sql) { Connection()->ExecuteDirect(sql); }

}  // namespace treedb

void TreeDbTest::SetUp() {
  GuiTest::SetUp();
  // Saved before anything that can leave SetUp early: googletest calls TearDown even then, which
  // would otherwise write back the initial 0.
  savedKind_ = ServerKind;
  QEL_NEED_PG();
  ServerKind = dbkPGS;
  treedb::ResetRows();
  form = Own(Create<TForm>(nullptr, 0));
  form->SetBounds(0, 0, 400, 500);
}

void TreeDbTest::TearDown() {
  ServerKind = savedKind_;
  GuiTest::TearDown();
}

TQELZeosQLocation* TreeDbTest::Query(const std::string& sql) {
  auto* query = Create<TQELZeosQLocation>(form);
  query->SetConnection(treedb::Connection());
  query->SQL()->SetText(sql);
  query->AfterOpen = EventOf<&TreeOpenCounter::Opened>(&counter);
  return query;
}

TDataSource* TreeDbTest::Source(TDataSet* dataSet) {
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(dataSet);
  return source;
}

// Each call points roots, children and path at new queries, so with two trees they stand for the
// one wired last.
void TreeDbTest::Wire(TDBTreeView* tree, const std::string& rootCall) {
  roots = Query("select * from " + rootCall);
  children = Query("select * from tree_children(:Ident)");
  path = Query("select * from tree_path(:Root, :Ident)");
  tree->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  tree->SetFieldTextStyle("TEXTSTYLE");
  tree->SetRootSource(Source(roots));
  tree->SetNodeDataSource(Source(children));
  tree->SetDataSetSource(Source(path));
}

int TreeDbTest::AllOpens() const {
  int total = 0;
  for (const auto& [dataSet, count] : counter.opens) total += count;
  return total;
}

namespace {

// Top expanded and selected, with A collapsed over A1 and A2, gives Top*[A{A1,A2},B,C]. A node
// without child nodes gets no brackets, whatever its expanded state.
void TreeShapeOf(TTreeNode* node, std::string& out) {
  out += node->Text();
  if (node->Selected()) out += "*";
  if (node->Count() == 0) return;
  out += node->Expanded() ? "[" : "{";
  for (int i = 0; i < node->Count(); ++i) {
    if (i) out += ",";
    TreeShapeOf(node->Item(i), out);
  }
  out += node->Expanded() ? "]" : "}";
}

}  // namespace

std::string TreeDbTest::Shape(TTreeView* tree) {
  std::string out;
  for (int i = 0; i < tree->Items()->RootCount(); ++i) {
    if (i) out += " ";
    TreeShapeOf(tree->Items()->Roots(i), out);
  }
  return out;
}

}  // namespace qel
