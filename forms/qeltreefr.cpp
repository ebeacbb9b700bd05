/*
 * Shows the object tree in a frame and passes the user's choice of node to the tree data module.
 * After construction the tree view is tied to that module's four data sources by name. From then
 * on a change of node finds the module as the owner of the view's data source and calls its
 * OpenAt. That owner is kept between changes, and free notifications make sure that it is
 * forgotten when it is destroyed.
 */
#include "forms/qeltreefr.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/db/datasource.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText treeFrameText("TTreeFrame", R"(inherited TreeFrame: TTreeFrame
  inherited GroupBox: TQELFilterGroupBox
    object DBTreeView: TDBTreeView
      Left = 6
      Top = 19
      Width = 308
      Height = 215
      Align = alClient
      Color = 12639424
      FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
      FieldTextStyle = 'TEXTSTYLE'
      TabOrder = 0
      OnChange = DBTreeViewChange
      OnCustomDrawItem = DBTreeViewCustomDrawItem
    end
  end
end)");

void InitializeQeltreefr() {
  RegisterClasses({TTreeFrame::StaticClass()});
  RegisterScriptClasses({TTreeFrame::StaticClass()});
}
[[maybe_unused]] const bool qeltreefrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qeltreefr", &InitializeQeltreefr, nullptr});

}  // namespace

TTreeFrame::~TTreeFrame() {
  // Ends the subscription made in DBTreeViewChange, or the owner would later notify a frame that
  // is gone.
  if (sourceOwner_) sourceOwner_->RemoveFreeNotification(this);
}

void TTreeFrame::AfterConstruction() {
  TDBGroupBoxFrame::AfterConstruction();
  if (!DBTreeView) return;
  DBTreeView->SetReadOnly(true);
  DBTreeView->SetRightClickSelect(true);
  // Adds to the options already set instead of replacing them.
  DBTreeView->SetOptions(DBTreeView->Options() + TTreeViewOptions{tvoKeepCollapsedNodes});
  DBTreeView->SetDefaultItemHeight(16);
  if (DBTreeView->FieldIds()) DBTreeView->FieldIds()->SetText("ID");
  if (DBTreeView->FieldParentIds()) DBTreeView->FieldParentIds()->SetText("PARENTID");
  // The tree data module of the window the frame is made in.
  DBTreeView->SetRootSource(CurrentRootDataSource("TreeDM.RootDS"));
  // The sources are looked up once, at construction; nothing in this unit looks them up again if
  // the module is replaced.
  DBTreeView->SetDataSource(CurrentRootDataSource("TreeDM.ObjDS"));
  DBTreeView->SetDataSetSource(CurrentRootDataSource("TreeDM.PathDS"));
  DBTreeView->SetNodeDataSource(CurrentRootDataSource("TreeDM.NodesDS"));
}

void TTreeFrame::Notification(TComponent* component, TOperation operation) {
  TDBGroupBoxFrame::Notification(component, operation);
  // With the pointer cleared, the destructor leaves the freed owner alone and the next change of
  // node looks for an owner again.
  if (operation == opRemove && component == sourceOwner_) sourceOwner_ = nullptr;
}

void TTreeFrame::DBTreeViewChange(TObject*, TTreeNode* node) {
  if (!DBTreeView || !node) return;
  if (!sourceOwner_) {
    TDataSource* source = DBTreeView->DataSource();
    sourceOwner_ = source ? source->Owner() : nullptr;
    if (sourceOwner_) sourceOwner_->FreeNotification(this);
  }
  if (!sourceOwner_) return;
  // A node that has no data object yet is expanded before its ID is read below.
  if (!DBNodeObjectOf(node)) node->Expand(false);
  // Passes no force, so choosing the node that the element list already shows does not reopen it.
  // An owner of another class is ignored.
  if (auto* treeModule = dynamic_cast<TTreeDM*>(sourceOwner_)) treeModule->OpenAt(DBTreeNodeID(node), false);
}

void TTreeFrame::DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                          bool& defaultDraw) {
  DrawTreeNodeStyle(sender, node, state, defaultDraw);
}

QEL_RTTI(TTreeFrame) {
  c.Field("DBTreeView", &TTreeFrame::DBTreeView);
  c.Method<&TTreeFrame::DBTreeViewChange>("DBTreeViewChange");
  c.Method<&TTreeFrame::DBTreeViewCustomDrawItem>("DBTreeViewCustomDrawItem");
}

}  // namespace qel
