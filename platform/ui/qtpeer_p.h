// The Qt side of the GUI layer's controls: the widget behind each windowed
// control (its peer), keys and mouse buttons, menus and the activation of
// windows. Private: only platform/ui/*.cpp include this header.
#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QMenu;
class QMenuBar;
class QScrollBar;

#include <functional>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/qtdraw_p.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// ---- Windows and menus ---------------------------------------------------------------

// The width of a vertical scroll bar (the height of a horizontal one) in the
// style in use.
int ScrollBarExtent();
// Brings a window to the front and makes it the active one at once (the
// library activates a form synchronously when it shows it).
void ActivateWindow(QWidget* window);
void RaiseWindow(QWidget* window);

// Builds the menu bar of a form's main menu; what the bar held before is
// freed.
void BuildMenuBar(TMainMenu* menu, QMenuBar* bar);
// Shows the item's state on its entry of the bar; false when the bar has no
// entry for it (then the bar must be built again).
bool ShowMenuBarItem(TMainMenu* menu, QMenuBar* bar, TMenuItem* item);
// Fills a menu bar, or a menu, with the items of a menu item (hidden items
// with hidden entries).
void FillMenuBar(QMenuBar* bar, TMenuItem* root, TCustomImageList* images);
void FillMenu(QMenu* menu, TMenuItem* root, TCustomImageList* images);

// ---- Keys, mouse buttons, check boxes -------------------------------------------------

// The library's key code of a Qt key; 0 for keys it has no code for.
Word KeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The key of a character on the keyboard's Russian layout (the library's key
// codes name the physical keys: "й" is on the key Q); 0 for other characters.
Word KeyOfCyrillicChar(char c);
int KeyToQt(Word key);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});
Qt::KeyboardModifiers ShiftToQt(TShiftState shift);
TMouseButton ButtonFromQt(Qt::MouseButton button);
Qt::MouseButton ButtonToQt(TMouseButton button);
Qt::CheckState CheckStateToQt(TCheckBoxState state);
TCheckBoxState CheckStateFromQt(Qt::CheckState state);

namespace detail {

// ---- Peers ---------------------------------------------------------------------------

class PeerFilter;

// Events of the toolkit come into the program one at a time; while one is
// being handled, widgets that the program frees are deleted only once the
// toolkit is done with them.
struct EventScope {
  EventScope();
  ~EventScope();
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};
bool InsideEvent();
// Deletes the widget now, or once the event being handled is over.
void DisposeWidget(QWidget* widget);

// Runs f as the handler of a toolkit event of the control: an exception
// goes to Application->HandleException.
void GuardEvent(TControl* control, const std::function<void()>& f) noexcept;

// A control's widget. The widget's events reach the control through an event
// filter (also on inner widgets that Watch names, such as a scroll area's
// viewport), so the widget classes stay the toolkit's own.
class QtPeer {
public:
  QtPeer(TControl* control, QWidget* widget);
  virtual ~QtPeer();
  QtPeer(const QtPeer&) = delete;
  QtPeer& operator=(const QtPeer&) = delete;

  TControl* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }
  // Where the children's widgets live (the widget itself unless set).
  QWidget* Container() const { return container_ ? container_ : widget_.data(); }
  void SetContainer(QWidget* container) { container_ = container; }
  // Events of an inner widget count as the control's (coordinates are
  // taken relative to the main widget).
  void Watch(QWidget* inner);
  // The peer whose widget (or watched inner widget) this is; nil for others.
  static QtPeer* Of(const QWidget* widget);
  // The control of the widget or of its nearest ancestor with a peer.
  static TControl* ControlAt(QWidget* widget);

  // The widget the control paints itself (TGraphicControl, TCustomControl,
  // a form's client area); nil when the toolkit paints it.
  QWidget* paintWidget = nullptr;
  // Events that a kind of control handles beyond what every control does
  // (forms: closing, activation, resizing by the user); true takes the event.
  std::function<bool(QWidget* watched, QEvent* event)> extraFilter;
  // The scroll bars of a scrolling container and a form's menu bar, when
  // it has them (children of the peer's widgets).
  QPointer<QScrollBar> horzScrollBar;
  QPointer<QScrollBar> vertScrollBar;
  QPointer<QMenuBar> menuBar;
  // Set while the program changes the widget itself, so that its signals
  // are not taken for the user's doing.
  int updating = 0;

private:
  TControl* control_;
  QPointer<QWidget> widget_;
  QWidget* container_ = nullptr;
  PeerFilter* filter_;
  std::vector<QPointer<QWidget>> watched_;
};

// The widget of a control's peer, cast to its class; nil without a peer.
template <class W>
W* WidgetOf(const TControl* control) {
  QtPeer* peer = control ? control->Peer() : nullptr;
  return peer ? static_cast<W*>(peer->Widget()) : nullptr;
}

// Blocks the peer's signals while the program changes its widget.
class PeerUpdate {
public:
  explicit PeerUpdate(const TControl* control);
  ~PeerUpdate();
  PeerUpdate(const PeerUpdate&) = delete;
  PeerUpdate& operator=(const PeerUpdate&) = delete;

private:
  QtPeer* peer_;
};

}  // namespace detail
}  // namespace qel
