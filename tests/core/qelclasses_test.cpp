/*
 * Checks who frees what, and when, in owning lists, named and indexed collections, and the
 * descriptors and controls attached to components. The small helper classes write their name to
 * the shared list `freed` as they are destroyed, so a test can compare the number and order of
 * destructions; the fixture empties that list before each test. The collection tests follow items
 * through renaming, moving and deletion and look them up again after each step. The control tests
 * ask a component for an interface and see which descriptor answers through the chain of controls.
 */
#include "core/qelclasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/rtti.h"
#include "platform/rtl/formatsettings.h"

namespace qel {
namespace {

// Names in order of destruction. Tests that run several rounds clear it themselves between them.
std::vector<std::string> freed;

// A co-owned object that notes its end and may free a partner on the way.
class TMember : public TCoObject {
  QEL_CLASS(TMember, TCoObject)

public:
  explicit TMember(std::string name) : name_(std::move(name)) {}
  ~TMember() override {
    // Noted before the partner goes, so the holder comes first: if b holds a, deleting b gives
    // "b", "a".
    freed.push_back(name_);
    if (TObject* doomed = partner) {
      // Cleared before the delete, so a notification that arrives while the partner is dying finds
      // nothing left to clear.
      partner = nullptr;
      delete doomed;
    }
  }
  // Freed by this member's destructor; cleared when it goes first.
  TObject* partner = nullptr;
  // Called when a linked object goes away. IsCoComponentOf matches the component in the notice to
  // the partner; forgetting it here keeps the destructor from deleting it a second time.
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove && IsCoComponentOf(component, partner)) partner = nullptr;
  }

private:
  std::string name_;
};

QEL_RTTI(TMember) {}

// A plain object (no companion) that notes its end.
class TPlain : public TObject {
  QEL_CLASS(TPlain, TObject)

public:
  explicit TPlain(std::string name) : name_(std::move(name)) {}
  ~TPlain() override { freed.push_back(name_); }

private:
  std::string name_;
};

QEL_RTTI(TPlain) {}

// A component that notes its end. With an owner given it is freed along with that owner, which
// lets a test put one object under two parties that both free it.
class TNoted : public TComponent {
  QEL_CLASS(TNoted, TComponent)

public:
  explicit TNoted(TComponent* owner, std::string name) : TComponent(owner), name_(std::move(name)) {}
  ~TNoted() override { freed.push_back(name_); }

private:
  std::string name_;
};

QEL_RTTI(TNoted) {}

class FoundationTest : public ::testing::Test {
protected:
  void SetUp() override { freed.clear(); }
};

// ---- Owning lists -------------------------------------------------------------------------------

TEST_F(FoundationTest, ClearingFreesEachMemberOnceWhateverFreesWhat) {
  struct Case {
    const char* name;
    bool laterFreesEarlier;
  };
  for (Case c : {Case{"the last member frees the first", true}, Case{"the first frees the last", false}}) {
    SCOPED_TRACE(c.name);
    freed.clear();
    TObjList list;
    auto* a = Create<TMember>("a");
    auto* b = Create<TMember>("b");
    list.Add(a);
    list.Add(b);
    // Whichever end Clear starts from, one of the two cases makes a member take along another that
    // is still in the list.
    if (c.laterFreesEarlier) {
      b->partner = a;
      // The link belongs to the pointer: the holder must hear of it when its partner goes first.
      CoLinkObjects(b, a);
    } else {
      a->partner = b;
      CoLinkObjects(a, b);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Exactly two entries: neither member was skipped and neither destructor ran twice.
    EXPECT_EQ(freed.size(), 2u);
  }
}

TEST_F(FoundationTest, ClearingFreesOwnedComponentsAlongWithTheirOwner) {
  // Both orders matter: the owner may take the child away before the list reaches it, or the child
  // may go first and has to leave its owner.
  for (bool ownerFirst : {true, false}) {
    freed.clear();
    auto* owner = Create<TNoted>(nullptr, "owner");
    auto* child = Create<TNoted>(owner, "child");
    auto* plain = Create<TPlain>("plain");
    {
      TObjList list;
      list.Add(plain);
      if (ownerFirst) {
        list.Add(owner);
        list.Add(child);
      } else {
        list.Add(child);
        list.Add(owner);
      }
    }  // freed with the list
    // Three objects, three entries; the streamed value tells which order failed.
    EXPECT_EQ(freed.size(), 3u) << ownerFirst;
  }
}

TEST_F(FoundationTest, FreeItemAndFreeAt) {
  TObjList list;
  auto* plain = Create<TPlain>("plain");
  auto* member = Create<TMember>("member");
  auto* last = Create<TMember>("last");
  list.Add(plain);
  list.Add(member);
  list.Add(last);
  // Index -1 means the last item. The returned -1 says that the list did not take the entry out
  // itself; the member's own end did that.
  EXPECT_EQ(list.FreeAt(-1), -1);  // left to free notification
  EXPECT_EQ(freed, std::vector<std::string>{"last"});
  // A plain object has no companion to send a notice, so the list has to drop the entry itself and
  // can answer its index, 0.
  EXPECT_EQ(list.FreeItem(plain), 0);  // removed first
  EXPECT_EQ(list.FreeItem(nullptr), -1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], member);
  // An empty entry must not disturb Clear: the expected names below hold nothing for it.
  list.Add(nullptr);
  list.Clear();
  EXPECT_EQ(freed, (std::vector<std::string>{"last", "plain", "member"}));
}

TEST_F(FoundationTest, IntStack) {
  TIntStack stack;
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int;
  // the plain literal would have a wider type, and the braced list needs one type throughout.
  for (Integer v : {0, -1, 2147483647, -2147483647 - 1}) stack.Push(v);
  EXPECT_EQ(stack.Pop(), -2147483647 - 1);
  EXPECT_EQ(stack.Pop(), 2147483647);
  EXPECT_EQ(stack.Pop(), -1);
  EXPECT_EQ(stack.Pop(), 0);
  // Caught by hand because both the text and the exact class are checked, not merely that
  // something was raised.
  try {
    stack.Pop();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Стек пуст!!!");
    EXPECT_STREQ(e.ClassName(), "Exception");
  }
  // The failed Pop must not push the count below zero.
  EXPECT_EQ(stack.Count(), 0);

  TIntList list;
  EXPECT_EQ(list.Add(5), 0);
  EXPECT_EQ(list.Add(-6), 1);
  list.SetItems(0, 7);
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(list[1], -6);
  // Two items, so index 2 is the first one past the end.
  EXPECT_THROW(list[2], EListError);
}

// ---- String lists ---------------------------------------------------------------------------------

TEST_F(FoundationTest, FastStringListIgnoresCase) {
  TFastStringList names;
  TPlain object("x");
  // The object lives on the stack, so this list must not free it.
  names.AddObject("Name", &object);
  names.Add("Поле");
  // Adding a known name in another case answers the index of the existing entry; the count stays 2
  // and the first spelling, "Name", is kept.
  EXPECT_EQ(names.Add("NAME"), names.IndexOf("Name"));
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names[names.IndexOf("name")], "Name");
  for (const char* spelling : {"Name", "NAME", "name"}) EXPECT_EQ(names.FindObject(spelling), &object);
  // Case is ignored for Cyrillic letters as well as Latin ones.
  EXPECT_EQ(names.IndexOf("пОЛЕ"), names.IndexOf("Поле"));
  EXPECT_EQ(names.FindObject("other"), nullptr);
  EXPECT_EQ(names.ItemByName("nAmE"), &object);
  // Latin "POLE" is a different name from the Cyrillic one in the list, so nothing is removed.
  EXPECT_TRUE(names.Remove("POLE") == false);
  EXPECT_TRUE(names.Remove("NAME"));
  EXPECT_EQ(names.Count(), 1);
}

TEST_F(FoundationTest, ItemByNameNamesTheListClass) {
  TFastStringList fast;
  TObjectStringList owning;
  using Case = std::pair<TFastStringList*, const char*>;
  // Both lists are reached through a base class pointer, so the class name in the message has to
  // come from the object itself.
  for (auto [list, text] : {Case{&fast, "TFastStringList.ItemByName('abc') = nil"},
                            Case{&owning, "TObjectStringList.ItemByName('abc') = nil"}}) {
    try {
      list->ItemByName("abc");
      // Does not leave the test, so the second list is still checked when the first fails.
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

TEST_F(FoundationTest, OwningStringListFreesWhatItLetsGo) {
  {
    TObjectStringList list;
    list.SetOwnsObjects(true);
    auto* a = Create<TPlain>("a");
    list.AddObject("a", a);
    list.AddObject("b", Create<TPlain>("b"));
    list.AddObject("c", Create<TPlain>("c"));
    list.AddObject("d", Create<TPlain>("d"));
    list.PutObject(0, a);  // the same object again: kept
    EXPECT_TRUE(freed.empty());
    // A different object in the same place frees the one it replaces.
    list.PutObject(0, Create<TPlain>("a2"));
    EXPECT_EQ(freed, std::vector<std::string>{"a"});
    list.Delete(list.IndexOf("b"));
    EXPECT_EQ(freed.back(), "b");
    // Frees the objects but keeps the strings: a, c and d stay as three entries whose object is
    // nullptr.
    list.FreeObjects();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Objects(0), nullptr);
    list.AddObject("e", Create<TPlain>("e"));
    list.Clear();
    // Added after Clear, so that only the list's destructor can free it.
    list.AddObject("f", Create<TPlain>("f"));
  }
  // One way out after another: "a" by replacement, "b" by Delete, "a2", "c" and "d" by
  // FreeObjects, "e" by Clear and "f" by the destructor.
  EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "a2", "c", "d", "e", "f"}));

  freed.clear();
  TPlain kept("kept");
  {
    // Replacing, deleting and destroying the list must all leave the object alone; it is on the
    // stack and entered twice.
    TObjectStringList list;  // not owning
    list.AddObject("k", &kept);
    list.PutObject(0, nullptr);
    list.AddObject("k2", &kept);
    list.Delete(0);
  }
  EXPECT_TRUE(freed.empty());
}

// ---- Named collections --------------------------------------------------------------------------

// Counts the changes its items report.
class TCountingCollection : public TNamedCollection {
  QEL_CLASS(TCountingCollection, TNamedCollection)

public:
  explicit TCountingCollection(TClass itemClass) : TNamedCollection(itemClass) {}
  int updates = 0;

protected:
  // Counts each notice without looking at which item it concerns.
  void Update(TCollectionItem*) override { ++updates; }
};

QEL_RTTI(TCountingCollection) {}

TEST_F(FoundationTest, NamesAreFoundWithoutRegardToCase) {
  TNamedCollection list(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* abc = list.GetOrAdd("ABC");
  TNamedCollectionItem* field = list.GetOrAdd("Поле");
  EXPECT_EQ(list.GetOrAdd("abc"), abc);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.FindItem("abc"), abc);
  EXPECT_EQ(list.FindItem("пОЛЕ"), field);
  EXPECT_EQ(list.IndexOf("поле"), 1);
  EXPECT_EQ(list.IndexOf("none"), -1);
  // Starts at -1 so that the 0 below can only have been written by Find.
  int index = -1;
  EXPECT_TRUE(list.Find("Abc", index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.FindItem("none"), nullptr);
  // ItemAt answers nullptr on both sides of the range, while ItemByName raises for a name it does
  // not find.
  EXPECT_EQ(list.ItemAt(-1), nullptr);
  EXPECT_EQ(list.ItemAt(list.Count()), nullptr);
  EXPECT_EQ(list.ItemAt(1), field);
  EXPECT_EQ(list.ItemByName("ABC"), abc);
  try {
    list.ItemByName("none");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TNamedCollection.ItemByName('none') = nil");
  }
  EXPECT_EQ(abc->GetDisplayName(), "ABC");
  EXPECT_EQ(abc->GetCollection(), &list);
}

TEST_F(FoundationTest, RenamingKeepsTheIndexAndSignalsOnlyChanges) {
  TCountingCollection list(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* item = list.Add();
  item->SetName("abc");
  // Taken as a baseline instead of a fixed number, since adding and naming may each signal.
  int afterFirst = list.updates;
  EXPECT_GT(afterFirst, 0);

  EXPECT_TRUE(item->ChangeName("ABC"));  // case alone differs: entered again
  // The index has to take over the new spelling even though lookups would match either one.
  EXPECT_EQ(list.Names()->Strings(0), "ABC");
  EXPECT_FALSE(item->ChangeName("ABC"));
  item->SetName("ABC");
  // Neither the change of case nor the two repeats of the same name have signalled.
  EXPECT_EQ(list.updates, afterFirst);
  item->SetDisplayName("xyz");
  EXPECT_EQ(list.updates, afterFirst + 1);
  EXPECT_EQ(list.FindItem("abc"), nullptr);
  EXPECT_EQ(list.FindItem("XYZ"), item);
  // A rename replaces the entry; a leftover "ABC" would make this 2.
  EXPECT_EQ(list.Names()->Count(), 1);

  // The published name is stored only when set.
  const TPropInfo* name = GetPropInfo(item, "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(IsStoredProp(item, *name));
  TNamedCollectionItem* unnamed = list.Add();
  EXPECT_FALSE(IsStoredProp(unnamed, *name));
  // Setting the published property must enter the name in the index just as SetName does.
  SetStrProp(unnamed, "Name", "via property");
  EXPECT_EQ(list.FindItem("VIA PROPERTY"), unnamed);
}

TEST_F(FoundationTest, TheItemNamedLastWins) {
  TNamedCollection list(TNamedCollectionItem::StaticClass());
  // Both rounds use the same list, so the second also relies on the first having left no entry
  // behind.
  for (bool earlierGoesFirst : {true, false}) {
    TNamedCollectionItem* earlier = list.Add();
    TNamedCollectionItem* later = list.Add();
    earlier->SetName("same");
    later->SetName("SAME");
    EXPECT_EQ(list.FindItem("same"), later);
    // The earlier item keeps its name although lookups no longer lead to it.
    EXPECT_EQ(earlier->Name(), "same");
    if (earlierGoesFirst) {
      delete earlier;  // finds no entry of its own
      EXPECT_EQ(list.FindItem("same"), later);
      delete later;
    } else {
      delete later;  // takes the entry with it
      // The earlier item still bears the name, but it is not entered again when the later one
      // goes.
      EXPECT_EQ(list.FindItem("same"), nullptr);
      delete earlier;
    }
    EXPECT_EQ(list.FindItem("same"), nullptr);
    EXPECT_EQ(list.Names()->Count(), 0);
  }
}

TEST_F(FoundationTest, SubCollectionsShareTheMainIndex) {
  TNamedCollection main(TNamedCollectionItem::StaticClass());
  main.GetOrAdd("main item");
  auto* sub = Create<TNamedSubCollection>(&main, TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* inSub = sub->GetOrAdd("sub item");
  // The very same index object, not a copy, which is why each side finds the other's items.
  EXPECT_EQ(sub->Names(), main.Names());
  EXPECT_EQ(main.FindItem("SUB ITEM"), inSub);
  // A lookup through the sub-collection can therefore answer an item that is not in it.
  EXPECT_NE(sub->FindItem("main item"), nullptr);
  delete sub;  // its items leave the shared index
  EXPECT_EQ(main.FindItem("sub item"), nullptr);
  EXPECT_EQ(main.Names()->Count(), 1);

  // Without a main collection there is no index: the item gets its name, but Names is nullptr and
  // lookups find nothing.
  TNamedSubCollection alone(nullptr, TNamedCollectionItem::StaticClass());
  alone.Add()->SetName("x");
  EXPECT_EQ(alone.FindItem("x"), nullptr);
  EXPECT_EQ(alone.Names(), nullptr);
  // Items of the plain base class carry no name to index, so the constructor refuses them.
  EXPECT_THROW(TNamedCollection(TCollectionItem::StaticClass()), EInvalidOperation);
}

TEST_F(FoundationTest, AMovedItemIsFoundWhereItIs) {
  TNamedCollection from(TNamedCollectionItem::StaticClass());
  TNamedCollection to(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* item = from.GetOrAdd("moving");
  // Moving takes the name out of the old index and enters it in the new one.
  item->SetCollection(&to);
  EXPECT_EQ(from.FindItem("moving"), nullptr);
  EXPECT_EQ(to.FindItem("MOVING"), item);
  // With no collection the item lives on unowned, so the test must delete it.
  item->SetCollection(nullptr);
  EXPECT_EQ(to.FindItem("moving"), nullptr);
  delete item;
  EXPECT_EQ(from.Names()->Count() + to.Names()->Count(), 0);
}

TEST_F(FoundationTest, AssignTakesTheName) {
  TNamedCollection list(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* source = list.GetOrAdd("source");
  TNamedCollectionItem* copy = list.Add();
  copy->Assign(source);
  EXPECT_EQ(copy->Name(), "source");
  // The copy was named last, so it takes the entry from its source, which bears the same name.
  EXPECT_EQ(list.FindItem("source"), copy);
  TComponent other(nullptr);
  // An object of an unrelated class has no name to take over.
  EXPECT_THROW(copy->Assign(&other), EConvertError);
}

TEST_F(FoundationTest, IntCollections) {
  TIntCollection list(TDateCollectionItem::StaticClass());
  auto* first = static_cast<TIntCollectionItem*>(list.Add());
  auto* second = static_cast<TIntCollectionItem*>(list.Add());
  auto* twin = static_cast<TIntCollectionItem*>(list.Add());
  first->SetIdent(2);
  second->SetIdent(45000);
  twin->SetIdent(45000);
  // Two items share this number; the one added first is found.
  EXPECT_EQ(list.FindByIdent(45000), second);
  EXPECT_EQ(list.FindByIdent(1), nullptr);
  // Compares by number, not identity: asking for something like `twin` answers `second`, which
  // comes before it.
  EXPECT_EQ(list.FindLike(twin), second);
  EXPECT_EQ(list.FindLike(nullptr), nullptr);

  TFormatSettings settings = DefaultFormatSettings();
  // Fixes the separator so that the expected texts hold whatever the defaults are.
  settings.DateSeparator = '/';
  FormatSettingsScope scope(settings);
  // The number is a day count in which 2 is 1 January 1900, so 45000 falls on 15 March 2023.
  EXPECT_EQ(first->GetDisplayName(), "01/01/1900");
  EXPECT_EQ(second->GetDisplayName(), "15/03/2023");
}

TEST_F(FoundationTest, IndexedItemsKeepTheirIndexAtHand) {
  TCoCollection list(TIndexedCollectionItem::StaticClass());
  std::vector<TIndexedCollectionItem*> items;
  for (int i = 0; i < 4; ++i) items.push_back(static_cast<TIndexedCollectionItem*>(list.Add()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i]->CachedIndex(), i);

  // The items behind the gap move up by one: 2 becomes 1 and 3 becomes 2, and the cached values
  // must follow.
  delete items[1];
  EXPECT_EQ(items[0]->CachedIndex(), 0);
  EXPECT_EQ(items[2]->CachedIndex(), 1);
  EXPECT_EQ(items[3]->CachedIndex(), 2);

  // Moving the first item to place 2 leaves the order items[2], items[3], items[0].
  items[0]->SetIndex(2);
  EXPECT_EQ(items[0]->CachedIndex(), 2);
  EXPECT_EQ(items[0]->Index(), 2);

  TCoCollection other(TIndexedCollectionItem::StaticClass());
  other.Add();
  items[3]->SetCollection(&other);
  // `other` already holds one item, so the newcomer gets index 1.
  EXPECT_EQ(items[3]->CachedIndex(), 1);
  items[3]->SetCollection(nullptr);
  // -1 marks an item outside any collection; nothing owns it now, hence the delete.
  EXPECT_EQ(items[3]->CachedIndex(), -1);
  delete items[3];
}

// ---- Descriptors and controls -----------------------------------------------------------------

class IDescService : public IInterface {
public:
  static constexpr TGUID IID{0x5B0C1D10, 0x0201, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
  virtual std::string Who() = 0;

protected:
  // Protected and not virtual: the object cannot be deleted through the interface.
  ~IDescService() = default;
};

// Only the oldest descriptor offers this one.
class IOldService : public IInterface {
public:
  static constexpr TGUID IID{0x5B0C1D10, 0x0202, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

protected:
  ~IOldService() = default;
};

class TServiceDesc : public TDisplayedObjectDesc, public IDescService {
  QEL_CLASS(TServiceDesc, TDisplayedObjectDesc)
  QEL_INTERFACES

public:
  explicit TServiceDesc(TCollection* collection) : TDisplayedObjectDesc(collection) {}
  // Answers the descriptor's own name, which shows a test which descriptor in the chain replied.
  std::string Who() override { return Name(); }
};

class TOldDesc : public TServiceDesc, public IOldService {
  QEL_CLASS(TOldDesc, TServiceDesc)
  QEL_INTERFACES

public:
  explicit TOldDesc(TCollection* collection) : TServiceDesc(collection) {}
};

QEL_RTTI(TServiceDesc) {
  c.Implements<IDescService>();
}
// Names only what this class adds; IDescService comes from the parent, as the "old" answer further
// down relies on.
QEL_RTTI(TOldDesc) {
  c.Implements<IOldService>();
}

// Asks the component itself; its controls pass the query on to their descriptors. "nobody" means
// that no bound descriptor offers the service.
std::string WhoAnswers(TComponent* dataSet) {
  IDescService* service = nullptr;
  return GetIntf(dataSet, &service) ? service->Who() : "nobody";
}

TEST_F(FoundationTest, ControlsOnOneComponentAnswerNewestFirst) {
  TObjectDescList descs(TServiceDesc::StaticClass());
  // GetOrAdd would create an item of the list's own class, TServiceDesc, so the derived descriptor
  // is created explicitly.
  auto* old = static_cast<TServiceDesc*>(CreateCollectionItem(TOldDesc::StaticClass(), &descs));
  old->SetName("old");
  auto* middle = static_cast<TObjectDesc*>(descs.GetOrAdd("middle"));
  auto* newest = static_cast<TObjectDesc*>(descs.GetOrAdd("newest"));

  TComponent dataSet(nullptr);
  // Creation order sets the chain: each new control goes in front, so a query meets c3, then c2,
  // then c1.
  auto* c1 = Create<TObjectControl>(&dataSet);
  auto* c2 = Create<TObjectControl>(&dataSet);
  auto* c3 = Create<TObjectControl>(&dataSet);
  c1->SetObjectDesc(old);
  c2->SetObjectDesc(middle);
  c3->SetObjectDesc(newest);
  EXPECT_EQ(WhoAnswers(&dataSet), "newest");
  EXPECT_TRUE(ObjHasIntf(&dataSet, IInterfaceComponentReference::IID));
  void* oldService = nullptr;
  EXPECT_TRUE(GetIntf(&dataSet, IOldService::IID, &oldService));  // passed down the chain

  delete c2;
  // With the middle control gone the chain must lead from c3 straight to c1. The cast goes through
  // IVCLComObject to settle which interface pointer is compared.
  EXPECT_EQ(c3->NextLink(), static_cast<IInterface*>(static_cast<IVCLComObject*>(c1)));
  EXPECT_EQ(WhoAnswers(&dataSet), "newest");
  delete c3;
  EXPECT_EQ(WhoAnswers(&dataSet), "old");
  delete c1;
  // Once its last control is gone the component must hold no pointer into the chain.
  EXPECT_EQ(dataSet.VCLComObject(), nullptr);
  EXPECT_EQ(WhoAnswers(&dataSet), "nobody");
}

TEST_F(FoundationTest, FreeingADescriptorFreesItsControls) {
  TObjectDescList descs(TServiceDesc::StaticClass());
  auto* first = static_cast<TObjectDesc*>(descs.GetOrAdd("first"));
  TObjectDesc* second = static_cast<TObjectDesc*>(descs.GetOrAdd("second"));
  TComponent dataSet(nullptr);
  auto* below = Create<TObjectControl>(&dataSet);
  auto* above = Create<TObjectControl>(&dataSet);
  // Bound crosswise, the newer control to the first descriptor, so that deleting that one removes
  // the front of the chain.
  below->SetObjectDesc(second);
  above->SetObjectDesc(first);
  EXPECT_EQ(first->ObjectControls()->Count(), 1);
  // A bound control is an item of its descriptor's ObjectControls, and that collection leads back
  // to the descriptor.
  EXPECT_EQ(static_cast<TObjectControls*>(above->Collection())->Desc(), first);

  delete first;  // takes `above` with it; the chain closes over the gap
  EXPECT_EQ(WhoAnswers(&dataSet), "second");
  EXPECT_EQ(descs.GetDesc(0), second);
  delete below;
  EXPECT_EQ(WhoAnswers(&dataSet), "nobody");
}

TEST_F(FoundationTest, AControlOutlivesItsComponent) {
  TObjectDescList descs(TServiceDesc::StaticClass());
  TObjectDesc* desc = static_cast<TObjectDesc*>(descs.GetOrAdd("desc"));
  auto* module = Create<TComponent>(nullptr);
  auto* query = Create<TComponent>(module);
  query->SetName("Query1");
  // Stands behind `control` in the chain, so that NextLink has something to lose when the
  // component goes.
  auto* first = Create<TObjectControl>(query);
  auto* control = Create<TObjectControl>(query);
  control->SetObjectDesc(desc);
  EXPECT_EQ(control->GetDisplayName(), "TComponent.Query1");
  EXPECT_EQ(control->GetOwner(), query);

  // Frees the query too, since the module owns it. The controls survive and have to forget the
  // component, the link and the display name.
  delete module;
  EXPECT_EQ(control->OwnerComponent(), nullptr);
  EXPECT_EQ(control->NextLink(), nullptr);
  EXPECT_EQ(control->GetDisplayName(), "");
  EXPECT_EQ(control->ObjectDesc(), desc);
  void* service = nullptr;
  // The descriptor is still bound, so the control goes on answering for it without any component.
  EXPECT_EQ(control->QueryInterface(IDescService::IID, &service), S_OK);
  delete first;  // unbound, outside any collection
  // `control` goes with the descriptor.
}

TEST_F(FoundationTest, BindingByValue) {
  TObjectDescList descs(TServiceDesc::StaticClass());
  TObjectDesc* a = static_cast<TObjectDesc*>(descs.GetOrAdd("a"));
  TObjectDesc* b = static_cast<TObjectDesc*>(descs.GetOrAdd("b"));
  TComponent dataSet(nullptr);
  TPlain notADesc("p");
  auto* control = Create<TObjectControl>(&dataSet);

  EXPECT_TRUE(BindObjectDesc(control, a));
  EXPECT_EQ(a->ObjectControls()->Count(), 1);
  // Leaves one descriptor's collection and enters the other's, so the counts swap from 1 and 0 to
  // 0 and 1.
  SetObjectDescByValue(control, b);  // moves between the descriptors' controls
  EXPECT_EQ(a->ObjectControls()->Count(), 0);
  EXPECT_EQ(b->ObjectControls()->Count(), 1);

  struct Case {
    const char* name;
    TVarRec value;
  };
  // In this class numbers and names find nothing; other objects and kinds unbind.
  for (const Case& c : {Case{"number", 5}, Case{"name", "a"}, Case{"object", &notADesc},
                        Case{"nil", nullptr}, Case{"float", 1.5}, Case{"variant", Variant(1)}}) {
    SCOPED_TRACE(c.name);
    // Bound afresh each round, so that every value has a binding to undo.
    control->SetObjectDesc(b);
    // "a" is the name of an existing descriptor and is still not looked up here.
    EXPECT_FALSE(BindObjectDesc(control, c.value));
    EXPECT_EQ(control->Collection(), nullptr);
    EXPECT_EQ(b->ObjectControls()->Count(), 0);
  }
  EXPECT_FALSE(BindObjectDesc(nullptr, a));

  // A descriptor it was once bound to going away changes nothing.
  control->SetObjectDesc(b);
  // The control has left this descriptor's collection, so it must not be freed with it.
  delete a;
  EXPECT_EQ(control->ObjectDesc(), b);
}

TEST_F(FoundationTest, ControlsAreNoAutomationServers) {
  TComponent dataSet(nullptr);
  auto* control = Create<TObjectControl>(&dataSet);
  // Serves only as something to point at; the refused calls need valid arguments.
  std::int32_t count = -1;
  void* info = &count;
  EXPECT_EQ(control->GetTypeInfoCount(count), E_NOTIMPL);
  EXPECT_EQ(control->GetTypeInfo(0, 0, info), E_NOTIMPL);
  EXPECT_EQ(control->GetIDsOfNames(IDescService::IID, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(control->Invoke(0, IDescService::IID, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(control->AddRef(), -1);
  EXPECT_EQ(control->Release(), -1);
  // Starts out non-null, so that the nullptr below proves the failed query wrote it.
  void* out = &count;
  EXPECT_EQ(control->QueryInterface(IDescService::IID, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Never bound to a descriptor, so no collection would free it.
  delete control;
}

TEST_F(FoundationTest, CaptionFollowsTheNameUntilSetApart) {
  TObjectDescList descs(TDisplayedObjectDesc::StaticClass());
  auto* desc = static_cast<TDisplayedObjectDesc*>(descs.Add());
  desc->SetName("first");
  EXPECT_EQ(desc->GetDisplayName(), "first");
  // A caption that merely follows the name is not stored; setting one below, even through the
  // property, makes it stored.
  EXPECT_FALSE(desc->IsCaptionStored());
  desc->SetName("second");
  EXPECT_EQ(desc->GetDisplayName(), "second");

  SetStrProp(desc, "Caption", "Шапка");
  EXPECT_TRUE(desc->IsCaptionStored());
  desc->SetName("third");
  // Renaming to "third" no longer touches the caption, while FindDesc goes by the name and not by
  // the caption.
  EXPECT_EQ(GetStrProp(desc, "Caption"), "Шапка");
  EXPECT_EQ(descs.FindDesc("third"), desc);
  EXPECT_NE(GetObjectProp(desc, "ObjectControls"), nullptr);
}

}  // namespace
}  // namespace qel
