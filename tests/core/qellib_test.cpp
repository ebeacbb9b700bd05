/*
 * Pins down the non-visual helpers: numbers, dates, amounts in Russian words, name lists and
 * tokens, variants, title roles and caption lines. Most tests walk a table of inputs and expected
 * results, so a new rule usually means a new row. Helpers that follow the process's format
 * settings run inside a FormatSettingsScope, which limits the change to its block. Tests that
 * alter other shared state, such as the default date or the command line, put it back before they
 * end.
 */
#include "core/qellib.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

// Separators of a Russian desktop: "1 234,5", "21.06.2016 13:05".
TFormatSettings RussianSettings() {
  // Starts from the library's settings, so whatever is not set here keeps the library's value.
  TFormatSettings s = LibraryFormatSettings();
  s.DecimalSeparator = ',';
  s.ThousandSeparator = ' ';
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd.mm.yyyy";
  return s;
}

TDateTime Day(int year, int month, int day) {
  return EncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day));
}

// ---- Numbers ----------------------------------------------------------------------------

TEST(QelLibNumbers, CompareFloatHasATolerance) {
  struct Case {
    Extended a, b;
    int expected;
  };
  // A difference of up to 0.0001 counts as equal: 0.0001 against 0 gives 0, while 0.00011 gives 1.
  // NaN on either side also gives 0, so a result of 0 does not prove that the values are close.
  const Case cases[] = {
      {1.00005L, 1, 0},  {1.0002L, 1, 1},   {1, 1.0002L, -1}, {0.0001L, 0, 0},
      {-0.0001L, 0, 0},  {0.00011L, 0, 1},  {-1e300L, 1e300L, -1},
      {std::numeric_limits<Extended>::quiet_NaN(), 1, 0},
      {1, std::numeric_limits<Extended>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareFloat(c.a, c.b), c.expected) << double(c.a) << " " << double(c.b);
}

TEST(QelLibNumbers, TextToDoubleKnowsSpecialWordsAndTheSettings) {
  double v = 0;
  EXPECT_TRUE(TryTextToDouble("inf", v));
  EXPECT_EQ(v, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(TryTextToDouble("-INF", v));
  EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(TryTextToDouble("nan", v));
  // NaN is unequal even to itself, so its bits are compared: a quiet NaN with the sign bit set.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(v), 0xFFF8000000000000u);
  EXPECT_TRUE(TryTextToDouble("1e5", v));
  EXPECT_EQ(v, 1e5);

  v = 42;
  EXPECT_FALSE(TryTextToDouble("abc", v));
  EXPECT_FALSE(TryTextToDouble("", v));
  EXPECT_EQ(v, 42);  // unchanged on failure

  // These readers follow the settings of the process.
  FormatSettingsScope russian(RussianSettings());
  EXPECT_TRUE(TryTextToDouble("2,5", v));
  EXPECT_EQ(v, 2.5);
  // With a comma as the decimal separator, a dot is refused rather than taken as a second choice.
  EXPECT_FALSE(TryTextToDouble("2.5", v));

  float f = 0;
  EXPECT_TRUE(TryTextToSingle("NaN", f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0xFFC00000u);
  EXPECT_TRUE(TryTextToSingle("0,25", f));
  EXPECT_EQ(f, 0.25f);
  f = 3;
  EXPECT_FALSE(TryTextToSingle("x", f));
  EXPECT_EQ(f, 3);

  Currency c;
  EXPECT_TRUE(TryTextToCurr("12,3456", c));
  // Raw holds the amount in ten-thousandths, so 12.3456 is stored as 123456.
  EXPECT_EQ(c.Raw, 123456);
  EXPECT_FALSE(TryTextToCurr("INF", c));  // no special words for money
}

TEST(QelLibNumbers, DefaultReadersIgnoreTheSettings) {
  // The Russian settings are active only to show that they have no effect: "1.5" is read and "1,5"
  // falls back to the default.
  FormatSettingsScope russian(RussianSettings());
  struct Case {
    const char* text;
    double asFloat;  // with the default 7
    Integer asInt;   // with the default -1
  };
  // A leading blank is accepted, a trailing one is not. "1e3" is a number but not an integer, and
  // 99999999999 is too large for an Integer, so it gives the default only there.
  const Case cases[] = {
      {"1.5", 1.5, -1}, {"1,5", 7, -1}, {"12", 12, 12},     {" 12", 12, 12},
      {"12 ", 7, -1},   {"", 7, -1},    {"abc", 7, -1},     {"-3", -3, -3},
      {"1e3", 1000, -1}, {"99999999999", 99999999999.0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToFloatDef(c.text, 7), c.asFloat) << c.text;
    EXPECT_EQ(TextToIntDef(c.text, -1), c.asInt) << c.text;
    // A result other than the default means that the text was read, so no row may hold the number
    // 7 itself.
    EXPECT_EQ(IsNumber(c.text), c.asFloat != 7) << c.text;
  }
}

TEST(QelLibNumbers, FloatTexts) {
  {
    // The inner block ends the Russian settings before the checks below, which expect a dot and
    // commas.
    FormatSettingsScope russian(RussianSettings());
    EXPECT_EQ(FloatToTextDot(1.5L), "1.5");
    EXPECT_EQ(FloatToTextDot(-0.25L), "-0.25");
  }
  EXPECT_EQ(FloatToFixedText(0), "");
  // The fixed text is right-aligned in 15 characters, here 8 blanks and 7 characters. Zero gives
  // an empty text, not "0.00".
  EXPECT_EQ(FloatToFixedText(1234.567), "        1234.57");
  EXPECT_EQ(FloatToFixedText(-1.5), "          -1.50");
  EXPECT_EQ(FloatToDisplayText(0), "");
  EXPECT_EQ(FloatToDisplayText(1234567.891), "1,234,567.89");
  EXPECT_EQ(FloatDisplayFormat(), ",0.00");
}

TEST(QelLibNumbers, ZeroPaddedAndNextNumbers) {
  struct Case {
    Integer value;
    int width;
    const char* expected;
  };
  // The width includes the minus sign, so -5 in width 4 becomes "-005". A number that is too long
  // is never cut: 1234 in width 2 stays whole.
  const Case padded[] = {
      {-5, 4, "-005"}, {7, 3, "007"}, {1234, 2, "1234"}, {0, 0, "0"}, {-1234, 3, "-1234"}, {42, 5, "00042"},
  };
  for (const Case& c : padded) EXPECT_EQ(IntToStrZero(c.value, c.width), c.expected) << c.value;

  // Leading zeros keep the text's length, as in "009" to "010", and the text grows when a digit is
  // carried out, as in "99" to "100". The last row goes past the largest 32-bit integer without
  // wrapping.
  const std::pair<const char*, const char*> next[] = {
      {"009", "010"}, {"9", "10"}, {"0041", "0042"}, {"99", "100"}, {"-3", "-2"}, {"2147483647", "2147483648"},
  };
  for (const auto& [text, expected] : next) EXPECT_EQ(NextNumberText(text), expected) << text;
  EXPECT_THROW(NextNumberText("12a"), EConvertError);
  EXPECT_THROW(NextNumberText(""), EConvertError);
}

TEST(QelLibNumbers, DigitsBeyondNine) {
  // From 10 on, digits follow the character codes starting at 'A', even past 'Z': 36 is 'A' + 26,
  // which is '[', and 40 is 'A' + 30, which is '_'. DigitValue must undo this exactly.
  const std::pair<int, char> digits[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {35, 'Z'}, {36, '['}, {40, '_'}};
  for (const auto& [value, c] : digits) {
    EXPECT_EQ(DigitChar(value), c) << value;
    EXPECT_EQ(DigitValue(c), value) << c;
  }
  EXPECT_TRUE(IsDigitChar('0'));
  EXPECT_TRUE(IsDigitChar('9'));
  EXPECT_FALSE(IsDigitChar('A'));
  EXPECT_FALSE(IsDigitChar('\xB9'));  // №
}

TEST(QelLibNumbers, TimeStampNames) {
  const std::string hex = TimeStampName(16);
  // A double has 64 bits, and 16 hexadecimal digits of 4 bits hold them all.
  ASSERT_EQ(hex.size(), 16u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  // The bytes of the moment's double, most significant first.
  const double moment = std::bit_cast<double>(std::strtoull(hex.c_str(), nullptr, 16));
  // Date values count days, so 1.0 / 24 allows one hour between the two readings of the clock.
  EXPECT_NEAR(moment, Now(), 1.0 / 24);

  const std::string base41 = TimeStampName(41);
  // Twelve digits are what 64 bits need in base 41: 41 to the 12th is about 2.26e19, above 2 to
  // the 64th, about 1.84e19, while 41 to the 11th falls short.
  ASSERT_EQ(base41.size(), 12u);
  for (char c : base41) EXPECT_TRUE(DigitValue(c) >= 0 && DigitValue(c) < 41) << base41;

  const std::string decimal = TimeStampText();
  ASSERT_EQ(decimal.size(), 20u);
  EXPECT_NEAR(std::strtod(decimal.c_str(), nullptr), Now(), 1.0 / 24);
}

TEST(QelLibNumbers, SqrPow) {
  EXPECT_NEAR(double(SqrPow(2, 10)), 1024, 1e-9);
  EXPECT_NEAR(double(SqrPow(9, 0.5L)), 3, 1e-12);
  // The base must be above zero. Both refused calls have the exponent 2, so a whole exponent does
  // not lift that rule, and zero and negative bases raise different exceptions.
  EXPECT_THROW(SqrPow(0, 2), EZeroDivide);
  EXPECT_THROW(SqrPow(-8, 2), EInvalidOp);
}

// ---- Dates ------------------------------------------------------------------------------

TEST(QelLibDates, MonthArithmetic) {
  const TDateTime noon = 0.5;
  struct Case {
    TDateTime (*routine)(TDateTime);
    const char* name;
    TDateTime date, expected;
  };
  // Rows with noon added expect a result at midnight: the time of day is dropped. February 2016
  // ends on the 29th and February 2015 on the 28th, which covers leap and common years.
  const Case cases[] = {
      {EndOfMonth, "EndOfMonth", Day(2016, 2, 10), Day(2016, 2, 29)},
      {EndOfMonth, "EndOfMonth", Day(2015, 2, 10) + noon, Day(2015, 2, 28)},
      {EndOfMonth, "EndOfMonth", Day(2016, 1, 31), Day(2016, 1, 31)},
      {BeginOfNextMonth, "BeginOfNextMonth", Day(2015, 12, 31), Day(2016, 1, 1)},
      {EndOfPrevMonth, "EndOfPrevMonth", Day(2015, 3, 1), Day(2015, 2, 28)},
      {BeginOfMonth, "BeginOfMonth", Day(2016, 6, 21) + noon, Day(2016, 6, 1)},
      {BeginOfYear, "BeginOfYear", Day(2016, 6, 21) + noon, Day(2016, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.routine(c.date), c.expected) << c.name << " " << DateToStr(c.date);

  // The day itself is counted: 29 - 10 + 1 = 20, and the last day of a month gives 1, not 0.
  EXPECT_EQ(DaysToMonthEnd(Day(2016, 2, 10)), 20);
  EXPECT_EQ(DaysToMonthEnd(Day(2016, 2, 29) + noon), 1);
  // A start inside the same month replaces the date: 29 - 20 + 1 = 10. Any other start in these
  // rows is ignored, and the count runs from the date itself.
  EXPECT_EQ(DaysToMonthEndFrom(Day(2016, 2, 10), Day(2016, 2, 20)), 10);
  EXPECT_EQ(DaysToMonthEndFrom(Day(2016, 2, 10), Day(2016, 2, 5)), 20);   // start before the date
  EXPECT_EQ(DaysToMonthEndFrom(Day(2016, 2, 10), Day(2016, 3, 5)), 20);   // start beyond the month

  // Months are numbered from zero within the year, so June adds 5 and December 11. The way back
  // gives the first of the month, which means that the day is lost.
  EXPECT_EQ(MonthNumber(Day(2016, 6, 21)), 2016 * 12 + 5);
  EXPECT_EQ(MonthNumberToDate(MonthNumber(Day(2016, 6, 21))), Day(2016, 6, 1));
  EXPECT_EQ(MonthNumberToDate(2016 * 12 + 11), Day(2016, 12, 1));

  EXPECT_EQ(IsoDayOfWeek(Day(2016, 6, 20)), 1);  // a Monday
  EXPECT_EQ(IsoDayOfWeek(Day(2016, 6, 26)), 7);  // a Sunday

  // In the first notation the decimals are minutes: 1.30 means 1 hour 30 minutes, or 1.5 hours.
  // Likewise 7.45 becomes 7.75 and comes back as 7.45.
  EXPECT_NEAR(HoursMinutesToHours(1.30), 1.5, 1e-12);
  EXPECT_NEAR(HoursToHoursMinutes(1.5), 1.30, 1e-12);
  EXPECT_NEAR(HoursToHoursMinutes(HoursMinutesToHours(7.45)), 7.45, 1e-12);
}

TEST(QelLibDates, RussianWords) {
  // A month standing alone or with a year is in the nominative; after a day number it takes the
  // genitive, as in the date strings below.
  EXPECT_EQ(MonthNameOf(Day(2016, 5, 10)), "май");
  EXPECT_EQ(GetMonthStr(Day(2016, 1, 31)), "январь 2016");
  EXPECT_EQ(BuildDateString(Day(2016, 1, 5)), "5 января 2016 г.");
  EXPECT_EQ(BuildDateString(Day(2016, 12, 25)), "25 декабря 2016 г.");

  // Only the last word of a compound day is an ordinal, as in 21 and 31, while round tens and the
  // teens are a single ordinal word. The year stays in digits.
  const std::pair<TDateTime, const char*> words[] = {
      {Day(2016, 5, 10), "десятое мая 2016 года"},
      {Day(2016, 6, 21), "двадцать первое июня 2016 года"},
      {Day(2016, 6, 30), "тридцатое июня 2016 года"},
      {Day(2016, 1, 25), "двадцать пятое января 2016 года"},
      {Day(2015, 3, 1), "первое марта 2015 года"},
      {Day(2015, 4, 4), "четвертое апреля 2015 года"},
      {Day(2015, 8, 13), "тринадцатое августа 2015 года"},
      {Day(2015, 10, 20), "двадцатое октября 2015 года"},
      {Day(2015, 12, 31), "тридцать первое декабря 2015 года"},
  };
  for (const auto& [date, expected] : words) EXPECT_EQ(DateInWords(date), expected);
}

TEST(QelLibDates, TextsWithTheUsersSeparator) {
  const TDateTime date = Day(2016, 6, 21) + 0.75;
  {
    // This scope has to end before the one with slashes begins, so each check sees just its own
    // separator.
    FormatSettingsScope russian(RussianSettings());
    EXPECT_EQ(DateToTextDMY(date), "21.06.2016");
  }
  TFormatSettings slashes = RussianSettings();
  slashes.DateSeparator = '/';
  FormatSettingsScope scope(slashes);
  EXPECT_EQ(DateToTextDMY(date), "21/06/2016");
  // The year-first form has no separators, so the settings do not affect it.
  EXPECT_EQ(DateToTextYMD(date), "20160621");
}

TEST(QelLibDates, DatesOfFields) {
  FormatSettingsScope russian(RussianSettings());
  TMemDataSet t(nullptr);
  t.FieldDefs()->Add("DAYNO", ftInteger);
  t.FieldDefs()->Add("WHEN", ftDateTime);
  t.FieldDefs()->Add("EMPTY", ftDate);
  t.CreateDataSet();
  t.Append();
  // An integer field counts days; a negative count is read as its size.
  t.FieldByName("DAYNO")->SetAsInteger(-static_cast<Integer>(Day(2016, 6, 21)));
  // The half day added here must not show in the text.
  t.FieldByName("WHEN")->SetAsDateTime(Day(2015, 3, 1) + 0.5);
  t.Post();

  EXPECT_EQ(FieldDateToTextDMY(t.FieldByName("DAYNO")), "21.06.2016");
  EXPECT_EQ(FieldDateToTextYMD(t.FieldByName("WHEN")), "20150301");
  EXPECT_EQ(FieldDateToTextDMY(t.FieldByName("EMPTY")), "");
  EXPECT_EQ(FieldDateToTextDMY(nullptr), "");
  // The default stands in for a missing field only; a field that exists but holds no value still
  // gives an empty text.
  EXPECT_EQ(FieldDateTextDef(t.FieldByName("EMPTY"), "нет"), "");
  EXPECT_EQ(FieldDateTextDef(nullptr, "нет"), "нет");
}

TEST(QelLibDates, DefaultDateIsTodayUntilSet) {
  // Expects that no default date has been set before this test runs.
  EXPECT_FALSE(IsQELDefaultDateSet());
  EXPECT_EQ(GetQELDefaultDate(), Date());
  SetQELDefaultDate(Day(2016, 6, 21));
  EXPECT_TRUE(IsQELDefaultDateSet());
  EXPECT_EQ(GetQELDefaultDate(), Day(2016, 6, 21));
  // Zero means that no date is set. It also leaves the shared state as the test found it.
  SetQELDefaultDate(0);
  EXPECT_FALSE(IsQELDefaultDateSet());
  EXPECT_EQ(GetQELDefaultDate(), Date());
}

// ---- Amounts in words -------------------------------------------------------------------

TEST(QelLibAmounts, RoublesInWords) {
  // Thousands are feminine, so 1000 and 2000 take "Одна" and "Две", while millions and billions
  // are masculine. Amounts ending in 11 or 12 take the plural "рублей" despite their last digit.
  // 1234.56 keeps its 1234 roubles and drops the kopecks, but 0.999 first becomes 1.00. Negative
  // amounts give an empty text, even -0.001, which would round to zero.
  const std::pair<double, const char*> cases[] = {
      {0, "Рублей"},
      {1, "Один рубль"},
      {2, "Два рубля"},
      {5, "Пять рублей"},
      {11, "Одиннадцать рублей"},
      {21, "Двадцать один рубль"},
      {112, "Сто двенадцать рублей"},
      {1000, "Одна тысяча рублей"},
      {2000, "Две тысячи рублей"},
      {5000, "Пять тысяч рублей"},
      {1001, "Одна тысяча один рубль"},
      {1234.56, "Одна тысяча двести тридцать четыре рубля"},
      // An empty group between two written ones leaves its blank.
      {1000000, "Один миллион  рублей"},
      {2000000000, "Два миллиарда   рублей"},
      {1001000, "Один миллион одна тысяча рублей"},
      {999999999999.0,
       "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
       "девяносто девять тысяч девятьсот девяносто девять рублей"},
      {0.999, "Один рубль"},  // rounded to kopecks first
      {-5, ""},
      {-0.001, ""},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(BuildCurrencyString(amount, false), expected) << amount;
}

TEST(QelLibAmounts, ShortFormsKopecksAndGenders) {
  EXPECT_EQ(BuildCurrencyString(1234.56, true), "Руб. Одна тысяча двести тридцать четыре Коп. 56");
  // No roubles means no word for them, so the blanks on both sides of the missing word remain.
  EXPECT_EQ(BuildCurrencyString(0.45, true), "Руб.  Коп. 45");
  EXPECT_EQ(BuildCurrencyString(3.1, true), "Руб. Три Коп. 10");
  // An unknown gender gives the neuter form, and empty unit forms leave the number word alone.
  EXPECT_EQ(AmountInWords("", "", TGrammarForms{}, false, 1, gkUnknown), "Одно");
  EXPECT_EQ(AmountInWords("", "", TGrammarForms{}, false, 2, gkFemale), "Две");
  // The kopeck digits come after the suffix.
  EXPECT_EQ(BuildSumString("Итого: ", "коп. ", {" штука", " штуки", " штук"}, true, 22.05, false),
            "Итого: Двадцать две штуки коп. 05");

  EXPECT_EQ(BuildCurrencyNumString(1234.56, true), "        1234-56");
  // Without kopecks the figure is rounded to whole roubles, so 1234.56 becomes 1235, whereas the
  // amount in words keeps 1234. The roubles fill 12 characters either way.
  EXPECT_EQ(BuildCurrencyNumString(1234.56, false), "        1235=");
  EXPECT_EQ(BuildCurrencyNumString(0, true), "           0-00");
  // Every money text rounds the amount's own binary value: the double
  // nearest 2.675 lies below it.
  for (double amount : {2.675, 1.005, 12345.675}) {
    const std::string shown = FloatToDisplayText(amount);
    std::string numbers = BuildCurrencyNumString(amount, true);
    // The third character from the end is the dash before the kopecks. Turning it into a dot,
    // trimming the blanks and dropping the grouping commas makes the two texts comparable.
    numbers[numbers.size() - 3] = '.';
    EXPECT_EQ(Trim(numbers), StringReplace(shown, ",", "", rfReplaceAll)) << amount;
    EXPECT_EQ(BuildCurrencyString(amount, true).substr(BuildCurrencyString(amount, true).size() - 2),
              shown.substr(shown.size() - 2))
        << amount;
  }

  // What the fixed layout cannot hold is refused rather than misread.
  EXPECT_THROW(AmountInWords("", "", RoubleForms(), false, 1e12, gkMale), EConvertError);
  // Not-a-number and infinity raise the same error as 1e12, the first whole amount with 13 digits.
  // The four groups of billions, millions, thousands and units hold 12.
  EXPECT_THROW(AmountInWords("", "", RoubleForms(), false, std::nan(""), gkMale), EConvertError);
  EXPECT_THROW(AmountInWords("", "", RoubleForms(), false, HUGE_VAL, gkMale), EConvertError);
}

TEST(QelLibAmounts, FieldsInWords) {
  TMemDataSet t(nullptr);
  t.FieldDefs()->Add("COUNT", ftInteger);
  t.FieldDefs()->Add("SUM", ftFloat);
  t.FieldDefs()->Add("NAME", ftString, 10);
  t.CreateDataSet();
  t.AppendRecord({21, 1234.56, "x"});
  EXPECT_EQ(FieldAmountInWords(t.FieldByName("COUNT")), "Двадцать один");
  // The kopecks follow as bare digits, without a word of their own.
  EXPECT_EQ(FieldRoublesInWords(t.FieldByName("SUM")), "Одна тысяча двести тридцать четыре рубля 56");
  // A field that cannot give an amount, being of a text type or missing, yields this line of
  // underscores instead of an error.
  const std::string blank(174, '_');
  EXPECT_EQ(FieldAmountInWords(t.FieldByName("NAME")), blank);
  EXPECT_EQ(FieldRoublesInWords(nullptr), blank);
}

// ---- Texts and name lists ---------------------------------------------------------------

TEST(QelLibTexts, NameLists) {
  struct Case {
    const char* name;
    const char* list;
    int position;
  };
  // The position is that of the element's first character, counted from 1, and not the element's
  // number: NAME follows "ID;" and so gives 3. Zero means not found. Only whole elements match, so
  // NAM is not found in NAME. An empty name matches an empty element, as between the two
  // semicolons of "A;;B", and also the empty list.
  const Case cases[] = {
      {"name", "ID;NAME;CODE", 3},
      {"ID", "ID;NAME;CODE", 1},
      {"code", "ID;NAME;CODE", 8},
      {"NAM", "NAME", 0},
      {"NAME", "NAME", 1},
      {"", "", 1},
      {"", "A;;B", 2},
      {"код", "ИД;КОД", 3},   // Cyrillic without regard to case
      {"ёлка", "ЁЛКА", 1},
      {"B", "A; B", 0},       // elements are not trimmed
      {" B", "A; B", 2},
      {"A;B", "A;B", 1},
      {"X", "ID;NAME", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameListPos(c.name, c.list), c.position) << c.name << " in " << c.list;
    EXPECT_EQ(CheckNameList(c.name, c.list), c.position > 0);
  }
}

// A table that can be put into the state of entering a search key.
class TKeyTable : public TMemDataSet {
public:
  using TMemDataSet::TMemDataSet;
  // Returns the state it replaced; the caller has to hand that value to LeaveSetKey.
  TDataSetState EnterSetKey() { return SetTempState(dsSetKey); }
  void LeaveSetKey(TDataSetState old) { RestoreState(old); }
};

TEST(QelLibTexts, FieldInNameList) {
  TKeyTable t(nullptr);
  t.FieldDefs()->Add("NAME", ftString, 10);
  TField* field = nullptr;
  // A missing field is in no list; this is asked before the table is even created.
  EXPECT_FALSE(CheckFieldNameList(field, "NAME"));
  t.CreateDataSet();
  field = t.FieldByName("NAME");
  EXPECT_TRUE(CheckFieldNameList(field, "ID;name"));
  EXPECT_FALSE(CheckFieldNameList(field, "ID;CODE"));
  const TDataSetState old = t.EnterSetKey();  // a data set entering a search key answers no
  EXPECT_FALSE(CheckFieldNameList(field, "ID;name"));
  // Puts the ordinary state back before the table is destroyed at the end of the test.
  t.LeaveSetKey(old);
}

TEST(QelLibTexts, Joining) {
  struct Case {
    const char *a, *b;
    bool useA, useB;
    const char *semicolon, *comma;
  };
  // A part is used only if its flag is set and it is not empty. The separator appears only between
  // two used parts, so the result never begins or ends with one.
  const Case cases[] = {
      {"A", "B", true, true, "A;B", "A, B"},   {"A", "", true, true, "A", "A"},
      {"", "B", true, true, "B", "B"},         {"A", "B", false, true, "B", "B"},
      {"A", "B", true, false, "A", "A"},       {"A", "B", false, false, "", ""},
      {"", "", true, true, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinSemicolon(c.a, c.b, c.useA, c.useB), c.semicolon);
    EXPECT_EQ(JoinComma(c.a, c.b, c.useA, c.useB), c.comma);
  }
}

// Copies the string list into a vector, so that the parts can be compared with a literal in one
// expectation.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  TStringList list;
  SplitToStrings(list, text, separator);
  std::vector<std::string> parts;
  for (int i = 0; i < list.Count(); ++i) parts.push_back(list.Strings(i));
  return parts;
}

TEST(QelLibTexts, TokensAndSplitting) {
  using Parts = std::vector<std::string>;
  // A separator ends a part, so the last one opens no further empty part, while two in a row
  // enclose one. An empty text gives no parts at all.
  EXPECT_EQ(Split("a;;b;", ";"), (Parts{"a", "", "b"}));
  EXPECT_EQ(Split(";a", ";"), (Parts{"", "a"}));
  EXPECT_EQ(Split("a,b", ";"), (Parts{"a,b"}));
  EXPECT_EQ(Split("a;;b", ";;"), (Parts{"a;;b"}));  // a longer separator never matches
  EXPECT_EQ(Split("", ";"), Parts{});

  // The position counts from 1 and moves past the separator that ended the token. Starting on the
  // semicolon at 3 gives an empty token and moves to 4; "cd" then moves it to 7, one past the end,
  // where it stays. An empty token alone therefore does not mean the end of the text.
  int pos = 3;
  EXPECT_EQ(NextToken("ab;cd;", ";", pos), "");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(NextToken("ab;cd;", ";", pos), "cd");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(NextToken("ab;cd;", ";", pos), "");
  EXPECT_EQ(pos, 7);

  auto list = SplitString("x|y", "|");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Strings(1), "y");

  // Items count from 0. An index out of range gives an empty text, just as an empty item does, so
  // the caller cannot tell the two apart.
  EXPECT_EQ(GetListItem("a;b;c", 1), "b");
  EXPECT_EQ(GetListItem("a;b;c", 5), "");
  EXPECT_EQ(GetListItem("a;b;c", -1), "");
  EXPECT_EQ(GetListItem(";b", 0), "");
}

TEST(QelLibTexts, Words) {
  struct Case {
    const char *text, *separator;
    int n;
    const char* expected;
  };
  // Words count from 1, and 0 is read as 1. A number beyond the last word gives an empty text.
  const Case words[] = {
      {"a,b,c", ",", 2, "b"}, {"a,b,c", ",", 3, "c"}, {"a,b,c", ",", 5, ""}, {"a,b,c", ",", 1, "a"},
      {"abc", ",", 1, "abc"}, {"abc", ",", 2, ""},    {"a::b", "::", 2, ":b"},  // steps over one character
      {"a,b", ",", 0, "a"},
  };
  for (const Case& c : words) EXPECT_EQ(GetWord(c.text, c.separator, c.n), c.expected) << c.text << " " << c.n;

  // Without a separator the whole text is the last word; a separator at the end leaves an empty
  // one.
  EXPECT_EQ(LastWord("a.b.c", "."), "c");
  EXPECT_EQ(LastWord("abc", "."), "abc");
  EXPECT_EQ(LastWord("a.", "."), "");
  EXPECT_EQ(TextBefore("a.b.c", "."), "a");
  EXPECT_EQ(TextBefore("abc", "."), "abc");
  EXPECT_EQ(DropChars("abc", 1), "bc");
  EXPECT_EQ(DropChars("abc", 0), "abc");
  EXPECT_EQ(DropChars("abc", -2), "abc");
  EXPECT_EQ(DropChars("abc", 5), "");
  // The search starts at character 2, but the result still counts from the start of the text, so
  // the second "a" is at 4.
  EXPECT_EQ(PosFrom("a", "abca", 2), 4);
  EXPECT_EQ(PosFrom("x", "abca", 1), 0);
  EXPECT_EQ(LastPosOf('a', "abca"), 4);
  EXPECT_EQ(LastPosOf('x', "abca"), 0);
  EXPECT_EQ(TextBeforeLastDot("Form.Panel.Edit"), "Form.Panel");
  // Unlike TextBefore, this gives an empty text and not the whole one when there is no dot.
  EXPECT_EQ(TextBeforeLastDot("Edit"), "");
}

TEST(QelLibTexts, Initials) {
  // Several blanks in a row separate like one, and a trailing blank adds no initial.
  const std::pair<const char*, const char*> cases[] = {
      {"Иванов Иван Иванович", "Иванов И.И."},
      {"Петров Пётр", "Петров П."},
      {"Сидоров", "Сидоров"},
      {"Иванов  Иван   Иванович", "Иванов И.И."},
      {"Иванов ", "Иванов"},
  };
  for (const auto& [full, expected] : cases) EXPECT_EQ(fname2name(full), expected) << full;
}

TEST(QelLibTexts, TitleSuffixes) {
  struct NumberCase {
    const char* text;
    int pos;
    Integer expected;
    int posAfter;
  };
  // Digits are read backwards from the given position, counted from 1, and the position is left on
  // the character before them. In "Name12B", starting at 6 gives 12 and leaves 4; the B behind the
  // start is not looked at. With no digit there, the default -7 comes back and the position stays.
  const NumberCase numbers[] = {
      {"X25", 3, 25, 1}, {"25", 2, 0, 0},  {"X", 1, -7, 1}, {"Name12B", 6, 12, 4},
      {"X99999999999", 12, -7, 1},  // does not fit: the default
  };
  for (const NumberCase& c : numbers) {
    int pos = c.pos;
    EXPECT_EQ(ParseTrailingNumber(c.text, pos, -7), c.expected) << c.text;
    EXPECT_EQ(pos, c.posAfter) << c.text;
  }

  int pos = 6;
  EXPECT_EQ(ParseFontStyleSuffix("NameBI", pos), 3);
  EXPECT_EQ(pos, 4);
  pos = 2;
  EXPECT_EQ(ParseFontStyleSuffix("bu", pos), 9);
  EXPECT_EQ(pos, 1);
  pos = 3;
  EXPECT_EQ(ParseFontStyleSuffix("Sum", pos), 0);
  EXPECT_EQ(pos, 3);

  // The codes are those CellTextRect takes for the horizontal alignment: 1 is right, 2 is centred.
  // Left, or a position beyond the text, gives 0.
  EXPECT_EQ(ParseAlignSuffix("Xc", 2), 2);
  EXPECT_EQ(ParseAlignSuffix("XR", 2), 1);
  EXPECT_EQ(ParseAlignSuffix("XL", 2), 0);
  EXPECT_EQ(ParseAlignSuffix("X", 5), 0);
}

// Restores the command line of the test program.
class CommandLineScope {
public:
  explicit CommandLineScope(const std::vector<std::string>& words) {
    // Word 0 is the program itself, so the loop runs up to and including ParamCount(). The old
    // words must be saved before the new ones are set.
    for (int i = 0; i <= ParamCount(); ++i) saved_.push_back(ParamStr(i));
    SetCommandLine(words);
  }
  ~CommandLineScope() { SetCommandLine(saved_); }

private:
  std::vector<std::string> saved_;
};

TEST(QelLibTexts, SwitchesAndTheProgramsFolder) {
  CommandLineScope line({"/opt/qel/bin/qel.run", "/debug", "-Trace", "name=value"});
  // The result is the word's index on the command line, and 0 means not found. Only words led by a
  // slash or a dash count, so "name=value" is no switch.
  EXPECT_EQ(FindSwitch("DEBUG"), 1);
  EXPECT_EQ(FindSwitch("trace"), 2);
  EXPECT_EQ(FindSwitch("name"), 0);
  EXPECT_EQ(ProgramDir(), "/opt/qel/bin/");
  // The stem drops the extension but keeps its dot, so an extension can be appended directly.
  EXPECT_EQ(ProgramPathStem(), "/opt/qel/bin/qel.");
  EXPECT_EQ(FileInProgramDir("no-such-file.ini"), "/opt/qel/bin/no-such-file.ini");
  // A file found from the working folder is taken as it is named.
  char folder[] = "/tmp/qellib_test_XXXXXX";
  // mkdtemp writes the real name over the X characters, which is why the folder is a writable
  // array and not a literal.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string existing = std::string(folder) + "/existing.ini";
  StringToFile(existing, "x");
  EXPECT_EQ(FileInProgramDir(existing), existing);
  // The file goes first, as a folder has to be empty to be removed.
  DeleteFile(existing);
  RemoveDir(folder);
}

TEST(QelLibTexts, ComponentPathByNames) {
  TComponent root(nullptr);
  auto* form = Create<TComponent>(&root);
  form->SetName("Form");
  auto* edit = Create<TComponent>(form);
  edit->SetName("Edit");
  // Each name is looked up one level below the component found before it, without regard to case.
  // A level that is not found ends the search with null, and an empty path leaves the root itself.
  EXPECT_EQ(FindComponentPath(&root, std::vector<std::string>{"form", "EDIT"}), edit);
  EXPECT_EQ(FindComponentPath(&root, std::vector<std::string>{"Form", "Memo", "X"}), nullptr);
  EXPECT_EQ(FindComponentPath(&root, std::vector<std::string>{}), &root);
  EXPECT_EQ(FindComponentPath(nullptr, std::vector<std::string>{"Form"}), nullptr);
}

TEST(QelLibTexts, StreamToTextFreesTheStream) {
  auto* stream = new TStringStream("hello");
  // Reading starts at the stream's current position and not at its beginning, so the first two
  // characters are left out.
  stream->SetPosition(2);
  EXPECT_EQ(StreamToText(stream), "llo");  // the leak checker sees the stream go
  EXPECT_EQ(StreamToText(nullptr), "");
}

TEST(QelLibTexts, EscapedWideTexts) {
  // The length is given because the bytes begin with a zero, which would otherwise end the text at
  // once.
  const std::string bytes("\0\1A\xC0", 4);
  std::u16string wide;
  // Code 1 is the escape: byte 0 becomes 1, 1 and byte 1 becomes 1, 2, while other bytes take one
  // character each. Four bytes with two escapes therefore make 2 + 2 + 1 + 1 = 6.
  EXPECT_EQ(EscapeToWide(bytes, wide), 6);
  EXPECT_EQ(wide, (std::u16string{1, 1, 1, 2, u'A', u'А'}));
  std::string back;
  EXPECT_EQ(UnescapeFromWide(wide, back), 4);
  EXPECT_EQ(back, bytes);

  // Takes every byte value through both directions. The wide text must hold no zero, so it can
  // pass through code that stops at one.
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  EscapeToWide(every, wide);
  EXPECT_EQ(wide.find(u'\0'), std::u16string::npos);
  UnescapeFromWide(wide, back);
  EXPECT_EQ(back, every);

  EXPECT_THROW(UnescapeFromWide(u"\u4E2D", back), EConvertError);  // no windows-1251 form
}

TEST(QelLibTexts, WideToShortText) {
  std::string text;
  // The zero ends the text, so Z is not read. U+00A0 keeps its code, and U+00E9, which
  // windows-1251 lacks, becomes a question mark.
  const char16_t chars[] = {u'A', u'Б', 0x00A0, 0x00E9, 0, u'Z'};
  WideToShortText(chars, text);
  EXPECT_EQ(text, std::string("A\0\xA0?", 4));  // codes from 256 up become byte 0

  std::u16string longText(300, u'x');
  WideToShortText(longText.c_str(), text);
  // A short text holds at most 255 characters, so the rest of the 300 is cut off.
  EXPECT_EQ(text.size(), 255u);
  WideToShortText(nullptr, text);
  EXPECT_EQ(text, "");
}

TEST(QelLibTexts, FreeListBlocks) {
  TList list;
  list.Add(std::malloc(16));
  // A null entry is allowed and frees nothing.
  list.Add(nullptr);
  list.Add(std::malloc(32));
  FreeListBlocks(&list);  // the leak checker sees the blocks go
  EXPECT_EQ(list.Count(), 0);
  FreeListBlocks(nullptr);
}

// ---- Variants ---------------------------------------------------------------------------

class TProbeObject : public TInterfacedObject {
  QEL_CLASS(TProbeObject, TInterfacedObject)

public:
  TProbeObject() = default;
};
QEL_RTTI(TProbeObject) {}

TEST(QelLibVariants, BlankValues) {
  TProbeObject* probe = Create<TProbeObject>();
  // The test's own reference keeps the object alive until the variant has taken one. After Release
  // the variant alone holds it, so the object goes with the variant.
  probe->AddRef();
  const Variant interfaceHeld = Variant::FromInterface(probe);
  probe->Release();

  struct Case {
    Variant value;
    bool blank;
    const char* what;
  };
  // Only empty, null and null interfaces are blank; zero, false and an empty text are values. An
  // array is not blank here whatever it holds, since only VarIsBlankID looks at the elements.
  const Case cases[] = {
      {Variant(), true, "empty"},
      {Variant::Null(), true, "null"},
      {Variant(0), false, "0"},
      {Variant(""), false, "empty text"},
      {Variant(false), false, "false"},
      {Variant::FromInterface(nullptr), true, "no interface"},
      {Variant::FromInterface(nullptr, true), true, "no dispatch"},
      {interfaceHeld, false, "an interface"},
      {VarArrayOf({Variant::Null()}), false, "an array"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarIsBlank(c.value), c.blank) << c.what;
}

TEST(QelLibVariants, BlankArrays) {
  EXPECT_TRUE(VarIsBlankID(VarArrayOf({Variant::Null(), Variant()})));
  EXPECT_FALSE(VarIsBlankID(VarArrayOf({Variant::Null(), 5})));
  EXPECT_FALSE(VarIsBlankID(Variant(5)));
  EXPECT_TRUE(VarIsBlankID(Variant::Null()));
  // An array without elements has nothing that is not blank, so it counts as blank.
  EXPECT_TRUE(VarIsBlankID(VarArrayOf(std::vector<Variant>{})));

  // Every element counts, whatever the low bound.
  Variant fromOne = VarArrayCreate({1, 2}, varVariant);
  // The array's bounds are 1 and 2, so its elements are addressed from 1. A reader that started at
  // 0 or stopped one early would miss the 7.
  VarArrayPut(fromOne, Variant::Null(), {1});
  VarArrayPut(fromOne, 7, {2});
  EXPECT_FALSE(VarIsBlankID(fromOne));
  VarArrayPut(fromOne, Variant(), {2});
  EXPECT_TRUE(VarIsBlankID(fromOne));
}

TEST(QelLibVariants, BlankCastsAndDefaults) {
  EXPECT_NO_THROW(CheckBlankCast(Variant(), 5));
  EXPECT_NO_THROW(CheckBlankCast("abc", Variant()));
  EXPECT_NO_THROW(CheckBlankCast(1, 2));
  // Only Null against a real value is refused, in either direction; the checks above show that an
  // empty variant passes.
  EXPECT_THROW(CheckBlankCast(Variant::Null(), 5), EVariantError);
  EXPECT_THROW(CheckBlankCast(Variant(1.5), Variant::Null()), EVariantError);

  EXPECT_EQ(VariantAsFloat0(Variant::Null()), 0);
  EXPECT_EQ(VariantAsFloat0(Variant("2.5")), 2.5);
  EXPECT_EQ(VarNvl(Variant::Null(), 7).AsInteger(), 7);
  // Zero is a value, so it is not replaced by the default.
  EXPECT_EQ(VarNvl(0, 7).AsInteger(), 0);
  EXPECT_EQ(VarNvl(Variant(), "x").AsString(), "x");

  // Takes the first value that is not blank. If all are blank the last one is returned as it is,
  // so the order decides between empty and null; no values at all give empty.
  EXPECT_EQ(VarCoalesce({Variant::Null(), Variant(), 3, 4}).AsInteger(), 3);
  EXPECT_TRUE(VarCoalesce({Variant::Null(), Variant()}).IsEmpty());
  EXPECT_TRUE(VarCoalesce({Variant(), Variant::Null()}).IsNull());  // the last one
  EXPECT_TRUE(VarCoalesce(std::span<const Variant>{}).IsEmpty());

  Variant cells[] = {1, "two", 3.0};
  ClearVariants(cells);
  for (const Variant& v : cells) EXPECT_TRUE(v.IsEmpty());
  Variant one = "x";
  ClearVariant(one);
  EXPECT_TRUE(one.IsEmpty());
}

TEST(QelLibVariants, CollectionsExpandIntoTheirItems) {
  TCollection items(TCollectionItem::StaticClass());
  TCollectionItem* first = items.Add();
  TCollectionItem* second = items.Add();
  const TVarRec args[] = {1, &items, "text"};
  // A collection counts as its items and not as one argument: 1 + 2 + 1 = 4. The items take the
  // collection's place, so the order of the arguments is kept.
  EXPECT_EQ(CountArgs(args), 4);
  std::vector<TVarRec> buffer;
  ASSERT_EQ(ExpandArgs(args, buffer), 4);
  EXPECT_EQ(buffer[0].VInteger(), 1);
  EXPECT_EQ(buffer[1].VObject(), first);
  EXPECT_EQ(buffer[2].VObject(), second);
  EXPECT_EQ(buffer[3].VText(), "text");
  EXPECT_EQ(FirstConst(args).VInteger(), 1);
  EXPECT_THROW(FirstConst({}), ERangeError);

  TCollection none(TCollectionItem::StaticClass());
  const TVarRec onlyEmpty[] = {&none};
  // An empty collection adds nothing, so a count of 0 is possible even with an argument given.
  EXPECT_EQ(CountArgs(onlyEmpty), 0);
}

// ---- Title roles ------------------------------------------------------------------------

TEST(QelLibRoles, CodesAndNumbers) {
  // Upper case gives a negative number and lower case the positive one, so "XL" is -5 and "xl" is
  // 5. Mixed case matches neither. Blanks around the code are ignored, and 0 means no role.
  const std::pair<const char*, int> codes[] = {
      {"XL", -5}, {"xl", 5}, {" _r ", 4}, {"_R", -4}, {"R", -1}, {"r", 1}, {"D", -10},
      {"d", 10},  {"KR", -27}, {"kr", 27}, {"Xl", 0}, {"zz", 0}, {"", 0}, {"   ", 0},
  };
  for (const auto& [code, number] : codes) EXPECT_EQ(RoleNumberOfCode(code), number) << code;

  EXPECT_EQ(RoleCodeOf(-10), "D");
  EXPECT_EQ(RoleCodeOf(10), "d");
  EXPECT_EQ(RoleCodeOf(3), "_l");
  EXPECT_EQ(RoleCodeOf(0), "");
  EXPECT_EQ(RoleCodeOf(28), "");
  // INT_MIN has no positive counterpart, so it has to be rejected without simply negating it,
  // which would overflow.
  EXPECT_EQ(RoleCodeOf(INT_MIN), "");
  // Every role must survive the way to its code and back in both cases, so no two roles may share
  // a code.
  for (int n = 1; n <= TtlRoleCount; ++n) {
    EXPECT_EQ(RoleNumberOfCode(RoleCodeOf(n)), n);
    EXPECT_EQ(RoleNumberOfCode(RoleCodeOf(-n)), -n);
  }

  EXPECT_STREQ(TtlRoleStems[trLISTID], "ROOTLINK");
  EXPECT_STREQ(TtlRoleStems[trDATE], "D");
  EXPECT_STREQ(TtlRoleCaptions[trROOTID], "Источник");
  EXPECT_STREQ(TtlRoleCaptions[trKSRCID], "K-Кредит");
  // TtlRoleNumbers turns a role constant into the number that indexes the codes; stems and
  // captions are indexed by the constant itself.
  EXPECT_STREQ(TtlRoleCodes[TtlRoleNumbers[trZGRPID]], "ZG");
  EXPECT_EQ(TtlRoleNumbers[trKSRCID], 27);
}

// A caption's lines in a width of ten characters, each character one unit
// wide: its own line breaks always, blanks where a line would overflow.
TEST(BreakCaptionLines, BreaksAtTheCaptionsLineBreaksAndAtBlanksThatOverflow) {
  // The size counts bytes, which equals characters only because each letter of these captions is a
  // single byte.
  const auto measure = [](const std::string& text) { return static_cast<Integer>(text.size()); };
  struct Case {
    const char* caption;
    std::vector<std::string> lines;
  };
  // A line may fill the width but not exceed it: "Фамилия и" has 9 characters, and adding " имя"
  // would make 13. A single word longer than 10 stays whole, since there is no blank to break at.
  // A carriage return with a line feed makes one break, not two, and an empty caption still gives
  // one empty line.
  const Case cases[] = {
      {"Оклад", {"Оклад"}},
      {"Дата приёма", {"Дата", "приёма"}},
      {"Дата\rрождения", {"Дата", "рождения"}},
      // A word the caption breaks keeps its hyphen with its head even where
      // the whole would fit on one line.
      {"Рабо-\rтает", {"Рабо-", "тает"}},
      {"Сотруд-\r\nников", {"Сотруд-", "ников"}},
      {"Фамилия и имя", {"Фамилия и", "имя"}},
      {"Документ", {"Документ"}},
      {"Наименование", {"Наименование"}},
      {"a b c d e f g", {"a b c d e", "f g"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(BreakCaptionLines(c.caption, 10, measure), c.lines) << c.caption;
}

}  // namespace
}  // namespace qel
