/*
 * Lets painting through to the class library only when CanPaint agrees.
 */
#include "grids/QelFirstGrid.h"

namespace qel {

QEL_RTTI(TQELFirstGrid) {}

bool TQELFirstGrid::CanPaint() const { return Visible() || IsDesigning(); }

void TQELFirstGrid::Paint() {
  if (CanPaint()) inherited::Paint();
}

}  // namespace qel
