// The access-rights editors on the server: the access frame of an object
// window over its data module, and the access-rights form with its tree of
// objects, users and operations. The rights are rows of a small fixture
// whose modify function records every call, so a test sees what one click
// stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/forms/objdm_fixture.h"

#include "application/qelmdm.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "forms/qelaccessdm.h"
#include "forms/qelaccessf.h"
#include "forms/qelaccessfr.h"
#include "forms/qelgridfr.h"
#include "forms/qelobjdm.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"

namespace qel::test {
namespace {

// The lists of the access editors beside the tree fixture's: users, the
// operations of a user on an object, the inherited setting of an operation
// and the users it is set for; the access tree's roots and children. The
// access objects are a tree of their own: -1 at the top, -131 and its
// child, a document folder (4001) with a form (4002) that holds a page
// (4003), and a report (4004).
const char* const accessSql = R"(
CREATE OR REPLACE FUNCTION fp_gridsetups(kind int4, a int4, b int4, c int4, listname varchar)
RETURNS TABLE (id int4, userflag int4) LANGUAGE sql STABLE AS $$ SELECT 0, 0 WHERE false $$;
CREATE TABLE IF NOT EXISTS access_users (uid int4 PRIMARY KEY, name varchar(60), uidt varchar(10));
CREATE TABLE IF NOT EXISTS access_opers (typeid int4 PRIMARY KEY, name varchar(60));
CREATE TABLE IF NOT EXISTS access_rights (uid int4, objid int4, formid int4, typeid int4, granted boolean,
  denied boolean, child boolean, PRIMARY KEY (uid, objid, formid, typeid));
CREATE TABLE IF NOT EXISTS access_calls (n serial PRIMARY KEY, uid int4, objid int4, formid int4, typeid int4,
  granted boolean, denied boolean, child boolean);

CREATE OR REPLACE FUNCTION access_reset() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM access_users; DELETE FROM access_opers; DELETE FROM access_rights; DELETE FROM access_calls;
  INSERT INTO access_users VALUES (1, 'Иванов', '11'), (2, 'Петров', '12');
  INSERT INTO access_opers VALUES (-9997526, 'Правка'), (-9997521, 'Видимость'),
    (-311002, 'Правка с потомками'), (-311001, 'Просмотр с потомками');
  INSERT INTO access_rights VALUES (1, 4001, 0, -9997526, false, true, false),
    (1, 4001, 0, -311001, false, true, false), (1, 4001, 0, -311002, true, false, false);
  DELETE FROM tree_nodes WHERE id < 0 OR id BETWEEN 4000 AND 4999;
  INSERT INTO tree_nodes (id, parentid, baseid, typeid, name) VALUES
    (-1, NULL, NULL, -100000, 'Объекты доступа'),
    (-131, -1, NULL, -200000, 'Справочники'),
    (4005, -131, NULL, -200000, 'Валюты'),
    (4001, -1, NULL, -250000, 'Документы'),
    (4002, 4001, NULL, -300500, 'Форма документа'),
    (4003, 4002, NULL, -300100, 'Вкладка формы'),
    (4004, -1, NULL, -350000, 'Отчёт');
END
$$;

CREATE OR REPLACE FUNCTION доступ_пользователи(int4, varchar, varchar)
RETURNS TABLE (id int4, uid int4, name varchar, uidt varchar) LANGUAGE sql STABLE AS $$
  SELECT $1, uid, name, uidt FROM access_users ORDER BY uid
$$;
DROP FUNCTION IF EXISTS доступ_операции_н(int4, int4, int4, varchar, int4);
CREATE FUNCTION доступ_операции_н(int4, int4, int4, varchar, int4 DEFAULT 0)
RETURNS TABLE (parentid int4, objid int4, uid int4, formid int4, typeid int4, name varchar, granted boolean,
  denied boolean, child boolean) LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN coalesce($3, 0) > 0 THEN $3 ELSE $1 END, $1, $2, greatest(coalesce($3, 0), 0), o.typeid,
         o.name, coalesce(r.granted, false), coalesce(r.denied, false), coalesce(r.child, false)
    FROM access_opers o
    LEFT JOIN access_rights r ON r.uid = $2 AND r.objid = $1 AND r.formid = greatest(coalesce($3, 0), 0)
                             AND r.typeid = o.typeid
   ORDER BY o.typeid
$$;
CREATE OR REPLACE FUNCTION access_set(int4, int4, int4, int4, boolean, boolean, boolean) RETURNS void
LANGUAGE sql AS $$
  INSERT INTO access_calls (uid, objid, formid, typeid, granted, denied, child) VALUES ($1, $2, $3, $4, $5, $6, $7);
  INSERT INTO access_rights VALUES ($1, $2, $3, $4, $5, $6, $7)
    ON CONFLICT (uid, objid, formid, typeid) DO UPDATE SET granted = $5, denied = $6, child = $7;
$$;
CREATE OR REPLACE FUNCTION доступ_операция(int4, int4, varchar, varchar)
RETURNS TABLE (parentid int4, typeid int4, sender int4, name varchar, granted boolean, denied boolean)
LANGUAGE sql STABLE AS $$
  SELECT $1, $2, -u.uid, 'Группа ' || u.name, true, false FROM access_users u ORDER BY u.uid
$$;
CREATE OR REPLACE FUNCTION доступ_операция_н(int4, int4, int4, varchar, varchar)
RETURNS TABLE (parentid int4, typeid int4, sender int4, name varchar, granted boolean, denied boolean)
LANGUAGE sql STABLE AS $$
  SELECT $1, $2, u.uid, u.name, r.granted, r.denied
    FROM access_rights r JOIN access_users u ON u.uid = r.uid
   WHERE r.typeid = $2 AND (r.objid = $1 OR r.formid = $1) ORDER BY u.uid
$$;
CREATE OR REPLACE FUNCTION дерево_корни_доступ(int4) RETURNS SETOF tree_rows LANGUAGE sql STABLE AS $$
  SELECT * FROM tree_rows WHERE id = coalesce($1, -1)
$$;
CREATE OR REPLACE FUNCTION дерево_потомки_дост(int4) RETURNS SETOF tree_rows LANGUAGE sql STABLE AS $$
  SELECT * FROM tree_rows WHERE parentid = $1 AND (id < 0 OR id BETWEEN 4000 AND 4999) ORDER BY name, id
$$;
-- What the lists do not change here.
CREATE OR REPLACE FUNCTION access_none(int4) RETURNS void LANGUAGE sql AS $$ SELECT $$;
-- A shortcut: a new node below PARENTID that names BASEID.
CREATE OR REPLACE FUNCTION access_link(int4, int4) RETURNS void LANGUAGE sql AS $$
  INSERT INTO tree_nodes (id, parentid, baseid, typeid, name)
  SELECT (SELECT greatest(coalesce(max(id), 4100), 4100) + 1 FROM tree_nodes WHERE id BETWEEN 4100 AND 4999),
         $2, $1, b.typeid, b.name || ' (ярлык)'
    FROM tree_nodes b WHERE b.id = $1;
$$;

DELETE FROM lists WHERE rootid IN ('доступ_пользователи', 'доступ_операции_н', 'доступ_операция',
  'доступ_операция_н', 'дерево_корни_доступ', 'дерево_потомки_дост');
INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql) VALUES
  ('доступ_пользователи', 'Пользователи', 'доступ_пользователи :ID, :FILTER, :ORDER', 'QEL', 'UID', NULL, NULL, NULL),
  ('доступ_операции_н', 'Операции', 'доступ_операции_н :TRID, :UID, :FORMID, :FILTER', 'QEL', 'TYPEID',
   'EXEC access_none :TYPEID', 'EXEC access_set :OLD_UID, :OLD_OBJID, :OLD_FORMID, :OLD_TYPEID, :GRANTED, :DENIED, :CHILD',
   'EXEC access_none :OLD_TYPEID'),
  ('доступ_операция', 'Типы и группы', 'доступ_операция :PARENTID, :TYPEID, :FILTER, :ORDER', 'QEL',
   'PARENTID;TYPEID;SENDER', NULL, NULL, NULL),
  ('доступ_операция_н', 'Права установлены для',
   'доступ_операция_н :PARENTID, :TYPEID, :FORMID, :FILTER, :ORDER', 'QEL', 'PARENTID;TYPEID;SENDER', NULL, NULL,
   NULL),
  ('дерево_корни_доступ', 'Корни дерева доступа', 'дерево_корни_доступ :Root', 'QEL', 'ID', NULL, NULL, NULL),
  ('дерево_потомки_дост', 'Потомки узла доступа', 'дерево_потомки_дост :Ident', 'QEL', 'ID',
   'EXEC access_link :BASEID, :PARENTID', 'EXEC access_none :OLD_ID', 'EXEC access_none :OLD_ID');
INSERT INTO listfld (rootid, fieldname, index, name) VALUES
  ('доступ_пользователи', 'NAME', 0, 'Пользователь'), ('доступ_пользователи', 'UID', 1, 'Код'),
  ('доступ_операции_н', 'NAME', 0, 'Операция'), ('доступ_операции_н', 'GRANTED', 1, 'Разрешено'),
  ('доступ_операции_н', 'DENIED', 2, 'Запрещено'), ('доступ_операции_н', 'CHILD', 3, 'Потомкам'),
  ('доступ_операции_н', 'TYPEID', 4, 'Тип'), ('доступ_операции_н', 'UID', 5, 'Пользователь'),
  ('доступ_операции_н', 'OBJID', 6, 'Объект'), ('доступ_операции_н', 'FORMID', 7, 'Форма'),
  ('доступ_операции_н', 'PARENTID', 8, 'Узел');
)";

// One stored right: (granted, denied, child); "-" when there is no row.
std::string StoredRight(Integer uid, Integer objid, Integer formid, Integer typeID) {
  // The table is read over the fixture's owner connection and not through the grid's data set, so
  // the answer is what the modify function stored, not what the editor shows. The four numbers are
  // the table's primary key, so at most one row comes back.
  std::unique_ptr<TZQuery> query = treefixture::detail::OpenFixtureQuery(
      treefixture::detail::OwnerConnection(),
      "SELECT granted, denied, child FROM access_rights WHERE uid = " + std::to_string(uid) + " AND objid = " +
          std::to_string(objid) + " AND formid = " + std::to_string(formid) + " AND typeid = " +
          std::to_string(typeID));
  if (query->IsEmpty()) return "-";
  std::string text;
  // The letters follow the column order of the SELECT: "tff" is a plain grant, "ftf" a plain
  // denial, and "fft" a row with nothing but the spread to children.
  for (int i = 0; i < 3; ++i) text += query->Fields()->Fields(i)->AsBoolean() ? 't' : 'f';
  return text;
}

// access_set adds one row to access_calls per call, even when the values stay as they were, and
// access_reset empties the table in SetUp. The count is therefore the number of posts since the
// test began, which StoredRight cannot tell.
int CallCount() {
  std::unique_ptr<TZQuery> query =
      treefixture::detail::OpenFixtureQuery(treefixture::detail::OwnerConnection(), "SELECT count(*) FROM access_calls");
  // An aggregate without GROUP BY returns one row even over an empty table, so no check for an
  // empty result is needed here, unlike in StoredRight.
  return query->Fields()->Fields(0)->AsInteger();
}

// The vector of a grid that shows the field.
TQELDBVector* VectorOf(TQELCustomDBGrid* grid, const std::string& field) {
  // The names are compared without regard to case and the first match wins. A grid without such a
  // column gives nullptr, so callers check the result before they hand it to a click handler.
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), field)) return grid->Column(i);
  return nullptr;
}

// Makes the vector the grid's current column.
void SelectVector(TQELCustomDBGrid* grid, TQELDBVector* vector) {
  // A key press carries no column, unlike OnCellClick, which is handed the vector. The column must
  // therefore be made current before a space is sent to the grid.
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Column(i) == vector) grid->SetDataVector(i);
  // A failed ASSERT leaves just this helper; the calling test goes on.
  ASSERT_EQ(grid->SelectedVector(), vector);
}

// Moves the data set's cursor as well as answering whether the operation is there. The click and
// key handlers are given no row, so the tests call this first to make the wanted operation the
// current one.
bool LocateOperation(TDataSet* operations, Integer typeID) {
  return operations->Locate("TYPEID", Variant(typeID), {});
}

// The data sets opened, in order, as the statement log names them.
std::vector<std::string>& OpenedLists() {
  // The list outlives a single test, because RecordOpening receives nothing but the text and has
  // to find its storage by itself. Whoever records clears it first.
  static std::vector<std::string> opened;
  return opened;
}
void RecordOpening(const std::string& text) {
  const std::string prefix = "before ";
  const std::string step = ".DoBeforeOpen: ";
  // For "before RootQ.DoBeforeOpen: " the step is found at 12 and the prefix is 7 long, so 5
  // characters, "RootQ", are kept. The prefix holds no dot, so once it has matched, the position
  // cannot lie inside it and the subtraction cannot wrap. Lines that carry a duration are left
  // out.
  const std::size_t at = text.find(step);
  if (text.rfind(prefix, 0) == 0 && at != std::string::npos && text.find("( duration =") == std::string::npos)
    OpenedLists().push_back(text.substr(prefix.size(), at - prefix.size()));
}

// The ground both editors stand on: the rights fixture in the database and an object module open
// on folder 4001, the object that has stored rights. The derived fixtures turn AdminMode on and
// add the editor itself.
class AccessTest : public ObjDMTest {
protected:
  void SetUp() override {
    InitializeUnits();
    // The SQL needs a server, so it is run only when a connection string is given. It can be run
    // again on the same database: tables are made if absent, functions are replaced or dropped
    // first, and the list rows are deleted before they are inserted.
    if (!pgtest::ConnectionString().empty()) treefixture::Exec(accessSql);
    ObjDMTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so each
    // derived SetUp has to ask for it before it touches the database or creates components.
    if (IsSkipped() || HasFatalFailure()) return;
    // Puts back the rows an earlier test changed. User 1 then has three rights on object 4001:
    // -9997526 denied, -311001 denied and -311002 granted. Operation -9997521 has no row, and no
    // call is recorded.
    treefixture::Exec("SELECT access_reset()");
    RegisterClasses({TObjDM::StaticClass()});
    // The object window's own module: its object table holds the object
    // whose rights the frame shows.
    objDM = Create<TObjDM>(root);
    TDataSet* object = objDM->ObjTable();
    SetDataSetListID(object, "дерево_элемент");
    SetProcParamsText(object, ":Ident, :FILTER, :TOP, :ID");
    // The value is set by name, so it comes after the parameter text that names Ident. 4001 is the
    // folder the stored rights belong to.
    SetParamValueByName(object, "Ident", Variant(Integer{4001}), ftInteger);
    object->Open();
    Application->ProcessMessages();
  }
  // Both are globals that tests change. Resetting them here, and not just at the end of a test,
  // keeps them from leaking into the next one when a test leaves early.
  void TearDown() override {
    AdminMode = false;
    ServerKind = dbkPGS;
    ObjDMTest::TearDown();
  }

  TObjDM* objDM = nullptr;
};

// ---- The data module and the frame

class AccessFrameTest : public AccessTest {
protected:
  // The order matters: the base SetUp has already made objDM under the same root, and the first
  // test below expects the new module's user list to have objDM's source as its master. The frame
  // comes after the module whose lists it shows.
  void SetUp() override {
    AccessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AdminMode = true;
    accessDM = Create<TCompAccessDM>(root);
    host = Create<TPanel>(window);
    host->SetParent(window);
    host->SetAlign(alBottom);
    // The access command is a toggle. Hidden at the start, the host makes the first execution the
    // one that opens the lists.
    host->SetVisible(false);
    frame = Create<TCompAccessFrame>(window);
    frame->SetParent(host);
    frame->SetAlign(alClient);
  }

  // Shows the frame's host and opens the lists, as the "Доступ" command does.
  void ShowAccess() {
    // Because the command toggles, this must be called while the host is hidden; a second call
    // would close the lists again and fail the check below.
    frame->ViewAccessActionExecute(frame->ViewAccessAction);
    ASSERT_TRUE(accessDM->OperTable()->Active());
  }

  TCompAccessDM* accessDM = nullptr;
  TPanel* host = nullptr;
  TCompAccessFrame* frame = nullptr;
};

// The three lists form a chain of masters: the object drives the users, the current user drives
// the operations, and the current operation drives the inherited setting. All of them stay closed
// until the command runs, and a second run closes the users and the operations again.
TEST_F(AccessFrameTest, TheModuleMakesItsListsUnderTheObjectAndTheFrameStartsClosed) {
  if (IsSkipped()) return;
  const struct {
    TDataSet* table;
    const char* name;
    const char* list;
    const char* keys;
    TDataSource* master;
  } lists[] = {
      {accessDM->UserTable(), "UserTable", "доступ_пользователи", "UID", objDM->ObjDS},
      {accessDM->OperTable(), "OperTable", "доступ_операции_н", "TYPEID", accessDM->UserDS},
      {accessDM->OneOperTable(), "OneOperTable", "доступ_операция", "PARENTID;TYPEID;SENDER", accessDM->OperDS},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    ASSERT_NE(l.table, nullptr);
    EXPECT_EQ(l.table->Name(), l.name);
    EXPECT_EQ(GetDataSetListID(l.table), l.list);
    EXPECT_EQ(DataSetKeyFields(l.table), l.keys);
    EXPECT_EQ(l.table->DataSource(), l.master);
    EXPECT_FALSE(l.table->Active());
  }
  // No user has been read yet, so the parameter holds the constant for no user instead of a real
  // UID.
  EXPECT_EQ(GetParamValueByName(accessDM->OperTable(), "UID").AsInteger(), kNoAccessUserID);
  // An operation can be neither added nor removed from the list; just its marks are edited, so the
  // edit action is the one attached to the source.
  EXPECT_FALSE(accessDM->OperDA->Enabled());
  EXPECT_FALSE(accessDM->OperIA->Enabled());
  EXPECT_EQ(accessDM->OperDS->EditAction(), accessDM->OperEA);
  EXPECT_EQ(frame->UserDBGrid->DataSource(), accessDM->UserDS);
  EXPECT_EQ(frame->OperDBGrid->DataSource(), accessDM->OperDS);
  EXPECT_EQ(frame->ViewAccessAction->ShortCut(), 16469);

  ShowAccess();
  EXPECT_TRUE(host->Visible());
  EXPECT_TRUE(frame->ViewAccessAction->Checked());
  EXPECT_TRUE(frame->OneOperViewAction->Visible());
  // The users of the object, and the operations of the first of them.
  TDataSet* users = accessDM->UserTable();
  EXPECT_EQ(users->RecordCount(), 2);
  // The fixture's function returns its first argument as ID, so this value shows that the object's
  // key reached the user list as a parameter.
  EXPECT_EQ(users->FieldByName("ID")->AsInteger(), 4001);
  TDataSet* operations = accessDM->OperTable();
  // The function joins the rights to the operations from the left: all four operations come back,
  // and the one with no stored right has its marks false.
  EXPECT_EQ(operations->RecordCount(), 4);
  EXPECT_EQ(operations->FieldByName("UID")->AsInteger(), 1);
  // This operation is denied to user 1 in the fixture. Since a missing right would read as false,
  // a true value here shows that the stored row was joined for the right user and object.
  ASSERT_TRUE(LocateOperation(operations, -9997526));
  EXPECT_TRUE(operations->FieldByName("DENIED")->AsBoolean());

  frame->ViewAccessActionExecute(frame->ViewAccessAction);
  EXPECT_FALSE(host->Visible());
  EXPECT_FALSE(operations->Active());
  EXPECT_FALSE(users->Active());
  EXPECT_FALSE(frame->ViewAccessAction->Checked());
  EXPECT_FALSE(frame->OneOperViewAction->Visible());
}

// The cases build on one another, as the rights are reset in SetUp and not between rows. The first
// starts from the stored "ftf" and ends in "tff"; the second takes that grant away and leaves
// "fff".
TEST_F(AccessFrameTest, AClickOrASpaceTogglesOneMarkAndClearsTheOtherInOnePost) {
  if (IsSkipped()) return;
  ShowAccess();
  TDataSet* operations = accessDM->OperTable();
  TQELDBGrid* grid = frame->OperDBGrid;
  // (operation, column, how, times) -> what the row holds then, and the
  // number of calls of the modify function.
  const struct {
    Integer typeID;
    const char* column;
    bool space;
    int times;
    const char* stored;  // granted, denied, child
    // A running total, not a count per case. The first click changes two marks, GRANTED and
    // DENIED, yet adds 1: both go to the server in one post. A click on NAME leaves the total at
    // 4, and the two spaces of the last case bring it to 6.
    int calls;
  } cases[] = {
      {-9997526, "GRANTED", false, 1, "tff", 1},  // a denied operation granted
      {-9997526, "GRANTED", false, 1, "fff", 2},  // and revoked by a second click
      {-311002, "DENIED", false, 1, "ftf", 3},    // a granted one denied
      {-311002, "DENIED", true, 1, "fff", 4},     // a space clears it again
      {-9997521, "NAME", false, 1, "-", 4},        // other columns do nothing
      {-9997521, "GRANTED", true, 2, "fff", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.typeID));
    ASSERT_TRUE(LocateOperation(operations, c.typeID));
    TQELDBVector* vector = VectorOf(grid, c.column);
    ASSERT_NE(vector, nullptr);
    // In the last case the first space stores "tff" in a new row and the second turns it into
    // "fff". The row stays, which is why the expected text is not "-" any more.
    for (int i = 0; i < c.times; ++i) {
      if (c.space) {
        SelectVector(grid, vector);
        char key = ' ';
        grid->OnKeyPress(grid, key);
        EXPECT_EQ(key, ' ');  // the key goes on
      } else {
        grid->OnCellClick(vector);
      }
    }
    EXPECT_EQ(StoredRight(1, 4001, 0, c.typeID), c.stored);
    EXPECT_EQ(CallCount(), c.calls);
    // The toggle posts the row itself; nothing is left in edit for a later move of the cursor to
    // save.
    EXPECT_EQ(operations->State(), dsBrowse);
  }
}

TEST_F(AccessFrameTest, OnlyAnAdministratorTogglesRights) {
  if (IsSkipped()) return;
  AdminMode = false;
  // Others than the administrator may still open and read the lists, which the check in ShowAccess
  // confirms. What they lack is the toggle, tried below both by click and by space; the right
  // stays "ftf" as the fixture stored it.
  ShowAccess();
  ASSERT_TRUE(LocateOperation(accessDM->OperTable(), -9997526));
  TQELDBVector* vector = VectorOf(frame->OperDBGrid, "GRANTED");
  ASSERT_NE(vector, nullptr);
  frame->OperDBGrid->OnCellClick(vector);
  SelectVector(frame->OperDBGrid, vector);
  char key = ' ';
  frame->OperDBGrid->OnKeyPress(frame->OperDBGrid, key);
  EXPECT_EQ(CallCount(), 0);
  EXPECT_EQ(StoredRight(1, 4001, 0, -9997526), "ftf");
}

TEST_F(AccessFrameTest, TheAccessCommandsFollowTheOperationsList) {
  if (IsSkipped()) return;
  auto* mainDM = Create<TMainDM>(nullptr);
  // Creating the module also sets the global MainDM, and its form command is expected to be
  // switched together with the frame's own.
  ASSERT_EQ(MainDM, mainDM);
  // The order of the cases is fixed. The second empties the operations and the third fills them
  // again through the reset; the third also deletes the frame module's OneOperDS, which nothing
  // puts back, so it has to be last.
  const struct {
    bool empty;
    bool withOneOperDS;
    bool accessEnabled;
    bool oneOperEnabled;
  } cases[] = {{false, true, true, true}, {true, true, false, false}, {false, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.empty) + std::to_string(c.withOneOperDS));
    treefixture::Exec(c.empty ? "DELETE FROM access_opers" : "SELECT access_reset()");
    if (!c.withOneOperDS) delete accessDM->OneOperDS;
    // An open frame is closed first, so that the next execution opens it and reads the operations
    // as this case left them. On the first pass the host is still hidden and one execution is
    // enough.
    if (host->Visible()) frame->ViewAccessActionExecute(nullptr);
    frame->ViewAccessActionExecute(nullptr);
    EXPECT_EQ(frame->ViewAccessAction->Enabled(), c.accessEnabled);
    EXPECT_EQ(mainDM->AccessFormAction->Enabled(), c.accessEnabled);
    // The inherited setting needs both an operation to ask about and the source to show it with;
    // without OneOperDS this command goes off while the other two stay on.
    EXPECT_EQ(frame->OneOperViewAction->Enabled(), c.oneOperEnabled);
  }
  delete mainDM;
}

// One grid serves two lists. The command changes the data source of the grid and of the group box
// together, and the caption comes from the name of the list then shown.
TEST_F(AccessFrameTest, OperationSwitchesTheUpperGridToTheInheritedSettingAndBack) {
  if (IsSkipped()) return;
  ShowAccess();
  ASSERT_TRUE(LocateOperation(accessDM->OperTable(), -311001));
  frame->OneOperViewActionExecute(nullptr);
  EXPECT_EQ(frame->UserDBGrid->DataSource(), accessDM->OneOperDS);
  EXPECT_EQ(frame->GroupBox->DataSource(), accessDM->OneOperDS);
  EXPECT_EQ(frame->GroupBox->FilterCaption(), "Типы и группы");
  EXPECT_TRUE(frame->OneOperViewAction->Checked());
  TDataSet* inherited = accessDM->OneOperTable();
  ASSERT_TRUE(inherited->Active());
  // The fixture makes one group for each of the two users, so the number does not depend on the
  // stored rights.
  EXPECT_EQ(inherited->RecordCount(), 2);
  // The function returns its arguments as TYPEID and PARENTID. The two values show that the key of
  // the located operation and its node were passed down from the operations list.
  EXPECT_EQ(inherited->FieldByName("TYPEID")->AsInteger(), -311001);
  EXPECT_EQ(inherited->FieldByName("PARENTID")->AsInteger(), 4001);

  frame->OneOperViewActionExecute(nullptr);
  EXPECT_EQ(frame->UserDBGrid->DataSource(), accessDM->UserDS);
  EXPECT_EQ(frame->GroupBox->DataSource(), accessDM->UserDS);
  EXPECT_EQ(frame->GroupBox->FilterCaption(), "Пользователи");
  EXPECT_FALSE(frame->OneOperViewAction->Checked());
}

// ---- The access-rights form

class AccessFormTest : public AccessTest {
protected:
  void SetUp() override {
    AccessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AdminMode = true;
    form = Create<TAccessForm>(window);
    // The handler is called directly, since the form is not put on the screen here; the drag test,
    // which needs real positions, shows it itself.
    form->FormShow(form);
  }
  TTreeNode* Selected() const { return form->DBTreeView->Selected(); }
  // 0 stands for no selected node.
  Integer SelectedID() const { return Selected() ? DBTreeNodeID(Selected()).AsInteger() : 0; }
  // An unset parameter reads as 0 as well, so an expected FORMID of 0 covers both null and zero.
  // The fixture's operations function treats the two alike too.
  Integer Param(TDataSet* dataSet, const char* name) const {
    const Variant value = GetParamValueByName(dataSet, name);
    return VarIsNull(value) || VarIsEmpty(value) ? 0 : value.AsInteger();
  }
  // The point at the middle of the node's line.
  TPoint PointOf(TTreeNode* node) const {
    const TRect rect = node->DisplayRect(true);
    return TPoint{(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
  }
  int Popups() const {
    int count = 0;
    // The comparison adds 1 or 0. Other modal boxes are passed over, and the count runs over the
    // whole test, so a second menu would give 2.
    for (const auto& box : boxes_) count += box.kind == TModalKind::PopupMenu;
    return count;
  }

  TAccessForm* form = nullptr;
};

// The form is driven by its tree and not by an object module, so its user list has no master here,
// while the frame's has one. Operations still follow the user, and the last list follows the
// operation; that one is a different list from the frame's and shows whom the right is set for.
TEST_F(AccessFormTest, OpensItsSixListsAndTheTreeAtTheTop) {
  if (IsSkipped()) return;
  EXPECT_EQ(MainDMForms().AccessFormClass, TAccessForm::StaticClass());
  EXPECT_EQ(form->Caption(), "Настройка доступа");
  const struct {
    TDataSet* table;
    const char* name;
    const char* list;
    TDataSource* master;
  } lists[] = {
      {form->RootQ(), "RootQ", "дерево_корни_доступ", nullptr},
      {form->PathQ(), "PathQ", "дерево_путь", nullptr},
      {form->NodesQ(), "NodesQ", "дерево_потомки_дост", nullptr},
      {form->UserTable(), "UserTable", "доступ_пользователи", nullptr},
      {form->OperTable(), "OperTable", "доступ_операции_н", form->UserDS},
      {form->OneOperTable(), "OneOperTable", "доступ_операция_н", form->OperDS},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    ASSERT_NE(l.table, nullptr);
    EXPECT_EQ(l.table->Name(), l.name);
    EXPECT_EQ(l.table->Tag(), -1);
    EXPECT_EQ(GetDataSetListID(l.table), l.list);
    EXPECT_EQ(l.table->DataSource(), l.master);
    EXPECT_TRUE(l.table->Active());
  }
  EXPECT_EQ(form->GridFrameUsers->DBGrid->DataSource(), form->UserDS);
  EXPECT_EQ(form->GridFrameTypeAccess->DBGrid->DataSource(), form->OperDS);
  EXPECT_EQ(form->GridFrameAccessUsers->DBGrid->DataSource(), form->OneOperDS);
  EXPECT_TRUE(form->GridFrameUsers->ReadOnly());
  EXPECT_EQ(form->GridFrameAccessUsers->GroupBox->FilterCaption(), "Права установлены для");
  EXPECT_EQ(SelectedID(), kAccessTreeStartID);
  EXPECT_EQ(form->UserTable()->RecordCount(), 2);
}

// A form or a page has no rights object of its own. TRID is the object found by going up the tree,
// and FORMID keeps the node itself. For page 4003 the way is 4003, form 4002, folder 4001, which
// gives TRID 4001 and FORMID 4003. A node that is an object gives its own ID and FORMID 0.
TEST_F(AccessFormTest, TheOperationsFollowTheNodeAndFormsTakeTheirObjectsRights) {
  if (IsSkipped()) return;
  // node -> TRID, FORMID, whether the spreading panel shows
  const struct {
    Integer node;
    Integer trid;
    Integer formid;
    bool childPanel;
  } cases[] = {
      {4003, 4001, 4003, false},  // a page on a form: the folder above the form
      {4002, 4001, 4002, false},
      {4001, 4001, 0, true},      // the folder itself (type -250000)
      {4004, 4004, 0, false},     // a report (type -350000)
      {-131, -131, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    // Set before each move so that the unchecked box below is the result of the move and not its
    // state from before.
    form->ChildCheckBox->SetChecked(true);
    form->DBTreeView->LocateNode(Variant(c.node));
    ASSERT_EQ(SelectedID(), c.node);
    EXPECT_EQ(Param(form->OperTable(), "TRID"), c.trid);
    EXPECT_EQ(Param(form->OperTable(), "FORMID"), c.formid);
    EXPECT_EQ(Param(form->OneOperTable(), "FORMID"), c.formid);
    // This is the node and not TRID: the operations function returns FORMID as PARENTID when it is
    // above zero and the object otherwise, so 4003 stays 4003 and 4001 stays 4001.
    EXPECT_EQ(Param(form->OneOperTable(), "PARENTID"), c.node);
    EXPECT_EQ(form->ChildPanel->Visible(), c.childPanel);
    EXPECT_FALSE(form->ChildCheckBox->Checked());
    // The column repeats the function's first argument, so it shows that the list was read again
    // for this node and not just that its parameter was set.
    EXPECT_EQ(form->OperTable()->FieldByName("OBJID")->AsInteger(), c.trid);
  }
}

// The form toggles by other rules than the frame. GRANTED flips and clears DENIED. A click on
// DENIED flips it for an ordinary operation, but for the spreading ones, -311001 and -311002, it
// leaves DENIED alone and clears the grant. The state of the check box is stored as the child mark
// with each click.
TEST_F(AccessFormTest, GrantedTogglesAndDeniedOfASpreadingOperationOnlyRecordsTheSpread) {
  if (IsSkipped()) return;
  form->DBTreeView->LocateNode(Variant(Integer{4001}));
  TDataSet* operations = form->OperTable();
  TQELDBGrid* grid = form->GridFrameTypeAccess->DBGrid;
  // (operation, column, check box) -> granted, denied, child stored
  const struct {
    Integer typeID;
    const char* column;
    bool child;
    // The cases build on one another. Operation -9997526 goes from "ftf" to "tff" and then, with
    // the box checked, to "fft"; -311001 goes from "ftf" to "ftt", its denial untouched.
    const char* stored;
  } cases[] = {
      {-9997526, "GRANTED", false, "tff"},  // denied before: granted, the denial cleared
      {-9997526, "GRANTED", true, "fft"},   // and revoked
      {-311001, "DENIED", true, "ftt"},     // stays denied, spreads
      {-311002, "DENIED", false, "fff"},    // granted before: the grant cleared, DENIED kept
      {-9997521, "DENIED", false, "ftf"},   // an ordinary operation is denied
      {-9997521, "DENIED", false, "fff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.typeID));
    ASSERT_TRUE(LocateOperation(operations, c.typeID));
    // The box is set after the operation is located, because moving to an operation loads the box
    // from that row's child mark and would overwrite it.
    form->ChildCheckBox->SetChecked(c.child);
    TQELDBVector* vector = VectorOf(grid, c.column);
    ASSERT_NE(vector, nullptr);
    grid->OnCellClick(vector);
    EXPECT_EQ(StoredRight(1, 4001, 0, c.typeID), c.stored);
  }
  // Others than the administrator change nothing.
  AdminMode = false;
  // The clicks above have already been recorded, so the count is compared with its value at this
  // moment and not with zero.
  const int calls = CallCount();
  ASSERT_TRUE(LocateOperation(operations, -9997526));
  grid->OnCellClick(VectorOf(grid, "GRANTED"));
  EXPECT_EQ(CallCount(), calls);
}

TEST_F(AccessFormTest, TheSpreadingCheckBoxFollowsTheOperation) {
  if (IsSkipped()) return;
  // The mark is changed before the move to 4001, so that the operations read for that node already
  // carry it. The form has had its lists open since SetUp.
  treefixture::Exec("UPDATE access_rights SET child = true WHERE typeid = -311001");
  form->DBTreeView->LocateNode(Variant(Integer{4001}));
  TDataSet* operations = form->OperTable();
  // The three rows keep the two properties apart: -311001 spreads and is marked, -311002 could
  // spread but is not marked, and -9997526 is an ordinary operation, for which the box is hidden
  // and unchecked.
  const struct {
    Integer typeID;
    bool visible;
    bool checked;
  } cases[] = {{-311001, true, true}, {-311002, true, false}, {-9997526, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeID);
    ASSERT_TRUE(LocateOperation(operations, c.typeID));
    EXPECT_EQ(form->ChildCheckBox->Visible(), c.visible);
    EXPECT_EQ(form->ChildCheckBox->Checked(), c.checked);
  }
}

TEST_F(AccessFormTest, OnOracleTheOperationsTakeTheUserFromUIDT) {
  if (IsSkipped()) return;
  // Just the parameter is looked at, so the list is closed before the server kind changes; the
  // connection underneath is still to PostgreSQL.
  form->OperTable()->Close();
  ServerKind = dbkORA;
  form->UserTable()->Next();
  // The second user has UID 2 and UIDT 12, and the first has UID 1 and UIDT 11. So 12 can come
  // from UIDT alone, and the 1 expected further down from UID alone.
  EXPECT_EQ(Param(form->OperTable(), "UID"), 12);
  ServerKind = dbkPGS;
  form->UserTable()->First();
  EXPECT_EQ(Param(form->OperTable(), "UID"), 1);  // elsewhere the master's UID
}

TEST_F(AccessFormTest, ARightDragOntoAnotherNodeOffersAShortcutAndMakesIt) {
  if (IsSkipped()) return;
  // The drag works with positions in the tree, so the form gets a size and is shown before any
  // node's rectangle is asked for.
  form->SetBounds(0, 0, 800, 500);
  form->Show();
  TDBTreeView* tree = form->DBTreeView;
  tree->LocateNode(Variant(Integer{4004}));
  // Locating a node opens the branch it lies in. The points are taken after both searches, when
  // the lines have their final places.
  tree->LocateNode(Variant(Integer{4005}));
  TTreeNode* report = tree->FindNode(Variant(Integer{4004}));
  TTreeNode* folder = tree->FindNode(Variant(Integer{4001}));
  ASSERT_NE(report, nullptr);
  ASSERT_NE(folder, nullptr);
  const TPoint from = PointOf(report);
  const TPoint to = PointOf(folder);

  // A non-administrator starts no drag.
  AdminMode = false;
  SimulateMouseDown(tree, mbRight, TShiftState{ssRight}, from.X, from.Y);
  // The press alone starts nothing; the drag begins in the move handler, for which one pixel with
  // the right button down is enough.
  form->DBTreeViewMouseMove(tree, TShiftState{ssRight}, from.X, from.Y + 1);
  EXPECT_FALSE(form->DragUnderWay());
  // Ends the refused press, so that the administrator's press below begins from a clean state.
  SimulateMouseUp(tree, mbRight, TShiftState{}, from.X, from.Y);
  AdminMode = true;

  // Onto itself: no menu.
  SimulateMouseDown(tree, mbRight, TShiftState{ssRight}, from.X, from.Y);
  form->DBTreeViewMouseMove(tree, TShiftState{ssRight}, from.X, from.Y + 1);
  EXPECT_TRUE(form->DragUnderWay());
  EXPECT_EQ(form->DragNodeID().AsInteger(), 4004);
  // Starts as true so that the refusal has to be written by the handler. The next drag inherits
  // the false from here, so its acceptance has to be written too.
  bool accept = true;
  form->DBTreeViewDragOver(tree, tree, from.X, from.Y, dsDragMove, accept);
  EXPECT_FALSE(accept);
  // The drop is delivered although it was refused, to see that the drop handler by itself shows no
  // menu for a node dropped on itself and still ends the drag.
  form->DBTreeViewDragDrop(tree, tree, from.X, from.Y);
  EXPECT_FALSE(form->DragUnderWay());
  EXPECT_EQ(Popups(), 0);

  // Onto the folder: the menu, and its shortcut item makes the link there.
  SimulateMouseDown(tree, mbRight, TShiftState{ssRight}, from.X, from.Y);
  form->DBTreeViewMouseMove(tree, TShiftState{ssRight}, from.X, from.Y + 1);
  form->DBTreeViewDragOver(tree, tree, to.X, to.Y, dsDragMove, accept);
  EXPECT_TRUE(accept);
  // DropNode marks the target while the drag is over it and has to be cleared by the drop,
  // whatever is picked from the menu afterwards.
  EXPECT_EQ(tree->DropNode, folder);
  form->DBTreeViewDragDrop(tree, tree, to.X, to.Y);
  EXPECT_EQ(tree->DropNode, nullptr);
  EXPECT_EQ(Popups(), 1);
  // The target's ID outlives the drop, because the menu item that needs it is picked later. Here
  // the item is clicked directly.
  EXPECT_EQ(form->DropNodeID().AsInteger(), 4001);
  form->TreeLinkMI->Click();
  // The server picks the new node's ID, 4101 for the first shortcut, so the row is looked for by
  // the node it names. That ID lies in the range access_reset deletes, which removes the shortcut
  // before the next test.
  std::unique_ptr<TZQuery> made = treefixture::detail::OpenFixtureQuery(
      treefixture::detail::OwnerConnection(), "SELECT id, parentid FROM tree_nodes WHERE baseid = 4004");
  ASSERT_EQ(made->RecordCount(), 1);
  EXPECT_EQ(made->FieldByName("PARENTID")->AsInteger(), 4001);
  // The folder was read again: the shortcut is among its children.
  EXPECT_NE(tree->FindNode(made->FieldByName("ID")->Value()), nullptr);
}

TEST_F(AccessFormTest, RefreshReturnsToTheNodeAndKeepsTheExpandedOnes) {
  if (IsSkipped()) return;
  TDBTreeView* tree = form->DBTreeView;
  // The first search opens -131, the second the way down to the page through 4001 and 4002. The
  // page is searched last, so it is the node the refresh has to return to.
  tree->LocateNode(Variant(Integer{4005}));
  tree->LocateNode(Variant(Integer{4003}));
  ASSERT_NE(tree->FindNode(Variant(Integer{4002})), nullptr);
  // Meanwhile the page went away on the server and a folder came.
  treefixture::Exec("DELETE FROM tree_nodes WHERE id = 4003;"
                    "INSERT INTO tree_nodes (id, parentid, typeid, name) VALUES (4006, -1, -200000, 'Новая папка')");
  form->TreeReCreateMIClick(nullptr);
  EXPECT_TRUE(tree->Visible());
  // The page's nearest ancestor the server still knows.
  EXPECT_EQ(SelectedID(), 4002);
  EXPECT_EQ(tree->FindNode(Variant(Integer{4003})), nullptr);
  EXPECT_NE(tree->FindNode(Variant(Integer{4006})), nullptr);
  // Form 4002 is left out of the list: its one child was the deleted page, so it has nothing left
  // to expand.
  for (Integer id : {Integer{-1}, Integer{4001}, Integer{-131}}) {
    SCOPED_TRACE(id);
    TTreeNode* node = tree->FindNode(Variant(id));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->Expanded());
  }
}

TEST_F(AccessFormTest, TheListsOpenInTheirOrderAndTheMainModulesActionOpensTheForm) {
  if (IsSkipped()) return;
  OpenedLists().clear();
  // The recorder is on just while the second form is created, so the names are those of the lists
  // creation opens. Masters must come before their details: UserTable, then OperTable, then
  // OneOperTable.
  DebugProc = &RecordOpening;
  auto* again = Create<TAccessForm>(window);
  DebugProc = &DebugIgnore;
  EXPECT_EQ(OpenedLists(), (std::vector<std::string>{"RootQ", "PathQ", "NodesQ", "UserTable", "OperTable",
                                                     "OneOperTable"}));
  delete again;

  auto* mainDM = Create<TMainDM>(nullptr);
  mainDM->AccessFormActionExecute(mainDM->AccessFormAction);
  TAccessForm* opened = nullptr;
  // The action gives no form back, so it is looked for among the components of the main module,
  // which owns it.
  for (int i = 0; i < mainDM->ComponentCount(); ++i)
    if (auto* found = dynamic_cast<TAccessForm*>(mainDM->Components(i))) opened = found;
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->Visible());
  ASSERT_NE(opened->DBTreeView->Selected(), nullptr);
  EXPECT_EQ(DBTreeNodeID(opened->DBTreeView->Selected()).AsInteger(), kAccessTreeStartID);
  delete mainDM;
}

// An operations list without the columns the editors write: the click
// fails with the field-not-found error before the row is touched, and the
// window goes on working.
TEST_F(AccessFormTest, AListMissingItsColumnsFailsTheClickAndLeavesTheRowAlone) {
  if (IsSkipped()) return;
  // The function is dropped because PostgreSQL does not let CREATE OR REPLACE change the returned
  // columns. The new one lacks DENIED but keeps GRANTED, so there is still a column to click. The
  // SQL run in the next SetUp drops it in turn and restores the full one.
  treefixture::Exec(
      "DROP FUNCTION доступ_операции_н(int4, int4, int4, varchar, int4);"
      "CREATE FUNCTION доступ_операции_н(int4, int4, int4, varchar, int4 DEFAULT 0)"
      " RETURNS TABLE (parentid int4, objid int4, uid int4, formid int4, typeid int4, name varchar, granted boolean,"
      " child boolean)"
      " LANGUAGE sql STABLE AS $$ SELECT $1, $1, $2, 0, typeid, name, false, false FROM access_opers"
      " ORDER BY typeid $$;");
  // This fixture has the form alone, so a frame is built here, in the same order as in
  // AccessFrameTest: module, hidden host, frame, then the command that opens the lists.
  auto* frameDM = Create<TCompAccessDM>(root);
  auto* host = Create<TPanel>(window);
  host->SetParent(window);
  host->SetVisible(false);
  auto* frame = Create<TCompAccessFrame>(window);
  frame->SetParent(host);
  frame->ViewAccessActionExecute(nullptr);
  // The form read its operations in SetUp with all columns present; moving to another node reads
  // them again through the shortened function.
  form->DBTreeView->LocateNode(Variant(Integer{4001}));
  struct Case {
    const char* name;
    TQELCustomDBGrid* grid;
    TDataSet* operations;
  };
  for (const Case& c : {Case{"frame", frame->OperDBGrid, frameDM->OperTable()},
                        Case{"form", form->GridFrameTypeAccess->DBGrid, form->OperTable()}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.operations->Active());
    TQELDBVector* granted = VectorOf(c.grid, "GRANTED");
    ASSERT_NE(granted, nullptr);
    // Toggling GRANTED also has to clear DENIED, whose field is missing, and that raises the
    // exception.
    EXPECT_THROW(c.grid->OnCellClick(granted), Exception);
    // The row must not be left in edit: the error has to come before editing begins, or a later
    // move of the cursor would try to save a half-made change.
    EXPECT_EQ(c.operations->State(), dsBrowse);
    EXPECT_EQ(CallCount(), 0);
  }
  // Still usable: another node, another user.
  form->DBTreeView->LocateNode(Variant(Integer{4004}));
  EXPECT_EQ(SelectedID(), 4004);
  form->UserTable()->Next();
  // The function returns its second argument as UID, so the 2 shows that the operations were read
  // again for the second user after the failed click.
  EXPECT_EQ(form->OperTable()->FieldByName("UID")->AsInteger(), 2);
}

}  // namespace
}  // namespace qel::test
