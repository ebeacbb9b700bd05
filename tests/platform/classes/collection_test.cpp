/*
 * Pins down which notifications a collection sends, and in what order, as items are added, moved,
 * deleted and reassigned, together with its lookups, error cases and item names. TLoggedColumns
 * turns the protected Notify and Update hooks into text lines, and the tests compare that log and
 * the item IDs in list order. Steps within a test build on the list left by the earlier ones, so
 * adding or reordering a step changes the IDs and indexes expected further down.
 */
#include "platform/classes/collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/component.h"

namespace qel {
namespace {

class TColumn : public TCollectionItem {
  QEL_CLASS(TColumn, TCollectionItem)

public:
  explicit TColumn(TCollection* collection) : TCollectionItem(collection) {}
  std::string title;
  // A null source or one of another class goes on to the inherited method, which is where the
  // conversion error comes from.
  void Assign(TPersistent* source) override {
    if (source && source->Is<TColumn>()) {
      title = static_cast<TColumn*>(source)->title;
      return;
    }
    inherited::Assign(source);
  }
  std::string GetDisplayName() const override { return title.empty() ? inherited::GetDisplayName() : title; }
};
QEL_RTTI(TColumn) {}

// Writes what the collection tells its descendants.
class TLoggedColumns : public TCollection {
  QEL_CLASS(TLoggedColumns, TCollection)

public:
  TLoggedColumns() : TCollection(TColumn::StaticClass()) {}
  std::vector<std::string> log;

protected:
  // The count is taken at the moment of the call, which shows whether the item is in the list by
  // then: an added item is already counted, a leaving one is still counted.
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    log.push_back("Notify " + std::to_string(item->ID()) + " " + GetEnumName(TypeInfo<TCollectionNotification>(), action) +
                  " count=" + std::to_string(Count()));
  }
  // A null item means that the collection as a whole changed; an item means that only its own
  // contents did.
  void Update(TCollectionItem* item) override {
    log.push_back(item ? "Update " + std::to_string(item->ID()) : std::string("Update nil"));
  }
};
QEL_RTTI(TLoggedColumns) {}

std::vector<int> Order(const TCollection& c) {
  std::vector<int> ids;
  for (int i = 0; i < c.Count(); ++i) ids.push_back(c.Items(i)->ID());
  return ids;
}

using Log = std::vector<std::string>;

TEST(Collection, NotificationsFollowTheLibrary) {
  TLoggedColumns c;
  c.Add();
  c.Add();
  c.Add();
  EXPECT_EQ(c.log, (Log{"Notify 0 cnAdded count=1", "Update nil", "Notify 1 cnAdded count=2", "Update nil",
                        "Notify 2 cnAdded count=3", "Update nil"}));
  c.log.clear();
  // Insert logs one update more than Add does: one for the new item and one for its move to
  // position 1.
  c.Insert(1);
  EXPECT_EQ(c.log, (Log{"Notify 3 cnAdded count=4", "Update nil", "Update nil"}));
  EXPECT_EQ(Order(c), (std::vector<int>{0, 3, 1, 2}));

  c.log.clear();
  // The index is the final position: taking 0 out of {0, 3, 1, 2} leaves {3, 1, 2}, and putting it
  // back at 2 gives {3, 1, 0, 2}.
  c.Items(0)->SetIndex(2);
  EXPECT_EQ(c.log, Log{"Update nil"});
  EXPECT_EQ(Order(c), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_THROW(c.Items(0)->SetIndex(-1), EListError);
  EXPECT_THROW(c.Items(0)->SetIndex(4), EListError);

  c.log.clear();
  // Delete announces cnDeleting before cnExtracting. Deleting the item object directly, as done
  // below, gives cnExtracting alone.
  c.Delete(1);
  EXPECT_EQ(c.log, (Log{"Notify 1 cnDeleting count=4", "Notify 1 cnExtracting count=4", "Update nil"}));
  EXPECT_EQ(Order(c), (std::vector<int>{3, 0, 2}));

  c.log.clear();
  delete c.Items(0);
  EXPECT_EQ(c.log, (Log{"Notify 3 cnExtracting count=3", "Update nil"}));

  c.log.clear();
  TCollectionItem* moved = c.Items(0);
  // Leaving the collection does not free the item, so the pointer stays usable and the item can
  // join again. IDs 0 to 3 are used up by then, so it comes back as 4.
  moved->SetCollection(nullptr);
  EXPECT_EQ(c.log, (Log{"Notify 0 cnExtracting count=2", "Update nil"}));
  EXPECT_EQ(moved->Index(), -1);
  moved->SetCollection(&c);  // back in, with a new ID
  EXPECT_EQ(Order(c), (std::vector<int>{2, 4}));

  c.log.clear();
  // Items go from the last to the first, {2, 4} as 4 then 2, with a single update once the list is
  // empty.
  c.Clear();
  EXPECT_EQ(c.log, (Log{"Notify 4 cnExtracting count=2", "Notify 2 cnExtracting count=1", "Update nil"}));
  EXPECT_EQ(c.Add()->ID(), 5);  // IDs are never reused
}

TEST(Collection, UpdatesAreReportedOnceAtTheEnd) {
  TLoggedColumns c;
  c.BeginUpdate();
  c.BeginUpdate();
  c.Add();
  // The move puts ID 1 in front, which is why Items(0) reports itself as 1 at the end of the test.
  c.Add()->SetIndex(0);
  // The inner EndUpdate only lowers the nesting count from 2 to 1, so no update is logged yet; the
  // outer one brings it to 0 and sends it.
  c.EndUpdate();
  EXPECT_EQ(c.log, (Log{"Notify 0 cnAdded count=1", "Notify 1 cnAdded count=2"}));
  c.EndUpdate();
  EXPECT_EQ(c.log.back(), "Update nil");
  EXPECT_EQ(c.UpdateCount(), 0);
  c.log.clear();
  c.Items(0)->SetDisplayName("x");  // a change of one item names the item
  EXPECT_EQ(c.log, Log{"Update 1"});
}

TEST(Collection, LookupsAndErrors) {
  TCollection c(TColumn::StaticClass());
  c.Add();
  c.Add();
  EXPECT_EQ(c.FindItemID(1), c.Items(1));
  EXPECT_EQ(c.FindItemID(9), nullptr);
  EXPECT_EQ(c.ItemClass(), TColumn::StaticClass());
  struct Case {
    const char* what;
    std::function<void()> action;
  };
  const Case cases[] = {
      {"Items(2)", [&] { c.Items(2); }}, {"Items(-1)", [&] { c.Items(-1); }},
      {"Delete(5)", [&] { c.Delete(5); }}, {"Insert(3)", [&] { c.Insert(3); }},
      {"Exchange(0, 2)", [&] { c.Exchange(0, 2); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_THROW(k.action(), EListError);
  }
  EXPECT_EQ(c.Count(), 2);  // a refused insert adds nothing
  try {
    c.Items(7);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index (7) out of bounds");
  }
  c.Exchange(0, 1);
  EXPECT_EQ(Order(c), (std::vector<int>{1, 0}));
}

TEST(Collection, AssignCopiesItemsAndNamesFollowTheOwner) {
  TCollection source(TColumn::StaticClass());
  static_cast<TColumn*>(source.Add())->title = "First";
  static_cast<TColumn*>(source.Add())->title = "Second";
  TCollection copy(TColumn::StaticClass());
  // An item that is there beforehand shows that Assign replaces the contents: the count afterwards
  // is 2, not 3.
  copy.Add();
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(1)->DisplayName(), "Second");
  TComponent other(nullptr);
  try {
    copy.Assign(&other);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TCollection");
  }
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
  EXPECT_EQ(TCollectionItem(nullptr).DisplayName(), "TCollectionItem");
  EXPECT_EQ(copy.Items(0)->GetNamePath(), "TCollection[0]");

  TComponent owner(nullptr);
  owner.SetName("Grid1");
  TOwnedCollection columns(&owner, TColumn::StaticClass());
  columns.SetPropName("Columns");
  EXPECT_EQ(columns.Add()->GetNamePath(), "Grid1.Columns[0]");
  EXPECT_EQ(columns.Items(0)->GetOwner(), &columns);
  EXPECT_EQ(columns.GetOwner(), &owner);
}

}  // namespace
}  // namespace qel
