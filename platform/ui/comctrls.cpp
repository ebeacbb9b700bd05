#include "platform/ui/comctrls.h"

#include <QApplication>
#include <QFrame>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

#include <algorithm>
#include <functional>

#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtbridge_p.h"

namespace qel {

namespace {

constexpr char kListIndexError[] = "List index (%d) out of bounds";

[[noreturn]] void ListIndexError(int index) { throw EListError(Format(kListIndexError, {index})); }

// A canvas that only measures text, in the given font.
TCanvas* MeasureCanvas(TFont* font) {
  static TCanvas* canvas = new TCanvas;
  canvas->SetFont(font);
  return canvas;
}

// Swaps the image list a control draws from: free notification, and the
// change link that repaints the control (nil: none).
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

// The text drawn in the canvas's font, vertically centred in the rectangle.
void DrawText(TCanvas* canvas, const TRect& rect, const std::string& text, TAlignment alignment, bool wordBreak = false) {
  TTextStyle style;
  style.Alignment = alignment;
  style.Layout = wordBreak ? tlTop : tlCenter;
  style.SingleLine = !wordBreak;
  style.WordBreak = wordBreak;
  style.Clipping = true;
  canvas->TextRect(rect, rect.Left, rect.Top, text, style);
}

}  // namespace

// ---- The scroll bars of tree and list views -----------------------------------------------------------

namespace detail {

// A frame around the view's client area with scroll bars beside it. The
// view decides the ranges and which bars show (so its layout works before
// it has a window); this side mirrors them and reports the user's moves.
class ViewScroller {
public:
  struct Axis {
    Integer max = 0;
    Integer page = 1;
    Integer value = 0;
    Integer step = 1;
    bool shown = false;
  };
  using Scrolled = std::function<void(bool vertical, Integer value)>;

  ViewScroller(TCustomControl* control, Scrolled scrolled) : control_(control), scrolled_(std::move(scrolled)) {}

  Axis vert;
  Axis horz;
  bool border = true;

  Integer BorderPixels() const { return border ? 2 : 0; }
  TRect Client() const {
    Integer b = BorderPixels();
    Integer extent = vert.shown || horz.shown ? ScrollBarExtent() : 0;
    return Rect(0, 0, std::max<Integer>(control_->Width() - 2 * b - (vert.shown ? extent : 0), 0),
                std::max<Integer>(control_->Height() - 2 * b - (horz.shown ? extent : 0), 0));
  }

  QtPeer* CreatePeer() {
    auto* frame = new QFrame;
    auto* viewport = new QWidget(frame);
    auto* peer = new QtPeer(control_, frame);
    peer->SetContainer(viewport);
    peer->paintWidget = viewport;
    peer->Watch(viewport);
    frame->setFocusPolicy(Qt::StrongFocus);
    frame->setAttribute(Qt::WA_NoMousePropagation);
    viewport->setAttribute(Qt::WA_NoMousePropagation);
    for (bool vertical : {false, true}) {
      auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, frame);
      bar->setFocusPolicy(Qt::NoFocus);
      bar->hide();
      (vertical ? peer->vertScrollBar : peer->horzScrollBar) = bar;
      QObject::connect(bar, &QAbstractSlider::valueChanged, bar, [this, peer, vertical](int value) {
        if (peer->updating || control_->Peer() != peer) return;
        GuardEvent(control_, [&] { scrolled_(vertical, value); });
      });
    }
    return peer;
  }

  // Puts the ranges and the bars into the widgets.
  void Apply() {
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
      bar->setRange(0, std::max<Integer>(a.max, 0));
      bar->setPageStep(std::max<Integer>(a.page, 1));
      bar->setSingleStep(std::max<Integer>(a.step, 1));
      bar->setValue(a.value);
      if (vertical) bar->setGeometry(b + client.Width(), b, extent, client.Height());
      else bar->setGeometry(b, b + client.Height(), client.Width(), extent);
      bar->setVisible(a.shown);
    }
  }

private:
  TCustomControl* control_;
  Scrolled scrolled_;
};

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
  position_ = std::min(position_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetPosition(Integer value) {
  position_ = std::clamp(value, min_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  orientation_ = value;
  PushValues();
}

void TProgressBar::StepBy(Integer delta) {
  Integer position = position_ + delta;
  if (position > max_) position = min_ + (position - max_);
  SetPosition(position);
}

void TProgressBar::StepIt() { StepBy(step_); }

// ---- TCustomTabControl ----------------------------------------------------------------------------------

QEL_RTTI(TCustomTabControl) {}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TWinControl(owner), imagesLink_(new TChangeLink) {
  imagesLink_->OnChange = EventOf<&TCustomTabControl::ImagesChanged>(this);
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TCustomTabControl::~TCustomTabControl() { delete imagesLink_; }

void TCustomTabControl::SetImages(TCustomImageList* images) {
  AssignImages(this, images_, images, imagesLink_);
  UpdateTabs();
}

void TCustomTabControl::ImagesChanged(TObject*) { UpdateTabs(); }

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    UpdateTabs();
  }
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (value == tabPosition_) return;
  tabPosition_ = value;
  LayoutTabBar();
  Realign();
}

void TCustomTabControl::SetStyle(TTabStyle value) {
  if (value == style_) return;
  style_ = value;
  UpdateTabs();
}

void TCustomTabControl::SetOptions(TCTabControlOptions value) {
  if (value == options_) return;
  options_ = value;
  UpdateTabs();
}

void TCustomTabControl::SetTabHeight(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == tabHeight_) return;
  tabHeight_ = value;
  LayoutTabBar();
  Realign();
}

void TCustomTabControl::SetShowTabs(bool value) {
  if (value == showTabs_) return;
  showTabs_ = value;
  LayoutTabBar();
  Realign();
}

Integer TCustomTabControl::TabRowExtent() const {
  if (!showTabs_) return 0;
  if (tabHeight_ > 0) return tabHeight_;
  return MeasureCanvas(Font())->TextHeight("Wg") + 10;
}

void TCustomTabControl::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  Integer extent = TabRowExtent();
  switch (tabPosition_) {
    case tpTop: rect.Top += extent; break;
    case tpBottom: rect.Bottom -= extent; break;
    case tpLeft: rect.Left += extent; break;
    case tpRight: rect.Right -= extent; break;
  }
  if (rect.Right < rect.Left) rect.Right = rect.Left;
  if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
}

Integer TCustomTabControl::TabImageIndex(int) const { return -1; }

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (!ComponentState().Contains(csDesigning)) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (!ComponentState().Contains(csDesigning)) OnChange(this);
}

void TCustomTabControl::TabCloseClicked(int) { OnCloseTabClicked(this); }

namespace {
// The row of tabs in a tab control's widget; nil before the widget exists.
QTabBar* TabBarOf(const TWinControl* control) {
  detail::QtPeer* peer = control->Peer();
  return peer ? peer->Widget()->findChild<QTabBar*>() : nullptr;
}
}  // namespace

Integer TCustomTabControl::IndexOfTabAt(Integer x, Integer y) const {
  QTabBar* bar = TabBarOf(this);
  if (!bar || !bar->isVisible()) return -1;
  QPoint p = bar->mapFrom(Peer()->Widget(), QPoint(x, y));
  int tab = bar->tabAt(p);
  if (tab < 0) return -1;
  int visibleIndex = 0;
  for (int i = 0; i < tab; ++i)
    if (TabShown(i)) ++visibleIndex;
  return TabShown(tab) ? visibleIndex : -1;
}

TRect TCustomTabControl::TabRect(Integer index) const {
  QTabBar* bar = TabBarOf(this);
  if (!bar || index < 0) return {};
  int visibleIndex = 0;
  for (int i = 0; i < TabCount() && i < bar->count(); ++i) {
    if (!TabShown(i)) continue;
    if (visibleIndex++ != index) continue;
    QRect r = bar->tabRect(i);
    r.translate(bar->pos());
    return FromQRect(r);
  }
  return {};
}

detail::QtPeer* TCustomTabControl::CreatePeer() {
  auto* widget = new QWidget;
  auto* bar = new QTabBar(widget);
  auto* peer = new detail::QtPeer(this, widget);
  peer->Watch(bar);
  widget->setFocusPolicy(Qt::TabFocus);
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setUsesScrollButtons(true);
  bar->setExpanding(false);
  QObject::connect(bar, &QTabBar::currentChanged, bar, [this, peer](int index) {
    if (peer->updating || Peer() != peer) return;
    detail::GuardEvent(this, [&] { TabBarChanged(index); });
  });
  QObject::connect(bar, &QTabBar::tabCloseRequested, bar, [this, peer](int index) {
    if (peer->updating || Peer() != peer) return;
    detail::GuardEvent(this, [&] { TabCloseClicked(index); });
  });
  return peer;
}

void TCustomTabControl::InitializePeer() {
  TWinControl::InitializePeer();
  UpdateTabs();
}

void TCustomTabControl::UpdatePeerGeometry() {
  TWinControl::UpdatePeerGeometry();
  LayoutTabBar();
}

void TCustomTabControl::UpdatePeerFont() {
  TWinControl::UpdatePeerFont();
  LayoutTabBar();
}

void TCustomTabControl::Resize() {
  TWinControl::Resize();
  LayoutTabBar();
}

void TCustomTabControl::LayoutTabBar() {
  QTabBar* bar = TabBarOf(this);
  if (!bar) return;
  detail::PeerUpdate update(this);
  Integer extent = TabRowExtent();
  static const QTabBar::Shape kShapes[2][4] = {
      {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest, QTabBar::RoundedEast},
      {QTabBar::TriangularNorth, QTabBar::TriangularSouth, QTabBar::TriangularWest, QTabBar::TriangularEast}};
  bar->setShape(kShapes[style_ == tsTabs ? 0 : 1][tabPosition_]);
  switch (tabPosition_) {
    case tpTop: bar->setGeometry(0, 0, Width(), extent); break;
    case tpBottom: bar->setGeometry(0, Height() - extent, Width(), extent); break;
    case tpLeft: bar->setGeometry(0, 0, extent, Height()); break;
    case tpRight: bar->setGeometry(Width() - extent, 0, extent, Height()); break;
  }
  bar->setVisible(showTabs_);
  bar->raise();
}

void TCustomTabControl::UpdateTabs() {
  QTabBar* bar = TabBarOf(this);
  if (!bar) return;
  detail::PeerUpdate update(this);
  int count = TabCount();
  while (bar->count() > count) bar->removeTab(bar->count() - 1);
  while (bar->count() < count) bar->addTab(QString());
  for (int i = 0; i < count; ++i) {
    bar->setTabText(i, ToQString(TabCaption(i)));
    Integer image = TabImageIndex(i);
    OnGetImageIndex(this, i, image);
    bar->setTabIcon(i, images_ && image >= 0 ? ImageListIcon(images_, image) : QIcon());
    bar->setTabVisible(i, TabShown(i));
  }
  bar->setTabsClosable(options_.Contains(nboShowCloseButtons));
  bar->setDrawBase(style_ == tsTabs);
  bar->setDocumentMode(style_ == tsFlatButtons);
  int current = CurrentTab();
  if (current >= 0 && current < count) bar->setCurrentIndex(current);
  LayoutTabBar();
}

void TCustomTabControl::TabBarChanged(int index) {
  int current = CurrentTab();
  if (index == current || index < 0) return;
  if (!CanChange()) {
    UpdateTabs();  // the bar goes back to the tab in force
    return;
  }
  if (!IsLiveObject(this)) return;
  SelectTab(index, true);
}

// ---- TTabSheet ------------------------------------------------------------------------------------------

QEL_RTTI(TTabSheet) {
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  published::Enabled(c);
  published::Font(c);
  published::Hints(c);
  c.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Type(ImageIndexTypeInfo()).Default(-1);
  // Form text of some writers names the page control of each sheet; the
  // sheet's place as a child says the same, so it is read but not written.
  c.Property("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl).Stored(false);
  c.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
  published::PopupMenu(c);
  c.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(true);
  published::BorderWidth(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::FocusEvents(c);
  published::MouseEvents(c);
  published::Resize(c);
  c.Property("OnHide", &TTabSheet::OnHide, &TTabSheet::OnHide);
  c.Property("OnShow", &TTabSheet::OnShow, &TTabSheet::OnShow);
}

QEL_MESSAGES(TTabSheet) { m.Handle<&TTabSheet::CMTextChanged>(CM_TEXTCHANGED); }

TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  InitVisible(false);
  SetParentColor(true);
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

void TTabSheet::SetParent(TWinControl* parent) {
  auto* pages = dynamic_cast<TPageControl*>(parent);
  if (pageControl_ && pageControl_ != pages) {
    TPageControl* old = pageControl_;
    old->RemovePage(this);
  }
  TCustomControl::SetParent(parent);
  if (pages && pageControl_ != pages) pages->InsertPage(this);
}

Integer TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<Integer>(it - pages.begin());
}

void TTabSheet::SetPageIndex(Integer index) {
  if (pageControl_) pageControl_->MovePage(this, index);
}

Integer TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  Integer index = 0;
  for (TTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabVisible_) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool value) {
  if (value == tabVisible_) return;
  tabVisible_ = value;
  if (pageControl_) pageControl_->PageChanged(this);
}

void TTabSheet::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  if (pageControl_) pageControl_->PageChanged(this);
}

void TTabSheet::CMTextChanged(TMessage& message) {
  InheritedMessage(this, message);
  if (pageControl_) pageControl_->PageChanged(this);
}

void TTabSheet::DoShow() { OnShow(this); }
void TTabSheet::DoHide() { OnHide(this); }

void TTabSheet::Paint() {}

// ---- TPageControl -----------------------------------------------------------------------------------------

namespace {

template <class T>
void PublishTabs(TClassBuilder<T>& c) {
  published::CommonWinControl(c, true);
  published::Font(c);
  c.Property("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages);
  c.Property("Options", &TCustomTabControl::Options, &TCustomTabControl::SetOptions);
  c.Property("ShowTabs", &TCustomTabControl::ShowTabs, &TCustomTabControl::SetShowTabs).Default(true);
  c.Property("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle).Default(tsTabs);
  c.Property("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0);
  c.Property("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition).Default(tpTop);
  published::Resize(c);
  c.Property("OnChange", &TCustomTabControl::OnChange, &TCustomTabControl::OnChange);
  c.Property("OnChanging", &TCustomTabControl::OnChanging, &TCustomTabControl::OnChanging);
  c.Property("OnCloseTabClicked", &TCustomTabControl::OnCloseTabClicked, &TCustomTabControl::OnCloseTabClicked);
  c.Property("OnGetImageIndex", &TCustomTabControl::OnGetImageIndex, &TCustomTabControl::OnGetImageIndex);
}

}  // namespace

QEL_RTTI(TPageControl) {
  PublishTabs(c);
  c.Property("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  c.Property("TabIndex", &TPageControl::TabIndex, &TPageControl::SetTabIndex).Stored(false);
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl() {
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) ListIndexError(index);
  return pages_[static_cast<std::size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  page->pageControl_ = this;
  page->SetBounds(0, 0, 0, 0);
  Realign();
  UpdateTabs();
  if (!activePage_ && !ComponentState().Contains(csLoading)) ChangeActivePage(page);
  else if (page != activePage_) page->SetVisible(false);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  TTabSheet* next = nullptr;
  if (page == activePage_) {
    next = FindNextPage(page, true, !ComponentState().Contains(csDesigning));
    if (next == page) next = nullptr;
  }
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (page == activePage_) {
    activePage_ = nullptr;
    if (!IsDestroying()) ChangeActivePage(next);
  }
  UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  if (index < 0 || index >= PageCount()) ListIndexError(index);
  pages_.erase(it);
  pages_.insert(pages_.begin() + index, page);
  UpdateTabs();
}

void TPageControl::PageChanged(TTabSheet* page) {
  if (page == activePage_ && !page->TabVisible()) {
    TTabSheet* next = FindNextPage(page, true, true);
    ChangeActivePage(next == page ? nullptr : next);
  }
  UpdateTabs();
}

void TPageControl::ChangeActivePage(TTabSheet* page, bool notifyChange) {
  if (page == activePage_) return;
  TTabSheet* old = activePage_;
  activePage_ = page;
  if (page) {
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    page->SetBoundsRect(rect);
  }
  UpdateTabs();
  bool loading = ComponentState().Contains(csLoading);
  if (old && IsLiveObject(old)) {
    old->SetVisible(false);
    if (!loading) old->DoHide();
  }
  if (!IsLiveObject(this)) return;
  if (page && activePage_ == page) {
    page->SetVisible(true);
    page->BringToFront();
  }
  // OnChange comes before the new sheet's OnShow, as the library orders
  // them: a handler of OnChange sees the new ActivePage, and the sheet's
  // OnShow may rely on what OnChange prepared.
  if (notifyChange) Change();
  if (!IsLiveObject(this) || !page || activePage_ != page || !IsLiveObject(page)) return;
  if (!loading) page->DoShow();
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->PageControl() != this) return;
  if (ComponentState().Contains(csLoading)) {
    activePage_ = page;
    return;
  }
  if (page == activePage_) return;
  ChangeActivePage(page, Options().Contains(nboDoChangeOnSetIndex));
}

Integer TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(Integer index) {
  if (index < 0 || index >= PageCount()) {
    SetActivePage(nullptr);
    return;
  }
  SetActivePage(pages_[static_cast<std::size_t>(index)]);
}

Integer TPageControl::TabIndex() const { return activePage_ ? activePage_->TabIndex() : -1; }

void TPageControl::SetTabIndex(Integer index) {
  Integer visible = 0;
  for (TTabSheet* page : pages_) {
    if (!page->TabVisible()) continue;
    if (visible++ == index) {
      SetActivePage(page);
      return;
    }
  }
  SetActivePage(nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  int count = PageCount();
  if (count == 0) return nullptr;
  int start = current ? current->PageIndex() : -1;
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  for (int n = 0; n < count; ++n) {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* page = pages_[static_cast<std::size_t>(i)];
    if (!checkTabVisible || page->TabVisible()) return page;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  if (!page || page == activePage_ || !CanChange() || !IsLiveObject(this)) return;
  ChangeActivePage(page, true);
}

TTabSheet* TPageControl::AddTabSheet() {
  auto* sheet = Create<TTabSheet>(Owner() ? Owner() : this);
  sheet->SetPageControl(this);
  return sheet;
}

std::string TPageControl::TabCaption(int index) const { return pages_[static_cast<std::size_t>(index)]->Caption(); }
bool TPageControl::TabShown(int index) const { return pages_[static_cast<std::size_t>(index)]->TabVisible(); }
Integer TPageControl::TabImageIndex(int index) const {
  return pages_[static_cast<std::size_t>(index)]->ImageIndex();
}

void TPageControl::SelectTab(int index, bool byUser) {
  if (index < 0 || index >= PageCount()) return;
  ChangeActivePage(pages_[static_cast<std::size_t>(index)], byUser);
}

void TPageControl::TabCloseClicked(int index) {
  if (index < 0 || index >= PageCount()) return;
  OnCloseTabClicked(pages_[static_cast<std::size_t>(index)]);
}

void TPageControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TTabSheet* page : pages_)
    if (!root || page->Owner() == root) proc(page);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (dynamic_cast<TTabSheet*>(c) && static_cast<TTabSheet*>(c)->PageControl() == this) continue;
    if (!root || c->Owner() == root) proc(c);
  }
}

void TPageControl::AlignControls(TControl* control, TRect& rect) {
  // The sheets fill the area below the tabs; what else sits on the page
  // control aligns as in any container.
  TRect pageRect = rect;
  AdjustClientRect(pageRect);
  for (TTabSheet* page : pages_) page->SetBoundsRect(pageRect);
  TCustomTabControl::AlignControls(control, rect);
}

void TPageControl::Loaded() {
  TCustomTabControl::Loaded();
  TTabSheet* page = activePage_;
  activePage_ = nullptr;
  if (!page && !pages_.empty()) page = FindNextPage(nullptr, true, true);
  for (TTabSheet* p : pages_) p->SetVisible(false);
  ChangeActivePage(page);
}

// ---- TTabControl ----------------------------------------------------------------------------------------

QEL_RTTI(TTabControl) {
  PublishTabs(c);
  c.Property("MultiLine", &TTabControl::MultiLine, &TTabControl::SetMultiLine).Default(false);
  c.Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1);
  c.Property("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs);
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner), tabs_(new TStringList) {
  tabs_->OnChange = EventOf<&TTabControl::TabsChanged>(this);
}

TTabControl::~TTabControl() {
  tabs_->OnChange = nullptr;
  delete tabs_;
}

void TTabControl::TabsChanged(TObject*) {
  if (tabIndex_ >= tabs_->Count()) tabIndex_ = tabs_->Count() - 1;
  if (tabIndex_ < 0 && tabs_->Count() > 0 && !ComponentState().Contains(csLoading)) tabIndex_ = 0;
  UpdateTabs();
}

void TTabControl::SetTabIndex(Integer index) {
  if (ComponentState().Contains(csLoading)) {
    pendingIndex_ = index;
    return;
  }
  if (index < -1 || index >= tabs_->Count()) ListIndexError(index);
  if (index == tabIndex_) return;
  tabIndex_ = index;
  UpdateTabs();
  if (Options().Contains(nboDoChangeOnSetIndex)) Change();
}

void TTabControl::SetMultiLine(bool value) {
  TCTabControlOptions options = Options();
  if (value) options.Include(nboMultiLine);
  else options.Exclude(nboMultiLine);
  SetOptions(options);
}

void TTabControl::SelectTab(int index, bool byUser) {
  tabIndex_ = index;
  UpdateTabs();
  if (byUser) Change();
}

void TTabControl::TabCloseClicked(int) { OnCloseTabClicked(this); }

void TTabControl::Loaded() {
  TCustomTabControl::Loaded();
  if (pendingIndex_ != -2) {
    Integer index = pendingIndex_;
    pendingIndex_ = -2;
    tabIndex_ = index < tabs_->Count() ? index : -1;
  } else if (tabIndex_ < 0 && tabs_->Count() > 0) {
    tabIndex_ = 0;
  }
  UpdateTabs();
}

// ---- TTreeNode -------------------------------------------------------------------------------------------

QEL_RTTI(TTreeNode) {}

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

void TTreeNode::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  // The children go first, each while this node is still whole, so the
  // tree (and a descendant's node class) hears of every node that leaves.
  while (!children_.empty()) {
    std::size_t before = children_.size();
    delete children_.back();
    // A child that could not take itself out of the list (no owner) is
    // taken out here.
    if (children_.size() == before) children_.pop_back();
  }
  if (!owner_) return;
  TCustomTreeView* tree = owner_->Owner();
  // The tree hears while the node is still in place (its parent and level
  // known), then the node leaves.
  if (tree) tree->NodeRemoved(this);
  if (tree) tree->Delete(this);
  owner_->Detach(this);
}

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->Owner() : nullptr; }

void TTreeNode::Changed() {
  if (TCustomTreeView* tree = TreeView()) tree->Invalidate();
}

void TTreeNode::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  Changed();
}

void TTreeNode::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed();
}

void TTreeNode::SetSelectedIndex(Integer value) {
  if (value == selectedIndex_) return;
  selectedIndex_ = value;
  Changed();
}

void TTreeNode::SetStateIndex(Integer value) {
  if (value == stateIndex_) return;
  stateIndex_ = value;
  Changed();
}

void TTreeNode::SetHasChildren(bool value) {
  if (value == hasChildren_) return;
  hasChildren_ = value;
  if (!HasChildren() && expanded_) expanded_ = false;
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

void TTreeNode::SetExpanded(bool value) {
  if (value) Expand(false);
  else Collapse(false);
}

void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* tree = TreeView();
  if (!expanded_ && HasChildren() && (!tree || tree->CanExpand(this)) && IsLiveObject(this) && HasChildren()) {
    expanded_ = true;
    if (tree) {
      tree->NodesChanged();
      tree->Expand(this);
    }
  }
  if (!recurse || !IsLiveObject(this)) return;
  std::vector<TTreeNode*> children = children_;
  for (TTreeNode* child : children)
    if (IsLiveObject(child)) child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  if (recurse) {
    std::vector<TTreeNode*> children = children_;
    for (TTreeNode* child : children)
      if (IsLiveObject(child)) child->Collapse(true);
  }
  if (!expanded_) return;
  TCustomTreeView* tree = TreeView();
  if (tree && !tree->CanCollapse(this)) return;
  expanded_ = false;
  if (!tree) return;
  tree->NodesChanged();
  // A selection hidden inside the collapsed branch moves up to the node.
  if (tree->Selected() && tree->Selected()->HasAsParent(this)) tree->SetSelected(this);
  if (IsLiveObject(this)) tree->Collapse(this);
}

bool TTreeNode::Selected() const {
  TCustomTreeView* tree = TreeView();
  return tree && tree->Selected() == this;
}

void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  if (value) tree->SetSelected(this);
  else if (tree->Selected() == this) tree->SetSelected(nullptr);
}

bool TTreeNode::DropTarget() const {
  TCustomTreeView* tree = TreeView();
  return tree && tree->DropTarget() == this;
}

void TTreeNode::SetDropTarget(bool value) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  if (value) tree->SetDropTarget(this);
  else if (tree->DropTarget() == this) tree->SetDropTarget(nullptr);
}

void TTreeNode::SetCut(bool value) {
  if (value == cut_) return;
  cut_ = value;
  Changed();
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return children_[static_cast<std::size_t>(index)];
}

int TTreeNode::Index() const {
  if (!owner_) return -1;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  for (const TTreeNode* n = owner_ ? owner_->GetFirstNode() : nullptr; n; n = n->GetNext()) {
    if (n == this) return index;
    ++index;
  }
  return -1;
}

bool TTreeNode::IsVisible() const {
  for (const TTreeNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = parent_; p; p = p->parent_) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Expand(false);
  if (TCustomTreeView* tree = TreeView()) tree->ScrollIntoView(this);
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!owner_) return nullptr;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  return i >= 0 && i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<std::size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!owner_) return nullptr;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  return i > 0 ? siblings[static_cast<std::size_t>(i - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (!prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  if (expanded_ && !children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (prev->expanded_ && !prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

bool TTreeNode::HasAsParent(const TTreeNode* node) const {
  for (const TTreeNode* p = parent_; p; p = p->parent_)
    if (p == node) return true;
  return false;
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  if (!owner_ || destination == this) return;
  if (destination && destination->HasAsParent(this)) return;  // into its own branch
  if (!destination && mode != naAdd && mode != naAddFirst) return;
  owner_->Detach(this);
  owner_->Attach(this, destination, mode);
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

void TTreeNode::Delete() {
  if (owner_) owner_->Delete(this);
  else delete this;
}

void TTreeNode::DeleteChildren() {
  if (owner_) owner_->BeginUpdate();
  try {
    std::vector<TTreeNode*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (IsLiveObject(*it)) delete *it;
  } catch (...) {
    if (owner_) owner_->EndUpdate();
    throw;
  }
  hasChildren_ = false;
  expanded_ = false;
  if (owner_) owner_->EndUpdate();
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView* tree = TreeView();
  if (!tree) return {};
  Integer row = tree->RowOf(this);
  if (row < 0) return {};
  Integer h = tree->ItemHeight();
  Integer top = (row - tree->topRow_) * h;
  TRect r = Rect(0, top, tree->ClientWidth(), top + h);
  if (textOnly) {
    r.Left = tree->NodeLeft(this);
    if (tree->StateImages() && stateIndex_ >= 0) r.Left += tree->StateImages()->Width() + 2;
    if (tree->Images()) r.Left += tree->Images()->Width() + 2;
    r.Right = r.Left + tree->Canvas()->TextWidth(text_) + 4;
  }
  return r;
}

void TTreeNode::Assign(TPersistent* source) {
  auto* node = dynamic_cast<TTreeNode*>(source);
  if (!node) {
    TPersistent::Assign(source);
    return;
  }
  text_ = node->text_;
  data_ = node->data_;
  imageIndex_ = node->imageIndex_;
  selectedIndex_ = node->selectedIndex_;
  stateIndex_ = node->stateIndex_;
  overlayIndex_ = node->overlayIndex_;
  hasChildren_ = node->hasChildren_;
  cut_ = node->cut_;
  Changed();
}

// ---- TTreeNodes -------------------------------------------------------------------------------------------

QEL_RTTI(TTreeNodes) {}

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

TTreeNode* TTreeNodes::Item(int index) const {
  if (index < 0 || index >= count_) ListIndexError(index);
  TTreeNode* n = GetFirstNode();
  for (int i = 0; i < index && n; ++i) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::Roots(int index) const {
  if (index < 0 || index >= RootCount()) ListIndexError(index);
  return roots_[static_cast<std::size_t>(index)];
}

namespace {
int SubtreeSize(const TTreeNode* node) {
  int n = 1;
  for (int i = 0; i < node->Count(); ++i) n += SubtreeSize(node->Item(i));
  return n;
}
}  // namespace

void TTreeNodes::Detach(TTreeNode* node) {
  if (!node->linked_) return;
  std::vector<TTreeNode*>& siblings = SiblingsOf(node->parent_);
  auto it = std::find(siblings.begin(), siblings.end(), node);
  if (it != siblings.end()) siblings.erase(it);
  count_ -= SubtreeSize(node);
  node->linked_ = false;
  TTreeNode* parent = node->parent_;
  node->parent_ = nullptr;
  if (parent && parent->children_.empty() && parent->expanded_) parent->expanded_ = false;
  if (owner_) owner_->NodesChanged();
}

void TTreeNodes::Attach(TTreeNode* node, TTreeNode* relative, TNodeAttachMode mode) {
  TTreeNode* parent = nullptr;
  std::size_t position = 0;
  switch (mode) {
    case naAdd:
    case naAddFirst: {
      parent = relative ? relative->parent_ : nullptr;
      position = mode == naAdd ? SiblingsOf(parent).size() : 0;
      break;
    }
    case naAddChild:
    case naAddChildFirst:
      parent = relative;
      position = mode == naAddChild ? SiblingsOf(parent).size() : 0;
      break;
    case naInsert:
    case naInsertBehind: {
      parent = relative ? relative->parent_ : nullptr;
      std::vector<TTreeNode*>& siblings = SiblingsOf(parent);
      auto it = std::find(siblings.begin(), siblings.end(), relative);
      position = it == siblings.end() ? siblings.size() : static_cast<std::size_t>(it - siblings.begin());
      if (mode == naInsertBehind && it != siblings.end()) ++position;
      break;
    }
  }
  std::vector<TTreeNode*>& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(position, siblings.size())), node);
  node->parent_ = parent;
  node->linked_ = true;
  count_ += SubtreeSize(node);
  if (owner_) owner_->NodesChanged();
}

TTreeNode* TTreeNodes::AddNode(TTreeNode* relative, const std::string& text, void* data, TNodeAttachMode mode) {
  TTreeNode* node = owner_ ? owner_->CreateNode() : Create<TTreeNode>(this);
  node->text_ = text;
  node->data_ = data;
  Attach(node, relative, mode);
  if (owner_) owner_->Added(node);
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) { return AddNode(sibling, text, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  return AddNode(sibling, text, data, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return AddNode(parent, text, nullptr, parent ? naAddChild : naAdd);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  return AddNode(parent, text, data, parent ? naAddChild : naAdd);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::string& text) {
  return AddNode(parent, text, nullptr, parent ? naAddChildFirst : naAddFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, sibling ? naInsert : naAdd);
}
TTreeNode* TTreeNodes::InsertBehind(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, sibling ? naInsertBehind : naAdd);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (node && IsLiveObject(node)) delete node;
}

void TTreeNodes::Clear() {
  if (roots_.empty()) return;
  BeginUpdate();
  if (owner_) owner_->clearing_ = true;
  try {
    while (!roots_.empty()) delete roots_.back();
  } catch (...) {
    if (owner_) owner_->clearing_ = false;
    EndUpdate();
    throw;
  }
  if (owner_) owner_->clearing_ = false;
  EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++updateCount_; }

void TTreeNodes::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_) owner_->NodesChanged();
}

void TTreeNodes::Assign(TPersistent* source) {
  auto* nodes = dynamic_cast<TTreeNodes*>(source);
  if (!nodes) {
    TPersistent::Assign(source);
    return;
  }
  BeginUpdate();
  Clear();
  std::function<void(const TTreeNode*, TTreeNode*)> copy = [&](const TTreeNode* from, TTreeNode* parent) {
    TTreeNode* node = AddNode(parent, from->Text(), nullptr, parent ? naAddChild : naAdd);
    node->Assign(const_cast<TTreeNode*>(from));
    for (int i = 0; i < from->Count(); ++i) copy(from->Item(i), node);
  };
  for (TTreeNode* root : nodes->roots_) copy(root, nullptr);
  EndUpdate();
}

// ---- TCustomTreeView --------------------------------------------------------------------------------------

QEL_RTTI(TCustomTreeView) {}

namespace {
const TTreeViewOptions kDefaultTreeOptions = {tvoAutoItemHeight, tvoHideSelection, tvoKeepCollapsedNodes,
                                              tvoShowButtons,    tvoShowLines,     tvoShowRoot,
                                              tvoToolTips,       tvoThemedDraw};
constexpr Integer kButtonSize = 9;
}  // namespace

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TCustomControl(owner),
      items_(nullptr),
      imagesLink_(new TChangeLink),
      options_(kDefaultTreeOptions),
      scroller_(new detail::ViewScroller(this, [this](bool vertical, Integer value) {
        if (!vertical) return;
        topRow_ = value;
        Invalidate();
      })) {
  items_ = new TTreeNodes(this);
  imagesLink_->OnChange = EventOf<&TCustomTreeView::ImagesChanged>(this);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  delete items_;
  delete imagesLink_;
  delete scroller_;
}

void TCustomTreeView::BeforeDestruction() {
  // The nodes go while the tree (and what descendants keep) is whole.
  items_->Clear();
  TCustomControl::BeforeDestruction();
}

TTreeNode* TCustomTreeView::CreateNode() { return Create<TTreeNode>(items_); }
TTreeNodes* TCustomTreeView::CreateNodes() { return new TTreeNodes(this); }

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  OnExpanding(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) { OnExpanded(this, node); }
void TCustomTreeView::Collapse(TTreeNode* node) { OnCollapsed(this, node); }

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) { OnChange(this, node); }
void TCustomTreeView::Added(TTreeNode* node) { OnAddition(this, node); }
void TCustomTreeView::Delete(TTreeNode* node) { OnDeletion(this, node); }

void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node == selected_) return;
  if (!CanChange(node) || !IsLiveObject(this)) return;
  if (node && !IsLiveObject(node)) return;
  selected_ = node;
  if (node) node->MakeVisible();
  Invalidate();
  Change(node);
}

void TCustomTreeView::SetDropTarget(TTreeNode* node) {
  if (node == dropTarget_) return;
  dropTarget_ = node;
  Invalidate();
}

void TCustomTreeView::NodeRemoved(TTreeNode* node) {
  // A node leaving takes the selection and the drop mark with it; the
  // selection is not given to another node (no change events while nodes go).
  if (selected_ && (selected_ == node || selected_->HasAsParent(node))) selected_ = nullptr;
  if (dropTarget_ && (dropTarget_ == node || dropTarget_->HasAsParent(node))) dropTarget_ = nullptr;
}

void TCustomTreeView::NodesChanged() {
  visibleValid_ = false;
  if (items_ && items_->updateCount_ > 0) return;
  UpdateScrolling();
  Invalidate();
}

const std::vector<TTreeNode*>& TCustomTreeView::VisibleNodes() const {
  if (visibleValid_) return visible_;
  visible_.clear();
  std::function<void(const std::vector<TTreeNode*>&)> add = [&](const std::vector<TTreeNode*>& nodes) {
    for (TTreeNode* n : nodes) {
      visible_.push_back(n);
      if (n->expanded_) add(n->children_);
    }
  };
  if (items_) add(items_->roots_);
  visibleValid_ = true;
  return visible_;
}

Integer TCustomTreeView::RowOf(const TTreeNode* node) const {
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

Integer TCustomTreeView::ItemHeight() const {
  if (itemHeight_ > 0) return itemHeight_;
  Integer h = Canvas()->TextHeight("Wg") + 4;
  if (images_) h = std::max<Integer>(h, images_->Height() + 2);
  if (stateImages_) h = std::max<Integer>(h, stateImages_->Height() + 2);
  return std::max<Integer>(h, kButtonSize + 4);
}

Integer TCustomTreeView::DefaultItemHeight() const { return ItemHeight(); }

void TCustomTreeView::SetDefaultItemHeight(Integer value) {
  itemHeight_ = std::max<Integer>(value, 0);
  NodesChanged();
}

Integer TCustomTreeView::NodeLeft(const TTreeNode* node) const {
  Integer level = node->Level() + (ShowRoot() ? 1 : 0);
  return level * indent_ + 2;
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer x, Integer y) const {
  if (x < 0 || y < 0 || x >= ClientWidth()) return nullptr;
  Integer row = topRow_ + y / ItemHeight();
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  return row < static_cast<Integer>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

TTreeNode* TCustomTreeView::TopItem() const {
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  return topRow_ < static_cast<Integer>(rows.size()) ? rows[static_cast<std::size_t>(topRow_)] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* node) {
  if (!node) return;
  node->MakeVisible();
  Integer row = RowOf(node);
  if (row < 0) return;
  topRow_ = row;
  UpdateScrolling();
  Invalidate();
}

void TCustomTreeView::ScrollIntoView(TTreeNode* node) {
  Integer row = RowOf(node);
  if (row < 0) return;
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight(), 1);
  if (row < topRow_) topRow_ = row;
  else if (row >= topRow_ + page) topRow_ = row - page + 1;
  UpdateScrolling();
  Invalidate();
}

void TCustomTreeView::FullExpand() {
  items_->BeginUpdate();
  for (TTreeNode* root : std::vector<TTreeNode*>(items_->roots_)) root->Expand(true);
  items_->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  items_->BeginUpdate();
  for (TTreeNode* root : std::vector<TTreeNode*>(items_->roots_)) root->Collapse(true);
  items_->EndUpdate();
}

void TCustomTreeView::SetImages(TCustomImageList* images) {
  AssignImages(this, images_, images, imagesLink_);
  NodesChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* images) {
  AssignImages(this, stateImages_, images, nullptr);
  NodesChanged();
}

void TCustomTreeView::ImagesChanged(TObject*) { Invalidate(); }

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  if (component == stateImages_) stateImages_ = nullptr;
}

void TCustomTreeView::SetOptions(TTreeViewOptions value) {
  if (value == options_) return;
  options_ = value;
  NodesChanged();
}

void TCustomTreeView::SetOption(TTreeViewOption option, bool value) {
  TTreeViewOptions options = options_;
  if (value) options.Include(option);
  else options.Exclude(option);
  SetOptions(options);
}

void TCustomTreeView::SetIndent(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == indent_) return;
  indent_ = value;
  Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  scroller_->border = value == TBorderStyle::bsSingle;
  UpdateScrolling();
}

void TCustomTreeView::SetSortType(TSortType value) {
  if (value == sortType_) return;
  sortType_ = value;
  if (value != stNone) AlphaSort(true);
}

void TCustomTreeView::SortLevel(std::vector<TTreeNode*>& nodes, bool recurse) {
  std::stable_sort(nodes.begin(), nodes.end(), [this](TTreeNode* a, TTreeNode* b) {
    Integer result = 0;
    if (OnCompare) OnCompare(this, a, b, result);
    else result = AnsiCompareText(a->Text(), b->Text());
    return result < 0;
  });
  if (!recurse) return;
  for (TTreeNode* n : nodes) SortLevel(n->children_, true);
}

void TCustomTreeView::AlphaSort(bool recurse) {
  SortLevel(items_->roots_, recurse);
  NodesChanged();
}

TRect TCustomTreeView::ClientRect() const { return scroller_->Client(); }

void TCustomTreeView::UpdateScrolling() {
  // The tree has no horizontal bar, so the vertical one leaves the height
  // (and the page) as it is.
  Integer rows = static_cast<Integer>(VisibleNodes().size());
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight(), 1);
  scroller_->vert.shown = rows > page;
  topRow_ = std::clamp<Integer>(topRow_, 0, std::max<Integer>(rows - page, 0));
  scroller_->vert.max = std::max<Integer>(rows - page, 0);
  scroller_->vert.page = page;
  scroller_->vert.value = topRow_;
  scroller_->Apply();
}

// ---- Painting

bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDrawItem(this, node, state, defaultDraw);
  return defaultDraw;
}

void TCustomTreeView::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  if (!CustomDraw(client, cdPrePaint)) return;
  TRect clip = canvas->ClipRect();
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  Integer h = ItemHeight();
  bool focused = Focused();
  for (Integer row = topRow_; row < static_cast<Integer>(rows.size()); ++row) {
    Integer top = (row - topRow_) * h;
    if (top >= clip.Bottom || top >= client.Height()) break;
    if (top + h <= clip.Top) continue;
    TTreeNode* node = rows[static_cast<std::size_t>(row)];
    TCustomDrawState state;
    bool selected = node == selected_;
    if (selected) state.Include(cdsSelected);
    if (selected && focused) state.Include(cdsFocused);
    bool marked = (selected && (focused || !HideSelection())) || node == dropTarget_;
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetColor(clGray);
    if (marked) {
      canvas->Brush()->SetColor(clHighlight);
      canvas->Font()->SetColor(clHighlightText);
    } else {
      canvas->Brush()->SetColor(Color());
    }
    TRect rowRect = Rect(0, top, client.Width(), top + h);
    if (!CustomDrawItem(node, state, cdPrePaint)) continue;
    if (!IsLiveObject(this)) return;
    DrawNode(node, rowRect, state);
  }
}

void TCustomTreeView::DrawNode(TTreeNode* node, const TRect& row, TCustomDrawState) {
  TCanvas* canvas = Canvas();
  TColor textBrush = canvas->Brush()->Color();
  Integer x = NodeLeft(node);
  Integer mid = (row.Top + row.Bottom) / 2;
  bool button = ShowButtons() && node->HasChildren() && (node->Parent() || ShowRoot());
  if (RowSelect()) canvas->FillRect(row);
  // Lines: down from the parent, across to the node, on to the next sibling.
  if (ShowLines()) {
    canvas->Pen()->SetColor(clGray);
    canvas->Pen()->SetStyle(psDot);
    Integer cx = x - indent_ / 2 - 2;
    if (node->Parent() || ShowRoot()) {
      canvas->MoveTo(cx, mid);
      canvas->LineTo(x - 1, mid);
      canvas->MoveTo(cx, (node->Parent() || node->GetPrevSibling()) ? row.Top : mid);
      canvas->LineTo(cx, node->GetNextSibling() ? row.Bottom : mid + 1);
    }
    Integer ax = cx - indent_;
    for (TTreeNode* p = node->Parent(); p && (p->Parent() || ShowRoot()); p = p->Parent(), ax -= indent_) {
      if (p->GetNextSibling()) {
        canvas->MoveTo(ax, row.Top);
        canvas->LineTo(ax, row.Bottom);
      }
    }
    canvas->Pen()->SetStyle(psSolid);
  }
  if (button) {
    Integer cx = x - indent_ / 2 - 2;
    TRect box = Bounds(cx - kButtonSize / 2, mid - kButtonSize / 2, kButtonSize, kButtonSize);
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(clGray);
    canvas->Rectangle(box);
    canvas->Pen()->SetColor(clBlack);
    canvas->MoveTo(box.Left + 2, mid);
    canvas->LineTo(box.Right - 2, mid);
    if (!node->Expanded()) {
      canvas->MoveTo(cx, box.Top + 2);
      canvas->LineTo(cx, box.Bottom - 2);
    }
  }
  if (stateImages_ && node->StateIndex() >= 0) {
    stateImages_->Draw(canvas, x, mid - stateImages_->Height() / 2, node->StateIndex(), Enabled());
    x += stateImages_->Width() + 2;
  }
  if (images_) {
    Integer index = node == selected_ && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    if (index >= 0) images_->Draw(canvas, x, mid - images_->Height() / 2, index, Enabled() && !node->Cut());
    x += images_->Width() + 2;
  }
  canvas->Brush()->SetColor(textBrush);
  Integer textWidth = canvas->TextWidth(node->Text());
  TRect text = Rect(x, row.Top, x + textWidth + 4, row.Bottom);
  canvas->FillRect(text);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(x + 2, mid - canvas->TextHeight("Wg") / 2, node->Text());
  canvas->Brush()->SetStyle(bsSolid);
  if (node == selected_ && Focused()) canvas->DrawFocusRect(text);
}

// ---- Input

void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!Focused() && CanFocus() && Showing()) SetFocus();
  TTreeNode* node = GetNodeAt(x, y);
  if (node && !shift.Contains(ssDouble)) {
    Integer left = NodeLeft(node);
    bool onButton = ShowButtons() && node->HasChildren() && x < left && x >= left - indent_ - 2 &&
                    (node->Parent() || ShowRoot());
    if (button == mbLeft && onButton) {
      node->SetExpanded(!node->Expanded());
    } else if (button == mbLeft || (button == mbRight && RightClickSelect())) {
      SetSelected(node);
      if (button == mbLeft && AutoExpand() && IsLiveObject(node)) node->Expand(false);
    }
  }
  if (IsLiveObject(this)) TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTreeView::DblClick() {
  TCustomControl::DblClick();
  if (!IsLiveObject(this) || options_.Contains(tvoNoDoubleClickExpand) || !selected_) return;
  selected_->SetExpanded(!selected_->Expanded());
}

bool TCustomTreeView::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  Integer rows = std::max<Integer>(1, std::abs(wheelDelta) / 120) * 3;
  topRow_ += wheelDelta < 0 ? rows : -rows;
  UpdateScrolling();
  Invalidate();
  return true;
}

void TCustomTreeView::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0 || !IsLiveObject(this)) return;
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  if (rows.empty()) return;
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight() - 1, 1);
  Integer row = selected_ ? RowOf(selected_) : -1;
  auto select = [&](Integer r) {
    r = std::clamp<Integer>(r, 0, static_cast<Integer>(rows.size()) - 1);
    SetSelected(rows[static_cast<std::size_t>(r)]);
  };
  switch (key) {
    case VK_UP: select(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: select(row + 1); break;
    case VK_PRIOR: select(row - page); break;
    case VK_NEXT: select(row + page); break;
    case VK_HOME: select(0); break;
    case VK_END: select(static_cast<Integer>(rows.size()) - 1); break;
    case VK_LEFT:
      if (!selected_) return;
      if (selected_->Expanded()) selected_->Collapse(false);
      else if (selected_->Parent()) SetSelected(selected_->Parent());
      break;
    case VK_RIGHT:
      if (!selected_) return;
      if (!selected_->Expanded() && selected_->HasChildren()) selected_->Expand(false);
      else if (selected_->GetFirstChild()) SetSelected(selected_->GetFirstChild());
      break;
    case VK_ADD:
      if (selected_) selected_->Expand(false);
      break;
    case VK_SUBTRACT:
      if (selected_) selected_->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (selected_) selected_->Expand(true);
      break;
    default:
      return;
  }
  key = 0;
}

void TCustomTreeView::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}

void TCustomTreeView::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TCustomTreeView::Resize() {
  TCustomControl::Resize();
  UpdateScrolling();
}

detail::QtPeer* TCustomTreeView::CreatePeer() { return scroller_->CreatePeer(); }

void TCustomTreeView::InitializePeer() {
  TCustomControl::InitializePeer();
  UpdateScrolling();
}

void TCustomTreeView::UpdatePeerGeometry() {
  TCustomControl::UpdatePeerGeometry();
  scroller_->Apply();
}


QEL_RTTI(TTreeView) {
  published::CommonWinControl(c, true);
  c.Property("AutoExpand", &TTreeView::AutoExpand, &TTreeView::SetAutoExpand).Default(false);
  c.Property("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::BorderWidth(c);
  published::Color(c, clWindow);
  c.Property("DefaultItemHeight", &TTreeView::DefaultItemHeight, &TTreeView::SetDefaultItemHeight).Stored(false);
  published::Font(c);
  c.Property("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection).Stored(false);
  c.Property("HotTrack", &TTreeView::HotTrack, &TTreeView::SetHotTrack).Stored(false);
  c.Property("Images", &TTreeView::Images, &TTreeView::SetImages);
  c.Property("Indent", &TTreeView::Indent, &TTreeView::SetIndent).Default(15);
  c.Property("Items", &TTreeView::Items, &TTreeView::SetItems).Stored(false);
  c.Property("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Stored(false);
  c.Property("RightClickSelect", &TTreeView::RightClickSelect, &TTreeView::SetRightClickSelect).Stored(false);
  c.Property("RowSelect", &TTreeView::RowSelect, &TTreeView::SetRowSelect).Stored(false);
  c.Property("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons).Stored(false);
  c.Property("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines).Stored(false);
  c.Property("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot).Stored(false);
  c.Property("SortType", &TTreeView::SortType, &TTreeView::SetSortType).Default(stNone);
  c.Property("StateImages", &TTreeView::StateImages, &TTreeView::SetStateImages);
  c.Property("ToolTips", &TTreeView::ToolTips, &TTreeView::SetToolTips).Stored(false);
  c.Property("Options", &TTreeView::Options, &TTreeView::SetOptions).Default(kDefaultTreeOptions);
  published::Resize(c);
  c.Property("OnAddition", &TTreeView::OnAddition, &TTreeView::OnAddition);
  c.Property("OnChange", &TTreeView::OnChange, &TTreeView::OnChange);
  c.Property("OnChanging", &TTreeView::OnChanging, &TTreeView::OnChanging);
  c.Property("OnCollapsed", &TTreeView::OnCollapsed, &TTreeView::OnCollapsed);
  c.Property("OnCollapsing", &TTreeView::OnCollapsing, &TTreeView::OnCollapsing);
  c.Property("OnCompare", &TTreeView::OnCompare, &TTreeView::OnCompare);
  c.Property("OnCustomDraw", &TTreeView::OnCustomDraw, &TTreeView::OnCustomDraw);
  c.Property("OnCustomDrawItem", &TTreeView::OnCustomDrawItem, &TTreeView::OnCustomDrawItem);
  c.Property("OnDeletion", &TTreeView::OnDeletion, &TTreeView::OnDeletion);
  c.Property("OnExpanded", &TTreeView::OnExpanded, &TTreeView::OnExpanded);
  c.Property("OnExpanding", &TTreeView::OnExpanding, &TTreeView::OnExpanding);
}

// ---- TListColumn / TListColumns -----------------------------------------------------------------------------

QEL_RTTI(TListColumn) {
  c.Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  c.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  c.Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
}

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

void TListColumn::SetCaption(const std::string& value) { ChangeField(caption_, value, false); }

void TListColumn::SetWidth(Integer value) { ChangeField(width_, value, false); }

void TListColumn::SetAlignment(TAlignment value) { ChangeField(alignment_, value, false); }

void TListColumn::Assign(TPersistent* source) {
  auto* column = dynamic_cast<TListColumn*>(source);
  if (!column) {
    TCollectionItem::Assign(source);
    return;
  }
  caption_ = column->caption_;
  width_ = column->width_;
  alignment_ = column->alignment_;
  Changed(false);
}

QEL_RTTI(TListColumns) {}

TListColumns::TListColumns(TCustomListView* owner) : TOwnedCollection(owner, TListColumn::StaticClass()), view_(owner) {}

void TListColumns::Update(TCollectionItem*) {
  if (view_) view_->LayoutChanged();
}

// ---- TListItem ----------------------------------------------------------------------------------------------

QEL_RTTI(TListItem) {}

TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(new TStringList) {}

TListItem::~TListItem() {
  if (owner_) owner_->Remove(this);
  delete subItems_;
}

TCustomListView* TListItem::ListView() const { return owner_ ? owner_->Owner() : nullptr; }

void TListItem::Changed(TItemChange change) {
  if (TCustomListView* view = ListView()) view->Change(this, change);
}

void TListItem::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed(ctText);
}

void TListItem::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed(ctImage);
}

void TListItem::SetStateIndex(Integer value) {
  if (value == stateIndex_) return;
  stateIndex_ = value;
  Changed(ctState);
}

void TListItem::SetSelected(bool value) {
  if (value == selected_) return;
  TCustomListView* view = ListView();
  if (value && view && !view->MultiSelect()) {
    view->SelectOnly(this);
    return;
  }
  selected_ = value;
  if (view) view->ItemSelectionChanged(this, value);
}

bool TListItem::Focused() const {
  TCustomListView* view = ListView();
  return view && view->ItemFocused() == this;
}

void TListItem::SetFocused(bool value) {
  TCustomListView* view = ListView();
  if (!view) return;
  if (value) view->SetItemFocused(this);
  else if (view->ItemFocused() == this) view->SetItemFocused(nullptr);
}

void TListItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed(ctState);
}

int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

TRect TListItem::DisplayRect() const {
  TCustomListView* view = ListView();
  if (!view) return {};
  return view->ItemRect(Index(), view->ComputeLayout());
}

void TListItem::MakeVisible() {
  if (TCustomListView* view = ListView()) view->ScrollIntoView(this);
}

void TListItem::Delete() { delete this; }

void TListItem::Assign(TPersistent* source) {
  auto* item = dynamic_cast<TListItem*>(source);
  if (!item) {
    TPersistent::Assign(source);
    return;
  }
  caption_ = item->caption_;
  imageIndex_ = item->imageIndex_;
  stateIndex_ = item->stateIndex_;
  data_ = item->data_;
  checked_ = item->checked_;
  subItems_->Assign(item->subItems_);
  Changed(ctText);
}

// ---- TListItems ---------------------------------------------------------------------------------------------

QEL_RTTI(TListItems) {}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

TListItems::~TListItems() { Clear(); }

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  if (index < 0 || index > Count()) ListIndexError(index);
  TListItem* item = owner_ ? owner_->CreateListItem() : Create<TListItem>(this);
  items_.insert(items_.begin() + index, item);
  if (owner_) owner_->LayoutChanged();
  return item;
}

void TListItems::Delete(int index) { delete Item(index); }

void TListItems::Remove(TListItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  if (owner_) owner_->Delete(item);
  it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->owner_ = nullptr;
  if (owner_) {
    if (owner_->focused_ == item) owner_->focused_ = nullptr;
    if (owner_->anchor_ == item) owner_->anchor_ = nullptr;
    if (!owner_->clearing_) owner_->LayoutChanged();
  }
}

void TListItems::Clear() {
  if (items_.empty()) return;
  if (owner_) owner_->clearing_ = true;
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    if (owner_) owner_->clearing_ = false;
    EndUpdate();
    throw;
  }
  if (owner_) owner_->clearing_ = false;
  EndUpdate();
}

int TListItems::IndexOf(const TListItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TListItems::BeginUpdate() { ++updateCount_; }

void TListItems::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_) owner_->LayoutChanged();
}

void TListItems::Assign(TPersistent* source) {
  auto* items = dynamic_cast<TListItems*>(source);
  if (!items) {
    TPersistent::Assign(source);
    return;
  }
  BeginUpdate();
  Clear();
  for (TListItem* from : items->items_) Add()->Assign(from);
  EndUpdate();
}

// ---- TIconOptions ---------------------------------------------------------------------------------------------

QEL_RTTI(TIconOptions) {
  c.Property("Arrangement", &TIconOptions::Arrangement, &TIconOptions::SetArrangement).Default(iaTop);
  c.Property("AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange).Default(false);
  c.Property("WrapText", &TIconOptions::WrapText, &TIconOptions::SetWrapText).Default(true);
}

void TIconOptions::SetArrangement(TIconArrangement value) {
  arrangement_ = value;
  if (owner_) owner_->LayoutChanged();
}

void TIconOptions::SetAutoArrange(bool value) {
  autoArrange_ = value;
  if (owner_) owner_->LayoutChanged();
}

void TIconOptions::SetWrapText(bool value) {
  wrapText_ = value;
  if (owner_) owner_->LayoutChanged();
}

void TIconOptions::Assign(TPersistent* source) {
  auto* options = dynamic_cast<TIconOptions*>(source);
  if (!options) {
    TPersistent::Assign(source);
    return;
  }
  arrangement_ = options->arrangement_;
  autoArrange_ = options->autoArrange_;
  wrapText_ = options->wrapText_;
  if (owner_) owner_->LayoutChanged();
}

// ---- TCustomListView -------------------------------------------------------------------------------------------

QEL_RTTI(TCustomListView) {}

TCustomListView::TCustomListView(TComponent* owner)
    : TCustomControl(owner),
      items_(nullptr),
      columns_(nullptr),
      iconOptions_(nullptr),
      imagesLink_(new TChangeLink),
      scroller_(new detail::ViewScroller(this, [this](bool vertical, Integer value) {
        (vertical ? scroller_->vert : scroller_->horz).value = value;
        Invalidate();
      })) {
  items_ = new TListItems(this);
  columns_ = new TListColumns(this);
  columns_->SetPropName("Columns");
  iconOptions_ = new TIconOptions(this);
  imagesLink_->OnChange = EventOf<&TCustomListView::ImagesChanged>(this);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView() {
  delete items_;
  delete columns_;
  delete iconOptions_;
  delete imagesLink_;
  delete scroller_;
}

void TCustomListView::BeforeDestruction() {
  items_->Clear();
  TCustomControl::BeforeDestruction();
}

TListItem* TCustomListView::CreateListItem() { return Create<TListItem>(items_); }

void TCustomListView::Change(TListItem* item, TItemChange change) {
  if (clearing_) return;
  if (change != ctState) LayoutChanged();
  else Invalidate();
  OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) { OnSelectItem(this, item, selected); }
void TCustomListView::Delete(TListItem* item) { OnDeletion(this, item); }

bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDrawItem(this, item, state, defaultDraw);
  return defaultDraw;
}

TListItem* TCustomListView::Selected() const {
  for (TListItem* item : items_->items_)
    if (item->selected_) return item;
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* item) {
  if (!item) {
    ClearSelection();
    return;
  }
  SelectOnly(item);
}

void TCustomListView::SelectOnly(TListItem* item) {
  for (TListItem* other : std::vector<TListItem*>(items_->items_))
    if (other != item && other->selected_) {
      other->selected_ = false;
      ItemSelectionChanged(other, false);
    }
  if (item && !item->selected_) {
    item->selected_ = true;
    ItemSelectionChanged(item, true);
  }
  if (item) {
    focused_ = item;
    anchor_ = item;
  }
}

void TCustomListView::ClearSelection() { SelectOnly(nullptr); }

void TCustomListView::ItemSelectionChanged(TListItem* item, bool selected) {
  Invalidate();
  Change(item, ctState);
  DoSelectItem(item, selected);
}

void TCustomListView::SetItemFocused(TListItem* item) {
  focused_ = item;
  Invalidate();
}

Integer TCustomListView::ItemIndex() const {
  TListItem* item = Selected();
  return item ? item->Index() : -1;
}

void TCustomListView::SetItemIndex(Integer index) {
  if (index < 0) ClearSelection();
  else SetSelected(items_->Item(index));
}

int TCustomListView::SelCount() const {
  return static_cast<int>(
      std::count_if(items_->items_.begin(), items_->items_.end(), [](TListItem* i) { return i->selected_; }));
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (value == viewStyle_) return;
  viewStyle_ = value;
  scroller_->vert.value = scroller_->horz.value = 0;
  LayoutChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* images) {
  AssignImages(this, largeImages_, images, imagesLink_);
  LayoutChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* images) {
  AssignImages(this, smallImages_, images, nullptr);
  LayoutChanged();
}

void TCustomListView::SetStateImages(TCustomImageList* images) {
  AssignImages(this, stateImages_, images, nullptr);
  LayoutChanged();
}

void TCustomListView::ImagesChanged(TObject*) { Invalidate(); }

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == largeImages_) largeImages_ = nullptr;
  if (component == smallImages_) smallImages_ = nullptr;
  if (component == stateImages_) stateImages_ = nullptr;
}

void TCustomListView::SetMultiSelect(bool value) {
  if (value == multiSelect_) return;
  multiSelect_ = value;
  if (!value) SelectOnly(Selected());
}

void TCustomListView::SetRowSelect(bool value) {
  rowSelect_ = value;
  Invalidate();
}

void TCustomListView::SetHideSelection(bool value) {
  hideSelection_ = value;
  Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  showColumnHeaders_ = value;
  LayoutChanged();
}

void TCustomListView::SetCheckboxes(bool value) {
  checkboxes_ = value;
  LayoutChanged();
}

void TCustomListView::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  scroller_->border = value == TBorderStyle::bsSingle;
  LayoutChanged();
}

TCustomImageList* TCustomListView::CurrentImages() const {
  return viewStyle_ == vsIcon ? largeImages_ : smallImages_;
}

TRect TCustomListView::ClientRect() const { return scroller_->Client(); }

void TCustomListView::Arrange() { LayoutChanged(); }

void TCustomListView::LayoutChanged() {
  if (items_ && items_->updateCount_ > 0) return;
  UpdateScrolling();
  Invalidate();
}

TCustomListView::Layout TCustomListView::ComputeLayout() const {
  Layout layout;
  TCustomImageList* images = CurrentImages();
  Integer textHeight = Canvas()->TextHeight("Wg");
  Integer iw = images ? images->Width() : (viewStyle_ == vsIcon ? 32 : 16);
  Integer ih = images ? images->Height() : iw;
  Integer stateWidth = stateImages_ ? stateImages_->Width() + 2 : checkboxes_ ? 16 : 0;
  TRect client = ClientRect();
  switch (viewStyle_) {
    case vsIcon:
      layout.cellWidth = std::max<Integer>(iw + 16, 76);
      layout.cellHeight = ih + 2 * textHeight + 10;
      layout.columnsFirst = iconOptions_->Arrangement() == iaLeft;
      break;
    case vsSmallIcon:
    case vsList: {
      Integer widest = 0;
      for (TListItem* item : items_->items_) widest = std::max<Integer>(widest, Canvas()->TextWidth(item->caption_));
      layout.cellWidth = std::clamp<Integer>(stateWidth + iw + widest + 12, 48, 300);
      layout.cellHeight = std::max<Integer>(ih, textHeight) + 4;
      layout.columnsFirst = viewStyle_ == vsList || iconOptions_->Arrangement() == iaLeft;
      break;
    }
    case vsReport: {
      Integer width = 0;
      for (int i = 0; i < columns_->Count(); ++i) width += columns_->Items(i)->Width();
      layout.cellWidth = columns_->Count() ? width : client.Width();
      layout.cellHeight = std::max<Integer>(ih, textHeight) + 4;
      layout.headerHeight = showColumnHeaders_ && columns_->Count() ? textHeight + 6 : 0;
      layout.perLine = 1;
      return layout;
    }
  }
  Integer room = layout.columnsFirst ? client.Height() : client.Width();
  Integer cell = layout.columnsFirst ? layout.cellHeight : layout.cellWidth;
  layout.perLine = std::max<Integer>(room / std::max<Integer>(cell, 1), 1);
  return layout;
}

TRect TCustomListView::ItemRect(int index, const Layout& layout) const {
  if (index < 0) return {};
  Integer line = index / layout.perLine;
  Integer within = index % layout.perLine;
  Integer x = (layout.columnsFirst ? line : within) * layout.cellWidth;
  Integer y = (layout.columnsFirst ? within : line) * layout.cellHeight + layout.headerHeight;
  if (viewStyle_ == vsReport) x = 0;
  return Bounds(x - scroller_->horz.value, y - scroller_->vert.value, layout.cellWidth, layout.cellHeight);
}

void TCustomListView::UpdateScrolling() {
  // Each bar takes room from the other's view: settle in two rounds.
  for (int round = 0; round < 2; ++round) {
    Layout layout = ComputeLayout();
    TRect client = ClientRect();
    Integer lines = (items_->Count() + layout.perLine - 1) / layout.perLine;
    Integer contentWidth = layout.columnsFirst ? lines * layout.cellWidth : layout.perLine * layout.cellWidth;
    Integer contentHeight = layout.columnsFirst ? layout.perLine * layout.cellHeight : lines * layout.cellHeight;
    if (viewStyle_ == vsReport) contentWidth = layout.cellWidth;
    contentHeight += layout.headerHeight;
    scroller_->horz.shown = contentWidth > client.Width() && (layout.columnsFirst || viewStyle_ == vsReport);
    scroller_->vert.shown = contentHeight > client.Height() && !layout.columnsFirst;
    client = ClientRect();
    scroller_->horz.max = std::max<Integer>(contentWidth - client.Width(), 0);
    scroller_->vert.max = std::max<Integer>(contentHeight - client.Height(), 0);
    scroller_->horz.page = std::max<Integer>(client.Width(), 1);
    scroller_->vert.page = std::max<Integer>(client.Height(), 1);
    scroller_->horz.step = layout.cellWidth;
    scroller_->vert.step = layout.cellHeight;
    scroller_->horz.value = std::clamp<Integer>(scroller_->horz.value, 0, scroller_->horz.max);
    scroller_->vert.value = std::clamp<Integer>(scroller_->vert.value, 0, scroller_->vert.max);
  }
  scroller_->Apply();
}

void TCustomListView::ScrollIntoView(const TListItem* item) {
  Layout layout = ComputeLayout();
  TRect r = ItemRect(item->Index(), layout);
  TRect client = ClientRect();
  if (r.Top < layout.headerHeight) scroller_->vert.value += r.Top - layout.headerHeight;
  else if (r.Bottom > client.Height()) scroller_->vert.value += r.Bottom - client.Height();
  if (r.Left < 0) scroller_->horz.value += r.Left;
  else if (r.Right > client.Width() && viewStyle_ != vsReport) scroller_->horz.value += r.Right - client.Width();
  UpdateScrolling();
  Invalidate();
}

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) const {
  Layout layout = ComputeLayout();
  if (y < layout.headerHeight) return nullptr;
  for (int i = 0; i < items_->Count(); ++i) {
    TRect r = ItemRect(i, layout);
    if (r.Contains({x, y})) return items_->items_[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

void TCustomListView::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  if (!CustomDraw(client, cdPrePaint)) return;
  TRect clip = canvas->ClipRect();
  Layout layout = ComputeLayout();
  bool focused = Focused();
  for (int i = 0; i < items_->Count(); ++i) {
    TRect r = ItemRect(i, layout);
    TRect visible;
    if (!IntersectRect(visible, r, clip)) continue;
    TListItem* item = items_->items_[static_cast<std::size_t>(i)];
    TCustomDrawState state;
    if (item->selected_) state.Include(cdsSelected);
    if (item == focused_ && focused) state.Include(cdsFocused);
    if (item->checked_) state.Include(cdsChecked);
    bool marked = item->selected_ && (focused || !hideSelection_);
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(marked ? clHighlight : Color());
    if (marked) canvas->Font()->SetColor(clHighlightText);
    if (!CustomDrawItem(item, state, cdPrePaint)) continue;
    if (!IsLiveObject(this)) return;
    DrawItem(item, r, state);
  }
  if (layout.headerHeight > 0) {
    Integer x = -scroller_->horz.value;
    canvas->SetFont(Font());
    for (int c = 0; c < columns_->Count(); ++c) {
      TListColumn* column = columns_->Items(c);
      TRect cell = Bounds(x, 0, column->Width(), layout.headerHeight);
      canvas->Brush()->SetColor(clBtnFace);
      canvas->FillRect(cell);
      TRect frame = cell;
      Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
      DrawText(canvas, Rect(cell.Left + 4, cell.Top, cell.Right - 4, cell.Bottom), column->Caption(), column->Alignment());
      x += column->Width();
    }
  }
}

void TCustomListView::DrawItem(TListItem* item, const TRect& rect, TCustomDrawState state) {
  TCanvas* canvas = Canvas();
  TColor brush = canvas->Brush()->Color();
  TCustomImageList* images = CurrentImages();
  bool enabled = Enabled();
  Integer textHeight = canvas->TextHeight("Wg");
  if (viewStyle_ == vsIcon) {
    Integer iw = images ? images->Width() : 32;
    Integer ih = images ? images->Height() : 32;
    if (images && item->imageIndex_ >= 0)
      images->Draw(canvas, rect.Left + (rect.Width() - iw) / 2, rect.Top + 4, item->imageIndex_, enabled);
    Integer textWidth = std::min<Integer>(canvas->TextWidth(item->caption_) + 4, rect.Width() - 2);
    TRect text = Bounds(rect.Left + (rect.Width() - textWidth) / 2, rect.Top + ih + 6, textWidth,
                        std::min<Integer>(2 * textHeight, rect.Height() - ih - 6));
    canvas->Brush()->SetColor(brush);
    canvas->FillRect(text);
    canvas->Brush()->SetStyle(bsClear);
    TTextStyle style;
    style.Alignment = taCenter;
    style.WordBreak = iconOptions_->WrapText();
    style.SingleLine = !iconOptions_->WrapText();
    style.Clipping = true;
    canvas->TextRect(text, text.Left, text.Top, item->caption_, style);
    canvas->Brush()->SetStyle(bsSolid);
    if (state.Contains(cdsFocused)) canvas->DrawFocusRect(text);
    return;
  }
  Integer x = rect.Left + 2;
  Integer mid = (rect.Top + rect.Bottom) / 2;
  if (rowSelect_ && viewStyle_ == vsReport) canvas->FillRect(rect);
  else {
    TColor saved = canvas->Brush()->Color();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
    canvas->Brush()->SetColor(saved);
  }
  if (checkboxes_) {
    TRect box = Bounds(x, mid - 6, 12, 12);
    canvas->Brush()->SetColor(clWindow);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Rectangle(box);
    if (item->checked_) {
      canvas->Pen()->SetColor(clWindowText);
      canvas->Polyline({{box.Left + 2, mid}, {box.Left + 5, mid + 3}, {box.Right - 3, mid - 3}});
    }
    x += 16;
  } else if (stateImages_ && item->stateIndex_ >= 0) {
    stateImages_->Draw(canvas, x, mid - stateImages_->Height() / 2, item->stateIndex_, enabled);
    x += stateImages_->Width() + 2;
  }
  Integer iw = images ? images->Width() : 0;
  if (images && item->imageIndex_ >= 0) images->Draw(canvas, x, mid - images->Height() / 2, item->imageIndex_, enabled);
  x += iw ? iw + 2 : 0;
  Integer firstWidth = viewStyle_ == vsReport && columns_->Count() ? columns_->Items(0)->Width() : rect.Width();
  Integer textRight = viewStyle_ == vsReport ? rect.Left + firstWidth : rect.Right;
  Integer textWidth = std::min<Integer>(canvas->TextWidth(item->caption_) + 4, textRight - x);
  TRect text = Rect(x, rect.Top + 1, x + std::max<Integer>(textWidth, 0), rect.Bottom - 1);
  canvas->Brush()->SetColor(brush);
  canvas->FillRect(text);
  canvas->Brush()->SetStyle(bsClear);
  DrawText(canvas, Rect(x + 2, rect.Top, textRight, rect.Bottom), item->caption_, taLeftJustify);
  if (viewStyle_ == vsReport) {
    Integer cx = rect.Left + firstWidth;
    for (int c = 1; c < columns_->Count(); ++c) {
      TListColumn* column = columns_->Items(c);
      std::string sub = c - 1 < item->subItems_->Count() ? item->subItems_->Strings(c - 1) : std::string();
      DrawText(canvas, Rect(cx + 4, rect.Top, cx + column->Width() - 4, rect.Bottom), sub, column->Alignment());
      cx += column->Width();
    }
  }
  canvas->Brush()->SetStyle(bsSolid);
  if (state.Contains(cdsFocused)) canvas->DrawFocusRect(rowSelect_ && viewStyle_ == vsReport ? rect : text);
}

void TCustomListView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!Focused() && CanFocus() && Showing()) SetFocus();
  if (!shift.Contains(ssDouble) && (button == mbLeft || button == mbRight)) {
    TListItem* item = GetItemAt(x, y);
    if (!item) {
      if (button == mbLeft) ClearSelection();
    } else if (checkboxes_ && button == mbLeft && x < item->DisplayRect().Left + 18 && viewStyle_ != vsIcon) {
      item->SetChecked(!item->Checked());
    } else if (multiSelect_ && shift.Contains(ssCtrl) && button == mbLeft) {
      item->selected_ = !item->selected_;
      focused_ = anchor_ = item;
      ItemSelectionChanged(item, item->selected_);
    } else if (multiSelect_ && shift.Contains(ssShift) && anchor_ && button == mbLeft) {
      int a = anchor_->Index(), b = item->Index();
      for (int i = 0; i < items_->Count(); ++i) {
        TListItem* other = items_->items_[static_cast<std::size_t>(i)];
        bool want = i >= std::min(a, b) && i <= std::max(a, b);
        if (other->selected_ != want) {
          other->selected_ = want;
          ItemSelectionChanged(other, want);
        }
      }
      focused_ = item;
    } else if (!item->selected_ || button == mbLeft) {
      SelectOnly(item);
    }
  }
  if (IsLiveObject(this)) TCustomControl::MouseDown(button, shift, x, y);
}

bool TCustomListView::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  Layout layout = ComputeLayout();
  detail::ViewScroller::Axis& axis = layout.columnsFirst ? scroller_->horz : scroller_->vert;
  Integer step = layout.columnsFirst ? layout.cellWidth : layout.cellHeight;
  axis.value += (wheelDelta < 0 ? 1 : -1) * std::max<Integer>(1, std::abs(wheelDelta) / 120) * step;
  UpdateScrolling();
  Invalidate();
  return true;
}

void TCustomListView::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0 || !IsLiveObject(this) || items_->Count() == 0) return;
  Layout layout = ComputeLayout();
  int count = items_->Count();
  int current = focused_ ? focused_->Index() : -1;
  int along = 1;  // the neighbour in the direction the cells run
  int across = layout.perLine;
  int target = current;
  bool columns = layout.columnsFirst;
  switch (key) {
    case VK_UP: target = current - (viewStyle_ == vsReport || columns ? along : across); break;
    case VK_DOWN: target = current + (viewStyle_ == vsReport || columns ? along : across); break;
    case VK_LEFT: target = current - (viewStyle_ == vsReport ? 0 : columns ? across : along); break;
    case VK_RIGHT: target = current + (viewStyle_ == vsReport ? 0 : columns ? across : along); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = current - std::max<int>(ClientHeight() / std::max<Integer>(layout.cellHeight, 1), 1); break;
    case VK_NEXT: target = current + std::max<int>(ClientHeight() / std::max<Integer>(layout.cellHeight, 1), 1); break;
    case VK_SPACE:
      if (checkboxes_ && focused_) focused_->SetChecked(!focused_->Checked());
      else return;
      key = 0;
      return;
    default:
      return;
  }
  target = std::clamp(target, 0, count - 1);
  if (current < 0) target = 0;
  TListItem* item = items_->items_[static_cast<std::size_t>(target)];
  SelectOnly(item);
  ScrollIntoView(item);
  key = 0;
}

void TCustomListView::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}

void TCustomListView::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TCustomListView::Resize() {
  TCustomControl::Resize();
  UpdateScrolling();
}

detail::QtPeer* TCustomListView::CreatePeer() { return scroller_->CreatePeer(); }

void TCustomListView::InitializePeer() {
  TCustomControl::InitializePeer();
  UpdateScrolling();
}

void TCustomListView::UpdatePeerGeometry() {
  TCustomControl::UpdatePeerGeometry();
  scroller_->Apply();
}

QEL_RTTI(TListView) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TListView::BorderStyle, &TListView::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::BorderWidth(c);
  c.Property("Checkboxes", &TListView::Checkboxes, &TListView::SetCheckboxes).Default(false);
  published::Color(c, clWindow);
  c.Property("Columns", &TListView::Columns, &TListView::SetColumns);
  published::Font(c);
  c.Property("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection).Default(true);
  c.Property("IconOptions", &TListView::IconOptions, &TListView::SetIconOptions);
  c.Property("Items", &TListView::Items, &TListView::SetItems).Stored(false);
  c.Property("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages);
  c.Property("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect).Default(false);
  c.Property("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly).Default(false);
  c.Property("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect).Default(false);
  c.Property("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(true);
  c.Property("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
  c.Property("StateImages", &TListView::StateImages, &TListView::SetStateImages);
  c.Property("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle).Default(vsIcon);
  published::Resize(c);
  c.Property("OnChange", &TListView::OnChange, &TListView::OnChange);
  c.Property("OnCustomDraw", &TListView::OnCustomDraw, &TListView::OnCustomDraw);
  c.Property("OnCustomDrawItem", &TListView::OnCustomDrawItem, &TListView::OnCustomDrawItem);
  c.Property("OnDeletion", &TListView::OnDeletion, &TListView::OnDeletion);
  c.Property("OnSelectItem", &TListView::OnSelectItem, &TListView::OnSelectItem);
}

// ---- TToolButton --------------------------------------------------------------------------------------------

namespace {

constexpr Integer kDropArrowWidth = 12;
constexpr Integer kSeparatorWidth = 8;

// A tool button follows its action's image and check mark besides what
// every control takes from its action.
class TToolButtonActionLink : public TControlActionLink {
  QEL_CLASS(TToolButtonActionLink, TControlActionLink)

public:
  explicit TToolButtonActionLink(TObject* client) : TControlActionLink(client) {}
  bool IsCheckedLinked() override { return TControlActionLink::IsCheckedLinked() && button() != nullptr; }
  bool IsImageIndexLinked() override { return TControlActionLink::IsImageIndexLinked() && button() != nullptr; }
  void SetChecked(bool value) override {
    if (IsCheckedLinked()) button()->SetDown(value);
  }
  void SetImageIndex(Integer value) override {
    if (IsImageIndexLinked()) button()->SetImageIndex(value);
  }

private:
  TToolButton* button() const { return dynamic_cast<TToolButton*>(client_); }
};

}  // namespace

QEL_RTTI(TToolButtonActionLink) {}

QEL_RTTI(TToolButton) {
  published::Action(c);
  c.Property("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
  published::Caption(c);
  c.Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  c.Property("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
  published::Drag(c);
  published::Enabled(c);
  c.Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
  published::Hints(c);
  c.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Type(ImageIndexTypeInfo()).Default(-1);
  c.Property("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
  c.Property("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false);
  c.Property("MenuItem", &TToolButton::MenuItem, &TToolButton::SetMenuItem);
  published::PopupMenu(c);
  c.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
  published::Visible(c);
  c.Property("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  c.Property("OnArrowClick", &TToolButton::OnArrowClick, &TToolButton::OnArrowClick);
}

QEL_MESSAGES(TToolButton) {
  m.Handle<&TToolButton::CMMouseEnter>(CM_MOUSEENTER);
  m.Handle<&TToolButton::CMMouseLeave>(CM_MOUSELEAVE);
  m.Handle<&TToolButton::CMTextChanged>(CM_TEXTCHANGED);
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TToolButton::~TToolButton() {
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* parent) {
  if (TToolBar* old = ToolBar(); old && old != parent) old->RemoveButton(this);
  TGraphicControl::SetParent(parent);
  if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

namespace {
void RelayoutBar(TToolButton* button) {
  if (TToolBar* bar = button->ToolBar()) bar->Realign();
  button->Invalidate();
}
}  // namespace

void TToolButton::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  RelayoutBar(this);
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (value == style_) return;
  bool wasSeparator = IsSeparator();
  style_ = value;
  if (IsSeparator() && !wasSeparator && !ComponentState().Contains(csLoading)) SetWidth(kSeparatorWidth);
  RelayoutBar(this);
}

void TToolButton::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  if (down_) UpdateGroup();
  Invalidate();
}

void TToolButton::UpdateGroup() {
  if (!grouped_ || style_ != tbsCheck) return;
  TToolBar* bar = ToolBar();
  if (!bar) return;
  // The group is the run of grouped check buttons around this one.
  int index = Index();
  auto sameGroup = [](TToolButton* b) { return b->Grouped() && b->Style() == tbsCheck; };
  for (int i = index - 1; i >= 0 && sameGroup(bar->Buttons(i)); --i) bar->Buttons(i)->SetDown(false);
  for (int i = index + 1; i < bar->ButtonCount() && sameGroup(bar->Buttons(i)); ++i) bar->Buttons(i)->SetDown(false);
}

void TToolButton::SetGrouped(bool value) {
  grouped_ = value;
  if (down_) UpdateGroup();
}

void TToolButton::SetMarked(bool value) {
  marked_ = value;
  Invalidate();
}

void TToolButton::SetIndeterminate(bool value) {
  indeterminate_ = value;
  Invalidate();
}

void TToolButton::SetWrap(bool value) {
  if (value == wrap_) return;
  wrap_ = value;
  RelayoutBar(this);
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  if (menu == dropdownMenu_) return;
  if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = menu;
  if (menu) menu->FreeNotification(this);
  RelayoutBar(this);
}

void TToolButton::SetMenuItem(TMenuItem* item) {
  if (item == menuItem_) return;
  if (menuItem_) menuItem_->RemoveFreeNotification(this);
  menuItem_ = item;
  if (item) {
    item->FreeNotification(this);
    SetCaption(item->Caption());
    SetImageIndex(item->ImageIndex());
    SetEnabled(item->Enabled());
    SetHint(item->Hint());
  }
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == dropdownMenu_) dropdownMenu_ = nullptr;
  if (component == menuItem_) menuItem_ = nullptr;
}

Integer TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Buttons(i) == this) return i;
  return -1;
}

Integer TToolButton::ArrowWidth() const { return style_ == tbsDropDown ? kDropArrowWidth : 0; }

TPoint TToolButton::PreferredSize() const {
  TToolBar* bar = ToolBar();
  if (!bar) return {Width(), Height()};
  if (IsSeparator()) return {Width(), bar->ButtonHeight()};
  Integer w = bar->ButtonWidth();
  Integer h = bar->ButtonHeight();
  TCustomImageList* images = bar->Images();
  if (bar->ShowCaptions() && !Caption().empty()) {
    Integer textWidth = Canvas()->TextWidth(StripHotkey(Caption()));
    Integer textHeight = Canvas()->TextHeight("Wg");
    Integer iw = images ? images->Width() : 0;
    Integer ih = images ? images->Height() : 0;
    if (bar->List()) {
      w = std::max<Integer>(w, iw + (iw ? 4 : 0) + textWidth + 10);
    } else {
      w = std::max<Integer>(w, std::max(iw, textWidth) + 10);
      h = std::max<Integer>(h, ih + textHeight + 8);
    }
  }
  return {w + ArrowWidth(), h};
}

void TToolButton::CMMouseEnter(TMessage& message) {
  InheritedMessage(this, message);
  hot_ = true;
  Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& message) {
  InheritedMessage(this, message);
  hot_ = false;
  Invalidate();
}

void TToolButton::CMTextChanged(TMessage& message) {
  InheritedMessage(this, message);
  RelayoutBar(this);
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && Enabled() && !IsSeparator()) {
    if (style_ == tbsDropDown && x >= Width() - kDropArrowWidth) {
      // The arrow drops the menu at once and is no click of the button.
      SetControlState(ControlState() - TControlState{csClicked});
      arrowPressed_ = true;
      Invalidate();
      OnArrowClick(this);
      if (IsLiveObject(this)) CheckMenuDropdown();
      if (IsLiveObject(this)) {
        arrowPressed_ = false;
        Invalidate();
      }
    } else {
      pressed_ = true;
      Invalidate();
    }
  }
  if (IsLiveObject(this)) TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && pressed_) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Click() {
  if (IsSeparator()) return;
  if (style_ == tbsCheck) {
    if (!down_) SetDown(true);
    else if (!grouped_ || allowAllUp_) SetDown(false);
  }
  if (style_ == tbsButtonDrop && CheckMenuDropdown()) return;
  TGraphicControl::Click();
}

bool TToolButton::CheckMenuDropdown() {
  if (!dropdownMenu_) return false;
  TPoint p = ClientToScreen({0, Height()});
  dropdownMenu_->SetPopupComponent(this);
  dropdownMenu_->Popup(p.X, p.Y);
  return true;
}

TControlActionLink* TToolButton::CreateActionLink() { return Create<TToolButtonActionLink>(this); }

void TToolButton::ActionChange(TObject* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(action->ImageIndex());
  if (!checkDefaults || !down_) SetDown(action->Checked());
}

void TToolButton::Paint() {
  TCanvas* canvas = Canvas();
  TToolBar* bar = ToolBar();
  TRect r = ClientRect();
  if (IsSeparator()) {
    if (style_ == tbsDivider || (bar && !bar->Flat())) {
      Integer x = r.Width() / 2 - 1;
      canvas->Brush()->SetColor(clBtnShadow);
      canvas->FillRect(Rect(x, r.Top + 2, x + 1, r.Bottom - 2));
      canvas->Brush()->SetColor(clBtnHighlight);
      canvas->FillRect(Rect(x + 1, r.Top + 2, x + 2, r.Bottom - 2));
    }
    return;
  }
  bool flat = !bar || bar->Flat();
  bool sunken = down_ || (pressed_ && hot_);
  TRect face = Rect(r.Left, r.Top, r.Right - ArrowWidth(), r.Bottom);
  canvas->Brush()->SetStyle(bsSolid);
  if (down_ || marked_ || indeterminate_) {
    canvas->Brush()->SetColor(indeterminate_ ? clBtnFace : clBtnHighlight);
    canvas->FillRect(face);
  }
  if (sunken) {
    TRect frame = face;
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
  } else if (!flat || (hot_ && Enabled())) {
    TRect frame = face;
    Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
  }
  Integer offset = sunken ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  if (bar && hot_ && bar->HotImages()) images = bar->HotImages();
  if (bar && !Enabled() && bar->DisabledImages()) images = bar->DisabledImages();
  bool captions = bar && bar->ShowCaptions() && !Caption().empty();
  bool list = bar && bar->List();
  Integer iw = images && imageIndex_ >= 0 ? images->Width() : 0;
  Integer ih = images && imageIndex_ >= 0 ? images->Height() : 0;
  Integer textHeight = canvas->TextHeight("Wg");
  std::string caption = StripHotkey(Caption());
  canvas->SetFont(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  if (!captions || list) {
    Integer contentWidth = iw + (captions ? (iw ? 4 : 0) + canvas->TextWidth(caption) : 0);
    Integer x = face.Left + (face.Width() - contentWidth) / 2 + offset;
    if (iw) {
      bool enabled = Enabled() || (bar && bar->DisabledImages());
      images->Draw(canvas, x, face.Top + (face.Height() - ih) / 2 + offset, imageIndex_, enabled);
      x += iw + 4;
    }
    if (captions) canvas->TextOut(x, face.Top + (face.Height() - textHeight) / 2 + offset, caption);
  } else {
    Integer top = face.Top + (face.Height() - ih - textHeight - 2) / 2 + offset;
    if (iw) images->Draw(canvas, face.Left + (face.Width() - iw) / 2 + offset, top, imageIndex_, Enabled());
    DrawText(canvas, Rect(face.Left + offset, top + ih + 2, face.Right + offset, top + ih + 2 + textHeight), caption,
             taCenter);
  }
  canvas->Brush()->SetStyle(bsSolid);
  if (style_ == tbsDropDown) {
    TRect arrow = Rect(r.Right - kDropArrowWidth, r.Top, r.Right, r.Bottom);
    if (hot_ || arrowPressed_ || !flat) {
      TRect frame = arrow;
      if (arrowPressed_) Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
    }
    Integer cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    canvas->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    canvas->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    canvas->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
}

// ---- TToolBar ---------------------------------------------------------------------------------------------------

QEL_RTTI(TToolBar) {
  published::CommonWinControl(c, false);
  published::AutoSize(c);
  published::BorderWidth(c);
  c.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  c.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  published::Color(c, clBtnFace, true);
  c.Property("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
  c.Property("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders).Default(TEdgeBorders{ebTop});
  c.Property("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner).Default(esRaised);
  c.Property("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter).Default(esLowered);
  c.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(true);
  published::Font(c);
  c.Property("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
  c.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
  c.Property("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(1);
  c.Property("List", &TToolBar::List, &TToolBar::SetList).Default(false);
  c.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
  c.Property("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent).Default(false);
  c.Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
  published::Resize(c);
}

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner), imagesLink_(new TChangeLink) {
  imagesLink_->OnChange = EventOf<&TToolBar::ImagesChanged>(this);
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetColor(clBtnFace);
  SetParentColor(true);
  SetBounds(0, 0, 150, 26);
  SetAlign(alTop);
}

TToolBar::~TToolBar() { delete imagesLink_; }

TToolButton* TToolBar::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount()) ListIndexError(index);
  return buttons_[static_cast<std::size_t>(index)];
}

void TToolBar::InsertButton(TToolButton* button) {
  if (std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end()) return;
  buttons_.push_back(button);
  Relayout();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // Form text gives the buttons their places before the bar lays them out:
  // the order on the bar is the order of those places, row by row.
  std::stable_sort(buttons_.begin(), buttons_.end(), [](TToolButton* a, TToolButton* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  Relayout();
}

void TToolBar::RemoveButton(TToolButton* button) {
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  buttons_.erase(it);
  if (!IsDestroying()) Relayout();
}

void TToolBar::Relayout() {
  if (ComponentState().Contains(csLoading)) return;
  Realign();
  Invalidate();
}

#define QEL_TOOLBAR_SETTER(Name, field)           \
  void TToolBar::Set##Name(decltype(field) value) { \
    if (value == field) return;                   \
    field = value;                                \
    Relayout();                                   \
    for (TToolButton* b : buttons_) b->Invalidate(); \
  }
QEL_TOOLBAR_SETTER(ButtonWidth, buttonWidth_)
QEL_TOOLBAR_SETTER(ButtonHeight, buttonHeight_)
QEL_TOOLBAR_SETTER(ShowCaptions, showCaptions_)
QEL_TOOLBAR_SETTER(List, list_)
QEL_TOOLBAR_SETTER(Flat, flat_)
QEL_TOOLBAR_SETTER(Wrapable, wrapable_)
QEL_TOOLBAR_SETTER(Indent, indent_)
QEL_TOOLBAR_SETTER(EdgeBorders, edgeBorders_)
QEL_TOOLBAR_SETTER(EdgeInner, edgeInner_)
QEL_TOOLBAR_SETTER(EdgeOuter, edgeOuter_)
QEL_TOOLBAR_SETTER(Transparent, transparent_)
#undef QEL_TOOLBAR_SETTER

void TToolBar::SetImages(TCustomImageList* images) {
  AssignImages(this, images_, images, imagesLink_);
  Relayout();
}

void TToolBar::SetHotImages(TCustomImageList* images) { AssignImages(this, hotImages_, images, nullptr); }
void TToolBar::SetDisabledImages(TCustomImageList* images) { AssignImages(this, disabledImages_, images, nullptr); }

void TToolBar::ImagesChanged(TObject*) { Relayout(); }

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  if (component == hotImages_) hotImages_ = nullptr;
  if (component == disabledImages_) disabledImages_ = nullptr;
}

void TToolBar::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  Integer edge = (edgeInner_ != esNone ? 1 : 0) + (edgeOuter_ != esNone ? 1 : 0);
  if (edgeBorders_.Contains(ebLeft)) rect.Left += edge;
  if (edgeBorders_.Contains(ebTop)) rect.Top += edge;
  if (edgeBorders_.Contains(ebRight)) rect.Right -= edge;
  if (edgeBorders_.Contains(ebBottom)) rect.Bottom -= edge;
}

void TToolBar::AlignControls(TControl* control, TRect& rect) {
  if (arranging_) return;
  arranging_ = true;
  // Buttons left to right, a new row when one does not fit (Wrapable) or
  // after a button with Wrap, inside the edges.
  TRect inner = rect;
  AdjustClientRect(inner);
  Integer x = inner.Left + indent_;
  Integer y = inner.Top;
  Integer rowHeight = 0;
  for (TToolButton* button : buttons_) {
    if (!button->Visible() && !ComponentState().Contains(csDesigning)) continue;
    TPoint size = button->PreferredSize();
    if (wrapable_ && x > inner.Left + indent_ && x + size.X > inner.Right) {
      x = inner.Left + indent_;
      y += rowHeight;
      rowHeight = 0;
    }
    button->SetBounds(x, y, size.X, size.Y);
    x += size.X;
    rowHeight = std::max<Integer>(rowHeight, size.Y);
    if (button->Wrap()) {
      x = inner.Left + indent_;
      y += rowHeight;
      rowHeight = 0;
    }
  }
  rowsHeight_ = y + rowHeight - inner.Top;
  arranging_ = false;
  // What is no button aligns as in any container.
  TCustomControl::AlignControls(control, rect);
  if (AutoSize()) AdjustSize();
}

void TToolBar::AdjustSize() {
  if (!AutoSize()) return;
  TRect client = ClientRect();
  TRect inner = client;
  AdjustClientRect(inner);
  Integer height = Height() - inner.Height() + std::max<Integer>(rowsHeight_, buttonHeight_);
  if (height != Height()) SetHeight(height);
}

void TToolBar::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  auto edge = [&](TEdgeStyle style, TRect& rect) {
    if (style == esNone) return;
    TColor top = style == esRaised ? clBtnHighlight : clBtnShadow;
    TColor bottom = style == esRaised ? clBtnShadow : clBtnHighlight;
    canvas->Brush()->SetColor(top);
    if (edgeBorders_.Contains(ebTop)) canvas->FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
    if (edgeBorders_.Contains(ebLeft)) canvas->FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
    canvas->Brush()->SetColor(bottom);
    if (edgeBorders_.Contains(ebBottom)) canvas->FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
    if (edgeBorders_.Contains(ebRight)) canvas->FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
    if (edgeBorders_.Contains(ebTop)) ++rect.Top;
    if (edgeBorders_.Contains(ebLeft)) ++rect.Left;
    if (edgeBorders_.Contains(ebBottom)) --rect.Bottom;
    if (edgeBorders_.Contains(ebRight)) --rect.Right;
  };
  edge(edgeOuter_, r);
  edge(edgeInner_, r);
}

// ---- TStatusPanel / TStatusPanels -------------------------------------------------------------------------------

QEL_RTTI(TStatusPanel) {
  c.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
  c.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  c.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
  c.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  c.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50);
}

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const std::string& value) { ChangeField(text_, value, false); }

void TStatusPanel::SetWidth(Integer value) { ChangeField(width_, value, true); }

void TStatusPanel::SetAlignment(TAlignment value) { ChangeField(alignment_, value, false); }

void TStatusPanel::SetBevel(TStatusPanelBevel value) { ChangeField(bevel_, value, false); }

void TStatusPanel::SetStyle(TStatusPanelStyle value) { ChangeField(style_, value, false); }

void TStatusPanel::Assign(TPersistent* source) {
  auto* panel = dynamic_cast<TStatusPanel*>(source);
  if (!panel) {
    TCollectionItem::Assign(source);
    return;
  }
  text_ = panel->text_;
  width_ = panel->width_;
  alignment_ = panel->alignment_;
  bevel_ = panel->bevel_;
  style_ = panel->style_;
  Changed(true);
}

QEL_RTTI(TStatusPanels) {}

TStatusPanels::TStatusPanels(TStatusBar* owner) : TOwnedCollection(owner, TStatusPanel::StaticClass()), bar_(owner) {}

void TStatusPanels::Update(TCollectionItem* item) {
  if (!bar_) return;
  if (item) {
    int index = item->Index();
    if (index >= 0) {
      TRect r = bar_->PanelRect(index);
      if (detail::QtPeer* peer = bar_->Peer(); peer && peer->paintWidget && !r.IsEmpty()) {
        peer->paintWidget->update(ToQRect(r));
        return;
      }
    }
  }
  bar_->Invalidate();
}

// ---- TStatusBar -----------------------------------------------------------------------------------------------

QEL_RTTI(TStatusBar) {
  published::Action(c);
  published::Align(c);
  published::Anchors(c);
  published::AutoSize(c);
  c.Property("AutoHint", &TStatusBar::AutoHint, &TStatusBar::SetAutoHint).Default(false);
  published::BorderWidth(c);
  published::Color(c, clBtnFace);
  published::Constraints(c);
  published::Drag(c);
  published::Enabled(c);
  published::Font(c);
  published::Hints(c);
  c.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  published::PopupMenu(c);
  c.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  c.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  c.Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
  // The bar takes no focus, but it has its place in the tab order, which
  // form text keeps so that the siblings' places read back the same.
  published::Tabs(c, false);
  published::Visible(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  published::Resize(c);
  c.Property("OnDrawPanel", &TStatusBar::OnDrawPanel, &TStatusBar::OnDrawPanel);
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), panels_(new TStatusPanels(this)) {
  panels_->SetPropName("Panels");
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 150, 23);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() { delete panels_; }

void TStatusBar::SetSimplePanel(bool value) {
  if (value == simplePanel_) return;
  simplePanel_ = value;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& value) {
  if (value == simpleText_) return;
  simpleText_ = value;
  if (simplePanel_) Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
  if (value == sizeGrip_) return;
  sizeGrip_ = value;
  Invalidate();
}

TRect TStatusBar::PanelRect(int index) const {
  if (index < 0 || index >= panels_->Count()) return {};
  TRect client = ClientRect();
  Integer x = 0;
  for (int i = 0; i < index; ++i) x += panels_->Items(i)->Width();
  Integer right = index == panels_->Count() - 1 ? client.Right : x + panels_->Items(index)->Width();
  return Rect(std::min(x, client.Right), client.Top, std::max(std::min(right, client.Right), std::min(x, client.Right)),
              client.Bottom);
}

int TStatusBar::GetPanelIndexAt(Integer x, Integer y) const {
  if (simplePanel_) return -1;
  for (int i = 0; i < panels_->Count(); ++i)
    if (PanelRect(i).Contains({x, y})) return i;
  return -1;
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) { OnDrawPanel(this, panel, rect); }

void TStatusBar::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  canvas->SetFont(Font());
  auto textPanel = [&](TRect r, const std::string& text, TAlignment alignment, TStatusPanelBevel bevel) {
    if (bevel != pbNone) {
      TRect frame = r;
      if (bevel == pbLowered) Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
    }
    canvas->Brush()->SetStyle(bsClear);
    DrawText(canvas, Rect(r.Left + 3, r.Top + 1, r.Right - 3, r.Bottom - 1), text, alignment);
    canvas->Brush()->SetStyle(bsSolid);
  };
  if (simplePanel_ || panels_->Count() == 0) {
    textPanel(client, simplePanel_ ? simpleText_ : Caption(), taLeftJustify, pbNone);
  } else {
    for (int i = 0; i < panels_->Count(); ++i) {
      TStatusPanel* panel = panels_->Items(i);
      TRect r = PanelRect(i);
      if (r.IsEmpty()) continue;
      if (panel->Style() == psOwnerDraw) {
        canvas->Brush()->SetColor(Color());
        DrawPanel(panel, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
        if (!IsLiveObject(this)) return;
      } else {
        textPanel(Rect(r.Left, r.Top, r.Right - 2, r.Bottom), panel->Text(), panel->Alignment(), panel->Bevel());
      }
    }
  }
  if (sizeGrip_) {
    // Three diagonal ridges in the bottom right corner.
    canvas->Pen()->SetColor(clBtnShadow);
    for (Integer i = 4; i <= 12; i += 4) {
      canvas->MoveTo(client.Right - i, client.Bottom - 1);
      canvas->LineTo(client.Right, client.Bottom - i - 1);
    }
  }
}

namespace {
[[maybe_unused]] const bool comctrlsClassesRegistered =
    (RegisterClasses({TProgressBar::StaticClass(), TPageControl::StaticClass(), TTabSheet::StaticClass(),
                      TTabControl::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                      TToolBar::StaticClass(), TToolButton::StaticClass(), TStatusBar::StaticClass()}),
     true);
}  // namespace

}  // namespace qel
