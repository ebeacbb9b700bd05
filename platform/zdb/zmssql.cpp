/*
 * Runs SQL Server statements over a DB-Library link and hands their rows out as a stream. A
 * statement passes through BeginStatement, which finishes the previous one, then Send, then
 * NextRowResult; its results must be drained before the link can carry another, so the connection
 * remembers the reader still streaming. Rows go from the server's types to Variant and then into
 * the caller's record layout, while parameters go the opposite way into RPC arguments or statement
 * text. Library and server messages arrive in C callbacks that just collect them, and Raise later
 * turns the collected text into an exception.
 */
#include "platform/zdb/zmssql.h"

#include <sybfront.h>
#include <sybdb.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/db/params.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant.h"
#include "platform/zdb/zmssqltext.h"

namespace qel::zdb {
namespace {

class TMsConnection;

// The connection whose login is under way: DB-Library reports a failed
// login before there is a DBPROCESS to find the connection by.
thread_local TMsConnection* openingConnection = nullptr;

TMsConnection* ConnectionOf(DBPROCESS* proc);

// DB-Library's handlers are process-wide; each message goes to its own
// connection.
int HandleError(DBPROCESS* proc, int severity, int dberr, int oserr, char* dberrstr, char* oserrstr);
int HandleMessage(DBPROCESS* proc, DBINT msgno, int msgstate, int severity, char* msgtext,
                  char* srvname, char* procname, int line);
int CheckInterrupt(void* proc);
int HandleInterrupt(void* proc);

void InitLibrary() {
  static std::once_flag once;
  // A throw from dbinit leaves the flag unset, so the next Open tries again. The handlers are
  // installed after dbinit has succeeded.
  std::call_once(once, [] {
    if (dbinit() == FAIL) throw EZDatabaseError("DB-Library cannot be initialised");
    dberrhandle(HandleError);
    dbmsghandle(HandleMessage);
  });
}

// ---- Types and values ---------------------------------------------------------------------

// 1900-01-01, day 0 of the server, is day 2 of TDateTime.
constexpr double kServerEpoch = 2.0;

// Maps a DB-Library column, counted from 1, to a field type. Native keeps the server's type
// because ReadRow passes it to ValueOf, which picks the conversion by it.
TZColumnInfo DescribeColumn(DBPROCESS* proc, int column, TZControlsCodePage codePage) {
  TZColumnInfo info;
  info.Name = dbcolname(proc, column);
  const int type = dbcoltype(proc, column);
  const int length = dbcollen(proc, column);
  info.Native = type;
  switch (type) {
    // Both fit a signed 16-bit field, as tinyint runs from 0 to 255.
    case SYBINT1: case SYBINT2: info.Type = ftSmallint; break;
    case SYBINT4: info.Type = ftInteger; break;
    case SYBINT8: info.Type = ftLargeint; break;
    case SYBBIT: case SYBBITN: info.Type = ftBoolean; break;
    case SYBREAL: case SYBFLT8: case SYBFLTN: info.Type = ftFloat; break;
    case SYBMONEY: case SYBMONEY4: case SYBMONEYN:
      info.Type = ftBCD;
      info.Size = 4;
      info.Precision = 19;
      break;
    case SYBDECIMAL: case SYBNUMERIC:
      if (const DBTYPEINFO* typeInfo = dbcoltypeinfo(proc, column)) {
        info.Precision = typeInfo->precision;
        info.Scale = typeInfo->scale;
      }
      // The compact type holds four decimals and 18 digits: numeric(18,4) becomes ftBCD, while
      // numeric(18,6) and numeric(20,2) become ftFMTBcd.
      info.Type = info.Scale <= 4 && info.Precision <= 18 ? ftBCD : ftFMTBcd;
      info.Size = info.Scale;
      break;
    case SYBDATETIME: case SYBDATETIME4: case SYBDATETIMN: case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET:
      info.Type = ftDateTime;
      break;
    case SYBMSDATE: info.Type = ftDate; break;
    case SYBMSTIME: info.Type = ftTime; break;
    case SYBIMAGE: info.Type = ftBlob; break;
    case SYBBINARY: case SYBVARBINARY:
      // A length that is unknown or above the string limit makes the column a blob, since it
      // cannot be given a bounded size.
      if (length > 0 && length <= TZColumnInfo::MaxStringSize) {
        info.Type = ftVarBytes;
        info.Size = length;
      } else {
        info.Type = ftBlob;
      }
      break;
    case SYBTEXT: case SYBNTEXT: info.Type = ftMemo; break;
    case SYBCHAR: case SYBVARCHAR: case SYBNVARCHAR: info.SetText(length); break;
    default: info.SetText(64); break;  // read through its text form
  }
  // Done after the switch so that it covers each case above that ended as a string or memo.
  if (codePage == cCP_UTF16) {
    if (info.Type == ftString) info.Type = ftWideString;
    if (info.Type == ftMemo) info.Type = ftWideMemo;
  }
  return info;
}

// In a TDateTime the sign belongs to the day and the fraction still counts forward, so it is
// subtracted for negative days: day -1 at 06:00 is -1.25, not -0.75.
TDateTime DateTimeOfDays(double days, double fraction) {
  return days >= 0 ? days + fraction : days - fraction;
}

// The reverse of DateTimeOfDays. For -1.25 the day is ceil, -1, and the fraction 0.25; that gives
// dtdays -3 (1899-12-29) and dttime 6480000, as the server counts time in 1/300 second.
DBDATETIME ServerDateTime(TDateTime value) {
  const double days = std::floor(value);
  // The time of a negative TDateTime counts forward from its day's start.
  const double fraction = value >= 0 ? value - days : std::fabs(value - std::ceil(value));
  DBDATETIME result;
  result.dtdays = static_cast<DBINT>((value >= 0 ? days : std::ceil(value)) - kServerEpoch);
  result.dttime = static_cast<DBINT>(std::lround(fraction * 86400.0 * 300.0));
  return result;
}

// The text of any value through the library's conversion.
std::string ConvertedText(DBPROCESS* proc, int type, const BYTE* data, DBINT length) {
  // Two characters per byte leave room for a hexadecimal form, and the extra 64 for short values
  // whose text is much longer than their bytes, such as numbers.
  std::string text(static_cast<std::size_t>(std::max(length, 0)) * 2 + 64, '\0');
  const DBINT written = dbconvert(proc, type, data, length, SYBCHAR,
                                  reinterpret_cast<BYTE*>(text.data()), static_cast<DBINT>(text.size()));
  if (written < 0) throw EZDatabaseError("A value of the server's type " + std::to_string(type) +
                                         " cannot be read");
  text.resize(static_cast<std::size_t>(written));
  return Trim(text);
}

// A value as the server sent it; null for a null.
Variant ValueOf(DBPROCESS* proc, int type, const BYTE* data, DBINT length) {
  if (!data) return Variant::Null();
  switch (type) {
    case SYBINT1: return Variant(static_cast<std::int32_t>(*data));
    case SYBINT2: {
      std::int16_t v;
      std::memcpy(&v, data, 2);
      return Variant(static_cast<std::int32_t>(v));
    }
    case SYBINT4: {
      std::int32_t v;
      std::memcpy(&v, data, 4);
      return Variant(v);
    }
    case SYBINT8: {
      std::int64_t v;
      std::memcpy(&v, data, 8);
      return Variant(v);
    }
    case SYBBIT: case SYBBITN: return Variant(*data != 0);
    case SYBREAL: {
      float v;
      std::memcpy(&v, data, 4);
      return Variant(static_cast<double>(v));
    }
    case SYBFLT8: {
      double v;
      std::memcpy(&v, data, 8);
      return Variant(v);
    }
    case SYBMONEY: {
      DBMONEY m;
      std::memcpy(&m, data, sizeof m);
      // Money is a 64-bit count of ten-thousandths split in two halves. The high half goes through
      // uint32 so that the shift works on unsigned bits; -1.5 is -15000, sent as high -1 and low
      // 4294952296, and joins back to -15000.
      return Variant(Currency::FromRaw(static_cast<std::int64_t>(
          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.mnyhigh)) << 32) | m.mnylow)));
    }
    case SYBMONEY4: {
      DBMONEY4 m;
      std::memcpy(&m, data, sizeof m);
      return Variant(Currency::FromRaw(m.mny4));
    }
    case SYBDATETIME: {
      DBDATETIME d;
      std::memcpy(&d, data, sizeof d);
      // Noon is dttime 12960000, which divided by 25920000 gives 0.5.
      return Variant::FromDate(DateTimeOfDays(d.dtdays + kServerEpoch, d.dttime / (300.0 * 86400.0)));
    }
    case SYBDATETIME4: {
      DBDATETIME4 d;
      std::memcpy(&d, data, sizeof d);
      return Variant::FromDate(d.days + kServerEpoch + d.minutes / 1440.0);
    }
    case SYBMSDATE: case SYBMSTIME: case SYBMSDATETIME2: case SYBMSDATETIMEOFFSET: {
      DBDATETIME d;
      // These newer types have no branch of their own, so the library first turns them into the
      // classic datetime, and the result has that type's 1/300 second steps.
      if (dbconvert(proc, type, data, length, SYBDATETIME, reinterpret_cast<BYTE*>(&d), sizeof d) < 0)
        throw EZDatabaseError("A date of the server cannot be read");
      TDateTime value = DateTimeOfDays(d.dtdays + kServerEpoch, d.dttime / (300.0 * 86400.0));
      // A time has no day, so whatever day the conversion supplied is taken off and just the
      // fraction stays.
      if (type == SYBMSTIME) value -= std::floor(value);
      return Variant::FromDate(value);
    }
    case SYBCHAR: case SYBVARCHAR: case SYBNVARCHAR: case SYBTEXT: case SYBNTEXT:
    case SYBBINARY: case SYBVARBINARY: case SYBIMAGE:
      // The length comes from the server and not from a terminator, so zero bytes inside binary
      // data are kept.
      return Variant(std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
    default:
      // Decimals come this way too: as text they keep digits that a double would lose.
      return Variant(ConvertedText(proc, type, data, length));
  }
}

// Writes a non-null value into its slot in the form the binding asks for. Nulls do not get here
// from ReadRow, which leaves such slots as InitRecord set them.
void StoreValue(const Variant& value, const TZBinding& binding, std::string& record,
                const TRecordLayout& layout) {
  const int slot = binding.Slot;
  switch (binding.Target) {
    case TZTarget::Boolean: layout.Write<bool>(record, slot, value.AsBoolean()); break;
    case TZTarget::Int16:
      layout.Write<std::int16_t>(record, slot, static_cast<std::int16_t>(value.AsInteger()));
      break;
    case TZTarget::Word:
      layout.Write<std::uint16_t>(record, slot, static_cast<std::uint16_t>(value.AsInteger()));
      break;
    case TZTarget::Int32: layout.Write<std::int32_t>(record, slot, value.AsInteger()); break;
    case TZTarget::Int64: layout.Write<std::int64_t>(record, slot, value.AsInt64()); break;
    case TZTarget::Float: layout.Write<double>(record, slot, value.AsDouble()); break;
    case TZTarget::Currency: {
      Currency money;
      // A numeric column arrives as text from ConvertedText and is parsed directly, without a
      // detour through double that could change the last digit.
      if (value.IsText()) {
        if (!Currency::TryParse(value.AsString(), money))
          throw EZDatabaseError("\"" + value.AsString() + "\" is not a number");
      } else {
        money = value.AsCurrency();
      }
      layout.Write<std::int64_t>(record, slot, money.Raw);
      break;
    }
    case TZTarget::Date: layout.Write<double>(record, slot, value.AsDate()); break;
    case TZTarget::Text: layout.WriteBytes(record, slot, value.AsString()); break;
    case TZTarget::WideText: {
      // The login asks for CP1251, so character data reaches this point in that code page whatever
      // the column was on the server.
      layout.WriteBytes(record, slot, BytesOfWide(Cp1251ToUtf16(value.AsString())));
      break;
    }
    case TZTarget::Decimal:
      layout.WriteBytes(record, slot,
                        value.BaseType() == varCurrency ? InvariantCurrency(value.AsCurrency())
                        : value.IsText()               ? value.AsString()
                                                       : InvariantFloat(value.AsDouble()));
      break;
    case TZTarget::Binary: layout.WriteBytes(record, slot, BytesOfValue(value)); break;
  }
}

// The session's isolation level, for the levels there are.
std::string IsolationCommand(TZTransactIsolationLevel level) {
  switch (level) {
    case tiReadUncommitted: return "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED";
    case tiReadCommitted: return "SET TRANSACTION ISOLATION LEVEL READ COMMITTED";
    case tiRepeatableRead: return "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ";
    case tiSerializable: return "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE";
    case tiNone: break;
  }
  return std::string();
}

// ---- RPC values ----------------------------------------------------------------------------

// One argument of an RPC in DB-Library's terms; the bytes live here until
// the call is sent.
struct TRpcValue {
  // The argument's own bytes back the pointer given to dbrpcparam, so the value must stay where it
  // is until dbrpcsend.
  std::string Name;
  int Type = SYBVARCHAR;
  DBINT MaxLength = -1;
  DBINT Length = 0;  // 0 is null; -1 for fixed-length types
  std::string Bytes;
  bool Output = false;
  // Not owned. TakeOutputs writes through it after the last result, so the parameter must outlive
  // the statement's results.
  TParam* Param = nullptr;
};

// Copies the object's raw bytes, so T has to be a plain type laid out exactly as DB-Library
// expects for the given type code.
template <class T>
void SetFixed(TRpcValue& rpc, int type, const T& value) {
  rpc.Type = type;
  rpc.Bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
  rpc.Length = -1;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80 || c == 0) return false;
  return true;
}

// A text by RPC goes in the server's single-byte code page, and an empty
// one would arrive as null: only plain non-empty ASCII texts go that way
// (the others take the N'...' literal of the statement text).
bool SetText(TRpcValue& rpc, const std::string& text) {
  // Returning false leaves the argument unset and makes RpcValues give up the RPC for the whole
  // call.
  if (text.empty() || text.size() > 4000 || !IsAscii(text)) return false;
  rpc.Type = SYBVARCHAR;
  rpc.Bytes = text;
  rpc.Length = static_cast<DBINT>(text.size());
  return true;
}

// Fills the argument from a value, or returns false when it cannot go by RPC. An ftUnknown type is
// replaced by the one that matches the value itself.
bool SetValue(TRpcValue& rpc, const Variant& value, TFieldType type) {
  if (value.IsNull() || value.IsEmpty()) {
    rpc.Type = SYBVARCHAR;
    rpc.Length = 0;
    return true;
  }
  if (type == ftUnknown) type = VarTypeToDataType(value.BaseType());
  if (IsBinaryParamType(type)) {
    rpc.Bytes = BytesOfValue(value);
    // Empty bytes would have length 0, which means null here, and varbinary ends at 8000 bytes;
    // both cases go back to the statement text.
    if (rpc.Bytes.empty() || rpc.Bytes.size() > 8000) return false;
    rpc.Type = SYBVARBINARY;
    rpc.Length = static_cast<DBINT>(rpc.Bytes.size());
    return true;
  }
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      SetFixed(rpc, SYBINT4, static_cast<std::int32_t>(value.AsInteger()));
      return true;
    case ftLargeint: SetFixed(rpc, SYBINT8, static_cast<std::int64_t>(value.AsInt64())); return true;
    case ftBoolean: SetFixed(rpc, SYBBIT, static_cast<std::uint8_t>(value.AsBoolean() ? 1 : 0)); return true;
    case ftFloat: {
      const double number = value.AsDouble();
      // The server's float has no infinity or NaN.
      if (!std::isfinite(number)) return false;
      SetFixed(rpc, SYBFLT8, number);
      return true;
    }
    case ftCurrency: case ftBCD: {
      const Currency money = value.BaseType() == varCurrency ? value.AsCurrency()
                                                              : Currency::FromDouble(value.AsDouble());
      DBMONEY m;
      // The inverse of the split in ValueOf: 1.5 is raw 15000, so high is 0 and low 15000.
      m.mnyhigh = static_cast<DBINT>(money.Raw >> 32);
      m.mnylow = static_cast<DBUINT>(money.Raw & 0xFFFFFFFF);
      SetFixed(rpc, SYBMONEY, m);
      return true;
    }
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      SetFixed(rpc, SYBDATETIME, ServerDateTime(value.AsDate()));
      return true;
    case ftFMTBcd:
      // Sent as text so that a long decimal is not rounded to a double on the way.
      return SetText(rpc, value.BaseType() == varCurrency ? InvariantCurrency(value.AsCurrency())
                          : value.IsText()               ? Trim(value.AsString())
                                                         : InvariantFloat(value.AsDouble()));
    default:
      if (!value.IsText()) return false;
      return SetText(rpc, value.AsString());
  }
}

// A constant written in the call: NULL, a number or a quoted text.
bool SetConstant(TRpcValue& rpc, const std::string& constant) {
  if (SameText(constant, "NULL")) return SetValue(rpc, Variant::Null(), ftUnknown);
  if (constant.back() == '\'') {
    const std::size_t open = constant.find('\'');
    std::string text;
    // Starts after the opening quote, which also skips an N prefix, and stops before the closing
    // one. A doubled quote is added once and its twin skipped: 'it''s' gives it's.
    for (std::size_t i = open + 1; i + 1 < constant.size(); ++i) {
      text += constant[i];
      if (constant[i] == '\'') ++i;
    }
    return SetText(rpc, text);
  }
  if (constant.find_first_of(".eE") == std::string::npos) {
    const long long number = std::strtoll(constant.c_str(), nullptr, 10);
    // 42 goes as a 32-bit integer and 3000000000 as a 64-bit one; anything with a point or an
    // exponent goes as a float below.
    if (number >= INT32_MIN && number <= INT32_MAX) {
      SetFixed(rpc, SYBINT4, static_cast<std::int32_t>(number));
    } else {
      SetFixed(rpc, SYBINT8, static_cast<std::int64_t>(number));
    }
    return true;
  }
  SetFixed(rpc, SYBFLT8, std::strtod(constant.c_str(), nullptr));
  return true;
}

// The arguments of a call, or nothing when one of them cannot go by RPC.
std::optional<std::vector<TRpcValue>> RpcValues(const TMsSqlRpcCall& call) {
  // The order of the call's arguments is kept, because TakeOutputs matches returned values to
  // arguments by position.
  std::vector<TRpcValue> values;
  for (const TMsSqlRpcArg& arg : call.Args) {
    TRpcValue rpc;
    rpc.Name = arg.Name;
    rpc.Param = arg.Param;
    rpc.Output = arg.Output || (arg.Param && (arg.Param->ParamType() == ptOutput ||
                                              arg.Param->ParamType() == ptInputOutput));
    const bool ok = arg.Param ? SetValue(rpc, arg.Param->Value(), arg.Param->DataType())
                              : SetConstant(rpc, arg.Constant);
    if (!ok) return std::nullopt;
    if (rpc.Output) {
      // An output comes back in the argument's own type.
      if (rpc.Length == 0) return std::nullopt;
      // Fixed-length types need no maximum; for the others it is the room offered for the returned
      // value, which may be longer than the one sent.
      rpc.MaxLength = rpc.Length == -1 ? -1 : 8000;
    }
    values.push_back(std::move(rpc));
  }
  return values;
}

// ---- The link -------------------------------------------------------------------------------

class TMsReader;

// One link with at most one statement in progress. It must be owned by a shared_ptr, because
// OpenQuery gives the reader a share that keeps the link alive while rows are being read.
class TMsConnection final : public TZDriverConnection,
                            public std::enable_shared_from_this<TMsConnection> {
public:
  ~TMsConnection() override { Close(); }

  void Open(const TZConnectSettings& settings) override;
  void Close() noexcept override;
  bool Alive() const override { return proc_ && !DBDEAD(proc_); }

  void StartTransaction(TZTransactIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  std::unique_ptr<TZRowReader> OpenQuery(const std::string& sql, const TParams* params,
                                         int timeout) override;
  std::int64_t Execute(const std::string& sql, const TParams* params, int timeout) override;
  std::vector<TZColumnInfo> Describe(const std::string& sql, const TParams* params) override;
  // Just sets a flag. The library polls it through CheckInterrupt while it waits for the server,
  // so the running call ends at the next poll and not at once.
  void Cancel() noexcept override { cancelRequested_ = true; }

  // ---- For the handlers and the reader
  void LibraryError(int dberr, const char* text, int oserr, const char* osText);
  void ServerMessage(DBINT number, int severity, const char* text);
  bool TakeCancelRequest() noexcept { return cancelRequested_.exchange(false); }
  DBPROCESS* Handle() const noexcept { return proc_; }
  void StreamEnded(TMsReader* reader) noexcept {
    if (streaming_ == reader) streaming_ = nullptr;
  }
  // Raises what was reported (or `fallback`), after checking what became of
  // the transaction.
  [[noreturn]] void Raise(const std::string& fallback);
  bool HasErrors() const noexcept { return !errors_.empty(); }
  // The results after the one being read: their rows are let go, output
  // parameters are taken, and reported errors raised.
  void FinishResults();

private:
  void BeginStatement(int timeout);
  void FinishPending();
  void AddError(int code, const std::string& line);
  // Sends the statement (by RPC where it can) and waits for its first answer.
  void Send(const std::string& sql, const TParams* params);
  void Command(const std::string& text);
  // Moves to the next result that has columns; false when there is none.
  bool NextRowResult(std::int64_t* affected);
  void TakeOutputs();

  DBPROCESS* proc_ = nullptr;
  TZControlsCodePage codePage_ = cCP_UTF8;
  // Not owned. The reader clears it through StreamEnded when it ends, which includes its
  // destruction.
  TMsReader* streaming_ = nullptr;
  // Messages collected by the handlers, one per line, until Raise takes them or BeginStatement
  // clears them.
  std::string errors_;
  int errorCode_ = 0;
  // The driver's own view; Raise corrects it when the server has ended the transaction by itself.
  bool inTransaction_ = false;
  TZTransactIsolationLevel isolation_ = tiNone;  // of the session
  std::atomic<bool> cancelRequested_ = false;
  std::vector<TRpcValue> outputs_;  // output arguments of the RPC being run
};

// Reads the current row result of its connection, forward only. Once done_ is set it no longer
// touches the link, which may by then serve another statement.
class TMsReader final : public TZRowReader {
public:
  TMsReader(std::shared_ptr<TMsConnection> connection, std::vector<TZColumnInfo> columns)
      : connection_(std::move(connection)), columns_(std::move(columns)) {}
  ~TMsReader() override { DiscardRest(); }

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override;
  bool Pending() const override { return !done_; }
  void DiscardRest() noexcept;

private:
  void End() {
    done_ = true;
    connection_->StreamEnded(this);
  }

  std::shared_ptr<TMsConnection> connection_;
  std::vector<TZColumnInfo> columns_;
  bool done_ = false;
};

// User data is set once Open has its handle and removed before Close gives it up. Without it, the
// connection this thread is opening, if there is one, gets the message.
TMsConnection* ConnectionOf(DBPROCESS* proc) {
  if (proc) {
    if (BYTE* owner = dbgetuserdata(proc)) return reinterpret_cast<TMsConnection*>(owner);
  }
  return openingConnection;
}

// Called from C code, so the error is recorded and not thrown. The returned code makes the library
// call fail, and its caller then uses Raise.
int HandleError(DBPROCESS* proc, int, int dberr, int oserr, char* dberrstr, char* oserrstr) {
  if (TMsConnection* connection = ConnectionOf(proc))
    connection->LibraryError(dberr, dberrstr, oserr, oserrstr);
  // A time-out ends the command and leaves the link usable.
  return dberr == SYBETIME ? INT_TIMEOUT : INT_CANCEL;
}

int HandleMessage(DBPROCESS* proc, DBINT msgno, int, int severity, char* msgtext, char*, char*, int) {
  if (TMsConnection* connection = ConnectionOf(proc)) connection->ServerMessage(msgno, severity, msgtext);
  return 0;
}

int CheckInterrupt(void* proc) {
  TMsConnection* connection = ConnectionOf(static_cast<DBPROCESS*>(proc));
  // Taking the request also clears it, so one Cancel interrupts one wait.
  return connection && connection->TakeCancelRequest() ? TRUE : FALSE;
}

// The library asks this after CheckInterrupt has returned TRUE; the answer makes it abandon the
// wait.
int HandleInterrupt(void*) { return INT_CANCEL; }

// Compares the new line with the last one stored, so an immediate repeat is dropped while the same
// text after a different message is kept.
void TMsConnection::AddError(int code, const std::string& line) {
  // The library may report one failure more than once.
  const std::size_t last = errors_.rfind('\n');
  if (errors_.compare(last == std::string::npos ? 0 : last + 1, std::string::npos, line) == 0) return;
  if (!errors_.empty()) errors_ += '\n';
  errors_ += line;
  // The first code stays, as later errors tend to be consequences: after codes 50 and 60 the
  // exception carries 50.
  if (errorCode_ == 0) errorCode_ = code;
}

void TMsConnection::LibraryError(int dberr, const char* text, int oserr, const char* osText) {
  std::string line = text ? text : "DB-Library error";
  if (oserr != DBNOERR && osText && *osText) line += std::string(" (") + osText + ")";
  AddError(dberr, line);
}

void TMsConnection::ServerMessage(DBINT number, int severity, const char* text) {
  // Severity 10 and below are information (PRINT, "Changed database context").
  if (severity <= 10) return;
  AddError(number, text ? text : "");
}

// Takes the messages out before anything else, because the check of the transaction uses the same
// link and could add messages of its own.
void TMsConnection::Raise(const std::string& fallback) {
  std::string message = errors_.empty() ? fallback : errors_;
  const int code = errorCode_;
  errors_.clear();
  errorCode_ = 0;
  message = MessageToCp1251(std::move(message));
  if (inTransaction_) {
    // The server rolls a transaction back on some errors; say so.
    bool rolledBack = !Alive();
    if (!rolledBack) {
      // Whatever the failed statement still has to deliver must go before the link accepts the
      // query below.
      dbcancel(proc_);
      try {
        // A count of 0 means that the server has ended the transaction. If the query itself fails
        // on a live link, the transaction is taken as still open.
        if (dbcmd(proc_, "SELECT @@TRANCOUNT") == SUCCEED && dbsqlexec(proc_) == SUCCEED &&
            dbresults(proc_) == SUCCEED && dbnextrow(proc_) == REG_ROW) {
          rolledBack = ValueOf(proc_, dbcoltype(proc_, 1), dbdata(proc_, 1), dbdatlen(proc_, 1))
                           .AsInteger() == 0;
        }
      } catch (...) {
      }
      dbcancel(proc_);
      errors_.clear();
    }
    if (rolledBack) {
      inTransaction_ = false;
      message += "\nThe transaction was rolled back.";
    }
  }
  throw EZDatabaseError(message, code);
}

void TMsConnection::Open(const TZConnectSettings& settings) {
  InitLibrary();
  Close();
  codePage_ = settings.CodePage;
  LOGINREC* login = dblogin();
  if (!login) throw EZDatabaseError("DB-Library cannot make a login record");
  DBSETLUSER(login, settings.User.c_str());
  DBSETLPWD(login, settings.Password.c_str());
  DBSETLAPP(login, settings.ApplicationName.c_str());
  // Everything that treats text from the server as CP1251, such as StoreValue for wide text,
  // depends on this setting.
  DBSETLCHARSET(login, "CP1251");
  if (!settings.Database.empty()) DBSETLDBNAME(login, settings.Database.c_str());
  dbsetlogintime(settings.LoginTimeout);
  std::string server = settings.HostName.empty() ? std::string("localhost") : settings.HostName;
  if (settings.Port > 0) server += ":" + std::to_string(settings.Port);
  errors_.clear();
  errorCode_ = 0;
  // Set just around dbopen, so that messages of the login reach this object before there is a
  // handle to carry user data.
  openingConnection = this;
  proc_ = dbopen(login, server.c_str());
  openingConnection = nullptr;
  dbloginfree(login);
  // Close has already cleared inTransaction_, so Raise does not try to query a handle that does
  // not exist.
  if (!proc_) Raise("Unable to connect to " + server);
  dbsetuserdata(proc_, reinterpret_cast<BYTE*>(this));
  dbsetinterrupt(proc_, CheckInterrupt, HandleInterrupt);
  try {
    std::string setup = "SET TEXTSIZE 2147483647";
    // A lock another session holds is waited for a bounded time.
    if (settings.LockTimeout > 0) setup += " SET LOCK_TIMEOUT " + std::to_string(settings.LockTimeout * 1000);
    if (settings.Isolation != tiNone) setup += " " + IsolationCommand(settings.Isolation);
    Command(setup);
    isolation_ = settings.Isolation;
  } catch (...) {
    // A session that could not be set up is not kept, so an open link has these settings applied.
    Close();
    throw;
  }
}

// The reader is ended while the link still exists; afterwards its ReadRow returns false. Calling
// Close again, or before any Open, does nothing harmful to the state.
void TMsConnection::Close() noexcept {
  if (streaming_) {
    streaming_->DiscardRest();
    streaming_ = nullptr;
  }
  if (proc_) {
    // Cut first, so that messages raised during dbclose no longer lead to this object.
    dbsetuserdata(proc_, nullptr);
    dbclose(proc_);
  }
  proc_ = nullptr;
  inTransaction_ = false;
}

// Frees the link for the next statement. The reader's owner is called first, and if the same
// reader is still streaming after that, its remaining rows are dropped, which also clears
// streaming_ and ends the loop.
void TMsConnection::FinishPending() {
  while (streaming_) {
    TMsReader* reader = streaming_;
    if (IZFetchOwner* owner = reader->Owner()) owner->FetchRemaining();
    if (streaming_ == reader) reader->DiscardRest();
  }
}

// Must precede each statement. The pending reader is finished first because draining it can report
// errors, which are then cleared along with the old code, cancel request and outputs. A time-out
// of 0 or less means waiting without limit.
void TMsConnection::BeginStatement(int timeout) {
  FinishPending();
  if (!Alive()) {
    inTransaction_ = false;
    throw EZDatabaseError("Not connected");
  }
  errors_.clear();
  errorCode_ = 0;
  cancelRequested_ = false;
  outputs_.clear();
  // The time-out is the library's, for every link: set before each command.
  dbsettime(std::max(timeout, 0));
}

void TMsConnection::Send(const std::string& sql, const TParams* params) {
  if (auto call = MsSqlRpcCall(sql, params)) {
    // One argument that does not fit sends the whole call down to the statement text.
    if (auto values = RpcValues(*call)) {
      if (dbrpcinit(proc_, call->Procedure.c_str(), 0) == FAIL) Raise("The procedure cannot be called");
      for (TRpcValue& value : *values) {
        if (dbrpcparam(proc_, value.Name.empty() ? nullptr : value.Name.c_str(),
                       value.Output ? DBRPCRETURN : 0, value.Type, value.MaxLength, value.Length,
                       value.Length == 0 ? nullptr : reinterpret_cast<BYTE*>(value.Bytes.data())) == FAIL)
          Raise("The procedure's arguments cannot be passed");
      }
      if (dbrpcsend(proc_) == FAIL || dbsqlok(proc_) == FAIL) Raise("The procedure call failed");
      // Moved after the send, when the library no longer needs their bytes. An output without a
      // parameter is kept as well, to hold its position.
      for (TRpcValue& value : *values)
        if (value.Output) outputs_.push_back(std::move(value));
      return;
    }
  }
  const std::string text = MsSqlStatementText(sql, params);
  if (dbcmd(proc_, text.c_str()) == FAIL || dbsqlexec(proc_) == FAIL) Raise("The statement failed");
}

// Passes over results without columns, such as those of INSERT or SET. The rows of a result it
// returned true for must be read or cancelled before the next call.
bool TMsConnection::NextRowResult(std::int64_t* affected) {
  while (true) {
    const RETCODE rc = dbresults(proc_);
    if (rc == NO_MORE_RESULTS) return false;
    if (rc == FAIL) Raise("The statement failed");
    if (dbnumcols(proc_) > 0) return true;
    // A later count replaces an earlier one: 3 rows inserted and then 5 updated give 5.
    if (affected && DBCOUNT(proc_) >= 0) *affected = DBCOUNT(proc_);
  }
}

// Has to run after NO_MORE_RESULTS, since the server sends output values behind the last result.
// The library counts them from 1, outputs_ from 0.
void TMsConnection::TakeOutputs() {
  const int count = dbnumrets(proc_);
  for (int i = 1; i <= count && static_cast<std::size_t>(i) <= outputs_.size(); ++i) {
    TParam* param = outputs_[static_cast<std::size_t>(i - 1)].Param;
    if (!param) continue;
    const Variant value = ValueOf(proc_, dbrettype(proc_, i), dbretdata(proc_, i), dbretlen(proc_, i));
    if (value.IsNull()) {
      param->Clear();
    } else {
      param->SetValue(value);
    }
  }
  outputs_.clear();
}

// Errors that the server reports after the rows, as from a later statement of a procedure, surface
// here, so reading past the last row can throw.
void TMsConnection::FinishResults() {
  if (!Alive()) Raise("The connection was lost");
  dbcanquery(proc_);
  while (NextRowResult(nullptr)) dbcanquery(proc_);
  TakeOutputs();
  if (HasErrors()) Raise("The statement failed");
}

// Runs a statement whose rows do not matter, without a time-out, and ends any reader still open.
void TMsConnection::Command(const std::string& text) {
  BeginStatement(0);
  if (dbcmd(proc_, text.c_str()) == FAIL || dbsqlexec(proc_) == FAIL) Raise("The statement failed");
  while (NextRowResult(nullptr)) dbcanquery(proc_);
  if (HasErrors()) Raise("The statement failed");
}

// A second call inside a transaction does nothing, and its isolation level is ignored.
void TMsConnection::StartTransaction(TZTransactIsolationLevel isolation) {
  if (inTransaction_) return;
  std::string text;
  if (isolation != tiNone && isolation != isolation_) text = IsolationCommand(isolation) + " ";
  Command(text + "BEGIN TRANSACTION");
  // The level belongs to the session and outlasts the transaction, so it is remembered after the
  // command succeeds and not sent again while it stays the same.
  if (isolation != tiNone) isolation_ = isolation;
  inTransaction_ = true;
}

void TMsConnection::Commit() {
  if (!inTransaction_) return;
  // Cleared before the command, so a failed commit leaves no transaction on record and Raise does
  // not check for one.
  inTransaction_ = false;
  // The condition lets the command pass without an error when the server has already ended the
  // transaction.
  Command("IF @@TRANCOUNT > 0 COMMIT TRANSACTION");
}

void TMsConnection::Rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  Command("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
}

// Returns a reader placed before the first row. Outputs of a procedure are not set yet at this
// point; they arrive when the reader reaches the end or is discarded.
std::unique_ptr<TZRowReader> TMsConnection::OpenQuery(const std::string& sql, const TParams* params,
                                                      int timeout) {
  BeginStatement(timeout);
  Send(sql, params);
  if (!NextRowResult(nullptr)) {
    // A call without rows may still have returned outputs, so they are stored before the
    // exception.
    TakeOutputs();
    if (HasErrors()) Raise("The statement failed");
    throw EZDatabaseError("The query gives no rows");
  }
  std::vector<TZColumnInfo> columns;
  for (int i = 1; i <= dbnumcols(proc_); ++i) columns.push_back(DescribeColumn(proc_, i, codePage_));
  auto reader = std::make_unique<TMsReader>(shared_from_this(), std::move(columns));
  streaming_ = reader.get();
  return reader;
}

// Returns the last row count reported, or -1 when there was none. Rows of any SELECT in the
// statement are dropped unread.
std::int64_t TMsConnection::Execute(const std::string& sql, const TParams* params, int timeout) {
  BeginStatement(timeout);
  Send(sql, params);
  std::int64_t affected = -1;
  while (NextRowResult(&affected)) dbcanquery(proc_);
  TakeOutputs();
  if (HasErrors()) Raise("The statement failed");
  return affected;
}

std::vector<TZColumnInfo> TMsConnection::Describe(const std::string& sql, const TParams* params) {
  // The columns without the rows: the server only describes the statement.
  const std::string text = MsSqlDescribeText(sql, params);
  try {
    // The columns are copied out before the temporary reader is destroyed, and its destructor
    // drains the link.
    return OpenQuery(text, nullptr, 0)->Columns();
  } catch (...) {
    try {
      // After a failure the session could be left in the mode that returns no rows, which would
      // empty later queries. An error here is swallowed so that the first one is rethrown.
      Command("SET FMTONLY OFF");
    } catch (...) {
    }
    throw;
  }
}

// Returns false at the end of the rows, after the remaining results have been finished, and throws
// if reading fails.
bool TMsReader::ReadRow(std::string& record, const TRecordLayout& layout,
                        std::span<const TZBinding> bindings) {
  if (done_) return false;
  DBPROCESS* proc = connection_->Handle();
  while (true) {
    const STATUS status = proc ? dbnextrow(proc) : FAIL;
    if (status == REG_ROW) break;
    if (status > 0) continue;  // a compute row: not part of the result
    // Marked as ended before anything below can throw, so that neither the destructor nor the next
    // statement tries to drain the same result again.
    End();
    if (status == NO_MORE_ROWS) {
      connection_->FinishResults();
      return false;
    }
    connection_->Raise("Reading the rows failed");
  }
  layout.InitRecord(record);
  for (const TZBinding& binding : bindings) {
    // Bindings count columns from 0, the library from 1.
    const int column = binding.Column + 1;
    const BYTE* data = dbdata(proc, column);
    if (!data) continue;
    const Variant value = ValueOf(proc, columns_[static_cast<std::size_t>(binding.Column)].Native,
                                  data, dbdatlen(proc, column));
    StoreValue(value, binding, record, layout);
  }
  return true;
}

// Also called from the destructor and from Close, so nothing may escape. Draining the results
// still stores the output parameters.
void TMsReader::DiscardRest() noexcept {
  if (done_) return;
  End();
  try {
    if (connection_->Alive()) connection_->FinishResults();
  } catch (...) {
    // Rows nobody wanted failed to come; the next statement starts afresh.
  }
}

}  // namespace

// Built by make_shared because OpenQuery relies on shared_from_this.
std::shared_ptr<TZDriverConnection> CreateMsSqlDriver() { return std::make_shared<TMsConnection>(); }

}  // namespace qel::zdb
