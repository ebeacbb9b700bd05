#include "platform/classes/object.h"

#include <strings.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "platform/classes/persistent.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

// ---- Class records ---------------------------------------------------------------

bool TClassInfo::ClassNameIs(const std::string& name) const noexcept {
  return strcasecmp(Name(), name.c_str()) == 0;
}

TObject* TClassInfo::CreateInstance(TComponent* owner, TCollection* collection) const {
  if (!factory_ || constructorKind_ == TConstructorKind::None)
    throw EInvalidOperation(Format("Cannot create an instance of %s", {std::string(Name())}));
  switch (constructorKind_) {
    case TConstructorKind::Owner: return factory_(owner);
    case TConstructorKind::Collection: return factory_(collection);
    default: return factory_(nullptr);
  }
}

const TClassMembers& TClassInfo::Members() const {
  if (!members_) {
    // Built once per class and kept for the life of the process.
    auto* members = new TClassMembers(this);
    if (parent_) members->Inherit(&parent_->Members());
    describe_(*members);
    members->Finish();
    members_ = members;
  }
  return *members_;
}

// ---- TObject ---------------------------------------------------------------------

constinit TClassInfo TObject::classInfo_{"TObject",
                                         nullptr,
                                         sizeof(TObject),
                                         TConstructorKind::Plain,
                                         &detail::ClassInfoMaker::Construct<TObject>,
                                         &detail::ClassInfoMaker::Describe<TObject>};

void TObject::DescribeClass(TClassBuilder<TObject>&) {}

namespace {

// A set of object addresses kept in one open-addressed table: every object
// made and freed passes through it, and a table of nodes would cost a heap
// block for each of them and a cache miss for each look-up.
class TObjectAddressSet {
public:
  ~TObjectAddressSet() { delete[] slots_; }

  void Insert(const TObject* object) {
    if ((count_ + 1) * 2 > capacity_) Grow();
    std::size_t at = Home(object);
    while (slots_[at] && slots_[at] != object) at = (at + 1) & (capacity_ - 1);
    if (!slots_[at]) {
      slots_[at] = object;
      ++count_;
    }
  }

  bool Contains(const TObject* object) const noexcept {
    if (!object || count_ == 0) return false;
    for (std::size_t at = Home(object); slots_[at]; at = (at + 1) & (capacity_ - 1))
      if (slots_[at] == object) return true;
    return false;
  }

  // Moves back the entries behind the freed slot that would otherwise no
  // longer be found from their home slot, so that no marker of a removed
  // entry is needed and look-ups stay short.
  void Erase(const TObject* object) noexcept {
    if (!object || count_ == 0) return;
    const std::size_t mask = capacity_ - 1;
    std::size_t hole = Home(object);
    while (slots_[hole] != object) {
      if (!slots_[hole]) return;
      hole = (hole + 1) & mask;
    }
    for (std::size_t at = (hole + 1) & mask; slots_[at]; at = (at + 1) & mask) {
      const std::size_t home = Home(slots_[at]);
      // The entry may fill the hole if its home is not between the hole
      // (exclusive) and its own slot (inclusive), going round the table.
      if (((at - home) & mask) >= ((at - hole) & mask)) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = nullptr;
    --count_;
  }

  std::size_t Size() const noexcept { return count_; }

private:
  std::size_t Home(const TObject* object) const noexcept {
    // Objects are aligned to 16 bytes at least; the multiplication spreads
    // the remaining bits over the upper ones, which the shift keeps.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object) >> 4);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - shift_));
  }

  void Grow() {
    const TObject** old = slots_;
    const std::size_t oldCapacity = capacity_;
    capacity_ = oldCapacity ? oldCapacity * 2 : 1024;
    shift_ = oldCapacity ? shift_ + 1 : 10;
    slots_ = new const TObject*[capacity_]();
    count_ = 0;
    for (std::size_t i = 0; i < oldCapacity; ++i)
      if (old[i]) Insert(old[i]);
    delete[] old;
  }

  const TObject** slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  unsigned shift_ = 0;  // log2 of capacity_
};

const TObject*& RecentPlace(const TObject* object) noexcept {
  return detail::recentLive[detail::RecentLivePlace(object)];
}

// Every live object; a look-up that finds one remembers it in front.
class TLiveObjects {
public:
  void Add(const TObject* object) { objects_.Insert(object); }
  void Remove(const TObject* object) noexcept {
    const TObject*& recent = RecentPlace(object);
    if (recent == object) recent = nullptr;
    objects_.Erase(object);
  }
  bool Contains(const TObject* object) noexcept {
    const TObject*& recent = RecentPlace(object);
    if (recent == object && object) return true;
    if (!objects_.Contains(object)) return false;
    recent = object;
    return true;
  }
  std::size_t Count() const noexcept { return objects_.Size(); }

private:
  TObjectAddressSet objects_;
};

// Never destroyed: objects may outlive the statics of this unit.
TLiveObjects& LiveObjects() {
  static auto* objects = new TLiveObjects();
  return *objects;
}

std::unordered_set<const void*>& KnownMethodCodes() {
  static auto* codes = new std::unordered_set<const void*>();
  return *codes;
}

}  // namespace

TObject::TObject() noexcept {
  LiveObjects().Add(this);
}

TObject::~TObject() {
  LiveObjects().Remove(this);
}

void TObject::operator delete(TObject* object, std::destroying_delete_t) noexcept {
  if (object->destroying_) return;  // already on its way out
  object->destroying_ = true;
  LiveObjects().Remove(object);
  try {
    object->BeforeDestruction();
  } catch (...) {
    // A destructor cannot report; the object goes all the same.
  }
  object->~TObject();
  ::operator delete(object);
}

void* TObject::MethodAddress(const std::string& name) const {
  const TMethodInfo* method = ClassType()->Members().FindMethod(name);
  return method ? method->Code : nullptr;
}

std::string TObject::MethodName(const void* code) const {
  const TMethodInfo* method = ClassType()->Members().FindMethodByCode(code);
  return method ? method->Name : std::string();
}

bool TObject::GetInterface(const TGUID& iid, void** out) {
  if (out) *out = nullptr;
  const TInterfaceEntry* entry = ClassType()->Members().FindInterface(iid);
  if (!entry) return false;
  void* intf = entry->Get(this);
  if (!intf) return false;
  if (out) {
    static_cast<IInterface*>(intf)->AddRef();
    *out = intf;
  }
  return true;
}

std::int32_t TObject::QueryInterface(const TGUID& iid, void** out) {
  return GetInterface(iid, out) ? S_OK : E_NOINTERFACE;
}

// ---- Class registry -----------------------------------------------------------------

namespace {

std::unordered_map<std::string, TClass>& ClassRegistry() {
  static auto* registry = new std::unordered_map<std::string, TClass>();
  return *registry;
}

void RegisterClassName(const std::string& name, TClass cls) {
  auto [it, inserted] = ClassRegistry().emplace(UpperCase(name), cls);
  if (!inserted && it->second != cls)
    throw EFilerError(Format("A class named %s already exists", {name}));
}

}  // namespace

void RegisterClass(TClass cls) {
  for (; cls; cls = cls->ClassParent()) {
    auto it = ClassRegistry().find(UpperCase(cls->Name()));
    if (it != ClassRegistry().end() && it->second == cls) break;  // ancestors are there too
    RegisterClassName(cls->Name(), cls);
    if (cls == TPersistent::StaticClass()) break;
  }
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass cls : classes) RegisterClass(cls);
}

void RegisterClassAlias(TClass cls, const std::string& alias) {
  RegisterClassName(alias, cls);
}

void UnRegisterClass(TClass cls) {
  auto& registry = ClassRegistry();
  for (auto it = registry.begin(); it != registry.end();)
    it = it->second == cls ? registry.erase(it) : std::next(it);
}

TClass GetClass(const std::string& name) {
  auto it = ClassRegistry().find(UpperCase(name));
  return it == ClassRegistry().end() ? nullptr : it->second;
}

TClass FindClass(const std::string& name) {
  TClass cls = GetClass(name);
  if (!cls) throw EClassNotFound(Format("Class \"%s\" not found", {name}));
  return cls;
}

// ---- Live objects ---------------------------------------------------------------------

TObject* BitsToObject(Int64 bits) noexcept {
  auto* candidate = reinterpret_cast<const TObject*>(static_cast<std::uintptr_t>(bits));
  if (!IsLiveObject(candidate)) return nullptr;
  return const_cast<TObject*>(candidate);
}

TObject* BitsToObjectChecked(Int64 bits) {
  if (bits == 0) return nullptr;
  TObject* object = BitsToObject(bits);
  if (!object) throw EInvalidPointer("Invalid pointer operation");
  return object;
}

namespace detail {
constinit std::array<const TObject*, kRecentLivePlaces> recentLive{};

bool IsLiveObjectInSet(const TObject* object) noexcept {
  return LiveObjects().Contains(object);
}
}  // namespace detail

std::size_t LiveObjectCount() noexcept {
  return LiveObjects().Count();
}

Variant ObjectToVariant(const TObject* object) {
  return Variant(ObjectToBits(object));
}

namespace {
bool HoldsNoObject(const Variant& value) {
  return value.IsEmpty() || value.IsNull();
}
}  // namespace

TObject* VariantToObject(const Variant& value) {
  // An object's own form (ObjectToVariant's), the common case, at once.
  if (value.VarType() == varInt64) return BitsToObject(value.RawInt64());
  if (HoldsNoObject(value) || !VarIsOrdinal(value)) return nullptr;
  return BitsToObject(value.AsInt64());
}

TObject* VariantToObjectChecked(const Variant& value) {
  if (HoldsNoObject(value)) return nullptr;
  return BitsToObjectChecked(value.AsInt64());
}

// ---- Methods in Variants -----------------------------------------------------------------

void RegisterMethodCode(const void* code) {
  if (code) KnownMethodCodes().insert(code);
}

bool IsKnownMethodCode(const void* code) noexcept {
  return code && KnownMethodCodes().contains(code);
}

Variant MethodToVariant(const TMethod& method) {
  if (!method.Code && !method.Data) return Variant(std::string());
  std::string bytes(sizeof(TMethod), '\0');
  std::memcpy(bytes.data(), &method, sizeof(TMethod));
  return Variant(std::move(bytes));
}

TMethod VariantToMethod(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return TMethod{};
  std::string bytes = value.AsString();
  if (bytes.empty()) return TMethod{};
  if (bytes.size() != sizeof(TMethod)) throw EInvalidCast("Invalid class typecast");
  TMethod method;
  std::memcpy(&method, bytes.data(), sizeof(TMethod));
  bool dataOk = !method.Data || IsLiveObject(method.Data);
  bool codeOk = !method.Code || IsKnownMethodCode(method.Code) ||
                IsLiveObject(static_cast<const TObject*>(method.Code));
  if (!dataOk || !codeOk) throw EInvalidCast("Invalid class typecast");
  return method;
}

}  // namespace qel
