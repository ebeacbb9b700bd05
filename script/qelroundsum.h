// Money rounding: a sum rounded to a step by one of four rules, computed
// exactly on currency values (ten-thousandths).
//
// A positive step rounds to a multiple of the step (100: to hundreds); a
// negative step -n to a multiple of 1/n (-100: to hundredths, -1: to whole
// units); a step of 0 leaves the sum alone. The rule works on the absolute
// value and puts the sign back, so "up" means away from zero:
//   1 half up, 2 truncate, 3 up on any remainder, 4 up only above one half.
#pragma once

#include "platform/rtl/currency.h"
#include "platform/rtl/systypes.h"

namespace qel {

Currency RoundSumHalfUp(Currency sum, Currency step);
Currency RoundSumTruncate(Currency sum, Currency step);
Currency RoundSumUp(Currency sum, Currency step);
Currency RoundSumAboveHalf(Currency sum, Currency step);
// By the mode 1 to 4; any other mode answers the sum unchanged.
Currency RoundSum(Currency sum, Currency step, Integer mode);

// "ROUNDSUM1" to "ROUNDSUM4" (sum, step) and "ROUNDSUM" (sum, step, mode),
// answering currency Variants.
void RegisterRoundSumBindings();

}  // namespace qel
