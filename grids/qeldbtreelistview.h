// The list view beside a data tree: it shows the children of the tree's
// selected node, each item holding its own copy of the child's node object,
// and opens an item (double click, Enter) by locating it in the tree.
#pragma once

#include "platform/ui/comctrls.h"

namespace qel {

class TDBTreeView;

QEL_EVENT(TDBTLVOpenItemEvent, void, TObject* Sender, TListItem* Item);

class TDBTreeListView : public TListView {
  QEL_CLASS(TDBTreeListView, TListView)

public:
  explicit TDBTreeListView(TComponent* owner) : TListView(owner) {}

  TDBTreeView* Tree() const noexcept { return tree_; }
  // Set by the tree's SetListView.
  void SetTree(TDBTreeView* tree);
  // The selected item: OnOpenItem, then the tree locates it.
  void OpenItem();

  TDBTLVOpenItemEvent OnOpenItem;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Frees the item's node-object copy: every item that leaves the list,
  // by a refill or with the list, takes its copy with it.
  void Delete(TListItem* item) override;
  void DblClick() override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  TDBTreeView* tree_ = nullptr;
};

}  // namespace qel
