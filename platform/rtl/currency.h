// Currency: a 64-bit integer of ten-thousandths, exact in sums and differences.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace qel {

struct Currency {
  std::int64_t Raw = 0;  // value × 10000

  static constexpr std::int64_t Scale = 10000;

  static constexpr Currency FromRaw(std::int64_t raw) { return Currency{raw}; }
  static constexpr Currency FromInt(std::int64_t value) { return Currency{value * Scale}; }
  // Rounds to the nearest ten-thousandth, halves to even, as the library's
  // float-to-currency conversion does; raises EOverflow outside the range.
  static Currency FromDouble(double value);

  double ToDouble() const { return static_cast<double>(Raw) / Scale; }

  friend constexpr auto operator<=>(Currency, Currency) = default;
  friend constexpr Currency operator+(Currency a, Currency b) { return Currency{a.Raw + b.Raw}; }
  friend constexpr Currency operator-(Currency a, Currency b) { return Currency{a.Raw - b.Raw}; }
  friend constexpr Currency operator-(Currency a) { return Currency{-a.Raw}; }
  // Products and quotients are rounded to ten-thousandths as the library rounds them.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);
};

}  // namespace qel
