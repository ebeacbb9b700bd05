/*
 * Implements a tree control whose hierarchy of nodes is shown as a flat list of equally high rows.
 * Nodes hang in child vectors below a root list, and Attach and Detach keep those links and the
 * total count in step. Structural changes end in NodesChanged, which drops the cached row list
 * and, outside an update block, refits the scrolling and repaints; painting, hit testing and key
 * handling work from that list through VisibleNodes. Expansion and selection call event handlers
 * that may destroy nodes or the tree itself, which is why IsLiveObject is asked after many of
 * these calls.
 */
#include "platform/ui/comctrls.h"

#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_p.h"
#include "platform/ui/published_p.h"

namespace qel {

using detail::ListIndexError;
using detail::AssignImages;

// ---- TTreeNode -------------------------------------------------------------------------------------------

QEL_RTTI(TTreeNode) {}

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

// Takes the node out of the tree from the bottom up, so by the time a node leaves its own children
// are gone and Detach lowers the count by one for it. A node without an owner has no tree or root
// list to tell and stops after its children.
void TTreeNode::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  // The children go first, each while this node is still whole, so the
  // tree (and a descendant's node class) hears of every node that leaves.
  while (!children_.empty()) {
    // The size is compared afterwards because a child with an owner removes itself through Detach;
    // popping without the check would drop a second, still living sibling from the list.
    std::size_t before = children_.size();
    delete children_.back();
    // A child that could not take itself out of the list (no owner) is
    // taken out here.
    if (children_.size() == before) children_.pop_back();
  }
  if (!owner_) return;
  TCustomTreeView* tree = owner_->Owner();
  // The tree hears while the node is still in place (its parent and level
  // known), then the node leaves.
  if (tree) tree->NodeRemoved(this);
  if (tree) tree->Delete(this);
  owner_->Detach(this);
}

TTreeNode::~TTreeNode() = default;

// Null for a node without an owner, and also when the owning TTreeNodes has no tree, so callers
// test the result before using it.
TCustomTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->Owner() : nullptr; }

void TTreeNode::Changed() {
  if (TCustomTreeView* tree = TreeView()) tree->Invalidate();
}

void TTreeNode::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  Changed();
}

void TTreeNode::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed();
}

void TTreeNode::SetSelectedIndex(Integer value) {
  if (value == selectedIndex_) return;
  selectedIndex_ = value;
  Changed();
}

void TTreeNode::SetStateIndex(Integer value) {
  if (value == stateIndex_) return;
  stateIndex_ = value;
  Changed();
}

// An open node for which HasChildren() becomes false is closed here directly, without the
// collapsing events, so that it does not stay marked as open. The row list is rebuilt because this
// can change which rows show.
void TTreeNode::SetHasChildren(bool value) {
  if (value == hasChildren_) return;
  hasChildren_ = value;
  if (!HasChildren() && expanded_) expanded_ = false;
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

void TTreeNode::SetExpanded(bool value) {
  if (value) Expand(false);
  else Collapse(false);
}

// Opens the node if the tree's OnExpanding handler agrees, then reports it through OnExpanded.
// With recurse the children are visited even when this node was already open or its own expansion
// was refused.
void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* tree = TreeView();
  // HasChildren() is asked twice on purpose: the handler behind CanExpand may add or delete
  // children, or destroy this node, before the flag is set.
  if (!expanded_ && HasChildren() && (!tree || tree->CanExpand(this)) && IsLiveObject(this) && HasChildren()) {
    expanded_ = true;
    if (tree) {
      tree->NodesChanged();
      tree->Expand(this);
    }
  }
  if (!recurse || !IsLiveObject(this)) return;
  // A copy is walked, since handlers called on the way may change children_ and invalidate its
  // iterators; children destroyed meanwhile are skipped.
  std::vector<TTreeNode*> children = children_;
  for (TTreeNode* child : children)
    if (IsLiveObject(child)) child->Expand(true);
}

// With recurse the descendants close before the node itself, and they do so even if this node is
// already closed, so reopening it later shows closed branches below, except where a handler
// refused.
void TTreeNode::Collapse(bool recurse) {
  if (recurse) {
    std::vector<TTreeNode*> children = children_;
    for (TTreeNode* child : children)
      if (IsLiveObject(child)) child->Collapse(true);
  }
  if (!expanded_) return;
  TCustomTreeView* tree = TreeView();
  if (tree && !tree->CanCollapse(this)) return;
  // Cleared before NodesChanged and the selection move, since both depend on which rows are
  // visible.
  expanded_ = false;
  if (!tree) return;
  tree->NodesChanged();
  // A selection hidden inside the collapsed branch moves up to the node.
  if (tree->Selected() && tree->Selected()->HasAsParent(this)) tree->SetSelected(this);
  if (IsLiveObject(this)) tree->Collapse(this);
}

bool TTreeNode::Selected() const {
  TCustomTreeView* tree = TreeView();
  return tree && tree->Selected() == this;
}

void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  // Clearing applies when this node is the selected one; otherwise SetSelected(false) would wipe
  // the selection of another node.
  if (value) tree->SetSelected(this);
  else if (tree->Selected() == this) tree->SetSelected(nullptr);
}

bool TTreeNode::DropTarget() const {
  TCustomTreeView* tree = TreeView();
  return tree && tree->DropTarget() == this;
}

void TTreeNode::SetDropTarget(bool value) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  if (value) tree->SetDropTarget(this);
  else if (tree->DropTarget() == this) tree->SetDropTarget(nullptr);
}

void TTreeNode::SetCut(bool value) {
  if (value == cut_) return;
  cut_ = value;
  Changed();
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return children_[static_cast<std::size_t>(index)];
}

// Searches the sibling list, so the cost grows with its length. The result is -1 without an owner
// or when the node is not in the list, as after Detach.
int TTreeNode::Index() const {
  if (!owner_) return -1;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

// Position in a walk over the whole tree, parents before children, collapsed branches included.
// With roots A and B, and A1 and A2 under A, the indexes are A 0, A1 1, A2 2, B 3.
// TTreeNodes::Item does the reverse.
int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  for (const TTreeNode* n = owner_ ? owner_->GetFirstNode() : nullptr; n; n = n->GetNext()) {
    if (n == this) return index;
    ++index;
  }
  return -1;
}

// Tells whether all ancestors are open; it says nothing about whether the row is scrolled into the
// window.
bool TTreeNode::IsVisible() const {
  for (const TTreeNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = parent_; p; p = p->parent_) chain.push_back(p);
  // The chain was gathered from the node upwards and is opened from the root downwards, so the
  // outer branch raises its events first. If a handler refuses, the node stays hidden and
  // ScrollIntoView finds no row for it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Expand(false);
  if (TCustomTreeView* tree = TreeView()) tree->ScrollIntoView(this);
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!owner_) return nullptr;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  // The test for i >= 0 matters: an unlisted node has index -1, and -1 + 1 would wrongly pick the
  // first sibling.
  return i >= 0 && i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<std::size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!owner_) return nullptr;
  const std::vector<TTreeNode*>& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  return i > 0 ? siblings[static_cast<std::size_t>(i - 1)] : nullptr;
}

// Next node of the whole tree in parent-first order: the first child, or else the next sibling of
// this node or of its nearest ancestor that has one. Null after the last node.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

// Reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// there is no such sibling. With A1a under A1, the node before A1's next sibling A2 is A1a.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (!prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

// Like GetNext, but steps into children when the node is open. Starting from a node inside a
// closed branch it can return another hidden node, since the ancestors are not checked.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (expanded_ && !children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (prev->expanded_ && !prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

bool TTreeNode::HasAsParent(const TTreeNode* node) const {
  for (const TTreeNode* p = parent_; p; p = p->parent_)
    if (p == node) return true;
  return false;
}

// Moves the node with its whole branch. Impossible targets are ignored silently: the node itself,
// a node inside its own branch, which would cut the branch off in a loop, or no destination for a
// mode that needs one. NodeRemoved is not called, so a selection inside the branch survives the
// move.
void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  if (!owner_ || destination == this) return;
  if (destination && destination->HasAsParent(this)) return;  // into its own branch
  if (!destination && mode != naAdd && mode != naAddFirst) return;
  owner_->Detach(this);
  owner_->Attach(this, destination, mode);
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

void TTreeNode::Delete() {
  if (owner_) owner_->Delete(this);
  else delete this;
}

// Deletes from the last child to the first over a copy, inside an update block so that scrolling
// and repainting wait until the end. The catch branch closes the block before passing the
// exception on; otherwise the tree would stay frozen.
void TTreeNode::DeleteChildren() {
  if (owner_) owner_->BeginUpdate();
  try {
    std::vector<TTreeNode*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (IsLiveObject(*it)) delete *it;
  } catch (...) {
    if (owner_) owner_->EndUpdate();
    throw;
  }
  // Also resets the explicit flag, so the node does not go on claiming children that were just
  // deleted.
  hasChildren_ = false;
  expanded_ = false;
  if (owner_) owner_->EndUpdate();
  if (TCustomTreeView* tree = TreeView()) tree->NodesChanged();
}

// Rectangle of the row relative to the first one shown: with topRow_ 2 and a height of 20, row 5
// spans 60 to 80. It can lie outside the window, and is empty when the node is hidden or has no
// tree.
TRect TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView* tree = TreeView();
  if (!tree) return {};
  Integer row = tree->RowOf(this);
  if (row < 0) return {};
  Integer h = tree->ItemHeight();
  Integer top = (row - tree->topRow_) * h;
  TRect r = Rect(0, top, tree->ClientWidth(), top + h);
  if (textOnly) {
    // Must follow the offsets in DrawNode: a state image takes room when the node has one, a
    // normal image takes room whenever the list is set. DrawNode also shortens long texts to the
    // row, which this rectangle does not.
    r.Left = tree->NodeLeft(this);
    if (tree->StateImages() && stateIndex_ >= 0) r.Left += tree->StateImages()->Width() + 2;
    if (tree->Images()) r.Left += tree->Images()->Width() + 2;
    r.Right = r.Left + tree->Canvas()->TextWidth(text_) + 4;
  }
  return r;
}

// Copies the node's own values, data_ as a bare pointer. Children, position and the open state
// stay as they are; TTreeNodes::Assign copies the hierarchy. The fields are set directly, so there
// is one repaint at the end and not one per setter.
void TTreeNode::Assign(TPersistent* source) {
  auto* node = dynamic_cast<TTreeNode*>(source);
  if (!node) {
    TPersistent::Assign(source);
    return;
  }
  text_ = node->text_;
  data_ = node->data_;
  imageIndex_ = node->imageIndex_;
  selectedIndex_ = node->selectedIndex_;
  stateIndex_ = node->stateIndex_;
  overlayIndex_ = node->overlayIndex_;
  hasChildren_ = node->hasChildren_;
  cut_ = node->cut_;
  Changed();
}

// ---- TTreeNodes -------------------------------------------------------------------------------------------

QEL_RTTI(TTreeNodes) {}

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

// Walks from the first node in GetNext order, so a loop over all indexes takes quadratic time;
// following GetNext itself is cheaper.
TTreeNode* TTreeNodes::Item(int index) const {
  if (index < 0 || index >= count_) ListIndexError(index);
  TTreeNode* n = GetFirstNode();
  for (int i = 0; i < index && n; ++i) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::Roots(int index) const {
  if (index < 0 || index >= RootCount()) ListIndexError(index);
  return roots_[static_cast<std::size_t>(index)];
}

namespace {
// Counts the node and everything below it, because Attach and Detach move whole branches and
// count_ covers the nodes of every level.
int SubtreeSize(const TTreeNode* node) {
  int n = 1;
  for (int i = 0; i < node->Count(); ++i) n += SubtreeSize(node->Item(i));
  return n;
}
}  // namespace

// Unlinks a node and its branch without destroying them. The linked_ flag makes a second call do
// nothing, so count_ is not lowered twice. A parent that loses its last child is closed, without
// events.
void TTreeNodes::Detach(TTreeNode* node) {
  if (!node->linked_) return;
  std::vector<TTreeNode*>& siblings = SiblingsOf(node->parent_);
  auto it = std::find(siblings.begin(), siblings.end(), node);
  if (it != siblings.end()) siblings.erase(it);
  count_ -= SubtreeSize(node);
  node->linked_ = false;
  TTreeNode* parent = node->parent_;
  node->parent_ = nullptr;
  if (parent && parent->children_.empty() && parent->expanded_) parent->expanded_ = false;
  if (owner_) owner_->NodesChanged();
}

// Links a node that is currently detached. For naAdd and naAddFirst the relative merely names the
// level, for the child modes it is the parent, and for the insert modes it is the neighbour.
void TTreeNodes::Attach(TTreeNode* node, TTreeNode* relative, TNodeAttachMode mode) {
  TTreeNode* parent = nullptr;
  std::size_t position = 0;
  switch (mode) {
    case naAdd:
    case naAddFirst: {
      parent = relative ? relative->parent_ : nullptr;
      position = mode == naAdd ? SiblingsOf(parent).size() : 0;
      break;
    }
    case naAddChild:
    case naAddChildFirst:
      parent = relative;
      position = mode == naAddChild ? SiblingsOf(parent).size() : 0;
      break;
    case naInsert:
    case naInsertBehind: {
      parent = relative ? relative->parent_ : nullptr;
      std::vector<TTreeNode*>& siblings = SiblingsOf(parent);
      auto it = std::find(siblings.begin(), siblings.end(), relative);
      // With siblings A, B, C and relative B, naInsert gives position 1 (before B) and
      // naInsertBehind 2 (after it). A relative that is not found puts the node at the end.
      position = it == siblings.end() ? siblings.size() : static_cast<std::size_t>(it - siblings.begin());
      if (mode == naInsertBehind && it != siblings.end()) ++position;
      break;
    }
  }
  std::vector<TTreeNode*>& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(position, siblings.size())), node);
  node->parent_ = parent;
  node->linked_ = true;
  count_ += SubtreeSize(node);
  if (owner_) owner_->NodesChanged();
}

// All the adding methods end here. CreateNode lets a descendant tree choose the node class. Text
// and data are set before Attach, and Added runs after it, so an OnAddition handler sees a filled
// node with its parent and level known.
TTreeNode* TTreeNodes::AddNode(TTreeNode* relative, const std::string& text, void* data, TNodeAttachMode mode) {
  TTreeNode* node = owner_ ? owner_->CreateNode() : Create<TTreeNode>(this);
  node->text_ = text;
  node->data_ = data;
  Attach(node, relative, mode);
  if (owner_) owner_->Added(node);
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) { return AddNode(sibling, text, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  return AddNode(sibling, text, data, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, naAddFirst);
}
// Without a parent the node becomes the last root; AddChildFirst makes it the first root in the
// same case.
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return AddNode(parent, text, nullptr, parent ? naAddChild : naAdd);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  return AddNode(parent, text, data, parent ? naAddChild : naAdd);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::string& text) {
  return AddNode(parent, text, nullptr, parent ? naAddChildFirst : naAddFirst);
}
// Places the node before the sibling, or after it in InsertBehind; without a sibling both append
// to the roots.
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, sibling ? naInsert : naAdd);
}
TTreeNode* TTreeNodes::InsertBehind(TTreeNode* sibling, const std::string& text) {
  return AddNode(sibling, text, nullptr, sibling ? naInsertBehind : naAdd);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (node && IsLiveObject(node)) delete node;
}

// The loop ends because each deleted root takes itself out of roots_ through Detach. clearing_ is
// raised on the tree meanwhile and lowered on both ways out. An empty tree returns early and
// causes no refresh.
void TTreeNodes::Clear() {
  if (roots_.empty()) return;
  BeginUpdate();
  if (owner_) owner_->clearing_ = true;
  try {
    while (!roots_.empty()) delete roots_.back();
  } catch (...) {
    if (owner_) owner_->clearing_ = false;
    EndUpdate();
    throw;
  }
  if (owner_) owner_->clearing_ = false;
  EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++updateCount_; }

// Blocks nest: only the call that brings the counter back to 0 refreshes the tree. A surplus
// EndUpdate leaves the counter at 0.
void TTreeNodes::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_) owner_->NodesChanged();
}

void TTreeNodes::Assign(TPersistent* source) {
  auto* nodes = dynamic_cast<TTreeNodes*>(source);
  if (!nodes) {
    TPersistent::Assign(source);
    return;
  }
  BeginUpdate();
  Clear();
  // Recreates the source branch by branch, parents first, since a child needs its new parent to
  // attach to. AddNode passes no data, so OnAddition sees a null pointer there; node->Assign then
  // brings the data and the image indexes.
  std::function<void(const TTreeNode*, TTreeNode*)> copy = [&](const TTreeNode* from, TTreeNode* parent) {
    TTreeNode* node = AddNode(parent, from->Text(), nullptr, parent ? naAddChild : naAdd);
    node->Assign(const_cast<TTreeNode*>(from));
    for (int i = 0; i < from->Count(); ++i) copy(from->Item(i), node);
  };
  for (TTreeNode* root : nodes->roots_) copy(root, nullptr);
  EndUpdate();
}

// ---- TCustomTreeView --------------------------------------------------------------------------------------

QEL_RTTI(TCustomTreeView) {}

namespace {
// Used both as the initial value of options_ and as the declared default of the Options property,
// so the two stay equal.
const TTreeViewOptions kDefaultTreeOptions = {tvoAutoItemHeight, tvoHideSelection, tvoKeepCollapsedNodes,
                                              tvoShowButtons,    tvoShowLines,     tvoShowRoot,
                                              tvoToolTips,       tvoThemedDraw};
// Odd, so that the box has a middle pixel for the strokes: 9 / 2 is 4, which puts the box from cx
// - 4 up to, but not including, cx + 5.
constexpr Integer kButtonSize = 9;
}  // namespace

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TCustomControl(owner),
      items_(nullptr),
      imagesLink_(new TChangeLink),
      options_(kDefaultTreeOptions),
      scroller_(new detail::ViewScroller(this, [this](bool vertical, Integer value) {
        if (!vertical) return;
        topRow_ = value;
        Invalidate();
      })) {
  items_ = new TTreeNodes(this);
  imagesLink_->OnChange = EventOf<&TCustomTreeView::ImagesChanged>(this);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
}

// The nodes normally went in BeforeDestruction. items_ still goes before scroller_, because
// clearing any remaining roots ends in UpdateScrolling, which uses the scroller.
TCustomTreeView::~TCustomTreeView() {
  delete items_;
  delete imagesLink_;
  delete scroller_;
}

void TCustomTreeView::BeforeDestruction() {
  // The nodes go while the tree (and what descendants keep) is whole.
  items_->Clear();
  TCustomControl::BeforeDestruction();
}

TTreeNode* TCustomTreeView::CreateNode() { return Create<TTreeNode>(items_); }
TTreeNodes* TCustomTreeView::CreateNodes() { return new TTreeNodes(this); }

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  // Starts as true, so without a handler the action is allowed; the other two Can methods work
  // alike.
  bool allow = true;
  OnExpanding(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) { OnExpanded(this, node); }
void TCustomTreeView::Collapse(TTreeNode* node) { OnCollapsed(this, node); }

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) { OnChange(this, node); }
void TCustomTreeView::Added(TTreeNode* node) { OnAddition(this, node); }
void TCustomTreeView::Delete(TTreeNode* node) { OnDeletion(this, node); }

// Asks OnChanging first, then sets the selection, opens the ancestors, scrolls to the node and
// reports OnChange. Null clears the selection and passes through the same events. The handler may
// destroy the tree or the node, so both are checked before anything is stored.
void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node == selected_) return;
  if (!CanChange(node) || !IsLiveObject(this)) return;
  if (node && !IsLiveObject(node)) return;
  selected_ = node;
  if (node) node->MakeVisible();
  Invalidate();
  Change(node);
}

void TCustomTreeView::SetDropTarget(TTreeNode* node) {
  if (node == dropTarget_) return;
  dropTarget_ = node;
  Invalidate();
}

void TCustomTreeView::NodeRemoved(TTreeNode* node) {
  // A node leaving takes the selection and the drop mark with it; the
  // selection is not given to another node (no change events while nodes go).
  if (selected_ && (selected_ == node || selected_->HasAsParent(node))) selected_ = nullptr;
  if (dropTarget_ && (dropTarget_ == node || dropTarget_->HasAsParent(node))) dropTarget_ = nullptr;
}

void TCustomTreeView::NodesChanged() {
  // Dropped even inside an update block, so that RowOf and the others see the current rows; only
  // scrolling and painting wait.
  visibleValid_ = false;
  if (items_ && items_->updateCount_ > 0) return;
  UpdateScrolling();
  Invalidate();
}

// Flattens the open branches into rows, parents first, and keeps the result until NodesChanged
// drops it. With A open over A1 and A2, and B closed, the rows are A, A1, A2, B. Callers get a
// reference to the cache itself, whose contents change at the next rebuild.
const std::vector<TTreeNode*>& TCustomTreeView::VisibleNodes() const {
  if (visibleValid_) return visible_;
  visible_.clear();
  std::function<void(const std::vector<TTreeNode*>&)> add = [&](const std::vector<TTreeNode*>& nodes) {
    for (TTreeNode* n : nodes) {
      visible_.push_back(n);
      if (n->expanded_) add(n->children_);
    }
  };
  if (items_) add(items_->roots_);
  visibleValid_ = true;
  return visible_;
}

Integer TCustomTreeView::RowOf(const TTreeNode* node) const {
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

// A height set by hand wins; otherwise the tallest need decides. Text of 16 gives 20 and images of
// 24 give 26, so rows are 26 high. The floor is 13, room for the button. The result is positive in
// both cases, which the divisions by it rely on.
Integer TCustomTreeView::ItemHeight() const {
  if (itemHeight_ > 0) return itemHeight_;
  Integer h = Canvas()->TextHeight("Wg") + 4;
  if (images_) h = std::max<Integer>(h, images_->Height() + 2);
  if (stateImages_) h = std::max<Integer>(h, stateImages_->Height() + 2);
  return std::max<Integer>(h, kButtonSize + 4);
}

Integer TCustomTreeView::DefaultItemHeight() const { return ItemHeight(); }

void TCustomTreeView::SetDefaultItemHeight(Integer value) {
  // Zero or a negative value returns to the automatic height, and the getter then reports the
  // computed one.
  itemHeight_ = std::max<Integer>(value, 0);
  NodesChanged();
}

// Left edge of the node's images and text. With an indent of 15 and ShowRoot on, a root starts at
// 17 and its child at 32; without ShowRoot a root starts at 2.
Integer TCustomTreeView::NodeLeft(const TTreeNode* node) const {
  Integer level = node->Level() + (ShowRoot() ? 1 : 0);
  return level * indent_ + 2;
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer x, Integer y) const {
  // Negative values are refused up front, as integer division would round a small negative y to 0
  // and hit the top row.
  if (x < 0 || y < 0 || x >= ClientWidth()) return nullptr;
  // With topRow_ 3 and rows 20 high, y 45 gives 3 + 2, row 5. The whole width of the row counts,
  // not just the text.
  Integer row = topRow_ + y / ItemHeight();
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  return row < static_cast<Integer>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

TTreeNode* TCustomTreeView::TopItem() const {
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  return topRow_ < static_cast<Integer>(rows.size()) ? rows[static_cast<std::size_t>(topRow_)] : nullptr;
}

// Near the end of the list the node may not reach the top, since UpdateScrolling keeps the last
// page filled.
void TCustomTreeView::SetTopItem(TTreeNode* node) {
  if (!node) return;
  node->MakeVisible();
  Integer row = RowOf(node);
  if (row < 0) return;
  topRow_ = row;
  UpdateScrolling();
  Invalidate();
}

void TCustomTreeView::ScrollIntoView(TTreeNode* node) {
  Integer row = RowOf(node);
  if (row < 0) return;
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight(), 1);
  // Moves no further than needed. With a page of 5 and topRow_ 0, row 7 gives 7 - 5 + 1 = 3, so
  // rows 3 to 7 show; a row already on the page leaves topRow_ alone.
  if (row < topRow_) topRow_ = row;
  else if (row >= topRow_ + page) topRow_ = row - page + 1;
  UpdateScrolling();
  Invalidate();
}

void TCustomTreeView::FullExpand() {
  items_->BeginUpdate();
  for (TTreeNode* root : std::vector<TTreeNode*>(items_->roots_)) root->Expand(true);
  items_->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  items_->BeginUpdate();
  for (TTreeNode* root : std::vector<TTreeNode*>(items_->roots_)) root->Collapse(true);
  items_->EndUpdate();
}

void TCustomTreeView::SetImages(TCustomImageList* images) {
  AssignImages(this, images_, images, imagesLink_);
  // Image sizes enter ItemHeight, so a new list needs the scrolling worked out again and not just
  // a repaint.
  NodesChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* images) {
  AssignImages(this, stateImages_, images, nullptr);
  NodesChanged();
}

void TCustomTreeView::ImagesChanged(TObject*) { Invalidate(); }

// Forgets an image list that is being removed, so painting does not reach for it afterwards.
void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  if (component == stateImages_) stateImages_ = nullptr;
}

void TCustomTreeView::SetOptions(TTreeViewOptions value) {
  if (value == options_) return;
  options_ = value;
  NodesChanged();
}

void TCustomTreeView::SetOption(TTreeViewOption option, bool value) {
  TTreeViewOptions options = options_;
  if (value) options.Include(option);
  else options.Exclude(option);
  SetOptions(options);
}

void TCustomTreeView::SetIndent(Integer value) {
  value = std::max<Integer>(value, 0);
  if (value == indent_) return;
  indent_ = value;
  Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  scroller_->border = value == TBorderStyle::bsSingle;
  UpdateScrolling();
}

// Sorts the whole tree once, when the type changes to something other than stNone; going back to
// stNone keeps the present order.
void TCustomTreeView::SetSortType(TSortType value) {
  if (value == sortType_) return;
  sortType_ = value;
  if (value != stNone) AlphaSort(true);
}

// Reorders the siblings in place; parent links are untouched. A negative result from OnCompare, or
// from the text comparison without a handler, puts the first node ahead. Nodes that compare equal
// keep their order, as the sort is stable.
void TCustomTreeView::SortLevel(std::vector<TTreeNode*>& nodes, bool recurse) {
  std::stable_sort(nodes.begin(), nodes.end(), [this](TTreeNode* a, TTreeNode* b) {
    Integer result = 0;
    if (OnCompare) OnCompare(this, a, b, result);
    else result = AnsiCompareText(a->Text(), b->Text());
    return result < 0;
  });
  if (!recurse) return;
  for (TTreeNode* n : nodes) SortLevel(n->children_, true);
}

void TCustomTreeView::AlphaSort(bool recurse) {
  SortLevel(items_->roots_, recurse);
  NodesChanged();
}

TRect TCustomTreeView::ClientRect() const { return scroller_->Client(); }

void TCustomTreeView::UpdateScrolling() {
  // The tree has no horizontal bar, so the vertical one leaves the height
  // (and the page) as it is.
  Integer rows = static_cast<Integer>(VisibleNodes().size());
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight(), 1);
  scroller_->vert.shown = rows > page;
  // Brings topRow_ back into range, which callers such as DoMouseWheel count on. With 30 rows and
  // a page of 10 the limit is 20, so 25 becomes 20. The inner max keeps the limit from going below
  // 0 when everything fits.
  topRow_ = std::clamp<Integer>(topRow_, 0, std::max<Integer>(rows - page, 0));
  scroller_->vert.max = std::max<Integer>(rows - page, 0);
  scroller_->vert.page = page;
  scroller_->vert.value = topRow_;
  scroller_->Apply();
}

// ---- Painting

bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  // Handlers are asked at the stage before painting; for another stage the answer is the default,
  // true.
  if (stage == cdPrePaint) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint) OnCustomDrawItem(this, node, state, defaultDraw);
  return defaultDraw;
}

void TCustomTreeView::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  if (!CustomDraw(client, cdPrePaint)) return;
  TRect clip = canvas->ClipRect();
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  Integer h = ItemHeight();
  bool focused = Focused();
  for (Integer row = topRow_; row < static_cast<Integer>(rows.size()); ++row) {
    Integer top = (row - topRow_) * h;
    // Rows run downwards, so the first one below the clip or the window ends the loop, while rows
    // above the clip are just skipped.
    if (top >= clip.Bottom || top >= client.Height()) break;
    if (top + h <= clip.Top) continue;
    TTreeNode* node = rows[static_cast<std::size_t>(row)];
    TCustomDrawState state;
    bool selected = node == selected_;
    if (selected) state.Include(cdsSelected);
    if (selected && focused) state.Include(cdsFocused);
    // Without focus the selected row stays highlighted only if HideSelection is off. A drop target
    // is highlighted regardless of focus.
    bool marked = (selected && (focused || !HideSelection())) || node == dropTarget_;
    // Set afresh for each row, because the handler and DrawNode leave their own colours behind. It
    // happens before CustomDrawItem, so colours that the handler changes carry over into the
    // default drawing.
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetColor(clGray);
    if (marked) {
      canvas->Brush()->SetColor(clHighlight);
      canvas->Font()->SetColor(clHighlightText);
    } else {
      canvas->Brush()->SetColor(Color());
    }
    TRect rowRect = Rect(0, top, client.Width(), top + h);
    if (!CustomDrawItem(node, state, cdPrePaint)) continue;
    if (!IsLiveObject(this)) return;
    DrawNode(node, rowRect, state);
  }
}

void TCustomTreeView::DrawNode(TTreeNode* node, const TRect& row, TCustomDrawState) {
  TCanvas* canvas = Canvas();
  // Remembered because the button box below repaints the brush in the control's colour; the text
  // background needs the row's own colour back.
  TColor textBrush = canvas->Brush()->Color();
  Integer x = NodeLeft(node);
  Integer mid = (row.Top + row.Bottom) / 2;
  bool button = ShowButtons() && node->HasChildren() && (node->Parent() || ShowRoot());
  if (RowSelect()) canvas->FillRect(row);
  // Lines: down from the parent, across to the node, on to the next sibling.
  if (ShowLines()) {
    canvas->Pen()->SetColor(clGray);
    canvas->Pen()->SetStyle(psDot);
    // Middle of the column to the left of the node. For a root at x 17 with an indent of 15 this
    // is 17 - 7 - 2 = 8, and the button is centred on the same spot.
    Integer cx = x - indent_ / 2 - 2;
    if (node->Parent() || ShowRoot()) {
      canvas->MoveTo(cx, mid);
      canvas->LineTo(x - 1, mid);
      // The line starts at the top of the row except for the first root, which has nothing above
      // to connect to, and stops at the middle for a last sibling.
      canvas->MoveTo(cx, (node->Parent() || node->GetPrevSibling()) ? row.Top : mid);
      canvas->LineTo(cx, node->GetNextSibling() ? row.Bottom : mid + 1);
    }
    Integer ax = cx - indent_;
    // Goes up the ancestors, one indent to the left each time, and carries a line through this row
    // where an ancestor has a later sibling further down.
    for (TTreeNode* p = node->Parent(); p && (p->Parent() || ShowRoot()); p = p->Parent(), ax -= indent_) {
      if (p->GetNextSibling()) {
        canvas->MoveTo(ax, row.Top);
        canvas->LineTo(ax, row.Bottom);
      }
    }
    canvas->Pen()->SetStyle(psSolid);
  }
  if (button) {
    Integer cx = x - indent_ / 2 - 2;
    TRect box = Bounds(cx - kButtonSize / 2, mid - kButtonSize / 2, kButtonSize, kButtonSize);
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(clGray);
    canvas->Rectangle(box);
    canvas->Pen()->SetColor(clBlack);
    canvas->MoveTo(box.Left + 2, mid);
    canvas->LineTo(box.Right - 2, mid);
    // The horizontal stroke alone reads as a minus; a closed node gets the vertical one as well,
    // making a plus.
    if (!node->Expanded()) {
      canvas->MoveTo(cx, box.Top + 2);
      canvas->LineTo(cx, box.Bottom - 2);
    }
  }
  if (stateImages_ && node->StateIndex() >= 0) {
    stateImages_->Draw(canvas, x, mid - stateImages_->Height() / 2, node->StateIndex(), Enabled());
    x += stateImages_->Width() + 2;
  }
  if (images_) {
    // The selected index replaces the normal one for the selected node, if it is not negative.
    // With a negative index nothing is drawn, but the room is still taken, so texts of one level
    // line up.
    Integer index = node == selected_ && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    if (index >= 0) images_->Draw(canvas, x, mid - images_->Height() / 2, index, Enabled() && !node->Cut());
    x += images_->Width() + 2;
  }
  canvas->Brush()->SetColor(textBrush);
  // A text wider than the row's room ends in "..." at the right edge.
  Integer textWidth = std::min<Integer>(canvas->TextWidth(node->Text()), row.Right - x - 4);
  // With x 50 and a right edge of 120, a text 100 wide is held to 120 - 50 - 4 = 66, and the box
  // ends at 120. With no room left the width is taken as 0 and a box 4 wide remains.
  TRect text = Rect(x, row.Top, x + std::max<Integer>(textWidth, 0) + 4, row.Bottom);
  canvas->FillRect(text);
  canvas->Brush()->SetStyle(bsClear);
  TTextStyle style;
  style.Layout = tlTop;
  style.SingleLine = true;
  style.Clipping = true;
  style.EndEllipsis = true;
  Integer top = mid - canvas->TextHeight("Wg") / 2;
  canvas->TextRect(Rect(x + 2, top, row.Right - 2, top + canvas->TextHeight("Wg")), x + 2, top, node->Text(), style);
  canvas->Brush()->SetStyle(bsSolid);
  if (node == selected_ && Focused()) canvas->DrawFocusRect(text);
}

// ---- Input

void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!Focused() && CanFocus() && Showing()) SetFocus();
  TTreeNode* node = GetNodeAt(x, y);
  // The press that makes a double click does nothing to the node here, so that DblClick alone
  // toggles it and the two do not cancel each other.
  if (node && !shift.Contains(ssDouble)) {
    Integer left = NodeLeft(node);
    // The whole column left of the node counts as the button, not just its box: for a root at 17
    // with an indent of 15 that is x 0 to 16. Toggling there leaves the selection to Collapse.
    bool onButton = ShowButtons() && node->HasChildren() && x < left && x >= left - indent_ - 2 &&
                    (node->Parent() || ShowRoot());
    if (button == mbLeft && onButton) {
      node->SetExpanded(!node->Expanded());
    } else if (button == mbLeft || (button == mbRight && RightClickSelect())) {
      SetSelected(node);
      if (button == mbLeft && AutoExpand() && IsLiveObject(node)) node->Expand(false);
    }
  }
  // The handlers above may have destroyed the tree, and then the inherited part must not run.
  if (IsLiveObject(this)) TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTreeView::DblClick() {
  TCustomControl::DblClick();
  if (!IsLiveObject(this) || options_.Contains(tvoNoDoubleClickExpand) || !selected_) return;
  selected_->SetExpanded(!selected_->Expanded());
}

bool TCustomTreeView::DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // One wheel notch is 120 units and moves three rows: -240 gives 2 * 3 = 6 rows down. Smaller
  // movements still count as one notch. The sum may leave the range, and UpdateScrolling clamps
  // it.
  Integer rows = std::max<Integer>(1, std::abs(wheelDelta) / 120) * 3;
  topRow_ += wheelDelta < 0 ? rows : -rows;
  UpdateScrolling();
  Invalidate();
  return true;
}

void TCustomTreeView::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The inherited call comes first, so a key it has set to 0 is taken as handled and does not move
  // the selection as well.
  if (key == 0 || !IsLiveObject(this)) return;
  const std::vector<TTreeNode*>& rows = VisibleNodes();
  if (rows.empty()) return;
  // One row less than fits, so a row of the old page stays in view after paging.
  Integer page = std::max<Integer>(ClientHeight() / ItemHeight() - 1, 1);
  // -1 stands for no selected row; Down then goes to row 0 through row + 1, and Up has its own
  // case for it.
  Integer row = selected_ ? RowOf(selected_) : -1;
  auto select = [&](Integer r) {
    r = std::clamp<Integer>(r, 0, static_cast<Integer>(rows.size()) - 1);
    SetSelected(rows[static_cast<std::size_t>(r)]);
  };
  switch (key) {
    case VK_UP: select(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: select(row + 1); break;
    case VK_PRIOR: select(row - page); break;
    case VK_NEXT: select(row + page); break;
    case VK_HOME: select(0); break;
    case VK_END: select(static_cast<Integer>(rows.size()) - 1); break;
    // Closes an open node first; on a node that is already closed it moves to the parent. Right
    // mirrors this by opening first and then going to the first child.
    case VK_LEFT:
      if (!selected_) return;
      if (selected_->Expanded()) selected_->Collapse(false);
      else if (selected_->Parent()) SetSelected(selected_->Parent());
      break;
    case VK_RIGHT:
      if (!selected_) return;
      if (!selected_->Expanded() && selected_->HasChildren()) selected_->Expand(false);
      else if (selected_->GetFirstChild()) SetSelected(selected_->GetFirstChild());
      break;
    case VK_ADD:
      if (selected_) selected_->Expand(false);
      break;
    case VK_SUBTRACT:
      if (selected_) selected_->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (selected_) selected_->Expand(true);
      break;
    default:
      return;
  }
  // Marks the key as used. Keys not listed return earlier and keep their value.
  key = 0;
}

void TCustomTreeView::DoEnter() {
  TCustomControl::DoEnter();
  // The highlight and the focus frame depend on Focused(), so both gaining and losing the focus
  // need a repaint.
  Invalidate();
}

void TCustomTreeView::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TCustomTreeView::Resize() {
  TCustomControl::Resize();
  // A new height changes how many rows fit, and with it the bar's range and the highest allowed
  // topRow_.
  UpdateScrolling();
}

detail::QtPeer* TCustomTreeView::CreatePeer() { return scroller_->CreatePeer(); }

void TCustomTreeView::InitializePeer() {
  TCustomControl::InitializePeer();
  UpdateScrolling();
}

void TCustomTreeView::UpdatePeerGeometry() {
  TCustomControl::UpdatePeerGeometry();
  scroller_->Apply();
}


QEL_RTTI(TTreeView) {
  published::CommonWinControl(c, true);
  c.Property("AutoExpand", &TTreeView::AutoExpand, &TTreeView::SetAutoExpand).Default(false);
  c.Property("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::BorderWidth(c);
  published::Color(c, clWindow);
  c.Property("DefaultItemHeight", &TTreeView::DefaultItemHeight, &TTreeView::SetDefaultItemHeight).Stored(false);
  published::Font(c);
  c.Property("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection).Stored(false);
  c.Property("HotTrack", &TTreeView::HotTrack, &TTreeView::SetHotTrack).Stored(false);
  c.Property("Images", &TTreeView::Images, &TTreeView::SetImages);
  c.Property("Indent", &TTreeView::Indent, &TTreeView::SetIndent).Default(15);
  c.Property("Items", &TTreeView::Items, &TTreeView::SetItems).Stored(false);
  c.Property("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Stored(false);
  c.Property("RightClickSelect", &TTreeView::RightClickSelect, &TTreeView::SetRightClickSelect).Stored(false);
  c.Property("RowSelect", &TTreeView::RowSelect, &TTreeView::SetRowSelect).Stored(false);
  c.Property("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons).Stored(false);
  c.Property("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines).Stored(false);
  c.Property("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot).Stored(false);
  c.Property("SortType", &TTreeView::SortType, &TTreeView::SetSortType).Default(stNone);
  c.Property("StateImages", &TTreeView::StateImages, &TTreeView::SetStateImages);
  c.Property("ToolTips", &TTreeView::ToolTips, &TTreeView::SetToolTips).Stored(false);
  // Declares the same constant that the constructor assigns; a change to the defaults belongs in
  // kDefaultTreeOptions, not here.
  c.Property("Options", &TTreeView::Options, &TTreeView::SetOptions).Default(kDefaultTreeOptions);
  published::Resize(c);
  c.Property("OnAddition", &TTreeView::OnAddition, &TTreeView::OnAddition);
  c.Property("OnChange", &TTreeView::OnChange, &TTreeView::OnChange);
  c.Property("OnChanging", &TTreeView::OnChanging, &TTreeView::OnChanging);
  c.Property("OnCollapsed", &TTreeView::OnCollapsed, &TTreeView::OnCollapsed);
  c.Property("OnCollapsing", &TTreeView::OnCollapsing, &TTreeView::OnCollapsing);
  c.Property("OnCompare", &TTreeView::OnCompare, &TTreeView::OnCompare);
  c.Property("OnCustomDraw", &TTreeView::OnCustomDraw, &TTreeView::OnCustomDraw);
  c.Property("OnCustomDrawItem", &TTreeView::OnCustomDrawItem, &TTreeView::OnCustomDrawItem);
  c.Property("OnDeletion", &TTreeView::OnDeletion, &TTreeView::OnDeletion);
  c.Property("OnExpanded", &TTreeView::OnExpanded, &TTreeView::OnExpanded);
  c.Property("OnExpanding", &TTreeView::OnExpanding, &TTreeView::OnExpanding);
}

}  // namespace qel
