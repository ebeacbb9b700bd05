#include "platform/zdb/zdataset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdriver.h"
#include "platform/zdb/zpgtext.h"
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

// Whether the connection's server reads a backslash of the text's ordinary
// literals as an escape (standard_conforming_strings off) as the next
// statement will meet it. Asked only of a text with a backslash: asking may
// take in the rest of a reading on the link.
bool ReadsPlainBackslashes(TZConnection* connection, const std::string& sql) {
  return connection && sql.find('\\') != std::string::npos &&
         connection->ServerParameter("standard_conforming_strings") == "off";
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

// Told when the link is wanted while its stream still has rows.
class TZAbstractRODataset::StreamOwner final : public zdb::IZFetchOwner {
public:
  explicit StreamOwner(TZAbstractRODataset* dataSet) : dataSet_(dataSet) {}
  void FetchRemaining() noexcept override { dataSet_->TakeRestOfStream(); }

private:
  TZAbstractRODataset* dataSet_;
};

// ---- TZAbstractRODataset --------------------------------------------------------------------

TZAbstractRODataset::TZAbstractRODataset(TComponent* owner)
    : TCustomMemDataSet(owner),
      sql_(std::make_unique<SQLStrings>(this)),
      params_(std::make_unique<TParams>(this)),
      fetchOwner_(std::make_unique<FetchOwner>(this)),
      streamOwner_(std::make_unique<StreamOwner>(this)) {}

TZAbstractRODataset::~TZAbstractRODataset() {
  // The rows still coming are read to their end while everything is whole.
  try {
    if (Active()) Close();
  } catch (...) {
  }
  // Whatever way the data set goes, the connection keeps no reader of it.
  CloseStream();
  reader_.reset();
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
  const std::string sql = StatementText();
  for (const TSqlParameterMark& mark :
       zdb::FindProtocolParameters(protocol, sql, ReadsPlainBackslashes(connection_, sql)))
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
  const bool asStream = ReadsAsStream();
  try {
    if (asStream)
      OpenStream(connection);
    else
      reader_ = connection.OpenQuery(StatementText(), StatementParams(), queryTimeout_);
    readWith_ = CurrentParamValues();
    FieldDefs()->SetUpdated(false);
    TCustomMemDataSet::InternalOpen();
    ClearRecords();
    BindColumns();
    SetAllRowsFetched(false);
    ++rowsEpoch_;
    if (asStream) {
      // A first batch that fails ends the reading it began, as any later one.
      TakeNextServerBatch();
      BuildRange();
      return;
    }
    reader_->SetOwner(fetchOwner_.get());
    BuildRange();
    if (!Trim(indexFieldNames_).empty()) SortRecords();
  } catch (...) {
    CloseStream();
    reader_.reset();
    throw;
  }
}

void TZAbstractRODataset::InternalClose() {
  CloseStream();
  reader_.reset();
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
  if (forwardReading_) {
    if (replaying_) {
      if (const int replayed = ReplayBatch(); replayed > 0) return replayed;
      replaying_ = false;
      if (spoolStopped_) spool_.reset();
      // A spool that failed half-way leaves the server's rows ahead of the
      // reading.
      if (serverRead_ != rowsRead_ && !deferredError_) MoveStreamTo(rowsRead_);
    }
    // Every row was read and the spool holds them: the server has no more.
    if (!streamOpen_) {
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
  } catch (const EZLinkBusy&) {
    // Asked for from what ran while the link waits for the next row: the
    // reading stays as it was, for later.
    throw;
  } catch (...) {
    reader_.reset();
    if (connection_) connection_->CheckLink();
    throw;
  }
  if (added < count) reader_.reset();
  return added;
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
  if (forwardReading_) {
    // The statement as it is now, read anew from its first row.
    TakeMasterValues();
    CloseStream();
    deferredError_.reset();
    OpenStream(connection);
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

void TZAbstractRODataset::SetForwardOnly(bool value) {
  if (value == forwardOnly_) return;
  CheckInactive();
  forwardOnly_ = value;
}

bool TZAbstractRODataset::ReadsAsStream() const {
  // Only a query gives the rows of a forward-only reading.
  return forwardOnly_ && connection_ && AnsiStartsText("postgresql", connection_->Protocol()) &&
         Trim(indexFieldNames_).empty() && zdb::IsPgQuery(StatementText());
}

namespace {

// The first batch held: small, so that the first rows are in the reader's
// hands as soon as the server sends them; each batch after it is twice as
// large, up to FetchBatch, while a batch's records stay within a bound of
// bytes (wide rows come in fewer at a time, so that a batch of them does
// not take more memory than narrow ones).
constexpr int kFirstBatchRows = 100;
// The bound of the records of a batch held: the memory of a reading stays
// that of a batch, however many rows it passes.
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

void TZAbstractRODataset::OpenStream(TZConnection& connection) {
  // The statement streams its rows as the server makes them; the rows not
  // yet read wait in the link, not in memory.
  reader_ = connection.OpenStream(StatementText(), StatementParams(), queryTimeout_);
  reader_->SetOwner(streamOwner_.get());
  binaryRows_ = reader_->BinaryRows();
  forwardReading_ = streamOpen_ = true;
  rowsRead_ = serverRead_ = 0;
  rowCount_ = -1;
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

void TZAbstractRODataset::CloseStream() noexcept {
  if (!forwardReading_) return;
  forwardReading_ = false;
  rowCount_ = -1;
  spool_.reset();
  replaying_ = false;
  ReleaseStream();
}

void TZAbstractRODataset::ReleaseStream() noexcept {
  if (!streamOpen_) return;
  streamOpen_ = false;
  // Rows nobody will read are not made: the server is stopped.
  if (reader_) reader_->Abandon();
  reader_.reset();
  if (connection_) connection_->CheckLink();
}

bool TZAbstractRODataset::StreamWaiting() const noexcept {
  return streamOpen_ && reader_ && reader_->Waiting();
}

void TZAbstractRODataset::ServerRowsEnded() noexcept {
  rowCount_ = serverRead_;
  ReleaseStream();
}

int TZAbstractRODataset::TakeNextServerBatch() {
  try {
    const int asked = AskBatchRows();
    const int taken = TakeBatch(*reader_, asked);
    if (taken < asked) ServerRowsEnded();
    return taken;
  } catch (const EZLinkBusy&) {
    throw;
  } catch (...) {
    // The failure ended the statement on the server (or took the link):
    // the reading is over. The spool lacks the rest, so First runs the
    // statement again rather than end early.
    spool_.reset();
    ReleaseStream();
    throw;
  }
}

void TZAbstractRODataset::TakeRestOfStream() noexcept {
  // While the link waits for the stream's next row, its rest is left alone.
  if (!streamOpen_ || StreamWaiting()) return;
  try {
    zdb::TZRowSpool* spool = RestSpool();
    if (!spool) throw EZDatabaseError("The rows not yet read could not be kept: the temporary file failed");
    SpoolRest(*reader_, *spool);
    rowCount_ = serverRead_;
  } catch (const Exception& error) {
    deferredError_ = error.Clone();
  } catch (const std::exception& error) {
    deferredError_ = std::make_unique<EZDatabaseError>(error.what());
  }
  ReleaseStream();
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

void TZAbstractRODataset::SpoolRest(zdb::TZRowReader& reader, zdb::TZRowSpool& spool) {
  const TRecordLayout& layout = DataLayout();
  try {
    while (reader.ReadRow(rowBuffer_, layout, bindings_)) {
      spool.Append(rowBuffer_);
      ++serverRead_;
    }
  } catch (...) {
    if (connection_) connection_->CheckLink();
    throw;
  }
  if (!spool.Usable()) throw EZDatabaseError("The rows not yet read could not be kept: the temporary file failed");
}

void TZAbstractRODataset::RaiseDeferredError() {
  if (!deferredError_) return;
  std::unique_ptr<Exception> error = std::move(deferredError_);
  error->Raise();
}

int TZAbstractRODataset::TakeBatch(zdb::TZRowReader& reader, int most) {
  const TRecordLayout& layout = DataLayout();
  int taken = 0;
  std::int64_t bytes = 0;
  try {
    while (taken < most && reader.ReadRow(rowBuffer_, layout, bindings_)) {
      if (taken == 0 && Records().Count() > 0) DropPassedRecords();
      AddFetchedRecord(rowBuffer_);
      bytes += static_cast<std::int64_t>(rowBuffer_.size());
      if (spool_) spool_->Append(rowBuffer_);
      ++taken;
    }
  } catch (const EZLinkBusy&) {
    // Refused before its first row (a row is never refused half way).
    throw;
  } catch (...) {
    // The spool would miss the rows of the failed batch: First rewinds.
    spool_.reset();
    if (connection_) connection_->CheckLink();
    throw;
  }
  rowsRead_ += taken;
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
  rowsRead_ += taken;
  return taken;
}

bool TZAbstractRODataset::CanReplay() const {
  return spool_ && spool_->Usable() && spoolFrom_ == 0 && spool_->Count() == serverRead_;
}

void TZAbstractRODataset::StartReplay() {
  spool_->Rewind();
  replaying_ = true;
  rowsRead_ = 0;
  ClearRecords();
  SetAllRowsFetched(false);
  RangeChanged();
}

void TZAbstractRODataset::RewindStream() {
  // The server's rows cannot go back: the statement runs again.
  ReopenStream();
  deferredError_.reset();
  ClearRecords();
  SetAllRowsFetched(false);
  RangeChanged();
}

void TZAbstractRODataset::ReopenStream() {
  const bool stopped = spoolStopped_;
  CloseStream();
  try {
    OpenStream(CheckConnection());
  } catch (...) {
    // Still read forward only, past rows it no longer has: First runs the
    // statement again rather than show the rows held as the first ones.
    forwardReading_ = true;
    spoolStopped_ = stopped;
    throw;
  }
  spoolStopped_ = stopped;
  if (spoolStopped_) spool_.reset();
}

void TZAbstractRODataset::MoveStreamTo(std::int64_t rows) {
  if (!streamOpen_ || rows < serverRead_) {
    ReopenStream();
    // The spool misses the rows passed over.
    if (rows > 0) spool_.reset();
  }
  StartBatches();
  try {
    const TRecordLayout& layout = DataLayout();
    while (serverRead_ < rows && reader_->ReadRow(rowBuffer_, layout, bindings_)) ++serverRead_;
  } catch (const EZLinkBusy&) {
    throw;
  } catch (...) {
    ReleaseStream();
    throw;
  }
  if (serverRead_ < rows) ServerRowsEnded();
}

void TZAbstractRODataset::InternalFirst() {
  // Rows before those held were passed: they are read again from the start.
  if (forwardReading_ && rowsRead_ > Records().Count()) {
    if (CanReplay())
      StartReplay();
    else
      RewindStream();
  }
  TCustomMemDataSet::InternalFirst();
}

int TZAbstractRODataset::GetRecordCount() const {
  if (!forwardReading_) return TCustomMemDataSet::GetRecordCount();
  if (rowCount_ < 0) {
    // The server's rows cannot come back from counting the rest: the rest
    // is taken into the spool, counted there, and read from there; not
    // while the link waits for the next of them.
    if (StreamWaiting()) throw EZLinkBusy();
    auto* self = const_cast<TZAbstractRODataset*>(this);
    self->TakeRestOfStream();
    if (rowCount_ < 0 && deferredError_) {
      // Raised here, and again where the rows would have been read.
      std::unique_ptr<Exception> error = deferredError_->Clone();
      error->Raise();
    }
  }
  return static_cast<int>(std::max<std::int64_t>(rowCount_, 0));
}

bool TZAbstractRODataset::GetRecordCountKnown() const {
  if (!forwardReading_) return TCustomMemDataSet::GetRecordCountKnown();
  // Read forward only, the rows read are not all kept: the count is known
  // once the server's rows ended, or the rest was taken into the spool.
  return rowCount_ >= 0;
}

int TZAbstractRODataset::GetRecNo() const {
  const int inBatch = TCustomMemDataSet::GetRecNo();
  if (!forwardReading_) return inBatch;
  // The window may still show records whose batch went when the next one
  // came (a batch smaller than the window): the number a record was read
  // under counts, not where its look-alike in the new batch stands.
  if (const std::int64_t number = ActiveReadNumber(); number >= 0)
    return static_cast<int>(number + 1);
  if (inBatch <= 0) return inBatch;
  auto* self = const_cast<TZAbstractRODataset*>(this);
  return inBatch + static_cast<int>(rowsRead_ - self->Records().Count());
}

bool TZAbstractRODataset::BookmarkValid(const TBookmark& bookmark) const {
  return !forwardReading_ && TCustomMemDataSet::BookmarkValid(bookmark);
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
       zdb::FindProtocolParameters(protocol, sql, ReadsPlainBackslashes(Connection(), sql))) {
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
