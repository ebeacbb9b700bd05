// Calls of routines with var parameters, as the interpreter makes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "script/qelcode.h"
#include "script/qelcodef.h"
#include "script/qelcodew_thread.h"

namespace qel {

// Calls `entry` for the instance in args[-1] with the n values at args as
// its arguments. The slot of a var parameter holds the caller's item: the
// callee gets the item's value, and the value it leaves goes back into the
// item. The result takes the instance's slot; the argument slots are left
// empty. The caller has checked that the slots are there, and lent those
// that threading found itself (see LendsKnownSlots).
void CallWithVarArguments(TRunContext& ctx, TEntryItem* entry, TEntryCls* signature,
                          Variant* args, int n);

// A var argument names a slot of the caller's own that the call may lend to
// the callee: its value moves into the argument slot, which the callee takes
// as its parameter, and moves back when the callee returns. Such a slot is a
// plain variable of the call other than Result, while the call owns its
// variables, or a parameter of the call, while it owns its parameters (see
// TRunContext). Nothing can read the slot while the callee runs; if the
// callee raises, the value stays with the argument slot, which the caller
// gives up as it gives up the slot lent.
//
// The threaded form keeps such a slot as a code: a variable's slot as it is,
// a parameter's as kLentParam - slot; kNotLent for none.
inline constexpr std::int32_t kNotLent = -1;
inline constexpr std::int32_t kLentParam = -2;

// The code of the slot the var argument `argument` (the constant the caller
// pushes for it) names, when it is a variable or a parameter of calls laid
// out as `context`; kNotLent otherwise. Whether a call may lend it is the
// run's to decide (LendsKnownSlots).
std::int32_t LentSlotCode(const Variant& argument, const TRunContext& context);

// The same for a variable only: its slot, or -1.
int LendableVariableSlot(const Variant& argument, const TRunContext& context);

// The slot a code (not kNotLent) names in the call the context describes.
__attribute__((always_inline)) inline Variant& LentSlot(std::int32_t code,
                                                        const TRunContext& ctx) {
  return code >= 0 ? ctx.vars[code] : ctx.params[kLentParam - code];
}

// Whether the var arguments of a call name the slots threading found (see
// KnowLentSlots), the signature and its var flags still those seen then,
// and the call may lend them without a look at the arguments: it owns what
// they name, and none of them is Result.
__attribute__((always_inline)) inline bool LendsKnownSlots(const RunOp& call,
                                                           const TRunContext& ctx,
                                                           const TEntryCls* signature, int n) {
  if (call.a == 0 || signature != call.signature || n != call.accIndex || !ctx.ownsVars)
    return false;
  if (call.paramsLent > 0 && (!ctx.ownsParams || call.paramsLent > ctx.paramCount)) return false;
  const int result = ctx.resultSlot;
  if (result >= 0 && (call.b == result || call.c == result || call.loopEnd == result))
    return false;
  return signature->VarParamBits() == call.a - 1;
}

// Whether the routine of this signature takes two parameters, a value and
// then a var parameter (as TStringList.Find does).
bool TakesValueThenVar(const TEntryCls* signature);

// The object a stack slot refers to; nil (0) needs no look-up.
__attribute__((always_inline)) inline TObject* ObjectOf(const Variant& v) {
  if (v.VarType() == varInt64) {
    if (v.RawInt64() == 0) return nullptr;
    // The default conversion, without its chain of calls: a reference
    // gives its object while that lives, else nil.
    if (VarToObjHook == &DefaultVarToObj) {
      auto* object = reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(v.RawInt64()));
      return IsLiveObject(object) ? object : nullptr;
    }
  }
  return VarToObj(v);
}

// The call handler of compiled code, known once.
// Kept inside the library, where it is read without going through the
// table of addresses that is there for other libraries.
__attribute__((visibility("hidden"))) inline const void* const compiledCallHandler =
    MethodOf<&TCodeItem::Call>(nullptr).Code;

// The compiled code an entry runs, when the entry's handler is nothing but
// that code's call handler (so calling it straight is calling the entry);
// nil otherwise.
inline TCodeItem* CompiledCodeOf(const TEntryItem* entry) noexcept {
  if (entry->CallProc) return nullptr;
  const TMethod& method = entry->OnCallCall.Method();
  return method.Code == compiledCallHandler ? static_cast<TCodeItem*>(method.Data) : nullptr;
}

// The call of a record that found, when it was threaded, the slots its var
// arguments name (where LendsKnownSlots holds): their values move into the
// argument slots, the callee takes them as they are, and they move back;
// the value arguments are dropped. `code` is the entry's compiled code
// (CompiledCodeOf), called straight; nil for another entry. The result
// takes the instance's slot. When the callee raises, the lent values stay
// in the argument slots, which the caller's stack gives up.
__attribute__((always_inline)) inline void CallLendingKnownSlots(TEntryItem* entry, TCodeItem* code,
                                                                 const RunOp& call,
                                                                 const TRunContext& ctx,
                                                                 Variant* args, int n) {
  // The three places written out: a loop over a copy of them costs the
  // call more than the lending itself. An argument slot lent holds the
  // item's reference the caller pushed, and the slot lent stays empty while
  // the callee runs: neither has anything to release.
  auto lend = [&](std::uint8_t argument, std::int32_t slot) __attribute__((always_inline)) {
    if (argument != kNoLentArgument) MoveIntoPlain(args[argument], LentSlot(slot, ctx));
  };
  auto giveBack = [&](std::uint8_t argument, std::int32_t slot) __attribute__((always_inline)) {
    if (argument != kNoLentArgument) MoveIntoPlain(LentSlot(slot, ctx), args[argument]);
  };
  lend(call.lentArgument[0], call.b);
  lend(call.lentArgument[1], call.c);
  lend(call.lentArgument[2], call.loopEnd);
  TObject* instance = ObjectOf(args[-1]);
  // The result takes the instance's slot, empty as a result starts.
  Drop(args[-1]);
  const std::span<Variant> values(args, static_cast<std::size_t>(n));
  if (code) code->RunCall<true>(args[-1], instance, values);
  else entry->Call(args[-1], instance, values);
  giveBack(call.lentArgument[0], call.b);
  giveBack(call.lentArgument[1], call.c);
  giveBack(call.lentArgument[2], call.loopEnd);
  for (int i = 0; i < n; ++i) Drop(args[i]);
}

}  // namespace qel
