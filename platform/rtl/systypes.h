// Basic types of the run-time library layer: the integer and float names the
// program's units use, and the date-time number.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Texts inside the program are windows-1251 bytes in std::string; positions
// and lengths count bytes, and the first byte is position 1 (Pascal style).
using AnsiString = std::string;
using WideString = std::u16string;

using Byte = std::uint8_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using Integer = std::int32_t;
using LongInt = std::int32_t;
using Int64 = std::int64_t;
using QWord = std::uint64_t;
using Extended = long double;

// Days since 1899-12-30 in the integer part, the time of day as the fraction.
using TDateTime = double;

// Seconds of a day and milliseconds of a day, as the library counts them.
constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days between 0001-01-01 and 1899-12-30.
constexpr int DateDelta = 693594;
// Days between 1899-12-30 and 1970-01-01.
constexpr int UnixDateDelta = 25569;

}  // namespace qel
