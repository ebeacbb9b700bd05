// Co-owned objects: objects that are not components but still take part in
// free notification, so that whoever holds one is told when it goes.
//
// Descriptors, lists of descriptors, script value cells, access entries and
// links hold each other without one owning the other. Each such object gets,
// on demand, a companion component (TCoComponent) with no owner, which
// forwards every notification it receives to the object's Notification. The
// object frees its companion in its destructor, and the class library then
// tells every component linked with the companion. Linking two objects makes
// their components (the object itself when it is one, else its companion)
// mutual free-notification partners.
//
// A co-owned collection item (TCoCollectionItem) has a twin component
// instead (TCoItemComponent), which can stand in a form, be streamed and be
// owned like any component while the item lives in a collection. Either side
// may be created first; freeing either side frees the other.
//
// Freeing a co-owned object X goes in this order, which holders rely on:
//   1. X's destructor clears its companion field and frees the companion C
//      (C still names X, so GetCoObject(C) answers X meanwhile);
//   2. every partner P of C hears Notification(C, opRemove); a companion
//      passes it on to its own object; the holder compares with
//      IsCoComponentOf(C, what it holds) and forgets the reference;
//   3. only then do the destructors of X's ancestors run, so a list or a
//      collection is still whole while its holders are told.
// Links are never undone by removing an object from a holder: holders compare
// the notified component with what they hold now.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/intf.h"
#include "platform/classes/lists.h"
#include "platform/classes/stringlist.h"

namespace qel {

class TCoComponent;
class TCoItemComponent;
class TCoCollectionItem;

// Told of a component that is inserted beside, or removed from, the object's
// companion: (component, operation).
QEL_EVENT(TCoNotificationEvent, void, TComponent* AComponent, TOperation Operation);

// What a companion or twin component stands for.
class ICoComponent : public IInterface {
public:
  // {E264EE90-A651-4B6B-8CD4-A12562414B4C}
  static constexpr TGUID IID{0xE264EE90, 0xA651, 0x4B6B,
                             {0x8C, 0xD4, 0xA1, 0x25, 0x62, 0x41, 0x4B, 0x4C}};
  virtual TObject* GetCoObject() = 0;

protected:
  ~ICoComponent() = default;
};

// The companion component of a co-owned object: no owner, every notification
// passed on to the event.
class TCoComponent : public TComponent, public ICoComponent {
  QEL_CLASS(TCoComponent, TComponent)
  QEL_INTERFACES

public:
  explicit TCoComponent(const TCoNotificationEvent& onNotification);

  // The object of the event; nil without one.
  TObject* GetCoObject() override;
  const TCoNotificationEvent& OnNotification() const noexcept { return onNotification_; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  TCoNotificationEvent onNotification_;
};

namespace detail {

// The companion field of a co-owned object: made by the first Get, freed by
// Free (the field is nil before the companion's destruction begins).
class TCoCompanion {
public:
  TCoCompanion() = default;
  TCoCompanion(const TCoCompanion&) = delete;
  TCoCompanion& operator=(const TCoCompanion&) = delete;
  ~TCoCompanion() { Free(); }

  TCoComponent* Get(const TCoNotificationEvent& onNotification);
  TCoComponent* Peek() const noexcept { return companion_; }
  void Free() noexcept;

private:
  TCoComponent* companion_ = nullptr;
};

}  // namespace detail

// ---- Co-owned classes ----------------------------------------------------------------
//
// Each answers IInterfaceComponentReference with its companion (made by the
// first GetComponent) and has a virtual Notification, empty here, that hears
// what the companion hears. Interfaces are not counted (AddRef and Release
// answer -1) except for TCoInterfacedObject.

class TCoObject : public TObject, public IInterfaceComponentReference {
  QEL_CLASS(TCoObject, TObject)
  QEL_INTERFACES

public:
  TCoObject() = default;
  ~TCoObject() override;

  TComponent* GetComponent() override;
  // Nil until the first GetComponent.
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

class TCoList : public TList, public IInterfaceComponentReference {
  QEL_CLASS(TCoList, TList)
  QEL_INTERFACES

public:
  TCoList() = default;
  ~TCoList() override;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

class TCoPersistent : public TPersistent, public IInterfaceComponentReference {
  QEL_CLASS(TCoPersistent, TPersistent)
  QEL_INTERFACES

public:
  TCoPersistent() = default;
  ~TCoPersistent() override;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

class TCoStringList : public TStringList, public IInterfaceComponentReference {
  QEL_CLASS(TCoStringList, TStringList)
  QEL_INTERFACES

public:
  TCoStringList() = default;
  ~TCoStringList() override;

  // Store the object and link the list with it, so that the list hears when
  // the object goes. InsertObject comes through PutObject.
  void PutObject(int index, TObject* object) override;
  int AddObject(const std::string& s, TObject* object) override;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  // Empty: the list reacts to nothing by itself; descendants clear entries.
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

// Counted like TInterfacedObject, with a companion besides.
class TCoInterfacedObject : public TInterfacedObject, public IInterfaceComponentReference {
  QEL_CLASS(TCoInterfacedObject, TInterfacedObject)
  QEL_INTERFACES

public:
  TCoInterfacedObject() = default;
  ~TCoInterfacedObject() override;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

// ---- Collections with twins --------------------------------------------------------------

class TCoCollection : public TCollection, public IInterfaceComponentReference {
  QEL_CLASS(TCoCollection, TCollection)
  QEL_INTERFACES

public:
  explicit TCoCollection(TClass itemClass);
  ~TCoCollection() override;

  TClass GetItemClass() const noexcept { return ItemClass(); }
  // The component that owns the twins of the items; nil here.
  virtual TComponent* GetItemParent() const;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

// A collection item with a twin component. The twin is made with the item
// (owned by the collection's GetItemParent when the collection is a
// TCoCollection); a twin made first (read from form text) makes its item in
// the collection its parent names (GetParentCollection).
class TCoCollectionItem : public TCollectionItem, public IInterfaceComponentReference {
  QEL_CLASS(TCoCollectionItem, TCollectionItem)

public:
  explicit TCoCollectionItem(TCollection* collection);
  // Makes the twin (made with Create or through the class; an item made with
  // plain new gets its twin when first asked for it).
  void AfterConstruction() override;
  // Frees the twin unless the twin is what is freeing this item; the twin's
  // partners hear of it while it still names this item.
  ~TCoCollectionItem() override;

  // After the move, a twin that the old collection's item parent held (or
  // that nobody held) goes to the new collection's item parent; then the
  // twin's SetParentComponent with that parent.
  void SetCollection(TCollection* collection) override;

  // The class of the twin (TCoItemComponent here).
  virtual TClass GetItemComponentClass() const;
  // The twin, made when there is none.
  TCoItemComponent* GetItemComponent();
  // The twin or nil, without making one.
  TCoItemComponent* ItemComponent() const noexcept { return twin_; }
  // Makes the twin when there is none.
  void NeedItemComponent(TCollection* collection);

  TComponent* GetComponent() override;
  virtual void Notification(TComponent* component, TOperation operation);

  // The item's own interfaces, then the twin's.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  friend class TCoItemComponent;
  TCoItemComponent* twin_ = nullptr;
};

// The twin component of a TCoCollectionItem.
class TCoItemComponent : public TComponent, public ICoComponent {
  QEL_CLASS(TCoItemComponent, TComponent)
  QEL_INTERFACES

public:
  explicit TCoItemComponent(TComponent* owner);
  // AttachToParent(owner) (made with Create or through the class, as form
  // text makes components).
  void AfterConstruction() override;
  // An owned twin frees its item; a twin without owner lets the item live.
  ~TCoItemComponent() override;

  TCoCollectionItem* Item() const noexcept { return item_; }
  TObject* GetCoObject() override;

  // The collection of `parent` that holds this kind of item; nil here.
  virtual TCollection* GetParentCollection(TComponent* parent) const;
  // When `parent` names a collection: an unowned twin becomes the parent's;
  // the item moves into that collection, or is made there when there is
  // none yet.
  void AttachToParent(TComponent* parent);
  // Renames without the library's checks (twins named from data).
  void SetNameNoCheck(const std::string& name);

  // Inserting a component beside the twin attaches to it; every notification
  // is passed on to the item.
  void Notification(TComponent* component, TOperation operation) override;
  void SetParentComponent(TComponent* parent) override;
  // The owner.
  TComponent* GetParentComponent() const override;

private:
  friend class TCoCollectionItem;
  void Unlink() noexcept;

  TCoCollectionItem* item_ = nullptr;
  bool itemGoing_ = false;  // the item is freeing this twin
};

// ---- Item lists -------------------------------------------------------------------------

// A list of objects that drop out when they are freed: the list links itself
// with each object added, and removes a freed component, or the object a
// freed companion or twin stands for, wherever it stands in the list. Plain
// objects (no component, no companion) are not watched.
class TItemList : public TCoList {
  QEL_CLASS(TItemList, TCoList)

public:
  TItemList() = default;

  int Add(TObject* object);
  void Insert(int index, TObject* object);
  // The former index, -1 when absent; the object is not freed.
  int Remove(TObject* object);
  int IndexOf(const TObject* object) const;
  bool Contains(const TObject* object) const { return IndexOf(object) >= 0; }
  // A negative index counts from the end (-1 the last item); outside the
  // list EListError "List index (%d) out of bounds".
  TObject* Items(int index) const;
  TObject* operator[](int index) const { return Items(index); }
  TObject* GetItem(int index) const { return Items(index); }
  void SetItems(int index, TObject* object);
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }

  void Notification(TComponent* component, TOperation operation) override;

protected:
  void Notify(void* item, TListNotification action) override;
  // The index of Items: negative counts from the end.
  int ResolveIndex(int index) const noexcept { return index < 0 ? Count() + index : index; }
};

// ---- Free functions ---------------------------------------------------------------------

// The object itself when it is a component; else the component its
// IInterfaceComponentReference gives (a co-owned object's companion, made
// now if need be); else nil.
TComponent* GetObjectComponent(TObject* object);
// What the component stands for: a companion's object (nil without event), a
// twin's item, what an ICoComponent says; else the component itself.
TObject* GetCoObject(TComponent* component);
// A component, or an object answering IInterfaceComponentReference.
bool HasObjectComponent(const TObject* object);
// The component is the object or stands for it.
bool IsCoComponentOf(TComponent* component, const TObject* object);
bool IsCoComponentOfItem(TComponent* component, const TCollectionItem* item);
// Fields have no companions: plain identity.
bool IsCoComponentOfField(const TComponent* field, const TComponent* component);

// Each of the two hears when the other is freed; false (and nothing done)
// when either is nil.
bool CoLinkBoth(TComponent* a, TComponent* b);
bool CoLinkObjects(TObject* object, TObject* other);
bool CoLinkObjectTo(TObject* object, TComponent* component);
bool CoLinkComponentTo(TComponent* component, TObject* object);

// The watch list: components watched until they are freed.
TComponent* WatchComponent(TComponent* component);
void UnwatchComponent(TComponent* component);
bool IsComponentWatched(const TComponent* component);
// The component while it is watched, else nil.
TComponent* WatchedComponent(TComponent* component);

}  // namespace qel
