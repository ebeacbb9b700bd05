// Input as the user gives it, and pictures of what controls show: for tests
// (on the offscreen platform) and scripted demonstrations. The events go
// through the toolkit exactly as the user's would, so a simulated click
// reaches OnMouseDown, the widget itself, Click and OnMouseUp in the order
// a real one does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace qel {

class TCustomForm;
class TCustomTabControl;

// Mouse at client coordinates of the control (its peer is made when
// needed). A click without coordinates hits the middle of the control.
void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y);
void SimulateMouseMove(TControl* control, TShiftState shift, Integer x, Integer y);
void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y);
void SimulateClick(TControl* control);
void SimulateClick(TControl* control, Integer x, Integer y, TMouseButton button = mbLeft);
void SimulateDblClick(TControl* control, Integer x, Integer y);
// A double click as the window system queues it: both presses and releases
// wait in the event queue and reach the control whenever the program next
// takes its events, so that the second press may come while the command of
// the first click still runs.
void PostDblClick(TControl* control, Integer x, Integer y);
// The second press of a double click and its release, as the window system
// gives them to the control under the mouse once the first click is done:
// a control that took the place of the one first clicked gets them.
void SimulateSecondPressOfDoubleClick(TControl* control);
void SimulateMouseWheel(TControl* control, Integer wheelDelta, TShiftState shift = {});
// What a click of the right button asks of the window system: the control's
// context menu, at client coordinates of the control (a control without a
// menu of its own leaves it to its parents).
void SimulateContextMenu(TControl* control, Integer x, Integer y);

// The close button of a tab (counting the tabs shown) pressed and released
// as the user clicks it. False when the tab shows no close button.
bool SimulateTabCloseClick(TCustomTabControl* tabs, int index);
// The tool tip the close button of a tab shows when the mouse rests on it;
// empty when the tab shows no close button.
std::string ShownTabCloseHint(TCustomTabControl* tabs, int index);

// The thumb of the control's own scroll bar (a grid's) pressed, dragged to
// where the bar's position `position` puts it, and released, as the user
// drags it. False when the control shows no such bar.
bool SimulateThumbDrag(TControl* control, bool vertical, int position);

// A key pressed and released on the control that has the focus (or on the
// given control); `character` is what the key types (0: nothing). While a
// menu shows, the key goes to the menu, as the window system sends it; with
// no control focused, to the active window.
void SimulateKey(Word key, TShiftState shift = {}, char character = 0, TControl* target = nullptr);
// A key pressed, and let go, apart: a key held while others are pressed
// or the mouse clicks (SimulateKey presses and lets go at once).
void SimulateKeyDown(Word key, TShiftState shift = {}, TControl* target = nullptr);
void SimulateKeyUp(Word key, TShiftState shift = {}, TControl* target = nullptr);
// Types the text on the focused control (or the given one), character by
// character.
void SimulateText(const std::string& text, TControl* target = nullptr);
// The close the window system asks of the form's window: its title bar's
// close button, or the close a session that ends asks of every window.
void SimulateWindowClose(TCustomForm* form);

// What the control shows now, drawn into a new bitmap of its size.
std::unique_ptr<TBitmap> GrabControl(TControl* control);

// What the screen shows where the control is: the pixels the window system
// holds for its window, once the window is exposed and has drawn itself.
// On a real display this is what the user sees; the picture is empty when
// the window never gets exposed.
std::unique_ptr<TBitmap> GrabScreen(TControl* control);

// Puts a text given in UTF-8 on the clipboard, as another program would:
// it may hold characters that windows-1251 has no form for.
void SetClipboardUtf8(const std::string& utf8);

// The control that has the keyboard focus; nil when none.
TWinControl* FocusedControl();

// Whether the user's keys and clicks reach the form's window now, or a
// modal window keeps them from it, as the toolkit tells its windows. The
// toolkit tells only changes: the first call starts listening, so a test
// asks once before the command whose windows it checks.
bool WindowTakesUserInput(TCustomForm* form);

// The size the control needs to show its whole caption in the font it is
// drawn with: the text, with a check box's or radio button's mark or a push
// button's picture and frame beside it. A label that wraps its words needs
// its width and the height of its wrapped lines. (0, 0) for a control that
// shows no caption of its own.
TPoint CaptionSizeNeeded(TControl* control);

// The hint the toolkit shows when the mouse rests on the control; empty
// when it shows none.
std::string ShownHint(TControl* control);

// How many times the menu bar of a form has been built (each build makes
// every entry of the bar anew); a change of one item's state changes that
// entry alone and does not count.
int MenuBarBuilds();

// ---- Menus as the screen shows them
//
// What the user sees of a menu is the toolkit's menu on the screen, not the
// program's items: these read and work that menu, so a test finds out
// whether an item reaches the screen at all.

// One entry of the menu on the screen: its caption without the "&" marks
// and the short-cut's text.
struct TShownMenuEntry {
  std::string Caption;
  bool Enabled = false;
  bool SubMenu = false;
};

// Which menu the screen shows on top now (a sub-menu over its parent); 0
// when none. Two answers are equal while the same menu stays shown.
std::uintptr_t ShownMenu();
// The visible entries of that menu, top down, separators left out.
std::vector<TShownMenuEntry> ShownMenuEntries();
// That menu's title without the "&" marks: a menu bar's menu is titled
// with its entry's caption. Empty when no menu shows.
std::string ShownMenuTitle();
// Picks the visible entry of that menu with the caption, with the mouse (a
// click on it) or the keyboard (the arrow keys to it, then Enter, or Right
// into a sub-menu). False when the menu shows no such enabled entry.
bool PickShownMenuEntry(const std::string& caption, bool byKeys);
// Closes every menu the screen shows, with Escape.
void CloseShownMenus();
// Clicks the entry of the form's menu bar that has the caption; false when
// the bar shows none.
bool ClickMenuBarEntry(TCustomForm* form, const std::string& caption);
// ---- The toolkit's own windows as the screen shows them
//
// The find and replace, file, colour and font dialogs are the toolkit's
// windows, not the program's controls: these read and close the one on top.

// What that window shows: its title, the texts of its labels, buttons,
// check and radio boxes and group boxes, the tool tips of its buttons and
// the column titles of its lists, without the "&" marks, in the order met,
// each once. Empty when no such window shows.
std::vector<std::string> ShownDialogTexts();
// Presses Escape on that window. False when none shows.
bool CloseShownDialog();
// What a click of the right button on the control's own scroll bar asks of
// the window system: the bar's menu, which runs until it is closed (read
// and close it from TickFromEventLoop). False when the bar does not show.
bool SimulateScrollBarContextMenu(TControl* control, bool vertical);

// Calls `tick` every few milliseconds from the toolkit's event loop, also
// from the loop a pop-up menu or a modal window runs, until it answers
// false. Returns at once.
void TickFromEventLoop(std::function<bool()> tick);

// Whether a modal window keeps the window system's input from a form: the
// toolkit tells a window each time one starts or stops doing so. The watch
// follows the form from its making on.
class TModalBlockWatch {
public:
  explicit TModalBlockWatch(TCustomForm* form);
  ~TModalBlockWatch();
  TModalBlockWatch(const TModalBlockWatch&) = delete;
  TModalBlockWatch& operator=(const TModalBlockWatch&) = delete;
  // A modal window keeps the input away now.
  bool Blocked() const;
  // How many times the form has been cut off so far.
  int TimesBlocked() const;

private:
  struct Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace qel
