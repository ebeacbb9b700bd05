/*
 * Rounds currency sums to a step or to a fraction of a unit, and offers the same rounding to
 * scripts. The public functions differ in the rule they hand to RoundBy, which works on the
 * absolute raw value in 128-bit integers, so no floating-point error enters. The result is
 * range-checked on its way back to 64 bits. The script handlers go through the same public
 * functions.
 */
#include "script/qelroundsum.h"

#include <cstdint>
#include <limits>
#include <span>

#include "core/qelcls.h"

namespace qel {

namespace {

using Int128 = __int128;

enum class Rule { HalfUp, Truncate, Up, AboveHalf };

constexpr Int128 kScale = Currency::Scale;

// Whether the rule keeps the whole part w of a quotient whose fraction is
// remainder / divisor (0 <= remainder < divisor).
bool KeepsWhole(Rule rule, Int128 remainder, Int128 divisor) {
  switch (rule) {
    // An exact half fails this strict test and goes up, while AboveHalf keeps it. With divisor
    // 1000000, remainder 500000 moves up here and stays under AboveHalf.
    case Rule::HalfUp: return 2 * remainder < divisor;
    case Rule::Truncate: return true;
    case Rule::Up: return remainder == 0;
    case Rule::AboveHalf: return 2 * remainder <= divisor;
  }
  return true;
}

Currency FromRaw128(Int128 raw) {
  // Rounding up can pass the 64-bit range even when the sum fits, so the check comes before the
  // narrowing cast.
  if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
    detail::RaiseCurrencyOverflow();
  return Currency::FromRaw(static_cast<std::int64_t>(raw));
}

// numerator / denominator rounded to the nearest integer, halves to even
// (both positive).
Int128 DivideRounded(Int128 numerator, Int128 denominator) {
  Int128 quotient = numerator / denominator;
  const Int128 twice = 2 * (numerator % denominator);
  // 5 / 2 is a tie with the even quotient 2 and stays 2; 7 / 2 is a tie with the odd quotient 3
  // and becomes 4.
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
  return quotient;
}

Currency RoundBy(Rule rule, Currency sum, Currency step) {
  if (step.Raw == 0) return sum;
  const Int128 sign = sum.Raw < 0 ? -1 : 1;
  // Widened before the sign is applied, because the lowest 64-bit value has no positive
  // counterpart in 64 bits.
  const Int128 amount = sign * static_cast<Int128>(sum.Raw);
  if (step.Raw > 0) {
    // Multiples of the step: w = amount / step.
    const Int128 divisor = step.Raw;
    Int128 whole = amount / divisor;
    // 1250 to step 100 is 12500000 / 1000000: whole 12, remainder 500000. HalfUp makes it 13, so
    // 1300; Truncate and AboveHalf answer 1200.
    if (!KeepsWhole(rule, amount % divisor, divisor)) ++whole;
    return FromRaw128(sign * divisor * whole);
  }
  // Multiples of 1/n for the step -n: w = amount * n, both in ten-thousandths.
  const Int128 n = -static_cast<Int128>(step.Raw);
  const Int128 scaled = amount * n;
  const Int128 unit = kScale * kScale;
  Int128 whole = scaled / unit;
  // 1.235 with step -100: 12350 * 1000000 over 100000000 gives 123, remainder 50000000. HalfUp
  // makes 124, and the division by n below brings back 12400, which is 1.24.
  if (!KeepsWhole(rule, scaled % unit, unit)) ++whole;
  // w / n, in ten-thousandths, rounded to them.
  return FromRaw128(sign * DivideRounded(whole * unit, n));
}

template <Currency (*Round)(Currency, Currency)>
void RoundSumFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Round(HandlerArg(Args, 0).AsCurrency(), HandlerArg(Args, 1).AsCurrency()));
}

void RoundSumModeFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(RoundSum(HandlerArg(Args, 0).AsCurrency(), HandlerArg(Args, 1).AsCurrency(),
                            HandlerArg(Args, 2).AsInteger()));
}

}  // namespace

Currency RoundSumHalfUp(Currency sum, Currency step) { return RoundBy(Rule::HalfUp, sum, step); }
Currency RoundSumTruncate(Currency sum, Currency step) { return RoundBy(Rule::Truncate, sum, step); }
Currency RoundSumUp(Currency sum, Currency step) { return RoundBy(Rule::Up, sum, step); }
Currency RoundSumAboveHalf(Currency sum, Currency step) {
  return RoundBy(Rule::AboveHalf, sum, step);
}

Currency RoundSum(Currency sum, Currency step, Integer mode) {
  switch (mode) {
    case 1: return RoundSumHalfUp(sum, step);
    case 2: return RoundSumTruncate(sum, step);
    case 3: return RoundSumUp(sum, step);
    case 4: return RoundSumAboveHalf(sum, step);
    default: return sum;
  }
}

void RegisterRoundSumBindings() {
  RegisterScriptFunc("ROUNDSUM1", &RoundSumFunc<&RoundSumHalfUp>, {pkValue, pkValue});
  RegisterScriptFunc("ROUNDSUM2", &RoundSumFunc<&RoundSumTruncate>, {pkValue, pkValue});
  RegisterScriptFunc("ROUNDSUM3", &RoundSumFunc<&RoundSumUp>, {pkValue, pkValue});
  RegisterScriptFunc("ROUNDSUM4", &RoundSumFunc<&RoundSumAboveHalf>, {pkValue, pkValue});
  RegisterScriptFunc("ROUNDSUM", &RoundSumModeFunc, {pkValue, pkValue, pkValue});
}

}  // namespace qel
