/*
 * Carries a data set's events and state through a TDataSource to its links, and keeps each link's
 * window of records over the current record. Events enter at TDataSource::DataEvent and reach the
 * links first, then the published events; deUpdateState instead recomputes the source's cached
 * state, which is passed on only when it changes. Links derive their active and editing flags from
 * the source, so it stores a new state before telling them. TMasterDataLink turns the same
 * notifications into parameter copies and calls on the detail.
 */
#include "platform/db/datasource.h"

#include <algorithm>

#include "platform/db/dataset.h"
#include "platform/db/params.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

QEL_RTTI(TDataSource) {
  c.Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true);
  c.Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  c.Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
  c.Property("OnStateChange", &TDataSource::OnStateChange, &TDataSource::OnStateChange);
  c.Property("OnDataChange", &TDataSource::OnDataChange, &TDataSource::OnDataChange);
  c.Property("OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::OnUpdateData);
}

QEL_RTTI(TDataLink) {}
QEL_RTTI(TMasterDataLink) {}

namespace {
// The bool exists only so that its initializer runs RegisterClasses during static initialization.
[[maybe_unused]] const bool dataSourceRegistered = [] {
  RegisterClasses({TDataSource::StaticClass()});
  return true;
}();
}  // namespace

// ---- TDataSource ---------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

void TDataSource::BeforeDestruction() {
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
  // Goes through UpdateState, so OnStateChange can still fire here, while the object is whole.
  if (dataSet_) SetDataSet(nullptr);
  TComponent::BeforeDestruction();
}

// A data source that is not deleted through Free (a member, a local) gets
// no BeforeDestruction; it lets go of its links and data set here as well.
TDataSource::~TDataSource() {
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
  // Detaches directly instead of through SetDataSet, so no OnStateChange fires from the
  // destructor.
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // A data set whose master chain comes back here would re-read forever.
  for (TDataSet* d = dataSet; d; ) {
    // Walks up the masters before anything is changed, so a refusal leaves the old data set
    // attached. If this source is to show B, and B's own DataSource() is this source, the first
    // step already raises.
    TDataSource* master = d->DataSource();
    if (master == this) DatabaseError(dbmsg::CircularDataLink, this);
    d = master ? master->DataSet() : nullptr;
  }
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    RemoveFreeNotification(dataSet_);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    FreeNotification(dataSet_);
    dataSet_->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateState();
}

// A disabled source has state dsInactive, so it never starts an edit; one already in dsEdit or
// dsInsert has nothing to do.
void TDataSource::Edit() {
  if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet*) const { return false; }

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) {
    dataSet_ = nullptr;
    UpdateState();
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  link->dataSource_ = this;
  // The link must already be in links_ here, for the data set to count its buffers, and the
  // buffers must be settled before the link works out its range in UpdateState.
  if (dataSet_) dataSet_->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  link->dataSource_ = nullptr;
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::UpdateState() {
  SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  NotifyLinks(deUpdateState, 0);
  OnStateChange(this);
}

// Walks a copy, and looks each link up in links_ again before calling it, so a link removed by an
// earlier handler is not touched. Links added meanwhile miss this event.
void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
  // Links may come and go while they are told.
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  // Handled ahead of the dsInactive test, since this is the event that brings the source out of
  // dsInactive.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  NotifyLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // For these events info is not a field (a scroll carries a distance), so handlers get null,
      // meaning no single field.
      OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      OnUpdateData(this);
      break;
    default:
      break;
  }
}

// ---- TDataLink ---------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  if (dataSource_) dataSource_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSourceFixed_) DatabaseError("Operation not allowed on a fixed data source link");
  if (dataSource_) dataSource_->RemoveDataLink(this);
  if (source) {
    source->AddDataLink(this);
  } else {
    UpdateState();
  }
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

int TDataLink::ActiveRecord() const {
  // In dsSetKey the link shows one row, the search key: index 0 here, a RecordCount of 1, and
  // SetActiveRecord does nothing.
  if (!active_ || dataSource_->State() == dsSetKey) return 0;
  return DataSet()->ActiveRecord() - firstRecord_;
}

void TDataLink::SetActiveRecord(int value) {
  if (!active_ || dataSource_->State() == dsSetKey) return;
  DataSet()->SetActiveRecord(value + firstRecord_);
}

void TDataLink::SetBufferCount(int value) {
  if (value < 1) value = 1;
  if (bufferCount_ == value) return;
  bufferCount_ = value;
  if (active_) {
    // The range is fitted before the data set resizes its buffers and again after, because
    // resizing can change both BufferCount and ActiveRecord, which UpdateRange reads.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

int TDataLink::RecordCount() const {
  if (!active_) return 0;
  if (dataSource_->State() == dsSetKey) return 1;
  const int count = DataSet()->WindowRecordCount() - firstRecord_;
  // With 8 records in the data set's window, firstRecord_ 6 and bufferCount_ 3, the answer is 2;
  // with firstRecord_ 2 it is capped at 3.
  return std::clamp(count, 0, bufferCount_);
}

void TDataLink::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  UpdateState();
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  // editing_ is not set here: it changes in UpdateState, once the source's state is dsEdit,
  // dsInsert or dsSetKey. With AutoEdit off, a browsing link therefore answers false.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While updating_ is set, DataEvent drops field and record changes, so the control is not
  // refreshed by its own writes.
  ValueRestorer updating(updating_, true);
  UpdateData();
}

int TDataLink::MoveBy(int distance) { return DataSet()->MoveBy(distance); }

bool TDataLink::Bof() const { return DataSet() && DataSet()->Bof(); }
bool TDataLink::Eof() const { return DataSet() && DataSet()->Eof(); }

void TDataLink::DataSetScrolled(int) { DataSetChanged(); }

void TDataLink::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  if (value) {
    UpdateRange();
  } else {
    firstRecord_ = 0;
  }
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  EditingChanged();
}

void TDataLink::UpdateState() {
  TDataSet* dataSet = DataSet();
  // Must precede SetEditing, which depends on active_.
  SetActive(dataSource_ && dataSource_->Enabled() && dataSet && dataSet->Active());
  const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
  SetEditing(active_ && !readOnly_ && (state == dsEdit || state == dsInsert || state == dsSetKey));
}

// Keeps the data set's current record inside this link's window.
void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  const int active = dataSet->ActiveRecord();
  // The lowest start that still reaches the current record. With active 7, bufferCount_ 3 and 10
  // data set buffers, min is 5 and max is 7, so a firstRecord_ of 0 becomes 5 and the window
  // covers 5 to 7.
  const int min = std::max(0, active - bufferCount_ + 1);
  const int max = std::max(0, std::min(active, dataSet->BufferCount() - bufferCount_));
  // The inner max keeps the bounds in order, as std::clamp requires; min wins, so the current
  // record stays visible.
  firstRecord_ = std::clamp(firstRecord_, min, std::max(min, max));
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int count = 0;
      if (dataSource_->State() != dsSetKey) {
        const int active = DataSet()->ActiveRecord();
        // info shifts the window first, then count moves it just far enough to hold the current
        // record. With firstRecord_ 2, bufferCount_ 3, info -1 and active 5, the window is 1 to 3,
        // count is 2 and firstRecord_ becomes 3.
        const int first = firstRecord_ + static_cast<int>(info);
        const int last = first + bufferCount_ - 1;
        if (active > last) {
          count = active - last;
        } else if (active < first) {
          count = active - first;
        }
        firstRecord_ = first + count;
      }
      if (event == deDataSetChange) {
        DataSetChanged();
      } else if (event == deDataSetScroll) {
        DataSetScrolled(count);
      } else {
        LayoutChanged();
      }
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}

// ---- TMasterDataLink -----------------------------------------------------------------

TMasterDataLink::TMasterDataLink(TDataSet* detail) : detail_(detail) {}

void TMasterDataLink::CopyParamsFromMaster() {
  TParams* params = detail_->GetParams();
  TDataSet* master = DataSet();
  if (!params || !master || !master->Active()) return;
  for (int i = 0; i < params->Count(); ++i) {
    TParam* param = params->Items(i);
    if (TField* field = master->FindField(param->Name())) param->AssignField(field);
  }
}

void TMasterDataLink::MasterMoved() {
  // Parameters are filled before the detail is told, so it sees the new master values.
  CopyParamsFromMaster();
  detail_->MasterChanged();
}

void TMasterDataLink::ActiveChanged() {
  if (Active()) {
    MasterMoved();
  } else {
    detail_->MasterDisabled();
  }
}

// A detail cannot follow a master that is about to move while the detail
// holds an unposted record.
void TMasterDataLink::CheckBrowseMode() {
  if (detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::DataSetChanged() { MasterMoved(); }

void TMasterDataLink::DataSetScrolled(int) { MasterMoved(); }

// Editing the master's key fields moves the detail too.
void TMasterDataLink::RecordChanged(TField* field) {
  // A null field names no parameter, so it does not move the detail; whole-record moves arrive
  // through DataSetChanged and DataSetScrolled.
  if (!field) return;
  TParams* params = detail_->GetParams();
  if (params && params->FindParam(field->FieldName())) MasterMoved();
}

void TMasterDataLink::CheckNotCircular(const TDataSet* detail, TDataSource* master) {
  // A null master passes. For detail A with a master source on B, whose own source is on A, the
  // walk visits B, then A, and raises.
  for (TDataSet* d = master ? master->DataSet() : nullptr; d;) {
    if (d == detail) DatabaseError(dbmsg::CircularDataLink, detail);
    TDataSource* next = d->DataSource();
    d = next ? next->DataSet() : nullptr;
  }
}

}  // namespace qel
