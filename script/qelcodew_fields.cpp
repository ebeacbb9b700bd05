#include "script/qelcodew_fields.h"

#include <cstdint>
#include <new>
#include <typeinfo>

#include "core/qelcls.h"
#include "script/qelcodew_varcall.h"

namespace qel {

namespace {

// The object a reference names, where finding it can neither raise nor go
// through a conversion of the host's own: a live object, else nil (and the
// general way decides).
TObject* ReferencedObject(const Variant& reference) noexcept {
  if (reference.VarType() != varInt64 || VarToObjHook != &DefaultVarToObj) return nullptr;
  auto* object = reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(reference.RawInt64()));
  return IsLiveObject(object) ? object : nullptr;
}

}  // namespace

Variant* FieldSlotInChain(const TFieldItem* field, TObject* self) {
  if (!self) return nullptr;
  TObject* owner = field->Master();
  if (self->ClassType() == TFieldFrame::StaticClass()) {
    auto* frame = static_cast<TFieldFrame*>(self);
    if (frame->Owner() == owner) {
      int slot = field->Slot();
      return slot >= 0 && slot < frame->Count() ? frame->Values() + slot : nullptr;
    }
  }
  if (!self->InheritsFrom(TValueFrame::StaticClass())) return nullptr;
  for (TDataFrame* frame = static_cast<TDataFrame*>(self); frame; frame = frame->Parent()) {
    if (frame->Owner() != owner) continue;
    if (!frame->InheritsFrom(TValueFrame::StaticClass())) return nullptr;
    int slot = field->Slot();
    if (!static_cast<TValueFrame*>(frame)->IndexValid(slot)) return nullptr;
    return frame->Values() + slot;
  }
  return nullptr;
}

namespace {

// The slot of a script field where everything about it is known without a
// call: the reference names a script object found live lately
// (IsLiveObject's first answer), of the field's own class, whose slot has
// been checked since its class last changed. Nil for every other case,
// which the field's whole way (FieldSlot) decides.
__attribute__((always_inline)) inline Variant* KnownFieldSlot(const TFieldItem* field,
                                                              const Variant& reference) noexcept {
  if (reference.VarType() != varInt64 || VarToObjHook != &DefaultVarToObj) return nullptr;
  const auto* object =
      reinterpret_cast<const TObject*>(static_cast<std::uintptr_t>(reference.RawInt64()));
  if (!object || detail::recentLive[detail::RecentLivePlace(object)] != object) return nullptr;
  if (&typeid(*object) != &typeid(TFieldFrame)) return nullptr;
  const auto* frame = static_cast<const TFieldFrame*>(object);
  if (frame->Owner() != field->Master()) return nullptr;
  const int slot = field->CheckedSlot();
  return slot >= 0 && slot < frame->Count() ? frame->Values() + slot : nullptr;
}

// out := value where both hold plain values (nothing to release or share),
// without a call; false, and nothing changed, otherwise.
__attribute__((always_inline)) inline bool CopyPlain(Variant& out, const Variant& value) noexcept {
  if (!IsPlain(out.VarType())) return false;
  switch (value.VarType()) {
    case varEmpty: new (&out) Variant(); return true;
    case varInteger: new (&out) Variant(value.RawInteger()); return true;
    case varInt64: new (&out) Variant(value.RawInt64()); return true;
    case varDouble: new (&out) Variant(value.RawDouble()); return true;
    case varBoolean: new (&out) Variant(value.RawBoolean()); return true;
    default: return false;
  }
}

// The whole ways of the readers and the writer below, for what their known
// case leaves.

__attribute__((noinline)) bool ReadFieldAnyWay(const TFieldItem* field, const Variant& reference,
                                               Variant& out) {
  const Variant* value = FieldSlot(field, ReferencedObject(reference));
  if (!value) return false;
  CopyInto(out, *value);
  return true;
}

__attribute__((noinline)) bool ReadFieldOfFieldAnyWay(const TFieldItem* field,
                                                      const TFieldItem* inner,
                                                      const Variant& reference, Variant& out) {
  const Variant* middle = FieldSlot(field, ReferencedObject(reference));
  if (!middle) return false;
  const Variant* value = FieldSlot(inner, ReferencedObject(*middle));
  if (!value) return false;
  CopyInto(out, *value);
  return true;
}

__attribute__((noinline)) bool WriteFieldAnyWay(const TFieldItem* field, Variant& reference,
                                                Variant& value) {
  Variant* slot = FieldSlot(field, ReferencedObject(reference));
  if (!slot) return false;
  MoveInto(*slot, value);
  Drop(reference);
  return true;
}

}  // namespace

// Each takes its known case without a call (and so without a frame of its
// own), and hands every other case on whole.

bool ReadField(const TFieldItem* field, const Variant& reference, Variant& out) {
  if (const Variant* value = KnownFieldSlot(field, reference); value && CopyPlain(out, *value))
    return true;
  return ReadFieldAnyWay(field, reference, out);
}

bool ReadFieldOfObject(const TFieldItem* field, TObject* object, Variant& out) {
  if (!IsLiveObject(object) || VarToObjHook != &DefaultVarToObj) return false;
  const Variant* value = FieldSlot(field, object);
  if (!value) return false;
  CopyInto(out, *value);
  return true;
}

bool ReadFieldOfField(const TFieldItem* field, const TFieldItem* inner, const Variant& reference,
                      Variant& out) {
  if (const Variant* middle = KnownFieldSlot(field, reference)) {
    if (const Variant* value = KnownFieldSlot(inner, *middle); value && CopyPlain(out, *value))
      return true;
  }
  return ReadFieldOfFieldAnyWay(field, inner, reference, out);
}

bool WriteField(const TFieldItem* field, Variant& reference, Variant& value) {
  Variant* slot = KnownFieldSlot(field, reference);
  if (slot && IsPlain(slot->VarType()) && IsPlain(value.VarType())) {
    MoveIntoPlain(*slot, value);
    new (&reference) Variant();  // a reference: nothing to release
    return true;
  }
  return WriteFieldAnyWay(field, reference, value);
}

}  // namespace qel
