/*
 * Keeps a data set's rows in a record store and answers the cursor hooks of TDataSet from it.
 * GetRecord moves cursor_, a store position, and asks FetchRows for more when it runs past the
 * last row held; each row is copied into the caller's buffer and tested against the range and the
 * filter. Posting, deleting, fetching and a new range mark visible_ stale, and BuildVisible makes
 * it again when a count or record number needs it. Emptying or dropping the rows raises
 * generation_, which turns earlier bookmarks invalid. TMemDataSet adds the master link, whose
 * parameters become the range.
 */
#include "platform/db/memdataset.h"

#include <algorithm>
#include <cstring>

#include "platform/db/datasource.h"
#include "platform/rtl/floats.h"

namespace qel {

QEL_RTTI(TCustomMemDataSet) {}

QEL_RTTI(TMemDataSet) {
  c.Property("FieldDefs", &TMemDataSet::GetFieldDefs, &TMemDataSet::SetFieldDefs);
  c.Property("DataSource", &TMemDataSet::MasterSource, &TMemDataSet::SetMasterSource);
  c.Property("Params", &TMemDataSet::Params, &TMemDataSet::SetParams);
}

namespace {

// Rows asked of a source at a time when the cursor runs past the last one.
constexpr int kFetchPacket = 256;

// The constant exists for its initializer, which registers the class during static initialization;
// nothing reads the value.
[[maybe_unused]] const bool memDataSetRegistered = [] {
  RegisterClasses({TMemDataSet::StaticClass()});
  return true;
}();

}  // namespace

// ---- TCustomMemDataSet ------------------------------------------------------------------

TCustomMemDataSet::TCustomMemDataSet(TComponent* owner)
    : TDataSet(owner), store_(&DataLayout()) {}

TCustomMemDataSet::~TCustomMemDataSet() {
  // Closing runs handlers and may fail; a destructor must not throw.
  try {
    if (Active()) Close();
  } catch (...) {
  }
}

void TCustomMemDataSet::InternalInitFieldDefs() {
  // A table defined by its fields alone gets definitions from them.
  if (FieldDefs()->Count() > 0) return;
  for (TField* field : *Fields()) {
    // Fields that are not stored, such as calculated ones, get no definition.
    if (!field->IsStored()) continue;
    TFieldDef* def = FieldDefs()->AddFieldDef();
    def->SetName(field->FieldName());
    def->SetSize(field->Size());
    def->SetDataType(field->DataType());
    def->SetRequired(field->Required());
  }
}

void TCustomMemDataSet::InternalOpen() {
  // The fields are opened before the slot kinds are collected, as the comparison below needs the
  // layout of this opening.
  OpenFields();
  std::vector<TSlotKind> layout;
  for (int i = 0; i < DataLayout().SlotCount(); ++i) layout.push_back(DataLayout().Kind(i));
  // Rows kept while closed stay only when they were written in this layout.
  if (layout != storedLayout_) {
    ClearRecords();
    storedLayout_ = std::move(layout);
  }
  cursor_ = -1;
  // Rows may have been kept from the last time, so the counter is forgotten and the next insert
  // looks for their highest value again.
  autoInc_ = -1;
  visibleValid_ = false;
  open_ = true;
}

// The rows stay in store_; only the cursor and the list of visible positions go. A later
// InternalOpen takes the rows up again if the slot kinds still agree.
void TCustomMemDataSet::InternalClose() {
  open_ = false;
  cursor_ = -1;
  visible_.clear();
  visibleValid_ = false;
}

// Leaves allFetched_ alone: whether a source has more rows is for the descendant to say. Raising
// generation_ makes DecodeBookmark refuse bookmarks taken before, even if a record id comes up
// again.
void TCustomMemDataSet::ClearRecords() {
  store_.Clear();
  dropped_ = 0;
  ++generation_;
  cursor_ = -1;
  autoInc_ = -1;
  visibleValid_ = false;
  fetchPacket_ = 0;
}

// With a BufferCount() of 20 the packets are 21, 42, 84, 168 and then 256 rows. The clamp keeps
// the first one between 1 and kFetchPacket.
int TCustomMemDataSet::NextFetchPacket() {
  // The first rows asked for after an open are a window's worth, so that a
  // grid shows its first screen without waiting for rows it does not show;
  // the packets then double up to the size at which a row costs least.
  fetchPacket_ = fetchPacket_ == 0 ? std::clamp(BufferCount() + 1, 1, kFetchPacket)
                                   : std::min(fetchPacket_ * 2, kFetchPacket);
  return fetchPacket_;
}

// The count is added to dropped_ before the store is recycled, so that Load goes on numbering
// without a gap: after 256 dropped rows the next one has position 0 and number 256. passedDropped_
// tells the loop that called FetchRows that its own position no longer holds.
void TCustomMemDataSet::DropPassedRecords() {
  // The next rows take the memory of those passed.
  dropped_ += store_.Count();
  store_.Recycle();
  ++generation_;
  cursor_ = -1;
  autoInc_ = -1;
  visibleValid_ = false;
  passedDropped_ = true;
}

void TCustomMemDataSet::AddFetchedRecord(std::string_view record) {
  store_.Append(record);
  visibleValid_ = false;
}

void TCustomMemDataSet::SetRecordValue(std::string& record, const TField* field,
                                       const Variant& value) const {
  const TRecordLayout& layout = DataLayout();
  const int slot = field->Slot();
  // Null and empty variants both become a null slot, so the conversions below see only real
  // values.
  if (value.IsNull() || value.IsEmpty()) {
    layout.SetNull(record, slot);
    return;
  }
  switch (field->SlotKind()) {
    case TSlotKind::Boolean:
      layout.Write<bool>(record, slot, value.AsBoolean());
      break;
    case TSlotKind::Int16:
      layout.Write<std::int16_t>(record, slot, static_cast<std::int16_t>(value.AsInteger()));
      break;
    case TSlotKind::Word:
      layout.Write<std::uint16_t>(record, slot, static_cast<std::uint16_t>(value.AsInteger()));
      break;
    case TSlotKind::Int32:
      layout.Write<std::int32_t>(record, slot, value.AsInteger());
      break;
    case TSlotKind::Int64:
      layout.Write<std::int64_t>(record, slot, value.AsInt64());
      break;
    case TSlotKind::Double:
      // Dates share the Double slot with plain floats, so the field's class decides how the
      // variant is converted.
      layout.Write<double>(record, slot,
                           dynamic_cast<const TDateTimeField*>(field) ? value.AsDate() : value.AsDouble());
      break;
    case TSlotKind::Currency:
      // Money is stored as the raw integer of the currency value, so no rounding through a float
      // takes place.
      layout.Write<std::int64_t>(record, slot, value.AsCurrency().Raw);
      break;
    case TSlotKind::Bytes:
      if (dynamic_cast<const TWideStringField*>(field) || dynamic_cast<const TWideMemoField*>(field)) {
        layout.WriteBytes(record, slot, BytesOfWide(value.AsWideString()));
      } else if (dynamic_cast<const TFMTBCDField*>(field)) {
        // Decimal fields are kept as text with a point, whatever separator the user's settings
        // have. Currency has its own conversion to avoid the detour through a double; a value that
        // is already text is stored as it stands.
        TFormatSettings settings = DefaultFormatSettings();
        settings.DecimalSeparator = '.';
        const std::string text = value.IsText() ? value.AsString()
                                 : value.BaseType() == varCurrency ? CurrToStr(value.AsCurrency(), settings)
                                                                   : FloatToStr(value.AsDouble(), settings);
        layout.WriteBytes(record, slot, text);
      } else {
        layout.WriteBytes(record, slot, value.AsString());
      }
      break;
  }
}

// Ends when FetchRows answers 0 or less. If the source drops passed rows while reading, the store
// holds just those added since the last drop.
void TCustomMemDataSet::FetchAll() {
  while (!allFetched_) {
    if (FetchRows(kFetchPacket) <= 0) allFetched_ = true;
  }
}

bool TCustomMemDataSet::Filtering() const { return IsFiltering(); }

// The two lists run in parallel, one value for each field. The cursor is not moved here;
// MasterChanged and MasterDisabled call First afterwards.
void TCustomMemDataSet::SetRange(std::vector<TField*> fields, std::vector<Variant> values) {
  rangeFields_ = std::move(fields);
  rangeValues_ = std::move(values);
  RangeChanged();
}

bool TCustomMemDataSet::RecordInRange(TRecordBuffer& buffer) {
  if (rangeFields_.empty()) return true;
  return RecordMatches(buffer, rangeFields_, rangeValues_, {});
}

// The range is asked first, so the filter runs only for records within it.
bool TCustomMemDataSet::Visible(TRecordBuffer& buffer) {
  if (!RecordInRange(buffer)) return false;
  return !Filtering() || RecordPassesFilter(buffer);
}

void TCustomMemDataSet::Load(TRecordBuffer& buffer, int position) const {
  const std::string_view record = store_.RecordAt(position);
  // The store's record never lies in the buffer's own block: appended to the
  // emptied buffer it is copied without a replace's checks for overlap.
  buffer.data.clear();
  buffer.data.append(record.data(), record.size());
  buffer.bookmark = store_.IdAt(position);
  buffer.position = position;
  // The number counts dropped rows too, while position is the place in the store as it is now.
  buffer.number = dropped_ + position;
  buffer.flag = bfCurrent;
}

TGetResult TCustomMemDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  switch (mode) {
    case gmCurrent: {
      // doCheck raises for a cursor that stands on no row; a row hidden by the range or filter
      // answers grError without raising.
      if (cursor_ < 0 || cursor_ >= store_.Count()) {
        if (doCheck) DatabaseError(dbmsg::NoSuchRecord, this);
        return grError;
      }
      Load(buffer, cursor_);
      if (!Visible(buffer)) return grError;
      return grOK;
    }
    case gmNext: {
      // From -1, before the first row, this gives 0. cursor_ itself changes only when a visible
      // row is found or the end is reached, so hidden rows are passed over in one call.
      int position = std::max(cursor_ + 1, 0);
      while (true) {
        if (position >= store_.Count()) {
          if (!allFetched_) {
            passedDropped_ = false;
            if (FetchRows(NextFetchPacket()) <= 0) allFetched_ = true;
            // When the fetch dropped the old rows, the first new one is at 0; otherwise the new
            // rows begin at the old count, where position already stands. The loop then tests the
            // count again, and an empty fetch ends in grEOF.
            if (passedDropped_) position = 0;
            visibleValid_ = false;
            continue;
          }
          cursor_ = store_.Count();
          return grEOF;
        }
        Load(buffer, position);
        // Without a range or a filter every record shows: asked of each
        // record read, it is answered here without the call.
        if ((rangeFields_.empty() && !Filtered()) || Visible(buffer)) {
          cursor_ = position;
          return grOK;
        }
        ++position;
      }
    }
    case gmPrior: {
      // A cursor at Count() starts with the last row; the min also covers a cursor left beyond the
      // end. Going back never fetches.
      int position = std::min(cursor_, store_.Count()) - 1;
      while (true) {
        if (position < 0) {
          cursor_ = -1;
          return grBOF;
        }
        Load(buffer, position);
        if (Visible(buffer)) {
          cursor_ = position;
          return grOK;
        }
        --position;
      }
    }
  }
  return grError;
}

// The cursor goes behind the last row, so that the following gmPrior finds the last visible one.
void TCustomMemDataSet::InternalLast() {
  FetchAll();
  cursor_ = store_.Count();
}

// The position in the buffer is only a hint, since inserts and deletes shift rows. It is used if
// the row there still has the buffer's id; otherwise the store searches for the id, and a negative
// result means the row is gone.
int TCustomMemDataSet::PositionOf(const TRecordBuffer& buffer) const {
  const auto id = static_cast<TRecordStore::RecordId>(buffer.bookmark);
  const std::int64_t hint = buffer.position;
  if (hint >= 0 && hint < store_.Count() && store_.IdAt(static_cast<int>(hint)) == id)
    return static_cast<int>(hint);
  return store_.IndexOf(id);
}

void TCustomMemDataSet::InternalSetToRecord(TRecordBuffer& buffer) {
  const int position = PositionOf(buffer);
  if (position >= 0) {
    cursor_ = position;
    buffer.position = position;
  }
}

// Eight bytes: the record id in the first four, the generation in the last four. The id finds the
// row wherever it has moved to; the generation ties it to the present filling of the store.
TBookmark TCustomMemDataSet::GetBookmarkData(const TRecordBuffer& buffer) const {
  TBookmark bookmark(8, '\0');
  const auto id = static_cast<std::uint32_t>(buffer.bookmark);
  std::memcpy(bookmark.data(), &id, 4);
  std::memcpy(bookmark.data() + 4, &generation_, 4);
  return bookmark;
}

bool TCustomMemDataSet::DecodeBookmark(const TBookmark& bookmark,
                                       TRecordStore::RecordId& id) const {
  if (bookmark.size() != 8) return false;
  std::uint32_t generation;
  std::memcpy(&id, bookmark.data(), 4);
  std::memcpy(&generation, bookmark.data() + 4, 4);
  // Both tests are needed: the generation refuses bookmarks from before the rows were emptied or
  // dropped, Contains those of rows deleted since.
  return generation == generation_ && store_.Contains(id);
}

void TCustomMemDataSet::SetBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) {
  TRecordStore::RecordId id = 0;
  if (bookmark.size() == 8) std::memcpy(&id, bookmark.data(), 4);
  buffer.bookmark = id;
  // No position is known from a bookmark, so -1 makes PositionOf search by id.
  buffer.position = -1;
  buffer.number = -1;
}

void TCustomMemDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  TRecordStore::RecordId id;
  if (!DecodeBookmark(bookmark, id)) DatabaseError(dbmsg::InvalidBookmark, this);
  cursor_ = store_.IndexOf(id);
}

bool TCustomMemDataSet::BookmarkValid(const TBookmark& bookmark) const {
  TRecordStore::RecordId id;
  return Active() && DecodeBookmark(bookmark, id);
}

// An empty bookmark sorts before any other, and two empty ones are equal. Valid ones compare by
// the present place of their rows, so positions 3 and 7 give -1. If either is no longer valid, the
// bytes are compared, which gives a stable order but says nothing about places.
int TCustomMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  TRecordStore::RecordId ida, idb;
  if (!DecodeBookmark(a, ida) || !DecodeBookmark(b, idb)) return a < b ? -1 : (a > b ? 1 : 0);
  const int pa = store_.IndexOf(ida), pb = store_.IndexOf(idb);
  return (pa > pb) - (pa < pb);
}

// One counter serves the data set. It is found at the first need by looking through the stored
// rows: with 3 and 7 present it becomes 7 and the new record gets 8; an empty table starts at 1. A
// value given by hand before that look needs no note, as the look will meet it in the store.
void TCustomMemDataSet::AssignAutoIncrements(std::string& record) {
  for (TField* field : DataFields()) {
    if (field->DataType() != ftAutoInc) continue;
    if (!DataLayout().IsNull(record, field->Slot())) {
      // A value given by hand moves the counter past it.
      if (autoInc_ >= 0)
        autoInc_ = std::max<Int64>(autoInc_, DataLayout().Read<std::int32_t>(record, field->Slot()));
      continue;
    }
    if (autoInc_ < 0) {
      autoInc_ = 0;
      for (int i = 0; i < store_.Count(); ++i) {
        const std::string_view row = store_.RecordAt(i);
        if (!DataLayout().IsNull(row, field->Slot()))
          autoInc_ = std::max<Int64>(autoInc_, DataLayout().Read<std::int32_t>(row, field->Slot()));
      }
    }
    DataLayout().Write<std::int32_t>(record, field->Slot(), static_cast<std::int32_t>(++autoInc_));
  }
}

void TCustomMemDataSet::InternalPost() {
  TRecordBuffer& buffer = *ActiveBuffer();
  if (State() == dsEdit) {
    // An edited record keeps its id and place, so bookmarks to it stay valid.
    store_.Replace(static_cast<TRecordStore::RecordId>(buffer.bookmark), buffer.data);
    const int position = PositionOf(buffer);
    if (position >= 0) cursor_ = position;
  } else {
    AssignAutoIncrements(buffer.data);
    int position;
    // At the end, the remaining rows are fetched first so that the new one really comes last.
    // Elsewhere it goes in at the place of the row whose bookmark the buffer carries, or at the
    // end if that row is gone.
    if (buffer.flag == bfEOF) {
      FetchAll();
      position = store_.Count();
    } else if (buffer.flag == bfBOF) {
      position = 0;
    } else {
      position = store_.IndexOf(static_cast<TRecordStore::RecordId>(buffer.bookmark));
      if (position < 0) position = store_.Count();
    }
    // From here the buffer stands for the new row and takes its id. The number is -1 because the
    // row was not read in sequence.
    buffer.bookmark = store_.Insert(position, buffer.data);
    buffer.position = position;
    buffer.number = -1;
    buffer.flag = bfCurrent;
    cursor_ = position;
  }
  Changed();
}

void TCustomMemDataSet::InternalDelete() {
  if (cursor_ < 0 || cursor_ >= store_.Count()) DatabaseError(dbmsg::NoSuchRecord, this);
  store_.Delete(cursor_);
  Changed();
}

// Positions are collected in ascending order, which the binary search in GetRecNo relies on.
// Fetching comes first because added rows mark the list stale; the flag is set last.
void TCustomMemDataSet::BuildVisible() {
  FetchAll();
  visible_.clear();
  TRecordBuffer scratch;
  for (int i = 0; i < store_.Count(); ++i) {
    Load(scratch, i);
    if (Visible(scratch)) visible_.push_back(i);
  }
  visibleValid_ = true;
}

// Asking for the count reads all rows still outstanding, and under a filter or range also tests
// each one, unless visible_ is still valid.
int TCustomMemDataSet::GetRecordCount() const {
  auto* self = const_cast<TCustomMemDataSet*>(this);
  self->FetchAll();
  if (!Filtering() && !self->HasRange()) {
    return store_.Count();
  }
  if (!visibleValid_) self->BuildVisible();
  return static_cast<int>(visible_.size());
}

const TRecordBuffer* TCustomMemDataSet::NumberedRecord() const {
  if (!Active() || WindowRecordCount() == 0 || State() == dsInsert) return nullptr;
  const TRecordBuffer* buffer = ActiveBuffer();
  return buffer->flag == bfEOF ? nullptr : buffer;
}

int TCustomMemDataSet::GetRecNo() const {
  const TRecordBuffer* buffer = NumberedRecord();
  if (!buffer) return 0;
  const int position = PositionOf(*buffer);
  if (position < 0) return 0;
  auto* self = const_cast<TCustomMemDataSet*>(this);
  if (!Filtering() && !self->HasRange()) return position + 1;
  if (!visibleValid_) self->BuildVisible();
  // With visible_ holding 2, 5 and 9, position 5 gives record number 2. A row that is not in the
  // list, such as one edited so that the filter now hides it, gives 0.
  auto it = std::lower_bound(visible_.begin(), visible_.end(), position);
  return it != visible_.end() && *it == position ? static_cast<int>(it - visible_.begin()) + 1 : 0;
}

// Taken from the buffer and not from the store, because a drop restarts store positions while the
// window may still show the older rows.
std::int64_t TCustomMemDataSet::ActiveReadNumber() const {
  const TRecordBuffer* buffer = NumberedRecord();
  if (!buffer || Filtering() || HasRange()) return -1;
  return buffer->number;
}

// Numbers run from 1 and count visible rows only. An invalid one raises before the scroll handlers
// run and before cursor_ changes.
void TCustomMemDataSet::InternalSetRecNo(int value) {
  CheckBrowseMode();
  FetchAll();
  int position;
  if (!Filtering() && !HasRange()) {
    if (value < 1 || value > store_.Count()) DatabaseError(dbmsg::NoSuchRecord, this);
    position = value - 1;
  } else {
    if (!visibleValid_) BuildVisible();
    if (value < 1 || value > static_cast<int>(visible_.size()))
      DatabaseError(dbmsg::NoSuchRecord, this);
    position = visible_[static_cast<std::size_t>(value - 1)];
  }
  DoBeforeScroll();
  cursor_ = position;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

bool TCustomMemDataSet::LocateRecord(const std::vector<TField*>& fields,
                                     const std::vector<Variant>& values, TLocateOptions options,
                                     TBookmark& found) {
  // Calculated fields are worked out only when one of the searched fields is not stored, and only
  // for rows that are visible.
  const bool needCalc =
      std::any_of(fields.begin(), fields.end(), [](const TField* f) { return !f->IsStored(); });
  // Rows are read into a buffer of their own, so the active record is not overwritten; the caller
  // gets a bookmark to go to.
  TRecordBuffer scratch;
  for (int i = 0;; ++i) {
    if (i >= store_.Count()) {
      if (allFetched_) break;
      passedDropped_ = false;
      if (FetchRows(kFetchPacket) <= 0) allFetched_ = true;
      if (passedDropped_) i = -1;
      visibleValid_ = false;
      continue;
    }
    Load(scratch, i);
    if (!Visible(scratch)) continue;
    if (needCalc) GetCalcFields(scratch);
    if (RecordMatches(scratch, fields, values, options)) {
      found = GetBookmarkData(scratch);
      return true;
    }
  }
  return false;
}

// ---- TMemDataSet ----------------------------------------------------------------------------

TMemDataSet::TMemDataSet(TComponent* owner)
    : TCustomMemDataSet(owner), params_(std::make_unique<TParams>(this)) {}

TMemDataSet::~TMemDataSet() {
  // The link goes while the parameters still exist. reset() empties the pointer before it deletes
  // the link, so MasterSource() already answers null during that deletion.
  masterLink_.reset();
}

void TMemDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs()->Count() == 0) {
    FieldDefs()->SetUpdated(false);
  }
  // InternalOpen would keep the rows if the layout is unchanged, so they are cleared before
  // opening.
  ClearRecords();
  Open();
}

void TMemDataSet::EmptyDataSet() {
  if (!Active()) {
    ClearRecords();
    return;
  }
  // A pending edit is settled before its row disappears; First then makes the window read the
  // empty store.
  CheckBrowseMode();
  ClearRecords();
  First();
}

void TMemDataSet::SetFieldDefs(TFieldDefs* defs) {
  if (defs && defs != FieldDefs()) FieldDefs()->Assign(defs);
}

TDataSource* TMemDataSet::MasterSource() const noexcept {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TMemDataSet::SetMasterSource(TDataSource* source) {
  if (source == MasterSource()) return;
  // Checked before anything changes, so a refused source leaves the present link as it was.
  TMasterDataLink::CheckNotCircular(this, source);
  if (!masterLink_) masterLink_ = std::make_unique<TMasterDataLink>(this);
  masterLink_->SetDataSource(source);
  // Without a master nothing would replace the last range, so it is lifted here and the rows are
  // shown from the first.
  if (!source) {
    ClearRange();
    if (Active()) First();
  }
}

void TMemDataSet::SetParams(TParams* params) {
  if (params && params != params_.get()) params_->Assign(params);
}

// Parameters with no field of the same name are left out; if none has one, the range is empty and
// every row passes it. The range is set before First, because First reads its rows through it.
void TMemDataSet::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  std::vector<TField*> fields;
  std::vector<Variant> values;
  for (int i = 0; i < params_->Count(); ++i) {
    TParam* param = params_->Items(i);
    if (TField* field = FindField(param->Name())) {
      fields.push_back(field);
      values.push_back(param->IsNull() ? Variant::Null() : param->Value());
    }
  }
  SetRange(std::move(fields), std::move(values));
  First();
}

void TMemDataSet::MasterDisabled() {
  if (!Active()) return;
  ClearRange();
  First();
}

}  // namespace qel
