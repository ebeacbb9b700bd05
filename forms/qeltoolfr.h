// A frame with two tool bars above its client area, one on the left and
// one on the right, which its action can hide and show.
#pragma once

#include "forms/qelafr.h"

namespace qel {

class TPanel;
class TToolBar;

class TToolFrame : public TActionFrame {
  QEL_CLASS(TToolFrame, TActionFrame)

public:
  explicit TToolFrame(TComponent* owner) : TActionFrame(owner) {}
  void AfterConstruction() override;

  TPanel* ToolFormPanel = nullptr;
  TPanel* ToolBarPanel = nullptr;
  TPanel* ToolBarSecPanel = nullptr;
  TToolBar* ToolBar = nullptr;
  TPanel* RightToolBarSecPanel = nullptr;
  TToolBar* RightToolBar = nullptr;
  TAction* ToolBarViewAction = nullptr;
  TMenuItem* ViewMI = nullptr;
  TMenuItem* ToolBarViewMI = nullptr;

  // Widens or narrows the right bar's panel to hold every button of the
  // bar in one row with its caption's room; called whenever buttons are
  // added there.
  void FitRightToolBar();

  // Toggles the check mark and shows or hides the bars: the whole tool
  // panel when the bars are all it holds, else the bars' own panel.
  void ToolBarViewActionExecute(TObject* sender);
};

}  // namespace qel
