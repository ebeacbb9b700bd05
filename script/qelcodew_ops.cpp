// The general routines of the operators, for what the interpreter's inline
// paths leave to the Variant library; the operator routines the code calls
// by name (ApplyOperator, OpAdd ...); and the operators' names.
#include "script/qelcodew_ops.h"

#include <climits>
#include <string>
#include <utility>

#include "core/qellib.h"
#include "script/qelcodew_inline.h"

namespace qel {

namespace {

// The whole type code is compared, so a value carrying the array or by-reference flag is not
// blank, whatever it refers to.
bool IsBlank(const Variant& v) noexcept {
  TVarType t = v.VarType();
  return t == varEmpty || t == varNull;
}

// A blank operand of a comparison must convert to the other's type (the copy
// is dropped); what cannot convert raises the Variant conversion error.
// Unlike the library's CheckBlankCast, two blanks pass and an interface
// holding nil is not blank.
void CheckBlankComparand(const Variant& a, const Variant& b) {
  // Only the blank side is converted, towards the type of the other; the call is made for the
  // error it may raise, not for its value.
  if (IsBlank(a)) {
    if (!IsBlank(b)) (void)VarAsType(a, b.VarType());
  } else if (IsBlank(b)) {
    (void)VarAsType(b, a.VarType());
  }
}

// Number and boolean types compare as floating point.
bool ComparesAsNumber(const Variant& v) noexcept {
  TVarType t = v.VarType();
  // Tested before the reference is resolved, so a reference to an array is turned away as well.
  if (t & varArray) return false;
  if (t & varByRef) t = v.BaseType();
  // Two ranges with a gap between them: dates and texts lie in the gap and do not count as
  // numbers, and varBoolean, which lies there too, is named by itself.
  return (t >= varSmallint && t <= varCurrency) || t == varBoolean ||
         (t >= varShortInt && t <= varInt64);
}

bool EqualsZero(const Variant& v) {
  // The two common types are read raw, without building a Variant to compare with; a double of
  // -0.0 counts as zero here and a NaN does not.
  if (v.VarType() == varInteger) return v.RawInteger() == 0;
  if (v.VarType() == varDouble) return v.RawDouble() == 0;
  return VarEquals(v, Variant(0));
}

// Add doubles as the default, so a comparison or a unary operator would come out as an addition.
// ApplySlow handles those in cases of their own before it asks here.
VarOp ArithmeticOf(TOperator op) noexcept {
  switch (op) {
    case TOperator::Subtract: return VarOp::Subtract;
    case TOperator::Multiply: return VarOp::Multiply;
    case TOperator::Divide: return VarOp::Divide;
    case TOperator::IntDivide: return VarOp::IntDivide;
    case TOperator::Modulus: return VarOp::Modulus;
    case TOperator::ShiftLeft: return VarOp::ShiftLeft;
    case TOperator::ShiftRight: return VarOp::ShiftRight;
    case TOperator::And: return VarOp::And;
    case TOperator::Or: return VarOp::Or;
    case TOperator::Xor: return VarOp::Xor;
    default: return VarOp::Add;
  }
}

}  // namespace

namespace operand {

int Relate(const Variant& a, const Variant& b) {
  CheckBlankComparand(a, b);
  // One numeric side is enough: a text against an integer is compared through AsDouble on both,
  // not as text. The blank check has to come first, so that a blank that cannot convert raises
  // instead of being compared.
  if (ComparesAsNumber(a) || ComparesAsNumber(b))
    return CompareFloat(a.AsDouble(), b.AsDouble());
  switch (VarCompareValue(a, b)) {
    case VarRelation::LessThan: return kLess;
    case VarRelation::Equal: return kEqual;
    case VarRelation::GreaterThan: return kGreater;
    // Values with no order give 2, and Holds then looks at bit 3, which is set for NotEqual alone
    // (0b1101): "<>" is true and the other five comparisons are false.
    default: return kUnordered;
  }
}

bool CompareOthers(TOperator op, const Variant& a, const Variant& b) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  // Two numbers or two strings cannot include a blank, so both short ways skip the check that
  // Relate makes.
  if (IsNumber(ta) && IsNumber(tb)) return Holds(op, CompareFloat(FloatOf(a), FloatOf(b)));
  if (ta == varString && tb == varString) return Holds(op, TextRelation(a, b));
  return Holds(op, Relate(a, b));
}

void ApplySlow(TOperator op, Variant& result, const Variant& a, const Variant& b) {
  switch (op) {
    case TOperator::Add: result = VarBinaryOp(a, b, VarOp::Add); return;
    case TOperator::Divide:
    case TOperator::IntDivide:
      // Division by zero raises nothing here: the dividend is the result, so 7 / 0 gives 7.
      // Modulus is not among these cases and hands its zero divisor to VarBinaryOp.
      if (EqualsZero(b)) result = a;
      else result = VarBinaryOp(a, b, ArithmeticOf(op));
      return;
    case TOperator::Equal: case TOperator::NotEqual: case TOperator::Less:
    case TOperator::LessEqual: case TOperator::Greater: case TOperator::GreaterEqual:
      result = Variant(Holds(op, Relate(a, b)));
      return;
    // The second operand is ignored for these four.
    case TOperator::Not: case TOperator::Negate: case TOperator::Inc: case TOperator::Dec:
      ApplyUnaryOperator(op, result, a);
      return;
    default: result = VarBinaryOp(a, b, ArithmeticOf(op)); return;
  }
}

void ApplyTwoSlow(TOperator op, Variant& out, const Variant& a, const Variant& b) {
  // The operator works on a local, so out may be the same Variant as a or b, and it keeps its old
  // value if the operator throws.
  Variant result;
  ApplySlow(op, result, a, b);
  out = std::move(result);
}

void ApplyTwoOthers(TOperator op, Variant& out, const Variant& a, const Variant& b) {
  // A false from ApplyInline must mean that out is untouched, since the slow routine starts again
  // from the same operands.
  if (!ApplyInline(op, out, a, b)) ApplyTwoSlow(op, out, a, b);
}

}  // namespace operand

void ApplyOperator(TOperator op, Variant& result, const Variant& a, const Variant& b) {
  operand::ApplyTwo(op, result, a, b);
}

namespace {

// What ApplyUnaryOperator's own paths leave, by the Variant library.
__attribute__((noinline)) void ApplyUnaryByLibrary(TOperator op, Variant& result,
                                                   const Variant& a) {
  // Moved into result only at the end, so a throw leaves result as it was, even where it is also
  // the operand.
  Variant r;
  switch (op) {
    case TOperator::Not: r = VarNot(a); break;
    case TOperator::Negate: r = VarNegate(a); break;
    // An integer at INT32_MAX also arrives here, its step up left to the library's addition.
    case TOperator::Inc: r = VarBinaryOp(a, Variant(1), VarOp::Add); break;
    case TOperator::Dec: r = VarBinaryOp(a, Variant(1), VarOp::Subtract); break;
    default: throw EInvalidOperation(std::string(OperatorName(op)) + " takes two operands");
  }
  result = std::move(r);
}

}  // namespace

// Integers and the not of a boolean without a frame of its own; the rest
// by the library, out of line.
void ApplyUnaryOperator(TOperator op, Variant& result, const Variant& a) {
  if (a.VarType() == varInteger) {
    // Copied out before Put writes, as result may be a itself.
    std::int32_t x = a.RawInteger();
    switch (op) {
      case TOperator::Inc:
        // Signed overflow is undefined in C++, so the limit is tested before adding; at the limit
        // the break leads on to the library call at the bottom.
        if (x != INT32_MAX) { Put(result, x + 1); return; }
        break;
      case TOperator::Dec:
        if (x != INT32_MIN) { Put(result, x - 1); return; }
        break;
      case TOperator::Negate:
        // -INT32_MIN would be 2147483648, one more than 32 bits can hold.
        if (x != INT32_MIN) { Put(result, -x); return; }
        break;
      // On an integer this flips the bits, so 5 gives -6; every value fits, and no limit needs
      // testing.
      case TOperator::Not: Put(result, ~x); return;
      default: break;
    }
  }
  // A boolean is negated logically, not bit by bit; its other operators go to the library.
  if (a.VarType() == varBoolean && op == TOperator::Not) {
    Put(result, !a.RawBoolean());
    return;
  }
  ApplyUnaryByLibrary(op, result, a);
}

// From here to OpGreaterEqual each routine only fixes the operator and shares ApplyTwo, so a
// change in semantics belongs there or in ApplySlow.
void OpAdd(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Add, r, a, b); }
void OpSubtract(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Subtract, r, a, b); }
void OpMultiply(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Multiply, r, a, b); }
void OpDivide(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Divide, r, a, b); }
void OpIntDivide(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::IntDivide, r, a, b); }
void OpModulus(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Modulus, r, a, b); }
void OpShiftLeft(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::ShiftLeft, r, a, b); }
void OpShiftRight(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::ShiftRight, r, a, b); }
void OpAnd(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::And, r, a, b); }
void OpOr(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Or, r, a, b); }
void OpXor(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Xor, r, a, b); }
void OpEqual(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Equal, r, a, b); }
void OpNotEqual(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::NotEqual, r, a, b); }
void OpLess(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Less, r, a, b); }
void OpLessEqual(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::LessEqual, r, a, b); }
void OpGreater(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::Greater, r, a, b); }
void OpGreaterEqual(Variant& r, const Variant& a, const Variant& b) { operand::ApplyTwo(TOperator::GreaterEqual, r, a, b); }
// The one-operand routines skip ApplyTwo and go straight to ApplyUnaryOperator.
void OpNot(Variant& r, const Variant& a) { ApplyUnaryOperator(TOperator::Not, r, a); }
void OpNegate(Variant& r, const Variant& a) { ApplyUnaryOperator(TOperator::Negate, r, a); }
void OpInc(Variant& r, const Variant& a) { ApplyUnaryOperator(TOperator::Inc, r, a); }
void OpDec(Variant& r, const Variant& a) { ApplyUnaryOperator(TOperator::Dec, r, a); }

bool IsUnaryOperator(TOperator op) noexcept {
  // Rests on Not, Negate, Inc and Dec being the last members of TOperator; a two-operand operator
  // added after them would be taken for unary.
  return op >= TOperator::Not;
}

const char* OperatorName(TOperator op) noexcept {
  // Indexed by the enum's value, so the order must follow TOperator exactly: Equal is 11 and finds
  // "OpEqual". A new operator needs its name here at the same place, as it needs its entry in
  // kHoldsOn.
  static const char* const names[] = {
      "OpAdd", "OpSubtract", "OpMultiply", "OpDivide", "OpIntDivide", "OpModulus",
      "OpShiftLeft", "OpShiftRight", "OpAnd", "OpOr", "OpXor", "OpEqual", "OpNotEqual",
      "OpLess", "OpLessEqual", "OpGreater", "OpGreaterEqual", "OpNot", "OpNegate", "OpInc",
      "OpDec"};
  return names[static_cast<int>(op)];
}

}  // namespace qel
