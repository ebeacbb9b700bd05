#include "platform/zdb/zpostgres.h"

#include <libpq-fe.h>

#include <poll.h>
#include <cerrno>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/db/params.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant.h"
#include "platform/zdb/zpgbinary.h"
#include "platform/zdb/zpgtext.h"

namespace qel::zdb {

namespace {

// ---- Types ----------------------------------------------------------------------------------

TZColumnInfo DescribeColumn(const PGresult* result, int column, TZControlsCodePage codePage) {
  TZColumnInfo info;
  info.Name = PQfname(result, column);
  const Oid type = PQftype(result, column);
  const int modifier = PQfmod(result, column);
  info.Native = static_cast<int>(type);
  switch (type) {
    case kBool: info.Type = ftBoolean; break;
    case kBytea: info.Type = ftBlob; break;
    case kInt2: info.Type = ftSmallint; break;
    case kInt4: info.Type = ftInteger; break;
    case kInt8: case kOid: info.Type = ftLargeint; break;
    case kFloat4: case kFloat8: info.Type = ftFloat; break;
    case kDate: info.Type = ftDate; break;
    case kTime: case kTimeTz: info.Type = ftTime; break;
    case kTimestamp: case kTimestampTz: info.Type = ftDateTime; break;
    case kChar: info.SetText(1); break;
    case kName: info.SetText(63); break;
    case kUuid: info.SetText(36); break;
    case kVarchar: case kBpchar: info.SetText(modifier >= 4 ? modifier - 4 : 0); break;
    case kNumeric:
      if (modifier >= 4) {
        info.Precision = ((modifier - 4) >> 16) & 0xFFFF;
        info.Scale = (modifier - 4) & 0xFFFF;
      }
      // Money-like decimals fit Currency exactly; any other keeps its digits
      // as a decimal text.
      if (modifier >= 4 && info.Scale <= 4 && info.Precision <= 18) {
        info.Type = ftBCD;
        info.Size = info.Scale;
      } else {
        info.Type = ftFMTBcd;
        info.Size = modifier >= 4 ? info.Scale : 8;
        if (info.Precision == 0) info.Precision = 32;
      }
      break;
    case kText:
    default:
      info.Type = ftMemo;
      break;
  }
  if (codePage == cCP_UTF16) {
    if (info.Type == ftString) info.Type = ftWideString;
    if (info.Type == ftMemo) info.Type = ftWideMemo;
  }
  return info;
}

// ---- Values in text form -------------------------------------------------------------------

[[noreturn]] void ValueError(const TZColumnInfo& column, std::string_view text, const char* what) {
  throw EZDatabaseError("Column \"" + column.Name + "\": \"" + std::string(text) + "\" is not " + what);
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size()) return true;
  // The server writes infinities in full.
  if (text == "Infinity") value = HUGE_VAL;
  else if (text == "-Infinity") value = -HUGE_VAL;
  else return false;
  return true;
}

bool ParseBoolean(std::string_view text, bool& value) {
  if (text == "t" || text == "true" || text == "1") value = true;
  else if (text == "f" || text == "false" || text == "0") value = false;
  else return false;
  return true;
}

// Integers; a boolean or a decimal column read into an integer field gives
// its number (decimals rounded half away from zero).
std::int64_t IntegerOf(std::string_view text, const TZColumnInfo& column) {
  // The usual case, up to 18 digits with an optional sign, digit by digit.
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (text.size() > first && text.size() - first <= 18) {
    std::int64_t value = 0;
    std::size_t i = first;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      value = value * 10 + (text[i] - '0');
    if (i == text.size()) return negative ? -value : value;
  }
  std::int64_t value;
  if (ParseInt64(text, value)) return value;
  bool flag;
  if (ParseBoolean(text, flag)) return flag ? 1 : 0;
  double number;
  if (ParseDouble(text, number) && std::isfinite(number) && std::fabs(number) < 9.2e18)
    return std::llround(number);
  ValueError(column, text, "an integer");
}

Currency CurrencyOf(std::string_view text, const TZColumnInfo& column) {
  // The usual case, digits with at most four decimals, exactly and quickly.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::int64_t raw = 0;
  int decimals = -1;
  bool simple = i < text.size();
  for (; i < text.size() && simple; ++i) {
    const char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 4 && raw < 90000000000000000) {
      raw = raw * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      simple = false;
    }
  }
  if (simple) {
    for (int d = std::max(decimals, 0); d < 4; ++d) raw *= 10;
    return Currency::FromRaw(negative ? -raw : raw);
  }
  Currency value;
  if (Currency::TryParse(std::string(text), value)) return value;
  ValueError(column, text, "a number");
}

// Reads `digits` (or, with 0, as many as there are) decimal digits.
bool ReadNumber(std::string_view text, std::size_t& i, int digits, int& value) {
  const std::size_t start = i;
  value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' &&
         (digits == 0 || static_cast<int>(i - start) < digits)) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return i > start && (digits == 0 || static_cast<int>(i - start) == digits);
}

// The time of day of "HH:MM:SS[.ffffff]" as a fraction of a day; a zone
// ("+03", "-05:30") after it is passed over: times are wall-clock times.
bool ParseTimeOfDay(std::string_view text, std::size_t& i, double& fraction) {
  int hour, minute, second = 0;
  if (!ReadNumber(text, i, 2, hour) || i >= text.size() || text[i++] != ':' ||
      !ReadNumber(text, i, 2, minute))
    return false;
  if (i < text.size() && text[i] == ':') {
    ++i;
    if (!ReadNumber(text, i, 2, second)) return false;
  }
  double micro = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      micro += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  }
  if (hour > 24 || minute > 59 || second > 60) return false;
  fraction = (hour * 3600.0 + minute * 60.0 + second + micro) / 86400.0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) i = text.size();
  return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.ffffff][zone]" or a time alone.
TDateTime DateTimeOf(std::string_view text, const TZColumnInfo& column) {
  std::size_t i = 0;
  double time = 0;
  if (column.Native == kTime || column.Native == kTimeTz) {
    if (ParseTimeOfDay(text, i, time) && i == text.size()) return time;
    ValueError(column, text, "a time");
  }
  int year, month, day;
  TDateTime date;
  if (!ReadNumber(text, i, 0, year) || i >= text.size() || text[i++] != '-' ||
      !ReadNumber(text, i, 2, month) || i >= text.size() || text[i++] != '-' ||
      !ReadNumber(text, i, 2, day) || year > 9999 ||
      !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date))
    ValueError(column, text, "a date between the years 1 and 9999");
  if (i < text.size() && (text[i] == ' ' || text[i] == 'T')) {
    ++i;
    if (!ParseTimeOfDay(text, i, time)) ValueError(column, text, "a date and time");
  }
  if (i != text.size()) ValueError(column, text, "a date between the years 1 and 9999");
  return date >= 0 ? date + time : date - time;
}

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bytea in its hex text form ("\x0a1b...").
std::string BytesOf(std::string_view text, const TZColumnInfo& column) {
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0)
    ValueError(column, text.substr(0, 16), "bytea in hex form");
  std::string bytes((text.size() - 2) / 2, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const int high = HexDigit(text[2 + 2 * k]);
    const int low = HexDigit(text[3 + 2 * k]);
    if (high < 0 || low < 0) ValueError(column, text.substr(0, 16), "bytea in hex form");
    bytes[k] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

void WriteValue(std::string_view text, const TZColumnInfo& column, const TZBinding& binding,
                std::string& record, const TRecordLayout& layout) {
  const int slot = binding.Slot;
  switch (binding.Target) {
    case TZTarget::Boolean: {
      bool value;
      if (!ParseBoolean(text, value)) value = IntegerOf(text, column) != 0;
      layout.Write<bool>(record, slot, value);
      break;
    }
    case TZTarget::Int16: {
      const std::int64_t value = IntegerOf(text, column);
      if (value < INT16_MIN || value > INT16_MAX) ValueError(column, text, "a small integer");
      layout.Write<std::int16_t>(record, slot, static_cast<std::int16_t>(value));
      break;
    }
    case TZTarget::Word: {
      const std::int64_t value = IntegerOf(text, column);
      if (value < 0 || value > UINT16_MAX) ValueError(column, text, "a word");
      layout.Write<std::uint16_t>(record, slot, static_cast<std::uint16_t>(value));
      break;
    }
    case TZTarget::Int32: {
      const std::int64_t value = IntegerOf(text, column);
      if (value < INT32_MIN || value > INT32_MAX) ValueError(column, text, "an integer");
      layout.Write<std::int32_t>(record, slot, static_cast<std::int32_t>(value));
      break;
    }
    case TZTarget::Int64:
      layout.Write<std::int64_t>(record, slot, IntegerOf(text, column));
      break;
    case TZTarget::Float: {
      double value;
      if (!ParseDouble(text, value)) value = static_cast<double>(IntegerOf(text, column));
      layout.Write<double>(record, slot, value);
      break;
    }
    case TZTarget::Currency:
      layout.Write<std::int64_t>(record, slot, CurrencyOf(text, column).Raw);
      break;
    case TZTarget::Date:
      layout.Write<double>(record, slot, DateTimeOf(text, column));
      break;
    case TZTarget::Text:
    case TZTarget::Decimal:
      layout.WriteBytes(record, slot, text);
      break;
    case TZTarget::WideText: {
      layout.WriteBytes(record, slot, BytesOfWide(Cp1251ToUtf16(std::string(text))));
      break;
    }
    case TZTarget::Binary:
      if (column.Native == kBytea) {
        layout.WriteBytes(record, slot, BytesOf(text, column));
      } else {
        layout.WriteBytes(record, slot, text);
      }
      break;
  }
}

// ---- The usual forms, read quickly ----------------------------------------------------------
//
// libpq ends every value of a text result with a zero byte, and a value of
// a text result never holds one (the server refuses it in text). The usual
// forms of numbers, dates and booleans are therefore read up to that byte,
// without asking libpq for the length; each reader below takes only what
// the general reading above takes to the very same value, and answers false
// for anything else, which then goes the general way with its length.

// An integer of 1 to 18 digits with an optional minus.
bool ReadPlainInteger(const char* text, std::int64_t& value) noexcept {
  const bool negative = *text == '-';
  const char* digit = text + negative;
  std::int64_t number = 0;
  int digits = 0;
  for (; static_cast<unsigned>(*digit - '0') <= 9; ++digit, ++digits) {
    if (digits == 18) return false;
    number = number * 10 + (*digit - '0');
  }
  if (*digit != '\0' || digits == 0) return false;
  value = negative ? -number : number;
  return true;
}

// Digits with an optional minus and at most four decimals after a point,
// below the bound the general reading keeps to.
bool ReadPlainCurrency(const char* text, std::int64_t& raw) noexcept {
  const bool negative = *text == '-';
  const char* at = text + negative;
  std::int64_t number = 0;
  int digits = 0;
  for (; static_cast<unsigned>(*at - '0') <= 9; ++at, ++digits) {
    if (number >= 90000000000000000) return false;
    number = number * 10 + (*at - '0');
  }
  int decimals = 0;
  if (*at == '.') {
    for (++at; static_cast<unsigned>(*at - '0') <= 9; ++at, ++decimals) {
      if (decimals == 4 || number >= 90000000000000000) return false;
      number = number * 10 + (*at - '0');
    }
    digits += decimals;
  }
  if (*at != '\0' || digits == 0) return false;
  for (; decimals < 4; ++decimals) number *= 10;
  raw = negative ? -number : number;
  return true;
}

// A date "YYYY-MM-DD" of a real calendar day.
bool ReadPlainDate(const char* text, TDateTime& date) noexcept {
  auto digit = [text](int at) { return static_cast<unsigned>(text[at] - '0'); };
  // In order, so that nothing past the end of a shorter text is read.
  for (int at = 0; at < 10; ++at)
    if (at == 4 || at == 7 ? text[at] != '-' : digit(at) > 9) return false;
  if (text[10] != '\0') return false;
  const unsigned year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const unsigned month = digit(5) * 10 + digit(6), day = digit(8) * 10 + digit(9);
  return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date);
}

// Writes an integer into an integer slot; false when the slot's kind cannot
// hold it (the general reading then raises its error).
bool WriteIntegerInRange(std::int64_t value, const TZBinding& binding, std::string& record,
                         const TRecordLayout& layout) {
  const int slot = binding.Slot;
  switch (binding.Target) {
    case TZTarget::Int64:
      layout.Write<std::int64_t>(record, slot, value);
      return true;
    case TZTarget::Int32:
      if (value < INT32_MIN || value > INT32_MAX) return false;
      layout.Write<std::int32_t>(record, slot, static_cast<std::int32_t>(value));
      return true;
    case TZTarget::Int16:
      if (value < INT16_MIN || value > INT16_MAX) return false;
      layout.Write<std::int16_t>(record, slot, static_cast<std::int16_t>(value));
      return true;
    case TZTarget::Word:
      if (value < 0 || value > UINT16_MAX) return false;
      layout.Write<std::uint16_t>(record, slot, static_cast<std::uint16_t>(value));
      return true;
    default:
      return false;
  }
}

// Writes the value in its usual form into its slot; false when it has
// another form (or, for the targets read here, when the value would be
// refused: the general reading then raises its error).
bool WritePlainValue(const char* text, const TZColumnInfo& column, const TZBinding& binding,
                     std::string& record, const TRecordLayout& layout) {
  const int slot = binding.Slot;
  switch (binding.Target) {
    case TZTarget::Boolean:
      if ((text[0] != 't' && text[0] != 'f') || text[1] != '\0') return false;
      layout.Write<bool>(record, slot, text[0] == 't');
      return true;
    case TZTarget::Int16:
    case TZTarget::Word:
    case TZTarget::Int32:
    case TZTarget::Int64: {
      std::int64_t value;
      return ReadPlainInteger(text, value) && WriteIntegerInRange(value, binding, record, layout);
    }
    case TZTarget::Currency: {
      std::int64_t raw;
      if (!ReadPlainCurrency(text, raw)) return false;
      layout.Write<std::int64_t>(record, slot, raw);
      return true;
    }
    case TZTarget::Date: {
      TDateTime date;
      if (column.Native != kDate || !ReadPlainDate(text, date)) return false;
      layout.Write<double>(record, slot, date);
      return true;
    }
    default:
      return false;
  }
}

// ---- Values in binary form ------------------------------------------------------------------
//
// A binary cursor gives every value in binary form (only when each of its
// columns has one read here, see zpgbinary.h). The usual pairs of a type and
// a slot are written directly, to the very value the text form's reading
// gives; anything else goes through the text the server would have written,
// read as a text value is, so values and errors stay the same.

// The days from 2000-01-01 of 0001-01-01 and 9999-12-31, the dates a date
// field holds, and of 1899-12-30, the day 0 of a TDateTime.
constexpr std::int32_t kFirstFieldDay = -730119, kLastFieldDay = 2921939, kDayZero = -36526;

bool WriteBinaryDirectly(std::string_view bytes, const TZColumnInfo& column, const TZBinding& binding,
                         std::string& record, const TRecordLayout& layout) {
  const auto type = static_cast<unsigned>(column.Native);
  const int slot = binding.Slot;
  switch (binding.Target) {
    case TZTarget::Text:
      if (!PgBinaryIsText(type)) return false;
      layout.WriteBytes(record, slot, bytes);
      return true;
    case TZTarget::Boolean:
      if (type != kBool || bytes.size() != 1) return false;
      layout.Write<bool>(record, slot, bytes[0] != 0);
      return true;
    case TZTarget::Int16:
    case TZTarget::Word:
    case TZTarget::Int32:
    case TZTarget::Int64: {
      std::int64_t value;
      return PgBinaryInteger(type, bytes, value) && WriteIntegerInRange(value, binding, record, layout);
    }
    case TZTarget::Float: {
      double value;
      std::int64_t integer;
      if (PgBinaryInteger(type, bytes, integer)) value = static_cast<double>(integer);
      else if (!PgBinaryFloat(type, bytes, value)) return false;
      layout.Write<double>(record, slot, value);
      return true;
    }
    case TZTarget::Currency: {
      std::int64_t raw;
      if (type != kNumeric || !PgBinarySmallMoney(bytes, raw)) return false;
      layout.Write<std::int64_t>(record, slot, raw);
      return true;
    }
    case TZTarget::Date: {
      std::int32_t days;
      if (type != kDate || !PgBinaryDays(bytes, days) || days < kFirstFieldDay || days > kLastFieldDay)
        return false;
      layout.Write<double>(record, slot, static_cast<double>(days - kDayZero));
      return true;
    }
    case TZTarget::Binary:
      if (type != kBytea) return false;
      layout.WriteBytes(record, slot, bytes);
      return true;
    default:
      return false;
  }
}

void WriteBinaryValue(std::string_view bytes, const TZColumnInfo& column, const TZBinding& binding,
                      std::string& record, const TRecordLayout& layout) {
  if (WriteBinaryDirectly(bytes, column, binding, record, layout)) return;
  // libpq ends binary values with a zero byte too, and a text holds none.
  if (PgBinaryIsText(static_cast<unsigned>(column.Native))) {
    if (!WritePlainValue(bytes.data(), column, binding, record, layout))
      WriteValue(bytes, column, binding, record, layout);
    return;
  }
  const std::string text = PgTextOfBinary(static_cast<unsigned>(column.Native), bytes);
  if (!WritePlainValue(text.c_str(), column, binding, record, layout))
    WriteValue(text, column, binding, record, layout);
}

// What the server says of a character that the client's code page lacks,
// when it converts a text itself: the same failure, in the same words.
[[noreturn]] void RefuseUtf8Character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::string bytes;
  for (std::size_t i = at; i < std::min(text.size(), at + length); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02x", bytes.empty() ? "" : " ",
                  static_cast<unsigned char>(text[i]));
    bytes += hex;
  }
  const std::string primary = "character with byte sequence " + bytes +
                              " in encoding \"UTF8\" has no equivalent in encoding \"WIN1251\"";
  EZDatabaseError error("ERROR:  " + primary, 0, "22P05");
  error.ServerText = primary;
  throw error;
}

// A text that came in UTF-8, in windows-1251: the text itself when it is
// ASCII, else its conversion in `buffer`. Either ends in a zero byte, as
// libpq's values do.
std::string_view Cp1251Text(std::string_view text, std::string& buffer) {
  const auto wide =
      std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (wide == text.end()) return text;
  const auto ascii = static_cast<std::size_t>(wide - text.begin());
  buffer.assign(text.data(), ascii);
  const std::size_t refused = AppendUtf8AsCp1251(buffer, text.substr(ascii));
  if (refused != std::string_view::npos) RefuseUtf8Character(text, ascii + refused);
  return buffer;
}

// `converted` holds a text converted from UTF-8 while it is written.
void DecodeRow(const PGresult* result, int row, const std::vector<TZColumnInfo>& columns,
               std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings, std::string& converted) {
  layout.InitRecord(record);
  if (PQbinaryTuples(result)) {
    for (const TZBinding& binding : bindings) {
      const int length = PQgetlength(result, row, binding.Column);
      if (length == 0 && PQgetisnull(result, row, binding.Column)) continue;
      const TZColumnInfo& column = columns[static_cast<std::size_t>(binding.Column)];
      std::string_view bytes(PQgetvalue(result, row, binding.Column), static_cast<std::size_t>(length));
      // Of the binary forms only those of texts are in the client's code page.
      if (column.Utf8 && PgBinaryIsText(static_cast<unsigned>(column.Native)))
        bytes = Cp1251Text(bytes, converted);
      WriteBinaryValue(bytes, column, binding, record, layout);
    }
    return;
  }
  for (const TZBinding& binding : bindings) {
    const char* value = PQgetvalue(result, row, binding.Column);
    // Only an empty value may be a null one: most values need no asking.
    if (*value == '\0' && PQgetisnull(result, row, binding.Column)) continue;
    const TZColumnInfo& column = columns[static_cast<std::size_t>(binding.Column)];
    std::string_view text(value, static_cast<std::size_t>(PQgetlength(result, row, binding.Column)));
    if (column.Utf8) {
      text = Cp1251Text(text, converted);
      value = text.data();
    }
    if (WritePlainValue(value, column, binding, record, layout)) continue;
    WriteValue(text, column, binding, record, layout);
  }
}

// ---- Parameters -------------------------------------------------------------------------------

std::string PgDate(TDateTime value) {
  Word year, month, day;
  DecodeDate(value, year, month, day);
  if (year == 0) throw EZDatabaseError("A date before the year 1 cannot be sent to the server");
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", year, month, day);
  return buffer;
}

std::string PgTime(TDateTime value) {
  Word hour, minute, second, msec;
  DecodeTime(value, hour, minute, second, msec);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", hour, minute, second, msec);
  return buffer;
}

std::string PgDateTime(TDateTime value) { return PgDate(value) + ' ' + PgTime(value); }

std::string PgFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return InvariantFloat(value);
}

// The invariant text of a value of any type; null values never come here.
std::string TextOfVariant(const Variant& value) {
  switch (value.BaseType()) {
    case varBoolean: return value.AsBoolean() ? "1" : "0";
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return std::to_string(value.AsInt64());
    case varQWord: return std::to_string(value.AsQWord());
    case varSingle: case varDouble: return PgFloat(value.AsDouble());
    case varCurrency: return InvariantCurrency(value.AsCurrency());
    case varDate: {
      const TDateTime date = value.AsDate();
      return date == std::trunc(date) ? PgDate(date) : PgDateTime(date);
    }
    default: return value.AsString();
  }
}

// The parameters of one statement, in libpq's arrays.
struct TPgParams {
  std::vector<std::optional<std::string>> Texts;
  std::vector<const char*> Values;
  std::vector<int> Lengths;
  std::vector<int> Formats;
  std::vector<Oid> Types;

  void Add(const TParam& param) {
    Types.push_back(0);
    Formats.push_back(0);
    if (param.IsNull()) {
      Texts.emplace_back();
      return;
    }
    const Variant& value = param.Value();
    const TFieldType type = param.DataType();
    std::string text;
    if (IsBinaryParamType(type)) {
      text = BytesOfValue(value);
      Types.back() = kBytea;
      Formats.back() = 1;
    } else if (type == ftDate) {
      text = PgDate(value.AsDate());
    } else if (type == ftTime) {
      text = PgTime(value.AsDate());
    } else if (type == ftDateTime || type == ftTimeStamp) {
      text = PgDateTime(value.AsDate());
    } else {
      text = TextOfVariant(value);
    }
    if (Formats.back() == 0 && text.find('\0') != std::string::npos)
      throw EZDatabaseError("Parameter \"" + param.Name() + "\": a text cannot hold a zero byte");
    Texts.emplace_back(std::move(text));
  }

  // The pointers, once every text is in place.
  void Seal() {
    Values.clear();
    Lengths.clear();
    for (const auto& text : Texts) {
      Values.push_back(text ? text->data() : nullptr);
      Lengths.push_back(text ? static_cast<int>(text->size()) : 0);
    }
  }
  int Count() const { return static_cast<int>(Texts.size()); }
};

// One statement ready for libpq: "$n" marks and their values.
struct TPgStatement {
  std::string Text;
  TPgParams Params;
  std::size_t End = 0;  // in the text split: past the semicolon that ends it
};

// plainBackslashes: the server reads a backslash in an ordinary literal as
// an escape (standard_conforming_strings off).
std::vector<TPgStatement> PrepareStatements(const std::string& sql, const TParams* params,
                                            bool plainBackslashes) {
  std::vector<TPgStatement> prepared;
  for (TPgStatementText& piece : SplitPgStatements(sql, plainBackslashes)) {
    TPgStatement statement;
    statement.End = piece.End;
    if (!params) {
      statement.Text = std::move(piece.Text);
      prepared.push_back(std::move(statement));
      continue;
    }
    const std::vector<TSqlParameterMark> marks = FindPgParameters(piece.Text, plainBackslashes);
    // Marks of the same name share one number.
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (const TSqlParameterMark& mark : marks) {
      auto found = std::find_if(names.begin(), names.end(),
                                [&](const std::string& name) { return AnsiSameText(name, mark.name); });
      if (found == names.end()) {
        names.push_back(mark.name);
        numbers.push_back(static_cast<int>(names.size()));
      } else {
        numbers.push_back(static_cast<int>(found - names.begin()) + 1);
      }
    }
    statement.Text = ReplaceSqlParameters(piece.Text, marks, psPostgreSQL, numbers);
    for (const std::string& name : names) statement.Params.Add(*params->ParamByName(name));
    statement.Params.Seal();
    prepared.push_back(std::move(statement));
  }
  return prepared;
}

// ---- Results ------------------------------------------------------------------------------

struct ResultDeleter {
  void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

class TPgConnection;

// Rows of one statement in single-row mode, one result per row.
class TPgStreamReader final : public TZRowReader {
public:
  TPgStreamReader(std::shared_ptr<TPgConnection> connection, ResultPtr first,
                  std::vector<TZColumnInfo> columns);
  ~TPgStreamReader() override;

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override;
  bool Pending() const override { return !done_; }
  // Reads the rest without keeping it (the link is wanted and nobody takes
  // the rows, or the reader goes).
  void DiscardRest() noexcept;

private:
  void Finish();

  std::shared_ptr<TPgConnection> connection_;
  ResultPtr row_;
  std::vector<TZColumnInfo> columns_;
  std::string converted_;
  bool done_ = false;
};

// The rows of whole results already received, one after another (a batch
// fetched by several statements in one round trip gives one per statement).
class TPgResultReader final : public TZRowReader {
public:
  TPgResultReader(ResultPtr result, std::vector<TZColumnInfo> columns) : columns_(std::move(columns)) {
    results_.push_back(std::move(result));
    Start();
  }
  TPgResultReader(std::vector<ResultPtr> results, std::vector<TZColumnInfo> columns)
      : results_(std::move(results)), columns_(std::move(columns)) {
    Start();
  }

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override {
    while (row_ >= rows_) {
      if (current_ + 1 >= results_.size()) return false;
      read_ += rows_;
      row_ = 0;
      rows_ = PQntuples(results_[++current_].get());
    }
    DecodeRow(results_[current_].get(), row_++, columns_, record, layout, bindings, converted_);
    return true;
  }
  bool Pending() const override { return read_ + row_ < total_; }
  int RowCount() const override { return total_; }

private:
  void Start() {
    for (const ResultPtr& result : results_) total_ += PQntuples(result.get());
    rows_ = results_.empty() ? 0 : PQntuples(results_.front().get());
  }

  std::vector<ResultPtr> results_;
  std::vector<TZColumnInfo> columns_;
  std::size_t current_ = 0;
  int row_ = 0;    // the next row of the current result
  int rows_ = 0;   // ... and its rows
  int read_ = 0;   // the rows of the results before it
  int total_ = 0;
  std::string converted_;
};

std::vector<TZColumnInfo> ColumnsOf(const PGresult* result, TZControlsCodePage codePage) {
  std::vector<TZColumnInfo> columns;
  const int count = PQnfields(result);
  columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) columns.push_back(DescribeColumn(result, i, codePage));
  return columns;
}

const char* IsolationClause(TZTransactIsolationLevel level) {
  switch (level) {
    case tiReadUncommitted: return " ISOLATION LEVEL READ UNCOMMITTED";
    case tiReadCommitted: return " ISOLATION LEVEL READ COMMITTED";
    case tiRepeatableRead: return " ISOLATION LEVEL REPEATABLE READ";
    case tiSerializable: return " ISOLATION LEVEL SERIALIZABLE";
    case tiNone: break;
  }
  return "";
}

// Notices ("table does not exist, skipping") are not errors; nothing shows them.
void IgnoreNotice(void*, const char*) {}

// ---- The link -------------------------------------------------------------------------------

class TPgConnection final : public TZDriverConnection,
                            public std::enable_shared_from_this<TPgConnection> {
public:
  ~TPgConnection() override { Close(); }

  void Open(const TZConnectSettings& settings) override;
  void Close() noexcept override;
  bool Alive() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
  std::string LinkSetting(const std::string& key) const override;
  std::string ServerParameter(const std::string& name) const override;

  void StartTransaction(TZTransactIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  std::unique_ptr<TZRowReader> OpenQuery(const std::string& sql, const TParams* params,
                                         int timeout) override;
  std::unique_ptr<TZRowReader> OpenWholeQuery(const std::string& sql, const TParams* params,
                                              int timeout) override;
  std::int64_t Execute(const std::string& sql, const TParams* params, int timeout) override;
  void BeginReading(IZFetchOwner* reader) override;
  bool BeginBinaryReading(IZFetchOwner* reader, const std::string& sql, const TParams* params,
                          int timeout) override;
  void EndReading(const std::string& cursor, IZFetchOwner* reader) noexcept override;
  std::int64_t ExecuteInReading(const std::string& sql, const TParams* params, int timeout) override;
  std::unique_ptr<TZRowReader> FetchInReading(const std::string& sql, int timeout) override;
  bool SendInReading(const std::string& sql, int timeout, IZFetchOwner* owner, bool binary) override;
  std::unique_ptr<TZRowReader> ReceiveInReading() override;
  // The rows that came are also parsed into the result now, between rows
  // of the last batch: were they left for ReceiveInReading, the server would
  // stand idle each batch while the client parses the whole of it.
  void PollReading() noexcept override {
    if (ahead_ && conn_ && PQconsumeInput(conn_)) PQisBusy(conn_);
  }
  std::vector<TZColumnInfo> Describe(const std::string& sql, const TParams* params) override;
  void Cancel() noexcept override;

  // ---- For the readers
  PGconn* Handle() const noexcept { return conn_; }
  // The server's next result of the command sent, as PQgetResult gives it,
  // waited for as AwaitAnswer waits.
  PGresult* NextResult() noexcept {
    AwaitAnswer();
    return conn_ ? PQgetResult(conn_) : nullptr;
  }
  void StreamEnded(TPgStreamReader* reader) noexcept {
    if (streaming_ == reader) streaming_ = nullptr;
  }
  // A statement failed: puts the link back in order (the savepoint, the
  // statement's own transaction) and raises the server's text.
  [[noreturn]] void Fail(const PGresult* result);
  // The same after a failure while reading rows, when the results are
  // already drained; returns the error to raise.
  EZDatabaseError Recover(const PGresult* result) noexcept;

private:
  // Before a statement: the streaming query gives up the link, the time-out
  // is set, and inside a transaction a fresh savepoint is taken.
  void BeginStatement(int timeout, bool ownTransaction);
  void FinishPending();
  // A batch of the reading sent (its statements in one text) / its rows
  // received: every result of its statements, whole.
  void SendBatch(const std::string& sql, int timeout);
  std::unique_ptr<TZRowReader> ReceiveBatch();
  // A batch fetched ahead: its statements sent one by one in pipeline
  // mode, closed by a sync, so that a batch may be sent behind the one on
  // its way / the results of the first batch on its way, up to its sync.
  void SendPipelinedBatch(const std::string& sql, bool binary);
  std::unique_ptr<TZRowReader> ReceivePipelinedBatch();
  // The batches on their way that nobody takes are dropped, and the link
  // leaves pipeline mode.
  void DropBatchesAhead() noexcept;
  // The reader of a batch's results.
  std::unique_ptr<TZRowReader> BatchReader(std::vector<ResultPtr> results) const;
  // Runs a text of commands without parameters (savepoints, SET, BEGIN).
  void Command(const std::string& text);
  // PQexec and PQexecParams, their answer waited for as AwaitAnswer waits.
  ResultPtr Exec(const char* text);
  ResultPtr ExecParams(const TPgStatement& statement);
  // The last result of the command sent, as PQexec keeps it.
  ResultPtr LastResult();
  // Waits until the server's next answer has come, however long it takes:
  // after the AnswerTimeout the program is asked whether to wait on; when it
  // gives up, the server is asked to stop the statement, and when it does
  // not answer that either within as long, the link is dropped, so that
  // waiting ends with the loss of the link.
  void AwaitAnswer() noexcept;
  // A statement is sent while another one waits for its answer (from a
  // window the question of AwaitAnswer let the user reach).
  void CheckNotAwaiting() const;
  ResultPtr Run(const TPgStatement& statement);
  // Whether the server reads a backslash in an ordinary literal as an
  // escape now (standard_conforming_strings off), as it last reported.
  bool PlainBackslashes() const;
  // The statements of a text, split as the server reads it now.
  std::vector<TPgStatement> Statements(const std::string& sql, const TParams* params) const {
    return PrepareStatements(sql, params, PlainBackslashes());
  }
  // Runs statement `i` of those split from sql; when it changed how the
  // server reads backslashes, the statements after it are split anew.
  ResultPtr RunSplit(std::vector<TPgStatement>& statements, std::size_t i, const std::string& sql,
                     const TParams* params);
  // The link made: its settings checked and taken.
  void FinishOpen();
  // A link with the name and password as given (bytes as they are sent).
  static PGconn* Login(const TZConnectSettings& settings, const std::string& user,
                       const std::string& password);
  EZDatabaseError ErrorOf(const PGresult* result) const;
  void EndOwnTransaction();
  // Another statement wants the link: the reading transaction is committed.
  void EndReadingTransaction();
  // The transaction the cursors live in is about to end: each reader takes
  // the rows it has not read yet and ends its reading.
  void TakeRestOfReadings() noexcept;
  // Whether the statement's columns all have a binary form read here, asked
  // of the server in one round trip that also begins the reading
  // transaction (`begin`) or, inside a transaction, keeps a refusal of the
  // statement from ending it. A refusal answers false, the transaction as
  // BeginReading leaves it.
  bool DescribeForBinary(const TPgStatement& statement, bool begin, int timeout);
  // Ends pipeline mode, dropping what is left of its results.
  void LeavePipeline() noexcept;
  // Runs `action` as a statement of the reading.
  template <class Action>
  auto InReading(Action&& action);

  PGconn* conn_ = nullptr;
  PGcancel* cancel_ = nullptr;
  TZControlsCodePage codePage_ = cCP_UTF8;
  int answerTimeout_ = 0;  // seconds; 0 waits on
  bool awaiting_ = false;
  bool serverInUtf8_ = false;  // the server holds its texts in UTF-8: batches give them so
  TPgStreamReader* streaming_ = nullptr;
  bool inTransaction_ = false;
  bool ownTransaction_ = false;  // BEGIN sent for the statements of one text
  bool savepoint_ = false;       // a savepoint stands for the current statement
  int timeout_ = -1;             // statement_timeout of the session in ms; -1 unknown
  std::vector<IZFetchOwner*> readers_;  // of the cursors between BeginReading and EndReading
  bool readingTransaction_ = false;  // BEGIN sent for the cursors being read
  bool inReading_ = false;       // a statement of the reading runs now
  IZFetchOwner* ahead_ = nullptr;  // whose batches fetched ahead are on their way
  int batchesAhead_ = 0;           // ... and how many, sent in pipeline mode
};

EZDatabaseError TPgConnection::ErrorOf(const PGresult* result) const {
  std::string message = result ? PQresultErrorMessage(result) : "";
  if (message.empty() && conn_) message = PQerrorMessage(conn_);
  if (message.empty()) message = "The server gave no answer";
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  EZDatabaseError error(MessageToCp1251(std::move(message)), 0, state ? state : "");
  auto field = [result](int code) {
    const char* text = result ? PQresultErrorField(result, code) : nullptr;
    return text ? MessageToCp1251(text) : std::string();
  };
  error.ServerText = field(PG_DIAG_MESSAGE_PRIMARY);
  error.ColumnName = field(PG_DIAG_COLUMN_NAME);
  if (!Alive() && error.StatusCode.empty()) error.StatusCode = "08006";
  return error;
}

namespace {

// The status of a refused connection, read from the client library's text
// (the server's own status does not reach the client before a session).
std::string ConnectFailureStatus(const std::string& message) {
  if (message.find("password authentication failed") != std::string::npos) return "28P01";
  if (message.find("no pg_hba.conf entry") != std::string::npos) return "28000";
  if (message.find("role \"") != std::string::npos && message.find("does not exist") != std::string::npos)
    return "28000";
  if (message.find("database \"") != std::string::npos && message.find("does not exist") != std::string::npos)
    return "3D000";
  return "08001";
}

// The keepalive options that bound how long a silent network goes
// unnoticed: probes after half the time idle, then three more that share
// the other half; sends left unacknowledged as long fail the link too.
void AddSilenceBounds(int seconds, const std::function<void(const char*, std::string)>& add) {
  if (seconds <= 0) return;
  const int idle = std::max(1, seconds / 2);
  const int interval = std::max(1, (seconds - idle) / 3);
  add("keepalives", "1");
  add("keepalives_idle", std::to_string(idle));
  add("keepalives_interval", std::to_string(interval));
  add("keepalives_count", "3");
  add("tcp_user_timeout", std::to_string(seconds * 1000));
}

bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The error of a refused connection, its reason apart from the addresses tried.
EZDatabaseError ConnectFailure(PGconn* conn) {
  std::string message = MessageToCp1251(conn ? PQerrorMessage(conn) : "Out of memory");
  EZDatabaseError error(message, 0, ConnectFailureStatus(message));
  // The last line is the reason; the lines before it name the addresses tried.
  std::string reason = message;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  if (const std::size_t fatal = reason.rfind("FATAL:"); fatal != std::string::npos)
    reason = reason.substr(fatal + 6);
  else if (const std::size_t failed = reason.rfind("failed: "); failed != std::string::npos)
    reason = reason.substr(failed + 8);
  error.ServerText = Trim(reason);
  return error;
}

bool RefusedLogin(const EZDatabaseError& error) {
  return error.StatusCode == "28P01" || error.StatusCode == "28000";
}

}  // namespace

PGconn* TPgConnection::Login(const TZConnectSettings& settings, const std::string& user,
                             const std::string& password) {
  const std::string port = settings.Port > 0 ? std::to_string(settings.Port) : std::string();
  const std::string timeout = std::to_string(settings.LoginTimeout);
  std::vector<std::pair<const char*, std::string>> options;
  auto add = [&](const char* key, std::string value) {
    if (!value.empty()) options.emplace_back(key, std::move(value));
  };
  add("host", settings.HostName.empty() ? std::string("localhost") : settings.HostName);
  add("port", port);
  add("dbname", settings.Database);
  add("user", user);
  add("password", password);
  add("application_name", settings.ApplicationName);
  add("connect_timeout", timeout);
  add("client_encoding", "WIN1251");
  AddSilenceBounds(settings.SilenceTimeout, add);
  // Dates in ISO form whatever the server's default; floats in full; a
  // lock another session holds is waited for a bounded time, so that no
  // statement waits for ever on a user who has not saved.
  std::string serverOptions = "-c DateStyle=ISO,YMD -c IntervalStyle=postgres -c extra_float_digits=3";
  if (settings.LockTimeout > 0) serverOptions += " -c lock_timeout=" + std::to_string(settings.LockTimeout * 1000);
  add("options", std::move(serverOptions));
  std::vector<const char*> keys;
  std::vector<const char*> values;
  for (const auto& [key, value] : options) {
    keys.push_back(key);
    values.push_back(value.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (conn && PQstatus(conn) == CONNECTION_OK) return conn;
  EZDatabaseError error = ConnectFailure(conn);
  if (conn) PQfinish(conn);
  throw error;
}

void TPgConnection::Open(const TZConnectSettings& settings) {
  Close();
  codePage_ = settings.CodePage;
  answerTimeout_ = std::max(settings.AnswerTimeout, 0);
  // The user name and the password reach the server before the client
  // encoding holds, and it compares them, as bytes, with what it keeps:
  // UTF-8 on a UTF-8 server, windows-1251 on a WIN1251 one (the bytes of
  // the database the role was made in: roles belong to the whole server).
  // Nothing tells which before a login, so the UTF-8 form goes first, the
  // usual server's, and the windows-1251 bytes after a refusal. Neither
  // form of a name with letters past ASCII reads as a sensible name in the
  // other encoding. Plain ASCII is the same in both.
  const bool wide = !IsPlainAscii(settings.User) || !IsPlainAscii(settings.Password);
  if (!wide) {
    conn_ = Login(settings, settings.User, settings.Password);
  } else {
    try {
      conn_ = Login(settings, Cp1251ToUtf8(settings.User), Cp1251ToUtf8(settings.Password));
    } catch (const EZDatabaseError& error) {
      if (!RefusedLogin(error)) throw;
      try {
        conn_ = Login(settings, settings.User, settings.Password);
      } catch (const EZDatabaseError& again) {
        // A wrong password of the role the bytes name says more than that
        // no role has the UTF-8 name; otherwise the usual form's refusal.
        if (again.StatusCode == "28P01" && error.StatusCode != "28P01") throw;
        throw error;
      }
    }
  }
  FinishOpen();
}

void TPgConnection::FinishOpen() {
  if (std::strcmp(pg_encoding_to_char(PQclientEncoding(conn_)), "WIN1251") != 0) {
    Close();
    throw EZDatabaseError("The server cannot give texts in windows-1251");
  }
  const char* serverEncoding = PQparameterStatus(conn_, "server_encoding");
  serverInUtf8_ = serverEncoding && std::strcmp(serverEncoding, "UTF8") == 0;
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  cancel_ = PQgetCancel(conn_);
  inTransaction_ = false;
  ownTransaction_ = false;
  savepoint_ = false;
  timeout_ = -1;
  readers_.clear();
  readingTransaction_ = false;
}

std::string TPgConnection::LinkSetting(const std::string& key) const {
  if (!conn_) return std::string();
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfo(conn_), PQconninfoFree);
  for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option)
    if (key == option->keyword) return option->val ? option->val : std::string();
  return std::string();
}

std::string TPgConnection::ServerParameter(const std::string& name) const {
  const char* value = conn_ ? PQparameterStatus(conn_, name.c_str()) : nullptr;
  return value ? value : std::string();
}

bool TPgConnection::PlainBackslashes() const { return ServerParameter("standard_conforming_strings") == "off"; }

ResultPtr TPgConnection::RunSplit(std::vector<TPgStatement>& statements, std::size_t i,
                                  const std::string& sql, const TParams* params) {
  const bool before = PlainBackslashes();
  ResultPtr result = Run(statements[i]);
  if (PlainBackslashes() != before && i + 1 < statements.size()) {
    const std::size_t from = statements[i].End;
    std::vector<TPgStatement> rest = Statements(sql.substr(from), params);
    statements.resize(i + 1);
    for (TPgStatement& statement : rest) {
      statement.End += from;
      statements.push_back(std::move(statement));
    }
  }
  return result;
}

void TPgConnection::Close() noexcept {
  if (streaming_) {
    streaming_->DiscardRest();
    streaming_ = nullptr;
  }
  if (cancel_) PQfreeCancel(cancel_);
  cancel_ = nullptr;
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  ahead_ = nullptr;
  batchesAhead_ = 0;
  inTransaction_ = false;
  ownTransaction_ = false;
  savepoint_ = false;
  readers_.clear();
  readingTransaction_ = false;
}

void TPgConnection::Cancel() noexcept {
  if (!cancel_) return;
  char error[256];
  PQcancel(cancel_, error, sizeof error);
}

namespace {

// The cancel request goes on a thread of its own with a cancel object of
// its own: a server that does not answer keeps only that thread waiting.
void SendCancelAside(PGconn* conn) {
  PGcancel* cancel = PQgetCancel(conn);
  if (!cancel) return;
  std::thread([cancel] {
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
  }).detach();
}

}  // namespace

void TPgConnection::AwaitAnswer() noexcept {
  // An answer already at hand (the next row of a stream, or the rest of a
  // batch that came while the reader took the last one) is no wait: what
  // the socket holds is taken before anything is polled.
  if (!conn_ || awaiting_ || !PQisBusy(conn_)) return;
  if (!PQconsumeInput(conn_) || !PQisBusy(conn_)) return;
  const bool watched = HasWaitPulse();
  if (answerTimeout_ <= 0 && !watched) return;
  using Clock = std::chrono::steady_clock;
  struct Mark {
    bool& flag;
    ~Mark() { flag = false; }
  } mark{awaiting_};
  awaiting_ = true;
  // Without a bound of the link's own, a cancel the watch asked for is
  // waited for this long before the link goes.
  constexpr int kCancelAnswerSeconds = 30;
  const bool asking = answerTimeout_ > 0;
  const auto bound = std::chrono::seconds(asking ? answerTimeout_ : kCancelAnswerSeconds);
  const Clock::time_point started = Clock::now();
  Clock::time_point deadline = started + bound;
  bool cancelSent = false;
  auto giveUp = [&] {
    SendCancelAside(conn_);
    cancelSent = true;
    deadline = Clock::now() + bound;
  };
  while (PQisBusy(conn_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const long long slice = std::min<long long>(left.count(), watched ? 100 : 1000);
    pollfd link{PQsocket(conn_), POLLIN, 0};
    const int ready = slice > 0 ? poll(&link, 1, static_cast<int>(slice)) : 0;
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      // A link that failed leaves PQgetResult to tell.
      if (!PQconsumeInput(conn_)) return;
      continue;
    }
    if (watched && !cancelSent) {
      bool stop = false;
      try {
        stop = PulseAsksToGiveUp();
      } catch (...) {
        stop = true;
      }
      if (!conn_) return;
      if (stop) {
        giveUp();
        continue;
      }
    }
    if (Clock::now() < deadline) continue;
    if (cancelSent) {
      // Neither the statement nor its cancel answered: the link goes, and
      // libpq reads the end of it as the loss it is.
      shutdown(PQsocket(conn_), SHUT_RDWR);
      PQconsumeInput(conn_);
      return;
    }
    if (!asking) {
      deadline = Clock::now() + bound;
      continue;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
    bool waitOn = true;
    try {
      waitOn = AskWhetherToWaitOn(static_cast<int>(waited.count()));
    } catch (...) {
      waitOn = false;
    }
    if (!conn_) return;
    if (waitOn) {
      deadline = Clock::now() + bound;
    } else {
      giveUp();
    }
  }
}

void TPgConnection::CheckNotAwaiting() const {
  if (awaiting_) throw EZDatabaseError("The link still waits for the server's answer to another statement");
}

ResultPtr TPgConnection::LastResult() {
  ResultPtr last;
  while (PGresult* result = NextResult()) {
    last.reset(result);
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) break;
    if (PQstatus(conn_) == CONNECTION_BAD) break;
  }
  return last;
}

ResultPtr TPgConnection::Exec(const char* text) {
  if (!conn_) return nullptr;
  if (!PQsendQuery(conn_, text)) return nullptr;
  return LastResult();
}

ResultPtr TPgConnection::ExecParams(const TPgStatement& statement) {
  const TPgParams& p = statement.Params;
  if (!PQsendQueryParams(conn_, statement.Text.c_str(), p.Count(), p.Types.data(), p.Values.data(),
                         p.Lengths.data(), p.Formats.data(), 0))
    return nullptr;
  return LastResult();
}

void TPgConnection::FinishPending() {
  if (IZFetchOwner* owner = ahead_) {
    owner->FetchRemaining();
    // An owner that did not take its batches leaves them unread: they go.
    if (ahead_ == owner) DropBatchesAhead();
  }
  while (streaming_) {
    TPgStreamReader* reader = streaming_;
    if (IZFetchOwner* owner = reader->Owner()) owner->FetchRemaining();
    if (streaming_ == reader) reader->DiscardRest();
  }
}

void TPgConnection::Command(const std::string& text) {
  if (!conn_) throw EZDatabaseError("Not connected");
  CheckNotAwaiting();
  ResultPtr result = Exec(text.c_str());
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.get());
}

void TPgConnection::BeginStatement(int timeout, bool ownTransaction) {
  CheckNotAwaiting();
  FinishPending();
  if (!conn_) throw EZDatabaseError("Not connected");
  if (!inReading_) EndReadingTransaction();
  std::string prelude;
  const int timeoutMs = std::max(timeout, 0) * 1000;
  if (timeoutMs != timeout_) prelude += "SET statement_timeout = " + std::to_string(timeoutMs) + ";";
  if (inTransaction_) {
    // One savepoint at a time: the last one is let go before the next.
    if (savepoint_) prelude += "RELEASE SAVEPOINT qel_sp;";
    prelude += "SAVEPOINT qel_sp";
    savepoint_ = false;  // until the new one stands
  } else if (ownTransaction) {
    prelude += "BEGIN";
  }
  if (!prelude.empty()) {
    Command(prelude);
    timeout_ = timeoutMs;
    savepoint_ = inTransaction_;
    ownTransaction_ = !inTransaction_ && ownTransaction;
  }
}

void TPgConnection::EndOwnTransaction() {
  if (!ownTransaction_) return;
  ownTransaction_ = false;
  Command("COMMIT");
}

void TPgConnection::EndReadingTransaction() {
  if (!readingTransaction_) return;
  TakeRestOfReadings();
  // The last reader's end, or a failure of its reading, ended it already.
  if (!readingTransaction_) return;
  Command("COMMIT");
  readingTransaction_ = false;
}

void TPgConnection::TakeRestOfReadings() noexcept {
  // Each reader leaves the list as it ends its reading; one that ended
  // meanwhile (its rows ran out while another one read) is not told.
  const std::vector<IZFetchOwner*> readers = readers_;
  for (IZFetchOwner* reader : readers)
    if (reader && std::find(readers_.begin(), readers_.end(), reader) != readers_.end())
      reader->FetchRemaining();
}

template <class Action>
auto TPgConnection::InReading(Action&& action) {
  struct Mark {
    bool& flag;
    ~Mark() { flag = false; }
  } mark{inReading_};
  inReading_ = true;
  return action();
}

void TPgConnection::BeginReading(IZFetchOwner* reader) {
  FinishPending();
  if (!conn_) throw EZDatabaseError("Not connected");
  if (!inTransaction_ && !readingTransaction_) {
    Command("BEGIN");
    readingTransaction_ = true;
  }
  readers_.push_back(reader);
}

bool TPgConnection::BeginBinaryReading(IZFetchOwner* reader, const std::string& sql,
                                       const TParams* params, int timeout) {
  FinishPending();
  if (!conn_) throw EZDatabaseError("Not connected");
  const std::vector<TPgStatement> statements = Statements(sql, params);
  const bool begin = !inTransaction_ && !readingTransaction_;
  bool binary = false;
  if (statements.size() == 1) {
    binary = DescribeForBinary(statements.front(), begin, timeout);
  } else if (begin) {
    Command("BEGIN");
  }
  if (begin) readingTransaction_ = true;
  readers_.push_back(reader);
  return binary;
}

namespace {

// The savepoint that keeps a refused description from ending the
// transaction it is asked in.
constexpr const char* kDescribeSavepoint = "qel_describe";

}  // namespace

bool TPgConnection::DescribeForBinary(const TPgStatement& statement, bool begin, int timeout) {
  const int timeoutMs = std::max(timeout, 0) * 1000;
  std::vector<std::string> before;
  // Set outside the savepoint, so that going back to it keeps the setting.
  if (timeoutMs != timeout_) before.push_back("SET statement_timeout = " + std::to_string(timeoutMs));
  before.push_back(begin ? std::string("BEGIN") : std::string("SAVEPOINT ") + kDescribeSavepoint);
  const std::string after = begin ? std::string() : std::string("RELEASE SAVEPOINT ") + kDescribeSavepoint;
  auto send = [this](const std::string& command) {
    return PQsendQueryParams(conn_, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  };
  bool sent = PQenterPipelineMode(conn_) == 1;
  for (const std::string& command : before) sent = sent && send(command);
  const TPgParams& p = statement.Params;
  sent = sent && PQsendPrepare(conn_, "", statement.Text.c_str(), p.Count(), p.Types.data()) == 1 &&
         PQsendDescribePrepared(conn_, "") == 1 && (after.empty() || send(after)) &&
         PQpipelineSync(conn_) == 1;
  if (!sent) {
    // Nothing is asked: the reading begins as it always did.
    LeavePipeline();
    if (begin) Command("BEGIN");
    return false;
  }
  // Each command gives one result and a null; the sync ends them.
  const std::size_t commands = before.size() + 2 + (after.empty() ? 0 : 1);
  const std::size_t describe = before.size() + 1;
  ResultPtr described, failed;
  bool orderly = true;
  for (std::size_t k = 0; k < commands && orderly; ++k) {
    ResultPtr result(NextResult());
    orderly = result != nullptr;
    if (!orderly) break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK) {
      if (k == describe) described = std::move(result);
    } else if (status != PGRES_PIPELINE_ABORTED && !failed) {
      failed = std::move(result);
    }
    if (PGresult* extra = NextResult()) {
      PQclear(extra);
      orderly = false;
    }
  }
  if (orderly) {
    ResultPtr sync(NextResult());
    orderly = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
  }
  LeavePipeline();
  if (!Alive()) throw Recover(failed.get());
  if (failed || !described || !orderly) {
    // The statement was refused: its DECLARE is left to raise that as it
    // always did, in a transaction as it was.
    if (begin) {
      Command("ROLLBACK; BEGIN");
    } else {
      Command(std::string("ROLLBACK TO SAVEPOINT ") + kDescribeSavepoint + "; RELEASE SAVEPOINT " +
              kDescribeSavepoint);
    }
    return false;
  }
  timeout_ = timeoutMs;
  const int count = PQnfields(described.get());
  bool binary = count > 0;
  for (int i = 0; i < count && binary; ++i) binary = PgReadsBinary(PQftype(described.get(), i));
  return binary;
}

void TPgConnection::LeavePipeline() noexcept {
  int nulls = 0;
  while (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF && !PQexitPipelineMode(conn_) && nulls < 2 &&
         PQstatus(conn_) == CONNECTION_OK) {
    if (PGresult* rest = NextResult()) {
      PQclear(rest);
      nulls = 0;
    } else {
      ++nulls;
    }
  }
}

void TPgConnection::EndReading(const std::string& cursor, IZFetchOwner* reader) noexcept {
  const auto found = std::find(readers_.begin(), readers_.end(), reader);
  // A reader no longer listed lost its cursor with the transaction it
  // lived in: there is nothing to close.
  if (found == readers_.end()) return;
  readers_.erase(found);
  if (!conn_) return;
  try {
    FinishPending();
    // The last reader's cursor goes with the reading transaction's end, in
    // one round trip; any other cursor is closed alone.
    if (cursor.empty()) {
      if (readers_.empty()) EndReadingTransaction();
    } else if (readingTransaction_ && readers_.empty()) {
      // Should the close fail, the failure rolls the transaction back.
      Command("CLOSE " + cursor + "; COMMIT");
      readingTransaction_ = false;
    } else {
      InReading([&] { return Execute("CLOSE " + cursor, nullptr, 0); });
    }
  } catch (...) {
  }
}

std::int64_t TPgConnection::ExecuteInReading(const std::string& sql, const TParams* params,
                                             int timeout) {
  return InReading([&] { return Execute(sql, params, timeout); });
}

std::unique_ptr<TZRowReader> TPgConnection::FetchInReading(const std::string& sql, int timeout) {
  SendBatch(sql, timeout);
  return ReceiveBatch();
}

bool TPgConnection::SendInReading(const std::string& sql, int timeout, IZFetchOwner* owner,
                                  bool binary) {
  // A batch behind the owner's own batch on its way goes straight into the
  // pipeline: the server finds it waiting when it has sent the one before,
  // and never stands idle for the reader to ask again.
  if (ahead_ != owner || batchesAhead_ == 0) {
    InReading([&] {
      BeginStatement(timeout, false);
      return 0;
    });
    if (PQenterPipelineMode(conn_) != 1) Fail(nullptr);
  }
  SendPipelinedBatch(sql, binary);
  ahead_ = owner;
  ++batchesAhead_;
  return true;
}

void TPgConnection::SendPipelinedBatch(const std::string& sql, bool binary) {
  // Through the extended protocol the format of the rows is the one asked
  // for here, whatever the cursor was declared with.
  const int format = binary ? 1 : 0;
  auto send = [this](const std::string& text, int resultFormat) {
    return PQsendQueryParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, resultFormat) == 1;
  };
  // The texts come in UTF-8 and are converted here, as in a batch fetched
  // now (see SendBatch).
  bool sent = !serverInUtf8_ || send("SET client_encoding TO 'UTF8'", 0);
  for (const TPgStatementText& statement : SplitPgStatements(sql, PlainBackslashes()))
    sent = sent && send(statement.Text, format);
  sent = sent && (!serverInUtf8_ || send("SET client_encoding TO 'WIN1251'", 0));
  sent = sent && PQpipelineSync(conn_) == 1;
  if (sent) return;
  // Only a link that failed refuses to send: what was on its way is lost
  // with it.
  DropBatchesAhead();
  throw Recover(nullptr);
}

void TPgConnection::SendBatch(const std::string& sql, int timeout) {
  InReading([&] {
    BeginStatement(timeout, false);
    // A server that holds its texts in UTF-8 sends the batch's texts as
    // they are, and they are converted here: converting them to
    // windows-1251 is about a sixth of the server's work for a batch, and
    // the reader has the time to do it while the server makes the next one.
    // Any failure in the batch rolls its settings back with its statement.
    const std::string text =
        serverInUtf8_ ? "SET client_encoding TO 'UTF8';" + sql + ";SET client_encoding TO 'WIN1251'" : sql;
    if (!PQsendQuery(conn_, text.c_str())) Fail(nullptr);
    return 0;
  });
}

std::unique_ptr<TZRowReader> TPgConnection::ReceiveInReading() {
  if (!ahead_ || !conn_ || batchesAhead_ == 0) throw EZDatabaseError("No rows are being fetched ahead");
  return ReceivePipelinedBatch();
}

std::unique_ptr<TZRowReader> TPgConnection::ReceivePipelinedBatch() {
  // Each statement gives its result and a null; the sync ends the batch.
  // After a failure the statements up to the sync answer that they were
  // not run.
  std::vector<ResultPtr> results;
  ResultPtr failed;
  bool synced = false;
  int nulls = 0;
  while (!synced && nulls < 2) {
    ResultPtr result(NextResult());
    if (!result) {
      // Two nulls in a row: nothing more is on its way (the link failed).
      ++nulls;
      continue;
    }
    nulls = 0;
    switch (PQresultStatus(result.get())) {
      case PGRES_PIPELINE_SYNC: synced = true; break;
      case PGRES_TUPLES_OK: results.push_back(std::move(result)); break;
      case PGRES_COMMAND_OK:  // the settings of the client encoding
      case PGRES_PIPELINE_ABORTED: break;
      default:
        if (!failed) failed = std::move(result);
        break;
    }
  }
  if (!synced || failed || results.empty()) {
    DropBatchesAhead();
    throw Recover(failed.get());
  }
  if (--batchesAhead_ == 0) {
    ahead_ = nullptr;
    if (PQexitPipelineMode(conn_) != 1) LeavePipeline();
  }
  return BatchReader(std::move(results));
}

void TPgConnection::DropBatchesAhead() noexcept {
  ahead_ = nullptr;
  batchesAhead_ = 0;
  if (!conn_) return;
  if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
    LeavePipeline();
  } else {
    while (PGresult* more = NextResult()) PQclear(more);
  }
}

std::unique_ptr<TZRowReader> TPgConnection::ReceiveBatch() {
  // A batch may be fetched by several statements, each giving its rows;
  // the settings of the client encoding around them give none.
  std::vector<ResultPtr> results;
  for (;;) {
    ResultPtr result(NextResult());
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK && serverInUtf8_) continue;
    if (status != PGRES_TUPLES_OK) Fail(result.get());
    results.push_back(std::move(result));
  }
  if (results.empty()) Fail(nullptr);
  return BatchReader(std::move(results));
}

std::unique_ptr<TZRowReader> TPgConnection::BatchReader(std::vector<ResultPtr> results) const {
  std::vector<TZColumnInfo> columns = ColumnsOf(results.front().get(), codePage_);
  if (serverInUtf8_) {
    std::string buffer;
    for (TZColumnInfo& column : columns) {
      column.Name = std::string(Cp1251Text(column.Name, buffer));
      column.Utf8 = true;
    }
  }
  return std::make_unique<TPgResultReader>(std::move(results), std::move(columns));
}

EZDatabaseError TPgConnection::Recover(const PGresult* result) noexcept {
  EZDatabaseError error = ErrorOf(result);
  if (!Alive()) {
    if (inTransaction_)
      error.SetMessage(error.Message() + "\nThe connection was lost; its transaction was rolled back.");
    inTransaction_ = false;
    ownTransaction_ = false;
    readingTransaction_ = false;
    savepoint_ = false;
    return error;
  }
  // What goes wrong while putting things back can only be told, not mended.
  auto quietly = [this](const char* text) {
    ResultPtr done = Exec(text);
    return done && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
  };
  timeout_ = -1;  // a rollback may undo a SET of the time-out
  if (ownTransaction_) {
    quietly("ROLLBACK");
    ownTransaction_ = false;
  } else if (readingTransaction_) {
    // A failed statement of the reading ends its transaction and the
    // cursors inside it: their readers have nothing left to take in.
    quietly("ROLLBACK");
    readingTransaction_ = false;
    readers_.clear();
  } else if (inTransaction_ && savepoint_) {
    if (!quietly("ROLLBACK TO SAVEPOINT qel_sp")) {
      quietly("ROLLBACK");
      inTransaction_ = false;
      savepoint_ = false;
      error.SetMessage(error.Message() + "\nThe transaction was rolled back.");
    }
  } else if (inTransaction_ && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
    // A failure outside any statement (a failed savepoint): the whole
    // transaction is lost, and said so.
    quietly("ROLLBACK");
    inTransaction_ = false;
    error.SetMessage(error.Message() + "\nThe transaction was rolled back.");
  }
  return error;
}

void TPgConnection::Fail(const PGresult* result) {
  // Drain what the server still sends for the failed command.
  if (conn_) {
    while (PGresult* more = NextResult()) PQclear(more);
  }
  throw Recover(result);
}

ResultPtr TPgConnection::Run(const TPgStatement& statement) {
  ResultPtr result = ExecParams(statement);
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.get());
  return result;
}

void TPgConnection::StartTransaction(TZTransactIsolationLevel isolation) {
  FinishPending();
  if (inTransaction_) return;
  EndReadingTransaction();
  Command(std::string("BEGIN") + IsolationClause(isolation));
  inTransaction_ = true;
  savepoint_ = false;
}

void TPgConnection::Commit() {
  FinishPending();
  if (!inTransaction_) return;
  TakeRestOfReadings();
  // Putting things back after a failure of a reading lost the transaction.
  if (!inTransaction_)
    throw EZDatabaseError("The transaction could not be committed and was rolled back");
  ResultPtr result = Exec("COMMIT");
  inTransaction_ = false;
  savepoint_ = false;
  timeout_ = -1;
  if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail(result.get());
  // A transaction that had failed is rolled back by COMMIT; never silently.
  if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
    throw EZDatabaseError("The transaction could not be committed and was rolled back");
}

void TPgConnection::Rollback() {
  FinishPending();
  if (!inTransaction_) return;
  TakeRestOfReadings();
  if (!inTransaction_) return;
  inTransaction_ = false;
  savepoint_ = false;
  timeout_ = -1;
  Command("ROLLBACK");
}

std::unique_ptr<TZRowReader> TPgConnection::OpenQuery(const std::string& sql, const TParams* params,
                                                      int timeout) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.empty()) throw EZDatabaseError("The query is empty");
  const bool several = statements.size() > 1;
  BeginStatement(timeout, several);
  for (std::size_t i = 0; i + 1 < statements.size(); ++i) RunSplit(statements, i, sql, params);
  const TPgStatement& last = statements.back();
  if (several && ownTransaction_) {
    // The statements' own transaction ends here, so the last one's rows are
    // taken whole.
    ResultPtr result = Run(last);
    EndOwnTransaction();
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
      throw EZDatabaseError("The query gives no rows");
    std::vector<TZColumnInfo> columns = ColumnsOf(result.get(), codePage_);
    return std::make_unique<TPgResultReader>(std::move(result), std::move(columns));
  }
  const TPgParams& p = last.Params;
  if (!PQsendQueryParams(conn_, last.Text.c_str(), p.Count(), p.Types.data(), p.Values.data(),
                         p.Lengths.data(), p.Formats.data(), 0))
    Fail(nullptr);
  PQsetSingleRowMode(conn_);
  ResultPtr first(NextResult());
  const ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
    std::vector<TZColumnInfo> columns = ColumnsOf(first.get(), codePage_);
    auto reader = std::make_unique<TPgStreamReader>(shared_from_this(), std::move(first),
                                                    std::move(columns));
    if (reader->Pending()) streaming_ = reader.get();
    return reader;
  }
  if (status == PGRES_COMMAND_OK) {
    while (PGresult* more = NextResult()) PQclear(more);
    throw EZDatabaseError("The query gives no rows");
  }
  Fail(first.get());
}

std::unique_ptr<TZRowReader> TPgConnection::OpenWholeQuery(const std::string& sql,
                                                           const TParams* params, int timeout) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.size() != 1) return OpenQuery(sql, params, timeout);
  BeginStatement(timeout, false);
  ResultPtr result = Run(statements.front());
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
    throw EZDatabaseError("The query gives no rows");
  std::vector<TZColumnInfo> columns = ColumnsOf(result.get(), codePage_);
  return std::make_unique<TPgResultReader>(std::move(result), std::move(columns));
}

std::int64_t TPgConnection::Execute(const std::string& sql, const TParams* params, int timeout) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.empty()) return 0;
  BeginStatement(timeout, statements.size() > 1);
  std::int64_t affected = -1;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    ResultPtr result = RunSplit(statements, i, sql, params);
    const char* tuples = PQcmdTuples(result.get());
    affected = *tuples ? std::strtoll(tuples, nullptr, 10) : -1;
  }
  EndOwnTransaction();
  return affected;
}

std::vector<TZColumnInfo> TPgConnection::Describe(const std::string& sql, const TParams* params) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.size() != 1) {
    // The columns of the last statement may depend on the ones before it.
    return OpenQuery(sql, params, 0)->Columns();
  }
  BeginStatement(0, false);
  const TPgStatement& statement = statements.front();
  ResultPtr prepared(PQsendPrepare(conn_, "", statement.Text.c_str(), statement.Params.Count(),
                                   statement.Params.Types.data())
                         ? LastResult().release()
                         : nullptr);
  if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail(prepared.get());
  ResultPtr described(PQsendDescribePrepared(conn_, "") ? LastResult().release() : nullptr);
  if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK) Fail(described.get());
  return ColumnsOf(described.get(), codePage_);
}

// ---- The streaming reader -------------------------------------------------------------------

TPgStreamReader::TPgStreamReader(std::shared_ptr<TPgConnection> connection, ResultPtr first,
                                 std::vector<TZColumnInfo> columns)
    : connection_(std::move(connection)), row_(std::move(first)), columns_(std::move(columns)) {
  if (PQresultStatus(row_.get()) == PGRES_TUPLES_OK) {
    // No rows at all: what remains of the command is read now.
    row_.reset();
    Finish();
  }
}

TPgStreamReader::~TPgStreamReader() { DiscardRest(); }

void TPgStreamReader::Finish() {
  done_ = true;
  connection_->StreamEnded(this);
  while (PGresult* more = connection_->NextResult()) PQclear(more);
}

bool TPgStreamReader::ReadRow(std::string& record, const TRecordLayout& layout,
                              std::span<const TZBinding> bindings) {
  if (done_) return false;
  if (!row_) {
    PGconn* conn = connection_->Handle();
    ResultPtr next(conn ? connection_->NextResult() : nullptr);
    const ExecStatusType status = next ? PQresultStatus(next.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK) {
      Finish();
      return false;
    }
    if (status != PGRES_SINGLE_TUPLE) {
      Finish();
      throw connection_->Recover(next.get());
    }
    row_ = std::move(next);
  }
  ResultPtr row = std::move(row_);
  DecodeRow(row.get(), 0, columns_, record, layout, bindings, converted_);
  return true;
}

void TPgStreamReader::DiscardRest() noexcept {
  if (done_) return;
  row_.reset();
  done_ = true;
  connection_->StreamEnded(this);
  PGconn* conn = connection_->Handle();
  if (!conn) return;
  ResultPtr failed;
  while (PGresult* more = connection_->NextResult()) {
    if (PQresultStatus(more) == PGRES_FATAL_ERROR) {
      failed.reset(more);
    } else {
      PQclear(more);
    }
  }
  // Rows nobody wanted failed to come: the transaction still goes on.
  if (failed) connection_->Recover(failed.get());
}

}  // namespace

std::shared_ptr<TZDriverConnection> CreatePostgresDriver() { return std::make_shared<TPgConnection>(); }

}  // namespace qel::zdb
