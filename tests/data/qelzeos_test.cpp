// The statements of the query data sets for each server kind and call kind,
// read from closed data sets (no server needed).
#include "data/qelzeos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qelzeosdb.h"
#include "data/qeldblistctrls.h"
#include "platform/classes/formtext.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/registry_fixture.h"

namespace qel {
namespace {

class QueryStatements : public ::testing::Test {
protected:
  void SetUp() override {
    alias_ = GetAliasList()->FindAlias("STMT");
    alias_->SetObjectPrefix("dbo.");
    // A connection of the alias's own that is never opened: binding finds
    // it and nothing reaches a server.
    TConnDesc* desc = GlobalConnDescList()->GetOrAddConnDesc("STMT");
    alias_->SetConnDesc(desc);
    connection_.reset(Create<TZConnection>(nullptr));
    connControl_ = Create<TZConnectionControl>(connection_.get());
    connControl_->SetObjectDesc(desc);
  }
  void TearDown() override {
    alias_->SetObjectPrefix("");
    delete connControl_;
    connection_.reset();
    ServerKind = savedKind_;
  }

  // A procedure data set of the alias, with the kinds set first.
  std::unique_ptr<TQELZeosSelectProc> Proc(Integer serverKind, TSelectProcKind procKind, const std::string& call) {
    ServerKind = serverKind;
    alias_->Conn()->SetSelectProcKind(procKind);
    std::unique_ptr<TQELZeosSelectProc> proc(Create<TQELZeosSelectProc>(nullptr));
    proc->SetListID("STMT");
    proc->SetProcExec(call);
    return proc;
  }

  TAliasDesc* alias_ = nullptr;
  std::unique_ptr<TZConnection> connection_;
  TZConnectionControl* connControl_ = nullptr;
  Integer savedKind_ = ServerKind;
};

TEST_F(QueryStatements, ProcedureStatementsByCallKind) {
  struct Case {
    Integer server;
    TSelectProcKind kind;
    const char* call;
    const char* sql;
  };
  const Case cases[] = {
      {dbkMSS, spkExec, "P :ID, NULL, :FILTER, :ORDER", "EXEC dbo.P :ID, NULL, :FILTER, :ORDER"},
      {dbkPGS, spkSelect, "P :ID, NULL, :FILTER, :ORDER", "SELECT * FROM dbo.P(:ID, NULL, :FILTER, :ORDER)"},
      {dbkORA, spkCursor, "P :ID, :FILTER", "SELECT * FROM TABLE(dbo.P(:ID, :FILTER))"},
      // "*" asks for the select form: the star goes, the rest is qualified.
      {dbkMSS, spkExec, "*P :ID", "SELECT * FROM dbo.P(:ID)"},
  };
  for (const Case& c : cases) {
    auto proc = Proc(c.server, c.kind, c.call);
    EXPECT_EQ(DataSetSQL(proc.get()), c.sql) << c.call;
    EXPECT_EQ(proc->ObjectName(), std::string(c.call).substr(0, std::string(c.call).find(' ')));
  }
}

TEST_F(QueryStatements, AStarWithoutPrefixIsTheBareName) {
  alias_->SetObjectPrefix("");
  auto proc = Proc(dbkPGS, spkExec, "*P :ID");
  EXPECT_EQ(DataSetSQL(proc.get()), "SELECT * FROM P(:ID)");
}

TEST_F(QueryStatements, ACursorCallAddsAFilterValue) {
  auto proc = Proc(dbkORA, spkCursor, "P :ID, :FILTER");
  proc->Params()->ParamByName("FILTER")->SetAsString("PRICE > 1");
  proc->BuildStatement();
  EXPECT_EQ(DataSetSQL(proc.get()), "SELECT * FROM TABLE(dbo.P(:ID, :FILTER)) RES where PRICE > 1");
}

TEST_F(QueryStatements, UnfilledParametersBecomeNullIntegers) {
  auto proc = Proc(dbkPGS, spkSelect, "P :A, :B");
  ASSERT_EQ(proc->Params()->Count(), 2);
  EXPECT_EQ(proc->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_TRUE(proc->Params()->Items(0)->IsNull());
}

TEST_F(QueryStatements, UnknownKindsLeaveTheStatement) {
  auto proc = Proc(dbkPGS, spkCall, "P :A");
  EXPECT_EQ(DataSetSQL(proc.get()), "");
  EXPECT_EQ(proc->ListID(), "STMT");
  std::unique_ptr<TQELZeosSelectProc> unbound(Create<TQELZeosSelectProc>(nullptr));
  unbound->SetProcExec("P :A");
  EXPECT_EQ(DataSetSQL(unbound.get()), "");
  EXPECT_EQ(unbound->ListID(), " ");
}

TEST_F(QueryStatements, TableStatements) {
  ServerKind = dbkMSS;
  std::unique_ptr<TQELZeosTLocation> table(Create<TQELZeosTLocation>(nullptr));
  table->SetListID("STMT");
  table->SetIndexFieldNames("NAME;ID asc");
  table->SetTableName("T");
  EXPECT_EQ(DataSetSQL(table.get()), "SELECT * FROM dbo.T WITH (NOLOCK) ORDER BY NAME,ID");
  table->SetReadOnly(false);
  EXPECT_TRUE(table->ReadOnly());
}

TEST_F(QueryStatements, ExecNamesOnPostgreSQL) {
  std::unique_ptr<TDBDescList> lists(Create<TDBDescList>());
  ASSERT_EQ(DefaultDescList, lists.get());
  TDBListDesc* list = lists->GetOrAddList("EXECS");
  list->SetAliasID("STMT");
  struct Case {
    const char* exec;
    const char* sql;
  };
  const Case cases[] = {
      {"Q", "SELECT * FROM Q(:ID, :FILTER, :ORDER)"},
      {"A?B", "SELECT A(:ID, :FILTER) ; SELECT * FROM B"},
      {"A/B", "SELECT A(:ID) ; SELECT * FROM B"},
  };
  for (const Case& c : cases) {
    list->SetExecName(c.exec);
    auto proc = Proc(dbkPGS, spkExec, "P :ID, :FILTER, :ORDER");
    proc->SetListID("EXECS");
    proc->BuildStatement();
    EXPECT_EQ(DataSetSQL(proc.get()), c.sql) << c.exec;
  }
}

TEST_F(QueryStatements, CursorCallsOfTemporaryTablesAndOfTheListQEL) {
  std::unique_ptr<TDBDescList> lists(Create<TDBDescList>());
  ASSERT_EQ(DefaultDescList, lists.get());
  // A list that fills a temporary table is called, not selected from.
  TDBListDesc* temp = lists->GetOrAddList("TEMPS");
  temp->SetAliasID("STMT");
  temp->SetTempTableNames("TMP_GOODS");
  auto proc = Proc(dbkORA, spkCursor, "P :ID, :FILTER");
  proc->SetListID("TEMPS");
  proc->Params()->ParamByName("FILTER")->SetAsString("PRICE > 1");
  proc->BuildStatement();
  EXPECT_EQ(DataSetSQL(proc.get()), "CALL dbo.P(:ID, :FILTER)");
  // The list "QEL" calls the table of the registry's list of that name.
  TDBListDesc* qel = lists->GetOrAddList("QEL");
  qel->SetAliasID("STMT");
  TDBListDesc* named = lists->GetOrAddList("dbo.P");
  named->SetTableName("P_TABLE");
  auto qelProc = Proc(dbkORA, spkCursor, "P :ID");
  qelProc->SetListID("QEL");
  qelProc->BuildStatement();
  EXPECT_EQ(DataSetSQL(qelProc.get()), "SELECT * FROM TABLE(P_TABLE(:ID))");
}

TEST(ListDataSetFormText, SettingsOfTheListControlAreReadAsTheDataSetsOwn) {
  std::unique_ptr<TQELZeosSPList> list(Create<TQELZeosSPList>(nullptr));
  ReadComponentFromText(
      "object GoodsQ: TQELZeosSPList\n"
      "  LinkBase = lbLinkID\n"
      "  LinkID = ' Источник '\n"
      "  AssignTitles = False\n"
      "  SubList = True\n"
      "  UniqueKeyFields = 'ID'\n"
      "end\n",
      list.get());
  TQELZeosControl* control = list->ListControl();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->LinkBase(), lbLinkID);
  EXPECT_EQ(control->LinkID(), "Источник");
  EXPECT_FALSE(control->AssignTitles());
  EXPECT_TRUE(control->SubList());
  EXPECT_EQ(list->UniqueKeyFields(), "ID");

  // A name neither the data set nor its control publishes is still an error.
  std::unique_ptr<TQELZeosSPList> other(Create<TQELZeosSPList>(nullptr));
  EXPECT_THROW(ReadComponentFromText("object OtherQ: TQELZeosSPList\n  NoSuchSetting = 1\nend\n", other.get()),
               Exception);
}

// A list data set finds a record again by its stated unique key, else by the
// list's primary fields, else by the longest key the links into the list
// look up by, else by ID.
class ListDataSetKeys : public datatest::RegistryTest {};

TEST_F(ListDataSetKeys, TheKeyComesFromTheListOrTheLinksIntoIt) {
  auto lists = datatest::OwnTable({{"ROOTID", ftString, 40}, {"PRIMARYFIELDS", ftString, 40}});
  AddRow(lists.get(), {{"ROOTID", Variant("GROUPS")}});
  AddRow(lists.get(), {{"ROOTID", Variant("UNITS")}, {"PRIMARYFIELDS", Variant("CODE")}});
  AddRow(lists.get(), {{"ROOTID", Variant("PLAIN")}});
  AddRow(lists.get(), {{"ROOTID", Variant("GOODS")}});
  Registry()->LoadListsFrom(lists.get());
  auto fields = FieldTable({{"LISTFIELDNAME", ftString, 40}});
  AddRow(fields.get(), {{"ROOTID", Variant("GOODS")}, {"FIELDNAME", Variant("GROUPID")},
                        {"LINKLISTID", Variant("GROUPS")}, {"LISTFIELDNAME", Variant("ROOTID")}});
  AddRow(fields.get(), {{"ROOTID", Variant("GOODS")}, {"FIELDNAME", Variant("SUBGROUP")},
                        {"LINKLISTID", Variant("GROUPS")}, {"LISTFIELDNAME", Variant("GROUPCODE")}});
  AddRow(fields.get(), {{"ROOTID", Variant("GOODS")}, {"FIELDNAME", Variant("UNITID")},
                        {"LINKLISTID", Variant("UNITS")}, {"LISTFIELDNAME", Variant("ROOTID")}});
  Registry()->LoadPropsFrom(fields.get());
  Registry()->UpdateLinks();
  struct Case {
    const char* list;
    const char* uniqueKeyFields;
    const char* expected;
  };
  const Case cases[] = {
      {"GROUPS", "", "GROUPCODE"},    // the longest of the links' keys
      {"UNITS", "", "CODE"},          // the primary fields before the links
      {"PLAIN", "", "ID"},            // neither
      {"GROUPS", "NAME", "NAME"},     // stated on the data set
  };
  for (const Case& c : cases) {
    std::unique_ptr<TQELZeosSPList> data(Create<TQELZeosSPList>(nullptr));
    // Bound to the list alone: no connection is looked for.
    data->ListControl()->SetObjectDescByName(c.list);
    data->SetUniqueKeyFields(c.uniqueKeyFields);
    EXPECT_EQ(data->GetUniqueKeyFields(), c.expected) << c.list;
  }
}

}  // namespace
}  // namespace qel
