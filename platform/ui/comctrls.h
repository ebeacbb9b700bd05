// Common controls of the toolkit: the progress bar, page controls and their
// tab sheets, tab controls, tree views, list views, tool bars and status
// bars.
//
// The tree and list views, the tool bar and the status bar draw themselves
// on their canvas, as the library's own versions do, so custom drawing
// (OnCustomDrawItem) works on Canvas with the item's font and brush already
// set, and descendants (the framework's data trees and list views) change
// behaviour by overriding the virtual methods named below. Tabs are the
// toolkit's own tab bar; the pages under them are controls of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/controls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/menus.h"

namespace qel {

namespace detail {
class ViewScroller;  // the scroll bars of tree and list views (comctrls_p.h)
}

QEL_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)

class TProgressBar : public TWinControl {
  QEL_CLASS(TProgressBar, TWinControl)

public:
  explicit TProgressBar(TComponent* owner);

  Integer Min() const noexcept { return min_; }
  void SetMin(Integer value);
  Integer Max() const noexcept { return max_; }
  void SetMax(Integer value);
  // Kept between Min and Max.
  Integer Position() const noexcept { return position_; }
  void SetPosition(Integer value);
  Integer Step() const noexcept { return step_; }
  void SetStep(Integer value) { step_ = value; }
  TProgressBarOrientation Orientation() const noexcept { return orientation_; }
  void SetOrientation(TProgressBarOrientation value);
  bool Smooth() const noexcept { return smooth_; }
  void SetSmooth(bool value) { smooth_ = value; }
  // Position += Step (wrapping to Min past Max, as the library's bar does).
  void StepIt();
  void StepBy(Integer delta);

protected:
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;

private:
  void PushValues();
  Integer min_ = 0;
  Integer max_ = 100;
  Integer position_ = 0;
  Integer step_ = 10;
  TProgressBarOrientation orientation_ = pbHorizontal;
  bool smooth_ = false;
};

// ---- Tabs: TCustomTabControl, TPageControl and TTabSheet, TTabControl --------------------------------

QEL_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
QEL_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
QEL_ENUM(TCTabControlOption, nboShowCloseButtons, nboMultiLine, nboHidePageListPopup, nboKeyboardTabSwitch,
         nboShowAddTabButton, nboDoChangeOnSetIndex)
QEL_SET(TCTabControlOptions, TCTabControlOption)

QEL_EVENT(TTabChangingEvent, void, TObject* Sender, bool& AllowChange);
QEL_EVENT(TTabGetImageEvent, void, TObject* Sender, Integer TabIndex, Integer& ImageIndex);

// A row of tabs above (or beside) a client area. The user's choice of a tab
// asks OnChanging (which may refuse it) and then tells OnChange; the
// program's choice (TabIndex, ActivePage) asks nothing and tells OnChange
// only with nboDoChangeOnSetIndex, as the library does.
class TCustomTabControl : public TWinControl {
  QEL_CLASS(TCustomTabControl, TWinControl)

public:
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;

  TCustomImageList* Images() const noexcept { return images_; }
  void SetImages(TCustomImageList* images);
  TTabPosition TabPosition() const noexcept { return tabPosition_; }
  void SetTabPosition(TTabPosition value);
  TTabStyle Style() const noexcept { return style_; }
  void SetStyle(TTabStyle value);
  TCTabControlOptions Options() const noexcept { return options_; }
  void SetOptions(TCTabControlOptions value);
  // The height of the tab row (0: from the font).
  Integer TabHeight() const noexcept { return tabHeight_; }
  void SetTabHeight(Integer value);
  bool ShowTabs() const noexcept { return showTabs_; }
  void SetShowTabs(bool value);
  // The tab under a client point (counting visible tabs); -1 when none.
  Integer IndexOfTabAt(Integer x, Integer y) const;
  // Where a tab (counting visible tabs) is drawn; empty without a window.
  TRect TabRect(Integer index) const;
  // The extent of the tab row in pixels.
  Integer TabRowExtent() const;

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TNotifyEvent OnCloseTabClicked;  // Sender: the page (the tab control for a tab of TTabControl)
  TTabGetImageEvent OnGetImageIndex;

  void AdjustClientRect(TRect& rect) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // What the tabs show; descendants answer from their pages or texts.
  virtual int TabCount() const = 0;
  virtual std::string TabCaption(int index) const = 0;
  virtual bool TabShown(int index) const { (void)index; return true; }
  virtual Integer TabImageIndex(int index) const;
  // The tab (of all tabs) selected now; -1 when none.
  virtual int CurrentTab() const = 0;
  // Makes a tab current; `byUser` when the user chose it.
  virtual void SelectTab(int index, bool byUser) = 0;
  // OnChanging; false refuses the change.
  virtual bool CanChange();
  // OnChange.
  virtual void Change();
  // The user closed a tab with its close button.
  virtual void TabCloseClicked(int index);

  // The tab row follows the texts, images and selection.
  void UpdateTabs();
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerGeometry() override;
  void UpdatePeerFont() override;
  void Resize() override;

private:
  void LayoutTabBar();
  void TabBarChanged(int index);
  void ImagesChanged(TObject* sender);

  TCustomImageList* images_ = nullptr;
  TChangeLink* imagesLink_;  // owned
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  TCTabControlOptions options_;
  Integer tabHeight_ = 0;
  bool showTabs_ = true;
};

class TPageControl;

// A page of a page control (LCL's TCustomPage, here the tab sheet itself):
// shown while it is the active page. OnShow and OnHide follow that.
class TTabSheet : public TCustomControl {
  QEL_CLASS(TTabSheet, TCustomControl)

public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const noexcept { return pageControl_; }
  // Moves the sheet to (the end of) another page control.
  void SetPageControl(TPageControl* pageControl);
  void SetParent(TWinControl* parent) override;
  // The index among all pages; -1 outside a page control.
  Integer PageIndex() const;
  void SetPageIndex(Integer index);
  // The index among the visible tabs; -1 when the tab is hidden.
  Integer TabIndex() const;
  bool TabVisible() const noexcept { return tabVisible_; }
  void SetTabVisible(bool value);
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer value);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

  void CMTextChanged(TMessage& message);

protected:
  friend class TPageControl;
  virtual void DoShow();
  virtual void DoHide();
  void Paint() override;

private:
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  Integer imageIndex_ = -1;
};

class TPageControl : public TCustomTabControl {
  QEL_CLASS(TPageControl, TCustomTabControl)

public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
  // EListError "List index (%d) out of bounds" outside the pages.
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const noexcept { return activePage_; }
  // The program's choice: OnHide of the page left, OnShow of the new one.
  void SetActivePage(TTabSheet* page);
  Integer ActivePageIndex() const;
  void SetActivePageIndex(Integer index);
  // The active page's index among the visible tabs (-1: none).
  Integer TabIndex() const;
  void SetTabIndex(Integer index);
  // The next (or previous) page after `current`, wrapping around; with
  // checkTabVisible only pages whose tab shows. Nil when there is none.
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  // Moves to the next (previous) page as the user would: OnChanging may
  // refuse, OnChange follows.
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  // A new sheet (owned by the page control's owner) at the end.
  TTabSheet* AddTabSheet();

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void Loaded() override;

protected:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void MovePage(TTabSheet* page, int index);
  void PageChanged(TTabSheet* page);
  // Shows `page` and hides the one before: OnHide of the old sheet, then
  // (with notifyChange) OnChange, then OnShow of the new one.
  void ChangeActivePage(TTabSheet* page, bool notifyChange = false);

  int TabCount() const override { return PageCount(); }
  std::string TabCaption(int index) const override;
  bool TabShown(int index) const override;
  Integer TabImageIndex(int index) const override;
  int CurrentTab() const override { return ActivePageIndex(); }
  void SelectTab(int index, bool byUser) override;
  void TabCloseClicked(int index) override;

private:
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};

// Tabs over one client area (the program switches what it shows).
class TTabControl : public TCustomTabControl {
  QEL_CLASS(TTabControl, TCustomTabControl)

public:
  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;

  TStrings* Tabs() const noexcept { return tabs_; }
  void SetTabs(TStrings* tabs) { tabs_->Assign(tabs); }
  // -1: none.
  Integer TabIndex() const noexcept { return tabIndex_; }
  void SetTabIndex(Integer index);
  bool MultiLine() const noexcept { return Options().Contains(nboMultiLine); }
  void SetMultiLine(bool value);

  void Loaded() override;

protected:
  int TabCount() const override { return tabs_->Count(); }
  std::string TabCaption(int index) const override { return tabs_->Strings(index); }
  int CurrentTab() const override { return tabIndex_; }
  void SelectTab(int index, bool byUser) override;
  void TabCloseClicked(int index) override;

private:
  void TabsChanged(TObject* sender);
  TStringList* tabs_;  // owned
  Integer tabIndex_ = -1;
  Integer pendingIndex_ = -2;
};

// ---- Custom drawing -------------------------------------------------------------------------------------

QEL_ENUM(TCustomDrawStateFlag, cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault,
         cdsHot, cdsMarked, cdsIndeterminate)
QEL_SET(TCustomDrawState, TCustomDrawStateFlag)
QEL_ENUM(TCustomDrawStage, cdPrePaint, cdPostPaint, cdPreErase, cdPostErase)

// ---- Tree views -----------------------------------------------------------------------------------------

class TTreeNode;
class TTreeNodes;
class TCustomTreeView;

QEL_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert, naInsertBehind)
QEL_ENUM(TSortType, stNone, stData, stText, stBoth)
QEL_ENUM(TTreeViewOption, tvoAllowMultiselect, tvoAutoExpand, tvoAutoInsertMark, tvoAutoItemHeight,
         tvoHideSelection, tvoHotTrack, tvoKeepCollapsedNodes, tvoReadOnly, tvoRightClickSelect, tvoRowSelect,
         tvoShowButtons, tvoShowLines, tvoShowRoot, tvoShowSeparators, tvoToolTips, tvoNoDoubleClickExpand,
         tvoThemedDraw)
QEL_SET(TTreeViewOptions, TTreeViewOption)

QEL_EVENT(TTVChangingEvent, void, TObject* Sender, TTreeNode* Node, bool& AllowChange);
QEL_EVENT(TTVChangedEvent, void, TObject* Sender, TTreeNode* Node);
QEL_EVENT(TTVExpandingEvent, void, TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
QEL_EVENT(TTVCollapsingEvent, void, TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
QEL_EVENT(TTVExpandedEvent, void, TObject* Sender, TTreeNode* Node);
QEL_EVENT(TTVCustomDrawItemEvent, void, TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
          bool& DefaultDraw);
QEL_EVENT(TTVCustomDrawEvent, void, TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw);
QEL_EVENT(TTVCompareEvent, void, TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, Integer& Compare);

// A node of a tree view. Nodes are made by the tree's CreateNode (a
// descendant may make its own node class) and freed by the tree.
class TTreeNode : public TPersistent {
  QEL_CLASS(TTreeNode, TPersistent)

public:
  explicit TTreeNode(TTreeNodes* owner);
  // Frees the children; the tree hears of each (OnDeletion).
  ~TTreeNode() override;
  void BeforeDestruction() override;

  TTreeNodes* Owner() const noexcept { return owner_; }
  TCustomTreeView* TreeView() const;
  TTreeNode* Parent() const noexcept { return parent_; }

  const std::string& Text() const noexcept { return text_; }
  void SetText(const std::string& value);
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer value);
  Integer SelectedIndex() const noexcept { return selectedIndex_; }
  void SetSelectedIndex(Integer value);
  Integer StateIndex() const noexcept { return stateIndex_; }
  void SetStateIndex(Integer value);
  Integer OverlayIndex() const noexcept { return overlayIndex_; }
  void SetOverlayIndex(Integer value) { overlayIndex_ = value; }
  // What the program keeps with the node (not owned), as the library's
  // untyped pointer.
  void* Data() const noexcept { return data_; }
  void SetData(void* value) noexcept { data_ = value; }

  // True when the node has children, or was told it has (its children may
  // come when it expands).
  bool HasChildren() const noexcept { return hasChildren_ || !children_.empty(); }
  void SetHasChildren(bool value);
  bool Expanded() const noexcept { return expanded_; }
  void SetExpanded(bool value);
  // CanExpand asks first (it may load the children); a node left without
  // children does not expand.
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }
  bool DropTarget() const;
  void SetDropTarget(bool value);
  bool Cut() const noexcept { return cut_; }
  void SetCut(bool value);

  int Count() const noexcept { return static_cast<int>(children_.size()); }
  // EListError "List index (%d) out of bounds" outside the children.
  TTreeNode* Item(int index) const;
  int Index() const;
  int Level() const;
  // The index of the node in the whole tree, top to bottom.
  int AbsoluteIndex() const;
  bool IsVisible() const;
  // Expands the parents and scrolls the node into view.
  void MakeVisible();
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node top to bottom (children first); nil at the end.
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool HasAsParent(const TTreeNode* node) const;
  // Moves the node (with its children) relative to `destination`.
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);
  void Delete();
  void DeleteChildren();
  // Where the node is drawn (its text only, or the whole row), in client
  // coordinates; empty when it is not shown.
  TRect DisplayRect(bool textOnly) const;
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  void Changed();

  TTreeNodes* owner_;
  TTreeNode* parent_ = nullptr;
  std::vector<TTreeNode*> children_;  // owned
  std::string text_;
  Integer imageIndex_ = -1;
  Integer selectedIndex_ = -1;
  Integer stateIndex_ = -1;
  Integer overlayIndex_ = -1;
  void* data_ = nullptr;
  bool hasChildren_ = false;
  bool expanded_ = false;
  bool cut_ = false;
  bool linked_ = false;  // in its parent's (or the roots') list
};

// The nodes of a tree view.
class TTreeNodes : public TPersistent {
  QEL_CLASS(TTreeNodes, TPersistent)

public:
  explicit TTreeNodes(TCustomTreeView* owner);
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const noexcept { return owner_; }
  // All nodes of the tree.
  int Count() const noexcept { return count_; }
  // The node at an index of the whole tree, top to bottom.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
  // A new node after the last sibling of `sibling` (a root when nil).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  TTreeNode* AddFirst(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
  // Before `sibling`.
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  TTreeNode* InsertBehind(TTreeNode* sibling, const std::string& text);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  int RootCount() const noexcept { return static_cast<int>(roots_.size()); }
  TTreeNode* Roots(int index) const;
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* AddNode(TTreeNode* relative, const std::string& text, void* data, TNodeAttachMode mode);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
  void Attach(TTreeNode* node, TTreeNode* relative, TNodeAttachMode mode);
  void Detach(TTreeNode* node);

  TCustomTreeView* owner_;
  std::vector<TTreeNode*> roots_;  // owned
  int count_ = 0;
  int updateCount_ = 0;
};

class TCustomTreeView : public TCustomControl {
  QEL_CLASS(TCustomTreeView, TCustomControl)

public:
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;
  void BeforeDestruction() override;

  TTreeNodes* Items() const noexcept { return items_; }
  void SetItems(TTreeNodes* items) { items_->Assign(items); }
  // Setting asks CanChange (OnChanging) and tells Change (OnChange).
  TTreeNode* Selected() const noexcept { return selected_; }
  void SetSelected(TTreeNode* node);
  // The node a drag marks as the place to drop on (drawn highlighted).
  TTreeNode* DropTarget() const noexcept { return dropTarget_; }
  void SetDropTarget(TTreeNode* node);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* node);
  // The node on the row under a client point; nil below the last row.
  TTreeNode* GetNodeAt(Integer x, Integer y) const;
  void FullExpand();
  void FullCollapse();

  TCustomImageList* Images() const noexcept { return images_; }
  void SetImages(TCustomImageList* images);
  TCustomImageList* StateImages() const noexcept { return stateImages_; }
  void SetStateImages(TCustomImageList* images);
  TTreeViewOptions Options() const noexcept { return options_; }
  void SetOptions(TTreeViewOptions value);
  bool AutoExpand() const { return options_.Contains(tvoAutoExpand); }
  void SetAutoExpand(bool value) { SetOption(tvoAutoExpand, value); }
  bool HideSelection() const { return options_.Contains(tvoHideSelection); }
  void SetHideSelection(bool value) { SetOption(tvoHideSelection, value); }
  bool HotTrack() const { return options_.Contains(tvoHotTrack); }
  void SetHotTrack(bool value) { SetOption(tvoHotTrack, value); }
  bool ReadOnly() const { return options_.Contains(tvoReadOnly); }
  void SetReadOnly(bool value) { SetOption(tvoReadOnly, value); }
  bool RightClickSelect() const { return options_.Contains(tvoRightClickSelect); }
  void SetRightClickSelect(bool value) { SetOption(tvoRightClickSelect, value); }
  bool RowSelect() const { return options_.Contains(tvoRowSelect); }
  void SetRowSelect(bool value) { SetOption(tvoRowSelect, value); }
  bool ShowButtons() const { return options_.Contains(tvoShowButtons); }
  void SetShowButtons(bool value) { SetOption(tvoShowButtons, value); }
  bool ShowLines() const { return options_.Contains(tvoShowLines); }
  void SetShowLines(bool value) { SetOption(tvoShowLines, value); }
  bool ShowRoot() const { return options_.Contains(tvoShowRoot); }
  void SetShowRoot(bool value) { SetOption(tvoShowRoot, value); }
  bool ToolTips() const { return options_.Contains(tvoToolTips); }
  void SetToolTips(bool value) { SetOption(tvoToolTips, value); }
  Integer Indent() const noexcept { return indent_; }
  void SetIndent(Integer value);
  // The height of a row (0: from the font and the images).
  Integer DefaultItemHeight() const;
  void SetDefaultItemHeight(Integer value);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TSortType SortType() const noexcept { return sortType_; }
  void SetSortType(TSortType value);
  // Sorts the roots (and, with recurse, every level) by OnCompare or the
  // texts.
  void AlphaSort(bool recurse = true);

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnAddition;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCompareEvent OnCompare;

  TRect ClientRect() const override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  friend class TTreeNode;
  friend class TTreeNodes;

  // The node class: a descendant makes its own nodes here.
  virtual TTreeNode* CreateNode();
  virtual TTreeNodes* CreateNodes();
  // Asked before a node expands (OnExpanding); may load its children.
  virtual bool CanExpand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  // After a node expanded (OnExpanded) or collapsed (OnCollapsed).
  virtual void Expand(TTreeNode* node);
  virtual void Collapse(TTreeNode* node);
  // Asked before the selection moves (OnChanging); told after (OnChange).
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  // A node was added (OnAddition) / is about to be freed (OnDeletion).
  virtual void Added(TTreeNode* node);
  virtual void Delete(TTreeNode* node);
  // OnCustomDrawItem with the canvas prepared for the item; false leaves
  // the item undrawn.
  virtual bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage);
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  // Draws one row with the canvas as the custom drawing left it.
  virtual void DrawNode(TTreeNode* node, const TRect& row, TCustomDrawState state);

  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) override;
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerGeometry() override;

  // The structure changed: the rows are laid out again on next need.
  void NodesChanged();
  // Every node shown (its parents expanded), top to bottom.
  const std::vector<TTreeNode*>& VisibleNodes() const;

private:
  void SetOption(TTreeViewOption option, bool value);
  void NodeRemoved(TTreeNode* node);
  void ScrollIntoView(TTreeNode* node);
  Integer RowOf(const TTreeNode* node) const;
  Integer ItemHeight() const;
  Integer NodeLeft(const TTreeNode* node) const;
  void UpdateScrolling();
  void ImagesChanged(TObject* sender);
  void SortLevel(std::vector<TTreeNode*>& nodes, bool recurse);

  TTreeNodes* items_;  // owned
  TTreeNode* selected_ = nullptr;
  TTreeNode* dropTarget_ = nullptr;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  TChangeLink* imagesLink_;  // owned
  TTreeViewOptions options_;
  Integer indent_ = 15;
  Integer itemHeight_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  TSortType sortType_ = stNone;
  Integer topRow_ = 0;
  mutable std::vector<TTreeNode*> visible_;
  mutable bool visibleValid_ = false;
  bool clearing_ = false;
  detail::ViewScroller* scroller_;  // owned
};

class TTreeView : public TCustomTreeView {
  QEL_CLASS(TTreeView, TCustomTreeView)

public:
  explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
};

// ---- List views -----------------------------------------------------------------------------------------

class TListItem;
class TListItems;
class TCustomListView;

QEL_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
QEL_ENUM(TIconArrangement, iaTop, iaLeft)
QEL_ENUM(TItemChange, ctText, ctImage, ctState)
QEL_ENUM(TListItemState, lisCut, lisDropTarget, lisFocused, lisSelected)
QEL_SET(TListItemStates, TListItemState)

QEL_EVENT(TLVChangeEvent, void, TObject* Sender, TListItem* Item, TItemChange Change);
QEL_EVENT(TLVSelectItemEvent, void, TObject* Sender, TListItem* Item, bool Selected);
QEL_EVENT(TLVDeletedEvent, void, TObject* Sender, TListItem* Item);
QEL_EVENT(TLVCustomDrawItemEvent, void, TCustomListView* Sender, TListItem* Item, TCustomDrawState State,
          bool& DefaultDraw);
QEL_EVENT(TLVCustomDrawEvent, void, TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw);

class TListColumn : public TCollectionItem {
  QEL_CLASS(TListColumn, TCollectionItem)

public:
  explicit TListColumn(TCollection* collection);
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& value);
  Integer Width() const noexcept { return width_; }
  void SetWidth(Integer value);
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment value);
  std::string GetDisplayName() const override { return caption_; }
  void Assign(TPersistent* source) override;

private:
  std::string caption_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TOwnedCollection {
  QEL_CLASS(TListColumns, TOwnedCollection)

public:
  explicit TListColumns(TCustomListView* owner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }

protected:
  void Update(TCollectionItem* item) override;

private:
  TCustomListView* view_;
};

class TListItem : public TPersistent {
  QEL_CLASS(TListItem, TPersistent)

public:
  explicit TListItem(TListItems* owner);
  ~TListItem() override;

  TListItems* Owner() const noexcept { return owner_; }
  TCustomListView* ListView() const;
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& value);
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer value);
  Integer StateIndex() const noexcept { return stateIndex_; }
  void SetStateIndex(Integer value);
  // Not owned; the library's untyped pointer.
  void* Data() const noexcept { return data_; }
  void SetData(void* value) noexcept { data_ = value; }
  // The texts of the report view's further columns.
  TStrings* SubItems() const noexcept { return subItems_; }
  void SetSubItems(TStrings* value) { subItems_->Assign(value); }
  bool Selected() const noexcept { return selected_; }
  void SetSelected(bool value);
  bool Focused() const;
  void SetFocused(bool value);
  bool Checked() const noexcept { return checked_; }
  void SetChecked(bool value);
  int Index() const;
  // Where the item is drawn, in client coordinates.
  TRect DisplayRect() const;
  void MakeVisible();
  void Delete();
  void Assign(TPersistent* source) override;

private:
  friend class TListItems;
  friend class TCustomListView;
  void Changed(TItemChange change);

  TListItems* owner_;
  std::string caption_;
  Integer imageIndex_ = -1;
  Integer stateIndex_ = -1;
  void* data_ = nullptr;
  TStringList* subItems_;  // owned
  bool selected_ = false;
  bool checked_ = false;
};

class TListItems : public TPersistent {
  QEL_CLASS(TListItems, TPersistent)

public:
  explicit TListItems(TCustomListView* owner);
  ~TListItems() override;

  TCustomListView* Owner() const noexcept { return owner_; }
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // EListError "List index (%d) out of bounds" outside the items.
  TListItem* Item(int index) const;
  TListItem* Add();
  TListItem* Insert(int index);
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent* source) override;

private:
  friend class TListItem;
  friend class TCustomListView;
  void Remove(TListItem* item);

  TCustomListView* owner_;
  std::vector<TListItem*> items_;  // owned
  int updateCount_ = 0;
};

// Arrangement of the icon views.
class TIconOptions : public TPersistent {
  QEL_CLASS(TIconOptions, TPersistent)

public:
  explicit TIconOptions(TCustomListView* owner) : owner_(owner) {}
  TIconArrangement Arrangement() const noexcept { return arrangement_; }
  void SetArrangement(TIconArrangement value);
  bool AutoArrange() const noexcept { return autoArrange_; }
  void SetAutoArrange(bool value);
  bool WrapText() const noexcept { return wrapText_; }
  void SetWrapText(bool value);
  void Assign(TPersistent* source) override;

private:
  TCustomListView* owner_;
  TIconArrangement arrangement_ = iaTop;
  bool autoArrange_ = false;
  bool wrapText_ = true;
};

class TCustomListView : public TCustomControl {
  QEL_CLASS(TCustomListView, TCustomControl)

public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;
  void BeforeDestruction() override;

  TListItems* Items() const noexcept { return items_; }
  void SetItems(TListItems* items) { items_->Assign(items); }
  TListColumns* Columns() const noexcept { return columns_; }
  void SetColumns(TListColumns* columns) { columns_->Assign(columns); }
  TIconOptions* IconOptions() const noexcept { return iconOptions_; }
  void SetIconOptions(TIconOptions* value) { iconOptions_->Assign(value); }
  // The first selected item; nil when none. Setting selects it alone.
  TListItem* Selected() const;
  void SetSelected(TListItem* item);
  TListItem* ItemFocused() const noexcept { return focused_; }
  void SetItemFocused(TListItem* item);
  // -1: none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer index);
  int SelCount() const;
  // The item under a client point; nil when none.
  TListItem* GetItemAt(Integer x, Integer y) const;
  // Lays the icons out again.
  void Arrange();
  void ClearSelection();

  TViewStyle ViewStyle() const noexcept { return viewStyle_; }
  void SetViewStyle(TViewStyle value);
  TCustomImageList* LargeImages() const noexcept { return largeImages_; }
  void SetLargeImages(TCustomImageList* images);
  TCustomImageList* SmallImages() const noexcept { return smallImages_; }
  void SetSmallImages(TCustomImageList* images);
  TCustomImageList* StateImages() const noexcept { return stateImages_; }
  void SetStateImages(TCustomImageList* images);
  bool MultiSelect() const noexcept { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool RowSelect() const noexcept { return rowSelect_; }
  void SetRowSelect(bool value);
  bool HideSelection() const noexcept { return hideSelection_; }
  void SetHideSelection(bool value);
  bool ShowColumnHeaders() const noexcept { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool value);
  bool Checkboxes() const noexcept { return checkboxes_; }
  void SetCheckboxes(bool value);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);

  TLVChangeEvent OnChange;
  TLVSelectItemEvent OnSelectItem;
  TLVDeletedEvent OnDeletion;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawEvent OnCustomDraw;

  TRect ClientRect() const override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  friend class TIconOptions;

  virtual TListItem* CreateListItem();
  // OnChange.
  virtual void Change(TListItem* item, TItemChange change);
  // OnSelectItem.
  virtual void DoSelectItem(TListItem* item, bool selected);
  // OnDeletion, before the item is freed.
  virtual void Delete(TListItem* item);
  virtual bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage);
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  // Draws one item in its cell with the canvas as custom drawing left it.
  virtual void DrawItem(TListItem* item, const TRect& rect, TCustomDrawState state);

  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos) override;
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;
  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerGeometry() override;
  void LayoutChanged();

private:
  struct Layout {
    Integer cellWidth = 0;
    Integer cellHeight = 0;
    Integer perLine = 1;  // cells in a row (iaTop) or column (iaLeft, vsList)
    bool columnsFirst = false;
    Integer headerHeight = 0;
  };
  Layout ComputeLayout() const;
  TRect ItemRect(int index, const Layout& layout) const;
  void UpdateScrolling();
  void ImagesChanged(TObject* sender);
  void SelectOnly(TListItem* item);
  void ItemSelectionChanged(TListItem* item, bool selected);
  void ScrollIntoView(const TListItem* item);
  TCustomImageList* CurrentImages() const;

  TListItems* items_;        // owned
  TListColumns* columns_;    // owned
  TIconOptions* iconOptions_;  // owned
  TListItem* focused_ = nullptr;
  TListItem* anchor_ = nullptr;
  TViewStyle viewStyle_ = vsIcon;
  TCustomImageList* largeImages_ = nullptr;
  TCustomImageList* smallImages_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  TChangeLink* imagesLink_;  // owned
  bool multiSelect_ = false;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
  bool checkboxes_ = false;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool clearing_ = false;
  detail::ViewScroller* scroller_;  // owned
};

class TListView : public TCustomListView {
  QEL_CLASS(TListView, TCustomListView)

public:
  explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};

// ---- Tool bars ------------------------------------------------------------------------------------------

class TToolBar;

QEL_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsButtonDrop)
QEL_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom)
QEL_SET(TEdgeBorders, TEdgeBorder)
QEL_ENUM(TEdgeStyle, esNone, esRaised, esLowered)

// A button of a tool bar: an image of the bar's images, a caption when the
// bar shows captions, a menu that drops down (tbsDropDown: from its arrow,
// and from the whole button when a click has nothing else to do;
// tbsButtonDrop: from the whole button), an action.
class TToolButton : public TGraphicControl {
  QEL_CLASS(TToolButton, TGraphicControl)

public:
  explicit TToolButton(TComponent* owner);
  ~TToolButton() override;
  // Leaves the bar's buttons while the bar is still its parent.
  void BeforeDestruction() override;

  TToolBar* ToolBar() const;
  Integer ImageIndex() const noexcept { return imageIndex_; }
  void SetImageIndex(Integer value);
  TToolButtonStyle Style() const noexcept { return style_; }
  void SetStyle(TToolButtonStyle value);
  // Checked buttons (tbsCheck) stay down; one of a run of Grouped buttons.
  bool Down() const noexcept { return down_; }
  void SetDown(bool value);
  bool Grouped() const noexcept { return grouped_; }
  void SetGrouped(bool value);
  bool AllowAllUp() const noexcept { return allowAllUp_; }
  void SetAllowAllUp(bool value) { allowAllUp_ = value; }
  bool Marked() const noexcept { return marked_; }
  void SetMarked(bool value);
  bool Indeterminate() const noexcept { return indeterminate_; }
  void SetIndeterminate(bool value);
  // The bar starts a new row after this button.
  bool Wrap() const noexcept { return wrap_; }
  void SetWrap(bool value);
  TPopupMenu* DropdownMenu() const noexcept { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* menu);
  TMenuItem* MenuItem() const noexcept { return menuItem_; }
  void SetMenuItem(TMenuItem* item);
  // The position among the bar's buttons.
  Integer Index() const;
  // Shows the drop-down menu below the button; false when it has none.
  bool CheckMenuDropdown();

  void Click() override;
  void Notification(TComponent* component, TOperation operation) override;
  void SetParent(TWinControl* parent) override;

  TNotifyEvent OnArrowClick;

  void CMMouseEnter(TMessage& message);
  void CMMouseLeave(TMessage& message);
  void CMTextChanged(TMessage& message);

protected:
  friend class TToolBar;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  TControlActionLink* CreateActionLink() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  // The size the button wants on its bar.
  TPoint PreferredSize() const;

private:
  bool IsSeparator() const { return style_ == tbsSeparator || style_ == tbsDivider; }
  Integer ArrowWidth() const;
  void UpdateGroup();

  Integer imageIndex_ = -1;
  TToolButtonStyle style_ = tbsButton;
  bool down_ = false;
  bool grouped_ = false;
  bool allowAllUp_ = false;
  bool marked_ = false;
  bool indeterminate_ = false;
  bool wrap_ = false;
  TPopupMenu* dropdownMenu_ = nullptr;
  TMenuItem* menuItem_ = nullptr;
  bool pressed_ = false;
  bool hot_ = false;
  bool arrowPressed_ = false;
};

class TToolBar : public TCustomControl {
  QEL_CLASS(TToolBar, TCustomControl)

public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;

  int ButtonCount() const noexcept { return static_cast<int>(buttons_.size()); }
  TToolButton* Buttons(int index) const;
  Integer ButtonWidth() const noexcept { return buttonWidth_; }
  void SetButtonWidth(Integer value);
  Integer ButtonHeight() const noexcept { return buttonHeight_; }
  void SetButtonHeight(Integer value);
  bool ShowCaptions() const noexcept { return showCaptions_; }
  void SetShowCaptions(bool value);
  // Captions to the right of the images rather than below.
  bool List() const noexcept { return list_; }
  void SetList(bool value);
  bool Flat() const noexcept { return flat_; }
  void SetFlat(bool value);
  bool Wrapable() const noexcept { return wrapable_; }
  void SetWrapable(bool value);
  Integer Indent() const noexcept { return indent_; }
  void SetIndent(Integer value);
  TEdgeBorders EdgeBorders() const noexcept { return edgeBorders_; }
  void SetEdgeBorders(TEdgeBorders value);
  TEdgeStyle EdgeInner() const noexcept { return edgeInner_; }
  void SetEdgeInner(TEdgeStyle value);
  TEdgeStyle EdgeOuter() const noexcept { return edgeOuter_; }
  void SetEdgeOuter(TEdgeStyle value);
  bool Transparent() const noexcept { return transparent_; }
  void SetTransparent(bool value);
  TCustomImageList* Images() const noexcept { return images_; }
  void SetImages(TCustomImageList* images);
  TCustomImageList* HotImages() const noexcept { return hotImages_; }
  void SetHotImages(TCustomImageList* images);
  TCustomImageList* DisabledImages() const noexcept { return disabledImages_; }
  void SetDisabledImages(TCustomImageList* images);

  void AlignControls(TControl* control, TRect& rect) override;
  void AdjustClientRect(TRect& rect) override;
  void Notification(TComponent* component, TOperation operation) override;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);
  void Loaded() override;
  // The width that holds every visible button in one row, each with its
  // caption's room, inside the bar's indent and edges.
  Integer ButtonsWidth();

protected:
  void Paint() override;
  void AdjustSize() override;

private:
  void ImagesChanged(TObject* sender);
  void Relayout();

  std::vector<TToolButton*> buttons_;
  Integer buttonWidth_ = 23;
  Integer buttonHeight_ = 22;
  bool showCaptions_ = false;
  bool list_ = false;
  bool flat_ = true;
  bool wrapable_ = true;
  Integer indent_ = 1;
  TEdgeBorders edgeBorders_ = {ebTop};
  TEdgeStyle edgeInner_ = esRaised;
  TEdgeStyle edgeOuter_ = esLowered;
  bool transparent_ = false;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* hotImages_ = nullptr;
  TCustomImageList* disabledImages_ = nullptr;
  TChangeLink* imagesLink_;  // owned
  Integer rowsHeight_ = 0;
  bool arranging_ = false;
};

// ---- Status bars ----------------------------------------------------------------------------------------

class TStatusBar;

QEL_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
QEL_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)

class TStatusPanel : public TCollectionItem {
  QEL_CLASS(TStatusPanel, TCollectionItem)

public:
  explicit TStatusPanel(TCollection* collection);
  const std::string& Text() const noexcept { return text_; }
  void SetText(const std::string& value);
  Integer Width() const noexcept { return width_; }
  void SetWidth(Integer value);
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const noexcept { return bevel_; }
  void SetBevel(TStatusPanelBevel value);
  TStatusPanelStyle Style() const noexcept { return style_; }
  void SetStyle(TStatusPanelStyle value);
  std::string GetDisplayName() const override { return text_; }
  void Assign(TPersistent* source) override;

private:
  std::string text_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TOwnedCollection {
  QEL_CLASS(TStatusPanels, TOwnedCollection)

public:
  explicit TStatusPanels(TStatusBar* owner);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(int index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }

protected:
  void Update(TCollectionItem* item) override;

private:
  TStatusBar* bar_;
};

QEL_EVENT(TDrawPanelEvent, void, TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);

// Panels side by side along the bottom of a form; the last one reaches the
// right edge. SimplePanel shows SimpleText over the whole bar instead.
class TStatusBar : public TCustomControl {
  QEL_CLASS(TStatusBar, TCustomControl)

public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* Panels() const noexcept { return panels_; }
  void SetPanels(TStatusPanels* panels) { panels_->Assign(panels); }
  bool SimplePanel() const noexcept { return simplePanel_; }
  void SetSimplePanel(bool value);
  const std::string& SimpleText() const noexcept { return simpleText_; }
  void SetSimpleText(const std::string& value);
  bool SizeGrip() const noexcept { return sizeGrip_; }
  void SetSizeGrip(bool value);
  bool AutoHint() const noexcept { return autoHint_; }
  void SetAutoHint(bool value) { autoHint_ = value; }
  // Where panel `index` is drawn.
  TRect PanelRect(int index) const;
  // The panel under a client x; -1 when none.
  int GetPanelIndexAt(Integer x, Integer y) const;

  TDrawPanelEvent OnDrawPanel;

protected:
  friend class TStatusPanels;
  void Paint() override;
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
  TStatusPanels* panels_;  // owned
  bool simplePanel_ = false;
  std::string simpleText_;
  bool sizeGrip_ = true;
  bool autoHint_ = false;
};

}  // namespace qel
