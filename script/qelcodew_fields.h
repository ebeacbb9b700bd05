// Fields of script objects read and written by the interpreter without the
// calls of the items' own ways (o.f, o.f.g, o.f := v), where the object is a
// live script object that holds the field.
#pragma once

#include <typeinfo>

#include "script/qelcode.h"
#include "script/qelcodef.h"

namespace qel {

// The slot of a script field in a frame of an object's chain (any object,
// nil included), or nil: the whole of what TFrameItem::GetValue finds,
// without the calls. Out of line: FieldSlot takes the common case first.
__attribute__((noinline)) Variant* FieldSlotInChain(const TFieldItem* field, TObject* self);

// The slot of a script field in an object, or nil when the general way must
// decide (and raise): what TFrameItem::GetValue reads, without the calls.
//
// A script object is a field frame, the frame of its own class: its own
// field is answered here, the frame told by its type record rather than by
// a virtual call. Every other case, fields of a script ancestor included,
// goes the chain's way.
__attribute__((always_inline)) inline Variant* FieldSlot(const TFieldItem* field,
                                                         TObject* self) {
  if (self && &typeid(*self) == &typeid(TFieldFrame)) {
    auto* frame = static_cast<TFieldFrame*>(self);
    if (frame->Owner() == field->Master()) {
      const int slot = field->Slot();
      return slot >= 0 && slot < frame->Count() ? frame->Values() + slot : nullptr;
    }
  }
  return FieldSlotInChain(field, self);
}

// Whether an item is a field of a script class, which these ways serve.
inline bool IsScriptField(const TCompItem* item) noexcept {
  return item->ClassType() == TFieldItem::StaticClass();
}

// Each answers false, and changes nothing, where the item's own way must
// run (and raise what it raises): a reference that is not a live script
// object holding the field, nil included. Out of line on purpose: the run
// loop calls them, and a copy of each inside it would make it far slower to
// compile for no gain.

// out := reference.field; out may be the reference's own slot.
__attribute__((noinline)) bool ReadField(const TFieldItem* field, const Variant& reference,
                                         Variant& out);
// out := object.field, the object a call's running instance (taken as a
// reference to it on the stack would be).
__attribute__((noinline)) bool ReadFieldOfObject(const TFieldItem* field, TObject* object,
                                                 Variant& out);
// out := reference.field.inner, the object in between read from the field.
__attribute__((noinline)) bool ReadFieldOfField(const TFieldItem* field, const TFieldItem* inner,
                                                const Variant& reference, Variant& out);
// reference.field := value, the value moved there; the reference's slot is
// left empty.
__attribute__((noinline)) bool WriteField(const TFieldItem* field, Variant& reference,
                                          Variant& value);

}  // namespace qel
