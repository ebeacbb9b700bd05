/*
 * Holds helpers shared by the common controls, the scrolling frame of the tree and list views, and
 * the progress bar. ViewScroller builds a frame with an inner viewport and two scroll bars; its
 * owner fills in the axes and the border, then calls Apply to lay them out, and the user's
 * scrolling comes back through scrolled_. The progress bar keeps its values in fields, and its
 * setters adjust them and push the whole set to the widget.
 */
#include "platform/ui/comctrls.h"

#include <QApplication>
#include <QFrame>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "platform/rtl/format.h"
#include "platform/ui/comctrls_p.h"
#include "platform/ui/published_p.h"

// The common controls live one family to a source: tabcontrols.cpp,
// treeview.cpp, listview.cpp, toolbar.cpp and statusbar.cpp. Here are what
// they share and the progress bar.

namespace qel {

namespace detail {

namespace {
constexpr char kListIndexError[] = "List index (%d) out of bounds";
}  // namespace

void ListIndexError(int index) { throw EListError(Format(kListIndexError, {index})); }

TCanvas* MeasureCanvas(TFont* font) {
  // One canvas serves all callers, and each call changes its font, so measure at once and don't
  // keep the pointer for later.
  static TCanvas* canvas = new TCanvas;
  canvas->SetFont(font);
  return canvas;
}

// The field is taken by reference and replaced together with its registrations: they are taken off
// the old list before being made on the new one. Either list may be null, and so may the link,
// when the holder doesn't follow changes.
void AssignImages(TComponent* holder, TCustomImageList*& field, TCustomImageList* value, TChangeLink* link) {
  if (field == value) return;
  if (field) {
    if (link) field->UnRegisterChanges(link);
    field->RemoveFreeNotification(holder);
  }
  field = value;
  if (field) {
    if (link) field->RegisterChanges(link);
    field->FreeNotification(holder);
  }
}

void DrawText(TCanvas* canvas, const TRect& rect, const std::string& text, TAlignment alignment, bool wordBreak,
              bool ellipsis) {
  TTextStyle style;
  style.Alignment = alignment;
  // Wrapped text starts at the top, a single line is centred in height. An ellipsis is used for
  // single lines only.
  style.Layout = wordBreak ? tlTop : tlCenter;
  style.SingleLine = !wordBreak;
  style.WordBreak = wordBreak;
  style.Clipping = true;
  style.EndEllipsis = ellipsis && !wordBreak;
  canvas->TextRect(rect, rect.Left, rect.Top, text, style);
}

// ---- The scroll bars of tree and list views -----------------------------------------------------------

TRect ViewScroller::Client() const {
  Integer b = BorderPixels();
  // A control 200 by 100 with a border of 2 and only a vertical bar of 16 has a client area of 180
  // by 96. Sizes stop at 0 when the control is smaller than its borders and bars.
  Integer extent = vert.shown || horz.shown ? ScrollBarExtent() : 0;
  return Rect(0, 0, std::max<Integer>(control_->Width() - 2 * b - (vert.shown ? extent : 0), 0),
              std::max<Integer>(control_->Height() - 2 * b - (horz.shown ? extent : 0), 0));
}

QtPeer* ViewScroller::CreatePeer() {
  auto* frame = new QFrame;
  auto* viewport = new QWidget(frame);
  auto* peer = new QtPeer(control_, frame);
  peer->SetContainer(viewport);
  // Painting and the mouse belong to the viewport, so the border and the bars lie outside the
  // client area.
  peer->paintWidget = viewport;
  peer->Watch(viewport);
  frame->setFocusPolicy(Qt::StrongFocus);
  // Without this, mouse events the widgets don't accept would travel on to the parent widget.
  frame->setAttribute(Qt::WA_NoMousePropagation);
  viewport->setAttribute(Qt::WA_NoMousePropagation);
  for (bool vertical : {false, true}) {
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, frame);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    (vertical ? peer->vertScrollBar : peer->horzScrollBar) = bar;
    QObject::connect(bar, &QAbstractSlider::valueChanged, bar, [this, peer, vertical](int value) {
      // Apply moves the bars too; only movements outside an update, from the control's current
      // peer, are passed on as scrolling.
      if (peer->updating || control_->Peer() != peer) return;
      GuardEvent(control_, [&] { scrolled_(vertical, value); });
    });
  }
  return peer;
}

// Must be called after a change of the axes, the border or the control's size, as nothing here
// watches them. Before there is a peer it does nothing.
void ViewScroller::Apply() {
  QtPeer* peer = control_->Peer();
  if (!peer || !peer->Widget()) return;
  PeerUpdate update(control_);
  auto* frame = static_cast<QFrame*>(peer->Widget());
  frame->setFrameStyle(border ? QFrame::WinPanel | QFrame::Sunken : QFrame::NoFrame);
  Integer b = BorderPixels();
  Integer extent = ScrollBarExtent();
  TRect client = Client();
  peer->Container()->setGeometry(b, b, client.Width(), client.Height());
  for (bool vertical : {false, true}) {
    QScrollBar* bar = vertical ? peer->vertScrollBar.data() : peer->horzScrollBar.data();
    if (!bar) continue;
    const Axis& a = vertical ? vert : horz;
    // The range goes before the value, because setValue limits the value to the range in force.
    bar->setRange(0, std::max<Integer>(a.max, 0));
    bar->setPageStep(std::max<Integer>(a.page, 1));
    bar->setSingleStep(std::max<Integer>(a.step, 1));
    bar->setValue(a.value);
    // The bars lie against the client area: with a border of 2 and a client width of 180 the
    // vertical one starts at 182. When both show, the corner between them stays free.
    if (vertical) bar->setGeometry(b + client.Width(), b, extent, client.Height());
    else bar->setGeometry(b, b + client.Height(), client.Width(), extent);
    bar->setVisible(a.shown);
  }
}

}  // namespace detail

// ---- TProgressBar ---------------------------------------------------------------------------------------

QEL_RTTI(TProgressBar) {
  published::Align(c);
  published::Anchors(c);
  published::Drag(c);
  published::Enabled(c);
  published::Hints(c);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  c.Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal);
  published::PopupMenu(c);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
  published::Tabs(c, false);
  published::Visible(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  published::FocusEvents(c);
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

detail::QtPeer* TProgressBar::CreatePeer() {
  auto* bar = new QProgressBar;
  // The toolkit would otherwise write the percentage on the bar.
  bar->setTextVisible(false);
  return new detail::QtPeer(this, bar);
}

void TProgressBar::InitializePeer() {
  TWinControl::InitializePeer();
  PushValues();
}

void TProgressBar::PushValues() {
  auto* bar = detail::WidgetOf<QProgressBar>(this);
  if (!bar) return;
  bar->setOrientation(orientation_ == pbHorizontal ? Qt::Horizontal : Qt::Vertical);
  // A maximum below the minimum is treated as equal to it, so the range is never reversed.
  bar->setRange(min_, std::max(min_, max_));
  bar->setValue(position_);
}

void TProgressBar::SetMin(Integer value) {
  min_ = value;
  position_ = std::max(position_, min_);
  PushValues();
}

void TProgressBar::SetMax(Integer value) {
  max_ = value;
  // Lowering the maximum from 100 to 40 pulls a position of 70 down to 40.
  position_ = std::min(position_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetPosition(Integer value) {
  // std::clamp requires its lower bound not to exceed the upper, hence the inner max.
  position_ = std::clamp(value, min_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  orientation_ = value;
  PushValues();
}

void TProgressBar::StepBy(Integer delta) {
  Integer position = position_ + delta;
  // Past the end the surplus carries on from the start: with 0 to 100, a step of 10 from 95 gives
  // 105 and so 5. Reaching exactly 100 stays there, and a negative step stops at the minimum in
  // SetPosition.
  if (position > max_) position = min_ + (position - max_);
  SetPosition(position);
}

void TProgressBar::StepIt() { StepBy(step_); }

namespace {
// Runs during static initialisation and registers the controls of the whole family, including
// those implemented in the other sources.
[[maybe_unused]] const bool comctrlsClassesRegistered =
    (RegisterClasses({TProgressBar::StaticClass(), TPageControl::StaticClass(), TTabSheet::StaticClass(),
                      TTabControl::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                      TToolBar::StaticClass(), TToolButton::StaticClass(), TStatusBar::StaticClass()}),
     true);
}  // namespace

}  // namespace qel
