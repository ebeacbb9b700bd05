// The Qt side of the GUI layer. Private: only platform/ui/*.cpp include this
// header (every other header of the tree stays free of Qt).
//
// Texts cross into Qt here and nowhere else: windows-1251 inside the
// program, UTF-16 in Qt. A character the program cannot hold is refused where
// it enters (typed characters are swallowed, other texts raise EConvertError).
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QMenu;
class QMenuBar;
class QIcon;
class QScrollBar;

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/imglist.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// ---- Texts -------------------------------------------------------------------------

QString ToQString(const std::string& text);
// EConvertError for a character that windows-1251 cannot hold.
std::string FromQString(const QString& text);
bool TryFromQString(const QString& text, std::string& result);

// The QApplication, made on first need from the program's command line.
void EnsureQtApplication();
// The width of a vertical scroll bar (the height of a horizontal one) in the
// style in use.
int ScrollBarExtent();
// Brings a window to the front and makes it the active one at once (the
// library activates a form synchronously when it shows it).
void ActivateWindow(QWidget* window);
void RaiseWindow(QWidget* window);

// Builds the menu bar of a form's main menu.
void BuildMenuBar(TMainMenu* menu, QMenuBar* bar);
// Fills a menu bar, or a menu, with the visible items of a menu item.
void FillMenuBar(QMenuBar* bar, TMenuItem* root, TCustomImageList* images);
void FillMenu(QMenu* menu, TMenuItem* root, TCustomImageList* images);
// An image of the list as an icon; a null icon outside the list.
QIcon ImageListIcon(TCustomImageList* list, int index);

// ---- Colours, fonts, cursors, keys -------------------------------------------------

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
QFont ToQFont(const TFont& font);
Qt::CursorShape ToQtCursor(TCursor cursor);
QRect ToQRect(const TRect& r);  // right and bottom exclusive on both sides
TRect FromQRect(const QRect& r);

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

// ---- Drawing -------------------------------------------------------------------------

// The pixels of a bitmap. A painter opened on them by the bitmap's canvas is
// ended before anything else reads or replaces them (Flush).
class BitmapImage {
public:
  QImage image;
  TCanvas* canvas = nullptr;  // the bitmap's canvas, when made
  void Flush();
};

// What a canvas draws with: a painter lent by a paint event, or one of its
// own opened on a bitmap's pixels.
class CanvasPainter {
public:
  explicit CanvasPainter(TCanvas& canvas) : canvas_(canvas) {}
  ~CanvasPainter();

  // A paint event's painter over `bounds` (the widget's rectangle).
  void Lend(QPainter* painter, const QRect& paintRect, const QRect& bounds);
  void EndLend();
  // Pixels to draw on at any time; the painter opens on the first drawing.
  void SetImage(BitmapImage* image) { image_ = image; }
  // Ends an own painter (the pixels are complete).
  void End();

  // The painter with the canvas's pen, brush and font applied; nil when the
  // canvas cannot draw now.
  QPainter* Ready();
  QPainter* Current() const { return painter_; }
  bool CanDraw() const { return painter_ != nullptr || image_ != nullptr; }
  QImage* PixelSource() const { return image_ ? &image_->image : nullptr; }
  QRect PaintRect() const;
  QRect Bounds() const;

  void ApplyPen(QPainter& p) const;
  void ApplyBrush(QPainter& p) const;
  void ApplyFont(QPainter& p) const;
  void ApplyClip(QPainter& p) const;

private:
  TCanvas& canvas_;
  QPainter* painter_ = nullptr;
  bool owned_ = false;
  BitmapImage* image_ = nullptr;
  QRect paintRect_;
  QRect bounds_;
};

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

// ---- Menus and images ------------------------------------------------------------------

// The images of an image list, each Width x Height with transparency.
class ImageListImages {
public:
  std::vector<QImage> images;
};

// The image a graphic draws as (a bitmap with its transparent colour cut
// out when it is transparent).
QImage GraphicImage(TGraphic* graphic);
// Clears every pixel of an ARGB32 image whose colour (alpha aside) is key.
void CutOutColor(QImage& image, QRgb key);

}  // namespace detail
}  // namespace qel
