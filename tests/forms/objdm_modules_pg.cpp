// The tree and component data modules as their form texts and constructors
// make them, bound to the fixture's lists.
#include <gtest/gtest.h>

#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/classes/actions.h"
#include "platform/db/memdataset.h"
#include "tests/forms/objdm_fixture.h"

namespace qel::test {
namespace {

// A data set of one row with a Boolean column of that name (none for an
// empty name).
TMemDataSet* OneRowWith(TComponent* owner, const std::string& column, bool value) {
  auto* data = Create<TMemDataSet>(owner);
  data->FieldDefs()->Add("ID", ftInteger);
  if (!column.empty()) data->FieldDefs()->Add(column, ftBoolean);
  data->CreateDataSet();
  data->Append();
  data->FieldByName("ID")->SetAsInteger(1);
  if (!column.empty()) data->FieldByName(column)->SetAsBoolean(value);
  data->Post();
  return data;
}

TEST_F(ObjDMTest, TheFormTextsMakeTheActionsAndDataSourcesOfTheModules) {
  if (IsSkipped()) return;
  
  EXPECT_EQ(dm->Name(), "TreeDM");
  ASSERT_NE(dm->ActionList, nullptr);
  for (TAction* action : {dm->ObjDA, dm->ObjEA, dm->ObjIA}) {
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->ActionList(), dm->ActionList);
    EXPECT_EQ(action->Caption(), action->Name());
  }
  TAction* view = dm->ViewClientAction;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Tag(), 1);
  EXPECT_EQ(view->Category(), "*\\Вид");
  EXPECT_TRUE(view->AutoCheck());
  EXPECT_EQ(view->Caption(), "Содержимое");
  EXPECT_EQ(view->Hint(), "Отобразить/скрыть содержимое");
  EXPECT_EQ(view->ImageIndex(), 313);
  EXPECT_EQ(view->ShortCut(), TShortCut(scAlt | 'Y'));
  EXPECT_FALSE(view->Visible());
  // The tree's module shows its client area from the start.
  EXPECT_TRUE(view->Checked());
  ASSERT_NE(dm->ObjDS, nullptr);
  EXPECT_EQ(dm->ObjDS->DeleteAction(), dm->ObjDA);
  EXPECT_EQ(dm->ObjDS->EditAction(), dm->ObjEA);
  EXPECT_EQ(dm->ObjDS->InsertAction(), dm->ObjIA);

  // The four lists of the tree.
  const struct {
    TDataSet* dataSet;
    const char* name;
    const char* list;
    const char* params;
  } lists[] = {
      {dm->ObjTable(), "ObjTable", "дерево_элемент", ":Ident, :FILTER, :TOP, :ID"},
      {dm->NodesQ(), "NodesQ", "дерево_потомки", ":Ident"},
      {dm->PathQ(), "PathQ", "дерево_путь", ":Root, :Ident"},
      {dm->RootQ(), "RootQ", "дерево_корни", ":Root"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    ASSERT_NE(l.dataSet, nullptr);
    EXPECT_EQ(l.dataSet->Name(), l.name);
    EXPECT_EQ(l.dataSet->Owner(), dm);
    EXPECT_EQ(l.dataSet->Tag(), -1);
    EXPECT_EQ(GetDataSetListID(l.dataSet), l.list);
    EXPECT_EQ(GetProcParamsText(l.dataSet), l.params);
  }
  EXPECT_EQ(dm->ObjTable()->AfterOpen, EventOf<&TObjDM::ObjTableAfterOpen>(static_cast<TObjDM*>(dm)));
  EXPECT_EQ(TreeDM, dm);
  delete dm;
  dm = nullptr;
  EXPECT_EQ(TreeDM, nullptr);
}

TEST_F(ObjDMTest, TheComponentModuleFollowsTheWindowsObjectsAndReadsItsListFromItsText) {
  if (IsSkipped()) return;
  EXPECT_EQ(TCompDM::ListFormText("CompDM"),
            "inherited CompDM: TComponent  inherited ObjTable: TDataSet"
            "  ListID = #1092#1087'_'#1101#1083#1077#1084#1077#1085#1090#1099  end end");
  // Without an object module in the current root the table has no master.
  Variant result;
  app_->OpenRoot(result, window, "НетСценария", "дерево_элемент", nullptr);
  TQELRoot* empty = app_->LastRoot();
  ASSERT_NE(empty, root);
  // A window gives a data set named as its list's data set the window's own
  // list while the data set is read; these windows give none.
  empty->SetMasterListName("");
  root->SetMasterListName("");
  auto* orphan = Create<TCompDM>(empty);
  EXPECT_EQ(orphan->MasterSource(), nullptr);
  EXPECT_EQ(orphan->ObjTable()->DataSource(), nullptr);
  EXPECT_EQ(GetDataSetListID(orphan->ObjTable()), "фп_элементы");
  delete empty;
  app_->SetLastRoot(root);

  // In the tree's root the tree's module is the object module; a module
  // named ObjDM registered later is found first.
  auto* objects = Create<TObjDM>(root);
  TMemDataSet* master = OneRowWith(root, "", false);
  objects->ObjDS->SetDataSet(master);
  auto* components = Create<TCompDM>(root);
  EXPECT_EQ(components->Name(), "CompDM");
  EXPECT_EQ(components->MasterSource(), objects->ObjDS);
  TDataSet* table = components->ObjTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->DataSource(), objects->ObjDS);
  EXPECT_EQ(GetDataSetListID(table), "фп_элементы");
  EXPECT_EQ(GetProcParamsText(table), ":ID, NULL, :FILTER, :ORDER");
  EXPECT_FALSE(components->RefreshTree());

  // A component of an object being inserted: the object is posted first.
  master->Append();
  master->FieldByName("ID")->SetAsInteger(2);
  ASSERT_EQ(master->State(), dsInsert);
  components->ObjTableBeforeInsert(table);
  EXPECT_EQ(master->State(), dsBrowse);
  EXPECT_EQ(master->RecordCount(), 2);
  // A master that is not being inserted is left as it is.
  master->Edit();
  components->ObjTableBeforeInsert(table);
  EXPECT_EQ(master->State(), dsEdit);
  master->Cancel();

  // The master goes before the components: they forget it.
  delete objects;
  EXPECT_EQ(components->MasterSource(), nullptr);
}

TEST_F(ObjDMTest, TheListIsReadOnlyWhileTheContentIsShownOrCounted) {
  if (IsSkipped()) return;
  OpenNode(131100);
  dm->ViewClientAction->SetChecked(false);
  EXPECT_EQ(dm->ReadObjectIDs(Table()), (TObjectIDs{"", "..Панель1", ""}));
  dm->IncView();
  EXPECT_EQ(dm->ViewCount(), 1);
  EXPECT_EQ(dm->ReadObjectIDs(Table()), (TObjectIDs{"список1", "..Панель1", ""}));
  dm->ResetView();
  EXPECT_EQ(dm->ViewCount(), 0);
  EXPECT_EQ(dm->ReadObjectIDs(Table()).ObjListID, "");
  // Columns that the data set does not have read as empty.
  auto* bare = OneRowWith(root, "", false);
  EXPECT_EQ(dm->ReadObjectIDs(bare), TObjectIDs{});
  EXPECT_FALSE(dm->RefreshPanel(bare, true));
}

TEST_F(ObjDMTest, ANodeDeletedWhileShownEmptiesTheClientArea) {
  if (IsSkipped()) return;
  OpenNode(131100);
  ASSERT_EQ(PanelContent().size(), 3u);
  treefixture::Exec("DELETE FROM tree_nodes WHERE id = 131100");
  OpenNode(131100);
  dm->OpenAt(Variant(Integer(131100)), true);
  Application->ProcessMessages();
  EXPECT_TRUE(Table()->IsEmpty());
  EXPECT_EQ(dm->AppliedIDs(), TObjectIDs{});
  EXPECT_TRUE(PanelContent().empty());
  EXPECT_FALSE(dm->SplitterPanel()->Visible());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

TEST_F(ObjDMTest, TheComponentTableAsksForARebuildWhenItOpensScrollsAndChanges) {
  if (IsSkipped()) return;
  OpenNode(131099);
  const int updates = window->updates;
  root->SetMasterListName("");
  auto* components = Create<TCompDM>(root);
  ASSERT_EQ(components->MasterSource(), dm->ObjDS);
  components->SetParentComponent(host);
  TDataSet* table = components->ObjTable();
  table->Open();
  ASSERT_GT(table->RecordCount(), 2);
  EXPECT_EQ(table->FieldByName("PARENTID")->AsInteger(), 131099);
  // Opening scrolls to the first row too.
  EXPECT_EQ(window->updates, updates + 2);
  table->Next();
  EXPECT_EQ(window->updates, updates + 3);
  // Only the tree's and the cards' modules rebuild the window.
  EXPECT_TRUE(components->AppliedIDs() == TObjectIDs{});
  EXPECT_FALSE(components->RefreshPanel(table, true));
  delete components;
}

// Stands in for the tree frame when the program has not registered one.
class TObjDMFrameStandIn : public TPanel {
  QEL_CLASS(TObjDMFrameStandIn, TPanel)

public:
  explicit TObjDMFrameStandIn(TComponent* owner) : TPanel(owner) {}
};
QEL_RTTI(TObjDMFrameStandIn) {}

TEST_F(ObjDMTest, TheTreeWindowsScriptMakesTheTreeModuleInItsRoot) {
  if (IsSkipped()) return;
  const bool standIn = !GetClass("TFixtureBrowFrame");
  if (standIn) RegisterClassAlias(TObjDMFrameStandIn::StaticClass(), "TFixtureBrowFrame");
  Variant result;
  app_->OpenRoot(result, window, ".Дерево", "дерево_элемент", nullptr);
  TQELRoot* tree = app_->LastRoot();
  ASSERT_NE(tree, root);
  auto* made = ClassOrNil<TTreeDM>(tree->FindComponent("TreeDM"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TreeDM, made);
  EXPECT_EQ(GetDataSetListID(made->ObjTable()), "дерево_элемент");
  EXPECT_EQ(tree->FindObjectOfClass(TTreeDM::StaticClass()), made);
  EXPECT_NE(tree->FindComponent("BrowFrame"), nullptr);
  delete tree;
  if (standIn) UnRegisterClass(TObjDMFrameStandIn::StaticClass());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

}  // namespace
}  // namespace qel::test
