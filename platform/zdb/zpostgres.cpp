#include "platform/zdb/zpostgres.h"

#include <libpq-fe.h>

#include <poll.h>
#include <cerrno>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "platform/zdb/zpgvalues.h"

namespace qel::zdb {

namespace {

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

  // The texts in UTF-8, for a session that takes its texts so; bytes stay
  // as they are.
  void ToUtf8() {
    for (std::size_t i = 0; i < Texts.size(); ++i)
      if (Texts[i] && Formats[i] == 0) Texts[i] = Cp1251ToUtf8(*Texts[i]);
    Seal();
  }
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

// Rows that stream in while the link is busy with them.
class TPgStream : public TZRowReader {
public:
  explicit TPgStream(std::shared_ptr<TPgConnection> connection) : connection_(std::move(connection)) {}
  // Reads the rest without keeping it (the link is wanted and nobody takes
  // the rows, or the reader goes).
  virtual void DiscardRest() noexcept = 0;
  bool Pending() const final { return !done_; }
  bool Waiting() const final;
  void Abandon() noexcept final;

protected:
  // A row asked for while the link waits for an answer further up (the
  // program was asked whether to wait on, and what it runs meanwhile reads
  // rows) is refused, and the reading stays as it was.
  void CheckNotWaiting() const;
  // The rows ended, or were passed over: the link is free of them.
  void Ended() noexcept;
  // The results left of the statement read; a failure among them, of rows
  // nobody wanted, leaves the transaction going on.
  void DrainResults() noexcept;

  std::shared_ptr<TPgConnection> connection_;
  bool done_ = false;
};

// Rows of one statement in single-row mode, one result per row.
class TPgStreamReader final : public TPgStream {
public:
  TPgStreamReader(std::shared_ptr<TPgConnection> connection, ResultPtr first,
                  std::vector<TZColumnInfo> columns);
  ~TPgStreamReader() override;

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override;
  bool BinaryRows() const override { return binary_; }
  void DiscardRest() noexcept override;

private:
  void Finish();

  ResultPtr row_;
  std::vector<TZColumnInfo> columns_;
  std::string converted_;
  bool binary_ = false;
};

// Rows of a query copied out in binary form (COPY ... TO STDOUT): one
// piece of data per row, without the result and column descriptions that
// single-row mode makes for each row.
class TPgCopyReader final : public TPgStream {
public:
  TPgCopyReader(std::shared_ptr<TPgConnection> connection, std::vector<TZColumnInfo> columns)
      : TPgStream(std::move(connection)), columns_(std::move(columns)), fields_(columns_.size()) {}
  ~TPgCopyReader() override;

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override;
  bool BinaryRows() const override { return true; }
  void DiscardRest() noexcept override;

private:
  // The next row's data (its fields after the copy's header); false at the
  // end of the data.
  bool NextRow(std::string_view& row);
  void ReleaseData() noexcept;
  // The copy ended (its data came to an end, or failed to come): its
  // result read, its failure raised.
  void Finish(bool dataEnded);
  // The row's fields into fields_; a null has no data.
  void SplitFields(std::string_view row);

  std::vector<TZColumnInfo> columns_;
  std::vector<std::optional<std::string_view>> fields_;
  char* data_ = nullptr;  // libpq's piece of data of the row being read
  bool headerRead_ = false;
  TBinaryDecodePlan plan_;
  std::string converted_, copied_;
};

// The rows of a whole result already received.
class TPgResultReader final : public TZRowReader {
public:
  TPgResultReader(ResultPtr result, std::vector<TZColumnInfo> columns)
      : result_(std::move(result)), columns_(std::move(columns)), rows_(PQntuples(result_.get())) {}

  const std::vector<TZColumnInfo>& Columns() const override { return columns_; }
  bool ReadRow(std::string& record, const TRecordLayout& layout,
               std::span<const TZBinding> bindings) override {
    if (row_ >= rows_) return false;
    DecodeRow(result_.get(), row_++, columns_, record, layout, bindings, converted_);
    return true;
  }
  bool Pending() const override { return row_ < rows_; }

private:
  ResultPtr result_;
  std::vector<TZColumnInfo> columns_;
  int row_ = 0;  // the next row
  int rows_ = 0;
  std::string converted_;
};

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
  std::string ServerParameter(const std::string& name) override;

  void StartTransaction(TZTransactIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  std::unique_ptr<TZRowReader> OpenQuery(const std::string& sql, const TParams* params,
                                         int timeout) override;
  std::unique_ptr<TZRowReader> OpenWholeQuery(const std::string& sql, const TParams* params,
                                              int timeout) override;
  std::int64_t Execute(const std::string& sql, const TParams* params, int timeout) override;
  std::unique_ptr<TZRowReader> OpenStream(const std::string& sql, const TParams* params,
                                          int timeout) override;
  std::vector<TZColumnInfo> Describe(const std::string& sql, const TParams* params) override;
  void Cancel() noexcept override;

  // ---- For the readers
  PGconn* Handle() const noexcept { return conn_; }
  // The server's next result of the command sent, as PQgetResult gives it,
  // waited for as WaitForAnswer waits; none once the wait is given up, nor
  // while a wait for it is under way further up (a reader let go from what
  // the event loop ran meanwhile leaves the answer to that wait).
  PGresult* NextResult() noexcept {
    if (givenUp_ || awaiting_ || WaitForAnswer() != TWaitEnd::Answered) return nullptr;
    return conn_ ? PQgetResult(conn_) : nullptr;
  }
  // The next row of a copy as PQgetCopyData gives it (its length; -1 once
  // the copy's data ends, -2 when it fails), waited for as NextResult waits;
  // -2 once the wait is given up, and while a wait is under way further up.
  int NextCopyData(char** data) noexcept;
  // Whether a wait for the server's answer is under way (further up, when
  // a reader asks).
  bool Awaiting() const noexcept { return awaiting_; }
  // Whether the link waits for an answer now, or for the answer to a
  // statement the user gave up: only what has come is looked at.
  bool AnswerAwaited() noexcept;
  void StreamEnded(TPgStream* reader) noexcept {
    if (streaming_ == reader) streaming_ = nullptr;
  }
  // A stream let go before its last row: the server is asked, on a thread
  // of its own, to stop making rows nobody will read. The link takes its
  // next statement once the request has reached the server.
  void StopStatement() noexcept;
  // A statement failed: puts the link back in order (the savepoint, the
  // statement's own transaction) and raises the server's text.
  [[noreturn]] void Fail(const PGresult* result);
  // The same after a failure while reading rows, when the results are
  // already drained; returns the error to raise.
  EZDatabaseError Recover(const PGresult* result) noexcept;

private:
  // Before a statement: the streaming query gives up the link, the time-out
  // is set, the texts are asked for in windows-1251 (or, with utf8Texts, as
  // a server that holds them in UTF-8 has them), and inside a transaction a
  // fresh savepoint is taken, so that a failure undoes the statement alone.
  // A text that sets, releases or goes back to savepoints of its caller's
  // runs without one (`ownSavepoint` false): the driver's savepoint, let go
  // before the next statement, would take the caller's savepoints set after
  // it along.
  void BeginStatement(int timeout, bool ownTransaction, bool ownSavepoint = true, bool utf8Texts = false);
  static bool TakesOwnSavepoint(const std::vector<TPgStatement>& statements);
  // The streaming reader takes the rest of its rows (or lets them go); a
  // wait for them that the user gave up fails what wanted the link as
  // given up.
  void FinishPending();
  // A rollback asked while the answer to a statement given up is still to
  // come is not waited for.
  void RollbackNotWaited() noexcept;
  // Whether the session sends its texts in UTF-8 now, as libpq was told.
  bool TextsInUtf8() const;
  // The rows of the statement just sent in single-row mode, as a stream;
  // utf8Texts: its texts come in UTF-8.
  std::unique_ptr<TZRowReader> StartStream(bool utf8Texts);
  // Runs a text of commands without parameters (savepoints, SET, BEGIN).
  void Command(const std::string& text);
  // PQexec and PQexecParams, their answer waited for as WaitForAnswer waits.
  ResultPtr Exec(const char* text);
  ResultPtr ExecParams(const TPgStatement& statement);
  // The last result of the command sent, as PQexec keeps it.
  ResultPtr LastResult();
  // How a wait for the server's answer ended.
  enum class TWaitEnd { Answered, GivenUp, Dropped };
  using Clock = std::chrono::steady_clock;
  // Waits until the server's next answer has come, however long it takes:
  // after the AnswerTimeout the program is asked whether to wait on, and
  // a watch (TZWaitWatch) is looked at all along. Giving up asks the server
  // to stop the statement, on a thread of its own, and returns at once: the
  // statement fails as given up, and its answer is left to come while the
  // program goes on (the link is given up until it settles, see
  // SettleGivenUp). A wait for that answer drops the link once the cancel
  // has gone unanswered as long as the statement was waited for.
  TWaitEnd WaitForAnswer() noexcept;
  // The same wait, until `ready` answers true (an answer, or the next piece
  // of a copy's data, has come).
  template <class Ready>
  TWaitEnd WaitUntil(Ready ready) noexcept;
  // Whether the program, asked by `question`, gives up; a question that
  // fails gives up too.
  template <class Question>
  bool AskedToGiveUp(Question&& question) noexcept;
  std::chrono::seconds AnswerBound() const noexcept;
  TWaitEnd GiveUp() noexcept;
  // Asks the server to stop the running statement, on a thread of its own.
  void SendCancelAside() noexcept;
  // Lets every cancel request sent aside reach the server before anything
  // else is sent, which it would stop instead: the server drops a cancel
  // that finds the session waiting for a command. One that takes longer than
  // the link is given (dropAt_) drops the link.
  void LetCancelsArrive() noexcept;
  // The link goes: the server ends its session and transaction.
  void CutLink() noexcept;
  // ... the link given up, when its answer has not come in time.
  void DropLink() noexcept;
  void EndGivenUp() noexcept;
  // Takes what has come of the given-up statement's answer without waiting;
  // true once all of it is in (or the link has failed).
  bool GivenUpAnswerCame() noexcept;
  // Before the link is used again after a statement was given up: its
  // answer is waited for as any answer is (the program is asked again, and
  // giving up again fails the new statement as given up), and the server is
  // brought in line with what the link holds; a link dropped meanwhile
  // raises its loss.
  void SettleGivenUp();
  void UndoGivenUp();
  static EZDatabaseError GivenUpError();
  // The start of everything that uses the link: a link that waits for an
  // answer takes nothing else (EZLinkBusy), one whose statement was given up
  // settles first, and a cancel request on its way reaches the server.
  void TakeLink();
  ResultPtr Run(const TPgStatement& statement);
  // A parameter of the session as the server last reported it.
  std::string ReportedParameter(const std::string& name) const;
  // Whether the server reads a backslash in an ordinary literal as an
  // escape now (standard_conforming_strings off), as it last reported.
  bool PlainBackslashes() const;
  // The driver's savepoint of the statement is let go before a text's own
  // savepoint command that the text showed only when read anew.
  void LeaveSavepointFor(const std::vector<TPgStatement>& rest);
  // The statements of a text, split as the server reads it now: once the
  // link is free and the rest of a reading is taken in, since the statement
  // read may have changed how it reads backslashes.
  std::vector<TPgStatement> Statements(const std::string& sql, const TParams* params);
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
  // Prepares the statement as the unnamed one and answers its description,
  // in one round trip; a statement the server refuses raises its text.
  ResultPtr PrepareForStream(const TPgStatement& statement);
  // Copies the query's rows out in binary form; nil when the server refuses
  // to copy them before it makes any (a copy does not take every query a
  // plain query does): the refusal is undone, and the query streams as a
  // plain one.
  std::unique_ptr<TZRowReader> StartCopy(const TPgStatement& statement, std::vector<TZColumnInfo> columns,
                                         bool utf8Texts);
  // Ends pipeline mode, dropping what is left of its results.
  void LeavePipeline() noexcept;

  PGconn* conn_ = nullptr;
  PGcancel* cancel_ = nullptr;
  TZControlsCodePage codePage_ = cCP_UTF8;
  int answerTimeout_ = 0;  // seconds; 0 waits on
  bool awaiting_ = false;
  bool givenUp_ = false;        // a statement was given up; its answer is still to come
  Clock::time_point dropAt_;    // ... and when the link goes without it (or without its cancel)
  // The cancel requests sent aside that have not reached the server yet.
  std::shared_ptr<std::atomic<int>> cancelsSending_ = std::make_shared<std::atomic<int>>(0);
  bool serverInUtf8_ = false;  // the server holds its texts in UTF-8: streams give them so
  TPgStream* streaming_ = nullptr;
  bool inTransaction_ = false;
  bool ownTransaction_ = false;  // BEGIN sent for the statements of one text
  bool savepoint_ = false;       // a savepoint stands for the current statement
  int timeout_ = -1;             // statement_timeout of the session in ms; -1 unknown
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
  EndGivenUp();
  inTransaction_ = false;
  ownTransaction_ = false;
  savepoint_ = false;
  timeout_ = -1;
}

std::string TPgConnection::LinkSetting(const std::string& key) const {
  if (!conn_) return std::string();
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfo(conn_), PQconninfoFree);
  for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option)
    if (key == option->keyword) return option->val ? option->val : std::string();
  return std::string();
}

std::string TPgConnection::ServerParameter(const std::string& name) {
  // The server tells of a change a statement made only once its last row
  // is read: the rest of a reading is taken in, as before any statement.
  if (streaming_) {
    TakeLink();
    FinishPending();
  }
  return ReportedParameter(name);
}

std::string TPgConnection::ReportedParameter(const std::string& name) const {
  const char* value = conn_ ? PQparameterStatus(conn_, name.c_str()) : nullptr;
  return value ? value : std::string();
}

bool TPgConnection::PlainBackslashes() const { return ReportedParameter("standard_conforming_strings") == "off"; }

void TPgConnection::LeaveSavepointFor(const std::vector<TPgStatement>& rest) {
  if (!savepoint_ || TakesOwnSavepoint(rest)) return;
  // Released, its work stays the caller's, as that of a text that never
  // had one; the time-out set after the caller's savepoints may be undone
  // by going back to one of them.
  savepoint_ = false;
  timeout_ = -1;
  Command("RELEASE SAVEPOINT qel_sp");
}

std::vector<TPgStatement> TPgConnection::Statements(const std::string& sql, const TParams* params) {
  TakeLink();
  FinishPending();
  return PrepareStatements(sql, params, PlainBackslashes());
}

ResultPtr TPgConnection::RunSplit(std::vector<TPgStatement>& statements, std::size_t i,
                                  const std::string& sql, const TParams* params) {
  const bool before = PlainBackslashes();
  ResultPtr result = Run(statements[i]);
  if (PlainBackslashes() != before && i + 1 < statements.size()) {
    const std::size_t from = statements[i].End;
    std::vector<TPgStatement> rest = PrepareStatements(sql.substr(from), params, PlainBackslashes());
    LeaveSavepointFor(rest);
    statements.resize(i + 1);
    for (TPgStatement& statement : rest) {
      statement.End += from;
      statements.push_back(std::move(statement));
    }
  }
  return result;
}

void TPgConnection::Close() noexcept {
  EndGivenUp();
  if (streaming_) {
    streaming_->DiscardRest();
    streaming_ = nullptr;
  }
  if (cancel_) PQfreeCancel(cancel_);
  cancel_ = nullptr;
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  // Requests still on their way to the server the link went from stop nothing of the next link's.
  cancelsSending_ = std::make_shared<std::atomic<int>>(0);
  inTransaction_ = false;
  ownTransaction_ = false;
  savepoint_ = false;
}

void TPgConnection::Cancel() noexcept {
  if (!cancel_) return;
  char error[256];
  PQcancel(cancel_, error, sizeof error);
}

namespace {

// The links whose statement the user gave up, until they settle.
std::vector<TPgConnection*>& GivenUpLinks() {
  static std::vector<TPgConnection*> links;
  return links;
}

// How many links wait for an answer now (a question about one may be open).
int& AwaitingLinks() {
  static int count = 0;
  return count;
}

}  // namespace

void TPgConnection::SendCancelAside() noexcept {
  // The request goes on a thread of its own with a cancel object of its
  // own: a server that does not answer keeps only that thread waiting.
  PGcancel* cancel = conn_ ? PQgetCancel(conn_) : nullptr;
  if (!cancel) return;
  std::shared_ptr<std::atomic<int>> sending = cancelsSending_;
  ++*sending;
  try {
    std::thread([cancel, sending] {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
      --*sending;
    }).detach();
  } catch (...) {
    // No thread to send it on: the statement runs to its end.
    PQfreeCancel(cancel);
    --*sending;
  }
}

void TPgConnection::LetCancelsArrive() noexcept {
  while (*cancelsSending_ > 0 && Alive()) {
    if (Clock::now() >= dropAt_) CutLink();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TPgConnection::StopStatement() noexcept {
  if (!Alive() || givenUp_) return;
  SendCancelAside();
  dropAt_ = Clock::now() + AnswerBound();
}

TPgConnection::TWaitEnd TPgConnection::WaitForAnswer() noexcept {
  return WaitUntil([this] { return !PQisBusy(conn_); });
}

int TPgConnection::NextCopyData(char** data) noexcept {
  if (givenUp_ || awaiting_ || !conn_) return -2;
  int got = 0;
  const TWaitEnd end = WaitUntil([&] {
    got = PQgetCopyData(conn_, data, 1);
    return got != 0;
  });
  if (end != TWaitEnd::Answered || !conn_) return -2;
  // Without a bound of its own the wait is libpq's (as it is for answers),
  // and so is that of a link that failed meanwhile.
  return got == 0 ? PQgetCopyData(conn_, data, 0) : got;
}

template <class Ready>
TPgConnection::TWaitEnd TPgConnection::WaitUntil(Ready ready) noexcept {
  // What is at hand (the next row of a stream that came while the reader
  // took the last one) is no wait: what the socket holds is taken before
  // anything is polled.
  if (!conn_ || awaiting_ || ready()) return TWaitEnd::Answered;
  if (!PQconsumeInput(conn_) || ready()) return TWaitEnd::Answered;
  const bool watched = HasWaitPulse();
  const bool asking = answerTimeout_ > 0;
  if (!asking && !watched && !givenUp_) return TWaitEnd::Answered;
  struct Mark {
    bool& flag;
    ~Mark() {
      flag = false;
      --AwaitingLinks();
    }
  } mark{awaiting_};
  awaiting_ = true;
  ++AwaitingLinks();
  const Clock::time_point started = Clock::now();
  Clock::time_point askAt = asking ? started + AnswerBound() : Clock::time_point::max();
  while (!ready()) {
    const Clock::time_point now = Clock::now();
    if (givenUp_ && now >= dropAt_) {
      DropLink();
      return TWaitEnd::Dropped;
    }
    const Clock::time_point until = std::min(askAt, givenUp_ ? dropAt_ : Clock::time_point::max());
    const long long left = until == Clock::time_point::max()
                               ? 1000
                               : std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    const long long slice = std::clamp<long long>(left, 0, watched ? 100 : 1000);
    pollfd link{PQsocket(conn_), POLLIN, 0};
    const int polled = slice > 0 ? poll(&link, 1, static_cast<int>(slice)) : 0;
    if (polled < 0 && errno != EINTR) return TWaitEnd::Answered;
    if (polled > 0) {
      // A link that failed leaves PQgetResult to tell.
      if (!PQconsumeInput(conn_)) return TWaitEnd::Answered;
      continue;
    }
    if (watched && AskedToGiveUp([] { return PulseAsksToGiveUp(); })) return GiveUp();
    if (!conn_) return TWaitEnd::Answered;
    if (Clock::now() < askAt) continue;
    const int waited = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count());
    if (AskedToGiveUp([waited] { return !AskWhetherToWaitOn(waited); })) return GiveUp();
    if (!conn_) return TWaitEnd::Answered;
    askAt = Clock::now() + AnswerBound();
  }
  return TWaitEnd::Answered;
}

template <class Question>
bool TPgConnection::AskedToGiveUp(Question&& question) noexcept {
  bool stop = true;
  try {
    stop = question();
  } catch (...) {
  }
  // The link may have been closed while the program was asked.
  return stop && conn_;
}

std::chrono::seconds TPgConnection::AnswerBound() const noexcept {
  // Without a bound of the link's own, a cancel the watch asked for is
  // waited for this long before the link goes.
  constexpr int kCancelAnswerSeconds = 30;
  return std::chrono::seconds(answerTimeout_ > 0 ? answerTimeout_ : kCancelAnswerSeconds);
}

TPgConnection::TWaitEnd TPgConnection::GiveUp() noexcept {
  if (!givenUp_) {
    SendCancelAside();
    givenUp_ = true;
    dropAt_ = Clock::now() + AnswerBound();
    GivenUpLinks().push_back(this);
  }
  return TWaitEnd::GivenUp;
}

void TPgConnection::CutLink() noexcept {
  // libpq reads the end of the link as the loss it is.
  shutdown(PQsocket(conn_), SHUT_RDWR);
  PQconsumeInput(conn_);
}

void TPgConnection::DropLink() noexcept {
  CutLink();
  EndGivenUp();
}

void TPgConnection::EndGivenUp() noexcept {
  if (!givenUp_) return;
  givenUp_ = false;
  std::erase(GivenUpLinks(), this);
}

bool TPgConnection::GivenUpAnswerCame() noexcept {
  if (!PQconsumeInput(conn_)) return true;  // the link failed: nothing more comes
  int ends = 0;
  while (!PQisBusy(conn_)) {
    if (PGresult* result = PQgetResult(conn_)) {
      const bool copying = PQresultStatus(result) == PGRES_COPY_OUT;
      PQclear(result);
      ends = 0;
      if (!copying) continue;
      // A copy's rows are passed over as they come; its end gives the
      // command's own result.
      char* data = nullptr;
      int got;
      while ((got = PQgetCopyData(conn_, &data, 1)) > 0) PQfreemem(data);
      if (got == 0) return false;
      if (got == -2) return true;
      continue;
    }
    // The end of one command's results; in pipeline mode the next
    // command's may follow.
    if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF || PQexitPipelineMode(conn_)) return true;
    if (++ends > 1) {
      // Nothing follows, yet the pipeline cannot be left: the link is
      // beyond use, and goes.
      CutLink();
      return true;
    }
  }
  return false;
}

bool TPgConnection::AnswerAwaited() noexcept {
  if (awaiting_) return true;
  if (!givenUp_ || !conn_) return false;
  return !GivenUpAnswerCame();
}

void TPgConnection::SettleGivenUp() {
  if (!givenUp_) return;
  // As a statement waits: the program is asked, and the link is dropped
  // when the cancel has gone unanswered as long as the statement did.
  for (;;) {
    const TWaitEnd end = WaitUntil([this] { return GivenUpAnswerCame(); });
    if (end == TWaitEnd::GivenUp) throw GivenUpError();
    if (end == TWaitEnd::Dropped) throw Recover(nullptr);
    if (GivenUpAnswerCame()) break;
  }
  LetCancelsArrive();
  EndGivenUp();
  if (!Alive()) throw Recover(nullptr);
  UndoGivenUp();
}

void TPgConnection::UndoGivenUp() {
  // The server's transaction is brought in line with what the link holds:
  // the statement given up is undone, whether it failed as cancelled or
  // ended after all; a transaction the program has ended meanwhile is
  // rolled back.
  timeout_ = -1;
  const PGTransactionStatusType server = PQtransactionStatus(conn_);
  if (!inTransaction_) {
    ownTransaction_ = false;
    if (server == PQTRANS_INTRANS || server == PQTRANS_INERROR) Command("ROLLBACK");
    return;
  }
  if (savepoint_) {
    ResultPtr back = Exec("ROLLBACK TO SAVEPOINT qel_sp");
    if (back && PQresultStatus(back.get()) == PGRES_COMMAND_OK) return;
  } else if (server != PQTRANS_INERROR) {
    return;
  }
  // The transaction cannot go on without the statement's work: it is lost,
  // and said so.
  inTransaction_ = false;
  savepoint_ = false;
  Exec("ROLLBACK");
  throw EZDatabaseError("The statement given up could not be undone alone; the transaction was rolled back");
}

EZDatabaseError TPgConnection::GivenUpError() {
  return EZDatabaseError("The wait for the server's answer was given up", 0, kStatusGivenUp);
}

void TPgConnection::TakeLink() {
  if (!conn_) throw EZDatabaseError("Not connected");
  if (awaiting_) throw EZLinkBusy();
  SettleGivenUp();
  LetCancelsArrive();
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
  while (streaming_) {
    TPgStream* reader = streaming_;
    if (IZFetchOwner* owner = reader->Owner()) owner->FetchRemaining();
    if (streaming_ == reader) reader->DiscardRest();
  }
  // The user stopped waiting for the rest of the rows: what wanted the link
  // is not sent, and fails as given up too.
  if (givenUp_) throw GivenUpError();
}

void TPgConnection::RollbackNotWaited() noexcept {
  // The transaction is rolled back when the link settles, or by the server
  // when the link goes.
  inTransaction_ = false;
  savepoint_ = false;
}

void TPgConnection::Command(const std::string& text) {
  if (!conn_) throw EZDatabaseError("Not connected");
  ResultPtr result = Exec(text.c_str());
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.get());
}

bool TPgConnection::TextsInUtf8() const {
  return conn_ && PQclientEncoding(conn_) == pg_char_to_encoding("UTF8");
}

void TPgConnection::BeginStatement(int timeout, bool ownTransaction, bool ownSavepoint, bool utf8Texts) {
  TakeLink();
  FinishPending();
  if (!conn_) throw EZDatabaseError("Not connected");
  std::vector<std::string> prelude;
  const int timeoutMs = std::max(timeout, 0) * 1000;
  if (timeoutMs != timeout_) prelude.push_back("SET statement_timeout = " + std::to_string(timeoutMs));
  // Set before the savepoint, so that going back to it keeps the setting.
  // The server tells libpq of every change of the encoding, that of a
  // rollback (to a savepoint) too, so what libpq holds is what the session
  // does.
  utf8Texts = utf8Texts && serverInUtf8_;
  if (utf8Texts != TextsInUtf8())
    prelude.push_back(utf8Texts ? "SET client_encoding TO 'UTF8'" : "SET client_encoding TO 'WIN1251'");
  if (inTransaction_) {
    // One savepoint at a time: the last one is let go before the next.
    if (savepoint_) prelude.push_back("RELEASE SAVEPOINT qel_sp");
    if (ownSavepoint) prelude.push_back("SAVEPOINT qel_sp");
    savepoint_ = false;  // until the new one stands
  } else if (ownTransaction) {
    prelude.push_back("BEGIN");
  }
  if (!prelude.empty()) {
    std::string text = prelude.front();
    for (std::size_t i = 1; i < prelude.size(); ++i) text += ";" + prelude[i];
    Command(text);
    timeout_ = timeoutMs;
    savepoint_ = inTransaction_ && ownSavepoint;
    ownTransaction_ = !inTransaction_ && ownTransaction;
  }
  // A statement that goes back to a savepoint of the caller's undoes the
  // settings made since with it: the time-out is set again next time.
  if (!ownSavepoint) timeout_ = -1;
}

bool TPgConnection::TakesOwnSavepoint(const std::vector<TPgStatement>& statements) {
  return std::none_of(statements.begin(), statements.end(),
                      [](const TPgStatement& statement) { return IsPgSavepointCommand(statement.Text); });
}

void TPgConnection::EndOwnTransaction() {
  if (!ownTransaction_) return;
  ownTransaction_ = false;
  Command("COMMIT");
}

namespace {

// Each command of a pipeline gives its result and then a null.
constexpr std::size_t kPrepareCommands = 2;

}  // namespace

ResultPtr TPgConnection::PrepareForStream(const TPgStatement& statement) {
  const TPgParams& p = statement.Params;
  const bool sent = PQenterPipelineMode(conn_) == 1 &&
                    PQsendPrepare(conn_, "", statement.Text.c_str(), p.Count(), p.Types.data()) == 1 &&
                    PQsendDescribePrepared(conn_, "") == 1 && PQpipelineSync(conn_) == 1;
  if (!sent) {
    LeavePipeline();
    throw Recover(nullptr);
  }
  ResultPtr described, failed;
  bool orderly = true;
  for (std::size_t k = 0; k < kPrepareCommands && orderly; ++k) {
    ResultPtr result(NextResult());
    orderly = result != nullptr;
    if (!orderly) break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK) {
      if (k + 1 == kPrepareCommands) described = std::move(result);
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
  if (failed || !described || !orderly) throw Recover(failed.get());
  return described;
}

namespace {

// Whether every column of the description has a binary form read here.
bool ReadsAllBinary(const PGresult* described) {
  const int count = PQnfields(described);
  bool binary = count > 0;
  for (int i = 0; i < count && binary; ++i) binary = PgReadsBinary(PQftype(described, i));
  return binary;
}

// Whether the server refused to copy a query's rows because a copy does not
// take such a query (a rule it cannot follow, a form it does not read),
// rather than for what the query itself does.
bool CopyRefusesQuery(const PGresult* failure) {
  const char* state = failure ? PQresultErrorField(failure, PG_DIAG_SQLSTATE) : nullptr;
  if (!state) return false;
  const std::string_view code(state);
  // Feature not supported; a syntax error of the copy's text around a query
  // the server has just taken as it is.
  return code.substr(0, 2) == "0A" || code == "42601";
}

}  // namespace

std::unique_ptr<TZRowReader> TPgConnection::StartCopy(const TPgStatement& statement,
                                                      std::vector<TZColumnInfo> columns, bool utf8Texts) {
  // The text may end in a comment of its own.
  const std::string copy = "COPY (" + statement.Text + "\n) TO STDOUT (FORMAT binary)";
  if (!PQsendQuery(conn_, copy.c_str())) Fail(nullptr);
  ResultPtr first(NextResult());
  if (first && PQresultStatus(first.get()) == PGRES_COPY_OUT) {
    if (utf8Texts) MarkUtf8Texts(columns);
    auto reader = std::make_unique<TPgCopyReader>(shared_from_this(), std::move(columns));
    streaming_ = reader.get();
    return reader;
  }
  // The copy did not begin: the server made none of the query's rows and
  // ran none of its functions, so the query may run as a plain one.
  if (!CopyRefusesQuery(first.get()) || givenUp_) Fail(first.get());
  while (PGresult* more = NextResult()) PQclear(more);
  if (inTransaction_) {
    if (!savepoint_) throw Recover(first.get());
    Command("ROLLBACK TO SAVEPOINT qel_sp");
  }
  return nullptr;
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

EZDatabaseError TPgConnection::Recover(const PGresult* result) noexcept {
  // A statement given up is put back in order when its answer has come.
  if (givenUp_) return GivenUpError();
  EZDatabaseError error = ErrorOf(result);
  if (!Alive()) {
    if (inTransaction_)
      error.SetMessage(error.Message() + "\nThe connection was lost; its transaction was rolled back.");
    inTransaction_ = false;
    ownTransaction_ = false;
    savepoint_ = false;
    return error;
  }
  // A cancel still on its way would stop what puts things back.
  LetCancelsArrive();
  // What goes wrong while putting things back can only be told, not mended.
  auto quietly = [this](const char* text) {
    ResultPtr done = Exec(text);
    return done && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
  };
  timeout_ = -1;  // a rollback may undo a SET of the time-out
  if (ownTransaction_) {
    quietly("ROLLBACK");
    ownTransaction_ = false;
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
  TakeLink();
  FinishPending();
  if (inTransaction_) return;
  Command(std::string("BEGIN") + IsolationClause(isolation));
  inTransaction_ = true;
  savepoint_ = false;
}

void TPgConnection::Commit() {
  TakeLink();
  if (!inTransaction_) return;
  FinishPending();
  // The link lost while the rest of a reading was taken in took the
  // transaction with it.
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
  if (awaiting_) throw EZLinkBusy();
  if (givenUp_ && !GivenUpAnswerCame()) {
    RollbackNotWaited();
    return;
  }
  SettleGivenUp();
  LetCancelsArrive();
  try {
    FinishPending();
  } catch (const EZDatabaseError&) {
    RollbackNotWaited();
    return;
  }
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
  BeginStatement(timeout, several, TakesOwnSavepoint(statements));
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
  return StartStream(false);
}

std::unique_ptr<TZRowReader> TPgConnection::OpenStream(const std::string& sql, const TParams* params,
                                                       int timeout) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.size() != 1) return OpenQuery(sql, params, timeout);
  // A server that holds its texts in UTF-8 sends them as they are, and
  // they are converted here: converting them is a good part of the
  // server's work for plain rows, and the reader has the time to do it
  // while the server makes the next ones.
  BeginStatement(timeout, false, TakesOwnSavepoint(statements), true);
  TPgStatement& statement = statements.front();
  const bool utf8Texts = TextsInUtf8();
  if (utf8Texts) {
    statement.Text = Cp1251ToUtf8(statement.Text);
    statement.Params.ToUtf8();
  }
  // The binary form spares the server its output functions (most of what
  // it spends making plain rows), and the values read are the same.
  const ResultPtr described = PrepareForStream(statement);
  const bool binary = ReadsAllBinary(described.get());
  const TPgParams& p = statement.Params;
  const int format = binary ? 1 : 0;
  // A query without parameters (a copy takes none) copies its rows out.
  if (binary && p.Count() == 0) {
    if (auto copy = StartCopy(statement, ColumnsOf(described.get(), codePage_), utf8Texts)) return copy;
    // The copy's text took the place of the statement prepared.
    if (!PQsendQueryParams(conn_, statement.Text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, format))
      Fail(nullptr);
  } else if (!PQsendQueryPrepared(conn_, "", p.Count(), p.Values.data(), p.Lengths.data(), p.Formats.data(),
                                  format)) {
    Fail(nullptr);
  }
  PQsetSingleRowMode(conn_);
  return StartStream(utf8Texts);
}

std::unique_ptr<TZRowReader> TPgConnection::StartStream(bool utf8Texts) {
  ResultPtr first(NextResult());
  const ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
    std::vector<TZColumnInfo> columns = ColumnsOf(first.get(), codePage_);
    if (utf8Texts) MarkUtf8Texts(columns);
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
  BeginStatement(timeout, false, TakesOwnSavepoint(statements));
  ResultPtr result = Run(statements.front());
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
    throw EZDatabaseError("The query gives no rows");
  std::vector<TZColumnInfo> columns = ColumnsOf(result.get(), codePage_);
  return std::make_unique<TPgResultReader>(std::move(result), std::move(columns));
}

std::int64_t TPgConnection::Execute(const std::string& sql, const TParams* params, int timeout) {
  std::vector<TPgStatement> statements = Statements(sql, params);
  if (statements.empty()) return 0;
  BeginStatement(timeout, statements.size() > 1, TakesOwnSavepoint(statements));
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

// ---- The streaming readers ------------------------------------------------------------------

bool TPgStream::Waiting() const { return !done_ && connection_->Awaiting(); }

void TPgStream::CheckNotWaiting() const {
  if (Waiting()) throw EZLinkBusy();
}

void TPgStream::Abandon() noexcept {
  if (done_) return;
  // The server stops making rows nobody will read; those it sent before
  // it stopped are passed over, and the failure the stop gives is no
  // failure of the reader's.
  connection_->StopStatement();
  DiscardRest();
}

void TPgStream::Ended() noexcept {
  done_ = true;
  connection_->StreamEnded(this);
}

void TPgStream::DrainResults() noexcept {
  if (!connection_->Handle()) return;
  ResultPtr failed;
  while (PGresult* more = connection_->NextResult()) {
    if (PQresultStatus(more) == PGRES_FATAL_ERROR) {
      failed.reset(more);
    } else {
      PQclear(more);
    }
  }
  if (failed) connection_->Recover(failed.get());
}

TPgStreamReader::TPgStreamReader(std::shared_ptr<TPgConnection> connection, ResultPtr first,
                                 std::vector<TZColumnInfo> columns)
    : TPgStream(std::move(connection)), row_(std::move(first)), columns_(std::move(columns)) {
  binary_ = PQbinaryTuples(row_.get()) != 0;
  if (PQresultStatus(row_.get()) == PGRES_TUPLES_OK) {
    // No rows at all: what remains of the command is read now.
    row_.reset();
    Finish();
  }
}

TPgStreamReader::~TPgStreamReader() { DiscardRest(); }

void TPgStreamReader::Finish() {
  Ended();
  while (PGresult* more = connection_->NextResult()) PQclear(more);
}

bool TPgStreamReader::ReadRow(std::string& record, const TRecordLayout& layout,
                              std::span<const TZBinding> bindings) {
  if (done_) return false;
  if (!row_) {
    CheckNotWaiting();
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
  Ended();
  DrainResults();
}

// ---- The copy reader ------------------------------------------------------------------------

namespace {

// The header of binary copy data: its signature, flags and the length of
// an extension of the header.
constexpr std::string_view kCopySignature("PGCOPY\n\377\r\n\0", 11);
constexpr std::size_t kCopyHeader = 11 + 4 + 4;

std::int32_t CopyInt32(const char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return static_cast<std::int32_t>(__builtin_bswap32(value));
}

std::int16_t CopyInt16(const char* at) {
  std::uint16_t value;
  std::memcpy(&value, at, 2);
  return static_cast<std::int16_t>(__builtin_bswap16(value));
}

[[noreturn]] void BadCopyData() { throw EZDatabaseError("The server's copy data cannot be read"); }

}  // namespace

TPgCopyReader::~TPgCopyReader() { DiscardRest(); }

void TPgCopyReader::ReleaseData() noexcept {
  if (data_) PQfreemem(data_);
  data_ = nullptr;
}

bool TPgCopyReader::NextRow(std::string_view& row) {
  ReleaseData();
  const int length = connection_->NextCopyData(&data_);
  if (length < 0) {
    Finish(length == -1);
    return false;
  }
  row = std::string_view(data_, static_cast<std::size_t>(length));
  if (!headerRead_) {
    headerRead_ = true;
    if (row.size() < kCopyHeader || row.substr(0, kCopySignature.size()) != kCopySignature) BadCopyData();
    const auto extension = static_cast<std::size_t>(CopyInt32(row.data() + 15));
    if (row.size() < kCopyHeader + extension) BadCopyData();
    row.remove_prefix(kCopyHeader + extension);
    if (row.empty()) return NextRow(row);
  }
  return true;
}

void TPgCopyReader::Finish(bool dataEnded) {
  ReleaseData();
  Ended();
  ResultPtr failed;
  while (PGresult* result = connection_->NextResult()) {
    if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed) {
      failed.reset(result);
    } else {
      PQclear(result);
    }
  }
  // Data that failed to come (the wait given up, the link lost) is no end.
  if (failed || !dataEnded || !connection_->Alive()) throw connection_->Recover(failed.get());
}

void TPgCopyReader::SplitFields(std::string_view row) {
  if (row.size() < 2 || static_cast<std::size_t>(CopyInt16(row.data())) != fields_.size()) BadCopyData();
  std::size_t at = 2;
  for (auto& field : fields_) {
    if (row.size() < at + 4) BadCopyData();
    const std::int32_t length = CopyInt32(row.data() + at);
    at += 4;
    if (length < 0) {
      field.reset();
      continue;
    }
    if (row.size() - at < static_cast<std::size_t>(length)) BadCopyData();
    field = row.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
  }
}

bool TPgCopyReader::ReadRow(std::string& record, const TRecordLayout& layout,
                            std::span<const TZBinding> bindings) {
  if (done_) return false;
  CheckNotWaiting();
  std::string_view row;
  if (!NextRow(row)) return false;
  // The trailer: a row of no fields.
  if (row.size() == 2 && CopyInt16(row.data()) == -1) {
    while (NextRow(row)) {
    }
    return false;
  }
  SplitFields(row);
  DecodeBinaryFields(fields_, columns_, record, layout, bindings, plan_, converted_, copied_);
  return true;
}

void TPgCopyReader::DiscardRest() noexcept {
  if (done_) return;
  ReleaseData();
  Ended();
  if (!connection_->Handle()) return;
  char* data = nullptr;
  while (connection_->NextCopyData(&data) >= 0) PQfreemem(data);
  DrainResults();
}

}  // namespace

std::shared_ptr<TZDriverConnection> CreatePostgresDriver() { return std::make_shared<TPgConnection>(); }

bool PgAnswerAwaited() {
  if (AwaitingLinks() > 0) return true;
  const std::vector<TPgConnection*> links = GivenUpLinks();
  return std::any_of(links.begin(), links.end(), [](TPgConnection* link) { return link->AnswerAwaited(); });
}

}  // namespace qel::zdb
