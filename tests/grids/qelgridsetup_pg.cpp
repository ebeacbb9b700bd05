// Grid setups read from the server: the four procedures are set-returning
// functions of a fixture in a schema of this test program's own.
#include "grids/qelgridsetup.h"

#include "grids/qeldbgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/pgtest.h"

namespace qel {
namespace {

// Shared by the whole suite. It stays null when no connection string is configured, and
// TGridSetupProc takes it in its constructor, so it must be connected before the first procedure
// data set is created.
TZConnection* gridSetupConnection = nullptr;
// A log of the procedure calls in the form name(arguments), appended by TGridSetupProc::SetParams
// and emptied by SetUp. Tests count its entries to tell a repeated server read from a remembered
// one.
std::vector<std::string> gridSetupCalls;

// Keeps the procedure's name and argument text. SetParams is left to TGridSetupProc, because that
// is where the two are joined into SQL.
struct TGridSetupProcText : public ISelectProc {
  std::string GetData() override { return std::string(); }
  void SetData(const std::string&) override {}
  std::string GetName() override { return procName; }
  void SetName(const std::string& name) override { procName = name; }
  std::string GetParams() override { return procParams; }
  std::string procName;
  std::string procParams;
};

// A select-procedure data set reduced to a select from the function.
class TGridSetupProc : public TZQuery, public ILocationControl, public TGridSetupProcText {
  QEL_CLASS(TGridSetupProc, TZQuery)

public:
  explicit TGridSetupProc(TComponent* owner) : TZQuery(owner) { SetConnection(gridSetupConnection); }
  // The name must be set first, since the SQL is built here from procName as it stands. The name
  // FP_GRIDSETUPS with the arguments -45500,NULL,NULL,NULL,'O''Brien' becomes select * from
  // FP_GRIDSETUPS(-45500,NULL,NULL,NULL,'O''Brien'). The name is not quoted, so PostgreSQL folds
  // it to lower case and finds the fixture's fp_gridsetups.
  void SetParams(const std::string& text) override {
    procParams = text;
    gridSetupCalls.push_back(procName + "(" + text + ")");
    SQL()->SetText("select * from " + procName + "(" + text + ")");
  }
  std::string GetListID() override { return listID; }
  void SetListID(const std::string& name) override { listID = name; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return TZQuery::QueryInterface(iid, out); }
  // References are not counted: the lifetime belongs to the owning component, and letting go of an
  // interface must not free the data set.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::string listID;
};

class TGridSetupFactory : public TInterfacedObject, public IrDataSets {
  QEL_CLASS(TGridSetupFactory, TInterfacedObject)

public:
  // The requested kind is ignored, so each data set asked of this factory is a TGridSetupProc that
  // belongs to the caller's owner.
  TDataSet* CreateDataSet(TDataSetKind, TComponent* owner) override { return Create<TGridSetupProc>(owner); }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  // Unlike the components in these tests, the factory is counted through TInterfacedObject. SetUp
  // keeps no pointer of its own after handing it to the environment.
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }
};

// A data set of a list.
class TGridSetupListData : public TMemDataSet, public IListDesc {
  QEL_CLASS(TGridSetupListData, TMemDataSet)

public:
  explicit TGridSetupListData(TComponent* owner) : TMemDataSet(owner) {}
  std::string GetParamsText() override { return std::string(); }
  // Reads through list without a check, so list has to be assigned before anything asks for the
  // properties. Source does this before it attaches the data set.
  TPropDescList* GetProps() override { return list->PropList(); }
  TListDesc* GetListDescObject() override { return list; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TMemDataSet::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  TListDesc* list = nullptr;
};

// The window that hosts a grid.
class TGridSetupHost : public TComponent, public IXQELClientForm {
  QEL_CLASS(TGridSetupHost, TComponent)

public:
  explicit TGridSetupHost(TComponent* owner) : TComponent(owner) {}
  TRootEnv* GetRootEnv() override { return nullptr; }
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  // Counts the questions, so that a test can prove the form was not consulted at all.
  Integer GetObjectID() override {
    ++asked;
    return objectID;
  }
  std::string GetObjectText() override { return objectText; }
  void SetBoundsAndShow(Integer, Integer, Integer, Integer) override {}
  void RefreshTree() override {}
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  Integer objectID = 0;
  std::string objectText;
  int asked = 0;
};

}  // namespace

QEL_RTTI(TGridSetupProc) {
  c.Implements<ILocationControl>();
  c.Implements<ISelectProc>();
}
QEL_RTTI(TGridSetupFactory) { c.Implements<IrDataSets>(); }
QEL_RTTI(TGridSetupListData) { c.Implements<IListDesc>(); }
QEL_RTTI(TGridSetupHost) { c.Implements<IXQELClientForm>(); }

namespace {

// Run in this order in an empty schema: the tables come before the functions because PostgreSQL
// checks SQL function bodies when they are created. Result columns are quoted to keep their case
// as field names; in the plpgsql function this also keeps "TYPEID" apart from the table column
// typeid. gs_fail must hold exactly one row, as it is read as a single value and switched with
// UPDATE. The gs_bids rows are constant and outlive each test.
const char* const gridSetupFixture[] = {
    R"SQL(CREATE TABLE gs_setups (listname text, id int, userflag int))SQL",
    R"SQL(CREATE TABLE gs_items (setupid int, ord int, typeid int, val text))SQL",
    R"SQL(CREATE TABLE gs_fields (setupid int, rootid text, fieldindex int, fieldvisible int,
                        fieldpropertyvisible int, fieldcolumnwidth int))SQL",
    R"SQL(CREATE TABLE gs_bids (objid int, baseid int))SQL",
    R"SQL(CREATE TABLE gs_fail (fail boolean))SQL",
    R"SQL(INSERT INTO gs_fail VALUES (false))SQL",
    R"SQL(CREATE FUNCTION fp_gridsetups(k int, a text, b text, c text, name text)
  RETURNS TABLE ("ID" int, "UserFlag" int) LANGUAGE sql AS
  $$ SELECT id, userflag FROM gs_setups WHERE listname = name ORDER BY id $$)SQL",
    R"SQL(CREATE FUNCTION fp_gridsetupitemcs(sid int) RETURNS TABLE ("TYPEID" int, "VAL" text) LANGUAGE plpgsql AS
  $$ BEGIN
       IF (SELECT fail FROM gs_fail) THEN RAISE EXCEPTION 'setup items unreadable'; END IF;
       RETURN QUERY SELECT typeid, val FROM gs_items WHERE setupid = sid ORDER BY ord;
     END $$)SQL",
    R"SQL(CREATE FUNCTION fp_gridsetupfields(sid int)
  RETURNS TABLE ("ROOTID" text, "FIELDINDEX" int, "FIELDVISIBLE" int, "FIELDPROPERTYVISIBLE" int,
                 "FIELDCOLUMNWIDTH" int) LANGUAGE sql AS
  $$ SELECT rootid, fieldindex, fieldvisible, fieldpropertyvisible, fieldcolumnwidth
     FROM gs_fields WHERE setupid = sid ORDER BY fieldindex $$)SQL",
    R"SQL(CREATE FUNCTION fp_gridsetupbid(oid int) RETURNS TABLE ("BASEID" int) LANGUAGE sql AS
  $$ SELECT baseid FROM gs_bids WHERE objid = oid $$)SQL",
    R"SQL(INSERT INTO gs_bids VALUES (100, 70), (200, 7), (300, 30))SQL"};

// The schema and the connection last for the suite, while the environment, the list registry and
// the components are built anew for each test.
class GridSetupServer : public pgtest::PgTest {
protected:
  static void SetUpTestSuite() {
    // Without a configured server nothing is created, and the null connection tells
    // TearDownTestSuite that there is nothing to drop.
    if (pgtest::ConnectionString().empty()) return;
    schema_ = pgtest::UniqueName("gridsetups");
    gridSetupConnection = MakeConnection();
    gridSetupConnection->Connect();
    gridSetupConnection->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    gridSetupConnection->ExecuteDirect("CREATE SCHEMA " + schema_);
    // The search path belongs to the session, so the unqualified names in the fixture, the tests
    // and the procedure calls resolve to this schema only over this same connection.
    gridSetupConnection->ExecuteDirect("SET search_path TO " + schema_);
    for (const char* statement : gridSetupFixture) gridSetupConnection->ExecuteDirect(statement);
  }
  static void TearDownTestSuite() {
    if (!gridSetupConnection) return;
    // The schema is dropped while the connection is still open; deleting the connection first
    // would leave the schema on the server.
    gridSetupConnection->ExecuteDirect("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    delete gridSetupConnection;
    gridSetupConnection = nullptr;
  }
  static TZConnection* MakeConnection() {
    // Created without an owner, so the caller has to delete it.
    auto* connection = new TZConnection(nullptr);
    connection->SetProtocol("postgresql-8");
    connection->SetHostName(pgtest::Setting("host"));
    const std::string port = pgtest::Setting("port");
    // An empty port setting becomes 0; text that does not start with a number makes std::stoi
    // throw.
    connection->SetPort(port.empty() ? 0 : std::stoi(port));
    connection->SetDatabase(pgtest::Setting("dbname"));
    connection->SetUser(pgtest::Setting("user"));
    connection->SetPassword(pgtest::Setting("password"));
    return connection;
  }

  void SetUp() override {
    pgtest::PgTest::SetUp();
    // Leaving here keeps env_ null, which TearDown takes as the sign that no globals were
    // replaced.
    if (IsSkipped() || HasFatalFailure()) return;
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    env_->SetDataSets(static_cast<IrDataSets*>(Create<TGridSetupFactory>()));
    RegisterListDescClasses();
    savedDefault_ = DefaultDescList;
    // The default list is cleared before GetDescList is called and then pointed at the lists of
    // registry_, so the test works with its own registry. The previous value is saved for
    // TearDown.
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    // Rows left by the previous test are removed, and the failure switch is reset in case that
    // test stopped while it was on.
    for (const char* statement : {"DELETE FROM gs_setups", "DELETE FROM gs_items", "DELETE FROM gs_fields",
                                  "UPDATE gs_fail SET fail = false"})
      Exec(statement);
    gridSetupCalls.clear();
  }
  void TearDown() override {
    // The components go first, as their data sets point to lists held by the registry. This also
    // runs for a skipped test, because owner_ is created by its member initializer and not by
    // SetUp.
    delete owner_;
    if (!env_) return;
    delete registry_;
    DefaultDescList = savedDefault_;
    // The global is put back before env_ is deleted, so it is not left pointing at a freed
    // environment.
    RootEnv = savedEnv_;
    delete env_;
  }

  static void Exec(const std::string& sql) { gridSetupConnection->ExecuteDirect(sql); }

  // A list of the fields ID, NAME and PRICE.
  TListDesc* List(const std::string& name) {
    TListDesc* list = registry_->AddListDesc(name);
    // The properties are added to the list's owner, the same object that
    // EveryNewListReadsItsSetups deletes to get rid of a list.
    for (const char* field : {"ID", "NAME", "PRICE"}) FindOrAddPropDesc(list->Owner(), field);
    return list;
  }
  // A data source named by its owner, over a data set of the list.
  TDataSource* Source(TListDesc* list, const std::string& ownerName) {
    // This extra component exists to carry the name: a setup can be tied to the name of the data
    // source's owner, such as DM1.
    auto* owner = Create<TComponent>(owner_);
    owner->SetName(ownerName);
    auto* data = Create<TGridSetupListData>(owner);
    data->list = list;
    auto* source = Create<TDataSource>(owner);
    source->SetDataSet(data);
    return source;
  }
  // Doubles each single quote and wraps the result, so O'Brien becomes 'O''Brien'. Other bytes are
  // copied one by one, which leaves UTF-8 text intact.
  static std::string Literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
  }
  void Setup(const std::string& list, int id, std::vector<std::pair<Integer, std::string>> items,
             int userFlag = 1) {
    Exec("INSERT INTO gs_setups VALUES (" + Literal(list) + ", " + std::to_string(id) + ", " +
         std::to_string(userFlag) + ")");
    // Items are numbered from 1 in the order given, and the server function sorts by that number.
    // The order matters where an item is compared with the text of the one before it.
    int ord = 0;
    for (const auto& [typeID, value] : items)
      Exec("INSERT INTO gs_items VALUES (" + std::to_string(id) + ", " + std::to_string(++ord) + ", " +
           std::to_string(typeID) + ", " + Literal(value) + ")");
  }
  // Setups follow the list's two own views, in the order of their ids 1, 2 ...
  static Integer IdOf(TGridSetup* setup) { return setup ? setup->Index() - 1 : 0; }

  TComponent* owner_ = Create<TComponent>(nullptr);
  TQELDescList* registry_ = nullptr;

private:
  static inline std::string schema_;
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TDBDescList* savedDefault_ = nullptr;
};

TEST_F(GridSetupServer, TheFirstSetupThatMatchesTheGridsContextIsChosen) {
  Setup("GOODS", 1, {{-45110, "100"}, {-45160, "0"}});
  Setup("GOODS", 2, {{-45120, "7"}});
  Setup("GOODS", 3, {{-45130, "Текст"}});
  Setup("GOODS", 4, {{-45140, "DM1"}, {-45150, "1"}});
  Setup("GOODS", 5, {{-45160, "3"}});
  Setup("GOODS", 6, {{-45110, ""}, {-45130, ""}});
  Setup("GOODS", 7, {{-45110, "100"}, {-45999, "100"}});  // an unknown identifier expects the text before it
  Setup("GOODS", 8, {});
  TListDesc* list = List("GOODS");

  struct Case {
    bool inForm;
    Integer objectID;
    const char* objectText;
    const char* sourceOwner;
    Integer setupIndex;
    bool flipped;
    Integer expected;  // 0: none
  };
  // Several setups can fit a case, and the lowest one wins. Object 100 with index 0 gives setup 1,
  // although 7 and 8 fit too; with index 5 setup 1 drops out over its "0" and 7 is chosen. Object
  // 200 reaches setup 2 through its base id 7 in gs_bids. A grid outside a form gives setup 6,
  // whose two expected texts are empty. Setup 8 has no conditions and catches the rest, but not
  // when flipped is set, so the last case finds none.
  const Case cases[] = {
      {true, 100, "X", "DM2", 0, false, 1},     {true, 200, "X", "DM2", 0, false, 2},
      {true, 300, "Текст", "DM2", 0, false, 3}, {true, 300, "Y", "DM1", 0, true, 4},
      {true, 300, "Y", "DM1", 0, false, 4},     {true, 300, "Y", "DM2", 3, false, 5},
      {false, 0, "", "DM2", 0, false, 6},       {true, 100, "X", "DM2", 5, false, 7},
      {true, 300, "Y", "DM2", 0, false, 8},     {true, 300, "Y", "DM2", 0, true, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    TDataSource* source = Source(list, std::string(c.sourceOwner));
    source->Owner()->SetName(std::string(c.sourceOwner));
    auto* host = Create<TGridSetupHost>(owner_);
    host->objectID = c.objectID;
    host->objectText = c.objectText;
    // The grid's owner decides whether there is a form to ask: either the host or the plain root
    // component.
    auto* grid = Create<TComponent>(c.inForm ? static_cast<TComponent*>(host) : owner_);
    grid->SetName("Grid" + std::to_string(++n));
    TGridSetup* found = FindGridSetup(source, grid, c.setupIndex, c.flipped);
    EXPECT_EQ(IdOf(found), c.expected) << n;
    // Most cases reuse the name DM2 under the same owner_, so it is given up before the next
    // source takes it.
    source->Owner()->SetName("");
  }
  // The setups were read once.
  int setupReads = 0;
  // rfind with position 0 tests for a prefix. The opening parenthesis keeps out the item, field
  // and base id procedures, whose names begin alike.
  for (const std::string& call : gridSetupCalls) setupReads += call.rfind("FP_GRIDSETUPS(", 0) == 0;
  EXPECT_EQ(setupReads, 1);
  // The list's two own views plus eight setups.
  EXPECT_EQ(list->Views()->Count(), 10);
}

TEST_F(GridSetupServer, EachSetupKeepsItsStoredIdentifierAndUserFlag) {
  Setup("GOODS", 41, {}, 1);
  Setup("GOODS", 42, {}, 0);
  Setup("GOODS", 43, {}, 2);
  TListDesc* list = List("GOODS");
  LoadGridSetups(list);
  ASSERT_EQ(list->Views()->Count(), 5);
  // Of the stored flags 1, 0 and 2, only 1 reads as true, so the flag is not a plain test for
  // nonzero.
  const struct {
    Integer id;
    bool userFlag;
  } expected[] = {{41, true}, {42, false}, {43, false}};
  for (int i = 0; i < 3; ++i) {
    auto* setup = dynamic_cast<TGridSetup*>(list->Views()->Items(i + 2));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->SetupID(), expected[i].id);
    EXPECT_EQ(setup->UserFlag(), expected[i].userFlag);
  }
}

TEST_F(GridSetupServer, AListWithoutSetupsAnswersNilWithoutAskingTheForm) {
  TListDesc* list = List("EMPTY");
  auto* host = Create<TGridSetupHost>(owner_);
  auto* grid = Create<TComponent>(host);
  EXPECT_EQ(FindGridSetup(Source(list, "DM"), grid, 0, false), nullptr);
  EXPECT_EQ(host->asked, 0);
  EXPECT_EQ(list->Views()->Count(), 2);
  // An empty answer still counts as loaded; otherwise a list without setups would be read again at
  // each search.
  EXPECT_TRUE(GridSetupsLoaded(list));
  EXPECT_EQ(FindGridSetup(nullptr, grid, 0, false), nullptr);
}

TEST_F(GridSetupServer, AListNameWithAQuoteReadsItsOwnSetups) {
  Setup("O'Brien", 1, {});
  Setup("x') OR true OR ('", 2, {});
  TListDesc* list = List("O'Brien");
  TGridSetup* found = FindGridSetup(Source(list, "DM"), nullptr, 0, false);
  ASSERT_NE(found, nullptr);
  // Two own views and one setup: the row stored under the other quoted name was not read.
  EXPECT_EQ(list->Views()->Count(), 3);
  EXPECT_EQ(gridSetupCalls.front(), "FP_GRIDSETUPS(-45500,NULL,NULL,NULL,'O''Brien')");

  // Differs from the second stored name only in its first letter. The quotes must stay inside the
  // literal for this list to get no rows, which the count of two views confirms.
  TListDesc* tricky = List("y') OR true OR ('");
  EXPECT_EQ(FindGridSetup(Source(tricky, "DM2"), nullptr, 0, false), nullptr);
  EXPECT_EQ(tricky->Views()->Count(), 2);
}

TEST_F(GridSetupServer, AFailedLoadIsReadAgainWithoutDuplicatingViews) {
  Setup("GOODS", 1, {{-45160, "0"}});
  Setup("GOODS", 2, {});
  TListDesc* list = List("GOODS");
  Exec("UPDATE gs_fail SET fail = true");
  // The setup rows themselves can still be read; it is the item function that raises, so the load
  // breaks off partway through.
  EXPECT_THROW(LoadGridSetups(list), Exception);
  EXPECT_FALSE(GridSetupsLoaded(list));
  Exec("UPDATE gs_fail SET fail = false");
  LoadGridSetups(list);
  EXPECT_TRUE(GridSetupsLoaded(list));
  // Two own views plus two setups, both after the failed attempt and after a forced second load. A
  // load that only appended would give more.
  EXPECT_EQ(list->Views()->Count(), 4);
  ForgetGridSetups(list);
  LoadGridSetups(list);
  EXPECT_EQ(list->Views()->Count(), 4);
  auto* setup = dynamic_cast<TGridSetup*>(list->Views()->Items(2));
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->UserPropCount(), 1);
  EXPECT_EQ(setup->GetUserPropID(0), -45160);
  EXPECT_EQ(setup->GetUserPropValue(0), "0");
}

// Whether a list's setups were read is the list's own mark: a list made
// after another of its name went (most often where the freed one lay) reads
// its setups from the server again.
TEST_F(GridSetupServer, EveryNewListReadsItsSetups) {
  Setup("GOODS", 1, {});
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TListDesc* list = List("GOODS");
    EXPECT_FALSE(GridSetupsLoaded(list));
    LoadGridSetups(list);
    EXPECT_TRUE(GridSetupsLoaded(list));
    EXPECT_EQ(list->Views()->Count(), 3);
    // Frees the list before the next round makes another of the same name. Each round must then
    // cost one server read, hence the 20 expected below.
    delete list->Owner();
  }
  int setupReads = 0;
  for (const std::string& call : gridSetupCalls) setupReads += call.rfind("FP_GRIDSETUPS(", 0) == 0;
  EXPECT_EQ(setupReads, 20);
}

TEST_F(GridSetupServer, AnEleventhSettingFails) {
  std::vector<std::pair<Integer, std::string>> items;
  // Eleven items with distinct identifiers, -46000 down to -46010, one more than a setup may hold.
  for (int i = 0; i < 11; ++i) items.push_back({-46000 - i, "v"});
  Setup("GOODS", 1, items);
  TListDesc* list = List("GOODS");
  try {
    LoadGridSetups(list);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Превышено количество свойств пользовательских настроек");
  }
  // The error leaves the list unmarked, so a later search would try the load again.
  EXPECT_FALSE(GridSetupsLoaded(list));
}

TEST_F(GridSetupServer, TheSetupsFieldRowsArrangeItsFieldViews) {
  Setup("GOODS", 1, {});
  // The rows order the fields PRICE, NAME, ID, the reverse of how List adds them, so the index
  // checks cannot pass by accident. NOSUCH is no field of the list and is passed over without an
  // error. The NULLs for ID read as hidden and as width 0.
  Exec("INSERT INTO gs_fields VALUES (1, 'PRICE', 0, 1, 0, 120), (1, 'NAME', 1, 0, 1, 80),"
       " (1, 'NOSUCH', 2, 1, 1, 10), (1, 'ID', 3, NULL, NULL, NULL)");
  TListDesc* list = List("GOODS");
  TGridSetup* setup = FindGridSetup(Source(list, "DM"), nullptr, 0, false);
  ASSERT_NE(setup, nullptr);
  TFieldView* price = setup->FieldView("PRICE");
  TFieldView* name = setup->FieldView("NAME");
  TFieldView* id = setup->FieldView("ID");
  ASSERT_TRUE(price && name && id);
  EXPECT_TRUE(price->Visible());
  EXPECT_FALSE(price->PropertyVisible());
  EXPECT_EQ(price->DisplayWidth(), 120);
  EXPECT_FALSE(name->Visible());
  EXPECT_TRUE(name->PropertyVisible());
  EXPECT_EQ(name->DisplayWidth(), 80);
  EXPECT_FALSE(id->Visible());
  EXPECT_EQ(id->DisplayWidth(), 0);
  EXPECT_LT(price->Index(), name->Index());
  EXPECT_LT(name->Index(), id->Index());
}


TEST_F(GridSetupServer, ASetupsRowWithoutItsColumnFailsTheLoad) {
  Setup("GOODS", 1, {});
  TListDesc* list = List("GOODS");
  // PostgreSQL does not let CREATE OR REPLACE change a function's result columns, so the function
  // is dropped and created again, now without "UserFlag".
  Exec("DROP FUNCTION fp_gridsetups(int, text, text, text, text)");
  Exec("CREATE FUNCTION fp_gridsetups(k int, a text, b text, c text, name text) RETURNS TABLE (\"ID\" int)"
       " LANGUAGE sql AS $$ SELECT id FROM gs_setups WHERE listname = name $$");
  EXPECT_THROW(LoadGridSetups(list), Exception);
  EXPECT_FALSE(GridSetupsLoaded(list));
  // No half-read setup stays behind: only the list's own two views are there.
  EXPECT_EQ(list->Views()->Count(), 2);
  Exec("DROP FUNCTION fp_gridsetups(int, text, text, text, text)");
  // The fixture is built once per suite, so the original function has to be put back for the tests
  // that follow. The parenthesis in the search text keeps the similarly named functions from being
  // created twice.
  for (const char* statement : gridSetupFixture)
    if (std::string(statement).find("FUNCTION fp_gridsetups(") != std::string::npos) Exec(statement);
  LoadGridSetups(list);
  EXPECT_EQ(list->Views()->Count(), 3);
}

// A grid of the concrete kind's two operations, over a server query.
class TGridSetupPgGrid : public TQELCustomDBGrid {
  QEL_CLASS(TGridSetupPgGrid, TQELCustomDBGrid)

public:
  explicit TGridSetupPgGrid(TComponent* owner) : TQELCustomDBGrid(owner) {}
  // Repaints the whole grid after a scroll instead of shifting what is already drawn.
  void ScrollFollowUp(int) override { Invalidate(); }
  void ApplyVectorWidths() override {}
};

}  // namespace

QEL_RTTI(TGridSetupPgGrid) {}

namespace {

TEST_F(GridSetupServer, TheRecordWindowOverAServerQuery) {
  Application->Initialize();
  CreateTextStyles();
  auto* form = Create<TForm>(owner_, 0);
  form->SetBounds(0, 0, 640, 480);
  auto* query = Create<TZQuery>(owner_);
  query->SetConnection(gridSetupConnection);
  // The quoted aliases keep their upper case, so FieldByName("ID") finds the column. With ID equal
  // to the row number, the position after a move can be checked directly.
  query->SQL()->SetText("select n as \"ID\", ('row ' || n)::varchar(20) as \"NAME\" from generate_series(1, 5000) n order by n");
  query->Open();
  auto* source = Create<TDataSource>(owner_);
  source->SetDataSet(query);
  auto* grid = Create<TGridSetupPgGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 500, 300);
  form->Show();
  grid->SetDataSource(source);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  const Integer visible = grid->VisibleItemCount();
  // The link buffers only as many records as the grid shows, not all 5000.
  EXPECT_EQ(grid->DataLink()->BufferCount(), visible);
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());
  // The cursor starts on row 1, so the move ends on row visible * 10 + 1: with 10 visible rows it
  // would cover 100 and stop at ID 101. The full distance is returned only while the target lies
  // within the 5000 rows.
  EXPECT_EQ(grid->MoveBy(visible * 10), visible * 10);
  EXPECT_EQ(query->FieldByName("ID")->AsInteger(), visible * 10 + 1);
  std::string text;
  grid->Column(1)->GetDisplayText(text);
  EXPECT_EQ(text, "row " + std::to_string(visible * 10 + 1));
  // A lower grid shows fewer rows, and the buffer has to shrink with it even though the cursor is
  // far from the start.
  grid->SetBounds(0, 0, 500, 200);
  EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleItemCount());
  EXPECT_EQ(grid->DataItemCount(), grid->DataLink()->RecordCount());
  // The grid lets go of the query before TearDown deletes the form, the query and the source
  // through their common owner.
  grid->SetDataSource(nullptr);
  form->Hide();
}

}  // namespace
}  // namespace qel
