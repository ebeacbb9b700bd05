// The framework's connections to the database server: a connection string
// turned into an open TZConnection, one connection per distinct string for
// the whole run, the connection control with its transactions and data
// sets, and the key counter that asks the server for new keys.
//
// A connection string is a list of key=value entries separated by ";":
// HostName (then "Data Source"), Port, Database (then "Initial Catalog"),
// User (then "User ID"), Password, Protocol, Catalog, LibraryLocation.
// Other keys are for others. The password goes to the connection and
// nowhere else: no error text, log line or debug text carries it.
#pragma once

#include <memory>
#include <string>

#include "data/qelcounter.h"
#include "data/qeldb.h"
#include "data/qeldbdesc.h"
#include "data/qeldbparams.h"
#include "platform/zdb/zdbtypes.h"

namespace qel {

class TDBListDesc;
class TParams;
class TZAbstractRODataset;
class TZConnection;
class TZQuery;

// The control of one connection component.
class TZConnectionControl : public TConnControl, public ITrnControl {
  QEL_CLASS(TZConnectionControl, TConnControl)

public:
  explicit TZConnectionControl(TComponent* connection) : TConnControl(connection) {}

  // Nil once the connection is gone.
  TZConnection* Connection() const noexcept;

  bool GetConnected() override;
  TDataSet* GetDataSet(int index) override;
  // -1 without a connection.
  int GetDataSetCount() override;

  // ITrnControl: silent (and false) without a connection.
  TComponent* GetConnection() override { return OwnerComponent(); }
  void StartTransaction() override;
  void Commit() override;
  bool InTransaction() override;
  void Rollback() override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TConnControl::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

// The value of the first entry named `key` (the whole name, without regard
// to case), its quotes removed; the default when missing or empty. A value
// enclosed in double quotes is read whole, ";", line breaks and single
// quotes included, a double quote doubled inside standing for one.
std::string ConnectionKeyValue(const std::string& text, const std::string& key,
                            const std::string& defaultValue);
// A value as ConnectionKeyValue reads it back unchanged: a value holding
// ";", a quote, a line break or a blank goes in double quotes, a double
// quote in it doubled; any other value as it is.
std::string QuoteConnectionValue(const std::string& value);
// Sets the connection's properties from the string; nothing for nil.
void ParseConnectionString(TZConnection* connection, const std::string& text);
// ParseConnectionString for a text above a single blank and a connection
// that is a TZConnection and not connected; nothing otherwise.
void ApplyConnectionString(TComponent* connection, const std::string& text);
// Seconds a statement waits for a lock another session holds before the
// server refuses it: "LockTimeout" of the section "DB" of the start
// parameters, 10 when missing, not a number or negative; 0 leaves the
// server's own setting.
Integer LockTimeoutSetting();
// Seconds a statement waits for any answer of the server before the user is
// asked whether to wait on or give the statement up: "AnswerTimeout" of the
// section "DB", 30 when missing, not a number or negative; 0 waits on.
Integer AnswerTimeoutSetting();
// A new connection set up from a full connection string as GetZConnection
// sets it up before opening: a password "?" asks for a login prompt, an
// mssql protocol reads uncommitted, a lock is waited for LockTimeoutSetting
// and an answer for AnswerTimeoutSetting.
std::unique_ptr<TZConnection> PrepareZConnection(const std::string& key);
// The open connection of the (resolved) string, made and opened on the
// first request; each new one makes the process's current key counter.
TZConnection* GetZConnection(const std::string& text);

// What a user reads of a failure of the database server, in Russian: a
// sentence for the status the server (or the client library) gave, or the
// server's own primary text where no sentence says it better. Names of
// functions, constraints and tables never appear: they stay in the log.
std::string ServerErrorForUser(const EZDatabaseError& error);
// The error as a user reads it: the lead line naming what failed, then
// ServerErrorForUser; the server's whole text is written to the log. An
// error already framed passes unchanged.
EZDatabaseError FramedServerError(const std::string& lead, const EZDatabaseError& error);

// Takes new keys from the server's counter routine for the server kind.
class TQELZeosCounter : public TQELCounter {
  QEL_CLASS(TQELZeosCounter, TQELCounter)

public:
  // Owned by the connection.
  explicit TQELZeosCounter(TZConnection* connection);

  TZQuery* CounterQuery() const noexcept { return query_; }
  Integer NextValue(Integer counter) override;

private:
  TZQuery* query_;  // owned through the component tree
};

// The control of a query data set: binds it to a list (or an alias) by name,
// finds the connection of the list's alias for it, and hands out the data
// set's own parameters as the control's parameters.
class TQELZeosControl : public TDBParamsControl {
  QEL_CLASS(TQELZeosControl, TDBParamsControl)

public:
  // Made by the data set for itself, which frees it.
  explicit TQELZeosControl(TComponent* dataSet) : TDBParamsControl(dataSet) {}

  TZAbstractRODataset* Query() const;
  // The data set's connection; nil without a data set.
  TZConnection* Conn() const;
  // The bound list as its database layer; nil while bound to an alias or nothing.
  TDBListDesc* DBListDesc() const;

  // A list of the program's lists by that name; else an alias of that name.
  void SetObjectDescByName(const std::string& name) override;
  TComponent* GetConnection() override;
  // A data set without a connection (and not keeping its own) takes the
  // first connection of the alias's connection descriptor, else the cached
  // connection of the alias's CONNSTR; the connection's control then joins
  // that descriptor, so the next data set of the alias finds it there.
  void Connect() override;

  TCollection* GetParams() override;
  std::string ParseSQL(const std::string& sql, bool create) override;
};

}  // namespace qel
