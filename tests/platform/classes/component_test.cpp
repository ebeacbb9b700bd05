/*
 * Checks ownership, removal notices, naming, state flags and published properties of components,
 * with emphasis on the order of events while objects are being destroyed. TLogged writes each
 * notice it hears and its own destruction to the shared journal, and can free another component
 * from inside a notice to provoke nested destruction. A test usually builds its components, clears
 * the journal, performs one step and compares the whole journal, so the clearing has to come after
 * the set-up. Where double frees or leaks are the concern, LiveObjectCount is compared before and
 * after.
 */
#include "platform/classes/component.h"
#include "platform/rtl/strutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

// Shared by the tests in this file; the fixture's SetUp empties it so that one test does not see
// the lines of the one before.
std::vector<std::string> journal;

// Writes every notification it hears and its own destruction to the journal.
class TLogged : public TComponent {
  QEL_CLASS(TLogged, TComponent)

public:
  // The base constructor has already joined the owner when the name is set, so the insertion
  // notice still carries an empty name. The new component does not log its own insertion here,
  // since it is not yet a TLogged while its base is being built.
  explicit TLogged(TComponent* owner, const std::string& name = std::string()) : TComponent(owner) {
    if (!name.empty()) SetName(name);
  }
  ~TLogged() override { journal.push_back("destroy " + Name()); }

  // Frees this component when told that `trigger` goes.
  TComponent* freeOnRemovalOf = nullptr;
  TComponent* victim = nullptr;

  // Logs first and reacts afterwards, so the line for this notice stands before anything that
  // freeing the victim adds to the journal.
  void Notification(TComponent* component, TOperation operation) override {
    journal.push_back(Name() + ".Notification(" + component->Name() + ", " +
                      (operation == opInsert ? "opInsert" : "opRemove") + ")");
    inherited::Notification(component, operation);
    if (operation == opRemove && component == freeOnRemovalOf && victim) {
      TComponent* doomed = victim;
      // Cleared before the delete because destroying the victim can send further notices back
      // here; a second pass then finds nothing to free.
      victim = nullptr;
      delete doomed;
    }
  }
};

QEL_RTTI(TLogged) {}

// A form-like owner with a published field that names one of its components.
class TOwnerWithField : public TComponent {
  QEL_CLASS(TOwnerWithField, TComponent)

public:
  explicit TOwnerWithField(TComponent* owner) : TComponent(owner) {}
  TLogged* Button1 = nullptr;
};

// Publishing the field under its name is what lets a component called Button1 be stored into it
// when it is named and taken out again when it is renamed or freed.
QEL_RTTI(TOwnerWithField) {
  c.Field("Button1", &TOwnerWithField::Button1);
}

class ComponentTest : public ::testing::Test {
protected:
  void SetUp() override { journal.clear(); }
};

TEST_F(ComponentTest, OwnerFreesItsComponentsOnceLastFirst) {
  std::size_t before = LiveObjectCount();
  auto* owner = new TLogged(nullptr, "O");
  new TLogged(owner, "A");
  new TLogged(owner, "B");
  auto* c = new TLogged(owner, "C");
  // Owned by C, not by O, so it does not add to the count of 3 below, and it goes right after C's
  // own destructor body.
  new TLogged(c, "C1");
  EXPECT_EQ(owner->ComponentCount(), 3);
  journal.clear();
  delete owner;
    // Each destructor body runs before the components it owns go.
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy O", "destroy C", "destroy C1", "destroy B",
                                               "destroy A"}));
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(ComponentTest, InsertAndRemoveAreToldToTheOwnerTree) {
  TLogged owner(nullptr, "O");
  auto* a = new TLogged(&owner, "A");
  journal.clear();
  auto* b = new TLogged(nullptr, "B");
  // The owner hears first and then tells its components from last to first. B is already in the
  // list by then, so it hears of its own insertion before A does.
  owner.InsertComponent(b);
  EXPECT_EQ(journal, (std::vector<std::string>{"O.Notification(B, opInsert)", "B.Notification(B, opInsert)",
                                               "A.Notification(B, opInsert)"}));
  journal.clear();
  // Removal hands the component back to the caller without freeing it, which is why the test
  // deletes it at the end.
  owner.RemoveComponent(b);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"O.Notification(B, opRemove)", "B.Notification(B, opRemove)",
                                               "A.Notification(B, opRemove)"}));
  // Inserting into another owner takes it from the first.
  TLogged other(nullptr, "P");
  other.InsertComponent(a);
  EXPECT_EQ(a->Owner(), &other);
  EXPECT_EQ(owner.ComponentCount(), 0);
  delete b;
}

TEST_F(ComponentTest, FreeNotificationTellsLinkedComponentsMostRecentFirst) {
  auto* owner = new TLogged(nullptr, "O");
  auto* a = new TLogged(owner, "A");
  auto* b = new TLogged(owner, "B");
  new TLogged(owner, "C");
  auto* x = new TLogged(nullptr, "X");
  auto* y = new TLogged(nullptr, "Y");
  // Both partners stand outside the owner, so they hear of B only through these links.
  b->FreeNotification(x);
  b->FreeNotification(y);
  EXPECT_TRUE(x->IsFreeNotifyLinked(b));
  journal.clear();
  delete b;
  // The linked components first, then the owner, which passes it on (its
  // list still holds B at that moment); B's destructor body runs last.
  EXPECT_EQ(journal, (std::vector<std::string>{"Y.Notification(B, opRemove)", "X.Notification(B, opRemove)",
                                               "O.Notification(B, opRemove)", "C.Notification(B, opRemove)",
                                               "B.Notification(B, opRemove)", "A.Notification(B, opRemove)",
                                               "destroy B"}));
  EXPECT_EQ(x->FreeNotifyCount(), 0);

  // Freeing the owner tells only those linked with what it owns.
  a->FreeNotification(x);
  journal.clear();
  // C hears nothing of A and A nothing of C, although they are siblings: while the owner is being
  // destroyed, the notices between its components are left out and only links such as the one to X
  // still count.
  delete owner;
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy O", "destroy C", "X.Notification(A, opRemove)",
                                               "destroy A"}));
  delete x;
  delete y;
}

TEST_F(ComponentTest, LinksGoBothWaysAndCanBeDropped) {
  TLogged a(nullptr, "A");
  auto* b = new TLogged(nullptr, "B");
  a.FreeNotification(b);
  a.FreeNotification(b);  // once only
  EXPECT_EQ(a.FreeNotifyCount(), 1);
  EXPECT_EQ(b->FreeNotifyCount(), 1);
  journal.clear();
  delete b;  // a hears of b although a asked
  EXPECT_EQ(journal.front(), "A.Notification(B, opRemove)");
  auto* c = new TLogged(nullptr, "C");
  a.FreeNotification(c);
  // The link was made from the other side, yet either partner can drop it.
  c->RemoveFreeNotification(&a);
  journal.clear();
  delete c;
  EXPECT_EQ(journal, std::vector<std::string>{"destroy C"});
  // A null partner and the component itself are both ignored, so the link count stays at 0.
  a.FreeNotification(nullptr);
  a.FreeNotification(&a);
  EXPECT_EQ(a.FreeNotifyCount(), 0);
}

TEST_F(ComponentTest, ManyLinksStayInOrderAndUnlinkCleanly) {
  std::vector<TLogged*> parts;
  {
    TLogged hub(nullptr, "H");  // goes out of scope: destroyed without delete
    for (int i = 0; i < 100; ++i) {
      parts.push_back(new TLogged(nullptr, "P" + std::to_string(i)));
      parts.back()->FreeNotification(&hub);
    }
    // Each deleted part takes its own link out of the hub, so 50 of the 100 remain, those with odd
    // numbers.
    for (int i = 0; i < 100; i += 2) delete parts[static_cast<std::size_t>(i)];  // holes in the hub's list
    EXPECT_EQ(hub.FreeNotifyCount(), 50);
    EXPECT_FALSE(hub.IsFreeNotifyLinked(parts[0]));
    EXPECT_TRUE(hub.IsFreeNotifyLinked(parts[1]));
    journal.clear();
  }
  // One line for the hub's own destruction and one for each of the 50 remaining parts.
  ASSERT_EQ(journal.size(), 51u);
  // For an object destroyed without delete the destructor body comes before the notices; with
  // delete the linked components are told first.
  EXPECT_EQ(journal[0], "destroy H");
  // The remaining parts hear in reverse order of linking: entry k belongs to part 101 - 2k, so
  // entry 1 is P99 and entry 50 is P1.
  EXPECT_EQ(journal[1], "P99.Notification(H, opRemove)");
  EXPECT_EQ(journal[2], "P97.Notification(H, opRemove)");
  EXPECT_EQ(journal[50], "P1.Notification(H, opRemove)");
  for (int i = 1; i < 100; i += 2) {
    EXPECT_EQ(parts[static_cast<std::size_t>(i)]->FreeNotifyCount(), 0);
    delete parts[static_cast<std::size_t>(i)];
  }
}

TEST_F(ComponentTest, FreeingDuringNotificationFreesOnce) {
  // A partner that, told that A goes, frees B, which is itself linked with A
  // and owned by the component that A belongs to.
  std::size_t before = LiveObjectCount();
  auto* owner = new TLogged(nullptr, "O");
  auto* a = new TLogged(owner, "A");
  auto* b = new TLogged(owner, "B");
  auto* watcher = new TLogged(nullptr, "W");
  a->FreeNotification(watcher);
  a->FreeNotification(b);
  watcher->FreeNotification(a);
  watcher->freeOnRemovalOf = a;
  watcher->victim = b;
  // The watcher frees B while A is still telling its partners, and B is one of them. The walk over
  // the links and the owner's list both have to cope with an entry that goes away halfway.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 0);
  // A handler that frees the very component being freed changes nothing.
  auto* c = new TLogged(owner, "C");
  watcher->FreeNotification(c);
  watcher->freeOnRemovalOf = c;
  watcher->victim = c;
  delete c;
  delete owner;
  delete watcher;
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(ComponentTest, ComponentFreedByASiblingWhileTheOwnerIsDestroyed) {
  std::size_t before = LiveObjectCount();
  auto* owner = new TLogged(nullptr, "O");
  auto* a = new TLogged(owner, "A");
  auto* b = new TLogged(owner, "B");
  auto* c = new TLogged(owner, "C");
  // When C goes (first, being last), B frees A.
  b->FreeNotification(c);
  b->freeOnRemovalOf = c;
  b->victim = a;
  // C goes first and tells B, which frees A while the owner still has A ahead of it. The owner
  // must pick up the shortened list and not free A a second time.
  delete owner;
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(ComponentTest, DestroyingIsSetOnTheWholeTreeBeforeAnyoneIsTold) {
  struct TProbe : TLogged {
    using TLogged::TLogged;
    bool destroyingWhenTold = false;
    void Notification(TComponent* component, TOperation operation) override {
      // The flag is read only for a component that still has an owner, so the test also relies on
      // the child being told of before it leaves its owner.
      if (operation == opRemove && component->Owner())
        destroyingWhenTold = component->ComponentState().Contains(csDestroying);
      TLogged::Notification(component, operation);
    }
  };
  // Declared before the owner is made and outliving it, so the child's link still has a live
  // partner when the tree is deleted.
  TProbe probe(nullptr, "Probe");
  auto* owner = new TLogged(nullptr, "O");
  auto* child = new TLogged(owner, "Child");
  child->FreeNotification(&probe);
  // Marks the child as well as the owner without freeing anything; the delete below then sends the
  // notice that the probe examines.
  owner->Destroying();
  EXPECT_TRUE(child->ComponentState().Contains(csDestroying));
  delete owner;
  EXPECT_TRUE(probe.destroyingWhenTold);
}

TEST_F(ComponentTest, InsertionsReachListenersAmongQuietComponents) {
  TLogged owner(nullptr, "O");
  for (int i = 0; i < 3; ++i) Create<TComponent>(&owner);  // quiet: nothing to tell them
  auto* quietParent = Create<TComponent>(&owner);
  auto* listener = Create<TLogged>(&owner, "L");
  journal.clear();
  // The name is given after Create has returned, so the notices show an empty one. The plain
  // components log nothing, which leaves O and L.
  Create<TComponent>(&owner)->SetName("New1");
  EXPECT_EQ(journal, (std::vector<std::string>{"O.Notification(, opInsert)", "L.Notification(, opInsert)"}));
  // A quiet component that comes to own a listener passes the news on.
  auto* nested = Create<TLogged>(quietParent, "N");
  // With L gone, N is the one listener left below the owner, so its line in the journal can only
  // have come by way of quietParent.
  delete listener;
  journal.clear();
  auto* late = Create<TComponent>(&owner);
  EXPECT_EQ(journal, (std::vector<std::string>{"O.Notification(, opInsert)", "N.Notification(, opInsert)"}));
  delete nested;
  journal.clear();
  // N has been freed as well, so the removal is heard by the owner alone.
  delete late;
  EXPECT_EQ(journal, std::vector<std::string>{"O.Notification(, opRemove)"});
}

TEST_F(ComponentTest, NamesAreIdentifiersAndUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->SetName("Dup");
  auto* b = new TComponent(&owner);
  struct Case {
    const char* name;
    const char* error;  // nullptr: accepted
  };
  // The cases run in order on the same component, and the last one leaves it without a name, which
  // the search for an empty name below depends on.
  const Case cases[] = {
      {"1a", "Component name \"1a\" is not valid"},
      {"a b", "Component name \"a b\" is not valid"},
      {"Поле", "Component name \"Поле\" is not valid"},
      {"a.b", "Component name \"a.b\" is not valid"},
      {"DUP", "A component named DUP already exists"},
      {"dup", "A component named dup already exists"},
      {"_x1", nullptr},
      {"Other", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error) {
      try {
        b->SetName(c.name);
        // Reached only if SetName did not throw, which makes a wrongly accepted name a failure.
        ADD_FAILURE() << "accepted";
      } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
    } else {
      b->SetName(c.name);
      EXPECT_EQ(b->Name(), c.name);
    }
  }
  // The duplicate check leaves out the component being renamed; otherwise changing the case of a
  // name would clash with itself.
  a->SetName("DUP");  // a new case of its own name
  EXPECT_EQ(owner.FindComponent("dup"), a);
  // The second component has no name at this point, and an empty search text must still not find
  // it.
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  // A component without owner checks only the form of its name.
  TComponent loose(nullptr);
  loose.SetName("Dup");
  // Inserting a component whose name is taken fails and leaves it where it was.
  EXPECT_THROW(owner.InsertComponent(&loose), EComponentError);
  EXPECT_EQ(loose.Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 2);
}

TEST_F(ComponentTest, FindComponentWithManyComponentsFollowsRenames) {
  TComponent owner(nullptr);
  for (int i = 0; i < 100; ++i) (new TComponent(&owner))->SetName("Item" + std::to_string(i));
  TComponent* item50 = owner.FindComponent("ITEM50");
  ASSERT_NE(item50, nullptr);
  EXPECT_EQ(item50->Name(), "Item50");
  // A lookup has to follow the rename in both directions: the old name stops matching and the new
  // one starts to, whatever the case.
  item50->SetName("Renamed");
  EXPECT_EQ(owner.FindComponent("item50"), nullptr);
  EXPECT_EQ(owner.FindComponent("renamed"), item50);
  EXPECT_THROW(owner.Components(7)->SetName("RENAMED"), EComponentError);
  delete item50;
  EXPECT_EQ(owner.FindComponent("Renamed"), nullptr);
  auto* late = new TComponent(&owner);
  late->SetName("Late");
  EXPECT_EQ(owner.FindComponent("LATE"), late);
  // Leaving the owner without being destroyed must end the match too, just as deletion does above.
  owner.RemoveComponent(late);
  EXPECT_EQ(owner.FindComponent("Late"), nullptr);
  delete late;
}

TEST_F(ComponentTest, ComponentIndexMovesWithinTheOwner) {
  TComponent owner(nullptr);
  TComponent* c[3];
  for (auto*& p : c) p = new TComponent(&owner);
  EXPECT_EQ(c[2]->ComponentIndex(), 2);
  // Moving the last of {0, 1, 2} to the front gives {2, 0, 1}; the others keep their order.
  c[2]->SetComponentIndex(0);
  EXPECT_EQ(owner.Components(0), c[2]);
  EXPECT_EQ(owner.Components(1), c[0]);
  // An index past the end is cut to the last position, here 2, whereas Components throws for an
  // index out of range.
  c[2]->SetComponentIndex(99);
  EXPECT_EQ(owner.Components(2), c[2]);
  EXPECT_THROW(owner.Components(3), EListError);
  EXPECT_THROW(owner.Components(-1), EListError);
  TComponent loose(nullptr);
  EXPECT_EQ(loose.ComponentIndex(), -1);
}

TEST_F(ComponentTest, OwnersPublishedFieldFollowsItsComponent) {
  TOwnerWithField form(nullptr);
  auto* button = new TLogged(&form);
  EXPECT_EQ(form.Button1, nullptr);
  button->SetName("Button1");
  EXPECT_EQ(form.Button1, button);
  button->SetName("Other");
  EXPECT_EQ(form.Button1, nullptr);
  // The name matches the published field without regard to case.
  button->SetName("button1");
  EXPECT_EQ(form.Button1, button);
  // A component of another class leaves the field alone.
  auto* plain = new TComponent(&form);
  // The name must be given up first, because two components of one owner cannot share it. The
  // plain component then takes it but is no TLogged, so the field stays null.
  button->SetName("");
  plain->SetName("Button1");
  EXPECT_EQ(form.Button1, nullptr);
  plain->SetName("");
  button->SetName("Button1");
  delete button;
  EXPECT_EQ(form.Button1, nullptr);
}

TEST_F(ComponentTest, StateFlagsReachTheOwnedComponents) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  // Setting the flag reaches the components already owned; one that joins later picks it up on
  // joining.
  owner.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  auto* late = new TComponent(&owner);  // joins a designed owner
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  owner.SetAncestor(true);
  EXPECT_TRUE(child->ComponentState().Contains(csAncestor));
  child->IncludeState(csLoading);
  child->Loaded();
  EXPECT_FALSE(child->ComponentState().Contains(csLoading));
  EXPECT_EQ(static_cast<int>(csInline), 9);  // stored ordinals keep the library's numbers
  EXPECT_EQ(GetEnumName(TypeInfo<TComponentStateItem>(), 8), "csFreeNotification");
}

// The module is made on the first call, whatever name is asked for, and kept for the rest of the
// run. Names are compared without regard to case.
TComponent* FindModule(const std::string& name) {
  static TComponent* module = [] {
    auto* m = new TComponent(nullptr);
    m->SetName("MainDM");
    return m;
  }();
  return SameText(name, "maindm") ? module : nullptr;
}

TEST_F(ComponentTest, GlobalComponentsAreFoundThroughRegisteredLookups) {
  EXPECT_EQ(FindGlobalComponent("MainDM"), nullptr);
  RegisterFindGlobalComponentProc(&FindModule);
  // Registering the same function twice counts once: the single unregistration below is enough to
  // end the lookups.
  RegisterFindGlobalComponentProc(&FindModule);
  ASSERT_NE(FindGlobalComponent("MAINDM"), nullptr);
  EXPECT_EQ(FindGlobalComponent("MainDM")->Name(), "MainDM");
  UnregisterFindGlobalComponentProc(&FindModule);
  EXPECT_EQ(FindGlobalComponent("MainDM"), nullptr);
}

TEST_F(ComponentTest, PublishedNameAndTag) {
  TComponent component(nullptr);
  // Property names are matched without regard to case, here and for the tag.
  SetStrProp(&component, "name", "Query1");
  SetOrdProp(&component, "TAG", 42);
  EXPECT_EQ(component.Name(), "Query1");
  EXPECT_EQ(component.Tag(), 42);
  const TPropInfo& name = FindPropInfo(&component, "Name");
  EXPECT_FALSE(name.IsStored(&component));  // form text keeps the name in the header
  EXPECT_EQ(GetPropList(TComponent::StaticClass()).size(), 2u);
  // Writing through the property runs the same check of the name as SetName does.
  EXPECT_THROW(SetStrProp(&component, "Name", "1x"), EComponentError);
}

}  // namespace
}  // namespace qel
