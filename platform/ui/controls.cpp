/*
 * Joins the control classes to Qt in both directions. Input enters through FilterPeerEvent, which
 * hands a widget's event to PeerEvents; that runs the control's own methods under GuardEvent, and
 * the filter then checks that the control and its peer still exist. Going outward, setters such as
 * SetColor store the value and send a CM_ message through Perform, whose handler updates the
 * widget if there is one, so a control works before it has a window and InitializePeer replays the
 * stored state later. TWinControl adds two child lists, layout, tab order and focus on top of
 * this. A single static DragState holds the one drag that can be in progress.
 */
#include "platform/ui/controls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

// ---- Named integer types and helpers --------------------------------------------------------------

namespace {
constexpr TOrdinalTypeInfo typeShortCut(tkInteger, "TShortCut", TOrdType::UWord, 0, 65535);
// The lower limit is -1 because TabOrder answers -1 for a control that has no parent or is missing
// from its parent's list.
constexpr TOrdinalTypeInfo typeTabOrder(tkInteger, "TTabOrder", TOrdType::SWord, -1, 32767);
constexpr TOrdinalTypeInfo typeModalResult(tkInteger, "TModalResult", TOrdType::SLong, INT32_MIN, INT32_MAX);
constexpr TOrdinalTypeInfo typeImageIndex(tkInteger, "TImageIndex", TOrdType::SLong, INT32_MIN, INT32_MAX);
constexpr TPlainTypeInfo typeCaption(tkAString, "TCaption");

constexpr char kCannotFocus[] = "Cannot focus a disabled or invisible window";
}  // namespace

const TTypeInfo* ShortCutTypeInfo() { return &typeShortCut; }
const TTypeInfo* TabOrderTypeInfo() { return &typeTabOrder; }
const TTypeInfo* ModalResultTypeInfo() { return &typeModalResult; }
const TTypeInfo* ImageIndexTypeInfo() { return &typeImageIndex; }
const TTypeInfo* CaptionTypeInfo() { return &typeCaption; }

// Packs the key code into the low byte and adds one flag for each of the three modifiers.
// ShortCutToKey reads the code back from that byte alone, so a code above 255 could not survive
// the round trip and gives scNone.
TShortCut ShortCut(Word key, TShiftState shift) {
  if (key & 0xFF00) return scNone;
  TShortCut result = key;
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

// The reverse of ShortCut. Both outputs are overwritten, so nothing the caller had in them
// remains, and bits other than the low byte and the three modifier flags are dropped.
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = {};
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

LPARAM ShiftToKeyData(TShiftState shift) { return static_cast<LPARAM>(shift.Bits()); }

// ShiftToKeyData packs the whole set, mouse buttons included. The intersection here lets only
// Shift, Alt and Ctrl through, so a comparison of the result is not upset by a button that was
// held.
TShiftState KeyDataToShiftState(LPARAM keyData) {
  return TShiftState::FromBits(static_cast<std::uint64_t>(keyData)) * TShiftState{ssShift, ssAlt, ssCtrl};
}

// The part before the first bar: "Open|Opens a file" gives "Open". A hint without a bar serves as
// both the short and the long one, and a hint that begins with a bar has an empty short part.
std::string GetShortHint(const std::string& hint) {
  std::size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// Everything after the first bar, so later bars stay in the text. "Open|" gives an empty long
// hint, while "Open" gives "Open".
std::string GetLongHint(const std::string& hint) {
  std::size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Climbs to the topmost ancestor and answers only if that is a form. A form placed inside another
// control is therefore passed over for the outer one, and a parentless form gives itself. Null in
// gives null out, as does a tree whose root is some other control.
TCustomForm* GetParentForm(const TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  auto* form = dynamic_cast<const TCustomForm*>(control);
  return const_cast<TCustomForm*>(form);
}

// Unlike GetParentForm this accepts any windowed root. The result is null for a graphic control
// without a parent, since that is no TWinControl.
TWinControl* GetTopParent(const TControl* control) {
  if (!control) return nullptr;
  while (control->Parent()) control = control->Parent();
  return const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(control));
}

QEL_RTTI(TDragObject) {}

// ---- Drag and drop ---------------------------------------------------------------------------------

namespace {

// The drag in progress, or none when source is null. BeginDrag fills it in, which only arms the
// drag; it counts as started once the mouse has gone far enough or the caller asked for an
// immediate start. The pointers own nothing, and BeforeDestruction clears those to a control that
// goes away.
struct DragState {
  TControl* source = nullptr;
  TDragObject* object = nullptr;  // from OnStartDrag; not owned
  bool started = false;
  // How far the mouse has to go along either axis, in screen pixels, before an armed drag starts.
  // BeginDrag replaces this with its own argument, or with Qt's distance when that is negative.
  Integer threshold = 5;
  TPoint startPos;  // screen
  TControl* target = nullptr;
  // The answer of the target's latest DragOver. It picks the cursor, and DragFinish drops nothing
  // while it is false.
  bool accepted = false;
  TPoint lastPos;  // screen
};

DragState& Drag() {
  static DragState state;
  return state;
}

// What the drag handlers get as their source: the object that OnStartDrag supplied, or else the
// dragged control itself.
TObject* DragSourceObject() {
  DragState& d = Drag();
  return d.object ? static_cast<TObject*>(d.object) : d.source;
}

// The control under a screen point, searched from the forms down.
TControl* FindDragTarget(const TPoint& screenPos) {
  // Goes from the last form to the first and stops at the first one on view whose client area
  // holds the point, even if no child lies there; the form itself is then the target. Forms
  // without a handle are skipped, as they have nothing on the screen.
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->Forms(i);
    if (!form->Visible() || !form->HandleAllocated()) continue;
    TPoint p = form->ScreenToClient(screenPos);
    if (!form->ClientRect().Contains(p)) continue;
    TControl* result = form;
    TWinControl* container = form;
    for (;;) {
      // Disabled controls are not considered, so over a disabled button the target is the
      // container that holds it.
      TControl* child = container->ControlAtPos(p, false, true);
      if (!child) break;
      result = child;
      // The point moves into the child's coordinates before the search goes a level deeper. With
      // the point at (120, 80) and a child at (100, 50), the next level looks at (20, 30).
      p = {p.X - child->Left(), p.Y - child->Top()};
      auto* wc = dynamic_cast<TWinControl*>(child);
      if (!wc) break;
      container = wc;
    }
    return result;
  }
  return nullptr;
}

}  // namespace

TControl* DragSource() { return Drag().source; }

TPoint GetCursorPos() {
  const QPoint at = QCursor::pos();
  return {at.x(), at.y()};
}

void SetCursorPos(const TPoint& screenPoint) { QCursor::setPos(screenPoint.X, screenPoint.Y); }

// ---- The peer's events ------------------------------------------------------------------------------

namespace detail {

struct PeerEvents {
  // One step of a started drag. Crossing from one control to another sends dsDragLeave to the old
  // and dsDragEnter to the new; staying on the same one sends dsDragMove. With no target under the
  // mouse nobody is asked and the cursor shows that a drop is impossible.
  static void DragMoveTo(const TPoint& screenPos) {
    DragState& d = Drag();
    d.lastPos = screenPos;
    TControl* target = FindDragTarget(screenPos);
    TObject* source = DragSourceObject();
    if (target != d.target) {
      // A handler may have freed the old target since the last move, so it is told of the leave
      // only if it still exists. Its answer goes to a throwaway variable, as leaving cannot accept
      // a drop.
      if (d.target && IsLiveObject(d.target)) {
        TPoint p = d.target->ScreenToClient(screenPos);
        bool ignored = false;
        d.target->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
      }
      d.target = target;
      // Cleared before the new target is asked, so that the consent of the previous control does
      // not carry over to this one or to an empty spot.
      d.accepted = false;
      if (target) {
        TPoint p = target->ScreenToClient(screenPos);
        target->DragOver(source, p.X, p.Y, dsDragEnter, d.accepted);
      }
    } else if (target) {
      TPoint p = target->ScreenToClient(screenPos);
      d.accepted = false;
      target->DragOver(source, p.X, p.Y, dsDragMove, d.accepted);
    }
    TCursor cursor = d.accepted ? d.source->DragCursor() : crNoDrop;
    // Qt keeps override cursors on a stack. Only the first step pushes one and later steps replace
    // it, because DragFinish takes off just one; a push at each move would leave the drag cursor
    // behind.
    if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(QCursor(ToQtCursor(cursor)));
    else QApplication::setOverrideCursor(QCursor(ToQtCursor(cursor)));
  }

  // Ends the drag, with or without a drop. Everything needed is copied to locals and the shared
  // state is reset before any handler runs, so a handler may start a new drag, and a nested
  // EndDrag finds nothing to end.
  static void DragFinish(bool drop) {
    DragState& d = Drag();
    if (!d.source) return;
    TControl* source = d.source;
    TObject* sourceObject = DragSourceObject();
    // A drop needs all of these: the drag really started, the caller wants a drop, the target's
    // last answer was yes, and the target still exists. If one fails, target is null and OnEndDrag
    // receives that null as the sign of a cancelled drag.
    TControl* target = d.started && drop && d.accepted && d.target && IsLiveObject(d.target) ? d.target : nullptr;
    TPoint pos = d.lastPos;
    bool started = d.started;
    d = DragState{};
    if (started && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // The grab is released only if this widget holds it. BeginDrag does not always take one, and
    // by now another widget may have the mouse.
    if (QWidget* w = source->Peer() ? source->Peer()->Widget() : nullptr)
      if (QWidget::mouseGrabber() == w) w->releaseMouse();
    // An armed drag that never passed the threshold was just a press and release, so neither
    // DragDrop nor OnEndDrag is raised for it.
    if (!started) return;
    TPoint targetPos;
    if (target) {
      targetPos = target->ScreenToClient(pos);
      target->DragDrop(sourceObject, targetPos.X, targetPos.Y);
    }
    // The drop handler may have freed the source, a list item's control being moved for instance,
    // so it is checked again before the last event.
    if (IsLiveObject(source)) source->DoEndDrag(target, targetPos.X, targetPos.Y);
  }

  // Brings a position from whichever widget received the event into the container's coordinates,
  // going through global ones. Handlers thus get the same client coordinates whether the mouse was
  // over the container or a widget inside or around it.
  static TPoint LocalPos(QtPeer& peer, QWidget* watched, const QPointF& pos) {
    QPoint p = pos.toPoint();
    if (watched != peer.Container()) p = peer.Container()->mapFromGlobal(watched->mapToGlobal(p));
    return {p.x(), p.y()};
  }

  static TPoint ScreenPos(QWidget* watched, const QPointF& pos) {
    QPoint p = watched->mapToGlobal(pos.toPoint());
    return {p.x(), p.y()};
  }

  // Fills the background if the control wants it, then lends the event's painter to the control's
  // canvas while PaintControl runs. The painter is a local of this call, so EndLend has to come
  // before the return or the canvas would keep a dead painter. A control without a canvas gets
  // only its background.
  static void Paint(TControl* control, QWidget* widget, QPaintEvent* event) {
    QPainter painter(widget);
    if (control->PaintsBackground()) painter.fillRect(event->rect(), ToQColor(control->Color()));
    TCanvas* canvas = control->PaintCanvas();
    if (!canvas) return;
    canvas->Painter()->Lend(&painter, event->rect(), widget->rect());
    GuardEvent(control, [control] { control->PaintControl(); });
    canvas->Painter()->EndLend();
  }

  static void MousePress(TControl* control, QtPeer& peer, QWidget* watched, QMouseEvent* e, bool doubleClick) {
    // A click while Alt is down means that Alt was used as a modifier, so letting it go must not
    // select the menu bar.
    loneMenuKey = false;
    TMouseButton button = ButtonFromQt(e->button());
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    if (doubleClick) shift.Include(ssDouble);
    TPoint p = LocalPos(peer, watched, e->position());
    GuardEvent(control, [&] {
      if (button == mbLeft) {
        if (doubleClick) {
          // The second press of a double click drops the pending click, so its release raises no
          // further Click after DblClick.
          control->controlState_.Exclude(csClicked);
          if (control->controlStyle_.Contains(csDoubleClicks)) control->DblClick();
        } else {
          // Only notes that a click may follow. MouseRelease turns the note into Click if the
          // button is let go over the control.
          if (control->ClicksFromMouse() && control->controlStyle_.Contains(csClickEvents))
            control->controlState_.Include(csClicked);
          // With false the drag is only armed; it starts in MouseMove once the threshold is
          // reached.
          if (control->DragMode() == dmAutomatic) control->BeginDrag(false);
        }
      }
      // DblClick or OnStartDrag may have freed the control, hence the check before it is used
      // again.
      if (IsLiveObject(control)) control->MouseDown(button, shift, p.X, p.Y);
    });
  }

  // While a drag of this control is armed but not started, moves still reach MouseMove as usual.
  // From the step that passes the threshold on, they go to the drag alone.
  static void MouseMove(TControl* control, QtPeer& peer, QWidget* watched, QMouseEvent* e) {
    DragState& d = Drag();
    if (d.source == control) {
      TPoint screen = ScreenPos(watched, e->position());
      // Either axis suffices, and reaching the distance counts. With a start at (100, 100) and a
      // threshold of 5, (104, 104) does not start the drag but (105, 100) does.
      if (!d.started && (std::abs(screen.X - d.startPos.X) >= d.threshold ||
                         std::abs(screen.Y - d.startPos.Y) >= d.threshold))
        d.started = true;
      if (d.started) {
        GuardEvent(control, [&] { PeerEvents::DragMoveTo(screen); });
        return;
      }
    }
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    TPoint p = LocalPos(peer, watched, e->position());
    GuardEvent(control, [&] { control->MouseMove(shift, p.X, p.Y); });
  }

  static void MouseRelease(TControl* control, QtPeer& peer, QWidget* watched, QMouseEvent* e) {
    DragState& d = Drag();
    // A release that belongs to a drag ends it with a drop and raises neither Click nor MouseUp.
    if (d.source == control) {
      d.lastPos = ScreenPos(watched, e->position());
      GuardEvent(control, [] { PeerEvents::DragFinish(true); });
      return;
    }
    TMouseButton button = ButtonFromQt(e->button());
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    TPoint p = LocalPos(peer, watched, e->position());
    GuardEvent(control, [&] {
      if (button == mbLeft && control->controlState_.Contains(csClicked)) {
        // The note is cleared whether or not the click goes through. Click follows only if the
        // button came up inside the client area, so the user can back out by moving off the
        // control; it comes before MouseUp and may free the control.
        control->controlState_.Exclude(csClicked);
        if (control->ClientRect().Contains(p)) control->Click();
      }
      if (IsLiveObject(control)) control->MouseUp(button, shift, p.X, p.Y);
    });
  }

  // Passes on the vertical turn only. When the handler does not take it, false goes back to the
  // filter and the widget scrolls in its own way.
  static bool Wheel(TControl* control, QWheelEvent* e) {
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    QPoint global = e->globalPosition().toPoint();
    bool handled = false;
    GuardEvent(control, [&] {
      handled = control->DoMouseWheel(shift, e->angleDelta().y(), {global.x(), global.y()});
    });
    return handled;
  }

  static bool ContextMenu(TControl* control, QtPeer& peer, QWidget* watched, QContextMenuEvent* e) {
    TPoint p = LocalPos(peer, watched, e->pos());
    bool handled = false;
    GuardEvent(control, [&] { control->DoContextPopup(p, handled); });
    return handled;
  }

  // The keyboard: shortcuts, dialog keys, KeyDown (with KeyPreview), then
  // the character through KeyPress; F10 that nothing took selects the
  // form's menu bar. True when the key was taken.
  static bool KeyDown(TWinControl* control, Word key, TShiftState shift) {
    bool taken = false;
    QWidget* const focusBefore = QApplication::focusWidget();
    // Alt selects the menu bar when it is let go with no key or click
    // between: Alt+F4, Alt+Home and Alt with the mouse stay what they are.
    loneMenuKey = key == VK_MENU && !shift.Contains(ssShift) && !shift.Contains(ssCtrl);
    GuardEvent(control, [&] {
      if (Drag().source && key == VK_ESCAPE) {
        control->EndDrag(false);
        taken = true;
        return;
      }
      TCustomForm* form = GetParentForm(control);
      TWMKey message{WM_KEYDOWN, key, ShiftToKeyData(shift), 0};
      if (form && form->IsShortCut(message)) {
        taken = true;
        return;
      }
      // Asked separately when the key belongs to a form other than the main one, so that the
      // application's shortcuts also work from secondary windows.
      if (form != Application->MainForm() && Application->IsShortCut(message)) {
        taken = true;
        return;
      }
      // A shortcut can close the form it was pressed in. The key then counts as taken, since there
      // is no control left to receive it.
      if (!IsLiveObject(control)) {
        taken = true;
        return;
      }
      // The bit with which a control claims this sort of key for itself; zero for ordinary keys,
      // which skip the dialog step. Tab goes to the form as a dialog key unless the control
      // answers CM_WANTSPECIALKEY with nonzero or its dialog code contains DLGC_WANTTAB. In those
      // cases it goes on to KeyDown like a letter.
      LRESULT mask = 0;
      switch (key) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
      }
      if (mask && form && control->Perform(CM_WANTSPECIALKEY, key, 0) == 0 &&
          (control->Perform(WM_GETDLGCODE, 0, 0) & mask) == 0 &&
          form->Perform(CM_DIALOGKEY, key, ShiftToKeyData(shift)) != 0) {
        taken = true;
        return;
      }
      if (!IsLiveObject(control)) {
        taken = true;
        return;
      }
      // Handlers take the key by reference and may change it or set it to 0. The F10 test below
      // looks at what they left, so a handler that swallowed F10 also keeps the menu bar from
      // being selected.
      Word k = key;
      taken = control->DoKeyDown(k, shift);
      if (!taken && k == VK_F10 && IsPlainKey(shift) && form && IsLiveObject(form)) taken = form->SelectMenuBar();
    });
    ShowKeyboardFocus(focusBefore);
    return taken;
  }

  // A key that moved the focus (Tab, a dialog's Enter or arrows) lets the
  // window show where it went, as the toolkit's own Tab does: the style
  // frames the focused control only in a window whose focus the keyboard
  // moved.
  static void ShowKeyboardFocus(const QWidget* before) {
    QWidget* now = QApplication::focusWidget();
    // The old pointer is only compared and never followed, because the key's handlers may have
    // destroyed that widget.
    if (!now || now == before) return;
    now->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    now->update();
  }

  static bool KeyPress(TWinControl* control, char& c) {
    bool taken = false;
    GuardEvent(control, [&] { taken = control->DoKeyPress(c); });
    return taken;
  }

  static bool KeyUp(TWinControl* control, Word key, TShiftState shift) {
    // Read before it is cleared: the note is good for one release, whichever key comes up. The
    // menu bar is selected only after the KeyUp handlers have declined the key.
    const bool selectsMenuBar = key == VK_MENU && loneMenuKey;
    loneMenuKey = false;
    bool taken = false;
    GuardEvent(control, [&] {
      Word k = key;
      taken = control->DoKeyUp(k, shift);
      if (taken || !selectsMenuBar || !IsLiveObject(control)) return;
      if (TCustomForm* form = GetParentForm(control)) taken = form->SelectMenuBar();
    });
    return taken;
  }

  // No modifier held (Alt, Ctrl or Shift) and no button.
  static bool IsPlainKey(TShiftState shift) {
    return !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
  }

  // Alt went down, and no other key or click came since.
  static inline bool loneMenuKey = false;

  // The form keeps track of which control has the focus, so it is told and takes it from there.
  // Only a control outside a form gets DoEnter directly.
  static void FocusIn(TControl* control) {
    auto* wc = dynamic_cast<TWinControl*>(control);
    if (!wc) return;
    GuardEvent(control, [wc] {
      if (TCustomForm* form = GetParentForm(wc)) {
        if (!form->IsDestroying()) form->SetFocusedControl(wc);
      } else {
        wc->DoEnter();
      }
    });
  }
};

namespace {
// Set while a key event is being given to the widget by hand. FilterPeerEvent lets everything pass
// while it is set, so the control does not see the same key twice.
bool forwardingKey = false;

// A paste into a text widget whose clipboard text holds characters that
// windows-1251 has no form for: the rest goes in as the widget's own paste
// would put it, and the user is told what was left out. False when the
// text fits whole (the widget pastes it itself) or the widget takes none.
bool PasteKeepingCp1251(QWidget* widget) {
  auto* line = qobject_cast<QLineEdit*>(widget);
  auto* memo = qobject_cast<QPlainTextEdit*>(widget);
  // Goes on only with a writable line edit or text edit; a widget of another kind makes both casts
  // null and ends here.
  if ((!line || line->isReadOnly()) && (!memo || memo->isReadOnly())) return false;
  const QString text = QGuiApplication::clipboard()->text();
  if (FitsCp1251(text)) return false;
  // The text goes in first: the box that tells what was left out takes the
  // focus, and an editor may close when it loses it.
  std::vector<char32_t> leftOut;
  const std::string kept = FromQStringLeavingOut(text, leftOut);
  // Nothing left of the text: the selection stays as it is.
  if (!kept.empty()) {
    // Both insert calls replace the selected text, as a normal paste does.
    if (line) line->insert(ToQString(kept));
    else memo->insertPlainText(ToQString(kept));
  }
  TellLeftOutOfPaste(leftOut, kept);
  return true;
}

// Runs the widget's own handling of the event, without the filters (ours
// ran already), and keeps the event from going on to the parent widgets.
bool DeliverToWidget(QWidget* watched, QEvent* event) {
  // QWidget::event is protected while QObject::event is public, so the call goes through the base
  // type; being virtual, it still reaches the widget's own override. Calling it directly bypasses
  // the event filters.
  static_cast<QObject*>(watched)->event(event);
  event->accept();
  return true;
}
}  // namespace

// The one gate for events of a control's widgets. True keeps Qt from delivering the event to the
// widget, which is also the answer when a handler freed the control or replaced its peer, as the
// widget may then be on its way out. False lets the widget act on it after the control has seen
// it.
bool FilterPeerEvent(QtPeer& peer, QWidget* watched, QEvent* event) {
  TControl* control = peer.Control();
  if (!control || control->IsDestroying() || forwardingKey) return false;
  EventScope scope;
  if (peer.extraFilter && peer.extraFilter(watched, event)) return true;
  // The extra filter runs foreign code, so control and peer are checked before either is used
  // again.
  if (!IsLiveObject(control) || control->Peer() != &peer) return true;
  switch (event->type()) {
    case QEvent::Paint:
      // Only the widget named for it is drawn by the control. Others, such as an edit's own
      // widget, draw themselves.
      if (watched != peer.paintWidget) return false;
      PeerEvents::Paint(control, watched, static_cast<QPaintEvent*>(event));
      return true;
    case QEvent::MouseButtonPress:
      PeerEvents::MousePress(control, peer, watched, static_cast<QMouseEvent*>(event), false);
      // The press is not swallowed: as long as the control survived its handlers, the widget gets
      // it too, and so can place a caret or start a selection after MouseDown has run.
      return !IsLiveObject(control) || control->Peer() != &peer;
    case QEvent::MouseButtonDblClick:
      PeerEvents::MousePress(control, peer, watched, static_cast<QMouseEvent*>(event), true);
      return !IsLiveObject(control) || control->Peer() != &peer;
    case QEvent::MouseMove:
      PeerEvents::MouseMove(control, peer, watched, static_cast<QMouseEvent*>(event));
      return !IsLiveObject(control) || control->Peer() != &peer;
    case QEvent::MouseButtonRelease:
      PeerEvents::MouseRelease(control, peer, watched, static_cast<QMouseEvent*>(event));
      return !IsLiveObject(control) || control->Peer() != &peer;
    case QEvent::Wheel:
      if (PeerEvents::Wheel(control, static_cast<QWheelEvent*>(event))) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::ContextMenu:
      if (PeerEvents::ContextMenu(control, peer, watched, static_cast<QContextMenuEvent*>(event))) {
        event->accept();
        return true;
      }
      return false;
    case QEvent::Enter:
      // The peer may watch inner widgets as well. Counting only the outer one gives a single enter
      // and leave per control.
      if (watched == peer.Widget())
        GuardEvent(control, [control] { control->Perform(CM_MOUSEENTER, 0, 0); });
      return false;
    case QEvent::Leave:
      if (watched == peer.Widget())
        GuardEvent(control, [control] { control->Perform(CM_MOUSELEAVE, 0, 0); });
      return false;
    case QEvent::FocusIn:
      if (watched == peer.Widget()) PeerEvents::FocusIn(control);
      return false;
    case QEvent::KeyPress: {
      auto* wc = dynamic_cast<TWinControl*>(control);
      if (!wc) return false;
      auto* e = static_cast<QKeyEvent*>(event);
      Word key = KeyFromQt(e->key(), e->modifiers());
      std::string typed;
      // On a Cyrillic layout Qt may report a key that has no code here. The typed character is
      // then mapped back to its key, so shortcuts and KeyDown work under that layout too.
      // KeyRelease does the same, so both ends of a stroke carry the same code.
      if (!key && !e->text().isEmpty() && TryFromQString(e->text().left(1), typed) && !typed.empty())
        key = KeyOfCyrillicChar(typed[0]);
      TShiftState shift = ShiftFromQt(e->modifiers());
      if (key && PeerEvents::KeyDown(wc, key, shift)) {
        event->accept();
        return true;
      }
      if (!IsLiveObject(wc) || wc->Peer() != &peer) return true;
      // Comes after KeyDown, so a shortcut or handler can claim the paste first. False leads on to
      // the usual path, where the widget pastes for itself.
      if (e->matches(QKeySequence::Paste) && PasteKeepingCp1251(peer.Widget())) {
        event->accept();
        return true;
      }
      QString text = e->text();
      // X gives the Delete key the character 0x7F; it deletes and types
      // nothing, so it reaches no KeyPress (the widget still deletes).
      if (key == VK_DELETE) text.clear();
      if (!text.isEmpty()) {
        std::string converted;
        if (!TryFromQString(text.left(1), converted) || converted.empty()) {
          event->accept();  // a character the program cannot hold
          return true;
        }
        // KeyPress sees one character, the first of the event's text. Setting it to 0 cancels the
        // key; changing it makes the branch below send the replacement.
        char c = converted[0];
        char original = c;
        if (PeerEvents::KeyPress(wc, c) || c == 0) {
          event->accept();
          return true;
        }
        if (!IsLiveObject(wc) || wc->Peer() != &peer) return true;
        // A Qt key event's text cannot be altered in place, so a new event carries the replaced
        // character. If a handler turns "a" into "A", the widget receives an event with the text
        // "A" and the original one is used up.
        if (c != original) {
          QKeyEvent changed(e->type(), e->key(), e->modifiers(), ToQString(std::string(1, c)),
                            e->isAutoRepeat(), static_cast<quint16>(e->count()));
          forwardingKey = true;
          static_cast<QObject*>(watched)->event(&changed);
          forwardingKey = false;
          event->accept();
          return true;
        }
      }
      // The widget gets the untouched event here by hand, and the filter answers true so that Qt
      // does not deliver it a second time.
      forwardingKey = true;
      DeliverToWidget(watched, event);
      forwardingKey = false;
      return true;
    }
    case QEvent::KeyRelease: {
      auto* wc = dynamic_cast<TWinControl*>(control);
      if (!wc) return false;
      auto* e = static_cast<QKeyEvent*>(event);
      Word key = KeyFromQt(e->key(), e->modifiers());
      std::string typed;
      if (!key && !e->text().isEmpty() && TryFromQString(e->text().left(1), typed) && !typed.empty())
        key = KeyOfCyrillicChar(typed[0]);
      if (key && PeerEvents::KeyUp(wc, key, ShiftFromQt(e->modifiers()))) {
        event->accept();
        return true;
      }
      if (!IsLiveObject(wc) || wc->Peer() != &peer) return true;
      forwardingKey = true;
      DeliverToWidget(watched, event);
      forwardingKey = false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace detail

// ---- TSizeConstraints ------------------------------------------------------------------------------

QEL_RTTI(TSizeConstraints) {
  c.Property("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  c.Property("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  c.Property("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  c.Property("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

// Copies the four fields directly, since the setters adjust one limit to another and would
// announce each step. Changed then runs once for the finished set. A source of another type is
// left to the base class.
void TSizeConstraints::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TSizeConstraints*>(source)) {
    maxHeight_ = other->maxHeight_;
    maxWidth_ = other->maxWidth_;
    minHeight_ = other->minHeight_;
    minWidth_ = other->minWidth_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// Zero means no limit, and negative values become zero. The newest limit wins: with a minimum of
// 100, setting the maximum to 60 pulls the minimum down to 60.
void TSizeConstraints::SetMaxHeight(Integer value) {
  maxHeight_ = std::max(value, 0);
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
  Changed();
}

void TSizeConstraints::SetMaxWidth(Integer value) {
  maxWidth_ = std::max(value, 0);
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
  Changed();
}

// The counterpart of SetMaxHeight: with a maximum of 80, a minimum of 120 lifts the maximum to
// 120. A maximum of 0 is left alone, as it limits nothing.
void TSizeConstraints::SetMinHeight(Integer value) {
  minHeight_ = std::max(value, 0);
  if (maxHeight_ > 0 && maxHeight_ < minHeight_) maxHeight_ = minHeight_;
  Changed();
}

void TSizeConstraints::SetMinWidth(Integer value) {
  minWidth_ = std::max(value, 0);
  if (maxWidth_ > 0 && maxWidth_ < minWidth_) maxWidth_ = minWidth_;
  Changed();
}

// Adjusts the size in place, one limit at a time; limits of zero are skipped. Since the setters
// keep a minimum from exceeding a set maximum, the two checks on one dimension do not undo each
// other.
void TSizeConstraints::Constrain(Integer& width, Integer& height) const {
  if (minWidth_ > 0 && width < minWidth_) width = minWidth_;
  if (maxWidth_ > 0 && width > maxWidth_) width = maxWidth_;
  if (minHeight_ > 0 && height < minHeight_) height = minHeight_;
  if (maxHeight_ > 0 && height > maxHeight_) height = maxHeight_;
}

// The control takes the new limits at once.
void TSizeConstraints::Changed() {
  OnChange(this);
  // While the form is being read the size may still change, so TControl::Loaded applies the limits
  // afterwards.
  if (!control_ || control_->ComponentState().Contains(csLoading)) return;
  if (control_->AutoSize()) control_->AdjustSize();
  // Setting the bounds to what they are sends the size through Constrain. If it already fits,
  // SetBounds finds no change and returns.
  control_->SetBounds(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

// ---- TControl ---------------------------------------------------------------------------------------

QEL_RTTI(TControl) {
  c.Property("Left", &TControl::Left, &TControl::SetLeft);
  c.Property("Top", &TControl::Top, &TControl::SetTop);
  c.Property("Width", &TControl::Width, &TControl::SetWidth);
  c.Property("Height", &TControl::Height, &TControl::SetHeight);
  c.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Type(CursorTypeInfo()).Default(crDefault);
  c.Property("Hint", &TControl::Hint, &TControl::SetHint);
  c.Property("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
}

QEL_MESSAGES(TControl) {
  m.Handle<&TControl::CMVisibleChanged>(CM_VISIBLECHANGED);
  m.Handle<&TControl::CMEnabledChanged>(CM_ENABLEDCHANGED);
  m.Handle<&TControl::CMColorChanged>(CM_COLORCHANGED);
  m.Handle<&TControl::CMFontChanged>(CM_FONTCHANGED);
  m.Handle<&TControl::CMTextChanged>(CM_TEXTCHANGED);
  m.Handle<&TControl::CMParentColorChanged>(CM_PARENTCOLORCHANGED);
  m.Handle<&TControl::CMParentFontChanged>(CM_PARENTFONTCHANGED);
  m.Handle<&TControl::CMParentShowHintChanged>(CM_PARENTSHOWHINTCHANGED);
  m.Handle<&TControl::CMShowHintChanged>(CM_SHOWHINTCHANGED);
  m.Handle<&TControl::CMMouseEnter>(CM_MOUSEENTER);
  m.Handle<&TControl::CMMouseLeave>(CM_MOUSELEAVE);
  m.Handle<&TControl::CMCursorChanged>(CM_CURSORCHANGED);
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), font_(new TFont), constraints_(new TSizeConstraints(this)) {
  // Any later change to the font object, even of a single attribute, arrives in FontChanged, which
  // is how the control notices that it no longer follows its parent's font.
  font_->OnChange = EventOf<&TControl::FontChanged>(this);
}

TControl::~TControl() {
  // Messages still waiting for this control have to go first, or they would be delivered to a
  // freed object.
  RemovePostedMessages(this);
  delete actionLink_;
  actionLink_ = nullptr;
  delete font_;
  delete constraints_;
}

// Cuts the ties that others have to this control. A dying drag source ends the drag silently,
// without OnEndDrag, whereas a dying target merely leaves the drag without one. The parent drops
// the control from its lists and destroys its widget; the last call covers a control with no
// parent.
void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  if (Drag().source == this) Drag() = DragState{};
  if (Drag().target == this) Drag().target = nullptr;
  if (parent_) parent_->RemoveControl(this);
  DestroyHandle();
}

// ---- Parent

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* parent) {
  if (auto* wc = dynamic_cast<TWinControl*>(parent)) SetParent(wc);
}

// Walks up from the new parent before anything changes. Meeting this control on the way would
// close a circle that climbs such as GetParentForm never leave, so it throws and the old parent
// stays. A null parent only takes the control out.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  for (const TControl* p = parent; p; p = p->parent_)
    if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

// ---- Position and size

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // The limits come first, and negative sizes are then raised to zero, so the comparison below
  // sees the final values.
  constraints_->Constrain(width, height);
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool moved = left != left_ || top != top_;
  bool resized = width != width_ || height != height_;
  // Unchanged bounds end here. That is what stops layouts that set each other's bounds once they
  // agree.
  if (!moved && !resized) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // aligning_ is set when the parent's layout makes the move. The anchor base must then stay as
  // recorded, or rounding adds up: a centred control whose parent grows three times by 1 would
  // move 1 / 2 = 0 each time, but measured from the old base it moves 3 / 2 = 1.
  if (!aligning_) UpdateAnchorRules();
  UpdatePeerGeometry();
  // A move made by the parent's layout asks for no new layout; one made from outside does if the
  // control is aligned, or if it sizes itself and its size changed.
  if (!aligning_ && (align_ != alNone || (resized && autoSize_))) RequestAlign();
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() const { return Rect(0, 0, width_, height_); }

void TControl::SetClientWidth(Integer width) { SetClientSize(width, ClientHeight()); }
void TControl::SetClientHeight(Integer height) { SetClientSize(ClientWidth(), height); }

// Keeps whatever the frame takes up. With a width of 200 and a client width of 196, asking for 300
// sets 200 - 196 + 300 = 304. The limits in SetBounds still apply.
void TControl::SetClientSize(Integer width, Integer height) {
  TRect client = ClientRect();
  SetBounds(left_, top_, width_ - client.Width() + width, height_ - client.Height() + height);
}

// With a widget Qt knows the place, including frames and scrolling. Before that it is added up
// from Left and Top: a control at (10, 5) in a parentless one at (100, 50) gives (110, 55).
TPoint TControl::ClientOrigin() const {
  if (peer_ && peer_->Container()) {
    QPoint p = peer_->Container()->mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
  }
  if (!parent_) return {left_, top_};
  TPoint origin = parent_->ClientOrigin();
  return {origin.X + left_, origin.Y + top_};
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
  TPoint origin = ClientOrigin();
  return {p.X + origin.X, p.Y + origin.Y};
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
  TPoint origin = ClientOrigin();
  return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::Resize() { OnResize(this); }

void TControl::RequestAlign() {
  if (parent_) parent_->Realign();
}

// ---- Alignment and anchors

namespace {
TAnchors AnchorsOfAlign(TAlign align) {
  switch (align) {
    case alTop: return {akLeft, akTop, akRight};
    case alBottom: return {akLeft, akRight, akBottom};
    case alLeft: return {akLeft, akTop, akBottom};
    case alRight: return {akRight, akTop, akBottom};
    case alClient: return {akLeft, akTop, akRight, akBottom};
    default: return {akLeft, akTop};
  }
}
}  // namespace

// Replaces any anchors set before, so custom ones have to be set after the alignment.
void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // An aligned control is anchored to the sides it stretches along.
  anchors_ = AnchorsOfAlign(align);
  UpdateAnchorRules();
  RequestAlign();
}

// Anchors are worth storing only when they differ from what the alignment implies, because
// SetAlign brings those back by itself.
bool TControl::IsAnchorsStored() const noexcept { return anchors_ != AnchorsOfAlign(align_); }

void TControl::SetAnchors(TAnchors anchors) {
  if (anchors == anchors_) return;
  anchors_ = anchors;
  UpdateAnchorRules();
}

// Records the base for later resizing: the parent's client size and the control's bounds at this
// moment. A recorded size of -1 means there is nothing to apply, which holds for plain left and
// top anchors, for aligned controls and without a parent; DoAlign and ApplyAnchorRules skip those.
void TControl::UpdateAnchorRules() {
  if (anchors_ == TAnchors{akLeft, akTop} || !parent_ || align_ != alNone) {
    anchorParentWidth_ = anchorParentHeight_ = -1;
    return;
  }
  TRect client = parent_->ClientRect();
  anchorParentWidth_ = client.Width();
  anchorParentHeight_ = client.Height();
  anchorRules_ = BoundsRect();
}

// Works out the bounds from the recorded base, never from the current ones. If the parent was 400
// wide and is now 500, dx is 100. A control at left 20 with width 100 becomes 200 wide when
// anchored on both sides, moves to left 120 when anchored right only, and to left 70 when anchored
// to neither.
void TControl::ApplyAnchorRules(const TRect& parentClient) {
  if (anchorParentWidth_ < 0) return;
  Integer dx = parentClient.Width() - anchorParentWidth_;
  Integer dy = parentClient.Height() - anchorParentHeight_;
  Integer left = anchorRules_.Left, top = anchorRules_.Top;
  Integer width = anchorRules_.Width(), height = anchorRules_.Height();
  if (anchors_.Contains(akRight)) {
    if (anchors_.Contains(akLeft)) width += dx;
    else left += dx;
  } else if (!anchors_.Contains(akLeft)) {
    left += dx / 2;
  }
  if (anchors_.Contains(akBottom)) {
    if (anchors_.Contains(akTop)) height += dy;
    else top += dy;
  } else if (!anchors_.Contains(akTop)) {
    top += dy / 2;
  }
  {
    // Tells SetBounds that the parent is the one moving the control, so it neither records a new
    // base nor asks for another layout.
    ValueRestorer aligning(aligning_, true);
    SetBounds(left, top, width, height);
  }
}

void TControl::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  if (autoSize_) AdjustSize();
}

// ---- Visibility and state

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
  RequestAlign();
}

// True only if the whole chain up to the root is on view. A control without a parent answers false
// here; TWinControl answers for roots by asking their widget.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::CMVisibleChanged(TMessage&) { UpdatePeerVisibility(); }

void TControl::CMEnabledChanged(TMessage&) {
  if (QWidget* w = peer_ ? peer_->Widget() : nullptr) w->setEnabled(enabled_);
  Invalidate();
}

// ---- Text

void TControl::SetText(const std::string& text) {
  if (GetText() == text) return;
  SetTextValue(text);
  Perform(CM_TEXTCHANGED, 0, 0);
}

// Stores the text without announcing it. SetText sends CM_TEXTCHANGED afterwards, so an automatic
// size is measured with the new text.
void TControl::SetTextValue(const std::string& text) {
  text_ = text;
  Invalidate();
}

// Spares comparing and copying the whole text. No CM_TEXTCHANGED goes out from here, so an
// automatic size is not measured again by this call.
void TControl::AppendTextValue(const std::string& text) {
  text_ += text;
  Invalidate();
}

void TControl::CMTextChanged(TMessage&) {
  if (autoSize_) AdjustSize();
}

// ---- Colour and font

void TControl::SetColor(TColor color) {
  // Setting a colour by hand unlinks it from the parent's even when it is the same colour;
  // otherwise the control would change later along with its parent.
  if (color == color_) {
    parentColor_ = false;
    return;
  }
  color_ = color;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool parentColor) {
  if (parentColor == parentColor_) return;
  parentColor_ = parentColor;
  // During reading nothing is fetched from the parent, as values from the text may still follow.
  if (parentColor_ && parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// Writes the field itself, because SetColor would break the very link being followed. The message
// goes out only on a real change, and in a windowed control it passes the colour on to the
// children.
void TControl::TakeParentColor() {
  if (!parent_) return;
  if (parent_->Color() != color_) {
    color_ = parent_->Color();
    Perform(CM_COLORCHANGED, 0, 0);
  }
  parentColor_ = true;
}

void TControl::CMColorChanged(TMessage&) {
  UpdatePeerColor();
  Invalidate();
}

void TControl::CMParentColorChanged(TMessage&) {
  if (parentColor_) TakeParentColor();
}

void TControl::SetParentFont(bool parentFont) {
  if (parentFont == parentFont_) return;
  parentFont_ = parentFont;
  if (parentFont_ && parent_ && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// The font's change event is taken off during Assign. With it on, FontChanged would clear
// parentFont_ and the control would stop following its parent on the first update. The fonts are
// compared before the copy, since afterwards they would be equal.
void TControl::TakeParentFont() {
  if (!parent_) return;
  TNotifyEvent saved = font_->OnChange;
  font_->OnChange = nullptr;
  bool changed = !font_->IsEqual(*parent_->Font());
  font_->Assign(parent_->Font());
  font_->OnChange = saved;
  parentFont_ = true;
  if (changed) Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

// The canvas has its own font object, so it is updated first; AdjustSize comes later because the
// size may depend on the font.
void TControl::CMFontChanged(TMessage&) {
  if (TCanvas* canvas = PaintCanvas()) canvas->Font()->Assign(font_);
  UpdatePeerFont();
  if (autoSize_) AdjustSize();
  Invalidate();
}

void TControl::CMParentFontChanged(TMessage&) {
  if (parentFont_) TakeParentFont();
}

// ---- Hints, menus, cursor

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  UpdatePeerHint();
}

void TControl::SetShowHint(bool showHint) {
  // An explicit value ends the link to the parent even if it changes nothing, as SetColor does.
  parentShowHint_ = false;
  if (showHint == showHint_) return;
  showHint_ = showHint;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool parentShowHint) {
  if (parentShowHint == parentShowHint_) return;
  parentShowHint_ = parentShowHint;
  if (parentShowHint_ && parent_ && !ComponentState().Contains(csReading))
    Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

bool TControl::EffectiveShowHint() const { return showHint_; }

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!parentShowHint_ || !parent_) return;
  if (showHint_ != parent_->ShowHint()) {
    showHint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED, 0, 0);
  }
  parentShowHint_ = true;
}

void TControl::CMShowHintChanged(TMessage&) { UpdatePeerHint(); }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == popupMenu_) return;
  // The menu may belong to another owner and be freed first. The notification lets Notification
  // clear the pointer, and the old menu's one is withdrawn before the pointer is replaced.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::CMCursorChanged(TMessage&) { UpdatePeerCursor(); }

// The control under the mouse gets LParam 0; its parents hear of it with
// the control in LParam.
void TControl::CMMouseEnter(TMessage& message) {
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, message.LParam ? message.LParam : ObjectToBits(this));
  // Only the innermost control sets the application's hint; the parents receive the same message
  // with a nonzero LParam and so do not overwrite it with theirs.
  if (message.LParam == 0) {
    Application->SetHint(GetLongHint(hint_));
    OnMouseEnter(this);
  }
}

void TControl::CMMouseLeave(TMessage& message) {
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, message.LParam ? message.LParam : ObjectToBits(this));
  if (message.LParam == 0) OnMouseLeave(this);
}

// ---- Actions

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

TControlActionLink* TControl::CreateActionLink() { return Create<TControlActionLink>(this); }

// Null drops the link and with it the action. Otherwise an existing link is reused, ActionChange
// copies the action's values at once, and the free notification makes sure that a freed action is
// let go in Notification. An action still being loaded overrides only values the control has left
// at their defaults.
void TControl::SetAction(TBasicAction* action) {
  if (action == Action()) return;
  if (!action) {
    delete actionLink_;
    actionLink_ = nullptr;
    controlStyle_.Exclude(csActionClient);
    return;
  }
  controlStyle_.Include(csActionClient);
  if (!actionLink_) actionLink_ = CreateActionLink();
  actionLink_->SetAction(action);
  actionLink_->OnChange = EventOf<&TControl::DoActionChange>(this);
  ActionChange(action, action->ComponentState().Contains(csLoading));
  action->FreeNotification(this);
}

void TControl::DoActionChange(TObject* sender) {
  // Ignores a late call from an action that has since been replaced.
  if (sender == Action()) ActionChange(sender, false);
}

// Copies the action's values to the control. With checkDefaults a value the control already has of
// its own is kept: a caption counts as untouched if it is empty or equals the control's name, so
// "Button1" on a control of that name is replaced but "Save" stays.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || Caption().empty() || Caption() == Name()) SetCaption(action->Caption());
  if (!checkDefaults || Enabled()) SetEnabled(action->Enabled());
  if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
  if (!checkDefaults || visible_) SetVisible(action->Visible());
  if (!checkDefaults || !OnClick) OnClick = action->OnExecute();
  if (!checkDefaults || helpContext_ == 0) helpContext_ = action->HelpContext();
}

void TControl::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

// ---- Drawing

void TControl::Invalidate() {
  // Only schedules a repaint; Qt merges several requests into one paint event. Update is the call
  // that paints at once.
  if (peer_ && peer_->Widget()) peer_->Widget()->update();
}

void TControl::Update() {
  if (peer_ && peer_->Widget() && peer_->Widget()->isVisible()) peer_->Widget()->repaint();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  // A window of its own is activated. A child goes to the end of its list instead, the place drawn
  // last; ControlCount is clamped there to the list's length.
  if (!parent_) {
    if (peer_ && peer_->Widget()) ActivateWindow(peer_->Widget());
    return;
  }
  parent_->SetChildOrder(this, parent_->ControlCount());
}

void TControl::SendToBack() {
  if (parent_) parent_->SetChildOrder(this, 0);
}

// ---- Messages

LRESULT TControl::Perform(Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  // A WindowProc that was set replaces WndProc entirely, so it has to call WndProc itself for the
  // messages it does not handle.
  if (WindowProc) WindowProc(message);
  else WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  if (!DispatchMessageTo(this, message)) DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage&) {}

// ---- Drag and drop

void TControl::BeginDrag(bool immediate, Integer threshold) {
  if (dynamic_cast<TCustomForm*>(this) && dragKind_ != dkDock)
    throw EInvalidOperation("Cannot drag a form");
  DragState& d = Drag();
  // There is one drag at a time, and a second request is ignored without an error.
  if (d.source) return;
  d = DragState{};
  d.source = this;
  d.threshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
  QPoint cursor = QCursor::pos();
  d.startPos = d.lastPos = {cursor.x(), cursor.y()};
  TDragObject* object = nullptr;
  DoStartDrag(object);
  // OnStartDrag may have ended the drag or freed this control. The shared state is asked, as no
  // member may be touched until that is ruled out.
  if (Drag().source != this) return;
  d.object = object;
  // Holding the mouse brings moves outside the widget here too. The offscreen platform has no real
  // mouse to hold.
  if (peer_ && peer_->Widget() && QGuiApplication::platformName() != QLatin1String("offscreen"))
    peer_->Widget()->grabMouse();
  if (immediate) {
    d.started = true;
    detail::PeerEvents::DragMoveTo(d.startPos);
  }
}

void TControl::EndDrag(bool drop) {
  if (Drag().source == this) detail::PeerEvents::DragFinish(drop);
}

bool TControl::Dragging() const { return Drag().source == this; }

void TControl::DoStartDrag(TDragObject*& dragObject) { OnStartDrag(this, dragObject); }

void TControl::DoEndDrag(TObject* target, Integer x, Integer y) { OnEndDrag(this, target, x, y); }

// Without a handler nothing is accepted. With one, the answer starts as true, so a handler that
// does not touch accept agrees to the drop and has to refuse explicitly.
void TControl::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  accept = false;
  if (OnDragOver) {
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
  }
}

void TControl::DragDrop(TObject* source, Integer x, Integer y) { OnDragDrop(this, source, x, y); }

// ---- Mouse

void TControl::Click() {
  TBasicAction* action = Action();
  // ActionChange copies the action's handler into OnClick, so equal handlers mean the action is to
  // run, which goes through the link and calls the handler once. A handler of the control's own
  // takes precedence over the action.
  if (OnClick && action && OnClick.Method() != action->OnExecute().Method()) OnClick(this);
  else if (actionLink_ && !ComponentState().Contains(csDesigning)) actionLink_->Execute(this);
  else OnClick(this);
}

void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) { OnMouseMove(this, shift, x, y); }

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  OnMouseUp(this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  bool handled = false;
  OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::DoContextPopup(const TPoint& mousePos, bool& handled) {
  OnContextPopup(this, mousePos, handled);
  // The handler comes first and can suppress the menu by setting handled. Otherwise the menu
  // learns which control it was opened for before it pops up, and the event counts as handled.
  if (handled || !popupMenu_ || !popupMenu_->AutoPopup()) return;
  popupMenu_->SetPopupComponent(this);
  TPoint screen = ClientToScreen(mousePos);
  popupMenu_->Popup(screen.X, screen.Y);
  handled = true;
}

// ---- Scale

void TControl::ChangeScale(Integer m, Integer d) {
  if (m == d || d == 0) return;
  // Multiplies before dividing to keep precision, and drops the fraction: a width of 75 scaled by
  // 125 / 100 gives 9375 / 100 = 93.
  SetBounds(left_ * m / d, top_ * m / d, width_ * m / d, height_ * m / d);
  // A font taken from the parent is not scaled here, as it follows when the parent's changes;
  // scaling it would also cut that link through FontChanged.
  if (!parentFont_) font_->SetHeight(font_->Height() * m / d);
}

// ---- Components

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupMenu_) popupMenu_ = nullptr;
  if (actionLink_ && component == actionLink_->Action()) SetAction(nullptr);
}

// Catches up on what was put off while reading: the size limits, the action's values and the
// automatic size. The action comes before AdjustSize, since it may bring the caption that is
// measured.
void TControl::Loaded() {
  TComponent::Loaded();
  Integer width = width_, height = height_;
  constraints_->Constrain(width, height);
  if (width != width_ || height != height_) SetBounds(left_, top_, width, height);
  if (TBasicAction* action = Action()) ActionChange(action, true);
  if (autoSize_) AdjustSize();
}

std::string TControl::GetNamePath() const { return TComponent::GetNamePath(); }

// ---- The peer

void TControl::HandleNeeded() {
  // Creates the widget on demand, parents first, because a child widget needs its parent's
  // container. Making the parent's peer also makes those of its children, this one included, hence
  // the second check.
  if (peer_) return;
  EnsureQtApplication();
  if (parent_) {
    parent_->HandleNeeded();
    if (peer_) return;  // the parent made the children's peers
  }
  peer_ = CreatePeer();
  // Children go into the container, which can be an inner widget rather than the outermost one, so
  // that their coordinates start at the client area.
  if (parent_) peer_->Widget()->setParent(parent_->Peer()->Container());
  InitializePeer();
  if (auto* wc = dynamic_cast<TWinControl*>(this)) wc->CreateChildPeers();
  // A newly added widget lies on top of its siblings, so the order of the lists is put back.
  if (parent_) parent_->RestackChildren();
}

std::uintptr_t TControl::Handle() {
  HandleNeeded();
  return reinterpret_cast<std::uintptr_t>(peer_->Widget());
}

void TControl::DestroyHandle() {
  if (!peer_) return;
  detail::QtPeer* peer = peer_;
  // Cleared before the delete, so that whatever runs while the widget is torn down finds no peer
  // and leaves the dying one alone.
  peer_ = nullptr;
  delete peer;
}

detail::QtPeer* TControl::CreatePeer() {
  auto* widget = new QWidget;
  auto* peer = new detail::QtPeer(this, widget);
  if (PaintCanvas()) peer->paintWidget = widget;
  // A mouse event this widget ignores does not climb to the parent widget, where the parent
  // control would take it as its own click.
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->setFocusPolicy(dynamic_cast<TWinControl*>(this) ? Qt::TabFocus : Qt::NoFocus);
  return peer;
}

// Brings a fresh widget up to the state collected so far. Visibility comes last, so the widget
// does not appear with the wrong place, font or cursor.
void TControl::InitializePeer() {
  detail::PeerUpdate update(this);
  QWidget* w = peer_->Widget();
  w->setAttribute(Qt::WA_NoMousePropagation);
  UpdatePeerGeometry();
  w->setEnabled(enabled_);
  UpdatePeerFont();
  UpdatePeerColor();
  UpdatePeerCursor();
  UpdatePeerHint();
  UpdatePeerVisibility();
}

void TControl::UpdatePeerGeometry() {
  if (!peer_ || !peer_->Widget()) return;
  detail::PeerUpdate update(this);
  peer_->Widget()->setGeometry(left_, top_, width_, height_);
}

void TControl::UpdatePeerVisibility() {
  // A control without a parent is a window, and showing that is not decided by this method.
  if (!peer_ || !peer_->Widget() || !parent_) return;
  peer_->Widget()->setVisible(visible_);
}

void TControl::UpdatePeerFont() {
  if (peer_ && peer_->Widget()) peer_->Widget()->setFont(ToQFont(*font_));
}

void TControl::UpdatePeerColor() {}

void TControl::UpdatePeerCursor() {
  if (!peer_ || !peer_->Widget()) return;
  // Without a cursor of its own the widget shows the one of its parent widget.
  if (cursor_ == crDefault) peer_->Widget()->unsetCursor();
  else peer_->Widget()->setCursor(QCursor(ToQtCursor(cursor_)));
}

void TControl::UpdatePeerHint() {
  if (!peer_ || !peer_->Widget()) return;
  // The tip needs the control's switch, the application's switch and a text. Only the short part
  // goes in; the long part goes to the application's hint in CMMouseEnter.
  bool show = showHint_ && Application->ShowHint() && !hint_.empty();
  peer_->Widget()->setToolTip(show ? ToQString(GetShortHint(hint_)) : QString());
}

// ---- TWinControl ------------------------------------------------------------------------------------

QEL_RTTI(TWinControl) {}

QEL_MESSAGES(TWinControl) {
  m.Handle<&TWinControl::CMDialogKey>(CM_DIALOGKEY);
  m.Handle<&TWinControl::WMGetDlgCode>(WM_GETDLGCODE);
  m.Handle<&TWinControl::CMColorChanged>(CM_COLORCHANGED);
  m.Handle<&TWinControl::CMFontChanged>(CM_FONTCHANGED);
  m.Handle<&TWinControl::CMShowHintChanged>(CM_SHOWHINTCHANGED);
}

namespace {
void NotifyChildren(TWinControl* control, Cardinal msg) {
  for (int i = 0; i < control->ControlCount(); ++i) control->Controls(i)->Perform(msg, 0, 0);
}
}  // namespace

void TWinControl::CMColorChanged(TMessage& message) {
  // The control's own handling comes first and the children are told after it. Each child that
  // follows its parent takes the new value and, if windowed, tells its own children in turn.
  InheritedMessage(this, message);
  NotifyChildren(this, CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& message) {
  InheritedMessage(this, message);
  NotifyChildren(this, CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage& message) {
  InheritedMessage(this, message);
  NotifyChildren(this, CM_PARENTSHOWHINTCHANGED);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

// Detaches the children without deleting them, because being a parent is not owning here. Going
// from the last one keeps the remaining indexes valid.
TWinControl::~TWinControl() {
  while (ControlCount() > 0) RemoveControl(Controls(ControlCount() - 1));
}

// One index runs over two lists, graphic controls first and then windowed ones. With two graphic
// and three windowed children, index 2 is the first windowed one. An index outside both throws
// EListError.
TControl* TWinControl::Controls(int index) const {
  int graphic = static_cast<int>(controls_.size());
  if (index < 0 || index >= ControlCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return index < graphic ? controls_[static_cast<std::size_t>(index)]
                         : winControls_[static_cast<std::size_t>(index - graphic)];
}

void TWinControl::Insert(TControl* control) {
  if (auto* wc = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(wc);
    tabList_.push_back(wc);
  } else {
    controls_.push_back(control);
  }
  control->parent_ = this;
}

void TWinControl::Remove(TControl* control) {
  std::erase(controls_, control);
  if (auto* wc = dynamic_cast<TWinControl*>(control)) {
    std::erase(winControls_, wc);
    std::erase(tabList_, wc);
  }
  control->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  if (!control || control->parent_ == this) return;
  if (control->parent_) control->parent_->RemoveControl(control);
  control->ValidateContainer(this);
  Insert(control);
  // A control placed by code takes over the parent's values through messages, so overridden
  // handlers hear of it. One being read takes them silently.
  if (!control->ComponentState().Contains(csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  } else {
    // The text being read sets the control's own values after this.
    if (control->parentColor_) control->TakeParentColor();
    if (control->parentFont_) control->TakeParentFont();
    if (control->parentShowHint_) control->showHint_ = ShowHint();
  }
  control->UpdateAnchorRules();
  // There are four cases: if both have widgets, the child's moves over; if only the child has one,
  // it is destroyed and made again when needed; if only the parent has one, the child's is created
  // now; and with neither, nothing happens.
  if (control->peer_) {
    if (peer_) {
      control->peer_->Widget()->setParent(peer_->Container());
      control->UpdatePeerGeometry();
      control->UpdatePeerVisibility();
      RestackChildren();
    } else {
      control->DestroyHandle();
    }
  } else if (peer_) {
    control->HandleNeeded();
  }
  Perform(CM_CONTROLLISTCHANGE, ObjectToBits(control), 1);
  if (control->Visible() && control->Align() != alNone) Realign();
}

// The form lets go of the focus while the control is still in the tree, as it could not be found
// through its parents later. Then the widget goes, then the list entry. A container that is itself
// being destroyed sends no message and makes no layout.
void TWinControl::RemoveControl(TControl* control) {
  if (!control || control->parent_ != this) return;
  if (auto* wc = dynamic_cast<TWinControl*>(control)) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(wc, true);
  }
  control->DestroyHandle();
  Remove(control);
  if (!IsDestroying()) {
    Perform(CM_CONTROLLISTCHANGE, ObjectToBits(control), 0);
    if (control->Align() != alNone) Realign();
  }
}

// A control counts as containing itself; null gives false.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Looks one level deep, with the point in this control's client coordinates. Each list is searched
// from its end and windowed children come before graphic ones, the reverse of the stacking in
// RestackChildren, so the hit is the control the user sees on top.
TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls) const {
  auto hit = [&](TControl* c) {
    return c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(pos);
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
  for (int i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->Name(), name)) return Controls(i);
  return nullptr;
}

// Moves the child within its own list only, so a graphic control cannot get above a windowed one.
// The position counts after removal and is clamped: in A, B, C, moving A to 5 leaves B, C, clamps
// to 2 and gives B, C, A.
void TWinControl::SetChildOrder(TComponent* child, int order) {
  auto* control = dynamic_cast<TControl*>(child);
  if (!control || control->parent_ != this) return;
  auto move = [order](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    std::size_t at = static_cast<std::size_t>(std::clamp(order, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
  };
  if (auto* wc = dynamic_cast<TWinControl*>(control)) move(winControls_, wc);
  else move(controls_, control);
  RestackChildren();
  if (control->Align() != alNone) Realign();
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    // Children owned by something other than the root, such as parts a compound control made for
    // itself, are not reported.
    if (control->Owner() == root) proc(control);
  }
}

// ---- Alignment

void TWinControl::DisableAlign() { ++alignDisable_; }

void TWinControl::EnableAlign() {
  // Calls nest, and each DisableAlign needs its EnableAlign. Only the last one makes the layout,
  // once, and only if one was asked for in between.
  if (--alignDisable_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
  if (alignDisable_ > 0 || ComponentState().Contains(csLoading) || IsDestroying()) {
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  // Children moved by this layout may ask for another one; with the counter raised they only mark
  // it as pending.
  DisableAlign();
  try {
    TRect rect = ClientRect();
    AlignControls(nullptr, rect);
  } catch (...) {
    alignPending_ = false;
    --alignDisable_;
    throw;
  }
  // Drops requests that the layout itself caused. The counter is lowered directly rather than by
  // EnableAlign, which would answer such a request by starting over.
  alignPending_ = false;
  --alignDisable_;
}

void TWinControl::SetBorderWidth(Integer width) {
  if (width == borderWidth_) return;
  borderWidth_ = width;
  Realign();
  Invalidate();
}

// Takes the border off each side: a client area of 200 by 100 with a border of 5 leaves 190 by 90
// for aligned children.
void TWinControl::AdjustClientRect(TRect& rect) { InflateRect(rect, -borderWidth_, -borderWidth_); }

bool TWinControl::CustomAlignInsertBefore(TControl*, TControl*) { return false; }

void TWinControl::CustomAlignPosition(TControl*, Integer&, Integer&, Integer&, Integer&, TRect&) {}

// Places the visible children of one alignment in turn, each taking its share from rect, which is
// what remains for the next child and the next alignment. For alNone it applies the anchors
// instead, and there hidden children are included so that they are in the right place when shown.
void TWinControl::DoAlign(TAlign align, TControl* control, TRect& rect) {
  // Where a control goes among those of its side: by its position.
  auto insertBefore = [this, align](TControl* c1, TControl* c2) {
    switch (align) {
      case alTop: return c1->Top() < c2->Top();
      case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
      case alLeft: return c1->Left() < c2->Left();
      case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
      case alCustom: return CustomAlignInsertBefore(c1, c2);
      default: return false;
    }
  };
  std::vector<TControl*> list;
  if (control && control->align_ == align && (align == alNone || control->visible_)) list.push_back(control);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == control || c->align_ != align) continue;
    if (align != alNone && !c->visible_) continue;
    if (align == alNone && c->anchorParentWidth_ < 0) continue;
    // Sorts while inserting. For alTop, children with equal positions keep their order, because
    // only a smaller Top goes ahead.
    std::size_t j = 0;
    while (j < list.size() && !insertBefore(c, list[j])) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  TRect client = ClientRect();
  for (TControl* c : list) {
    if (align == alNone) {
      // Anchors refer to the whole client area, not to what the aligned children have left of it.
      c->ApplyAnchorRules(client);
      continue;
    }
    // Starts from all the remaining space and narrows it for the side. In 300 by 200, an alTop
    // child of height 30 gets (0, 0) and 300 by 30, leaving the part from 30 down; an alLeft child
    // of width 50 then gets (0, 30) and 50 by 170.
    Integer left = rect.Left, top = rect.Top;
    Integer width = rect.Width(), height = rect.Height();
    switch (align) {
      case alTop: height = c->height_; break;
      case alBottom: top = rect.Bottom - c->height_; height = c->height_; break;
      case alLeft: width = c->width_; break;
      case alRight: left = rect.Right - c->width_; width = c->width_; break;
      case alCustom:
        left = c->left_;
        top = c->top_;
        width = c->width_;
        height = c->height_;
        CustomAlignPosition(c, left, top, width, height, rect);
        break;
      default: break;
    }
    {
      ValueRestorer aligning(c->aligning_, true);
      c->SetBounds(left, top, std::max(width, 0), std::max(height, 0));
    }
    // The child's actual size is used, since its limits may have made it larger or smaller than
    // what was offered.
    switch (align) {
      case alTop: rect.Top += c->height_; break;
      case alBottom: rect.Bottom -= c->height_; break;
      case alLeft: rect.Left += c->width_; break;
      case alRight: rect.Right -= c->width_; break;
      default: break;
    }
  }
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  // The order decides who gets the corners: top and bottom span the full width, left and right fit
  // between them, and alClient takes the rest. Anchors come last and do not use what remains.
  AdjustClientRect(rect);
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
    DoAlign(align, control, rect);
}

void RealignChildren(TWinControl* control) { control->Realign(); }

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // Worked out before the base method stores the new size, when the old one is still there to
  // compare with.
  bool resized = std::max(width, 0) != Width() || std::max(height, 0) != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // The tab order that the text gave, once every child is there.
  std::vector<TWinControl*> ordered(tabList_);
  // Children with a wished position come first in that order, and those without follow in the
  // order they were inserted, as the sort is stable. Wishes of 2, none and 0 come out as 0, 2,
  // none. The wishes are then cleared.
  std::stable_sort(ordered.begin(), ordered.end(), [](TWinControl* a, TWinControl* b) {
    Integer wa = a->tabOrderWish_ < 0 ? INT32_MAX : a->tabOrderWish_;
    Integer wb = b->tabOrderWish_ < 0 ? INT32_MAX : b->tabOrderWish_;
    return wa < wb;
  });
  tabList_ = ordered;
  for (TWinControl* c : tabList_) c->tabOrderWish_ = -1;
  Realign();
}

// ---- Focus and tab order

Integer TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer order) {
  // While reading, later siblings are not there yet and a position would be wrong, so the wish is
  // kept until the parent's Loaded.
  if (ComponentState().Contains(csLoading)) {
    tabOrderWish_ = order;
    return;
  }
  UpdateTabOrder(order);
}

void TWinControl::UpdateTabOrder(Integer order) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The control has been taken out already, so the position counts among the others. In A, B, C,
  // moving B to 0 gives B, A, C. A negative or too large value puts it last.
  std::size_t at = order < 0 || order >= static_cast<Integer>(list.size()) + 1 ? list.size()
                                                                               : static_cast<std::size_t>(order);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::SetTabStop(bool tabStop) {
  if (tabStop == tabStop_) return;
  tabStop_ = tabStop;
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Checks everything from this control up to the form, but not the form itself, so a control can be
// chosen for the focus before its form is shown.
bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm(this);
  if (!form) return Visible() && Enabled();
  for (const TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return Peer() && Peer()->Widget() && Peer()->Widget()->hasFocus(); }

// In a form the form decides, as it remembers the focused control. Without one the widget is
// created if needed and focused directly, and a hidden or disabled control throws.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation(kCannotFocus);
  HandleNeeded();
  Peer()->Widget()->setFocus(Qt::OtherFocusReason);
}

// Goes depth first: each container stands before its own children, which come before the
// container's next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), current);
  // A control not in the list starts one step outside: going forward begins at the last index, so
  // the first step wraps to 0, and going back begins at 0, so the first step wraps to the last.
  int start = found == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    if (goForward) i = (i + 1) % count;
    else i = (i == 0 ? count : i) - 1;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    // The loop goes round once and tests the starting control last, so when nothing else qualifies
    // the current control itself can be returned.
    if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // Moves that respect tab stops go through the whole tree; those that ignore them stay among this
  // control's direct children.
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
  if (next) next->SetFocus();
}

void TWinControl::SelectFirst() {
  // Prefers a control with a tab stop and settles for any that can take the focus. With neither,
  // the focus stays where it is.
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  if (!first) first = FindNextControl(nullptr, true, false, false);
  if (first) first->SetFocus();
}

bool TWinControl::Showing() const {
  if (!Visible()) return false;
  if (Parent()) return Parent()->Showing();
  return Peer() && Peer()->Widget() && Peer()->Widget()->isVisible();
}

void TWinControl::SetParentBackground(bool value) {
  parentBackground_ = value;
  UpdatePeerColor();
}

// ---- Keys

void TWinControl::KeyDown(Word& key, TShiftState shift) { OnKeyDown(this, key, shift); }
void TWinControl::KeyUp(Word& key, TShiftState shift) { OnKeyUp(this, key, shift); }
void TWinControl::KeyPress(char& key) { OnKeyPress(this, key); }

// A form with KeyPreview sees the key first and can set it to 0, which counts as taken and keeps
// it from the control. Its handler may also free the control, which is likewise reported as taken.
// DoKeyUp and DoKeyPress follow the same rule.
bool TWinControl::DoKeyDown(Word& key, TShiftState shift) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyDown(key, shift);
    if (key == 0) return true;
  }
  if (!IsLiveObject(this)) return true;
  KeyDown(key, shift);
  return key == 0;
}

bool TWinControl::DoKeyUp(Word& key, TShiftState shift) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyUp(key, shift);
    if (key == 0) return true;
  }
  if (!IsLiveObject(this)) return true;
  KeyUp(key, shift);
  return key == 0;
}

bool TWinControl::DoKeyPress(char& key) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    form->KeyPress(key);
    if (key == 0) return true;
  }
  if (!IsLiveObject(this)) return true;
  KeyPress(key);
  return key == 0;
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

// Passed to every child until one takes it (a default or cancel button,
// say) by answering nonzero.
void TWinControl::CMDialogKey(TMessage& message) {
  // Works on a copy, since a button that takes the key may close the form or move controls about.
  // Each child is therefore checked to be alive and still here before it is asked.
  std::vector<TControl*> children;
  for (int i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
  for (TControl* c : children) {
    if (!IsLiveObject(c) || c->Parent() != this) continue;
    // Passes on the same message instead of using Perform, so that the answer stays in
    // message.Result for the caller. Windowed children repeat this for theirs.
    if (c->WindowProc) c->WindowProc(message);
    else c->WndProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::WMGetDlgCode(TMessage& message) { message.Result = WantedKeys(); }

// ---- Scrolling and scaling

void TWinControl::ScrollBy(Integer deltaX, Integer deltaY) {
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      // The scroll is not a new position of the child's own, so the flag keeps the anchor base as
      // it was and saves a layout request for each child.
      c->aligning_ = true;
      c->SetBounds(c->Left() + deltaX, c->Top() + deltaY, c->Width(), c->Height());
      c->aligning_ = false;
    }
  } catch (...) {
    // The counter has to come down on the way out too, or this control would never lay out its
    // children again.
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::ScaleBy(Integer m, Integer d) {
  DisableAlign();
  try {
    ChangeScale(m, d);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::ChangeScale(Integer m, Integer d) {
  if (m == d || d == 0) return;
  // Each child scales its own bounds and, if it is windowed, its children. ScaleBy holds the
  // layout back meanwhile, so aligned children are not placed between half-scaled siblings.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
  TControl::ChangeScale(m, d);
}

// ---- Components and peers

void TWinControl::Notification(TComponent* component, TOperation operation) {
  TControl::Notification(component, operation);
}

void TWinControl::InitializePeer() { TControl::InitializePeer(); }

void TWinControl::CreateChildPeers() {
  for (TControl* c : controls_) c->HandleNeeded();
  for (TWinControl* c : winControls_) c->HandleNeeded();
  RestackChildren();
}

// Raises each widget in list order, so the last ends on top and windowed controls lie above
// graphic ones. ControlAtPos relies on this order.
void TWinControl::RestackChildren() {
  if (!Peer()) return;
  for (TControl* c : controls_)
    if (c->Peer() && c->Peer()->Widget()) c->Peer()->Widget()->raise();
  for (TWinControl* c : winControls_)
    if (c->Peer() && c->Peer()->Widget()) c->Peer()->Widget()->raise();
}

void TWinControl::DestroyHandle() {
  if (!Peer()) return;
  // The children's peers go first. Deleting a Qt widget deletes the widgets inside it, and the
  // children would be left with peers whose widgets are gone.
  for (TControl* c : controls_) c->DestroyHandle();
  for (TWinControl* c : winControls_) c->DestroyHandle();
  TControl::DestroyHandle();
}

// ---- Graphic and custom controls ---------------------------------------------------------------------

QEL_RTTI(TControlCanvas) {}

QEL_RTTI(TGraphicControl) {}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  // The canvas starts with a copy of the font; CMFontChanged renews it after each change.
  canvas_->Font()->Assign(Font());
}

TGraphicControl::~TGraphicControl() {
  // The widget goes before the canvas, so that no paint event can reach a canvas already deleted.
  DestroyHandle();
  delete canvas_;
}

QEL_RTTI(TCustomControl) {}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  canvas_->Font()->Assign(Font());
}

TCustomControl::~TCustomControl() {
  // Same order as in TGraphicControl: first the widget that paints, then the canvas it paints
  // with.
  DestroyHandle();
  delete canvas_;
}

// ---- TControlActionLink ---------------------------------------------------------------------------------

QEL_RTTI(TControlActionLink) {}

TControlActionLink::TControlActionLink(TObject* client) : TActionLink(client) { AssignClient(client); }

// A client that is no control leaves client_ null.
void TControlActionLink::AssignClient(TObject* client) { client_ = dynamic_cast<TControl*>(client); }

namespace {
TCustomAction* CustomAction(TBasicAction* action) { return dynamic_cast<TCustomAction*>(action); }
}  // namespace

// The link holds only while the control still shows the action's caption. A caption changed on the
// control alone no longer matches, so SetCaption leaves it as it is. The other properties follow
// the same rule, each on its own: a control with its own hint still follows the action's enabled
// state.
bool TControlActionLink::IsCaptionLinked() {
  TCustomAction* action = CustomAction(Action());
  return TActionLink::IsCaptionLinked() && action && client_->Caption() == action->Caption();
}

bool TControlActionLink::IsEnabledLinked() {
  TCustomAction* action = CustomAction(Action());
  return TActionLink::IsEnabledLinked() && action && client_->Enabled() == action->Enabled();
}

bool TControlActionLink::IsHintLinked() {
  TCustomAction* action = CustomAction(Action());
  return TActionLink::IsHintLinked() && action && client_->Hint() == action->Hint();
}

bool TControlActionLink::IsVisibleLinked() {
  TCustomAction* action = CustomAction(Action());
  return TActionLink::IsVisibleLinked() && action && client_->Visible() == action->Visible();
}

bool TControlActionLink::IsHelpContextLinked() {
  TCustomAction* action = CustomAction(Action());
  return TActionLink::IsHelpContextLinked() && action && client_->HelpContext() == action->HelpContext();
}

bool TControlActionLink::IsOnExecuteLinked() {
  // Compares the handlers themselves, so a control given its own OnClick keeps it when the
  // action's handler changes.
  return Action() && client_->OnClick.Method() == Action()->OnExecute().Method();
}

void TControlActionLink::SetCaption(const std::string& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}

void TControlActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) client_->SetEnabled(value);
}

void TControlActionLink::SetHint(const std::string& value) {
  if (IsHintLinked()) client_->SetHint(value);
}

void TControlActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}

void TControlActionLink::SetHelpContext(Integer value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(value);
}

void TControlActionLink::SetOnExecute(const TNotifyEvent& value) {
  if (IsOnExecuteLinked()) client_->OnClick = value;
}

}  // namespace qel
