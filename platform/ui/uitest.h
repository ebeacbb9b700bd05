// Input as the user gives it, and pictures of what controls show: for tests
// (on the offscreen platform) and scripted demonstrations. The events go
// through the toolkit exactly as the user's would, so a simulated click
// reaches OnMouseDown, the widget itself, Click and OnMouseUp in the order
// a real one does.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace qel {

// Mouse at client coordinates of the control (its peer is made when
// needed). A click without coordinates hits the middle of the control.
void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y);
void SimulateMouseMove(TControl* control, TShiftState shift, Integer x, Integer y);
void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y);
void SimulateClick(TControl* control);
void SimulateClick(TControl* control, Integer x, Integer y, TMouseButton button = mbLeft);
void SimulateDblClick(TControl* control, Integer x, Integer y);
void SimulateMouseWheel(TControl* control, Integer wheelDelta, TShiftState shift = {});

// The thumb of the control's own scroll bar (a grid's) pressed, dragged to
// where the bar's position `position` puts it, and released, as the user
// drags it. False when the control shows no such bar.
bool SimulateThumbDrag(TControl* control, bool vertical, int position);

// A key pressed and released on the control that has the focus (or on the
// given control); `character` is what the key types (0: nothing).
void SimulateKey(Word key, TShiftState shift = {}, char character = 0, TControl* target = nullptr);
// Types the text on the focused control (or the given one), character by
// character.
void SimulateText(const std::string& text, TControl* target = nullptr);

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

// How many times the menu bar of a form has been built (each build makes
// every entry of the bar anew); a change of one item's state changes that
// entry alone and does not count.
int MenuBarBuilds();

}  // namespace qel
