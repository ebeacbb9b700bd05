/*
 * Converts between text, raw record bytes and typed values: literals and typed parameters into
 * Variants, date texts into dates, bytes into numbers, and floats and durations into text. Text
 * conversion picks its parser by the basic kind that BasicFieldTypes gives for a field type. The
 * float texts share a small memory kept for each thread, which one function reads and fills,
 * another only reads and a third only fills. The binary readers count positions from 1 and go
 * through one bounds check, which raises ERangeError when a field leaves the record.
 */
#include "report/engine/qelLirn_Values.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/inplace.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

namespace {

// Each type starts as ftString and the groups below override that, so a type not named here is
// handled as text.
constexpr std::array<TFieldType, FieldTypeCount> MakeBasicFieldTypes() {
  std::array<TFieldType, FieldTypeCount> basic{};
  for (auto& kind : basic) kind = ftString;
  for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint}) basic[t] = ftInteger;
  basic[ftBoolean] = ftBoolean;
  for (TFieldType t : {ftFloat, ftCurrency, ftBCD, ftFMTBcd}) basic[t] = ftFloat;
  for (TFieldType t : {ftDate, ftTime, ftDateTime, ftTimeStamp}) basic[t] = ftDateTime;
  basic[ftVariant] = ftVariant;
  return basic;
}

// A lone apostrophe is both the first and the last character, so it counts as quoted, and Unquoted
// turns it into an empty text.
bool QuotedBothEnds(const std::string& s) { return !s.empty() && s.front() == '\'' && s.back() == '\''; }

// The text between the first and the last character (empty for one character).
std::string Unquoted(const std::string& s) { return s.size() < 2 ? std::string() : s.substr(1, s.size() - 2); }

// Works on a copy of the defaults, so the shared settings keep their own separators.
TFormatSettings DotSettings() {
  TFormatSettings settings = DefaultFormatSettings();
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = ',';
  return settings;
}

// Checks that bytes pos..pos+count-1 lie inside the buffer.
void CheckField(const std::string& buffer, std::int64_t pos, std::int64_t count) {
  if (pos < 1 || count < 0 || pos + count - 1 > static_cast<std::int64_t>(buffer.size()))
    throw ERangeError("Поле данных за пределами записи: позиция " + std::to_string(pos) +
                      ", длина " + std::to_string(count) + ", запись " +
                      std::to_string(buffer.size()));
}

// Goes from the last byte to the first, shifting the earlier ones up, so the byte at pos ends
// lowest whatever the machine's own order: bytes 01 02 give 0x0201 = 513. count may be 8 at most,
// or the high bytes are shifted out of the result.
std::uint64_t ReadLE(const std::string& buffer, std::int32_t pos, int count) {
  CheckField(buffer, pos, count);
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(buffer[static_cast<size_t>(pos - 1 + i)]);
  return value;
}

// Decimal digits of a date part; a part too long for any date reads as 99999.
int DatePart(const std::string& digits) {
  int value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Stops long before the int could overflow. 99999 is above the highest year, month and day, so
    // ParseDateText refuses it in its range check.
    if (value > 99999) return 99999;
  }
  return value;
}

// strchr also finds the zero that ends its string, so a zero character has to be excluded
// separately.
bool IsDateSeparator(char c) { return std::strchr(" *+,-./\\", c) != nullptr && c != '\0'; }

}  // namespace

const std::array<TFieldType, FieldTypeCount> BasicFieldTypes = MakeBasicFieldTypes();

const std::array<const char*, 7> LongDayNames = {"воскресенье", "понедельник", "вторник", "среда",
                                                 "четверг",     "пятница",     "суббота"};
const std::array<const char*, 7> ShortDayNames = {"вс", "пн", "вт", "ср", "чт", "пт", "сб"};

// Built on the first call and shared by later ones; the reference stays good until the program
// ends.
const TFormatSettings& LirnDateTimeSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.ThousandSeparator = '\0';
    s.DecimalSeparator = '\0';
    s.CurrencyDecimals = 0;
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ListSeparator = '\0';
    s.CurrencyString.clear();
    s.ShortDateFormat = "yyyy/mm/dd hh:nn:ss";
    s.LongDateFormat = "yyyy/mm/dd hh:nn:ss";
    s.TimeAMString.clear();
    s.TimePMString.clear();
    s.ShortTimeFormat.clear();
    s.LongTimeFormat.clear();
    s.ShortMonthNames.fill(std::string());
    s.LongMonthNames.fill(std::string());
    s.ShortDayNames.fill(std::string());
    s.LongDayNames.fill(std::string());
    s.TwoDigitYearCenturyWindow = 0;
    return s;
  }();
  return settings;
}

// ---- Literals and typed texts ------------------------------------------------

Variant LiteralToVariant(const std::string& text) {
  // The order of the tests decides the type: an apostrophe is looked for before a point, so '1.5'
  // in quotes is text and 1.5 a float. What fits no test comes back as given, blanks included.
  const std::string t = Trim(text);
  const std::string u = UpperStr(t);
  if (u == "NULL") return Variant::Null();
  if (u == "TRUE") return Variant(true);
  if (u == "FALSE") return Variant(false);
  if (StartsWithUpper("DATE:", u)) {
    // Skips the five characters of the prefix. When the rest is no date, the whole text with its
    // prefix becomes the value.
    TDateTime date = 0;
    if (TryStrToDate(t.substr(5), date)) return Variant::FromDate(date);
    return Variant(text);
  }
  // The quotes come off only when they enclose the trimmed text; an apostrophe elsewhere, as in
  // ab'c, leaves the text untouched.
  if (text.find('\'') != std::string::npos) return Variant(QuotedBothEnds(t) ? Unquoted(t) : text);
  if (text.find('.') != std::string::npos) return Variant(StrToFloatDot(t));
  std::int32_t number = 0;
  if (TryStrToInt(t, number)) return Variant(number);
  return Variant(text);
}

// The upper-cased copy serves for recognising NULL and for parsing, while strings are taken from
// the original so that their case survives. Empty text is Null for numbers, booleans and dates,
// but an empty string for the text kinds. An unknown field type raises before value is changed.
void StrToVariantOfType(Variant& value, const std::string& text, TFieldType fieldType, bool trim) {
  if (fieldType < 0 || fieldType >= FieldTypeCount)
    throw EArgumentException("StrToVariantOfType: unknown field type " + std::to_string(static_cast<int>(fieldType)));
  std::string u = UpperStr(text);
  if (trim) TrimInPlace(u);
  if (u == "NULL") {
    value = Variant::Null();
    return;
  }
  switch (BasicFieldTypes[fieldType]) {
    case ftInteger:
      value = u.empty() ? Variant::Null() : Variant(StrToInt(u));
      return;
    case ftBoolean:
      // Only TRUE in any case gives true; other words and digits, 1 among them, give false.
      value = u.empty() ? Variant::Null() : Variant(u == "TRUE");
      return;
    case ftFloat:
      value = u.empty() ? Variant::Null() : Variant(StrToFloatDot(u));
      return;
    case ftDateTime: {
      if (u.empty()) {
        value = Variant::Null();
        return;
      }
      TDateTime date = 0;
      // An unreadable date is stored as day 0, not as Null; the assignment also discards whatever
      // the failed attempt left in date.
      if (!TryStrToDateTime(u, date)) date = 0;
      value = Variant::FromDate(date);
      return;
    }
    default:
      // Covers ftVariant as well as the strings. Quotes are removed only together with trimming;
      // without trim they stay part of the value.
      if (!trim) {
        value = Variant(text);
        return;
      }
      const std::string trimmed = Trim(text);
      value = Variant(QuotedBothEnds(trimmed) ? Unquoted(trimmed) : trimmed);
      return;
  }
}

// A known lower-case letter and a colon at the very start override fieldType: i:5 is the integer 5
// even for a string field. The prefix is looked for before any trimming, so a blank in front of it
// hides it. An unlisted letter leaves the whole text, prefix included, to fieldType.
void PrefixedStrToVariant(Variant& value, const std::string& text, TFieldType fieldType, bool trim) {
  if (text.size() > 1 && text[1] == ':') {
    static constexpr struct {
      char letter;
      TFieldType type;
    } Prefixes[] = {{'b', ftBoolean}, {'d', ftDateTime}, {'f', ftFloat}, {'i', ftInteger}, {'s', ftString}};
    for (const auto& prefix : Prefixes) {
      if (text[0] == prefix.letter) {
        StrToVariantOfType(value, text.substr(2), prefix.type, trim);
        return;
      }
    }
  }
  StrToVariantOfType(value, text, fieldType, trim);
}

std::string VariantToStr(const Variant& value) {
  if (value.IsEmpty() || value.IsNull()) return std::string();
  return value.AsString();
}

// At most maxCount values are cut and the text after them is dropped. The loop ends on the
// cutter's answer, not on an empty rest, so an empty text still gives one value when maxCount is
// positive.
std::int32_t SplitToVariants(const std::string& text, std::vector<Variant>& values,
                             std::int32_t maxCount, char sep) {
  values.clear();
  std::string rest = text;
  bool more = true;
  while (more && static_cast<std::int32_t>(values.size()) < maxCount) {
    std::string item;
    more = CutEscapedToken(item, rest, sep);
    values.push_back(LiteralToVariant(item));
  }
  return static_cast<std::int32_t>(values.size());
}

bool ParseIntRange(const std::string& text, std::int32_t& first, std::int32_t& last) {
  // A part that is no number leaves INT32_MIN in its end, so the caller can see which of the two
  // failed.
  const auto read = [](const std::string& part, std::int32_t& number) {
    if (TryStrToInt(Trim(part), number)) return true;
    number = INT32_MIN;
    return false;
  };
  // The first dash separates the ends: 3-7 gives 3 and 7, and 5 alone gives 5 and 5. A leading
  // minus is taken for that dash too, so -5 has an empty first end and is refused.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    const bool ok = read(text, first);
    last = first;
    return ok;
  }
  // Both ends are read before the results are combined, so last is set even when first fails.
  const bool firstOk = read(text.substr(0, dash), first);
  const bool lastOk = read(text.substr(dash + 1), last);
  return firstOk && lastOk;
}

// ---- Floats with a decimal point ----------------------------------------------

double StrToFloatDot(const std::string& text) { return StrToFloat(Trim(text), DotSettings()); }

namespace {

// One float with its text, matched by bits and not by value, so 0.0 and -0.0 stay apart and a NaN
// can be found again. Separator 0 marks an unused entry; without that test a fresh entry, whose
// Bits are 0, would answer for 0.0 with an empty text.
struct TRememberedFloat {
  std::uint64_t Bits = 0;
  char Separator = 0;  // none yet
  std::string Text;
};

// A ring of four entries: Next runs from 0 to 3 and back to 0, so the fifth new text replaces the
// first. Finding a text does not move Next.
struct TFloatTextMemory {
  static constexpr size_t kRemembered = 4;
  std::array<TRememberedFloat, kRemembered> Entries;
  size_t Next = 0;
};

// The thread's memory is reached through a plain pointer, found in one
// look-up (a call into the loader, as the library is shared): the memory
// itself, having texts to free, would be looked up a second time for its
// first-use flag on every call.
thread_local TFloatTextMemory* floatTextMemory = nullptr;

// Frees the thread's memory when the thread ends.
struct TFloatTextMemoryOwner {
  std::unique_ptr<TFloatTextMemory> Memory;
  // The body runs before Memory is freed, so the pointer does not outlive what it points to.
  ~TFloatTextMemoryOwner() { floatTextMemory = nullptr; }
};

// Reached when the thread has no memory yet. Using owner here is what arranges its destructor for
// the end of the thread, and staying out of line keeps its first-use check away from the usual
// path.
[[gnu::noinline]] TFloatTextMemory& MakeFloatTextMemoryOfThread() {
  thread_local TFloatTextMemoryOwner owner;
  owner.Memory = std::make_unique<TFloatTextMemory>();
  floatTextMemory = owner.Memory.get();
  return *owner.Memory;
}

TFloatTextMemory& FloatTextMemoryOfThread() {
  TFloatTextMemory* const memory = floatTextMemory;
  return memory ? *memory : MakeFloatTextMemoryOfThread();
}

std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The entry a new text goes to: the oldest.
TRememberedFloat& NextEntry(TFloatTextMemory& memory) {
  TRememberedFloat& entry = memory.Entries[memory.Next];
  memory.Next = (memory.Next + 1) % TFloatTextMemory::kRemembered;
  return entry;
}

}  // namespace

// The result refers to an entry of this thread's memory, and the next new text may overwrite it,
// so a caller that keeps it must copy it. The separator is part of the key: after the default one
// changes, texts made with the old one no longer match.
const std::string& GeneralFloatText(double value) {
  TFloatTextMemory& mine = FloatTextMemoryOfThread();
  const std::uint64_t bits = BitsOf(value);
  // The general format reads nothing of the settings but the separator.
  const TFormatSettings& settings = DefaultFormatSettings();
  const char separator = settings.DecimalSeparator;
  for (const TRememberedFloat& entry : mine.Entries)
    if (entry.Bits == bits && entry.Separator == separator && separator != 0) return entry.Text;
  TRememberedFloat& entry = NextEntry(mine);
  FloatToStrInto(entry.Text, value, settings);
  entry.Bits = bits;
  entry.Separator = separator;
  return entry.Text;
}

// Answers from memory alone and formats nothing. 0 means that this thread does not remember the
// pair, not that the text is wrong for the value.
char RememberedGeneralFloatSeparator(double value, std::string_view text) {
  const std::uint64_t bits = BitsOf(value);
  for (const TRememberedFloat& entry : FloatTextMemoryOfThread().Entries)
    if (entry.Bits == bits && entry.Separator != 0 && entry.Text == text) return entry.Separator;
  return 0;
}

// The caller vouches that text is the general format of value with this separator, since
// GeneralFloatText later returns it unchecked. Nothing is searched first, so remembering the same
// pair twice uses up two of the four entries.
void RememberGeneralFloatText(double value, char separator, std::string_view text) {
  if (separator == 0) return;
  TRememberedFloat& entry = NextEntry(FloatTextMemoryOfThread());
  AssignInPlace(entry.Text, text);
  entry.Bits = BitsOf(value);
  entry.Separator = separator;
}

std::string FloatToStrDot(double value) { return FloatToStr(value, DotSettings()); }

void AddFloatDot(std::string& text, double value) { text += FloatToStrDot(value); }

// ---- Dates and durations -------------------------------------------------------

bool ParseDateText(const std::string& text, bool withDay, TDateTime& date, TDateTime defaultDate) {
  // Separators become points first, so 1/2/2024 and 1-2-2024 are read alike. date is written only
  // on success.
  std::string s = Trim(text);
  for (char& c : s) {
    if (IsDateSeparator(c))
      c = '.';
    else if (c < '0' || c > '9')
      return false;
  }
  // One point at the end is accepted and dropped, so 12. is read like 12; a leading point or two
  // at the end are refused.
  if (s.empty() || s.front() == '.') return false;
  if (s.size() >= 2 && s[s.size() - 1] == '.' && s[s.size() - 2] == '.') return false;
  if (s.back() == '.') s.pop_back();

  // Missing is kept apart from a typed 0: a missing month takes the default, while month 0 fails
  // the range check.
  int day = -1, month = -1, year = -1;  // -1: not typed
  if (s.find('.') != std::string::npos) {
    std::vector<std::string> parts;
    int pos = 1;
    std::string part;
    bool more = true;
    while (more) {
      more = NextItem(part, s, pos, '.');
      parts.push_back(part);
    }
    if (parts.size() > 3) return false;
    // Two parts depend on withDay: 05.24 is May 2024 without it, but day 5 of month 24 with it,
    // which is refused below.
    if (parts.size() == 3) {
      day = DatePart(parts[0]);
      month = DatePart(parts[1]);
      year = DatePart(parts[2]);
    } else if (withDay) {
      day = DatePart(parts[0]);
      month = DatePart(parts[1]);
    } else {
      month = DatePart(parts[0]);
      year = DatePart(parts[1]);
    }
  } else {
    const auto digits = [&s](size_t from, size_t count) { return DatePart(s.substr(from, count)); };
    // Without separators the length decides the cut. 0512 is 5 December of the default year with
    // withDay and May 2012 without it; 052024 without it is May 2024.
    switch (s.size()) {
      case 1:
      case 2:
        (withDay ? day : month) = digits(0, 2);
        break;
      case 4:
        if (withDay) {
          day = digits(0, 2);
          month = digits(2, 2);
        } else {
          month = digits(0, 2);
          year = digits(2, 2);
        }
        break;
      case 6:
        if (withDay) {
          day = digits(0, 2);
          month = digits(2, 2);
          year = digits(4, 2);
        } else {
          month = digits(0, 2);
          year = digits(2, 4);
        }
        break;
      // Eight digits are day, month and year in both modes; without withDay the day is replaced
      // below.
      case 8:
        day = digits(0, 2);
        month = digits(2, 2);
        year = digits(4, 4);
        break;
      default:
        return false;
    }
  }

  Word defaultYear = 0, defaultMonth = 0, defaultDay = 0;
  DecodeDate(defaultDate, defaultYear, defaultMonth, defaultDay);
  if (year < 0) year = defaultYear;
  // Short years belong to the 2000s with no sliding window: 24 gives 2024 and 99 gives 2099.
  if (year < 100) year += 2000;
  if (month < 0) month = defaultMonth;
  // Without withDay a typed day is dropped unchecked: 15.03.2024 gives 1 March 2024.
  if (!withDay || day < 0) day = 1;

  // The order matters: year and month are proved in range before they are narrowed to Word and
  // passed to DaysInAMonth.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(static_cast<Word>(year), static_cast<Word>(month)))
    return false;
  date = EncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day));
  return true;
}

std::string DayOfWeekName(bool full, TDateTime date) {
  const int index = DayOfWeek(date) - 1;  // Sunday first
  return full ? LongDayNames[static_cast<size_t>(index)] : ShortDayNames[static_cast<size_t>(index)];
}

// Takes the largest unit first and passes the remainder on. Units with a zero count are left out:
// 3605000 gives 1 hour and 5 seconds, with no minutes. Less than a second is dropped, so 999 gives
// an empty text; a negative duration gives negative counts.
std::string DurationToStr(std::int32_t milliseconds) {
  struct Unit {
    std::int32_t ms;
    const char* word;
  };
  static constexpr Unit Units[] = {{86400000, " дн"}, {3600000, " ч"}, {60000, " мин"}, {1000, " сек"}};
  std::string result;
  std::int32_t rest = milliseconds;
  for (const Unit& unit : Units) {
    const std::int32_t count = rest / unit.ms;
    rest %= unit.ms;
    if (count != 0) AddWord(result, std::to_string(count) + unit.word);
  }
  return result;
}

// ---- Binary fields -------------------------------------------------------------

std::int32_t ReadInt32At(const std::string& buffer, std::int32_t pos) {
  // The cast through the unsigned type keeps the sign bit in place: four bytes FF give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLE(buffer, pos, 4)));
}

// Both positions are inclusive, and a reversed range gives 0 without a bounds check. Of a longer
// field only the first four bytes, the lowest, are read. The length is computed in 64 bits so that
// the subtraction cannot overflow.
std::uint32_t ReadUIntLE(const std::string& buffer, std::int32_t from, std::int32_t to) {
  if (to < from) return 0;
  const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(to) - from + 1, 4);
  return static_cast<std::uint32_t>(ReadLE(buffer, from, static_cast<int>(count)));
}

double ReadFloat8At(const std::string& buffer, std::int32_t pos) {
  const std::uint64_t bits = ReadLE(buffer, pos, 8);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TDateTime ReadFloat8DateAt(const std::string& buffer, std::int32_t pos, double base) {
  return ReadFloat8At(buffer, pos) + base;
}

// Two 32-bit numbers in a row: whole days, then ticks within the day. All eight bytes are checked
// first, so an error names the whole field and not just one half.
TDateTime ReadDaysSecs300At(const std::string& buffer, std::int32_t pos, double base) {
  CheckField(buffer, pos, 8);
  const std::int32_t days = ReadInt32At(buffer, pos);
  const std::int32_t ticks = ReadInt32At(buffer, pos + 4);
  // A day has 300 * 86400 = 25920000 ticks, so 12960000 of them add 0.5, which is noon.
  return base + days + ticks / 25920000.0;  // 300 ticks a second
}

bool ReadBoolAt(const std::string& buffer, std::int32_t pos) { return ReadLE(buffer, pos, 1) != 0; }

// An odd last byte is ignored: positions 1 to 5 hold two units. The bounds are checked before the
// reserve, so a wrong length raises an error instead of asking for memory.
std::string UnicodeBytesToStr(const std::string& buffer, std::int32_t from, std::int32_t to) {
  if (to < from) return std::string();
  const std::int64_t units = (static_cast<std::int64_t>(to) - from + 1) / 2;
  CheckField(buffer, from, units * 2);
  std::u16string wide;
  wide.reserve(static_cast<size_t>(units));
  for (std::int64_t i = 0; i < units; ++i)
    wide.push_back(static_cast<char16_t>(ReadLE(buffer, static_cast<std::int32_t>(from + 2 * i), 2)));
  return Utf16ToCp1251(wide);
}

}  // namespace qel
