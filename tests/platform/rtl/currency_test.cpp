/*
 * Checks a fixed-point money type whose Raw is a 64-bit count of ten-thousandths, so 2.5 is held
 * as 25000. The tests build values from raw counts, doubles, whole numbers or text and compare the
 * resulting Raw, so no floating-point tolerance comes in. The cases fix how ties round, which
 * error a failure raises, and that text is read exactly while a double carries its binary error
 * into the product.
 */
#include "platform/rtl/currency.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Currency, FromDoubleRoundsTheDoubleProductHalvesToEven) {
  struct Case {
    double value;
    std::int64_t raw;
  };
  const Case cases[] = {
      {2.5, 25000},        {0.00005, 0},          {0.00015, 1},  // 1.4999999999999998 as a double
      {0.00025, 2},        {0.000050001, 1},      {-0.00005, 0}, {-0.00015, -1},
      {1.23456, 12346},    {-922337203685477.0, -9223372036854769664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Currency::FromDouble(c.value).Raw, c.raw);
  }
  EXPECT_THROW(Currency::FromDouble(1e20), EOverflow);
  // The nearest double is 922337203685477.625, and times 10000 it rounds to 2^63, one past kMax.
  // The same digits given as text do fit, because text is read exactly.
  EXPECT_THROW(Currency::FromDouble(922337203685477.5807), EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_EQ(Currency::FromRaw(25000).ToDouble(), 2.5);
}

TEST(Currency, TryParseIsExact) {
  struct Case {
    const char* text;
    std::int64_t raw;
  };
  const Case good[] = {
      {"0.00015", 2},  // exact, unlike the double
      {"0.00025", 2},
      {"0.00035", 4},
      {"1.00015", 10002},
      {"-0.00015", -2},
      {"0.000050000000001", 1},
      {"123456789.00005", 1234567890000},
      {"  5", 50000},
      {"+7.5", 75000},
      {"1.5e3", 15000000},
      {"1e-4", 1},
      {"0.99999", 10000},
      {"5.", 50000},
      {".5", 5000},
      {"922337203685477.5807", kMax},
      {"-922337203685477.5808", kMin},
      {"0", 0},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    Currency value;
    ASSERT_TRUE(Currency::TryParse(c.text, value));
    EXPECT_EQ(value.Raw, c.raw);
  }
  // Leading spaces are accepted but trailing ones are not, and a refused text must leave the
  // output as it was, hence the 42.
  for (const char* bad : {"", " ", "-", "abc", "1,5", "1.5x", "5 ", "$10", "1..5", "1e", "nan"}) {
    SCOPED_TRACE(bad);
    Currency value = Currency::FromRaw(42);
    EXPECT_FALSE(Currency::TryParse(bad, value));
    EXPECT_EQ(value.Raw, 42);
  }
  Currency value;
  // Well-formed text beyond the range raises instead of returning false, so callers of TryParse
  // still have to handle EOverflow.
  EXPECT_THROW(Currency::TryParse("922337203685477.5808", value), EOverflow);
  EXPECT_THROW(Currency::TryParse("1e300", value), EOverflow);
}

TEST(Currency, ProductsAndQuotientsRoundHalvesToEven) {
  const auto c = [](std::int64_t raw) { return Currency::FromRaw(raw); };
  EXPECT_EQ((c(12345) * c(12345)).Raw, 15240);  // 1.52399025
  EXPECT_EQ((c(1) * c(5000)).Raw, 0);           // 0.00005
  EXPECT_EQ((c(1) * c(15000)).Raw, 2);          // 0.00015
  EXPECT_EQ((c(-1) * c(15000)).Raw, -2);
  EXPECT_EQ((c(123456781234) * c(987654321)).Raw, 12193262344251181);
  EXPECT_EQ((c(10000) / c(30000)).Raw, 3333);
  EXPECT_EQ((c(20000) / c(30000)).Raw, 6667);
  EXPECT_EQ((c(-20000) / c(30000)).Raw, -6667);
  EXPECT_EQ((c(5) / c(10)).Raw, 5000);
  EXPECT_EQ((c(1) / c(20000)).Raw, 0);  // 0.00005
  EXPECT_EQ((c(3) / c(20000)).Raw, 2);  // 0.00015
  EXPECT_THROW(c(10000) / c(0), EZeroDivide);
  EXPECT_THROW(c(0) / c(0), EInvalidOp);
}

TEST(Currency, OverflowRaises) {
  const Currency max = Currency::FromRaw(kMax);
  const Currency min = Currency::FromRaw(kMin);
  const Currency tiny = Currency::FromRaw(1);
  EXPECT_THROW(max + tiny, EOverflow);
  EXPECT_THROW(min - tiny, EOverflow);
  EXPECT_THROW(-min, EOverflow);
  EXPECT_THROW(max * Currency::FromInt(2), EOverflow);
  // Dividing by 0.5 doubles the maximum, so a quotient can overflow as well as a product.
  EXPECT_THROW(max / Currency::FromRaw(5000), EOverflow);
  // kMax / 1000 fits in 64 bits, but scaling it by 10000 does not.
  EXPECT_THROW(Currency::FromInt(kMax / 1000), EOverflow);
  EXPECT_EQ((max - tiny + tiny).Raw, kMax);
  static_assert(Currency::FromInt(3).Raw == 30000);
  static_assert(Currency::FromInt(1) + Currency::FromRaw(5) == Currency::FromRaw(10005));
}

}  // namespace
}  // namespace qel
