// The query data sets against the server: a list opened through its
// procedure, saved through its insert, modify and delete routines inside the
// connection descriptor's transaction, found again by its key.
#include "data/qelzeos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblists.h"
#include "data/qellookup.h"
#include "data/qelzeosdb.h"
#include "platform/classes/component.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zupdatesql.h"
#include "tests/data/datapg.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// The debug lines of the data set GoodsQ (lookups write their own).
std::vector<std::string> debugLines;
// SetUp hangs this on DebugProc. The needle has a space before the name and a dot after it, so
// "before GoodsQ.DoBeforeOpen" is kept while a line of "GoodsQ2." is not.
void KeepDebugLine(const std::string& text) {
  if (text.find(" GoodsQ.") != std::string::npos) debugLines.push_back(text);
}

// The goods as the test database starts with them.
const char* const kGoodsRows =
    "DELETE FROM goods; INSERT INTO goods VALUES "
    "(1, 'Чай чёрный', 55.00, 1, '2024-03-05'), (2, 'Кофе молотый', 320.50, 1, '2024-03-06'), "
    "(3, 'Сахар', 80.00, 2, '2024-03-07'), (4, 'Мёд липовый', 450.00, 3, NULL)";

// A query on the test connection, opened.
std::unique_ptr<TZQuery> OpenQuery(TZConnection* connection, const std::string& sql) {
  // Created without an owner, so the returned unique_ptr alone frees the query.
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  query->Open();
  return query;
}

// The test database's aliases and lists, loaded as the settings loader
// loads them, and its connection bound to the aliases' connection
// descriptor, as the first list data set of the program finds it.
// The last lines of the day's log, where the server's whole texts go.
std::string ReadLogTail() {
  std::ifstream in(LogFileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // Only the last 20000 bytes are kept: a log of 25000 bytes is returned from offset 5000. The cut
  // may fall inside a UTF-8 character, which does not matter to callers that search for ASCII
  // names.
  return all.size() > 20000 ? all.substr(all.size() - 20000) : all;
}

// Gives each test fresh goods rows, a registry of its own and an owner for its data sets.
// ServerKind, DefaultDescList and DebugProc are globals, so whatever SetUp changes in them has to
// be put back in TearDown.
class QueryServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    // The base SetUp reports a skip or a fatal failure by state, not by an exception, so it has to
    // be asked. After this return registry_ stays null, which tells TearDown that there is nothing
    // to undo.
    if (IsSkipped() || HasFatalFailure()) return;
    datapg::Exec(kGoodsRows);
    // The next number handed out is therefore 101, which ANewRecordTakesTheDefaults relies on.
    datapg::Exec("UPDATE counters SET value = 100 WHERE id = 0");
    ServerKind = dbkPGS;
    connection_ = GetZConnection(datapg::ConnectionString());
    TQELAliasList* aliases = GetAliasList();
    // The alias list may already be loaded from an earlier test, so it is filled once. The
    // temporary query lives until the end of the statement, long enough for LoadFrom to read its
    // rows.
    if (!aliases->Loaded()) aliases->LoadFrom(OpenQuery(connection_, "select * from aliases").get(), false);
    TAliasDesc* alias = aliases->FindAlias("QEL");
    TConnControl* control = GetConnControlOf(connection_);
    // A control already on the connection is reused, so repeated set-ups on the same connection do
    // not stack a second one.
    if (!control) control = Create<TZConnectionControl>(connection_);
    control->SetObjectDesc(alias->ConnDesc());
    RegisterListDescClasses();
    // The default list is saved and cleared before GetDescList is called, then pointed at the
    // lists of this test's registry. Saving it later would lose the pointer that TearDown puts
    // back.
    savedDefault_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    // Lists are loaded before the rows of their fields, and links are resolved last, because a
    // link joins a field of one list to another list and needs both ends present.
    registry_->LoadListsFrom(OpenQuery(connection_, "select * from setup_lists_v").get());
    registry_->LoadPropsFrom(OpenQuery(connection_, "select * from setup_listfld_v").get());
    registry_->UpdateLinks();
    RootEnv->SetDataSets(Create<TDataSetFactory>());
    owner_.reset(Create<TComponent>(nullptr));
    savedDebug_ = DebugProc;
    DebugProc = KeepDebugLine;
    debugLines.clear();
  }
  // The order matters: the debug sink goes back first, so closing the data sets adds no lines;
  // owner_ then frees the data sets while the descriptors they are bound to still exist; the
  // registry goes after them, and the default pointer last. After an early return from SetUp only
  // ServerKind is restored.
  void TearDown() override {
    if (registry_) {
      DebugProc = savedDebug_;
      owner_.reset();
      delete registry_;
      DefaultDescList = savedDefault_;
    }
    ServerKind = savedKind_;
    pgtest::PgTest::TearDown();
  }

  // As the factory's list road makes it: kind, name, list, parameter text.
  TQELZeosSPList* GoodsList(const std::string& name = "GoodsQ") {
    auto* list = Create<TQELZeosSPList>(owner_.get());
    list->SetName(name);
    list->SetListID("GOODS");
    // The second argument is a literal NULL, so only ID, FILTER and ORDER exist as parameters that
    // can be set by name.
    list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
    list->SetUniqueKeyFields("ID");
    return list;
  }

  // What a second connection sees.
  Variant Scalar(const std::string& sql) {
    // The second connection is made on first use and kept for the rest of the test. PostgreSQL
    // shows it committed rows only, so a value read here proves that the list's transaction was
    // committed and not merely sent. An empty result comes back as Null.
    if (!second_) {
      second_ = PrepareZConnection(datapg::ConnectionString());
      second_->Connect();
    }
    auto query = OpenQuery(second_.get(), sql);
    return query->IsEmpty() ? Variant::Null() : query->Fields()->Fields(0)->AsVariant();
  }

  // Obtained from GetZConnection and not freed by the fixture, unlike second_, which the fixture
  // owns.
  TZConnection* connection_ = nullptr;
  std::unique_ptr<TZConnection> second_;
  // Owned: TearDown deletes it, and null means SetUp stopped early.
  TQELDescList* registry_ = nullptr;
  TDBDescList* savedDefault_ = nullptr;
  std::unique_ptr<TComponent> owner_;
  TDebugProc savedDebug_ = nullptr;
  // Read when the fixture object is constructed, thus before SetUp changes the global.
  Integer savedKind_ = ServerKind;
  datatest::ScopedRootEnv env_;
};

TEST_F(QueryServer, AListOpensThroughItsProcedureAndLogsTheStatement) {
  TQELZeosSPList* list = GoodsList();
  const std::string sql = "SELECT * FROM sp_goods(:ID, NULL, :FILTER, :ORDER)";
  // The statement is already built on the closed list, from the list's ID and the parameter text.
  EXPECT_EQ(DataSetSQL(list), sql);
  EXPECT_EQ(list->ListID(), "GOODS");
  list->Open();
  // Nobody gave the list a connection: it reached this one through its alias's connection
  // descriptor.
  EXPECT_EQ(list->Connection(), connection_);
  EXPECT_EQ(list->RecordCount(), 4);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "Чай чёрный");
  // One opening writes two lines: the bare statement first, then the same statement with its
  // duration.
  ASSERT_EQ(debugLines.size(), 2u);
  EXPECT_EQ(debugLines[0], "before GoodsQ.DoBeforeOpen: " + sql);
  // rfind with position 0 is a starts-with check; the measured time after the prefix varies, so
  // only the closing bracket is checked beyond it.
  EXPECT_EQ(debugLines[1].rfind("before GoodsQ.DoBeforeOpen: " + sql + "( duration = ", 0), 0u);
  EXPECT_EQ(debugLines[1].back(), ')');
  // Unfilled parameters went as null integers: every row came.
  EXPECT_EQ(list->Params()->ParamByName("ID")->DataType(), ftInteger);
  // The second data set of the alias takes the connection the first found.
  TQELZeosSPList* second = GoodsList("GoodsQ2");
  second->Open();
  EXPECT_EQ(second->Connection(), connection_);
}

TEST_F(QueryServer, FieldsCarryTheirDescriptors) {
  InstallProgramFormatSettings();
  TQELZeosSPList* list = GoodsList();
  list->Open();
  TListControl* control = list->ListControl();
  for (const char* name : {"ID", "NAME", "PRICE", "GROUPID", "DOCDATE", "GROUPNAME"}) {
    TField* field = list->FindField(name);
    ASSERT_NE(field, nullptr) << name;
    ASSERT_NE(PropControlOf(field), nullptr) << name;
    // The pointers are compared, so the field must carry the registry's own descriptor and not an
    // equal copy.
    EXPECT_EQ(GetPropDescOf(field), control->ListDesc()->FindPropDesc(name)) << name;
    EXPECT_EQ(control->FindFieldOrProp(name), field);
  }
  EXPECT_EQ(list->FieldByName("NAME")->Tag(), 2);
  EXPECT_EQ(list->FieldByName("DOCDATE")->Tag(), 5);
  EXPECT_TRUE(list->FieldByName("NAME")->Required());
  EXPECT_EQ(list->FieldByName("NAME")->DisplayLabel(), "Наименование");
  EXPECT_EQ(list->FieldByName("NAME")->DisplayWidth(), 30);
  // Index counts from zero, so PRICE, the third column, has 2.
  EXPECT_EQ(list->FieldByName("PRICE")->Index(), 2);
  EXPECT_EQ(GetStrPropByName(list->FieldByName("PRICE"), "DisplayFormat"), ",0.00");
  EXPECT_EQ(list->FieldByName("ID")->ClassName(), "TQELIntegerField");
  // The group's name through the lookup data set of GROUPS.
  TField* groupName = list->FieldByName("GROUPNAME");
  EXPECT_EQ(groupName->FieldKind(), fkLookup);
  EXPECT_EQ(groupName->AsString(), "Напитки");
  // Goods 1 is in group 1 and goods 4 in group 3, so the lookup text has to change when the list
  // moves, not just when it opens.
  list->Last();
  EXPECT_EQ(groupName->AsString(), "Сладости");
  try {
    control->FieldByNameOrError("NOPE");
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.Message()), "GoodsQ : Поле/свойство 'NOPE' не найдено");
  }
}

TEST_F(QueryServer, ANewRecordTakesTheDefaults) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Append();
  // SetUp left the counter at 100, and Append took the next value without the test setting ID.
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 101);
  EXPECT_EQ(list->FieldByName("GROUPID")->AsInteger(), 1);
  EXPECT_EQ(list->FieldByName("DOCDATE")->AsDateTime(), GetQELDefaultDate());
  // NAME is a required field that Append does not fill, so it must be set before Post.
  list->FieldByName("NAME")->SetAsString("Соль");
  list->Post();
  EXPECT_EQ(VarToStr(Scalar("SELECT name FROM goods WHERE id = 101")), "Соль");
}

TEST_F(QueryServer, ASelectedConditionGoesIntoTheFilter) {
  // The condition is added to the descriptor before the list opens, since the opening is what
  // carries it into the parameter.
  GetDescList()->FindListDesc("GOODS")->AddPresetCondition("PRICE > 100", "Дорогие");
  TQELZeosSPList* list = GoodsList();
  list->Open();
  // Of the prices 55, 320.50, 80 and 450 two are above 100. The server did the filtering, so the
  // data set's own filter must stay off.
  EXPECT_EQ(list->RecordCount(), 2);
  EXPECT_EQ(list->Params()->ParamByName("FILTER")->AsString(), "PRICE > 100");
  EXPECT_FALSE(list->Filtered());
}

TEST_F(QueryServer, WithoutAFilterParameterTheConditionFiltersTheRows) {
  GetDescList()->FindListDesc("GOODS")->AddPresetCondition("PRICE > 100", "Дорогие");
  TQELZeosSPList* list = GoodsList();
  // With NULL in the place of :FILTER the condition has no parameter to travel in, so the list has
  // to filter the fetched rows itself.
  list->SPExec()->SetParams(":ID, NULL, NULL, NULL");
  list->Open();
  EXPECT_TRUE(list->Filtered());
  EXPECT_EQ(list->Filter(), "PRICE > 100");
  int rows = 0;
  // Counted by walking the rows, so the result is what navigation shows under the filter: goods 2
  // and 4.
  for (list->First(); !list->Eof(); list->Next()) ++rows;
  EXPECT_EQ(rows, 2);
}

TEST_F(QueryServer, ADeclaredFieldIsCalculatedAndShowsItsDefault) {
  // The field exists through its descriptor alone, so the descriptor has to be complete before the
  // list opens and creates its fields.
  TPropDesc* extra = FindOrAddPropDesc(GetDescList()->FindListDesc("GOODS")->Owner(), "EXTRA");
  extra->SetParamName("=N10");
  extra->SetDefaultValue("7");
  TQELZeosSPList* list = GoodsList();
  list->Open();
  TField* field = list->FieldByName("EXTRA");
  EXPECT_EQ(field->FieldKind(), fkCalculated);
  EXPECT_EQ(field->DisplayText(), "7");
}

TEST_F(QueryServer, ACopiedRecordIncrementsItsNumberedText) {
  TPropDesc* name = GetDescList()->FindListDesc("GOODS")->FindPropDesc("NAME");
  // This setting makes a copied record take the next number in the text; it is set before the list
  // opens.
  name->SetParamName("INC");
  name->SetCustomField(false);
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Edit();
  list->FieldByName("NAME")->SetAsString("0099");
  list->Post();
  // The copy is left as an unsaved record, which is why Cancel follows before the next Edit.
  list->ListControl()->CopyRecordTo(true);
  // The number is raised as text of fixed width: 0099 carries over to 0100 and keeps its leading
  // zero.
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "0100");
  list->Cancel();
  list->Edit();
  list->FieldByName("NAME")->SetAsString("ABC");
  // Plain assignment leaves the text alone; the increment belongs to copying.
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "ABC");
  list->Cancel();
}

TEST_F(QueryServer, AFilterValueReachesTheProcedureAsText) {
  TQELZeosSPList* list = GoodsList();
  // The parameter can be filled before Open because building the statement has already created it.
  list->Params()->ParamByName("FILTER")->SetAsString("PRICE > 100");
  list->Open();
  EXPECT_EQ(list->RecordCount(), 2);
  list->Close();
  // The value went as a parameter, so the statement kept after closing still has the placeholder
  // and not the condition.
  EXPECT_EQ(DataSetSQL(list), "SELECT * FROM sp_goods(:ID, NULL, :FILTER, :ORDER)");
}

TEST_F(QueryServer, AFixedDatabaseKeepsItsOwnConnection) {
  std::unique_ptr<TZConnection> own = PrepareZConnection(datapg::ConnectionString());
  auto* list = Create<TQELZeosSPList>(owner_.get());
  // The connection and the option are set before the list ID and the opening, where a list would
  // otherwise take its alias's connection.
  list->SetConnection(own.get());
  list->ListControl()->SetOptions(TQELDataSetControlOptions{dcoFixedDatabaseName});
  list->SetListID("GOODS");
  list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
  list->Open();
  EXPECT_EQ(list->Connection(), own.get());
  EXPECT_EQ(list->RecordCount(), 4);
  // The connection is a local that dies at the end of the test, while the list lives on in owner_
  // until TearDown, so the list is closed first.
  list->Close();
}

TEST_F(QueryServer, InsertEditAndDeleteRunTheListsRoutines) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Append();
  list->FieldByName("ID")->SetAsInteger(10);
  list->FieldByName("NAME")->SetAsString("Соль");
  list->FieldByName("PRICE")->SetAsFloat(12.5);
  list->FieldByName("GROUPID")->SetAsInteger(1);
  list->Post();
  // Post ends the transaction it saves in, so the connection is free again as soon as Post
  // returns.
  EXPECT_FALSE(connection_->InTransaction());
  EXPECT_EQ(VarToStr(Scalar("SELECT name FROM goods WHERE id = 10")), "Соль");
  EXPECT_EQ(VarToStr(Scalar("SELECT price FROM goods WHERE id = 10")), "12.5");
  ASSERT_NE(list->UpdateObject(), nullptr);
  EXPECT_EQ(Trim(list->UpdateObject()->InsertSQL()->Text()),
            "select * from goods_i(:ID, :NAME, :PRICE, :GROUPID, :DOCDATE)");
  // The modify routine is addressed by :OLD_ID, the key as it was before the edit, while the
  // insert routine takes the new :ID.
  EXPECT_EQ(Trim(list->UpdateObject()->ModifySQL()->Text()),
            "select * from goods_u(:OLD_ID, :NAME, :PRICE, :GROUPID, :DOCDATE)");

  ASSERT_TRUE(list->Locate("ID", 2, {}));
  list->Edit();
  list->FieldByName("NAME")->SetAsString("Кофе в зёрнах");
  list->Post();
  EXPECT_EQ(VarToStr(Scalar("SELECT name FROM goods WHERE id = 2")), "Кофе в зёрнах");

  ASSERT_TRUE(list->Locate("ID", 1, {}));
  list->Delete();
  EXPECT_TRUE(VarIsNull(Scalar("SELECT name FROM goods WHERE id = 1")));
  // Four rows, one inserted and one deleted, make four again; the list keeps the count without
  // being reopened.
  EXPECT_EQ(list->RecordCount(), 4);
  EXPECT_FALSE(connection_->InTransaction());
}

TEST_F(QueryServer, AFailedPostKeepsTheRecordAndTheConnection) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Append();
  list->FieldByName("ID")->SetAsInteger(11);
  list->FieldByName("NAME")->SetAsString("Мёд");
  list->FieldByName("PRICE")->SetAsFloat(-1);
  try {
    list->Post();
    FAIL() << "a negative price was saved";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.Message()).find("Цена не может быть отрицательной"), std::string::npos);
  }
  // The record is still being inserted with its values in place, so the user can correct it and
  // post again.
  EXPECT_EQ(list->State(), dsInsert);
  // The same connection answers the next statement.
  std::unique_ptr<TZQuery> probe(Create<TZQuery>(nullptr));
  probe->SetConnection(connection_);
  probe->SQL()->SetText("SELECT count(*) FROM goods");
  probe->Open();
  // PostgreSQL refuses every further statement in a failed transaction until it is rolled back, so
  // an answer here shows that the rollback was done. The count is 4 because the refused row was
  // not stored.
  EXPECT_EQ(probe->Fields()->Fields(0)->AsInteger(), 4);
  probe->Close();
  // Only the price is corrected; ID and NAME are those entered before the failure.
  list->FieldByName("PRICE")->SetAsFloat(7);
  list->Post();
  EXPECT_FALSE(connection_->InTransaction());
  EXPECT_EQ(Scalar("SELECT count(*) FROM goods WHERE id = 11").AsInteger(), 1);
}

// A failure of the server reaches the user led by what failed and in
// Russian; the names of the server's routines and constraints are not in
// it but in the log, with the server's whole text.
TEST_F(QueryServer, ServerFailuresAreLedByWhatFailedAndLoggedWhole) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  // Runs the action and returns the message of its failure. Just EZDatabaseError is caught, so an
  // exception of another type fails the test. Both returns spell out std::string because a
  // lambda's return type is deduced and must agree.
  auto failure = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const EZDatabaseError& error) {
      EXPECT_TRUE(error.Framed);
      return std::string(error.Message());
    }
    ADD_FAILURE() << "nothing raised";
    return std::string();
  };
  struct Case {
    const char* what;
    Integer id;
    const char* name;  // null: none
    double price;
    const char* box;
    const char* logged;  // what the log has of the server's text
  };
  // The row with no name stands last because it clears the Required flag on the open list's NAME
  // field, and the earlier rows should run with the flag as it was.
  const Case cases[] = {
      {"a key that is taken", 1, "Дубль", 5, "Не удалось сохранить строку списка «Товары»\r\nЗапись с таким значением уже есть.",
       "goods_pkey"},
      {"the routine's own refusal", 12, "Мёд", -1,
       "Не удалось сохранить строку списка «Товары»\r\nЦена не может быть отрицательной", "goods_i"},
      {"a required column left empty", 13, nullptr, 5,
       "Не удалось сохранить строку списка «Товары»\r\nНе заполнено обязательное поле «name».", "goods_i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->Append();
    list->FieldByName("ID")->SetAsInteger(c.id);
    // The list's own check comes first: without it the server's speaks.
    if (c.name) list->FieldByName("NAME")->SetAsString(c.name);
    else list->FieldByName("NAME")->SetRequired(false);
    list->FieldByName("PRICE")->SetAsFloat(c.price);
    EXPECT_EQ(failure([&] { list->Post(); }), c.box);
    // Drops the refused record, so the next case starts from a new one.
    list->Cancel();
    const std::string log = FileExists(LogFileName) ? ReadLogTail() : std::string();
    EXPECT_NE(log.find(c.logged), std::string::npos) << "not in the log: " << c.logged;
  }
  // A list whose routine the server does not know.
  list->Close();
  // The list's description now names a routine that is absent from the database. The name is put
  // back before the message is checked.
  datapg::Exec("ALTER FUNCTION sp_goods(integer, integer, text, text) RENAME TO sp_goods_away");
  const std::string opening = failure([&] { list->Open(); });
  datapg::Exec("ALTER FUNCTION sp_goods_away(integer, integer, text, text) RENAME TO sp_goods");
  EXPECT_EQ(opening,
            "Не удалось открыть список «Товары»\r\n"
            "Сервер БД не принял запрос: описание списка не совпадает с базой данных.");
  EXPECT_EQ(opening.find("sp_goods"), std::string::npos);
  // The routine back, the list opens at once.
  list->Open();
  EXPECT_EQ(list->RecordCount(), 4);
}

TEST_F(QueryServer, ARollbackOfAllReadsAnUpdatedListAgainKeepingItsRecord) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  ASSERT_TRUE(list->Locate("ID", 3, {}));
  list->Edit();
  list->FieldByName("NAME")->SetAsString("Сахар-песок");
  list->Post();
  EXPECT_TRUE(list->ListControl()->GetUpdated());
  // The price changes without the list knowing, so the 81 expected below can come only from
  // reading the rows again.
  datapg::Exec("UPDATE goods SET price = 81 WHERE id = 3");
  // The saved name is already committed and is not undone; the effect checked here is that a list
  // marked as updated is read again, returns to goods 3 and loses its mark.
  GetAliasList()->RollbackAll();
  EXPECT_TRUE(list->Active());
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(list->FieldByName("PRICE")->AsFloat(), 81);
  EXPECT_FALSE(list->ListControl()->GetUpdated());
}

TEST_F(QueryServer, LocateAndRefreshKeepTheRecord) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  // Starting from the last row means that the search for goods 3 has to look behind the current
  // record too.
  list->Last();
  EXPECT_TRUE(list->Locate("ID", 3, {}));
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 3);
  EXPECT_FALSE(list->Locate("ID", 99, {}));
  // A failed Locate does not keep the place: the list stood on goods 3 and is now on the first
  // row.
  EXPECT_EQ(list->RecNo(), 1);
  EXPECT_FALSE(list->Locate("ID", Variant::Null(), {}));

  ASSERT_TRUE(list->Locate("ID", 2, {}));
  datapg::Exec("UPDATE goods SET name = 'Какао' WHERE id = 2");
  list->RefreshRows();
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "Какао");

  // A key of two fields whose second changed: found again by the first.
  list->SetUniqueKeyFields("ID;NAME");
  datapg::Exec("UPDATE goods SET name = 'Какао-порошок' WHERE id = 2");
  // The remembered key is 2 with 'Какао', which no row has any more. RefreshRows then tries ID
  // alone and finds goods 2, a second attempt that the library's Refresh does not make.
  list->RefreshRows();
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(QueryServer, TheLibrarysRefreshOfAKeyedListKeepsTheRecordsKey) {
  // Goods 1 is deleted on the server while the list stands on goods 3 (the
  // third row): by key it stays on 3, by position it would move to 4.
  struct Case {
    const char* keyFields;
    const char* serverChange;
    int expectedID;
  };
  const Case cases[] = {
      {"ID", "DELETE FROM goods WHERE id = 1", 3},
      {"", "DELETE FROM goods WHERE id = 1", 4},  // no key: the library keeps the position
      {"ID", "DELETE FROM goods WHERE id = 3", 1},  // the key is gone: the first record
      {"ID;NAME", "UPDATE goods SET name = 'Рафинад' WHERE id = 3", 1},  // no retry by the first field
  };
  for (const Case& c : cases) {
    // Each case changes or deletes rows, so the goods are reset before the next list opens.
    datapg::Exec(kGoodsRows);
    TQELZeosSPList* list = GoodsList();
    list->SetUniqueKeyFields(c.keyFields);
    list->Open();
    ASSERT_TRUE(list->Locate("ID", 3, {}));
    datapg::Exec(c.serverChange);
    list->Refresh();
    EXPECT_EQ(list->FieldByName("ID")->AsInteger(), c.expectedID) << c.keyFields << " / " << c.serverChange;
    // Each pass drops its list, so none from an earlier case stays open over rows that the next
    // pass resets.
    delete list;
  }
}

TEST_F(QueryServer, PartialTextKeys) {
  TQELZeosSPList* list = GoodsList();
  list->SetUniqueKeyFields("NAME");
  list->Open();
  // With loPartialKey a beginning is enough: "Сах" finds "Сахар", goods 3.
  EXPECT_TRUE(list->Locate("NAME", "Сах", TLocateOptions{loPartialKey}));
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 3);
}

TEST_F(QueryServer, ATableOfAnAliasReadsItsQualifiedView) {
  auto* table = Create<TQELZeosTLocation>(owner_.get());
  table->SetListID("DOCS");
  // The index text is turned into SQL: the semicolon becomes a comma and ASC, the default order,
  // is left out.
  table->SetIndexFieldNames("NAME;ID ASC");
  table->SetTableName("goods");
  EXPECT_EQ(DataSetSQL(table), "SELECT * FROM docs_goods ORDER BY NAME,ID");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 4);
  // In order of name "Кофе молотый" comes before "Мёд", "Сахар" and "Чай", so the first row shows
  // that the ordering reached the server.
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Кофе молотый");
  EXPECT_FALSE(table->CanModify());
}

// The factory's location is the table object the report keys copy into: it
// is named through IDataSetControl and takes new records, while the rows it
// read stay as they are. A table of the other kind takes none.
TEST_F(QueryServer, TheFactorysLocationAppendsButChangesNoRowItRead) {
  TDataSet* made = RootEnv->DataSets->CreateDataSet(dskLocation, owner_.get());
  auto* table = dynamic_cast<TQELZeosTLocation*>(made);
  ASSERT_NE(table, nullptr);
  table->SetListID("QEL");
  TIntfRef<IDataSetControl> control = IntfOf<IDataSetControl>(made);
  ASSERT_TRUE(control);
  control->SetObjectName("goods");
  EXPECT_EQ(control->GetObjectName(), "goods");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 4);
  // Rows read from the server can be neither edited nor deleted here, though Append works on the
  // same open table.
  EXPECT_THROW(table->Edit(), EDatabaseError);
  EXPECT_THROW(table->Delete(), EDatabaseError);
  table->Append();
  table->FieldByName("ID")->SetAsInteger(5);
  table->FieldByName("NAME")->SetAsString("Соль");
  table->Post();
  // PRICE was never set and must arrive as NULL, which coalesce turns into the "-" after the
  // slash.
  EXPECT_EQ(Scalar("select name || '/' || coalesce(price::text, '-') from goods where id = 5").AsString(),
            "Соль/-");
  table->Append();
  // ID 1 is taken, so the server refuses the row; Cancel then takes the table out of the
  // unfinished insert.
  table->FieldByName("ID")->SetAsInteger(1);
  table->FieldByName("NAME")->SetAsString("Дубль");
  EXPECT_THROW(table->Post(), EDatabaseError);
  table->Cancel();

  auto* plain = dynamic_cast<TQELZeosTLocation*>(RootEnv->DataSets->CreateDataSet(dskTable, owner_.get()));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->AppendRecords());
  EXPECT_FALSE(plain->CanModify());
}

TEST_F(QueryServer, OracleBlobsGoThroughTheTemporaryTables) {
  datapg::Exec("DELETE FROM textstemp; DELETE FROM imagestemp");
  auto* query = Create<TQELZeosQLocation>(owner_.get());
  query->SetName("Blobs");
  query->SetListID("QEL");
  SetDataSetSQL(query, "EXEC p :7, :TEXT, :9");
  query->Params()->ParamByName("7")->SetAsMemo("семь");
  query->Params()->ParamByName("TEXT")->SetAsMemo("текст");
  // The length is passed because the data has a zero byte in the middle, at which a plain C string
  // would end after one byte. The length check below expects all 3.
  query->Params()->ParamByName("9")->SetAsBlob(std::string("\x01\x00\x02", 3));
  // The kind is switched to Oracle only around PrepareQuery: the branch for that server runs,
  // while the statements it sends go to the PostgreSQL test database.
  ServerKind = dbkORA;
  query->PrepareQuery();
  ServerKind = dbkPGS;
  // A parameter named by a number is stored under that number, so "7" has typeid 7; a name that is
  // no number, such as TEXT, goes under 0.
  EXPECT_EQ(VarToStr(Scalar("SELECT string_agg(typeid || '=' || data, ',' ORDER BY typeid) FROM textstemp")),
            "0=текст,7=семь");
  EXPECT_EQ(VarToStr(Scalar("SELECT length(data) FROM imagestemp WHERE typeid = 9")), "3");
  // Once their contents are in the temporary tables the parameters are emptied, so the values are
  // not sent a second time with the statement.
  for (const char* name : {"7", "TEXT", "9"}) EXPECT_TRUE(query->Params()->ParamByName(name)->IsNull()) << name;
}

TEST_F(QueryServer, OracleTailsDoNotAccumulate) {
  TQELZeosSPList* list = GoodsList();
  list->SetUniqueKeyFields("UID");
  list->Params()->ParamByName("FILTER")->SetAsString("PRICE > 100");
  ServerKind = dbkORA;
  // Opened twice, because a condition appended to the kept statement would show only at the second
  // opening. Whether the server accepts the Oracle form does not matter: the debug lines are what
  // is checked.
  for (int open = 0; open < 2; ++open) {
    try {
      list->Open();
    } catch (const Exception&) {
    }
    list->Close();
  }
  ServerKind = dbkPGS;
  ASSERT_GE(debugLines.size(), 2u);
  const std::string& last = debugLines.back();
  EXPECT_NE(last.find("(:ID, NULL, :FILTER, :ORDER) where PRICE > 100( duration = "), std::string::npos) << last;
  // The search restarts one character after the first "where" and must find no other.
  EXPECT_EQ(last.find("where", last.find("where") + 1), std::string::npos) << last;
  // In the Oracle branch the key field UID is renamed to UIDT, and two openings add the letter
  // only once.
  EXPECT_EQ(list->UniqueKeyFields(), "UIDT");
  EXPECT_EQ(DataSetSQL(list), "SELECT * FROM sp_goods(:ID, NULL, :FILTER, :ORDER)");
}

TEST_F(QueryServer, CommentLinesOfTheStatement) {
  TQELZeosSPList* list = GoodsList();
  SetDataSetSQL(list, "-- SELECT 1\r\n-- ; SELECT * FROM sp_goods(NULL, NULL, NULL, NULL)");
  try {
    list->Open();
  } catch (const Exception&) {
  }
  list->Close();
  ASSERT_GE(debugLines.size(), 1u);
  // The first line loses its comment mark and gains a semicolon, while the second is still
  // commented out at this stage.
  EXPECT_EQ(debugLines[0], "before GoodsQ.DoBeforeOpen: SELECT 1;\r\n-- ; SELECT * FROM sp_goods(NULL, NULL, NULL, NULL)");
  // The second debug line is not certain to be written when opening fails, so it is checked only
  // if present. It shows the second line uncommented as well, for the run alone.
  if (debugLines.size() > 1) {
    EXPECT_NE(debugLines[1].find("SELECT 1;\r\n; SELECT * FROM sp_goods"), std::string::npos) << debugLines[1];
  }
  // The kept text has its first line uncommented and its second as it was.
  EXPECT_EQ(DataSetSQL(list), "SELECT 1;\r\n-- ; SELECT * FROM sp_goods(NULL, NULL, NULL, NULL)");
}

TEST_F(QueryServer, AnOpenDataSetKeepsItsStatement) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  // The new name must not replace the statement under open rows.
  list->SetObjectName("sp_groups");
  EXPECT_EQ(DataSetSQL(list), "SELECT * FROM sp_goods(:ID, NULL, :FILTER, :ORDER)");
  list->Close();
  list->SetObjectName("sp_groups");
  // Naming another procedure and then the first again on the closed list gives the original
  // statement, parameters included.
  list->SetObjectName("sp_goods");
  EXPECT_EQ(DataSetSQL(list), "SELECT * FROM sp_goods(:ID, NULL, :FILTER, :ORDER)");
}

TEST_F(QueryServer, AnInsertOnlyListChangesTheProcedureParameters) {
  TListDesc* inserts = GetDescList()->AddListDesc("GOODSI");
  inserts->SetAliasID("QEL");
  // Only the opening call and the insert routine are given; the empty texts leave the list without
  // routines to modify or delete.
  ParseListDefinition(inserts, "sp_goods :ID, NULL, NULL, NULL", "EXEC goods_i :1, :2, :3, :4, :5", "", "", "");
  auto* list = Create<TQELZeosSPList>(owner_.get());
  list->SetName("GoodsQ");
  list->SetListID("GOODSI");
  list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
  list->Open();
  list->Edit();
  // Starting an edit replaces the parameter text set above with the one from the list's
  // definition, and no update object is made.
  EXPECT_EQ(list->SPExec()->Params(), ":ID, NULL, NULL, NULL");
  EXPECT_EQ(list->UpdateObject(), nullptr);
  list->Cancel();
}

TEST_F(QueryServer, AnnouncedChangesRebuildTheUpdateStatements) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Edit();
  // Saving even an unchanged record is enough to create the update object.
  list->Post();
  ASSERT_NE(list->UpdateObject(), nullptr);
  TDBListDesc* goods = list->ListDesc();
  goods->SetDeleteSQL("EXEC goods_d :OLD_ID");
  list->Delete();
  EXPECT_EQ(Trim(list->UpdateObject()->DeleteSQL()->Text()), "select * from goods_d(:OLD_ID)");
  // The event carries the descriptor's address as an integer. The new routine text is set after
  // it, yet the next Delete uses :ID, so the statement is rebuilt at that save and not while the
  // event is handled.
  CallDataEvent(list, dePropertyChange, reinterpret_cast<std::intptr_t>(goods));
  goods->SetDeleteSQL("EXEC goods_d :ID");
  list->Delete();
  EXPECT_EQ(Trim(list->UpdateObject()->DeleteSQL()->Text()), "select * from goods_d(:ID)");
  // Two of the four goods were deleted, one with each form of the statement.
  EXPECT_EQ(Scalar("SELECT count(*) FROM goods").AsInteger(), 2);
}

}  // namespace
}  // namespace qel
