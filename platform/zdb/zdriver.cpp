#include "platform/zdb/zdriver.h"

#include <charconv>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant.h"
#include "platform/zdb/zmssql.h"
#include "platform/zdb/zmssqltext.h"
#include "platform/zdb/zpgtext.h"
#include "platform/zdb/zpostgres.h"

namespace qel::zdb {

std::shared_ptr<TZDriverConnection> CreateDriver(const std::string& protocol) {
  const std::string name = LowerCase(protocol);
  if (name.starts_with("postgresql")) return CreatePostgresDriver();
  if (name.find("mssql") != std::string::npos) return CreateMsSqlDriver();
  throw EZDatabaseError("Unknown database protocol: " + protocol);
}

namespace {
TZStallQuestion& StallQuestion() {
  static TZStallQuestion question;
  return question;
}
}  // namespace

TZStallQuestion SetStallQuestion(TZStallQuestion question) {
  return std::exchange(StallQuestion(), std::move(question));
}

bool AskWhetherToWaitOn(int seconds) {
  // A copy: the handler may install another one while it asks.
  const TZStallQuestion question = StallQuestion();
  return !question || question(seconds);
}

namespace {
TZWaitPulse& WaitPulse() {
  static TZWaitPulse pulse;
  return pulse;
}
}  // namespace

TZWaitPulse SetWaitPulse(TZWaitPulse pulse) { return std::exchange(WaitPulse(), std::move(pulse)); }

bool HasWaitPulse() { return static_cast<bool>(WaitPulse()); }

bool ServerAnswerAwaited() { return PgAnswerAwaited(); }

bool PulseAsksToGiveUp() {
  // What the pulse does may wait for a server itself (another link): that
  // wait is not looked at again from inside the look.
  static bool looking = false;
  if (looking) return false;
  const TZWaitPulse pulse = WaitPulse();
  if (!pulse) return false;
  looking = true;
  struct Reset {
    ~Reset() { looking = false; }
  } reset;
  return pulse();
}

std::vector<TSqlParameterMark> FindProtocolParameters(const std::string& protocol,
                                                      const std::string& sql, bool plainBackslashes) {
  const std::string name = LowerCase(protocol);
  if (name.starts_with("postgresql")) return FindPgParameters(sql, plainBackslashes);
  if (name.find("mssql") != std::string::npos) {
    try {
      return FindMsSqlParameters(sql);
    } catch (const EZDatabaseError&) {
      // Sending the text raises the same error; the list is only a list.
    }
  }
  return FindSqlParameters(sql, false, true);
}

bool ProtocolCountsChangedRows(const std::string& protocol) {
  return LowerCase(protocol).starts_with("postgresql");
}

std::string BytesOfValue(const Variant& value) {
  if (!value.IsArray()) return value.AsString();
  std::string bytes;
  const int low = VarArrayLowBound(value, 1);
  const int high = VarArrayHighBound(value, 1);
  bytes.reserve(static_cast<std::size_t>(high - low + 1));
  for (int i = low; i <= high; ++i) bytes += static_cast<char>(VarArrayGet(value, {i}).AsInteger());
  return bytes;
}

bool IsBinaryParamType(TFieldType type) noexcept {
  switch (type) {
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary:
    case ftParadoxOle: case ftDBaseOle: case ftOraBlob:
      return true;
    default:
      return false;
  }
}

namespace {

// Whether the text is well-formed UTF-8 with at least one multi-byte
// character. Windows-1251 letters are never that (a lead byte 0xC0..0xFF
// must be followed by bytes 0x80..0xBF), so the test tells them apart.
bool LooksLikeUtf8(const std::string& text) {
  bool multiByte = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int tail = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (tail < 0 || i + static_cast<std::size_t>(tail) >= text.size()) return false;
    for (int k = 1; k <= tail; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
        return false;
    multiByte |= tail > 0;
    i += static_cast<std::size_t>(tail) + 1;
  }
  return multiByte;
}

}  // namespace

std::string MessageToCp1251(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (LooksLikeUtf8(text)) {
    std::string converted;
    if (TryUtf8ToCp1251(text, converted)) return converted;
  }
  return text;
}

std::string InvariantFloat(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string InvariantCurrency(Currency value) {
  const bool negative = value.Raw < 0;
  // The magnitude as unsigned, so that the smallest value has one too.
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(value.Raw) + 1 : static_cast<std::uint64_t>(value.Raw);
  std::string text = std::to_string(magnitude / 10000);
  std::uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.' + digits;
  }
  return negative ? "-" + text : text;
}

}  // namespace qel::zdb
