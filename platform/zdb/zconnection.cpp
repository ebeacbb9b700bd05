/*
 * Turns published settings into an open driver link and runs SQL on it for the data sets
 * registered here. Whether driver_ is set is the whole connected state: Connect fills it last, and
 * Disconnect or a lost link empties it. Statements and transaction calls pass through Guarded,
 * which connects when needed and checks the link after a failure. autoCommit_ and explicitDepth_
 * together decide when a driver transaction is started, so the methods that end a transaction
 * reset the depth and, with AutoCommit off, open the next one.
 */
#include "platform/zdb/zconnection.h"

#include <algorithm>

#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/rtl/format.h"
#include "platform/zdb/zdriver.h"

namespace qel {

QEL_RTTI(TZConnection) {
  c.Property("HostName", &TZConnection::HostName, &TZConnection::SetHostName);
  c.Property("Port", &TZConnection::Port, &TZConnection::SetPort).Default(0);
  c.Property("Database", &TZConnection::Database, &TZConnection::SetDatabase);
  c.Property("User", &TZConnection::User, &TZConnection::SetUser);
  // Read from form text, never written into it: a password is not kept in the clear.
  c.Property("Password", &TZConnection::Password, &TZConnection::SetPassword).Stored(false);
  c.Property("Protocol", &TZConnection::Protocol, &TZConnection::SetProtocol);
  c.Property("Catalog", &TZConnection::Catalog, &TZConnection::SetCatalog);
  c.Property("LibraryLocation", &TZConnection::LibraryLocation, &TZConnection::SetLibraryLocation);
  c.Property("AutoEncodeStrings", &TZConnection::AutoEncodeStrings,
             &TZConnection::SetAutoEncodeStrings)
      .Default(false);
  c.Property("ControlsCodePage", &TZConnection::ControlsCodePage,
             &TZConnection::SetControlsCodePage)
      .Default(cCP_UTF8);
  c.Property("Properties", &TZConnection::Properties, &TZConnection::SetProperties);
  c.Property("TransactIsolationLevel", &TZConnection::TransactIsolationLevel,
             &TZConnection::SetTransactIsolationLevel)
      .Default(tiNone);
  c.Property("AutoCommit", &TZConnection::AutoCommit, &TZConnection::SetAutoCommit).Default(true);
  c.Property("LoginPrompt", &TZConnection::LoginPrompt, &TZConnection::SetLoginPrompt).Default(false);
  c.Property("QueryTimeout", &TZConnection::QueryTimeout, &TZConnection::SetQueryTimeout).Default(0);
  c.Property("Connected", &TZConnection::Connected, &TZConnection::SetConnected).Default(false);
  c.Property("BeforeConnect", &TZConnection::BeforeConnect, &TZConnection::BeforeConnect);
  c.Property("AfterConnect", &TZConnection::AfterConnect, &TZConnection::AfterConnect);
  c.Property("BeforeDisconnect", &TZConnection::BeforeDisconnect, &TZConnection::BeforeDisconnect);
  c.Property("AfterDisconnect", &TZConnection::AfterDisconnect, &TZConnection::AfterDisconnect);
  c.Property("OnLogin", &TZConnection::OnLogin, &TZConnection::OnLogin);
}

namespace {
// Its initializer runs at program start and registers the class; the constant itself is never
// read.
[[maybe_unused]] const bool connectionRegistered = [] {
  RegisterClasses({TZConnection::StaticClass()});
  return true;
}();
}  // namespace

// Must stay above its callers in this file, since its return type is deduced from the body. A
// failed action is not tried again: the exception goes on to the caller after the link check, and
// a dropped link is replaced only by the next guarded call.
template <class Action>
auto TZConnection::Guarded(Action&& action) {
  // Stands outside the try because a failed connect leaves no driver whose link could be checked.
  CheckConnected();
  // The driver stays alive for the call even if the link is lost meanwhile.
  std::shared_ptr<zdb::TZDriverConnection> keep = driver_;
  try {
    return action();
  } catch (...) {
    CheckLink();
    throw;
  }
}

TZConnection::TZConnection(TComponent* owner)
    : TComponent(owner), properties_(std::make_unique<TStringList>()) {}

TZConnection::~TZConnection() {
  // A connection that was not freed through Free still lets its data sets go.
  try {
    Disconnect();
  } catch (...) {
  }
  for (TDataSet* dataSet : std::vector<TDataSet*>(dataSets_)) RemoveFreeNotification(dataSet);
}

// Once this disconnect has emptied driver_, the one in the destructor returns at once and runs no
// handler twice.
void TZConnection::BeforeDestruction() {
  // Disconnecting runs handlers and may fail; the connection goes anyway.
  try {
    Disconnect();
  } catch (...) {
  }
  TComponent::BeforeDestruction();
}

TStrings* TZConnection::Properties() const noexcept { return properties_.get(); }

void TZConnection::SetProperties(TStrings* value) {
  if (value && value != properties_.get()) properties_->Assign(value);
}

void TZConnection::SetProtocol(const std::string& value) {
  if (value == protocol_) return;
  // The open driver was created for the old protocol and cannot serve the new one. The inline
  // setters for host, user and the like leave an open link alone and count from the next Connect.
  if (Connected()) Disconnect();
  protocol_ = value;
}

void TZConnection::SetTransactIsolationLevel(TZTransactIsolationLevel value) {
  // Taken by the next transaction that starts.
  isolation_ = value;
}

void TZConnection::SetAutoCommit(bool value) {
  if (value == autoCommit_) return;
  autoCommit_ = value;
  if (!Connected()) return;
  if (value) {
    // Back to committing every statement: the open work is kept.
    explicitDepth_ = 0;
    Guarded([&] { driver_->Commit(); });
  } else if (!driver_->InTransaction()) {
    Guarded([&] { driver_->StartTransaction(isolation_); });
  }
}

bool TZConnection::Connected() const noexcept { return driver_ != nullptr; }

void TZConnection::SetConnected(bool value) {
  // While a form loads, Connected may be read before the host or user, so the wish is only
  // remembered and Loaded acts on it.
  if (ComponentState().Contains(csLoading)) {
    streamedConnected_ = value;
    return;
  }
  if (value) {
    Connect();
  } else {
    Disconnect();
  }
}

void TZConnection::Loaded() {
  TComponent::Loaded();
  if (streamedConnected_) {
    // Cleared first, so a Connect that throws leaves no stale request behind.
    streamedConnected_ = false;
    Connect();
  }
}

void TZConnection::Connect() {
  if (Connected()) return;
  // Runs before the settings are copied, so a handler can still change the host, user or
  // properties for this connect.
  BeforeConnect(this);
  zdb::TZConnectSettings settings;
  settings.HostName = hostName_;
  settings.Port = port_;
  settings.Database = database_;
  settings.User = user_;
  settings.Password = password_;
  if (loginPrompt_) {
    if (!OnLogin) throw EZDatabaseError("A login prompt is asked for, but there is no login handler");
    // The handler edits the copies in settings; the published User and Password keep their values.
    OnLogin(this, settings.User, settings.Password);
  }
  settings.Catalog = catalog_;
  settings.Isolation = isolation_;
  settings.CodePage = controlsCodePage_;
  if (const std::string silence = properties_ ? properties_->Values("silence_timeout") : std::string();
      !silence.empty())
    settings.SilenceTimeout = StrToIntDef(silence, settings.SilenceTimeout);
  // "5000000" becomes 2147483, which times 1000 still fits a 32-bit integer, while 2147484 would
  // not. "-5" becomes 0, and text that is no number keeps the default.
  if (const std::string lock = properties_ ? properties_->Values("lock_timeout") : std::string(); !lock.empty()) {
    // In milliseconds the servers take no more than a 32-bit integer holds.
    settings.LockTimeout = std::clamp(StrToIntDef(lock, settings.LockTimeout), 0, 2147483);
  }
  if (const std::string answer = properties_ ? properties_->Values("answer_timeout") : std::string();
      !answer.empty())
    settings.AnswerTimeout = std::clamp(StrToIntDef(answer, settings.AnswerTimeout), 0, 2147483);
  // Held in a local until the link is open and the first transaction started, so a throw on the
  // way leaves the component disconnected.
  std::shared_ptr<zdb::TZDriverConnection> driver = zdb::CreateDriver(protocol_);
  driver->Open(settings);
  if (!autoCommit_) driver->StartTransaction(isolation_);
  driver_ = std::move(driver);
  explicitDepth_ = 0;
  AfterConnect(this);
}

// The data sets close while driver_ is still set, because closing one may need the link to stop
// its stream. The loop walks a copy of the list, so registering or unregistering meanwhile does
// not upset it.
void TZConnection::Disconnect() {
  if (!Connected()) return;
  BeforeDisconnect(this);
  for (TDataSet* dataSet : std::vector<TDataSet*>(dataSets_)) dataSet->Close();
  // What was not committed is not committed now either.
  std::shared_ptr<zdb::TZDriverConnection> driver = std::move(driver_);
  explicitDepth_ = 0;
  // A failed rollback must not keep the link from being closed.
  try {
    driver->Rollback();
  } catch (...) {
  }
  driver->Close();
  AfterDisconnect(this);
}

std::string TZConnection::LinkSetting(const std::string& key) const {
  return driver_ ? driver_->LinkSetting(key) : std::string();
}

std::string TZConnection::ServerParameter(const std::string& name) {
  return driver_ ? driver_->ServerParameter(name) : std::string();
}

void TZConnection::CheckConnected() {
  if (!Connected()) Connect();
}

void TZConnection::CheckLink() noexcept {
  if (driver_ && !driver_->Alive()) LinkLost();
}

// Unlike Disconnect, this neither closes data sets nor runs the disconnect events.
void TZConnection::LinkLost() noexcept {
  // The server has dropped the session and with it any transaction; the
  // data sets keep their rows and their pending updates.
  explicitDepth_ = 0;
  if (driver_) driver_->Close();
  driver_.reset();
}

// With AutoCommit on, two calls start one driver transaction and leave the depth at 2. The count
// rises only after the start succeeded, so a failed start leaves it at 0.
void TZConnection::StartTransaction() {
  CheckConnected();
  if (autoCommit_ && explicitDepth_ == 0) Guarded([&] { driver_->StartTransaction(isolation_); });
  ++explicitDepth_;
}

void TZConnection::Commit() {
  if (!Connected()) return;
  explicitDepth_ = 0;
  Guarded([&] { driver_->Commit(); });
  // Keeps the rule that AutoCommit off means an open transaction; a changed isolation level takes
  // effect here.
  if (!autoCommit_) Guarded([&] { driver_->StartTransaction(isolation_); });
}

void TZConnection::Rollback() {
  if (!Connected()) return;
  explicitDepth_ = 0;
  Guarded([&] { driver_->Rollback(); });
  if (!autoCommit_) Guarded([&] { driver_->StartTransaction(isolation_); });
}

// Asks the driver, not explicitDepth_, since the server can end a transaction by itself.
bool TZConnection::InTransaction() const { return driver_ && driver_->InTransaction(); }

bool TZConnection::ExecuteDirect(const std::string& sql) {
  int rowsAffected = 0;
  return ExecuteDirect(sql, rowsAffected);
}

// The result is true whenever it returns; failure arrives as an exception.
bool TZConnection::ExecuteDirect(const std::string& sql, int& rowsAffected) {
  rowsAffected = static_cast<int>(Execute(sql, nullptr));
  return true;
}

// Bypasses Guarded, so cancelling without a link does nothing instead of connecting.
void TZConnection::AbortOperation() noexcept {
  if (std::shared_ptr<zdb::TZDriverConnection> driver = driver_) driver->Cancel();
}

TDataSet* TZConnection::DataSets(int index) const {
  if (index < 0 || index >= DataSetCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return dataSets_[static_cast<std::size_t>(index)];
}

void TZConnection::RegisterDataSet(TDataSet* dataSet) {
  // A data set is listed once even if registered twice; the list does not own it.
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
    dataSets_.push_back(dataSet);
}

void TZConnection::UnregisterDataSet(TDataSet* dataSet) noexcept {
  std::erase(dataSets_, dataSet);
}

std::unique_ptr<zdb::TZRowReader> TZConnection::OpenQuery(const std::string& sql,
                                                          const TParams* params, int timeout) {
  // A timeout of 30 wins over a QueryTimeout of 60; 0 or less takes the 60.
  return Guarded([&] { return driver_->OpenQuery(sql, params, EffectiveTimeout(timeout)); });
}

std::unique_ptr<zdb::TZRowReader> TZConnection::OpenWholeQuery(const std::string& sql,
                                                               const TParams* params,
                                                               int timeout) {
  return Guarded([&] { return driver_->OpenWholeQuery(sql, params, EffectiveTimeout(timeout)); });
}

std::int64_t TZConnection::Execute(const std::string& sql, const TParams* params, int timeout) {
  return Guarded([&] { return driver_->Execute(sql, params, EffectiveTimeout(timeout)); });
}

std::unique_ptr<zdb::TZRowReader> TZConnection::OpenStream(const std::string& sql,
                                                           const TParams* params, int timeout) {
  return Guarded([&] { return driver_->OpenStream(sql, params, EffectiveTimeout(timeout)); });
}

std::vector<zdb::TZColumnInfo> TZConnection::Describe(const std::string& sql,
                                                      const TParams* params) {
  return Guarded([&] { return driver_->Describe(sql, params); });
}

}  // namespace qel
