// Query data sets: TZAbstractRODataset reads the rows of an SQL statement
// from its connection, TZAbstractDataset adds writing them back through an
// update object (TZUpdateSQL) at once or as cached updates; TZQuery and
// TZReadOnlyQuery are the components form text and scripts create.
//
// Rows. Open runs the statement and reads rows only as the cursor needs them
// (moving past the last row read, Last, RecordCount, Locate), so a grid on a
// million-row result shows its first rows at once. The rows read are kept in
// memory as compact records. A sorted data set (IndexFieldNames) reads them
// all at open. While a query still has rows to read it holds its
// connection's link; when another statement needs the link, the query first
// takes the rest of its rows into memory (a failure while doing so is raised
// where those rows would have been read).
//
// Forward-only reading. With ForwardOnly set before Open, a query on
// PostgreSQL streams its statement's rows as the server makes them and
// keeps only the latest batch of them: a million-row result costs the
// memory of one batch. The rows come in the binary form where the driver
// reads every column of the statement so (see the driver); the values read
// are the same. The rows read are also spooled to a temporary file: First
// after rows were passed reads them back from there (the same snapshot,
// without asking the server again), and past them reading goes on from the
// server where it stands; should the file fail, or after StopSpoolingRows,
// First runs the statement again. RecordCount takes the rows not yet read
// into the spool and counts them; closing or refreshing before the last row
// stops the server's statement and drops the file. Bookmarks are not
// offered, and a sorted query or another protocol reads as usual.
//
// While the rows stream, the link is busy with them. Any other statement on
// the connection (another reading, a commit, a rollback) first takes the
// rows not yet read into the spool (into memory they do not go), and
// reading goes on from there; other statements commit by themselves as
// before. A failure while those rows are taken is raised where they would
// have been read.
//
// Parameters. SQL with ParamCheck on (the default) makes a parameter of each
// ":NAME" mark, keeping the values of parameters that keep their name; the
// values travel apart from the text (see the drivers). With ParamCheck off
// the text goes to the server as it is, marks and all.
//
// Master and detail. DataSource and MasterSource are the same link. When the
// master moves, parameters named like master fields take their values; with
// MasterFields (";" list) the master's fields are matched to the detail's
// LinkedFields (or, without them, to the same names): a detail parameter of
// that name takes the value, otherwise the detail shows only its rows whose
// field holds it. The detail reads its rows again when a parameter changed.
//
// Writing. With an UpdateObject, Post and Delete run its statement for the
// change (":OLD_<field>" takes the old value); a failure raises and leaves
// the record in edit or insert state. With CachedUpdates the changes are
// kept as pending until ApplyUpdates runs them; CancelUpdates undoes them in
// memory; closing forgets them, re-reading for a master keeps them. Without
// an update object a query's changes stay in its memory, and ApplyUpdates
// of pending changes fails instead of dropping them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/memdataset.h"
#include "platform/zdb/zdbtypes.h"

namespace qel {

class TDataSource;
class TMasterDataLink;
class TStrings;
class TZConnection;
class TZUpdateSQL;

namespace zdb {
class TZRowReader;
class TZRowSpool;
struct TZBinding;
}  // namespace zdb

class TZAbstractRODataset : public TCustomMemDataSet {
  QEL_CLASS(TZAbstractRODataset, TCustomMemDataSet)

public:
  explicit TZAbstractRODataset(TComponent* owner);
  ~TZAbstractRODataset() override;
  void BeforeDestruction() override;

  // ---- Published
  TZConnection* Connection() const noexcept { return connection_; }
  void SetConnection(TZConnection* connection);
  TStrings* SQL() const noexcept;
  void SetSQL(TStrings* value);
  TParams* Params() const noexcept { return params_.get(); }
  void SetParams(TParams* value);
  bool ParamCheck() const noexcept { return paramCheck_; }
  void SetParamCheck(bool value) noexcept { paramCheck_ = value; }
  TDataSource* MasterSource() const noexcept;
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const noexcept { return masterFields_; }
  void SetMasterFields(const std::string& value);
  const std::string& LinkedFields() const noexcept { return linkedFields_; }
  void SetLinkedFields(const std::string& value);
  // Sort order in memory: field names parted by ";" (or ","), each with an
  // optional " ASC" or " DESC".
  const std::string& IndexFieldNames() const noexcept { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& value);
  // Seconds the statements may run; 0 takes the connection's.
  int QueryTimeout() const noexcept { return queryTimeout_; }
  void SetQueryTimeout(int seconds) noexcept { queryTimeout_ = seconds < 0 ? 0 : seconds; }
  bool ReadOnly() const noexcept { return readOnly_; }
  virtual void SetReadOnly(bool value);
  // Set only while closed.
  bool ForwardOnly() const noexcept { return forwardOnly_; }
  void SetForwardOnly(bool value);
  // The most rows held at a time in forward-only reading. The batches
  // start small, so that the first rows are in hand at once, and double up
  // to this while a batch's records stay within 128 KB.
  int FetchBatch() const noexcept { return fetchBatch_; }
  void SetFetchBatch(int rows) noexcept { fetchBatch_ = rows < 1 ? 1 : rows; }
  static constexpr int DefaultFetchBatch = 50000;
  // A reader that will not come back to its start spares the spooling of
  // the rows it passes, for as long as the query stays open: First after
  // rows were passed then runs the statement again.
  void StopSpoolingRows() noexcept;
  // Whether the forward-only reading asked its rows in the server's binary
  // form (a look at how it reads; the values are the same either way).
  bool ReadsBinaryRows() const noexcept { return binaryRows_; }

  // ---- Statements
  TParam* ParamByName(const std::string& name) const;
  // Checks the connection; the statement itself is sent at Open or ExecSQL.
  void Prepare();
  void Unprepare() noexcept { prepared_ = false; }
  bool Prepared() const noexcept { return prepared_; }
  // Runs the statement without opening the data set (rows it gives are
  // passed over).
  void ExecSQL();
  // Rows the last ExecSQL changed; -1 when the server does not say.
  int RowsAffected() const noexcept { return rowsAffected_; }

  // ---- TDataSet
  TParams* GetParams() const override { return params_.get(); }
  void MasterChanged() override;
  void MasterDisabled() override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  void InternalRefresh() override;
  void InternalFirst() override;
  int FetchRows(int count) override;
  int GetRecordCount() const override;
  bool GetRecordCountKnown() const override;
  int GetRecNo() const override;
  bool BookmarkValid(const TBookmark& bookmark) const override;
  bool GetCanModify() const override { return !readOnly_; }
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // The SQL text as it is sent.
  std::string StatementText() const;
  // The parameters the statement is sent with (nil with ParamCheck off).
  const TParams* StatementParams() const { return paramCheck_ ? params_.get() : nullptr; }
  // The connection, connected; raises without one.
  TZConnection& CheckConnection() const;
  // A field's value in a record laid out by this data set (null for null).
  Variant RecordValue(std::string_view record, const TField* field) const;
  // Reads the rows again with the statement as it is now, keeping what a
  // descendant keeps across re-reads (its pending updates).
  void ReRead();
  // Reads the current record again through `sql` with `params` (a statement
  // that gives this data set's columns and, meant so, that one row): the
  // row's values replace the record's. False, the record as it was, when the
  // statement gives no row, lacks a column of the data set, or gives first a
  // row whose `key` differs from the record's (a statement that did not
  // narrow its rows).
  bool ReReadCurrentRecord(const std::string& sql, const TParams* params, const TField* key);
  // Called when a re-read closes the data set: whether the pending changes
  // of a descendant are kept.
  bool KeepingPending() const noexcept { return keepPending_; }
  // Counts the readings of the rows: a record's identity holds within one.
  std::uint32_t RowsEpoch() const noexcept { return rowsEpoch_; }

private:
  class FetchOwner;
  friend class FetchOwner;
  class StreamOwner;
  friend class StreamOwner;
  class SQLStrings;
  friend class SQLStrings;

  void SQLChanged();
  // Rebuilds the parameter list from the text; with keepSameList a list of
  // the same names is left as it is.
  void ReadParameters(bool keepSameList);
  void BindColumns();
  void FetchRemaining() noexcept;
  void SortRecords();
  // The master's values into the parameters named in MasterFields; true
  // when a parameter differs from what the rows were read with.
  bool ApplyMasterParams();
  // Before the statement runs: the master's values into the parameters.
  void TakeMasterValues();
  std::vector<std::string> LinkedNames() const;
  // The detail's rows shown for the master's values of MasterFields that
  // have no parameter.
  void BuildRange();
  std::vector<Variant> CurrentParamValues() const;
  // Forward-only reading of the statement's stream.
  bool ReadsAsStream() const;
  void OpenStream(TZConnection& connection);
  // Ends the forward-only reading, its stream and its spool.
  void CloseStream() noexcept;
  // Lets the stream go (the server stopped when rows remain); the data set
  // still reads forward only, from its spool.
  void ReleaseStream() noexcept;
  // The server gave its last row.
  void ServerRowsEnded() noexcept;
  // The link waits for the stream's next row further up: reading from the
  // server now is refused.
  bool StreamWaiting() const noexcept;
  // The next batch from the stream taken; a failure ends the reading.
  int TakeNextServerBatch();
  // The rows the next batch takes; the one after it takes more.
  int AskBatchRows() noexcept;
  // The batches of a stream start small again.
  void StartBatches() noexcept;
  // The rows the batch after one of `asked` rows takes.
  int NextBatchRows(int asked) const noexcept;
  // At most `rows`, and no more than keep a batch's records within its
  // bound of bytes, judged by the last batch taken.
  int RowsWithinBatchBytes(std::int64_t rows) const noexcept;
  // The link is wanted by another statement, or the rows are counted: the
  // rows not yet read go to the spool, reading goes on from there, and the
  // stream goes.
  void TakeRestOfStream() noexcept;
  // The spool the rest of the stream goes to, placed so that the next row
  // read from it is the first row not yet read; nil when there is none.
  zdb::TZRowSpool* RestSpool();
  // The rest of the stream appended to the spool.
  void SpoolRest(zdb::TZRowReader& reader, zdb::TZRowSpool& spool);
  // Raises the failure kept from taking the rows in for another statement.
  void RaiseDeferredError();
  // At most `most` rows of the stream, replacing those held; answers how
  // many came.
  int TakeBatch(zdb::TZRowReader& reader, int most);
  // The next batch of the rows spooled, replacing those held.
  int ReplayBatch();
  // Whether First can read the rows passed back from the spool.
  bool CanReplay() const;
  void StartReplay();
  void RewindStream();
  // Puts the stream after its first `rows` rows; to go back, the statement
  // runs again.
  void MoveStreamTo(std::int64_t rows);
  // A new stream of the statement, at its start.
  void ReopenStream();

  TZConnection* connection_ = nullptr;
  std::unique_ptr<TStrings> sql_;
  std::unique_ptr<TParams> params_;
  bool paramCheck_ = true;
  bool readOnly_ = false;
  bool prepared_ = false;
  bool keepPending_ = false;
  int rowsAffected_ = -1;
  int queryTimeout_ = 0;
  std::uint32_t rowsEpoch_ = 0;
  bool forwardOnly_ = false;
  int fetchBatch_ = DefaultFetchBatch;
  int batchRows_ = DefaultFetchBatch;  // the rows the next batch takes (growing to fetchBatch_)
  int lastBatchRows_ = 0;              // the rows of the last batch from the server
  std::int64_t lastBatchBytes_ = 0;    // ... and the bytes of their records
  bool forwardReading_ = false;      // reads forward only, from its stream or its spool
  bool streamOpen_ = false;          // the server's rows still come (reader_ streams them)
  bool binaryRows_ = false;          // ... in binary form
  std::int64_t rowsRead_ = 0;        // rows taken into the data set since the start
  std::int64_t serverRead_ = 0;      // rows taken from the server
  std::unique_ptr<zdb::TZRowSpool> spool_;  // every row taken from the server, in order
  std::int64_t spoolFrom_ = 0;       // the rows taken before its first one
  bool replaying_ = false;           // the rows come from the spool
  bool spoolStopped_ = false;        // no spool wanted while the reading lasts
  mutable std::int64_t rowCount_ = -1;  // the rows of the reading, once known
  std::string indexFieldNames_;
  std::string masterFields_;
  std::string linkedFields_;
  std::unique_ptr<TMasterDataLink> masterLink_;
  std::vector<Variant> readWith_;  // the parameter values the rows were read with
  std::unique_ptr<FetchOwner> fetchOwner_;
  std::unique_ptr<StreamOwner> streamOwner_;
  std::unique_ptr<zdb::TZRowReader> reader_;
  std::vector<zdb::TZBinding> bindings_;
  std::string rowBuffer_;
  std::unique_ptr<Exception> deferredError_;  // met while the rows were taken for another statement
};

class TZAbstractDataset : public TZAbstractRODataset {
  QEL_CLASS(TZAbstractDataset, TZAbstractRODataset)

public:
  explicit TZAbstractDataset(TComponent* owner);
  ~TZAbstractDataset() override;

  TZUpdateSQL* UpdateObject() const noexcept { return updateObject_; }
  void SetUpdateObject(TZUpdateSQL* value);
  bool CachedUpdates() const noexcept { return cachedUpdates_; }
  // Switching cached updates off applies what is pending first.
  void SetCachedUpdates(bool value);

  bool UpdatesPending() const noexcept { return !pending_.empty(); }
  // Posts a pending edit, then runs the pending changes' statements in
  // order. Outside a transaction they run in one of their own: on failure
  // none stays done and all stay pending. Inside the caller's transaction
  // the changes applied before a failure stay applied there (and leave the
  // pending list); the failed one and the rest stay pending.
  void ApplyUpdates();
  // Forgets what ApplyUpdates has applied (it already does; kept for
  // callers that call both).
  void CommitUpdates() {}
  // Undoes the pending changes in memory.
  void CancelUpdates();

  void Notification(TComponent* component, TOperation operation) override;

protected:
  void InternalPost() override;
  void InternalDelete() override;
  void InternalClose() override;

private:
  struct Pending {
    TUpdateKind Kind;
    std::uint32_t Id;        // the record in the store (while Epoch is current)
    std::uint32_t Epoch;     // the reading of the rows it was made on
    int Position;            // where a deleted record stood
    std::string OldRecord;   // before the change (modify, delete)
    std::string NewRecord;   // after it (insert, modify)
  };
  void Remember(TUpdateKind kind, std::uint32_t id, const std::string* oldRecord,
                const std::string& newRecord);
  // Runs the update object's statement of one change.
  void Apply(const Pending& change);

  TZUpdateSQL* updateObject_ = nullptr;
  bool cachedUpdates_ = false;
  std::vector<Pending> pending_;
};

class TZQuery : public TZAbstractDataset {
  QEL_CLASS(TZQuery, TZAbstractDataset)

public:
  explicit TZQuery(TComponent* owner);
};

class TZReadOnlyQuery : public TZAbstractRODataset {
  QEL_CLASS(TZReadOnlyQuery, TZAbstractRODataset)

public:
  explicit TZReadOnlyQuery(TComponent* owner);
  // Always read only.
  void SetReadOnly(bool) override {}
};

}  // namespace qel
