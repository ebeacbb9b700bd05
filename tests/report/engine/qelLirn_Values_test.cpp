/*
 * Checks how report values are made from text and raw record bytes, and how floats, day names and
 * durations are turned back into text. Inputs run through literals, typed and prefixed field
 * texts, lists, ranges, dates and binary fields, with the malformed cases beside the good ones.
 * Failure takes different forms: some converters throw, some return false, and some fall back to a
 * string, null or zero. The float tests write through the reference that DefaultFormatSettings
 * returns, so a separator left changed there would reach later code.
 */
#include "report/engine/qelLirn_Values.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"

namespace qel {
namespace {

// Builds a string from byte values. Appending one char at a time keeps zero bytes, which would end
// a string made from a C literal, and the cast admits values above 127.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(LirnValues, LiteralsBecomeTypedValues) {
  // For null and boolean rows asText is only a filler, since the loop compares text for the other
  // types alone.
  struct Case {
    const char* text;
    TVarType type;
    std::string asText;
  } cases[] = {
      {"NULL", varNull, ""},      {" null ", varNull, ""},   {"true", varBoolean, ""},
      {"False", varBoolean, ""},  {"'x'", varString, "x"},   {" 'a b' ", varString, "a b"},
      {"'", varString, ""},       {"it's", varString, "it's"}, {"12", varInteger, "12"},
      {"-7", varInteger, "-7"},   {"$10", varInteger, "16"}, {"1.5", varDouble, "1.5"},
      {"abc", varString, "abc"},  {"1a", varString, "1a"},   {"", varString, ""},
      {"DATE:x", varString, "DATE:x"},
  };
  for (const Case& c : cases) {
    // Literals are trimmed and words such as NULL match in any case. Quotes come off only when
    // they enclose the text, so "it's" stays whole, while a lone quote gives an empty string. A
    // leading $ marks hexadecimal: "$10" is 16.
    const Variant v = LiteralToVariant(c.text);
    EXPECT_EQ(v.VarType(), c.type) << c.text;
    if (c.type != varNull && c.type != varBoolean) {
      EXPECT_EQ(VariantToStr(v), c.asText) << c.text;
    }
  }
  EXPECT_TRUE(LiteralToVariant("TRUE").AsBoolean());
  EXPECT_FALSE(LiteralToVariant("false").AsBoolean());
  EXPECT_DOUBLE_EQ(LiteralToVariant(" 1.5 ").AsDouble(), 1.5);
  EXPECT_EQ(LiteralToVariant("12").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(LiteralToVariant(".").AsDouble(), 0.0);  // the run-time library reads a lone point as 0
  // These texts contain a point and throw when they do not read as a number, whereas "abc" and
  // "1a" above quietly become strings.
  for (const char* bad : {"1.x", "a.b", "1.5e"}) EXPECT_THROW(LiteralToVariant(bad), EConvertError) << bad;
}

TEST(LirnValues, LiteralDatesUseTheDefaultShortDateFormat) {
  // The input is made with DateToStr, so the test holds whatever short date format is the default.
  const Variant v = LiteralToVariant("DATE:" + DateToStr(EncodeDate(2024, 3, 15)));
  ASSERT_EQ(v.VarType(), varDate);
  EXPECT_DOUBLE_EQ(v.AsDate(), EncodeDate(2024, 3, 15));
}

TEST(LirnValues, TextsOfAFieldType) {
  Variant v;
  // Empty text becomes null for an integer field instead of failing the conversion.
  StrToVariantOfType(v, "", ftInteger, false);
  EXPECT_TRUE(v.IsNull());
  StrToVariantOfType(v, " 42 ", ftLargeint, true);
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 42);
  // Bad text is treated by type: an integer field throws, a boolean field takes "yes" as false,
  // and a date field gives date 0.
  EXPECT_THROW(StrToVariantOfType(v, "4x", ftInteger, true), EConvertError);
  StrToVariantOfType(v, "yes", ftBoolean, true);
  EXPECT_EQ(v.VarType(), varBoolean);
  EXPECT_FALSE(v.AsBoolean());
  StrToVariantOfType(v, "true", ftBoolean, true);
  EXPECT_TRUE(v.AsBoolean());
  StrToVariantOfType(v, "2.25", ftBCD, true);
  EXPECT_DOUBLE_EQ(v.AsDouble(), 2.25);
  StrToVariantOfType(v, "not a date", ftDateTime, true);
  EXPECT_EQ(v.VarType(), varDate);
  EXPECT_DOUBLE_EQ(v.AsDate(), 0.0);
  StrToVariantOfType(v, "null", ftString, false);
  EXPECT_TRUE(v.IsNull());
  // With the last argument true a string is trimmed and loses its quotes; with false, as in the
  // memo case below, spaces and quotes are kept.
  StrToVariantOfType(v, "  'Quoted Text' ", ftString, true);
  EXPECT_EQ(v.AsString(), "Quoted Text");
  StrToVariantOfType(v, "  'Quoted Text' ", ftMemo, false);
  EXPECT_EQ(v.AsString(), "  'Quoted Text' ");
  StrToVariantOfType(v, " ' ", ftString, true);
  EXPECT_EQ(v.AsString(), "");

  // A known prefix outranks the field type passed in, so "i:42" is an integer even for ftString.
  // Prefixes are case-sensitive: "I:42" is left as a string with its prefix. Nothing after the
  // prefix means null.
  PrefixedStrToVariant(v, "i:42", ftString, true);
  EXPECT_EQ(v.VarType(), varInteger);
  PrefixedStrToVariant(v, "I:42", ftString, true);
  EXPECT_EQ(v.VarType(), varString);
  EXPECT_EQ(v.AsString(), "I:42");
  PrefixedStrToVariant(v, "b:TRUE", ftInteger, true);
  EXPECT_TRUE(v.AsBoolean());
  PrefixedStrToVariant(v, "f:", ftInteger, true);
  EXPECT_TRUE(v.IsNull());

  // The table folds related field types into one basic type, with ftUnknown treated as a string
  // and ftVariant left as it is.
  EXPECT_EQ(BasicFieldTypes[ftLargeint], ftInteger);
  EXPECT_EQ(BasicFieldTypes[ftBCD], ftFloat);
  EXPECT_EQ(BasicFieldTypes[ftTimeStamp], ftDateTime);
  EXPECT_EQ(BasicFieldTypes[ftUnknown], ftString);
  EXPECT_EQ(BasicFieldTypes[ftVariant], ftVariant);
  EXPECT_EQ(BasicFieldTypes[ftWideMemo], ftString);
}

TEST(LirnValues, ListsRangesAndFloats) {
  std::vector<Variant> values;
  // The backslash keeps the comma inside the second item, so the text splits into four. The third
  // argument caps the number of items: below, "1,2,3" with a cap of 2 gives 2.
  EXPECT_EQ(SplitToVariants(R"(1,'a\,b',NULL,2.5)", values, 10, ','), 4);
  EXPECT_EQ(values[0].AsInteger(), 1);
  EXPECT_EQ(values[1].AsString(), "a,b");
  EXPECT_TRUE(values[2].IsNull());
  EXPECT_EQ(SplitToVariants("1,2,3", values, 2, ','), 2);

  // A bound that cannot be read comes back as INT32_MIN and the call returns false. In "-3" the
  // dash is the range separator, so the first bound is missing and the last is 3. A single number
  // fills both bounds.
  struct Case {
    const char* text;
    bool ok;
    std::int32_t first, last;
  } ranges[] = {{"2-7", true, 2, 7}, {"5", true, 5, 5}, {" 3 - 4 ", true, 3, 4},
                {"-3", false, INT32_MIN, 3}, {"x", false, INT32_MIN, INT32_MIN}};
  for (const Case& c : ranges) {
    std::int32_t first = 0, last = 0;
    EXPECT_EQ(ParseIntRange(c.text, first, last), c.ok) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }

  // This is a copy, not a reference, so the last line of the test can put back the separators
  // changed here.
  const TFormatSettings saved = DefaultFormatSettings();
  DefaultFormatSettings().DecimalSeparator = ',';
  DefaultFormatSettings().ThousandSeparator = ' ';
  // The Dot functions must use a point even while the default separator is a comma. They accept no
  // thousands separator, so "1,000.5" throws.
  EXPECT_DOUBLE_EQ(StrToFloatDot(" 1.5e2 "), 150.0);
  EXPECT_THROW(StrToFloatDot("1,5"), EConvertError);
  EXPECT_THROW(StrToFloatDot("1,000.5"), EConvertError);
  EXPECT_EQ(FloatToStrDot(2.5), "2.5");
  EXPECT_EQ(FloatToStrDot(0.1), "0.1");
  std::string text = "x=";
  AddFloatDot(text, -0.25);
  EXPECT_EQ(text, "x=-0.25");
  // The conversions must leave the default separator as they found it.
  EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, ',');
  DefaultFormatSettings() = saved;
}

// The general text of a float is remembered for a few values: more values
// in turn than it keeps, a value seen again, and a change of the decimal
// separator in between must each give the text of the value as it is now.
TEST(LirnValues, GeneralFloatTextFollowsTheValueAndTheSeparator) {
  const struct {
    double value;
    const char* dot;
    const char* comma;
  } cases[] = {
      {142.857142857143, "142.857142857143", "142,857142857143"},
      {0.1, "0.1", "0,1"},
      {-2.5, "-2.5", "-2,5"},
      {1e20, "1E20", "1E20"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {7, "7", "7"},
  };
  FormatSettingsScope settings(DefaultFormatSettings());
  // The second round asks again for values that have since been followed by five others. Switching
  // the separator inside the loop means a text kept for the point would be caught if it were
  // returned for the comma.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      DefaultFormatSettings().DecimalSeparator = '.';
      EXPECT_EQ(GeneralFloatText(c.value), c.dot) << c.dot;
      DefaultFormatSettings().DecimalSeparator = ',';
      EXPECT_EQ(GeneralFloatText(c.value), c.comma) << c.dot;
      // FloatToStr serves as the reference, so a remembered text can never differ from a freshly
      // made one.
      EXPECT_EQ(GeneralFloatText(c.value), FloatToStr(c.value)) << c.dot;
    }
}

// A text the memory is told serves the separator it was made under and no
// other; the memory says which separator a text it holds was made under,
// and a text told without one is not taken.
TEST(LirnValues, GeneralFloatTextToldServesItsOwnSeparatorAlone) {
  FormatSettingsScope settings(DefaultFormatSettings());
  const double twoSevenths = 2.0 / 7, threeSevenths = 3.0 / 7;
  DefaultFormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(GeneralFloatText(twoSevenths), "0.285714285714286");
  // The answer is a separator only when both value and text match a remembered entry. A comma text
  // never made, or the right text with another value, gives 0.
  EXPECT_EQ(RememberedGeneralFloatSeparator(twoSevenths, "0.285714285714286"), '.');
  EXPECT_EQ(RememberedGeneralFloatSeparator(twoSevenths, "0,285714285714286"), 0);
  EXPECT_EQ(RememberedGeneralFloatSeparator(threeSevenths, "0.285714285714286"), 0);

  // The comma text is told while the point is in force, so the next request for this value must
  // still produce a point text.
  RememberGeneralFloatText(threeSevenths, ',', "0,428571428571429");
  RememberGeneralFloatText(twoSevenths, 0, "not a text of the value");
  EXPECT_EQ(GeneralFloatText(threeSevenths), "0.428571428571429");
  EXPECT_EQ(GeneralFloatText(twoSevenths), "0.285714285714286");
  DefaultFormatSettings().DecimalSeparator = ',';
  // The comma text told earlier is still held, although a point text for the same value has been
  // made since.
  EXPECT_EQ(RememberedGeneralFloatSeparator(threeSevenths, "0,428571428571429"), ',');
  EXPECT_EQ(GeneralFloatText(threeSevenths), "0,428571428571429");
}

// Each thread remembers texts of its own: a thread's first text is made in
// memory the thread makes, and the texts of one thread stay as they are
// while another thread asks for others.
TEST(LirnValues, GeneralFloatTextIsRememberedByEachThread) {
  FormatSettingsScope settings(LibraryFormatSettings());
  // This is a reference to the remembered text, not a copy. The current thread asks for no other
  // value before it is checked again, so any change to it would come from the other thread.
  const std::string& mine = GeneralFloatText(2.5);
  EXPECT_EQ(mine, "2.5");
  std::string theirs[2];
  std::thread other([&theirs] {
    theirs[0] = GeneralFloatText(0.25);
    // Five further values make the other thread's memory take in new texts between its two checked
    // results.
    for (double value : {1.5, 3.5, 4.5, 5.5, 6.5}) GeneralFloatText(value);
    theirs[1] = GeneralFloatText(1.0 / 8);
  });
  // The join must come before theirs is read: it orders the other thread's writes before these
  // reads, and no lock guards the array.
  other.join();
  EXPECT_EQ(theirs[0], "0.25");
  EXPECT_EQ(theirs[1], "0.125");
  EXPECT_EQ(mine, "2.5");
  EXPECT_EQ(GeneralFloatText(2.5), "2.5");
}

TEST(LirnValues, ParseDateTextWithDay) {
  // The base date supplies whatever the text leaves out: "5" takes March 2024 from it, and "0503"
  // takes only the year. Two-digit years fall in the 2000s, so "31.12.99" is in 2099. One trailing
  // separator is allowed, two are not.
  const TDateTime base = EncodeDate(2024, 3, 15);
  const TDateTime march5 = EncodeDate(2024, 3, 5);
  struct Case {
    const char* text;
    bool ok;
    TDateTime date;
  } cases[] = {
      {"5", true, march5},         {"0503", true, march5},       {"050324", true, march5},
      {"05032024", true, march5},  {"5/3/24", true, march5},     {"5 3 24", true, march5},
      {" 5-3 ", true, march5},     {"5.3.", true, march5},       {"29.02.2024", true, EncodeDate(2024, 2, 29)},
      {"1.1.1999", true, EncodeDate(1999, 1, 1)},                {"31.12.99", true, EncodeDate(2099, 12, 31)},
      {"31.2", false, 0},          {"29.02.2023", false, 0},     {"5.3..", false, 0},
      {"123", false, 0},           {"1.2.3.4", false, 0},        {"5a", false, 0},
      {"", false, 0},              {".5", false, 0},             {"0", false, 0},
      {"1.13", false, 0},          {"99999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The start value of -1 shows that a failed parse leaves the output untouched.
    TDateTime date = -1;
    EXPECT_EQ(ParseDateText(c.text, true, date, base), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(date, c.ok ? c.date : -1) << c.text;
  }
}

TEST(LirnValues, ParseDateTextMonthOnly) {
  const TDateTime base = EncodeDate(2024, 3, 15);
  const TDateTime march1 = EncodeDate(2024, 3, 1);
  // Without a day the same digits read differently: "0324" is March 2024 here, not day 03 of month
  // 24. A day that is given, as in "15.03.2024", is dropped, and the result is the first of the
  // month.
  for (const char* text : {"3", "0324", "032024", "15.03.2024", "3.2024", "3/24", "15032024"}) {
    TDateTime date = -1;
    EXPECT_TRUE(ParseDateText(text, false, date, base)) << text;
    EXPECT_DOUBLE_EQ(date, march1) << text;
  }
  TDateTime date = -1;
  EXPECT_FALSE(ParseDateText("13", false, date, base));
  EXPECT_FALSE(ParseDateText("03241", false, date, base));
}

TEST(LirnValues, DayNamesAndDurations) {
  const TDateTime sunday = EncodeDate(2024, 3, 17);
  EXPECT_EQ(DayOfWeekName(true, sunday), "воскресенье");
  EXPECT_EQ(DayOfWeekName(false, sunday), "вс");
  // Adding 1.75 gives Monday at 18:00; the time of day must not affect the name.
  EXPECT_EQ(DayOfWeekName(true, sunday + 1.75), "понедельник");
  EXPECT_EQ(DayOfWeekName(false, sunday - 1), "сб");

  EXPECT_EQ(DurationToStr(0), "");
  EXPECT_EQ(DurationToStr(999), "");
  // Milliseconds are cut off, not rounded, so 59999 gives 59 seconds and anything under 1000 gives
  // an empty text. Units that are zero are left out, as the missing days and minutes in the last
  // case show.
  EXPECT_EQ(DurationToStr(59999), "59 сек");
  EXPECT_EQ(DurationToStr(86400000 + 3600000 + 60000 + 1000), "1 дн 1 ч 1 мин 1 сек");
  EXPECT_EQ(DurationToStr(2 * 3600000 + 5 * 1000), "2 ч 5 сек");

  EXPECT_EQ(LirnDateTimeSettings().DateSeparator, '.');
  EXPECT_EQ(LirnDateTimeSettings().TimeSeparator, ':');
  EXPECT_EQ(LirnDateTimeSettings().ShortDateFormat, "yyyy/mm/dd hh:nn:ss");
  EXPECT_EQ(LirnDateTimeSettings().DecimalSeparator, '\0');
}

TEST(LirnValues, BinaryFields) {
  // Offsets into the record count from 1. Bytes 3 to 6 hold -2 as a little-endian 32-bit integer,
  // and bytes 9 to 16 hold the double 1.5.
  const std::string record = Bytes({0x01, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F});
  EXPECT_EQ(ReadUIntLE(record, 1, 2), 0x0201u);
  EXPECT_EQ(ReadUIntLE(record, 1, 8), 0xFFFE0201u);  // only the first four bytes count
  EXPECT_EQ(ReadUIntLE(record, 2, 1), 0u);
  EXPECT_EQ(ReadInt32At(record, 3), -2);
  EXPECT_DOUBLE_EQ(ReadFloat8At(record, 9), 1.5);
  // The third argument is a base date added to the stored number: 1.5 + 2.0 = 3.5.
  EXPECT_DOUBLE_EQ(ReadFloat8DateAt(record, 9, 2.0), 3.5);
  EXPECT_TRUE(ReadBoolAt(record, 1));
  EXPECT_FALSE(ReadBoolAt(record, 7));

  // A tick is 1/300 second, so 12,960,000 ticks are 43,200 seconds, or half a day. With the base
  // of 2.0 the result is 1 + 0.5 + 2.0 = 3.5.
  const std::string daysTicks = Bytes({1, 0, 0, 0, 0x00, 0xC1, 0xC5, 0x00});  // 1 day, 12,960,000 ticks
  EXPECT_DOUBLE_EQ(ReadDaysSecs300At(daysTicks, 1, 2.0), 3.5);

  // The two numbers are the first and last byte positions. Each character takes two bytes, low
  // byte first, and the odd seventh byte is ignored. A last position before the first gives an
  // empty text.
  EXPECT_EQ(UnicodeBytesToStr(Bytes({0x10, 0x04, 0x4F, 0x04, 0x41, 0x00, 0x99}), 1, 7), "АяA");
  EXPECT_EQ(UnicodeBytesToStr(record, 5, 4), "");

  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. Each read leaves the 16-byte record: four bytes from 14 would end at 17, and position 0
  // lies before the first byte.
  for (auto read : {+[](const std::string& r) { return ReadInt32At(r, 14); },
                    +[](const std::string& r) { return static_cast<std::int32_t>(ReadFloat8At(r, 10)); },
                    +[](const std::string& r) { return static_cast<std::int32_t>(ReadBoolAt(r, 0)); },
                    +[](const std::string& r) { return static_cast<std::int32_t>(ReadUIntLE(r, 15, 20)); },
                    +[](const std::string& r) { return static_cast<std::int32_t>(ReadDaysSecs300At(r, 10, 0)); },
                    +[](const std::string& r) { return static_cast<std::int32_t>(UnicodeBytesToStr(r, 15, 18).size()); }})
    EXPECT_THROW(read(record), ERangeError);
}

}  // namespace
}  // namespace qel
