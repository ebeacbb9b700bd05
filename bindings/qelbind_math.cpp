// Scripts' numeric functions of the run-time library: absolute value,
// logarithms, exponent, fractional and integer parts, ceiling. The
// floating-point errors are the library's own exceptions.
#include <limits>

#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtlmath.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// Both answers are 32-bit integers; one the type cannot hold is refused
// rather than cut.
Integer CheckedInteger(Int64 value) {
  if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
    throw ERangeError("Range check error");
  return static_cast<Integer>(value);
}

void AbsFunc(Variant& Result, TObject*, Args A) {
  const Int64 value = ArgInt(A, 0);
  SetResult(Result, IntVar(CheckedInteger(value < 0 ? -value : value)));
}
// The logarithms and the exponent of a NaN or an infinity are refused as
// every other invalid argument is, instead of answering one.
double FiniteArg(Args A) {
  const double value = ArgFloat(A, 0);
  if (IsNan(value) || IsInfinite(value)) throw EInvalidOp("Invalid floating point operation");
  return value;
}

void LnFunc(Variant& Result, TObject*, Args A) { Result = FloatVar(Ln(FiniteArg(A))); }
void ExpFunc(Variant& Result, TObject*, Args A) { Result = FloatVar(Exp(FiniteArg(A))); }
void LnXP1Func(Variant& Result, TObject*, Args A) { Result = FloatVar(LnXP1(FiniteArg(A))); }
void FracFunc(Variant& Result, TObject*, Args A) { Result = FloatVar(Frac(ArgFloat(A, 0))); }
void IntFunc(Variant& Result, TObject*, Args A) { Result = FloatVar(Int(ArgFloat(A, 0))); }
void CeilFunc(Variant& Result, TObject*, Args A) {
  Result = IntVar(CheckedInteger(Ceil(ArgFloat(A, 0))));
}

}  // namespace

void RegisterMathBindings() {
  RegisterScriptFunc("Abs", &AbsFunc, {pkValue});
  RegisterScriptFunc("Ln", &LnFunc, {pkValue});
  RegisterScriptFunc("Exp", &ExpFunc, {pkValue});
  RegisterScriptFunc("LnXP1", &LnXP1Func, {pkValue});
  RegisterScriptFunc("Frac", &FracFunc, {pkValue});
  RegisterScriptFunc("Int", &IntFunc, {pkValue});
  RegisterScriptFunc("Ceil", &CeilFunc, {pkValue});
}

}  // namespace qel
