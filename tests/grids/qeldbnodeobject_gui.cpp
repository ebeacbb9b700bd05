/*
 * Checks the data object that hangs from a tree node or list item: how nodes link to it and free
 * it, how its values are copied, and how its text style reaches the screen. The probe controls
 * note the canvas font just before the base class draws a row, so the drawing test sets styles,
 * attaches StyleDrawer handlers, forces a paint with GrabControl and reads the sizes back by
 * caption. The fixture supplies a form that is not yet shown; tests show it before they draw or
 * simulate the mouse.
 */
#include "grids/qeldbnodeobject.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

#include "../platform/ui/gui_fixture.h"
#include "grids/qeldbtreelistview.h"
#include "grids/qeldbtreeview.h"
#include "grids/qeltextstyles.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/formtext.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel {
namespace {

// Records the font each row is drawn with.
class FontProbeTree : public TDBTreeView {
public:
  explicit FontProbeTree(TComponent* owner) : TDBTreeView(owner) {}
  // Keyed by node text, so rows need distinct texts, and a later paint overwrites an earlier size.
  // Looking up a row that was not drawn yields 0 rather than an error.
  std::map<std::string, Integer> sizes;

protected:
  void DrawNode(TTreeNode* node, const TRect& row, TCustomDrawState state) override {
    // Read before the base class draws, so this is the size the custom draw handler left on the
    // canvas.
    sizes[node->Text()] = Canvas()->Font()->Size();
    TDBTreeView::DrawNode(node, row, state);
  }
};

class FontProbeList : public TDBTreeListView {
public:
  explicit FontProbeList(TComponent* owner) : TDBTreeListView(owner) {}
  std::map<std::string, Integer> sizes;

protected:
  void DrawItem(TListItem* item, const TRect& rect, TCustomDrawState state) override {
    sizes[item->Caption()] = Canvas()->Font()->Size();
    TDBTreeListView::DrawItem(item, rect, state);
  }
};

// Derives from TObject so that its methods can be bound as event handlers. The tree pointer must
// be set before Pressed can run.
struct StyleDrawer : TObject {
  FontProbeTree* tree = nullptr;
  std::map<std::string, Integer> duringPress;
  void DrawTree(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, bool& defaultDraw) {
    DrawTreeNodeStyle(sender, node, state, defaultDraw);
  }
  void DrawList(TCustomListView* sender, TListItem* item, TCustomDrawState state, bool& defaultDraw) {
    // Cleared first, so a true flag afterwards can come only from DrawListItemStyle.
    defaultDraw = false;
    DrawListItemStyle(sender, item, state, defaultDraw);
  }
  void Pressed(TObject*, TMouseButton, TShiftState, Integer, Integer) {
    // Emptied so that the copy below holds just the rows painted while the button is down; the
    // copy is needed because later paints write into the same map.
    tree->sizes.clear();
    GrabControl(tree);
    duringPress = tree->sizes;
  }
};

class NodeObjects : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 400, 400);
  }
  TForm* form = nullptr;
};

TEST_F(NodeObjects, NodesShareAnObjectUntilTheLastGoes) {
  auto* tree = Create<TDBTreeView>(form);
  auto* first = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "first"));
  auto* second = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "second"));
  // The test does not delete this object itself: the count goes 2, 1, 0 as the nodes are deleted,
  // and the object goes with the last link.
  auto* shared = new TDBNodeObject(Variant(5));
  SetNodeObject(first, shared);
  SetNodeObject(second, shared);
  EXPECT_EQ(shared->LinkCount(), 2);
  // Freeing an object nodes still show is refused before anything goes.
  try {
    FreeNodeObject(shared);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TDBNodeObject.Links.Count > 0");
  }
  first->Delete();
  // An ASSERT, because the next line dereferences the object and must not run if it is gone.
  ASSERT_TRUE(IsLiveObject(shared));
  EXPECT_EQ(shared->LinkCount(), 1);
  EXPECT_TRUE(VarElementsEqual(DBTreeNodeID(second), Variant(5)));
  second->Delete();
  EXPECT_FALSE(IsLiveObject(shared));

  // A node whose object does not know it is an inconsistency.
  auto* third = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "third"));
  // Breaks one side of the link: the node still points at its object, which no longer lists the
  // node. RemoveLink does not free the object even though no link is left.
  third->NodeObject()->RemoveLink(third);
  auto* fresh = new TDBNodeObject;
  EXPECT_THROW(SetNodeObject(third, fresh), Exception);
  // The refused call did not take the new object over, so it is freed here.
  delete fresh;
  // Restores the link; without it the later SetNodeObject on this node would throw in the same
  // way.
  third->NodeObject()->AddLink(third);

  // Assign copies everything but the type.
  TDBNodeObject source(Variant("x"));
  source.Enabled = true;
  source.Loaded = true;
  source.IsRoot = true;
  source.Tag = 9;
  source.TextStyle = 4;
  source.TypeID = 7;
  TDBNodeObject copy(&source);
  EXPECT_TRUE(copy.Enabled && copy.Loaded && copy.IsRoot);
  EXPECT_EQ(copy.Tag, 9);
  EXPECT_EQ(copy.TextStyle, 4);
  EXPECT_EQ(copy.TypeID, 0);
  EXPECT_TRUE(VarElementsEqual(copy.ID, Variant("x")));
  // A node assigned from another takes its object's values too.
  auto* fourth = static_cast<TDBTreeNode*>(tree->Items()->Add(nullptr, "fourth"));
  SetNodeObject(third, new TDBNodeObject(&source));
  fourth->Assign(third);
  EXPECT_EQ(fourth->Text(), "third");
  EXPECT_TRUE(VarElementsEqual(DBTreeNodeID(fourth), Variant("x")));
  // Assign fills the target's own object instead of linking both nodes to one, so the pointers
  // differ while the IDs agree.
  EXPECT_NE(fourth->NodeObject(), third->NodeObject());
  EXPECT_TRUE(TreeNodeObjectID(nullptr).IsEmpty());
  EXPECT_TRUE(ListItemID(nullptr).IsEmpty());
}

TEST_F(NodeObjects, RightButtonAndDropNodesAreForgottenWithTheirNodes) {
  auto* tree = Create<FontProbeTree>(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 300, 300);
  TTreeNode* a = tree->Items()->Add(nullptr, "a");
  TTreeNode* b = tree->Items()->Add(nullptr, "b");
  form->Show();
  // Samples RightClickNode inside the mouse-down event, since it is null again once the button is
  // released.
  struct Press : TObject {
    TDBTreeView* tree = nullptr;
    TTreeNode* during = nullptr;
    void Down(TObject*, TMouseButton, TShiftState, Integer, Integer) { during = tree->RightClickNode(); }
  } press;
  press.tree = tree;
  tree->OnMouseDown = EventOf<&Press::Down>(&press);
  // Needs the form shown, so that the node has a place on screen. The click lands two pixels into
  // the label at mid-height, which makes it hit b and not a.
  const TRect r = b->DisplayRect(true);
  SimulateMouseDown(tree, mbRight, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
  SimulateMouseUp(tree, mbRight, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(press.during, b);
  EXPECT_EQ(tree->RightClickNode(), nullptr);
  EXPECT_EQ(tree->PopupNode(), b);
  EXPECT_EQ(tree->PopupPoint().X, r.Left + 2);
  tree->DropNode = a;
  // PopupNode outlives the click, so deleting its node has to clear it, or the tree would keep a
  // dangling pointer. The same holds for DropNode and a below.
  b->Delete();
  EXPECT_EQ(tree->PopupNode(), nullptr);
  a->Delete();
  EXPECT_EQ(tree->DropNode, nullptr);
}

// A drag out of the tree starts where the right button was last pressed: the
// pointer is back there before the start-of-drag handler runs.
TEST_F(NodeObjects, ADragStartsWithThePointerAtTheRightButtonsPoint) {
  auto* tree = Create<FontProbeTree>(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 300, 300);
  tree->Items()->Add(nullptr, "a");
  TTreeNode* b = tree->Items()->Add(nullptr, "b");
  form->Show();
  const TRect r = b->DisplayRect(true);
  const TPoint pressed{r.Left + 3, (r.Top + r.Bottom) / 2};
  SimulateMouseDown(tree, mbRight, {}, pressed.X, pressed.Y);
  SimulateMouseUp(tree, mbRight, {}, pressed.X, pressed.Y);
  // Moves the pointer well away from the node first; otherwise it would already be at the expected
  // point and the test would prove nothing.
  SetCursorPos(tree->ClientToScreen({250, 280}));
  struct Start : TObject {
    // Starts at an impossible client point, so a handler that did not run shows up as a mismatch.
    TPoint pointer{-1, -1};
    void Drag(TObject*, TDragObject*&) { pointer = GetCursorPos(); }
  } start;
  tree->OnStartDrag = EventOf<&Start::Drag>(&start);
  // True starts the drag at once, without waiting for the mouse to move; EndDrag(false) then
  // cancels it without a drop.
  tree->BeginDrag(true);
  tree->EndDrag(false);
  EXPECT_EQ(start.pointer, tree->ClientToScreen(pressed));
  EXPECT_EQ(GetCursorPos(), tree->ClientToScreen(pressed));
}

// A TextStyle of 3 selects the style named Tree3 for an ordinary row and TreeS3 for a selected
// one. The sizes 21 and 23 tell the two apart.
TEST_F(NodeObjects, NodesAndItemsDrawInTheirTextStyles) {
  CreateTextStyles();
  // The styles of the set when it has them, else made for the test.
  std::vector<qeltextstyles::TTextStyle*> made;
  TFont plainSaved, selectedSaved;
  auto style = [&](const std::string& name, TFont& saved) {
    qeltextstyles::TTextStyle* found = FindTextStyle(TextStyles, name);
    if (!found) {
      found = new qeltextstyles::TTextStyle(nullptr);
      found->SetName(name);
      made.push_back(found);
    }
    // The font is copied before the test changes its size, because the style may belong to the
    // shared set and is restored at the end.
    saved.Assign(found->Format()->Font());
    return found;
  };
  qeltextstyles::TTextStyle* plain = style("Tree3", plainSaved);
  qeltextstyles::TTextStyle* selected = style("TreeS3", selectedSaved);
  plain->Format()->Font()->SetSize(21);
  selected->Format()->Font()->SetSize(23);

  StyleDrawer drawer;
  auto* tree = Create<FontProbeTree>(form);
  drawer.tree = tree;
  tree->SetParent(form);
  tree->SetBounds(0, 0, 300, 300);
  // Keeps the selection drawn while the tree lacks the focus.
  tree->SetHideSelection(false);
  const Integer normal = tree->Font()->Size();
  const char* names[] = {"styled", "other", "plain", "dropped"};
  for (const char* name : names) tree->Items()->Add(nullptr, name);
  auto objectOf = [&](int i) { return DBNodeObjectOf(tree->Items()->Roots(i)); };
  objectOf(0)->TextStyle = 3;
  objectOf(1)->TextStyle = 3;
  objectOf(3)->TextStyle = 3;
  // This node has style 3 as well, yet as the drop node it is expected in the tree's normal font.
  tree->DropNode = tree->Items()->Roots(3);
  tree->OnCustomDrawItem = EventOf<&StyleDrawer::DrawTree>(&drawer);
  form->Show();
  tree->SetSelected(tree->Items()->Roots(1));
  GrabControl(tree);
  EXPECT_EQ(tree->sizes["styled"], 21);
  EXPECT_EQ(tree->sizes["other"], 23);
  EXPECT_EQ(tree->sizes["plain"], normal);
  EXPECT_EQ(tree->sizes["dropped"], normal);

  // While the right button is pressed on a node, that node draws as selected
  // and the selected one as usual.
  tree->OnMouseDown = EventOf<&StyleDrawer::Pressed>(&drawer);
  const TRect r = tree->Items()->Roots(0)->DisplayRect(true);
  SimulateMouseDown(tree, mbRight, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
  SimulateMouseUp(tree, mbRight, {}, r.Left + 2, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(drawer.duringPress["styled"], 23);
  EXPECT_EQ(drawer.duringPress["other"], 21);

  auto* list = Create<FontProbeList>(form);
  list->SetParent(form);
  list->SetBounds(0, 300, 300, 100);
  list->SetViewStyle(vsList);
  list->OnCustomDrawItem = EventOf<&StyleDrawer::DrawList>(&drawer);
  for (const char* name : {"one", "two", "three"}) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(name);
    auto* object = new TDBNodeObject;
    // Style 0 means no style: "three" keeps the list's own font while "one" and "two" take style
    // 3.
    object->TextStyle = std::string(name) == "three" ? 0 : 3;
    item->SetData(object);
  }
  list->Items()->Item(1)->SetSelected(true);
  GrabControl(list);
  EXPECT_EQ(list->sizes["one"], 21);
  EXPECT_EQ(list->sizes["two"], 23);
  EXPECT_EQ(list->sizes["three"], list->Font()->Size());
  // The fonts go back before the deletion below, since either pointer may be one of the styles
  // made here.
  plain->Format()->SetFont(&plainSaved);
  selected->Format()->SetFont(&selectedSaved);
  for (auto* item : made) delete item;
}

TEST_F(NodeObjects, FormTextDescribesTheTree) {
  InitializeUnits();
  for (const char* name : {"TDBTreeView", "TDBTreeListView"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetClass(name), nullptr);
    EXPECT_NE(FindScriptClassRef(name), nullptr);
  }
  // FieldNames is split by position. The second slot, between the two adjacent semicolons, is
  // empty, and so FieldEnabled reads back as an empty string.
  auto* tree = static_cast<TDBTreeView*>(ReadComponentFromText(
      "object Tree1: TDBTreeView\n"
      "  FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'\n"
      "  FieldTextStyle = 'TEXTSTYLE'\n"
      "  AutoCollapsed = False\n"
      "  AutoMinimized = True\n"
      "  AutoRootMinimized = False\n"
      "  LevelExpand = 2\n"
      "end\n"));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->FieldEnabled(), "");
  EXPECT_EQ(tree->FieldTextStyle(), "TEXTSTYLE");
  EXPECT_FALSE(tree->AutoCollapsed());
  EXPECT_TRUE(tree->AutoMinimized());
  EXPECT_FALSE(tree->AutoRootMinimized());
  EXPECT_EQ(tree->LevelExpand(), 2);
  // Without queries, loading shows nothing.
  EXPECT_EQ(tree->Items()->Count(), 0);
  const std::string text = WriteComponentToText(tree);
  EXPECT_NE(text.find("AutoMinimized = True"), std::string::npos) << text;
  // The tree was read without an owner, so the test frees it.
  delete tree;
}

}  // namespace
}  // namespace qel
