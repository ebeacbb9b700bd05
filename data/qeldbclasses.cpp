/*
 * Implements the descriptors of fields, data sets, aliases and connections, and the controls that
 * tie live objects to them. A descriptor refers to another without owning it: the setter stores
 * the pointer and links the two objects, and Notification clears the pointer when the other one is
 * removed. TLocationControl goes from its descriptor to an alias and a table name, and moves or
 * reopens its data set to match. TDBControl gives access to parameters by index or name and hands
 * out TDataParam wrappers, which check their control and parameter again at each access.
 * TQELLookupList stands apart as a cache of looked-up values, searched from its newest row back.
 */
#include "data/qeldbclasses.h"

#include "platform/classes/collection.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TParametrizedObjectDesc) {
  c.Property("ParamValues", &TParametrizedObjectDesc::ParamValues);
  c.Property("ParamValuesStr", &TParametrizedObjectDesc::ParamValuesStr);
}
QEL_RTTI(TFieldDesc) {}
QEL_RTTI(TDBAliasDesc) {
  c.Property("ConnDesc", &TDBAliasDesc::ConnDesc, &TDBAliasDesc::SetConnDesc);
}
QEL_RTTI(TDataSetDesc) {
  c.Property("AliasDesc", &TDataSetDesc::AliasDesc, &TDataSetDesc::SetAliasDesc);
  c.Property("Props", &TDataSetDesc::Props);
  c.Property("TableDesc", &TDataSetDesc::TableDesc, &TDataSetDesc::SetTableDesc);
}
QEL_RTTI(TDBObjectDesc) {}
QEL_RTTI(TConnectionDesc) {
  c.Property("ObjectControls", &TConnectionDesc::ObjectControls);
}
QEL_RTTI(TFieldDescList) {}
QEL_RTTI(TDataSetDescList) {}
QEL_RTTI(TQELLookupList) {}
QEL_RTTI(TQELCacheList) {}
QEL_RTTI(TFieldControl) {
  c.Property("FieldName", &TFieldControl::FieldName);
  c.Implements<IrFieldControl>();
  c.Implements<IFieldControl>();
}
QEL_RTTI(TDataSetControl) {
  c.Property("Active", &TDataSetControl::Active);
}
QEL_RTTI(TDBControl) {
  c.Implements<IrDataParams>();
}
QEL_RTTI(TLocationControl) {
  c.Property("ActiveList", &TLocationControl::ActiveList, &TLocationControl::SetActiveList);
  c.Property("ListName", &TLocationControl::ListName, &TLocationControl::SetListName);
  c.Property("Options", &TLocationControl::Options, &TLocationControl::SetOptions);
  c.Implements<ICanceledDataSet, ITableDesc>();
  c.Implements<ITableDesc>();
}
QEL_RTTI(TConnectionControl) {
  c.Property("Connected", &TConnectionControl::Connected);
  c.Property("DataSetCount", &TConnectionControl::DataSetCount);
}
QEL_RTTI(TConnectionControls) {}
QEL_RTTI(TDataParam) {
  c.Implements<IrDataItem>();
}

// ---- TParametrizedObjectDesc ---------------------------------------------------------------

TParametrizedObjectDesc::TParametrizedObjectDesc(TCollection* collection)
    : TDisplayedObjectDesc(collection) {}

TParametrizedObjectDesc::~TParametrizedObjectDesc() { delete paramValues_; }

// Makes the list on first use, so merely asking for it allocates it. ParamValuesStr and
// GetParamValue test the pointer instead and answer an empty string while there is no list.
TStrings* TParametrizedObjectDesc::ParamValues() {
  if (!paramValues_) paramValues_ = Create<TStringList>();
  return paramValues_;
}

std::string TParametrizedObjectDesc::ParamValuesStr() const {
  return paramValues_ ? paramValues_->Text() : std::string();
}

std::string TParametrizedObjectDesc::GetParamValue(const std::string& paramName) const {
  return paramValues_ ? paramValues_->Values(paramName) : std::string();
}

void TParametrizedObjectDesc::SetParamValue(const std::string& paramName, const std::string& value) {
  ParamValues()->SetValues(paramName, value);
}

// ---- TFieldDesc ---------------------------------------------------------------------------

void TFieldDesc::Changed(std::intptr_t info, bool layout) {
  // Goes from the descriptor through its controls to the live fields. Controls of another class,
  // without a field or without a data set are passed over, and closed data sets get no event. Two
  // controls whose fields share one data set make that data set receive the event twice.
  TObjectControls* controls = ObjectControls();
  for (int i = 0; i < controls->Count(); ++i) {
    auto* control = ClassOrNil<TFieldControl>(controls->Items(i));
    TField* field = control ? control->Field() : nullptr;
    TDataSet* dataSet = field ? field->DataSet() : nullptr;
    if (dataSet && dataSet->Active())
      CallDataEvent(dataSet, layout ? deLayoutChange : deDataSetChange, info);
  }
}

// ---- TDBAliasDesc ---------------------------------------------------------------------------

TDBAliasDesc::~TDBAliasDesc() = default;

TConnectionDesc* TDBAliasDesc::ConnDesc() { return connDesc_; }

// The descriptor is referred to, not owned. Nil is accepted and just clears the reference, with
// nothing to link.
void TDBAliasDesc::SetConnDesc(TConnectionDesc* desc) {
  connDesc_ = desc;
  if (desc) CoLinkObjects(this, desc);
}

void TDBAliasDesc::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The notification names a component while connDesc_ is a descriptor, so IsCoComponentOf has to
  // match the two; comparing the pointers directly would not do.
  if (operation == opRemove && connDesc_ && IsCoComponentOf(component, connDesc_)) connDesc_ = nullptr;
}

// ---- TDataSetDesc ---------------------------------------------------------------------------

TDataSetDesc::TDataSetDesc(TCollection* collection) : TDisplayedObjectDesc(collection) {}

TDataSetDesc::~TDataSetDesc() {
  delete props_;
  // The base destructor still runs after this body and must not find the freed list through
  // props_.
  props_ = nullptr;
}

void TDataSetDesc::AfterConstruction() {
  inherited::AfterConstruction();
  // The field list exists only from this point on, so the constructor of a derived descriptor runs
  // too early to use Props.
  props_ = CreateProps();
}

TFieldDescList* TDataSetDesc::CreateProps() {
  // The descriptor passes itself as the owner, which TFieldDescList::GetOwner gives back, and
  // TFieldDesc as the item class, which the unchecked casts in FieldDesc and FindFieldDesc rely
  // on.
  return Create<TFieldDescList>(this, TFieldDesc::StaticClass());
}

void TDataSetDesc::SetAliasDesc(TDBAliasDesc* desc) {
  aliasDesc_ = desc;
  if (desc) CoLinkObjects(this, desc);
}

void TDataSetDesc::SetTableDesc(TObjectDesc* desc) {
  tableDesc_ = desc;
  if (desc) CoLinkObjects(this, desc);
}

void TDataSetDesc::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // Two separate tests, not an else: one removed component may stand for both the alias and the
  // table descriptor.
  if (aliasDesc_ && IsCoComponentOf(component, aliasDesc_)) aliasDesc_ = nullptr;
  if (tableDesc_ && IsCoComponentOf(component, tableDesc_)) tableDesc_ = nullptr;
}

// ---- TConnectionDesc ------------------------------------------------------------------------

TComponent* TConnectionDesc::FindConnection(TClass connectionClass) const {
  // Takes the first control in list order whose owner component is of the class or derived from
  // it. Controls without an owner component are skipped, and nil means that none fits.
  TObjectControls* controls = ObjectControls();
  for (int i = 0; i < controls->Count(); ++i) {
    TComponent* component = static_cast<TObjectControl*>(controls->Items(i))->OwnerComponent();
    if (component && component->InheritsFrom(connectionClass)) return component;
  }
  return nullptr;
}

bool TConnectionDesc::HasConnection(const TComponent* connection) const {
  // Without this test a nil connection would match a control that has no owner component and be
  // reported as present.
  if (!connection) return false;
  TObjectControls* controls = ObjectControls();
  for (int i = 0; i < controls->Count(); ++i)
    if (static_cast<TObjectControl*>(controls->Items(i))->OwnerComponent() == connection) return true;
  return false;
}

TObjectControls* TConnectionDesc::CreateObjectControls() {
  return Create<TConnectionControls>(this, TConnectionControl::StaticClass());
}

// ---- Descriptor lists ------------------------------------------------------------------------

TFieldDescList::TFieldDescList(TDataSetDesc* owner, TClass itemClass)
    : TObjectDescList(itemClass), owner_(owner) {}

TPersistent* TFieldDescList::GetOwner() const { return owner_; }

TFieldDesc* TFieldDescList::FieldDesc(int index) const {
  return static_cast<TFieldDesc*>(ItemAt(index));
}

TFieldDesc* TFieldDescList::FindFieldDesc(const std::string& name) const {
  return static_cast<TFieldDesc*>(FindItem(name));
}

TDataSetDescList::TDataSetDescList(TClass itemClass) : TObjectDescList(itemClass) {}

// ---- TQELLookupList -------------------------------------------------------------------------

namespace {

// Rows found further than this from the end move to the end.
constexpr int kRecentRows = 50;

bool IsEmptyKey(const Variant& key) { return VarIsEmpty(key) || VarIsNull(key); }

// A plain value counts as a key of one element. Array bounds are inclusive, so bounds 0 to 2 give
// 2 - 0 + 1 = 3.
int KeyElementCount(const Variant& key) {
  return VarIsArray(key) ? VarArrayHighBound(key, 1) - VarArrayLowBound(key, 1) + 1 : 1;
}

// The index counts from 0 whatever the array's lower bound is: with bounds 1 to 2, index 0 reads
// element 1. For a plain value the index is ignored.
Variant KeyElement(const Variant& key, int index) {
  return VarIsArray(key) ? VarArrayGet(key, {VarArrayLowBound(key, 1) + index}) : key;
}

// One more than the number of semicolons: "ID" gives 1, "ID;LINE" gives 2.
int CountKeyFields(const std::string& keyFields) {
  int count = 1;
  for (char c : keyFields)
    if (c == ';') ++count;
  return count;
}

}  // namespace

TQELLookupList::TQELLookupList(const std::string& keyFields)
    : keyCount_(CountKeyFields(keyFields)), keyFields_(keyFields) {}

TQELLookupList::~TQELLookupList() { delete fields_; }

// Does not look for an existing row with the key. If there are two, FindRow meets the later one
// first. The values stay empty until the caller fills them in. The returned pointer survives
// growth and reordering of the list, because the vector holds pointers to the rows, but it dies
// with RemoveRow or an effective Clear.
TQELLookupList::Row* TQELLookupList::AddRow(const Variant& key) {
  rows_.push_back(std::make_unique<Row>(Row{key, Variant()}));
  return rows_.back().get();
}

// keep_ holds off a single clearing: the call that finds it set leaves the rows alone and resets
// it, so the next call empties the list.
void TQELLookupList::Clear() {
  if (!keep_) rows_.clear();
  keep_ = false;
}

bool TQELLookupList::KeysEqual(const Variant& a, const Variant& b) const {
  // A key with the wrong number of elements equals nothing, not even itself. With two key fields,
  // the plain value 5 counts as one element and fails here. The test also keeps the loop below
  // from reading past an array's end.
  if (KeyElementCount(a) != keyCount_ || KeyElementCount(b) != keyCount_) return false;
  for (int i = 0; i < keyCount_; ++i)
    if (!VarEquals(KeyElement(a, i), KeyElement(b, i))) return false;
  return true;
}

// Searches from the end, where new and recently moved rows stand. An empty or null key is never
// found, even if a row was added under one.
TQELLookupList::Row* TQELLookupList::FindRow(const Variant& key) {
  if (IsEmptyKey(key)) return nullptr;
  const int count = RowCount();
  for (int i = count - 1; i >= 0; --i) {
    if (!KeysEqual(rows_[i]->Key, key)) continue;
    // A hit far from the end is moved there so that the next search meets it early; nearer hits
    // stay, which saves shifting the vector. With 100 rows, a hit at index 49 has 50 rows after it
    // and stays, while one at index 48 has 51 and moves.
    if (count - 1 - i > kRecentRows) {
      // Ownership is taken out of the slot before the erase; otherwise erasing it would destroy
      // the row that is about to be returned.
      std::unique_ptr<Row> hit = std::move(rows_[i]);
      rows_.erase(rows_.begin() + i);
      rows_.push_back(std::move(hit));
      return rows_.back().get();
    }
    return rows_[i].get();
  }
  return nullptr;
}

void TQELLookupList::RemoveRow(const Variant& key) {
  if (IsEmptyKey(key)) return;
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    if (KeysEqual((*it)->Key, key)) {
      // Erasing invalidates the iterator, so the loop must end here. One call removes one row at
      // most.
      rows_.erase(it);
      return;
    }
  }
}

// Gives the position of the field in the cached field list and adds the field when it is new.
// FieldNames grows in step: after "NAME", adding "CITY" makes it "NAME;CITY".
int TQELLookupList::FieldIndex(const std::string& fieldName) {
  if (!fields_) fields_ = Create<TStringList>();
  const int index = fields_->IndexOf(fieldName);
  if (index >= 0) return index;
  // Must come before the Add below: the separator depends on whether a field was there already.
  fieldNames_ += (fields_->Count() > 0 ? ";" : "") + fieldName;
  const int added = fields_->Add(fieldName);
  // Rows cached so far were filled without the new field, so they are dropped, unless keep_ holds
  // this clearing off.
  Clear();
  return added;
}

// The result, not the values, tells whether there was a hit: a row that was added but not yet
// filled returns true with empty values. On a miss the caller's variant is emptied, so no earlier
// content is left in it.
bool TQELLookupList::Lookup(const Variant& key, Variant& values) {
  Row* row = FindRow(key);
  values = row ? row->Values : Variant();
  return row != nullptr;
}

// ---- TFieldControl --------------------------------------------------------------------------

TField* TFieldControl::Field() const noexcept { return ClassOrNil<TField>(OwnerComponent()); }

std::string TFieldControl::FieldName() const {
  TField* field = Field();
  // The placeholder text is also the name under which AddFieldControl lists a control that has no
  // field.
  return field ? field->FieldName() : "(Field = nil)";
}

// The destination is given the field itself as its source, not this control, so it copies as it
// would from a plain field. With a field but no destination nothing happens; the inherited way is
// taken only without a field.
void TFieldControl::AssignTo(TPersistent* dest) {
  if (TField* field = Field()) {
    if (dest) dest->Assign(field);
    return;
  }
  inherited::AssignTo(dest);
}

void TFieldControl::Assign(TPersistent* source) {
  // Passes the source on to the field and keeps nothing in the control. Without a field the call
  // has no effect.
  if (TField* field = Field()) field->Assign(source);
}

TDataSet* TFieldControl::GetDataSet() {
  TField* field = Field();
  return field ? field->DataSet() : nullptr;
}

bool TFieldControl::HasDataSetField() {
  TField* field = Field();
  return field && field->DataSet();
}

// ---- TDataSetControl ------------------------------------------------------------------------

TDataSetControl::TDataSetControl(TComponent* dataSet)
    : TObjectControl(dataSet), fieldControls_(Create<TObjectStringList>()) {}

TDataSetControl::~TDataSetControl() {
  // The member is cleared first because freeing the controls can send notifications back here;
  // Notification and FindFieldControl then see nil and leave the list alone.
  TObjectStringList* index = std::exchange(fieldControls_, nullptr);
  // Ownership is switched on only for this last step, so that the delete frees the controls too.
  // Until then removing an entry must leave its control alive, as Notification depends on it.
  index->SetOwnsObjects(true);
  delete index;
}

TDataSet* TDataSetControl::DataSet() const noexcept { return ClassOrNil<TDataSet>(OwnerComponent()); }

bool TDataSetControl::Active() const {
  TDataSet* dataSet = DataSet();
  return dataSet && dataSet->Active();
}

void TDataSetControl::AddFieldControl(TFieldControl* control) {
  if (!control || !fieldControls_) return;
  fieldControls_->AddObject(control->FieldName(), control);
  // Links to both the control and its field, so that Notification hears when either of them goes.
  CoLinkObjectTo(this, control->GetItemComponent());
  if (TField* field = control->Field()) CoLinkObjectTo(this, field);
}

TFieldControl* TDataSetControl::FindFieldControl(const std::string& fieldName) const {
  return fieldControls_ ? static_cast<TFieldControl*>(fieldControls_->FindObject(fieldName)) : nullptr;
}

// Unlike FindFieldControl, this does not test the index for nil, so it must not be called once
// destruction has begun.
TFieldControl* TDataSetControl::FieldControlByName(const std::string& fieldName) const {
  return static_cast<TFieldControl*>(fieldControls_->ItemByName(fieldName));
}

int TDataSetControl::FieldControlCount() const { return fieldControls_ ? fieldControls_->Count() : 0; }

void TDataSetControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove || !component || !fieldControls_) return;
  // Runs backwards because deleting an entry shifts those after it.
  for (int i = fieldControls_->Count() - 1; i >= 0; --i) {
    // A control that is going by itself is no longer whole: compare it as an object.
    TObject* object = fieldControls_->Objects(i);
    if (IsCoComponentOf(component, object)) {
      fieldControls_->Delete(i);
      continue;
    }
    auto* control = static_cast<TFieldControl*>(object);
    if (component->Is<TField>() && control->OwnerComponent() == component) {
      // The field goes: its control has nothing left to bind.
      fieldControls_->Delete(i);
      // Freed only after its entry is gone, so that a notification sent from its destructor finds
      // no entry to treat a second time.
      delete control;
    }
  }
}

// ---- TDBControl -----------------------------------------------------------------------------

TComponent* TDBControl::GetConnection() {
  // The data set is asked through IConnectionRef, so this works for different data set classes;
  // one that does not answer the interface yields nil.
  auto ref = IntfOf<IConnectionRef>(DataSet());
  return ref ? ref->GetConnection() : nullptr;
}

// Neutral answers that go with GetParams returning nil: the count is then 0 and FindParam finds
// nothing. A control with real parameters needs its own GetParams and GetParamName together, since
// FindParam compares the names that GetParamName gives.
TFieldType TDBControl::GetParamDataType(TCollectionItem*) { return ftUnknown; }
std::string TDBControl::GetParamName(TCollectionItem*) { return {}; }
int TDBControl::GetParamSize(TCollectionItem*) { return -1; }
Variant TDBControl::GetParamValue(TCollectionItem*) { return {}; }
void TDBControl::LoadParamFromStream(TCollectionItem*, TStream*) {}
void TDBControl::SetParamDataType(TCollectionItem*, TFieldType) {}
void TDBControl::SetParamSize(TCollectionItem*, int) {}
void TDBControl::SetParamName(TCollectionItem*, const std::string&) {}
void TDBControl::SetParamValue(TCollectionItem*, const Variant&) {}

TCollectionItem* TDBControl::GetParam(int index) {
  TCollection* params = GetParams();
  // An index out of range gives nil and no error, and GetItem passes that nil on to its caller.
  if (!params || index < 0 || index >= params->Count()) return nullptr;
  return params->Items(index);
}

TCollection* TDBControl::GetParams() { return nullptr; }

TCollectionItem* TDBControl::FindParam(const std::string& name) {
  const int count = GetParamCount();
  for (int i = 0; i < count; ++i) {
    TCollectionItem* param = GetParam(i);
    // Names compare without regard to case, and the first match in collection order wins.
    if (param && AnsiSameText(GetParamName(param), name)) return param;
  }
  return nullptr;
}

TCollectionItem* TDBControl::ParamByName(const std::string& name) {
  TCollectionItem* param = FindParam(name);
  if (!param) DatabaseErrorFmt(dbmsg::ParameterNotFound, name, DataSet());
  return param;
}

// Each call makes a new wrapper with a reference already counted for the caller, who has to
// release it. A nil parameter gives nil, so GetItem and FindItem answer nil for what is absent,
// while ItemByName goes through ParamByName, which reports an error.
IrDataItem* TDBControl::WrapParam(TCollectionItem* param) {
  if (!param) return nullptr;
  IrDataItem* item = Create<TDataParam>(this, param);
  item->AddRef();
  return item;
}

bool TDBControl::HoldsParam(const TCollectionItem* param) {
  TCollection* params = GetParams();
  if (!params || !param) return false;
  // Compares addresses and never looks into the parameter, so a pointer to one that has since been
  // deleted can be tested here. TDataParam relies on this.
  for (int i = 0; i < params->Count(); ++i)
    if (params->Items(i) == param) return true;
  return false;
}

int TDBControl::GetParamCount() {
  TCollection* params = GetParams();
  return params ? params->Count() : 0;
}

IrDataItem* TDBControl::GetItem(int index) { return WrapParam(GetParam(index)); }

IrDataItem* TDBControl::FindItem(const std::string& name) { return WrapParam(FindParam(name)); }

IrDataItem* TDBControl::ItemByName(const std::string& name) { return WrapParam(ParamByName(name)); }

void TDBControl::ClearParams() {
  if (TCollection* params = GetParams()) params->Clear();
}

std::string TDBControl::ParseSQL(const std::string& sql, bool) { return sql; }

// ---- TLocationControl -----------------------------------------------------------------------

std::string TLocationControl::ListName() const {
  TObjectDesc* desc = ObjectDesc();
  // The display name, for showing to the user; GetListID gives the descriptor's plain name
  // instead.
  return desc ? desc->GetDisplayName() : std::string();
}

void TLocationControl::Assign(TPersistent* source) {
  if (auto* other = ClassOrNil<TLocationControl>(source)) {
    // Only the options are copied. The descriptor, the list state and the flags of this control
    // stay as they were.
    options_ = other->options_;
    return;
  }
  inherited::Assign(source);
}

std::string TLocationControl::GetListID() {
  TObjectDesc* desc = ObjectDesc();
  return desc ? desc->Name() : std::string();
}

void TLocationControl::SetListID(const std::string& listName) {
  SetObjectDescByName(listName);
  // Whether the data set is open has to be read before Relocate runs, since moving closes it. An
  // open data set is opened again at its new place; a closed one is opened only if activeList_ is
  // set.
  Relocate(Active() || activeList_);
}

TDBAliasDesc* TLocationControl::GetAliasDesc() const {
  // The descriptor may be a data set's, which names its alias, or the alias itself. Anything else,
  // or a data set descriptor without an alias, gives nil.
  TObjectDesc* desc = ObjectDesc();
  if (auto* dataSetDesc = ClassOrNil<TDataSetDesc>(desc)) return dataSetDesc->AliasDesc();
  return ClassOrNil<TDBAliasDesc>(desc);
}

void TLocationControl::Relocate(bool reopen) {
  TDataSet* dataSet = DataSet();
  if (!GetAliasDesc()) {
    // Without an alias there is nowhere to read from: the data set is closed, and no property
    // change is sent.
    if (dataSet) dataSet->Close();
    return;
  }
  auto* dataSetDesc = ClassOrNil<TDataSetDesc>(ObjectDesc());
  TObjectDesc* table = dataSetDesc ? dataSetDesc->TableDesc() : nullptr;
  // The table name is empty when the descriptor is an alias itself or names no table; Locate then
  // leaves the data set's own object name in place.
  Locate(table ? table->Name() : std::string(), reopen);
  CallDataEvent(DataSet(), dePropertyChange, reinterpret_cast<std::intptr_t>(ObjectDesc()));
}

bool TLocationControl::Locate(const std::string& objectName, bool reopen) {
  TDataSet* dataSet = DataSet();
  TDBAliasDesc* alias = GetAliasDesc();
  // Checked before the flag is raised, so this exit has nothing to undo. For a data set named "Q1"
  // the message is "Q1.AliasDesc = nil".
  if (!alias) throw Exception((dataSet ? dataSet->Name() : std::string()) + ".AliasDesc = nil");
  if (!dataSet) return false;
  // While the flag is up, RelocateIfIdle and NotifyIfIdle do nothing, so changes made during the
  // move do not start another move or send events halfway through.
  RaiseFlag(dfLocationChanging);
  bool moved = false;
  try {
    auto objectControl = IntfOf<IDataSetControl>(dataSet);
    bool needsMove = false;
    // A different object name is reason enough to move. The connection is looked at only when the
    // name is fixed, already equal or not available through IDataSetControl.
    if (!options_.Contains(dcoFixedObjectName) && objectControl &&
        !AnsiSameText(objectControl->GetObjectName(), objectName)) {
      needsMove = true;
    } else if (!options_.Contains(dcoFixedDatabaseName)) {
      TComponent* connection = GetConnection();
      TConnectionDesc* connDesc = alias->ConnDesc();
      // A missing connection on either side counts as a move, as does a connection that is not
      // among those of the alias.
      needsMove = !connection || !connDesc || !connDesc->HasConnection(connection);
    }
    if (needsMove) {
      // Closed before the name and the connection change under it; Connect follows once the new
      // name is set.
      if (dataSet->Active()) dataSet->Close();
      if (!options_.Contains(dcoFixedObjectName) && !objectName.empty() && objectControl)
        objectControl->SetObjectName(objectName);
      Connect();
      moved = true;
    }
    // Opens on request even when nothing had to move. The result reports the move alone, so it can
    // be false although the data set was opened here.
    if (reopen) dataSet->Open();
  } catch (...) {
    // The flag must come down on failure too, or RelocateIfIdle and NotifyIfIdle would stay silent
    // from then on.
    DropFlag(dfLocationChanging);
    throw;
  }
  DropFlag(dfLocationChanging);
  return moved;
}

void TLocationControl::RelocateIfIdle() {
  if (!GetFlag(dfLocationChanging)) Relocate(false);
}

void TLocationControl::NotifyIfIdle() {
  if (!GetFlag(dfLocationChanging))
    CallDataEvent(DataSet(), dePropertyChange, reinterpret_cast<std::intptr_t>(ObjectDesc()));
}

void TLocationControl::SetFlag(TQELDataSetFlag flag, bool value) {
  if (value) flags_.Include(flag);
  else flags_.Exclude(flag);
}

// True when this call raised the flag, false when it was up already, so a caller can tell whether
// it is the outermost one. DropFlag likewise returns true only if there was something to drop.
bool TLocationControl::RaiseFlag(TQELDataSetFlag flag) {
  const bool wasClear = !flags_.Contains(flag);
  flags_.Include(flag);
  return wasClear;
}

bool TLocationControl::DropFlag(TQELDataSetFlag flag) {
  const bool wasSet = flags_.Contains(flag);
  flags_.Exclude(flag);
  return wasSet;
}

// ---- TDataParam -----------------------------------------------------------------------------

TDataParam::TDataParam(TDBControl* control, TCollectionItem* param) : control_(control), param_(param) {
  if (control) CoLinkObjectTo(this, control->GetItemComponent());
}

void TDataParam::Notification(TComponent* component, TOperation operation) {
  // The wrapper can outlive its control. Clearing the pointer turns later access into the
  // exception from Checked instead of a use of freed memory.
  if (operation == opRemove && control_ && IsCoComponentOf(component, control_)) control_ = nullptr;
}

// Tests the control first, because it is needed to ask about the parameter. The parameter is
// looked up in the collection each time, as it may have been deleted while the wrapper was held.
TDBControl* TDataParam::Checked() {
  if (!control_) throw Exception("TDataParam.Control = nil");
  if (!control_->HoldsParam(param_)) throw Exception("TDataParam.Param = nil");
  return control_;
}

TFieldType TDataParam::GetDataType() { return Checked()->GetParamDataType(param_); }
Variant TDataParam::GetValue() { return Checked()->GetParamValue(param_); }
void TDataParam::SetDataType(TFieldType type) { Checked()->SetParamDataType(param_, type); }

void TDataParam::SetValue(const Variant& value) {
  TDBControl* control = Checked();
  control->SetParamValue(param_, value);
  // Marked after the value is in place, so the control learns that its parameters differ from
  // those last used.
  control->SetParamsChanged(true);
}

int TDataParam::GetIndex() {
  // Called for its exceptions alone: param_ is used directly on the next line and must still be in
  // the collection.
  Checked();
  return param_->Index();
}

std::string TDataParam::GetName() { return Checked()->GetParamName(param_); }
int TDataParam::GetSize() { return Checked()->GetParamSize(param_); }
void TDataParam::LoadFromStream(TStream* stream) { Checked()->LoadParamFromStream(param_, stream); }

void TDataParam::SetIndex(int index) {
  Checked();
  // Moves the parameter within its collection. The wrapper holds the parameter and not its
  // position, so it still refers to the same one afterwards.
  param_->SetIndex(index);
}

void TDataParam::SetName(const std::string& name) { Checked()->SetParamName(param_, name); }
void TDataParam::SetSize(int size) { Checked()->SetParamSize(param_, size); }

}  // namespace qel
