// Forward-only reading of a statement's stream: only one batch is held, the
// server never keeps the result, other statements commit by themselves
// (the rows not yet read are kept for the reader), First reads the same
// snapshot again, RecordCount counts the rows, and closing or refreshing
// before the end stops the statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/classes/stringlist.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

class ZdbForward : public ZdbTest {
protected:
  std::unique_ptr<TZQuery> Forward(const std::string& sql, int batch) {
    auto query = Query(sql);
    query->SetForwardOnly(true);
    query->SetFetchBatch(batch);
    return query;
  }
  // Every id of one pass from First to the end.
  static std::vector<int> Ids(TDataSet& dataSet) {
    std::vector<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName("id")->AsInteger());
    return ids;
  }
  // How far a sequence has been drawn, seen from a session of its own.
  std::function<int()> DrawnFrom(const std::string& sequence) {
    std::shared_ptr<TZConnection> observer = MakeConnection();
    observer->Connect();
    return [observer, sequence] {
      TZQuery query(nullptr);
      query.SetConnection(observer.get());
      query.SQL()->SetText("select last_value from " + sequence);
      query.Open();
      return query.Fields()->Fields(0)->AsInteger();
    };
  }
  // Cursors the session keeps on the server besides the one that asks: a
  // reading leaves none.
  int OpenCursors() { return Scalar("select count(*) from pg_cursors where name <> ''").AsInteger(); }
};

std::vector<int> Range(int from, int to) {
  std::vector<int> ids;
  for (int i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

TEST_F(ZdbForward, ReadingTwiceHoldsLessThanOneBatch) {
  constexpr int kRows = 100000, kBatch = 1000;
  const std::string sql =
      "select g as id, 'запись ' || g as note, g * 0.5 as half from generate_series(1, 100000) g";
  auto whole = Query(sql);
  whole->Open();
  whole->Last();
  const std::size_t wholeMemory = whole->MemoryUsed();
  whole->Close();

  auto forward = Forward(sql, kBatch);
  forward->Open();
  EXPECT_EQ(forward->RecordCount(), kRows);  // before any row past the first batch
  std::size_t peak = 0;
  for (int pass = 0; pass < 2; ++pass) {
    long long sum = 0;
    int count = 0;
    for (forward->First(); !forward->Eof(); forward->Next()) {
      ++count;
      sum += forward->FieldByName("id")->AsInteger();
      ASSERT_EQ(forward->RecNo(), count);
      peak = std::max(peak, forward->MemoryUsed());
    }
    EXPECT_EQ(count, kRows) << "pass " << pass;
    EXPECT_EQ(sum, 5000050000LL) << "pass " << pass;
    EXPECT_LE(forward->StoredRecordCount(), kBatch);
  }
  EXPECT_LT(peak, wholeMemory * kBatch / kRows * 2);
  EXPECT_LT(forward->MemoryUsed(), wholeMemory * kBatch / kRows * 2);
}

// Whether the count is known without reading on: not while rows remain
// (asking reads nothing), and at once when the rows ended, read as they
// come or forward only.
TEST_F(ZdbForward, TheCountIsKnownOnceTheRowsEnd) {
  const std::string sql = "select g as id from generate_series(1, 1000) g";
  for (const bool throughCursor : {false, true}) {
    SCOPED_TRACE(throughCursor ? "forward only" : "as the rows come");
    auto query = throughCursor ? Forward(sql, 100) : Query(sql);
    query->Open();
    const int held = query->StoredRecordCount();
    EXPECT_LT(held, 1000);
    EXPECT_FALSE(query->RecordCountKnown());
    EXPECT_EQ(query->StoredRecordCount(), held);
    for (int i = 0; i < 500; ++i) query->Next();
    EXPECT_FALSE(query->RecordCountKnown());
    query->Last();
    EXPECT_TRUE(query->RecordCountKnown());
    EXPECT_EQ(query->RecordCount(), 1000);
    // Open again, the rows are to be read again.
    query->Close();
    query->Open();
    EXPECT_FALSE(query->RecordCountKnown());
    EXPECT_EQ(query->RecordCount(), 1000);
    EXPECT_TRUE(query->RecordCountKnown());
  }
}

TEST_F(ZdbForward, AnotherStatementMidwayKeepsTheRestReadable) {
  const std::string sql = "select g as id from generate_series(1, 1000) g";
  auto forward = Forward(sql, 100);
  forward->Open();
  for (int i = 0; i < 250; ++i) forward->Next();
  ASSERT_EQ(forward->FieldByName("id")->AsInteger(), 251);
  // Statements of every kind on the same connection while the reading is half done.
  EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
  auto other = Forward("select g as id from generate_series(1, 50) g", 10);
  other->Open();
  EXPECT_EQ(Ids(*other), Range(1, 50));
  Exec("select 1");
  EXPECT_LE(forward->StoredRecordCount(), 100);
  EXPECT_EQ(forward->RecordCount(), 1000);  // counting leaves the reading where it was
  std::vector<int> rest;
  for (; !forward->Eof(); forward->Next()) rest.push_back(forward->FieldByName("id")->AsInteger());
  EXPECT_EQ(rest, Range(251, 1000));
}

// Counting takes the rest of the rows into the spool: wherever the count
// comes, the link is free afterwards for statements of every kind, and the
// rows read on and read again are all there, in order, once.
TEST_F(ZdbForward, CountingTakesTheRestAndLeavesTheLinkFree) {
  constexpr int kRows = 30000;
  const std::string sql = "select g as id, 'строка ' || g as note from generate_series(1, " +
                          std::to_string(kRows) + ") g";
  for (const int readFirst : {0, 1, 99, 150, 5000}) {
    SCOPED_TRACE(readFirst);
    auto forward = Forward(sql, 50000);
    forward->Open();
    for (int i = 0; i < readFirst; ++i) forward->Next();
    EXPECT_EQ(forward->RecordCount(), kRows);
    EXPECT_TRUE(forward->RecordCountKnown());
    EXPECT_EQ(OpenCursors(), 0);
    EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
    auto other = Forward("select g as id from generate_series(1, 50) g", 10);
    other->Open();
    EXPECT_EQ(Ids(*other), Range(1, 50));
    std::vector<int> rest;
    for (; !forward->Eof(); forward->Next()) {
      rest.push_back(forward->FieldByName("id")->AsInteger());
      ASSERT_EQ(forward->FieldByName("note")->AsString(), "строка " + std::to_string(rest.back()));
    }
    EXPECT_EQ(rest, Range(readFirst + 1, kRows));
    EXPECT_EQ(Ids(*forward), Range(1, kRows));
  }
}

TEST_F(ZdbForward, FirstRewindsToTheSameSnapshot) {
  const std::string t = Table("zf_snap", "id int primary key, txt varchar(20)");
  Exec("insert into " + t + " select g, 'r' || g from generate_series(1, 95) g");
  // Batch sizes that divide the rows, leave a remainder, and exceed them.
  for (int batch : {1, 5, 10, 19, 95, 200}) {
    SCOPED_TRACE(batch);
    auto forward = Forward("select id, txt from " + t + " where id > :FROM order by id;", batch);
    forward->ParamByName("FROM")->SetAsInteger(0);
    forward->Open();
    Exec("insert into " + t + " values (1000, 'later')");
    EXPECT_EQ(Ids(*forward), Range(1, 95));
    EXPECT_EQ(forward->RecordCount(), 95);
    EXPECT_EQ(Ids(*forward), Range(1, 95));
    forward->Last();
    EXPECT_EQ(forward->FieldByName("id")->AsInteger(), 95);
    // Refresh takes a new snapshot, the statement run again.
    forward->Refresh();
    EXPECT_EQ(forward->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(forward->RecordCount(), 96);
    // No cursor is left on the server.
    EXPECT_LE(OpenCursors(), 1);
    forward->Close();
    EXPECT_EQ(OpenCursors(), 0);
    Exec("delete from " + t + " where id = 1000");
  }
}

// First after a partial read gives the rows passed back, then reading goes
// on from the server where it stands; counting the rows in between must
// not move the server's rows to where the reading is.
TEST_F(ZdbForward, PassedRowsComeBackThenReadingGoesOnFromTheCursor) {
  const std::string t = Table("zf_again", "id int primary key");
  Exec("insert into " + t + " select g from generate_series(1, 1000) g");
  struct Case {
    int batch;
    int passed;     // rows moved past before First
    int thenRead;   // rows read after First before the count
  };
  const Case cases[] = {
      {100, 250, 120},   // the count while the rows passed come back
      {100, 250, 299},   // ... at the last of them
      {100, 250, 600},   // ... past them, from the server again
      {70, 999, 500},    // a batch that leaves a remainder
      {7, 999, 500},     // batches smaller than the window that shows them
      {1, 30, 20},       // ... down to a row a batch
      {1000, 1000, 10},  // every row read, the end not yet seen
      {3000, 0, 10},     // nothing passed: First stays in the batch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.batch << " " << c.passed << " " << c.thenRead);
    auto forward = Forward("select id from " + t + " order by id", c.batch);
    forward->Open();
    for (int i = 0; i < c.passed; ++i) forward->Next();
    Exec("insert into " + t + " values (5000)");
    std::vector<int> ids;
    forward->First();
    for (int i = 0; i < c.thenRead; ++i, forward->Next()) {
      ids.push_back(forward->FieldByName("id")->AsInteger());
      ASSERT_EQ(forward->RecNo(), i + 1);
    }
    EXPECT_EQ(forward->RecordCount(), 1000);
    for (; !forward->Eof(); forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
    EXPECT_EQ(ids, Range(1, 1000));
    // Every row read: twice more from the start.
    EXPECT_EQ(Ids(*forward), Range(1, 1000));
    EXPECT_EQ(Ids(*forward), Range(1, 1000));
    EXPECT_LE(forward->StoredRecordCount(), c.batch);
    Exec("delete from " + t + " where id = 5000");
  }
}

// A reader that stops the spooling reads its rows again from the server;
// stopped in the middle of a replay, the replay still gives back the rest.
TEST_F(ZdbForward, StoppedSpoolingReadsAgainFromTheCursor) {
  const std::string t = Table("zf_nospool", "id int primary key");
  Exec("insert into " + t + " select g from generate_series(1, 1000) g");
  for (const int stopAfter : {0, 250, 1000}) {  // rows read after the first First
    SCOPED_TRACE(stopAfter);
    auto forward = Forward("select id from " + t + " order by id", 100);
    forward->Open();
    if (stopAfter == 0) forward->StopSpoolingRows();
    for (int i = 0; i < 600; ++i) forward->Next();
    std::vector<int> ids;
    forward->First();
    for (; !forward->Eof(); forward->Next()) {
      if (static_cast<int>(ids.size()) == stopAfter) forward->StopSpoolingRows();
      ids.push_back(forward->FieldByName("id")->AsInteger());
      ASSERT_EQ(forward->RecNo(), static_cast<int>(ids.size()));
    }
    EXPECT_EQ(ids, Range(1, 1000));
    forward->StopSpoolingRows();
    EXPECT_EQ(Ids(*forward), Range(1, 1000));
    EXPECT_EQ(forward->RecordCount(), 1000);
    EXPECT_LE(forward->StoredRecordCount(), 100);
  }
}

// A reading closed before its end stops the statement: the server makes no
// more of its rows (a sequence it draws from stands far below its end, seen
// from another session, and stays there), and the link is free at once.
// Each row is wide, so that the rows the link holds are a few thousand.
TEST_F(ZdbForward, ClosingEarlyStopsTheServer) {
  constexpr int kRows = 1000000;
  const std::string t = Table("zf_stop", "id serial");
  const std::string sequence = t + "_id_seq";
  auto forward = Forward("select g as id, nextval('" + sequence + "') as n, repeat('ж', 200) as wide "
                         "from generate_series(1, " + std::to_string(kRows) + ") g",
                         100);
  auto drawn = DrawnFrom(sequence);
  forward->Open();
  for (int i = 0; i < 150; ++i) forward->Next();
  EXPECT_EQ(forward->FieldByName("n")->AsInteger(), 151);
  forward->Close();
  const int stoppedAt = drawn();
  EXPECT_LT(stoppedAt, kRows / 2);
  EXPECT_EQ(Scalar("select 3").AsInteger(), 3);
  EXPECT_EQ(drawn(), stoppedAt);
  // Opened again, it reads from the start.
  forward->Open();
  EXPECT_EQ(forward->FieldByName("id")->AsInteger(), 1);
  forward->Close();
}

// A large batch does not hold up the first rows: the first batch is small,
// and the batches after it double until they reach the batch set, never
// going past it.
TEST_F(ZdbForward, TheFirstRowsComeBeforeALargeBatchIsMade) {
  const std::string t = Table("zf_grow", "id serial");
  const std::string sequence = t + "_id_seq";
  auto forward = Forward("select g as id, nextval('" + sequence + "') as n from generate_series(1, 20000) g",
                         400);
  forward->Open();
  EXPECT_EQ(forward->FieldByName("id")->AsInteger(), 1);
  EXPECT_EQ(forward->StoredRecordCount(), 100);
  std::vector<int> held;
  int rows = 0;
  for (; !forward->Eof(); forward->Next()) {
    ++rows;
    ASSERT_EQ(forward->FieldByName("id")->AsInteger(), rows);
    if (held.empty() || held.back() != forward->StoredRecordCount()) held.push_back(forward->StoredRecordCount());
  }
  EXPECT_EQ(rows, 20000);
  const std::vector<int> batches{100, 200, 400};
  ASSERT_GE(held.size(), batches.size());
  EXPECT_EQ(std::vector<int>(held.begin(), held.begin() + batches.size()), batches);
  EXPECT_LE(*std::max_element(held.begin(), held.end()), 400);
  // Rewound, the batches start small again.
  forward->StopSpoolingRows();
  forward->First();
  EXPECT_EQ(forward->FieldByName("id")->AsInteger(), 1);
  EXPECT_EQ(forward->StoredRecordCount(), 100);
}

// Wide rows come fewer at a time, however large the batch set. Read as the
// reader goes, each batch after the first three (sized before a row was
// seen) holds about 128 kilobytes of records, or ten rows when fewer would
// not make ten; read again from the spool, a batch's records stay within about one megabyte. Narrow rows
// come some hundreds at a time, far below the batch set, and the rest of
// them, taken in for another statement, reads back the same.
TEST_F(ZdbForward, WideRowsComeInBatchesOfBoundedMemory) {
  constexpr int kRows = 6000, kWidth = 4000, kNarrowRows = 40000;
  auto forward = Forward("select g as id, repeat('ж', " + std::to_string(kWidth) +
                             ") as wide from generate_series(1, " + std::to_string(kRows) + ") g",
                         50000);
  forward->Open();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    int rows = 0, most = 0;
    for (forward->First(); !forward->Eof(); forward->Next()) {
      ++rows;
      ASSERT_EQ(forward->FieldByName("id")->AsInteger(), rows);
      if (rows > 700) most = std::max(most, forward->StoredRecordCount());
    }
    EXPECT_EQ(rows, kRows);
    if (pass == 0) {
      EXPECT_LE(most * kWidth, 128 * 1024);
      EXPECT_GE(most * kWidth, 100 * 1024);
    } else {
      EXPECT_LE(most * kWidth, 1024 * 1024 + kWidth);
      EXPECT_GE(most * kWidth, 900 * 1024);
    }
  }
  // Narrow rows: a streamed batch of these is far below the batch set.
  auto narrow = Forward("select g as id, 'строка ' || g as note from generate_series(1, " +
                            std::to_string(kNarrowRows) + ") g",
                        50000);
  narrow->Open();
  int rows = 0, mostRows = 0;
  for (; !narrow->Eof(); narrow->Next()) {
    ASSERT_EQ(narrow->FieldByName("id")->AsInteger(), ++rows);
    if (rows <= 5000) mostRows = std::max(mostRows, narrow->StoredRecordCount());
    if (rows == 5000) Exec("select 1");  // the rest goes to the spool
  }
  EXPECT_EQ(rows, kNarrowRows);
  EXPECT_GT(mostRows, 100);
  EXPECT_LT(mostRows, 5000);
  EXPECT_EQ(Ids(*narrow), Range(1, kNarrowRows));
}

// While a reading is under way, the connection's other statements commit by
// themselves (another session sees them at once), the reading keeps its
// snapshot, and the session never holds a transaction for it.
TEST_F(ZdbForward, OtherStatementsCommitByThemselvesWhileAReadingIsUnderWay) {
  const std::string t = Table("zf_side", "id int primary key");
  const std::string log = Table("zf_log", "note text");
  Exec("insert into " + t + " select g from generate_series(1, 100) g");
  const int backend = Scalar("select pg_backend_pid()").AsInteger();
  auto observer = MakeConnection();
  observer->Connect();
  auto seen = [&](const std::string& sql) {
    TZQuery query(nullptr);
    query.SetConnection(observer.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  };
  const std::string state = "select state from pg_stat_activity where pid = " + std::to_string(backend);

  auto forward = Forward("select id from " + t + " order by id", 10);
  forward->Open();
  EXPECT_NE(seen(state), "idle in transaction");
  std::vector<int> ids;
  for (int i = 0; i < 25; ++i, forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
  Exec("insert into " + log + " values ('written midway')");
  Exec("insert into " + t + " values (1000)");
  EXPECT_EQ(seen("select count(*) from " + log), "1");
  EXPECT_EQ(seen(state), "idle");
  for (; !forward->Eof(); forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
  EXPECT_EQ(ids, Range(1, 100));
  EXPECT_EQ(seen(state), "idle");
  EXPECT_EQ(OpenCursors(), 0);
  // The rows come back from the spool, the same snapshot.
  EXPECT_EQ(Ids(*forward), Range(1, 100));
  EXPECT_EQ(forward->RecordCount(), 100);

  // Read to its end in its first batch: nothing stays open on the server.
  auto small = Forward("select id from " + t + " where id <= 5 order by id", 10);
  small->Open();
  EXPECT_EQ(seen(state), "idle");
  EXPECT_EQ(OpenCursors(), 0);
  EXPECT_EQ(Ids(*small), Range(1, 5));
}

// The user's transactions around and inside a reading.
TEST_F(ZdbForward, TransactionsBeginAndEndAroundAReading) {
  const std::string t = Table("zf_tx", "id int primary key");
  const std::string log = Table("zf_txlog", "note text");
  Exec("insert into " + t + " select g from generate_series(1, 100) g");
  auto readHalfThen = [&](TZQuery& forward, const std::function<void()>& midway) {
    std::vector<int> ids;
    forward.Open();
    for (int i = 0; i < 50; ++i, forward.Next()) ids.push_back(forward.FieldByName("id")->AsInteger());
    midway();
    for (; !forward.Eof(); forward.Next()) ids.push_back(forward.FieldByName("id")->AsInteger());
    return ids;
  };
  {
    SCOPED_TRACE("a transaction begun and rolled back midway");
    auto forward = Forward("select id from " + t + " order by id", 10);
    EXPECT_EQ(readHalfThen(*forward, [&] {
                conn->StartTransaction();
                Exec("insert into " + log + " values ('undone')");
                conn->Rollback();
              }),
              Range(1, 100));
    EXPECT_EQ(Scalar("select count(*) from " + log).AsInteger(), 0);
  }
  {
    SCOPED_TRACE("a reading inside a transaction committed midway");
    conn->StartTransaction();
    Exec("insert into " + log + " values ('kept')");
    auto forward = Forward("select id from " + t + " order by id", 10);
    EXPECT_EQ(readHalfThen(*forward, [&] { conn->Commit(); }), Range(1, 100));
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(Scalar("select count(*) from " + log).AsInteger(), 1);
  }
  {
    SCOPED_TRACE("a reading that fails ends its transaction; the connection goes on");
    auto bad = Forward("select 1 / (g - 30) as id from generate_series(1, 100) g", 10);
    bad->Open();
    EXPECT_THROW(Ids(*bad), Exception);
    bad->Close();
    Exec("insert into " + log + " values ('after the failure')");
    EXPECT_EQ(Scalar("select count(*) from " + log).AsInteger(), 2);
    EXPECT_EQ(OpenCursors(), 0);
  }
}

TEST_F(ZdbForward, EmptyResultAndSortedQueries) {
  auto empty = Forward("select g as id from generate_series(1, 0) g", 10);
  empty->Open();
  EXPECT_TRUE(empty->Bof() && empty->Eof());
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_EQ(empty->FieldByName("id")->DataType(), ftInteger);
  empty->Close();
  EXPECT_EQ(OpenCursors(), 0);

  // Sorting in memory needs every row: such a query reads as usual.
  auto sorted = Forward("select g as id from generate_series(1, 30) g", 10);
  sorted->SetIndexFieldNames("id desc");
  sorted->Open();
  EXPECT_EQ(sorted->StoredRecordCount(), 30);
  EXPECT_EQ(OpenCursors(), 0);
  EXPECT_EQ(sorted->FieldByName("id")->AsInteger(), 30);

  // The mode is chosen before Open.
  EXPECT_THROW(sorted->SetForwardOnly(false), Exception);
}

TEST_F(ZdbForward, AFailingStatementLeavesNoCursor) {
  auto bad = Forward("select 1 / (g - 3) as id from generate_series(1, 5) g", 2);
  EXPECT_THROW(
      {
        bad->Open();
        Ids(*bad);
      },
      Exception);
  bad->Close();
  EXPECT_EQ(OpenCursors(), 0);
  auto good = Forward("select g as id from generate_series(1, 3) g", 2);
  good->Open();
  EXPECT_EQ(Ids(*good), Range(1, 3));
}

TEST_F(ZdbForward, EmptyValuesStayApartFromNullsInEitherReading) {
  const std::string sql =
      "select 1 as id, ''::text as t, ''::varchar(5) as v, null::text as tn, "
      "null::integer as i, 0 as z";
  struct Case {
    const char* field;
    bool isNull;
  };
  const Case cases[] = {{"t", false}, {"v", false}, {"tn", true}, {"i", true}, {"z", false}};
  for (const bool forwardOnly : {false, true}) {
    SCOPED_TRACE(forwardOnly);
    auto query = Query(sql);
    query->SetForwardOnly(forwardOnly);
    query->Open();
    for (const Case& c : cases) EXPECT_EQ(query->FieldByName(c.field)->IsNull(), c.isNull) << c.field;
    EXPECT_EQ(query->FieldByName("t")->AsString(), "");
  }
}

// Numbers, dates and booleans read into their fields exactly, in either
// reading, whatever form the server writes them in: the plain forms most
// rows have, and the edges and other forms beside them.
TEST_F(ZdbForward, ValuesOfEveryPlainAndOtherFormReadExactly) {
  enum Kind { Integer, Money, Date, Flag };
  struct Case {
    const char* expression;
    Kind kind;
    Int64 expected;  // the integer, money in ten-thousandths, the day, 1 or 0
  };
  const Case cases[] = {
      {"0::int4", Integer, 0},
      {"(-7)::int2", Integer, -7},
      {"32767::int2", Integer, 32767},
      {"(-2147483648)::int4", Integer, INT32_MIN},
      {"000042::text::int4", Integer, 42},
      {"999999999999999999::int8", Integer, 999999999999999999LL},
      {"(-999999999999999999)::int8", Integer, -999999999999999999LL},
      {"9223372036854775807::int8", Integer, INT64_MAX},
      {"(-9223372036854775807 - 1)::int8", Integer, INT64_MIN},
      {"0::numeric(12,2)", Money, 0},
      {"12.34::numeric(12,2)", Money, 123400},
      {"(-0.01)::numeric(12,2)", Money, -100},
      {"(-0.00)::numeric(12,2)", Money, 0},
      {"9999999999.99::numeric(12,2)", Money, 99999999999900LL},
      {"7::numeric(5,0)", Money, 70000},
      {"0.0001::numeric(6,4)", Money, 1},
      {"(-12345678901234.5678)::numeric(18,4)", Money, -123456789012345678LL},
      {"99999999999999.9999::numeric(18,4)", Money, 999999999999999999LL},
      {"date '2000-01-01'", Date, 36526},
      {"date '1899-12-30'", Date, 0},
      {"date '1900-03-01'", Date, 61},
      {"date '2000-02-29'", Date, 36585},
      {"date '2000-03-01'", Date, 36586},
      {"date '2001-03-01'", Date, 36951},
      {"date '2024-12-31'", Date, 45657},
      {"date '0001-01-01'", Date, -693593},
      {"date '9999-12-31'", Date, 2958465},
      {"true", Flag, 1},
      {"false", Flag, 0},
  };
  for (const bool forwardOnly : {false, true}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.expression) + (forwardOnly ? ", forward only" : ", whole"));
      auto query = Query(std::string("select ") + test.expression + " as v");
      query->SetForwardOnly(forwardOnly);
      query->Open();
      TField* field = query->FieldByName("v");
      switch (test.kind) {
        case Integer: EXPECT_EQ(field->AsLargeInt(), test.expected); break;
        case Money: EXPECT_EQ(field->AsCurrency().Raw, test.expected); break;
        case Date: EXPECT_EQ(field->AsDateTime(), static_cast<double>(test.expected)); break;
        case Flag: EXPECT_EQ(field->AsBoolean(), test.expected == 1); break;
      }
    }
  }
  // Times of day and dates the calendar of the fields cannot hold.
  for (const bool forwardOnly : {false, true}) {
    SCOPED_TRACE(forwardOnly ? "forward only" : "whole");
    auto times = Query("select timestamp '2000-01-01 18:00' as t, "
                       "time '06:00' as z");
    times->SetForwardOnly(forwardOnly);
    times->Open();
    EXPECT_EQ(times->FieldByName("t")->AsDateTime(), 36526.75);
    EXPECT_EQ(times->FieldByName("z")->AsDateTime(), 0.25);
    for (const char* date : {"infinity", "0044-03-15 BC"}) {
      auto outside = Query(std::string("select date '") + date + "' as d");
      outside->SetForwardOnly(forwardOnly);
      try {
        outside->Open();
        ADD_FAILURE() << date << " was read";
      } catch (const Exception& error) {
        EXPECT_NE(error.Message().find(std::string("\"") + date + "\" is not a date"), std::string::npos)
            << error.Message();
      }
    }
  }
}

// A forward-only reading keeps no result on the server: it declares no
// cursor, held or not, as the server lists them to the session that reads,
// and another forward-only reading that looks takes the first one's rest
// without ending it.
TEST_F(ZdbForward, TheServerKeepsNoResultForTheReading) {
  auto forward = Forward("select g as id from generate_series(1, 1000) g", 100);
  forward->Open();
  for (int i = 0; i < 150; ++i) forward->Next();
  auto cursors = Forward("select count(*) as cursors from pg_cursors where name <> ''", 10);
  cursors->Open();
  EXPECT_EQ(cursors->FieldByName("cursors")->AsInteger(), 0);
  cursors->Close();
  std::vector<int> rest;
  for (; !forward->Eof(); forward->Next()) rest.push_back(forward->FieldByName("id")->AsInteger());
  EXPECT_EQ(rest, Range(151, 1000));
}

// The batches after the first give the same values as the first batch, in
// order, whether the rows come in binary form or, for a statement with a
// column of a type read only as text, as text: the texts converted from the
// server's code page, numbers and money exact; another reading midway
// leaves them so.
TEST_F(ZdbForward, BatchesReadExactlyInEitherForm) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string sql = std::string("select g as id, 'строка ' || g as note, (g * 0.25)::numeric(12,2) as amount") +
                            (binary ? "" : ", interval '1 minute' * g as span") +
                            " from generate_series(1, 2000) g";
    auto forward = Forward(sql, 150);
    int row = 0;
    forward->Open();
    EXPECT_EQ(forward->ReadsBinaryRows(), binary);
    for (; !forward->Eof(); forward->Next()) {
      ++row;
      ASSERT_EQ(forward->FieldByName("id")->AsInteger(), row);
      ASSERT_EQ(forward->FieldByName("note")->AsString(), "строка " + std::to_string(row));
      ASSERT_EQ(forward->FieldByName("amount")->AsCurrency().Raw, row * 2500LL);
      if (row == 300) {
        // Another forward reading without ending this one.
        auto other = Forward("select g as id, 'другая ' || g as note from generate_series(1, 20) g", 10);
        other->Open();
        EXPECT_TRUE(other->ReadsBinaryRows());
        EXPECT_EQ(Ids(*other), Range(1, 20));
      }
    }
    EXPECT_EQ(row, 2000);
    EXPECT_EQ(OpenCursors(), 0);
    EXPECT_FALSE(conn->InTransaction());
  }
}

// A statement that commits while a large result is half read makes the
// server write nothing out: with temporary files limited to far less than
// the result, the statement runs, and the reader gets every row it had not
// read yet, in order, while holding no more than a batch in memory.
TEST_F(ZdbForward, ACommitMidwayKeepsTheRestWithoutTheServerWritingItOut) {
  constexpr int kRows = 200000;
  const std::string t = Table("zf_big", "id int, txt varchar(60)");
  const std::string log = Table("zf_biglog", "note text");
  Exec("insert into " + t + " select g, repeat('ы', 50) from generate_series(1, 200000) g");
  Exec("set temp_file_limit = '1MB'");
  auto forward = Forward("select id, txt from " + t, 1000);
  forward->Open();
  std::vector<int> ids;
  for (int i = 0; i < 2500; ++i, forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
  Exec("insert into " + log + " values ('midway')");
  EXPECT_EQ(Scalar("select count(*) from " + log).AsInteger(), 1);
  EXPECT_EQ(OpenCursors(), 0);
  std::size_t mostHeld = 0;
  for (; !forward->Eof(); forward->Next()) {
    ids.push_back(forward->FieldByName("id")->AsInteger());
    ASSERT_EQ(forward->FieldByName("txt")->AsString().size(), 50u);
    mostHeld = std::max<std::size_t>(mostHeld, forward->StoredRecordCount());
  }
  EXPECT_EQ(ids, Range(1, kRows));
  EXPECT_LE(mostHeld, 1000u);
  EXPECT_EQ(forward->RecordCount(), kRows);
  Exec("reset temp_file_limit");
}

// Two readings on one connection, one of them past its first batch with a
// batch fetched ahead, and each kind of transaction end meeting them: the
// rows of both go on where they stood. In the caller's transaction the
// readings see its own rows, which stay read after a rollback undoes them.
TEST_F(ZdbForward, EveryTransactionEndKeepsTheRowsOfEveryReading) {
  const std::string t = Table("zf_ends", "id int primary key");
  Exec("insert into " + t + " select g from generate_series(1, 100) g");
  struct Case {
    const char* name;
    bool inTransaction;                 // the readings begin inside the caller's transaction
    std::function<void()> midway;       // what meets them after 30 rows
    int lastId;                         // the rows the readings see
  };
  const Case cases[] = {
      {"a statement", false, [&] { Exec("select 1"); }, 100},
      {"a transaction begun", false, [&] { conn->StartTransaction(); }, 100},
      {"a rollback", true, [&] { conn->Rollback(); }, 110},
      {"a commit", true, [&] { conn->Commit(); }, 110},  // last: its rows stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inTransaction) {
      conn->StartTransaction();
      Exec("insert into " + t + " select g from generate_series(101, 110) g");
    }
    auto first = Forward("select id from " + t + " order by id", 7);
    auto second = Forward("select id * 10 as id from " + t + " order by id", 50);
    first->Open();
    second->Open();
    std::vector<int> a, b;
    for (int i = 0; i < 30; ++i, first->Next(), second->Next()) {
      a.push_back(first->FieldByName("id")->AsInteger());
      b.push_back(second->FieldByName("id")->AsInteger() / 10);
    }
    c.midway();
    for (; !first->Eof(); first->Next()) a.push_back(first->FieldByName("id")->AsInteger());
    for (; !second->Eof(); second->Next()) b.push_back(second->FieldByName("id")->AsInteger() / 10);
    EXPECT_EQ(a, Range(1, c.lastId));
    EXPECT_EQ(b, Range(1, c.lastId));
    // From the start again: the same rows, from the spool.
    EXPECT_EQ(Ids(*first), Range(1, c.lastId));
    if (conn->InTransaction()) conn->Rollback();
    EXPECT_EQ(OpenCursors(), 0);
  }
  EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 110);
}

// A row that fails among those taken in for another statement: the
// statement runs and commits, every row before the failing one is read,
// and the failure is raised where the failing row would have been read.
TEST_F(ZdbForward, AFailureInTheRestIsRaisedWhereItsRowsWouldBeRead) {
  const std::string log = Table("zf_faillog", "note text");
  // Batches of 100: the one of rows 701 to 800 fails at its last row.
  auto forward = Forward("select g as id, 1 / (g - 800) as v from generate_series(1, 1000) g", 100);
  forward->Open();
  std::vector<int> ids;
  for (int i = 0; i < 250; ++i, forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
  EXPECT_NO_THROW(Exec("insert into " + log + " values ('written')"));
  EXPECT_EQ(Scalar("select count(*) from " + log).AsInteger(), 1);
  EXPECT_THROW(
      {
        for (; !forward->Eof(); forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
      },
      Exception);
  EXPECT_EQ(ids, Range(1, 799));
  forward->Close();
  EXPECT_EQ(OpenCursors(), 0);
  // Open again, the statement fails in the same batch as it is read.
  forward->Open();
  ids.clear();
  EXPECT_THROW(
      {
        for (; !forward->Eof(); forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
      },
      Exception);
  EXPECT_EQ(ids, Range(1, 700));
}

// After another statement took the rest into the spool, First gives the
// same snapshot back from it; a reader that stopped spooling gets the
// statement run again, which sees what was written since; a refresh too.
TEST_F(ZdbForward, FirstAfterTheRestWasTakenInReadsTheSameSnapshotOrRunsAgain) {
  const std::string t = Table("zf_again2", "id int primary key");
  Exec("insert into " + t + " select g from generate_series(1, 300) g");
  for (const bool stopSpooling : {false, true}) {
    SCOPED_TRACE(stopSpooling);
    auto forward = Forward("select id from " + t + " order by id", 40);
    forward->Open();
    if (stopSpooling) forward->StopSpoolingRows();
    for (int i = 0; i < 90; ++i) forward->Next();
    ASSERT_EQ(forward->FieldByName("id")->AsInteger(), 91);
    Exec("insert into " + t + " values (301)");
    std::vector<int> rest;
    for (; !forward->Eof(); forward->Next()) rest.push_back(forward->FieldByName("id")->AsInteger());
    EXPECT_EQ(rest, Range(91, 300));
    EXPECT_EQ(forward->RecordCount(), 300);
    EXPECT_EQ(Ids(*forward), Range(1, stopSpooling ? 301 : 300));
    forward->Refresh();
    EXPECT_EQ(Ids(*forward), Range(1, 301));
    EXPECT_EQ(forward->RecordCount(), 301);
    Exec("delete from " + t + " where id = 301");
  }
}

// Two readings of one connection read in turn, row by row: each one's next
// batch, asked for while the other's is on its way, first takes that one in
// whole; both give every row in order, and the link ends free.
TEST_F(ZdbForward, TwoReadingsInTurnEachTakeTheOthersBatchFetchedAhead) {
  auto first = Forward("select g as id from generate_series(1, 3000) g", 70);
  auto second = Forward("select g * 2 as id from generate_series(1, 2000) g", 300);
  first->Open();
  second->Open();
  std::vector<int> a, b;
  while (!first->Eof() || !second->Eof()) {
    if (!first->Eof()) {
      a.push_back(first->FieldByName("id")->AsInteger());
      first->Next();
    }
    if (!second->Eof()) {
      b.push_back(second->FieldByName("id")->AsInteger() / 2);
      second->Next();
    }
    if (a.size() == 1500) {
      EXPECT_EQ(Scalar("select 5").AsInteger(), 5);
    }
  }
  EXPECT_EQ(a, Range(1, 3000));
  EXPECT_EQ(b, Range(1, 2000));
  EXPECT_EQ(OpenCursors(), 0);
  EXPECT_FALSE(conn->InTransaction());
}

// A row that fails in a batch: the rows before its batch are read, the
// failure is raised when the reading comes to it, and the link is in order
// after it: no transaction and no cursor stand, a statement commits by
// itself, and the same connection reads again. The failing row falls in
// the first batch, at the first row of the second, inside it, at the first
// row of the third and inside it, and in later batches.
TEST_F(ZdbForward, AFailureInABatchLeavesTheLinkInOrder) {
  const std::string log = Table("zf_afterfail", "note int");
  struct Case {
    int failingRow;
    int rowsRead;  // the rows read before the failure is raised
    int batch;
  };
  // Batches of 100; and batches growing from 100 up to the set 50,000,
  // where the failing row falls inside the batch of rows 3,101 to 6,300.
  const Case cases[] = {{50, 0, 100},      {101, 100, 100},  {150, 100, 100},   {201, 200, 100},
                        {250, 200, 100},    {750, 700, 100},  {1000, 900, 100},  {5000, 3100, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingRow);
    auto forward = Forward("select g as id, 1 / (g - " + std::to_string(c.failingRow) +
                               ") as v from generate_series(1, 8000) g",
                           c.batch);
    std::vector<int> ids;
    try {
      for (forward->Open(); !forward->Eof(); forward->Next())
        ids.push_back(forward->FieldByName("id")->AsInteger());
      ADD_FAILURE() << "no failure raised";
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find("division by zero"), std::string::npos) << error.Message();
    }
    EXPECT_EQ(ids, Range(1, c.rowsRead));
    forward->Close();
    EXPECT_EQ(OpenCursors(), 0);
    EXPECT_FALSE(conn->InTransaction());
    Exec("insert into " + log + " values (" + std::to_string(c.failingRow) + ")");
    std::shared_ptr<TZConnection> other = MakeConnection();
    other->Connect();
    TZQuery seen(nullptr);
    seen.SetConnection(other.get());
    seen.SQL()->SetText("select count(*) from " + log + " where note = " + std::to_string(c.failingRow));
    seen.Open();
    EXPECT_EQ(seen.Fields()->Fields(0)->AsInteger(), 1);
    auto again = Forward("select g as id from generate_series(1, 450) g", 100);
    again->Open();
    EXPECT_EQ(Ids(*again), Range(1, 450));
  }
}

// The link dropped while a reading has its next batch on its way: reading
// on raises the server's text instead of waiting for rows that will never
// come, and the connection connects again for the next statement.
TEST_F(ZdbForward, ADroppedLinkMidReadingRaisesAndTheConnectionConnectsAgain) {
  const int pid = Scalar("select pg_backend_pid()").AsInteger();
  // Far more rows than the link holds: the server is still making them.
  auto forward = Forward("select a * 1000 + b as id from generate_series(0, 9999) a, "
                         "generate_series(1, 1000) b",
                         100);
  forward->Open();
  for (int i = 0; i < 250; ++i) forward->Next();
  ASSERT_EQ(forward->RecNo(), 251);
  MakeConnection()->ExecuteDirect("select pg_terminate_backend(" + std::to_string(pid) + ")");
  try {
    for (int i = 0; i < 10000000 && !forward->Eof(); ++i) forward->Next();
    ADD_FAILURE() << "no failure raised";
  } catch (const Exception& error) {
    EXPECT_TRUE(error.Message().find("terminating connection") != std::string::npos ||
                error.Message().find("closed the connection") != std::string::npos)
        << error.Message();
  }
  forward->Close();
  EXPECT_EQ(Scalar("select 3").AsInteger(), 3);
  EXPECT_NE(Scalar("select pg_backend_pid()").AsInteger(), pid);
  auto again = Forward("select g as id from generate_series(1, 450) g", 100);
  again->Open();
  EXPECT_EQ(Ids(*again), Range(1, 450));
}


// What may meet a reading whose rows are still coming: the data set closed
// early, a statement that fails, another query read half way, the caller's
// transaction begun and committed. Each time the link is in order afterwards
// (no cursor and no transaction stand, a statement runs and commits by
// itself), and a reading still open gives every row.
TEST_F(ZdbForward, WhatMeetsAReadingUnderWayLeavesTheLinkInOrder) {
  const std::string log = Table("zf_meets", "note text");
  struct Case {
    const char* name;
    std::function<void(TZQuery& forward)> midway;
    bool readsOn;  // the reading is still open after it
  };
  const Case cases[] = {
      {"closed early", [](TZQuery& forward) { forward.Close(); }, false},
      {"a failing statement",
       [&](TZQuery&) { EXPECT_THROW(Exec("select * from zf_no_such_table"), Exception); }, true},
      {"another query read half way",
       [&](TZQuery&) {
         auto other = Query("select g as id from generate_series(1, 5000) g");
         other->Open();
         for (int i = 0; i < 2500; ++i) other->Next();
         EXPECT_EQ(other->FieldByName("id")->AsInteger(), 2501);
       },
       true},
      {"a transaction begun and committed",
       [&](TZQuery&) {
         conn->StartTransaction();
         Exec("insert into " + log + " values ('inside')");
         conn->Commit();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto forward = Forward("select g as id from generate_series(1, 3000) g", 100);
    forward->Open();
    std::vector<int> ids;
    for (int i = 0; i < 150; ++i, forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
    c.midway(*forward);
    EXPECT_EQ(Scalar("select 11").AsInteger(), 11);
    if (c.readsOn) {
      for (; !forward->Eof(); forward->Next()) ids.push_back(forward->FieldByName("id")->AsInteger());
      EXPECT_EQ(ids, Range(1, 3000));
    }
    EXPECT_EQ(OpenCursors(), 0);
    EXPECT_FALSE(conn->InTransaction());
    Exec("insert into " + log + " values ('after')");
    std::shared_ptr<TZConnection> other = MakeConnection();
    other->Connect();
    TZQuery seen(nullptr);
    seen.SetConnection(other.get());
    seen.SQL()->SetText("select count(*) from " + log + " where note = 'after'");
    seen.Open();
    EXPECT_GE(seen.Fields()->Fields(0)->AsInteger(), 1);
    Exec("delete from " + log);
  }
}

// A reading that fails on the server (in its first batch or a later one,
// by a bad value, a division by zero or the statement's time-out) is over:
// whether its data set is freed at once or kept, the connection holds no
// reader of it and no reading transaction, and what comes next on the
// connection works: a statement, a forward reading read to its end, or the
// caller's transaction, begun before the reading or after it, committed or
// rolled back, with what it wrote kept exactly when it was committed.
TEST_F(ZdbForward, AFailedReadingLeavesNothingOnTheConnection) {
  const std::string log = Table("zf_failnext", "note int");
  const int backend = Scalar("select pg_backend_pid()").AsInteger();
  auto observer = MakeConnection();
  observer->Connect();
  auto seen = [&](const std::string& sql) {
    TZQuery query(nullptr);
    query.SetConnection(observer.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  };
  const std::string state = "select state from pg_stat_activity where pid = " + std::to_string(backend);
  struct Failure {
    const char* name;
    std::string sql;
    int timeout;   // seconds, 0 none
    int rowsRead;  // before the failure is raised
  };
  const Failure failures[] = {
      {"a division by zero at the fifth row",
       "select g as id, 1 / (g - 5) as v from generate_series(1, 1000) g", 0, 0},
      {"a bad cast at the fifth row",
       "select g as id, (case when g = 5 then 'five' else g::text end)::int as v "
       "from generate_series(1, 1000) g",
       0, 0},
      {"the time-out at the fifth row",
       "select g as id, case when g = 5 then pg_sleep(30)::text end as v from generate_series(1, 1000) g", 1,
       0},
      {"a division by zero in the third batch",
       "select g as id, 1 / (g - 250) as v from generate_series(1, 1000) g", 0, 200},
  };
  enum class Then { Statement, Reading, CommitAfter, RollbackAfter, CommitAround, RollbackAround };
  const std::pair<Then, const char*> nexts[] = {
      {Then::Statement, "a statement"},
      {Then::Reading, "another reading to its end"},
      {Then::CommitAfter, "a transaction begun after it, committed"},
      {Then::RollbackAfter, "a transaction begun after it, rolled back"},
      {Then::CommitAround, "a transaction begun before it, committed"},
      {Then::RollbackAround, "a transaction begun before it, rolled back"},
  };
  int mark = 0;
  for (const bool freed : {true, false}) {
    for (const Failure& failure : failures) {
      for (const auto& [then, thenName] : nexts) {
        SCOPED_TRACE(std::string(failure.name) + ", then " + thenName + (freed ? ", freed" : ", kept"));
        ++mark;
        const bool around = then == Then::CommitAround || then == Then::RollbackAround;
        if (around) {
          conn->StartTransaction();
          Exec("insert into " + log + " values (" + std::to_string(mark) + ")");
        }
        auto forward = Forward(failure.sql, 100);
        forward->SetQueryTimeout(failure.timeout);
        std::vector<int> ids;
        EXPECT_THROW(
            {
              for (forward->Open(); !forward->Eof(); forward->Next())
                ids.push_back(forward->FieldByName("id")->AsInteger());
            },
            Exception);
        EXPECT_EQ(ids, Range(1, failure.rowsRead));
        if (freed) forward.reset();
        EXPECT_EQ(seen(state), around ? "idle in transaction" : "idle");
        bool kept = false;
        switch (then) {
          case Then::Statement:
            Exec("insert into " + log + " values (" + std::to_string(mark) + ")");
            kept = true;
            break;
          case Then::Reading: {
            auto again = Forward("select g as id from generate_series(1, 450) g", 100);
            again->Open();
            EXPECT_EQ(Ids(*again), Range(1, 450));
            EXPECT_EQ(seen(state), "idle");
            break;
          }
          case Then::CommitAfter:
          case Then::RollbackAfter:
            conn->StartTransaction();
            Exec("insert into " + log + " values (" + std::to_string(mark) + ")");
            [[fallthrough]];
          case Then::CommitAround:
          case Then::RollbackAround:
            kept = then == Then::CommitAfter || then == Then::CommitAround;
            if (kept)
              EXPECT_NO_THROW(conn->Commit());
            else
              EXPECT_NO_THROW(conn->Rollback());
            break;
        }
        EXPECT_FALSE(conn->InTransaction());
        EXPECT_EQ(seen(state), "idle");
        EXPECT_EQ(seen("select count(*) from " + log + " where note = " + std::to_string(mark)), kept ? "1" : "0");
        EXPECT_EQ(OpenCursors(), 0);
        if (!freed) {
          // The data set that stays reads the statement again from its start.
          EXPECT_THROW(Ids(*forward), Exception);
          forward->Close();
          EXPECT_EQ(OpenCursors(), 0);
          EXPECT_EQ(Scalar("select 7").AsInteger(), 7);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qel::zdbtest
