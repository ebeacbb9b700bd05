/*
 * Checks how a tree view fills itself from three queries: one for the roots, one for the children
 * of a node and one for the path to an identifier. The usual course is to build a tree on the
 * fixture's form, call Loaded to read the roots, and then expand, locate or refresh nodes. Results
 * are compared as text from Shape, where a star marks the selected node, square brackets hold the
 * children of an expanded node and braces those of a collapsed one. Opens and AllOpens are running
 * counts of query openings, so a test may take a count first and compare the difference.
 */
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

// Returns -100 when the identifier has no node in the tree, so a lost node fails the comparison
// with its expected image instead of being dereferenced.
Integer FindNodeImage(TDBTreeView* tree, int id) {
  TTreeNode* node = tree->FindNode(Variant(id));
  return node ? node->ImageIndex() : -100;
}

std::string JoinedNames(TStrings* list) {
  std::string out;
  for (int i = 0; i < list->Count(); ++i) out += (i ? "," : "") + list->Strings(i);
  return out;
}

// The first six places are fixed and the rest is cut in two: ID1;ID2;PID1;PID2 gives two
// identifier names, then two parent names. An empty place, as between the first two semicolons,
// clears that field name.
TEST_F(TreeView, FieldNamesSplitTheIdentifierNamesByHalf) {
  struct Case {
    std::string names, enabled, ids, parentIds;
  } cases[] = {
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID", "", "ID", "PARENTID"},
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID1;ID2;PID1;PID2", "", "ID1,ID2", "PID1,PID2"},
      // An odd count keeps the last name among the identifiers.
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PID;X", "", "ID,X", "PID"},
      {"NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID", "ENABLED", "ID", "PARENTID"},
      // The text after the last ";" is an identifier name wherever it stands;
      // the names not given keep their values.
      {"NAME;ID", "ENABLED", "ID", ""},
  };
  auto* tree = Create<TDBTreeView>(form);
  EXPECT_EQ(tree->FieldNames(), "NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  // The cases share one tree and depend on their order: the last one expects ENABLED because the
  // case before it set that name and a short list does not touch it.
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
  // Setting a single name shows up in the joined list, in its own place.
  tree->SetFieldName("CAPTION");
  EXPECT_EQ(tree->FieldNames(), "CAPTION;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  // The text style field has no place in the joined list, so the list must read the same as
  // before.
  tree->SetFieldTextStyle("TEXTSTYLE");
  EXPECT_EQ(tree->FieldNames(), "CAPTION;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
}

TEST_F(TreeView, LoadedWithoutDataSourceShowsTheRootSelected) {
  auto* tree = MakeTree();
  tree->Loaded();
  EXPECT_EQ(Shape(tree), "Top*");
  // Loading the roots also makes the first root's identifier the current one, without any
  // LocateNode call.
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(1)));
  EXPECT_EQ(Opens(roots), 1);
  TDBNodeObject* object = DBNodeObjectOf(tree->Items()->GetFirstNode());
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsRoot);
  EXPECT_TRUE(object->Enabled);
  EXPECT_EQ(object->TypeID, 0);  // no type field
  // The root row gives three different indexes, so a mix-up between the image fields would show.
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
  // The count stays at 1 through the collapse and the second expansion: a node that was loaded
  // once is not queried again.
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
  // Setting the flag by hand makes Expand try to load children. The query returns no rows, so the
  // node stays closed and the flag is taken back.
  a2->SetHasChildren(true);
  a2->Expand(false);
  EXPECT_FALSE(a2->Expanded());
  EXPECT_FALSE(a2->HasChildren());

  // A child marked expanded without children is reset when its parent
  // expands: collapsed, and said to have children again.
  TTreeNode* a1 = a->Item(0);
  a1->Expand(false);
  // Removing the nodes by hand does not make the tree read them again: the next Expand succeeds
  // with no children, which is the state the following steps need.
  a1->DeleteChildren();
  a1->SetHasChildren(true);
  a1->Expand(false);
  ASSERT_TRUE(a1->Expanded());
  ASSERT_EQ(a1->Count(), 0);
  a->Collapse(false);
  a->Expand(false);
  EXPECT_FALSE(a1->Expanded());
  EXPECT_TRUE(a1->HasChildren());
}

TEST_F(TreeView, LocatingThroughCollapsedNodesCostsOnePathAndOneChildrenQueryPerLevel) {
  auto* tree = MakeTree();
  // With automatic collapsing on, nodes off the path to the located one would be closed, and the
  // shape below would depend on that too.
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  // Taken after Loaded, so the opening of the roots query is left out. The difference of 4 is one
  // path query plus three children queries.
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


TEST_F(TreeView, LevelExpandAndRootExpandOpenTheFirstRoot) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  // Two levels open Top and its children. Going back to one level closes A, B and C again but
  // keeps their nodes, which is why they appear in braces.
  tree->SetLevelExpand(2);
  EXPECT_EQ(Shape(tree), "Top*[A[A1,A2],B[B1],C[C1]]");
  tree->SetLevelExpand(1);
  EXPECT_EQ(Shape(tree), "Top*[A{A1,A2},B{B1},C{C1}]");

  // Set before the roots load, the expansion follows the loading.
  auto* early = MakeTree();
  early->SetAutoCollapsed(false);
  early->SetLevelExpand(1);
  early->Loaded();
  EXPECT_EQ(Shape(early), "Top*[A,B,C]");

  auto* other = MakeTree();
  other->SetRootExpand(true);
  other->Loaded();
  // The located root is collapsed off the path first, then opened again.
  EXPECT_EQ(Shape(other), "Top*[A,B,C]");
}

TEST_F(TreeView, DisabledNodesUniqueChildsAndMinimizing) {
  auto* tree = MakeTree();
  // C does have a row below it, C1, as the level test shows. With the enabled field named, its own
  // row marks it disabled, and then neither nodes nor a query may result from Expand.
  tree->SetFieldEnabled("ENABLED");
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  TTreeNode* top = tree->Items()->GetFirstNode();
  top->Expand(false);
  TTreeNode* c = top->Item(2);
  ASSERT_EQ(c->Text(), "C");
  EXPECT_FALSE(DBNodeObjectOf(c)->Enabled);
  const int before = Opens(children);
  c->Expand(false);
  EXPECT_EQ(c->Count(), 0);
  EXPECT_EQ(Opens(children), before);

  // A reload keeps the children there are (and their texts); UniqueChilds
  // adds every row again.
  treedb::Exec("UPDATE tree SET name = 'A renamed' WHERE id = 10");
  // A loaded node is not read again, so the flag is cleared before each LoadChildren call. In the
  // first reload the three rows match nodes already there, and A keeps its old text; in the second
  // the same three rows are added behind them, giving six.
  DBNodeObjectOf(top)->Loaded = false;
  tree->LoadChildren(top, true);
  EXPECT_EQ(Shape(tree), "Top*[A,B,C]");
  tree->SetUniqueChilds(true);
  DBNodeObjectOf(top)->Loaded = false;
  tree->LoadChildren(top, true);
  EXPECT_EQ(Shape(tree), "Top*[A,B,C,A renamed,B,C]");
}

TEST_F(TreeView, AutoMinimizedForgetsTheChildrenOfCollapsedNodes) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->SetAutoMinimized(true);
  tree->Loaded();
  TTreeNode* top = tree->Items()->GetFirstNode();
  top->Expand(false);
  top->Item(0)->Expand(false);
  EXPECT_EQ(Shape(tree), "Top*[A[A1,A2],B,C]");
  // One more query is expected for two expansions. Top still holds A, B and C after its collapse
  // and needs none, while A lost A1 and A2 and has to fetch them again.
  const int before = Opens(children);
  top->Collapse(false);
  EXPECT_EQ(Shape(tree), "Top*{A,B,C}");
  // A must still claim to have children after losing them, or it could not be expanded again.
  EXPECT_TRUE(top->Item(0)->HasChildren());
  top->Expand(false);
  top->Item(0)->Expand(false);
  EXPECT_EQ(Opens(children), before + 1);
  EXPECT_EQ(Shape(tree), "Top*[A[A1,A2],B,C]");
}

TEST_F(TreeView, LocatingCleansUpOffThePathAndReportsTheIdentifier) {
  struct Probe : TObject {
    std::vector<std::string> located;
    void After(TDBTreeView*, const Variant& id) { located.push_back(VarToStr(id)); }
  } probe;
  auto* tree = MakeTree();
  // The handler is attached before Loaded because loading already reports the first identifier,
  // "1".
  tree->OnAfterChange = EventOf<&Probe::After>(&probe);
  tree->Loaded();
  tree->SetAutoCollapsed(false);
  tree->LocateNode(Variant(1000));
  tree->LocateNode(Variant(110));
  EXPECT_EQ(Shape(tree), "Top[A[A1[A1a,A1b],A2],B[B1*],C]");
  // Switching the option on acts at once on the current tree: A and A1 are off the path to B1 and
  // close, keeping their nodes. No further identifier is reported for it.
  tree->SetAutoCollapsed(true);
  EXPECT_EQ(Shape(tree), "Top[A{A1{A1a,A1b},A2},B[B1*],C]");
  EXPECT_EQ(probe.located, (std::vector<std::string>{"1", "1000", "110"}));

  // A blank identifier asks the path query where the selected node is.
  tree->LocateNode(Variant());
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(110)));
  // An array whose elements are all null or empty counts as blank, just like an empty Variant.
  tree->LocateNode(VarArrayOf({Variant::Null(), Variant()}));
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(110)));

  // Several roots: those off the path go.
  auto* wide = MakeTree("tree_roots()");
  wide->SetAutoRootMinimized(false);
  wide->Loaded();
  EXPECT_EQ(Shape(wide), "Second Third");
  wide->LocateNode(Variant(20));
  EXPECT_EQ(Shape(wide), "Second[S1*] Third");
  // As with collapsing, the option works on the tree as it stands: Third is not on the path to S1
  // and is removed, while Second stays.
  wide->SetAutoRootMinimized(true);
  EXPECT_EQ(Shape(wide), "Second[S1*]");
}

TEST_F(TreeView, IdentifiersOfTwoFieldsTravelAsArrays) {
  // Built by hand because this tree needs two identifier fields, and children and path queries
  // that take two identifier parameters.
  auto* tree = Create<TDBTreeView>(form);
  tree->SetParent(form);
  roots = Query("select * from tree_root()");
  children = Query("select * from tree2_children(:I1, :I2)");
  path = Query("select * from tree2_path(:Root, :I1, :I2)");
  tree->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID1;ID2;PID1;PID2");
  tree->SetRootSource(Source(roots));
  tree->SetNodeDataSource(Source(children));
  tree->SetDataSetSource(Source(path));
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), VarArrayOf({Variant(1), Variant(10)})));
  tree->LocateNode(VarArrayOf({Variant(1001), Variant(10010)}));
  EXPECT_EQ(Shape(tree), "Top[A[A1[A1a,A1b*],A2],B,C]");
  EXPECT_TRUE(VarElementsEqual(DBTreeNodeID(tree->Selected()), VarArrayOf({Variant(1001), Variant(10010)})));
  // The parameters keep the values of the last children query. The path to the target runs through
  // Top, A and A1, so these are the two identifiers of A1, handed over by position.
  EXPECT_TRUE(VarElementsEqual(GetParamValue(children, 0), Variant(100)));
  EXPECT_TRUE(VarElementsEqual(GetParamValue(children, 1), Variant(1000)));

  // An array of the wrong length finds nothing and leaves a whole tree.
  tree->LocateNode(VarArrayOf({Variant(1000)}));
  EXPECT_NE(tree->Items()->Count(), 0);
  tree->LocateNode(VarArrayOf({Variant(1), Variant(10), Variant(7)}));
  EXPECT_NE(tree->Items()->Count(), 0);
}

TEST_F(TreeView, RefreshNodeFollowsRenamesInsertsAndDeletes) {
  struct Probe : TObject {
    int changes = 0;
    void Changed(TObject*, TTreeNode*) { ++changes; }
  } probe;
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->OnChange = EventOf<&Probe::Changed>(&probe);
  tree->Loaded();
  tree->LocateNode(Variant(1000));
  EXPECT_EQ(Shape(tree), "Top[A[A1[A1a*,A1b],A2],B,C]");

  treedb::Exec("UPDATE tree SET name = 'A one', img = 7 WHERE id = 100");
  // Locating the node has already raised change events, so the counter starts again here.
  probe.changes = 0;
  // Refreshing a node that is in the tree also selects it: the star moves from A1a to the renamed
  // node, whose children stay open.
  tree->RefreshNode(Variant(100), false);
  EXPECT_EQ(Shape(tree), "Top[A[A one*[A1a,A1b],A2],B,C]");
  EXPECT_EQ(probe.changes, 0);  // the change events were held off
  EXPECT_EQ(FindNodeImage(tree, 100), 7);

  // A new row under the expanded A.
  treedb::Exec("INSERT INTO tree VALUES (102, 10, 'A3', 2, 0, 3, 1), (1020, 102, 'A3a', 3, 0, 4, 1)");
  // The node for 102 is not in the tree yet. It is added with its child but left collapsed, and
  // the selection stays where it was.
  tree->RefreshNode(Variant(102), false);
  EXPECT_EQ(Shape(tree), "Top[A[A one*[A1a,A1b],A2,A3{A3a}],B,C]");

  // A deleted row: its parent is read again.
  treedb::Exec("DELETE FROM tree WHERE id IN (101, 1020, 102)");
  // The parent is refreshed rather than the deleted rows. A2 and A3 disappear, while the surviving
  // child keeps its expanded state.
  tree->RefreshNode(Variant(10), false);
  EXPECT_EQ(Shape(tree), "Top[A*[A one[A1a,A1b]],B,C]");

  // A path without rows refreshes nothing.
  const std::string before = Shape(tree);
  tree->RefreshNode(Variant(999), true);
  EXPECT_EQ(Shape(tree), before);
}

TEST_F(TreeView, LocateByPathClimbsPastDeletedNodes) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  tree->LocateNode(Variant(1001));
  std::vector<TVarObject*> ids;
  // The list gets new objects that belong to the caller, hence the delete in the loop. Parents
  // come before children, and the leaf 1001 is missing because it is not expanded.
  tree->CollectExpandedIDs(tree->Items()->GetFirstNode(), ids);
  std::string collected;
  for (TVarObject* id : ids) {
    collected += VarToStr(id->Value) + " ";
    delete id;
  }
  EXPECT_EQ(collected, "1 10 100 ");
  EXPECT_TRUE(tree->PathExists(Variant(1001)));
  treedb::Exec("DELETE FROM tree WHERE id IN (1000, 1001, 100)");
  // The nodes are still in the tree at this point; the answer comes from the table, where the rows
  // are gone.
  EXPECT_FALSE(tree->PathExists(Variant(1001)));
  Variant id;
  // The call writes the identifier it ended on into its argument. From 1001 it passes the deleted
  // 100 and stops at 10, whose children are then down to A2.
  tree->LocateByPath(id);
  EXPECT_TRUE(VarElementsEqual(id, Variant(10)));
  EXPECT_EQ(Shape(tree), "Top[A*[A2],B,C]");
}

}  // namespace
}  // namespace qel
