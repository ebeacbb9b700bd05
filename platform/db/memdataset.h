// Data sets whose rows live in memory: TCustomMemDataSet keeps them in a
// TRecordStore and implements every cursor hook of TDataSet over it;
// TMemDataSet is the in-memory table that code, tests and reports fill by
// hand (field definitions given in code, rows appended).
//
// A data set that reads its rows from elsewhere (a query streamed from a
// server) derives from TCustomMemDataSet: its InternalOpen opens the source,
// fills FieldDefs, calls OpenFields, clears AllRowsFetched and leaves the rest
// to FetchRows, which appends rows with AddFetchedRecord as the cursor needs
// them (moving past the last row read, Last, RecordCount, Locate). Posting
// and deleting write the store; a descendant that also writes the source
// overrides InternalPost / InternalDelete and calls these.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/db/params.h"
#include "platform/db/records.h"

namespace qel {

class TDataSource;
class TMasterDataLink;

class TCustomMemDataSet : public TDataSet {
  QEL_CLASS(TCustomMemDataSet, TDataSet)

public:
  explicit TCustomMemDataSet(TComponent* owner);
  ~TCustomMemDataSet() override;

  // The records held (all of them, filtered or not), and the bytes they take.
  int StoredRecordCount() const noexcept { return store_.Count(); }
  std::size_t MemoryUsed() const noexcept { return store_.MemoryUsed(); }

  bool BookmarkValid(const TBookmark& bookmark) const override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

protected:
  // ---- For descendants that read rows from a source
  // Appends up to `count` rows with AddFetchedRecord; answers how many.
  // Called only while AllRowsFetched is false; answering 0 ends the rows.
  virtual int FetchRows(int count) {
    (void)count;
    return 0;
  }
  bool AllRowsFetched() const noexcept { return allFetched_; }
  void SetAllRowsFetched(bool value) noexcept { allFetched_ = value; }
  void FetchAll();
  // A record laid out by DataLayout(): InitRecord, then the field slots.
  void AddFetchedRecord(std::string_view record);
  // A fresh record of the data layout, every field null.
  void InitDataRecord(std::string& record) const { DataLayout().InitRecord(record); }
  // Writes a value into a data field's slot of a record being built (null
  // clears it): integers, floats, dates, money and booleans by the slot's
  // kind, texts in windows-1251 (UTF-16 for wide fields), decimal fields as
  // their text.
  void SetRecordValue(std::string& record, const TField* field, const Variant& value) const;
  // Forgets every row.
  void ClearRecords();
  // For a descendant that keeps only its latest rows: called from FetchRows
  // before the new rows are appended, forgets the rows held so that the
  // cursor goes on at the first new one.
  void DropPassedRecords();
  // The place of the active record among every record read since the rows
  // were last forgotten whole, from 0, the dropped ones counted, for a
  // record the window shows after its rows were dropped; -1 when there is
  // none or under a filter or range.
  std::int64_t ActiveReadNumber() const;
  // The rows themselves, for a descendant that reorders or restores them
  // (client-side sorting, cancelled changes); afterwards it calls
  // RangeChanged and puts the cursor on a record again.
  TRecordStore& Records() noexcept { return store_; }
  // A detail's range: beside the filter, only the records whose fields hold
  // these values (null for null) are shown; empty lists show every record.
  void SetRange(std::vector<TField*> fields, std::vector<Variant> values);
  void ClearRange() { SetRange({}, {}); }
  // The range changed: positions and counts are read again.
  void RangeChanged() noexcept { visibleValid_ = false; }

  // ---- TDataSet's cursor
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override;
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override;
  void InternalSetToRecord(TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  TBookmark GetBookmarkData(const TRecordBuffer& buffer) const override;
  void SetBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override {}
  int GetRecordCount() const override;
  bool GetRecordCountKnown() const override { return allFetched_; }
  int GetRecNo() const override;
  void InternalSetRecNo(int value) override;
  bool LocateRecord(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                    TLocateOptions options, TBookmark& found) override;
  void FilterChanged() override { visibleValid_ = false; }

private:
  bool HasRange() const noexcept { return !rangeFields_.empty(); }
  bool RecordInRange(TRecordBuffer& buffer);
  bool Visible(TRecordBuffer& buffer);
  bool Filtering() const;
  void Load(TRecordBuffer& buffer, int position) const;
  int PositionOf(const TRecordBuffer& buffer) const;
  // The active record where it has a number: nil while none is shown, one
  // is being inserted, or the cursor stands past the end.
  const TRecordBuffer* NumberedRecord() const;
  bool DecodeBookmark(const TBookmark& bookmark, TRecordStore::RecordId& id) const;
  void BuildVisible();
  void AssignAutoIncrements(std::string& record);
  void Changed() noexcept { visibleValid_ = false; }
  // The rows to ask of the source when the cursor runs past the last one.
  int NextFetchPacket();

  mutable TRecordStore store_;
  std::vector<TSlotKind> storedLayout_;  // the layout the rows were written with
  int cursor_ = -1;                      // a position, -1 before the first, Count() after the last
  bool open_ = false;
  bool allFetched_ = true;
  std::uint32_t generation_ = 1;         // bookmarks of emptied rows do not come back
  Int64 autoInc_ = -1;                   // the last automatic value given; -1 before the first look
  std::vector<TField*> rangeFields_;
  std::vector<Variant> rangeValues_;
  // Positions of the rows the filter and range let through, when asked for.
  std::vector<int> visible_;
  bool visibleValid_ = false;
  bool passedDropped_ = false;           // FetchRows forgot the rows before its own
  std::int64_t dropped_ = 0;             // rows forgotten by DropPassedRecords since ClearRecords
  int fetchPacket_ = 0;                  // the rows last asked for; 0 before the first since ClearRecords
};

class TMemDataSet : public TCustomMemDataSet {
  QEL_CLASS(TMemDataSet, TCustomMemDataSet)

public:
  explicit TMemDataSet(TComponent* owner);
  ~TMemDataSet() override;

  // An empty table of the field definitions (made from the fields when
  // there are none), opened.
  void CreateDataSet();
  // Removes every row; an open data set stays open, empty.
  void EmptyDataSet();

  TFieldDefs* GetFieldDefs() const noexcept { return FieldDefs(); }
  void SetFieldDefs(TFieldDefs* defs);

  // Master and detail: with a data source, the rows shown are those whose
  // fields named like the parameters hold the parameters' values, which
  // follow the master's fields of those names.
  TDataSource* MasterSource() const noexcept;
  void SetMasterSource(TDataSource* source);
  TParams* Params() const noexcept { return params_.get(); }
  void SetParams(TParams* params);
  TParams* GetParams() const override { return params_.get(); }
  void MasterChanged() override;
  void MasterDisabled() override;

protected:
  TDataSource* GetDataSource() const override { return MasterSource(); }

private:
  std::unique_ptr<TParams> params_;
  std::unique_ptr<TMasterDataLink> masterLink_;
};

}  // namespace qel
