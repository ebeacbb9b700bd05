// The object tree frame without a database: where its action bar places
// the actions of a window's frames and modules, its tree pane, and the list
// view's styles.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelclasses.h"
#include "core/qelunits.h"
#include "forms/qelbfr.h"
#include "forms/qelclnfr.h"
#include "grids/qeldbtreelistview.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "tests/demo/demo_menus.h"

namespace qel {
namespace {

struct BrowFrameBar : ::testing::Test {
  BrowFrameBar() {
    InitializeUnits();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 800, 600);
    frame = Create<TClientFrame>(form);
    frame->SetParent(form);
    actions = new TActionList(form);
  }
  ~BrowFrameBar() override {
    items.reset();
    delete form;
  }

  TAction* NewAction(const std::string& category, Integer tag, const std::string& caption) {
    auto* action = new TAction(form);
    action->SetActionList(actions);
    action->SetCategory(category);
    action->SetTag(tag);
    action->SetCaption(caption);
    return action;
  }
  // The button on the right tool bar bound to the action; nil when none.
  TToolButton* ButtonOf(TAction* action) const {
    for (int i = 0; i < frame->RightToolBar->ButtonCount(); ++i)
      if (frame->RightToolBar->Buttons(i)->Action() == action) return frame->RightToolBar->Buttons(i);
    return nullptr;
  }
  // The menu item bound to the action at any depth under the item.
  static TMenuItem* ItemOf(TMenuItem* parent, TAction* action) {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* item = parent->Items(i);
      if (item->Action() == action) return item;
      if (TMenuItem* found = ItemOf(item, action)) return found;
    }
    return nullptr;
  }
  // The captions from the menu's top down to the item, joined by "\".
  static std::string PathOf(TMenuItem* item) {
    std::string path;
    for (TMenuItem* p = item->Parent(); p && p->Parent(); p = p->Parent())
      path = p->Caption() + (path.empty() ? "" : "\\") + path;
    return path;
  }

  TForm* form;
  TClientFrame* frame;
  TActionList* actions;
  std::unique_ptr<TObjList> items = std::make_unique<TObjList>();
};

TEST_F(BrowFrameBar, ActionsGoWhereTheirCategoryAndTagSay) {
  struct Case {
    const char* category;
    Integer tag;
    const char* menuPath;  // nullptr: no menu item
    bool button;
    bool buttonCaption;
  };
  const Case cases[] = {
      {"*\\Вид", 1, "Вид", true, true},
      {"*\\Вид\\Окна", 0, "Вид\\Окна", true, false},
      {"1", 0, nullptr, true, false},
      {"1\\Правка", 1, nullptr, true, true},
      {"0", 0, "", false, false},
      {"0\\Сервис\\Настройки", 1, "Сервис\\Настройки", false, false},
      {"Вид", 0, nullptr, false, false},
      {"", 0, nullptr, false, false},
      {"*\\Вид", 2, nullptr, false, false},
      {"0\\Вид", 5, nullptr, false, false},
  };
  TPopupMenu* menu = frame->MainToolMenu;
  ASSERT_NE(menu, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " Tag " + std::to_string(c.tag));
    TAction* action = NewAction(c.category, c.tag, "Команда");
    const int buttonsBefore = frame->RightToolBar->ButtonCount();
    frame->PlaceAction(action, items.get());
    TMenuItem* item = ItemOf(menu->Items(), action);
    ASSERT_EQ(item != nullptr, c.menuPath != nullptr);
    if (item) {
      EXPECT_EQ(PathOf(item), c.menuPath);
    }
    TToolButton* button = ButtonOf(action);
    ASSERT_EQ(button != nullptr, c.button);
    if (button) {
      EXPECT_EQ(button->Caption(), c.buttonCaption ? "Команда" : "");
    }
    const bool placed = item || button;
    if (placed) {
      EXPECT_EQ(action->Tag(), 2) << "a placed action is marked";
      // A second offer places nothing more.
      const size_t items0 = frame->PlacedItems(action).size();
      const int buttons0 = frame->RightToolBar->ButtonCount();
      frame->PlaceAction(action, items.get());
      EXPECT_EQ(frame->PlacedItems(action).size(), items0);
      EXPECT_EQ(frame->RightToolBar->ButtonCount(), buttons0);
    } else {
      EXPECT_EQ(action->Tag(), c.tag) << "an action left off keeps its Tag";
      EXPECT_EQ(frame->RightToolBar->ButtonCount(), buttonsBefore);
    }
  }
  // The sub-menus made along the paths carry the category picture, and one
  // path is made once.
  TMenuItem* view = menu->Items()->Find("Вид");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ImageIndex(), 62);
  int views = 0;
  for (int i = 0; i < menu->Items()->Count(); ++i) views += menu->Items()->Items(i)->Caption() == "Вид";
  EXPECT_EQ(views, 1);
}

TEST_F(BrowFrameBar, WhatTheBarMadeGoesWithItsAction) {
  TAction* action = NewAction("*\\Вид", 1, "Команда");
  TAction* other = NewAction("*\\Вид", 1, "Другая");
  frame->PlaceAction(action, items.get());
  frame->PlaceAction(other, items.get());
  ASSERT_NE(ButtonOf(action), nullptr);
  ASSERT_NE(ItemOf(frame->MainToolMenu->Items(), action), nullptr);
  EXPECT_EQ(frame->PlacedItems(action).size(), 2u);
  EXPECT_EQ(items->Count(), 0) << "the bar keeps its items itself";
  delete action;
  EXPECT_TRUE(frame->PlacedItems(action).empty());
  int buttons = 0;
  for (int i = 0; i < frame->RightToolBar->ButtonCount(); ++i)
    buttons += frame->RightToolBar->Buttons(i)->Caption() == "Команда";
  EXPECT_EQ(buttons, 0);
  EXPECT_NE(ButtonOf(other), nullptr);
  EXPECT_NE(ItemOf(frame->MainToolMenu->Items(), other), nullptr);
}

struct BarClicks : TComponent {
  BarClicks() : TComponent(nullptr) {}
  std::vector<std::string> log;
  void Click(TObject* sender) { log.push_back(static_cast<TComponent*>(sender)->Name()); }
};

// The client frame's "Печать" and "Сценарии" are hidden and disabled until
// something goes into them; then the menu of the "Меню" button shows them
// as sub-menus that open, with their items enabled as their actions are,
// and they go again with the last of their items.
TEST_F(BrowFrameBar, PrintAndScenarioItemsOpenFromTheMenuButtonAsTheScreenShowsIt) {
  using demoroad::DemoPickFromToolButton;
  using demoroad::TDemoMenuWalk;
  using demoroad::TMenuPick;
  // A window on the screen holding the frame (the fixture's form is made
  // by hand, without what puts a form's window on the screen).
  std::unique_ptr<TForm> window(Create<TForm>(nullptr));
  window->SetBounds(0, 0, 800, 600);
  TClientFrame* frame = Create<TClientFrame>(window.get());
  frame->SetParent(window.get());
  window->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(frame->MainMenuTB->Showing());
  BarClicks clicks;
  TAction* print = NewAction("0\\Печать", 0, "Печать списка");
  print->SetName("PrintList");
  print->SetOnExecute(EventOf<&BarClicks::Click>(&clicks));
  TAction* hire = NewAction("0\\Сценарии", 0, "Приём");
  hire->SetName("Hire");
  hire->SetOnExecute(EventOf<&BarClicks::Click>(&clicks));
  TAction* move = NewAction("*\\Сценарии\\Кадры", 0, "Перевод");
  move->SetName("Move");
  move->SetOnExecute(EventOf<&BarClicks::Click>(&clicks));
  move->SetEnabled(false);
  for (TAction* action : {print, hire, move}) frame->PlaceAction(action, items.get());

  TToolButton* button = frame->MainMenuTB;
  TDemoMenuWalk seen;
  EXPECT_TRUE(DemoPickFromToolButton(button, {"Печать", "Печать списка"}, TMenuPick::Click, &seen));
  EXPECT_TRUE(DemoPickFromToolButton(button, {"Сценарии", "Приём"}, TMenuPick::Keys));
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"PrintList", "Hire"}));
  // The first menu shows the headings, disabled, and the two sub-menus.
  ASSERT_FALSE(seen.menus.empty());
  const std::string top = demoroad::DemoMenuCaptions(seen.menus[0]);
  for (const char* entry : {"\"Сценарии ...\" (disabled)", "\"Сценарии\" >", "\"Печать ...\" (disabled)",
                            "\"Печать\" >"})
    EXPECT_NE(top.find(entry), std::string::npos) << top;
  // A disabled action's item is there and cannot be picked until enabled.
  testing::AssertionResult disabled = DemoPickFromToolButton(button, {"Сценарии", "Кадры", "Перевод"});
  EXPECT_FALSE(disabled);
  EXPECT_NE(std::string(disabled.message()).find("\"Перевод\" is disabled"), std::string::npos)
      << disabled.message();
  move->SetEnabled(true);
  EXPECT_TRUE(DemoPickFromToolButton(button, {"Сценарии", "Кадры", "Перевод"}, TMenuPick::Keys));
  EXPECT_EQ(clicks.log.back(), "Move");

  // The print action goes (its window closed): "Печать" goes with it; an
  // action placed later shows the next time the menu opens.
  delete print;
  delete move;
  TAction* later = NewAction("0\\Печать", 0, "Печать журнала");
  later->SetName("PrintJournal");
  later->SetOnExecute(EventOf<&BarClicks::Click>(&clicks));
  EXPECT_TRUE(DemoPickFromToolButton(button, {"Печать", "Печать журнала"}, TMenuPick::Click, &seen) == false);
  frame->PlaceAction(later, items.get());
  EXPECT_TRUE(DemoPickFromToolButton(button, {"Печать", "Печать журнала"}, TMenuPick::Keys, &seen));
  EXPECT_EQ(clicks.log.back(), "PrintJournal");
  ASSERT_EQ(seen.menus.size(), 2u);
  EXPECT_EQ(demoroad::DemoMenuCaptions(seen.menus[1]), "\"Печать журнала\"");
  delete later;
  delete hire;
  EXPECT_FALSE(frame->PrintMI->Visible());
  EXPECT_FALSE(frame->PrintMI->Enabled());
  EXPECT_FALSE(frame->WizMI->Visible());
  EXPECT_EQ(frame->WizMI->Count(), 0) << "the sub-menu made for \"Кадры\" is gone";
  EXPECT_FALSE(DemoPickFromToolButton(button, {"Сценарии", "Приём"}, TMenuPick::Click, &seen));
  ASSERT_EQ(seen.menus.size(), 1u);
  EXPECT_EQ(demoroad::DemoMenuCaptions(seen.menus[0]).find("\"Сценарии\" >"), std::string::npos);
}

TEST_F(BrowFrameBar, TheTreePaneHidesAndShows) {
  ASSERT_TRUE(frame->TreeViewAction->Checked());
  frame->TreeViewActionExecute(nullptr);
  EXPECT_FALSE(frame->TreeViewPanel->Visible());
  EXPECT_FALSE(frame->TreeListViewSplitter->Visible());
  EXPECT_FALSE(frame->TreeViewAction->Checked());
  frame->TreeViewActionExecute(nullptr);
  EXPECT_TRUE(frame->TreeViewPanel->Visible());
  EXPECT_TRUE(frame->TreeListViewSplitter->Visible());
  EXPECT_TRUE(frame->TreeViewAction->Checked());
}

TEST_F(BrowFrameBar, TheListViewKeepsItsStyleWhenRearranged) {
  TDBTreeListView* view = frame->DBTreeListView;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame->DBTreeView->ListView(), view);
  EXPECT_EQ(view->ViewStyle(), vsList);
  struct Case {
    TAction* action;
    TViewStyle style;
  };
  const Case cases[] = {{frame->IconListAction, vsIcon},
                        {frame->SmallIconAction, vsSmallIcon},
                        {frame->SimpleListAction, vsList}};
  for (const Case& c : cases) {
    c.action->Execute();
    EXPECT_EQ(view->ViewStyle(), c.style);
    EXPECT_TRUE(c.action->Checked());
    frame->ListViewAction->Execute();
    EXPECT_EQ(view->ViewStyle(), c.style);
  }
}

TEST_F(BrowFrameBar, TheClientFramesCommandsAreThere) {
  EXPECT_FALSE(frame->StartMenuTB->Visible());
  EXPECT_EQ(frame->FindFirstAction->ShortCut(), 16454);
  EXPECT_FALSE(frame->FindNextAction->Enabled());
  EXPECT_FALSE(frame->FindPrevAction->Enabled());
  EXPECT_FALSE(frame->WizDivMI->Enabled());
  EXPECT_FALSE(frame->PrintMI->Visible());
  EXPECT_NE(GetClass("TClientForm"), nullptr);
  IrRunner* runner = nullptr;
  EXPECT_TRUE(Supports(static_cast<TObject*>(frame), IrRunner::IID, reinterpret_cast<void**>(&runner)));
}

}  // namespace
}  // namespace qel
