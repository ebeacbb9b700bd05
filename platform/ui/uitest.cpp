/*
 * Drives the program's Qt widgets with made-up user input and reads back what they show. An input
 * function has the control's peer made, picks the widget that takes the event and hands it a Qt
 * event with sendEvent, so the handlers have run when the call returns; PostDblClick alone queues
 * its events instead. Because a handler may destroy the receiver, sequences such as a click, a key
 * press or a thumb drag test a QPointer or IsLiveObject before the next event. The menu and dialog
 * functions start from the popup or dialog Qt has on top and work on its actions and child
 * widgets, not on controls. Two event filters record when a modal window blocks input, one for the
 * windows of the whole application and one for a single form.
 */
#include "platform/ui/uitest.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include <algorithm>

#include "platform/ui/forms.h"
#include "platform/ui/qtdraw_p.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/comctrls.h"

namespace qel {
namespace {

QWidget* TargetWidget(TControl* control) {
  // HandleNeeded comes before the peer is used, here and in the functions below. Mouse and wheel
  // input starts from the peer's Container(), whereas keys, hints and grabs use its Widget().
  control->HandleNeeded();
  return control->Peer()->Container();
}

// The widget of the control that the window system gives the mouse at the
// point: the inner widget there (a list's or a memo's viewport), else the
// control's own. `local` comes in the control's coordinates and goes out in
// the widget's.
QWidget* MouseReceiver(TControl* control, QPoint& local) {
  QWidget* widget = TargetWidget(control);
  // A child that belongs to another control is passed over, so the event goes to the control the
  // caller named even where a nested control covers the point. childAt finds only descendants,
  // which is what mapFrom needs to convert the point.
  if (QWidget* child = widget->childAt(local)) {
    if (detail::QtPeer::Of(child) && detail::QtPeer::Of(child)->Control() == control) {
      local = child->mapFrom(widget, local);
      return child;
    }
  }
  return widget;
}

// Gives the mouse event to the widget of the control under the point, at
// once, or queued with `post` as the window system queues the user's.
void SendMouse(TControl* control, QEvent::Type type, TMouseButton button, TShiftState shift, Integer x, Integer y,
               bool post = false) {
  QPoint local(x, y);
  QWidget* receiver = MouseReceiver(control, local);
  // Qt reports in `button` the one that changed and in `buttons` those held after the change. A
  // move changes none, so whatever button the caller passed is dropped here.
  Qt::MouseButton qtButton = type == QEvent::MouseMove ? Qt::NoButton : ButtonToQt(button);
  Qt::MouseButtons buttons;
  if (shift.Contains(ssLeft)) buttons |= Qt::LeftButton;
  if (shift.Contains(ssRight)) buttons |= Qt::RightButton;
  if (shift.Contains(ssMiddle)) buttons |= Qt::MiddleButton;
  // The held set must agree with the event: a press counts its own button as down, a release no
  // longer does. With an empty shift, a left press carries LeftButton in `buttons` and the release
  // that follows carries none, so callers need not name the button in `shift`.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) buttons |= qtButton;
  if (type == QEvent::MouseButtonRelease) buttons &= ~Qt::MouseButtons(qtButton);
  QPointF global = receiver->mapToGlobal(QPointF(local));
  if (post) {
    // postEvent takes ownership of the event and deletes it after delivery, so it has to come from
    // the heap; the event for sendEvent below can live on the stack.
    QApplication::postEvent(receiver, new QMouseEvent(type, QPointF(local), global, qtButton, buttons, ShiftToQt(shift)));
    return;
  }
  QMouseEvent event(type, QPointF(local), global, qtButton, buttons, ShiftToQt(shift));
  QApplication::sendEvent(receiver, &event);
}

// Where the window system puts a key: a menu that shows holds the keyboard;
// otherwise the focused widget, or the active window when none has the focus.
QWidget* KeyReceiver(TControl* target) {
  // A given target gets the key even while a menu shows. Without one the result may be null, when
  // no window of the program is active, and callers have to test for it.
  if (target) {
    target->HandleNeeded();
    return target->Peer()->Widget();
  }
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return QApplication::activeWindow();
}

// A push button's text and picture, with the frame and margins of the
// style; without the least width some styles give every button with a text.
QSize PushButtonSizeNeeded(QPushButton* button) {
  // TextShowMnemonic keeps the "&" marks out of the measured width. A picture adds its width and a
  // gap of 4 and can only raise the height: a text of 40 by 14 with a 16 by 16 icon makes contents
  // of 60 by 16.
  const QFontMetrics metrics(button->font());
  QSize contents = metrics.size(Qt::TextShowMnemonic, button->text());
  if (!button->icon().isNull()) {
    contents.rwidth() += button->iconSize().width() + 4;
    contents.rheight() = std::max(contents.height(), button->iconSize().height());
  }
  // The option's text stays unset, since it is a text in the option that makes some styles widen
  // the button to their least width. The default, auto-default and flat features are copied
  // because the space a style reserves around the contents can depend on them.
  QStyleOptionButton option;
  option.initFrom(button);
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
  return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
}

TPoint LabelSizeNeeded(TCustomLabel* label) {
  const QFontMetrics metrics(ToQFont(*label->Font()));
  const int flags = label->ShowAccelChar() ? Qt::TextShowMnemonic : 0;
  const QString text = ToQString(label->Caption());
  // The rectangle is as wide as the label, at least 1, and so tall that height never limits the
  // wrapping. The width returned never exceeds the label's own, and the height is at least one
  // line, even for an empty caption.
  if (label->WordWrap()) {
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, std::max(label->Width(), 1), 100000), flags | Qt::TextWordWrap, text);
    return {std::min(wrapped.width(), label->Width()), std::max(wrapped.height(), metrics.height())};
  }
  const QRect natural = metrics.boundingRect(QRect(0, 0, 100000, 100000), flags, text);
  return {natural.width(), std::max(natural.height(), metrics.height())};
}

}  // namespace

TPoint CaptionSizeNeeded(TControl* control) {
  // Labels go first because they are measured from their own font and caption, without having a
  // peer made. The other controls are measured through the Qt button behind them.
  if (auto* label = dynamic_cast<TCustomLabel*>(control)) return LabelSizeNeeded(label);
  if (!dynamic_cast<TButtonControl*>(control)) return {0, 0};
  control->HandleNeeded();
  auto* button = qobject_cast<QAbstractButton*>(control->Peer()->Widget());
  // An empty text counts as no caption, so a button with nothing but a picture also gives (0, 0).
  if (!button || button->text().isEmpty()) return {0, 0};
  if (auto* push = qobject_cast<QPushButton*>(button)) {
    const QSize needed = PushButtonSizeNeeded(push);
    return {needed.width(), needed.height()};
  }
  // A check box or radio button shows its text and its mark whole when it
  // is as tall as the taller of the two; the hint's extra rows are room for
  // the focus frame only.
  const QSize hint = button->sizeHint();
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  const int mark = button->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                                                nullptr, button);
  const int text = QFontMetrics(button->font()).height();
  return {hint.width(), std::max(mark, text)};
}

std::string ShownHint(TControl* control) {
  control->HandleNeeded();
  QWidget* widget = control->Peer()->Widget();
  return widget ? FromQString(widget->toolTip()) : std::string();
}

void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y) {
  SendMouse(control, QEvent::MouseButtonPress, button, shift, x, y);
}

void SimulateMouseMove(TControl* control, TShiftState shift, Integer x, Integer y) {
  // mbLeft only fills the parameter, as SendMouse replaces it with NoButton for a move. To move
  // with a button held, as in a drag, the caller puts ssLeft or its like in `shift`.
  SendMouse(control, QEvent::MouseMove, mbLeft, shift, x, y);
}

void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, Integer x, Integer y) {
  SendMouse(control, QEvent::MouseButtonRelease, button, shift, x, y);
}

void SimulateClick(TControl* control) { SimulateClick(control, control->Width() / 2, control->Height() / 2); }

void SimulateClick(TControl* control, Integer x, Integer y, TMouseButton button) {
  SimulateMouseDown(control, button, {}, x, y);
  // The press runs the control's handlers at once, and one of them may destroy the control, so the
  // pointer is tested before it is used again.
  if (IsLiveObject(control)) SimulateMouseUp(control, button, {}, x, y);
}

void SimulateDblClick(TControl* control, Integer x, Integer y) {
  // Qt gives the second press of a double click as MouseButtonDblClick in place of a plain press,
  // so the whole sequence is press, release, double click, release. Each of the first three may
  // end the control's life.
  SimulateClick(control, x, y);
  if (IsLiveObject(control)) SendMouse(control, QEvent::MouseButtonDblClick, mbLeft, {}, x, y);
  if (IsLiveObject(control)) SimulateMouseUp(control, mbLeft, {}, x, y);
}

void SimulateSecondPressOfDoubleClick(TControl* control) {
  // The point is worked out before the event goes out, because the control may be gone by the time
  // the release needs it.
  const Integer x = control->Width() / 2, y = control->Height() / 2;
  SendMouse(control, QEvent::MouseButtonDblClick, mbLeft, {}, x, y);
  if (IsLiveObject(control)) SimulateMouseUp(control, mbLeft, {}, x, y);
}

void PostDblClick(TControl* control, Integer x, Integer y) {
  // The peer is made and the receiving widget chosen now, while posting, not at delivery. No live
  // test is needed between the events: Qt discards those still queued for a widget that is
  // destroyed.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
    SendMouse(control, type, mbLeft, {}, x, y, true);
}

void SimulateMouseWheel(TControl* control, Integer wheelDelta, TShiftState shift) {
  QWidget* widget = TargetWidget(control);
  // Unlike the mouse functions, this one sends to the container itself and does not look for an
  // inner widget under the point. The delta goes in as the vertical angle, where Qt counts 120 for
  // one notch of a common wheel and a positive value turns away from the user.
  QPointF local(control->Width() / 2.0, control->Height() / 2.0);
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, wheelDelta), Qt::NoButton,
                    ShiftToQt(shift), Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

void SimulateContextMenu(TControl* control, Integer x, Integer y) {
  QPoint local(x, y);
  // MouseReceiver also rewrites `local`, so it has to run before the event is built: both
  // positions in the event are then taken from the receiver's coordinates.
  QWidget* receiver = MouseReceiver(control, local);
  QContextMenuEvent event(QContextMenuEvent::Mouse, local, receiver->mapToGlobal(local));
  QApplication::sendEvent(receiver, &event);
}

namespace {

// The close button the tab shows; nil when it shows none.
QWidget* TabCloseButton(TCustomTabControl* tabs, int index) {
  tabs->HandleNeeded();
  auto* bar = tabs->Peer()->Widget()->findChild<QTabBar*>();
  if (!bar || index < 0 || index >= bar->count()) return nullptr;
  // The style decides on which side of the tab the close button sits, so both sides are tried. A
  // button that exists but is hidden counts as none.
  QWidget* button = bar->tabButton(index, QTabBar::RightSide);
  if (!button) button = bar->tabButton(index, QTabBar::LeftSide);
  return button && button->isVisible() ? button : nullptr;
}

}  // namespace

std::string ShownTabCloseHint(TCustomTabControl* tabs, int index) {
  QWidget* button = TabCloseButton(tabs, index);
  return button ? FromQStringReplacing(button->toolTip(), '?') : std::string();
}

bool SimulateTabCloseClick(TCustomTabControl* tabs, int index) {
  QWidget* button = TabCloseButton(tabs, index);
  if (!button) return false;
  // The press or the release may close the tab and delete its button. The guard turns null then,
  // and the lambda returns before it touches the raw pointer.
  QPointer<QWidget> guard(button);
  const QPointF at = QRectF(button->rect()).center();
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    if (!guard) return;
    QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(button, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  // True means that the button was there to be clicked, not that the tab has closed: the program
  // may refuse.
  return true;
}

bool SimulateThumbDrag(TControl* control, bool vertical, int position) {
  control->HandleNeeded();
  detail::QtPeer* peer = control->Peer();
  QScrollBar* bar = peer ? (vertical ? peer->vertScrollBar : peer->horzScrollBar).data() : nullptr;
  if (!bar || !bar->isVisible()) return false;
  // Where the style puts the thumb now and the length it can travel.
  QStyleOptionSlider option;
  // QScrollBar's own initStyleOption is protected, so the option is filled by hand. It has to
  // match what the bar gives the style, or the thumb computed here would lie elsewhere than the
  // one the bar tests the press against.
  option.initFrom(bar);
  option.orientation = bar->orientation();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  QStyle* style = bar->style();
  const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const int length = vertical ? thumb.height() : thumb.width();
  // The thumb's near edge can travel the groove's length less its own. With a groove of 100, a
  // thumb of 20 and a range of 0 to 200, the span is 80 and position 50 lies at pixel 20; a thumb
  // now at 0 is therefore dragged by 20. Position 51 also rounds to pixel 20, so when the range is
  // longer than the span the bar may stop beside the position asked for.
  const int span = (vertical ? groove.height() : groove.width()) - length;
  const int from = vertical ? thumb.top() - groove.top() : thumb.left() - groove.left();
  const int to = QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), position, span, option.upsideDown);
  // Pressing the thumb's centre and moving by the difference keeps the grip constant, so the
  // thumb's edge travels exactly as far as the pointer.
  const QPoint press = thumb.center();
  const QPoint release = press + (vertical ? QPoint(0, to - from) : QPoint(to - from, 0));
  QPointer<QScrollBar> guard(bar);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    if (!guard) return;
    QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
  };
  send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  // The move names no changed button but keeps the left one held, since a scroll bar follows the
  // pointer only while that button is down.
  send(QEvent::MouseMove, release, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
  return true;
}

void SimulateKey(Word key, TShiftState shift, char character, TControl* target) {
  QWidget* receiver = KeyReceiver(target);
  if (!receiver) return;
  // The release goes to the widget that got the press, even if the press moved the focus, and is
  // dropped if the press destroyed that widget.
  QPointer<QWidget> guard(receiver);
  QString text = character ? ToQString(std::string(1, character)) : QString();
  QKeyEvent press(QEvent::KeyPress, KeyToQt(key), ShiftToQt(shift), text);
  QApplication::sendEvent(receiver, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, KeyToQt(key), ShiftToQt(shift), text);
  QApplication::sendEvent(guard.data(), &release);
}

void SimulateKeyDown(Word key, TShiftState shift, TControl* target) {
  // The receiver is looked up anew for the press here and for the release in SimulateKeyUp, so a
  // focus change in between sends the release to another widget. Neither event carries a text, so
  // a key sent this way types no character.
  if (QWidget* receiver = KeyReceiver(target)) {
    QKeyEvent press(QEvent::KeyPress, KeyToQt(key), ShiftToQt(shift));
    QApplication::sendEvent(receiver, &press);
  }
}

void SimulateKeyUp(Word key, TShiftState shift, TControl* target) {
  if (QWidget* receiver = KeyReceiver(target)) {
    QKeyEvent release(QEvent::KeyRelease, KeyToQt(key), ShiftToQt(shift));
    QApplication::sendEvent(receiver, &release);
  }
}

void SimulateText(const std::string& text, TControl* target) {
  for (char c : text) {
    // Each byte is taken as one character, and made unsigned so that those above 127 do not
    // compare as negative. Letters use the code of their capital: 'b' is 98 - 97 + 65 = 66, the
    // same key as 'B', and only the shift state and the text tell the two apart.
    auto b = static_cast<unsigned char>(c);
    Word key = 0;
    if (b >= 'a' && b <= 'z') key = static_cast<Word>(b - 'a' + 'A');
    else if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) key = b;
    else if (c == ' ') key = VK_SPACE;
    else key = KeyOfCyrillicChar(c);
    TShiftState shift;
    // Only Latin capitals add the shift key; for other characters the text in the event carries
    // the case. SimulateKey looks for the receiver at each character, so without a target the rest
    // of the text follows a focus that moves.
    if (b >= 'A' && b <= 'Z') shift.Include(ssShift);
    SimulateKey(key, shift, c, target);
  }
}

void SimulateWindowClose(TCustomForm* form) {
  form->HandleNeeded();
  // The event goes to the top-level window around the form's widget. Sending it runs only the
  // close handling: QWidget::close would also hide the window once the event is accepted, and that
  // step does not happen here.
  QWidget* window = form->Peer()->Widget()->window();
  QCloseEvent close;
  QApplication::sendEvent(window, &close);
}

std::unique_ptr<TBitmap> GrabControl(TControl* control) {
  control->HandleNeeded();
  QWidget* widget = control->Peer()->Widget();
  auto bitmap = std::make_unique<TBitmap>();
  // grab() has the widget and its children draw themselves into a pixmap, so this works for a
  // control that is covered or not on the screen, unlike GrabScreen. ImageChanged is called only
  // when the pixels are in place.
  QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bitmap->Image()->image = image;
  bitmap->ImageChanged();
  return bitmap;
}

std::unique_ptr<TBitmap> GrabScreen(TControl* control) {
  control->HandleNeeded();
  QWidget* widget = control->Peer()->Widget();
  QWidget* window = widget->window();
  auto bitmap = std::make_unique<TBitmap>();
  // A window system shows a new window some events after the toolkit asks;
  // wait for those events (never for a fixed time), a bounded number.
  for (int round = 0; round < 200 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++round)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // The wait can also end because its rounds ran out; the caller then gets the bitmap with no
  // image put into it, not a null pointer.
  if (!window->windowHandle() || !window->windowHandle()->isExposed()) return bitmap;
  // Drawn now and flushed to the window system, whose answer to the grab
  // comes after the drawing it was sent.
  window->repaint();
  // The grab is made from the top-level window, so the control's corner is converted to that
  // window's coordinates: a control of 80 by 25 at (10, 20) takes just that rectangle.
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  QImage image = window->screen()
                     ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bitmap->Image()->image = image;
  bitmap->ImageChanged();
  return bitmap;
}

void SetClipboardUtf8(const std::string& utf8) {
  // The clipboard can be used only once the application object exists. The length is passed along
  // with the data, so a zero byte does not cut the text short.
  EnsureQtApplication();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

TWinControl* FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  // The result is null both when no control is found for the focused widget and when the one found
  // is not a TWinControl.
  return dynamic_cast<TWinControl*>(detail::QtPeer::ControlAt(focus));
}

namespace {

// The windows the toolkit has told that a modal window blocks them, and
// not yet that it no longer does.
class TBlockWatch : public QObject {
public:
  using QObject::QObject;
  // A window that was never reported as blocked is not in the set and so counts as free, including
  // one blocked before the watch was installed.
  bool Blocked(const QWindow* window) const { return blocked_.contains(window); }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(object);
    if (window && event->type() == QEvent::WindowBlocked && !blocked_.contains(window)) {
      blocked_.insert(window);
      // The set holds bare addresses. Without this removal, a new window given the address of a
      // destroyed one would seem blocked. The captured pointer is only compared, never followed.
      connect(window, &QObject::destroyed, this, [this, window] { blocked_.remove(window); });
    }
    if (window && event->type() == QEvent::WindowUnblocked) blocked_.remove(window);
    // The filter only listens: returning true would keep the event from the window.
    return false;
  }

private:
  QSet<const QObject*> blocked_;
};

}  // namespace

bool WindowTakesUserInput(TCustomForm* form) {
  EnsureQtApplication();
  // The watch is a child of the application object and dies with it. The QPointer then turns null,
  // so a later application gets a watch of its own.
  static QPointer<TBlockWatch> watch;
  if (!watch) {
    watch = new TBlockWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
  }
  form->HandleNeeded();
  const QWindow* window = form->Peer()->Widget()->window()->windowHandle();
  // A form whose window has no native window yet takes no input, so the answer is false.
  return window && !watch->Blocked(window);
}

// ---- Menus as the screen shows them

namespace {

QMenu* TopShownMenu() {
  EnsureQtApplication();
  // Other popups, such as the list of a combo box, are not a QMenu and give null here.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu && menu->isVisible() ? menu : nullptr;
}

// A caption as it shows: the text up to the short-cut's, without the
// access-key marks.
QString ShownCaptionText(QString text) {
  // The short-cut's part is cut off first, then the marks go: "&Save\tCtrl+S" becomes "Save" and
  // "Cut && Paste" becomes "Cut & Paste". A single "&" at the very end is dropped.
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) text.truncate(tab);
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        plain += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    plain += text[i];
  }
  return plain;
}

std::string ShownCaption(const QString& text) { return FromQString(ShownCaptionText(text)); }

std::string EntryCaption(const QAction* action) { return ShownCaption(action->text()); }

QAction* ShownEntry(QWidget* menu, const std::string& caption) {
  // It takes a plain QWidget because a menu and a menu bar both keep their entries as actions. If
  // two visible entries have the same caption, the first one is found.
  for (QAction* action : menu->actions())
    if (action->isVisible() && !action->isSeparator() && EntryCaption(action) == caption) return action;
  return nullptr;
}

void SendKeyTo(QWidget* receiver, Qt::Key key) {
  // A press such as Escape or Return can close and delete the receiver, so the release is sent
  // only while it still exists.
  QPointer<QWidget> guard(receiver);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(receiver, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(guard.data(), &release);
}

// The mouse moved onto the point, pressed and released there.
void ClickAt(QWidget* widget, QPoint local) {
  QPointer<QWidget> guard(widget);
  // The global point is taken once, while the widget surely exists, and serves all three events;
  // each later event first checks that the widget outlived the one before.
  const QPointF global = widget->mapToGlobal(QPointF(local));
  QMouseEvent move(QEvent::MouseMove, QPointF(local), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  if (!guard) return;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (!guard) return;
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(guard.data(), &release);
}

}  // namespace

// The address serves only to be compared with another answer; it is not meant to be turned back
// into a pointer.
std::uintptr_t ShownMenu() { return reinterpret_cast<std::uintptr_t>(TopShownMenu()); }

std::vector<TShownMenuEntry> ShownMenuEntries() {
  std::vector<TShownMenuEntry> entries;
  QMenu* menu = TopShownMenu();
  if (!menu) return entries;
  for (QAction* action : menu->actions())
    if (action->isVisible() && !action->isSeparator())
      entries.push_back({EntryCaption(action), action->isEnabled(), action->menu() != nullptr});
  return entries;
}

std::string ShownMenuTitle() {
  QMenu* menu = TopShownMenu();
  return menu ? ShownCaption(menu->title()) : std::string();
}

bool PickShownMenuEntry(const std::string& caption, bool byKeys) {
  QMenu* menu = TopShownMenu();
  QAction* entry = menu ? ShownEntry(menu, caption) : nullptr;
  // Disabled entries are refused before any input is sent, so a false from here leaves the menu as
  // it was.
  if (!entry || !entry->isEnabled()) return false;
  if (!byKeys) {
    ClickAt(menu, menu->actionGeometry(entry).center());
    return true;
  }
  // Down walks the enabled entries, round from the last to the first.
  const auto entries = menu->actions();
  // The limit ends the walk if the entry never becomes active: a menu with 3 actions, separators
  // and hidden ones included, gets at most 4 presses. No key is sent if the entry is active
  // already.
  for (qsizetype step = 0; step <= entries.size() && menu->activeAction() != entry; ++step)
    SendKeyTo(menu, Qt::Key_Down);
  // Without this test the key below would work on whichever entry the walk had stopped at.
  if (menu->activeAction() != entry) return false;
  SendKeyTo(menu, entry->menu() ? Qt::Key_Right : Qt::Key_Return);
  return true;
}

void CloseShownMenus() {
  // Each round takes the menu then on top, so a sub-menu goes before its parent. The limit of 16
  // rounds ends the loop if closing one menu keeps bringing up another.
  for (int round = 0; round < 16; ++round) {
    QMenu* menu = TopShownMenu();
    if (!menu) return;
    SendKeyTo(menu, Qt::Key_Escape);
    if (menu->isVisible()) menu->hide();
  }
}

bool ClickMenuBarEntry(TCustomForm* form, const std::string& caption) {
  if (!form) return false;
  form->HandleNeeded();
  detail::QtPeer* peer = form->Peer();
  QMenuBar* bar = peer ? peer->menuBar.data() : nullptr;
  if (!bar || !bar->isVisible()) return false;
  QAction* entry = ShownEntry(bar, caption);
  // ShownEntry may return a disabled entry, so that is tested apart; it gives false just as a
  // missing one does.
  if (!entry || !entry->isEnabled()) return false;
  ClickAt(bar, bar->actionGeometry(entry).center());
  return true;
}

// ---- The toolkit's own windows as the screen shows them

namespace {

// The modal window on top, else the last dialog shown without modality
// (the find and replace dialogs).
QDialog* TopShownDialog() {
  EnsureQtApplication();
  // A modal window that is not a QDialog, such as a modal form of the program, does not end the
  // search: the loop below may still find a dialog.
  if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return modal;
  QDialog* shown = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) shown = dialog;
  return shown;
}

// Whether the widget shows on the screen inside its window.
bool ShowsInWindow(const QWidget* widget) { return widget->isVisibleTo(widget->window()); }

void AddShownText(std::vector<std::string>& texts, const QString& text) {
  if (text.isEmpty()) return;
  // Texts are compared after their marks are removed, so "&OK" and "OK" are listed once. A text of
  // nothing but a mark comes out empty and is left out.
  const std::string shown = FromQStringReplacing(ShownCaptionText(text), '?');
  if (!shown.empty() && std::find(texts.begin(), texts.end(), shown) == texts.end()) texts.push_back(shown);
}

void AddColumnTitles(std::vector<std::string>& texts, const QHeaderView* header) {
  if (!header->model()) return;
  for (int section = 0; section < header->count(); ++section)
    if (!header->isSectionHidden(section))
      AddShownText(texts, header->model()->headerData(section, header->orientation()).toString());
}

}  // namespace

std::vector<std::string> ShownDialogTexts() {
  std::vector<std::string> texts;
  QDialog* dialog = TopShownDialog();
  if (!dialog) return texts;
  AddShownText(texts, dialog->windowTitle());
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    // The test is against the dialog, so widgets on a tab page that is not in front are left out,
    // as their page is hidden.
    if (!ShowsInWindow(widget)) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) AddShownText(texts, label->text());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) AddShownText(texts, button->text());
    else if (auto* group = qobject_cast<QGroupBox*>(widget)) AddShownText(texts, group->title());
    else if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->orientation() == Qt::Horizontal)
      AddColumnTitles(texts, header);
    // This stands outside the chain above so that a button can give both its text and its tool
    // tip; a button with only a picture is known by its tip alone.
    if (qobject_cast<QAbstractButton*>(widget)) AddShownText(texts, widget->toolTip());
  }
  return texts;
}

bool CloseShownDialog() {
  QDialog* dialog = TopShownDialog();
  if (!dialog) return false;
  SendKeyTo(dialog, Qt::Key_Escape);
  // True tells that Escape was sent; a dialog may still stay open.
  return true;
}

bool SimulateScrollBarContextMenu(TControl* control, bool vertical) {
  control->HandleNeeded();
  for (QScrollBar* bar : control->Peer()->Widget()->findChildren<QScrollBar*>()) {
    // The first showing bar of the wanted direction is used, and findChildren searches all levels,
    // so a bar of a nested widget can be the one found.
    if (!ShowsInWindow(bar) || (bar->orientation() == Qt::Vertical) != vertical) continue;
    const QPoint local = bar->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, bar->mapToGlobal(local));
    // If the bar runs its menu inside this event, the call returns only after the menu has closed.
    // A tick that is to read or close the menu must therefore be started beforehand.
    QApplication::sendEvent(bar, &event);
    return true;
  }
  return false;
}

void TickFromEventLoop(std::function<bool()> tick) {
  EnsureQtApplication();
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  // The tick and its `busy` flag live in the lambda and last from one timeout to the next, which
  // is why it is mutable. With the timer as context object the connection, and the tick with it,
  // goes when the timer is deleted.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tick = std::move(tick), busy = false]() mutable {
    // A tick that starts a loop of its own (a menu's command showing a
    // window) is not entered again from that loop.
    if (busy) return;
    busy = true;
    const bool again = tick();
    busy = false;
    if (!again) {
      // deleteLater acts only once control is back in an event loop, so the timer is stopped first
      // to rule out a further tick.
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

struct TModalBlockWatch::Filter : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    // `blocked` follows the latest event and is not a depth, while `times` only grows: block,
    // unblock, block leaves true and 2. The events are passed on, so the form still handles them
    // itself.
    if (event->type() == QEvent::WindowBlocked) {
      blocked = true;
      ++times;
    } else if (event->type() == QEvent::WindowUnblocked) {
      blocked = false;
    }
    return QObject::eventFilter(watched, event);
  }
  bool blocked = false;
  int times = 0;
};

TModalBlockWatch::TModalBlockWatch(TCustomForm* form) : filter_(std::make_unique<Filter>()) {
  // The peer is made first because the filter is installed on its widget. Counting starts at zero
  // and unblocked, whatever came before.
  form->HandleNeeded();
  form->Peer()->Widget()->installEventFilter(filter_.get());
}

// The destructor is defined here because unique_ptr needs the complete Filter to delete it, and
// the header only declares that type. Qt drops a destroyed filter from the object it watched, so
// the watch may end before the form.
TModalBlockWatch::~TModalBlockWatch() = default;

bool TModalBlockWatch::Blocked() const { return filter_->blocked; }
int TModalBlockWatch::TimesBlocked() const { return filter_->times; }

}  // namespace qel
