// The object windows as they come and go: a new tree window takes the keys
// at once, and the main window's title names the window in front, or the
// program when none is left.
#include "edit_road/server_fixture.h"

namespace qel::editroad {
namespace {


class ServerWindows : public ServerRoad {
protected:
  // The window comes to the front as a window manager brings a window the
  // user works in: active, with the keyboard.
  void FrontWindow() {
    window_->Show();
    Application->ProcessMessages();
  }

  // The object window on the tab in front.
  TClientForm* FrontFrame() const {
    TTabSheet* tab = window_->PageControl->ActivePage();
    return ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  }

  // Down on the control with the focus moves the tree's selection.
  static bool DownMovesTheTree(TDBTreeView* tree) {
    TTreeNode* before = tree->Selected();
    SimulateKey(VK_DOWN);
    Application->ProcessMessages();
    return tree->Selected() && tree->Selected() != before;
  }
};

// After the login and after "Окна" → "Новое" the new window's tree has the
// keyboard: the first key moves its selection, no F6 is needed first.
TEST_F(ServerWindows, ANewTreeWindowsTreeTakesTheFirstKey) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  FrontWindow();
  TClientForm* first = FrontFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FocusedControl(), first->DBTreeView);
  EXPECT_TRUE(DownMovesTheTree(first->DBTreeView));

  ASSERT_TRUE(DemoPickFromMenuBar(window_, {"Окна", "Новое"}));
  Application->ProcessMessages();
  ASSERT_EQ(window_->PageControl->PageCount(), 2);
  TClientForm* second = FrontFrame();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(FocusedControl(), second->DBTreeView);
  EXPECT_TRUE(DownMovesTheTree(second->DBTreeView));
  EXPECT_TRUE(TakeBoxes().empty());
}

// The title names the node in front; once its tab, the last, is closed
// (by its close button or by Ctrl+F4), the title is the program's again.
TEST_F(ServerWindows, TheTitleIsTheProgramsOnceTheLastTabCloses) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (const bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "the close button" : "Ctrl+F4");
    StartAs("demo", "demo");
    FrontWindow();
    ASSERT_TRUE(DemoGoToNode(TreeFrame(), kStaffNode));
    Application->ProcessMessages();
    EXPECT_EQ(window_->Caption(), "Сотрудники");
    if (byButton)
      EXPECT_TRUE(SimulateTabCloseClick(window_->PageControl, 0));
    else
      SimulateKey(VK_F4, {ssCtrl});
    Application->ProcessMessages();
    ASSERT_EQ(window_->PageControl->PageCount(), 0);
    EXPECT_EQ(window_->Caption(), "demo@QEL");
    EXPECT_TRUE(TakeBoxes().empty());
    Stop();
  }
}

}  // namespace
}  // namespace qel::editroad
