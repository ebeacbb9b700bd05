// What a user types into a report's dialog and what a report reads from rows
// is data: put into the SQL of the query and statement keys, it never ends
// its literal, and put into a word read as a format string, its brackets are
// never commands. What the script's author wrote goes in as it always has.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/shortcuts.h"
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zdataset.h"
#include "platform/ui/uitest.h"
#include "report/output/dialog/qelLirn_DlgForm.h"
#include "tests/report/output/lirn_road_pg_fixture.h"

namespace qel {
namespace {

class LirnDialogSql : public LirnServerRoad {
protected:
  void SetUp() override {
    LirnServerRoad::SetUp();
    if (!connection_) return;
    Sql("CREATE TABLE people (id integer PRIMARY KEY, name text)");
    Sql("INSERT INTO people VALUES (1, 'Иванов'), (2, 'O''Brien'), (3, 'secret'), (4, '[?6*7]')");
    // What a refreshed source was asked for, in the order asked.
    Sql("CREATE TABLE seen_log (n serial, name text)");
    Sql("CREATE FUNCTION seen(text) RETURNS integer LANGUAGE sql AS "
        "'INSERT INTO seen_log(name) VALUES ($1) RETURNING n'");
  }
  void TearDown() override {
    SetModalHook({});
    LirnServerRoad::TearDown();
  }

  // The one dialog screen of the script gets the texts typed into its
  // elements, in order, and goes on.
  void Type(std::vector<std::string> texts) {
    SetModalHook([texts](TModalRequest& request) -> Integer {
      auto* form = dynamic_cast<TDlgForm*>(request.Subject);
      if (request.Kind != TModalKind::Form || !form) return 0;
      for (size_t i = 0; i < texts.size(); ++i) {
        TWinControl* edit = form->CellControls(static_cast<int>(i))->Main();
        edit->SetFocus();
        SimulateText(texts[i], edit);
      }
      form->Button(buttForward)->Click();
      return 0;
    });
  }

  // The names a text report of the statement lists, one a line.
  std::string Names(const std::string& keys) {
    const std::string file = Path("names.txt");
    DeleteFile(file);
    EXPECT_TRUE(Run(keys + " -RepFormat Text -File \"" + file + "\" -Width name 20 -RepBuild"))
        << Messages();
    return Read(file);
  }

  std::vector<std::string> Column(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection_.get());
    query->SQL()->SetText(sql);
    query->Open();
    std::vector<std::string> values;
    for (; !query->Eof(); query->Next()) values.push_back(query->Fields()->Fields(0)->AsString());
    return values;
  }

  std::string Messages() const {
    std::string all;
    for (const std::string& text : messages_) all += text + "\n";
    return all;
  }
};

bool Lists(const std::string& report, const std::string& name) {
  return report.find(name) != std::string::npos;
}

TEST_F(LirnDialogSql, ATypedValueStaysInsideItsLiteralWhereTheScriptWroteItsOwnTextGoesInAsCode) {
  struct Case {
    const char* typed;  // into the dialog's one edit, whose variable is N
    const char* query;
    std::vector<const char*> listed, notListed;
  };
  const Case cases[] = {
      // The typed apostrophe is the name's own.
      {"O'Brien", "select name from people where name = '[=N]'", {"O'Brien"}, {"secret"}},
      {"O'Brien", "select name from people where name = '%N'", {"O'Brien"}, {"secret"}},
      // A condition typed after an apostrophe is a name no row has.
      {"x' or name='secret", "select name from people where name = '[=N]'", {}, {"secret", "Иванов"}},
      {"x' or name='secret", "select name from people where name = '%N'", {}, {"secret", "Иванов"}},
      // A typed value set into another variable is still the user's.
      {"x' or name='secret", "-Let M \"%N\" -RepQ \"select name from people where name = '%M'\"",
       {}, {"secret"}},
      // The script's own condition, set from a literal, is SQL as written.
      {"", "-Let C \"name = 'secret'\" -RepQ \"select name from people where %C\"", {"secret"},
       {"Иванов"}},
      {"", "-Let C \"name = 'secret'\" -RepQ \"select name from people where [=C]\"", {"secret"},
       {"Иванов"}},
      // An alternative of the element's own list is the script's text too.
      {nullptr, "select name from people where [=C]", {"secret"}, {"Иванов"}},
  };
  for (const Case& c : cases) {
    std::string dialog = "-Dialog Edit Var N Show ";
    if (!c.typed) {
      dialog = "-Dialog ComboBox Var C Item \"name = 'secret'\" \"Тайна\" Show ";
      SetModalHook([](TModalRequest& request) -> Integer {
        auto* form = dynamic_cast<TDlgForm*>(request.Subject);
        if (request.Kind != TModalKind::Form || !form) return 0;
        auto* combo = static_cast<TCustomComboBox*>(form->CellControls(0)->Main());
        combo->SetFocus();
        SimulateKey(VK_DOWN, {}, 0, combo);
        form->Button(buttForward)->Click();
        return 0;
      });
    } else {
      Type({c.typed});
    }
    const std::string query = c.query;
    const std::string keys =
        query.rfind("select", 0) == 0 ? "-RepQ \"" + query + "\"" : query;
    const std::string report = Names(dialog + keys);
    for (const char* name : c.listed) EXPECT_TRUE(Lists(report, name)) << keys << "\n" << report;
    for (const char* name : c.notListed) EXPECT_FALSE(Lists(report, name)) << keys << "\n" << report;
  }
}

TEST_F(LirnDialogSql, StatementsKeepATypedValueWholeAndTheTableKeepsItsRows) {
  const std::string typed = "a'); delete from people where ('1'='1";
  const char* const statements[] = {
      "-Let NAME \"%N\" -Exec \"insert into people(id, name) values (9, '%NAME')\"",
      "-Exec \"insert into people(id, name) values (9, '[=N]')\"",
      "-TryExec \"insert into people(id, name) values (9, '%N')\"",
      "-Open X \"select 1\" -TryExec \"insert into people(id, name) values (9, '[=N]')\"",
  };
  for (const char* statement : statements) {
    Sql("DELETE FROM people WHERE id = 9");
    Type({typed});
    EXPECT_TRUE(Run(std::string("-Dialog Edit Var N Show ") + statement)) << statement << Messages();
    EXPECT_EQ(Column("select name from people order by id"),
              (std::vector<std::string>{"Иванов", "O'Brien", "secret", "[?6*7]", typed}))
        << statement;
  }
}

TEST_F(LirnDialogSql, ARowsValueRefreshesItsSourceInsideItsLiteral) {
  // The source is asked again at each new group, with a row's name in its
  // literal; O'Brien's apostrophe stays inside it.
  ASSERT_TRUE(Run("-RepFormat Text -File \"" + Path("r.txt") +
                  "\" -RepQ \"select name from people order by id desc\""
                  " -Open B \"select seen('[*A.NAME]') as n\" RefreshBy 1 -GroupBy NAME -RepBuild"))
      << Messages();
  const std::vector<std::string> asked = Column("select name from seen_log order by n");
  const std::set<std::string> names = {"Иванов", "O'Brien", "secret", "[?6*7]"};
  ASSERT_GE(asked.size(), 3u);
  for (const std::string& name : asked) EXPECT_EQ(names.count(name), 1u) << name;
  EXPECT_NE(std::find(asked.begin(), asked.end(), "O'Brien"), asked.end());
}

TEST_F(LirnDialogSql, DataPutIntoAFormatStringIsTextItsBracketsAreNoCommands) {
  // Typed, read from a row, quoted by the server's message: each is shown as
  // it stands. The script's own command still works beside them.
  Type({"[?6*7]"});
  ASSERT_TRUE(Run("-Dialog Edit Var N Show -Mes \"typed %N [?1+1]\"")) << Messages();
  EXPECT_TRUE(Said("typed [?6*7] 2")) << Messages();

  ASSERT_TRUE(Run("-RepQ \"select name from people where id = 4\" -Def \"R,[*A.NAME]\""
                  " -Mes \"row %R\" -Mes \"bracket [%R]\""))
      << Messages();
  EXPECT_TRUE(Said("row [?6*7]")) << Messages();
  EXPECT_TRUE(Said("bracket [?6*7]")) << Messages();

  ASSERT_TRUE(Run("-Let T \"a[?6*7]b\" -TryExec \"select cast('[=T]' as integer)\""
                  " -Mes \"error %LastErrText\""))
      << Messages();
  EXPECT_TRUE(Said("\"a[?6*7]b\"")) << Messages();
  EXPECT_FALSE(Said("a42b")) << Messages();
}

}  // namespace
}  // namespace qel
