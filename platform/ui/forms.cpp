/*
 * Puts scrolling containers, frames, forms and the Application and Screen objects on top of Qt. A
 * form is a Qt window with an inner client widget: window events come in through the peer's filter
 * and become SetBounds, Close or activation, while changes made by the program go out under a
 * PeerUpdate and are not taken for the user's. A change of Visible leads to ShowWindow or
 * HideWindow, and Screen passes activation from form to form. ShowModal handles messages until
 * modalResult_ is set and CloseModal lets it stand. Handlers may free objects, so several paths
 * ask IsLiveObject before going on.
 */
#include "platform/ui/forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QStyle>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>

#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/ui/resources.h"

namespace qel {

// ---- Key messages through events ------------------------------------------------------------------

namespace {
constexpr TPlainTypeInfo typeWMKey(tkRecord, "TWMKey");
}

template <>
const TTypeInfo* TypeInfo<TWMKey>() {
  return &typeWMKey;
}

namespace detail {

// The array order is Msg, CharCode, KeyData, Result. FromVariant reads the elements by the same
// positions, so the two functions must change together.
Variant ArgTraits<TWMKey>::ToVariant(const TWMKey& key) {
  return VarArrayOf({Variant(static_cast<std::int64_t>(key.Msg)), Variant(static_cast<std::int32_t>(key.CharCode)),
                     Variant(static_cast<std::int64_t>(key.KeyData)), Variant(static_cast<std::int64_t>(key.Result))});
}

TWMKey ArgTraits<TWMKey>::FromVariant(const Variant& v) {
  if (!v.IsArray()) throw EVariantTypeCastError("Invalid variant type conversion");
  // Elements are found from the array's own lower bound, so an array that starts at 1 works as
  // well as one that starts at 0: its CharCode is then read from element 2.
  int low = VarArrayLowBound(v, 1);
  TWMKey key;
  key.Msg = static_cast<Cardinal>(VarArrayGet(v, {low}).AsInt64());
  key.CharCode = static_cast<Word>(VarArrayGet(v, {low + 1}).AsInteger());
  key.KeyData = static_cast<LPARAM>(VarArrayGet(v, {low + 2}).AsInt64());
  key.Result = static_cast<LRESULT>(VarArrayGet(v, {low + 3}).AsInt64());
  return key;
}

}  // namespace detail

// ---- The modal hook --------------------------------------------------------------------------------

namespace {
// The hook lives inside the function, so it is constructed on first use and can be set from
// another unit's static initializers, whatever order they run in.
TModalHook& Hook() {
  static TModalHook hook;
  return hook;
}
}  // namespace

// The former hook goes back to the caller, who can put it in again later. Setting an empty hook
// removes the current one, and windows are then shown to the user again.
TModalHook SetModalHook(TModalHook hook) {
  TModalHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

bool ModalHookInstalled() { return static_cast<bool>(Hook()); }

// False means that there is no hook, and answer is left as it was. With a hook the call returns
// true whatever the hook answers, so a caller that gets true must not put the question to the user
// as well.
bool CallModalHook(TModalRequest& request, Integer& answer) {
  if (!Hook()) return false;
  TModalHook hook = Hook();  // the hook may replace itself
  answer = hook(request);
  return true;
}

// ---- TControlScrollBar -------------------------------------------------------------------------------

namespace {

}  // namespace

QEL_RTTI(TControlScrollBar) {
  c.Property("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
  c.Property("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin).Default(0);
  c.Property("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
  c.Property("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0);
  c.Property("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
  c.Property("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : control_(control), kind_(kind) {}

// Range goes before position because SetPosition clamps to the range. With a view of 200, copying
// range 500 and position 300 works in this order; on a new bar with range 0 the position would be
// cut to 0. SetRange also ends the automatic range, so the copy keeps a fixed range even when the
// source took its own from its children.
void TControlScrollBar::Assign(TPersistent* source) {
  if (auto* bar = dynamic_cast<TControlScrollBar*>(source)) {
    increment_ = bar->increment_;
    margin_ = bar->margin_;
    tracking_ = bar->tracking_;
    visible_ = bar->visible_;
    SetRange(bar->range_);
    SetPosition(bar->position_);
    return;
  }
  TPersistent::Assign(source);
}

// ClientRect already leaves out the bars that are showing, so the view of one bar depends on
// whether the other one shows. UpdateScrollBars has to settle the two together for that reason.
Integer TControlScrollBar::ViewSize() const {
  TRect client = control_->ClientRect();
  return kind_ == sbHorizontal ? client.Width() : client.Height();
}

// A range equal to the view needs no bar. AutoScroll is not looked at here; UpdateScrollBars adds
// that condition.
bool TControlScrollBar::IsScrollBarVisible() const { return visible_ && range_ > ViewSize(); }

void TControlScrollBar::SetMargin(Integer value) {
  margin_ = value;
  control_->UpdateScrollBars();
}

// A range set by the program replaces the one worked out from the children: with
// rangeFromChildren_ off, UpdateScrollBars leaves range_ alone from then on. Negative values
// become 0.
void TControlScrollBar::SetRange(Integer value) {
  rangeFromChildren_ = false;
  range_ = std::max(value, 0);
  control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  visible_ = value;
  control_->UpdateScrollBars();
}

// The position runs from 0 to the range less the view, 0 to 300 for a range of 500 and a view of
// 200. The children move the opposite way: going from 100 to 150 gives a delta of -50, which
// shifts them left or up by 50.
void TControlScrollBar::SetPosition(Integer value) {
  Integer limit = std::max(0, range_ - ViewSize());
  value = std::clamp(value, 0, limit);
  if (value == position_) return;
  Integer delta = position_ - value;
  position_ = value;
  if (kind_ == sbHorizontal) control_->ScrollBy(delta, 0);
  else control_->ScrollBy(0, delta);
  detail::QtPeer* peer = control_->Peer();
  if (QScrollBar* bar = !peer ? nullptr : kind_ == sbHorizontal ? peer->horzScrollBar.data() : peer->vertScrollBar.data()) {
    // setValue makes the widget report a changed value, and the handler connected in
    // InitializePeer would call SetPosition again. The update scope keeps that report from being
    // taken for a drag by the user.
    detail::PeerUpdate update(control_);
    bar->setValue(position_);
  }
}

// ---- TScrollingWinControl ----------------------------------------------------------------------------

QEL_RTTI(TScrollingWinControl) {}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      horzScrollBar_(new TControlScrollBar(this, sbHorizontal)),
      vertScrollBar_(new TControlScrollBar(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() {
  delete horzScrollBar_;
  delete vertScrollBar_;
}

void TScrollingWinControl::SetAutoScroll(bool value) {
  if (value == autoScroll_) return;
  autoScroll_ = value;
  UpdateScrollBars();
}

// isHidden is asked and not isVisible: a child widget counts as not visible as long as its window
// is off the screen, and a layout made before the form shows would then leave no room for the
// bars.
TRect TScrollingWinControl::ClientRect() const {
  TRect rect = TWinControl::ClientRect();
  detail::QtPeer* peer = Peer();
  if (!peer) return rect;
  if (peer->vertScrollBar && !peer->vertScrollBar->isHidden()) rect.Right -= ScrollBarExtent();
  if (peer->horzScrollBar && !peer->horzScrollBar->isHidden()) rect.Bottom -= ScrollBarExtent();
  return rect;
}

// Alignment moves and sizes children, which changes the extent the ranges are taken from, so the
// bars are worked out after it.
void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  UpdateScrollBars();
}

void TScrollingWinControl::InitializePeer() {
  TWinControl::InitializePeer();
  detail::QtPeer* peer = Peer();
  QWidget* container = peer->Container();
  peer->horzScrollBar = new QScrollBar(Qt::Horizontal, container);
  peer->vertScrollBar = new QScrollBar(Qt::Vertical, container);
  peer->horzScrollBar->hide();
  peer->vertScrollBar->hide();
  for (TControlScrollBar* bar : {horzScrollBar_, vertScrollBar_}) {
    QScrollBar* widget = bar == horzScrollBar_ ? peer->horzScrollBar.data() : peer->vertScrollBar.data();
    // The scroll bar is also the context of the connection, which therefore ends with the widget.
    // Only values that come while no update is under way are passed on; those set by the program
    // are in position_ already.
    QObject::connect(widget, &QScrollBar::valueChanged, widget, [this, bar](int value) {
      if (Peer() && Peer()->updating == 0) detail::GuardEvent(this, [=] { bar->SetPosition(value); });
    });
  }
  UpdateScrollBars();
}

// Brings ranges, visibility, geometry and values of both bars in line with the children and the
// client area. A call that comes in while one is running returns at once, so steps below that lead
// back here do not recurse. Without a peer only the ranges are computed, and InitializePeer calls
// again once the widgets exist.
void TScrollingWinControl::UpdateScrollBars() {
  if (updatingBars_) return;
  updatingBars_ = true;
  if (autoScroll_) {
    Integer right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      // Aligned children take their size from the client area, so counting them would make the
      // range follow the view. Hidden ones take up no room.
      if (!c->Visible() || c->Align() != alNone) continue;
      right = std::max(right, c->Left() + c->Width());
      bottom = std::max(bottom, c->Top() + c->Height());
    }
    // Child coordinates are already shifted by the scrolling, so the position is added back. A
    // child whose right edge is at 500 stands at 350 after scrolling by 150, and 350 + 150 gives
    // 500 again; without this the range would shrink as the user scrolls.
    if (horzScrollBar_->rangeFromChildren_)
      horzScrollBar_->range_ = right + horzScrollBar_->position_ + horzScrollBar_->margin_;
    if (vertScrollBar_->rangeFromChildren_)
      vertScrollBar_->range_ = bottom + vertScrollBar_->position_ + vertScrollBar_->margin_;
  }
  detail::QtPeer* peer = Peer();
  if (peer && peer->horzScrollBar && peer->vertScrollBar) {
    detail::PeerUpdate update(this);
    QScrollBar* horz = peer->horzScrollBar;
    QScrollBar* vert = peer->vertScrollBar;
    int extent = ScrollBarExtent();
    // Each bar takes room from the other's view: settle in two rounds.
    for (int round = 0; round < 2; ++round) {
      // Example with bars 16 wide, a client of 200 by 200 and ranges of 190 across and 300 down:
      // the first round shows only the vertical bar, which narrows the view to 184. The second
      // round finds 190 above 184 and shows the horizontal bar too.
      horz->setVisible(autoScroll_ && horzScrollBar_->IsScrollBarVisible());
      vert->setVisible(autoScroll_ && vertScrollBar_->IsScrollBarVisible());
    }
    // The inherited rectangle still includes the room of the bars, so they can be placed at its
    // edges. When both show, each is shortened by the other's thickness, which leaves the corner
    // between them free.
    TRect all = TWinControl::ClientRect();
    horz->setGeometry(0, all.Height() - extent, all.Width() - (vert->isHidden() ? 0 : extent), extent);
    vert->setGeometry(all.Width() - extent, 0, extent, all.Height() - (horz->isHidden() ? 0 : extent));
    // The widget's range ends at the same limit as SetPosition uses. It is set before the value
    // because a Qt scroll bar clamps its value to the range it has at that moment.
    horz->setRange(0, std::max(0, horzScrollBar_->range_ - horzScrollBar_->ViewSize()));
    vert->setRange(0, std::max(0, vertScrollBar_->range_ - vertScrollBar_->ViewSize()));
    horz->setPageStep(std::max(1, horzScrollBar_->ViewSize()));
    vert->setPageStep(std::max(1, vertScrollBar_->ViewSize()));
    horz->setSingleStep(horzScrollBar_->increment_);
    vert->setSingleStep(vertScrollBar_->increment_);
    horz->setValue(horzScrollBar_->position_);
    vert->setValue(vertScrollBar_->position_);
    // A child widget made later lies above its older siblings in Qt, so controls added after the
    // bars would cover them without this.
    horz->raise();
    vert->raise();
  }
  updatingBars_ = false;
}

// Scrolls just far enough to bring the control into view. In a client 200 wide, a control 50 wide
// at 180 moves the position by 180 + 50 - 200 = 30. The left and top edges are tested first. Going
// through screen coordinates makes this work for controls nested several containers deep; a null
// control, the box itself and foreign controls are ignored.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control) || control == this) return;
  TRect client = ClientRect();
  TPoint origin = control->ClientToScreen({0, 0});
  TPoint p = ScreenToClient(origin);
  if (p.X < 0) horzScrollBar_->SetPosition(horzScrollBar_->Position() + p.X);
  else if (p.X + control->Width() > client.Width())
    horzScrollBar_->SetPosition(horzScrollBar_->Position() + p.X + control->Width() - client.Width());
  if (p.Y < 0) vertScrollBar_->SetPosition(vertScrollBar_->Position() + p.Y);
  else if (p.Y + control->Height() > client.Height())
    vertScrollBar_->SetPosition(vertScrollBar_->Position() + p.Y + control->Height() - client.Height());
}

// ---- TScrollBox --------------------------------------------------------------------------------------

QEL_RTTI(TScrollBox) {
  published::CommonWinControl(c, false);
  published::AutoSize(c);
  c.Property("AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll).Default(true);
  published::BorderWidth(c);
  c.Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle)
      .Default(TBorderStyle::bsSingle);
  published::Color(c, clBtnFace);
  published::Font(c);
  c.Property("HorzScrollBar", &TScrollBox::HorzScrollBar, &TScrollBox::SetHorzScrollBar);
  c.Property("VertScrollBar", &TScrollBox::VertScrollBar, &TScrollBox::SetVertScrollBar);
  published::Resize(c);
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

// The frame takes room from the client area in AdjustClientRect, so aligned children have to be
// placed again, not just the border repainted.
void TScrollBox::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Realign();
  Invalidate();
}

// Aligned children stay two pixels away from the edge and so clear of the one-pixel frame that
// PaintControl draws.
void TScrollBox::AdjustClientRect(TRect& rect) {
  TScrollingWinControl::AdjustClientRect(rect);
  if (borderStyle_ == TBorderStyle::bsSingle) InflateRect(rect, -2, -2);
}

// Shadow on the left and top and highlight on the right and bottom make the box look sunken. The
// highlight is drawn second and takes the two corners that both lines touch.
void TScrollBox::PaintControl() {
  if (borderStyle_ != TBorderStyle::bsSingle) return;
  TCanvas* canvas = canvas_;
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->MoveTo(0, Height() - 1);
  canvas->LineTo(0, 0);
  canvas->LineTo(Width(), 0);
  canvas->Pen()->SetColor(clBtnHighlight);
  canvas->MoveTo(Width() - 1, 0);
  canvas->LineTo(Width() - 1, Height() - 1);
  canvas->LineTo(-1, Height() - 1);
}

// ---- Frames --------------------------------------------------------------------------------------------

QEL_RTTI(TCustomFrame) {}

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
  SetBounds(0, 0, 320, 240);
  SetParentColor(true);
}

// The form text is read here and not in the constructor, because during a C++ base constructor the
// object is not yet its descendant and the descendant's members do not exist. The two base classes
// are left out, so a plain TFrame made in code reads no text.
void TCustomFrame::AfterConstruction() {
  TScrollingWinControl::AfterConstruction();
  if (ClassType() != TFrame::StaticClass() && ClassType() != TCustomFrame::StaticClass())
    ReadFormResources(this, TFrame::StaticClass());
}

void TCustomFrame::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TScrollingWinControl::GetChildren(proc, root);
  // Components without a visual parent, such as timers, are reported only when the frame itself is
  // the root. Inside another root only the inherited children are reported.
  if (root != this) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* component = Components(i);
    if (!component->HasParent()) proc(component);
  }
}

// The constructor turns ParentColor on while there is no parent yet, so the colour can only be
// taken when the frame is placed.
void TCustomFrame::SetParent(TWinControl* parent) {
  TScrollingWinControl::SetParent(parent);
  if (parent && ParentColor()) TakeParentColor();
}

QEL_RTTI(TFrame) {
  published::CommonWinControl(c, false);
  published::AutoSize(c);
  c.Property("AutoScroll", &TFrame::AutoScroll, &TFrame::SetAutoScroll).Default(true);
  published::Color(c, clBtnFace);
  published::Font(c);
  c.Property("HorzScrollBar", &TFrame::HorzScrollBar, &TFrame::SetHorzScrollBar);
  c.Property("VertScrollBar", &TFrame::VertScrollBar, &TFrame::SetVertScrollBar);
  published::Resize(c);
}

// ---- TCustomForm ---------------------------------------------------------------------------------------

namespace {

// A form's Height leaves out the menu bar, while the Qt window includes it. Code that converts
// between them adds or subtracts this value: a form 240 high with a bar of 22 has a window 262
// high, and its client widget starts at y = 22. A missing or hidden bar counts as 0.
int MenuBarHeight(const TCustomForm* form) {
  detail::QtPeer* peer = form->Peer();
  if (!peer || !peer->menuBar || peer->menuBar->isHidden()) return 0;
  return peer->menuBar->sizeHint().height();
}

}  // namespace

QEL_RTTI(TCustomForm) {}

QEL_MESSAGES(TCustomForm) {
  m.Handle<&TCustomForm::CMVisibleChanged>(CM_VISIBLECHANGED);
  m.Handle<&TCustomForm::CMRelease>(CM_RELEASE);
  m.Handle<&TCustomForm::CMDialogKey>(CM_DIALOGKEY);
  m.Handle<&TCustomForm::CMActivate>(CM_ACTIVATE);
  m.Handle<&TCustomForm::CMDeactivate>(CM_DEACTIVATE);
  m.Handle<&TCustomForm::CMMenuChanged>(CM_MENUCHANGED);
}

// fsCreating stays set until AfterConstruction is through with the form text. In that time
// CMVisibleChanged does nothing, so a Visible read from the text does not show a half-built form.
TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  InitVisible(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  formState_.Include(fsCreating);
  Screen->AddForm(this);
}

// For forms put together in code: createdNew_ makes AfterConstruction skip the form text, also for
// a descendant class.
TCustomForm::TCustomForm(TComponent* owner, int) : TCustomForm(owner) { createdNew_ = true; }

TCustomForm::~TCustomForm() {
  // In the old order OnDestroy runs from here, when the parts of descendant classes are already
  // destroyed; otherwise BeforeDestruction has run it on the whole object. DoDestroy ignores a
  // second call.
  if (oldCreateOrder_) DoDestroy();
  // From here on the plain pointers that others hold to the form are cleared: the active form and
  // form list of Screen, the main form, and the child lists of the other forms. SetActiveForm
  // comes before RemoveForm because only the former reports the change.
  if (Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
  Screen->RemoveForm(this);
  if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
  for (TCustomForm* form : Screen->forms_)
    std::erase(form->mdiChildren_, this);
  delete canvas_;
}

void TCustomForm::AfterConstruction() {
  TScrollingWinControl::AfterConstruction();
  if (Application->pendingReference_ && Owner() == Application) {
    *Application->pendingReference_ = this;
    // Cleared before the text is read and OnCreate runs, so that another form made in that time
    // does not store itself in the same variable.
    Application->pendingReference_ = nullptr;
  }
  try {
    if (!createdNew_ && ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass())
      ReadFormResources(this, TForm::StaticClass());
  } catch (...) {
    // A form whose text cannot be read must not stay marked as being created; the error goes on to
    // whoever makes the form.
    formState_.Exclude(fsCreating);
    throw;
  }
  // Cleared before OnCreate, so that a handler that shows the form really shows it:
  // CMVisibleChanged does nothing while the mark is set.
  formState_.Exclude(fsCreating);
  if (!oldCreateOrder_) DoCreate();
  if (formStyle_ == fsMDIChild) SetVisible(true);
  // Catches up on a Visible set by the form text, for which CMVisibleChanged did nothing at the
  // time.
  if (Visible() && !destroyed_) ShowWindow();
}

void TCustomForm::BeforeDestruction() {
  // Here the object is still whole, so an OnDestroy handler can reach the members of the
  // descendant class.
  if (!oldCreateOrder_) DoDestroy();
  // The menu may outlive the form among the components it owns.
  if (menu_) menu_->SetWindow(nullptr);
  TScrollingWinControl::BeforeDestruction();
}

// The flag is set before the handler runs, so the event comes at most once, even when the handler
// itself leads back here. DoDestroy works the same way.
void TCustomForm::DoCreate() {
  if (created_) return;
  created_ = true;
  OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  OnDestroy(this);
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  Integer screenPpi = ScreenPixelsPerInch();
  // A form designed at 96 dots per inch and shown at 144 is scaled by 144/96, one and a half
  // times. The new value is stored afterwards so that a second call does not scale again; a stored
  // value of 0 means no scaling.
  if (scaled_ && pixelsPerInch_ > 0 && pixelsPerInch_ != screenPpi) {
    ScaleBy(screenPpi, pixelsPerInch_);
    pixelsPerInch_ = screenPpi;
  }
}

// Forms are top-level windows, so only a null parent is let through.
void TCustomForm::SetParent(TWinControl* parent) {
  if (parent) throw EInvalidOperation("A form cannot be placed in another control");
  TScrollingWinControl::SetParent(parent);
}

// ---- The window

detail::QtPeer* TCustomForm::CreatePeer() {
  EnsureQtApplication();
  // Two widgets: the window carries the frame and the menu bar, the client below the bar takes the
  // child controls and the painting. Form coordinates start at the client's corner, so a menu that
  // comes or goes does not shift what is drawn.
  auto* window = new QWidget(nullptr, Qt::Window);
  auto* client = new QWidget(window);
  auto* peer = new detail::QtPeer(this, window);
  peer->SetContainer(client);
  peer->Watch(client);
  peer->paintWidget = client;
  client->setAttribute(Qt::WA_NoMousePropagation);
  client->setAutoFillBackground(false);
  window->setFocusPolicy(Qt::NoFocus);
  // Sees the events of the outer window; those of the client are left to the peer's usual
  // handling. Returning true keeps an event from Qt.
  peer->extraFilter = [this, window, client](QWidget* watched, QEvent* event) -> bool {
    if (watched != window) return false;
    switch (event->type()) {
      case QEvent::Close:
        // Qt must not close the window itself, as the form's handlers may refuse or choose to
        // minimize it. The event is dropped and Close decides; for a modal form that only sets the
        // result.
        event->ignore();
        detail::GuardEvent(this, [this] { Close(); });
        return true;
      case QEvent::Resize: {
        // The size Qt reports includes the menu bar: a window of 320 by 262 with a bar of 22 gives
        // a form of 320 by 240. The inner widgets are placed on each resize, but the form's bounds
        // follow only when the program did not cause the resize.
        QSize size = static_cast<QResizeEvent*>(event)->size();
        int menu = MenuBarHeight(this);
        if (Peer() && Peer()->menuBar) Peer()->menuBar->setGeometry(0, 0, size.width(), menu);
        client->setGeometry(0, menu, size.width(), size.height() - menu);
        if (Peer() && Peer()->updating == 0)
          detail::GuardEvent(this, [&] { SetBounds(Left(), Top(), size.width(), size.height() - menu); });
        return false;
      }
      case QEvent::Move:
        if (Peer() && Peer()->updating == 0 && window->isVisible())
          detail::GuardEvent(this, [&] { SetBounds(window->x(), window->y(), Width(), Height()); });
        return false;
      case QEvent::WindowActivate:
        // A form that is on its way out, with Visible already false, does not become the active
        // form through a late activation.
        detail::GuardEvent(this, [this] {
          if (Visible()) Screen->SetActiveForm(this);
        });
        return false;
      case QEvent::WindowStateChange: {
        // Qt combines these states as flags, and a window minimized from the maximized state
        // carries both, so minimized is tested first. The field is set directly because the window
        // has changed already and must not be told again.
        Qt::WindowStates state = window->windowState();
        windowState_ = state & Qt::WindowMinimized   ? wsMinimized
                       : state & Qt::WindowMaximized ? wsMaximized
                       : state & Qt::WindowFullScreen ? wsFullScreen
                                                      : wsNormal;
        return false;
      }
      default:
        return false;
    }
  };
  return peer;
}

void TCustomForm::InitializePeer() {
  TScrollingWinControl::InitializePeer();
  detail::PeerUpdate update(this);
  QWidget* window = Peer()->Widget();
  window->setWindowTitle(ToQString(Caption()));
  // Flags and menu come before the geometry: the height of the window depends on whether the menu
  // bar shows.
  ApplyWindowFlags();
  AttachMenu();
  window->setGeometry(Left(), Top(), Width(), Height() + MenuBarHeight(this));
  Peer()->Container()->setGeometry(0, MenuBarHeight(this), Width(), Height());
}

// The colour goes to the outer window, which fills its background; the client widget paints none
// of its own, so the colour shows through it.
void TCustomForm::UpdatePeerColor() {
  QWidget* window = Peer() ? Peer()->Widget() : nullptr;
  if (!window) return;
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, ToQColor(Color()));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

void TCustomForm::SetTextValue(const std::string& text) {
  TScrollingWinControl::SetTextValue(text);
  if (Peer() && Peer()->Widget()) Peer()->Widget()->setWindowTitle(ToQString(text));
}

void TCustomForm::PaintControl() { Paint(); }

void TCustomForm::Paint() { OnPaint(this); }

TRect TCustomForm::ClientRect() const { return TScrollingWinControl::ClientRect(); }

// The way out, opposite to the Resize and Move cases of the filter. The update scope keeps those
// from writing the bounds back while the window, the bar and the client are placed one after
// another.
void TCustomForm::UpdatePeerGeometry() {
  detail::QtPeer* peer = Peer();
  if (!peer || !peer->Widget()) return;
  detail::PeerUpdate update(this);
  int menu = MenuBarHeight(this);
  peer->Widget()->setGeometry(Left(), Top(), Width(), Height() + menu);
  if (peer->menuBar) peer->menuBar->setGeometry(0, 0, Width(), menu);
  peer->Container()->setGeometry(0, menu, Width(), Height());
}

// Width and Height leave out the frame and the menu bar, so the client size is simply the size of
// the bounds.
void TCustomForm::SetClientSize(Integer width, Integer height) { SetBounds(Left(), Top(), width, height); }

// Visible alone is only the wish. While OnShow runs the form is already Visible, but not yet
// Showing if its window is still off the screen.
bool TCustomForm::Showing() const {
  return Visible() && Peer() && Peer()->Widget() && Peer()->Widget()->isVisible();
}

void TCustomForm::ApplyWindowFlags() {
  if (!Peer()) return;
  QWidget* window = Peer()->Widget();
  Qt::WindowFlags flags;
  switch (borderStyle_) {
    case bsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: flags = Qt::Window; break;
  }
  if (borderStyle_ != bsNone) {
    // CustomizeWindowHint turns off the buttons Qt would add by default, so only those listed in
    // borderIcons_ appear. Dialogs get no minimize button, and only sizeable and single borders
    // can have a maximize button. A form without a border has no title bar, so its icons are not
    // looked at.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_.Contains(biMinimize) && borderStyle_ != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_.Contains(biMaximize) && (borderStyle_ == bsSizeable || borderStyle_ == bsSingle))
      flags |= Qt::WindowMaximizeButtonHint;
    if (borderIcons_.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (formStyle_ == fsStayOnTop || formStyle_ == fsSystemStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // setWindowFlags hides the window, so a visible one is shown again afterwards. The comparison
  // avoids this flicker when nothing changes.
  if (window->windowFlags() != flags) {
    bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible) window->show();
  }
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  windowState_ = state;
  // A form that is not on the screen only keeps the state; ShowWindow applies it when the form is
  // shown.
  if (Showing()) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
  QWidget* window = Peer()->Widget();
  switch (windowState_) {
    case wsMinimized: window->showMinimized(); break;
    case wsMaximized: window->showMaximized(); break;
    case wsFullScreen: window->showFullScreen(); break;
    default: window->showNormal(); break;
  }
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  // The old menu is released completely, its window and its free notification, before the new one
  // is taken. AttachMenu then brings the bar in line, also when the new menu is null.
  if (menu_) {
    menu_->RemoveFreeNotification(this);
    menu_->SetWindow(nullptr);
  }
  // A menu belongs to one form at a time, so the form that has it gives it up first. Done later,
  // that form's SetMenu would clear the window of a menu already attached here.
  if (menu && menu->Window() && menu->Window() != this) menu->Window()->SetMenu(nullptr);
  menu_ = menu;
  if (menu_) menu_->FreeNotification(this);
  AttachMenu();
}

// The bar is made when a menu is first needed, and only hidden when there is none, so it can be
// used again. The geometry is set last because the bar changes the height of the window while the
// form's own height stays. Before the window exists nothing is done here; InitializePeer calls
// again.
void TCustomForm::AttachMenu() {
  detail::QtPeer* peer = Peer();
  if (!peer || !peer->Widget()) return;
  if (!menu_) {
    if (peer->menuBar) peer->menuBar->hide();
  } else {
    if (!peer->menuBar) peer->menuBar = new QMenuBar(peer->Widget());
    menu_->SetWindow(this);
    BuildMenuBar(menu_, peer->menuBar);
    peer->menuBar->show();
  }
  UpdatePeerGeometry();
}

// Called each time the window is shown, so a centred form returns to the centre even when the user
// had moved it. On a screen of 1920 by 1080 a form of 320 by 240 goes to (800, 420). Positions not
// listed keep the bounds as they are.
void TCustomForm::ApplyPosition() {
  Integer screenWidth = Screen->Width(), screenHeight = Screen->Height();
  auto centerOver = [this](TCustomForm* form) {
    SetBounds(form->Left() + (form->Width() - Width()) / 2, form->Top() + (form->Height() - Height()) / 2,
              Width(), Height());
  };
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
    case poWorkAreaCenter:
      SetBounds((screenWidth - Width()) / 2, (screenHeight - Height()) / 2, Width(), Height());
      break;
    case poMainFormCenter: {
      TCustomForm* main = Application->MainForm();
      if (main && main != this && main->Visible()) centerOver(main);
      else SetBounds((screenWidth - Width()) / 2, (screenHeight - Height()) / 2, Width(), Height());
      break;
    }
    case poOwnerFormCenter: {
      auto* owner = dynamic_cast<TCustomForm*>(Owner());
      // An owner that is no form or is hidden gives way to the main form, and if that is hidden
      // too, or is this form, the screen is used.
      if (!owner || !owner->Visible()) owner = Application->MainForm();
      if (owner && owner != this && owner->Visible()) centerOver(owner);
      else SetBounds((screenWidth - Width()) / 2, (screenHeight - Height()) / 2, Width(), Height());
      break;
    }
    default:
      break;
  }
}

TCustomForm* TCustomForm::ParentMDIForm() const {
  TCustomForm* main = Application->MainForm();
  return main && main != this && main->formStyle_ == fsMDIForm ? main : nullptr;
}

void TCustomForm::ShowWindow() {
  // The order matters: the window is made, placed, OnShow runs, and only then does it appear. A
  // handler can thus still change bounds or contents without the user seeing it happen.
  HandleNeeded();
  if (formStyle_ == fsMDIChild) {
    if (TCustomForm* mdi = ParentMDIForm())
      if (std::find(mdi->mdiChildren_.begin(), mdi->mdiChildren_.end(), this) == mdi->mdiChildren_.end())
        mdi->mdiChildren_.push_back(this);
  }
  ApplyPosition();
  formState_.Include(fsShowing);
  try {
    DoShow();
  } catch (...) {
    formState_.Exclude(fsShowing);
    throw;
  }
  formState_.Exclude(fsShowing);
  // OnShow may have hidden the form again; then nothing must appear on the screen.
  if (!Visible() || !Peer()) return;
  {
    detail::PeerUpdate update(this);
    QWidget* window = Peer()->Widget();
    // Bounds are passed on once more, since OnShow may have changed them, and the stored window
    // state is applied on top of them.
    window->setGeometry(Left(), Top(), Width(), Height() + MenuBarHeight(this));
    ApplyWindowState();
    ActivateWindow(window);
  }
  // Chosen before SetActiveForm, because activation gives the focus to activeControl_. A control
  // set by the program or the form text is kept.
  if (!activeControl_) {
    TWinControl* first = FindNextControl(nullptr, true, true, false);
    if (first) activeControl_ = first;
  }
  Screen->SetActiveForm(this);
}

void TCustomForm::HideWindow() {
  // OnHide runs only for a window that is really on the screen, and before it goes.
  if (Peer() && Peer()->Widget() && Peer()->Widget()->isVisible()) {
    DoHide();
    Peer()->Widget()->hide();
  }
  if (Screen->ActiveForm() == this) {
    TCustomForm* next = nullptr;
    // Activation passes to another form that is showing, looked for from the end of Screen's list,
    // so a form made later is preferred. With none left there is no active form.
    for (int i = Screen->FormCount() - 1; i >= 0 && !next; --i) {
      TCustomForm* form = Screen->Forms(i);
      if (form != this && form->Showing()) next = form;
    }
    Screen->SetActiveForm(next);
    if (next && next->Peer()) ActivateWindow(next->Peer()->Widget());
  }
}

void TCustomForm::CMVisibleChanged(TMessage&) {
  if (formState_.Contains(fsCreating) || IsDestroying()) return;
  if (Visible()) ShowWindow();
  else HideWindow();
}

void TCustomForm::Show() {
  SetVisible(true);
  // A form that is already visible is brought to the front and made active.
  if (Showing()) {
    ActivateWindow(Peer()->Widget());
    Screen->SetActiveForm(this);
  }
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetWindowModal(bool modal) {
  HandleNeeded();
  QWidget* window = Peer()->Widget();
  const Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
  if (window->windowModality() == modality) return;
  // The toolkit blocks and frees the other windows only as a window shows
  // or hides: one on the screen is taken off it for the change, or the
  // windows it blocked would stay blocked for good.
  const bool shown = window->isVisible();
  if (shown) window->hide();
  window->setWindowModality(modality);
  if (shown) window->show();
}

void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }

void TCustomForm::SetActive(bool active) {
  // Each change is reported once. The flag is set before the message goes out, so handlers that
  // ask already see the new state.
  if (active == active_) return;
  active_ = active;
  Perform(active ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
}

void TCustomForm::CMActivate(TMessage&) {
  // The active control may have been disabled or hidden since it was chosen, so it is asked again.
  // It gets the focus before OnActivate runs, and the handler finds it in place.
  if (activeControl_ && activeControl_->CanFocus() && activeControl_->Peer()) {
    activeControl_->Peer()->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    SetFocusedControl(activeControl_);
  }
  Activate();
}

void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

// A change of one item's state changes its entry; a change of the items
// builds the bar again.
void TCustomForm::CMMenuChanged(TMessage& message) {
  auto* item = reinterpret_cast<TMenuItem*>(message.WParam);
  detail::QtPeer* peer = Peer();
  // An LParam of 0 with an item means that only this item's state changed. When its entry cannot
  // be updated in place, the bar is built again as for any other change.
  if (message.LParam == 0 && item && menu_ && peer && peer->menuBar &&
      ShowMenuBarItem(menu_, peer->menuBar, item))
    return;
  AttachMenu();
}

void TCustomForm::Activate() { OnActivate(this); }
void TCustomForm::Deactivate() { OnDeactivate(this); }

// ---- Modal showing

namespace {
constexpr char kCannotShowModal[] = "Cannot make a visible window modal";
}

// One test of the modal loop. A result alone is not enough: CloseModal asks the form's handlers,
// and a refusal puts modalResult_ back to mrNone, so the loop goes on. A terminated program counts
// as Cancel.
bool TCustomForm::ModalLoopDone() {
  if (Application->Terminated()) modalResult_ = mrCancel;
  if (modalResult_ == mrNone) return false;
  CloseModal();
  return modalResult_ != mrNone;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation(kCannotShowModal);
  // A drag under way is ended without a drop, since the window it started in is about to be
  // blocked.
  if (TControl* dragging = DragSource()) dragging->EndDrag(false);
  TCustomForm* activeBefore = Screen->ActiveForm();
  // Hidden before its modality goes: the toolkit forgets a modal window only
  // when it hides one.
  auto leaveModal = [this] {
    formState_.Exclude(fsModal);
    Hide();
    if (Peer()) Peer()->Widget()->setWindowModality(Qt::NonModal);
  };
  formState_.Include(fsModal);
  modalResult_ = mrNone;
  // What runs inside the loop may free the form (a script's handler, a
  // timer): its ShowModal then ends cancelled, and nothing touches it after.
  TModalResult result = mrCancel;
  try {
    HandleNeeded();
    // Set before Show, because Qt takes up the modality as a window appears.
    Peer()->Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    TModalRequest request;
    request.Kind = TModalKind::Form;
    request.Caption = Caption();
    request.Subject = this;
    FillModalRequest(request);
    Integer answer = 0;
    if (CallModalHook(request, answer)) {
      // A result that the form set itself while the hook ran counts more than the hook's answer,
      // and a form the hook freed is not touched.
      if (answer != mrNone && IsLiveObject(this) && modalResult_ == mrNone) modalResult_ = answer;
      // What the hook set off runs to its end; a form still open then is
      // cancelled, so that no test waits for a user.
      QEventLoop loop;
      for (int round = 0; IsLiveObject(this) && !ModalLoopDone(); ++round) {
        // processEvents returns false when nothing was left to handle, which ends the wait. The
        // limit of 1000 rounds ends it also when events keep coming, for instance from a fast
        // timer.
        if (!loop.processEvents(QEventLoop::AllEvents) || round > 1000) {
          modalResult_ = mrCancel;
          // When the handlers refuse the cancel, CloseModal has reset the result to mrNone; it is
          // set once more so that ShowModal returns mrCancel and not an open result.
          if (!ModalLoopDone()) modalResult_ = mrCancel;
          break;
        }
      }
    } else {
      while (IsLiveObject(this) && !ModalLoopDone()) Application->HandleMessage();
    }
    if (IsLiveObject(this)) result = modalResult_;
  } catch (...) {
    // An error must not leave the form shown and blocking the other windows, so modality is undone
    // before the error goes on.
    if (IsLiveObject(this)) leaveModal();
    throw;
  }
  if (IsLiveObject(this)) leaveModal();
  // The form that was active before may have been freed or hidden while the loop ran.
  if (activeBefore && activeBefore != this && IsLiveObject(activeBefore) && activeBefore->Showing()) {
    ActivateWindow(activeBefore->Peer()->Widget());
    Screen->SetActiveForm(activeBefore);
  }
  return result;
}

void TCustomForm::FillModalRequest(TModalRequest&) {}

void TCustomForm::CloseModal() {
  try {
    // caNone means that the form stays open: either CloseQuery refused or OnClose set it. The
    // result is then dropped and the modal loop goes on. caFree only posts the release, so the
    // object still exists while ShowModal reads its result.
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    if (action == caNone) modalResult_ = mrNone;
    else if (action == caFree) ReleaseForm();
  } catch (...) {
    // An error in a handler counts as a refusal: it is reported here and the form stays open, so
    // it does not break out of the modal loop.
    modalResult_ = mrNone;
    Application->HandleException(this);
  }
}

// ---- Closing

bool TCustomForm::CloseQuery() {
  // An MDI form asks its children first, and the first refusal ends the matter before its own
  // handler is asked. The walk goes over a copy because a child's handler can change the list.
  if (formStyle_ == fsMDIForm)
    for (TCustomForm* child : std::vector<TCustomForm*>(mdiChildren_))
      if (!child->CloseQuery()) return false;
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) { OnClose(this, action); }

void TCustomForm::Close() {
  if (formState_.Contains(fsModal)) {
    // A modal form is closed by its loop, which sees the result and runs CloseQuery and OnClose
    // itself. Running them here as well would ask the user twice.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The action OnClose starts from: an MDI child is minimized, or stays open if it has no minimize
  // button; other forms are hidden.
  TCloseAction action =
      formStyle_ == fsMDIChild ? (borderIcons_.Contains(biMinimize) ? caMinimize : caNone) : caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program, whichever action other than caNone the handler chose.
  if (Application->MainForm() == this) {
    Application->Terminate();
    Hide();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    ReleaseForm();
  }
}

// Freed through a posted message and not at once, since the call usually comes from a handler of
// this very form, whose code still has to return.
void TCustomForm::ReleaseForm() { PostMessage(this, CM_RELEASE); }

void TCustomForm::CMRelease(TMessage&) { delete this; }

// ---- Focus

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  // While the form text is read, the control may not be able to take the focus yet, so then it
  // need only belong to this form. The focus itself moves only on an active form; otherwise the
  // choice waits for CMActivate.
  bool loading = ComponentState().Contains(csLoading);
  if (control && (control == this || GetParentForm(control) != this || (!loading && !control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  activeControl_ = control;
  if (!loading && active_ && control && control->Peer()) {
    control->Peer()->Widget()->setFocus(Qt::OtherFocusReason);
    SetFocusedControl(control);
  }
}

void TCustomForm::FocusControl(TWinControl* control) {
  // The control is chosen before the form is activated, so that activation already gives it the
  // focus. SetActiveControl does nothing for a control that is active already, so one that lost
  // the Qt focus gets it in the last step.
  bool wasActive = active_;
  SetActiveControl(control);
  if (!wasActive) SetFocus();
  if (control && active_ && control->Peer() && !control->Focused()) {
    control->Peer()->Widget()->setFocus(Qt::OtherFocusReason);
    SetFocusedControl(control);
  }
}

void TCustomForm::SetFocus() {
  if (active_) return;
  if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  HandleNeeded();
  ActivateWindow(Peer()->Widget());
  Screen->SetActiveForm(this);
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // Without a real change of focus, or on a form being destroyed, only the records are brought up
  // to date and no OnEnter or OnExit runs.
  if (IsDestroying() || control == focusedControl_) {
    if (control && control != this) activeControl_ = control;
    Screen->SetActiveControl(control);
    return true;
  }
  TWinControl* old = focusedControl_;
  focusedControl_ = control;
  if (control != this) activeControl_ = control;
  Screen->SetActiveControl(control);
  // OnExit from the old control up to the container that holds both, then
  // OnEnter down to the new one.
  std::vector<TWinControl*> exits;
  for (TWinControl* c = old; c && c != this && !(control && c->ContainsControl(control)); c = c->Parent())
    exits.push_back(c);
  std::vector<TWinControl*> enters;
  for (TWinControl* c = control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
    enters.push_back(c);
  for (TWinControl* c : exits)
    if (IsLiveObject(c)) c->DoExit();
  // Walked backwards, from the outer container in. If a handler has moved the focus elsewhere,
  // that change has reported its own controls, and the rest here are skipped.
  for (auto it = enters.rbegin(); it != enters.rend(); ++it)
    if (IsLiveObject(*it) && focusedControl_ == control) (*it)->DoEnter();
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool) {
  // A container takes its contents with it, so a pointer to a control inside it is cleared too. No
  // OnExit runs here.
  if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
  if (focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = nullptr;
  if (Screen->ActiveControl() && control->ContainsControl(Screen->ActiveControl())) Screen->SetActiveControl(nullptr);
}

void TCustomForm::CMDialogKey(TMessage& message) {
  TShiftState shift = KeyDataToShiftState(message.LParam);
  // Result 1 tells the sender that the key is used up. Tab moves through the form, backwards with
  // Shift; the arrows stay within the container of the active control, right and down going
  // forward. Keys with Alt, Ctrl+Tab and those not handled go on to the inherited handler.
  if (!shift.Contains(ssAlt)) {
    switch (message.WParam) {
      case VK_TAB:
        if (!shift.Contains(ssCtrl)) {
          SelectNext(activeControl_, !shift.Contains(ssShift), true);
          message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (activeControl_ && activeControl_->Parent()) {
          activeControl_->Parent()->SelectNext(activeControl_, message.WParam == VK_RIGHT || message.WParam == VK_DOWN,
                                               false);
          message.Result = 1;
          return;
        }
        break;
      default:
        break;
    }
  }
  TScrollingWinControl::CMDialogKey(message);
}

// ---- Shortcuts and actions

namespace {

// An action list answers a short-cut with its first action of that key,
// when that one is enabled: a disabled action leaves the key to the other
// lists and then to the control, as a key no action knows.
bool DispatchShortCut(TComponent* owner, TShortCut shortCut, int depth) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* list = dynamic_cast<TCustomActionList*>(component)) {
      for (int j = 0; j < list->ActionCount(); ++j) {
        auto* action = dynamic_cast<TCustomAction*>(list->Actions(j));
        if (!action || action->ShortCut() != shortCut) continue;
        // Updated first, because whether the action is enabled may be out of date since the last
        // idle time. A disabled match ends the search of this list only.
        action->Update();
        if (!action->Enabled()) break;
        action->Execute();
        return true;
      }
    } else if (depth < 8 && dynamic_cast<TCustomFrame*>(component)) {
      // Frames carry action lists of their own, so they are searched too, one inside another, with
      // the depth limited to eight steps below the form.
      if (DispatchShortCut(component, shortCut, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

bool DispatchShortCut(TComponent* owner, TShortCut shortCut) { return DispatchShortCut(owner, shortCut, 0); }

bool TCustomForm::IsShortCut(TWMKey& message) {
  // The order of preference is the form's OnShortCut, then its menu, then its action lists; the
  // first that takes the key ends the search. A key that makes no short-cut is still offered to
  // the event.
  bool handled = false;
  OnShortCut(message, handled);
  if (handled) return true;
  TShortCut shortCut = ShortCut(message.CharCode, KeyDataToShiftState(message.KeyData));
  if (shortCut == scNone) return false;
  if (menu_ && menu_->IsShortCut(message)) return true;
  return DispatchShortCut(this, shortCut);
}

bool TCustomForm::SelectMenuBar() {
  detail::QtPeer* peer = Peer();
  QMenuBar* bar = peer ? peer->menuBar.data() : nullptr;
  if (!menu_ || !bar || !bar->isVisible() || !bar->isEnabled()) return false;
  if (QApplication::activePopupWidget()) return true;  // a menu shows already
  // A bar left lit by the toolkit after its last menu closed starts afresh.
  if (bar->activeAction()) bar->setActiveAction(nullptr);
  // The items show the state of their actions as a click would find them.
  UpdateActions();
  // The first entry that can be used is lit, so the arrow keys start from there. False means that
  // there was none, and the caller can treat the key in another way.
  for (QAction* entry : bar->actions())
    if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
      bar->setActiveAction(entry);
      return true;
    }
  return false;
}

void TCustomForm::UpdateActions() {
  // Brings the states of actions up to date for the form, the top entries of its menu and its
  // visible controls. A hidden container is skipped with all it holds, since nobody sees it.
  if (ComponentState().Contains(csDesigning) || !Showing()) return;
  InitiateAction();
  if (menu_) {
    TMenuItem* items = menu_->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Visible()) items->Items(i)->InitiateAction();
  }
  std::function<void(TWinControl*)> traverse = [&](TWinControl* container) {
    for (int i = 0; i < container->ControlCount(); ++i) {
      TControl* control = container->Controls(i);
      if (!control->Visible()) continue;
      control->InitiateAction();
      if (auto* wc = dynamic_cast<TWinControl*>(control)) traverse(wc);
    }
  };
  traverse(this);
}

// ---- MDI

TCustomForm* TCustomForm::ActiveMDIChild() const {
  // The active form counts only if it is one of the children; otherwise the last one in the list
  // is taken, so the result is null only when there are no children.
  TCustomForm* active = Screen->ActiveForm();
  if (active && std::find(mdiChildren_.begin(), mdiChildren_.end(), active) != mdiChildren_.end()) return active;
  return mdiChildren_.empty() ? nullptr : mdiChildren_.back();
}

int TCustomForm::MDIChildCount() const { return static_cast<int>(mdiChildren_.size()); }

TCustomForm* TCustomForm::MDIChildren(int index) const {
  if (index < 0 || index >= MDIChildCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return mdiChildren_[static_cast<std::size_t>(index)];
}

void TCustomForm::Cascade() {
  // Children are windows of their own, so their positions are screen coordinates from the client's
  // corner. With the origin at (100, 100) the third child goes to (148, 148), each two thirds of
  // the client size.
  TPoint origin = ClientOrigin();
  int step = 24;
  for (std::size_t i = 0; i < mdiChildren_.size(); ++i) {
    TCustomForm* child = mdiChildren_[i];
    child->SetBounds(origin.X + static_cast<int>(i) * step, origin.Y + static_cast<int>(i) * step,
                     ClientWidth() * 2 / 3, ClientHeight() * 2 / 3);
  }
}

void TCustomForm::Tile() {
  // Without children the division below would be by zero. Three children in a client 600 high get
  // 200 each, at 0, 200 and 400; a remainder of the division stays free at the bottom.
  if (mdiChildren_.empty()) return;
  TPoint origin = ClientOrigin();
  int count = static_cast<int>(mdiChildren_.size());
  int height = ClientHeight() / count;
  for (int i = 0; i < count; ++i)
    mdiChildren_[static_cast<std::size_t>(i)]->SetBounds(origin.X, origin.Y + i * height, ClientWidth(), height);
}

void TCustomForm::Next() {
  // With two or more children ActiveMDIChild returns one of the list, so the search finds it and
  // the iterator may be moved on. After the last comes the first again.
  if (mdiChildren_.size() < 2) return;
  TCustomForm* active = ActiveMDIChild();
  auto it = std::find(mdiChildren_.begin(), mdiChildren_.end(), active);
  ++it;
  (it == mdiChildren_.end() ? mdiChildren_.front() : *it)->Show();
}

void TCustomForm::Previous() {
  if (mdiChildren_.size() < 2) return;
  TCustomForm* active = ActiveMDIChild();
  auto it = std::find(mdiChildren_.begin(), mdiChildren_.end(), active);
  (it == mdiChildren_.begin() ? mdiChildren_.back() : *(it - 1))->Show();
}

// ---- Components

void TCustomForm::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TScrollingWinControl::GetChildren(proc, root);
  if (root != this) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* component = Components(i);
    if (!component->HasParent()) proc(component);
  }
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TScrollingWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == menu_) {
    // Cleared before AttachMenu, which then hides the bar and does not use the menu that is being
    // freed.
    menu_ = nullptr;
    AttachMenu();
  }
  if (component == activeControl_) activeControl_ = nullptr;
  if (component == focusedControl_) focusedControl_ = nullptr;
}

namespace {

// Form text names these classes (the actions and data modules of the class model too).
[[maybe_unused]] const bool formsClassesRegistered = [] {
  // Runs during static initialization, so the class names are known before a form is read; the
  // constant exists only to make this call happen.
  RegisterClasses({TForm::StaticClass(), TFrame::StaticClass(), TScrollBox::StaticClass(), TDataModule::StaticClass(), TActionList::StaticClass(), TAction::StaticClass()});
  return true;
}();

}  // namespace

// ---- TForm ------------------------------------------------------------------------------------------------

QEL_RTTI(TForm) {
  published::Action(c);
  c.Property("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl);
  published::Align(c);
  published::Anchors(c);
  c.Property("AutoScroll", &TForm::AutoScroll, &TForm::SetAutoScroll).Default(true);
  published::AutoSize(c);
  c.Property("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  c.Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(bsSizeable);
  published::BorderWidth(c);
  published::Caption(c);
  c.Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight);
  c.Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth);
  published::Color(c, clBtnFace);
  published::Drag(c);
  published::Enabled(c);
  c.Property("Font", &TControl::Font, &TControl::SetFont);
  // ParentFont and, further down, Visible are listed with a default of false, the values the
  // form's constructor sets.
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(false);
  c.Property("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle).Default(fsNormal);
  c.Property("HelpFile", &TForm::HelpFile, &TForm::SetHelpFile);
  c.Property("HorzScrollBar", &TForm::HorzScrollBar, &TForm::SetHorzScrollBar);
  c.Property("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(false);
  c.Property("Menu", &TForm::Menu, &TForm::SetMenu);
  c.Property("OldCreateOrder", &TForm::OldCreateOrder, &TForm::SetOldCreateOrder).Default(false);
  c.Property("PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch);
  published::PopupMenu(c);
  c.Property("Position", &TForm::Position, &TForm::SetPosition).Default(poDesigned);
  c.Property("Scaled", &TForm::Scaled, &TForm::SetScaled).Default(true);
  published::Hints(c);
  c.Property("VertScrollBar", &TForm::VertScrollBar, &TForm::SetVertScrollBar);
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
  c.Property("WindowState", &TForm::WindowState, &TForm::SetWindowState).Default(wsNormal);
  c.Property("OnActivate", &TForm::OnActivate, &TForm::OnActivate);
  published::ClickEvents(c);
  c.Property("OnClose", &TForm::OnClose, &TForm::OnClose);
  c.Property("OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery);
  published::ContextPopup(c);
  c.Property("OnCreate", &TForm::OnCreate, &TForm::OnCreate);
  c.Property("OnDeactivate", &TForm::OnDeactivate, &TForm::OnDeactivate);
  c.Property("OnDestroy", &TForm::OnDestroy, &TForm::OnDestroy);
  published::DragEvents(c);
  c.Property("OnHide", &TForm::OnHide, &TForm::OnHide);
  published::KeyEvents(c);
  published::MouseEvents(c);
  c.Property("OnPaint", &TForm::OnPaint, &TForm::OnPaint);
  published::Resize(c);
  c.Property("OnShortCut", &TForm::OnShortCut, &TForm::OnShortCut);
  c.Property("OnShow", &TForm::OnShow, &TForm::OnShow);
}

// ---- TApplication ---------------------------------------------------------------------------------------

QEL_RTTI(TApplication) {
  c.Property("HelpFile", &TApplication::HelpFile, &TApplication::SetHelpFile);
  c.Property("Hint", &TApplication::Hint, &TApplication::SetHint);
  c.Property("HintColor", &TApplication::HintColor, &TApplication::SetHintColor).Type(ColorTypeInfo());
  c.Property("HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause);
  c.Property("HintPause", &TApplication::HintPause, &TApplication::SetHintPause);
  c.Property("HintShortPause", &TApplication::HintShortPause, &TApplication::SetHintShortPause);
  c.Property("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint);
  c.Property("ShowMainForm", &TApplication::ShowMainForm, &TApplication::SetShowMainForm);
  c.Property("Title", &TApplication::Title, &TApplication::SetTitle);
  c.Property("UpdateFormatSettings", &TApplication::UpdateFormatSettings, &TApplication::SetUpdateFormatSettings);
  c.Property("OnHint", &TApplication::OnHint, &TApplication::OnHint);
  c.Property("OnIdle", &TApplication::OnIdle, &TApplication::OnIdle);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  // A run of the program starts with its loop to run, also where one
  // process runs the program again after it ended (its tests do).
  terminated_ = false;
  ConnectToolkit();
}

void TApplication::ConnectToolkit() {
  KeepFreedMemoryForReuse();
  // Has to come first: before the Qt application exists there is no event dispatcher to connect
  // to.
  EnsureQtApplication();
  // The idle work runs whenever the event loop is about to wait.
  static bool connected = false;
  // Initialize and Run both come here, and a second connection would run the idle work twice each
  // time the loop waits.
  if (!connected) {
    connected = true;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     QCoreApplication::instance(), [] { Application->Idle(); });
#if QT_CONFIG(sessionmanager)
    // A session that ends closes the program as its user would, or waits
    // for it: a program that may not ask is left as it is.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
      if (!manager.allowsInteraction()) return;
      // Cancelling stops the log-out when the main form refuses to close or a modal window is
      // open. release gives back the right to talk to the user that allowsInteraction obtained.
      if (!Application->EndSession()) manager.cancel();
      manager.release();
    });
#endif
  }
}

namespace {
// Whether a CreateForm under way makes the main form (one GUI thread).
bool mainFormClaimed = false;
}  // namespace

TComponent* TApplication::CreateForm(TClass cls, TComponent** reference) {
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
    throw EInvalidOperation("Cannot create a form of class " + (cls ? cls->ClassName() : std::string("nil")));
  EnsureQtApplication();
  // A form sets the reference before its text is read and OnCreate runs, as
  // the library's CreateForm sets it before the constructor.
  TComponent** saved = pendingReference_;
  // The former value is kept and put back, since the constructor or OnCreate of the new form may
  // call CreateForm itself.
  pendingReference_ = reference;
  // The first form made is the main form even when its constructor makes
  // other forms first (the main window makes its options form).
  const bool claimsMainForm =
      !mainForm_ && !mainFormClaimed && cls->InheritsFrom(TCustomForm::StaticClass());
  if (claimsMainForm) mainFormClaimed = true;
  TComponent* component = nullptr;
  try {
    component = static_cast<TComponent*>(cls->CreateInstance(this));
  } catch (...) {
    pendingReference_ = saved;
    if (claimsMainForm) mainFormClaimed = false;
    // The form may have stored itself in the variable before it failed, and that pointer would now
    // lead to a destroyed object.
    if (reference) *reference = nullptr;
    throw;
  }
  pendingReference_ = saved;
  if (reference) *reference = component;
  if (claimsMainForm) {
    // The main form is recorded only after it is complete, so code in its own OnCreate does not
    // find it as MainForm yet. A claim made by a class that fails is given up above, and the next
    // form can become the main one.
    mainFormClaimed = false;
    if (auto* form = dynamic_cast<TCustomForm*>(component)) mainForm_ = form;
  }
  return component;
}

void TApplication::Run() {
  ConnectToolkit();
  if (mainForm_ && showMainForm_) mainForm_->Show();
  for (;;) {
    while (!terminated_) HandleMessage();
    // Ended by Terminate (a script, an error box) while the main form still
    // shows: the program ends as the user ends it, or goes on.
    if (!mainForm_ || !mainForm_->Visible()) return;
    // Reset because Close sets it again only when the main form agrees. If the user refuses, it
    // stays false and the loop goes on.
    terminated_ = false;
    EndSession();
  }
}

bool TApplication::EndSession() {
  if (!mainForm_ || !mainForm_->Visible()) return true;
  // A window that waits for the user (a question, a dialog, a card, a
  // build's progress) runs inside what closing the main form would free:
  // the session waits until the user has answered it.
  if (QApplication::activeModalWidget()) return false;
  try {
    mainForm_->Close();
  } catch (...) {
    HandleException(this);
  }
  // Closing the main form calls Terminate unless something refused, so the flag tells whether the
  // session may end.
  return terminated_;
}

void TApplication::Terminate() { terminated_ = true; }

void TApplication::ProcessMessages() {
  EnsureQtApplication();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Qt does not delete objects marked with deleteLater during processEvents; they are sent for
  // explicitly, or they would pile up in a loop like this one. The last call then handles what the
  // deletions set off.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
  EnsureQtApplication();
  QEventLoop loop;
  // When nothing is waiting, the loop sleeps until something comes; the
  // idle work runs as it goes to sleep (aboutToBlock), once.
  if (!loop.processEvents(QEventLoop::AllEvents))
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::Idle() {
  // A handler that opens a modal box starts another loop, which comes back here when it waits; the
  // idle work is not nested. Errors are caught below, so the mark is cleared in any case.
  if (inIdle_) return;
  inIdle_ = true;
  try {
    bool done = true;
    OnIdle(this, done);
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* form = Screen->Forms(i);
      if (form->Showing() && form->Enabled()) form->UpdateActions();
    }
  } catch (...) {
    HandleException(this);
  }
  inIdle_ = false;
}

void TApplication::HandleException(TObject* sender) noexcept {
  try {
    // Throws the exception being handled once more to sort it by type, so this may be called only
    // from inside a catch block. EAbort ends silently. An error while reporting is swallowed,
    // because leaving a noexcept function would end the program.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    try {
      if (OnException) OnException(sender, e);
      else ShowException(e);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      // OnException takes only the library's Exception, so other standard errors are wrapped with
      // their text.
      Exception wrapped(e.what());
      if (OnException) OnException(sender, wrapped);
      else ShowException(wrapped);
    } catch (...) {
    }
  } catch (...) {
  }
}

void TApplication::ShowException(const Exception& e) {
  std::string message = e.Message();
  // Adds a full stop after a letter or digit: "File not found" gets one, while a text ending in a
  // full stop or an exclamation mark stays as it is. The cast matters for bytes above 127, which
  // could otherwise be negative and count as less than the stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  MessageBox(message, title_, MB_OK | MB_ICONSTOP);
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (QCoreApplication::instance()) QApplication::setApplicationDisplayName(ToQString(title));
}

std::string TApplication::ExeName() const { return ParamStr(0); }

bool TApplication::Active() const {
  return QCoreApplication::instance() && QApplication::activeWindow() != nullptr;
}

void TApplication::BringToFront() {
  if (TCustomForm* form = Screen->ActiveForm() ? Screen->ActiveForm() : mainForm_)
    if (form->Peer()) ActivateWindow(form->Peer()->Widget());
}

void TApplication::Minimize() {
  if (mainForm_) mainForm_->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  if (mainForm_) mainForm_->SetWindowState(wsNormal);
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  OnHint(this);
}

void TApplication::SetShowHint(bool value) { showHint_ = value; }

bool TApplication::HelpContext(Integer) { return false; }
bool TApplication::HelpCommand(Word, Int64) { return false; }
bool TApplication::HelpKeyword(const std::string&) { return false; }

namespace {

// The answer of a message box the user closed.
Integer MessageBoxAnswer(TForm* box, Integer flags) {
  // The low four bits of the flags name the set of buttons, so MB_OK with MB_ICONSTOP still counts
  // as a plain OK box. A Yes/No box closed by its frame answers IDCANCEL, though it has no such
  // button.
  TModalResult result = box->ShowModal();
  // Closed without a button: Cancel, or OK when that is the only answer.
  if (result == mrNone || result == mrCancel) return (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  return result;
}

// The request a message box puts to the modal hook first.
TModalRequest MessageBoxRequest(const std::string& caption, Integer flags) {
  TModalRequest request;
  request.Kind = TModalKind::MessageBox;
  request.Caption = caption;
  request.Flags = flags;
  return request;
}

}  // namespace

Integer TApplication::MessageBox(const std::string& text, const std::string& caption, Integer flags) {
  TModalRequest request = MessageBoxRequest(caption.empty() ? title_ : caption, flags);
  request.Text = text;
  Integer answer = 0;
  // An installed hook answers in any case, so the box is only built without one, and this request
  // carries no Subject.
  if (CallModalHook(request, answer)) return answer;

  std::unique_ptr<TForm> box(CreateMessageBox(text, request.Caption, flags));
  return MessageBoxAnswer(box.get(), flags);
}

// The box is made before the hook is asked, so that what answers in the
// user's place can read what the screen shows.
Integer TApplication::MessageBox(const std::u16string& text, const std::string& caption, Integer flags) {
  TModalRequest request = MessageBoxRequest(caption.empty() ? title_ : caption, flags);
  request.UnicodeText = text;
  std::unique_ptr<TForm> box(CreateMessageBox(text, request.Caption, flags));
  // The byte text is given next to the UTF-16 one, with a question mark for what it cannot hold.
  request.Text = FromQStringReplacing(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())), '?');
  // The box is freed when this function returns, so a hook may use Subject during the call but
  // must not keep it.
  request.Subject = box.get();
  Integer answer = 0;
  if (CallModalHook(request, answer)) return answer;
  return MessageBoxAnswer(box.get(), flags);
}

namespace {

// Whether another window is shown modally over the form: the form behind
// takes no keys then, as a disabled window, for its short-cuts would close
// or change what the modal window works on.
bool ShownModallyOver(TCustomForm* form) {
  const QWidget* modal = QApplication::activeModalWidget();
  const detail::QtPeer* peer = form->Peer();
  // A form that is the modal window itself keeps its short-cuts. One without a window counts as
  // behind whenever a modal window is open.
  return modal && (!peer || modal != peer->Widget());
}

}  // namespace

bool TApplication::IsShortCut(TWMKey& message) {
  bool handled = false;
  // The application's own handler comes before the main form, and can take a key even while a
  // modal window blocks that form.
  OnShortCut(message, handled);
  if (handled) return true;
  return mainForm_ && mainForm_->Enabled() && !ShownModallyOver(mainForm_) && mainForm_->IsShortCut(message);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

// ---- TScreen ----------------------------------------------------------------------------------------------

void AddScreenDataModule(TDataModule* module) { Screen->dataModules_.push_back(module); }
void RemoveScreenDataModule(TDataModule* module) { std::erase(Screen->dataModules_, module); }

QEL_RTTI(TScreen) {}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  // Data modules enter and leave Screen's list through these two function variables, so the code
  // that calls them need not know the screen object.
  AddDataModule = AddScreenDataModule;
  RemoveDataModule = RemoveScreenDataModule;
}

TScreen::~TScreen() { delete fonts_; }

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return forms_[static_cast<std::size_t>(index)];
}

TDataModule* TScreen::DataModules(int index) const {
  if (index < 0 || index >= DataModuleCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return dataModules_[static_cast<std::size_t>(index)];
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(forms_, form);
  // Cleared without events, as the form is being destroyed; its destructor has called
  // SetActiveForm before, which reported the change.
  if (activeForm_ == form) activeForm_ = nullptr;
  if (activeControl_ && GetParentForm(activeControl_) == form) activeControl_ = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* form) {
  if (form == activeForm_) return;
  TCustomForm* old = activeForm_;
  // Stored before the handlers run, so they see the new form as active. If the old form's
  // OnDeactivate activates a third form, the test below skips this one, which is no longer the
  // active form.
  activeForm_ = form;
  if (old && IsLiveObject(old)) old->SetActive(false);
  if (form && IsLiveObject(form) && activeForm_ == form) form->SetActive(true);
  OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  activeControl_ = control;
  OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  EnsureQtApplication();
  // Qt keeps override cursors on a stack. Taking the old one off before the new one goes on leaves
  // one at most, so a return to crDefault restores the usual cursors in one step.
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
  cursor_ = cursor;
  if (cursor_ != crDefault) QApplication::setOverrideCursor(QCursor(ToQtCursor(cursor_)));
}

TStrings* TScreen::Fonts() {
  // Made on the first call and kept until the screen object is freed; callers must not free it.
  // Sorting is turned on before the names go in, and families whose names cannot be converted are
  // left out.
  if (!fonts_) {
    EnsureQtApplication();
    fonts_ = new TStringList;
    fonts_->SetSorted(true);
    for (const QString& family : QFontDatabase::families()) {
      std::string name;
      if (TryFromQString(family, name)) fonts_->Add(name);
    }
  }
  return fonts_;
}

namespace {
QRect ScreenRect(bool workArea) {
  EnsureQtApplication();
  // Sizes refer to the primary screen only, so forms are centred there on systems with several.
  // The fixed size stands in when Qt reports no screen. The available area leaves out task bars
  // and the like.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QRect(0, 0, 800, 600);
  return workArea ? screen->availableGeometry() : screen->geometry();
}
}  // namespace

Integer TScreen::Width() const { return ScreenRect(false).width(); }
Integer TScreen::Height() const { return ScreenRect(false).height(); }
Integer TScreen::WorkAreaWidth() const { return ScreenRect(true).width(); }
Integer TScreen::WorkAreaHeight() const { return ScreenRect(true).height(); }

// ---- The global objects ------------------------------------------------------------------------------------

TApplication* const Application = new TApplication(nullptr);
// Both objects are made during static initialization, after the class registration above, as
// definitions of one unit run in their order. A form adds itself to Screen in its constructor, so
// no form may be made before this.
TScreen* const Screen = new TScreen(nullptr);

}  // namespace qel
