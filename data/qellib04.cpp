/*
 * Points a setup table at its view just before it opens, then hands the opened rows to the list
 * registry through LoadRows, and resolves link chains last because they need those rows.
 */
#include "data/qellib04.h"

#include <memory>

#include "core/qelcls.h"
#include "data/qeldblists.h"

namespace qel {

QEL_RTTI(TQELDescTable) {}
QEL_RTTI(TQELListsTable) {}
QEL_RTTI(TQELListFieldsTable) {}

std::string SetupViewQuerySQL(const std::string& tableName) {
  // The single quotes around VIEW belong to the argument's value: SP_TABLES expects each type name
  // in its list to be quoted.
  return "EXEC SP_TABLES 'SETUP_" + tableName + "_V','dbo',NULL,\"'VIEW'\"";
}

bool TQELDescTable::SetupViewExists() {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(Connection());
  query->SQL()->SetText(SetupViewQuerySQL(TableName()));
  query->Open();
  return !query->IsEmpty();
}

void TQELDescTable::DoBeforeOpen() {
  inherited::DoBeforeOpen();
  // In the designer the table keeps its plain name.
  if (ComponentState().Contains(csDesigning)) return;
  if (ServerKind == dbkMSS) {
    if (SetupViewExists()) SetTableName(TableName() + "_V");
  } else if (ServerKind == dbkORA || ServerKind == dbkPGS) {
    SetTableName(TableName() + "_V");
  }
}

void TQELDescTable::DoAfterOpen() {
  inherited::DoAfterOpen();
  LoadRows();
  GetDescList()->ResolveLinkChains();
}

void TQELListsTable::LoadRows() { GetDescList()->LoadListsFrom(this); }

void TQELListFieldsTable::LoadRows() { GetDescList()->LoadPropsFrom(this); }

}  // namespace qel
