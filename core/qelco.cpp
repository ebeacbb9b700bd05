/*
 * Lets objects that are not components take part in free notification, by giving them a component
 * that is linked, notified and freed on their behalf. Most classes here make a companion on the
 * first GetComponent and free it in their destructor; a collection item is paired with a twin
 * component, and whichever side is constructed second finds the first through a pending slot.
 * CoLinkObjects joins two objects through their components, and GetCoObject maps a notified
 * component back to the object it stands for. TItemList builds on both to drop freed members, and
 * the watch list is one shared TItemList.
 */
#include "core/qelco.h"

#include <memory>

#include "core/qelsys.h"
#include "platform/classes/rtti.h"

namespace qel {

QEL_RTTI(TCoComponent) {
  c.Implements<ICoComponent>();
}

QEL_RTTI(TCoObject) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoList) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoPersistent) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoStringList) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoInterfacedObject) {
  c.Implements<IInterfaceComponentReference>();  // IInterface comes with the parent
}
QEL_RTTI(TCoCollection) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoCollectionItem) {
  c.Implements<IInterface, IInterfaceComponentReference>();
  c.Implements<IInterfaceComponentReference>();
}
QEL_RTTI(TCoItemComponent) {
  c.Implements<ICoComponent>();
}
QEL_RTTI(TItemList) {}

// ---- TCoComponent ---------------------------------------------------------------------

TCoComponent::TCoComponent(const TCoNotificationEvent& onNotification)
    : TComponent(nullptr), onNotification_(onNotification) {}

// The object is read from the data pointer of the event itself, which EventOf bound to the
// co-owned object, so there is no second pointer to keep in step.
TObject* TCoComponent::GetCoObject() {
  return onNotification_.Assigned() ? onNotification_.Method().Data : nullptr;
}

void TCoComponent::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  onNotification_(component, operation);
}

namespace detail {

// The event counts only on the call that makes the companion; later calls return the same one and
// ignore the argument. The companion has no owner, so Free is what ends its life.
TCoComponent* TCoCompanion::Get(const TCoNotificationEvent& onNotification) {
  if (!companion_) companion_ = Create<TCoComponent>(onNotification);
  return companion_;
}

// A repeated call finds nil and deletes nothing, which lets the owning object's destructor call it
// first and the destructor of TCoCompanion call it again.
void TCoCompanion::Free() noexcept {
  TCoComponent* companion = companion_;
  companion_ = nullptr;
  delete companion;
}

}  // namespace detail

// ---- Co-owned classes ---------------------------------------------------------------------

TCoObject::~TCoObject() { companion_.Free(); }
TComponent* TCoObject::GetComponent() {
  return companion_.Get(EventOf<&TCoObject::Notification>(this));
}
void TCoObject::Notification(TComponent*, TOperation) {}

// The derived part of the list is already gone here, so a notification that arrives during Free
// reaches TCoList::Notification and no longer an override. The same holds for the other classes
// with a companion.
TCoList::~TCoList() { companion_.Free(); }
TComponent* TCoList::GetComponent() {
  return companion_.Get(EventOf<&TCoList::Notification>(this));
}
void TCoList::Notification(TComponent*, TOperation) {}

TCoPersistent::~TCoPersistent() { companion_.Free(); }
TComponent* TCoPersistent::GetComponent() {
  return companion_.Get(EventOf<&TCoPersistent::Notification>(this));
}
void TCoPersistent::Notification(TComponent*, TOperation) {}

TCoStringList::~TCoStringList() { companion_.Free(); }
TComponent* TCoStringList::GetComponent() {
  return companion_.Get(EventOf<&TCoStringList::Notification>(this));
}
void TCoStringList::Notification(TComponent*, TOperation) {}

// The object that was stored at this index before stays linked with the list; a later notification
// about it has to be checked against the entries held by then. A nil object is stored without a
// link.
void TCoStringList::PutObject(int index, TObject* object) {
  inherited::PutObject(index, object);
  CoLinkObjects(this, object);
}

// Example: the list holds "a" with X at 0 and ignores duplicates. If adding "a" with Y answers 0
// and entry 0 still holds X, Y is not linked here, because the list does not hold it.
int TCoStringList::AddObject(const std::string& s, TObject* object) {
  const int index = inherited::AddObject(s, object);
  // A sorted list that ignores duplicates may keep its old entry instead.
  if (GetObject(index) == object) CoLinkObjects(this, object);
  return index;
}

TCoInterfacedObject::~TCoInterfacedObject() { companion_.Free(); }
TComponent* TCoInterfacedObject::GetComponent() {
  return companion_.Get(EventOf<&TCoInterfacedObject::Notification>(this));
}
void TCoInterfacedObject::Notification(TComponent*, TOperation) {}

TCoCollection::TCoCollection(TClass itemClass) : TCollection(itemClass) {}
TCoCollection::~TCoCollection() { companion_.Free(); }
// With nil the items' twins are made without an owner, and deleting such a twin leaves its item
// alive. A descendant that names a parent gets owned twins, which take their items with them.
TComponent* TCoCollection::GetItemParent() const { return nullptr; }
TComponent* TCoCollection::GetComponent() {
  return companion_.Get(EventOf<&TCoCollection::Notification>(this));
}
void TCoCollection::Notification(TComponent*, TOperation) {}

// ---- Twins --------------------------------------------------------------------------------

namespace {

// An item and its twin are linked before the second of them is constructed,
// so that its constructor finds its partner and makes no other. The side
// being made picks its partner up here (one GUI thread).
TCoCollectionItem* pendingItem = nullptr;
// The two slots serve opposite directions: NeedItemComponent sets pendingItem for the twin's
// constructor, and AttachToParent sets pendingTwin for the item's constructor.
TCoItemComponent* pendingTwin = nullptr;

// Fills a pending slot for one scope and puts the earlier value back on the way out, also when the
// construction throws. Without that, a failed construction would leave a stale partner for the
// next, unrelated one to pick up.
template <class T>
class TPending {
public:
  TPending(T*& slot, T* value) noexcept : slot_(slot), saved_(slot) { slot_ = value; }
  ~TPending() { slot_ = saved_; }
  TPending(const TPending&) = delete;
  TPending& operator=(const TPending&) = delete;

private:
  T*& slot_;
  T* saved_;
};

// Emptying the slot gives the partner to one taker. Other items or twins that are made later in
// the same construction then find nil and do not link themselves with it.
template <class T>
T* TakePending(T*& slot) noexcept {
  T* value = slot;
  slot = nullptr;
  return value;
}

TComponent* ItemParentOf(const TCollection* collection) {
  if (!collection || !collection->Is<TCoCollection>()) return nullptr;
  return static_cast<const TCoCollection*>(collection)->GetItemParent();
}

}  // namespace

// When a twin is waiting, both pointers are set here, so the NeedItemComponent call in
// AfterConstruction returns at once and makes no second twin.
TCoCollectionItem::TCoCollectionItem(TCollection* collection) : TCollectionItem(collection) {
  if (TCoItemComponent* twin = TakePending(pendingTwin)) {
    twin_ = twin;
    twin->item_ = this;
  }
}

// Not in the constructor: only here does GetItemComponentClass reach the
// override of the class being made.
void TCoCollectionItem::AfterConstruction() {
  inherited::AfterConstruction();
  NeedItemComponent(Collection());
}

// When the twin's destructor deletes this item it has already called Unlink, so twin_ is nil and
// the first return is taken. The IsDestroying branch covers an item freed while its twin is going
// but still linked; deleting the twin there would destroy it twice.
TCoCollectionItem::~TCoCollectionItem() {
  TCoItemComponent* twin = twin_;
  if (!twin) return;
  if (twin->IsDestroying()) {
    // The twin is freeing this item.
    twin->item_ = nullptr;
    twin_ = nullptr;
    return;
  }
  // Whoever holds this item is linked with the twin: they hear of it now,
  // while the twin still names this item.
  twin->itemGoing_ = true;
  // The twin's destructor clears twin_ and item_ through Unlink, and itemGoing_ keeps it from
  // deleting this item in turn.
  delete twin;
  twin_ = nullptr;
}

TClass TCoCollectionItem::GetItemComponentClass() const {
  return TCoItemComponent::StaticClass();
}

// The collection only decides the twin's owner, through ItemParentOf; the item is not moved into
// it by this call.
void TCoCollectionItem::NeedItemComponent(TCollection* collection) {
  if (twin_) return;
  TClass twinClass = GetItemComponentClass();
  // The twin must descend from TCoItemComponent because that constructor is what takes pendingItem
  // and sets twin_. A nil class is reported by the name "nil".
  if (!twinClass || !twinClass->InheritsFrom(TCoItemComponent::StaticClass()))
    throw EInvalidOperation("Cannot create an instance of " +
                            std::string(twinClass ? twinClass->Name() : "nil"));
  TPending<TCoCollectionItem> pending(pendingItem, this);
  // The result can be dropped, since the twin has linked itself by the time this returns. Its
  // AfterConstruction also runs in here and may move this item, when GetParentCollection names
  // another collection for the owner.
  twinClass->CreateInstance(ItemParentOf(collection));
}

TCoItemComponent* TCoCollectionItem::GetItemComponent() {
  NeedItemComponent(Collection());
  return twin_;
}

// Linking an item therefore links its twin, which is made now if there is none, where the other
// co-owned classes would make a companion.
TComponent* TCoCollectionItem::GetComponent() {
  return GetItemComponent();
}

void TCoCollectionItem::Notification(TComponent*, TOperation) {}

void TCoCollectionItem::SetCollection(TCollection* collection) {
  // Must be read before the inherited call, after which Collection() is the new one. Example: an
  // item moves from a collection with parent F1 to one with parent F2. A twin owned by F1 is
  // inserted into F2; a twin owned by some other component keeps its owner.
  TComponent* oldParent = ItemParentOf(Collection());
  inherited::SetCollection(collection);
  if (!twin_ || !collection || !collection->Is<TCoCollection>()) return;
  TComponent* parent = static_cast<TCoCollection*>(collection)->GetItemParent();
  // A twin placed by the collections follows its item.
  if (parent && parent != oldParent && twin_->Owner() == oldParent) parent->InsertComponent(twin_);
  // This comes back through AttachToParent, which calls SetCollection only when the collection
  // differs, so the two do not call each other endlessly. A nil parent ends there at once.
  twin_->SetParentComponent(parent);
}

// The pointer handed out may belong to the twin and not to the item. No twin is made for a query:
// without one, an interface the item lacks gives E_NOINTERFACE.
std::int32_t TCoCollectionItem::QueryInterface(const TGUID& iid, void** out) {
  if (GetInterface(iid, out)) return S_OK;
  if (twin_) return twin_->QueryInterface(iid, out);
  return E_NOINTERFACE;
}

// Without a waiting item the twin came first, and item_ stays nil until AttachToParent finds a
// collection to make the item in.
TCoItemComponent::TCoItemComponent(TComponent* owner) : TComponent(owner) {
  if (TCoCollectionItem* item = TakePending(pendingItem)) {
    item_ = item;
    item->twin_ = this;
  }
}

// Not in the constructor: only here does GetParentCollection reach the
// override of the class being made.
void TCoItemComponent::AfterConstruction() {
  inherited::AfterConstruction();
  try {
    // A twin without an owner does nothing here; it is attached later, by SetParentComponent or by
    // an opInsert notification.
    AttachToParent(Owner());
  } catch (...) {
    Unlink();  // the item (perhaps still being made) must not go with this twin
    throw;
  }
}

TCoItemComponent::~TCoItemComponent() {
  TCoCollectionItem* item = item_;
  if (!item) return;
  // Has to come before the delete: the item's destructor then finds twin_ nil and does not delete
  // this twin again. An item left alive by an unowned twin also ends with twin_ nil, so
  // GetItemComponent can make it a new one.
  Unlink();
  if (!itemGoing_ && Owner()) delete item;
}

void TCoItemComponent::Unlink() noexcept {
  if (item_ && item_->twin_ == this) item_->twin_ = nullptr;
  item_ = nullptr;
}

TObject* TCoItemComponent::GetCoObject() {
  return item_;
}

TCollection* TCoItemComponent::GetParentCollection(TComponent*) const {
  return nullptr;
}

void TCoItemComponent::AttachToParent(TComponent* parent) {
  if (!parent) return;
  TCollection* collection = GetParentCollection(parent);
  if (!collection) return;
  if (!Owner()) parent->InsertComponent(this);
  if (item_) {
    // The comparison ends the round trip with SetCollection, which calls SetParentComponent and so
    // arrives here again with the item already in place.
    if (item_->Collection() != collection) item_->SetCollection(collection);
    return;
  }
  // The item's constructor takes this twin from the slot, so the created item needs no handling
  // here. That works for item classes that descend from TCoCollectionItem.
  TPending<TCoItemComponent> pending(pendingTwin, this);
  CreateCollectionItem(collection->ItemClass(), collection);
}

void TCoItemComponent::SetNameNoCheck(const std::string& name) {
  ChangeName(name);
}

void TCoItemComponent::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Attaching comes before item_ is tested, so an item made by this very insertion hears of it
  // too.
  if (operation == opInsert) AttachToParent(component);
  if (item_) item_->Notification(component, operation);
}

void TCoItemComponent::SetParentComponent(TComponent* parent) {
  AttachToParent(parent);
}

// This can differ from the parent last given to SetParentComponent, because AttachToParent changes
// the owner only of a twin that has none.
TComponent* TCoItemComponent::GetParentComponent() const {
  return Owner();
}

// ---- TItemList ---------------------------------------------------------------------------

int TItemList::Add(TObject* object) {
  return TList::Add(object);
}

void TItemList::Insert(int index, TObject* object) {
  TList::Insert(index, object);
}

int TItemList::Remove(TObject* object) {
  return TList::Remove(object);
}

int TItemList::IndexOf(const TObject* object) const {
  return TList::IndexOf(const_cast<TObject*>(object));
}

TObject* TItemList::Items(int index) const {
  int resolved = ResolveIndex(index);
  // With three items, -1 resolves to 2, while -4 resolves to -1 and fails. The error gets the
  // index the caller passed, not the resolved one.
  if (resolved < 0 || resolved >= Count()) IndexError(index);
  return static_cast<TObject*>(TList::Items(resolved));
}

void TItemList::SetItems(int index, TObject* object) {
  int resolved = ResolveIndex(index);
  if (resolved < 0 || resolved >= Count()) IndexError(index);
  TList::SetItem(resolved, object);
}

void TItemList::Notify(void* item, TListNotification action) {
  inherited::Notify(item, action);
  // Linking here and not in Add or Insert covers each way in that the base list reports as
  // lnAdded. Nil and plain objects stay in the list unlinked.
  if (action == lnAdded) CoLinkObjects(this, static_cast<TObject*>(item));
}

void TItemList::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove || !component) return;
  // Every place the freed member holds, not only the first.
  auto dropAll = [this](const TObject* member) {
    // Going down keeps a deletion from shifting places not yet visited: with A, B, A the places 2
    // and 0 go and B remains. The count is tested again because a deletion calls Notify, whose
    // override might shorten the list further.
    for (int i = Count(); i-- > 0;)
      if (i < Count() && TList::Items(i) == member) TList::Delete(i);
  };
  // Asked before anything is deleted, while the component can still name its object. The list may
  // hold the component itself, the object behind it, or both, so both are dropped; an ordinary
  // component stands for itself and needs one pass.
  TObject* standsFor = GetCoObject(component);
  dropAll(component);
  if (standsFor && standsFor != component) dropAll(standsFor);
}

// ---- Free functions ---------------------------------------------------------------------

namespace {

// IInterfaceComponentReference from the class's table, without touching a
// reference count (a counted object nobody holds yet must survive this).
IInterfaceComponentReference* ComponentReferenceOf(const TObject* object) {
  const TInterfaceEntry* entry =
      GetInterfaceEntry(object->ClassType(), IInterfaceComponentReference::IID);
  if (!entry) return nullptr;
  return static_cast<IInterfaceComponentReference*>(entry->Get(const_cast<TObject*>(object)));
}

}  // namespace

TComponent* GetObjectComponent(TObject* object) {
  if (!object) return nullptr;
  if (object->Is<TComponent>()) return static_cast<TComponent*>(object);
  IInterfaceComponentReference* reference = ComponentReferenceOf(object);
  return reference ? reference->GetComponent() : nullptr;
}

// The answer can be nil for a component that is not nil: a companion without an event, or a twin
// without an item. Such a component is not answered as itself.
TObject* GetCoObject(TComponent* component) {
  if (!component) return nullptr;
  if (component->Is<TCoComponent>()) return static_cast<TCoComponent*>(component)->GetCoObject();
  if (component->Is<TCoItemComponent>()) return static_cast<TCoItemComponent*>(component)->Item();
  ICoComponent* co = nullptr;
  if (GetIntf(component, &co)) {
    TObject* object = co->GetCoObject();
    // Gives back the reference GetIntf took; the object was fetched before that and is returned
    // without a reference of its own.
    co->Release();
    return object;
  }
  return component;
}

// Unlike GetObjectComponent this makes no companion or twin, so asking has no side effect.
bool HasObjectComponent(const TObject* object) {
  if (!object) return false;
  return object->Is<TComponent>() || ComponentReferenceOf(object) != nullptr;
}

bool IsCoComponentOf(TComponent* component, const TObject* object) {
  // A holder whose field is empty gets false, even when the component stands for nothing and
  // GetCoObject would answer nil too.
  if (!component || !object) return false;
  return component == object || GetCoObject(component) == object;
}

bool IsCoComponentOfItem(TComponent* component, const TCollectionItem* item) {
  return IsCoComponentOf(component, item);
}

bool IsCoComponentOfField(const TComponent* field, const TComponent* component) {
  return field && field == component;
}

bool CoLinkBoth(TComponent* a, TComponent* b) {
  if (!a || !b) return false;
  // One call is enough, as FreeNotification registers the two components with each other.
  b->FreeNotification(a);
  return true;
}

bool CoLinkObjects(TObject* object, TObject* other) {
  if (!object || !other) return false;
  // Both components are fetched before either is tested, so a co-owned object can gain its
  // companion even when the other is a plain object and the answer is false.
  return CoLinkBoth(GetObjectComponent(object), GetObjectComponent(other));
}

bool CoLinkObjectTo(TObject* object, TComponent* component) {
  if (!object || !component) return false;
  return CoLinkBoth(component, GetObjectComponent(object));
}

bool CoLinkComponentTo(TComponent* component, TObject* object) {
  return CoLinkObjectTo(object, component);
}

// ---- The watch list ------------------------------------------------------------------------

namespace {

// Made by the first WatchComponent, freed when the program ends.
std::unique_ptr<TItemList>& WatchList() {
  static std::unique_ptr<TItemList> list;
  return list;
}

}  // namespace

TComponent* WatchComponent(TComponent* component) {
  if (!component) return nullptr;
  auto& list = WatchList();
  if (!list) list.reset(Create<TItemList>());
  // Keeping one entry per component lets a single Remove in UnwatchComponent end the watch,
  // however often it was asked for.
  if (!list->Contains(component)) list->Add(component);
  return component;
}

void UnwatchComponent(TComponent* component) {
  auto& list = WatchList();
  // The free notification link stays; when the component is freed later, the list simply finds no
  // entry to drop.
  if (list && component) list->Remove(component);
}

// The pointer is only looked up, not followed, so it may outlive its component: the list dropped
// the entry when the component was freed, and the answer is false.
bool IsComponentWatched(const TComponent* component) {
  const auto& list = WatchList();
  return list && component && list->Contains(component);
}

TComponent* WatchedComponent(TComponent* component) {
  return IsComponentWatched(component) ? component : nullptr;
}

}  // namespace qel
