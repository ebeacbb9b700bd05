#include "platform/rtl/floats.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/inplace.h"

namespace qel {

namespace {

// ---- Decimal digits ----------------------------------------------------------

// A finite number as decimal digits: |value| = 0.d1d2d3... × 10^exponent.
// No leading zeros; count 0 stands for zero. Trailing zeros are dropped
// after rounding, the writers pad as they need.
struct Digits {
  bool negative = false;
  int count = 0;
  int exponent = 0;
  char d[48] = {};

  bool IsZero() const { return count == 0; }
  char At(int i) const { return i >= 0 && i < count ? d[i] : '0'; }
};

// n / 10^k in 32.32 fixed point (k 0, 2, 4 or 6; n below 10^(k+2)), never
// below the exact quotient and close enough to it that each product of the
// fraction by 100 brings up the next two digits: numbers are written by the
// million, and this writes them without a division per pair. (Checked on
// every n of each range.)
inline std::uint64_t FixedQuotient(std::uint32_t n, int k) {
  switch (k) {
    case 0: return std::uint64_t{n} << 32;
    case 2: return std::uint64_t{n} * 42949673;
    case 4: return std::uint64_t{n} * 429497;
    default: return (std::uint64_t{n} * 281474977 >> 16) + 1;
  }
}

// The kCount digits (1..8) of v, below 10^kCount, zeros before them, put
// from p on: with the count known when compiled, every step is laid out
// straight, without a branch or a loop.
template <int kCount>
[[gnu::always_inline]] inline void PutDigitsOfCount(char* p, std::uint32_t v) {
  constexpr int k = (kCount - 1) & ~1;
  std::uint64_t y = FixedQuotient(v, k);
  if constexpr (kCount % 2 != 0) {
    *p++ = static_cast<char>('0' + (y >> 32));
  } else {
    std::memcpy(p, kDigitPairs + 2 * (y >> 32), 2);
    p += 2;
  }
#pragma GCC unroll 4
  for (int i = 0; i < k; i += 2) {
    y = std::uint64_t{static_cast<std::uint32_t>(y)} * 100;
    std::memcpy(p, kDigitPairs + 2 * (y >> 32), 2);
    p += 2;
  }
}

// The `count` digits (1..8) of v, below 10^count, zeros before them, put
// from p on.
[[gnu::always_inline]] inline void PutShortDigits(char* p, std::uint32_t v, int count) {
  switch (count) {
    case 1: return PutDigitsOfCount<1>(p, v);
    case 2: return PutDigitsOfCount<2>(p, v);
    case 3: return PutDigitsOfCount<3>(p, v);
    case 4: return PutDigitsOfCount<4>(p, v);
    case 5: return PutDigitsOfCount<5>(p, v);
    case 6: return PutDigitsOfCount<6>(p, v);
    case 7: return PutDigitsOfCount<7>(p, v);
    default: return PutDigitsOfCount<8>(p, v);
  }
}

// The `count` decimal digits of v (v below 10^count), zeros before them,
// written so that they end at `end`, eight at a time.
[[gnu::always_inline]] inline void PutDigitsBefore(char* end, std::uint64_t v, int count) {
  if (count <= 0) return;
  for (; count > 8; count -= 8) {
    end -= 8;
    PutDigitsOfCount<8>(end, static_cast<std::uint32_t>(v % 100000000));
    v /= 100000000;
  }
  PutShortDigits(end - count, static_cast<std::uint32_t>(v), count);
}

// The number of v's `count` digits (v not zero, below 10^count) once its
// trailing zeros are dropped from v: by eights, fours, twos and ones, which
// leaves fewer digits to write than dropping them from the written text.
[[gnu::always_inline]] inline int DropTrailingZeroDigits(std::uint64_t& v, int count) {
  // Quotients, the most common numbers with many digits, end in a digit.
  if (v % 10 != 0) return count;
  if (v % 100000000 == 0) {
    v /= 100000000;
    count -= 8;
  }
  if (v % 10000 == 0) {
    v /= 10000;
    count -= 4;
  }
  if (v % 100 == 0) {
    v /= 100;
    count -= 2;
  }
  if (v % 10 == 0) {
    v /= 10;
    count -= 1;
  }
  return count;
}

void DropTrailingZeros(Digits& n) {
  while (n.count > 0 && n.d[n.count - 1] == '0') --n.count;
  if (n.count == 0) n.exponent = 0;
}

// Keeps `keep` leading digits, rounding the rest half up (away from zero), as
// the library rounds its decimal strings.
void RoundHalfUp(Digits& n, int keep) {
  if (keep >= n.count) return;
  if (keep < 0) {
    n.count = 0;
    n.exponent = 0;
    return;
  }
  bool up = n.d[keep] >= '5';
  n.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && n.d[i] == '9') n.d[i--] = '0';
    if (i >= 0) {
      ++n.d[i];
    } else {
      n.d[0] = '1';
      n.count = 1;
      ++n.exponent;
    }
  }
  DropTrailingZeros(n);
}

// `value` printed with `significant` digits (to_chars rounds correctly,
// halves to even).
template <typename Float>
Digits PrintDigits(Float value, int significant) {
  Digits n;
  n.negative = std::signbit(value);
  if (value == 0) return n;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           significant - 1);
  // "d.ddddde+XX" or "de+XX"
  const char* p = buf;
  n.d[n.count++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') n.d[n.count++] = *p++;
  }
  ++p;  // 'e'
  int exp10 = 0;
  std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exp10);
  n.exponent = exp10 + 1;
  return n;
}

// The 17 digits that format strings take, from the exact binary value in
// integer arithmetic, for the common magnitudes (1e-3 up to 2^53): printing
// with to_chars costs several times more, and reports format millions of
// amounts. The answer is the exact value rounded half up at 17 digits, which
// is what the printed path gives unless the digits past the 17th are a 4 and
// a run of nines (the 18-digit print then rounds them to a 5): that case,
// and any magnitude outside the range, is left to the printed path (false).
[[gnu::always_inline]] inline bool ExactWhole17HalfUp(double value, std::uint64_t& kept,
                                                     int& exponent);

bool ExactDigits17HalfUp(double value, Digits& n) {
  std::uint64_t kept;
  int exponent;
  if (!ExactWhole17HalfUp(value, kept, exponent)) return false;
  n = Digits{};
  n.negative = std::signbit(value);
  n.exponent = exponent;
  n.count = 17;
  PutDigitsBefore(n.d + 17, kept, 17);
  DropTrailingZeros(n);
  return true;
}

// The 17 digits as one integer of 17 digits (10^16 <= kept < 10^17):
// |value| is about kept × 10^(exponent - 17).
[[gnu::always_inline]] inline bool ExactWhole17HalfUp(double value, std::uint64_t& kept,
                                                     int& exponent) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-3 && magnitude < 9007199254740992.0)) return false;
  static constexpr std::uint64_t kPow10[] = {
      1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
      100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
      10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
      100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};
  using Wide = unsigned __int128;
  // magnitude = mantissa × 2^-shift: a normal number's 53 bits, shift 0..62.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int shift = 1075 - biased;
  // magnitude lies in [2^(b-1), 2^b) with b = biased - 1022, so its decimal
  // exponent is floor((b-1)·log10 2) + 1 or one more (78913 / 2^18 is log10 2
  // to five places); the digit count below mends the estimate. whole =
  // floor(magnitude × 10^scale) then has 18 or 19 digits, below 2^64; scale
  // is at most 21, so the product stays below 2^124.
  exponent = (((biased - 1023) * 78913) >> 18) + 1;
  const int scale = 18 - exponent;
  Wide scaled = mantissa;
  if (scale > 19) scaled *= kPow10[scale - 19];
  scaled *= kPow10[std::min(scale, 19)];
  const Wide wideWhole = scaled >> shift;
  if (wideWhole < kPow10[17] || wideWhole >= kPow10[19]) return false;
  const auto whole = static_cast<std::uint64_t>(wideWhole);
  // The 18th digit and the one after it decide the rounding; the one after
  // comes from the binary fraction below whole when whole has only 18.
  std::uint64_t digit18, digit19;
  if (whole >= kPow10[18]) {
    ++exponent;
    kept = whole / 100;
    const std::uint64_t rest = whole % 100;
    digit18 = rest / 10;
    digit19 = rest % 10;
  } else {
    kept = whole / 10;
    digit18 = whole % 10;
    const Wide below = scaled & ((Wide{1} << shift) - 1);
    digit19 = static_cast<std::uint64_t>((below * 10) >> shift);
  }
  if (digit18 == 4 && digit19 == 9) return false;
  if (digit18 >= 5 && ++kept == kPow10[17]) {
    kept = kPow10[16];
    ++exponent;
  }
  return true;
}

// The value rounded to `significant` digits (1..18), an exact half rounded
// to even or, with `halfUp`, away from zero.
template <typename Float>
Digits DigitsOf(Float value, int significant, bool halfUp = false) {
  if constexpr (std::is_same_v<Float, double>) {
    Digits n;
    if (halfUp && significant == 17 && ExactDigits17HalfUp(value, n)) return n;
  }
  if (!halfUp) {
    Digits n = PrintDigits(value, significant);
    DropTrailingZeros(n);
    return n;
  }
  Digits n = PrintDigits(value, significant + 1);
  // The extra digit decides unless it is a 5, which may be an exact half.
  if (n.count > significant && n.d[significant] == '5') n = PrintDigits(value, 40);
  RoundHalfUp(n, significant);
  return n;
}

// The library's float-to-text turns a double into decimal digits in two
// steps: it takes 15 significant digits when fewer than 14 are wanted and 17
// otherwise, and then rounds that digit string half up to what is wanted.
// That is why 2.675 shows as 2.68 with two decimals, although the double lies
// a little below 2.675.
Digits LibraryDigits(double value, int wanted) {
  return DigitsOf(value, wanted >= 14 ? 17 : 15);
}

Digits DigitsForPrecision(double value, int precision) {
  // The 17 digits rounded half up differ from those rounded half to even
  // only in the 17th digit, one more, without a carry (the exact value lies
  // midway and the digit is even); rounding to 15 digits or fewer never looks
  // at it. Integer arithmetic gives them several times faster than printing,
  // and every amount of a report passes here.
  if (precision >= 14 && precision <= 15) {
    Digits n;
    if (ExactDigits17HalfUp(value, n)) {
      RoundHalfUp(n, precision);
      return n;
    }
  }
  Digits n = LibraryDigits(value, precision);
  RoundHalfUp(n, precision);
  return n;
}

Digits DigitsForDecimals(double value, int decimals) {
  Digits n = DigitsOf(value, 17);
  if (std::max(n.exponent, 0) + decimals < 14) n = DigitsOf(value, 15);
  RoundHalfUp(n, n.exponent + decimals);
  return n;
}

// The digits of the exact binary value, rounded half away from zero at
// `decimals` places after the point. Every double is a finite binary
// fraction whose decimal expansion ends within 767 significant digits, so
// printing that many decides every half exactly; digits past what Digits
// holds are left as zeros (only integers above 10^47 have any).
Digits ExactDigitsForDecimals(double value, int decimals) {
  constexpr int kAllDigits = 767;
  Digits n;
  n.negative = std::signbit(value);
  if (value == 0) return n;
  char buf[kAllDigits + 16];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           kAllDigits - 1);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = text.find('e');
  int exp10 = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
  std::string digits;
  digits.reserve(kAllDigits);
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  const int keep = exp10 + 1 + decimals;  // digits before the rounding place
  if (keep < 0) return Digits{n.negative};
  // Room for the digit that decides the rounding.
  const int kept = std::min(keep, static_cast<int>(sizeof n.d) - 1);
  n.exponent = exp10 + 1;
  std::copy_n(digits.begin(), kept + 1, n.d);
  n.count = kept + 1;
  if (kept == keep) {
    RoundHalfUp(n, keep);
  } else {
    n.count = kept;
    DropTrailingZeros(n);
  }
  return n;
}

// Exact digits of a currency's ten-thousandths.
Digits DigitsOfCurrency(Currency value) {
  Digits n;
  n.negative = value.Raw < 0;
  std::uint64_t magnitude = n.negative ? 0 - static_cast<std::uint64_t>(value.Raw)
                                       : static_cast<std::uint64_t>(value.Raw);
  if (magnitude == 0) return n;
  auto res = std::to_chars(n.d, n.d + sizeof n.d, magnitude);
  n.count = static_cast<int>(res.ptr - n.d);
  n.exponent = n.count - 4;
  DropTrailingZeros(n);
  return n;
}

Digits CurrencyDigitsForDecimals(Currency value, int decimals) {
  Digits n = DigitsOfCurrency(value);
  RoundHalfUp(n, n.exponent + decimals);
  return n;
}

// ---- Small text helpers ------------------------------------------------------

void AppendExponentDigits(std::string& out, int exponent, int minDigits) {
  char buf[12];
  auto res = std::to_chars(buf, buf + sizeof buf, exponent);
  int len = static_cast<int>(res.ptr - buf);
  if (len < minDigits) out.append(minDigits - len, '0');
  out.append(buf, len);
}

// Integer digits of n (no leading zeros; "" below one).
void AppendIntegerDigits(std::string& out, const Digits& n) {
  for (int i = 0; i < n.exponent; ++i) out += n.At(i);
}

// `decimals` digits after the point.
void AppendFractionDigits(std::string& out, const Digits& n, int decimals) {
  for (int i = 0; i < decimals; ++i) out += n.At(n.exponent + i);
}

const char* SpecialText(double value) {
  if (std::isnan(value)) return "Nan";
  if (!std::isfinite(value)) return value > 0 ? "+Inf" : "-Inf";
  return nullptr;
}

// ---- The general and exponent formats ----------------------------------------

int ClampPrecision(int precision) {
  if (precision == -1 || precision > 17) return 17;
  return precision < 2 ? 2 : precision;
}

// The fixed notation of 0.d1d2... × 10^exponent (exponent -4 and up), its
// characters put from p on: the text of a general number is laid down in
// one piece, as reports write numbers by the million.
char* PutFixedDigits(char* p, const char* digits, int count, int exponent, char separator) {
  if (exponent <= 0) {
    *p++ = '0';
    *p++ = separator;
    p = std::fill_n(p, -exponent, '0');
    return std::copy_n(digits, count, p);
  }
  p = std::copy_n(digits, std::min(count, exponent), p);
  if (count <= exponent) return std::fill_n(p, exponent - count, '0');
  *p++ = separator;
  return std::copy(digits + exponent, digits + count, p);
}

constexpr std::uint64_t kWholePow10[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
    100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
    10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
    100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

// PutFixedDigits of the `count` digits of m (1..18 digits, the first not a
// zero): the digits go straight to their places, the whole part and the
// fraction split by one division, rather than being written out first and
// copied after.
char* PutFixedWhole(char* p, std::uint64_t m, int count, int exponent, char separator) {
  if (exponent <= 0) {
    *p++ = '0';
    *p++ = separator;
    p = std::fill_n(p, -exponent, '0');
    PutDigitsBefore(p + count, m, count);
    return p + count;
  }
  if (count <= exponent) {
    PutDigitsBefore(p + count, m, count);
    return std::fill_n(p + count, exponent - count, '0');
  }
  const int fraction = count - exponent;
  const std::uint64_t scale = kWholePow10[fraction];
  PutDigitsBefore(p + exponent, m / scale, exponent);
  p[exponent] = separator;
  PutDigitsBefore(p + count + 1, m % scale, fraction);
  return p + count + 1;
}

// Room for the general text of any Digits: a sign, every digit, the zeros of
// the fixed notation up to the largest precision, the separator and an
// exponent.
constexpr size_t kGeneralTextRoom = 2 * sizeof(Digits::d) + 32;

char* PutGeneralText(char* p, const Digits& n, int precision, const TFormatSettings& fs) {
  if (n.IsZero()) {
    *p++ = '0';
    return p;
  }
  const int e = n.exponent;
  if (n.negative) *p++ = '-';
  if (e >= -4 && e <= precision) return PutFixedDigits(p, n.d, n.count, e, fs.DecimalSeparator);
  *p++ = n.d[0];
  if (n.count > 1) {
    *p++ = fs.DecimalSeparator;
    p = std::copy_n(n.d + 1, n.count - 1, p);
  }
  *p++ = 'E';
  if (e - 1 < 0) *p++ = '-';
  return std::to_chars(p, p + 8, std::abs(e - 1)).ptr;
}

std::string GeneralText(const Digits& n, int precision, const TFormatSettings& fs) {
  char text[kGeneralTextRoom];
  return std::string(text, PutGeneralText(text, n, precision, fs));
}

// std::nearbyint of a product below 10^15 (and not below 0), without its
// call: below 2^52, adding 2^52 leaves no fraction bits, so the sum is
// rounded to a whole number in the current rounding mode, as nearbyint
// rounds, and taking 2^52 away again is exact.
double NearestWhole(double product) {
  constexpr double kNoFractionBits = 4503599627370496.0;  // 2^52
  return (product + kNoFractionBits) - kNoFractionBits;
}

// The general text of a value that stands for a decimal of `precision` (14
// or 15) significant digits at most, m / 10^k, being the double nearest to
// it: reports show amounts like these by the million. The value lies within
// eleven units of the 17th digit of that decimal, so the library's two
// roundings (to 17 digits, then to `precision`) give back m, and its digits
// need no printing. Null for any other value, and for magnitudes whose text
// has an exponent or leading zeros past three; else the end of the text put
// from p on.
[[gnu::always_inline]] inline char* PutShortDecimal(char* p, double value, int precision,
                                                   char separator) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19};
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < kPow10[precision])) return nullptr;
  // magnitude = 0.d1d2... × 10^exponent, exponent from -3 up to precision;
  // the doubles nearest 0.1, 0.01 and 0.001 lie above those, as the
  // comparisons need. The binary exponent gives the decimal one or one less
  // (78913 / 2^18 is log10 2 to five places), and one comparison mends it.
  static constexpr double kBounds[] = {1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,
                                       1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                       1e11, 1e12, 1e13, 1e14, 1e15};
  const int biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
  int exponent = std::max((((biased - 1023) * 78913) >> 18) + 1, -3);
  if (exponent < precision && magnitude >= kBounds[exponent + 3]) ++exponent;
  // m at its full width: `precision` digits, scaled by 10^(precision -
  // exponent). The product is within a quarter of m, so rounding finds it;
  // the division back is exact to half a unit, so a match proves the value
  // the nearest double to m's decimal.
  const int scale = precision - exponent;
  const double whole = NearestWhole(magnitude * kPow10[scale]);
  if (whole < kPow10[precision - 1] || whole >= kPow10[precision] ||
      whole / kPow10[scale] != magnitude)
    return nullptr;
  auto m = static_cast<std::uint64_t>(whole);
  const int count = DropTrailingZeroDigits(m, precision);
  if (std::signbit(value)) *p++ = '-';
  return PutFixedWhole(p, m, count, exponent, separator);
}

// The library's two roundings of a value with more digits than `precision`
// (14 or 15) in integers: its 17 digits half up, those half up again to
// `precision` digits, which looks at the first digit dropped alone, as
// RoundHalfUp does on the digit string. Reports show quotients like these
// (prices, averages) by the million. The digits come as one integer of
// `count` digits without trailing zeros, |value| being about 0.digits ×
// 10^exponent. False where ExactWhole17HalfUp leaves the value to the
// printed path.
[[gnu::always_inline]] inline bool PrecisionDigitsHalfUp(double value, int precision,
                                                        std::uint64_t& rounded, int& count,
                                                        int& exponent) {
  std::uint64_t kept;
  if (!ExactWhole17HalfUp(value, kept, exponent)) return false;
  const std::uint64_t dropped = precision == 15 ? 100 : 1000;
  const std::uint64_t limit = precision == 15 ? 1000000000000000ULL : 100000000000000ULL;
  rounded = kept / dropped;
  if (kept % dropped / (dropped / 10) >= 5) ++rounded;
  if (rounded == limit) {
    rounded = limit / 10;
    ++exponent;
  }
  count = DropTrailingZeroDigits(rounded, precision);
  return true;
}

// The general text of those digits: fixed notation straight from them, the
// exponent notation through Digits.
char* PutPrecisionDigits(char* p, bool negative, std::uint64_t rounded, int count, int exponent,
                         int precision, const TFormatSettings& fs) {
  if (exponent >= -4 && exponent <= precision) {
    if (negative) *p++ = '-';
    return PutFixedWhole(p, rounded, count, exponent, fs.DecimalSeparator);
  }
  Digits n;
  n.negative = negative;
  n.exponent = exponent;
  n.count = count;
  PutDigitsBefore(n.d + n.count, rounded, n.count);
  return PutGeneralText(p, n, precision, fs);
}

// The general text of the value, put from p on (room: kGeneralTextRoom).
// Inlined, so that the precision of its callers, a constant, leaves only
// its own steps.
[[gnu::always_inline]] inline char* PutGeneralFloat(char* p, double value, int precision,
                                                    const TFormatSettings& fs) {
  if (const char* special = SpecialText(value)) return std::copy_n(special, std::strlen(special), p);
  precision = ClampPrecision(precision);
  if (precision >= 14 && precision <= 15) {
    if (char* end = PutShortDecimal(p, value, precision, fs.DecimalSeparator)) return end;
    std::uint64_t rounded;
    int count, exponent;
    if (PrecisionDigitsHalfUp(value, precision, rounded, count, exponent))
      return PutPrecisionDigits(p, std::signbit(value), rounded, count, exponent, precision, fs);
  }
  return PutGeneralText(p, DigitsForPrecision(value, precision), precision, fs);
}

std::string GeneralFloat(double value, int precision, const TFormatSettings& fs) {
  char text[kGeneralTextRoom];
  return std::string(text, PutGeneralFloat(text, value, precision, fs));
}

// Mantissa with `precision` digits, then "E", the sign and at least
// min(digits, 4) exponent digits; with no exponent digits asked for, a zero
// exponent is left out altogether, as the library does.
std::string ExponentText(const Digits& n, int precision, int digits, const TFormatSettings& fs) {
  std::string out;
  if (n.negative && !n.IsZero()) out += '-';
  out += n.At(0);
  out += fs.DecimalSeparator;
  for (int i = 1; i < precision; ++i) out += n.At(i);
  int e = n.IsZero() ? 0 : n.exponent - 1;
  int width = std::min(std::max(digits, 0), 4);
  if (width == 0 && e == 0) return out;
  out += 'E';
  out += e < 0 ? '-' : '+';
  AppendExponentDigits(out, std::abs(e), width);
  return out;
}

std::string ExponentFloat(double value, int precision, int digits, const TFormatSettings& fs) {
  if (const char* special = SpecialText(value)) return special;
  precision = ClampPrecision(precision);
  return ExponentText(DigitsForPrecision(value, precision), precision, digits, fs);
}

// ---- The fixed, number and currency formats ----------------------------------

// The library's fixed-point text has room for 255 characters; a longer one,
// and a negative digit count other than -1, give the short exponent form
// " 1.2E+260" (a blank in place of a plus sign) instead.
constexpr int kMaxFixedLength = 255;

std::string ShortExponentText(const Digits& n, const TFormatSettings& fs, int exponentDigits = 3) {
  std::string out;
  if (!n.negative)
    out += ' ';
  else if (!n.IsZero())
    out += '-';  // a negative zero has neither
  out += n.At(0);
  out += fs.DecimalSeparator;
  out += n.At(1);
  int e = n.IsZero() ? 0 : n.exponent - 1;
  out += 'E';
  out += e < 0 ? '-' : '+';
  AppendExponentDigits(out, std::abs(e), exponentDigits);
  return out;
}

struct FixedPart {
  std::string text;
  bool shortExponent = false;
};

FixedPart FixedText(const Digits& n, int decimals, bool minusOnZero, const TFormatSettings& fs) {
  FixedPart part;
  std::string& out = part.text;
  bool minus = n.negative && (!n.IsZero() || minusOnZero);
  int integerDigits = std::max(n.exponent, 1);
  int length = (minus ? 1 : 0) + integerDigits + (decimals > 0 ? decimals + 1 : 0);
  if (length > kMaxFixedLength) {
    Digits twoDigits = n;
    RoundHalfUp(twoDigits, 2);
    part.shortExponent = true;
    out = ShortExponentText(twoDigits, fs);
    return part;
  }
  out.reserve(length);
  if (minus) out += '-';
  if (n.exponent > 0)
    AppendIntegerDigits(out, n);
  else
    out += '0';
  if (decimals > 0) {
    out += fs.DecimalSeparator;
    AppendFractionDigits(out, n, decimals);
  }
  return part;
}

int ClampDecimals(int digits, int highest) {
  if (digits == -1) return 2;
  return std::min(digits, highest);
}

// Thousand separators into the integer part, counting from the decimal
// separator (or the end) back to the first character after a minus sign.
void InsertThousandSeparators(std::string& text, const TFormatSettings& fs) {
  std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t end = text.find(fs.DecimalSeparator);
  if (end == std::string::npos) end = text.size();
  if (end <= start) return;
  std::string out;
  out.reserve(text.size() + (end - start) / 3);
  out.append(text, 0, start);
  for (std::size_t i = start; i < end; ++i) {
    out += text[i];
    std::size_t rest = end - i - 1;
    if (rest > 0 && rest % 3 == 0) out += fs.ThousandSeparator;
  }
  out.append(text, end, std::string::npos);
  text.swap(out);
}

void TrimLeadingBlank(std::string& text) {
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
}

// Places the amount text and the currency string by the settings' currency
// formats (0..3 for positive amounts, 0..15 for negative ones).
std::string ApplyCurrencyFormat(const std::string& amount, bool negative, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + amount;
      case 1: return amount + c;
      case 2: return c + ' ' + amount;
      default: return amount + ' ' + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return '(' + c + amount + ')';
    case 1: return '-' + c + amount;
    case 2: return c + '-' + amount;
    case 3: return c + amount + '-';
    case 4: return '(' + amount + c + ')';
    case 5: return '-' + amount + c;
    case 6: return amount + '-' + c;
    case 7: return amount + c + '-';
    case 8: return '-' + amount + ' ' + c;
    case 9: return '-' + c + ' ' + amount;
    case 10: return amount + ' ' + c + '-';
    case 11: return c + ' ' + amount + '-';
    case 12: return c + ' ' + '-' + amount;
    case 13: return amount + '-' + ' ' + c;
    case 14: return '(' + c + ' ' + amount + ')';
    case 15: return '(' + amount + ' ' + c + ')';
    default: return amount;
  }
}

std::string NumberText(FixedPart part, const TFormatSettings& fs) {
  if (part.shortExponent) {
    TrimLeadingBlank(part.text);
    return part.text;
  }
  InsertThousandSeparators(part.text, fs);
  return part.text;
}

std::string CurrencyText(FixedPart part, const TFormatSettings& fs) {
  std::string& text = part.text;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  if (!part.shortExponent) InsertThousandSeparators(text, fs);
  return ApplyCurrencyFormat(text, negative, fs);
}

// NaN and the infinities stand in place of the digits, and the number and
// currency formats treat their names as digits ("+,Inf").
FixedPart FixedFloat(double value, int decimals, bool minusOnZero, const TFormatSettings& fs) {
  if (const char* special = SpecialText(value)) return FixedPart{special, false};
  if (decimals < 0) return FixedPart{ShortExponentText(DigitsForPrecision(value, 2), fs), true};
  return FixedText(DigitsForDecimals(value, decimals), decimals, minusOnZero, fs);
}

// The same of the exact binary value. A text too long for the fixed form
// falls back to the short exponent form with four exponent digits, as the
// library writes its extended type.
FixedPart ExactFixedFloat(double value, int decimals, bool minusOnZero, const TFormatSettings& fs) {
  if (const char* special = SpecialText(value)) return FixedPart{special, false};
  FixedPart part = FixedText(ExactDigitsForDecimals(value, decimals), decimals, minusOnZero, fs);
  if (part.shortExponent) part.text = ShortExponentText(DigitsOf(value, 2, true), fs, 4);
  return part;
}

// ---- Format strings ----------------------------------------------------------

// One section of a format string, taken apart.
struct Section {
  enum class Kind { Placeholder, Literal, Point, Exponent };
  struct Token {
    Kind kind;
    bool zero = false;            // "0" rather than "#"
    std::string_view text;        // literal text
  };
  std::vector<Token> tokens;
  int integerPlaceholders = 0;
  int fractionPlaceholders = 0;
  int requiredDecimals = 0;       // up to the last "0" after the point
  bool thousands = false;
  bool hasPoint = false;
  bool exponent = false;
  char exponentLetter = 'E';
  bool exponentPlus = false;      // "E+" writes the plus sign
  int exponentDigits = 0;
  std::size_t literalChars = 0;   // all literal texts together
  std::size_t exponentTokens = 0;
};

// Splits at the semicolons outside quotes; at most three sections count.
std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 3) return sections;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

constexpr int kMaxExponentPadding = 4;

Section ParseSection(std::string_view text) {
  Section s;
  std::size_t i = 0;
  auto literal = [&](std::size_t from, std::size_t len) {
    if (len == 0) return;
    s.tokens.push_back({Section::Kind::Literal, false, text.substr(from, len)});
    s.literalChars += len;
  };
  while (i < text.size()) {
    char c = text[i];
    if (s.exponent && c != '"' && c != '\'') {
      // After the exponent everything but quoted text stands for itself.
      std::size_t from = i;
      while (i < text.size() && text[i] != '"' && text[i] != '\'') ++i;
      literal(from, i - from);
      continue;
    }
    switch (c) {
      case '0':
      case '#':
        s.tokens.push_back({Section::Kind::Placeholder, c == '0', {}});
        if (s.hasPoint) {
          ++s.fractionPlaceholders;
          if (c == '0') s.requiredDecimals = s.fractionPlaceholders;
        } else {
          ++s.integerPlaceholders;
        }
        ++i;
        break;
      case '.':
        // Only the first point counts; later ones are dropped.
        if (!s.hasPoint) {
          s.hasPoint = true;
          s.tokens.push_back({Section::Kind::Point, false, {}});
        }
        ++i;
        break;
      case ',':
        s.thousands = true;
        ++i;
        break;
      case '"':
      case '\'': {
        std::size_t close = text.find(c, i + 1);
        if (close == std::string_view::npos) close = text.size();
        literal(i + 1, close - i - 1);
        i = close + 1;
        break;
      }
      case 'E':
      case 'e':
        if (i + 2 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') &&
            (text[i + 2] == '0' || text[i + 2] == '#')) {
          s.exponent = true;
          s.exponentLetter = c;
          s.exponentPlus = text[i + 1] == '+';
          i += 2;
          // "0" is an exponent digit always written, "#" one written when needed.
          // The library pads to four digits at most, whatever the zeros ask.
          while (i < text.size() && (text[i] == '0' || text[i] == '#')) {
            if (text[i] == '0' && s.exponentDigits < kMaxExponentPadding) ++s.exponentDigits;
            ++i;
          }
          s.tokens.push_back({Section::Kind::Exponent, false, {}});
          ++s.exponentTokens;
          break;
        }
        [[fallthrough]];
      default: {
        std::size_t from = i;
        while (i < text.size() && std::strchr("0#.,\"'Ee", text[i]) == nullptr) ++i;
        if (i == from) ++i;
        literal(from, i - from);
        break;
      }
    }
  }
  return s;
}

// A run of a number's digits, read through Digits::At so that positions past
// the significant ones read as zeros.
struct DigitWindow {
  const Digits& n;
  int start;
  int length;

  char operator[](int i) const { return n.At(start + i); }
};

// Writes the placeholders of a section: the integer digits are matched to
// the integer placeholders from the right (the leftmost one takes any excess),
// the fraction digits from the left; literals stay where they stand.
//
// The text is written through a plain pointer into a string sized beforehand
// for the longest it can be, then cut to what was written: every cell of a
// report passes here, and appending character by character cost more than
// finding the digits.
class SectionWriter {
public:
  SectionWriter(const Section& s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

  std::string Write(DigitWindow integer, bool zeroPadAllIntegers, DigitWindow fraction,
                    std::string_view exponent, bool minus) {
    // Every integer digit may bring a separator; each placeholder after the
    // point writes at most one digit, the first one the point as well.
    const std::size_t integerRoom =
        2 * static_cast<std::size_t>(std::max(integer.length, s_.integerPlaceholders));
    const std::size_t most = 1 + s_.literalChars + integerRoom + 1 +
                             static_cast<std::size_t>(fraction.length) +
                             s_.exponentTokens * exponent.size();
    std::string out(most, '\0');
    char* const begin = out.data();
    char* p = begin;
    if (minus) *p++ = '-';
    const int intLen = integer.length;
    int position = s_.integerPlaceholders;  // placeholder's digit position from the right
    int fracIndex = 0;
    // Without integer placeholders the integer digits go where the first
    // placeholder after the point stands.
    bool integersPending = s_.integerPlaceholders == 0;
    // Once a "0" has been written, the "#" after it write zeros too.
    bool padding = zeroPadAllIntegers;
    for (const auto& t : s_.tokens) {
      switch (t.kind) {
        case Section::Kind::Literal:
          p = Copy(p, t.text);
          break;
        case Section::Kind::Placeholder:
          if (position > 0) {
            padding = padding || t.zero;
            bool first = position == s_.integerPlaceholders;
            int from = first ? std::max(intLen, position) : position;
            for (int k = from; k >= position; --k) p = WriteIntegerDigit(p, integer, k, padding);
            --position;
          } else {
            if (integersPending) {
              for (int k = intLen; k >= 1; --k) p = WriteIntegerDigit(p, integer, k, false);
              integersPending = false;
            }
            // The separator goes right before the first decimal written.
            if (fracIndex < fraction.length) {
              if (fracIndex == 0) *p++ = fs_.DecimalSeparator;
              *p++ = fraction[fracIndex];
            }
            ++fracIndex;
          }
          break;
        case Section::Kind::Point:
          break;
        case Section::Kind::Exponent:
          p = Copy(p, exponent);
          break;
      }
    }
    out.resize(static_cast<std::size_t>(p - begin));
    return out;
  }

private:
  static char* Copy(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }

  // Digit at position k from the right (1 = units), or a padding zero.
  char* WriteIntegerDigit(char* p, DigitWindow digits, int k, bool pad) const {
    if (k <= digits.length) {
      *p++ = digits[digits.length - k];
    } else if (pad) {
      *p++ = '0';
    } else {
      return p;
    }
    if (s_.thousands && k > 1 && (k - 1) % 3 == 0) *p++ = fs_.ThousandSeparator;
    return p;
  }

  const Section& s_;
  const TFormatSettings& fs_;
};

// How many of `length` fraction digits from `start` to show: trailing zeros
// are dropped down to the required count. A number that rounds to zero keeps
// all its decimals, as the library writes it.
int FractionToShow(const Digits& n, int start, int length, int required, bool keepAll) {
  if (keepAll) return length;
  while (length > required && n.At(start + length - 1) == '0') --length;
  return length;
}

std::string WritePlain(const Section& s, Digits n, bool valueIsZero, bool minus,
                       const TFormatSettings& fs) {
  RoundHalfUp(n, n.exponent + s.fractionPlaceholders);
  // Below one there are no integer digits.
  DigitWindow integer{n, 0, std::max(n.exponent, 0)};
  int shown = FractionToShow(n, n.exponent, s.fractionPlaceholders, s.requiredDecimals,
                             !valueIsZero && n.IsZero());
  DigitWindow fraction{n, n.exponent, shown};
  return SectionWriter(s, fs).Write(integer, false, fraction, {}, minus);
}

std::string WriteScientific(const Section& s, Digits n, bool minus, const TFormatSettings& fs) {
  int mantissaDigits = s.integerPlaceholders + s.fractionPlaceholders;
  int exponent = 0;
  int integerDigits = 0;
  if (!n.IsZero()) {
    if (mantissaDigits > 0)
      RoundHalfUp(n, mantissaDigits);
    else if (n.d[0] >= '5')
      ++n.exponent;  // no mantissa digits: only the exponent shows the rounding
    exponent = n.exponent - s.integerPlaceholders;
    integerDigits = s.integerPlaceholders;
  }
  // A zero has no integer digits and all its decimals read as zeros.
  DigitWindow integer{n, 0, integerDigits};
  int shown = FractionToShow(n, s.integerPlaceholders, s.fractionPlaceholders, s.requiredDecimals,
                             false);
  DigitWindow fraction{n, s.integerPlaceholders, shown};
  std::string exponentText(1, s.exponentLetter);
  if (exponent < 0)
    exponentText += '-';
  else if (s.exponentPlus)
    exponentText += '+';
  AppendExponentDigits(exponentText, std::abs(exponent), s.exponentDigits);
  return SectionWriter(s, fs).Write(integer, n.IsZero(), fraction, exponentText, minus);
}

// The general format a pattern falls back to: the library writes it from its
// extended type, which rounds the 15 digits from 18 rather than from 17.
template <typename Float>
std::string WideGeneralText(Float value, const TFormatSettings& fs) {
  Digits n = DigitsOf(value, 18);
  RoundHalfUp(n, 15);
  return GeneralText(n, 15, fs);
}

// Past 17 integer digits the library gives up on the pattern and writes the
// general format.
constexpr int kMaxPatternExponent = 17;

// A format string taken apart once. Reports format millions of values with
// a handful of patterns, so the last few are kept.
class ParsedFormat {
public:
  void Parse(std::string_view format) {
    text_.assign(format);
    std::vector<std::string_view> parts = SplitSections(text_);
    count_ = static_cast<int>(parts.size());
    for (int i = 0; i < count_; ++i) {
      empty_[i] = parts[i].empty();
      sections_[i] = ParseSection(parts[i]);
    }
  }
  bool Is(std::string_view format) const { return text_ == format; }
  int Count() const { return count_; }
  bool Empty(int i) const { return empty_[i]; }
  const Section& At(int i) const { return sections_[i]; }

private:
  std::string text_;  // the sections' literals point into it
  int count_ = 0;
  bool empty_[3] = {};
  Section sections_[3];
};

const ParsedFormat& ParseFormat(std::string_view format) {
  constexpr int kCached = 8;
  thread_local ParsedFormat cache[kCached];
  thread_local bool used[kCached] = {};
  thread_local int next = 0;
  for (int i = 0; i < kCached; ++i)
    if (used[i] && cache[i].Is(format)) return cache[i];
  int slot = next;
  next = (next + 1) % kCached;
  used[slot] = true;
  cache[slot].Parse(format);
  return cache[slot];
}

template <typename General>
std::string FormatDigits(std::string_view format, const Digits& n, const TFormatSettings& fs,
                         General general) {
  const ParsedFormat& parsed = ParseFormat(format);
  int chosen = 0;
  bool minus = false;
  if (n.IsZero()) {
    if (parsed.Count() >= 3) chosen = 2;
  } else if (n.negative) {
    if (parsed.Count() >= 2)
      chosen = 1;
    else
      minus = true;
  }
  if (parsed.Empty(chosen)) return general();
  const Section& s = parsed.At(chosen);
  Digits magnitude = n;
  magnitude.negative = false;
  if (s.exponent) return WriteScientific(s, magnitude, minus, fs);
  if (magnitude.exponent > kMaxPatternExponent) return general();
  return WritePlain(s, magnitude, n.IsZero(), minus, fs);
}

// ---- Reading -----------------------------------------------------------------

// Control characters and blanks around a number are ignored.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameTextAscii(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// A number as the library's reader sees it: sign, digits with an optional
// point, optional exponent. Digits are kept without the point.
struct ParsedNumber {
  bool negative = false;
  std::string digits;      // integer and fraction digits, leading zeros dropped
  long long exponent = 0;  // value = 0.digits × 10^exponent when digits are kept
};

// The library's syntax, after the decimal separator became ".": a sign, then
// something (a lone "." or a lone exponent counts as zero), then, after an
// "e", a sign or at least one digit.
bool ParseNumber(std::string_view s, ParsedNumber& number) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long pointShift = 0;
  bool seenPoint = false;
  bool leading = true;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (leading && c == '0') {
        if (seenPoint) --pointShift;
        continue;
      }
      leading = false;
      number.digits += c;
      if (!seenPoint) ++pointShift;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i == s.size()) return false;
    bool negativeExponent = false;
    if (s[i] == '+' || s[i] == '-') negativeExponent = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) return false;
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  number.exponent = number.digits.empty() ? 0 : pointShift + exponent;
  return true;
}

// The number correctly rounded to the 80-bit extended type. Up to 19 digits
// times a power of ten up to 10^27, both exact in 64 bits of mantissa, need a
// single rounded operation; anything longer goes through the full reader.
long double WideValue(const ParsedNumber& number) {
  static constexpr long double kPowers[] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  const std::string& digits = number.digits;
  long long scale = number.exponent - static_cast<long long>(digits.size());
  if (digits.size() <= 19 && scale >= -27 && scale <= 27) {
    std::uint64_t whole = 0;
    for (char c : digits) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
    long double value = static_cast<long double>(whole);
    return scale >= 0 ? value * kPowers[scale] : value / kPowers[-scale];
  }
  std::string canonical = "0." + digits + "e" + std::to_string(number.exponent);
  long double value = 0;
  std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  return value;
}

// The text with the settings' decimal separator turned into ".", refused when
// it holds the thousand separator or a stray "." as the library refuses it.
bool NormalizeNumberText(const std::string& s, const TFormatSettings& fs, std::string& out) {
  if (fs.ThousandSeparator != fs.DecimalSeparator &&
      s.find(fs.ThousandSeparator) != std::string::npos)
    return false;
  out = s;
  if (fs.DecimalSeparator != '.') {
    if (out.find('.') != std::string::npos) return false;
    std::size_t p = out.find(fs.DecimalSeparator);
    if (p != std::string::npos) out[p] = '.';
  }
  return true;
}

bool ReadDouble(const std::string& s, const TFormatSettings& fs, double& value) {
  std::string text;
  if (!NormalizeNumberText(s, fs, text)) return false;
  std::string_view t = TrimBlanks(text);
  if (SameTextAscii(t, "nan") || SameTextAscii(t, "+nan") || SameTextAscii(t, "-nan")) {
    // The processor's default NaN, sign bit set, as the library reads it.
    value = -std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (SameTextAscii(t, "inf") || SameTextAscii(t, "+inf")) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (SameTextAscii(t, "-inf")) {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  ParsedNumber number;
  if (!ParseNumber(t, number)) return false;
  if (number.digits.empty()) {
    value = number.negative ? -0.0 : 0.0;
    return true;
  }
  // Far outside the range of doubles either way.
  if (number.exponent > 400) return false;
  if (number.exponent < -400) {
    value = number.negative ? -0.0 : 0.0;
    return true;
  }
  // The library reads into its 80-bit extended type and stores that as a
  // double; rounding twice the same way gives the same last bit.
  double magnitude = static_cast<double>(WideValue(number));
  if (std::isinf(magnitude)) return false;  // beyond the range of a double
  value = number.negative ? -magnitude : magnitude;
  return true;
}

// Currency the way the library reads it: the number in its extended type,
// times 10000, rounded half to even.
bool ReadCurrency(const std::string& s, const TFormatSettings& fs, Currency& value) {
  std::string text;
  if (!NormalizeNumberText(s, fs, text)) return false;
  ParsedNumber number;
  if (!ParseNumber(TrimBlanks(text), number)) return false;
  if (number.digits.empty() || number.exponent < -30) {
    value = Currency{};
    return true;
  }
  if (number.exponent > 20) return false;
  long double raw = std::nearbyint(WideValue(number) * 10000.0L);
  if (number.negative) raw = -raw;
  if (!(raw >= -9223372036854775808.0L && raw < 9223372036854775808.0L)) return false;
  value = Currency::FromRaw(static_cast<std::int64_t>(raw));
  return true;
}

[[noreturn]] void RaiseInvalidFloat(const std::string& s) {
  throw EConvertError("\"" + s + "\" is an invalid float");
}

}  // namespace

// ---- Floats to text ----------------------------------------------------------

std::string FloatToStr(double value) { return FloatToStr(value, DefaultFormatSettings()); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
  return GeneralFloat(value, 15, settings);
}

void FloatToStrInto(std::string& text, double value) {
  FloatToStrInto(text, value, DefaultFormatSettings());
}

void FloatToStrInto(std::string& text, double value, const TFormatSettings& settings) {
  char buffer[kGeneralTextRoom];
  const char* end = PutGeneralFloat(buffer, value, 15, settings);
  AssignInPlace(text, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, DefaultFormatSettings());
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  switch (format) {
    case TFloatFormat::ffGeneral:
      return GeneralFloat(value, precision, settings);
    case TFloatFormat::ffExponent:
      return ExponentFloat(value, precision, digits, settings);
    case TFloatFormat::ffFixed: {
      FixedPart part = FixedFloat(value, ClampDecimals(digits, 18), false, settings);
      if (part.shortExponent) TrimLeadingBlank(part.text);
      return part.text;
    }
    case TFloatFormat::ffNumber:
      return NumberText(FixedFloat(value, ClampDecimals(digits, 17), false, settings), settings);
    case TFloatFormat::ffCurrency: {
      int decimals = ClampDecimals(digits, 18);
      // With no decimals the library keeps the minus sign of a negative
      // amount that rounds to zero ("-0$"), with decimals it drops it.
      return CurrencyText(FixedFloat(value, decimals, decimals == 0, settings), settings);
    }
  }
  return {};
}

std::string ExactFloatToStrF(double value, TFloatFormat format, int digits,
                             const TFormatSettings& settings) {
  switch (format) {
    case TFloatFormat::ffNumber:
      return NumberText(ExactFixedFloat(value, ClampDecimals(digits, 17), false, settings), settings);
    case TFloatFormat::ffCurrency: {
      int decimals = ClampDecimals(digits, 18);
      return CurrencyText(ExactFixedFloat(value, decimals, decimals == 0, settings), settings);
    }
    default: {
      FixedPart part = ExactFixedFloat(value, ClampDecimals(digits, 18), false, settings);
      if (part.shortExponent) TrimLeadingBlank(part.text);
      return part.text;
    }
  }
}

std::string FormatFloat(const std::string& format, double value) {
  return FormatFloat(format, value, DefaultFormatSettings());
}

std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings) {
  if (std::isnan(value)) throw EInvalidOp("Invalid floating point operation");
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // Patterns take 17 digits, an exact half rounded up.
  return FormatDigits(format, DigitsOf(value, 17, true), settings,
                      [&] { return WideGeneralText(value, settings); });
}

// ---- Currency to text --------------------------------------------------------

std::string FormatCurr(const std::string& format, Currency value) {
  return FormatCurr(format, value, DefaultFormatSettings());
}

std::string FormatCurr(const std::string& format, Currency value, const TFormatSettings& settings) {
  // The library formats the amount as its extended float, 17 digits.
  long double amount = static_cast<long double>(value.Raw) / 10000.0L;
  Digits n = DigitsOf(amount, 17, true);
  return FormatDigits(format, n, settings, [&] { return WideGeneralText(amount, settings); });
}

std::string CurrToStr(Currency value) { return CurrToStr(value, DefaultFormatSettings()); }

// Amounts in reports are mostly below a hundred million units: those are put
// digit pair by digit pair once their digits are counted, and the four
// decimals likewise, their trailing zeros then left off, without a division
// for each digit.
char* PutCurrDigits(char* put, Currency value, char separator) {
  const bool negative = value.Raw < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value.Raw) : static_cast<std::uint64_t>(value.Raw);
  if (negative) *put++ = '-';
  const std::uint64_t units = magnitude / 10000;
  if (units < 100000000) {
    const auto few = static_cast<std::uint32_t>(units);
    int count = 1;
    for (std::uint32_t bound = 10; count < 8 && few >= bound; bound *= 10) ++count;
    PutShortDigits(put, few, count);
    put += count;
  } else {
    put = std::to_chars(put, put + 20, units).ptr;
  }
  const auto fraction = static_cast<std::uint32_t>(magnitude % 10000);
  if (fraction == 0) return put;
  *put++ = separator;
  PutDigitsOfCount<4>(put, fraction);
  int count = 4;
  while (put[count - 1] == '0') --count;  // the fraction is not 0: a digit stays
  return put + count;
}

std::string CurrToStr(Currency value, const TFormatSettings& settings) {
  return GeneralText(DigitsOfCurrency(value), 19, settings);
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits) {
  return CurrToStrF(value, format, digits, DefaultFormatSettings());
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits,
                       const TFormatSettings& settings) {
  switch (format) {
    case TFloatFormat::ffGeneral:
      return CurrToStr(value, settings);
    case TFloatFormat::ffExponent: {
      Digits n = DigitsOfCurrency(value);
      RoundHalfUp(n, 17);
      return ExponentText(n, 17, digits, settings);
    }
    case TFloatFormat::ffFixed: {
      int decimals = ClampDecimals(digits, 18);
      return FixedText(CurrencyDigitsForDecimals(value, decimals), decimals, false, settings).text;
    }
    case TFloatFormat::ffNumber: {
      int decimals = ClampDecimals(digits, 17);
      return NumberText(
          FixedText(CurrencyDigitsForDecimals(value, decimals), decimals, false, settings), settings);
    }
    case TFloatFormat::ffCurrency: {
      int decimals = ClampDecimals(digits, 18);
      return CurrencyText(FixedText(CurrencyDigitsForDecimals(value, decimals), decimals,
                                    decimals == 0, settings),
                          settings);
    }
  }
  return {};
}

// ---- Text to floats and currency ---------------------------------------------

double StrToFloat(const std::string& s) { return StrToFloat(s, DefaultFormatSettings()); }

double StrToFloat(const std::string& s, const TFormatSettings& settings) {
  double value = 0;
  if (!ReadDouble(s, settings, value)) RaiseInvalidFloat(s);
  return value;
}

double StrToFloatDef(const std::string& s, double defaultValue) {
  return StrToFloatDef(s, defaultValue, DefaultFormatSettings());
}

double StrToFloatDef(const std::string& s, double defaultValue, const TFormatSettings& settings) {
  double value = 0;
  return ReadDouble(s, settings, value) ? value : defaultValue;
}

bool TryStrToFloat(const std::string& s, double& value) {
  return TryStrToFloat(s, value, DefaultFormatSettings());
}

bool TryStrToFloat(const std::string& s, double& value, const TFormatSettings& settings) {
  double read = 0;
  if (!ReadDouble(s, settings, read)) return false;
  value = read;
  return true;
}

Currency StrToCurr(const std::string& s) { return StrToCurr(s, DefaultFormatSettings()); }

Currency StrToCurr(const std::string& s, const TFormatSettings& settings) {
  Currency value;
  if (!ReadCurrency(s, settings, value)) RaiseInvalidFloat(s);
  return value;
}

bool TryStrToCurr(const std::string& s, Currency& value) {
  return TryStrToCurr(s, value, DefaultFormatSettings());
}

bool TryStrToCurr(const std::string& s, Currency& value, const TFormatSettings& settings) {
  Currency read;
  if (!ReadCurrency(s, settings, read)) return false;
  value = read;
  return true;
}

}  // namespace qel
