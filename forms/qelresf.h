// The utility form with a coloured top strip whose double click maximises
// and restores the window; the search, select and calculator forms inherit it.
#pragma once

#include "forms/qelutilf.h"

namespace qel {

class TAlignedBitBtn;
class TShape;

class TResultForm : public TUtilForm {
  QEL_CLASS(TResultForm, TUtilForm)

public:
  explicit TResultForm(TComponent* owner) : TUtilForm(owner) {}

  TPanel* TopPanel = nullptr;
  TAlignedBitBtn* OkBtn = nullptr;
  TAlignedBitBtn* CancelBtn = nullptr;
  TShape* ResShape1 = nullptr;
  TShape* ResShape2 = nullptr;

  std::string FormCaption() const { return Caption(); }
  // The form's caption, and the top strip's unless it takes its parent's font.
  virtual void SetFormCaption(const std::string& value);

  void FormCreate(TObject* sender);
  void ResultPanelDblClick(TObject* sender);
  void ResultPanelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void ResultPanelMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);
  void ResultPanelMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);

private:
  // No handler starts a drag, so the window is never moved by one.
  Integer dragX_ = -1;
  Integer dragY_ = -1;
};

}  // namespace qel
