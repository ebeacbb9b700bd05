// The lowest of the framework's grids: the class library's cell grid that
// paints only while it is visible or being designed, and the error of grid
// operations that the grid's state does not allow.
#pragma once

#include "platform/ui/grids.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EFirstInvalidGridOperation, Exception);

class TQELFirstGrid : public TCustomGrid {
  QEL_CLASS(TQELFirstGrid, TCustomGrid)

public:
  explicit TQELFirstGrid(TComponent* owner) : TCustomGrid(owner) {}

  // Whether the grid paints now: visible, or on a designer's form.
  bool CanPaint() const;
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }

protected:
  void Paint() override;
};

}  // namespace qel
