/*
 * Connects each test to the server named by the settings and removes what the test created there.
 * SetUp opens conn, on which Table, Function, Query and Scalar then work. Table and Function note
 * a drop statement for each object they make, and TearDown runs these notes.
 */
#include "zdbtest.h"

#include "platform/classes/stringlist.h"

namespace qel::zdbtest {

std::unique_ptr<TZConnection> MakeConnection() {
  auto connection = std::make_unique<TZConnection>(nullptr);
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(pgtest::Setting("host"));
  const std::string port = pgtest::Setting("port");
  // An empty setting becomes port 0, because std::stoi throws on empty text.
  connection->SetPort(port.empty() ? 0 : std::stoi(port));
  connection->SetDatabase(pgtest::Setting("dbname"));
  connection->SetUser(pgtest::Setting("user"));
  connection->SetPassword(pgtest::Setting("password"));
  return connection;
}

void ZdbTest::SetUp() {
  PgTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  conn = MakeConnection();
  conn->Connect();
}

void ZdbTest::TearDown() {
  // With nothing created, as after a skip, no connection is tried.
  if (drops_.empty()) return;
  // The test's own connection may be broken on purpose: a fresh one drops.
  auto cleaner = MakeConnection();
  // Newest first, since later objects may depend on earlier ones. The test's conn still exists
  // here, so a transaction left open on a table would make its drop wait.
  for (auto it = drops_.rbegin(); it != drops_.rend(); ++it) cleaner->ExecuteDirect(*it);
}

std::string ZdbTest::Table(const std::string& name, const std::string& columns) {
  const std::string table = pgtest::UniqueName(name);
  Exec("DROP TABLE IF EXISTS " + table);
  Exec("CREATE TABLE " + table + " (" + columns + ")");
  drops_.push_back("DROP TABLE IF EXISTS " + table);
  return table;
}

std::string ZdbTest::Function(const std::string& name, const std::string& arguments,
                              const std::string& rest) {
  const std::string function = pgtest::UniqueName(name);
  Exec("CREATE OR REPLACE FUNCTION " + function + "(" + arguments + ") " + rest);
  // PostgreSQL tells functions apart by argument types, so the drop repeats the list, which
  // therefore cannot contain default values.
  drops_.push_back("DROP FUNCTION IF EXISTS " + function + "(" + arguments + ")");
  return function;
}

std::unique_ptr<TZQuery> ZdbTest::Query(const std::string& sql) {
  auto query = std::make_unique<TZQuery>(nullptr);
  query->SetConnection(conn.get());
  query->SQL()->SetText(sql);
  return query;
}

Variant ZdbTest::Scalar(const std::string& sql) {
  auto query = Query(sql);
  query->Open();
  return query->Fields()->Fields(0)->AsVariant();
}

}  // namespace qel::zdbtest
