#include "platform/rtl/currency.h"

#include <cmath>

#include "platform/rtl/exceptions.h"

namespace qel {

namespace detail {
void RaiseCurrencyOverflow() { throw EOverflow("Floating point overflow"); }
}  // namespace detail

namespace {

using Int128 = __int128;

constexpr Int128 kMaxRaw = INT64_MAX;
constexpr Int128 kMinRaw = INT64_MIN;

// numerator / denominator rounded to the nearest integer, halves to even.
Int128 DivideHalfEven(Int128 numerator, Int128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Int128 q = numerator / denominator;
  Int128 r = numerator % denominator;
  Int128 twice = 2 * (r < 0 ? -r : r);
  if (twice > denominator || (twice == denominator && (q & 1))) q += r < 0 ? -1 : 1;
  return q;
}

Currency FromWide(Int128 raw) {
  if (raw > kMaxRaw || raw < kMinRaw) detail::RaiseCurrencyOverflow();
  return Currency::FromRaw(static_cast<std::int64_t>(raw));
}

}  // namespace

Currency Currency::FromDouble(double value) {
  if (std::isnan(value)) throw EInvalidOp("Invalid floating point operation");
  // The product is rounded to a double before it is rounded to an integer, as
  // the library does: 0.00005 (a little above it in binary) gives 0.5 and so 0.
  double scaled = value * Scale;
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
    detail::RaiseCurrencyOverflow();
  return FromRaw(static_cast<std::int64_t>(std::nearbyint(scaled)));
}

double Currency::ToDouble() const {
  return static_cast<double>(static_cast<long double>(Raw) / Scale);
}

bool Currency::TryParse(const std::string& text, Currency& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;  // nothing but blanks and a sign

  // Digits of the mantissa with the position of the point; digits beyond what
  // can matter only decide the rounding.
  std::string digits;
  int pointAt = -1;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (!(digits.empty() && c == '0')) digits.push_back(c);
      else if (pointAt >= 0) digits.push_back(c);  // zeros after the point count
    } else if (c == '.' && pointAt < 0) {
      pointAt = static_cast<int>(digits.size());
    } else {
      break;
    }
  }
  if (pointAt < 0) pointAt = static_cast<int>(digits.size());
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    bool signed_ = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i++] == '-';
      signed_ = true;
    }
    bool expDigits = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      expDigits = true;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!expDigits && !signed_) return false;
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;

  // value = 0.digits × 10^(pointAt + exponent); we need it × 10^4.
  long long integerDigits = pointAt + exponent + 4;
  Int128 raw = 0;
  long long used = 0;
  for (; used < integerDigits && used < static_cast<long long>(digits.size()); ++used) {
    raw = raw * 10 + (digits[used] - '0');
    if (raw > kMaxRaw + 1) detail::RaiseCurrencyOverflow();
  }
  for (long long k = static_cast<long long>(digits.size()); k < integerDigits; ++k) {
    raw *= 10;
    if (raw > kMaxRaw + 1) detail::RaiseCurrencyOverflow();
  }
  // Rounding: the first dropped digit and whether anything follows it.
  if (integerDigits < 0) used = 0;
  if (used < static_cast<long long>(digits.size()) && integerDigits >= 0) {
    int first = digits[used] - '0';
    bool rest = false;
    for (size_t k = used + 1; k < digits.size(); ++k) rest = rest || digits[k] != '0';
    if (first > 5 || (first == 5 && (rest || (raw & 1)))) ++raw;
  }
  if (negative) raw = -raw;
  value = FromWide(raw);
  return true;
}

Currency operator*(Currency a, Currency b) {
  return FromWide(DivideHalfEven(static_cast<Int128>(a.Raw) * b.Raw, Currency::Scale));
}

Currency operator/(Currency a, Currency b) {
  if (b.Raw == 0) {
    if (a.Raw == 0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return FromWide(DivideHalfEven(static_cast<Int128>(a.Raw) * Currency::Scale, b.Raw));
}

}  // namespace qel
