#include "platform/rtl/datetime.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/inplace.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

// Days between 0001-01-01 and 9999-12-31 counted as the library does
// (0001-01-01 is day 1).
constexpr std::int64_t MaxDayNumber = 3652059;
// The first date-time past 9999-12-31 and the last one before 0001-01-01.
constexpr double PastMaxDateTime = 2958466.0;
constexpr double BeforeMinDateTime = -DateDelta;

constexpr Word MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// The days of the year before each month's first, so that a date is encoded
// without summing the months one by one (dates are encoded for every row
// read from a server).
constexpr std::int32_t DaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

std::string Printf(const char* format, long a, long b, long c) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

[[noreturn]] void RaiseDateEncodeError(long year, long month, long day) {
  throw EConvertError(Printf("%ld-%ld-%ld is not a valid date", year, month, day));
}

// A date-time rounded to whole milliseconds: the signed day and the
// milliseconds into that day. Negative date-times keep the time of day as a
// positive fraction after the day, so -1.25 is day -1 at 06:00.
struct Stamp {
  std::int64_t day;
  std::int32_t msOfDay;
};

Stamp ToStamp(TDateTime value) {
  // Rounded half up in double precision, as the library does; NaN and values
  // that do not fit a 64-bit count of milliseconds are invalid operations.
  const double scaled = std::fabs(value) * MSecsPerDay;
  const double rounded = scaled + 0.5;
  if (!(rounded < 9223372036854775808.0)) RaiseInvalidOp();
  const std::int64_t total = static_cast<std::int64_t>(rounded);
  std::int64_t day = total / MSecsPerDay;
  if (value < 0) day = -day;
  return {day, static_cast<std::int32_t>(total % MSecsPerDay)};
}

// Date-time of a date and a time of day, with negative dates counting the time
// away from zero. The sum is rounded from extended precision, as the library
// rounds it, so that equal moments give equal doubles.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const long double sum = date < 0 ? static_cast<long double>(date) - time
                                   : static_cast<long double>(date) + time;
  return static_cast<TDateTime>(sum);
}

// Day 1..MaxDayNumber as its date, in the calendar's affine form (Neri and
// Schneider): counted from 0000-03-01, so that the leap day ends a year,
// the century, the year in it, the day of the year, and the month and day
// follow from products and shifts instead of a chain of divisions: dates
// are decoded for every date cell of a report.
void DayNumberToDate(std::int64_t dayNumber, Word& year, Word& month, Word& day) {
  // 0000-03-01 lies 306 days before 0001-01-01, day 1.
  const auto fromMarch = static_cast<std::uint32_t>(dayNumber + 305);
  const std::uint32_t quarters = 4 * fromMarch + 3;
  const std::uint32_t century = quarters / 146097;
  const std::uint32_t inCentury = quarters % 146097 | 3;
  const std::uint64_t product = std::uint64_t{2939745} * inCentury;
  const auto yearOfCentury = static_cast<std::uint32_t>(product >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(product) / 2939745 / 4;
  const std::uint32_t monthAndDay = 2141 * dayOfYear + 197913;
  const std::uint32_t monthFromMarch = monthAndDay >> 16;
  // January and February end the year that began in March.
  const bool nextYear = dayOfYear >= 306;
  year = static_cast<Word>(100 * century + yearOfCentury + (nextYear ? 1 : 0));
  month = static_cast<Word>(nextYear ? monthFromMarch - 12 : monthFromMarch);
  day = static_cast<Word>((monthAndDay & 0xFFFF) / 2141 + 1);
}

// Decodes a date that must lie within 0001..9999 for a routine that builds a
// new date from it; before that (decoded as zeros), the error of encoding it.
void DecodeDateInRange(TDateTime value, Word& year, Word& month, Word& day) {
  DecodeDate(value, year, month, day);
  if (year == 0) RaiseDateEncodeError(year, month, day);
}

// ---------------------------------------------------------------------------
// Formatting

// Dates are formatted for every cell of a report: the text gathers in a
// buffer on the stack and goes to the string in one piece, rather than a
// character at a time; a text too long for the buffer flushes it on the way.
class DateText {
public:
  explicit DateText(std::string& out) : out_(out) {}
  DateText(const DateText&) = delete;
  DateText& operator=(const DateText&) = delete;
  ~DateText() { Flush(); }

  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Put(std::string_view text) {
    if (text.size() > sizeof buffer_ - used_) {
      Flush();
      if (text.size() > sizeof buffer_) {
        out_.append(text);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  // The digits of value, zeros before them up to the width.
  void PutNumber(long value, int width) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      *--p = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    const int count = static_cast<int>(end - p) + (negative ? 1 : 0);
    for (int pad = width - count; pad > 0 && p > digits + 1; --pad) *--p = '0';
    if (negative) *--p = '-';
    Put(std::string_view(p, static_cast<size_t>(end - p)));
  }
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

private:
  std::string& out_;
  size_t used_ = 0;
  char buffer_[64];
};

// Format letters are ASCII; the inline form keeps the formatter's scanning
// loop free of calls.
inline char FormatLetterUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool MatchesAt(const std::string& text, size_t pos, const char* pattern) {
  for (size_t i = 0; pattern[i]; ++i) {
    if (pos + i >= text.size() || FormatLetterUpper(text[pos + i]) != pattern[i]) return false;
  }
  return true;
}

// Formats nested inside formats (c, ddddd, t ...) are expanded one level deep;
// deeper ones give nothing, so a format that names itself cannot recurse.
constexpr int MaxFormatDepth = 2;

class DateTimeFormatter {
public:
  DateTimeFormatter(TDateTime value, const TFormatSettings& settings)
      : settings_(settings), dayOfWeek_(DayOfWeek(value)) {
    DecodeDate(value, year_, month_, day_);
    DecodeTime(value, hour_, minute_, second_, msec_);
  }

  std::string Format(const std::string& format) {
    // Both sides name a string that lives on, so the format is not copied.
    static const std::string whole("C");
    std::string out;
    {
      DateText text(out);
      Append(text, format.empty() ? whole : format, 0);
    }
    return out;
  }

private:
  void Append(DateText& out, const std::string& format, int depth);
  void AppendNested(DateText& out, const std::string& format, int depth) {
    if (depth + 1 < MaxFormatDepth) Append(out, format, depth + 1);
  }
  static bool HasAmPm(const std::string& format);

  const TFormatSettings& settings_;
  int dayOfWeek_;
  Word year_ = 0, month_ = 0, day_ = 0;
  Word hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

// Whether the format names a half of the day outside its quoted texts: then
// its hours count 1..12.
bool DateTimeFormatter::HasAmPm(const std::string& format) {
  // Every half-of-day name starts with an A: most formats have none.
  if (std::none_of(format.begin(), format.end(), [](char c) { return c == 'A' || c == 'a'; }))
    return false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const size_t end = format.find(c, i + 1);
      if (end == std::string::npos) return false;
      i = end;
    } else if (MatchesAt(format, i, "AM/PM") || MatchesAt(format, i, "A/P") ||
               MatchesAt(format, i, "AMPM")) {
      return true;
    }
  }
  return false;
}

void DateTimeFormatter::Append(DateText& out, const std::string& format, int depth) {
  const bool twelveHours = HasAmPm(format);
  const bool pm = hour_ >= 12;
  // An m right after an h (with only separators or literal text between them,
  // a blank breaks the link) stands for minutes.
  bool afterHour = false;
  size_t i = 0;
  while (i < format.size()) {
    const char raw = format[i];
    const char c = FormatLetterUpper(raw);
    size_t run = 1;
    while (i + run < format.size() && FormatLetterUpper(format[i + run]) == c) ++run;

    switch (c) {
      case '"':
      case '\'': {
        size_t end = format.find(raw, i + 1);
        if (end == std::string::npos) end = format.size();
        out.Put(std::string_view(format).substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      case 'A':
        if (MatchesAt(format, i, "AM/PM")) {
          out.Put(std::string_view(format).substr(pm ? i + 3 : i, 2));
          i += 5;
        } else if (MatchesAt(format, i, "A/P")) {
          out.Put(format[pm ? i + 2 : i]);
          i += 3;
        } else if (MatchesAt(format, i, "AMPM")) {
          out.Put(pm ? settings_.TimePMString : settings_.TimeAMString);
          i += 4;
        } else {
          throw EConvertError("Illegal character in format string");
        }
        continue;
      case 'C':
        AppendNested(out, settings_.ShortDateFormat, depth);
        if (hour_ != 0 || minute_ != 0 || second_ != 0) {
          out.Put(' ');
          AppendNested(out, settings_.LongTimeFormat, depth);
        }
        afterHour = false;
        i += 1;
        continue;
      case 'D':
        switch (run) {
          case 1: out.PutNumber(day_, 1); break;
          case 2: out.PutNumber(day_, 2); break;
          case 3: out.Put(settings_.ShortDayNames[dayOfWeek_ - 1]); break;
          case 4: out.Put(settings_.LongDayNames[dayOfWeek_ - 1]); break;
          case 5: AppendNested(out, settings_.ShortDateFormat, depth); break;
          default: AppendNested(out, settings_.LongDateFormat, depth); break;
        }
        afterHour = false;
        break;
      case 'M':
        if (afterHour) {
          out.PutNumber(minute_, run == 1 ? 1 : 2);
        } else if (run <= 2) {
          out.PutNumber(month_, static_cast<int>(run));
        } else if (month_ >= 1 && month_ <= 12) {
          // Month 0 (a date before year 1) has no name.
          out.Put(run == 3 ? settings_.ShortMonthNames[month_ - 1]
                           : settings_.LongMonthNames[month_ - 1]);
        }
        afterHour = false;
        break;
      case 'Y':
        if (run <= 2)
          out.PutNumber(year_ % 100, 2);
        else
          out.PutNumber(year_, 4);
        afterHour = false;
        break;
      case 'H': {
        int hour = hour_;
        if (twelveHours) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out.PutNumber(hour, run == 1 ? 1 : 2);
        afterHour = true;
        break;
      }
      case 'N':
        out.PutNumber(minute_, run == 1 ? 1 : 2);
        afterHour = false;
        break;
      case 'S':
        out.PutNumber(second_, run == 1 ? 1 : 2);
        afterHour = false;
        break;
      case 'Z':
        out.PutNumber(msec_, run == 1 ? 1 : 3);
        afterHour = false;
        break;
      case 'T':
        AppendNested(out, run == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, depth);
        afterHour = false;
        break;
      case '/':
        out.Put(settings_.DateSeparator);
        i += 1;
        continue;
      case ':':
        out.Put(settings_.TimeSeparator);
        i += 1;
        continue;
      case ' ':
        out.Put(' ');
        afterHour = false;
        i += 1;
        continue;
      default:
        // Other characters stand for themselves, Latin letters in upper case.
        out.Put(c);
        i += 1;
        continue;
    }
    i += run;
  }
}

// ---------------------------------------------------------------------------
// Reading

bool IsDateDigit(char c) { return c >= '0' && c <= '9'; }
// What may end a date text, and what may part a date from its time.
bool IsTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsPartingBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Numbers in date and time texts saturate here, far beyond any valid part, so
// that an absurdly long number is refused rather than wrapped.
constexpr std::int64_t NumberCap = 1000000000;

void AddDigit(std::int64_t& value, char digit) {
  value = value * 10 + (digit - '0');
  if (value > NumberCap) value = NumberCap;
}

enum class ReadError { None, DateFormat, InvalidDate, Time };

int CurrentYear() {
  Word year, month, day;
  DecodeDate(Date(), year, month, day);
  return year;
}

// A year written with one or two digits falls into the century window: the
// hundred years starting `window` years before now, or the current century
// when there is no window.
int ExpandTwoDigitYear(int year, int window) {
  const int now = CurrentYear();
  if (window <= 0) return year + now / 100 * 100;
  const int base = now - window;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

// The order of day, month and year is the order in which the short date
// format first names each of them.
std::string DateOrder(const std::string& shortDateFormat) {
  std::string order;
  for (char raw : shortDateFormat) {
    const char c = UpCase(raw);
    if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order += c;
  }
  return order;
}

// The numbers of a date text: up to three, parted by the date separator, with
// how many digits each was written with.
struct DateNumbers {
  std::int64_t values[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
};

// Blanks may stand anywhere, blank-like characters at the end; a single
// separator may end the text.
bool ScanDateNumbers(const std::string& s, char separator, DateNumbers& numbers) {
  size_t end = s.size();
  while (end > 0 && IsTrailingBlank(s[end - 1])) --end;
  std::int64_t current = 0;
  int currentDigits = 0;
  auto push = [&] {
    if (currentDigits == 0 || numbers.count == 3) return false;
    numbers.values[numbers.count] = current;
    numbers.digits[numbers.count++] = currentDigits;
    current = 0;
    currentDigits = 0;
    return true;
  };
  for (size_t i = 0; i < end; ++i) {
    const char c = s[i];
    if (c == separator) {
      if (!push()) return false;
    } else if (IsDateDigit(c)) {
      AddDigit(current, c);
      ++currentDigits;
    } else if (c != ' ') {
      return false;
    }
  }
  if (currentDigits > 0 && !push()) return false;
  return numbers.count > 0;
}

ReadError ReadDate(const std::string& s, const TFormatSettings& settings, TDateTime& result) {
  DateNumbers numbers;
  if (!ScanDateNumbers(s, settings.DateSeparator, numbers)) return ReadError::DateFormat;
  const std::string order = DateOrder(settings.ShortDateFormat);
  if (numbers.count > static_cast<int>(order.size())) return ReadError::DateFormat;

  std::int64_t year = 0, month = 0, day = 0;
  if (numbers.count == 3) {
    for (int i = 0; i < 3; ++i) {
      const std::int64_t value = numbers.values[i];
      switch (order[i]) {
        case 'D': day = value; break;
        case 'M': month = value; break;
        default:
          year = numbers.digits[i] <= 2 ? ExpandTwoDigitYear(static_cast<int>(value),
                                                              settings.TwoDigitYearCenturyWindow)
                                        : value;
          break;
      }
    }
  } else {
    // Without a year, day and month of the current year; one number is a day
    // of the current month.
    Word thisYear, thisMonth, today;
    DecodeDate(Date(), thisYear, thisMonth, today);
    year = thisYear;
    month = thisMonth;
    day = numbers.values[0];
    if (numbers.count == 2) {
      // Day and month in the order of the format; a letter it lacks counts as
      // standing before the others.
      const size_t dayAt = order.find('D');
      const size_t monthAt = order.find('M');
      const long dayRank = dayAt == std::string::npos ? -1 : static_cast<long>(dayAt);
      const long monthRank = monthAt == std::string::npos ? -1 : static_cast<long>(monthAt);
      const bool dayFirst = dayRank < monthRank;
      day = numbers.values[dayFirst ? 0 : 1];
      month = numbers.values[dayFirst ? 1 : 0];
    }
  }
  if (year > 0xFFFF || month > 0xFFFF || day > 0xFFFF ||
      !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day),
                     result))
    return ReadError::InvalidDate;
  return ReadError::None;
}

// Whether the text at pos starts with word, without regard to case
// (Cyrillic letters included); advances pos past it when it does.
bool TakeWord(const std::string& s, size_t& pos, const std::string& word) {
  if (word.empty() || s.size() - pos < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (AnsiUpperChar(s[pos + i]) != AnsiUpperChar(word[i])) return false;
  pos += word.size();
  return true;
}

enum class HalfOfDay { None, Am, Pm };

bool TakeHalfOfDay(const std::string& s, size_t& pos, const TFormatSettings& settings,
                   HalfOfDay& half) {
  HalfOfDay found;
  if (TakeWord(s, pos, settings.TimeAMString))
    found = HalfOfDay::Am;
  else if (TakeWord(s, pos, settings.TimePMString))
    found = HalfOfDay::Pm;
  else if (TakeWord(s, pos, "AM"))
    found = HalfOfDay::Am;
  else if (TakeWord(s, pos, "PM"))
    found = HalfOfDay::Pm;
  else
    return false;
  if (half != HalfOfDay::None) return false;
  half = found;
  return true;
}

bool ReadTime(const std::string& s, const TFormatSettings& settings, TDateTime& result) {
  // Parts: hours, minutes, seconds, then milliseconds after the decimal
  // separator. Blanks may stand between the parts, not inside numbers.
  std::int64_t parts[4] = {0, 0, 0, 0};
  int count = 0;           // parts read
  bool wantNumber = true;  // at the start or after a separator
  bool inMilliseconds = false;
  HalfOfDay half = HalfOfDay::None;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ') {
      ++i;
    } else if (IsDateDigit(c)) {
      if (!wantNumber) return false;
      std::int64_t value = 0;
      while (i < s.size() && IsDateDigit(s[i])) AddDigit(value, s[i++]);
      parts[inMilliseconds ? 3 : count] = value;
      if (!inMilliseconds) ++count;
      wantNumber = false;
    } else if (c == settings.TimeSeparator) {
      if (wantNumber || inMilliseconds || count >= 3) return false;
      wantNumber = true;
      ++i;
    } else if (c == settings.DecimalSeparator) {
      if (wantNumber || inMilliseconds || count != 3) return false;
      inMilliseconds = true;
      wantNumber = true;
      ++i;
    } else if (!TakeHalfOfDay(s, i, settings, half)) {
      return false;
    }
  }
  if (count == 0 || wantNumber) return false;

  std::int64_t hour = parts[0];
  if (half != HalfOfDay::None) {
    if (hour < 1 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (half == HalfOfDay::Pm) hour += 12;
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 999) return false;
  result = EncodeTime(static_cast<Word>(hour), static_cast<Word>(parts[1]),
                      static_cast<Word>(parts[2]), static_cast<Word>(parts[3]));
  return true;
}

[[noreturn]] void RaiseDateError(ReadError error, const std::string& s) {
  if (error == ReadError::InvalidDate) throw EConvertError("Invalid date");
  throw EConvertError("\"" + s + "\" is not a valid date format");
}

[[noreturn]] void RaiseTimeError(const std::string& s) {
  throw EConvertError("\"" + s + "\" is not a valid time");
}

// The text of a date that failed to read, as the error shows it: a text of
// blanks only shows as empty.
std::string DateErrorText(const std::string& s) {
  for (char c : s)
    if (!IsTrailingBlank(c)) return s;
  return std::string();
}

// Reads a date with an optional time after the first blank; the time is read
// first, so its error wins. A text without a blank is a date, or, when it
// holds the time separator and is no date, a time.
struct DateTimeReading {
  ReadError error = ReadError::None;
  std::string failedText;
  TDateTime value = 0;
};

DateTimeReading ReadDateTime(const std::string& s, const TFormatSettings& settings) {
  DateTimeReading reading;
  const std::string text = Trim(s);
  if (text.empty()) {
    reading.error = ReadError::DateFormat;
    return reading;
  }
  size_t blank = 0;
  while (blank < text.size() && !IsPartingBlank(text[blank])) ++blank;
  if (blank == text.size()) {
    reading.error = ReadDate(text, settings, reading.value);
    if (reading.error != ReadError::None &&
        text.find(settings.TimeSeparator) != std::string::npos) {
      reading.error = ReadTime(text, settings, reading.value) ? ReadError::None : ReadError::Time;
    }
    if (reading.error != ReadError::None) reading.failedText = text;
    return reading;
  }
  const std::string datePart = text.substr(0, blank);
  const std::string timePart = Trim(text.substr(blank + 1));
  TDateTime time = 0;
  if (!ReadTime(timePart, settings, time)) {
    reading.error = ReadError::Time;
    reading.failedText = timePart;
    return reading;
  }
  TDateTime date = 0;
  reading.error = ReadDate(datePart, settings, date);
  if (reading.error != ReadError::None) {
    reading.failedText = datePart;
    return reading;
  }
  reading.value = ComposeDateTime(date, time);
  return reading;
}

}  // namespace

// ---------------------------------------------------------------------------
// Calendar

bool IsLeapYear(Word year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

Word DaysInAMonth(Word year, Word month) {
  if (month < 1 || month > 12) throw ERangeError("Range check error");
  return MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int leap = IsLeapYear(year) ? 1 : 0;
  if (day < 1 || day > MonthDays[leap][month - 1]) return false;
  std::int64_t days = day + DaysBeforeMonth[leap][month - 1];
  const std::int64_t y = year - 1;
  days += y * 365 + y / 4 - y / 100 + y / 400;
  date = static_cast<TDateTime>(days - DateDelta);
  return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  const std::int32_t ms = hour * 3600000 + min * 60000 + sec * 1000 + msec;
  time = static_cast<double>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) RaiseDateEncodeError(year, month, day);
  return result;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%u:%u:%u.%u is not a valid time",
                  unsigned{hour}, unsigned{min}, unsigned{sec}, unsigned{msec});
    throw EConvertError(buffer);
  }
  return result;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec,
                         Word msec) {
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "Invalid date/timestamp : \"%.4u-%.2u-%.2u %.2u:%.2u:%.2u.%.3u\"",
                  unsigned{year}, unsigned{month}, unsigned{day}, unsigned{hour}, unsigned{min},
                  unsigned{sec}, unsigned{msec});
    throw EConvertError(buffer);
  }
  return ComposeDateTime(date, time);
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  // Dates before 0001-01-01 decode as zeros; dates after 9999-12-31 as that day.
  if (date <= BeforeMinDateTime) {
    year = month = day = 0;
    return;
  }
  if (date >= PastMaxDateTime) {
    year = 9999;
    month = 12;
    day = 31;
    return;
  }
  const std::int64_t dayNumber = ToStamp(date).day + DateDelta;
  if (dayNumber <= 0) {
    year = month = day = 0;
  } else if (dayNumber > MaxDayNumber) {
    year = 9999;
    month = 12;
    day = 31;
  } else {
    DayNumberToDate(dayNumber, year, month, day);
  }
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  const std::int32_t ms = ToStamp(time).msOfDay;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
  // From the whole days, without rounding the time.
  const double whole = std::trunc(date);
  if (!(std::fabs(whole) < 9223372036854775808.0)) RaiseInvalidOp();
  std::int64_t r = (static_cast<std::int64_t>(whole) - 1) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
  Word year, month, day;
  DecodeDateInRange(date, year, month, day);
  const std::int64_t index = std::int64_t{year} * 12 + (month - 1) + months;
  std::int64_t newYear = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const std::int64_t newMonth = index - newYear * 12 + 1;
  if (newYear < 1 || newYear > 9999) RaiseDateEncodeError(static_cast<long>(newYear),
                                                          static_cast<long>(newMonth), day);
  const Word lastDay = DaysInAMonth(static_cast<Word>(newYear), static_cast<Word>(newMonth));
  const TDateTime newDate = EncodeDate(static_cast<Word>(newYear), static_cast<Word>(newMonth),
                                       day > lastDay ? lastDay : day);
  return ComposeDateTime(newDate, std::fabs(date - std::trunc(date)));
}

Word DaysInMonth(TDateTime date) {
  Word year, month, day;
  DecodeDateInRange(date, year, month, day);
  return DaysInAMonth(year, month);
}

Word DayOfTheYear(TDateTime date) {
  Word year, month, day;
  DecodeDateInRange(date, year, month, day);
  const auto& lengths = MonthDays[IsLeapYear(year) ? 1 : 0];
  Word result = day;
  for (int m = 0; m < month - 1; ++m) result += lengths[m];
  return result;
}

Word YearOf(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return year;
}

Word MonthOf(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return month;
}

Word DayOf(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return day;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) { return value - std::trunc(value); }

TDateTime StartOfTheMonth(TDateTime date) {
  Word year, month, day;
  DecodeDateInRange(date, year, month, day);
  return EncodeDate(year, month, 1);
}

TDateTime EndOfTheMonth(TDateTime date) {
  Word year, month, day;
  DecodeDateInRange(date, year, month, day);
  return EncodeDateTime(year, month, DaysInAMonth(year, month), 23, 59, 59, 999);
}

// ---------------------------------------------------------------------------
// The clock

TDateTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const std::time_t seconds = tv.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return ComposeDateTime(
      EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                 static_cast<Word>(local.tm_mday)),
      EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                 // A leap second reads as the last second of the minute.
                 static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec),
                 static_cast<Word>(tv.tv_usec / 1000)));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  const TDateTime now = Now();
  return now - std::trunc(now);
}

// ---------------------------------------------------------------------------
// Text

std::string FormatDateTime(const std::string& format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings) {
  return DateTimeFormatter(value, settings).Format(format);
}

std::string DateToStr(TDateTime date) { return DateToStr(date, DefaultFormatSettings()); }

std::string DateToStr(TDateTime date, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", date, settings);
}

std::string TimeToStr(TDateTime time) { return TimeToStr(time, DefaultFormatSettings()); }

std::string TimeToStr(TDateTime time, const TFormatSettings& settings) {
  return FormatDateTime("tt", time, settings);
}

std::string DateTimeToStr(TDateTime value) {
  return DateTimeToStr(value, DefaultFormatSettings());
}

namespace {

// The short date format compiled into steps, for the dates without a time
// that DateTimeToStr writes for every date cell of a report: reading the
// format a letter at a time costs several times more than the date itself.
// Only formats of numbers and plain characters compile; any other (names of
// days or months, nested formats, times) leaves the work to the formatter.
class ShortDatePlan {
public:
  // Whether the plan stands for the format; made anew when the format changed.
  bool Ready(const TFormatSettings& settings) {
    const std::string& format = settings.ShortDateFormat;
    if (format.size() != formatLength_ || std::memcmp(format.data(), format_, formatLength_) != 0)
      Compile(format);
    return usable_;
  }

  // Every step writes four characters at most; a longer format is left to
  // the formatter.
  static constexpr int kMaxSteps = 24;
  static constexpr size_t kRoom = 4 * kMaxSteps;

  // The text of day dayNumber (1..MaxDayNumber), its time of day being
  // under a second, put from p on (room: kRoom). A day written before is
  // read back: a report's dates come back row after row.
  char* PutDay(char* p, std::int64_t dayNumber, const TFormatSettings& settings) {
    if (settings.DateSeparator != daysDateSeparator_ || settings.TimeSeparator != daysTimeSeparator_)
      ForgetDays(settings);
    DayText& slot = days_[static_cast<size_t>(dayNumber) % kRememberedDays];
    if (slot.dayNumber == dayNumber) {
      std::memcpy(p, slot.text, sizeof slot.text);
      return p + slot.length;
    }
    Word year, month, day;
    DayNumberToDate(dayNumber, year, month, day);
    char* const end = Put(p, year, month, day, settings);
    const auto length = static_cast<size_t>(end - p);
    if (length <= sizeof slot.text) {
      slot.dayNumber = static_cast<std::int32_t>(dayNumber);
      slot.length = static_cast<std::uint8_t>(length);
      std::memcpy(slot.text, p, length);
    }
    return end;
  }

  // The text of the date, its time of day being under a second, put from p
  // on (room: kRoom).
  char* Put(char* p, Word year, Word month, Word day, const TFormatSettings& settings) const {
    for (int i = 0; i < count_; ++i) {
      const Step step = steps_[i];
      switch (step.kind) {
        case Kind::Day: p = PutNumber(p, day, step.width); break;
        case Kind::Month: p = PutNumber(p, month, step.width); break;
        case Kind::ShortYear: p = PutNumber(p, year % 100, 2); break;
        case Kind::Year: p = PutNumber(p, year, 4); break;
        case Kind::DateSeparator: *p++ = settings.DateSeparator; break;
        case Kind::TimeSeparator: *p++ = settings.TimeSeparator; break;
        case Kind::Literal: *p++ = step.literal; break;
      }
    }
    return p;
  }

private:
  enum class Kind : char { Day, Month, ShortYear, Year, DateSeparator, TimeSeparator, Literal };
  struct Step {
    Kind kind;
    char width;    // of a day or a month: 1 or 2
    char literal;  // of a literal character
  };
  // value below 10000, zeros before it up to width (at most 4).
  static char* PutNumber(char* p, unsigned value, int width) {
    // Days, months and short years: one or two digits.
    if (value < 100 && width <= 2) {
      if (value < 10 && width < 2) {
        *p = static_cast<char>('0' + value);
        return p + 1;
      }
      p[0] = static_cast<char>('0' + value / 10);
      p[1] = static_cast<char>('0' + value % 10);
      return p + 2;
    }
    const int count = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    const int length = std::max(count, width);
    for (int i = length - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    return p + length;
  }

  bool Add(Step step) {
    if (count_ == kMaxSteps) return false;
    steps_[count_++] = step;
    return true;
  }

  // The steps of the format as the formatter reads it one level deep; false
  // for anything but numbers, separators and characters that stand for
  // themselves.
  bool CompileSteps(const std::string& format) {
    for (size_t i = 0; i < format.size();) {
      const char c = FormatLetterUpper(format[i]);
      size_t run = 1;
      while (i + run < format.size() && FormatLetterUpper(format[i + run]) == c) ++run;
      bool added;
      switch (c) {
        case 'D':
        case 'M':
          if (run > 2) return false;
          added = Add({c == 'D' ? Kind::Day : Kind::Month, static_cast<char>(run), 0});
          i += run;
          break;
        case 'Y':
          added = Add({run <= 2 ? Kind::ShortYear : Kind::Year, 0, 0});
          i += run;
          break;
        case '/': added = Add({Kind::DateSeparator, 0, 0}), ++i; break;
        case ':': added = Add({Kind::TimeSeparator, 0, 0}), ++i; break;
        case 'A': case 'C': case 'H': case 'N': case 'S': case 'T': case 'Z': case '"': case '\'':
          return false;
        default: added = Add({Kind::Literal, 0, c}), ++i; break;
      }
      if (!added) return false;
    }
    return true;
  }

  // The days' texts hold for the format and the separators they were
  // written with.
  void ForgetDays(const TFormatSettings& settings) {
    std::memset(days_, 0, sizeof days_);
    daysDateSeparator_ = settings.DateSeparator;
    daysTimeSeparator_ = settings.TimeSeparator;
  }

  void Compile(const std::string& format) {
    std::memset(days_, 0, sizeof days_);
    count_ = 0;
    // A format too long to keep is neither kept nor taken.
    const bool kept = format.size() < sizeof format_;
    usable_ = kept && CompileSteps(format);
    formatLength_ = kept ? format.size() : sizeof format_;
    if (kept) std::memcpy(format_, format.data(), format.size());
  }

  // The format the plan was made from; the plan lives in each thread's own
  // storage, which is cheap to reach only for a type that needs no
  // construction, so the text is kept in place rather than in a string.
  // At first the length matches no format.
  char format_[48] = {};
  size_t formatLength_ = sizeof format_;
  bool usable_ = false;
  int count_ = 0;
  Step steps_[kMaxSteps] = {};
  // The texts of the days last written, a slot for each day of a stretch of
  // more than a year; day number 0 stands for an empty slot. Longer texts
  // than a slot holds are written every time.
  static constexpr size_t kRememberedDays = 512;
  struct DayText {
    std::int32_t dayNumber;
    std::uint8_t length;
    char text[11];
  };
  DayText days_[kRememberedDays] = {};
  char daysDateSeparator_ = '\0';
  char daysTimeSeparator_ = '\0';
};

// Not inlined, so that a date reaches the thread's plan once: inlined, the
// compiler looks it up again (a call into the loader, as the library is
// shared) for every step it writes.
[[gnu::noinline]] ShortDatePlan& DatePlanOfThread() {
  thread_local ShortDatePlan plan;
  return plan;
}

// DateTimeToStr's text of a date alone within the years the calendar has
// (where nothing raises), in a format the plan takes, put from p on (room:
// ShortDatePlan::kRoom); null for any other value or format.
char* PutPlannedDate(char* p, TDateTime value, const TFormatSettings& settings) {
  ShortDatePlan& plan = DatePlanOfThread();
  if (!(value > BeforeMinDateTime && value < PastMaxDateTime && plan.Ready(settings))) return nullptr;
  const Stamp stamp = ToStamp(value);
  if (stamp.msOfDay >= 1000) return nullptr;
  // DecodeDate of the stamp at hand, for a day within the calendar.
  const std::int64_t dayNumber = stamp.day + DateDelta;
  if (dayNumber > 0 && dayNumber <= MaxDayNumber) return plan.PutDay(p, dayNumber, settings);
  Word year, month, day;
  DecodeDate(value, year, month, day);
  return plan.Put(p, year, month, day, settings);
}

}  // namespace

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  char text[ShortDatePlan::kRoom];
  if (const char* end = PutPlannedDate(text, value, settings)) return std::string(text, static_cast<size_t>(end - text));
  return FormatDateTime("c", value, settings);
}

void DateTimeToStrInto(std::string& text, TDateTime value) {
  const TFormatSettings& settings = DefaultFormatSettings();
  char planned[ShortDatePlan::kRoom];
  const char* end = PutPlannedDate(planned, value, settings);
  if (!end) {
    text = FormatDateTime("c", value, settings);
    return;
  }
  AssignInPlace(text, std::string_view(planned, static_cast<size_t>(end - planned)));
}

TDateTime StrToDate(const std::string& s) { return StrToDate(s, DefaultFormatSettings()); }

TDateTime StrToDate(const std::string& s, const TFormatSettings& settings) {
  TDateTime result = 0;
  const ReadError error = ReadDate(s, settings, result);
  if (error != ReadError::None) RaiseDateError(error, DateErrorText(s));
  return result;
}

TDateTime StrToTime(const std::string& s) { return StrToTime(s, DefaultFormatSettings()); }

TDateTime StrToTime(const std::string& s, const TFormatSettings& settings) {
  TDateTime result = 0;
  if (!ReadTime(s, settings, result)) RaiseTimeError(s);
  return result;
}

TDateTime StrToDateTime(const std::string& s) {
  return StrToDateTime(s, DefaultFormatSettings());
}

TDateTime StrToDateTime(const std::string& s, const TFormatSettings& settings) {
  const DateTimeReading reading = ReadDateTime(s, settings);
  if (reading.error == ReadError::Time) RaiseTimeError(reading.failedText);
  if (reading.error != ReadError::None) RaiseDateError(reading.error, reading.failedText);
  return reading.value;
}

bool TryStrToDate(const std::string& s, TDateTime& value) {
  return TryStrToDate(s, value, DefaultFormatSettings());
}

bool TryStrToDate(const std::string& s, TDateTime& value, const TFormatSettings& settings) {
  TDateTime result = 0;
  if (ReadDate(s, settings, result) != ReadError::None) return false;
  value = result;
  return true;
}

bool TryStrToTime(const std::string& s, TDateTime& value) {
  return TryStrToTime(s, value, DefaultFormatSettings());
}

bool TryStrToTime(const std::string& s, TDateTime& value, const TFormatSettings& settings) {
  TDateTime result = 0;
  if (!ReadTime(s, settings, result)) return false;
  value = result;
  return true;
}

bool TryStrToDateTime(const std::string& s, TDateTime& value) {
  return TryStrToDateTime(s, value, DefaultFormatSettings());
}

bool TryStrToDateTime(const std::string& s, TDateTime& value, const TFormatSettings& settings) {
  const DateTimeReading reading = ReadDateTime(s, settings);
  if (reading.error != ReadError::None) return false;
  value = reading.value;
  return true;
}

TDateTime StrToDateDef(const std::string& s, TDateTime defaultValue) {
  TDateTime result = defaultValue;
  TryStrToDate(s, result);
  return result;
}

// ---------------------------------------------------------------------------
// Unix time

TDateTime UnixToDateTime(std::int64_t unixSeconds) {
  // Days on a straight line first; a moment before 1899-12-30 then keeps its
  // time of day after its (negative) day.
  const double linear = UnixDateDelta + static_cast<double>(unixSeconds) / SecsPerDay;
  if (linear >= 0) return linear;
  const double day = std::floor(linear);
  return ComposeDateTime(day, linear - day);
}

std::int64_t DateTimeToUnix(TDateTime value) {
  // The calendar moment to whole seconds (the milliseconds dropped), with the
  // date limited to the years 1..9999 as decoding limits it.
  Word year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  std::int64_t days;
  if (year != 0) {
    days = static_cast<std::int64_t>(EncodeDate(year, month, day));
  } else {
    days = ToStamp(value).day;
  }
  return (days - UnixDateDelta) * SecsPerDay + hour * 3600 + min * 60 + sec;
}

}  // namespace qel
