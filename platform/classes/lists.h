// TList: the library's list of untyped pointers, with the notification hook
// its descendants build owning and self-cleaning lists on.
#pragma once

#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"

namespace qel {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Answers <0, 0 or >0, as the library's sort callbacks do.
using TListSortCompare = int (*)(void* item1, void* item2);

namespace detail {

// The library's quicksort (middle pivot, not stable) over the positions
// [left, right]: compare(i, j) answers <0, 0 or >0 for the items at two
// positions and exchange(i, j) swaps them. Callers whose ordering answers
// inconsistently (a script's comparison, say) get some order, never a read
// outside the range.
template <class Compare, class Exchange>
void QuickSort(int left, int right, Compare compare, Exchange exchange) {
  while (left < right) {
    int i = left, j = right, pivot = left + (right - left) / 2;
    do {
      while (i < right && compare(i, pivot) < 0) ++i;
      while (j > left && compare(j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) exchange(i, j);
        if (pivot == i)
          pivot = j;
        else if (pivot == j)
          pivot = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) QuickSort(left, j, compare, exchange);
    left = i;
  }
}

}  // namespace detail

class TList : public TObject {
  QEL_CLASS(TList, TObject)

public:
  TList() = default;
  // Clears the list, but a destructor cannot reach a descendant's Notify:
  // a descendant that acts on lnDeleted calls Clear in its own destructor.
  ~TList() override;

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // The former index of the item, -1 when it was not in the list.
  int Remove(void* item);
  // Takes the item out without deleting it (lnExtracted); nil when absent.
  void* Extract(void* item);
  int IndexOf(void* item) const;

  void* Items(int index) const;
  void* operator[](int index) const { return Items(index); }
  // Replacing an item with another notifies lnDeleted for the old one and
  // lnAdded for the new one; putting an item back in its own place does nothing.
  void SetItem(int index, void* item);
  void* First() const;  // nil for an empty list
  void* Last() const;

  int Count() const { return static_cast<int>(items_.size()); }
  // Growing adds nil items; shrinking deletes from the end.
  void SetCount(int count);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);
  TList* Expand();

  // Deletes every item, the last one first.
  virtual void Clear();
  // Removes the nil items.
  void Pack();
  void Sort(TListSortCompare compare);
  void Exchange(int index1, int index2);
  void Move(int currentIndex, int newIndex);

  // Raw access for fast iteration; do not resize through it.
  void* const* List() const { return items_.data(); }

protected:
  // Called after an item joins (lnAdded) and after it has left the list
  // (lnExtracted, lnDeleted); never for nil items.
  virtual void Notify(void* item, TListNotification action);

  // EListError "List index (N) out of bounds".
  [[noreturn]] static void IndexError(int index);

private:
  void CheckIndex(int index) const;

  std::vector<void*> items_;
};

}  // namespace qel
