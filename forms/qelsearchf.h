// The query-by-example window: the search grid over the data set of the
// data grid the search was asked from, with the calculator, the calendar
// and the value list as pickers for a cell, and the list's saved conditions
// in a combo box.
#pragma once

#include "forms/qelresf.h"
#include "platform/ui/controls.h"

namespace qel {

class TCheckBox;
class TComboBox;
class TField;
class TLabel;
class TQELSearchGrid;

class TSearchForm : public TResultForm {
  QEL_CLASS(TSearchForm, TResultForm)

public:
  explicit TSearchForm(TComponent* owner) : TResultForm(owner) {}

  TQELSearchGrid* SearchGrid = nullptr;
  TAlignedBitBtn* ClearBtn = nullptr;
  TCheckBox* SaveFilterCheckBox = nullptr;
  TLabel* ComboBoxLabel = nullptr;
  TComboBox* ConditionComboBox = nullptr;

  void ClearBtnClick(TObject* sender);
  void ConditionComboBoxChange(TObject* sender);
  void ConditionComboBoxKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FormActivate(TObject* sender);
  void FormShortCut(TObject* sender);
  void FormShow(TObject* sender);
  void OkBtnClick(TObject* sender) override;
  void SaveFilterCheckBoxClick(TObject* sender);
  void SearchGridEnterKeyDown(TQELSearchGrid* grid, TShiftState shift);
  void SearchGridSelectCellValue(TQELSearchGrid* grid, Integer col, Integer row, TField* field);
  void WizSelectedFieldMIClick(TObject* sender) override;

private:
  void PickNumber(TQELSearchGrid* grid, Integer col, Integer row, const std::string& text);
  void PickDate(TQELSearchGrid* grid, Integer col, Integer row, const std::string& text);
};

extern TCustomForm* SearchForm;

}  // namespace qel
