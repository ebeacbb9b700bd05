/*
 * Keeps an ordered list of items and each item's pointer back to its collection in step.
 * Constructors, destructors and SetCollection all go through InsertItem and RemoveItem, which
 * change both sides together and call Notify. Changes then reach the virtual Update, with the item
 * or with nil for the whole list, unless updateCount_ shows an open update. New items are made
 * from the collection's class value and join the list from their own constructor, so Add itself
 * appends nothing.
 */
#include "platform/classes/collection.h"

#include <algorithm>

#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TCollectionItem) {}
QEL_RTTI(TCollection) {}
QEL_RTTI(TOwnedCollection) {}

void TCollection::IndexError(int index) {
  throw EListError(Format("List index (%d) out of bounds", {index}));
}

// ---- TCollectionItem ----------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) {
  SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == collection_) return;
  // Leaving comes first because RemoveItem clears collection_, which InsertItem then sets anew.
  // The item also gets a new ID from the new collection's counter.
  if (collection_) collection_->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  const auto& items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
  int current = Index();
  if (current < 0 || current == index) return;
  auto& items = collection_->items_;
  if (index < 0 || index >= static_cast<int>(items.size())) TCollection::IndexError(index);
  // The index is the final position, counted after the erase: in A B C D, moving A to 2 leaves B C
  // D, and the insert gives B C A D.
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  Changed(true);
}

std::string TCollectionItem::GetDisplayName() const {
  return ClassName();
}

void TCollectionItem::SetDisplayName(const std::string&) {
  Changed(false);
}

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return Format("%s[%d]", {collection_->GetNamePath(), Index()});
}

TPersistent* TCollectionItem::GetOwner() const {
  return collection_;
}

void TCollectionItem::Changed(bool allItems) {
  // While an update is open the report is dropped, not queued; EndUpdate later reports the whole
  // list instead.
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// ---- TCollection --------------------------------------------------------------------------

TCollection::TCollection(TClass itemClass) : itemClass_(itemClass) {
  if (!itemClass || !itemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidOperation(
        Format("Cannot create an instance of %s", {std::string(itemClass ? itemClass->Name() : "nil")}));
}

TCollection::~TCollection() {
  updateCount_ = 1;  // nobody needs to hear of changes now
  while (!items_.empty()) delete items_.back();
}

void TCollection::SetItem(int index, TCollectionItem* value) {
  Items(index)->Assign(value);
}

TCollectionItem* TCollection::Add() {
  return CreateCollectionItem(itemClass_, this);
}

TCollectionItem* TCollection::Insert(int index) {
  // Checked before Add, so a bad index leaves no stray item behind. Count itself is valid: with 3
  // items, Add puts the new one at 3 and SetIndex(3) has nothing to move.
  if (index < 0 || index > Count()) IndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // Sent while the item is still whole; cnExtracting follows from the item's base destructor.
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  // Items freed here announce only cnExtracting, as cnDeleting comes from Delete.
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Exchange(int index1, int index2) {
  // Both indexes are checked before either slot is written, so an error leaves the order
  // unchanged.
  TCollectionItem* first = Items(index1);
  TCollectionItem* second = Items(index2);
  items_[static_cast<std::size_t>(index1)] = second;
  items_[static_cast<std::size_t>(index2)] = first;
  Changed();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() {
  ++updateCount_;
}

void TCollection::EndUpdate() {
  // With two nested updates, the first EndUpdate leaves 1 and stays silent; the second reaches 0
  // and reports. An unmatched call stays at 0 and still reports.
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Assign(TPersistent* source) {
  auto* other = source && source->Is<TCollection>() ? static_cast<TCollection*>(source) : nullptr;
  if (!other) {
    inherited::Assign(source);
    return;
  }
  // Clear would otherwise empty the very list that is to be copied.
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    // Copies get fresh IDs, since Clear does not reset nextID_: after items 0 to 2, the first copy
    // gets 3.
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  std::string ownerPath = owner->GetNamePath();
  if (ownerPath.empty()) return ClassName();
  // A name given by SetPropName wins over the search. An owner path "Grid1" and property "Columns"
  // give "Grid1.Columns".
  std::string prop = propName_;
  if (prop.empty()) {
    // The owner's published property that holds this collection.
    for (const TPropInfo* info : GetPropList(owner->ClassType())) {
      if (info->Kind() != tkClass || !info->IsReadable()) continue;
      if (GetObjectProp(owner, *info) == this) {
        prop = info->Name();
        break;
      }
    }
  }
  if (prop.empty()) return ClassName();
  return ownerPath + "." + prop;
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::SetItemName(TCollectionItem*) {}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  // Set before Notify, so a handler sees the item listed with its ID. When called from the item's
  // constructor, the descendant part does not exist yet.
  item->id_ = nextID_++;
  SetItemName(item);
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Sent before the erase, so the handler can still ask for the item's index.
  Notify(item, cnExtracting);
  // Searching from the end finds the item at once when Clear or the destructor frees the last one
  // first.
  auto it = std::find(items_.rbegin(), items_.rend(), item);
  if (it != items_.rend()) items_.erase(std::next(it).base());
  item->collection_ = nullptr;
  Changed();
}

// ---- TOwnedCollection and creation by class --------------------------------------------

TOwnedCollection::TOwnedCollection(TPersistent* owner, TClass itemClass)
    : TCollection(itemClass), owner_(owner) {}

TCollectionItem* CreateCollectionItem(TClass cls, TCollection* collection) {
  // The static_cast below relies on these checks.
  if (!cls || !cls->InheritsFrom(TCollectionItem::StaticClass()) ||
      cls->ConstructorKind() != TConstructorKind::Collection)
    throw EInvalidOperation(Format("Cannot create an instance of %s", {std::string(cls ? cls->Name() : "nil")}));
  return static_cast<TCollectionItem*>(cls->CreateInstance(nullptr, collection));
}

}  // namespace qel
