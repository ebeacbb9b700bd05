/*
 * Keeps untyped pointers in a vector and tells descendants through Notify when a non-nil item
 * joins or leaves. The vector is changed before Notify runs, so a handler sees the list in its new
 * state. Remove, the shrinking part of SetCount and Clear all go through Delete, while reordering
 * and packing notify nobody.
 */
#include "platform/classes/lists.h"

#include <algorithm>
#include <string>

#include "platform/classes/rtti.h"

namespace qel {

QEL_RTTI(TList) {}

TList::~TList() {
  // Nothing to notify here: a descendant's Notify is no longer reachable.
  items_.clear();
}

void TList::IndexError(int index) {
  throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

int TList::Add(void* item) {
  items_.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // An index equal to Count is allowed here and appends, unlike in CheckIndex.
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* item = items_[index];
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
  // Finds the first match, so a duplicate further on stays in the list.
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  void* found = items_[index];
  items_.erase(items_.begin() + index);
  if (found) Notify(found, lnExtracted);
  return found;
}

int TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void* TList::Items(int index) const {
  CheckIndex(index);
  return items_[index];
}

void TList::SetItem(int index, void* item) {
  CheckIndex(index);
  void* old = items_[index];
  if (old == item) return;
  items_[index] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void* TList::First() const { return items_.empty() ? nullptr : items_.front(); }

void* TList::Last() const { return items_.empty() ? nullptr : items_.back(); }

void TList::SetCount(int count) {
  if (count < 0) IndexError(count);
  if (count >= Count()) {
    items_.resize(count, nullptr);
    return;
  }
  // Working from the end means no Delete has to shift later items: going from 5 items to 3 deletes
  // index 4, then 3.
  for (int i = Count() - 1; i >= count; --i) Delete(i);
}

void TList::SetCapacity(int capacity) {
  if (capacity < Count())
    throw EListError("List capacity (" + std::to_string(capacity) + ") exceeded.");
  if (capacity > Capacity()) {
    items_.reserve(capacity);
  } else if (capacity < Capacity()) {
    // A vector's reserve never lowers its capacity, so shrinking copies the items into a smaller
    // vector and swaps the two.
    std::vector<void*> shrunk;
    shrunk.reserve(capacity);
    shrunk.assign(items_.begin(), items_.end());
    items_.swap(shrunk);
  }
}

TList* TList::Expand() {
  // Grows only when full: capacity 0 becomes at least 4, and 4 becomes at least 8.
  if (Count() == Capacity()) items_.reserve(std::max(4, Capacity() * 2));
  return this;
}

void TList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
  items_.shrink_to_fit();
}

void TList::Pack() {
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}

void TList::Sort(TListSortCompare compare) {
  if (Count() < 2) return;
  // QuickSort deals in positions, and these two lambdas turn them into items for the callback and
  // into swaps in the vector.
  detail::QuickSort(
      0, Count() - 1, [&](int a, int b) { return compare(items_[a], items_[b]); },
      [&](int a, int b) { std::swap(items_[a], items_[b]); });
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[index1], items_[index2]);
}

void TList::Move(int currentIndex, int newIndex) {
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  if (currentIndex == newIndex) return;
  void* item = items_[currentIndex];
  items_.erase(items_.begin() + currentIndex);
  // newIndex is the item's final position, counted after its removal: in A B C D, moving 0 to 2
  // leaves B C D, then gives B C A D.
  items_.insert(items_.begin() + newIndex, item);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace qel
