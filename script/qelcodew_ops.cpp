// The general routines of the operators, for what the interpreter's inline
// paths leave to the Variant library, and the operators' names.
#include "script/qelcodew_ops.h"

#include "core/qellib.h"

namespace qel {

namespace {

bool IsBlank(const Variant& v) noexcept {
  TVarType t = v.VarType();
  return t == varEmpty || t == varNull;
}

// A blank operand of a comparison must convert to the other's type (the copy
// is dropped); what cannot convert raises the Variant conversion error.
// Unlike the library's CheckBlankCast, two blanks pass and an interface
// holding nil is not blank.
void CheckBlankComparand(const Variant& a, const Variant& b) {
  if (IsBlank(a)) {
    if (!IsBlank(b)) (void)VarAsType(a, b.VarType());
  } else if (IsBlank(b)) {
    (void)VarAsType(b, a.VarType());
  }
}

// Number and boolean types compare as floating point.
bool ComparesAsNumber(const Variant& v) noexcept {
  TVarType t = v.VarType();
  if (t & varArray) return false;
  if (t & varByRef) t = v.BaseType();
  return (t >= varSmallint && t <= varCurrency) || t == varBoolean ||
         (t >= varShortInt && t <= varInt64);
}

bool EqualsZero(const Variant& v) {
  if (v.VarType() == varInteger) return v.RawInteger() == 0;
  if (v.VarType() == varDouble) return v.RawDouble() == 0;
  return VarEquals(v, Variant(0));
}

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
  if (ComparesAsNumber(a) || ComparesAsNumber(b))
    return CompareFloat(a.AsDouble(), b.AsDouble());
  switch (VarCompareValue(a, b)) {
    case VarRelation::LessThan: return kLess;
    case VarRelation::Equal: return kEqual;
    case VarRelation::GreaterThan: return kGreater;
    default: return kUnordered;
  }
}

void ApplySlow(TOperator op, Variant& result, const Variant& a, const Variant& b) {
  switch (op) {
    case TOperator::Add: result = VarBinaryOp(a, b, VarOp::Add); return;
    case TOperator::Divide:
    case TOperator::IntDivide:
      if (EqualsZero(b)) result = a;
      else result = VarBinaryOp(a, b, ArithmeticOf(op));
      return;
    case TOperator::Equal: case TOperator::NotEqual: case TOperator::Less:
    case TOperator::LessEqual: case TOperator::Greater: case TOperator::GreaterEqual:
      result = Variant(Holds(op, Relate(a, b)));
      return;
    case TOperator::Not: case TOperator::Negate: case TOperator::Inc: case TOperator::Dec:
      ApplyUnaryOperator(op, result, a);
      return;
    default: result = VarBinaryOp(a, b, ArithmeticOf(op)); return;
  }
}

}  // namespace operand

bool IsUnaryOperator(TOperator op) noexcept {
  return op >= TOperator::Not;
}

const char* OperatorName(TOperator op) noexcept {
  static const char* const names[] = {
      "OpAdd", "OpSubtract", "OpMultiply", "OpDivide", "OpIntDivide", "OpModulus",
      "OpShiftLeft", "OpShiftRight", "OpAnd", "OpOr", "OpXor", "OpEqual", "OpNotEqual",
      "OpLess", "OpLessEqual", "OpGreater", "OpGreaterEqual", "OpNot", "OpNegate", "OpInc",
      "OpDec"};
  return names[static_cast<int>(op)];
}

}  // namespace qel
