#include "script/qelcodew_fields.h"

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

bool ReadField(const TFieldItem* field, const Variant& reference, Variant& out) {
  const Variant* value = FieldSlot(field, ReferencedObject(reference));
  if (!value) return false;
  CopyInto(out, *value);
  return true;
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
  const Variant* middle = FieldSlot(field, ReferencedObject(reference));
  if (!middle) return false;
  const Variant* value = FieldSlot(inner, ReferencedObject(*middle));
  if (!value) return false;
  CopyInto(out, *value);
  return true;
}

bool WriteField(const TFieldItem* field, Variant& reference, Variant& value) {
  Variant* slot = FieldSlot(field, ReferencedObject(reference));
  if (!slot) return false;
  MoveInto(*slot, value);
  Drop(reference);
  return true;
}

}  // namespace qel
