#include "grids/qeldbtreeview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelsys.h"
#include "data/qeldsutil.h"
#include "data/qelzeos.h"
#include "grids/qeldbtreelistview.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "tests/grids/treedb.h"

namespace qel {
namespace {

using TreeView = TreeDbTest;

std::string JoinedNames(TStrings* list) {
  std::string out;
  for (int i = 0; i < list->Count(); ++i) out += (i ? "," : "") + list->Strings(i);
  return out;
}

TEST_F(TreeView, FieldNamesSplitTheIdentifierNamesByHalf) {
  struct Case {
    std::string names, enabled, ids, parentIds;
  } cases[] = {
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID", "", "ID", "PARENTID"},
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID1;ID2;PID1;PID2", "", "ID1,ID2", "PID1,PID2"},
      // An odd count keeps the last name among the identifiers.
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PID;X", "", "ID,X", "PID"},
      {"NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID", "ENABLED", "ID", "PARENTID"},
      {"NAME;ENABLED", "ENABLED", "", ""},
  };
  auto* tree = Create<TDBTreeView>(form);
  EXPECT_EQ(tree->FieldNames(), "NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    tree->SetFieldNames(c.names);
    EXPECT_EQ(tree->FieldName(), "NAME");
    EXPECT_EQ(tree->FieldEnabled(), c.enabled);
    EXPECT_EQ(JoinedNames(tree->FieldIds()), c.ids);
    EXPECT_EQ(JoinedNames(tree->FieldParentIds()), c.parentIds);
    EXPECT_EQ(tree->FieldNames(), c.names);
  }
  tree->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  tree->SetFieldName("CAPTION");
  EXPECT_EQ(tree->FieldNames(), "CAPTION;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  tree->SetFieldTextStyle("TEXTSTYLE");
  EXPECT_EQ(tree->FieldNames(), "CAPTION;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
}

TEST_F(TreeView, LoadedWithoutDataSourceShowsTheRootSelected) {
  auto* tree = MakeTree();
  tree->Loaded();
  EXPECT_EQ(Shape(tree), "Top*");
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(1)));
  EXPECT_EQ(Opens(roots), 1);
  TDBNodeObject* object = DBNodeObjectOf(tree->Items()->GetFirstNode());
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsRoot);
  EXPECT_TRUE(object->Enabled);
  EXPECT_EQ(object->TypeID, 0);  // no type field
  EXPECT_EQ(tree->Items()->GetFirstNode()->ImageIndex(), 0);
  EXPECT_EQ(tree->Items()->GetFirstNode()->SelectedIndex(), 10);
  EXPECT_EQ(tree->Items()->GetFirstNode()->StateIndex(), 20);
}

TEST_F(TreeView, SeveralRootRowsLoseTheFirstWhoseIdentifierStaysCurrent) {
  auto* tree = MakeTree("tree_roots()");
  tree->Loaded();
  // The first row's node is gone and the tree cannot reach it: it was built
  // again once, and shows its roots with nothing selected.
  EXPECT_EQ(Shape(tree), "Second Third");
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(1)));
  EXPECT_EQ(Opens(roots), 2);
  EXPECT_EQ(tree->Selected(), nullptr);
}

TEST_F(TreeView, ExpandingLoadsChildrenOnce) {
  auto* tree = MakeTree();
  tree->Loaded();
  TTreeNode* top = tree->Items()->GetFirstNode();
  top->Expand(false);
  EXPECT_EQ(Shape(tree), "Top*[A,B,C]");
  EXPECT_EQ(Opens(children), 1);
  top->Collapse(false);
  top->Expand(false);
  EXPECT_EQ(Opens(children), 1);
  // Child images come from their rows; TEXTSTYLE fills the object.
  TTreeNode* b = top->Item(1);
  EXPECT_EQ(b->ImageIndex(), 1);
  EXPECT_EQ(DBNodeObjectOf(b)->TextStyle, 3);
  EXPECT_TRUE(b->HasChildren());
  // A2 has no rows below it: it does not expand and loses its flag.
  TTreeNode* a = top->Item(0);
  a->Expand(false);
  TTreeNode* a2 = a->Item(1);
  EXPECT_EQ(a2->Text(), "A2");
  EXPECT_FALSE(a2->HasChildren());  // COUNT said so already
  a2->SetHasChildren(true);
  a2->Expand(false);
  EXPECT_FALSE(a2->Expanded());
  EXPECT_FALSE(a2->HasChildren());
}

TEST_F(TreeView, LocatingThroughCollapsedNodesCostsOnePathAndOneChildrenQueryPerLevel) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  const int before = AllOpens();
  tree->LocateNode(Variant(1001));
  EXPECT_EQ(Shape(tree), "Top[A[A1[A1a,A1b*],A2],B,C]");
  EXPECT_EQ(Opens(path), 1);
  EXPECT_EQ(Opens(children), 3);  // Top, A, A1
  EXPECT_EQ(AllOpens() - before, 4);
  // The current identifier again: nothing runs.
  tree->LocateNode(Variant(1001));
  EXPECT_EQ(AllOpens() - before, 4);
}

}  // namespace
}  // namespace qel
