// The main data module against the server: the Microsoft SQL Server commit
// statement refused by the test server, and a rollback that ends the
// transaction left open on a connection of the alias list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/qelmdm.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "data/qeldb.h"
#include "data/qeldbdesc.h"
#include "data/qellookup.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/application/app_fixture.h"
#include "tests/pgtest.h"

namespace qel {

// The commit query reduced to its statement, run on a server connection
// after the debug hook has seen it, as the query data sets run theirs.
class TMdmServerCommitQuery : public TMemDataSet, public IQueryControl {
  QEL_CLASS(TMdmServerCommitQuery, TMemDataSet)
  QEL_INTERFACES

public:
  using TMemDataSet::TMemDataSet;
  std::string GetSQLText() override { return sql; }
  void SetSQLText(const std::string& text) override { sql = text; }
  void SetParamCheck(bool) override {}
  void SetTimeout(std::int32_t) override {}
  void ExecSQL() override {
    DebugProc("before " + Name() + ".ExecSQL: " + sql);
    connection->ExecuteDirect(sql);
  }
  void Reserved2() override {}

  std::string sql;
  TZConnection* connection = nullptr;
};
QEL_RTTI(TMdmServerCommitQuery) { c.Implements<IQueryControl>(); }

namespace test {
namespace {

std::vector<std::string>* mdmServerDebug = nullptr;

// The test server as the database access library names it.
std::string MdmServerConnectionString() {
  const auto settings = pgtest::Settings();
  auto setting = [&](const char* key) {
    auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
  };
  return "HostName=" + setting("host") + ";Port=" + setting("port") + ";Database=" + setting("dbname") +
         ";User=" + setting("user") + ";Password=" + setting("password") + ";Protocol=postgresql-8";
}

class MainDMServerTest : public AppTest {
protected:
  void SetUp() override {
    // The fixture's environment first: the tear-down after a skip undoes it.
    AppTest::SetUp();
    savedKind_ = ServerKind;
    QEL_NEED_PG();
    GetAliasList();
    connection_ = GetZConnection(MdmServerConnectionString());
    dm_ = Create<TMainDM>(nullptr);
    query_ = Create<TMdmServerCommitQuery>(dm_);
    query_->SetName("CommitQ");
    query_->connection = connection_;
    dm_->SetCommitQ(query_);
    mdmServerDebug = &debug_;
    DebugProc = [](const std::string& text) { mdmServerDebug->push_back(text); };
  }
  void TearDown() override {
    DebugProc = &DebugIgnore;
    delete dm_;
    ServerKind = savedKind_;
    if (connection_ && connection_->InTransaction()) connection_->Rollback();
    AppTest::TearDown();
  }

  TZConnection* connection_ = nullptr;
  TMainDM* dm_ = nullptr;
  TMdmServerCommitQuery* query_ = nullptr;
  std::vector<std::string> debug_;
  Integer savedKind_ = 0;
};

TEST_F(MainDMServerTest, TheSqlServerCommitStatementIsRefusedHereAndReported) {
  ServerKind = dbkMSS;
  query_->sql = "while @@trancount > 0 commit transaction EXEC XP_AFTER_SAVE_TRAN";
  dm_->CommitAction->SetEnabled(true);
  EXPECT_THROW(dm_->CommitActionExecute(nullptr), Exception);
  EXPECT_EQ(debug_, std::vector<std::string>{"before CommitQ.ExecSQL: BEGIN TRAN QEL COMMIT TRAN"});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE((boxes_[0].caption + boxes_[0].text).find("Ошибка сохранения"), std::string::npos)
      << boxes_[0].caption << " / " << boxes_[0].text;
  EXPECT_TRUE(dm_->CommitAction->Enabled()) << "the transaction was not ended";
  EXPECT_FALSE(dm_->Busy());
  EXPECT_FALSE(dm_->Committing());
  // On the server's own kind nothing is sent, and the save ends the transaction.
  ServerKind = dbkPGS;
  debug_.clear();
  boxes_.clear();
  dm_->CommitActionExecute(nullptr);
  EXPECT_TRUE(debug_.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(dm_->CommitAction->Enabled());
}

TEST_F(MainDMServerTest, RollbackEndsTheTransactionLeftOpenOnTheConnection) {
  ServerKind = dbkPGS;
  auto* control = Create<TZConnectionControl>(connection_);
  control->SetObjectDesc(GetAliasList()->AliasAt(0)->ConnDesc());
  connection_->ExecuteDirect("CREATE TEMP TABLE mdm_undone (id integer)");
  control->StartTransaction();
  connection_->ExecuteDirect("INSERT INTO mdm_undone VALUES (1)");
  dm_->SetEnabled(true);
  SetQELDefaultDate(40000);
  nextAnswer_ = IDYES;
  dm_->RollbackActionExecute(dm_->RollbackAction);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(connection_->InTransaction());
  std::unique_ptr<TZQuery> count(Create<TZQuery>(nullptr));
  count->SetConnection(connection_);
  count->SQL()->SetText("SELECT count(*) AS n FROM mdm_undone");
  count->Open();
  EXPECT_EQ(count->FieldByName("n")->AsInteger(), 0);
  count->Close();
  EXPECT_FALSE(dm_->CommitAction->Enabled()) << "the alias list switched the actions off";
  EXPECT_EQ(GetQELDefaultDate(), Date());
  connection_->ExecuteDirect("DROP TABLE mdm_undone");
  delete control;
}

// The commit query the program's factory makes is a query of the server: on
// the Microsoft SQL Server kind its statement reaches the test server, which
// refuses it, and the save reports the failure.
TEST_F(MainDMServerTest, TheFactorysCommitQueryTakesTheStatementToTheServer) {
  delete query_;
  ASSERT_EQ(dm_->CommitQ(), nullptr);
  TDataSetFactory factory;
  factory.AddRef();
  Env()->DataSets = static_cast<IrDataSets*>(&factory);
  TComponent window(nullptr);
  CreateCommitQuery(dm_, &window);
  Env()->DataSets = nullptr;
  auto* made = dynamic_cast<TQELZeosQLocation*>(dm_->CommitQ());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name(), "CommitQ");
  EXPECT_EQ(made->Owner(), &window);
  made->SetConnection(connection_);
  made->SQL()->SetText("while @@trancount > 0 commit transaction");

  ServerKind = dbkMSS;
  dm_->CommitAction->SetEnabled(true);
  EXPECT_THROW(dm_->CommitActionExecute(nullptr), Exception);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE((boxes_[0].caption + boxes_[0].text).find("Ошибка сохранения"), std::string::npos);
  EXPECT_EQ(made->SQL()->Text().find("BEGIN TRAN QEL COMMIT TRAN"), 0u) << made->SQL()->Text();
  delete made;
  EXPECT_EQ(dm_->CommitQ(), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace qel
