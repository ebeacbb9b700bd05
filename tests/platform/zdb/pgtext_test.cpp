// The PostgreSQL driver's reading of statement texts, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "platform/zdb/zdriver.h"
#include "platform/zdb/zpgtext.h"

namespace qel {
namespace {

TEST(PgStatementSplit, SemicolonsOutsideQuotesCommentsAndBodies) {
  struct Case {
    const char* text;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"select 1", {"select 1"}},
      {" select 1 ;\n select 2; ", {"select 1", "select 2"}},
      {"select ';' ; select \"a;b\"", {"select ';'", "select \"a;b\""}},
      {"select 'it''s;'; select 2", {"select 'it''s;'", "select 2"}},
      {"select E'\\';'; select 2", {"select E'\\';'", "select 2"}},
      {"select $$a;b$$; select $q$ $$; $q$", {"select $$a;b$$", "select $q$ $$; $q$"}},
      {"select 1 -- a; b\n; select 2", {"select 1 -- a; b", "select 2"}},
      {"select /* a /* b; */ c; */ 1", {"select /* a /* b; */ c; */ 1"}},
      {"select $1; select a$b; c", {"select $1", "select a$b", "c"}},
      {";; -- only comments\n /* ; */ ;", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::vector<std::string> statements;
    for (const auto& statement : zdb::SplitPgStatements(test.text)) statements.push_back(statement.Text);
    EXPECT_EQ(statements, test.statements);
  }
}

// Where the server reads a backslash in an ordinary literal as an escape
// (standard_conforming_strings off), a quote after one is text, and so is
// a semicolon after it; where it does not, the quote ends the literal.
TEST(PgStatementSplit, PlainLiteralsReadBackslashesAsTheServerDoes) {
  struct Case {
    const char* text;
    bool backslashes;
    std::vector<std::string> statements;
    std::vector<std::size_t> ends;
    bool markAfter;  // a mark after the text is one
  };
  const Case cases[] = {
      {"select 'it\\'s; fine'; select 2", true, {"select 'it\\'s; fine'", "select 2"}, {21, 30}, true},
      {"select 'it\\'s; fine'; select 2", false, {"select 'it\\'s", "fine'; select 2"}, {14, 30}, false},
      {"select 'C:\\\\'; select ';'", true, {"select 'C:\\\\'", "select ';'"}, {14, 25}, true},
      {"select 'C:\\'; select ';'", false, {"select 'C:\\'", "select ';'"}, {13, 24}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::vector<std::string> statements;
    std::vector<std::size_t> ends;
    for (const auto& statement : zdb::SplitPgStatements(test.text, test.backslashes)) {
      statements.push_back(statement.Text);
      ends.push_back(statement.End);
    }
    EXPECT_EQ(statements, test.statements);
    EXPECT_EQ(ends, test.ends);
    std::vector<std::string> marks;
    for (const auto& mark : zdb::FindPgParameters(std::string(test.text) + " :P", test.backslashes))
      marks.push_back(mark.name);
    EXPECT_EQ(marks, test.markAfter ? std::vector<std::string>{"P"} : std::vector<std::string>{});
  }
}

// Strings (E'...' with its backslashes included), dollar-quoted bodies and
// comments are the spans where no parameter mark is looked for.
TEST(PgStatementSplit, SpansOfStringsAndCommentsAsTheSplitterReadThem) {
  struct Case {
    const char* text;
    std::vector<std::string> spans;
  };
  const Case cases[] = {
      {"select E'it\\'s :no', :yes", {"'it\\'s :no'"}},
      {"select e'\\\\', :yes", {"'\\\\'"}},
      {"select 'a''b', \"n:x\", $t$ :no $t$ -- :no\n /* :no /* */ */ :yes",
       {"'a''b'", "$t$ :no $t$", "-- :no", "/* :no /* */ */"}},
      {"select name'x'", {"'x'"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    const auto statements = zdb::SplitPgStatements(test.text);
    ASSERT_EQ(statements.size(), 1u);
    std::vector<std::string> spans;
    for (const auto& [begin, end] : statements[0].Quoted)
      spans.push_back(statements[0].Text.substr(begin, end - begin));
    EXPECT_EQ(spans, test.spans);
  }
}

// The statements that set, release or go back to a savepoint, however
// written; other statements that begin alike are none.
TEST(PgStatementSplit, SavepointCommandsAreKnownByTheirLeadingWords) {
  struct Case {
    const char* statement;
    bool savepoint;
  };
  const Case cases[] = {
      {"SAVEPOINT a", true},
      {"  savepoint a", true},
      {"/* the row's */ -- own\n SAVEPOINT a", true},
      {"RELEASE SAVEPOINT a", true},
      {"release a", true},
      {"ROLLBACK TO SAVEPOINT a", true},
      {"rollback to a", true},
      {"ROLLBACK WORK TO a", true},
      {"ROLLBACK TRANSACTION TO SAVEPOINT a", true},
      {"ROLLBACK", false},
      {"ROLLBACK WORK", false},
      {"ROLLBACK PREPARED 'x'", false},
      {"BEGIN", false},
      {"COMMIT", false},
      {"select 'SAVEPOINT a'", false},
      {"-- SAVEPOINT a\nselect 1", false},
      {"savepoints_list()", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zdb::IsPgSavepointCommand(c.statement), c.savepoint) << c.statement;
}

// The queries that give rows as a SELECT does, however their texts begin;
// statements that only mention such a word are none.
TEST(PgStatementSplit, QueriesAreKnownByTheirFirstWordPastCommentsAndBrackets) {
  struct Case {
    const char* statement;
    bool query;
  };
  const Case cases[] = {
      {"select 1", true},
      {"  SELECT 1", true},
      {"with x as (select 1) select * from x", true},
      {"values (1), (2)", true},
      {"table t", true},
      {"(select 1) union (select 2)", true},
      {"( ( select 1 ) )", true},
      {"-- the report's rows\nselect 1", true},
      {"/* rows /* nested */ */ select 1", true},
      {"\r\n\t select 1", true},
      {"insert into t values (1)", false},
      {"update t set a = 1 returning a", false},
      {"selected_rows()", false},
      {"'select'", false},
      {"-- select 1", false},
      {"(", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zdb::IsPgQuery(c.statement), c.query) << c.statement;
}

// A data set lists the parameters its connection's driver will look for:
// the driver's own reading of quotes and comments decides, whatever the
// order in which the text and the connection are set.
TEST(ProtocolParameters, ADataSetListsWhatItsDriverReads) {
  struct Case {
    const char* protocol;
    const char* sql;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"postgresql-8", "select E'it\\'s :no', :yes /* :no /* */ :no */", {"yes"}},
      {"postgresql", "select $$:no$$, :\"A B\", :yes, :yes", {"A B", "yes"}},
      {"mssql", "SELECT [O'Brien], ':no', :yes /* /* */ :no */", {"yes"}},
      {"mssql", "SELECT 1 AS [x:no], `:yes`", {"yes"}},
      {"mssql", "SELECT :a, 'open :b", {"a"}},  // refused when sent; listed as read commonly
      {"", "select ':no', :yes", {"yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + ": " + c.sql);
    std::vector<std::string> names;
    for (const auto& mark : zdb::FindProtocolParameters(c.protocol, c.sql))
      if (std::find(names.begin(), names.end(), mark.name) == names.end()) names.push_back(mark.name);
    EXPECT_EQ(names, c.names);

    for (bool connectionFirst : {true, false}) {
      TZConnection connection(nullptr);
      connection.SetProtocol(c.protocol);
      TZQuery query(nullptr);
      if (connectionFirst) query.SetConnection(&connection);
      query.SQL()->SetText(c.sql);
      if (!connectionFirst) query.SetConnection(&connection);
      std::vector<std::string> listed;
      for (int i = 0; i < query.Params()->Count(); ++i) listed.push_back(query.Params()->Items(i)->Name());
      EXPECT_EQ(listed, c.names);
      query.SetConnection(nullptr);
    }
  }
}

// Setting the connection keeps a list that reads the same, with the
// parameters callers hold and their values.
TEST(ProtocolParameters, TheConnectionKeepsAListThatReadsTheSame) {
  TZConnection connection(nullptr);
  connection.SetProtocol("postgresql-8");
  TZQuery query(nullptr);
  query.SQL()->SetText("select :a, ':b'");
  TParam* a = query.ParamByName("a");
  a->SetAsInteger(5);
  query.SetConnection(&connection);
  EXPECT_EQ(query.ParamByName("a"), a);
  EXPECT_EQ(query.Params()->Count(), 1);
  query.SQL()->SetText("select E'\\':b', :a");
  ASSERT_EQ(query.Params()->Count(), 1);
  EXPECT_EQ(query.ParamByName("a")->AsInteger(), 5);  // a new list keeps the values
  query.SetConnection(nullptr);
}

}  // namespace
}  // namespace qel
