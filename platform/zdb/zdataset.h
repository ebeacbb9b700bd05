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
// PostgreSQL reads its statement through a server cursor (DECLARE ... NO
// SCROLL CURSOR, FETCH FORWARD at most FetchBatch rows at a time) and keeps
// only the latest batch: a million-row result costs the memory of one
// batch, and the link is free between batches. The next batches (two; for
// a forward-only reading about a megabyte of records once the rows' width
// is known: four of about 256 kilobytes each, or two of very wide rows) are
// asked for as soon as one comes, before its rows are taken, so the server
// makes them meanwhile; a
// batch is fetched by several small FETCH statements sent in one round
// trip, since the server holds each statement's rows in memory before
// sending them. The rows read are also spooled to a temporary file:
// First after rows were passed reads them back from there (the same
// snapshot, without asking the server again), and past them reading goes on
// from the cursor where it stands; should the file fail, or after
// StopSpoolingRows, First runs the statement again.
// When the driver reads the binary form of every column the statement
// gives (it describes the statement first, in the round trip that begins
// the reading), the cursor is declared BINARY: the server then spares the
// text output of numbers and dates, and the values read are the same.
// RecordCount takes the rows not yet read into the spool and counts them;
// closing or refreshing closes the cursor and drops the file. Bookmarks are
// not offered, and a sorted query or another protocol reads as usual.
//
// The cursor is declared inside a reading transaction of the connection
// (the transaction that stands, or one begun for it) and is neither
// scrollable nor held past it, so the server makes each row only when it is
// fetched and never writes the result out. Other forward-only queries on
// the connection read in the same transaction. Any other statement commits
// the reading transaction first and commits by itself as before; since the
// cursor ends with it, the rows not yet read are first taken into the spool
// (into memory they do not go), and reading goes on from there. The same
// happens when the caller's own transaction, in which a cursor was
// declared, commits or rolls back. A failure while those rows are taken is
// raised where they would have been read. The reading transaction ends
// when the last cursor in it closes; a cursor closes when its rows end.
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
#include <deque>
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
  // The most rows fetched at a time in forward-only reading. The batches
  // start small, so that the first rows come at once, and double up to
  // this while a batch's records stay within 4 MB. Each batch costs a round
  // trip and a hand-over between the server and the client, which on a
  // busy machine takes milliseconds: at 5000 rows a million narrow rows
  // took 1.4-2 times as long as one streamed result, at 50000 1.0-1.3
  // times (bench/fetch).
  int FetchBatch() const noexcept { return fetchBatch_; }
  void SetFetchBatch(int rows) noexcept { fetchBatch_ = rows < 1 ? 1 : rows; }
  static constexpr int DefaultFetchBatch = 50000;
  // A reader that will not come back to its start spares the spooling of
  // the rows it passes, for as long as the query stays open: First after
  // rows were passed then rewinds the server cursor.
  void StopSpoolingRows() noexcept;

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
  class AheadOwner;
  friend class AheadOwner;
  class RestOwner;
  friend class RestOwner;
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
  // Forward-only reading through a server cursor.
  bool ReadsThroughCursor() const;
  void DeclareCursor(TZConnection& connection);
  void CloseCursor() noexcept;
  // Closes the server's cursor and ends its reading; the data set still
  // reads forward only, from its spool.
  void ReleaseServerCursor(const std::string& name) noexcept;
  // The server gave its last row.
  void ServerRowsEnded() noexcept;
  // A batch from the server, asked for `asked` rows: the next ones asked
  // for ahead, then its rows taken; answers how many came.
  int TakeServerBatch(zdb::TZRowReader& batch, int asked);
  // The rows the next batch asks for; the one after it asks for more.
  int AskBatchRows() noexcept;
  // The next batch (the one fetched ahead, or one fetched now) taken; a
  // failure ends the reading.
  int TakeNextServerBatch();
  void SendAhead();
  // How many batches are asked for ahead, judged by the last batch taken.
  std::size_t BatchesAhead() const noexcept;
  // The first batch fetched ahead that is still on its way received (kept,
  // or its failure kept) / every one of them received / all let go.
  void ReceiveOneAhead() noexcept;
  void ReceiveAhead() noexcept;
  void DropAhead() noexcept;
  // The next batch fetched ahead, received; its failure raised.
  std::unique_ptr<zdb::TZRowReader> NextAhead(int& asked);
  // The next batch: the one fetched ahead, else one fetched now; `asked`
  // the rows it asked for.
  std::unique_ptr<zdb::TZRowReader> NextServerBatch(int& asked);
  std::string FetchStatement(int rows) const;
  // The batches of a cursor start small again.
  void StartBatches() noexcept;
  // The rows the FETCH after one of `asked` rows asks for.
  int NextBatchRows(int asked) const noexcept;
  // At most `rows`, and no more than keep a batch's records within its
  // bound of bytes, judged by the last batch taken.
  int RowsWithinBatchBytes(std::int64_t rows) const noexcept;
  // The most rows one FETCH statement of a batch asks for.
  int StatementRows() const noexcept;
  // The cursor's transaction ends, or the rows are counted: the rows not
  // yet read go to the spool, reading goes on from there, and the cursor
  // closes. With askAhead the next batches are asked for while one is
  // taken; without, the link is wanted by another statement meanwhile.
  void TakeRestOfCursor(bool askAhead = false) noexcept;
  // The spool the rest of the cursor goes to, placed so that the next row
  // read from it is the first row not yet read; nil when there is none.
  zdb::TZRowSpool* RestSpool();
  // The rows of a FETCH appended to the spool; answers how many came.
  int SpoolBatch(zdb::TZRowReader& reader, zdb::TZRowSpool& spool);
  // Raises the failure kept from taking the rows in for another statement.
  void RaiseDeferredError();
  // The rows of a FETCH, replacing those held; answers how many came.
  int TakeBatch(zdb::TZRowReader& reader);
  // The next batch of the rows spooled, replacing those held.
  int ReplayBatch();
  // Whether First can read the rows passed back from the spool.
  bool CanReplay() const;
  void StartReplay();
  void RewindCursor();
  // Puts the server's cursor after its first `rows` rows; to go back, the
  // statement runs again.
  void MoveCursorTo(std::int64_t rows);
  // A new cursor over the statement, at its start.
  void ReopenCursor();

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
  int batchRows_ = DefaultFetchBatch;  // the rows the next FETCH asks for (growing to fetchBatch_)
  int lastBatchRows_ = 0;              // the rows of the last batch from the server
  std::int64_t lastBatchBytes_ = 0;    // ... and the bytes of their records
  std::string cursorName_;           // the server cursor of forward-only reading; empty without one
  bool cursorOpen_ = false;          // it still stands on the server (it goes when its rows end)
  std::int64_t cursorRead_ = 0;      // rows taken into the data set since its start
  std::int64_t serverRead_ = 0;      // rows fetched from the server; where the cursor stands
  std::unique_ptr<zdb::TZRowSpool> spool_;  // every row fetched, in order
  std::int64_t spoolFrom_ = 0;       // the rows fetched before its first one
  bool replaying_ = false;           // the rows come from the spool
  bool spoolStopped_ = false;        // no spool wanted while the cursor lasts
  mutable std::int64_t cursorCount_ = -1;  // its rows, once asked
  std::string indexFieldNames_;
  std::string masterFields_;
  std::string linkedFields_;
  std::unique_ptr<TMasterDataLink> masterLink_;
  std::vector<Variant> readWith_;  // the parameter values the rows were read with
  std::unique_ptr<FetchOwner> fetchOwner_;
  std::unique_ptr<AheadOwner> aheadOwner_;
  std::unique_ptr<RestOwner> restOwner_;
  // A batch asked for ahead: on its way, or come and not yet taken, or failed.
  struct AheadBatch {
    int asked = 0;
    std::unique_ptr<zdb::TZRowReader> rows;
    std::unique_ptr<Exception> error;
  };
  std::deque<AheadBatch> ahead_;  // in the order asked
  int aheadInFlight_ = 0;         // the last ones of them, not yet received
  bool cursorBinary_ = false;     // the cursor gives its values in binary form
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
