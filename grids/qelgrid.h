// The custom grid: the common base of the search grid and the data-bound
// grids. It has the grid's own option set, translated into the class
// library's options, and the layout bracket: a counted update during which
// the grid neither shows its editor nor paints its focus, and at whose
// outermost end the descendant rebuilds its layout once (ApplyLayout). Every
// vector made in the collection, every option change and every font change
// goes through the bracket, so a burst of them re-lays the grid once.
//
// The unit also holds the selection store of the multi-selection
// (TQELBookmarkList): bookmark texts kept in the order of Compare.
#pragma once

#include <string>

#include "grids/qelsimplegrid.h"
#include "platform/classes/stringlist.h"

namespace qel {

QEL_ENUM(TQELDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines,
         dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect,
         dgTabOnReturn)
QEL_SET(TQELDBGridOptions, TQELDBGridOption)

inline constexpr TQELDBGridOptions DefaultQELGridOptions{dgEditing,  dgTitles,   dgIndicator,     dgColumnResize,
                                                         dgColLines, dgRowLines, dgConfirmDelete, dgCancelOnExit};

class TQELCustomGrid;

// The vector of the custom grids; the data-bound vector answers for its
// field.
class TQELVector : public TGridVector {
  QEL_CLASS(TQELVector, TGridVector)

public:
  explicit TQELVector(TCollection* collection) : TGridVector(collection) {}

  // The class library's field type ordinal of the vector's data (0,
  // ftUnknown, here).
  virtual int GetDataType() { return 0; }
  virtual bool IsNull() = 0;
  virtual void GetValue(Variant& value) = 0;
  // Nil outside a grid's vector collection.
  TQELCustomGrid* Grid() const;
};

class TQELGridVectors : public TGridVectors {
  QEL_CLASS(TQELGridVectors, TGridVectors)

public:
  TQELGridVectors(TTextGrid* grid, TClass itemClass) : TGridVectors(grid, itemClass) {}
  TQELCustomGrid* Grid() const;
  // Nil out of range.
  TQELVector* Items(int index) const { return dynamic_cast<TQELVector*>(ItemAt(index)); }
};

class TQELCustomGrid : public TSimpleGrid {
  QEL_CLASS(TQELCustomGrid, TSimpleGrid)

public:
  explicit TQELCustomGrid(TComponent* owner);

  virtual void ClearSelection() = 0;
  // Rebuilds vectors, titles and sizes from the data.
  virtual void ApplyLayout() = 0;
  virtual void SearchKeyPress(char&) {}
  virtual void DataKeyDown() {}

  TTextVectors* CreateVectors() override;
  void BeginLayout() override;
  void EndLayout() override;
  // Like EndLayout without applying the layout.
  void CancelLayout();
  // Opens a bracket when none is open and nothing locks the layout.
  bool TryBeginLayout();
  // Applies the layout at once, or, inside a bracket, leaves it to the
  // outermost EndLayout.
  void LayoutChanged() override;
  bool IsLayoutReady() override { return layoutLock_ == 0; }

  TQELDBGridOptions Options() const noexcept { return options_; }
  void SetOptions(TQELDBGridOptions value);
  bool TabOnReturn() const noexcept { return tabOnReturn_; }
  void SetTabOnReturn(bool value) noexcept { tabOnReturn_ = value; }
  Integer LayoutCount() const noexcept { return layoutCount_; }

  [[noreturn]] static void RaiseGridError(const std::string& message);

protected:
  // The layout stays locked while the window is made.
  detail::QtPeer* CreatePeer() override;
  // Holds the layout still without opening a bracket (a size change, a
  // step of the cursor that must not rebuild the record window).
  void LockLayout() noexcept { ++layoutLock_; }
  void UnlockLayout() noexcept {
    if (layoutLock_ > 0) --layoutLock_;
  }

private:
  void CloseLayout(bool apply);

  Byte layoutCount_ = 0;
  TQELDBGridOptions options_ = DefaultQELGridOptions;
  bool tabOnReturn_ = false;
  Byte layoutLock_ = 0;
};

// The multi-selection of a grid.
class TQELBookmarkList : public TObject {
  QEL_CLASS(TQELBookmarkList, TObject)

public:
  explicit TQELBookmarkList(TQELCustomGrid* grid);
  ~TQELBookmarkList() override;

  // Orders two bookmarks as the data does.
  virtual int Compare(const std::string& a, const std::string& b) = 0;
  // The bookmark of the data's current record; here only the check that
  // the data is open (EFirstInvalidGridOperation otherwise).
  virtual std::string CurrentBookmark();

  void Clear();
  // Empties the list; the grid calls it when its data opens or closes.
  void SetActive(bool value);
  bool Active() const noexcept { return active_; }
  int Count() const { return list_->Count(); }
  std::string Items(int index) const { return list_->Strings(index); }
  // Where the bookmark is or would go; a repeated question is answered from
  // the last answer until the list changes.
  bool Find(const std::string& bookmark, int& index);
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool value);

  TQELCustomGrid* Grid() const noexcept { return grid_; }

private:
  void ListChanged(TObject* sender);

  std::string cachedBookmark_;
  bool cachedFound_ = false;
  int cachedIndex_ = 0;
  TQELCustomGrid* grid_;
  bool active_ = false;
  TStringList* list_;  // owned
};

}  // namespace qel
