// The operators and comparisons of Variant: how two type codes combine, and
// the arithmetic of each combination, as the library does them.
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"
#include "platform/rtl/variant_p.h"

namespace qel {
namespace detail {
namespace {

// What a type code is, as far as the operators care.
enum class Kind { Empty, Null, Ord32, Ord64, Float, Cur, Date, Str, WStr, Bool, Bad };

Kind KindOf(TVarType type) {
  switch (type) {
    case varEmpty: return Kind::Empty;
    case varNull: return Kind::Null;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return Kind::Ord32;
    case varLongWord:
    case varInt64:
    case varQWord: return Kind::Ord64;
    case varSingle:
    case varDouble: return Kind::Float;
    case varCurrency: return Kind::Cur;
    case varDate: return Kind::Date;
    case varString: return Kind::Str;
    case varOleStr: return Kind::WStr;
    case varBoolean: return Kind::Bool;
    default: return Kind::Bad;  // errors, interfaces, arrays
  }
}

// The type in which two operands meet.
enum class Domain { Int, Int64, Float, Cur, Date, Str, WStr, Bool };

bool IsText(Kind k) { return k == Kind::Str || k == Kind::WStr; }

Domain TextDomain(Kind l, Kind r) {
  return l == Kind::WStr || r == Kind::WStr ? Domain::WStr : Domain::Str;
}

// The library's table for the operators. It is not symmetric: an integer on
// the left of a boolean makes a boolean operation, a boolean on the left of an
// integer an integer one.
Domain OperatorDomain(Kind l, Kind r) {
  if (l == Kind::Date || r == Kind::Date) return Domain::Date;
  if (l == Kind::Cur || r == Kind::Cur) return Domain::Cur;
  if (l == Kind::Float || r == Kind::Float) return Domain::Float;
  if (IsText(l) && IsText(r)) return TextDomain(l, r);
  if (IsText(l) || IsText(r)) {
    Kind other = IsText(l) ? r : l;
    return other == Kind::Bool ? Domain::Bool : Domain::Float;
  }
  if (l == Kind::Ord64 || r == Kind::Ord64) return Domain::Int64;
  if (r == Kind::Bool) return Domain::Bool;
  return Domain::Int;
}

// Comparisons follow the same table, except that a text and a boolean are
// compared as texts ("True", "False").
Domain ComparisonDomain(Kind l, Kind r) {
  if ((IsText(l) && r == Kind::Bool) || (l == Kind::Bool && IsText(r))) return TextDomain(l, r);
  return OperatorDomain(l, r);
}

const char* OpSymbol(VarOp op) {
  switch (op) {
    case VarOp::Add: return "+";
    case VarOp::Subtract: return "-";
    case VarOp::Multiply: return "*";
    case VarOp::Divide: return "/";
    case VarOp::IntDivide: return "div";
    case VarOp::Modulus: return "mod";
    case VarOp::ShiftLeft: return "shl";
    case VarOp::ShiftRight: return "shr";
    case VarOp::And: return "and";
    case VarOp::Or: return "or";
    case VarOp::Xor: return "xor";
  }
  return "?";
}

[[noreturn]] void RaiseInvalidOp(const Variant& a, const Variant& b, const char* symbol) {
  throw EVariantInvalidOpError("Invalid variant operation " + VarTypeName(a.VarType()) + " " +
                               symbol + " " + VarTypeName(b.VarType()));
}

[[noreturn]] void RaiseInvalidOp(const Variant& a, const char* symbol) {
  throw EVariantInvalidOpError("Invalid variant operation " + std::string(symbol) + " " +
                               VarTypeName(a.VarType()));
}

[[noreturn]] void RaiseDivByZero() { throw EDivByZero("Division by zero"); }

// A 64-bit result held as an integer when it fits, else as a 64-bit integer.
Variant NarrowInt(std::int64_t value) {
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(value));
  return Variant(value);
}

// A float result, refused when the operation overflowed or was undefined
// (an infinity or NaN that the operands did not already carry).
double CheckedFloat(double result, double a, double b) {
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) RaiseInvalidFloat();
  if (std::isnan(result) && !std::isnan(a) && !std::isnan(b)) RaiseInvalidFloat();
  return result;
}

double FloatArith(double a, double b, VarOp op) {
  switch (op) {
    case VarOp::Add: return CheckedFloat(a + b, a, b);
    case VarOp::Subtract: return CheckedFloat(a - b, a, b);
    default: return CheckedFloat(a * b, a, b);
  }
}

double FloatDivide(double a, double b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) RaiseInvalidFloat();
    throw EZeroDivide("Floating point division by zero");
  }
  return CheckedFloat(a / b, a, b);
}

// div, mod and the shifts over 32 bits, as integers combine.
std::int32_t Int32Op(std::int32_t a, std::int32_t b, VarOp op) {
  const std::uint32_t ua = static_cast<std::uint32_t>(a);
  switch (op) {
    case VarOp::IntDivide:
      if (b == 0) RaiseDivByZero();
      return static_cast<std::int32_t>(static_cast<std::int64_t>(a) / b);
    case VarOp::Modulus:
      if (b == 0) RaiseDivByZero();
      return static_cast<std::int32_t>(static_cast<std::int64_t>(a) % b);
    case VarOp::ShiftLeft: return static_cast<std::int32_t>(ua << (b & 31));
    case VarOp::ShiftRight: return static_cast<std::int32_t>(ua >> (b & 31));
    case VarOp::And: return a & b;
    case VarOp::Or: return a | b;
    default: return a ^ b;
  }
}

std::int64_t Int64Op(std::int64_t a, std::int64_t b, VarOp op) {
  const std::uint64_t ua = static_cast<std::uint64_t>(a);
  switch (op) {
    case VarOp::IntDivide:
    case VarOp::Modulus:
      // The processor traps the one quotient that does not fit, as for zero.
      if (b == 0 || (b == -1 && a == std::numeric_limits<std::int64_t>::min())) RaiseDivByZero();
      return op == VarOp::IntDivide ? a / b : a % b;
    case VarOp::ShiftLeft: return static_cast<std::int64_t>(ua << (b & 63));
    case VarOp::ShiftRight: return static_cast<std::int64_t>(ua >> (b & 63));
    case VarOp::And: return a & b;
    case VarOp::Or: return a | b;
    default: return a ^ b;
  }
}

std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// div, mod, shl, shr, and, or, xor in the domain of the operands.
Variant IntegerOp(Domain d, const Variant& a, const Variant& b, VarOp op) {
  switch (d) {
    case Domain::Int:
    case Domain::Bool: return Variant(Int32Op(Low32(a.AsInt64()), Low32(b.AsInt64()), op));
    case Domain::Int64: return Variant(Int64Op(a.AsInt64(), b.AsInt64(), op));
    default:
      // Floats, currency, dates and texts are rounded to integers first.
      return NarrowInt(Int64Op(a.AsInt64(), b.AsInt64(), op));
  }
}

Variant Arithmetic(Domain d, const Variant& a, const Variant& b, VarOp op) {
  switch (d) {
    case Domain::Int: {
      std::int64_t x = a.AsInt64(), y = b.AsInt64();
      return NarrowInt(op == VarOp::Add ? x + y : op == VarOp::Subtract ? x - y : x * y);
    }
    case Domain::Int64: {
      std::int64_t x = a.AsInt64(), y = b.AsInt64(), r;
      bool overflow = op == VarOp::Add        ? __builtin_add_overflow(x, y, &r)
                      : op == VarOp::Subtract ? __builtin_sub_overflow(x, y, &r)
                                              : __builtin_mul_overflow(x, y, &r);
      // A result beyond 64 bits goes on as a float.
      if (overflow) return Variant(FloatArith(static_cast<double>(x), static_cast<double>(y), op));
      return Variant(r);
    }
    case Domain::Cur: {
      Currency x = a.AsCurrency(), y = b.AsCurrency();
      return Variant(op == VarOp::Add ? x + y : op == VarOp::Subtract ? x - y : x * y);
    }
    case Domain::Date: {
      if (op == VarOp::Multiply) break;  // a product of dates is a plain number
      double x = a.AsDate(), y = b.AsDate();
      double r = FloatArith(x, y, op);
      // The distance between two dates is a number of days, not a date.
      if (op == VarOp::Subtract && a.VarType() == varDate && b.VarType() == varDate) return Variant(r);
      return Variant::FromDate(r);
    }
    case Domain::Str:
      if (op == VarOp::Add) return ConcatTexts(a.RawString(), b.RawString());
      break;
    case Domain::WStr:
      if (op == VarOp::Add) return Variant(a.AsWideString() + b.AsWideString());
      break;
    default: break;
  }
  return Variant(FloatArith(a.AsDouble(), b.AsDouble(), op));
}

Variant Division(Domain d, const Variant& a, const Variant& b) {
  switch (d) {
    case Domain::Bool: RaiseInvalidOp(a, b, "/");
    case Domain::Cur:
      // Currency divided keeps its type; anything else divided by currency is a float.
      if (a.VarType() == varCurrency) return Variant(a.AsCurrency() / b.AsCurrency());
      return Variant(FloatDivide(a.AsDouble(), b.AsDouble()));
    default: return Variant(FloatDivide(a.AsDouble(), b.AsDouble()));
  }
}

// -1, 0 or 1 for two values that are neither empty nor null.
int CompareValues(const Variant& a, const Variant& b, const char* symbol) {
  Kind ka = KindOf(a.VarType()), kb = KindOf(b.VarType());
  if (ka == Kind::Bad || kb == Kind::Bad) RaiseInvalidOp(a, b, symbol);
  const auto order = [](auto x, auto y) { return (x > y) - (x < y); };
  const Domain domain = ComparisonDomain(ka, kb);
  switch (domain) {
    case Domain::Int:
    case Domain::Int64: return order(a.AsInt64(), b.AsInt64());
    case Domain::Cur: return order(a.AsCurrency().Raw, b.AsCurrency().Raw);
    case Domain::Bool: return order(a.AsBoolean(), b.AsBoolean());
    case Domain::Str: {
      std::string x = a.AsString(), y = b.AsString();
      int c = x.compare(y);  // char_traits<char> compares as unsigned char
      return (c > 0) - (c < 0);
    }
    case Domain::WStr: {
      int c = a.AsWideString().compare(b.AsWideString());
      return (c > 0) - (c < 0);
    }
    case Domain::Date:
    case Domain::Float: {
      double x = domain == Domain::Date ? a.AsDate() : a.AsDouble();
      double y = domain == Domain::Date ? b.AsDate() : b.AsDouble();
      if (std::isnan(x) || std::isnan(y)) RaiseInvalidFloat();
      return order(x, y);
    }
  }
  return 0;
}

}  // namespace

Variant VarBinaryOpSlow(const Variant& left, const Variant& right, VarOp op) {
  const Variant& a = left.Deref();
  const Variant& b = right.Deref();
  Kind ka = KindOf(a.VarType()), kb = KindOf(b.VarType());
  if (ka == Kind::Bad || kb == Kind::Bad) RaiseInvalidOp(a, b, OpSymbol(op));
  // Empty swallows every operation, null every other one.
  if (ka == Kind::Empty || kb == Kind::Empty) return Variant();
  if (ka == Kind::Null || kb == Kind::Null) {
    // Null is "unknown": false and anything is still false, true or anything
    // still true, and that operand is the answer.
    if ((op == VarOp::And || op == VarOp::Or) && ka != kb) {
      const Variant& known = ka == Kind::Null ? b : a;
      if (known.AsBoolean() == (op == VarOp::Or)) return known;
    }
    return Variant::Null();
  }
  Domain d = OperatorDomain(ka, kb);
  switch (op) {
    case VarOp::Add:
    case VarOp::Subtract:
    case VarOp::Multiply: return Arithmetic(d, a, b, op);
    case VarOp::Divide: return Division(d, a, b);
    case VarOp::And:
    case VarOp::Or:
    case VarOp::Xor:
      if (d == Domain::Bool) {
        bool x = a.AsBoolean(), y = b.AsBoolean();
        return Variant(op == VarOp::And ? x && y : op == VarOp::Or ? x || y : x != y);
      }
      return IntegerOp(d, a, b, op);
    default: return IntegerOp(d, a, b, op);
  }
}

// Null is looked at before anything else, then operands that cannot be
// compared at all, then empty.
enum class Blank { None, Empty, Null };

Blank BlankOf(const Variant& a, const Variant& b, const char* symbol) {
  if (a.VarType() == varNull || b.VarType() == varNull) return Blank::Null;
  if (KindOf(a.VarType()) == Kind::Bad || KindOf(b.VarType()) == Kind::Bad) RaiseInvalidOp(a, b, symbol);
  if (a.VarType() == varEmpty || b.VarType() == varEmpty) return Blank::Empty;
  return Blank::None;
}

bool VarEqualsSlow(const Variant& left, const Variant& right) {
  const Variant& a = left.Deref();
  const Variant& b = right.Deref();
  if (BlankOf(a, b, "=") != Blank::None) return a.VarType() == b.VarType();
  return CompareValues(a, b, "=") == 0;
}

int VarCompareSlow(const Variant& left, const Variant& right) {
  const Variant& a = left.Deref();
  const Variant& b = right.Deref();
  if (BlankOf(a, b, "<") != Blank::None) {
    // Empty sorts before null, and null before every value.
    const auto rank = [](TVarType t) { return t == varEmpty ? 0 : t == varNull ? 1 : 2; };
    int ra = rank(a.VarType()), rb = rank(b.VarType());
    return (ra > rb) - (ra < rb);
  }
  return CompareValues(a, b, "<");
}

}  // namespace detail

using namespace detail;

VarRelation VarCompareValue(const Variant& left, const Variant& right) {
  const Variant& a = left.Deref();
  const Variant& b = right.Deref();
  // Unlike the operators, the comparison answers "not equal" for empty or
  // null without looking at the other operand.
  const auto blank = [](TVarType t) { return t == varEmpty || t == varNull; };
  if (blank(a.VarType()) || blank(b.VarType()))
    return a.VarType() == b.VarType() ? VarRelation::Equal : VarRelation::NotEqual;
  int c = CompareValues(a, b, "=");
  return c < 0 ? VarRelation::LessThan : c > 0 ? VarRelation::GreaterThan : VarRelation::Equal;
}

Variant VarNegate(const Variant& value) {
  const Variant& v = value.Deref();
  switch (v.VarType()) {
    case varEmpty: return Variant::FromSmallint(0);
    case varNull: return Variant::Null();
    case varSmallint:
      return Variant::FromSmallint(static_cast<std::int16_t>(-static_cast<std::int32_t>(v.AsInt64())));
    case varShortInt:
      return Variant::FromShortInt(static_cast<std::int8_t>(-static_cast<std::int32_t>(v.AsInt64())));
    case varByte: return Variant::FromSmallint(static_cast<std::int16_t>(-v.AsInt64()));
    case varWord: return Variant(static_cast<std::int32_t>(-v.AsInt64()));
    case varInteger: return Variant(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v.RawInteger())));
    case varLongWord: return NarrowInt(-v.AsInt64());
    case varInt64: return Variant(static_cast<std::int64_t>(0ull - v.RawBits()));
    case varQWord:
      if (v.RawBits() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw EVariantOverflowError(
            "Range check error while converting variant of type (QWord) into type (Int64)");
      return Variant(-static_cast<std::int64_t>(v.RawBits()));
    case varSingle: return Variant::FromSingle(-static_cast<float>(v.AsDouble()));
    case varDouble: return Variant(-v.RawDouble());
    case varDate: return Variant::FromDate(-v.RawDouble());
    case varCurrency: return Variant(Currency::FromRaw(static_cast<std::int64_t>(0ull - v.RawBits())));
    case varBoolean: return Variant::FromSmallint(v.RawBoolean() ? -1 : 0);
    case varString:
    case varOleStr: return Variant(-v.AsDouble());
    default: RaiseInvalidOp(v, "-");
  }
}

Variant VarNot(const Variant& value) {
  const Variant& v = value.Deref();
  switch (v.VarType()) {
    case varEmpty: return Variant::FromShortInt(-1);
    case varNull: return Variant::Null();
    case varSmallint: return Variant::FromSmallint(static_cast<std::int16_t>(~v.AsInt64()));
    case varShortInt: return Variant::FromShortInt(static_cast<std::int8_t>(~v.AsInt64()));
    case varByte: return Variant::FromByte(static_cast<std::uint8_t>(~v.AsInt64()));
    case varWord: return Variant::FromWord(static_cast<std::uint16_t>(~v.AsInt64()));
    case varInteger: return Variant(~v.RawInteger());
    case varLongWord: return Variant::FromLongWord(static_cast<std::uint32_t>(~v.AsInt64()));
    case varInt64: return Variant(~v.RawInt64());
    case varQWord: return Variant(~v.RawBits());
    case varBoolean: return Variant(!v.RawBoolean());
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency: return NarrowInt(~v.AsInt64());
    case varString:
    case varOleStr: {
      // A number is complemented; a boolean text is negated.
      std::string text = v.AsString();
      std::int64_t number = 0;
      int code = 0;
      Val(text, number, code);
      if (code == 0) return NarrowInt(~number);
      bool b;
      if (TryTextToBoolean(text, b)) return Variant(!b);
      RaiseInvalidOp(v, "not");
    }
    default: RaiseInvalidOp(v, "not");
  }
}

}  // namespace qel
