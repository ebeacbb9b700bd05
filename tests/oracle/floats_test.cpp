// Floats, currency and the Math routines against the Free Pascal run-time:
// the case language is described at the top of floats.pas. Case files write
// values as decimal numbers in braces; both sides get the double's bits.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "oracle/oracle.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/rtlmath.h"

namespace qel {
namespace {

using Fields = std::vector<std::string>;

// The first count - 1 fields end at a '|'; the last one is the rest.
Fields SplitFields(const std::string& line, int count) {
  Fields fields;
  std::size_t start = 0;
  for (int i = 0; i + 1 < count; ++i) {
    std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) break;
    fields.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  fields.push_back(line.substr(start));
  // Fewer bars give fewer pieces, so the list is padded with empty strings; callers can then index
  // up to count - 1 without checking the size.
  fields.resize(count);
  return fields;
}

// The spec is positional: decimal separator, thousand separator, one digit for the currency
// format, two digits for the negative format, and the rest is the currency string. ".,108$" gives
// formats 1 and 8 and the string "$". A shorter spec keeps the library's values for what it leaves
// out, and the currency part is read only when all five leading characters are there.
TFormatSettings ParseSettings(const std::string& spec) {
  TFormatSettings fs = LibraryFormatSettings();
  if (spec.size() >= 1) fs.DecimalSeparator = spec[0];
  if (spec.size() >= 2) fs.ThousandSeparator = spec[1];
  if (spec.size() >= 5) {
    fs.CurrencyFormat = static_cast<unsigned char>(spec[2] - '0');
    fs.NegCurrFormat = static_cast<unsigned char>(std::stoi(spec.substr(3, 2)));
    fs.CurrencyString = spec.substr(5);
  }
  return fs;
}

// Skips the leading '#' and takes the hex digits as the bit pattern, so "#4005666666666666" is
// exactly the double nearest to 2.675. An empty field makes substr throw std::out_of_range, which
// Answer does not catch.
double ParseValue(const std::string& s) {
  std::uint64_t bits = std::stoull(s.substr(1), nullptr, 16);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Sixteen zero-padded upper-case digits, the form ParseValue reads after its '#'. Comparing these
// instead of decimal text shows a difference in the last bit or in the sign of zero.
std::string Bits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(bits));
  return buf;
}

// An empty field counts as 'C', and a letter other than G, E, F or N also falls through to
// ffCurrency.
TFloatFormat FloatFormat(const std::string& s) {
  switch (s.empty() ? 'C' : s[0]) {
    case 'G': return TFloatFormat::ffGeneral;
    case 'E': return TFloatFormat::ffExponent;
    case 'F': return TFloatFormat::ffFixed;
    case 'N': return TFloatFormat::ffNumber;
    default: return TFloatFormat::ffCurrency;
  }
}

// The field is the raw integer behind the currency value, so no decimal parsing takes part in
// building the operand.
Currency CurrencyOf(const std::string& s) { return Currency::FromRaw(std::stoll(s)); }

// Both forms of Random draw in turn after a single seeding, so the answer depends on how each
// advances the generator as well as on what it returns. Swapping the two lines would change the
// sequence.
std::string RandomSequence(std::uint32_t seed, int count) {
  SetRandSeed(seed);
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += Bits(Random()) + " ";
    out += std::to_string(Random(1000)) + " ";
  }
  return out;
}

// The value in f[1] is converted for every operation, f[2] only in the branches that use it, so
// one-operand cases may leave it out. Rounding results are compared as bits or integers, while
// logarithms, powers and roots go through FloatToStr and are compared as decimal text.
std::string MathAnswer(const std::string& op, const std::string& line) {
  Fields f = SplitFields(line, 3);
  double d = ParseValue(f[1]);
  const TFormatSettings fs = LibraryFormatSettings();
  if (op == "RT") return Bits(RoundTo(d, std::stoi(f[2])));
  if (op == "SRT") return Bits(SimpleRoundTo(d, std::stoi(f[2])));
  if (op == "RND") return std::to_string(Round(d));
  if (op == "TRC") return std::to_string(Trunc(d));
  if (op == "CEIL") return std::to_string(Ceil(d));
  if (op == "FLOOR") return std::to_string(Floor(d));
  if (op == "FRAC") return Bits(Frac(d));
  if (op == "INT") return Bits(Int(d));
  if (op == "LN") return FloatToStr(Ln(d), fs);
  if (op == "EXP") return FloatToStr(Exp(d), fs);
  if (op == "LNXP1") return FloatToStr(LnXP1(d), fs);
  if (op == "LOG10") return FloatToStr(Log10(d), fs);
  if (op == "SQRT") return FloatToStr(Sqrt(d), fs);
  if (op == "PWR") return FloatToStr(Power(d, ParseValue(f[2])), fs);
  if (op == "IPW") return FloatToStr(IntPower(d, std::stoi(f[2])), fs);
  return "unknown case";
}

// Each operation asks SplitFields for its own field count. Free text such as a pattern comes last,
// so it may itself contain bars: in "FF|.,|#4005666666666666|0|0" the pattern is "0|0".
std::string Compute(const std::string& line) {
  std::string op = line.substr(0, line.find('|'));
  if (op == "RAND") {
    Fields f = SplitFields(line, 3);
    // Reading the seed as 64 bits before narrowing accepts negative seeds as well as those above
    // 2147483647; -1 becomes 4294967295.
    return RandomSequence(static_cast<std::uint32_t>(std::stoll(f[1])), std::stoi(f[2]));
  }
  if (op == "FF") {
    Fields f = SplitFields(line, 4);
    return FormatFloat(f[3], ParseValue(f[2]), ParseSettings(f[1]));
  }
  if (op == "FS") {
    Fields f = SplitFields(line, 3);
    return FloatToStr(ParseValue(f[2]), ParseSettings(f[1]));
  }
  if (op == "FSF") {
    Fields f = SplitFields(line, 6);
    return FloatToStrF(ParseValue(f[2]), FloatFormat(f[3]), std::stoi(f[4]), std::stoi(f[5]),
                       ParseSettings(f[1]));
  }
  if (op == "SF") {
    Fields f = SplitFields(line, 3);
    return Bits(StrToFloat(f[2], ParseSettings(f[1])));
  }
  if (op == "CS") {
    Fields f = SplitFields(line, 3);
    return CurrToStr(CurrencyOf(f[2]), ParseSettings(f[1]));
  }
  if (op == "CSF") {
    Fields f = SplitFields(line, 5);
    return CurrToStrF(CurrencyOf(f[2]), FloatFormat(f[3]), std::stoi(f[4]), ParseSettings(f[1]));
  }
  if (op == "FC") {
    Fields f = SplitFields(line, 4);
    return FormatCurr(f[3], CurrencyOf(f[2]), ParseSettings(f[1]));
  }
  if (op == "SC") {
    Fields f = SplitFields(line, 3);
    return std::to_string(StrToCurr(f[2], ParseSettings(f[1])).Raw);
  }
  return MathAnswer(op, line);
}

// A run-time exception is an answer like any other, so its class and message must match the
// library's too. Exceptions of other kinds, such as those std::stoi throws on a malformed case,
// pass through and fail the test.
std::string Answer(const std::string& line) {
  try {
    return Compute(line);
  } catch (const Exception& e) {
    return std::string("E:") + e.ClassName() + ":" + e.Message();
  }
}

// "{2.675}" becomes "#4005666666666666".
std::string WithValueBits(const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t open = line.find('{', i);
    // Without an opening brace, close takes over npos, so one test covers both a missing '{' and
    // an unclosed one; the rest of the line is then copied unchanged.
    std::size_t close = open == std::string::npos ? open : line.find('}', open);
    if (close == std::string::npos) {
      out.append(line, i, std::string::npos);
      break;
    }
    out.append(line, i, open - i);
    double value = 0;
    auto res = std::from_chars(line.data() + open + 1, line.data() + close, value);
    // The parse must end exactly at the brace: "{1.5x}" stops at the x and is reported. The
    // expectation is not fatal, so the conversion goes on with whatever value holds.
    EXPECT_EQ(res.ptr, line.data() + close) << "not a number in " << line;
    out += "#" + Bits(value);
    i = close + 1;
  }
  return out;
}

void CompareCases(const std::vector<std::string>& cases) {
  std::vector<std::string> ours;
  ours.reserve(cases.size());
  for (const auto& c : cases) ours.push_back(Answer(c));
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("floats", cases), ours);
}

// Only cases from files need their braces replaced; the generated ones already carry '#' and bits
// and go straight to CompareCases.
void Compare(const std::string& casesFile) {
  std::vector<std::string> cases;
  for (const auto& line : oracle::ReadCases(casesFile)) cases.push_back(WithValueBits(line));
  CompareCases(cases);
}

TEST(FloatsOracle, FormatFloat) { Compare("floats_format.txt"); }
TEST(FloatsOracle, FloatToStrAndFloatToStrF) { Compare("floats_tostr.txt"); }
TEST(FloatsOracle, StrToFloatAndStrToCurr) { Compare("floats_read.txt"); }
TEST(FloatsOracle, CurrencyToText) { Compare("floats_currency.txt"); }
TEST(FloatsOracle, MathRoutines) { Compare("floats_math.txt"); }

// Patterns put together from the pieces reports use, over amounts, sums,
// tiny and large values, in the library's and the program's settings.
TEST(FloatsOracle, GeneratedPatternsAndValues) {
  // The fixed seed repeats the same stream of numbers on every run, so a failing case can be
  // reproduced.
  std::mt19937 random(20240521);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Repeated entries are weights: '0' is three of the fourteen pieces and '#' two. The pick(14)
  // below must follow the length of this list.
  const char* pieces[] = {"0", "0", "0", "#", "#", ".", ",", "\"ab\"", " ", "руб", "-", "(", ")", "%"};
  const char* exponents[] = {"E+0", "E-00", "e+000"};
  auto section = [&] {
    std::string s;
    // Zero to seven pieces, so an empty section is possible.
    for (int n = pick(8); n > 0; --n) s += pieces[pick(14)];
    if (pick(8) == 0) s += exponents[pick(3)];
    return s;
  };
  auto value = [&] {
    switch (pick(5)) {
      // The draw covers 0 to 4294967295, which gives -21474836.48 to 21474836.47 in steps of a
      // hundredth.
      case 0: return (static_cast<double>(random()) - 2147483648.0) / 100.0;  // amounts
      case 1: return (static_cast<double>(random()) - 2147483648.0) / 1e9;
      // The power of two runs from -80 to 39, so values reach from tiny fractions to nearly 2 to
      // the 71st.
      case 2: return std::ldexp(static_cast<double>(random()), pick(120) - 80);
      case 3: return static_cast<double>(pick(2001) - 1000) / 1000;
      default: {
        double sum = 0;
        // Adding five amounts of up to 1000.00 either way leaves the small binary errors of real
        // sums in the value.
        for (int n = 0; n < 5; ++n) sum += static_cast<double>(pick(200001) - 100000) / 100;
        return sum;
      }
    }
  };
  const char* settings[] = {".,", ". ", ", ", ",."};
  std::vector<std::string> cases;
  for (int i = 0; i < 3000; ++i) {
    std::string format = section();
    // Up to two more sections, so a pattern has one to three parts separated by ';'.
    for (int n = pick(3); n > 0; --n) format += ";" + section();
    cases.push_back(std::string("FF|") + settings[pick(4)] + "|#" + Bits(value()) + "|" + format);
  }
  CompareCases(cases);
}

// Decimal texts of every length and exponent read back to the same double.
TEST(FloatsOracle, GeneratedNumberTexts) {
  std::mt19937_64 random(77);
  std::vector<std::string> cases;
  for (int i = 0; i < 3000; ++i) {
    // The shift of 0 to 59 leaves 64 down to 5 random bits, so the texts have from one to twenty
    // digits.
    std::string digits = std::to_string(random() >> (random() % 60));
    std::string text = digits.substr(0, 1) + "." + digits.substr(1);
    // Exponents run from -330 to 309, past both ends of the double range, so overflow and
    // underflow are tried as well.
    text += "e" + std::to_string(static_cast<int>(random() % 640) - 330);
    cases.push_back("SF|.,|" + text);
    // The point goes in the middle: "12345" becomes "12.345", and a single digit "7" becomes ".7"
    // with nothing before the point.
    cases.push_back("SC|.,|" + digits.substr(0, digits.size() / 2) + "." +
                    digits.substr(digits.size() / 2));
  }
  CompareCases(cases);
}

}  // namespace
}  // namespace qel
