// The cache of script texts read from a table of the server (ROOTID, SCRIPT).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelscript.h"
#include "platform/classes/stringlist.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/pgtest.h"

namespace qel::test {
namespace {

// Checks TScriptDataSet against a real server table. SetUp connects with the test settings and
// fills a table of its own with two scripts; a test then hands the cache a query it has not
// opened, and the lookup makes the cache read the table. Each query holds a plain pointer to
// conn_, so it must go before the fixture does, as the tests' local variables do.
class ScriptDataSetTest : public pgtest::PgTest {
protected:
  void SetUp() override {
    PgTest::SetUp();
    // A skip or fatal failure in the base set-up ends only that function, so it is asked about
    // here. conn_ then stays null, which TearDown checks before it drops the table.
    if (IsSkipped() || HasFatalFailure()) return;
    conn_ = std::make_unique<TZConnection>(nullptr);
    conn_->SetProtocol("postgresql-8");
    conn_->SetHostName(pgtest::Setting("host"));
    const std::string port = pgtest::Setting("port");
    // An empty port becomes 0, since std::stoi throws on empty text.
    conn_->SetPort(port.empty() ? 0 : std::stoi(port));
    conn_->SetDatabase(pgtest::Setting("dbname"));
    conn_->SetUser(pgtest::Setting("user"));
    conn_->SetPassword(pgtest::Setting("password"));
    conn_->Connect();
    table_ = pgtest::UniqueName("scripts");
    Exec("DROP TABLE IF EXISTS " + table_);
    Exec("CREATE TABLE " + table_ + " (ROOTID varchar(60), SCRIPT text)");
    Exec("INSERT INTO " + table_ +
         " VALUES ('.Дерево', '.Application\r\nCaption = ''x'''), ('Plain', 'a\r\nb')");
  }
  void TearDown() override {
    if (conn_) Exec("DROP TABLE IF EXISTS " + table_);
  }

  void Exec(const std::string& sql) { conn_->ExecuteDirect(sql); }
  std::unique_ptr<TZQuery> Query(const std::string& sql) {
    auto query = std::make_unique<TZQuery>(nullptr);
    query->SetConnection(conn_.get());
    query->SQL()->SetText(sql);
    return query;
  }

  std::unique_ptr<TZConnection> conn_;
  std::string table_;
};

TEST_F(ScriptDataSetTest, FindsScriptsByRootIdWithoutRegardToCase) {
  auto query = Query("SELECT ROOTID, SCRIPT FROM " + table_);
  TScriptDataSet scripts;
  scripts.SetDataSet(query.get());
  TStrings* tree = scripts.FindScript(".дерево");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Count(), 2);
  EXPECT_EQ(tree->Strings(1), "Caption = 'x'");
  // The stored "a\r\nb" comes back as "a\nb\n": both lines end in a bare line feed, the last one
  // included.
  EXPECT_EQ(scripts.GetScriptText("PLAIN"), "a\nb\n");
  EXPECT_EQ(scripts.FindScript("Нет"), nullptr);
  EXPECT_EQ(scripts.GetScriptText("Нет"), "");
}

TEST_F(ScriptDataSetTest, AnActiveDataSetIsNotReloadedUntilClosed) {
  auto query = Query("SELECT ROOTID, SCRIPT FROM " + table_);
  TScriptDataSet scripts;
  scripts.SetDataSet(query.get());
  EXPECT_EQ(scripts.FindScript("Later"), nullptr);
  Exec("INSERT INTO " + table_ + " VALUES ('Later', 'c')");
  // The row exists by now, but the first lookup left the query open, so the cache still answers
  // from what it read then.
  EXPECT_EQ(scripts.FindScript("Later"), nullptr);
  query->Close();
  EXPECT_EQ(scripts.GetScriptText("Later"), "c\n");
  EXPECT_NE(scripts.FindScript("Plain"), nullptr);
}

TEST_F(ScriptDataSetTest, ADataSetWithoutTheFieldsGivesAnEmptyCache) {
  // The alias leaves the result without a ROOTID column, though the table itself has rows.
  auto query = Query("SELECT ROOTID AS NAME, SCRIPT FROM " + table_);
  TScriptDataSet scripts;
  scripts.SetDataSet(query.get());
  EXPECT_EQ(scripts.FindScript("Plain"), nullptr);
  EXPECT_EQ(scripts.Scripts().Count(), 0);
}

TEST_F(ScriptDataSetTest, FreeingTheDataSetClearsTheLink) {
  auto query = Query("SELECT ROOTID, SCRIPT FROM " + table_);
  TScriptDataSet scripts;
  scripts.SetDataSet(query.get());
  EXPECT_NE(scripts.FindScript("Plain"), nullptr);
  query.reset();
  EXPECT_EQ(scripts.DataSet(), nullptr);
  // What was read stays readable.
  EXPECT_NE(scripts.FindScript("Plain"), nullptr);
}

}  // namespace
}  // namespace qel::test
