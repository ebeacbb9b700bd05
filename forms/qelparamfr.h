// The default parameters of the current tree object, in the grid frame:
// the list "дерево_параметры" under the tree's element list, which is the
// root's values data set.
#pragma once

#include "forms/qelgridfr.h"

namespace qel {

class TQELDataSource;

class TParamFrame : public TGridFrame {
  QEL_CLASS(TParamFrame, TGridFrame)

public:
  explicit TParamFrame(TComponent* owner) : TGridFrame(owner) {}
  void AfterConstruction() override;

  TQELDataSource* ParamDS = nullptr;
  TAction* ViewParamAction = nullptr;
  TAction* ParamDA = nullptr;
  TAction* ParamEA = nullptr;
  TAction* ParamIA = nullptr;

  TDataSet* ParamTable() const;

  // Opens the parameters in the grid and shows the frame.
  void ViewParamActionExecute(TObject* sender);
  void ParamDAExecute(TObject* sender);
  void ParamEAExecute(TObject* sender);
  void ParamIAExecute(TObject* sender);
};

}  // namespace qel
