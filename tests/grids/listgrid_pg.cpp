/*
 * Puts in place the database rows and global state that grid tests over real list data sets need,
 * and takes that state down again. SetUp adds the lists and routines once per process and refills
 * the goods for each test, then sets the server kind, the connection control, a fresh description
 * registry and the data set factory. TearDown undoes this from a State object that exists only
 * between the two. Data sets and sources are owned by the form and go with it. Scalar reads
 * through a second connection, so it sees only committed changes.
 */
#include "tests/data/datapg.h"

#include "tests/grids/listgrid_pg.h"

#include "core/qelsys.h"
#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qellookup.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "grids/qeltextstyles.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/datatest.h"

namespace qel {

namespace {

// The grids' own lists, beside the data layer's GOODS, and grid setup
// procedures that find no setups.
const char* const kListGridFixture = R"SQL(
INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql, key) VALUES
  ('TITLED', 'Товары с итогом', 'sp_goods :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID', NULL, NULL, NULL, 'TITLED'),
  ('TITLEDCR', 'Товары с переносом', 'sp_goods :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID', NULL, NULL, NULL, 'TITLEDCR'),
  ('фп_списки', 'Списки', 'sp_listdefs :ID, NULL, :FILTER, :ORDER', 'QEL', 'ROOTID', NULL, NULL, NULL, 'LISTDEFS'),
  ('QEL', 'Процедуры', NULL, 'QEL', NULL, NULL, NULL, NULL, NULL);
INSERT INTO setup_listfld (rootid, fieldname, tag, index, name) VALUES
  ('TITLED', 'ID', 1, 0, 'Код'),
  ('TITLED', 'NAME', 2, 1, 'Наименование'),
  ('TITLED', '-TOTAL', NULL, 2, 'Итого'),
  ('TITLEDCR', 'ID', 1, 0, 'Код'),
  ('TITLEDCR', 'NAME', 2, 1, 'Наиме' || chr(13) || 'нование'),
  ('фп_списки', 'ROOTID', 1, 0, 'Список'),
  ('фп_списки', 'MODIFYSQL', 2, 1, 'Изменение'),
  ('ARRANGED', 'ID', 1, 0, 'Код'),
  ('ARRANGED', 'NAME', 2, 1, 'Наименование'),
  ('ARRANGED', 'PRICE', 3, 2, 'Цена');
INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql, key) VALUES
  ('ARRANGED', 'Товары по настройке', 'sp_goods :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID', NULL, NULL, NULL, 'ARRANGED');
CREATE TABLE lg_setupfields (rootid text, fieldindex int, fieldvisible int, fieldpropertyvisible int,
  fieldcolumnwidth int);
INSERT INTO lg_setupfields VALUES ('PRICE', 0, 1, 1, 111), ('NAME', 1, 1, 1, 222), ('ID', 2, 0, 1, 0);
CREATE FUNCTION fp_gridsetups(k int, a text, b text, c text, name text)
RETURNS TABLE ("ID" int, "UserFlag" int) LANGUAGE sql AS $$ SELECT 1, 0 WHERE name = 'ARRANGED' $$;
CREATE FUNCTION fp_gridsetupitemcs(sid int) RETURNS TABLE ("TYPEID" int, "VAL" text)
LANGUAGE sql AS $$ SELECT 1, ''::text WHERE false $$;
CREATE FUNCTION fp_gridsetupfields(sid int) RETURNS TABLE ("ROOTID" text, "FIELDINDEX" int, "FIELDVISIBLE" int,
  "FIELDPROPERTYVISIBLE" int, "FIELDCOLUMNWIDTH" int) LANGUAGE sql AS
$$ SELECT rootid, fieldindex, fieldvisible, fieldpropertyvisible, fieldcolumnwidth FROM lg_setupfields
   WHERE sid = 1 ORDER BY fieldindex $$;
INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql, key) VALUES
  ('MILLION', 'Миллион строк', 'sp_million :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID', NULL, NULL, NULL, 'MILLION');
INSERT INTO setup_listfld (rootid, fieldname, tag, index, name) VALUES
  ('MILLION', 'ID', 1, 0, 'Код'),
  ('MILLION', 'NAME', 2, 1, 'Наименование');
CREATE FUNCTION sp_million(p_id integer, p_x integer, p_filter text, p_order text)
RETURNS TABLE (id integer, name text) LANGUAGE sql STABLE AS
$$ SELECT n, 'Строка ' || n FROM generate_series(1, 1000000) n $$;
CREATE TABLE listdefs (rootid varchar(40) PRIMARY KEY, modifysql text);
INSERT INTO listdefs VALUES ('GOODS', 'EXEC goods_i :1, :2, :12; EXEC goods_u :5');
CREATE FUNCTION sp_listdefs(p_id integer, p_x integer, p_filter text, p_order text) RETURNS SETOF listdefs
LANGUAGE sql STABLE AS $$ SELECT * FROM listdefs ORDER BY rootid $$;
)SQL";

// Run for each test, unlike the fixture above, so rows that one test adds, changes or deletes do
// not reach the next. Ids run from 1 to 6, and the last column is NULL for ids 4 to 6, giving both
// filled and empty values.
const char* const kListGridGoods =
    "DELETE FROM goods; INSERT INTO goods VALUES "
    "(1, 'Чай чёрный', 55.00, 1, '2024-03-05'), (2, 'Кофе молотый', 320.50, 1, '2024-03-06'), "
    "(3, 'Сахар', 80.00, 2, '2024-03-07'), (4, 'Мёд липовый', 450.00, 3, NULL), "
    "(5, 'Соль', 20.00, 2, NULL), (6, 'Перец', 95.00, 2, NULL)";

// The program's factory, without select-procedure data sets: the grid
// setups then have no store to read, and the grids show the lists' own
// columns.
class TListGridFactory : public TDataSetFactory {
  QEL_CLASS(TListGridFactory, TDataSetFactory)

public:
  // Refuses one kind by returning null; other kinds still come from the base factory, so the lists
  // themselves open as usual.
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    return kind == dskSelectProc ? nullptr : TDataSetFactory::CreateDataSet(kind, owner);
  }
};

QEL_RTTI(TListGridFactory) {}

// Returns an open query without an owner component, so the returned pointer alone keeps it alive.
// In SetUp the temporary lasts to the end of the statement, long enough for the loader to read it.
std::unique_ptr<TZQuery> ListGridQuery(TZConnection* connection, const std::string& sql) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  query->Open();
  return query;
}

}  // namespace

// What one test changed and must give back. A null state_ tells TearDown that SetUp stopped before
// touching any global.
struct ListGridServer::State {
  TZConnection* connection = nullptr;
  std::unique_ptr<TZConnection> second;
  TQELDescList* registry = nullptr;
  TDBDescList* savedDefault = nullptr;
  // Taken when State is constructed, so State has to be made before SetUp assigns ServerKind.
  Integer savedKind = ServerKind;
  datatest::ScopedRootEnv env;
};

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// destroy it.
ListGridServer::ListGridServer() = default;
ListGridServer::~ListGridServer() = default;

void ListGridServer::SetUp() {
  GuiTest::SetUp();
  QEL_NEED_PG();
  // A static local runs its initializer once per process. The fixture creates tables and
  // functions, and a second run against the same database would fail on the first CREATE that
  // finds its name taken.
  static const bool loaded = [] {
    datapg::Exec(kListGridFixture);
    return true;
  }();
  (void)loaded;
  datapg::Exec(kListGridGoods);
  state_ = std::make_unique<State>();
  ServerKind = dbkPGS;
  CreateTextStyles();
  state_->connection = GetZConnection(datapg::ConnectionString());
  TQELAliasList* aliases = GetAliasList();
  // TearDown does not drop the alias list, so a later test may find it filled and skips the load.
  if (!aliases->Loaded())
    aliases->LoadFrom(ListGridQuery(state_->connection, "select * from aliases").get(), false);
  TConnControl* control = GetConnControlOf(state_->connection);
  // An existing control of this connection is reused; a new one is owned by the connection. The
  // aliases must be loaded by now, since the QEL alias that the fixture's lists name supplies the
  // connection description.
  if (!control) control = Create<TZConnectionControl>(state_->connection);
  control->SetObjectDesc(aliases->FindAlias("QEL")->ConnDesc());
  RegisterListDescClasses();
  state_->savedDefault = DefaultDescList;
  // The old pointer is kept in State first. After this the default is the new registry's own
  // lists, valid only until TearDown deletes that registry.
  DefaultDescList = nullptr;
  state_->registry = GetDescList();
  DefaultDescList = state_->registry->Lists();
  state_->registry->LoadListsFrom(ListGridQuery(state_->connection, "select * from setup_lists_v").get());
  // Field rows name their list by rootid, so the lists are loaded before them, and the links are
  // made when both are in.
  state_->registry->LoadPropsFrom(ListGridQuery(state_->connection, "select * from setup_listfld_v").get());
  state_->registry->UpdateLinks();
  state_->env->SetDataSets(Create<TListGridFactory>());
  form = Own(Create<TForm>(nullptr, 0));
  form->SetBounds(0, 0, 640, 480);
}

void ListGridServer::TearDown() {
  if (state_) {
    // The form goes first because it owns the data sets made by List, which work from the
    // registry's descriptions. The saved pointer then replaces the default that pointed into the
    // deleted registry.
    delete form;
    form = nullptr;
    delete state_->registry;
    DefaultDescList = state_->savedDefault;
    ServerKind = state_->savedKind;
    // Comes last, as the lines above read the saved values from it. It also ends the second
    // connection and the test's environment.
    state_.reset();
  }
  GuiTest::TearDown();
}

TQELZeosSPList* ListGridServer::List(const std::string& listId, const std::string& params,
                                     const std::string& keys) {
  // The default parameter text in the header matches the arguments in the fixture's objectname
  // entries, so a test passes its own only for a procedure called differently.
  auto* list = Create<TQELZeosSPList>(form);
  list->SetListID(listId);
  list->SPExec()->SetParams(params);
  list->SetUniqueKeyFields(keys);
  return list;
}

// Lasts for this test only, since the environment is part of State. Call it before a grid reads
// its setup: fp_gridsetups finds one for ARRANGED alone, with PRICE first, then NAME, then ID.
void ListGridServer::UseTheProgramsFactory() { state_->env->SetDataSets(Create<TDataSetFactory>()); }

TDataSource* ListGridServer::Source(TDataSet* dataSet) {
  auto* source = Create<TDataSource>(form);
  source->SetDataSet(dataSet);
  return source;
}

Variant ListGridServer::Scalar(const std::string& sql) {
  // Connected on first use and kept until TearDown, so tests that never call Scalar open no extra
  // connection.
  if (!state_->second) {
    state_->second = PrepareZConnection(datapg::ConnectionString());
    state_->second->Connect();
  }
  auto query = ListGridQuery(state_->second.get(), sql);
  // Gives the first column of the first row. No row and a NULL value both come back as Null, so a
  // test that must tell them apart should select a count.
  return query->IsEmpty() ? Variant::Null() : query->Fields()->Fields(0)->AsVariant();
}

void ListGridServer::Exec(const std::string& sql) { datapg::Exec(sql); }

}  // namespace qel
