// A frame that is one page control: group-box frames created on it become
// its pages. With flat-button tabs (a frame outside any base form's
// selection) a click on the selected tab collapses the host panel to the
// height of the tabs, and the next click on a tab brings it back.
#pragma once

#include "forms/qelafr.h"

namespace qel {

class TPageControl;

class TTabFrame : public TActionFrame {
  QEL_CLASS(TTabFrame, TActionFrame)

public:
  explicit TTabFrame(TComponent* owner);
  void AfterConstruction() override;
  void SetParentComponent(TComponent* value) override;

  TPageControl* PageControl = nullptr;
  TAction* ViewTabAction = nullptr;

  // Colours the frame and its host; a panel host that is not client-aligned
  // shrinks to the tabs when the selected tab was clicked again, and gets
  // its height back when it is that low.
  void ArrangeTabs();

  void ViewTabActionExecute(TObject* sender);
  void PageControlMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);

  // The host's height before it collapsed.
  Integer SavedHeight() const noexcept { return savedHeight_; }

private:
  Integer lastTabIndex_ = -1;
  Integer savedHeight_ = 0;
};

}  // namespace qel
