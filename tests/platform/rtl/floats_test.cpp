#include "platform/rtl/floats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The program's own settings: a blank groups thousands, a point separates
// decimals, no currency string.
TFormatSettings ProgramNumberSettings() {
  TFormatSettings fs = LibraryFormatSettings();
  fs.ThousandSeparator = ' ';
  fs.DecimalSeparator = '.';
  fs.CurrencyString = "";
  return fs;
}

TFormatSettings DecimalComma() {
  TFormatSettings fs = LibraryFormatSettings();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

std::uint64_t BitsOf(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

TEST(FormatSettings, LibraryDefaultsAndTheProcessRecord) {
  TFormatSettings fs = LibraryFormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.ThousandSeparator, ',');
  EXPECT_EQ(fs.CurrencyString, "$");
  EXPECT_EQ(fs.CurrencyFormat, 1);
  EXPECT_EQ(fs.NegCurrFormat, 5);
  EXPECT_EQ(fs.CurrencyDecimals, 2);
  EXPECT_EQ(fs.ShortDateFormat, "d/m/y");
  EXPECT_EQ(fs.LongMonthNames[11], "December");
  EXPECT_EQ(fs.ShortDayNames[0], "Sun");

  EXPECT_EQ(FloatToStr(1.5), "1.5");
  {
    FormatSettingsScope scope(DecimalComma());
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(StrToFloat("2,25"), 2.25);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  }
  EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, '.');
  EXPECT_EQ(FloatToStr(1.5), "1.5");
}

TEST(FloatToStr, FifteenDigitsAndTheSpecialValues) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {0.30000000000000004, "0.3"},
      {100, "100"},
      {-1.5e-10, "-1.5E-10"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},                         // sixteen digits take the exponent
      {999999999999999.5, "1E15"},            // so does a rounding that carries
      {123456789012345678.0, "1.23456789012346E17"},
      {1e-5, "0.00001"},
      {1e-6, "1E-6"},
      {-0.0, "0"},
      {5e-324, "4.94065645841247E-324"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {kNaN, "Nan"},
      {kInf, "+Inf"},
      {-kInf, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.text) << c.text;
}

// A cell's float text is written into the cell's own string, which held the
// row before's text: the text is FloatToStr's at every kind of value, in the
// separator of the default settings.
TEST(FloatToStr, IntoACellTextAsFloatToStrWritesIt) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1234.56, "1234.56"},                    // a short decimal
      {-0.00012345, "-0.00012345"},
      {1000.0 / 7, "142.857142857143"},        // fifteen digits of the exact value
      {-1.0 / 3, "-0.333333333333333"},
      {999999999999999.5, "1E15"},             // a rounding that carries
      {1e-5, "0.00001"},
      {1e-6, "1E-6"},
      {-1.5e-10, "-1.5E-10"},
      {123456789012345678.0, "1.23456789012346E17"},
      {5e-324, "4.94065645841247E-324"},
      {-1.7976931348623157e308, "-1.79769313486232E308"},
      {kNaN, "Nan"},
      {-kInf, "-Inf"},
  };
  FormatSettingsScope scope(LibraryFormatSettings());
  std::string text(100, 'x');
  for (const auto& c : cases) {
    FloatToStrInto(text, c.value);
    EXPECT_EQ(text, c.text) << c.text;
    EXPECT_EQ(text, FloatToStr(c.value)) << c.text;
  }
  FormatSettingsScope comma(DecimalComma());
  FloatToStrInto(text, 1000.0 / 7);
  EXPECT_EQ(text, "142,857142857143");
  // Settings given read their own separator, over a text longer or shorter.
  FloatToStrInto(text, 1000.0 / 7, LibraryFormatSettings());
  EXPECT_EQ(text, "142.857142857143");
  FloatToStrInto(text, -0.5, LibraryFormatSettings());
  EXPECT_EQ(text, "-0.5");
  FloatToStrInto(text, 4503599627370495.5, LibraryFormatSettings());
  EXPECT_EQ(text, "4.5035996273705E15");
}

// A double that stands for a short decimal shows that decimal without
// printing its digits; its neighbours, the bounds of the fixed notation and
// decimals of fifteen digits and more show what the two roundings give.
TEST(FloatToStr, ShortDecimalsAndTheirNeighbours) {
  struct Case {
    double value;
    const char* fifteen;   // FloatToStr
    const char* fourteen;  // general format of precision 14
  } cases[] = {
      {1234.56, "1234.56", "1234.56"},
      {-1234.5, "-1234.5", "-1234.5"},
      {123456.785, "123456.785", "123456.785"},
      {0.1 + 0.2, "0.3", "0.3"},
      {0.001, "0.001", "0.001"},
      {std::nextafter(0.001, 0.0), "0.001", "0.001"},
      {0.0001, "0.0001", "0.0001"},
      {std::nextafter(0.0001, 0.0), "0.0001", "0.0001"},
      {0.00012345, "0.00012345", "0.00012345"},
      {std::nextafter(1000.0, 0.0), "1000", "1000"},
      {std::nextafter(1000.0, 2000.0), "1000", "1000"},
      {999999999999999.0, "999999999999999", "1E15"},
      {99999999999999.99, "100000000000000", "1E14"},
      {12345678901234.5, "12345678901234.5", "12345678901235"},
      {100000000000000.125, "100000000000000", "1E14"},
      {4503599627370495.5, "4.5035996273705E15", "4.5035996273705E15"},
      {1.0 / 7, "0.142857142857143", "0.14285714285714"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.fifteen) << c.fifteen;
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 14, 0, LibraryFormatSettings()),
              c.fourteen)
        << c.fourteen;
  }
}

// A short decimal's place of the separator follows from its binary exponent,
// which gives the decimal one or one less: powers of ten and their neighbours
// either side, and powers of two, whose binary exponent is exact, must all
// find it.
TEST(FloatToStr, ShortDecimalsFindTheirDecimalExponent) {
  struct Case {
    double value;
    const char* fifteen;
  } cases[] = {
      {0.001, "0.001"},          {0.0099, "0.0099"},        {0.01, "0.01"},
      {std::nextafter(0.01, 0.0), "0.01"},                   {0.099, "0.099"},
      {0.1, "0.1"},              {std::nextafter(0.1, 0.0), "0.1"},
      {0.99, "0.99"},            {1, "1"},                  {std::nextafter(1.0, 0.0), "1"},
      {9.5, "9.5"},              {10, "10"},                {99.25, "99.25"},
      {100, "100"},              {999.75, "999.75"},        {0.0078125, "0.0078125"},
      {0.125, "0.125"},          {0.5, "0.5"},              {8, "8"},
      {16, "16"},                {128, "128"},              {1024, "1024"},
      {1048576, "1048576"},      {99999.5, "99999.5"},      {100000.5, "100000.5"},
      {1099511627776, "1099511627776"},                      {99999999999999.5, "99999999999999.5"},
      {-0.125, "-0.125"},        {-1024, "-1024"},          {-99.25, "-99.25"},
  };
  std::string into;
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.fifteen) << c.fifteen;
    FloatToStrInto(into, c.value, LibraryFormatSettings());
    EXPECT_EQ(into, c.fifteen) << c.fifteen;
  }
}

// Quotients carry more digits than are shown: the library rounds the exact
// value half up to 17 digits and that half up again, so a 15th digit may go
// up where one rounding would keep it (104.117294315183499975... shows as
// ...184, 32.127583749109049904... as ...091 with 15 digits).
TEST(FloatToStr, QuotientsRoundTwiceAsTheLibraryDoes) {
  struct Case {
    double value;
    const char* fifteen;   // FloatToStr
    const char* fourteen;  // general format of precision 14
  } cases[] = {
      {868130.0 / 8338, "104.117294315184", "104.11729431518"},
      {270450.0 / 8418, "32.1275837491091", "32.127583749109"},
      {2.0 / 3, "0.666666666666667", "0.66666666666667"},
      {-2.0 / 3, "-0.666666666666667", "-0.66666666666667"},
      {9.999999999999999, "10", "10"},                   // a carry through every digit
      {-9.999999999999999, "-10", "-10"},
      {9007199254740991.0, "9.00719925474099E15", "9.007199254741E15"},  // the largest exact
      {1.0 / 300, "0.00333333333333333", "0.0033333333333333"},
      {1.0 / 999, "0.001001001001001", "0.001001001001001"},        // just above 0.001
      {1.0 / 1001, "0.000999000999000999", "0.000999000999001"},  // just below it
      {-0.0, "0", "0"},
  };
  TFormatSettings comma = LibraryFormatSettings();
  comma.DecimalSeparator = ',';
  FormatSettingsScope scope(LibraryFormatSettings());
  std::string into;
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.fifteen) << c.fifteen;
    FloatToStrInto(into, c.value);
    EXPECT_EQ(into, c.fifteen) << c.fifteen;
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 14, 0, LibraryFormatSettings()),
              c.fourteen)
        << c.fourteen;
    std::string withComma = c.fifteen;
    std::replace(withComma.begin(), withComma.end(), '.', ',');
    EXPECT_EQ(FloatToStr(c.value, comma), withComma) << c.fifteen;
  }
}

// Every run of trailing zeros, from none to fourteen, leaves the digits.
TEST(FloatToStr, ShortDecimalsDropEveryRunOfTrailingZeros) {
  struct Case {
    double value;
    const char* fifteen;   // FloatToStr
    const char* fourteen;  // general format of precision 14
  } cases[] = {
      {123456789012345, "123456789012345", "1.2345678901235E14"},  // none
      {100000000000001, "100000000000001", "1E14"},
      {0.5, "0.5", "0.5"},                                 // fourteen
      {-0.5, "-0.5", "-0.5"},
      {120, "120", "120"},                                 // thirteen
      {1234.5, "1234.5", "1234.5"},                        // ten
      {10000001, "10000001", "10000001"},                  // seven
      {12300000, "12300000", "12300000"},
      {9990000000, "9990000000", "9990000000"},
      {0.00012, "0.00012", "0.00012"},
      {0.1 + 0.7, "0.8", "0.8"},                           // rounded to zeros
      {1.0 - 1e-16, "1", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.fifteen) << c.fifteen;
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 14, 0, LibraryFormatSettings()),
              c.fourteen)
        << c.fourteen;
  }
}

// The whole part and the fraction of a fixed text are written apart: zeros
// that open the fraction, a fraction longer than the whole part, a whole
// number ending in zeros and a value below one all keep their digits.
TEST(FloatToStr, FixedTextsKeepTheirDigitsEitherSideOfTheSeparator) {
  struct Case {
    double value;
    const char* fifteen;   // FloatToStr
    const char* fourteen;  // general format of precision 14
  } cases[] = {
      {1000.05, "1000.05", "1000.05"},
      {-12.0001, "-12.0001", "-12.0001"},
      {100.0 + 1.0 / 300, "100.003333333333", "100.00333333333"},
      {1000000.0 + 1.0 / 3, "1000000.33333333", "1000000.3333333"},
      {-1000.0 / 7, "-142.857142857143", "-142.85714285714"},
      {123456789012345.6, "123456789012346", "1.2345678901235E14"},
      {1200.0, "1200", "1200"},
      {0.05, "0.05", "0.05"},
      {2.5e-4, "0.00025", "0.00025"},
  };
  TFormatSettings comma = LibraryFormatSettings();
  comma.DecimalSeparator = ',';
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, LibraryFormatSettings()), c.fifteen) << c.fifteen;
    EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::ffGeneral, 14, 0, LibraryFormatSettings()),
              c.fourteen)
        << c.fourteen;
    std::string withComma = c.fifteen;
    std::replace(withComma.begin(), withComma.end(), '.', ',');
    EXPECT_EQ(FloatToStr(c.value, comma), withComma) << c.fifteen;
  }
}

TEST(FloatToStrF, RoundsTheDecimalTextHalfUp) {
  struct Case {
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* text;
  } cases[] = {
      // The doubles lie just below the halves; the library's 15 digits do not.
      {2.675, TFloatFormat::ffFixed, 15, 2, "2.68"},
      {1.005, TFloatFormat::ffFixed, 15, 2, "1.01"},
      {1.005, TFloatFormat::ffGeneral, 3, 0, "1.01"},
      {0.125, TFloatFormat::ffFixed, 15, 2, "0.13"},
      {2.5, TFloatFormat::ffFixed, 15, 0, "3"},
      {-0.5, TFloatFormat::ffFixed, 15, 0, "-1"},
      // Sixteen or more digits show what the double holds.
      {2.675, TFloatFormat::ffFixed, 15, 16, "2.6749999999999998"},
      {1e25, TFloatFormat::ffFixed, 15, 2, "10000000000000001000000000.00"},
      {-0.001, TFloatFormat::ffFixed, 15, 2, "0.00"},
      {-0.0, TFloatFormat::ffNumber, 15, 0, "0"},
      {1234.5, TFloatFormat::ffFixed, 15, -1, "1234.50"},
      {123.456789, TFloatFormat::ffFixed, 15, 25, "123.456789000000000000"},
      {1234567.891, TFloatFormat::ffNumber, 15, 2, "1,234,567.89"},
      {0.012345678901234567, TFloatFormat::ffNumber, 15, 18, "0.01234567890123457"},
      {123.456, TFloatFormat::ffGeneral, 2, 0, "1.2E2"},
      {123.456, TFloatFormat::ffGeneral, 0, 0, "1.2E2"},
      {1e-6, TFloatFormat::ffGeneral, 17, 0, "9.9999999999999995E-7"},
      {0.1, TFloatFormat::ffGeneral, -1, 0, "0.10000000000000001"},
      {0.125, TFloatFormat::ffExponent, 3, 2, "1.25E-01"},
      {2.5, TFloatFormat::ffExponent, 4, 0, "2.500"},  // no exponent digits, a zero exponent vanishes
      {25, TFloatFormat::ffExponent, 4, 0, "2.500E+1"},
      {25, TFloatFormat::ffExponent, 4, 9, "2.500E+0001"},
      {-0.0, TFloatFormat::ffExponent, 15, 0, "0.00000000000000"},
      // Past 255 characters, and for digits below -1, the short exponent form.
      {1e260, TFloatFormat::ffFixed, 15, 2, "1.0E+260"},
      {123.456, TFloatFormat::ffFixed, 15, -5, "1.2E+002"},
      {kNaN, TFloatFormat::ffFixed, 15, 2, "Nan"},
      {kInf, TFloatFormat::ffNumber, 15, 2, "+,Inf"},
      {-kInf, TFloatFormat::ffExponent, 15, 2, "-Inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, LibraryFormatSettings()), c.text)
        << c.text;
}

TEST(FloatToStrF, CurrencyFormatsPlaceTheSign) {
  TFormatSettings fs = LibraryFormatSettings();
  fs.CurrencyString = "р.";
  const char* positive[] = {"р.1,234.50", "1,234.50р.", "р. 1,234.50", "1,234.50 р."};
  for (unsigned char f = 0; f < 4; ++f) {
    fs.CurrencyFormat = f;
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, fs), positive[f]);
  }
  const char* negative[] = {"(р.1,234.50)", "-р.1,234.50", "р.-1,234.50", "р.1,234.50-",
                            "(1,234.50р.)", "-1,234.50р.", "1,234.50-р.", "1,234.50р.-",
                            "-1,234.50 р.", "-р. 1,234.50", "1,234.50 р.-", "р. 1,234.50-",
                            "р. -1,234.50", "1,234.50- р.", "(р. 1,234.50)", "(1,234.50 р.)"};
  for (unsigned char f = 0; f < 16; ++f) {
    fs.NegCurrFormat = f;
    EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, fs), negative[f]) << int(f);
  }
  // Without decimals a negative amount that rounds to zero keeps its sign.
  EXPECT_EQ(FloatToStrF(-0.001, TFloatFormat::ffCurrency, 15, 0, LibraryFormatSettings()), "-0$");
  EXPECT_EQ(FloatToStrF(-0.001, TFloatFormat::ffCurrency, 15, 2, LibraryFormatSettings()), "0.00$");
  EXPECT_EQ(FloatToStrF(1e260, TFloatFormat::ffCurrency, 15, 2, LibraryFormatSettings()),
            " 1.0E+260$");
}

TEST(FormatFloat, TheProgramsPatternsInBothSettings) {
  struct Case {
    const char* format;
    double value;
    const char* library;
    const char* program;
  } cases[] = {
      {",0.00", 1234567.891, "1,234,567.89", "1 234 567.89"},
      {",0.00", -0.5, "-0.50", "-0.50"},
      {",0.00", 0, "0.00", "0.00"},
      {"0.###", 1234.5, "1234.5", "1234.5"},
      {"0.###", 0.1, "0.1", "0.1"},
      {"0.###", 0, "0", "0"},
      {"0.###", 0.0004, "0.000", "0.000"},  // rounds to zero: the decimals stay
      {"#,##0.00;(#,##0.00);zero", 1234.5, "1,234.50", "1 234.50"},
      {"#,##0.00;(#,##0.00);zero", -1234.5, "(1,234.50)", "(1 234.50)"},
      {"#,##0.00;(#,##0.00);zero", 0, "zero", "zero"},
      {"#,##0.00;(#,##0.00);zero", -0.004, "(0.00)", "(0.00)"},
      {"0.00", 2.675, "2.67", "2.67"},  // seventeen digits: the double is below the half
      {"0.00", 0.125, "0.13", "0.13"},
      {"0.00", -0.004, "-0.00", "-0.00"},
      {"#.##", 0.5, ".5", ".5"},
      {"#.##", 0, "", ""},
      {"00000.0", 1234.5, "01234.5", "01234.5"},
      {"#,##0.00 \"руб.\"", 1234.5, "1,234.50 руб.", "1 234.50 руб."},
      {"0.0 руб.", 1234.5, "1234.5 руб", "1234.5 руб"},  // a second point is dropped
      {"x0y0z", 1234567.891, "x123456y8z", "x123456y8z"},
      {"0.00E+00", 1234.5, "1.23E+03", "1.23E+03"},
      {"##0.0E+0", 1234567.891, "123.5E+4", "123.5E+4"},
      {"#.##E-000", 0.001, "1E-003", "1E-003"},
      {"", 1234.5, "1234.5", "1234.5"},
      {"0.00;", -1234.5, "-1234.5", "-1234.5"},  // an empty section writes the general format
      {"0", 1e16, "10000000000000000", "10000000000000000"},
      {"#,##0.00", 1e20, "1E20", "1E20"},  // too large for a pattern
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value, LibraryFormatSettings()), c.library) << c.format;
    EXPECT_EQ(FormatFloat(c.format, c.value, ProgramNumberSettings()), c.program) << c.format;
  }
}

// Patterns round the exact binary value at seventeen digits, half up, and
// then again at the pattern's decimals: cases at the edges of that rounding
// and of the magnitudes, on both sides of every shortcut to those digits.
TEST(FormatFloat, SeventeenDigitsOfTheExactValue) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      // 0.500003814697265625 exactly: a half at the eighteenth digit goes up.
      {"0.00000000000000000", 131073.0 / 262144, "0.50000381469726563"},
      {"0.00000000000000000", -131073.0 / 262144, "-0.50000381469726563"},
      // Past the seventeenth digit 4999996...: down, though 18 digits show a 5.
      {"0.################", 536.34274915746334, "536.34274915746334"},
      {"0.################", 145.06156405225965, "145.06156405225965"},
      // Seventeen digits of 123456.78499999999767 give ...785, and then .79.
      {"#,##0.00", 123456.785, "123,456.79"},
      {"0.################", std::nextafter(1000.0, 0.0), "999.99999999999989"},
      {"0.################", 1000.0, "1000"},
      {"0.################", std::nextafter(0.01, 1.0), "0.01"},
      {"0.################", 0.001, "0.001"},
      {"0.################", std::nextafter(0.001, 0.0), "0.001"},
      {"0.################", 1.0 / 3, "0.3333333333333333"},
      {"0.################", -2.0 / 3, "-0.6666666666666666"},
      {"#,##0.00", 9007199254740991.0, "9,007,199,254,740,991.00"},
      {"#,##0.00", 9007199254740992.0, "9,007,199,254,740,992.00"},
      {"#,##0.00", std::nextafter(1000.0, 0.0), "1,000.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.value, LibraryFormatSettings()), c.text)
        << c.format << " " << c.value;
}

TEST(FormatFloat, NaNRaisesAndTheInfinitiesAreNamed) {
  EXPECT_THROW(FormatFloat("0.00", kNaN), EInvalidOp);
  EXPECT_EQ(FormatFloat("#,##0.00", kInf), "+Inf");
  EXPECT_EQ(FormatFloat("#;(#)", -kInf), "-Inf");
  // The library writes an exponent of 32766 here; the name is the sound answer.
  EXPECT_EQ(FormatFloat("0.00E+00", kInf), "+Inf");
}

TEST(StrToFloat, ReadsWithTheSettingsSeparators) {
  struct Case {
    const char* text;
    double value;
  } dot[] = {
      {"1.5", 1.5},   {" 1.5 ", 1.5}, {"+1.5", 1.5},   {"-1.5", -1.5}, {"1e5", 1e5},
      {"1E-5", 1e-5}, {"1.", 1},      {".5", 0.5},     {"00012", 12},  {"1e+", 1},
      {".", 0},       {"e5", 0},      {"1e-400", 0},   {"0.1", 0.1},   {"\v1.5\x01", 1.5},
      {"6510.287374", 6510.2873739999995},  // read in 80 bits first, as the library reads
  };
  for (const auto& c : dot) EXPECT_EQ(StrToFloat(c.text, LibraryFormatSettings()), c.value) << c.text;
  EXPECT_EQ(StrToFloat("1,5", DecimalComma()), 1.5);
  EXPECT_EQ(BitsOf(StrToFloat("-0", LibraryFormatSettings())), 0x8000000000000000u);
  EXPECT_EQ(BitsOf(StrToFloat("NaN", LibraryFormatSettings())), 0xFFF8000000000000u);
  EXPECT_EQ(StrToFloat("-inf", LibraryFormatSettings()), -kInf);
  EXPECT_EQ(StrToFloat("+Inf", LibraryFormatSettings()), kInf);
}

TEST(StrToFloat, RefusesWhatTheLibraryRefuses) {
  struct Case {
    const char* text;
    const TFormatSettings settings;
  } cases[] = {
      {"", LibraryFormatSettings()},       {" ", LibraryFormatSettings()},
      {"abc", LibraryFormatSettings()},    {"1,5", LibraryFormatSettings()},
      {"1.5.", LibraryFormatSettings()},   {"1e", LibraryFormatSettings()},
      {"+", LibraryFormatSettings()},      {"- 1", LibraryFormatSettings()},
      {"1 000", LibraryFormatSettings()},  {"$10", LibraryFormatSettings()},
      {"1e309", LibraryFormatSettings()},  {"Infinity", LibraryFormatSettings()},
      {"1.5", DecimalComma()},             // a point next to a decimal comma
      {" 1.5", ProgramNumberSettings()},         // the blank is the thousand separator
  };
  for (const auto& c : cases) {
    try {
      StrToFloat(c.text, c.settings);
      ADD_FAILURE() << "read " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "\"" + std::string(c.text) + "\" is an invalid float");
    }
  }
  double value = 7;
  EXPECT_FALSE(TryStrToFloat("x", value, LibraryFormatSettings()));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(TryStrToFloat("8", value, LibraryFormatSettings()));
  EXPECT_EQ(value, 8);
  EXPECT_EQ(StrToFloatDef("x", 3, LibraryFormatSettings()), 3);
}

// An amount of money by its raw units (ten-thousandths) and its text.
struct AmountText {
  std::int64_t raw;
  const char* text;
};

TEST(CurrencyText, ToTextAndBack) {
  const AmountText cases[] = {
      {0, "0"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {15000, "1.5"},
      {99990000, "9999"},
      {INT64_MAX, "922337203685477.5807"},
      {INT64_MIN, "-922337203685477.5808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrToStr(Currency::FromRaw(c.raw), LibraryFormatSettings()), c.text);
    EXPECT_EQ(StrToCurr(c.text, LibraryFormatSettings()).Raw, c.raw) << c.text;
  }
  EXPECT_EQ(CurrToStr(Currency::FromRaw(15000), DecimalComma()), "1,5");

  struct Rounding {
    const char* text;
    std::int64_t raw;
  } halves[] = {{"0.00005", 0}, {"0.00015", 2}, {"0.00025", 2}, {"-0.00015", -2},
                {"0.99995", 10000}, {"1.23456", 12346}, {"1e3", 10000000}};
  for (const auto& h : halves) EXPECT_EQ(StrToCurr(h.text, LibraryFormatSettings()).Raw, h.raw) << h.text;
  EXPECT_THROW(StrToCurr("922337203685477.5808", LibraryFormatSettings()), EConvertError);
  EXPECT_THROW(StrToCurr("nan", LibraryFormatSettings()), EConvertError);
  Currency kept = Currency::FromRaw(5);
  EXPECT_FALSE(TryStrToCurr("1e20", kept, LibraryFormatSettings()));
  EXPECT_EQ(kept.Raw, 5);

  Currency amount = Currency::FromRaw(12345678);  // 1234.5678
  EXPECT_EQ(CurrToStrF(amount, TFloatFormat::ffFixed, 2, LibraryFormatSettings()), "1234.57");
  EXPECT_EQ(CurrToStrF(amount, TFloatFormat::ffNumber, 2, ProgramNumberSettings()), "1 234.57");
  EXPECT_EQ(CurrToStrF(amount, TFloatFormat::ffCurrency, 0, LibraryFormatSettings()), "1,235$");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(-1), TFloatFormat::ffCurrency, 0, LibraryFormatSettings()),
            "-0$");
  EXPECT_EQ(CurrToStrF(amount, TFloatFormat::ffExponent, 2, LibraryFormatSettings()),
            "1.2345678000000000E+03");
  EXPECT_EQ(FormatCurr("#,##0.00;(#,##0.00)", -amount, ProgramNumberSettings()), "(1 234.57)");
  // Patterns see the amount as a float of 17 digits.
  EXPECT_EQ(FormatCurr("0.####", Currency::FromRaw(INT64_MAX), LibraryFormatSettings()),
            "922337203685477.58");
}

// An amount put by its digits reads as CurrToStr writes it; up to 15
// significant digits it is also FloatToStr's text of the amount's double,
// so that a report may write an amount without making the double.
TEST(CurrencyText, DigitsPutAreTheDoublesTextUpToFifteenDigits) {
  const AmountText cases[] = {
      {3700, "0.37"},
      {7400000, "740"},
      {-12345678, "-1234.5678"},
      {0, "0"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {10, "0.001"},
      {100, "0.01"},
      {1000, "0.1"},
      {999999999999999, "99999999999.9999"},
      {-999999999999999, "-99999999999.9999"},
  };
  const auto put = [](std::int64_t raw, char separator) {
    char text[24];
    return std::string(text, PutCurrDigits(text, Currency::FromRaw(raw), separator));
  };
  for (const AmountText& c : cases) {
    SCOPED_TRACE(c.text);
    const Currency amount = Currency::FromRaw(c.raw);
    EXPECT_TRUE(CurrShowsAsItsDouble(amount));
    EXPECT_EQ(put(c.raw, '.'), c.text);
    EXPECT_EQ(put(c.raw, '.'), FloatToStr(amount.ToDouble(), ProgramNumberSettings()));
  }
  EXPECT_EQ(put(15000, ','), "1,5");
  EXPECT_EQ(put(INT64_MIN, '.'), "-922337203685477.5808");
  EXPECT_FALSE(CurrShowsAsItsDouble(Currency::FromRaw(1000000000000000)));
  EXPECT_FALSE(CurrShowsAsItsDouble(Currency::FromRaw(-1000000000000000)));
  // Every amount of the first five units, and amounts of every magnitude up
  // to the bound, each next to its neighbours.
  std::vector<std::int64_t> amounts;
  for (std::int64_t raw = 0; raw < 50000; ++raw) amounts.push_back(raw);
  for (std::int64_t scale = 1000000; scale < 1000000000000000; scale *= 7)
    for (std::int64_t near = -3; near <= 3; ++near) amounts.push_back(scale + near);
  amounts.push_back(999999999999999);
  for (const std::int64_t raw : amounts) {
    for (const std::int64_t signedRaw : {raw, -raw}) {
      const Currency amount = Currency::FromRaw(signedRaw);
      const std::string digits = put(signedRaw, '.');
      ASSERT_EQ(digits, FloatToStr(amount.ToDouble(), ProgramNumberSettings())) << signedRaw;
      ASSERT_EQ(digits, CurrToStr(amount, ProgramNumberSettings())) << signedRaw;
    }
  }
}

}  // namespace
}  // namespace qel
