/*
 * Builds trees, page controls, tab controls, notebooks, list views, tool bars, status bars and a
 * calendar on a fresh form, drives them by program calls and simulated mouse and key input, and
 * checks the resulting state and the order of the events. Handlers bound to one shared recorder
 * append a line of text for what they hear, and a test takes those lines after a step, so that the
 * next comparison covers the next step alone. The lazily loading tree keeps its own log, filled by
 * the hooks it overrides. Tests that simulate input show the form first. The last test reads a
 * whole form from text, writes it and reads it back.
 */
#include "platform/ui/comctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/calendar.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// What the handlers heard, in order.
struct ComCtrlsEvents : TObject {
  // Grows with each handler call until Take empties it, so a step whose events are not taken
  // leaves them in front of the next step's lines.
  std::vector<std::string> lines;
  // The answer that Changing gives. It stays as set until a test sets it again, so a test that
  // goes on to switches that should pass has to put true back.
  bool allowChange = true;

  void Add(const std::string& line) { lines.push_back(line); }
  // A sender that is nil or no component gives "?", since dynamic_cast yields nil for both; a
  // wrong sender then shows up as a failed comparison and not as a crash.
  static std::string NameOf(TObject* object) {
    auto* component = dynamic_cast<TComponent*>(object);
    return component ? component->Name() : std::string("?");
  }
  // The line is logged before the answer is given, so a refused change still leaves "changing" in
  // the log. That is how a test tells a refused switch from one that was not asked about.
  void Changing(TObject*, bool& allow) {
    Add("changing");
    allow = allowChange;
  }
  void Changed(TObject* sender) { Add("change " + NameOf(sender)); }
  void Shown(TObject* sender) { Add("show " + NameOf(sender)); }
  void Hidden(TObject* sender) { Add("hide " + NameOf(sender)); }
  void Clicked(TObject* sender) { Add("click " + NameOf(sender)); }
  void CloseTab(TObject* sender) { Add("close " + NameOf(sender)); }
  // A star marks an item drawn as selected, as in "draw b*". Setting defaultDraw leaves the
  // painting itself to the control, so the handler just listens.
  void DrawItem(TCustomListView*, TListItem* item, TCustomDrawState state, bool& defaultDraw) {
    Add("draw " + item->Caption() + (state.Contains(cdsSelected) ? "*" : ""));
    defaultDraw = true;
  }
  void MouseUp(TObject* sender, TMouseButton, TShiftState, Integer, Integer) { Add("up " + NameOf(sender)); }
  void SelectItem(TObject*, TListItem* item, bool selected) {
    Add((selected ? "select " : "unselect ") + item->Caption());
  }
  // The left edge of the rectangle goes into the line, which lets one string check both which
  // panel was drawn and where it begins.
  void DrawPanel(TStatusBar*, TStatusPanel* panel, const TRect& rect) {
    Add("draw " + panel->Text() + " " + std::to_string(rect.Left));
  }
  // Returns what was heard since the last call and leaves the log empty through the swap. Tests
  // also call it with the result ignored, to drop events that are not their subject.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }
};

using Lines = std::vector<std::string>;

// ---- Trees ---------------------------------------------------------------------------------------------------

// A node class of its own, as the framework's data trees have, counting
// the nodes alive.
class DataNode : public TTreeNode {
public:
  explicit DataNode(TTreeNodes* owner) : TTreeNode(owner) { ++alive; }
  ~DataNode() override { --alive; }
  // Place among its siblings, counted from 1: the node "root.2" has id 2. Roots keep 0, as AddRoot
  // does not set it.
  int id = 0;
  // Set by the first expansion that reaches the load in CanExpand and not reset afterwards, so it
  // outlives a collapse.
  bool loaded = false;
  // One count for the nodes of all trees. A check against 0 therefore holds just when trees made
  // earlier in the same process have freed their nodes too.
  static inline int alive = 0;
};

// A tree that loads the children of a node when it first expands (three
// levels below each root) and logs the hooks it hears.
class LazyTree : public TTreeView {
public:
  explicit LazyTree(TComponent* owner) : TTreeView(owner) {}
  Lines log;
  // Counts the nodes that were asked to load, including one that turned out empty; the test sets
  // it back to 0 between rounds.
  int loads = 0;
  bool refuseChange = false;

  // The cast is unchecked and relies on CreateNode making a DataNode. The flag makes the root
  // expandable while it still has no child nodes, which is what lets the first expansion reach
  // CanExpand and load.
  DataNode* AddRoot(const std::string& text) {
    auto* node = static_cast<DataNode*>(Items()->Add(nullptr, text));
    node->SetHasChildren(true);
    return node;
  }

protected:
  // The casts in AddRoot and CanExpand depend on this override: nodes added through Items() must
  // come out as DataNode, whether they are added by a test or in the middle of an expansion.
  TTreeNode* CreateNode() override { return Create<DataNode>(Items()); }
  // The base class may refuse first, and then nothing is loaded or counted. A node already loaded
  // answers by its HasChildren flag, so a second expansion adds no duplicates. Otherwise the
  // children are added here, before the answer is returned, so they exist by the time the node
  // opens.
  bool CanExpand(TTreeNode* node) override {
    if (!TTreeView::CanExpand(node)) return false;
    auto* data = dynamic_cast<DataNode*>(node);
    if (!data || data->loaded) return node->HasChildren();
    data->loaded = true;
    ++loads;
    // An empty branch: the node turns out to have no children.
    if (node->Text() == "empty") {
      // The flag must go as well as the answer: a later attempt takes the path for loaded nodes
      // above, which returns HasChildren.
      node->SetHasChildren(false);
      return false;
    }
    // Levels count from 0 at the root. Nodes at levels 0 and 1 get three children each and nodes
    // at level 2 get none, so a root expanded recursively stands for 1 + 3 + 9 = 13 nodes.
    if (node->Level() < 2) {
      for (int i = 1; i <= 3; ++i) {
        // The text spells the path from the root: the third child of "root" is "root.3", and its
        // first child "root.3.1". The expected logs rely on this.
        auto* child = static_cast<DataNode*>(Items()->AddChild(node, node->Text() + "." + std::to_string(i)));
        child->id = i;
        child->SetHasChildren(true);
      }
    }
    return node->HasChildren();
  }
  // Logs the question before answering, so a refusal leaves a "changing" line with no "change"
  // after it. With refuseChange set, the base class is not asked at all. A nil node is logged as
  // "nil".
  bool CanChange(TTreeNode* node) override {
    log.push_back("changing " + (node ? node->Text() : std::string("nil")));
    return !refuseChange && TTreeView::CanChange(node);
  }
  void Change(TTreeNode* node) override {
    log.push_back("change " + (node ? node->Text() : std::string("nil")));
    TTreeView::Change(node);
  }
  void Delete(TTreeNode* node) override {
    // The node is still whole and in place when the tree hears of it.
    log.push_back("delete " + node->Text() + " at level " + std::to_string(node->Level()));
    TTreeView::Delete(node);
  }
};

// Each test gets its own form and its own recorder, so neither controls nor logged lines pass from
// one test to the next. The base SetUp runs before the form is made. The form stays hidden until a
// test shows it.
struct ComCtrlsTest : GuiTest {
  TForm* form = nullptr;
  ComCtrlsEvents events;

  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetName("Form1");
    form->SetBounds(0, 0, 500, 400);
  }
  // The form owns the control even when another parent is given, as with the buttons of a tool
  // bar; the parent only decides where it sits. The name is what the recorder's lines carry, so it
  // has to match the expected text, as "Tabs" does in "change Tabs".
  template <class T>
  T* Put(const std::string& name, TWinControl* parent = nullptr) {
    T* control = Create<T>(form);
    control->SetName(name);
    control->SetParent(parent ? parent : form);
    return control;
  }
  // The result is in the same coordinates as the rectangle, so it must be used on the control that
  // rectangle came from. Halves are cut off: edges 0 and 21 give 10.
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
};

TEST_F(ComCtrlsTest, TreeLoadsChildrenWhenExpandingAndKeepsItsNodeClassAcrossClear) {
  auto* tree = Put<LazyTree>("Tree");
  tree->SetBounds(0, 0, 300, 300);
  // The second round repeats everything on the same tree after Clear. It shows that the tree still
  // makes nodes of its own class and that the new nodes load afresh.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DataNode* root = tree->AddRoot("root");
    DataNode* empty = tree->AddRoot("empty");
    EXPECT_EQ(tree->Items()->Count(), 2);
    EXPECT_TRUE(root->HasChildren());
    EXPECT_EQ(root->Count(), 0);

    // Without recursion just the root opens: CanExpand adds root.1 to root.3, and these stay
    // closed and unloaded.
    root->Expand(false);
    EXPECT_TRUE(root->Expanded());
    ASSERT_EQ(root->Count(), 3);
    auto* child = dynamic_cast<DataNode*>(root->Item(1));
    ASSERT_NE(child, nullptr);  // nodes made while expanding are of the tree's class too
    EXPECT_EQ(child->id, 2);
    EXPECT_EQ(child->Text(), "root.2");
    EXPECT_EQ(child->Parent(), root);
    EXPECT_FALSE(child->Expanded());

    // Collapsing keeps the children; expanding again loads nothing.
    root->Collapse(false);
    root->Expand(false);
    // Still 1 after two expansions of the same root. The check has to stand before the "empty"
    // root is expanded, as that load is counted too.
    EXPECT_EQ(tree->loads, 1);

    // A branch that turns out empty does not expand and loses its button.
    empty->Expand(false);
    EXPECT_FALSE(empty->Expanded());
    EXPECT_FALSE(empty->HasChildren());

    // Recursive expansion loads every level; recursive collapse closes them.
    root->Expand(true);
    // Two roots, three children loaded earlier and nine grandchildren loaded now make 14; the
    // "empty" root adds nothing below itself.
    EXPECT_EQ(tree->Items()->Count(), 2 + 3 + 9);
    EXPECT_TRUE(root->Item(2)->Expanded());
    EXPECT_EQ(root->Item(2)->Item(0)->Text(), "root.3.1");
    root->Collapse(true);
    EXPECT_FALSE(root->Expanded());
    EXPECT_FALSE(root->Item(2)->Expanded());

    tree->Items()->Clear();
    EXPECT_EQ(tree->Items()->Count(), 0);
    EXPECT_EQ(tree->Items()->GetFirstNode(), nullptr);
    // A count of 0 in Items() says only that the list let the nodes go; this says that they were
    // destroyed.
    EXPECT_EQ(DataNode::alive, 0);
    EXPECT_EQ(tree->Selected(), nullptr);
    // Without this the second round would start from the loads of the first, and its check for
    // exactly 1 would fail.
    tree->loads = 0;
  }
  // The tree frees the nodes of its own class as well.
  tree->AddRoot("last")->Expand(true);
  // Proves that there are nodes to free, so the check for 0 after the delete means something. The
  // recursive expansion has made 13 of them.
  EXPECT_GT(DataNode::alive, 1);
  // Freed here by hand, ahead of the form that owns it, so that the node count can be checked
  // while the test is still running.
  delete tree;
  EXPECT_EQ(DataNode::alive, 0);
}

TEST_F(ComCtrlsTest, TreeSelectionAsksChangingBeforeChangeAndFollowsTheMouseAndKeys) {
  auto* tree = Put<LazyTree>("Tree");
  tree->SetBounds(0, 0, 300, 300);
  DataNode* a = tree->AddRoot("a");
  DataNode* b = tree->AddRoot("b");
  form->Show();
  tree->SetFocus();

  // Unlike the page control's switches by program further down, a selection made by the program
  // asks CanChange and tells Change just as a click does.
  tree->SetSelected(a);
  EXPECT_EQ(tree->log, (Lines{"changing a", "change a"}));
  EXPECT_TRUE(a->Selected());
  tree->log.clear();

  // A refusal leaves the selection where it was.
  tree->refuseChange = true;
  b->SetSelected(true);
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(tree->log, (Lines{"changing b"}));
  tree->refuseChange = false;
  tree->log.clear();

  // The mouse: the row under the point.
  a->Expand(false);
  TTreeNode* second = a->Item(1);
  // The full row gives the top and bottom edges for the hit tests; the rectangle asked for with
  // true is the text alone, and its middle is where the click goes.
  TRect row = second->DisplayRect(false);
  EXPECT_EQ(tree->GetNodeAt(5, row.Top + 1), second);
  // The root "b" is the last row even with "a" expanded above it, so one pixel past its bottom
  // there is no node left to find.
  EXPECT_EQ(tree->GetNodeAt(5, b->DisplayRect(false).Bottom + 1), nullptr);
  TPoint p = Middle(second->DisplayRect(true));
  SimulateClick(tree, p.X, p.Y);
  EXPECT_EQ(tree->Selected(), second);
  EXPECT_EQ(tree->log, (Lines{"changing a.2", "change a.2"}));
  tree->log.clear();

  // The keys: Down, Right expands (loading), Right again enters, Left goes up.
  SimulateKey(VK_DOWN);
  EXPECT_EQ(tree->Selected()->Text(), "a.3");
  SimulateKey(VK_RIGHT);
  EXPECT_TRUE(tree->Selected()->Expanded());
  EXPECT_EQ(tree->Selected()->Count(), 3);
  // The same key does two things. On the closed node a.3 it expanded and the selection stayed; now
  // that a.3 is open it moves to the first child.
  SimulateKey(VK_RIGHT);
  EXPECT_EQ(tree->Selected()->Text(), "a.3.1");
  SimulateKey(VK_LEFT);
  EXPECT_EQ(tree->Selected()->Text(), "a.3");

  // Collapsing a branch that holds the selection moves it to the branch.
  tree->SetSelected(a->Item(2)->Item(0));
  tree->log.clear();
  a->Collapse(false);
  // The selected a.3.1 disappears from view with the collapse, so the selection goes up to the
  // collapsed node itself, not to the parent a.3, which is hidden as well.
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(tree->log, (Lines{"changing a", "change a"}));
}

TEST_F(ComCtrlsTest, DeletingNodesTellsTheTreeChildrenFirstAndForgetsSelectionAndDropTarget) {
  auto* tree = Put<LazyTree>("Tree");
  DataNode* root = tree->AddRoot("r");
  root->Expand(true);
  ASSERT_EQ(tree->Items()->Count(), 13);
  TTreeNode* branch = root->Item(0);
  // The selection and the drop target sit on two different children of the same branch, so the one
  // DeleteChildren call must clear both references.
  tree->SetSelected(branch->Item(1));
  tree->SetDropTarget(branch->Item(2));
  EXPECT_TRUE(branch->Item(2)->DropTarget());
  tree->log.clear();

  branch->DeleteChildren();
  // The last child goes first. The log holds no "changing" or "change" line although the selected
  // node was among the three: the selection is dropped without asking, and could not be refused
  // here.
  EXPECT_EQ(tree->log, (Lines{"delete r.1.3 at level 2", "delete r.1.2 at level 2", "delete r.1.1 at level 2"}));
  EXPECT_EQ(branch->Count(), 0);
  EXPECT_FALSE(branch->HasChildren());
  EXPECT_FALSE(branch->Expanded());
  // 13 nodes less the three grandchildren; the branch r.1 itself stays, now without an expand
  // button.
  EXPECT_EQ(tree->Items()->Count(), 10);
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(tree->DropTarget(), nullptr);
  tree->log.clear();

  // Deleting a branch: its nodes go from the bottom up, each while its
  // parent still holds it.
  root->Item(1)->Delete();
  EXPECT_EQ(tree->log, (Lines{"delete r.2.3 at level 2", "delete r.2.2 at level 2", "delete r.2.1 at level 2",
                              "delete r.2 at level 1"}));
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(1)->Text(), "r.3");
  EXPECT_EQ(tree->Items()->Count(), 6);
  // Items() counts through the whole tree from top to bottom, not through one level. What is left
  // is r, r.1, r.3, r.3.1, r.3.2, r.3.3, so index 5 is r.3.3: 10 less the four nodes of r.2 leaves
  // 6.
  EXPECT_EQ(tree->Items()->Item(5)->Text(), "r.3.3");
}

TEST_F(ComCtrlsTest, TreeCustomDrawSeesOnlyTheRowsInViewWithTheirState) {
  struct TreeDrawProbe : TObject {
    std::vector<std::string> drawn;
    TTreeNode* skip = nullptr;
    // Logs in the order of drawing, with a star on the selected row, so the test can check the
    // first rows by position and later ones by search.
    void Draw(TCustomTreeView*, TTreeNode* node, TCustomDrawState state, bool& defaultDraw) {
      drawn.push_back(node->Text() + (state.Contains(cdsSelected) ? "*" : ""));
      defaultDraw = node != skip;
    }
  } drawer;
  auto* tree = Put<TTreeView>("Tree");
  tree->SetBounds(0, 0, 200, 120);
  for (int i = 0; i < 100; ++i) tree->Items()->Add(nullptr, "n" + std::to_string(i));
  tree->OnCustomDrawItem = EventOf<&TreeDrawProbe::Draw>(&drawer);
  form->Show();
  tree->SetSelected(tree->Items()->Item(1));
  GrabControl(tree);
  // Stops the test here when nothing was drawn, since reading drawn[0] from an empty vector would
  // be undefined. The bound of 20 below shows that the other rows of the 100 were not visited.
  ASSERT_FALSE(drawer.drawn.empty());
  EXPECT_LT(drawer.drawn.size(), 20u);
  EXPECT_EQ(drawer.drawn[0], "n0");
  EXPECT_EQ(drawer.drawn[1], "n1*");

  // Selecting a node far down scrolls it into view.
  drawer.drawn.clear();
  tree->SetSelected(tree->Items()->Item(90));
  GrabControl(tree);
  EXPECT_NE(std::find(drawer.drawn.begin(), drawer.drawn.end(), "n90*"), drawer.drawn.end());
  EXPECT_EQ(std::find(drawer.drawn.begin(), drawer.drawn.end(), "n0"), drawer.drawn.end());
  // DisplayRect and GetNodeAt must agree on coordinates after scrolling: both work relative to the
  // visible area, so the point one pixel into row 90 finds node 90 again.
  EXPECT_EQ(tree->GetNodeAt(5, tree->Items()->Item(90)->DisplayRect(false).Top + 1), tree->Items()->Item(90));
}

TEST_F(ComCtrlsTest, NodesDraggedOntoATreeMoveWhereTheDropHandlerPutsThem) {
  struct TreeDropProbe : TObject {
    explicit TreeDropProbe(TTreeView* view) : tree(view) {}
    TTreeView* tree;
    // Accepts just a node of the same tree that is not the one being dragged; the selection stands
    // for the dragged node. The drop target follows the answer, so moving on to a refused place
    // also removes the mark from the node before.
    void Over(TObject*, TObject* source, Integer x, Integer y, TDragState, bool& accept) {
      TTreeNode* node = tree->GetNodeAt(x, y);
      accept = source == tree && node && node != tree->Selected();
      tree->SetDropTarget(accept ? node : nullptr);
    }
    // Runs after Over has accepted the same point, and so counts on a node being there and on a
    // selection. The dragged node becomes a child of the target, and the mark is cleared here,
    // which the test checks after the mouse button is released.
    void Drop(TObject*, TObject*, Integer x, Integer y) {
      TTreeNode* target = tree->GetNodeAt(x, y);
      tree->Selected()->MoveTo(target, naAddChild);
      tree->SetDropTarget(nullptr);
    }
  };
  auto* tree = Put<TTreeView>("Tree");
  tree->SetBounds(0, 0, 200, 200);
  TTreeNode* a = tree->Items()->Add(nullptr, "a");
  TTreeNode* b = tree->Items()->Add(nullptr, "b");
  TTreeNode* c = tree->Items()->Add(nullptr, "c");
  TreeDropProbe dropper(tree);
  tree->OnDragOver = EventOf<&TreeDropProbe::Over>(&dropper);
  tree->OnDragDrop = EventOf<&TreeDropProbe::Drop>(&dropper);
  form->Show();

  TPoint from = Middle(c->DisplayRect(true));
  TPoint to = Middle(a->DisplayRect(true));
  SimulateMouseDown(tree, mbLeft, {}, from.X, from.Y);
  EXPECT_EQ(tree->Selected(), c);
  // The press before this has already selected c, which both probe methods need, as they take the
  // selection for the node in hand. Passing true starts the drag at once, without waiting for the
  // mouse to travel.
  tree->BeginDrag(true);
  SimulateMouseMove(tree, {ssLeft}, to.X, to.Y);
  EXPECT_EQ(tree->DropTarget(), a);
  SimulateMouseUp(tree, mbLeft, {}, to.X, to.Y);
  EXPECT_EQ(tree->DropTarget(), nullptr);
  EXPECT_EQ(c->Parent(), a);
  // The node was moved, not copied: c left the roots, so a and b remain there, while the whole
  // tree still counts three nodes.
  EXPECT_EQ(tree->Items()->RootCount(), 2);
  EXPECT_EQ(tree->Items()->Roots(1), b);
  EXPECT_EQ(tree->Items()->Count(), 3);
}

// ---- Page controls, tab controls, notebooks ----------------------------------------------------------------

struct PagesTest : ComCtrlsTest {
  TPageControl* pages = nullptr;
  TTabSheet* sheets[3] = {};

  // Has to be called first in a test, as pages and sheets are nil until then. The sheets join in
  // the order First, Second, Third, so First is the active one.
  void MakePages() {
    pages = Put<TPageControl>("Pages");
    pages->SetBounds(0, 0, 400, 300);
    const char* names[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      sheets[i] = Create<TTabSheet>(form);
      sheets[i]->SetName(names[i]);
      sheets[i]->SetCaption(names[i]);
      sheets[i]->SetPageControl(pages);
      sheets[i]->OnShow = EventOf<&ComCtrlsEvents::Shown>(&events);
      sheets[i]->OnHide = EventOf<&ComCtrlsEvents::Hidden>(&events);
    }
    pages->OnChanging = EventOf<&ComCtrlsEvents::Changing>(&events);
    pages->OnChange = EventOf<&ComCtrlsEvents::Changed>(&events);
    form->Show();
    // Drops what the handlers heard while the form was first shown, so each test starts with an
    // empty log.
    events.Take();
  }
  // The index counts visible tabs and not pages. With the tab of Second hidden, index 1 is the tab
  // of Third.
  void ClickTab(Integer visibleIndex) {
    TPoint p = Middle(pages->TabRect(visibleIndex));
    SimulateClick(pages, p.X, p.Y);
  }
};

TEST_F(PagesTest, UserSwitchAsksChangingThenTellsChangeThenShowsTheSheet) {
  MakePages();
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_TRUE(sheets[0]->Visible());
  EXPECT_FALSE(sheets[1]->Visible());

  // A click on a tab reaches the page control's mouse events too (a tab
  // frame collapses on a click of the tab already selected).
  pages->OnMouseUp = EventOf<&ComCtrlsEvents::MouseUp>(&events);
  ClickTab(2);
  // The order is the point of the check. The question comes before anything changes, OnChange
  // falls between the hiding of the old sheet and the showing of the new one, and the mouse event
  // of the release comes last, when the switch is over.
  EXPECT_EQ(events.Take(), (Lines{"changing", "hide First", "change Pages", "show Third", "up Pages"}));
  pages->OnMouseUp = nullptr;
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  EXPECT_EQ(pages->TabIndex(), 2);
  EXPECT_TRUE(sheets[2]->Visible());
  EXPECT_FALSE(sheets[0]->Visible());
  // The sheet fills the framed page area below the tabs.
  EXPECT_GT(sheets[2]->Top(), 0);
  TRect pageArea = pages->ClientRect();
  // Narrows the rectangle it is given in place, from the whole client area to the part left for a
  // page; the sheet must fill exactly that.
  pages->AdjustClientRect(pageArea);
  EXPECT_EQ(sheets[2]->BoundsRect(), pageArea);

  // A refusal keeps the page and puts the tab row back.
  events.allowChange = false;
  ClickTab(0);
  EXPECT_EQ(events.Take(), (Lines{"changing"}));
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  EXPECT_EQ(pages->IndexOfTabAt(Middle(pages->TabRect(2)).X, Middle(pages->TabRect(2)).Y), 2);
  events.allowChange = true;

  // The program's switches ask nothing and tell no change.
  pages->SetActivePage(sheets[1]);
  // Neither "changing" nor "change" appears, but the sheets still hear hide and show. Code that
  // must run on each switch therefore belongs in those handlers rather than in OnChange.
  EXPECT_EQ(events.Take(), (Lines{"hide Third", "show Second"}));
  pages->SetTabIndex(0);
  EXPECT_EQ(events.Take(), (Lines{"hide Second", "show First"}));
  pages->SetActivePageIndex(2);
  EXPECT_EQ(events.Take(), (Lines{"hide First", "show Third"}));

  // SelectNextPage goes as the user does, wrapping around.
  pages->SelectNextPage(true);
  // From the last page, index 2, the next one is index 0. Both the question and OnChange come back
  // here, though the call is made by the program.
  EXPECT_EQ(events.Take(), (Lines{"changing", "hide Third", "change Pages", "show First"}));
}

TEST_F(PagesTest, HiddenTabsKeepTheirPagesAndAreSkipped) {
  MakePages();
  sheets[1]->SetTabVisible(false);
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(sheets[1]->PageIndex(), 1);
  EXPECT_EQ(sheets[1]->TabIndex(), -1);
  // Page indexes stay as they were, while tab indexes close the gap: Third is page 2 but tab 1,
  // and the hidden Second has tab index -1.
  EXPECT_EQ(sheets[2]->TabIndex(), 1);

  // Tab indexes count the visible tabs only.
  pages->SetTabIndex(1);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  ClickTab(0);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  // The first flag is the direction, the second whether hidden tabs are skipped. Forward from
  // First gives Third when they are skipped and Second when they are not; forward from Third and
  // backward from First both wrap around.
  EXPECT_EQ(pages->FindNextPage(sheets[0], true, true), sheets[2]);
  EXPECT_EQ(pages->FindNextPage(sheets[0], true, false), sheets[1]);
  EXPECT_EQ(pages->FindNextPage(sheets[2], true, true), sheets[0]);
  EXPECT_EQ(pages->FindNextPage(sheets[0], false, true), sheets[2]);

  // Hiding the active sheet's tab moves to the next visible one.
  events.Take();
  sheets[0]->SetTabVisible(false);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  // Third is now the one visible tab, so it has tab index 0 although it is still the third page.
  EXPECT_EQ(pages->TabIndex(), 0);
  // The program may still show a page whose tab is hidden.
  pages->SetActivePage(sheets[1]);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_EQ(pages->TabIndex(), -1);

  // Freeing the active sheet passes on to the next; the count follows.
  delete sheets[1];
  // The pointer sheets[1] is dangling from here on and must not be used again. Two pages remain
  // with indexes 0 and 1, which is why asking for page 2 throws.
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  EXPECT_THROW(pages->Pages(2), EListError);
}

TEST_F(PagesTest, CloseButtonsAndMovedSheets) {
  MakePages();
  pages->SetOptions({nboShowCloseButtons});
  pages->OnCloseTabClicked = EventOf<&ComCtrlsEvents::CloseTab>(&events);
  sheets[2]->SetPageIndex(0);
  EXPECT_EQ(pages->Pages(0), sheets[2]);
  // The order is now Third, First, Second. The active page is kept by sheet and not by number:
  // First stays active, and its page and tab indexes both move from 0 to 1.
  EXPECT_EQ(sheets[0]->PageIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_EQ(pages->TabIndex(), 1);
  // A new sheet goes at the end, owned by the page control's owner.
  TTabSheet* added = pages->AddTabSheet();
  EXPECT_EQ(added->Owner(), form);
  EXPECT_EQ(added->PageIndex(), 3);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  // A sheet moved to another page control leaves this one.
  auto* other = Put<TPageControl>("Other");
  sheets[1]->SetPageControl(other);
  // Three sheets and the added one made four, less the one that left. The receiving page control
  // had no pages, so the newcomer becomes its active page at once.
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(other->ActivePage(), sheets[1]);
}

TEST_F(ComCtrlsTest, TabControlSwitchesTabsAndAsksTheUsersChoice) {
  auto* tabs = Put<TTabControl>("Tabs");
  tabs->SetBounds(0, 0, 300, 100);
  tabs->Tabs()->Add("Один");
  tabs->Tabs()->Add("Два");
  tabs->Tabs()->Add("Три");
  // No index was set: adding the first tab selects it, and adding more leaves it selected.
  EXPECT_EQ(tabs->TabIndex(), 0);
  tabs->OnChanging = EventOf<&ComCtrlsEvents::Changing>(&events);
  tabs->OnChange = EventOf<&ComCtrlsEvents::Changed>(&events);
  form->Show();

  TPoint p = Middle(tabs->TabRect(1));
  SimulateClick(tabs, p.X, p.Y);
  EXPECT_EQ(events.Take(), (Lines{"changing", "change Tabs"}));
  EXPECT_EQ(tabs->TabIndex(), 1);
  events.allowChange = false;
  p = Middle(tabs->TabRect(2));
  SimulateClick(tabs, p.X, p.Y);
  EXPECT_EQ(events.Take(), (Lines{"changing"}));
  EXPECT_EQ(tabs->TabIndex(), 1);
  // The refusal is still switched on here, and yet the index changes to 2, because a switch by the
  // program does not reach OnChanging. An index past the last tab throws instead of being ignored.
  tabs->SetTabIndex(2);
  EXPECT_TRUE(events.Take().empty());
  EXPECT_THROW(tabs->SetTabIndex(3), EListError);
  tabs->Tabs()->Delete(2);
  // The deleted tab was the selected and last one, so the selection falls back from 2 to the new
  // last tab, 1.
  EXPECT_EQ(tabs->TabIndex(), 1);
  // The client area for the program's own controls lies below the tabs.
  TRect client = tabs->ClientRect();
  tabs->AdjustClientRect(client);
  EXPECT_GT(client.Top, 0);
}

TEST_F(ComCtrlsTest, NotebookShowsOnePageAtATime) {
  auto* book = Put<TNotebook>("Book");
  book->SetBounds(0, 0, 200, 100);
  book->Pages()->Add("Alpha");
  book->Pages()->Add("Beta");
  book->Pages()->Add("Gamma");
  book->OnPageChanged = EventOf<&ComCtrlsEvents::Changed>(&events);
  ASSERT_EQ(book->PageCount(), 3);
  EXPECT_EQ(book->PageIndex(), 0);
  EXPECT_EQ(book->Page(1)->Caption(), "Beta");
  // The pages made from the list's strings belong to the notebook's owner, not to the notebook, as
  // with the sheets of a page control.
  EXPECT_EQ(book->Page(1)->Owner(), form);
  EXPECT_EQ(book->Page(1)->BoundsRect(), book->ClientRect());

  // The name is matched without regard to case, while ActivePage gives back the caption as it was
  // added.
  book->SetActivePage("gamma");
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_EQ(book->ActivePage(), "Gamma");
  EXPECT_TRUE(book->Page(2)->Visible());
  EXPECT_FALSE(book->Page(0)->Visible());
  // The notebook tells of a switch made by the program, unlike the page and tab controls above,
  // which stay silent.
  EXPECT_EQ(events.Take(), (Lines{"change Book"}));
  book->SetPageIndex(7);  // out of range: ignored
  EXPECT_EQ(book->PageIndex(), 2);
  // An unknown name throws, whereas a number out of range just before was ignored; callers cannot
  // treat the two setters alike.
  EXPECT_THROW(book->SetActivePage("Delta"), EListError);

  // The page list and the pages are one.
  book->Pages()->Delete(2);
  EXPECT_EQ(book->PageCount(), 2);
  EXPECT_EQ(book->PageIndex(), 1);
  EXPECT_TRUE(book->Page(1)->Visible());
  // The insertion shifts Beta from 1 to 2. The same page stays active, so it is the index that
  // moves.
  book->Pages()->Insert(0, "Zero");
  EXPECT_EQ(book->Page(0)->Caption(), "Zero");
  EXPECT_EQ(book->ActivePage(), "Beta");
  EXPECT_EQ(book->PageIndex(), 2);
}

// ---- List views ----------------------------------------------------------------------------------------------

TEST_F(ComCtrlsTest, ListViewLaysItemsOutByStyleAndFindsThemUnderTheMouse) {
  auto* view = Put<TListView>("View");
  view->SetBounds(0, 0, 400, 300);
  // Supplies five distinct addresses for the items' data pointers; the values are not used.
  // Comparing the pointers later shows that a change of view style keeps each item with its data.
  int payload[5] = {};
  for (int i = 0; i < 5; ++i) {
    TListItem* item = view->Items()->Add();
    item->SetCaption("Элемент " + std::to_string(i));
    item->SetImageIndex(i);
    item->SetData(&payload[i]);
  }
  form->Show();
  struct Case {
    TViewStyle style;
    // The expected direction of layout from item 0 to item 1: in the two icon styles they share a
    // row, in the list style a column.
    bool secondBelowFirst;  // else to its right
  };
  for (Case c : {Case{vsIcon, false}, Case{vsSmallIcon, false}, Case{vsList, true}}) {
    SCOPED_TRACE(static_cast<int>(c.style));
    view->SetViewStyle(c.style);
    TRect first = view->Items()->Item(0)->DisplayRect();
    TRect second = view->Items()->Item(1)->DisplayRect();
    // Two empty rectangles at the same place would satisfy the comparisons below, so an item
    // without a size has to fail here.
    ASSERT_FALSE(first.IsEmpty());
    if (c.secondBelowFirst) {
      EXPECT_EQ(second.Left, first.Left);
      EXPECT_GE(second.Top, first.Bottom);
    } else {
      EXPECT_EQ(second.Top, first.Top);
      EXPECT_GE(second.Left, first.Right);
    }
    for (int i = 0; i < 5; ++i) {
      TListItem* item = view->Items()->Item(i);
      TPoint p = Middle(item->DisplayRect());
      EXPECT_EQ(view->GetItemAt(p.X, p.Y), item) << i;
      EXPECT_EQ(item->Data(), &payload[i]);
      EXPECT_EQ(item->ImageIndex(), i);
    }
    // This point is five pixels inside the lower right corner of the 400 by 300 view, clear of the
    // five items in all three styles.
    EXPECT_EQ(view->GetItemAt(395, 295), nullptr);
  }
  // The icon cells are larger than the small ones.
  view->SetViewStyle(vsIcon);
  Integer iconHeight = view->Items()->Item(0)->DisplayRect().Height();
  view->SetViewStyle(vsSmallIcon);
  EXPECT_GT(iconHeight, view->Items()->Item(0)->DisplayRect().Height());
}

TEST_F(ComCtrlsTest, ListViewSelectionFollowsTheProgramTheMouseAndDeletion) {
  auto* view = Put<TListView>("View");
  view->SetBounds(0, 0, 400, 300);
  view->SetViewStyle(vsList);
  for (const char* caption : {"a", "b", "c"}) view->Items()->Add()->SetCaption(caption);
  view->OnSelectItem = EventOf<&ComCtrlsEvents::SelectItem>(&events);
  form->Show();

  view->SetSelected(view->Items()->Item(1));
  EXPECT_EQ(view->ItemIndex(), 1);
  EXPECT_TRUE(view->Items()->Item(1)->Selected());
  // A selection by the program is reported through OnSelectItem too, with no line for an item
  // losing it, as none was selected before.
  EXPECT_EQ(events.Take(), (Lines{"select b"}));
  // Custom drawing hears each item with its state.
  view->OnCustomDrawItem = EventOf<&ComCtrlsEvents::DrawItem>(&events);
  GrabControl(view);
  EXPECT_EQ(events.Take(), (Lines{"draw a", "draw b*", "draw c"}));
  // Taken off again so that later repaints do not mix "draw" lines into the checks of the
  // selection events.
  view->OnCustomDrawItem = nullptr;

  // Without MultiSelect, selecting another item unselects the first.
  view->Items()->Item(2)->SetSelected(true);
  EXPECT_EQ(view->Selected(), view->Items()->Item(2));
  EXPECT_EQ(view->SelCount(), 1);
  // The item that loses the selection is told first. For a moment between the two events a handler
  // can find nothing selected in its own bookkeeping.
  EXPECT_EQ(events.Take(), (Lines{"unselect b", "select c"}));

  TPoint p = Middle(view->Items()->Item(0)->DisplayRect());
  SimulateClick(view, p.X, p.Y);
  EXPECT_EQ(view->Selected(), view->Items()->Item(0));
  EXPECT_EQ(events.Take(), (Lines{"unselect c", "select a"}));
  SimulateKey(VK_DOWN);
  EXPECT_EQ(view->Selected()->Caption(), "b");
  events.Take();

  // With MultiSelect, Ctrl adds to the selection.
  view->SetMultiSelect(true);
  p = Middle(view->Items()->Item(2)->DisplayRect());
  // Ctrl is held for both press and release. The arrow key left b selected, so adding c makes two.
  SimulateMouseDown(view, mbLeft, {ssCtrl}, p.X, p.Y);
  SimulateMouseUp(view, mbLeft, {ssCtrl}, p.X, p.Y);
  EXPECT_EQ(view->SelCount(), 2);
  // With several items selected, Selected gives the first in list order, b, and not c, which was
  // added last.
  EXPECT_EQ(view->Selected()->Caption(), "b");

  // A deleted item leaves the selection; a click on nothing clears it.
  view->Items()->Item(1)->Delete();
  // Deleting b leaves a and c, and c alone in the selection. Indexes above the deleted item drop
  // by one, so c is now item 1.
  EXPECT_EQ(view->Items()->Count(), 2);
  EXPECT_EQ(view->Selected()->Caption(), "c");
  SimulateClick(view, 395, 295);
  EXPECT_EQ(view->Selected(), nullptr);
  EXPECT_EQ(view->ItemIndex(), -1);
  view->Items()->Clear();
  EXPECT_EQ(view->Items()->Count(), 0);
}

// ---- Tool bars -----------------------------------------------------------------------------------------------

TEST_F(ComCtrlsTest, ToolButtonsWithCaptionsLineUpAndGrowInListStyle) {
  auto* bar = Put<TToolBar>("Bar");
  auto* images = Create<TImageList>(form);  // 16 by 16
  bar->SetImages(images);
  bar->SetShowCaptions(true);
  TToolButton* buttons[3];
  const char* captions[] = {"Открыть", "", "Сохранить как"};
  for (int i = 0; i < 3; ++i) {
    // Buttons join the bar by their parent, in the order they are made, which gives them their
    // indexes. The positions checked below come from the bar's layout, as no bounds are set here.
    buttons[i] = Put<TToolButton>("B" + std::to_string(i), bar);
    buttons[i]->SetCaption(captions[i]);
  }
  buttons[1]->SetStyle(tbsSeparator);
  ASSERT_EQ(bar->ButtonCount(), 3);
  EXPECT_EQ(buttons[2]->Index(), 2);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(buttons[0]->Left(), bar->Indent());
  // No gap lies between neighbours: each button begins where the one before it ends, and the first
  // at the bar's indent.
  EXPECT_EQ(buttons[1]->Left(), buttons[0]->Left() + buttons[0]->Width());
  EXPECT_EQ(buttons[2]->Left(), buttons[1]->Left() + buttons[1]->Width());
  EXPECT_LT(buttons[1]->Width(), buttons[0]->Width());
  EXPECT_GT(buttons[2]->Width(), buttons[0]->Width());
  // Kept for comparison with list style, where the image and the caption share one line and the
  // button needs less height.
  Integer belowImageHeight = buttons[0]->Height();

  // List style puts the captions beside the images: lower buttons.
  bar->SetList(true);
  EXPECT_LT(buttons[0]->Height(), belowImageHeight);
  EXPECT_EQ(buttons[0]->Top(), buttons[2]->Top());
  // Wrap starts a new row after the button.
  buttons[0]->SetWrap(true);
  // The flag belongs to the button that ends a row, so button 1 and not button 0 moves: back to
  // the indent, and down by one button height.
  EXPECT_EQ(buttons[1]->Left(), bar->Indent());
  EXPECT_EQ(buttons[1]->Top(), buttons[0]->Top() + buttons[0]->Height());
  // The width that holds every button on one row, each with its caption.
  buttons[0]->SetWrap(false);
  EXPECT_EQ(bar->ButtonsWidth(), bar->Indent() + buttons[0]->Width() + buttons[1]->Width() + buttons[2]->Width());
  // Left and right border at two pixels each add 2 x 2 = 4 to the width.
  bar->SetEdgeBorders(TEdgeBorders{ebLeft, ebRight});
  // Each border takes the two edges, raised inner and lowered outer.
  EXPECT_EQ(bar->ButtonsWidth(), 4 + bar->Indent() + buttons[0]->Width() + buttons[1]->Width() + buttons[2]->Width());
  buttons[0]->SetWrap(true);
  // Without captions the buttons take the bar's button size.
  bar->SetShowCaptions(false);
  EXPECT_EQ(buttons[2]->Width(), bar->ButtonWidth());
  EXPECT_EQ(buttons[2]->Height(), bar->ButtonHeight());
}

TEST_F(ComCtrlsTest, ToolButtonsFollowTheirActionAndDropTheirMenu) {
  auto* bar = Put<TToolBar>("Bar");
  bar->SetShowCaptions(true);
  auto* action = Create<TAction>(form);
  action->SetName("SaveAction");
  action->SetCaption("Сохранить");
  action->SetImageIndex(4);
  action->SetOnExecute(EventOf<&ComCtrlsEvents::Clicked>(&events));  // the action is the sender
  auto* save = Put<TToolButton>("SaveButton", bar);
  save->SetAction(action);
  // Caption and image were not set on the button; they come from the action, and later changes to
  // the action reach the button with no further call.
  EXPECT_EQ(save->Caption(), "Сохранить");
  EXPECT_EQ(save->ImageIndex(), 4);
  Integer width = save->Width();
  action->SetCaption("Сохранить всё сразу");
  EXPECT_EQ(save->Caption(), "Сохранить всё сразу");
  EXPECT_GT(save->Width(), width);  // the bar lays the longer caption out
  action->SetEnabled(false);
  EXPECT_FALSE(save->Enabled());
  action->SetEnabled(true);

  auto* menu = Create<TPopupMenu>(form);
  menu->SetName("Menu");
  auto* drop = Put<TToolButton>("DropButton", bar);
  drop->SetStyle(tbsDropDown);
  drop->SetCaption("Ещё");
  drop->SetDropdownMenu(menu);
  drop->OnClick = EventOf<&ComCtrlsEvents::Clicked>(&events);
  form->Show();
  int popups = 0;
  // Takes the place of the real popup, which would wait for the user. It counts only this menu, so
  // another modal request cannot raise the number, and it returns 0 for whatever is asked.
  answer = [&](TModalRequest& request) {
    if (request.Kind == TModalKind::PopupMenu && request.Subject == menu) ++popups;
    return Integer{0};
  };

  SimulateClick(save);
  EXPECT_EQ(events.Take(), (Lines{"click SaveAction"}));
  // The face clicks; the arrow drops the menu below the button.
  SimulateClick(drop, 4, drop->Height() / 2);
  EXPECT_EQ(events.Take(), (Lines{"click DropButton"}));
  EXPECT_EQ(popups, 0);
  // Three pixels from the right edge is on the arrow. The menu opens there without OnClick being
  // called, unlike the click at 4 pixels from the left, which lands on the face.
  SimulateClick(drop, drop->Width() - 3, drop->Height() / 2);
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu->PopupComponent(), drop);
  // The menu opens at the button's lower left corner, given in screen coordinates; PopupComponent
  // lets a handler find out which button dropped it.
  EXPECT_EQ(menu->PopupPoint(), drop->ClientToScreen({0, drop->Height()}));
  // tbsButtonDrop drops the menu from the whole button, without a click.
  drop->SetStyle(tbsButtonDrop);
  SimulateClick(drop);
  EXPECT_EQ(popups, 2);
  EXPECT_TRUE(events.Take().empty());
  // A drop-down button with no click of its own and no action drops its
  // menu from the face too.
  drop->SetStyle(tbsDropDown);
  // With neither a click handler nor an action the face has nothing to run. The style is back to
  // tbsDropDown first, so this is a different case from the tbsButtonDrop one above.
  drop->OnClick = {};
  SimulateClick(drop, 4, drop->Height() / 2);
  EXPECT_EQ(popups, 3);
  EXPECT_TRUE(events.Take().empty());
  // The button merely refers to the menu, which the form owns. Freeing the menu must clear that
  // reference, or the next click would reach a freed object.
  delete menu;
  EXPECT_EQ(drop->DropdownMenu(), nullptr);
}

TEST_F(ComCtrlsTest, GroupedCheckButtonsKeepOneDown) {
  auto* bar = Put<TToolBar>("Bar");
  TToolButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = Put<TToolButton>("B" + std::to_string(i), bar);
    buttons[i]->SetStyle(tbsCheck);
    // Neighbouring buttons that are both of check style and grouped form one group, so the click
    // on button 2 releases button 0 without a click on it.
    buttons[i]->SetGrouped(true);
  }
  form->Show();
  SimulateClick(buttons[0]);
  EXPECT_TRUE(buttons[0]->Down());
  SimulateClick(buttons[2]);
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_TRUE(buttons[2]->Down());
  SimulateClick(buttons[2]);  // a group without AllowAllUp keeps one down
  EXPECT_TRUE(buttons[2]->Down());
  // Set on the button that is down; the same click that had no effect a moment ago now releases it
  // and leaves the group with none down.
  buttons[2]->SetAllowAllUp(true);
  SimulateClick(buttons[2]);
  EXPECT_FALSE(buttons[2]->Down());
}

// ---- Status bars ---------------------------------------------------------------------------------------------

TEST_F(ComCtrlsTest, StatusPanelsSitSideBySideAndTheLastReachesTheEdge) {
  auto* status = Put<TStatusBar>("Status");
  form->Show();
  // Panels are laid end to end: 0 to 72, then 72 to 72 + 56 = 128. The third starts at 128, and
  // its width of 50 does not limit it, since the last panel runs on to the edge of the bar.
  const Integer widths[] = {72, 56, 50};
  const TAlignment alignments[] = {taCenter, taCenter, taLeftJustify};
  for (int i = 0; i < 3; ++i) {
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetWidth(widths[i]);
    panel->SetAlignment(alignments[i]);
    panel->SetText("p" + std::to_string(i));
  }
  EXPECT_EQ(status->Align(), alBottom);
  EXPECT_EQ(status->Width(), form->ClientWidth());
  EXPECT_EQ(status->PanelRect(0).Left, 0);
  EXPECT_EQ(status->PanelRect(0).Right, 72);
  EXPECT_EQ(status->PanelRect(1).Left, 72);
  EXPECT_EQ(status->PanelRect(1).Right, 128);
  EXPECT_EQ(status->PanelRect(2).Left, 128);
  EXPECT_EQ(status->PanelRect(2).Right, status->ClientWidth());
  EXPECT_EQ(status->GetPanelIndexAt(100, 5), 1);
  // By its own width the last panel would end at 178; a hit at 400 shows that the stretched part
  // belongs to it as well.
  EXPECT_EQ(status->GetPanelIndexAt(400, 5), 2);
  EXPECT_EQ(status->Panels()->Items(1)->Alignment(), taCenter);

  // Owner-drawn panels are drawn by OnDrawPanel, inside their place.
  status->Panels()->Items(1)->SetStyle(psOwnerDraw);
  status->OnDrawPanel = EventOf<&ComCtrlsEvents::DrawPanel>(&events);
  GrabControl(status);
  // The panel begins at 72 and the handler gets 73, one pixel inside its frame. The other two
  // panels are drawn by the bar itself and leave no line.
  EXPECT_EQ(events.Take(), (Lines{"draw p1 73"}));
  // A simple bar shows its one text and no panels.
  status->SetSimplePanel(true);
  status->SetSimpleText("Готово");
  GrabControl(status);
  EXPECT_TRUE(events.Take().empty());
  // The panels still exist in the collection, but a simple bar does not show them, so a point that
  // gave panel 1 before now gives none.
  EXPECT_EQ(status->GetPanelIndexAt(100, 5), -1);
}

// ---- Calendar -------------------------------------------------------------------------------------------------

TEST_F(ComCtrlsTest, CalendarKeepsTheDayAndTellsTheUsersChoice) {
  auto* calendar = Put<TCalendar>("Calendar");
  EXPECT_EQ(calendar->DateTime(), Date());
  calendar->OnChange = EventOf<&ComCtrlsEvents::Changed>(&events);
  // The fraction of a date value is the time of day, here 18:00. It is cut off, so reading the
  // value back gives the bare date.
  calendar->SetDateTime(EncodeDate(2024, 2, 29) + 0.75);
  EXPECT_EQ(calendar->DateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(events.Take(), (Lines{"change Calendar"}));
  calendar->SetDateTime(EncodeDate(2024, 2, 29));
  // Setting the day already held is silent, so a handler that writes the same date back does not
  // set off another event.
  EXPECT_TRUE(events.Take().empty());

  // The user's keys move the day in the toolkit's calendar.
  form->Show();
  calendar->SetFocus();
  SimulateKey(VK_RIGHT);
  // 2024 is a leap year, so the day after 29 February is 1 March: the key carries the selection
  // across the end of the month.
  EXPECT_EQ(calendar->DateTime(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(events.Take(), (Lines{"change Calendar"}));
  // SetDate takes text. Making that text with DateToStr keeps the test independent of the date
  // format in force.
  calendar->SetDate(DateToStr(EncodeDate(1999, 12, 31)));
  EXPECT_EQ(calendar->DateTime(), EncodeDate(1999, 12, 31));
  events.Take();

  // A double click on a day chooses it and reaches OnDblClick.
  calendar->OnDblClick = EventOf<&ComCtrlsEvents::Clicked>(&events);
  // Which day lies in the middle depends on the calendar's layout, so the test checks the month
  // alone and not the day.
  SimulateDblClick(calendar, calendar->Width() / 2, calendar->Height() / 2);
  Lines heard = events.Take();
  // Picking another day may send a change before the double click, so just the last line is
  // checked; the assert keeps back() from being called on an empty list.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "click Calendar");
  EXPECT_EQ(MonthOf(calendar->DateTime()), 12);
}

// ---- Form text ------------------------------------------------------------------------------------------------

TEST_F(ComCtrlsTest, FormTextWithTheCommonControlsReadsAndWritesBack) {
  // Some values come ahead of what they need: ActivePage names Second and DropdownMenu names Menu
  // before these objects appear, and TabIndex and PageIndex precede the tabs and pages they count.
  // Loading must hold such values until the rest has been read. Keep this order when editing the
  // text, or those cases are no longer tested.
  const std::string text = R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 600
  Height = 400
  Caption = 'Окно'
  object Pages: TPageControl
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    ActivePage = Second
    Options = [nboShowCloseButtons]
    Style = tsFlatButtons
    TabOrder = 0
    object First: TTabSheet
      Caption = 'Первая'
      ImageIndex = 3
    end
    object Second: TTabSheet
      Caption = 'Вторая'
      PageControl = Pages
      TabVisible = False
      object Inner: TTreeView
        Left = 0
        Top = 0
        Width = 100
        Height = 100
        Indent = 19
        ReadOnly = True
        RightClickSelect = True
        TabOrder = 0
      end
    end
  end
  object Bar: TToolBar
    Left = 0
    Top = 0
    Width = 600
    Height = 26
    ButtonWidth = 30
    List = True
    ShowCaptions = True
    object OpenButton: TToolButton
      Left = 1
      Top = 0
      Caption = 'Открыть'
      ImageIndex = 2
    end
    object MoreButton: TToolButton
      Left = 60
      Top = 0
      Caption = 'Ещё'
      DropdownMenu = Menu
      Style = tbsDropDown
    end
  end
  object Status: TStatusBar
    Left = 0
    Top = 377
    Width = 600
    Height = 23
    Panels = <
      item
        Alignment = taCenter
        Width = 72
      end
      item
        Text = 'готово'
        Width = 56
      end>
  end
  object View: TListView
    Left = 300
    Top = 30
    Width = 200
    Height = 150
    Columns = <
      item
        Caption = 'Имя'
        Width = 120
      end>
    IconOptions.Arrangement = iaLeft
    ViewStyle = vsSmallIcon
  end
  object Tabs: TTabControl
    Left = 0
    Top = 210
    Width = 200
    Height = 60
    TabIndex = 1
    Tabs.Strings = (
      'Раз'
      'Два')
  end
  object Book: TNotebook
    Left = 210
    Top = 210
    Width = 100
    Height = 60
    PageIndex = 1
    object PageA: TPage
      Caption = 'A'
    end
    object PageB: TPage
      Caption = 'B'
    end
  end
  object Calendar: TCalendar
    Left = 320
    Top = 200
    Width = 191
    Height = 153
    DateTime = 45351
  end
  object Menu: TPopupMenu
  end
end
)";
  auto* loaded = Own(Create<TForm>(nullptr, 0));
  ReadComponentFromText(text, loaded);
  auto* pages = dynamic_cast<TPageControl*>(loaded->FindComponent("Pages"));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->PageCount(), 2);
  // The reference was read before the sheet existed, so it must have been resolved later. The
  // sheet is active although its tab is hidden.
  EXPECT_EQ(pages->ActivePage()->Name(), "Second");
  EXPECT_EQ(pages->Style(), tsFlatButtons);
  EXPECT_TRUE(pages->Options().Contains(nboShowCloseButtons));
  EXPECT_EQ(pages->Pages(0)->ImageIndex(), 3);
  EXPECT_FALSE(pages->Pages(1)->TabVisible());
  // TabVisible hides the tab and not the page: the active sheet is visible, and the other one is
  // not.
  EXPECT_TRUE(pages->Pages(1)->Visible());
  EXPECT_FALSE(pages->Pages(0)->Visible());
  auto* inner = dynamic_cast<TTreeView*>(loaded->FindComponent("Inner"));
  ASSERT_NE(inner, nullptr);
  // The parent comes from the nesting in the text, while FindComponent on the form finds the tree
  // by name, however deep it sits.
  EXPECT_EQ(inner->Parent(), pages->Pages(1));
  EXPECT_TRUE(inner->ReadOnly());
  EXPECT_TRUE(inner->RightClickSelect());
  EXPECT_EQ(inner->Indent(), 19);

  auto* bar = dynamic_cast<TToolBar*>(loaded->FindComponent("Bar"));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->ButtonCount(), 2);
  EXPECT_EQ(bar->Buttons(0)->Caption(), "Открыть");
  EXPECT_EQ(bar->Buttons(1)->DropdownMenu(), loaded->FindComponent("Menu"));
  EXPECT_TRUE(bar->List());
  EXPECT_LT(bar->Buttons(0)->Left(), bar->Buttons(1)->Left());

  auto* status = dynamic_cast<TStatusBar*>(loaded->FindComponent("Status"));
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->Panels()->Count(), 2);
  EXPECT_EQ(status->Panels()->Items(0)->Alignment(), taCenter);
  EXPECT_EQ(status->Panels()->Items(1)->Text(), "готово");

  auto* view = dynamic_cast<TListView*>(loaded->FindComponent("View"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ViewStyle(), vsSmallIcon);
  EXPECT_EQ(view->IconOptions()->Arrangement(), iaLeft);
  EXPECT_EQ(view->Columns()->Items(0)->Caption(), "Имя");

  auto* tabs = dynamic_cast<TTabControl*>(loaded->FindComponent("Tabs"));
  ASSERT_NE(tabs, nullptr);
  // An index of 1 would be out of range at the moment it is read, with no tabs yet, so it has to
  // be kept until the strings have arrived.
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(tabs->Tabs()->Count(), 2);

  auto* book = dynamic_cast<TNotebook*>(loaded->FindComponent("Book"));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->PageCount(), 2);
  EXPECT_EQ(book->ActivePage(), "B");

  auto* calendar = dynamic_cast<TCalendar*>(loaded->FindComponent("Calendar"));
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->DateTime(), 45351);

  // Written out again and read into a new form, it is the same text.
  std::string written = WriteComponentToText(loaded);
  auto* copy = Own(Create<TForm>(nullptr, 0));
  ReadComponentFromText(written, copy);
  // Compared with the first written text and not with the literal above, as writing may order or
  // leave out properties differently from what was typed. Equality here means that nothing is lost
  // or altered on a further pass.
  EXPECT_EQ(WriteComponentToText(copy), written);
  EXPECT_NE(written.find("ActivePage = Second"), std::string::npos);
  EXPECT_NE(written.find("TabVisible = False"), std::string::npos);
  EXPECT_NE(written.find("Style = tbsDropDown"), std::string::npos);
  // The tab control's own index is written as 1, so it cannot match this search.
  EXPECT_EQ(written.find("TabIndex = 0"), std::string::npos);  // the page control's is not stored
}

}  // namespace
}  // namespace qel
