// A connection of the database-access layer to the test server, connected:
// for tests that talk to the server below the data layer's own connections.
#pragma once

#include <memory>
#include <string>

#include "platform/zdb/zconnection.h"
#include "tests/pgtest.h"

namespace qel::pgtest {

// The test database, or another database of the same server.
inline std::unique_ptr<TZConnection> ConnectToTestServer(const std::string& database = Setting("dbname")) {
  auto connection = std::make_unique<TZConnection>(nullptr);
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(Setting("host"));
  const std::string port = Setting("port");
  connection->SetPort(port.empty() ? 0 : std::stoi(port));
  connection->SetDatabase(database);
  connection->SetUser(Setting("user"));
  connection->SetPassword(Setting("password"));
  connection->Connect();
  return connection;
}

}  // namespace qel::pgtest
