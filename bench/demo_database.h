// The demo database for benchmarks that walk the program's own road: the
// server named by QEL_TEST_PG, a database made for the run with the demo
// loaded as scripts/demo loads it, and the connection string the program
// takes on its command line. The including target defines QEL_SOURCE_DIR.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/classes/object.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"

namespace bench {

using ServerSettingsMap = std::map<std::string, std::string>;

// The words of QEL_TEST_PG ("host=... port=... dbname=... user=...").
inline ServerSettingsMap ServerSettings() {
  const char* text = std::getenv("QEL_TEST_PG");
  ServerSettingsMap settings;
  std::istringstream words(text ? text : "");
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals != std::string::npos) settings[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return settings;
}

inline std::string Setting(const ServerSettingsMap& server, const char* key) {
  const auto found = server.find(key);
  return found == server.end() ? std::string() : found->second;
}

inline std::unique_ptr<qel::TZConnection> ConnectTo(const ServerSettingsMap& server, const std::string& database) {
  std::unique_ptr<qel::TZConnection> connection(qel::Create<qel::TZConnection>(nullptr));
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(Setting(server, "host"));
  connection->SetPort(Setting(server, "port").empty() ? 5432 : std::stoi(Setting(server, "port")));
  connection->SetDatabase(database);
  connection->SetUser(Setting(server, "user"));
  connection->SetPassword(Setting(server, "password"));
  connection->Connect();
  return connection;
}

inline std::string ReadSourceFile(const std::string& relative) {
  const std::string path = std::string(QEL_SOURCE_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo as scripts/demo loads it, in the order of its load file.
inline void LoadDemo(qel::TZConnection& connection) {
  connection.ExecuteDirect("SET client_min_messages TO warning");
  std::istringstream lines(ReadSourceFile("demo/load.sql"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("\\ir ", 0) == 0)
      connection.ExecuteDirect(qel::Utf8ToCp1251(ReadSourceFile("demo/" + line.substr(4))));
}

// What scripts/demo gives the program: the login fills the user and the
// password in.
inline std::string ConnectionStringOf(const ServerSettingsMap& server, const std::string& database) {
  return "Protocol=postgresql-8;Data Source=" + Setting(server, "host") + ";Port=" + Setting(server, "port") +
         ";Initial Catalog=" + database + ";Persist Security Info=True;User ID=;Password=;";
}

// The server's own database, which the run's database is made from.
inline std::string ServerDatabase(const ServerSettingsMap& server) {
  const std::string name = Setting(server, "dbname");
  return name.empty() ? "postgres" : name;
}

}  // namespace bench
