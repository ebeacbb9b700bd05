/*
 * Gives dataset columns their typed access: definitions create field objects, and the fields
 * convert between the bytes of a record slot and text, numbers, dates, variants or blobs. A
 * TFieldDef gets a class from the dataset or DefaultFieldClass, configures an instance and
 * attaches it last; the dataset's TFields list then owns it and finds it by name, number or
 * position. Reads go through ReadRecord and the record layout. Writes begin in BeginWrite, which
 * demands a record open for writing, and finish in EndWrite, which validates a scratch copy, when
 * there is one, before it replaces the live record. Changes of size, kind or owning dataset need a
 * closed dataset, while changes of appearance just notify an active one.
 */
#include "platform/db/fields.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/classes/streams.h"
#include "platform/db/dataset.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

// ---- Published members ---------------------------------------------------------------

QEL_RTTI(TFieldDef) {
  c.Property("Name", &TFieldDef::Name, &TFieldDef::SetName);
  c.Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType);
  c.Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0);
  c.Property("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
  c.Property("Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes);
}
QEL_RTTI(TFieldDefs) {}

QEL_RTTI(TField) {
  c.Property("Alignment", &TField::Alignment, &TField::SetAlignment);
  c.Property("DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression);
  // The getter falls back to FieldName while no label is set, so its result alone can't tell
  // whether a label was assigned. The Stored predicate has to answer that. DisplayWidth below has
  // the same need, since its getter falls back to a computed width.
  c.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
      .Stored(&TField::IsDisplayLabelStored);
  c.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
      .Stored(&TField::IsDisplayWidthStored);
  c.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  c.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
  // The index is computed from the field's position in the dataset's list, so it isn't stored: the
  // order of the list already carries it.
  c.Property("Index", &TField::Index, &TField::SetIndex).Stored(false);
  c.Property("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
  c.Property("Lookup", &TField::Lookup, &TField::SetLookup).Stored(false);
  c.Property("Calculated", &TField::Calculated, &TField::SetCalculated).Stored(false);
  c.Property("LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false);
  c.Property("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
  c.Property("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
  c.Property("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
  c.Property("Origin", &TField::Origin, &TField::SetOrigin);
  c.Property("ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags);
  c.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
  c.Property("Required", &TField::Required, &TField::SetRequired).Default(false);
  c.Property("Visible", &TField::Visible, &TField::SetVisible).Default(true);
  // An event is a public data member, so the same member pointer serves for reading and for
  // writing.
  c.Property("OnChange", &TField::OnChange, &TField::OnChange);
  c.Property("OnGetText", &TField::OnGetText, &TField::OnGetText);
  c.Property("OnSetText", &TField::OnSetText, &TField::OnSetText);
  c.Property("OnValidate", &TField::OnValidate, &TField::OnValidate);
}

QEL_RTTI(TStringField) {
  c.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
  c.Property("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar).Default(false);
  // The declared default has to agree with the size_ = 20 set in the TStringField constructor.
  // TBCDField (4), TFMTBCDField (4) and TBinaryField (16) keep the same pairing, so change both
  // places together.
  c.Property("Size", &TField::Size, &TField::SetSize).Default(20);
  c.Property("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate)
      .Default(true);
}
QEL_RTTI(TWideStringField) {}
QEL_RTTI(TGuidField) {}

QEL_RTTI(TNumericField) {
  c.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  c.Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}
QEL_RTTI(TIntegerField) {
  c.Property("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0);
  c.Property("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0);
}
QEL_RTTI(TSmallintField) {}
QEL_RTTI(TWordField) {}
QEL_RTTI(TAutoIncField) {}
QEL_RTTI(TLargeintField) {}
QEL_RTTI(TFloatField) {
  c.Property("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency).Default(false);
  c.Property("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue);
  c.Property("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue);
  // Matches SetPrecision, which turns requests below 2 into 15.
  c.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
}
QEL_RTTI(TCurrencyField) {
  // Declared again because the TCurrencyField constructor switches the flag on, so the inherited
  // default of false would not describe a fresh object.
  c.Property("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency).Default(true);
}
QEL_RTTI(TBCDField) {
  c.Property("Currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency).Default(false);
  c.Property("MaxValue", &TBCDField::MaxValue, &TBCDField::SetMaxValue);
  c.Property("MinValue", &TBCDField::MinValue, &TBCDField::SetMinValue);
  c.Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0);
  c.Property("Size", &TField::Size, &TField::SetSize).Default(4);
}
QEL_RTTI(TFMTBCDField) {
  c.Property("Currency", &TFMTBCDField::IsCurrency, &TFMTBCDField::SetCurrency).Default(false);
  c.Property("Precision", &TFMTBCDField::Precision, &TFMTBCDField::SetPrecision).Default(15);
  c.Property("Size", &TField::Size, &TField::SetSize).Default(4);
}
QEL_RTTI(TBooleanField) {
  c.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}
QEL_RTTI(TDateTimeField) {
  c.Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
  c.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
}
QEL_RTTI(TDateField) {}
QEL_RTTI(TTimeField) {}
QEL_RTTI(TBinaryField) {
  c.Property("Size", &TField::Size, &TField::SetSize).Default(16);
}
QEL_RTTI(TBytesField) {}
QEL_RTTI(TVarBytesField) {}
QEL_RTTI(TBlobField) {
  c.Property("BlobType", &TBlobField::BlobType, &TBlobField::SetBlobType);
  c.Property("Size", &TField::Size, &TField::SetSize).Default(0);
}
QEL_RTTI(TMemoField) {}
QEL_RTTI(TWideMemoField) {}
QEL_RTTI(TGraphicField) {}
QEL_RTTI(TFields) {}

// ---- Errors and texts --------------------------------------------------------------------

void DatabaseError(const std::string& message, const TComponent* component) {
  // A named component puts its name in front: a dataset named Orders and the message "Field name
  // is missing" give "Orders : Field name is missing". Without a component or a name the message
  // stands alone. Either way the function throws and does not return, which callers such as
  // FieldByName rely on.
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + " : " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(const char* format, const std::string& argument,
                      const TComponent* component) {
  // The format takes exactly one argument, passed as text; numbers are converted by the caller, as
  // the size checks do with std::to_string.
  DatabaseError(Format(format, {Variant(argument)}), component);
}

std::string FieldTypeName(TFieldType type) {
  // Indexed by the numeric value of TFieldType, so the order must follow the enumeration. A type
  // inserted there needs its name at the same position here.
  static const char* const names[] = {
      "Unknown",   "String",     "Smallint",  "Integer",     "Word",       "Boolean",
      "Float",     "Currency",   "BCD",       "Date",        "Time",       "DateTime",
      "Bytes",     "VarBytes",   "AutoInc",   "Blob",        "Memo",       "Graphic",
      "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",     "FixedChar",
      "WideString", "Largeint",  "ADT",       "Array",       "Reference",  "DataSet",
      "OraBlob",   "OraClob",    "Variant",   "Interface",   "IDispatch",  "Guid",
      "TimeStamp", "FMTBcd",     "FixedWideChar", "WideMemo"};
  const int index = static_cast<int>(type);
  // Values outside the enumeration, such as a bad cast, give "Unknown" instead of reading past the
  // table.
  return index >= 0 && index < FieldTypeCount ? names[index] : "Unknown";
}

namespace {

// Numbers in range errors are written as the library writes them: fixed,
// two decimals, with the settings' separator.
std::string RangeNumber(double value) { return FloatToStrF(value, TFloatFormat::ffFixed, 18, 2); }

// Compares two lookup keys. Arrays, as used for keys of several fields, match when their bounds
// are the same and their elements match one by one, recursively; an array never equals a single
// value. So [1, "A"] equals [1, "A"] but not [1, "B"], nor plain 1.
bool SameVariant(const Variant& a, const Variant& b) {
  if (a.IsArray() || b.IsArray()) {
    if (!a.IsArray() || !b.IsArray()) return false;
    const int low = VarArrayLowBound(a, 1), high = VarArrayHighBound(a, 1);
    if (VarArrayLowBound(b, 1) != low || VarArrayHighBound(b, 1) != high) return false;
    for (int i = low; i <= high; ++i)
      if (!SameVariant(VarArrayGet(a, {i}), VarArrayGet(b, {i}))) return false;
    return true;
  }
  // Values that can't be compared with each other count as different, so one odd key in a lookup
  // list doesn't abort the search through the rest.
  try {
    return VarEquals(a, b);
  } catch (const EVariantError&) {
    return false;
  }
}

// Turns a variant into raw bytes for the binary and blob fields. An array is read element by
// element as byte values, whatever its lower bound; anything else gives the bytes of its text.
std::string BytesOfVariant(const Variant& value) {
  if (!value.IsArray()) return value.AsString();
  std::string bytes;
  const int low = VarArrayLowBound(value, 1), high = VarArrayHighBound(value, 1);
  for (int i = low; i <= high; ++i)
    bytes += static_cast<char>(VarArrayGet(value, {i}).AsInteger());
  return bytes;
}

Variant VariantOfBytes(std::string_view bytes) {
  // Bounds are inclusive, hence size minus one: three bytes give 0..2, and an empty view gives the
  // bounds 0..-1, so the loop below stores nothing.
  Variant array = VarArrayCreate({0, static_cast<int>(bytes.size()) - 1}, varByte);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    VarArrayPut(array, Variant::FromByte(static_cast<std::uint8_t>(bytes[i])),
                {static_cast<int>(i)});
  return array;
}

}  // namespace

// ---- TFieldDef, TFieldDefs ----------------------------------------------------------------

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {
  // Field numbers start at 1 while collection indexes start at 0, so the first definition gets
  // number 1.
  fieldNo_ = Index() + 1;
}

void TFieldDef::SetDataType(TFieldType type) { dataType_ = type; }

void TFieldDef::SetRequired(bool required) {
  if (required) {
    attributes_.Include(faRequired);
  } else {
    attributes_.Exclude(faRequired);
  }
}

// Answers from the default table alone. CreateField asks the dataset first, so a dataset that
// substitutes its own classes can create a different class than the one reported here.
TClass TFieldDef::FieldClass() const { return DefaultFieldClass(dataType_); }

TField* TFieldDef::CreateField(TComponent* owner) {
  auto* defs = static_cast<TFieldDefs*>(Collection());
  TDataSet* dataSet = defs ? defs->DataSet() : nullptr;
  // The dataset may map a type to its own class; the shared table is used when the definition
  // belongs to no dataset. A null class means the type has no field class and ends in an error
  // before anything is created.
  TClass cls = dataSet ? dataSet->GetFieldClass(dataType_) : DefaultFieldClass(dataType_);
  if (!cls) DatabaseErrorFmt(dbmsg::UnknownFieldType, name_, dataSet);
  auto* field = static_cast<TField*>(CreateComponent(cls, owner));
  try {
    // The new object is still detached here, so SetSize and the other setters run without a
    // dataset to demand closed or to notify. The size must suit the created class: a GUID field,
    // for example, accepts 38 and nothing else, so its definition has to carry that size.
    field->CheckTypeSize(size_);
    field->SetSize(size_);
    // The name has to be in place before SetDataSet below, because that call checks it for
    // duplicates among the dataset's fields.
    field->fieldName_ = name_;
    field->SetDataTypeForDataSet(dataType_);
    field->SetRequired(Required());
    if (attributes_.Contains(faReadonly)) field->SetReadOnly(true);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(precision_);
    if (auto* fmt = dynamic_cast<TFMTBCDField*>(field)) fmt->SetPrecision(precision_);
    // The cast also matches the wide and GUID classes, which derive from TStringField. That is why
    // the fixed wide type is tested along with the narrow one.
    if (auto* text = dynamic_cast<TStringField*>(field))
      text->SetFixedChar(dataType_ == ftFixedChar || dataType_ == ftFixedWideChar);
    // Attaching comes last, so the dataset never lists a half-configured field. It raises when the
    // dataset is active or already has a field of that name.
    field->SetDataSet(dataSet);
  } catch (...) {
    // The field isn't handed to the caller on failure, so it is deleted here. Its destructor also
    // takes it out of the dataset's list if it got that far.
    delete field;
    throw;
  }
  return field;
}

// Copies the description but not fieldNo_, which belongs to the place of the definition in its own
// collection. Sources of another class go to the base class.
void TFieldDef::Assign(TPersistent* source) {
  if (auto* def = dynamic_cast<TFieldDef*>(source)) {
    name_ = def->name_;
    dataType_ = def->dataType_;
    size_ = def->size_;
    precision_ = def->precision_;
    attributes_ = def->attributes_;
    return;
  }
  TCollectionItem::Assign(source);
}

TFieldDefs::TFieldDefs(TDataSet* dataSet)
    : TOwnedCollection(dataSet, TFieldDef::StaticClass()), dataSet_(dataSet) {}

TFieldDef* TFieldDefs::Items(int index) const {
  return static_cast<TFieldDef*>(TCollection::Items(index));
}

TFieldDef* TFieldDefs::AddFieldDef() {
  auto* def = static_cast<TFieldDef*>(TCollection::Add());
  // The new item is already counted, so Count() is its number starting from 1: the third
  // definition gets 3.
  def->SetFieldNo(Count());
  return def;
}

// The checks come before AddFieldDef, so a rejected definition leaves the collection unchanged.
// Text sizes may run from 0 to 8192 and BCD sizes from 0 to 4, both ends included; sizes of other
// types aren't checked until a field is created from the definition.
TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  if (name.empty()) DatabaseError("Field name is missing", dataSet_);
  if ((type == ftString || type == ftFixedChar || type == ftWideString ||
       type == ftFixedWideChar) && (size < 0 || size > 8192))
    DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size), dataSet_);
  if (type == ftBCD && (size < 0 || size > 4))
    DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size), dataSet_);
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetSize(size);
  def->SetDataType(type);
  def->SetRequired(required);
  return def;
}

// Compares names without regard to case and returns the first match, or -1. Find turns the -1 into
// an error, so use IndexOf when a missing name is an expected outcome.
int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(dbmsg::FieldNotFound, name, dataSet_);
  return Items(index);
}

void TFieldDefs::Update() { dataSet_->UpdateFieldDefs(); }

// ---- TField ------------------------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField() {
  // The link is cleared before the list is told, so code that runs from Remove already sees a
  // detached field. Fields deleted by TFields::Clear arrive here with a null dataset and skip the
  // step, since their list has been emptied.
  if (dataSet_) {
    TDataSet* dataSet = dataSet_;
    dataSet_ = nullptr;
    dataSet->fields_->Remove(this);
  }
}

// Moves the field between datasets, or detaches it when given null. The checks on both datasets
// come first: each must be closed, and the new one must have no field of the same name. If a check
// raises, the field is still where it was.
void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->CheckInactive();
  if (dataSet) {
    dataSet->CheckInactive();
    dataSet->fields_->CheckFieldName(fieldName_);
  }
  if (dataSet_) {
    TDataSet* former = dataSet_;
    dataSet_ = nullptr;
    former->fields_->Remove(this);
  }
  // Set before Add, because Add reports the changed list to the dataset, which may then look at
  // the field.
  if (dataSet) {
    dataSet_ = dataSet;
    dataSet->fields_->Add(this);
  }
}

void TField::SetFieldName(const std::string& name) {
  if (name == fieldName_) return;
  if (dataSet_) {
    // FindField ignores case, so it can return this very field when just the case of its name
    // changes, as from "id" to "ID". That is no duplicate.
    TField* other = dataSet_->FindField(name);
    if (other && other != this) DatabaseErrorFmt(dbmsg::DuplicateFieldName, name, dataSet_);
  }
  fieldName_ = name;
  if (dataSet_) dataSet_->FieldListChanged();
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
}

int TField::Index() const { return dataSet_ ? dataSet_->fields_->IndexOf(this) : -1; }

void TField::SetIndex(int index) {
  if (!dataSet_) return;
  const int count = dataSet_->fields_->Count();
  // An index out of range is moved to the nearest end: in a dataset of three fields, 99 becomes 2
  // and -5 becomes 0. The field itself is in the list, so count is at least 1 and the clamp range
  // is valid.
  dataSet_->fields_->Move(Index(), std::clamp(index, 0, count - 1));
}

void TField::SetSize(int size) {
  if (dataSet_) dataSet_->CheckInactive();
  // CheckTypeSize is the hook by which classes limit their size. It runs before the assignment, so
  // a refused size leaves the old one.
  CheckTypeSize(size);
  size_ = size;
}

int TField::DataSize() const { return 0; }

bool TField::IsBlob() const { return dynamic_cast<const TBlobField*>(this) != nullptr; }

// The base class accepts any size; string, GUID, BCD, binary and blob fields override this and
// raise on a size they can't hold.
void TField::CheckTypeSize(int) const {}

void TField::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  PropertyChanged(true);
}

void TField::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  PropertyChanged(false);
}

const std::string& TField::DisplayLabel() const noexcept { return DisplayName(); }

void TField::SetDisplayLabel(const std::string& label) {
  if (label == displayLabel_) return;
  displayLabel_ = label;
  PropertyChanged(true);
}

const std::string& TField::DisplayName() const noexcept {
  return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

// Zero or a negative width means none was set, so the class supplies one. For a Boolean field that
// is the length of its longer text.
int TField::DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : GetDefaultWidth(); }

void TField::SetDisplayWidth(int width) {
  if (width == displayWidth_) return;
  displayWidth_ = width;
  PropertyChanged(true);
}

// Pass true when the change can alter the arrangement of columns, such as visibility, label or
// width, and false when the values just need to be drawn again. A closed or missing dataset is not
// notified, so the setters can be used freely while a field is being built.
void TField::PropertyChanged(bool layoutAffected) {
  if (dataSet_ && dataSet_->Active())
    dataSet_->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

bool TField::CanModify() const {
  if (readOnly_ || !dataSet_ || !dataSet_->CanModify()) return false;
  // Calculated and lookup fields get their values from elsewhere, so just data fields and
  // internally calculated ones can be edited.
  return fieldKind_ == fkData || fieldKind_ == fkInternalCalc;
}

void TField::SetKeyFields(const std::string& names) {
  keyFields_ = names;
  // The cached list was built from the old settings. Clearing the flag makes CachedLookup rebuild
  // it on next use; the other lookup setters do the same.
  lookupListFilled_ = false;
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
  if (dataSet == lookupDataSet_) return;
  // The free notification must follow the pointer: it is dropped for the former dataset and
  // requested for the new one, so that Notification can clear lookupDataSet_ when that dataset is
  // destroyed.
  if (lookupDataSet_) RemoveFreeNotification(lookupDataSet_);
  lookupDataSet_ = dataSet;
  if (lookupDataSet_) FreeNotification(lookupDataSet_);
  lookupListFilled_ = false;
}

void TField::SetLookupKeyFields(const std::string& names) {
  lookupKeyFields_ = names;
  lookupListFilled_ = false;
}

void TField::SetLookupResultField(const std::string& name) {
  lookupResultField_ = name;
  lookupListFilled_ = false;
}

void TField::SetLookupCache(bool cache) {
  lookupCache_ = cache;
  lookupListFilled_ = false;
}

// Reads the whole lookup dataset once and keeps pairs of key and result for CachedLookup.
// Incomplete lookup settings leave the list empty, and raise an error if the field really is a
// lookup field.
void TField::RefreshLookupList() {
  lookupList_.clear();
  lookupListFilled_ = true;
  TDataSet* lookup = lookupDataSet_;
  if (!lookup || lookupKeyFields_.empty() || lookupResultField_.empty()) {
    if (fieldKind_ == fkLookup) DatabaseErrorFmt(dbmsg::LookupInfoError, DisplayName());
    return;
  }
  const bool wasActive = lookup->Active();
  if (!wasActive) lookup->Open();
  // Keeps attached controls from following the scan row by row. DisableControls and EnableControls
  // must balance, so the catch block enables them as well before it passes the error on.
  lookup->DisableControls();
  // The scan moves the cursor of a dataset that others may be using, so the position is saved here
  // and restored after the loop. An empty bookmark means there is no position to return to.
  const TBookmark saved = lookup->Bookmark();
  try {
    lookup->First();
    while (!lookup->Eof()) {
      lookupList_.emplace_back(lookup->FieldValues(lookupKeyFields_),
                               lookup->FieldValues(lookupResultField_));
      lookup->Next();
    }
    if (!saved.empty()) lookup->GotoBookmark(saved);
  } catch (...) {
    lookup->EnableControls();
    throw;
  }
  lookup->EnableControls();
}

// Finds the result for a key by a linear search, filling the list on first use. If several rows
// share a key the first one read wins, and a key that isn't found gives null.
Variant TField::CachedLookup(const Variant& key) {
  if (!lookupListFilled_) RefreshLookupList();
  for (const auto& [k, result] : lookupList_)
    if (SameVariant(k, key)) return result;
  return Variant::Null();
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The lookup dataset isn't owned by the field and may be destroyed first; without this the
  // pointer would dangle.
  if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

TComponent* TField::GetParentComponent() const { return dataSet_; }

void TField::SetParentComponent(TComponent* parent) {
  // A parent that isn't a dataset is ignored and leaves the field's current dataset alone.
  if (auto* dataSet = dynamic_cast<TDataSet*>(parent)) SetDataSet(dataSet);
}

void TField::FocusControl() {
  if (!dataSet_ || !dataSet_->Active()) return;
  // The event carries the address of this local variable, which exists just for the duration of
  // the call, so a handler must not keep it.
  TField* field = this;
  dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

// A null source clears the field. Another field is copied through a variant, so the two may be of
// different types as long as the target accepts the value; a null value in the source clears the
// target through SetAsVariant.
void TField::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* field = dynamic_cast<TField*>(source)) {
    SetAsVariant(field->AsVariant());
    return;
  }
  TComponent::Assign(source);
}

void TField::Change() { OnChange(this); }

void TField::Validate() { OnValidate(this); }

// ---- Reading and writing the record ----------------------------------------------------

const std::string* TField::ReadRecord() const {
  // While EndWrite runs validation, reads come from the scratch record, so an OnValidate handler
  // that reads the field sees the proposed value and not the stored one. Otherwise the dataset
  // decides which record applies. Null means there is nothing to read: no dataset or no slot yet.
  if (validating_) return validating_;
  if (!dataSet_ || slot_ < 0) return nullptr;
  return dataSet_->FieldRecord(this);
}

// Needs a dataset. Callers first get a record from ReadRecord or BeginWrite, which settles that.
const TRecordLayout& TField::Layout() const { return dataSet_->LayoutOf(this); }

bool TField::IsNull() const {
  const std::string* record = ReadRecord();
  // A field without a record counts as null, so a detached field reads as empty instead of
  // failing.
  return !record || Layout().IsNull(*record, slot_);
}

// Returns false for null or when there is no record, and then leaves value untouched. On success,
// treat the view as borrowed from the record: the getters copy or decode it at once, since a later
// write may change those bytes.
bool TField::ReadBytes(std::string_view& value) const {
  const std::string* record = ReadRecord();
  if (!record || Layout().IsNull(*record, slot_)) return false;
  value = Layout().ReadBytes(*record, slot_);
  return true;
}

// Gets the record to write into, or raises: one error for a field without a dataset, another when
// the dataset offers no record for writing or the field has no slot.
void TField::BeginWrite(std::string*& record) {
  if (!dataSet_) DatabaseErrorFmt(dbmsg::NoDataset, fieldName_);
  record = dataSet_->BeginFieldWrite(this);
  if (!record || slot_ < 0) DatabaseErrorFmt(dbmsg::NotEditing, dataSet_->Name(), dataSet_);
}

void TField::EndWrite(std::string* record, std::string* scratch) {
  // A scratch record holds the new value while validation runs, and the restorer puts the old
  // validating_ back when the inner block ends, also on an exception. The swap comes after that,
  // so a handler that raises leaves the live record as it was. Without a scratch record there is
  // nothing to validate or swap.
  if (scratch) {
    {
      ValueRestorer validating(validating_, scratch);
      Validate();
    }
    record->swap(*scratch);
  }
  // Reports the write after the new value is in place, so code reacting to it reads the stored
  // value.
  dataSet_->FieldWritten(this);
}

void TField::WriteBytes(std::string_view bytes) {
  // The lambda does no more than encode the value into whichever record it is given, so the same
  // code can fill a live or a scratch record.
  WriteRecord([&](std::string& record, const TRecordLayout& layout, int slot) {
    layout.WriteBytes(record, slot, bytes);
  });
}

void TField::WriteNull() {
  WriteRecord([](std::string& record, const TRecordLayout& layout, int slot) {
    layout.SetNull(record, slot);
  });
}

void TField::Clear() { WriteNull(); }

// ---- Conversions the base class refuses ---------------------------------------------

void TField::AccessError(const char* typeName) const {
  throw EDatabaseError(Format(dbmsg::InvalidTypeConversion, {typeName, fieldName_}));
}

// The message is put together as field prefix plus detail, both in one EDatabaseError. RangeError
// and the failed conversions of the typed setters come through here.
void TField::FieldError(const std::string& message) const {
  throw EDatabaseError(Format(dbmsg::FieldError, {fieldName_}) + message);
}

void TField::RangeError(double value, double min, double max) const {
  FieldError(Format(dbmsg::RangeError, {RangeNumber(value), RangeNumber(min), RangeNumber(max)}));
}

// From here to SetVarValue, each conversion raises an error naming the wanted type and the field.
// A class overrides the ones it supports, so a conversion it doesn't mention fails with a clear
// error and not with a made-up value. AccessError throws, so no value has to be returned.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
Integer TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(Int64) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
Currency TField::AsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrency(Currency) { AccessError("Currency"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("TDateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("TDateTime"); }
Variant TField::AsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::SetAsVariant(const Variant& value) {
  // Null and empty variants are handled here for all classes, so SetVarValue overrides reached
  // this way needn't deal with them. It also means an unassigned variant clears the field.
  if (value.IsNull() || value.IsEmpty()) {
    Clear();
    return;
  }
  SetVarValue(value);
}

// Reads the value through the normal AsVariant while the dataset is switched to the dsOldValue
// state, so no class needs its own code for old values. Without a dataset the result is null.
Variant TField::OldValue() const {
  if (!dataSet_) return Variant::Null();
  const TDataSetState saved = dataSet_->SetTempState(dsOldValue);
  Variant result;
  try {
    result = AsVariant();
  } catch (...) {
    // The temporary state must not outlive the call. If it stayed after a failed conversion, later
    // reads would go on in dsOldValue.
    dataSet_->RestoreState(saved);
    throw;
  }
  dataSet_->RestoreState(saved);
  return result;
}

Variant TField::NewValue() const { return AsVariant(); }

void TField::SetNewValue(const Variant& value) { SetAsVariant(value); }

// ---- Texts --------------------------------------------------------------------------------

std::string TField::GetText(bool) const { return IsNull() ? std::string() : AsString(); }

std::string TField::TextOf(bool displayText) const {
  // A handler replaces the class's own text completely, and text starts empty, so a handler that
  // assigns nothing shows nothing. The flag tells it whether text for display or for editing is
  // wanted.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
  }
  return GetText(displayText);
}

std::string TField::DisplayText() const { return TextOf(true); }
std::string TField::Text() const { return TextOf(false); }

// The counterpart of Text: with an OnSetText handler the handler alone decides what to store, and
// SetTextValue isn't called.
void TField::SetText(const std::string& text) {
  if (OnSetText) {
    OnSetText(this, text);
  } else {
    SetTextValue(text);
  }
}

// ---- Streams -------------------------------------------------------------------------------

void TField::LoadFromStream(TStream& stream) {
  // Loads the stream from its start, wherever its position was. The content then passes through
  // SetAsString, so the class's own limits and conversions apply.
  stream.SetPosition(0);
  SetAsString(stream.ReadToEnd());
}

void TField::SaveToStream(TStream& stream) const { stream.WriteString(AsString()); }

void TField::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

void TField::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// ---- TStringField --------------------------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
  // Assigned directly and not through setters, as a new field has no dataset to check or notify.
  // Subclass constructors run afterwards and replace the type, and TGuidField the size too.
  dataType_ = ftString;
  size_ = 20;
}

void TStringField::CheckTypeSize(int size) const {
  if (size < 0 || size > 8192) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

std::string TStringField::AsString() const {
  std::string_view bytes;
  return ReadBytes(bytes) ? std::string(bytes) : std::string();
}

void TStringField::SetAsString(const std::string& value) {
  // Longer text is cut, not refused: with size 4, "abcdef" is stored as "abcd". The limit counts
  // bytes, and a size of 0 means no limit.
  if (size_ > 0 && static_cast<int>(value.size()) > size_) {
    WriteBytes(std::string_view(value).substr(0, static_cast<std::size_t>(size_)));
  } else {
    WriteBytes(value);
  }
}

// The conversions below go through the text in both directions, so reading depends on that text
// being parseable, and number setters are subject to the size limit like any other text.
Integer TStringField::AsInteger() const { return StrToInt(AsString()); }
void TStringField::SetAsInteger(Integer value) { SetAsString(IntToStr(value)); }
Int64 TStringField::AsLargeInt() const { return StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(Int64 value) { SetAsString(IntToStr(value)); }
double TStringField::AsFloat() const { return StrToFloat(AsString()); }
Currency TStringField::AsCurrency() const { return StrToCurr(AsString()); }
void TStringField::SetAsCurrency(Currency value) { SetAsString(CurrToStr(value)); }
void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

bool TStringField::AsBoolean() const {
  const std::string text = AsString();
  // Just the first letter counts: "Yes", "true" and "T" are true. Null, empty text and anything
  // else, "1" included, are false.
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value)); }

Variant TStringField::AsVariant() const {
  std::string_view bytes;
  // AsString gives an empty string both for null and for stored empty text; the variant keeps the
  // two apart.
  if (!ReadBytes(bytes)) return Variant::Null();
  return Variant(std::string(bytes));
}

void TStringField::SetVarValue(const Variant& value) { SetAsString(VarToStr(value)); }

// ---- TWideStringField ----------------------------------------------------------------------

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) {
  dataType_ = ftWideString;
}

// The slot holds UTF-16 text as bytes, so this class decodes it before use and encodes it before
// writing. AsString, AsVariant and their setters are overridden for that reason: the inherited
// versions would treat the raw bytes as narrow text.
std::u16string TWideStringField::AsWideString() const {
  std::string_view bytes;
  return ReadBytes(bytes) ? WideOfBytes(bytes) : std::u16string();
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
  std::u16string text = value;
  // Here size_ counts UTF-16 units, not bytes: a size of 20 allows 20 units, which take 40 bytes
  // in the slot.
  if (size_ > 0 && static_cast<int>(text.size()) > size_) text.resize(static_cast<std::size_t>(size_));
  WriteBytes(BytesOfWide(text));
}

// Narrow text is code page 1251 on both sides, so code that uses AsString works with that code
// page while the record keeps UTF-16. Use AsWideString where text may go beyond the code page.
std::string TWideStringField::AsString() const { return Utf16ToCp1251(AsWideString()); }

void TWideStringField::SetAsString(const std::string& value) {
  SetAsWideString(Cp1251ToUtf16(value));
}

Variant TWideStringField::AsVariant() const {
  std::string_view bytes;
  if (!ReadBytes(bytes)) return Variant::Null();
  return Variant(WideOfBytes(bytes));
}

void TWideStringField::SetVarValue(const Variant& value) {
  SetAsWideString(value.AsWideString());
}

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  dataType_ = ftGuid;
  size_ = 38;
}

void TGuidField::CheckTypeSize(int size) const {
  if (size != 38) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

// ---- Numbers ---------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* owner) : TField(owner) {
  SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const std::string& format) {
  if (format == displayFormat_) return;
  displayFormat_ = format;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::string& format) {
  if (format == editFormat_) return;
  editFormat_ = format;
  PropertyChanged(false);
}

const std::string& TNumericField::TextFormat(bool displayText) const noexcept {
  // Editing uses its own format if one is set and otherwise the display format; display never uses
  // the edit format. An empty result means no format at all, and the callers then use their
  // default text.
  return displayText || editFormat_.empty() ? displayFormat_ : editFormat_;
}

// ---- TIntegerField and kin ---------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { dataType_ = ftInteger; }
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) { dataType_ = ftSmallint; }
TWordField::TWordField(TComponent* owner) : TIntegerField(owner) { dataType_ = ftWord; }
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { dataType_ = ftAutoInc; }
TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner) { dataType_ = ftLargeint; }

// One class serves all integer widths: the kind of slot decides how many bytes are read, and the
// result is widened to 64 bits. A Word slot is read as unsigned, so a slot with all bits set gives
// 65535, not -1. On false, value isn't set.
bool TIntegerField::ReadValue(Int64& value) const {
  switch (SlotKind()) {
    case TSlotKind::Int16: {
      std::int16_t v;
      if (!ReadFixed(v)) return false;
      value = v;
      return true;
    }
    case TSlotKind::Word: {
      std::uint16_t v;
      if (!ReadFixed(v)) return false;
      value = v;
      return true;
    }
    case TSlotKind::Int64:
      return ReadFixed(value);
    default: {
      std::int32_t v;
      if (!ReadFixed(v)) return false;
      value = v;
      return true;
    }
  }
}

void TIntegerField::WriteValue(Int64 value) {
  // Starts from the range of the type, which the user's limits can narrow but never widen. The
  // limits count as soon as either of them is non-zero, and then both apply: 0 and 10 allow 0..10,
  // while a minimum of 1 with the maximum left at 0 admits no value. Set both together.
  Int64 min = TypeMin(), max = TypeMax();
  if (minValue_ != 0 || maxValue_ != 0) {
    min = std::max(min, minValue_);
    max = std::min(max, maxValue_);
  }
  // Must come before the switch, since the casts there would silently drop the high bits of a
  // value too big for its slot.
  if (value < min || value > max)
    RangeError(static_cast<double>(value), static_cast<double>(min), static_cast<double>(max));
  switch (SlotKind()) {
    case TSlotKind::Int16:
      WriteFixed(static_cast<std::int16_t>(value));
      break;
    case TSlotKind::Word:
      WriteFixed(static_cast<std::uint16_t>(value));
      break;
    case TSlotKind::Int64:
      WriteFixed(value);
      break;
    default:
      WriteFixed(static_cast<std::int32_t>(value));
      break;
  }
}

std::string TIntegerField::AsString() const {
  Int64 value;
  return ReadValue(value) ? IntToStr(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  // Empty text means null, not zero. TFloatField, TBCDField, TFMTBCDField, TBooleanField and
  // TDateTimeField treat it the same way.
  if (value.empty()) {
    Clear();
    return;
  }
  Int64 number;
  // Parses to 64 bits even for narrow types, so a number that is well formed but too big gets the
  // range error from WriteValue and not the message for bad text.
  if (!TryStrToInt64(value, number)) FieldError(Format(dbmsg::NotAnInteger, {value}));
  WriteValue(number);
}

Integer TIntegerField::AsInteger() const {
  Int64 value;
  return ReadValue(value) ? static_cast<Integer>(value) : 0;
}

void TIntegerField::SetAsInteger(Integer value) { WriteValue(value); }

Int64 TIntegerField::AsLargeInt() const {
  Int64 value;
  return ReadValue(value) ? value : 0;
}

void TIntegerField::SetAsLargeInt(Int64 value) { WriteValue(value); }

double TIntegerField::AsFloat() const { return static_cast<double>(AsLargeInt()); }

void TIntegerField::SetAsFloat(double value) {
  // Fractions are rounded, by default with halves going to the even neighbour: 2.5 becomes 2 and
  // 3.5 becomes 4.
  const double rounded = std::nearbyint(value);
  // The bounds lie just inside the 64-bit range, because converting a double outside that range to
  // Int64 is undefined. The condition is written as a negation so that NaN, which fails both
  // comparisons, is refused too.
  if (!(rounded >= -9.2e18 && rounded <= 9.2e18))
    RangeError(value, static_cast<double>(TypeMin()), static_cast<double>(TypeMax()));
  WriteValue(static_cast<Int64>(rounded));
}

Currency TIntegerField::AsCurrency() const { return Currency::FromInt(AsLargeInt()); }
bool TIntegerField::AsBoolean() const { return AsLargeInt() != 0; }
void TIntegerField::SetAsBoolean(bool value) { WriteValue(value ? 1 : 0); }

Variant TIntegerField::AsVariant() const {
  Int64 value;
  return ReadValue(value) ? MakeVariant(value) : Variant::Null();
}

void TIntegerField::SetVarValue(const Variant& value) {
  Int64 number = 0;
  try {
    if (value.IsText()) {
      // Text is parsed strictly as an integer, so "12.5" is refused, whereas other variants go
      // through their own conversion. Both kinds of failure end in the same field error.
      if (!TryStrToInt64(value.AsString(), number)) FieldError(dbmsg::InvalidVariantValue);
    } else {
      number = value.AsInt64();
    }
  } catch (const EVariantError&) {
    FieldError(dbmsg::InvalidVariantValue);
  }
  // Kept outside the try block, so range and validation errors reach the caller as they are.
  WriteValue(number);
}

std::string TIntegerField::GetText(bool displayText) const {
  Int64 value;
  if (!ReadValue(value)) return std::string();
  const std::string& format = TextFormat(displayText);
  // Without a format the number is written directly as an integer, with no detour through a
  // double.
  return format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<double>(value));
}

// ---- TFloatField ------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { dataType_ = ftFloat; }

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  dataType_ = ftCurrency;
  SetCurrency(true);
}

void TFloatField::SetCurrency(bool value) {
  if (value == currency_) return;
  currency_ = value;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int value) {
  // Values below 2 select the default of 15 and larger ones are capped at 15: 0 gives 15, 7 stays
  // 7 and 20 gives 15.
  precision_ = std::clamp(value < 2 ? 15 : value, 2, 15);
  PropertyChanged(false);
}

std::string TFloatField::AsString() const {
  double value;
  return ReadFixed(value) ? FloatToStr(value) : std::string();
}

void TFloatField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number;
  // Raises without the field prefix that FieldError would add, so the message contains the text
  // alone.
  if (!TryStrToFloat(value, number)) throw EDatabaseError(Format(dbmsg::NotAFloat, {value}));
  SetAsFloat(number);
}

Integer TFloatField::AsInteger() const { return static_cast<Integer>(AsLargeInt()); }
void TFloatField::SetAsInteger(Integer value) { SetAsFloat(value); }

Int64 TFloatField::AsLargeInt() const {
  double value;
  if (!ReadFixed(value)) return 0;
  // Rounds where the decimal classes cut off: 2.75 reads as 3 here but as 2 from a BCD field.
  return static_cast<Int64>(std::nearbyint(value));
}

void TFloatField::SetAsLargeInt(Int64 value) { SetAsFloat(static_cast<double>(value)); }

double TFloatField::AsFloat() const {
  double value;
  return ReadFixed(value) ? value : 0.0;
}

void TFloatField::SetAsFloat(double value) {
  // Two zero limits mean no limit. If either is set both apply, ends included: with 0 and 100, 100
  // is accepted and 100.5 is refused. All the setters of this class end up here, so the limits
  // can't be bypassed through text or variants.
  if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
    throw EDatabaseError(Format("%s is not between %s and %s for %s",
                                {RangeNumber(value), RangeNumber(minValue_),
                                 RangeNumber(maxValue_), FieldName()}));
  WriteFixed(value);
}

Currency TFloatField::AsCurrency() const { return Currency::FromDouble(AsFloat()); }
void TFloatField::SetAsCurrency(Currency value) { SetAsFloat(value.ToDouble()); }
// A float is true when it rounds to a non-zero integer, as the library reads it.
bool TFloatField::AsBoolean() const { return std::nearbyint(AsFloat()) != 0.0; }
void TFloatField::SetAsBoolean(bool value) { SetAsFloat(value ? 1.0 : 0.0); }
TDateTime TFloatField::AsDateTime() const { AccessError("TDateTime"); }
void TFloatField::SetAsDateTime(TDateTime value) { SetAsFloat(value); }

Variant TFloatField::AsVariant() const {
  double value;
  return ReadFixed(value) ? Variant(value) : Variant::Null();
}

void TFloatField::SetVarValue(const Variant& value) {
  double number = 0;
  try {
    number = value.AsDouble();
  } catch (const EVariantError&) {
    FieldError(dbmsg::InvalidVariantValue);
  }
  SetAsFloat(number);
}

std::string TFloatField::GetText(bool displayText) const {
  double value;
  if (!ReadFixed(value)) return std::string();
  const std::string& format = TextFormat(displayText);
  // An explicit format wins over the currency flag. With the flag on, display text uses the
  // currency form and edit text plain fixed decimals, so that the text to edit has no currency
  // sign in it. Without either, the general form applies with the field's precision.
  if (!format.empty()) return FormatFloat(format, value);
  const TFormatSettings& settings = DefaultFormatSettings();
  if (currency_) {
    return FloatToStrF(value, displayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed,
                       precision_, settings.CurrencyDecimals);
  }
  return FloatToStrF(value, TFloatFormat::ffGeneral, precision_, 0);
}

// ---- TBCDField -------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  dataType_ = ftBCD;
  size_ = 4;
}

void TBCDField::CheckTypeSize(int size) const {
  if (size < 0 || size > 4) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

void TBCDField::SetCurrency(bool value) {
  if (value == currency_) return;
  currency_ = value;
  PropertyChanged(false);
}

std::string TBCDField::AsString() const {
  // The slot holds the raw scaled integer of a Currency value, not a double, so decimals survive a
  // round trip unchanged. The other readers of this class start from the same raw value.
  std::int64_t raw;
  return ReadFixed(raw) ? CurrToStr(Currency::FromRaw(raw)) : std::string();
}

void TBCDField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsCurrency(StrToCurr(value));
}

Integer TBCDField::AsInteger() const { return static_cast<Integer>(AsLargeInt()); }
void TBCDField::SetAsInteger(Integer value) { SetAsCurrency(Currency::FromInt(value)); }

Int64 TBCDField::AsLargeInt() const {
  std::int64_t raw;
  if (!ReadFixed(raw)) return 0;
  // Integer division drops the fraction toward zero: 2.75 gives 2 and -2.75 gives -2.
  return raw / Currency::Scale;
}

void TBCDField::SetAsLargeInt(Int64 value) { SetAsCurrency(Currency::FromInt(value)); }
double TBCDField::AsFloat() const { return AsCurrency().ToDouble(); }
void TBCDField::SetAsFloat(double value) { SetAsCurrency(Currency::FromDouble(value)); }

Currency TBCDField::AsCurrency() const {
  std::int64_t raw;
  return ReadFixed(raw) ? Currency::FromRaw(raw) : Currency();
}

void TBCDField::SetAsCurrency(Currency value) {
  // The same rule as in TFloatField, with a default-constructed Currency standing for "no limit".
  // The other setters go through here, so the check holds for them too.
  if ((minValue_ != Currency() || maxValue_ != Currency()) &&
      (value < minValue_ || value > maxValue_))
    RangeError(value.ToDouble(), minValue_.ToDouble(), maxValue_.ToDouble());
  WriteFixed(value.Raw);
}

bool TBCDField::AsBoolean() const { return AsCurrency() != Currency(); }

Variant TBCDField::AsVariant() const {
  std::int64_t raw;
  return ReadFixed(raw) ? Variant(Currency::FromRaw(raw)) : Variant::Null();
}

void TBCDField::SetVarValue(const Variant& value) {
  Currency number;
  try {
    number = value.AsCurrency();
  } catch (const EVariantError&) {
    FieldError(dbmsg::InvalidVariantValue);
  }
  SetAsCurrency(number);
}

std::string TBCDField::GetText(bool displayText) const {
  std::int64_t raw;
  if (!ReadFixed(raw)) return std::string();
  const Currency value = Currency::FromRaw(raw);
  const std::string& format = TextFormat(displayText);
  // The order of choice is the explicit format, then the currency flag, then plain text. The value
  // stays a Currency throughout, so formatting needs no conversion to double.
  if (!format.empty()) return FormatCurr(format, value);
  if (currency_) {
    return CurrToStrF(value, displayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed,
                      DefaultFormatSettings().CurrencyDecimals);
  }
  return CurrToStr(value);
}

// ---- TFMTBCDField ---------------------------------------------------------------------

namespace {

// A decimal text with a point from any text a number reads from.
std::string NormalizeDecimal(const std::string& text) {
  std::string result;
  // Outer blanks are dropped, and both the local separator and a point become a point, so " +1,50"
  // gives "+1.50" where the separator is a comma. The plus sign is removed at the end, leaving
  // "1.50".
  for (char c : Trim(text)) {
    if (c == DefaultFormatSettings().DecimalSeparator || c == '.') {
      result += '.';
    } else {
      result += c;
    }
  }
  // Reading result[0] is allowed even when the trimmed text is empty: std::string then yields a
  // null character, and the digits test below rejects the text.
  std::size_t i = result[0] == '-' || result[0] == '+' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < result.size(); ++i) {
    if (result[i] >= '0' && result[i] <= '9') {
      digits = true;
    } else if (result[i] == '.' && !point) {
      point = true;
    } else {
      throw EConvertError(Format("\"%s\" is not a valid BCD value", {text}));
    }
  }
  if (!digits) throw EConvertError(Format("\"%s\" is not a valid BCD value", {text}));
  if (result[0] == '+') result.erase(0, 1);
  return result;
}

// The reverse step for output: puts the local separator in place of the stored point.
std::string LocalDecimal(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c == '.') c = DefaultFormatSettings().DecimalSeparator;
  return result;
}

}  // namespace

TFMTBCDField::TFMTBCDField(TComponent* owner) : TNumericField(owner) {
  dataType_ = ftFMTBcd;
  size_ = 4;
}

void TFMTBCDField::CheckTypeSize(int size) const {
  if (size < 0 || size > 64) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

void TFMTBCDField::SetCurrency(bool value) {
  if (value == currency_) return;
  currency_ = value;
  PropertyChanged(false);
}

// The slot holds the number as decimal text with a point, whatever the local settings are. That
// keeps digits a double or Currency could not hold, and makes stored values independent of the
// settings in force when they were written.
bool TFMTBCDField::ReadDecimal(std::string& text) const {
  std::string_view bytes;
  if (!ReadBytes(bytes)) return false;
  text.assign(bytes);
  return true;
}

void TFMTBCDField::WriteDecimal(const std::string& text) { WriteBytes(text); }

std::string TFMTBCDField::AsString() const {
  std::string text;
  return ReadDecimal(text) ? LocalDecimal(text) : std::string();
}

void TFMTBCDField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  WriteDecimal(NormalizeDecimal(value));
}

Integer TFMTBCDField::AsInteger() const { return static_cast<Integer>(AsLargeInt()); }
void TFMTBCDField::SetAsInteger(Integer value) { WriteDecimal(std::to_string(value)); }
// Goes through a double and cuts off the fraction, so 2.9 gives 2 and -2.9 gives -2.
Int64 TFMTBCDField::AsLargeInt() const { return static_cast<Int64>(std::trunc(AsFloat())); }
void TFMTBCDField::SetAsLargeInt(Int64 value) { WriteDecimal(std::to_string(value)); }

double TFMTBCDField::AsFloat() const {
  std::string text;
  return ReadDecimal(text) ? std::strtod(text.c_str(), nullptr) : 0.0;
}

void TFMTBCDField::SetAsFloat(double value) {
  TFormatSettings settings = DefaultFormatSettings();
  // Works on a copy of the settings, so the stored text gets its point without changing the
  // defaults for the rest of the program. SetAsCurrency does the same.
  settings.DecimalSeparator = '.';
  WriteDecimal(FloatToStr(value, settings));
}

Currency TFMTBCDField::AsCurrency() const {
  std::string text;
  Currency value;
  // Null and text that doesn't fit a Currency both give zero, so a zero here doesn't prove that
  // the field holds one.
  if (!ReadDecimal(text) || !Currency::TryParse(text, value)) return Currency();
  return value;
}

void TFMTBCDField::SetAsCurrency(Currency value) {
  TFormatSettings settings = DefaultFormatSettings();
  settings.DecimalSeparator = '.';
  WriteDecimal(CurrToStr(value, settings));
}

bool TFMTBCDField::AsBoolean() const { return AsFloat() != 0.0; }

Variant TFMTBCDField::AsVariant() const {
  std::string text;
  if (!ReadDecimal(text)) return Variant::Null();
  Currency value;
  const std::size_t point = text.find('.');
  // Uses a Currency when the text has at most four decimals and fits, and a double otherwise. For
  // "12.3456" the point is at 2 and 7 - 2 - 1 = 4, so it becomes a Currency; "0.12345" has five
  // decimals and becomes a double. Whole numbers have no point and try Currency first.
  if ((point == std::string::npos || text.size() - point - 1 <= 4) &&
      Currency::TryParse(text, value))
    return Variant(value);
  return Variant(std::strtod(text.c_str(), nullptr));
}

void TFMTBCDField::SetVarValue(const Variant& value) {
  // Chooses the setter by the variant's type so that the value takes the shortest way to decimal
  // text: currency and text don't pass through a double. Types not listed are read as 64-bit
  // integers.
  switch (value.BaseType()) {
    case varCurrency:
      SetAsCurrency(value.AsCurrency());
      break;
    case varString:
    case varOleStr:
      SetAsString(value.AsString());
      break;
    case varSingle:
    case varDouble:
    case varDate:
      SetAsFloat(value.AsDouble());
      break;
    default:
      SetAsLargeInt(value.AsInt64());
      break;
  }
}

std::string TFMTBCDField::GetText(bool displayText) const {
  std::string text;
  if (!ReadDecimal(text)) return std::string();
  const std::string& format = TextFormat(displayText);
  if (!format.empty()) return FormatFloat(format, std::strtod(text.c_str(), nullptr));
  if (currency_) {
    return FloatToStrF(std::strtod(text.c_str(), nullptr),
                       displayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, 18,
                       DefaultFormatSettings().CurrencyDecimals);
  }
  return LocalDecimal(text);
}

// ---- TBooleanField --------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { dataType_ = ftBoolean; }

void TBooleanField::SetDisplayValues(const std::string& values) {
  if (values == displayValues_) return;
  // Splits at the first semicolon: "Yes;No" has it at 3 and gives "Yes" and "No", and "A;B;C"
  // gives "A" and "B;C". One side may be empty, but not both. Empty input brings back "True" and
  // "False".
  const std::size_t separator = values.find(';');
  if (values.empty()) {
    trueText_ = "True";
    falseText_ = "False";
  } else {
    // Raised before any member changes, so an unusable value leaves the former texts in force.
    if (separator == std::string::npos || values == ";")
      FieldError(Format(dbmsg::InvalidDisplayValues, {values}));
    trueText_ = values.substr(0, separator);
    falseText_ = values.substr(separator + 1);
  }
  displayValues_ = values;
  // Counts as a layout change because the default width follows the longer of the two texts.
  PropertyChanged(true);
}

int TBooleanField::GetDefaultWidth() const {
  return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

bool TBooleanField::AsBoolean() const {
  bool value;
  return ReadFixed(value) && value;
}

void TBooleanField::SetAsBoolean(bool value) { WriteFixed(value); }

std::string TBooleanField::AsString() const {
  bool value;
  if (!ReadFixed(value)) return std::string();
  return value ? trueText_ : falseText_;
}

void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // True when value is a beginning of the given text, ignoring case, so typing "y" is enough for
  // "Yes". An empty display text never matches.
  const auto startsText = [&](const std::string& text) {
    return !text.empty() && value.size() <= text.size() &&
           AnsiSameText(text.substr(0, value.size()), value);
  };
  // Besides its own texts, the field reads the texts databases write for
  // Booleans, so that a default or a value read as text ("1", "t") fits.
  const auto databaseText = [&](std::initializer_list<const char*> texts) {
    for (const char* text : texts)
      if (SameText(value, text)) return true;
    return false;
  };
  // The order decides ambiguous input. The true text comes first, so with "On;Off" a bare "o"
  // means true. The field's own texts come before the database ones, so with "0;1" the input "1"
  // matches the false text and stores false.
  if (startsText(trueText_)) {
    SetAsBoolean(true);
  } else if (startsText(falseText_)) {
    SetAsBoolean(false);
  } else if (databaseText({"1", "true", "t"})) {
    SetAsBoolean(true);
  } else if (databaseText({"0", "false", "f"})) {
    SetAsBoolean(false);
  } else {
    throw EDatabaseError(Format(dbmsg::NotABoolean, {value}));
  }
}

Integer TBooleanField::AsInteger() const { return AsBoolean() ? 1 : 0; }
void TBooleanField::SetAsInteger(Integer value) { SetAsBoolean(value != 0); }

Variant TBooleanField::AsVariant() const {
  bool value;
  return ReadFixed(value) ? Variant(value) : Variant::Null();
}

void TBooleanField::SetVarValue(const Variant& value) {
  // Text goes through SetAsString, so a variant holding "Yes" is understood by the field's own
  // display texts and not by the general variant conversion.
  if (value.IsText()) {
    SetAsString(value.AsString());
    return;
  }
  bool flag = false;
  try {
    flag = value.AsBoolean();
  } catch (const EVariantError&) {
    FieldError(dbmsg::InvalidVariantValue);
  }
  SetAsBoolean(flag);
}

std::string TBooleanField::GetText(bool) const { return AsString(); }

// ---- Dates and times -------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { dataType_ = ftDateTime; }
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { dataType_ = ftDate; }
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { dataType_ = ftTime; }

void TDateTimeField::SetDisplayFormat(const std::string& format) {
  if (format == displayFormat_) return;
  displayFormat_ = format;
  PropertyChanged(false);
}

std::string TDateField::DefaultFormat() const { return DefaultFormatSettings().ShortDateFormat; }
std::string TTimeField::DefaultFormat() const { return DefaultFormatSettings().LongTimeFormat; }

TDateTime TDateTimeField::ParseText(const std::string& text) const { return StrToDateTime(text); }
TDateTime TDateField::ParseText(const std::string& text) const { return StrToDateTime(text); }
// The sole override that parses differently: a time field expects a time alone, while the date
// field uses the same parser as the general class.
TDateTime TTimeField::ParseText(const std::string& text) const { return StrToTime(text); }

// Uses the edit form, which ignores DisplayFormat. The text therefore stays in the default format,
// which fits what ParseText reads, however the field is shown to the user.
std::string TDateTimeField::AsString() const { return GetText(false); }

void TDateTimeField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsDateTime(ParseText(value));
}

double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }
Currency TDateTimeField::AsCurrency() const { return Currency::FromDouble(AsDateTime()); }

TDateTime TDateTimeField::AsDateTime() const {
  double value;
  // Null reads as 0.0, which is also a valid date value. Use IsNull or AsVariant where the
  // difference matters.
  return ReadFixed(value) ? value : 0.0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) { WriteFixed(value); }

Variant TDateTimeField::AsVariant() const {
  double value;
  return ReadFixed(value) ? Variant::FromDate(value) : Variant::Null();
}

void TDateTimeField::SetVarValue(const Variant& value) {
  if (value.IsText()) {
    SetAsString(value.AsString());
    return;
  }
  TDateTime date = 0;
  try {
    date = value.AsDate();
  } catch (const EVariantError&) {
    FieldError(dbmsg::InvalidVariantValue);
  }
  SetAsDateTime(date);
}

std::string TDateTimeField::GetText(bool displayText) const {
  double value;
  if (!ReadFixed(value)) return std::string();
  const std::string format =
      displayText && !displayFormat_.empty() ? displayFormat_ : DefaultFormat();
  return FormatDateTime(format, value);
}

// ---- Bytes and blobs ------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) { size_ = 16; }
TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) { dataType_ = ftBytes; }
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) {
  dataType_ = ftVarBytes;
}

void TBinaryField::CheckTypeSize(int size) const {
  if (size < 0) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

std::string TBinaryField::AsString() const {
  std::string_view bytes;
  return ReadBytes(bytes) ? std::string(bytes) : std::string();
}

// A fixed-size byte field always holds Size bytes.
std::string TBytesField::AsString() const {
  std::string_view bytes;
  if (!ReadBytes(bytes)) return std::string();
  std::string result(bytes);
  // A value shorter than the field is filled up with zero bytes when read: with size 4, two stored
  // bytes come back as four. A null field was handled above and stays empty.
  if (static_cast<int>(result.size()) < size_) result.resize(static_cast<std::size_t>(size_), '\0');
  return result;
}

void TBinaryField::SetAsString(const std::string& value) {
  // Extra bytes are cut off without an error; a size of 0 sets no limit.
  if (size_ > 0 && static_cast<int>(value.size()) > size_) {
    WriteBytes(std::string_view(value).substr(0, static_cast<std::size_t>(size_)));
  } else {
    WriteBytes(value);
  }
}

Variant TBinaryField::AsVariant() const {
  if (IsNull()) return Variant::Null();
  // Takes the bytes from AsString, which TBytesField overrides, so the array of a fixed-size field
  // includes its padding. The null test is separate because empty bytes and null look the same in
  // AsString.
  return VariantOfBytes(AsString());
}

void TBinaryField::SetVarValue(const Variant& value) { SetAsString(BytesOfVariant(value)); }

TBlobField::TBlobField(TComponent* owner) : TField(owner) { dataType_ = ftBlob; }
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { dataType_ = ftMemo; }
TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner) { dataType_ = ftWideMemo; }
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { dataType_ = ftGraphic; }

void TBlobField::CheckTypeSize(int size) const {
  if (size < 0) DatabaseErrorFmt(dbmsg::InvalidFieldSize, std::to_string(size));
}

std::string TBlobField::AsString() const {
  std::string_view bytes;
  return ReadBytes(bytes) ? std::string(bytes) : std::string();
}

// An empty blob is null, as the library keeps it.
void TBlobField::SetAsString(const std::string& value) {
  if (value.empty()) {
    WriteNull();
  } else {
    WriteBytes(value);
  }
  // Marked after the write, so an error raised while writing doesn't flag the blob as modified.
  modified_ = true;
}

int TBlobField::BlobSize() const {
  std::string_view bytes;
  // Counts stored bytes, not characters. In a wide memo, which keeps UTF-16, the number is twice
  // that of its units.
  return ReadBytes(bytes) ? static_cast<int>(bytes.size()) : 0;
}

Variant TBlobField::AsVariant() const {
  std::string_view bytes;
  if (!ReadBytes(bytes)) return Variant::Null();
  return Variant(std::string(bytes));
}

void TBlobField::SetVarValue(const Variant& value) { SetAsString(BytesOfVariant(value)); }

std::string TBlobField::GetText(bool) const {
  // Shows a description of the class and not the content, which may be large or binary. Lower case
  // marks a null blob, so the two states can be told apart in a grid.
  return IsNull() ? AnsiLowerCase(ClassDesc()) : ClassDesc();
}

void TBlobField::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  SetAsString(stream.ReadToEnd());
}

void TBlobField::SaveToStream(TStream& stream) const { stream.WriteString(AsString()); }

std::string TWideMemoField::AsString() const {
  std::string_view bytes;
  return ReadBytes(bytes) ? Utf16ToCp1251(WideOfBytes(bytes)) : std::string();
}

void TWideMemoField::SetAsString(const std::string& value) {
  const std::u16string text = Cp1251ToUtf16(value);
  // Keeps the blob rule that empty content is null; SetVarValue below repeats the test because it
  // writes the wide text directly, without the detour through the narrow code page.
  if (text.empty()) {
    WriteNull();
  } else {
    WriteBytes(BytesOfWide(text));
  }
}

Variant TWideMemoField::AsVariant() const {
  std::string_view bytes;
  if (!ReadBytes(bytes)) return Variant::Null();
  return Variant(WideOfBytes(bytes));
}

void TWideMemoField::SetVarValue(const Variant& value) {
  const std::u16string text = value.AsWideString();
  if (text.empty()) {
    WriteNull();
  } else {
    WriteBytes(BytesOfWide(text));
  }
}

// ---- Classes by type --------------------------------------------------------------------

TClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
      return TStringField::StaticClass();
    case ftWideString:
    case ftFixedWideChar:
      return TWideStringField::StaticClass();
    case ftSmallint:
      return TSmallintField::StaticClass();
    case ftInteger:
      return TIntegerField::StaticClass();
    case ftWord:
      return TWordField::StaticClass();
    case ftAutoInc:
      return TAutoIncField::StaticClass();
    case ftLargeint:
      return TLargeintField::StaticClass();
    case ftBoolean:
      return TBooleanField::StaticClass();
    case ftFloat:
      return TFloatField::StaticClass();
    case ftCurrency:
      return TCurrencyField::StaticClass();
    case ftBCD:
      return TBCDField::StaticClass();
    case ftFMTBcd:
      return TFMTBCDField::StaticClass();
    case ftDate:
      return TDateField::StaticClass();
    case ftTime:
      return TTimeField::StaticClass();
    case ftDateTime:
    case ftTimeStamp:
      return TDateTimeField::StaticClass();
    case ftBytes:
      return TBytesField::StaticClass();
    case ftVarBytes:
      return TVarBytesField::StaticClass();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return TBlobField::StaticClass();
    case ftMemo:
    case ftOraClob:
      return TMemoField::StaticClass();
    case ftWideMemo:
      return TWideMemoField::StaticClass();
    case ftGraphic:
      return TGraphicField::StaticClass();
    case ftGuid:
      return TGuidField::StaticClass();
    default:
      // Types without a field class give null, so callers must test the result; CreateField turns
      // it into an "unknown field type" error.
      return nullptr;
  }
}

void RegisterFieldClasses() {
  // Makes repeated calls harmless: the function runs once at program start through the constant
  // below and may be called again explicitly.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TStringField::StaticClass(), TWideStringField::StaticClass(),
                   TGuidField::StaticClass(), TSmallintField::StaticClass(),
                   TIntegerField::StaticClass(), TWordField::StaticClass(),
                   TAutoIncField::StaticClass(), TLargeintField::StaticClass(),
                   TBooleanField::StaticClass(), TFloatField::StaticClass(),
                   TCurrencyField::StaticClass(), TBCDField::StaticClass(),
                   TFMTBCDField::StaticClass(), TDateField::StaticClass(),
                   TTimeField::StaticClass(), TDateTimeField::StaticClass(),
                   TBytesField::StaticClass(), TVarBytesField::StaticClass(),
                   TBlobField::StaticClass(), TMemoField::StaticClass(),
                   TWideMemoField::StaticClass(), TGraphicField::StaticClass()});
  // Lets data that names its class TLongintField create a TIntegerField.
  RegisterClassAlias(TIntegerField::StaticClass(), "TLongintField");
}

namespace {
// Exists for its initializer, which registers the classes before they are looked up by name.
// Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool fieldClassesRegistered = (RegisterFieldClasses(), true);
}

// ---- TFields -------------------------------------------------------------------------------

TFields::TFields(TDataSet* dataSet) : dataSet_(dataSet) {}

// The list owns its fields, so destroying it deletes them.
TFields::~TFields() { Clear(); }

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index (%d) out of bounds", {index}));
  return list_[static_cast<std::size_t>(index)];
}

// Caches upper-case names beside their fields, so a search converts the wanted name once and not
// the name of each field again. It is const because it changes the cache alone; Add, Remove and
// Clear mark the cache invalid when the list changes.
void TFields::BuildIndex() const {
  index_.clear();
  index_.reserve(list_.size());
  for (TField* field : list_) index_.emplace_back(AnsiUpperCase(field->FieldName()), field);
  indexValid_ = true;
}

TField* TFields::FindField(const std::string& name) const {
  // Small lists compare directly; the index pays off once names repeat.
  if (list_.size() <= 4) {
    for (TField* field : list_)
      if (AnsiSameText(field->FieldName(), name)) return field;
    return nullptr;
  }
  if (!indexValid_) BuildIndex();
  const std::string key = AnsiUpperCase(name);
  // Still a walk in list order, with plain string comparison, so it finds the first field of that
  // name just as the direct search above does.
  for (const auto& [upper, field] : index_)
    if (upper == key) return field;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(dbmsg::FieldNotFound, name, dataSet_);
  return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  // Fields that aren't stored are skipped even if their number matches, since just stored ones
  // correspond to a column of the data. Null means no such field.
  for (TField* field : list_)
    if (field->FieldNo() == fieldNo && field->IsStored()) return field;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  auto it = std::find(list_.begin(), list_.end(), field);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

void TFields::GetFieldNames(std::vector<std::string>& names) const {
  names.clear();
  for (TField* field : list_) names.push_back(field->FieldName());
}

void TFields::CheckFieldName(const std::string& name) const {
  // An empty name is allowed any number of times, so fields that haven't been named yet can be
  // attached.
  if (name.empty()) return;
  if (FindField(name)) DatabaseErrorFmt(dbmsg::DuplicateFieldName, name, dataSet_);
}

void TFields::Clear() {
  std::vector<TField*> doomed;
  // The list is emptied before anything is deleted, and each field loses its dataset link first.
  // Otherwise every destructor would call Remove and report a changed list in the middle of the
  // clean-up. Deletion runs from the last field to the first.
  doomed.swap(list_);
  indexValid_ = false;
  for (TField* field : doomed) field->dataSet_ = nullptr;
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
}

// Takes ownership but doesn't set the field's dataset or check its name; TField::SetDataSet does
// both and is the way to attach a field.
void TFields::Add(TField* field) {
  list_.push_back(field);
  indexValid_ = false;
  if (dataSet_) dataSet_->FieldListChanged();
}

void TFields::Remove(TField* field) {
  auto it = std::find(list_.begin(), list_.end(), field);
  // A field that isn't in the list is ignored. Removing doesn't delete: the caller is either the
  // field's own destructor or SetDataSet, which goes on using the field.
  if (it == list_.end()) return;
  list_.erase(it);
  indexValid_ = false;
  // A dataset being destroyed is no longer told, as it has no use for an updated list at that
  // point.
  if (dataSet_ && !dataSet_->IsDestroying()) dataSet_->FieldListChanged();
}

void TFields::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex || currentIndex < 0) return;
  TField* field = list_[static_cast<std::size_t>(currentIndex)];
  list_.erase(list_.begin() + currentIndex);
  // newIndex is the final position, counted after the removal: moving A from 0 to 2 in A B C D
  // gives B C D and then B C A D. The caller must keep it between 0 and Count() - 1, as SetIndex
  // does with its clamp.
  list_.insert(list_.begin() + newIndex, field);
  if (dataSet_) dataSet_->FieldListChanged();
}

}  // namespace qel
