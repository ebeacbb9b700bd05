#include "grids/qeldbgrids.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/db/datasource.h"

namespace qel {

namespace {

// What the record grids and the flat grid publish alike. OnRowEnter and
// OnRowExit are OnColEnter and OnColExit under a second name, so that a
// flipped grid can be wired by rows.
template <class Grid, class Builder>
void PublishDBGridCommon(Builder& c) {
  c.Property("DataSource", &Grid::DataSource, &Grid::SetDataSource);
  c.Property("Options", &Grid::Options, &Grid::SetOptions).Default(DefaultQELGridOptions);
  c.Property("ReadOnly", &Grid::GetReadOnly, &Grid::SetReadOnly).Default(false);
  c.Property("TabOnReturn", &Grid::TabOnReturn, &Grid::SetTabOnReturn).Default(false);
  c.Property("OnColEnter", &Grid::OnColEnter, &Grid::OnColEnter);
  c.Property("OnColExit", &Grid::OnColExit, &Grid::OnColExit);
  c.Property("OnRowEnter", &Grid::OnColEnter, &Grid::OnColEnter);
  c.Property("OnRowExit", &Grid::OnColExit, &Grid::OnColExit);
  c.Property("OnCellClick", &Grid::OnCellClick, &Grid::OnCellClick);
  c.Property("OnTitleClick", &Grid::OnTitleClick, &Grid::OnTitleClick);
  c.Property("OnDrawColumnCell", &Grid::OnDrawColumnCell, &Grid::OnDrawColumnCell);
  c.Property("OnEditButtonClick", &Grid::OnEditButtonClick, &Grid::OnEditButtonClick);
  c.Property("OnEllipsisClick", &Grid::OnEllipsisClick, &Grid::OnEllipsisClick);
}

}  // namespace

QEL_RTTI(TQELDBGrid) {
  PublishDBGridCommon<TQELDBGrid>(c);
  c.Property("OnDrawTitleCell", &TQELDBGrid::OnDrawTitleCell, &TQELDBGrid::OnDrawTitleCell);
}

QEL_RTTI(TQELDBRecGrid) { PublishDBGridCommon<TQELDBRecGrid>(c); }

QEL_RTTI(TQELObjGrid) {
  c.Property("DBOptions", &TQELObjGrid::DBOptions, &TQELObjGrid::SetDBOptions).Default(DefaultQELGridOptions);
  c.Property("Options", &TQELObjGrid::GridOptions, &TQELObjGrid::SetGridOptions);
  c.Property("ConfirmDelete", &TQELObjGrid::ConfirmDelete, &TQELObjGrid::SetConfirmDelete);
}

// ---- TQELDBGrid -----------------------------------------------------------------------------------

// The cell's column is turned into a vector index first.
bool TQELDBGrid::IsComboCell(Integer col, Integer row) {
  return TQELFlatDBGrid::IsComboCell(GridIndexToVector(col), row);
}

bool TQELDBGrid::HasCellButton(Integer col) { return TQELFlatDBGrid::HasCellButton(GridIndexToVector(col)); }

void TQELDBGrid::ApplyLayout() {
  TQELFlatDBGrid::ApplyLayout();
  BuildExtendedTitles();
}

void TQELDBGrid::BuildExtendedTitles() {}

// ---- TQELObjGrid ----------------------------------------------------------------------------------

// The toolkit set the grid reads is made from its own options and says
// nothing of the titles, the indicator or the delete question; so the write
// is skipped when it would change nothing, not merely when the toolkit set
// reads the same.
void TQELObjGrid::SetGridOptions(TGridOptions value) {
  TQELDBGridOptions options;
  if (value.Contains(goFixedVertLine) || value.Contains(goVertLine)) options.Include(dgColLines);
  if (value.Contains(goFixedHorzLine) || value.Contains(goHorzLine)) options.Include(dgRowLines);
  if (value.Contains(goColSizing) || value.Contains(goColMoving)) options.Include(dgColumnResize);
  if (value.Contains(goTabs)) options.Include(dgTabs);
  if (value.Contains(goEditing)) options.Include(dgEditing);
  if (value.Contains(goRowSelect)) options.Include(dgRowSelect);
  if (value.Contains(goAlwaysShowEditor)) options.Include(dgAlwaysShowEditor);
  if (value == GridOptions() && options == DBOptions()) return;
  SetDBOptions(options);
  SetFirstColWidth(FirstColWidth());
}

void TQELObjGrid::SetConfirmDelete(bool value) {
  TQELDBGridOptions options = DBOptions();
  if (value)
    options.Include(dgConfirmDelete);
  else
    options.Exclude(dgConfirmDelete);
  options.Exclude(dgIndicator);
  SetDBOptions(options);
}

// ---- Start-up ---------------------------------------------------------------------------------------

namespace {

void InitializeQelDBGrids() {
  RegisterClasses({TQELDBGrid::StaticClass(), TQELDBRecGrid::StaticClass(), TQELObjGrid::StaticClass()});
  RegisterScriptClasses({TQELDBGrid::StaticClass()});
  RegisterScriptClasses({TQELDBRecGrid::StaticClass()});
  RegisterScriptClasses({TQELObjGrid::StaticClass()});
}

[[maybe_unused]] const bool qelDBGridsRegistered =
    RegisterUnit({UnitRank::qeltextstyles + 60, "qeldbgrids", &InitializeQelDBGrids, nullptr});

}  // namespace

}  // namespace qel
