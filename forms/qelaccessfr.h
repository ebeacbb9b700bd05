// The access frame of an object window: the users with rights on the
// object above, the operations of the chosen user below, where an
// administrator grants or denies an operation with one click (or a space).
// Its grids show the lists of the data module "CompAccessDM"; the upper grid
// can show instead the setting the current operation inherits from the
// object's types and groups.
#pragma once

#include "forms/qelgbfr.h"

namespace qel {

class TDataSet;
class TGridVector;
class TPanel;
class TQELDBGrid;
class TSplitter;

class TCompAccessFrame : public TGroupBoxFrame {
  QEL_CLASS(TCompAccessFrame, TGroupBoxFrame)

public:
  explicit TCompAccessFrame(TComponent* owner) : TGroupBoxFrame(owner) {}
  // After the form text: the operations report their opening to
  // SetAccessEnabled, and both lists close until the frame is shown.
  void AfterConstruction() override;
  void Loaded() override;

  TQELDBGrid* UserDBGrid = nullptr;
  TSplitter* OperSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TQELFilterGroupBox* OperGroupBox = nullptr;
  TQELDBGrid* OperDBGrid = nullptr;
  TAction* ViewAccessAction = nullptr;
  TAction* OneOperViewAction = nullptr;

  // The operations' after-open: "Доступ" (and the main data module's access
  // form) only when there are operations to set; "Операция" only where the
  // inherited setting exists.
  void SetAccessEnabled(TDataSet* dataSet);
  void ViewAccessActionExecute(TObject* sender);
  void OneOperViewActionExecute(TObject* sender);
  void OperDBGridCellClick(TGridVector* column);
  // A space acts on the current column like a click; the key goes on.
  void OperDBGridKeyPress(TObject* sender, char& key);

private:
  TDataSet* OperationsDataSet() const;
  TDataSet* UsersDataSet() const;
  void ToggleRight(TGridVector* column);

  bool gridsPlaced_ = false;
};

}  // namespace qel
