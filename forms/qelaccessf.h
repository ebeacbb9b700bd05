// The window where an administrator grants and denies operations: on the
// left the tree of the objects under access control, in the middle the
// users, on the right the operations of the chosen object for the chosen
// user (their GRANTED and DENIED cells toggle by clicking) and below them
// the users for whom the current operation is set. Right-dragging a tree
// node onto another offers to make a shortcut to it there. Everything is
// read and written through the lists' data sets.
#pragma once

#include <vector>

#include "forms/qelbasef.h"
#include "platform/rtl/variant.h"

namespace qel {

class TCheckBox;
class TDataSet;
class TDBTreeView;
class TGridFrame;
class TGridVector;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQELDataSource;
class TQELSplitter;
class TSplitter;
class TTreeNode;

// The node the tree opens at, and the one it returns to when rebuilt.
inline constexpr Integer kAccessTreeStartID = -1;
inline constexpr Integer kAccessTreeRefreshID = -131;

class TAccessForm : public TBaseForm {
  QEL_CLASS(TAccessForm, TBaseForm)

public:
  explicit TAccessForm(TComponent* owner) : TBaseForm(owner) {}
  // After the form text: the tree's identifiers and images, the grids'
  // handlers and, unless designing, the six lists, opened.
  void AfterConstruction() override;

  TDBTreeView* DBTreeView = nullptr;
  TSplitter* Splitter1 = nullptr;
  TSplitter* Splitter2 = nullptr;
  TQELSplitter* QELSplitter1 = nullptr;
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TGridFrame* GridFrameUsers = nullptr;
  TGridFrame* GridFrameTypeAccess = nullptr;
  TGridFrame* GridFrameAccessUsers = nullptr;
  TPanel* ChildPanel = nullptr;
  TCheckBox* ChildCheckBox = nullptr;
  TPopupMenu* TreeDragDropMenu = nullptr;
  TMenuItem* TreeCancelMI = nullptr;
  TMenuItem* TreeMoveMI = nullptr;
  TMenuItem* TreeLinkMI = nullptr;
  TMenuItem* TreeReCreateMI = nullptr;
  TQELDataSource* UserDS = nullptr;
  TQELDataSource* OperDS = nullptr;
  TQELDataSource* OneOperDS = nullptr;
  TQELDataSource* RootDS = nullptr;
  TQELDataSource* NodesDS = nullptr;
  TQELDataSource* PathDS = nullptr;

  TDataSet* RootQ() const;
  TDataSet* PathQ() const;
  TDataSet* NodesQ() const;
  TDataSet* UserTable() const;
  TDataSet* OperTable() const;
  TDataSet* OneOperTable() const;

  void FormShow(TObject* sender);
  // The operations follow the node: a form node shows the operations of
  // the nearest object above it, narrowed to the form.
  void DBTreeViewAfterChange(TDBTreeView* sender, const Variant& id);
  void GridFrameTypeAccessDBGridCellClick(TGridVector* column);
  void OperTableADOAfterScroll(TDataSet* dataSet);
  void UserTableADOAfterScroll(TDataSet* dataSet);
  void OperTableClientAfterScroll(TDataSet* dataSet);
  void TreeLinkMIClick(TObject* sender);
  void TreeReCreateMIClick(TObject* sender);
  void DBTreeViewDragDrop(TObject* sender, TObject* source, Integer x, Integer y);
  void DBTreeViewDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  void DBTreeViewEndDrag(TObject* sender, TObject* target, Integer x, Integer y);
  void DBTreeViewMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);

  // The drag's nodes by identifier (the nodes themselves may go while the
  // menu is up); blank when none.
  const Variant& DragNodeID() const noexcept { return dragNodeID_; }
  const Variant& DropNodeID() const noexcept { return dropNodeID_; }
  bool Dropped() const noexcept { return dropped_; }
  bool DragUnderWay() const noexcept { return dragging_; }

private:
  void CreateLists();
  // The list that a shortcut row is appended to: the one the tree follows,
  // else the one its children are read from.
  TDataSet* TreeDataSet() const;
  void ClearDropMark(TObject* tree);

  Variant dragNodeID_;
  Variant dropNodeID_;
  bool dropped_ = false;
  bool dragging_ = false;
};

}  // namespace qel
