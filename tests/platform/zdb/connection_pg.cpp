// Connections to the test server: settings that cannot connect, login
// prompts, transactions, a failing statement inside a transaction, a link
// the server drops, time-outs and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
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

}  // namespace
}  // namespace qel::zdbtest
