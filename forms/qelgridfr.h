// A frame that shows one list in a data grid, with the grid's pop-up:
// copying and pasting, the hidden columns by their group headings, rounded
// display of a float column, the multi-selection commands, and for the
// maker's user the way to the list's setup and to the window's script. A
// tree node dropped on the grid adds a record that names it.
#pragma once

#include <string>

#include "forms/qeldbgbfr.h"
#include "grids/qelgrid.h"

namespace qel {

class TQELDBGrid;
class TQELCustomDBGrid;
class TTreeNode;
class TListDesc;
class TPropDescList;

// The data source at the path ("ObjDM.ObjDS") under the current root; nil
// without a root or such a source.
TDataSource* CurrentRootDataSource(const std::string& path);

// The text that the hide item and the hidden-columns menu show for a
// caption: carriage returns become blanks, line feeds are dropped.
std::string GridMenuCaption(const std::string& caption);

// The name that the hide item gives a column with several title rows: the
// group heading over the clicked title row (0 the top), found among the
// list's properties after the column's own one (headings are those whose
// caption begins with "-"); the headings down to that row are joined with
// " / ". Empty when no heading follows; `tag` becomes level * 1024 + the
// heading's index when one is found.
std::string GridHeadingName(TPropDescList* props, int propIndex, Integer titleRows, Integer row, Integer& tag);

// Puts a frame's data grid over its parent's client area with its pop-up
// (what form text would say, were the grids' control properties published).
void PlaceFrameGrid(TQELCustomDBGrid* grid, TWinControl* parent, TPopupMenu* popup);

class TGridFrame : public TDBGroupBoxFrame {
  QEL_CLASS(TGridFrame, TDBGroupBoxFrame)

public:
  explicit TGridFrame(TComponent* owner) : TDBGroupBoxFrame(owner) {}
  ~TGridFrame() override;
  // Without a data source of its own the grid shows the object table of
  // the current root ("ObjDM.ObjDS").
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TQELDBGrid* DBGrid = nullptr;
  TPopupMenu* DBGridPopupMenu = nullptr;
  TMenuItem* CancelN1 = nullptr;
  TMenuItem* GridCreateItemMI = nullptr;
  TMenuItem* RefreshGridMI = nullptr;
  TMenuItem* CopyCellMI = nullptr;
  TMenuItem* CopyTGridMI = nullptr;
  TMenuItem* CopyGridMI = nullptr;
  TMenuItem* PasteMI = nullptr;
  TMenuItem* PasteAllMI = nullptr;
  TMenuItem* HideGridColumnMI = nullptr;
  TMenuItem* ShowGridColumnsMI = nullptr;
  TMenuItem* SaveSetupMI = nullptr;
  TMenuItem* RestoreDefaultSetupMI = nullptr;
  TMenuItem* SumColumnMI = nullptr;
  TMenuItem* OkruglDataMI = nullptr;
  TMenuItem* MIMSAll = nullptr;
  TMenuItem* MIMSClear = nullptr;
  TMenuItem* MIMSInv = nullptr;
  TMenuItem* GoSetup = nullptr;
  TMenuItem* GoScript = nullptr;
  TMenuItem* ActionsGridMI = nullptr;

  // Writing also gives the grid the source.
  void SetDataSource(TDataSource* value) override;
  // The field a tree node dropped on the grid is written into.
  const std::string& DropFieldName() const noexcept { return dropFieldName_; }
  void SetDropFieldName(const std::string& value) { dropFieldName_ = value; }
  // Kept for the form text only.
  const std::string& ActionsScript() const noexcept { return actionsScript_; }
  void SetActionsScript(const std::string& value) { actionsScript_ = value; }
  // Reads nil; writing has no effect.
  TDataSource* MemoryDataSource() const noexcept { return nullptr; }
  void SetMemoryDataSource(TDataSource*) {}
  TQELDBGridOptions Options() const;
  void SetOptions(TQELDBGridOptions value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  // The field of the column the last pop-up was over (rounding acts on it).
  TField* PopupField() const noexcept { return popupField_; }

  void DBGridPopupMenuPopup(TObject* sender);
  void CopyCellMIClick(TObject* sender);
  void CopyTGridMIClick(TObject* sender);
  void CopyGridMIClick(TObject* sender);
  void PasteMIClick(TObject* sender);
  void PasteAllMIClick(TObject* sender);
  void MIMSAllClick(TObject* sender);
  void OkruglDataMI1Click(TObject* sender);
  void ShowGridColumnsMIClick(TObject* sender);
  void GoSetupClick(TObject* sender);
  void GoScriptClick(TObject* sender);
  void GridCreateItemMIClick(TObject* sender);
  void HideGridColumnMIClick(TObject* sender);
  void RefreshGridMIClick(TObject* sender);
  void RestoreDefaultSetupMIClick(TObject* sender);
  void SaveSetupMIClick(TObject* sender);
  void ShowGridColumnMIClick(TObject* sender);
  virtual void DBGridDblClick(TObject* sender);
  void DBGridDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  void DBGridDragDrop(TObject* sender, TObject* source, Integer x, Integer y);

  // Shows or hides the go-to items for the maker's user (shared with the
  // record-grid frame).
  static void PrepareGoToItems(TComponent* frame, TQELCustomDBGrid* grid, TMenuItem* goSetup, TMenuItem* goScript);
  // The settings panel's operations on the grid's list and the frame's
  // window script.
  static void GoToSetup(TQELCustomDBGrid* grid);
  static void GoToScript(TComponent* frame);

protected:
  // The rows of titles over the grid's data.
  virtual Integer TitleRowCount() const;

private:
  // The name of the column, or of the group heading over the clicked title
  // row; Tag for the hide item.
  std::string HideItemName(TQELDBVector* vector, TField* field, Integer row, Integer& tag);
  void ForgetDragNode();

  std::string dropFieldName_;
  std::string actionsScript_;
  TField* popupField_ = nullptr;
  TTreeNode* dragNode_ = nullptr;
  bool gridPlaced_ = false;
  TComponent* dragTree_ = nullptr;
};

}  // namespace qel
