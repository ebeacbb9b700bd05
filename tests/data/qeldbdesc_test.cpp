/*
 * Tests connection and alias descriptors: how a driver and a way of calling select procedures are
 * chosen, how aliases are loaded from a table of rows, and how transactions run. A transaction
 * call passes from a table to its alias, on to the connection descriptor, and from there to the
 * control on the real connection, with the program's commit action told along the way. ServerKind
 * is global and is written by Init and by loading, so tests that change it put it back. The links
 * between alias, descriptor and control have to be made before prefixes or transactions can take
 * effect.
 */
#include "data/qeldbdesc.h"

#include <gtest/gtest.h>

#include "core/qelcls.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::OwnTable;

// Saves the global ServerKind and restores it when the scope ends, also when a failed ASSERT
// leaves the test early, so that no other test inherits the value.
struct ServerKindKept {
  Integer saved = ServerKind;
  ~ServerKindKept() { ServerKind = saved; }
};

// A connection that counts transaction levels.
class TRecordingConn : public TConnControl, public ITrnControl {
  QEL_CLASS(TRecordingConn, TConnControl)

public:
  explicit TRecordingConn(TComponent* connection) : TConnControl(connection) {}

  // Always connected, so starting a transaction never depends on a real connection being opened.
  bool GetConnected() override { return true; }
  TDataSet* GetDataSet(int) override { return nullptr; }
  int GetDataSetCount() override { return 0; }

  TComponent* GetConnection() override { return OwnerComponent(); }
  void StartTransaction() override {
    ++starts;
    ++level;
  }
  // Commit closes one level and never goes below zero, while Rollback drops every level at once.
  // Committing three levels therefore takes three calls.
  void Commit() override {
    ++commits;
    if (level > 0) --level;
  }
  bool InTransaction() override { return level > 0; }
  void Rollback() override { level = 0; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TConnControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  int starts = 0, commits = 0, level = 0;
};

QEL_RTTI(TRecordingConn) {
  c.Implements<ITrnControl>();
}

// The program's commit and rollback actions.
class TRecordingActions : public TObject, public IrTrnCtrl {
  QEL_CLASS(TRecordingActions, TObject)
  QEL_INTERFACES

public:
  bool AutoSaveOff() override { return autoSaveOff; }
  void SetCommitVisible(bool) override {}
  // Counted apart from the connection's commits, so a test can tell one call of the program's
  // action from several committed levels.
  bool Commit() override {
    ++commits;
    return true;
  }
  bool Rollback() override { return true; }
  void SetEnabled(bool value) override { enabled = value; }

  bool autoSaveOff = false, enabled = false;
  int commits = 0;
};

QEL_RTTI(TRecordingActions) {
  c.Implements<IrTrnCtrl>();
}

TEST(ConnectionDescriptors, InitReadsTheDriverAndServerKindFromTheDatabaseName) {
  ServerKindKept kept;
  struct Case {
    const char* database;
    const char* driver;
    Integer kindBefore;
    const char* expectedDriver;
    Integer expectedKind;
    TSelectProcKind expectedSelect;
    bool alwaysTransact;
  };
  // A marker in the database name picks driver and kind. X_MSS_PGS holds two markers and MSS wins.
  // DB with ADO passed in gets the driver but keeps kind 0, whereas X_ADO sets kind 1. PLAIN has
  // no marker, so the earlier kind 5 stays. An empty name leaves the select kind unknown.
  // Transactions are forced for the ORA name and for the name padded with spaces.
  const Case cases[] = {
      {"ACC_ORA_TEST", "", 0, "ORACLE", 2, spkCursor, true},
      {"X_MSS_PGS", "", 0, "MSSQL", 1, spkSelect, false},
      {"X_PGS", "", 0, "PGS", 3, spkSelect, false},
      {"X_ADO", "", 0, "ADO", 1, spkExec, false},
      {"DB", "ADO", 0, "ADO", 0, spkExec, false},
      {" DB ", "", 0, "", 0, spkSelect, true},
      {"PLAIN", "", 5, "", 5, spkSelect, false},
      {"", "", 0, "", 0, spkUnknown, false},
  };
  for (const Case& c : cases) {
    // A new list for each case keeps one case's driver from carrying over into the next.
    TConnDescList list;
    TConnDesc* desc = list.GetOrAddConnDesc("C");
    // Set before Init, which reads this global and may overwrite it.
    ServerKind = c.kindBefore;
    desc->Init(c.database, c.driver);
    SCOPED_TRACE(c.database);
    EXPECT_EQ(desc->DriverName(), c.expectedDriver);
    EXPECT_EQ(ServerKind, c.expectedKind);
    EXPECT_EQ(desc->SelectProcKind(), c.expectedSelect);
    EXPECT_EQ(desc->ParamPrefix(), c.expectedSelect == spkExec ? "@" : "");
    EXPECT_EQ(desc->AlwaysTransact(), c.alwaysTransact);
  }
}

TEST(ConnectionDescriptors, NamesAreKeptInUpperCase) {
  TConnDescList list;
  // The name is stored as MAIN. Because it was given in mixed case the descriptor is marked
  // case-sensitive, which OTHER is not.
  TConnDesc* main = list.GetOrAddConnDesc("Main");
  EXPECT_TRUE(main->CaseSensitive());
  EXPECT_EQ(main->Name(), "MAIN");
  EXPECT_EQ(list.FindConnDesc("MAIN"), main);
  EXPECT_FALSE(list.GetOrAddConnDesc("OTHER")->CaseSensitive());
}

TEST(ConnectionDescriptors, ThePrefixChoosesTheSelectProcKind) {
  ServerKindKept kept;
  TAliasDescList aliases;
  TConnDescList conns;
  TAliasDesc* alias = aliases.FindAlias("A");
  TConnDesc* conn = conns.GetOrAddConnDesc("A");
  // The alias passes its prefix on to this connection, so the link has to exist before
  // SetObjectPrefix is called.
  alias->SetConnDesc(conn);
  ServerKind = 0;
  conn->Init("DB", "ADO");
  alias->SetObjectPrefix("dbo.");
  EXPECT_EQ(conn->SelectProcKind(), spkExec);
  EXPECT_EQ(conn->ParamPrefix(), "@");

  ServerKind = 3;
  alias->SetObjectPrefix("SETUP_");
  EXPECT_EQ(conn->SelectProcKind(), spkSelect);
  EXPECT_EQ(conn->ParamPrefix(), "");
  // The kind is chosen when the prefix changes, using ServerKind as it is at that moment. Under
  // kind 2 the same SETUP_ leaves spkSelect alone, and only the new prefix X. leads to spkCall.
  ServerKind = 2;
  alias->SetObjectPrefix("SETUP_");  // unchanged: nothing is chosen again
  EXPECT_EQ(conn->SelectProcKind(), spkSelect);
  alias->SetObjectPrefix("X.");
  EXPECT_EQ(conn->SelectProcKind(), spkCall);
  alias->SetObjectSuffix("_V");
  EXPECT_EQ(alias->ObjectSuffix(), "_V");
}

TEST(AliasList, LoadsEveryRowOnceWithItsColumns) {
  ServerKindKept kept;
  auto rows = OwnTable({{"ROOTID", ftString, 20},
                        {"NAME", ftString, 40},
                        {"DATABASE", ftString, 40},
                        {"TablePrefix", ftString, 10},
                        {"ObjectPrefix", ftString, 10},
                        {"CONNSTR", ftString, 60}});
  // This row has both prefix columns, and TablePrefix wins over ObjectPrefix. The root ID is
  // padded with spaces, and the same padded text finds the alias again.
  rows->AppendRecord({Variant("  SETUP  "), Variant("Настройка"), Variant("QEL_MSS"), Variant("dbo.SETUP_"),
                      Variant("ignored"), Variant("Data Source=x")});
  rows->AppendRecord({Variant("DOCS"), Variant("Документы"), Variant("DOCS_DB"), Variant("D_"), Variant(),
                      Variant()});
  TAliasDescList aliases;
  aliases.LoadFrom(rows.get(), false);
  ASSERT_EQ(aliases.Count(), 2);
  TAliasDesc* setup = aliases.FindAlias("  SETUP  ");
  EXPECT_EQ(setup->GetDisplayName(), "Настройка");
  EXPECT_EQ(setup->ObjectPrefix(), "dbo.SETUP_");
  EXPECT_EQ(setup->GetParamValue("CONNSTR"), "Data Source=x");
  EXPECT_EQ(setup->GetParamValue("TABLEPREFIX"), "dbo.SETUP_");
  EXPECT_EQ(setup->SourceDataSet(), rows.get());
  // QEL_MSS sets kind 1. DOCS_DB, loaded after it, has no marker and leaves that value alone.
  EXPECT_EQ(ServerKind, 1);

  // Both share the default connection, which holds the second row's names.
  TAliasDesc* docs = aliases.FindAlias("DOCS");
  EXPECT_EQ(setup->ConnDesc(), docs->ConnDesc());
  EXPECT_EQ(docs->Conn()->InternalDatabaseName(), "DOCS_DB");
  EXPECT_EQ(docs->Conn()->Name(), "");

  // The list loads once, so a second LoadFrom does not pick up the new row. After loading,
  // FindAlias raises for an unknown name and no longer adds it.
  rows->AppendRecord({Variant("LATE")});
  aliases.LoadFrom(rows.get(), false);
  EXPECT_EQ(aliases.Count(), 2);
  EXPECT_THROW(aliases.FindAlias("LATE"), Exception);
  // The aliases refer to the row set without owning it, and the reference becomes null when the
  // rows are freed.
  rows.reset();
  EXPECT_EQ(setup->SourceDataSet(), nullptr);
}

TEST(AliasList, EmptyRootIDsGoToTheFirstAliasOnlyWhenAsked) {
  auto rows = OwnTable({{"ROOTID", ftString, 20}, {"NAME", ftString, 40}, {"ObjectPrefix", ftString, 10}});
  rows->AppendRecord({Variant("A"), Variant("First"), Variant("P_")});
  rows->AppendRecord({Variant(), Variant("Nameless"), Variant("Q_")});
  {
    TAliasDescList aliases;
    aliases.LoadFrom(rows.get(), false);
    EXPECT_EQ(aliases.Count(), 1);
    EXPECT_EQ(aliases.AliasAt(0)->ObjectPrefix(), "P_");
  }
  TAliasDescList aliases;
  // With true, the row without a root ID is written over the first alias: P_ and First become Q_
  // and Nameless, and the count stays 1. With false the row is skipped.
  aliases.LoadFrom(rows.get(), true);
  EXPECT_EQ(aliases.Count(), 1);
  EXPECT_EQ(aliases.AliasAt(0)->ObjectPrefix(), "Q_");
  EXPECT_EQ(aliases.AliasAt(0)->GetDisplayName(), "Nameless");
}

TEST(AliasList, AMissingRootIDColumnStopsTheLoading) {
  auto rows = OwnTable({{"NAME", ftString, 40}});
  TAliasDescList aliases;
  EXPECT_THROW(aliases.LoadFrom(rows.get(), false), EDatabaseError);
  // The failed load does not count as loaded, so FindAlias still adds unknown names. A blank name
  // is refused even then.
  EXPECT_FALSE(aliases.Loaded());
  EXPECT_EQ(aliases.FindAlias("NEW")->Name(), "NEW");  // added before loading
  EXPECT_THROW(aliases.FindAlias("   "), Exception);
}

TEST(ConnectionTransactions, StartAndCommitFollowTheRules) {
  TConnDescList conns;
  TConnDesc* desc = conns.GetOrAddConnDesc("T");
  TComponent connection(nullptr);
  auto* conn = Create<TRecordingConn>(&connection);
  // This ties the descriptor to the control, so that calls on desc below arrive at conn.
  conn->SetObjectDesc(desc);
  EXPECT_EQ(GetConnControlOf(&connection), conn);
  TRecordingActions actions;
  datatest::ScopedRootEnv env;
  env->TrnCtrl = static_cast<IrTrnCtrl*>(&actions);

  desc->StartTransaction();
  desc->StartTransaction();  // one is open already
  EXPECT_EQ(conn->starts, 1);
  EXPECT_TRUE(actions.enabled);

  actions.autoSaveOff = true;
  // With automatic saving off, Commit does nothing: the level stays open and the program's action
  // is not called.
  desc->Commit();
  EXPECT_TRUE(conn->InTransaction());
  EXPECT_EQ(actions.commits, 0);

  actions.autoSaveOff = false;
  // Three open levels are committed one after another until InTransaction is false, but the
  // program's action runs only once.
  conn->level = 3;
  desc->Commit();
  EXPECT_FALSE(conn->InTransaction());
  EXPECT_EQ(conn->commits, 3);
  EXPECT_EQ(actions.commits, 1);
  EXPECT_FALSE(actions.enabled);

  desc->StartTransaction();
  desc->Rollback();  // leaves the transaction to the rollback action
  EXPECT_TRUE(conn->InTransaction());

  // Always-transact starts a level each time and commits whatever the switch says.
  desc->Init(" DB ", "");
  // One level is still open after the rollback above, so starting another gives 2. The commit then
  // closes both, although automatic saving is off.
  desc->StartTransaction();
  EXPECT_EQ(conn->level, 2);
  actions.autoSaveOff = true;
  desc->Commit();
  EXPECT_FALSE(conn->InTransaction());
  // actions is a local object, so the shared environment must not keep a pointer to it.
  env->TrnCtrl = nullptr;
}

TEST(ConnectionTransactions, ATableTransactsThroughItsAlias) {
  TAliasDescList aliases;
  TConnDescList conns;
  TAliasDesc* alias = aliases.FindAlias("A");
  TConnDesc* desc = conns.GetOrAddConnDesc("T");
  alias->SetConnDesc(desc);
  auto* table = static_cast<TTableDesc*>(alias->Tables()->GetOrAdd("GOODS"));
  EXPECT_EQ(table->AliasDesc(), alias);
  TComponent connection(nullptr);
  auto* conn = Create<TRecordingConn>(&connection);
  conn->SetObjectDesc(desc);
  // The table holds no connection itself. The call goes through its alias to the connection
  // descriptor and on to conn.
  ITransactionControl* control = table;
  control->StartTransaction();
  EXPECT_EQ(conn->starts, 1);
}

}  // namespace
}  // namespace qel
