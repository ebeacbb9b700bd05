#include "core/qelsys.h"

#include "platform/classes/rtti.h"
#include "platform/rtl/floats.h"

namespace qel {

// ---- Error texts ----------------------------------------------------------------------

namespace {

// An object's published string property Name; empty when it has none.
std::string PublishedName(const TObject* object) {
  const TPropInfo* prop = GetPropInfo(object, "Name");
  if (!prop || !prop->IsReadable()) return std::string();
  switch (prop->Kind()) {
    case tkSString:
    case tkLString:
    case tkAString:
      return GetStrProp(object, *prop);
    default:
      return std::string();
  }
}

void AppendErrorArg(std::string& text, const TVarRec& arg) {
  constexpr const char* kLead = " ... ";
  switch (arg.Kind()) {
    case vtInteger:
      text += kLead + std::to_string(arg.VInteger());
      break;
    case vtBoolean:
      text += arg.VBoolean() ? " .. True" : " .. False";
      break;
    case vtChar:
      text += kLead;
      text += '\'';
      text += arg.VChar();
      text += '\'';
      break;
    case vtExtended:
      text += kLead + FloatToStr(arg.VExtended());
      break;
    case vtString:
    case vtPChar:
    case vtAnsiString:
      text += kLead;
      text += '"';
      text += arg.VText();
      text += '"';
      break;
    case vtPointer:
      if (!arg.VPointer()) text += " ... nil";
      break;
    case vtObject:
      if (!arg.VObject()) {
        text += " ... nil";
      } else {
        text += kLead + arg.VObject()->ClassName() + "." + PublishedName(arg.VObject());
      }
      break;
    case vtClass:
      // A nil class has no name to show; say so rather than fail while
      // building an error text.
      text += kLead + (arg.VClass() ? arg.VClass()->ClassName() : std::string("nil"));
      break;
    case vtVariant:
      text += kLead + VarToStr(arg.VVariant());
      break;
    default:
      break;  // wide texts, currency, interfaces, 64-bit integers
  }
}

}  // namespace

std::string FormatErrorArgs(std::span<const TVarRec> args) {
  std::string text;
  for (const TVarRec& arg : args) AppendErrorArg(text, arg);
  return text;
}

std::string FormatErrorArgs(std::initializer_list<TVarRec> args) {
  return FormatErrorArgs(std::span<const TVarRec>(args.begin(), args.size()));
}

void RaiseQELError(std::span<const TVarRec> args) {
  throw TQELError(FormatErrorArgs(args));
}

void RaiseQELError(std::initializer_list<TVarRec> args) {
  RaiseQELError(std::span<const TVarRec>(args.begin(), args.size()));
}

// ---- Checks ---------------------------------------------------------------------------

TObject* CheckNil(TObject* object) {
  if (!object) RaiseQELError({"CheckNil", "Slf = nil"});
  return object;
}

TObject* CheckClass(TObject* object, TClass cls) {
  if (!object) RaiseQELError({"CheckClass", "Slf = nil", "is not", cls});
  return CheckClassOrNil(object, cls);
}

TObject* CheckClassOrNil(TObject* object, TClass cls) {
  if (object && !object->InheritsFrom(cls)) RaiseQELError({"CheckClass", object, "is not", cls});
  return object;
}

TObject* ClassOrNil(TObject* object, TClass cls) noexcept {
  return IsClassOf(object, cls) ? object : nullptr;
}

bool IsClassOf(const TObject* object, TClass cls) noexcept {
  return object && cls && object->InheritsFrom(cls);
}

bool TryClassOf(TObject* object, TClass cls, TObject*& found) noexcept {
  bool result = IsClassOf(object, cls);
  found = result ? object : nullptr;
  return result;
}

// ---- Interface queries ----------------------------------------------------------------

namespace {

void ClearOut(void** out) noexcept {
  if (out) *out = nullptr;
}

// A QueryInterface that answers S_OK with nil counts as no answer.
bool Answered(IInterface* intf, const TGUID& iid, void** out) {
  void* found = nullptr;
  if (intf->QueryInterface(iid, &found) != S_OK || !found) return false;
  if (out) *out = found;
  else static_cast<IInterface*>(found)->Release();
  return true;
}

TComponent* AsComponent(TObject* object) noexcept {
  return object && object->Is<TComponent>() ? static_cast<TComponent*>(object) : nullptr;
}

}  // namespace

bool GetIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!object) return false;
  if (object->GetInterface(iid, out)) return true;
  TComponent* component = AsComponent(object);
  IInterface* companion = component ? component->VCLComObject() : nullptr;
  return companion && Answered(companion, iid, out);
}

bool GetObjIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  return object && object->GetInterface(iid, out);
}

bool SupportsIntf(IInterface* intf, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!intf) return false;
  intf->AddRef();
  bool found = false;
  try {
    found = Answered(intf, iid, out);
  } catch (...) {
    intf->Release();
    throw;
  }
  intf->Release();
  return found;
}

bool QueryIntf(IInterface* intf, const TGUID& iid, void** out) {
  return SupportsIntf(intf, iid, out);
}

bool GetComponentIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  void* unknown = nullptr;
  if (!object || !object->GetInterface(IInterface::IID, &unknown)) return false;
  auto* intf = static_cast<IInterface*>(unknown);
  bool found = false;
  try {
    found = Answered(intf, iid, out);
  } catch (...) {
    intf->Release();
    throw;
  }
  intf->Release();
  return found;
}

bool OwnerGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  for (TComponent* c = component; c; c = c->Owner())
    if (c->GetInterface(iid, out)) return true;
  return false;
}

bool SelfOrParentsGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  for (TComponent* c = component; c; c = c->GetParentComponent())
    if (c->GetInterface(iid, out)) return true;
  return false;
}

bool OwnersGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->Owner())
    if (GetIntf(c, iid, out)) return true;
  return false;
}

bool OwnerParentsGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->GetParentComponent())
    if (GetIntf(c, iid, out)) return true;
  return false;
}

bool HasIntf(IInterface* intf, const TGUID& iid) {
  void* found = nullptr;
  if (!SupportsIntf(intf, iid, &found)) return false;
  static_cast<IInterface*>(found)->Release();
  return true;
}

bool ObjHasIntf(TObject* object, const TGUID& iid) {
  void* found = nullptr;
  if (!GetObjIntf(object, iid, &found)) return false;
  static_cast<IInterface*>(found)->Release();
  return true;
}

// ---- Owners of a class ----------------------------------------------------------------

bool OwnersOfClass(TComponent* component, TClass cls, TComponent*& found) {
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->Owner()) {
    if (c->InheritsFrom(cls)) {
      found = c;
      return true;
    }
  }
  return false;
}

bool OwnerParentsOfClass(TComponent* component, TClass cls, TComponent*& found) {
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->GetParentComponent()) {
    if (c->InheritsFrom(cls)) {
      found = c;
      return true;
    }
  }
  return false;
}

namespace {

using OwnerSearch = bool (*)(TComponent*, TClass, TComponent*&);

bool Cached(OwnerSearch search, TComponent* component, TClass cls, TComponent*& cache) {
  if (!cache && search(component, cls, cache)) cache->FreeNotification(component);
  return cache != nullptr;
}

}  // namespace

bool CachedOwnerOfClass(TComponent* component, TClass cls, TComponent*& cache) {
  return Cached(&OwnersOfClass, component, cls, cache);
}

bool CachedOwnerParentOfClass(TComponent* component, TClass cls, TComponent*& cache) {
  return Cached(&OwnerParentsOfClass, component, cls, cache);
}

// ---- Release --------------------------------------------------------------------------

void FreeIntfComponent(IInterface*& intf) {
  if (!intf) return;
  IInterfaceComponentReference* reference = nullptr;
  if (!SupportsIntf(intf, &reference)) throw EIntfCastError("Interface not supported");
  TComponent* component = reference->GetComponent();
  reference->Release();
  ReleaseAndNil(intf);
  // Dropping the last reference to a counted implementer may already have
  // taken the component with it.
  if (IsLiveObject(component)) delete component;
}

}  // namespace qel
