/*
 * Runs the data set routines against a live PostgreSQL server. The fixture takes a connection,
 * sets the shared ServerKind to dbkPGS and offers Scalar to read one value back. The first test
 * drives a query class through SetQuerySQL and ExecQuerySQL, which reach it by its IQueryControl
 * interface, and then reads the table to see the effect. The second checks what the database's own
 * views and functions return, including the error one of them raises.
 */
#include "data/qeldsutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/qelzeosdb.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"

namespace qel {
namespace {

// A query that runs its statement through IQueryControl, as the program's
// query data sets do.
class TDsUtilExecQuery : public TZQuery, public IQueryControl {
  QEL_CLASS(TDsUtilExecQuery, TZQuery)

public:
  explicit TDsUtilExecQuery(TComponent* owner) : TZQuery(owner) {}
  std::string GetSQLText() override { return SQL()->Text(); }
  void SetSQLText(const std::string& text) override { SQL()->SetText(text); }
  void SetParamCheck(bool value) override { TZQuery::SetParamCheck(value); }
  void SetTimeout(std::int32_t) override {}
  void ExecSQL() override { TZQuery::ExecSQL(); }
  void Reserved2() override {}
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TZQuery::QueryInterface(iid, out);
  }
  // Both counters answer -1 and count nothing, so letting go of an interface reference never
  // deletes the query; the unique_ptr in the test does.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

}  // namespace

QEL_RTTI(TDsUtilExecQuery) {
  c.Implements<IQueryControl>();
}

namespace {

class DsUtilServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    // A skip or a fatal assertion in the base SetUp only returns from that function, so its
    // outcome has to be asked for here before a connection is opened.
    if (IsSkipped() || HasFatalFailure()) return;
    connection = GetZConnection(datapg::ConnectionString());
    saved = ServerKind;
    ServerKind = dbkPGS;
  }
  void TearDown() override { ServerKind = saved; }

  // A statement that returns no row gives Null, since there is no field to read.
  Variant Scalar(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection);
    query->SQL()->SetText(sql);
    query->Open();
    return query->IsEmpty() ? Variant::Null() : query->Fields()->Fields(0)->AsVariant();
  }

  TZConnection* connection = nullptr;
  Integer saved = 0;
};

TEST_F(DsUtilServer, ExecStatementsRunAsFunctionSelects) {
  // Removing id 5 first lets the insert succeed even when an earlier run left the row behind.
  datapg::Exec("DELETE FROM goods WHERE id = 5");
  datapg::Exec("INSERT INTO goods VALUES (5, 'Временный', 1, 1, NULL)");
  std::unique_ptr<TDsUtilExecQuery> query(Create<TDsUtilExecQuery>(nullptr));
  query->SetConnection(connection);
  SetQuerySQL(query.get(), "EXEC goods_d 5");
  ExecQuerySQL(query.get());
  EXPECT_EQ(Trim(GetQuerySQL(query.get())), "select * from goods_d(5)");
  EXPECT_TRUE(Scalar("SELECT count(*) FROM goods WHERE id = 5") == Variant(Int64(0)));

  // The server's error reaches the caller; the connection answers afterwards.
  SetQuerySQL(query.get(), "EXEC goods_nowhere 5");
  EXPECT_THROW(ExecQuerySQL(query.get()), Exception);
  EXPECT_TRUE(Scalar("SELECT count(*) FROM goods WHERE id < 5") == Variant(Int64(4)));
}

TEST_F(DsUtilServer, TheTestListsFunctionsAnswerAsTheListsExpect) {
  EXPECT_EQ(Scalar("SELECT count(*) FROM setup_lists_v").AsInteger(), 4);
  EXPECT_EQ(Scalar("SELECT tableprefix FROM aliases WHERE rootid = '  SETUP  '"), Variant(std::string("SETUP_")));
  // string_agg has no ORDER BY here, so it joins the ids as the function returns them, and 2,4
  // checks the sort by name as well as the price filter.
  EXPECT_EQ(Scalar("SELECT string_agg(id::text, ',') FROM sp_goods(NULL, NULL, 'price > 100', 'name')"),
            Variant(std::string("2,4")));
  EXPECT_EQ(Scalar("SELECT name FROM sp_goods(3, NULL, NULL, NULL)"), Variant(std::string("Сахар")));
  EXPECT_EQ(Scalar("SELECT count(*) FROM sp_groups(NULL, NULL, '', '')").AsInteger(), 3);
  EXPECT_EQ(Scalar("SELECT parmname || '/' || fieldname FROM поле_по_тэгу('GOODS', 2, 'goods_i', 2)"),
            Variant(std::string("p_name/NAME")));
  // In PostgreSQL joining with NULL gives NULL, so [] shows that parmname is an empty string and
  // not null.
  EXPECT_EQ(Scalar("SELECT '[' || parmname || ']' FROM поле_по_тэгу('GOODS', 5, 'goods_i', 5)"),
            Variant(std::string("[]")));
  EXPECT_TRUE(Scalar("SELECT fieldname FROM поле_по_тэгу('GOODS', 3, 'goods_i', 3)").IsNull());
  EXPECT_EQ(Scalar("SELECT string_agg(fieldname, ',') FROM setup_listfld_v WHERE rootid = 'GOODS'"),
            Variant(std::string("ID,NAME,PRICE,GROUPID,GROUPNAME,DOCDATE")));
  try {
    Scalar("SELECT * FROM goods_i(9, 'x', -1, 1, NULL)");
    FAIL() << "a negative price was stored";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.Message()).find("Цена не может быть отрицательной"), std::string::npos);
  }
}

}  // namespace
}  // namespace qel
