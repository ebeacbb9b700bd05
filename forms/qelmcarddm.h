// The card data module that adds the state deadlines and the procedure
// that calculates them.
#pragma once

#include "forms/qellcarddm.h"

namespace qel {

class TMCardDM : public TLCardDM {
  QEL_CLASS(TMCardDM, TLCardDM)

public:
  explicit TMCardDM(TComponent* owner) : TLCardDM(owner) {}
  // After the linked card's lists: "фп_сост_окончания" and, without a data
  // source, "фп_расч_регламент".
  void AfterConstruction() override;

  TQELDataSource* StateDatesDS = nullptr;
  TDataSet* StateDatesTable() const;
  TDataSet* SPCalcReglTable() const noexcept { return spCalcRegl_; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* spCalcRegl_ = nullptr;
};

}  // namespace qel
