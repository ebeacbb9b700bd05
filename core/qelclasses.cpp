/*
 * Implements integer and object lists, collections whose items are found by name, and the controls
 * that tie descriptors to live components. A named item enters itself in the name index reached
 * through its current collection, and look-ups go from that index straight to the item; several
 * collections may share one index, so an item leaves it before it changes collection or is freed.
 * A control puts itself at the head of its component's chain of COM companions, moves into its
 * descriptor's list of controls, and passes interface queries to the descriptor and then down the
 * chain. Its pointers to both are not owning, and free notification clears them.
 */
#include "core/qelclasses.h"

#include <cstdint>

#include "platform/classes/rtti.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"

namespace qel {

QEL_RTTI(TCompared) {}
QEL_RTTI(TObjectList) {}
QEL_RTTI(TObjList) {}
QEL_RTTI(TIntStack) {}
QEL_RTTI(TIntList) {}
QEL_RTTI(TFastStringList) {}
QEL_RTTI(TObjectStringList) {}

QEL_RTTI(TNamedCollectionItem) {
  c.Property("Name", &TNamedCollectionItem::Name, &TNamedCollectionItem::SetName)
      .Stored(&TNamedCollectionItem::IsNameStored);
}
QEL_RTTI(TNamedSubCollection) {
  c.Property("Names", &TNamedSubCollection::GetNames, &TNamedSubCollection::SetNames);
}
QEL_RTTI(TNamedCollection) {}
QEL_RTTI(TObjectDescList) {}
QEL_RTTI(TIntCollectionItem) {
  c.Property("Ident", &TIntCollectionItem::Ident, &TIntCollectionItem::SetIdent);
}
QEL_RTTI(TDateCollectionItem) {}
QEL_RTTI(TIntCollection) {}
QEL_RTTI(TIndexedCollectionItem) {}
QEL_RTTI(TItemComponent) {}
QEL_RTTI(TComponentItem) {}

QEL_RTTI(TObjectDesc) {
  c.Property("ObjectControls", &TObjectDesc::ObjectControls);
}
QEL_RTTI(TDisplayedObjectDesc) {
  // Reading goes through GetDisplayName, so an unset caption shows as the name; IsCaptionStored
  // tells such a fallback from a caption of its own.
  c.Property("Caption", &TDisplayedObjectDesc::GetDisplayName, &TDisplayedObjectDesc::SetDisplayName)
      .Stored(&TDisplayedObjectDesc::IsCaptionStored);
}
QEL_RTTI(TObjectControls) {}
QEL_RTTI(TObjectControl) {
  c.Implements<IVCLComObject>();
}

namespace {

// The collection constructors call this so that their later static_casts of items hold. A nil
// class is refused too, and the message then names it "nil".
void RequireClass(TClass cls, TClass base) {
  if (!cls || !cls->InheritsFrom(base))
    throw EInvalidOperation("Cannot create an instance of " +
                            std::string(cls ? cls->Name() : "nil"));
}

[[noreturn]] void RaiseNotFound(const TObject* where, const std::string& name) {
  throw Exception(where->ClassName() + ".ItemByName('" + name + "') = nil");
}

}  // namespace

// ---- TCompared ---------------------------------------------------------------------------

TCompareResult TCompared::Compare(TCompared*) {
  return crUnknown;
}

// ---- TObjList -----------------------------------------------------------------------------

TObjList::~TObjList() {
  Clear();
}

// Count and the last entry are read afresh on each round, because freeing one member may take
// others out of the list with it. An index kept from an earlier round could point past the end.
void TObjList::Clear() {
  while (Count() > 0) {
    int last = Count() - 1;
    auto* member = static_cast<TObject*>(TList::Items(last));
    // Nil, or already on its way out (it is what is freeing this list's
    // members): only the entry goes.
    if (!member || member->IsDestroying()) {
      TList::Delete(last);
      continue;
    }
    FreeItem(member);
  }
  inherited::Clear();
}

int TObjList::FreeItem(TObject* object) {
  if (!object) return -1;
  int index = -1;
  // Only an object that nothing will announce, or one already being destroyed, is taken out by
  // hand. Any other stays listed until its own destruction removes it, which is why the result is
  // then -1.
  if (!HasObjectComponent(object) || object->IsDestroying()) index = Remove(object);
  // An object whose destructor is already running is not deleted a second time; it has only lost
  // its entry.
  if (!object->IsDestroying()) delete object;
  // Whatever entries free notification did not take (the object was in the
  // list twice, or was never linked) must not outlive it. The pointer is only
  // compared, never followed.
  for (int i = Count(); i-- > 0;)
    if (i < Count() && TList::Items(i) == object) TList::Delete(i);
  return index;
}

int TObjList::FreeAt(int index) {
  return FreeItem(Items(index));
}

// ---- TIntStack and TIntList ---------------------------------------------------------------

void* TIntStack::ToSlot(Integer value) noexcept {
  // Widening through intptr_t keeps the sign, and FromSlot narrows the slot back to the same
  // value, so -1 comes back as -1. A stored 0 is a nil slot and still counts as an entry.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(value));
}

Integer TIntStack::FromSlot(void* slot) noexcept {
  return static_cast<Integer>(reinterpret_cast<std::intptr_t>(slot));
}

void TIntStack::Push(Integer value) {
  TList::Add(ToSlot(value));
}

Integer TIntStack::Pop() {
  if (Count() == 0) throw Exception("Стек пуст!!!");
  Integer value = FromSlot(TList::Items(Count() - 1));
  TList::Delete(Count() - 1);
  return value;
}

int TIntList::Add(Integer value) {
  return TList::Add(ToSlot(value));
}

Integer TIntList::Items(int index) const {
  return FromSlot(TList::Items(index));
}

void TIntList::SetItems(int index, Integer value) {
  TList::SetItem(index, ToSlot(value));
}

// ---- TFastStringList and TObjectStringList ------------------------------------------------

TFastStringList::TFastStringList() {
  // Both settings are made while the list is empty, so every later entry is placed by the order
  // that Find relies on.
  SetCaseSensitive(false);
  SetSorted(true);
}

// Nil has two meanings here: the name is absent, or its entry holds no object. ItemByName raises
// only in the first case and returns nil in the second.
TObject* TFastStringList::FindObject(const std::string& name) const {
  int index = 0;
  return Find(name, index) ? GetObject(index) : nullptr;
}

TObject* TFastStringList::ItemByName(const std::string& name) const {
  int index = 0;
  if (!Find(name, index)) RaiseNotFound(this, name);
  return GetObject(index);
}

bool TFastStringList::Remove(const std::string& name) {
  int index = 0;
  if (!Find(name, index)) return false;
  // Delete is virtual, so on an owning TObjectStringList this also frees the object of the entry.
  Delete(index);
  return true;
}

TObjectStringList::~TObjectStringList() {
  // The objects must go while the entries still exist. Inside a destructor virtual calls stop at
  // this class, so a descendant's FreeObjects or PutObject is not used here.
  if (ownsObjects_) FreeObjects();
}

void TObjectStringList::PutObject(int index, TObject* object) {
  // The old object is noted before it is overwritten and freed only after the entry holds the new
  // one, so the entry does not point at a freed object while that object's destructor runs.
  TObject* previous = GetObject(index);
  inherited::PutObject(index, object);
  if (ownsObjects_ && previous && previous != object) delete previous;
}

void TObjectStringList::Delete(int index) {
  // Fetched first, since the index means another entry once this one is gone. Without ownership it
  // stays nil, and deleting nil does nothing.
  TObject* object = ownsObjects_ ? GetObject(index) : nullptr;
  inherited::Delete(index);
  delete object;
}

void TObjectStringList::Clear() {
  FreeObjects();
  inherited::Clear();
}

void TObjectStringList::FreeObjects() {
  for (int i = 0; i < Count(); ++i) PutObject(i, nullptr);
}

// ---- Named collections ---------------------------------------------------------------------

TNamedCollectionItem::TNamedCollectionItem(TCollection* collection)
    : TCoCollectionItem(collection) {}

TNamedCollectionItem::~TNamedCollectionItem() {
  // The index entry must go here: once this destructor has ended, the base class can no longer
  // reach this class's SetCollection to remove it.
  LeaveIndex();
}

void TNamedCollectionItem::LeaveIndex() {
  if (TFastStringList* index = NameIndex()) {
    int entry = IndexEntry(index);
    if (entry >= 0) index->Delete(entry);
  }
}

// Only ChangeName enters an item in the index, under the name it then keeps,
// and an entry is never renamed: an item's entry, when it has one, is the
// entry of its name, found by halving instead of a walk over every entry.
int TNamedCollectionItem::IndexEntry(const TFastStringList* index) const {
  int entry = -1;
  // The object has to be compared as well as the name. If one item is named "Ab" and another later
  // "AB", the single entry points at the second; the first gets -1 here and so cannot remove an
  // entry that is not its own.
  if (index->Find(name_, entry) && index->GetObject(entry) == this) return entry;
  return -1;
}

void TNamedCollectionItem::SetCollection(TCollection* collection) {
  if (collection == Collection()) return;
  // Must come before the move, because the index is found through the current collection;
  // afterwards the search would go to the new collection's index and leave a stale entry in the
  // old one.
  LeaveIndex();
  inherited::SetCollection(collection);
  // The name is unchanged, but the item has no entry in the new index yet, so ChangeName adds one.
  // An unnamed item is not entered.
  if (!name_.empty()) ChangeName(name_);
}

TNamedSubCollection* TNamedCollectionItem::GetCollection() const noexcept {
  TCollection* collection = Collection();
  // Is<> asks the collection's current class, so a collection in the middle
  // of its destruction no longer counts as a named one.
  if (!collection || !collection->Is<TNamedSubCollection>()) return nullptr;
  return static_cast<TNamedSubCollection*>(collection);
}

// Nil when the item is in no collection, when the collection is not a named one, and when it is a
// sub-collection made without a main one. Callers then skip the index work.
TFastStringList* TNamedCollectionItem::NameIndex() const noexcept {
  TNamedSubCollection* collection = GetCollection();
  return collection ? collection->Names() : nullptr;
}

bool TNamedCollectionItem::ChangeName(const std::string& name) {
  bool changed = false;
  if (TFastStringList* index = NameIndex()) {
    int entry = IndexEntry(index);
    // The comparison is case-sensitive although the index is not, so renaming "foo" to "Foo"
    // replaces the entry and its spelling. An item that lost its entry to a namesake takes it back
    // by setting the same name again.
    if (entry < 0 || name != name_) {
      if (entry >= 0) index->Delete(entry);
      // An equal name (without regard to case) keeps its entry, which now
      // points at this item.
      index->PutObject(index->Add(name), this);
      changed = true;
    }
  }
  // Stored last, because IndexEntry above looks up the old name. It is stored without an index
  // too, but the result is then false and SetName signals nothing.
  name_ = name;
  return changed;
}

void TNamedCollectionItem::SetName(const std::string& name) {
  if (ChangeName(name)) Changed(false);
}

void TNamedCollectionItem::Assign(TPersistent* source) {
  if (source && source->Is<TNamedCollectionItem>()) {
    // Only the name is taken over. If both items use the same index, the entry passes from the
    // source to this item, as the item named last is the one found.
    ChangeName(static_cast<TNamedCollectionItem*>(source)->Name());
    return;
  }
  inherited::Assign(source);
}

std::string TNamedCollectionItem::GetDisplayName() const {
  return name_;
}

void TNamedCollectionItem::SetDisplayName(const std::string& name) {
  SetName(name);
}

TNamedSubCollection::TNamedSubCollection(TNamedSubCollection* main, TClass itemClass)
    : TCoCollection(itemClass) {
  RequireClass(itemClass, TNamedCollectionItem::StaticClass());
  if (main) names_ = main->Names();
}

TNamedSubCollection::~TNamedSubCollection() {
  // The items must leave a shared index before they go; past this point they
  // would no longer see this collection as a named one.
  BeginUpdate();
  while (Count() > 0) delete Items(Count() - 1);
}

TFastStringList* TNamedSubCollection::GetNames() const {
  return names_;
}

void TNamedSubCollection::SetNames(TFastStringList*) {}

TNamedCollectionItem* TNamedSubCollection::Add() {
  return static_cast<TNamedCollectionItem*>(TCollection::Add());
}

bool TNamedSubCollection::Find(const std::string& name, int& index) const {
  TFastStringList* names = Names();
  int entry = 0;
  if (!names || !names->Find(name, entry)) return false;
  TObject* item = names->GetObject(entry);
  // The position comes from the item itself, so with a shared index it counts within the
  // collection that holds the item. An entry without an object gives true with -1; when the name
  // is absent, index is left untouched.
  index = item ? static_cast<TNamedCollectionItem*>(item)->Index() : -1;
  return true;
}

int TNamedSubCollection::IndexOf(const std::string& name) const {
  int index = -1;
  return Find(name, index) ? index : -1;
}

TNamedCollectionItem* TNamedSubCollection::FindItem(const std::string& name) const {
  TFastStringList* names = Names();
  return names ? static_cast<TNamedCollectionItem*>(names->FindObject(name)) : nullptr;
}

// The new item enters the index only through SetName. In a collection without an index the look-up
// finds nothing, so each call adds another item.
TNamedCollectionItem* TNamedSubCollection::GetOrAdd(const std::string& name) {
  if (TNamedCollectionItem* item = FindItem(name)) return item;
  TNamedCollectionItem* item = Add();
  item->SetName(name);
  return item;
}

TNamedCollectionItem* TNamedSubCollection::ItemAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<TNamedCollectionItem*>(Items(index));
}

TNamedCollectionItem* TNamedSubCollection::ItemByName(const std::string& name) const {
  TNamedCollectionItem* item = FindItem(name);
  if (!item) RaiseNotFound(this, name);
  return item;
}

TNamedCollection::TNamedCollection(TClass itemClass) : TNamedSubCollection(nullptr, itemClass) {
  names_ = Create<TFastStringList>();
}

TNamedCollection::~TNamedCollection() {
  // The pointer has to be nil before the base destructor frees the items, or they would look for
  // their entries in a freed index.
  FreeAndNil(names_);
}

TObjectDescList::TObjectDescList(TClass itemClass) : TNamedCollection(itemClass) {
  RequireClass(itemClass, TObjectDesc::StaticClass());
}

TObjectDesc* TObjectDescList::FindDesc(const std::string& name) const {
  return static_cast<TObjectDesc*>(FindItem(name));
}

TObjectDesc* TObjectDescList::GetDesc(int index) const {
  return static_cast<TObjectDesc*>(ItemAt(index));
}

std::string TDateCollectionItem::GetDisplayName() const {
  std::string pattern = "dd.mm.yyyy";
  // The separator is read at each call, so a changed setting shows at once; with "-" the pattern
  // becomes "dd-mm-yyyy".
  for (char& c : pattern)
    if (c == '.') c = DefaultFormatSettings().DateSeparator;
  return FormatDateTime(pattern, static_cast<TDateTime>(Ident()));
}

TIntCollection::TIntCollection(TClass itemClass) : TCollection(itemClass) {
  RequireClass(itemClass, TIntCollectionItem::StaticClass());
}

TIntCollectionItem* TIntCollection::FindByIdent(Integer ident) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<TIntCollectionItem*>(Items(i));
    if (item->Ident() == ident) return item;
  }
  return nullptr;
}

TIntCollectionItem* TIntCollection::FindLike(const TIntCollectionItem* item) const {
  return item ? FindByIdent(item->Ident()) : nullptr;
}

// The library's item constructor and destructor go through SetCollection; a
// C++ base cannot reach this class's override there, so the constructor and
// the destructor do its part themselves.
TIndexedCollectionItem::TIndexedCollectionItem(TCollection* collection)
    : TCoCollectionItem(collection), cachedIndex_(Collection() ? Collection()->Count() - 1 : -1) {}

TIndexedCollectionItem::~TIndexedCollectionItem() {
  // Runs while the item is still in its place, as CorrectFollowers needs.
  if (Collection()) CorrectFollowers();
}

// Call it before the item leaves: the followers are still at their old positions and each gets the
// one before. If item 1 of four leaves, the items at 2 and 3 are given 1 and 2. Items of other
// classes are passed over.
void TIndexedCollectionItem::CorrectFollowers() {
  TCollection* collection = Collection();
  for (int i = cachedIndex_ + 1; i < collection->Count(); ++i) {
    TCollectionItem* item = collection->Items(i);
    if (item->Is<TIndexedCollectionItem>()) static_cast<TIndexedCollectionItem*>(item)->cachedIndex_ = i - 1;
  }
}

void TIndexedCollectionItem::SetCollection(TCollection* collection) {
  if (collection == Collection()) {
    if (!collection) cachedIndex_ = -1;
    return;
  }
  if (Collection()) CorrectFollowers();
  inherited::SetCollection(collection);
  // A newly joined item stands at the end, so its index is Count - 1: the third item gets 2.
  cachedIndex_ = Collection() ? Collection()->Count() - 1 : -1;
}

void TIndexedCollectionItem::SetIndex(int index) {
  if (!Collection() || index == cachedIndex_) return;
  inherited::SetIndex(index);
  cachedIndex_ = index;
}

// ---- Descriptors --------------------------------------------------------------------------

TObjectDesc::TObjectDesc(TCollection* collection) : TNamedCollectionItem(collection) {}

TObjectDesc::~TObjectDesc() {
  FreeAndNil(objectControls_);
}

void TObjectDesc::AfterConstruction() {
  inherited::AfterConstruction();
  // Called for its effect. From the constructor the virtual CreateObjectControls would stop at
  // this class's version, so a descendant's own list can be made only once construction is
  // complete.
  ObjectControls();
}

TObjectControls* TObjectDesc::ObjectControls() const {
  // The first call settles the class of the list for the descriptor's lifetime; a call from a base
  // constructor would settle it before a descendant's override is in force.
  if (!objectControls_) objectControls_ = const_cast<TObjectDesc*>(this)->CreateObjectControls();
  return objectControls_;
}

TObjectControls* TObjectDesc::CreateObjectControls() {
  return Create<TObjectControls>(this, TObjectControl::StaticClass());
}

std::string TDisplayedObjectDesc::GetDisplayName() const {
  return caption_.empty() ? Name() : caption_;
}

void TDisplayedObjectDesc::SetDisplayName(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed(false);
}

void TDisplayedObjectDesc::SetName(const std::string& name) {
  // Must precede the inherited call, while Name is still the old one. With name and caption both
  // "Orders", renaming to "Clients" changes both; a caption "All orders" stays.
  if (caption_ == Name()) SetDisplayName(name);
  inherited::SetName(name);
}

bool TDisplayedObjectDesc::IsCaptionStored() const {
  // A caption equal to the name can be left out: a fresh descriptor has both empty, so setting its
  // name makes the caption follow again.
  return !caption_.empty() && caption_ != Name();
}

TObjectControls::TObjectControls(TObjectDesc* desc, TClass controlClass)
    : TCollection(controlClass), desc_(desc) {
  RequireClass(controlClass, TObjectControl::StaticClass());
}

TPersistent* TObjectControls::GetOwner() const {
  return desc_;
}

// ---- TObjectControl -------------------------------------------------------------------------

TObjectControl::TObjectControl(TComponent* ownerComponent)
    : TCoCollectionItem(nullptr), ownerComponent_(ownerComponent) {
  // The twin is made here, not after construction: the link cannot wait.
  CoLinkObjectTo(this, ownerComponent);
  if (ownerComponent) {
    // The present head is saved before it is replaced. If a component has companion X and controls
    // A and then B are made for it, the chain runs B, A, X.
    next_ = ownerComponent->VCLComObject();
    ownerComponent->SetVCLComObject(AsLink());
  }
}

TObjectControl::~TObjectControl() {
  LeaveChain();
}

void TObjectControl::LeaveChain() noexcept {
  // Already out of the chain, made without a component, or the component was freed first; there is
  // nothing to unlink.
  if (!ownerComponent_) return;
  // The constructor entered the control through the same cast, so the pointers in the chain
  // compare equal to this one.
  IInterface* self = AsLink();
  if (ownerComponent_->VCLComObject() == self) {
    ownerComponent_->SetVCLComObject(next_);
  } else {
    // The control that points at this one takes over its next link.
    for (IInterface* link = ownerComponent_->VCLComObject(); link;) {
      auto* control = dynamic_cast<TObjectControl*>(link);
      if (!control) break;  // a companion of another kind ends the chain
      if (control->next_ == self) {
        // In a chain C, B, A where B leaves, C is found pointing at B and now points at A.
        control->next_ = next_;
        break;
      }
      link = control->next_;
    }
  }
  next_ = nullptr;
  ownerComponent_ = nullptr;
}

void TObjectControl::SetObjectDesc(TObjectDesc* desc) {
  if (desc == desc_) return;
  desc_ = desc;
  if (desc) {
    // Links the control with the descriptor, so that Notification can clear desc_ if the
    // descriptor is freed first.
    CoLinkObjectTo(desc, GetItemComponent());
    SetCollection(desc->ObjectControls());
  } else {
    // Takes the control out of the old descriptor's list without deleting it; it stays in the
    // component's chain and can be bound again.
    SetCollection(nullptr);
  }
}

void TObjectControl::SetObjectDescByID(Integer) {
  SetObjectDesc(nullptr);
}

void TObjectControl::SetObjectDescByName(const std::string&) {
  SetObjectDesc(nullptr);
}

void TObjectControl::SetObjectDescByObject(TObject* object) {
  SetObjectDesc(ClassOrNil<TObjectDesc>(object));
}

TPersistent* TObjectControl::GetOwner() const {
  return ownerComponent_;
}

std::string TObjectControl::GetDisplayName() const {
  if (!ownerComponent_) return std::string();
  if (TComponent* owner = ownerComponent_->Owner())
    return owner->ClassName() + "." + ownerComponent_->Name();
  return ownerComponent_->Name();
}

void TObjectControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove || !component) return;
  if (component == ownerComponent_) {
    // The chain of companions went with the component.
    ownerComponent_ = nullptr;
    next_ = nullptr;
  }
  // A descriptor is a collection item, not a component, so its end is recognised by the component
  // that belongs to it.
  if (IsCoComponentOf(component, desc_)) desc_ = nullptr;
}

// The order decides who answers: the control, its descriptor, then the next link, whose result is
// returned as it is. An unbound control skips the second step. Only the last link of the chain
// reaches the lines that clear out and report E_NOINTERFACE.
std::int32_t TObjectControl::QueryInterface(const TGUID& iid, void** out) {
  if (inherited::QueryInterface(iid, out) == S_OK) return S_OK;
  if (desc_ && desc_->QueryInterface(iid, out) == S_OK) return S_OK;
  if (next_) return next_->QueryInterface(iid, out);
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TObjectControl::GetTypeInfoCount(std::int32_t& count) {
  // The output is set although the call fails, so a caller that ignores the result does not read a
  // leftover value.
  count = 0;
  return E_NOTIMPL;
}

std::int32_t TObjectControl::GetTypeInfo(std::int32_t, std::int32_t, void*& typeInfo) {
  typeInfo = nullptr;
  return E_NOTIMPL;
}

std::int32_t TObjectControl::GetIDsOfNames(const TGUID&, void*, std::int32_t, std::int32_t, void*) {
  return E_NOTIMPL;
}

std::int32_t TObjectControl::Invoke(std::int32_t, const TGUID&, std::int32_t, std::uint16_t, void*,
                                    void*, void*, void*) {
  return E_NOTIMPL;
}

std::int32_t TObjectControl::SafeCallException(TObject*, void*) {
  return E_UNEXPECTED;
}

void SetObjectDescByValue(TObjectControl* control, const TVarRec& value) {
  if (!control) return;
  switch (value.Kind()) {
    case vtInteger:
      control->SetObjectDescByID(value.VInteger());
      break;
    case vtString:
    case vtPChar:
    case vtAnsiString:
      control->SetObjectDescByName(value.VText());
      break;
    case vtObject:
      control->SetObjectDescByObject(value.VObject());
      break;
    default:
      // An unsupported kind of value drops the existing binding instead of keeping it.
      control->SetObjectDesc(nullptr);
      break;
  }
}

bool BindObjectDesc(TObjectControl* control, const TVarRec& value) {
  SetObjectDescByValue(control, value);
  // A nil control gives false, as the call above accepts nil. For a plain TObjectControl a number
  // or a text gives false too, since its look-ups by number and by name just unbind.
  return control && control->ObjectDesc();
}

}  // namespace qel
