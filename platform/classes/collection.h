// TCollection and TCollectionItem: an owned, ordered list of items of one
// class, each with a stable ID, written to form text as a list of items.
// Items are created through the collection's item class, so a collection of
// a descendant item class can be read from form text.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "platform/classes/persistent.h"
#include "platform/classes/rtti.h"

namespace qel {

class TCollection;

QEL_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting)

class TCollectionItem : public TPersistent {
  QEL_CLASS(TCollectionItem, TPersistent)

public:
  // Joins `collection` (nil: none) as its last item.
  explicit TCollectionItem(TCollection* collection);
  // Leaves the collection (cnExtracting).
  ~TCollectionItem() override;

  TCollection* Collection() const noexcept { return collection_; }
  // Moves the item to the end of another collection (nil: out of any).
  virtual void SetCollection(TCollection* collection);
  // Unique within the collection, from 0, never reused.
  int ID() const noexcept { return id_; }
  // -1 outside a collection.
  int Index() const;
  // Moves the item; EListError "List index (%d) out of bounds" for an index
  // outside the collection.
  virtual void SetIndex(int index);
  // The class name unless a descendant knows better.
  virtual std::string GetDisplayName() const;
  virtual void SetDisplayName(const std::string& name);
  std::string DisplayName() const { return GetDisplayName(); }

  std::string GetNamePath() const override;
  TPersistent* GetOwner() const override;

protected:
  // Tells the collection: this item changed, or (allItems) the whole list.
  void Changed(bool allItems);
  // The setter of a stored property: a new value is kept and told.
  template <class V>
  void ChangeField(V& field, const V& value, bool allItems) {
    if (field == value) return;
    field = value;
    Changed(allItems);
  }

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
  QEL_CLASS(TCollection, TPersistent)

public:
  // `itemClass` must be TCollectionItem or a descendant.
  explicit TCollection(TClass itemClass);
  ~TCollection() override;

  TClass ItemClass() const noexcept { return itemClass_; }
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // Raises EListError "List index (%d) out of bounds". Inline: trees and
  // report parts walk their items on every row.
  TCollectionItem* Items(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return items_[static_cast<std::size_t>(index)];
  }
  // Assigns `value` into the item at `index`.
  void SetItem(int index, TCollectionItem* value);
  TCollectionItem* Add();
  // A new item at `index` (0 .. Count).
  TCollectionItem* Insert(int index);
  // Frees the item at `index` (cnDeleting, then cnExtracting).
  void Delete(int index);
  // Frees every item, the last one first, in one update.
  void Clear();
  void Exchange(int index1, int index2);
  TCollectionItem* FindItemID(int id) const;
  // Updates: Changed inside BeginUpdate .. EndUpdate is reported once, by the
  // last EndUpdate, as a change of all items.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const noexcept { return updateCount_; }

  // Replaces the items with copies of the source collection's.
  void Assign(TPersistent* source) override;
  // The owner's name path and the property that holds the collection; the
  // class name when there is no owner.
  std::string GetNamePath() const override;
  // The name of the property of the owner that holds this collection.
  void SetPropName(const std::string& name) { propName_ = name; }
  const std::string& PropName() const noexcept { return propName_; }

protected:
  // After an item joined (cnAdded) and before it leaves (cnExtracting,
  // cnDeleting).
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  // An item changed (item), or the list or all items did (nil). Called by
  // Changed when no update is open.
  virtual void Update(TCollectionItem* item);
  // Update(nil) unless an update is open.
  void Changed();
  virtual void SetItemName(TCollectionItem* item);

private:
  friend class TCollectionItem;
  // EListError "List index (%d) out of bounds".
  [[noreturn]] static void IndexError(int index);
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextID_ = 0;
  std::string propName_;
};

// A collection that belongs to a persistent (its owner for naming and for
// form text).
class TOwnedCollection : public TCollection {
  QEL_CLASS(TOwnedCollection, TCollection)

public:
  TOwnedCollection(TPersistent* owner, TClass itemClass);
  TPersistent* GetOwner() const override { return owner_; }

private:
  TPersistent* owner_;
};

// Creates an item of a class found at run time in `collection`;
// EInvalidOperation when the class is not a creatable item class.
TCollectionItem* CreateCollectionItem(TClass cls, TCollection* collection);

}  // namespace qel
