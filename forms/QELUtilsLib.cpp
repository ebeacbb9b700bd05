/*
 * Paints gradients as runs of single-coloured lines and does the colour arithmetic for them.
 * DrawGradient settles the flat cases itself, splits the centred kinds into halves or quarters
 * that it draws by calling itself, and passes the rest to gradByLines. There each line's colour
 * comes from GradientColor, which first bends the position by the density and then mixes the two
 * colours channel by channel. Rectangles have inclusive edges throughout: the right column and
 * bottom row are painted too.
 */
#include "forms/QELUtilsLib.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {

Integer gradChannel(TColor color, int shift) { return (color >> shift) & 0xFF; }

// Red sits in the lowest byte: 255, 128, 0 gives 0x0080FF.
TColor gradRgb(Integer r, Integer g, Integer b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// Where position p lands once the density has bent the line: a density
// below 50 hurries towards c2, above 50 lingers at c1.
Integer gradShapedPosition(Integer n, Integer p, Integer density) {
  // A density outside 0 .. 100 would raise zero to a negative power.
  const Integer k = 100 - std::clamp<Integer>(density, 0, 100);
  if (k == 50) return p;
  const double nd = n;
  if (k < 50) {
    // The exponent grows as the density nears 100, where a fixed 100 avoids dividing by zero. With
    // n = 100, p = 50 and density 75, k is 25 and e is 2, so the position falls back to 25.
    const double e = k == 0 ? 100.0 : 50.0 / k;
    return static_cast<Integer>(std::trunc(nd * std::pow(static_cast<double>(p), e) / std::pow(nd, e)));
  }
  // The same curve measured from the far end: density 25 also gives e = 2, and p = 50 of 100 moves
  // on to 75.
  const double e = k == 100 ? 100.0 : 50.0 / (100 - k);
  return n - static_cast<Integer>(std::trunc(nd * std::pow(static_cast<double>(n - p), e) / std::pow(nd, e)));
}

}  // namespace

TColor ColorAddBrightness(TColor color, Integer delta) {
  const TColor c = color & 0xFFFFFF;
  auto move = [delta](Integer channel) {
    // Each channel is limited by itself, so a sum cannot spill into its neighbour. Adding 20 to
    // 0x0A64F0 gives 0x1E78FF: red stops at 255 while green and blue rise by 20.
    return delta >= 1 ? std::min<Integer>(channel + delta, 255) : std::max<Integer>(channel + delta, 0);
  };
  return gradRgb(move(gradChannel(c, 0)), move(gradChannel(c, 8)), move(gradChannel(c, 16)));
}

TColor GradientColor(TColor c1, TColor c2, Integer size, Integer position, Integer density) {
  c1 = ColorToRGB(c1);
  c2 = ColorToRGB(c2);
  // A rectangle one pixel wide or high gives size 0, which the divisions below could not take.
  if (size == 0) return c1;
  const Integer p = gradShapedPosition(size, position, density);
  auto mix = [&](int shift) {
    const Integer a = gradChannel(c1, shift), b = gradChannel(c2, shift);
    // Multiplies before dividing, since position / size alone would be cut to 0. From 200 to 100
    // at position 3 of 10 this is 200 + (-300) / 10 = 170.
    return (a + (p * (b - a)) / size) & 0xFF;
  };
  return gradRgb(mix(0), mix(8), mix(16));
}

namespace {

// LineTo leaves its end point unpainted, so callers pass an end one pixel beyond the last one they
// want.
void gradLine(TCanvas* canvas, Integer x1, Integer y1, Integer x2, Integer y2) {
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

void gradLine(TCanvas* canvas, Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
  canvas->LineTo(x3, y3);
}

// The diagonals from the top left: the pixels with (x - L) + (y - T) = i.
void gradRightDownLine(TCanvas* canvas, const TRect& r, Integer i) {
  const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The start runs down the left edge and then along the bottom, the end along the top and then
  // down the right edge. With w = 4, h = 2 and i = 3 the line goes from (1, 2) towards (4, -1), so
  // its last pixel is (3, 0).
  gradLine(canvas, r.Left + std::max<Integer>(0, i - h), r.Top + std::min(i, h), r.Left + std::min(i, w) + 1,
           r.Top + std::max<Integer>(0, i - w) - 1);
}

// The diagonals from the bottom left: the pixels with (x - L) + (B - y) = i.
void gradRightUpLine(TCanvas* canvas, const TRect& r, Integer i) {
  const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
  gradLine(canvas, r.Left + std::max<Integer>(0, i - h), r.Bottom - std::min(i, h), r.Left + std::min(i, w) + 1,
           r.Bottom - std::max<Integer>(0, i - w) + 1);
}

void gradByLines(TCanvas* canvas, const TRect& r, TColor c1, TColor c2, Integer kind, Integer density) {
  const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
  const Integer L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  auto pen = [&](Integer n, Integer i) { canvas->Pen()->SetColor(GradientColor(c1, c2, n, i, density)); };
  switch (kind) {
    case gkHorizontal:
      for (Integer i = 0; i <= w; ++i) pen(w, i), gradLine(canvas, L + i, T, L + i, B + 1);
      break;
    case gkVertical:
      for (Integer i = 0; i <= h; ++i) pen(h, i), gradLine(canvas, L, T + i, R + 1, T + i);
      break;
    case gkRightDown:
      for (Integer i = 0; i <= w + h; ++i) pen(w + h, i), gradRightDownLine(canvas, r, i);
      break;
    case gkRightUp:
      for (Integer i = 0; i <= w + h; ++i) pen(w + h, i), gradRightUpLine(canvas, r, i);
      break;
    case gkCenterSquare: {
      // Rings step inwards, c1 on the border and c2 at ring m. With w = 20 and h = 10, m is
      // min(11, 5) = 5, and ring 5 closes on the middle row.
      const Integer m = std::min(w / 2 + 1, h / 2);
      for (Integer i = 0; i <= m; ++i) {
        pen(m, i);
        gradLine(canvas, L + i, T + i, R - i + 1, T + i);
        gradLine(canvas, L + i, B - i, R - i + 1, B - i);
      }
      for (Integer i = 0; i <= m; ++i) {
        pen(m, i);
        gradLine(canvas, L + i, T + i, L + i, B - i + 1);
        gradLine(canvas, R - i, T + i, R - i, B - i + 1);
      }
      break;
    }
    case gkDiagRightDown:
    case gkDiagRightUp: {
      const Integer m = (w + h) / 2;
      // The kind names the way the stripes run, the helper the way i advances: gradRightUpLine
      // counts from the bottom left corner, and its lines descend to the right.
      auto line = kind == gkDiagRightDown ? gradRightUpLine : gradRightDownLine;
      for (Integer i = 0; i <= m; ++i) pen(m, i), line(canvas, r, i);
      // The second half mirrors the first, with the colours swapped and the density turned round
      // to match. For an even w + h the last i lies one past the far corner, where the line's
      // start and end coincide and nothing is painted.
      for (Integer i = m + 1; i <= 2 * m + 1; ++i) {
        canvas->Pen()->SetColor(GradientColor(c2, c1, m, i - m - 1, 100 - density));
        line(canvas, r, i);
      }
      break;
    }
    case gkCornerLeftTop:
    case gkCornerRightTop:
    case gkCornerRightBottom:
    case gkCornerLeftBottom: {
      // At i = s one arm of the angle has shrunk away and the other lies along the far edge, so
      // the shorter side is enough to cover the whole rectangle.
      const Integer s = std::min(w, h);
      for (Integer i = 0; i <= s; ++i) {
        pen(s, i);
        if (kind == gkCornerLeftTop) gradLine(canvas, L + i, B, L + i, T + i, R + 1, T + i);
        else if (kind == gkCornerRightTop) gradLine(canvas, L, T + i, R - i, T + i, R - i, B + 1);
        else if (kind == gkCornerRightBottom) gradLine(canvas, R - i, T, R - i, B - i, L - 1, B - i);
        else gradLine(canvas, L + i, T, L + i, B - i, R + 1, B - i);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

void DrawGradient(TCanvas* canvas, const TRect& rect, TColor c1, TColor c2, Integer kind, Integer density) {
  if (kind < gkNone || kind > gkCornerLeftBottom) return;
  const Integer L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  // Inclusive edges: the fill covers the right column and bottom row too.
  const TRect fill = Rect(L, T, R + 1, B + 1);
  if (kind == gkNone) {
    // Paints with whatever brush the canvas has; c1 and c2 play no part.
    canvas->FillRect(fill);
    return;
  }
  if (c1 == c2) {
    canvas->Brush()->SetColor(c1);
    canvas->FillRect(fill);
    return;
  }
  switch (kind) {
    case gkCenterHor: {
      const Integer m = (L + R) / 2;
      DrawGradient(canvas, Rect(L, T, m, B), c1, c2, gkHorizontal, density);
      // Starts one column further, so the halves share none: edges 0 and 9 split into 0..4 and
      // 5..9. Swapped colours with 100 - density make it the mirror image of the first half.
      DrawGradient(canvas, Rect(m + 1, T, R, B), c2, c1, gkHorizontal, 100 - density);
      return;
    }
    case gkCenterVer: {
      const Integer m = (T + B) / 2;
      DrawGradient(canvas, Rect(L, T, R, m), c1, c2, gkVertical, density);
      DrawGradient(canvas, Rect(L, m + 1, R, B), c2, c1, gkVertical, 100 - density);
      return;
    }
    case gkCenterRhomb: {
      const Integer mx = (L + R) / 2, my = (T + B) / 2;
      // In each quarter the lines are counted so that c1 falls on the rectangle's outer corner and
      // c2 meets in the middle.
      DrawGradient(canvas, Rect(L, T, mx, my), c1, c2, gkRightDown, density);
      DrawGradient(canvas, Rect(mx + 1, T, R, my), c2, c1, gkRightUp, 100 - density);
      DrawGradient(canvas, Rect(L, my + 1, mx, B), c1, c2, gkRightUp, density);
      DrawGradient(canvas, Rect(mx + 1, my + 1, R, B), c2, c1, gkRightDown, 100 - density);
      return;
    }
    default: break;
  }
  // gradByLines changes the pen colour for every line, so the caller's colour is put back
  // afterwards.
  const TColor saved = canvas->Pen()->Color();
  gradByLines(canvas, rect, c1, c2, kind, density);
  canvas->Pen()->SetColor(saved);
}

}  // namespace qel
