// What the interpreter's inline operator paths share with the general
// routines of the operators (qelcodew_ops.cpp): how two values relate and the
// general routine of two operands, which the inline paths fall back on.
#pragma once

#include "script/qelcodew.h"

namespace qel::operand {

enum Relation { kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2 };

// How a relates to b as the comparison operators see it; a blank operand
// must convert to the other's type, and what cannot raises.
int Relate(const Variant& a, const Variant& b);

// The general routine of two operands: every type, every error.
void ApplySlow(TOperator op, Variant& result, const Variant& a, const Variant& b);

__attribute__((always_inline)) inline bool Holds(TOperator op, int relation) noexcept {
  switch (op) {
    case TOperator::Equal: return relation == kEqual;
    case TOperator::NotEqual: return relation != kEqual;
    case TOperator::Less: return relation == kLess;
    case TOperator::LessEqual: return relation == kLess || relation == kEqual;
    case TOperator::Greater: return relation == kGreater;
    case TOperator::GreaterEqual: return relation == kGreater || relation == kEqual;
    default: return false;
  }
}

__attribute__((always_inline)) inline bool IsComparison(TOperator op) noexcept {
  return op >= TOperator::Equal && op <= TOperator::GreaterEqual;
}

}  // namespace qel::operand
