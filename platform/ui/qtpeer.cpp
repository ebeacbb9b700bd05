/*
 * Ties Qt's widgets and events to the program's controls. It starts the QApplication on demand and
 * translates keys, modifiers, mouse buttons and check states between the two sides. A QtPeer
 * enters its widget, and inner widgets given to Watch, in a shared map and puts one filter on
 * them; the filter hands their events to FilterPeerEvent, while Of and ControlAt lead from a
 * widget back to its control. A shared depth count, raised by EventScope, decides whether widgets
 * and filters are deleted at once or after the running event. Neither the map nor the count is
 * locked, so all this belongs to the GUI thread.
 */
#include "platform/ui/qtpeer_p.h"

#include <QApplication>
#include <QStyle>
#include <QGuiApplication>

#include <cstdlib>
#include <unordered_map>

#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkittexts_p.h"

namespace qel {

// ---- The application ------------------------------------------------------------------------------

namespace {

// The forms go while the toolkit still stands, with what the toolkit was
// asked to delete later. The QApplication itself stays: the toolkit's own
// statics may already be gone at exit, and its destructor would reach them.
void ShutdownQt() {
  // Comes before the flush below, because destroying forms can queue further widgets for deletion,
  // and at exit no event loop is left to take them.
  Application->DestroyComponents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  // Static because QApplication keeps referring to argc and argv for as long as it lives. Qt is
  // given the program name alone, so it sees none of the program's own switches.
  static std::string programName = ParamStr(0).empty() ? std::string("qel") : ParamStr(0);
  static int argc = 1;
  static char* argv[] = {programName.data(), nullptr};
  new QApplication(argc, argv);
  detail::InstallToolkitTexts();
  // Otherwise closing the last visible window would end the event loop by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  // Registered after programName was constructed, so at exit it runs before that string is
  // destroyed.
  std::atexit(ShutdownQt);
}

int ScrollBarExtent() {
  EnsureQtApplication();
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

namespace {
bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
}  // namespace

void RaiseWindow(QWidget* window) {
  // The offscreen platform stacks nothing (and says so for every raise).
  if (window && !Offscreen()) window->raise();
}

void ActivateWindow(QWidget* window) {
  // A hidden window is left alone: this neither shows it nor remembers the request.
  if (!window || !window->isVisible()) return;
  RaiseWindow(window);
  window->activateWindow();
  // activateWindow only asks the window system, which may answer later or refuse; this makes Qt
  // treat the window as active right away.
  if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
}

// ---- Keys ---------------------------------------------------------------------------------------------

namespace {

struct KeyPair {
  int qt;
  Word vk;
};

// Searched from the top in both directions. Where rows share a virtual key, the upper one is what
// KeyToQt returns, so VK_RETURN gives Key_Return and not Key_Enter; reordering such rows changes
// that answer.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_PRINT}, {Qt::Key_Execute, VK_EXECUTE}, {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP}, {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS}, {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1}, {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Equal, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2}, {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5}, {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Shifted digits on the usual layout, so that Shift+1 is still the key 1.
constexpr KeyPair kShiftedDigits[] = {
    {Qt::Key_Exclam, VK_1}, {Qt::Key_At, VK_2}, {Qt::Key_NumberSign, VK_3},
    {Qt::Key_Dollar, VK_4}, {Qt::Key_Percent, VK_5}, {Qt::Key_AsciiCircum, VK_6},
    {Qt::Key_Ampersand, VK_7}, {Qt::Key_Asterisk, VK_8}, {Qt::Key_ParenLeft, VK_9},
    {Qt::Key_ParenRight, VK_0},
};

}  // namespace

Word KeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Checked first because Qt reports a keypad digit with the same code as the main one: keypad 7
  // becomes VK_NUMPAD7, the main 7 stays '7'. Keypad keys not handled here, such as Enter, go on
  // to the tables.
  if (modifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Word>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  // For Latin letters and digits the Qt code and the virtual key are both the ASCII code, so the
  // number passes unchanged.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Word>(qtKey);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Word>(qtKey);
  // Both sides number the function keys without gaps: F5 is VK_F1 + 4.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyPair& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  // An asterisk that reaches this point did not come from the keypad, so it is Shift+8 and gives
  // VK_8.
  for (const KeyPair& k : kShiftedDigits)
    if (k.qt == qtKey) return k.vk;
  // Letters of other layouts (Cyrillic): the key of the Latin letter is
  // unknown here; the character still arrives through KeyPress.
  return 0;
}

Word KeyOfCyrillicChar(char c) {
  // The Russian keyboard, row by row, over the keys of the Latin one.
  static const char rows[] = "йцукенгшщзхъфывапролджэячсмитьбюё";
  // Runs in step with rows, which must hold one byte for each letter: 'ф' has index 12 there, and
  // keys[12] is VK_A. A letter added to one array needs its key at the same place in the other.
  static const Word keys[] = {VK_Q, VK_W, VK_E, VK_R, VK_T, VK_Y, VK_U, VK_I, VK_O, VK_P, VK_OEM_4,
                              VK_OEM_6, VK_A, VK_S, VK_D, VK_F, VK_G, VK_H, VK_J, VK_K, VK_L, VK_OEM_1,
                              VK_OEM_7, VK_Z, VK_X, VK_C, VK_V, VK_B, VK_N, VK_M, VK_OEM_COMMA,
                              VK_OEM_PERIOD, VK_OEM_3};
  // Capitals share the key of the small letter, and rows holds only small ones.
  char lower = AnsiLowerChar(c);
  // Stops before the terminating zero of rows, which has no partner in keys; a zero character
  // therefore finds nothing and gives 0.
  for (std::size_t i = 0; i + 1 < sizeof rows; ++i)
    if (rows[i] == lower) return keys[i];
  return 0;
}

int KeyToQt(Word key) {
  if ((key >= VK_A && key <= VK_Z) || (key >= VK_0 && key <= VK_9)) return key;
  if (key >= VK_F1 && key <= VK_F24) return Qt::Key_F1 + (key - VK_F1);
  // The keypad origin is lost here, since Qt carries it in a modifier: VK_NUMPAD7 gives plain
  // Key_7.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return Qt::Key_0 + (key - VK_NUMPAD0);
  for (const KeyPair& k : kKeys)
    if (k.vk == key) return k.qt;
  return 0;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

// Mouse buttons in the set are ignored, so going through ShiftFromQt and back keeps only Shift,
// Alt and Ctrl.
Qt::KeyboardModifiers ShiftToQt(TShiftState shift) {
  Qt::KeyboardModifiers modifiers;
  if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  return modifiers;
}

TMouseButton ButtonFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Extra buttons, and no button at all, count as the left one.
    default: return mbLeft;
  }
}

Qt::MouseButton ButtonToQt(TMouseButton button) {
  switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

Qt::CheckState CheckStateToQt(TCheckBoxState state) {
  switch (state) {
    case cbChecked: return Qt::Checked;
    case cbGrayed: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

TCheckBoxState CheckStateFromQt(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

namespace detail {

// ---- Events and widget lifetimes ------------------------------------------------------------------

namespace {
// A count and not a flag, because events nest: a click that opens a modal dialog takes it from 1
// to 2 for each event of the dialog, and back at 1 the click is still running.
int eventDepth = 0;
}

EventScope::EventScope() { ++eventDepth; }
EventScope::~EventScope() { --eventDepth; }
bool InsideEvent() { return eventDepth > 0; }

void DisposeWidget(QWidget* widget) {
  if (!widget) return;
  // Qt may still be working with this widget further up the call stack, so a direct delete would
  // leave it with a dangling pointer.
  if (InsideEvent()) {
    // Hidden first, because a widget without a parent counts as a window of its own. Leaving the
    // parent keeps the parent's destruction from reaching it before its turn.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
  } else {
    delete widget;
  }
}

void GuardEvent(TControl* control, const std::function<void()>& f) noexcept {
  // Stands outside the try, so the handler's work also counts as inside the event. Exceptions stop
  // here because they must not unwind through Qt's code; one thrown by HandleException itself
  // would end the program, as the function is noexcept.
  EventScope scope;
  try {
    f();
  } catch (...) {
    Application->HandleException(control);
  }
}

// ---- Peers ------------------------------------------------------------------------------------------

namespace {

std::unordered_map<const QWidget*, QtPeer*>& PeerMap() {
  // Never freed, so peers destroyed during exit, when ShutdownQt takes the forms down, can still
  // remove their entries.
  static auto* peers = new std::unordered_map<const QWidget*, QtPeer*>();
  return *peers;
}

}  // namespace

// Defined with the controls: what the widget's events mean to the control.
bool FilterPeerEvent(QtPeer& peer, QWidget* watched, QEvent* event);

class PeerFilter : public QObject {
public:
  explicit PeerFilter(QtPeer& peer) : peer_(peer) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Makes the cast below valid; returning false lets the event go on to its receiver.
    if (!watched->isWidgetType()) return false;
    return FilterPeerEvent(peer_, static_cast<QWidget*>(watched), event);
  }

private:
  QtPeer& peer_;
};

QtPeer::QtPeer(TControl* control, QWidget* widget)
    : control_(control), widget_(widget), filter_(new PeerFilter(*this)) {
  // Entered before the filter is installed, so an event that arrives at once already finds its
  // peer through Of.
  PeerMap()[widget] = this;
  widget->installEventFilter(filter_);
  // Without tracking Qt reports mouse moves only while a button is held.
  widget->setMouseTracking(true);
}

QtPeer::~QtPeer() {
  // Inner widgets are released before the main one, since deleting a widget deletes its children
  // too.
  for (auto& inner : watched_) {
    if (!inner) continue;
    inner->removeEventFilter(filter_);
    // Cuts every connection from the widget's signals, so nothing it emits from here on reaches
    // the control.
    QObject::disconnect(inner, nullptr, nullptr, nullptr);
    PeerMap().erase(inner.data());
  }
  if (widget_) {
    widget_->removeEventFilter(filter_);
    QObject::disconnect(widget_, nullptr, nullptr, nullptr);
    PeerMap().erase(widget_.data());
    // Comes last, because outside an event this deletes the widget on the spot and the steps above
    // need it alive.
    DisposeWidget(widget_.data());
  }
  // The filter may be the one handling the event that freed the control.
  if (InsideEvent()) filter_->deleteLater();
  else delete filter_;
}

void QtPeer::Watch(QWidget* inner) {
  // A widget already in the map is skipped, the peer's own or another's, so repeated calls do not
  // install the filter twice and a widget keeps its first peer.
  if (!inner || PeerMap().count(inner)) return;
  watched_.emplace_back(inner);
  PeerMap()[inner] = this;
  inner->installEventFilter(filter_);
  inner->setMouseTracking(true);
}

QtPeer* QtPeer::Of(const QWidget* widget) {
  // Looks up this exact widget and no parent; find is used so that a question about an unknown
  // widget adds no entry.
  auto it = PeerMap().find(widget);
  return it == PeerMap().end() ? nullptr : it->second;
}

TControl* QtPeer::ControlAt(QWidget* widget) {
  // Climbs to the nearest ancestor with a peer, so a part of a composite widget that nobody
  // watches still leads to its control.
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (QtPeer* peer = Of(w)) return peer->Control();
  return nullptr;
}

PeerUpdate::PeerUpdate(const TControl* control) : peer_(control ? control->Peer() : nullptr) {
  // Counted, so scopes for one control may nest and the mark goes with the outermost. A null
  // control or one without a peer makes the scope do nothing; otherwise the peer must outlive it,
  // as the destructor writes to it.
  if (peer_) ++peer_->updating;
}

PeerUpdate::~PeerUpdate() {
  if (peer_) --peer_->updating;
}

}  // namespace detail
}  // namespace qel
