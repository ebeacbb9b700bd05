/*
 * Creates a uniquely named PostgreSQL database when its name is first asked for, loads two SQL
 * files into it and gives the tests connections to it. DatabaseName() is the hinge: its static
 * local does the creation once, and ConnectionString() and Exec() reach it through that call.
 * Creating and dropping go through a connection to another database of the server, because
 * PostgreSQL refuses to drop the database a session is using.
 */
#include "tests/data/datapg.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"

// Another folder's tests may include this file with the folder of
// qel_test.sql in QEL_DATAPG_DIR.
#ifndef QEL_DATAPG_DIR
#define QEL_DATAPG_DIR QEL_TEST_DATA
#endif

namespace qel::datapg {

namespace {

// A missing setting becomes an empty string, except the port, which falls back to 5432. The caller
// owns the connection; used as a temporary, it lasts until the end of that statement.
std::unique_ptr<TZConnection> ConnectTo(const std::string& database) {
  const auto settings = pgtest::Settings();
  auto setting = [&](const char* key) {
    auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
  };
  std::unique_ptr<TZConnection> connection(Create<TZConnection>(nullptr));
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(setting("host"));
  connection->SetPort(setting("port").empty() ? 5432 : std::stoi(setting("port")));
  connection->SetDatabase(database);
  connection->SetUser(setting("user"));
  connection->SetPassword(setting("password"));
  connection->Connect();
  return connection;
}

std::string ServerDatabase() {
  const auto settings = pgtest::Settings();
  auto found = settings.find("dbname");
  return found == settings.end() ? "postgres" : found->second;
}

// Drops the database when the program ends.
class DatabaseEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    // Without this check the DatabaseName() call below would create and load a database just to
    // drop it.
    if (!created) return;
    // The program's cached connections stay open until it ends.
    ConnectTo(ServerDatabase())->ExecuteDirect("DROP DATABASE IF EXISTS " + DatabaseName() + " WITH (FORCE)");
  }
  bool created = false;
};

// Registered during static initialisation, before the tests run. googletest owns and deletes the
// object, so this pointer must not be deleted here.
DatabaseEnvironment* environment =
    static_cast<DatabaseEnvironment*>(::testing::AddGlobalTestEnvironment(new DatabaseEnvironment));

// Runs a file of statements, each ending with a line that ends in ";"
// outside a "$$" body. The files are UTF-8; the connection speaks
// windows-1251.
void LoadFile(TZConnection& connection, const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << file.rdbuf();
  std::string statement;
  bool inBody = false;
  std::istringstream lines(Utf8ToCp1251(text.str()));
  for (std::string line; std::getline(lines, line);) {
    statement += line + "\n";
    // Each "$$" flips the state, so a body opened and closed on one line leaves it unchanged and a
    // final ";" there still ends the statement.
    for (std::size_t at = line.find("$$"); at != std::string::npos; at = line.find("$$", at + 2))
      inBody = !inBody;
    // The ";" must be the very last character: with a space or a comment after it, the statement
    // runs on into the next line.
    if (!inBody && !line.empty() && line.back() == ';') {
      connection.ExecuteDirect(statement);
      statement.clear();
    }
  }
}

}  // namespace

const std::string& DatabaseName() {
  // If the lambda throws, the static stays uninitialised and the next call starts over.
  static const std::string name = [] {
    const std::string database = pgtest::UniqueName("qel_data");
    auto server = ConnectTo(ServerDatabase());
    server->ExecuteDirect("DROP DATABASE IF EXISTS " + database);
    server->ExecuteDirect("CREATE DATABASE " + database);
    environment->created = true;
    // A PostgreSQL session is bound to one database, so loading needs a second connection.
    auto loaded = ConnectTo(database);
    // The metadata tables are the demo database's own definitions.
    LoadFile(*loaded, std::string(QEL_DATAPG_DIR) + "/../../demo/metadata.sql");
    LoadFile(*loaded, std::string(QEL_DATAPG_DIR) + "/qel_test.sql");
    return database;
  }();
  return name;
}

std::string ConnectionString() {
  const auto settings = pgtest::Settings();
  auto setting = [&](const char* key) {
    auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
  };
  return "HostName=" + setting("host") + ";Port=" + setting("port") + ";Database=" + DatabaseName() +
         ";User=" + setting("user") + ";Password=" + setting("password") + ";Protocol=postgresql-8";
}

void Exec(const std::string& sql) { ConnectTo(DatabaseName())->ExecuteDirect(sql); }

void InFreshProcess(const std::function<void()>& body) {
  if (std::getenv("QEL_SETTINGS_INPROCESS")) return body();
  // This style starts the test program again for the child, so statics such as the database name
  // are built afresh there instead of being inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        const bool failed = ::testing::Test::HasFailure();
        ConnectTo(ServerDatabase())->ExecuteDirect("DROP DATABASE IF EXISTS " + DatabaseName() + " WITH (FORCE)");
        std::_Exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace qel::datapg
