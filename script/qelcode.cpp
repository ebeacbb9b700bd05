/*
 * Holds the model that scripts are resolved against: a tree of classes and member items whose
 * values, indices and calls end in native handlers, in property information or in a slot of a
 * value frame. Lookup by name starts at a node's own list and goes on through its masters, the
 * site class of an owner and the parent classes, while classes themselves are found in one
 * process-wide registry. Mirrors of native classes are built on demand from their type
 * information, parents before descendants. Naming an item is what lists it with its owner and, for
 * a class, registers it, so handlers and types are set first. A root class has to be set before
 * unknown type names can be given classes.
 */
#include "script/qelcode.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/qelsys.h"
#include "platform/classes/persistent.h"
#include "platform/classes/rtti.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/strutils.h"
#include "script/qelcodef.h"

namespace qel {

// ---- Objects inside Variants ----------------------------------------------------------

std::string ClsPtrToStr(const void* pointer) {
  // The address is written in decimal. FindItemFrom appends it to a class name to find the site
  // class of one particular object, so the class has to be registered under exactly this form.
  return std::to_string(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

// ---- Native handler convention --------------------------------------------------------------

void CallNative(Variant& result, TObject* instance, std::span<Variant> args, TClsProcEntry plain,
                const TClsObjProcEntry& bound) {
  // A plain pointer wins over a bound handler. With neither, the result is the instance itself,
  // which is why the setters below test for a handler before they come here.
  if (plain) plain(result, instance, args);
  else if (bound) bound(result, instance, args);
  else result = ObjToVar(instance);
}

void CallNativeGetter(Variant& result, TObject* instance, TClsProcEntry plain,
                      const TClsObjProcEntry& bound) {
  // One empty argument is passed rather than an empty span, so a handler that touches args[0]
  // stays in bounds.
  Variant arg;
  CallNative(result, instance, std::span<Variant>(&arg, 1), plain, bound);
}

void CallNativeSetter(TObject* instance, const Variant& value, TClsProcEntry plain,
                      const TClsObjProcEntry& bound) {
  // Without a handler the write has no effect and raises no error.
  if (!plain && !bound) return;
  // Handlers take a span they may write to, so the caller's constant value is copied first.
  Variant arg = value;
  Variant dropped;
  CallNative(dropped, instance, std::span<Variant>(&arg, 1), plain, bound);
}

namespace {

// The arguments of an indexed handler: copies of the indices, and of the
// value for a setter, which the handler may change and which are cleared
// when the call is over. The few dimensions that indexed items have live on
// the native stack; more take the heap. Inline: an index read is the hot
// path of sorting through a property, and the copies are a few stores.
class TIndexArgs {
public:
  // The count includes the value: two indices and a value make 3 and stay on the stack, four
  // indices and a value make 5 and go to the heap.
  __attribute__((always_inline)) explicit TIndexArgs(std::span<const Variant> indices,
                                                     const Variant* value = nullptr)
      : count_(indices.size() + (value ? 1 : 0)) {
    if (count_ > kOnStack) {
      heap_ = std::make_unique<Variant[]>(count_);
      std::copy(indices.begin(), indices.end(), heap_.get());
      // The value follows the last index, the same place it takes in the stack form.
      if (value) heap_[indices.size()] = *value;
      args_ = heap_.get();
      return;
    }
    // The buffer is raw memory, so the arguments are constructed in place and exactly count_ of
    // them exist afterwards; the destructor relies on that number.
    args_ = reinterpret_cast<Variant*>(stack_);
    for (std::size_t i = 0; i < indices.size(); ++i) new (args_ + i) Variant(indices[i]);
    if (value) new (args_ + indices.size()) Variant(*value);
  }
  __attribute__((always_inline)) ~TIndexArgs() {
    // heap_ also tells which storage is in use. A heap array destroys its own elements, while
    // those built in the raw buffer have to be destroyed by hand.
    if (!heap_) std::destroy_n(args_, count_);
  }
  // A copy would keep args_ pointing into the buffer of the object it was copied from.
  TIndexArgs(const TIndexArgs&) = delete;
  TIndexArgs& operator=(const TIndexArgs&) = delete;

  // The span points into this object, so it must not be kept after the call that uses it.
  std::span<Variant> Span() noexcept { return {args_, count_}; }

private:
  static constexpr std::size_t kOnStack = 4;
  std::size_t count_;
  Variant* args_ = nullptr;
  // Raw aligned bytes instead of an array of Variants: unused places cost no construction, and the
  // heap form leaves the buffer untouched.
  alignas(Variant) unsigned char stack_[kOnStack * sizeof(Variant)];
  std::unique_ptr<Variant[]> heap_;
};

}  // namespace

// The handler sees the indices in order and the value last: writing v at [i, j] passes {i, j, v}.
void CallNativeArraySetter(TObject* instance, std::span<const Variant> indices,
                           const Variant& value, TClsProcEntry plain,
                           const TClsObjProcEntry& bound) {
  if (!plain && !bound) return;
  TIndexArgs args(indices, &value);
  Variant dropped;
  CallNative(dropped, instance, args.Span(), plain, bound);
}

// ---- Process-wide state ------------------------------------------------------------------------

namespace {

// The class pointers are borrowed. The destructor of TCls clears those that point to the class
// being destroyed, so the accessors below return null afterwards.
struct ModelState {
  TCls* root = nullptr;
  TUnitCls* unitCls = nullptr;
  TProgramCls* programCls = nullptr;
  TCls* floatCls = nullptr;
  TNewSignatureHook newSignature = nullptr;
};

ModelState& State() {
  // Built on first use, so it can be reached from static initialisers that run before those of
  // this file.
  static ModelState state;
  return state;
}

// Script names without regard to case, Cyrillic letters included.
std::string NameKey(const std::string& name) {
  // Keys of the class registry and of the item lists are made here both when storing and when
  // searching; a raw name used on either side would miss.
  return AnsiUpperCase(name);
}

// Classes by name. Several classes may bear one name for a while (a script
// declaring a class of a native class's name); the latest registered answers.
class TClsRegistry {
public:
  // Nothing checks for a class already in the list, so a caller has to leave under the old key
  // before entering again, as TCls::SetName does.
  void Enter(const std::string& key, TCls* cls) { byName_[key].push_back(cls); }
  void Leave(const std::string& key, TCls* cls) {
    auto it = byName_.find(key);
    if (it == byName_.end()) return;
    auto& list = it->second;
    // Searching from the end takes out the latest entry of this class and keeps the order of the
    // others. With {A, B} under one name B answers; once B leaves, A answers again.
    for (auto at = list.end(); at != list.begin();) {
      --at;
      if (*at == cls) {
        list.erase(at);
        break;
      }
    }
    // A list left empty has to go, because Find takes the last element without checking for one.
    if (list.empty()) byName_.erase(it);
  }
  TCls* Find(const std::string& key) const {
    auto it = byName_.find(key);
    return it == byName_.end() ? nullptr : it->second.back();
  }

private:
  std::unordered_map<std::string, std::vector<TCls*>> byName_;
};

TClsRegistry& Registry() {
  static auto* registry = new TClsRegistry();  // outlives every class
  return *registry;
}

// Moves a component to another owner (nil: none).
void ChangeOwnerOf(TComponent* component, TComponent* newOwner) {
  if (!component || component->Owner() == newOwner) return;
  // The old owner lets go before the new one takes the component, so it is not in two owners'
  // lists at once.
  if (component->Owner()) component->Owner()->RemoveComponent(component);
  if (newOwner) newOwner->InsertComponent(component);
}

// Lookups along masters, owners and parents stop here: a cycle in a
// hand-made model must not take the program down.
constexpr int kMaxLookupDepth = 256;

}  // namespace

TCls* RootCls() noexcept { return State().root; }
void SetRootCls(TCls* root) noexcept { State().root = root; }
TUnitCls* UnitCls() noexcept { return State().unitCls; }
void SetUnitCls(TUnitCls* cls) noexcept { State().unitCls = cls; }
TProgramCls* ProgramCls() noexcept { return State().programCls; }
void SetProgramCls(TProgramCls* cls) noexcept { State().programCls = cls; }
TCls* FloatCls() noexcept { return State().floatCls; }
void SetFloatCls(TCls* cls) noexcept { State().floatCls = cls; }
// ClsOfMethodType calls the hook for a new signature class that has no event method yet. At that
// moment the class is named and registered but still has no parameters.
void SetNewSignatureHook(TNewSignatureHook hook) noexcept { State().newSignature = hook; }

TClsCompilerClass CompilerClass = nullptr;

// ---- TCompItem -------------------------------------------------------------------------------

TCompItem::TCompItem(TComponent* owner) : TComponent(owner) {}

TCompItem::~TCompItem() {
  // The name is still intact here, so the master can find the entry. If the master was destroyed
  // first, it has already set master_ to null and nothing is called.
  if (master_) master_->RemoveItem(Name(), this);
}

// Keeps the master's list in step with the name. An item without a master whose owner is a TComp
// is listed there on its first naming, which is how newly created members become visible to
// lookup. An empty name on an unnamed item changes nothing and leaves it unlisted.
void TCompItem::SetName(const std::string& name) {
  if (name != Name()) {
    if (master_) {
      master_->RenameItem(Name(), name, this);
    } else if (Owner() && Owner()->InheritsFrom(TComp::StaticClass())) {
      static_cast<TComp*>(Owner())->AddItem(name, this);
    }
  }
  // The name changes last, because RenameItem above needs the old one to find the entry.
  ChangeName(name);
}

TCls* TCompItem::Cls() const noexcept {
  // A class may go before the items typed with it (a site class with its
  // component); a freed class reads as none.
  if (!cls_ || !IsLiveObject(cls_)) return nullptr;
  return cls_;
}

void TCompItem::SetCls(TCls* cls) {
  cls_ = cls;
}

std::string TCompItem::ClsName() const {
  TCls* cls = Cls();
  // No class reads as a single space, not as an empty text, which FindCls would take for the root
  // class.
  return cls ? cls->Name() : std::string(" ");
}

namespace {
// The class of a type name: the registered one, else an empty class made
// under the root class.
TCls* ClassOfTypeName(const std::string& name) {
  if (TCls* cls = FindCls(name)) return cls;
  TCls* root = RootCls();
  if (!root) return nullptr;
  // Naming the class both lists it under the root and registers it, so the next use of the same
  // type name finds this one. ClsOfClassDepth later recognises such a placeholder by its owner,
  // the root, and fills it in.
  TCls* cls = Create<TCls>(root);
  cls->SetName(name);
  return cls;
}
}  // namespace

void TCompItem::SetClsName(const std::string& name) {
  SetCls(ClassOfTypeName(name));
}

// ---- TComp -------------------------------------------------------------------------------------

// The items by name (first of a name stays) and every item that has this
// node as master, listed or not, so that the node can let go of them.
class TComp::TItemList {
public:
  // May hold fewer entries than members: an item whose name was already taken is a member without
  // an entry here.
  std::unordered_map<std::string, TCompItem*> byName;
  std::unordered_set<TCompItem*> members;
};

TComp::TComp(TComponent* owner) : TCompItem(owner) {}

TComp::~TComp() {
  if (items_) {
    // The items are not deleted, only cut loose, so that their own destructors do not call back
    // into a node that is gone.
    for (TCompItem* item : items_->members) item->master_ = nullptr;
  }
}

void TComp::AddItem(const std::string& name, TCompItem* item) {
  // An item that already has a master is refused without an error; moving one takes a RemoveItem
  // first, as RenameItem and MoveUnder do.
  if (!item || item->master_) return;
  if (!items_) items_ = std::make_unique<TItemList>();
  // emplace leaves an existing entry alone: adding "foo" after "Foo" keeps the first in the list,
  // yet the second still becomes a member and gets this master.
  items_->byName.emplace(NameKey(name), item);
  items_->members.insert(item);
  item->master_ = this;
}

// An item that has a master is renamed through SetName, so that this master, which may be another
// node, updates its own list. A free item is listed here and then takes the name directly, because
// SetName would list it with its owner instead.
void TComp::AddNamedItem(const std::string& name, TCompItem* item) {
  if (!item) return;
  if (item->master_) {
    item->SetName(name);
    return;
  }
  AddItem(name, item);
  item->ChangeName(name);
}

void TComp::RemoveItem(const std::string& name, TCompItem* item) {
  if (!items_ || !item) return;
  auto it = items_->byName.find(NameKey(name));
  // The entry goes only if it is this very item's; an item that lost its name to an earlier one
  // must not unlist that one.
  if (it != items_->byName.end() && it->second == item) items_->byName.erase(it);
  // Membership decides whether the master is cleared, so an unlisted member is released too and an
  // item of another node is left as it is.
  if (items_->members.erase(item)) item->master_ = nullptr;
}

void TComp::RenameItem(const std::string& oldName, const std::string& newName, TCompItem* item) {
  // Removal comes first because AddItem refuses an item that still has a master. If the new name
  // is taken, the item remains a member but is no longer found by name.
  RemoveItem(oldName, item);
  AddItem(newName, item);
}

int TComp::CompItemCount() const noexcept {
  // Counts distinct names, not members: two items of one name count as one.
  return items_ ? static_cast<int>(items_->byName.size()) : 0;
}

int TComp::GetItemCount() const {
  int count = CompItemCount();
  // Counts are summed along the masters, so a name present both here and in a master counts twice
  // although lookup finds only the nearer item.
  if (Master()) count += Master()->GetItemCount();
  return count;
}

bool TComp::FindOwnItem(const std::string& name, TCompItem*& item) const {
  // Cleared up front, so the caller gets null whenever the result is false.
  item = nullptr;
  if (!items_) return false;
  auto it = items_->byName.find(NameKey(name));
  if (it == items_->byName.end()) return false;
  item = it->second;
  return true;
}

bool TComp::FindItem(const std::string& name, TCompItem*& item) const {
  return FindItemDepth(name, item, 0);
}

bool TComp::FindItemDepth(const std::string& name, TCompItem*& item, int depth) const {
  item = nullptr;
  // Moving on to a master, a site class or a parent adds one to the depth. Depths 0 to 256 are
  // searched; at 257 the lookup answers "not found", which is what ends a cycle.
  if (depth > kMaxLookupDepth) return false;
  return FindItemFrom(name, item, depth + 1);
}

bool TComp::FindItemFrom(const std::string& name, TCompItem*& item, int depth) const {
  if (FindOwnItem(name, item)) return true;
  // A node with a master leaves the rest of the search to it, so the walk along the owners below
  // is reached only where there is no master.
  if (Master()) return Master()->FindItemDepth(name, item, depth);
  // Code of a component sees the siblings of its components: the site class
  // of the first owner that has a child of that name.
  for (TComponent* owner = Owner(); owner; owner = owner->Owner()) {
    if (!owner->FindComponent(name)) continue;
    // The child's presence only picks the owner; the item itself comes from the owner's site
    // class. For an owner of class TFoo at address 4096 that class is called "TFoo4096".
    TCls* site = FindCls(owner->ClassName() + ClsPtrToStr(owner));
    // The first owner with such a child ends the walk even when it has no site class. Searching
    // this same node again could only repeat the failed lookup.
    if (!site || site == this) return false;
    return site->FindItemDepth(name, item, depth);
  }
  return false;
}

TCompItem* TComp::ItemByName(const std::string& name) const {
  TCompItem* item = nullptr;
  FindItem(name, item);
  return item;
}

bool TComp::HasItem(const std::string& name) const {
  TCompItem* item = nullptr;
  // Looks at this node's own list alone; FindItem is the one that also asks masters and parents.
  return FindOwnItem(name, item);
}

void TComp::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
}

// Objects to no name, so children of one node may share a name; the item list then answers with
// the first.
void TComp::ValidateRename(TComponent*, const std::string&, const std::string&) {}

// ---- TCls --------------------------------------------------------------------------------------

TCls::TCls(TComponent* owner) : TComp(owner) {}

TCls::~TCls() {
  // The stored key is used rather than one made from the current name, because it is the key the
  // class was entered under.
  if (registered_) Registry().Leave(registeredName_, this);
  if (State().root == this) State().root = nullptr;
  if (State().floatCls == this) State().floatCls = nullptr;
  if (State().unitCls == this) State().unitCls = nullptr;
  if (State().programCls == this) State().programCls = nullptr;
}

void TCls::SetName(const std::string& name) {
  // Leaves under the old key before the name changes. The class is entered again even when the
  // name stays the same, which makes it the latest of that name and so the one FindCls returns.
  if (registered_) Registry().Leave(registeredName_, this);
  TCompItem::SetName(name);
  registeredName_ = NameKey(name);
  Registry().Enter(registeredName_, this);
  registered_ = true;
}

TCls* TCls::GetClsParent() const {
  TComponent* owner = Owner();
  // Ownership doubles as inheritance: a class owned by another class has that one as its parent.
  if (owner && owner->InheritsFrom(TCls::StaticClass())) return static_cast<TCls*>(owner);
  return nullptr;
}

// Has no effect, because the parent of a plain class follows from its owner; TInstanceCls is the
// one that keeps a parent of its own.
void TCls::SetClsParent(TCls*) {}

int TCls::GetItemCount() const {
  int count = TComp::GetItemCount();
  TCls* parent = GetClsParent();
  // The parent is usually the master as well, since naming a class lists it with its owner.
  // TComp::GetItemCount has counted the master already, so it must not be added again.
  if (parent && parent != Master()) count += parent->GetItemCount();
  return count;
}

bool TCls::FindItemFrom(const std::string& name, TCompItem*& item, int depth) const {
  if (TComp::FindItemFrom(name, item, depth)) return true;
  TCls* parent = GetClsParent();
  // Parents are asked after the masters have failed. A parent that is also the master has been
  // searched by then, and a class set as its own parent would only search itself again.
  if (parent && parent != Master() && parent != this) return parent->FindItemDepth(name, item, depth);
  return false;
}

// The full name carries the type: "Count:Integer" makes an item Count of class Integer, and a name
// without a colon is typed Variant. SetName comes last, so the item is listed with its handlers
// and type in place.
ICompItem* TCls::AddPropCalls(const std::string& fullName, TClsObjProcEntry getter,
                              TClsObjProcEntry setter) {
  std::string name;
  std::string typeName;
  SplitNameType(fullName, name, typeName);
  auto* item = Create<TPropItem>(this);
  item->SetClsName(typeName);
  item->OnGetValueCall = getter;
  item->OnSetValueCall = setter;
  item->SetName(name);
  return item;
}

// Works like AddPropCalls but fills the handlers that return the value directly; the value items
// try these before the plain and bound ones.
ICompItem* TCls::AddPropEvents(const std::string& fullName, TGetValueNotify getter,
                               TSetValueNotify setter) {
  std::string name;
  std::string typeName;
  SplitNameType(fullName, name, typeName);
  auto* item = Create<TPropItem>(this);
  item->SetClsName(typeName);
  item->OnGetValue = getter;
  item->OnSetValue = setter;
  item->SetName(name);
  return item;
}

TInstanceCls::TInstanceCls(TComponent* owner) : TCls(owner) {}

TCls* TInstanceCls::GetClsParent() const {
  // An explicit parent wins over the owner. It is borrowed and may be freed first, in which case
  // the class falls back to its owner.
  if (parent_ && IsLiveObject(parent_)) return parent_;
  return TCls::GetClsParent();
}

void TInstanceCls::SetClsParent(TCls* parent) {
  parent_ = parent;
}

// ---- Signature classes --------------------------------------------------------------------------

TEntryCls::TEntryCls(TComponent* owner) : TInstanceCls(owner) {}

void TEntryCls::RefreshParams() const {
  int count = ComponentCount();
  // The count of all children serves as the stamp, so the scan is repeated only after a child was
  // added or removed, not after a change of a parameter's flags.
  if (paramStamp_ == count) return;
  paramCount_ = 0;
  hasVarParams_ = false;
  for (int i = 0; i < count; ++i) {
    TComponent* c = Components(i);
    if (!c->InheritsFrom(TParamItem::StaticClass())) continue;
    ++paramCount_;
    if (static_cast<TParamItem*>(c)->IsVar()) hasVarParams_ = true;
  }
  paramStamp_ = count;
}

bool TEntryCls::HasVarParams() const {
  // The flags may change after the parameter was made (the compiler sets them).
  paramStamp_ = -1;
  RefreshParams();
  return hasVarParams_;
}

// Bit n stands for the n-th parameter, counted from 0 without other children: (var a, b, var c)
// gives binary 101, that is 5.
void TEntryCls::RefreshVarParamBits() const {
  std::int64_t bits = 0;
  int seen = 0;
  for (int i = 0, count = ComponentCount(); i < count; ++i) {
    TComponent* c = Components(i);
    if (!c->InheritsFrom(TParamItem::StaticClass())) continue;
    // Bits 0 to 61 are enough for 62 parameters; meeting a 63rd gives -1. Real masks are not
    // negative, so -1 can be told apart as "does not fit".
    if (seen == 62) {
      bits = -1;
      break;
    }
    if (static_cast<TParamItem*>(c)->IsVar()) bits |= std::int64_t{1} << seen;
    ++seen;
  }
  varBits_ = bits;
  // The bits hold for this number of children and this state of the parameters' change count; both
  // are stored so that outdated bits can be recognised.
  varBitsStamp_ = ComponentCount();
  varBitsChanges_ = TParamItem::Changes();
}

TParamItem* TEntryCls::Param(int index) const {
  for (int i = 0, n = ComponentCount(); i < n; ++i) {
    TComponent* c = Components(i);
    if (!c->InheritsFrom(TParamItem::StaticClass())) continue;
    // The index counts parameters alone: with children a, some other component, b, index 1 gives
    // b. An index that is negative or too large ends in null.
    if (index-- == 0) return static_cast<TParamItem*>(c);
  }
  return nullptr;
}

TCls* TFunctionCls::ResultCls() const noexcept {
  // The class is borrowed and may be freed before this one, so it is checked on reading, as in
  // TCompItem::Cls.
  return resultCls_ && IsLiveObject(resultCls_) ? resultCls_ : nullptr;
}

std::string TFunctionCls::ResultClsName() const {
  TCls* cls = ResultCls();
  return cls ? cls->Name() : std::string(" ");
}

void TFunctionCls::SetResultClsName(const std::string& name) {
  resultCls_ = ClassOfTypeName(name);
}

// ---- Value items ----------------------------------------------------------------------------------

void TConstItem::GetValue(Variant& result, TObject* instance) {
  // OnGetValue comes first, then the plain procedure, then the bound handler. With none of them
  // the item reads as the instance itself.
  if (OnGetValue) result = OnGetValue(instance);
  else CallNativeGetter(result, instance, GetValueProc, OnGetValueCall);
}

// Gives the read the shape of a native handler; the arguments are not used.
void TConstItem::GetValueHandler(Variant& Result, TObject* Slf, std::span<Variant>) {
  GetValue(Result, Slf);
}

void TReservedConstItem::GetValue(Variant& result, TObject*) {
  result = value_;
}

void TReservedConstItem::AssignTo(TPersistent* dest) {
  // A constant can be assigned straight to a dataset field or a query parameter, with text going
  // through their string setters. Another destination, or null, is left to the inherited method.
  if (dest && dest->InheritsFrom(TField::StaticClass())) {
    auto* field = static_cast<TField*>(dest);
    if (value_.IsText()) field->SetAsString(value_.AsString());
    else field->SetValue(value_);
    return;
  }
  if (dest && dest->InheritsFrom(TParam::StaticClass())) {
    auto* param = static_cast<TParam*>(dest);
    if (value_.IsText()) param->SetAsString(value_.AsString());
    else param->SetValue(value_);
    return;
  }
  TConstItem::AssignTo(dest);
}

void TValueItem::SetValue(TObject* instance, const Variant& value) {
  // The handlers are tried in the same order as for reading, but with none of them the write is
  // dropped.
  if (OnSetValue) OnSetValue(instance, value);
  else CallNativeSetter(instance, value, SetValueProc, OnSetValueCall);
}

void TValueItem::SetValueHandler(Variant&, TObject* Slf, std::span<Variant> Args) {
  // A call without arguments writes an empty Variant.
  SetValue(Slf, Args.empty() ? Variant() : Args[0]);
}

TFrameItem::TFrameItem(TComponent* owner) : TValueItem(owner) {
  // Appended last: its position is known without a search.
  if (owner) slot_ = owner->ComponentCount() - 1;
}

int TFrameItem::FindSlot() const {
  TComponent* owner = Owner();
  if (!owner) return -1;
  const int count = owner->ComponentCount();
  // The remembered position is trusted only while the owner still has this item there. If an
  // earlier sibling is removed, an item at 4 moves to 3, the test fails and the position is
  // searched anew. It counts all children of the owner, not frame items alone.
  if (slot_ < 0 || slot_ >= count || owner->Components(slot_) != this) slot_ = ComponentIndex();
  slotStamp_ = count;
  return slot_;
}

// The object passed in has to be a value frame; that frame is then asked for the one belonging to
// this item's master, the node that declares the item. The slot number has a meaning only within
// that frame.
TValueFrame* TFrameItem::FindValueFrame(TObject* frame) {
  if (!frame) throw Exception(Name() + "! TFrameItem.FindValueFrame(Slf = nil)");
  if (!frame->InheritsFrom(TValueFrame::StaticClass()))
    throw Exception(Name() + "! TFrameItem.FindValueFrame(Slf is not TValueFrame)");
  return static_cast<TValueFrame*>(frame)->FindValueFrame(Master());
}

void TFrameItem::GetValue(Variant& result, TObject* instance) {
  TValueFrame* frame = FindValueFrame(instance);
  result = frame->GetValue(Slot());
}

void TFrameItem::SetValue(TObject* instance, const Variant& value) {
  TValueFrame* frame = FindValueFrame(instance);
  frame->SetValue(Slot(), value);
}

TParamItem::TParamItem(TComponent* owner) : TFrameItem(owner) {
  // A parameter may take the place of another in a signature.
  ++changes_;
}

TDataItem* TParamItem::Referenced(TValueFrame* frame, int slot) {
  // In an internal parameter frame the slot of a var parameter holds the item passed by the
  // caller, not its value. In other frames, and for value parameters, the slot holds the value
  // itself and null is returned.
  if (!IsVar() || !frame->InheritsFrom(TInternalParamFrame::StaticClass())) return nullptr;
  TObject* target = VarToObj(frame->GetValue(slot));
  if (!target)
    throw Exception(Name() + "! TValueFrame(VF)[" + std::to_string(slot) + "] = nil");
  // The class check is what makes the cast to TConstItem in GetValue valid.
  return static_cast<TDataItem*>(CheckClass(target, TConstItem::StaticClass()));
}

void TParamItem::GetValue(Variant& result, TObject* instance) {
  TValueFrame* frame = FindValueFrame(instance);
  int slot = Slot();
  if (TDataItem* target = Referenced(frame, slot))
    static_cast<TConstItem*>(target)->GetValue(result, instance);
  else
    result = frame->GetValue(slot);
}

void TParamItem::SetValue(TObject* instance, const Variant& value) {
  TValueFrame* frame = FindValueFrame(instance);
  int slot = Slot();
  if (TDataItem* target = Referenced(frame, slot)) {
    // A constant may stand behind a var parameter as long as it is only read; writing needs an
    // item that can be set.
    if (!target->InheritsFrom(TValueItem::StaticClass()))
      throw Exception(Name() + "! " + target->Name() + " is read only");
    static_cast<TValueItem*>(target)->SetValue(instance, value);
  } else {
    frame->SetValue(slot, value);
  }
}

bool TPropItem::IsStored(TObject* instance) {
  if (OnGetStored) return OnGetStored(instance);
  // A property without a handler counts as stored. The test cannot be left to CallNativeGetter,
  // which would answer with the instance instead of a Boolean.
  if (!GetStoredProc && !OnGetStoredCall) return true;
  Variant result;
  CallNativeGetter(result, instance, GetStoredProc, OnGetStoredCall);
  return result.AsBoolean();
}

// ---- Published native properties -------------------------------------------------------------

TObject* TSysPropItem::CheckInstance(TObject* instance) const {
  if (!propInfo_) throw EPropertyError(Name() + ": no property information");
  // The property information fits only objects of the class that declares it, so the instance is
  // checked against that class before the property is read or written.
  return CheckClass(instance, propInfo_->DeclaringClass());
}

void TSysPropItem::GetValue(Variant& result, TObject* instance) {
  result = Read(CheckInstance(instance));
}

void TSysPropItem::SetValue(TObject* instance, const Variant& value) {
  Write(CheckInstance(instance), value);
}

bool TSysPropItem::IsStored(TObject* instance) {
  return propInfo_->IsStored(CheckInstance(instance));
}

TCls* TSysPropItem::ClsOfTypeName() {
  const TTypeInfo* type = propInfo_ ? propInfo_->PropType() : nullptr;
  if (!type) return nullptr;
  // A class type leads to the mirror of that class, built if necessary, and a method type to its
  // signature class. Other types are looked up by name and get an empty class under the root if
  // the name is new.
  if (type->Kind() == tkClass) return ClsOfClass(static_cast<TClass>(type));
  if (type->Kind() == tkMethod) return ClsOfMethodType(static_cast<const TMethodTypeInfo&>(*type));
  return ClassOfTypeName(TypeName(type));
}

// Integers, characters, enumerations, sets and Booleans are all read as a number.
Variant TOrdSysPropItem::Read(TObject* instance) const {
  return Variant(static_cast<std::int64_t>(GetOrdProp(instance, *PropInfo())));
}
void TOrdSysPropItem::Write(TObject* instance, const Variant& value) const {
  // A script's True is -1; a Boolean property takes its ordinal 1. A
  // character property takes the first character of a text.
  Int64 ordinal;
  TTypeKind kind = PropInfo()->Kind();
  if (kind == tkBool) {
    ordinal = value.AsBoolean() ? 1 : 0;
  } else if ((kind == tkChar || kind == tkWChar || kind == tkUChar) && value.IsText()) {
    std::string text = value.AsString();
    // Only the first byte counts and an empty text gives 0. The unsigned cast keeps a byte such as
    // 0xC0 at 192 where a signed char would give -64.
    ordinal = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  } else {
    // A number given to a character property also comes here and is taken as the ordinal: 65 stays
    // 65.
    ordinal = value.AsInt64();
  }
  SetOrdProp(instance, *PropInfo(), ordinal);
}
Variant TFloatSysPropItem::Read(TObject* instance) const {
  return Variant(GetFloatProp(instance, *PropInfo()));
}
void TFloatSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetFloatProp(instance, *PropInfo(), value.AsDouble());
}
Variant TStrSysPropItem::Read(TObject* instance) const {
  return Variant(GetStrProp(instance, *PropInfo()));
}
void TStrSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetStrProp(instance, *PropInfo(), value.AsString());
}
Variant TVariantSysPropItem::Read(TObject* instance) const {
  return GetVariantProp(instance, *PropInfo());
}
void TVariantSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetVariantProp(instance, *PropInfo(), value);
}
Variant TClassSysPropItem::Read(TObject* instance) const {
  return ObjToVar(GetObjectProp(instance, *PropInfo()));
}
void TClassSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetObjectProp(instance, *PropInfo(), VarToObj(value));
}
Variant TInt64SysPropItem::Read(TObject* instance) const {
  return Variant(static_cast<std::int64_t>(GetInt64Prop(instance, *PropInfo())));
}
void TInt64SysPropItem::Write(TObject* instance, const Variant& value) const {
  SetInt64Prop(instance, *PropInfo(), value.AsInt64());
}
Variant TIntfSysPropItem::Read(TObject* instance) const {
  return Variant::FromInterface(GetInterfaceProp(instance, *PropInfo()));
}
void TIntfSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetInterfaceProp(instance, *PropInfo(), value.AsInterface());
}
Variant TMethodSysPropItem::Read(TObject* instance) const {
  // A method is packed into a Variant here and unpacked by VariantToMethod in Write; the two forms
  // have to match.
  return MethodToVariant(GetMethodProp(instance, *PropInfo()));
}
void TMethodSysPropItem::Write(TObject* instance, const Variant& value) const {
  SetMethodProp(instance, *PropInfo(), VariantToMethod(value));
}

// ---- Indexed items ----------------------------------------------------------------------------------

void TConstArrayItem::GetValue(Variant& result, TObject* instance,
                               std::span<const Variant> indices) {
  // The handlers get copies, cleared when the call is over. A native getter
  // of one index (a list read in a loop) gets its copy without the list.
  if (!OnGetValue && GetValueProc && indices.size() == 1) {
    Variant index = indices[0];
    GetValueProc(result, instance, std::span<Variant>(&index, 1));
    return;
  }
  TIndexArgs copies(indices);
  // The order is OnGetValue, the plain procedure, the bound handler; with none of them CallNative
  // returns the instance.
  if (OnGetValue) result = OnGetValue(instance, copies.Span());
  else CallNative(result, instance, copies.Span(), GetValueProc, OnGetValueCall);
}

void SetArrayReadInto(ICompItem* item, TClsReadIntoEntry reader) {
  // An item of another kind, or a null one, is passed over without an error.
  if (auto* array = dynamic_cast<TConstArrayItem*>(item)) array->SetReadIntoProc(reader);
}

void SetEntryValueVar(IEntryItem* item, TClsValueVarEntry quick) {
  if (auto* entry = dynamic_cast<TEntryItem*>(item)) entry->SetValueVarProc(quick);
}

void TArrayItem::SetValue(TObject* instance, std::span<const Variant> indices,
                          const Variant& value) {
  // OnSetValue receives the value apart from the indices, while the native setters find it behind
  // them: writing 7 at [3] passes {3, 7}. With no handler at all the write is dropped by
  // CallNativeArraySetter.
  if (OnSetValue) {
    TIndexArgs copies(indices);
    OnSetValue(instance, copies.Span(), value);
  } else if (SetValueProc && indices.size() == 1) {
    // The setter's own copies of one index and the value.
    Variant args[2] = {indices[0], value};
    Variant dropped;
    SetValueProc(dropped, instance, std::span<Variant>(args, 2));
  } else {
    // The setter's own copies, indices and value in one list.
    CallNativeArraySetter(instance, indices, value, SetValueProc, OnSetValueCall);
  }
}

// ---- Fields of native classes ---------------------------------------------------------------------

namespace {
const TFieldInfo& PublishedField(const TCompItem& item, TObject* instance) {
  CheckNil(instance);
  // The field is looked up by the item's name in the actual class of the instance on each access,
  // so one item can serve objects of different classes.
  const TFieldInfo* field = FindPublishedField(instance->ClassType(), item.Name());
  if (!field)
    throw EPropertyError(instance->ClassName() + " has no published field " + item.Name());
  return *field;
}
}  // namespace

void TSysFieldItem::GetValue(Variant& result, TObject* instance) {
  result = ObjToVar(PublishedField(*this, instance).Get(instance));
}

void TSysFieldItem::SetValue(TObject* instance, const Variant& value) {
  PublishedField(*this, instance).Set(instance, VarToObj(value));
}

void TComponentFieldItem::GetValue(Variant& result, TObject* instance) {
  // The child of that name is searched for on the first read and then kept; later reads return it
  // whatever instance they pass. Until one is found, the search is repeated on each read.
  if (!component_ && instance && instance->InheritsFrom(TComponent::StaticClass()))
    SetComponent(static_cast<TComponent*>(instance)->FindComponent(Name()));
  result = ObjToVar(component_);
}

void TComponentFieldItem::SetComponent(TComponent* component) {
  // Setting the same component again leaves its notification as it is; otherwise the old one is
  // withdrawn before the new one is requested.
  if (component_ == component) return;
  if (component_) RemoveFreeNotification(component_);
  component_ = component;
  if (component_) FreeNotification(component_);
}

void TComponentFieldItem::Notification(TComponent* component, TOperation operation) {
  TConstItem::Notification(component, operation);
  // The component may be freed while this item lives; without this the next read would hand out a
  // dead object.
  if (operation == opRemove && component == component_) component_ = nullptr;
}

// ---- Routines ------------------------------------------------------------------------------------------

void TEntryItem::Call(Variant& result, TObject* instance, std::span<Variant> args) {
  // Here the plain procedure comes first and OnCall last, unlike the value items. With no handler
  // the call returns the instance; HasCallHandler tells the two cases apart.
  if (CallProc) CallProc(result, instance, args);
  else if (OnCallCall) OnCallCall(result, instance, args);
  else if (OnCall) result = OnCall(instance, args);
  else result = ObjToVar(instance);
}

bool TEntryItem::HasCallHandler() const noexcept {
  return CallProc || OnCallCall || OnCall;
}

TEntryCls* TEntryItem::SignatureCls() const {
  TCls* cls = Cls();
  // Null when the item's class describes something other than a signature.
  return cls && cls->InheritsFrom(TEntryCls::StaticClass()) ? static_cast<TEntryCls*>(cls) : nullptr;
}

// ---- Classes by name -----------------------------------------------------------------------------------

TCls* FindCls(const std::string& name) {
  // An empty name means the root class. AddMember relies on this for member names without a dot.
  if (name.empty()) return RootCls();
  return Registry().Find(NameKey(name));
}

TCls* FindClsDef(const std::string& name, TCls* def) {
  TCls* cls = FindCls(name);
  return cls ? cls : def;
}

TCls* FindOrCreateCls(TCls* parent, const std::string& name) {
  TCls* cls = FindCls(name);
  if (!cls) {
    cls = Create<TCls>(parent);
    cls->SetName(name);
  } else if (cls != parent) {
    // Only the owner changes here; the item list of the old master is not touched, unlike in
    // MoveUnder. The test above keeps a class from becoming its own owner.
    ChangeOwnerOf(cls, parent);
  }
  return cls;
}

namespace {

TSysPropItem* NewSysPropItem(TTypeKind kind, TCls* owner) {
  switch (kind) {
    case tkInteger: case tkChar: case tkWChar: case tkUChar: case tkEnumeration: case tkSet:
    case tkBool:
      return Create<TOrdSysPropItem>(owner);
    case tkFloat: return Create<TFloatSysPropItem>(owner);
    case tkSString: case tkLString: case tkAString: case tkWString: case tkUString:
      return Create<TStrSysPropItem>(owner);
    case tkVariant: return Create<TVariantSysPropItem>(owner);
    case tkClass: return Create<TClassSysPropItem>(owner);
    case tkInt64: case tkQWord: return Create<TInt64SysPropItem>(owner);
    case tkInterface: return Create<TIntfSysPropItem>(owner);
    case tkMethod: return Create<TMethodSysPropItem>(owner);
    // Kinds without an item class give null, and FillPublished leaves such properties out.
    default: return nullptr;
  }
}

bool HasItemForProp(TCls* cls, const TPropInfo* prop) {
  TCompItem* found = nullptr;
  if (!cls->FindItem(prop->Name(), found) || !found) return false;
  // An equal name is not enough. An inherited property has the same information as the parent's
  // item and needs no second one, while a property declared anew has its own and gets its own
  // item.
  return found->InheritsFrom(TSysPropItem::StaticClass()) &&
         static_cast<TSysPropItem*>(found)->PropInfo() == prop;
}

// One item per published property the class does not see yet.
void FillPublished(TCls* mirror, TClass cls) {
  // The topmost native class gets no property items.
  if (!cls->ClassParent()) return;
  mirror->SetNativeClass(cls);
  for (const TPropInfo* prop : cls->Members().Properties()) {
    // A member registered by name keeps its place.
    if (mirror->HasItem(prop->Name()) || HasItemForProp(mirror, prop)) continue;
    TSysPropItem* item = NewSysPropItem(prop->Kind(), mirror);
    if (!item) continue;
    item->SetPropInfo(prop);
    // This may build mirrors of other classes, which may in turn refer back to this one. It ends
    // because this class is already registered with its native class set and so is returned at
    // once.
    item->SetCls(item->ClsOfTypeName());
    item->SetName(prop->Name());
  }
}

// Moves a class from the root class under another one, item entry included.
void MoveUnder(TCls* cls, TCls* parent) {
  if (!parent || cls->Owner() == parent) return;
  // The entry under the old master has to go first, because AddItem refuses an item that still has
  // a master.
  if (TComp* master = cls->Master()) master->RemoveItem(cls->Name(), cls);
  ChangeOwnerOf(cls, parent);
  parent->AddItem(cls->Name(), cls);
}

TCls* ClsOfClassDepth(TClass nativeClass, int depth);

TCls* ClsOfParent(TClass nativeClass, int depth) {
  return ClsOfClassDepth(nativeClass->ClassParent(), depth + 1);
}

TCls* ClsOfClassDepth(TClass nativeClass, int depth) {
  // Above the topmost native class there is no parent, so its mirror hangs under the root class; a
  // chain that is too deep ends there too.
  if (!nativeClass || depth > kMaxLookupDepth) return RootCls();
  // Persistent classes are registered on the way, unless their name is already taken, so that
  // GetClass can find them by name.
  if (nativeClass->InheritsFrom(TPersistent::StaticClass()) && !GetClass(nativeClass->Name()))
    RegisterClass(nativeClass);
  TCls* found = FindCls(nativeClass->Name());
  if (found) {
    if (found->NativeClass() == nativeClass) return found;
    // Only a class directly under the root is taken over, as left there by ClassOfTypeName. A
    // class of that name elsewhere is returned as it stands, without being moved or filled.
    if (found->Owner() && found->Owner() == RootCls()) {
      TCls* parent = ClsOfParent(nativeClass, depth);
      if (parent != found) MoveUnder(found, parent);
      // Set before filling: properties typed with this class find it done.
      found->SetNativeClass(nativeClass);
      FillPublished(found, nativeClass);
    }
    return found;
  }
  // The parent's mirror is built first, so that FillPublished sees the inherited items and adds
  // only what is new in this class.
  TCls* parent = ClsOfParent(nativeClass, depth);
  auto* mirror = Create<TCls>(parent);
  mirror->SetName(nativeClass->Name());
  mirror->SetNativeClass(nativeClass);
  FillPublished(mirror, nativeClass);
  return mirror;
}

TCls* SignatureOwner(const char* name, TClass nativeClass) {
  // A class already registered under that name is preferred as the owner; otherwise the mirror of
  // the native class is used.
  if (TCls* cls = FindCls(name)) return cls;
  return ClsOfClass(nativeClass);
}

}  // namespace

TCls* ClsOfClass(TClass nativeClass) {
  return ClsOfClassDepth(nativeClass, 0);
}

TEntryCls* ClsOfMethodType(const TMethodTypeInfo& type) {
  if (TCls* found = FindCls(type.Name())) {
    // A class that bears the name but is no signature gives null, so callers have to expect it.
    return found->InheritsFrom(TEntryCls::StaticClass()) ? static_cast<TEntryCls*>(found)
                                                          : nullptr;
  }
  TEntryCls* cls = nullptr;
  switch (type.MethodKind()) {
    case mkProcedure:
      cls = Create<TProcedureCls>(SignatureOwner("TProcedureCls", TProcedureCls::StaticClass()));
      break;
    case mkFunction:
      cls = Create<TFunctionCls>(SignatureOwner("TFunctionCls", TFunctionCls::StaticClass()));
      break;
    case mkConstructor: case mkClassProcedure: case mkClassConstructor:
      cls = Create<TSafeProcedureCls>(
          SignatureOwner("TSafeProcedureCls", TSafeProcedureCls::StaticClass()));
      break;
    // The remaining kinds, class functions among them, become safe functions.
    default:
      cls = Create<TSafeFunctionCls>(
          SignatureOwner("TSafeFunctionCls", TSafeFunctionCls::StaticClass()));
      break;
  }
  // Named before the hook runs and the parameters are added, so a lookup of this type from now on
  // finds the class instead of making a second one.
  cls->SetName(type.Name());
  if (State().newSignature && !cls->EventMethod()) State().newSignature(cls);
  for (const TParamInfo& param : type.Params()) {
    TParamItem* item = AddParamItem(cls, param.Name, param.Flags);
    item->SetClsName(param.TypeName);
  }
  // Whether a result type is set depends on the class made above, not on the method kind.
  if (cls->InheritsFrom(TFunctionCls::StaticClass()))
    static_cast<TFunctionCls*>(cls)->SetResultClsName(type.ResultTypeName());
  return cls;
}

int SplitNameType(const std::string& text, std::string& name, std::string& typeName) {
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    name = text;
    typeName = "Variant";
    return 0;
  }
  name = text.substr(0, colon);
  typeName = text.substr(colon + 1);
  // The result is the colon's position counted from 1, or 0 without a colon: "Count:Integer" gives
  // 6. The text is cut at the first colon and blanks are kept, so "A: B" yields the type " B".
  return static_cast<int>(colon) + 1;
}

TCompItem* AddMember(const std::string& fullName, TClass itemClass, std::string& typeName) {
  std::string name;
  SplitNameType(fullName, name, typeName);
  std::string className;
  std::string member = name;
  // The class is named by the next-to-last part, the member by the last.
  for (std::size_t dot = member.find('.'); dot != std::string::npos; dot = member.find('.')) {
    // For "A.B.C" the first pass leaves class A and member "B.C", the second class B and member C;
    // the leading A is dropped. Without a dot the class name stays empty and the member goes to
    // the root class.
    className = member.substr(0, dot);
    member = member.substr(dot + 1);
  }
  TCls* cls = FindCls(className);
  if (!cls) return nullptr;
  // A row registered by name stands before the class's own published
  // property of that name: it gives the value in the type scripts expect
  // (a Boolean, a character) where type information gives an ordinal.
  TCompItem* existing = nullptr;
  if (cls->FindOwnItem(member, existing)) {
    // Only an item made from a published property gives way. Any other member of that name stays,
    // and the caller gets null.
    if (!existing || !existing->InheritsFrom(TSysPropItem::StaticClass())) return nullptr;
    // Deleting the item also takes it out of the class's list. Left there, it would keep the name
    // and the new item would not be found.
    delete existing;
  }
  // The type name is only handed back through typeName; setting the item's class is left to the
  // caller.
  return NewItem(itemClass, cls, member);
}

TParamItem* AddParamItem(TEntryCls* signature, const std::string& name, std::uint8_t flags) {
  // The order of these calls is the order of the parameters, because TEntryCls::Param counts them
  // among the children in sequence.
  auto* item = Create<TParamItem>(signature);
  item->SetFlags(flags);
  item->SetName(name);
  return item;
}

TCompItem* NewItem(TClass itemClass, TComponent* owner, const std::string& name) {
  // Checked before creating, because the cast below is valid only for descendants of TCompItem.
  if (!itemClass || !itemClass->InheritsFrom(TCompItem::StaticClass()))
    throw EInvalidOperation(std::string("Not an item class: ") +
                            (itemClass ? itemClass->Name() : "nil"));
  auto* item = static_cast<TCompItem*>(itemClass->CreateInstance(owner));
  // Naming comes after creation with an owner, so that SetName can list the item there.
  item->SetName(name);
  return item;
}

// ---- Type information -------------------------------------------------------------------------

QEL_RTTI(TCompItem) {
  c.Implements<ICompItem>();
  c.Property("Caption", &TCompItem::Caption, &TCompItem::SetCaption);
  c.Property("Cls", &TCompItem::Cls, &TCompItem::SetCls);
  c.Property("ClsName", &TCompItem::ClsName, &TCompItem::SetClsName);
  // Has a getter alone: the master changes through the item lists of TComp, not by assignment.
  c.Property("Master", &TCompItem::Master);
}
QEL_RTTI(TComp) {
  c.Property("CompItemCount", &TComp::CompItemCount);
  c.Property("ItemCount", &TComp::ItemCount);
}
QEL_RTTI(TCls) {
  c.Implements<ICls>();
}
QEL_RTTI(TInstanceCls) {}
QEL_RTTI(TEntryCls) {
  // The handler is a data member, so the same member pointer serves for reading and for writing.
  c.Property("OnGetMethod", &TEntryCls::OnGetMethod, &TEntryCls::OnGetMethod);
}
QEL_RTTI(TUnitCls) {}
QEL_RTTI(TProgramCls) {}
QEL_RTTI(TProcedureCls) {}
QEL_RTTI(TFunctionCls) {
  c.Property("ResultCls", &TFunctionCls::ResultCls, &TFunctionCls::SetResultCls);
  c.Property("ResultClsName", &TFunctionCls::ResultClsName, &TFunctionCls::SetResultClsName);
}
QEL_RTTI(TSafeProcedureCls) {}
QEL_RTTI(TSafeFunctionCls) {}
QEL_RTTI(TSiteInstanceCls) {}
QEL_RTTI(TDataItem) {}
QEL_RTTI(TConstItem) {
  c.Property("OnGetValue", &TConstItem::OnGetValue, &TConstItem::OnGetValue);
  c.Property("OnGetValueCall", &TConstItem::OnGetValueCall, &TConstItem::OnGetValueCall);
}
QEL_RTTI(TReservedConstItem) {}
QEL_RTTI(TValueItem) {
  c.Property("OnSetValue", &TValueItem::OnSetValue, &TValueItem::OnSetValue);
  c.Property("OnSetValueCall", &TValueItem::OnSetValueCall, &TValueItem::OnSetValueCall);
}
QEL_RTTI(TFrameItem) {}
QEL_RTTI(TVarItem) {}
QEL_RTTI(TFieldItem) {}
QEL_RTTI(TParamItem) {}
QEL_RTTI(TPropItem) {
  c.Property("OnGetStored", &TPropItem::OnGetStored, &TPropItem::OnGetStored);
  c.Property("OnGetStoredCall", &TPropItem::OnGetStoredCall, &TPropItem::OnGetStoredCall);
}
QEL_RTTI(TSysPropItem) {}
QEL_RTTI(TOrdSysPropItem) {}
QEL_RTTI(TFloatSysPropItem) {}
QEL_RTTI(TStrSysPropItem) {}
QEL_RTTI(TVariantSysPropItem) {}
QEL_RTTI(TClassSysPropItem) {}
QEL_RTTI(TInt64SysPropItem) {}
QEL_RTTI(TIntfSysPropItem) {}
QEL_RTTI(TMethodSysPropItem) {}
QEL_RTTI(TConstArrayItem) {
  c.Implements<IConstArrayItem>();
  c.Property("OnGetValue", &TConstArrayItem::OnGetValue, &TConstArrayItem::OnGetValue);
}
QEL_RTTI(TArrayItem) {
  c.Implements<IVarArrayItem>();
  c.Property("OnSetValue", &TArrayItem::OnSetValue, &TArrayItem::OnSetValue);
}
QEL_RTTI(TArrayPropItem) {}
QEL_RTTI(TSysFieldItem) {}
QEL_RTTI(TComponentFieldItem) {}
QEL_RTTI(TEntryItem) {
  c.Implements<IEntryItem>();
  // Only OnCall is published here; CallProc and OnCallCall, which Call tries before it, are set
  // from native code.
  c.Property("OnCall", &TEntryItem::OnCall, &TEntryItem::OnCall);
}

}  // namespace qel
