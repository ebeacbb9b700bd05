// Calls of routines with var parameters, as the interpreter makes them.
#pragma once

#include "script/qelcode.h"
#include "script/qelcodef.h"

namespace qel {

// Calls `entry` for the instance in args[-1] with the n values at args as
// its arguments. The slot of a var parameter holds the caller's item: the
// callee gets the item's value, and the value it leaves goes back into the
// item. The result takes the instance's slot; the argument slots are left
// empty. The caller has checked that the slots are there.
void CallWithVarArguments(TRunContext& ctx, TEntryItem* entry, TEntryCls* signature,
                          Variant* args, int n);

}  // namespace qel
