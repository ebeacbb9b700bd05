// Typed values from report texts and data files: value literals of key
// scripts, texts converted to the value kind of a field type, floats that
// always use "." as the decimal separator, dates typed in short numeric forms,
// day names and durations, and readers of binary fields of fixed-layout data
// files (little-endian, 1-based byte positions, bound-checked).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/fieldtypes.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

// The basic kind (ftString, ftInteger, ftBoolean, ftFloat, ftDateTime or
// ftVariant) by which a text becomes a value of each field type.
extern const std::array<TFieldType, FieldTypeCount> BasicFieldTypes;

// Sunday first.
extern const std::array<const char*, 7> LongDayNames;
extern const std::array<const char*, 7> ShortDayNames;

// The settings by which data files' date-time texts are read: year.month.day
// hour:minute:second ("yyyy/mm/dd hh:nn:ss" with "." and ":"); all else empty.
const TFormatSettings& LirnDateTimeSettings();

// NULL, TRUE, FALSE (any case), DATE:<date>, a quoted text, a float with "."
// (raising EConvertError when it is not a number), an integer, else the text.
Variant LiteralToVariant(const std::string& text);
// The text as a value of the field type's basic kind; "NULL" is null for every
// type. Bad integers and floats raise EConvertError; a bad date-time gives 0.
void StrToVariantOfType(Variant& value, const std::string& text, TFieldType fieldType, bool trim);
// "b:", "d:", "f:", "i:" or "s:" in front chooses the type.
void PrefixedStrToVariant(Variant& value, const std::string& text, TFieldType fieldType, bool trim);
// Empty and null give the empty text.
std::string VariantToStr(const Variant& value);
// Escaped items, each through LiteralToVariant; at most maxCount.
std::int32_t SplitToVariants(const std::string& text, std::vector<Variant>& values,
                             std::int32_t maxCount, char sep);
// "n" or "a-b"; an unreadable part gives INT32_MIN and the result false.
bool ParseIntRange(const std::string& text, std::int32_t& first, std::int32_t& last);

// "." as the decimal separator whatever the program's settings, which stay
// untouched.
double StrToFloatDot(const std::string& text);
std::string FloatToStrDot(double value);
void AddFloatDot(std::string& text, double value);

// FloatToStr(value) under the program's settings, remembered for the last
// few values: a flat ODS cell shows a float twice, as its text and as its
// typed value, and the exact digits of a long one cost far more than the
// look-up. The text lasts until the next call.
const std::string& GeneralFloatText(double value);
// The decimal separator GeneralFloatText(value) last made or was told the
// text of value under, when the memory holds exactly `text` for it; else 0.
char RememberedGeneralFloatSeparator(double value, std::string_view text);
// Tells the memory that under `separator` the text of value is `text`, as
// the preparation pass of a report made it: the output pass then writes the
// typed value of a float cell without making its digits again.
void RememberGeneralFloatText(double value, char separator, std::string_view text);

// A date typed as D, DDMM, DDMMYY, DDMMYYYY, D.M, D.M.Y (withDay) or M, MMYY,
// MMYYYY, DDMMYYYY, M.Y, D.M.Y (month only, giving the first of the month),
// with any of " *+,-./\" as separator; missing parts from defaultDate. False,
// and date untouched, when it names no existing day.
bool ParseDateText(const std::string& text, bool withDay, TDateTime& date, TDateTime defaultDate);
std::string DayOfWeekName(bool full, TDateTime date);
// "1 дн 2 ч 3 мин 4 сек", zero parts left out; empty for 0.
std::string DurationToStr(std::int32_t milliseconds);

// Binary fields. A field reaching outside the buffer raises ERangeError.
std::int32_t ReadInt32At(const std::string& buffer, std::int32_t pos);
// Bytes from..to, the first least significant; only the first 4 count; 0 when to < from.
std::uint32_t ReadUIntLE(const std::string& buffer, std::int32_t from, std::int32_t to);
double ReadFloat8At(const std::string& buffer, std::int32_t pos);
TDateTime ReadFloat8DateAt(const std::string& buffer, std::int32_t pos, double base);
// Signed days at pos and signed 1/300-second ticks at pos + 4, added to base.
TDateTime ReadDaysSecs300At(const std::string& buffer, std::int32_t pos, double base);
bool ReadBoolAt(const std::string& buffer, std::int32_t pos);
// (to - from + 1) div 2 UTF-16 units from `from`; a character without a
// windows-1251 form raises EConvertError.
std::string UnicodeBytesToStr(const std::string& buffer, std::int32_t from, std::int32_t to);

}  // namespace qel
