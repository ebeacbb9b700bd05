// The "Меню" button of a tree window as the user opens it on the demo: its
// "Печать" and "Сценарии" sub-menus list what the panel of the node in hand
// placed there, enabled. Another node takes the old panel's items away and
// brings its own, the next time the menu opens; a second tree window opened
// later lists its own node's, and closing one window leaves the other's
// menu as it was. The menu bar's "Печать" and "Сценарии" list the same
// commands of the window in front after their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelwizf.h"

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
// its print set-up and the wizard's steps, then the prints and scenarios of
// the node in hand in the window in front.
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

// The lists the bar gives with a node's prints and scenarios.
std::string BarLists(const std::vector<std::string>& prints, const std::vector<std::string>& scenarios) {
  std::string lists = "Печать: \"Настройка\"";
  for (const std::string& print : prints) lists += ", \"" + print + "\"";
  lists += "; Сценарии: \"Назад\" (disabled), \"Далее\" (disabled)";
  for (const std::string& scenario : scenarios) lists += ", \"" + scenario + "\"";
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
  const std::vector<std::string> staffPrints{"Печать сотрудников по отделам"};
  const std::vector<std::string> journalPrints{"Печать журнала операций по месяцам"};
  const std::vector<std::string> journalScenarios{"Карточка операции", "Новая операция"};
  const std::vector<std::string> hiringScenarios{"Приём сотрудника"};
  const std::string staff = Lists(staffPrints, {});
  const std::string journal = Lists(journalPrints, journalScenarios);
  const std::string hiring = Lists({}, hiringScenarios);
  const std::string nothing = Lists({}, {});
  const std::string staffBar = BarLists(staffPrints, {});
  const std::string journalBar = BarLists(journalPrints, journalScenarios);
  const std::string hiringBar = BarLists({}, hiringScenarios);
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
      const std::string& bar;
    };
    const std::string nothingBar = BarLists({}, {});
    for (const Step& step :
         {Step{kStaffNode, staff, staffBar}, Step{kJournalNode, journal, journalBar},
          Step{kHiringNode, hiring, hiringBar}, Step{kDepartmentsNode, nothing, nothingBar},
          Step{kStaffNode, staff, staffBar}}) {
      SCOPED_TRACE(step.node);
      OpenNodeInFront(window, step.node);
      EXPECT_EQ(MenuButtonLists(first), step.lists);
      EXPECT_EQ(MenuBarLists(window), step.bar);
    }

    // A second window, opened later with Ctrl+N, at the journal; the first
    // keeps the staff's items.
    PressOnMenuRoad('N', {ssCtrl});
    ASSERT_EQ(window->PageControl->PageCount(), 2);
    TClientForm* second = FrontTreeWindow(window);
    ASSERT_TRUE(second && second != first);
    OpenNodeInFront(window, kJournalNode);
    EXPECT_EQ(MenuButtonLists(second), journal);
    EXPECT_EQ(MenuBarLists(window), journalBar);
    PressOnMenuRoad(VK_TAB, {ssCtrl});
    ASSERT_EQ(FrontTreeWindow(window), first);
    OpenNodeInFront(window, kStaffNode);
    EXPECT_EQ(MenuButtonLists(first), staff);
    // The bar follows the window in front.
    EXPECT_EQ(MenuBarLists(window), staffBar);

    // The first closed with Ctrl+F4: the journal's window lists its own.
    PressOnMenuRoad(VK_F4, {ssCtrl});
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    ASSERT_EQ(FrontTreeWindow(window), second);
    EXPECT_EQ(MenuButtonLists(second), journal);
    EXPECT_EQ(MenuBarLists(window), journalBar);
    OpenNodeInFront(window, kHiringNode);
    EXPECT_EQ(MenuButtonLists(second), hiring);
    EXPECT_EQ(MenuBarLists(window), hiringBar);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  SetModalHook(previousHook);
  DemoRoadCloseConnections();
}

// Everything a user can change on the way: the staff, the journal with
// the routes of its operations, and the letters.
const char* const kEverythingOnTheServer =
    "SELECT md5(string_agg(t, '|' ORDER BY t)) FROM ("
    " SELECT o::text AS t FROM operations o"
    " UNION ALL SELECT s::text FROM operation_states s"
    " UNION ALL SELECT l::text FROM operation_letters l"
    " UNION ALL SELECT s::text FROM staff s) everything";

// Without a mouse: each print and scenario of a node is reached from the
// menu bar with F10, the arrow keys and Enter. Its first window shows
// (the wizard's page, the operation's card) and is left with "Выход",
// which changes nothing on the server.
TEST(DemoRoad, EveryPrintAndScenarioOfANodeRunsFromTheMenuBarByTheKeys) {
  QEL_NEED_PG();
  const DemoRoadStart start("demo/demo");
  const DemoRoadDatabase& database = start.database;
  std::vector<std::string> windows;
  std::vector<std::string> boxes;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    if (auto* page = ClassOrNil<TWizForm>(request.Subject)) {
      windows.push_back(page->Caption());
      SimulateClick(page->CancelSpeedBtn);
      return Integer{0};
    }
    // "Выход" may ask before it closes a window: yes.
    if (request.Kind != TModalKind::Form) return Integer{request.Text == "Закрыть окно?" ? mrYes : mrOk};
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrCancel};
  });
  const std::string before = database.Scalar(kEverythingOnTheServer);
  struct Command {
    Integer node;
    const char* menu;
    const char* item;
    const char* window;  // the caption of the window it opens
  } commands[] = {
      {kStaffNode, "Печать", "Печать сотрудников по отделам", "Печать сотрудников по отделам - Сотрудники по отделам"},
      {kJournalNode, "Печать", "Печать журнала операций по месяцам",
       "Печать журнала операций по месяцам - Журнал операций по месяцам"},
      {kJournalNode, "Сценарии", "Карточка операции", "Операция - карточка"},
      {kJournalNode, "Сценарии", "Новая операция", "Новая операция - сумма и примечание"},
      {kHiringNode, "Сценарии", "Приём сотрудника", "Приём сотрудника - фамилия и отдел"},
  };
  {
    TUnitsScope units;
    MenuRoadWindowsClosed closed;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    DemoLogInOnScreen(window);
    for (const Command& command : commands) {
      SCOPED_TRACE(command.item);
      OpenNodeInFront(window, command.node);
      windows.clear();
      EXPECT_TRUE(DemoPickFromMenuBarByKeys({command.menu, command.item}));
      Application->ProcessMessages();
      EXPECT_EQ(windows, std::vector<std::string>{command.window});
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(database.Scalar(kEverythingOnTheServer), before);
    }
  }
  SetModalHook(previousHook);
  DemoRoadCloseConnections();
}

}  // namespace
}  // namespace qel
