// The interpreter's inline operator paths: pairs of numbers and texts take
// them without a call, and everything else goes to the general routine
// (qelcodew_ops.h). The interpreter's loop and the exported operator routines
// both run them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/qellib.h"
#include "script/qelcodef.h"
#include "script/qelcodew_ops.h"

namespace qel::operand {

// ---- The inline paths -----------------------------------------------------------------
//
// Pairs of 32-bit integers, 64-bit integers and floats, and any mix of them,
// take these paths without a call. Each gives exactly what the general
// routine gives for its operands, and answers false, having changed
// nothing, where only the general routine can decide: an overflow that goes
// on in a wider type, a division by zero, a result that is no finite float,
// an operator that rounds floats.

__attribute__((always_inline)) inline bool IsInteger(TVarType t) noexcept {
  return t == varInteger || t == varInt64;
}
__attribute__((always_inline)) inline bool IsNumber(TVarType t) noexcept {
  return IsInteger(t) || t == varDouble;
}

// An integer operand (varInteger or varInt64) widened to 64 bits.
__attribute__((always_inline)) inline std::int64_t WideOf(const Variant& v) noexcept {
  return v.VarType() == varInteger ? v.RawInteger() : v.RawInt64();
}

// A number operand as the general routine converts it to a float.
__attribute__((always_inline)) inline double FloatOf(const Variant& v) noexcept {
  switch (v.VarType()) {
    case varInteger: return v.RawInteger();
    case varInt64: return static_cast<double>(v.RawInt64());
    default: return v.RawDouble();
  }
}

// Numbers and booleans compare as floats, within the tolerance.
__attribute__((always_inline)) inline bool PutComparison(TOperator op, double a, double b,
                                                         Variant& out) {
  Put(out, Holds(op, CompareFloat(a, b)));
  return true;
}

// A result of two 32-bit integers, made in 64 bits (where it always fits):
// a 32-bit integer when it fits there, else a 64-bit one.
__attribute__((always_inline)) inline void PutNarrowed(Variant& out, std::int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) Put(out, static_cast<std::int32_t>(value));
  else Put(out, value);
}

// Two 32-bit integers. div and mod go through 64 bits as the general
// routine does them.
__attribute__((always_inline)) inline bool IntegerPair(TOperator op, std::int32_t a,
                                                       std::int32_t b, Variant& out) {
  const std::int64_t x = a;
  const std::int64_t y = b;
  switch (op) {
    case TOperator::Add: PutNarrowed(out, x + y); return true;
    case TOperator::Subtract: PutNarrowed(out, x - y); return true;
    case TOperator::Multiply: PutNarrowed(out, x * y); return true;
    case TOperator::Divide:
      // "/" by zero gives the left operand.
      if (b == 0) Put(out, a);
      else Put(out, static_cast<double>(a) / b);
      return true;
    case TOperator::IntDivide:
      if (b == 0) Put(out, a);
      else Put(out, static_cast<std::int32_t>(x / y));
      return true;
    case TOperator::Modulus:
      if (b == 0) return false;  // raises
      Put(out, static_cast<std::int32_t>(x % y));
      return true;
    case TOperator::ShiftLeft:
      Put(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (b & 31)));
      return true;
    case TOperator::ShiftRight:
      Put(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(a) >> (b & 31)));
      return true;
    case TOperator::And: Put(out, a & b); return true;
    case TOperator::Or: Put(out, a | b); return true;
    case TOperator::Xor: Put(out, a ^ b); return true;
    case TOperator::Equal: Put(out, a == b); return true;
    case TOperator::NotEqual: Put(out, a != b); return true;
    case TOperator::Less: Put(out, a < b); return true;
    case TOperator::LessEqual: Put(out, a <= b); return true;
    case TOperator::Greater: Put(out, a > b); return true;
    case TOperator::GreaterEqual: Put(out, a >= b); return true;
    default: return false;
  }
}

// Two integers of which one at least has 64 bits: the result stays a 64-bit
// integer; a sum, difference or product past 64 bits goes on as a float.
__attribute__((always_inline)) inline bool Int64Pair(TOperator op, std::int64_t a, std::int64_t b,
                                                     Variant& out) {
  std::int64_t r;
  switch (op) {
    case TOperator::Add:
      if (__builtin_add_overflow(a, b, &r)) return false;
      Put(out, r);
      return true;
    case TOperator::Subtract:
      if (__builtin_sub_overflow(a, b, &r)) return false;
      Put(out, r);
      return true;
    case TOperator::Multiply:
      if (__builtin_mul_overflow(a, b, &r)) return false;
      Put(out, r);
      return true;
    case TOperator::Divide:
      if (b == 0) return false;  // the left operand, in its own type
      Put(out, static_cast<double>(a) / static_cast<double>(b));
      return true;
    case TOperator::IntDivide:
    case TOperator::Modulus:
      // Zero and the one quotient that does not fit are the general routine's.
      if (b == 0 || (b == -1 && a == INT64_MIN)) return false;
      Put(out, op == TOperator::IntDivide ? a / b : a % b);
      return true;
    case TOperator::ShiftLeft:
      Put(out, static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (b & 63)));
      return true;
    case TOperator::ShiftRight:
      Put(out, static_cast<std::int64_t>(static_cast<std::uint64_t>(a) >> (b & 63)));
      return true;
    case TOperator::And: Put(out, a & b); return true;
    case TOperator::Or: Put(out, a | b); return true;
    case TOperator::Xor: Put(out, a ^ b); return true;
    default:
      if (!IsComparison(op)) return false;
      if (int relation; WideIntegerRelation(a, b, relation)) {
        Put(out, Holds(op, relation));
        return true;
      }
      return PutComparison(op, static_cast<double>(a), static_cast<double>(b), out);
  }
}

// Two numbers of which one at least is a float: float arithmetic, where the
// result is finite (the general routine tells an overflow from an infinity
// the operands carried).
__attribute__((always_inline)) inline bool FloatPair(TOperator op, double a, double b,
                                                     Variant& out) {
  double r;
  switch (op) {
    case TOperator::Add: r = a + b; break;
    case TOperator::Subtract: r = a - b; break;
    case TOperator::Multiply: r = a * b; break;
    case TOperator::Divide:
      if (b == 0) return false;  // the left operand, in its own type
      r = a / b;
      break;
    default:
      if (IsComparison(op)) return PutComparison(op, a, b, out);
      return false;  // div, mod, shifts and logic round the floats first
  }
  if (!__builtin_isfinite(r)) return false;
  Put(out, r);
  return true;
}

// a op b for the four arithmetic operators on floats, as FloatPair makes
// it; false where FloatPair leaves it to the general routine.
__attribute__((always_inline)) inline bool FloatArithmetic(TOperator op, double a, double b,
                                                           double& r) noexcept {
  switch (op) {
    case TOperator::Add: r = a + b; break;
    case TOperator::Subtract: r = a - b; break;
    case TOperator::Multiply: r = a * b; break;
    case TOperator::Divide:
      if (b == 0) return false;
      r = a / b;
      break;
    default: return false;
  }
  return __builtin_isfinite(r);
}

// x := x op2 (a op b), where a op b is float arithmetic (one operand a
// float at least) and x a number: both steps in registers and x written
// once, which is what the two steps give through a float on the stack.
// False, and nothing changed, where they must go their own ways.
__attribute__((always_inline)) inline bool AccumulateFloat(TOperator op, const Variant& a,
                                                           const Variant& b, TOperator op2,
                                                           Variant& x) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (!IsNumber(ta) || !IsNumber(tb) || !IsNumber(x.VarType())) return false;
  if (ta != varDouble && tb != varDouble) return false;
  double e, r;
  if (!FloatArithmetic(op, FloatOf(a), FloatOf(b), e)) return false;
  if (!FloatArithmetic(op2, FloatOf(x), e, r)) return false;
  Put(x, r);
  return true;
}

// An integer operand: its value, and whether it is held as a 64-bit integer.
__attribute__((always_inline)) inline bool IntegerOf(const Variant& v, std::int64_t& value,
                                                     bool& wide) noexcept {
  switch (v.VarType()) {
    case varInteger: value = v.RawInteger(); wide = false; return true;
    case varInt64: value = v.RawInt64(); wide = true; return true;
    default: return false;
  }
}

// x op y for integers where the result is an integer, as IntegerPair (two
// 32-bit integers) or Int64Pair (one 64-bit at least) makes it: the value,
// and whether it is held as a 64-bit integer. False where those give
// something else or leave it to the general routine.
__attribute__((always_inline)) inline bool IntegerArithmetic(TOperator op, std::int64_t x,
                                                             std::int64_t y, bool anyWide,
                                                             std::int64_t& r,
                                                             bool& wide) noexcept {
  if (!anyWide) {
    switch (op) {
      case TOperator::Add: r = x + y; break;
      case TOperator::Subtract: r = x - y; break;
      case TOperator::Multiply: r = x * y; break;
      case TOperator::IntDivide:
        r = y == 0 ? x : static_cast<std::int32_t>(x / y);
        wide = false;
        return true;
      case TOperator::Modulus:
        if (y == 0) return false;
        r = static_cast<std::int32_t>(x % y);
        wide = false;
        return true;
      default: return false;
    }
    wide = r < INT32_MIN || r > INT32_MAX;
    return true;
  }
  switch (op) {
    case TOperator::Add: if (__builtin_add_overflow(x, y, &r)) return false; break;
    case TOperator::Subtract: if (__builtin_sub_overflow(x, y, &r)) return false; break;
    case TOperator::Multiply: if (__builtin_mul_overflow(x, y, &r)) return false; break;
    case TOperator::IntDivide:
    case TOperator::Modulus:
      if (y == 0 || (y == -1 && x == INT64_MIN)) return false;
      r = op == TOperator::IntDivide ? x / y : x % y;
      break;
    default: return false;
  }
  wide = true;
  return true;
}

// x := x op2 (a op b) for integers, both steps in registers and x written
// once, as the two steps give it through an integer on the stack. False,
// and nothing changed, where they must go their own ways.
__attribute__((always_inline)) inline bool AccumulateInteger(TOperator op, const Variant& a,
                                                             const Variant& b, TOperator op2,
                                                             Variant& x) {
  if (op2 != TOperator::Add && op2 != TOperator::Subtract && op2 != TOperator::Multiply)
    return false;
  std::int64_t va, vb, vx, e, r;
  bool wa, wb, wx, we, wr;
  if (!IntegerOf(a, va, wa) || !IntegerOf(b, vb, wb) || !IntegerOf(x, vx, wx)) return false;
  if (!IntegerArithmetic(op, va, vb, wa || wb, e, we)) return false;
  if (!IntegerArithmetic(op2, vx, e, wx || we, r, wr)) return false;
  if (wr) Put(x, r);
  else Put(x, static_cast<std::int32_t>(r));
  return true;
}

// How two words of text bytes relate, read as the bytes in order: the first
// byte that differs decides, as an unsigned character.
template <class Word>
__attribute__((always_inline)) inline int WordRelation(const char* x, const char* y) noexcept {
  Word p, q;
  std::memcpy(&p, x, sizeof p);
  std::memcpy(&q, y, sizeof q);
  if (p == q) return kEqual;
  if constexpr (sizeof(Word) == 8)
    return __builtin_bswap64(p) < __builtin_bswap64(q) ? kLess : kGreater;
  else
    return __builtin_bswap32(p) < __builtin_bswap32(q) ? kLess : kGreater;
}

// How the first n bytes of two texts relate, n at most 16: in registers, a
// word at a time (the last word overlaps the one before where n is no
// multiple of it); never a byte past the n.
__attribute__((always_inline)) inline int ShortRelation(const char* x, const char* y,
                                                        std::size_t n) noexcept {
  int r;
  if (n >= 8) {
    if ((r = WordRelation<std::uint64_t>(x, y)) != kEqual) return r;
    return WordRelation<std::uint64_t>(x + n - 8, y + n - 8);
  }
  if (n >= 4) {
    if ((r = WordRelation<std::uint32_t>(x, y)) != kEqual) return r;
    return WordRelation<std::uint32_t>(x + n - 4, y + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i])
      return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]) ? kLess : kGreater;
  return kEqual;
}

// The relation of two texts, as the general comparison makes it (bytes as
// unsigned characters, then the shorter first), without copying them. Short
// texts, the usual keys of a sort, compare in registers: the library's
// memcmp costs a call and more than the comparison itself there.
__attribute__((always_inline)) inline int TextRelation(const Variant& a,
                                                      const Variant& b) noexcept {
  const std::string& x = a.RawString();
  const std::string& y = b.RawString();
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  if (n > 16) {
    int c = x.compare(y);
    return c < 0 ? kLess : (c > 0 ? kGreater : kEqual);
  }
  if (int r = ShortRelation(x.data(), y.data(), n); r != kEqual) return r;
  return x.size() < y.size() ? kLess : (x.size() > y.size() ? kGreater : kEqual);
}

// The result of two operands into `out` (which may be `a` or `b`), where an
// inline path decides it.
__attribute__((always_inline)) inline bool ApplyInline(TOperator op, Variant& out,
                                                       const Variant& a, const Variant& b) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (ta == varInteger && tb == varInteger)
    return IntegerPair(op, a.RawInteger(), b.RawInteger(), out);
  if (IsNumber(ta) && IsNumber(tb)) {
    if (ta == varDouble || tb == varDouble) return FloatPair(op, FloatOf(a), FloatOf(b), out);
    return Int64Pair(op, WideOf(a), WideOf(b), out);
  }
  if (ta == varString && tb == varString && IsComparison(op)) {
    Put(out, Holds(op, TextRelation(a, b)));
    return true;
  }
  return false;
}

// Two booleans joined by and, or or xor: a boolean, as the general routine
// gives it; false, and nothing changed, for every other operator.
__attribute__((always_inline)) inline bool BooleanPair(TOperator op, bool a, bool b,
                                                       Variant& out) noexcept {
  switch (op) {
    case TOperator::And: Put(out, a && b); return true;
    case TOperator::Or: Put(out, a || b); return true;
    case TOperator::Xor: Put(out, a != b); return true;
    default: return false;
  }
}

// What the inline paths leave, by the general routine, through a copy,
// since `out` may be an operand.
__attribute__((noinline)) void ApplyTwoSlow(TOperator op, Variant& out, const Variant& a,
                                            const Variant& b);

// The pairs a script's expressions mostly join, where `out` holds nothing
// to release: two 32-bit integers, numbers with a float among them, two
// booleans (the tests of a condition). Nothing here calls, so that the
// function that takes them first needs no frame for them; false, and
// nothing changed, for everything else.
__attribute__((always_inline)) inline bool ApplyCommon(TOperator op, Variant& out,
                                                       const Variant& a, const Variant& b) {
  if (!IsPlain(out.VarType())) return false;
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (ta == varInteger && tb == varInteger)
    return IntegerPair(op, a.RawInteger(), b.RawInteger(), out);
  if ((ta == varDouble && IsNumber(tb)) || (tb == varDouble && IsNumber(ta)))
    return FloatPair(op, FloatOf(a), FloatOf(b), out);
  if (ta == varBoolean && tb == varBoolean)
    return BooleanPair(op, a.RawBoolean(), b.RawBoolean(), out);
  return false;
}

// What ApplyCommon leaves: the other inline paths, then the general routine.
__attribute__((noinline)) void ApplyTwoOthers(TOperator op, Variant& out, const Variant& a,
                                              const Variant& b);

// The result of two operands into `out` (which may be `a`): the common
// pairs without a call, everything else out of line. The interpreter's
// loop takes only the pairs of 32-bit integers itself and calls this for
// the rest, so no test added here weighs on its integer operators.
__attribute__((always_inline)) inline void ApplyTwo(TOperator op, Variant& out,
                                                    const Variant& a, const Variant& b) {
  if (!ApplyCommon(op, out, a, b)) ApplyTwoOthers(op, out, a, b);
}

// Whether a comparison holds, for the pairs Compare leaves: floats,
// texts, and everything else by the general relation. Out of line, so that
// integers, the common operands, pay for none of it.
__attribute__((noinline)) bool CompareOthers(TOperator op, const Variant& a, const Variant& b);

// Whether a comparison holds, without making a Variant: integers of either
// width (a count a routine answered, an object reference against nil)
// first, the rest by CompareOthers.
__attribute__((always_inline)) inline bool Compare(TOperator op, const Variant& a, const Variant& b) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (ta == varInteger && tb == varInteger)
    return Holds(op, IntegerRelation(a.RawInteger(), b.RawInteger()));
  if (int relation; IsInteger(ta) && IsInteger(tb) &&
                    WideIntegerRelation(WideOf(a), WideOf(b), relation))
    return Holds(op, relation);
  return CompareOthers(op, a, b);
}

}  // namespace qel::operand
