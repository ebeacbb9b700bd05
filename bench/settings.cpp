// What loading the settings after the login costs: a generated configuration
// (1,000 lists, 20,000 fields of which one in five is linked, 500 scripts of
// which 10 are program scripts) in a database of its own on the server of
// QEL_TEST_PG, read by LoadSettingsFor: the aliases, the lists, their fields
// and the scripts, the program scripts compiled and the links resolved.
//
// The load happens once per process, so each run of this program measures
// one load. Waiting for the server is the wall time the process did not
// spend on the processor (the server runs in processes of its own).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "application/qellib99.h"
#include "application/qelsetup.h"
#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "data/qeldblists.h"
#include "data/qelzeosdb.h"
#include "platform/rtl/codepages.h"
#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"
#include "script/qelcodeh.h"

using namespace qel;

namespace {

// These counts go into the generated SQL and into the completeness check in main alike. 1,000
// lists of 20 fields give 20,000 field rows.
constexpr int kLists = 1000;
constexpr int kFieldsPerList = 20;
constexpr int kScripts = 500;
constexpr int kProgramScripts = 10;

// Counts the processor time of all threads of this process since it started, so only the
// difference of two readings means anything.
double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The steady clock is not moved by changes of the system time. Its zero point is arbitrary, so
// readings are only subtracted from one another.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The keywords of a libpq connection string "host=... port=..." (no quoting).
std::map<std::string, std::string> ServerSettings() {
  // An unset variable gives a null pointer, which is read as an empty string. The map then stays
  // empty, and main ends on that.
  const char* text = std::getenv("QEL_TEST_PG");
  std::map<std::string, std::string> settings;
  std::istringstream words(text ? text : "");
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    // Splitting at the first '=' keeps any later one in the value: "password=a=b" gives the key
    // "password" with the value "a=b". Words without '=' are dropped, and the last of two equal
    // keys wins.
    if (equals != std::string::npos) settings[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return settings;
}

// Opens the connection before returning it and hands ownership to the caller. The database is a
// parameter of its own because main works with two: an existing one, and the one it creates from
// there.
std::unique_ptr<TZConnection> ConnectTo(const std::map<std::string, std::string>& server,
                                        const std::string& database) {
  // Looks up with find because the map is const and operator[] would insert. A key that is absent
  // reads as an empty string.
  auto setting = [&](const char* key) {
    const auto found = server.find(key);
    return found == server.end() ? std::string() : found->second;
  };
  std::unique_ptr<TZConnection> connection(Create<TZConnection>(nullptr));
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(setting("host"));
  // A missing port means 5432, the standard port of PostgreSQL. Text that does not begin with a
  // number makes std::stoi throw.
  connection->SetPort(setting("port").empty() ? 5432 : std::stoi(setting("port")));
  connection->SetDatabase(database);
  connection->SetUser(setting("user"));
  connection->SetPassword(setting("password"));
  connection->Connect();
  return connection;
}

// The demo database's metadata tables: statements end with a line ending in ";".
void LoadMetadata(TZConnection& connection) {
  // The source directory is fixed when the program is built, so the bench can be started from any
  // working directory.
  const std::string path = std::string(QEL_SOURCE_DIR) + "/demo/metadata.sql";
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::stringstream text;
  text << file.rdbuf();
  // The conversion comes before the split into lines. Line ends and ';' are the same single bytes
  // in both encodings, so the statements are cut at the same places.
  std::istringstream lines(Utf8ToCp1251(text.str()));
  std::string statement;
  for (std::string line; std::getline(lines, line);) {
    statement += line + "\n";
    // Only a ';' that is the last character of its line ends a statement; one inside a line, or
    // with a blank after it, does not. Text after the last such line is never executed.
    if (!line.empty() && line.back() == ';') {
      connection.ExecuteDirect(statement);
      statement.clear();
    }
  }
}

// Needs LoadMetadata first, since the setup tables copy the structure of lists, listfld and
// scripts. The upper bounds are one less than the counts because generate_series includes both
// ends: 0 to 999 makes 1,000 lists.
void GenerateConfiguration(TZConnection& connection) {
  const std::string lists = std::to_string(kLists - 1);
  const std::string fields = std::to_string(kFieldsPerList - 1);
  const std::string scripts = std::to_string(kScripts - kProgramScripts - 1);
  const std::string programs = std::to_string(kProgramScripts - 1);
  // The statements run in this order: tables before the views and rows that use them. Plain
  // literals are wrapped in std::string because a braced list in a range-for needs a single
  // element type. An example: field 6 of list 7 is named F06, has tag 7 and a two-line title, and
  // links to L00008, as 6 % 5 = 1. The modulo makes list 999 link back to L00000.
  for (const std::string& sql : {
           std::string("INSERT INTO aliases (rootid, name, database, tableprefix) "
                       "VALUES ('  SETUP  ', 'Настройки', 'QEL_PGS', 'SETUP_')"),
           std::string("CREATE TABLE setup_lists (LIKE lists INCLUDING ALL)"),
           std::string("CREATE TABLE setup_listfld (LIKE listfld INCLUDING ALL)"),
           std::string("CREATE TABLE setup_scripts (LIKE scripts INCLUDING ALL)"),
           std::string("CREATE VIEW setup_lists_v AS SELECT * FROM setup_lists"),
           std::string("CREATE VIEW setup_listfld_v AS SELECT * FROM setup_listfld ORDER BY rootid, index, fieldname"),
           std::string("CREATE VIEW setup_scripts_v AS SELECT * FROM setup_scripts"),
           // Every second list opens with a script of its own.
           "INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, ttlaliases, key) "
           "SELECT 'L' || lpad(i::text, 5, '0'), 'Список ' || i, 'v_l' || i || ' :ID, :FILTER', 'QEL', 'ID', "
           "'ORD=(F02)', CASE WHEN i % 2 = 0 THEN 'S' || lpad((i / 2)::text, 3, '0') END "
           "FROM generate_series(0, " + lists + ") i",
           // Field 0 is the key; fields 1, 6, 11 and 16 link to the next list.
           "INSERT INTO setup_listfld (rootid, fieldname, index, tag, name, linklistid, displaywidth) "
           "SELECT 'L' || lpad(i::text, 5, '0'), CASE WHEN f = 0 THEN 'ID' ELSE 'F' || lpad(f::text, 2, '0') END, "
           "f, f + 1, 'Поле ' || f || CASE WHEN f % 3 = 0 THEN '~''вторая строка' ELSE '' END, "
           "CASE WHEN f % 5 = 1 THEN 'L' || lpad(((i + 1) % " + std::to_string(kLists) + ")::text, 5, '0') END, 10 "
           "FROM generate_series(0, " + lists + ") i, generate_series(0, " + fields + ") f",
           "INSERT INTO setup_scripts (rootid, script) "
           "SELECT ':P' || k, E'function P' || k || E'(X: Integer): Integer;\\nbegin\\n  Result := X + ' || k "
           "|| E';\\nend;\\n' FROM generate_series(0, " + programs + ") k",
           "INSERT INTO setup_scripts (rootid, script) "
           "SELECT 'S' || lpad(k::text, 3, '0'), E'.\\nMasterListActive = False\\n' "
           "FROM generate_series(0, " + scripts + ") k",
       })
    connection.ExecuteDirect(sql);
}

// When the registry's debug lines began reading the field rows and finished
// them: the phases of the load between.
double fieldsStart = 0;
// Both times stay 0 until their debug line arrives, and main leaves out the phases as long as
// either is missing.
double fieldsEnd = 0;

// Receives the debug lines through DebugProc and recognises two of them by a part of their text.
// If that text changes in the registry, the phases vanish from the output while the totals stay
// right. A repeated line overwrites the earlier time.
void MarkPhases(const std::string& text) {
  if (text.find("LoadPropsFrom.1") != std::string::npos) fieldsStart = WallSeconds();
  if (text.find("LoadPropsFrom.3") != std::string::npos) fieldsEnd = WallSeconds();
}

}  // namespace

int main() {
  const auto server = ServerSettings();
  if (server.empty()) {
    std::fprintf(stderr, "QEL_TEST_PG is empty: no server to load from\n");
    return 1;
  }
  int boxes = 0;
  // A box is answered with 1 at once, so that the bench never waits for a user, and each one
  // counts against the completeness of the load.
  SetModalHook([&boxes](TModalRequest& request) {
    std::fprintf(stderr, "box: %s\n", Cp1251ToUtf8(request.Text).c_str());
    ++boxes;
    return 1;
  });
  // The process number keeps runs at the same time from sharing a database.
  const std::string database = "qel_bench_settings_" + std::to_string(::getpid());
  const std::string serverDatabase = server.count("dbname") ? server.at("dbname") : "postgres";
  // A database cannot be created or dropped over a connection to itself, so both go through an
  // existing one.
  ConnectTo(server, serverDatabase)->ExecuteDirect("CREATE DATABASE " + database);
  {
    // The block destroys this connection before anything is measured.
    auto connection = ConnectTo(server, database);
    LoadMetadata(*connection);
    GenerateConfiguration(*connection);
  }

  RootEnv = Create<TRootEnv>();
  TRootCls* root = StartScriptHost();
  Application->Initialize();
  RegisterApplicationScriptNames();
  auto setting = [&](const char* key) { return server.count(key) ? server.at(key) : std::string(); };
  const std::string connectionString = "HostName=" + setting("host") + ";Port=" + setting("port") +
                                       ";Database=" + database + ";User=" + setting("user") +
                                       ";Password=" + setting("password") + ";Protocol=postgresql-8";
  auto* owner = Create<TComponent>(nullptr);

  double wall = WallSeconds();
  double cpu = ProcessSeconds();
  // The connect is timed by itself. Both clocks are read again afterwards, so the figure for the
  // load does not contain it.
  GetZConnection(connectionString);
  const double connectWall = WallSeconds() - wall;
  DebugProc = &MarkPhases;
  wall = WallSeconds();
  cpu = ProcessSeconds();
  LoadSettingsFor(owner, connectionString);
  const double loadEnd = WallSeconds();
  const double loadWall = loadEnd - wall;
  const double loadCpu = ProcessSeconds() - cpu;

  TListDesc* first = GetDescList()->FindListDesc("L00000");
  // The null test on first must stand before GetPropCount. Looking for the first and the last list
  // shows that the load ran to its end; L00999 follows from kLists = 1000 and must change with it.
  const bool complete = SettingsLoaded && boxes == 0 && first && first->GetPropCount() == kFieldsPerList &&
                        GetDescList()->FindListDesc("L00999") && GetQELApp()->HasScriptDataSets();
  std::printf("settings load: %d lists, %d fields (one in five linked), %d scripts (%d program scripts)\n",
              kLists, kLists * kFieldsPerList, kScripts, kProgramScripts);
  std::printf("  connect            %8.1f ms\n", connectWall * 1000);
  std::printf("  LoadSettingsFor    %8.1f ms  (goal: under 1000 ms)\n", loadWall * 1000);
  // A load of 800 ms, for example, prints as 800 us per list and 40 us per field.
  std::printf("  per list           %8.1f us\n", loadWall * 1e6 / kLists);
  std::printf("  per field          %8.1f us\n", loadWall * 1e6 / (kLists * kFieldsPerList));
  std::printf("  waiting for server %8.1f ms  (%.0f%% of the load)\n", (loadWall - loadCpu) * 1000,
              loadWall > 0 ? 100.0 * (loadWall - loadCpu) / loadWall : 0.0);
  // The three phases run from wall to fieldsStart, to fieldsEnd and to loadEnd, so together they
  // add up to the time of LoadSettingsFor.
  if (fieldsStart > 0 && fieldsEnd > fieldsStart) {
    std::printf("  phases: aliases, lists and the field query %.1f ms; field rows into the registry %.1f ms;\n"
                "          titles, chains, scripts read and compiled, links %.1f ms\n",
                (fieldsStart - wall) * 1000, (fieldsEnd - fieldsStart) * 1000, (loadEnd - fieldsEnd) * 1000);
  }
  if (!complete) std::printf("  the load was INCOMPLETE\n");

  delete owner;
  FreeQELApp();
  delete RootEnv;
  RootEnv = nullptr;
  delete root;
  // FORCE ends sessions that are still open in the database; PostgreSQL would otherwise refuse to
  // drop it.
  ConnectTo(server, serverDatabase)->ExecuteDirect("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
  return complete ? 0 : 1;
}
