// Loading the settings from the test database: the aliases, the stored
// values, the lists, their fields and the scripts of every setup alias.
// The load happens once per process, so every other load runs in a child
// process of its own, on a database of its own.
#define QEL_DATAPG_DIR QEL_TEST_DATA "/../data"
#include "tests/data/datapg_pg.cpp"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "application/qelsetup.h"
#include "data/qeldb.h"
#include "data/qeldblists.h"
#include "data/qellib04.h"
#include "data/qellinkdesc.h"
#include "data/qelprgs.h"
#include "data/qelvalues.h"
#include "data/qeldatasets.h"
#include "data/qelzeossetup.h"
#include "platform/ui/forms.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// The debug lines the load writes (the registry's, as it reads rows), and
// what the progress stack held at each.
struct TStatementSeen {
  std::string text;
  int depth = 0;
  std::string caption;
  Integer maxValue = 0;
};
std::vector<TStatementSeen> statementsSeen;
std::function<void(const std::string&)> onStatement;

void RecordStatement(const std::string& text) {
  TStatementSeen seen{text, ProgressStack()->Count(), "", 0};
  if (seen.depth > 0) {
    auto* bottom = static_cast<TProgressItem*>(ProgressStack()->Items(0));
    seen.caption = bottom->Caption();
    seen.maxValue = bottom->MaxValue();
  }
  statementsSeen.push_back(seen);
  if (onStatement) onStatement(text);
}

// How many debug lines contain the text.
int Seen(const std::string& part) {
  int count = 0;
  for (const auto& seen : statementsSeen)
    if (seen.text.find(part) != std::string::npos) ++count;
  return count;
}

class SettingsTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    QEL_NEED_PG();
    Application->Initialize();
    RegisterApplicationScriptNames();
    statementsSeen.clear();
    onStatement = nullptr;
    DebugProc = &RecordStatement;
    owner_ = Create<TComponent>(nullptr);
  }
  void TearDown() override {
    onStatement = nullptr;
    delete owner_;
    FreeQELApp();
    HostTest::TearDown();
  }

  TMenuItem* OwnerMenuItem(const std::string& name) {
    auto* item = Create<TMenuItem>(owner_);
    item->SetName(name);
    item->SetCaption(name + " caption");
    item->SetHint(name + " hint");
    return item;
  }
  int OwnedMenuItems() const {
    int count = 0;
    for (int i = 0; i < owner_->ComponentCount(); ++i)
      if (owner_->Components(i)->InheritsFrom(TMenuItem::StaticClass())) ++count;
    return count;
  }
  // Runs the body in a child process on a database of the child's own.
  static void InChild(const std::function<void()>& body) { datapg::InFreshProcess(body); }

  TComponent* owner_ = nullptr;
};

TEST_F(SettingsTest, LoadsEverySetupAliasOnce) {
  if (IsSkipped()) return;
  TMenuItem* systemMenu = OwnerMenuItem("SystemMI");
  OwnerMenuItem("SysValuesMI");
  OwnerMenuItem("SysListsMI");
  LoadSettingsFor(owner_, datapg::ConnectionString());

  EXPECT_TRUE(SettingsLoaded);
  EXPECT_EQ(ServerKind, dbkPGS);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_EQ(ProgressStack()->Count(), 0);

  // The aliases with their prefixes.
  TQELAliasList* aliases = GetAliasList(nullptr);
  struct {
    const char* name;
    const char* prefix;
  } expectedAliases[] = {{"  SETUP  ", "SETUP_"}, {"QEL", ""}, {"DOCS", "docs_"}, {" VALS V+F-S-", "VALS_"}};
  for (const auto& alias : expectedAliases) {
    SCOPED_TRACE(alias.name);
    TAliasDesc* found = aliases->FindAlias(alias.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ObjectPrefix(), alias.prefix);
  }

  // The lists and their fields, links resolved.
  TQELDescList* registry = GetDescList();
  TListDesc* goods = registry->FindListDesc("GOODS");
  TListDesc* groups = registry->FindListDesc("GROUPS");
  ASSERT_NE(goods, nullptr);
  ASSERT_NE(groups, nullptr);
  EXPECT_NE(registry->FindListDesc("поле_по_тэгу"), nullptr);
  EXPECT_EQ(goods->GetPropCount(), 6);
  EXPECT_EQ(groups->GetPropCount(), 2);
  EXPECT_TRUE(registry->LinksUpdated());
  ASSERT_GE(groups->Links()->Count(), 1);
  EXPECT_EQ(static_cast<TLinkDesc*>(groups->Links()->Items(0))->SourceFieldName(), "GROUPID");

  // The stored values of ' VALS V+F-S-'.
  EXPECT_EQ(GetValueI("Counter"), 12);
  EXPECT_EQ(GetValueA("город"), "Москва");

  // What each alias read: "  SETUP  " its lists, fields and scripts, no
  // values; ' VALS V+F-S-' its values and lists, no fields and no scripts.
  ASSERT_EQ(ValueTableCount(), 1);
  EXPECT_EQ(AnsiUpperCase(DataSetSQL(static_cast<TDescTable*>(ValueTable(0)))), "SELECT * FROM VALS_VALLIST");
  EXPECT_EQ(ValueTable(0)->Owner(), owner_);
  EXPECT_EQ(ValueTable(0)->Name(), AddressName(ValueTable(0)));
  EXPECT_EQ(Seen("LoadPropsFrom.1"), 1);
  EXPECT_GE(Seen("AddListDesc('GOODS')"), 1);
  // The registry read its rows under the load's progress item.
  for (const auto& seen : statementsSeen) {
    if (seen.text.find("GOODS") == std::string::npos) continue;
    EXPECT_EQ(seen.caption, "Загружаются настройки");
    EXPECT_EQ(seen.maxValue, 6);
  }

  // The scripts: one data set, the program script compiled.
  ASSERT_EQ(GetQELApp()->ScriptDataSets().size(), 1u);
  auto* scripts = static_cast<TDescTable*>(GetQELApp()->ScriptDataSets()[0]->DataSet());
  EXPECT_EQ(AnsiUpperCase(DataSetSQL(scripts)), "SELECT * FROM SETUP_SCRIPTS_V");
  EXPECT_EQ(scripts->Owner(), owner_);
  EXPECT_EQ(Formula("Result := Twice(21);"), Variant(42));
  // The GOODS list's key runs the stored GOODS script.
  Variant result;
  GetQELApp()->OpenRoot(result, nullptr, "", "GOODS", nullptr);
  ASSERT_NE(GetQELApp()->LastRoot(), nullptr);
  EXPECT_FALSE(GetQELApp()->LastRoot()->MasterListActive());
  // The scripts of the alias list, and the same read again after the server
  // gained one.
  EXPECT_NE(GetQELApp()->GetScriptTextOf(aliases, ":GLOBAL").find("Twice"), std::string::npos);
  EXPECT_EQ(GetQELApp()->GetScriptTextOf(nullptr, ":GLOBAL"), "");
  datapg::Exec("INSERT INTO setup_scripts (rootid, script) VALUES ('ADDED_LATER', 'ShowMessage(1);')");
  EXPECT_EQ(GetQELApp()->GetScriptTextOf(aliases, "ADDED_LATER"), "");
  GetQELApp()->RefreshScriptDataSets(aliases);
  EXPECT_NE(GetQELApp()->GetScriptTextOf(aliases, "ADDED_LATER").find("ShowMessage(1);"), std::string::npos);
  datapg::Exec("DELETE FROM setup_scripts WHERE rootid = 'ADDED_LATER'");
  GetQELApp()->RefreshScriptDataSets(aliases);
  EXPECT_EQ(Formula("Result := Twice(21);"), Variant(42));

  // A submenu per setup alias, its items usable for the tables read.
  ASSERT_EQ(systemMenu->Count(), 2);
  EXPECT_EQ(systemMenu->Items(0)->Caption(), "+ Основные настройки ");
  EXPECT_EQ(systemMenu->Items(0)->Hint(), "  SETUP  ");
  EXPECT_EQ(systemMenu->Items(1)->Caption(), "+ Хранимые значения ");
  EXPECT_EQ(systemMenu->Items(1)->Hint(), " VALS V+F-S-");
  for (int i = 0; i < 2; ++i) {
    TMenuItem* submenu = systemMenu->Items(i);
    ASSERT_EQ(submenu->Count(), 2);
    EXPECT_EQ(submenu->Items(0)->Caption(), "SysValuesMI caption");
    EXPECT_EQ(submenu->Items(0)->Hint(), "SysValuesMI hint");
    EXPECT_EQ(submenu->Items(0)->Enabled(), i == 1);
    EXPECT_EQ(submenu->Items(1)->Caption(), "SysListsMI caption");
    EXPECT_TRUE(submenu->Items(1)->Enabled());
  }

  // A second login only connects.
  statementsSeen.clear();
  LoadSettingsFor(owner_, datapg::ConnectionString());
  EXPECT_TRUE(statementsSeen.empty());
}

TEST_F(SettingsTest, ProgressBrokenOffDuringTheFirstAliasSkipsTheRest) {
  if (IsSkipped()) return;
  InChild([this] {
    onStatement = [](const std::string& text) {
      if (text.find("AddListDesc('GOODS')") != std::string::npos) BreakProgress();
    };
    LoadSettingsFor(owner_, datapg::ConnectionString());
    EXPECT_TRUE(SettingsLoaded);
    // The first alias's steps all ran; the second alias read nothing.
    EXPECT_EQ(Seen("LoadPropsFrom.1"), 1);
    EXPECT_EQ(ValueTableCount(), 0);
    EXPECT_EQ(GetQELApp()->ScriptDataSets().size(), 1u);
    EXPECT_EQ(Formula("Result := Twice(21);"), Variant(42));
    // Without template items in the owner no menu items are made.
    EXPECT_EQ(OwnedMenuItems(), 0);
    EXPECT_EQ(ProgressStack()->Count(), 0);
  });
}

TEST_F(SettingsTest, ADatabaseWithoutAliasesEndsTheProgram) {
  if (IsSkipped()) return;
  InChild([this] {
    datapg::Exec("DROP TABLE aliases CASCADE");
    EXPECT_NO_THROW(LoadSettingsFor(owner_, datapg::ConnectionString()));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind("Ошибка создания курсора:", 0), 0u) << boxes_[0].text;
    EXPECT_NE(AnsiLowerCase(boxes_[0].text).find("aliases"), std::string::npos) << boxes_[0].text;
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(SettingsLoaded);
  });
}

// The message of what the load raised; empty when it raised nothing.
std::string LoadFailure(TComponent* owner) {
  try {
    LoadSettingsFor(owner, datapg::ConnectionString());
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

TEST_F(SettingsTest, AFailedLoadIsTriedAgainByTheNextLogin) {
  if (IsSkipped()) return;
  InChild([this] {
    // A setup alias with nulls and letters that mean nothing reads the
    // unprefixed views.
    datapg::Exec("INSERT INTO aliases (rootid, name) VALUES (' ODD ?+Z-', 'Странный')");
    // A list of an unknown alias: the alias list's error.
    datapg::Exec("INSERT INTO setup_lists (rootid, name, aliasid) VALUES ('STRAY', 'Бездомный', 'NOPE')");
    TMenuItem* systemMenu = OwnerMenuItem("SystemMI");
    std::string raised = LoadFailure(owner_);
    EXPECT_NE(raised.find("NOPE"), std::string::npos) << raised;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, raised);
    EXPECT_FALSE(SettingsLoaded);
    EXPECT_EQ(ProgressStack()->Count(), 0);

    // A missing view of the second setup alias.
    datapg::Exec("DELETE FROM setup_lists WHERE rootid = 'STRAY'");
    datapg::Exec("DROP VIEW vals_lists_v");
    raised = LoadFailure(owner_);
    // The user reads which list failed; the view's name is for the log.
    EXPECT_EQ(raised, "Не удалось открыть список «Хранимые значения»\r\n"
                      "Сервер БД не принял запрос: описание списка не совпадает с базой данных.");
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, raised);
    EXPECT_FALSE(SettingsLoaded);
    // The lists read before the failure stay; the submenus go.
    EXPECT_NE(GetDescList()->FindListDesc("GOODS"), nullptr);
    EXPECT_EQ(systemMenu->Count(), 0);

    datapg::Exec("CREATE VIEW vals_lists_v AS SELECT * FROM lists WHERE false");
    EXPECT_EQ(LoadFailure(owner_), "");
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_EQ(boxes_.size(), 2u) << boxes_.back().text;
    EXPECT_EQ(GetValueI("Counter"), 12);
    // "  SETUP  " and ' ODD ?+Z-' hand over their scripts once each, the
    // values of ' VALS V+F-S-' are registered once.
    EXPECT_EQ(GetQELApp()->ScriptDataSets().size(), 2u);
    EXPECT_EQ(ValueTableCount(), 1);
    EXPECT_EQ(systemMenu->Count(), 3);
    EXPECT_EQ(Formula("Result := Twice(21);"), Variant(42));
  });
}

// ---- Statements for servers the tests have not -------------------------------------------

class TZConnectionScope {
public:
  TZConnectionScope() : connection_(Create<TZConnection>(nullptr)) {}
  ~TZConnectionScope() { delete connection_; }
  TZConnection* Get() const { return connection_; }

private:
  TZConnection* connection_;
};

TEST(SettingsStatementsTest, TheAliasesStatementSuitsTheServerOfTheConnectionString) {
  const Integer savedKind = ServerKind;
  struct {
    const char* connectionString;
    const char* sql;
  } cases[] = {
      {"Provider=SQLOLEDB.1;Data Source=srv", "set nocount on; set dateformat ymd; set ansi_warnings off; select * from ALIASES"},
      {"Provider=MSDASQL;Data Source=srv", "set dateformat ymd; set ansi_warnings off; select * from ALIASES"},
      {"Protocol=postgresql-8;Database=x", "select * from ALIASES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectionString);
    TZConnectionScope connection;
    std::unique_ptr<TQELAliasesTable> table(Create<TQELAliasesTable>(nullptr));
    EXPECT_EQ(table->Name(), "_" + std::to_string(reinterpret_cast<std::uintptr_t>(table.get())));
    EXPECT_EQ(Trim(table->SQL()->Text()), "select * from ALIASES");
    EXPECT_FALSE(table->StatementPrepared());
    table->SetConnection(connection.Get());
    table->SetConnectionString(c.connectionString);
    table->Loaded();
    EXPECT_TRUE(table->StatementPrepared());
    EXPECT_EQ(Trim(table->SQL()->Text()), c.sql);
  }
  EXPECT_EQ(SetupViewQuerySQL("LISTS"), "EXEC SP_TABLES 'SETUP_LISTS_V','dbo',NULL,\"'VIEW'\"");
  ServerKind = savedKind;
  DetectDatabaseKind("POSTGRES");
}

}  // namespace
}  // namespace qel::test
