#include "forms/qelcbfr.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "application/qel0dm.h"
#include "core/qelco.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qellib.h"
#include "data/qeldblists.h"
#include "data/qeldblistctrls.h"
#include "platform/db/db.h"
#include "forms/qelbasef.h"
#include "forms/qelcbf.h"
#include "forms/qelmainf.h"
#include "forms/qelobjdm.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// Short-cuts: Alt+Home 32804, Alt+Up 32806, F11 122.
const TFormText customBrowFrameText("TCustomBrowFrame", R"(inherited CustomBrowFrame: TCustomBrowFrame
  Width = 640
  Height = 420
  inherited ToolFormPanel: TPanel
    inherited ToolBarPanel: TPanel
      inherited ToolBarSecPanel: TPanel
        inherited ToolBar: TToolBar
          object StartMenuTB: TToolButton
            Caption = 'Пуск'
            Style = tbsDropDown
          end
          object TreeViewTB: TToolButton
            Action = TreeViewAction
          end
        end
      end
      inherited RightToolBarSecPanel: TPanel
        inherited RightToolBar: TToolBar
          object MainMenuTB: TToolButton
            Caption = 'Меню'
            DropdownMenu = MainToolMenu
            Style = tbsDropDown
          end
          object WinMenuTB: TToolButton
            Caption = 'Окна'
            Style = tbsDropDown
          end
        end
      end
    end
  end
  object TreePanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    object TreeViewPanel: TPanel
      Align = alLeft
      Width = 240
      BevelOuter = bvNone
      object TreeGroupBox: TGroupBox
        Align = alClient
        Caption = 'Дерево'
        object TreeMessagePanel: TPanel
          Align = alClient
          BevelOuter = bvNone
          object DBTreeView: TDBTreeView
            Align = alClient
            Color = 12639424
            ReadOnly = True
            HideSelection = False
            RightClickSelect = True
            Indent = 19
            ShowButtons = True
            ShowLines = True
            ShowRoot = True
            ToolTips = True
            RootSource = TreeDM.RootDS
            DataSource = TreeDM.ObjDS
            DataSetSource = TreeDM.PathDS
            NodeDataSource = TreeDM.NodesDS
            FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
            FieldTextStyle = 'TEXTSTYLE'
            AutoMinimized = True
            AutoCollapsed = False
            AutoRootMinimized = False
            OnChange = DBTreeViewChange
            OnChanging = DBTreeViewChanging
            OnCustomDrawItem = DBTreeViewCustomDrawItem
            OnDblClick = DBTreeViewDblClick
            OnDragDrop = DBTreeViewDragDrop
            OnDragOver = DBTreeViewDragOver
            OnEndDrag = DBTreeViewEndDrag
            OnMouseMove = DBTreeViewMouseMove
            OnStartDrag = DBTreeViewStartDrag
            OnEnter = SelectionChanged
          end
        end
      end
    end
    object TreeListViewSplitter: TSplitter
      Left = 240
      Width = 4
    end
    object TreeListViewPanel: TPanel
      Align = alClient
      BevelOuter = bvNone
    end
  end
  inherited ActionList: TActionList
    object TreeHomeAction: TAction
      Category = 'Операции'
      Caption = 'Корень'
      Hint = 'Перейти в корень'
      ShortCut = 32804
      OnExecute = TreeHomeActionExecute
    end
    object TreeUpAction: TAction
      Category = 'Операции'
      Caption = 'Вверх'
      Hint = 'Перейти на предыдущий уровень'
      ShortCut = 32806
      OnExecute = TreeUpActionExecute
    end
    object TreeViewAction: TAction
      Category = 'Вид'
      AutoCheck = True
      Caption = 'Дерево'
      Checked = True
      Hint = 'Скрыть/отобразить дерево элементов'
      ShortCut = 122
      OnExecute = TreeViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    inherited ViewMI: TMenuItem
      object N7: TMenuItem
        Action = ToolBarViewAction
      end
      object N15: TMenuItem
        Action = TreeViewAction
      end
      object N16: TMenuItem
        Caption = '-'
      end
      object N17: TMenuItem
        Caption = '-'
      end
      object N18: TMenuItem
        Caption = 'Переход'
        object N19: TMenuItem
          Action = TreeUpAction
        end
        object N20: TMenuItem
          Action = TreeHomeAction
        end
      end
    end
  end
  object MainToolMenu: TPopupMenu
    object HelpMI: TMenuItem
      Caption = 'Справка'
    end
    object AboutMI: TMenuItem
      Caption = 'О программе'
    end
    object HlpMI_1: TMenuItem
      Caption = '-'
    end
    object ExitMI: TMenuItem
      Caption = 'Выход'
    end
  end
  object TreeDragDropMenu: TPopupMenu
    OnPopup = TreeDragDropMenuPopup
    object TreeCancelMI: TMenuItem
      Caption = 'Отменить'
      Default = True
    end
    object OpenNewWinMI: TMenuItem
      Caption = 'Открыть'
      Hint = 'Открыть элемент в новом окне'
      OnClick = OpenNewWinMIClick
    end
    object TreeSepMI2: TMenuItem
      Caption = '-'
    end
    object TreeMoveMI: TMenuItem
      Caption = 'Переместить'
      OnClick = TreeMoveMIClick
    end
    object TreeLinkMI: TMenuItem
      Caption = 'Создать ярлык'
      OnClick = TreeLinkMIClick
    end
    object TreeSepMI1: TMenuItem
      Caption = '-'
      Visible = False
    end
    object TreeTypeMI: TMenuItem
      Caption = 'Изменить тип'
      Visible = False
      OnClick = TreeTypeMIClick
    end
    object TreeBaseMI: TMenuItem
      Caption = 'Изменить ярлык'
      Enabled = False
      Visible = False
      OnClick = TreeBaseMIClick
    end
    object TreeSepMI3: TMenuItem
      Caption = '-'
      Visible = False
    end
    object TreeCreateMI: TMenuItem
      Caption = 'Создать'
      Visible = False
      OnClick = TreeCreateMIClick
    end
    object TreeCreateItemMI: TMenuItem
      Caption = 'Создать потомка'
      Visible = False
      OnClick = TreeCreateItemMIClick
      object N1: TMenuItem
        Caption = 'Отменить'
      end
      object N2: TMenuItem
        Caption = '-'
      end
    end
    object N3: TMenuItem
      Caption = '-'
    end
    object TreeReCreateMI: TMenuItem
      Caption = 'Обновить'
      OnClick = TreeReCreateMIClick
    end
    object N33: TMenuItem
      Caption = '-'
    end
    object AddStartMenuMI: TMenuItem
      Caption = 'Поместить в главное меню'
      OnClick = AddStartMenuMIClick
    end
    object DelStartMenuMI: TMenuItem
      Caption = 'Удалить из главного меню'
      Enabled = False
      OnClick = DelStartMenuMIClick
    end
    object ClearStartMenuMI: TMenuItem
      Caption = 'Очистить главное меню'
      Enabled = False
      OnClick = ClearStartMenuMIClick
    end
    object N54: TMenuItem
      Caption = '-'
    end
    object TreeToProjectMI: TMenuItem
      Caption = 'Включить поддерево в проект'
      Visible = False
    end
    object NodeToProjectMI: TMenuItem
      Caption = 'Включить элемент в проект'
    end
    object DelFromProjectMI: TMenuItem
      Caption = 'Исключить из проекта'
    end
    object N55__: TMenuItem
      Caption = '-'
    end
    object GotoClass: TMenuItem
      Caption = 'Перейти на класс: typeid->parentid(typeid)'
      object GotoClassMI: TMenuItem
        Caption = 'в текущем окне'
        OnClick = GotoClassMIClick
      end
      object GotoClassWinMI: TMenuItem
        Tag = 1
        Caption = 'в новом окне'
        OnClick = GotoClassMIClick
      end
    end
    object GotoDoc: TMenuItem
      Caption = 'Перейти на описание документа: baseid->parentid(baseid)'
      object GotoDocMI: TMenuItem
        Caption = 'в текущем окне'
        OnClick = GotoDocMIClick
      end
      object GotoDocWinMI: TMenuItem
        Tag = 1
        Caption = 'в новом окне'
        OnClick = GotoDocMIClick
      end
    end
  end
  object TreeReCreateTimer: TTimer
    Enabled = False
    Interval = 500
    OnTimer = TreeReCreateTimerTimer
  end
end)");

// The message GotoLinked sends the target after locating the node; no
// frame of this program answers it.
constexpr Cardinal AM_GOTOLINKED = 22386;
// The picture of the sub-menus PlaceAction makes along a category's path.
constexpr Integer kCategoryMenuImage = 62;
// What a placed action's Tag holds, so that it is placed once (any value
// but 0 and 1 keeps an action off the bars).
constexpr Integer kPlacedActionTag = 2;

// The tab that the frame under construction goes on; handed from the
// owner's choice to the constructor's body (one GUI thread).
TTabSheet* cbfrPendingTab = nullptr;

// The main window the frame joins: the owner itself, or the master sender
// of a root that owns it.
TCustomBrowForm* cbfrMainWindowOf(TComponent* owner) {
  if (auto* window = ClassOrNil<TCustomBrowForm>(owner)) return window;
  if (auto* root = ClassOrNil<TQELRoot>(owner)) return ClassOrNil<TCustomBrowForm>(root->MasterSender());
  return nullptr;
}

// A new tab of the main window for the frame, which is then made with it as
// owner; the owner itself without a main window.
TComponent* cbfrAttachToMainWindow(TComponent* owner) {
  cbfrPendingTab = nullptr;
  TCustomBrowForm* window = cbfrMainWindowOf(owner);
  if (!window || !window->PageControl) return owner;
  TTabSheet* sheet = window->PageControl->AddTabSheet();
  if (window->FormPanel && window->FormPanel->Visible()) {
    window->SetBorderStyle(bsSizeable);
    window->SetWindowState(wsMaximized);
    window->FormPanel->SetVisible(false);
    if (window->BrowFormPanel) window->BrowFormPanel->SetVisible(true);
  }
  cbfrPendingTab = sheet;
  return sheet;
}

// The integer of an identifier; the default for an empty or null one, or one
// that is no number.
Integer cbfrIntOf(const Variant& value, Integer defaultValue) {
  if (VarIsEmpty(value) || VarIsNull(value) || VarIsArray(value)) return defaultValue;
  try {
    return value.AsInteger();
  } catch (const Exception&) {
    return defaultValue;
  }
}

// The integer a root's master field gives as the first node.
Integer cbfrFirstNodeID(TObject* master) {
  if (auto* control = dynamic_cast<TPropControl*>(master)) {
    TField* field = control->GetField();
    return field ? field->AsInteger() : kTreeStartNodeID;
  }
  if (auto* node = dynamic_cast<TTreeNode*>(master)) return cbfrIntOf(DBTreeNodeID(node), kTreeStartNodeID);
  if (auto* keys = dynamic_cast<TTwoKeys*>(master)) return cbfrIntOf(keys->ItemKey, kTreeStartNodeID);
  return kTreeStartNodeID;
}

// The class is named by form text (the tests' tree scripts name it too).
void InitializeQelcbfr() { RegisterClasses({TCustomBrowFrame::StaticClass()}); }
[[maybe_unused]] const bool qelcbfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelcbfr", &InitializeQelcbfr, nullptr});

}  // namespace

const char* const TCustomBrowFrame::GotoClassQuery =
    "Select I1.ParentID, N.TypeID From Items I1, Nodes N, Items I2 where I1.ID = N.TypeID and N.ID = "
    "I2.BaseID and I2.ID = ";
const char* const TCustomBrowFrame::GotoDocQuery =
    "Select I1.ParentID, I1.BASEID From Items I1, Items I2 where I1.ID = I2.BASEID and I2.ID = ";

// ==== Construction ============================================================================

TCustomBrowFrame::TCustomBrowFrame(TComponent* owner) : TToolFrame(cbfrAttachToMainWindow(owner)) {
  tabSheet_ = cbfrPendingTab;
  cbfrPendingTab = nullptr;
  if (!tabSheet_) return;
  tabSheet_->FreeNotification(this);
  tabSheet_->OnShow = EventOf<&TCustomBrowFrame::TabSheetShow>(this);
  tabSheet_->OnHide = EventOf<&TCustomBrowFrame::TabSheetHide>(this);
  SetParent(tabSheet_);
  if (auto* window = ClassOrNil<TCustomBrowForm>(tabSheet_->Owner()); window && window->WinToolMenu) {
    winMenuItem_ = new TMenuItem(window);
    winMenuItem_->OnClick = EventOf<&TCustomBrowFrame::WinMenuItemClick>(this);
    window->WinToolMenu->Items()->Add(winMenuItem_);
    winMenuItem_->FreeNotification(this);
  }
  ClientWindows.push_back(this);
}

TCustomBrowFrame::~TCustomBrowFrame() {
  std::erase(ClientWindows, static_cast<TControl*>(this));
  if (winMenuItem_) {
    TMenuItem* item = winMenuItem_;
    winMenuItem_ = nullptr;
    delete item;
  }
  if (tabSheet_) {
    tabSheet_->OnShow = {};
    tabSheet_->OnHide = {};
  }
}

void TCustomBrowFrame::BeforeDestruction() {
  destroying_ = true;
  // What the scripts built beside and in the tree goes before the tree.
  for (TPanel* panel : {TreeListViewPanel, TreeViewPanel})
    if (panel) panel->DestroyComponents();
  TToolFrame::BeforeDestruction();
}

void TCustomBrowFrame::AfterConstruction() {
  TToolFrame::AfterConstruction();
  if (DBTreeView) {
    DBTreeView->SetOptions(DBTreeView->Options().Include(tvoKeepCollapsedNodes));
    if (QELMainDM) DBTreeView->SetImages(QELMainDM->SmallImages);
  }
  if (tabSheet_) {
    if (auto* window = ClassOrNil<TCustomBrowForm>(tabSheet_->Owner())) {
      if (StartMenuTB) StartMenuTB->SetDropdownMenu(window->StartToolMenu);
      if (WinMenuTB) WinMenuTB->SetDropdownMenu(window->WinToolMenu);
      if (ExitMI) ExitMI->SetAction(window->ExitAction);
    }
    FitRightToolBar();
    tabSheet_->PageControl()->SetActivePage(tabSheet_);
  }
  if (MainDM) {
    if (HelpMI) HelpMI->SetAction(MainDM->HelpAction);
    if (AboutMI) AboutMI->SetAction(MainDM->AboutAction);
  }
  ChooseFirstNode();
  if (MainDM && MainDM->DesignAction) MainDM->DesignAction->SetEnabled(AdminMode);
  if (GotoClass) GotoClass->SetVisible(AdminMode);
  if (GotoDoc) GotoDoc->SetVisible(AdminMode);
}

TDataSet* TCustomBrowFrame::TreeChildTypeList() {
  if (treeChildTypeList_ || destroying_) return treeChildTypeList_;
  treeChildTypeList_ = NewSPListDataSet(this);
  if (treeChildTypeList_) {
    treeChildTypeList_->SetName("TreeChildTypeList");
    SetDataSetListID(treeChildTypeList_, "типы_потомков");
    SetProcParamsText(treeChildTypeList_, ":PARENTID");
  }
  return treeChildTypeList_;
}

void TCustomBrowFrame::ChooseFirstNode() {
  if (!HandleAllocated() && !Parent()) return;
  Perform(AM_LOCATENODE, static_cast<WPARAM>(cbfrFirstNodeID(GetRootMasterField(this))), 0);
}

bool TCustomBrowFrame::EnsureTreeDM() {
  if (destroying_ || IsDestroying()) return false;
  if (dataModule_) return true;
  if (!TreeDM) return false;
  dataModule_ = TreeDM;
  dataModule_->FreeNotification(this);
  if (TreeListViewPanel) dataModule_->SetParentComponent(TreeListViewPanel);
  return true;
}

void TCustomBrowFrame::Notification(TComponent* component, TOperation operation) {
  TToolFrame::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == tabSheet_) tabSheet_ = nullptr;
  if (component == winMenuItem_) winMenuItem_ = nullptr;
  if (component == dataModule_) dataModule_ = nullptr;
  if (component == treeChildTypeList_) treeChildTypeList_ = nullptr;
  if (component == treeMoveItem_) treeMoveItem_ = nullptr;
  // An item goes with its action; one freed otherwise is forgotten.
  std::vector<TComponent*> orphans;
  std::erase_if(placed_, [&](const auto& entry) {
    if (entry.first == component) orphans.push_back(entry.second);
    return entry.first == component || entry.second == component;
  });
  std::erase(categoryMenus_, component);
  std::erase_if(openedMenus_, [&](const TOpenedMenu& menu) { return menu.Item == component; });
  if (!destroying_ && !IsDestroying()) {
    for (TComponent* item : orphans) delete item;
    if (!orphans.empty()) TidyCategoryMenus();
  }
  for (TNodeRef* ref : {&dragSource_, &dropTarget_, &clickedNode_})
    if (component == ref->Tree) *ref = {};
}

// ---- The tab and its window-menu item

void TCustomBrowFrame::TabSheetShow(TObject*) {
  if (!winMenuItem_) return;
  winMenuItem_->SetChecked(true);
  if (Application->MainForm()) Application->MainForm()->SetCaption(winMenuItem_->Caption());
}

void TCustomBrowFrame::TabSheetHide(TObject*) {
  if (winMenuItem_) winMenuItem_->SetChecked(false);
}

void TCustomBrowFrame::WinMenuItemClick(TObject*) {
  if (tabSheet_ && tabSheet_->PageControl()) tabSheet_->PageControl()->SetActivePage(tabSheet_);
}

// ==== Nodes ===================================================================================

TTreeNode* TCustomBrowFrame::NodeOf(const TNodeRef& ref) const {
  return ref.Tree ? ref.Tree->FindNode(ref.ID) : nullptr;
}

TCustomBrowFrame::TNodeRef TCustomBrowFrame::RefOf(TObject* tree, TTreeNode* node) const {
  auto* view = dynamic_cast<TDBTreeView*>(tree);
  if (!view || !node) return {};
  if (view != DBTreeView) view->FreeNotification(const_cast<TCustomBrowFrame*>(this));
  return {view, DBTreeNodeID(node)};
}

// ==== Messages ================================================================================

void TCustomBrowFrame::AMLocateNode(TMessage& message) {
  const auto id = static_cast<Integer>(message.WParam);
  if (id == 0 || !DBTreeView) return;
  DBTreeView->LocateNode(id);
  // On a tree not loaded yet, loading selects the first root, whose opening
  // moves the tree to that root; the node asked for is located once more.
  if (!DBTreeView->Selected() || cbfrIntOf(DBTreeNodeID(DBTreeView->Selected()), 0) != id) DBTreeView->LocateNode(id);
  if (id == kTreeStartNodeID) {
    TTreeNode* current = DBTreeView->Selected();
    if (current && cbfrIntOf(DBTreeNodeID(current), 0) == id) current->Expand(false);
  }
  if ((message.LParam & 1) && TreeListViewSplitter && TreeListViewSplitter->Visible())
    TreeViewActionExecute(this);
}

void TCustomBrowFrame::AMRefreshTree(TMessage&) { TreeReCreateMIClick(this); }

void TCustomBrowFrame::AMUpdateClients(TMessage& message) {
  auto* module = reinterpret_cast<TObject*>(message.WParam);
  auto* dataSet = reinterpret_cast<TObject*>(message.LParam);
  if (!IsLiveObject(module) || !IsComponentWatched(dynamic_cast<TComponent*>(module))) {
    WriteLogText("ObjDM is not exists", "AMUpdateClients");
    return;
  }
  if (!IsLiveObject(dataSet) || !IsComponentWatched(dynamic_cast<TComponent*>(dataSet))) {
    WriteLogText("DataSet is not exists", "AMUpdateClients");
    return;
  }
  auto* objDM = dynamic_cast<TObjDM*>(module);
  auto* table = dynamic_cast<TDataSet*>(dataSet);
  if (!dataModule_ || !objDM || !table) return;
  auto* root = ClassOrNil<TQELRoot>(dataModule_->Owner());
  if (!root) return;
  const auto& objects = root->Objects();
  if (std::find(objects.begin(), objects.end(), objDM) == objects.end()) return;
  objDM->RefreshPanel(table, true);
}

void TCustomBrowFrame::AMTreeChanged(TMessage&) {
  if (!hasPendingNode_ || openState_ != bosPending) return;
  openState_ = bosIdle;
  hasPendingNode_ = false;
  TTreeNode* pending = DBTreeView ? DBTreeView->FindNode(pendingNodeID_) : nullptr;
  if (pending && DBTreeView->Selected() != pending) DBTreeView->SetSelected(pending);
}

// ==== Opening a node ==========================================================================

void TCustomBrowFrame::DBTreeViewChanging(TObject*, TTreeNode* node, bool& allowChange) {
  if (!dataModule_) return;
  if (openState_ == bosIdle) {
    // The node's list goes away with the change: what was typed into it is
    // saved first, and a refused save keeps the user on it with the message.
    try {
      PostEditedRows(this);
    } catch (...) {
      allowChange = false;
      Application->HandleException(this);
    }
    return;
  }
  allowChange = false;
  if (openState_ == bosOpened && node) {
    hasPendingNode_ = true;
    pendingNodeID_ = DBTreeNodeID(node);
  }
}

void TCustomBrowFrame::DBTreeViewChange(TObject* sender, TTreeNode* node) {
  if (!EnsureTreeDM()) return;
  const bool force = sender == nullptr;
  TQELRoot* root = ClassOrNil<TQELRoot>(dataModule_->Owner());
  const TCursor savedCursor = Screen->Cursor();
  if (openState_ == bosIdle) {
    openState_ = bosOpening;
    hasPendingNode_ = false;
    if (root) root->SetNowChangeNode(true);
  }
  if (node) {
    if (tabSheet_) {
      tabSheet_->SetImageIndex(node->ImageIndex());
      tabSheet_->SetCaption(node->Text());
    }
    if (winMenuItem_) {
      winMenuItem_->SetImageIndex(node->ImageIndex());
      winMenuItem_->SetCaption(node->Text());
    }
    if (Application->MainForm()) Application->MainForm()->SetCaption(node->Text());
  }
  try {
    Screen->SetCursor(crAppStart);
    TDataSet* table = dataModule_->ObjTable();
    const TIntfRef<IInterface> controls = AutoDisableControls(table, table != nullptr);
    if (auto* treeDM = dynamic_cast<TTreeDM*>(dataModule_); treeDM && node)
      treeDM->OpenAt(DBTreeNodeID(node), force);
    openState_ = bosOpened;
    if (RootEnv && node) RootEnv->SetStatusText("Открытие узла \"" + node->Text() + "\"");
    Application->ProcessMessages();
  } catch (const EAbort&) {
  } catch (const Exception& error) {
    // The previous node's object must not stay under the new node's title.
    if (dataModule_) dataModule_->ForgetClientArea();
    ShowError("", &error);
  }
  if (root && IsLiveObject(root)) root->SetNowChangeNode(false);
  Screen->SetCursor(savedCursor);
  if (hasPendingNode_) {
    openState_ = bosPending;
    Perform(AM_TREECHANGED, 0, 0);
  } else {
    openState_ = bosIdle;
  }
  ApplyAccessToControls(this);
}

void TCustomBrowFrame::DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                                bool& defaultDraw) {
  DrawTreeNodeStyle(sender, node, state, defaultDraw);
}

void TCustomBrowFrame::DBTreeViewDblClick(TObject*) {}
void TCustomBrowFrame::DBTreeViewStartDrag(TObject*, TDragObject*&) {}

// ==== Drag and drop ===========================================================================

void TCustomBrowFrame::DBTreeViewMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y) {
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  if (!tree || !AdminMode || !shift.Contains(ssLeft)) return;
  dragSource_ = RefOf(tree, tree->GetNodeAt(x, y));
  if (!dragSource_.Assigned()) return;
  dragging_ = true;
  tree->BeginDrag(true);
}

void TCustomBrowFrame::DBTreeViewDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState,
                                          bool& accept) {
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  accept = false;
  if (!tree || !dynamic_cast<TDBTreeView*>(source)) return;
  TTreeNode* target = tree->GetNodeAt(x, y);
  TTreeNode* dragged = NodeOf(dragSource_);
  accept = target && dragged && target != dragged;
  tree->DropNode = accept ? target : nullptr;
}

void TCustomBrowFrame::DBTreeViewDragDrop(TObject* sender, TObject* source, Integer x, Integer y) {
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  if (auto* control = dynamic_cast<TControl*>(source)) control->EndDrag(false);
  if (tree && dynamic_cast<TDBTreeView*>(source)) {
    dropTarget_ = RefOf(tree, tree->GetNodeAt(x, y));
    dropAccepted_ = true;
    TTreeNode* dragged = NodeOf(dragSource_);
    TTreeNode* target = NodeOf(dropTarget_);
    if (dragged && target && dragged != target && TreeDragDropMenu) {
      const TPoint at = tree->ClientToScreen(TPoint{x, y});
      TreeDragDropMenu->Popup(at.X, at.Y);
    }
  }
  dragging_ = false;
}

void TCustomBrowFrame::DBTreeViewEndDrag(TObject* sender, TObject*, Integer, Integer) {
  if (auto* control = dynamic_cast<TControl*>(sender); control && control->Dragging()) control->EndDrag(false);
  dragging_ = false;
}

void TCustomBrowFrame::TreeDragDropMenuPopup(TObject*) {
  for (TMenuItem* item : {TreeMoveMI, TreeLinkMI})
    if (item) {
      item->SetEnabled(dropAccepted_);
      item->SetVisible(AdminMode);
    }
  if (DBTreeView) {
    TTreeNode* under = DBTreeView->DropNode ? DBTreeView->DropNode : DBTreeView->Selected();
    if (dropTarget_.Assigned()) under = NodeOf(dropTarget_);
    clickedNode_ = RefOf(dropTarget_.Assigned() ? dropTarget_.Tree : DBTreeView, under);
  }
  if (DelStartMenuMI) DelStartMenuMI->SetEnabled(false);
  // The drop is the menu's now: the clicked node carries it on.
  dropAccepted_ = false;
  if (DBTreeView) DBTreeView->DropNode = nullptr;
  IrMainF* mainForm = MainForm;
  const bool hasSetupPanel = mainForm && mainForm->HasSetupPanel();
  if (hasSetupPanel) {
    IrSetupFr* panel = mainForm->NeedSetupPanel();
    const Integer id = GetObjectID();
    panel->SetupPanelPrepareProjectItems(TreeToProjectMI, DelFromProjectMI, id, true);
    panel->SetupPanelPrepareProjectItems(NodeToProjectMI, DelFromProjectMI, id, false);
  }
  for (TMenuItem* item : {TreeToProjectMI, NodeToProjectMI, DelFromProjectMI})
    if (item) item->SetVisible(hasSetupPanel);
}

void TCustomBrowFrame::OpenNewWinMIClick(TObject*) {
  TTreeNode* node = NodeOf(clickedNode_);
  Variant result;
  GetQELApp()->OpenRoot(result, this, ".Дерево", "дерево_элемент", node);
}

// One edit of the data set behind a tree, with its controls off for the
// duration and a post at the end.
void TCustomBrowFrame::RunTreeEdit(TDBTreeView* tree, const std::function<void(TDataSet*)>& edit) {
  TDataSource* source = tree ? tree->DataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  if (!dataSet) return;
  const TIntfRef<IInterface> controls = AutoDisableControls(dataSet, true);
  edit(dataSet);
  PostDataSet(dataSet);
}

void TCustomBrowFrame::MoveOtherNode(const Variant& dragID, const Variant& dropID) {
  if (treeMoveItem_) {
    TDataSet* old = treeMoveItem_;
    treeMoveItem_ = nullptr;
    delete old;
  }
  treeMoveItem_ = NewQueryDataSet(this);
  if (!treeMoveItem_) return;
  SetDataSetListID(treeMoveItem_, "QEL");
  SetQuerySQL(treeMoveItem_, "EXEC SP_MOVETREEITEM :DRAG, :DROP");
  SetParamValueByName(treeMoveItem_, "DRAG", dragID, ftInteger);
  SetParamValueByName(treeMoveItem_, "DROP", dropID, ftInteger);
  // The guard spans the statement: one commit on success, a rollback on
  // failure, so a failed move leaves nothing half done.
  const TIntfRef<IInterface> transaction = AutoSaveTransaction(treeMoveItem_);
  try {
    ExecQuerySQL(treeMoveItem_);
    CommitTransaction(treeMoveItem_);
  } catch (...) {
    RollbackTransaction(treeMoveItem_);
    throw;
  }
}

void TCustomBrowFrame::TreeMoveMIClick(TObject*) {
  TTreeNode* dragged = NodeOf(dragSource_);
  TTreeNode* target = NodeOf(dropTarget_);
  if (!dragged || !target) return;
  TDBTreeView* tree = dragSource_.Tree;
  const Variant dragID = dragSource_.ID;
  const Variant dropID = dropTarget_.ID;
  const Variant oldParentID = dragged->Parent() ? DBTreeNodeID(dragged->Parent()) : Variant();
  if (tree->Selected() == dragged) {
    bool unchanged = false;
    RunTreeEdit(tree, [&](TDataSet* dataSet) {
      TField* parent = dataSet->FieldByName("PARENTID");
      if (VarEquals(parent->Value(), dropID)) {
        unchanged = true;
        return;
      }
      EditDataSet(dataSet);
      parent->SetValue(dropID);
    });
    if (unchanged) return;
  } else {
    TDataSource* source = tree->DataSource();
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    const TIntfRef<IInterface> controls = AutoDisableControls(dataSet, dataSet != nullptr);
    MoveOtherNode(dragID, dropID);
  }
  if (dropTarget_.Tree == tree) {
    dragged = tree->FindNode(dragID);
    target = tree->FindNode(dropID);
    if (dragged && target) dragged->MoveTo(target, naAddChild);
  } else {
    tree->RefreshNode(oldParentID, true);
    dropTarget_.Tree->RefreshNode(dropID, true);
  }
}

void TCustomBrowFrame::TreeLinkMIClick(TObject*) {
  if (!dragSource_.Assigned() || !dropTarget_.Assigned()) return;
  const Variant baseID = dragSource_.ID;
  const Variant parentID = dropTarget_.ID;
  TDBTreeView* tree = dropTarget_.Tree;
  RunTreeEdit(tree, [&](TDataSet* dataSet) {
    dataSet->Append();
    dataSet->FieldByName("BASEID")->SetValue(baseID);
    dataSet->FieldByName("PARENTID")->SetValue(parentID);
  });
  tree->RefreshNode(parentID, true);
}

void TCustomBrowFrame::TreeBaseMIClick(TObject*) {
  if (!dropTarget_.Assigned()) return;
  const Variant id = dropTarget_.ID;
  RunTreeEdit(DBTreeView, [&](TDataSet* dataSet) {
    EditDataSet(dataSet);
    dataSet->FieldByName("BASEID")->SetValue(id);
  });
}

void TCustomBrowFrame::TreeTypeMIClick(TObject*) {
  if (!dropTarget_.Assigned()) return;
  const Variant id = dropTarget_.ID;
  RunTreeEdit(DBTreeView, [&](TDataSet* dataSet) {
    EditDataSet(dataSet);
    dataSet->FieldByName("TYPEID")->SetValue(id);
  });
}

void TCustomBrowFrame::TreeCreateMIClick(TObject*) {
  if (!dragSource_.Assigned() || !dropTarget_.Assigned()) return;
  const Variant typeID = dragSource_.ID;
  const Variant parentID = dropTarget_.ID;
  RunTreeEdit(DBTreeView, [&](TDataSet* dataSet) {
    dataSet->Append();
    dataSet->FieldByName("TYPEID")->SetValue(typeID);
    dataSet->FieldByName("PARENTID")->SetValue(parentID);
  });
  if (DBTreeView) DBTreeView->RefreshNode(parentID, true);
}

void TCustomBrowFrame::TreeCreateItemMIClick(TObject*) {}

// ==== Refreshing the tree =====================================================================

void TCustomBrowFrame::TreeReCreateMIClick(TObject*) {
  if (!DBTreeView) return;
  TDBTreeListView* listView = DBTreeView->ListView();
  const TTVChangedEvent onChange = DBTreeView->OnChange;
  const TTVChangingEvent onChanging = DBTreeView->OnChanging;
  std::vector<TVarObject*> expanded;
  DBTreeView->SetVisible(false);
  DBTreeView->SetListView(nullptr);
  if (RootEnv) RootEnv->SetStatusText("Обновление дерева ...");
  if (TreeReCreateTimer) TreeReCreateTimer->SetEnabled(true);
  auto restore = [&] {
    for (TVarObject* id : expanded) delete id;
    expanded.clear();
    DBTreeView->OnChange = onChange;
    DBTreeView->OnChanging = onChanging;
    if (TreeReCreateTimer) TreeReCreateTimer->SetEnabled(false);
    DBTreeView->SetListView(listView);
    DBTreeView->SetVisible(true);
    if (RootEnv) RootEnv->SetStatusText(RootEnv->GetStatusText() + " Окончено.");
  };
  try {
    TTreeNode* first = DBTreeView->Items()->GetFirstNode();
    if (first) DBTreeView->CollectExpandedIDs(first, expanded);
    DBTreeView->OnChange = {};
    DBTreeView->OnChanging = {};
    const Variant currentID = DBTreeView->Selected() ? DBTreeNodeID(DBTreeView->Selected()) : Variant();
    if (first) {
      first->DeleteChildren();
      // Its children are read again only when it no longer counts as loaded.
      if (TDBNodeObject* object = DBNodeObjectOf(first)) object->Loaded = false;
      first->SetHasChildren(true);
    }
    DBTreeView->LocateNode(kTreeRootNodeID);
    for (TVarObject* id : expanded) {
      DBTreeView->LocateNode(id->Value);
      if (TTreeNode* node = DBTreeView->FindNode(id->Value)) node->Expand(false);
    }
    DBTreeView->OnChange = onChange;
    DBTreeView->OnChanging = onChanging;
    if (!VarIsEmpty(currentID)) DBTreeView->LocateNode(currentID);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomBrowFrame::TreeReCreateTimerTimer(TObject*) {
  if (RootEnv) RootEnv->SetStatusText(RootEnv->GetStatusText() + " .");
}

// ==== Commands ================================================================================

void TCustomBrowFrame::TreeHomeActionExecute(TObject*) {
  if (DBTreeView) DBTreeView->LocateNode(kTreeRootNodeID);
}

void TCustomBrowFrame::TreeUpActionExecute(TObject*) {
  if (!DBTreeView || !DBTreeView->Selected()) return;
  if (TTreeNode* parent = DBTreeView->Selected()->Parent()) DBTreeView->LocateNode(DBTreeNodeID(parent));
}

void TCustomBrowFrame::TreeViewActionExecute(TObject*) {
  if (!TreeViewPanel || !TreeListViewSplitter) return;
  const bool show = !TreeViewPanel->Visible();
  TreeViewPanel->SetVisible(show);
  TreeListViewSplitter->SetVisible(show);
  // Shown again, the splitter goes back to the right of the tree.
  if (show) TreeListViewSplitter->SetLeft(TreeViewPanel->Left() + TreeViewPanel->Width());
  if (TreeViewAction) TreeViewAction->SetChecked(show);
}

void TCustomBrowFrame::GotoClassMIClick(TObject* sender) { GotoLinked(GotoClassQuery, sender); }
void TCustomBrowFrame::GotoDocMIClick(TObject* sender) { GotoLinked(GotoDocQuery, sender); }

void TCustomBrowFrame::GotoLinked(const std::string& queryText, TObject* sender) {
  TControl* target = this;
  auto* senderComponent = dynamic_cast<TComponent*>(sender);
  if (senderComponent && senderComponent->Tag() != 0) {
    target = nullptr;
    if (Application->MainForm()) Application->MainForm()->Perform(AM_OPENTREE, 0, 0);
    if (TQELRoot* root = QELAppOrNil() ? QELAppOrNil()->LastRoot() : nullptr) target = root->LastForm();
    // The new window's frame is the tree frame there when the root keeps no form.
    if (!target && QELAppOrNil() && QELAppOrNil()->LastRoot())
      target = ClassOrNil<TCustomBrowFrame>(
          QELAppOrNil()->LastRoot()->FindObjectOfClass(TCustomBrowFrame::StaticClass()));
    if (!target) return;
  }
  const Integer clickedID = cbfrIntOf(clickedNode_.ID, 0);
  std::unique_ptr<TDataSet> query(NewQueryDataSet(nullptr));
  if (!query) return;
  SetDataSetListID(query.get(), "QEL");
  SetQuerySQL(query.get(), queryText + IntToStr(clickedID));
  query->Open();
  const Integer first = query->Fields()->Count() > 0 ? FieldAsIntegerDef(query->Fields()->Fields(0), 0) : 0;
  const Integer second = query->Fields()->Count() > 1 ? FieldAsIntegerDef(query->Fields()->Fields(1), 0) : 0;
  query->Close();
  query.reset();
  if (first == 0) return;
  target->Perform(AM_LOCATENODE, static_cast<WPARAM>(first), 0);
  Application->ProcessMessages();
  if (IsLiveObject(target)) target->Perform(AM_GOTOLINKED, static_cast<WPARAM>(second), 0);
}

void TCustomBrowFrame::AddStartMenuMIClick(TObject*) {}
void TCustomBrowFrame::DelStartMenuMIClick(TObject*) {}
void TCustomBrowFrame::ClearStartMenuMIClick(TObject*) {}

// ==== Placing actions =========================================================================

void TCustomBrowFrame::PlaceAction(TBasicAction* basic, TObjList*) {
  auto* action = dynamic_cast<TContainedAction*>(basic);
  if (!action || action->Tag() < 0 || action->Tag() > 1) return;
  const std::string category = action->Category();
  const char kind = category.empty() ? '\0' : category[0];
  const bool withCaption = action->Tag() == 1;
  switch (kind) {
    case '*':
      if (MainToolMenu)
        AddMenuItemByPath(MainToolMenu->Items(), action);
      else if (RightToolBar)
        AddToolButton(RightToolBar, action, true);
      action->SetCategory("1\\");
      if (RightToolBar) AddToolButton(RightToolBar, action, withCaption);
      break;
    case '1':
      action->SetCategory("1\\");
      if (RightToolBar) AddToolButton(RightToolBar, action, withCaption);
      break;
    case '0':
      if (MainToolMenu)
        AddMenuItemByPath(MainToolMenu->Items(), action);
      else if (RightToolBar)
        AddToolButton(RightToolBar, action, true);
      break;
    default:
      return;
  }
  action->SetTag(kPlacedActionTag);
  FitRightToolBar();
}

void TCustomBrowFrame::KeepPlaced(TBasicAction* action, TComponent* item) {
  action->FreeNotification(this);
  placed_.emplace_back(action, item);
}

std::vector<TComponent*> TCustomBrowFrame::PlacedItems(TBasicAction* action) const {
  std::vector<TComponent*> items;
  for (const auto& [placedAction, item] : placed_)
    if (placedAction == action) items.push_back(item);
  return items;
}

TMenuItem* TCustomBrowFrame::AddMenuItemByPath(TMenuItem* parent, TBasicAction* basic) {
  auto* action = dynamic_cast<TContainedAction*>(basic);
  std::string path = action ? Copy(action->Category(), 2, 0x7fffffff) : std::string();
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  while (!path.empty()) {
    const int slash = Pos("\\", path);
    const std::string caption = slash > 0 ? Copy(path, 1, slash - 1) : path;
    path = slash > 0 ? Copy(path, slash + 1, 0x7fffffff) : std::string();
    if (caption.empty()) continue;
    TMenuItem* next = nullptr;
    for (int i = 0; i < parent->Count() && !next; ++i)
      if (parent->Items(i)->Caption() == caption) next = parent->Items(i);
    if (!next) {
      next = new TMenuItem(this);
      next->SetCaption(caption);
      next->SetImageIndex(kCategoryMenuImage);
      parent->Add(next);
      categoryMenus_.push_back(next);
    }
    parent = OpenCategoryMenu(next);
  }
  auto* item = new TMenuItem(this);
  item->SetAction(basic);
  parent->Add(item);
  KeepPlaced(basic, item);
  return item;
}

// A sub-menu that a menu keeps hidden or disabled until it has something
// to hold ("Печать" and "Сценарии" of the client frame) is shown and opens
// once an item goes into it: a disabled sub-menu cannot be opened at all.
TMenuItem* TCustomBrowFrame::OpenCategoryMenu(TMenuItem* menu) {
  if (menu->Visible() && menu->Enabled()) return menu;
  const bool known = std::any_of(openedMenus_.begin(), openedMenus_.end(),
                                 [menu](const TOpenedMenu& opened) { return opened.Item == menu; });
  if (!known) {
    openedMenus_.push_back({menu, menu->Visible(), menu->Enabled()});
    menu->FreeNotification(this);
  }
  menu->SetVisible(true);
  menu->SetEnabled(true);
  return menu;
}

// When the items of freed actions have gone, the sub-menus left empty go
// too: those made for them are freed, those opened for them are put back
// as they were, so that a menu never shows a sub-menu with nothing in it.
void TCustomBrowFrame::TidyCategoryMenus() {
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = categoryMenus_.rbegin(); it != categoryMenus_.rend(); ++it)
      if ((*it)->Count() == 0) {
        TMenuItem* empty = *it;
        categoryMenus_.erase(std::next(it).base());
        delete empty;
        changed = true;
        break;
      }
  }
  std::erase_if(openedMenus_, [](const TOpenedMenu& opened) {
    if (opened.Item->Count() > 0) return false;
    opened.Item->SetVisible(opened.Visible);
    opened.Item->SetEnabled(opened.Enabled);
    return true;
  });
}

TToolButton* TCustomBrowFrame::AddToolButton(TToolBar* bar, TBasicAction* action, bool showCaption) {
  auto* button = new TToolButton(this);
  Integer left = 0;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    left = std::max(left, bar->Buttons(i)->Left() + bar->Buttons(i)->Width());
  button->SetLeft(left);
  button->SetParent(bar);
  button->SetAction(action);
  if (!showCaption) button->SetCaption("");
  KeepPlaced(action, button);
  return button;
}

// ==== IXQELClientForm =========================================================================

TRootEnv* TCustomBrowFrame::GetRootEnv() { return RootEnv; }

Integer TCustomBrowFrame::GetObjectID() {
  TDataSource* source = DBTreeView ? DBTreeView->DataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  return dataSet && dataSet->Active() ? FieldAsIntegerDef(dataSet->FindField("ID"), 0) : 0;
}

std::string TCustomBrowFrame::GetObjectText() { return dataModule_ ? dataModule_->AppliedIDs().PanelScriptID : std::string(); }

void TCustomBrowFrame::SetBoundsAndShow(Integer left, Integer top, Integer width, Integer height) {
  SetBounds(left, top, width, height);
  Show();
  Repaint();
  Application->ProcessMessages();
  Application->ProcessMessages();
}

void TCustomBrowFrame::RefreshTree() { TreeReCreateMIClick(this); }

// ==== Registration ============================================================================

QEL_RTTI(TCustomBrowFrame) {
  c.Field("TreePanel", &TCustomBrowFrame::TreePanel);
  c.Field("TreeViewPanel", &TCustomBrowFrame::TreeViewPanel);
  c.Field("TreeGroupBox", &TCustomBrowFrame::TreeGroupBox);
  c.Field("TreeMessagePanel", &TCustomBrowFrame::TreeMessagePanel);
  c.Field("DBTreeView", &TCustomBrowFrame::DBTreeView);
  c.Field("TreeListViewSplitter", &TCustomBrowFrame::TreeListViewSplitter);
  c.Field("TreeListViewPanel", &TCustomBrowFrame::TreeListViewPanel);
  c.Field("StartMenuTB", &TCustomBrowFrame::StartMenuTB);
  c.Field("TreeViewTB", &TCustomBrowFrame::TreeViewTB);
  c.Field("MainMenuTB", &TCustomBrowFrame::MainMenuTB);
  c.Field("WinMenuTB", &TCustomBrowFrame::WinMenuTB);
  c.Field("TreeHomeAction", &TCustomBrowFrame::TreeHomeAction);
  c.Field("TreeUpAction", &TCustomBrowFrame::TreeUpAction);
  c.Field("TreeViewAction", &TCustomBrowFrame::TreeViewAction);
  c.Field("MainToolMenu", &TCustomBrowFrame::MainToolMenu);
  c.Field("HelpMI", &TCustomBrowFrame::HelpMI);
  c.Field("AboutMI", &TCustomBrowFrame::AboutMI);
  c.Field("ExitMI", &TCustomBrowFrame::ExitMI);
  c.Field("TreeDragDropMenu", &TCustomBrowFrame::TreeDragDropMenu);
  c.Field("TreeCancelMI", &TCustomBrowFrame::TreeCancelMI);
  c.Field("OpenNewWinMI", &TCustomBrowFrame::OpenNewWinMI);
  c.Field("TreeMoveMI", &TCustomBrowFrame::TreeMoveMI);
  c.Field("TreeLinkMI", &TCustomBrowFrame::TreeLinkMI);
  c.Field("TreeTypeMI", &TCustomBrowFrame::TreeTypeMI);
  c.Field("TreeBaseMI", &TCustomBrowFrame::TreeBaseMI);
  c.Field("TreeCreateMI", &TCustomBrowFrame::TreeCreateMI);
  c.Field("TreeCreateItemMI", &TCustomBrowFrame::TreeCreateItemMI);
  c.Field("TreeReCreateMI", &TCustomBrowFrame::TreeReCreateMI);
  c.Field("AddStartMenuMI", &TCustomBrowFrame::AddStartMenuMI);
  c.Field("DelStartMenuMI", &TCustomBrowFrame::DelStartMenuMI);
  c.Field("ClearStartMenuMI", &TCustomBrowFrame::ClearStartMenuMI);
  c.Field("TreeToProjectMI", &TCustomBrowFrame::TreeToProjectMI);
  c.Field("NodeToProjectMI", &TCustomBrowFrame::NodeToProjectMI);
  c.Field("DelFromProjectMI", &TCustomBrowFrame::DelFromProjectMI);
  c.Field("GotoClass", &TCustomBrowFrame::GotoClass);
  c.Field("GotoClassMI", &TCustomBrowFrame::GotoClassMI);
  c.Field("GotoClassWinMI", &TCustomBrowFrame::GotoClassWinMI);
  c.Field("GotoDoc", &TCustomBrowFrame::GotoDoc);
  c.Field("GotoDocMI", &TCustomBrowFrame::GotoDocMI);
  c.Field("GotoDocWinMI", &TCustomBrowFrame::GotoDocWinMI);
  c.Field("TreeReCreateTimer", &TCustomBrowFrame::TreeReCreateTimer);
  c.Property("TreeChildTypeList", &TCustomBrowFrame::TreeChildTypeList);
  c.Property("TreeMoveItem", &TCustomBrowFrame::TreeMoveItem);
  c.Method<&TCustomBrowFrame::DBTreeViewChange>("DBTreeViewChange");
  c.Method<&TCustomBrowFrame::DBTreeViewChanging>("DBTreeViewChanging");
  c.Method<&TCustomBrowFrame::DBTreeViewCustomDrawItem>("DBTreeViewCustomDrawItem");
  c.Method<&TCustomBrowFrame::DBTreeViewDblClick>("DBTreeViewDblClick");
  c.Method<&TCustomBrowFrame::DBTreeViewDragDrop>("DBTreeViewDragDrop");
  c.Method<&TCustomBrowFrame::DBTreeViewDragOver>("DBTreeViewDragOver");
  c.Method<&TCustomBrowFrame::DBTreeViewEndDrag>("DBTreeViewEndDrag");
  c.Method<&TCustomBrowFrame::DBTreeViewMouseMove>("DBTreeViewMouseMove");
  c.Method<&TCustomBrowFrame::DBTreeViewStartDrag>("DBTreeViewStartDrag");
  c.Method<&TCustomBrowFrame::TreeDragDropMenuPopup>("TreeDragDropMenuPopup");
  c.Method<&TCustomBrowFrame::OpenNewWinMIClick>("OpenNewWinMIClick");
  c.Method<&TCustomBrowFrame::TreeMoveMIClick>("TreeMoveMIClick");
  c.Method<&TCustomBrowFrame::TreeLinkMIClick>("TreeLinkMIClick");
  c.Method<&TCustomBrowFrame::TreeBaseMIClick>("TreeBaseMIClick");
  c.Method<&TCustomBrowFrame::TreeTypeMIClick>("TreeTypeMIClick");
  c.Method<&TCustomBrowFrame::TreeCreateMIClick>("TreeCreateMIClick");
  c.Method<&TCustomBrowFrame::TreeCreateItemMIClick>("TreeCreateItemMIClick");
  c.Method<&TCustomBrowFrame::TreeReCreateMIClick>("TreeReCreateMIClick");
  c.Method<&TCustomBrowFrame::TreeReCreateTimerTimer>("TreeReCreateTimerTimer");
  c.Method<&TCustomBrowFrame::TreeHomeActionExecute>("TreeHomeActionExecute");
  c.Method<&TCustomBrowFrame::TreeUpActionExecute>("TreeUpActionExecute");
  c.Method<&TCustomBrowFrame::TreeViewActionExecute>("TreeViewActionExecute");
  c.Method<&TCustomBrowFrame::GotoClassMIClick>("GotoClassMIClick");
  c.Method<&TCustomBrowFrame::GotoDocMIClick>("GotoDocMIClick");
  c.Method<&TCustomBrowFrame::AddStartMenuMIClick>("AddStartMenuMIClick");
  c.Method<&TCustomBrowFrame::DelStartMenuMIClick>("DelStartMenuMIClick");
  c.Method<&TCustomBrowFrame::ClearStartMenuMIClick>("ClearStartMenuMIClick");
  c.Implements<IXQELClientForm>();
  c.Implements<IXQELActionBar>();
}

QEL_MESSAGES(TCustomBrowFrame) {
  m.Handle<&TCustomBrowFrame::AMLocateNode>(AM_LOCATENODE);
  m.Handle<&TCustomBrowFrame::AMRefreshTree>(AM_REFRESHTREE);
  m.Handle<&TCustomBrowFrame::AMUpdateClients>(AM_UPDATECLIENTS);
  m.Handle<&TCustomBrowFrame::AMTreeChanged>(AM_TREECHANGED);
}

}  // namespace qel
