/*
 * Runs cached connections, transactions, counters and alias lists against a PostgreSQL server.
 * SetUp first puts the tables back to known values, so the numbers a test expects can be counted
 * from there. Tests that pass GetZConnection the same string share one cached connection, which
 * outlives each of them: objects a test hangs on it have to be deleted and transactions ended
 * before the test returns. Results are read back through Scalar on the same connection.
 */
#include "data/qelzeosdb.h"

#include <gtest/gtest.h>

#include "data/qeldb.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// Restores the global ServerKind on destruction, so a test may change it and still leave early
// through a failed ASSERT.
struct ServerKindKept {
  Integer saved = ServerKind;
  ~ServerKindKept() { ServerKind = saved; }
};

class DataServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be asked
    // about before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Counter 0 starts at 100, counter 5 at 500 and the others at 41, so the first NextValue(7)
    // gives 42.
    datapg::Exec("UPDATE counters SET value = CASE id WHEN 0 THEN 100 WHEN 5 THEN 500 ELSE 41 END");
    datapg::Exec("DELETE FROM notes");
    ServerKind = dbkPGS;
  }
  // Gives the first column of the first row; Null stands for a result without rows. The query is
  // freed on return, the connection stays the caller's.
  Variant Scalar(TZConnection* connection, const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection);
    query->SQL()->SetText(sql);
    query->Open();
    return query->IsEmpty() ? Variant::Null() : query->Fields()->Fields(0)->AsVariant();
  }
  ServerKindKept kept;
};

TEST_F(DataServer, OneConnectionPerStringWhateverTheCase) {
  const std::string text = datapg::ConnectionString();
  TZConnection* first = GetZConnection(text);
  ASSERT_TRUE(first->Connected());
  EXPECT_EQ(GetZConnection(text), first);
  EXPECT_EQ(GetZConnection(UpperCase(text.substr(0, 9)) + text.substr(9)), first);
  EXPECT_EQ(Scalar(first, "SELECT value FROM counters WHERE id = 5"), Variant(500));
}

TEST_F(DataServer, AFailedOpenIsTriedAgainAndKeepsNoConnection) {
  const std::string text = "HostName=127.0.0.1;Port=1;Database=x;User=nobody;Password=s3cret";
  try {
    GetZConnection(text);
    FAIL();
  } catch (const Exception& error) {
    // The message is shown to the user, so the password from the string must not appear in it.
    EXPECT_EQ(std::string(error.Message()).find("s3cret"), std::string::npos);
    // What the user reads: what failed, then why, in Russian.
    EXPECT_EQ(error.Message(), "Не удалось подключиться к серверу БД\r\nСервер БД недоступен: соединение не установлено.");
  }
  // A database the server does not have.
  std::string missing = datapg::ConnectionString();
  // Adding 10, the length of ";Database=", lands on the first character of the name; the key must
  // be present and not come first in the string.
  missing.replace(missing.find(";Database=") + 10, datapg::DatabaseName().size(), "no_such_database");
  try {
    GetZConnection(missing);
    ADD_FAILURE() << "a missing database was connected to";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Не удалось подключиться к серверу БД\r\nНа сервере нет такой базы данных.");
  }
  // A failed string keeps its entry in the cache, but with a null connection, so finding an index
  // does not mean there is a connection.
  const int index = ConnectionCache().IndexOf(text);
  ASSERT_GE(index, 0);
  EXPECT_EQ(ConnectionCache().Connection(index), nullptr);
  EXPECT_THROW(GetZConnection(text), Exception);
  EXPECT_THROW(GetZConnection("Port=abc"), EConvertError);
  EXPECT_EQ(ConnectionCache().Connection(ConnectionCache().IndexOf("Port=abc")), nullptr);
  std::string prompt = datapg::ConnectionString();
  prompt.replace(prompt.find(";Password="), 10, ";Catalog=prompt;Password=?");
  EXPECT_THROW(GetZConnection(prompt), Exception);
  EXPECT_EQ(ConnectionCache().Connection(ConnectionCache().IndexOf(prompt)), nullptr);
  // An mssql string against a closed port fails as well and keeps no connection.
  const std::string mssql = "HostName=127.0.0.1;Port=1;Protocol=mssql;User=sa;Password=x";
  EXPECT_THROW(GetZConnection(mssql), Exception);
  EXPECT_EQ(ConnectionCache().Connection(ConnectionCache().IndexOf(mssql)), nullptr);
}

TEST_F(DataServer, TheControlCommitsAndRollsBackOnTheServer) {
  TZConnection* connection = GetZConnection(datapg::ConnectionString());
  // The connection does not own the control, so the test deletes it at the end; the cached
  // connection goes on living.
  auto* control = Create<TZConnectionControl>(connection);
  EXPECT_TRUE(control->Connected());
  EXPECT_GE(control->DataSetCount(), 0);
  ITrnControl* trn = control;
  trn->StartTransaction();
  EXPECT_TRUE(trn->InTransaction());
  connection->ExecuteDirect("INSERT INTO notes VALUES (1, 'gone')");
  trn->Rollback();
  EXPECT_TRUE(VarIsNull(Scalar(connection, "SELECT txt FROM notes WHERE id = 1")));
  trn->StartTransaction();
  connection->ExecuteDirect("INSERT INTO notes VALUES (2, 'kept')");
  trn->Commit();
  EXPECT_FALSE(trn->InTransaction());
  EXPECT_EQ(Scalar(connection, "SELECT txt FROM notes WHERE id = 2"), Variant("kept"));
  EXPECT_EQ(GetConnControlOf(connection), control);
  delete control;
}

TEST_F(DataServer, CountersAssignOnlyWhereTheyMay) {
  ServerKind = dbkPGS;
  TZConnection* connection = GetZConnection(datapg::ConnectionString());
  TQELZeosCounter counter(connection);
  EXPECT_EQ(counter.NextValue(7), 42);
  // For this server kind the id is written into the text, here the 7 of the call above; the other
  // kinds keep an :ID parameter.
  EXPECT_EQ(counter.CounterQuery()->SQL()->Text(), "SELECT * FROM sf_counter(7)\n");

  auto table = datatest::OwnTable({{"CODE", ftString, 4},
                                   {"LONG", ftString, 20},
                                   {"QTY", ftInteger},
                                   {"AMOUNT", ftFloat},
                                   {"SMALL", ftSmallint},
                                   {"BIG", ftLargeint},
                                   {"D", ftDate},
                                   {"FULL", ftInteger}});
  table->Append();
  table->FieldByName("FULL")->SetAsInteger(1);
  // Counter 0 goes from 100 to 101, padded with zeros to suit the field: size 4 gives four
  // characters, while size 20 below gives ten, not twenty.
  EXPECT_TRUE(counter.AssignToField(0, table->FieldByName("CODE")));
  EXPECT_EQ(table->FieldByName("CODE")->AsString(), "0101");
  EXPECT_TRUE(counter.AssignToField(0, table->FieldByName("LONG")));
  EXPECT_EQ(table->FieldByName("LONG")->AsString(), "0000000102");
  EXPECT_TRUE(counter.AssignToField(0, table->FieldByName("QTY")));
  EXPECT_EQ(table->FieldByName("QTY")->AsInteger(), 103);
  EXPECT_TRUE(counter.AssignToField(0, table->FieldByName("AMOUNT")));
  EXPECT_EQ(table->FieldByName("AMOUNT")->AsFloat(), 104);
  // Three types that take no number, and an integer field that already has a value. The counter
  // still stands at 104 below, so a refusal uses up no number.
  for (const char* name : {"SMALL", "BIG", "D", "FULL"}) EXPECT_FALSE(counter.AssignToField(0, table->FieldByName(name)));
  EXPECT_EQ(Scalar(connection, "SELECT value FROM counters WHERE id = 0"), Variant(104));

  TParams params;
  TParam* text = params.CreateParam(ftString, "T", ptInput);
  TParam* fixed = params.CreateParam(ftFixedChar, "F", ptInput);
  TParam* number = params.CreateParam(ftInteger, "N", ptInput);
  TParam* date = params.CreateParam(ftDate, "D", ptInput);
  // NextValue(7) above left 42 behind. Back at 41, the three parameters take 42, 43 and 44.
  datapg::Exec("UPDATE counters SET value = 41 WHERE id = 7");
  EXPECT_TRUE(counter.AssignToParam(7, text));
  EXPECT_EQ(text->AsString(), "0000000042");
  EXPECT_TRUE(counter.AssignToParam(7, fixed));
  EXPECT_EQ(fixed->DataType(), ftFixedChar);
  EXPECT_TRUE(counter.AssignToParam(7, number));
  EXPECT_EQ(number->AsInteger(), 44);
  EXPECT_FALSE(counter.AssignToParam(7, date));

  // The next value is -7, and the sign counts towards the ten characters: a minus and nine digits.
  datapg::Exec("UPDATE counters SET value = -8 WHERE id = 5");
  // LONG still holds "0000000102", and a field with a value would be refused.
  table->FieldByName("LONG")->Clear();
  EXPECT_TRUE(counter.AssignToField(5, table->FieldByName("LONG")));
  EXPECT_EQ(table->FieldByName("LONG")->AsString(), "-000000007");
  table->Cancel();
}

TEST_F(DataServer, AServerErrorAssignsNothing) {
  TZConnection* connection = GetZConnection(datapg::ConnectionString());
  ServerKind = dbkMSS;  // a statement this server does not know
  TQELZeosCounter counter(connection);
  EXPECT_EQ(counter.CounterQuery()->SQL()->Text(), "EXEC dbo.SP_COUNTER :ID\n");
  auto table = datatest::OwnTable({{"ID", ftInteger}});
  table->Append();
  EXPECT_THROW(counter.AssignToField(0, table->FieldByName("ID")), Exception);
  EXPECT_TRUE(table->FieldByName("ID")->IsNull());
  table->Cancel();
  ServerKind = dbkORA;
  TQELZeosCounter oracle(connection);
  EXPECT_EQ(oracle.CounterQuery()->SQL()->Text(), "SELECT * FROM TABLE(COUNTER.SP(:ID))\n");
  ApplyConnectionString(connection, "Database=elsewhere");  // connected: left alone
  EXPECT_EQ(connection->Database(), datapg::DatabaseName());
}

// The program's commit and rollback actions.
class TActionsSpy : public TObject, public IrTrnCtrl {
  QEL_CLASS(TActionsSpy, TObject)
  QEL_INTERFACES

public:
  bool AutoSaveOff() override { return false; }
  void SetCommitVisible(bool) override {}
  bool Commit() override { return true; }
  bool Rollback() override { return true; }
  void SetEnabled(bool value) override {
    enabled = value;
    ++calls;
  }
  bool enabled = true;
  int calls = 0;
};

QEL_RTTI(TActionsSpy) {
  c.Implements<IrTrnCtrl>();
}

TEST_F(DataServer, RollbackAndCommitAllSwitchTheActionsOff) {
  TActionsSpy spy;
  datatest::ScopedRootEnv env;
  TQELAliasList aliases;
  // A new alias list may put itself into env->TrnCtrl, so the spy has to go in after the list is
  // made.
  env->TrnCtrl = static_cast<IrTrnCtrl*>(&spy);
  aliases.RollbackAll();
  EXPECT_EQ(spy.calls, 1);
  EXPECT_FALSE(spy.enabled);
  spy.enabled = true;
  aliases.CommitAll();
  EXPECT_FALSE(spy.enabled);
  env->TrnCtrl = nullptr;
}

TEST_F(DataServer, EachNewConnectionMakesTheCurrentCounter) {
  // Each suffix makes a string that no other test here uses, so a new connection is opened instead
  // of a cached one being returned.
  TZConnection* connection = GetZConnection(datapg::ConnectionString() + ";Catalog=");
  ASSERT_NE(CurrentCounter(), nullptr);
  EXPECT_EQ(CurrentCounter()->Owner(), connection);
  TZConnection* other = GetZConnection(datapg::ConnectionString() + ";LibraryLocation=other");
  EXPECT_NE(other, connection);
  EXPECT_EQ(CurrentCounter()->Owner(), other);
  ServerKind = dbkPGS;
  auto table = datatest::OwnTable({{"ID", ftInteger}});
  table->Append();
  EXPECT_TRUE(CurrentCounter()->AssignToField(7, table->FieldByName("ID")));
  table->Cancel();
}

TEST_F(DataServer, ShortStringsAreCompletedFromTheCache) {
  const std::string base = datapg::ConnectionString();
  const std::string full = base + ";Persist Security Info=True;User ID=postgres";
  GetZConnection(full);
  // Other strings that begin with base may be in the cache from earlier tests, base itself among
  // them; the one with Persist Security Info has to be chosen.
  EXPECT_EQ(ResolveConnectionString(base), full);
  EXPECT_EQ(ResolveConnectionString(full), full);
  EXPECT_EQ(ResolveConnectionString("Other=1"), "Other=1");
}

TEST_F(DataServer, RollbackAllReReadsUpdatedDataSetsAndClearsTheirFlags) {
  datatest::ScopedRootEnv env;
  TQELAliasList aliases;
  TZConnection* connection = GetZConnection(datapg::ConnectionString());
  auto* control = Create<TZConnectionControl>(connection);
  // The only link the test makes between the alias list and this connection, so RollbackAll can
  // find the transaction to end.
  control->SetObjectDesc(aliases.AliasAt(0)->ConnDesc());

  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText("SELECT id, txt FROM notes ORDER BY id");
  auto* location = Create<TLocationControl>(query.get());
  query->Open();
  EXPECT_TRUE(query->IsEmpty());

  control->StartTransaction();
  connection->ExecuteDirect("INSERT INTO notes VALUES (3, 'undone')");
  // The query was opened before the insert and holds an empty result; opening it again on the same
  // connection shows the uncommitted row.
  query->Close();
  query->Open();
  EXPECT_FALSE(query->IsEmpty());
  location->SetUpdated(true);
  aliases.RollbackAll();
  EXPECT_FALSE(connection->InTransaction());
  EXPECT_TRUE(query->IsEmpty());  // re-read after the rollback
  EXPECT_FALSE(location->GetUpdated());

  location->SetUpdated(true);  // no transaction open: still re-read and cleared
  aliases.RollbackAll();
  EXPECT_FALSE(location->GetUpdated());
  aliases.CommitAll();
  delete location;
  delete control;
}

}  // namespace
}  // namespace qel
