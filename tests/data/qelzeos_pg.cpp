// The query data sets against the server: a list opened through its
// procedure, saved through its insert, modify and delete routines inside the
// connection descriptor's transaction, found again by its key.
#include "data/qelzeos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelmessages.h"
#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qelzeosdb.h"
#include "platform/classes/component.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/datapg.h"

namespace qel {
namespace {

std::vector<std::string> debugLines;
void KeepDebugLine(const std::string& text) { debugLines.push_back(text); }

const char* const kGoodsSchema = R"SQL(
CREATE TABLE IF NOT EXISTS q_goods (id integer PRIMARY KEY, name varchar(60) NOT NULL,
  price numeric(12,2), groupid integer, docdate date);
CREATE OR REPLACE VIEW q_docs_goods AS SELECT * FROM q_goods;
CREATE OR REPLACE FUNCTION q_sp_goods(p_id integer, p_x integer, p_filter text, p_order text)
RETURNS TABLE(id integer, name varchar, price numeric, groupid integer, docdate date)
LANGUAGE plpgsql AS $$
BEGIN
  RETURN QUERY EXECUTE 'SELECT id, name, price, groupid, docdate FROM q_goods WHERE ($1 IS NULL OR id = $1)'
    || CASE WHEN coalesce(p_filter, '') <> '' THEN ' AND (' || p_filter || ')' ELSE '' END
    || ' ORDER BY ' || CASE WHEN coalesce(p_order, '') <> '' THEN p_order ELSE 'id' END
    USING p_id;
END $$;
CREATE OR REPLACE FUNCTION q_goods_i(p_id integer, p_name varchar, p_price numeric, p_groupid integer,
  p_docdate date) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF p_price < 0 THEN RAISE EXCEPTION 'Цена не может быть отрицательной'; END IF;
  INSERT INTO q_goods VALUES (p_id, p_name, p_price, p_groupid, p_docdate);
END $$;
CREATE OR REPLACE FUNCTION q_goods_u(p_old_id integer, p_id integer, p_name varchar, p_price numeric,
  p_groupid integer, p_docdate date) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF p_price < 0 THEN RAISE EXCEPTION 'Цена не может быть отрицательной'; END IF;
  UPDATE q_goods SET id = p_id, name = p_name, price = p_price, groupid = p_groupid, docdate = p_docdate
   WHERE id = p_old_id;
END $$;
CREATE OR REPLACE FUNCTION q_goods_d(p_old_id integer) RETURNS void LANGUAGE sql AS
  $$ DELETE FROM q_goods WHERE id = p_old_id $$;
)SQL";

class QueryServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static bool made = false;
    if (!made) datapg::Exec(kGoodsSchema);
    made = true;
    datapg::Exec("DELETE FROM q_goods; INSERT INTO q_goods VALUES "
                 "(1, 'Чай', 50.00, 1, '2024-03-05'), (2, 'Кофе', 150.00, 2, '2024-03-06'), "
                 "(3, 'Сахар', 120.50, 1, NULL)");
    ServerKind = dbkPGS;
    savedDebug_ = DebugProc;
    DebugProc = KeepDebugLine;
    debugLines.clear();
    connection_ = GetZConnection(datapg::ConnectionString());
    TQELAliasList* aliases = GetAliasList();
    TAliasDesc* alias = aliases->FindAlias("QEL");
    alias->Conn()->SetSelectProcKind(spkSelect);
    TConnControl* control = GetConnControlOf(connection_);
    if (!control) control = Create<TZConnectionControl>(connection_);
    control->SetObjectDesc(alias->ConnDesc());
    lists_.reset(Create<TDBDescList>());
    ASSERT_EQ(DefaultDescList, lists_.get());
    TDBListDesc* goods = lists_->GetOrAddList("GOODS");
    goods->SetAliasID("QEL");
    ParseListDefinition(goods, "q_sp_goods :ID, NULL, :FILTER, :ORDER",
                        "select * from q_goods_i(:ID, :NAME, :PRICE, :GROUPID, :DOCDATE)",
                        "select * from q_goods_u(:OLD_ID, :ID, :NAME, :PRICE, :GROUPID, :DOCDATE)",
                        "select * from q_goods_d(:OLD_ID)", "");
    goods->SetPrimaryFields("ID");
    owner_.reset(Create<TComponent>(nullptr));
  }
  void TearDown() override {
    owner_.reset();
    lists_.reset();
    DebugProc = savedDebug_;
    ServerKind = savedKind_;
    pgtest::PgTest::TearDown();
  }

  // As the factory's list road makes it: kind, name, list, parameter text.
  TQELZeosSPList* GoodsList(const std::string& name = "GoodsQ") {
    auto* list = Create<TQELZeosSPList>(owner_.get());
    list->SetName(name);
    list->SetListID("GOODS");
    list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
    list->SetUniqueKeyFields("ID");
    return list;
  }

  // What a second connection sees.
  Variant Scalar(const std::string& sql) {
    if (!second_) {
      second_ = PrepareZConnection(datapg::ConnectionString());
      second_->Connect();
    }
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(second_.get());
    query->SQL()->SetText(sql);
    query->Open();
    return query->IsEmpty() ? Variant::Null() : query->Fields()->Fields(0)->AsVariant();
  }

  TZConnection* connection_ = nullptr;
  std::unique_ptr<TZConnection> second_;
  std::unique_ptr<TDBDescList> lists_;
  std::unique_ptr<TComponent> owner_;
  TDebugProc savedDebug_ = nullptr;
  Integer savedKind_ = ServerKind;
};

TEST_F(QueryServer, AListOpensThroughItsProcedureAndLogsTheStatement) {
  TQELZeosSPList* list = GoodsList();
  const std::string sql = "SELECT * FROM q_sp_goods(:ID, NULL, :FILTER, :ORDER)";
  EXPECT_EQ(DataSetSQL(list), sql);
  EXPECT_EQ(list->ListID(), "GOODS");
  list->Open();
  EXPECT_EQ(list->Connection(), connection_);
  EXPECT_EQ(list->RecordCount(), 3);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "Чай");
  ASSERT_EQ(debugLines.size(), 2u);
  EXPECT_EQ(debugLines[0], "before GoodsQ.DoBeforeOpen: " + sql);
  EXPECT_EQ(debugLines[1].rfind("before GoodsQ.DoBeforeOpen: " + sql + "( duration = ", 0), 0u);
  EXPECT_EQ(debugLines[1].back(), ')');
  // Unfilled parameters went as null integers: every row came.
  EXPECT_EQ(list->Params()->ParamByName("ID")->DataType(), ftInteger);
  // The second data set of the alias takes the connection the first found.
  TQELZeosSPList* second = GoodsList("GoodsQ2");
  second->Open();
  EXPECT_EQ(second->Connection(), connection_);
}

TEST_F(QueryServer, AFilterValueReachesTheProcedureAsText) {
  TQELZeosSPList* list = GoodsList();
  list->Params()->ParamByName("FILTER")->SetAsString("PRICE > 100");
  list->Open();
  EXPECT_EQ(list->RecordCount(), 2);
  list->Close();
  EXPECT_EQ(DataSetSQL(list), "SELECT * FROM q_sp_goods(:ID, NULL, :FILTER, :ORDER)");
}

TEST_F(QueryServer, AFixedDatabaseKeepsItsOwnConnection) {
  std::unique_ptr<TZConnection> own = PrepareZConnection(datapg::ConnectionString());
  auto* list = Create<TQELZeosSPList>(owner_.get());
  list->SetConnection(own.get());
  list->ListControl()->SetOptions(TQELDataSetControlOptions{dcoFixedDatabaseName});
  list->SetListID("GOODS");
  list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
  list->Open();
  EXPECT_EQ(list->Connection(), own.get());
  EXPECT_EQ(list->RecordCount(), 3);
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
  EXPECT_FALSE(connection_->InTransaction());
  EXPECT_EQ(VarToStr(Scalar("SELECT name FROM q_goods WHERE id = 10")), "Соль");

  ASSERT_TRUE(list->Locate("ID", 2, {}));
  list->Edit();
  list->FieldByName("NAME")->SetAsString("Кофе молотый");
  list->Post();
  EXPECT_EQ(VarToStr(Scalar("SELECT name FROM q_goods WHERE id = 2")), "Кофе молотый");

  ASSERT_TRUE(list->Locate("ID", 1, {}));
  list->Delete();
  EXPECT_TRUE(VarIsNull(Scalar("SELECT name FROM q_goods WHERE id = 1")));
  EXPECT_EQ(list->RecordCount(), 3);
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
  EXPECT_EQ(list->State(), dsInsert);
  // The same connection answers the next statement.
  std::unique_ptr<TZQuery> probe(Create<TZQuery>(nullptr));
  probe->SetConnection(connection_);
  probe->SQL()->SetText("SELECT count(*) FROM q_goods");
  probe->Open();
  EXPECT_EQ(probe->Fields()->Fields(0)->AsInteger(), 3);
  probe->Close();
  list->FieldByName("PRICE")->SetAsFloat(7);
  list->Post();
  EXPECT_FALSE(connection_->InTransaction());
  EXPECT_EQ(Scalar("SELECT count(*) FROM q_goods WHERE id = 11").AsInteger(), 1);
}

TEST_F(QueryServer, LocateAndRefreshKeepTheRecord) {
  TQELZeosSPList* list = GoodsList();
  list->Open();
  list->Last();
  EXPECT_TRUE(list->Locate("ID", 3, {}));
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 3);
  EXPECT_FALSE(list->Locate("ID", 99, {}));
  EXPECT_EQ(list->RecNo(), 1);
  EXPECT_FALSE(list->Locate("ID", Variant::Null(), {}));

  ASSERT_TRUE(list->Locate("ID", 2, {}));
  datapg::Exec("UPDATE q_goods SET name = 'Какао' WHERE id = 2");
  list->RefreshRows();
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(list->FieldByName("NAME")->AsString(), "Какао");

  // A key of two fields whose second changed: found again by the first.
  list->SetUniqueKeyFields("ID;NAME");
  datapg::Exec("UPDATE q_goods SET name = 'Какао-порошок' WHERE id = 2");
  list->RefreshRows();
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 2);
}

TEST_F(QueryServer, PartialTextKeys) {
  TQELZeosSPList* list = GoodsList();
  list->SetUniqueKeyFields("NAME");
  list->Open();
  EXPECT_TRUE(list->Locate("NAME", "Сах", TLocateOptions{loPartialKey}));
  EXPECT_EQ(list->FieldByName("ID")->AsInteger(), 3);
}

TEST_F(QueryServer, ATableOfAnAliasReadsItsQualifiedView) {
  TAliasDesc* docs = GetAliasList()->FindAlias("DOCS");
  docs->SetObjectPrefix("q_docs_");
  docs->Conn()->SetSelectProcKind(spkSelect);
  auto* table = Create<TQELZeosTLocation>(owner_.get());
  table->SetListID("DOCS");
  table->SetIndexFieldNames("NAME;ID ASC");
  table->SetTableName("goods");
  EXPECT_EQ(DataSetSQL(table), "SELECT * FROM q_docs_goods ORDER BY NAME,ID");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_FALSE(table->CanModify());
}

}  // namespace
}  // namespace qel
