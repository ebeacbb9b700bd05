/*
 * Ties the list to its tree for as long as both live, frees the node copies its items carry, and
 * turns a double click or Enter into locating the item in the tree.
 */
#include "grids/qeldbtreelistview.h"

#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"

namespace qel {

QEL_RTTI(TDBTreeListView) {
  c.Property("OnOpenItem", &TDBTreeListView::OnOpenItem, &TDBTreeListView::OnOpenItem);
}

void TDBTreeListView::SetTree(TDBTreeView* tree) {
  if (tree_ == tree) return;
  // Ends the notice asked of the former tree, whose removal no longer concerns this list.
  if (tree_) tree_->RemoveFreeNotification(this);
  tree_ = tree;
  if (tree_) tree_->FreeNotification(this);
}

void TDBTreeListView::OpenItem() {
  TListItem* item = Selected();
  if (!item) return;
  // Locating refills this list and frees the item: read what it holds first.
  const Variant id = ListItemID(item);
  OnOpenItem(this, item);
  if (tree_ && IsLiveObject(this)) tree_->LocateNode(id);
}

void TDBTreeListView::Notification(TComponent* component, TOperation operation) {
  TListView::Notification(component, operation);
  if (operation == opRemove && component == tree_) tree_ = nullptr;
}

void TDBTreeListView::Delete(TListItem* item) {
  TListView::Delete(item);
  auto* copy = static_cast<TDBNodeObject*>(item->Data());
  // Cleared before the delete, so the item does not point at a freed copy.
  item->SetData(nullptr);
  delete copy;
}

void TDBTreeListView::DblClick() { OpenItem(); }

void TDBTreeListView::KeyDown(Word& key, TShiftState shift) {
  (void)shift;
  if (key == VK_RETURN) OpenItem();
}

}  // namespace qel
