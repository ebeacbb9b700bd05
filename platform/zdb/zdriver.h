// What the connection and the data sets ask of a driver: one implementation
// per protocol (zpostgres.cpp over libpq, zmssql.cpp over DB-Library), chosen
// by CreateDriver. Nothing here names a client library.
//
// One statement at a time. A driver's link runs one statement at a time, and
// a query that streams its rows keeps the link busy until its last row is
// read. When anything else needs the link meanwhile (another statement, a
// commit), the driver first asks the streaming reader's owner to take the
// rest of its rows into memory (IZFetchOwner::FetchRemaining), and only then
// runs the new statement. A reader without an owner has its rest thrown away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/db.h"
#include "platform/db/records.h"
#include "platform/db/sqlparams.h"
#include "platform/zdb/zdbtypes.h"

namespace qel {

class TParams;

namespace zdb {

// What a link is opened with.
struct TZConnectSettings {
  std::string HostName;
  int Port = 0;  // 0: the protocol's default
  std::string Database;
  std::string User;
  std::string Password;
  std::string Catalog;
  std::string ApplicationName = "QEL";
  TZTransactIsolationLevel Isolation = tiNone;
  TZControlsCodePage CodePage = cCP_UTF8;
  int LoginTimeout = 15;  // seconds
  // How long a network that has gone silent is waited for before the link
  // counts as lost (TCP keepalive probes while idle or waiting, and a bound
  // on unacknowledged sends), in seconds; 0 leaves the system's defaults.
  int SilenceTimeout = 60;
  // How long a statement waits for a lock another session holds (a row that
  // user is changing and has not saved yet) before the server refuses it, in
  // seconds: PostgreSQL's lock_timeout (the refusal's status 55P03), SQL
  // Server's LOCK_TIMEOUT (its error 1222). 0 leaves the server's own
  // setting, which by default waits as long as the lock is held.
  int LockTimeout = 10;
  // How long a statement waits for any answer of the server before the
  // program is asked whether to wait on (AskWhetherToWaitOn), in seconds;
  // 0 waits as long as the server takes. Giving up asks the server to stop
  // the statement; a server that does not answer that either within as long
  // loses the link, so that the next statement connects again.
  int AnswerTimeout = 0;
};

// What the program answers when a statement has had no answer from the
// server for the link's AnswerTimeout: true waits on (and asks again after
// as long), false gives up: the statement fails at once with the status
// kStatusGivenUp (the driver says what becomes of it). `seconds` is how long
// the statement has waited. Without a handler every wait goes on. While the
// program is asked, the link takes no other statement (EZLinkBusy).
using TZStallQuestion = std::function<bool(int seconds)>;
// Installs the handler; returns the one before.
TZStallQuestion SetStallQuestion(TZStallQuestion question);
bool AskWhetherToWaitOn(int seconds);

// Looked at every tenth of a second while a statement waits for the
// server's answer (a window that shows the wait keeps drawn and its stop
// button working): true gives the statement up as the stall question's
// "no" does. Installed for a while by TZWaitWatch.
using TZWaitPulse = std::function<bool()>;
TZWaitPulse SetWaitPulse(TZWaitPulse pulse);
// True when the pulse asks to give up; false without a pulse.
bool PulseAsksToGiveUp();
bool HasWaitPulse();

// Whether a statement of any link waits for the server's answer now, or a
// statement given up still has its answer to come: work the program starts
// on its own (a timer) is left for later then.
bool ServerAnswerAwaited();

class TZWaitWatch {
public:
  explicit TZWaitWatch(TZWaitPulse pulse) : previous_(SetWaitPulse(std::move(pulse))) {}
  ~TZWaitWatch() { SetWaitPulse(std::move(previous_)); }
  TZWaitWatch(const TZWaitWatch&) = delete;
  TZWaitWatch& operator=(const TZWaitWatch&) = delete;

private:
  TZWaitPulse previous_;
};

// One column of a result as the server describes it.
struct TZColumnInfo {
  std::string Name;  // as the server gives it (PostgreSQL: lower case)
  TFieldType Type = ftUnknown;
  int Size = 0;       // characters of a text, bytes of a fixed binary
  int Precision = 0;  // digits of a decimal
  int Scale = 0;      // decimals of a decimal
  int Native = 0;     // the server's type code
  bool Utf8 = false;  // its texts come in UTF-8 and are read as windows-1251

  // A text column of `size` characters: a string field up to the data-set
  // model's widest, a memo beyond it or when the server gives no size.
  void SetText(int size) {
    if (size > 0 && size <= MaxStringSize) {
      Type = ftString;
      Size = size;
    } else {
      Type = ftMemo;
    }
  }
  static constexpr int MaxStringSize = 8192;
};

// How a column's value lands in a record slot: the slot's kind and, for the
// kinds that share a slot kind, what the field makes of it.
enum class TZTarget : std::uint8_t {
  Boolean, Int16, Word, Int32, Int64,
  Float,     // double
  Currency,  // ten-thousandths
  Date,      // a TDateTime in a double slot
  Text,      // windows-1251 bytes
  WideText,  // UTF-16 bytes
  Decimal,   // a decimal text with a point
  Binary,    // bytes as they are
};

struct TZBinding {
  int Column = 0;
  int Slot = 0;
  TZTarget Target = TZTarget::Text;
};

// Told when the link is wanted while its reader still has rows: takes them
// all (ReadRow to the end). Must not raise: a failure is kept and reported
// where the rows are read.
class IZFetchOwner {
public:
  virtual void FetchRemaining() noexcept = 0;

protected:
  ~IZFetchOwner() = default;
};

// The rows of a statement, read one at a time as they arrive.
class TZRowReader {
public:
  virtual ~TZRowReader() = default;
  TZRowReader() = default;
  TZRowReader(const TZRowReader&) = delete;
  TZRowReader& operator=(const TZRowReader&) = delete;

  virtual const std::vector<TZColumnInfo>& Columns() const = 0;
  // The next row into `record` (initialised here by the layout); false once
  // the rows end. A server failure raises EZDatabaseError and ends the rows.
  virtual bool ReadRow(std::string& record, const TRecordLayout& layout,
                       std::span<const TZBinding> bindings) = 0;
  // Whether rows may still come.
  virtual bool Pending() const = 0;
  // Whether the values come in the server's binary form rather than text.
  virtual bool BinaryRows() const { return false; }
  // Whether a row asked for now would be refused (EZLinkBusy, the reader
  // left as it was): the link waits for the server's answer further up, and
  // what the program runs meanwhile (while it asks whether to wait on)
  // reads rows.
  virtual bool Waiting() const { return false; }
  // The reader goes before its last row: the server is asked to stop making
  // the rest, and what it sent meanwhile is passed over. Without it, a
  // reader that goes reads what is left and drops it.
  virtual void Abandon() noexcept {}

  IZFetchOwner* Owner() const noexcept { return owner_; }
  void SetOwner(IZFetchOwner* owner) noexcept { owner_ = owner; }

private:
  IZFetchOwner* owner_ = nullptr;
};

// One link to a server. Statements are texts with ":NAME" parameter marks
// taken from `params`; with no params the text goes as it is.
class TZDriverConnection {
public:
  virtual ~TZDriverConnection() = default;
  TZDriverConnection() = default;
  TZDriverConnection(const TZDriverConnection&) = delete;
  TZDriverConnection& operator=(const TZDriverConnection&) = delete;

  // Raises EZDatabaseError with the server's or the library's text.
  virtual void Open(const TZConnectSettings& settings) = 0;
  virtual void Close() noexcept = 0;
  // Whether the link still holds (false after the server dropped it).
  virtual bool Alive() const = 0;
  // A setting of the open link as the client library holds it (a libpq
  // connection option); empty when the driver has no such setting.
  virtual std::string LinkSetting(const std::string&) const { return std::string(); }
  // A parameter of the session as the next statement will meet it, as the
  // server reported it to the client (PostgreSQL reports
  // standard_conforming_strings, among others, at the start and after every
  // statement that changes it, once the statement's last row is read: the
  // rest of a reading still pending is taken in first, and a link that
  // cannot be had for it raises EZDatabaseError as a statement would);
  // empty when the driver has no such report.
  virtual std::string ServerParameter(const std::string&) { return std::string(); }

  virtual void StartTransaction(TZTransactIsolationLevel isolation) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // The rows of the statement (of its last part when it has several);
  // raises when it gives none. timeout: seconds, 0 for none.
  virtual std::unique_ptr<TZRowReader> OpenQuery(const std::string& sql, const TParams* params,
                                                 int timeout) = 0;
  // The same for a statement whose rows are few enough to come in one
  // answer (one row read again): they are taken whole at once, so the
  // link is free when this returns and no row costs a result of its own.
  // A driver without such a reading streams them as OpenQuery does.
  virtual std::unique_ptr<TZRowReader> OpenWholeQuery(const std::string& sql,
                                                      const TParams* params, int timeout) {
    return OpenQuery(sql, params, timeout);
  }
  // Runs the statement and answers the rows it changed (-1 when unknown).
  virtual std::int64_t Execute(const std::string& sql, const TParams* params, int timeout) = 0;

  // The rows of one query for a forward-only reading, streamed as the
  // server makes them: the reader takes them as they come, and the link
  // stays busy until the last one (see "One statement at a time": the
  // reader's owner takes the rest before anything else runs). A driver may
  // ask for the values in a form cheaper to make and read than text (for
  // PostgreSQL the binary form, when it reads every column of the query so,
  // and texts in the server's own code page, converted as they are read);
  // the values read are the same. A driver without such a reading streams
  // the rows as OpenQuery does.
  virtual std::unique_ptr<TZRowReader> OpenStream(const std::string& sql, const TParams* params,
                                                  int timeout) {
    return OpenQuery(sql, params, timeout);
  }
  // The columns the statement would give, without reading its rows.
  virtual std::vector<TZColumnInfo> Describe(const std::string& sql, const TParams* params) = 0;
  // Asks the server to stop the running statement; may be called from
  // another thread while the link is open.
  virtual void Cancel() noexcept = 0;
};

// The driver of a protocol ("postgresql", "postgresql-8", anything with
// "mssql"); raises EZDatabaseError for another.
std::shared_ptr<TZDriverConnection> CreateDriver(const std::string& protocol);

// The parameter marks of a statement text as the protocol's driver reads
// its quotes and comments, so that a data set lists exactly the parameters
// the driver will look for; the common reading for any other protocol, and
// for a SQL Server text the driver would refuse to send. plainBackslashes:
// the server reads a backslash in an ordinary literal as an escape (a
// PostgreSQL session with standard_conforming_strings off).
std::vector<TSqlParameterMark> FindProtocolParameters(const std::string& protocol,
                                                      const std::string& sql,
                                                      bool plainBackslashes = false);

// Whether the protocol's driver answers every statement with the number of
// rows it changed (a select: the rows it gave), so that 0 means no row was
// written. PostgreSQL does; a SQL Server procedure may end on a statement
// of its own that counts something else, or nothing.
bool ProtocolCountsChangedRows(const std::string& protocol);

// ---- Helpers the drivers share

// The bytes of a blob value (a text, or a Variant array of bytes).
std::string BytesOfValue(const Variant& value);
// Whether the parameter type carries bytes rather than text.
bool IsBinaryParamType(TFieldType type) noexcept;
// A text from a driver or the server that may be UTF-8 (library messages in
// the process locale) made windows-1251; other texts are kept as they are.
std::string MessageToCp1251(std::string text);
// The shortest text of a double that reads back to it, with a point.
std::string InvariantFloat(double value);
// A Currency as an exact decimal text ("-12.5", "3").
std::string InvariantCurrency(Currency value);

}  // namespace zdb
}  // namespace qel
