// TDataSet: the class library's data set. It keeps a window of buffered
// records (as many as its busiest data link shows), moves through a cursor
// that a descendant provides, and runs the state machine of browsing,
// editing, inserting and the temporary states, with the library's events in
// the library's order.
//
// The window. buffers_ holds BufferCount records (at least ten, more when a
// link shows more) plus one spare; recordCount_ of them are filled,
// activeRecord_ is the current one, currentRecord_ the buffer the cursor
// stands on. Moving within the window changes only
// activeRecord_; moving past its edge fetches one record from the cursor into
// the spare buffer and rotates the buffers, so a grid of 30 rows over a million
// records touches 30 buffers and fetches one record per step, whatever the
// size of the data set. Data links see the window through their own
// FirstRecord offset (datasource.h).
//
// What a descendant provides (the protected hooks below): opening and
// closing its cursor, fetching the current, next or prior record into a
// buffer, positioning the cursor at a buffer, a bookmark, the first or last
// record, posting, deleting, refreshing, record counts and numbers, and the
// field definitions. Fields are made from the definitions by CreateFields with
// the class GetFieldClass answers per type. Records are byte strings laid out
// by the data set's TRecordLayout (records.h); TCustomMemDataSet keeps them in
// a TRecordStore and is the base for data sets that fetch rows from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/db/db.h"
#include "platform/db/fields.h"
#include "platform/db/records.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TDataSource;
class TParams;
class TStrings;
class TFilterExpression;

QEL_EVENT(TDataSetNotifyEvent, void, TDataSet* DataSet);
QEL_EVENT(TFilterRecordEvent, void, TDataSet* DataSet, bool& Accept);

QEL_ENUM(TResyncModeItem, rmExact, rmCenter)
QEL_SET(TResyncMode, TResyncModeItem)

class TDataSet : public TComponent {
  QEL_CLASS(TDataSet, TComponent)

public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;
  void BeforeDestruction() override;

  // ---- Opening and state
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const noexcept { return state_ != dsInactive && state_ != dsOpening; }
  void SetActive(bool value);
  TDataSetState State() const noexcept { return state_; }
  // Raises "Operation cannot be performed on an inactive dataset".
  void CheckActive() const;
  void CheckInactive() const;

  // ---- Navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves and answers the distance moved (short of it at either end).
  int MoveBy(int distance);
  bool Bof() const noexcept { return bof_; }
  bool Eof() const noexcept { return eof_; }
  bool IsEmpty() const;
  // The number of the current record from 1; 0 when unknown or empty.
  int RecNo() const { return GetRecNo(); }
  void SetRecNo(int value) { InternalSetRecNo(value); }
  int RecordCount() const { return GetRecordCount(); }
  // Whether RecordCount can answer without reading rows the data set has not
  // read yet: a query still streaming its result answers false until its
  // rows end, and a scroll bar then does without the count.
  bool RecordCountKnown() const { return GetRecordCountKnown(); }
  void Refresh();
  void Resync(TResyncMode mode);
  // Puts the cursor on the active record.
  void UpdateCursorPos();
  // Asks the data links to write pending edits (deUpdateRecord).
  void UpdateRecord();
  // Moves to the first, last, next or prior record that the filter
  // (Filter and OnFilterRecord) accepts, filtered or not; Found tells.
  bool FindFirst();
  bool FindLast();
  bool FindNext();
  bool FindPrior();
  bool Found() const noexcept { return found_; }

  // ---- Editing
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a pending edit and answers in browse state (inactive sets raise).
  void CheckBrowseMode();
  void ClearFields();
  // Appends or inserts a record with the values in field order (null and
  // empty values leave the field null) and posts it.
  void AppendRecord(std::span<const Variant> values);
  void InsertRecord(std::span<const Variant> values);
  void AppendRecord(std::initializer_list<Variant> values) {
    AppendRecord(std::span<const Variant>(values.begin(), values.size()));
  }
  void InsertRecord(std::initializer_list<Variant> values) {
    InsertRecord(std::span<const Variant>(values.begin(), values.size()));
  }
  bool CanModify() const { return GetCanModify(); }
  bool Modified() const noexcept { return modified_; }
  void SetModified(bool value) noexcept { modified_ = value; }

  // ---- Fields
  TFields* Fields() const noexcept { return fields_.get(); }
  int FieldCount() const noexcept { return fields_->Count(); }
  TField* FieldByName(const std::string& name) const { return fields_->FieldByName(name); }
  TField* FindField(const std::string& name) const { return fields_->FindField(name); }
  TField* FieldByNumber(int fieldNo) const { return fields_->FieldByNumber(fieldNo); }
  TFieldDefs* FieldDefs() const noexcept { return fieldDefs_.get(); }
  // The value of the named field; with names parted by ";" a Variant array.
  Variant FieldValues(const std::string& names) const;
  void SetFieldValues(const std::string& names, const Variant& value);
  void GetFieldNames(TStrings* list) const;
  void GetFieldNames(std::vector<std::string>& names) const { fields_->GetFieldNames(names); }
  // Asks the descendant for its definitions when they are out of date.
  void UpdateFieldDefs();
  // Whether the fields were made from the definitions at open (and go at close).
  bool DefaultFields() const noexcept { return defaultFields_; }
  // The fields named in a ";" list; "Field not found" for a missing one.
  void GetFieldList(std::vector<TField*>& list, const std::string& names) const;

  // ---- Searching
  // Key fields parted by ";", one value or a Variant array of values.
  virtual bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
  // The result fields (";" list gives an array) of the first record whose
  // keys match exactly, without moving; null when none matches.
  Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                 const std::string& resultFields);

  // ---- Filters
  const std::string& Filter() const noexcept { return filterText_; }
  void SetFilter(const std::string& text);
  bool Filtered() const noexcept { return filtered_; }
  void SetFiltered(bool value);
  TFilterOptions FilterOptions() const noexcept { return filterOptions_; }
  void SetFilterOptions(TFilterOptions options);

  // ---- Calculated fields
  // Off, a field written while editing no longer recalculates the record's
  // calculated fields: they are worked out only as records are read, which
  // spares the cost when many fields are written in a row.
  bool AutoCalcFields() const noexcept { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) noexcept { autoCalcFields_ = value; }

  // ---- Bookmarks
  TBookmark Bookmark() const;
  void SetBookmark(const TBookmark& bookmark);
  TBookmark GetBookmark() const { return Bookmark(); }
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) const noexcept { bookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& bookmark) const;
  // <0, 0 or >0 by the records' order; an empty bookmark comes first.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // ---- Controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return disableCount_ != 0; }

  // The class made for a field type; DefaultFieldClass unless overridden.
  virtual TClass GetFieldClass(TFieldType type) const;

  // ---- Master data source (nil for data sets without one)
  TDataSource* DataSource() const { return GetDataSource(); }
  // Parameters of a parameterised data set (nil for others).
  virtual TParams* GetParams() const { return nullptr; }
  // The master moved or changed: re-read what depends on it.
  virtual void MasterChanged();
  // The master closed.
  virtual void MasterDisabled();

  // ---- Events (published)
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

  // ---- What data sources, links and fields use
  // Sends an event to the data sources (and so to links and details).
  virtual void DataEvent(TDataEvent event, std::intptr_t info);
  // The window as links see it.
  int BufferCount() const noexcept { return bufferCount_; }
  int WindowRecordCount() const noexcept { return recordCount_; }
  int ActiveRecord() const noexcept { return activeRecord_; }
  void SetActiveRecord(int index) noexcept { activeRecord_ = index; }
  // Recomputes the window size from the links (at least 1).
  void UpdateBufferCount();
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  // The record a field reads now, by state; nil when there is none.
  // Browsing, the common case for every field read, is answered inline.
  const std::string* FieldRecord(const TField* field) const {
    if (state_ != dsBrowse || buffers_.empty()) return FieldRecordByState(field);
    if (recordCount_ == 0) return nullptr;
    const TRecordBuffer& active = *buffers_[static_cast<std::size_t>(activeRecord_)];
    return field->IsStored() ? &active.data : &active.calc;
  }
  // Browsing with a window: the record every field reads now, as FieldRecord
  // answers it field by field (nil when the window is empty). False, and
  // nothing answered, in any other state.
  bool BrowsedRecord(const TRecordBuffer*& record) const noexcept {
    if (state_ != dsBrowse || buffers_.empty()) return false;
    record = recordCount_ == 0 ? nullptr : buffers_[static_cast<std::size_t>(activeRecord_)];
    return true;
  }
  const TRecordLayout& LayoutOf(const TField* field) const noexcept {
    return field->IsStored() ? dataLayout_ : calcLayout_;
  }
  // Changes whenever a field of the list could read otherwise: a field
  // added, removed, moved or renamed, the fields bound to their slots, the
  // list emptied. No two data sets ever show the same value, so a reader
  // may keep what it worked out about a field while the value stays.
  std::uint64_t FieldsVersion() const noexcept { return fieldsVersion_; }
  // A field write: checks the state and the field, answers the record.
  std::string* BeginFieldWrite(TField* field);
  // After a field write: modified flag, calculated fields, change events.
  void FieldWritten(TField* field);
  // The record as it was before the current edit (OldValue); nil for none.
  const std::string* OldRecord() const;
  // Fields are added and removed here (TField::SetDataSet, destruction).
  void FieldListChanged();
  // Filter evaluation support: the current filter, compiled.
  bool RecordPassesFilter(TRecordBuffer& buffer);
  bool IsFiltering() const noexcept { return filtered_ && (filterExpr_ || OnFilterRecord); }

  // ---- Form text
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // ---- The cursor: what a descendant provides
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  // Fills FieldDefs from the source.
  virtual void InternalInitFieldDefs() {}
  // The current, next or prior record into the buffer (with its bookmark,
  // flag bfCurrent and position); grBOF/grEOF at the ends, grError when
  // there is no current record. doCheck: raise instead of answering grError.
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalSetToRecord(TRecordBuffer& buffer) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual TBookmark GetBookmarkData(const TRecordBuffer& buffer) const = 0;
  // Makes the buffer stand for the record of a bookmark (an insert before it).
  virtual void SetBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) = 0;
  // A new empty record (every field null) for inserting.
  virtual void InternalInitRecord(TRecordBuffer& buffer);
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  // Writes the active buffer: replaces the record in dsEdit, inserts it in
  // dsInsert (before the record its bookmark names, or at the end for
  // bfEOF); the cursor ends on the posted record.
  virtual void InternalPost() = 0;
  // Deletes the record under the cursor; the cursor ends on the next one.
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() {}
  virtual void InternalHandleException() {}
  virtual int GetRecordCount() const { return -1; }
  virtual bool GetRecordCountKnown() const { return true; }
  virtual int GetRecNo() const { return -1; }
  virtual void InternalSetRecNo(int) {}
  virtual bool GetCanModify() const { return true; }
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // Search without moving: the record's bookmark when one matches.
  virtual bool LocateRecord(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                            TLocateOptions options, TBookmark& found);

  // The filter, the filter options or Filtered changed (before the data set
  // moves to its first record again).
  virtual void FilterChanged() {}
  // Whether a record the cursor holds in a scratch buffer matches the key
  // values (Locate's comparison: options, texts, nulls).
  bool RecordMatches(TRecordBuffer& buffer, const std::vector<TField*>& fields,
                     const std::vector<Variant>& values, TLocateOptions options);

  // ---- Fields
  // At open, after the definitions are known: makes the default fields when
  // there are none, and binds every field to its slot.
  void OpenFields();
  // Makes the fields of the definitions (default fields).
  virtual void CreateFields();
  // Binds every field to its definition and its slot (at open).
  virtual void BindFields(bool binding);
  void DestroyFields();
  const TRecordLayout& DataLayout() const noexcept { return dataLayout_; }
  // The data fields, in slot order.
  const std::vector<TField*>& DataFields() const noexcept { return dataFields_; }

  // ---- Buffers
  TRecordBuffer* ActiveBuffer() const;
  TRecordBuffer& Buffer(int index) const { return *buffers_[static_cast<std::size_t>(index)]; }
  void ClearBuffers();
  void SetCurrentRecord(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void ActivateBuffers();
  void CursorPosChanged() noexcept { currentRecord_ = -1; }
  // The calculated and lookup fields of a buffer.
  void GetCalcFields(TRecordBuffer& buffer);
  void InitRecord(TRecordBuffer& buffer);

  // ---- State
  void SetState(TDataSetState value);
  // Temporary states that send no events (calculating, filtering).
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  void DoBeforeScroll() { BeforeScroll(this); }
  void DoAfterScroll() { AfterScroll(this); }
  // The steps around opening, closing, editing, posting and deleting; each
  // raises its event here, and descendants add what they do around it.
  virtual void DoBeforeOpen() { BeforeOpen(this); }
  virtual void DoAfterOpen() { AfterOpen(this); }
  virtual void DoBeforeClose() { BeforeClose(this); }
  virtual void DoAfterClose() { AfterClose(this); }
  virtual void DoBeforeEdit() { BeforeEdit(this); }
  virtual void DoBeforeInsert() { BeforeInsert(this); }
  virtual void DoBeforePost() { BeforePost(this); }
  virtual void DoAfterPost() { AfterPost(this); }
  virtual void DoBeforeDelete() { BeforeDelete(this); }
  virtual void DoAfterDelete() { AfterDelete(this); }
  virtual void DoOnNewRecord() { OnNewRecord(this); }
  virtual void DoOnCalcFields() { OnCalcFields(this); }
  void CheckCanModifyDataSet() const;

private:
  friend class TField;
  class ScopedTempRecord;
  const std::string* FieldRecordByState(const TField* field) const;
  void DoOpen();
  void DoClose();
  void BuildLayouts();
  void SetBufListSize(int count);
  void MoveBuffer(int from, int to);
  void BeginInsertAppend();
  void EndInsertAppend();
  void SetFieldsFromValues(std::span<const Variant> values);
  bool FindRecord(bool restart, bool goForward);
  void CalculateLookups();
  bool ValuesMatch(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                   TLocateOptions options) const;
  void SplitKeyValues(const std::vector<TField*>& fields, const Variant& keyValues,
                      std::vector<Variant>& values) const;
  void CompileFilter();
  void ReadAgainFiltered();
  void FilterSettingsChanged();
  void NewFieldsVersion() noexcept;

  std::unique_ptr<TFields> fields_;
  std::unique_ptr<TFieldDefs> fieldDefs_;
  std::vector<TDataSource*> dataSources_;
  // The window in its order; the buffers are owned apart, so that moving
  // the window moves plain pointers.
  std::vector<TRecordBuffer*> buffers_;
  std::vector<std::unique_ptr<TRecordBuffer>> ownedBuffers_;
  TRecordLayout dataLayout_;
  TRecordLayout calcLayout_;
  std::vector<TField*> dataFields_;
  // Buffers that temporary states read: the record being calculated or
  // filtered, and the record before the current edit.
  TRecordBuffer* calcBuffer_ = nullptr;
  TRecordBuffer* filterBuffer_ = nullptr;
  TRecordBuffer oldBuffer_;
  bool hasOldBuffer_ = false;
  TDataSetState state_ = dsInactive;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  int disableCount_ = 0;
  int calcFieldCount_ = 0;
  bool autoCalcFields_ = true;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool found_ = false;
  bool defaultFields_ = false;
  bool filtered_ = false;
  bool streamedActive_ = false;
  bool tearingDown_ = false;  // in ~TDataSet: the descendant's hooks are gone
  std::string filterText_;
  TFilterOptions filterOptions_;
  std::unique_ptr<TFilterExpression> filterExpr_;
  std::uint64_t fieldsVersion_ = 0;
};

}  // namespace qel
