#include "grids/qeldbtreelistview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "data/qeldsutil.h"
#include "data/qelzeos.h"
#include "grids/qeldbtreeview.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"
#include "tests/grids/treedb.h"

namespace qel {
namespace {

using TreeFollow = TreeDbTest;

// Every node a data node with an object, each parent holding its children.
bool Tree_Consistent(TDBTreeView* tree) {
  int count = 0;
  for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext()) {
    ++count;
    if (!DBNodeObjectOf(n) || !DBNodeObjectOf(n)->IsLinked(static_cast<TDBTreeNode*>(n))) return false;
    if (n->Parent() && n->Parent()->Item(n->Index()) != n) return false;
  }
  return count == tree->Items()->Count() && (!tree->Selected() || DBNodeObjectOf(tree->Selected()));
}

struct TreeEvents : TObject {
  std::vector<std::string> newItems;
  std::vector<std::string> opened;
  void NewItem(TObject*, TTreeNode* node) { newItems.push_back(node->Text()); }
  void Open(TObject*, TListItem* item) { opened.push_back(item->Caption()); }
};

std::string Captions(TDBTreeListView* list) {
  std::string out;
  for (int i = 0; i < list->Items()->Count(); ++i) {
    TListItem* item = list->Items()->Item(i);
    auto* copy = static_cast<TDBNodeObject*>(item->Data());
    out += (i ? "," : "") + item->Caption() + (copy && copy->Loaded ? "+" : "");
  }
  return out;
}

TEST_F(TreeFollow, TheTreeShowsTheNodeOfTheFollowedRecord) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->SetDataSetIds("OBJID");
  TreeEvents events;
  tree->OnNewItem = EventOf<&TreeEvents::NewItem>(&events);
  // OBJID names the record; when it is the first node's, ID is taken instead.
  auto* followed = Query("select 1 as objid, 10 as id union all select 100, 1001 order by 1");
  tree->SetDataSource(Source(followed));
  tree->Loaded();
  EXPECT_EQ(tree->Items()->Count(), 0);
  followed->Open();
  EXPECT_EQ(Shape(tree), "Top*");
  followed->Next();
  EXPECT_EQ(Shape(tree), "Top[A[A1*,A2],B,C]");
  followed->Prior();
  EXPECT_EQ(Shape(tree), "Top[A*[A1,A2],B,C]");
  EXPECT_TRUE(events.newItems.empty());

  // A user's move with a followed data set does not locate by itself.
  const int before = AllOpens();
  tree->SetSelected(tree->FindNode(Variant(11)));
  EXPECT_EQ(events.newItems, std::vector<std::string>{"B"});
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(11)));
  EXPECT_EQ(AllOpens(), before);
  EXPECT_EQ(Shape(tree), "Top[A[A1,A2],B*,C]");
}

// A tree placed without a change handler of its own takes the data set it
// follows to the node the user chose, as the frames' handlers do for theirs;
// with a handler the data set is the handler's business and stays.
TEST_F(TreeFollow, AUsersMoveTakesTheFollowedDataSetAlongWhenNoHandlerDoes) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  auto* followed = Query("select 1 as id, 'Top' as name union all select 10, 'A' union all select 11, 'B' order by 1");
  tree->SetDataSource(Source(followed));
  tree->Loaded();
  followed->Open();
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "Top");
  form->Show();
  tree->SetFocus();
  SimulateKey(VK_RIGHT, {}, 0, tree);  // opens Top
  const int before = AllOpens();
  SimulateKey(VK_DOWN, {}, 0, tree);
  ASSERT_NE(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Selected()->Text(), "A");
  EXPECT_EQ(followed->FieldByName("ID")->AsInteger(), 10);
  EXPECT_EQ(followed->FieldByName("NAME")->AsString(), "A");
  // The data set's move came back to the tree, which stayed where it was
  // without reading anything again.
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(10)));
  EXPECT_EQ(AllOpens(), before);
  EXPECT_EQ(Shape(tree), "Top[A*,B,C]");

  TreeEvents events;
  tree->OnChange = EventOf<&TreeEvents::NewItem>(&events);
  SimulateKey(VK_DOWN, {}, 0, tree);
  EXPECT_EQ(events.newItems, std::vector<std::string>{"B"});
  EXPECT_EQ(followed->FieldByName("ID")->AsInteger(), 10);
}

TEST_F(TreeFollow, AUserMoveLocatesWithoutAFollowedDataSet) {
  auto* tree = MakeTree();
  TreeEvents events;
  tree->OnNewItem = EventOf<&TreeEvents::NewItem>(&events);
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  tree->LocateNode(Variant(10));
  EXPECT_TRUE(events.newItems.empty());
  const int paths = Opens(path);
  tree->SetSelected(tree->FindNode(Variant(12)));
  EXPECT_EQ(events.newItems, std::vector<std::string>{"C"});
  EXPECT_EQ(Opens(path), paths);  // C was in the tree: no path query
  EXPECT_EQ(Shape(tree), "Top[A,B,C*]");
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(12)));
}

TEST_F(TreeFollow, TheListViewShowsAndOpensTheSelectedNodesChildren) {
  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  auto* list = Create<TDBTreeListView>(form);
  list->SetParent(form);
  list->SetBounds(0, 400, 300, 100);
  list->SetViewStyle(vsList);
  TreeEvents events;
  list->OnOpenItem = EventOf<&TreeEvents::Open>(&events);
  tree->SetListView(list);
  EXPECT_EQ(list->Tree(), tree);
  tree->Loaded();
  EXPECT_EQ(Captions(list), "A+,B+,C+");
  tree->LocateNode(Variant(10));
  EXPECT_EQ(Captions(list), "A1+,A2");
  EXPECT_EQ(list->Items()->Item(0)->ImageIndex(), 2);
  EXPECT_TRUE(VarElementsEqual(ListItemID(list->Items()->Item(0)), Variant(100)));

  // Enter opens the selected item; other keys do nothing.
  form->Show();
  list->SetFocus();
  list->Items()->Item(0)->SetSelected(true);
  SimulateKey(VK_DOWN, {}, 0, list);
  EXPECT_EQ(list->Selected(), list->Items()->Item(0));
  SimulateKey(VK_RETURN, {}, 0, list);
  EXPECT_EQ(events.opened, std::vector<std::string>{"A1"});
  EXPECT_EQ(tree->Selected()->Text(), "A1");
  EXPECT_EQ(Captions(list), "A1a,A1b");

  // A double click opens the item under it.
  list->Items()->Item(1)->SetSelected(true);
  const TRect r = list->Items()->Item(1)->DisplayRect();
  SimulateDblClick(list, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(events.opened, (std::vector<std::string>{"A1", "A1b"}));
  EXPECT_EQ(tree->Selected()->Text(), "A1b");
  EXPECT_EQ(list->Items()->Count(), 0);

  // The list forgets a tree that goes, and the tree a list that goes.
  tree->LocateNode(Variant(10));
  delete tree;
  EXPECT_EQ(list->Tree(), nullptr);
  EXPECT_EQ(Captions(list), "A1+,A2");
}

TEST_F(TreeFollow, ValueReadersTakeTheirDefaultsAsTheRulesSay) {
  auto* row = Query(
      "select 5 as i, 2.6::float8 as f, true as b, false as bf, 0 as z, 0.0::float8 as fz, 'x'::text as t,"
      " 7::smallint as s, null::int as n");
  row->Open();
  struct Case {
    const char* name;
    Integer pg, oracle;
  } ints[] = {{"", -1, -1}, {"I", 5, 5}, {"F", -1, 3}, {"T", -1, -1}, {"S", 7, 7}, {"N", -1, -1}, {"B", -1, -1}};
  for (const Case& c : ints) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IntFieldValue(row, c.name, -1), c.pg);
    ServerKind = dbkORA;
    EXPECT_EQ(IntFieldValue(row, c.name, -1), c.oracle);
    ServerKind = dbkPGS;
  }
  struct BoolCase {
    const char* name;
    bool withTrue, withFalse;
  } bools[] = {{"", true, false}, {"B", true, true},   {"BF", false, false}, {"I", true, true},  {"Z", false, false},
               {"F", true, true}, {"FZ", false, false}, {"T", true, false},  {"N", true, false}, {"S", true, true}};
  for (const BoolCase& c : bools) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoolFieldValue(row, c.name, true), c.withTrue);
    EXPECT_EQ(BoolFieldValue(row, c.name, false), c.withFalse);
  }
  EXPECT_ANY_THROW(IntFieldValue(row, "MISSING", 0));
  EXPECT_ANY_THROW(BoolFieldValue(row, "MISSING", false));
  // An empty name never touches the data set, open or not.
  EXPECT_EQ(IntFieldValue(nullptr, "", 4), 4);
  EXPECT_FALSE(BoolFieldValue(nullptr, "", false));
}

TEST_F(TreeFollow, SetLastParamsFillsTheLastParametersAndKeepsEqualOnesOpen) {
  auto* query = Query("select :A::int as a, :B::int as b, :C::int as c, :D::int as d, :E::int as e");
  ASSERT_EQ(GetParamCount(query), 5);
  for (int i = 0; i < 5; ++i) SetParamValue(query, i, Variant(0), ftInteger);
  SetLastParams(query, VarArrayOf({Variant(3), Variant(4)}));
  query->Open();
  EXPECT_EQ(query->FieldByName("C")->AsInteger(), 0);
  EXPECT_EQ(query->FieldByName("D")->AsInteger(), 3);
  EXPECT_EQ(query->FieldByName("E")->AsInteger(), 4);
  SetLastParams(query, VarArrayOf({Variant(3), Variant(4)}));
  EXPECT_TRUE(query->Active());
  SetLastParams(query, Variant(9));
  EXPECT_FALSE(query->Active());
  query->Open();
  EXPECT_EQ(query->FieldByName("D")->AsInteger(), 3);
  EXPECT_EQ(query->FieldByName("E")->AsInteger(), 9);
  // A wide text travels as a text.
  SetLastParams(query, Variant(std::u16string(u"12")));
  EXPECT_EQ(GetParamValue(query, 4).BaseType(), varString);
}

TEST_F(TreeFollow, BadInputEndsWithAConsistentTree) {
  // A missing field raises the data set's error.
  auto* broken = MakeTree();
  broken->SetFieldName("NO_SUCH_FIELD");
  EXPECT_ANY_THROW(broken->Loaded());

  // No queries: nothing loads, nothing raises.
  auto* empty = Create<TDBTreeView>(form);
  empty->Loaded();
  empty->LocateNode(Variant(5));
  empty->RefreshNode(Variant(5), true);
  EXPECT_EQ(empty->Items()->Count(), 0);

  auto* tree = MakeTree();
  tree->SetAutoCollapsed(false);
  tree->Loaded();
  tree->LocateNode(Variant::Null());
  EXPECT_EQ(Shape(tree), "Top*");
  // An identifier no path reaches: rebuilt once, the roots shown; the root
  // row's identifier became the current one, so its node is selected.
  tree->LocateNode(Variant(424242));
  EXPECT_EQ(Shape(tree), "Top*");
  EXPECT_TRUE(VarElementsEqual(tree->LastID(), Variant(1)));

  // A path in the wrong order stops at the first row the tree does not hold.
  treedb::Exec(
      "CREATE OR REPLACE FUNCTION tree_path(root int, ident int) RETURNS SETOF tree_rows AS"
      " $$ SELECT * FROM tree_rows WHERE id IN (1, 10, 100, 1000) ORDER BY id DESC $$ LANGUAGE sql STABLE");
  tree->LocateNode(Variant(1000));
  EXPECT_EQ(Tree_Consistent(tree), true);
  // An identifier twice, and a children query that returns the parent itself.
  treedb::Exec(
      "CREATE OR REPLACE FUNCTION tree_path(root int, ident int) RETURNS SETOF tree_rows AS"
      " $$ SELECT * FROM tree_rows WHERE id IN (1, 10) UNION ALL SELECT * FROM tree_rows WHERE id IN (10, 100)"
      " ORDER BY id $$ LANGUAGE sql STABLE;"
      "CREATE OR REPLACE FUNCTION tree_children(ident int) RETURNS SETOF tree_rows AS"
      " $$ SELECT * FROM tree_rows WHERE parentid = ident OR id = ident ORDER BY id $$ LANGUAGE sql STABLE");
  tree->LocateNode(Variant(100));
  EXPECT_EQ(Tree_Consistent(tree), true);
  EXPECT_EQ(tree->Selected()->Text(), "A1");
  tree->Selected()->Expand(false);
  tree->RefreshNode(Variant(100), true);
  EXPECT_EQ(Tree_Consistent(tree), true);
}

}  // namespace
}  // namespace qel
