// Writing through update objects: each post at once, or cached and applied
// together; old values in ":OLD_" parameters; failures that keep the record
// or the pending changes; cancelling; read-only queries.
#include <gtest/gtest.h>

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/zdb/zupdatesql.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

// Each test starts from a table with rows 1 and 2, an update object with one statement per kind of
// change, and a query on the same connection that is not opened yet. This lets a test turn on
// caching or alter the SQL first. Changes go through query; ServerRows then shows what really
// reached the table.
class ZdbUpdates : public ZdbTest {
protected:
  void SetUp() override {
    ZdbTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, and conn is then
    // still null, so nothing below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    table = Table("zu_items", "id int primary key, name varchar(20), price numeric(10,2)");
    Exec("insert into " + table + " values (1, 'один', 1.10), (2, 'два', 2.20)");
    update = std::make_unique<TZUpdateSQL>(nullptr);
    // The insert names no columns, so its parameters must stand in the order of the table's
    // columns.
    update->InsertSQL()->SetText("insert into " + table + " values (:ID, :NAME, :PRICE)");
    // The id is both set and searched for: :ID carries the new key and :OLD_ID the one the server
    // still holds, so an edit may change the key.
    update->ModifySQL()->SetText("update " + table +
                                 " set id = :ID, name = :NAME, price = :PRICE where id = :OLD_ID");
    update->DeleteSQL()->SetText("delete from " + table + " where id = :OLD_ID");
    query = Query("select * from " + table + " order by id");
    query->SetUpdateObject(update.get());
  }

  // The rows on the server, "id name price" each.
  std::vector<std::string> ServerRows() {
    // A second query asks the server itself, so changes held only in query's memory do not show.
    // In SQL a null in any part makes the whole joined text null, so rows are compared by text
    // only where name and price are set.
    auto check = Query("select id || ' ' || name || ' ' || price as r from " + table + " order by id");
    check->Open();
    std::vector<std::string> rows;
    for (; !check->Eof(); check->Next()) rows.push_back(check->FieldByName("R")->AsString());
    return rows;
  }

  // The id looked for is the one in memory, which under caching may differ from the server's. The
  // price is left alone. A failed ASSERT leaves only this helper, and the test goes on.
  void Change(int id, int newId, const std::string& name) {
    ASSERT_TRUE(query->Locate("ID", Variant(id), {}));
    query->Edit();
    query->FieldByName("ID")->SetAsInteger(newId);
    query->FieldByName("NAME")->SetAsString(name);
    query->Post();
  }

  // The price is taken from the id, so Add(3, ...) shows on the server as "3 ... 3.00".
  void Add(int id, const std::string& name) {
    query->Append();
    query->FieldByName("ID")->SetAsInteger(id);
    query->FieldByName("NAME")->SetAsString(name);
    query->FieldByName("PRICE")->SetAsCurrency(Currency::FromInt(id));
    query->Post();
  }

  std::string table;
  std::unique_ptr<TZUpdateSQL> update;
  // Declared after update so that it is destroyed first: it was given a plain pointer to the
  // update object.
  std::unique_ptr<TZQuery> query;
};

TEST_F(ZdbUpdates, EachPostAndDeleteRunsItsStatementAtOnce) {
  query->Open();
  Change(1, 10, "десять");  // the key itself changes: OLD_ID finds the row
  Add(3, "три");
  ASSERT_TRUE(query->Locate("ID", Variant(2), {}));
  query->Delete();
  EXPECT_FALSE(query->UpdatesPending());
  EXPECT_EQ(ServerRows(), (std::vector<std::string>{"3 три 3.00", "10 десять 1.10"}));
}

// The series adds 4998 rows to the first two, 5000 in all. Open stores only some of them; the post
// needs the same connection, so the rest are stored before its statement runs, and the cursor
// still stands on the changed row afterwards.
TEST_F(ZdbUpdates, PostingWhileTheRowsStillStreamTakesThemFirst) {
  Exec("insert into " + table + " select n, 'n' || n, n from generate_series(3, 5000) n");
  query->Open();
  EXPECT_LT(query->StoredRecordCount(), 5000);
  Change(1, 1, "первый");
  EXPECT_EQ(query->StoredRecordCount(), 5000);
  EXPECT_EQ(query->RecordCount(), 5000);
  EXPECT_EQ(query->FieldByName("NAME")->AsString(), "первый");
  EXPECT_EQ(Scalar("select name from " + table + " where id = 1").AsString(), "первый");
}

TEST_F(ZdbUpdates, AFailedPostKeepsTheRecordInItsState) {
  query->Open();
  query->Append();
  query->FieldByName("ID")->SetAsInteger(1);  // taken
  query->FieldByName("NAME")->SetAsString("дубль");
  EXPECT_THROW(query->Post(), EZDatabaseError);
  EXPECT_EQ(query->State(), dsInsert);
  EXPECT_EQ(query->FieldByName("NAME")->AsString(), "дубль");
  // Only the key is corrected: the name typed before the failed post is still in the record and
  // goes out with the second one.
  query->FieldByName("ID")->SetAsInteger(5);
  query->Post();
  EXPECT_EQ(query->RecordCount(), 3);
  // The price of row 5 was never set, so its joined text is null and only the number of rows is
  // compared.
  EXPECT_EQ(ServerRows().size(), 3u);
}

// Row 1 becomes 10 and then 11 in memory, yet its update must search for id 1, since the server
// never saw 10. Row 2 goes, row 3 comes, and row 4 leaves no trace, so 3 and 11 remain.
TEST_F(ZdbUpdates, CachedChangesWaitForApplyUpdates) {
  query->SetCachedUpdates(true);
  query->Open();
  Change(1, 10, "десять");
  Change(10, 11, "одиннадцать");  // twice: the old key is still the server's
  Add(3, "три");
  ASSERT_TRUE(query->Locate("ID", Variant(2), {}));
  query->Delete();
  Add(4, "четыре");
  ASSERT_TRUE(query->Locate("ID", Variant(4), {}));
  query->Delete();  // inserted and deleted: the server never hears of it
  EXPECT_TRUE(query->UpdatesPending());
  EXPECT_EQ(ServerRows(), (std::vector<std::string>{"1 один 1.10", "2 два 2.20"}));

  query->ApplyUpdates();
  EXPECT_FALSE(query->UpdatesPending());
  EXPECT_EQ(ServerRows(), (std::vector<std::string>{"3 три 3.00", "11 одиннадцать 1.10"}));
}

TEST_F(ZdbUpdates, FailedApplyKeepsEveryChangePendingAndTheServerUntouched) {
  query->SetCachedUpdates(true);
  query->Open();
  Add(3, "три");
  Add(2, "занят");  // collides on the server, not in memory
  EXPECT_THROW(query->ApplyUpdates(), EZDatabaseError);
  EXPECT_TRUE(query->UpdatesPending());
  // The row with id 3 goes in before the collision, so the two rows left on the server show that
  // ApplyUpdates undid it and closed the transaction it worked in.
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(ServerRows().size(), 2u);

  // Inside the caller's transaction the applied ones stay applied there.
  conn->StartTransaction();
  // PostgreSQL refuses further statements in a transaction after an error until it is rolled back,
  // at least to a savepoint. The later apply and commit succeed only because the failed statement
  // is undone without ending the caller's transaction.
  EXPECT_THROW(query->ApplyUpdates(), EZDatabaseError);
  EXPECT_TRUE(conn->InTransaction());
  EXPECT_TRUE(query->UpdatesPending());
  // Found by name because two records in memory now have the id 2.
  ASSERT_TRUE(query->Locate("NAME", Variant("занят"), {}));
  query->Edit();
  query->FieldByName("ID")->SetAsInteger(4);
  query->Post();
  // The row with id 3 must end up inserted exactly once, as a second insert would collide with its
  // own key. The corrected record keeps the price 2.00 from its first id.
  query->ApplyUpdates();
  conn->Commit();
  EXPECT_FALSE(query->UpdatesPending());
  EXPECT_EQ(ServerRows(), (std::vector<std::string>{"1 один 1.10", "2 два 2.20", "3 три 3.00",
                                                   "4 занят 2.00"}));
}

// One change of each kind is undone: the edited row gets its old name back, the added one goes and
// the deleted one returns to its place.
TEST_F(ZdbUpdates, CancelUpdatesRestoresTheRowsInMemory) {
  query->SetCachedUpdates(true);
  query->Open();
  Change(1, 10, "десять");
  Add(3, "три");
  ASSERT_TRUE(query->Locate("ID", Variant(2), {}));
  query->Delete();
  query->CancelUpdates();
  EXPECT_FALSE(query->UpdatesPending());
  std::vector<std::string> names;
  for (query->First(); !query->Eof(); query->Next()) names.push_back(query->FieldByName("NAME")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"один", "два"}));
}

TEST_F(ZdbUpdates, PendingChangesSurviveALostLink) {
  query->SetCachedUpdates(true);
  query->Open();
  Add(3, "три");
  // Scalar runs on conn, so this is the server process behind the query's own link. Another
  // connection ends it, and conn learns of the loss only at its next use.
  const int pid = Scalar("select pg_backend_pid()").AsInteger();
  MakeConnection()->ExecuteDirect("select pg_terminate_backend(" + std::to_string(pid) + ")");
  EXPECT_THROW(query->ApplyUpdates(), EZDatabaseError);
  EXPECT_TRUE(query->UpdatesPending());
  query->ApplyUpdates();  // connects again
  EXPECT_EQ(ServerRows().size(), 3u);
}

TEST_F(ZdbUpdates, ParametersBesideTheFieldsComeFromTheUpdateObjectOrTheQuery) {
  // Four sources meet in one statement: NAME is the field's new value, OLD_ID its old one, SUFFIX
  // comes from the update object and ONLY from the query's own parameters. The name "два" thus
  // arrives as "два!".
  update->ModifySQL()->SetText("update " + table + " set name = :NAME || :SUFFIX where id = :OLD_ID and :ONLY = 1");
  update->Params()->CreateParam(ftString, "SUFFIX", ptInput)->SetAsString("!");
  query->SQL()->SetText("select * from " + table + " where :ONLY = 1 order by id");
  query->ParamByName("ONLY")->SetAsInteger(1);
  query->Open();
  Change(2, 2, "два");
  EXPECT_EQ(ServerRows()[1], "2 два! 2.20");

  // NOSUCH is neither a field nor a parameter of either object, so the delete fails and the record
  // must stay in memory.
  update->DeleteSQL()->SetText("delete from " + table + " where id = :NOSUCH");
  EXPECT_THROW(query->Delete(), EDatabaseError);
  EXPECT_EQ(query->RecordCount(), 2);
}

TEST_F(ZdbUpdates, ReadOnlyQueriesRefuseChanges) {
  query->SetReadOnly(true);
  query->Open();
  EXPECT_THROW(query->Edit(), EDatabaseError);
  TZReadOnlyQuery readOnly(nullptr);
  readOnly.SetConnection(conn.get());
  readOnly.SQL()->SetText("select * from " + table);
  readOnly.SetReadOnly(false);  // stays read only
  readOnly.Open();
  EXPECT_FALSE(readOnly.CanModify());
  EXPECT_THROW(readOnly.Append(), EDatabaseError);

  // Without an update object the changes stay in memory, and applying them
  // is refused rather than dropped.
  auto local = Query("select * from " + table);
  local->SetCachedUpdates(true);
  local->Open();
  local->Edit();
  local->FieldByName("NAME")->SetAsString("локально");
  local->Post();
  EXPECT_THROW(local->ApplyUpdates(), EDatabaseError);
  EXPECT_TRUE(local->UpdatesPending());
}

}  // namespace
}  // namespace qel::zdbtest
