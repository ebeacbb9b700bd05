/*
 * Builds two tabbed controls on a shared base that puts a QTabBar and a page frame into one
 * widget. The base asks its subclass for tab count, caption, visibility and current tab, and
 * UpdateTabs copies the answers into the bar, so the control's own state is the source and the bar
 * a mirror. A user's click travels back through TabBarChanged, CanChange and SelectTab.
 * TPageControl keeps a list of sheets and shows one at a time, and TTabControl keeps only strings
 * and an index. Bar indexes count hidden tabs, while the public tab indexes skip them.
 */
#include "platform/ui/comctrls.h"

#include <QIcon>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>
#include <functional>

#include "platform/ui/comctrls_p.h"
#include "platform/ui/published_p.h"

namespace qel {

using detail::ListIndexError;
using detail::MeasureCanvas;
using detail::AssignImages;

// ---- TCustomTabControl ----------------------------------------------------------------------------------

QEL_RTTI(TCustomTabControl) {}

// The control owns this change link and deletes it in its destructor. A change in the image list
// arrives through it at ImagesChanged, which refills the tabs.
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
  // The pointer is cleared before UpdateTabs, because UpdateTabs reads images_ to make the icons
  // and must not reach a list that is going away.
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    UpdateTabs();
  }
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (value == tabPosition_) return;
  tabPosition_ = value;
  // Both steps are needed: LayoutTabBar moves the row of tabs, and Realign makes the children take
  // up the area that AdjustClientRect now leaves them.
  LayoutTabBar();
  Realign();
}

void TCustomTabControl::SetStyle(TTabStyle value) {
  if (value == style_) return;
  style_ = value;
  UpdateTabs();
  Realign();
}

void TCustomTabControl::SetOptions(TCTabControlOptions value) {
  if (value == options_) return;
  options_ = value;
  UpdateTabs();
}

void TCustomTabControl::SetTabHeight(Integer value) {
  // Negative heights become 0, and 0 means that TabRowExtent derives the height from the font.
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

// Thickness of the tab row across its direction: a height for tabs at top or bottom, a width for
// tabs at the sides. Hidden tabs take 0, a set TabHeight wins next, and otherwise the font
// decides, so a text height of 13 gives 23. LayoutTabBar and AdjustClientRect both use it, which
// keeps the bar and the page area from overlapping.
Integer TCustomTabControl::TabRowExtent() const {
  if (!showTabs_) return 0;
  if (tabHeight_ > 0) return tabHeight_;
  return MeasureCanvas(Font())->TextHeight("Wg") + 10;
}

namespace {
// Tabs stand on a framed page area; the pages keep this far from its edges,
// so that what a page holds never touches the frame.
constexpr Integer kPageFrame = 4;
}  // namespace

// Cuts the tab row and, for tsTabs, the page frame out of the client area. If the inherited call
// leaves (0, 0, 289, 193) as it is, tabs at the top with an extent of 20 give (4, 24, 285, 189).
// CreatePeer reverses the frame step to find where to draw, so the two must change together.
void TCustomTabControl::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  Integer extent = TabRowExtent();
  switch (tabPosition_) {
    case tpTop: rect.Top += extent; break;
    case tpBottom: rect.Bottom -= extent; break;
    case tpLeft: rect.Left += extent; break;
    case tpRight: rect.Right -= extent; break;
  }
  if (style_ == tsTabs) rect = Rect(rect.Left + kPageFrame, rect.Top + kPageFrame, rect.Right - kPageFrame,
                                    rect.Bottom - kPageFrame);
  // A control smaller than its tabs and frame would give a negative size here; the area collapses
  // to zero width or height instead.
  if (rect.Right < rect.Left) rect.Right = rect.Left;
  if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
}

Integer TCustomTabControl::TabImageIndex(int) const { return -1; }

// Asks OnChanging whether the current tab may be left. Without a handler the answer stays true,
// and in the designer the handler is not run at all. A handler may free the control, so callers
// test IsLiveObject before they go on.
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
  // The bar is looked up each time instead of being stored, so no pointer can outlive the widget.
  // findChild prefers a direct child, so a tab bar nested deeper does not hide the control's own.
  detail::QtPeer* peer = control->Peer();
  return peer ? peer->Widget()->findChild<QTabBar*>() : nullptr;
}
}  // namespace

// Turns a point in the control's widget into an index among the shown tabs, or -1 for a miss or a
// hidden bar. The bar's own index counts hidden tabs, so these are subtracted: with tab 1 of three
// hidden, a hit on bar tab 2 returns 1.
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

// The reverse of IndexOfTabAt: index counts shown tabs only, and the result is in the coordinates
// of the control's widget. With tab 1 of three hidden, index 1 passes tab 0, skips tab 1 and
// returns the rectangle of bar tab 2. An index without a tab gives an empty rectangle.
TRect TCustomTabControl::TabRect(Integer index) const {
  QTabBar* bar = TabBarOf(this);
  if (!bar || index < 0) return {};
  int visibleIndex = 0;
  // The loop stops at the smaller of the two counts, since the bar may not yet have caught up with
  // the control's tabs.
  for (int i = 0; i < TabCount() && i < bar->count(); ++i) {
    if (!TabShown(i)) continue;
    if (visibleIndex++ != index) continue;
    QRect r = bar->tabRect(i);
    r.translate(bar->pos());
    return FromQRect(r);
  }
  return {};
}

namespace {

// A tab control's widget: the frame around the page area under the tabs.
class TabControlWidget : public QWidget {
public:
  // Where the frame goes; empty for none.
  std::function<QRect()> frameRect;

protected:
  void paintEvent(QPaintEvent*) override {
    QRect r = frameRect ? frameRect() : QRect();
    if (r.isEmpty()) return;
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = r;
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The style gets the bar's shape and size along with the frame, so that it can draw the frame
    // to suit the side the tabs are on.
    if (auto* bar = findChild<QTabBar*>()) {
      option.shape = bar->shape();
      option.tabBarSize = bar->isVisible() ? bar->sizeHint() : QSize();
    }
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
  }
};

}  // namespace

detail::QtPeer* TCustomTabControl::CreatePeer() {
  auto* widget = new TabControlWidget;
  // The frame is computed at each paint, so it follows style, position and size without stored
  // state. It widens the page area by kPageFrame again: pages at (4, 24, 285, 189) give a frame at
  // (0, 20, 289, 193). An empty result for the other styles makes paintEvent draw nothing.
  widget->frameRect = [this] {
    if (style_ != tsTabs) return QRect();
    TRect pages = ClientRect();
    AdjustClientRect(pages);
    return ToQRect(Rect(pages.Left - kPageFrame, pages.Top - kPageFrame, pages.Right + kPageFrame,
                        pages.Bottom + kPageFrame));
  };
  auto* bar = new QTabBar(widget);
  auto* peer = new detail::QtPeer(this, widget);
  peer->Watch(bar);
  // The widget takes the keyboard focus for the whole control, and the bar inside it takes none,
  // so there is a single tab stop.
  widget->setFocusPolicy(Qt::TabFocus);
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setUsesScrollButtons(true);
  bar->setExpanding(false);
  // Two kinds of signal are dropped: those raised while the control itself is updating the bar,
  // and those from a peer that is no longer the control's current one. Without the first test,
  // filling the bar would look like a user's choice.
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
  // The bar is created empty, so captions, icons and the current tab that were set before the
  // widget existed are copied in here.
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
  // Guards the whole layout, as the signal handlers made in CreatePeer ignore the bar while
  // peer->updating is set.
  detail::PeerUpdate update(this);
  Integer extent = TabRowExtent();
  // The row is chosen by style, rounded for tsTabs and triangular for the rest; the column is
  // tabPosition_ itself. The columns must therefore stay in the numeric order of TTabPosition.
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
  Peer()->Widget()->update();  // the page frame follows the tabs
}

// Brings the bar in line with the control's state and can be called at any time; before the widget
// exists it does nothing. Tabs are added or removed at the end only, and every remaining one is
// then rewritten, so inserts and moves need no special case. Hidden tabs stay in the bar, which
// keeps bar index and TabCaption index equal.
void TCustomTabControl::UpdateTabs() {
  QTabBar* bar = TabBarOf(this);
  if (!bar) return;
  // Must be in force before the first change, since removing tabs or setting the current one makes
  // QTabBar emit currentChanged.
  detail::PeerUpdate update(this);
  int count = TabCount();
  while (bar->count() > count) bar->removeTab(bar->count() - 1);
  while (bar->count() < count) bar->addTab(QString());
  for (int i = 0; i < count; ++i) {
    bar->setTabText(i, ToQString(TabCaption(i)));
    Integer image = TabImageIndex(i);
    // The handler runs between the lookup and the use of the index, so it can replace the
    // subclass's choice. A negative result means no icon.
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

// Called after the user has moved the bar, while CurrentTab still names the old tab. That
// difference marks a real change; a signal for the tab already in force, or -1 from an empty bar,
// is ignored.
void TCustomTabControl::TabBarChanged(int index) {
  int current = CurrentTab();
  if (index == current || index < 0) return;
  if (!CanChange()) {
    UpdateTabs();  // the bar goes back to the tab in force
    return;
  }
  // OnChanging has just run and may have freed the control.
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
  // A sheet starts hidden; ChangeActivePage makes it visible when it becomes the active one.
  InitVisible(false);
  SetParentColor(true);
}

TTabSheet::~TTabSheet() {
  // Either side may go first: a dying sheet takes itself off the list here, and a dying page
  // control clears pageControl_ in its sheets.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

// The sheet leaves its old page control before the parent changes and joins the new one after it,
// so InsertPage works on a sheet that already has its parent. A parent that is no TPageControl, or
// nil, only detaches it. Setting the same page control again does not insert the sheet twice.
void TTabSheet::SetParent(TWinControl* parent) {
  auto* pages = dynamic_cast<TPageControl*>(parent);
  if (pageControl_ && pageControl_ != pages) {
    TPageControl* old = pageControl_;
    old->RemovePage(this);
  }
  TCustomControl::SetParent(parent);
  if (pages && pageControl_ != pages) pages->InsertPage(this);
}

// Place among all sheets, hidden tabs included, whereas TabIndex counts shown tabs only. With
// sheets A, B and C and the tab of B hidden, C has PageIndex 2 and TabIndex 1, and B has PageIndex
// 1 and TabIndex -1.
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
  // If this was the active sheet and its tab is now hidden, PageChanged activates another one.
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

// Both tab controls publish this same set, and each then adds the properties that belong to its
// own kind of tabs.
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
  // Not stored, because it follows from ActivePage and the visible tabs.
  c.Property("TabIndex", &TPageControl::TabIndex, &TPageControl::SetTabIndex).Stored(false);
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl() {
  // The sheets may outlive this destructor; with the pointer cleared, their own destructors do not
  // call RemovePage on a dead page control.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) ListIndexError(index);
  return pages_[static_cast<std::size_t>(index)];
}

// Appends a sheet; one already in the list is ignored. The first sheet becomes active at once and
// later ones are hidden. While a form loads, none is activated, as Loaded makes the choice when
// all sheets are there.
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
    // The successor is sought before the erase, because FindNextPage starts from the sheet's own
    // index. With A, B and C and C active, the search wraps round to A. Getting the same sheet
    // back means there is no other. In the designer, sheets with hidden tabs count too.
    next = FindNextPage(page, true, !ComponentState().Contains(csDesigning));
    if (next == page) next = nullptr;
  }
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (page == activePage_) {
    // Cleared first, so that ChangeActivePage does not hide the removed sheet or run its OnHide.
    activePage_ = nullptr;
    if (!IsDestroying()) ChangeActivePage(next);
  }
  UpdateTabs();
}

// The index is the sheet's final place, as the sheet is taken out before it is put back. Moving A
// to 2 in A, B, C, D gives B, C, D and then B, C, A, D. The active sheet is held by pointer and so
// stays the same.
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

// Makes a sheet active, or none for nil. activePage_ is set first, so UpdateTabs and every handler
// see the new state, and the new sheet gets its bounds before it is shown. OnHide, OnChange and
// OnShow may each free objects or switch again, hence the repeated tests before each next step.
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
  // During loading the sheet is only noted; Loaded carries out the real switch.
  if (ComponentState().Contains(csLoading)) {
    activePage_ = page;
    return;
  }
  if (page == activePage_) return;
  ChangeActivePage(page, Options().Contains(nboDoChangeOnSetIndex));
}

Integer TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

// An index out of range clears the active page instead of raising an error, unlike Pages.
void TPageControl::SetActivePageIndex(Integer index) {
  if (index < 0 || index >= PageCount()) {
    SetActivePage(nullptr);
    return;
  }
  SetActivePage(pages_[static_cast<std::size_t>(index)]);
}

Integer TPageControl::TabIndex() const { return activePage_ ? activePage_->TabIndex() : -1; }

// Counts shown tabs only: with the tab of B hidden in A, B, C, index 1 activates C. An index
// without a tab, such as -1, leaves no active page.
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

// Walks the ring of sheets from the one after current and looks at each once, with current itself
// last, so current may be returned. Nil comes back if there are no sheets or no tab passes the
// test.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  int count = PageCount();
  if (count == 0) return nullptr;
  int start = current ? current->PageIndex() : -1;
  // Without a starting sheet, the start is chosen so that the first step lands on the first sheet
  // going forward, or on the last going back. With three sheets, forward starts at 2 and (2 + 1) %
  // 3 is 0.
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  for (int n = 0; n < count; ++n) {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* page = pages_[static_cast<std::size_t>(i)];
    if (!checkTabVisible || page->TabVisible()) return page;
  }
  return nullptr;
}

// Acts like a user's choice: OnChanging may refuse it and OnChange follows, whatever the options
// say.
void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  if (!page || page == activePage_ || !CanChange() || !IsLiveObject(this)) return;
  ChangeActivePage(page, true);
}

TTabSheet* TPageControl::AddTabSheet() {
  // The page control's own owner, when it has one, also owns the sheet, so the sheet passes the
  // owner test in GetChildren along with its siblings.
  auto* sheet = Create<TTabSheet>(Owner() ? Owner() : this);
  sheet->SetPageControl(this);
  return sheet;
}

// These three take an index into all sheets, hidden ones included, and do not check it; the caller
// must keep it within the list.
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
  // The sender is the sheet whose button was clicked, not the page control. The sheet is not
  // closed here; that is left to the handler.
  OnCloseTabClicked(pages_[static_cast<std::size_t>(index)]);
}

void TPageControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Sheets come first and in tab order, which can differ from the order of the child controls
  // after MovePage. The second loop skips them so that none is reported twice.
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
  // Cleared so that ChangeActivePage sees a change and really shows the sheet noted during
  // loading. If none was noted, the first sheet with a visible tab is taken.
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
  // Detached first, so that deleting the list cannot call TabsChanged on a control that is being
  // destroyed.
  tabs_->OnChange = nullptr;
  delete tabs_;
}

// Keeps the index valid as strings come and go: with index 4 and three strings left it becomes 2,
// and with none left -1. The first string added selects tab 0, except while loading, when Loaded
// decides.
void TTabControl::TabsChanged(TObject*) {
  if (tabIndex_ >= tabs_->Count()) tabIndex_ = tabs_->Count() - 1;
  if (tabIndex_ < 0 && tabs_->Count() > 0 && !ComponentState().Contains(csLoading)) tabIndex_ = 0;
  UpdateTabs();
}

void TTabControl::SetTabIndex(Integer index) {
  // The strings may not have been read yet, so the index cannot be checked now. It waits in
  // pendingIndex_ until Loaded, where -2 stands for none given.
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
    // A stored index beyond the strings selects no tab, and a stored -1 is kept, so a form can
    // start without a selection. Only a form that gave no index gets tab 0.
    tabIndex_ = index < tabs_->Count() ? index : -1;
  } else if (tabIndex_ < 0 && tabs_->Count() > 0) {
    tabIndex_ = 0;
  }
  UpdateTabs();
}

}  // namespace qel
