// The mark around the selected cell of a report page: eight gradient-filled
// grab handles on the edges of a frameless panel.
#pragma once

#include "forms/PanelGrad.h"

namespace qel {

class TSelectBox : public TPanelGrad {
  QEL_CLASS(TSelectBox, TPanelGrad)

public:
  explicit TSelectBox(TComponent* owner);

  // Stored; the handles are square whatever it holds.
  bool RoundBlock() const noexcept { return roundBlock_; }
  void SetRoundBlock(bool value);
  // Places the box so that its handles straddle the edges of the rectangle.
  void SurroundRect(Integer x, Integer y, Integer width, Integer height);
  void PlaceAtRect(Integer x, Integer y, Integer width, Integer height);
  // The handles' rectangles (exclusive), in drawing order: top left, top
  // middle, top right, right middle, bottom right, bottom middle, bottom
  // left, left middle.
  std::vector<TRect> BlockRects() const;

protected:
  void Paint() override;

private:
  bool roundBlock_ = true;
};

}  // namespace qel
