// Tree nodes that carry a shared data object: the identifier of the record a
// node shows, its enabled flag, text style and type. The data tree view
// (qeldbtreeview.h) makes one object per loaded row; nodes that show the same
// row share it, and it lives as long as a node links to it.
//
// Besides, the free routines the frames call from their event handlers: the
// identifier of a node or list item, reading typed values from a row,
// setting the last parameters of a query and drawing in the "Tree"N styles.
#pragma once

#include <string>
#include <vector>

#include "core/qelco.h"
#include "platform/rtl/variant.h"
#include "platform/ui/comctrls.h"

namespace qel {

class TDataSet;
class TDBTreeNode;

class TDBNodeObject : public TCoPersistent {
  QEL_CLASS(TDBNodeObject, TCoPersistent)

public:
  TDBNodeObject() = default;
  // A copy of `source` (Assign).
  explicit TDBNodeObject(TDBNodeObject* source);
  explicit TDBNodeObject(const Variant& id) : ID(id) {}
  // Never raises: FreeNodeObject refuses an object nodes still show.
  ~TDBNodeObject() override = default;

  // Everything but TypeID.
  void Assign(TPersistent* source) override;

  void AddLink(TDBTreeNode* node);
  void RemoveLink(TDBTreeNode* node);
  bool HasLinks() const noexcept { return !links_.empty(); }
  bool IsLinked(const TDBTreeNode* node) const;
  int LinkCount() const noexcept { return static_cast<int>(links_.size()); }

  Variant ID;
  bool Enabled = false;
  Integer Tag = -1;  // copied by Assign; the tree does not use it
  // The children were read; on the list view's copies: the node has children.
  bool Loaded = false;
  bool IsRoot = false;
  Integer TextStyle = 0;
  Integer TypeID = 0;

private:
  std::vector<TDBTreeNode*> links_;
};

// Frees an object no node shows any more; raises "TDBNodeObject.Links.Count > 0"
// (and frees nothing) while a node still shows it.
void FreeNodeObject(TDBNodeObject* object);

// A tree node with a companion component, so it can take part in free
// notification like any co-owned object; the companion goes with the node.
class TCoTreeNode : public TTreeNode, public IInterfaceComponentReference {
  QEL_CLASS(TCoTreeNode, TTreeNode)
  QEL_INTERFACES

public:
  explicit TCoTreeNode(TTreeNodes* owner) : TTreeNode(owner) {}
  ~TCoTreeNode() override;

  TComponent* GetComponent() override;
  TCoComponent* Companion() const noexcept { return companion_.Peek(); }
  virtual void Notification(TComponent* component, TOperation operation);

private:
  detail::TCoCompanion companion_;
};

class TDBTreeNode : public TCoTreeNode {
  QEL_CLASS(TDBTreeNode, TCoTreeNode)

public:
  // With a new empty node object.
  explicit TDBTreeNode(TTreeNodes* owner);
  TDBTreeNode(TTreeNodes* owner, TDBNodeObject* object, const std::string& text);
  // Tells the tree (NodeDestroyed) and lets go of the object before the
  // children and the node itself go.
  void BeforeDestruction() override;

  TDBNodeObject* NodeObject() const noexcept { return nodeObject_; }
  void Assign(TPersistent* source) override;

  bool Marked = false;

private:
  friend void SetNodeObject(TDBTreeNode* node, TDBNodeObject* object);
  TDBNodeObject* nodeObject_ = nullptr;
};

// Attaches `object` to the node (nil detaches); the node's former object is
// freed when no node is left to show it. Raises "Неиспользуемый элемент
// дерева" when the former object does not know the node.
void SetNodeObject(TDBTreeNode* node, TDBNodeObject* object);

class TCustomDBTreeView : public TTreeView {
  QEL_CLASS(TCustomDBTreeView, TTreeView)

public:
  explicit TCustomDBTreeView(TComponent* owner) : TTreeView(owner) {}
  // A node of this tree is about to go (before its children).
  virtual void NodeDestroyed(TTreeNode* node) { (void)node; }
};

// ---- Identifiers -------------------------------------------------------------------

// Each is the unassigned variant when there is nothing to read.
Variant TreeNodeObjectID(const TDBNodeObject* object);
Variant TreeNodeID(const TTreeNode* node);
Variant DBTreeNodeID(const TTreeNode* node);
Variant ListItemID(const TListItem* item);
// The node object of a data tree node; nil for any other node.
TDBNodeObject* DBNodeObjectOf(const TTreeNode* node);

// Expands every ancestor of the node, the top one first.
void ExpandParents(TTreeNode* node);
// Clears the mark of every node of the tree, then marks the node and its
// ancestors with `value`.
void MarkPath(TTreeNode* node, bool value);

// ---- Values of a row ---------------------------------------------------------------
//
// An empty name gives the default without touching the data set; any other
// name must be a field of it (the data set's field-not-found error).

// The value of an integer field; of a float field only under Oracle, which
// returns every number as one.
Integer IntFieldValue(TDataSet* dataSet, const std::string& name, Integer defaultValue);
// A Boolean as it is; a number: not 0.
bool BoolFieldValue(TDataSet* dataSet, const std::string& name, bool defaultValue);

// Sets the last parameters of the data set to the elements of `values` (a
// single value: the last parameter), closing the data set before the first
// parameter that changes; equal values leave it as it is.
void SetLastParams(TDataSet* dataSet, const Variant& values);

// ---- Drawing in text styles --------------------------------------------------------

// For the trees' and list views' custom-draw events: the canvas takes the
// font of "Tree"N, or "TreeS"N for the selected node, N being the node
// object's text style.
void DrawTreeNodeStyle(TCustomTreeView* tree, TTreeNode* node, TCustomDrawState state, bool& defaultDraw);
void DrawListItemStyle(TCustomListView* listView, TListItem* item, TCustomDrawState state,
                       bool& defaultDraw);

}  // namespace qel

namespace qel {

// ---- Checks and conversions of typed search values ---------------------------------
//
// The search grid and the search form check what the user typed before it
// goes into a condition; a failed check shows the warning box and answers false.
// Dates are read with the process's format settings.

// "Неверное значение даты \"…\"" when the text is no date.
bool CheckDateText(const std::string& text);
// The text trimmed: with a blank it must be a date and a time ("Неверное
// значение даты/времени \"…\""), without one CheckDateText.
bool CheckDateTimeText(const std::string& text);
// Read as a number, else once more with the first "," as "." (or, without a
// ",", the first "." as ","); "Неверное числовое значение \"…\"" when that
// fails too.
bool CheckFloatText(const std::string& text);
// The date as "yyyy-mm-dd", quoted with "'" when `quote`; a text that is no
// date warns and comes back as it is (quoted the same way).
std::string DateToSQLText(const std::string& text, bool quote);
// Trimmed; with a blank as "yyyy-mm-dd hh:nn:ss", else DateToSQLText.
std::string DateTimeToSQLText(const std::string& text, bool quote);

}  // namespace qel
