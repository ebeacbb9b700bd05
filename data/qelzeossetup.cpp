/*
 * Reads the ALIASES table into the owner's alias list. The constructor sets a plain select; when
 * form loading has supplied a connection and its string, Loaded swaps in a statement that suits
 * the server. Opening passes through InternalOpen, which turns a failure into a message and the
 * end of the program, and then DoAfterOpen, which copies the rows before it closes the table.
 */
#include "data/qelzeossetup.h"

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "data/qeldatasets.h"
#include "data/qeldb.h"
#include "data/qelzeosdb.h"
#include "platform/ui/forms.h"
#include "platform/zdb/zconnection.h"

namespace qel {

QEL_RTTI(TQELAliasesTable) {
  c.Property("ConnectionString", &TQELAliasesTable::ConnectionString, &TQELAliasesTable::SetConnectionString);
}

namespace {

const char* const kPlainAliasesSQL = "select * from ALIASES";

bool NoCountAsked() {
  if (!RootEnv || !RootEnv->Params) return false;
  return RootEnv->Params->ReadInteger("CONNECTION", "NOCOUNT", 0) == 1;
}

void InitializeQelzeossetup() { RegisterAliasesTableClass(); }

[[maybe_unused]] const bool qelzeossetupRegistered =
    RegisterUnit({UnitRank::qelzeossetup, "qelzeossetup", &InitializeQelzeossetup, nullptr});

}  // namespace

std::string AliasesSQL(int serverKind, bool noCount) {
  if (serverKind != dbkMSS) return kPlainAliasesSQL;
  // The set commands are Transact-SQL, so other servers get the bare select. The nocount prefix
  // stops row-count messages from the statements after it.
  const std::string sql = std::string("set dateformat ymd; set ansi_warnings off; ") + kPlainAliasesSQL;
  return noCount ? "set nocount on; " + sql : sql;
}

void RegisterAliasesTableClass() { RegisterScriptClasses({TQELAliasesTable::StaticClass()}); }

TQELAliasesTable::TQELAliasesTable(TComponent* owner) : TZQuery(owner) {
  PrepareAliasesSQL();
  SetName(AddressName(this));
  // Calls the base setter by name, because this class's own SetReadOnly does nothing.
  TZQuery::SetReadOnly(true);
}

void TQELAliasesTable::SetConnectionString(const std::string& text) {
  connectionString_ = text;
  ApplyConnectionString(Connection(), text);
}

void TQELAliasesTable::PrepareAliasesSQL() {
  if (statementPrepared_) return;
  if (Connection() && !connectionString_.empty()) {
    DetectDatabaseKind(connectionString_);
    SQL()->SetText(AliasesSQL(ServerKind, IsSQLOLEDB || NoCountAsked()));
    // Set only in this branch: the constructor's call finds no connection string yet, and Loaded
    // must still be able to choose.
    statementPrepared_ = true;
  } else {
    SQL()->SetText(kPlainAliasesSQL);
  }
}

void TQELAliasesTable::Loaded() {
  try {
    PrepareAliasesSQL();
    inherited::Loaded();
  } catch (const Exception& e) {
    ShowError("Ошибка загрузки", &e);
    throw;
  }
}

void TQELAliasesTable::InternalOpen() {
  cursorFailed_ = false;
  try {
    inherited::InternalOpen();
  } catch (const EAbort&) {
    // A silent abort passes on here, before the general handler could show it and end the program.
    throw;
  } catch (const Exception& e) {
    cursorFailed_ = true;
    ShowError("Ошибка создания курсора:", &e);
    Application->Terminate();
    // Terminate only asks the application to end, so the open itself still has to be broken off.
    throw EAbort();
  }
}

void TQELAliasesTable::DoAfterOpen() {
  inherited::DoAfterOpen();
  GetAliasListRef(Owner())->GetAliasList()->LoadFrom(this, false);
  if (!ComponentState().Contains(csDesigning)) Close();
}

}  // namespace qel
