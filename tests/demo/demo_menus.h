// Commands reached as the user reaches them: the menu is opened with the
// mouse (a menu bar's entry, a tool button's drop-down arrow, whatever pops
// a menu up), the item is found among the entries of the menu the screen
// shows, never among the program's item objects, and picked there with a
// click or with the keys. An item that never reaches the screen, a
// sub-menu that does not open and a disabled entry all fail the step.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/comctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel::demoroad {

// How the user picks the item of a menu that shows.
enum class TMenuPick { Click, Keys };

// The captions of the entries of a shown menu, for the messages of a step
// that fails and for the steps that check what a menu offers.
inline std::string DemoMenuCaptions(const std::vector<TShownMenuEntry>& entries) {
  std::string all;
  for (const TShownMenuEntry& entry : entries)
    all += (all.empty() ? "" : ", ") + ("\"" + entry.Caption + "\"") + (entry.Enabled ? "" : " (disabled)") +
           (entry.SubMenu ? " >" : "");
  return all;
}

// What a walk through the shown menus saw: the entries of each menu on the
// way, the first first.
struct TDemoMenuWalk {
  std::vector<std::vector<TShownMenuEntry>> menus;
};

// Opens a menu with `open` (what the user clicks; it answers false when
// there is nothing to click), then walks `path` through
// the menus the screen shows: each caption but the last opens its
// sub-menu, the last is picked. The menu runs on the screen, so the modal
// hook is kept away from it until the item is picked; what the command
// then opens reaches the hook as before. The time bound only keeps a
// broken road from hanging: nothing waits for it when the menu shows.
// A walk that looks (TMenuWalkEnd::Look) opens every caption of the path
// as a sub-menu, reads the menu that then shows and closes it unpicked.
// An opening that goes through other menus (the keys along a menu bar)
// holds the walk until it returns (TMenuOpening::Held); one that returns
// only once its menu closes (a tool button's drop-down) must not.
enum class TMenuWalkEnd { Pick, Look };
enum class TMenuOpening { Free, Held };

inline testing::AssertionResult DemoWalkShownMenu(const std::function<bool()>& open,
                                                  const std::vector<std::string>& path, TMenuPick how,
                                                  TDemoMenuWalk* seen, TMenuWalkEnd end,
                                                  TMenuOpening opening = TMenuOpening::Free) {
  using Clock = std::chrono::steady_clock;
  struct Walk {
    std::vector<std::string> path;
    std::size_t next = 0;
    bool byKeys = false;
    bool look = false;
    std::uintptr_t actedOn = 0;  // the menu whose sub-menu is awaited
    Clock::time_point actedAt;
    int repicks = 0;
    bool opening = false;  // the menu is being opened: nothing to walk yet
    bool done = false;
    std::string failure;
    TModalHook hook;
    bool hookBack = false;
    Clock::time_point deadline;
    TDemoMenuWalk seen;
    void GiveHookBack() {
      if (hookBack) return;
      hookBack = true;
      SetModalHook(hook);
    }
    bool Fail(const std::string& why) {
      failure = why;
      done = true;
      CloseShownMenus();
      GiveHookBack();
      return false;
    }
    // The menus are walked anew from the first.
    void Restart() {
      next = 0;
      actedOn = 0;
      seen.menus.clear();
    }
  };
  if (path.empty() && end == TMenuWalkEnd::Pick) return testing::AssertionFailure() << "no item to pick";
  auto walk = std::make_shared<Walk>();
  walk->path = path;
  walk->byKeys = how == TMenuPick::Keys;
  walk->look = end == TMenuWalkEnd::Look;
  walk->deadline = Clock::now() + std::chrono::seconds(60);
  walk->hook = SetModalHook({});
  TickFromEventLoop([walk]() -> bool {
    if (walk->done) return false;
    if (walk->opening) return true;
    const bool looking = walk->look && walk->next == walk->path.size();
    const std::uintptr_t menu = ShownMenu();
    if (!menu || menu == walk->actedOn) {
      // A sub-menu that did not show is asked for again, as a user picks
      // its entry again.
      if (menu && Clock::now() - walk->actedAt > std::chrono::seconds(3) && walk->repicks < 5) {
        ++walk->repicks;
        walk->actedAt = Clock::now();
        PickShownMenuEntry(walk->path[walk->next - 1], walk->byKeys);
      }
      if (Clock::now() < walk->deadline) return true;
      return walk->Fail(menu ? "\"" + walk->path[walk->next - 1] + "\" opened no sub-menu"
                             : looking ? std::string("no menu showed")
                                       : "no menu showed for \"" + walk->path[walk->next] + "\"");
    }
    const std::vector<TShownMenuEntry> entries = ShownMenuEntries();
    walk->seen.menus.push_back(entries);
    if (looking) {
      // Looked at as the user reads a menu, and closed without a pick.
      walk->done = true;
      CloseShownMenus();
      walk->GiveHookBack();
      return false;
    }
    const std::string& caption = walk->path[walk->next];
    const TShownMenuEntry* entry = nullptr;
    for (const TShownMenuEntry& shown : entries)
      if (shown.Caption == caption) entry = &shown;
    if (!entry) return walk->Fail("the menu shows no \"" + caption + "\": " + DemoMenuCaptions(entries));
    if (!entry->Enabled) return walk->Fail("\"" + caption + "\" is disabled: " + DemoMenuCaptions(entries));
    const bool last = !walk->look && walk->next + 1 == walk->path.size();
    if (!last && !entry->SubMenu) return walk->Fail("\"" + caption + "\" holds no sub-menu");
    if (last) {
      // The command runs from the pick, with the hook back in place.
      walk->done = true;
      walk->GiveHookBack();
      if (!PickShownMenuEntry(caption, walk->byKeys)) walk->failure = "\"" + caption + "\" could not be picked";
      return false;
    }
    walk->actedOn = menu;
    walk->actedAt = Clock::now();
    ++walk->next;
    if (!PickShownMenuEntry(caption, walk->byKeys)) return walk->Fail("\"" + caption + "\" could not be picked");
    return true;
  });
  const auto openHeld = [&walk, &open, opening] {
    walk->opening = opening == TMenuOpening::Held;
    const bool opened = open();
    walk->opening = false;
    return opened;
  };
  if (!openHeld()) walk->Fail("nothing to open the menu with");
  // A window system may drop a pop-up (its grab refused while another
  // window still holds one): the menu a click opens, or a sub-menu, which
  // takes the menus under it along. A user opens the menu again and walks
  // it anew, and so does the road. (A tool button's menu holds the click
  // until it closes: this loop runs again only once no menu shows.)
  auto opened = Clock::now();
  for (int clicks = 1; !walk->done && Clock::now() < walk->deadline + std::chrono::seconds(5);) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!walk->done && ShownMenu() == 0 && clicks < 5 && Clock::now() - opened > std::chrono::seconds(3)) {
      ++clicks;
      walk->Restart();
      openHeld();
      opened = Clock::now();
    }
  }
  if (!walk->done) walk->Fail("the menu walk did not end");
  walk->GiveHookBack();
  Application->ProcessMessages();
  if (seen) *seen = walk->seen;
  if (!walk->failure.empty()) return testing::AssertionFailure() << walk->failure;
  return testing::AssertionSuccess();
}

inline testing::AssertionResult DemoPickFromShownMenu(const std::function<bool()>& open,
                                                      const std::vector<std::string>& path,
                                                      TMenuPick how = TMenuPick::Click,
                                                      TDemoMenuWalk* seen = nullptr) {
  return DemoWalkShownMenu(open, path, how, seen, TMenuWalkEnd::Pick);
}

// A window system shows a new window some events after the program asks,
// and a menu opened over a window not yet on the screen may not show:
// the click waits for the window (a bounded number of events, as
// GrabScreen does).
inline void DemoWaitForWindowOf(TControl* control) { GrabScreen(control); }

// The drop-down menu of a tool button, opened by a click on its arrow.
inline testing::AssertionResult DemoPickFromToolButton(TToolButton* button, const std::vector<std::string>& path,
                                                       TMenuPick how = TMenuPick::Click,
                                                       TDemoMenuWalk* seen = nullptr) {
  if (!button || !button->Showing()) return testing::AssertionFailure() << "the tool button is not shown";
  DemoWaitForWindowOf(button);
  return DemoPickFromShownMenu(
      [button] {
        SimulateClick(button, button->Width() - 4, button->Height() / 2);
        return true;
      },
      path, how, seen);
}

// The entries of the menu a tool button's drop-down shows at the end of
// `subMenus` (the drop-down itself when there is none), opened by clicks
// and closed again without a pick.
inline testing::AssertionResult DemoLookAtToolButtonMenu(TToolButton* button, const std::vector<std::string>& subMenus,
                                                         std::vector<TShownMenuEntry>& entries) {
  entries.clear();
  if (!button || !button->Showing()) return testing::AssertionFailure() << "the tool button is not shown";
  DemoWaitForWindowOf(button);
  TDemoMenuWalk seen;
  testing::AssertionResult result = DemoWalkShownMenu(
      [button] {
        SimulateClick(button, button->Width() - 4, button->Height() / 2);
        return true;
      },
      subMenus, TMenuPick::Click, &seen, TMenuWalkEnd::Look);
  if (result && !seen.menus.empty()) entries = seen.menus.back();
  return result;
}

// An entry of the form's menu bar, opened by a click on it, and the items
// of its menu on the path.
inline testing::AssertionResult DemoPickFromMenuBar(TCustomForm* form, const std::vector<std::string>& path,
                                                    TMenuPick how = TMenuPick::Click,
                                                    TDemoMenuWalk* seen = nullptr) {
  if (path.size() < 2) return testing::AssertionFailure() << "a menu bar's path names the bar's entry and an item";
  DemoWaitForWindowOf(form);
  bool opened = false;
  testing::AssertionResult result = DemoPickFromShownMenu(
      [&] { return opened = ClickMenuBarEntry(form, path[0]); }, {path.begin() + 1, path.end()}, how, seen);
  if (!opened) return testing::AssertionFailure() << "the menu bar shows no \"" << path[0] << "\"";
  return result;
}

// The entries of the menu a menu bar's entry shows, opened by a click on
// the entry and closed again without a pick.
inline testing::AssertionResult DemoLookAtMenuBar(TCustomForm* form, const std::string& entry,
                                                  std::vector<TShownMenuEntry>& entries) {
  entries.clear();
  DemoWaitForWindowOf(form);
  bool opened = false;
  TDemoMenuWalk seen;
  TWinControl* focused = FocusedControl();
  testing::AssertionResult result = DemoWalkShownMenu([&] { return opened = ClickMenuBarEntry(form, entry); }, {},
                                                      TMenuPick::Click, &seen, TMenuWalkEnd::Look);
  // The menu closed with Escape leaves the bar holding the keys; a second
  // Escape gives them back to the control they came from.
  if (FocusedControl() != focused) {
    SimulateKey(VK_ESCAPE);
    Application->ProcessMessages();
  }
  if (!opened) return testing::AssertionFailure() << "the menu bar shows no \"" << entry << "\"";
  if (result && !seen.menus.empty()) entries = seen.menus.back();
  return result;
}

// Waits (a generous bound, never a fixed time) for the screen to show a
// menu other than `before`, or no menu when `none`.
inline bool DemoWaitForMenu(std::uintptr_t before, bool none = false) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    Application->ProcessMessages();
    const std::uintptr_t shown = ShownMenu();
    if (none ? shown == 0 : shown != 0 && shown != before) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The menu bar taken by a key: the menu of the bar's first entry shows. A
// window system may drop a pop-up whose grab another window still holds;
// a user presses again, and so does the road.
inline testing::AssertionResult DemoTakeMenuBar(const std::function<void()>& key) {
  for (int tries = 0; tries < 5; ++tries) {
    key();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (ShownMenu() == 0 && std::chrono::steady_clock::now() < deadline) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ShownMenu() != 0) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the key opened no menu of the bar";
}

// An entry of the menu bar and the items of its menu on the path, reached
// by the keys alone, from the control that has the focus: F10 takes the
// bar, Right goes along it to the entry, the arrow keys and Enter walk its
// menus and pick the last item.
inline testing::AssertionResult DemoPickFromMenuBarByKeys(const std::vector<std::string>& path,
                                                          TDemoMenuWalk* seen = nullptr) {
  if (path.size() < 2) return testing::AssertionFailure() << "a menu bar's path names the bar's entry and an item";
  std::string failure;
  const auto takeTheEntry = [&path, &failure] {
    const testing::AssertionResult taken = DemoTakeMenuBar([] {
      SimulateKey(VK_F10);
      Application->ProcessMessages();
    });
    if (!taken) {
      failure = taken.message();
      return false;
    }
    std::set<std::string> passed;
    while (ShownMenuTitle() != path[0]) {
      if (!passed.insert(ShownMenuTitle()).second) {
        failure = "Right went round the bar without \"" + path[0] + "\"";
        CloseShownMenus();
        return false;
      }
      const std::uintptr_t before = ShownMenu();
      SimulateKey(VK_RIGHT);
      if (!DemoWaitForMenu(before)) {
        failure = "Right opened no other menu of the bar after \"" + ShownMenuTitle() + "\"";
        CloseShownMenus();
        return false;
      }
    }
    failure.clear();
    return true;
  };
  testing::AssertionResult result = DemoWalkShownMenu(takeTheEntry, {path.begin() + 1, path.end()}, TMenuPick::Keys,
                                                      seen, TMenuWalkEnd::Pick, TMenuOpening::Held);
  if (!failure.empty()) return testing::AssertionFailure() << failure;
  return result;
}

}  // namespace qel::demoroad
