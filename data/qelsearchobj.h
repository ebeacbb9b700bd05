// The search conditions each list keeps while the program runs: the ones
// defined with the list (present from the start, marked Fixed) and every one
// the user applied, so that the search form can offer them again and the
// selected one can stay in force whenever the list's data set opens again.
// The collection belongs to the list descriptor, which answers
// ISearchObjects with it; nothing here is written to the database.
//
// The order is part of the behaviour: the first item stays at index 0 and
// the most recent new condition goes to index 1, so the search form's combo
// box shows it right below the first one.
#pragma once

#include <memory>
#include <string>

#include "platform/classes/collection.h"
#include "platform/rtl/interfaces.h"

namespace qel {

class TDBListDesc;
class TQELSearchObjects;

// One typed cell of a saved condition.
class TQELSearchObjectCell : public TCollectionItem {
  QEL_CLASS(TQELSearchObjectCell, TCollectionItem)

public:
  explicit TQELSearchObjectCell(TCollection* collection) : TCollectionItem(collection) {}

  // The alternative: the grid's column minus one.
  int ItemIndex() const noexcept { return itemIndex_; }
  void SetItemIndex(int value) noexcept { itemIndex_ = value; }
  // The grid's row when the condition was saved; rows are found again by
  // FieldName, since the grid's rows may differ the next time.
  int VectorIndex() const noexcept { return vectorIndex_; }
  void SetVectorIndex(int value) noexcept { vectorIndex_ = value; }
  const std::string& CellText() const noexcept { return cellText_; }
  void SetCellText(const std::string& text) { cellText_ = text; }
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(const std::string& name) { fieldName_ = name; }

private:
  int itemIndex_ = 0;
  int vectorIndex_ = 0;
  std::string cellText_;
  std::string fieldName_;
};

class TQELSearchObjectCells : public TCollection {
  QEL_CLASS(TQELSearchObjectCells, TCollection)

public:
  TQELSearchObjectCells() : TCollection(TQELSearchObjectCell::StaticClass()) {}

  TQELSearchObjectCell* Add() { return static_cast<TQELSearchObjectCell*>(TCollection::Add()); }
  TQELSearchObjectCell* GetItem(int index) const {
    return static_cast<TQELSearchObjectCell*>(Items(index));
  }
};

// One saved condition: its SQL text, its readable text and the cells it was
// typed in.
class TQELSearchObject : public TCollectionItem {
  QEL_CLASS(TQELSearchObject, TCollectionItem)

public:
  // Nil: an object outside any collection, as the search grid makes one
  // before AddOrSelect decides whether to keep it.
  explicit TQELSearchObject(TCollection* collection);
  ~TQELSearchObject() override;

  bool Selected() const noexcept { return selected_; }
  void SetSelected(bool value) noexcept { selected_ = value; }
  // The condition comes from the list definition.
  bool Fixed() const noexcept { return fixed_; }
  void SetFixed(bool value) noexcept { fixed_ = value; }
  const std::string& DisplayText() const noexcept { return displayText_; }
  void SetDisplayText(const std::string& text) { displayText_ = text; }
  // The value that goes into the list's "FILTER" parameter.
  const std::string& Condition() const noexcept { return condition_; }
  void SetCondition(const std::string& text) { condition_ = text; }
  // The search grid's state check boxes when the condition was saved.
  const std::string& StateFlags() const noexcept { return stateFlags_; }
  void SetStateFlags(const std::string& flags) { stateFlags_ = flags; }
  TQELSearchObjectCells* Cells() const noexcept { return cells_.get(); }

private:
  bool selected_ = false;
  bool fixed_ = false;
  std::string displayText_;
  std::string condition_;
  std::string stateFlags_;
  std::unique_ptr<TQELSearchObjectCells> cells_;
};

class TQELSearchObjects : public TCollection {
  QEL_CLASS(TQELSearchObjects, TCollection)

public:
  // `itemClass` is TQELSearchObject or a descendant.
  explicit TQELSearchObjects(TDBListDesc* listDesc,
                             TClass itemClass = TQELSearchObject::StaticClass());

  TDBListDesc* ListDesc() const noexcept { return listDesc_; }
  // The selected condition is applied whenever the list's data set opens.
  bool SaveFilter() const noexcept { return saveFilter_; }
  void SetSaveFilter(bool value) noexcept { saveFilter_ = value; }
  // 1 once the conditions defined by the list were added.
  int HasListConditions() const noexcept { return hasListConditions_; }
  void SetHasListConditions(int value) noexcept { hasListConditions_ = value; }

  TQELSearchObject* GetItem(int index) const { return static_cast<TQELSearchObject*>(Items(index)); }
  TQELSearchObject* Add() { return static_cast<TQELSearchObject*>(TCollection::Add()); }

  // The first selected item by index; nil when none is.
  TQELSearchObject* FindSelected() const;
  // Takes `obj` (outside any collection) and answers the item now selected:
  // the stored one with the same Condition, which stays where it is (obj is
  // freed), or obj itself, stored at index 1 (at 0 in an empty collection).
  TQELSearchObject* AddOrSelect(TQELSearchObject* obj);
  // Selects every item whose Condition equals `text` and answers the last of
  // them, moved to index 1; nil when none matches.
  TQELSearchObject* SelectByText(const std::string& text);

private:
  void UnselectAll();
  // Where the most recent condition stands.
  void MoveToRecent(TQELSearchObject* item);

  TDBListDesc* listDesc_;
  bool saveFilter_ = false;
  int hasListConditions_ = 0;
};

// Answered by a data set or descriptor for the saved conditions of its list.
class ISearchObjects : public IInterface {
public:
  static constexpr TGUID IID{0xB9003BBF, 0x41A0, 0x4758, {0xAD, 0x1B, 0x79, 0x70, 0xB4, 0xA6, 0xC9, 0xD2}};
  virtual TQELSearchObjects* GetSearchObjects() = 0;

protected:
  ~ISearchObjects() = default;
};

}  // namespace qel
