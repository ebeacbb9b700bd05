/*
 * Registers both memo classes for form texts and for scripts when the unit is initialized; neither
 * publishes members beyond those of its base class.
 */
#include "forms/qelmemo.h"

#include "core/qelcls.h"
#include "core/qelunits.h"

namespace qel {

QEL_RTTI(TQELDBMemo) {}
QEL_RTTI(TSynDBMemo) {}

namespace {

void InitializeQelMemo() {
  RegisterClasses({TQELDBMemo::StaticClass(), TSynDBMemo::StaticClass()});
  RegisterScriptClasses({TQELDBMemo::StaticClass(), TSynDBMemo::StaticClass()});
}

[[maybe_unused]] const bool qelMemoRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelmemo", &InitializeQelMemo, nullptr});

}  // namespace

}  // namespace qel
