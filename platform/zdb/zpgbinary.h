// PostgreSQL values in binary form, as a binary cursor gives them.
//
// The text form of a result costs the server its output functions (numbers
// and dates written out digit by digit), and those are most of what it
// spends making the rows of a plain query. A cursor declared BINARY gives
// the values in their binary form instead; the reader then has to make of
// each exactly what it makes of the text form, values, nulls and errors
// alike. The types here are those whose binary form can be turned into the
// very text the server writes for them on this driver's links (DateStyle
// ISO, extra_float_digits above 0, texts in the client's encoding), so any
// reading the text form takes, the binary form can take through that text;
// the usual ones are read directly to the same value. A statement with a
// column of any other type (time zones, intervals, arrays, json, ...) keeps
// its text cursor.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qel::zdb {

// The server's codes of the types the driver knows by name.
enum TPgType : unsigned {
  kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
  kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043,
  kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kTimeTz = 1266,
  kNumeric = 1700, kUuid = 2950,
};

// Whether the binary form of a column of the type (its server type code)
// is read here.
bool PgReadsBinary(unsigned type) noexcept;

// Whether the binary form of the type is its text form itself (texts in the
// client's encoding, exactly as the text form gives them).
bool PgBinaryIsText(unsigned type) noexcept;

// The text the server writes for a value of the type given in binary form.
// Raises EZDatabaseError when the bytes are no value of the type.
std::string PgTextOfBinary(unsigned type, std::string_view bytes);

// Big-endian integers of the binary forms.
inline std::uint16_t PgUint16(const char* at) noexcept {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return __builtin_bswap16(value);
}
inline std::uint32_t PgUint32(const char* at) noexcept {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return __builtin_bswap32(value);
}
inline std::uint64_t PgUint64(const char* at) noexcept {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return __builtin_bswap64(value);
}

// The number of a binary integer of 2, 4 or 8 bytes (an oid unsigned);
// false for another length.
bool PgBinaryInteger(unsigned type, std::string_view bytes, std::int64_t& value) noexcept;

// The double the text form of a binary float4 or float8 reads as (the
// shortest text that gives the value back, read as a double).
bool PgBinaryFloat(unsigned type, std::string_view bytes, double& value) noexcept;

// A binary numeric of at most four decimals and below a million million,
// in ten-thousandths, as its text reads; false for any other (NaN,
// infinities, more decimals, larger values), which goes through its text.
bool PgBinarySmallMoney(std::string_view bytes, std::int64_t& raw) noexcept;

// The days of a binary date counted from 2000-01-01 (the bounds of the
// type stand for -infinity and infinity).
bool PgBinaryDays(std::string_view bytes, std::int32_t& days) noexcept;

}  // namespace qel::zdb
