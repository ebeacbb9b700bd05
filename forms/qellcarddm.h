// The card data module that adds the links to the preceding documents.
#pragma once

#include "forms/qelcarddm.h"

namespace qel {

class TLCardDM : public TCardDM {
  QEL_CLASS(TLCardDM, TCardDM)

public:
  explicit TLCardDM(TComponent* owner) : TCardDM(owner) {}
  // After the card's lists: "фп_перечень_предков" of the object.
  void AfterConstruction() override;

  TQELDataSource* LinkDS = nullptr;
  TDataSet* LinksTable() const;
};

}  // namespace qel
