// The wizard pages and modules that work on the window's data: the tree
// page moves the tree data module to the chosen node, the report module's
// Tag reaches its object list's parameter.
#include <gtest/gtest.h>

#include "core/qelunits.h"
#include "data/qeldsutil.h"
#include "forms/qelwizrepdm.h"
#include "forms/qelwiztreef.h"
#include "grids/qeldbtreeview.h"
#include "data/qeldatasource.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/classes/rtti.h"
#include "tests/forms/objdm_fixture.h"

namespace qel::test {
namespace {

class WizardOnTheTree : public ObjDMTest {
protected:
  // The units come up in the program's own environment, before the test
  // makes one of its own.
  void SetUp() override {
    InitializeUnits();
    if (!pgtest::ConnectionString().empty())
      treefixture::Exec(
          "DELETE FROM lists WHERE rootid IN ('отчет_к', 'фп_отчеты');"
          "INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields) VALUES"
          " ('отчет_к', 'Отчеты объекта', 'items', 'QEL', 'ID'),"
          " ('фп_отчеты', 'Отчеты', 'items', 'QEL', 'ID')");
    ObjDMTest::SetUp();
  }
};

TEST_F(WizardOnTheTree, ATreePageMovesTheTreeModuleToTheChosenNode) {
  if (IsSkipped()) return;
  auto* page = Create<TWizTreeForm>(window);
  EXPECT_TRUE(page->SelectRootOnTrees());
  TDBTreeView* tree = page->DBTreeView;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->DataSource(), static_cast<TDataSource*>(dm->ObjDS));
  EXPECT_EQ(tree->Width(), 284);
  // The tree follows the element list: opened at a node, it shows the way
  // to it.
  dm->OpenAt(Variant(Integer(131099)), false);
  Application->ProcessMessages();
  TTreeNode* node = tree->Selected();
  ASSERT_NE(node, nullptr);
  node->Expand(false);
  TTreeNode* other = nullptr;
  for (int i = 0; i < node->Count(); ++i)
    if (node->Item(i)->Text() == "Пустой") other = node->Item(i);
  ASSERT_NE(other, nullptr);
  page->DBTreeViewChange(tree, other);
  EXPECT_EQ(page->TreeModule(), dm);
  ASSERT_TRUE(Table()->Active());
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131103);
  // Without a node nothing moves.
  page->DBTreeViewChange(tree, nullptr);
  EXPECT_EQ(Table()->FieldByName("ID")->AsInteger(), 131103);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

TEST_F(WizardOnTheTree, TheReportModuleFollowsTheObjectAndItsTagSetsTheParameter) {
  if (IsSkipped()) return;
  auto* objDM = Create<TObjDM>(root);
  objDM->SetName("ObjDM");
  auto* module = Create<TWizReportDM>(root);
  ASSERT_NE(module->ObjTable(), nullptr);
  ASSERT_NE(module->RepTable(), nullptr);
  EXPECT_EQ(module->ObjTable()->Tag(), -1);
  EXPECT_EQ(GetDataSetListID(module->ObjTable()), "отчет_к");
  EXPECT_EQ(GetProcParams(module->ObjTable()), "NULL, :BASEID, :SPBASEID");
  EXPECT_EQ(module->ObjTable()->DataSource(), static_cast<TDataSource*>(objDM->ObjDS));
  EXPECT_EQ(GetDataSetListID(module->RepTable()), "фп_отчеты");
  EXPECT_EQ(module->RepTable()->DataSource(), nullptr);
  SetOrdProp(module, "Tag", 42);
  EXPECT_EQ(module->Tag(), 42);
  EXPECT_EQ(GetParamValueByName(module->ObjTable(), "SPBASEID").AsInteger(), 42);
}

}  // namespace
}  // namespace qel::test
