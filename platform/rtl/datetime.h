// Dates and times: TDateTime is days since 1899-12-30 with the time of day as
// the fraction. Before that day the whole part is negative and the time still
// counts forward from the day's start: -1.25 is 1899-12-29 06:00. Text forms
// follow the format settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/systypes.h"

namespace qel {

// Impossible dates and times raise EConvertError with the library's text.
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);
// Decoding rounds to the nearest millisecond first, so 0.9999999999 is
// 1899-12-31 00:00:00.000. Dates before 0001-01-01 decode as 0-0-0, dates after
// 9999-12-31 as that day; NaN, infinities and values beyond about 1e11 days
// raise EInvalidOp (in DecodeTime and FormatDateTime).
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec);
// Day of the week with Sunday = 1 .. Saturday = 7, from the whole days (the
// time is not rounded).
int DayOfWeek(TDateTime date);
// The day is clipped to the end of the new month and the time kept; a result
// outside the years 1..9999 raises EConvertError.
TDateTime IncMonth(TDateTime date, int months = 1);
bool IsLeapYear(Word year);
// A month outside 1..12 raises ERangeError.
Word DaysInAMonth(Word year, Word month);
Word DaysInMonth(TDateTime date);
Word DayOfTheYear(TDateTime date);
Word YearOf(TDateTime date);
Word MonthOf(TDateTime date);
Word DayOf(TDateTime date);
TDateTime DateOf(TDateTime value);  // the date part: the whole days
TDateTime TimeOf(TDateTime value);  // the time part: the fraction, signed as the value
TDateTime StartOfTheMonth(TDateTime date);
TDateTime EndOfTheMonth(TDateTime date);

// The local clock, to the millisecond.
TDateTime Date();
TDateTime Time();
TDateTime Now();

// FormatDateTime tokens: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : "..." '...'; an m or mm after
// h or hh means minutes (separators and quoted text may stand between them, a
// blank or another field may not). Other characters stand for themselves,
// Latin letters in upper case; an "a" that starts no half-day token raises
// EConvertError. c and DateTimeToStr leave the time out when hours, minutes and
// seconds are all zero; an empty format means c.
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings);
std::string DateToStr(TDateTime date);
std::string DateToStr(TDateTime date, const TFormatSettings& settings);
std::string TimeToStr(TDateTime time);
std::string TimeToStr(TDateTime time, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
// DateTimeToStr(value) written into text, whose buffer a cell formatted row
// after row keeps.
void DateTimeToStrInto(std::string& text, TDateTime value);

// Reading: the order of day, month and year comes from the short date format;
// the parts are parted by the date separator, blanks may stand anywhere. A
// missing year is the current one (one number alone is a day of the current
// month); years written with one or two digits use the century window.
// Times read h[:n[:s[<decimal separator>ms]]] with an optional half-day word
// (the settings' AM/PM strings or AM/PM, without regard to case).
// StrToDateTime reads a date and a time parted by the first blank. Failures
// raise EConvertError with the library's texts: "Invalid date",
// "\"<text>\" is not a valid date format", "\"<text>\" is not a valid time".
TDateTime StrToDate(const std::string& s);
TDateTime StrToDate(const std::string& s, const TFormatSettings& settings);
TDateTime StrToTime(const std::string& s);
TDateTime StrToTime(const std::string& s, const TFormatSettings& settings);
TDateTime StrToDateTime(const std::string& s);
TDateTime StrToDateTime(const std::string& s, const TFormatSettings& settings);
bool TryStrToDate(const std::string& s, TDateTime& value);
bool TryStrToDate(const std::string& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(const std::string& s, TDateTime& value);
bool TryStrToTime(const std::string& s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(const std::string& s, TDateTime& value);
bool TryStrToDateTime(const std::string& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateDef(const std::string& s, TDateTime defaultValue);

// Unix seconds and the library's date-time; the milliseconds of a moment are
// dropped.
TDateTime UnixToDateTime(std::int64_t unixSeconds);
std::int64_t DateTimeToUnix(TDateTime value);

}  // namespace qel
