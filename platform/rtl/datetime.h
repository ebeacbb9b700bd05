// Dates and times: TDateTime is days since 1899-12-30 with the time of day as
// the fraction. Text forms follow the format settings.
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
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec);
// Day of the week with Sunday = 1 .. Saturday = 7.
int DayOfWeek(TDateTime date);
TDateTime IncMonth(TDateTime date, int months = 1);
bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);
Word DaysInMonth(TDateTime date);
Word DayOfTheYear(TDateTime date);
Word YearOf(TDateTime date);
Word MonthOf(TDateTime date);
Word DayOf(TDateTime date);
TDateTime DateOf(TDateTime value);  // the date part
TDateTime TimeOf(TDateTime value);  // the time part
TDateTime StartOfTheMonth(TDateTime date);
TDateTime EndOfTheMonth(TDateTime date);

TDateTime Date();
TDateTime Time();
TDateTime Now();

// FormatDateTime tokens: c d dd ddd dddd ddddd dddddd e m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : "..." '...'; an m or mm right
// after h or hh means minutes.
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings);
std::string DateToStr(TDateTime date);
std::string DateToStr(TDateTime date, const TFormatSettings& settings);
std::string TimeToStr(TDateTime time);
std::string TimeToStr(TDateTime time, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Reading: the order of day, month and year comes from the short date format;
// two-digit years use the century window; failures raise EConvertError.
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

// Unix seconds and the library's date-time.
TDateTime UnixToDateTime(std::int64_t unixSeconds);
std::int64_t DateTimeToUnix(TDateTime value);

}  // namespace qel
