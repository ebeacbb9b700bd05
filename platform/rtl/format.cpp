#include "platform/rtl/format.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"

namespace qel {

namespace {

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// ---- Integers to text ------------------------------------------------------------

template <typename T>
std::string_view DecimalDigitsOf(T value, TDecimalBuffer& buffer) {
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 bytes hold every 64-bit value
  return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

template <typename T>
std::string DecimalText(T value) {
  TDecimalBuffer buffer;
  return std::string(DecimalDigitsOf(value, buffer));
}

// Appends `value` in `base` (10 or 16, upper-case), padded with zeros to `digits`.
void AppendDigits(std::string& out, std::uint64_t value, unsigned base, int digits) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  char* begin = end;
  do {
    *--begin = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  const size_t length = static_cast<size_t>(end - begin);
  if (digits > 0 && static_cast<size_t>(digits) > length)
    out.append(static_cast<size_t>(digits) - length, '0');
  out.append(begin, end);
}

std::string HexText(std::uint64_t value, int digits) {
  std::string result;
  AppendDigits(result, value, 16, digits);
  return result;
}

// ---- Integers from text ------------------------------------------------------------

// The limits of one integer type for the reader: decimal texts stay within the
// signed range, prefixed (hexadecimal, octal, binary) texts may spell the whole
// unsigned range and wrap to the two's complement. An unsigned type takes no
// '-' at all.
struct IntLimits {
  std::uint64_t maxPositive;  // decimal, without '-'
  std::uint64_t maxNegative;  // magnitude after '-' (any base)
  std::uint64_t maxUnsigned;  // prefixed, without '-'
  bool takesMinus = true;
};

constexpr IntLimits kInt32Limits{0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull};
constexpr IntLimits kInt64Limits{0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                                 0xFFFFFFFFFFFFFFFFull};
constexpr IntLimits kQWordLimits{0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFFFFFFFFFull, false};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// Reads the library's integer syntax. Answers 0 and the value's bits, or the
// 1-based position of the failure.
int ReadInteger(const std::string& s, const IntLimits& limits, std::uint64_t& bits) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';

  unsigned base = 10;
  if (i < n) {
    switch (s[i]) {
      case '$': base = 16; ++i; break;
      case 'x': case 'X': base = 16; ++i; break;
      case '%': base = 2; ++i; break;
      case '&': base = 8; ++i; break;
      case '0':
        if (i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
          base = 16;
          i += 2;
        }
        break;
      default: break;
    }
  }
  if (i >= n) return static_cast<int>(n) + 1;  // nothing after the sign or prefix
  if (negative && !limits.takesMinus) return static_cast<int>(i) + 1;  // at the first digit

  const std::uint64_t limit =
      negative ? limits.maxNegative : (base == 10 ? limits.maxPositive : limits.maxUnsigned);
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = DigitValue(s[i]);
    if (digit >= static_cast<int>(base)) return static_cast<int>(i) + 1;
    // Multiplied and added with the carry watched rather than divided
    // first: a division for every digit cost more than the rest of the read.
    std::uint64_t next;
    if (__builtin_mul_overflow(magnitude, std::uint64_t{base}, &next) ||
        __builtin_add_overflow(next, static_cast<std::uint64_t>(digit), &next) || next > limit)
      return static_cast<int>(i) + 1;  // this digit overflows the type
    magnitude = next;
  }
  bits = negative ? ~magnitude + 1 : magnitude;
  return 0;
}

[[noreturn]] void RaiseInvalidInteger(const std::string& s) {
  throw EConvertError("\"" + s + "\" is an invalid integer");
}

// ---- Floats from text ----------------------------------------------------------------

bool SameWordNoCase(const std::string& s, size_t at, const char* word) {
  const size_t length = std::char_traits<char>::length(word);
  if (s.size() - at != length) return false;
  for (size_t k = 0; k < length; ++k)
    if ((Byte(s[at + k]) | 0x20) != Byte(word[k])) return false;
  return true;
}

// The C locale, whatever the process locale says (the widget toolkit sets it
// from the environment), so that '.' is always the decimal point.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// The library's NaN has the sign bit set (the x87 default quiet NaN).
constexpr std::uint64_t kLibraryNaN = 0xFFF8000000000000ull;

int ReadDouble(const std::string& s, double& value) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  const size_t numberStart = i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= n) return static_cast<int>(n) + 1;

  if (SameWordNoCase(s, i, "inf")) {
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return 0;
  }
  if (SameWordNoCase(s, i, "nan")) {
    value = std::bit_cast<double>(kLibraryNaN);
    return 0;
  }

  const size_t mantissaStart = i;
  size_t digits = 0;
  while (i < n && IsDecimalDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDecimalDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return static_cast<int>(mantissaStart) + 1;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool sign = i < n && (s[i] == '-' || s[i] == '+');
    if (sign) ++i;
    // A sign that ends the text leaves the exponent 0, as the library reads
    // it ("1E+" is 1); a bare "E" at the end is an error just past the text.
    if (i >= n && !sign) return static_cast<int>(n) + 1;
    if (i < n && !IsDecimalDigit(s[i])) return static_cast<int>(i) + 1;
    while (i < n && IsDecimalDigit(s[i])) ++i;
  }
  if (i < n) return static_cast<int>(i) + 1;

  const std::string number = s.substr(numberStart);
  errno = 0;
  const double result = strtod_l(number.c_str(), nullptr, CLocale());
  if (errno == ERANGE && std::isinf(result)) return static_cast<int>(n);
  value = result;
  return 0;
}

// ---- Format ----------------------------------------------------------------------------

// What an argument can stand for, by its Variant type.
enum class ArgKind { Integer, Int64, QWord, Float, Currency, Text, Blank, Other };

ArgKind KindOf(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return ArgKind::Integer;
    case varLongWord:
    case varInt64:
      return ArgKind::Int64;
    case varQWord:
      return ArgKind::QWord;
    case varSingle:
    case varDouble:
    case varDate:
      return ArgKind::Float;
    case varCurrency:
      return ArgKind::Currency;
    case varString:
    case varOleStr:
      return ArgKind::Text;
    case varEmpty:
    case varNull:
      return ArgKind::Blank;
    default:
      return ArgKind::Other;
  }
}

class Formatter {
public:
  Formatter(const std::string& format, const Variant* args, size_t count,
            const TFormatSettings& settings)
      : format_(format), args_(args), count_(count), settings_(settings) {}

  std::string Run() {
    const size_t n = format_.size();
    result_.reserve(n + 16 * count_);
    size_t i = 0;
    while (i < n) {
      const size_t percent = format_.find('%', i);
      if (percent == std::string::npos) {
        result_.append(format_, i, std::string::npos);
        break;
      }
      result_.append(format_, i, percent - i);
      pos_ = percent + 1;
      if (pos_ >= n) break;  // a '%' that ends the format writes nothing
      Directive();
      i = pos_ + 1;  // past the directive's type character
    }
    return std::move(result_);
  }

private:
  // A directive: [index ':'] ['-'] [width] ['.' precision] type, where index,
  // width and precision are digits or '*'. pos_ stands after the '%' and ends
  // on the type character (which may lie just past the end of the format).
  void Directive() {
    hasPendingIndex_ = false;
    std::int64_t value = ReadNumber();
    if (At(':')) {
      if (value < 0 && starRead_) MissingArgument();  // a '*' index below 0
      hasPendingIndex_ = true;
      pendingIndex_ = value == -1 ? 0 : value;  // "%:d" is the first argument
      ++pos_;
      value = -1;
    }
    const bool left = At('-');
    if (left) ++pos_;
    // -1 stands for "no number here", also when a '*' argument says -1.
    if (value == -1) value = ReadNumber();
    const std::int64_t width = value == -1 ? 0 : value;
    std::int64_t precision = -1;
    bool hasPrecision = false;
    if (At('.')) {
      ++pos_;
      hasPrecision = true;
      precision = ReadNumber();
      if (precision == -1) precision = 0;
    }
    char type = pos_ < format_.size() ? format_[pos_] : '\0';
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    // A negative '*' width pads decimal fields by its size and leaves every
    // other field as it is, as the library does.
    const bool decimal = type == 'D' || type == 'U';
    const std::int64_t padding = width >= 0 ? width : decimal ? -width : 0;
    if (padding > MaxFormatWidth || precision > MaxFormatWidth) InvalidFormat();

    field_.clear();
    piece_ = std::string_view();
    Convert(type, hasPrecision, static_cast<int>(precision));
    Pad(static_cast<size_t>(padding), left);
  }

  // Digits or '*' (an integer argument); -1 when neither stands here. Digits
  // that run to the end of the format leave the directive without a type, and
  // digits followed by '*' are malformed.
  std::int64_t ReadNumber() {
    starRead_ = At('*');
    if (starRead_) {
      ++pos_;
      return StarArgument();
    }
    const size_t n = format_.size();
    std::int64_t number = -1;
    while (pos_ < n && IsDecimalDigit(format_[pos_])) {
      const int digit = format_[pos_] - '0';
      number = number < 0 ? digit : std::min<std::int64_t>(number * 10 + digit, kTooLarge);
      ++pos_;
    }
    if (pos_ >= n || (number >= 0 && format_[pos_] == '*')) InvalidFormat();
    return number;
  }

  // An index applies to the next argument the directive takes; a directive
  // that takes none leaves the sequence where it was.
  void ApplyIndex() {
    if (hasPendingIndex_) next_ = pendingIndex_;
    hasPendingIndex_ = false;
  }

  std::int64_t StarArgument() {
    ApplyIndex();
    if (static_cast<size_t>(next_) >= count_) InvalidFormat();
    const Variant& v = args_[next_++].Deref();
    switch (KindOf(v)) {
      case ArgKind::Integer: return IntegerValue(v);
      case ArgKind::Int64: return std::clamp<std::int64_t>(v.AsInt64(), -kTooLarge, kTooLarge);
      case ArgKind::QWord: return static_cast<std::int64_t>(std::min<std::uint64_t>(v.AsQWord(), kTooLarge));
      default: InvalidFormat();
    }
  }

  static std::int32_t IntegerValue(const Variant& v) {
    return v.VarType() == varInteger ? v.RawInteger() : v.AsInteger();
  }
  static std::int64_t Int64Value(const Variant& v) {
    return v.VarType() == varInt64 ? v.RawInt64() : v.AsInt64();
  }

  const Variant& TakeArgument() {
    ApplyIndex();
    if (static_cast<size_t>(next_) >= count_) InvalidArgument();
    return args_[next_++].Deref();
  }

  void Convert(char type, bool hasPrecision, int precision) {
    // A negative precision can only come from a '*' argument.
    if (type != 'S') precision = std::max(precision, 0);
    switch (type) {
      case 'D': Integer(TakeArgument(), 10, false, hasPrecision ? precision : 0); break;
      case 'U': Integer(TakeArgument(), 10, true, hasPrecision ? precision : 0); break;
      case 'X': Integer(TakeArgument(), 16, true, hasPrecision ? precision : 0); break;
      case 'E': Float(TakeArgument(), TFloatFormat::ffExponent, hasPrecision ? precision : 17, 3); break;
      case 'G': Float(TakeArgument(), TFloatFormat::ffGeneral, hasPrecision ? precision : 17, 3); break;
      case 'F': Float(TakeArgument(), TFloatFormat::ffFixed, 18, hasPrecision ? precision : 2); break;
      case 'N': Float(TakeArgument(), TFloatFormat::ffNumber, 18, hasPrecision ? precision : 2); break;
      case 'M':
        Float(TakeArgument(), TFloatFormat::ffCurrency, 18,
              hasPrecision ? precision : settings_.CurrencyDecimals);
        break;
      case 'S': Text(TakeArgument(), hasPrecision, precision); break;
      case 'P': Pointer(TakeArgument()); break;
      case '%': piece_ = "%"; break;
      default: break;  // not a directive: an empty field, no argument taken
    }
  }

  void Integer(const Variant& v, unsigned base, bool asUnsigned, int minDigits) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    switch (KindOf(v)) {
      case ArgKind::Integer: {
        const std::int32_t x = IntegerValue(v);
        if (asUnsigned) magnitude = static_cast<std::uint32_t>(x);
        else SplitSigned(x, negative, magnitude);
        break;
      }
      case ArgKind::Int64: {
        const std::int64_t x = Int64Value(v);
        if (asUnsigned) magnitude = static_cast<std::uint64_t>(x);
        else SplitSigned(x, negative, magnitude);
        break;
      }
      case ArgKind::QWord:
        magnitude = v.AsQWord();
        break;
      default:
        InvalidArgument();
    }
    if (negative) field_ += '-';
    AppendDigits(field_, magnitude, base, minDigits);
    piece_ = field_;
  }

  static void SplitSigned(std::int64_t x, bool& negative, std::uint64_t& magnitude) {
    negative = x < 0;
    magnitude = negative ? ~static_cast<std::uint64_t>(x) + 1 : static_cast<std::uint64_t>(x);
  }

  void Float(const Variant& v, TFloatFormat kind, int precision, int digits) {
    switch (KindOf(v)) {
      case ArgKind::Float: {
        const double x = v.VarType() == varSingle ? v.AsDouble() : v.RawDouble();
        field_ = IsFixedPoint(kind) ? ExactFloatToStrF(x, kind, digits, settings_)
                                    : FloatToStrF(x, kind, precision, digits, settings_);
        break;
      }
      case ArgKind::Currency:
        CurrencyField(Currency::FromRaw(v.RawInt64()), kind, precision, digits);
        break;
      default:
        InvalidArgument();
    }
    piece_ = field_;
  }

  static bool IsFixedPoint(TFloatFormat kind) {
    return kind == TFloatFormat::ffFixed || kind == TFloatFormat::ffNumber ||
           kind == TFloatFormat::ffCurrency;
  }

  // A currency value is a decimal: the fixed-point texts write its own
  // digits, which a double would lose above 2^53 ten-thousandths. In the
  // general and exponent texts, as a double its 16th and 17th significant
  // digits are noise (1.2345 would read 1.2344999999999999); those places
  // are written as the zeros the decimal has there.
  void CurrencyField(Currency value, TFloatFormat kind, int precision, int digits) {
    if (IsFixedPoint(kind)) {
      field_ = CurrToStrF(value, kind, digits, settings_);
      return;
    }
    constexpr int kExactDigits = 15;
    const double x = value.ToDouble();
    if (precision <= kExactDigits) {
      field_ = FloatToStrF(x, kind, precision, digits, settings_);
      return;
    }
    field_ = FloatToStrF(x, kind, kExactDigits, digits, settings_);
    const size_t exponent = field_.find('E');
    if (kind == TFloatFormat::ffExponent && exponent != std::string::npos)
      field_.insert(exponent, static_cast<size_t>(std::min(precision, 17) - kExactDigits), '0');
  }

  void Text(const Variant& v, bool hasPrecision, int precision) {
    switch (KindOf(v)) {
      case ArgKind::Text:
        if (v.VarType() == varString) {
          piece_ = v.RawString();  // the argument outlives the call
        } else {
          field_ = v.AsString();
          piece_ = field_;
        }
        break;
      case ArgKind::Blank: break;  // null and empty read as the empty text
      default: InvalidArgument();
    }
    if (hasPrecision) piece_ = piece_.substr(0, static_cast<size_t>(std::max(precision, 0)));
  }

  void Pointer(const Variant& v) {
    switch (KindOf(v)) {
      case ArgKind::Int64:
      case ArgKind::QWord:
        field_ = HexText(v.RawBits(), 16);
        piece_ = field_;
        break;
      default: InvalidArgument();
    }
  }

  void Pad(size_t width, bool left) {
    const size_t blanks = piece_.size() < width ? width - piece_.size() : 0;
    if (!left) result_.append(blanks, ' ');
    result_ += piece_;
    if (left) result_.append(blanks, ' ');
  }

  bool At(char c) const { return pos_ < format_.size() && format_[pos_] == c; }

  [[noreturn]] void InvalidFormat() const {
    throw EConvertError("Invalid format specifier : \"" + format_ + "\"");
  }
  [[noreturn]] void MissingArgument() const {
    throw EConvertError("Missing argument in format \"" + format_ + "\"");
  }
  [[noreturn]] void InvalidArgument() const {
    throw EConvertError("Invalid argument index in format \"" + format_ + "\"");
  }

  // Numbers in a directive saturate here, well above MaxFormatWidth and any
  // argument count, so that no digit string overflows.
  static constexpr std::int64_t kTooLarge = std::int64_t(1) << 40;

  const std::string& format_;
  const Variant* args_;
  size_t count_;
  const TFormatSettings& settings_;
  std::string result_;
  std::string field_;       // the text of a converted argument, when it needs one
  std::string_view piece_;  // what the directive writes before padding
  size_t pos_ = 0;
  std::int64_t next_ = 0;           // the argument the next directive takes
  bool starRead_ = false;            // whether the last number came from a '*'
  bool hasPendingIndex_ = false;     // an explicit index not yet applied
  std::int64_t pendingIndex_ = 0;
};

}  // namespace

std::string Format(const std::string& format, std::initializer_list<Variant> args) {
  return Formatter(format, args.begin(), args.size(), DefaultFormatSettings()).Run();
}

std::string Format(const std::string& format, const std::vector<Variant>& args) {
  return Formatter(format, args.data(), args.size(), DefaultFormatSettings()).Run();
}

std::string Format(const std::string& format, std::initializer_list<Variant> args,
                   const TFormatSettings& settings) {
  return Formatter(format, args.begin(), args.size(), settings).Run();
}

std::string Format(const std::string& format, const std::vector<Variant>& args,
                   const TFormatSettings& settings) {
  return Formatter(format, args.data(), args.size(), settings).Run();
}

// ---- Integers --------------------------------------------------------------------------

std::string IntToStr(std::int32_t value) { return DecimalText(value); }
std::string IntToStr(std::int64_t value) { return DecimalText(value); }
std::string UIntToStr(std::uint64_t value) { return DecimalText(value); }
std::string_view DecimalDigits(std::int64_t value, TDecimalBuffer& buffer) {
  return DecimalDigitsOf(value, buffer);
}
std::string_view UDecimalDigits(std::uint64_t value, TDecimalBuffer& buffer) {
  return DecimalDigitsOf(value, buffer);
}

std::string IntToHex(std::int32_t value, int digits) {
  return HexText(static_cast<std::uint32_t>(value), digits);
}
std::string IntToHex(std::int64_t value, int digits) {
  return HexText(static_cast<std::uint64_t>(value), digits);
}
std::string IntToHex(std::uint64_t value, int digits) { return HexText(value, digits); }

void Val(const std::string& s, std::int32_t& value, int& code) {
  std::uint64_t bits = 0;
  code = ReadInteger(s, kInt32Limits, bits);
  value = code == 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)) : 0;
}

void Val(const std::string& s, std::int64_t& value, int& code) {
  std::uint64_t bits = 0;
  code = ReadInteger(s, kInt64Limits, bits);
  value = code == 0 ? static_cast<std::int64_t>(bits) : 0;
}

void Val(const std::string& s, std::uint64_t& value, int& code) {
  std::uint64_t bits = 0;
  code = ReadInteger(s, kQWordLimits, bits);
  value = code == 0 ? bits : 0;
}

void Val(const std::string& s, double& value, int& code) {
  double result = 0;
  code = ReadDouble(s, result);
  value = code == 0 ? result : 0;
}

bool TryStrToInt(const std::string& s, std::int32_t& value) {
  std::int32_t result;
  int code;
  Val(s, result, code);
  if (code != 0) return false;
  value = result;
  return true;
}

bool TryStrToInt64(const std::string& s, std::int64_t& value) {
  std::int64_t result;
  int code;
  Val(s, result, code);
  if (code != 0) return false;
  value = result;
  return true;
}

std::int32_t StrToInt(const std::string& s) {
  std::int32_t value;
  if (!TryStrToInt(s, value)) RaiseInvalidInteger(s);
  return value;
}

std::int64_t StrToInt64(const std::string& s) {
  std::int64_t value;
  if (!TryStrToInt64(s, value)) RaiseInvalidInteger(s);
  return value;
}

std::int32_t StrToIntDef(const std::string& s, std::int32_t defaultValue) {
  std::int32_t value;
  return TryStrToInt(s, value) ? value : defaultValue;
}

std::int64_t StrToInt64Def(const std::string& s, std::int64_t defaultValue) {
  std::int64_t value;
  return TryStrToInt64(s, value) ? value : defaultValue;
}

// ---- Booleans --------------------------------------------------------------------------

bool TryStrToBool(const std::string& s, bool& value) {
  double number;
  int code;
  Val(s, number, code);
  if (code == 0) {
    value = number != 0;
    return true;
  }
  if (s.size() == 4 && SameWordNoCase(s, 0, "true")) {
    value = true;
    return true;
  }
  if (s.size() == 5 && SameWordNoCase(s, 0, "false")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(const std::string& s) {
  bool value;
  if (!TryStrToBool(s, value)) throw EConvertError("\"" + s + "\" is not a valid boolean.");
  return value;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

}  // namespace qel
