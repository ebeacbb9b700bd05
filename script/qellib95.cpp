/*
 * Arithmetic steps that take float cells from the top of a stack and put one float cell back. The
 * two-operand steps share tyBinaryStep::DoIt, which fetches the operands and leaves the formula to
 * the virtual Compute; tySign and tyRound have a DoIt of their own for one operand. DoIt answers 0
 * on success and 1 when an operand is unusable, in which case nothing is dropped or pushed.
 */
#include "script/qellib95.h"

#include <cmath>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/rtl/currency.h"
#include "script/qelroundsum.h"

namespace qel {

namespace {

// The float cell at the index, nil when the cell holds another type.
tyrFloat* FloatOperand(TYA* stack, int index) {
  TYR* cell = stack->Peek(index);
  return cell && cell->InheritsFrom(tyrFloat::StaticClass()) ? static_cast<tyrFloat*>(cell) : nullptr;
}

}  // namespace

// The left operand lies below the right one: with 7 and then 2 pushed, tySub computes 7 - 2 and
// replaces both cells with 5.
Integer tyBinaryStep::DoIt(TYA* stack) {
  tyrFloat* a = FloatOperand(stack, -2);
  tyrFloat* b = FloatOperand(stack, -1);
  long double result = 0;
  if (!a || !b || !Compute(a->Value, b->Value, result)) return 1;
  stack->DropAndPush(Create<tyrFloat>(result), 2);
  return 0;
}

// The base has no formula, so a plain tyBinaryStep always fails.
bool tyBinaryStep::Compute(long double, long double, long double&) { return false; }

bool tyAdd::Compute(long double a, long double b, long double& result) {
  result = a + b;
  return true;
}

bool tySub::Compute(long double a, long double b, long double& result) {
  result = a - b;
  return true;
}

bool tyMul::Compute(long double a, long double b, long double& result) {
  result = a * b;
  return true;
}

bool tyDiv::Compute(long double a, long double b, long double& result) {
  // Refusing a zero divisor makes DoIt answer 1 with both operands still in place, where the
  // division would give an infinity or a NaN.
  if (b == 0) return false;
  result = a / b;
  return true;
}

bool tyMin::Compute(long double a, long double b, long double& result) {
  // If either operand is NaN the first one is the result, as in tyMax, where a comparison with NaN
  // is false.
  result = (a <= b || std::isnan(a) || std::isnan(b)) ? a : b;
  return true;
}

bool tyMax::Compute(long double a, long double b, long double& result) {
  result = a < b ? b : a;
  return true;
}

Integer tySign::DoIt(TYA* stack) {
  tyrFloat* operand = FloatOperand(stack, -1);
  if (!operand) return 1;
  // A zero is already its own sign, so its cell stays.
  if (operand->Value == 0) return 0;
  stack->DropAndPush(Create<tyrFloat>(operand->Value > 0 ? 1.0L : -1.0L), 1);
  return 0;
}

// RoundSum is called directly: the script root's dispatch object answers no
// name, so a call of the script function by its name could not succeed.
Integer tyRound::DoIt(TYA* stack) {
  tyrFloat* operand = FloatOperand(stack, -1);
  if (!operand) return 1;
  // The operand passes through double and Currency, so finer digits are lost before the rounding
  // starts.
  const Currency rounded = RoundSum(Currency::FromDouble(static_cast<double>(operand->Value)),
                                    Currency::FromDouble(Limit), Mode);
  stack->DropAndPush(Create<tyrFloat>(static_cast<long double>(rounded.ToDouble())), 1);
  return 0;
}

QEL_RTTI(tyBinaryStep) {}
QEL_RTTI(tyAdd) {}
QEL_RTTI(tySub) {}
QEL_RTTI(tyMul) {}
QEL_RTTI(tyDiv) {}
QEL_RTTI(tyMin) {}
QEL_RTTI(tyMax) {}
QEL_RTTI(tySign) {}
QEL_RTTI(tyRound) {
  c.Property("Limit", &tyRound::Limit, &tyRound::Limit);
  c.Property("Mode", &tyRound::Mode, &tyRound::Mode).Default(0);
}

// tyBinaryStep is left out of the list, being only the base of the steps.
void RegisterArithmeticSteps() {
  const std::initializer_list<TClass> steps = {
      tyRound::StaticClass(), tyDiv::StaticClass(), tyMul::StaticClass(), tyAdd::StaticClass(),
      tySub::StaticClass(),   tyMin::StaticClass(), tyMax::StaticClass(), tySign::StaticClass()};
  RegisterClasses(steps);
  RegisterScriptClasses(steps);
}

namespace {

void InitializeQellib95() { RegisterArithmeticSteps(); }

[[maybe_unused]] const bool qellib95Registered =
    RegisterUnit({UnitRank::stepClasses, "qellib95", &InitializeQellib95, nullptr});

}  // namespace

}  // namespace qel
