#include "platform/classes/objecttext.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classes/writer.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace qel {

static_assert(LDBL_MANT_DIG == 64, "the binary form keeps floats as 80-bit extended numbers");

const char FilerSignature[4] = {'T', 'P', 'F', '0'};

// ------------------------------------------------------------ line map

void TTextLineMap::Add(std::int64_t binaryOffset, int line) {
  entries_.push_back(Entry{binaryOffset, line});
}

int TTextLineMap::LineAt(std::int64_t binaryOffset) const {
  int line = 0;
  for (const auto& entry : entries_) {
    if (entry.offset > binaryOffset) break;
    line = entry.line;
  }
  return line;
}

namespace {

// ------------------------------------------------------------ binary output

// The bytes the conversion writes itself, and the values it hands to a
// TWriter, which encodes them as components are written.
class BinaryOut {
public:
  explicit BinaryOut(TStream& stream)
      : stream_(stream), start_(stream.Position()), writer_(stream) {}

  TWriter& Writer() { return writer_; }

  std::int64_t Offset() { return stream_.Position() - start_; }
  void Byte(std::uint8_t b) { stream_.WriteBuffer(&b, 1); }
  void Value(TValueType type) { Byte(type); }
  void Bytes(const std::string& bytes) { stream_.WriteString(bytes); }
  template <class T>
  void Raw(T value) {
    stream_.WriteBuffer(&value, sizeof value);
  }
  // A short text with its length byte; the caller has checked the length.
  void ShortStr(const std::string& text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    Bytes(text);
  }
  void Integer(Int64 value) { writer_.WriteInteger(value); }

private:
  TStream& stream_;
  std::int64_t start_;
  TWriter writer_;
};

// ------------------------------------------------------------ text tokens

enum class Tok { Eof, Symbol, String, Integer, Float, Char };

struct Token {
  Tok kind = Tok::Eof;
  int line = 1;
  std::string text;        // a symbol (with its dots) or the number as written
  char ch = 0;             // Char tokens
  // String tokens: the bytes, and the UTF-16 units for when a character
  // beyond one byte (#256 and up) makes the text a wide one.
  std::string bytes;
  std::u16string units;
  bool wide = false;
  Int64 integer = 0;
  char floatSuffix = 0;  // 's', 'c', 'd' or 0
};

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || std::isdigit(c); }

class TextTokens {
public:
  explicit TextTokens(std::string text) : text_(std::move(text)) { Next(); }

  const Token& Current() const { return token_; }
  // How much of the text the tokens read so far took.
  size_t Consumed() const { return pos_; }
  Tok Kind() const { return token_.kind; }
  int Line() const { return token_.line; }
  bool IsChar(char c) const { return token_.kind == Tok::Char && token_.ch == c; }
  bool IsSymbol(const char* word) const {
    return token_.kind == Tok::Symbol && SameText(token_.text, word);
  }

  [[noreturn]] void Error(const std::string& what) const { ErrorAt(what, token_.line); }
  [[noreturn]] static void ErrorAt(const std::string& what, int line) {
    throw EParserError(what + " on line " + std::to_string(line));
  }
  void ExpectChar(char c) const {
    if (!IsChar(c)) Error(std::string("'") + c + "' expected");
  }
  void ExpectSymbol() const {
    if (token_.kind != Tok::Symbol) Error("Identifier expected");
  }

  void Next() {
    SkipBlanks();
    token_ = Token();
    token_.line = line_;
    if (pos_ >= text_.size()) return;
    unsigned char c = Peek();
    if (IsIdentStart(c)) {
      ReadSymbol();
    } else if (c == '\'' || c == '#') {
      ReadString();
    } else if (c == '$') {
      ReadHex();
    } else if (c == '-' || std::isdigit(c)) {
      ReadNumber();
    } else {
      token_.kind = Tok::Char;
      token_.ch = static_cast<char>(c);
      ++pos_;
    }
  }

  // The bytes of a "{...}" value: the current token is the "{"; reads the
  // hexadecimal digits (blanks and line breaks between them allowed) up to
  // the "}" and moves on to the token after it.
  std::string ReadBinary() {
    std::string bytes;
    int line = token_.line;
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) ErrorAt("Invalid binary value", line);
      if (Peek() == '}') {
        ++pos_;
        break;
      }
      int high = HexValue(Peek());
      int low = pos_ + 1 < text_.size() ? HexValue(static_cast<unsigned char>(text_[pos_ + 1])) : -1;
      if (high < 0 || low < 0) ErrorAt("Invalid binary value", line_);
      bytes += static_cast<char>(high * 16 + low);
      pos_ += 2;
    }
    Next();
    return bytes;
  }

private:
  unsigned char Peek() const { return static_cast<unsigned char>(text_[pos_]); }

  static int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && Peek() <= ' ') {
      if (Peek() == '\n') ++line_;
      ++pos_;
    }
  }

  // A name, with dots joining its parts ("Font.Name", "DataModule1.Query1").
  void ReadSymbol() {
    token_.kind = Tok::Symbol;
    size_t start = pos_;
    for (;;) {
      while (pos_ < text_.size() && IsIdentChar(Peek())) ++pos_;
      if (pos_ < text_.size() && Peek() == '.') {
        ++pos_;
        if (pos_ >= text_.size() || !IsIdentStart(Peek())) Error("Identifier expected");
        continue;
      }
      break;
    }
    token_.text = text_.substr(start, pos_ - start);
  }

  void AddByte(unsigned char b) {
    token_.bytes += static_cast<char>(b);
    token_.units += Cp1251Unit(b);
  }

  // The UTF-16 unit of a windows-1251 byte (a table made once).
  static char16_t Cp1251Unit(unsigned char b) {
    static const std::u16string table = [] {
      std::string bytes(256, '\0');
      for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
      std::u16string units;
      for (int i = 0; i < 256; ++i) {
        // 0x98 has no character in windows-1251: it stays as its code.
        try {
          units += Cp1251ToUtf16(bytes.substr(static_cast<size_t>(i), 1))[0];
        } catch (const Exception&) {
          units += static_cast<char16_t>(i);
        }
      }
      return units;
    }();
    return table[b];
  }

  // Quoted parts and #nnn character codes written together make one string.
  void ReadString() {
    token_.kind = Tok::String;
    for (;;) {
      if (pos_ < text_.size() && Peek() == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size() || Peek() == '\n' || Peek() == '\r')
            Error("Invalid string constant");
          unsigned char c = Peek();
          ++pos_;
          if (c == '\'') {
            if (pos_ < text_.size() && Peek() == '\'') {
              ++pos_;
              AddByte('\'');
              continue;
            }
            break;
          }
          AddByte(c);
        }
      } else if (pos_ < text_.size() && Peek() == '#') {
        ++pos_;
        long code = 0;
        size_t digits = 0;
        while (pos_ < text_.size() && std::isdigit(Peek()) && code <= 0xFFFF) {
          code = code * 10 + (Peek() - '0');
          ++pos_;
          ++digits;
        }
        if (digits == 0 || code > 0xFFFF) Error("Invalid string constant");
        if (code > 0xFF) {
          token_.wide = true;
          token_.units += static_cast<char16_t>(code);
        } else {
          // A code below 256 is that byte in a narrow text, that character
          // (not the code page's) in a wide one, as the library reads it.
          token_.bytes += static_cast<char>(code);
          token_.units += static_cast<char16_t>(code);
        }
      } else {
        break;
      }
    }
  }

  void ReadHex() {
    ++pos_;
    size_t start = pos_;
    std::uint64_t value = 0;
    while (pos_ < text_.size() && HexValue(Peek()) >= 0) {
      if (pos_ - start >= 16) Error("Invalid integer");
      value = value * 16 + static_cast<std::uint64_t>(HexValue(Peek()));
      ++pos_;
    }
    if (pos_ == start) Error("Invalid integer");
    token_.kind = Tok::Integer;
    token_.integer = static_cast<Int64>(value);
    token_.text = "$" + text_.substr(start, pos_ - start);
  }

  void ReadNumber() {
    size_t start = pos_;
    ++pos_;
    bool isFloat = false;
    while (pos_ < text_.size()) {
      unsigned char c = Peek();
      if (std::isdigit(c)) {
        ++pos_;
      } else if (c == '.' || c == 'e' || c == 'E' ||
                 ((c == '+' || c == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))) {
        isFloat = true;
        ++pos_;
      } else {
        break;
      }
    }
    token_.text = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && std::strchr("sScCdD", Peek()) && Peek() != 0) {
      token_.floatSuffix = static_cast<char>(std::tolower(Peek()));
      isFloat = true;
      ++pos_;
    }
    if (isFloat) {
      token_.kind = Tok::Float;
      return;
    }
    token_.kind = Tok::Integer;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token_.text.c_str(), &end, 10);
    if (token_.text == "-" || errno == ERANGE || *end != '\0') Error("Invalid property value");
    token_.integer = value;
  }

  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
  Token token_;
};

// ------------------------------------------------------------ text to binary

class TextToBinary {
public:
  TextToBinary(TextTokens& tokens, BinaryOut& out, TTextLineMap* lines)
      : in_(tokens), out_(out), lines_(lines) {}

  void Run() {
    out_.Bytes(std::string(FilerSignature, 4));
    ConvertObject(true);
  }

private:
  void Mark() {
    if (lines_) lines_->Add(out_.Offset(), in_.Line());
  }

  bool AtObjectHeader() const {
    return in_.IsSymbol("object") || in_.IsSymbol("inherited") || in_.IsSymbol("inline");
  }

  void ShortStr(const std::string& text) {
    if (text.size() > 255) in_.Error("Identifier too long");
    out_.ShortStr(text);
  }

  void ConvertObject(bool outermost) {
    if (!AtObjectHeader()) in_.Error("OBJECT expected");
    std::uint8_t flags = 0;
    if (in_.IsSymbol("inherited")) flags |= ffInherited;
    if (in_.IsSymbol("inline")) flags |= ffInline;
    Mark();
    in_.Next();
    in_.ExpectSymbol();
    std::string name, className = in_.Current().text;
    in_.Next();
    if (in_.IsChar(':')) {
      in_.Next();
      in_.ExpectSymbol();
      name = className;
      className = in_.Current().text;
      in_.Next();
    }
    Int64 childPos = 0;
    if (in_.IsChar('[')) {
      in_.Next();
      if (in_.Kind() != Tok::Integer) in_.Error("Number expected");
      childPos = in_.Current().integer;
      flags |= ffChildPos;
      in_.Next();
      in_.ExpectChar(']');
      in_.Next();
    }
    if (flags != 0) {
      out_.Byte(static_cast<std::uint8_t>(0xF0 | flags));
      if (flags & ffChildPos) out_.Integer(childPos);
    }
    ShortStr(className);
    ShortStr(name);
    while (!in_.IsSymbol("end") && !AtObjectHeader()) {
      if (in_.Kind() == Tok::Eof) in_.Error("'end' expected");
      ConvertProperty();
    }
    out_.Byte(0);
    while (AtObjectHeader()) ConvertObject(false);
    out_.Byte(0);
    if (!in_.IsSymbol("end")) in_.Error("'end' expected");
    // The token after the last "end" is not read: what follows the component
    // in the stream is not ours to judge.
    if (!outermost) in_.Next();
  }

  void ConvertProperty() {
    in_.ExpectSymbol();
    Mark();
    ShortStr(in_.Current().text);
    in_.Next();
    in_.ExpectChar('=');
    in_.Next();
    ConvertValue();
  }

  void ConvertValue() {
    const Token& t = in_.Current();
    switch (t.kind) {
      case Tok::Integer:
        out_.Integer(t.integer);
        in_.Next();
        return;
      case Tok::Float:
        ConvertFloat();
        return;
      case Tok::String:
        ConvertString();
        return;
      case Tok::Symbol:
        ConvertIdent(t.text);
        in_.Next();
        return;
      case Tok::Char:
        break;
      case Tok::Eof:
        in_.Error("Invalid property value");
    }
    switch (t.ch) {
      case '[': ConvertSet(); return;
      case '(': ConvertList(); return;
      case '{': {
        std::string bytes = in_.ReadBinary();
        out_.Value(vaBinary);
        out_.Raw(static_cast<std::int32_t>(bytes.size()));
        out_.Bytes(bytes);
        return;
      }
      case '<': ConvertCollection(); return;
      default: in_.Error("Invalid property value");
    }
  }

  void ConvertIdent(const std::string& ident) {
    if (SameText(ident, "False")) {
      out_.Value(vaFalse);
    } else if (SameText(ident, "True")) {
      out_.Value(vaTrue);
    } else if (SameText(ident, "nil")) {
      out_.Value(vaNil);
    } else {
      out_.Value(vaIdent);
      ShortStr(ident);
    }
  }

  void ConvertFloat() {
    const Token& t = in_.Current();
    std::string number = t.text;
    char* end = nullptr;
    long double value = std::strtold(number.c_str(), &end);
    if (number.empty() || *end != '\0' || !std::isfinite(value)) in_.Error("Invalid property value");
    TWriter& writer = out_.Writer();
    switch (t.floatSuffix) {
      case 's': writer.WriteSingle(static_cast<float>(value)); break;
      case 'c': writer.WriteCurrency(Currency::FromRaw(std::llroundl(value * 10000.0L))); break;
      case 'd': writer.WriteDate(static_cast<double>(value)); break;
      default: writer.WriteFloat(value); break;
    }
    in_.Next();
  }

  void ConvertString() {
    std::string bytes;
    std::u16string units;
    bool wide = false;
    for (;;) {
      const Token& t = in_.Current();
      bytes += t.bytes;
      units += t.units;
      wide = wide || t.wide;
      in_.Next();
      if (!in_.IsChar('+')) break;
      in_.Next();
      if (in_.Kind() != Tok::String) in_.Error("String expected");
    }
    if (wide)
      out_.Writer().WriteWideString(units);
    else
      out_.Writer().WriteString(bytes);
  }

  void ConvertSet() {
    in_.Next();
    out_.Value(vaSet);
    if (!in_.IsChar(']')) {
      for (;;) {
        in_.ExpectSymbol();
        ShortStr(in_.Current().text);
        in_.Next();
        if (in_.IsChar(']')) break;
        in_.ExpectChar(',');
        in_.Next();
      }
    }
    out_.Byte(0);
    in_.Next();
  }

  void ConvertList() {
    in_.Next();
    out_.Value(vaList);
    while (!in_.IsChar(')')) {
      if (in_.Kind() == Tok::Eof) in_.Error("')' expected");
      ConvertValue();
    }
    out_.Value(vaNull);
    in_.Next();
  }

  void ConvertCollection() {
    in_.Next();
    out_.Value(vaCollection);
    while (!in_.IsChar('>')) {
      if (!in_.IsSymbol("item")) in_.Error("'item' expected");
      Mark();
      in_.Next();
      if (in_.IsChar('[')) {
        in_.Next();
        if (in_.Kind() != Tok::Integer) in_.Error("Number expected");
        out_.Integer(in_.Current().integer);
        in_.Next();
        in_.ExpectChar(']');
        in_.Next();
      }
      out_.Value(vaList);
      while (!in_.IsSymbol("end")) {
        if (in_.Kind() == Tok::Eof) in_.Error("'end' expected");
        ConvertProperty();
      }
      out_.Value(vaNull);
      in_.Next();
    }
    out_.Value(vaNull);
    in_.Next();
  }

  TextTokens& in_;
  BinaryOut& out_;
  TTextLineMap* lines_;
};


// ------------------------------------------------------------ binary input

// Nesting deeper than this is refused: stored forms come from the database
// and a damaged one must not exhaust the stack.
constexpr int kMaxTextDepth = 200;

class BinaryIn {
public:
  explicit BinaryIn(TStream& stream) : stream_(stream) {}

  std::uint8_t Byte() {
    std::uint8_t b;
    stream_.ReadBuffer(&b, 1);
    return b;
  }
  std::uint8_t PeekByte() {
    std::uint8_t b = Byte();
    stream_.Seek(-1, soCurrent);
    return b;
  }
  template <class T>
  T Raw() {
    T value;
    stream_.ReadBuffer(&value, sizeof value);
    return value;
  }
  std::string Bytes(std::int64_t count) {
    if (count < 0 || count > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
    return stream_.ReadString(count);
  }
  std::string ShortStr() { return Bytes(Byte()); }
  long double Extended() {
    unsigned char bytes[16] = {};
    stream_.ReadBuffer(bytes, 10);
    long double value = 0;
    std::memcpy(&value, bytes, sizeof value < 16 ? sizeof value : 16);
    return value;
  }

private:
  TStream& stream_;
};

[[noreturn]] void InvalidValueType(int type) {
  throw EReadError("Invalid property type from streamed property: " + std::to_string(type));
}

// ------------------------------------------------------------ number texts

// The shortest decimal text that reads back to the same value.
template <class F>
std::string ShortestText(F value, int maxDigits) {
  if (!std::isfinite(static_cast<long double>(value))) throw EWriteError("Invalid floating point value");
  char buffer[64];
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*Lg", digits, static_cast<long double>(value));
    if (static_cast<F>(std::strtold(buffer, nullptr)) == value) break;
  }
  std::string text = buffer;
  // Pascal style: "1.5", "1.0", "2.5E-5", "1E20".
  size_t e = text.find('e');
  if (e == std::string::npos) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  std::string mantissa = text.substr(0, e);
  int exponent = std::atoi(text.c_str() + e + 1);
  return mantissa + "E" + std::to_string(exponent);
}

std::string CurrencyText(Int64 tenThousandths) {
  bool negative = tenThousandths < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                     : static_cast<std::uint64_t>(tenThousandths);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction = std::string(4 - fraction.size(), '0') + fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  text += "." + (fraction.empty() ? std::string("0") : fraction);
  return (negative ? "-" : "") + text;
}

// ------------------------------------------------------------ string texts

// A narrow text: printable bytes (windows-1251 letters included) inside
// quotes, control characters as #nn.
std::string NarrowStringText(const std::string& bytes) {
  if (bytes.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (unsigned char c : bytes) {
    if (c >= ' ' && c != 0x7F) {
      if (!quoted) out += '\'';
      quoted = true;
      out += static_cast<char>(c);
      if (c == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += "#" + std::to_string(c);
    }
  }
  if (quoted) out += '\'';
  return out;
}

// A wide text: printable ASCII inside quotes, everything else by its code,
// so that it reads back as a wide text again.
std::string WideStringText(const std::u16string& units) {
  if (units.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char16_t u : units) {
    if (u >= ' ' && u < 0x7F) {
      if (!quoted) out += '\'';
      quoted = true;
      out += static_cast<char>(u);
      if (u == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += "#" + std::to_string(static_cast<unsigned>(u));
    }
  }
  if (quoted) out += '\'';
  return out;
}

std::u16string Utf8ToUnits(const std::string& utf8) {
  std::u16string units;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code;
    int extra;
    if (c < 0x80) {
      code = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      extra = 3;
    } else {
      throw EReadError("Invalid UTF-8 text in the stream");
    }
    if (i + static_cast<size_t>(extra) >= utf8.size()) throw EReadError("Invalid UTF-8 text in the stream");
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) throw EReadError("Invalid UTF-8 text in the stream");
      code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (code >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  return units;
}

// ------------------------------------------------------------ binary to text

class BinaryToText {
public:
  explicit BinaryToText(TStream& input) : in_(input) {}

  void ReadSignature(TStream& stream) {
    SkipResourceHeader(stream);
    char signature[4];
    stream.ReadBuffer(signature, 4);
    if (std::memcmp(signature, FilerSignature, 4) != 0) throw EReadError("Invalid stream format");
  }

  std::string Convert(TStream& stream) {
    ReadSignature(stream);
    ConvertObject(0);
    return out_;
  }

private:
  static std::string Indent(int n) { return std::string(static_cast<size_t>(n), ' '); }

  Int64 ReadIntegerValue() {
    switch (in_.Byte()) {
      case vaInt8: return in_.Raw<std::int8_t>();
      case vaInt16: return in_.Raw<std::int16_t>();
      case vaInt32: return in_.Raw<std::int32_t>();
      case vaInt64: return in_.Raw<std::int64_t>();
      default: throw EReadError("Invalid stream format");
    }
  }

  void Enter() {
    if (++depth_ > kMaxTextDepth) throw EReadError("Invalid stream format");
  }

  void ConvertObject(int indent) {
    Enter();
    std::uint8_t flags = 0;
    Int64 childPos = 0;
    if ((in_.PeekByte() & 0xF0) == 0xF0) {
      flags = in_.Byte() & 0x0F;
      if (flags & ffChildPos) childPos = ReadIntegerValue();
    }
    std::string className = in_.ShortStr();
    std::string name = in_.ShortStr();
    out_ += Indent(indent);
    out_ += (flags & ffInherited) ? "inherited " : (flags & ffInline) ? "inline " : "object ";
    if (!name.empty()) out_ += name + ": ";
    out_ += className;
    if (flags & ffChildPos) out_ += " [" + std::to_string(childPos) + "]";
    out_ += "\n";
    while (in_.PeekByte() != 0) ConvertProperty(indent + 2);
    in_.Byte();
    while (in_.PeekByte() != 0) ConvertObject(indent + 2);
    in_.Byte();
    out_ += Indent(indent) + "end\n";
    --depth_;
  }

  void ConvertProperty(int indent) {
    out_ += Indent(indent) + in_.ShortStr() + " = ";
    ConvertValue(indent);
    out_ += "\n";
  }

  void ConvertValue(int indent) {
    Enter();
    std::uint8_t type = in_.Byte();
    switch (type) {
      case vaNull: out_ += "Null"; break;
      case vaList: ConvertList(indent); break;
      case vaInt8: out_ += std::to_string(in_.Raw<std::int8_t>()); break;
      case vaInt16: out_ += std::to_string(in_.Raw<std::int16_t>()); break;
      case vaInt32: out_ += std::to_string(in_.Raw<std::int32_t>()); break;
      case vaInt64: out_ += std::to_string(in_.Raw<std::int64_t>()); break;
      case vaExtended: out_ += ShortestText(in_.Extended(), 21); break;
      case vaSingle: out_ += ShortestText(in_.Raw<float>(), 9) + "s"; break;
      case vaCurrency: out_ += CurrencyText(in_.Raw<std::int64_t>()) + "c"; break;
      case vaDate: out_ += ShortestText(in_.Raw<double>(), 17) + "d"; break;
      case vaString: out_ += NarrowStringText(in_.ShortStr()); break;
      case vaLString: out_ += NarrowStringText(in_.Bytes(in_.Raw<std::int32_t>())); break;
      case vaWString:
      case vaUString: {
        std::string raw = in_.Bytes(static_cast<std::int64_t>(in_.Raw<std::int32_t>()) * 2);
        std::u16string units(raw.size() / 2, u'\0');
        std::memcpy(units.data(), raw.data(), raw.size());
        out_ += WideStringText(units);
        break;
      }
      case vaUTF8String: out_ += WideStringText(Utf8ToUnits(in_.Bytes(in_.Raw<std::int32_t>()))); break;
      case vaIdent: out_ += in_.ShortStr(); break;
      case vaFalse: out_ += "False"; break;
      case vaTrue: out_ += "True"; break;
      case vaNil: out_ += "nil"; break;
      case vaBinary: ConvertBinary(indent); break;
      case vaSet: ConvertSet(); break;
      case vaCollection: ConvertCollection(indent); break;
      default: InvalidValueType(type);
    }
    --depth_;
  }

  void ConvertList(int indent) {
    out_ += "(";
    while (in_.PeekByte() != vaNull) {
      out_ += "\n" + Indent(indent + 2);
      ConvertValue(indent + 2);
    }
    in_.Byte();
    out_ += ")";
  }

  void ConvertSet() {
    out_ += "[";
    bool first = true;
    for (;;) {
      std::string element = in_.ShortStr();
      if (element.empty()) break;
      if (!first) out_ += ", ";
      out_ += element;
      first = false;
    }
    out_ += "]";
  }

  void ConvertBinary(int indent) {
    static const char hex[] = "0123456789ABCDEF";
    std::string bytes = in_.Bytes(in_.Raw<std::int32_t>());
    out_ += "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 32 == 0) out_ += "\n" + Indent(indent + 2);
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      out_ += hex[c >> 4];
      out_ += hex[c & 15];
    }
    out_ += "}";
  }

  void ConvertCollection(int indent) {
    out_ += "<";
    while (in_.PeekByte() != vaNull) {
      out_ += "\n" + Indent(indent + 2) + "item";
      std::uint8_t next = in_.PeekByte();
      if (next == vaInt8 || next == vaInt16 || next == vaInt32)
        out_ += " [" + std::to_string(ReadIntegerValue()) + "]";
      if (in_.Byte() != vaList) throw EReadError("Invalid stream format");
      out_ += "\n";
      while (in_.PeekByte() != vaNull) ConvertProperty(indent + 4);
      in_.Byte();
      out_ += Indent(indent + 2) + "end";
    }
    in_.Byte();
    out_ += ">";
  }

  BinaryIn in_;
  std::string out_;
  int depth_ = 0;
};

}  // namespace

// ------------------------------------------------------------ entry points

void ObjectTextToBinary(TStream& input, TStream& output, TTextLineMap* lines) {
  std::int64_t start = input.Position();
  TextTokens tokens(input.ReadToEnd());
  BinaryOut out(output);
  TextToBinary(tokens, out, lines).Run();
  input.SetPosition(start + static_cast<std::int64_t>(tokens.Consumed()));
}

void ObjectBinaryToText(TStream& input, TStream& output) {
  BinaryToText converter(input);
  output.WriteString(converter.Convert(input));
}

std::string ObjectTextToBinary(const std::string& text, TTextLineMap* lines) {
  TStringStream input(text);
  TMemoryStream output;
  ObjectTextToBinary(input, output, lines);
  return output.Bytes();
}

std::string ObjectBinaryToText(const std::string& binary) {
  TStringStream input(binary);
  TStringStream output;
  ObjectBinaryToText(input, output);
  return output.DataString();
}

bool HasResourceHeader(TStream& stream) {
  std::int64_t position = stream.Position();
  unsigned char head[3] = {};
  Int64 n = stream.Read(head, 3);
  stream.SetPosition(position);
  return n == 3 && head[0] == 0xFF && head[1] == 10 && head[2] == 0;
}

void SkipResourceHeader(TStream& stream) {
  if (!HasResourceHeader(stream)) return;
  stream.Seek(3, soCurrent);
  // The resource name, up to its zero byte.
  for (;;) {
    char c;
    if (stream.Read(&c, 1) != 1) throw EInvalidImage("Invalid stream format");
    if (c == '\0') break;
  }
  std::uint16_t flags;
  std::int32_t size;
  stream.ReadBuffer(&flags, sizeof flags);
  stream.ReadBuffer(&size, sizeof size);
}

void ObjectResourceToText(TStream& input, TStream& output) {
  if (!HasResourceHeader(input)) throw EInvalidImage("Invalid stream format");
  ObjectBinaryToText(input, output);
}

void WriteResourceHeader(TStream& stream, const std::string& name, std::int32_t size) {
  std::string header;
  header += static_cast<char>(0xFF);
  header += static_cast<char>(10);
  header += '\0';
  header += AnsiUpperCase(name);
  header += '\0';
  std::uint16_t flags = 0x1030;
  header.append(reinterpret_cast<const char*>(&flags), sizeof flags);
  header.append(reinterpret_cast<const char*>(&size), sizeof size);
  stream.WriteString(header);
}

TStreamFormat TestStreamFormat(TStream& stream) {
  std::int64_t position = stream.Position();
  char head[16] = {};
  Int64 n = stream.Read(head, sizeof head);
  stream.SetPosition(position);
  if (n >= 4 && std::memcmp(head, FilerSignature, 4) == 0) return TStreamFormat::Binary;
  if (n >= 3 && static_cast<unsigned char>(head[0]) == 0xFF && head[1] == 10 && head[2] == 0)
    return TStreamFormat::Resource;
  std::string start(head, static_cast<size_t>(n));
  size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string::npos) {
    std::string word = LowerCase(start.substr(first));
    for (const char* keyword : {"object", "inherited", "inline"})
      if (word.compare(0, std::strlen(keyword), keyword) == 0) return TStreamFormat::Text;
  }
  return TStreamFormat::Unknown;
}

}  // namespace qel
