/*
 * Keeps the registry of list descriptors and fills it from metadata rows. GetDescList makes the
 * registry on first use, with one list for each alias and a few built-in ones; LoadListsFrom then
 * reads one row per list and LoadPropsFrom one row per field. Fields come second, because rows of
 * a list that is not registered are skipped. The list and field components are the streamable
 * side: their properties and unknown stream names are passed on to the descriptor behind them.
 * UpdateLinks finally joins linked fields into chains, once until a loaded component clears the
 * flag.
 */
#include "data/qeldblists.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldb.h"
#include "data/qeldummy.h"
#include "data/qelprgs.h"
#include "data/qeltextutil.h"
#include "platform/classes/reader.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TGridSetup) {}
QEL_RTTI(TGridSetups) {}
QEL_RTTI(TPropDesc) {
  // The defaults given here have to agree with the values a new descriptor starts with, since a
  // streamed property equal to its default is normally left out of the stream and so not set again
  // on reading.
  c.Property("CustomField", &TPropDesc::CustomField, &TPropDesc::SetCustomField).Default(1);
  c.Property("EditFormat", &TPropDesc::EditFormat, &TPropDesc::SetEditFormat);
  c.Property("Required", &TPropDesc::Required, &TPropDesc::SetRequired).Default(0);
  // There is no setter: the value comes out of SetEditFormat, which recognises the format ";;".
  c.Property("ReadOnly", &TPropDesc::ReadOnly).Default(0);
  c.Property("Role", &TPropDesc::Role, &TPropDesc::SetRole);
  c.Property("Owner", &TPropDesc::Owner);
  c.template Implements<IrPropDesc>();
}
QEL_RTTI(TPropDescList) {}
QEL_RTTI(TListDesc) {
  c.Property("CustomFields", &TListDesc::CustomFields, &TListDesc::SetCustomFields);
  c.Property("IsTemplate", &TListDesc::IsTemplate);
  c.Property("ParentID", &TListDesc::ParentID, &TListDesc::SetParentID);
  c.Property("RootPropDesc", &TListDesc::RootPropDesc);
  c.Property("HasSumTitle", &TListDesc::HasSumTitle);
  c.Property("Owner", &TListDesc::Owner);
  c.template Implements<IrListDesc>();
  c.template Implements<IListDesc>();
}
QEL_RTTI(TQELDataListDesc) {
  // The events are plain members, so the same member pointer serves for reading and for writing.
  c.Property("OnCalcFields", &TQELDataListDesc::OnCalcFields, &TQELDataListDesc::OnCalcFields);
  c.Property("OnFieldChange", &TQELDataListDesc::OnFieldChange, &TQELDataListDesc::OnFieldChange);
  c.Property("OnLoadMasterKeys", &TQELDataListDesc::OnLoadMasterKeys, &TQELDataListDesc::OnLoadMasterKeys);
}
QEL_RTTI(TQELDBListDesc) {}
QEL_RTTI(TQELListDesc) {}
QEL_RTTI(TQELPropDesc) {
  c.Property("ObjectDesc", &TQELPropDesc::GetObjectDesc);
  c.Property("Link", &TQELPropDesc::Link, &TQELPropDesc::SetLink);
  // From here on the properties are views of the field descriptor, or of its field view, and the
  // component keeps no copy. Stored(false) keeps them out of what is written, while reading them
  // from a stream still works through the setters.
  c.Property("DisplayWidth", &TQELPropDesc::DisplayWidth, &TQELPropDesc::SetDisplayWidth).Stored(false);
  c.Property("FieldCaption", &TQELPropDesc::FieldCaption, &TQELPropDesc::SetFieldCaption).Stored(false);
  c.Property("DisplayLabel", &TQELPropDesc::DisplayLabel, &TQELPropDesc::SetDisplayLabel).Stored(false);
  c.Property("DisplayFormat", &TQELPropDesc::DisplayFormat, &TQELPropDesc::SetDisplayFormat).Stored(false);
  c.Property("EditFormat", &TQELPropDesc::EditFormat, &TQELPropDesc::SetEditFormat).Stored(false);
  c.Property("CustomField", &TQELPropDesc::CustomField, &TQELPropDesc::SetCustomField).Stored(false);
  c.Property("Visible", &TQELPropDesc::Visible, &TQELPropDesc::SetVisible).Stored(false);
  c.Property("PropertyVisible", &TQELPropDesc::PropertyVisible, &TQELPropDesc::SetPropertyVisible)
      .Stored(false);
  c.Property("SelfFieldName", &TQELPropDesc::SelfFieldName, &TQELPropDesc::SetSelfFieldName).Stored(false);
}
QEL_RTTI(TTwoKeys) {}
QEL_RTTI(TDescList) {}
QEL_RTTI(TQELDescList) {
  c.Property("Lists", &TQELDescList::Lists);
  c.Property("LinksUpdated", &TQELDescList::LinksUpdated);
  c.Property("HasGridSetups", &TQELDescList::HasGridSetups, &TQELDescList::SetHasGridSetups);
  c.template Implements<IrLists>();
  c.template Implements<IDescListRef>();
}

// A known id has its text replaced in place, so it can still be changed when the table is full.
// Only a new id needs a free slot, and it raises the exception when kMaxUserProps are in use. Ids
// and texts are parallel arrays of which the first userPropCount_ entries count.
void TGridSetup::SetUserProp(Integer id, const std::string& text) {
  for (int i = 0; i < userPropCount_; ++i) {
    if (userPropIDs_[static_cast<std::size_t>(i)] != id) continue;
    userPropTexts_[static_cast<std::size_t>(i)] = text;
    return;
  }
  if (userPropCount_ >= kMaxUserProps)
    throw Exception("Превышено количество свойств пользовательских настроек");
  userPropIDs_[static_cast<std::size_t>(userPropCount_)] = id;
  userPropTexts_[static_cast<std::size_t>(userPropCount_)] = text;
  ++userPropCount_;
}

// An index outside the used entries gives 0 here and an empty text in GetUserPropValue, so callers
// can probe without checking the count first.
Integer TGridSetup::GetUserPropID(int index) const {
  return index >= 0 && index < userPropCount_ ? userPropIDs_[static_cast<std::size_t>(index)] : 0;
}

std::string TGridSetup::GetUserPropValue(int index) const {
  return index >= 0 && index < userPropCount_ ? userPropTexts_[static_cast<std::size_t>(index)]
                                              : std::string();
}

TGridSetup* AddGridSetup(TListDescViews* views) { return static_cast<TGridSetup*>(views->Add()); }

TGridSetup* GridSetupByIndex(TListDescViews* views, int index) {
  return static_cast<TGridSetup*>(views->ViewAt(index));
}


// ---- TPropDesc ----------------------------------------------------------------------------

TPropDesc::~TPropDesc() {
  // The property list remembers its "-LISTID-" field by bare pointer. It has to be dropped here,
  // while the base part of this object still knows its collection, or the list would keep pointing
  // to a freed field.
  if (TPropDescList* props = PropList(); props && props->listIDPropDesc_ == this)
    props->listIDPropDesc_ = nullptr;
}

// The format ";;" is a marker, not a format: it makes the field read-only and is stored as an
// empty text. For example ";;" gives read-only and "", while "0.00" gives writable and "0.00".
// Setting another format, even an empty one, therefore makes the field writable again.
void TPropDesc::SetEditFormat(const std::string& format) {
  readOnly_ = format == ";;";
  editFormat_ = readOnly_ ? std::string() : format;
}

TQELPropDesc* TPropDesc::Owner() const { return ClassOrNil<TQELPropDesc>(ItemComponent()); }

TPropDescList* TPropDesc::PropList() const { return ClassOrNil<TPropDescList>(Collection()); }

TListDesc* TPropDesc::ListDesc() const { return PropDescListDesc(this); }

TClass TPropDesc::GetItemComponentClass() const { return TQELPropDesc::StaticClass(); }

// Keeps the property list's shortcut to the "-LISTID-" field in step with the names, ignoring
// case. The last field given that name wins, and a field renamed away clears the shortcut only if
// it still points to that field. A field outside a property list has no shortcut to maintain.
void TPropDesc::SetName(const std::string& name) {
  inherited::SetName(name);
  TPropDescList* props = PropList();
  if (!props) return;
  if (SameText(name, "-LISTID-")) props->listIDPropDesc_ = this;
  else if (props->listIDPropDesc_ == this) props->listIDPropDesc_ = nullptr;
}

// ---- TPropDescList -------------------------------------------------------------------------

TPropDesc* TPropDescList::FindPropDesc(const std::string& name) const {
  // An empty name finds nothing, even if an unnamed field exists. ResolveListChains relies on this
  // for links whose NextFieldName is empty.
  return name.empty() ? nullptr : static_cast<TPropDesc*>(FindItem(name));
}

TListDesc* TPropDescList::OwnerList() const { return ClassOrNil<TListDesc>(OwnerDesc()); }

// The parent in the component tree is the list's component, not the list descriptor itself; it is
// null while the fields have no list.
TComponent* TPropDescList::GetItemParent() const {
  TListDesc* list = OwnerList();
  return list ? list->ItemComponent() : nullptr;
}

// ---- TListDesc ----------------------------------------------------------------------------

TListControlsFactory ListControlsFactory = nullptr;

// The user setups get this list as their argument while it is still under construction, so at that
// point only its base part and the members declared before them can be used.
TListDesc::TListDesc(TCollection* collection)
    : TMovesListDesc(collection),
      entryDesc_(Create<TQELEntryDesc>()),
      userSetups_(Create<TQELUserSetupObjects>(this)) {}

TListDesc::~TListDesc() = default;

TQELListDesc* TListDesc::Owner() const { return ClassOrNil<TQELListDesc>(ItemComponent()); }

TClass TListDesc::GetItemComponentClass() const { return TQELListDesc::StaticClass(); }

// The range is checked here, so callers that reach the list through the interface get null for a
// bad index.
IrPropDesc* TListDesc::GetPropDesc(int index) {
  if (index < 0 || index >= Props()->Count()) return nullptr;
  return PropList()->PropDesc(index);
}

// The factory is a hook that other code may set to supply its own controls; while it is null the
// base class makes them.
TObjectControls* TListDesc::CreateObjectControls() {
  return ListControlsFactory ? ListControlsFactory(this) : inherited::CreateObjectControls();
}

// Fixes the item class to TPropDesc, which the unchecked cast in FindPropDesc depends on.
TFieldDescList* TListDesc::CreateProps() { return Create<TPropDescList>(this, TPropDesc::StaticClass()); }

TListDescViews* TListDesc::CreateViews() { return Create<TGridSetups>(this); }

// ---- TQELDataListDesc, TQELListDesc ------------------------------------------------------------

TQELDataListDesc::TQELDataListDesc(TComponent*) : TCoItemComponent(GetDescList()) {}

void TQELDataListDesc::Notification(TComponent* component, TOperation operation) {
  // What this component owns (its field components, a lookup data set)
  // concerns neither the other owned components nor the list when it comes:
  // told to every sibling, loading a list of n fields would cost n * n. (The
  // newcomer is still in its base constructor here, so its class cannot be
  // asked.)
  if (operation == opInsert && component && component->Owner() == this) return;
  // Removals, and insertions of components owned elsewhere, still reach the base class.
  inherited::Notification(component, operation);
}

// The three Do methods are the places where the events are raised; an event without handler is
// simply passed over.
void TQELDataListDesc::DoCalcFields(TDataSet* dataSet) {
  if (OnCalcFields) OnCalcFields(dataSet);
}

void TQELDataListDesc::DoFieldChange(TField* field) {
  if (OnFieldChange) OnFieldChange(field);
}

void TQELDataListDesc::DoLoadMasterKeys(TDataSet* sender, TList* keys) {
  if (OnLoadMasterKeys) OnLoadMasterKeys(sender, keys);
}

// Assigning the component to something means assigning the list it stands for, so the target's
// Assign sees a TListDesc as its source. Without list the base class decides.
void TQELDataListDesc::AssignTo(TPersistent* dest) {
  if (TListDesc* list = GetListDesc(); list && dest) {
    dest->Assign(list);
    return;
  }
  inherited::AssignTo(dest);
}

void TQELDataListDesc::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // The base class reports its children first, then come the field components in the order of the
  // property list. Fields that have no component are left out.
  inherited::GetChildren(proc, root);
  TListDesc* list = GetListDesc();
  if (!list) return;
  for (int i = 0; i < list->Props()->Count(); ++i)
    if (TQELPropDesc* field = list->PropList()->PropDesc(i)->Owner()) proc(field);
}

void TQELDataListDesc::Loaded() {
  inherited::Loaded();
  // A newly loaded list can bring links that are not resolved yet, so the next UpdateLinks has to
  // run again. CurrentDescList is used rather than GetDescList so that loading does not create a
  // registry as a side effect.
  if (TQELDescList* registry = CurrentDescList()) registry->ClearLinksUpdated();
}

void TQELListDesc::DefineProperties(TFiler& filer) {
  inherited::DefineProperties(filer);
  TReader* reader = filer.AsReader();
  // Only reading is handled: a writer gives no reader, and without a property name there is
  // nothing to look up.
  if (!reader || reader->PropName().empty()) return;
  TListDesc* list = GetListDesc();
  if (!list) return;
  // A name the component does not declare is offered to the list first and to its entry descriptor
  // only when the list does not take it. If both have a property of that name, the list's is the
  // one read.
  if (!ReadSubObjectProperty(*reader, list)) ReadSubObjectProperty(*reader, list->EntryDesc());
}

// A list component placed under the registry keeps its descriptor in the registry's collection;
// under another parent it has none.
TCollection* TQELListDesc::GetParentCollection(TComponent* parent) const {
  auto* registry = ClassOrNil<TQELDescList>(parent);
  return registry ? registry->Lists() : nullptr;
}

// ---- TQELPropDesc -------------------------------------------------------------------------

TLinkDesc* TQELPropDesc::Link() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->Link() : nullptr;
}

void TQELPropDesc::SetLink(TLinkDesc* link) {
  // The field keeps its own link object and takes over only the contents. Null and the link itself
  // are ignored, so a link cannot be removed this way.
  if (TLinkDesc* own = Link(); own && link && own != link) own->Assign(link);
}

Integer TQELPropDesc::DisplayWidth() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->Field()->DisplayWidth() : 0;
}

void TQELPropDesc::SetDisplayWidth(Integer value) {
  if (TPropDesc* field = GetObjectDesc()) field->Field()->SetDisplayWidth(value);
}

std::string TQELPropDesc::FieldCaption() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->Caption() : std::string();
}

void TQELPropDesc::SetFieldCaption(const std::string& caption) {
  // The caption is written as the descriptor's display name, whereas the getter above reads it
  // through Caption().
  if (TPropDesc* field = GetObjectDesc()) field->SetDisplayName(caption);
}

std::string TQELPropDesc::DisplayLabel() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->DisplayLabel() : std::string();
}

void TQELPropDesc::SetDisplayLabel(const std::string& text) {
  if (TPropDesc* field = GetObjectDesc()) field->SetDisplayLabel(text);
}

std::string TQELPropDesc::DisplayFormat() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->DisplayFormat() : std::string();
}

void TQELPropDesc::SetDisplayFormat(const std::string& format) {
  if (TPropDesc* field = GetObjectDesc()) field->SetDisplayFormat(format);
}

std::string TQELPropDesc::EditFormat() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->EditFormat() : std::string();
}

void TQELPropDesc::SetEditFormat(const std::string& format) {
  if (TPropDesc* field = GetObjectDesc()) field->SetEditFormat(format);
}

bool TQELPropDesc::CustomField() const {
  TPropDesc* field = GetObjectDesc();
  // Without a field the answer is true, as it is for Visible and PropertyVisible.
  return field ? field->CustomField() : true;
}

void TQELPropDesc::SetCustomField(bool value) {
  if (TPropDesc* field = GetObjectDesc()) field->SetCustomField(value);
}

bool TQELPropDesc::Visible() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->Field()->Visible() : true;
}

void TQELPropDesc::SetVisible(bool value) {
  if (TPropDesc* field = GetObjectDesc()) field->Field()->SetVisible(value);
}

bool TQELPropDesc::PropertyVisible() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->Field()->PropertyVisible() : true;
}

void TQELPropDesc::SetPropertyVisible(bool value) {
  if (TPropDesc* field = GetObjectDesc()) field->Field()->SetPropertyVisible(value);
}

std::string TQELPropDesc::SelfFieldName() const {
  TPropDesc* field = GetObjectDesc();
  return field ? field->SelfFieldName() : std::string();
}

void TQELPropDesc::SetSelfFieldName(const std::string& name) {
  if (TPropDesc* field = GetObjectDesc()) field->SetSelfFieldName(name);
}

// As with the list component, what is assigned is the field descriptor behind this component.
void TQELPropDesc::AssignTo(TPersistent* dest) {
  if (TPropDesc* field = GetObjectDesc(); field && dest) {
    dest->Assign(field);
    return;
  }
  inherited::AssignTo(dest);
}

void TQELPropDesc::DefineProperties(TFiler& filer) {
  inherited::DefineProperties(filer);
  TReader* reader = filer.AsReader();
  TPropDesc* field = GetObjectDesc();
  if (!reader || reader->PropName().empty() || !field) return;
  // The order settles which object gets a name that several of them have: the field, then its
  // link, then its view. The first to take the property ends the search.
  if (ReadSubObjectProperty(*reader, field)) return;
  if (ReadSubObjectProperty(*reader, field->Link())) return;
  ReadSubObjectProperty(*reader, field->Field());
}

void TQELPropDesc::Loaded() {
  inherited::Loaded();
  if (TQELDescList* registry = CurrentDescList()) registry->ClearLinksUpdated();
}

// View index 0 is read as "not placed yet". In a list of five fields such a field goes to index 4;
// a field with another index keeps it, and the only field of a list stays at 0.
void TQELPropDesc::MoveToEndWhenUnplaced() {
  TPropDesc* field = GetObjectDesc();
  if (!field || !field->PropList()) return;
  const int count = field->PropList()->Count();
  if (count > 0 && field->Field()->Index() == 0) field->Field()->SetIndex(count - 1);
}

void TQELPropDesc::SetName(const std::string& name) {
  inherited::SetName(name);
  TPropDesc* field = GetObjectDesc();
  if (!field) return;
  // The component's name is carried over to its field, and a field that already has it is not
  // renamed again. Until the component has a field only its own name changes.
  if (field->Name() != name) field->RenameField(name);
  MoveToEndWhenUnplaced();
}

void TQELPropDesc::SetParentComponent(TComponent* parent) {
  inherited::SetParentComponent(parent);
  auto* listComponent = ClassOrNil<TQELListDesc>(parent);
  if (!listComponent) return;
  // Finds out whether the component already sits below a list component. The walk goes up through
  // field components and stops at an owner of another kind: a field owned by a field that a list
  // owns stays where it is, while one owned by a form is inserted into the new parent.
  bool inside = false;
  for (TComponent* owner = Owner(); owner && !inside; owner = owner->Owner()) {
    if (owner->Is<TQELListDesc>()) inside = true;
    else if (!owner->Is<TQELPropDesc>()) break;
  }
  if (!inside) parent->InsertComponent(this);
  TPropDesc* field = GetObjectDesc();
  TListDesc* list = listComponent->GetListDesc();
  if (!field || !list) return;
  // Form text names the component before it has a field to name.
  if (field->Name().empty() && !Name().empty()) field->RenameField(Name());
  // This comes after the renaming above because the name is looked up among the list's custom
  // fields. A field already marked as custom stays so, whether or not the list names it.
  field->SetCustomField(field->CustomField() || CheckNameList(field->Name(), list->CustomFields()));
  MoveToEndWhenUnplaced();
}

TCollection* TQELPropDesc::GetParentCollection(TComponent* parent) const {
  auto* listComponent = ClassOrNil<TQELListDesc>(parent);
  TListDesc* list = listComponent ? listComponent->GetListDesc() : nullptr;
  return list ? list->Props() : nullptr;
}

// ---- Reading rows ---------------------------------------------------------------------------

namespace {

// Columns of one kind of row, looked up by name on the first row and again
// whenever the first of them is missing; the other rows use the lookup.
class TRowColumns {
public:
  TRowColumns(std::initializer_list<const char*> names) : names_(names.begin(), names.end()) {
    fields_.resize(names_.size());
  }

  void Bind(TDataSet* dataSet) {
    // A shared lookup outlives the data sets it is used with, so the pointer comparison alone
    // would not notice a data set that was reopened with new fields. Being at the first row
    // therefore forces a new lookup.
    if (dataSet == dataSet_ && !dataSet->Bof() && fields_[0]) return;
    dataSet_ = dataSet;
    for (std::size_t i = 0; i < names_.size(); ++i) fields_[i] = dataSet->FindField(names_[i]);
  }
  // The column, nil when the data set has none.
  TField* At(std::size_t index) const { return fields_[index]; }
  // The column; the data set's field-not-found error when it has none.
  TField* Required(std::size_t index) const {
    return fields_[index] ? fields_[index] : dataSet_->FieldByName(names_[index]);
  }

private:
  std::vector<std::string> names_;
  std::vector<TField*> fields_;
  // Not owned; it is compared in Bind and used by Required to raise the error for a missing
  // column.
  TDataSet* dataSet_ = nullptr;
};

std::string ListColumnText(const TField* field) { return field ? field->AsString() : std::string(); }

bool HasColumnValue(const TField* field) { return field && !field->IsNull(); }

// The first column that has a value, as an integer; 0 when none has.
Integer FirstColumnValue(std::initializer_list<const TField*> fields) {
  // A column that exists but is null is passed over too. With INDEX null and AINDEX 7 the result
  // is 7; an INDEX of 0 counts as a value and gives 0.
  for (const TField* field : fields)
    if (HasColumnValue(field)) return field->AsInteger();
  return 0;
}

// The form the captions of LISTFLD keep line breaks in.
std::string WithLineBreaks(const std::string& text) { return StringReplace(text, "~'", "\r", rfReplaceAll); }

// The enumerators are positions in the name list of ListColumns, so both must be extended at the
// same place. Some names differ: lcOptions stands for TTLALIASES and lcFieldOrder for
// MOVESFLDORDER.
enum ListColumn : std::size_t {
  lcObjectName, lcTable, lcTableName, lcMovesTable, lcOptions, lcPrimaryFields, lcInsertSQL,
  lcModifySQL, lcDeleteSQL, lcMovesAlias, lcAliasID, lcName, lcComponentName, lcClsName,
  lcClsParentName, lcKey, lcScriptID, lcCustomFields, lcParentID, lcFieldOrder, lcPricePrefix,
  lcPriceSuffix, lcVcsDst, lcVcsGrp, lcVcsSrc, lcVcsSum
};

TRowColumns& ListColumns() {
  // Static, so that the lookup made on one row is still there for the next one.
  static TRowColumns columns{"OBJECTNAME",    "TABLE",        "TABLENAME",     "MOVESTABLE",
                             "TTLALIASES",    "PRIMARYFIELDS", "INSERTSQL",    "MODIFYSQL",
                             "DELETESQL",     "MOVESALIAS",   "ALIASID",       "NAME",
                             "COMPONENTNAME", "CLSNAME",      "CLSPARENTNAME", "KEY",
                             "SCRIPTID",      "CUSTOMFIELDS", "PARENTID",      "MOVESFLDORDER",
                             "PRICEPREFIX",   "PRICESUFFIX",  "VCSDSTFIELDS",  "VCSGRPFIELDS",
                             "VCSSRCFIELDS",  "VCSSUMFIELDS"};
  return columns;
}

// The same pairing as for ListColumn: the order must match the names in FieldColumns exactly, or
// values would be read from the wrong columns without an error.
enum FieldColumn : std::size_t {
  fcFieldName, fcLinkListID, fcListFieldName, fcLookupKeyFields, fcKeyFields, fcListIDFieldName,
  fcNextFieldName, fcLinkID, fcSearch, fcDisplayFormat, fcEditFormat, fcVisible, fcPropertyVisible,
  fcIndex, fcAIndex, fcFieldIndex, fcTag, fcATag, fcDisplayWidth, fcName, fcDisplayLabel, fcHint,
  fcSelfFieldName, fcParentFieldName, fcParamName, fcDefaultValue, fcCustomField, fcPropertyName,
  fcRequired, fcIsImageIndex, fcImageDisplay, fcTitleStyle, fcStandardStyle, fcSelectedRowStyle,
  fcSelectedCellStyle, fcRole
};

TRowColumns& FieldColumns() {
  static TRowColumns columns{
      "FIELDNAME",       "LINKLISTID",      "LISTFIELDNAME", "LOOKUPKEYFIELDS", "KEYFIELDS",
      "LISTIDFIELDNAME", "NEXTFIELDNAME",   "LINKID",        "SEARCH",          "DISPLAYFORMAT",
      "EDITFORMAT",      "VISIBLE",         "PROPERTYVISIBLE", "INDEX",         "AINDEX",
      "FIELDINDEX",      "TAG",             "ATAG",          "DISPLAYWIDTH",    "NAME",
      "DISPLAYLABEL",    "HINT",            "SELFFIELDNAME", "PARENTFIELDNAME", "PARAMNAME",
      "DEFAULTVALUE",    "CUSTOMFIELD",     "PROPERTYNAME",  "REQUIRED",        "ISIMAGEINDEX",
      "IMAGEDISPLAY",    "TITLESTYLE",      "STANDARDSTYLE", "SELECTEDROWSTYLE", "SELECTEDCELLSTYLE",
      "ROLE"};
  return columns;
}

// A list row's columns that older metadata may lack: each changes the list
// only when the data set has it.
void ReadMovesColumns(TListDesc* list, const TRowColumns& columns) {
  if (TField* f = columns.At(lcFieldOrder)) list->SetFieldOrder(f->AsString());
  if (TField* f = columns.At(lcPricePrefix)) list->SetPricePrefix(f->AsString());
  if (TField* f = columns.At(lcPriceSuffix)) list->SetPriceSuffix(f->AsString());
  if (TField* f = columns.At(lcVcsDst)) list->SetVCSDSTFieldNames(f->AsString());
  if (TField* f = columns.At(lcVcsGrp)) list->SetVCSGRPFieldNames(f->AsString());
  if (TField* f = columns.At(lcVcsSrc)) list->SetVCSSRCFieldNames(f->AsString());
  if (TField* f = columns.At(lcVcsSum)) list->SetVCSSUMFieldNames(f->AsString());
}

// Each field of a sum-title list is followed by a title field that carries
// its captions; the field itself moves to an even place.
void PlaceSumTitle(TQELDataListDesc* listComponent, TPropDesc* field) {
  // Doubling makes room for a title behind each field. A field at index 3 goes to 6 and its title,
  // named "-6C", to 7; the leading "-" is what IsGroupTitleField looks for. ReadFieldRow sets the
  // index from the row just before, so reading a row again does not double it twice and finds the
  // same title again.
  const int place = field->Field()->Index() * 2;
  if (!IsGroupTitleField(field)) {
    TPropDesc* title = FindOrAddPropDesc(listComponent, IntToStr(-place) + "C");
    title->CopyCaptions(field);
    title->Field()->SetIndex(place + 1);
  }
  field->Field()->SetIndex(place);
}

}  // namespace

void SetListDefinition(TQELDataListDesc* listComponent, const std::string& caption,
                       const std::string& componentName, const std::string& className,
                       const std::string& classParentName, const std::string& entryKey,
                       const std::string& customFields, Integer parentID, const std::string& aliasID,
                       const std::string& tableText, const std::string& optionText,
                       const std::string& primaryFields, const std::string& insertSQL,
                       const std::string& modifySQL, const std::string& deleteSQL) {
  // The list has to exist and be named already, because the name is needed below when no component
  // name is given.
  TListDesc* list = CheckNil(listComponent)->GetListDesc();
  CheckNil(list);
  if (!componentName.empty()) {
    listComponent->SetNameNoCheck(Trim(componentName));
    // A leading blank in the component name marks a template and is trimmed from the name itself:
    // " BASE" gives the component BASE and a template. Without component name the template mark
    // stays as it was.
    list->SetIsTemplate(componentName[0] == ' ');
  } else {
    // The digest depends only on the list's name, so the component gets the same name again each
    // time the list is defined.
    listComponent->SetNameNoCheck("MD5_" + Str2Md5(list->Name()));
  }
  const std::string parentName = classParentName.empty() ? std::string("TDataSet") : classParentName;
  list->SetClsParentName(parentName);
  list->SetClsName(className);
  // Without a script engine (tools that only read metadata) there is no
  // class to declare.
  if (!className.empty() && RootEnv && RootEnv->ClsRoot()) list->DeclareScriptClass(parentName, className);
  list->SetDisplayName(caption);
  list->EntryDesc()->SetKey(entryKey);
  list->SetCustomFields(customFields);
  list->SetParentID(parentID);
  // The alias has to come before the table text, since a table name is looked up, or added, in the
  // current alias and gives no table without one. The primary fields come last because they also
  // name the primary index of the table set in between.
  list->SetAliasID(aliasID);
  ParseListDefinition(list, tableText, insertSQL, modifySQL, deleteSQL, optionText);
  list->SetPrimaryFields(primaryFields);
}

void ReadListRow(TQELDataListDesc* listComponent, TDataSet* dataSet) {
  TListDesc* list = CheckNil(listComponent)->GetListDesc();
  CheckNil(list);
  TRowColumns& columns = ListColumns();
  columns.Bind(CheckNil(dataSet));
  // The first table column the data set has wins, even when it is empty.
  std::string tableText;
  for (std::size_t column : {lcObjectName, lcTable, lcTableName, lcMovesTable}) {
    if (TField* field = columns.At(column)) {
      tableText = field->AsString();
      break;
    }
  }
  const std::string alias =
      ListColumnText(columns.At(lcMovesAlias) ? columns.At(lcMovesAlias) : columns.At(lcAliasID));
  const std::string entryKey = ListColumnText(columns.At(lcKey) ? columns.At(lcKey) : columns.At(lcScriptID));
  const Integer parentID = HasColumnValue(columns.At(lcParentID)) ? columns.At(lcParentID)->AsInteger() : 0;
  SetListDefinition(listComponent, ListColumnText(columns.At(lcName)), ListColumnText(columns.At(lcComponentName)),
                    ListColumnText(columns.At(lcClsName)), ListColumnText(columns.At(lcClsParentName)), entryKey,
                    ListColumnText(columns.At(lcCustomFields)), parentID, alias, tableText,
                    ListColumnText(columns.At(lcOptions)), ListColumnText(columns.At(lcPrimaryFields)),
                    ListColumnText(columns.At(lcInsertSQL)), ListColumnText(columns.At(lcModifySQL)),
                    ListColumnText(columns.At(lcDeleteSQL)));
  // Runs after the definition, and columns the data set lacks leave the list's settings as they
  // are.
  ReadMovesColumns(list, columns);
}

void ReadFieldRow(TQELPropDesc* fieldComponent, TDataSet* dataSet) {
  TPropDesc* d = CheckNil(fieldComponent)->GetObjectDesc();
  CheckNil(d);
  TRowColumns& c = FieldColumns();
  c.Bind(CheckNil(dataSet));
  // For columns a field row must have: a missing one raises the data set's error. Optional columns
  // go through At, where a missing column counts as an empty text.
  auto text = [&c](std::size_t column) { return c.Required(column)->AsString(); };

  // Field names are kept in upper case, whatever the row holds.
  if (const std::string name = UpperCase(text(fcFieldName)); name != d->Name()) d->RenameField(name);

  const std::string linkListID = text(fcLinkListID);
  // LISTFIELDNAME is preferred whenever the data set has it, even if this row leaves it empty;
  // otherwise LOOKUPKEYFIELDS is read.
  TField* lookupColumn = c.At(fcListFieldName) ? c.At(fcListFieldName) : c.At(fcLookupKeyFields);
  d->Link()->SetLinkData(linkListID, ListColumnText(lookupColumn), ListColumnText(c.At(fcKeyFields)),
                         ListColumnText(c.At(fcListIDFieldName)), ListColumnText(c.At(fcNextFieldName)),
                         text(fcLinkID));

  d->SetSearch(c.Required(fcSearch)->AsBoolean());
  d->SetDisplayFormat(text(fcDisplayFormat));
  d->SetEditFormat(text(fcEditFormat));

  TFieldView* view = d->Field();
  view->SetVisible(c.Required(fcVisible)->AsBoolean());
  d->SetTemporarilyHidden(false);
  TField* propertyVisible = c.Required(fcPropertyVisible);
  // Without a value of its own the property view follows the visibility just set, so SetVisible
  // must come first.
  view->SetPropertyVisible(propertyVisible->IsNull() ? view->Visible() : propertyVisible->AsBoolean());

  const Integer index = FirstColumnValue({c.At(fcIndex), c.At(fcAIndex), c.At(fcFieldIndex)});
  // The component carries the index as its tag while the view is being placed; the real tag from
  // TAG or ATAG follows after that. Setting the real tag earlier would have it overwritten here.
  fieldComponent->SetTag(index);
  view->SetIndex(index);
  fieldComponent->SetTag(FirstColumnValue({c.At(fcTag), c.At(fcATag)}));

  view->SetDisplayWidth(c.Required(fcDisplayWidth)->AsInteger());

  // In the caption and the display label "~'" stands for a line break, so "Sum~'total" becomes two
  // lines. The hint is taken as it is.
  d->SetCaptions(WithLineBreaks(text(fcName)), WithLineBreaks(text(fcDisplayLabel)), text(fcHint));

  d->SetSelfFieldName(text(fcSelfFieldName));
  d->SetParentFieldName(text(fcParentFieldName));
  d->SetParamName(text(fcParamName));
  d->SetDefaultValue(text(fcDefaultValue));

  TField* customField = c.At(fcCustomField);
  // ROOTID and ID are custom fields unless the row says otherwise: a null or missing CUSTOMFIELD
  // gives true for them and false for other fields, while an explicit value wins in both cases.
  if (CheckNameList(d->Name(), "ROOTID;ID") && !HasColumnValue(customField)) d->SetCustomField(true);
  else d->SetCustomField(HasColumnValue(customField) && customField->AsBoolean());

  const std::string propertyName = ListColumnText(c.At(fcPropertyName));
  // The property name falls back to the field name, and an empty LinkID in turn falls back to the
  // property name. This order, after SetLinkData, is needed for the link to get a usable id.
  d->SetPropertyName(propertyName.empty() ? d->Name() : propertyName);
  if (d->Link()->LinkID().empty()) d->Link()->SetLinkID(d->PropertyName());

  d->SetRequired(HasColumnValue(c.At(fcRequired)) && c.At(fcRequired)->AsBoolean());
  // IMAGEDISPLAY is used when ISIMAGEINDEX is missing or null; an explicit false in ISIMAGEINDEX
  // counts as an answer.
  TField* imageColumn = HasColumnValue(c.At(fcIsImageIndex)) ? c.At(fcIsImageIndex) : c.At(fcImageDisplay);
  d->SetImageDisplay(HasColumnValue(imageColumn) && imageColumn->AsBoolean());

  d->SetTitleStyleName(ListColumnText(c.At(fcTitleStyle)));
  d->SetStandardStyleName(ListColumnText(c.At(fcStandardStyle)));
  d->SetSelectedRowStyleName(ListColumnText(c.At(fcSelectedRowStyle)));
  d->SetSelectedCellStyleName(ListColumnText(c.At(fcSelectedCellStyle)));

  d->SetRole(HasColumnValue(c.At(fcRole)) ? c.At(fcRole)->AsInteger() : 0);
  // Brought to upper case like the field names, so that the two can be compared.
  d->SetSelfFieldName(UpperCase(d->SelfFieldName()));

  TListDesc* list = d->ListDesc();
  auto* listComponent = list ? ClassOrNil<TQELDataListDesc>(list->ItemComponent()) : nullptr;
  // Has to stay at the end: it copies the captions and doubles the view index, both of which are
  // set above.
  if (list && list->HasSumTitle() && listComponent) PlaceSumTitle(listComponent, d);
}

TPropDesc* FindPropDescOf(TQELDataListDesc* listComponent, const std::string& name) {
  TListDesc* list = listComponent ? listComponent->GetListDesc() : nullptr;
  return list ? list->FindPropDesc(name) : nullptr;
}

// Creating the component also creates its field in the list, which is then named. A null list
// component finds nothing and is stopped by CheckNil before anything is created.
TPropDesc* FindOrAddPropDesc(TQELDataListDesc* listComponent, const std::string& name) {
  if (TPropDesc* found = FindPropDescOf(listComponent, name)) return found;
  auto* component = Create<TQELPropDesc>(CheckNil(listComponent));
  TPropDesc* field = component->GetObjectDesc();
  if (!field) {
    // Deleted before the error is raised, so that no component without a field stays behind.
    delete component;
    throw EInvalidOperation("The list component has no list");
  }
  field->RenameField(name);
  return field;
}

// Goes through the IListDesc interface, so it accepts a list descriptor as well as other objects
// that can name their list. Null, or an object without the interface, gives null.
TListDesc* GetListDescOf(TObject* object) {
  IListDesc* list = nullptr;
  if (!object || !GetIntf(object, &list)) return nullptr;
  return list->GetListDescObject();
}

TListDesc* PropDescListDesc(const TPropDesc* field) {
  TPropDescList* props = field ? field->PropList() : nullptr;
  return props ? props->OwnerList() : nullptr;
}

TPropDesc* PropDescByIndex(TPropDescList* props, int index) { return CheckNil(props)->PropDesc(index); }

bool IsGroupTitleField(const TPropDesc* field) {
  // The leading "-" alone decides, so the "-LISTID-" field counts as a group title too.
  return field && !field->Name().empty() && field->Name()[0] == '-';
}

namespace {

// Counts breaks, not lines: a title of one line gives 0. Only "\r" is counted, the character
// WithLineBreaks puts in.
int TitleLineBreaks(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\r')); }

void AppendTitleLineBreaks(TPropDesc* field, int count) {
  // The breaks go behind the text, which therefore stays at the top of its title. A count of zero
  // or less changes nothing.
  if (count > 0) field->SetDisplayLabel(field->DisplayLabel() + std::string(static_cast<std::size_t>(count), '\r'));
}

}  // namespace

// Evens out the heights of the column titles by adding line breaks to the stored display labels.
// The break counts are taken once at the start; the group titles then collect the height of the
// fields below them in the counts.
void AlignFieldTitles(TListDesc* list) {
  TPropDescList* props = CheckNil(list)->PropList();
  const int n = props->Count();
  std::vector<int> lines(static_cast<std::size_t>(n));
  std::vector<bool> group(static_cast<std::size_t>(n));
  int run = 0, maxRun = 0, maxLines = 0;
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    lines[at] = TitleLineBreaks(props->PropDesc(i)->DisplayLabel());
    group[at] = IsGroupTitleField(props->PropDesc(i));
    if (group[at]) {
      ++run;
    } else {
      maxRun = std::max(maxRun, run);
      run = 0;
      maxLines = std::max(maxLines, lines[at]);
    }
  }
  if (maxRun == 0) {
    // With no group levels to work through, all titles share one height. For titles with 0, 2 and
    // 1 breaks the first gets two more and the last one more.
    for (int i = 0; i < n; ++i) AppendTitleLineBreaks(props->PropDesc(i), maxLines - lines[static_cast<std::size_t>(i)]);
    return;
  }
  // Level by level: the titles under a group title (level 0: the plain
  // fields before it) get as many lines as the highest of them, and the
  // group title counts that height as its own.
  for (int level = 0; level < maxRun; ++level) {
    int pos = 0, best = 0, start = -1;
    for (int i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (!group[at]) pos = 0;
      if (pos == level) {
        if (start == -1) start = i;
        if (!group[at]) best = std::max(best, lines[at]);
      }
      if (!group[at]) continue;
      if (pos == level) {
        int k = 0;
        for (int m = start; m < i; ++m) {
          const auto mat = static_cast<std::size_t>(m);
          k = group[mat] ? k + 1 : 0;
          if (k == level && best - lines[mat] > 0) AppendTitleLineBreaks(props->PropDesc(m), best - lines[mat]);
        }
        // Only the count grows, the label is left alone. At level 0, fields with 0 and 2 breaks
        // before a group title without breaks: the first field gets two more, and the group title
        // now counts 2.
        lines[at] += best;
        start = -1;
        best = 0;
      }
      ++pos;
    }
  }
}

// ---- The registry ---------------------------------------------------------------------------

namespace {

// The current registry, not owned through this pointer. The first one constructed takes the place
// and its destructor gives it up.
TQELDescList* descListInstance = nullptr;

// The application's component, when the environment holds an application
// that has one.
TComponent* RegistryOwnerComponent() {
  // A null result is normal early in the program or in tools without an application; the registry
  // is then created without owner and adopted later by GetDescList.
  if (!RootEnv || !RootEnv->App.Get()) return nullptr;
  IInterfaceComponentReference* reference = nullptr;
  if (!SupportsIntf(RootEnv->App.Get(), &reference) || !reference) return nullptr;
  return reference->GetComponent();
}

struct TBuiltInList {
  const char* name;
  const char* caption;
  const char* options;
};

// The option texts are handed to ParseListDefinition unchanged. SP_USER and XP_USER are two names
// for the same package procedure.
constexpr TBuiltInList kBuiltInLists[] = {
    {"SP_USER", "Аутентификация пользователя", "ORAPROC=(UACCESS.XP_USER/LOGIN)"},
    {"XP_USER", "Аутентификация пользователя", "ORAPROC=(UACCESS.XP_USER/LOGIN)"},
    {"DP_USERMENU", "Пользовательское меню", "ORAPROC=(USERS.MENU)"},
    {"SP_CHANGEPASSWORD", "Смена пароля", "ORAPROC=(UACCESS.SP_CHANGEPASSWORD)"},
};

void AddStartLists(TQELDescList* registry) {
  TQELAliasList* aliases = GetAliasList();
  for (int i = 0; i < aliases->Count(); ++i) {
    TAliasDesc* alias = aliases->AliasAt(i);
    // An alias's list has the alias's own name and no table text, statements or component name, so
    // its component is named by the digest of the list name.
    TListDesc* list = registry->AddListDesc(alias->Name());
    SetListDefinition(list->Owner(), alias->GetDisplayName(), "", "", "", "", "", 0, alias->Name(), "", "", "",
                      "", "", "");
  }
  for (const TBuiltInList& builtIn : kBuiltInLists) {
    TListDesc* list = registry->AddListDesc(builtIn.name);
    // The name serves twice, as the list's name and as its table text, and the list lives on the
    // main alias "QEL".
    SetListDefinition(list->Owner(), builtIn.caption, "", "", "", "", "", 0, "QEL", builtIn.name,
                      builtIn.options, "", "", "", "");
  }
}

}  // namespace

TDescList::TDescList(TQELDescList* registry)
    : TLinkedDescList(TListDesc::StaticClass()), registry_(registry) {}

// Makes the registry the component parent of its lists, the counterpart of
// TQELListDesc::GetParentCollection.
TComponent* TDescList::GetItemParent() const { return registry_; }

TQELDescList::TQELDescList(TComponent* owner) : TComponent(owner) {
  // Set before any list is made: a list's component finds its owner here.
  if (!descListInstance) descListInstance = this;
  lists_ = Create<TDescList>(this);
}

TQELDescList::~TQELDescList() {
  // The ways by which others reach the registry are closed before its lists are freed, so
  // CurrentDescList does not return it half destroyed. Both are cleared only when they point to
  // this object, as another registry may hold the place.
  if (RootEnv && RootEnv->Lists.Get() == static_cast<IrLists*>(this)) RootEnv->Lists = nullptr;
  if (descListInstance == this) descListInstance = nullptr;
  delete lists_;
  lists_ = nullptr;
}

void TQELDescList::Notification(TComponent* component, TOperation operation) {
  // The same for new list components: no list needs to hear of another.
  if (operation == opInsert && component && component->Owner() == this) return;
  inherited::Notification(component, operation);
}

TListDesc* TQELDescList::AddListDesc(const std::string& name) {
  DebugProc("TQELDescList.AddListDesc('" + name + "').1");
  // A name already registered returns its existing list, so loading rows again refreshes
  // descriptors and pointers to them stay valid.
  if (TListDesc* found = FindListDesc(name)) return found;
  // The list component's constructor attaches itself to the registry GetDescList returns, not to
  // the owner passed here, so lists belong in the current registry.
  auto* component = Create<TQELListDesc>(this);
  TListDesc* list = component->GetListDesc();
  if (!list) {
    delete component;
    throw EInvalidOperation("The list registry is not the current one");
  }
  list->SetName(name);
  // The mere presence of the list with this name, in any case of letters, switches the grid setups
  // on. An empty definition is enough.
  if (AnsiSameText(name, "фп_гриднастройки")) hasGridSetups_ = true;
  DebugProc("TQELDescList.AddListDesc('" + name + "').2");
  return list;
}

TListDesc* TQELDescList::FindListDesc(const std::string& name) const {
  return static_cast<TListDesc*>(lists_->FindItem(name));
}

IrListDesc* TQELDescList::GetListDesc(const std::string& name) { return FindListDesc(name); }

void TQELDescList::LoadListsFrom(TDataSet* dataSet) {
  // Looked up by FieldByName, so a data set without ROOTID fails before a list is touched.
  TField* rootID = CheckNil(dataSet)->FieldByName("ROOTID");
  dataSet->First();
  TLoadProgress progress("Загружаются списки");
  while (!dataSet->Eof()) {
    const std::string name = rootID->AsString();
    // The added blank gives even an empty name a first character for the progress check.
    if (progress.Row(name + " ")) ShowProgressText(progress.Caption());
    ReadListRow(AddListDesc(name)->Owner(), dataSet);
    dataSet->Next();
  }
  ShowProgressText("Списки загружены");
}

void TQELDescList::LoadPropsFrom(TDataSet* dataSet) {
  DebugProc("TQELDescList.LoadPropsFrom.1");
  TField* rootID = CheckNil(dataSet)->FieldByName("ROOTID");
  TField* fieldName = dataSet->FieldByName("FieldName");
  dataSet->First();
  TLoadProgress progress("Загружаются поля");
  TListDesc* list = nullptr;
  std::string listName;
  bool first = true;
  while (!dataSet->Eof()) {
    const std::string root = rootID->AsString();
    if (progress.Row(root + " ")) ShowProgressText(progress.Caption());
    // The list is searched only when ROOTID changes, which saves a lookup per row when the rows
    // are grouped by list; ungrouped rows only cost more. The flag is needed because an empty
    // ROOTID in the first row would equal the initial listName.
    if (first || root != listName) {
      list = FindListDesc(root);
      listName = root;
      first = false;
    }
    // Rows whose list is not registered are skipped without an error, so the lists must be loaded
    // before their fields.
    if (list) {
      const std::string name = fieldName->AsString();
      // Not built for every row when nobody reads it.
      if (DebugEnabled()) DebugProc("TQELDescList.LoadPropsFrom.2 ... '" + root + "', '" + name + "'");
      ReadFieldRow(FindOrAddPropDesc(list->Owner(), name)->Owner(), dataSet);
    }
    dataSet->Next();
  }
  DebugProc("TQELDescList.LoadPropsFrom.3 ... complete");
  ShowProgressText("Поля загружены");
}

namespace {

// The LinkIDs along NextFieldName from the field at `start` on, joined with
// ";"; a field already passed ends the chain, so that names referring back
// to each other cannot make it endless. `next` holds each field's next
// field by position (-1: none).
std::string LinkIDChainOf(TPropDescList* props, const std::vector<int>& next, int start) {
  std::string chain;
  std::unordered_set<int> passed;
  // insert reports false for a position already visited, which ends a circular chain; -1 ends an
  // ordinary one. The LinkIDs "A", "" and "C" along the way give "A;C", the empty one leaving no
  // doubled separator.
  for (int at = start; at >= 0 && passed.insert(at).second; at = next[static_cast<std::size_t>(at)]) {
    const std::string& id = props->PropDesc(at)->Link()->LinkID();
    if (id.empty()) continue;
    chain += (chain.empty() ? "" : ";") + id;
  }
  return chain;
}

}  // namespace

void TQELDescList::ResolveListChains(TListDesc* list) {
  TPropDescList* props = list->PropList();
  const int n = props->Count();
  // A field standing after one of a higher view index moves in behind it.
  // One pass leaves nothing for another to change: a field's index is only
  // ever lowered to its predecessor's place, which no later comparison of
  // the same pair undoes.
  for (int j = 0; j + 1 < n; ++j) {
    TFieldView* following = props->PropDesc(j + 1)->Field();
    if (props->PropDesc(j)->Field()->Index() > following->Index()) following->SetIndex(j);
  }
  // Each field's next field, looked up once for all the chains through it.
  std::unordered_map<const TPropDesc*, int> positions;
  // FindPropDesc returns fields of this same list only, so the at() below finds each of them here.
  for (int i = 0; i < n; ++i) positions.emplace(props->PropDesc(i), i);
  std::vector<int> next(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < n; ++i)
    if (TPropDesc* field = props->FindPropDesc(props->PropDesc(i)->Link()->NextFieldName()))
      next[static_cast<std::size_t>(i)] = positions.at(field);
  for (int i = 0; i < n; ++i) {
    TLinkDesc* link = props->PropDesc(i)->Link();
    // Fields that refer to no list have no chain, and a link that already has its next field is
    // kept as resolved. A link at the end of its chain has none, so it is worked out again on each
    // run, which is harmless to the result.
    if (link->LinkListID().empty() || link->NextPropDesc()) continue;
    link->SetLinkIDChain(LinkIDChainOf(props, next, i));
    const int following = next[static_cast<std::size_t>(i)];
    // The last field of a chain gets null.
    link->SetNextPropDesc(following >= 0 ? props->PropDesc(following) : nullptr);
  }
}

void TQELDescList::ResolveLinkChains() {
  for (int i = 0; i < lists_->Count(); ++i) ResolveListChains(lists_->ListDesc(i));
}

void TQELDescList::UpdateLinks() {
  if (linksUpdated_) return;
  // Set before the work starts, so that a call coming back here while links are being resolved
  // returns at once.
  linksUpdated_ = true;
  ResolveLinkChains();
}

TQELDescList* GetDescList() {
  TComponent* application = RegistryOwnerComponent();
  if (!descListInstance) {
    // The constructor already makes the new registry the current one. AddStartLists depends on
    // that, because each list component it creates calls GetDescList again and must find this
    // registry instead of making another.
    auto* registry = static_cast<TQELDescList*>(
        CreateComponent(TQELDescList::StaticClass(), application));
    registry->SetName("Lists");
    if (RootEnv) RootEnv->Lists = static_cast<IrLists*>(registry);
    AddStartLists(registry);
    return registry;
  }
  // A registry made before there was an application is handed over as soon as one is available.
  // From then on the application owns it, and FinalizeQeldblists leaves it alone.
  if (!descListInstance->Owner() && application) application->InsertComponent(descListInstance);
  return descListInstance;
}

// Unlike GetDescList this does not create a registry, so it may return null and suits code that
// runs during loading or shutdown.
TQELDescList* CurrentDescList() noexcept { return descListInstance; }

TListDesc* ListDescByIndex(TDescList* lists, int index) { return CheckNil(lists)->ListDesc(index); }

// Tells the loader when to refresh the progress text: for the rows "A1", "A2", "B1", "A3" it
// returns true, false, true, false. A row starting like the one before it is dismissed without
// searching the letters seen so far, and each true adds another dot.
bool TLoadProgress::Row(const std::string& key) {
  const char letter = key.empty() ? '\0' : key[0];
  const bool differs = first_ || letter != previous_;
  first_ = false;
  previous_ = letter;
  if (!differs || letters_.find(AnsiUpperCase(std::string(1, letter))) != std::string::npos) return false;
  dots_ += " .";
  letters_ += letter;
  return true;
}

void RegisterListDescClasses() {
  // Makes the class known by name, so that a reader can create it when it meets that name in a
  // stream.
  RegisterClass(TQELListDesc::StaticClass());
  RegisterClass(TQELPropDesc::StaticClass());
}

namespace {

void InitializeQeldblists() { RegisterListDescClasses(); }

// A registry that no application adopted goes with the unit.
void FinalizeQeldblists() {
  if (descListInstance && !descListInstance->Owner()) delete descListInstance;
}

// The value is not read; initialising it enters the unit, with its start and end functions, into
// the unit list before the program proper begins.
[[maybe_unused]] const bool qeldblistsRegistered =
    RegisterUnit({UnitRank::qeldblists, "qeldblists", &InitializeQeldblists, &FinalizeQeldblists});

}  // namespace

}  // namespace qel
