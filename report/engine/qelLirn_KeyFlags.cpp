/*
 * Builds up the Flags of the current history entry while a cell-property key runs. The key's own
 * handler sets them to 0, each parameter word ORs in its bit, and the end handler fills a group
 * that is still empty before BindHotArgsToKey runs. That order matters: zeroing after the
 * parameters would lose their bits, and binding before the defaults would come too early. All
 * access goes through CurrentKeyFlags, which looks the entry up anew on each call.
 */
#include "report/engine/qelLirn_KeyFlags.h"

#include "core/qelunits.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"

namespace qel {

std::int32_t* CurrentKeyFlags(TRF* run) {
  TLirnPars* pars = run->FPars;
  if (!pars || pars->HistoryTop < 0 ||
      pars->HistoryTop >= static_cast<std::int32_t>(pars->History.size()))
    return nullptr;
  return &pars->History[static_cast<size_t>(pars->HistoryTop)].Flags;
}

void SetKeyFlags(TRF* run, std::int32_t flags) {
  if (std::int32_t* current = CurrentKeyFlags(run)) *current = flags;
}

void OrKeyFlags(TRF* run, std::int32_t bits) {
  if (std::int32_t* current = CurrentKeyFlags(run)) *current |= bits;
}

void ClearKeyFlags(TRF* run, std::int32_t bits) {
  if (std::int32_t* current = CurrentKeyFlags(run)) *current &= ~bits;
}

void DefaultKeyFlags(TRF* run, std::int32_t group, std::int32_t defaults) {
  std::int32_t* current = CurrentKeyFlags(run);
  // With group 0x78 and flags 0x1 no side bit is set, so default 0x78 gives 0x79. With flags 0x9
  // the LEFT bit is already there and nothing is added.
  if (current && (*current & group) == 0) *current |= defaults;
}

// ---- Shared handlers --------------------------------------------------------------

void KeyMarkHotArgs(TRF* run) {
  ParseHotArgs(run);
  SetKeyFlags(run, 0);
  run->FPars->SkipKeyArgs();
}

void KeyMarkAndStore(TRF* run) {
  ParseHotArgs(run);
  OnKeyTotal(run);
  SetKeyFlags(run, 0);
}

void KeyMarkOnly(TRF* run) {
  SetKeyFlags(run, 0);
  run->FPars->SkipKeyArgs();
}

void KeyHotArgsOnly(TRF* run) {
  ParseHotArgs(run);
  run->FPars->SkipKeyArgs();
}

void KeyLayersAllEnd(TRF* run) {
  DefaultKeyFlags(run, FlagLayers, FlagLayers);
  BindHotArgsToKey(run);
}

void KeyLayersBodyEnd(TRF* run) {
  DefaultKeyFlags(run, FlagLayers, FlagBody);
  BindHotArgsToKey(run);
}

void KeyCellFormatEnd(TRF* run) {
  DefaultKeyFlags(run, FlagLayers, FlagTotal | FlagBody);
  DefaultKeyFlags(run, FlagTypes, FlagTypes);
  // Has to follow both defaults, so that the stored arguments can receive the completed flags:
  // after FLOAT alone, 0x10 has become 0x16.
  SetLastPrepArgsFlags(run);
  BindHotArgsToKey(run);
}

void KeyCellSplitEnd(TRF* run) {
  DefaultKeyFlags(run, FlagLayers, FlagLayers);
  // No bind follows, because KeyMarkOnly, the matching key handler, parses no hot references.
  DefaultKeyFlags(run, FlagTypes, FlagTypes);
}

void KeyNullEnd(TRF* run) {
  DefaultKeyFlags(run, FlagNullTypes, FlagNullTypes);
  BindHotArgsToKey(run);
}

void KeyBorderEnd(TRF* run) {
  DefaultKeyFlags(run, FlagLayers, FlagLayers);
  DefaultKeyFlags(run, FlagSides, FlagSides);
  BindHotArgsToKey(run);
}

void RegisterLirnKeyFlags() {
  // Every layer and side parameter of the cell-property keys is one of these
  // rows or a link to them, and dispatch resolves a link to its target.
  RegisterKeyHandlers(parColorHead, &KeySetFlag<FlagHead>, nullptr);
  // These words have no parameters to wait for, so the end slot is passed as null.
  RegisterKeyHandlers(parColorTotal, &KeySetFlag<FlagTotal>, nullptr);
  RegisterKeyHandlers(parColorBody, &KeySetFlag<FlagBody>, nullptr);
  RegisterKeyHandlers(parBorderLeft, &KeySetFlag<FlagLeft>, nullptr);
  RegisterKeyHandlers(parBorderTop, &KeySetFlag<FlagTop>, nullptr);
  RegisterKeyHandlers(parBorderRight, &KeySetFlag<FlagRight>, nullptr);
  RegisterKeyHandlers(parBorderBottom, &KeySetFlag<FlagBottom>, nullptr);
  RegisterKeyHandlers(parCellFormatString, &KeySetFlag<FlagString>, nullptr);
  RegisterKeyHandlers(parCellFormatFloat, &KeySetFlag<FlagFloat>, nullptr);
  RegisterKeyHandlers(parCellFormatInteger, &KeySetFlag<FlagInteger>, nullptr);
  RegisterKeyHandlers(parCellFormatBoolean, &KeySetFlag<FlagBoolean>, nullptr);
  RegisterKeyHandlers(parCellFormatDateTime, &KeySetFlag<FlagDateTime>, nullptr);
}

namespace {
// The initializer runs during static initialization and only hands the function over. If the
// linker leaves this object file out, nothing is registered.
[[maybe_unused]] const bool qelLirnKeyFlagsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeyFlags", &RegisterLirnKeyFlags, nullptr});
}  // namespace

}  // namespace qel
