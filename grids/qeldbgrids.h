// The grid classes that forms, frames and scripts place: TQELDBGrid, the
// flat data grid of the list frames and most forms, with titles grouped from
// its list's field descriptors; TQELDBRecGrid, the record grid showing one
// record as name/value rows; TQELObjGrid, the record grid of the record-grid
// frame, whose options may also be given in the toolkit grid's option names.
#pragma once

#include "grids/qeldbrecgrid.h"
#include "grids/qelflatdbgrid.h"
#include "platform/ui/grids.h"

namespace qel {

class TQELDBGrid : public TQELFlatDBGrid {
  QEL_CLASS(TQELDBGrid, TQELFlatDBGrid)

public:
  explicit TQELDBGrid(TComponent* owner) : TQELFlatDBGrid(owner) {}

  bool IsComboCell(Integer col, Integer row) override;
  bool HasCellButton(Integer col) override;
  void ApplyLayout() override;
  // Titles grouped over the vectors by the heading descriptors ("-NAME")
  // among the list's field descriptors.
  void BuildExtendedTitles();
};

class TQELDBRecGrid : public TQELDBRecordGrid {
  QEL_CLASS(TQELDBRecGrid, TQELDBRecordGrid)

public:
  explicit TQELDBRecGrid(TComponent* owner) : TQELDBRecordGrid(owner) {}
};

class TQELObjGrid : public TQELDBRecGrid {
  QEL_CLASS(TQELObjGrid, TQELDBRecGrid)

public:
  explicit TQELObjGrid(TComponent* owner) : TQELDBRecGrid(owner) {}

  TQELDBGridOptions DBOptions() const noexcept { return Options(); }
  void SetDBOptions(TQELDBGridOptions value) { SetOptions(value); }
  // The toolkit grid's own option set; writing maps it onto DBOptions.
  TGridOptions GridOptions() const noexcept { return TCustomGrid::Options(); }
  void SetGridOptions(TGridOptions value);
  bool ConfirmDelete() const noexcept { return Options().Contains(dgConfirmDelete); }
  // Also drops the indicator, either way.
  void SetConfirmDelete(bool value);
};

}  // namespace qel
