// The object tree on the server, for the tests of object windows: the
// demo's metadata tables and treefixture.sql loaded into a schema of this
// test program's own (UniqueName), dropped when the program ends.
//
// The program reaches it through the data layer's connection of
// ConnectionString(), whose search path is the schema. AttachSettings()
// then does what the login's settings load does, for the fixture: the
// aliases, the lists and fields in the list registry, the scripts in the
// application object, the connection bound to the data alias. Call it in
// each test's SetUp, after the environment and the application object of
// the test exist (tests free the application object, and with it the
// registry and the scripts).
//
//   void SetUp() override {
//     HostTest::SetUp();
//     QEL_NEED_PG();
//     treefixture::ResetRows();
//     treefixture::AttachSettings();
//   }
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "application/qellib99.h"
#include "application/qelsetup.h"
#include "core/qelcls.h"
#include "data/qeldb.h"
#include "data/qeldbdesc.h"
#include "data/qeldblists.h"
#include "data/qellookup.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/pgconnect.h"
#include "tests/pgtest.h"

namespace qel::treefixture {

inline const std::string& SchemaName() {
  static const std::string name = pgtest::UniqueName("qel_treefix");
  return name;
}

// The program's connection string of the fixture. The library location is
// a key the driver does not use: it keeps this connection apart from the
// other tests' connections to the same database in the data layer's cache.
inline std::string ConnectionString() {
  return "HostName=" + pgtest::Setting("host") + ";Port=" + pgtest::Setting("port") +
         ";Database=" + pgtest::Setting("dbname") + ";User=" + pgtest::Setting("user") +
         ";Password=" + pgtest::Setting("password") + ";Protocol=postgresql-8;LibraryLocation=treefixture";
}

namespace detail {

inline std::string ReadFixtureFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops the schema when the program ends.
class TreeFixtureEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    if (!owner) return;
    owner->ExecuteDirect("DROP SCHEMA IF EXISTS " + SchemaName() + " CASCADE");
    owner.reset();
  }
  std::unique_ptr<TZConnection> owner;  // the loader's own connection
};

inline TreeFixtureEnvironment* Environment() {
  static TreeFixtureEnvironment* const environment = static_cast<TreeFixtureEnvironment*>(
      ::testing::AddGlobalTestEnvironment(new TreeFixtureEnvironment));
  return environment;
}

// The loader's connection, the schema made and loaded on the first call.
inline TZConnection* OwnerConnection() {
  TreeFixtureEnvironment* environment = Environment();
  if (!environment->owner) {
    auto connection = pgtest::ConnectToTestServer();
    connection->ExecuteDirect("SET client_min_messages TO warning");
    connection->ExecuteDirect("DROP SCHEMA IF EXISTS " + SchemaName() + " CASCADE");
    connection->ExecuteDirect("CREATE SCHEMA " + SchemaName());
    connection->ExecuteDirect("SET search_path TO " + SchemaName());
    // The files are UTF-8; the connection speaks windows-1251.
    const std::string folder = QEL_TEST_DATA;
    connection->ExecuteDirect(Utf8ToCp1251(ReadFixtureFile(folder + "/../../demo/metadata.sql")));
    connection->ExecuteDirect(Utf8ToCp1251(ReadFixtureFile(folder + "/../forms/treefixture.sql")));
    environment->owner = std::move(connection);
  }
  return environment->owner.get();
}

inline std::unique_ptr<TZQuery> OpenFixtureQuery(TZConnection* connection, const std::string& sql) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  query->Open();
  return query;
}

}  // namespace detail

// Runs statements in the schema (the loader's connection).
inline void Exec(const std::string& sql) { detail::OwnerConnection()->ExecuteDirect(sql); }

// The tree's rows as the tests start with them; no moves counted.
inline void ResetRows() { Exec("SELECT treefixture_reset()"); }

// The data layer's connection of ConnectionString(), searching the schema.
inline TZConnection* Connection() {
  detail::OwnerConnection();
  TZConnection* connection = GetZConnection(ConnectionString());
  connection->ExecuteDirect("SET search_path TO " + SchemaName());
  return connection;
}

// What the settings load of a login gives the program, from the fixture.
// The settings count as loaded afterwards, so a login only connects, until
// DetachSettings.
inline bool& SavedSettingsLoaded() {
  static bool saved = false;
  return saved;
}

inline void AttachSettings() {
  SavedSettingsLoaded() = SettingsLoaded;
  ServerKind = dbkPGS;
  TZConnection* connection = Connection();
  if (RootEnv && !RootEnv->DataSets) RootEnv->SetDataSets(Create<TDataSetFactory>());
  TQELAliasList* aliases = GetAliasList();
  if (!aliases->Loaded()) aliases->LoadFrom(detail::OpenFixtureQuery(connection, "select * from aliases").get(), false);
  TAliasDesc* alias = aliases->FindAlias("QEL");
  TConnControl* control = GetConnControlOf(connection);
  if (!control) control = Create<TZConnectionControl>(connection);
  control->SetObjectDesc(alias->ConnDesc());
  // The connection that the data alias finds first is the fixture's.
  control->SetIndex(0);
  RegisterListDescClasses();
  TQELDescList* registry = GetDescList();
  registry->LoadListsFrom(detail::OpenFixtureQuery(connection, "select * from lists_v").get());
  registry->LoadPropsFrom(detail::OpenFixtureQuery(connection, "select * from listfld_v").get());
  registry->ClearLinksUpdated();
  registry->UpdateLinks();
  TQELApp* app = GetQELApp();
  auto* scripts = Create<TQELZeosQLocation>(app);
  scripts->SetConnection(connection);
  scripts->SQL()->SetText("select * from scripts_v");
  app->AddScriptDataSet(scripts);
  SettingsLoaded = true;
}

// Ends what AttachSettings began for the rest of the program: the data
// alias no longer finds the fixture's connection, and the settings count as
// loaded only when they did before.
inline void DetachSettings() {
  // Without a server nothing was attached, and looking the connection up
  // would try to connect.
  if (pgtest::ConnectionString().empty()) return;
  if (TZConnection* connection = GetZConnection(ConnectionString()))
    if (TConnControl* control = GetConnControlOf(connection)) control->SetObjectDesc(nullptr);
  SettingsLoaded = SavedSettingsLoaded();
}

}  // namespace qel::treefixture
