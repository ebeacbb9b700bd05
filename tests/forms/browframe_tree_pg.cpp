// The object tree frame on the server's tree fixture, after a login into
// the main window: the tab it joins, the node changes that arrive while a
// node opens, the tree commands, "Обновить" and the go-to commands, with
// the status texts the frame hands to the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelbasef.h"
#include "forms/qelbrowf.h"
#include "forms/qelcbfr.h"
#include "forms/qelctrls.h"
#include "forms/qelmainf.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"
#include "script/qelcodeh.h"
#include "tests/core/messages_fixture.h"
#include "tests/forms/treefixture.h"

namespace qel::test {
namespace {

// An environment that keeps every status text handed to it and reads back
// the last one, where the program's own drops them.
class TStatusRecordingEnv : public TRootEnv {
  QEL_CLASS(TStatusRecordingEnv, TRootEnv)

public:
  std::string GetStatusText() const override { return texts.empty() ? " " : texts.back(); }
  void SetStatusText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};
QEL_RTTI(TStatusRecordingEnv) {}

// Runs a piece of a test from inside the message loop: the frame processes
// messages while a node opens, and what is posted here arrives then.
constexpr Cardinal kRunLaterMessage = 0x0400 + 0x5A;

class TRunLaterWindow : public TForm {
  QEL_CLASS(TRunLaterWindow, TForm)

public:
  explicit TRunLaterWindow(TComponent* owner) : TForm(owner, 0) {}
  void RunLater(std::function<void()> step) {
    steps_.push_back(std::move(step));
    PostMessage(this, kRunLaterMessage);
  }
  void RunLaterMessage(TMessage&) {
    if (steps_.empty()) return;
    const std::function<void()> step = steps_.front();
    steps_.erase(steps_.begin());
    step();
  }

private:
  std::vector<std::function<void()>> steps_;
};
QEL_RTTI(TRunLaterWindow) {}
QEL_MESSAGES(TRunLaterWindow) { m.Handle<&TRunLaterWindow::RunLaterMessage>(kRunLaterMessage); }

// Runs a step of a test from a data set's event.
class TDataSetEventStep : public TObject {
public:
  std::function<void()> step;
  void Run(TDataSet*) {
    if (step) step();
  }
};

class BrowFrameTreeTest : public MessagesTest {
protected:
  // The units come up in the program's own environment, before the test
  // makes one of its own: the main window hands the rebuilds it receives to
  // the object data modules through them.
  void SetUp() override {
    InitializeUnits();
    MessagesTest::SetUp();
    // The script host as the program brings it up, in an environment that
    // keeps the status texts.
    savedEnv_ = RootEnv;
    env_ = Create<TStatusRecordingEnv>();
    RootEnv = env_;
    scriptRoot_ = StartScriptHost();
    QEL_NEED_PG();
    Application->Initialize();
    treefixture::ResetRows();
    // The tree window shows the tree from its one root.
    treefixture::Exec("UPDATE tree_one_root SET one = true");
    treefixture::AttachSettings();
    RegisterApplicationScriptNames();
    RegisterClasses({TQELPanel::StaticClass(), TTreeDM::StaticClass()});
    RegisterScriptClasses({TQELPanel::StaticClass(), TTreeDM::StaticClass(), TCustomBrowFrame::StaticClass()});
    // The fixture's tree script names the frame by a name of the tests'.
    if (!GetClass("TFixtureBrowFrame")) RegisterClassAlias(TCustomBrowFrame::StaticClass(), "TFixtureBrowFrame");
  }
  void TearDown() override {
    delete runner_;
    delete window_;
    FreeQELApp();
    treefixture::DetachSettings();
    AdminMode = false;
    RootEnv = savedEnv_;
    delete env_;
    delete scriptRoot_;
    MessagesTest::TearDown();
  }

  // The main window, logged in as the fixture's user; the tree window's
  // frame on its first tab.
  TCustomBrowFrame* LogIn(const std::string& user) {
    // The main window is the application's main form: made first.
    Application->CreateForm(window_);
    if (!runner_) {
      runner_ = Create<TRunLaterWindow>(nullptr);
      runner_->HandleNeeded();
    }
    window_->Show();
    ConnectionString = treefixture::ConnectionString();
    window_->UserNameComboBox->SetText(user);
    window_->PasswordEdit->SetText(user);
    window_->OKBtnClick(window_->OKBtn);
    Application->ProcessMessages();
    if (window_->PageControl->PageCount() < 1) return nullptr;
    TTabSheet* tab = window_->PageControl->Pages(0);
    frame_ = ClassOrNil<TCustomBrowFrame>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    return frame_;
  }

  TDBTreeView* Tree() const { return frame_->DBTreeView; }
  Integer SelectedID() const {
    TTreeNode* node = Tree()->Selected();
    return node ? DBTreeNodeID(node).AsInteger() : 0;
  }
  TTreeNode* Node(Integer id) const { return Tree()->FindNode(Variant(id)); }
  // The node as the user clicks it.
  void Select(Integer id) {
    TTreeNode* node = Node(id);
    ASSERT_NE(node, nullptr) << id;
    Tree()->SetSelected(node);
    Application->ProcessMessages();
  }
  // The IDs of the expanded nodes, in the tree's order.
  std::vector<Integer> ExpandedIDs() const {
    std::vector<Integer> ids;
    for (TTreeNode* node = Tree()->Items()->GetFirstNode(); node; node = node->GetNext())
      if (node->Expanded()) ids.push_back(DBTreeNodeID(node).AsInteger());
    return ids;
  }
  std::string PanelScript() const { return TreeDM ? TreeDM->AppliedIDs().PanelScriptID : std::string(); }
  // The message of what "Обновить" raised; empty when nothing.
  std::string RaisedByRefresh() {
    try {
      frame_->TreeReCreateMIClick(frame_->TreeReCreateMI);
    } catch (const Exception& error) {
      return error.Message();
    }
    return {};
  }
  std::string BoxText() const { return boxes_.empty() ? std::string() : boxes_.front().text; }

  TStatusRecordingEnv* env_ = nullptr;
  TBrowForm* window_ = nullptr;
  TCustomBrowFrame* frame_ = nullptr;
  TRunLaterWindow* runner_ = nullptr;

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootCls* scriptRoot_ = nullptr;
};

TEST_F(BrowFrameTreeTest, TheLoginOpensTheTreeWindowAsATabAtItsFirstNode) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  EXPECT_TRUE(boxes_.empty()) << BoxText();
  EXPECT_FALSE(window_->FormPanel->Visible());
  EXPECT_TRUE(window_->BrowFormPanel->Visible());
  EXPECT_EQ(window_->WindowState(), wsMaximized);
  EXPECT_EQ(frame_->Parent(), window_->PageControl->Pages(0));
  EXPECT_EQ(frame_->DataModule(), TreeDM);
  EXPECT_EQ(SelectedID(), kTreeStartNodeID);
  EXPECT_TRUE(Node(kTreeStartNodeID)->Expanded());
  EXPECT_EQ(frame_->TabSheet()->Caption(), "Организация");
  ASSERT_NE(frame_->WinMenuItem(), nullptr);
  EXPECT_EQ(frame_->WinMenuItem()->Caption(), "Организация");
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  // The opening is reported to the environment.
  EXPECT_NE(std::find(env_->texts.begin(), env_->texts.end(), "Открытие узла \"Организация\""), env_->texts.end());

  // A node with a panel: the tab and the menu item take its text and image,
  // its panel is built beside the tree.
  Select(131100);
  EXPECT_EQ(frame_->TabSheet()->Caption(), "Панель");
  EXPECT_EQ(frame_->TabSheet()->ImageIndex(), 3);
  EXPECT_EQ(frame_->WinMenuItem()->Caption(), "Панель");
  EXPECT_EQ(frame_->WinMenuItem()->ImageIndex(), 3);
  EXPECT_EQ(PanelScript(), "..Панель1");
  ASSERT_NE(TreeDM->SplitterPanel(), nullptr);
  EXPECT_EQ(TreeDM->SplitterPanel()->Parent(), frame_->TreeListViewPanel);
  EXPECT_NE(TreeDM->SplitterPanel()->FindComponent("PanelOne"), nullptr);
  EXPECT_EQ(env_->texts.back(), "Открытие узла \"Панель\"");
  // The frames' and the data modules' status text is the environment's.
  frame_->SetStatusText("Кадр");
  EXPECT_EQ(env_->texts.back(), "Кадр");
  EXPECT_EQ(TreeDM->StatusText(), "Кадр");
  TreeDM->SetStatusText("Модуль");
  EXPECT_EQ(frame_->StatusText(), "Модуль");
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, AChangeWhileANodeOpensIsRefusedAndForgotten) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  // While the element list reopens at 131100, the user clicks 131101.
  TDataSetEventStep clickMeanwhile;
  bool allowed = true;
  clickMeanwhile.step = [&] {
    EXPECT_EQ(frame_->OpenState(), bosOpening);
    TTreeNode* before = Tree()->Selected();
    Tree()->SetSelected(Node(131101));
    allowed = Tree()->Selected() != before;
  };
  TreeDM->ObjTable()->BeforeOpen = EventOf<&TDataSetEventStep::Run>(&clickMeanwhile);
  Select(131100);
  TreeDM->ObjTable()->BeforeOpen = {};
  EXPECT_FALSE(allowed);
  EXPECT_EQ(SelectedID(), 131100);
  EXPECT_EQ(TreeDM->ObjTable()->FieldByName("ID")->AsInteger(), 131100);
  EXPECT_EQ(PanelScript(), "..Панель1");
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  // Nothing was kept for later.
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131100);
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, AChangeWhileMessagesAreProcessedOpensAfterTheNode) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  // The click arrives while the frame lets the messages through after the
  // opening of 131100: it is held and opened afterwards.
  std::vector<TBrowOpenState> states;
  bool allowed = true;
  runner_->RunLater([&] {
    states.push_back(frame_->OpenState());
    TTreeNode* before = Tree()->Selected();
    Tree()->SetSelected(Node(131102));
    allowed = Tree()->Selected() != before;
  });
  Select(131100);
  EXPECT_EQ(states, std::vector<TBrowOpenState>{bosOpened});
  EXPECT_FALSE(allowed);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131102);
  EXPECT_EQ(TreeDM->ObjTable()->FieldByName("ID")->AsInteger(), 131102);
  EXPECT_EQ(PanelScript(), "..Панель2");
  EXPECT_EQ(frame_->TabSheet()->Caption(), "Панель и форма");
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  // Both openings were reported, the held one last.
  ASSERT_GE(env_->texts.size(), 2u);
  EXPECT_EQ(env_->texts[env_->texts.size() - 2], "Открытие узла \"Панель\"");
  EXPECT_EQ(env_->texts.back(), "Открытие узла \"Панель и форма\"");

  // The held node opens once, after the one being opened.
  int opened = 0;
  TDataSetEventStep countOpenings;
  countOpenings.step = [&] { ++opened; };
  runner_->RunLater([&] { Tree()->SetSelected(Node(131103)); });
  TreeDM->ObjTable()->BeforeOpen = EventOf<&TDataSetEventStep::Run>(&countOpenings);
  Select(131100);
  Application->ProcessMessages();
  TreeDM->ObjTable()->BeforeOpen = {};
  EXPECT_EQ(SelectedID(), 131103);
  EXPECT_EQ(PanelScript(), "");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, AFailingOpenIsShownAndTheFrameGoesBackToIdle) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  TDataSetEventStep fail;
  fail.step = [] { throw Exception("Список недоступен"); };
  TreeDM->ObjTable()->BeforeOpen = EventOf<&TDataSetEventStep::Run>(&fail);
  Select(131100);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("Список недоступен"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  EXPECT_FALSE(TreeDM->ObjTable()->ControlsDisabled());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // An abort is silent.
  boxes_.clear();
  fail.step = [] { throw EAbort("тихо"); };
  Select(131101);
  EXPECT_TRUE(boxes_.empty()) << BoxText();
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  // The window stays usable.
  TreeDM->ObjTable()->BeforeOpen = {};
  Select(131102);
  EXPECT_EQ(PanelScript(), "..Панель2");
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, TheTreeCommandsLocateTheRootTheParentAndHideThePane) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  EXPECT_EQ(frame_->TreeHomeAction->ShortCut(), TextToShortCut("Alt+Home"));
  EXPECT_EQ(frame_->TreeUpAction->ShortCut(), TextToShortCut("Alt+Up"));
  frame_->Perform(AM_LOCATENODE, 131110, 0);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131110);
  frame_->TreeUpAction->Execute();
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131103);
  frame_->TreeHomeAction->Execute();
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), kTreeRootNodeID);
  frame_->TreeUpAction->Execute();  // the root has no parent
  EXPECT_EQ(SelectedID(), kTreeRootNodeID);
  // ID 0 locates nothing; bit 0 of lParam also hides the tree pane, once.
  frame_->Perform(AM_LOCATENODE, 0, 1);
  EXPECT_TRUE(frame_->TreeViewPanel->Visible());
  frame_->Perform(AM_LOCATENODE, 131101, 1);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131101);
  EXPECT_FALSE(frame_->TreeViewPanel->Visible());
  EXPECT_FALSE(frame_->TreeListViewSplitter->Visible());
  EXPECT_FALSE(frame_->TreeViewAction->Checked());
  frame_->Perform(AM_LOCATENODE, 131100, 1);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131100);
  EXPECT_FALSE(frame_->TreeViewPanel->Visible());
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

// "Обновить" reads the tree again: the nodes that were expanded are again,
// the current node is current again, the element list is not reopened.
TEST_F(BrowFrameTreeTest, RefreshRestoresTheExpandedNodesAndTheCurrentNode) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  frame_->Perform(AM_LOCATENODE, 131110, 0);
  Application->ProcessMessages();
  ASSERT_EQ(SelectedID(), 131110);
  ASSERT_NE(Node(131200), nullptr);
  Node(131200)->Expand(false);
  const std::vector<Integer> expanded = ExpandedIDs();
  ASSERT_GE(expanded.size(), 4u);  // the root, 131099, 131103 and 131200
  // A node added on the server meanwhile shows after the refresh.
  treefixture::Exec("INSERT INTO tree_nodes (id, parentid, name) VALUES (131150, 131103, 'Новый')");
  int opened = 0;
  TDataSetEventStep countOpenings;
  countOpenings.step = [&] { ++opened; };
  TreeDM->ObjTable()->BeforeOpen = EventOf<&TDataSetEventStep::Run>(&countOpenings);
  env_->texts.clear();
  TDBTreeListView* listView = Tree()->ListView();

  frame_->TreeReCreateMI->Click();
  TreeDM->ObjTable()->BeforeOpen = {};
  EXPECT_EQ(ExpandedIDs(), expanded);
  EXPECT_EQ(SelectedID(), 131110);
  EXPECT_NE(Node(131150), nullptr);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(frame_->OpenState(), bosIdle);
  EXPECT_TRUE(Tree()->Visible());
  EXPECT_EQ(Tree()->ListView(), listView);
  EXPECT_FALSE(frame_->TreeReCreateTimer->Enabled());
  // The current node located again is a node change of its own, which
  // reports its opening; the end is added to the text there is then.
  EXPECT_EQ(env_->texts, (std::vector<std::string>{"Обновление дерева ...", "Открытие узла \"Ярлык панели\"",
                                                   "Открытие узла \"Ярлык панели\" Окончено."}));
  // The timer's tick adds a dot to the text.
  frame_->TreeReCreateTimerTimer(nullptr);
  EXPECT_EQ(env_->texts.back(), "Открытие узла \"Ярлык панели\" Окончено. .");

  // The message of the main window's refresh does the same.
  Select(131099);
  window_->Perform(AM_REFRESHTREE);
  EXPECT_EQ(SelectedID(), 131099);
  EXPECT_EQ(ExpandedIDs(), expanded);
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, ARefreshWhoseStepFailsLeavesTheTreeShownAndTheEventsOn) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  Select(131103);
  Node(131103)->Expand(false);
  TDataSetEventStep fail;
  fail.step = [] { throw Exception("Потомки недоступны"); };
  TreeDM->NodesQ()->BeforeOpen = EventOf<&TDataSetEventStep::Run>(&fail);
  env_->texts.clear();
  TDBTreeListView* listView = Tree()->ListView();
  EXPECT_EQ(RaisedByRefresh(), "Потомки недоступны");
  TreeDM->NodesQ()->BeforeOpen = {};
  EXPECT_TRUE(Tree()->Visible());
  EXPECT_EQ(Tree()->ListView(), listView);
  EXPECT_FALSE(frame_->TreeReCreateTimer->Enabled());
  EXPECT_TRUE(Tree()->OnChange);
  EXPECT_TRUE(Tree()->OnChanging);
  EXPECT_EQ(env_->texts,
            (std::vector<std::string>{"Обновление дерева ...", "Обновление дерева ... Окончено."}));
  // The next refresh and the next node change work as always.
  frame_->TreeReCreateMIClick(nullptr);
  frame_->Perform(AM_LOCATENODE, 131100, 0);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedID(), 131100);
  EXPECT_EQ(PanelScript(), "..Панель1");
}

// The go-to commands read the linked node from the "Items" and "Nodes"
// views; "в новом окне" locates it in a new tree window.
TEST_F(BrowFrameTreeTest, TheGoToCommandsLocateTheLinkedNode) {
  if (IsSkipped()) return;
  ASSERT_NE(LogIn("admin"), nullptr) << BoxText();
  struct Case {
    const char* name;
    Integer clicked;
    bool newWindow;
    Integer located;  // 0: nothing located
  } const cases[] = {
      // 131110 links to 131100; its type 131202 is under 131200.
      {"GotoClassMI", 131110, false, 131200},
      {"GotoDocMI", 131110, false, 131099},
      {"GotoDocWinMI", 131110, true, 131099},
      {"GotoClassWinMI", 131110, true, 131200},
      // A node that links nowhere locates nothing.
      {"GotoDocMI", 131103, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" from ") + std::to_string(c.clicked));
    TCustomBrowFrame* home = frame_;
    frame_->Perform(AM_LOCATENODE, static_cast<WPARAM>(c.clicked), 0);
    Application->ProcessMessages();
    // The pop-up menu is where the clicked node is taken.
    frame_->TreeDragDropMenuPopup(frame_->TreeDragDropMenu);
    const int pages = window_->PageControl->PageCount();
    auto* item = ClassOrNil<TMenuItem>(frame_->FindComponent(c.name));
    ASSERT_NE(item, nullptr);
    item->Click();
    Application->ProcessMessages();
    EXPECT_EQ(window_->PageControl->PageCount(), pages + (c.newWindow ? 1 : 0));
    if (c.newWindow) {
      TTabSheet* tab = window_->PageControl->Pages(pages);
      auto* opened = ClassOrNil<TCustomBrowFrame>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
      ASSERT_NE(opened, nullptr);
      frame_ = opened;
      EXPECT_EQ(SelectedID(), c.located);
      frame_ = home;
      EXPECT_EQ(SelectedID(), c.clicked);
    } else {
      EXPECT_EQ(SelectedID(), c.located ? c.located : c.clicked);
    }
  }
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

TEST_F(BrowFrameTreeTest, OnlyTheAdministratorSeesTheGoToCommands) {
  if (IsSkipped()) return;
  for (const char* user : {"admin", "user"}) {
    SCOPED_TRACE(user);
    ASSERT_NE(LogIn(user), nullptr) << BoxText();
    const bool admin = std::string(user) == "admin";
    EXPECT_EQ(AdminMode, admin);
    EXPECT_EQ(frame_->GotoClass->Visible(), admin);
    EXPECT_EQ(frame_->GotoDoc->Visible(), admin);
    frame_->TreeDragDropMenuPopup(frame_->TreeDragDropMenu);
    EXPECT_EQ(frame_->TreeMoveMI->Visible(), admin);
    EXPECT_EQ(frame_->TreeLinkMI->Visible(), admin);
    // No drag starts for an ordinary user.
    TTreeNode* node = Node(131100);
    ASSERT_NE(node, nullptr);
    const TRect at = node->DisplayRect(true);
    frame_->DBTreeViewMouseMove(Tree(), TShiftState{ssLeft}, at.Left + 2, at.Top + 2);
    EXPECT_EQ(Tree()->Dragging(), admin);
    frame_->DBTreeViewEndDrag(Tree(), nullptr, 0, 0);
    delete window_;
    window_ = nullptr;
    frame_ = nullptr;
    FreeQELApp();
    treefixture::DetachSettings();
    treefixture::AttachSettings();
  }
  EXPECT_TRUE(boxes_.empty()) << BoxText();
}

}  // namespace

}  // namespace qel::test
