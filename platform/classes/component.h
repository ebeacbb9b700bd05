// TComponent: objects that own other components, have a name unique among
// their owner's components, and tell each other when they go (free
// notification). Forms, data modules, data sets, fields and the script model's
// nodes are components; their lifetimes follow their owners.
//
// Destruction order, which every holder of a reference relies on:
//   1. delete (or Free) runs BeforeDestruction while the object is whole:
//      csDestroying is set on it and everything it owns; every component
//      linked by FreeNotification hears Notification(this, opRemove), the
//      most recently linked first, and the links are dropped; the owner hears
//      Notification(this, opRemove), and passes it on to its components.
//   2. The destructors run; TComponent's destroys the owned components, the
//      last one first, and then leaves the owner's list.
// A component deleted while it is already being destroyed is left alone, so
// a handler that frees something during a notification cannot free it twice.
//
// Insertions are told to the whole owner tree, as the library does. An owner
// skips its components that cannot care: those created with Create<T> (or
// through their class, as form text and scripts create them) whose class does
// not override Notification and that own nothing. Components made with plain
// new are told of everything, so an owner of very many of them pays for each
// insertion with a call per component.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/classes/intf.h"
#include "platform/classes/object.h"
#include "platform/classes/persistent.h"
#include "platform/classes/rtti.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EComponentError, Exception);

class TComponentLinks;
class TComponentNameIndex;

QEL_ENUM(TOperation, opInsert, opRemove)

QEL_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning,
         csAncestor, csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
QEL_SET(TComponentState, TComponentStateItem)

QEL_ENUM(TComponentStyleItem, csInheritable, csCheckPropAvail, csSubComponent, csTransient)
QEL_SET(TComponentStyle, TComponentStyleItem)

class TComponent : public TPersistent, public IInterfaceComponentReference {
  QEL_CLASS(TComponent, TPersistent)

public:
  using TGetChildProc = std::function<void(TComponent* child)>;

  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  void BeforeDestruction() override;

  // ---- Owner and owned components
  TComponent* Owner() const noexcept { return owner_; }
  int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
  // Raises EListError "List index (%d) out of bounds".
  TComponent* Components(int index) const;
  // The position among the owner's components; -1 without owner. Setting it
  // moves the component (clamped to the list).
  int ComponentIndex() const noexcept;
  void SetComponentIndex(int index);
  // The owned component of that name (without regard to case); nil for an
  // empty name or when there is none.
  TComponent* FindComponent(const std::string& name) const;
  // Takes the component into this owner (from its former owner), checking
  // its name; the owner and its components hear Notification(opInsert).
  void InsertComponent(TComponent* component);
  // Lets the component go without freeing it; Notification(opRemove) first.
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last one first.
  void DestroyComponents();
  // Sets csDestroying on this component and everything it owns.
  void Destroying();

  // ---- Name and tag
  const std::string& Name() const noexcept { return name_; }
  // Checks the name (an identifier, or empty) and its uniqueness among the
  // owner's components: EComponentError 'Component name "%s" is not valid' or
  // "A component named %s already exists".
  virtual void SetName(const std::string& name);
  Integer Tag() const noexcept { return tag_; }
  void SetTag(Integer tag) noexcept { tag_ = tag; }

  // ---- Free notification
  // Links this component and `component` both ways: each hears
  // Notification(other, opRemove) when the other is freed. Nil does nothing.
  void FreeNotification(TComponent* component);
  // Drops the link both ways.
  void RemoveFreeNotification(TComponent* component);
  // How many components are linked with this one.
  int FreeNotifyCount() const noexcept;
  bool IsFreeNotifyLinked(const TComponent* component) const noexcept;

  // ---- State
  TComponentState ComponentState() const noexcept { return state_; }
  TComponentStyle ComponentStyle() const noexcept { return style_; }
  // For the readers and writers of form text and for descendants.
  void IncludeState(TComponentStateItem item) noexcept { state_.Include(item); }
  void ExcludeState(TComponentStateItem item) noexcept { state_.Exclude(item); }
  void IncludeStyle(TComponentStyleItem item) noexcept { style_.Include(item); }
  void ExcludeStyle(TComponentStyleItem item) noexcept { style_.Exclude(item); }
  // csDesigning on this component and (by default) everything it owns.
  void SetDesigning(bool designing, bool setChildren = true);
  void SetDesignInstance(bool designInstance);
  void SetInline(bool isInline);
  // csAncestor on this component and everything it owns.
  void SetAncestor(bool isAncestor);
  void SetSubComponent(bool isSubComponent);
  // csUpdating while form text is read into an existing component.
  virtual void Updating();
  virtual void Updated();

  // ---- Hooks of the form-text reader and writer and of the designer
  // Called once form text has been read into the component (csLoading is
  // cleared first).
  virtual void Loaded();
  virtual void ReadState(TFiler& reader);
  virtual void WriteState(TFiler& writer);
  // The components written as this one's children (none here; roots such as
  // data modules and forms give their owned components without parent).
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
  virtual TComponent* GetChildOwner();
  virtual TComponent* GetChildParent();
  virtual void SetChildOrder(TComponent* child, int order);
  // A parent besides the owner (a control's container; a twin's holder).
  virtual bool HasParent() const;
  virtual TComponent* GetParentComponent() const;
  virtual void SetParentComponent(TComponent* parent);
  // The owner checks a component about to join it; the component checks it
  // is about to go into a container.
  virtual void ValidateInsert(TComponent* component);
  virtual void ValidateContainer(TComponent* component);
  virtual void ValidateRename(TComponent* component, const std::string& currentName,
                              const std::string& newName);

  std::string GetNamePath() const override;
  TPersistent* GetOwner() const override { return owner_; }

  // ---- Interfaces
  // Own interface table first; then the companion, when one is set. The
  // companion (the library's VCLComObject) is an interface that answers
  // for objects standing behind this component; companions chain by
  // keeping the one they replaced.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  TComponent* GetComponent() override { return this; }
  IInterface* VCLComObject() const noexcept { return vclComObject_; }
  void SetVCLComObject(IInterface* companion) noexcept { vclComObject_ = companion; }
  // Whether the interface is implemented by this component (directly or
  // through IInterfaceComponentReference).
  bool IsImplementorOf(IInterface* intf);
  // Links this component with the component behind `intf` (opInsert) or
  // drops the link (opRemove); answers whether it was a component.
  bool ReferenceInterface(IInterface* intf, TOperation operation);

  // Told when a component is inserted into or removed from this one's owner
  // tree, and when a linked component is freed. The default passes the call
  // on to the owned components and drops a link on opRemove.
  virtual void Notification(TComponent* component, TOperation operation);

  // Set once a component is complete (Create<T>): whether its class
  // overrides Notification.
  void SetListensToNotifications(bool listens);

protected:
  // Renames without the checks of SetName (the owner's name index follows).
  void ChangeName(const std::string& name);

private:
  enum class Interest : std::uint8_t { Unknown, Quiet, Listens };
  // Cannot care about notifications: nothing to pass them on to, no override.
  bool IsQuiet() const noexcept { return interest_ == Interest::Quiet && components_.empty(); }
  // Keeps the owner's count of components that are not quiet.
  template <class F>
  void ChangeQuietness(F change);

  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void SetReference(bool enable);
  void NotifyRemovalWhileWhole();
  void EnterName(TComponent* component);
  void ForgetName(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  Integer tag_ = 0;
  TComponentState state_;
  TComponentStyle style_ = {csInheritable};
  std::vector<TComponent*> components_;
  std::unique_ptr<TComponentLinks> links_;          // made by the first link
  std::unique_ptr<TComponentNameIndex> nameIndex_;  // made when there are many components
  IInterface* vclComObject_ = nullptr;
  int audience_ = 0;  // owned components that are not quiet
  Interest interest_ = Interest::Unknown;
  bool inBaseConstructor_ = false;  // nothing but TComponent's code can run on it yet
  bool removalNotified_ = false;
};

template <class T>
inline constexpr bool kOverridesNotification =
    !std::is_same_v<decltype(&T::Notification), decltype(&TComponent::Notification)>;

template <class T>
  requires std::is_base_of_v<TComponent, T>
void QelAfterCreate(T* component) {
  component->SetListensToNotifications(kOverridesNotification<T>);
}

// Creates a component of a class found at run time (form text, scripts):
// EInvalidOperation when the class is not a creatable component class.
TComponent* CreateComponent(TClass cls, TComponent* owner);

// Valid component names: identifiers (a letter or "_", then letters, digits
// and "_", ASCII only).
bool IsValidIdent(const std::string& name);

// Components that names of other modules are looked up in (a form or data
// module by its name): each registered lookup is asked in turn.
using TFindGlobalComponent = TComponent* (*)(const std::string& name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
TComponent* FindGlobalComponent(const std::string& name);

}  // namespace qel
