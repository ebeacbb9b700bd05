// Variant conversions, casts, operators and comparisons against the library's
// own (tests/oracle/variantrtl.pas, which documents the notation of the cases).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "oracle/oracle.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"

namespace qel {
namespace {

// Splits a case line at blanks, except inside single quotes, which may open in the middle of a
// token: "s:'a b' + i:2" gives "s:'a b'", "+" and "i:2". Bytes are compared as unsigned, since
// windows-1251 letters from 0x80 up would be negative as signed char and pass for blanks.
std::vector<std::string> Tokenize(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && static_cast<unsigned char>(line[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string token;
    while (i < n && static_cast<unsigned char>(line[i]) > ' ') {
      if (line[i] == '\'') {
        token += line[i++];
        while (i < n) {
          if (line[i] == '\'') {
            if (i + 1 < n && line[i + 1] == '\'') {
              // A doubled quote stays doubled in the token, because Unquote and ParseArray still
              // have to tell it from a closing quote.
              token += "''";
              i += 2;
              continue;
            }
            // Leaves i on the closing quote, which the append after the quoted part then takes
            // into the token.
            break;
          }
          token += line[i++];
        }
        if (i >= n) throw std::runtime_error("unclosed quote");
      }
      token += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Drops the outer quotes and halves the doubled ones inside: after a quote is copied, its twin is
// skipped, so 'it''s' becomes it's.
std::string Unquote(const std::string& s) {
  if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') throw std::runtime_error("quote: " + s);
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'') ++i;
  }
  return out;
}

std::u16string WideLiteral(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\\' && i + 5 < s.size() + 0 && s[i + 1] == 'u') {
      out += static_cast<char16_t>(std::stoi(s.substr(i + 2, 4), nullptr, 16));
      i += 6;
    } else {
      // The search starts one past i, so a backslash that begins no escape is taken as ordinary
      // text and the loop still moves on.
      size_t j = s.find('\\', i + 1);
      if (j == std::string::npos) j = s.size();
      out += Cp1251ToUtf16(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// Encodes UTF-16 as UTF-8 so that wide results can stand in an answer line, including characters
// that windows-1251 lacks.
std::string ToUtf8(const std::u16string& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    // Joins a high surrogate with the unit after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A high surrogate at the very end has no partner and goes out as a three-byte
    // sequence.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For U+0416 the upper bits give 0xC0 | 0x10 = D0 and the lower six give 0x80 | 0x16 = 96.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The sign of a NaN matters here because DoubleBits shows every bit of a result.
double ReadNumber(const std::string& s) {
  // The library's NaN constant has the sign bit set.
  if (s == "nan") return -std::numeric_limits<double>::quiet_NaN();
  if (s == "inf") return std::numeric_limits<double>::infinity();
  if (s == "-inf") return -std::numeric_limits<double>::infinity();
  return std::strtod(s.c_str(), nullptr);  // stod refuses subnormals
}

// Declared ahead because ParseArray and ParseValue call each other.
Variant ParseValue(const std::string& token);

// Splits at commas outside quotes; a doubled quote flips the flag twice and so changes nothing.
// Every comma belongs to the outermost array, so an array inside another can hold at most one
// item.
Variant ParseArray(const std::string& body) {
  std::vector<Variant> items;
  std::string current;
  bool quoted = false;
  for (char c : body) {
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(ParseValue(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // An empty body gives an array without items, and a trailing comma adds none.
  if (!current.empty()) items.push_back(ParseValue(current));
  return VarArrayOf(items);
}

// Reads "kind:literal", where the kind picks the Variant type to build. Only the first colon
// separates, so a literal may hold colons itself, as strings and the items of an array do.
Variant ParseValue(const std::string& token) {
  if (token == "empty") return Variant();
  if (token == "null") return Variant::Null();
  size_t colon = token.find(':');
  if (colon == std::string::npos) throw std::runtime_error("value: " + token);
  std::string kind = token.substr(0, colon);
  std::string lit = token.substr(colon + 1);
  // The integer kinds up to 32 bits are read as 64-bit and then narrowed, so a literal out of
  // range wraps instead of failing: "b:300" becomes the byte 44.
  if (kind == "i") return Variant(static_cast<std::int32_t>(std::stoll(lit)));
  if (kind == "si") return Variant::FromSmallint(static_cast<std::int16_t>(std::stoll(lit)));
  if (kind == "sh") return Variant::FromShortInt(static_cast<std::int8_t>(std::stoll(lit)));
  if (kind == "b") return Variant::FromByte(static_cast<std::uint8_t>(std::stoll(lit)));
  if (kind == "w") return Variant::FromWord(static_cast<std::uint16_t>(std::stoll(lit)));
  if (kind == "lw") return Variant::FromLongWord(static_cast<std::uint32_t>(std::stoll(lit)));
  if (kind == "i64") return Variant(static_cast<std::int64_t>(std::stoll(lit)));
  // Values above the Int64 maximum would make stoll throw, hence stoull.
  if (kind == "q") return Variant(static_cast<std::uint64_t>(std::stoull(lit)));
  if (kind == "sg") return Variant::FromSingle(static_cast<float>(ReadNumber(lit)));
  if (kind == "d") return Variant(ReadNumber(lit));
  if (kind == "dt") return Variant::FromDate(ReadNumber(lit));
  if (kind == "bool") return Variant(lit == "true");
  if (kind == "err") return Variant::FromError(static_cast<std::int32_t>(std::stoll(lit)));
  if (kind == "c") {
    Currency c;
    if (!Currency::TryParse(lit, c)) throw std::runtime_error("currency: " + lit);
    return Variant(c);
  }
  if (kind == "s") return Variant(Unquote(lit));
  if (kind == "ws") return Variant(WideLiteral(Unquote(lit)));
  if (kind == "arr") return ParseArray(lit);
  throw std::runtime_error("kind: " + kind);
}

// Shows a floating-point value as its 16 hex digits, so that answers agree only when the bits do:
// 1.5 is 3FF8000000000000, and 0 differs from -0.
std::string DoubleBits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(bits));
  return buf;
}

std::string Render(const Variant& v);

// Puts the type code before the content, so a result of the right value but the wrong type still
// differs: 5 with type code 3 gives "3:5". It also tells empty from null, whose content is the
// same empty text.
std::string RenderVariant(const Variant& v) { return std::to_string(v.VarType()) + ":" + Render(v); }

std::string Render(const Variant& v) {
  if (v.IsArray()) {
    std::string out = "[";
    // Items go through RenderVariant, so each one carries its own type code. Only the first
    // dimension is walked.
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) out += ",";
      out += RenderVariant(VarArrayGet(v, {i}));
    }
    return out + "]";
  }
  switch (v.VarType()) {
    case varEmpty:
    case varNull: return "";
    case varSingle:
    case varDouble:
    case varDate: return DoubleBits(v.AsDouble());
    case varCurrency: return std::to_string(v.AsCurrency().Raw);
    case varOleStr: return ToUtf8(v.RawWideString());
    case varError: return std::to_string(v.RawInteger());
    case varBoolean: return v.RawBoolean() ? "True" : "False";
    // Needs its own case, as the upper half of the QWord range does not fit the Int64 of the
    // default branch.
    case varQWord: return std::to_string(v.AsQWord());
    case varString: return v.RawString();
    default: return std::to_string(v.AsInt64());
  }
}

const char* BoolText(bool b) { return b ? "True" : "False"; }

// A Variant result, or the text of a plain one (comparisons).
Variant Binary(const Variant& a, const Variant& b, const std::string& op, std::string& plain) {
  // These operators return a Variant and leave plain empty, which is how Answer tells them from
  // comparisons.
  if (op == "+") return a + b;
  if (op == "-") return a - b;
  if (op == "*") return a * b;
  if (op == "/") return a / b;
  if (op == "div") return VarBinaryOp(a, b, VarOp::IntDivide);
  if (op == "mod") return VarBinaryOp(a, b, VarOp::Modulus);
  if (op == "shl") return VarBinaryOp(a, b, VarOp::ShiftLeft);
  if (op == "shr") return VarBinaryOp(a, b, VarOp::ShiftRight);
  if (op == "and") return VarBinaryOp(a, b, VarOp::And);
  if (op == "or") return VarBinaryOp(a, b, VarOp::Or);
  if (op == "xor") return VarBinaryOp(a, b, VarOp::Xor);
  if (op == "=") plain = BoolText(VarEquals(a, b));
  else if (op == "<>") plain = BoolText(!VarEquals(a, b));
  else if (op == "<") plain = BoolText(VarCompare(a, b) < 0);
  else if (op == "<=") plain = BoolText(VarCompare(a, b) <= 0);
  else if (op == ">") plain = BoolText(VarCompare(a, b) > 0);
  else if (op == ">=") plain = BoolText(VarCompare(a, b) >= 0);
  else if (op == "cmp") {
    switch (VarCompareValue(a, b)) {
      case VarRelation::LessThan: plain = "LT"; break;
      case VarRelation::Equal: plain = "EQ"; break;
      case VarRelation::GreaterThan: plain = "GT"; break;
      case VarRelation::NotEqual: plain = "NE"; break;
    }
  } else {
    throw std::runtime_error("operator: " + op);
  }
  // Reached after comparisons only; their answer is in plain, and this empty Variant is just a
  // filler.
  return Variant();
}

// Tells the form of an expression by the number of tokens from first on: one is a value, two are
// "neg" or "not" with an operand, three are a cast or a binary operation.
Variant Evaluate(const std::vector<std::string>& t, size_t first, std::string& plain) {
  size_t n = t.size() - first;
  if (n == 2 && t[first] == "neg") return VarNegate(ParseValue(t[first + 1]));
  if (n == 2 && t[first] == "not") return VarNot(ParseValue(t[first + 1]));
  if (n == 3 && t[first] == "cast")
    return VarAsType(ParseValue(t[first + 1]), static_cast<TVarType>(std::stoi(t[first + 2])));
  // Has to come after the test for "cast", which also has three tokens and would otherwise be
  // parsed as the left operand.
  if (n == 3) return Binary(ParseValue(t[first]), ParseValue(t[first + 2]), t[first + 1], plain);
  if (n == 1) return ParseValue(t[first]);
  throw std::runtime_error("shape");
}

bool IsConversionWord(const std::string& s) {
  for (const char* w : {"toint", "toi64", "toqw", "todbl", "tocur", "tobool", "todate", "tostr", "tows"})
    if (s == w) return true;
  return false;
}

std::string Convert(const std::string& word, const Variant& v) {
  if (word == "toint") return std::to_string(v.AsInteger());
  if (word == "toi64") return std::to_string(v.AsInt64());
  if (word == "toqw") return std::to_string(v.AsQWord());
  if (word == "todbl") return DoubleBits(v.AsDouble());
  if (word == "tocur") return std::to_string(v.AsCurrency().Raw);
  if (word == "tobool") return BoolText(v.AsBoolean());
  if (word == "todate") return DoubleBits(VarToDateTime(v));
  if (word == "tostr") return VarToStr(v);
  // Stands for "tows", the one word left. A word added to IsConversionWord alone would end up here
  // as well.
  return ToUtf8(v.AsWideString());
}

// Gives the answer line of one case: "=" and text for conversions and comparisons, type code and
// content for Variant results, "E:" with class and message for exceptions. The std::runtime_error
// of a malformed case is not caught, so it fails the test instead of passing as an answer.
std::string Answer(const std::string& line) {
  std::vector<std::string> t = Tokenize(line);
  if (t.size() == 3 && t[0] == "set" && t[1] == "decimal") {
    // Stays in force for the lines that follow, so the order of cases in a file matters.
    DefaultFormatSettings().DecimalSeparator = t[2][0];
    return "ok";
  }
  try {
    std::string plain;
    // The conversion word may stand before a whole expression: "toint i:2 + i:3" converts the sum.
    // It needs a Variant result; the text of a comparison would land in plain, which is not read
    // here.
    if (IsConversionWord(t[0])) return "=" + Convert(t[0], Evaluate(t, 1, plain));
    Variant v = Evaluate(t, 0, plain);
    return plain.empty() ? RenderVariant(v) : "=" + plain;
  } catch (const Exception& e) {
    return std::string("E:") + e.ClassName() + ":" + e.Message();
  }
}

// The settings the oracle program sets for itself.
TFormatSettings OracleSettings() {
  // Fields not assigned below keep this process's defaults.
  TFormatSettings fs = DefaultFormatSettings();
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ' ';
  fs.DateSeparator = '.';
  fs.TimeSeparator = ':';
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.LongDateFormat = "d mmmm yyyy";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TwoDigitYearCenturyWindow = 50;
  return fs;
}

void CompareWithLibrary(const std::string& casesFile) {
  auto cases = oracle::ReadCases(casesFile);
  auto expected = oracle::RunOracle("variantrtl", cases);
  // Has to be in place before the first Answer, since conversions between numbers, dates and text
  // depend on the format settings, and "set decimal" cases edit them.
  FormatSettingsScope scope(OracleSettings());
  std::vector<std::string> ours;
  for (const auto& c : cases) ours.push_back(Answer(c));
  oracle::ExpectSameAnswers(cases, expected, ours);
}

// The four tests share one oracle program and one reader of cases; they differ only in the cases
// file, so a new case needs no code unless it brings a new kind, operator or word.
TEST(VariantOracle, OperatorsOfEveryTypePair) { CompareWithLibrary("variants_ops.txt"); }

TEST(VariantOracle, ConversionsAndCasts) { CompareWithLibrary("variants_conv.txt"); }

TEST(VariantOracle, Comparisons) { CompareWithLibrary("variants_cmp.txt"); }

TEST(VariantOracle, ValuesAsText) { CompareWithLibrary("variants_text.txt"); }

}  // namespace
}  // namespace qel
