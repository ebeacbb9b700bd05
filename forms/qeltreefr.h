// A data tree in a frame: the tree data module's lists of the current root
// ("TreeDM.RootDS", "TreeDM.ObjDS", "TreeDM.PathDS", "TreeDM.NodesDS"),
// drawn in the nodes' text styles; choosing a node moves the tree data
// module to it.
#pragma once

#include "forms/qeldbgbfr.h"
#include "platform/ui/comctrls.h"

namespace qel {

class TDBTreeView;
class TTreeNode;
class TCustomTreeView;

class TTreeFrame : public TDBGroupBoxFrame {
  QEL_CLASS(TTreeFrame, TDBGroupBoxFrame)

public:
  explicit TTreeFrame(TComponent* owner) : TDBGroupBoxFrame(owner) {}
  ~TTreeFrame() override;
  void AfterConstruction() override;
  void Notification(TComponent* component, TOperation operation) override;

  TDBTreeView* DBTreeView = nullptr;

  void DBTreeViewChange(TObject* sender, TTreeNode* node);
  void DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, bool& defaultDraw);

private:
  TComponent* sourceOwner_ = nullptr;  // the data module of the tree's data source
};

}  // namespace qel
