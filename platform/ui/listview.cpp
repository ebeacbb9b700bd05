/*
 * Implements a list view whose items lie in equal cells, as icons, as a list or as rows under
 * column headers. No positions are kept: ComputeLayout works out cell size and flow afresh,
 * ItemRect turns an index into a rectangle with the scroll offset taken off, and painting, hit
 * testing, keys and scrolling all go through these two. Items and columns report changes up to the
 * view, which either only repaints or, through LayoutChanged, also redoes the scroll ranges.
 * Deleting an item takes it out of the list from its own destructor, so the list, the focus and
 * the Shift anchor hold no pointer to it.
 */
#include "platform/ui/comctrls.h"

#include <algorithm>

#include "platform/ui/comctrls_p.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/published_p.h"

namespace qel {

using detail::ListIndexError;
using detail::AssignImages;
using detail::DrawText;

// ---- TListColumn / TListColumns -----------------------------------------------------------------------------

QEL_RTTI(TListColumn) {
  c.Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  c.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  c.Property("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50);
}

// The collection hears of the column while it is still being made (see
// TListColumns::Update); the view is laid out again once it is whole.
TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) { Changed(false); }

void TListColumn::SetCaption(const std::string& value) { ChangeField(caption_, value, false); }

void TListColumn::SetWidth(Integer value) { ChangeField(width_, value, false); }

void TListColumn::SetAlignment(TAlignment value) { ChangeField(alignment_, value, false); }

// The fields are written directly, so the view is laid out once at the end and not once for each
// setter. A source that is null or no column goes to the base class.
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

// A change to one column shifts all those after it, so the argument is ignored and the whole view
// is laid out.
void TListColumns::Update(TCollectionItem*) {
  // A column joins the collection from its base's constructor, before it is
  // a column: reading its width then would read memory not yet set.
  for (int i = 0; i < Count(); ++i)
    if (!dynamic_cast<TListColumn*>(TCollection::Items(i))) return;
  if (view_) view_->LayoutChanged();
}

// ---- TListItem ----------------------------------------------------------------------------------------------

QEL_RTTI(TListItem) {}

// The new item knows its list but is not in it yet: Index answers -1 until TListItems::Insert has
// put it there.
TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(new TStringList) {}

// The item leaves the list first, while its caption and sub-items still exist, because Remove runs
// the OnDeletion handler, which may read them.
TListItem::~TListItem() {
  if (owner_) owner_->Remove(this);
  delete subItems_;
}

TCustomListView* TListItem::ListView() const { return owner_ ? owner_->Owner() : nullptr; }

// An item without a list has no view to tell; the new value just stays in its field.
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

// In a single-select view, selecting goes through SelectOnly, which deselects the others and moves
// focus and anchor here. Deselecting, or selecting with MultiSelect on, changes this item alone
// and leaves the focus where it is.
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
  // Taking the focus away acts only if this item has it, so that another item's focus is not lost.
  if (value) view->SetItemFocused(this);
  else if (view->ItemFocused() == this) view->SetItemFocused(nullptr);
}

void TListItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed(ctState);
}

// Found by searching the list, so it costs time in proportion to the item's position; -1 for an
// item in no list.
int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

// In client coordinates with scrolling taken off, so the result can lie outside the visible area.
// Each call computes the whole layout, which in the list and small icon styles measures every
// caption.
TRect TListItem::DisplayRect() const {
  TCustomListView* view = ListView();
  if (!view) return {};
  return view->ItemRect(Index(), view->ComputeLayout());
}

void TListItem::MakeVisible() {
  if (TCustomListView* view = ListView()) view->ScrollIntoView(this);
}

// The pointer is dead after this call; the destructor takes the item out of its list.
void TListItem::Delete() { delete this; }

// Selection and focus are not copied, as they belong to the item's place in its own view. The
// sub-items are assigned into this item's own string list, which it goes on owning. A single
// ctText change at the end covers all the fields.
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

// Clear reaches into the owning view, so the view's members must still be alive here.
TListItems::~TListItems() { Clear(); }

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

TListItem* TListItems::Add() { return Insert(Count()); }

// An index equal to Count() appends. The item is created before it enters the vector, and a
// surrounding BeginUpdate holds back the layout, so filling a long list is best wrapped in one.
TListItem* TListItems::Insert(int index) {
  if (index < 0 || index > Count()) ListIndexError(index);
  TListItem* item = owner_ ? owner_->CreateListItem() : Create<TListItem>(this);
  items_.insert(items_.begin() + index, item);
  if (owner_) owner_->LayoutChanged();
  return item;
}

// The destructor removes the entry through Remove, so nothing is erased here.
void TListItems::Delete(int index) { delete Item(index); }

// Called from the item's destructor. It reports the deletion, takes the entry out, then clears
// each pointer the view still has to the item.
void TListItems::Remove(TListItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  if (owner_) owner_->Delete(item);
  // The OnDeletion handler may have changed the list and so made the iterator invalid; the item is
  // looked up again.
  it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->owner_ = nullptr;
  if (owner_) {
    if (owner_->focused_ == item) owner_->focused_ = nullptr;
    if (owner_->anchor_ == item) owner_->anchor_ = nullptr;
    // While the list is being cleared, the single layout at the end of Clear is enough.
    if (!owner_->clearing_) owner_->LayoutChanged();
  }
}

// Each delete shrinks the vector through Remove, which is what ends the loop; going from the back
// means no entries have to move up. OnDeletion still runs for each item.
void TListItems::Clear() {
  if (items_.empty()) return;
  // With this set, Change stays silent and Remove asks for no layout.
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

// Calls nest, and only the one that brings the count to zero lays the view out. A surplus call
// finds the count at zero and does nothing.
void TListItems::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_) owner_->LayoutChanged();
}

void TListItems::Assign(TPersistent* source) {
  auto* items = dynamic_cast<TListItems*>(source);
  if (!items) {
    TPersistent::Assign(source);
    return;
  }
  // Clear has its own update pair inside this one: the count goes 0, 1, 2, back to 1, and reaches
  // 0 only at the end, so the view is laid out once for the whole copy.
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

// An icon cell has room for two lines of text either way; this decides how DrawItem fits the
// caption into it, not how large the cell is.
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
        // A moved bar changes no sizes: ItemRect subtracts the new offset at the next paint, so a
        // repaint is enough.
        Invalidate();
      })) {
  // Items, columns and icon options are made before the setters below, because the layout and
  // scroll code reads all three.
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

// The items go while the view is still a complete object, so the OnDeletion handlers can use it.
// The destructor then finds the list empty.
void TCustomListView::BeforeDestruction() {
  items_->Clear();
  TCustomControl::BeforeDestruction();
}

TListItem* TCustomListView::CreateListItem() { return Create<TListItem>(items_); }

// Check marks and state images do not alter any size, so ctState only repaints. A new caption can
// change the widest text and with it every cell in the list styles, so the rest is laid out again.
// BeginUpdate holds back the layout but not OnChange.
void TCustomListView::Change(TListItem* item, TItemChange change) {
  if (clearing_) return;
  if (change != ctState) LayoutChanged();
  else Invalidate();
  OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) { OnSelectItem(this, item, selected); }
// Only reports the deletion; TListItems::Remove, which calls it, takes the item out.
void TCustomListView::Delete(TListItem* item) { OnDeletion(this, item); }

// The handler is asked before painting only. If it sets defaultDraw to false, Paint stops there
// and draws neither items nor headers.
bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

// As CustomDraw, but for one item: false leaves out that item alone and Paint goes on with the
// next.
bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDrawItem(this, item, state, defaultDraw);
  return defaultDraw;
}

// With several items selected this is the first in list order, which need not be the focused one.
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

// Deselects the others first, then selects the item, and reports only real changes: with A and B
// selected, SelectOnly(B) reports A's deselection and nothing for B. Each flag is set before its
// report, so handlers read the new state. Null deselects everything but leaves focus and anchor
// alone.
void TCustomListView::SelectOnly(TListItem* item) {
  // A copy is walked because the reports below run handlers, and one that adds an item would
  // invalidate iterators into the list itself.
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

// The order handlers can count on: OnChange with ctState comes first, then OnSelectItem.
void TCustomListView::ItemSelectionChanged(TListItem* item, bool selected) {
  Invalidate();
  Change(item, ctState);
  DoSelectItem(item, selected);
}

// Moves the focus only; the selection and the scroll position stay as they are.
void TCustomListView::SetItemFocused(TListItem* item) {
  focused_ = item;
  Invalidate();
}

Integer TCustomListView::ItemIndex() const {
  TListItem* item = Selected();
  return item ? item->Index() : -1;
}

// Any negative index clears the selection; one past the end is an index error raised through Item.
void TCustomListView::SetItemIndex(Integer index) {
  if (index < 0) ClearSelection();
  else SetSelected(items_->Item(index));
}

// Counted afresh each time, so code that writes selected_ directly has no counter to keep in step.
int TCustomListView::SelCount() const {
  return static_cast<int>(
      std::count_if(items_->items_.begin(), items_->items_.end(), [](TListItem* i) { return i->selected_; }));
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (value == viewStyle_) return;
  viewStyle_ = value;
  // Offsets into the old arrangement mean nothing in the new one, so the view starts at its
  // beginning.
  scroller_->vert.value = scroller_->horz.value = 0;
  LayoutChanged();
}

// Laid out again because the width and height of the images set the cell size.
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
  // One list may serve in more than one of these roles, so each pointer is tested by itself.
  if (component == largeImages_) largeImages_ = nullptr;
  if (component == smallImages_) smallImages_ = nullptr;
  if (component == stateImages_) stateImages_ = nullptr;
}

void TCustomListView::SetMultiSelect(bool value) {
  if (value == multiSelect_) return;
  multiSelect_ = value;
  // Of several selected items the first in the list stays selected, and takes the focus and the
  // anchor; if none was selected, none is now.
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
  // The scroller learns of the border first, since the layout below asks it for the client area.
  scroller_->border = value == TBorderStyle::bsSingle;
  LayoutChanged();
}

// May be null; the layout and the drawing then use sizes of their own.
TCustomImageList* TCustomListView::CurrentImages() const {
  return viewStyle_ == vsIcon ? largeImages_ : smallImages_;
}

TRect TCustomListView::ClientRect() const { return scroller_->Client(); }

void TCustomListView::Arrange() { LayoutChanged(); }

// The one way to have changed sizes or counts take effect. During an update it does nothing, and
// the last EndUpdate calls it.
void TCustomListView::LayoutChanged() {
  if (items_ && items_->updateCount_ > 0) return;
  UpdateScrolling();
  Invalidate();
}

// Answers the cell size, the direction the cells run in and how many fit in one line. The result
// holds only until an item, an image list, a font or the client size changes, so callers use it at
// once and do not keep it.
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
      // Without images the icon counts as 32 wide, and 32 + 16 = 48 is raised to the minimum of
      // 76. The height takes the icon, two lines of text and 10 pixels of gaps: 32 + 2 * 16 + 10 =
      // 74 with text 16 high.
      layout.cellWidth = std::max<Integer>(iw + 16, 76);
      layout.cellHeight = ih + 2 * textHeight + 10;
      layout.columnsFirst = iconOptions_->Arrangement() == iaLeft;
      break;
    case vsSmallIcon:
    case vsList: {
      Integer widest = 0;
      // The longest caption decides the width of all cells. With 16 pixel images, no state column
      // and a widest caption of 100, the cell is 16 + 100 + 12 = 128 wide; the limit of 300 keeps
      // one very long caption from spreading the list.
      for (TListItem* item : items_->items_) widest = std::max<Integer>(widest, Canvas()->TextWidth(item->caption_));
      layout.cellWidth = std::clamp<Integer>(stateWidth + iw + widest + 12, 48, 300);
      layout.cellHeight = std::max<Integer>(ih, textHeight) + 4;
      layout.columnsFirst = viewStyle_ == vsList || iconOptions_->Arrangement() == iaLeft;
      break;
    }
    case vsReport: {
      Integer width = 0;
      for (int i = 0; i < columns_->Count(); ++i) width += columns_->Items(i)->Width();
      // Rows are as wide as the columns together, which may be more than the view; without columns
      // a row fills the client area.
      layout.cellWidth = columns_->Count() ? width : client.Width();
      layout.cellHeight = std::max<Integer>(ih, textHeight) + 4;
      // Zero means no header throughout the code: ItemRect then shifts nothing and Paint draws
      // none.
      layout.headerHeight = showColumnHeaders_ && columns_->Count() ? textHeight + 6 : 0;
      layout.perLine = 1;
      return layout;
    }
  }
  Integer room = layout.columnsFirst ? client.Height() : client.Width();
  Integer cell = layout.columnsFirst ? layout.cellHeight : layout.cellWidth;
  // A client width of 250 with cells 76 wide gives 3 to a line. The result is at least 1 even when
  // the view is smaller than one cell, since ItemRect and UpdateScrolling divide by it.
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
    // Rounded up so that a partly filled line counts: 7 items at 3 to a line make (7 + 2) / 3 = 3
    // lines.
    Integer lines = (items_->Count() + layout.perLine - 1) / layout.perLine;
    Integer contentWidth = layout.columnsFirst ? lines * layout.cellWidth : layout.perLine * layout.cellWidth;
    Integer contentHeight = layout.columnsFirst ? layout.perLine * layout.cellHeight : lines * layout.cellHeight;
    if (viewStyle_ == vsReport) contentWidth = layout.cellWidth;
    contentHeight += layout.headerHeight;
    // A layout that fills columns downwards grows sideways and needs the horizontal bar only; one
    // that fills rows grows downwards. A report can have both, as its columns may be wider than
    // the view.
    scroller_->horz.shown = contentWidth > client.Width() && (layout.columnsFirst || viewStyle_ == vsReport);
    scroller_->vert.shown = contentHeight > client.Height() && !layout.columnsFirst;
    // Read again because a bar that has just appeared or gone changes the client area.
    client = ClientRect();
    scroller_->horz.max = std::max<Integer>(contentWidth - client.Width(), 0);
    scroller_->vert.max = std::max<Integer>(contentHeight - client.Height(), 0);
    scroller_->horz.page = std::max<Integer>(client.Width(), 1);
    scroller_->vert.page = std::max<Integer>(client.Height(), 1);
    scroller_->horz.step = layout.cellWidth;
    scroller_->vert.step = layout.cellHeight;
    // After items are deleted or the view grows, the old offset may lie past the end.
    // ScrollIntoView and the mouse wheel also rely on this limit and add to the offset unchecked.
    scroller_->horz.value = std::clamp<Integer>(scroller_->horz.value, 0, scroller_->horz.max);
    scroller_->vert.value = std::clamp<Integer>(scroller_->vert.value, 0, scroller_->vert.max);
  }
  scroller_->Apply();
}

// The rectangle is relative to the current offset, so the part that sticks out is the distance to
// scroll: a bottom at 180 in a view 150 high adds 30. At the top, the header counts as covered
// space.
void TCustomListView::ScrollIntoView(const TListItem* item) {
  Layout layout = ComputeLayout();
  TRect r = ItemRect(item->Index(), layout);
  TRect client = ClientRect();
  if (r.Top < layout.headerHeight) scroller_->vert.value += r.Top - layout.headerHeight;
  else if (r.Bottom > client.Height()) scroller_->vert.value += r.Bottom - client.Height();
  // In a report the right edge is left alone, since rows are often wider than the view and would
  // jump sideways at each key. A row scrolled sideways does come back to its left edge.
  if (r.Left < 0) scroller_->horz.value += r.Left;
  else if (r.Right > client.Width() && viewStyle_ != vsReport) scroller_->horz.value += r.Right - client.Width();
  UpdateScrolling();
  Invalidate();
}

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) const {
  Layout layout = ComputeLayout();
  // Rows scrolled upwards lie underneath the header, so a point there must not reach them.
  if (y < layout.headerHeight) return nullptr;
  for (int i = 0; i < items_->Count(); ++i) {
    TRect r = ItemRect(i, layout);
    // The whole cell counts as a hit, not just its icon and text.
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
    // Cells outside the area to repaint are passed over before the handler is asked, so
    // OnCustomDrawItem does not run for them.
    if (!IntersectRect(visible, r, clip)) continue;
    TListItem* item = items_->items_[static_cast<std::size_t>(i)];
    TCustomDrawState state;
    if (item->selected_) state.Include(cdsSelected);
    if (item == focused_ && focused) state.Include(cdsFocused);
    if (item->checked_) state.Include(cdsChecked);
    // With HideSelection on, the highlight shows only while the view has the focus; the state
    // given to the handler contains cdsSelected either way.
    bool marked = item->selected_ && (focused || !hideSelection_);
    // Font and brush are set anew for each item, because the one before may have changed them. The
    // handler can alter the brush colour, and DrawItem takes it from the canvas.
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(marked ? clHighlight : Color());
    if (marked) canvas->Font()->SetColor(clHighlightText);
    if (!CustomDrawItem(item, state, cdPrePaint)) continue;
    if (!IsLiveObject(this)) return;
    DrawItem(item, r, state);
  }
  if (layout.headerHeight > 0) {
    // Headers are drawn after the rows so that they cover those scrolled beneath them. They follow
    // the horizontal offset but not the vertical one.
    Integer x = -scroller_->horz.value;
    canvas->SetFont(Font());
    for (int c = 0; c < columns_->Count(); ++c) {
      TListColumn* column = columns_->Items(c);
      TRect cell = Bounds(x, 0, column->Width(), layout.headerHeight);
      canvas->Brush()->SetColor(clBtnFace);
      canvas->FillRect(cell);
      TRect frame = cell;
      Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
      DrawText(canvas, Rect(cell.Left + 4, cell.Top, cell.Right - 4, cell.Bottom), column->Caption(),
               column->Alignment(), false, true);
      x += column->Width();
    }
  }
}

void TCustomListView::DrawItem(TListItem* item, const TRect& rect, TCustomDrawState state) {
  TCanvas* canvas = Canvas();
  // Kept because the fills and the check box below change the brush; it returns as the background
  // of the caption.
  TColor brush = canvas->Brush()->Color();
  TCustomImageList* images = CurrentImages();
  bool enabled = Enabled();
  Integer textHeight = canvas->TextHeight("Wg");
  if (viewStyle_ == vsIcon) {
    Integer iw = images ? images->Width() : 32;
    Integer ih = images ? images->Height() : 32;
    if (images && item->imageIndex_ >= 0)
      images->Draw(canvas, rect.Left + (rect.Width() - iw) / 2, rect.Top + 4, item->imageIndex_, enabled);
    // The label is no wider than the cell less 2 pixels, so labels of neighbouring cells do not
    // touch: at most 74 in a cell of 76.
    Integer textWidth = std::min<Integer>(canvas->TextWidth(item->caption_) + 4, rect.Width() - 2);
    TRect text = Bounds(rect.Left + (rect.Width() - textWidth) / 2, rect.Top + ih + 6, textWidth,
                        std::min<Integer>(2 * textHeight, rect.Height() - ih - 6));
    canvas->Brush()->SetColor(brush);
    canvas->FillRect(text);
    canvas->Brush()->SetStyle(bsClear);
    TTextStyle style;
    style.Alignment = taCenter;
    // Wrapped text may run over two lines; unwrapped text stays on one and ends in an ellipsis if
    // it is cut.
    style.WordBreak = iconOptions_->WrapText();
    style.SingleLine = !iconOptions_->WrapText();
    style.Clipping = true;
    style.EndEllipsis = style.SingleLine;
    canvas->TextRect(text, text.Left, text.Top, item->caption_, style);
    canvas->Brush()->SetStyle(bsSolid);
    if (state.Contains(cdsFocused)) canvas->DrawFocusRect(text);
    // Check boxes and state images have no place in the icon style, and MouseDown leaves it out of
    // its check box test too.
    return;
  }
  Integer x = rect.Left + 2;
  Integer mid = (rect.Top + rect.Bottom) / 2;
  if (rowSelect_ && viewStyle_ == vsReport) canvas->FillRect(rect);
  else {
    TColor saved = canvas->Brush()->Color();
    // Without row select the cell is cleared in the view's own colour, and only the caption gets
    // the highlight.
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
    // The box is 12 wide with 4 of space after it. MouseDown takes the 2 pixel margin plus these
    // 16 as the clickable 18, so the two must change together.
    x += 16;
  } else if (stateImages_ && item->stateIndex_ >= 0) {
    stateImages_->Draw(canvas, x, mid - stateImages_->Height() / 2, item->stateIndex_, enabled);
    x += stateImages_->Width() + 2;
  }
  Integer iw = images ? images->Width() : 0;
  if (images && item->imageIndex_ >= 0) images->Draw(canvas, x, mid - images->Height() / 2, item->imageIndex_, enabled);
  // The room for an image is kept even if this item has none, so that the captions line up.
  x += iw ? iw + 2 : 0;
  Integer firstWidth = viewStyle_ == vsReport && columns_->Count() ? columns_->Items(0)->Width() : rect.Width();
  Integer textRight = viewStyle_ == vsReport ? rect.Left + firstWidth : rect.Right;
  Integer textWidth = std::min<Integer>(canvas->TextWidth(item->caption_) + 4, textRight - x);
  // In a narrow first column the icons may use up all the room: with a width of 20 and the caption
  // due to start at 36, textWidth is -16, and zero is used instead.
  TRect text = Rect(x, rect.Top + 1, x + std::max<Integer>(textWidth, 0), rect.Bottom - 1);
  canvas->Brush()->SetColor(brush);
  canvas->FillRect(text);
  canvas->Brush()->SetStyle(bsClear);
  DrawText(canvas, Rect(x + 2, rect.Top, textRight, rect.Bottom), item->caption_, taLeftJustify, false, true);
  if (viewStyle_ == vsReport) {
    Integer cx = rect.Left + firstWidth;
    for (int c = 1; c < columns_->Count(); ++c) {
      TListColumn* column = columns_->Items(c);
      // Column 0 shows the caption, so column c shows sub-item c - 1; an item with too few
      // sub-items leaves the cell blank.
      std::string sub = c - 1 < item->subItems_->Count() ? item->subItems_->Strings(c - 1) : std::string();
      DrawText(canvas, Rect(cx + 4, rect.Top, cx + column->Width() - 4, rect.Bottom), sub, column->Alignment(), false,
               true);
      cx += column->Width();
    }
  }
  canvas->Brush()->SetStyle(bsSolid);
  if (state.Contains(cdsFocused)) canvas->DrawFocusRect(rowSelect_ && viewStyle_ == vsReport ? rect : text);
}

void TCustomListView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!Focused() && CanFocus() && Showing()) SetFocus();
  // The first press of a double click has already changed the selection or the check mark; the
  // second must not change it again.
  if (!shift.Contains(ssDouble) && (button == mbLeft || button == mbRight)) {
    TListItem* item = GetItemAt(x, y);
    if (!item) {
      if (button == mbLeft) ClearSelection();
    } else if (checkboxes_ && button == mbLeft && x < item->DisplayRect().Left + 18 && viewStyle_ != vsIcon) {
      // A click on the check box leaves the selection as it is, whatever keys are held.
      item->SetChecked(!item->Checked());
    } else if (multiSelect_ && shift.Contains(ssCtrl) && button == mbLeft) {
      item->selected_ = !item->selected_;
      focused_ = anchor_ = item;
      ItemSelectionChanged(item, item->selected_);
    } else if (multiSelect_ && shift.Contains(ssShift) && anchor_ && button == mbLeft) {
      // Selects everything from the anchor to the clicked item, in either direction, and deselects
      // the rest. The anchor stays, so with it at 5, Shift-clicking 2 selects 2 to 5 and then
      // Shift-clicking 7 selects 5 to 7.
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
      // A right press on an item already selected does not come here, so a selection of several
      // survives for a context menu. A left press reduces it to the one item.
      SelectOnly(item);
    }
  }
  // Selection handlers may have freed the view. The base class comes last, so what it calls sees
  // the new selection.
  if (IsLiveObject(this)) TCustomControl::MouseDown(button, shift, x, y);
}

bool TCustomListView::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  Layout layout = ComputeLayout();
  detail::ViewScroller::Axis& axis = layout.columnsFirst ? scroller_->horz : scroller_->vert;
  Integer step = layout.columnsFirst ? layout.cellWidth : layout.cellHeight;
  // One wheel notch is 120, so -240 moves two cells forward, and smaller turns still move one.
  // UpdateScrolling keeps the offset within range.
  axis.value += (wheelDelta < 0 ? 1 : -1) * std::max<Integer>(1, std::abs(wheelDelta) / 120) * step;
  UpdateScrolling();
  Invalidate();
  return true;
}

void TCustomListView::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The base class goes first, and a key it has set to zero is used up. Whether the view still
  // exists is asked before the items are touched.
  if (key == 0 || !IsLiveObject(this) || items_->Count() == 0) return;
  Layout layout = ComputeLayout();
  int count = items_->Count();
  int current = focused_ ? focused_->Index() : -1;
  int along = 1;  // the neighbour in the direction the cells run
  int across = layout.perLine;
  int target = current;
  bool columns = layout.columnsFirst;
  switch (key) {
    // With 3 cells to a line running across, Down goes from item 4 to 7 and Right to 5. Where
    // cells run down columns the two steps change places, and a report has nowhere to go sideways.
    case VK_UP: target = current - (viewStyle_ == vsReport || columns ? along : across); break;
    case VK_DOWN: target = current + (viewStyle_ == vsReport || columns ? along : across); break;
    case VK_LEFT: target = current - (viewStyle_ == vsReport ? 0 : columns ? across : along); break;
    case VK_RIGHT: target = current + (viewStyle_ == vsReport ? 0 : columns ? across : along); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    // Moves by as many items as rows fit in the height: 150 with rows of 20 gives 7, and never
    // less than one.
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
  // A step past either end stops at the last item there: from 8 by 3 in a list of 10 gives 9.
  target = std::clamp(target, 0, count - 1);
  // With nothing focused there is no place to count from, so whichever navigation key it was goes
  // to the first item.
  if (current < 0) target = 0;
  TListItem* item = items_->items_[static_cast<std::size_t>(target)];
  SelectOnly(item);
  ScrollIntoView(item);
  // Zero marks the key as used up for the caller, which holds it by reference.
  key = 0;
}

void TCustomListView::DoEnter() {
  TCustomControl::DoEnter();
  // The focus rectangle, and with HideSelection the highlight, depend on the focus and have to be
  // redrawn when it comes or goes.
  Invalidate();
}

void TCustomListView::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TCustomListView::Resize() {
  TCustomControl::Resize();
  // A new size changes how many cells fit in a line as well as the scroll ranges.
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
  // Not stored as a property, unlike the columns.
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
  // The events are plain members, so the same one serves for reading and for writing.
  c.Property("OnChange", &TListView::OnChange, &TListView::OnChange);
  c.Property("OnCustomDraw", &TListView::OnCustomDraw, &TListView::OnCustomDraw);
  c.Property("OnCustomDrawItem", &TListView::OnCustomDrawItem, &TListView::OnCustomDrawItem);
  c.Property("OnDeletion", &TListView::OnDeletion, &TListView::OnDeletion);
  c.Property("OnSelectItem", &TListView::OnSelectItem, &TListView::OnSelectItem);
}

}  // namespace qel
