// o.f(k, v) for a native method f of a value and a var parameter, the
// records that run it at once (rNativeConstVarCall, and with the If on its
// result rNativeConstVarCallIf).
#pragma once

#include <new>
#include <span>
#include <utility>

#include "script/qelcodef.h"
#include "script/qelcodew_thread.h"
#include "script/qelcodew_varcall.h"

namespace qel {

// Whether the call of the record in hand can be made at once: room above
// the stack for the result and the two arguments, a native method (the
// entry may have changed since it was threaded), and the variable one the
// call may lend, as CallWithVarArguments lends it.
__attribute__((always_inline)) inline bool CanCallNativeConstVar(const RunOp& op,
                                                                 const TRunContext& ctx,
                                                                 const Variant* sp,
                                                                 const Variant* limit) noexcept {
  return sp + 3 <= limit && static_cast<const TEntryItem*>(op.item)->CallProc && ctx.ownsVars &&
         op.c != ctx.resultSlot;
}

// The call by the method's quick way, where it has one and it serves: the
// constant and the variable taken where they lie; 1 or 0 the Boolean
// result, -1 where the call must go the way below (nothing changed then).
__attribute__((always_inline)) inline int CallValueVarQuickly(const RunOp& op, Variant* vars) {
  const auto* entry = static_cast<const TEntryItem*>(op.item);
  if (!entry->ValueVarProc || entry->CallProc != entry->ValueVarCallProc) return -1;
  return entry->ValueVarProc(ObjectOf(vars[op.a]), *op.k, vars[op.c]);
}

// The call: the arguments go above the stack, the variable lent to the
// method and taken back, and the result stays in sp[0], where the records'
// own way leaves it.
__attribute__((always_inline)) inline void CallNativeConstVar(const RunOp& op, Variant* sp,
                                                              Variant* vars) {
  auto* entry = static_cast<TEntryItem*>(op.item);
  TObject* instance = ObjectOf(vars[op.a]);
  Drop(sp[0]);
  Drop(sp[1]);
  Drop(sp[2]);
  // Into the emptied slots: nothing to release on the way in.
  new (&sp[1]) Variant(*op.k);
  new (&sp[2]) Variant(std::move(vars[op.c]));
  entry->CallProc(sp[0], instance, std::span<Variant>(sp + 1, 2));
  MoveInto(vars[op.c], sp[2]);
  sp[1].~Variant();  // the constant's copy, as the call left it
  new (&sp[1]) Variant();
}

}  // namespace qel
