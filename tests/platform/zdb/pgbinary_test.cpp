// PostgreSQL values in binary form turned into the text the server writes
// for them (DateStyle ISO, shortest floats), without a server: the forms a
// binary cursor gives that the tests against the server cannot reach alone
// (every text form of a float, numeric digits of every weight, dates and
// times before the year 1).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/zdb/zdbtypes.h"
#include "platform/zdb/zpgbinary.h"

namespace qel::zdb {
namespace {

// Big-endian bytes of integers of `width` bytes each.
std::string BigEndian(std::initializer_list<std::int64_t> values, int width) {
  std::string bytes;
  for (const std::int64_t value : values)
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
      bytes += static_cast<char>((static_cast<std::uint64_t>(value) >> shift) & 0xFF);
  return bytes;
}

// A binary numeric: digit count, weight, sign, display scale, then the
// digits of base 10000.
std::string Numeric(int weight, int sign, int scale, std::initializer_list<std::int64_t> digits) {
  return BigEndian({static_cast<std::int64_t>(digits.size()), weight, sign, scale}, 2) + BigEndian(digits, 2);
}

std::string Float8(double value) { return BigEndian({std::bit_cast<std::int64_t>(value)}, 8); }
std::string Float4(float value) { return BigEndian({std::bit_cast<std::int32_t>(value)}, 4); }

struct Case {
  unsigned type;
  std::string bytes;
  const char* text;
};

TEST(PgBinaryText, EveryTypeGivesTheServersText) {
  const Case cases[] = {
      {kBool, "\x01", "t"},
      {kBool, std::string(1, '\0'), "f"},
      {kInt2, BigEndian({-32768}, 2), "-32768"},
      {kInt4, BigEndian({2147483647}, 4), "2147483647"},
      {kInt8, BigEndian({std::numeric_limits<std::int64_t>::min()}, 8), "-9223372036854775808"},
      {kOid, BigEndian({4294967295}, 4), "4294967295"},
      {kText, "запись", "запись"},
      {kBpchar, "ab   ", "ab   "},
      {kBytea, std::string("\0\xff\x41\x0a", 4), "\\x00ff410a"},
      {kBytea, "", "\\x"},
      // Floats: fixed-point from 1e-4 to below 1e15 (a float4: 1e6), the
      // shortest digits that give the value back, exponents of two digits
      // at least.
      {kFloat8, Float8(0.1), "0.1"},
      {kFloat8, Float8(0.0001), "0.0001"},
      {kFloat8, Float8(0.00001), "1e-05"},
      {kFloat8, Float8(0.000123), "0.000123"},
      {kFloat8, Float8(100000000000000.0), "100000000000000"},
      {kFloat8, Float8(1e15), "1e+15"},
      {kFloat8, Float8(123456789012345678.0), "1.2345678901234568e+17"},
      {kFloat8, Float8(-1.5e300), "-1.5e+300"},
      {kFloat8, Float8(1e-300), "1e-300"},
      {kFloat8, Float8(12.5), "12.5"},
      {kFloat8, Float8(-0.0), "-0"},
      {kFloat8, Float8(0.0), "0"},
      {kFloat8, Float8(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {kFloat8, Float8(-std::numeric_limits<double>::infinity()), "-Infinity"},
      {kFloat4, Float4(0.1f), "0.1"},
      {kFloat4, Float4(100000.0f), "100000"},
      {kFloat4, Float4(1e6f), "1e+06"},
      {kFloat4, Float4(1234567.0f), "1.234567e+06"},
      {kFloat4, Float4(1e-45f), "1e-45"},
      {kFloat4, Float4(std::numeric_limits<float>::infinity()), "Infinity"},
      // Numeric: the integer part without leading zeros, "0" without one,
      // then exactly the display scale's decimals.
      {kNumeric, Numeric(0, 0x0000, 0, {}), "0"},
      {kNumeric, Numeric(0, 0x0000, 2, {}), "0.00"},
      {kNumeric, Numeric(0, 0x4000, 2, {12, 3400}), "-12.34"},
      {kNumeric, Numeric(1, 0x0000, 0, {1, 0}), "10000"},
      {kNumeric, Numeric(1, 0x4000, 1, {1234, 5678, 5000}), "-12345678.5"},
      {kNumeric, Numeric(1, 0x0000, 4, {1, 5, 1}), "10005.0001"},
      {kNumeric, Numeric(-1, 0x0000, 4, {1}), "0.0001"},
      {kNumeric, Numeric(-2, 0x0000, 8, {1}), "0.00000001"},
      {kNumeric, Numeric(-2, 0x0000, 6, {100}), "0.000001"},
      {kNumeric, Numeric(0, 0x0000, 6, {7, 1200}), "7.120000"},
      {kNumeric, Numeric(0, 0x0000, 1, {7, 1299}), "7.1"},
      {kNumeric, Numeric(7, 0x0000, 9, {12, 3456, 7890, 1234, 5678, 9012, 3456, 7890, 1234, 5678, 9000}),
       "123456789012345678901234567890.123456789"},
      {kNumeric, Numeric(0, 0xC000, 0, {}), "NaN"},
      {kNumeric, Numeric(0, 0xD000, 0, {}), "Infinity"},
      {kNumeric, Numeric(0, 0xF000, 0, {}), "-Infinity"},
      // Dates: days from 2000-01-01; years before 1 written BC at the end.
      {kDate, BigEndian({0}, 4), "2000-01-01"},
      {kDate, BigEndian({59}, 4), "2000-02-29"},
      {kDate, BigEndian({-1}, 4), "1999-12-31"},
      {kDate, BigEndian({-36525}, 4), "1899-12-31"},
      {kDate, BigEndian({-730119}, 4), "0001-01-01"},
      {kDate, BigEndian({-730120}, 4), "0001-12-31 BC"},
      {kDate, BigEndian({-746117}, 4), "0044-03-15 BC"},
      {kDate, BigEndian({2921939}, 4), "9999-12-31"},
      {kDate, BigEndian({2921940}, 4), "10000-01-01"},
      {kDate, BigEndian({std::numeric_limits<std::int32_t>::max()}, 4), "infinity"},
      {kDate, BigEndian({std::numeric_limits<std::int32_t>::min()}, 4), "-infinity"},
      // Times: microseconds; fractions without their trailing zeros.
      {kTime, BigEndian({0}, 8), "00:00:00"},
      {kTime, BigEndian({21600000000}, 8), "06:00:00"},
      {kTime, BigEndian({45296789012}, 8), "12:34:56.789012"},
      {kTime, BigEndian({45296500000}, 8), "12:34:56.5"},
      {kTime, BigEndian({1}, 8), "00:00:00.000001"},
      {kTime, BigEndian({86400000000}, 8), "24:00:00"},
      {kTimestamp, BigEndian({64800000000}, 8), "2000-01-01 18:00:00"},
      {kTimestamp, BigEndian({-1}, 8), "1999-12-31 23:59:59.999999"},
      {kTimestamp, BigEndian({-86400000000 * 730120 + 36000250000}, 8), "0001-12-31 10:00:00.25 BC"},
      {kTimestamp, BigEndian({std::numeric_limits<std::int64_t>::max()}, 8), "infinity"},
      {kTimestamp, BigEndian({std::numeric_limits<std::int64_t>::min()}, 8), "-infinity"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.type) + " " + test.text);
    EXPECT_EQ(PgTextOfBinary(test.type, test.bytes), test.text);
  }
}

TEST(PgBinaryText, BytesThatAreNoValueOfTheTypeAreRefused) {
  const Case cases[] = {
      {kInt4, BigEndian({1}, 2), ""},
      {kDate, BigEndian({1}, 8), ""},
      {kNumeric, BigEndian({2, 0, 0, 0}, 2) + BigEndian({1}, 2), ""},  // one digit of two
      {kNumeric, Numeric(0, 0x0000, 0, {10000}), ""},
      {kNumeric, Numeric(0, 0x1234, 0, {1}), ""},
      {kTime, BigEndian({86400000001}, 8), ""},
      {1186 /* interval */, BigEndian({0, 0}, 8), ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.type);
    EXPECT_THROW(PgTextOfBinary(test.type, test.bytes), EZDatabaseError);
  }
}

// The direct readings give what the text gives, read as a number.
TEST(PgBinaryText, DirectReadingsGiveTheValuesOfTheTexts) {
  std::int64_t raw = 0;
  struct Money {
    std::string bytes;
    bool direct;
    std::int64_t raw;
  };
  const Money monies[] = {
      {Numeric(0, 0x4000, 2, {12, 3400}), true, -123400},
      {Numeric(-1, 0x0000, 2, {500}), true, 500},
      {Numeric(-1, 0x0000, 2, {599}), true, 500},  // the text shows 0.05
      {Numeric(2, 0x0000, 4, {99, 9999, 9999, 9999}), true, 99999999999999},
      {Numeric(0, 0x0000, 0, {}), true, 0},
      {Numeric(3, 0x0000, 0, {1, 0, 0, 0}), false, 0},  // past a million million: the text decides
      {Numeric(0, 0x0000, 5, {1, 1}), false, 0},
      {Numeric(0, 0xC000, 0, {}), false, 0},
  };
  for (const Money& money : monies) {
    SCOPED_TRACE(money.raw);
    EXPECT_EQ(PgBinarySmallMoney(money.bytes, raw), money.direct);
    if (money.direct) {
      EXPECT_EQ(raw, money.raw);
    }
  }
  double value = 0;
  ASSERT_TRUE(PgBinaryFloat(kFloat4, Float4(0.1f), value));
  EXPECT_EQ(value, 0.1);
  ASSERT_TRUE(PgBinaryFloat(kFloat4, Float4(16777217.0f), value));
  EXPECT_EQ(value, 16777216.0);
  // Any NaN reads as the text "NaN" does.
  ASSERT_TRUE(PgBinaryFloat(kFloat8, BigEndian({-2251799813685248}, 8), value));  // 0xFFF8...: a negative NaN
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value),
            std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(PgBinaryFloat(kFloat8, Float4(1.0f), value));
  std::int64_t integer = 0;
  ASSERT_TRUE(PgBinaryInteger(kOid, BigEndian({4294967295}, 4), integer));
  EXPECT_EQ(integer, 4294967295);
  ASSERT_TRUE(PgBinaryInteger(kInt4, BigEndian({-5}, 4), integer));
  EXPECT_EQ(integer, -5);
  EXPECT_FALSE(PgBinaryInteger(kInt8, BigEndian({1}, 4), integer));
}

}  // namespace
}  // namespace qel::zdb
