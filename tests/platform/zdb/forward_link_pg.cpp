// What meets a forward-only reading on its link: a query a copy of rows does
// not take, the user giving up a wait for the next rows, the caller's
// savepoints and transactions around it, and the loss of the link. Each time
// the rows read are the query's own, the statement ran once, and the link
// goes on in order, texts in windows-1251 both ways.
#include <gtest/gtest.h>

#include <functional>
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

// The server stops answering in the middle of a reading (it sleeps at the
// 300th row) and the user gives the wait up: the reading fails at once as
// given up, after the rows of the batches before the one waited for. While
// the program looks, the link takes nothing else and the reading keeps its
// rest; afterwards the link goes on, the caller's transaction with what it
// held, whichever form the rows came in (copied out, or streamed for a
// query with a parameter).
TEST_F(ZdbForwardLink, AReadingGivenUpMidwayEndsAtOnceAndTheLinkGoesOn) {
  const std::string log = Table("zl_stall_log", "note text");
  const std::string texts = Table("zl_stall_texts", "id int, v text");
  const std::string pid = Scalar("select pg_backend_pid()").AsString();
  const std::string sleeping =
      "select count(*) from pg_stat_activity where wait_event = 'PgSleep' and pid = " + pid;
  // Rows wide enough that what the server keeps unsent when it sleeps is
  // far less than a batch: the rows of the batches before the sleeping one
  // reach the link.
  const std::string rows = "select g as id, repeat('ж', 100) as wide, "
                           "case when g = 300 then pg_sleep(60)::text end as s from generate_series(1, ";
  for (const bool withParameter : {false, true}) {
    for (const bool inTransaction : {false, true}) {
      SCOPED_TRACE(std::string(withParameter ? "streamed" : "copied") +
                   (inTransaction ? ", in a transaction" : ""));
      if (inTransaction) {
        conn->StartTransaction();
        Exec("insert into " + log + " values ('before')");
      }
      auto reading = Forward(rows + (withParameter ? ":LAST" : "600") + ") g", 50);
      if (withParameter) reading->ParamByName("LAST")->SetAsInteger(600);
      reading->Open();
      std::vector<int> ids;
      std::vector<std::string> refused;
      bool awaited = false;
      std::string status = "no failure";
      {
        zdb::TZWaitWatch watch([&] {
          if (Seen(sleeping) != "1") return false;
          const std::pair<const char*, std::function<void()>> attempts[] = {
              {"statement", [&] { Exec("select 1"); }},
              {"count", [&] { reading->RecordCount(); }},
              {"commit", [&] { conn->Commit(); }},
          };
          refused = RefusedAsBusy(attempts);
          awaited = zdb::ServerAnswerAwaited();
          return true;
        });
        try {
          for (; !reading->Eof(); reading->Next()) ids.push_back(reading->FieldByName("id")->AsInteger());
        } catch (const EZDatabaseError& error) {
          status = error.StatusCode;
        }
      }
      EXPECT_EQ(status, kStatusGivenUp);
      EXPECT_EQ(ids, Range(1, 250));
      EXPECT_EQ(refused, (std::vector<std::string>{"statement", "count", "commit"}));
      EXPECT_TRUE(awaited);
      reading.reset();

      EXPECT_EQ(conn->InTransaction(), inTransaction);
      EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
      EXPECT_EQ(Seen(sleeping), "0");
      if (inTransaction) {
        Exec("insert into " + log + " values ('after')");
        conn->Commit();
        EXPECT_EQ(Seen("select string_agg(note, ',') from " + log), "before,after");
        Exec("delete from " + log);
      }
      auto again = Forward("select g as id from generate_series(1, 450) g", 100);
      again->Open();
      EXPECT_EQ(Rest(*again), Range(1, 450));
      ExpectTextsTravelWhole(texts);
    }
  }
}

// The caller's savepoints and transactions around a reading, and a reading
// that fails inside one: the savepoints stand as the server keeps them, the
// reading gives every row with its text, what the transaction keeps is what
// the caller asked for, and texts travel whole afterwards, whatever the
// session's encoding was put back to by a rollback.
TEST_F(ZdbForwardLink, SavepointsAndTransactionsAroundAReadingKeepItsRowsAndTheTexts) {
  const std::string t = Table("zl_roads", "id int, v text");
  const std::string reading400 = "select g as id, 'строка ' || g as note from generate_series(1, 400) g";
  struct Road {
    const char* name;
    std::function<void()> before;  // before the reading opens
    std::function<void()> midway;  // after 100 rows
    std::string sql;
    int rowsRead;      // the reading's rows: all 400, or those before its failure
    const char* kept;  // id and text of each row of the table at the end
  };
  auto insert = [&](int id, const char* text) {
    Exec("insert into " + t + " values (" + std::to_string(id) + ", '" + text + "')");
  };
  const Road roads[] = {
      {"a savepoint set before it, gone back to midway",
       [&] {
         conn->StartTransaction();
         insert(1, "раз");
         Exec("SAVEPOINT before_it");
       },
       [&] {
         insert(2, "два");
         Exec("ROLLBACK TO SAVEPOINT before_it");
         insert(3, "три");
         conn->Commit();
       },
       reading400, 400, "1раз,3три"},
      {"a savepoint set midway, gone back to and let go",
       [&] { conn->StartTransaction(); },
       [&] {
         Exec("SAVEPOINT midway");
         insert(2, "два");
         Exec("ROLLBACK TO SAVEPOINT midway");
         Exec("RELEASE SAVEPOINT midway");
         insert(3, "три");
         conn->Commit();
       },
       reading400, 400, "3три"},
      {"a transaction begun midway and rolled back",
       [] {},
       [&] {
         conn->StartTransaction();
         insert(2, "два");
         conn->Rollback();
         insert(3, "три");
       },
       reading400, 400, "3три"},
      {"a reading that fails inside the transaction",
       [&] {
         conn->StartTransaction();
         insert(1, "раз");
       },
       [&] {
         insert(3, "три");
         conn->Commit();
       },
       "select g as id, 'строка ' || g as note, 1 / (g - 150) as v from generate_series(1, 400) g", 100,
       "1раз,3три"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    road.before();
    auto reading = Forward(road.sql, 50);
    reading->Open();
    std::vector<int> ids;
    auto readOn = [&](int most) {
      for (; !reading->Eof() && static_cast<int>(ids.size()) < most; reading->Next()) {
        ids.push_back(reading->FieldByName("id")->AsInteger());
        ASSERT_EQ(reading->FieldByName("note")->AsString(), "строка " + std::to_string(ids.back()));
      }
    };
    if (road.rowsRead < 400) {
      EXPECT_THROW(readOn(400), EZDatabaseError);
      EXPECT_TRUE(conn->InTransaction());
      road.midway();
    } else {
      readOn(100);
      road.midway();
      readOn(400);
    }
    EXPECT_EQ(ids, Range(1, road.rowsRead));
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(Seen("select string_agg(id || v, ',' order by id) from " + t), road.kept);
    ExpectTextsTravelWhole(t);
    Exec("delete from " + t);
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

// A reading whose query changes how the server reads backslashes in
// ordinary literals (standard_conforming_strings off) has the statements
// after it read the new way: one that meets the reading midway is split
// once the reading's rest is in, since the server tells of the change only
// at the rest's end. Read the old way, 'it\'s; fine' would end at the
// backslash and the semicolon would cut the text in two. The reading keeps
// every row, copied out or streamed.
TEST_F(ZdbForwardLink, AStatementAfterAReadingThatChangesBackslashesReadsThemTheNewWay) {
  for (const bool withParameter : {false, true}) {
    SCOPED_TRACE(withParameter ? "streamed" : "copied");
    Exec("set standard_conforming_strings = on");
    auto reading = Forward("select g as id, set_config('standard_conforming_strings', 'off', false) as s "
                           "from generate_series(1, " +
                               std::string(withParameter ? ":LAST" : "50") + ") g",
                           2);
    if (withParameter) reading->ParamByName("LAST")->SetAsInteger(50);
    reading->Open();
    EXPECT_EQ(reading->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(Scalar("select 'it\\'s; fine'").AsString(), "it's; fine");
    EXPECT_EQ(conn->ServerParameter("standard_conforming_strings"), "off");
    EXPECT_EQ(Rest(*reading), Range(1, 50));
  }
}

// Whatever reads the setting meets it as the next statement will, whoever
// reads it first after such a reading: the reading's rest is taken in
// before the setting is told. Read the old way, 'it\':no' would end at the
// backslash, list :no as a parameter and hide :yes in a literal.
TEST_F(ZdbForwardLink, WhatReadsTheSettingAfterAReadingThatChangedItMeetsTheNewOne) {
  struct Reader {
    const char* what;
    std::function<void()> read;
  };
  std::unique_ptr<TZQuery> marks;
  const Reader readers[] = {
      {"the setting asked", [&] { EXPECT_EQ(conn->ServerParameter("standard_conforming_strings"), "off"); }},
      {"a text's parameters listed",
       [&] {
         marks = Query("select 'it\\':no' as a, :yes as b");
         ASSERT_EQ(marks->Params()->Count(), 1);
         marks->ParamByName("YES")->SetAsString("yes");
         marks->Open();
         EXPECT_EQ(marks->FieldByName("A")->AsString(), "it':no");
         EXPECT_EQ(marks->FieldByName("B")->AsString(), "yes");
         marks.reset();
       }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.what);
    Exec("set standard_conforming_strings = on");
    auto reading = Forward("select g as id, set_config('standard_conforming_strings', 'off', false) as s "
                           "from generate_series(1, 50) g",
                           2);
    reading->Open();
    EXPECT_EQ(reading->FieldByName("id")->AsInteger(), 1);
    reader.read();
    EXPECT_EQ(Rest(*reading), Range(1, 50));
  }
  Exec("set standard_conforming_strings = on");
}

}  // namespace
}  // namespace qel::zdbtest
