// A data module that opens the select form once, from its timer, in place
// of the main window: whoever creates it sets the caption, the grid's
// argument and whether the main window stays, and enables the timer.
#pragma once

#include <string>

#include "platform/classes/datamodule.h"
#include "platform/rtl/variant.h"

namespace qel {

class TSelectForm;
class TTimer;

class TSelectFormStartDM : public TDataModule {
  QEL_CLASS(TSelectFormStartDM, TDataModule)

public:
  explicit TSelectFormStartDM(TComponent* owner) : TDataModule(owner) {}

  TTimer* Timer = nullptr;

  const std::string& FormCaption() const noexcept { return formCaption_; }
  void SetFormCaption(const std::string& value) { formCaption_ = value; }
  const Variant& GridArgument() const noexcept { return gridArgument_; }
  void SetGridArgument(const Variant& value) { gridArgument_ = value; }
  // False hides the main window while the select form is open.
  bool KeepMainForm() const noexcept { return keepMainForm_; }
  void SetKeepMainForm(bool value) noexcept { keepMainForm_ = value; }
  // The select form while it is open.
  TSelectForm* SelectForm() const noexcept { return selectForm_; }
  void ForgetSelectForm() noexcept { selectForm_ = nullptr; }
  // A row was chosen.
  bool Chosen() const noexcept { return chosen_; }
  void SetChosen(bool value) noexcept { chosen_ = value; }

  void DataModuleCreate(TObject* sender);
  void TimerTimer(TObject* sender);

private:
  std::string formCaption_;
  Variant gridArgument_;
  bool keepMainForm_ = false;
  TSelectForm* selectForm_ = nullptr;
  bool chosen_ = false;
};

}  // namespace qel
