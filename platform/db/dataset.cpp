/*
 * Keeps a window of record buffers over a cursor and moves, edits, searches and filters through
 * it. The cursor itself is reached through the Internal* calls and GetRecord. The first
 * recordCount_ buffers hold fetched records, activeRecord_ is the row the user stands on, and
 * currentRecord_ is the row the cursor stands on, so the two are brought together before the
 * cursor is used. The state decides which buffer a field reads or writes. Moves and edits first
 * settle a pending edit through CheckBrowseMode, then change the window, and then tell the data
 * sources through DataEvent.
 */
#include "platform/db/dataset.h"

#include <algorithm>
#include <atomic>

#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/filterexpr.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TDataSet) {
  c.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  c.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter);
  c.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false);
  c.Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions);
  c.Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
      .Default(true);
  c.Property("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen);
  c.Property("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen);
  c.Property("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose);
  c.Property("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose);
  c.Property("BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert);
  c.Property("AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert);
  c.Property("BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit);
  c.Property("AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit);
  c.Property("BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost);
  c.Property("AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost);
  c.Property("BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel);
  c.Property("AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel);
  c.Property("BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete);
  c.Property("AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete);
  c.Property("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll);
  c.Property("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll);
  c.Property("BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::BeforeRefresh);
  c.Property("AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::AfterRefresh);
  c.Property("OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::OnCalcFields);
  c.Property("OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::OnFilterRecord);
  c.Property("OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord);
}

namespace {

// A data set keeps at least this many records buffered whatever its links
// show, as the library does: a repositioned record lands mid-window, and a
// link of one record still scrolls within buffers already read.
constexpr int kMinBufferCount = 10;

// The states in which BeginFieldWrite lets a field be stored. Browsing and reading old or current
// values are not among them, so a write there raises NotEditing.
bool IsWriteState(TDataSetState state) noexcept {
  return state == dsEdit || state == dsInsert || state == dsSetKey || state == dsCalcFields ||
         state == dsFilter || state == dsNewValue || state == dsInternalCalc;
}

// Runs `finish` when the scope ends, whether by return or by exception: the
// library's try..finally around moves, which always tell the links.
template <class F>
class Finally {
public:
  explicit Finally(F f) : f_(std::move(f)) {}
  // Destructors are noexcept by default; without noexcept(false) an error from f_ on a normal exit
  // would end the program instead of reaching the caller.
  ~Finally() noexcept(false) {
    // More exceptions in flight than at construction means that this scope is being unwound. A
    // second exception leaving the destructor would then terminate the program, so one from f_ is
    // dropped and the first goes on.
    if (std::uncaught_exceptions() > count_) {
      try {
        f_();
      } catch (...) {
      }
    } else {
      f_();
    }
  }

private:
  F f_;
  // Taken at construction rather than compared with zero, so the guard also works when it is
  // created while an outer exception is already being unwound.
  int count_ = std::uncaught_exceptions();
};

}  // namespace

// ---- Life ----------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      fields_(std::make_unique<TFields>(this)),
      fieldDefs_(std::make_unique<TFieldDefs>(this)) {
  NewFieldsVersion();
}

void TDataSet::NewFieldsVersion() noexcept {
  // Shared by every data set, so that a version is never seen twice.
  static std::atomic<std::uint64_t> lastVersion{0};
  // fetch_add returns the value before the addition, so the first version handed out is 1. Relaxed
  // order is enough, because only the uniqueness of the number matters.
  fieldsVersion_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TDataSet::BeforeDestruction() {
  // Closing runs handlers and may fail; a destructor must not throw.
  try {
    if (Active()) SetActive(false);
  } catch (...) {
  }
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  TComponent::BeforeDestruction();
}

// The cursor of a descendant is gone by now (its destructor closes it);
// the data sources are let go in case BeforeDestruction did not run.
TDataSet::~TDataSet() {
  // Makes RemoveDataSource skip UpdateBufferCount, which would ask the cursor for its state and
  // perhaps for records after the descendant's part has been destroyed.
  tearingDown_ = true;
  state_ = dsInactive;
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  filterExpr_.reset();
  DestroyFields();
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(dbmsg::InactiveDataset);
}

void TDataSet::CheckInactive() const {
  // An open data set is tolerated while the component is being updated or designed; otherwise it
  // raises ActiveDataset.
  if (Active() && !ComponentState().Contains(csUpdating) && !ComponentState().Contains(csDesigning))
    DatabaseError(dbmsg::ActiveDataset, this);
}

// ---- Opening and closing ------------------------------------------------------------

void TDataSet::SetActive(bool value) {
  // While the form is being read, the value is only noted. Loaded opens the data set later, when
  // the other streamed properties have arrived.
  if (ComponentState().Contains(csLoading)) {
    streamedActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    DoOpen();
  } else {
    DoClose();
  }
}

void TDataSet::DoOpen() {
  DoBeforeOpen();
  // Fields may have changed kind while the data set was closed.
  NewFieldsVersion();
  // Assigned directly rather than through SetState, so no deUpdateState goes out for a half-open
  // data set. CompileFilter and UpdateBufferCount both test for this state to do their work before
  // the data set is in dsBrowse.
  state_ = dsOpening;
  try {
    InternalOpen();
    CompileFilter();
    // Allocates the window and reads the first records. Closing set the buffer count to 0, so the
    // wanted count differs here and the read takes place.
    UpdateBufferCount();
    // Set after the read, because fetching the first record goes through ActivateBuffers, which
    // clears bof_.
    bof_ = true;
  } catch (...) {
    state_ = dsInactive;
    try {
      // The open may have failed before or after the cursor came into being, so it is closed only
      // if it exists. An error from closing is swallowed so that the rethrow below reports the one
      // that caused the failure.
      if (IsCursorOpen()) InternalClose();
    } catch (...) {
    }
    SetBufListSize(0);
    throw;
  }
  SetState(dsBrowse);
  DoAfterOpen();
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::DoClose() {
  DoBeforeClose();
  // The data sources hear of the closing while the cursor and the buffers still exist; both are
  // released only afterwards.
  SetState(dsInactive);
  hasOldBuffer_ = false;
  filterExpr_.reset();
  InternalClose();
  SetBufListSize(0);
  ClearBuffers();
  // Only fields that OpenFields created for this opening are destroyed. Fields that were there
  // before stay for the next one.
  if (defaultFields_) {
    DestroyFields();
    defaultFields_ = false;
  }
  DoAfterClose();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    // Cleared before opening, so a later call does not open the data set again.
    streamedActive_ = false;
    SetActive(true);
  }
}

// ---- Fields ---------------------------------------------------------------------------

void TDataSet::OpenFields() {
  UpdateFieldDefs();
  // Fields are made from the definitions only when there are none; a single existing field is
  // enough to suppress that. The flag tells DoClose whether to destroy them.
  defaultFields_ = FieldCount() == 0;
  if (defaultFields_) CreateFields();
  BindFields(true);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_->Count(); ++i) {
    TFieldDef* def = fieldDefs_->Items(i);
    if (def->DataType() == ftUnknown) continue;
    def->CreateField(this);
  }
}

void TDataSet::UpdateFieldDefs() {
  // The definitions are read once and kept until dePropertyChange clears the updated flag in
  // DataEvent.
  if (fieldDefs_->Updated()) return;
  InternalInitFieldDefs();
  fieldDefs_->SetUpdated(true);
}

TClass TDataSet::GetFieldClass(TFieldType type) const { return DefaultFieldClass(type); }

// Gives each field its slot: stored fields in the data part of a record, the others in the calc
// part, which GetCalcFields can then reset without touching the data. Offsets follow the order of
// the fields, so buffers filled under an earlier layout do not fit a new one.
void TDataSet::BuildLayouts() {
  NewFieldsVersion();
  dataLayout_.Clear();
  calcLayout_.Clear();
  dataFields_.clear();
  calcFieldCount_ = 0;
  for (TField* field : *fields_) {
    if (field->IsStored()) {
      // Without definitions the number is the position among stored fields, from 1. For stored A,
      // calculated C and stored B, that gives A 1, C 0 and B 2. With definitions the number comes
      // from the one of the same name.
      int fieldNo = static_cast<int>(dataFields_.size()) + 1;
      if (fieldDefs_->Count() > 0) {
        const int index = fieldDefs_->IndexOf(field->FieldName());
        // A stored field that has no definition of its name stops the binding with FieldNotFound.
        if (index < 0) DatabaseErrorFmt(dbmsg::FieldNotFound, field->DisplayName(), this);
        fieldNo = fieldDefs_->Items(index)->FieldNo();
      }
      field->Bind(fieldNo, dataLayout_.Add(field->SlotKind()));
      dataFields_.push_back(field);
    } else {
      field->Bind(0, calcLayout_.Add(field->SlotKind()));
      ++calcFieldCount_;
    }
  }
}

void TDataSet::BindFields(bool binding) {
  if (binding) BuildLayouts();
  // Done on binding and on unbinding alike, so a lookup list filled during one opening is not
  // taken as filled in the next.
  for (TField* field : *fields_) field->lookupListFilled_ = false;
}

void TDataSet::DestroyFields() {
  NewFieldsVersion();
  if (fields_) fields_->Clear();
}

void TDataSet::FieldListChanged() {
  NewFieldsVersion();
  fields_->NamesChanged();
  DataEvent(deFieldListChange, 0);
}

// Appends the fields named in a semicolon list, without clearing the list first. Names are trimmed
// and blank ones skipped: "A; B;" gives A and B, the empty piece after the last semicolon adding
// nothing.
void TDataSet::GetFieldList(std::vector<TField*>& list, const std::string& names) const {
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = Trim(names.substr(start, end - start));
    if (!name.empty()) list.push_back(FieldByName(name));
    start = end + 1;
  }
}

// The semicolon decides the shape of the result, not the number of fields: "A" gives the plain
// value, while "A;" gives an array of one.
Variant TDataSet::FieldValues(const std::string& names) const {
  if (names.find(';') == std::string::npos) return FieldByName(names)->AsVariant();
  std::vector<TField*> list;
  GetFieldList(list, names);
  std::vector<Variant> values;
  values.reserve(list.size());
  for (TField* field : list) values.push_back(field->AsVariant());
  return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const std::string& names, const Variant& value) {
  if (names.find(';') == std::string::npos) {
    FieldByName(names)->SetAsVariant(value);
    return;
  }
  std::vector<TField*> list;
  GetFieldList(list, names);
  // Elements are taken from the array's own lower bound, whether it starts at 0 or 1. The array
  // must have an element for each field named.
  const int low = VarArrayLowBound(value, 1);
  for (std::size_t i = 0; i < list.size(); ++i)
    list[i]->SetAsVariant(VarArrayGet(value, {low + static_cast<int>(i)}));
}

void TDataSet::GetFieldNames(TStrings* list) const {
  std::vector<std::string> names;
  fields_->GetFieldNames(names);
  list->Clear();
  for (const std::string& name : names) list->Add(name);
}

void TDataSet::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Offers only the fields that the given root owns, so fields with another owner are not streamed
  // with it.
  for (TField* field : *fields_)
    if (field->Owner() == root) proc(field);
}

void TDataSet::SetChildOrder(TComponent* child, int order) {
  for (TField* field : *fields_)
    if (field == child) field->SetIndex(order);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  // Drops the pointer to a lookup data set that is going away; CalculateLookups then skips the
  // field.
  for (TField* field : *fields_)
    if (field->LookupDataSet() == component) field->lookupDataSet_ = nullptr;
}

// ---- Field data ---------------------------------------------------------------------------

TRecordBuffer* TDataSet::ActiveBuffer() const {
  // No window means no buffer. With a window but no records this still returns a buffer, whose
  // content means nothing, so callers that read it check recordCount_ first.
  if (buffers_.empty()) return nullptr;
  return buffers_[static_cast<std::size_t>(activeRecord_)];
}

// Picks the buffer a field uses in the present state, then the data or calc part of it. A null
// result means that there is no record to read, which is not the same as a null value in a record.
const std::string* TDataSet::FieldRecordByState(const TField* field) const {
  const TRecordBuffer* buffer = nullptr;
  switch (state_) {
    case dsBrowse:
    case dsBlockRead:
      if (recordCount_ == 0) return nullptr;
      buffer = ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      buffer = ActiveBuffer();
      break;
    case dsCalcFields:
    case dsInternalCalc:
      // The record being calculated need not be the active one: it may be a row just fetched or a
      // scratch buffer, so it is reached through calcBuffer_.
      buffer = calcBuffer_;
      break;
    case dsFilter:
      buffer = filterBuffer_;
      break;
    case dsOldValue:
    case dsCurValue:
      // Only stored fields have old values, in the copy Edit took. Calculated ones come from the
      // active buffer, as do stored ones when no edit is under way.
      buffer = hasOldBuffer_ && field->IsStored() ? &oldBuffer_ : ActiveBuffer();
      if (!hasOldBuffer_ && recordCount_ == 0) return nullptr;
      break;
    default:
      return nullptr;
  }
  if (!buffer) return nullptr;
  return field->IsStored() ? &buffer->data : &buffer->calc;
}

const std::string* TDataSet::OldRecord() const {
  if (hasOldBuffer_) return &oldBuffer_.data;
  // Outside an edit the active record has not been changed, so it is its own old record. A record
  // being inserted has none.
  if (recordCount_ == 0 || state_ == dsInsert) return nullptr;
  return &ActiveBuffer()->data;
}

std::string* TDataSet::BeginFieldWrite(TField* field) {
  // While fields are calculated the data fields may not be written, only the others; in the other
  // write states the kind of the field does not matter.
  if (!IsWriteState(state_) || (state_ == dsCalcFields && field->FieldKind() == fkData))
    DatabaseErrorFmt(dbmsg::NotEditing, Name(), this);
  // Read-only binds the user's edits only. Search keys, filters and calculations may still set
  // such a field.
  if (field->ReadOnly() && state_ != dsSetKey && state_ != dsFilter && state_ != dsCalcFields &&
      state_ != dsInternalCalc)
    DatabaseErrorFmt(dbmsg::ReadOnlyField, field->DisplayName());
  // The const is only that of the reading path. The states let through above do not include
  // dsOldValue, so the copy of the old record is never handed out for writing.
  return const_cast<std::string*>(FieldRecord(field));
}

void TDataSet::FieldWritten(TField* field) {
  // Writes made while calculating must stay silent: a deFieldChange from within OnCalcFields would
  // calculate the fields again, which would run the handler again without end.
  if (state_ == dsCalcFields || state_ == dsInternalCalc || state_ == dsFilter ||
      state_ == dsNewValue)
    return;
  DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

void TDataSet::ClearFields() {
  if (state_ != dsEdit && state_ != dsInsert) DatabaseErrorFmt(dbmsg::NotEditing, Name(), this);
  DataEvent(deCheckBrowseMode, 0);
  TRecordBuffer& buffer = *ActiveBuffer();
  // Only the data part is cleared here; GetCalcFields then rebuilds the calc part from the emptied
  // values.
  dataLayout_.InitRecord(buffer.data);
  GetCalcFields(buffer);
  DataEvent(deRecordChange, 0);
}

// ---- Events to data sources -----------------------------------------------------------

namespace {

// Out of line: a data set without sources, told of every move, keeps its
// event step short.
[[gnu::noinline]] void TellDataSources(const std::vector<TDataSource*>& attached, TDataEvent event,
                                       std::intptr_t info) {
  // A handler may attach or detach sources while they are told.
  const std::vector<TDataSource*> sources = attached;
  for (TDataSource* source : sources) {
    // The copy may name a source that an earlier handler detached or even destroyed, so its
    // address is looked up in the live list before it is used. Sources attached meanwhile are not
    // told of this event.
    if (std::find(attached.begin(), attached.end(), source) != attached.end()) source->DataEvent(event, info);
  }
}

}  // namespace

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  switch (event) {
    case deFieldChange: {
      TField* field = reinterpret_cast<TField*>(info);
      // Only a change to a stored field makes the record modified, which is what later decides
      // between Post and Cancel in CheckBrowseMode.
      if (field->IsStored()) modified_ = true;
      if (autoCalcFields_ && state_ != dsSetKey && calcFieldCount_ > 0 && ActiveBuffer())
        GetCalcFields(*ActiveBuffer());
      // Called after the calculated fields are brought up to date, so what reacts to the change
      // sees them matching the new value.
      field->Change();
      break;
    }
    case dePropertyChange:
      fieldDefs_->SetUpdated(false);
      break;
    default:
      break;
  }
  // Events are not queued while controls are disabled. All that is remembered is that the data set
  // was closed or its layout changed, which turns the single event EnableControls sends later into
  // deLayoutChange.
  if (!ControlsDisabled() && state_ != dsBlockRead) {
    if (!dataSources_.empty()) TellDataSources(dataSources_, event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  // The links of the new source may show more rows than the window holds, so its size is worked
  // out again.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                     dataSources_.end());
  if (!tearingDown_) UpdateBufferCount();
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state and resets the pending event; nested calls just
  // count.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  // A call without a matching DisableControls is ignored, so the count does not go below zero.
  if (disableCount_ == 0) return;
  if (--disableCount_ != 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  // Sent only if the data set was open at both ends. If it was closed and reopened in between, the
  // state compares equal and no deUpdateState goes out, but the pending event has become
  // deLayoutChange, so the links still learn of it.
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

// ---- State ---------------------------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // A real change of state starts with an unmodified record; setting the state it already has
  // leaves modified_ alone.
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

// Must be paired with RestoreState. The state is written directly, so modified_ survives, and
// raising the count keeps DataEvent from telling the data sources about the passing state. Unlike
// EnableControls, RestoreState sends nothing.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  const TDataSetState saved = state_;
  state_ = value;
  ++disableCount_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState value) {
  state_ = value;
  --disableCount_;
}

// A temporary state that reads one record (calculating, filtering): the
// state and the buffer it reads come back as they were however the scope ends.
class TDataSet::ScopedTempRecord {
public:
  // The old buffer pointer is saved before the slot is redirected, so scopes can nest: a
  // calculation started within another gives the outer one its record back.
  ScopedTempRecord(TDataSet* dataSet, TDataSetState state, TRecordBuffer*& slot,
                   TRecordBuffer& buffer)
      : dataSet_(dataSet), slot_(slot), savedBuffer_(slot),
        savedState_(dataSet->SetTempState(state)) {
    slot_ = &buffer;
  }
  ~ScopedTempRecord() {
    slot_ = savedBuffer_;
    dataSet_->RestoreState(savedState_);
  }
  ScopedTempRecord(const ScopedTempRecord&) = delete;
  ScopedTempRecord& operator=(const ScopedTempRecord&) = delete;

private:
  TDataSet* dataSet_;
  // Refers to the member itself, calcBuffer_ or filterBuffer_, so that the destructor can put the
  // old pointer back into it.
  TRecordBuffer*& slot_;
  TRecordBuffer* savedBuffer_;
  TDataSetState savedState_;
};

void TDataSet::CheckCanModifyDataSet() const {
  if (!CanModify()) DatabaseError(dbmsg::DatasetReadOnly, this);
}

// ---- Buffers ---------------------------------------------------------------------------

void TDataSet::SetBufListSize(int count) {
  if (count <= 0) {
    buffers_.clear();
    ownedBuffers_.clear();
    bufferCount_ = 0;
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    return;
  }
  // One buffer more than the window: the next record is read into the spare and then rotated into
  // place, so a failed read spoils no visible row. A window of 10 has 11 buffers, and when it is
  // full the spare is index 10.
  const std::size_t wanted = static_cast<std::size_t>(count) + 1;
  while (buffers_.size() < wanted) buffers_.push_back(ownedBuffers_.emplace_back(std::make_unique<TRecordBuffer>()).get());
  // A smaller window lets go of the buffers past its end.
  for (std::size_t i = wanted; i < buffers_.size(); ++i)
    std::erase_if(ownedBuffers_, [dropped = buffers_[i]](const auto& owned) { return owned.get() == dropped; });
  buffers_.resize(wanted);
  bufferCount_ = count;
}

// Sizes the window to the largest link, but at least kMinBufferCount, keeping the active record
// within it. A larger window is filled up with records after it and then, if those run out, before
// it.
void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int wanted = kMinBufferCount;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->DataLinks()) wanted = std::max(wanted, link->BufferCount());
  if (wanted == bufferCount_) return;

  if (wanted < bufferCount_ && recordCount_ > wanted) {
    // Keep the active record inside the smaller window: drop records from
    // the front when it would fall out, then from the back.
    const int drop = std::max(0, activeRecord_ - (wanted - 1));
    // Shrinking from 20 full rows to 10 with row 14 active drops 14 - 9 = 5 rows. Five rotations
    // carry them past the end, the active row becomes 9, and 10 of the remaining 15 records are
    // kept.
    for (int i = 0; i < drop; ++i) MoveBuffer(0, bufferCount_);
    activeRecord_ -= drop;
    recordCount_ = std::min(recordCount_ - drop, wanted);
    // The rows have shifted, so the remembered index no longer names the record the cursor stands
    // on.
    CursorPosChanged();
    for (TDataSource* source : dataSources_)
      for (TDataLink* link : source->DataLinks())
        if (link->Active()) link->firstRecord_ = std::max(0, link->firstRecord_ - drop);
  }
  SetBufListSize(wanted);
  // An open but empty data set has nothing to read. While opening, the count is still 0 as well,
  // but there the first read is just what is wanted.
  if (recordCount_ == 0 && state_ != dsOpening) return;
  GetNextRecords();
  if (recordCount_ < bufferCount_ && !bof_) {
    // Each record added in front pushes the others down a row. GetPriorRecord moves activeRecord_
    // along with them; the first rows of the links are moved here.
    const int added = GetPriorRecords();
    for (TDataSource* source : dataSources_)
      for (TDataLink* link : source->DataLinks())
        if (link->Active()) link->firstRecord_ += added;
  }
}

// The buffer at `from` moves to `to`, those between close up: a rotation by
// one of the pointers (every record fetched past the window's end comes
// this way).
void TDataSet::MoveBuffer(int from, int to) {
  // Only pointers move, never record contents. With A B C D, moving 0 to 3 gives B C D A, and
  // moving 3 to 0 gives D A B C. Equal indexes change nothing.
  TRecordBuffer** slots = buffers_.data();
  TRecordBuffer* moving = slots[from];
  if (from < to)
    std::move(slots + from + 1, slots + to + 1, slots + from);
  else
    std::move_backward(slots + to, slots + from, slots + from + 1);
  slots[to] = moving;
}

// An empty window is at its beginning and its end at once. The buffers stay allocated, and index
// -1 says that the cursor stands on no row.
void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

// Starts a window of one record at row 0. Neither end is assumed, so callers that know they are at
// one set bof_ or eof_ afterwards, and they also set currentRecord_.
void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

// Puts the cursor on the record of a window row, and does nothing if it is there already. Code
// that moves the cursor by other means must therefore call CursorPosChanged, or this would trust a
// stale index.
void TDataSet::SetCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  TRecordBuffer& buffer = Buffer(index);
  switch (buffer.flag) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    // A new record inserted at an end has no neighbour to stand on, so the cursor goes to that end
    // of the data instead.
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  currentRecord_ = index;
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (recordCount_ > 0) {
    SetCurrentRecord(recordCount_ - 1);
    // A new record in the last row can carry the bookmark of the record it was inserted before.
    // The cursor then stands on that record, which is itself the next one to show; gmNext would
    // skip it.
    if (state_ == dsInsert && currentRecord_ == activeRecord_ && ActiveBuffer()->flag == bfCurrent)
      mode = gmCurrent;
  }
  TRecordBuffer& spare = Buffer(recordCount_);
  const bool result = GetRecord(spare, mode, true) == grOK;
  if (result) {
    GetCalcFields(spare);
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
      ++recordCount_;
    } else {
      // In a full window the first row rotates into the spare slot and the fetched record becomes
      // the last row. With 10 rows, slot 10 moves to 9 and slot 0 to 10, while activeRecord_ keeps
      // its index and so names the following record.
      MoveBuffer(0, recordCount_);
    }
    currentRecord_ = recordCount_ - 1;
  } else {
    // The failed read may have moved the cursor, so its row is forgotten and the next use
    // positions it afresh.
    CursorPosChanged();
  }
  return result;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  TRecordBuffer& spare = Buffer(recordCount_);
  const bool result = GetRecord(spare, gmPrior, true) == grOK;
  if (result) {
    GetCalcFields(spare);
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else {
      // The fetched record goes to row 0 and the rest move down. While there is room the active
      // row moves with its record; in a full window the last record drops into the spare slot
      // instead.
      MoveBuffer(recordCount_, 0);
      if (recordCount_ < bufferCount_) {
        ++recordCount_;
        ++activeRecord_;
      }
    }
    currentRecord_ = 0;
  } else {
    CursorPosChanged();
  }
  return result;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
  return count;
}

void TDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  dataLayout_.InitRecord(buffer.data);
}

// Prepares a buffer for a new record. It has no bookmark, position or number yet, and its flag
// says inserted until Insert or Append gives it a place.
void TDataSet::InitRecord(TRecordBuffer& buffer) {
  InternalInitRecord(buffer);
  calcLayout_.InitRecord(buffer.calc);
  buffer.flag = bfInserted;
  buffer.bookmark = 0;
  buffer.position = -1;
  buffer.number = -1;
}

void TDataSet::GetCalcFields(TRecordBuffer& buffer) {
  if (calcFieldCount_ == 0) return;
  // Field reads and writes go to this buffer until the scope ends, whichever row is active, and no
  // data source hears of them.
  ScopedTempRecord calculating(this, dsCalcFields, calcBuffer_, buffer);
  calcLayout_.InitRecord(buffer.calc);
  // Lookups come before the handler, so that OnCalcFields can use their results.
  CalculateLookups();
  DoOnCalcFields();
}

void TDataSet::CalculateLookups() {
  for (TField* field : *fields_) {
    if (field->FieldKind() != fkLookup) continue;
    TDataSet* lookup = field->LookupDataSet();
    if (!lookup || !lookup->Active() || field->KeyFields().empty() ||
        field->LookupKeyFields().empty() || field->LookupResultField().empty())
      continue;
    // The state is dsCalcFields here, so the keys come from the record being calculated. Lookups
    // run in field order: one whose key is itself a lookup field must come after that field.
    const Variant keys = FieldValues(field->KeyFields());
    const Variant result = field->LookupCache()
                               ? field->CachedLookup(keys)
                               : lookup->Lookup(field->LookupKeyFields(), keys,
                                                field->LookupResultField());
    // Without a match the field keeps the value that resetting the calc part gave it.
    if (!result.IsNull() && !result.IsEmpty()) field->SetAsVariant(result);
  }
}

// ---- Navigation ------------------------------------------------------------------------

bool TDataSet::IsEmpty() const { return recordCount_ == 0; }

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  {
    // Runs after the reading, which clears bof_ through ActivateBuffers, and also when the reading
    // fails, so the links do not go on showing the old rows.
    Finally done([this] {
      bof_ = true;
      DataEvent(deDataSetChange, 0);
    });
    // The window was emptied first, so GetNextRecord does not put the cursor back on an old row
    // but reads on from the beginning.
    InternalFirst();
    GetNextRecords();
  }
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  {
    Finally done([this] {
      eof_ = true;
      DataEvent(deDataSetChange, 0);
    });
    InternalLast();
    // Fills the window from the end towards the front. Each record fetched pushes the active row
    // down by one, so the last record stays active: with three records activeRecord_ goes 0, 1, 2.
    GetPriorRecords();
  }
  DoAfterScroll();
}

// Returns the steps really made, negative for backward ones. With row 8 active in a window of 10
// that holds the end of the data, MoveBy(5) steps to row 9, fails to fetch another, sets eof_ and
// returns 1.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    const int oldRecordCount = recordCount_;
    int scrollDistance = 0;
    // The links hear of the move however it ends; a failure to tell them
    // while an error is on its way gives way to that error. (A try block
    // costs nothing on the way through, unlike a guard counting the
    // exceptions in flight at every step.)
    const auto tellLinks = [&] {
      if (recordCount_ != oldRecordCount) {
        DataEvent(deDataSetChange, 0);
      } else {
        // The rows are the same in number, so the links need only learn how far the window slid:
        // negative going forward, positive going backward, and 0 if just the active row changed.
        DataEvent(deDataSetScroll, scrollDistance);
      }
    };
    try {
      while (distance > 0) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
        } else {
          // Worked out before the fetch, which may change recordCount_. Only a full window slides,
          // so only then does the step count as scrolling.
          const int shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (GetNextRecord()) {
            scrollDistance -= shift;
          } else {
            // The end is noticed only by a failed step beyond the last record; arriving on the
            // last record does not set it.
            eof_ = true;
            break;
          }
        }
        --distance;
        ++result;
      }
      while (distance < 0) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else {
          const int shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (GetPriorRecord()) {
            scrollDistance += shift;
          } else {
            bof_ = true;
            break;
          }
        }
        ++distance;
        --result;
      }
    } catch (...) {
      try {
        tellLinks();
      } catch (...) {
      }
      throw;
    }
    tellLinks();
    DoAfterScroll();
  }
  return result;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Rebuilds the window around the record the cursor stands on, so the caller must have placed the
// cursor first. The last row serves as the target to read into, since its old content is given up
// anyway.
void TDataSet::Resync(TResyncMode mode) {
  TRecordBuffer& target = Buffer(recordCount_ > 0 ? recordCount_ - 1 : 0);
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    // With rmExact the very record must still be there, or the call fails. Otherwise the next
    // record stands in for it, then the prior one, and only when all three reads fail is the data
    // set shown empty.
    if (GetRecord(target, gmCurrent, true) != grOK) DatabaseError(dbmsg::NoSuchRecord, this);
  } else if (GetRecord(target, gmCurrent, false) != grOK &&
             GetRecord(target, gmNext, false) != grOK &&
             GetRecord(target, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  GetCalcFields(target);
  // The number of rows wanted above the record, taken before ActivateBuffers resets activeRecord_.
  // In a window of 10, rmCenter asks for 5; otherwise the record stays on its row, so with row 3
  // active 3 records go above it and up to 6 below.
  int count = mode.Contains(rmCenter) ? bufferCount_ / 2 : activeRecord_;
  MoveBuffer(recordCount_ > 0 ? recordCount_ - 1 : 0, 0);
  ActivateBuffers();
  currentRecord_ = 0;
  Finally done([this] { DataEvent(deDataSetChange, 0); });
  while (count > 0 && GetPriorRecord()) --count;
  GetNextRecords();
  // If the records after it did not fill the window, the rest is taken from before it.
  GetPriorRecords();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  BeforeRefresh(this);
  // The cursor must stand on the active record before the refresh, for that is the record Resync
  // reads around.
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  AfterRefresh(this);
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    DatabaseErrorFmt(dbmsg::NotEditing, Name(), this);
  // Asks the links to hand over what their controls still hold, before the record is judged or
  // posted.
  DataEvent(deUpdateRecord, 0);
}

// ---- Editing -------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // Comes before the test of modified_, because a value handed over by a control may be the
      // only change. A record left untouched is cancelled, so an insertion nobody filled in
      // disappears.
      UpdateRecord();
      if (modified_) {
        Post();
      } else {
        Cancel();
      }
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (recordCount_ == 0) {
    // There is no record to edit in an empty data set, so editing starts a new one.
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModifyDataSet();
  DoBeforeEdit();
  InternalEdit();
  // Copied after InternalEdit and before the fields can be written in dsEdit, so the old values
  // are those the edit started from. Post, Cancel, Delete and closing give the copy up.
  oldBuffer_ = *ActiveBuffer();
  hasOldBuffer_ = true;
  GetCalcFields(*ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  AfterEdit(this);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModifyDataSet();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // OnNewRecord failed: the cursor goes to where the new record points while its buffer is still
    // active, and Resync then builds a window without it.
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values set by OnNewRecord have marked the record as modified. They are defaults, not the
  // user's work, so a new record with nothing else in it still counts as untouched.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  AfterInsert(this);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Read before the rotation below, after which the active row is the new record and its neighbour
  // is one row further down.
  const TBookmark current = recordCount_ > 0 ? GetBookmarkData(*ActiveBuffer()) : TBookmark();
  const TBookmarkFlag currentFlag = recordCount_ > 0 ? ActiveBuffer()->flag : bfBOF;
  // The spare buffer becomes the active row and the rows from there on move down by one; in a full
  // window the last one drops out into the spare slot.
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer& buffer = *ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0) {
    buffer.flag = bfBOF;
  } else if (currentFlag == bfEOF) {
    buffer.flag = bfEOF;
  } else {
    // The new record borrows the bookmark of the record it displaced, so positioning the cursor on
    // it lands there.
    SetBookmarkData(buffer, current);
  }
  eof_ = recordCount_ == 0;
  bof_ = false;
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer& buffer = Buffer(0);
  InitRecord(buffer);
  // Marks the new record as standing past the end. When GetPriorRecords positions the cursor on
  // it, SetCurrentRecord calls InternalLast, and the records read backward from there fill the
  // rows above it.
  buffer.flag = bfEOF;
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Post() {
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // Checked after BeforePost, so that its handler can still fill a required field. Fields that are
  // read-only, not data or self-incrementing are exempt, since the user is not the one to fill
  // them.
  for (TField* field : *fields_) {
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->DataType() != ftAutoInc && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(dbmsg::NeedField, field->DisplayName(), this);
    }
  }
  // If this fails, the state and the old values are untouched, so the user can correct the record
  // and post again.
  InternalPost();
  hasOldBuffer_ = false;
  SetState(dsBrowse);
  // The posted record may have a new place in the order or no longer belong to the set, so the
  // window is read again from where the cursor was left.
  Resync({});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  BeforeCancel(this);
  UpdateCursorPos();
  // Only an edit has something to undo in the cursor here. An inserted record is dropped when
  // Resync builds the window again.
  if (state_ == dsEdit) InternalCancel();
  hasOldBuffer_ = false;
  SetState(dsBrowse);
  Resync({});
  AfterCancel(this);
}

void TDataSet::Delete() {
  CheckActive();
  // A new record is not in the data yet, so deleting it only means cancelling it.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError(dbmsg::DatasetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  // InternalDelete works at the cursor, which may stand on another row of the window than the
  // active one.
  UpdateCursorPos();
  InternalDelete();
  hasOldBuffer_ = false;
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::SetFieldsFromValues(std::span<const Variant> values) {
  // Values go to fields by position and extra ones are ignored. A field that is not data still
  // uses up its position, an empty value leaves its field alone, and Null does set the field.
  const int count = std::min(static_cast<int>(values.size()), fields_->Count());
  for (int i = 0; i < count; ++i) {
    TField* field = fields_->Fields(i);
    const Variant& value = values[static_cast<std::size_t>(i)];
    if (field->FieldKind() != fkData || value.IsEmpty()) continue;
    field->SetAsVariant(value);
  }
}

void TDataSet::AppendRecord(std::span<const Variant> values) {
  Append();
  SetFieldsFromValues(values);
  Post();
}

void TDataSet::InsertRecord(std::span<const Variant> values) {
  Insert();
  SetFieldsFromValues(values);
  Post();
}

// ---- Bookmarks ---------------------------------------------------------------------------

TBookmark TDataSet::Bookmark() const {
  if (state_ != dsBrowse && state_ != dsEdit && state_ != dsInsert) return TBookmark();
  // A record not yet posted, or standing at an end, has no bookmark of its own; the empty result
  // tells callers that there is nothing to return to.
  if (recordCount_ == 0 || ActiveBuffer()->flag != bfCurrent) return TBookmark();
  return GetBookmarkData(*ActiveBuffer());
}

void TDataSet::SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  // An empty bookmark is no place, and going to it does nothing, not even settling a pending edit.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  // The bookmarked record itself must still be found, or the call raises NoSuchRecord; the window
  // is centred on it.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark&) const { return false; }

int TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) const { return 0; }

// ---- Searching ---------------------------------------------------------------------------

void TDataSet::SplitKeyValues(const std::vector<TField*>& fields, const Variant& keyValues,
                              std::vector<Variant>& values) const {
  values.clear();
  // A single field takes either a plain value or the first element of an array.
  if (fields.size() == 1) {
    if (keyValues.IsArray())
      values.push_back(VarArrayGet(keyValues, {VarArrayLowBound(keyValues, 1)}));
    else
      values.push_back(keyValues);
    return;
  }
  const int low = VarArrayLowBound(keyValues, 1);
  const int high = VarArrayHighBound(keyValues, 1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int index = low + static_cast<int>(i);
    // Missing values become Null: for fields A;B and an array holding only 5, the values are 5 and
    // Null, so B must be null to match.
    values.push_back(index <= high ? VarArrayGet(keyValues, {index}) : Variant::Null());
  }
}

namespace {

bool IsTextField(const TField* field) {
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
    case ftGuid:
      return true;
    default:
      return false;
  }
}

bool TextMatches(const std::string& text, const std::string& key, TLocateOptions options) {
  const bool caseless = options.Contains(loCaseInsensitive);
  if (options.Contains(loPartialKey)) {
    // Lengths are in bytes. With loPartialKey, "Sm" matches "Smith", a key longer than the text
    // never matches, and an empty key matches any text.
    if (key.size() > text.size()) return false;
    const std::string head = text.substr(0, key.size());
    return caseless ? AnsiSameText(head, key) : head == key;
  }
  return caseless ? AnsiSameText(text, key) : text == key;
}

}  // namespace

bool TDataSet::ValuesMatch(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                           TLocateOptions options) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TField* field = fields[i];
    const Variant& key = values[i];
    // A null or empty key matches only a null field, and a null field matches no other key.
    if (key.IsNull() || key.IsEmpty()) {
      if (!field->IsNull()) return false;
      continue;
    }
    if (field->IsNull()) return false;
    // A text key is compared as text even with a field of another type, so "12" is compared with
    // the field's string form. The case and partial options apply only in this branch.
    if (IsTextField(field) || key.IsText()) {
      if (!TextMatches(field->AsString(), VarToStr(key), options)) return false;
      continue;
    }
    try {
      if (!VarEquals(field->AsVariant(), key)) return false;
    } catch (const EVariantError&) {
      // Values that cannot be compared count as different, so one odd key does not abort the
      // search.
      return false;
    }
  }
  return true;
}

bool TDataSet::RecordMatches(TRecordBuffer& buffer, const std::vector<TField*>& fields,
                             const std::vector<Variant>& values, TLocateOptions options) {
  // The dsFilter state makes fields read from the given buffer, so a record can be tested without
  // entering the window.
  ScopedTempRecord matching(this, dsFilter, filterBuffer_, buffer);
  return ValuesMatch(fields, values, options);
}

// The generic search walks the data set with its controls disabled and
// comes back to where it was; cursors that can search without moving
// override it.
bool TDataSet::LocateRecord(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                            TLocateOptions options, TBookmark& found) {
  DisableControls();
  const TBookmark saved = Bookmark();
  bool result = false;
  try {
    First();
    while (!Eof()) {
      if (ValuesMatch(fields, values, options)) {
        found = Bookmark();
        result = true;
        break;
      }
      Next();
    }
    // Returns to the starting record whether or not a match was found; the match is only reported
    // through its bookmark. Without a starting bookmark the data set stays where the search
    // stopped.
    if (!saved.empty()) GotoBookmark(saved);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return result;
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  std::vector<TField*> fields;
  GetFieldList(fields, keyFields);
  std::vector<Variant> values;
  SplitKeyValues(fields, keyValues, values);
  TBookmark found;
  if (!LocateRecord(fields, values, options, found)) return false;
  // LocateRecord has only found the record; this is the move to it. Without a match the function
  // has already returned.
  GotoBookmark(found);
  return true;
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) {
  // A pending edit in this data set is posted or cancelled even though a lookup only reads.
  CheckBrowseMode();
  std::vector<TField*> fields;
  GetFieldList(fields, keyFields);
  std::vector<Variant> values;
  SplitKeyValues(fields, keyValues, values);
  // The controls hear one change when the search ends, as the library's do.
  DisableControls();
  struct Enable {
    TDataSet* dataSet;
    // Enabling the controls runs handlers that may fail, hence noexcept(false). This object is
    // created before the temporary state below and so destroyed after it, when the real state is
    // back for EnableControls to compare.
    ~Enable() noexcept(false) { dataSet->EnableControls(); }
  } enable{this};
  TBookmark found;
  if (!LocateRecord(fields, values, {}, found)) return Variant::Null();
  // The found record is read into a scratch buffer, so the position stays.
  TRecordBuffer scratch;
  // The cursor is about to leave the window's rows, so the remembered row is dropped; otherwise a
  // later SetCurrentRecord could take the cursor to be in place.
  CursorPosChanged();
  InternalGotoBookmark(found);
  if (GetRecord(scratch, gmCurrent, false) != grOK) return Variant::Null();
  GetCalcFields(scratch);
  // GetCalcFields has ended its own temporary state by now, so another is needed for the result
  // fields to be read from the scratch buffer. It lasts until the return value has been made.
  ScopedTempRecord reading(this, dsCalcFields, calcBuffer_, scratch);
  return FieldValues(resultFields);
}

// ---- Filters ---------------------------------------------------------------------------

void TDataSet::CompileFilter() {
  filterExpr_.reset();
  // DoOpen compiles the filter before reading the first records, so dsOpening is let through as
  // well.
  if (!Active() && state_ != dsOpening) return;
  if (Trim(filterText_).empty()) return;
  filterExpr_ = std::make_unique<TFilterExpression>(filterText_, this, filterOptions_);
}

// A changed filter keeps the current record when it still passes, else the
// next one that does (else the prior one), as the library re-reads; no
// scroll events.
void TDataSet::ReadAgainFiltered() {
  CompileFilter();
  FilterChanged();
  // With no record shown, perhaps because the old filter hid them all, there is none to stay on,
  // so reading starts from the first.
  if (recordCount_ == 0) {
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    DataEvent(deDataSetChange, 0);
    return;
  }
  UpdateCursorPos();
  Resync({});
}

void TDataSet::SetFilter(const std::string& text) {
  if (text == filterText_) return;
  filterText_ = text;
  FilterSettingsChanged();
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  // On a closed data set only the flag changes; it takes effect at the next opening.
  filtered_ = value;
  if (!Active()) return;
  CheckBrowseMode();
  ReadAgainFiltered();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (options == filterOptions_) return;
  filterOptions_ = options;
  FilterSettingsChanged();
}

// The filter's text or options changed: an active filter reads the records
// again; an inactive one is only compiled, for Find*.
void TDataSet::FilterSettingsChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  if (filtered_) {
    ReadAgainFiltered();
  } else {
    CompileFilter();
  }
}

bool TDataSet::RecordPassesFilter(TRecordBuffer& buffer) {
  if (!filterExpr_ && !OnFilterRecord) return true;
  // The filter may refer to calculated fields, so they are worked out first, in a temporary state
  // of their own that ends before dsFilter begins.
  if (calcFieldCount_ > 0) GetCalcFields(buffer);
  ScopedTempRecord filtering(this, dsFilter, filterBuffer_, buffer);
  bool accept = true;
  if (filterExpr_) accept = filterExpr_->Evaluate();
  // The handler can only narrow the choice: it is not asked about a record that the expression has
  // refused, and it finds accept true on entry.
  if (accept && OnFilterRecord) OnFilterRecord(this, accept);
  return accept;
}

// Find* search the cursor with the filter switched on for the search, from
// the current record (or an end); the window is then read again around the
// record found, as the data set shows it.
bool TDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  const bool wasFiltered = filtered_;
  DisableControls();
  bool result = false;
  try {
    if (restart) {
      // From an end, the first read in the search direction gives the outermost record that
      // passes. Otherwise the search starts beside the active record, which is not itself
      // considered.
      goForward ? InternalFirst() : InternalLast();
    } else {
      UpdateCursorPos();
    }
    CursorPosChanged();
    filtered_ = true;
    // The cursor is told each time filtered_ changes, both when it is switched on for the search
    // and when it is put back.
    FilterChanged();
    TRecordBuffer scratch;
    result = GetRecord(scratch, goForward ? gmNext : gmPrior, false) == grOK;
    // Put back before Resync, so the window is filled as the data set normally shows it: with
    // Filtered off, the rows around the match include records that do not pass.
    filtered_ = wasFiltered;
    FilterChanged();
    // Without a match the window is left as it was, and the cursor's row, forgotten above, is
    // found again at the next use.
    if (result) Resync({});
  } catch (...) {
    // The filter setting is restored before the error goes on, or the data set would stay filtered
    // after a failed search.
    filtered_ = wasFiltered;
    FilterChanged();
    EnableControls();
    throw;
  }
  EnableControls();
  found_ = result;
  if (result) DoAfterScroll();
  return result;
}

bool TDataSet::FindFirst() { return FindRecord(true, true); }
bool TDataSet::FindLast() { return FindRecord(true, false); }
bool TDataSet::FindNext() { return FindRecord(false, true); }
bool TDataSet::FindPrior() { return FindRecord(false, false); }

// ---- Master ------------------------------------------------------------------------------

void TDataSet::MasterChanged() {
  if (!Active()) return;
  // An edit under way belongs to the old master record, so it is settled before the data set goes
  // to its first record.
  CheckBrowseMode();
  First();
}

void TDataSet::MasterDisabled() {}

}  // namespace qel
