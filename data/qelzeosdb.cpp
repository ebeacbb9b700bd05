/*
 * Turns the connection text of an alias into an open connection and hooks the framework onto it. A
 * data set's control calls Connect, which takes the connection its descriptor already has or asks
 * GetZConnection for the one cached under the resolved text; on a cache miss the text is parsed,
 * the timeouts are added, the connection is opened and a counter is made for it. A connection
 * control hung on the connection then carries the descriptor and passes transaction calls through.
 * Server failures are reworded for the user by status code and given a lead line once, the raw
 * message going to the log.
 */
#include "data/qelzeosdb.h"

#include <algorithm>
#include <cstring>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelparam.h"
#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "platform/zdb/zdriver.h"

namespace qel {

QEL_RTTI(TZConnectionControl) {
  c.Implements<IConnectionRef, ITrnControl>();
  c.Implements<ITrnControl>();
}
QEL_RTTI(TQELZeosControl) {
  c.Property("Conn", &TQELZeosControl::Conn);
}
QEL_RTTI(TQELZeosCounter) {
  c.Property("CounterQuery", &TQELZeosCounter::CounterQuery);
}

// ---- TZConnectionControl ------------------------------------------------------------------

TZConnection* TZConnectionControl::Connection() const noexcept {
  // The connection is the component that owns this control; nil when the owner is of another
  // class, which the methods below answer with a neutral result instead of failing.
  return ClassOrNil<TZConnection>(OwnerComponent());
}

bool TZConnectionControl::GetConnected() {
  TZConnection* connection = Connection();
  return connection && connection->Connected();
}

// Nil for an index out of range as well as for a missing connection.
TDataSet* TZConnectionControl::GetDataSet(int index) {
  TZConnection* connection = Connection();
  if (!connection || index < 0 || index >= connection->DataSetCount()) return nullptr;
  return connection->DataSets(index);
}

int TZConnectionControl::GetDataSetCount() {
  TZConnection* connection = Connection();
  // -1 tells "no connection" from a connection with 0 data sets; a loop counting up from 0 does
  // nothing in either case.
  return connection ? connection->DataSetCount() : -1;
}

void TZConnectionControl::StartTransaction() {
  // Without a connection this does nothing and reports nothing, as do Commit and Rollback;
  // InTransaction then stays false.
  if (TZConnection* connection = Connection()) connection->StartTransaction();
}

void TZConnectionControl::Commit() {
  if (TZConnection* connection = Connection()) connection->Commit();
}

bool TZConnectionControl::InTransaction() {
  TZConnection* connection = Connection();
  return connection && connection->InTransaction();
}

void TZConnectionControl::Rollback() {
  if (TZConnection* connection = Connection()) connection->Rollback();
}

// ---- The connection string ------------------------------------------------------------------

namespace {

const char* const kLocalHost = "127.0.0.1";

// Drops quote characters wherever they stand, not only at the ends: O'Neil becomes ONeil. A value
// that must keep them has to go through QuoteConnectionValue.
std::string WithoutQuotes(const std::string& value) {
  std::string result;
  for (char c : value)
    if (c != '"' && c != '\'') result += c;
  return result;
}

bool IsMssql(const TZConnection* connection) {
  // A substring test in lower case, so longer protocol names that contain "mssql" in any case
  // match too.
  return LowerCase(connection->Protocol()).find("mssql") != std::string::npos;
}

// One entry of a connection string: its name and its value as read.
struct TConnectionEntry {
  // Kept exactly as written, blanks included: in "A=1; B=2" the second name is " B", which does
  // not match the key "B".
  std::string Name;
  std::string Value;
  bool HasValue = false;  // an entry without "=" names nothing
};

// A value enclosed in double quotes, a double quote doubled inside, from
// `start` (the opening quote) on: the text between them with the doubled
// quotes made single; `end` is just past the closing quote. False without a
// closing quote.
bool ReadQuotedConnectionValue(const std::string& text, std::size_t start, std::string& value,
                               std::size_t& end) {
  const char quote = '"';
  value.clear();
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    // For "a""b" with its enclosing quotes: a is copied, the doubled quote gives one quote and
    // skips a character, b is copied, and the last quote, having no twin, ends the value as a"b.
    if (text[i] != quote) {
      value += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == quote) {
      value += quote;
      ++i;
      continue;
    }
    end = i + 1;
    return true;
  }
  return false;
}

// The entry starting at `start`; `next` is where the entry after it starts
// (past the end of the text when none follows).
TConnectionEntry ReadConnectionEntry(const std::string& text, std::size_t start, std::size_t& next) {
  // Where the entry's text from `from` on ends: at its separator or the text's end.
  auto endFrom = [&text](std::size_t from) { return std::min(text.find_first_of(";\r\n", from), text.size()); };
  // find_first_of gives npos when no separator follows; the min in endFrom turns that into the
  // text's length, so the lengths computed below stay within the text.
  TConnectionEntry entry;
  std::size_t end = endFrom(start);
  const std::size_t equals = text.find('=', start);
  // The "=" found may belong to a later entry: in "A;B=1" the first entry ends at 1 and the "=" is
  // at 3, so A has no value and reading goes on at 2. The empty entry between the two characters
  // of a CR LF is passed over the same way.
  if (equals == std::string::npos || equals > end) {
    next = end + 1;
    return entry;
  }
  entry.Name = text.substr(start, equals - start);
  entry.HasValue = true;
  std::size_t valueStart = equals + 1;
  // A value in double quotes may hold ";", line breaks and single quotes.
  std::size_t afterQuote = 0;
  // A separate string because a failed read leaves partial text in it. Without a closing quote
  // entry.Value is still empty and the plain reading below applies, ending at the first separator.
  std::string quoted;
  if (valueStart < text.size() && text[valueStart] == '"' &&
      ReadQuotedConnectionValue(text, valueStart, quoted, afterQuote)) {
    entry.Value = quoted;
    valueStart = afterQuote;
    // The end is looked for again past the closing quote, since the one found first may be a ";"
    // inside the value.
    end = endFrom(valueStart);
  }
  // Appended, not assigned: text between the closing quote and the separator joins the quoted
  // part. It is usually empty.
  entry.Value += WithoutQuotes(text.substr(valueStart, end - valueStart));
  next = end + 1;
  return entry;
}

}  // namespace

std::string ConnectionKeyValue(const std::string& text, const std::string& key,
                            const std::string& defaultValue) {
  std::size_t start = 0;
  // Ends because next is at least one past the entry's end: for "Port=5432" the end is 9, next is
  // 10, and 10 exceeds the length.
  while (start <= text.size()) {
    std::size_t next = 0;
    const TConnectionEntry entry = ReadConnectionEntry(text, start, next);
    // The first entry of that name decides, even when it is empty: it then yields the default and
    // later entries of the same name are not looked at.
    if (entry.HasValue && AnsiSameText(entry.Name, key))
      return entry.Value.empty() ? defaultValue : entry.Value;
    start = next;
  }
  return defaultValue;
}

std::string QuoteConnectionValue(const std::string& value) {
  // An "=" needs no quoting, as the reader splits at the first one only. The quoted form doubles
  // inner double quotes, which is what ReadQuotedConnectionValue undoes: a"b is written as "a""b".
  if (value.find_first_of(";\r\n\"' ") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"') quoted += c;
  }
  return quoted + "\"";
}

void ParseConnectionString(TZConnection* connection, const std::string& text) {
  if (!connection) return;
  connection->SetAutoEncodeStrings(true);
  // The inner call supplies the default of the outer one, so "Data Source" wins over "HostName",
  // and an empty "Data Source=" still falls back to "HostName" and then to the local host. The
  // database and user entries nest alike.
  connection->SetHostName(ConnectionKeyValue(text, "Data Source", ConnectionKeyValue(text, "HostName", kLocalHost)));
  // Passing the current port as the default keeps it when the text names none; password, catalog
  // and library location are kept the same way.
  connection->SetPort(StrToInt(ConnectionKeyValue(text, "Port", IntToStr(connection->Port()))));
  connection->SetDatabase(ConnectionKeyValue(text, "Initial Catalog", ConnectionKeyValue(text, "Database", "qel")));
  connection->SetUser(ConnectionKeyValue(text, "User ID", ConnectionKeyValue(text, "User", "postgres")));
  connection->SetPassword(ConnectionKeyValue(text, "Password", connection->Password()));
  connection->SetProtocol(ConnectionKeyValue(text, "Protocol", "postgresql-8"));
  // Has to follow SetProtocol, which IsMssql reads. Clear drops every property set before, so
  // callers add theirs after this function.
  if (IsMssql(connection)) {
    connection->SetControlsCodePage(cCP_UTF16);
    TStrings* properties = connection->Properties();
    properties->Clear();
    properties->Add("controls_cp=CP_UTF16");
    properties->Add("AutoEncodeStrings=ON");
  }
  connection->SetCatalog(ConnectionKeyValue(text, "Catalog", connection->Catalog()));
  connection->SetLibraryLocation(ConnectionKeyValue(text, "LibraryLocation", connection->LibraryLocation()));
}

void ApplyConnectionString(TComponent* connection, const std::string& text) {
  // Byte order: "" and " " (and texts starting below a blank) are no string.
  if (!(text > std::string(" "))) return;
  auto* zconnection = ClassOrNil<TZConnection>(connection);
  // An open connection keeps its settings; the text is applied to a closed one only.
  if (!zconnection || zconnection->Connected()) return;
  ParseConnectionString(zconnection, text);
}

Integer LockTimeoutSetting() {
  constexpr Integer kDefault = 10;
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  const Integer seconds = params ? params->ReadInteger("DB", "LockTimeout", kDefault) : kDefault;
  // A negative setting counts as unset and gives the default; 0 is passed on as it stands.
  return seconds < 0 ? kDefault : seconds;
}

Integer AnswerTimeoutSetting() {
  constexpr Integer kDefault = 30;
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  const Integer seconds = params ? params->ReadInteger("DB", "AnswerTimeout", kDefault) : kDefault;
  return seconds < 0 ? kDefault : seconds;
}

bool AskWhetherToWaitForServer(int seconds) {
  // True means go on waiting; any answer other than Yes counts as a refusal.
  return AskYesNo("Сервер БД не отвечает уже " + IntToStr(seconds) +
                  " с.\r\nЖдать ответа дальше?\r\n«Нет» прерывает запрос; то, что не сохранено, остаётся на экране.") ==
         IDYES;
}

std::unique_ptr<TZConnection> PrepareZConnection(const std::string& key) {
  // A statement the server does not answer asks the user, once for all the
  // program's connections.
  static const bool asking = [] {
    // The initializer of a static local runs once, at the first connection prepared, so the
    // question is in place before that connection is opened.
    zdb::SetStallQuestion(AskWhetherToWaitForServer);
    return true;
  }();
  (void)asking;
  std::unique_ptr<TZConnection> connection(Create<TZConnection>(nullptr));
  // Comes before the properties are added, because for an MSSQL protocol the parsing clears the
  // property list and would take the timeouts with it.
  ParseConnectionString(connection.get(), key);
  // No statement waits for ever on a row another user is changing, nor on a
  // server that does not answer without the user being asked.
  connection->Properties()->Add("lock_timeout=" + IntToStr(LockTimeoutSetting()));
  connection->Properties()->Add("answer_timeout=" + IntToStr(AnswerTimeoutSetting()));
  // A password of "?" asks for a login prompt; the mark itself is cleared so that it is not used
  // as the password.
  if (connection->Password() == "?") {
    connection->SetLoginPrompt(true);
    connection->SetPassword("");
  }
  // At this level SQL Server reads do not wait for the locks of other writers, at the price of
  // seeing rows not yet committed.
  if (IsMssql(connection.get()) && connection->TransactIsolationLevel() != tiReadUncommitted)
    connection->SetTransactIsolationLevel(tiReadUncommitted);
  // Still closed; the caller opens it and owns it until then.
  return connection;
}

TZConnection* GetZConnection(const std::string& text) {
  // The resolved text is the cache key, so different texts that resolve alike share one
  // connection.
  const std::string key = ResolveConnectionString(text);
  TConnectionCache& cache = ConnectionCache();
  int index = cache.IndexOf(key);
  if (index < 0) index = cache.Add(key);
  if (TZConnection* open = cache.Connection(index)) return open;
  // Held by the unique_ptr until Connect succeeds: a failure frees it, the cache never receives an
  // unopened connection, and the next call tries afresh.
  std::unique_ptr<TZConnection> connection = PrepareZConnection(key);
  try {
    connection->Connect();
  } catch (const EZDatabaseError& error) {
    throw FramedServerError("Не удалось подключиться к серверу БД", error);
  }
  TZConnection* opened = connection.release();
  cache.SetConnection(index, opened);
  // The counter belongs to the connection it queries. Each newly opened connection makes its
  // counter the current one; a cache hit returns earlier and leaves the current counter alone.
  SetCurrentCounter(Create<TQELZeosCounter>(opened));
  return opened;
}

// ---- Server errors as a user reads them ------------------------------------------------

namespace {

// Sentences by the status's five characters, else by its class (the first
// two).
struct TServerStatusText {
  const char* status;
  const char* text;
};
// Full codes are searched before classes, so the order of the two kinds does not matter, but among
// equal codes the first wins. A two-character entry catches every code of its class that has no
// line of its own.
constexpr TServerStatusText kServerStatusTexts[] = {
    {"08001", "Сервер БД недоступен: соединение не установлено."},
    {"08006", "Связь с сервером БД потеряна."},
    {"08", "Связь с сервером БД потеряна."},
    {"28P01", "Неверное имя пользователя или пароль."},
    {"28", "Пользователю не разрешён вход на сервер БД."},
    {"3D000", "На сервере нет такой базы данных."},
    {"23505", "Запись с таким значением уже есть."},
    {"23503", "Запись связана с другими записями: ссылка на неё или из неё нарушилась бы."},
    {"23514", "Значение не прошло проверку сервера БД."},
    {"23", "Изменение нарушает правила целостности данных."},
    {"22001", "Текст длиннее, чем вмещает поле."},
    {"22003", "Число вне допустимых пределов."},
    {"22012", "Деление на ноль."},
    {"22P02", "Значение записано в неверном формате."},
    {"22007", "Неверная дата или время."},
    {"22008", "Неверная дата или время."},
    {"22", "Недопустимое значение."},
    {"40001", "Данные одновременно изменил другой пользователь; повторите действие."},
    {"40P01", "Данные одновременно изменил другой пользователь; повторите действие."},
    {"55P03", "Эти данные сейчас изменяет другой пользователь: время ожидания истекло. Повторите действие, "
              "когда он сохранит или отменит свои изменения."},
    {"57014", "Время ожидания ответа сервера БД истекло, запрос прерван."},
    {kStatusGivenUp, "Запрос прерван: вы не стали ждать ответа сервера БД."},
    {"57P01", "Сервер БД остановлен или перезапущен."},
    {"57P02", "Сервер БД остановлен или перезапущен."},
    {"57P03", "Сервер БД ещё не готов принимать соединения."},
    {"42501", "Недостаточно прав."},
    {"42", "Сервер БД не принял запрос: описание списка не совпадает с базой данных."},
    {"53", "Серверу БД не хватает ресурсов."},
};

}  // namespace

std::string ServerErrorForUser(const EZDatabaseError& error) {
  const std::string& status = error.StatusCode;
  // Handled ahead of the table because its sentence names the column; in the table it would fall
  // to the general text of class 23.
  if (status == "23502") {
    return error.ColumnName.empty() ? std::string("Не заполнено обязательное поле.")
                                    : "Не заполнено обязательное поле «" + error.ColumnName + "».";
  }
  // A routine's own message (RAISE EXCEPTION) is written for the user.
  if (status == "P0001" && !error.ServerText.empty()) return error.ServerText;
  if (!status.empty()) {
    // Two passes: 22003 matches its own line in the first, while 22019 has none and gets the class
    // 22 sentence in the second. The length test keeps five-character entries out of the class
    // comparison.
    for (const TServerStatusText& entry : kServerStatusTexts)
      if (status == entry.status) return entry.text;
    for (const TServerStatusText& entry : kServerStatusTexts)
      if (std::strlen(entry.status) == 2 && status.compare(0, 2, entry.status) == 0) return entry.text;
  }
  if (!error.ServerText.empty()) return error.ServerText;
  // Another server's text: the message replaced phrase by phrase as the
  // message boxes replace them.
  return DBErrorText("", error.Message());
}

EZDatabaseError FramedServerError(const std::string& lead, const EZDatabaseError& error) {
  // An error already framed passes through unchanged, so nested handlers keep the innermost lead
  // line and the log gets the message once.
  if (error.Framed) return error;
  // Logged before the message is replaced, since the user's sentence may no longer hold the
  // server's own wording.
  WriteLogText(error.Message(), "Сервер БД");
  EZDatabaseError framed = error;
  framed.SetMessage(lead + "\r\n" + ServerErrorForUser(error));
  framed.Framed = true;
  return framed;
}

// ---- TQELZeosCounter --------------------------------------------------------------------------

TQELZeosCounter::TQELZeosCounter(TZConnection* connection)
    : TQELCounter(connection), query_(Create<TZQuery>(this)) {
  query_->SetConnection(connection);
  std::string statement;
  // ServerKind must be settled before a counter is made: NextValue reads it again and expects the
  // :ID parameter of the statement chosen here.
  switch (ServerKind) {
    case dbkMSS: statement = "EXEC dbo.SP_COUNTER :ID"; break;
    case dbkORA: statement = "SELECT * FROM TABLE(COUNTER.SP(:ID))"; break;
    case dbkPGS: statement = "SELECT * FROM sf_counter(0)"; break;
    default: break;
  }
  query_->SQL()->SetText(statement);
}

Integer TQELZeosCounter::NextValue(Integer counter) {
  // The query stays open after a call, so it is closed before its text or parameter changes.
  query_->Close();
  if (ServerKind == dbkPGS) {
    // This statement has no parameter, so the number is written into the text; being an integer it
    // needs no quoting.
    query_->SQL()->SetText("SELECT * FROM sf_counter(" + IntToStr(counter) + ")");
  } else if (ServerKind == dbkMSS || ServerKind == dbkORA) {
    query_->Params()->Items(0)->SetValue(Variant(counter));
  }
  query_->Open();
  return query_->Fields()->Fields(0)->AsInteger();
}

// ---- TQELZeosControl ------------------------------------------------------------------------

TZAbstractRODataset* TQELZeosControl::Query() const { return ClassOrNil<TZAbstractRODataset>(OwnerComponent()); }

TZConnection* TQELZeosControl::Conn() const {
  TZAbstractRODataset* query = Query();
  return query ? query->Connection() : nullptr;
}

TDBListDesc* TQELZeosControl::DBListDesc() const { return ClassOrNil<TDBListDesc>(ObjectDesc()); }

void TQELZeosControl::SetObjectDescByName(const std::string& name) {
  TDBListDesc* list = nullptr;
  // The control's own registry goes first, so its list hides one of the same name in
  // DefaultDescList.
  if (TQELDescList* registry = Registry()) list = registry->FindListDesc(name);
  if (!list && DefaultDescList) list = DefaultDescList->FindList(name);
  if (list) {
    SetObjectDesc(list);
    return;
  }
  // Not a list: an alias of that name (a table data set of the alias).
  TQELLocationControl::SetObjectDescByName(name);
}

TComponent* TQELZeosControl::GetConnection() { return Conn(); }

void TQELZeosControl::Connect() {
  inherited::Connect();
  TZAbstractRODataset* query = Query();
  if (!query) return;
  auto* alias = ClassOrNil<TAliasDesc>(GetAliasDesc());
  TConnectionDesc* connDesc = alias ? alias->ConnDesc() : nullptr;
  // A connection the query already has is kept, which makes a repeated call harmless;
  // dcoFixedDatabaseName also stops one from being chosen here.
  if (!query->Connection() && !Options().Contains(dcoFixedDatabaseName) && alias) {
    // The descriptor's own connection is preferred, so data sets of one descriptor work in the
    // same transaction. The cast relies on FindConnection honouring the class it is given.
    auto* shared = connDesc ? static_cast<TZConnection*>(connDesc->FindConnection(TZConnection::StaticClass())) : nullptr;
    query->SetConnection(shared ? shared : GetZConnection(alias->GetParamValue("CONNSTR")));
  }
  TZConnection* connection = query->Connection();
  if (!connection || !connDesc) return;
  // One control per connection: an existing one is reused, and a new one is owned by the
  // connection, which is how its Connection() finds it.
  TConnControl* control = GetConnControlOf(connection);
  if (!control) control = Create<TZConnectionControl>(connection);
  // The exact class is compared, so a control of a derived class keeps its descriptor. When
  // descriptors share a connection, the one connected last is the one the control carries.
  if (control->ClassType() == TZConnectionControl::StaticClass() && control->ObjectDesc() != connDesc)
    control->SetObjectDesc(connDesc);
}

TCollection* TQELZeosControl::GetParams() {
  TZAbstractRODataset* query = Query();
  return query ? query->Params() : nullptr;
}

std::string TQELZeosControl::ParseSQL(const std::string& sql, bool create) {
  TZAbstractRODataset* query = Query();
  if (!query) return sql;
  // Parameters come back as "?" marks: "ID = :ID" becomes "ID = ?". With `create` the query's own
  // parameter list is rebuilt from the names found, so values set earlier are lost.
  return query->Params()->ParseSQL(sql, create, true, true, psInterbase);
}

}  // namespace qel
