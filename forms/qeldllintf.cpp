/*
 * Keeps one owned value stack in a global slot until it is replaced, cleared or taken.
 */
#include "forms/qeldllintf.h"

#include "script/qelsteps.h"

namespace qel {

namespace {
TYA* parkedArgsSlot = nullptr;  // owned
}

TYA* ParkedArgs() { return parkedArgsSlot; }

void SetParkedArgs(TYA* args) {
  // Parking the same stack again must not free it.
  if (args == parkedArgsSlot) return;
  TYA* old = parkedArgsSlot;
  parkedArgsSlot = args;
  delete old;
}

TYA* TakeParkedArgs() {
  TYA* args = parkedArgsSlot;
  parkedArgsSlot = nullptr;
  return args;
}

}  // namespace qel
