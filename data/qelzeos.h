// The query data sets of the framework: every list, table and procedure
// result the program shows is held in one of them.
//
//   TZQuery > TInterfacedZQuery > TQELZeosQLocation > TQELZeosTLocation
//                                                  > TQELZeosSelectProc > TQELZeosSPList
//
// Each carries a TQELZeosControl that binds it to a list (or an alias) by
// name and finds its connection; the statement sent to the server is built
// from the list, the procedure name and its parameter text for the server
// kind, and every statement is written with its duration to DebugProc (the
// text only: parameter values never reach the log).
//
// A list data set (TQELZeosSPList) saves its records through the list's
// insert, modify and delete statements inside the transaction of the list's
// connection descriptor, and finds its records again by their unique key.
#pragma once

#include <cstdint>
#include <string>

#include "data/qeldbintf.h"
#include "data/qelsqlclasses.h"
#include "platform/zdb/zdataset.h"

namespace qel {

class TDBListDesc;
class TQELZeosControl;
class TQELZeosSelectProc;
class TZUpdateSQL;

// The event of the list data sets (OnListEvent): something happened to the
// list; Info says what, by the event.
QEL_EVENT(TQELListEventNotify, void, TObject* Sender, TDataEvent Event, Int64 Info);
// A data field of an edited record changed.
QEL_EVENT(TQELFieldChangeEvent, void, TDataSet* DataSet, TField* Field);

// Runs `work` and writes "before <name>.<step>: <sql>" before it and the
// same with "( duration = 0.000s)" after it; a failure leaves the second line out.
template <class Work>
void RunLogged(const std::string& name, const std::string& step, const std::string& sql, Work&& work);
// Seconds of a steady clock.
double StatementClock();
void LogStatementStart(const std::string& name, const std::string& step, const std::string& sql);
void LogStatementEnd(const std::string& name, const std::string& step, const std::string& sql,
                     double seconds);

// The framework's interfaces over the access library's query.
class TInterfacedZQuery : public TZQuery, public IConnectionRef, public IrDataSet, public IQueryControl {
  QEL_CLASS(TInterfacedZQuery, TZQuery)

public:
  explicit TInterfacedZQuery(TComponent* owner) : TZQuery(owner) {}

  // Runs the statement, written to DebugProc with its duration.
  virtual void ExecSQL();
  // Made ready for the server before the statement runs; nothing here.
  virtual void PrepareQuery() {}
  virtual void RestoreHiddenFields() override {}
  virtual void ClearLookupCaches() override {}

  // IConnectionRef
  TComponent* GetConnection() override;
  // IrDataSet: on Oracle a FILTER parameter rewrites the where part; an open
  // data set is read again with its controls disabled, a closed one opened.
  TDataSet* GetDataSet() override { return this; }
  void RefreshRows() override;
  // Reloading the data is that same reading again (the refresh callers ask
  // for through RefreshDataSet).
  void ReloadData() override { RefreshRows(); }
  // IQueryControl
  std::string GetSQLText() override;
  void SetSQLText(const std::string& text) override;
  void SetParamCheck(bool value) override { TZQuery::SetParamCheck(value); }
  void SetTimeout(std::int32_t seconds) override { SetQueryTimeout(seconds); }
  void Reserved2() override { PrepareQuery(); }

  QEL_INTERFACES
};

// The SQL text as one string (lines joined by line breaks); replaced only
// when it differs.
std::string DataSetSQL(const TZAbstractRODataset* dataSet);
void SetDataSetSQL(TZAbstractRODataset* dataSet, const std::string& text);

class TQELZeosQLocation : public TInterfacedZQuery,
                          public ILocationControl,
                          public IrParamDataSet {
  QEL_CLASS(TQELZeosQLocation, TInterfacedZQuery)

public:
  explicit TQELZeosQLocation(TComponent* owner);
  ~TQELZeosQLocation() override;

  // Nil once the list it was bound to has gone (the list frees its controls).
  TQELZeosControl* ListControl() const noexcept { return control_; }
  // Takes the other control's settings.
  void SetListControl(TQELZeosControl* control);
  // A single blank while no list is bound.
  std::string ListID() const;
  void SetListID(const std::string& name) override;
  // A record is being copied into a new one.
  bool CopyDataInProgress() const;
  bool LoadParams() const noexcept { return loadParams_; }
  void SetLoadParams(bool value) noexcept { loadParams_ = value; }
  TQELFieldChangeEvent OnFieldChange;
  TQELListEventNotify OnListEvent;
  // The SQL text in force when the data set was last opened.
  const std::string& OpenedSQL() const noexcept { return openedSQL_; }
  // The bound list; nil without one.
  TDBListDesc* ListDesc() const;

  void DataEvent(TDataEvent event, std::intptr_t info) override;
  void Notification(TComponent* component, TOperation operation) override;
  // On Oracle: a "QEL" list's EXEC becomes a CALL of the registry's table,
  // and blob and memo parameters travel through the temporary tables.
  void PrepareQuery() override;

  // ILocationControl
  std::string GetListID() override { return ListID(); }
  // IrParamDataSet
  IrDataParams* GetDataParams() override;
  void RefreshFromMaster() override;
  void Reserved() override {}

  QEL_INTERFACES

protected:
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoAfterClose() override;
  void Loaded() override;
  // A failure of the server while the list opens, saves or deletes a row
  // reaches the user led by what failed and in Russian (FramedServerError).
  void InternalOpen() override;
  void InternalPost() override;
  void InternalDelete() override;
  // The lead lines of those failures, naming the list as its user knows it.
  std::string SaveLead();
  std::string DeleteLead();
  // Form text may set the list control's settings as the data set's own
  // (LinkBase, LinkID, AssignTitles ...): what the data set does not publish
  // is offered to its list control.
  void DefineProperties(TFiler& filer) override;
  // Step 5 of the statement building: every parameter takes its value from
  // its source; one that got nothing and has no type is a null integer.
  void FillParams();
  // The SQL as it stood when the open began (kept for after the close).
  void KeepOpenedSQL() { openedSQL_ = DataSetSQL(this); }

private:
  TQELZeosControl* control_;  // owned
  std::string openedSQL_;
  bool loadParams_ = false;
};

// Oracle reads blob and memo parameters from temporary tables: each such
// parameter is inserted into ImagesTemp or TextsTemp under the number its
// name gives (0 for other names) through `helper` (a data set of the list
// "QEL" made for the purpose when nil), and then sent as null.
void SendBlobParamsThroughTempTables(TZAbstractRODataset* dataSet, TQELZeosQLocation* helper);

// A read-only table of the alias, ordered by its index field names.
//
// With AppendRecords the rows it read stay read-only (Edit and Delete are
// refused) but records appended to it are written to the table, each with
// an INSERT of its fields that hold a value, so the columns left empty take
// the table's defaults. The data-set factory makes its location kind so:
// that is the table object the report keys copy sources into.
class TQELZeosTLocation : public TQELZeosQLocation, public IDataSetControl {
  QEL_CLASS(TQELZeosTLocation, TQELZeosQLocation)

public:
  explicit TQELZeosTLocation(TComponent* owner);

  const std::string& TableName() const noexcept { return tableName_; }
  // Builds "SELECT * FROM <qualified>" with its ORDER BY.
  void SetTableName(const std::string& name);
  void SetReadOnly(bool) override {}
  // Builds the statement again for the current table and index fields.
  void RebuildStatement();
  bool AppendRecords() const noexcept { return appendRecords_; }
  void SetAppendRecords(bool value);

  // IDataSetControl: the table the data set reads.
  std::string GetObjectName() override { return tableName_; }
  void SetObjectName(const std::string& name) override { SetTableName(name); }

  QEL_INTERFACES

protected:
  bool GetCanModify() const override { return appendRecords_; }
  void DoBeforeEdit() override;
  void DoBeforeDelete() override;
  void InternalPost() override;

private:
  std::string tableName_;
  TZUpdateSQL* appender_ = nullptr;  // owned through the component tree
  bool appendRecords_ = false;
};

// The procedure call of one select-procedure data set; every change of its
// name, parameters or text builds the data set's statement again.
class TZSPExec : public TCustomSQLExec {
  QEL_CLASS(TZSPExec, TCustomSQLExec)

public:
  explicit TZSPExec(TQELZeosSelectProc* dataSet);
  void Changed(TSPExecEvents events) override;

  void SetData(const std::string& text) override { TCustomSQLExec::SetData(text); }
  void SetName(const std::string& name) override { TCustomSQLExec::SetName(name); }
  void SetParams(const std::string& params) override { TCustomSQLExec::SetParams(params); }

private:
  TQELZeosSelectProc* dataSet_;
};

class TQELZeosSelectProc : public TQELZeosQLocation, public IDataSetControl {
  QEL_CLASS(TQELZeosSelectProc, TQELZeosQLocation)

public:
  explicit TQELZeosSelectProc(TComponent* owner);
  ~TQELZeosSelectProc() override;

  TZSPExec* SPExec() const noexcept { return spExec_; }
  void SetSPExec(TZSPExec* value);
  // A blank without an exec.
  std::string ObjectName() const;
  void SetObjectName(const std::string& name) override;
  std::string ProcExec() const;
  void SetProcExec(const std::string& text);
  // The statement for the exec's name and parameters (nothing while open).
  virtual void BuildStatement();

  TClass GetFieldClass(TFieldType type) const override;

  // IDataSetControl
  std::string GetObjectName() override { return ObjectName(); }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;

  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TZSPExec* spExec_;  // owned
};

class TQELZeosSPList : public TQELZeosSelectProc,
                       public IBatchUpdateControl,
                       public IPrimaryKeyControl,
                       public ISortedDataSet,
                       public ILookupDataSet {
  QEL_CLASS(TQELZeosSPList, TQELZeosSelectProc)

public:
  explicit TQELZeosSPList(TComponent* owner);
  ~TQELZeosSPList() override;

  TDataSet* MasterDataSetUpdate() const noexcept { return masterDataSetUpdate_; }
  void SetMasterDataSetUpdate(TDataSet* dataSet);
  // ";" field names; empty falls back to the list's key fields, then "ID".
  const std::string& UniqueKeyFields() const noexcept { return uniqueKeyFields_; }
  void SetUniqueKeyFields(const std::string& names) { uniqueKeyFields_ = names; }
  const std::string& GroupByColumns() const noexcept { return groupByColumns_; }
  void SetGroupByColumns(const std::string& names) { groupByColumns_ = names; }
  TNotifyEvent AfterBatchUpdate;
  TParams* Parameters() const noexcept { return Params(); }
  void SetParameters(TParams* value) { SetParams(value); }
  bool UpdatesPrepared() const noexcept { return updatesPrepared_; }

  // Takes the list's statements into the update object once per binding.
  void PrepareUpdates();
  // The unique key fields in force (the fallbacks of UniqueKeyFields).
  std::string KeyFieldNames() const;
  // The values of the key fields: one value, or an array for several.
  Variant CurrentKeyValue();

  bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
  void DataEvent(TDataEvent event, std::intptr_t info) override;

  // IrDataSet (through IPrimaryKeyControl and IBatchUpdateControl)
  TDataSet* GetDataSet() override { return this; }
  void RefreshRows() override;
  void ReloadData() override { RefreshRows(); }
  void RestoreHiddenFields() override;
  void ClearLookupCaches() override {}
  // IBatchUpdateControl
  bool GetBatchMode() override { return batchMode_; }
  void SetBatchMode(bool value) override;
  void SetAfterBatchUpdate(const TNotifyEvent& handler) override { AfterBatchUpdate = handler; }
  bool UpdatesPending() override { return false; }
  // IPrimaryKeyControl
  std::string GetUniqueKeyFields() override { return KeyFieldNames(); }
  Variant GetKeyValue() override { return CurrentKeyValue(); }
  void ReopenKeepingPosition() override { RefreshRows(); }
  void ReopenWithoutMaster() override;
  void Reserved() override {}
  // ISortedDataSet
  std::string GetSortFields() override { return IndexFieldNames(); }
  void SetSortFields(const std::string& names) override { SetIndexFieldNames(names); }
  // ILookupDataSet
  void LookupParams(const std::string& keyFields, const Variant& keyValues, const Variant& extra) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
  void DoBeforeOpen() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void InternalPost() override;
  void InternalDelete() override;
  void DoOnNewRecord() override;
  void DoOnCalcFields() override;
  void CreateFields() override;
  bool GetCanModify() const override;
  // A list with unique key fields comes back to the record of the same key
  // (the first record when it is gone), not to the same position.
  void InternalRefresh() override;

private:
  void StartSave();
  void FinishSave();
  // Ends the save a refused statement left open, as a save that wrote
  // nothing: the transaction is back where it was before the save began.
  void EndRefusedSave() noexcept;
  // The saved row read back as the server keeps it (see the source).
  void ReadSavedRowBack();
  // Reads the rows again and finds the kept key; with `fallback` a key of
  // several fields is tried once more without its last field.
  void ReopenAt(const Variant& key, bool fallback);

  TDataSet* masterDataSetUpdate_ = nullptr;  // not owned
  std::string uniqueKeyFields_;
  std::string groupByColumns_;
  TZUpdateSQL* updateSQL_ = nullptr;  // owned through the component tree
  Variant keyValue_;
  bool updatesPrepared_ = false;
  bool readingKey_ = false;
  bool batchMode_ = false;
};

template <class Work>
void RunLogged(const std::string& name, const std::string& step, const std::string& sql, Work&& work) {
  LogStatementStart(name, step, sql);
  const double start = StatementClock();
  work();
  LogStatementEnd(name, step, sql, StatementClock() - start);
}

}  // namespace qel
