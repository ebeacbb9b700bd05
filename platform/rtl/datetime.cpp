#include "platform/rtl/datetime.h"

#include "platform/rtl/exceptions.h"

namespace qel {

namespace {
[[noreturn]] void NotYet(const char* name) {
  throw ENotImplemented(std::string(name) + " is not implemented yet");
}
}  // namespace

TDateTime EncodeDate(Word, Word, Word) { NotYet("EncodeDate"); }
TDateTime EncodeTime(Word, Word, Word, Word) { NotYet("EncodeTime"); }
bool TryEncodeDate(Word, Word, Word, TDateTime&) { NotYet("TryEncodeDate"); }
bool TryEncodeTime(Word, Word, Word, Word, TDateTime&) { NotYet("TryEncodeTime"); }
TDateTime EncodeDateTime(Word, Word, Word, Word, Word, Word, Word) { NotYet("EncodeDateTime"); }
void DecodeDate(TDateTime, Word&, Word&, Word&) { NotYet("DecodeDate"); }
void DecodeTime(TDateTime, Word&, Word&, Word&, Word&) { NotYet("DecodeTime"); }
void DecodeDateTime(TDateTime, Word&, Word&, Word&, Word&, Word&, Word&, Word&) {
  NotYet("DecodeDateTime");
}
int DayOfWeek(TDateTime) { NotYet("DayOfWeek"); }
TDateTime IncMonth(TDateTime, int) { NotYet("IncMonth"); }
bool IsLeapYear(Word) { NotYet("IsLeapYear"); }
Word DaysInAMonth(Word, Word) { NotYet("DaysInAMonth"); }
Word DaysInMonth(TDateTime) { NotYet("DaysInMonth"); }
Word DayOfTheYear(TDateTime) { NotYet("DayOfTheYear"); }
Word YearOf(TDateTime) { NotYet("YearOf"); }
Word MonthOf(TDateTime) { NotYet("MonthOf"); }
Word DayOf(TDateTime) { NotYet("DayOf"); }
TDateTime DateOf(TDateTime) { NotYet("DateOf"); }
TDateTime TimeOf(TDateTime) { NotYet("TimeOf"); }
TDateTime StartOfTheMonth(TDateTime) { NotYet("StartOfTheMonth"); }
TDateTime EndOfTheMonth(TDateTime) { NotYet("EndOfTheMonth"); }
TDateTime Date() { NotYet("Date"); }
TDateTime Time() { NotYet("Time"); }
TDateTime Now() { NotYet("Now"); }
std::string FormatDateTime(const std::string&, TDateTime) { NotYet("FormatDateTime"); }
std::string FormatDateTime(const std::string&, TDateTime, const TFormatSettings&) {
  NotYet("FormatDateTime");
}
std::string DateToStr(TDateTime) { NotYet("DateToStr"); }
std::string DateToStr(TDateTime, const TFormatSettings&) { NotYet("DateToStr"); }
std::string TimeToStr(TDateTime) { NotYet("TimeToStr"); }
std::string TimeToStr(TDateTime, const TFormatSettings&) { NotYet("TimeToStr"); }
std::string DateTimeToStr(TDateTime) { NotYet("DateTimeToStr"); }
std::string DateTimeToStr(TDateTime, const TFormatSettings&) { NotYet("DateTimeToStr"); }
TDateTime StrToDate(const std::string&) { NotYet("StrToDate"); }
TDateTime StrToDate(const std::string&, const TFormatSettings&) { NotYet("StrToDate"); }
TDateTime StrToTime(const std::string&) { NotYet("StrToTime"); }
TDateTime StrToTime(const std::string&, const TFormatSettings&) { NotYet("StrToTime"); }
TDateTime StrToDateTime(const std::string&) { NotYet("StrToDateTime"); }
TDateTime StrToDateTime(const std::string&, const TFormatSettings&) { NotYet("StrToDateTime"); }
bool TryStrToDate(const std::string&, TDateTime&) { NotYet("TryStrToDate"); }
bool TryStrToDate(const std::string&, TDateTime&, const TFormatSettings&) {
  NotYet("TryStrToDate");
}
bool TryStrToTime(const std::string&, TDateTime&) { NotYet("TryStrToTime"); }
bool TryStrToTime(const std::string&, TDateTime&, const TFormatSettings&) {
  NotYet("TryStrToTime");
}
bool TryStrToDateTime(const std::string&, TDateTime&) { NotYet("TryStrToDateTime"); }
bool TryStrToDateTime(const std::string&, TDateTime&, const TFormatSettings&) {
  NotYet("TryStrToDateTime");
}
TDateTime StrToDateDef(const std::string&, TDateTime) { NotYet("StrToDateDef"); }
TDateTime UnixToDateTime(std::int64_t) { NotYet("UnixToDateTime"); }
std::int64_t DateTimeToUnix(TDateTime) { NotYet("DateTimeToUnix"); }

}  // namespace qel
