// Currency: a 64-bit integer of ten-thousandths, exact in sums and differences.
// Results outside the range raise EOverflow instead of wrapping.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace qel {

namespace detail {
[[noreturn]] void RaiseCurrencyOverflow();
}

struct Currency {
  std::int64_t Raw = 0;  // value × 10000

  static constexpr std::int64_t Scale = 10000;

  static constexpr Currency FromRaw(std::int64_t raw) { return Currency{raw}; }
  static constexpr Currency FromInt(std::int64_t value) {
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(value, Scale, &raw)) detail::RaiseCurrencyOverflow();
    return Currency{raw};
  }
  // Rounds to the nearest ten-thousandth, halves to even, as the library's
  // float-to-currency conversion does; raises EOverflow outside the range
  // and EInvalidOp for NaN.
  static Currency FromDouble(double value);
  // Reads [blanks][sign]digits[.digits][e[sign]digits] with a point as the
  // decimal separator, exactly, rounding the fifth decimal onwards halves to
  // even. False for any other text; EOverflow when the number is out of range.
  static bool TryParse(const std::string& text, Currency& value);

  double ToDouble() const;

  friend constexpr auto operator<=>(Currency, Currency) = default;
  friend constexpr Currency operator+(Currency a, Currency b) {
    std::int64_t raw = 0;
    if (__builtin_add_overflow(a.Raw, b.Raw, &raw)) detail::RaiseCurrencyOverflow();
    return Currency{raw};
  }
  friend constexpr Currency operator-(Currency a, Currency b) {
    std::int64_t raw = 0;
    if (__builtin_sub_overflow(a.Raw, b.Raw, &raw)) detail::RaiseCurrencyOverflow();
    return Currency{raw};
  }
  friend constexpr Currency operator-(Currency a) { return Currency{} - a; }
  // Products and quotients are exact before they are rounded to
  // ten-thousandths, halves to even, as the library rounds them. A zero
  // divisor raises EZeroDivide (EInvalidOp for 0 / 0).
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);
};

}  // namespace qel
