/*
 * Exercises the error-text, class-check and interface-query routines of qelsys against small
 * helper classes. Two test interfaces mark who answered: ISysServiceA comes from an object's own
 * interface table, ISysServiceB from a companion set with SetVCLComObject, so the number from
 * Answer tells which route a query took. The tests go from formatting, through checks that raise
 * the formatted texts, to searches up owner and parent chains, and end with reference counts and
 * freeing. Each test builds its own objects and shares no state with the others.
 */
#include "core/qelsys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/lists.h"

namespace qel {
namespace {

class ISysServiceA : public IInterface {
public:
  static constexpr TGUID IID{0x5B0C1D10, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
  virtual int Answer() = 0;

protected:
  // Protected, so outside code cannot delete an object through an interface pointer; it must go
  // through Release or the concrete class.
  ~ISysServiceA() = default;
};

// No class here registers this interface in its table, so a component can give it out only through
// its companion.
class ISysServiceB : public IInterface {
public:
  static constexpr TGUID IID{0x5B0C1D10, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
  virtual int Answer() = 0;

protected:
  ~ISysServiceB() = default;
};

// A component that implements ISysServiceA itself.
class TServiceComponent : public TComponent, public ISysServiceA {
  QEL_CLASS(TServiceComponent, TComponent)
  QEL_INTERFACES

public:
  explicit TServiceComponent(TComponent* owner) : TComponent(owner) {}
  int Answer() override { return 1; }
};

QEL_RTTI(TServiceComponent) {
  c.Implements<ISysServiceA>();
}

// A component whose parent is not its owner.
class TChild : public TComponent {
  QEL_CLASS(TChild, TComponent)

public:
  explicit TChild(TComponent* owner) : TComponent(owner) {}
  // Set by hand in the tests. It is not owned and nothing clears it, so the parent must outlive
  // every walk that reads it.
  TComponent* parent = nullptr;
  TComponent* GetParentComponent() const override { return parent; }
  bool HasParent() const override { return parent != nullptr; }
};

QEL_RTTI(TChild) {}

// Holds an owner found with CachedOwnerOfClass and forgets it when it goes.
class TCacheHolder : public TComponent {
  QEL_CLASS(TCacheHolder, TComponent)

public:
  explicit TCacheHolder(TComponent* owner) : TComponent(owner) {}
  TComponent* cache = nullptr;
  // Compares the departing component with the cached one, so removals of other components leave
  // the cache alone.
  void Notification(TComponent* component, TOperation operation) override {
    inherited::Notification(component, operation);
    if (operation == opRemove && component == cache) cache = nullptr;
  }
};

QEL_RTTI(TCacheHolder) {}

// A companion standing behind a component: answers ISysServiceB, or claims to
// answer anything with a nil reference.
class TCompanion : public IInterface {
public:
  bool nilAnswer = false;
  // Only counts: reaching zero frees nothing, so a companion can live on the stack and a test can
  // check that refs came back to 0.
  int refs = 0;
  // Gives the companion an ISysServiceB to hand out. Queries and counting are forwarded to the
  // outer object, so both pointers share one count.
  struct B : ISysServiceB {
    TCompanion* self;
    explicit B(TCompanion* s) : self(s) {}
    std::int32_t QueryInterface(const TGUID& iid, void** out) override { return self->QueryInterface(iid, out); }
    std::int32_t AddRef() override { return self->AddRef(); }
    std::int32_t Release() override { return self->Release(); }
    int Answer() override { return 2; }
  } b{this};

  // Clears the out pointer first, so no old value survives a miss. With nilAnswer set it reports
  // S_OK without a reference, which a caller must not take for success. A real answer adds one
  // reference that the caller has to release.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    *out = nullptr;
    if (nilAnswer) return S_OK;
    if (iid == ISysServiceB::IID) {
      *out = static_cast<ISysServiceB*>(&b);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return ++refs; }
  std::int32_t Release() override { return --refs; }
};

// A counted object that records its end.
class TCounted : public TInterfacedObject, public ISysServiceA {
  QEL_CLASS(TCounted, TInterfacedObject)
  QEL_INTERFACES

public:
  // The flag belongs to the test and must outlive the object, because the destructor writes
  // through this pointer.
  explicit TCounted(bool* freed) : freed_(freed) {}
  ~TCounted() override { *freed_ = true; }
  int Answer() override { return 3; }

private:
  bool* freed_;
};

QEL_RTTI(TCounted) {
  c.Implements<ISysServiceA>();
}

// ---- Error texts ------------------------------------------------------------------------------

TEST(FormatErrorArgsTest, EachKindAddsItsText) {
  TComponent named(nullptr);
  named.SetName("Button1");
  TList unnamed;
  int somewhere = 0;
  struct Case {
    TVarRec arg;
    std::string text;
  };
  // Booleans bring two dots where the other kinds bring three. Kinds with an empty expected text,
  // such as an untyped pointer or a 64-bit integer, add nothing at all, not even the dots. An
  // object that is not a component has no name, so its text ends at the dot.
  const std::vector<Case> cases = {
      {42, " ... 42"},
      {-7, " ... -7"},
      {3u, " ... 3"},
      {true, " .. True"},
      {false, " .. False"},
      {'x', " ... 'x'"},
      {1.5, " ... 1.5"},
      {"CheckNil", " ... \"CheckNil\""},
      {std::string("Поле"), " ... \"Поле\""},
      {nullptr, " ... nil"},
      {static_cast<void*>(&somewhere), ""},
      {static_cast<TComponent*>(nullptr), " ... nil"},
      {&named, " ... TComponent.Button1"},
      {&unnamed, " ... TList."},
      {TComponent::StaticClass(), " ... TComponent"},
      {Variant(7), " ... 7"},
      {Variant("v"), " ... v"},
      {std::int64_t{5}, ""},
      {std::u16string(u"w"), ""},
      {Currency::FromInt(1), ""},
      {static_cast<IInterface*>(&named), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatErrorArgs({c.arg}), c.text) << c.text;
}

TEST(FormatErrorArgsTest, ElementsAreJoinedInOrder) {
  // The dots belong to each element and not to the gap between two, which is why the result starts
  // with them.
  EXPECT_EQ(FormatErrorArgs({"a", 1, true}), " ... \"a\" ... 1 .. True");
  EXPECT_EQ(FormatErrorArgs(std::span<const TVarRec>()), "");
}

TEST(RaiseQELErrorTest, RaisesTheFormattedText) {
  try {
    RaiseQELError({"not found", 3});
    FAIL();
  } catch (const TQELError& e) {
    EXPECT_EQ(e.Message(), " ... \"not found\" ... 3");
    EXPECT_STREQ(e.ClassName(), "TQELError");
    EXPECT_TRUE(e.InheritsFrom("Exception"));
  }
}

// ---- Checks -------------------------------------------------------------------------------------

std::string MessageOf(const std::function<void()>& action) {
  // Turns a raised TQELError into its message, so one comparison covers both the raise and the
  // text. Other exceptions pass through and fail the test.
  try {
    action();
  } catch (const TQELError& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(ChecksTest, FailuresRaiseTheExactTexts) {
  TComponent button(nullptr);
  button.SetName("Button1");
  EXPECT_EQ(MessageOf([] { CheckNil(static_cast<TObject*>(nullptr)); }),
            " ... \"CheckNil\" ... \"Slf = nil\"");
  EXPECT_EQ(MessageOf([] { CheckClass(nullptr, TList::StaticClass()); }),
            " ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TList");
  EXPECT_EQ(MessageOf([&] { CheckClass(&button, TList::StaticClass()); }),
            " ... \"CheckClass\" ... TComponent.Button1 ... \"is not\" ... TList");
  // For a wrong class this check reports itself as "CheckClass" too, so the message does not tell
  // the two apart; they differ only on nil.
  EXPECT_EQ(MessageOf([&] { CheckClassOrNil(&button, TList::StaticClass()); }),
            " ... \"CheckClass\" ... TComponent.Button1 ... \"is not\" ... TList");
}

TEST(ChecksTest, PassingChecksAnswerTheObject) {
  TServiceComponent service(nullptr);
  EXPECT_EQ(CheckNil(&service), &service);
  EXPECT_EQ(CheckClass(&service, TComponent::StaticClass()), &service);
  TServiceComponent* typed = CheckClass<TServiceComponent>(&service);
  EXPECT_EQ(typed, &service);
  EXPECT_EQ(CheckClassOrNil(nullptr, TComponent::StaticClass()), nullptr);
  EXPECT_EQ(CheckClassOrNil<TComponent>(&service), &service);
}

TEST(ChecksTest, ClassTestsNeverRaise) {
  TServiceComponent service(nullptr);
  TList list;
  EXPECT_TRUE(IsClassOf(&service, TComponent::StaticClass()));
  EXPECT_FALSE(IsClassOf(&service, nullptr));
  EXPECT_FALSE(IsClassOf(nullptr, TComponent::StaticClass()));
  EXPECT_FALSE(IsClassOf(&list, TComponent::StaticClass()));
  EXPECT_EQ(ClassOrNil(nullptr, TComponent::StaticClass()), nullptr);
  EXPECT_EQ(ClassOrNil(&list, TComponent::StaticClass()), nullptr);
  EXPECT_EQ(ClassOrNil<TComponent>(&service), &service);

  // Starts non-null to show that a failed try overwrites the variable with nil.
  TObject* found = &list;
  EXPECT_FALSE(TryClassOf(&list, TComponent::StaticClass(), found));
  EXPECT_EQ(found, nullptr);
  TComponent* typed = nullptr;
  EXPECT_TRUE(TryClassOf(&service, typed));
  EXPECT_EQ(typed, &service);
}

// ---- Interface queries --------------------------------------------------------------------------

TEST(GetIntfTest, OwnTableFirstThenTheCompanion) {
  TServiceComponent service(nullptr);
  TCompanion companion;
  service.SetVCLComObject(&companion);

  ISysServiceA* a = nullptr;
  ASSERT_TRUE(GetIntf(&service, &a));
  EXPECT_EQ(a->Answer(), 1);

  ISysServiceB* b = nullptr;
  ASSERT_TRUE(GetIntf(&service, &b));
  EXPECT_EQ(b->Answer(), 2);
  b->Release();
  // Zero also shows that the query for ISysServiceA, whose pointer is not released here, put no
  // reference on the companion.
  EXPECT_EQ(companion.refs, 0);

  // The companion is not asked by the object-only query.
  b = reinterpret_cast<ISysServiceB*>(&service);
  EXPECT_FALSE(GetObjIntf(&service, &b));
  EXPECT_EQ(b, nullptr);
}

TEST(GetIntfTest, ACompanionAnsweringNilIsNoAnswer) {
  TComponent plain(nullptr);
  TCompanion companion;
  companion.nilAnswer = true;
  plain.SetVCLComObject(&companion);
  ISysServiceB* b = reinterpret_cast<ISysServiceB*>(&plain);
  // S_OK is not enough for GetIntf: it also wants a non-nil pointer. b was preset to a non-null
  // value, so the nil below comes from the call.
  EXPECT_FALSE(GetIntf(&plain, &b));
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(GetIntf(nullptr, ISysServiceB::IID, nullptr));
}

TEST(GetIntfTest, OwnerChainsIncludeOrSkipTheComponent) {
  // The owner is declared first because locals are destroyed in reverse order: middle leaves top's
  // list before top frees what it owns. The other way round, top would delete an object on the
  // stack.
  TServiceComponent top(nullptr);
  TServiceComponent middle(&top);
  TComponent* leaf = new TComponent(&middle);
  void* found = nullptr;

  // OwnerGetIntf starts at the component itself, OwnersGetIntf above it.
  EXPECT_TRUE(OwnerGetIntf(&middle, ISysServiceA::IID, &found));
  // The result points at the interface part of the object, which lies at another address than the
  // object itself, hence the cast before comparing.
  EXPECT_EQ(found, static_cast<ISysServiceA*>(&middle));
  EXPECT_TRUE(OwnersGetIntf(&middle, ISysServiceA::IID, &found));
  EXPECT_EQ(found, static_cast<ISysServiceA*>(&top));
  EXPECT_FALSE(OwnersGetIntf(&top, ISysServiceA::IID, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(OwnerGetIntf(leaf, ISysServiceA::IID, &found));
  EXPECT_EQ(found, static_cast<ISysServiceA*>(&middle));

  // OwnerGetIntf reads own tables only; OwnersGetIntf asks companions too.
  TComponent root(nullptr);
  TComponent* below = new TComponent(&root);
  TCompanion companion;
  root.SetVCLComObject(&companion);
  EXPECT_FALSE(OwnerGetIntf(below, ISysServiceB::IID, &found));
  EXPECT_TRUE(OwnersGetIntf(below, ISysServiceB::IID, &found));
  // Gives back the reference the companion counted; the casts through void* work because the
  // stored pointer is an interface pointer.
  static_cast<IInterface*>(found)->Release();
}

TEST(GetIntfTest, ParentChains) {
  TComponent form(nullptr);
  TServiceComponent panel(nullptr);
  TChild* child = new TChild(&form);  // owned by the form, placed on the panel
  child->parent = &panel;
  void* found = nullptr;
  // The parent walk reaches the panel, while the owner walk from the same child ends at the form,
  // which lacks the interface.
  EXPECT_TRUE(SelfOrParentsGetIntf(child, ISysServiceA::IID, &found));
  EXPECT_FALSE(OwnerGetIntf(child, ISysServiceA::IID, &found));

  // The owner, then the owner's parents.
  TChild* owner = new TChild(nullptr);
  owner->parent = &panel;
  TComponent* owned = new TComponent(owner);
  EXPECT_TRUE(OwnerParentsGetIntf(owned, ISysServiceA::IID, &found));
  TComponent* result = nullptr;
  EXPECT_TRUE(OwnerParentsOfClass(owned, TServiceComponent::StaticClass(), result));
  EXPECT_EQ(result, &panel);
  // This component has no owner, so the test frees it, and owned goes with it.
  delete owner;
}

TEST(OwnersOfClassTest, FindsOwnersAboveTheComponentOnly) {
  TServiceComponent top(nullptr);
  TServiceComponent* middle = new TServiceComponent(&top);
  TComponent* leaf = new TComponent(middle);
  TComponent* found = nullptr;
  EXPECT_TRUE(OwnersOfClass(leaf, TServiceComponent::StaticClass(), found));
  EXPECT_EQ(found, middle);
  found = leaf;
  // top is itself of the class, but the search starts at its owner, and it has none.
  EXPECT_FALSE(OwnersOfClass(&top, TServiceComponent::StaticClass(), found));
  EXPECT_EQ(found, leaf);  // set only when one is found
}

TEST(OwnersOfClassTest, CacheIsClearedWhenTheOwnerGoes) {
  TComponent* module = new TServiceComponent(nullptr);
  TComponent* frame = new TComponent(module);
  auto* holder = new TCacheHolder(frame);
  EXPECT_TRUE(CachedOwnerOfClass(holder, TServiceComponent::StaticClass(), holder->cache));
  EXPECT_EQ(holder->cache, module);
  // Otherwise deleting the module would free the frame and the holder with it. Once outside the
  // tree, the holder hears of the module's end only through the free-notification link made by the
  // cached search.
  frame->RemoveComponent(holder);  // the holder outlives the module
  delete module;
  EXPECT_EQ(holder->cache, nullptr);
  EXPECT_FALSE(CachedOwnerOfClass(holder, TServiceComponent::StaticClass(), holder->cache));
  delete holder;
}

TEST(OwnersOfClassTest, CachedSearchRunsOnlyWhileTheCacheIsNil) {
  TServiceComponent module(nullptr);
  TCacheHolder* holder = new TCacheHolder(&module);
  TComponent other(nullptr);
  holder->cache = &other;  // a remembered answer stays
  // other is a plain TComponent and not a TServiceComponent, so the true answer shows that a
  // remembered pointer is not checked against the class again.
  EXPECT_TRUE(CachedOwnerOfClass(holder, TServiceComponent::StaticClass(), holder->cache));
  EXPECT_EQ(holder->cache, &other);
  holder->cache = nullptr;
  EXPECT_TRUE(CachedOwnerOfClass(holder, TServiceComponent::StaticClass(), holder->cache));
  EXPECT_EQ(holder->cache, &module);
  EXPECT_TRUE(module.IsFreeNotifyLinked(holder));
}

TEST(SupportsIntfTest, TheInterfaceIsHeldDuringTheCall) {
  bool freed = false;
  auto* counted = new TCounted(&freed);
  ISysServiceA* a = nullptr;
  ASSERT_TRUE(GetObjIntf(counted, &a));  // count 1
  ISysServiceA* again = nullptr;
  EXPECT_TRUE(SupportsIntf(a, &again));  // count 2
  EXPECT_TRUE(HasIntf(a, ISysServiceA::IID));
  EXPECT_FALSE(HasIntf(a, ISysServiceB::IID));
  EXPECT_TRUE(QueryIntf(a, ISysServiceA::IID, nullptr));
  // HasIntf and QueryIntf with a nil out pointer left no reference behind: the two counted are
  // those held by a and again.
  EXPECT_EQ(counted->RefCount(), 2);
  again->Release();
  EXPECT_FALSE(freed);
  // The last reference goes from 1 to 0 and the object frees itself, so neither a nor counted may
  // be used after this.
  a->Release();
  EXPECT_TRUE(freed);
  EXPECT_FALSE(SupportsIntf(nullptr, ISysServiceA::IID, nullptr));
}

TEST(SupportsIntfTest, ComponentIntfGoesThroughIUnknown) {
  TServiceComponent service(nullptr);
  TCompanion companion;
  service.SetVCLComObject(&companion);
  void* found = nullptr;
  EXPECT_TRUE(GetComponentIntf(&service, ISysServiceA::IID, &found));
  // IUnknown of a component is its QueryInterface, which asks the companion.
  EXPECT_TRUE(GetComponentIntf(&service, ISysServiceB::IID, &found));
  static_cast<IInterface*>(found)->Release();
  TList list;  // no IUnknown in its table
  EXPECT_FALSE(GetComponentIntf(&list, ISysServiceA::IID, &found));
  EXPECT_TRUE(ObjHasIntf(&service, ISysServiceA::IID));
  // Reads the object's own table only, so it misses the interface that GetComponentIntf just got
  // from the companion.
  EXPECT_FALSE(ObjHasIntf(&service, ISysServiceB::IID));
}

TEST(FreeIntfComponentTest, FreesTheComponentBehindTheInterface) {
  TComponent owner(nullptr);
  auto* service = new TServiceComponent(&owner);
  // The object contains IInterface twice, through TComponent and through ISysServiceA; the cast
  // names one of them and avoids an ambiguous conversion.
  IInterface* intf = static_cast<ISysServiceA*>(service);
  FreeIntfComponent(intf);
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  FreeIntfComponent(intf);  // nil: nothing

  bool freed = false;
  auto* counted = new TCounted(&freed);
  ISysServiceA* a = nullptr;
  ASSERT_TRUE(GetObjIntf(counted, &a));
  IInterface* held = a;
  // TCounted is not a component, so the call raises before freeing anything, and held keeps its
  // value.
  EXPECT_THROW(FreeIntfComponent(held), EIntfCastError);
  EXPECT_EQ(held, a);
  a->Release();
  EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace qel
