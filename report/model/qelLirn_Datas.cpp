/*
 * Gives a query over a data set and a hand table one way of being opened, moved and read. Each
 * kind has a table of plain functions with the same slots, and TLirnData calls through the table
 * its Kind selects. A query source moves its data set, and its fields fetch their value from there
 * at each read. A hand source moves RecIndex through Records, and LoadRecord must then copy the
 * record into the fields, which otherwise keep the previous values. Both kinds pass over records
 * by the same skip formula, which reads the source's current record. TLirnRecordReader shortens
 * query reads by keeping what it looked up until Forget is called.
 */
#include "report/model/qelLirn_Datas.h"

#include <limits>

#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/zdb/zdataset.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

// ---- Fields ----------------------------------------------------------------------

namespace {

bool DatasBlank(const Variant& value) { return value.IsNull() || value.IsEmpty(); }

// The type is first reduced to its basic type, so every type that reduces to integer or float
// counts as numeric, while booleans and date-times do not.
bool DatasIsNumericType(TFieldType type) {
  const TFieldType basic = BasicFieldTypes[static_cast<size_t>(type)];
  return basic == ftInteger || basic == ftFloat;
}

}  // namespace

std::int32_t HandFieldDataSize(TFieldType dataType) {
  switch (BasicFieldTypes[static_cast<size_t>(dataType)]) {
    case ftInteger: return 4;
    case ftBoolean: return 1;
    case ftFloat:
    case ftDateTime: return 8;
    default: return 0;
  }
}

// The typed getters turn a Null or unassigned value into an empty text, 0 or false instead of
// converting it; GetIsNull is what tells such a value from a real zero.
std::string TLirnHField::GetAsString() const { return DatasBlank(Value) ? std::string() : VarToStr(Value); }
std::int32_t TLirnHField::GetAsInteger() const { return DatasBlank(Value) ? 0 : Value.AsInteger(); }
double TLirnHField::GetAsFloat() const { return DatasBlank(Value) ? 0 : Value.AsDouble(); }
double TLirnHField::GetAsDateTime() const { return DatasBlank(Value) ? 0 : Value.AsDate(); }
bool TLirnHField::GetAsBoolean() const { return DatasBlank(Value) ? false : Value.AsBoolean(); }

namespace {

// The data-set field at `fieldNo` of the source's data set; nil when there
// is none. Within the count, the list's own bounds check would only repeat
// the one here.
inline TField* DatasDataField(const TLirnData* source, int fieldNo) {
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  // An unbound field has FieldNo -1 and ends here as well. With three fields in the data set, 0 to
  // 2 pass and 3 gives nil.
  if (!dataSet || !dataSet->Active() || fieldNo < 0 || fieldNo >= dataSet->FieldCount()) return nullptr;
  return dataSet->Fields()->begin()[fieldNo];
}

}  // namespace

TField* TLirnQField::DataField() const { return DatasDataField(Source, FieldNo); }

// A query field whose data set is closed or gone reads as Null.
Variant TLirnQField::GetValue() const {
  TField* field = DataField();
  return field ? field->AsVariant() : Variant::Null();
}
TLirnQField::TPlainRead TLirnQField::PlainReadOfClass(TClass kind) {
  // Classes are compared for identity, so a class derived from one of these is read through its
  // own AsVariant. A new kind added here also needs its case in ReadSlot, whose default branch
  // reads the slot as a date.
  if (kind == TStringField::StaticClass() || kind == TMemoField::StaticClass()) return prText;
  if (kind == TIntegerField::StaticClass()) return prInt32;
  if (kind == TFloatField::StaticClass()) return prDouble;
  if (kind == TBCDField::StaticClass()) return prBCD;
  if (kind == TDateTimeField::StaticClass() || kind == TDateField::StaticClass() ||
      kind == TTimeField::StaticClass())
    return prDate;
  return prVirtual;
}

void TLirnQField::ReadValue(Variant& into) const {
  TField* field = DatasDataField(Source, FieldNo);
  if (!field) {
    into = Variant::Null();
    return;
  }
  // Browsing, no value is being written: the field reads its data set's
  // current record, which is read here straight, without the calls.
  const TPlainRead read = PlainReadOf(field->ClassType());
  const TDataSet* dataSet = field->DataSet();
  if (read == prVirtual || dataSet->State() != dsBrowse) {
    into = field->AsVariant();
    return;
  }
  // The record is asked for only when the field has a slot; a negative slot and a missing record
  // both read as Null.
  const std::string* record = field->Slot() >= 0 ? dataSet->FieldRecord(field) : nullptr;
  if (!record) {
    into = Variant::Null();
    return;
  }
  ReadSlot(read, dataSet->LayoutOf(field), *record, field->Slot(), into);
}

bool TLirnRecordReader::Take() noexcept {
  const TDataSet* dataSet = FSource ? FSource->DataSet() : nullptr;
  // On failure FTaken stays false, so Read falls back to the field itself and the next read tries
  // again. On success FRecord may still be nil, which Read answers with Null.
  if (!dataSet || !dataSet->BrowsedRecord(FRecord)) return false;
  FDataSet = dataSet;
  FFieldCount = dataSet->FieldCount();
  // This is a bare pointer into the data set's field list, good only while that list stands; hence
  // the rule to call Forget before other code may change it.
  FFields = std::to_address(dataSet->Fields()->begin());
  FVersion = dataSet->FieldsVersion();
  FTaken = true;
  return true;
}

bool TLirnRecordReader::Plan(const TLirnQField& field, const TField& dataField) const {
  const TLirnQField::TPlainRead read = field.PlainReadOf(dataField.ClassType());
  // Nothing is kept for a field that must be read through its class, so Read asks again each time
  // and takes the slow path.
  if (read == TLirnQField::prVirtual || dataField.DataSet() != FDataSet) return false;
  field.FPlanRead = read;
  field.FPlanSlot = dataField.Slot();
  field.FPlanStored = dataField.IsStored();
  field.FPlanLayout = &FDataSet->LayoutOf(&dataField);
  field.FPlanField = &dataField;
  // The version and the field pointer together mark the plan as current: Read reuses it only when
  // both still match, so a changed field list forces a new plan.
  field.FPlanVersion = FVersion;
  return true;
}

bool TLirnRecordReader::SlotOf(const TLirnQField& field, TColumnRead& read) {
  // Take has to come before the check against FFieldCount, because it is what sets the count.
  if (field.Source != FSource || (!FTaken && !Take()) || field.FieldNo < 0 || field.FieldNo >= FFieldCount)
    return false;
  const TField* dataField = FFields[field.FieldNo];
  if (!dataField || !Plan(field, *dataField)) return false;
  // The reading is filled only when true is returned. The slot is passed on as it is and may be
  // negative, which Read treats as Null.
  read.Layout = field.FPlanLayout;
  read.Slot = field.FPlanSlot;
  read.Read = static_cast<std::uint8_t>(field.FPlanRead);
  read.Stored = field.FPlanStored;
  return true;
}

void TLirnRecordReader::ReadThroughField(const TLirnQField& field, Variant& into) {
  field.ReadValue(into);
  Forget();
}

// The typed getters use the data-set field's own conversions rather than converting GetValue's
// result; with no field to read they give an empty text, 0 or false.
std::string TLirnQField::GetAsString() const {
  TField* field = DataField();
  return field ? field->AsString() : std::string();
}
std::int32_t TLirnQField::GetAsInteger() const {
  TField* field = DataField();
  return field ? field->AsInteger() : 0;
}
double TLirnQField::GetAsFloat() const {
  TField* field = DataField();
  return field ? field->AsFloat() : 0;
}
double TLirnQField::GetAsDateTime() const {
  TField* field = DataField();
  return field ? field->AsDateTime() : 0;
}
bool TLirnQField::GetAsBoolean() const {
  TField* field = DataField();
  return field && field->AsBoolean();
}
bool TLirnQField::GetIsNull() const {
  TField* field = DataField();
  return !field || field->IsNull();
}

TLirnField& TLirnFields::AddHField(const std::string& name, TFieldType dataType, std::int32_t size) {
  auto field = std::make_unique<TLirnHField>();
  field->Name = name;
  field->DataType = dataType;
  field->DataSize = HandFieldDataSize(dataType);
  field->Size = size;
  field->Numeric = DatasIsNumericType(dataType);
  // The list holds the field by pointer, so the returned reference stays good while more fields
  // are added, until the list is cleared.
  return *FItems.emplace_back(std::move(field));
}

TLirnField& TLirnFields::AddQField(TField* dataField) {
  auto field = std::make_unique<TLirnQField>();
  field->Name = dataField->FieldName();
  field->DataType = dataField->DataType();
  field->DataSize = dataField->DataSize();
  field->Size = dataField->DisplayWidth();
  field->Numeric = DatasIsNumericType(dataField->DataType());
  field->Source = Owner;
  // The field is bound by position and not by pointer, so it can outlive the closing and reopening
  // of its data set.
  field->FieldNo = dataField->Index();
  return *FItems.emplace_back(std::move(field));
}

int TLirnFields::IndexOfName(const std::string& name) const {
  // Names match without regard to case, and the first of several equal names wins.
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(FItems[static_cast<size_t>(i)]->Name, name)) return i;
  return -1;
}

int TLirnFields::IndexOfNameExact(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->Name == name) return i;
  return -1;
}

// ---- The operations of the two kinds ------------------------------------------------

namespace {

// The skip formula passes over the records for which it yields true.
bool DatasSkipped(TLirnData& data) {
  if (!data.SkipFormula) return false;
  const Variant result = data.SkipFormula->Execute();
  // A formula that yields Null keeps the record. The callers move first and ask afterwards, since
  // the formula is about the record now current.
  return !DatasBlank(result) && result.AsBoolean();
}

int HandCount(const TLirnData& data) {
  return data.Records ? static_cast<int>(data.Records->Items.size()) : 0;
}

void QueryNext(TLirnData& data) {
  TDataSet* dataSet = data.DataSet();
  if (!dataSet) return;
  // The move happens at least once, and Eof is tested before the formula so that it is not
  // computed past the end. If records 2 and 3 of four are skipped, a step from 1 lands on 4.
  do dataSet->Next();
  while (!dataSet->Eof() && DatasSkipped(data));
}

void QueryFirst(TLirnData& data) {
  TDataSet* dataSet = data.DataSet();
  if (!dataSet) return;
  dataSet->First();
  if (!dataSet->Eof() && DatasSkipped(data)) QueryNext(data);
}

// A source without a data set is at its start and at its end at once, so a loop that runs until
// Eof does nothing.
bool QueryBof(const TLirnData& data) { return !data.DataSet() || data.DataSet()->Bof(); }
bool QueryEof(const TLirnData& data) { return !data.DataSet() || data.DataSet()->Eof(); }
bool QueryActive(const TLirnData& data) { return data.DataSet() && data.DataSet()->Active(); }

void QueryOpen(TLirnData& data) {
  TDataSet* dataSet = data.DataSet();
  if (!dataSet) return;
  // A data set already open is only rewound: its field list is not rebuilt here.
  if (dataSet->Active()) {
    QueryFirst(data);
    return;
  }
  // Both passes read the source from its start to its end and never hold
  // a row behind them: a server query keeps only its current batch.
  if (auto* query = dynamic_cast<TZAbstractRODataset*>(dataSet)) query->SetForwardOnly(true);
  dataSet->Open();
  // The fields can be listed only once the data set is open. Clearing the list destroys the old
  // field objects, so references to them must not be kept across an opening.
  data.Fields.Clear();
  for (int i = 0; i < dataSet->FieldCount(); ++i) data.Fields.AddQField((*dataSet->Fields())[i]);
}

void QueryClose(TLirnData& data) {
  if (data.DataSet()) data.DataSet()->Close();
}

// The data set raises its own error for a missing field.
int QueryFieldIndex(TLirnData& data, const std::string& name) {
  if (!data.DataSet()) throw EInvalidOperation("The data source " + data.Alias + " has no data set");
  return data.DataSet()->FieldByName(name)->Index();
}

// The passes only save a source at its first record or at its end; those
// two positions are restored by moving there, which a data set that reads
// forward only can do too. Any other position goes through a bookmark.
void QuerySavePosition(TLirnData& data) {
  data.SavedHasRecord = data.HasRecord;
  data.SavedBookmark.clear();
  TDataSet* dataSet = data.DataSet();
  // A closed data set counts as being at its start, and so does an empty one, where Bof and Eof
  // both hold. An empty bookmark with SavedAtStart off therefore means the end.
  data.SavedAtStart = !dataSet || !dataSet->Active() || dataSet->Bof();
  if (!data.SavedAtStart && dataSet && !dataSet->Eof()) data.SavedBookmark = dataSet->GetBookmark();
}

void QueryRestorePosition(TLirnData& data) {
  TDataSet* dataSet = data.DataSet();
  if (dataSet && dataSet->Active()) {
    if (data.SavedAtStart) {
      // Going back to the start applies the skip formula again, so the source stands on the first
      // record that is not skipped.
      QueryFirst(data);
    } else if (!data.SavedBookmark.empty()) {
      dataSet->GotoBookmark(data.SavedBookmark);
      // A bookmark serves one restore; a second restore without a new save would take the branch
      // for the end.
      data.SavedBookmark.clear();
    } else {
      // Neither the start nor a bookmark was saved, so the source was at its end: the step beyond
      // the last record makes Eof hold again.
      dataSet->Last();
      dataSet->Next();
    }
  }
  data.HasRecord = data.SavedHasRecord;
}

int QueryFieldCount(const TLirnData& data) { return data.DataSet() ? data.DataSet()->FieldCount() : 0; }
int QueryRecordCount(const TLirnData& data) { return data.DataSet() ? data.DataSet()->RecordCount() : 0; }

// Runs the statement again by closing and reopening. If five fields were bound and the new result
// has three columns, the last two fields read as Null; additional columns get no field.
void QueryRefresh(TLirnData& data) {
  TDataSet* dataSet = data.DataSet();
  if (!dataSet) return;
  dataSet->Close();
  dataSet->Open();
  // The statement may have changed: the fields stay, bound by position
  // (a query field reads the data-set field at its index).
  for (int i = 0; i < data.Fields.Count(); ++i)
    if (auto* field = dynamic_cast<TLirnQField*>(data.Fields.GetItem(i))) field->FieldNo = i;
}

// A query source has no record list of its own to empty; the function fills the slot so that
// callers need not ask for the kind.
void QueryClearRecords(TLirnData&) {}

void HandNext(TLirnData& data) {
  for (;;) {
    // At the end RecIndex stays on the last record and only AtEof tells that the table is
    // exhausted. With three records, a step from index 2 leaves index 2 and the values already
    // loaded.
    if (data.RecIndex >= HandCount(data) - 1) {
      data.AtEof = true;
      data.AtBof = HandCount(data) == 0;
      return;
    }
    ++data.RecIndex;
    data.AtBof = false;
    // The record must be loaded before the skip formula is asked, because the formula sees the
    // values held in the fields.
    data.LoadRecord();
    if (!DatasSkipped(data)) return;
  }
}

void HandFirst(TLirnData& data) {
  // At index 0 nothing is reloaded: the fields are taken to hold the first record already.
  if (data.RecIndex > 0) {
    data.RecIndex = 0;
    data.LoadRecord();
  }
  data.AtBof = true;
  data.AtEof = HandCount(data) == 0;
  if (!data.AtEof && DatasSkipped(data)) HandNext(data);
}

bool HandBof(const TLirnData& data) { return data.AtBof; }
bool HandEof(const TLirnData& data) { return data.AtEof; }
bool HandActive(const TLirnData& data) { return data.IsActive; }

void HandOpen(TLirnData& data) {
  data.RecIndex = 0;
  data.IsActive = true;
  data.AtBof = true;
  data.AtEof = HandCount(data) == 0;
  // Records filled before the opening are kept. For an empty table this call sets the fields to
  // Null.
  data.LoadRecord();
}

void HandClose(TLirnData& data) {
  data.IsActive = false;
  // Closing a hand table discards its records, whereas the fields keep the values loaded last.
  data.Records.reset();
}

// A missing name gives -1 here, while the query counterpart raises an error, so a caller serving
// both kinds must expect either.
int HandFieldIndex(TLirnData& data, const std::string& name) { return data.Fields.IndexOfName(name); }

void HandSavePosition(TLirnData& data) {
  data.SavedRecIndex = data.RecIndex;
  data.SavedHasRecord = data.HasRecord;
}

void HandRestorePosition(TLirnData& data) {
  if (data.SavedRecIndex != data.RecIndex) {
    data.RecIndex = data.SavedRecIndex;
    data.LoadRecord();
  }
  // The Bof and Eof flags are not saved: after a restore both are off unless the table is empty,
  // and HasRecord carries the saved state.
  const bool empty = HandCount(data) == 0;
  data.AtBof = empty;
  data.AtEof = empty;
  data.HasRecord = data.SavedHasRecord;
}

int HandFieldCount(const TLirnData& data) { return data.Fields.Count(); }
int HandRecordCount(const TLirnData& data) { return HandCount(data); }
void HandRefresh(TLirnData&) {}

void HandClearRecords(TLirnData& data) {
  if (!data.Records) data.Records = std::make_unique<TLirnRecords>();
  // RecIndex and the loaded field values are left alone; they follow at the next opening or load.
  data.Records->Items.clear();
}

// The entries are matched to the slots by position, here and in HandOps. Several slots share a
// signature, so two swapped entries would still compile.
const TLirnDataOps QueryOps = {
    &QueryFirst,        &QueryNext,           &QueryBof,        &QueryEof,
    &QueryActive,       &QueryOpen,           &QueryClose,      &QueryFieldIndex,
    &QuerySavePosition, &QueryRestorePosition, &QueryFieldCount, &QueryRecordCount,
    &QueryRefresh,      &QueryClearRecords,
};

const TLirnDataOps HandOps = {
    &HandFirst,        &HandNext,           &HandBof,        &HandEof,
    &HandActive,       &HandOpen,           &HandClose,      &HandFieldIndex,
    &HandSavePosition, &HandRestorePosition, &HandFieldCount, &HandRecordCount,
    &HandRefresh,      &HandClearRecords,
};

}  // namespace

void ReadSourceOnce(TLirnData& data) {
  // Only a ZDBC-style query data set is affected; for another data set, or none, the cast gives
  // nil and nothing happens.
  if (data.Kind == rdtHandle) return;
  if (auto* query = dynamic_cast<TZAbstractRODataset*>(data.DataSet())) query->StopSpoolingRows();
}

bool CountingReadsAhead(const TLirnData& data) {
  if (data.Kind == rdtHandle) return false;
  const auto* query = dynamic_cast<const TZAbstractRODataset*>(data.DataSet());
  return query && query->ForwardOnly();
}

// ---- TLirnData ---------------------------------------------------------------------

const TLirnDataOps& TLirnData::Ops() const {
  // The table is chosen at first use and then kept, so a later change of kind must go through
  // SetKind, which replaces it.
  if (!FOps) FOps = Kind == rdtHandle ? &HandOps : &QueryOps;
  return *FOps;
}

IQueryControl* TLirnData::GetQueryControl() const {
  IQueryControl* control = nullptr;
  if (FDataSet && Supports(FDataSet, &control)) return control;
  return nullptr;
}

void TLirnData::SetKind(TLirnDataType kind) {
  Kind = kind;
  FOps = kind == rdtHandle ? &HandOps : &QueryOps;
  // A hand source starts with a new empty list, so calling this on a filled hand table drops its
  // records.
  if (kind == rdtHandle) Records = std::make_unique<TLirnRecords>();
}

void TLirnData::Reset(TLirnDataType kind) {
  TDataSet* dataSet = FDataSet;
  // The source owns its data set here. It is detached before the deletion so that the source does
  // not point at a freed object meanwhile.
  SetDataSet(nullptr);
  delete dataSet;
  if (Records) Records->Items.clear();
  Cached = false;
  delete Cash;
  Cash = nullptr;
  SetKind(kind);
}

TLirnField* TLirnData::FindField(const std::string& name) const {
  const int index = Fields.IndexOfName(name);
  return index >= 0 ? Fields.GetItem(index) : nullptr;
}

void TLirnData::LoadRecord() {
  // An index outside the records makes every hand field Null. A record shorter than the field list
  // is allowed: with two values and three fields, the third field reads as Null.
  const bool inside = RecIndex >= 0 && RecIndex < HandCount(*this);
  for (int i = 0; i < Fields.Count(); ++i) {
    auto* field = dynamic_cast<TLirnHField*>(Fields.GetItem(i));
    if (!field) continue;
    if (!inside) {
      field->Value = Variant::Null();
      continue;
    }
    const TLirnRecord& record = Records->Items[static_cast<size_t>(RecIndex)];
    field->Value = static_cast<size_t>(i) < record.size() ? record[static_cast<size_t>(i)] : Variant::Null();
  }
}

TLirnRecord& TLirnData::AddEmptyRecord() {
  if (!Records) Records = std::make_unique<TLirnRecords>();
  // The new record has one Null for each present field. Use the returned reference before the list
  // changes again.
  return Records->Items.emplace_back(static_cast<size_t>(Fields.Count()), Variant::Null());
}

void TLirnData::AppendCurrentRecord() {
  TLirnRecord& record = AddEmptyRecord();
  for (int i = 0; i < Fields.Count(); ++i) SetRecordValue(record, i);
}

void TLirnData::SetRecordValue(TLirnRecord& record, int fieldIndex) {
  if (fieldIndex < 0 || fieldIndex >= Fields.Count()) return;
  // A record made before fields were added grows on demand: writing index 3 into a record of one
  // value makes it four long, with Null at 1 and 2.
  if (record.size() <= static_cast<size_t>(fieldIndex)) record.resize(static_cast<size_t>(fieldIndex) + 1, Variant::Null());
  record[static_cast<size_t>(fieldIndex)] = Fields.GetItem(fieldIndex)->GetValue();
}

void TLirnData::DeleteLastRecord() {
  if (Records && !Records->Items.empty()) Records->Items.pop_back();
}

void TLirnData::AppendRecordFromText(const std::string& text) {
  // Only as many items as there are fields are split off: surplus items are
  // dropped, and a long text costs one pass.
  std::vector<std::string> items;
  const int count = Fields.Count();
  // Text positions count from 1, and NextEscapedItem moves pos on past each item.
  int pos = 1;
  std::string item;
  for (int i = 0; i < count; ++i) {
    const bool more = NextEscapedItem(item, text, pos, ',');
    // The item is kept before the result is tested, since the call that reports no more items has
    // still delivered the last one. For three fields, "5,7" fills two and leaves the third Null.
    items.push_back(item);
    if (!more) break;
  }
  TLirnRecord& record = AddEmptyRecord();
  for (int i = 0; i < count && static_cast<size_t>(i) < items.size(); ++i)
    StrToVariantOfType(record[static_cast<size_t>(i)], items[static_cast<size_t>(i)],
                       Fields.GetItem(i)->DataType, true);
}

// -1 means there is no record list at all, and 0 means that the list is empty.
int TLirnData::RecordCountOrNone() const { return Records ? HandCount(*this) : -1; }

// ---- TLirnDatas ----------------------------------------------------------------------

TLirnData& TLirnDatas::AddNewSource() {
  TLirnData& data = Add(std::string());
  data.SetKind(rdtQuery);
  return data;
}

TLirnData& TLirnDatas::AddNew(const std::string& alias, TLirnDataType kind) {
  TLirnData& data = AddNewSource();
  data.SetKind(kind);
  data.Alias = alias;
  return data;
}

TLirnData& TLirnDatas::FindOrAdd(const std::string& alias, TLirnDataType kind) {
  if (TLirnData* data = FindByAlias(alias)) {
    // An existing source keeps its own kind, as the kind passed in serves only a new one. Closing
    // it also empties a hand table, so the caller must fill it again.
    data->Close();
    return *data;
  }
  return AddNew(alias, kind);
}

}  // namespace qel
