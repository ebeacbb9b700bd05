/*
 * Checks interface queries on counted objects, on components and on companions that answer for a
 * component. Supports searches by IID in the table that a class fills with Implements, and a
 * pointer it hands out carries a reference that the caller gives back. Counted objects free
 * themselves with the last reference, while components ignore counting and live by their owner.
 */
#include "platform/classes/intf.h"

#include <gtest/gtest.h>

#include "platform/classes/component.h"

namespace qel {
namespace {

class IGreeter : public IInterface {
public:
  static constexpr TGUID IID{0xA1A1A1A1, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual std::string Greet() = 0;

protected:
  // Protected, so an object cannot be deleted through the interface; it ends by Release or by its
  // owner.
  ~IGreeter() = default;
};

class ICounter : public IInterface {
public:
  static constexpr TGUID IID{0xA1A1A1A1, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 2}};
  virtual int Next() = 0;

protected:
  ~ICounter() = default;
};

// Counted: lives while someone holds it.
class TCountedGreeter : public TInterfacedObject, public IGreeter {
  QEL_CLASS(TCountedGreeter, TInterfacedObject)
  QEL_INTERFACES

public:
  TCountedGreeter() = default;
  // The static counter lets a test see the destruction after the object itself is gone.
  ~TCountedGreeter() override { ++destroyed; }
  std::string Greet() override { return "counted"; }
  static int destroyed;
};
int TCountedGreeter::destroyed = 0;
QEL_RTTI(TCountedGreeter) {
  c.Implements<IGreeter>();
}

// Uncounted: a component, alive as long as its owner keeps it.
class TGreeterComponent : public TComponent, public IGreeter {
  QEL_CLASS(TGreeterComponent, TComponent)
  QEL_INTERFACES

public:
  explicit TGreeterComponent(TComponent* owner) : TComponent(owner) {}
  std::string Greet() override { return "component"; }
};
QEL_RTTI(TGreeterComponent) {
  c.Implements<IGreeter>();
}

// A companion that answers for what stands behind a component.
class TCounterCompanion : public TInterfacedObject, public ICounter {
  QEL_CLASS(TCounterCompanion, TInterfacedObject)
  QEL_INTERFACES

public:
  TCounterCompanion() = default;
  int Next() override { return ++value; }
  int value = 0;
};
QEL_RTTI(TCounterCompanion) {
  c.Implements<ICounter>();
}

TEST(Interfaces, CountedObjectsLiveWhileHeld) {
  // The counter outlives a single run, so it is reset here.
  TCountedGreeter::destroyed = 0;
  auto* object = new TCountedGreeter;
  EXPECT_TRUE(Supports(object, IGreeter::IID));  // asking does not free it
  EXPECT_EQ(object->RefCount(), 0);
  IGreeter* greeter = nullptr;
  ASSERT_TRUE(Supports(object, &greeter));
  EXPECT_EQ(object->RefCount(), 1);
  EXPECT_EQ(greeter->Greet(), "counted");
  IInterface* unknown = nullptr;
  // Asking one interface for another reaches the same object and the same count, which goes from 1
  // to 2.
  ASSERT_TRUE(Supports(greeter, IInterface::IID, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(object->RefCount(), 2);
  ReleaseAndNil(unknown);
  EXPECT_EQ(TCountedGreeter::destroyed, 0);
  // The last reference goes from 1 to 0 and the object deletes itself, so it must not be touched
  // after this.
  ReleaseAndNil(greeter);
  EXPECT_EQ(TCountedGreeter::destroyed, 1);
}

TEST(Interfaces, UncountedComponentsAnswerMinusOne) {
  TComponent owner(nullptr);
  auto* component = new TGreeterComponent(&owner);
  IGreeter* greeter = nullptr;
  ASSERT_TRUE(Supports(component, &greeter));
  EXPECT_EQ(greeter->Greet(), "component");
  // -1 means that no count is kept, so the greeter taken above needs no release.
  EXPECT_EQ(greeter->AddRef(), -1);
  EXPECT_EQ(greeter->Release(), -1);
  EXPECT_EQ(ComponentOfInterface(greeter), component);
  EXPECT_TRUE(component->IsImplementorOf(greeter));
  EXPECT_FALSE(owner.IsImplementorOf(greeter));
  ICounter* counter = nullptr;
  EXPECT_FALSE(Supports(component, &counter));
  // A refused query leaves the pointer null.
  EXPECT_EQ(counter, nullptr);
  EXPECT_FALSE(Supports(static_cast<TObject*>(nullptr), IGreeter::IID));
  EXPECT_FALSE(Supports(static_cast<IInterface*>(nullptr), IGreeter::IID));
  TObject plain;
  EXPECT_FALSE(Supports(&plain, IInterface::IID));
}

TEST(Interfaces, ACompanionAnswersForItsComponent) {
  TComponent component(nullptr);
  auto* companion = new TCounterCompanion;
  // Held by hand so that releasing counter below cannot bring the count to zero and free the
  // companion while the component still refers to it.
  companion->AddRef();
  component.SetVCLComObject(static_cast<ICounter*>(companion));
  ICounter* counter = nullptr;
  ASSERT_TRUE(Supports(&component, &counter));
  EXPECT_EQ(counter->Next(), 1);
  ReleaseAndNil(counter);
  // The component's own table still comes first.
  IInterfaceComponentReference* reference = nullptr;
  ASSERT_TRUE(Supports(&component, &reference));
  EXPECT_EQ(reference->GetComponent(), &component);
  // Detached before the last release, so the component never points at a freed companion.
  component.SetVCLComObject(nullptr);
  EXPECT_FALSE(Supports(&component, ICounter::IID));
  companion->Release();
}

TEST(Interfaces, ReferenceInterfaceLinksTheComponentBehind) {
  TComponent holder(nullptr);
  auto* target = new TGreeterComponent(nullptr);
  IGreeter* greeter = nullptr;
  ASSERT_TRUE(Supports(target, &greeter));
  // The link goes to the component found behind the interface, and opRemove undoes it.
  EXPECT_TRUE(holder.ReferenceInterface(greeter, opInsert));
  EXPECT_TRUE(holder.IsFreeNotifyLinked(target));
  EXPECT_TRUE(holder.ReferenceInterface(greeter, opRemove));
  EXPECT_FALSE(holder.IsFreeNotifyLinked(target));
  auto* counted = new TCounterCompanion;
  counted->AddRef();
  // No component stands behind this object, so there is nothing to link and the answer is false.
  EXPECT_FALSE(holder.ReferenceInterface(static_cast<ICounter*>(counted), opInsert));
  counted->Release();
  // Made without an owner, so the test has to free it.
  delete target;
}

}  // namespace
}  // namespace qel
