/*
 * Rounds, raises to powers, takes logarithms and draws random numbers. Powers and logarithms are
 * worked out in long double and narrowed last; Checked turns an infinity found there into
 * EOverflow. Conversions to integers end in ToInt64, which rejects what 64 bits cannot hold. The
 * random functions share one generator, so a draw or a new seed by one caller moves the sequence
 * for the others.
 */
#include "platform/rtl/rtlmath.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace qel {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();
const double NegInfinity = -std::numeric_limits<double>::infinity();

namespace {

[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }
[[noreturn]] void RaiseZeroDivide() { throw EZeroDivide("Floating point division by zero"); }
[[noreturn]] void RaiseOverflow() { throw EOverflow("Floating point overflow"); }

// -2^63 <= value < 2^63, the range of a 64-bit integer.
std::int64_t ToInt64(double value) {
  constexpr double kLimit = 9223372036854775808.0;
  // The test is negated so that NaN, which fails both comparisons, raises too. The upper bound is
  // exclusive because 2^63 is one more than the largest integer.
  if (!(value >= -kLimit && value < kLimit)) RaiseInvalidOp();
  return static_cast<std::int64_t>(value);
}

// A finite result of finite arguments that overflowed.
double Checked(long double result) {
  double narrow = static_cast<double>(result);
  if (std::isinf(narrow)) RaiseOverflow();
  return narrow;
}

// The library multiplies out integral powers in its extended type.
long double WideIntPower(long double base, long long exponent) {
  // Negating in unsigned arithmetic gives the magnitude even of the lowest long long, whose signed
  // negation would overflow.
  unsigned long long n = exponent < 0 ? 0ULL - static_cast<unsigned long long>(exponent)
                                      : static_cast<unsigned long long>(exponent);
  long double result = 1;
  // Squares the base once per binary digit of n and multiplies in those whose bit is set: for n =
  // 13 (1101) that is base^1 * base^4 * base^8.
  while (n > 0) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return exponent < 0 ? 1 / result : result;
}

}  // namespace

bool IsNan(double value) { return std::isnan(value); }
bool IsInfinite(double value) { return std::isinf(value); }

std::int64_t Round(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  double floor = std::floor(value);
  double diff = value - floor;  // exact
  double rounded = floor;
  // A tie goes up only from an odd floor: 2.5 stays at 2, 3.5 becomes 4, and -2.5 with floor -3
  // becomes -2. fmod gives -1 for a negative odd floor, so the test is against 0, not 1.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
  return ToInt64(rounded);
}

std::int64_t Trunc(double value) { return ToInt64(std::trunc(value)); }
std::int64_t Ceil(double value) { return ToInt64(std::ceil(value)); }
std::int64_t Floor(double value) { return ToInt64(std::floor(value)); }

double Int(double value) { return std::trunc(value); }

double Frac(double value) {
  // The processor's default NaN, sign bit set, as the library answers.
  if (std::isinf(value)) return -NaN;
  return value - std::trunc(value);
}

double IntPower(double base, int exponent) {
  if (base == 0 && exponent < 0) RaiseZeroDivide();
  return Checked(WideIntPower(base, exponent));
}

double Power(double base, double exponent) {
  // Tested before NaN, so even NaN to the power 0 is 1.
  if (exponent == 0) return 1;
  if (std::isnan(base) || std::isnan(exponent)) return NaN;
  if (base == 0) {
    if (exponent < 0) RaiseZeroDivide();
    return 0;
  }
  // Infinite exponents equal their own truncation, but the size limit sends them on to the
  // logarithm branch.
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0) {
    long double result = WideIntPower(base, static_cast<long long>(exponent));
    // An infinite base may rightly give infinity, so only a finite one is checked for overflow.
    return std::isinf(base) ? static_cast<double>(result) : Checked(result);
  }
  if (base < 0) RaiseInvalidOp();
  long double result = std::exp(static_cast<long double>(exponent) * std::log(static_cast<long double>(base)));
  return std::isinf(base) || std::isinf(exponent) ? static_cast<double>(result) : Checked(result);
}

double Ln(double value) {
  if (value == 0) RaiseZeroDivide();
  // NaN fails both tests and comes back as NaN from the logarithm.
  if (value < 0) RaiseInvalidOp();
  return static_cast<double>(std::log(static_cast<long double>(value)));
}

double Exp(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  return Checked(std::exp(static_cast<long double>(value)));
}

double LnXP1(double value) {
  if (value == -1) RaiseZeroDivide();
  // Unlike Ln, NaN raises here.
  if (value < -1 || std::isnan(value)) RaiseInvalidOp();
  return static_cast<double>(std::log1p(static_cast<long double>(value)));
}

double Log10(double value) {
  if (value == 0) RaiseZeroDivide();
  if (value < 0) RaiseInvalidOp();
  return static_cast<double>(std::log10(static_cast<long double>(value)));
}

double Sqrt(double value) {
  if (value < 0) RaiseInvalidOp();
  return std::sqrt(value);
}

double RoundTo(double value, int digits) {
  double factor = static_cast<double>(WideIntPower(10, digits));
  return static_cast<double>(Round(value / factor)) * factor;
}

double SimpleRoundTo(double value, int digits) {
  // The half carries the sign of the value, so truncation moves ties away from zero: -2.5 - 0.5
  // gives -3.
  double half = value < 0 ? -0.5 : 0.5;
  if (digits >= 0) {
    double factor = static_cast<double>(WideIntPower(10, digits));
    return std::trunc(value / factor + half) * factor;
  }
  // Decimals are scaled by a whole power of ten instead of divided by a fraction such as 0.01,
  // which a double cannot hold exactly. With digits = -2, 0.125 becomes 12.5, then 13, then 0.13.
  double factor = static_cast<double>(WideIntPower(10, -static_cast<long long>(digits)));
  double scaled = value * factor;
  if (std::isinf(scaled) && std::isfinite(value)) RaiseOverflow();
  return std::trunc(scaled + half) / factor;
}

// ---- Random numbers ----------------------------------------------------------

namespace {

// MT19937 (Matsumoto and Nishimura), seeded the reference way.
class MersenneTwister {
public:
  void Seed(std::uint32_t seed) {
    seed_ = seed;
    state_[0] = seed;
    for (int i = 1; i < kN; ++i)
      state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    // Marks the state as used up, so the next draw generates a fresh block from the new seed.
    index_ = kN;
  }

  std::uint32_t SeedValue() const { return seed_; }

  std::uint32_t Next() {
    if (index_ >= kN) Generate();
    std::uint32_t y = state_[index_++];
    // These shifts scramble only the returned copy; the stored state must stay as it is for the
    // next Generate.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

private:
  static constexpr int kN = 624;
  static constexpr int kM = 397;

  void Generate() {
    for (int i = 0; i < kN; ++i) {
      // Joins the top bit of one word with the low 31 bits of the next. The update runs in place,
      // so from i = 227 on, (i + kM) % kN wraps to words already renewed in this pass.
      std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kN] & 0x7fffffffu);
      std::uint32_t next = state_[(i + kM) % kN] ^ (y >> 1);
      if (y & 1) next ^= 0x9908b0dfu;
      state_[i] = next;
    }
    index_ = 0;
  }

  std::uint32_t state_[kN] = {};
  int index_ = kN;
  std::uint32_t seed_ = 0;
};

// Built on first use with seed 0, so a run that never seeds it repeats the same sequence.
MersenneTwister& Generator() {
  static MersenneTwister generator = [] {
    MersenneTwister g;
    g.Seed(0);
    return g;
  }();
  return generator;
}

}  // namespace

// The largest draw, 4294967295, divided by 2^32 still stays below 1.
double Random() { return Generator().Next() * (1.0 / 4294967296.0); }

std::int32_t Random(std::int32_t range) {
  // The high half of the 32 × 32-bit product, signed as the library has it.
  std::int64_t product = static_cast<std::int64_t>(Generator().Next()) * range;
  // Scales without a division: a draw of 2^31 with range 6 gives 3.
  return static_cast<std::int32_t>(product >> 32);
}

void Randomize() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
               std::chrono::system_clock::now().time_since_epoch().count();
  // Folds the high half into the low one, so that both count in the 32-bit seed.
  Generator().Seed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

void SetRandSeed(std::uint32_t seed) { Generator().Seed(seed); }

// Answers the seed last set, not the position reached; setting it again restarts the sequence.
std::uint32_t RandSeed() { return Generator().SeedValue(); }

}  // namespace qel
