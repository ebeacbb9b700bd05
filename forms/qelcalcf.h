// The calculator: a formula typed by the user is calculated by the script
// engine and its value shown by its type; OK parks the value for the caller.
#pragma once

#include "forms/qelresf.h"
#include "platform/rtl/variant.h"

namespace qel {

class TComboBox;
class TLabel;

// The value as the calculator shows it, and the plain text it continues
// from (a single blank when the value is no number).
struct TCalcDisplay {
  std::string Shown;
  std::string ResultText = " ";
};
TCalcDisplay CalcDisplayOf(const Variant& value);

class TCalculatorForm : public TResultForm {
  QEL_CLASS(TCalculatorForm, TResultForm)

public:
  explicit TCalculatorForm(TComponent* owner) : TResultForm(owner) {}

  TPanel* CalcPanel = nullptr;
  TPanel* Panel2 = nullptr;
  TComboBox* CalcComboBox = nullptr;
  TLabel* ResultLabel = nullptr;
  TLabel* ResultValue = nullptr;

  const Variant& ResultVariant() const noexcept { return resultValue_; }
  // Calculates the formula as Enter does.
  void Calculate(const std::string& formula);
  void ShowValue(const Variant& value);

  void CalcFormShow(TObject* sender);
  void CalcComboBoxKeyPress(TObject* sender, char& key);
  void CalcComboBoxChange(TObject* sender);
  void OkBtnClick(TObject* sender) override;

private:
  std::string resultText_ = " ";
  std::string lastFormula_;
  Variant resultValue_;
};

extern TCustomForm* CalculatorForm;

}  // namespace qel
