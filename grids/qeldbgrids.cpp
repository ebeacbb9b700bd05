#include "grids/qeldbgrids.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/db/datasource.h"

namespace qel {

// OnRowEnter and OnRowExit are OnColEnter and OnColExit under a second
// name, so that a flipped grid can be wired by rows.
QEL_RTTI(TQELDBGrid) {
  c.Property("DataSource", &TQELDBGrid::DataSource, &TQELDBGrid::SetDataSource);
  c.Property("Options", &TQELDBGrid::Options, &TQELDBGrid::SetOptions).Default(DefaultQELGridOptions);
  c.Property("ReadOnly", &TQELDBGrid::GetReadOnly, &TQELDBGrid::SetReadOnly).Default(false);
  c.Property("TabOnReturn", &TQELDBGrid::TabOnReturn, &TQELDBGrid::SetTabOnReturn).Default(false);
  c.Property("OnColEnter", &TQELDBGrid::OnColEnter, &TQELDBGrid::OnColEnter);
  c.Property("OnColExit", &TQELDBGrid::OnColExit, &TQELDBGrid::OnColExit);
  c.Property("OnRowEnter", &TQELDBGrid::OnColEnter, &TQELDBGrid::OnColEnter);
  c.Property("OnRowExit", &TQELDBGrid::OnColExit, &TQELDBGrid::OnColExit);
  c.Property("OnCellClick", &TQELDBGrid::OnCellClick, &TQELDBGrid::OnCellClick);
  c.Property("OnTitleClick", &TQELDBGrid::OnTitleClick, &TQELDBGrid::OnTitleClick);
  c.Property("OnDrawColumnCell", &TQELDBGrid::OnDrawColumnCell, &TQELDBGrid::OnDrawColumnCell);
  c.Property("OnDrawTitleCell", &TQELDBGrid::OnDrawTitleCell, &TQELDBGrid::OnDrawTitleCell);
  c.Property("OnEditButtonClick", &TQELDBGrid::OnEditButtonClick, &TQELDBGrid::OnEditButtonClick);
  c.Property("OnEllipsisClick", &TQELDBGrid::OnEllipsisClick, &TQELDBGrid::OnEllipsisClick);
}

// The cell's column is turned into a vector index first.
bool TQELDBGrid::IsComboCell(Integer col, Integer row) {
  return TQELFlatDBGrid::IsComboCell(GridIndexToVector(col), row);
}

bool TQELDBGrid::HasCellButton(Integer col) { return TQELFlatDBGrid::HasCellButton(GridIndexToVector(col)); }

namespace {

void InitializeQelDBGrids() {
  RegisterClasses({TQELDBGrid::StaticClass()});
  RegisterScriptClasses({TQELDBGrid::StaticClass()});
}

[[maybe_unused]] const bool qelDBGridsRegistered =
    RegisterUnit({UnitRank::qeltextstyles + 60, "qeldbgrids", &InitializeQelDBGrids, nullptr});

}  // namespace

}  // namespace qel
