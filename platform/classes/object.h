// TObject and class references: every object of the class library knows its
// class through a TClass, a pointer to one constant record per class with the
// class name, the parent class, the instance size and a factory, so that
// objects can be created from a class found by name (form text, scripts).
// Every live TObject is known to a registry, so that object references that
// come back from a script as plain 64-bit numbers are checked before use.
//
// Declaring a class takes one line in the class body and one block in its .cpp:
//
//   class TMyThing : public TComponent {
//     QEL_CLASS(TMyThing, TComponent)
//   public:
//     explicit TMyThing(TComponent* owner);
//     ...
//   };
//
//   QEL_RTTI(TMyThing) {          // in mything.cpp (see rtti.h for members)
//     c.Property("Caption", &TMyThing::Caption, &TMyThing::SetCaption);
//   }
//
// QEL_RTTI stands in the namespace of the class (the name it is given is the
// class name that scripts and form text see).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TObject;
class TComponent;
namespace detail {
struct ClassInfoMaker;
}
class TCollection;
class TClassInfo;
class TClassMembers;
template <class T>
class TClassBuilder;

QEL_DECLARE_EXCEPTION(EInvalidOperation, Exception);

// A class reference: the class of an object, or nil.
using TClass = const TClassInfo*;

// ---- Type information -------------------------------------------------------

// Kinds of type information, numbered as the library numbers them.
enum TTypeKind : std::uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkSet, tkMethod,
  tkSString, tkLString, tkAString, tkWString, tkVariant, tkArray, tkRecord,
  tkInterface, tkClass, tkObject, tkWChar, tkBool, tkInt64, tkQWord,
  tkDynArray, tkInterfaceRaw, tkProcVar, tkUString, tkUChar, tkHelper,
  tkFile, tkClassRef, tkPointer,
};

// The common head of every type's information: its kind and its name as
// declared ("LongInt", "TAlignment", "TComponent", "TNotifyEvent").
// The kinds add their own data in rtti.h.
class TTypeInfo {
public:
  constexpr TTypeInfo(TTypeKind kind, const char* name) noexcept : kind_(kind), name_(name) {}
  TTypeInfo(const TTypeInfo&) = delete;
  TTypeInfo& operator=(const TTypeInfo&) = delete;

  TTypeKind Kind() const noexcept { return kind_; }
  const char* Name() const noexcept { return name_; }

protected:
  ~TTypeInfo() = default;

private:
  TTypeKind kind_;
  const char* name_;
};

// The type information of a C++ type: defined in rtti.h for numbers, texts,
// Variant, enumerations and sets declared with QEL_ENUM/QEL_SET, class
// pointers, interface pointers and event types.
template <class T>
const TTypeInfo* TypeInfo();

// ---- Class records ----------------------------------------------------------

// What the constructor of a class takes, and so what creating the class
// through its reference passes: components an owner, collection items a
// collection, plain objects nothing. None: the class cannot be created that
// way (abstract, or its constructor wants something else).
enum class TConstructorKind : std::uint8_t { None, Plain, Owner, Collection };

// One record per class, constant from program start (no initialisation order
// to worry about); its published members are built on first use (rtti.h).
class TClassInfo : public TTypeInfo {
public:
  using Factory = TObject* (*)(void* argument);
  using Describer = void (*)(TClassMembers& members);

  constexpr TClassInfo(const char* name, TClass parent, std::size_t instanceSize,
                       TConstructorKind constructorKind, Factory factory,
                       Describer describe) noexcept
      : TTypeInfo(tkClass, name),
        parent_(parent),
        instanceSize_(instanceSize),
        constructorKind_(constructorKind),
        factory_(factory),
        describe_(describe) {}

  std::string ClassName() const { return Name(); }
  TClass ClassParent() const noexcept { return parent_; }
  std::size_t InstanceSize() const noexcept { return instanceSize_; }
  // This class or a descendant of `ancestor`; false for nil. Inline: the
  // bindings check the class of every instance they are handed, and the
  // class is nearly always the one asked for or its child.
  bool InheritsFrom(TClass ancestor) const noexcept {
    if (!ancestor) return false;
    for (TClass cls = this; cls; cls = cls->parent_)
      if (cls == ancestor) return true;
    return false;
  }
  // Class names compare without regard to case.
  bool ClassNameIs(const std::string& name) const noexcept;
  TConstructorKind ConstructorKind() const noexcept { return constructorKind_; }

  // Creates an instance through the class's own constructor and runs its
  // AfterConstruction. `owner` goes to a component's constructor, `collection`
  // to a collection item's; a plain object takes neither. Raises
  // EInvalidOperation when the class cannot be created this way.
  TObject* CreateInstance(TComponent* owner = nullptr, TCollection* collection = nullptr) const;

  // Published properties, methods, fields and interfaces (rtti.h).
  const TClassMembers& Members() const;

private:
  TClass parent_;
  std::size_t instanceSize_;
  TConstructorKind constructorKind_;
  Factory factory_;
  Describer describe_;
  mutable TClassMembers* members_ = nullptr;  // owned; built on first use
};

// Declares the class-reference members of a class; the first line of the
// body of every TObject descendant. Leaves the access at private.
#define QEL_CLASS(Name, Parent)                                                         \
public:                                                                                 \
  using inherited = Parent;                                                             \
  static constexpr ::qel::TClass StaticClass() noexcept { return &Name::classInfo_; }    \
  ::qel::TClass ClassType() const noexcept override { return &Name::classInfo_; }        \
                                                                                        \
private:                                                                                \
  static ::qel::TClassInfo classInfo_;                                                  \
  static void DescribeClass(::qel::TClassBuilder<Name>& c);                             \
  friend struct ::qel::detail::ClassInfoMaker;

// Defines the class record of a class and opens the body that describes its
// published members (the builder is named `c`; rtti.h lists what it offers).
#define QEL_RTTI(Name)                                                                  \
  constinit ::qel::TClassInfo Name::classInfo_ =                                        \
      ::qel::detail::ClassInfoMaker::Make<Name>(#Name);                                 \
  void Name::DescribeClass([[maybe_unused]] ::qel::TClassBuilder<Name>& c)

// ---- TObject ----------------------------------------------------------------

class TObject {
public:
  TObject() noexcept;
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static constexpr TClass StaticClass() noexcept { return &classInfo_; }
  // The class of the object. Inside a constructor or destructor it is the
  // class being constructed or destroyed (C++ rules), not the final class.
  virtual TClass ClassType() const noexcept { return &classInfo_; }

  std::string ClassName() const { return ClassType()->Name(); }
  bool ClassNameIs(const std::string& name) const noexcept { return ClassType()->ClassNameIs(name); }
  TClass ClassParent() const noexcept { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass ancestor) const noexcept { return ClassType()->InheritsFrom(ancestor); }
  std::size_t InstanceSize() const noexcept { return ClassType()->InstanceSize(); }
  // The library's `is`: this object is of class T or a descendant.
  template <class T>
  bool Is() const noexcept {
    return InheritsFrom(T::StaticClass());
  }

  // Run after the last constructor by Create<T> and by creation through a
  // class reference; run before the first destructor by delete and Free.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // True from the moment destruction begins (a second delete or Free of an
  // object that is being destroyed does nothing).
  bool IsDestroying() const noexcept { return destroying_; }

  // The library's Free for an object known to exist (for a pointer that may
  // be nil, delete it or use FreeAndNil).
  void Free() noexcept { delete this; }

  // The code of the published method of that name in this class or an
  // ancestor (names compare without regard to case); nil when there is none.
  void* MethodAddress(const std::string& name) const;
  // The name of the published method with that code; empty when none.
  std::string MethodName(const void* code) const;

  // The interface of that GUID from the class's interface table (ancestors
  // included), AddRef'ed; false with *out nil when the class has none.
  bool GetInterface(const TGUID& iid, void** out);
  // IInterface of every object. The default answers from the interface table
  // and counts no references (-1): objects live by their owners. Classes
  // that implement interfaces add QEL_INTERFACES to their body; counted
  // objects derive from TInterfacedObject (intf.h).
  virtual std::int32_t QueryInterface(const TGUID& iid, void** out);
  virtual std::int32_t AddRef() { return -1; }
  virtual std::int32_t Release() { return -1; }

  // Every delete of a TObject runs BeforeDestruction while the object is
  // still whole, then the destructors.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }
  static void operator delete(TObject* object, std::destroying_delete_t) noexcept;

private:
  static TClassInfo classInfo_;
  static void DescribeClass(TClassBuilder<TObject>& c);
  friend struct detail::ClassInfoMaker;

  bool destroying_ = false;
};

// Answers IInterface through TObject for a class that lists interfaces
// derived from IInterface among its bases (one line in the class body).
#define QEL_INTERFACES                                                                  \
public:                                                                                 \
  std::int32_t QueryInterface(const ::qel::TGUID& iid, void** out) override {           \
    return inherited::QueryInterface(iid, out);                                         \
  }                                                                                     \
  std::int32_t AddRef() override { return inherited::AddRef(); }                        \
  std::int32_t Release() override { return inherited::Release(); }                      \
                                                                                        \
private:

// What a class learns about a new object once it is complete, knowing its
// final C++ type (components: whether the class listens to notifications).
inline void QelAfterCreate(const volatile void*) noexcept {}

// Creates an object as the library's constructor call does: the constructor,
// then AfterConstruction (an exception there frees the object again). Prefer
// it to plain new for components (component.h says why).
template <class T, class... Args>
T* Create(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    delete object;
    throw;
  }
  QelAfterCreate(object);
  return object;
}

// Frees the object and clears the reference, as the library's FreeAndNil.
template <class T>
void FreeAndNil(T*& object) noexcept {
  T* doomed = object;
  object = nullptr;
  delete doomed;
}

// ---- Class registry ------------------------------------------------------------

// Classes that form text and scripts may name. Registering a class registers
// its ancestors up to TPersistent (the library's rule); registering a second
// class under a taken name keeps the first.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
// Registers `cls` under another name as well.
void RegisterClassAlias(TClass cls, const std::string& alias);
void UnRegisterClass(TClass cls);
// The registered class of that name (without regard to case), or nil.
TClass GetClass(const std::string& name);
// The same, raising EClassNotFound 'Class "%s" not found'.
TClass FindClass(const std::string& name);

// ---- Live objects ------------------------------------------------------------

// Object references travel inside Variants as 64-bit integers (varInt64). The
// bits are the address of the object, so they also serve as the decimal
// "address" texts that some names are made of.
inline Int64 ObjectToBits(const TObject* object) noexcept {
  return static_cast<Int64>(reinterpret_cast<std::uintptr_t>(object));
}
// The live object with those bits; nil for 0, for freed objects, for objects
// being destroyed and for anything else.
TObject* BitsToObject(Int64 bits) noexcept;
// The same, raising EInvalidPointer "Invalid pointer operation" for bits
// that are not 0 and not a live object.
TObject* BitsToObjectChecked(Int64 bits);
__attribute__((always_inline)) inline bool IsLiveObject(const TObject* object) noexcept;

namespace detail {
// The objects found live lately, each in the place its address picks; every
// entry is a live object or nil. A script uses the same references over and
// over, and each use checks its reference: a load and a compare answer it
// here, inline, before the set of every live object is asked (a call into
// the library for each check would cost more than the check). The places
// are many (32 KB of them) so that a script walking a list of a thousand
// objects still finds them here; only the places of the objects in use are
// ever touched.
inline constexpr std::size_t kRecentLivePlaces = 4096;
extern std::array<const TObject*, kRecentLivePlaces> recentLive;
inline std::size_t RecentLivePlace(const TObject* object) noexcept {
  // Objects are aligned to 16 bytes at least: the bits above pick the place.
  return (reinterpret_cast<std::uintptr_t>(object) >> 4) % kRecentLivePlaces;
}
// The set's answer, out of line, so that the common answer saves no
// registers.
__attribute__((noinline)) bool IsLiveObjectInSet(const TObject* object) noexcept;
}  // namespace detail

// Inline always: in a function as large as the script run loop the
// compiler's own choice made it a call at some of the places that ask it.
__attribute__((always_inline)) inline bool IsLiveObject(const TObject* object) noexcept {
  if (!object) return false;
  return detail::recentLive[detail::RecentLivePlace(object)] == object ||
         detail::IsLiveObjectInSet(object);
}
// How many objects are alive (for tests and leak reports).
std::size_t LiveObjectCount() noexcept;

// An object as a Variant (varInt64; nil gives 0), and back. Empty and null
// give nil; anything that is not a live object gives nil, or raises as
// BitsToObjectChecked in the checked form.
Variant ObjectToVariant(const TObject* object);
TObject* VariantToObject(const Variant& value);
TObject* VariantToObjectChecked(const Variant& value);

// ---- Methods ----------------------------------------------------------------

// A method pointer: the code to call and the object it runs on. 16 bytes, so
// it travels inside a Variant as a 16-byte string. The Code of a bound event
// is a thunk made for its signature (events.h): Code(Data, arguments...).
struct TMethod {
  void* Code = nullptr;
  TObject* Data = nullptr;

  bool Assigned() const noexcept { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};
static_assert(sizeof(TMethod) == 16, "a method travels as 16 bytes");

// A method as a 16-byte string Variant; the empty method as an empty string.
Variant MethodToVariant(const TMethod& method);
// Back from such a Variant. Empty, null and "" give the empty method. A value
// that is not 16 bytes, whose object is not live, or whose code is not a
// known entry (a published method, a bound C++ method, an event sink, or a
// live object that stands for a handler name) raises EInvalidCast "Invalid
// class typecast": a script cannot make the program call invented code.
TMethod VariantToMethod(const Variant& value);
// Entries VariantToMethod accepts besides those it knows itself.
void RegisterMethodCode(const void* code);
bool IsKnownMethodCode(const void* code) noexcept;

// ---- Implementation details -----------------------------------------------------

namespace detail {

struct ClassInfoMaker {
  template <class T>
  static TObject* Construct(void* argument) {
    if constexpr (std::is_abstract_v<T>) {
      (void)argument;
      return nullptr;
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
      return ::qel::Create<T>(static_cast<TComponent*>(argument));
    } else if constexpr (std::is_constructible_v<T, TCollection*>) {
      return ::qel::Create<T>(static_cast<TCollection*>(argument));
    } else if constexpr (std::is_default_constructible_v<T>) {
      (void)argument;
      return ::qel::Create<T>();
    } else {
      (void)argument;
      return nullptr;
    }
  }

  template <class T>
  static constexpr TConstructorKind KindOf() {
    if constexpr (std::is_abstract_v<T>) return TConstructorKind::None;
    else if constexpr (std::is_constructible_v<T, TComponent*>) return TConstructorKind::Owner;
    else if constexpr (std::is_constructible_v<T, TCollection*>) return TConstructorKind::Collection;
    else if constexpr (std::is_default_constructible_v<T>) return TConstructorKind::Plain;
    else return TConstructorKind::None;
  }

  template <class T>
  static void Describe(TClassMembers& members);  // rtti.h

  template <class T>
  static constexpr TClassInfo Make(const char* name) {
    static_assert(std::is_base_of_v<typename T::inherited, T>, "QEL_CLASS names the wrong parent");
    return TClassInfo(name, T::inherited::StaticClass(), sizeof(T), KindOf<T>(), &Construct<T>,
                      &Describe<T>);
  }
};

}  // namespace detail

}  // namespace qel

// The builder that QEL_RTTI blocks use.
#include "platform/classes/rtti.h"  // IWYU pragma: export
