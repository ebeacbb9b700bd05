/*
 * Pins rounding, powers, logarithms and the seeded random generator to literal results, and checks
 * which error class and message answer an argument outside a function's domain. The rounding tests
 * are tables in which one row feeds several functions, so their differences show side by side.
 * Nearly every test stands alone, but the random generator keeps state between calls. That test
 * therefore sets the seed before it draws, and its literal answers hold only for the exact order
 * of calls written there.
 */
#include "platform/rtl/rtlmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

TEST(RtlMath, RoundGoesToEvenAndTruncTowardsZero) {
  struct Case {
    double value;
    std::int64_t round, trunc, ceil, floor;
  } cases[] = {
      {2.5, 2, 2, 3, 2},      {3.5, 4, 3, 4, 3},     {-2.5, -2, -2, -2, -3},
      {0.5, 0, 0, 1, 0},      {-0.5, 0, 0, 0, -1},   {1.5, 2, 1, 2, 1},
      {2.7, 3, 2, 3, 2},      {-2.7, -3, -2, -2, -3}, {2.1, 2, 2, 3, 2},
      {4503599627370495.5, 4503599627370496, 4503599627370495, 4503599627370496, 4503599627370495},
      {-9223372036854775808.0, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << c.value;
    EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
    EXPECT_EQ(Ceil(c.value), c.ceil) << c.value;
    EXPECT_EQ(Floor(c.value), c.floor) << c.value;
  }
  // The range is lopsided: -2^63 passes in the table above, while 2^63 is one past the largest
  // 64-bit integer and must raise.
  for (double bad : {9.3e18, -9.3e18, 9223372036854775808.0, NaN, Infinity, NegInfinity}) {
    EXPECT_THROW(Round(bad), EInvalidOp) << bad;
    EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
    EXPECT_THROW(Ceil(bad), EInvalidOp) << bad;
  }
}

TEST(RtlMath, FracAndIntKeepTheSign) {
  EXPECT_EQ(Frac(-2.5), -0.5);
  EXPECT_EQ(Int(-2.5), -2);
  EXPECT_EQ(Frac(2.75), 0.75);
  // The result is a double, so a whole number far beyond 64 bits comes back unchanged, and its
  // fraction is zero.
  EXPECT_EQ(Int(1e300), 1e300);
  EXPECT_EQ(Frac(1e300), 0);
  EXPECT_TRUE(IsNan(Frac(Infinity)));
  EXPECT_TRUE(IsInfinite(Int(NegInfinity)));
}

TEST(RtlMath, PowersAndLogarithms) {
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(-2, -2), 0.25);
  EXPECT_EQ(Power(0, 2), 0);
  EXPECT_DOUBLE_EQ(Power(2, 0.5), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(Power(1.5, 2.5), std::pow(1.5, 2.5));
  EXPECT_EQ(IntPower(2, 10), 1024);
  EXPECT_EQ(IntPower(2, -2), 0.25);
  EXPECT_EQ(Ln(1), 0);
  EXPECT_EQ(LnXP1(0), 0);
  // The logarithm of 1 + x is close to x - x²/2, here 1e-10 - 5e-21.
  EXPECT_DOUBLE_EQ(LnXP1(1e-10), 9.9999999995e-11);  // accurate where 1 + x is not
  EXPECT_EQ(Exp(0), 1);
  EXPECT_DOUBLE_EQ(Exp(1), 2.718281828459045);
  // Compared exactly: dividing the natural logarithms of 1000 and 10 in doubles would give
  // 2.9999999999999996.
  EXPECT_EQ(Log10(1000), 3);
  EXPECT_EQ(Sqrt(16), 4);
  EXPECT_EQ(Exp(-1000), 0);  // too small: zero, as the library leaves it
}

TEST(RtlMath, InvalidArgumentsRaiseTheLibrarysErrors) {
  // Compares the class name as text, so a derived or base error class does not pass for the
  // expected one. A call that returns normally is a failure too.
  auto expectError = [](auto call, const char* className, const char* message) {
    try {
      call();
      ADD_FAILURE() << "no error, expected " << className;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), className);
      EXPECT_EQ(e.Message(), message);
    }
  };
  const char* invalid = "Invalid floating point operation";
  const char* zeroDivide = "Floating point division by zero";
  const char* overflow = "Floating point overflow";
  expectError([] { Ln(0); }, "EZeroDivide", zeroDivide);
  expectError([] { Ln(-1); }, "EInvalidOp", invalid);
  expectError([] { Log10(0); }, "EZeroDivide", zeroDivide);
  expectError([] { LnXP1(-1); }, "EZeroDivide", zeroDivide);
  expectError([] { LnXP1(-2); }, "EInvalidOp", invalid);
  expectError([] { Sqrt(-1); }, "EInvalidOp", invalid);
  // The exponent is not a whole number, so the negative base is refused even though -8 has a real
  // cube root.
  expectError([] { Power(-8, 1.0 / 3); }, "EInvalidOp", invalid);
  expectError([] { Power(0, -1); }, "EZeroDivide", zeroDivide);
  expectError([] { Power(10, 400); }, "EOverflow", overflow);
  expectError([] { Exp(1000); }, "EOverflow", overflow);
  expectError([] { Exp(NaN); }, "EInvalidOp", invalid);
  expectError([] { RoundTo(1e20, -2); }, "EInvalidOp", invalid);
}

TEST(RtlMath, RoundToAndSimpleRoundTo) {
  struct Case {
    double value;
    int digits;
    double roundTo, simpleRoundTo;
  } cases[] = {
      {1.235, -2, 1.24, 1.24},   {1.245, -2, 1.25, 1.25},   {-1.235, -2, -1.24, -1.24},
      {2.675, -2, 2.68, 2.68},   {1.005, -2, 1, 1},         {0.285, -2, 0.28, 0.28},
      {0.125, -2, 0.12, 0.13},   // halves: to even against away from zero
      {2.5, 0, 2, 3},            {-2.5, 0, -2, -3},         {1250, 2, 1200, 1300},
      {1350, 2, 1400, 1400},     {123.456, 1, 120, 120},
      {1.23456789, -5, 1.2345700000000002, 1.23457},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundTo(c.value, c.digits), c.roundTo) << c.value << " " << c.digits;
    EXPECT_EQ(SimpleRoundTo(c.value, c.digits), c.simpleRoundTo) << c.value << " " << c.digits;
  }
  EXPECT_EQ(SimpleRoundTo(1.235), 1.24);  // two decimals unless told otherwise
  // RoundTo raises for these same arguments; SimpleRoundTo hands the value back.
  EXPECT_EQ(SimpleRoundTo(1e20, -2), 1e20);
}

TEST(RtlMath, RandomIsTheSameForTheSameSeed) {
  // The library's generator: these are its first answers for seed 42.
  SetRandSeed(42);
  EXPECT_EQ(RandSeed(), 42u);
  EXPECT_EQ(Random(), 0.37454011430963874);
  // Both forms of Random advance the same state, so this answer depends on the draw before it.
  EXPECT_EQ(Random(100), 79);

  // Seeds anew on each call, so the sequence depends on the seed alone and not on earlier draws.
  auto draw = [](std::uint32_t seed) {
    SetRandSeed(seed);
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) values.push_back(Random());
    return values;
  };
  EXPECT_EQ(draw(7), draw(7));
  EXPECT_NE(draw(7), draw(8));

  SetRandSeed(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    double r = Random();
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
    int n = Random(10);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 10);
    seen.insert(n);
  }
  // With the fixed seed this is repeatable: 2000 draws must reach each of the ten values.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(Random(0), 0);
  int negative = Random(-5);  // the library answers in [-5, 0)
  EXPECT_GE(negative, -5);
  EXPECT_LT(negative, 0);
}

}  // namespace
}  // namespace qel
