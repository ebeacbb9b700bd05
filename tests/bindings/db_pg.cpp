// The DB bindings against the server: 64-bit integers through AsInteger and
// a post that the server refuses, through tryPOST.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "platform/zdb/zupdatesql.h"
#include "platform/classes/stringlist.h"
#include "tests/pgconnect.h"
#include "tests/bindings/binding_fixture.h"
#include "tests/pgtest.h"

namespace qel::test {
namespace {

// Scripts edit a one-row table on a PostgreSQL server through the dataset constant Q, whose posts
// go out as the UPDATE text of an update object. What was stored is then read back by a second
// query, so the values come from the server and not from the edited dataset's buffer. Errors that
// reach Application->OnException are collected in a list for the tests to inspect.
std::unique_ptr<TZConnection> Connect() { return pgtest::ConnectToTestServer(); }

class DBBindingPgTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    QEL_NEED_PG();
    conn = Connect();
    table = pgtest::UniqueName("bind_db");
    conn->ExecuteDirect("DROP TABLE IF EXISTS " + table);
    // The check on amount lets a test provoke a refusal by the server itself, and 5000000000 does
    // not fit in 32 bits.
    conn->ExecuteDirect("CREATE TABLE " + table +
                        " (id integer primary key, n integer, big bigint,"
                        " amount numeric check (amount >= 0))");
    conn->ExecuteDirect("INSERT INTO " + table + " VALUES (1, 7, 5000000000, 2)");
    update = std::make_unique<TZUpdateSQL>(nullptr);
    // The OLD_ prefix binds the key as it was before the edit, so the row is found even if id
    // changes.
    update->ModifySQL()->SetText("update " + table +
                                 " set n = :n, big = :big, amount = :amount where id = :OLD_id");
    query = Query();
    query->SetUpdateObject(update.get());
    query->Open();
    RegisterScriptConst("Q:TDataSet", ObjToVar(query.get()));
    // The hook captures this fixture, so TearDown must put the former one back before the fixture
    // goes.
    savedHook = Application->OnException;
    Application->OnException = [this](TObject* sender, const Exception& e) {
      handled.push_back({sender, e.Message()});
    };
  }
  void TearDown() override {
    Application->OnException = savedHook;
    // The query goes first because it points to both the update object and the connection; the
    // table is dropped while the connection is still open.
    query.reset();
    update.reset();
    if (conn) conn->ExecuteDirect("DROP TABLE IF EXISTS " + table);
    conn.reset();
    BindingTest::TearDown();
  }

  // Returns an unopened query without an update object, so that SetUp can attach one and the tests
  // can use it just for reading.
  std::unique_ptr<TZQuery> Query() {
    auto q = std::make_unique<TZQuery>(nullptr);
    q->SetConnection(conn.get());
    q->SQL()->SetText("select * from " + table + " order by id");
    return q;
  }

  struct Handled {
    TObject* sender;
    std::string message;
  };

  std::unique_ptr<TZConnection> conn;
  std::unique_ptr<TZUpdateSQL> update;
  std::unique_ptr<TZQuery> query;
  std::string table;
  std::vector<Handled> handled;
  std::function<void(TObject*, const Exception&)> savedHook;
};

TEST_F(DBBindingPgTest, LargeIntegersKeepTheir64Bits) {
  EXPECT_EQ(Run("program p; var B: TField;\n"
                "begin\n"
                "  B := Q.FIELDBYNAME('big'); OutType(B.ASINTEGER);\n"
                "  OutType(Q.FIELDBYNAME('n').ASINTEGER);\n"
                "  Q.EDIT; B.ASINTEGER := B.ASINTEGER + 1; Q.POST;\n"
                "end."),
            "5000000000 (20)\n7 (3)\n");
  auto fresh = Query();
  fresh->Open();
  EXPECT_EQ(fresh->FieldByName("big")->AsLargeInt(), Int64{5000000001});
}

TEST_F(DBBindingPgTest, TryPostShowsTheServersRefusalOnce) {
  // STATE 2 is dsEdit: after the refusal the row stays in edit, which is why the next script sets
  // the field without calling EDIT.
  EXPECT_EQ(Run("program p; var A: TField;\n"
                "begin\n"
                "  A := Q.FIELDBYNAME('amount');\n"
                "  Q.EDIT; A.ASINTEGER := -1; Out(Q.tryPOST); Out(Q.STATE);\n"
                "end."),
            "False\n2\n");
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].sender, query.get());
  // The name PostgreSQL gives the constraint contains "check", whatever language the server's
  // messages are in.
  EXPECT_NE(handled[0].message.find("check"), std::string::npos) << handled[0].message;
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Q.FIELDBYNAME('amount').ASINTEGER := 1; Out(Q.tryPOST); Out(Q.STATE);\n"
                "end."),
            "True\n1\n");
  // Still one entry, as a post that succeeds reports nothing.
  EXPECT_EQ(handled.size(), 1u);
  auto fresh = Query();
  fresh->Open();
  EXPECT_EQ(fresh->FieldByName("amount")->AsInteger(), 1);
}

}  // namespace
}  // namespace qel::test
