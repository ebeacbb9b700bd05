/*
 * Exercises objects that must drop their references when another object is freed. A co-owned
 * object has a companion component, made on demand, through which it joins the free notifications
 * of components; a receiver is therefore handed the companion and maps it back with GetCoObject or
 * IsCoComponentOf. Item lists shed freed members in the same situation, and twins go further: a
 * collection item and a component create, move and free each other. The tests free or move one
 * side and then look at what the other side holds.
 */
#include "core/qelco.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/qelsys.h"

namespace qel {
namespace {

class IServiceA : public IInterface {
public:
  static constexpr TGUID IID{0x5B0C1D10, 0x0101, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
  virtual int Answer() = 0;

protected:
  ~IServiceA() = default;
};

// Holds one object and forgets it when told it goes; notes what it heard.
class THolder : public TCoObject {
  QEL_CLASS(THolder, TCoObject)

public:
  TObject* held = nullptr;
  int heard = 0;
  std::string heardClass;

  // One link serves both directions. An earlier object stays linked; Notification turns its notice
  // away, because it no longer matches held.
  void Hold(TObject* object) {
    held = object;
    CoLinkObjects(this, object);
  }
  // The component passed in may be the companion of the held object, so it is compared through
  // IsCoComponentOf and not by pointer. Once held is null the comparison fails, so a further
  // notice for the same object is not counted and heard stays at 1.
  void Notification(TComponent* component, TOperation operation) override {
    if (operation != opRemove || !IsCoComponentOf(component, held)) return;
    ++heard;
    heardClass = held->ClassName();  // the object is still there to ask
    held = nullptr;
  }
};

QEL_RTTI(THolder) {}

// ---- Twins: a parent component and its collection name each other ----------------------

class TTestParent;

// Names the component that new twins are to belong to. The collection does not own parent_; in
// TTestParent it is the other way round.
class TTestItems : public TCoCollection {
  QEL_CLASS(TTestItems, TCoCollection)

public:
  TTestItems(TComponent* parent, TClass itemClass) : TCoCollection(itemClass), parent_(parent) {}
  TComponent* GetItemParent() const override { return parent_; }

private:
  TComponent* parent_;
};

class TTestItem : public TCoCollectionItem {
  QEL_CLASS(TTestItem, TCoCollectionItem)

public:
  explicit TTestItem(TCollection* collection) : TCoCollectionItem(collection) {}
  // Defined after TTestTwin, whose class it returns and which is not declared yet at this point.
  TClass GetItemComponentClass() const override;
  int notifications = 0;
  void Notification(TComponent*, TOperation) override { ++notifications; }
};

class TTestParent : public TComponent {
  QEL_CLASS(TTestParent, TComponent)

public:
  explicit TTestParent(TComponent* owner)
      : TComponent(owner), items(new TTestItems(this, TTestItem::StaticClass())) {}
  // The items go before the TComponent part is destroyed, so their twins leave an owner that still
  // works as a component.
  ~TTestParent() override { delete items; }
  TTestItems* items;
};

class TTestTwin : public TCoItemComponent, public IServiceA {
  QEL_CLASS(TTestTwin, TCoItemComponent)
  QEL_INTERFACES

public:
  explicit TTestTwin(TComponent* owner) : TCoItemComponent(owner) {}
  // Decides whether a component can be the twin's parent: one that is not a TTestParent, or null,
  // has no collection to offer, and the twin gets no item from it.
  TCollection* GetParentCollection(TComponent* parent) const override {
    return parent && parent->Is<TTestParent>() ? static_cast<TTestParent*>(parent)->items : nullptr;
  }
  int Answer() override { return 7; }
};

TClass TTestItem::GetItemComponentClass() const { return TTestTwin::StaticClass(); }

QEL_RTTI(TTestItems) {}
QEL_RTTI(TTestItem) {}
QEL_RTTI(TTestParent) {}
QEL_RTTI(TTestTwin) {
  c.Implements<IServiceA>();
}

// A co-owned string list that hears of its objects.
class THearingStrings : public TCoStringList {
  QEL_CLASS(THearingStrings, TCoStringList)

public:
  std::vector<TObject*> gone;
  void Notification(TComponent* component, TOperation operation) override {
    // The notice brings the companion; the object itself is stored, and later only its address is
    // compared.
    if (operation == opRemove) gone.push_back(GetCoObject(component));
  }
};

QEL_RTTI(THearingStrings) {}

// ---- Item lists -------------------------------------------------------------------------------

// One kind of member: makes it and gives the action that frees it.
struct MemberKind {
  const char* name;
  std::function<std::pair<TObject*, std::function<void()>>()> make;
};

std::vector<MemberKind> MemberKinds() {
  auto plain = [](auto* object) {
    return std::make_pair(static_cast<TObject*>(object), std::function<void()>([object] { delete object; }));
  };
  return {
      {"co-owned object", [=] { return plain(Create<TCoObject>()); }},
      {"co-owned persistent", [=] { return plain(Create<TCoPersistent>()); }},
      {"co-owned list", [=] { return plain(Create<TCoList>()); }},
      {"co-owned string list", [=] { return plain(Create<TCoStringList>()); }},
      {"co-owned collection", [=] { return plain(Create<TCoCollection>(TCoCollectionItem::StaticClass())); }},
      {"item list", [=] { return plain(Create<TItemList>()); }},
      {"component", [=] { return plain(Create<TComponent>(nullptr)); }},
      {"component freed with its owner",
       [] {
         auto* owner = Create<TComponent>(nullptr);
         auto* child = Create<TComponent>(owner);
         return std::make_pair(static_cast<TObject*>(child), std::function<void()>([owner] { delete owner; }));
       }},
      {"collection item deleted from its collection",
       [] {
         auto* collection = Create<TCoCollection>(TCoCollectionItem::StaticClass());
         TCollectionItem* item = collection->Add();
         return std::make_pair(static_cast<TObject*>(item), std::function<void()>([collection, item] {
                                 // The index is asked for when the action runs, and the collection
                                 // is deleted afterwards because nothing else in the test frees
                                 // it.
                                 collection->Delete(item->Index());
                                 delete collection;
                               }));
       }},
      {"collection item freed with its collection",
       [] {
         auto* collection = Create<TCoCollection>(TCoCollectionItem::StaticClass());
         TCollectionItem* item = collection->Add();
         return std::make_pair(static_cast<TObject*>(item),
                               std::function<void()>([collection] { delete collection; }));
       }},
      {"counted object released",
       [] {
         auto* counted = Create<TCoInterfacedObject>();
         // A fresh counted object stands at 0; taking it to 1 lets the Release in the action reach
         // 0 and free it.
         counted->AddRef();
         return std::make_pair(static_cast<TObject*>(counted),
                               std::function<void()>([counted] { counted->Release(); }));
       }},
  };
}

// For each way of dying, first goes from [member, stays] to [stays] and second from [stays,
// member, member] to [stays], so double entries vanish as well. The holder hears one notice
// however the member was freed.
TEST(ItemListTest, AFreedMemberIsGoneFromEveryList) {
  for (const MemberKind& kind : MemberKinds()) {
    SCOPED_TRACE(kind.name);
    TItemList first;
    TItemList second;
    // Declared after the lists and so destroyed before them, while they can still hear that it
    // goes.
    TComponent stays(nullptr);
    auto [member, free] = kind.make();
    first.Add(member);
    first.Add(&stays);
    second.Add(&stays);
    second.Add(member);
    second.Add(member);  // twice in one list
    THolder holder;
    holder.Hold(member);

    free();

    ASSERT_EQ(first.Count(), 1);
    EXPECT_EQ(first[0], &stays);
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(second[0], &stays);
    EXPECT_EQ(holder.held, nullptr);
    EXPECT_EQ(holder.heard, 1);
  }
}

TEST(ItemListTest, RemovingKeepsTheObjectAndTheListStaysSafe) {
  auto* object = Create<TCoObject>();
  {
    TItemList list;
    list.Add(object);
    EXPECT_EQ(list.Remove(object), 0);
    EXPECT_EQ(list.Remove(object), -1);
    // The link stays; freeing the object now changes nothing in the list.
    list.Add(Create<TComponent>(nullptr));
    delete object;
    EXPECT_EQ(list.Count(), 1);
    delete list[0];
    EXPECT_EQ(list.Count(), 0);
  }
  // A list freed before its members leaves them alone.
  auto* survivor = Create<TCoObject>();
  {
    TItemList list;
    list.Add(survivor);
  }
  THolder holder;
  holder.Hold(survivor);
  delete survivor;
  EXPECT_EQ(holder.heard, 1);
}

// With three members the valid indexes run from -3 to 2: -1 means 2 and -3 means 0, while 3 and -4
// raise EListError. SetItems counts the same way, so writing at -1 replaces the member at 2.
TEST(ItemListTest, NegativeIndexesCountFromTheEnd) {
  TItemList list;
  TComponent a(nullptr), b(nullptr), c(nullptr);
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  EXPECT_EQ(list[-1], &c);
  EXPECT_EQ(list[-3], &a);
  EXPECT_EQ(list[0], &a);
  EXPECT_THROW(list[3], EListError);
  EXPECT_THROW(list[-4], EListError);
  list.SetItems(-1, &a);
  EXPECT_EQ(list[2], &a);
}

TEST(ItemListTest, PlainObjectsAreNotWatched) {
  TItemList list;
  TList plain;
  list.Add(&plain);
  EXPECT_FALSE(HasObjectComponent(&plain));
  EXPECT_EQ(GetObjectComponent(&plain), nullptr);
  EXPECT_EQ(list.Count(), 1);
  // The list cannot hear a plain object go, and plain is destroyed before list, so its entry is
  // taken out by hand.
  list.Remove(&plain);
}

// Adding must not take and drop a reference on the way, since falling back to 0 would free the
// object at once. The later AddRef and Release go 0, 1, 0; that frees it, and the list loses its
// entry.
TEST(ItemListTest, ACountedObjectNobodyHoldsSurvivesBeingAdded) {
  auto* counted = Create<TCoInterfacedObject>();
  TItemList list;
  list.Add(counted);
  EXPECT_EQ(counted->RefCount(), 0);
  EXPECT_TRUE(IsLiveObject(counted));
  counted->AddRef();
  counted->Release();
  EXPECT_EQ(list.Count(), 0);
}

// ---- Companions ---------------------------------------------------------------------------------

TEST(CompanionTest, MadeOnceOnDemandAndStandsForItsObject) {
  TCoObject object;
  // Companion only reports what exists; GetObjectComponent makes the companion on the first call
  // and returns the same one after that.
  EXPECT_EQ(object.Companion(), nullptr);
  TComponent* companion = GetObjectComponent(&object);
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(GetObjectComponent(&object), companion);
  EXPECT_EQ(companion->Owner(), nullptr);
  EXPECT_EQ(GetCoObject(companion), &object);
  EXPECT_TRUE(IsCoComponentOf(companion, &object));
  EXPECT_FALSE(IsCoComponentOf(companion, nullptr));

  ICoComponent* co = nullptr;
  ASSERT_TRUE(GetIntf(companion, &co));
  EXPECT_EQ(co->GetCoObject(), &object);

  TComponent plain(nullptr);
  EXPECT_EQ(GetObjectComponent(&plain), &plain);
  EXPECT_EQ(GetCoObject(&plain), &plain);
  EXPECT_EQ(GetCoObject(nullptr), nullptr);
  EXPECT_TRUE(IsCoComponentOf(&plain, &plain));
  EXPECT_TRUE(IsCoComponentOfField(&plain, &plain));
  EXPECT_FALSE(IsCoComponentOfField(nullptr, nullptr));

  TCoComponent unbound{TCoNotificationEvent()};
  EXPECT_EQ(GetCoObject(&unbound), nullptr);
}

TEST(CompanionTest, UncountedInterfacesLeaveTheObjectAlive) {
  auto* object = Create<TCoObject>();
  IInterfaceComponentReference* reference = nullptr;
  ASSERT_TRUE(Supports(object, &reference));
  // Both calls answer -1 and count nothing: one AddRef against two Releases leaves the object
  // alive, so it still has to be deleted by hand.
  EXPECT_EQ(reference->AddRef(), -1);
  EXPECT_EQ(reference->Release(), -1);
  EXPECT_EQ(reference->Release(), -1);
  EXPECT_TRUE(IsLiveObject(object));
  // reference holds a valid pointer before this call, so the null afterwards shows that a failed
  // query clears it.
  EXPECT_EQ(object->QueryInterface(IServiceA::IID, reinterpret_cast<void**>(&reference)), E_NOINTERFACE);
  EXPECT_EQ(reference, nullptr);
  delete object;
}

TEST(CompanionTest, LinkingWithNilDoesNothing) {
  TCoObject object;
  TComponent component(nullptr);
  EXPECT_FALSE(CoLinkBoth(&component, nullptr));
  EXPECT_FALSE(CoLinkObjects(&object, nullptr));
  EXPECT_FALSE(CoLinkObjectTo(nullptr, &component));
  EXPECT_FALSE(CoLinkComponentTo(&component, nullptr));
  EXPECT_EQ(object.Companion(), nullptr);
  EXPECT_TRUE(CoLinkComponentTo(&component, &object));
  EXPECT_TRUE(component.IsFreeNotifyLinked(object.Companion()));
}

TEST(CompanionTest, BothPartnersHearOfEachOther) {
  auto* a = Create<THolder>();
  auto* b = Create<THolder>();
  a->Hold(b);
  b->held = a;  // linked both ways by a->Hold
  delete a;
  EXPECT_EQ(b->heard, 1);
  EXPECT_EQ(b->held, nullptr);
  delete b;
}

TEST(CompanionTest, StringListLinksWithObjectsPutIntoIt) {
  THearingStrings strings;
  auto* object = Create<TCoObject>();
  strings.Add("one");
  strings.PutObject(0, object);
  delete object;
  ASSERT_EQ(strings.gone.size(), 1u);
  EXPECT_EQ(strings.gone[0], object);
  // The list reacts to nothing by itself: the entry is the descendant's business.
  EXPECT_EQ(strings.Objects(0), object);
  // The slot still holds the address of the freed object, so it is emptied before the list itself
  // goes.
  strings.PutObject(0, nullptr);
}

// A descendant that empties the slot of an object that goes, as the lists
// built on the co-owned string list do.
class TClearingStrings : public TCoStringList {
  QEL_CLASS(TClearingStrings, TCoStringList)

public:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation != opRemove) return;
    // A notice may come for an object that is linked but no longer in the list; the index is then
    // -1 and must not reach PutObject.
    const int index = IndexOfObject(GetCoObject(component));
    if (index >= 0) PutObject(index, nullptr);
  }
};

QEL_RTTI(TClearingStrings) {}

TEST(CompanionTest, FreeingAnObjectEmptiesItsSlotHoweverItCameIn) {
  const std::vector<std::pair<const char*, std::function<void(TStringList&, TObject*)>>> ways = {
      {"AddObject", [](TStringList& l, TObject* o) { l.AddObject("one", o); }},
      {"InsertObject", [](TStringList& l, TObject* o) { l.InsertObject(0, "one", o); }},
      {"PutObject", [](TStringList& l, TObject* o) { l.PutObject(l.Add("one"), o); }},
  };
  for (const auto& [name, put] : ways) {
    SCOPED_TRACE(name);
    TClearingStrings strings;
    strings.Add("zero");
    auto* object = Create<TCoObject>();
    put(strings, object);
    // The place is looked up by text, as InsertObject puts the entry at 0 and the other two ways
    // at 1.
    ASSERT_EQ(strings.IndexOfObject(object), strings.IndexOf("one"));
    delete object;
    EXPECT_EQ(strings.IndexOfObject(object), -1);
    EXPECT_EQ(strings.Objects(strings.IndexOf("one")), nullptr);
  }
}

// ---- Twins ------------------------------------------------------------------------------------

struct PairState {
  bool itemInCollection;
  bool twinOwnedByParent;
  bool linkedBothWays;
  bool twinOfItsClass;
  int items;
  int components;
  friend bool operator==(const PairState&, const PairState&) = default;
};

// A null item or a missing twin gives false fields instead of a crash, and the counts show any
// extra item or component created along the way.
PairState StateOf(TTestParent& parent, TTestItem* item) {
  TCoItemComponent* twin = item ? item->ItemComponent() : nullptr;
  return PairState{
      item && item->Collection() == parent.items,
      twin && twin->Owner() == &parent,
      twin && twin->Item() == item,
      twin && twin->Is<TTestTwin>(),
      parent.items->Count(),
      parent.ComponentCount(),
  };
}

// Each way starts with a fresh parent and makes just one side; the counts of 1 and 1 show that the
// other side was made once and did not set off another pair.
TEST(TwinTest, EitherSideFirstEndsInTheSameState) {
  const PairState expected{true, true, true, true, 1, 1};
  struct Way {
    const char* name;
    std::function<TTestItem*(TTestParent&)> make;
  };
  const std::vector<Way> ways = {
      {"item first", [](TTestParent& p) { return static_cast<TTestItem*>(p.items->Add()); }},
      {"twin first, through its class (as form text does)",
       [](TTestParent& p) {
         auto* twin = static_cast<TCoItemComponent*>(CreateComponent(TTestTwin::StaticClass(), &p));
         return static_cast<TTestItem*>(twin->Item());
       }},
      {"twin first without owner, then given its parent",
       [](TTestParent& p) {
         auto* twin = Create<TTestTwin>(nullptr);
         EXPECT_EQ(twin->Item(), nullptr);
         twin->SetParentComponent(&p);
         return static_cast<TTestItem*>(twin->Item());
       }},
      {"twin first, its parent inserted beside it",
       [](TTestParent& p) {
         TComponent* form = Create<TComponent>(nullptr);
         auto* twin = Create<TTestTwin>(form);
         // form owns the twin, and inserting the parent beside it gives the twin a collection.
         // Both then leave form and the twin is inserted into the parent, so that deleting form
         // takes neither with it.
         form->InsertComponent(&p);  // the twin hears of it and attaches
         form->RemoveComponent(&p);
         form->RemoveComponent(twin);
         p.InsertComponent(twin);
         delete form;
         return static_cast<TTestItem*>(twin->Item());
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TTestParent parent(nullptr);
    TTestItem* item = way.make(parent);
    EXPECT_EQ(StateOf(parent, item), expected);
  }
}

TEST(TwinTest, FreeingEitherSideFreesBothOnce) {
  TTestParent parent(nullptr);
  TItemList list;
  TTestItem* first = static_cast<TTestItem*>(parent.items->Add());
  TTestItem* second = static_cast<TTestItem*>(parent.items->Add());
  list.Add(first);
  list.Add(second);
  ASSERT_EQ(parent.ComponentCount(), 2);

  delete first->ItemComponent();  // an owned twin takes its item along
  EXPECT_EQ(parent.items->Count(), 1);
  EXPECT_EQ(parent.ComponentCount(), 1);

  // After the first pair is gone the second item has moved to index 0.
  parent.items->Delete(0);  // and an item its twin
  EXPECT_EQ(parent.items->Count(), 0);
  EXPECT_EQ(parent.ComponentCount(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(TwinTest, FreeingTheParentOrTheCollectionFreesEveryPair) {
  {
    TTestParent* parent = Create<TTestParent>(nullptr);
    TItemList list;
    for (int i = 0; i < 3; ++i) list.Add(parent->items->Add());
    delete parent;
    EXPECT_EQ(list.Count(), 0);
  }
  {
    // The twins' owner goes first: each twin takes its item along.
    TComponent* holder = Create<TComponent>(nullptr);
    // This collection belongs to no TTestParent and outlives the holder, so the count of 0 at the
    // end comes from the twins alone.
    TTestItems items(holder, TTestItem::StaticClass());
    for (int i = 0; i < 3; ++i) items.Add();
    EXPECT_EQ(holder->ComponentCount(), 3);
    delete holder;
    EXPECT_EQ(items.Count(), 0);
  }
}

TEST(TwinTest, AnUnownedTwinLetsItsItemLive) {
  TCoCollection plain(TTestItem::StaticClass());  // no item parent: twins without owner
  auto* item = static_cast<TTestItem*>(plain.Add());
  TCoItemComponent* twin = item->ItemComponent();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->Owner(), nullptr);
  delete twin;
  EXPECT_EQ(plain.Count(), 1);
  // ItemComponent reports the twin as it stands, now null, while GetItemComponent makes a new one.
  EXPECT_EQ(item->ItemComponent(), nullptr);
  EXPECT_NE(item->GetItemComponent(), nullptr);  // made again on demand
}

TEST(TwinTest, MovingAnItemMovesItsTwin) {
  TTestParent from(nullptr);
  TTestParent to(nullptr);
  auto* item = static_cast<TTestItem*>(from.items->Add());
  // The twin changes owner with the item: from drops from one component to none, and to gains one.
  item->SetCollection(to.items);
  // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(StateOf(to, item), (PairState{true, true, true, true, 1, 1}));
  EXPECT_EQ(from.ComponentCount(), 0);
}

// TTestItem does not implement IServiceA itself; the query reaches its twin, whose Answer gives 7.
// Links work likewise: other is linked with the item, and its end adds one to the item's count.
TEST(TwinTest, TheItemAnswersForItsTwinAndHearsWhatItHears) {
  TTestParent parent(nullptr);
  auto* item = static_cast<TTestItem*>(parent.items->Add());
  IServiceA* service = nullptr;
  ASSERT_TRUE(Supports(item, &service));
  EXPECT_EQ(service->Answer(), 7);

  auto* other = Create<TComponent>(nullptr);
  CoLinkObjects(item, other);
  delete other;
  EXPECT_EQ(item->notifications, 1);
}

TEST(TwinTest, TwinsTakeNamesFromData) {
  TTestParent parent(nullptr);
  auto* item = static_cast<TTestItem*>(parent.items->Add());
  TCoItemComponent* twin = item->ItemComponent();
  EXPECT_THROW(twin->SetName("имя поля"), EComponentError);
  // SetNameNoCheck takes a name that SetName refuses, and lookup through the parent finds it
  // because the parent owns the twin.
  twin->SetNameNoCheck("имя поля");
  EXPECT_EQ(twin->Name(), "имя поля");
  EXPECT_EQ(parent.FindComponent("имя поля"), twin);
}

// ---- The watch list -----------------------------------------------------------------------------

TEST(WatchTest, AFreedComponentIsNoLongerWatched) {
  auto* component = Create<TComponent>(nullptr);
  EXPECT_EQ(WatchComponent(component), component);
  EXPECT_EQ(WatchComponent(component), component);  // once
  EXPECT_TRUE(IsComponentWatched(component));
  // Gives the pointer back only while it is watched, so a caller can keep a plain pointer and ask
  // before following it.
  EXPECT_EQ(WatchedComponent(component), component);
  delete component;
  EXPECT_FALSE(IsComponentWatched(component));  // compared, never followed
  EXPECT_EQ(WatchedComponent(component), nullptr);

  TComponent kept(nullptr);
  WatchComponent(&kept);
  UnwatchComponent(&kept);
  EXPECT_FALSE(IsComponentWatched(&kept));
  EXPECT_EQ(WatchComponent(nullptr), nullptr);
  EXPECT_FALSE(IsComponentWatched(nullptr));
}

}  // namespace
}  // namespace qel
