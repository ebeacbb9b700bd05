/*
 * Keeps the tables of published properties, methods, fields and interfaces of each class, and
 * reads and writes properties through them. A class's TClassMembers copies its parent's tables
 * with Inherit, takes its own entries through the Add methods, and is completed by Finish, in that
 * order. Property access passes through Reader or Writer, which check the instance, the kind and
 * the accessor before casting an untyped function pointer to the signature for that kind.
 * GetPropValue and SetPropValue choose the typed accessor by kind, and the overloads by name look
 * up the TPropInfo first. Checks that fail here raise EPropertyError.
 */
#include "platform/classes/rtti.h"

#include <cxxabi.h>

#include <cstdlib>
#include <limits>

#include "platform/classes/events.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

// ---- Built-in types ---------------------------------------------------------------

namespace detail {

// With constinit these descriptors are ready before any dynamic initialization, so static
// initializers elsewhere can use them whatever order they run in.
constinit const TOrdinalTypeInfo typeBoolean(tkBool, "Boolean", TOrdType::UByte, 0, 1);
constinit const TOrdinalTypeInfo typeChar(tkChar, "Char", TOrdType::UByte, 0, 255);
constinit const TOrdinalTypeInfo typeWideChar(tkWChar, "WideChar", TOrdType::UWord, 0, 65535);
constinit const TOrdinalTypeInfo typeShortInt(tkInteger, "ShortInt", TOrdType::SByte, -128, 127);
constinit const TOrdinalTypeInfo typeByte(tkInteger, "Byte", TOrdType::UByte, 0, 255);
constinit const TOrdinalTypeInfo typeSmallInt(tkInteger, "SmallInt", TOrdType::SWord, -32768, 32767);
constinit const TOrdinalTypeInfo typeWord(tkInteger, "Word", TOrdType::UWord, 0, 65535);
constinit const TOrdinalTypeInfo typeLongInt(tkInteger, "LongInt", TOrdType::SLong,
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
constinit const TOrdinalTypeInfo typeLongWord(tkInteger, "LongWord", TOrdType::ULong, 0,
                                              std::numeric_limits<std::uint32_t>::max());
constinit const TOrdinalTypeInfo typeInt64(tkInt64, "Int64", TOrdType::SQWord,
                                           std::numeric_limits<Int64>::min(),
                                           std::numeric_limits<Int64>::max());
// The limits are Int64, so the largest unsigned value has the bits of -1. The pair cannot be
// compared as signed numbers; CheckOrdinalRange leaves this kind out.
constinit const TOrdinalTypeInfo typeQWord(tkQWord, "QWord", TOrdType::UQWord, 0, -1);
constinit const TFloatTypeInfo typeSingle("Single", TFloatType::Single);
constinit const TFloatTypeInfo typeDouble("Double", TFloatType::Double);
constinit const TFloatTypeInfo typeExtended("Extended", TFloatType::Extended);
constinit const TFloatTypeInfo typeCurrency("Currency", TFloatType::Curr);
constinit const TPlainTypeInfo typeAnsiString(tkAString, "AnsiString");
constinit const TPlainTypeInfo typeVariant(tkVariant, "Variant");
constinit const TPlainTypeInfo typeMethod(tkRecord, "TMethod");

namespace {
// These three differ from Double by address alone, which is what IsDateType compares, so there
// must be exactly one object of each.
constinit const TFloatTypeInfo typeDateTime("TDateTime", TFloatType::Double);
constinit const TFloatTypeInfo typeDate("TDate", TFloatType::Double);
constinit const TFloatTypeInfo typeTime("TTime", TFloatType::Double);
}  // namespace

const TInterfaceTypeInfo* MakeInterfaceTypeInfo(const char* mangledName, const TGUID& iid) {
  int status = 0;
  // The demangled text is allocated with malloc and must be released with free, which also accepts
  // the null left by a failure. In that case the mangled name is used.
  char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangledName;
  std::free(demangled);
  // Keeps what follows the last scope: in "qel::detail::IThing" the last "::" is at 11, so 13
  // characters go and "IThing" remains.
  std::size_t scope = name.rfind("::");
  if (scope != std::string::npos) name.erase(0, scope + 2);
  return new TInterfaceTypeInfo(std::move(name), iid);  // one per interface, kept
}

// A nil interface gives nil, while an interface that is not supported raises.
void* QueryNoRef(IInterface* intf, const TGUID& iid) {
  if (!intf) return nullptr;
  void* result = nullptr;
  if (intf->QueryInterface(iid, &result) != S_OK || !result)
    throw EIntfCastError("Interface not supported");
  // QueryInterface added a reference, which is given back at once. The pointer returned is
  // therefore borrowed, and the caller must keep the object alive by a reference of its own.
  static_cast<IInterface*>(result)->Release();
  return result;
}

}  // namespace detail

const TFloatTypeInfo* DateTimeTypeInfo() noexcept { return &detail::typeDateTime; }
const TFloatTypeInfo* DateTypeInfo() noexcept { return &detail::typeDate; }
const TFloatTypeInfo* TimeTypeInfo() noexcept { return &detail::typeTime; }

const char* TypeName(const TTypeInfo* type) noexcept {
  if (!type) return "";
  if (type->Kind() == tkInterface) return static_cast<const TInterfaceTypeInfo*>(type)->InterfaceName();
  return type->Name();
}

// ---- Enumerations -------------------------------------------------------------------

namespace {

// Tests ASCII ranges directly, so the result does not depend on the locale.
bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// "a, b = 1, c" -> {"a", "b", "c"}: the names of an enumerator list as written.
std::vector<std::string> SplitEnumNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Taking the part at the very end as well lets a trailing comma leave an empty part, which
  // yields no name.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string_view part = list.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                               : comma - start);
    // Takes the first run of identifier characters in the part: from " b = 1" it takes "b", and
    // the rest, with the written value, is ignored.
    std::size_t i = 0;
    while (i < part.size() && !IsIdentChar(part[i])) ++i;
    std::size_t j = i;
    while (j < part.size() && IsIdentChar(part[j])) ++j;
    if (j > i) names.emplace_back(part.substr(i, j - i));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

// ValueName returns a reference, so its empty answer needs an object that outlives the call.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

// An ordinal is a position in the list, since written values are ignored; the names fit only an
// enumeration that counts from 0 without gaps. Three names give the range 0 to 2. The list is
// split twice because the base class needs the count before names_ exists.
TEnumTypeInfo::TEnumTypeInfo(const char* name, const char* names)
    : TOrdinalTypeInfo(tkEnumeration, name, TOrdType::UByte, 0,
                       static_cast<Int64>(SplitEnumNames(names).size()) - 1),
      names_(SplitEnumNames(names)) {}

// A value without a name gives empty text instead of an error.
const std::string& TEnumTypeInfo::ValueName(int value) const {
  if (value < 0 || value >= Count()) return EmptyText();
  return names_[static_cast<std::size_t>(value)];
}

// Ignores case and answers -1 for an unknown name, which callers must test before using the result
// as an ordinal.
int TEnumTypeInfo::ValueOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(names_[static_cast<std::size_t>(i)], std::string(name))) return i;
  return -1;
}

std::string GetEnumName(const TTypeInfo* enumType, int value) {
  if (!enumType) return std::string();
  // Boolean has no TEnumTypeInfo, so its two names are supplied here; a value other than 0 and 1
  // gives empty text.
  if (enumType->Kind() == tkBool) return value == 0 ? "False" : value == 1 ? "True" : "";
  if (enumType->Kind() != tkEnumeration) return std::string();
  return static_cast<const TEnumTypeInfo*>(enumType)->ValueName(value);
}

// The answer -1 covers a nil type, a type without names and an unknown name alike; SetEnumProp and
// VariantToOrdinal turn it into an error.
int GetEnumValue(const TTypeInfo* enumType, std::string_view name) {
  if (!enumType) return -1;
  std::string text(name);
  if (enumType->Kind() == tkBool) return SameText(text, "False") ? 0 : SameText(text, "True") ? 1 : -1;
  if (enumType->Kind() != tkEnumeration) return -1;
  return static_cast<const TEnumTypeInfo*>(enumType)->ValueOf(Trim(text));
}

namespace {

[[noreturn]] void UnknownEnumValue(std::string_view name) {
  throw EPropertyError(Format("Unknown enumeration value: \"%s\"", {std::string(name)}));
}

[[noreturn]] void InvalidPropertyValue() {
  throw EPropertyError("Invalid property value");
}

// The kind is tested before the cast, since a descriptor of another kind has no element type to
// return.
const TEnumTypeInfo* SetElements(const TTypeInfo* setType) {
  if (!setType || setType->Kind() != tkSet) throw EPropertyError("Invalid property value");
  return static_cast<const TSetTypeInfo*>(setType)->CompType();
}

}  // namespace

// Bit i stands for the element with ordinal i. With elements a, b and c, the value 5 has bits 0
// and 2 set and gives "a,c", or "[a,c]" with brackets.
std::string SetToString(const TTypeInfo* setType, Int64 bits, bool brackets) {
  const TEnumTypeInfo* elements = SetElements(setType);
  std::string text;
  for (int i = 0; i < elements->Count() && i < 64; ++i) {
    // The shift is done unsigned, so that bit 63 can be tested like the others.
    if (!(static_cast<std::uint64_t>(bits) & (std::uint64_t{1} << i))) continue;
    if (!text.empty()) text += ',';
    text += elements->ValueName(i);
  }
  return brackets ? "[" + text + "]" : text;
}

// The reverse of SetToString: "[a, c]" gives 1 or 4, which is 5. Either bracket may be absent, and
// blanks around names are ignored.
Int64 StringToSet(const TTypeInfo* setType, std::string_view text) {
  const TEnumTypeInfo* elements = SetElements(setType);
  std::string body = Trim(std::string(text));
  if (!body.empty() && body.front() == '[') body.erase(0, 1);
  if (!body.empty() && body.back() == ']') body.pop_back();
  std::uint64_t bits = 0;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t comma = body.find(',', start);
    std::string name = Trim(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Empty parts are skipped, so "[]" and empty text both give the empty set; an unknown name
    // raises.
    if (!name.empty()) {
      int value = elements->ValueOf(name);
      if (value < 0) UnknownEnumValue(name);
      bits |= std::uint64_t{1} << value;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return static_cast<Int64>(bits);
}

// ---- Members of a class ------------------------------------------------------------

std::size_t TClassMembers::NoCaseHash::operator()(std::string_view s) const noexcept {
  // Letters a to z are folded to upper case before they are mixed in. The folding must stay the
  // same as in NoCaseEqual, or names that compare equal would hash differently and lookups would
  // miss them.
  std::size_t hash = 14695981039346656037ull;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
    hash = (hash ^ u) * 1099511628211ull;
  }
  return hash;
}

// Folds ASCII letters only; bytes from 0x80 up must match exactly.
bool TClassMembers::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

TClassMembers::TClassMembers(TClass cls) : class_(cls) {}

// Must come before the first Add call, since it overwrites the tables. What is copied are
// pointers: the property, method and field infos stay owned by the parent's own lists, so the
// parent's members must outlive these.
void TClassMembers::Inherit(const TClassMembers* parent) {
  properties_ = parent->properties_;
  methods_ = parent->methods_;
  fields_ = parent->fields_;
  interfaces_ = parent->interfaces_;
  propertyIndex_ = parent->propertyIndex_;
  methodIndex_ = parent->methodIndex_;
  fieldIndex_ = parent->fieldIndex_;
  codeIndex_ = parent->codeIndex_;
}

// Entries of the same name replace the ancestor's in its place; new ones go last.
template <class Info, class Map>
static void Enter(std::vector<const Info*>& list, Map& index, const std::string& name, const Info* info) {
  // Suppose the parent lists Left, Caption and this class declares Left again: the list becomes
  // the new Left, then Caption. The parent's list is a separate copy and does not change.
  auto it = index.find(name);
  if (it != index.end()) {
    for (auto& entry : list)
      if (entry == it->second) entry = info;
    it->second = info;
  } else {
    list.push_back(info);
    index.emplace(name, info);
  }
}

// The caller fills in type and accessors through the returned reference. It stays valid as more
// properties are added, because ownProperties_ holds pointers and not the infos themselves.
TPropInfo& TClassMembers::AddProperty(const char* name) {
  auto prop = std::make_unique<TPropInfo>();
  prop->name_ = name;
  prop->owner_ = class_;
  TPropInfo* raw = prop.get();
  ownProperties_.push_back(std::move(prop));
  Enter(properties_, propertyIndex_, raw->name_, static_cast<const TPropInfo*>(raw));
  return *raw;
}

// Code is not known yet at this point, so the index by code is built in Finish and not here.
TMethodInfo& TClassMembers::AddMethod(const char* name) {
  auto method = std::make_unique<TMethodInfo>();
  method->Name = name;
  method->DeclaringClass = class_;
  TMethodInfo* raw = method.get();
  ownMethods_.push_back(std::move(method));
  Enter(methods_, methodIndex_, raw->Name, static_cast<const TMethodInfo*>(raw));
  return *raw;
}

TFieldInfo& TClassMembers::AddField(const char* name) {
  auto field = std::make_unique<TFieldInfo>();
  field->name_ = name;
  field->owner_ = class_;
  TFieldInfo* raw = field.get();
  ownFields_.push_back(std::move(field));
  Enter(fields_, fieldIndex_, raw->name_, static_cast<const TFieldInfo*>(raw));
  return *raw;
}

// Entries are appended without looking for an earlier one of the same interface; FindInterface
// settles which of them counts.
void TClassMembers::AddInterface(const TInterfaceEntry& entry) {
  interfaces_.push_back(entry);
}

void TClassMembers::Finish() {
  // Only this class's own entries get an index. Inherited ones already carry the right one,
  // because Enter replaces in place or appends and so never moves them. The const_cast is valid
  // since the infos were created non-const by AddProperty.
  for (std::size_t i = 0; i < properties_.size(); ++i)
    if (properties_[i]->owner_ == class_) const_cast<TPropInfo*>(properties_[i])->index_ = static_cast<int>(i);
  // Codes copied from the parent stay in the index, so an ancestor's method that was redeclared
  // here is still found by its own code.
  for (const auto& method : ownMethods_) {
    codeIndex_[method->Code] = method.get();
    RegisterMethodCode(method->Code);
  }
  // Catches a property whose type was never filled in after AddProperty, before an accessor could
  // use the null type.
  for (const auto& prop : ownProperties_)
    if (!prop->type_) throw EPropertyError("Invalid property type: " + prop->name_);
}

const TPropInfo* TClassMembers::FindProperty(std::string_view name) const {
  auto it = propertyIndex_.find(name);
  return it == propertyIndex_.end() ? nullptr : it->second;
}

const TMethodInfo* TClassMembers::FindMethod(std::string_view name) const {
  auto it = methodIndex_.find(name);
  return it == methodIndex_.end() ? nullptr : it->second;
}

const TMethodInfo* TClassMembers::FindMethodByCode(const void* code) const {
  auto it = codeIndex_.find(code);
  return it == codeIndex_.end() ? nullptr : it->second;
}

const TFieldInfo* TClassMembers::FindField(std::string_view name) const {
  auto it = fieldIndex_.find(name);
  return it == fieldIndex_.end() ? nullptr : it->second;
}

const TInterfaceEntry* TClassMembers::FindInterface(const TGUID& iid) const {
  // Searches from the end, so an entry of this class wins over an inherited one for the same
  // interface.
  for (auto it = interfaces_.rbegin(); it != interfaces_.rend(); ++it)
    if (it->IID == iid) return &*it;
  return nullptr;
}

// ---- Lookup --------------------------------------------------------------------------

const TPropInfo* GetPropInfo(TClass cls, std::string_view name) {
  return cls ? cls->Members().FindProperty(name) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name) {
  return instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
}

// For callers that need the property: a nil instance raises the same error as an unknown name,
// because GetPropInfo answers null for both.
const TPropInfo& FindPropInfo(const TObject* instance, std::string_view name) {
  const TPropInfo* prop = GetPropInfo(instance, name);
  if (!prop) throw EPropertyError(Format("Unknown property: \"%s\"", {std::string(name)}));
  return *prop;
}

// Unlike GetPropInfo this needs a class that is not nil. Inherited properties come first, in the
// order of the ancestors.
const std::vector<const TPropInfo*>& GetPropList(TClass cls) {
  return cls->Members().Properties();
}

bool IsPublishedProp(const TObject* instance, std::string_view name) {
  return GetPropInfo(instance, name) != nullptr;
}

TTypeKind PropType(const TObject* instance, std::string_view name) {
  return FindPropInfo(instance, name).Kind();
}

bool PropIsType(const TObject* instance, std::string_view name, TTypeKind kind) {
  return PropType(instance, name) == kind;
}

bool TPropInfo::IsStored(const TObject* instance) const {
  switch (storedMode_) {
    case TStoredMode::Always: return true;
    case TStoredMode::Never: return false;
    case TStoredMode::Test:
      // stored_ is kept as an untyped function pointer, so the function registered there must have
      // exactly this signature.
      return reinterpret_cast<bool (*)(const TPropInfo&, const TObject*)>(stored_)(*this, instance);
  }
  return true;
}

bool IsStoredProp(const TObject* instance, const TPropInfo& prop) {
  return prop.IsStored(instance);
}

const TMethodInfo* FindPublishedMethod(TClass cls, std::string_view name) {
  return cls ? cls->Members().FindMethod(name) : nullptr;
}

const TMethodInfo* FindPublishedMethodByCode(TClass cls, const void* code) {
  return cls ? cls->Members().FindMethodByCode(code) : nullptr;
}

const TFieldInfo* FindPublishedField(TClass cls, std::string_view name) {
  return cls ? cls->Members().FindField(name) : nullptr;
}

const TInterfaceEntry* GetInterfaceEntry(TClass cls, const TGUID& iid) {
  return cls ? cls->Members().FindInterface(iid) : nullptr;
}

// The accessor runs only for an instance of the declaring class or a descendant; nil and foreign
// objects raise.
TObject* TFieldInfo::Get(const TObject* instance) const {
  if (!instance || !instance->InheritsFrom(owner_)) InvalidPropertyValue();
  return get_(*this, instance);
}

void TFieldInfo::Set(TObject* instance, TObject* value) const {
  if (!instance || !instance->InheritsFrom(owner_)) InvalidPropertyValue();
  // Nil passes, so a field can be cleared; another object must fit the field's declared class.
  if (value && !value->InheritsFrom(fieldClass_)) InvalidPropertyValue();
  set_(*this, instance, value);
}

// ---- Typed property access ----------------------------------------------------------

namespace {

using OrdGet = Int64 (*)(const TPropInfo&, const TObject*);
using OrdSet = void (*)(const TPropInfo&, TObject*, Int64);
using FloatGet = double (*)(const TPropInfo&, const TObject*);
using FloatSet = void (*)(const TPropInfo&, TObject*, double);
using StrGet = std::string (*)(const TPropInfo&, const TObject*);
using StrSet = void (*)(const TPropInfo&, TObject*, std::string);
using VarGet = Variant (*)(const TPropInfo&, const TObject*);
using VarSet = void (*)(const TPropInfo&, TObject*, Variant);
using ObjGet = TObject* (*)(const TPropInfo&, const TObject*);
using ObjSet = void (*)(const TPropInfo&, TObject*, TObject*);
using MethodGet = TMethod (*)(const TPropInfo&, const TObject*);
using MethodSet = void (*)(const TPropInfo&, TObject*, TMethod);
using IntfGet = IInterface* (*)(const TPropInfo&, const TObject*);
using IntfSet = void (*)(const TPropInfo&, TObject*, IInterface*);

// The kinds whose accessors carry the value as Int64. Classes and interfaces are not among them,
// although GetOrdProp can return their pointers as numbers.
bool IsOrdinalKind(TTypeKind kind) {
  switch (kind) {
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkSet: case tkBool:
    case tkInt64: case tkQWord:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void InvalidType(const TPropInfo& prop) {
  throw EPropertyError(Format("Invalid property type: %s", {std::string(TypeName(prop.PropType()))}));
}

void CheckInstance(const TObject* instance, const TPropInfo& prop) {
  if (!instance || !instance->InheritsFrom(prop.DeclaringClass())) InvalidPropertyValue();
}

// Checks the instance, the kind and readability; answers the typed getter.
template <class Getter>
Getter Reader(const TObject* instance, const TPropInfo& prop, bool kindOk, void (*rawGet)()) {
  // The instance is checked first, then the kind, then the accessor, so a wrong object is reported
  // before a wrong type.
  CheckInstance(instance, prop);
  if (!kindOk) InvalidType(prop);
  if (!rawGet) throw EPropertyError("Property is write-only");
  // The raw pointer no longer shows its real signature, and a call through a wrong one is
  // undefined behaviour. The kind check above is what makes this cast valid: asking for text from
  // an Integer property stops there.
  return reinterpret_cast<Getter>(rawGet);
}

// The counterpart of Reader for setters: a property without a setter is read-only.
template <class Setter>
Setter Writer(const TObject* instance, const TPropInfo& prop, bool kindOk, void (*rawSet)()) {
  CheckInstance(instance, prop);
  if (!kindOk) InvalidType(prop);
  if (!rawSet) throw EPropertyError("Property is read-only");
  return reinterpret_cast<Setter>(rawSet);
}

// An ordinal value must lie in its type's range: an enumeration or set
// outside it would reach C++ code as a value that has no name.
void CheckOrdinalRange(const TPropInfo& prop, Int64 value) {
  const TTypeInfo* type = prop.PropType();
  switch (type->Kind()) {
    case tkEnumeration: case tkBool: {
      auto* ordinal = static_cast<const TOrdinalTypeInfo*>(type);
      if (value < ordinal->MinValue() || value > ordinal->MaxValue()) InvalidPropertyValue();
      break;
    }
    case tkSet: {
      int count = static_cast<const TSetTypeInfo*>(type)->CompType()->Count();
      // One bit is allowed per element: three elements give (1 << 3) - 1 = 7, so 8 is refused. A
      // count of 64 is treated apart because shifting a 64-bit value by 64 is undefined.
      std::uint64_t allowed = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
      if (static_cast<std::uint64_t>(value) & ~allowed) InvalidPropertyValue();
      break;
    }
    // Integer, character and 64-bit kinds reach the setter with the value as it was given.
    default:
      break;
  }
}


using detail::PropAccess;

template <class Getter>
Getter OrdinalReader(const TObject* instance, const TPropInfo& prop) {
  return Reader<Getter>(instance, prop, IsOrdinalKind(prop.Kind()), PropAccess::GetFn(prop));
}

bool IsDateType(const TTypeInfo* type) {
  return type == DateTimeTypeInfo() || type == DateTypeInfo() || type == TimeTypeInfo();
}

}  // namespace

// Class and interface properties answer their pointer as a number. A QWord above the Int64 range
// comes back negative, with the same bits.
Int64 GetOrdProp(const TObject* instance, const TPropInfo& prop) {
  switch (prop.Kind()) {
    case tkClass:
      return ObjectToBits(GetObjectProp(instance, prop));
    case tkInterface:
      return static_cast<Int64>(reinterpret_cast<std::uintptr_t>(GetInterfaceProp(instance, prop)));
    default:
      return OrdinalReader<OrdGet>(instance, prop)(prop, instance);
  }
}

void SetOrdProp(TObject* instance, const TPropInfo& prop, Int64 value) {
  if (prop.Kind() == tkClass) {
    // A number meant as an object goes through a checked conversion, and SetObjectProp then tests
    // the class as well. Interfaces cannot be set this way: they are no ordinal kind, so Writer
    // raises.
    SetObjectProp(instance, prop, BitsToObjectChecked(value));
    return;
  }
  auto set = Writer<OrdSet>(instance, prop, IsOrdinalKind(prop.Kind()), PropAccess::SetFn(prop));
  // The range is checked before the setter is called, so a refused value leaves the property as it
  // was.
  CheckOrdinalRange(prop, value);
  set(prop, instance, value);
}

std::string GetEnumProp(const TObject* instance, const TPropInfo& prop) {
  // Tested here because GetOrdProp would also accept kinds that have no names, such as integers.
  if (prop.Kind() != tkEnumeration && prop.Kind() != tkBool) InvalidType(prop);
  return GetEnumName(prop.PropType(), static_cast<int>(GetOrdProp(instance, prop)));
}

void SetEnumProp(TObject* instance, const TPropInfo& prop, const std::string& valueName) {
  if (prop.Kind() != tkEnumeration && prop.Kind() != tkBool) InvalidType(prop);
  int value = GetEnumValue(prop.PropType(), valueName);
  // Without this test, -1 would go on to SetOrdProp and raise an error that does not show the
  // unknown name.
  if (value < 0) UnknownEnumValue(valueName);
  SetOrdProp(instance, prop, value);
}

std::string GetSetProp(const TObject* instance, const TPropInfo& prop, bool brackets) {
  if (prop.Kind() != tkSet) InvalidType(prop);
  return SetToString(prop.PropType(), GetOrdProp(instance, prop), brackets);
}

void SetSetProp(TObject* instance, const TPropInfo& prop, const std::string& text) {
  if (prop.Kind() != tkSet) InvalidType(prop);
  SetOrdProp(instance, prop, StringToSet(prop.PropType(), text));
}

// Accepts text properties only and converts nothing; GetPropValue with preferStrings gives names
// for enumerations and sets.
std::string GetStrProp(const TObject* instance, const TPropInfo& prop) {
  return Reader<StrGet>(instance, prop, prop.Kind() == tkAString, PropAccess::GetFn(prop))(prop, instance);
}

void SetStrProp(TObject* instance, const TPropInfo& prop, const std::string& value) {
  Writer<StrSet>(instance, prop, prop.Kind() == tkAString, PropAccess::SetFn(prop))(prop, instance, value);
}

// Every floating type passes through double here, Currency and Extended included, so one accessor
// signature serves them all.
double GetFloatProp(const TObject* instance, const TPropInfo& prop) {
  return Reader<FloatGet>(instance, prop, prop.Kind() == tkFloat, PropAccess::GetFn(prop))(prop, instance);
}

void SetFloatProp(TObject* instance, const TPropInfo& prop, double value) {
  Writer<FloatSet>(instance, prop, prop.Kind() == tkFloat, PropAccess::SetFn(prop))(prop, instance, value);
}

// Goes straight to the ordinal reader, so unlike GetOrdProp it refuses class and interface
// properties.
Int64 GetInt64Prop(const TObject* instance, const TPropInfo& prop) {
  return OrdinalReader<OrdGet>(instance, prop)(prop, instance);
}

void SetInt64Prop(TObject* instance, const TPropInfo& prop, Int64 value) {
  // SetOrdProp would take the number for an object pointer, so class properties are refused first.
  if (prop.Kind() == tkClass) InvalidType(prop);
  SetOrdProp(instance, prop, value);
}

Variant GetVariantProp(const TObject* instance, const TPropInfo& prop) {
  return Reader<VarGet>(instance, prop, prop.Kind() == tkVariant, PropAccess::GetFn(prop))(prop, instance);
}

void SetVariantProp(TObject* instance, const TPropInfo& prop, const Variant& value) {
  Writer<VarSet>(instance, prop, prop.Kind() == tkVariant, PropAccess::SetFn(prop))(prop, instance, value);
}

TObject* GetObjectProp(const TObject* instance, const TPropInfo& prop, TClass minClass) {
  TObject* object =
      Reader<ObjGet>(instance, prop, prop.Kind() == tkClass, PropAccess::GetFn(prop))(prop, instance);
  // An object of another class than the one asked for gives nil and not an error, so the caller
  // cannot tell it from an empty property.
  if (object && minClass && !object->InheritsFrom(minClass)) return nullptr;
  return object;
}

void SetObjectProp(TObject* instance, const TPropInfo& prop, TObject* value) {
  auto set = Writer<ObjSet>(instance, prop, prop.Kind() == tkClass, PropAccess::SetFn(prop));
  // For a class property the type descriptor is the class itself, hence the cast. Nil passes
  // without a class test, which is how a reference is cleared.
  if (value && !value->InheritsFrom(static_cast<TClass>(prop.PropType()))) InvalidPropertyValue();
  set(prop, instance, value);
}

TMethod GetMethodProp(const TObject* instance, const TPropInfo& prop) {
  return Reader<MethodGet>(instance, prop, prop.Kind() == tkMethod, PropAccess::GetFn(prop))(prop, instance);
}

void SetMethodProp(TObject* instance, const TPropInfo& prop, const TMethod& value) {
  Writer<MethodSet>(instance, prop, prop.Kind() == tkMethod, PropAccess::SetFn(prop))(prop, instance, value);
}

IInterface* GetInterfaceProp(const TObject* instance, const TPropInfo& prop) {
  return Reader<IntfGet>(instance, prop, prop.Kind() == tkInterface, PropAccess::GetFn(prop))(prop, instance);
}

void SetInterfaceProp(TObject* instance, const TPropInfo& prop, IInterface* value) {
  Writer<IntfSet>(instance, prop, prop.Kind() == tkInterface, PropAccess::SetFn(prop))(prop, instance, value);
}

// ---- Any kind through a Variant ---------------------------------------------------------

namespace {

Variant OrdinalToVariant(const TPropInfo& prop, Int64 value, bool preferStrings) {
  const TTypeInfo* type = prop.PropType();
  switch (type->Kind()) {
    case tkBool: return Variant(value != 0);
    case tkChar: return Variant(static_cast<char>(value));
    case tkEnumeration:
      // preferStrings affects enumerations and sets only; the other kinds come out the same either
      // way.
      if (preferStrings) return Variant(GetEnumName(type, static_cast<int>(value)));
      return Variant(static_cast<std::int32_t>(value));
    case tkSet:
      if (preferStrings) return Variant(SetToString(type, value));
      break;
    // Restores the unsigned reading: the bits of -1 become 18446744073709551615 and not a negative
    // number.
    case tkQWord: return Variant(static_cast<std::uint64_t>(value));
    // Stays 64 bits wide even for small values, so the variant's type does not change with the
    // value.
    case tkInt64: return Variant(value);
    default: break;
  }
  // The remaining kinds use 32 bits when the value fits: a LongWord of 5 gives a 32-bit integer,
  // while 3000000000 is above 2147483647 and gives an Int64.
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(value));
  return Variant(value);
}

Int64 VariantToOrdinal(const TPropInfo& prop, const Variant& value) {
  const TTypeInfo* type = prop.PropType();
  switch (type->Kind()) {
    case tkBool:
      return value.AsBoolean() ? 1 : 0;
    case tkChar:
      if (value.IsText()) {
        std::string text = value.AsString();
        // Text gives its first byte, and empty text gives 0. The cast to unsigned keeps a byte
        // such as 0xE0 at 224 instead of -32.
        return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
      }
      return value.AsInteger();
    case tkEnumeration:
      // Text is looked up as a name. A number is passed on unchecked, because SetOrdProp tests the
      // range afterwards.
      if (value.IsText()) {
        std::string name = value.AsString();
        int ordinal = GetEnumValue(type, name);
        if (ordinal < 0) UnknownEnumValue(name);
        return ordinal;
      }
      return value.AsInt64();
    case tkSet:
      if (value.IsText()) return StringToSet(type, value.AsString());
      return value.AsInt64();
    case tkQWord:
      return static_cast<Int64>(value.AsQWord());
    default:
      return value.AsInt64();
  }
}

}  // namespace

Variant GetPropValue(const TObject* instance, const TPropInfo& prop, bool preferStrings) {
  switch (prop.Kind()) {
    case tkFloat: {
      double value = GetFloatProp(instance, prop);
      // Dates are stored as plain doubles, so they must be recognised by their descriptor here, or
      // they would come out as ordinary numbers.
      if (IsDateType(prop.PropType())) return Variant::FromDate(value);
      if (static_cast<const TFloatTypeInfo*>(prop.PropType())->FloatType() == TFloatType::Curr)
        return Variant(Currency::FromDouble(value));
      return Variant(value);
    }
    case tkAString: return Variant(GetStrProp(instance, prop));
    case tkVariant: return GetVariantProp(instance, prop);
    case tkClass: return ObjectToVariant(GetObjectProp(instance, prop));
    case tkMethod: return MethodToVariant(GetMethodProp(instance, prop));
    case tkInterface: return Variant::FromInterface(GetInterfaceProp(instance, prop));
    default:
      // Refuses kinds without an accessor signature, such as records, with the type's name in the
      // error.
      if (!IsOrdinalKind(prop.Kind())) InvalidType(prop);
      return OrdinalToVariant(prop, GetOrdProp(instance, prop), preferStrings);
  }
}

void SetPropValue(TObject* instance, const TPropInfo& prop, const Variant& value) {
  switch (prop.Kind()) {
    case tkFloat:
      // Dates are converted with the date rules of VarToDateTime, other floating types as numbers.
      SetFloatProp(instance, prop, IsDateType(prop.PropType()) ? VarToDateTime(value) : value.AsDouble());
      return;
    case tkAString: SetStrProp(instance, prop, value.AsString()); return;
    case tkVariant: SetVariantProp(instance, prop, value); return;
    // Two checks apply: the variant must convert to an object here, and SetObjectProp then tests
    // that object's class.
    case tkClass: SetObjectProp(instance, prop, VariantToObjectChecked(value)); return;
    case tkMethod: SetMethodProp(instance, prop, VariantToMethod(value)); return;
    case tkInterface: SetInterfaceProp(instance, prop, value.AsInterface()); return;
    default:
      if (!IsOrdinalKind(prop.Kind())) InvalidType(prop);
      // The variant is turned into an ordinal first and range-checked in SetOrdProp, so a number
      // outside an enumeration raises here too.
      SetOrdProp(instance, prop, VariantToOrdinal(prop, value));
  }
}

// ---- By name --------------------------------------------------------------------------

Int64 GetOrdProp(const TObject* instance, std::string_view name) {
  // FindPropInfo raises for an unknown name or a nil instance, so the overloads by name never pass
  // on a missing property. The name is looked up in the instance's actual class, ignoring case, so
  // properties added by a descendant are found.
  return GetOrdProp(instance, FindPropInfo(instance, name));
}
void SetOrdProp(TObject* instance, std::string_view name, Int64 value) {
  SetOrdProp(instance, FindPropInfo(instance, name), value);
}
std::string GetEnumProp(const TObject* instance, std::string_view name) {
  return GetEnumProp(instance, FindPropInfo(instance, name));
}
void SetEnumProp(TObject* instance, std::string_view name, const std::string& valueName) {
  SetEnumProp(instance, FindPropInfo(instance, name), valueName);
}
std::string GetSetProp(const TObject* instance, std::string_view name, bool brackets) {
  return GetSetProp(instance, FindPropInfo(instance, name), brackets);
}
void SetSetProp(TObject* instance, std::string_view name, const std::string& text) {
  SetSetProp(instance, FindPropInfo(instance, name), text);
}
std::string GetStrProp(const TObject* instance, std::string_view name) {
  return GetStrProp(instance, FindPropInfo(instance, name));
}
void SetStrProp(TObject* instance, std::string_view name, const std::string& value) {
  SetStrProp(instance, FindPropInfo(instance, name), value);
}
double GetFloatProp(const TObject* instance, std::string_view name) {
  return GetFloatProp(instance, FindPropInfo(instance, name));
}
void SetFloatProp(TObject* instance, std::string_view name, double value) {
  SetFloatProp(instance, FindPropInfo(instance, name), value);
}
Int64 GetInt64Prop(const TObject* instance, std::string_view name) {
  return GetInt64Prop(instance, FindPropInfo(instance, name));
}
void SetInt64Prop(TObject* instance, std::string_view name, Int64 value) {
  SetInt64Prop(instance, FindPropInfo(instance, name), value);
}
Variant GetVariantProp(const TObject* instance, std::string_view name) {
  return GetVariantProp(instance, FindPropInfo(instance, name));
}
void SetVariantProp(TObject* instance, std::string_view name, const Variant& value) {
  SetVariantProp(instance, FindPropInfo(instance, name), value);
}
TObject* GetObjectProp(const TObject* instance, std::string_view name, TClass minClass) {
  // minClass is passed on, so an object of another class gives nil here too, while an unknown name
  // raises.
  return GetObjectProp(instance, FindPropInfo(instance, name), minClass);
}
void SetObjectProp(TObject* instance, std::string_view name, TObject* value) {
  SetObjectProp(instance, FindPropInfo(instance, name), value);
}
TMethod GetMethodProp(const TObject* instance, std::string_view name) {
  return GetMethodProp(instance, FindPropInfo(instance, name));
}
void SetMethodProp(TObject* instance, std::string_view name, const TMethod& value) {
  SetMethodProp(instance, FindPropInfo(instance, name), value);
}
IInterface* GetInterfaceProp(const TObject* instance, std::string_view name) {
  return GetInterfaceProp(instance, FindPropInfo(instance, name));
}
void SetInterfaceProp(TObject* instance, std::string_view name, IInterface* value) {
  SetInterfaceProp(instance, FindPropInfo(instance, name), value);
}
Variant GetPropValue(const TObject* instance, std::string_view name, bool preferStrings) {
  return GetPropValue(instance, FindPropInfo(instance, name), preferStrings);
}
void SetPropValue(TObject* instance, std::string_view name, const Variant& value) {
  // The lookup is repeated on every call; code that sets one property many times can fetch the
  // TPropInfo once and use the other overload.
  SetPropValue(instance, FindPropInfo(instance, name), value);
}

}  // namespace qel
