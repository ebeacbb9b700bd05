// The "Меню" button of a tree window as the user opens it on the demo: its
// "Печать" and "Сценарии" sub-menus list what the panel of the node in hand
// placed there, enabled. Another node takes the old panel's items away and
// brings its own, the next time the menu opens; a second tree window opened
// later lists its own node's, and closing one window leaves the other's
// menu as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"

namespace qel {
namespace {

using namespace demoroad;

constexpr Integer kDepartmentsNode = 131111;
constexpr Integer kHiringNode = 131150;

// What the two sub-menus of the "Меню" button list, as the screen shows
// them: "Печать: <items>; Сценарии: <items>", a sub-menu the drop-down
// does not offer listing nothing.
std::string MenuButtonLists(TClientForm* frame) {
  std::vector<TShownMenuEntry> top;
  const testing::AssertionResult opened = DemoLookAtToolButtonMenu(frame->MainMenuTB, {}, top);
  if (!opened) return std::string("the menu did not open: ") + opened.message();
  std::string lists;
  for (const std::string heading : {"Печать", "Сценарии"}) {
    bool offered = false;
    for (const TShownMenuEntry& entry : top) offered = offered || (entry.Caption == heading && entry.SubMenu);
    std::vector<TShownMenuEntry> items;
    if (offered) {
      const testing::AssertionResult shown = DemoLookAtToolButtonMenu(frame->MainMenuTB, {heading}, items);
      if (!shown) return "\"" + heading + "\" did not open: " + shown.message();
    }
    lists += (lists.empty() ? "" : "; ") + heading + ": " + DemoMenuCaptions(items);
  }
  return lists;
}

// The lists a node's panel gives, written as MenuButtonLists reads them.
std::string Lists(const std::vector<std::string>& prints, const std::vector<std::string>& scenarios) {
  const auto quoted = [](const std::vector<std::string>& captions) {
    std::string all;
    for (const std::string& caption : captions) all += (all.empty() ? "\"" : ", \"") + caption + "\"";
    return all;
  };
  return "Печать: " + quoted(prints) + "; Сценарии: " + quoted(scenarios);
}

// What the window's own menu bar shows under "Печать" and "Сценарии":
// its print set-up and the wizard's steps, whatever node is in hand; a
// node's prints and scenarios go to the frame's "Меню" button.
std::string MenuBarLists(TBrowForm* window) {
  std::string lists;
  for (const std::string heading : {"Печать", "Сценарии"}) {
    std::vector<TShownMenuEntry> items;
    const testing::AssertionResult shown = DemoLookAtMenuBar(window, heading, items);
    if (!shown) return "\"" + heading + "\" did not open: " + shown.message();
    lists += (lists.empty() ? "" : "; ") + heading + ": " + DemoMenuCaptions(items);
  }
  return lists;
}

TClientForm* FrontTreeWindow(TBrowForm* window) {
  TTabSheet* page = window->PageControl->ActivePage();
  return ClassOrNil<TClientForm>(page && page->ControlCount() > 0 ? page->Controls(0) : nullptr);
}

// The node opened with a click in the window in front, its tree focused
// for the keys that follow.
void OpenNodeInFront(TBrowForm* window, Integer node) {
  TClientForm* frame = FrontTreeWindow(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(DemoGoToNode(frame, node));
  Application->ProcessMessages();
  frame->DBTreeView->SetFocus();
  Application->ProcessMessages();
}

void PressOnMenuRoad(Word key, TShiftState shift) {
  SimulateKey(key, shift);
  Application->ProcessMessages();
}

struct MenuRoadWindowsClosed {
  ~MenuRoadWindowsClosed() { Application->DestroyComponents(); }
};

TEST(DemoRoad, TheMenuButtonListsThePrintsAndScenariosOfTheNodeInHandInEachWindow) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  std::vector<std::string> boxes;
  const TModalHook previousHook = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  const std::string staff = Lists({"Печать сотрудников по отделам"}, {});
  const std::string journal = Lists({"Печать журнала операций по месяцам"}, {"Карточка операции", "Новая операция"});
  const std::string hiring = Lists({}, {"Приём сотрудника"});
  const std::string nothing = Lists({}, {});
  const std::string menuBar = "Печать: \"Настройка\"; Сценарии: \"Назад\" (disabled), \"Далее\" (disabled)";
  {
    TUnitsScope units;
    MenuRoadWindowsClosed closed;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    DemoLogInOnScreen(window);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    TClientForm* first = FrontTreeWindow(window);
    ASSERT_NE(first, nullptr);

    // One window walked from node to node; the menu opened at each.
    struct Step {
      Integer node;
      const std::string& lists;
    };
    for (const Step& step : {Step{kStaffNode, staff}, Step{kJournalNode, journal}, Step{kHiringNode, hiring},
                             Step{kDepartmentsNode, nothing}, Step{kStaffNode, staff}}) {
      SCOPED_TRACE(step.node);
      OpenNodeInFront(window, step.node);
      EXPECT_EQ(MenuButtonLists(first), step.lists);
      EXPECT_EQ(MenuBarLists(window), menuBar);
    }

    // A second window, opened later with Ctrl+N, at the journal; the first
    // keeps the staff's items.
    PressOnMenuRoad('N', {ssCtrl});
    ASSERT_EQ(window->PageControl->PageCount(), 2);
    TClientForm* second = FrontTreeWindow(window);
    ASSERT_TRUE(second && second != first);
    OpenNodeInFront(window, kJournalNode);
    EXPECT_EQ(MenuButtonLists(second), journal);
    PressOnMenuRoad(VK_TAB, {ssCtrl});
    ASSERT_EQ(FrontTreeWindow(window), first);
    OpenNodeInFront(window, kStaffNode);
    EXPECT_EQ(MenuButtonLists(first), staff);

    // The first closed with Ctrl+F4: the journal's window lists its own.
    PressOnMenuRoad(VK_F4, {ssCtrl});
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    ASSERT_EQ(FrontTreeWindow(window), second);
    EXPECT_EQ(MenuButtonLists(second), journal);
    OpenNodeInFront(window, kHiringNode);
    EXPECT_EQ(MenuButtonLists(second), hiring);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  SetModalHook(previousHook);
  DemoRoadCloseConnections();
}

}  // namespace
}  // namespace qel
