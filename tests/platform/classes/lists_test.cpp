/*
 * Exercises the pointer list TList: the notifications it sends, the texts of its index errors, and
 * the order that moving, packing and sorting leave behind. Small integers turned into pointers by
 * P serve as items and N turns them back, so the tests need no objects behind them. Items copies a
 * list into a vector of those numbers, which lets a whole order be compared at once.
 */
#include "platform/classes/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {
namespace {

void* P(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t N(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Records what the list tells its descendants.
class LoggingList : public TList {
public:
  // Clears here because a virtual call from the base destructor would no longer reach this class's
  // Notify; the items still held would then go unlogged.
  ~LoggingList() override { Clear(); }
  std::vector<std::string> log;

protected:
  void Notify(void* item, TListNotification action) override {
    // Indexed by the numeric value of the action, so the texts must stand in the order of the
    // TListNotification values.
    static const char* const names[] = {"added", "extracted", "deleted"};
    log.push_back(std::string(names[action]) + " " + std::to_string(N(item)));
  }
};

std::vector<std::intptr_t> Items(const TList& list) {
  std::vector<std::intptr_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(N(list.Items(i)));
  return out;
}

TEST(Lists, NotificationsFollowTheLibrary) {
  LoggingList l;
  l.Add(P(1));
  // A null item takes a place but is not reported, neither here nor when SetCount(1) drops it.
  l.Add(nullptr);
  l.Add(P(3));
  l.SetItem(0, P(5));
  l.SetItem(0, P(5));  // the same item again: nothing happens
  EXPECT_EQ(l.Extract(P(3)), P(3));
  EXPECT_EQ(l.Extract(P(99)), nullptr);
  EXPECT_EQ(l.Remove(P(99)), -1);
  l.Add(P(7));
  l.SetCount(1);
  l.Add(P(8));
  l.Add(P(9));
  l.Clear();
  // Replacing an item reports the old one before the new one. Shrinking and clearing go from the
  // end, hence 9, 8, 5.
  std::vector<std::string> expected = {"added 1",   "added 3",   "deleted 1", "added 5",
                                       "extracted 3", "added 7", "deleted 7", "added 8",
                                       "added 9",   "deleted 9", "deleted 8", "deleted 5"};
  EXPECT_EQ(l.log, expected);
}

TEST(Lists, IndexErrorsCarryTheIndex) {
  TList l;
  // These run on an empty list, so even index 0 is out of range and Exchange(0, 0) fails although
  // it would change nothing. A negative count is reported as an index, a negative capacity with a
  // text of its own.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"delete", [&] { l.Delete(0); }, "List index (0) out of bounds"},
      {"insert", [&] { l.Insert(2, nullptr); }, "List index (2) out of bounds"},
      {"items", [&] { l.Items(-1); }, "List index (-1) out of bounds"},
      {"count", [&] { l.SetCount(-1); }, "List index (-1) out of bounds"},
      {"move", [&] { l.Move(0, 1); }, "List index (0) out of bounds"},
      {"exchange", [&] { l.Exchange(0, 0); }, "List index (0) out of bounds"},
      {"capacity", [&] { l.SetCapacity(-1); }, "List capacity (-1) exceeded."},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
  EXPECT_EQ(l.First(), nullptr);
  EXPECT_EQ(l.Last(), nullptr);
}

TEST(Lists, ReorderingPackingAndCount) {
  TList l;
  for (int i = 1; i <= 5; ++i) l.Add(P(i));
  l.Move(0, 4);
  EXPECT_EQ(Items(l), (std::vector<std::intptr_t>{2, 3, 4, 5, 1}));
  l.Exchange(0, 4);
  EXPECT_EQ(Items(l), (std::vector<std::intptr_t>{1, 3, 4, 5, 2}));
  // Growing from 5 to 7 fills the new places with null. With the one inserted in front, Pack has
  // three nulls to remove while the others keep their order.
  l.SetCount(7);
  EXPECT_EQ(l.Items(6), nullptr);
  l.Insert(0, nullptr);
  l.Pack();
  EXPECT_EQ(Items(l), (std::vector<std::intptr_t>{1, 3, 4, 5, 2}));
  l.Sort([](void* a, void* b) { return static_cast<int>(N(a) - N(b)); });
  EXPECT_EQ(Items(l), (std::vector<std::intptr_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(l.First(), P(1));
  EXPECT_EQ(l.Last(), P(5));
  EXPECT_EQ(l.IndexOf(P(4)), 3);
  EXPECT_EQ(l.Expand(), &l);
  EXPECT_GT(l.Capacity(), 5);
}

TEST(Lists, SortSurvivesAComparisonThatContradictsItself) {
  TList l;
  for (int i = 0; i < 200; ++i) l.Add(P(i + 1));
  // Such a comparison claims a < b and b < a at once. The resulting order is therefore not
  // checked, only that sorting ends and that the numbers 1 to 200 are still there once each.
  l.Sort([](void*, void*) { return -1; });
  l.Sort([](void* a, void*) { return N(a) % 3 == 0 ? 1 : -1; });
  EXPECT_EQ(l.Count(), 200);
  std::vector<std::intptr_t> items = Items(l);
  std::sort(items.begin(), items.end());
  for (int i = 0; i < 200; ++i) EXPECT_EQ(items[i], i + 1);
}

}  // namespace
}  // namespace qel
