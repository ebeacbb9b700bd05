/*
 * Links a tree of objects to the tree data module of the current window. AfterConstruction binds
 * the tree to four sources of that module; from then on each node change goes through
 * DBTreeViewChange, which opens the module at the node's ID. The module is picked up at the first
 * change and kept as a borrowed pointer, which Notification clears and the destructor releases.
 * Expanding a node is left out while the page is hidden and made up for in FormShow.
 */
#include "forms/qelwiztreef.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Colour 12639424 is the money green of the tree panes.
const TFormText wizTreeFormText("TWizTreeForm", R"(inherited WizTreeForm: TWizTreeForm
  object DBTreeView: TDBTreeView
    Width = 284
    Align = alLeft
    Color = 12639424
    FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
    FieldTextStyle = 'TEXTSTYLE'
    OnChange = DBTreeViewChange
    OnCustomDrawItem = DBTreeViewCustomDrawItem
  end
  object WizTreeSplitter: TQELSplitter
    Width = 4
    Align = alLeft
  end
end)");

void InitializeQelwiztreef() {
  RegisterClasses({TWizTreeForm::StaticClass()});
  RegisterScriptClasses({TWizTreeForm::StaticClass()});
}
[[maybe_unused]] const bool qelwiztreefRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelwiztreef", &InitializeQelwiztreef, nullptr});

}  // namespace

TWizTreeForm::~TWizTreeForm() {
  // The module can outlive the page, so the request for its removal notice is withdrawn here.
  if (treeDM_) treeDM_->RemoveFreeNotification(this);
}

void TWizTreeForm::AfterConstruction() {
  TWizForm::AfterConstruction();
  // This is set before the sources are bound below, so it is in force when the tree first loads.
  SetSelectRootOnTrees(true);
  if (!DBTreeView) return;
  DBTreeView->SetReadOnly(true);
  DBTreeView->SetRightClickSelect(true);
  // The key and parent columns are given by name; they are the same ID and PARENTID that
  // FieldNames lists in the form text.
  if (DBTreeView->FieldIds()) DBTreeView->FieldIds()->SetText("ID");
  if (DBTreeView->FieldParentIds()) DBTreeView->FieldParentIds()->SetText("PARENTID");
  // All four sources belong to the same module of the current root window, so the page must be
  // made while that window is the current one.
  DBTreeView->SetRootSource(CurrentRootDataSource("TreeDM.RootDS"));
  DBTreeView->SetDataSource(CurrentRootDataSource("TreeDM.ObjDS"));
  DBTreeView->SetDataSetSource(CurrentRootDataSource("TreeDM.PathDS"));
  DBTreeView->SetNodeDataSource(CurrentRootDataSource("TreeDM.NodesDS"));
}

void TWizTreeForm::DBTreeViewChange(TObject*, TTreeNode* node) {
  // The global TreeDM is read once. If it points to another module later, the page stays with the
  // first one until that is removed, after which the next node change picks up the global again.
  if (!treeDM_ && TreeDM) {
    treeDM_ = TreeDM;
    treeDM_->FreeNotification(this);
  }
  if (!treeDM_ || !node) return;
  // A node without a database object behind it is opened by one level, not through its whole
  // subtree. A hidden page skips this, and FormShow does it for the selected node.
  if (!DBNodeObjectOf(node) && Visible()) node->Expand(false);
  treeDM_->OpenAt(DBTreeNodeID(node), false);
}

void TWizTreeForm::DBTreeViewCustomDrawItem(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state,
                                            bool& defaultDraw) {
  DrawTreeNodeStyle(sender, node, state, defaultDraw);
}

void TWizTreeForm::FormShow(TObject* sender) {
  TWizForm::FormShow(sender);
  TTreeNode* selected = DBTreeView ? DBTreeView->Selected() : nullptr;
  // The selection may have been made before the page was visible, when DBTreeViewChange left the
  // node closed.
  if (selected && !DBNodeObjectOf(selected)) selected->Expand(false);
}

void TWizTreeForm::FormClose(TObject* sender, TCloseAction& action) { TWizForm::FormClose(sender, action); }

void TWizTreeForm::Notification(TComponent* component, TOperation operation) {
  TWizForm::Notification(component, operation);
  // Clearing the pointer also lets DBTreeViewChange take up a new module later.
  if (operation == opRemove && component == treeDM_) treeDM_ = nullptr;
}

QEL_RTTI(TWizTreeForm) {
  c.Field("DBTreeView", &TWizTreeForm::DBTreeView);
  c.Field("WizTreeSplitter", &TWizTreeForm::WizTreeSplitter);
  c.Method<&TWizTreeForm::DBTreeViewChange>("DBTreeViewChange");
  c.Method<&TWizTreeForm::DBTreeViewCustomDrawItem>("DBTreeViewCustomDrawItem");
  c.Method<&TWizTreeForm::FormShow>("FormShow");
  c.Method<&TWizTreeForm::FormClose>("FormClose");
}

}  // namespace qel
