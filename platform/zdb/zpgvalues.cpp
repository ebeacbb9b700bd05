#include "platform/zdb/zpgvalues.h"

#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zpgbinary.h"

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
    case TZTarget::Int16:
    case TZTarget::Word:
    case TZTarget::Int32:
    case TZTarget::Int64:
      if (!WriteIntegerInRange(IntegerOf(text, column), binding, record, layout)) {
        ValueError(column, text, binding.Target == TZTarget::Int16 ? "a small integer"
                                 : binding.Target == TZTarget::Word ? "a word"
                                                                    : "an integer");
      }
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
// A binary reading gives every value in binary form (only when each of its
// columns has one read here, see zpgbinary.h). The usual pairs of a type and
// a slot are written directly, to the very value the text form's reading
// gives; anything else goes through the text the server would have written,
// read as a text value is, so values and errors stay the same.

// The days from 2000-01-01 of 0001-01-01 and 9999-12-31, the dates a date
// field holds, and of 1899-12-30, the day 0 of a TDateTime.
constexpr std::int32_t kFirstFieldDay = -730119, kLastFieldDay = 2921939, kDayZero = -36526;

// A numeric's binary form into a money slot, a date's into a date slot;
// false, with nothing written, for a value the slot cannot hold exactly.
bool WriteBinaryMoney(std::string_view bytes, int slot, std::string& record, const TRecordLayout& layout) {
  std::int64_t raw;
  if (!PgBinarySmallMoney(bytes, raw)) return false;
  layout.Write<std::int64_t>(record, slot, raw);
  return true;
}

bool WriteBinaryDate(std::string_view bytes, int slot, std::string& record, const TRecordLayout& layout) {
  std::int32_t days;
  if (!PgBinaryDays(bytes, days) || days < kFirstFieldDay || days > kLastFieldDay) return false;
  layout.Write<double>(record, slot, static_cast<double>(days - kDayZero));
  return true;
}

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
    case TZTarget::Currency: return type == kNumeric && WriteBinaryMoney(bytes, slot, record, layout);
    case TZTarget::Date: return type == kDate && WriteBinaryDate(bytes, slot, record, layout);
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

// A text that came in UTF-8 converted straight into its text slot, where
// a record filled column by column has it, at the record's end. False,
// with nothing written, when the slot is elsewhere.
bool AppendUtf8TextToSlot(std::string_view text, int slot, std::string& record, const TRecordLayout& layout) {
  std::size_t refused = std::string_view::npos;
  const std::size_t end = record.size();
  const bool written = layout.AppendBytes(record, slot, [&](std::string& out) {
    refused = AppendUtf8AsCp1251(out, text);
    if (refused == std::string_view::npos) return true;
    out.resize(end);
    return false;
  });
  if (refused != std::string_view::npos) RefuseUtf8Character(text, refused);
  return written;
}

// The same for a value of any column, false for one that is no text of a
// column whose texts come in UTF-8 read into a text slot.
bool WriteUtf8TextDirectly(std::string_view text, const TZColumnInfo& column, const TZBinding& binding,
                           std::string& record, const TRecordLayout& layout) {
  return binding.Target == TZTarget::Text && column.Utf8 &&
         PgBinaryIsText(static_cast<unsigned>(column.Native)) &&
         AppendUtf8TextToSlot(text, binding.Slot, record, layout);
}

}  // namespace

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

void DecodeRow(const pg_result* result, int row, const std::vector<TZColumnInfo>& columns,
               std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings, std::string& converted) {
  layout.InitRecord(record);
  if (PQbinaryTuples(result)) {
    for (const TZBinding& binding : bindings) {
      const int length = PQgetlength(result, row, binding.Column);
      if (length == 0 && PQgetisnull(result, row, binding.Column)) continue;
      const TZColumnInfo& column = columns[static_cast<std::size_t>(binding.Column)];
      std::string_view bytes(PQgetvalue(result, row, binding.Column), static_cast<std::size_t>(length));
      if (WriteUtf8TextDirectly(bytes, column, binding, record, layout)) continue;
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
      if (WriteUtf8TextDirectly(text, column, binding, record, layout)) continue;
      text = Cp1251Text(text, converted);
      value = text.data();
    }
    if (WritePlainValue(value, column, binding, record, layout)) continue;
    WriteValue(text, column, binding, record, layout);
  }
}

namespace {

// The ways of DecodeBinaryFields: the usual pairs of a column's type and a
// slot, written at once; General goes WriteBinaryValue's way, as does any
// value of those pairs that the quick way does not take.
enum TBinaryWay : std::uint8_t { bwGeneral, bwUtf8Text, bwText, bwInt32, bwFloat8, bwCurrency, bwDate };

TBinaryWay BinaryWayOf(const TZColumnInfo& column, const TZBinding& binding) {
  const auto type = static_cast<unsigned>(column.Native);
  switch (binding.Target) {
    case TZTarget::Text:
      if (!PgBinaryIsText(type)) return bwGeneral;
      return column.Utf8 ? bwUtf8Text : bwText;
    case TZTarget::Int32: return type == kInt4 ? bwInt32 : bwGeneral;
    case TZTarget::Float: return type == kFloat8 ? bwFloat8 : bwGeneral;
    case TZTarget::Currency: return type == kNumeric ? bwCurrency : bwGeneral;
    case TZTarget::Date: return type == kDate ? bwDate : bwGeneral;
    default: return bwGeneral;
  }
}

bool SameBindings(std::span<const TZBinding> a, std::span<const TZBinding> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TZBinding& x, const TZBinding& y) {
    return x.Column == y.Column && x.Slot == y.Slot && x.Target == y.Target;
  });
}

void FitPlan(TBinaryDecodePlan& plan, const std::vector<TZColumnInfo>& columns,
             std::span<const TZBinding> bindings) {
  if (SameBindings(plan.Bindings, bindings) && plan.Ways.size() == bindings.size()) return;
  plan.Bindings.assign(bindings.begin(), bindings.end());
  plan.Ways.clear();
  for (const TZBinding& binding : bindings)
    plan.Ways.push_back(BinaryWayOf(columns[static_cast<std::size_t>(binding.Column)], binding));
}

// The value the way of the binding writes at once; false, with nothing
// written, for one it leaves to the general way.
bool WriteBinaryQuickly(TBinaryWay way, std::string_view bytes, const TZBinding& binding, std::string& record,
                        const TRecordLayout& layout) {
  const int slot = binding.Slot;
  switch (way) {
    case bwUtf8Text: return AppendUtf8TextToSlot(bytes, slot, record, layout);
    case bwText: layout.WriteBytes(record, slot, bytes); return true;
    case bwInt32:
      if (bytes.size() != 4) return false;
      layout.Write<std::int32_t>(record, slot, static_cast<std::int32_t>(PgUint32(bytes.data())));
      return true;
    case bwFloat8:
      if (bytes.size() != 8) return false;
      layout.Write<double>(record, slot, std::bit_cast<double>(PgUint64(bytes.data())));
      return true;
    case bwCurrency: return WriteBinaryMoney(bytes, slot, record, layout);
    case bwDate: return WriteBinaryDate(bytes, slot, record, layout);
    default: return false;
  }
}

}  // namespace

void DecodeBinaryFields(std::span<const std::optional<std::string_view>> fields,
                        const std::vector<TZColumnInfo>& columns, std::string& record,
                        const TRecordLayout& layout, std::span<const TZBinding> bindings,
                        TBinaryDecodePlan& plan, std::string& converted, std::string& copied) {
  FitPlan(plan, columns, bindings);
  layout.InitRecord(record);
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const TZBinding& binding = bindings[i];
    const auto& field = fields[static_cast<std::size_t>(binding.Column)];
    if (!field) continue;
    const TZColumnInfo& column = columns[static_cast<std::size_t>(binding.Column)];
    std::string_view bytes = *field;
    if (WriteBinaryQuickly(static_cast<TBinaryWay>(plan.Ways[i]), bytes, binding, record, layout))
      continue;
    const bool text = PgBinaryIsText(static_cast<unsigned>(column.Native));
    if (column.Utf8 && text) bytes = Cp1251Text(bytes, converted);
    // A text read other than as a text is read as its text form is, which
    // ends in a zero byte as libpq's values do.
    if (text && binding.Target != TZTarget::Text && bytes.data() != converted.data()) {
      copied.assign(bytes);
      bytes = copied;
    }
    WriteBinaryValue(bytes, column, binding, record, layout);
  }
}

void MarkUtf8Texts(std::vector<TZColumnInfo>& columns) {
  std::string buffer;
  for (TZColumnInfo& column : columns) {
    column.Name = std::string(Cp1251Text(column.Name, buffer));
    column.Utf8 = true;
  }
}

std::vector<TZColumnInfo> ColumnsOf(const pg_result* result, TZControlsCodePage codePage) {
  std::vector<TZColumnInfo> columns;
  const int count = PQnfields(result);
  columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) columns.push_back(DescribeColumn(result, i, codePage));
  return columns;
}

}  // namespace qel::zdb
