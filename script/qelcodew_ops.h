// What the interpreter's inline operator paths share with the general
// routines of the operators (qelcodew_ops.cpp): how two values relate and the
// general routine of two operands, which the inline paths fall back on.
#pragma once

#include <cstdint>

#include "script/qelcodew.h"

namespace qel::operand {

enum Relation { kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2 };

// How a relates to b as the comparison operators see it; a blank operand
// must convert to the other's type, and what cannot raises.
int Relate(const Variant& a, const Variant& b);

// The general routine of two operands: every type, every error.
void ApplySlow(TOperator op, Variant& result, const Variant& a, const Variant& b);

// Which relations make each operator hold, bit relation + 1 (unordered
// holds for "<>" alone); none for an operator that compares nothing. A look-up
// and a shift instead of a jump through a table of cases.
__attribute__((visibility("hidden"))) inline constexpr std::uint8_t kHoldsOn[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Add ... Xor
    0b0010,                           // Equal
    0b1101,                           // NotEqual
    0b0001,                           // Less
    0b0011,                           // LessEqual
    0b0100,                           // Greater
    0b0110,                           // GreaterEqual
    0, 0, 0, 0,                       // Not, Negate, Inc, Dec
};
static_assert(sizeof kHoldsOn == static_cast<int>(TOperator::Dec) + 1);

__attribute__((always_inline)) inline bool Holds(TOperator op, int relation) noexcept {
  return (kHoldsOn[static_cast<int>(op)] >> (relation + 1)) & 1;
}

// How two 32-bit integers relate.
__attribute__((always_inline)) inline int IntegerRelation(std::int32_t x, std::int32_t y) noexcept {
  return x < y ? kLess : (x > y ? kGreater : kEqual);
}

// How two integers relate, one of them held in 64 bits (what Length, Pos
// and the other counting routines answer, and object references), as the
// comparison of numbers gives it: as floats, within the tolerance. Where
// both are exact as floats (below 2 to the 53rd in magnitude) two different
// integers lie a whole unit apart, and the integers' own order is that
// answer, without the conversions; false for larger ones, which the floats
// decide.
__attribute__((always_inline)) inline bool WideIntegerRelation(std::int64_t x, std::int64_t y,
                                                               int& relation) noexcept {
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  if (x <= -kExact || x >= kExact || y <= -kExact || y >= kExact) return false;
  relation = x < y ? kLess : (x > y ? kGreater : kEqual);
  return true;
}

__attribute__((always_inline)) inline bool IsComparison(TOperator op) noexcept {
  return op >= TOperator::Equal && op <= TOperator::GreaterEqual;
}

}  // namespace qel::operand
