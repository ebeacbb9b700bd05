/*
 * Checks what the class system knows about objects at run time: their class references, creation
 * from those references, classes found by name, and the set of live objects that lets a pointer
 * travel as an integer, a Variant or a method text and be verified on return. The small classes
 * declared first differ in their constructors (plain, owner, collection, abstract), so the
 * creation tests meet each constructor kind. Tests that count live objects compare with a reading
 * taken at their start, since other objects may exist already.
 */
#include "platform/classes/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/streams.h"

namespace qel {
namespace {

class TFigure : public TPersistent {
  QEL_CLASS(TFigure, TPersistent)

public:
  TFigure() = default;
  int sides = 0;
};
QEL_RTTI(TFigure) {}

// Sets sides in the constructor and the flag in AfterConstruction, so a test can tell that
// creation through the class reference ran both steps.
class TFigureSquare : public TFigure {
  QEL_CLASS(TFigureSquare, TFigure)

public:
  TFigureSquare() { sides = 4; }
  void AfterConstruction() override { constructed = true; }
  bool constructed = false;
};
QEL_RTTI(TFigureSquare) {}

class TWidget : public TComponent {
  QEL_CLASS(TWidget, TComponent)

public:
  explicit TWidget(TComponent* owner) : TComponent(owner) {}
  void Poke(TObject*) {}
};
QEL_RTTI(TWidget) {
  // Publishing the name lets MethodAddress("Poke") find the code; the method test reaches Poke
  // this way as well as through MethodOf.
  c.Method<&TWidget::Poke>("Poke");
}

class TRow : public TCollectionItem {
  QEL_CLASS(TRow, TCollectionItem)

public:
  explicit TRow(TCollection* collection) : TCollectionItem(collection) {}
};
QEL_RTTI(TRow) {}

// Takes an owner just as TWidget does, but the pure virtual method means no instance can be made.
// Its constructor kind is therefore None, and CreateComponent has to refuse it.
class TAbstractThing : public TComponent {
  QEL_CLASS(TAbstractThing, TComponent)

public:
  explicit TAbstractThing(TComponent* owner) : TComponent(owner) {}
  virtual void Must() = 0;
};
QEL_RTTI(TAbstractThing) {}

TEST(Object, ClassReferences) {
  TFigureSquare square;
  TClass cls = square.ClassType();
  EXPECT_EQ(cls, TFigureSquare::StaticClass());
  EXPECT_EQ(square.ClassName(), "TFigureSquare");
  // ClassNameIs ignores letter case and looks at the object's own class only: the parent's name
  // gives false, whereas InheritsFrom climbs through the ancestors.
  EXPECT_TRUE(square.ClassNameIs("tfiguresquare"));
  EXPECT_FALSE(square.ClassNameIs("TFigure"));
  EXPECT_EQ(square.ClassParent(), TFigure::StaticClass());
  EXPECT_TRUE(square.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(square.InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(square.InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(square.InheritsFrom(nullptr));
  EXPECT_TRUE(square.Is<TFigure>());
  EXPECT_EQ(square.InstanceSize(), sizeof(TFigureSquare));
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
  EXPECT_EQ(cls->Kind(), tkClass);
  // Through a base pointer, the class is the object's own.
  TFigure* shape = &square;
  EXPECT_EQ(shape->ClassType(), TFigureSquare::StaticClass());
}

TEST(Object, ClassRegistryByName) {
  RegisterClasses({TFigureSquare::StaticClass(), TWidget::StaticClass()});
  EXPECT_EQ(GetClass("tfiguresquare"), TFigureSquare::StaticClass());
  // Ancestors come along, up to TPersistent.
  EXPECT_EQ(GetClass("TFigure"), TFigure::StaticClass());
  EXPECT_EQ(GetClass("TPersistent"), TPersistent::StaticClass());
  // GetClass answers an unregistered name with null; FindClass throws for it.
  EXPECT_EQ(GetClass("TObject"), nullptr);
  EXPECT_EQ(FindClass("TWIDGET"), TWidget::StaticClass());
  try {
    FindClass("TNoSuch");
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class \"TNoSuch\" not found");
  }
  RegisterClass(TFigureSquare::StaticClass());  // again: nothing changes
  RegisterClassAlias(TWidget::StaticClass(), "TGadget");
  EXPECT_EQ(GetClass("TGadget"), TWidget::StaticClass());
  // A name in use cannot be given to a second class: TGadget already stands for TWidget.
  // Registering the same class under its own name twice, as above, is no conflict.
  EXPECT_THROW(RegisterClassAlias(TFigureSquare::StaticClass(), "TGadget"), EFilerError);
  // Unregistering a class takes its aliases with it, so TGadget disappears together with TWidget.
  UnRegisterClass(TWidget::StaticClass());
  EXPECT_EQ(GetClass("TWidget"), nullptr);
  EXPECT_EQ(GetClass("TGadget"), nullptr);
}

TEST(Object, CreationThroughTheClassReference) {
  // The caller owns what CreateInstance returns, hence the delete below.
  TObject* plain = TFigureSquare::StaticClass()->CreateInstance();
  ASSERT_TRUE(plain->Is<TFigureSquare>());
  EXPECT_TRUE(static_cast<TFigureSquare*>(plain)->constructed);  // AfterConstruction ran
  EXPECT_EQ(static_cast<TFigureSquare*>(plain)->sides, 4);
  delete plain;

  TComponent owner(nullptr);
  TComponent* widget = CreateComponent(TWidget::StaticClass(), &owner);
  EXPECT_EQ(widget->ClassType(), TWidget::StaticClass());
  EXPECT_EQ(widget->Owner(), &owner);

  TCollection rows(TRow::StaticClass());
  // The collection is handed to the item's constructor. rows.Add() gets the same result from the
  // item class that rows was built with.
  TCollectionItem* row = CreateCollectionItem(TRow::StaticClass(), &rows);
  EXPECT_EQ(row->Collection(), &rows);
  EXPECT_EQ(rows.Add()->ClassType(), TRow::StaticClass());

  EXPECT_EQ(TWidget::StaticClass()->ConstructorKind(), TConstructorKind::Owner);
  EXPECT_EQ(TRow::StaticClass()->ConstructorKind(), TConstructorKind::Collection);
  EXPECT_EQ(TFigureSquare::StaticClass()->ConstructorKind(), TConstructorKind::Plain);
  EXPECT_EQ(TAbstractThing::StaticClass()->ConstructorKind(), TConstructorKind::None);
  // Refused in turn: a class that cannot be constructed, a class whose constructor takes no owner,
  // and a null class reference. The two collection checks after them refuse TWidget, whose
  // constructor wants an owner and not a collection.
  EXPECT_THROW(CreateComponent(TAbstractThing::StaticClass(), &owner), EInvalidOperation);
  EXPECT_THROW(CreateComponent(TFigureSquare::StaticClass(), &owner), EInvalidOperation);
  EXPECT_THROW(CreateComponent(nullptr, &owner), EInvalidOperation);
  EXPECT_THROW(CreateCollectionItem(TWidget::StaticClass(), &rows), EInvalidOperation);
  EXPECT_THROW(TCollection(TWidget::StaticClass()), EInvalidOperation);
}

TEST(Object, LiveObjectsComeBackFromBitsOnlyWhileAlive) {
  auto* object = new TFigureSquare;
  // The integer may outlive the object, because turning it back asks the set of live objects first
  // instead of trusting the address.
  Int64 bits = ObjectToBits(object);
  EXPECT_EQ(BitsToObject(bits), object);
  EXPECT_EQ(VariantToObject(ObjectToVariant(object)), object);
  EXPECT_EQ(ObjectToVariant(object).VarType(), varInt64);
  EXPECT_TRUE(IsLiveObject(object));
  delete object;
  // From here the bits belong to a freed object: the plain conversions give null, the Checked ones
  // throw.
  EXPECT_EQ(BitsToObject(bits), nullptr);
  EXPECT_FALSE(IsLiveObject(object));
  EXPECT_THROW(BitsToObjectChecked(bits), EInvalidPointer);
  EXPECT_THROW(VariantToObjectChecked(Variant(bits)), EInvalidPointer);
  EXPECT_EQ(VariantToObject(Variant(bits)), nullptr) << "a freed object's reference";

  TFigureSquare alive;
  Variant held = ObjectToVariant(&alive);
  EXPECT_EQ(VariantToObject(Variant::ByRef(&held)), &alive) << "read through a reference";

  Int64 inside = ObjectToBits(&alive) + 8;  // an address inside an object is no object
  EXPECT_EQ(BitsToObject(inside), nullptr);
  EXPECT_EQ(BitsToObject(12345), nullptr);
  // Zero means "no object" and not "a bad object", so even the Checked form returns null without
  // throwing. Variants that are empty, null or plain text give null in the same way.
  EXPECT_EQ(BitsToObjectChecked(0), nullptr);
  EXPECT_EQ(VariantToObject(Variant()), nullptr);
  EXPECT_EQ(VariantToObject(Variant::Null()), nullptr);
  EXPECT_EQ(VariantToObject(Variant("text")), nullptr);
  EXPECT_EQ(VariantToObject(ObjectToVariant(nullptr)), nullptr);
}

TEST(Object, ObjectsLookedUpByTurnsComeBackOnlyWhileAlive) {
  // More objects than the look-ups remember, so that they share places.
  std::vector<std::unique_ptr<TFigureSquare>> objects;
  std::vector<Int64> bits;
  // With more than twice as many objects as places, some place must serve at least three of them.
  // A remembered answer is thus usable only if it belongs to the very bits asked for.
  for (std::size_t i = 0; i < 2 * detail::kRecentLivePlaces + 300; ++i) {
    objects.push_back(std::make_unique<TFigureSquare>());
    bits.push_back(ObjectToBits(objects.back().get()));
  }
  // The second round meets places already filled by other objects in the first.
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < objects.size(); ++i)
      EXPECT_EQ(BitsToObject(bits[i]), objects[i].get());
  // Frees the objects with even indices. The rounds above may have left them remembered, and such
  // a memory must not bring them back.
  for (std::size_t i = 0; i < objects.size(); i += 2) objects[i].reset();
  for (std::size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(BitsToObject(bits[i]), i % 2 ? objects[i].get() : nullptr) << i;
}

TEST(Object, ManyObjectsStayKnownWhileOthersAreFreedInAnyOrder) {
  // Enough objects to make the set of live objects grow several times, freed
  // in an order that leaves holes among the entries that remain.
  const std::size_t before = LiveObjectCount();
  std::vector<std::unique_ptr<TFigureSquare>> objects;
  for (int i = 0; i < 20000; ++i) objects.push_back(std::make_unique<TFigureSquare>());
  EXPECT_EQ(LiveObjectCount(), before + objects.size());
  // Frees the indices 0, 3, 6 and so on, 6667 of the 20000.
  for (std::size_t i = 0; i < objects.size(); i += 3) objects[i].reset();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]) {
      ASSERT_TRUE(IsLiveObject(objects[i].get())) << i;
    }
  }
  // Frees the rest from the back. The condition compares before it decrements, so the unsigned
  // index runs from 19999 to 0 and the loop ends without using a wrapped value.
  for (std::size_t i = objects.size(); i-- > 0;) {
    if (!objects[i]) continue;
    // Kept to ask the live set about this address once the object is gone.
    const TObject* object = objects[i].get();
    objects[i].reset();
    ASSERT_FALSE(IsLiveObject(object)) << i;
    // A full scan after each deletion would take quadratic time, so it happens only at indices
    // such as 19001 and 16001. Multiples of 3 such as 18000 + 3 never matter here, since they were
    // freed before and skipped above.
    if (i % 1000 != 1) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (objects[j]) {
        ASSERT_TRUE(IsLiveObject(objects[j].get())) << j;
      }
    }
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(Object, AnObjectBeingDestroyedIsNoLongerLive) {
  // Asks for the object's bits at the moment it is told of the removal, that is, while the
  // destruction is still under way.
  struct TWatcher : TComponent {
    using TComponent::TComponent;
    Int64 bits = 0;
    // Starts as a non-null value, so the null expected at the end proves both that the
    // notification came and that the look-up found nothing.
    TObject* seen = reinterpret_cast<TObject*>(1);
    void Notification(TComponent* component, TOperation operation) override {
      TComponent::Notification(component, operation);
      if (operation == opRemove) seen = BitsToObject(bits);
    }
  };
  TWatcher watcher(nullptr);
  auto* doomed = new TComponent(nullptr);
  watcher.bits = ObjectToBits(doomed);
  // Without this request watcher would have no tie to doomed, as neither owns the other.
  doomed->FreeNotification(&watcher);
  delete doomed;
  EXPECT_EQ(watcher.seen, nullptr);
}

TEST(Object, MethodsTravelAsSixteenByteTexts) {
  TWidget widget(nullptr);
  TMethod method = MethodOf<&TWidget::Poke>(&widget);
  Variant value = MethodToVariant(method);
  EXPECT_EQ(value.VarType(), varString);
  EXPECT_EQ(value.AsString().size(), 16u);
  EXPECT_EQ(VariantToMethod(value), method);
  // A published method's code, found by name, is known as well.
  TMethod published{widget.MethodAddress("Poke"), &widget};
  EXPECT_EQ(VariantToMethod(MethodToVariant(published)), published);
  EXPECT_EQ(VariantToMethod(MethodToVariant(TMethod{})), TMethod{});
  // An empty Variant reads as the empty method, not as an error.
  EXPECT_EQ(VariantToMethod(Variant()), TMethod{});

  // Invented code or a freed object is refused.
  TMethod forged{reinterpret_cast<void*>(0x1234), &widget};
  // Each half is checked by itself: here the object is alive but the code is unknown, next the
  // code is known but the object is gone. The last text is not 16 bytes long.
  EXPECT_THROW(VariantToMethod(MethodToVariant(forged)), EInvalidCast);
  auto* gone = new TWidget(nullptr);
  Variant stale = MethodToVariant(MethodOf<&TWidget::Poke>(gone));
  delete gone;
  EXPECT_THROW(VariantToMethod(stale), EInvalidCast);
  EXPECT_THROW(VariantToMethod(Variant("short")), EInvalidCast);
}

TEST(Object, DeletingTwiceWhileBeingDestroyedIsHarmless) {
  struct TSelfDeleting : TObject {
    int beforeCalls = 0;
    void BeforeDestruction() override {
      ++beforeCalls;
      delete this;  // ignored: already on its way out
    }
  };
  std::size_t before = LiveObjectCount();
  auto* object = new TSelfDeleting;
  object->Free();
  // An unchanged count shows that the nested delete did not take the object out of the live set a
  // second time.
  EXPECT_EQ(LiveObjectCount(), before);
  TObject* none = nullptr;
  // A null pointer is accepted and nothing happens; a real one is freed and the variable set to
  // null.
  FreeAndNil(none);
  auto* other = new TFigureSquare;
  FreeAndNil(other);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
}  // namespace qel
