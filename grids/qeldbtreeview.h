// A tree view over a hierarchy that lives in the database, loaded only as
// far as it is shown: the roots from a root query, the children of a node
// from a children query when it expands, and the nodes on the way to a node
// that must be shown from a path query. A fourth data set may drive the tree:
// whenever its current record changes, the tree shows that record's node.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "grids/qeldbnodeobject.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TDBTreeListView;
class TDBTreeView;
class TStringList;
class TStrings;

// The message the data-source link sends the tree (synchronously) when the
// record it follows changes.
constexpr Cardinal AM_DBTREE_FOLLOW = 22372;

QEL_EVENT(TDBTreeAfterChange, void, TDBTreeView* Sender, const Variant& ID);

// One identifier in a list of identifiers.
class TVarObject : public TObject {
  QEL_CLASS(TVarObject, TObject)

public:
  TVarObject() = default;
  explicit TVarObject(const Variant& value) : Value(value) {}
  Variant Value;
};

class TCustomDBTreeLink : public TDataLink {
  QEL_CLASS(TCustomDBTreeLink, TDataLink)

public:
  explicit TCustomDBTreeLink(TDBTreeView* tree) : tree_(tree) {}
  TDBTreeView* Tree() const noexcept { return tree_; }

protected:
  TDBTreeView* tree_;
};

// The link of the data set the tree follows.
class TDBTreeDataLink : public TCustomDBTreeLink {
  QEL_CLASS(TDBTreeDataLink, TCustomDBTreeLink)

public:
  using TCustomDBTreeLink::TCustomDBTreeLink;

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
};

class TDBTreeRootLink : public TCustomDBTreeLink {
  QEL_CLASS(TDBTreeRootLink, TCustomDBTreeLink)

public:
  using TCustomDBTreeLink::TCustomDBTreeLink;
};

class TDBTreeView : public TCustomDBTreeView {
  QEL_CLASS(TDBTreeView, TCustomDBTreeView)

public:
  explicit TDBTreeView(TComponent* owner);
  ~TDBTreeView() override;

  // ---- The queries and the followed data set
  TDataSource* RootSource() const;
  void SetRootSource(TDataSource* source);
  TDataSource* NodeDataSource() const noexcept { return nodeDataSource_; }
  void SetNodeDataSource(TDataSource* source);
  TDataSource* DataSetSource() const noexcept { return dataSetSource_; }
  void SetDataSetSource(TDataSource* source);
  // The data source of the node link.
  TDataSource* DataSource() const;
  TDataSource* GetDataSource() const { return DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSet* SourceDataSet() const;
  TDataSet* RootDataSet() const;
  TDataSet* NodeDataSet() const;

  // ---- Field names
  const std::string& FieldNames() const noexcept { return fieldNames_; }
  void SetFieldNames(const std::string& value);
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(const std::string& value);
  const std::string& FieldEnabled() const noexcept { return fieldEnabled_; }
  void SetFieldEnabled(const std::string& value);
  const std::string& FieldImageIndex() const noexcept { return fieldImageIndex_; }
  void SetFieldImageIndex(const std::string& value);
  const std::string& FieldSelectedIndex() const noexcept { return fieldSelectedIndex_; }
  void SetFieldSelectedIndex(const std::string& value);
  const std::string& FieldStateIndex() const noexcept { return fieldStateIndex_; }
  void SetFieldStateIndex(const std::string& value);
  const std::string& FieldCount() const noexcept { return fieldCount_; }
  void SetFieldCount(const std::string& value);
  TStrings* FieldIds() const;
  void SetFieldIds(TStrings* value);
  TStrings* FieldParentIds() const;
  void SetFieldParentIds(TStrings* value);
  const std::string& FieldTextStyle() const noexcept { return fieldTextStyle_; }
  void SetFieldTextStyle(const std::string& value) { fieldTextStyle_ = value; }
  const std::string& FieldTypeID() const noexcept { return fieldTypeID_; }
  void SetFieldTypeID(const std::string& value) { fieldTypeID_ = value; }
  const std::string& DataSetIds() const noexcept { return dataSetIds_; }
  void SetDataSetIds(const std::string& value) { dataSetIds_ = value; }

  // ---- Behaviour
  bool AutoCollapsed() const noexcept { return autoCollapsed_; }
  void SetAutoCollapsed(bool value);
  bool AutoMinimized() const noexcept { return autoMinimized_; }
  void SetAutoMinimized(bool value);
  bool AutoRootMinimized() const noexcept { return autoRootMinimized_; }
  void SetAutoRootMinimized(bool value);
  bool UniqueChilds() const noexcept { return uniqueChilds_; }
  void SetUniqueChilds(bool value) noexcept { uniqueChilds_ = value; }
  bool RootExpand() const noexcept { return rootExpand_; }
  void SetRootExpand(bool value) noexcept { rootExpand_ = value; }
  Integer LevelExpand() const noexcept { return levelExpand_; }
  void SetLevelExpand(Integer value);
  TDBTreeListView* ListView() const noexcept { return listView_; }
  void SetListView(TDBTreeListView* view);

  TTVChangedEvent OnNewItem;
  TDBTreeAfterChange OnAfterChange;

  // ---- State
  const Variant& LastID() const noexcept { return lastID_; }
  bool Selecting() const noexcept { return selecting_; }
  const TPoint& PopupPoint() const noexcept { return popupPoint_; }
  TTreeNode* PopupNode() const noexcept { return popupNode_; }
  TTreeNode* RightClickNode() const noexcept { return rightClickNode_; }
  // Set by the drag handlers of the frames while a drag passes over a node.
  TTreeNode* DropNode = nullptr;

  // ---- Operations
  void LocateNode(const Variant& id);
  void RefreshNode(const Variant& id, bool reExpand);
  // Appends (owned by the caller) the identifiers of the node, when it is
  // expanded, and of its expanded descendants.
  void CollectExpandedIDs(TTreeNode* node, std::vector<TVarObject*>& list);
  // Climbs from the selected node to the nearest one the path query still
  // finds, deleting the nodes left on the way; id becomes its identifier.
  void LocateByPath(Variant& id);
  // Whether the path query finds the identifier (it is left open).
  bool PathExists(const Variant& id);
  void FillListView();
  // The identifier of the current record of the data set.
  void GetNodeID(Variant& id, TDataSet* dataSet, bool useDataSetIds);
  // The first node, top to bottom, with that identifier; nil when none.
  TDBTreeNode* FindNode(const Variant& id) const;
  void LoadChildren(TTreeNode* node, bool force);
  void CollapseOffPath();
  void RemoveRootsOffPath();
  void MinimizeCollapsed();

  void NodeDestroyed(TTreeNode* node) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void WndProc(TMessage& message) override;

protected:
  virtual void BeforeNodeChange(TTreeNode* node) { (void)node; }
  virtual void AfterNodeChange(TTreeNode* node) { (void)node; }
  virtual void AfterLocate();

  TTreeNode* CreateNode() override;
  bool CanExpand(TTreeNode* node) override;
  void Collapse(TTreeNode* node) override;
  void Change(TTreeNode* node) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // The pointer goes back to where the right button was last pressed first.
  void DoStartDrag(TDragObject*& dragObject) override;

private:
  friend class TDBTreeDataLink;
  void LocateNodePass(const Variant& id, bool mayRebuild);
  void LoadRoots();
  void ApplyLevelExpand();
  void ExpandLevels(TTreeNode* node, Integer level);
  void FollowDataSource();
  void MoveDataSetToNode(const Variant& id);
  void SetNodeImages(TTreeNode* node, TDataSet* dataSet);
  // A new node (a root for a nil parent) showing `object`.
  TDBTreeNode* AddDataNode(TTreeNode* parent, TDBNodeObject* object, const std::string& text);
  TDBTreeNode* NodeFromRow(TTreeNode* parent, TDataSet* dataSet, bool isRoot);
  void Minimize(TTreeNode* node);
  void RewriteFieldNames();
  void SetSource(TDataSource*& field, TDataSource* source);

  TDBTreeDataLink* nodeLink_;  // owned
  TDBTreeRootLink* rootLink_;  // owned
  TDataSource* nodeDataSource_ = nullptr;
  TDataSource* dataSetSource_ = nullptr;
  TDBTreeListView* listView_ = nullptr;

  std::string fieldNames_;
  std::string fieldName_;
  std::string fieldEnabled_;
  std::string fieldImageIndex_;
  std::string fieldSelectedIndex_;
  std::string fieldStateIndex_;
  std::string fieldCount_;
  TStringList* fieldIds_;        // owned
  TStringList* fieldParentIds_;  // owned
  std::string fieldTextStyle_;
  std::string fieldTypeID_;
  std::string dataSetIds_;

  bool autoCollapsed_ = true;
  bool autoMinimized_ = false;
  bool autoRootMinimized_ = true;
  bool uniqueChilds_ = false;
  bool rootExpand_ = false;
  Integer levelExpand_ = 0;

  Variant lastID_;
  bool selecting_ = false;
  TPoint popupPoint_{};
  TTreeNode* popupNode_ = nullptr;
  TTreeNode* rightClickNode_ = nullptr;
  TDBNodeObject* pendingObject_ = nullptr;  // for the next CreateNode
};

}  // namespace qel
