// The document card wizard page that adds, on the tab "Сроки", the
// deadlines of the document's states ("MCardDM"); going on from it
// recalculates them.
#pragma once

#include "forms/qelwizlcardf.h"

namespace qel {

class TWizMCardForm : public TWizLCardForm {
  QEL_CLASS(TWizMCardForm, TWizLCardForm)

public:
  explicit TWizMCardForm(TComponent* owner) : TWizLCardForm(owner) {}
  void AfterConstruction() override;

  TTabSheet* StateDatesTabSheet = nullptr;
  TPanel* StateDatesPanel = nullptr;
  TQELDBGrid* StateDatesDBGrid = nullptr;
  TQELDataSource* SPCalcReglDS = nullptr;

  TDataSet* StateDatesData() const noexcept { return stateDates_; }

  void FormShow(TObject* sender);
  // The page's Next, then the deadlines are calculated for the document.
  void WizNextMIClick(TObject* sender) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void AttachVisibleTabSources() override;
  TPanel* TabPanel(TTabSheet* sheet) override;
  void DetachSources() override;

private:
  TQELDataSource* stateDatesSource_ = nullptr;
  TDataSet* stateDates_ = nullptr;
};

}  // namespace qel
