/*
 * Implements the ownership tree of components, their names, and the links by which components hear
 * of each other's removal. An owner frees its components; a component that is going first tells
 * its linked partners and its owner, then frees its own components, and last leaves the owner's
 * list. Notification walks down the tree but stops where audience_ says that nobody listens, so
 * changes to a component list or to a component's interest go through ChangeQuietness, which
 * corrects the owner's count. Names are checked through ValidateRename and kept in an optional
 * index that must follow each insertion, removal and renaming. The rest covers state flags,
 * interface look-up, creation by class and the global search for components.
 */
#include "platform/classes/component.h"

#include <algorithm>
#include <unordered_map>

#include "platform/classes/intf.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

QEL_RTTI(TComponent) {
  c.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
  c.Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}

// ---- Free-notification partners --------------------------------------------------

// The components linked with one component, in the order they were linked.
// Small sets are a plain list; large ones (a list that watches thousands of
// components) add an index, and removed entries become holes that are
// squeezed out now and then, so linking and unlinking stay cheap.
class TComponentLinks {
public:
  int Count() const noexcept { return static_cast<int>(live_); }
  bool Empty() const noexcept { return live_ == 0; }

  bool Contains(const TComponent* component) const noexcept {
    // The cast only matches the key type of the index; nothing is changed through the pointer.
    if (indexed_) return index_.contains(const_cast<TComponent*>(component));
    return std::find(order_.begin(), order_.end(), component) != order_.end();
  }

  // Does not look for duplicates itself; FreeNotification asks Contains first. The 17th entry
  // brings the switch from the plain list to the index.
  void Add(TComponent* component) {
    order_.push_back(component);
    ++live_;
    if (indexed_) {
      index_.emplace(component, order_.size() - 1);
    } else if (order_.size() > kSmall) {
      BuildIndex();
    }
  }

  void Remove(TComponent* component) noexcept {
    if (!indexed_) {
      // Erasing closes the gap here, so a plain list has no holes and keeps the order of linking.
      auto it = std::find(order_.rbegin(), order_.rend(), component);
      if (it == order_.rend()) return;
      order_.erase(std::next(it).base());
      --live_;
      return;
    }
    auto it = index_.find(component);
    if (it == index_.end()) return;
    // A hole instead of an erase keeps the positions stored in index_ for the other entries valid.
    order_[it->second] = nullptr;
    index_.erase(it);
    --live_;
    TrimEnd();
    // With 20 live entries the list is squeezed once it is longer than 2 * 20 + 16 = 56 slots.
    // More than half are holes then, so the cost is spread over many removals.
    if (order_.size() > 2 * live_ + kSmall) Squeeze();
  }

  // The most recently linked component, taken out of the set.
  TComponent* PopLast() noexcept {
    // After trimming, the last slot holds a live component or the list is empty, so back() below
    // is not a hole.
    TrimEnd();
    if (order_.empty()) return nullptr;
    TComponent* last = order_.back();
    order_.pop_back();
    if (indexed_) index_.erase(last);
    --live_;
    return last;
  }

private:
  static constexpr std::size_t kSmall = 16;

  void TrimEnd() noexcept {
    while (!order_.empty() && !order_.back()) order_.pop_back();
  }
  void BuildIndex() {
    index_.clear();
    indexed_ = true;
    for (std::size_t i = 0; i < order_.size(); ++i)
      if (order_[i]) index_.emplace(order_[i], i);
  }
  void Squeeze() noexcept {
    // The holes go before the index is rebuilt, since this shifts the positions. It also makes the
    // fallback work, as the plain list must have no holes; a later Add above kSmall tries the
    // index again.
    std::erase(order_, nullptr);
    try {
      BuildIndex();
    } catch (...) {
      index_.clear();  // out of memory: fall back to the plain list
      indexed_ = false;
    }
  }

  // In order of linking; nullptr marks a removed entry, which occurs only while indexed_ is true.
  std::vector<TComponent*> order_;
  // The position in order_ of each live component.
  std::unordered_map<TComponent*, std::size_t> index_;
  // Entries without the holes, so it can be less than order_.size().
  std::size_t live_ = 0;
  bool indexed_ = false;
};

// Names of an owner's components, upper-cased, once the owner has many.
class TComponentNameIndex {
public:
  std::unordered_map<std::string, TComponent*> byName;
};

namespace {
// An owner with 32 components is still searched one by one; from 33 on, FindComponent builds the
// index.
constexpr std::size_t kIndexNamesFrom = 32;
}

// ---- Construction and destruction -----------------------------------------------

TComponent::TComponent(TComponent* owner) {
  if (!owner) return;
  // Marks the time in which the owner inserts this component; Notification reads the flag to leave
  // the newcomer out of the audience.
  ValueRestorer inBase(inBaseConstructor_, true);
  owner->InsertComponent(this);
}

TComponent::~TComponent() {
  if (!removalNotified_) {
    // Destroyed without delete (a member or a local): tell the others now.
    Destroying();
    // The descendant's part of this object is already destroyed here, so handlers can reach only
    // what TComponent itself holds.
    NotifyRemovalWhileWhole();
  }
  // The owned components go while this object still has its list and name index, which their
  // destructors use through Remove.
  DestroyComponents();
  // The plain Remove sends no notification: NotifyRemovalWhileWhole has told the owner, or left it
  // out because the owner is going too.
  if (owner_) owner_->Remove(this);
}

void TComponent::BeforeDestruction() {
  Destroying();
  NotifyRemovalWhileWhole();
  inherited::BeforeDestruction();
}

void TComponent::NotifyRemovalWhileWhole() {
  if (removalNotified_) return;
  // Set before the loop, so that a handler that leads back here does not start a second round.
  removalNotified_ = true;
  // The set is read again on each turn because a handler may unlink further partners.
  while (links_ && !links_->Empty()) {
    TComponent* partner = links_->PopLast();
    // The partner's side of the link goes before its handler runs, so neither side still lists the
    // other by then.
    if (partner->links_) partner->links_->Remove(this);
    partner->Notification(this, opRemove);
  }
  // An owner that is being destroyed does not need to hear of each component it loses.
  if (owner_ && !owner_->state_.Contains(csDestroying)) {
    owner_->ValidateRename(this, name_, std::string());
    owner_->Notification(this, opRemove);
    // Needs owner_ and the name to find the field, so it must come before the component leaves its
    // owner.
    SetReference(false);
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  // The mark reaches the whole tree before the first component is freed, and
  // NotifyRemovalWhileWhole relies on it to skip reports to an owner that is going. A branch
  // already marked is not walked again.
  for (TComponent* child : components_) child->Destroying();
}

void TComponent::DestroyComponents() {
  // The last component is looked up afresh each time, as freeing one may take others out of the
  // list. Later components go before earlier ones, and Remove, which also searches from the end,
  // finds them quickly.
  while (!components_.empty()) {
    TComponent* child = components_.back();
    if (child->IsDestroying()) {
      Remove(child);  // already on its way out; it must not come back here
      continue;
    }
    delete child;  // leaves the list from its destructor
    // A child that failed to leave is gone all the same; the audience count
    // may stay one too high, which costs only a loop.
    if (!components_.empty() && components_.back() == child) components_.pop_back();
  }
}

// ---- Owner and owned components ------------------------------------------------------

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index (%d) out of bounds", {index}));
  return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const noexcept {
  if (!owner_) return -1;
  const auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
  if (!owner_) return;
  auto& list = owner_->components_;
  int current = ComponentIndex();
  if (current < 0) return;
  // An index out of range is moved to the nearest end instead of raising an error: with 5
  // components, -3 becomes 0 and 9 becomes 4.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == current) return;
  // Only the order changes; ownership, names and audience_ stay as they are, so Insert and Remove
  // are not used.
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Several components may have no name, so an empty one finds nothing.
  if (name.empty()) return nullptr;
  if (!nameIndex_ && components_.size() > kIndexNamesFrom) {
    auto index = std::make_unique<TComponentNameIndex>();
    // emplace keeps the first of equal names, the same answer that the plain search below gives.
    for (TComponent* child : components_)
      if (!child->name_.empty()) index->byName.emplace(UpperCase(child->name_), child);
    // Building the index changes no visible state, so it is allowed in this const method.
    const_cast<TComponent*>(this)->nameIndex_ = std::move(index);
  }
  if (nameIndex_) {
    auto it = nameIndex_->byName.find(UpperCase(name));
    return it == nameIndex_->byName.end() ? nullptr : it->second;
  }
  for (TComponent* child : components_)
    if (SameText(child->name_, name)) return child;
  return nullptr;
}

void TComponent::EnterName(TComponent* component) {
  if (nameIndex_ && !component->name_.empty())
    nameIndex_->byName[UpperCase(component->name_)] = component;
}

void TComponent::ForgetName(TComponent* component) {
  if (!nameIndex_ || component->name_.empty()) return;
  auto it = nameIndex_->byName.find(UpperCase(component->name_));
  // Erased only if the entry still points at this component; another one that has taken the name
  // keeps its entry.
  if (it != nameIndex_->byName.end() && it->second == component) nameIndex_->byName.erase(it);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Both checks can raise, so they run before the component leaves its old owner.
  component->ValidateContainer(this);
  // With an empty current name, the component's own name counts as new and is compared with the
  // names already here.
  ValidateRename(component, std::string(), component->name_);
  if (component->owner_) component->owner_->RemoveComponent(component);
  Insert(component);
  // Works only once Insert has set owner_.
  component->SetReference(true);
  // Only switches design state on; a component that is already designing keeps it under an owner
  // that is not.
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  ValidateRename(component, component->name_, std::string());
  // Sent while the component is still in the list and has its owner. It is not freed here, so the
  // caller has to take care of it.
  Notification(component, opRemove);
  component->SetReference(false);
  Remove(component);
}

// Runs a change that may turn this component quiet or back, and compares IsQuiet before and after.
// If it was quiet and no longer is, the owner's audience_ grows by 1; the other way round it drops
// by 1. A change made without this would leave the count wrong, and Notification could then pass
// over a listener.
template <class F>
void TComponent::ChangeQuietness(F change) {
  bool wasQuiet = IsQuiet();
  change();
  if (owner_ && wasQuiet != IsQuiet()) owner_->audience_ += wasQuiet ? 1 : -1;
}

void TComponent::SetListensToNotifications(bool listens) {
  ChangeQuietness([&] { interest_ = listens ? Interest::Listens : Interest::Quiet; });
}

void TComponent::Insert(TComponent* component) {
  ChangeQuietness([&] { components_.push_back(component); });
  component->owner_ = this;
  // audience_ counts the owned components that are not quiet; Remove takes the same component off
  // again.
  if (!component->IsQuiet()) ++audience_;
  EnterName(component);
}

void TComponent::Remove(TComponent* component) {
  ForgetName(component);
  auto it = std::find(components_.rbegin(), components_.rend(), component);
  if (it == components_.rend()) return;
  // Must match the count made by Insert, so it is asked only after the component was found in the
  // list.
  if (!component->IsQuiet()) --audience_;
  component->owner_ = nullptr;
  ChangeQuietness([&] { components_.erase(std::next(it).base()); });
}

// The owner's published field named like this component points at it while
// it is owned and named (the components of a form by name).
void TComponent::SetReference(bool enable) {
  if (!owner_ || name_.empty()) return;
  const TFieldInfo* field = FindPublishedField(owner_->ClassType(), name_);
  // The field is left alone unless this component is of the field's class or a descendant.
  if (!field || !InheritsFrom(field->FieldClass())) return;
  field->Set(owner_, enable ? this : nullptr);
}

// ---- Name ----------------------------------------------------------------------------

bool IsValidIdent(const std::string& name) {
  // Only ASCII letters, digits and the underscore count: "Edit1" and "_x" pass, "1Edit" and "My
  // Edit" fail, as does any name with a byte above 127.
  if (name.empty()) return false;
  auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!letter(static_cast<unsigned char>(c)) && !digit(static_cast<unsigned char>(c))) return false;
  return true;
}

void TComponent::SetName(const std::string& name) {
  // Compares exactly, so a change of case alone still goes through.
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError(Format("Component name \"%s\" is not valid", {name}));
  // The owner looks for a clash among its components. Without an owner, the nil component makes
  // the base check do nothing.
  if (owner_) owner_->ValidateRename(this, name_, name);
  else ValidateRename(nullptr, name_, name);
  // Clears the field found by the old name before the name changes. Renaming Edit1 to Edit2
  // empties the field Edit1 and then fills Edit2, if the owner has them.
  SetReference(false);
  ChangeName(name);
  SetReference(true);
}

void TComponent::ChangeName(const std::string& name) {
  // The index entry is found by the old name, so it must go before name_ is overwritten.
  if (owner_) owner_->ForgetName(this);
  name_ = name;
  if (owner_) owner_->EnterName(this);
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) {
  // A change of case, such as "edit1" to "Edit1", is no clash, and an empty new name is free for
  // everyone.
  if (component && !SameText(currentName, newName) && !newName.empty()) {
    TComponent* holder = FindComponent(newName);
    if (holder && holder != component)
      throw EComponentError(Format("A component named %s already exists", {newName}));
  }
}

void TComponent::ValidateInsert(TComponent*) {}

void TComponent::ValidateContainer(TComponent* component) {
  // The argument is the future owner, which gets its say through ValidateInsert; an override of
  // either method can refuse by raising.
  component->ValidateInsert(this);
}

std::string TComponent::GetNamePath() const {
  return name_;
}

// ---- Free notification -------------------------------------------------------------

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Never take a reference to a component that is going.
  if (IsDestroying() || component->IsDestroying()) return;
  if (!links_) links_ = std::make_unique<TComponentLinks>();
  if (!component->links_) component->links_ = std::make_unique<TComponentLinks>();
  // The link is entered on both sides, so whichever component goes first can tell the other. The
  // Contains checks keep a pair from being entered twice.
  if (!links_->Contains(component)) links_->Add(component);
  if (!component->links_->Contains(this)) component->links_->Add(this);
  state_.Include(csFreeNotification);
  component->state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Both sides are cleared, since an entry left on one side would later point at a freed
  // component.
  if (links_) links_->Remove(component);
  if (component->links_) component->links_->Remove(this);
}

int TComponent::FreeNotifyCount() const noexcept {
  return links_ ? links_->Count() : 0;
}

bool TComponent::IsFreeNotifyLinked(const TComponent* component) const noexcept {
  return links_ && links_->Contains(component);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Drops the link to a component that is going, even when the message came down the tree and not
  // through the link.
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // A component still in TComponent's constructor cannot reach an override
  // yet, so it need not be told of itself.
  int audience = audience_;
  // Only this local count is lowered, and only for a component that Insert counted, so audience_
  // itself stays right.
  if (component && component->owner_ == this && component->inBaseConstructor_ && !component->IsQuiet())
    --audience;
  if (audience == 0) return;
  // The list may shrink under a handler that frees a component.
  for (std::size_t i = components_.size(); i-- > 0;) {
    // With 5 components, if the handler at 4 frees three others, 2 remain: positions 3 and 2 are
    // skipped and the walk goes on at 1.
    if (i >= components_.size()) continue;
    components_[i]->Notification(component, operation);
  }
}

// ---- State ------------------------------------------------------------------------------

void TComponent::SetDesigning(bool designing, bool setChildren) {
  if (designing) state_.Include(csDesigning);
  else state_.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* child : components_) child->SetDesigning(designing, true);
}

void TComponent::SetDesignInstance(bool designInstance) {
  if (designInstance) state_.Include(csDesignInstance);
  else state_.Exclude(csDesignInstance);
}

void TComponent::SetInline(bool isInline) {
  if (isInline) state_.Include(csInline);
  else state_.Exclude(csInline);
}

void TComponent::SetAncestor(bool isAncestor) {
  if (isAncestor) state_.Include(csAncestor);
  else state_.Exclude(csAncestor);
  // Unlike SetDesigning, this has no switch to spare the owned components.
  for (TComponent* child : components_) child->SetAncestor(isAncestor);
}

void TComponent::SetSubComponent(bool isSubComponent) {
  if (isSubComponent) style_.Include(csSubComponent);
  else style_.Exclude(csSubComponent);
}

void TComponent::Updating() { state_.Include(csUpdating); }
void TComponent::Updated() { state_.Exclude(csUpdating); }

// ---- Reader and writer hooks ---------------------------------------------------------

void TComponent::Loaded() { state_.Exclude(csLoading); }
// The filer does the work; an override can act before or after it by calling the inherited method.
void TComponent::ReadState(TFiler& reader) { reader.ReadData(this); }
void TComponent::WriteState(TFiler& writer) { writer.WriteData(this); }
void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}
TComponent* TComponent::GetChildOwner() { return nullptr; }
TComponent* TComponent::GetChildParent() { return this; }
void TComponent::SetChildOrder(TComponent*, int) {}
bool TComponent::HasParent() const { return false; }
TComponent* TComponent::GetParentComponent() const { return nullptr; }
void TComponent::SetParentComponent(TComponent*) {}

// ---- Interfaces -----------------------------------------------------------------------

std::int32_t TComponent::QueryInterface(const TGUID& iid, void** out) {
  // The component's own interfaces come first; the attached COM object is asked only for those it
  // lacks.
  if (GetInterface(iid, out)) return S_OK;
  if (vclComObject_) return vclComObject_->QueryInterface(iid, out);
  return E_NOINTERFACE;
}

bool TComponent::IsImplementorOf(IInterface* intf) {
  return intf && ComponentOfInterface(intf) == this;
}

bool TComponent::ReferenceInterface(IInterface* intf, TOperation operation) {
  // False tells the caller that no component stands behind the interface, so no link was made or
  // removed.
  TComponent* component = ComponentOfInterface(intf);
  if (!component) return false;
  if (operation == opInsert) FreeNotification(component);
  else RemoveFreeNotification(component);
  return true;
}

// ---- Creation by class and global look-up ---------------------------------------------

TComponent* CreateComponent(TClass cls, TComponent* owner) {
  // The cast below relies on these checks, and the constructor kind makes sure that the class can
  // be created from an owner alone.
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()) ||
      cls->ConstructorKind() != TConstructorKind::Owner)
    throw EInvalidOperation(Format("Cannot create an instance of %s", {std::string(cls ? cls->Name() : "nil")}));
  return static_cast<TComponent*>(cls->CreateInstance(owner));
}

namespace {
std::vector<TFindGlobalComponent>& GlobalLookups() {
  // Created on first use, so static initialisers elsewhere can register before this file's own
  // statics are set up. It is not freed, so unregistering still works while the program ends.
  static auto* procs = new std::vector<TFindGlobalComponent>();
  return *procs;
}
}  // namespace

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  auto& procs = GlobalLookups();
  // Nil and a function already registered are ignored, so one call to unregister is enough.
  if (proc && std::find(procs.begin(), procs.end(), proc) == procs.end()) procs.push_back(proc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  std::erase(GlobalLookups(), proc);
}

TComponent* FindGlobalComponent(const std::string& name) {
  // Asked in the order of registration; the first one that finds a component wins.
  for (TFindGlobalComponent proc : GlobalLookups())
    if (TComponent* found = proc(name)) return found;
  return nullptr;
}

}  // namespace qel
