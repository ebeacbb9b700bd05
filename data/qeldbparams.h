// The list control whose parameter operations work on the class library's
// parameters: every parameterised data set of the program reaches its
// parameters through it (its descendant is the control of the query data
// sets, TQELZeosControl).
#pragma once

#include <string>

#include "data/qeldblistctrls.h"

namespace qel {

class TDBParamsControl : public TListControl {
  QEL_CLASS(TDBParamsControl, TListControl)

public:
  explicit TDBParamsControl(TComponent* dataSet) : TListControl(dataSet) {}

  // Each works on a parameter of this control's collection; anything else
  // gets the defaults (ftUnknown, "", -1, empty) and nothing is changed.
  TFieldType GetParamDataType(TCollectionItem* param) override;
  std::string GetParamName(TCollectionItem* param) override;
  int GetParamSize(TCollectionItem* param) override;
  Variant GetParamValue(TCollectionItem* param) override;
  // The whole stream from its start, as a blob.
  void LoadParamFromStream(TCollectionItem* param, TStream* stream) override;
  void SetParamDataType(TCollectionItem* param, TFieldType type) override;
  void SetParamSize(TCollectionItem* param, int size) override;
  void SetParamName(TCollectionItem* param, const std::string& name) override;
  void SetParamValue(TCollectionItem* param, const Variant& value) override;
};

}  // namespace qel
