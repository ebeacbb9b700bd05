#include "platform/zdb/zdataset.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdriver.h"
#include "platform/zdb/zrowspool.h"
#include "platform/zdb/zupdatesql.h"

namespace qel {

QEL_RTTI(TZAbstractRODataset) {
  c.Property("Connection", &TZAbstractRODataset::Connection, &TZAbstractRODataset::SetConnection);
  c.Property("SQL", &TZAbstractRODataset::SQL, &TZAbstractRODataset::SetSQL);
  c.Property("ParamCheck", &TZAbstractRODataset::ParamCheck, &TZAbstractRODataset::SetParamCheck)
      .Default(true);
  c.Property("Params", &TZAbstractRODataset::Params, &TZAbstractRODataset::SetParams);
  c.Property("DataSource", &TZAbstractRODataset::MasterSource, &TZAbstractRODataset::SetMasterSource);
  c.Property("MasterSource", &TZAbstractRODataset::MasterSource,
             &TZAbstractRODataset::SetMasterSource)
      .Stored(false);
  c.Property("MasterFields", &TZAbstractRODataset::MasterFields,
             &TZAbstractRODataset::SetMasterFields);
  c.Property("LinkedFields", &TZAbstractRODataset::LinkedFields,
             &TZAbstractRODataset::SetLinkedFields);
  c.Property("IndexFieldNames", &TZAbstractRODataset::IndexFieldNames,
             &TZAbstractRODataset::SetIndexFieldNames);
  c.Property("QueryTimeout", &TZAbstractRODataset::QueryTimeout,
             &TZAbstractRODataset::SetQueryTimeout)
      .Default(0);
}

QEL_RTTI(TZAbstractDataset) {
  c.Property("ReadOnly", &TZAbstractDataset::ReadOnly, &TZAbstractDataset::SetReadOnly).Default(false);
  c.Property("UpdateObject", &TZAbstractDataset::UpdateObject, &TZAbstractDataset::SetUpdateObject);
  c.Property("CachedUpdates", &TZAbstractDataset::CachedUpdates,
             &TZAbstractDataset::SetCachedUpdates)
      .Default(false);
}

QEL_RTTI(TZQuery) {}
QEL_RTTI(TZReadOnlyQuery) {}

namespace {

[[maybe_unused]] const bool queriesRegistered = [] {
  RegisterClasses({TZQuery::StaticClass(), TZReadOnlyQuery::StaticClass()});
  return true;
}();

// Whether the connection's server reads a backslash in an ordinary literal
// as an escape now, as it last reported (standard_conforming_strings off).
bool ReadsPlainBackslashes(const TZConnection* connection) {
  return connection && connection->ServerParameter("standard_conforming_strings") == "off";
}

// Where a field's value goes in a record, by how the field holds it.
zdb::TZTarget TargetOf(const TField* field) {
  using zdb::TZTarget;
  switch (field->SlotKind()) {
    case TSlotKind::Boolean: return TZTarget::Boolean;
    case TSlotKind::Int16: return TZTarget::Int16;
    case TSlotKind::Word: return TZTarget::Word;
    case TSlotKind::Int32: return TZTarget::Int32;
    case TSlotKind::Int64: return TZTarget::Int64;
    case TSlotKind::Double:
      return dynamic_cast<const TDateTimeField*>(field) ? TZTarget::Date : TZTarget::Float;
    case TSlotKind::Currency: return TZTarget::Currency;
    case TSlotKind::Bytes:
      if (dynamic_cast<const TWideStringField*>(field) || dynamic_cast<const TWideMemoField*>(field))
        return TZTarget::WideText;
      if (dynamic_cast<const TFMTBCDField*>(field)) return TZTarget::Decimal;
      if (dynamic_cast<const TStringField*>(field) || dynamic_cast<const TMemoField*>(field))
        return TZTarget::Text;
      return TZTarget::Binary;
  }
  return TZTarget::Text;
}

bool SameValue(const Variant& a, const Variant& b) {
  const bool emptyA = a.IsNull() || a.IsEmpty();
  const bool emptyB = b.IsNull() || b.IsEmpty();
  if (emptyA || emptyB) return emptyA == emptyB;
  if (a.BaseType() != b.BaseType()) return false;
  try {
    return VarEquals(a, b);
  } catch (const Exception&) {
    return false;
  }
}

// The names of a ";" list, trimmed, empty ones left out.
std::vector<std::string> SplitNames(const std::string& names, const char* separators = ";") {
  std::vector<std::string> list;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find_first_of(separators, start);
    if (end == std::string::npos) end = names.size();
    std::string name = Trim(names.substr(start, end - start));
    if (!name.empty()) list.push_back(std::move(name));
    start = end + 1;
  }
  return list;
}

template <class T>
int Compare(T a, T b) {
  return (a > b) - (a < b);
}

}  // namespace

// ---- Helpers of the read-only data set -----------------------------------------------------

// The SQL list tells its data set of every change.
class TZAbstractRODataset::SQLStrings final : public TStringList {
public:
  explicit SQLStrings(TZAbstractRODataset* owner) : owner_(owner) {}

protected:
  void Changed() override {
    TStringList::Changed();
    if (UpdateCount() == 0) owner_->SQLChanged();
  }

private:
  TZAbstractRODataset* owner_;
};

class TZAbstractRODataset::FetchOwner final : public zdb::IZFetchOwner {
public:
  explicit FetchOwner(TZAbstractRODataset* dataSet) : dataSet_(dataSet) {}
  void FetchRemaining() noexcept override { dataSet_->FetchRemaining(); }

private:
  TZAbstractRODataset* dataSet_;
};

// Told when the link is wanted while a batch fetched ahead is on its way.
class TZAbstractRODataset::AheadOwner final : public zdb::IZFetchOwner {
public:
  explicit AheadOwner(TZAbstractRODataset* dataSet) : dataSet_(dataSet) {}
  void FetchRemaining() noexcept override { dataSet_->ReceiveAhead(); }

private:
  TZAbstractRODataset* dataSet_;
};

// Told when the transaction its cursor lives in is about to end.
class TZAbstractRODataset::RestOwner final : public zdb::IZFetchOwner {
public:
  explicit RestOwner(TZAbstractRODataset* dataSet) : dataSet_(dataSet) {}
  void FetchRemaining() noexcept override { dataSet_->TakeRestOfCursor(); }

private:
  TZAbstractRODataset* dataSet_;
};

// ---- TZAbstractRODataset --------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TComponent* owner)
    : TCustomMemDataSet(owner),
      sql_(std::make_unique<SQLStrings>(this)),
      params_(std::make_unique<TParams>(this)),
      fetchOwner_(std::make_unique<FetchOwner>(this)),
      aheadOwner_(std::make_unique<AheadOwner>(this)),
      restOwner_(std::make_unique<RestOwner>(this)) {}

TZAbstractRODataset::~TZAbstractRODataset() {
  // The rows still coming are read to their end while everything is whole.
  try {
    if (Active()) Close();
  } catch (...) {
  }
  reader_.reset();
  // Whatever way the data set goes, the connection keeps no reader of it.
  CloseCursor();
  masterLink_.reset();
  if (connection_) connection_->UnregisterDataSet(this);
}

void TZAbstractRODataset::BeforeDestruction() {
  TCustomMemDataSet::BeforeDestruction();
  if (connection_) connection_->UnregisterDataSet(this);
}

namespace {

bool SameNames(const TParams& a, const TParams& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (!AnsiSameText(a.Items(i)->Name(), b.Items(i)->Name())) return false;
  return true;
}

}  // namespace

void TZAbstractRODataset::SetConnection(TZConnection* connection) {
  if (connection == connection_) return;
  if (Active()) Close();
  if (connection_) {
    connection_->UnregisterDataSet(this);
    RemoveFreeNotification(connection_);
  }
  connection_ = connection;
  if (connection_) {
    connection_->RegisterDataSet(this);
    FreeNotification(connection_);
  }
  prepared_ = false;
  // The protocol decides how the text's quotes are read; a list that reads
  // the same stays as it is, with the parameters callers hold.
  if (paramCheck_) ReadParameters(true);
}

void TZAbstractRODataset::Notification(TComponent* component, TOperation operation) {
  TCustomMemDataSet::Notification(component, operation);
  if (operation == opRemove && component == connection_) {
    try {
      if (Active()) Close();
    } catch (...) {
    }
    connection_ = nullptr;
  }
}

TStrings* TZAbstractRODataset::SQL() const noexcept { return sql_.get(); }

void TZAbstractRODataset::SetSQL(TStrings* value) {
  if (value && value != sql_.get()) sql_->Assign(value);
}

void TZAbstractRODataset::SetParams(TParams* value) {
  if (value && value != params_.get()) params_->Assign(value);
}

void TZAbstractRODataset::SQLChanged() {
  if (Active()) Close();
  prepared_ = false;
  if (paramCheck_) ReadParameters(false);
}

void TZAbstractRODataset::ReadParameters(bool keepSameList) {
  // A new list of the text's parameters; those that keep their name keep
  // their value and type.
  auto fresh = std::make_unique<TParams>(this);
  const std::string protocol = connection_ ? connection_->Protocol() : std::string();
  for (const TSqlParameterMark& mark :
       zdb::FindProtocolParameters(protocol, StatementText(), ReadsPlainBackslashes(connection_)))
    if (!fresh->FindParam(mark.name)) fresh->CreateParam(ftUnknown, mark.name, ptInput);
  if (keepSameList && SameNames(*fresh, *params_)) return;
  fresh->AssignValues(params_.get());
  params_ = std::move(fresh);
}

std::string TZAbstractRODataset::StatementText() const { return sql_->Text(); }

TParam* TZAbstractRODataset::ParamByName(const std::string& name) const {
  return params_->ParamByName(name);
}

TZConnection& TZAbstractRODataset::CheckConnection() const {
  if (!connection_) DatabaseError("Database connection component is not assigned", this);
  if (!connection_->Connected()) connection_->Connect();
  return *connection_;
}

void TZAbstractRODataset::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  if (Active()) CheckBrowseMode();
  readOnly_ = value;
  if (Active()) DataEvent(dePropertyChange, 0);
}

void TZAbstractRODataset::Prepare() {
  CheckConnection();
  prepared_ = true;
}

void TZAbstractRODataset::ExecSQL() {
  TZConnection& connection = CheckConnection();
  TakeMasterValues();
  rowsAffected_ = static_cast<int>(connection.Execute(StatementText(), StatementParams(), queryTimeout_));
}

std::vector<Variant> TZAbstractRODataset::CurrentParamValues() const {
  std::vector<Variant> values;
  for (int i = 0; i < params_->Count(); ++i) values.push_back(params_->Items(i)->Value());
  return values;
}

// ---- Opening and reading ------------------------------------------------------------------

void TZAbstractRODataset::InternalOpen() {
  TZConnection& connection = CheckConnection();
  TakeMasterValues();
  deferredError_.reset();
  const bool throughCursor = ReadsThroughCursor();
  if (throughCursor) DeclareCursor(connection);
  try {
    // A first batch that fails ends the reading it began, as any later one.
    const int firstRows = throughCursor ? AskBatchRows() : 0;
    reader_ = throughCursor ? connection.FetchInReading(FetchStatement(firstRows), queryTimeout_)
                            : connection.OpenQuery(StatementText(), StatementParams(), queryTimeout_);
    readWith_ = CurrentParamValues();
    FieldDefs()->SetUpdated(false);
    TCustomMemDataSet::InternalOpen();
    ClearRecords();
    BindColumns();
    if (throughCursor) {
      // The first batch is read whole at once: the link stays free.
      SetAllRowsFetched(false);
      ++rowsEpoch_;
      std::unique_ptr<zdb::TZRowReader> first = std::move(reader_);
      TakeServerBatch(*first, firstRows);
      BuildRange();
      return;
    }
    reader_->SetOwner(fetchOwner_.get());
    SetAllRowsFetched(false);
    ++rowsEpoch_;
    BuildRange();
    if (!Trim(indexFieldNames_).empty()) SortRecords();
  } catch (...) {
    reader_.reset();
    CloseCursor();
    throw;
  }
}

void TZAbstractRODataset::InternalClose() {
  reader_.reset();
  CloseCursor();
  deferredError_.reset();
  ClearRange();
  bindings_.clear();
  TCustomMemDataSet::InternalClose();
  ClearRecords();
}

void TZAbstractRODataset::InternalInitFieldDefs() {
  std::vector<zdb::TZColumnInfo> described;
  if (!reader_) described = CheckConnection().Describe(StatementText(), StatementParams());
  const std::vector<zdb::TZColumnInfo>& columns = reader_ ? reader_->Columns() : described;
  FieldDefs()->Clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const zdb::TZColumnInfo& column = columns[i];
    // Every column gets a field: unnamed ones by their number, a repeated
    // name with a suffix.
    const std::string base = column.Name.empty() ? "COLUMN" + std::to_string(i + 1) : column.Name;
    std::string name = base;
    for (int n = 1; FieldDefs()->IndexOf(name) >= 0; ++n) name = base + "_" + std::to_string(n);
    int size = column.Size;
    if (column.Type == ftFMTBcd) size = std::clamp(size, 0, 64);
    TFieldDef* def = FieldDefs()->Add(name, column.Type, size, false);
    def->SetPrecision(column.Precision);
  }
  FieldDefs()->SetUpdated(true);
}

void TZAbstractRODataset::BindColumns() {
  bindings_.clear();
  const std::size_t columnCount = reader_->Columns().size();
  for (TField* field : DataFields()) {
    if (field->FieldKind() != fkData) continue;
    const int column = FieldDefs()->IndexOf(field->FieldName());
    if (column < 0 || static_cast<std::size_t>(column) >= columnCount)
      DatabaseErrorFmt(dbmsg::FieldNotFound, field->FieldName(), this);
    bindings_.push_back({column, field->Slot(), TargetOf(field)});
  }
}

int TZAbstractRODataset::FetchRows(int count) {
  if (!cursorName_.empty()) {
    if (replaying_) {
      if (const int replayed = ReplayBatch(); replayed > 0) return replayed;
      replaying_ = false;
      if (spoolStopped_) spool_.reset();
      // A spool that failed half-way leaves the cursor ahead of the reading.
      if (serverRead_ != cursorRead_ && !deferredError_) MoveCursorTo(cursorRead_);
    }
    // Every row was read and the spool holds them: the server has no more.
    if (!cursorOpen_) {
      RaiseDeferredError();
      return 0;
    }
    return TakeNextServerBatch();
  }
  if (!reader_) {
    RaiseDeferredError();
    return 0;
  }
  int added = 0;
  try {
    const TRecordLayout& layout = DataLayout();
    while (added < count && reader_->ReadRow(rowBuffer_, layout, bindings_)) {
      AddFetchedRecord(rowBuffer_);
      ++added;
    }
  } catch (...) {
    reader_.reset();
    if (connection_) connection_->CheckLink();
    throw;
  }
  if (added < count) reader_.reset();
  return added;
}

void TZAbstractRODataset::RaiseDeferredError() {
  if (!deferredError_) return;
  std::unique_ptr<Exception> error = std::move(deferredError_);
  error->Raise();
}

void TZAbstractRODataset::FetchRemaining() noexcept {
  try {
    FetchAll();
  } catch (const Exception& error) {
    deferredError_ = error.Clone();
  } catch (const std::exception& error) {
    deferredError_ = std::make_unique<EZDatabaseError>(error.what());
  }
}

void TZAbstractRODataset::InternalRefresh() {
  TZConnection& connection = CheckConnection();
  if (!cursorName_.empty()) {
    // A new cursor over the statement as it is now, at its first row.
    TakeMasterValues();
    CloseCursor();
    deferredError_.reset();
    DeclareCursor(connection);
    readWith_ = CurrentParamValues();
    ClearRecords();
    SetAllRowsFetched(false);
    ++rowsEpoch_;
    if (FetchRows(fetchBatch_) <= 0) SetAllRowsFetched(true);
    RangeChanged();
    if (Records().Count() > 0) {
      TRecordBuffer place;
      place.bookmark = Records().IdAt(0);
      place.position = 0;
      InternalSetToRecord(place);
    }
    return;
  }
  // The cursor comes back to the same place in the new rows.
  int position = -1;
  if (TRecordBuffer* buffer = ActiveBuffer(); buffer && WindowRecordCount() > 0)
    position = Records().IndexOf(static_cast<TRecordStore::RecordId>(buffer->bookmark));
  TakeMasterValues();
  reader_.reset();
  deferredError_.reset();
  std::unique_ptr<zdb::TZRowReader> reader =
      connection.OpenQuery(StatementText(), StatementParams(), queryTimeout_);
  const auto& columns = reader->Columns();
  if (columns.size() != static_cast<std::size_t>(FieldDefs()->Count()))
    DatabaseError("The query gives other columns now; close and open it again", this);
  reader_ = std::move(reader);
  reader_->SetOwner(fetchOwner_.get());
  readWith_ = CurrentParamValues();
  ClearRecords();
  SetAllRowsFetched(false);
  ++rowsEpoch_;
  if (!Trim(indexFieldNames_).empty()) SortRecords();
  while (position >= Records().Count() && !AllRowsFetched()) {
    if (FetchRows(256) <= 0) SetAllRowsFetched(true);
  }
  RangeChanged();
  if (position >= 0 && position < Records().Count()) {
    TRecordBuffer place;
    place.bookmark = Records().IdAt(position);
    place.position = position;
    InternalSetToRecord(place);
  }
}

// ---- Forward-only reading ---------------------------------------------------------------

namespace {

// Cursors of every data set of the process share one connection's name space.
std::atomic<unsigned> forwardCursorSerial{0};

// Only a single query can stand behind DECLARE ... FOR.
bool IsQueryText(const std::string& text) {
  const std::string head = TrimLeft(text);
  for (const char* word : {"select", "with", "values", "table", "("})
    if (AnsiStartsText(word, head)) return true;
  return false;
}

}  // namespace

void TZAbstractRODataset::SetForwardOnly(bool value) {
  if (value == forwardOnly_) return;
  CheckInactive();
  forwardOnly_ = value;
}

bool TZAbstractRODataset::ReadsThroughCursor() const {
  return forwardOnly_ && connection_ && AnsiStartsText("postgresql", connection_->Protocol()) &&
         Trim(indexFieldNames_).empty() && IsQueryText(StatementText());
}

std::string TZAbstractRODataset::FetchStatement(int rows) const {
  // The batch is fetched by as many statements as keep each one's rows
  // small (see kStatementBytes), sent together in one round trip.
  const int each = std::min(rows, StatementRows());
  std::string text;
  for (int left = rows; left > 0; left -= each) {
    if (!text.empty()) text += ';';
    text += "FETCH FORWARD " + std::to_string(std::min(left, each)) + " FROM " + cursorName_;
  }
  return text;
}

namespace {

// The first batch of a cursor: small, so that the first rows are in hand
// after a round trip rather than after a whole batch was made, sent and
// taken; each batch after it is twice as large, up to FetchBatch, while a
// batch's records stay within a bound of bytes (wide rows come in fewer at a
// time, so that a batch of them does not take more memory than narrow ones).
constexpr int kFirstBatchRows = 100;
// The bound of the rows one FETCH statement gives. The server makes a
// FETCH's whole result in its memory before it sends a row, and memory past
// some hundred kilobytes goes back to the system when the statement ends,
// to be faulted in again, page by page, by the next one: that costs the
// server more than making the rows. A batch is therefore fetched by several
// statements of this many bytes of records, sent in one round trip.
constexpr std::int64_t kStatementBytes = 32 << 10;
// The bound of a batch's records, read as the reader goes or taken whole
// into the spool: the client's library takes each batch whole into memory
// of its own, some times the size of its records, which the heap keeps once
// it grew for it. The batches that came ahead of the one being read wait
// raw in the library's input buffer, which doubles whenever they fill it and
// never shrinks: a megabyte of records of long texts ahead (as batches of
// twice this size were) outgrew two megabytes of it now and then, after
// some hundred thousand rows, so that a long reading's peak memory stood
// that much above a short one's. Taken into the spool for a count, batches
// are asked for ahead as those read as the reader goes, so larger ones would
// save no waiting; for another statement, a round trip each costs little
// beside the rows it brings.
constexpr std::int64_t kBatchBytes = 128 << 10;
// Rows so wide that fewer would fit still come at least this many at a time.
constexpr std::int64_t kLeastBatchRows = 10;
// The bound of batches read back from the spool. The file is local, so a
// smaller batch costs nothing but a few more turns; kept under two
// megabytes, the records of a batch fit the store's first, small chunks and
// never take a chunk of huge-page size, whose memory would then depend on
// whether the system had a huge page to give, not on the report.
constexpr std::int64_t kReplayBatchBytes = 1 << 20;

// The rows whose records take about `bytes`, judged by the last batch, but
// never fewer than `least`.
std::int64_t RowsWithin(std::int64_t bytes, std::int64_t least, int lastRows, std::int64_t lastBytes) {
  const std::int64_t perRow = std::max<std::int64_t>(1, lastBytes / lastRows);
  return std::max(least, bytes / perRow);
}

}  // namespace

void TZAbstractRODataset::StartBatches() noexcept {
  batchRows_ = std::min(fetchBatch_, kFirstBatchRows);
  lastBatchRows_ = 0;
  lastBatchBytes_ = 0;
}

int TZAbstractRODataset::AskBatchRows() noexcept {
  // The rows seen since the size was set may bound it more.
  const int asked = RowsWithinBatchBytes(batchRows_);
  batchRows_ = NextBatchRows(asked);
  return asked;
}

int TZAbstractRODataset::NextBatchRows(int asked) const noexcept {
  return RowsWithinBatchBytes(std::min<std::int64_t>(fetchBatch_, std::int64_t{asked} * 2));
}

int TZAbstractRODataset::RowsWithinBatchBytes(std::int64_t rows) const noexcept {
  std::int64_t next = rows;
  if (lastBatchRows_ > 0)
    next = std::min(next, RowsWithin(kBatchBytes, kLeastBatchRows, lastBatchRows_, lastBatchBytes_));
  return static_cast<int>(std::clamp<std::int64_t>(next, 1, fetchBatch_));
}

int TZAbstractRODataset::StatementRows() const noexcept {
  // Before a row was seen, a batch is one statement.
  if (lastBatchRows_ <= 0) return fetchBatch_;
  return static_cast<int>(std::min<std::int64_t>(
      fetchBatch_, RowsWithin(kStatementBytes, kLeastBatchRows, lastBatchRows_, lastBatchBytes_)));
}

void TZAbstractRODataset::DeclareCursor(TZConnection& connection) {
  std::string text = TrimRight(StatementText());
  while (!text.empty() && text.back() == ';') text = TrimRight(text.substr(0, text.size() - 1));
  const std::string name = "qel_fwd_" + std::to_string(++forwardCursorSerial);
  // Declared inside the reading transaction, neither scrollable nor held,
  // the cursor gives its rows as they are fetched: the server neither keeps
  // them for going back nor writes the whole result out at a commit.
  // A cursor whose every column the driver reads in binary form gives
  // binary rows: the server spares its output functions (most of what it
  // spends making plain rows), and the values read are the same.
  const bool binary = connection.BeginBinaryReading(restOwner_.get(), text, StatementParams(), queryTimeout_);
  cursorBinary_ = binary;
  try {
    connection.ExecuteInReading("DECLARE " + name + (binary ? " BINARY" : "") + " NO SCROLL CURSOR FOR " + text,
                                StatementParams(), queryTimeout_);
  } catch (...) {
    connection.EndReading({}, restOwner_.get());
    throw;
  }
  cursorName_ = name;
  cursorOpen_ = true;
  cursorRead_ = serverRead_ = 0;
  cursorCount_ = -1;
  StartBatches();
  spool_ = std::make_unique<zdb::TZRowSpool>();
  spoolFrom_ = 0;
  replaying_ = spoolStopped_ = false;
}

void TZAbstractRODataset::StopSpoolingRows() noexcept {
  spoolStopped_ = true;
  // A replay under way still needs what it has not given back.
  if (!replaying_) spool_.reset();
}

void TZAbstractRODataset::CloseCursor() noexcept {
  if (cursorName_.empty()) return;
  const std::string name = std::move(cursorName_);
  cursorName_.clear();
  cursorCount_ = -1;
  spool_.reset();
  replaying_ = false;
  ReleaseServerCursor(name);
}

namespace {

// Batches asked for ahead of the one being taken, so that the server finds
// the next request waiting when it has sent a batch and never stands idle
// (nor sleeps, to be woken late on a busy machine) while the reader takes
// its rows. Two would do while the reader keeps pace; but a reader held up
// for a few milliseconds (its processor taken by another program) lets the
// server send everything asked for and sleep, and on a busy machine each
// such sleep costs the server its turn on its processor. So the batches
// ahead hold about half a megabyte of records for the server to make
// meanwhile, as a streamed result would have the room of the socket's
// buffers (more waits raw in the client library, see kBatchBytes): four
// batches of kBatchBytes, fewer of rows so wide that a batch of
// kLeastBatchRows is larger, but never fewer than two. The reader holds at
// most that besides its batch. Before a row has been seen the batches'
// width is unknown (their size is bounded by rows alone): two. A reading
// that keeps its rows (a grid's, a report's) asks for two as well: its
// store grows among the client library's batches, and more of them alive
// at once left the heap's pages spread, so that its peak memory grew with
// the rows read.
constexpr std::int64_t kAheadBytes = 512 << 10;
constexpr std::int64_t kMostBatchesAhead = 4;
constexpr std::int64_t kLeastBatchesAhead = 2;

// Whether the cursor may have rows past a batch asked for `asked` rows: a
// batch that came whole, or one whose count is not known yet.
bool MayHaveMore(const zdb::TZRowReader& batch, int asked) {
  const int count = batch.RowCount();
  return count < 0 || count >= asked;
}

}  // namespace

int TZAbstractRODataset::TakeServerBatch(zdb::TZRowReader& batch, int asked) {
  // After a whole batch the next ones are asked for before this one's rows
  // are taken, so that the server makes them meanwhile.
  if (MayHaveMore(batch, asked)) SendAhead();
  const int taken = TakeBatch(batch);
  if (taken < asked) ServerRowsEnded();
  return taken;
}

int TZAbstractRODataset::TakeNextServerBatch() {
  try {
    int asked = 0;
    std::unique_ptr<zdb::TZRowReader> batch = NextServerBatch(asked);
    return TakeServerBatch(*batch, asked);
  } catch (...) {
    // The failure ended the cursor's transaction on the server (or took
    // the link): the reading is over, and the connection must not keep a
    // reader that nobody may be left to answer. The spool lacks the rest,
    // so First runs the statement again rather than end early.
    spool_.reset();
    ReleaseServerCursor(cursorName_);
    throw;
  }
}

std::unique_ptr<zdb::TZRowReader> TZAbstractRODataset::NextAhead(int& asked) {
  if (ahead_.empty()) return nullptr;
  if (!ahead_.front().rows && !ahead_.front().error) ReceiveOneAhead();
  AheadBatch next = std::move(ahead_.front());
  ahead_.pop_front();
  if (next.error) next.error->Raise();
  asked = next.asked;
  return std::move(next.rows);
}

std::unique_ptr<zdb::TZRowReader> TZAbstractRODataset::NextServerBatch(int& asked) {
  if (std::unique_ptr<zdb::TZRowReader> batch = NextAhead(asked)) return batch;
  asked = AskBatchRows();
  return CheckConnection().FetchInReading(FetchStatement(asked), queryTimeout_);
}

std::size_t TZAbstractRODataset::BatchesAhead() const noexcept {
  if (lastBatchRows_ <= 0 || !forwardOnly_) return kLeastBatchesAhead;
  const std::int64_t perRow = std::max<std::int64_t>(1, lastBatchBytes_ / lastBatchRows_);
  const std::int64_t batchBytes = std::max(kBatchBytes, kLeastBatchRows * perRow);
  return static_cast<std::size_t>(std::clamp(kAheadBytes / batchBytes, kLeastBatchesAhead, kMostBatchesAhead));
}

void TZAbstractRODataset::SendAhead() {
  const std::size_t most = BatchesAhead();
  while (cursorOpen_ && ahead_.size() < most && (ahead_.empty() || !ahead_.back().error)) {
    const int rows = AskBatchRows();
    if (!CheckConnection().SendInReading(FetchStatement(rows), queryTimeout_, aheadOwner_.get(), cursorBinary_)) {
      batchRows_ = rows;  // fetched when it is wanted instead
      return;
    }
    ahead_.push_back(AheadBatch{rows, nullptr, nullptr});
    ++aheadInFlight_;
  }
}

void TZAbstractRODataset::ReceiveOneAhead() noexcept {
  if (aheadInFlight_ <= 0) return;
  const std::size_t at = ahead_.size() - static_cast<std::size_t>(aheadInFlight_);
  --aheadInFlight_;
  std::unique_ptr<Exception> failure;
  try {
    ahead_[at].rows = CheckConnection().ReceiveInReading();
    return;
  } catch (const Exception& error) {
    failure = error.Clone();
  } catch (const std::exception& error) {
    failure = std::make_unique<EZDatabaseError>(error.what());
  }
  // A failed batch ends the reading on the server: the batches asked for
  // after it are gone with it.
  ahead_[at].error = std::move(failure);
  ahead_.resize(at + 1);
  aheadInFlight_ = 0;
}

void TZAbstractRODataset::ReceiveAhead() noexcept {
  while (aheadInFlight_ > 0) ReceiveOneAhead();
}

void TZAbstractRODataset::DropAhead() noexcept {
  ReceiveAhead();
  ahead_.clear();
}

void TZAbstractRODataset::ReleaseServerCursor(const std::string& name) noexcept {
  if (!cursorOpen_) return;
  DropAhead();
  cursorOpen_ = false;
  // The cursor is closed even when the data set goes, unless the link
  // itself is gone.
  if (connection_ && connection_->Connected()) connection_->EndReading(name, restOwner_.get());
}

void TZAbstractRODataset::ServerRowsEnded() noexcept {
  cursorCount_ = serverRead_;
  // The cursor has nothing more to give (it cannot go back): it goes now,
  // and with it the reading transaction once no other cursor stands in it.
  ReleaseServerCursor(cursorName_);
}

void TZAbstractRODataset::TakeRestOfCursor(bool askAhead) noexcept {
  if (!cursorOpen_) return;
  try {
    zdb::TZRowSpool* spool = RestSpool();
    if (!spool) throw EZDatabaseError("The rows not yet read could not be kept: the temporary file failed");
    ReceiveAhead();
    for (;;) {
      int asked = 0;
      std::unique_ptr<zdb::TZRowReader> batch = NextServerBatch(asked);
      // As in reading: the server makes the next batches while this one
      // goes to the spool.
      if (askAhead && MayHaveMore(*batch, asked)) SendAhead();
      if (SpoolBatch(*batch, *spool) < asked) break;
    }
    cursorCount_ = serverRead_;
  } catch (const Exception& error) {
    deferredError_ = error.Clone();
  } catch (const std::exception& error) {
    deferredError_ = std::make_unique<EZDatabaseError>(error.what());
  }
  ReleaseServerCursor(cursorName_);
}

zdb::TZRowSpool* TZAbstractRODataset::RestSpool() {
  if (replaying_) {
    // The rows go after those the replay has still to give back.
    return spool_ && spool_->Usable() && spoolFrom_ + spool_->Count() == serverRead_ ? spool_.get()
                                                                                    : nullptr;
  }
  if (CanReplay()) {
    // It keeps the rows passed too, for First.
    spool_->SkipToEnd();
  } else {
    spool_ = std::make_unique<zdb::TZRowSpool>();
    spoolFrom_ = serverRead_;
  }
  replaying_ = true;
  return spool_.get();
}

int TZAbstractRODataset::SpoolBatch(zdb::TZRowReader& reader, zdb::TZRowSpool& spool) {
  const TRecordLayout& layout = DataLayout();
  int taken = 0;
  std::int64_t bytes = 0;
  try {
    while (reader.ReadRow(rowBuffer_, layout, bindings_)) {
      spool.Append(rowBuffer_);
      bytes += static_cast<std::int64_t>(rowBuffer_.size());
      ++taken;
    }
  } catch (...) {
    serverRead_ += taken;
    if (connection_) connection_->CheckLink();
    throw;
  }
  serverRead_ += taken;
  lastBatchRows_ = taken;
  lastBatchBytes_ = bytes;
  if (!spool.Usable()) throw EZDatabaseError("The rows not yet read could not be kept: the temporary file failed");
  return taken;
}

namespace {

// Rows taken between two looks at the batch fetched ahead.
constexpr int kPollEvery = 256;

}  // namespace

int TZAbstractRODataset::TakeBatch(zdb::TZRowReader& reader) {
  const TRecordLayout& layout = DataLayout();
  int taken = 0;
  std::int64_t bytes = 0;
  try {
    while (reader.ReadRow(rowBuffer_, layout, bindings_)) {
      if (taken == 0 && Records().Count() > 0) DropPassedRecords();
      AddFetchedRecord(rowBuffer_);
      bytes += static_cast<std::int64_t>(rowBuffer_.size());
      if (spool_) spool_->Append(rowBuffer_);
      ++taken;
      if (aheadInFlight_ > 0 && taken % kPollEvery == 0) connection_->PollReading();
    }
  } catch (...) {
    // The spool would miss the rows of the failed batch: First rewinds.
    spool_.reset();
    if (connection_) connection_->CheckLink();
    throw;
  }
  cursorRead_ += taken;
  serverRead_ += taken;
  lastBatchRows_ = taken;
  lastBatchBytes_ = bytes;
  return taken;
}

int TZAbstractRODataset::ReplayBatch() {
  int taken = 0;
  std::string_view record;
  std::int64_t bytes = 0;
  while (taken < fetchBatch_ && bytes < kReplayBatchBytes && spool_->Next(record)) {
    if (taken == 0 && Records().Count() > 0) DropPassedRecords();
    AddFetchedRecord(record);
    bytes += static_cast<std::int64_t>(record.size());
    ++taken;
  }
  cursorRead_ += taken;
  return taken;
}

bool TZAbstractRODataset::CanReplay() const {
  return spool_ && spool_->Usable() && spoolFrom_ == 0 && spool_->Count() == serverRead_;
}

void TZAbstractRODataset::StartReplay() {
  spool_->Rewind();
  replaying_ = true;
  cursorRead_ = 0;
  ClearRecords();
  SetAllRowsFetched(false);
  RangeChanged();
}

void TZAbstractRODataset::RewindCursor() {
  // The cursor cannot go back: the statement runs again.
  ReopenCursor();
  cursorRead_ = 0;
  deferredError_.reset();
  ClearRecords();
  SetAllRowsFetched(false);
  RangeChanged();
}

void TZAbstractRODataset::ReopenCursor() {
  const bool stopped = spoolStopped_;
  CloseCursor();
  DeclareCursor(CheckConnection());
  spoolStopped_ = stopped;
  if (spoolStopped_) spool_.reset();
}

void TZAbstractRODataset::MoveCursorTo(std::int64_t rows) {
  // A batch fetched ahead has taken the cursor past the rows read.
  const bool ahead = !ahead_.empty();
  if (!cursorOpen_ || ahead || rows < serverRead_) {
    ReopenCursor();
    // The spool misses the rows passed over.
    if (rows > 0) spool_.reset();
  }
  StartBatches();
  if (rows > serverRead_)
    CheckConnection().ExecuteInReading(
        "MOVE FORWARD " + std::to_string(rows - serverRead_) + " IN " + cursorName_, nullptr,
        queryTimeout_);
  serverRead_ = rows;
}

void TZAbstractRODataset::InternalFirst() {
  // Rows before those held were passed: they are read again from the start.
  if (!cursorName_.empty() && cursorRead_ > Records().Count()) {
    if (CanReplay())
      StartReplay();
    else
      RewindCursor();
  }
  TCustomMemDataSet::InternalFirst();
}

int TZAbstractRODataset::GetRecordCount() const {
  if (cursorName_.empty()) return TCustomMemDataSet::GetRecordCount();
  if (cursorCount_ < 0) {
    // The cursor cannot come back from counting the rest: the rest is taken
    // into the spool, counted there, and read from there.
    auto* self = const_cast<TZAbstractRODataset*>(this);
    // Nothing else waits for the link: the batches are asked for ahead.
    self->TakeRestOfCursor(true);
    if (cursorCount_ < 0 && deferredError_) {
      // Raised here, and again where the rows would have been read.
      std::unique_ptr<Exception> error = deferredError_->Clone();
      error->Raise();
    }
  }
  return static_cast<int>(std::max<std::int64_t>(cursorCount_, 0));
}

bool TZAbstractRODataset::GetRecordCountKnown() const {
  if (cursorName_.empty()) return TCustomMemDataSet::GetRecordCountKnown();
  // Through a cursor the rows read are not all kept: the count is known
  // once the server's rows ended, or the rest was taken into the spool.
  return cursorCount_ >= 0;
}

int TZAbstractRODataset::GetRecNo() const {
  const int inBatch = TCustomMemDataSet::GetRecNo();
  if (cursorName_.empty()) return inBatch;
  // The window may still show records whose batch went when the next one
  // came (a batch smaller than the window): the number a record was read
  // under counts, not where its look-alike in the new batch stands.
  if (const std::int64_t number = ActiveReadNumber(); number >= 0)
    return static_cast<int>(number + 1);
  if (inBatch <= 0) return inBatch;
  auto* self = const_cast<TZAbstractRODataset*>(this);
  return inBatch + static_cast<int>(cursorRead_ - self->Records().Count());
}

bool TZAbstractRODataset::BookmarkValid(const TBookmark& bookmark) const {
  return cursorName_.empty() && TCustomMemDataSet::BookmarkValid(bookmark);
}

void TZAbstractRODataset::ReRead() {
  keepPending_ = true;
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    keepPending_ = false;
    EnableControls();
    throw;
  }
  keepPending_ = false;
  EnableControls();
}

bool TZAbstractRODataset::ReReadCurrentRecord(const std::string& sql, const TParams* params, const TField* key) {
  if (!Active() || IsEmpty() || State() != dsBrowse) return false;
  std::unique_ptr<zdb::TZRowReader> reader = CheckConnection().OpenWholeQuery(sql, params, queryTimeout_);
  const std::vector<zdb::TZColumnInfo>& columns = reader->Columns();
  std::vector<zdb::TZBinding> bindings;
  for (TField* field : DataFields()) {
    if (field->FieldKind() != fkData) continue;
    const auto column = std::find_if(columns.begin(), columns.end(), [field](const zdb::TZColumnInfo& info) {
      return SameText(info.Name, field->FieldName());
    });
    if (column == columns.end()) return false;
    bindings.push_back({static_cast<int>(column - columns.begin()), field->Slot(), TargetOf(field)});
  }
  std::string record;
  if (!reader->ReadRow(record, DataLayout(), bindings)) return false;
  const Variant readKey = RecordValue(record, key);
  const Variant ownKey = key->AsVariant();
  if (VarIsNull(readKey) || VarIsNull(ownKey) || !VarEquals(readKey, ownKey)) return false;
  // The record's buffer takes the row in place: the cursor stays where it
  // is, as a move that posted the record goes on from it.
  TRecordBuffer& buffer = *ActiveBuffer();
  Records().Replace(static_cast<TRecordStore::RecordId>(buffer.bookmark), record);
  buffer.data = record;
  GetCalcFields(buffer);
  DataEvent(deRecordChange, 0);
  return true;
}

Variant TZAbstractRODataset::RecordValue(std::string_view record, const TField* field) const {
  const TRecordLayout& layout = DataLayout();
  const int slot = field->Slot();
  if (layout.IsNull(record, slot)) return Variant::Null();
  switch (field->SlotKind()) {
    case TSlotKind::Boolean: return Variant(layout.Read<bool>(record, slot));
    case TSlotKind::Int16: return Variant(static_cast<std::int32_t>(layout.Read<std::int16_t>(record, slot)));
    case TSlotKind::Word: return Variant(static_cast<std::int32_t>(layout.Read<std::uint16_t>(record, slot)));
    case TSlotKind::Int32: return Variant(layout.Read<std::int32_t>(record, slot));
    case TSlotKind::Int64: return Variant(layout.Read<std::int64_t>(record, slot));
    case TSlotKind::Double: {
      const double value = layout.Read<double>(record, slot);
      return dynamic_cast<const TDateTimeField*>(field) ? Variant::FromDate(value) : Variant(value);
    }
    case TSlotKind::Currency:
      return Variant(Currency::FromRaw(layout.Read<std::int64_t>(record, slot)));
    case TSlotKind::Bytes: {
      const std::string_view bytes = layout.ReadBytes(record, slot);
      if (dynamic_cast<const TWideStringField*>(field) || dynamic_cast<const TWideMemoField*>(field))
        return Variant(WideOfBytes(bytes));
      return Variant(std::string(bytes));
    }
  }
  return Variant::Null();
}

// ---- Sorting ----------------------------------------------------------------------------

void TZAbstractRODataset::SetIndexFieldNames(const std::string& value) {
  if (value == indexFieldNames_) return;
  indexFieldNames_ = value;
  if (!Active()) return;
  CheckBrowseMode();
  if (Trim(value).empty()) {
    // No sort: the rows go back to the order the server gave them in.
    Records().RestoreOrderOfArrival();
    RangeChanged();
  } else {
    SortRecords();
  }
  // The current record stays current, wherever it went.
  if (WindowRecordCount() > 0) {
    CursorPosChanged();
    UpdateCursorPos();
  }
  Resync({});
}

void TZAbstractRODataset::SortRecords() {
  struct Key {
    const TField* Field;
    bool Descending;
    zdb::TZTarget Target;  // how its bytes compare, looked up once for the whole sort
  };
  std::vector<Key> keys;
  for (const std::string& item : SplitNames(indexFieldNames_, ";,")) {
    std::string name = item;
    bool descending = false;
    const std::size_t blank = item.find_last_of(" \t");
    if (blank != std::string::npos) {
      const std::string word = item.substr(blank + 1);
      if (SameText(word, "DESC") || SameText(word, "DESCENDING")) {
        descending = true;
        name = Trim(item.substr(0, blank));
      } else if (SameText(word, "ASC") || SameText(word, "ASCENDING")) {
        name = Trim(item.substr(0, blank));
      }
    }
    const TField* field = FieldByName(name);
    if (!field->IsStored()) DatabaseError("A calculated field cannot sort the rows: " + name, this);
    keys.push_back({field, descending, TargetOf(field)});
  }
  if (keys.empty()) return;
  FetchAll();
  const TRecordLayout& layout = DataLayout();
  auto compare = [&](std::string_view a, std::string_view b, const Key& key) {
    const TField* field = key.Field;
    const int slot = field->Slot();
    const bool nullA = layout.IsNull(a, slot), nullB = layout.IsNull(b, slot);
    if (nullA || nullB) return Compare(!nullA, !nullB);  // nulls first
    switch (field->SlotKind()) {
      case TSlotKind::Boolean: return Compare(layout.Read<bool>(a, slot), layout.Read<bool>(b, slot));
      case TSlotKind::Int16: return Compare(layout.Read<std::int16_t>(a, slot), layout.Read<std::int16_t>(b, slot));
      case TSlotKind::Word: return Compare(layout.Read<std::uint16_t>(a, slot), layout.Read<std::uint16_t>(b, slot));
      case TSlotKind::Int32: return Compare(layout.Read<std::int32_t>(a, slot), layout.Read<std::int32_t>(b, slot));
      case TSlotKind::Int64:
      case TSlotKind::Currency:
        return Compare(layout.Read<std::int64_t>(a, slot), layout.Read<std::int64_t>(b, slot));
      case TSlotKind::Double: return Compare(layout.Read<double>(a, slot), layout.Read<double>(b, slot));
      case TSlotKind::Bytes: {
        const std::string_view x = layout.ReadBytes(a, slot), y = layout.ReadBytes(b, slot);
        if (key.Target == zdb::TZTarget::Decimal)
          return Compare(std::strtod(std::string(x).c_str(), nullptr), std::strtod(std::string(y).c_str(), nullptr));
        if (key.Target == zdb::TZTarget::Text) return AnsiCompareStr(std::string(x), std::string(y));
        return x.compare(y);
      }
    }
    return 0;
  };
  Records().Sort([&](std::string_view a, std::string_view b) {
    for (const Key& key : keys) {
      const int order = compare(a, b, key);
      if (order != 0) return key.Descending ? order > 0 : order < 0;
    }
    return false;
  });
  RangeChanged();
}

// ---- Master and detail ----------------------------------------------------------------------

TDataSource* TZAbstractRODataset::MasterSource() const noexcept {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TZAbstractRODataset::SetMasterSource(TDataSource* source) {
  if (source == MasterSource()) return;
  TMasterDataLink::CheckNotCircular(this, source);
  if (!masterLink_) masterLink_ = std::make_unique<TMasterDataLink>(this);
  masterLink_->SetDataSource(source);
  if (!source && Active()) MasterDisabled();
}

void TZAbstractRODataset::SetMasterFields(const std::string& value) {
  if (value == masterFields_) return;
  masterFields_ = value;
  if (Active() && masterLink_ && masterLink_->Active()) MasterChanged();
}

void TZAbstractRODataset::SetLinkedFields(const std::string& value) {
  if (value == linkedFields_) return;
  linkedFields_ = value;
  if (Active() && masterLink_ && masterLink_->Active()) MasterChanged();
}

// The detail's names the master's fields pair with: LinkedFields, or the
// master's own names when it is empty.
std::vector<std::string> TZAbstractRODataset::LinkedNames() const {
  return SplitNames(linkedFields_.empty() ? masterFields_ : linkedFields_);
}

bool TZAbstractRODataset::ApplyMasterParams() {
  TDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
  if (master && master->Active() && !masterFields_.empty()) {
    std::vector<TField*> masterList;
    master->GetFieldList(masterList, masterFields_);
    const std::vector<std::string> linked = LinkedNames();
    for (std::size_t i = 0; i < masterList.size() && i < linked.size(); ++i) {
      if (TParam* param = params_->FindParam(linked[i]))
        param->AssignFieldValue(masterList[i], masterList[i]->AsVariant());
    }
  }
  const std::vector<Variant> now = CurrentParamValues();
  if (now.size() != readWith_.size()) return true;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!SameValue(now[i], readWith_[i])) return true;
  return false;
}

void TZAbstractRODataset::TakeMasterValues() {
  if (!masterLink_ || !masterLink_->Active()) return;
  masterLink_->CopyParamsFromMaster();
  ApplyMasterParams();
}

void TZAbstractRODataset::BuildRange() {
  std::vector<TField*> fields;
  std::vector<Variant> values;
  TDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
  if (master && master->Active() && !masterFields_.empty() && masterLink_->Active()) {
    std::vector<TField*> masterList;
    master->GetFieldList(masterList, masterFields_);
    const std::vector<std::string> linked = LinkedNames();
    for (std::size_t i = 0; i < masterList.size() && i < linked.size(); ++i) {
      if (params_->FindParam(linked[i])) continue;
      fields.push_back(FieldByName(linked[i]));
      const Variant value = masterList[i]->AsVariant();
      values.push_back(value.IsEmpty() ? Variant::Null() : value);
    }
  }
  SetRange(std::move(fields), std::move(values));
}

void TZAbstractRODataset::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  if (ApplyMasterParams()) {
    ReRead();
    return;
  }
  BuildRange();
  First();
}

void TZAbstractRODataset::MasterDisabled() {
  if (!Active()) return;
  ClearRange();
  First();
}

// ---- TZAbstractDataset ----------------------------------------------------------------------

TZAbstractDataset::TZAbstractDataset(TComponent* owner) : TZAbstractRODataset(owner) {}

TZAbstractDataset::~TZAbstractDataset() {
  if (updateObject_ && updateObject_->DataSet() == this) updateObject_->SetDataSet(nullptr);
}

void TZAbstractDataset::SetUpdateObject(TZUpdateSQL* value) {
  if (value == updateObject_) return;
  if (updateObject_) {
    if (updateObject_->DataSet() == this) updateObject_->SetDataSet(nullptr);
    RemoveFreeNotification(updateObject_);
  }
  updateObject_ = value;
  if (updateObject_) {
    updateObject_->SetDataSet(this);
    FreeNotification(updateObject_);
  }
}

void TZAbstractDataset::Notification(TComponent* component, TOperation operation) {
  TZAbstractRODataset::Notification(component, operation);
  if (operation == opRemove && component == updateObject_) updateObject_ = nullptr;
}

void TZAbstractDataset::SetCachedUpdates(bool value) {
  if (value == cachedUpdates_) return;
  if (!value && Active()) ApplyUpdates();
  cachedUpdates_ = value;
}

void TZAbstractDataset::InternalClose() {
  if (!KeepingPending()) pending_.clear();
  TZAbstractRODataset::InternalClose();
}

void TZAbstractDataset::InternalPost() {
  const bool inserting = State() == dsInsert;
  const std::string* old = inserting ? nullptr : OldRecord();
  const std::string oldRecord = old ? *old : std::string();
  const std::string newRecord = ActiveBuffer()->data;
  if (updateObject_ && !cachedUpdates_)
    Apply({inserting ? ukInsert : ukModify, 0, 0, -1, oldRecord, newRecord});
  TZAbstractRODataset::InternalPost();
  if (cachedUpdates_) {
    Remember(inserting ? ukInsert : ukModify, static_cast<std::uint32_t>(ActiveBuffer()->bookmark),
             old ? &oldRecord : nullptr, ActiveBuffer()->data);
  }
}

void TZAbstractDataset::InternalDelete() {
  TRecordBuffer& buffer = *ActiveBuffer();
  const std::string oldRecord = buffer.data;
  const auto id = static_cast<std::uint32_t>(buffer.bookmark);
  if (updateObject_ && !cachedUpdates_) Apply({ukDelete, 0, 0, -1, oldRecord, std::string()});
  const int position = Records().IndexOf(id);
  TZAbstractRODataset::InternalDelete();
  if (cachedUpdates_) {
    Remember(ukDelete, id, &oldRecord, std::string());
    if (!pending_.empty() && pending_.back().Kind == ukDelete && pending_.back().Id == id)
      pending_.back().Position = position;
  }
}

void TZAbstractDataset::Remember(TUpdateKind kind, std::uint32_t id, const std::string* oldRecord,
                                 const std::string& newRecord) {
  const std::uint32_t epoch = RowsEpoch();
  auto same = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& change) {
    return change.Epoch == epoch && change.Id == id && change.Kind != ukDelete;
  });
  if (kind != ukInsert && same != pending_.end()) {
    if (kind == ukModify) {
      // Changed again: the old values stay those the server holds.
      same->NewRecord = newRecord;
    } else if (same->Kind == ukInsert) {
      // Inserted and deleted before the server knew of it.
      pending_.erase(same);
    } else {
      same->Kind = ukDelete;
      same->NewRecord.clear();
    }
    return;
  }
  pending_.push_back({kind, id, epoch, -1, oldRecord ? *oldRecord : std::string(), newRecord});
}

namespace {

// Shown to the user who saved: the server wrote nothing of the record.
constexpr const char* kRecordNotSaved =
    "Запись не сохранена: на сервере её больше нет или другой пользователь изменил её после того, "
    "как она была прочитана. Обновите список и повторите изменение.";

}  // namespace

void TZAbstractDataset::Apply(const Pending& change) {
  if (!updateObject_) DatabaseError("There is no update object to apply the changes with", this);
  const std::string sql = updateObject_->SQLOf(change.Kind);
  if (sql.empty()) {
    static const char* const kinds[] = {"ModifySQL", "InsertSQL", "DeleteSQL"};
    DatabaseError(std::string("The update object has no ") + kinds[change.Kind], this);
  }
  TParams params;
  const std::string protocol = Connection() ? Connection()->Protocol() : std::string();
  for (const TSqlParameterMark& mark :
       zdb::FindProtocolParameters(protocol, sql, ReadsPlainBackslashes(Connection()))) {
    if (params.FindParam(mark.name)) continue;
    TParam* param = params.CreateParam(ftUnknown, mark.name, ptInput);
    std::string fieldName = mark.name;
    bool oldValue = change.Kind == ukDelete;
    if (mark.name.size() > 4 && AnsiStartsText("OLD_", mark.name) && FindField(mark.name.substr(4))) {
      fieldName = mark.name.substr(4);
      oldValue = true;
    }
    TField* field = FindField(fieldName);
    if (field && field->IsStored()) {
      const std::string& record = oldValue ? change.OldRecord : change.NewRecord;
      param->AssignFieldValue(field, record.empty() ? Variant::Null() : RecordValue(record, field));
    } else if (TParam* own = updateObject_->Params()->FindParam(mark.name)) {
      param->Assign(own);
    } else if (TParam* query = Params()->FindParam(mark.name)) {
      param->Assign(query);
    } else {
      DatabaseErrorFmt(dbmsg::ParameterNotFound, mark.name, this);
    }
  }
  const std::int64_t written = CheckConnection().Execute(sql, &params, QueryTimeout());
  // A record the statement did not write is not saved: the row is gone or
  // was changed since it was read, and the record stays in editing. A
  // delete that finds the row gone has nothing left to do.
  if (written == 0 && change.Kind != ukDelete && zdb::ProtocolCountsChangedRows(protocol))
    DatabaseError(kRecordNotSaved);
}

void TZAbstractDataset::ApplyUpdates() {
  CheckBrowseMode();
  if (pending_.empty()) return;
  if (!updateObject_) DatabaseError("There is no update object to apply the changes with", this);
  TZConnection& connection = CheckConnection();
  const bool own = !connection.InTransaction();
  if (own) connection.StartTransaction();
  std::size_t applied = 0;
  try {
    for (; applied < pending_.size(); ++applied) Apply(pending_[applied]);
    if (own) connection.Commit();
  } catch (...) {
    if (own) {
      try {
        connection.Rollback();
      } catch (...) {
      }
    } else if (connection.InTransaction()) {
      // The caller's transaction holds what was applied before the failure.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
    }
    throw;
  }
  pending_.clear();
}

void TZAbstractDataset::CancelUpdates() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  if (pending_.empty()) return;
  TRecordStore& records = Records();
  for (auto change = pending_.rbegin(); change != pending_.rend(); ++change) {
    if (change->Epoch != RowsEpoch()) continue;  // its rows were read again since
    switch (change->Kind) {
      case ukModify:
        if (records.Contains(change->Id)) records.Replace(change->Id, change->OldRecord);
        break;
      case ukInsert:
        if (records.Contains(change->Id)) records.Delete(records.IndexOf(change->Id));
        break;
      case ukDelete: {
        const int position = change->Position < 0 ? records.Count()
                                                  : std::min(change->Position, records.Count());
        records.Insert(position, change->OldRecord);
        break;
      }
    }
  }
  pending_.clear();
  RangeChanged();
  if (Active()) First();
}

// ---- The components -------------------------------------------------------------------------

TZQuery::TZQuery(TComponent* owner) : TZAbstractDataset(owner) {}

TZReadOnlyQuery::TZReadOnlyQuery(TComponent* owner) : TZAbstractRODataset(owner) {
  TZAbstractRODataset::SetReadOnly(true);
}

}  // namespace qel
