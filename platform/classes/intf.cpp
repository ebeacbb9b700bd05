/*
 * Answers interface queries for objects, interfaces and classes, and frees counted objects at
 * their last release. The Supports overloads clear the caller's pointer first, then query into a
 * local one, and Answer decides who keeps the resulting reference.
 */
#include "platform/classes/intf.h"

#include "platform/classes/component.h"
#include "platform/classes/rtti.h"

namespace qel {

QEL_RTTI(TInterfacedObject) {
  c.Implements<IInterface>();
}

std::int32_t TInterfacedObject::QueryInterface(const TGUID& iid, void** out) {
  return GetInterface(iid, out) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::AddRef() {
  return ++refCount_;
}

std::int32_t TInterfacedObject::Release() {
  // The count is copied because refCount_ is gone after delete this. With two references held, the
  // first Release answers 1 and the second frees the object and answers 0.
  std::int32_t count = --refCount_;
  if (count == 0) delete this;
  return count;
}

namespace {
// Settles the reference a successful QueryInterface has added: it passes to the caller through
// `out`, or is released here when the caller wanted just the answer.
bool Answer(bool found, void* intf, void** out) {
  if (!found) return false;
  if (out) *out = intf;
  else static_cast<IInterface*>(intf)->Release();
  return true;
}
}  // namespace

bool Supports(IInterface* instance, const TGUID& iid, void** out) {
  if (out) *out = nullptr;
  if (!instance) return false;
  void* intf = nullptr;
  bool found = instance->QueryInterface(iid, &intf) == S_OK && intf;
  return Answer(found, intf, out);
}

bool Supports(IInterface* instance, const TGUID& iid) {
  return Supports(instance, iid, nullptr);
}

bool Supports(TObject* instance, const TGUID& iid, void** out) {
  if (out) *out = nullptr;
  if (!instance) return false;
  // The class's own table first, without touching a reference count (a
  // counted object that nobody holds yet must survive the question).
  if (GetInterfaceEntry(instance->ClassType(), iid)) return instance->GetInterface(iid, out);
  // Then whatever stands behind the object (a component's companion).
  void* intf = nullptr;
  bool found = instance->QueryInterface(iid, &intf) == S_OK && intf;
  return Answer(found, intf, out);
}

bool Supports(TObject* instance, const TGUID& iid) {
  return Supports(instance, iid, nullptr);
}

bool Supports(TClass cls, const TGUID& iid) {
  return GetInterfaceEntry(cls, iid) != nullptr;
}

TComponent* ComponentOfInterface(IInterface* intf) {
  IInterfaceComponentReference* reference = nullptr;
  if (!Supports(intf, &reference)) return nullptr;
  // The component is fetched while the reference is still held. The caller gets a plain pointer
  // that carries no reference.
  TComponent* component = reference->GetComponent();
  reference->Release();
  return component;
}

}  // namespace qel
