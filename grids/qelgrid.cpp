/*
 * Translates the grid's own option set into the library grid's flags, gathers layout work into one
 * pass, and keeps the bookmarks of selected rows in a sorted list. Nested layout calls only count,
 * and the outermost close can call ApplyLayout between the vectors' BeginUpdate and EndUpdate. An
 * option change asks for a layout only if it affects one. Bookmarks are found by binary search,
 * with the last answer remembered until the list changes.
 */
#include "grids/qelgrid.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/events.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

// ---- Vectors ---------------------------------------------------------------------------------

QEL_RTTI(TQELVector) {}

TQELCustomGrid* TQELVector::Grid() const {
  auto* vectors = dynamic_cast<TQELGridVectors*>(Collection());
  return vectors ? vectors->Grid() : nullptr;
}

QEL_RTTI(TQELGridVectors) {}

TQELCustomGrid* TQELGridVectors::Grid() const { return dynamic_cast<TQELCustomGrid*>(TGridVectors::Grid()); }

// ---- TQELCustomGrid ---------------------------------------------------------------------------

QEL_RTTI(TQELCustomGrid) {}

TQELCustomGrid::TQELCustomGrid(TComponent* owner) : TSimpleGrid(owner) {
  // Written directly instead of through SetOptions, so that no layout is requested during
  // construction; the library flags have to be given separately.
  options_ = DefaultQELGridOptions;
  TCustomGrid::SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving,
                           goEditing});
  SetParentColor(false);
}

TTextVectors* TQELCustomGrid::CreateVectors() { return new TQELGridVectors(this, TQELVector::StaticClass()); }

void TQELCustomGrid::SetOptions(TQELDBGridOptions value) {
  if (value == options_) return;
  TGridOptions library;
  if (value.Contains(dgColLines)) library = library + TGridOptions{goFixedVertLine, goVertLine};
  if (value.Contains(dgRowLines)) library = library + TGridOptions{goFixedHorzLine, goHorzLine};
  if (value.Contains(dgColumnResize)) library = library + TGridOptions{goColSizing, goColMoving};
  if (value.Contains(dgTabs)) library.Include(goTabs);
  if (value.Contains(dgRowSelect)) {
    library.Include(goRowSelect);
    // Row selection rules out editing, so both flags go before they are tested below:
    // {dgRowSelect, dgEditing} ends as goRowSelect without goEditing, and options_ holds no
    // dgEditing.
    value.Exclude(dgEditing);
    value.Exclude(dgAlwaysShowEditor);
  }
  if (value.Contains(dgEditing)) library.Include(goEditing);
  if (value.Contains(dgAlwaysShowEditor)) library.Include(goAlwaysShowEditor);
  TCustomGrid::SetOptions(library);
  const TQELDBGridOptions old = options_;
  if (old.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect)) ClearSelection();
  options_ = value;
  constexpr TQELDBGridOptions layoutOptions{dgEditing,   dgAlwaysShowEditor, dgTitles,     dgIndicator,
                                            dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};
  // The flags that differ either way: going from {dgTitles, dgTabs} to {dgTitles} leaves dgTabs,
  // which is no layout option, so no layout is requested.
  const TQELDBGridOptions changed = (old - value) + (value - old);
  if (!(changed * layoutOptions).Empty()) LayoutChanged();
}

void TQELCustomGrid::BeginLayout() {
  ++layoutLock_;
  if (layoutCount_ == 0) Vectors()->BeginUpdate();
  ++layoutCount_;
}

// After two begins the first close only counts down; the second does the work. Only that last
// call's apply matters, so an inner EndLayout under an outer CancelLayout lays out nothing. The
// count drops after ApplyLayout, so a LayoutChanged from inside it is refused.
void TQELCustomGrid::CloseLayout(bool apply) {
  if (layoutCount_ == 0) return;
  try {
    if (layoutCount_ == 1) {
      try {
        if (apply) ApplyLayout();
      } catch (...) {
        Vectors()->EndUpdate();
        throw;
      }
      Vectors()->EndUpdate();
    }
  } catch (...) {
    --layoutCount_;
    if (layoutLock_ > 0) --layoutLock_;
    throw;
  }
  --layoutCount_;
  if (layoutLock_ > 0) --layoutLock_;
}

void TQELCustomGrid::EndLayout() { CloseLayout(true); }

void TQELCustomGrid::CancelLayout() { CloseLayout(false); }

bool TQELCustomGrid::TryBeginLayout() {
  if (layoutLock_ != 0 || layoutCount_ != 0) return false;
  BeginLayout();
  return true;
}

void TQELCustomGrid::LayoutChanged() {
  if (TryBeginLayout()) EndLayout();
}

detail::QtPeer* TQELCustomGrid::CreatePeer() {
  // Raises the lock but not the count: LayoutChanged does nothing while the peer is created, and
  // the scope guard lowers the lock even if creation throws.
  ++layoutLock_;
  ScopeExit unlock([&] { --layoutLock_; });
  return inherited::CreatePeer();
}

void TQELCustomGrid::RaiseGridError(const std::string& message) { throw EFirstInvalidGridOperation(message); }

// ---- TQELBookmarkList -------------------------------------------------------------------------

QEL_RTTI(TQELBookmarkList) {}

TQELBookmarkList::TQELBookmarkList(TQELCustomGrid* grid) : grid_(grid), list_(new TStringList) {
  list_->OnChange = EventOf<&TQELBookmarkList::ListChanged>(this);
}

TQELBookmarkList::~TQELBookmarkList() {
  // Detached first so that the list cannot call back into this object while it is being deleted.
  list_->OnChange = nullptr;
  delete list_;
}

void TQELBookmarkList::ListChanged(TObject*) {
  cachedBookmark_.clear();
  cachedIndex_ = -1;
}

std::string TQELBookmarkList::CurrentBookmark() {
  if (!active_) TQELCustomGrid::RaiseGridError("No bookmark (data set closed)");
  return "";
}

void TQELBookmarkList::Clear() {
  if (list_->Count() == 0) return;
  list_->Clear();
  if (grid_) grid_->Invalidate();
}

void TQELBookmarkList::SetActive(bool value) {
  Clear();
  active_ = value;
}

bool TQELBookmarkList::Find(const std::string& bookmark, int& index) {
  if (bookmark == cachedBookmark_ && cachedIndex_ >= 0) {
    index = cachedIndex_;
    return cachedFound_;
  }
  // Needs the list in Compare order. A miss yields the insertion place: with B, D, F in that
  // order, a search for E stops at 2. On a match low returns to mid while high is mid - 1, which
  // ends the loop at that entry.
  int low = 0, high = list_->Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = Compare(list_->Strings(mid), bookmark);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        low = mid;
      }
    }
  }
  index = low;
  cachedBookmark_ = bookmark;
  cachedIndex_ = low;
  cachedFound_ = found;
  return found;
}

bool TQELBookmarkList::CurrentRowSelected() {
  int index = 0;
  return Find(CurrentBookmark(), index);
}

void TQELBookmarkList::SetCurrentRowSelected(bool value) {
  const std::string bookmark = CurrentBookmark();
  if (bookmark.empty()) return;
  int index = 0;
  // Find has set index to the entry or to the place that keeps the list sorted, so Insert and
  // Delete can both use it.
  if (Find(bookmark, index) == value) return;
  if (value)
    list_->Insert(index, bookmark);
  else
    list_->Delete(index);
  if (grid_) grid_->InvalidateCurrentVector();
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

// Form text and scripts name these classes.
void InitializeQelGrid() {
  RegisterClasses({TQELCustomGrid::StaticClass(), TQELVector::StaticClass(), TQELGridVectors::StaticClass()});
  RegisterScriptClasses({TQELCustomGrid::StaticClass(), TQELVector::StaticClass(), TQELGridVectors::StaticClass()});
}

// The constant exists for its initialiser, which registers the unit at start-up.
[[maybe_unused]] const bool qelGridRegistered = RegisterUnit({UnitRank::qeltextstyles + 30, "qelgrid", &InitializeQelGrid, nullptr});

}  // namespace

}  // namespace qel
