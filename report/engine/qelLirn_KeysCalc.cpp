#include "report/engine/qelLirn_KeysCalc.h"

#include "core/qelunits.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

TFieldType FieldTypeByName(TRF* run, const std::string& word) {
  const std::string upper = UpperStr(word);
  if (upper == "DATE") return ftDateTime;
  if (upper == "FLOAT") return ftFloat;
  if (upper == "INTEGER") return ftInteger;
  if (upper == "BOOLEAN") return ftBoolean;
  if (upper == "STRING") return ftString;
  LirnError(run, recBadFieldType, {Variant(word)}, true);
  return ftFloat;
}

void RegisterLirnCalcKeys() {}

namespace {
[[maybe_unused]] const bool qelLirnKeysCalcRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysCalc", &RegisterLirnCalcKeys, nullptr});
}  // namespace

}  // namespace qel
