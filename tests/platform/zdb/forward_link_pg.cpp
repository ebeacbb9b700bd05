// What meets a forward-only reading on its link: the loss of the link. The
// link goes on in order afterwards, texts in windows-1251 both ways.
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
