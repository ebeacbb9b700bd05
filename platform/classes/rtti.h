// Run-time type information of published members. Form text, scripts, the
// designer and the bindings know objects only by class name and member name,
// so every class describes its published properties, methods, fields and
// interfaces once, in the QEL_RTTI block of its .cpp:
//
//   QEL_RTTI(TMyThing) {
//     c.Property("Caption", &TMyThing::Caption, &TMyThing::SetCaption);
//     c.Property("Alignment", &TMyThing::Alignment, &TMyThing::SetAlignment)
//         .Default(taLeftJustify);
//     c.Property("Count", &TMyThing::Count);                  // read-only
//     c.Property("Width", &TMyThing::width_, &TMyThing::SetWidth)  // field read
//         .Stored(&TMyThing::IsWidthStored);
//     c.Property("OnChange", &TMyThing::onChange_, &TMyThing::onChange_);
//     c.Method<&TMyThing::ButtonClick>("ButtonClick");          // handler by name
//     c.Field("Button1", &TMyThing::Button1);                    // component field
//     c.Implements<IMyService>();
//   }
//
// A getter is a member function answering the value or a data member; a
// setter a member function taking it, a data member, or absent. The C++ type
// of the value gives the kind and the type name: bool (Boolean), char (Char),
// the integer types (ShortInt, Byte, SmallInt, Word, LongInt, LongWord; Int64,
// QWord), float, double, long double and Currency (Single, Double, Extended,
// Currency), std::string (AnsiString), Variant, enumerations and sets declared
// with QEL_ENUM and QEL_SET, pointers to TObject classes, pointers to
// interfaces, and event types declared with QEL_EVENT (events.h).
//
// Classes list their properties in declaration order with the ancestors'
// first; a property published again by a descendant keeps its place and
// takes the descendant's definition. Names compare without regard to case.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EPropertyError, Exception);
QEL_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

class TMethodTypeInfo;  // events.h
namespace detail {
struct PropAccess;
}

// ---- Kinds of type information --------------------------------------------------

enum class TOrdType : std::uint8_t { SByte, UByte, SWord, UWord, SLong, ULong, SQWord, UQWord };
enum class TFloatType : std::uint8_t { Single, Double, Extended, Comp, Curr };

// Integer, Char, WideChar, Boolean, Int64 and QWord: the range of the type.
class TOrdinalTypeInfo : public TTypeInfo {
public:
  constexpr TOrdinalTypeInfo(TTypeKind kind, const char* name, TOrdType ordType, Int64 minValue,
                             Int64 maxValue) noexcept
      : TTypeInfo(kind, name), ordType_(ordType), minValue_(minValue), maxValue_(maxValue) {}

  TOrdType OrdType() const noexcept { return ordType_; }
  Int64 MinValue() const noexcept { return minValue_; }
  Int64 MaxValue() const noexcept { return maxValue_; }

private:
  TOrdType ordType_;
  Int64 minValue_;
  Int64 maxValue_;
};

// An enumeration: values 0 .. count - 1 with their names.
class TEnumTypeInfo final : public TOrdinalTypeInfo {
public:
  // `names` is the enumerator list as written ("taLeftJustify, taRightJustify").
  TEnumTypeInfo(const char* name, const char* names);
  ~TEnumTypeInfo() = default;

  int Count() const noexcept { return static_cast<int>(names_.size()); }
  // The name of a value; empty outside the range.
  const std::string& ValueName(int value) const;
  // The value of a name (without regard to case); -1 when there is none.
  int ValueOf(std::string_view name) const;

private:
  std::vector<std::string> names_;
};

// A set of an enumeration.
class TSetTypeInfo final : public TTypeInfo {
public:
  TSetTypeInfo(const char* name, const TEnumTypeInfo* compType) noexcept
      : TTypeInfo(tkSet, name), compType_(compType) {}
  ~TSetTypeInfo() = default;
  const TEnumTypeInfo* CompType() const noexcept { return compType_; }

private:
  const TEnumTypeInfo* compType_;
};

class TFloatTypeInfo final : public TTypeInfo {
public:
  constexpr TFloatTypeInfo(const char* name, TFloatType floatType) noexcept
      : TTypeInfo(tkFloat, name), floatType_(floatType) {}
  ~TFloatTypeInfo() = default;
  TFloatType FloatType() const noexcept { return floatType_; }

private:
  TFloatType floatType_;
};

// AnsiString, Variant, TMethod: nothing beyond kind and name.
class TPlainTypeInfo final : public TTypeInfo {
public:
  constexpr TPlainTypeInfo(TTypeKind kind, const char* name) noexcept : TTypeInfo(kind, name) {}
  ~TPlainTypeInfo() = default;
};

class TInterfaceTypeInfo final : public TTypeInfo {
public:
  TInterfaceTypeInfo(std::string name, const TGUID& guid)
      : TTypeInfo(tkInterface, nullptr), text_(std::move(name)), guid_(guid) {}
  ~TInterfaceTypeInfo() = default;
  const char* InterfaceName() const noexcept { return text_.c_str(); }
  const TGUID& Guid() const noexcept { return guid_; }

private:
  std::string text_;
  TGUID guid_;
};

// The name of any type information (interfaces keep theirs apart).
const char* TypeName(const TTypeInfo* type) noexcept;

// Named types whose C++ type says less than the library's type does; give
// them to a property with .Type(...).
const TFloatTypeInfo* DateTimeTypeInfo() noexcept;  // "TDateTime", a Double
const TFloatTypeInfo* DateTypeInfo() noexcept;      // "TDate"
const TFloatTypeInfo* TimeTypeInfo() noexcept;      // "TTime"

// ---- Sets --------------------------------------------------------------------------

// A set of an enumeration of at most 64 values (published sets: at most 32).
template <class E>
class TSet {
public:
  using Element = E;

  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> elements) noexcept {
    for (E e : elements) bits_ |= Bit(e);
  }
  static constexpr TSet FromBits(std::uint64_t bits) noexcept {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr std::uint64_t Bits() const noexcept { return bits_; }

  constexpr bool Contains(E e) const noexcept { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const noexcept { return bits_ == 0; }
  constexpr TSet& Include(E e) noexcept { bits_ |= Bit(e); return *this; }
  constexpr TSet& Exclude(E e) noexcept { bits_ &= ~Bit(e); return *this; }

  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromBits(a.bits_ | b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) noexcept = default;
  // a <= b: every element of a is in b.
  friend constexpr bool operator<=(TSet a, TSet b) noexcept { return (a.bits_ & ~b.bits_) == 0; }

private:
  static constexpr std::uint64_t Bit(E e) noexcept {
    return std::uint64_t{1} << static_cast<unsigned>(e);
  }
  std::uint64_t bits_ = 0;
};

// Declares an enumeration with its type information (values from 0, in the
// order written, as the library numbers them).
#define QEL_ENUM(Name, ...)                                                            \
  enum Name : int { __VA_ARGS__ };                                                     \
  inline const ::qel::TEnumTypeInfo* QelEnumTypeInfo(Name*) {                          \
    static const ::qel::TEnumTypeInfo info(#Name, #__VA_ARGS__);                       \
    return &info;                                                                      \
  }

// Type information for an enumeration declared elsewhere (same namespace as
// the enumeration); the names in value order.
#define QEL_ENUM_TYPEINFO(Name, ...)                                                   \
  inline const ::qel::TEnumTypeInfo* QelEnumTypeInfo(Name*) {                          \
    static const ::qel::TEnumTypeInfo info(#Name, #__VA_ARGS__);                       \
    return &info;                                                                      \
  }

// Declares the set type of an enumeration (one set type per enumeration).
#define QEL_SET(SetName, EnumName)                                                     \
  using SetName = ::qel::TSet<EnumName>;                                               \
  inline const ::qel::TSetTypeInfo* QelSetTypeInfo(EnumName*) {                        \
    static const ::qel::TSetTypeInfo info(#SetName, ::qel::detail::EnumInfo<EnumName>()); \
    return &info;                                                                      \
  }

// ---- Published members ------------------------------------------------------------

enum class TStoredMode : std::uint8_t { Always, Never, Test };

class TPropInfo {
public:
  const std::string& Name() const noexcept { return name_; }
  const TTypeInfo* PropType() const noexcept { return type_; }
  TTypeKind Kind() const noexcept { return type_->Kind(); }
  // The class whose QEL_RTTI block published the property.
  TClass DeclaringClass() const noexcept { return owner_; }
  // The position in its class's property list.
  int Index() const noexcept { return index_; }
  bool IsReadable() const noexcept { return get_ != nullptr; }
  bool IsWritable() const noexcept { return set_ != nullptr; }
  // Ordinal properties may have a default: form text omits the value then.
  bool HasDefault() const noexcept { return hasDefault_; }
  Int64 Default() const noexcept { return default_; }
  // The stored flag for this instance (always, never, or the class's test).
  bool IsStored(const TObject* instance) const;

private:
  template <class T>
  friend class TClassBuilder;
  template <class T>
  friend class TPropBuilder;
  friend struct detail::PropAccess;
  friend class TClassMembers;

  using AnyFn = void (*)();

  std::string name_;
  const TTypeInfo* type_ = nullptr;
  TClass owner_ = nullptr;
  int index_ = -1;
  bool hasDefault_ = false;
  Int64 default_ = 0;
  TStoredMode storedMode_ = TStoredMode::Always;
  AnyFn get_ = nullptr;     // typed by kind, see detail::PropAccess
  AnyFn set_ = nullptr;
  AnyFn stored_ = nullptr;  // bool (*)(const TPropInfo&, const TObject*)
  alignas(16) unsigned char getter_[16] = {};  // the member pointers
  alignas(16) unsigned char setter_[16] = {};
  alignas(16) unsigned char storedTest_[16] = {};
};

// A published method: a handler that form text names. Code is its thunk
// (called as Code(object, arguments...)); Signature identifies its C++
// parameter list, so a binder can check that it fits an event type.
struct TMethodInfo {
  std::string Name;
  void* Code = nullptr;
  const void* Signature = nullptr;
  TClass DeclaringClass = nullptr;
};

// A published object field (the components of a form by name).
class TFieldInfo {
public:
  const std::string& Name() const noexcept { return name_; }
  TClass FieldClass() const noexcept { return fieldClass_; }
  TClass DeclaringClass() const noexcept { return owner_; }
  TObject* Get(const TObject* instance) const;
  // Raises EPropertyError "Invalid property value" for an object that is not
  // of the field's class.
  void Set(TObject* instance, TObject* value) const;

private:
  template <class T>
  friend class TClassBuilder;
  friend class TClassMembers;
  std::string name_;
  TClass fieldClass_ = nullptr;
  TClass owner_ = nullptr;
  TObject* (*get_)(const TFieldInfo&, const TObject*) = nullptr;
  void (*set_)(const TFieldInfo&, TObject*, TObject*) = nullptr;
  alignas(16) unsigned char field_[16] = {};
};

// One interface of a class's interface table.
struct TInterfaceEntry {
  TGUID IID;
  void* (*Get)(TObject* instance);  // the interface pointer, not AddRef'ed
};

// The published members of one class, with its ancestors' (built on first use).
class TClassMembers {
public:
  explicit TClassMembers(TClass cls);

  TClass ClassType() const noexcept { return class_; }
  // Ancestors first, in declaration order.
  const std::vector<const TPropInfo*>& Properties() const noexcept { return properties_; }
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  const TMethodInfo* FindMethodByCode(const void* code) const;
  // Ancestors first; a method published again replaces the ancestor's.
  const std::vector<const TMethodInfo*>& Methods() const noexcept { return methods_; }
  const TFieldInfo* FindField(std::string_view name) const;
  const std::vector<const TFieldInfo*>& Fields() const noexcept { return fields_; }
  const TInterfaceEntry* FindInterface(const TGUID& iid) const;
  const std::vector<TInterfaceEntry>& Interfaces() const noexcept { return interfaces_; }

private:
  template <class T>
  friend class TClassBuilder;
  friend class TClassInfo;

  struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  template <class V>
  using NameMap = std::unordered_map<std::string, V, NoCaseHash, NoCaseEqual>;

  TPropInfo& AddProperty(const char* name);
  TMethodInfo& AddMethod(const char* name);
  TFieldInfo& AddField(const char* name);
  void AddInterface(const TInterfaceEntry& entry);
  void Inherit(const TClassMembers* parent);  // before the class's own members
  void Finish();

  TClass class_;
  std::vector<std::unique_ptr<TPropInfo>> ownProperties_;
  std::vector<std::unique_ptr<TMethodInfo>> ownMethods_;
  std::vector<std::unique_ptr<TFieldInfo>> ownFields_;
  std::vector<const TPropInfo*> properties_;
  std::vector<const TMethodInfo*> methods_;
  std::vector<const TFieldInfo*> fields_;
  std::vector<TInterfaceEntry> interfaces_;
  NameMap<const TPropInfo*> propertyIndex_;
  NameMap<const TMethodInfo*> methodIndex_;
  NameMap<const TFieldInfo*> fieldIndex_;
  std::unordered_map<const void*, const TMethodInfo*> codeIndex_;
};

// ---- Access to published properties --------------------------------------------

// The property of that name (without regard to case); nil when there is none.
const TPropInfo* GetPropInfo(TClass cls, std::string_view name);
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name);
// The same, raising EPropertyError 'Unknown property: "%s"'.
const TPropInfo& FindPropInfo(const TObject* instance, std::string_view name);
// The published properties, ancestors first.
const std::vector<const TPropInfo*>& GetPropList(TClass cls);
bool IsPublishedProp(const TObject* instance, std::string_view name);
// The kind of the named property; raises for an unknown name.
TTypeKind PropType(const TObject* instance, std::string_view name);
bool PropIsType(const TObject* instance, std::string_view name, TTypeKind kind);
bool IsStoredProp(const TObject* instance, const TPropInfo& prop);

// Typed access. The instance must be of the property's class (else
// EPropertyError "Invalid property value"); a property of another kind raises
// EPropertyError "Invalid property type: %s" (with the type name); reading a
// write-only property or writing a read-only one raises "Property is
// write-only" / "Property is read-only".
//
// Ordinal: integer, char, enumeration, set (its bits), boolean, int64,
// qword, class (the object's bits, checked when written).
Int64 GetOrdProp(const TObject* instance, const TPropInfo& prop);
void SetOrdProp(TObject* instance, const TPropInfo& prop, Int64 value);
std::string GetEnumProp(const TObject* instance, const TPropInfo& prop);
// Raises EPropertyError 'Unknown enumeration value: "%s"'.
void SetEnumProp(TObject* instance, const TPropInfo& prop, const std::string& valueName);
// "a,b"; with brackets "[a,b]".
std::string GetSetProp(const TObject* instance, const TPropInfo& prop, bool brackets = false);
void SetSetProp(TObject* instance, const TPropInfo& prop, const std::string& text);
std::string GetStrProp(const TObject* instance, const TPropInfo& prop);
void SetStrProp(TObject* instance, const TPropInfo& prop, const std::string& value);
double GetFloatProp(const TObject* instance, const TPropInfo& prop);
void SetFloatProp(TObject* instance, const TPropInfo& prop, double value);
Int64 GetInt64Prop(const TObject* instance, const TPropInfo& prop);
void SetInt64Prop(TObject* instance, const TPropInfo& prop, Int64 value);
Variant GetVariantProp(const TObject* instance, const TPropInfo& prop);
void SetVariantProp(TObject* instance, const TPropInfo& prop, const Variant& value);
// With a class, nil when the object is not of it.
TObject* GetObjectProp(const TObject* instance, const TPropInfo& prop, TClass minClass = nullptr);
// Nil is allowed; an object not of the property's class raises
// "Invalid property value".
void SetObjectProp(TObject* instance, const TPropInfo& prop, TObject* value);
TMethod GetMethodProp(const TObject* instance, const TPropInfo& prop);
void SetMethodProp(TObject* instance, const TPropInfo& prop, const TMethod& value);
// Not AddRef'ed (setters that keep an interface take their own reference).
IInterface* GetInterfaceProp(const TObject* instance, const TPropInfo& prop);
// An interface that does not answer the property's GUID raises EIntfCastError
// "Interface not supported".
void SetInterfaceProp(TObject* instance, const TPropInfo& prop, IInterface* value);

// Any kind through a Variant. Reading: integers, booleans, floats (a
// TDateTime as a date), texts and Variants as themselves; a char as a
// one-character text; enumerations and sets by name (preferStrings) or by
// ordinal; objects as object Variants, methods as method Variants,
// interfaces as interface Variants. Writing converts back by the Variant
// rules; names of enumeration values and set texts are read; an ordinal
// outside the type's range raises EPropertyError "Invalid property value".
Variant GetPropValue(const TObject* instance, const TPropInfo& prop, bool preferStrings = true);
void SetPropValue(TObject* instance, const TPropInfo& prop, const Variant& value);

// By name: the same, raising EPropertyError 'Unknown property: "%s"' first.
Int64 GetOrdProp(const TObject* instance, std::string_view name);
void SetOrdProp(TObject* instance, std::string_view name, Int64 value);
std::string GetEnumProp(const TObject* instance, std::string_view name);
void SetEnumProp(TObject* instance, std::string_view name, const std::string& valueName);
std::string GetSetProp(const TObject* instance, std::string_view name, bool brackets = false);
void SetSetProp(TObject* instance, std::string_view name, const std::string& text);
std::string GetStrProp(const TObject* instance, std::string_view name);
void SetStrProp(TObject* instance, std::string_view name, const std::string& value);
double GetFloatProp(const TObject* instance, std::string_view name);
void SetFloatProp(TObject* instance, std::string_view name, double value);
Int64 GetInt64Prop(const TObject* instance, std::string_view name);
void SetInt64Prop(TObject* instance, std::string_view name, Int64 value);
Variant GetVariantProp(const TObject* instance, std::string_view name);
void SetVariantProp(TObject* instance, std::string_view name, const Variant& value);
TObject* GetObjectProp(const TObject* instance, std::string_view name, TClass minClass = nullptr);
void SetObjectProp(TObject* instance, std::string_view name, TObject* value);
TMethod GetMethodProp(const TObject* instance, std::string_view name);
void SetMethodProp(TObject* instance, std::string_view name, const TMethod& value);
IInterface* GetInterfaceProp(const TObject* instance, std::string_view name);
void SetInterfaceProp(TObject* instance, std::string_view name, IInterface* value);
Variant GetPropValue(const TObject* instance, std::string_view name, bool preferStrings = true);
void SetPropValue(TObject* instance, std::string_view name, const Variant& value);

// Enumerations and sets by their type information.
std::string GetEnumName(const TTypeInfo* enumType, int value);  // empty outside the range
int GetEnumValue(const TTypeInfo* enumType, std::string_view name);  // -1 when unknown
// "a,b" (with brackets "[a,b]") of the bits of a set type.
std::string SetToString(const TTypeInfo* setType, Int64 bits, bool brackets = false);
// Reads "a,b", "[a, b]" or ""; raises EPropertyError 'Unknown enumeration
// value: "%s"'.
Int64 StringToSet(const TTypeInfo* setType, std::string_view text);

// ---- Published methods and fields ---------------------------------------------

const TMethodInfo* FindPublishedMethod(TClass cls, std::string_view name);
const TMethodInfo* FindPublishedMethodByCode(TClass cls, const void* code);
const TFieldInfo* FindPublishedField(TClass cls, std::string_view name);
// The interface entry of a class or its ancestors; nil when none.
const TInterfaceEntry* GetInterfaceEntry(TClass cls, const TGUID& iid);

// ---- Implementation ---------------------------------------------------------------

namespace detail {

template <class>
inline constexpr bool dependent_false = false;

// The signature identity of R(A...): one address per C++ signature.
template <class Sig>
struct SignatureTag {
  static constexpr char id = 0;
};
template <class Sig>
constexpr const void* SignatureOf() noexcept {
  return &SignatureTag<Sig>::id;
}

template <class E>
const TEnumTypeInfo* EnumInfo() {
  return QelEnumTypeInfo(static_cast<E*>(nullptr));
}

template <class T>
inline constexpr bool IsSet = false;
template <class E>
inline constexpr bool IsSet<TSet<E>> = true;

template <class T>
concept ObjectPointer = std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
concept InterfacePointer =
    std::is_pointer_v<T> && std::is_base_of_v<IInterface, std::remove_pointer_t<T>> &&
    !std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
concept EventType = requires {
  { T::TypeInfo() } -> std::same_as<const TMethodTypeInfo&>;
} && requires(const T& e) {
  { e.Method() } -> std::convertible_to<TMethod>;
};

extern const TOrdinalTypeInfo typeBoolean, typeChar, typeWideChar, typeShortInt, typeByte,
    typeSmallInt, typeWord, typeLongInt, typeLongWord, typeInt64, typeQWord;
extern const TFloatTypeInfo typeSingle, typeDouble, typeExtended, typeCurrency;
extern const TPlainTypeInfo typeAnsiString, typeVariant, typeMethod;

const TInterfaceTypeInfo* MakeInterfaceTypeInfo(const char* mangledName, const TGUID& iid);

template <class I>
const TInterfaceTypeInfo* InterfaceInfo() {
  static const TInterfaceTypeInfo* info = MakeInterfaceTypeInfo(typeid(I).name(), I::IID);
  return info;
}

}  // namespace detail

template <class T>
const TTypeInfo* TypeInfo() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return &detail::typeBoolean;
  else if constexpr (std::is_same_v<U, char>) return &detail::typeChar;
  else if constexpr (std::is_same_v<U, char16_t>) return &detail::typeWideChar;
  else if constexpr (std::is_same_v<U, std::int8_t>) return &detail::typeShortInt;
  else if constexpr (std::is_same_v<U, std::uint8_t>) return &detail::typeByte;
  else if constexpr (std::is_same_v<U, std::int16_t>) return &detail::typeSmallInt;
  else if constexpr (std::is_same_v<U, std::uint16_t>) return &detail::typeWord;
  else if constexpr (std::is_same_v<U, std::int32_t>) return &detail::typeLongInt;
  else if constexpr (std::is_same_v<U, std::uint32_t>) return &detail::typeLongWord;
  else if constexpr (std::is_same_v<U, std::int64_t>) return &detail::typeInt64;
  else if constexpr (std::is_same_v<U, std::uint64_t>) return &detail::typeQWord;
  else if constexpr (std::is_same_v<U, float>) return &detail::typeSingle;
  else if constexpr (std::is_same_v<U, double>) return &detail::typeDouble;
  else if constexpr (std::is_same_v<U, long double>) return &detail::typeExtended;
  else if constexpr (std::is_same_v<U, Currency>) return &detail::typeCurrency;
  else if constexpr (std::is_same_v<U, std::string>) return &detail::typeAnsiString;
  else if constexpr (std::is_same_v<U, Variant>) return &detail::typeVariant;
  else if constexpr (std::is_same_v<U, TMethod>) return &detail::typeMethod;
  else if constexpr (std::is_enum_v<U>) return detail::EnumInfo<U>();
  else if constexpr (detail::IsSet<U>) return QelSetTypeInfo(static_cast<typename U::Element*>(nullptr));
  else if constexpr (detail::ObjectPointer<U>) return std::remove_pointer_t<U>::StaticClass();
  else if constexpr (detail::InterfacePointer<U>) return detail::InterfaceInfo<std::remove_pointer_t<U>>();
  else if constexpr (detail::EventType<U>) return static_cast<const TTypeInfo*>(&U::TypeInfo());
  else static_assert(detail::dependent_false<U>, "this type has no type information");
}

namespace detail {

// The value carried through the typed accessors, by kind.
enum class Carrier { Ordinal, Float, String, Variant, Object, Method, Interface };

template <class V>
struct ValueTraits;  // kind, carrier and conversions of a property's C++ type

template <class V>
  requires(std::is_integral_v<V> || std::is_enum_v<V> || IsSet<V>)
struct ValueTraits<V> {
  static constexpr Carrier carrier = Carrier::Ordinal;
  using Type = Int64;
  static Int64 To(const V& v) {
    if constexpr (IsSet<V>) return static_cast<Int64>(v.Bits());
    else if constexpr (std::is_same_v<V, char>) return static_cast<unsigned char>(v);
    else return static_cast<Int64>(v);
  }
  static V From(Int64 v) {
    if constexpr (IsSet<V>) return V::FromBits(static_cast<std::uint64_t>(v));
    else if constexpr (std::is_same_v<V, bool>) return v != 0;
    else return static_cast<V>(v);
  }
};
template <class V>
  requires(std::is_floating_point_v<V> || std::is_same_v<V, Currency>)
struct ValueTraits<V> {
  static constexpr Carrier carrier = Carrier::Float;
  using Type = double;
  static double To(const V& v) {
    if constexpr (std::is_same_v<V, Currency>) return v.ToDouble();
    else return static_cast<double>(v);
  }
  static V From(double v) {
    if constexpr (std::is_same_v<V, Currency>) return Currency::FromDouble(v);
    else return static_cast<V>(v);
  }
};
template <>
struct ValueTraits<std::string> {
  static constexpr Carrier carrier = Carrier::String;
  using Type = std::string;
  static std::string To(const std::string& v) { return v; }
  static std::string From(std::string v) { return v; }
};
template <>
struct ValueTraits<Variant> {
  static constexpr Carrier carrier = Carrier::Variant;
  using Type = Variant;
  static Variant To(const Variant& v) { return v; }
  static Variant From(Variant v) { return v; }
};
template <class V>
  requires ObjectPointer<V>
struct ValueTraits<V> {
  static constexpr Carrier carrier = Carrier::Object;
  using Type = TObject*;
  static TObject* To(V v) { return v; }
  // The caller has checked the class.
  static V From(TObject* v) { return static_cast<V>(v); }
};
// The interface of that GUID from `intf` without keeping a reference (the
// objects behind published interfaces live by their owners); nil for nil.
// Raises EIntfCastError "Interface not supported".
void* QueryNoRef(IInterface* intf, const TGUID& iid);

template <class V>
  requires InterfacePointer<V>
struct ValueTraits<V> {
  static constexpr Carrier carrier = Carrier::Interface;
  using Type = IInterface*;
  static IInterface* To(V v) { return v; }
  static V From(IInterface* v) { return static_cast<V>(QueryNoRef(v, std::remove_pointer_t<V>::IID)); }
};
template <class V>
  requires EventType<V>
struct ValueTraits<V> {
  static constexpr Carrier carrier = Carrier::Method;
  using Type = TMethod;
  static TMethod To(const V& v) { return v.Method(); }
  static V From(const TMethod& v) { return V(v); }
};
template <>
struct ValueTraits<TMethod> {
  static constexpr Carrier carrier = Carrier::Method;
  using Type = TMethod;
  static TMethod To(const TMethod& v) { return v; }
  static TMethod From(const TMethod& v) { return v; }
};

// Accessor shapes: member function getters (const or not), data members,
// member function setters.
template <class G>
struct GetterTraits;
template <class C, class R>
struct GetterTraits<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static Value Call(const C* self, R (C::*g)() const) { return (self->*g)(); }
};
template <class C, class R>
struct GetterTraits<R (C::*)() const noexcept> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static Value Call(const C* self, R (C::*g)() const noexcept) { return (self->*g)(); }
};
template <class C, class R>
struct GetterTraits<R (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static Value Call(const C* self, R (C::*g)()) { return (const_cast<C*>(self)->*g)(); }
};
template <class C, class R>
  requires(!std::is_function_v<R>)
struct GetterTraits<R C::*> {
  using Class = C;
  using Value = std::remove_cv_t<R>;
  static Value Call(const C* self, R C::*g) { return self->*g; }
};

template <class S>
struct SetterTraits;
template <class C, class P>
struct SetterTraits<void (C::*)(P)> {
  using Class = C;
  using Value = std::remove_cvref_t<P>;
  static void Call(C* self, void (C::*s)(P), Value v) { (self->*s)(std::move(v)); }
};
template <class C, class P>
struct SetterTraits<void (C::*)(P) noexcept> {
  using Class = C;
  using Value = std::remove_cvref_t<P>;
  static void Call(C* self, void (C::*s)(P) noexcept, Value v) { (self->*s)(std::move(v)); }
};
template <class C, class R>
  requires(!std::is_function_v<R>)
struct SetterTraits<R C::*> {
  using Class = C;
  using Value = std::remove_cv_t<R>;
  static void Call(C* self, R C::*s, Value v) { self->*s = std::move(v); }
};

template <class M>
M LoadMember(const unsigned char* slot) {
  M m;
  std::memcpy(&m, slot, sizeof m);
  return m;
}

// Reads the accessor slots of a TPropInfo (rtti.cpp and the thunks).
struct PropAccess {
  static const unsigned char* Getter(const TPropInfo& p) { return p.getter_; }
  static const unsigned char* Setter(const TPropInfo& p) { return p.setter_; }
  static const unsigned char* StoredTest(const TPropInfo& p) { return p.storedTest_; }
  static void (*GetFn(const TPropInfo& p))() { return p.get_; }
  static void (*SetFn(const TPropInfo& p))() { return p.set_; }
};

template <class T, class G>
typename ValueTraits<typename GetterTraits<G>::Value>::Type GetThunk(const TPropInfo& prop,
                                                                     const TObject* instance) {
  using Traits = GetterTraits<G>;
  const T* self = static_cast<const T*>(instance);
  G g = LoadMember<G>(PropAccess::Getter(prop));
  return ValueTraits<typename Traits::Value>::To(Traits::Call(self, g));
}

template <class T, class S>
void SetThunk(const TPropInfo& prop, TObject* instance,
              typename ValueTraits<typename SetterTraits<S>::Value>::Type value) {
  using Traits = SetterTraits<S>;
  T* self = static_cast<T*>(instance);
  S s = LoadMember<S>(PropAccess::Setter(prop));
  Traits::Call(self, s, ValueTraits<typename Traits::Value>::From(std::move(value)));
}

template <class T, class P>
bool StoredThunk(const TPropInfo& prop, const TObject* instance) {
  P p = LoadMember<P>(PropAccess::StoredTest(prop));
  return GetterTraits<P>::Call(static_cast<const T*>(instance), p);
}

// The thunk of a published method: Code(object, arguments...) calls it.
template <class F>
struct MemberFunction;
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...)> {
  using Class = C;
  using Signature = R(A...);
  template <R (C::*M)(A...)>
  static R Call(TObject* self, A... args) {
    return (static_cast<C*>(self)->*M)(std::forward<A>(args)...);
  }
};
template <class C, class R, class... A>
struct MemberFunction<R (C::*)(A...) const> {
  using Class = C;
  using Signature = R(A...);
  template <R (C::*M)(A...) const>
  static R Call(TObject* self, A... args) {
    return (static_cast<const C*>(self)->*M)(std::forward<A>(args)...);
  }
};

// The class is a template argument of its own although M implies it: g++
// gives a template whose only argument points to a member of a class in an
// unnamed namespace external linkage, so two such classes of one name in two
// files would share one thunk.
template <auto M, class C = typename MemberFunction<decltype(M)>::Class>
void* MethodCode() {
  auto thunk = &MemberFunction<decltype(M)>::template Call<M>;
  return reinterpret_cast<void*>(thunk);
}

}  // namespace detail

// ---- The builder of a QEL_RTTI block ---------------------------------------------

template <class T>
class TPropBuilder {
public:
  explicit TPropBuilder(TPropInfo& prop) : prop_(prop) {}
  // An ordinal default (enumerations and booleans too).
  template <class V>
  TPropBuilder& Default(V value) {
    prop_.hasDefault_ = true;
    if constexpr (detail::IsSet<V>) prop_.default_ = static_cast<Int64>(value.Bits());
    else prop_.default_ = static_cast<Int64>(value);
    return *this;
  }
  TPropBuilder& NoDefault() {
    prop_.hasDefault_ = false;
    return *this;
  }
  TPropBuilder& Stored(bool stored) {
    prop_.storedMode_ = stored ? TStoredMode::Always : TStoredMode::Never;
    return *this;
  }
  // A member function of the class that answers whether to store.
  template <class P>
  TPropBuilder& Stored(P test) {
    static_assert(sizeof(P) <= sizeof(prop_.storedTest_));
    prop_.storedMode_ = TStoredMode::Test;
    std::memcpy(prop_.storedTest_, &test, sizeof test);
    prop_.stored_ = reinterpret_cast<TPropInfo::AnyFn>(&detail::StoredThunk<T, P>);
    return *this;
  }
  // A type of the same kind with the library's name (TDateTime, say).
  TPropBuilder& Type(const TTypeInfo* type) {
    prop_.type_ = type;
    return *this;
  }

private:
  TPropInfo& prop_;
};

template <class T>
class TClassBuilder {
public:
  explicit TClassBuilder(TClassMembers& members) : members_(members) {}

  template <class G, class S>
  TPropBuilder<T> Property(const char* name, G getter, S setter) {
    TPropInfo& prop = members_.AddProperty(name);
    SetGetter(prop, getter);
    if constexpr (!std::is_null_pointer_v<S>) {
      using Value = typename detail::SetterTraits<S>::Value;
      static_assert(std::is_base_of_v<typename detail::SetterTraits<S>::Class, T>);
      if constexpr (!std::is_null_pointer_v<G>) {
        static_assert(std::is_same_v<Value, typename detail::GetterTraits<G>::Value>,
                      "getter and setter disagree on the property's type");
      }
      static_assert(sizeof(S) <= sizeof(prop.setter_));
      std::memcpy(prop.setter_, &setter, sizeof setter);
      prop.set_ = reinterpret_cast<TPropInfo::AnyFn>(&detail::SetThunk<T, S>);
      if (!prop.type_) prop.type_ = TypeInfo<Value>();
    }
    return TPropBuilder<T>(prop);
  }
  template <class G>
  TPropBuilder<T> Property(const char* name, G getter) {
    return Property(name, getter, nullptr);
  }
  // A write-only property.
  template <class S>
  TPropBuilder<T> WriteOnlyProperty(const char* name, S setter) {
    return Property(name, nullptr, setter);
  }

  // A published method, bound by name from form text.
  template <auto M>
  void Method(const char* name) {
    using F = detail::MemberFunction<decltype(M)>;
    static_assert(std::is_base_of_v<typename F::Class, T>);
    TMethodInfo& info = members_.AddMethod(name);
    info.Code = detail::MethodCode<M>();
    info.Signature = detail::SignatureOf<typename F::Signature>();
  }

  // A published object field: a pointer member to a TObject class.
  template <class C, class F>
  void Field(const char* name, F C::*field) {
    static_assert(detail::ObjectPointer<F>, "published fields hold objects");
    static_assert(std::is_base_of_v<C, T>);
    TFieldInfo& info = members_.AddField(name);
    info.fieldClass_ = std::remove_pointer_t<F>::StaticClass();
    std::memcpy(info.field_, &field, sizeof field);
    info.get_ = [](const TFieldInfo& f, const TObject* instance) -> TObject* {
      F C::*member = detail::LoadMember<F C::*>(f.field_);
      return static_cast<const T*>(instance)->*member;
    };
    info.set_ = [](const TFieldInfo& f, TObject* instance, TObject* value) {
      F C::*member = detail::LoadMember<F C::*>(f.field_);
      static_cast<T*>(instance)->*member = static_cast<F>(value);
    };
  }

  // An interface of the class's interface table. Via picks the base through
  // which I is reached when I appears more than once among the bases.
  template <class I, class Via = I>
  void Implements() {
    static_assert(std::is_base_of_v<Via, T> && std::is_base_of_v<I, Via>);
    members_.AddInterface(TInterfaceEntry{I::IID, [](TObject* instance) -> void* {
      return static_cast<I*>(static_cast<Via*>(static_cast<T*>(instance)));
    }});
  }

private:
  template <class G>
  void SetGetter(TPropInfo& prop, G getter) {
    if constexpr (!std::is_null_pointer_v<G>) {
      using Value = typename detail::GetterTraits<G>::Value;
      static_assert(std::is_base_of_v<typename detail::GetterTraits<G>::Class, T>);
      static_assert(sizeof(G) <= sizeof(prop.getter_));
      std::memcpy(prop.getter_, &getter, sizeof getter);
      prop.get_ = reinterpret_cast<TPropInfo::AnyFn>(&detail::GetThunk<T, G>);
      prop.type_ = TypeInfo<Value>();
    }
  }

  TClassMembers& members_;
};

namespace detail {
template <class T>
void ClassInfoMaker::Describe(TClassMembers& members) {
  TClassBuilder<T> builder(members);
  T::DescribeClass(builder);
}
}  // namespace detail

}  // namespace qel
