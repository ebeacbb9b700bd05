// The window in which the user picks the value of a lookup property from
// the list the property links to: the list in a grid, positioned on the
// current value; OK or a double click hands the chosen key back.
#pragma once

#include "forms/qelresf.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TGridFrame;
class TQELDataSource;

class TSelectForm : public TResultForm {
  QEL_CLASS(TSelectForm, TResultForm)

public:
  explicit TSelectForm(TComponent* owner);
  void AfterConstruction() override;
  // IXQELClientForm is the calling property control's.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;

  TQELDataSource* ObjDS = nullptr;
  TGridFrame* DBGrid = nullptr;

  TDataSet* ObjTable() const;
  bool KeepOpen() const noexcept { return keepOpen_; }
  // What a start data module hands to the grid; nothing reads it here.
  const Variant& GridArgument() const noexcept { return gridArgument_; }
  void SetGridArgument(const Variant& value) { gridArgument_ = value; }

  void FormShow(TObject* sender);
  void OkBtnClick(TObject* sender) override;
  void DBGridDblClick(TObject* sender);
  void WizNextMIClick(TObject* sender) override;
  void WizCancelMIClick(TObject* sender) override;
  void FormClose(TObject* sender, TCloseAction& action);

private:
  void CloseWithOk();

  bool keepOpen_ = false;
  Variant gridArgument_;
};

}  // namespace qel
