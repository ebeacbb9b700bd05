// Dates and times against the Free Pascal run-time: the case language is
// described at the top of dates.pas.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>

#include "oracle/oracle.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"

namespace qel {
namespace {

using Fields = std::vector<std::string>;

std::string Field(const Fields& fields, size_t index) {
  return index < fields.size() ? fields[index] : std::string();
}

// "x" and hex digits give the double's bits, so a value arrives exactly: x3FF0000000000000 is 1.0.
// Anything else is read as a decimal number.
TDateTime ValueOf(const std::string& s) {
  if (!s.empty() && s[0] == 'x') {
    const std::uint64_t bits = std::stoull(s.substr(1), nullptr, 16);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return std::stod(s);
}

// The inverse of the x form in ValueOf. The text takes 18 of the 24 bytes: x, sixteen digits and
// the terminator.
std::string HexBits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  char text[24];
  std::snprintf(text, sizeof text, "x%016" PRIX64, bits);
  return text;
}

// Messages are compared up to "is not a valid date" (or time): the wording
// after it is each library's own.
std::string MessageCore(const std::string& message) {
  static const std::string marker = " is not a valid ";
  const size_t at = message.find(marker);
  // The 4 is the length of both "date" and "time", so a message ending in "is not a valid date
  // format" is cut right after "date". A message without the marker stays whole.
  return at == std::string::npos ? message : message.substr(0, at + marker.size() + 4);
}

// Answers cases one after another with settings_ carried along: a set holds for the lines after it
// until it is set again or a reset comes.
class Interpreter {
public:
  Interpreter() { Reset(); }

  // An Exception becomes an answer with its class name and shortened message. What std::stod and
  // its kind throw is not caught here, so a malformed number in a case fails the test.
  std::string Answer(const std::string& line) {
    try {
      return oracle::EscapeBytes(Run(line));
    } catch (const Exception& e) {
      return oracle::EscapeBytes(std::string("E:") + e.ClassName() + ":" + MessageCore(e.Message()));
    }
  }

private:
  // The same values, field by field, as the oracle's ResetSettings.
  void Reset() {
    // Starting from a fresh value also clears settings not listed below.
    settings_ = TFormatSettings{};
    settings_.ThousandSeparator = ',';
    settings_.DecimalSeparator = '.';
    settings_.DateSeparator = '-';
    settings_.TimeSeparator = ':';
    settings_.ListSeparator = ',';
    settings_.ShortDateFormat = "d/m/y";
    settings_.LongDateFormat = "dd\" \"mmmm\" \"yyyy";
    settings_.TimeAMString = "AM";
    settings_.TimePMString = "PM";
    settings_.ShortTimeFormat = "hh:nn";
    settings_.LongTimeFormat = "hh:nn:ss";
    settings_.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    settings_.LongMonthNames = {"January", "February", "March",     "April",
                                "May",     "June",     "July",      "August",
                                "September", "October", "November", "December"};
    settings_.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    settings_.LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
    settings_.TwoDigitYearCenturyWindow = 50;
  }

  // The bits make the comparison exact where the text, which stops at milliseconds, would hide a
  // difference. If the value cannot be formatted the bits still stand, followed by "?".
  std::string ShowValue(TDateTime value) const {
    std::string shown = HexBits(value);
    try {
      shown += " " + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value, settings_);
    } catch (const Exception&) {
      shown += " ?";
    }
    return shown;
  }

  template <size_t N>
  static void SetList(std::array<std::string, N>& names, const std::string& text) {
    // The loop runs one past the end so that the last name is stored too. "Su,Mo" changes the
    // first two names and leaves the others; names beyond N are dropped.
    size_t start = 0, n = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == ',') {
        if (n < N) names[n] = text.substr(start, i - start);
        ++n;
        start = i + 1;
      }
    }
  }

  void Set(const std::string& name, const std::string& text) {
    // Separators take the first character of the text, or NUL when it is empty.
    const char c = text.empty() ? '\0' : text[0];
    if (name == "ShortDateFormat") settings_.ShortDateFormat = text;
    else if (name == "LongDateFormat") settings_.LongDateFormat = text;
    else if (name == "ShortTimeFormat") settings_.ShortTimeFormat = text;
    else if (name == "LongTimeFormat") settings_.LongTimeFormat = text;
    else if (name == "DateSeparator") settings_.DateSeparator = c;
    else if (name == "TimeSeparator") settings_.TimeSeparator = c;
    else if (name == "DecimalSeparator") settings_.DecimalSeparator = c;
    else if (name == "TimeAMString") settings_.TimeAMString = text;
    else if (name == "TimePMString") settings_.TimePMString = text;
    else if (name == "TwoDigitYearCenturyWindow") settings_.TwoDigitYearCenturyWindow = std::stoi(text);
    else if (name == "ShortMonthNames") SetList(settings_.ShortMonthNames, text);
    else if (name == "LongMonthNames") SetList(settings_.LongMonthNames, text);
    else if (name == "ShortDayNames") SetList(settings_.ShortDayNames, text);
    else if (name == "LongDayNames") SetList(settings_.LongDayNames, text);
    else throw Exception("unknown setting " + name);
  }

  // An absent part throws from std::stoi instead of counting as 0, so a date or time case must
  // give every part its command reads.
  static Word Num(const Fields& f, size_t index) {
    return static_cast<Word>(std::stoi(Field(f, index)));
  }

  std::string Run(const std::string& line) {
    Fields f = oracle::SplitEscapedFields(line);
    // cmd refers into f, so it must not be used after f is assigned again; the two branches that
    // do so return at once.
    const std::string& cmd = f[0];
    if (cmd == "fmt") {
      f = oracle::SplitEscapedFields(line, 3);
      return FormatDateTime(Field(f, 2), ValueOf(f[1]), settings_);
    }
    if (cmd == "reset") {
      Reset();
      return "ok";
    }
    if (cmd == "set") {
      f = oracle::SplitEscapedFields(line, 3);
      Set(f[1], Field(f, 2));
      return "ok";
    }
    if (cmd == "d2s") return DateToStr(ValueOf(f[1]), settings_);
    if (cmd == "t2s") return TimeToStr(ValueOf(f[1]), settings_);
    if (cmd == "dt2s") return DateTimeToStr(ValueOf(f[1]), settings_);
    if (cmd == "s2d") return ShowValue(StrToDate(Field(f, 1), settings_));
    if (cmd == "s2t") return ShowValue(StrToTime(Field(f, 1), settings_));
    if (cmd == "s2dt") return ShowValue(StrToDateTime(Field(f, 1), settings_));
    if (cmd == "decode") {
      // Date and time are decoded by separate calls from one value, so a rounding up to midnight
      // must show in both for the seven numbers to agree with the oracle's.
      Word y, m, d, h, n, s, z;
      const TDateTime v = ValueOf(f[1]);
      DecodeDate(v, y, m, d);
      DecodeTime(v, h, n, s, z);
      char text[64];
      std::snprintf(text, sizeof text, "%u %u %u %u %u %u %u", y, m, d, h, n, s, z);
      return text;
    }
    if (cmd == "encd") return ShowValue(EncodeDate(Num(f, 1), Num(f, 2), Num(f, 3)));
    if (cmd == "enct") return ShowValue(EncodeTime(Num(f, 1), Num(f, 2), Num(f, 3), Num(f, 4)));
    if (cmd == "encdt")
      return ShowValue(EncodeDateTime(Num(f, 1), Num(f, 2), Num(f, 3), Num(f, 4), Num(f, 5),
                                      Num(f, 6), Num(f, 7)));
    if (cmd == "dow") return std::to_string(DayOfWeek(ValueOf(f[1])));
    if (cmd == "dim") return std::to_string(DaysInMonth(ValueOf(f[1])));
    if (cmd == "doy") return std::to_string(DayOfTheYear(ValueOf(f[1])));
    if (cmd == "som") return ShowValue(StartOfTheMonth(ValueOf(f[1])));
    if (cmd == "eom") return ShowValue(EndOfTheMonth(ValueOf(f[1])));
    if (cmd == "dateof") return ShowValue(DateOf(ValueOf(f[1])));
    if (cmd == "timeof") return ShowValue(TimeOf(ValueOf(f[1])));
    if (cmd == "incm") return ShowValue(IncMonth(ValueOf(f[1]), std::stoi(f[2])));
    if (cmd == "tounix") return std::to_string(DateTimeToUnix(ValueOf(f[1])));
    if (cmd == "fromunix") return ShowValue(UnixToDateTime(std::stoll(f[1])));
    throw Exception("unknown case " + cmd);
  }

  TFormatSettings settings_;
};

// One interpreter takes the whole list, so settings made in a case file reach the lines below
// them.
std::vector<std::string> OurAnswers(const std::vector<std::string>& cases) {
  Interpreter interpreter;
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(interpreter.Answer(c));
  return answers;
}

void CompareWithOracle(const std::vector<std::string>& cases) {
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("dates", cases), OurAnswers(cases));
}

void CompareFile(const std::string& casesFile) { CompareWithOracle(oracle::ReadCases(casesFile)); }

TEST(DatesOracle, Formatting) { CompareFile("dates_format.txt"); }
TEST(DatesOracle, ReadingDates) { CompareFile("dates_read.txt"); }
TEST(DatesOracle, ReadingTimes) { CompareFile("dates_read_time.txt"); }
TEST(DatesOracle, Calendar) { CompareFile("dates_calendar.txt"); }

// Decoding rounds to whole milliseconds in one particular way; thousands of
// values near millisecond and day boundaries, on both sides of 1899-12-30,
// pin it down where a table of hand-picked cases could not.
TEST(DatesOracle, DecodingRandomValues) {
  // The fixed seed repeats the same integers everywhere; the real distributions may differ between
  // standard libraries.
  std::mt19937_64 random(20240305);
  std::vector<std::string> cases;
  for (int i = 0; i < 6000; ++i) {
    double v;
    // Less than 3,000,000 days in milliseconds, drawn on each pass even when the branch taken does
    // not use it.
    const std::int64_t ms = static_cast<std::int64_t>(random() % (86400000LL * 3000000));
    // Two of four passes aim at halves, where rounding has to choose: 86399999.5 ms lies between
    // the last millisecond of a day and midnight, so the choice also decides the date. The last
    // branch stays within two days of the base date, where the sign changes.
    switch (i % 4) {
      case 0: v = std::uniform_real_distribution<double>(-700000, 3000000)(random); break;
      case 1: v = (static_cast<double>(ms) + 0.5) / MSecsPerDay; break;  // half a millisecond
      case 2: v = -(static_cast<double>(ms) + 0.5) / MSecsPerDay; break;
      default: v = std::uniform_real_distribution<double>(-2, 2)(random); break;
    }
    cases.push_back("decode|" + HexBits(v));
    // When i is divisible by 6, i % 4 is 0 or 2, so formatting gets the wide range and the
    // negative halves; with a remainder of 1 it is 1 or 3, so tounix gets the positive halves and
    // the values near zero.
    if (i % 6 == 0) cases.push_back("fmt|" + HexBits(v) + "|c z ddd");
    // Before 1899-12-29 the oracle's Unix seconds shift the time of day; ours
    // keep the calendar moment (see the unit tests), so only later values.
    if (i % 6 == 1 && v > -1) cases.push_back("tounix|" + HexBits(v));
  }
  CompareWithOracle(cases);
}

// Encoding a time divides whole milliseconds by the day; the result must be
// the same double bit for bit, so that times read from text compare equal.
TEST(DatesOracle, EncodingRandomTimes) {
  std::mt19937_64 random(19991231);
  std::vector<std::string> cases;
  for (int i = 0; i < 3000; ++i) {
    // Each part is drawn below its limit, so the times are valid. Separate declarators fix the
    // order of the draws, which the operands of one expression would not.
    const auto h = random() % 24, n = random() % 60, s = random() % 60, z = random() % 1000;
    cases.push_back("enct|" + std::to_string(h) + "|" + std::to_string(n) + "|" +
                    std::to_string(s) + "|" + std::to_string(z));
    if (i % 3 == 0) {
      // Days stop at 28, so the date is valid in every month and year.
      const auto y = 1 + random() % 9999, m = 1 + random() % 12, d = 1 + random() % 28;
      cases.push_back("encdt|" + std::to_string(y) + "|" + std::to_string(m) + "|" +
                      std::to_string(d) + "|" + std::to_string(h) + "|" + std::to_string(n) +
                      "|" + std::to_string(s) + "|" + std::to_string(z));
    }
    if (i % 3 == 1) {
      // The remainder is made signed before the subtraction, which would otherwise wrap below
      // zero; the range reaches 300,000,000,000 seconds, about 9,500 years, to either side of
      // 1970.
      const std::int64_t seconds =
          static_cast<std::int64_t>(random() % 600000000000ULL) - 300000000000LL;
      cases.push_back("fromunix|" + std::to_string(seconds));
    }
  }
  CompareWithOracle(cases);
}

}  // namespace
}  // namespace qel
