// Window messages: numbers as the class library numbers them, handlers
// registered per class, synchronous sending through a control's Perform and
// posting through the toolkit's event loop.
//
// A class handles a message with a member function registered in its unit:
//
//   void TMainForm::AMOpenTree(TMessage& message) { ... }
//   QEL_MESSAGES(TMainForm) {
//     m.Handle<&TMainForm::AMOpenTree>(AM_OPENTREE);
//   }
//
// Dispatching looks for the message's handler in the object's class, then in
// its ancestors; a handler reaches the one it replaces with
// InheritedMessage<TMainForm>(this, message), which falls back to the
// control's DefaultHandler when no ancestor handles the message.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/classes/object.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TControl;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// A key message as the form's shortcut handling sees it.
struct TWMKey {
  Cardinal Msg = 0;
  Word CharCode = 0;
  LPARAM KeyData = 0;  // the shift state's bits
  LRESULT Result = 0;
};

// ---- Numbers -------------------------------------------------------------------------

constexpr Cardinal WM_NULL = 0x0000;
constexpr Cardinal WM_CLOSE = 0x0010;
constexpr Cardinal WM_SETFOCUS = 0x0007;
constexpr Cardinal WM_KILLFOCUS = 0x0008;
constexpr Cardinal WM_PAINT = 0x000F;
constexpr Cardinal WM_GETDLGCODE = 0x0087;
constexpr Cardinal WM_KEYDOWN = 0x0100;
constexpr Cardinal WM_KEYUP = 0x0101;
constexpr Cardinal WM_CHAR = 0x0102;
constexpr Cardinal WM_SYSKEYDOWN = 0x0104;
constexpr Cardinal WM_SYSCOMMAND = 0x0112;
constexpr Cardinal WM_TIMER = 0x0113;
constexpr Cardinal WM_HSCROLL = 0x0114;
constexpr Cardinal WM_VSCROLL = 0x0115;
constexpr Cardinal WM_MOUSEMOVE = 0x0200;
constexpr Cardinal WM_LBUTTONDOWN = 0x0201;
constexpr Cardinal WM_LBUTTONUP = 0x0202;
constexpr Cardinal WM_USER = 0x0400;

// System commands of WM_SYSCOMMAND.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Scroll codes of WM_HSCROLL and WM_VSCROLL (the code travels in WParam; a
// thumb position, which may exceed 16 bits, in LParam).
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_RIGHT = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// Answers to WM_GETDLGCODE: the keys a control takes itself rather than
// leaving them to the form's dialog handling.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Control messages.
constexpr Cardinal CM_BASE = 0xB000;
constexpr Cardinal CM_ACTIVATE = CM_BASE + 0;
constexpr Cardinal CM_DEACTIVATE = CM_BASE + 1;
constexpr Cardinal CM_GOTFOCUS = CM_BASE + 2;
constexpr Cardinal CM_LOSTFOCUS = CM_BASE + 3;
constexpr Cardinal CM_CANCELMODE = CM_BASE + 4;
constexpr Cardinal CM_DIALOGKEY = CM_BASE + 5;
constexpr Cardinal CM_DIALOGCHAR = CM_BASE + 6;
constexpr Cardinal CM_FOCUSCHANGED = CM_BASE + 7;
constexpr Cardinal CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr Cardinal CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr Cardinal CM_HITTEST = CM_BASE + 10;
constexpr Cardinal CM_VISIBLECHANGED = CM_BASE + 11;
constexpr Cardinal CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr Cardinal CM_COLORCHANGED = CM_BASE + 13;
constexpr Cardinal CM_FONTCHANGED = CM_BASE + 14;
constexpr Cardinal CM_CURSORCHANGED = CM_BASE + 15;
constexpr Cardinal CM_TEXTCHANGED = CM_BASE + 18;
constexpr Cardinal CM_MOUSEENTER = CM_BASE + 19;
constexpr Cardinal CM_MOUSELEAVE = CM_BASE + 20;
constexpr Cardinal CM_MENUCHANGED = CM_BASE + 21;
constexpr Cardinal CM_BUTTONPRESSED = CM_BASE + 24;
constexpr Cardinal CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr Cardinal CM_ENTER = CM_BASE + 26;
constexpr Cardinal CM_EXIT = CM_BASE + 27;
constexpr Cardinal CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr Cardinal CM_RELEASE = CM_BASE + 33;
constexpr Cardinal CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr Cardinal CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr Cardinal CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr Cardinal CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr Cardinal CM_CHILDKEY = CM_BASE + 46;
constexpr Cardinal CM_CONTROLCHANGE = CM_BASE + 54;

// ---- Handlers --------------------------------------------------------------------------

using TMessageHandler = void (*)(TObject* self, TMessage& message);

// Registers the handler of a message for a class (a second registration for
// the same class and message replaces the first).
void RegisterMessageHandler(TClass cls, Cardinal msg, TMessageHandler handler);
// The handler of the class or its nearest ancestor; nil when none.
TMessageHandler FindMessageHandler(TClass cls, Cardinal msg);
// Runs the handler of the object's class (or an ancestor's); false when no
// class handles the message.
bool DispatchMessageTo(TObject* self, TMessage& message);

template <class C>
class TMessageMap {
public:
  template <auto M>
  void Handle(Cardinal msg) {
    static_assert(std::is_invocable_v<decltype(M), C*, TMessage&>,
                  "a message handler is void (C::*)(TMessage&)");
    RegisterMessageHandler(C::StaticClass(), msg, [](TObject* self, TMessage& message) {
      (static_cast<C*>(self)->*M)(message);
    });
  }
};

// Declares the message handlers of a class; the body registers them on `m`.
#define QEL_MESSAGES(Name)                                                            \
  static void QelMessageMap_##Name(::qel::TMessageMap<Name>& m);                      \
  [[maybe_unused]] static const bool qelMessageMapRegistered_##Name = [] {            \
    ::qel::TMessageMap<Name> map;                                                     \
    QelMessageMap_##Name(map);                                                        \
    return true;                                                                      \
  }();                                                                                \
  static void QelMessageMap_##Name([[maybe_unused]] ::qel::TMessageMap<Name>& m)

// The handler that a class's own handler replaces: the nearest ancestor's,
// else the control's DefaultHandler.
void InheritedMessageOf(TClass handlerClass, TObject* self, TMessage& message);
template <class C>
void InheritedMessage(C* self, TMessage& message) {
  InheritedMessageOf(C::StaticClass(), self, message);
}

// ---- Posted messages --------------------------------------------------------------------

// Queues the message for the control; it is performed when the event loop
// comes to it, after the events queued before it. Messages of a control that
// is freed meanwhile are dropped.
void PostMessage(TControl* control, Cardinal msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Whether a message with that number is waiting for the control.
bool IsMessageWaiting(const TControl* control, Cardinal msg);
// Drops the waiting messages with that number (all numbers: 0); how many.
int RemovePostedMessages(const TControl* control, Cardinal msg = 0);
// How many messages wait for any control (tests and diagnostics).
int PostedMessageCount();

}  // namespace qel
