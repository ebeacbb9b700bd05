// The alias table: a read-only query over ALIASES whose rows, once open, go
// into the alias list of its owner; the table closes again at once. Form
// text can create one with its own connection and connection string; then
// the statement suits the server the string names.
#pragma once

#include <string>

#include "platform/zdb/zdataset.h"

namespace qel {

class TQELAliasesTable : public TZQuery {
  QEL_CLASS(TQELAliasesTable, TZQuery)

public:
  explicit TQELAliasesTable(TComponent* owner);

  const std::string& ConnectionString() const noexcept { return connectionString_; }
  // Kept, and parsed into the connection while that is closed.
  void SetConnectionString(const std::string& text);
  bool StatementPrepared() const noexcept { return statementPrepared_; }
  // Whether the last open failed to run the statement (the error was shown
  // and the application asked to end).
  bool CursorFailed() const noexcept { return cursorFailed_; }

  void SetReadOnly(bool) override {}
  void Loaded() override;
  // Tables made in code (named by their address) are not written with a form.
  void WriteState(TFiler& writer) override;

protected:
  void DoAfterOpen() override;
  // A statement the server refuses is shown and ends the program; the open is
  // broken off with the silent EAbort, which callers pass over.
  void InternalOpen() override;

private:
  // Chooses the statement for the connection string's server, once.
  void PrepareAliasesSQL();

  std::string connectionString_;
  bool statementPrepared_ = false;
  bool cursorFailed_ = false;
};

// The statement that reads ALIASES on a server of that kind; `noCount` for
// SQL Server through the SQLOLEDB provider or with NOCOUNT set.
std::string AliasesSQL(int serverKind, bool noCount);

// Makes TQELAliasesTable known to form text.
void RegisterAliasesTableClass();

}  // namespace qel
