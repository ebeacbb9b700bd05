// The login on a server that checks passwords: a user whose name and
// password hold ";", quotes, blanks and "=" logs in with them as typed, and
// a wrong password first does not stop the right one after it.
#include "edit_road/server_fixture.h"

namespace qel::editroad {
namespace {

std::string ServerQuoteLiteral(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string ServerQuoteIdent(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A login role of the test's own that must give its password: the server's
// client rules get lines for it alone, ahead of the trust that serves every
// other connection, and lose them again at the end.
class ServerLogin : public ServerRoad {
protected:
  const std::string user = "o'neil ann " + std::to_string(::getpid());
  const std::string password = "a;b'c\"d e=f";

  void SetUp() override {
    ServerRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    owner_ = pgtest::ConnectToTestServer();
    owner_->ExecuteDirect("DROP ROLE IF EXISTS " + ServerQuoteIdent(user));
    owner_->ExecuteDirect("CREATE ROLE " + ServerQuoteIdent(user) + " LOGIN PASSWORD " + ServerQuoteLiteral(password) +
                          " IN ROLE qel_demo_users");
    ASSERT_EQ(Scalar("INSERT INTO demo_users (id, uname, fullname) VALUES (77, " + ServerQuoteLiteral(user) +
                     ", 'Анна') RETURNING id"),
              "77");
    OwnerScalar(pgtest::kLoginRulesLock);
    hbaFile_ = OwnerScalar("SHOW hba_file");
    hbaText_ = OwnerScalar("SELECT pg_read_file(" + ServerQuoteLiteral(hbaFile_) + ")");
    const std::string who = ServerQuoteIdent(user);
    WriteHba("local all " + who + " scram-sha-256\nhost all " + who + " 127.0.0.1/32 scram-sha-256\nhost all " +
             who + " ::1/128 scram-sha-256\n" + hbaText_);
    ASSERT_TRUE(PasswordAsked()) << "the server does not ask the test's role for its password";
  }
  void TearDown() override {
    Stop();
    if (owner_) {
      if (!hbaText_.empty()) WriteHba(hbaText_);
      try {
        owner_->ExecuteDirect("DROP ROLE IF EXISTS " + ServerQuoteIdent(user));
      } catch (...) {
      }
    }
    ServerRoad::TearDown();
  }

private:
  std::string OwnerScalar(const std::string& sql) {
    TZQuery query(nullptr);
    query.SetConnection(owner_.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Eof() ? std::string() : query.Fields()->Fields(0)->AsString();
  }
  // The rules file written line by line through the server (empty lines
  // left out: the copy would write them quoted), then read again.
  void WriteHba(const std::string& text) {
    owner_->ExecuteDirect("COPY (SELECT line FROM unnest(string_to_array(" + ServerQuoteLiteral(text) +
                          ", E'\\n')) WITH ORDINALITY AS l (line, n) WHERE line <> '' ORDER BY n) TO " +
                          ServerQuoteLiteral(hbaFile_) + " WITH (FORMAT csv, DELIMITER E'\\x02', QUOTE E'\\x01')");
    OwnerScalar("SELECT pg_reload_conf()");
  }
  // Whether a connection of the role without its password is refused now;
  // the server takes the new rules a moment after it is told to, a minute
  // at most however loaded the machine.
  bool PasswordAsked() {
    for (const std::uint64_t start = GetTickCount64(); GetTickCount64() - start < 60000;) {
      auto connection = std::make_unique<TZConnection>(nullptr);
      connection->SetProtocol("postgresql-8");
      connection->SetHostName(pgtest::Setting("host"));
      connection->SetPort(std::stoi(pgtest::Setting("port")));
      connection->SetDatabase(pgtest::Setting("dbname"));
      connection->SetUser(user);
      try {
        connection->Connect();
      } catch (const std::exception&) {
        return true;
      }
      Sleep(100);
    }
    return false;
  }

  std::unique_ptr<TZConnection> owner_;
  std::string hbaFile_, hbaText_;
};

TEST_F(ServerLogin, AWrongPasswordThenTheRightOneWithSemicolonQuotesAndBlanksLogsIn) {
  if (IsSkipped() || HasFatalFailure()) return;
  Start();
  ASSERT_NE(window_, nullptr);
  TypeLogin(user, "a;b'c\"d e=F");
  std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The server's refusal in the user's words, led by what failed.
  EXPECT_NE(boxes[0].find("Не удалось подключиться к серверу БД\r\nНеверное имя пользователя или пароль."),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(TreeFrame(), nullptr);
  EXPECT_TRUE(window_->FormPanel->Showing());

  TypeLogin(user, password);
  boxes = TakeBoxes();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_NE(TreeFrame(), nullptr);
  EXPECT_EQ(Application->Title(), user + "@QEL");
  EXPECT_FALSE(window_->FormPanel->Showing());
  // The program's own connections are the user's.
  EXPECT_NE(Scalar("SELECT count(*) FROM pg_stat_activity WHERE usename = " + ServerQuoteLiteral(user)), "0");
}

}  // namespace
}  // namespace qel::editroad
