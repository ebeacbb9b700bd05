// The object tree frame: the frame the script ".Дерево" of a tree window
// creates. It joins the main window as a tab with an item in the window
// menu, shows the object tree over the queries of the tree data module,
// opens the selected node's object through that module (which then builds
// the client area beside the tree), places the actions of the window's
// frames and data modules on its bars, and lets an administrator move, link
// and retype nodes by drag and drop.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "application/qelappIntf.h"
#include "forms/qeldllintf.h"
#include "forms/qeltoolfr.h"
#include "platform/rtl/variant.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/messages.h"

namespace qel {

class TCustomBrowForm;
class TDataSet;
class TDBTreeView;
class TGroupBox;
class TMenuItem;
class TObjDM;
class TObjList;
class TPanel;
class TPopupMenu;
class TSplitter;
class TTimer;

// The states of a node opening.
enum TBrowOpenState : int {
  bosOpened = 0,   // opened, messages still being processed
  bosOpening = 1,  // the node is being opened
  bosPending = 2,  // a change that arrived meanwhile is announced
  bosIdle = 3,
};

// The node ID that a new tree window opens at, and the root of the tree.
inline constexpr Integer kTreeStartNodeID = 131099;
inline constexpr Integer kTreeRootNodeID = 255;

class TCustomBrowFrame : public TToolFrame, public IXQELClientForm, public IXQELActionBar {
  QEL_CLASS(TCustomBrowFrame, TToolFrame)
  QEL_INTERFACES

public:
  // With a main window above the owner the frame is made on a new tab of
  // it (see AttachToMainWindow); otherwise as any frame.
  explicit TCustomBrowFrame(TComponent* owner);
  ~TCustomBrowFrame() override;
  // After the form text: the first node, the administrator's items, the
  // child-type list.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- Parts of the form text
  TPanel* TreePanel = nullptr;
  TPanel* TreeViewPanel = nullptr;
  TGroupBox* TreeGroupBox = nullptr;
  TPanel* TreeMessagePanel = nullptr;
  TDBTreeView* DBTreeView = nullptr;
  TSplitter* TreeListViewSplitter = nullptr;
  TPanel* TreeListViewPanel = nullptr;
  TToolButton* StartMenuTB = nullptr;
  TToolButton* TreeViewTB = nullptr;
  TToolButton* MainMenuTB = nullptr;
  TToolButton* WinMenuTB = nullptr;
  TAction* TreeHomeAction = nullptr;
  TAction* TreeUpAction = nullptr;
  TAction* TreeViewAction = nullptr;
  TPopupMenu* MainToolMenu = nullptr;
  TMenuItem* HelpMI = nullptr;
  TMenuItem* AboutMI = nullptr;
  TMenuItem* ExitMI = nullptr;
  TPopupMenu* TreeDragDropMenu = nullptr;
  TMenuItem* TreeCancelMI = nullptr;
  TMenuItem* OpenNewWinMI = nullptr;
  TMenuItem* TreeMoveMI = nullptr;
  TMenuItem* TreeLinkMI = nullptr;
  TMenuItem* TreeTypeMI = nullptr;
  TMenuItem* TreeBaseMI = nullptr;
  TMenuItem* TreeCreateMI = nullptr;
  TMenuItem* TreeCreateItemMI = nullptr;
  TMenuItem* TreeReCreateMI = nullptr;
  TMenuItem* AddStartMenuMI = nullptr;
  TMenuItem* DelStartMenuMI = nullptr;
  TMenuItem* ClearStartMenuMI = nullptr;
  TMenuItem* TreeToProjectMI = nullptr;
  TMenuItem* NodeToProjectMI = nullptr;
  TMenuItem* DelFromProjectMI = nullptr;
  TMenuItem* GotoClass = nullptr;
  TMenuItem* GotoClassMI = nullptr;
  TMenuItem* GotoClassWinMI = nullptr;
  TMenuItem* GotoDoc = nullptr;
  TMenuItem* GotoDocMI = nullptr;
  TMenuItem* GotoDocWinMI = nullptr;
  TTimer* TreeReCreateTimer = nullptr;

  // The list of the types a child of a node may take (owned), made on first
  // use: binding a list connects to the database; and the query of the last
  // move of another node (owned).
  TDataSet* TreeChildTypeList();
  TDataSet* TreeMoveItem() const noexcept { return treeMoveItem_; }

  // The tab of the main window and its window-menu item; nil off a main
  // window.
  TTabSheet* TabSheet() const noexcept { return tabSheet_; }
  TMenuItem* WinMenuItem() const noexcept { return winMenuItem_; }
  TObjDM* DataModule() const noexcept { return dataModule_; }
  TBrowOpenState OpenState() const noexcept { return openState_; }

  // The tree data module becomes the frame's (the global one) with the
  // tree's right-hand panel as its host; false while the frame goes or
  // without one.
  bool EnsureTreeDM();

  // ---- IXQELClientForm
  TRootEnv* GetRootEnv() override;
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  Integer GetObjectID() override;
  std::string GetObjectText() override;
  void SetBoundsAndShow(Integer left, Integer top, Integer width, Integer height) override;
  void RefreshTree() override;

  // ---- IXQELActionBar: a menu item or tool button for the action. The
  // frame owns what it makes and frees it when the action goes; `items`
  // is left alone, as the list's owner would free the frame's items from
  // its own destructor, while it is no longer whole.
  void PlaceAction(TBasicAction* action, TObjList* items) override;
  // The menu items and tool buttons made for the action (sub-menus made
  // along a path not included).
  std::vector<TComponent*> PlacedItems(TBasicAction* action) const;

  // ---- Messages
  void AMLocateNode(TMessage& message);
  void AMRefreshTree(TMessage& message);
  void AMUpdateClients(TMessage& message);
  void AMTreeChanged(TMessage& message);

  // ---- Handlers
  void DBTreeViewChange(TObject* sender, TTreeNode* node);
  void DBTreeViewChanging(TObject* sender, TTreeNode* node, bool& allowChange);
  void DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                bool& defaultDraw);
  void DBTreeViewDblClick(TObject* sender);
  void DBTreeViewDragDrop(TObject* sender, TObject* source, Integer x, Integer y);
  void DBTreeViewDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState state,
                          bool& accept);
  void DBTreeViewEndDrag(TObject* sender, TObject* target, Integer x, Integer y);
  void DBTreeViewMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);
  void DBTreeViewStartDrag(TObject* sender, TDragObject*& dragObject);
  void TreeDragDropMenuPopup(TObject* sender);
  void OpenNewWinMIClick(TObject* sender);
  void TreeMoveMIClick(TObject* sender);
  void TreeLinkMIClick(TObject* sender);
  void TreeBaseMIClick(TObject* sender);
  void TreeTypeMIClick(TObject* sender);
  void TreeCreateMIClick(TObject* sender);
  void TreeCreateItemMIClick(TObject* sender);
  void TreeReCreateMIClick(TObject* sender);
  void TreeReCreateTimerTimer(TObject* sender);
  void TreeHomeActionExecute(TObject* sender);
  void TreeUpActionExecute(TObject* sender);
  void TreeViewActionExecute(TObject* sender);
  void GotoClassMIClick(TObject* sender);
  void GotoDocMIClick(TObject* sender);
  void AddStartMenuMIClick(TObject* sender);
  void DelStartMenuMIClick(TObject* sender);
  void ClearStartMenuMIClick(TObject* sender);

  // The go-to commands' queries; the clicked node's ID follows in decimal.
  static const char* const GotoClassQuery;
  static const char* const GotoDocQuery;
  // Locates the node the query's first column names (in a new tree window
  // for a sender with a Tag), then sends message 22386 with the second.
  void GotoLinked(const std::string& queryText, TObject* sender);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // The drag's nodes, by ID on the tree that holds them (the nodes
  // themselves may go while a menu is up).
  struct TNodeRef {
    TDBTreeView* Tree = nullptr;
    Variant ID;
    bool Assigned() const { return Tree != nullptr; }
  };
  TTreeNode* NodeOf(const TNodeRef& ref) const;
  TNodeRef RefOf(TObject* tree, TTreeNode* node) const;

  TNodeRef dragSource_;
  TNodeRef dropTarget_;
  TNodeRef clickedNode_;

private:
  void ChooseFirstNode();
  void RunTreeEdit(TDBTreeView* tree, const std::function<void(TDataSet*)>& edit);
  void MoveOtherNode(const Variant& dragID, const Variant& dropID);
  TMenuItem* AddMenuItemByPath(TMenuItem* parent, TBasicAction* action);
  TToolButton* AddToolButton(TToolBar* bar, TBasicAction* action, bool showCaption);
  void KeepPlaced(TBasicAction* action, TComponent* item);
  TMenuItem* OpenCategoryMenu(TMenuItem* menu);
  void TidyCategoryMenus();
  void TabSheetShow(TObject* sender);
  void TabSheetHide(TObject* sender);
  void WinMenuItemClick(TObject* sender);

  TTabSheet* tabSheet_ = nullptr;
  TMenuItem* winMenuItem_ = nullptr;
  TObjDM* dataModule_ = nullptr;
  TBrowOpenState openState_ = bosIdle;
  bool hasPendingNode_ = false;
  Variant pendingNodeID_;
  bool dropAccepted_ = false;
  bool dragging_ = false;
  bool destroying_ = false;
  TDataSet* treeChildTypeList_ = nullptr;  // owned through the component ownership
  TDataSet* treeMoveItem_ = nullptr;       // owned through the component ownership
  // The items made for placed actions (owned through the component
  // ownership), by action.
  std::vector<std::pair<TBasicAction*, TComponent*>> placed_;
  // The sub-menus made along the categories' paths (owned through the
  // component ownership), and the hidden or disabled ones of the menu
  // opened to hold placed items, with what they were before.
  struct TOpenedMenu {
    TMenuItem* Item;
    bool Visible;
    bool Enabled;
  };
  std::vector<TMenuItem*> categoryMenus_;
  std::vector<TOpenedMenu> openedMenus_;
};

}  // namespace qel
