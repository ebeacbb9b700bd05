/*
 * Checks the date and time routines: formatting, reading, encoding, decoding, calendar arithmetic,
 * Unix time and the clock. A TDateTime is a count of days from 1899-12-30 with the time of day as
 * its fraction, and before that day the fraction still counts forward, so -1.25 is 06:00 on
 * 1899-12-29. Two settings records feed the tests, either passed as an argument or installed as
 * the defaults through a FormatSettingsScope. Helpers turn decoded fields and raised errors into
 * text, so one string comparison covers a whole result.
 */
#include "platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// The settings the program installs at start-up.
TFormatSettings ProgramSettings() {
  TFormatSettings s;
  s.CurrencyFormat = 1;
  s.NegCurrFormat = 5;
  s.ThousandSeparator = ' ';
  s.DecimalSeparator = '.';
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ListSeparator = ',';
  s.CurrencyString = "";
  // The slash stands for DateSeparator, so with '.' above 5 March 2023 is written 5.3.23. A lone y
  // gives a two-digit year.
  s.ShortDateFormat = "d/m/y";
  // The quoted parts are literal spaces, which gives texts such as 05 Март 2023.
  s.LongDateFormat = "dd\" \"mmmm\" \"yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortMonthNames = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                       "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
  s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  // Day names start at Sunday, matching DayOfWeek, which gives 1 for Sunday.
  s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  s.LongDayNames = {"Воскресенье", "Понедельник", "Вторник", "Среда",
                    "Четверг",     "Пятница",     "Суббота"};
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

// The record the report engine reads data-file dates with: only separators
// and formats set, everything else empty or zero.
TFormatSettings DataFileSettings() {
  TFormatSettings s;
  s.ThousandSeparator = '\0';
  s.DecimalSeparator = '\0';
  s.ListSeparator = '\0';
  s.CurrencyString.clear();
  s.TimeAMString.clear();
  s.TimePMString.clear();
  for (auto& name : s.ShortMonthNames) name.clear();
  for (auto& name : s.LongMonthNames) name.clear();
  for (auto& name : s.ShortDayNames) name.clear();
  for (auto& name : s.LongDayNames) name.clear();
  s.TwoDigitYearCenturyWindow = 0;
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  // A reader of dates takes the order year, month, day from this, and the slash again means
  // DateSeparator, so the data reads 2024.03.05.
  s.ShortDateFormat = "yyyy/mm/dd hh:nn:ss";
  s.LongDateFormat = "yyyy/mm/dd hh:nn:ss";
  s.ShortTimeFormat.clear();
  s.LongTimeFormat.clear();
  return s;
}

// The fields are zero-padded to fixed widths, so the first ten characters are the date alone for
// years up to 9999, which EveryDayDecodesToTheDateThatEncodesIt relies on.
std::string Decoded(TDateTime value) {
  Word y, m, d, h, n, s, z;
  DecodeDateTime(value, y, m, d, h, n, s, z);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", y, m, d, h, n, s, z);
  return text;
}

// Gives the class name and message of a raised Exception, so a test can pin both at once. A call
// that raises nothing gives "no error", which fails the comparison; anything not derived from
// Exception passes through to the test framework.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

TEST(DateTime, ProgramSettingsFormatting) {
  const TFormatSettings ru = ProgramSettings();
  const TDateTime stamp = EncodeDateTime(2023, 3, 5, 14, 7, 9, 45);  // a Sunday
  // The same letters can mean different things by place: mm after hh is minutes, so "hh:mm" gives
  // 14:07, while in "yyyymmdd" it is the month. "ddddd" and "dddddd" expand to the short and long
  // date formats, and "c" leaves the time out when it is midnight.
  struct Case {
    const char* format;
    TDateTime value;
    const char* expected;
  } cases[] = {
      {"dd.mm.yyyy hh:nn:ss.zzz", stamp, "05.03.2023 14:07:09.045"},
      {"dddd d mmmm yyyy", stamp, "Воскресенье 5 Март 2023"},
      {"ddd dd mmm yy", EncodeDate(2005, 11, 25), "Пт 25 Ноя 05"},
      {"dddd", EncodeDate(2024, 2, 29), "Четверг"},
      {"ddddd", stamp, "5.3.23"},
      {"dddddd", stamp, "05 Март 2023"},
      {"c", stamp, "5.3.23 14:07:09"},
      {"c", EncodeDate(2023, 3, 5), "5.3.23"},
      {"dd/mm/yyyy", stamp, "05.03.2023"},
      {"dd mmmm yyyy \"года\"", stamp, "05 Март 2023 года"},
      {"yyyymmdd", stamp, "20230305"},
      {"hh:mm", stamp, "14:07"},
      {"h:nn am/pm", stamp, "2:07 pm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, c.value, ru), c.expected) << c.format;
}

TEST(DateTime, DefaultSettingsAreUsedWithoutAnArgument) {
  FormatSettingsScope scope(ProgramSettings());
  const TDateTime stamp = EncodeDateTime(2023, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(DateToStr(stamp), "5.3.23");
  EXPECT_EQ(TimeToStr(stamp), "14:07:09");
  EXPECT_EQ(DateTimeToStr(stamp), "5.3.23 14:07:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 3, 5)), "5.3.23");
  EXPECT_EQ(FormatDateTime("mmmm", stamp), "Март");
  // The digits need not match the format's widths: "d/m/y" also reads padded days and four-digit
  // years.
  EXPECT_EQ(StrToDate("05.03.2023"), EncodeDate(2023, 3, 5));
  EXPECT_EQ(StrToDateTime("5.3.2023 14:07:09"), EncodeDateTime(2023, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToTime("14:07"), EncodeTime(14, 7, 0, 0));
  // A date written by DateToStr reads back as the same day.
  EXPECT_EQ(StrToDate(DateToStr(EncodeDate(2031, 12, 1))), EncodeDate(2031, 12, 1));
}

// DateTimeToStr writes a date without a time from its short date format made
// into steps; the text must be the one the format's letter-by-letter reading
// gives, for every format, day and time of day, and so must any error.
std::string FormatOrError(TDateTime value, const TFormatSettings& s, bool general) {
  // With general set, the text comes from the "c" format, which serves as the reference; otherwise
  // it comes from DateTimeToStr. Errors become text too, so the two routes must also fail with the
  // same message.
  try {
    return general ? FormatDateTime("c", value, s) : DateTimeToStr(value, s);
  } catch (const Exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(DateTime, DateTextsFromTheShortDateFormatAsTheFormatReadsThem) {
  TFormatSettings s = ProgramSettings();
  // The list mixes plain number formats with month and day names, quoted text, a stray letter, an
  // hour, a format that refers to itself, an empty one and one with a long result.
  const char* formats[] = {"d/m/y", "dd.mm.yyyy", "yyyy-mm-dd", "dd/mm/yy", "d:m:yyyyy",
                           "m d y x", "", "dd mmm yyyy", "ddddd", "\"d\"dd.mm", "dd.mm.yy h",
                           "ddd dd.mm", "yyyymmdd dd.mm.yyyy dd.mm.yyyy dd.mm.yyyy dd.mm.yyyy"};
  // Whole days, times under a second and past it, both signs.
  const double fractions[] = {0, 1e-9, 0.5 / 86400000, 999.4 / 86400000, 999.5 / 86400000,
                              1000.0 / 86400000, 0.25, 0.999999, 0.9999999999};
  // The sweep starts seven days before the first valid day, -693593, and ends five after the last,
  // 2958465, so values outside the calendar are compared as well. Stepping by 1009 in the middle
  // keeps the run short.
  for (const char* format : formats) {
    s.ShortDateFormat = format;
    // Every day at both ends of the calendar, every 1009th between them.
    for (double day = -693600; day <= 2958470; day += day > -693500 && day < 2958400 ? 1009 : 1)
      for (double fraction : fractions)
        for (double value : {day + fraction, day - fraction}) {
          ASSERT_EQ(FormatOrError(value, s, false), FormatOrError(value, s, true))
              << format << " " << value;
        }
    // These sit on and just beyond both ends of the calendar, followed by magnitudes and
    // non-numbers that cannot be dates at all.
    for (double value : {-693594.0, -693593.0, -693593.5, 2958465.0, 2958465.99999, 2958466.0, 1e17,
                         -1e17, 1e300, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()})
      EXPECT_EQ(FormatOrError(value, s, false), FormatOrError(value, s, true)) << format << " " << value;
  }
}

TEST(DateTime, DateTextsAtTheEdgesOfTheCalendar) {
  TFormatSettings s = ProgramSettings();
  // A time is appended once it amounts to a whole second: half a millisecond leaves the bare date,
  // one second adds 00:00:01. Seconds are cut, not rounded: 0.999 of a day is 86313.6 seconds and
  // shows as 23:58:33. Five y's still give a four-digit year, and the unknown letter x comes out
  // as a capital X.
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"dd.mm.yyyy", EncodeDate(1, 1, 1), "01.01.0001"},
      {"d/m/y", EncodeDate(1, 1, 1), "1.1.01"},
      {"dd.mm.yyyy", EncodeDate(9999, 12, 31), "31.12.9999"},
      {"dd.mm.yyyy", EncodeDate(9999, 12, 31) + 0.999, "31.12.9999 23:58:33"},
      {"d/m/y", EncodeDate(2000, 1, 9), "9.1.00"},
      {"yyyy-mm-dd", EncodeDate(2024, 2, 29) + 0.5 / 86400000, "2024-02-29"},
      {"yyyy-mm-dd", EncodeDate(2024, 2, 29) + 1.0 / 86400, "2024-02-29 00:00:01"},
      {"yyyy-mm-dd", -1.0, "1899-12-29"},
      {"yyyy-mm-dd", -1.25, "1899-12-29 06:00:00"},
      {"m d y x", 0, "12 30 99 X"},
      {"d:m:yyyyy", 0, "30:12:1899"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    s.ShortDateFormat = c.format;
    EXPECT_EQ(DateTimeToStr(c.value, s), c.expected) << c.format << " " << c.value;
  }
}

// A date cell's text is written into the cell's own string, whatever that
// held before: shorter, longer, or empty. The text is DateTimeToStr's under
// the program's settings, from the plan or from the formatter alike.
TEST(DateTime, DateTextsWrittenInPlace) {
  FormatSettingsScope scope(ProgramSettings());
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"d/m/y", EncodeDate(2023, 3, 5), "5.3.23"},
      {"d/m/y", EncodeDate(2024, 12, 31), "31.12.24"},
      {"d/m/y", EncodeDate(2005, 10, 9), "9.10.05"},
      {"d/m/y", EncodeDate(2023, 3, 5) + 0.5, "5.3.23 12:00:00"},
      {"d/m/y", -1.0, "29.12.99"},
      {"dd.mm.yyyy", EncodeDate(1, 1, 1), "01.01.0001"},
      {"dd.mm.yyyy", EncodeDate(9999, 12, 31), "31.12.9999"},
      {"dd.mm.yyyy", EncodeDate(987, 6, 7), "07.06.0987"},
      {"yyyy-mm-dd", EncodeDate(2024, 2, 29), "2024-02-29"},
      {"m/d/yy", EncodeDate(1999, 11, 30), "11.30.99"},
      {"dd mmm yyyy", EncodeDate(2023, 3, 5), "05 Мар 2023"},
      {"", EncodeDate(2023, 3, 5), ""},
  };
  for (const Case& c : cases) {
    // The defaults are changed in place, so the next call has to notice the new format without
    // being told.
    DefaultFormatSettings().ShortDateFormat = c.format;
    for (const char* before : {"", "x", "a much longer text than any date text"}) {
      // The old content must be replaced, not appended to, and no tail of the longest one may
      // remain.
      std::string text = before;
      DateTimeToStrInto(text, c.value);
      EXPECT_EQ(text, c.expected) << c.format << " " << c.value << " over \"" << before << "\"";
    }
  }
  DefaultFormatSettings().ShortDateFormat = "d/m/y";
  std::string text;
  EXPECT_THROW(DateTimeToStrInto(text, std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
}

// A day's text is read back where it was written before, so the same day
// must follow a change of separator or of format, days that share a place
// among those kept (512 days apart) keep their own texts, and a text too
// long to keep is written again.
TEST(DateTime, DateTextsWrittenAgainFollowTheirSettings) {
  FormatSettingsScope scope(ProgramSettings());
  TFormatSettings& settings = DefaultFormatSettings();
  const TDateTime day = EncodeDate(2023, 3, 5);
  const TDateTime later = day + 512;  // 2024-07-29
  std::string text;
  // Every call writes into the same string, so the previous result is what the next one
  // overwrites.
  const auto written = [&text](TDateTime value) {
    DateTimeToStrInto(text, value);
    return text;
  };
  settings.ShortDateFormat = "d/m/y";
  settings.DateSeparator = '.';
  EXPECT_EQ(written(day), "5.3.23");
  EXPECT_EQ(written(later), "29.7.24");
  // The two days alternate so that each is asked for again after the other has had the chance to
  // take its place.
  EXPECT_EQ(written(day), "5.3.23");
  EXPECT_EQ(written(later), "29.7.24");
  settings.DateSeparator = '/';
  EXPECT_EQ(written(day), "5/3/23");
  EXPECT_EQ(DateTimeToStr(day), "5/3/23");
  settings.DateSeparator = '.';
  EXPECT_EQ(written(day), "5.3.23");
  settings.ShortDateFormat = "yyyy-mm-dd";
  EXPECT_EQ(written(day), "2023-03-05");
  EXPECT_EQ(written(later), "2024-07-29");
  // The colon in a date format stands for TimeSeparator, so a change of that setting must also
  // reach a kept date text.
  settings.ShortDateFormat = "m:d:yyyy";
  settings.TimeSeparator = '-';
  EXPECT_EQ(written(day), "3-5-2023");
  settings.TimeSeparator = ':';
  EXPECT_EQ(written(day), "3:5:2023");
  // Here the slash follows DateSeparator while the dot inside the brackets is literal. The same
  // day is written twice in a row, so the second text must match whether or not the first was
  // kept.
  settings.ShortDateFormat = "yyyy/mm/dd (dd.mm)";
  EXPECT_EQ(written(day), "2023.03.05 (05.03)");
  EXPECT_EQ(written(day), "2023.03.05 (05.03)");
  EXPECT_EQ(written(later), "2024.07.29 (29.07)");
  // Going back to the first format must not bring back a text made under one of the formats in
  // between.
  settings.ShortDateFormat = "d/m/y";
  EXPECT_EQ(written(day), "5.3.23");
}

// Dates decode to their day, month and year on every day of the calendar:
// the month boundaries of common and leap years, and of years whose century
// is or is not a leap year, checked by hand, and every day as the day that
// encodes back to it.
TEST(DateTime, EveryDayDecodesToTheDateThatEncodesIt) {
  // Day 61 following day 60 shows that 1900 has no 29 February, while 36585 shows that 2000 has
  // one.
  struct Case {
    TDateTime value;
    const char* expected;
  } cases[] = {
      {0, "1899-12-30"},      {60, "1900-02-28"},     {61, "1900-03-01"},
      {36585, "2000-02-29"},  {36586, "2000-03-01"},  {45291, "2023-12-31"},
      {45292, "2024-01-01"},  {45322, "2024-01-31"},  {45323, "2024-02-01"},
      {45351, "2024-02-29"},  {45352, "2024-03-01"},  {45657, "2024-12-31"},
      {45016, "2023-03-31"},  {45017, "2023-04-01"},  {-693593, "0001-01-01"},
      {2958465, "9999-12-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.value).substr(0, 10), c.expected) << c.value;
  // This covers all 3652059 days of the years 1 to 9999. The assertions stop at the first
  // mismatch, since one mistake in the calendar would otherwise be reported for a great many days.
  for (int serial = -693593; serial <= 2958465; ++serial) {
    Word y, m, d;
    DecodeDate(serial, y, m, d);
    TDateTime back = 0;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << serial;
    ASSERT_EQ(back, serial) << y << "-" << m << "-" << d;
  }
}

TEST(DateTime, TwoDigitYearsFallIntoTheCenturyWindow) {
  const TFormatSettings ru = ProgramSettings();
  const int now = ThisYear();
  // The window is the hundred years from fifty years ago.
  auto expected = [now](int yy) {
    // Starts in the current century, then moves by a hundred years if that falls outside the
    // window. With 2024 as the current year the window is 1974 to 2073: 73 stays 2073, while 74
    // begins as 2074 and becomes 1974.
    int year = now / 100 * 100 + yy;
    if (year < now - 50) year += 100;
    if (year >= now + 50) year -= 100;
    return year;
  };
  // The last three entries follow the clock: the furthest year ahead that still fits, and the
  // first two that fall back a century.
  for (int yy : {0, 1, 23, 49, 50, 51, 99, (now + 49) % 100, (now + 50) % 100, (now + 51) % 100}) {
    const std::string text = "1.6." + std::to_string(yy);
    EXPECT_EQ(YearOf(StrToDate(text, ru)), expected(yy)) << text;
  }
  // Three or four digits are taken as written.
  EXPECT_EQ(YearOf(StrToDate("1.6.023", ru)), 23);
  EXPECT_EQ(YearOf(StrToDate("1.6.1923", ru)), 1923);
  // Without a year, the current one.
  EXPECT_EQ(StrToDate("1.6", ru), EncodeDate(static_cast<Word>(now), 6, 1));
  // A window of 0 means the current century.
  TFormatSettings noWindow = ru;
  noWindow.TwoDigitYearCenturyWindow = 0;
  EXPECT_EQ(YearOf(StrToDate("1.6.99", noWindow)), now / 100 * 100 + 99);
}

TEST(DateTime, ReadingFollowsTheShortDateFormat) {
  TFormatSettings s = ProgramSettings();
  // The order of the letters in the format decides which number is which, so 31.12 and 12/31 give
  // the same day. The separator expected in the text is DateSeparator, whatever it is set to, and
  // spaces around the numbers are skipped.
  struct Case {
    const char* shortDateFormat;
    char separator;
    const char* text;
    Word year, month, day;
  } cases[] = {
      {"d/m/y", '.', "31.12.2020", 2020, 12, 31},
      {"dd.mm.yyyy", '.', " 31 . 12 . 2020 ", 2020, 12, 31},
      {"m/d/y", '/', "12/31/2020", 2020, 12, 31},
      {"yyyy/mm/dd", '-', "2020-12-31", 2020, 12, 31},
      {"yyyy/mm/dd hh:nn:ss", '.', "2020.12.31", 2020, 12, 31},
  };
  for (const auto& c : cases) {
    s.ShortDateFormat = c.shortDateFormat;
    s.DateSeparator = c.separator;
    EXPECT_EQ(StrToDate(c.text, s), EncodeDate(c.year, c.month, c.day)) << c.text;
  }
}

TEST(DateTime, DataFileSettingsReadDatesWithTimes) {
  const TFormatSettings lirn = DataFileSettings();
  EXPECT_EQ(StrToDateTime("2024.03.05 14:07:09", lirn), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("2024.03.05", lirn), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("2024.03.05", lirn), EncodeDate(2024, 3, 5));
  // The first text has a day that February lacks. The second puts the day first, so under a
  // year-first format 2024 lands in the day's place and is refused.
  TDateTime value = -1;
  EXPECT_FALSE(TryStrToDateTime("2024.02.30 14:07:09", value, lirn));
  EXPECT_FALSE(TryStrToDateTime("05.03.2024 14:07:09", value, lirn));
  EXPECT_EQ(value, -1);
}

TEST(DateTime, BadTextsRaiseTheLibraryErrors) {
  const TFormatSettings ru = ProgramSettings();
  // Numbers in the right shape that name no real day give "Invalid date", while a text of the
  // wrong shape is quoted in the message. Outer spaces are trimmed before quoting, so three spaces
  // are reported as "". 4294967297 is 2^32 + 1, which would turn into year 1 if it were cut to 32
  // bits.
  struct Case {
    const char* text;
    const char* error;
  } dates[] = {
      {"31.02.2020", "EConvertError: Invalid date"},
      {"29.02.2023", "EConvertError: Invalid date"},
      {"5.13.2020", "EConvertError: Invalid date"},
      {"abc", "EConvertError: \"abc\" is not a valid date format"},
      {"5..3.2020", "EConvertError: \"5..3.2020\" is not a valid date format"},
      {"5.3.2020.1", "EConvertError: \"5.3.2020.1\" is not a valid date format"},
      {"", "EConvertError: \"\" is not a valid date format"},
      {"   ", "EConvertError: \"\" is not a valid date format"},
      // Numbers too long for any date are refused, never wrapped around.
      {"5.3.4294967297", "EConvertError: Invalid date"},
      {"5.3.99999999999999999999999", "EConvertError: Invalid date"},
  };
  for (const auto& c : dates)
    EXPECT_EQ(ErrorOf([&] { StrToDate(c.text, ru); }), c.error) << c.text;

  // With a half-day word the hour is on the twelve-hour clock, so 13 is refused there although
  // 13:00 alone is a valid time.
  Case times[] = {
      {"24:00", "EConvertError: \"24:00\" is not a valid time"},
      {"12:60", "EConvertError: \"12:60\" is not a valid time"},
      {"13:00 pm", "EConvertError: \"13:00 pm\" is not a valid time"},
      {"14:", "EConvertError: \"14:\" is not a valid time"},
      {"99999999999999999999:00", "EConvertError: \"99999999999999999999:00\" is not a valid time"},
  };
  for (const auto& c : times)
    EXPECT_EQ(ErrorOf([&] { StrToTime(c.text, ru); }), c.error) << c.text;

  // When the time part is at fault, the message quotes that part alone and not the whole text.
  EXPECT_EQ(ErrorOf([&] { StrToDateTime("5.3.2023 25:00", ru); }),
            "EConvertError: \"25:00\" is not a valid time");
  EXPECT_EQ(ErrorOf([&] { StrToDateTime("31.02.2023 10:00", ru); }),
            "EConvertError: Invalid date");
}

TEST(DateTime, TryReadersKeepTheValueOnFailure) {
  const TFormatSettings ru = ProgramSettings();
  // One variable goes through all three failing readers, so the single check after them catches a
  // write by any of them.
  TDateTime value = 123.5;
  EXPECT_FALSE(TryStrToDate("31.02.2020", value, ru));
  EXPECT_FALSE(TryStrToTime("25:00", value, ru));
  EXPECT_FALSE(TryStrToDateTime("x", value, ru));
  EXPECT_EQ(value, 123.5);
  EXPECT_TRUE(TryStrToDate("1.2.2020", value, ru));
  EXPECT_EQ(value, EncodeDate(2020, 2, 1));
  EXPECT_TRUE(TryStrToTime("2:30 PM", value, ru));
  EXPECT_EQ(value, EncodeTime(14, 30, 0, 0));

  // StrToDateDef is called without settings here, so the program's have to be the defaults.
  FormatSettingsScope scope(ru);
  EXPECT_EQ(StrToDateDef("no date", 7.0), 7.0);
  EXPECT_EQ(StrToDateDef("3.1.2000", 7.0), EncodeDate(2000, 1, 3));
}

TEST(DateTime, HalfDayWordsCompareWithoutRegardToCyrillicCase) {
  TFormatSettings s = ProgramSettings();
  // Ё lies outside the run from А to Я in Unicode and is further from its small letter than the
  // others, so folding case by one fixed offset would miss it.
  s.TimeAMString = "ЁЯ";
  s.TimePMString = "ПП";
  EXPECT_EQ(StrToTime("1:15 ёя", s), EncodeTime(1, 15, 0, 0));
  EXPECT_EQ(StrToTime("1:15 пп", s), EncodeTime(13, 15, 0, 0));
  // The Latin words are still read when the settings name others. On output "ampm" takes the words
  // from the settings, whereas "am/pm" writes its own.
  EXPECT_EQ(StrToTime("1:15 pm", s), EncodeTime(13, 15, 0, 0));
  EXPECT_EQ(FormatDateTime("h:nn ampm", EncodeTime(13, 15, 0, 0), s), "1:15 ПП");
}

TEST(DateTime, DecodingRoundsToMilliseconds) {
  // Rounding to the millisecond can carry into the day. 0.99999999 of a day is 86399999.136 ms and
  // stays at 23:59:59.999, but 0.9999999999 is 86399999.99 ms and becomes the next midnight. Below
  // zero the same carry goes away from zero, so -0.9999999999 becomes day -1.
  struct Case {
    TDateTime value;
    const char* expected;
  } cases[] = {
      {0, "1899-12-30 00:00:00.000"},
      {0.99999999, "1899-12-30 23:59:59.999"},
      {0.9999999999, "1899-12-31 00:00:00.000"},  // rounds into the next day
      {45000.123456789, "2023-03-15 02:57:46.667"},
      {-1.25, "1899-12-29 06:00:00.000"},  // the time counts forward from the day
      {-0.5, "1899-12-30 12:00:00.000"},
      {-0.9999999999, "1899-12-29 00:00:00.000"},
      {2958465.99999999, "9999-12-31 23:59:59.999"},
      {2958466, "9999-12-31 00:00:00.000"},  // past the last day
      {-693593, "0001-01-01 00:00:00.000"},
      {-693594, "0000-00-00 00:00:00.000"},  // before the first day
  };
  // Finite values just outside the calendar decode without an error: past the end to the last day,
  // before the start to all zeros.
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.value), c.expected) << c.value;

  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_THROW(FormatDateTime("yyyy", bad), EInvalidOp) << bad;
    Word h, n, s, z;
    EXPECT_THROW(DecodeTime(bad, h, n, s, z), EInvalidOp) << bad;
  }
}

TEST(DateTime, EncodingChecksEveryPart) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  // The days before each month, in a leap year and in a common one.
  EXPECT_EQ(EncodeDate(2000, 3, 1), 36586);
  EXPECT_EQ(EncodeDate(2000, 12, 31), 36891);
  EXPECT_EQ(EncodeDate(2001, 3, 1), 36951);
  EXPECT_EQ(EncodeDate(2001, 12, 1), 37226);
  EXPECT_EQ(EncodeDate(2024, 12, 31), 45657);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  // Before day zero the time is subtracted from the day number, because the fraction's size is the
  // time: day -1 and a quarter day give -1.25.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(ErrorOf([] { EncodeDate(2023, 2, 29); }),
            "EConvertError: 2023-2-29 is not a valid date");
  EXPECT_EQ(ErrorOf([] { EncodeDate(1900, 2, 29); }),
            "EConvertError: 1900-2-29 is not a valid date");
  EXPECT_EQ(ErrorOf([] { EncodeDate(0, 1, 1); }),
            "EConvertError: 0-1-1 is not a valid date");
  EXPECT_EQ(ErrorOf([] { EncodeTime(24, 0, 0, 0); }),
            "EConvertError: 24:0:0.0 is not a valid time");
  // This message pads its fields, unlike those of EncodeDate and EncodeTime, and the 1000 shows
  // that milliseconds end at 999.
  EXPECT_EQ(ErrorOf([] { EncodeDateTime(2020, 1, 1, 0, 0, 0, 1000); }),
            "EConvertError: Invalid date/timestamp : \"2020-01-01 00:00:00.1000\"");
  TDateTime untouched = 5;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, untouched));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, untouched));
  EXPECT_EQ(untouched, 5);
}

TEST(DateTime, MonthsAndDays) {
  // When the target month is shorter, the day is cut to its last one, and the time of day is kept.
  // Across day zero the number cannot simply be shifted: 40.25 is 1900-02-08 06:00, three months
  // earlier is 1899-11-08, day -52, and its quarter day makes -52.25.
  struct Case {
    TDateTime date;
    int months;
    TDateTime expected;
  } increments[] = {
      {EncodeDate(2020, 1, 31), 1, EncodeDate(2020, 2, 29)},
      {EncodeDate(2021, 1, 31), 1, EncodeDate(2021, 2, 28)},
      {EncodeDate(2020, 3, 31), -1, EncodeDate(2020, 2, 29)},
      {EncodeDate(2020, 3, 31), -15, EncodeDate(2018, 12, 31)},
      {EncodeDate(2020, 12, 15) + 0.75, 1, EncodeDate(2021, 1, 15) + 0.75},
      {-1.25, 1, 30.25},  // 1899-12-29 06:00 to 1900-01-29 06:00
      {40.25, -3, -52.25},
  };
  for (const auto& c : increments)
    EXPECT_EQ(IncMonth(c.date, c.months), c.expected) << c.date << " " << c.months;

  EXPECT_EQ(DayOfWeek(EncodeDate(2023, 3, 5)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2023, 3, 11) + 0.99), 7);
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // 1899-12-29 was a Friday
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(EncodeDate(2023, 2, 10)), 28);
  EXPECT_EQ(DayOfTheYear(EncodeDate(2020, 12, 31)), 366);
  // The value is -40.25, and rounding it down instead of cutting the fraction would give 19
  // November and 323.
  EXPECT_EQ(DayOfTheYear(EncodeDateTime(1899, 11, 20, 6, 0, 0, 0)), 324);
  EXPECT_EQ(StartOfTheMonth(EncodeDate(2020, 2, 10) + 0.5), EncodeDate(2020, 2, 1));
  EXPECT_EQ(EndOfTheMonth(EncodeDate(2020, 2, 10)), EncodeDateTime(2020, 2, 29, 23, 59, 59, 999));
  // The fraction is dropped towards zero; rounding down would give -2, the day before.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(45000.75), 0.75);
}

TEST(DateTime, OutOfRangeCalendarArithmeticRaises) {
  // Past the years 1..9999 there is no date to give back.
  EXPECT_EQ(ErrorOf([] { IncMonth(EncodeDate(9999, 12, 1), 1); }),
            "EConvertError: 10000-1-1 is not a valid date");
  EXPECT_EQ(ErrorOf([] { IncMonth(EncodeDate(1, 1, 31), -1); }),
            "EConvertError: 0-12-31 is not a valid date");
  // Two thousand million months are over 166 million years, which must end in an error and not in
  // a wrapped year.
  EXPECT_THROW(IncMonth(EncodeDate(2020, 1, 1), 2000000000), EConvertError);
  // Day -800000 lies before the first valid day, so it belongs to no month. DaysInAMonth differs
  // in that it gets the month directly and reports a bad one as ERangeError.
  EXPECT_THROW(StartOfTheMonth(-800000), EConvertError);
  EXPECT_THROW(DaysInMonth(-800000), EConvertError);
  EXPECT_THROW(DaysInAMonth(2020, 13), ERangeError);
  // A date before the first day has no month name, and shows none.
  EXPECT_EQ(FormatDateTime("[mmm][mmmm]", -800000.0), "[][]");
}

TEST(DateTime, UnixTime) {
  EXPECT_EQ(UnixToDateTime(0), 25569);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2023, 11, 14, 22, 13, 20, 0)), 1700000000);
  EXPECT_EQ(UnixToDateTime(1700000000), EncodeDateTime(2023, 11, 14, 22, 13, 20, 0));
  // The fraction is 86399.999 seconds, so rounding to the nearest second would give 86400, the
  // next day.
  EXPECT_EQ(DateTimeToUnix(25569.99999999), 86399);  // milliseconds dropped
  // Before 1899-12-30 the time of day still counts forward from the day.
  for (std::int64_t seconds : {-2209226400LL, -2209161601LL, -2210000000LL}) {
    // Day zero is -2209161600, so the second value is the last second before it. The first is 18
    // hours before it, or -1.25, where treating the fraction as negative time would go wrong.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(seconds)), seconds) << seconds;
  }
  // A tenth of a day is 2 hours 24 minutes, and it is added even though -1.1 is the smaller
  // number.
  EXPECT_EQ(DateTimeToUnix(-1.1), DateTimeToUnix(-1.0) + 2 * 3600 + 24 * 60);
}

TEST(DateTime, TheClock) {
  // The readings are bracketed by two calls to Now, which must be in order and less than a second
  // apart.
  const TDateTime before = Now();
  const TDateTime today = Date();
  const TDateTime time = Time();
  const TDateTime after = Now();
  EXPECT_EQ(today, std::trunc(today));
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
  EXPECT_LE(before, after);
  EXPECT_LT(after - before, 1.0 / SecsPerDay);
  EXPECT_EQ(YearOf(today), ThisYear());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Word y, m, d;
  DecodeDate(after, y, m, d);
  EXPECT_EQ(d, local.tm_mday);  // local time, not UTC
}

}  // namespace
}  // namespace qel
