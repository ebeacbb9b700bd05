// The grid classes that forms, frames and scripts place: TQELDBGrid, the
// flat data grid of the list frames and most forms.
#pragma once

#include "grids/qelflatdbgrid.h"

namespace qel {

class TQELDBGrid : public TQELFlatDBGrid {
  QEL_CLASS(TQELDBGrid, TQELFlatDBGrid)

public:
  explicit TQELDBGrid(TComponent* owner) : TQELFlatDBGrid(owner) {}

  bool IsComboCell(Integer col, Integer row) override;
  bool HasCellButton(Integer col) override;
};

}  // namespace qel
