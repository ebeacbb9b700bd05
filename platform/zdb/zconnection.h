// TZConnection: a connection to a database server, as a component that form
// text and scripts set up by its published properties. The protocol chooses
// the driver: "postgresql" and "postgresql-8" (libpq), any protocol that
// contains "mssql" (FreeTDS DB-Library). LibraryLocation and
// AutoEncodeStrings are kept for the stored settings; the client libraries
// are linked in and texts are always converted at the edge.
//
// Transactions. With AutoCommit on (the default) every statement commits by
// itself until StartTransaction; Commit or Rollback end the transaction and
// AutoCommit holds again. A second StartTransaction inside a transaction
// only counts; the one Commit or Rollback ends it all. With AutoCommit off
// the connection is always in a transaction: Commit and Rollback end it and
// start the next one.
//
// Failures raise EZDatabaseError with the server's text (windows-1251). A
// statement that fails inside a transaction is undone alone and the
// transaction goes on (PostgreSQL), or, when the server rolled the whole
// transaction back, the message says so and InTransaction turns false. When
// the server drops the link, the connection becomes disconnected (its data
// sets stay open with what they hold, cached updates still pending); the
// next statement connects again.
//
// Nothing here writes the password anywhere: it goes to the client library
// at login and nowhere else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/zdb/zdbtypes.h"

namespace qel {

class TDataSet;
class TParams;
class TStrings;

namespace zdb {
class TZDriverConnection;
class TZRowReader;
class IZFetchOwner;
struct TZColumnInfo;
}  // namespace zdb

QEL_EVENT(TZLoginEvent, void, TObject* Sender, std::string& Username, std::string& Password);

class TZConnection : public TComponent {
  QEL_CLASS(TZConnection, TComponent)

public:
  explicit TZConnection(TComponent* owner);
  ~TZConnection() override;
  void BeforeDestruction() override;

  // ---- Where and how (published)
  const std::string& HostName() const noexcept { return hostName_; }
  void SetHostName(const std::string& value) { hostName_ = value; }
  int Port() const noexcept { return port_; }
  void SetPort(int value) { port_ = value; }
  const std::string& Database() const noexcept { return database_; }
  void SetDatabase(const std::string& value) { database_ = value; }
  const std::string& User() const noexcept { return user_; }
  void SetUser(const std::string& value) { user_ = value; }
  const std::string& Password() const noexcept { return password_; }
  void SetPassword(const std::string& value) { password_ = value; }
  const std::string& Protocol() const noexcept { return protocol_; }
  void SetProtocol(const std::string& value);
  const std::string& Catalog() const noexcept { return catalog_; }
  void SetCatalog(const std::string& value) { catalog_ = value; }
  const std::string& LibraryLocation() const noexcept { return libraryLocation_; }
  void SetLibraryLocation(const std::string& value) { libraryLocation_ = value; }
  bool AutoEncodeStrings() const noexcept { return autoEncodeStrings_; }
  void SetAutoEncodeStrings(bool value) { autoEncodeStrings_ = value; }
  TZControlsCodePage ControlsCodePage() const noexcept { return controlsCodePage_; }
  void SetControlsCodePage(TZControlsCodePage value) { controlsCodePage_ = value; }
  TStrings* Properties() const noexcept;
  void SetProperties(TStrings* value);
  TZTransactIsolationLevel TransactIsolationLevel() const noexcept { return isolation_; }
  void SetTransactIsolationLevel(TZTransactIsolationLevel value);
  bool AutoCommit() const noexcept { return autoCommit_; }
  void SetAutoCommit(bool value);
  // With LoginPrompt, Connect asks OnLogin for the user and the password;
  // without a handler it fails.
  bool LoginPrompt() const noexcept { return loginPrompt_; }
  void SetLoginPrompt(bool value) { loginPrompt_ = value; }
  // Seconds a statement may run before the server stops it; 0 for no limit.
  int QueryTimeout() const noexcept { return queryTimeout_; }
  void SetQueryTimeout(int seconds) { queryTimeout_ = seconds < 0 ? 0 : seconds; }

  // ---- Connecting
  bool Connected() const noexcept;
  void SetConnected(bool value);
  void Connect();
  // Closes the data sets first (their cached updates go with them).
  void Disconnect();
  // A setting of the open link as the client library holds it (for
  // PostgreSQL a libpq connection option such as "keepalives_idle"); empty
  // when not connected or unknown. How long a silent network is waited for
  // is the property "silence_timeout" in seconds (60 when not given); how
  // long a statement waits for a lock another session holds before the
  // server refuses it is the property "lock_timeout" in seconds (10 when not
  // given; 0 leaves the server's own setting); how long a statement waits
  // for any answer before the program is asked whether to wait on is the
  // property "answer_timeout" in seconds (0, the default, waits on; see
  // zdb::SetStallQuestion).
  std::string LinkSetting(const std::string& key) const;
  // A parameter of the session as the next statement will meet it
  // (PostgreSQL's standard_conforming_strings, server_encoding ...): a
  // reading still pending is read to its end first, since the server
  // reports a change its statement made only there (EZDatabaseError when
  // the link cannot be had for it). Empty when not connected or not
  // reported.
  std::string ServerParameter(const std::string& name);

  // ---- Transactions
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs a statement that takes no parameters; connects first when needed.
  bool ExecuteDirect(const std::string& sql);
  bool ExecuteDirect(const std::string& sql, int& rowsAffected);
  // Asks the server to stop the statement running now. Safe to call from
  // another thread while this one waits for the server.
  void AbortOperation() noexcept;

  // ---- The data sets on this connection
  int DataSetCount() const noexcept { return static_cast<int>(dataSets_.size()); }
  TDataSet* DataSets(int index) const;

  // ---- Events (published)
  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  TZLoginEvent OnLogin;

  // ---- For the data sets
  void RegisterDataSet(TDataSet* dataSet);
  void UnregisterDataSet(TDataSet* dataSet) noexcept;
  // Statements; each connects first when needed. `timeout` 0 takes the
  // connection's QueryTimeout.
  std::unique_ptr<zdb::TZRowReader> OpenQuery(const std::string& sql, const TParams* params,
                                              int timeout = 0);
  // The rows of a statement that gives few (one row read again), taken
  // whole at once.
  std::unique_ptr<zdb::TZRowReader> OpenWholeQuery(const std::string& sql, const TParams* params,
                                                   int timeout = 0);
  std::int64_t Execute(const std::string& sql, const TParams* params, int timeout = 0);
  // The rows of one query streamed for a forward-only reading (see the
  // driver): its reader's owner takes the rest when the link is wanted.
  std::unique_ptr<zdb::TZRowReader> OpenStream(const std::string& sql, const TParams* params,
                                               int timeout = 0);
  std::vector<zdb::TZColumnInfo> Describe(const std::string& sql, const TParams* params);
  // After a failure met while reading rows: notices a lost link.
  void CheckLink() noexcept;

  void Loaded() override;

private:
  void CheckConnected();
  // Runs `action` on the driver; a failure that lost the link disconnects.
  template <class Action>
  auto Guarded(Action&& action);
  void LinkLost() noexcept;
  int EffectiveTimeout(int timeout) const noexcept { return timeout > 0 ? timeout : queryTimeout_; }

  std::string hostName_;
  int port_ = 0;
  std::string database_;
  std::string user_;
  std::string password_;
  std::string protocol_;
  std::string catalog_;
  std::string libraryLocation_;
  bool autoEncodeStrings_ = false;
  TZControlsCodePage controlsCodePage_ = cCP_UTF8;
  std::unique_ptr<TStrings> properties_;
  TZTransactIsolationLevel isolation_ = tiNone;
  bool autoCommit_ = true;
  bool loginPrompt_ = false;
  int queryTimeout_ = 0;
  bool streamedConnected_ = false;
  int explicitDepth_ = 0;  // StartTransaction calls not yet ended
  std::shared_ptr<zdb::TZDriverConnection> driver_;
  std::vector<TDataSet*> dataSets_;
};

}  // namespace qel
