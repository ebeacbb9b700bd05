// Common controls of the toolkit: the progress bar (page controls, tree and
// list views, tool and status bars join this unit with the grids).
#pragma once

#include "platform/ui/controls.h"

namespace qel {

QEL_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)

class TProgressBar : public TWinControl {
  QEL_CLASS(TProgressBar, TWinControl)

public:
  explicit TProgressBar(TComponent* owner);

  Integer Min() const noexcept { return min_; }
  void SetMin(Integer value);
  Integer Max() const noexcept { return max_; }
  void SetMax(Integer value);
  // Kept between Min and Max.
  Integer Position() const noexcept { return position_; }
  void SetPosition(Integer value);
  Integer Step() const noexcept { return step_; }
  void SetStep(Integer value) { step_ = value; }
  TProgressBarOrientation Orientation() const noexcept { return orientation_; }
  void SetOrientation(TProgressBarOrientation value);
  bool Smooth() const noexcept { return smooth_; }
  void SetSmooth(bool value) { smooth_ = value; }
  // Position += Step (wrapping to Min past Max, as the library's bar does).
  void StepIt();
  void StepBy(Integer delta);

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;

private:
  void PushValues();
  Integer min_ = 0;
  Integer max_ = 100;
  Integer position_ = 0;
  Integer step_ = 10;
  TProgressBarOrientation orientation_ = pbHorizontal;
  bool smooth_ = false;
};

}  // namespace qel
