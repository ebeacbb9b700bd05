/*
 * Checks, without a server, how connection strings become connections that are set up but not
 * opened, and how alias lists and counters behave on their own. A string is first chosen by
 * ResolveConnectionString, then written into a TZConnection by ParseConnectionString, while
 * PrepareZConnection also sets the isolation level for mssql, the login prompt and the time limits
 * read from env->Params. Environment, command line and ServerKind are shared state, so tests put
 * them back or drop their references before returning.
 */
#include "data/qelzeosdb.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/qeldb.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/process.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// Puts ServerKind back even when an ASSERT ends the alias test early.
struct ServerKindKept {
  Integer saved = ServerKind;
  ~ServerKindKept() { ServerKind = saved; }
};

std::unique_ptr<TZConnection> Parsed(const std::string& text) {
  std::unique_ptr<TZConnection> connection(Create<TZConnection>(nullptr));
  ParseConnectionString(connection.get(), text);
  return connection;
}

TEST(ConnectionString, KeysTheirOverridesAndDefaults) {
  // Data Source, Initial Catalog and User ID win over HostName, Database and User; the next string
  // shows that their order does not matter.
  auto c = Parsed("Data Source=db1;HostName=h2;Initial Catalog=cat;Database=d;User ID=u1;User=u2");
  EXPECT_EQ(c->HostName(), "db1");
  EXPECT_EQ(c->Database(), "cat");
  EXPECT_EQ(c->User(), "u1");
  c = Parsed("HostName=h2;Data Source=db1");
  EXPECT_EQ(c->HostName(), "db1");
  c = Parsed("");
  EXPECT_EQ(c->Database(), "qel");
  EXPECT_EQ(c->User(), "postgres");
  EXPECT_EQ(c->Protocol(), "postgresql-8");
  EXPECT_FALSE(c->HostName().empty());
  EXPECT_TRUE(c->AutoEncodeStrings());
  c = Parsed("Database='my\"db';HostName=\"h\";Port=\"5433\"");
  EXPECT_EQ(c->Database(), "mydb");
  EXPECT_EQ(c->HostName(), "h");
  EXPECT_EQ(c->Port(), 5433);
  c = Parsed("HostName=x; Data Source=y");  // a blank hides the key
  EXPECT_EQ(c->HostName(), "x");
  // An empty value, or one of quotes alone, counts as missing and gets the default.
  c = Parsed("Database=;User=''");
  EXPECT_EQ(c->Database(), "qel");
  EXPECT_EQ(c->User(), "postgres");
  EXPECT_THROW(Parsed("Port=abc"), EConvertError);
}

TEST(ConnectionString, OnlyMssqlChangesCodePageAndProperties) {
  auto pg = Parsed("Protocol=postgresql-8");
  EXPECT_EQ(pg->Properties()->Count(), 0);
  // Kept to show below that setting up the mssql connection changes nothing on another connection.
  const TZControlsCodePage codePage = pg->ControlsCodePage();
  auto ms = Parsed("Protocol=MSSQL");
  EXPECT_EQ(ms->ControlsCodePage(), cCP_UTF16);
  ASSERT_EQ(ms->Properties()->Count(), 2);
  EXPECT_EQ((*ms->Properties())[0], "controls_cp=CP_UTF16");
  EXPECT_EQ((*ms->Properties())[1], "AutoEncodeStrings=ON");
  EXPECT_EQ(pg->ControlsCodePage(), codePage);
}

TEST(ConnectionString, PreparedConnectionsForMssqlAndLoginPrompts) {
  auto ms = PrepareZConnection("HostName=h;Protocol=MsSql;Password=x");
  EXPECT_EQ(ms->TransactIsolationLevel(), tiReadUncommitted);
  EXPECT_EQ(ms->ControlsCodePage(), cCP_UTF16);
  EXPECT_FALSE(ms->LoginPrompt());
  // A lone question mark is not a password: it asks for the login prompt, and the password is left
  // empty.
  auto pg = PrepareZConnection("Password=?");
  EXPECT_NE(pg->TransactIsolationLevel(), tiReadUncommitted);
  EXPECT_TRUE(pg->LoginPrompt());
  EXPECT_EQ(pg->Password(), "");
}

// Start parameters with a "Connection" section of our own.
class TIniParams : public TObject, public IrParams {
  QEL_CLASS(TIniParams, TObject)
  QEL_INTERFACES

public:
  // While ignore is empty, "IgnoreCmdLine" falls through to the caller's default, as a missing
  // entry would.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override {
    if (section != "Connection") return defaultValue;
    if (ident == "IgnoreCmdLine" && !ignore.empty()) return ignore;
    if (ident == "ConnectionString") return ini;
    return defaultValue;
  }
  std::string GetParam(const std::string&) override { return {}; }
  // An unset optional gives back the caller's default, so the tests see the default of the code
  // that asks.
  Integer ReadInteger(const std::string& section, const std::string& ident, Integer defaultValue) override {
    if (section == "DB" && ident == "LockTimeout" && lockTimeout) return *lockTimeout;
    if (section == "DB" && ident == "AnswerTimeout" && answerTimeout) return *answerTimeout;
    return defaultValue;
  }
  std::string ignore;
  std::string ini = "Database=fromini";
  std::optional<Integer> lockTimeout;  // "LockTimeout" of the section "DB"; none: missing
  std::optional<Integer> answerTimeout;  // "AnswerTimeout" of the section "DB"
};

QEL_RTTI(TIniParams) {
  c.Implements<IrParams>();
}

TEST(ConnectionString, ResolveTakesTheCommandLineOnlyWithAProvider) {
  datatest::ScopedRootEnv env;
  TIniParams params;
  env->Params = static_cast<IrParams*>(&params);
  SetCommandLine({"qel", "@'provider=X;Database=cmd'", "REG=DEFAULT"});
  EXPECT_EQ(ResolveConnectionString(""), "provider=X;Database=cmd");
  params.ignore = "1";
  EXPECT_EQ(ResolveConnectionString(""), "Database=fromini");
  // The command line counts again, so the missing provider is the only thing left that can send
  // the next call to the ini string.
  params.ignore = "0";
  SetCommandLine({"qel", "@'Database=cmd'"});
  EXPECT_EQ(ResolveConnectionString(""), "Database=fromini");
  SetCommandLine({"qel", "@'PROVIDER=x"});  // unclosed
  EXPECT_EQ(ResolveConnectionString(""), "Database=fromini");
  EXPECT_EQ(ResolveConnectionString("A=1;Persist Security Info=False"), "A=1;Persist Security Info=False");
  SetCommandLine(std::vector<std::string>{});
  // params is destroyed before env, so the reference has to go first.
  env->Params = nullptr;
}

// Every connection the program opens waits for another session's lock no
// longer than the setting says: 10 seconds when it is missing or negative,
// 0 for the server's own setting.
TEST(ConnectionString, PreparedConnectionsBoundTheWaitForALock) {
  datatest::ScopedRootEnv env;
  TIniParams params;
  const std::pair<std::optional<Integer>, const char*> cases[] = {
      {std::nullopt, "10"}, {1, "1"}, {30, "30"}, {0, "0"}, {-5, "10"}};
  for (const auto& [setting, bound] : cases) {
    SCOPED_TRACE(setting ? std::to_string(*setting) : "missing");
    params.lockTimeout = setting;
    env->Params = static_cast<IrParams*>(&params);
    for (const char* text : {"Protocol=postgresql-8", "HostName=h;Protocol=MsSql"})
      EXPECT_EQ(PrepareZConnection(text)->Properties()->Values("lock_timeout"), bound) << text;
  }
  env->Params = nullptr;
  // No parameters object at all counts like a missing setting.
  EXPECT_EQ(PrepareZConnection("")->Properties()->Values("lock_timeout"), "10");
}

// Every connection asks the user about a server that has not answered for
// as long as the setting says: 30 seconds when it is missing or negative, 0
// for never.
TEST(ConnectionString, PreparedConnectionsBoundTheWaitForAnAnswer) {
  datatest::ScopedRootEnv env;
  TIniParams params;
  const std::pair<std::optional<Integer>, const char*> cases[] = {
      {std::nullopt, "30"}, {1, "1"}, {120, "120"}, {0, "0"}, {-5, "30"}};
  for (const auto& [setting, bound] : cases) {
    SCOPED_TRACE(setting ? std::to_string(*setting) : "missing");
    params.answerTimeout = setting;
    env->Params = static_cast<IrParams*>(&params);
    EXPECT_EQ(PrepareZConnection("Protocol=postgresql-8")->Properties()->Values("answer_timeout"), bound);
  }
  env->Params = nullptr;
  EXPECT_EQ(PrepareZConnection("")->Properties()->Values("answer_timeout"), "30");
}

TEST(ConnectionString, ValueLookups) {
  EXPECT_EQ(ConnectionKeyValue("A=1;B=2", "b", "d"), "2");
  EXPECT_EQ(ConnectionKeyValue("A=1;A=2", "A", "d"), "1");
  // The value starts after the first "=", and later ones belong to it.
  EXPECT_EQ(ConnectionKeyValue("A=1;B=x=y", "B", "d"), "x=y");
  EXPECT_EQ(ConnectionKeyValue(";;;", "A", "d"), "d");
  // A key without "=" has no value, so the default is returned.
  EXPECT_EQ(ConnectionKeyValue("A", "A", "d"), "d");
  EXPECT_EQ(ConnectionKeyValue("''", "A", "d"), "d");
  // A line break separates keys just as ";" does.
  EXPECT_EQ(ConnectionKeyValue("X=1\nA=2", "A", "d"), "2");
  EXPECT_EQ(ConnectionKeyValue(std::string(10000, 'x') + ";A=3", "A", "d"), "3");
}

// A value in double quotes is read whole: ";", line breaks and single
// quotes are its own, a double quote doubled stands for one; an unclosed
// quote, or single quotes around a value, are read as before: up to the
// next ";", every quote dropped.
TEST(ConnectionString, QuotedValuesAreReadWhole) {
  struct Case {
    const char* text;
    const char* password;
    const char* host;
  } cases[] = {
      {"Password=\"a;b'c\"\"d e=f\";Data Source=h", "a;b'c\"d e=f", "h"},
      {"Password='x\"y''z';Data Source=h", "xyz", "h"},
      {"Password=\"a\nb\";Data Source=h", "a\nb", "h"},
      {"Password=\" lead \";Data Source=h", " lead ", "h"},
      {"Password=\"x\"y;Data Source=h", "xy", "h"},
      {"Password=\"open;Data Source=h", "open", "h"},
      {"Password=\"\";Data Source=h", "d", "h"},
      {"Data Source=\";Password=in\";Password=out", "out", ";Password=in"},
  };
  // Data Source is read as well, to see that reading goes on at the right place after the quoted
  // value. In the last case "Password=in" stands inside the quoted Data Source, so it is not a key
  // and the password is "out".
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionKeyValue(c.text, "Password", "d"), c.password) << c.text;
    EXPECT_EQ(ConnectionKeyValue(c.text, "Data Source", "d"), c.host) << c.text;
  }
}

// What the login quotes reads back as it was typed, and plain values stay
// as they are.
TEST(ConnectionString, AQuotedValueReadsBackAsItWas) {
  for (const std::string value : {"a;b'c\"d e=f", "plain", "x=y", "\"", "''", "a\r\nb;", " ", "\"\";\""}) {
    // The key after the password is read too: a quote left open or closed too early would spoil
    // it.
    const std::string text = "User ID=u;Password=" + QuoteConnectionValue(value) + ";Data Source=h";
    EXPECT_EQ(ConnectionKeyValue(text, "Password", "d"), value) << text;
    EXPECT_EQ(ConnectionKeyValue(text, "Data Source", "d"), "h") << text;
  }
  EXPECT_EQ(QuoteConnectionValue("plain"), "plain");
  // The inner quote is doubled and the whole is put in quotes: a"b c becomes "a""b c".
  EXPECT_EQ(QuoteConnectionValue("a\"b c"), "\"a\"\"b c\"");
}

TEST(ConnectionString, ApplyIgnoresWhatIsNoString) {
  std::unique_ptr<TZConnection> c(Create<TZConnection>(nullptr));
  c->SetDatabase("kept");
  // ParseConnectionString would fill in defaults for an empty string, such as "qel" for the
  // database; ApplyConnectionString leaves the connection alone.
  ApplyConnectionString(c.get(), "");
  ApplyConnectionString(c.get(), " ");
  EXPECT_EQ(c->Database(), "kept");
  TComponent plain(nullptr);
  // A component that is no connection, and a null one, are passed over; these calls only have to
  // return without an exception.
  ApplyConnectionString(&plain, "Database=x");
  ApplyConnectionString(nullptr, "Database=x");
  ApplyConnectionString(c.get(), "Database=x");
  EXPECT_EQ(c->Database(), "x");
}

TEST(ConnectionControl, WithoutAConnection) {
  auto* connection = Create<TZConnection>(nullptr);
  auto* control = Create<TZConnectionControl>(connection);
  EXPECT_FALSE(control->Connected());
  EXPECT_EQ(control->DataSetCount(), 0);
  // The control outlives its connection and has to notice that: from here -1 stands for no
  // connection, while 0 above means one without data sets. The transaction calls then do nothing.
  delete connection;
  EXPECT_EQ(control->DataSetCount(), -1);
  EXPECT_FALSE(control->InTransaction());
  control->StartTransaction();
  control->Commit();
  control->Rollback();
  delete control;
}

TEST(Counters, APlainCounterHasNoValues) {
  TQELCounter counter(nullptr);
  try {
    counter.NextValue(0);
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Счетчик не определен");
  }
  // The width of 4 includes the sign, so -5 gives a minus and three digits.
  EXPECT_EQ(CounterText(-5, 4), "-005");
}

TEST(AliasList, BuiltInAliasesFollowTheServerKind) {
  ServerKindKept kept;
  datatest::ScopedRootEnv env;
  for (Integer kind : {1, 3}) {
    ServerKind = kind;
    // A new list puts itself into the environment under three interfaces, and deleting it has to
    // empty all three again, or they would point to a freed object.
    auto* list = Create<TQELAliasList>();
    EXPECT_EQ(env->Aliases.Get(), static_cast<IrAliases*>(list));
    EXPECT_EQ(env->TrnCtrl.Get(), static_cast<IrTrnCtrl*>(list));
    EXPECT_EQ(env->VerCtrl.Get(), static_cast<IrVerCtrl*>(list));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->AliasAt(0)->Name(), "  SETUP  ");
    EXPECT_EQ(list->AliasAt(0)->GetDisplayName(), "Основные настройки");
    // Kind 1 puts "dbo." in front of the prefix; for kind 3 the second alias is left with none.
    EXPECT_EQ(list->AliasAt(0)->ObjectPrefix(), kind == 1 ? "dbo.SETUP_" : "SETUP_");
    EXPECT_EQ(list->AliasAt(1)->Name(), "QEL");
    EXPECT_EQ(list->AliasAt(1)->GetDisplayName(), "Основные данные");
    EXPECT_EQ(list->AliasAt(1)->ObjectPrefix(), kind == 1 ? "dbo." : "");
    EXPECT_FALSE(list->AutoSaveOff());
    delete list;
    EXPECT_FALSE(env->Aliases);
    EXPECT_FALSE(env->TrnCtrl);
    EXPECT_FALSE(env->VerCtrl);
  }
}

// A module that hands its own alias list to what it owns.
class TListModule : public TComponent, public IAliasListRef {
  QEL_CLASS(TListModule, TComponent)
  QEL_INTERFACES

public:
  explicit TListModule(TComponent* owner) : TComponent(owner) {}
  // Hands out the address of a member, so the list lives as long as the module and the caller must
  // not delete it.
  TQELAliasList* GetAliasList() override { return &list; }
  TQELAliasList list;
};

QEL_RTTI(TListModule) {
  c.Implements<IAliasListRef>();
}

TEST(AliasList, GetAliasListPrefersTheOwnersList) {
  datatest::ScopedRootEnv env;
  // Without a component, or with one whose owners offer no list, the current list is returned, and
  // repeated calls give the same one.
  TQELAliasList* shared = GetAliasList(nullptr);
  EXPECT_EQ(GetAliasList(nullptr), shared);
  TComponent orphan(nullptr);
  EXPECT_EQ(GetAliasList(&orphan), shared);
  // Building the module also builds its list, which becomes the current one in place of shared.
  TListModule module(nullptr);
  auto* child = Create<TComponent>(&module);
  EXPECT_EQ(GetAliasList(child), &module.list);
  EXPECT_EQ(GetAliasListRef(&module)->GetAliasList(), &module.list);
  EXPECT_EQ(GetAliasList(nullptr), &module.list);  // now the current list
}

}  // namespace
}  // namespace qel
