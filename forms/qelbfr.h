// The object tree frame with the list view of the selected node's children
// beside the tree, in four view styles.
#pragma once

#include "forms/qelcbfr.h"

namespace qel {

class TDBTreeListView;
class TGroupBox;
class TListItem;
class TCustomListView;

class TBrowFrame : public TCustomBrowFrame {
  QEL_CLASS(TBrowFrame, TCustomBrowFrame)

public:
  explicit TBrowFrame(TComponent* owner) : TCustomBrowFrame(owner) {}
  // Binds the list view to the tree and gives it the program's images.
  void AfterConstruction() override;

  TGroupBox* TreeListViewGroupBox = nullptr;
  TDBTreeListView* DBTreeListView = nullptr;
  TAction* IconListAction = nullptr;
  TAction* SmallIconAction = nullptr;
  TAction* SimpleListAction = nullptr;
  TAction* ListViewAction = nullptr;

  void IconListActionExecute(TObject* sender);
  void SmallIconListActionExecute(TObject* sender);
  void SimpleListActionExecute(TObject* sender);
  // Keeps the style and re-arranges the items: the view passes through the
  // icon styles and back.
  void ListViewActionExecute(TObject* sender);
  void DBTreeListViewCustomDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                    bool& defaultDraw);

private:
  void ShowViewStyle(TViewStyle style, TAction* action);
};

}  // namespace qel
