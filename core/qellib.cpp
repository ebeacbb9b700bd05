/*
 * Shared helpers for the rest of the program: number and date conversion, Russian amounts in
 * words, name lists and word cutting, windows-1251 escaping, variant tests, title role codes, cell
 * drawing, modal forms and caption progress. Most functions are independent and work on their
 * arguments alone, with small private helpers doing the common part of each group. State kept
 * between calls is limited to the default date, the counted work bitmap, the caption progress
 * record and a few tables built once. Acquire and release of the work bitmap must be paired, and a
 * progress run begins with its start call. Text positions follow the one-based convention of Pos
 * and Copy, with 0 for not found.
 */
#include "core/qellib.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "core/qelco.h"

namespace qel {

// ==== Numbers ===========================================================================

namespace {

// The special words of the float readers; false for any other text.
bool ReadSpecialFloat(const std::string& text, double& value) {
  if (SameText(text, "NaN")) {
    // A fixed bit pattern rather than a computed NaN, so every reader of the word gets the same
    // quiet NaN with its sign bit set.
    value = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
    return true;
  }
  if (SameText(text, "INF")) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (SameText(text, "-INF")) {
    value = -std::numeric_limits<double>::infinity();
    return true;
  }
  return false;
}

}  // namespace

// The special words are tried first, in any letter case, and only other text reaches
// TryStrToFloat. The result is true in both cases, so a caller that needs a finite number must
// test for that itself.
bool TryTextToDouble(const std::string& text, double& value) {
  if (ReadSpecialFloat(text, value)) return true;
  return TryStrToFloat(text, value);
}

bool TryTextToSingle(const std::string& text, float& value) {
  double wide = 0;
  if (ReadSpecialFloat(text, wide)) {
    // The single NaN gets its own pattern instead of a conversion from the double one, so its bits
    // do not depend on how the conversion treats NaN. The infinities convert exactly.
    value = std::isnan(wide) ? std::bit_cast<float>(std::uint32_t{0xFFC00000}) : static_cast<float>(wide);
    return true;
  }
  if (!TryStrToFloat(text, wide)) return false;
  value = static_cast<float>(wide);
  return true;
}

bool TryTextToCurr(const std::string& text, Currency& value) { return TryStrToCurr(text, value); }

// Val reports 0 only when the whole text was read as a number; otherwise the code is the position
// where reading stopped. The two default readers below rely on the same rule, so text that is only
// partly numeric gives the default and not the part that was read.
bool IsNumber(const std::string& text) {
  double value = 0;
  int code = 0;
  Val(text, value, code);
  return code == 0;
}

double TextToFloatDef(const std::string& text, double defaultValue) {
  double value = 0;
  int code = 0;
  Val(text, value, code);
  return code == 0 ? value : defaultValue;
}

Integer TextToIntDef(const std::string& text, Integer defaultValue) {
  Integer value = 0;
  int code = 0;
  Val(text, value, code);
  return code == 0 ? value : defaultValue;
}

// FloatToStr writes no thousands separators, so a comma in its text can only be the decimal
// separator and replacing the first one is enough.
std::string FloatToTextDot(Extended value) {
  std::string text = FloatToStr(static_cast<double>(value));
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  return text;
}

// Zero gives an empty text, so that a zero amount leaves its place blank. Other values are
// right-aligned in 15 characters with two decimals.
std::string FloatToFixedText(double value) {
  if (value == 0) return std::string();
  return Format("%15.2f", {value});
}

const std::string& FloatDisplayFormat() {
  static const std::string format = ",0.00";
  return format;
}

std::string FloatToDisplayText(double value) {
  if (value == 0) return std::string();
  return FormatFloat(FloatDisplayFormat(), value);
}

namespace {

// Zeros after the sign (when there is one) up to Width characters.
std::string PadWithZeros(std::string text, int width) {
  const int length = static_cast<int>(text.size());
  if (length >= width) return text;
  // The zeros go behind a minus sign: "-5" at width 4 has length 2, so two zeros are inserted at
  // index 1 and give "-005". Text already at the width or longer is returned whole and never cut.
  const std::size_t digitsStart = !text.empty() && text[0] == '-' ? 1 : 0;
  text.insert(digitsStart, static_cast<std::size_t>(width - length), '0');
  return text;
}

}  // namespace

std::string IntToStrZero(Integer value, int width) { return PadWithZeros(IntToStr(value), width); }

// The width of the given text is kept: "0099" becomes 100 and is padded back to "0100". When the
// number outgrows the width the text gets longer, so "999" gives "1000". Text that is no integer
// raises the error of StrToInt.
std::string NextNumberText(const std::string& text) {
  // In 64 bits, so the largest Integer has a next number too.
  const Int64 next = Int64{StrToInt(text)} + 1;
  return PadWithZeros(IntToStr(next), static_cast<int>(text.size()));
}

// Digits from 10 on continue at 'A', because 10 + 55 is 65. Nothing limits the digit to 35:
// TimeStampName passes values up to 40, which give the characters that follow 'Z' in ASCII.
char DigitChar(int digit) noexcept {
  return static_cast<char>(digit <= 9 ? '0' + digit : digit + 55);
}

// The inverse of DigitChar: 'A' is 65 and gives 10. Letter case is not folded, so 'a' gives 42.
int DigitValue(char c) noexcept {
  if (IsDigitChar(c)) return c - '0';
  return static_cast<unsigned char>(c) - 55;
}

bool IsDigitChar(char c) noexcept { return c >= '0' && c <= '9'; }

// Base 0 prints the current time as a decimal number, and base 16 prints the 16 hexadecimal digits
// of its bits, highest first. Any other base takes the branch with 41 symbols, whatever number was
// passed.
std::string TimeStampName(int base) {
  const TDateTime now = Now();
  if (base == 0) return Format("%20.10f", {now});
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(now);
  std::string name;
  if (base == 16) {
    for (int shift = 60; shift >= 0; shift -= 4) name += DigitChar(static_cast<int>((bits >> shift) & 0xF));
    return name;
  }
  // Each 16-bit word becomes three digits in base 41, which is enough because 41 * 41 * 41 = 68921
  // exceeds 65535. The largest word splits into 38, 40 and 17, since 38 * 1681 + 40 * 41 + 17 =
  // 65535. Four words always give 12 characters.
  for (int shift = 48; shift >= 0; shift -= 16) {
    const int word = static_cast<int>((bits >> shift) & 0xFFFF);
    name += DigitChar(word / 1681);
    name += DigitChar(word / 41 % 41);
    name += DigitChar(word % 41);
  }
  return name;
}

std::string TimeStampText() { return TimeStampName(0); }

// The power is computed as e to the pow times ln value, so fractional powers work but the base
// must be positive. For 2 and 10 it is exp(0.693 * 10), about 1024. An infinite result is turned
// into EOverflow instead of being passed on to the caller.
Extended SqrPow(Extended value, Extended pow) {
  // The logarithm's own errors for a value of 0 or below.
  if (value <= 0) (void)Ln(static_cast<double>(value));
  const Extended result = std::exp(std::log(value) * pow);
  if (std::isinf(result)) throw EOverflow("Floating point overflow");
  return result;
}

// ==== Dates =============================================================================

namespace {

constexpr const char* kMonthNames[12] = {
    "январь", "февраль", "март",     "апрель",  "май",    "июнь",
    "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь",
};

// After a day number Russian puts the month in the genitive, as in "5 марта". The nominative table
// above serves texts without a day, such as the one GetMonthStr makes.
constexpr const char* kMonthNamesGenitive[12] = {
    "января", "февраля", "марта",     "апреля",  "мая",    "июня",
    "июля",   "августа", "сентября", "октября", "ноября", "декабря",
};

// Neuter ordinals of the day: 1…9, 10…19, the round tens 20…90.
constexpr const char* kOrdinalUnits[9] = {
    " первое", " второе", " третье", " четвертое", " пятое",
    " шестое", " седьмое", " восьмое", " девятое",
};
constexpr const char* kOrdinalTeens[10] = {
    " десятое",       " одиннадцатое",  " двенадцатое",  " тринадцатое",
    " четырнадцатое", " пятнадцатое",   " шестнадцатое", " семнадцатое",
    " восемнадцатое", " девятнадцатое",
};
constexpr const char* kOrdinalTens[8] = {
    " двадцатое",    " тридцатое",    " сороковое",     " пятидесятое",
    " шестидесятое", " семидесятое", " восьмидесятое", " девяностое",
};
// Cardinal tens before a unit ordinal; a blank for 0 and 1.
constexpr const char* kCardinalTens[10] = {
    " ",          " ",         " двадцать",   " тридцать",    " сорок",
    " пятьдесят", " шестьдесят", " семьдесят", " восемьдесят", " девяносто",
};

// Expects a decoded day from 1 to 31; 0 would index before the start of a table. Day 21 has tens 2
// and units 1 and joins " двадцать" with " первое", while day 30 takes the single word at index 3
// - 2 = 1 of the round tens. The words carry leading blanks, which DateInWords trims.
std::string DayInWords(int day) {
  const int tens = day / 10;
  const int units = day % 10;
  if (tens == 1) return kOrdinalTeens[units];
  if (units == 0) return kOrdinalTens[tens - 2];
  return std::string(kCardinalTens[tens]) + kOrdinalUnits[units - 1];
}

// Zero means that no default is set, and then GetQELDefaultDate answers today's date. Setting 0
// therefore clears the default, and day zero of the calendar cannot itself be one.
TDateTime DefaultDateValue = 0;

}  // namespace

TDateTime BeginOfYear(TDateTime date) { return EncodeDate(YearOf(date), 1, 1); }

// Encoding the date anew drops the time of day. The month functions below build on this and so
// return whole days as well.
TDateTime BeginOfMonth(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return EncodeDate(year, month, 1);
}

TDateTime EndOfMonth(TDateTime date) {
  // The first of a month plus 31 days falls into the next month whatever the month's length, on
  // day 1 to 4. Subtracting that day number steps back to the last day: February 1, 2023 plus 31
  // is March 4, and minus 4 is February 28. No table of month lengths or leap year test is needed.
  const TDateTime nextMonth = BeginOfMonth(date) + 31;
  return nextMonth - DayOf(nextMonth);
}

TDateTime EndOfPrevMonth(TDateTime date) { return BeginOfMonth(date) - 1; }

TDateTime BeginOfNextMonth(TDateTime date) { return EndOfMonth(date) + 1; }

// Counts the given day as well: January 30 gives 31 - 30 + 1 = 2. DateOf removes the time first,
// so the cast works on a whole number of days.
int DaysToMonthEnd(TDateTime date) {
  return static_cast<int>(EndOfMonth(date) - DateOf(date)) + 1;
}

// Leaves out the days before the start when it lies later in the same month. From January 10 there
// are 22 days; a start on January 15 is 5 days on and leaves 17. A start on or before the date, or
// after the month's end, leaves the full count.
int DaysToMonthEndFrom(TDateTime date, TDateTime start) {
  const int days = DaysToMonthEnd(date);
  const int from = static_cast<int>(DateOf(start) - DateOf(date));
  if (from > 0 && days > from) return days - from;
  return days;
}

// Months are numbered in one unbroken sequence, so months can be added or compared by plain
// integer arithmetic across years. March 2024 is 2024 * 12 + 3 - 1 = 24290, and MonthNumberToDate
// turns it back: 24290 / 12 = 2024 with remainder 2, hence month 3.
int MonthNumber(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return year * 12 + month - 1;
}

TDateTime MonthNumberToDate(int monthNumber) {
  return EncodeDate(static_cast<Word>(monthNumber / 12), static_cast<Word>(monthNumber % 12 + 1), 1);
}

// DayOfWeek counts from Sunday as 1. Asking for the day before shifts the scale so that Monday
// gives 1 and Sunday gives 7.
int IsoDayOfWeek(TDateTime date) { return DayOfWeek(date - 1); }

// The fraction is read as minutes written in hundredths: 1.30 means one hour thirty and gives 1 +
// 0.30 / 0.6 = 1.5. HoursToHoursMinutes goes the other way. Int and Frac both keep the sign, so
// negative durations convert the same way.
double HoursMinutesToHours(double hoursMinutes) {
  return Int(hoursMinutes) + Frac(hoursMinutes) / 0.6;
}

double HoursToHoursMinutes(double hours) { return Int(hours) + Frac(hours) * 0.6; }

std::string MonthNameOf(TDateTime date) { return kMonthNames[MonthOf(date) - 1]; }

std::string MonthNameGenitive(int month) {
  if (month < 1 || month > 12) return std::string();
  return kMonthNamesGenitive[month - 1];
}

std::string GetMonthStr(TDateTime date) {
  return MonthNameOf(date) + " " + IntToStr(Integer{YearOf(date)});
}

std::string BuildDateString(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return IntToStr(Integer{day}) + " " + MonthNameGenitive(month) + " " + IntToStr(Integer{year}) +
         " г.";
}

std::string DateInWords(TDateTime date) {
  Word year, month, day;
  DecodeDate(date, year, month, day);
  return Trim(DayInWords(day)) + " " + MonthNameGenitive(month) + " " + IntToStr(Integer{year}) +
         " года";
}

std::string DateToTextDMY(TDateTime date) { return LocalFormatDateTime("dd.mm.yyyy", date); }

std::string DateToTextYMD(TDateTime date) { return FormatDateTime("yyyymmdd", date); }

namespace {

// The date a field holds: an integer field counts days.
bool FieldDate(const TField* field, TDateTime& date) {
  if (!field || field->IsNull()) return false;
  // The sign of an integer day count is dropped, so -45000 and 45000 name the same date.
  if (field->DataType() == ftInteger || field->DataType() == ftLargeint)
    date = static_cast<TDateTime>(std::llabs(field->AsLargeInt()));
  else
    date = field->AsDateTime();
  return true;
}

}  // namespace

std::string FieldDateToTextDMY(const TField* field) {
  TDateTime date = 0;
  return FieldDate(field, date) ? DateToTextDMY(date) : std::string();
}

std::string FieldDateToTextYMD(const TField* field) {
  TDateTime date = 0;
  return FieldDate(field, date) ? DateToTextYMD(date) : std::string();
}

// The default text stands in only for a missing field. A field that exists but is null still gives
// an empty text.
std::string FieldDateTextDef(const TField* field, const std::string& defaultText) {
  return field ? FieldDateToTextDMY(field) : defaultText;
}

TDateTime GetQELDefaultDate() { return DefaultDateValue != 0 ? DefaultDateValue : Date(); }

void SetQELDefaultDate(TDateTime date) { DefaultDateValue = date; }

bool IsQELDefaultDateSet() { return DefaultDateValue != 0; }

// ==== Amounts in words ==================================================================

namespace {

using TDigitWords = std::array<const char*, 10>;

// The words carry a leading blank so that they can be appended one after another; GroupInWords
// trims the ends. The gender matters only for 1 and 2, as in "одна тысяча" but "один миллион".
constexpr TDigitWords kUnitsFemale = {" ", " одна", " две", " три", " четыре",
                                      " пять", " шесть", " семь", " восемь", " девять"};
constexpr TDigitWords kUnitsMale = {" ", " один", " два", " три", " четыре",
                                    " пять", " шесть", " семь", " восемь", " девять"};
constexpr TDigitWords kUnitsNeuter = {" ", " одно", " два", " три", " четыре",
                                      " пять", " шесть", " семь", " восемь", " девять"};
constexpr TDigitWords kTeens = {" десять",      " одиннадцать", " двенадцать", " тринадцать",
                                " четырнадцать", " пятнадцать", " шестнадцать", " семнадцать",
                                " восемнадцать", " девятнадцать"};
// Index 0 and 1 are never used: ten to nineteen have words of their own.
constexpr TDigitWords kTens = {"",          "",           " двадцать",  " тридцать",
                               " сорок",    " пятьдесят", " шестьдесят", " семьдесят",
                               " восемьдесят", " девяносто"};
constexpr TDigitWords kHundreds = {"",          " сто",      " двести",   " триста",
                                   " четыреста", " пятьсот",  " шестьсот", " семьсот",
                                   " восемьсот", " девятьсот"};

const TGrammarForms kThousandForms = {" тысяча", " тысячи", " тысяч"};
const TGrammarForms kMillionForms = {" миллион", " миллиона", " миллионов"};
const TGrammarForms kMilliardForms = {" миллиард", " миллиарда", " миллиардов"};

const TDigitWords& UnitsOf(TGrammarKind gender) {
  switch (gender) {
    case gkFemale: return kUnitsFemale;
    case gkMale: return kUnitsMale;
    default: return kUnitsNeuter;
  }
}

// The form that follows a number ending in tens and units.
int FormIndex(int tens, int units) {
  // Russian has three forms after a number. Units 1 take the first (21 рубль), units 2 to 4 the
  // second (23 рубля), and the rest the third (25 рублей). A ten of 1 overrides the units, so 11
  // and 12 take the third form too.
  if (tens == 1 || units == 0 || units >= 5) return 2;
  return units == 1 ? 0 : 1;
}

// One group of three digits with its unit word. Only the last group names its
// unit when it is zero, so that an amount below one still names its currency.
std::string GroupInWords(int hundreds, int tens, int units, const TDigitWords& unitWords,
                         const TGrammarForms& forms, bool lastGroup) {
  // Ten to nineteen are one word, so tens of 1 select the teens table by the units and skip the
  // other two. With tens of 0 the empty first entry of the tens table adds nothing.
  std::string text = kHundreds[hundreds];
  if (tens == 1) {
    text += kTeens[units];
  } else {
    text += kTens[tens];
    text += unitWords[units];
  }
  text = Trim(text);
  if (hundreds + tens + units > 0) text += forms[FormIndex(tens, units)];
  else if (lastGroup) text += forms[2];
  return Trim(text);
}

// The amount in the fixed layout the words are read from: the whole part in
// characters 1…12, the kopecks in 14…15.
std::string AmountLayout(double amount) {
  std::string layout;
  // An infinity or NaN leaves the layout empty and so fails the length test below. That test also
  // rejects amounts with more than 12 whole digits, because the format then grows past 15
  // characters and the fixed positions would no longer hold.
  if (std::isfinite(amount)) layout = Format("%15.2f", {amount});
  if (layout.size() != 15)
    throw EConvertError("Сумма " + FloatToStr(amount) + " не может быть записана прописью");
  return layout;
}

}  // namespace

const TGrammarForms& RoubleForms() {
  static const TGrammarForms forms = {" рубль", " рубля", " рублей"};
  return forms;
}

// Splits the layout into milliards, millions, thousands and units and words each group separately.
// For 1234.50 the thousands group is 0, 0, 1 and gives "одна тысяча", and the last group is 2, 3,
// 4 and gives "двести тридцать четыре" with the second currency form. The thousands are always
// feminine; the gender argument affects only the last group. Negative amounts give an empty text.
std::string AmountInWords(const std::string& prefix, const std::string& suffix,
                          const TGrammarForms& forms, bool withKopecks, double amount,
                          TGrammarKind gender) {
  if (amount < 0) return std::string();
  const std::string layout = AmountLayout(amount);
  int digits[12];
  for (int i = 0; i < 12; ++i) digits[i] = layout[i] == ' ' ? 0 : layout[i] - '0';
  auto group = [&](int first, const TDigitWords& unitWords, const TGrammarForms& groupForms,
                   bool lastGroup) {
    return GroupInWords(digits[first], digits[first + 1], digits[first + 2], unitWords, groupForms,
                        lastGroup);
  };
  std::string words = Trim(group(0, kUnitsMale, kMilliardForms, false) + " " +
                           group(3, kUnitsMale, kMillionForms, false) + " " +
                           group(6, kUnitsFemale, kThousandForms, false) + " " +
                           group(9, UnitsOf(gender), forms, true)) +
                      " ";
  // The blank appended above guarantees a first character even when a zero amount has empty unit
  // forms and yields no words at all.
  words[0] = AnsiUpperChar(words[0]);
  std::string result = prefix + words + suffix;
  // The kopecks come from the same rounded layout as the words, so the two cannot disagree after
  // rounding. They stand as digits after the suffix, which is why the suffix may name them in
  // advance.
  if (withKopecks) result += layout.substr(13, 2);
  return Trim(result);
}

std::string BuildSumString(const std::string& prefix, const std::string& suffix,
                           const TGrammarForms& forms, bool withKopecks, double amount,
                           bool masculine) {
  return AmountInWords(prefix, suffix, forms, withKopecks, amount, masculine ? gkMale : gkFemale);
}

std::string BuildCurrencyString(double amount, bool shortForm) {
  if (shortForm) return BuildSumString("Руб. ", "Коп. ", TGrammarForms{}, true, amount, true);
  return BuildSumString(std::string(), std::string(), RoubleForms(), false, amount, true);
}

// Without kopecks the amount is rounded to a whole number and closed with "=". With them the
// separator becomes a dash, so 1234.5 ends in "1234-50". The separator is found by its place from
// the end, so it does not matter which character the locale uses.
std::string BuildCurrencyNumString(double amount, bool withKopecks) {
  if (!withKopecks) return Format("%12.0f", {amount}) + "=";
  std::string text = Format("%15.2f", {amount});
  // The decimal separator stands before the two kopeck digits (the 13th of
  // 15 characters).
  if (text.size() >= 3 && std::isfinite(amount)) text[text.size() - 3] = '-';
  return text;
}

namespace {

bool IsAmountField(const TField* field) {
  if (!field) return false;
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return true;
    default:
      return false;
  }
}

// A line to fill the amount in by hand.
std::string BlankAmountLine() { return std::string(174, '_'); }

}  // namespace

std::string FieldAmountInWords(const TField* field) {
  if (!IsAmountField(field)) return BlankAmountLine();
  return AmountInWords(std::string(), std::string(), TGrammarForms{}, false, field->AsFloat(), gkMale);
}

std::string FieldRoublesInWords(const TField* field) {
  if (!IsAmountField(field)) return BlankAmountLine();
  return BuildSumString(std::string(), std::string(), RoubleForms(), true, field->AsFloat(), true);
}

// ==== Texts and name lists ==============================================================

int NameListPos(const std::string& name, const std::string& list) {
  // A semicolon is added to the list so that its last name is closed like the others and only
  // whole names match. In "A;B" the name "B" gives 2, the position of the semicolon in front of
  // it, while a name found only at the head gives 1. Letter case is ignored.
  const std::string upperName = AnsiUpperCase(name);
  const std::string upperList = AnsiUpperCase(list) + ";";
  if (upperName == upperList) return 1;
  const int at = Pos(";" + upperName + ";", upperList);
  if (at > 0) return at;
  return upperList.starts_with(upperName + ";") ? 1 : 0;
}

bool CheckNameList(const std::string& name, const std::string& list) {
  return NameListPos(name, list) > 0;
}

bool CheckFieldNameList(const TField* field, const std::string& list) {
  // While the dataset is in its key entry state the answer is false for every field, whatever the
  // list holds.
  if (!field || !field->DataSet() || field->DataSet()->State() == dsSetKey) return false;
  return CheckNameList(field->FieldName(), list);
}

namespace {

std::string JoinUsed(const std::string& a, const std::string& b, bool useA, bool useB,
                     const char* separator) {
  if (useA && !a.empty()) {
    if (useB && !b.empty()) return a + separator + b;
    return a;
  }
  if (useB && !b.empty()) return b;
  return std::string();
}

}  // namespace

std::string JoinSemicolon(const std::string& a, const std::string& b, bool useA, bool useB) {
  return JoinUsed(a, b, useA, useB, ";");
}

std::string JoinComma(const std::string& a, const std::string& b, bool useA, bool useB) {
  return JoinUsed(a, b, useA, useB, ", ");
}

// Positions are one-based, and pos is moved past the separator so that the next call continues
// there. For "a;b" the first call returns "a" and leaves pos at 3, the second returns "b" and
// leaves it at 4, past the end. Only a separator of exactly one character splits; with any other
// length the rest of the text is one token.
std::string NextToken(const std::string& text, const std::string& separator, int& pos) {
  const int length = static_cast<int>(text.size());
  auto onSeparator = [&] {
    return separator.size() == 1 && pos >= 1 && pos <= length && text[pos - 1] == separator[0];
  };
  const int start = pos;
  while (pos <= length && !onSeparator()) ++pos;
  std::string part = Copy(text, start, pos - start);
  if (onSeparator()) ++pos;
  return part;
}

// Appends to the list without clearing it. Two separators in a row give an empty item, but a
// separator at the very end does not: after "a;" the position is already past the text and the
// loop stops.
void SplitToStrings(TStrings& list, const std::string& text, const std::string& separator) {
  int pos = 1;
  while (pos <= static_cast<int>(text.size())) list.Add(NextToken(text, separator, pos));
}

std::unique_ptr<TStringList> SplitString(const std::string& text, const std::string& separator) {
  auto list = std::make_unique<TStringList>();
  SplitToStrings(*list, text, separator);
  return list;
}

// The index counts from 0, whereas GetWord below counts words from 1. An index past the last item
// gives an empty text, which cannot be told from an empty item.
std::string GetListItem(const std::string& text, int index) {
  if (index < 0) return std::string();
  int pos = 1;
  for (int i = 0; pos <= static_cast<int>(text.size()); ++i) {
    std::string part = NextToken(text, ";", pos);
    if (i == index) return part;
  }
  return std::string();
}

namespace {

// What follows the first character of a separator at Pos, as the word
// routines cut it.
std::string AfterSeparator(const std::string& text, int at) { return Copy(text, at + 1, 999); }

}  // namespace

// Cuts one word off the front until n reaches 1, then returns what stands before the next
// separator. For "a;b;c" and n = 2 the rest becomes "b;c" and the answer is "b". Any n below 2
// means the first word, and asking past the last word gives an empty text.
std::string GetWord(const std::string& text, const std::string& separator, int n) {
  std::string rest = text;
  for (;;) {
    const int at = Pos(separator, rest);
    if (n < 2) return at == 0 ? rest : Copy(rest, 1, at - 1);
    if (at == 0) return std::string();
    rest = AfterSeparator(rest, at);
    --n;
  }
}

std::string TextBefore(const std::string& text, const std::string& separator) {
  const int at = Pos(separator, text);
  return at == 0 ? text : Copy(text, 1, at - 1);
}

// Text without the separator is returned whole, and text that ends with it gives an empty result.
std::string LastWord(const std::string& text, const std::string& separator) {
  std::string rest = text;
  for (int at = Pos(separator, rest); at > 0; at = Pos(separator, rest))
    rest = AfterSeparator(rest, at);
  return rest;
}

std::string DropChars(const std::string& text, int count) {
  if (count <= 0) return text;
  return Copy(text, count + 1);
}

int PosFrom(const std::string& part, const std::string& text, int start) {
  return PosEx(part, text, std::max(start, 1));
}

int LastPosOf(char c, const std::string& text) {
  const std::size_t at = text.rfind(c);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Without a dot the result is empty, unlike TextBefore, which returns the whole text when its
// separator is missing.
std::string TextBeforeLastDot(const std::string& text) {
  const int at = LastPosOf('.', text);
  return at == 0 ? std::string() : Copy(text, 1, at - 1);
}

// Shortens a full name to its first word and up to two initials: "Abc Def Ghi" becomes "Abc D.G."
// and "Abc Def" becomes "Abc D.". The remainder is trimmed at each step, so repeated blanks
// between the words do not produce a blank initial. A single word is returned unchanged.
std::string fname2name(const std::string& fullName) {
  const int blank = Pos(" ", fullName);
  if (blank == 0) return fullName;
  std::string result = Copy(fullName, 1, blank - 1);
  const std::string names = Trim(Copy(fullName, blank + 1));
  if (names.empty()) return result;
  result += " " + names.substr(0, 1) + ".";
  const int second = Pos(" ", names);
  if (second > 0) {
    const std::string patronymic = Trim(Copy(names, second + 1));
    if (!patronymic.empty()) result += patronymic.substr(0, 1) + ".";
  }
  return result;
}

// Reads the digits that end at pos and moves pos in front of them, so that the suffix parsers can
// work through a name from its end. For "Col12" with pos 5 it returns 12 and leaves pos at 3. With
// no digits there, pos stays put and the default is returned.
Integer ParseTrailingNumber(const std::string& text, int& pos, Integer defaultValue) {
  const int end = std::min(pos, static_cast<int>(text.size()));
  int start = end;
  while (start >= 1 && IsDigitChar(text[start - 1])) --start;
  const int count = end - start;
  if (count == 0) return defaultValue;
  pos -= count;
  if (start == 0) return 0;  // digits alone are a name, not a width
  Integer value = 0;
  int code = 0;
  Val(text.substr(start, count), value, code);
  return code == 0 ? value : defaultValue;
}

int ParseFontStyleSuffix(const std::string& text, int& pos) {
  int bits = 0;
  int at = std::min(pos, static_cast<int>(text.size()));
  for (; at >= 1; --at) {
    switch (UpCase(text[at - 1])) {
      case 'B': bits |= 1; continue;
      case 'I': bits |= 2; continue;
      case 'S': bits |= 4; continue;
      case 'U': bits |= 8; continue;
      default: break;
    }
    break;
  }
  pos = at >= 1 ? at : 1;
  return bits;
}

int ParseAlignSuffix(const std::string& text, int pos) {
  if (pos < 1 || pos > static_cast<int>(text.size())) return 0;
  switch (AnsiUpperChar(text[pos - 1])) {
    case 'C': return 2;
    case 'R': return 1;
    default: return 0;
  }
}

// Compares whole arguments without regard to letter case, so a switch with a value attached does
// not match. The search starts at 1 because parameter 0 is the program itself. The index is
// returned so that the caller can read the arguments after the switch, and 0 means it is absent.
int FindSwitch(const std::string& name) {
  const std::string upperName = AnsiUpperCase(name);
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = AnsiUpperCase(ParamStr(i));
    if (argument == "/" + upperName || argument == "-" + upperName) return i;
  }
  return 0;
}

namespace {

// The program's path cut back until it ends with one of the characters.
std::string ProgramPathUpTo(const char* ends) {
  // The ending character itself is kept, so ProgramDir ends with its slash and ProgramPathStem
  // with its dot, and a file name or an extension can be appended directly. If none of the
  // characters occurs, the result is empty.
  std::string path = ParamStr(0);
  const std::string_view wanted(ends);
  while (!path.empty() && wanted.find(path.back()) == std::string_view::npos) path.pop_back();
  return path;
}

}  // namespace

std::string ProgramDir() { return ProgramPathUpTo("/\\"); }

std::string ProgramPathStem() { return ProgramPathUpTo("."); }

// A file found under the name as given wins, which for a relative name means the current
// directory. Otherwise the path beside the program is returned without checking that the file
// exists.
std::string FileInProgramDir(const std::string& fileName) {
  return FileExists(fileName) ? fileName : ProgramDir() + fileName;
}

// Each name is looked up in the component found by the one before. The first missing step ends the
// search with null, and an empty path returns the root itself.
TComponent* FindComponentPath(TComponent* root, std::span<const std::string> names) {
  for (const std::string& name : names) {
    if (!root) return nullptr;
    root = root->FindComponent(name);
  }
  return root;
}

std::string StreamToText(TStream* stream) {
  if (!stream) return std::string();
  // The function takes ownership: the stream is deleted on return, also when reading throws. The
  // caller must not use or delete it afterwards.
  std::unique_ptr<TStream> owned(stream);
  std::string text(static_cast<std::size_t>(owned->Size()), '\0');
  // Only what lies after the position can be read.
  text.resize(static_cast<std::size_t>(owned->Read(text.data(), static_cast<Int64>(text.size()))));
  return text;
}

namespace {

// The character of each windows-1251 byte (the library's tables).
const std::array<char16_t, 256>& Cp1251Chars() {
  // Built once on first use by converting all 256 byte values in a single string. Indexing the
  // result by byte works because every byte of this code page becomes exactly one UTF-16 unit.
  static const std::array<char16_t, 256> chars = [] {
    std::string bytes(256, '\0');
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    const std::u16string wide = Cp1251ToUtf16(bytes);
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = wide[b];
    return table;
  }();
  return chars;
}

}  // namespace

int EscapeToWide(const std::string& bytes, std::u16string& wide) {
  const auto& chars = Cp1251Chars();
  wide.clear();
  wide.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0 and 1 become a 1 followed by the byte plus one, so the wide text contains no zero
    // character and a 1 always opens a pair. The bytes 00 41 01 become 01 01 41 01 02. The
    // returned length can therefore be up to twice the input.
    if (b <= 1) {
      wide += u'\x01';
      wide += static_cast<char16_t>(b + 1);
    } else {
      wide += chars[b];
    }
  }
  return static_cast<int>(wide.size());
}

int UnescapeFromWide(const std::u16string& wide, std::string& bytes) {
  const std::string escaped = Utf16ToCp1251(wide);
  bytes.clear();
  bytes.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // Reverses EscapeToWide: the character after a 1 is lowered by one and both are consumed
    // together. A lone 1 at the very end has no partner and is kept as it is.
    if (escaped[i] == '\x01' && i + 1 < escaped.size()) bytes += static_cast<char>(escaped[++i] - 1);
    else bytes += escaped[i];
  }
  return static_cast<int>(bytes.size());
}

void WideToShortText(const char16_t* chars, std::string& text) {
  text.clear();
  if (!chars) return;
  const auto& table = Cp1251Chars();
  // Stops at the terminating zero or after 255 characters, whichever comes first, so longer text
  // is cut.
  for (int i = 0; i < 255 && chars[i] != 0; ++i) {
    const char16_t code = chars[i];
    if (code >= 256) {
      text += '\0';
      continue;
    }
    // A code below 256 is looked up by value in the table, because its byte need not equal the
    // code. One without an entry, such as é, stays a question mark.
    char byte = '?';
    for (int b = 0; b < 256; ++b) {
      if (table[b] == code) {
        byte = static_cast<char>(b);
        break;
      }
    }
    text += byte;
  }
}

// Frees each block with std::free, so the entries must come from malloc or a relative of it. The
// list object itself is only emptied and still belongs to the caller.
void FreeListBlocks(TList* list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) std::free(list->Items(i));
  list->Clear();
}

// ==== Variants ==========================================================================

bool VarIsBlank(const Variant& v) {
  // Null, empty and an interface variant that points to nothing count as blank. Zero and an empty
  // string are values and do not.
  const TVarType full = v.VarType();
  if (full == varNull) return true;
  const TVarType type = full & varTypeMask;
  // No custom variant types are registered in this program, so none is clear.
  if (type >= 271) return false;
  if (type == varEmpty) return true;
  // An array or a reference holds something, whatever its element type.
  if ((type == varDispatch || type == varUnknown) && !(full & (varArray | varByRef)))
    return v.AsInterface() == nullptr;
  return false;
}

// An array key is blank only when every element is, so one filled part makes the whole key count.
// An array without elements never enters the loop and is blank. Only the first dimension is
// walked.
bool VarIsBlankID(const Variant& v) {
  if (!v.IsArray()) return VarIsBlank(v);
  const int low = VarArrayLowBound(v, 1);
  const int high = VarArrayHighBound(v, 1);
  for (int i = low; i <= high; ++i)
    if (!VarIsBlank(VarArrayGet(v, {i}))) return false;
  return true;
}

// Converts the blank value to the other one's type and drops the result, so the only effect is the
// error that the conversion may raise. When neither value is blank nothing is done.
void CheckBlankCast(const Variant& a, const Variant& b) {
  if (VarIsBlank(a)) (void)VarAsType(a, b.VarType());
  else if (VarIsBlank(b)) (void)VarAsType(b, a.VarType());
}

double VariantAsFloat0(const Variant& v) { return VarIsBlank(v) ? 0.0 : v.AsDouble(); }

// Tests for empty and null only, which is narrower than VarIsBlank: an interface variant holding
// nothing is still returned as the first value.
Variant VarNvl(const Variant& a, const Variant& b) {
  return a.IsEmpty() || a.IsNull() ? b : a;
}

Variant VarCoalesce(std::span<const Variant> values) {
  for (const Variant& v : values)
    if (!v.IsEmpty() && !v.IsNull()) return v;
  // When no value qualifies the last one is returned, so whether the answer is null or empty
  // depends on the final argument.
  return values.empty() ? Variant() : values.back();
}

Variant VarCoalesce(std::initializer_list<Variant> values) {
  return VarCoalesce(std::span<const Variant>(values.begin(), values.size()));
}

void ClearVariant(Variant& v) noexcept { v.Clear(); }

void ClearVariants(std::span<Variant> values) noexcept {
  for (Variant& v : values) v.Clear();
}

namespace {

TCollection* CollectionOf(const TVarRec& arg) {
  if (arg.Kind() != vtObject || !arg.VObject()) return nullptr;
  return ClassOrNil<TCollection>(arg.VObject());
}

}  // namespace

int CountArgs(std::span<const TVarRec> args) {
  int count = 0;
  for (const TVarRec& arg : args) {
    const TCollection* collection = CollectionOf(arg);
    count += collection ? collection->Count() : 1;
  }
  return count;
}

// Replaces each collection among the arguments by its items and passes the others through: a
// number and a collection of three items give 4 entries. An empty collection leaves no entry. The
// buffer refers to the items themselves, so the collections must outlive its use.
int ExpandArgs(std::span<const TVarRec> args, std::vector<TVarRec>& buffer) {
  buffer.clear();
  buffer.reserve(static_cast<std::size_t>(CountArgs(args)));
  for (const TVarRec& arg : args) {
    if (TCollection* collection = CollectionOf(arg)) {
      for (int i = 0; i < collection->Count(); ++i) buffer.emplace_back(collection->Items(i));
    } else {
      buffer.push_back(arg);
    }
  }
  return static_cast<int>(buffer.size());
}

// The reference points into the caller's own arguments and is good only as long as they are.
const TVarRec& FirstConst(std::span<const TVarRec> args) {
  if (args.empty()) throw ERangeError("Range check error");
  return args.front();
}

// ==== Title roles =======================================================================

const std::array<const char*, TtlRoleCount> TtlRoleStems = {
    "ROOT", "ROOTLINK", "DST",  "SRC",  "XDST", "XSRC", "GRP",  "YDST", "YSRC",
    "D",    "ZDST",     "ZSRC", "XGRP", "YGRP", "ZGRP", "UDST", "USRC", "VDST",
    "VSRC", "WDST",     "WSRC", "IDST", "ISRC", "JDST", "JSRC", "KDST", "KSRC",
};

const std::array<const char*, TtlRoleCount> TtlRoleCaptions = {
    "Источник", "Операция", "Дебет",    "Кредит",   "X-Дебет",  "X-Кредит", "Группа",
    "Y-Дебет",  "Y-Кредит", "Дата",     "Z-Дебет",  "Z-Кредит", "X-Группа", "Y-Группа",
    "Z-Группа", "U-Дебет",  "U-Кредит", "V-Дебет",  "V-Кредит", "W-Дебет",  "W-Кредит",
    "I-Дебет",  "I-Кредит", "J-Дебет",  "J-Кредит", "K-Дебет",  "K-Кредит",
};

// Indexed by role number, which is one more than the index in the stems and captions; entry 0
// stands for no role. DST has index 2 there, so its number is 3 and its code "_L". The tables must
// keep the same order.
const std::array<const char*, TtlRoleCount + 1> TtlRoleCodes = {
    "",   "R",  "O",  "_L", "_R", "XL", "XR", "_G", "YL", "YR", "D",  "ZL", "ZR", "XG",
    "YG", "ZG", "UL", "UR", "VL", "VR", "WL", "WR", "IL", "IR", "JL", "JR", "KL", "KR",
};

const std::array<int, TtlRoleCount> TtlRoleNumbers = [] {
  std::array<int, TtlRoleCount> numbers{};
  for (int i = 0; i < TtlRoleCount; ++i) numbers[i] = i + 1;
  return numbers;
}();

// The sign of the role number is carried by the letter case: 3 gives "_l" and -3 gives "_L".
// RoleNumberOfCode reads it back the same way, so a code must not be changed in case on its way
// between the two.
std::string RoleCodeOf(int roleNumber) {
  if (roleNumber < -TtlRoleCount || roleNumber > TtlRoleCount) return std::string();
  const int number = roleNumber < 0 ? -roleNumber : roleNumber;
  return roleNumber < 0 ? UpperCase(TtlRoleCodes[number]) : LowerCase(TtlRoleCodes[number]);
}

int RoleNumberOfCode(const std::string& code) {
  const std::string text = Trim(code);
  if (text.empty()) return 0;
  // A code in mixed case matches neither form and gives 0, the same answer as an unknown one.
  for (int number = 0; number <= TtlRoleCount; ++number) {
    if (text == UpperCase(TtlRoleCodes[number])) return -number;
    if (text == LowerCase(TtlRoleCodes[number])) return number;
  }
  return 0;
}

// ---- Drawing in cells ------------------------------------------------------------------

// The height of one line of text in the canvas's font. It depends on the
// font alone, so the text itself is not measured: measuring it would lay it
// out, which costs as much as drawing it.
Integer LineHeight(TCanvas* canvas) { return canvas->TextHeight(std::string()); }

// The horizontal codes agree with those from ParseAlignSuffix: 0 is left, 1 right, and any other
// value centres. Centring moves only the left or top edge, since the text is drawn from that
// corner. The final tests keep a cell smaller than its padding from giving an inverted rectangle.
TRect CellTextRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal, int vertical) {
  rect.Right -= CellTextPadding;
  if (horizontal == 0) {
    rect.Left += CellTextPadding;
  } else if (horizontal == 1) {
    rect.Left = rect.Right - canvas->TextWidth(text) - 1;
    rect.Right -= 1;
  } else {
    rect.Left += (rect.Right - rect.Left) / 2 - canvas->TextWidth(text) / 2;
  }
  if (vertical == 0)
    rect.Top += CellTextPadding;
  else if (vertical == 2)
    rect.Bottom -= CellTextPadding;
  else
    rect.Top += (rect.Bottom - rect.Top) / 2 - LineHeight(canvas) / 2;
  if (rect.Right < rect.Left) rect.Right = rect.Left;
  if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
  return rect;
}

// Leaves the alignment to the canvas's own text style and only insets the rectangle to suit it, so
// no text is measured. The two unnamed coordinates are ignored; the position comes from the
// rectangle.
void TextRectStyled(TCanvas* canvas, TRect rect, Integer, Integer, const std::string& text) {
  const TTextStyle& style = canvas->TextStyle();
  rect.Right -= CellTextPadding;
  if (style.Alignment == taLeftJustify)
    rect.Left += CellTextPadding;
  else if (style.Alignment == taRightJustify)
    rect.Right -= 1;
  if (style.Layout == tlTop)
    rect.Top += CellTextPadding;
  else if (style.Layout == tlBottom)
    rect.Bottom -= CellTextPadding;
  if (rect.Right < rect.Left) rect.Right = rect.Left;
  if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
  if (rect.Right > rect.Left && rect.Bottom > rect.Top) canvas->TextRect(rect, rect.Left, rect.Top, text);
}

void DrawTextInRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal, int vertical) {
  rect = CellTextRect(canvas, rect, text, horizontal, vertical);
  if (rect.Right > rect.Left && rect.Bottom > rect.Top) canvas->TextRect(rect, rect.Left, rect.Top, text);
}

// Wraps each of the caption's own lines greedily, asking the measure function about the line with
// the next word added. At one unit per character and width 10, "one two three four" gives "one
// two" and "three four", since "one two three" would need 13. Runs of blanks shrink to one. A word
// wider than the width is not split but gets a line of its own. Empty text still gives one empty
// line.
std::vector<std::string> BreakCaptionLines(const std::string& text, Integer width,
                                           const std::function<Integer(const std::string&)>& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // The caption's own line: its words, blank-separated, fill lines.
    std::string line;
    std::size_t at = start;
    while (at < end) {
      while (at < end && text[at] == ' ') ++at;
      if (at >= end) break;
      std::size_t wordEnd = text.find(' ', at);
      if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
      const std::string word = text.substr(at, wordEnd - at);
      if (line.empty()) line = word;
      else if (measure(line + ' ' + word) <= width) line += ' ' + word;
      else {
        lines.push_back(line);
        line = word;
      }
      at = wordEnd;
    }
    lines.push_back(line);
    if (end >= text.size()) break;
    // A carriage return with a line feed after it counts as one break, so the pair does not add an
    // empty line. A break at the very end does add one.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

void DrawCaptionInRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal) {
  const Integer width = rect.Right - rect.Left - 2 * CellTextPadding - 1;
  const std::vector<std::string> lines =
      BreakCaptionLines(text, width, [canvas](const std::string& line) { return canvas->TextWidth(line); });
  const Integer lineHeight = LineHeight(canvas);
  const Integer height = lineHeight * static_cast<Integer>(lines.size());
  // Centres the block of lines but never starts above the rectangle, so a caption that is too tall
  // loses its last lines rather than its first. Three lines of height 14 between 0 and 100 start
  // at (100 - 42) / 2 = 29.
  Integer top = std::max<Integer>(rect.Top, (rect.Top + rect.Bottom - height) / 2);
  for (const std::string& line : lines) {
    if (top >= rect.Bottom) break;
    DrawTextInRect(canvas, Rect(rect.Left, top, rect.Right, std::min<Integer>(top + lineHeight, rect.Bottom)), line,
                   horizontal, 1);
    top += lineHeight;
  }
}

namespace {
// One bitmap shared by everyone between AcquireWorkBitmap and ReleaseWorkBitmap. The first acquire
// creates it and the last release deletes it, so a pointer from WorkBitmap must not be kept past
// one's own release. Outside such a pair WorkBitmap returns null. A release with no user left is
// ignored and cannot make the count negative.
TBitmap* workBitmap = nullptr;
int workBitmapUsers = 0;
}  // namespace

void AcquireWorkBitmap() {
  if (workBitmapUsers++ == 0) workBitmap = new TBitmap;
}

void ReleaseWorkBitmap() {
  if (workBitmapUsers == 0) return;
  if (--workBitmapUsers == 0) {
    delete workBitmap;
    workBitmap = nullptr;
  }
}

TBitmap* WorkBitmap() noexcept { return workBitmap; }

// ---- Forms, dialogs and actions --------------------------------------------------------

bool DlgYN(const std::string& message) {
  return MessageDlg(message, mtConfirmation, mbYesNo, 0) == mrYes;
}

namespace {

// Cancelling gives an empty text. A single file comes back as the bare path, without the line
// break that the list's Text would add, and several come back one per line.
std::string RunOpenDialog(const std::string& filter, TOpenOptions options) {
  std::unique_ptr<TOpenDialog> dialog(Create<TOpenDialog>(nullptr));
  dialog->SetFilter(filter);
  dialog->SetOptions(options);
  if (!dialog->Execute()) return std::string();
  TStrings* files = dialog->Files();
  if (files->Count() == 1) return files->Strings(0);
  if (files->Count() == 0) return dialog->FileName();
  return files->Text();
}

}  // namespace

std::string SelectFile(const std::string& filter) {
  return RunOpenDialog(filter, TOpenOptions{ofHideReadOnly, ofEnableSizing});
}

std::string SelectFiles(const std::string& filter) {
  return RunOpenDialog(filter, TOpenOptions{ofAllowMultiSelect});
}

namespace {

// The caller stays frozen while a form is shown modally; the switch is on
// for the life of the process.
constexpr bool FreezeModalCaller = true;

// Gives the caller back what ShowModalForm took from it, unless the caller
// or its control went meanwhile.
void RestoreModalCaller(TCustomForm* caller, TWinControl* control, TCustomForm* shown) {
  auto* active = static_cast<TCustomForm*>(WatchedComponent(caller));
  if (!active || active == shown) return;
  // Enabling comes before the focus part, because a control cannot take the focus while its form
  // is disabled.
  active->SetEnabled(true);
  auto* focused = control ? static_cast<TWinControl*>(WatchedComponent(control)) : nullptr;
  if (!focused || GetParentForm(focused) != active || !focused->CanFocus()) return;
  if (active->Visible() && active->Enabled())
    active->FocusControl(focused);
  else
    active->SetActiveControl(focused);
}

}  // namespace

Integer ShowModalForm(TCustomForm* form) {
  if (!FreezeModalCaller) return form->ShowModal();
  // The caller and its focused control are noted and watched before the modal loop, since code
  // running inside the loop may destroy either. Afterwards the raw pointers are used only to ask
  // whether the components are still there.
  TCustomForm* caller = Screen->ActiveForm();
  WatchComponent(caller);
  TWinControl* control = nullptr;
  if (caller && caller != form) {
    control = caller->ActiveControl();
    WatchComponent(control);
    caller->SetEnabled(false);
  }
  try {
    const Integer result = form->ShowModal();
    RestoreModalCaller(caller, control, form);
    return result;
  } catch (...) {
    // The caller must be enabled again on this path as well, or an exception from the modal loop
    // would leave it frozen.
    RestoreModalCaller(caller, control, form);
    throw;
  }
}

namespace {

// Makes the form when there is none; answers whether it was made here.
bool NeedForm(TClass formClass, TCustomForm*& form) {
  if (form) return false;
  form = CheckClass<TCustomForm>(CreateComponent(formClass, Application));
  return true;
}

// Shows the form, freeing it afterwards when it was made here and `free` asks so.
// A form that something inside the loop freed is only forgotten.
Integer ShowFormOfClass(TClass formClass, TCustomForm*& form, bool freeze, bool free) {
  const bool made = NeedForm(formClass, form);
  // The form is tested for life before anything is deleted, so one freed inside the loop is not
  // freed twice. This runs after a normal return and after an exception, and the caller's variable
  // ends up null whenever the form is gone. A form that the caller passed in is never deleted
  // here.
  auto release = [&] {
    if (!IsLiveObject(form)) {
      form = nullptr;
    } else if (made && free) {
      delete form;
      form = nullptr;
    }
  };
  try {
    const Integer result = freeze ? ShowModalForm(form) : form->ShowModal();
    release();
    return result;
  } catch (...) {
    release();
    throw;
  }
}

}  // namespace

// The four variants differ in two choices: whether the calling form is frozen, and whether a form
// made here is freed after closing. Without freeing, the form stays in the caller's variable and
// the next call shows the same one again.
Integer CreateShowModal(TClass formClass, TCustomForm*& form) {
  return ShowFormOfClass(formClass, form, true, false);
}
Integer CreateShowModalFree(TClass formClass, TCustomForm*& form) {
  return ShowFormOfClass(formClass, form, true, true);
}
Integer ShowModalPlain(TClass formClass, TCustomForm*& form) {
  return ShowFormOfClass(formClass, form, false, false);
}
Integer ShowModalPlainFree(TClass formClass, TCustomForm*& form) {
  return ShowFormOfClass(formClass, form, false, true);
}

bool ActionEnabled(TBasicAction* action) {
  if (!action) return true;
  // The action is updated first so that its handler can set the current state; without that the
  // answer could be the one from an earlier moment. No action at all, or one that is not a
  // TCustomAction, counts as enabled.
  action->Update();
  auto* custom = ClassOrNil<TCustomAction>(action);
  return !custom || (custom->Enabled() && custom->Visible());
}

bool ActionVisible(TBasicAction* action) {
  if (!action) return true;
  action->Update();
  auto* custom = ClassOrNil<TCustomAction>(action);
  return !custom || custom->Visible();
}

std::intptr_t PerformMessage(TControl* control, Cardinal message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  return control->Perform(message, wParam, lParam);
}

namespace {

// A message parameter that carries a component: watched so the receiver
// can tell whether it is still alive. Bits that are no live component are
// left alone: the watch list links what it holds.
void WatchParameter(Int64 bits) {
  if (auto* component = ClassOrNil<TComponent>(BitsToObject(bits))) WatchComponent(component);
}

// Only the lowest byte of a message result carries the Boolean answer, so 0x100 counts as false.
bool LowByte(std::intptr_t result) { return (result & 0xFF) != 0; }

}  // namespace

bool PerformWatchFirst(TControl* control, Cardinal message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  // Watching has to come before sending, because the component may be destroyed while the message
  // is being handled.
  WatchParameter(static_cast<Int64>(wParam));
  return LowByte(PerformMessage(control, message, wParam, lParam));
}

bool PerformWatchSecond(TControl* control, Cardinal message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
  WatchParameter(lParam);
  return LowByte(PerformMessage(control, message, wParam, lParam));
}

bool PerformWatchBoth(TControl* control, Cardinal message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
  WatchParameter(static_cast<Int64>(wParam));
  WatchParameter(lParam);
  return LowByte(PerformMessage(control, message, wParam, lParam));
}

// Climbs from the node to its root and puts each text in front: for c under b under a, with "/",
// the path grows from "c/" to "b/c/" to "a/b/c/". The separator follows the last name too, and no
// node gives an empty path.
std::string TreeNodePath(TTreeNode* node, const std::string& separator) {
  std::string path;
  for (; node; node = node->Parent()) path = node->Text() + separator + path;
  return path;
}

void BeginComponentChange(TComponent*) {}
void EndComponentChange(TComponent*) {}

namespace {

struct TCaptionProgress {
  double sum = 0;
  double total = 0;
  bool processMessages = true;
  int spin = 0;  // the position in the cycle of the last character shown
};
TCaptionProgress captionProgress;

char NextSpinChar() {
  // The position is advanced before the character is read, so the first one ever shown is '/'. A
  // new start does not reset it, and the cycle runs on from one operation to the next.
  static constexpr char cycle[] = {'|', '/', '-', '\\'};
  captionProgress.spin = (captionProgress.spin + 1) % 4;
  return cycle[captionProgress.spin];
}

}  // namespace

// Resets the sum and must come before a series of CaptionProgressAdd calls, which would otherwise
// continue the previous run.
void CaptionProgressStart(bool processMessages, double total) {
  captionProgress.sum = 0;
  captionProgress.total = total;
  captionProgress.processMessages = processMessages;
}

void CaptionProgressText(const std::string& prefix, const std::string& suffix) {
  if (TCustomForm* main = Application->MainForm())
    main->SetCaption(prefix + Application->Title() + suffix);
  // Lets the new caption be painted during a long operation. Other pending events run here as
  // well, so handlers may be entered in the middle of the caller's work; starting with
  // processMessages false prevents that.
  if (captionProgress.processMessages) Application->ProcessMessages();
}

void CaptionProgressSpin() { CaptionProgressText(std::string(1, NextSpinChar()), std::string()); }

void CaptionProgressFraction(double fraction) {
  const char spin = NextSpinChar();
  CaptionProgressText(std::string(1, spin) + FormatFloat("0.0", fraction * 100) + "% ",
                      std::string());
}

// Adds a step and shows the share done: with a total of 200, a first step of 50 shows 25 percent.
// A total of 0 shows 0 instead of dividing by it, and a sum above the total goes past 100.
double CaptionProgressAdd(double x) {
  captionProgress.sum += x;
  CaptionProgressFraction(captionProgress.total != 0 ? captionProgress.sum / captionProgress.total
                                                      : 0);
  return captionProgress.sum;
}

}  // namespace qel
