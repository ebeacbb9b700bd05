// The setup tables: LISTS and LISTFLD of a setup alias, read into the list
// registry as they open. On PostgreSQL and Oracle they are read through
// their "_V" views; on SQL Server through the view "SETUP_<table>_V" when the
// database has one, else from the table itself.
#pragma once

#include <string>

#include "data/qeldatasets.h"

namespace qel {

class TQELDescTable : public TDescTable {
  QEL_CLASS(TQELDescTable, TDescTable)

public:
  explicit TQELDescTable(TComponent* owner) : TDescTable(owner) {}

protected:
  // Chooses the view before the statement runs.
  void DoBeforeOpen() override;
  // Loads the rows, then resolves the link chains of every list.
  void DoAfterOpen() override;
  // Hands the open table's rows to the registry; nothing here.
  virtual void LoadRows() {}

private:
  // SQL Server: whether the database has the view "SETUP_<table>_V".
  bool SetupViewExists();
};

class TQELListsTable : public TQELDescTable {
  QEL_CLASS(TQELListsTable, TQELDescTable)

public:
  explicit TQELListsTable(TComponent* owner) : TQELDescTable(owner) {}

protected:
  void LoadRows() override;
};

class TQELListFieldsTable : public TQELDescTable {
  QEL_CLASS(TQELListFieldsTable, TQELDescTable)

public:
  explicit TQELListFieldsTable(TComponent* owner) : TQELDescTable(owner) {}

protected:
  void LoadRows() override;
};

// The statement that asks SQL Server whether the view "SETUP_<table>_V"
// exists.
std::string SetupViewQuerySQL(const std::string& tableName);

}  // namespace qel
