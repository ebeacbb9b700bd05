// The program driven by the keyboard alone, on the demo as a new user finds
// it: F10 and a lone Alt take the menu bar, whose arrows and Enter run a
// command; F6 and Shift+F6 go round the tree, the element list and the
// grids of the window in front, out of a grid that keeps Tab for its cells;
// Ctrl+F4 closes the tab in front; and with the last tab closed the bar's
// window menu still opens a tree. Every key goes to the control that has
// the focus, or to the menu that shows, as the window system sends it.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbtreelistview.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

// The demo's organisation node: its element list beside the tree.
constexpr int kOrganisationNode = 131099;

// The program started on the demo and logged in, its tree window in front;
// the boxes it would show are kept, the search form is cancelled.
class KeyRoad {
public:
  KeyRoad() {
    SetCommandLine({"qel", "demo/demo", database_.ConnectionString()});
    previousHook_ = SetModalHook([this](TModalRequest& request) {
      if (ClassOrNil<TSearchForm>(request.Subject)) {
        ++searchForms;
        return Integer{mrCancel};
      }
      boxes.push_back(request.Caption + ": " + request.Text);
      return Integer{mrOk};
    });
    units_ = std::make_unique<TUnitsScope>();
    window = StartDemoRoadProgram();
  }
  ~KeyRoad() {
    Application->DestroyComponents();
    units_.reset();
    SetModalHook(previousHook_);
    DemoRoadCloseConnections();
  }
  KeyRoad(const KeyRoad&) = delete;
  KeyRoad& operator=(const KeyRoad&) = delete;

  void LogIn() { DemoLogInOnScreen(window); }

  // The tree window on the tab in front.
  TClientForm* Front() const {
    TTabSheet* page = window->PageControl->ActivePage();
    return ClassOrNil<TClientForm>(page && page->ControlCount() > 0 ? page->Controls(0) : nullptr);
  }

  // The node opened in the window in front, its tree focused.
  void OpenNode(int node) {
    TClientForm* frame = Front();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(DemoGoToNode(frame, node));
    Application->ProcessMessages();
    frame->DBTreeView->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(FocusedControl(), frame->DBTreeView);
  }

  std::vector<std::string> TabCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < window->PageControl->PageCount(); ++i)
      captions.push_back(window->PageControl->Pages(i)->Caption());
    return captions;
  }

  TBrowForm* window = nullptr;
  std::vector<std::string> boxes;
  int searchForms = 0;

private:
  DemoRoadDatabase database_;
  TModalHook previousHook_;
  std::unique_ptr<TUnitsScope> units_;
};

// A key as the user presses it, and what it started run.
void Press(Word key, TShiftState shift = {}) {
  SimulateKey(key, shift);
  Application->ProcessMessages();
}

// The captions of the shown menu, for the checks and their messages.
std::string Shown() { return DemoMenuCaptions(ShownMenuEntries()); }

bool ShowsEntry(const std::string& caption, bool enabled = true) {
  for (const TShownMenuEntry& entry : ShownMenuEntries())
    if (entry.Caption == caption) return entry.Enabled == enabled;
  return false;
}

// The arrow keys walk the bar's menus: from the first entry, Right goes to
// the next ("Поиск"), Left back, and Left again round to the last (the
// window menu); Down and Enter then pick a command of it.
void WalkTheBarAndPick(KeyRoad& road, const std::string& command) {
  ASSERT_TRUE(ShowsEntry("Обмен")) << Shown();  // "Операции"
  std::uintptr_t before = ShownMenu();
  Press(VK_RIGHT);
  ASSERT_TRUE(DemoWaitForMenu(before)) << "Right left the menu as it was: " << Shown();
  EXPECT_TRUE(ShowsEntry("Найти элемент")) << Shown();  // "Поиск"
  before = ShownMenu();
  Press(VK_LEFT);
  ASSERT_TRUE(DemoWaitForMenu(before)) << Shown();
  EXPECT_TRUE(ShowsEntry("Обмен")) << Shown();
  before = ShownMenu();
  Press(VK_LEFT);
  ASSERT_TRUE(DemoWaitForMenu(before)) << Shown();
  ASSERT_TRUE(ShowsEntry("Новое")) << Shown();  // "Окна"
  EXPECT_TRUE(ShowsEntry("Выйти")) << Shown();
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();
  ASSERT_TRUE(PickShownMenuEntry(command, true)) << Shown();
  ASSERT_TRUE(DemoWaitForMenu(0, true)) << "the menu stayed: " << Shown();
  Application->ProcessMessages();
}

TEST(DemoRoad, F10AndALoneAltTakeTheMenuBarWhoseArrowsAndEnterRunAWindowCommand) {
  QEL_NEED_PG();
  KeyRoad road;
  ASSERT_NE(road.window, nullptr);
  road.LogIn();
  ASSERT_EQ(road.TabCaptions(), std::vector<std::string>{"Организация"});
  road.OpenNode(kStaffNode);

  // Escape closes the menu and leaves the bar; a second one gives the keys
  // back to the control they came from.
  ASSERT_TRUE(DemoTakeMenuBar([] { Press(VK_F10); }));
  EXPECT_TRUE(ShowsEntry("Обмен")) << Shown();
  Press(VK_ESCAPE);
  ASSERT_TRUE(DemoWaitForMenu(0, true)) << Shown();
  Press(VK_ESCAPE);
  EXPECT_EQ(FocusedControl(), road.Front()->DBTreeView);

  // F10, the arrows, Enter on "Новое": a second tree window in front.
  ASSERT_TRUE(DemoTakeMenuBar([] { Press(VK_F10); }));
  WalkTheBarAndPick(road, "Новое");
  EXPECT_EQ(road.TabCaptions(), (std::vector<std::string>{"Сотрудники", "Организация"}));
  EXPECT_EQ(road.window->PageControl->ActivePageIndex(), 1);
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();

  // Alt let go alone: the same bar; "Закрыть" closes the window in front.
  road.OpenNode(kOrganisationNode);
  ASSERT_TRUE(DemoTakeMenuBar([] { Press(VK_MENU, {ssAlt}); }));
  WalkTheBarAndPick(road, "Закрыть");
  EXPECT_EQ(road.TabCaptions(), std::vector<std::string>{"Сотрудники"});

  // Alt held for another key or for a click is that key's or that click's:
  // Alt+Home goes to the tree's root, and neither opens a menu.
  road.OpenNode(kStaffNode);
  SimulateKeyDown(VK_MENU, {ssAlt});
  SimulateKey(VK_HOME, {ssAlt});
  SimulateKeyUp(VK_MENU);
  Application->ProcessMessages();
  EXPECT_EQ(ShownMenu(), 0u) << Shown();
  CloseShownMenus();
  EXPECT_EQ(DBTreeNodeID(road.Front()->DBTreeView->Selected()).AsInteger(), 255);
  SimulateKeyDown(VK_MENU, {ssAlt});
  SimulateClick(road.Front()->DBTreeView, 4, 4);
  SimulateKeyUp(VK_MENU);
  Application->ProcessMessages();
  EXPECT_EQ(ShownMenu(), 0u) << Shown();
  CloseShownMenus();
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();
}

// The panes F6 goes round from the tree: the controls focused after each
// press, until the focus is back on the tree (a bound of ten presses).
std::vector<TWinControl*> PanesAfterTheTree(TWinControl* tree, Word key, TShiftState shift = {}) {
  std::vector<TWinControl*> seen;
  for (int press = 0; press < 10; ++press) {
    Press(key, shift);
    TWinControl* focused = FocusedControl();
    if (focused == tree || !focused) break;
    seen.push_back(focused);
  }
  return seen;
}

std::string NamesOf(const std::vector<TWinControl*>& controls) {
  std::string names;
  for (TWinControl* control : controls) names += (names.empty() ? "" : ", ") + control->ClassName() + " " + control->Name();
  return names;
}

TEST(DemoRoad, F6GoesRoundTheTreeTheElementListAndTheGridsAndShiftF6Back) {
  QEL_NEED_PG();
  KeyRoad road;
  ASSERT_NE(road.window, nullptr);
  road.LogIn();

  // The organisation's node: its element list beside the tree.
  road.OpenNode(kOrganisationNode);
  TClientForm* frame = road.Front();
  ASSERT_TRUE(frame->DBTreeListView->Showing());
  EXPECT_EQ(PanesAfterTheTree(frame->DBTreeView, VK_F6), std::vector<TWinControl*>{frame->DBTreeListView});
  EXPECT_EQ(FocusedControl(), frame->DBTreeView);

  // The staff's node: the staff grid and the record grid of its row.
  road.OpenNode(kStaffNode);
  auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
  ASSERT_NE(gridFrame, nullptr);
  TWinControl* staffGrid = gridFrame->DBGrid;
  auto* recordGrid = ClassOrNil<TWinControl>(TreeDM->SplitterPanel()->FindComponent("RecGrid"));
  ASSERT_NE(recordGrid, nullptr);
  const std::vector<TWinControl*> forward = PanesAfterTheTree(frame->DBTreeView, VK_F6);
  EXPECT_EQ(FocusedControl(), frame->DBTreeView) << NamesOf(forward);
  EXPECT_EQ(std::set<TWinControl*>(forward.begin(), forward.end()),
            (std::set<TWinControl*>{staffGrid, recordGrid}))
      << NamesOf(forward);
  EXPECT_EQ(forward.size(), 2u) << NamesOf(forward);
  // Shift+F6 walks the same round backwards.
  const std::vector<TWinControl*> backward = PanesAfterTheTree(frame->DBTreeView, VK_F6, {ssShift});
  EXPECT_EQ(backward, std::vector<TWinControl*>(forward.rbegin(), forward.rend())) << NamesOf(backward);

  // Out of the grid with its cell editor open, where Tab moves between
  // the cells: F6 leads on, Shift+F6 back to the grid.
  staffGrid->SetFocus();
  Application->ProcessMessages();
  Press(VK_F2);
  TWinControl* editor = FocusedControl();
  ASSERT_NE(editor, nullptr);
  EXPECT_NE(editor, staffGrid);
  EXPECT_TRUE(staffGrid->ContainsControl(editor)) << editor->ClassName();
  Press(VK_TAB);
  EXPECT_TRUE(staffGrid->ContainsControl(FocusedControl())) << "Tab left the grid";
  Press(VK_F6);
  TWinControl* after = FocusedControl();
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(staffGrid->ContainsControl(after)) << "F6 kept the focus in the grid";
  Press(VK_F6, {ssShift});
  EXPECT_EQ(FocusedControl(), staffGrid);
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();
}

TEST(DemoRoad, CtrlF4ClosesTheTabInFrontAndWithNoneLeftTheBarsWindowMenuOpensATree) {
  QEL_NEED_PG();
  KeyRoad road;
  ASSERT_NE(road.window, nullptr);
  road.window->Show();
  Application->ProcessMessages();
  // The login panel offers no window to open.
  EXPECT_FALSE(ClickMenuBarEntry(road.window, "Окна"));
  CloseShownMenus();
  road.LogIn();

  // Two tree windows: Ctrl+N's, at the staff, in front of the first.
  road.OpenNode(kOrganisationNode);
  Press('N', {ssCtrl});
  ASSERT_EQ(road.TabCaptions(), (std::vector<std::string>{"Организация", "Организация"}));
  road.OpenNode(kStaffNode);
  ASSERT_EQ(road.TabCaptions(), (std::vector<std::string>{"Организация", "Сотрудники"}));
  // Ctrl+Tab brings the first to the front; Ctrl+F4 closes it alone.
  Press(VK_TAB, {ssCtrl});
  ASSERT_EQ(road.window->PageControl->ActivePageIndex(), 0);
  road.OpenNode(kOrganisationNode);
  Press(VK_F4, {ssCtrl});
  EXPECT_EQ(road.TabCaptions(), std::vector<std::string>{"Сотрудники"});

  // The last one, closed from its grid: the window is left without a tab.
  road.OpenNode(kStaffNode);
  auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
  ASSERT_NE(gridFrame, nullptr);
  gridFrame->DBGrid->SetFocus();
  Application->ProcessMessages();
  Press(VK_F4, {ssCtrl});
  ASSERT_EQ(road.window->PageControl->PageCount(), 0);
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();

  // The bar's window menu, clicked: "Закрыть" has nothing to close, "Новое"
  // opens the tree at the organisation. The program's loop brings the
  // actions to their state while it waits for the click.
  Application->Idle();
  TDemoMenuWalk seen;
  ASSERT_TRUE(DemoPickFromMenuBar(road.window, {"Окна", "Новое"}, TMenuPick::Click, &seen));
  ASSERT_EQ(seen.menus.size(), 1u);
  bool closeShown = false;
  for (const TShownMenuEntry& entry : seen.menus[0])
    if (entry.Caption == "Закрыть") {
      closeShown = true;
      EXPECT_FALSE(entry.Enabled) << "\"Закрыть\" with no window to close";
    }
  EXPECT_TRUE(closeShown) << DemoMenuCaptions(seen.menus[0]);
  ASSERT_EQ(road.TabCaptions(), std::vector<std::string>{"Организация"});
  ASSERT_NE(road.Front(), nullptr);
  EXPECT_TRUE(road.Front()->DBTreeView->Showing());

  // Closed again, and reopened with the keys alone: the window has no
  // control to focus, and F10 still takes its bar.
  road.OpenNode(kOrganisationNode);
  Press(VK_F4, {ssCtrl});
  ASSERT_EQ(road.window->PageControl->PageCount(), 0);
  ASSERT_TRUE(DemoTakeMenuBar([] { Press(VK_F10); }));
  WalkTheBarAndPick(road, "Новое");
  EXPECT_EQ(road.TabCaptions(), std::vector<std::string>{"Организация"});
  EXPECT_TRUE(road.boxes.empty()) << road.boxes.front();
}

}  // namespace
}  // namespace qel
