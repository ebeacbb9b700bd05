// What meets a forward-only reading on its link: a query a copy of rows does
// not take, and the loss of the link. Each time the rows read are the
// query's own, the statement ran once, and the link goes on in order, texts
// in windows-1251 both ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/zdb/zdriver.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

class ZdbForwardLink : public ZdbTest {
protected:
  void SetUp() override {
    ZdbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    observer = MakeConnection();
    observer->Connect();
  }

  static std::vector<int> Range(int from, int to) {
    std::vector<int> ids;
    for (int i = from; i <= to; ++i) ids.push_back(i);
    return ids;
  }
  std::unique_ptr<TZQuery> Forward(const std::string& sql, int batch) {
    auto query = Query(sql);
    query->SetForwardOnly(true);
    query->SetFetchBatch(batch);
    return query;
  }
  // The ids of the rows from where the reading stands to its end.
  static std::vector<int> Rest(TDataSet& dataSet) {
    std::vector<int> ids;
    for (; !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName("id")->AsInteger());
    return ids;
  }
  // The first field of the first row, as another session sees it.
  std::string Seen(const std::string& sql) {
    TZQuery query(nullptr);
    query.SetConnection(observer.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  }
  // Texts written and read on the link as the program writes and reads
  // them: a statement's literal, a row of an ordinary query and of a forward
  // reading, each the same characters.
  void ExpectTextsTravelWhole(const std::string& table) {
    Exec("insert into " + table + " values (99, 'Ёжик в тумане')");
    EXPECT_EQ(Seen("select v from " + table + " where id = 99"), "Ёжик в тумане");
    EXPECT_EQ(Scalar("select 'съешь же ещё этих мягких булок'::text").AsString(),
              "съешь же ещё этих мягких булок");
    auto reading = Forward("select g as id, 'ёлка ' || g as note from generate_series(1, 3) g", 2);
    reading->Open();
    EXPECT_EQ(reading->FieldByName("note")->AsString(), "ёлка 1");
    Exec("delete from " + table + " where id = 99");
  }

  std::unique_ptr<TZConnection> observer;
};

// A query the copy of rows does not take (a data-modifying WITH whose table
// has a rule to follow) reads forward as a plain query streams it, inside
// the caller's transaction or outside any, and runs once: it wrote one row
// per row it gave. Queries the copy takes read as before, however their
// texts begin or end, and stream rather than being read whole.
TEST_F(ZdbForwardLink, AQueryTheCopyDoesNotTakeStreamsAndRunsOnce) {
  const std::string t = Table("zl_ruled", "id int, v text");
  Exec("create rule " + t + "_also as on insert to " + t + " do also notify " + t);
  const std::string log = Table("zl_log", "note text");
  struct Case {
    const char* name;
    std::string sql;
    int written;  // rows it writes
  };
  for (const bool inTransaction : {false, true}) {
    const int base = inTransaction ? 10 : 0;
    const std::string from = std::to_string(base + 1), to = std::to_string(base + 3);
    const std::string range = " where id between " + from + " and " + to + " order by id";
    const Case cases[] = {
        {"a data-modifying WITH over a ruled table",
         "with x as (select g from generate_series(" + from + ", " + to + ") g) insert into " + t +
             " select g, 'строка ' || g from x returning id",
         3},
        {"a query that locks its rows", "select id from " + t + range + " for update", 0},
        {"a text ending in a semicolon and a comment", "select id from " + t + range + "; -- конец", 0},
        {"a text ending in a comment", "select id from " + t + range + " -- конец", 0},
        {"a text beginning with comments", "-- отчёт\n/* строки */ select id from " + t + range, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inTransaction ? ", in a transaction" : ""));
      const int rowsBefore = Scalar("select count(*) from " + t).AsInteger();
      if (inTransaction) {
        conn->StartTransaction();
        Exec("insert into " + log + " values ('before')");
      }
      auto reading = Forward(c.sql, 2);
      reading->Open();
      EXPECT_TRUE(reading->ReadsBinaryRows());
      EXPECT_EQ(Rest(*reading), Range(base + 1, base + 3));
      EXPECT_LE(reading->StoredRecordCount(), 2);
      EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), rowsBefore + c.written);
      EXPECT_EQ(conn->InTransaction(), inTransaction);
      if (inTransaction) {
        Exec("insert into " + log + " values ('after')");
        conn->Commit();
        EXPECT_EQ(Seen("select string_agg(note, ',') from " + log), "before,after");
        Exec("delete from " + log);
      }
      EXPECT_EQ(Seen("select count(*) from " + t), std::to_string(rowsBefore + c.written));
    }
  }
}

// The link lost while a reading in the caller's transaction still has rows
// to come: the commit that wanted the link fails rather than pass for done,
// the reading raises the loss where its rows would have been read, and the
// connection connects again for the next statement, texts whole.
TEST_F(ZdbForwardLink, ACommitAfterTheLinkWasLostUnderAReadingFails) {
  const std::string t = Table("zl_lost", "id int, v text");
  const std::string pid = Scalar("select pg_backend_pid()").AsString();
  conn->StartTransaction();
  Exec("insert into " + t + " values (1, 'потерянная')");
  // Far more rows than the link holds: the server is still making them.
  auto reading = Forward("select a * 1000 + b as id, 'текст ' || (a * 1000 + b) as note "
                         "from generate_series(0, 9999) a, generate_series(1, 1000) b",
                         100);
  reading->Open();
  for (int i = 0; i < 150; ++i) reading->Next();
  ASSERT_EQ(reading->FieldByName("note")->AsString(),
            "текст " + std::to_string(reading->FieldByName("id")->AsInteger()));
  MakeConnection()->ExecuteDirect("select pg_terminate_backend(" + pid + ")");
  try {
    conn->Commit();
    ADD_FAILURE() << "the commit passed";
  } catch (const EZDatabaseError& error) {
    EXPECT_NE(error.Message().find("could not be committed"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(conn->InTransaction());
  try {
    for (int i = 0; i < 10000000 && !reading->Eof(); ++i) reading->Next();
    ADD_FAILURE() << "the rest was read";
  } catch (const Exception& error) {
    EXPECT_TRUE(error.Message().find("terminating connection") != std::string::npos ||
                error.Message().find("closed the connection") != std::string::npos)
        << error.Message();
  }
  reading->Close();
  EXPECT_NE(Scalar("select pg_backend_pid()").AsString(), pid);
  EXPECT_EQ(Seen("select count(*) from " + t), "0");
  ExpectTextsTravelWhole(t);
}

}  // namespace
}  // namespace qel::zdbtest
