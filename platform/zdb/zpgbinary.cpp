#include "platform/zdb/zpgbinary.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/zdb/zdbtypes.h"

namespace qel::zdb {

bool PgReadsBinary(unsigned type) noexcept {
  switch (type) {
    case kBool: case kBytea: case kName: case kInt8: case kInt2: case kInt4: case kText:
    case kOid: case kFloat4: case kFloat8: case kBpchar: case kVarchar: case kDate: case kTime:
    case kTimestamp: case kNumeric:
      return true;
    default:
      // A time zone's text depends on the session's zone rules; "char"
      // writes some bytes as escapes; the rest have no reading here.
      return false;
  }
}

bool PgBinaryIsText(unsigned type) noexcept {
  return type == kText || type == kVarchar || type == kBpchar || type == kName;
}

namespace {

[[noreturn]] void BadValue(unsigned type, std::size_t length) {
  throw EZDatabaseError("The server sent " + std::to_string(length) +
                        " bytes that are no binary value of its type " + std::to_string(type));
}

void AppendNumber(std::string& text, std::uint64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  text.append(buffer, end);
}

// At least `width` digits, led by zeros.
void AppendPadded(std::string& text, std::uint64_t value, int width) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) text += '0';
  text.append(buffer, end);
}

// ---- Floats

// The value the text form of a NaN ("NaN") is read as.
double NaNAsRead() noexcept {
  static const double value = [] {
    double nan = std::numeric_limits<double>::quiet_NaN();
    const char text[] = "NaN";
    std::from_chars(text, text + 3, nan);
    return nan;
  }();
  return value;
}

// The shortest digits that give the value back (of a float when `single`),
// and the power of ten of the first one.
template <class Float>
void ShortestDigits(Float value, std::string& digits, int& exponent) {
  char buffer[64];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const char* at = buffer;
  if (*at == '-') ++at;
  digits.clear();
  for (; at < end && *at != 'e'; ++at)
    if (*at != '.') digits += *at;
  exponent = 0;
  if (at < end) {
    ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    std::from_chars(at, end, exponent);
    if (negative) exponent = -exponent;
  }
}

// The server's shortest text of a float: fixed-point while the power of ten
// of the first digit lies from -4 to below 15 digits (6 for a float4), as
// printf's %g does with that precision, else d.ddde+XX.
template <class Float>
std::string ShortestText(Float value, int fixedBelow) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::string text = std::signbit(value) ? "-" : "";
  if (value == 0) return text + "0";
  std::string digits;
  int exponent;
  ShortestDigits(value, digits, exponent);
  const int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= fixedBelow) {
    text += digits[0];
    if (count > 1) text.append(".").append(digits, 1);
    text += exponent < 0 ? "e-" : "e+";
    AppendPadded(text, static_cast<std::uint64_t>(std::abs(exponent)), 2);
  } else if (exponent < 0) {
    text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  } else if (exponent + 1 >= count) {
    text.append(digits).append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    text.append(digits, 0, static_cast<std::size_t>(exponent + 1))
        .append(".")
        .append(digits, static_cast<std::size_t>(exponent + 1));
  }
  return text;
}

float Float4Of(std::string_view bytes) {
  const std::uint32_t bits = PgUint32(bytes.data());
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double Float8Of(std::string_view bytes) {
  const std::uint64_t bits = PgUint64(bytes.data());
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---- Numeric: a sign, a weight (the power of 10000 of the first digit),
// a display scale and digits of base 10000

constexpr std::uint16_t kNumericPositive = 0x0000, kNumericNegative = 0x4000, kNumericNaN = 0xC000,
                        kNumericPlusInfinity = 0xD000, kNumericMinusInfinity = 0xF000;

struct TPgNumeric {
  int Count = 0;
  int Weight = 0;
  std::uint16_t Sign = 0;
  int Scale = 0;
  const char* Digits = nullptr;

  // The digit of base 10000 at `index` (0: the one of power Weight); 0
  // outside those given.
  unsigned Digit(int index) const noexcept {
    return index >= 0 && index < Count ? PgUint16(Digits + 2 * index) : 0;
  }
};

bool ReadNumeric(std::string_view bytes, TPgNumeric& number) noexcept {
  if (bytes.size() < 8) return false;
  const char* at = bytes.data();
  number.Count = static_cast<std::int16_t>(PgUint16(at));
  number.Weight = static_cast<std::int16_t>(PgUint16(at + 2));
  number.Sign = PgUint16(at + 4);
  number.Scale = static_cast<std::int16_t>(PgUint16(at + 6));
  number.Digits = at + 8;
  if (number.Count < 0 || number.Scale < 0 || bytes.size() != 8 + 2 * static_cast<std::size_t>(number.Count))
    return false;
  for (int i = 0; i < number.Count; ++i)
    if (number.Digit(i) > 9999) return false;
  return number.Sign == kNumericPositive || number.Sign == kNumericNegative || number.Sign == kNumericNaN ||
         number.Sign == kNumericPlusInfinity || number.Sign == kNumericMinusInfinity;
}

// The four decimal digits of a digit of base 10000.
void AppendFour(std::string& text, unsigned digit) {
  text += static_cast<char>('0' + digit / 1000);
  text += static_cast<char>('0' + digit / 100 % 10);
  text += static_cast<char>('0' + digit / 10 % 10);
  text += static_cast<char>('0' + digit % 10);
}

// As the server writes it: the integer part without leading zeros ("0" when
// there is none), then exactly Scale decimals.
std::string NumericText(const TPgNumeric& number) {
  if (number.Sign == kNumericNaN) return "NaN";
  if (number.Sign == kNumericPlusInfinity) return "Infinity";
  if (number.Sign == kNumericMinusInfinity) return "-Infinity";
  std::string text = number.Sign == kNumericNegative ? "-" : "";
  int index = 0;
  if (number.Weight < 0) {
    text += '0';
    index = number.Weight + 1;
  } else {
    AppendNumber(text, number.Digit(0));
    for (index = 1; index <= number.Weight; ++index) AppendFour(text, number.Digit(index));
  }
  if (number.Scale > 0) {
    text += '.';
    const std::size_t end = text.size() + static_cast<std::size_t>(number.Scale);
    while (text.size() < end) AppendFour(text, number.Digit(index++));
    text.resize(end);
  }
  return text;
}

// ---- Dates and times: days from 2000-01-01, microseconds from its midnight

constexpr std::int64_t kMicrosPerDay = 86400000000;

// The proleptic Gregorian date of a day counted from 2000-01-01; the year
// before 1 is 0.
void CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Counted from 0000-03-01, in eras of 400 years of 146097 days, a year
  // beginning in March so that the leap day ends it.
  const std::int64_t shifted = days + 730425;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(shifted - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned fromMarch = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * fromMarch + 2) / 5 + 1;
  month = fromMarch < 10 ? fromMarch + 3 : fromMarch - 9;
  year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
}

// "YYYY-MM-DD"; a year before 1 is written as the year BC, and "BC" goes at
// the end of the whole text (`bc`).
void AppendDate(std::string& text, std::int64_t days, bool& bc) {
  std::int64_t year;
  unsigned month, day;
  CivilDate(days, year, month, day);
  bc = year <= 0;
  AppendPadded(text, static_cast<std::uint64_t>(bc ? 1 - year : year), 4);
  text += '-';
  AppendPadded(text, month, 2);
  text += '-';
  AppendPadded(text, day, 2);
}

// "HH:MM:SS" and, when there are any, the microseconds without their
// trailing zeros.
void AppendTime(std::string& text, std::int64_t micros) {
  const std::int64_t seconds = micros / 1000000;
  AppendPadded(text, static_cast<std::uint64_t>(seconds / 3600), 2);
  text += ':';
  AppendPadded(text, static_cast<std::uint64_t>(seconds / 60 % 60), 2);
  text += ':';
  AppendPadded(text, static_cast<std::uint64_t>(seconds % 60), 2);
  std::int64_t fraction = micros % 1000000;
  if (fraction == 0) return;
  int digits = 6;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  text += '.';
  AppendPadded(text, static_cast<std::uint64_t>(fraction), digits);
}

std::string DateText(std::int32_t days) {
  if (days == std::numeric_limits<std::int32_t>::min()) return "-infinity";
  if (days == std::numeric_limits<std::int32_t>::max()) return "infinity";
  std::string text;
  bool bc;
  AppendDate(text, days, bc);
  if (bc) text += " BC";
  return text;
}

std::string TimestampText(std::int64_t micros) {
  if (micros == std::numeric_limits<std::int64_t>::min()) return "-infinity";
  if (micros == std::numeric_limits<std::int64_t>::max()) return "infinity";
  std::int64_t days = micros / kMicrosPerDay;
  std::int64_t time = micros % kMicrosPerDay;
  if (time < 0) {
    time += kMicrosPerDay;
    --days;
  }
  std::string text;
  bool bc;
  AppendDate(text, days, bc);
  text += ' ';
  AppendTime(text, time);
  if (bc) text += " BC";
  return text;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\\x";
  text.reserve(2 + 2 * bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += kHex[value >> 4];
    text += kHex[value & 15];
  }
  return text;
}

std::size_t FixedLength(unsigned type) noexcept {
  switch (type) {
    case kBool: return 1;
    case kInt2: return 2;
    case kInt4: case kOid: case kFloat4: case kDate: return 4;
    case kInt8: case kFloat8: case kTime: case kTimestamp: return 8;
    default: return 0;
  }
}

}  // namespace

std::string PgTextOfBinary(unsigned type, std::string_view bytes) {
  if (PgBinaryIsText(type)) return std::string(bytes);
  const std::size_t fixed = FixedLength(type);
  if (fixed != 0 && bytes.size() != fixed) BadValue(type, bytes.size());
  switch (type) {
    case kBool: return bytes[0] != 0 ? "t" : "f";
    case kBytea: return HexText(bytes);
    case kInt2: case kInt4: case kInt8: case kOid: {
      std::int64_t value;
      PgBinaryInteger(type, bytes, value);
      return std::to_string(value);
    }
    case kFloat4: return ShortestText(Float4Of(bytes), 6);
    case kFloat8: return ShortestText(Float8Of(bytes), 15);
    case kDate: return DateText(static_cast<std::int32_t>(PgUint32(bytes.data())));
    case kTime: {
      const auto micros = static_cast<std::int64_t>(PgUint64(bytes.data()));
      if (micros < 0 || micros > kMicrosPerDay) BadValue(type, bytes.size());
      std::string text;
      AppendTime(text, micros);
      return text;
    }
    case kTimestamp: return TimestampText(static_cast<std::int64_t>(PgUint64(bytes.data())));
    case kNumeric: {
      TPgNumeric number;
      if (!ReadNumeric(bytes, number)) BadValue(type, bytes.size());
      return NumericText(number);
    }
    default:
      BadValue(type, bytes.size());
  }
}

bool PgBinaryInteger(unsigned type, std::string_view bytes, std::int64_t& value) noexcept {
  const char* at = bytes.data();
  switch (bytes.size()) {
    case 2: value = static_cast<std::int16_t>(PgUint16(at)); return type == kInt2;
    case 4:
      value = type == kOid ? std::int64_t{PgUint32(at)} : std::int64_t{static_cast<std::int32_t>(PgUint32(at))};
      return type == kInt4 || type == kOid;
    case 8: value = static_cast<std::int64_t>(PgUint64(at)); return type == kInt8;
    default: return false;
  }
}

bool PgBinaryFloat(unsigned type, std::string_view bytes, double& value) noexcept {
  if (type == kFloat8 && bytes.size() == 8) {
    value = Float8Of(bytes);
  } else if (type == kFloat4 && bytes.size() == 4) {
    // The server writes a float4's own shortest digits, which the text
    // reading takes as a double: 0.1 there is the double 0.1.
    const float single = Float4Of(bytes);
    if (!std::isfinite(single)) {
      value = single;
    } else {
      char buffer[64];
      const char* end = std::to_chars(buffer, buffer + sizeof buffer, single).ptr;
      std::from_chars(buffer, end, value);
    }
  } else {
    return false;
  }
  if (std::isnan(value)) value = NaNAsRead();
  return true;
}

bool PgBinarySmallMoney(std::string_view bytes, std::int64_t& raw) noexcept {
  TPgNumeric number;
  if (!ReadNumeric(bytes, number) || number.Scale > 4 || number.Weight > 2 ||
      (number.Sign != kNumericPositive && number.Sign != kNumericNegative))
    return false;
  std::int64_t whole = 0;
  for (int index = 0; index <= number.Weight; ++index) whole = whole * 10000 + number.Digit(index);
  // The text shows the first Scale decimals of the next digit.
  static constexpr unsigned kDrop[] = {10000, 1000, 100, 10, 1};
  const unsigned unit = kDrop[number.Scale];
  const unsigned decimals = number.Digit(number.Weight + 1) / unit * unit;
  raw = whole * 10000 + decimals;
  if (number.Sign == kNumericNegative) raw = -raw;
  return true;
}

bool PgBinaryDays(std::string_view bytes, std::int32_t& days) noexcept {
  if (bytes.size() != 4) return false;
  days = static_cast<std::int32_t>(PgUint32(bytes.data()));
  return true;
}

}  // namespace qel::zdb
