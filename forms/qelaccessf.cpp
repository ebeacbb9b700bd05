/*
 * Runs the rights window as a chain of reactions. Selecting a tree node sets the parameters of the
 * operations list and of the one-operation list and reads the operations again; moving to another
 * operation updates the check box; clicking a GRANTED or DENIED cell edits and posts the
 * operation's row. AfterConstruction must create the lists before any of this, because the
 * handlers reach them through their data sources. The drag handlers share the drag and drop
 * identifiers, which outlive the drag so that the popup menu can use them.
 */
#include "forms/qelaccessf.h"

#include "application/qel0dm.h"
#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "data/qellib.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// Of the three grids only the operations grid is not read-only, and it is the one whose cells
// toggle. Its cell handler is missing from this text because AfterConstruction attaches it. The
// check box has no handler either: ticking it stores nothing until the next click on a GRANTED or
// DENIED cell.
const TFormText accessFormText("TAccessForm", R"(inherited AccessForm: TAccessForm
  Width = 808
  Height = 512
  Caption = 'Настройка доступа'
  OnShow = FormShow
  object DBTreeView: TDBTreeView
    Width = 241
    Align = alLeft
    Color = clMoneyGreen
    ReadOnly = True
    HideSelection = False
    RightClickSelect = True
    ShowButtons = True
    ShowLines = True
    ShowRoot = True
    RootSource = RootDS
    DataSetSource = PathDS
    NodeDataSource = NodesDS
    FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
    FieldTypeID = 'TYPEID'
    FieldTextStyle = 'TEXTSTYLE'
    DataSetIds = 'ID'
    AutoCollapsed = False
    OnAfterChange = DBTreeViewAfterChange
    OnDragDrop = DBTreeViewDragDrop
    OnDragOver = DBTreeViewDragOver
    OnEndDrag = DBTreeViewEndDrag
    OnMouseMove = DBTreeViewMouseMove
  end
  object Splitter1: TSplitter
    Left = 241
    Width = 4
    Align = alLeft
  end
  object Panel1: TPanel
    Align = alClient
    BevelOuter = bvNone
    object Panel2: TPanel
      Width = 250
      Align = alLeft
      BevelOuter = bvNone
      inline GridFrameUsers: TGridFrame
        Align = alClient
        Caption = 'Пользователи'
        DataSource = UserDS
        ReadOnly = True
      end
    end
    object Splitter2: TSplitter
      Left = 250
      Width = 4
      Align = alLeft
    end
    object Panel3: TPanel
      Align = alClient
      BevelOuter = bvNone
      object ChildPanel: TPanel
        Height = 24
        Align = alBottom
        BevelOuter = bvNone
        object ChildCheckBox: TCheckBox
          Left = 8
          Top = 4
          Width = 240
          Height = 17
          Caption = '- распространить на потомков'
        end
      end
      inline GridFrameAccessUsers: TGridFrame
        Height = 150
        Align = alBottom
        Caption = 'Права установлены для'
        DataSource = OneOperDS
        ReadOnly = True
      end
      object QELSplitter1: TQELSplitter
        Height = 6
        Align = alBottom
      end
      inline GridFrameTypeAccess: TGridFrame
        Align = alClient
        Caption = 'Операции'
        DataSource = OperDS
      end
    end
  end
  object TreeDragDropMenu: TPopupMenu
    object TreeCancelMI: TMenuItem
      Caption = 'Отменить'
      Default = True
    end
    object TreeSepMI1: TMenuItem
      Caption = '-'
    end
    object TreeMoveMI: TMenuItem
      Caption = 'Переместить'
    end
    object TreeLinkMI: TMenuItem
      Caption = 'Создать ярлык'
      OnClick = TreeLinkMIClick
    end
    object TreeSepMI2: TMenuItem
      Caption = '-'
      Visible = False
    end
    object TreeReCreateMI: TMenuItem
      Caption = 'Обновить'
      OnClick = TreeReCreateMIClick
    end
  end
  object UserDS: TQELDataSource
  end
  object OperDS: TQELDataSource
  end
  object OneOperDS: TQELDataSource
  end
  object RootDS: TQELDataSource
  end
  object NodesDS: TQELDataSource
  end
  object PathDS: TQELDataSource
  end
end)");

// Besides registering the class, this puts it into MainDMForms().AccessFormClass, so that the form
// can be created through that reference without naming its type.
void InitializeQelaccessf() {
  RegisterClasses({TAccessForm::StaticClass()});
  RegisterScriptClasses({TAccessForm::StaticClass()});
  MainDMForms().AccessFormClass = TAccessForm::StaticClass();
}
[[maybe_unused]] const bool qelaccessfRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelaccessf", &InitializeQelaccessf, nullptr});

// The operations that can spread to the descendants: their DENIED mark is
// not theirs to toggle.
bool IsSpreadingOperation(Integer typeID) { return typeID == -311001 || typeID == -311002; }

// Nodes of forms (and what lies on them) carry type IDs in this range.
bool IsFormNodeType(Integer typeID) { return -300999 < typeID && typeID < -299999; }

// Nodes of this range have no descendants a right could spread to.
bool HidesChildPanel(Integer typeID) { return -400000 < typeID && typeID < -299999; }

// Gives 0 for no node and for a node without an object. As 0 lies outside both ranges above, such
// a node counts as no form and keeps the child panel visible.
Integer AccessNodeType(const TTreeNode* node) {
  const TDBNodeObject* object = DBNodeObjectOf(node);
  return object ? object->TypeID : 0;
}

// Empty and null both become 0, so a blank identifier or a null column never reaches AsInteger.
Integer AccessIntegerOf(const Variant& value) {
  return VarIsEmpty(value) || VarIsNull(value) ? 0 : value.AsInteger();
}

}  // namespace

void TAccessForm::AfterConstruction() {
  inherited::AfterConstruction();
  if (DBTreeView) {
    if (DBTreeView->FieldIds()) DBTreeView->FieldIds()->SetText("ID");
    if (DBTreeView->FieldParentIds()) DBTreeView->FieldParentIds()->SetText("PARENTID");
    if (QELMainDM) DBTreeView->SetImages(QELMainDM->NavigatorHotImages);
  }
  if (TreeDragDropMenu && QELMainDM) TreeDragDropMenu->SetImages(QELMainDM->NavigatorHotImages);
  // The grid belongs to the embedded frame, so its click is attached here, once the frame and its
  // grid are known to exist.
  if (GridFrameTypeAccess && GridFrameTypeAccess->DBGrid)
    GridFrameTypeAccess->DBGrid->OnCellClick = EventOf<&TAccessForm::GridFrameTypeAccessDBGridCellClick>(this);
  if (!ComponentState().Contains(csDesigning)) CreateLists();
}

// Creates all six lists first and opens them only at the end, so a scroll handler that runs during
// opening already finds the other lists in place.
void TAccessForm::CreateLists() {
  auto make = [](TQELDataSource* source, const char* name, const char* list, const char* params, const char* keys,
                 TDataSource* master) {
    // The data set may come back null; the callers below therefore test it before attaching
    // handlers.
    TDataSet* dataSet = CreateDataSourceDataSet(source, name, list, params, keys, master);
    if (dataSet) dataSet->SetTag(-1);
    return dataSet;
  };
  // These three serve the tree, which the form text binds to their sources. They have neither keys
  // nor a master.
  make(NodesDS, "NodesQ", "дерево_потомки_дост", ":Ident", "", nullptr);
  make(PathDS, "PathQ", "дерево_путь", ":Root, :Ident", "", nullptr);
  make(RootDS, "RootQ", "дерево_корни_доступ", ":Root", "", nullptr);
  if (TDataSet* users = make(UserDS, "UserTable", "доступ_пользователи", ":ID, :FILTER, :ORDER", "UID", nullptr))
    users->AfterScroll = EventOf<&TAccessForm::UserTableADOAfterScroll>(this);
  // UserDS as master supplies the user; TRID and FORMID are set by DBTreeViewAfterChange whenever
  // the node changes.
  if (TDataSet* operations =
          make(OperDS, "OperTable", "доступ_операции_н", ":TRID, :UID, :FORMID, :FILTER", "TYPEID", UserDS))
    operations->AfterScroll = EventOf<&TAccessForm::OperTableADOAfterScroll>(this);
  if (TDataSet* oneOperation = make(OneOperDS, "OneOperTable", "доступ_операция_н",
                                    ":PARENTID, :TYPEID, :FORMID, :FILTER, :ORDER", "PARENTID;TYPEID;SENDER", OperDS))
    LinkToMasterSource(oneOperation, OperDS, false);
  // Masters come before their details here: users, then operations, then the one-operation list.
  for (TDataSet* dataSet : {RootQ(), PathQ(), NodesQ(), UserTable(), OperTable(), OneOperTable()})
    if (dataSet) dataSet->Open();
}

// Each call looks the data set up again through its source, and the answer can be null, for
// instance at design time, when CreateLists does not run.
TDataSet* TAccessForm::RootQ() const { return DataSourceDataSet(RootDS); }
TDataSet* TAccessForm::PathQ() const { return DataSourceDataSet(PathDS); }
TDataSet* TAccessForm::NodesQ() const { return DataSourceDataSet(NodesDS); }
TDataSet* TAccessForm::UserTable() const { return DataSourceDataSet(UserDS); }
TDataSet* TAccessForm::OperTable() const { return DataSourceDataSet(OperDS); }
TDataSet* TAccessForm::OneOperTable() const { return DataSourceDataSet(OneOperDS); }

void TAccessForm::FormShow(TObject* sender) {
  inherited::FormShow(sender);
  // The lists were opened during construction, so the tree already has rows in which to find its
  // start node.
  if (DBTreeView) DBTreeView->LocateNode(Variant(kAccessTreeStartID));
}

// ---- The tree and the operations

void TAccessForm::DBTreeViewAfterChange(TDBTreeView*, const Variant& id) {
  // A pending edit is posted while the list still has the old node's parameters; they change
  // further down.
  if (TDataSet* oneOperation = OneOperTable()) PostDataSet(oneOperation);
  TTreeNode* node = DBTreeView ? DBTreeView->Selected() : nullptr;
  Integer typeID = AccessNodeType(node);
  // A cell click copies this box into CHILD, so a tick left from the previous node must not carry
  // over to the new one.
  if (ChildCheckBox) ChildCheckBox->SetChecked(false);
  // This range is wider than that of the form nodes: type -300300 is a form node and hides the
  // panel, while -350000 hides it without being one.
  if (ChildPanel) ChildPanel->SetVisible(!HidesChildPanel(typeID));
  const Integer nodeID = AccessIntegerOf(id);
  // The rights of a form are those of the nearest object above it that is
  // no form, narrowed to the form.
  Integer rightsID = nodeID;
  // Climbs until a node that is no form or has no parent. For a form node 70 below object 12, the
  // loop ends with rightsID 12, giving TRID 12, FORMID 70 and PARENTID 70. For object 12 itself it
  // never runs, giving TRID 12, FORMID 0 and PARENTID 12.
  while (node && IsFormNodeType(typeID) && node->Parent()) {
    node = node->Parent();
    typeID = AccessNodeType(node);
    rightsID = AccessIntegerOf(DBTreeNodeID(node));
  }
  // FORMID 0 means that nothing was climbed, so the operations are those of the node itself. A
  // form node without a parent ends here too.
  const Variant formID(rightsID == nodeID ? Integer{0} : nodeID);
  SetParamValueByName(OperTable(), "TRID", Variant(rightsID), ftInteger);
  SetParamValueByName(OperTable(), "FORMID", formID, ftInteger);
  SetParamValueByName(OneOperTable(), "FORMID", formID, ftInteger);
  // PARENTID takes the selected node, not the climbed one as TRID does. Both parameters of this
  // list are set before the refresh below, because the list follows the operations' row and must
  // already hold the new node when that row changes.
  SetParamValueByName(OneOperTable(), "PARENTID", Variant(nodeID), ftInteger);
  RefreshDataSet(OperTable());
}

// Only an administrator changes rights here (the lists' modify procedures
// check again on the server). The DENIED mark of an operation that spreads
// to the descendants stays; the click still records the spreading and
// clears the grant.
void TAccessForm::GridFrameTypeAccessDBGridCellClick(TGridVector* column) {
  // Columns of another kind, or without a field, are ignored, as is every click outside
  // administrator mode.
  auto* vector = dynamic_cast<TQELDBVector*>(column);
  TField* field = vector ? vector->GetField() : nullptr;
  if (!field || !AdminMode) return;
  // Upper case makes the comparison independent of how the database spells the column. Clicks on
  // columns other than these two change nothing.
  const std::string name = UpperCase(field->FieldName());
  const bool granted = name == "GRANTED";
  if (!granted && name != "DENIED") return;
  TDataSet* dataSet = field->DataSet();
  // GRANTED can always toggle; DENIED toggles unless the operation spreads. For type -311001 with
  // GRANTED set, a click on DENIED leaves DENIED as it was, clears GRANTED and stores the check
  // box in CHILD.
  const bool toggles = granted || !IsSpreadingOperation(AccessIntegerOf(OperTable()->FieldByName("TYPEID")->Value()));
  TField* child = dataSet->FieldByName("CHILD");
  TField* other = dataSet->FieldByName(granted ? "DENIED" : "GRANTED");
  EditDataSet(dataSet);
  // The box is read before the post, since the scroll handler overwrites it from the row's CHILD.
  child->SetAsBoolean(ChildCheckBox && ChildCheckBox->Checked());
  if (toggles) field->SetAsBoolean(!field->AsBoolean());
  // Clearing the opposite mark keeps the two from being set together. From GRANTED 0 and DENIED 1,
  // a click on GRANTED gives 1 and 0; a second click gives 0 and 0, so neither is set.
  other->SetAsBoolean(false);
  dataSet->Post();
  // The users for whom the operation is set follow the operation's row,
  // which stays where it was: read them again, or the new mark is missing.
  RefreshDataSet(OneOperTable());
}

// Brings the check box in line with the current operation. It is shown only for the spreading
// operations, but it takes CHILD for the others too, so a click on such a row writes the row's own
// value back instead of a leftover from another row.
void TAccessForm::OperTableADOAfterScroll(TDataSet* dataSet) {
  if (!ChildCheckBox || !dataSet) return;
  ChildCheckBox->SetChecked(dataSet->FieldByName("CHILD")->AsBoolean());
  ChildCheckBox->SetVisible(IsSpreadingOperation(AccessIntegerOf(dataSet->FieldByName("TYPEID")->Value())));
}

// Adds an explicit reading of the one-operation list to the check box update.
void TAccessForm::OperTableClientAfterScroll(TDataSet* dataSet) {
  OperTableADOAfterScroll(dataSet);
  RefreshDataSet(OneOperTable());
}

// Only Oracle needs the user handed over: elsewhere the operations follow
// the users as their master.
void TAccessForm::UserTableADOAfterScroll(TDataSet* dataSet) {
  if (!IsOracle() || !dataSet) return;
  // The user comes from the UIDT column, although the list is keyed by UID. A null there is passed
  // on as 0.
  SetParamValueByName(OperTable(), "UID", Variant(AccessIntegerOf(dataSet->FieldByName("UIDT")->Value())),
                      ftInteger);
  // A new parameter value does not show in rows already read, so the operations are read again.
  RefreshDataSet(OperTable());
}

// ---- Dragging in the tree (with the right button)

void TAccessForm::DBTreeViewMouseMove(TObject* sender, TShiftState shift, Integer, Integer) {
  // Mouse moves keep arriving while the button is held; the Dragging test lets only the first of
  // them start a drag.
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  // A shortcut changes the tree for every user: only an administrator
  // starts one, as in the object tree.
  if (!tree || !AdminMode || !shift.Contains(ssRight) || tree->Dragging()) return;
  TTreeNode* pressed = tree->PopupNode();
  if (!pressed) return;
  // Set before BeginDrag, because DBTreeViewDragOver refuses every target while this identifier is
  // blank.
  dragNodeID_ = DBTreeNodeID(pressed);
  dragging_ = true;
  tree->BeginDrag(true);
}

void TAccessForm::DBTreeViewDragOver(TObject* sender, TObject* source, Integer x, Integer y, TDragState,
                                     bool& accept) {
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  // Refusing first means that each early return leaves the drop forbidden.
  accept = false;
  if (!tree || !dynamic_cast<TDBTreeView*>(source)) return;
  TTreeNode* target = tree->GetNodeAt(x, y);
  // A node cannot be dropped on itself. The comparison is by identifier, so another tree node
  // carrying the same identifier is refused as well.
  accept = target && !VarIsEmpty(dragNodeID_) && !VarEquals(DBTreeNodeID(target), dragNodeID_);
  tree->DropNode = accept ? target : nullptr;
}

// Accepts any object or null: what is not a tree is skipped by the cast. EndDrag is called only
// while a drag is still running.
void TAccessForm::ClearDropMark(TObject* tree) {
  if (auto* view = dynamic_cast<TDBTreeView*>(tree)) {
    view->DropNode = nullptr;
    if (view->Dragging()) view->EndDrag(false);
  }
}

// Takes the drop marks away before the menu appears, then records the target. Dropping node 40 on
// node 12 leaves dragNodeID_ 40 and dropNodeID_ 12 for the menu's handlers. A drop on empty space
// blanks dropNodeID_, still sets dropped_, and opens no menu.
void TAccessForm::DBTreeViewDragDrop(TObject* sender, TObject* source, Integer x, Integer y) {
  ClearDropMark(sender);
  ClearDropMark(source);
  auto* tree = dynamic_cast<TDBTreeView*>(sender);
  if (tree && dynamic_cast<TDBTreeView*>(source)) {
    TTreeNode* target = tree->GetNodeAt(x, y);
    dropNodeID_ = target ? DBTreeNodeID(target) : Variant();
    dropped_ = true;
    if (target && !VarIsEmpty(dragNodeID_) && !VarEquals(dropNodeID_, dragNodeID_) && TreeDragDropMenu) {
      // The drop position is relative to the tree, while the menu needs screen coordinates.
      const TPoint at = tree->ClientToScreen(TPoint{x, y});
      TreeDragDropMenu->Popup(at.X, at.Y);
    }
  }
  dragging_ = false;
}

// Both identifiers are left alone here, since TreeLinkMIClick still needs them once the drag is
// over.
void TAccessForm::DBTreeViewEndDrag(TObject* sender, TObject*, Integer, Integer) {
  ClearDropMark(sender);
  dragging_ = false;
}

TDataSet* TAccessForm::TreeDataSet() const {
  if (!DBTreeView) return nullptr;
  // The form text gives the tree a NodeDataSource but no DataSource, so unless one is assigned
  // elsewhere the children list below is the answer.
  if (TDataSource* source = DBTreeView->DataSource(); source && source->DataSet()) return source->DataSet();
  return DBTreeView->NodeDataSet();
}

void TAccessForm::TreeLinkMIClick(TObject*) {
  TDataSet* dataSet = TreeDataSet();
  if (!dataSet || VarIsEmpty(dragNodeID_) || VarIsEmpty(dropNodeID_)) return;
  // The children list is opened node by node and left closed, so the tree
  // reads it again: the new row is one of the drop node's children.
  const bool opened = !dataSet->Active();
  // Only a list that this method opened is closed again; one found open stays open on success and
  // on failure.
  if (opened) {
    SetLastParams(dataSet, dropNodeID_);
    dataSet->Open();
  }
  try {
    // The reference is never read: it keeps the controls disabled for as long as it lives. It is
    // released at the end of the try block, also when an exception leaves it, and so before either
    // Close.
    const TIntfRef<IInterface> controls = AutoDisableControls(dataSet, true);
    dataSet->Append();
    // The new row points at the original through BASEID and at its new place through PARENTID:
    // dragging 40 onto 12 writes BASEID 40 and PARENTID 12. The original's row is not touched.
    dataSet->FieldByName("BASEID")->SetValue(dragNodeID_);
    dataSet->FieldByName("PARENTID")->SetValue(dropNodeID_);
    dataSet->Post();
  } catch (...) {
    if (opened) dataSet->Close();
    throw;
  }
  if (opened) dataSet->Close();
  // DBTreeView needs no test here, because TreeDataSet returns null without it and the method has
  // then already left.
  DBTreeView->RefreshNode(dropNodeID_, true);
}

// Rebuilds the tree below its first node: notes the expanded nodes, drops the children, loads them
// again, then reopens what still exists and goes back to the remembered node.
void TAccessForm::TreeReCreateMIClick(TObject*) {
  if (!DBTreeView) return;
  std::vector<TVarObject*> expanded;
  DBTreeView->SetVisible(false);
  // This method owns the collected identifiers. Both the normal end and the catch block go through
  // here, so they are freed and the tree is visible again in either case.
  auto restore = [&] {
    for (TVarObject* id : expanded) delete id;
    expanded.clear();
    DBTreeView->SetVisible(true);
  };
  try {
    TTreeNode* first = DBTreeView->Items()->GetFirstNode();
    if (first) DBTreeView->CollectExpandedIDs(first, expanded);
    Variant remembered;
    // Nothing else can fill remembered before it is tested at the end.
    DBTreeView->LocateByPath(remembered);
    first = DBTreeView->Items()->GetFirstNode();
    if (first) {
      first->DeleteChildren();
      // Loaded must be false for the expansion to fetch the children again, and the node must
      // claim to have children, as it has just lost them all and would otherwise have nothing to
      // expand.
      if (TDBNodeObject* object = DBNodeObjectOf(first)) object->Loaded = false;
      first->SetHasChildren(true);
      first->Expand(false);
    }
    DBTreeView->LocateNode(Variant(kAccessTreeRefreshID));
    for (TVarObject* id : expanded) {
      // A node that was expanded before may be gone after the reload; it is passed over.
      if (!DBTreeView->PathExists(id->Value)) continue;
      DBTreeView->LocateNode(id->Value);
      // Expands this one level only; deeper levels that were open have their own entries in the
      // list.
      if (TTreeNode* selected = DBTreeView->Selected()) selected->Expand(false);
    }
    // Comes last because each step of the loop above moves the selection.
    if (!VarIsEmpty(remembered)) DBTreeView->LocateNode(remembered);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The form text finds its components and handlers under these names, so they must match it
// exactly. The cell click handler is also attached directly in AfterConstruction.
QEL_RTTI(TAccessForm) {
  c.Field("DBTreeView", &TAccessForm::DBTreeView);
  c.Field("Splitter1", &TAccessForm::Splitter1);
  c.Field("Splitter2", &TAccessForm::Splitter2);
  c.Field("QELSplitter1", &TAccessForm::QELSplitter1);
  c.Field("Panel1", &TAccessForm::Panel1);
  c.Field("Panel2", &TAccessForm::Panel2);
  c.Field("Panel3", &TAccessForm::Panel3);
  c.Field("GridFrameUsers", &TAccessForm::GridFrameUsers);
  c.Field("GridFrameTypeAccess", &TAccessForm::GridFrameTypeAccess);
  c.Field("GridFrameAccessUsers", &TAccessForm::GridFrameAccessUsers);
  c.Field("ChildPanel", &TAccessForm::ChildPanel);
  c.Field("ChildCheckBox", &TAccessForm::ChildCheckBox);
  c.Field("TreeDragDropMenu", &TAccessForm::TreeDragDropMenu);
  c.Field("TreeCancelMI", &TAccessForm::TreeCancelMI);
  c.Field("TreeMoveMI", &TAccessForm::TreeMoveMI);
  c.Field("TreeLinkMI", &TAccessForm::TreeLinkMI);
  c.Field("TreeReCreateMI", &TAccessForm::TreeReCreateMI);
  c.Field("UserDS", &TAccessForm::UserDS);
  c.Field("OperDS", &TAccessForm::OperDS);
  c.Field("OneOperDS", &TAccessForm::OneOperDS);
  c.Field("RootDS", &TAccessForm::RootDS);
  c.Field("NodesDS", &TAccessForm::NodesDS);
  c.Field("PathDS", &TAccessForm::PathDS);
  c.Property("RootQ", &TAccessForm::RootQ);
  c.Property("PathQ", &TAccessForm::PathQ);
  c.Property("NodesQ", &TAccessForm::NodesQ);
  c.Property("UserTable", &TAccessForm::UserTable);
  c.Property("OperTable", &TAccessForm::OperTable);
  c.Property("OneOperTable", &TAccessForm::OneOperTable);
  c.Method<&TAccessForm::FormShow>("FormShow");
  c.Method<&TAccessForm::DBTreeViewAfterChange>("DBTreeViewAfterChange");
  c.Method<&TAccessForm::GridFrameTypeAccessDBGridCellClick>("GridFrameTypeAccessDBGridCellClick");
  c.Method<&TAccessForm::OperTableADOAfterScroll>("OperTableADOAfterScroll");
  c.Method<&TAccessForm::UserTableADOAfterScroll>("UserTableADOAfterScroll");
  c.Method<&TAccessForm::OperTableClientAfterScroll>("OperTableClientAfterScroll");
  c.Method<&TAccessForm::TreeLinkMIClick>("TreeLinkMIClick");
  c.Method<&TAccessForm::TreeReCreateMIClick>("TreeReCreateMIClick");
  c.Method<&TAccessForm::DBTreeViewDragDrop>("DBTreeViewDragDrop");
  c.Method<&TAccessForm::DBTreeViewDragOver>("DBTreeViewDragOver");
  c.Method<&TAccessForm::DBTreeViewEndDrag>("DBTreeViewEndDrag");
  c.Method<&TAccessForm::DBTreeViewMouseMove>("DBTreeViewMouseMove");
}

}  // namespace qel
