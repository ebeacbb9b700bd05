/*
 * Prepares the four lists behind the tree window and moves the element list from node to node.
 * SetUpTreeLists gives each list its procedure and parameters once the module is constructed.
 * Every move goes through OpenAt, whether it comes from SetRootIdent, from scrolling the roots or
 * from outside, and OpenAt reopens the list only when its parameters would change or it is forced
 * to. The methods address parameters by position, so the parameter order set at the start is part
 * of the contract.
 */
#include "forms/qeltreedm.h"

#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qellib.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/resources.h"

namespace qel {

TTreeDM* TreeDM = nullptr;

QEL_RTTI(TTreeDM) {
  c.Field("RootDS", &TTreeDM::RootDS);
  c.Field("PathDS", &TTreeDM::PathDS);
  c.Field("NodesDS", &TTreeDM::NodesDS);
  c.Property("RootQ", &TTreeDM::RootQ);
  c.Property("PathQ", &TTreeDM::PathQ);
  c.Property("NodesQ", &TTreeDM::NodesQ);
  c.Property("RootIdent", &TTreeDM::RootIdent, &TTreeDM::SetRootIdent);
  c.Method<&TTreeDM::RootQBeforeScroll>("RootQBeforeScroll");
  c.Method<&TTreeDM::RootQAfterScroll>("RootQAfterScroll");
}

namespace {

const TFormText treeDMFormText("TTreeDM", R"(object TreeDM: TTreeDM
  OldCreateOrder = False
  inherited ActionList: TActionList
    inherited ViewClientAction: TAction
      Checked = True
    end
  end
  object RootDS: TQELDataSource
  end
  object PathDS: TQELDataSource
  end
  object NodesDS: TQELDataSource
  end
end)");

void InitializeQeltreedm() {
  RegisterClass(TTreeDM::StaticClass());
  RegisterScriptClasses({TTreeDM::StaticClass()});
}
[[maybe_unused]] const bool qeltreedmRegistered =
    RegisterUnit({UnitRank::qeltreedm, "qeltreedm", &InitializeQeltreedm, nullptr});

// Accepts null, because the results of creating the lists are passed straight in.
void MarkTreeList(TDataSet* dataSet) {
  if (dataSet) dataSet->SetTag(-1);
}

}  // namespace

TTreeDM::TTreeDM(TComponent* owner) : TObjDM(owner) { TreeDM = this; }

// An older module freed after a newer one was made leaves the global pointer alone, since it no
// longer points to it.
TTreeDM::~TTreeDM() {
  if (TreeDM == this) TreeDM = nullptr;
}

void TTreeDM::AfterConstruction() {
  inherited::AfterConstruction();
  // In the designer the lists stay as the form text made them.
  if (!ComponentState().Contains(csDesigning)) SetUpTreeLists();
}

void TTreeDM::SetUpTreeLists() {
  if (TDataSet* table = ObjTable()) {
    MarkTreeList(table);
    SetDataSetListID(table, "дерево_элемент");
    // Ident has to stay first: OpenAt compares and sets the parameters by index from 0, and
    // SetRootIdent clears index 0. In the roots and path lists Root is first for the same reason.
    SetProcParamsText(table, ":Ident, :FILTER, :TOP, :ID");
    SetStrPropByName(table, "UniqueKeyFields", "ID");
  }
  if (NodesDS) MarkTreeList(CreateDataSourceDataSet(NodesDS, "NodesQ", "дерево_потомки", ":Ident", "", nullptr));
  if (PathDS) MarkTreeList(CreateDataSourceDataSet(PathDS, "PathQ", "дерево_путь", ":Root, :Ident", "", nullptr));
  if (RootDS) {
    TDataSet* roots = CreateDataSourceDataSet(RootDS, "RootQ", "дерево_корни", ":Root", "", nullptr);
    MarkTreeList(roots);
    if (roots) {
      roots->BeforeScroll = EventOf<&TTreeDM::RootQBeforeScroll>(this);
      roots->AfterScroll = EventOf<&TTreeDM::RootQAfterScroll>(this);
    }
  }
}

TDataSet* TTreeDM::RootQ() const { return RootDS ? RootDS->DataSet() : nullptr; }
TDataSet* TTreeDM::PathQ() const { return PathDS ? PathDS->DataSet() : nullptr; }
TDataSet* TTreeDM::NodesQ() const { return NodesDS ? NodesDS->DataSet() : nullptr; }

// Opens the roots list before reading its first parameter. A missing list, an empty value and a
// null all give 0.
Integer TTreeDM::RootIdent() {
  TDataSet* roots = RootQ();
  if (!roots) return 0;
  roots->Open();
  const Variant value = GetParamValue(roots, 0);
  return VarIsEmpty(value) || VarIsNull(value) ? 0 : value.AsInteger();
}

void TTreeDM::SetRootIdent(Integer value) {
  if (value != 0) {
    SetParamValue(RootQ(), 0, Variant(value), ftInteger);
    SetParamValue(PathQ(), 0, Variant(value), ftInteger);
  } else {
    value = RootIdent();
  }
  // Clearing the parameter makes OpenAt see a difference, so the list is reopened even when the
  // root is the one it already showed.
  SetParamValue(ObjTable(), 0, Variant(), ftUnknown);
  OpenAt(Variant(value), false);
}

// Works in three steps: collect the new parameter values, decide whether they differ from the
// current ones, then set them and reopen. An empty or null value leaves the list untouched.
void TTreeDM::OpenAt(const Variant& value, bool force) {
  TDataSet* table = ObjTable();
  if (!ObjDS || !table || VarIsEmpty(value) || VarIsNull(value)) return;
  // Drops a TOP value left from an earlier opening, before the comparison and even when no
  // reopening follows.
  if (HasParam(table, "TOP")) SetParamValueByName(table, "TOP", Variant(), ftUnknown);
  const int count = GetParamCount(table);
  if (count == 0 || GetParamName(table, 0).empty()) return;
  std::vector<Variant> elements;
  // A table that failed to open holds the parameters of the node it failed
  // for: opening that node again must not take them for the node shown.
  bool reopen = force || !table->Active();
  if (VarIsArray(value)) {
    const int low = VarArrayLowBound(value, 1);
    const int high = VarArrayHighBound(value, 1);
    // With the four parameters set above, a zero-based array may run up to index 3; one that ends
    // at 4 is refused before anything is set.
    if (high >= count) return;
    std::vector<Variant> current;
    for (int i = low; i <= high; ++i) {
      elements.push_back(VarArrayGet(value, {i}));
      current.push_back(GetParamValue(table, i - low));
    }
    // Only as many parameters as the array has are compared, so a one-element array is judged by
    // Ident alone.
    reopen = reopen || !VarElementsEqual(value, VarArrayOf(current));
  } else {
    // Zero names no node: it forces a reopening but adds no element, so the list opens with the
    // parameters it already holds.
    const bool zero = VarIsNumeric(value) && value.AsDouble() == 0;
    reopen = reopen || zero || !VarElementsEqual(value, GetParamValue(table, 0));
    if (!zero) elements.push_back(value);
  }
  if (!reopen) return;
  // The reference lives until the method returns, so it spans the closing and the opening alike.
  TIntfRef<IInterface> controls = AutoDisableControls(table, true);
  for (int i = 0; i < static_cast<int>(elements.size()); ++i) SetParamValue(table, i, elements[i], ftUnknown);
  table->Close();
  table->Open();
  table->RecordCount();
}

void TTreeDM::ReleaseControls(TDataSet*) {}

// Remembers the row being left, for RootQAfterScroll to compare with; 0 stands for no row.
void TTreeDM::RootQBeforeScroll(TDataSet* dataSet) {
  rootNodeId_ = FieldAsIntegerDef(dataSet ? dataSet->FindField("ID") : nullptr, 0);
}

void TTreeDM::RootQAfterScroll(TDataSet* dataSet) {
  const Integer id = FieldAsIntegerDef(dataSet ? dataSet->FindField("ID") : nullptr, 0);
  // The first row reached after none (0 to 7) is only remembered, while going from 7 to 9 opens
  // the element list at 9. A scroll that ends on the same ID does nothing.
  if (rootNodeId_ != 0 && rootNodeId_ != id) OpenAt(Variant(id), false);
  rootNodeId_ = id;
}

}  // namespace qel
