// Connections to the test server: settings that cannot connect, login
// prompts, transactions, a failing statement inside a transaction, a link
// the server drops, time-outs and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/zdb/zdriver.h"
#include "tests/edit_road/stalling_proxy.h"
#include "tests/pgconnect.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

using Clock = std::chrono::steady_clock;

// The message of what `action` raises, or a failure when it does not raise
// EZDatabaseError.
template <class Action>
std::string ErrorOf(Action&& action) {
  try {
    action();
  } catch (const EZDatabaseError& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no EZDatabaseError";
  return {};
}

int CountRows(TZConnection& conn, const std::string& table) {
  auto query = std::make_unique<TZReadOnlyQuery>(nullptr);
  query->SetConnection(&conn);
  query->SQL()->SetText("select count(*) from " + table);
  query->Open();
  return query->Fields()->Fields(0)->AsInteger();
}

class ZdbConnection : public ZdbTest {};

// Answers a login prompt with its user.
struct LoginPrompt : TComponent {
  using TComponent::TComponent;
  std::string user;
  void Ask(TObject*, std::string& username, std::string&) { username = user; }
};

TEST_F(ZdbConnection, SettingsThatCannotConnectRaiseTheLibraryText) {
  const std::string password = "Пароль-s3cret";
  struct Case {
    const char* what;
    std::function<void(TZConnection&)> change;
    const char* expected;  // part of the message
    const char* status;    // what the refusal is taken for; null: not a refusal of the server
  };
  const Case cases[] = {
      {"unknown host", [](TZConnection& c) { c.SetHostName("no-such-host.invalid"); },
       "no-such-host.invalid", "08001"},
      {"closed port", [](TZConnection& c) { c.SetPort(1); }, "Connection refused", "08001"},
      {"missing database", [](TZConnection& c) { c.SetDatabase("no_such_database"); },
       "\"no_such_database\" does not exist", "3D000"},
      {"unknown user", [](TZConnection& c) { c.SetUser("no_such_role"); },
       "\"no_such_role\" does not exist", "28000"},
      {"unknown protocol", [](TZConnection& c) { c.SetProtocol("oracle"); }, "oracle", nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto connection = MakeConnection();
    connection->SetPassword(password);
    test.change(*connection);
    std::string status;
    const std::string message = ErrorOf([&] {
      try {
        connection->Connect();
      } catch (const EZDatabaseError& error) {
        status = error.StatusCode;
        throw;
      }
    });
    if (test.status) {
      EXPECT_EQ(status, test.status) << message;
    }
    EXPECT_NE(message.find(test.expected), std::string::npos) << message;
    EXPECT_EQ(message.find(password), std::string::npos) << "the password leaked: " << message;
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(connection->InTransaction());
  }
}

// A network that goes silent is noticed in a bounded time: keepalive probes
// after half the bound, three more sharing the rest, and sends left
// unacknowledged for the whole bound fail the link.
TEST_F(ZdbConnection, ASilentNetworkIsNoticedWithinTheBound) {
  struct Case {
    const char* property;  // the connection's "silence_timeout", none for the default
    const char* idle;
    const char* interval;
    const char* userTimeout;
  };
  const Case cases[] = {
      {nullptr, "30", "10", "60000"},
      {"12", "6", "2", "12000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property ? c.property : "default");
    auto connection = MakeConnection();
    if (c.property) connection->Properties()->Add(std::string("silence_timeout=") + c.property);
    connection->Connect();
    EXPECT_EQ(connection->LinkSetting("keepalives"), "1");
    EXPECT_EQ(connection->LinkSetting("keepalives_idle"), c.idle);
    EXPECT_EQ(connection->LinkSetting("keepalives_interval"), c.interval);
    EXPECT_EQ(connection->LinkSetting("keepalives_count"), "3");
    EXPECT_EQ(connection->LinkSetting("tcp_user_timeout"), c.userTimeout);
  }
}

TEST_F(ZdbConnection, LoginPromptAsksTheHandlerAndFailsWithoutOne) {
  auto connection = MakeConnection();
  const std::string user = connection->User();
  connection->SetUser("wrong");
  connection->SetLoginPrompt(true);
  EXPECT_THROW(connection->Connect(), EZDatabaseError);

  LoginPrompt prompt(nullptr);
  prompt.user = user;
  connection->OnLogin = EventOf<&LoginPrompt::Ask>(&prompt);
  connection->Connect();
  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(connection->User(), "wrong");  // the prompt's answer is not kept
}

TEST_F(ZdbConnection, TransactionsCommitAndRollBack) {
  const std::string t = Table("zc_tx", "id int");
  EXPECT_FALSE(conn->InTransaction());
  conn->StartTransaction();
  EXPECT_TRUE(conn->InTransaction());
  Exec("insert into " + t + " values (1)");
  conn->Rollback();
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(CountRows(*conn, t), 0);

  conn->StartTransaction();
  conn->StartTransaction();  // only counts
  Exec("insert into " + t + " values (2)");
  auto other = MakeConnection();
  EXPECT_EQ(CountRows(*other, t), 0);  // not visible before the commit
  conn->Commit();
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(CountRows(*other, t), 1);

  // The isolation level is the next transaction's.
  conn->SetTransactIsolationLevel(tiSerializable);
  conn->StartTransaction();
  EXPECT_EQ(Scalar("show transaction_isolation").AsString(), "serializable");
  conn->Rollback();
}

TEST_F(ZdbConnection, WithoutAutoCommitEveryCommitStartsTheNextTransaction) {
  const std::string t = Table("zc_manual", "id int");
  auto manual = MakeConnection();
  manual->SetAutoCommit(false);
  manual->Connect();
  EXPECT_TRUE(manual->InTransaction());
  manual->ExecuteDirect("insert into " + t + " values (1)");
  manual->Commit();
  EXPECT_TRUE(manual->InTransaction());
  manual->ExecuteDirect("insert into " + t + " values (2)");
  manual->Disconnect();  // what was not committed is not kept
  EXPECT_EQ(CountRows(*conn, t), 1);
}

TEST_F(ZdbConnection, FailingStatementInsideATransactionUndoesItselfOnly) {
  const std::string t = Table("zc_fail", "id int primary key");
  conn->StartTransaction();
  Exec("insert into " + t + " values (1)");
  const std::string syntax = ErrorOf([&] { Exec("selec oops"); });
  EXPECT_NE(syntax.find("syntax error"), std::string::npos) << syntax;
  const std::string duplicate = ErrorOf([&] { Exec("insert into " + t + " values (1)"); });
  EXPECT_NE(duplicate.find("duplicate key"), std::string::npos) << duplicate;
  EXPECT_TRUE(conn->InTransaction());
  Exec("insert into " + t + " values (2)");
  conn->Commit();
  EXPECT_EQ(CountRows(*conn, t), 2);

  // Outside a transaction a failure leaves nothing behind either.
  EXPECT_THROW(Exec("selec oops"), EZDatabaseError);
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(CountRows(*conn, t), 2);
}

// The caller's savepoints inside a transaction stand until the caller
// lets them go, whatever the connection does around each statement: they
// are released and rolled back to as the server keeps them, and a failing
// statement still undoes itself alone.
TEST_F(ZdbConnection, TheCallersSavepointsNestWithEachStatementsOwn) {
  const std::string t = Table("zc_savepoints", "id int primary key");
  conn->StartTransaction();
  Exec("insert into " + t + " values (1)");
  Exec("SAVEPOINT kept");
  Exec("insert into " + t + " values (2)");
  Exec("SAVEPOINT undone");
  Exec("insert into " + t + " values (3)");
  EXPECT_THROW(Exec("insert into " + t + " values (3)"), EZDatabaseError);
  Exec("ROLLBACK TO SAVEPOINT undone");
  Exec("insert into " + t + " values (4)");
  Exec("RELEASE SAVEPOINT kept");
  // A text of several statements with a savepoint of its own.
  Exec("SAVEPOINT again; insert into " + t + " values (5)");
  Exec("rollback to again");
  EXPECT_TRUE(conn->InTransaction());
  conn->Commit();
  auto rows = Query("select string_agg(id::text, ',' order by id) from " + t);
  rows->Open();
  EXPECT_EQ(rows->Fields()->Fields(0)->AsString(), "1,2,4");
}

// A text whose own savepoint command shows only once a statement of it
// has changed how the server reads backslashes meets the caller's
// savepoints as one that shows it from the start: read with backslashes as
// text, the rest after the SET is one unterminated literal; read anew, it
// goes back to the caller's savepoint, and the statements after the text
// run on in the transaction. A statement read forward and one run alike.
TEST_F(ZdbConnection, ASavepointCommandATextShowsOnlyWhenReadAnewMeetsTheCallersSavepoints) {
  const std::string t = Table("zc_resplit", "id int primary key");
  const std::string text = "set standard_conforming_strings = off; select 'a\\''; "
                           "rollback to savepoint kept; insert into " + t + " values (3)";
  struct Case {
    const char* what;
    std::function<void()> run;
  } const cases[] = {
      {"run", [&] { Exec(text); }},
      {"read", [&] { Query(text + "; select 1 as one")->Open(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("set standard_conforming_strings = on");
    Exec("delete from " + t);
    conn->StartTransaction();
    Exec("insert into " + t + " values (1)");
    Exec("SAVEPOINT kept");
    Exec("insert into " + t + " values (2)");
    c.run();
    Exec("insert into " + t + " values (4)");
    Exec("RELEASE SAVEPOINT kept");
    conn->Commit();
    auto rows = Query("select string_agg(id::text, ',' order by id) from " + t);
    rows->Open();
    EXPECT_EQ(rows->Fields()->Fields(0)->AsString(), "1,3,4");
  }
}

// Going back to a savepoint undoes on the server the time-out set for a
// statement after it; the next statement with that time-out sets it again.
TEST_F(ZdbConnection, ATimeOutUndoneByGoingBackToASavepointIsSetAgain) {
  auto timed = [&](const std::string& sql) {
    auto query = Query(sql);
    query->SetQueryTimeout(7);
    return query;
  };
  conn->StartTransaction();
  Exec("SAVEPOINT before_timeout");
  timed("select 1")->ExecSQL();
  timed("ROLLBACK TO SAVEPOINT before_timeout")->ExecSQL();
  auto shown = timed("show statement_timeout");
  shown->Open();
  EXPECT_EQ(shown->Fields()->Fields(0)->AsString(), "7s");
  conn->Rollback();
}

TEST_F(ZdbConnection, DroppedLinkRaisesDisconnectsAndConnectsAgain) {
  const std::string t = Table("zc_drop", "id int");
  const int pid = Scalar("select pg_backend_pid()").AsInteger();
  conn->StartTransaction();
  Exec("insert into " + t + " values (1)");
  auto killer = MakeConnection();
  killer->ExecuteDirect("select pg_terminate_backend(" + std::to_string(pid) + ")");

  const std::string message = ErrorOf([&] { Exec("insert into " + t + " values (2)"); });
  EXPECT_TRUE(message.find("terminating connection") != std::string::npos ||
              message.find("closed the connection") != std::string::npos)
      << message;
  EXPECT_NE(message.find("rolled back"), std::string::npos) << message;
  EXPECT_FALSE(conn->Connected());
  EXPECT_FALSE(conn->InTransaction());

  Exec("insert into " + t + " values (3)");  // connects again
  EXPECT_TRUE(conn->Connected());
  EXPECT_EQ(CountRows(*conn, t), 1);
}

TEST_F(ZdbConnection, TimeOutStopsTheStatementAndKeepsTheTransaction) {
  const std::string t = Table("zc_timeout", "id int");
  conn->StartTransaction();
  Exec("insert into " + t + " values (1)");
  conn->SetQueryTimeout(1);
  const auto start = Clock::now();
  const std::string message = ErrorOf([&] { Exec("select pg_sleep(5)"); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_NE(message.find("statement timeout"), std::string::npos) << message;
  EXPECT_TRUE(conn->InTransaction());

  // A query's own time-out overrides the connection's.
  conn->SetQueryTimeout(0);
  auto query = Query("select pg_sleep(3)");
  query->SetQueryTimeout(1);
  EXPECT_THROW(query->Open(), EZDatabaseError);
  Exec("select pg_sleep(0.1)");  // no time-out left behind
  conn->Commit();
  EXPECT_EQ(CountRows(*conn, t), 1);
}

// A row another session is changing is waited for a bounded time, the
// property "lock_timeout" in seconds (10 when not given, 0 for the server's
// own setting): the statement is refused with the state 55P03 and undone
// alone, whether the waiting connection commits each statement, holds a
// transaction or commits nothing by itself, and once the other session has
// ended its transaction the same statement runs.
TEST_F(ZdbConnection, ARowAnotherSessionIsChangingIsWaitedForABoundedTime) {
  const std::string t = Table("zc_lock", "id int primary key, note text");
  Exec("insert into " + t + " values (1, 'a')");
  auto show = [](TZConnection& connection) {
    auto query = std::make_unique<TZReadOnlyQuery>(nullptr);
    query->SetConnection(&connection);
    query->SQL()->SetText("show lock_timeout");
    query->Open();
    return query->Fields()->Fields(0)->AsString();
  };
  const std::pair<const char*, const char*> bounds[] = {{nullptr, "10s"}, {"1", "1s"}, {"0", "0"}, {"x", "10s"}};
  for (const auto& [property, shown] : bounds) {
    auto connection = MakeConnection();
    if (property) connection->Properties()->Add(std::string("lock_timeout=") + property);
    connection->Connect();
    EXPECT_EQ(show(*connection), shown) << (property ? property : "default");
  }

  struct Case {
    const char* what;
    bool transaction;  // StartTransaction before the statements
    bool autoCommit;
  };
  const Case cases[] = {
      {"each statement committed", false, true},
      {"inside a transaction", true, true},
      {"without automatic commit", false, false},
  };
  int key = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto waiting = MakeConnection();
    waiting->Properties()->Add("lock_timeout=1");
    waiting->SetAutoCommit(c.autoCommit);
    waiting->Connect();
    if (c.transaction) waiting->StartTransaction();
    ++key;
    waiting->ExecuteDirect("insert into " + t + " values (" + std::to_string(key) + ", 'kept')");
    // The other user's change of the row, not yet saved. Were the wait not
    // bounded, the server would end that session after a minute and the
    // statement below would run instead of being refused.
    auto other = MakeConnection();
    other->Connect();
    other->ExecuteDirect("set idle_in_transaction_session_timeout = '60s'");
    other->StartTransaction();
    other->ExecuteDirect("update " + t + " set note = 'other' where id = 1");

    const std::string update = "update " + t + " set note = '" + c.what + "' where id = 1";
    std::string state;
    try {
      waiting->ExecuteDirect(update);
    } catch (const EZDatabaseError& error) {
      state = error.StatusCode;
    }
    EXPECT_EQ(state, "55P03");
    EXPECT_TRUE(waiting->Connected());
    EXPECT_EQ(waiting->InTransaction(), c.transaction || !c.autoCommit);
    waiting->ExecuteDirect("insert into " + t + " values (" + std::to_string(key + 10) + ", 'kept')");

    other->Commit();
    waiting->ExecuteDirect(update);
    if (waiting->InTransaction()) waiting->Commit();
    EXPECT_EQ(Scalar("select note from " + t + " where id = 1").AsString(), c.what);
    EXPECT_EQ(Scalar("select count(*) from " + t + " where id in (" + std::to_string(key) + ", " +
                     std::to_string(key + 10) + ")")
                  .AsInteger(),
              2);
  }
}

// Whether `done` comes true within a generous bound, the server's own
// work (a cancel request reaching a session) being waited for.
template <class Done>
bool Eventually(Done&& done) {
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A row another session changes and has not saved, so that a statement
// on it waits without an answer; the server ends that session after a
// minute, should a test wait for ever.
class ZdbStall : public ZdbTest {
protected:
  void SetUp() override {
    ZdbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    t = Table("zc_stall", "id int primary key, note text");
    Exec("insert into " + t + " values (1, 'a')");
    other = MakeConnection();
    other->Connect();
    other->ExecuteDirect("set idle_in_transaction_session_timeout = '60s'");
    other->StartTransaction();
    other->ExecuteDirect("update " + t + " set note = 'other' where id = 1");
    // Other test programs share the server: only the waits of a statement
    // on this test's own table count.
    waitingSessions = "select count(*) from pg_stat_activity where wait_event_type = 'Lock' and "
                      "datname = current_database() and position('" + t + "' in query) > 0";
  }
  void TearDown() override {
    if (other) other->Rollback();
    ZdbTest::TearDown();
  }

  // A connection whose wait for a lock is unbounded and whose wait for an
  // answer is a second before the program is asked.
  std::unique_ptr<TZConnection> Waiting(bool asking = true) {
    auto waiting = MakeConnection();
    waiting->Properties()->Add("lock_timeout=0");
    if (asking) waiting->Properties()->Add("answer_timeout=1");
    waiting->Connect();
    return waiting;
  }
  // The status the update of the held row fails with.
  std::string Refusal(TZConnection& waiting, const std::string& note = "mine") {
    try {
      waiting.ExecuteDirect("update " + t + " set note = '" + note + "' where id = 1");
    } catch (const EZDatabaseError& error) {
      return error.StatusCode;
    }
    return "no failure";
  }

  std::string t;
  std::string waitingSessions;
  std::unique_ptr<TZConnection> other;
};

// A statement the server does not answer (it waits, unbounded, for a row
// another session holds) asks the program after the answer bound whether to
// wait on; each "yes" waits as long again, "no" gives the statement up at
// once: it fails as given up while the server is asked to stop it, and the
// link goes on. A watch of the wait gives the statement up the same way
// when it asks to.
TEST_F(ZdbStall, AStatementWithNoAnswerIsGivenUpWhenTheProgramSaysSo) {
  auto waiting = Waiting();
  std::vector<int> asked;
  std::vector<Integer> waitersWhenAsked;
  const zdb::TZStallQuestion before = zdb::SetStallQuestion([&](int seconds) {
    asked.push_back(seconds);
    waitersWhenAsked.push_back(Scalar(waitingSessions).AsInteger());
    return asked.size() < 3;
  });
  EXPECT_EQ(Refusal(*waiting), kStatusGivenUp);
  zdb::SetStallQuestion(before);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_GE(asked[0], 1);
  EXPECT_GE(asked[1], asked[0] + 1);
  EXPECT_GE(asked[2], asked[1] + 1);
  EXPECT_EQ(waitersWhenAsked, (std::vector<Integer>{1, 1, 1}));
  EXPECT_TRUE(Eventually([&] { return Scalar(waitingSessions).AsInteger() == 0; }));
  EXPECT_TRUE(waiting->Connected());
  EXPECT_EQ(Scalar("select note from " + t + " where id = 1").AsString(), "a");

  // No answer bound of its own: only the watch gives up.
  auto watched = Waiting(false);
  int looks = 0;
  {
    zdb::TZWaitWatch watch([&] {
      ++looks;
      return Scalar(waitingSessions).AsInteger() == 1;
    });
    EXPECT_EQ(Refusal(*watched), kStatusGivenUp);
  }
  EXPECT_GE(looks, 1);
  EXPECT_TRUE(Eventually([&] { return Scalar(waitingSessions).AsInteger() == 0; }));

  other->Commit();
  EXPECT_EQ(Refusal(*waiting), "no failure");
  EXPECT_EQ(Scalar("select note from " + t + " where id = 1").AsString(), "mine");
  EXPECT_EQ(Refusal(*watched, "watched"), "no failure");
  EXPECT_EQ(Scalar("select note from " + t + " where id = 1").AsString(), "watched");
}

// While the program is asked whether to wait on, the link takes nothing
// else: no statement, commit or rollback, no query of a data set, no rows
// a reading asks of the server (a grid drawn meanwhile), each refused as an
// abort the program shows nobody; other links work. A reading's rows kept
// when the statement took the link are read meanwhile, and once the link
// is free the reading reads its statement again. Once given up, what the
// transaction held before the statement is kept, and the statement itself,
// undone when its answer comes, is not.
TEST_F(ZdbStall, WhileTheProgramIsAskedTheLinkTakesNothingElse) {
  auto waiting = Waiting();
  waiting->StartTransaction();
  waiting->ExecuteDirect("insert into " + t + " values (2, 'kept')");
  auto query = std::make_unique<TZQuery>(nullptr);
  query->SetConnection(waiting.get());
  query->SQL()->SetText("select * from " + t);
  // A forward reading, its first batch taken.
  auto reading = std::make_unique<TZQuery>(nullptr);
  reading->SetConnection(waiting.get());
  reading->SQL()->SetText("select g from generate_series(1, 100) g");
  reading->SetForwardOnly(true);
  reading->SetFetchBatch(2);
  reading->Open();
  auto readAll = [&] {
    std::vector<Integer> ids;
    for (; !reading->Eof(); reading->Next()) ids.push_back(reading->FieldByName("g")->AsInteger());
    return ids;
  };
  std::vector<Integer> all;
  for (Integer id = 1; id <= 100; ++id) all.push_back(id);
  std::vector<std::string> refused;
  std::vector<Integer> kept;
  bool awaited = false;
  const zdb::TZStallQuestion before = zdb::SetStallQuestion([&](int) {
    kept = readAll();
    const std::pair<const char*, std::function<void()>> attempts[] = {
        {"statement", [&] { waiting->ExecuteDirect("insert into " + t + " values (3, 'no')"); }},
        {"commit", [&] { waiting->Commit(); }},
        {"rollback", [&] { waiting->Rollback(); }},
        {"query", [&] { query->Open(); }},
        {"rows again", [&] {
           reading->StopSpoolingRows();
           reading->First();
         }},
    };
    refused = RefusedAsBusy(attempts);
    awaited = zdb::ServerAnswerAwaited();
    EXPECT_EQ(Scalar("select count(*) from " + t).AsInteger(), 1);
    return false;
  });
  EXPECT_EQ(Refusal(*waiting), kStatusGivenUp);
  zdb::SetStallQuestion(before);
  EXPECT_EQ(refused, (std::vector<std::string>{"statement", "commit", "rollback", "query", "rows again"}));
  EXPECT_EQ(kept, all);
  EXPECT_TRUE(awaited);
  EXPECT_FALSE(query->Active());

  EXPECT_TRUE(waiting->InTransaction());
  other->Commit();
  waiting->ExecuteDirect("insert into " + t + " values (4, 'kept')");
  waiting->Commit();
  EXPECT_FALSE(zdb::ServerAnswerAwaited());
  EXPECT_EQ(Scalar("select string_agg(id || note, ',' order by id) from " + t).AsString(), "1other,2kept,4kept");
  reading->First();
  EXPECT_EQ(readAll(), all);
}

// A rollback after a statement given up ends the transaction, the work
// before the statement with it.
TEST_F(ZdbStall, ARollbackAfterAStatementGivenUpEndsTheTransaction) {
  auto waiting = Waiting();
  waiting->StartTransaction();
  waiting->ExecuteDirect("insert into " + t + " values (2, 'undone')");
  const zdb::TZStallQuestion before = zdb::SetStallQuestion([](int) { return false; });
  EXPECT_EQ(Refusal(*waiting), kStatusGivenUp);
  zdb::SetStallQuestion(before);
  waiting->Rollback();
  EXPECT_FALSE(waiting->InTransaction());
  other->Commit();
  EXPECT_EQ(Refusal(*waiting), "no failure");
  EXPECT_EQ(Scalar("select string_agg(id || note, ',' order by id) from " + t).AsString(), "1mine");
}

// A server that answers nothing, nor the cancel: the link reaches it
// through a relay of the test's own that stops relaying. Giving up returns
// at once and a rollback does not wait; the next statement waits for the
// answer still to come, and when the cancel has gone unanswered as long as
// the statement was waited for, the link is dropped and the statement fails
// as on a lost link; the one after connects again.
TEST_F(ZdbConnection, AStatementGivenUpOnAStalledServerLeavesTheLinkToSettleLater) {
  const std::string t = Table("zc_stalled", "id int");
  editroad::StallingProxy proxy(std::stoi(pgtest::Setting("port")));
  auto relayed = MakeConnection();
  relayed->SetHostName("127.0.0.1");
  relayed->SetPort(proxy.Port());
  relayed->Properties()->Add("answer_timeout=1");
  relayed->Connect();
  relayed->StartTransaction();
  relayed->ExecuteDirect("insert into " + t + " values (1)");
  std::vector<bool> answers = {false, true, true};
  int asked = 0;
  const zdb::TZStallQuestion before = zdb::SetStallQuestion([&](int) {
    return answers[static_cast<std::size_t>(asked++)];
  });
  auto status = [&](const std::string& sql) {
    try {
      relayed->ExecuteDirect(sql);
    } catch (const EZDatabaseError& error) {
      return error.StatusCode;
    }
    return std::string("no failure");
  };
  proxy.Stall();
  EXPECT_EQ(status("insert into " + t + " values (2)"), kStatusGivenUp);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(zdb::ServerAnswerAwaited());
  relayed->Rollback();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(relayed->InTransaction());

  // The program may be asked once more meanwhile, as for any wait.
  EXPECT_EQ(status("insert into " + t + " values (3)"), "08006");
  EXPECT_LE(asked, 2);
  EXPECT_FALSE(relayed->Connected());
  EXPECT_FALSE(zdb::ServerAnswerAwaited());
  zdb::SetStallQuestion(before);

  proxy.Relay();
  EXPECT_EQ(status("insert into " + t + " values (4)"), "no failure");
  EXPECT_EQ(CountRows(*conn, t), 1);
}

TEST_F(ZdbConnection, AbortOperationFromAnotherThreadCancelsTheRunningStatement) {
  const auto start = Clock::now();
  // The other thread cannot see when the statement has reached the server,
  // so it asks again until the statement has ended; the server ignores a
  // cancel that finds the connection idle.
  std::atomic<bool> ended = false;
  std::thread canceller([&] {
    while (!ended) {
      conn->AbortOperation();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string message = ErrorOf([&] { Exec("select pg_sleep(10)"); });
  ended = true;
  canceller.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(message.find("canceling statement due to user request"), std::string::npos) << message;
  EXPECT_EQ(Scalar("select 1").AsInteger(), 1);
}

TEST_F(ZdbConnection, DisconnectClosesItsDataSets) {
  auto query = Query("select 1 as n");
  query->Open();
  EXPECT_EQ(conn->DataSetCount(), 1);
  EXPECT_EQ(conn->DataSets(0), query.get());
  conn->Disconnect();
  EXPECT_FALSE(query->Active());
  query->Open();  // connects again
  EXPECT_TRUE(conn->Connected());
  query.reset();
  EXPECT_EQ(conn->DataSetCount(), 0);

  // A query outlives its connection without a dangling link.
  auto orphan = Query("select 1");
  orphan->Open();
  conn.reset();
  EXPECT_FALSE(orphan->Active());
  EXPECT_EQ(orphan->Connection(), nullptr);
}

// Roles whose names or passwords hold Cyrillic letters, and that must give
// their password: for the test's time the server's rules ask it of the
// members of one group role (lines put first, taken out at the end, the
// rest of the file as it was). One more database holds its texts in
// windows-1251, with a role made there.
class ZdbLogin : public ZdbTest {
protected:
  struct Role {
    std::string name, password;
  };
  void SetUp() override {
    ZdbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    DropRoles();
    Exec("CREATE ROLE " + std::string(kGroup) + " NOLOGIN");
    for (const Role& role : roles_)
      Exec("CREATE ROLE \"" + role.name + "\" LOGIN PASSWORD '" + role.password + "' IN ROLE " + kGroup);
    win1251_ = pgtest::UniqueName("qel_login_w1251");
    Exec("DROP DATABASE IF EXISTS " + win1251_ + " WITH (FORCE)");
    Exec("CREATE DATABASE " + win1251_ + " ENCODING 'WIN1251' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    {
      std::unique_ptr<TZConnection> there = pgtest::ConnectToTestServer(win1251_);
      there->ExecuteDirect("DROP ROLE IF EXISTS \"" + win1251Role_.name + "\"");
      there->ExecuteDirect("CREATE ROLE \"" + win1251Role_.name + "\" LOGIN PASSWORD '" +
                           win1251Role_.password + "' IN ROLE " + kGroup);
    }
    Scalar(pgtest::kLoginRulesLock);
    hbaFile_ = Scalar("SHOW hba_file").AsString();
    WriteHba(std::string(kRules) + WithoutOurRules(ReadHba()));
    ASSERT_TRUE(PasswordAsked()) << "the server does not ask the test's roles for their password";
  }
  void TearDown() override {
    if (conn) {
      if (!hbaFile_.empty()) WriteHba(WithoutOurRules(ReadHba()));
      DropRoles();
    }
    ZdbTest::TearDown();
  }

  // A connection of the role to the test database or another one.
  std::unique_ptr<TZConnection> LoggedIn(const Role& role, const std::string& database = "") {
    auto connection = MakeConnection();
    if (!database.empty()) connection->SetDatabase(database);
    connection->SetUser(role.name);
    connection->SetPassword(role.password);
    connection->Connect();
    return connection;
  }
  static std::string CurrentUser(TZConnection& connection) {
    TZQuery query(nullptr);
    query.SetConnection(&connection);
    query.SQL()->SetText("select current_user");
    query.Open();
    return query.Fields()->Fields(0)->AsString();
  }

  static constexpr const char* kGroup = "qel_login_group";
  static constexpr const char* kRules =
      "host all +qel_login_group 127.0.0.1/32 scram-sha-256\n"
      "host all +qel_login_group ::1/128 scram-sha-256\n"
      "local all +qel_login_group scram-sha-256\n";
  const std::vector<Role> roles_ = {
      {"Иванов", "пароль"}, {"Петров_Petr", "Secret_Слово1"}, {"qel_login_latin", "пароль_latin"}};
  const Role win1251Role_ = {"Сидоров", "пароль_w"};
  std::string win1251_;

private:
  void DropRoles() {
    if (!win1251_.empty()) {
      // A role made in the windows-1251 database is named by its bytes there.
      try {
        pgtest::ConnectToTestServer(win1251_)->ExecuteDirect("DROP ROLE IF EXISTS \"" + win1251Role_.name + "\"");
      } catch (const Exception&) {
      }
      Exec("DROP DATABASE IF EXISTS " + win1251_ + " WITH (FORCE)");
    }
    for (const Role& role : roles_) Exec("DROP ROLE IF EXISTS \"" + role.name + "\"");
    Exec("DROP ROLE IF EXISTS " + std::string(kGroup));
  }
  std::string ReadHba() { return Scalar("select pg_read_file('" + hbaFile_ + "')").AsString(); }
  static std::string WithoutOurRules(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.find(std::string("+") + kGroup) == std::string::npos) kept += line + "\n";
      start = end + 1;
    }
    return kept;
  }
  // Written line by line through the server in its own encoding (empty
  // lines left out: the copy would write them quoted), then read again.
  void WriteHba(const std::string& text) {
    std::string quoted;
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Exec("COPY (SELECT line FROM unnest(string_to_array('" + quoted +
         "', E'\\n')) WITH ORDINALITY AS l (line, n) WHERE line <> '' ORDER BY n) TO '" + hbaFile_ +
         "' WITH (FORMAT csv, DELIMITER E'\\x02', QUOTE E'\\x01', ENCODING 'UTF8')");
    Scalar("select pg_reload_conf()");
  }
  // Whether a login of a test role without its password is refused now;
  // the server takes the new rules a moment after it is told to.
  bool PasswordAsked() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto connection = MakeConnection();
      connection->SetUser(roles_.back().name);
      connection->SetPassword("");
      try {
        connection->Connect();
      } catch (const EZDatabaseError&) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string hbaFile_;
};

TEST_F(ZdbLogin, CyrillicNamesAndPasswordsLogInAsTheirRoles) {
  for (const Role& role : roles_) {
    SCOPED_TRACE(role.name);
    std::unique_ptr<TZConnection> connection;
    ASSERT_NO_THROW(connection = LoggedIn(role));
    EXPECT_EQ(CurrentUser(*connection), role.name);
  }
  // A database in windows-1251 with a role made there.
  std::unique_ptr<TZConnection> there;
  ASSERT_NO_THROW(there = LoggedIn(win1251Role_, win1251_));
  EXPECT_EQ(CurrentUser(*there), win1251Role_.name);
}

TEST_F(ZdbLogin, AWrongPasswordOrAnUnknownCyrillicNameIsRefused) {
  const struct {
    Role role;
    std::string status;
  } cases[] = {
      {{"Иванов", "Пароль"}, "28P01"},
      {{"Петров_Petr", "Secret_слово1"}, "28P01"},
      {{"qel_login_latin", "пароль_Latin"}, "28P01"},
      {{"Сидоров", "пароль"}, "28P01"},
      {{"Никто", "пароль"}, "28000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role.name + " / " + c.role.password);
    try {
      LoggedIn(c.role);
      ADD_FAILURE() << "logged in";
    } catch (const EZDatabaseError& error) {
      EXPECT_EQ(error.StatusCode, c.status) << error.Message();
    }
  }
}

}  // namespace
}  // namespace qel::zdbtest
