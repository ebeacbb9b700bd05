#include "script/qelevents.h"

#include <algorithm>
#include <utility>

#include "core/qelmessages.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/format.h"
#include "platform/ui/dialogs.h"
#include "script/qelcodeh.h"

namespace qel {

// ---- Held handler names -------------------------------------------------------------------

TMethodNameHolder::TMethodNameHolder(TComponent* root, const std::string& name)
    : name_(name), root_(root) {
  if (root) nativeMethod_ = FindPublishedMethod(root->ClassType(), name);
}

TComponent* TMethodNameHolder::Root() const noexcept {
  return IsLiveObject(root_) ? root_ : nullptr;
}

void* TMethodNameHolder::NativeMethod() const noexcept {
  return nativeMethod_ ? nativeMethod_->Code : nullptr;
}

TMethod TMethodNameHolder::HeldMethod(const TMethodTypeInfo* eventType) {
  if (eventType) return eventType->SinkMethod(this);
  return TMethod{this, root_};
}

bool TMethodNameHolder::Holds(const TMethod& method) const noexcept {
  if (method.Code == this) return true;
  return method.Data == this && method.Code != nullptr;
}

TMethodHolders::TMethodHolders() = default;
TMethodHolders::~TMethodHolders() = default;

TMethodNameHolder* TMethodHolders::Add(TComponent* root, const std::string& name) {
  holders_.push_back(std::make_unique<TMethodNameHolder>(root, name));
  return holders_.back().get();
}

std::unique_ptr<TMethodNameHolder> TMethodHolders::Take(const TMethod& method) {
  if (!method.Code) return nullptr;
  auto it = std::find_if(holders_.begin(), holders_.end(),
                         [&](const auto& holder) { return holder->Holds(method); });
  if (it == holders_.end()) return nullptr;
  std::unique_ptr<TMethodNameHolder> holder = std::move(*it);
  holders_.erase(it);
  return holder;
}

// ---- Routines that serve objects ------------------------------------------------------------

TEventItem::TEventItem(TComponent* owner) : TEntryItem(owner), served_(owner) {}

void TEventItem::SetParentComponent(TComponent* parent) {
  if (served_ == parent) return;
  if (served_ && served_ != Owner()) RemoveFreeNotification(served_);
  served_ = parent;
  if (served_ && served_ != Owner()) FreeNotification(served_);
}

void TEventItem::Notification(TComponent* component, TOperation operation) {
  TEntryItem::Notification(component, operation);
  if (operation == opRemove && component == served_) served_ = nullptr;
}

TEventPackage::TEventPackage(TComponent* owner) : TEventItem(owner) {}

TEventPackage::~TEventPackage() {
  // The event must not call a package that is gone.
  if (boundTo_ && boundProp_ && GetMethodProp(boundTo_, *boundProp_).Data == this)
    SetMethodProp(boundTo_, *boundProp_, TMethod{});
}

void TEventPackage::CallScript(Variant& result, std::span<const Variant> args) {
  std::vector<Variant> copies(args.begin(), args.end());
  Call(result, GetParentComponent(), copies);
}

void TEventPackage::Serve(TEntryItem* routine) {
  if (routine_) RemoveFreeNotification(routine_);
  routine_ = routine;
  OnCallCall = routine ? TClsObjProcEntry(EventOf<&TEntryItem::Call>(routine)) : TClsObjProcEntry();
  if (routine_) FreeNotification(routine_);
}

void TEventPackage::SitIn(TComponent* component, const TPropInfo* eventProp) {
  if (boundTo_ && boundTo_ != component) RemoveFreeNotification(boundTo_);
  boundTo_ = component;
  boundProp_ = eventProp;
  if (boundTo_) FreeNotification(boundTo_);
}

void TEventPackage::Notification(TComponent* component, TOperation operation) {
  TEventItem::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == routine_) {
    routine_ = nullptr;
    OnCallCall = TClsObjProcEntry();
  }
  if (component == boundTo_) boundTo_ = nullptr;
}

void TEventPackage::Invoke(const TMethodTypeInfo&, Variant* args, int count, Variant* result) {
  Variant dropped;
  CallScript(result ? *result : dropped, std::span<const Variant>(args, static_cast<std::size_t>(count)));
}

void TQELListEventPackage::MQELListEventNotify(TObject* Sender, TDataEvent Event, Int64 Info) {
  Variant args[] = {ObjToVar(Sender), Variant(static_cast<std::int32_t>(Event)),
                    Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(Info)))};
  Variant dropped;
  CallScript(dropped, args);
}

void TQELListEventPackage::MQELListFieldEventNotify(TObject* Sender, const std::string& FieldName) {
  Variant args[] = {ObjToVar(Sender), Variant(FieldName)};
  Variant dropped;
  CallScript(dropped, args);
}

// ---- Packages and signature classes -------------------------------------------------------

namespace {

std::vector<TClass>& PackageClasses() {
  static auto* classes = new std::vector<TClass>();
  return *classes;
}

// Every signature class of the root's tree: the classes below the root,
// walked through classes only (the signature classes of compiled routines
// belong to their entries and serve no events).
template <class F>
void ForEachSignatureClass(TCls* root, F visit) {
  if (!root) return;
  std::vector<TComponent*> pending{root};
  while (!pending.empty()) {
    TComponent* node = pending.back();
    pending.pop_back();
    if (node->InheritsFrom(TEntryCls::StaticClass())) visit(static_cast<TEntryCls*>(node));
    for (int i = node->ComponentCount() - 1; i >= 0; --i) {
      TComponent* child = node->Components(i);
      if (child->InheritsFrom(TCls::StaticClass())) pending.push_back(child);
    }
  }
}

}  // namespace

void RegisterEventPackageClass(TClass packageClass) {
  if (!packageClass || !packageClass->InheritsFrom(TEventPackage::StaticClass())) return;
  auto& classes = PackageClasses();
  if (std::find(classes.begin(), classes.end(), packageClass) != classes.end()) return;
  classes.push_back(packageClass);
  ForEachSignatureClass(RootCls(), [&](TEntryCls* signature) {
    if (!signature->EventMethod()) FitEventPackage(signature, packageClass);
  });
}

const std::vector<TClass>& EventPackageClasses() { return PackageClasses(); }

void ClearEventPackageClasses() noexcept { PackageClasses().clear(); }

bool FitEventPackage(TEntryCls* signature, TClass packageClass) {
  const std::string& name = signature->Name();
  if (name.empty() || !packageClass) return false;
  const TMethodInfo* adapter = FindPublishedMethod(packageClass, "M" + name.substr(1));
  if (!adapter) return false;
  signature->SetEventMethod(adapter->Code);
  signature->SetEventClass(packageClass);
  return true;
}

void FitEventPackages(TEntryCls* signature) {
  if (!signature) return;
  for (TClass packageClass : PackageClasses())
    if (FitEventPackage(signature, packageClass)) return;
}

// ---- Site classes -------------------------------------------------------------------------

std::string SiteClassName(const TComponent* component) {
  return component->ClassName() + ClsPtrToStr(component);
}

TCls* SiteClassOf(const TComponent* component) {
  if (!component) return nullptr;
  TCls* site = FindCls(SiteClassName(component));
  // Only the class the component owns: a name may be met again after its
  // component is gone.
  return site && site->Owner() == component ? site : nullptr;
}

TComponent* FindMethodOwner(TComponent* component, const std::string& name, TCompItem*& item) {
  item = nullptr;
  for (TComponent* at = component; at; at = at->Owner()) {
    if (TCls* site = SiteClassOf(at); site && site->FindItem(name, item)) return at;
    if (ClsOfClass(at->ClassType())->FindItem(name, item)) return at;
  }
  item = nullptr;
  return nullptr;
}

namespace {

const TMethodTypeInfo* EventTypeOf(const TPropInfo& prop) {
  const TTypeInfo* type = prop.PropType();
  return type && type->Kind() == tkMethod ? static_cast<const TMethodTypeInfo*>(type) : nullptr;
}

TEntryItem* AsRoutine(TCompItem* item) {
  return item && item->InheritsFrom(TEntryItem::StaticClass()) ? static_cast<TEntryItem*>(item)
                                                              : nullptr;
}

// The owner of a routine of that name, found from `from` upwards.
TComponent* FindRoutine(TComponent* from, const std::string& name, TEntryItem*& routine) {
  TCompItem* item = nullptr;
  TComponent* owner = FindMethodOwner(from, name, item);
  routine = AsRoutine(item);
  return routine ? owner : nullptr;
}

// A dotted handler name: the parts before the last '.' select children
// from `start` on (as far as they exist), the last part names the routine.
TComponent* FindRoutineByPath(TComponent* start, const std::string& path, TEntryItem*& routine) {
  TComponent* at = start;
  std::size_t from = 0;
  for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', from)) {
    TComponent* child = at ? at->FindComponent(path.substr(from, dot - from)) : nullptr;
    from = dot + 1;
    if (!child) {
      from = path.rfind('.') + 1;
      break;
    }
    at = child;
  }
  return FindRoutine(at, path.substr(from), routine);
}

// What the compilation of one component binds its held names with.
class THandlerBinder {
public:
  THandlerBinder(TMethodHolders& holders, TComponent* compiled, TCls* site)
      : holders_(holders), compiled_(compiled), site_(site) {}

  // The component, then everything it owns, depth first in ownership order.
  void BindTree(TComponent* top) {
    std::vector<TComponent*> pending{top};
    while (!pending.empty()) {
      TComponent* component = pending.back();
      pending.pop_back();
      // Nodes of the script model hold no handlers of form text.
      if (!IsLiveObject(component) || component->InheritsFrom(TCompItem::StaticClass())) continue;
      BindComponent(component);
      for (int i = component->ComponentCount() - 1; i >= 0; --i)
        pending.push_back(component->Components(i));
    }
  }

private:
  void BindComponent(TComponent* component) {
    for (const TPropInfo* prop : GetPropList(component->ClassType())) {
      if (prop->Kind() != tkMethod || !prop->IsReadable() || !prop->IsWritable()) continue;
      std::unique_ptr<TMethodNameHolder> holder =
          holders_.Take(GetMethodProp(component, *prop));
      if (holder) Bind(component, *prop, *holder);
    }
  }

  void Bind(TComponent* component, const TPropInfo& prop, TMethodNameHolder& holder) {
    TCls* found = FindCls(TypeName(prop.PropType()));
    auto* signature = found && found->InheritsFrom(TEntryCls::StaticClass())
                          ? static_cast<TEntryCls*>(found)
                          : nullptr;
    if (!signature || !signature->EventClass()) {
      SetMethodProp(component, prop, NativeMethod(prop, holder));
      return;
    }
    TEntryItem* routine = nullptr;
    TComponent* owner = FindRoutine(holder.Root(), holder.Name(), routine);
    if (!owner && site_) {
      TCompItem* item = nullptr;
      if (site_->FindItem(holder.Name(), item) && (routine = AsRoutine(item))) owner = compiled_;
    }
    if (!owner && holder.NativeMethod()) {
      SetMethodProp(component, prop, NativeMethod(prop, holder));
      return;
    }
    if (!owner) owner = FindRoutineByPath(compiled_->Owner(), holder.Name(), routine);
    if (owner) {
      BindToRoutine(component, prop, owner, routine, *signature);
      return;
    }
    TComponent* root = holder.Root();
    ShowWarning(Format("Загрузка: Метод \"%s.%s\" не найден",
                       {Variant(root ? root->ClassName() : std::string()), Variant(holder.Name())}));
    SetMethodProp(component, prop, TMethod{});
  }

  // The root's published method when it fits the event; else none.
  static TMethod NativeMethod(const TPropInfo& prop, const TMethodNameHolder& holder) {
    const TMethodInfo* info = holder.NativeMethodInfo();
    const TMethodTypeInfo* eventType = EventTypeOf(prop);
    TComponent* root = holder.Root();
    if (!info || !root || !eventType || !eventType->Fits(*info)) return TMethod{};
    return TMethod{info->Code, root};
  }

  static void BindToRoutine(TComponent* component, const TPropInfo& prop, TComponent* owner,
                            TEntryItem* routine, TEntryCls& signature) {
    auto* package = static_cast<TEventPackage*>(signature.EventClass()->CreateInstance(owner));
    package->SetCls(routine->Cls());
    package->Serve(routine);
    package->SitIn(component, &prop);
    // The package's adapter when its C++ shape is the event's; else the
    // package answers the event through its generic sink.
    const TMethodTypeInfo* eventType = EventTypeOf(prop);
    const TMethodInfo* adapter =
        FindPublishedMethodByCode(signature.EventClass(), signature.EventMethod());
    if (adapter && eventType && eventType->Fits(*adapter))
      SetMethodProp(component, prop, TMethod{signature.EventMethod(), package});
    else if (eventType)
      SetMethodProp(component, prop, eventType->SinkMethod(package));
  }

  TMethodHolders& holders_;
  TComponent* compiled_;
  TCls* site_;
};

// Each named child the site class does not see yet becomes a field of it.
void AddChildFields(TCls* site, TComponent* component) {
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    const std::string& name = child->Name();
    TCompItem* found = nullptr;
    if (name.empty() || site->FindItem(name, found)) continue;
    auto* field = Create<TComponentFieldItem>(site);
    field->SetComponent(child);
    field->SetCls(ClsOfClass(child->ClassType()));
    field->SetName(name);
  }
}

// Whether a code block of that kind is script code: an empty kind, or one
// that begins with ':'; a word (SQL, say) is not compiled.
bool IsScriptKind(const std::string& kind) {
  return kind.empty() || kind[0] == ':';
}

void ReportUnknownEvents(TMethodHolders& holders, TComponent* component) {
  if (holders.Count() == 0) return;
  std::string names;
  for (int i = 0; i < holders.Count(); ++i) {
    if (i > 0) names += ", ";
    names += holders.Items(i)->Name();
  }
  const int count = holders.Count();
  holders.Clear();
  ShowMessage(component->Name() + ": " + component->ClassName() + " has " + std::to_string(count) +
              " unknown event(s)" + ": " + names);
}

}  // namespace

std::string CompileComponentCode(TRootCls& root, TStrings* code, TComponent* component,
                                 bool bindEvents, const std::string& blockKind) {
  std::string error;
  const std::string siteName = SiteClassName(component);
  TCls* site = nullptr;
  if (!code) {
    site = SiteClassOf(component);
  } else {
    site = SiteClassOf(component);
    if (site) {
      component->RemoveComponent(site);
    } else {
      auto* fresh = Create<TSiteInstanceCls>(nullptr);
      fresh->SetClsParent(ClsOfClass(component->ClassType()));
      site = fresh;
    }
    try {
      // While it is named "T", what the code declares for class T is its.
      site->SetName("T");
      AddChildFields(site, component);
      if (code->Count() > 0 && CompilerClass && IsScriptKind(blockKind)) {
        TMemoryStream stream;
        code->SaveToStream(stream);
        error = root.CompileProgramStream(&stream);
      }
    } catch (...) {
      site->SetName(siteName);
      component->InsertComponent(site);
      throw;
    }
    site->SetName(siteName);
    component->InsertComponent(site);
  }
  if (bindEvents) {
    THandlerBinder binder(root.MethodHolders(), component, site);
    binder.BindTree(component);
    ReportUnknownEvents(root.MethodHolders(), component);
  }
  return error;
}

QEL_RTTI(TMethodNameHolder) {}
QEL_RTTI(TEventItem) {}
QEL_RTTI(TEventPackage) {}
QEL_RTTI(TQELListEventPackage) {
  c.Method<&TQELListEventPackage::MQELListEventNotify>("MQELListEventNotify");
  c.Method<&TQELListEventPackage::MQELListFieldEventNotify>("MQELListFieldEventNotify");
}

}  // namespace qel
