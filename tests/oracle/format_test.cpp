// The text routines, Format and the integer syntax against the Free Pascal
// run-time: the case language is described at the top of format.pas.
#include <gtest/gtest.h>

#include <cstring>

#include "oracle/oracle.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

using Fields = std::vector<std::string>;

// The first character names the kind of the argument and the rest is its text, so "i5" is an
// integer and "s5" a string. The kind decides which Variant constructor runs, and with it the type
// Format sees.
Variant Argument(const std::string& field) {
  const std::string body = field.substr(1);
  switch (field[0]) {
    case 'i': return Variant(StrToInt(body));
    case 'l': return Variant(StrToInt64(body));
    case 'q': return Variant(static_cast<std::uint64_t>(std::stoull(body)));
    // Read as unsigned and then reinterpreted as signed, so 18446744073709551615 arrives as -1;
    // 'q' keeps the same text unsigned.
    case 'p': return Variant(static_cast<std::int64_t>(std::stoull(body)));
    case 'd': {
      double value = 0;
      int code = 0;
      Val(body, value, code);
      return Variant(value);
    }
    case 'c': return Variant(Currency::FromRaw(StrToInt64(body)));
    case 's': return Variant(body);
    case 'b': return Variant(body == "1");
    case 'e': return Variant();
    // Records a test failure but still returns an empty Variant, so the remaining cases run.
    default: ADD_FAILURE() << "unknown argument kind " << field; return Variant();
  }
}

std::string BoolText(bool b) { return b ? "true" : "false"; }

TReplaceFlags ReplaceFlags(const std::string& s) {
  TReplaceFlags flags = 0;
  if (s.find('a') != std::string::npos) flags |= rfReplaceAll;
  if (s.find('i') != std::string::npos) flags |= rfIgnoreCase;
  return flags;
}

// Fields are reached through at(), so a case with too few of them throws std::out_of_range.
// OurAnswers catches only Exception, so such a case stops the test instead of becoming an answer.
std::string Answer(const Fields& f) {
  const std::string& op = f[0];
  auto number = [&](size_t i) { return StrToInt(f.at(i)); };
  if (op == "F") {
    std::vector<Variant> args;
    for (size_t i = 2; i < f.size(); ++i) args.push_back(Argument(f[i]));
    return Format(f.at(1), args);
  }
  if (op == "I") return IntToStr(StrToInt(f.at(1)));
  if (op == "L") return IntToStr(StrToInt64(f.at(1)));
  if (op == "V") {
    // Starting from 7 instead of 0 shows in the answer whether Val stores something when the text
    // is bad.
    std::int32_t value = 7;
    int code = 0;
    Val(f.at(1), value, code);
    return IntToStr(value) + "/" + IntToStr(code);
  }
  if (op == "W") {
    std::int64_t value = 7;
    int code = 0;
    Val(f.at(1), value, code);
    return IntToStr(value) + "/" + IntToStr(code);
  }
  if (op == "D") {
    double value = 7;
    int code = 0;
    Val(f.at(1), value, code);
    // The double is shown by its bits, so the comparison does not depend on how floats are written
    // as text.
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return IntToHex(bits, 16) + "/" + IntToStr(code);
  }
  if (op == "H") return IntToHex(StrToInt64(f.at(1)), number(2));
  // Narrowing first selects the 32-bit value: 4294967295 becomes -1 here, while 'H' keeps all 64
  // bits.
  if (op == "h") return IntToHex(static_cast<std::int32_t>(StrToInt64(f.at(1))), number(2));
  if (op == "B") return BoolText(StrToBool(f.at(1)));
  if (op == "C") return IntToStr(CompareStr(f.at(1), f.at(2)));
  if (op == "T") return IntToStr(CompareText(f.at(1), f.at(2)));
  if (op == "copy") return Copy(f.at(1), number(2), number(3));
  if (op == "pos") return IntToStr(PosEx(f.at(1), f.at(2), number(3)));
  if (op == "del") {
    // Delete and Insert change their argument in place, so they work on a copy of the constant
    // field.
    std::string s = f.at(1);
    Delete(s, number(2), number(3));
    return s;
  }
  if (op == "ins") {
    std::string s = f.at(2);
    Insert(f.at(1), s, number(3));
    return s;
  }
  if (op == "trim") return Trim(f.at(1));
  if (op == "triml") return TrimLeft(f.at(1));
  if (op == "trimr") return TrimRight(f.at(1));
  if (op == "up") return UpperCase(f.at(1));
  if (op == "low") return LowerCase(f.at(1));
  if (op == "quote") return QuotedStr(f.at(1));
  if (op == "dequote") return AnsiDequotedStr(f.at(1), f.at(2).at(0));
  if (op == "replace") return StringReplace(f.at(1), f.at(2), f.at(3), ReplaceFlags(f.at(4)));
  if (op == "isdelim") return BoolText(IsDelimiter(f.at(1), f.at(2), number(3)));
  if (op == "lastdelim") return IntToStr(LastDelimiter(f.at(1), f.at(2)));
  return "?unknown case " + op;
}

// Each line is split before its fields are unescaped, so a field can hold a bar written as \x7C.
// Answers are escaped again because a raw line break in one would not match the oracle's single
// line per case.
std::vector<std::string> OurAnswers(const std::vector<std::string>& cases) {
  std::vector<std::string> answers;
  for (const auto& line : cases) {
    std::string output;
    try {
      output = Answer(oracle::SplitEscapedFields(line));
    } catch (const Exception& e) {
      output = std::string("E:") + e.ClassName() + ":" + e.Message();
    }
    answers.push_back(oracle::EscapeBytes(output));
  }
  return answers;
}

// The oracle receives the lines still escaped, just as ReadCases returned them; only our side
// unescapes them in this program.
void Compare(const std::string& casesFile) {
  const auto cases = oracle::ReadCases(casesFile);
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("format", cases), OurAnswers(cases));
}

TEST(FormatOracle, Format) { Compare("format.txt"); }
TEST(FormatOracle, FormatFloats) { Compare("format_floats.txt"); }
TEST(FormatOracle, IntegerSyntax) { Compare("intsyntax.txt"); }
TEST(FormatOracle, TextRoutines) { Compare("format_strings.txt"); }

}  // namespace
}  // namespace qel
