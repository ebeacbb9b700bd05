#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// The oracle compares Format and the integer syntax with the library case by
// case; these tests pin what the system does where it departs from the
// library on purpose (no wrapped numbers, no runaway widths) and what the
// oracle cannot express (Variant kinds, settings).

std::string ConvertErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(Format, VariantKindsServeTheirDirectives) {
  EXPECT_EQ(Format("%d|%d|%d|%d", {Variant::FromSmallint(-3), Variant::FromByte(200),
                                    Variant::FromWord(65535), Variant::FromShortInt(-8)}),
            "-3|200|65535|-8");
  // A long word and a 64-bit unsigned value keep their unsigned value.
  EXPECT_EQ(Format("%d %x", {Variant::FromLongWord(4294967295u), Variant::FromLongWord(4294967295u)}),
            "4294967295 FFFFFFFF");
  EXPECT_EQ(Format("%d %u", {Variant(std::uint64_t(18446744073709551615ull)),
                             Variant(std::uint64_t(18446744073709551615ull))}),
            "18446744073709551615 18446744073709551615");
  // A reference is read through; null and empty are empty texts for %s only.
  Variant target(std::int32_t(42));
  EXPECT_EQ(Format("%d", {Variant::ByRef(&target)}), "42");
  EXPECT_EQ(Format("[%s][%3s]", {Variant::Null(), Variant()}), "[][   ]");
  EXPECT_EQ(ConvertErrorOf([] { Format("%d", {Variant::Null()}); }),
            "Invalid argument index in format \"%d\"");
  // An object reference travels as a 64-bit integer and prints as an address.
  EXPECT_EQ(Format("%p", {Variant(std::int64_t(0x1234ABCD))}), "000000001234ABCD");
  EXPECT_EQ(Format("%s%s", std::vector<Variant>{Variant("Я"), Variant('!')}), "Я!");
}

TEST(Format, RunawayNumbersAreFormatErrors) {
  const std::string invalid = "Invalid format specifier : \"";
  for (const char* format : {"%1000001d", "%.1000001d", "%4294967301d", "%-99999999999s"})
    EXPECT_EQ(ConvertErrorOf([&] { Format(format, {std::int32_t(1)}); }), invalid + format + "\"") << format;
  EXPECT_EQ(ConvertErrorOf([] { Format("%*d", {std::int32_t(2000000), std::int32_t(1)}); }),
            invalid + "%*d\"");
  EXPECT_EQ(ConvertErrorOf([] { Format("%*d", {std::int64_t(-5000000000), std::int32_t(1)}); }),
            invalid + "%*d\"");
  EXPECT_EQ(Format("%1000000d", {std::int32_t(1)}).size(), 1000000u);
  // The library pads with at most 255 blanks and wraps beyond; the system pads
  // to the width asked.
  EXPECT_EQ(Format("%300s", {"abc"}).size(), 300u);
  EXPECT_EQ(Format("%*d", {std::int32_t(-300), std::int32_t(1)}).size(), 300u);
  // Indexes beyond the arguments never wrap around to a valid one, and a
  // negative one never reads before them.
  EXPECT_EQ(ConvertErrorOf([] { Format("%4294967297:d", {std::int32_t(1), std::int32_t(2)}); }),
            "Invalid argument index in format \"%4294967297:d\"");
  EXPECT_EQ(ConvertErrorOf([] { Format("%*:d", {std::int32_t(-3), std::int32_t(1)}); }),
            "Missing argument in format \"%*:d\"");
}

// The library writes the previous directive's field again for a character
// that is no directive; the system writes an empty field there wherever it
// stands, so a stray "%" in a text never repeats a value.
TEST(Format, NoDirectiveIsAlwaysAnEmptyField) {
  EXPECT_EQ(Format("%d of 100% done", {std::int32_t(5)}), "5 of 100done");
  EXPECT_EQ(Format("%s|%3z|%z", {"ab"}), "ab|   |");
}

TEST(Format, SettingsReachTheFloatDirectives) {
  TFormatSettings settings = LibraryFormatSettings();
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = ' ';
  EXPECT_EQ(Format("%.2f|%n", {1.5, 1234.5}, settings), "1,50|1 234,50");
  FormatSettingsScope scope(settings);
  EXPECT_EQ(Format("%.1f", {2.25}), "2,3");
}

TEST(IntegerText, WritesEveryWidth) {
  EXPECT_EQ(IntToStr(std::int32_t(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(IntToStr(std::int64_t(9223372036854775807)), "9223372036854775807");
  EXPECT_EQ(UIntToStr(18446744073709551615ull), "18446744073709551615");
  EXPECT_EQ(IntToHex(std::int32_t(255), 4), "00FF");
  EXPECT_EQ(IntToHex(std::int32_t(-1), 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(std::uint64_t(0xABCull), 0), "ABC");
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

// Blanks alone end the text before any digit: the error lies just past it.
TEST(Val, BlanksAloneFailJustPastTheText) {
  for (const std::string text : {" ", "  ", "\t"}) {
    std::int32_t v32 = 7;
    std::int64_t v64 = 7;
    int code = -1;
    Val(text, v32, code);
    EXPECT_EQ(code, static_cast<int>(text.size()) + 1) << '"' << text << '"';
    Val(text, v64, code);
    EXPECT_EQ(code, static_cast<int>(text.size()) + 1) << '"' << text << '"';
  }
}

// Where the library wraps a number that does not fit the type, the system
// refuses it and names the digit that overflows.
TEST(IntegerSyntax, OutOfRangeTextsFailInsteadOfWrapping) {
  struct Case {
    const char* text;
    int code32;
    int code64;
  };
  const Case cases[] = {
      {"2147483648", 10, 0},
      {"-2147483649", 11, 0},
      {"4294967295", 10, 0},
      {"9223372036854775807", 10, 0},
      {"$100000000", 10, 0},
      {"-$80000001", 10, 0},
      {"-$FFFFFFFF", 10, 0},
      {"%111111111111111111111111111111111", 34, 0},
      {"&47777777777", 12, 0},
      {"-$8000000000000001", 11, 18},
      {"-$FFFFFFFFFFFFFFFF", 10, 18},
  };
  for (const Case& c : cases) {
    std::int32_t v32 = 7;
    std::int64_t v64 = 7;
    int code = -1;
    Val(c.text, v32, code);
    EXPECT_EQ(code, c.code32) << c.text;
    EXPECT_EQ(v32, 0) << c.text;
    Val(c.text, v64, code);
    EXPECT_EQ(code, c.code64) << c.text;
    EXPECT_EQ(ConvertErrorOf([&] { StrToInt(c.text); }), std::string("\"") + c.text + "\" is an invalid integer");
  }
  std::int32_t value = 0;
  EXPECT_FALSE(TryStrToInt("2147483648", value));
  EXPECT_EQ(StrToIntDef("2147483648", -5), -5);
  EXPECT_EQ(StrToIntDef("$FFFFFFFF", -5), -1);
  EXPECT_EQ(StrToInt64Def("x", 9), 9);
}

TEST(IntegerSyntax, UnsignedValTakesTheWholeRangeAndNoMinus) {
  struct Case {
    const char* text;
    int code;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"18446744073709551615", 0, UINT64_MAX},
      {"+18446744073709551615", 0, UINT64_MAX},
      {"$FFFFFFFFFFFFFFFF", 0, UINT64_MAX},
      {"18446744073709551616", 20, 0},
      {"184467440737095516150", 21, 0},
      {"$10000000000000000", 18, 0},
      // A minus is taken with its prefix and fails at the first digit.
      {"-0", 2, 0},
      {" -5", 3, 0},
      {"-$5", 3, 0},
      {"-", 2, 0},
      {"+", 2, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t value = 7;
    int code = -1;
    Val(c.text, value, code);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(IntegerSyntax, ANulByteIsAnOrdinaryBadCharacter) {
  std::int32_t value = 7;
  int code = 0;
  Val(std::string("12\0" "3", 4), value, code);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(value, 0);
  std::int64_t wide = 7;
  EXPECT_FALSE(TryStrToInt64(std::string("5\0", 2), wide));
  EXPECT_EQ(wide, 7);
}

TEST(FloatSyntax, ValNeedsDigitsAndARepresentableValue) {
  struct Case {
    const char* text;
    int code;
  };
  // The library reads "." as 0 and "e5" as 0; an overflow stops it. No
  // position lies past the text plus one.
  const Case cases[] = {{".", 1},   {"-.", 2},       {"e5", 1},     {"1e400", 5}, {"-1e400", 6},
                        {"", 1},    {"1e", 3},       {"-1E", 4},    {"1E+ ", 4},  {"1E-+", 4}};
  for (const Case& c : cases) {
    double value = 7;
    int code = 0;
    Val(c.text, value, code);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(value, 0) << c.text;
  }
  double value = 0;
  int code = 1;
  Val("1e-400", value, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, 0);
  Val("-1.25E+2", value, code);
  EXPECT_EQ(value, -125);
  // A sign with no exponent digits after it leaves the exponent 0.
  for (const char* text : {"1E+", "1e-", " 1E+"}) {
    value = 7;
    code = 9;
    Val(text, value, code);
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(value, 1) << text;
  }
  Val("-Inf", value, code);
  EXPECT_TRUE(std::isinf(value) && value < 0);
}

TEST(BoolSyntax, NumbersAndWords) {
  EXPECT_TRUE(StrToBool("TRUE"));
  EXPECT_TRUE(StrToBool("-1"));
  EXPECT_FALSE(StrToBool("0.0"));
  bool value = true;
  EXPECT_FALSE(TryStrToBool("yes", value));
  EXPECT_TRUE(value);
  EXPECT_EQ(ConvertErrorOf([] { StrToBool(" true"); }), "\" true\" is not a valid boolean.");
}

}  // namespace
}  // namespace qel
