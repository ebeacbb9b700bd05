// The program's plain containers and the bases of its metadata.
//
// Containers: an owning object list that works with free notification
// (TObjList), a sorted case-blind string list used as a name index
// (TFastStringList), a string list that may own its objects, a stack of
// integers and a comparison result.
//
// Named collections: items found by name without regard to case through a
// sorted name index kept beside the collection (descriptor lists, text
// formats, grid vectors, global script variables).
//
// Descriptors and controls: a descriptor (TObjectDesc) is metadata kept in a
// named collection; a control (TObjectControl) binds one descriptor to one
// live component (a data set, a field, a connection) and makes itself and its
// descriptor answer interface queries made on that component:
//
//   IListServices* services = nullptr;
//   if (GetIntf(dataSet, &services)) ...   // answered by the list descriptor
//
// Every control made for a component goes in front of the component's COM
// companion and keeps the one it displaced, so the newest control answers
// first and passes on what it cannot answer.
#pragma once

#include <cstdint>
#include <string>

#include "core/qelco.h"
#include "core/qelsys.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/stringlist.h"

namespace qel {

// ---- Comparison -------------------------------------------------------------------------

QEL_ENUM(TCompareResult, crUnknown, crEqual, crLess, crGreater, crNotEqual)

inline bool ComparedEqual(TCompareResult result) noexcept { return result == crEqual; }
// crLess, crGreater or crNotEqual.
inline bool ComparedDifferent(TCompareResult result) noexcept { return result > crEqual; }

class TCompared : public TPersistent {
  QEL_CLASS(TCompared, TPersistent)

public:
  TCompared() = default;
  // crUnknown here.
  virtual TCompareResult Compare(TCompared* other);
};

// ---- Object lists -----------------------------------------------------------------------

// A list whose members drop out when they are freed.
class TObjectList : public TItemList {
  QEL_CLASS(TObjectList, TItemList)

public:
  TObjectList() = default;
};

// The owning list: freeing or clearing it frees the members.
class TObjList : public TObjectList {
  QEL_CLASS(TObjList, TObjectList)

public:
  TObjList() = default;
  ~TObjList() override;

  // Frees the members one by one, always the last one first, until the list
  // is empty; a member that frees another one along with it simply leaves a
  // shorter list behind.
  void Clear() override;
  // A member with a component or a companion is freed and leaves the list by
  // its free notification (result -1); a plain object is removed first and
  // then freed (result its former index). Nil gives -1.
  int FreeItem(TObject* object);
  // FreeItem of the member at index; a negative index counts from the end.
  int FreeAt(int index);
};

// 32-bit integers kept in the pointer slots of a list.
class TIntStack : public TList {
  QEL_CLASS(TIntStack, TList)

public:
  TIntStack() = default;

  void Push(Integer value);
  // The last value, taken off; Exception "Стек пуст!!!" on an empty stack.
  Integer Pop();

protected:
  static void* ToSlot(Integer value) noexcept;
  static Integer FromSlot(void* slot) noexcept;
};

class TIntList : public TIntStack {
  QEL_CLASS(TIntList, TIntStack)

public:
  TIntList() = default;

  int Add(Integer value);
  // EListError "List index (%d) out of bounds" outside the list.
  Integer Items(int index) const;
  void SetItems(int index, Integer value);
  Integer operator[](int index) const { return Items(index); }
};

// ---- String lists -----------------------------------------------------------------------

// Sorted, case-blind, duplicates ignored: adding a text that is there
// (compared without regard to case) answers its position and adds nothing.
class TFastStringList : public TStringList {
  QEL_CLASS(TFastStringList, TStringList)

public:
  TFastStringList();

  // The object of the text found; nil when absent.
  TObject* FindObject(const std::string& name) const;
  // The same; Exception class name + ".ItemByName('" + name + "') = nil"
  // when absent.
  TObject* ItemByName(const std::string& name) const;
  // Deletes the text; whether it was there.
  bool Remove(const std::string& name);
};

// A TFastStringList that frees its objects when OwnsObjects is set (off
// after creation). The string list's own OwnsObjects of the base class stays
// off: this class does the freeing.
class TObjectStringList : public TFastStringList {
  QEL_CLASS(TObjectStringList, TFastStringList)

public:
  TObjectStringList() = default;
  ~TObjectStringList() override;

  bool OwnsObjects() const noexcept { return ownsObjects_; }
  void SetOwnsObjects(bool owns) noexcept { ownsObjects_ = owns; }

  // Owning: the object it replaces is freed (putting the same object back
  // frees nothing).
  void PutObject(int index, TObject* object) override;
  // Owning: the entry goes, then its object is freed.
  void Delete(int index) override;
  void Clear() override;
  // Puts nil into every entry, first to last (freeing the objects when owning).
  virtual void FreeObjects();

private:
  bool ownsObjects_ = false;
};

// ---- Named collections ------------------------------------------------------------------

class TNamedSubCollection;

// An item with a Name, kept in its collection's name index.
class TNamedCollectionItem : public TCoCollectionItem {
  QEL_CLASS(TNamedCollectionItem, TCoCollectionItem)

public:
  explicit TNamedCollectionItem(TCollection* collection);
  // Leaves the name index when the entry there is its own.
  ~TNamedCollectionItem() override;

  const std::string& Name() const noexcept { return name_; }
  std::string GetName() const { return name_; }
  // ChangeName; the collection hears Changed when the index changed.
  virtual void SetName(const std::string& name);
  // Keeps the index up to date and stores the name; whether the index changed.
  // When another item holds the name in the index, the entry passes to this
  // item: the item named last is the one found.
  bool ChangeName(const std::string& name);
  // The collection as a named one; nil outside one.
  TNamedSubCollection* GetCollection() const noexcept;

  // A named item leaves the index it was in, and a new collection's index
  // takes it under its name, so no index keeps an item it no longer holds.
  void SetCollection(TCollection* collection) override;

  // Another named item gives its name; anything else as the library assigns.
  void Assign(TPersistent* source) override;
  std::string GetDisplayName() const override;
  void SetDisplayName(const std::string& name) override;

private:
  bool IsNameStored() const noexcept { return !name_.empty(); }
  TFastStringList* NameIndex() const noexcept;
  // The index entry that points at this item; -1 when none.
  int IndexEntry(const TFastStringList* index) const;
  void LeaveIndex();

  std::string name_;
};

// A co-owned collection of named items. Given a main collection it shares
// the main one's name index (which must outlive both); without one it has no
// index, and its look-ups by name find nothing.
class TNamedSubCollection : public TCoCollection {
  QEL_CLASS(TNamedSubCollection, TCoCollection)

public:
  // itemClass must be TNamedCollectionItem or a descendant.
  TNamedSubCollection(TNamedSubCollection* main, TClass itemClass);
  // Frees the items while they can still find the index.
  ~TNamedSubCollection() override;

  virtual TFastStringList* GetNames() const;
  // Ignores the value: the index is the collection's own business.
  virtual void SetNames(TFastStringList* names);
  TFastStringList* Names() const { return GetNames(); }

  TNamedCollectionItem* Add();
  // Whether the index holds the name; index is then the item's collection index.
  bool Find(const std::string& name, int& index) const;
  // -1 when absent.
  int IndexOf(const std::string& name) const;
  TNamedCollectionItem* FindItem(const std::string& name) const;
  // The item of that name, added and named when absent.
  TNamedCollectionItem* GetOrAdd(const std::string& name);
  // Nil for an index below 0 or not below Count.
  TNamedCollectionItem* ItemAt(int index) const;
  // Exception class name + ".ItemByName('" + name + "') = nil" when absent.
  TNamedCollectionItem* ItemByName(const std::string& name) const;

protected:
  TFastStringList* names_ = nullptr;  // owned by TNamedCollection only
};

// A named collection with its own index.
class TNamedCollection : public TNamedSubCollection {
  QEL_CLASS(TNamedCollection, TNamedSubCollection)

public:
  explicit TNamedCollection(TClass itemClass);
  // Frees the index first: the items, freed afterwards, find none.
  ~TNamedCollection() override;
};

class TObjectDesc;

class TObjectDescList : public TNamedCollection {
  QEL_CLASS(TObjectDescList, TNamedCollection)

public:
  explicit TObjectDescList(TClass itemClass);

  TObjectDesc* FindDesc(const std::string& name) const;
  TObjectDesc* GetDesc(int index) const;
};

class TIntCollectionItem : public TCollectionItem {
  QEL_CLASS(TIntCollectionItem, TCollectionItem)

public:
  explicit TIntCollectionItem(TCollection* collection) : TCollectionItem(collection) {}

  Integer Ident() const noexcept { return ident_; }
  void SetIdent(Integer ident) noexcept { ident_ = ident; }

private:
  Integer ident_ = 0;
};

// Ident as a date.
class TDateCollectionItem : public TIntCollectionItem {
  QEL_CLASS(TDateCollectionItem, TIntCollectionItem)

public:
  explicit TDateCollectionItem(TCollection* collection) : TIntCollectionItem(collection) {}

  // "dd.mm.yyyy" with the current date separator.
  std::string GetDisplayName() const override;
};

class TIntCollection : public TCollection {
  QEL_CLASS(TIntCollection, TCollection)

public:
  // itemClass must be TIntCollectionItem or a descendant.
  explicit TIntCollection(TClass itemClass);

  // The first item of that Ident; nil when none.
  TIntCollectionItem* FindByIdent(Integer ident) const;
  // FindByIdent of the item's Ident; nil for nil.
  TIntCollectionItem* FindLike(const TIntCollectionItem* item) const;
};

// An item that keeps its own index at hand (-1 outside a collection). An item
// leaving a collection corrects the cached indexes of the items after it;
// moving an item corrects only its own.
class TIndexedCollectionItem : public TCoCollectionItem {
  QEL_CLASS(TIndexedCollectionItem, TCoCollectionItem)

public:
  explicit TIndexedCollectionItem(TCollection* collection);
  ~TIndexedCollectionItem() override;

  int CachedIndex() const noexcept { return cachedIndex_; }

  void SetCollection(TCollection* collection) override;
  void SetIndex(int index) override;

private:
  void CorrectFollowers();

  int cachedIndex_ = -1;
};

// One reference each, no behaviour.
class TItemComponent : public TComponent {
  QEL_CLASS(TItemComponent, TComponent)

public:
  explicit TItemComponent(TComponent* owner) : TComponent(owner) {}
  TObject* Item = nullptr;
};

class TComponentItem : public TNamedCollectionItem {
  QEL_CLASS(TComponentItem, TNamedCollectionItem)

public:
  explicit TComponentItem(TCollection* collection) : TNamedCollectionItem(collection) {}
  TObject* Component = nullptr;
};

// ---- Descriptors and controls ---------------------------------------------------------------

// The class library's automation companion of a component
// ({E07892A0-F52F-11CF-BD2F-0020AF0E5B81}).
class IVCLComObject : public IInterface {
public:
  static constexpr TGUID IID{0xE07892A0, 0xF52F, 0x11CF,
                             {0xBD, 0x2F, 0x00, 0x20, 0xAF, 0x0E, 0x5B, 0x81}};
  virtual std::int32_t GetTypeInfoCount(std::int32_t& count) = 0;
  virtual std::int32_t GetTypeInfo(std::int32_t index, std::int32_t localeID, void*& typeInfo) = 0;
  virtual std::int32_t GetIDsOfNames(const TGUID& iid, void* names, std::int32_t nameCount,
                                     std::int32_t localeID, void* dispIDs) = 0;
  virtual std::int32_t Invoke(std::int32_t dispID, const TGUID& iid, std::int32_t localeID,
                              std::uint16_t flags, void* params, void* varResult, void* excepInfo,
                              void* argErr) = 0;
  virtual std::int32_t SafeCallException(TObject* exceptObject, void* exceptAddr) = 0;
  virtual void FreeOnRelease() = 0;

protected:
  ~IVCLComObject() = default;
};

constexpr std::int32_t E_NOTIMPL = static_cast<std::int32_t>(0x80004001u);
constexpr std::int32_t E_UNEXPECTED = static_cast<std::int32_t>(0x8000FFFFu);

class TObjectControls;
class TObjectControl;

// Metadata kept in a named collection; owns the controls bound to it.
class TObjectDesc : public TNamedCollectionItem {
  QEL_CLASS(TObjectDesc, TNamedCollectionItem)

public:
  explicit TObjectDesc(TCollection* collection);
  // Frees the controls, then leaves the index and the collection.
  ~TObjectDesc() override;
  // Makes ObjectControls through the (overridable) CreateObjectControls.
  void AfterConstruction() override;

  // The controls bound to this descriptor; made on first use.
  TObjectControls* ObjectControls() const;

protected:
  // A TObjectControls of TObjectControl; descendants give their own classes.
  virtual TObjectControls* CreateObjectControls();

private:
  mutable TObjectControls* objectControls_ = nullptr;  // owned
};

// A descriptor shown by its Caption, which follows the name until set apart.
class TDisplayedObjectDesc : public TObjectDesc {
  QEL_CLASS(TDisplayedObjectDesc, TObjectDesc)

public:
  explicit TDisplayedObjectDesc(TCollection* collection) : TObjectDesc(collection) {}

  const std::string& Caption() const noexcept { return caption_; }
  // The caption; the name when there is none.
  std::string GetDisplayName() const override;
  // Stores a different caption and signals Changed.
  void SetDisplayName(const std::string& caption) override;
  // A caption equal to the name (both empty included) follows the new name.
  void SetName(const std::string& name) override;
  // A caption that is set and differs from the name.
  virtual bool IsCaptionStored() const;

private:
  std::string caption_;
};

class TObjectControls : public TCollection {
  QEL_CLASS(TObjectControls, TCollection)

public:
  // controlClass must be TObjectControl or a descendant.
  TObjectControls(TObjectDesc* desc, TClass controlClass);

  TObjectDesc* Desc() const noexcept { return desc_; }
  TPersistent* GetOwner() const override;

private:
  TObjectDesc* desc_;
};

// Binds one descriptor to one component. Made for a component (the owner
// component, which neither owns it nor is owned by it), bound and unbound any
// number of times; freed with its descriptor or on its own. Forgets the
// component or the descriptor when either is freed first.
class TObjectControl : public TCoCollectionItem, public IVCLComObject {
  QEL_CLASS(TObjectControl, TCoCollectionItem)

public:
  // Outside any collection; linked with the component for free notification
  // and put in front of its chain of COM companions. The twin is made here,
  // so a control class keeps the twin class of TCoCollectionItem.
  explicit TObjectControl(TComponent* ownerComponent);
  // Leaves the component's chain of companions.
  ~TObjectControl() override;

  TObjectDesc* ObjectDesc() const noexcept { return desc_; }
  TComponent* OwnerComponent() const noexcept { return ownerComponent_; }
  // The companion the component had before this control; nil once the
  // component is gone.
  IInterface* NextLink() const noexcept { return next_; }

  // Binds (moving into the descriptor's ObjectControls) or, for nil, unbinds.
  virtual void SetObjectDesc(TObjectDesc* desc);
  // Unbind here; descendants look a descriptor up by number or by name.
  virtual void SetObjectDescByID(Integer id);
  virtual void SetObjectDescByName(const std::string& name);
  // A descriptor binds; anything else unbinds.
  virtual void SetObjectDescByObject(TObject* object);

  TPersistent* GetOwner() const override;
  // "" without component; owner class "." component name when the component
  // has an owner ("TMainDM.Query1"); else the component's name.
  std::string GetDisplayName() const override;
  void Notification(TComponent* component, TOperation operation) override;

  // Own interfaces and the twin's; then the descriptor's (and its twin's);
  // then the next link's.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  // IVCLComObject: no automation here.
  std::int32_t GetTypeInfoCount(std::int32_t& count) override;
  std::int32_t GetTypeInfo(std::int32_t index, std::int32_t localeID, void*& typeInfo) override;
  std::int32_t GetIDsOfNames(const TGUID& iid, void* names, std::int32_t nameCount,
                             std::int32_t localeID, void* dispIDs) override;
  std::int32_t Invoke(std::int32_t dispID, const TGUID& iid, std::int32_t localeID,
                      std::uint16_t flags, void* params, void* varResult, void* excepInfo,
                      void* argErr) override;
  std::int32_t SafeCallException(TObject* exceptObject, void* exceptAddr) override;
  void FreeOnRelease() override {}

private:
  IInterface* AsLink() noexcept { return static_cast<IVCLComObject*>(this); }
  void LeaveChain() noexcept;

  TObjectDesc* desc_ = nullptr;
  TComponent* ownerComponent_ = nullptr;
  IInterface* next_ = nullptr;
};

// One typed value picks the binding: an integer by number, a text by name, an
// object as itself; anything else unbinds.
void SetObjectDescByValue(TObjectControl* control, const TVarRec& value);
// The same; whether the control is bound afterwards.
bool BindObjectDesc(TObjectControl* control, const TVarRec& value);

}  // namespace qel
