// One record of a list as a property grid, in a group box that shows no
// filter and no record count; the grid's pop-up leads the maker's user to
// the list's setup and the window's script.
#pragma once

#include "forms/qeldbgbfr.h"

namespace qel {

class TQELCustomDBGrid;

class TRecGridFrame : public TDBGroupBoxFrame {
  QEL_CLASS(TRecGridFrame, TDBGroupBoxFrame)

public:
  explicit TRecGridFrame(TComponent* owner) : TDBGroupBoxFrame(owner) {}
  void AfterConstruction() override;
  // Without a data source of its own the grid shows the object table of
  // the current root ("ObjDM.ObjDS").
  void Loaded() override;

  TQELCustomDBGrid* DBGrid = nullptr;
  TPopupMenu* GridPopupMenu = nullptr;
  TMenuItem* GoSetupMI = nullptr;
  TMenuItem* GoScriptMI = nullptr;

  void GridPopupMenuPopup(TObject* sender);
  void GoSetupMIClick(TObject* sender);
  void GoScriptMIClick(TObject* sender);
};

}  // namespace qel
