// Event handlers of components read from form text, site classes and event
// packages.
//
// Form text names its handlers by text. While it is read, every handler name
// is held by a TMethodNameHolder (the event property points at the holder);
// once the component's script code is compiled, the held names are bound:
// to a routine of the script code when a package serves the event's type, to
// the published method of the root's class otherwise.
//
// The script code of a component is compiled into its site class: a class of
// its own, named by the component's class name and address, whose parent is
// the mirror of the component's class and whose items are the component's
// named children and what the code declares.
//
// An event package is a small class with one published adapter method per
// event type it serves ("M" + the type name without its first letter, so
// TYNotifyEvent is served by MYNotifyEvent). One package instance is made per
// bound event; the event calls the adapter, the adapter turns the arguments
// into Variants and calls the script routine with the served component as
// Self.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/qelzeos.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/object.h"
#include "platform/db/db.h"
#include "platform/rtl/variant.h"
#include "script/qelcode.h"

namespace qel {

class TStrings;
class TRootCls;
struct TMethodInfo;

// ---- Held handler names -------------------------------------------------------------------

// One handler name met while form text was read.
class TMethodNameHolder : public TObject, public IEventSink {
  QEL_CLASS(TMethodNameHolder, TObject)

public:
  TMethodNameHolder(TComponent* root, const std::string& name);

  const std::string& Name() const noexcept { return name_; }
  // The root component of the reading; nil once it is gone.
  TComponent* Root() const noexcept;
  // The published method of that name of the root's class; nil when none.
  void* NativeMethod() const noexcept;
  const TMethodInfo* NativeMethodInfo() const noexcept { return nativeMethod_; }

  // What an event property holds while the name waits to be bound: the
  // holder as code and the root as data. With the event's type known, a
  // method that can be called safely instead (it does nothing), whose data
  // is the holder; the binding recognises both.
  TMethod HeldMethod(const TMethodTypeInfo* eventType = nullptr);
  // Whether the method is one of the two above for this holder.
  bool Holds(const TMethod& method) const noexcept;

  // An event fired before its name was bound does nothing.
  void Invoke(const TMethodTypeInfo&, Variant*, int, Variant*) override {}

private:
  std::string name_;
  TComponent* root_;
  const TMethodInfo* nativeMethod_ = nullptr;
};

// The holders of the root class, in the order they were made; owns them.
class TMethodHolders {
public:
  TMethodHolders();
  ~TMethodHolders();
  TMethodHolders(const TMethodHolders&) = delete;
  TMethodHolders& operator=(const TMethodHolders&) = delete;

  TMethodNameHolder* Add(TComponent* root, const std::string& name);
  // Takes the listed holder the method points at out of the list; nil when
  // the method holds none.
  std::unique_ptr<TMethodNameHolder> Take(const TMethod& method);
  int Count() const noexcept { return static_cast<int>(holders_.size()); }
  TMethodNameHolder* Items(int index) const { return holders_.at(static_cast<std::size_t>(index)).get(); }
  void Clear() noexcept { holders_.clear(); }

private:
  std::vector<std::unique_ptr<TMethodNameHolder>> holders_;
};

// ---- Routines that serve objects ------------------------------------------------------------

// A routine item that serves an object: the owner given at creation, which
// is also its parent component.
class TEventItem : public TEntryItem {
  QEL_CLASS(TEventItem, TEntryItem)

public:
  explicit TEventItem(TComponent* owner);

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return served_; }
  void SetParentComponent(TComponent* parent) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TComponent* served_;
};

// Base of the event packages. The script routine a package calls and the
// event it sits in are watched: when the routine goes the package calls
// nothing, and when the package goes the event it sits in is cleared.
class TEventPackage : public TEventItem, public IEventSink {
  QEL_CLASS(TEventPackage, TEventItem)

public:
  explicit TEventPackage(TComponent* owner);
  ~TEventPackage() override;

  // Copies the arguments and calls the routine with the served component as
  // the instance (adapter methods call this).
  void CallScript(Variant& result, std::span<const Variant> args);

  // The routine this package calls.
  void Serve(TEntryItem* routine);
  TEntryItem* Routine() const noexcept { return routine_; }
  // The event property this package was put into.
  void SitIn(TComponent* component, const TPropInfo* eventProp);

  void Notification(TComponent* component, TOperation operation) override;

  // The adapter of any event type: an event whose C++ shape differs from the
  // package's adapter method calls the package through this.
  void Invoke(const TMethodTypeInfo& type, Variant* args, int count, Variant* result) override;

private:
  TEntryItem* routine_ = nullptr;
  TComponent* boundTo_ = nullptr;
  const TPropInfo* boundProp_ = nullptr;
};

// TQELListEventNotify, the event of the list data sets (OnListEvent), is
// declared beside them in data/qelzeos.h.

// The package that lets list events call script routines: the routine gets
// the sender as an object and the event and its information (the low 32
// bits) as integers. It also serves the script-only signature
// TQELListFieldEventNotify (sender and field name), which no native event
// has.
class TQELListEventPackage : public TEventPackage {
  QEL_CLASS(TQELListEventPackage, TEventPackage)

public:
  using TEventPackage::TEventPackage;
  void MQELListEventNotify(TObject* Sender, TDataEvent Event, Int64 Info);
  void MQELListFieldEventNotify(TObject* Sender, const std::string& FieldName);
};

// ---- Packages and signature classes -------------------------------------------------------

// Appends a package class (each once, in registration order; a class that
// is not a TEventPackage is ignored) and lets every signature class of the
// root's tree that has no package yet try it.
void RegisterEventPackageClass(TClass packageClass);
const std::vector<TClass>& EventPackageClasses();
// Forgets every package class (the unit going down).
void ClearEventPackageClasses() noexcept;
// Tries the registered packages on a signature class until one fits.
void FitEventPackages(TEntryCls* signature);
// Whether the package publishes the adapter for the signature class; if so
// it becomes the class's EventClass and the adapter its EventMethod.
bool FitEventPackage(TEntryCls* signature, TClass packageClass);

// ---- Site classes -------------------------------------------------------------------------

// The component's class name followed by the decimal text of its address.
std::string SiteClassName(const TComponent* component);
// The site class of the component; nil when it has none.
TCls* SiteClassOf(const TComponent* component);
// The component whose site class, or else mirror class, finds the item,
// walking from `component` up its owners; nil when none does.
TComponent* FindMethodOwner(TComponent* component, const std::string& name, TCompItem*& item);

// Compiles the component's code into its site class and, with bindEvents,
// binds the held handler names of the component and everything it owns
// (see IClsRoot::CompileComponentScript). Answers the compile error text.
std::string CompileComponentCode(TRootCls& root, TStrings* code, TComponent* component,
                                 bool bindEvents, const std::string& blockKind);

}  // namespace qel
