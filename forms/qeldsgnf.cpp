/*
 * Shows live objects in a tree and the properties of the selected one in three grids. The tree is
 * filled a level ahead: expanding a node adds what lies below its children, and collapsing it
 * removes that again. Selecting a node rebuilds values_, with one TPropValue per property, and the
 * grid rows point into that collection. An edit travels from the grid through editBuffer_ to
 * TPropValue::Write. ShowDesignerModal opens a designer that lives for one call, ShowDesigner a
 * modeless one recorded in DesignerForm.
 */
#include "forms/qeldsgnf.h"

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "forms/qelrootf.h"
#include "grids/qeltextstyles.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TPropValue) {}

QEL_RTTI(TQELSysDesignerForm) {
  c.Field("QELAppTreeView", &TQELSysDesignerForm::QELAppTreeView);
  c.Field("PropGrid", &TQELSysDesignerForm::PropGrid);
  c.Field("MethodGrid", &TQELSysDesignerForm::MethodGrid);
  c.Field("UnknownGrid", &TQELSysDesignerForm::UnknownGrid);
  c.Field("QELAppPath", &TQELSysDesignerForm::QELAppPath);
}

QEL_RTTI(TQELDesignerForm) {}

// The class both Show functions create; InitializeQelDsgn replaces it with TQELDesignerForm.
TClass DesignerFormClass = TQELSysDesignerForm::StaticClass();
TQELSysDesignerForm* DesignerForm = nullptr;

namespace {

std::string dsgnTypeName(const TPropInfo& prop) {
  const char* name = prop.PropType() ? prop.PropType()->Name() : nullptr;
  return name ? name : "";
}

// The opening parenthesis is also a marker: QELAppTreeViewChange keeps texts that start with it
// out of the property grid.
std::string dsgnInParens(const TPropInfo& prop) { return "(" + dsgnTypeName(prop) + ")"; }

bool dsgnIsString(TTypeKind kind) {
  return kind == tkSString || kind == tkLString || kind == tkAString || kind == tkWString || kind == tkUString;
}

bool dsgnIsOrdinal(TTypeKind kind) {
  return kind == tkInteger || kind == tkEnumeration || kind == tkBool || kind == tkInt64;
}

}  // namespace

std::string DesignerPropText(TObject* instance, const TPropInfo& prop) {
  if (!prop.IsReadable()) return "Write Only !!! " + dsgnInParens(prop);
  switch (prop.Kind()) {
    case tkInteger:
    case tkBool:
      return std::to_string(GetOrdProp(instance, prop));
    case tkInt64:
      return std::to_string(GetInt64Prop(instance, prop));
    case tkChar:
    case tkWChar:
      return std::string(1, static_cast<char>(GetOrdProp(instance, prop)));
    case tkEnumeration:
      return GetEnumProp(instance, prop);
    case tkFloat:
      // Display form only: 1234.5 appears with a thousands separator and two decimals, while
      // DesignerPropEditText gives the plain number for editing.
      return FormatFloat(",0.00", GetFloatProp(instance, prop));
    case tkMethod: {
      const TMethod method = GetMethodProp(instance, prop);
      // A method value is a pair of code and data. The notes with a space mean that both parts are
      // nil or both are set; the other two name the one part that is nil.
      const char* note = !method.Code && !method.Data ? " = nil"
                         : method.Code && method.Data ? " <> nil"
                         : method.Code               ? ".Data = nil"
                                                     : ".Code = nil";
      return dsgnInParens(prop) + note;
    }
    case tkClass:
      return dsgnInParens(prop) + (GetObjectProp(instance, prop) ? " <> nil" : " = nil");
    default:
      // The quotes keep a string apart from a type note: the value (x) becomes '(x)' and still
      // counts as a plain value.
      if (dsgnIsString(prop.Kind())) return "'" + GetStrProp(instance, prop) + "'";
      return dsgnInParens(prop);
  }
}

std::string DesignerPropEditText(TObject* instance, const TPropInfo& prop) {
  if (!prop.IsReadable()) return "";
  if (prop.Kind() == tkInt64) return std::to_string(GetInt64Prop(instance, prop));
  // Enumerations are edited by number although they are shown by name, because
  // DesignerWritePropText reads them back with StrToInt.
  if (dsgnIsOrdinal(prop.Kind())) return std::to_string(GetOrdProp(instance, prop));
  if (prop.Kind() == tkChar || prop.Kind() == tkWChar)
    return std::string(1, static_cast<char>(GetOrdProp(instance, prop)));
  if (prop.Kind() == tkFloat) return FloatToStr(GetFloatProp(instance, prop));
  if (dsgnIsString(prop.Kind())) return GetStrProp(instance, prop);
  return "";
}

// Expects text in the form DesignerPropEditText gives. Properties that cannot be written, and
// kinds without a branch here such as methods and objects, stay as they are.
void DesignerWritePropText(TObject* instance, const TPropInfo& prop, const std::string& text) {
  if (!prop.IsWritable()) return;
  // Must come before the ordinal test, which also accepts tkInt64 and would send a large value
  // through StrToInt.
  if (prop.Kind() == tkInt64) SetInt64Prop(instance, prop, StrToInt64(text));
  else if (dsgnIsOrdinal(prop.Kind())) SetOrdProp(instance, prop, StrToInt(text));
  else if (prop.Kind() == tkChar || prop.Kind() == tkWChar) {
    // Only the first byte counts, and empty text changes nothing. The cast keeps bytes above 127
    // from turning negative.
    if (!text.empty()) SetOrdProp(instance, prop, static_cast<unsigned char>(text[0]));
  } else if (prop.Kind() == tkFloat) SetFloatProp(instance, prop, StrToFloat(text));
  else if (dsgnIsString(prop.Kind())) SetStrProp(instance, prop, text);
}

// Keeps both pointers for later writes, so the item is usable only while the instance lives; prop
// must not be null.
void TPropValue::Bind(TObject* instance, const TPropInfo* prop) {
  instance_ = instance;
  prop_ = prop;
  text_ = DesignerPropText(instance, *prop);
}

void TPropValue::Write(const std::string& text) {
  DesignerWritePropText(instance_, *prop_, text);
  // Read back from the property instead of copied from the input, since a setter may adjust the
  // value and the display form differs from the typed one.
  text_ = DesignerPropText(instance_, *prop_);
}

// ---- The designer form

namespace {

TStringGrid* dsgnMakeGrid(TComponent* owner, TWinControl* parent, const char* name) {
  auto* grid = new TStringGrid(owner);
  grid->SetName(name);
  grid->SetParent(parent);
  grid->SetAlign(alClient);
  grid->SetColCount(2);
  grid->SetFixedCols(0);
  grid->SetDefaultColWidth(128);
  grid->SetDefaultRowHeight(16);
  return grid;
}

TTabSheet* dsgnMakeSheet(TComponent* owner, TPageControl* pages, const char* name, const char* caption) {
  auto* sheet = new TTabSheet(owner);
  sheet->SetName(name);
  sheet->SetPageControl(pages);
  sheet->SetCaption(caption);
  return sheet;
}

}  // namespace

// Creates the controls in code and connects their events. The tree stays empty until FormShow, so
// DesignedObject can still be set after construction.
TQELSysDesignerForm::TQELSysDesignerForm(TComponent* owner) : TForm(owner, 0), values_(new TCollection(TPropValue::StaticClass())) {
  SetCaption("Дизайнер");
  SetBounds(Left(), Top(), 640, 350);
  SetPosition(poScreenCenter);
  QELAppTreeView = new TTreeView(this);
  QELAppTreeView->SetName("QELAppTreeView");
  QELAppTreeView->SetParent(this);
  QELAppTreeView->SetAlign(alClient);
  QELAppTreeView->SetReadOnly(true);
  QELAppTreeView->SetColor(clWhite);
  QELAppTreeView->SetIndent(19);
  QELAppTreeView->OnChange = EventOf<&TQELSysDesignerForm::QELAppTreeViewChange>(this);
  QELAppTreeView->OnExpanding = EventOf<&TQELSysDesignerForm::QELAppTreeViewExpanding>(this);
  QELAppTreeView->OnCollapsing = EventOf<&TQELSysDesignerForm::QELAppTreeViewCollapsing>(this);
  PageControl3 = new TPageControl(this);
  PageControl3->SetName("PageControl3");
  PageControl3->SetParent(this);
  PageControl3->SetWidth(317);
  PageControl3->SetAlign(alRight);
  Splitter1 = new TSplitter(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alRight);
  PropGrid = dsgnMakeGrid(this, dsgnMakeSheet(this, PageControl3, "TabSheet2", "Свойства"), "PropGrid");
  // Of the three grids only this one gets goEditing and the edit handlers.
  PropGrid->SetOptions(PropGrid->Options() + TGridOptions{goEditing});
  PropGrid->OnGetEditText = EventOf<&TQELSysDesignerForm::PropGridGetEditText>(this);
  PropGrid->OnSetEditText = EventOf<&TQELSysDesignerForm::PropGridSetEditText>(this);
  PropGrid->OnKeyPress = EventOf<&TQELSysDesignerForm::PropGridKeyPress>(this);
  MethodGrid = dsgnMakeGrid(this, dsgnMakeSheet(this, PageControl3, "TabSheet4", "Методы"), "MethodGrid");
  UnknownGrid = dsgnMakeGrid(this, dsgnMakeSheet(this, PageControl3, "TabSheet5", "Прочее"), "UnknownGrid");
  UnknownGrid->OnDblClick = EventOf<&TQELSysDesignerForm::UnknownGridDblClick>(this);
  UnknownGrid->OnKeyPress = EventOf<&TQELSysDesignerForm::UnknownGridKeyPress>(this);
  ScriptMemo = new TMemo(this);
  ScriptMemo->SetName("ScriptMemo");
  ScriptMemo->SetParent(dsgnMakeSheet(this, PageControl3, "TabSheet6", "Запись"));
  ScriptMemo->SetAlign(alClient);
  ScriptMemo->SetReadOnly(true);
  ScriptMemo->Font()->SetName("Courier New");
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetVisible(false);
  QELAppPath = new TLabel(this);
  QELAppPath->SetName("QELAppPath");
  QELAppPath->SetParent(Panel2);
  OnShow = EventOf<&TQELSysDesignerForm::FormShow>(this);
  OnClose = EventOf<&TQELSysDesignerForm::FormClose>(this);
}

void TQELSysDesignerForm::FormClose(TObject*, TCloseAction& action) {
  action = caFree;
  // Only the form recorded in DesignerForm clears it: closing a modal designer must leave the
  // pointer to an open modeless one alone.
  if (DesignerForm == this) DesignerForm = nullptr;
}

TQELSysDesignerForm::~TQELSysDesignerForm() {
  // Covers a form destroyed without being closed, for example together with its owner.
  if (DesignerForm == this) DesignerForm = nullptr;
  // The grids' rows point into the items: they go with the grids first.
  DestroyComponents();
  delete values_;
}

// Adds a node that carries the object as its data, plus the object's collections if the depth
// budget allows. A null object adds nothing and returns null.
TTreeNode* TQELSysDesignerForm::AddObject(TTreeNode* parent, const std::string& name, const std::string& text,
                                          TObject* object) {
  if (!object) return nullptr;
  TTreeNode* node = QELAppTreeView->Items()->AddChildObject(parent, ObjectDisplayName(name, text, object), object);
  AddCollections(node, object);
  return node;
}

// depthBudget_ counts the levels that may still be added. With a budget of 1 this adds the
// non-empty collections as nodes; the nested AddObject and AddItems calls then find 0 and add
// nothing, which ends the recursion.
void TQELSysDesignerForm::AddCollections(TTreeNode* node, TObject* object) {
  if (depthBudget_ == 0 || !object) return;
  --depthBudget_;
  for (const TPropInfo* prop : GetPropList(object->ClassType())) {
    if (prop->Kind() != tkClass || !prop->IsReadable()) continue;
    auto* collection = dynamic_cast<TCollection*>(GetObjectProp(object, *prop));
    if (!collection || collection->Count() == 0) continue;
    TTreeNode* child = AddObject(node, prop->Name(), "", collection);
    AddItems(child, collection);
  }
  // Given back so that the next sibling or root starts with the same budget.
  ++depthBudget_;
}

void TQELSysDesignerForm::AddItems(TTreeNode* node, TCollection* collection) {
  if (depthBudget_ == 0 || !collection) return;
  --depthBudget_;
  for (int i = 0; i < collection->Count(); ++i)
    AddObject(node, "", collection->Items(i)->GetDisplayName(), collection->Items(i));
  ++depthBudget_;
}

TTreeNode* TQELSysDesignerForm::AddComponent(TTreeNode* parent, TComponent* component) {
  TTreeNode* node = AddObject(parent, component ? component->Name() : "", "", component);
  if (node) AddChildren(node, component);
  return node;
}

// Follows parents rather than owners. The first loop finds components that share this one's owner
// but sit on this one; the second takes owned components that sit here or have no parent. For a
// button on a panel, both owned by a form, the first loop lists it under the panel, and the second
// skips it under the form because its parent is the panel.
void TQELSysDesignerForm::AddChildren(TTreeNode* node, TComponent* component) {
  if (depthBudget_ == 0 || !component) return;
  --depthBudget_;
  if (TComponent* owner = component->Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (owner->Components(i)->GetParentComponent() == component) AddComponent(node, owner->Components(i));
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    TComponent* parent = child->GetParentComponent();
    if (parent == component || !parent) AddComponent(node, child);
  }
  ++depthBudget_;
}

// Fills in what lies below a node by the object's kind; null and objects of other kinds add
// nothing.
void TQELSysDesignerForm::AddContents(TTreeNode* node, TObject* object) {
  if (auto* component = dynamic_cast<TComponent*>(object)) AddChildren(node, component);
  else if (auto* collection = dynamic_cast<TCollection*>(object)) AddItems(node, collection);
}

void TQELSysDesignerForm::FillTree() { AddComponent(nullptr, Application); }

void TQELSysDesignerForm::FormShow(TObject*) {
  QELAppTreeView->Items()->Clear();
  // One level below each root is enough at first; the expanding handler adds the rest as the user
  // goes down.
  depthBudget_ = 1;
  if (DesignedObject) AddContents(AddObject(nullptr, "", "", DesignedObject), DesignedObject);
  else FillTree();
}

// Runs before the node opens and fills the level below its children, so that each child about to
// appear already shows whether it can be expanded.
void TQELSysDesignerForm::QELAppTreeViewExpanding(TObject*, TTreeNode* node, bool&) {
  for (int i = 0; i < node->Count(); ++i) {
    TTreeNode* child = node->Item(i);
    if (child->Count() > 0) continue;  // its level is there already
    // Set anew for each child, so that each gets one level of its own.
    depthBudget_ = 1;
    auto* object = static_cast<TObject*>(child->Data());
    AddCollections(child, object);
    AddContents(child, object);
  }
}

// Drops the level below the children, so the next expansion reads it from the objects again.
// HasChildren is set by hand because the children now have no nodes to show for it.
void TQELSysDesignerForm::QELAppTreeViewCollapsing(TObject*, TTreeNode* node, bool&) {
  for (int i = 0; i < node->Count(); ++i) {
    TTreeNode* child = node->Item(i);
    child->DeleteChildren();
    child->SetHasChildren(true);
    child->SetExpanded(false);
  }
}

void TQELSysDesignerForm::ResetGrid(TStringGrid* grid, TObject* object) {
  // A grid needs more rows than fixed rows, so the fixed row goes before the count drops to 1;
  // AppendRow brings it back once there is a second row.
  grid->SetFixedRows(0);
  grid->SetRowCount(1);
  grid->SetColWidths(1, 2 * grid->DefaultColWidth());
  auto* component = dynamic_cast<TComponent*>(object);
  grid->SetCells(0, 0, component ? component->Name() : "");
  grid->SetCells(1, 0, object ? "(" + object->ClassName() + ")" : "");
  grid->SetObjects(0, 0, nullptr);
  grid->SetObjects(1, 0, nullptr);
}

// The objects of the two cells serve different handlers: column 0 holds the TPropValue that
// editing writes through, column 1 the object that a double click in UnknownGrid opens, or null.
void TQELSysDesignerForm::AppendRow(TStringGrid* grid, TPropValue* value, TObject* kept) {
  const Integer row = grid->RowCount();
  grid->SetRowCount(row + 1);
  grid->SetFixedRows(1);
  grid->SetCells(0, row, value->PropInfo()->Name());
  grid->SetCells(1, row, value->Text());
  grid->SetObjects(0, row, value);
  grid->SetObjects(1, row, kept);
}

void TQELSysDesignerForm::QELAppTreeViewChange(TObject*, TTreeNode* node) {
  // The grids are emptied before values_ is cleared, because their rows point to the items that
  // Clear destroys.
  for (TStringGrid* grid : {PropGrid, MethodGrid, UnknownGrid}) ResetGrid(grid, nullptr);
  values_->Clear();
  if (!node) return;
  QELAppPath->SetCaption(TreeNodePath(node, " ... "));
  auto* object = static_cast<TObject*>(node->Data());
  // The node holds a bare pointer and the object may have gone since the tree was filled, so this
  // test comes before the pointer is first used.
  if (!IsLiveObject(object)) return;
  for (TStringGrid* grid : {PropGrid, MethodGrid, UnknownGrid}) ResetGrid(grid, object);
  for (const TPropInfo* prop : GetPropList(object->ClassType())) {
    auto* value = static_cast<TPropValue*>(values_->Add());
    value->Bind(object, prop);
    // Sorts by the text's first character: 42 goes to PropGrid, (TFont) <> nil to UnknownGrid, and
    // a method's note to MethodGrid. The text of a write-only property starts with W, so it lands
    // in PropGrid.
    if (value->Text().empty() || value->Text()[0] != '(') AppendRow(PropGrid, value, nullptr);
    else if (prop->Kind() == tkMethod) AppendRow(MethodGrid, value, nullptr);
    else AppendRow(UnknownGrid, value, prop->Kind() == tkClass ? GetObjectProp(object, *prop) : nullptr);
  }
}

// Gives the editor the edit form instead of the displayed text and fills the buffer with it, so
// that Enter without typing writes the same value back. The heading row has no item and gives
// empty text.
void TQELSysDesignerForm::PropGridGetEditText(TObject*, Integer, Integer row, std::string& value) {
  auto* item = dynamic_cast<TPropValue*>(PropGrid->Objects(0, row));
  editBuffer_ = item ? item->EditText() : "";
  value = editBuffer_;
}

// Typing changes only the buffer; the property is written when Enter reaches PropGridKeyPress.
void TQELSysDesignerForm::PropGridSetEditText(TObject*, Integer, Integer, const std::string& value) {
  editBuffer_ = value;
}

void TQELSysDesignerForm::PropGridKeyPress(TObject*, char& key) {
  // Outside the editor the buffer may still hold another row's text, so Enter must not write then.
  if (key != '\r' || !PropGrid->EditorMode()) return;
  auto* item = dynamic_cast<TPropValue*>(PropGrid->Objects(0, PropGrid->Row()));
  if (!item) return;
  item->Write(editBuffer_);
  PropGrid->SetCells(1, PropGrid->Row(), item->Text());
  PropGrid->Invalidate();
}

void TQELSysDesignerForm::UnknownGridDblClick(TObject*) {
  const Integer row = UnknownGrid->Row();
  TObject* object = UnknownGrid->Objects(1, row);
  // The name and the note form the new caption, such as Font(TFont) <> nil. Rows without a kept
  // object, the heading among them, open nothing.
  if (object) ShowDesignerModal(object, UnknownGrid->Cells(0, row) + UnknownGrid->Cells(1, row));
}

void TQELSysDesignerForm::UnknownGridKeyPress(TObject* sender, char& key) {
  if (key == '\r') UnknownGridDblClick(sender);
}

// Adds the environment's objects and the text styles as further roots after the application. Each
// part of RootEnv is tested first, so the designer also opens without them.
void TQELDesignerForm::FillTree() {
  TQELSysDesignerForm::FillTree();
  if (RootEnv && RootEnv->App) AddObject(nullptr, "", "", ComponentOfInterface(RootEnv->App.Get()));
  AddComponent(nullptr, TextStyles);
  if (RootEnv && RootEnv->Aliases) {
    TObject* aliases = ComponentOfInterface(RootEnv->Aliases.Get());
    AddContents(AddObject(nullptr, "QELAliases", "Список алиасов QEL", aliases), aliases);
  }
  if (RootEnv && RootEnv->ClsRoot()) AddObject(nullptr, "", "", dynamic_cast<TObject*>(RootEnv->ClsRoot()));
}

void ShowDesignerModal(TObject* object, const std::string& caption) {
  std::unique_ptr<TQELSysDesignerForm> form(
      CheckClass<TQELSysDesignerForm>(CreateComponent(DesignerFormClass, Application)));
  // Must be set before the form is shown, since FormShow reads it to fill the tree; null shows the
  // whole application.
  form->DesignedObject = object;
  if (!caption.empty()) form->SetCaption(caption);
  form->SetWindowState(wsMaximized);
  form->ShowModal();
}

void ShowDesigner(TObject* object, const std::string& caption) {
  // Held by a plain pointer because the form frees itself on closing, through caFree in FormClose.
  auto* form = CheckClass<TQELSysDesignerForm>(CreateComponent(DesignerFormClass, Application));
  DesignerForm = form;
  form->DesignedObject = object;
  if (!caption.empty()) form->SetCaption(caption);
  form->Show();
  // Moved only after Show, because poScreenCenter places the form while it is being shown.
  form->SetLeft(0);
  form->SetTop(0);
}

namespace {

// The root form's pop-up opens the designer through this.
void OpenRootFormDesigner(TRootDesignerMode mode, TCustomForm* form, TControl* target) {
  switch (mode) {
    // With no object given, the designer starts from the application instead of a single form.
    case TRootDesignerMode::Modal:
      ShowDesignerModal(nullptr, "");
      break;
    case TRootDesignerMode::Side:
      ShowDesigner(target, "");
      break;
    case TRootDesignerMode::FormModal:
      ShowDesignerModal(form, "");
      break;
  }
}

void InitializeQelDsgn() {
  DesignerFormClass = TQELDesignerForm::StaticClass();
  RootFormDesigner = &OpenRootFormDesigner;
  // The main data module's "Дизайнер" opens the same designer.
  MainDMForms().DesignerFormClass = TQELDesignerForm::StaticClass();
}
void FinalizeQelDsgn() {
  // Clears the hook only if it is still this one, so a designer installed later stays in place.
  if (RootFormDesigner == &OpenRootFormDesigner) RootFormDesigner = nullptr;
}

[[maybe_unused]] const bool qelDsgnRegistered =
    RegisterUnit({UnitRank::qeldsgn, "qeldsgn", &InitializeQelDsgn, &FinalizeQelDsgn});

}  // namespace

}  // namespace qel
