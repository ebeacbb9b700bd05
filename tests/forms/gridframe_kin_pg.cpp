// The grid frame's kin on the server's tree fixture: the parameter frame
// under the tree's element list, the reference frame with its open items
// and new tree windows, and the tree frame moving the tree data module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/forms/objdm_fixture.h"

#include "data/qeldatasource.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "forms/qelbasedfr.h"
#include "forms/qeldllintf.h"
#include "forms/qelparamfr.h"
#include "forms/qeltreefr.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/ui/menus.h"

namespace qel::test {

// A main window that takes the frames' action lists.
class TKinMainForm : public TForm, public IXQELActionLists {
  QEL_CLASS(TKinMainForm, TForm)
  QEL_INTERFACES

public:
  // The form takes part by its interface: a frame put on it can look for IXQELActionLists and hand
  // over its actions, which the two empty methods accept without keeping.
  explicit TKinMainForm(TComponent* owner) : TForm(owner, 0) {}
  void AddActionList(TCustomActionList*) override {}
  void RemoveActionList(TCustomActionList*) override {}
};

QEL_RTTI(TKinMainForm) { c.Implements<IXQELActionLists>(); }

namespace {

// The two lists of the kin, beside the tree fixture's: a node's default
// parameters and the references to a node; and no grid setups, which the
// grids ask for when their lists open.
const char* const kinListsSql = R"(
CREATE OR REPLACE FUNCTION fp_gridsetups(kind int4, a int4, b int4, c int4, listname varchar)
RETURNS TABLE (id int4, userflag int4) LANGUAGE sql STABLE AS $$ SELECT 0, 0 WHERE false $$;
CREATE OR REPLACE FUNCTION дерево_параметры(id int4, unused int4, filter varchar, ord varchar)
RETURNS TABLE (baseid int4, name varchar, vstring varchar, vinteger int4, vdate date, ref_name varchar)
LANGUAGE sql STABLE AS $$
  SELECT id, 'Параметр ' || n, 'текст', n, DATE '2026-01-01', 'ссылка'
  FROM generate_series(1, 2) AS n WHERE id IS NOT NULL
$$;
CREATE OR REPLACE FUNCTION фп_ссылки(baseid int4, unused int4, filter varchar, ord varchar)
RETURNS TABLE (id int4, parentid int4, name varchar, treeenabled boolean)
LANGUAGE sql STABLE AS $$
  SELECT 131100, 131099, 'Открываемая', true
  UNION ALL SELECT 131101, 131099, 'Закрытая', false
$$;
INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields)
SELECT 'дерево_параметры', 'Параметры', 'дерево_параметры :ID, :UNUSED, :FILTER, :ORDER', 'QEL', 'BASEID'
WHERE NOT EXISTS (SELECT 1 FROM lists WHERE rootid = 'дерево_параметры');
INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields)
SELECT 'фп_ссылки', 'Ссылки', 'фп_ссылки :BASEID, :UNUSED, :FILTER, :ORDER', 'QEL', 'ID'
WHERE NOT EXISTS (SELECT 1 FROM lists WHERE rootid = 'фп_ссылки');
)";

// Adds the two lists and a host window to the base fixture, which supplies dm, root, app_ and
// boxes_. The frames are created on mainForm, so they are freed together with it.
class KinTest : public ObjDMTest {
protected:
  void SetUp() override {
    // Runs before the base fixture sets up, so that the lists are already in the database by then.
    // Without a server there is nothing to run it on, and the test is skipped later. Running it
    // again does no harm: the functions are replaced and the rows inserted only if missing.
    if (!pgtest::ConnectionString().empty()) treefixture::Exec(kinListsSql);
    ObjDMTest::SetUp();
    // In a skipped test mainForm stays null, and deleting null in TearDown does nothing.
    if (IsSkipped()) return;
    mainForm = Create<TKinMainForm>(nullptr);
    mainForm->SetBounds(0, 0, 600, 400);
  }
  void TearDown() override {
    // The frames use the data sources of dm, so they have to go before the base fixture takes the
    // module down.
    delete mainForm;
    // The parameter test ends with the administrator's mode on, and the flag is global.
    AdminMode = false;
    ObjDMTest::TearDown();
  }
  TKinMainForm* mainForm = nullptr;
};

TEST_F(KinTest, TheParameterFrameFollowsTheTreeAndIsTheRootsValues) {
  if (IsSkipped()) return;
  for (bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    AdminMode = admin;
    auto* frame = Create<TParamFrame>(mainForm);
    frame->SetParent(mainForm);
    TDataSet* table = frame->ParamTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Name(), "ParamTable");
    EXPECT_EQ(table->Tag(), -1);
    EXPECT_EQ(GetDataSetListID(table), "дерево_параметры");
    // The parameters follow the element the tree is on, because this source feeds the function's
    // :ID.
    EXPECT_EQ(table->DataSource(), dm->ObjDS);
    EXPECT_EQ(frame->DBGrid->ReadOnlyFields(), "*;VSTRING;VINTEGER;VDATE;REF_NAME");
    EXPECT_EQ(root->ValuesDataSet(), table);
    EXPECT_EQ(frame->ViewParamAction->Enabled(), admin);
    EXPECT_FALSE(frame->ParamIA->Enabled());
    EXPECT_EQ(frame->ParamDS->DeleteAction(), frame->ParamDA);

    // The function hands its argument back as BASEID and makes two rows from generate_series(1,
    // 2), or none for a null id. Two records with BASEID 131099 therefore show that the tree's key
    // arrived.
    dm->OpenAt(Variant(Integer(131099)), false);
    frame->ViewParamActionExecute(nullptr);
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(frame->DBGrid->DataSource(), frame->ParamDS);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_EQ(table->FieldByName("BASEID")->AsInteger(), 131099);
    EXPECT_EQ(frame->ViewParamAction->Checked(), frame->ViewFrameAction->Checked());
    // A list data set: its setup name is its list's name.
    MakerUser = true;
    frame->DBGridPopupMenuPopup(nullptr);
    MakerUser = false;
    EXPECT_TRUE(frame->GoSetup->Visible());
    EXPECT_EQ(frame->GoSetup->Caption(), "Перейти на дерево_параметры");
    // Freed before the next pass, which builds the frame again under the other mode.
    delete frame;
  }
  // The message is evaluated only when the check fails, and then there is a first box to read.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

TEST_F(KinTest, TheReferenceFrameOpensWithItsHostAndEnablesItsItemsByTheRow) {
  if (IsSkipped()) return;
  // The frame sits in a panel of its own because the action shows and hides the host, and here
  // that must not be the main window.
  auto* panel = Create<TPanel>(mainForm);
  panel->SetParent(mainForm);
  auto* frame = Create<TBasedFrame>(mainForm);
  frame->SetParent(panel);
  TDataSet* table = frame->BasedTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(GetDataSetListID(table), "фп_ссылки");
  EXPECT_EQ(table->DataSource(), dm->ObjDS);
  EXPECT_EQ(frame->DBGridPopupMenu->Items()->Items(0), frame->OpenItemMi);
  EXPECT_TRUE(frame->ReadOnly());
  EXPECT_FALSE(frame->Options().Contains(dgEditing));
  dm->OpenAt(Variant(Integer(131099)), false);

  // The action toggles: the first call hides the panel and closes the table, the second shows it
  // and opens the table again.
  frame->ViewRefsActionExecute(nullptr);  // the panel was shown: it hides
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(table->Active());
  EXPECT_FALSE(frame->ViewRefsAction->Checked());
  frame->ViewRefsActionExecute(nullptr);
  EXPECT_TRUE(panel->Visible());
  ASSERT_TRUE(table->Active());
  EXPECT_TRUE(frame->ViewRefsAction->Checked());
  ASSERT_EQ(table->RecordCount(), 2);
  const struct {
    bool treeEnabled;
  } rows[] = {{true}, {false}};
  // The rows come in the order of the function, the open one first. Moving the cursor has to be
  // enough to update the items, as nothing else is called between the rows.
  for (const auto& row : rows) {
    EXPECT_EQ(table->FieldByName("TreeEnabled")->AsBoolean(), row.treeEnabled);
    EXPECT_EQ(frame->OpenItemMi->Enabled(), row.treeEnabled);
    EXPECT_EQ(frame->OpenItemWinMi->Enabled(), row.treeEnabled);
    EXPECT_TRUE(frame->OpenParentItemMi->Enabled());
    table->Next();
  }
  // Past the end, the folder items go off.
  table->Next();
  EXPECT_TRUE(table->Eof());
  // Called by hand, so that the check does not depend on the table reporting a move that leads
  // nowhere.
  frame->BasedTableADOAfterScroll(table);
  EXPECT_FALSE(frame->OpenParentItemMi->Enabled());
  EXPECT_FALSE(frame->OpenParentItemWinMi->Enabled());
}

TEST_F(KinTest, NewTreeWindowsOpenOnTheReferencesKeys) {
  if (IsSkipped()) return;
  auto* frame = Create<TBasedFrame>(mainForm);
  frame->SetParent(mainForm);
  dm->OpenAt(Variant(Integer(131099)), false);
  TDataSet* table = frame->BasedTable();
  table->Open();
  const struct {
    bool folder;
    Integer itemKey;
    // Opening the item takes the row's ID, 131100, and no root key. Opening its folder takes
    // PARENTID, 131099, as the item and passes the row's own ID as the root key.
    Variant rootKey;
  } cases[] = {{false, 131100, Variant()}, {true, 131099, Variant(Integer(131100))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Goes back to the first reference, whose keys both cases expect.
    table->First();
    const int before = app_->RootCount();
    if (c.folder) frame->OpenParentItemWinMiClick(nullptr);
    else frame->OpenItemWinMiClick(nullptr);
    ASSERT_EQ(app_->RootCount(), before + 1);
    // A new root is appended, so it is the last one in the application.
    TQELRoot* opened = app_->GetRoot(app_->RootCount() - 1);
    auto* keys = dynamic_cast<TTwoKeys*>(opened->MasterField());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->ItemKey.AsInteger(), c.itemKey);
    // Emptiness is compared first, and the number is read only where a root key is expected.
    EXPECT_EQ(VarIsEmpty(keys->RootKey), VarIsEmpty(c.rootKey));
    if (!VarIsEmpty(c.rootKey)) {
      EXPECT_EQ(keys->RootKey.AsInteger(), c.rootKey.AsInteger());
    }
    EXPECT_EQ(opened->MasterListID(), "дерево_элемент");
  }
}

TEST_F(KinTest, ATreeFrameNodeMovesTheTreeModuleWithoutForce) {
  if (IsSkipped()) return;
  auto* frame = Create<TTreeFrame>(mainForm);
  frame->SetParent(mainForm);
  EXPECT_EQ(frame->DBTreeView->DataSource(), dm->ObjDS);
  EXPECT_EQ(frame->DBTreeView->RootSource(), dm->RootDS);
  EXPECT_EQ(frame->DBTreeView->DataSetSource(), dm->PathDS);
  EXPECT_EQ(frame->DBTreeView->NodeDataSource(), dm->NodesDS);
  EXPECT_EQ(frame->GroupBox->DataSource(), nullptr);
  // A node as the tree would show it, the tree's own loading aside: the
  // tree's source is a source of the module that the tree does not load.
  frame->DBTreeView->SetRootSource(nullptr);
  frame->DBTreeView->SetDataSetSource(nullptr);
  frame->DBTreeView->SetNodeDataSource(nullptr);
  frame->DBTreeView->SetDataSource(Create<TDataSource>(dm));
  auto* node = static_cast<TDBTreeNode*>(frame->DBTreeView->Items()->Add(nullptr, "Организация"));
  SetNodeObject(node, new TDBNodeObject(Variant(Integer(131100))));
  // The selection alone has to move the module: the test calls no open, and Table must then stand
  // on the node's identifier.
  frame->DBTreeView->SetSelected(node);
  ASSERT_TRUE(Table()->Active());
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131100);
  frame->DBTreeView->SetDataSource(nullptr);
}

}  // namespace
}  // namespace qel::test
