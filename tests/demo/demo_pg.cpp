// The demo database loads into a schema of its own and answers as the
// program will ask it: every list's functions exist and run with FILTER and
// ORDER, the user procedure tells the demo users apart, the tree lists return
// the columns the tree reads, and loading it again changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pgconnect.h"
#include "tests/pgtest.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"

namespace qel {
namespace {

// Loads the demo's SQL files once for the whole suite into a schema of its own and questions it
// over one shared connection. DemoFiles takes the file names from load.sql, Load sends the files,
// and Open, Rows and Scalar run the tests' statements. SplitCall, Bind and CountParams turn the
// calls stored in the lists into SQL and argument counts. The session user and the data are shared
// state: tests that act as a demo user switch back, and tests that edit the tree undo the edit, as
// the next test meets the same database.
const std::string kDemoDir = std::string(QEL_TEST_DATA) + "/../../demo";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Without the throw a missing file would read as empty text and the load would go on without it.
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of the demo in the order load.sql includes them.
std::vector<std::string> DemoFiles() {
  // \ir is a command of psql, not SQL, so load.sql cannot be sent to the server and is only
  // searched for names. The four characters "\ir " are cut off and the rest of the line is the
  // path as it stands, so nothing may follow the file name.
  std::vector<std::string> files;
  std::istringstream lines(ReadFile(kDemoDir + "/load.sql"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("\\ir ", 0) == 0) files.push_back(kDemoDir + "/" + line.substr(4));
  return files;
}

class DemoTest : public pgtest::PgTest {
protected:
  static void SetUpTestSuite() {
    // With no connection string conn_ stays null, and TearDownTestSuite relies on that to know
    // there is nothing to drop.
    if (pgtest::ConnectionString().empty()) return;
    conn_ = Connect();
    schema_ = pgtest::UniqueName("qel_demo");
    conn_->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    conn_->ExecuteDirect("CREATE SCHEMA " + schema_);
    // Must come before Load: the tests and the loaded files share this session, and names without
    // a schema are looked up and created along this path.
    conn_->ExecuteDirect("SET search_path TO " + schema_);
    conn_->ExecuteDirect("SET client_min_messages TO warning");
    Load();
    // A role needs USAGE to reach anything in a schema, and the tests below switch the session to
    // demo and demoadmin, which did not create this one.
    conn_->ExecuteDirect("GRANT USAGE ON SCHEMA " + schema_ + " TO qel_demo_users");
  }

  static void TearDownTestSuite() {
    if (!conn_) return;
    // The drop has to run as the user who logged in and created the schema, even when a test ended
    // while the session still acted as a demo user.
    conn_->ExecuteDirect("RESET SESSION AUTHORIZATION");
    conn_->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    conn_.reset();
  }

  static std::unique_ptr<TZConnection> Connect() { return pgtest::ConnectToTestServer(); }

  // The files are UTF-8; the connection speaks windows-1251, as the program's.
  static void Load() {
    for (const std::string& file : DemoFiles()) conn_->ExecuteDirect(Utf8ToCp1251(ReadFile(file)));
  }

  // The query comes back open and on its first row, and errors of the statement leave as
  // exceptions, which the tests for refusals catch. It keeps a plain pointer to conn_, so it must
  // not outlive the suite's connection.
  static std::unique_ptr<TZQuery> Open(const std::string& sql) {
    auto query = std::make_unique<TZQuery>(nullptr);
    query->SetConnection(conn_.get());
    query->SQL()->SetText(sql);
    query->Open();
    return query;
  }

  // Every row of a statement, each column as text, by column name in upper case.
  static std::vector<std::map<std::string, std::string>> Rows(const std::string& sql) {
    auto query = Open(sql);
    std::vector<std::map<std::string, std::string>> rows;
    for (; !query->Eof(); query->Next()) {
      std::map<std::string, std::string> row;
      for (int i = 0; i < query->Fields()->Count(); ++i) {
        TField* field = query->Fields()->Fields(i);
        std::string name = field->FieldName();
        // PostgreSQL folds unquoted names to lower case, so a column rootid is found as "ROOTID"
        // in the map. The cast to unsigned char keeps toupper defined for bytes above 127.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Two columns of the same name share one entry, and the later one wins.
        row[name] = field->AsString();
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  static std::string Scalar(const std::string& sql) {
    // Reads the first column of the first row without asking Eof, so the statement has to give a
    // row, as count(*) does even when nothing matches.
    auto query = Open(sql);
    return query->Fields()->Fields(0)->AsString();
  }

  static std::unique_ptr<TZConnection> conn_;
  static std::string schema_;
};

std::unique_ptr<TZConnection> DemoTest::conn_;
std::string DemoTest::schema_;

// The procedure name and parameter text of a list's table text or statement
// ("name :A, :B" or "EXEC name :A, :B").
std::pair<std::string, std::string> SplitCall(std::string text) {
  // "EXEC name :A, :B" loses its five leading characters and splits at the first blank into "name"
  // and ":A, :B". Text without a blank is a call without parameters.
  if (text.rfind("EXEC ", 0) == 0) text = text.substr(5);
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return {text, ""};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

// The parameter text with each ":NAME" replaced by the value of that name
// (NULL for names the map does not hold).
std::string Bind(const std::string& params, const std::map<std::string, std::string>& values) {
  // With Ident = 131099 and Root = 255, ":Ident, :Root" becomes "131099, 255". Values are pasted
  // in as SQL text, so a string brings its own quotes. Names are matched with regard to case, and
  // each colon starts a name, so the text must not hold a "::" cast.
  auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string result;
  for (std::size_t i = 0; i < params.size();) {
    if (params[i] != ':') {
      result += params[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < params.size() && isNameChar(params[end])) ++end;
    const auto found = values.find(params.substr(i + 1, end - i - 1));
    result += found == values.end() ? "NULL" : found->second;
    i = end;
  }
  return result;
}

int CountParams(const std::string& params) {
  // Blank text needs its own answer, as the count of commas plus one would make it 1. ":A, :B" has
  // one comma and gives 2; a comma inside an argument would count as well.
  if (params.find_first_not_of(' ') == std::string::npos) return 0;
  return static_cast<int>(std::count(params.begin(), params.end(), ',')) + 1;
}

TEST_F(DemoTest, EveryListReadsAndItsStatementsNameExistingFunctions) {
  const std::map<std::string, std::string> values{
      {"Ident", "131099"}, {"Root", "255"}, {"PARENTID", "131099"},
      {"KIND", "-45500"},  {"LISTNAME", "'сотрудники'"}};
  const auto lists = Rows("SELECT * FROM lists_v ORDER BY rootid");
  // Keeps the loop below from passing merely because the view returned few lists or none.
  ASSERT_GE(lists.size(), 10u);
  for (const auto& list : lists) {
    SCOPED_TRACE(list.at("ROOTID"));
    const auto [name, params] = SplitCall(list.at("OBJECTNAME"));
    EXPECT_NO_THROW(Open("SELECT * FROM " + name + "(" + Bind(params, values) + ")"));
    for (const char* column : {"INSERTSQL", "MODIFYSQL", "DELETESQL"}) {
      // An empty statement names no function, so there is nothing to look up.
      if (list.at(column).empty()) continue;
      const auto [procedure, arguments] = SplitCall(list.at(column));
      // The schema condition leaves out functions of the same name elsewhere in the database.
      // Exactly "1" fails both for a missing function and for one with another number of
      // arguments. The name is compared as text, so it must be spelled as the catalog stores it.
      EXPECT_EQ(Scalar("SELECT count(*) FROM pg_proc WHERE proname = '" + procedure +
                       "' AND pronargs = " + std::to_string(CountParams(arguments)) +
                       " AND pronamespace = '" + schema_ + "'::regnamespace"),
                "1")
          << column << ": " << list.at(column);
    }
  }
}

TEST_F(DemoTest, BusinessListsApplyFilterAndOrder) {
  struct Case {
    const char* list;
    const char* filter;
    const char* order;
    const char* column;  // the first row's value of this column
    const char* first;
    int rows;
  };
  // Filter and order are SQL literals, so inner quotes are doubled: the function receives ( NAME
  // like 'Ив%'). The second and third cases select the same four rows, and only the direction
  // differs, so a first ID of 31 against 1 shows that the order was applied.
  const Case cases[] = {
      {"сотрудники", "NULL", "NULL", "ID", "", 40},
      {"сотрудники", "'( NAME  like ''Ив%'')'", "' NAME DESC, ID'", "ID", "31", 4},
      {"сотрудники", "'( NAME  like ''Ив%'')'", "' NAME , ID'", "ID", "1", 4},
      {"сотрудники", "'1=0'", "NULL", "ID", "", 0},
      {"отделы", "''", "' NAME DESC'", "NAME", "Склад", 6},
      {"операции", "'AMOUNT > 9990'", "' AMOUNT DESC'", "ID", "", 4},
      {"операции", "NULL", "NULL", "ID", "", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.filter + " " + c.order);
    const std::string table = Scalar("SELECT objectname FROM lists WHERE rootid = '" +
                                     std::string(c.list) + "'");
    const auto [name, params] = SplitCall(table);
    const auto rows = Rows("SELECT * FROM " + name + "(" +
                           Bind(params, {{"FILTER", c.filter}, {"ORDER", c.order}}) + ")");
    // Has to stop the test on a wrong count, since front() below needs at least one row; the case
    // that expects none has an empty first value.
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
    if (*c.first) {
      EXPECT_EQ(rows.front().at(c.column), c.first);
    }
  }
}

TEST_F(DemoTest, UserProcedureKnowsTheConnectedDemoUserOnly) {
  struct Case {
    const char* connected;
    const char* name;
    const char* id;
    const char* admin;
  };
  // The password is the same in all cases, so the answers can differ only by the session's user
  // and the name asked for. An ID of 0 stands for a user not recognised.
  const Case cases[] = {
      {"demo", "demo", "1", "0"},
      {"demoadmin", "demoadmin", "2", "1"},
      {"demo", "nobody", "0", "0"},
      {"demo", "demoadmin", "0", "0"},  // typing another name gains nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.connected) + " asks for " + c.name);
    // The server lets only a superuser's login take on another user this way, so the test
    // connection needs that right.
    conn_->ExecuteDirect(std::string("SET SESSION AUTHORIZATION ") + c.connected);
    const auto rows =
        Rows("SELECT * FROM xp_user('" + std::string(c.name) + "', 'any password', 0)");
    // Done before the assertions, as a failed ASSERT leaves the test at once and the next case
    // would start as the demo user.
    conn_->ExecuteDirect("RESET SESSION AUTHORIZATION");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ID"), c.id);
    EXPECT_EQ(rows[0].at("UPASS"), c.admin);
  }
}

TEST_F(DemoTest, TreeListsReturnTheTreeColumnsWithIntegerKeys) {
  const char* integers[] = {"ID", "PARENTID", "BASEID", "TYPEID", "IMAGEINDEX",
                            "SELECTEDINDEX", "STATEINDEX", "COUNT", "TEXTSTYLE"};
  const char* texts[] = {"NAME", "OBJLISTID", "SCRIPTID", "PANELSCRIPTID"};
  const char* calls[] = {"дерево_элемент(131099, NULL, NULL, NULL)", "дерево_потомки(131099)",
                         "дерево_путь(255, 131110)", "дерево_корни(255)"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    auto query = Open(std::string("SELECT * FROM ") + call);
    // Columns are checked on a call that returns something, so a function that finds no node does
    // not pass on its column types alone.
    ASSERT_FALSE(query->Eof());
    for (const char* column : integers) {
      EXPECT_EQ(query->FieldByName(column)->DataType(), ftInteger) << column;
    }
    for (const char* column : texts) {
      EXPECT_NE(query->FieldByName(column), nullptr) << column;
    }
    for (const char* column : {"DA", "EA", "IA"}) {
      EXPECT_EQ(query->FieldByName(column)->DataType(), ftBoolean) << column;
    }
  }
  // string_agg has no ORDER BY here, so it joins the rows as the function returns them: the path
  // must run from the root 255 down to the node.
  EXPECT_EQ(Scalar("SELECT string_agg(id::text, ',') FROM дерево_путь(255, 131110)"),
            "255,131099,131100,131110");
  EXPECT_EQ(Scalar("SELECT count(*) FROM дерево_корни(NULL)"), "1");
  EXPECT_EQ(Scalar("SELECT name FROM дерево_корни(NULL)"), "Корень");
  // Find first, next and previous by name among the elements matching a condition.
  EXPECT_EQ(Scalar("SELECT name FROM дерево_элемент(255, 'NAME like ''О%''', 0, NULL)"), "О демонстрации");
  // The third argument chooses the direction: 0 gives the first match, 1 the one after the given
  // node, 255 the one before it. "Организация" thus follows 131113 and precedes 131111.
  EXPECT_EQ(Scalar("SELECT name FROM дерево_элемент(131113, 'NAME like ''О%''', 1, NULL)"), "Организация");
  EXPECT_EQ(Scalar("SELECT name FROM дерево_элемент(131111, 'NAME like ''О%''', 255, NULL)"), "Организация");
  // Nothing follows the last of them by name.
  EXPECT_EQ(Scalar("SELECT count(*) FROM дерево_элемент((SELECT id FROM tree_nodes WHERE name LIKE 'О%' "
                   "ORDER BY name DESC, id DESC LIMIT 1), 'NAME like ''О%''', 1, NULL)"),
            "0");
  EXPECT_EQ(Scalar("SELECT count(*) FROM типы_потомков(131099)"), "3");
  // The go-to commands of the tree window read these views.
  EXPECT_EQ(Scalar("Select I1.ParentID From Items I1, Items I2 where I1.ID = I2.PARENTID and I2.ID = 131110"),
            "131099");
  EXPECT_EQ(Scalar("Select N.TypeID From Nodes N where N.ID = 131110"), "131202");
}

TEST_F(DemoTest, OnlyTheAdministratorMovesTreeNodes) {
  // Returns the error's text, so an empty string means the move went through. The exception is
  // caught inside so that the session's user is put back on either outcome.
  auto move = [](const char* user, const char* drag, const char* drop) {
    conn_->ExecuteDirect(std::string("SET SESSION AUTHORIZATION ") + user);
    std::string error;
    try {
      Open(std::string("SELECT * FROM sp_movetreeitem(") + drag + ", " + drop + ")");
    } catch (const std::exception& e) {
      error = e.what();
    }
    conn_->ExecuteDirect("RESET SESSION AUTHORIZATION");
    return error;
  };
  EXPECT_NE(move("demo", "131113", "131100"), "");
  EXPECT_EQ(Scalar("SELECT parentid FROM tree_nodes WHERE id = 131113"), "131099");
  // 131110 lies under 131100, which lies under 131099, so this move would close a circle; even the
  // administrator is refused.
  EXPECT_NE(move("demoadmin", "131099", "131110"), "");  // below itself
  EXPECT_EQ(move("demoadmin", "131113", "131100"), "");
  EXPECT_EQ(Scalar("SELECT parentid FROM tree_nodes WHERE id = 131113"), "131100");
  // Puts the node back, as the other tests read the same tree.
  EXPECT_EQ(move("demoadmin", "131113", "131099"), "");
}

TEST_F(DemoTest, OnlyTheAdministratorEditsTheElementList) {
  // Works as the helper of the move test does, but takes the whole call: an empty result is
  // success, anything else the text of the refusal.
  auto run = [](const char* user, const std::string& call) {
    conn_->ExecuteDirect(std::string("SET SESSION AUTHORIZATION ") + user);
    std::string error;
    try {
      Open("SELECT * FROM " + call);
    } catch (const std::exception& e) {
      error = e.what();
    }
    conn_->ExecuteDirect("RESET SESSION AUTHORIZATION");
    return error;
  };
  // A link under "Учёт" to the staff node takes its name and pictures.
  EXPECT_NE(run("demo", "дерево_вставить(NULL, 131101, 131110, NULL, NULL)"), "");
  EXPECT_EQ(run("demoadmin", "дерево_вставить(NULL, 131101, 131110, NULL, NULL)"), "");
  const auto link = Rows("SELECT * FROM tree_nodes WHERE baseid = 131110");
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0].at("NAME"), "Сотрудники");
  EXPECT_EQ(link[0].at("PARENTID"), "131101");
  EXPECT_EQ(link[0].at("IMAGEINDEX"), "3");
  // The insert passed NULL as the ID, so the server chose it; the later calls need it both as the
  // new and as the old key.
  const std::string id = link[0].at("ID");
  // A change of parent, but never below the node itself; the values as
  // read follow the new ones, and a row changed since is refused.
  EXPECT_EQ(run("demoadmin", "дерево_изменить(" + id + ", 131100, 131110, NULL, NULL, " + id +
                                 ", 131101, 131110, NULL, 'Сотрудники')"),
            "");
  EXPECT_EQ(Scalar("SELECT parentid FROM tree_nodes WHERE id = " + id), "131100");
  // 131100 is a child of 131099, and the old values are given as they stand in the row, so the
  // refusal is about the place, not about a stale row.
  EXPECT_NE(run("demoadmin", "дерево_изменить(131099, 131100, NULL, 131201, 'Организация', 131099, 255, NULL, "
                             "131201, 'Организация')"),
            "");
  EXPECT_NE(run("demo", "дерево_изменить(" + id + ", 131101, 131110, NULL, NULL, " + id +
                            ", 131100, 131110, NULL, 'Сотрудники')"),
            "");
  // The old values still name 131101 as the parent, but the first change made it 131100. The text
  // is checked too, since an error of another kind would also be non-empty.
  const std::string stale = run("demoadmin", "дерево_изменить(" + id + ", 131101, 131110, NULL, NULL, " + id +
                                                 ", 131101, 131110, NULL, 'Сотрудники')");
  EXPECT_NE(stale.find("Запись изменил другой пользователь"), std::string::npos) << stale;
  EXPECT_EQ(Scalar("SELECT parentid FROM tree_nodes WHERE id = " + id), "131100");
  // Removes the link, so the tree has its loaded nodes again for the other tests.
  conn_->ExecuteDirect("DELETE FROM tree_nodes WHERE id = " + id);
}

TEST_F(DemoTest, WhatTheNodesAndGridSetupsNameExists) {
  EXPECT_EQ(Scalar("SELECT count(*) FROM tree_nodes n WHERE n.objlistid IS NOT NULL AND NOT EXISTS "
                   "(SELECT FROM lists l WHERE l.rootid = n.objlistid)"),
            "0");
  // Nodes that name neither script are left out by the coalesce. For the others one match is
  // enough, be it the script or the panel script.
  EXPECT_EQ(Scalar("SELECT count(*) FROM tree_nodes n WHERE NOT EXISTS (SELECT FROM scripts s WHERE "
                   "s.rootid IN (n.scriptid, n.panelscriptid)) AND coalesce(n.scriptid, n.panelscriptid) IS NOT NULL"),
            "0");
  for (const char* script : {".Дерево", "..ПанельПеред", "..ПанельПосле"}) {
    EXPECT_EQ(Scalar(std::string("SELECT count(*) FROM scripts_v WHERE rootid = '") + script + "'"), "1");
  }
  // A setup may only use fields that its own list describes: the list name and the field name must
  // match in the same row.
  EXPECT_EQ(Scalar("SELECT count(*) FROM grid_setup_fields f JOIN grid_setups s ON s.id = f.setupid "
                   "WHERE NOT EXISTS (SELECT FROM listfld l WHERE l.rootid = s.listname AND l.fieldname = f.rootid)"),
            "0");
  const auto setups = Rows("SELECT * FROM fp_gridsetups(-45500, NULL, NULL, NULL, 'сотрудники')");
  ASSERT_EQ(setups.size(), 1u);
  // at(0) throws when the function returns no row, which fails the test instead of reading past
  // the end.
  EXPECT_EQ(Rows("SELECT * FROM fp_gridsetupitemcs(" + setups[0].at("ID") + ")").at(0).at("VAL"), "131110");
  EXPECT_EQ(Rows("SELECT * FROM fp_gridsetupfields(" + setups[0].at("ID") + ")").at(0).at("ROOTID"), "NAME");
  EXPECT_EQ(Scalar("SELECT baseid FROM fp_gridsetupbid(131110)"), "131110");
  // Every text of the metadata reads through the program's windows-1251 connection.
  EXPECT_NO_THROW(Rows("SELECT * FROM lists_v"));
  EXPECT_NO_THROW(Rows("SELECT * FROM listfld_v"));
  EXPECT_NO_THROW(Rows("SELECT rootid, script FROM scripts_v"));
  EXPECT_NO_THROW(Rows("SELECT * FROM vallist"));
  EXPECT_NO_THROW(Rows("SELECT * FROM tree_rows"));
  EXPECT_NO_THROW(Rows("SELECT * FROM staff_v"));
  EXPECT_NO_THROW(Rows("SELECT * FROM departments_v"));
}

// A session's temporary tables come first in its path unless the path
// says otherwise: the functions that tell who a user is and what he may
// do, every trigger function and every function that runs with its
// owner's rights read the demo's schema, then pg_temp, last, whatever path
// the caller has.
TEST_F(DemoTest, RightsAndTriggerFunctionsReadTheDemosOwnTables) {
  // proconfig holds the settings a function carries from its own SET clauses, and is null without
  // any, hence the coalesce. Trigger functions and those marked SECURITY DEFINER (prosecdef) are
  // found by their kind; the names add those that must be checked whatever their kind.
  const auto functions = Rows(
      "SELECT p.proname AS name, coalesce(array_to_string(p.proconfig, ';'), '') AS config FROM pg_proc p "
      "WHERE p.pronamespace = '" + schema_ + "'::regnamespace AND (p.prorettype = 'trigger'::regtype OR "
      "p.prosecdef OR p.proname IN ('xp_user', 'доступ_пользователи', 'доступ_операции_н', "
      "'доступ_операция_н', 'доступ_изменить', 'доступ_разрешён', 'доступ_права', "
      "'операция_состояние_вставить'))");
  std::set<std::string> names;
  for (const auto& function : functions) {
    names.insert(function.at("NAME"));
    EXPECT_EQ(function.at("CONFIG"), "search_path=" + schema_ + ", pg_temp") << function.at("NAME");
  }
  // The whole set is compared, so a new trigger or SECURITY DEFINER function fails here until it
  // is added. доступ_проверить and операция_черновик are not named in the query and come in by
  // their kind.
  EXPECT_EQ(names, (std::set<std::string>{"xp_user", "доступ_изменить", "доступ_операции_н",
                                             "доступ_операция_н", "доступ_права", "доступ_проверить",
                                             "доступ_пользователи", "доступ_разрешён",
                                             "операция_состояние_вставить", "операция_черновик"}));
}

TEST_F(DemoTest, LoadingAgainChangesNothing) {
  // Builds one text such as "operations=3000 staff=40 " from the ordinary tables of the schema.
  // They are sorted by name, so two texts are equal exactly when the tables and their row counts
  // are.
  auto counts = [] {
    std::string text;
    for (const auto& table : Rows("SELECT relname FROM pg_class WHERE relkind = 'r' AND "
                                  "relnamespace = '" + schema_ + "'::regnamespace ORDER BY relname")) {
      const std::string name = table.at("RELNAME");
      text += name + "=" + Scalar("SELECT count(*) FROM " + name) + " ";
    }
    return text;
  };
  const std::string before = counts();
  // The blank after the number belongs to the search: without it 30000 rows would match too. The
  // check also shows that the first load filled the tables, as two empty loads would compare
  // equal.
  ASSERT_NE(before.find("operations=3000 "), std::string::npos) << before;
  ASSERT_NE(before.find("staff=40 "), std::string::npos) << before;
  Load();
  EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace qel
