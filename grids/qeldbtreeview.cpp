/*
 * Fills a tree step by step from three data sets: one gives the roots, one the children of a node,
 * one the path from a root down to an identifier. LocateNode ties them together: it loads and
 * marks along the path, selects the target and then prunes the other branches as the options ask.
 * lastID_ holds the current identifier and stops a repeated request, while selecting_ tells Change
 * that code, not the user, made the selection. Expanding, collapsing and event handlers can free
 * nodes, so child lists are copied first and IsLiveObject is asked before a node is used again.
 */
#include "grids/qeldbtreeview.h"

#include <unordered_map>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldsutil.h"
#include "grids/qeldbtreelistview.h"
#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TVarObject) {}
QEL_RTTI(TCustomDBTreeLink) {}
QEL_RTTI(TDBTreeDataLink) {}
QEL_RTTI(TDBTreeRootLink) {}
QEL_RTTI(TDBTreeView) {
  c.Property("RootSource", &TDBTreeView::RootSource, &TDBTreeView::SetRootSource);
  c.Property("NodeDataSource", &TDBTreeView::NodeDataSource, &TDBTreeView::SetNodeDataSource);
  c.Property("DataSetSource", &TDBTreeView::DataSetSource, &TDBTreeView::SetDataSetSource);
  c.Property("DataSource", &TDBTreeView::DataSource, &TDBTreeView::SetDataSource);
  c.Property("FieldNames", &TDBTreeView::FieldNames, &TDBTreeView::SetFieldNames);
  c.Property("FieldTextStyle", &TDBTreeView::FieldTextStyle, &TDBTreeView::SetFieldTextStyle);
  c.Property("FieldTypeID", &TDBTreeView::FieldTypeID, &TDBTreeView::SetFieldTypeID);
  c.Property("DataSetIds", &TDBTreeView::DataSetIds, &TDBTreeView::SetDataSetIds);
  c.Property("AutoCollapsed", &TDBTreeView::AutoCollapsed, &TDBTreeView::SetAutoCollapsed);
  c.Property("AutoMinimized", &TDBTreeView::AutoMinimized, &TDBTreeView::SetAutoMinimized);
  c.Property("AutoRootMinimized", &TDBTreeView::AutoRootMinimized, &TDBTreeView::SetAutoRootMinimized);
  c.Property("UniqueChilds", &TDBTreeView::UniqueChilds, &TDBTreeView::SetUniqueChilds);
  c.Property("RootExpand", &TDBTreeView::RootExpand, &TDBTreeView::SetRootExpand);
  c.Property("LevelExpand", &TDBTreeView::LevelExpand, &TDBTreeView::SetLevelExpand);
  c.Property("ListView", &TDBTreeView::ListView, &TDBTreeView::SetListView);
  c.Property("FieldIds", &TDBTreeView::FieldIds, &TDBTreeView::SetFieldIds);
  c.Property("FieldParentIds", &TDBTreeView::FieldParentIds, &TDBTreeView::SetFieldParentIds);
  c.Property("OnNewItem", &TDBTreeView::OnNewItem, &TDBTreeView::OnNewItem);
  c.Property("OnAfterChange", &TDBTreeView::OnAfterChange, &TDBTreeView::OnAfterChange);
}

namespace {

// Six column names followed by the identifiers; SetFieldNames splits the last two into ID for the
// node and PARENTID for its parent.
constexpr const char* kDefaultTreeFieldNames = "NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID";

// A key under which identifiers that compare equal meet: the texts of their
// elements (two values of different types compare as texts).
std::string DbTreeIdKey(const Variant& id) {
  if (!id.IsArray()) return VarToStr(id);
  std::string key;
  const int low = VarArrayLowBound(id, 1);
  const int high = VarArrayHighBound(id, 1);
  for (int i = low; i <= high; ++i) {
    // The separator keeps ("1", "23") and ("12", "3") apart, which would otherwise both read
    // "123".
    if (i > low) key += '\x01';
    key += VarToStr(VarArrayGet(id, {i}));
  }
  // A one-element array equals its element.
  return key;
}

}  // namespace

// ---- Links -------------------------------------------------------------------------

void TDBTreeDataLink::ActiveChanged() {
  // Closing the data set leaves the tree as it stands. Perform delivers the message at once
  // through WndProc, which calls FollowDataSource.
  if (Active() && tree_) tree_->Perform(AM_DBTREE_FOLLOW);
}

void TDBTreeDataLink::DataSetChanged() {
  // No test for an active data set is needed here: FollowDataSource makes it.
  if (tree_) tree_->Perform(AM_DBTREE_FOLLOW);
}

// ---- Creation ----------------------------------------------------------------------

TDBTreeView::TDBTreeView(TComponent* owner)
    : TCustomDBTreeView(owner),
      nodeLink_(new TDBTreeDataLink(this)),
      rootLink_(new TDBTreeRootLink(this)),
      fieldIds_(new TStringList),
      fieldParentIds_(new TStringList) {
  SetReadOnly(true);
  // Must follow the creation of both identifier lists, since it clears and fills them.
  SetFieldNames(kDefaultTreeFieldNames);
}

TDBTreeView::~TDBTreeView() {
  // The nodes go first (they tell NodeDestroyed), then what they used.
  Items()->Clear();
  // The links let go of their sources before they are deleted, so no data event can reach them
  // half destroyed.
  nodeLink_->SetDataSource(nullptr);
  rootLink_->SetDataSource(nullptr);
  delete nodeLink_;
  delete rootLink_;
  delete fieldIds_;
  delete fieldParentIds_;
}

// ---- Sources -----------------------------------------------------------------------

TDataSource* TDBTreeView::RootSource() const { return rootLink_->DataSource(); }

void TDBTreeView::SetRootSource(TDataSource* source) {
  rootLink_->SetDataSource(source);
  if (source) source->FreeNotification(this);
}

void TDBTreeView::SetSource(TDataSource*& field, TDataSource* source) {
  field = source;
  // Asks to hear of the source's end, upon which Notification clears the member.
  if (source) source->FreeNotification(this);
}

void TDBTreeView::SetNodeDataSource(TDataSource* source) { SetSource(nodeDataSource_, source); }
void TDBTreeView::SetDataSetSource(TDataSource* source) { SetSource(dataSetSource_, source); }

TDataSource* TDBTreeView::DataSource() const { return nodeLink_->DataSource(); }

void TDBTreeView::SetDataSource(TDataSource* source) {
  nodeLink_->SetDataSource(source);
  if (source) source->FreeNotification(this);
}

TDataSet* TDBTreeView::SourceDataSet() const { return dataSetSource_ ? dataSetSource_->DataSet() : nullptr; }
TDataSet* TDBTreeView::RootDataSet() const { return RootSource() ? RootSource()->DataSet() : nullptr; }
TDataSet* TDBTreeView::NodeDataSet() const { return nodeDataSource_ ? nodeDataSource_->DataSet() : nullptr; }

void TDBTreeView::Notification(TComponent* component, TOperation operation) {
  TCustomDBTreeView::Notification(component, operation);
  if (operation != opRemove || !component) return;
  // Separate tests rather than a chain of else: one data source may serve in several places, and
  // each pointer to it has to go.
  if (component == listView_) listView_ = nullptr;
  if (component == dataSetSource_) dataSetSource_ = nullptr;
  if (component == nodeDataSource_) nodeDataSource_ = nullptr;
  if (component == RootSource()) rootLink_->SetDataSource(nullptr);
  if (component == DataSource()) nodeLink_->SetDataSource(nullptr);
}

// ---- Field names -------------------------------------------------------------------

TStrings* TDBTreeView::FieldIds() const { return fieldIds_; }
TStrings* TDBTreeView::FieldParentIds() const { return fieldParentIds_; }

void TDBTreeView::SetFieldNames(const std::string& value) {
  fieldNames_ = value;
  fieldIds_->Clear();
  fieldParentIds_->Clear();
  // The first six names by position. A text with fewer complete names leaves the remaining members
  // as they were: "TITLE;" changes fieldName_ alone.
  std::string* names[] = {&fieldName_,          &fieldEnabled_,   &fieldImageIndex_,
                          &fieldSelectedIndex_, &fieldStateIndex_, &fieldCount_};
  std::vector<std::string> pieces;
  std::string rest = value;
  for (std::size_t at = rest.find(';'); at != std::string::npos; at = rest.find(';')) {
    pieces.push_back(rest.substr(0, at));
    rest.erase(0, at + 1);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i < 6) *names[i] = pieces[i];
    else fieldIds_->Add(pieces[i]);
  }
  // Whatever follows the last ";" is an identifier name, even in the place
  // of one of the six.
  if (!rest.empty()) fieldIds_->Add(rest);
  // Stored configurations rely on this split: half the names (the middle one
  // on for an odd count) go to the parent identifiers.
  const int half = fieldIds_->Count() / 2;
  // Deleting at `half` moves the next name into that place, so the index stays the same. A;B;C;D
  // gives identifiers A;B and parents C;D; with A;B;C, half is 1, B goes to the parents and A;C
  // remain.
  for (int i = 0; i < half; ++i) {
    fieldParentIds_->Add(fieldIds_->Strings(half));
    fieldIds_->Delete(half);
  }
}

// Rebuilds the text alone; the lists stay as they were assigned. The text has no mark between
// identifiers and parents, so giving it to SetFieldNames again splits it by half: two identifiers
// without parents come back as one of each.
void TDBTreeView::RewriteFieldNames() {
  std::string text = fieldName_ + ";" + fieldEnabled_ + ";" + fieldImageIndex_ + ";" + fieldSelectedIndex_ +
                     ";" + fieldStateIndex_ + ";" + fieldCount_;
  for (int i = 0; i < fieldIds_->Count(); ++i) text += ";" + fieldIds_->Strings(i);
  for (int i = 0; i < fieldParentIds_->Count(); ++i) text += ";" + fieldParentIds_->Strings(i);
  fieldNames_ = text;
}

// Like the other single-name setters, this keeps the FieldNames text in step. Nodes already built
// keep what was read under the former name.
void TDBTreeView::SetFieldName(const std::string& value) {
  fieldName_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldEnabled(const std::string& value) {
  fieldEnabled_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldImageIndex(const std::string& value) {
  fieldImageIndex_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldSelectedIndex(const std::string& value) {
  fieldSelectedIndex_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldStateIndex(const std::string& value) {
  fieldStateIndex_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldCount(const std::string& value) {
  fieldCount_ = value;
  RewriteFieldNames();
}
void TDBTreeView::SetFieldIds(TStrings* value) {
  fieldIds_->Assign(value);
  RewriteFieldNames();
}
void TDBTreeView::SetFieldParentIds(TStrings* value) {
  fieldParentIds_->Assign(value);
  RewriteFieldNames();
}

// ---- Behaviour ---------------------------------------------------------------------

void TDBTreeView::SetAutoCollapsed(bool value) {
  autoCollapsed_ = value;
  CollapseOffPath();
}

void TDBTreeView::SetAutoMinimized(bool value) {
  autoMinimized_ = value;
  MinimizeCollapsed();
}

void TDBTreeView::SetAutoRootMinimized(bool value) {
  autoRootMinimized_ = value;
  RemoveRootsOffPath();
}

void TDBTreeView::SetLevelExpand(Integer value) {
  levelExpand_ = value;
  ApplyLevelExpand();
}

void TDBTreeView::ApplyLevelExpand() {
  if (Items()->Count() == 0) return;
  // Collapsing first lets a smaller level take effect on a tree that is open deeper.
  FullCollapse();
  // The first root counts as level 1: a LevelExpand of 0 leaves it closed, 2 opens it and its
  // children. Other roots stay collapsed.
  if (TTreeNode* first = Items()->GetFirstNode()) ExpandLevels(first, 1);
}

void TDBTreeView::ExpandLevels(TTreeNode* node, Integer level) {
  if (level > levelExpand_ || !IsLiveObject(node)) return;
  // Expanding comes before the children are listed, because it is what loads them through
  // CanExpand.
  node->Expand(false);
  if (!IsLiveObject(node)) return;
  std::vector<TTreeNode*> children;
  for (int i = 0; i < node->Count(); ++i) children.push_back(node->Item(i));
  for (TTreeNode* child : children) ExpandLevels(child, level + 1);
}

void TDBTreeView::SetListView(TDBTreeListView* view) {
  listView_ = view;
  if (!view) return;
  // The tie runs both ways: the list can ask the tree to locate an item, and the tree hears of the
  // list's end through Notification.
  view->SetTree(this);
  FillListView();
  view->FreeNotification(this);
}

// ---- Reading rows ------------------------------------------------------------------

void TDBTreeView::GetNodeID(Variant& id, TDataSet* dataSet, bool useDataSetIds) {
  // Several identifier fields give an array in the order of the list; dataSetIds_ then plays no
  // part.
  if (fieldIds_->Count() > 1) {
    std::vector<Variant> values;
    for (int i = 0; i < fieldIds_->Count(); ++i)
      values.push_back(dataSet->FieldByName(fieldIds_->Strings(i))->AsVariant());
    id = VarArrayOf(values);
  } else if (!dataSetIds_.empty() && useDataSetIds) {
    // For the followed data set another field may name the node. If it names the first root, the
    // row's own identifier is used instead: with first root 1, a row holding 1 there and 57 as its
    // identifier gives 57, while a row holding 5 gives 5.
    Variant value = dataSet->FieldByName(dataSetIds_)->AsVariant();
    TTreeNode* first = Items()->GetFirstNode();
    if (first && VarElementsEqual(value, DBTreeNodeID(first)))
      value = dataSet->FieldByName(fieldIds_->Count() ? fieldIds_->Strings(0) : std::string())->AsVariant();
    id = value;
  } else {
    id = dataSet->FieldByName(fieldIds_->Count() ? fieldIds_->Strings(0) : std::string())->AsVariant();
  }
}

// The last argument of each read is the fallback: images and state come from the parent, so the
// node must already hang in its place. At a root the fallbacks are -1, -1 and 0. Text style and
// type are not inherited.
void TDBTreeView::SetNodeImages(TTreeNode* node, TDataSet* dataSet) {
  TTreeNode* parent = node->Parent();
  node->SetImageIndex(IntFieldValue(dataSet, fieldImageIndex_, parent ? parent->ImageIndex() : -1));
  node->SetSelectedIndex(IntFieldValue(dataSet, fieldSelectedIndex_, parent ? parent->SelectedIndex() : -1));
  node->SetStateIndex(IntFieldValue(dataSet, fieldStateIndex_, parent ? parent->StateIndex() : 0));
  if (TDBNodeObject* object = DBNodeObjectOf(node)) {
    object->TextStyle = IntFieldValue(dataSet, fieldTextStyle_, 0);
    object->TypeID = IntFieldValue(dataSet, fieldTypeID_, 0);
  }
}

TTreeNode* TDBTreeView::CreateNode() {
  // Picks up the object left by AddDataNode. The member is cleared before the node is built, so a
  // further node created meanwhile cannot take the same object.
  if (TDBNodeObject* object = pendingObject_) {
    pendingObject_ = nullptr;
    return Create<TDBTreeNode>(Items(), object, std::string());
  }
  return Create<TDBTreeNode>(Items());
}

TDBTreeNode* TDBTreeView::AddDataNode(TTreeNode* parent, TDBNodeObject* object, const std::string& text) {
  // The tree's Add calls carry no node object, so it waits in this member for CreateNode. This
  // method takes over the object: on failure it is deleted here unless CreateNode has already
  // picked it up.
  pendingObject_ = object;
  TTreeNode* node = nullptr;
  try {
    node = parent ? Items()->AddChild(parent, text) : Items()->Add(nullptr, text);
  } catch (...) {
    // A node that never came leaves the object to nobody.
    if (pendingObject_ == object) delete object;
    pendingObject_ = nullptr;
    throw;
  }
  return static_cast<TDBTreeNode*>(node);
}

TDBTreeNode* TDBTreeView::NodeFromRow(TTreeNode* parent, TDataSet* dataSet, bool isRoot) {
  Variant id;
  GetNodeID(id, dataSet, false);
  auto* object = new TDBNodeObject(id);
  try {
    object->Enabled = BoolFieldValue(dataSet, fieldEnabled_, true);
    object->IsRoot = isRoot;
  } catch (...) {
    delete object;
    throw;
  }
  const std::string text = fieldName_.empty() ? std::string() : dataSet->FieldByName(fieldName_)->AsString();
  TDBTreeNode* node = AddDataNode(parent, object, text);
  // Only now does the node have its parent, from which SetNodeImages takes its fallbacks.
  SetNodeImages(node, dataSet);
  return node;
}

// ---- Children ----------------------------------------------------------------------

void TDBTreeView::LoadChildren(TTreeNode* node, bool force) {
  TDBNodeObject* object = DBNodeObjectOf(node);
  // A disabled node is not asked for children, even with `force`.
  if (!object || !object->Enabled) return;
  TTreeNode* parent = node->Parent();
  auto* dbParent = dynamic_cast<TDBTreeNode*>(parent);
  // Without `force`, children are read only for roots and for nodes whose parent is marked or
  // expanded. This keeps the query from running for nodes nobody can see.
  if (!force && parent && !(dbParent && dbParent->Marked) && !parent->Expanded()) return;
  TDataSet* dataSet = NodeDataSet();
  if (!dataSet || object->Loaded) return;
  // Set before the query runs, so a call that comes back here meanwhile does not start it a second
  // time.
  object->Loaded = true;
  // The expand mark goes until a row proves that there are children.
  node->SetHasChildren(false);
  SetLastParams(dataSet, object->ID);
  dataSet->Open();
  Items()->BeginUpdate();
  try {
    // The children already shown keep their text and images: only whether
    // they have children of their own is read again.
    std::unordered_multimap<std::string, TTreeNode*> existing;
    // With uniqueChilds_ the rows are taken as distinct, each becomes a new node, and the search
    // for shown children is saved.
    if (!uniqueChilds_)
      for (int i = 0; i < node->Count(); ++i) existing.emplace(DbTreeIdKey(DBTreeNodeID(node->Item(i))), node->Item(i));
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      node->SetHasChildren(true);
      Variant id;
      GetNodeID(id, dataSet, false);
      TTreeNode* child = nullptr;
      const std::string key = uniqueChilds_ ? std::string() : DbTreeIdKey(id);
      if (!uniqueChilds_) {
        // The key narrows the search; VarElementsEqual has the last word on whether two
        // identifiers are the same.
        auto [from, to] = existing.equal_range(key);
        for (auto it = from; it != to && !child; ++it)
          if (VarElementsEqual(DBTreeNodeID(it->second), id)) child = it->second;
      }
      if (!child) {
        child = NodeFromRow(node, dataSet, false);
        // A new child joins the map as well: two rows with identifier 7 in one result give one
        // node.
        if (!uniqueChilds_) existing.emplace(key, child);
      }
      // The count field decides whether the child can be expanded before its own children are
      // read; true is the fallback.
      child->SetHasChildren(BoolFieldValue(dataSet, fieldCount_, true));
    }
  } catch (...) {
    Items()->EndUpdate();
    dataSet->Close();
    throw;
  }
  Items()->EndUpdate();
  dataSet->Close();
}

bool TDBTreeView::CanExpand(TTreeNode* node) {
  if (!TCustomDBTreeView::CanExpand(node) || !node->HasChildren()) return false;
  for (int i = 0; i < node->Count(); ++i) {
    TTreeNode* child = node->Item(i);
    if (child->Expanded() && child->Count() == 0) {
      child->Collapse(false);
      child->DeleteChildren();
      child->SetHasChildren(true);
    }
  }
  // Loading happens on the way to opening, so a branch costs no query until it is needed.
  LoadChildren(node, false);
  // A node whose expand mark promised children but whose query returned no row has lost the mark
  // by now, and refuses to open.
  return IsLiveObject(node) && node->HasChildren();
}

void TDBTreeView::Minimize(TTreeNode* node) {
  // Remembered before the children are deleted, so the node can still offer to expand. With Loaded
  // cleared, the next expansion reads the children afresh.
  const bool had = node->HasChildren();
  node->DeleteChildren();
  if (TDBNodeObject* object = DBNodeObjectOf(node)) object->Loaded = false;
  node->Collapse(false);
  node->SetHasChildren(had);
}

void TDBTreeView::Collapse(TTreeNode* node) {
  TCustomDBTreeView::Collapse(node);
  if (!autoMinimized_ || !IsLiveObject(node)) return;
  // The collapsed node keeps its children, and each of those loses its own: collapsing A over B
  // over C removes C and leaves B with its expand mark.
  std::vector<TTreeNode*> children;
  for (int i = 0; i < node->Count(); ++i) children.push_back(node->Item(i));
  for (TTreeNode* child : children)
    if (IsLiveObject(child)) Minimize(child);
}

void TDBTreeView::MinimizeCollapsed() {
  std::vector<TTreeNode*> pending;
  for (int i = Items()->RootCount() - 1; i >= 0; --i) pending.push_back(Items()->Roots(i));
  while (!pending.empty()) {
    TTreeNode* node = pending.back();
    pending.pop_back();
    // Children are put on the stack only under an expanded node, and a collapsed one is not
    // descended into. Minimize therefore frees no node that is still waiting there.
    if (!node->Expanded()) {
      Minimize(node);
      continue;
    }
    for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->Item(i));
  }
}

void TDBTreeView::CollapseOffPath() {
  // The nodes are listed first, since collapsing one can free others when autoMinimized_ is on.
  std::vector<TTreeNode*> nodes;
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) nodes.push_back(n);
  for (TTreeNode* n : nodes) {
    if (!IsLiveObject(n)) continue;
    auto* dbNode = dynamic_cast<TDBTreeNode*>(n);
    // Marked nodes on the way to the current one stay open; the selected node itself is closed
    // even if marked.
    if (!(dbNode && dbNode->Marked) || n == Selected()) n->Collapse(false);
  }
}

void TDBTreeView::RemoveRootsOffPath() {
  // Copied beforehand, because deleting a root shifts the positions of those after it.
  std::vector<TTreeNode*> roots;
  for (int i = 0; i < Items()->RootCount(); ++i) roots.push_back(Items()->Roots(i));
  for (TTreeNode* root : roots) {
    auto* dbRoot = dynamic_cast<TDBTreeNode*>(root);
    if (IsLiveObject(root) && !(dbRoot && dbRoot->Marked)) root->Delete();
  }
}

// ---- Locating ----------------------------------------------------------------------

TDBTreeNode* TDBTreeView::FindNode(const Variant& id) const {
  // Walks the nodes loaded so far in tree order and returns the first match. A null result does
  // not mean that the identifier is missing from the data.
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
    if (auto* dbNode = dynamic_cast<TDBTreeNode*>(n))
      if (dbNode->NodeObject() && VarElementsEqual(dbNode->NodeObject()->ID, id)) return dbNode;
  return nullptr;
}

void TDBTreeView::LoadRoots() {
  TDataSet* dataSet = RootDataSet();
  if (!dataSet) return;
  // Closing first makes the query run again with its present parameters.
  dataSet->Close();
  dataSet->Open();
  int added = 0;
  TTreeNode* first = nullptr;
  Items()->BeginUpdate();
  try {
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      TDBTreeNode* node = NodeFromRow(nullptr, dataSet, true);
      if (added++ == 0) {
        // The first row's identifier becomes the current one, replacing the one LocateNodePass had
        // just stored.
        lastID_ = node->NodeObject()->ID;
        first = node;
      }
      // Roots offer to expand without a look at the count field; the first expansion finds out.
      node->SetHasChildren(true);
    }
  } catch (...) {
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
  // Stored configurations put a row above the roots when there are several:
  // its node is not shown, its identifier stays the current one.
  if (added > 1 && IsLiveObject(first)) first->Delete();
  ApplyLevelExpand();
}

void TDBTreeView::LocateNode(const Variant& id) { LocateNodePass(id, true); }

void TDBTreeView::LocateNodePass(const Variant& id, bool mayRebuild) {
  if (VarIsBlankID(id)) {
    // A blank identifier means "stay where you are": LocateByPath checks that the current node
    // still exists and settles on the nearest ancestor that does.
    if (Items()->Count() > 0) {
      Variant found;
      LocateByPath(found);
      lastID_ = found;
    }
    return;
  }
  // This ends the round trip in which a selected node moves the data set and the move comes back
  // as a follow message.
  if (Items()->Count() > 0 && VarElementsEqual(id, lastID_)) return;
  lastID_ = id;
  // From here on lastID_ counts, not `id`: if LoadRoots read a row, lastID_ now holds the
  // identifier of the first one.
  if (Items()->Count() == 0) LoadRoots();

  TTreeNode* current = RightClickSelect() && rightClickNode_ ? rightClickNode_ : Selected();
  // The current node is tried first, which spares a walk through the whole tree.
  TTreeNode* target = current && VarElementsEqual(DBTreeNodeID(current), lastID_) ? current : FindNode(lastID_);
  if (target) {
    MarkPath(target, true);
  } else if (TDataSet* path = SourceDataSet()) {
    path->Close();
    SetLastParams(path, lastID_);
    path->Open();
    try {
      for (path->First(); !path->Eof(); path->Next()) {
        Variant step;
        GetNodeID(step, path, false);
        TDBTreeNode* node = FindNode(step);
        // At a gap in the path the search stops, and the deepest node found so far remains the
        // target.
        if (!node) break;
        // Marking comes before loading: LoadChildren without `force` accepts a node whose parent
        // is marked. For a path 1, 5, 9 with only root 1 loaded, reading the children of 1 makes 5
        // findable, and those of 5 make 9 findable. The children of the target are not read.
        MarkPath(node, true);
        target = node;
        if (!VarElementsEqual(step, lastID_)) LoadChildren(node, false);
      }
    } catch (...) {
      path->Close();
      throw;
    }
    path->Close();
  }

  // A tree still without nodes finishes here too, so OnAfterChange is raised for it and no rebuild
  // is tried.
  if (Items()->Count() == 0 || target) {
    if (target) {
      ExpandParents(target);
      // While this is true, Change neither locates again nor moves the data set nor raises
      // OnNewItem.
      ValueRestorer keep(selecting_, true);
      if (IsLiveObject(target)) target->SetSelected(true);
    }
    // Pruning comes after the selection, since it spares nodes by their mark and looks at which
    // one is selected.
    if (autoCollapsed_) CollapseOffPath();
    if (autoRootMinimized_) RemoveRootsOffPath();
    AfterLocate();
    return;
  }
  // Out of reach with the nodes there are: build the tree again from the
  // roots, once; a target the fresh tree cannot reach either leaves the
  // roots shown and nothing selected.
  if (!mayRebuild) return;
  Items()->Clear();
  lastID_ = Variant(Integer{-1});
  TDataSet* roots = RootDataSet();
  TObject* master = nullptr;
  const bool hasMaster = roots && IsPublishedProp(roots, "DataSource");
  if (hasMaster) {
    master = GetObjectProp(roots, "DataSource");
    // The root data set is cut from its master while the tree is rebuilt, so the roots are read
    // without it. The link is put back on both ways out.
    SetObjectProp(roots, "DataSource", nullptr);
  }
  try {
    if (TDataSet* path = SourceDataSet(); path && GetParamCount(path) > 0)
      SetParamValue(path, 0, id.IsArray() ? VarElement(id, 0) : id, ftUnknown);
    // False here limits the rebuild to one attempt; otherwise an identifier that cannot be reached
    // would recurse without end.
    LocateNodePass(id, false);
  } catch (...) {
    if (hasMaster) SetObjectProp(roots, "DataSource", master);
    throw;
  }
  if (hasMaster) SetObjectProp(roots, "DataSource", master);
}

void TDBTreeView::AfterLocate() {
  OnAfterChange(this, lastID_);
  if (!rootExpand_) return;
  TTreeNode* first = Items()->GetFirstNode();
  // Opens the first root only if it offers children and is still closed.
  if (first && first->HasChildren() && !first->Expanded()) first->Expand(false);
}

void TDBTreeView::LocateByPath(Variant& id) {
  // The node under a right click goes before the selected one; without either, the identifier
  // comes back blank.
  TTreeNode* node = rightClickNode_ ? rightClickNode_ : Selected();
  if (!node) {
    id = Variant();
    return;
  }
  id = DBTreeNodeID(node);
  TDataSet* path = SourceDataSet();
  if (!path) return;
  try {
    // Climbs until the path query returns a row. If 9 under 5 under 1 is gone from the data
    // together with 5, the loop deletes 9, then 5, and returns 1. A root is kept even when its
    // query is empty.
    for (;;) {
      path->Close();
      SetLastParams(path, id);
      path->Open();
      if (!path->IsEmpty() || !node->Parent()) break;
      TTreeNode* parent = node->Parent();
      {
        // The parent is selected before the node goes, so the tree does not choose a new selection
        // by itself, and Change treats this one as the code's own.
        ValueRestorer keep(selecting_, true);
        parent->SetSelected(true);
      }
      id = DBTreeNodeID(parent);
      node->Delete();
      node = parent;
    }
  } catch (...) {
    path->Close();
    throw;
  }
  path->Close();
}

bool TDBTreeView::PathExists(const Variant& id) {
  TDataSet* path = SourceDataSet();
  if (!path) return false;
  path->Close();
  SetLastParams(path, id);
  path->Open();
  // The data set stays open here; the next path query begins by closing it.
  return !path->IsEmpty();
}

void TDBTreeView::CollectExpandedIDs(TTreeNode* node, std::vector<TVarObject*>& list) {
  if (!node || !node->Expanded()) return;
  // A parent enters the list before its children, so opening the nodes in list order finds each
  // level in place. A collapsed node ends its branch. The caller owns the objects.
  list.push_back(new TVarObject(DBTreeNodeID(node)));
  for (int i = 0; i < node->Count(); ++i) CollectExpandedIDs(node->Item(i), list);
}

// ---- Refreshing --------------------------------------------------------------------

void TDBTreeView::RefreshNode(const Variant& id, bool reExpand) {
  TDataSet* path = SourceDataSet();
  if (Items()->Count() == 0 || !path) return;
  path->Close();
  SetLastParams(path, id);
  path->Open();
  TTreeNode* node = nullptr;
  bool stopped = false;
  bool expanded = false;
  std::vector<TVarObject*> collected;
  auto freeCollected = [&] {
    for (TVarObject* item : collected) delete item;
    collected.clear();
  };
  try {
    for (path->First(); !path->Eof(); path->Next()) {
      Variant step;
      GetNodeID(step, path, false);
      TDBTreeNode* found = FindNode(step);
      // The loop stops with the data set still on the row that has no node, and NodeFromRow below
      // reads from that row.
      if (!found) {
        stopped = true;
        break;
      }
      node = found;
    }
    // The path is empty or its first step is not in the tree, so there is nothing to refresh.
    if (!node) {
      path->Close();
      return;
    }
    if (!stopped) {
      // The node of the identifier itself: read again from the last row.
      path->Last();
      expanded = node->Expanded() || reExpand;
      node->SetText(fieldName_.empty() ? std::string() : path->FieldByName(fieldName_)->AsString());
      TDBNodeObject* object = DBNodeObjectOf(node);
      if (object) object->Enabled = BoolFieldValue(path, fieldEnabled_, true);
      SetNodeImages(node, path);
      // The open branches have to be noted before DeleteChildren frees their nodes.
      if (expanded) CollectExpandedIDs(node, collected);
      node->DeleteChildren();
      // Without this reset LoadChildren would regard the children as read and leave the node
      // empty.
      if (object) object->Loaded = false;
    } else if (node->Expanded()) {
      // A node the tree has not shown yet, under an expanded one.
      node = NodeFromRow(node, path, false);
    } else {
      // Under a collapsed node the new row needs no node yet: its children are dropped and will be
      // read again with the new one among them.
      node->DeleteChildren();
      if (TDBNodeObject* object = DBNodeObjectOf(node)) object->Loaded = false;
    }
    path->Close();
    LoadChildren(node, false);
    if (!collected.empty()) {
      // Reopening the branches moves the selection about, so the change events are silenced and
      // put back whether it succeeds or throws.
      TTVChangedEvent onChange = OnChange;
      TTVChangingEvent onChanging = OnChanging;
      OnChange = TTVChangedEvent();
      OnChanging = TTVChangingEvent();
      try {
        for (TVarObject* item : collected) {
          // An identifier that has left the data is skipped; LocateNode could otherwise clear the
          // tree and build it anew for it.
          if (!PathExists(item->Value)) continue;
          LocateNode(item->Value);
          if (TTreeNode* selected = Selected()) selected->Expand(false);
        }
      } catch (...) {
        OnChange = onChange;
        OnChanging = onChanging;
        throw;
      }
      OnChange = onChange;
      OnChanging = onChanging;
      if (IsLiveObject(node)) {
        ValueRestorer keep(selecting_, true);
        // Reopening has left the selection on the last branch; it returns to the refreshed node.
        node->SetSelected(true);
      }
    }
    if (IsLiveObject(node)) {
      if (expanded) node->Expand(false);
      else node->Collapse(false);
    }
  } catch (...) {
    freeCollected();
    path->Close();
    throw;
  }
  freeCollected();
}

// ---- Events ------------------------------------------------------------------------

void TDBTreeView::Change(TTreeNode* node) {
  if (!DBNodeObjectOf(node)) return;
  // Copied now, because the node may be freed by what follows while its identifier is still
  // needed.
  const Variant id = DBTreeNodeID(node);
  // A user's choice in a tree without a followed data set is located here, which loads and marks
  // the way to it. With a data source, the move of its data set does this through the follow
  // message.
  if (!selecting_ && !DataSource()) {
    LocateNode(id);
    if (!IsLiveObject(node)) return;
  }
  BeforeNodeChange(node);
  TCustomDBTreeView::Change(node);
  // The handlers called before this may have freed the node or the whole tree.
  if (!IsLiveObject(this) || !IsLiveObject(node)) return;
  AfterNodeChange(node);
  // Set before the data set is moved, so that the returning follow message finds the identifier
  // current and stops.
  lastID_ = id;
  if (!selecting_) {
    // An OnChange handler is taken to move the data set itself.
    if (!OnChange) MoveDataSetToNode(id);
    if (!IsLiveObject(this) || !IsLiveObject(node)) return;
    OnNewItem(this, node);
  }
  if (IsLiveObject(this)) FillListView();
}

void TDBTreeView::FillListView() {
  if (!listView_ || Items()->Count() == 0) return;
  listView_->Items()->BeginUpdate();
  try {
    // Clearing runs the list's Delete for its items, which frees the node copies of the previous
    // fill.
    listView_->Items()->Clear();
    if (TTreeNode* node = Selected()) {
      LoadChildren(node, false);
      for (int i = 0; i < node->Count(); ++i) {
        TTreeNode* child = node->Item(i);
        TListItem* item = listView_->Items()->Add();
        item->SetCaption(child->Text());
        item->SetImageIndex(child->ImageIndex());
        if (TDBNodeObject* object = DBNodeObjectOf(child)) {
          auto* copy = new TDBNodeObject(object);
          // In the copy, Loaded tells whether the child has children, not whether they have been
          // read.
          copy->Loaded = child->HasChildren();
          item->SetData(copy);
        }
      }
    }
  } catch (...) {
    listView_->Items()->EndUpdate();
    throw;
  }
  listView_->Items()->EndUpdate();
}

void TDBTreeView::NodeDestroyed(TTreeNode* node) {
  // The tree keeps these pointers between events; one left on a freed node would be used by the
  // next locate or popup.
  if (DropNode == node) DropNode = nullptr;
  if (rightClickNode_ == node) rightClickNode_ = nullptr;
  if (popupNode_ == node) popupNode_ = nullptr;
}

void TDBTreeView::Loaded() {
  TCustomDBTreeView::Loaded();
  // With a data source, the first identifier comes from the follow message instead. In the
  // designer no data is read.
  if (!ComponentState().Contains(csDesigning) && !DataSource()) LocateNode(Variant(Integer{0}));
}

void TDBTreeView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button != mbRight) {
    TCustomDBTreeView::MouseDown(button, shift, x, y);
    return;
  }
  popupPoint_ = TPoint{x, y};
  popupNode_ = GetNodeAt(x, y);
  // rightClickNode_ holds just for the duration of the inherited call, where locating prefers it
  // to the selected node. popupNode_ outlasts the press.
  rightClickNode_ = popupNode_;
  try {
    TCustomDBTreeView::MouseDown(button, shift, x, y);
  } catch (...) {
    if (IsLiveObject(this)) rightClickNode_ = nullptr;
    throw;
  }
  // A handler may have destroyed the tree during the press, in which case its members must not be
  // touched.
  if (IsLiveObject(this)) rightClickNode_ = nullptr;
}

void TDBTreeView::DoStartDrag(TDragObject*& dragObject) {
  SetCursorPos(ClientToScreen(popupPoint_));
  TCustomDBTreeView::DoStartDrag(dragObject);
}

void TDBTreeView::WndProc(TMessage& message) {
  if (message.Msg == AM_DBTREE_FOLLOW) {
    // The message is the tree's own and ends here; the base class does not see it.
    FollowDataSource();
    return;
  }
  TCustomDBTreeView::WndProc(message);
}

// The frames move the data set a tree follows to the node the user chose,
// each by its own change handler. A tree placed without such a handler
// moves it itself, so that what hangs on that data set (a detail list, a
// record grid) shows the chosen node. The data set's move comes back as a
// follow message, which finds the node current and does nothing more.
void TDBTreeView::MoveDataSetToNode(const Variant& id) {
  TDataSet* dataSet = nodeLink_->DataSet();
  // Outside browse mode the data set is left alone, since moving it would post or disturb an edit
  // in progress.
  if (!nodeLink_->Active() || !dataSet || dataSet->State() != dsBrowse) return;
  // The identifier's fields, as the follow message reads them.
  std::string keys;
  // Two fields A and B give "A;B", which fits the array identifier GetNodeID builds in the same
  // order.
  for (int i = 0; i < fieldIds_->Count(); ++i) keys += (i ? ";" : "") + fieldIds_->Strings(i);
  if (fieldIds_->Count() == 1 && !dataSetIds_.empty()) keys = dataSetIds_;
  // If no row has this identifier, the data set stays on its current record.
  if (!keys.empty()) dataSet->Locate(keys, id, {});
}

void TDBTreeView::FollowDataSource() {
  TDataSet* dataSet = nodeLink_->DataSet();
  if (!nodeLink_->Active() || !dataSet || !dataSet->Active()) return;
  // Following the data set counts as the code's selection, so Change does not send the data set
  // off again.
  ValueRestorer keep(selecting_, true);
  Variant id;
  GetNodeID(id, dataSet, true);
  LocateNode(id);
}

// ---- Start-up ---------------------------------------------------------------------

namespace {

// Form text and scripts name the tree and its list view.
void InitializeQelDBTreeView() {
  RegisterClasses({TDBTreeView::StaticClass(), TDBTreeListView::StaticClass()});
  RegisterScriptClasses({TDBTreeView::StaticClass(), TDBTreeListView::StaticClass()});
}

// The constant serves for its initializer, which registers the unit while the program starts.
[[maybe_unused]] const bool qelDBTreeViewRegistered =
    RegisterUnit({UnitRank::qeltextstyles + 40, "qeldbtreeview", &InitializeQelDBTreeView, nullptr});

}  // namespace

}  // namespace qel
