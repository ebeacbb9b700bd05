// Colour arithmetic and the gradient painter that the report preview's
// selection marks and panels use. Colours are $00BBGGRR values; rectangles
// handed to the painter are inclusive of their right and bottom edges.
#pragma once

#include "platform/ui/graphics.h"

namespace qel {

QEL_ENUM(TGradientKind, gkNone, gkHorizontal, gkVertical, gkRightDown, gkRightUp, gkCenterHor, gkCenterVer,
         gkCenterSquare, gkCenterRhomb, gkDiagRightDown, gkDiagRightUp, gkCornerLeftTop, gkCornerRightTop,
         gkCornerRightBottom, gkCornerLeftBottom)

// Each channel moved by delta and held within 0 .. 255; bits above the
// blue channel are dropped.
TColor ColorAddBrightness(TColor color, Integer delta);

// The colour at position `position` of a gradient `size` steps long from c1
// to c2; the density bends the way (50 is linear, above it c1 lasts longer).
TColor GradientColor(TColor c1, TColor c2, Integer size, Integer position, Integer density);

// Fills the inclusive rectangle with the gradient of `kind`; gkNone fills
// with the canvas's current brush, kinds past the last draw nothing.
void DrawGradient(TCanvas* canvas, const TRect& rect, TColor c1, TColor c2, Integer kind, Integer density);

}  // namespace qel
