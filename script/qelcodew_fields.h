// Fields of script objects read and written by the interpreter without the
// calls of the items' own ways (o.f, o.f.g, o.f := v), where the object is a
// live script object that holds the field.
#pragma once

#include "script/qelcode.h"
#include "script/qelcodef.h"

namespace qel {

// The slot of a script field in an object, or nil when the general way must
// decide (and raise): what TFrameItem::GetValue reads, without the calls.
inline Variant* FieldSlot(const TFieldItem* field, TObject* self) {
  if (!self) return nullptr;
  TObject* owner = field->Master();
  // A script object is a field frame, the frame of its own class: its own
  // field is answered without asking the class chain.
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
