// v := o.p[k] through the quick way of p's native getter (as in
// v := L.Values['KEY']): the value goes straight into v, without the copy of
// the index, the stack slot and the move that the getter's own way takes.
#pragma once

#include "script/qelcode.h"
#include "script/qelcodew_thread.h"
#include "script/qelcodew_varcall.h"

namespace qel {

// Whether an indexed item has a quick way the threader may pick for it; the
// run decides again whether that way serves.
inline bool HasReadInto(const TCompItem* item) noexcept {
  return static_cast<const TConstArrayItem*>(item)->ReadIntoProc != nullptr;
}

// Runs a rReadNativeIntoVar record (the fields of a rGetNativeIntoVar) on the
// call's variables. False, nothing read and nothing changed, where the
// getter's own way must read: the item now reads by an event or another
// getter, or the quick way does not serve the object or the index.
__attribute__((always_inline)) inline bool ReadNativeIntoVar(const RunOp& op, Variant* vars) {
  const auto* item = static_cast<const TConstArrayItem*>(op.item);
  if (item->OnGetValue || item->GetValueProc != item->ReadIntoGetter || !item->ReadIntoProc ||
      item->DimCount() != 1)
    return false;
  // The object first: the variable read into may be the one that holds it.
  TObject* object = ObjectOf(vars[op.a]);
  return item->ReadIntoProc(vars[op.b], object, op.k ? *op.k : vars[op.c]);
}

}  // namespace qel
