// The wizard page with the object tree on its left: choosing a node moves
// the tree data module of the window to it.
#pragma once

#include "forms/qelwizf.h"
#include "platform/ui/comctrls.h"

namespace qel {

class TDBTreeView;
class TQELSplitter;
class TTreeDM;
class TTreeNode;
class TCustomTreeView;

class TWizTreeForm : public TWizForm {
  QEL_CLASS(TWizTreeForm, TWizForm)

public:
  explicit TWizTreeForm(TComponent* owner) : TWizForm(owner) {}
  ~TWizTreeForm() override;
  // The tree reads the tree data module of the current window.
  void AfterConstruction() override;

  TDBTreeView* DBTreeView = nullptr;
  TQELSplitter* WizTreeSplitter = nullptr;

  // The tree data module the page moves; nil until the first node change.
  TTreeDM* TreeModule() const noexcept { return treeDM_; }

  void DBTreeViewChange(TObject* sender, TTreeNode* node);
  void DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                bool& defaultDraw);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void Notification(TComponent* component, TOperation operation) override;

private:
  TTreeDM* treeDM_ = nullptr;
};

}  // namespace qel
