/*
 * Draws a selection mark as eight small gradient blocks along the edges of a panel. The border
 * width doubles as the block size: the placing methods set the bounds, and Paint asks BlockRects
 * for the blocks that fit them.
 */
#include "forms/SelectBox.h"

#include <vector>

namespace qel {

QEL_RTTI(TSelectBox) {
  c.Property("RoundBlock", &TSelectBox::RoundBlock, &TSelectBox::SetRoundBlock).Default(true);
}

TSelectBox::TSelectBox(TComponent* owner) : TPanelGrad(owner) {
  SetBorderWidth(6);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetBorderStyle(TBorderStyle::bsNone);
  SetColor(0xFF0000);
  SetColor1(0xFFFFFF);
  SetColor2(0xFF0000);
  SetGradKind(gkCenterRhomb);
  HotColor1 = 0xFFFFFF;
  HotColor2 = 0x30CF30;
}

void TSelectBox::SetRoundBlock(bool value) {
  roundBlock_ = value;
  Invalidate();
}

// With the border width 6, a rectangle at (100, 50) sized 80 by 20 gives bounds at (97, 47) sized
// 86 by 26, so half of each block lies outside the edge.
void TSelectBox::SurroundRect(Integer x, Integer y, Integer width, Integer height) {
  const Integer f = BorderWidth();
  Canvas()->Lock();
  SetBounds(Left(), Top(), 0, 0);
  SetBounds(x - f / 2, y - f / 2, width + f, height + f);
  Canvas()->Unlock();
}

void TSelectBox::PlaceAtRect(Integer x, Integer y, Integer width, Integer height) {
  Canvas()->Lock();
  SetBounds(Left(), Top(), 0, 0);
  SetBounds(x, y, width, height);
  Canvas()->Unlock();
}

std::vector<TRect> TSelectBox::BlockRects() const {
  const Integer w = Width(), h = Height(), f = BorderWidth();
  const TPoint corners[] = {{0, 0},         {w / 2 - f / 2, 0},     {w - f, 0},     {w - f, h / 2 - f / 2},
                            {w - f, h - f}, {w / 2 - f / 2, h - f}, {0, h - f},     {0, h / 2 - f / 2}};
  std::vector<TRect> blocks;
  for (const TPoint& p : corners) blocks.push_back(Rect(p.X, p.Y, p.X + f, p.Y + f));
  return blocks;
}

void TSelectBox::Paint() {
  TCanvas* canvas = Canvas();
  // BlockRects excludes the right and bottom edges while DrawGradient includes them, hence the 1
  // taken off: a block from 0 to 6 is painted as 0 to 5.
  for (const TRect& block : BlockRects()) {
    canvas->Brush()->SetColor(Color());
    DrawGradient(canvas, Rect(block.Left, block.Top, block.Right - 1, block.Bottom - 1), Color1(), Color2(),
                 GradKind(), GradDensityPercent());
  }
}

}  // namespace qel
