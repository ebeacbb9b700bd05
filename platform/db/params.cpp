/*
 * Holds statement parameters as variants tagged with a field type, and matches them by name to
 * lists, other collections and the marks in an SQL text. The typed setters and the stream loaders
 * store type, value and bound flag together through SetTypedValue, whereas SetDataType converts a
 * value already held. In the collection, name lookups rest on FindParam, and ParamByName turns a
 * miss into a database error. ParseSQL usually comes first, since it can create the parameters
 * that later calls fill by name.
 */
#include "platform/db/params.h"

#include <algorithm>

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"

namespace qel {

// The defaults given here equal the member initialisers in the class, so change both together.
QEL_RTTI(TParam) {
  c.Property("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown);
  c.Property("Name", &TParam::Name, &TParam::SetName);
  c.Property("NumericScale", &TParam::NumericScale, &TParam::SetNumericScale).Default(0);
  c.Property("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptUnknown);
  c.Property("Precision", &TParam::Precision, &TParam::SetPrecision).Default(0);
  c.Property("Size", &TParam::Size, &TParam::SetSize).Default(0);
  c.Property("Value", &TParam::Value, &TParam::SetValue);
}

QEL_RTTI(TParams) {}

// The mask drops flag bits such as the array or by-reference mark, leaving the base type to choose
// the case. Types without a case, null and empty among them, give ftUnknown, so SetValue can still
// infer a type from a later value.
TFieldType VarTypeToDataType(TVarType type) {
  switch (type & varTypeMask) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varWord:
      return ftWord;
    case varInteger:
    case varLongWord:
      return ftInteger;
    case varInt64:
    case varQWord:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftCurrency;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
      return ftString;
    case varOleStr:
      return ftWideString;
    case varVariant:
      return ftVariant;
    default:
      return ftUnknown;
  }
}

// ---- TParam ----------------------------------------------------------------------------

TParam::TParam(TCollection* params) : TCollectionItem(params) {}

TParam::TParam(TParams* params, TParamType paramType)
    : TCollectionItem(params), paramType_(paramType) {}

std::string TParam::GetDisplayName() const {
  return name_.empty() ? TCollectionItem::GetDisplayName() : name_;
}

// The new type is stored before the null test, so a null parameter takes it too. The bound flag is
// not touched.
void TParam::SetDataType(TFieldType type) {
  if (type == dataType_) return;
  dataType_ = type;
  if (IsNull()) return;
  // Keep the value in the new type when it converts, as the library does.
  try {
    switch (type) {
      case ftString:
      case ftFixedChar:
      case ftMemo:
        value_ = value_.AsString();
        break;
      case ftSmallint:
      case ftWord:
      case ftInteger:
      case ftAutoInc:
        value_ = value_.AsInteger();
        break;
      case ftLargeint:
        value_ = value_.AsInt64();
        break;
      case ftFloat:
        value_ = value_.AsDouble();
        break;
      case ftCurrency:
      case ftBCD:
        value_ = value_.AsCurrency();
        break;
      case ftBoolean:
        value_ = value_.AsBoolean();
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        value_ = Variant::FromDate(value_.AsDate());
        break;
      // Types without a case, such as ftBlob or ftWideString, change only the tag; the variant
      // stays as it was.
      default:
        break;
    }
  } catch (const EVariantError&) {
    // The new type remains in force after a failed conversion, and only the value is lost.
    // Exceptions other than EVariantError pass to the caller with the type already changed.
    value_ = Variant::Null();
  }
}

// Writes dataType_ directly instead of calling SetDataType, which would first convert the old
// value that is about to be replaced. No conversion happens here, so the caller must pass a value
// that suits the type.
void TParam::SetTypedValue(const Variant& value, TFieldType type) {
  dataType_ = type;
  value_ = value;
  bound_ = true;
}

// A type that is already known stays, and the value is not converted to it: text given to an
// ftInteger parameter is held as text. An empty variant leaves the parameter unbound.
void TParam::SetValue(const Variant& value) {
  if (dataType_ == ftUnknown) dataType_ = VarTypeToDataType(value.BaseType());
  value_ = value;
  bound_ = !value.IsEmpty();
}

// The bound flag keeps its state, so a bound parameter becomes a bound null.
void TParam::Clear() { value_ = Variant::Null(); }

// The getters answer an empty string, zero or false for null, so a caller that must tell null from
// a real zero has to ask IsNull first.
std::string TParam::AsString() const { return IsNull() ? std::string() : value_.AsString(); }
void TParam::SetAsString(const std::string& value) { SetTypedValue(Variant(value), ftString); }
Integer TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
void TParam::SetAsInteger(Integer value) { SetTypedValue(Variant(value), ftInteger); }
Int64 TParam::AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
void TParam::SetAsLargeInt(Int64 value) { SetTypedValue(Variant(value), ftLargeint); }
void TParam::SetAsSmallInt(Integer value) { SetTypedValue(Variant(value), ftSmallint); }
void TParam::SetAsWord(Integer value) { SetTypedValue(Variant(value), ftWord); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
void TParam::SetAsFloat(double value) { SetTypedValue(Variant(value), ftFloat); }
Currency TParam::AsCurrency() const { return IsNull() ? Currency() : value_.AsCurrency(); }
void TParam::SetAsCurrency(Currency value) { SetTypedValue(Variant(value), ftCurrency); }
void TParam::SetAsBCD(Currency value) { SetTypedValue(Variant(value), ftBCD); }
bool TParam::AsBoolean() const { return !IsNull() && value_.AsBoolean(); }
void TParam::SetAsBoolean(bool value) { SetTypedValue(Variant(value), ftBoolean); }
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : value_.AsDate(); }
void TParam::SetAsDateTime(TDateTime value) { SetTypedValue(Variant::FromDate(value), ftDateTime); }
void TParam::SetAsDate(TDateTime value) { SetTypedValue(Variant::FromDate(value), ftDate); }
void TParam::SetAsTime(TDateTime value) { SetTypedValue(Variant::FromDate(value), ftTime); }
void TParam::SetAsMemo(const std::string& value) { SetTypedValue(Variant(value), ftMemo); }
void TParam::SetAsBlob(const std::string& bytes) { SetTypedValue(Variant(bytes), ftBlob); }

// Converts by way of SetDataType. For an ftInteger parameter and the text "42", the text is stored
// under ftString, then the switch back to ftInteger turns it into the number 42. Text that does
// not convert ends as null, still bound.
void TParam::SetText(const std::string& text) {
  if (dataType_ == ftUnknown) {
    SetAsString(text);
    return;
  }
  value_ = Variant(text);
  bound_ = true;
  const TFieldType type = dataType_;
  // Without this step SetDataType would see an unchanged type, return at once and leave the raw
  // text in place.
  dataType_ = ftString;
  SetDataType(type);
}

// Fixed-width types report their width even when null. Texts and blobs are measured through
// AsString, so "abc" counts 4 as ftString but 3 as ftBlob, and a null counts 1 and 0. Types
// without a case give 0.
int TParam::GetDataSize() const {
  switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
      return static_cast<int>(AsString().size()) + 1;
    case ftBoolean:
    case ftSmallint:
    case ftWord:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
      return 8;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      return static_cast<int>(AsString().size());
    default:
      return 0;
  }
}

// Members are copied directly, so the value arrives without conversion and the parameter stays in
// its own collection. A field source leaves direction, precision and scale as they were; anything
// else, null included, goes to the base class.
void TParam::Assign(TPersistent* source) {
  if (auto* param = dynamic_cast<TParam*>(source)) {
    name_ = param->name_;
    dataType_ = param->dataType_;
    paramType_ = param->paramType_;
    size_ = param->size_;
    precision_ = param->precision_;
    numericScale_ = param->numericScale_;
    bound_ = param->bound_;
    value_ = param->value_;
    return;
  }
  if (auto* field = dynamic_cast<TField*>(source)) {
    AssignField(field);
    return;
  }
  TCollectionItem::Assign(source);
}

// The field supplies only the type; the value is the caller's and may differ from the field's
// current one. Null and empty both become a bound null, unlike SetValue, where empty unbinds.
void TParam::AssignFieldValue(TField* field, const Variant& value) {
  if (!field) return;
  TFieldType type = field->DataType();
  if (type == ftAutoInc) type = ftInteger;
  dataType_ = type;
  if (value.IsNull() || value.IsEmpty()) {
    value_ = Variant::Null();
  } else {
    value_ = value;
  }
  bound_ = true;
}

// The parameter takes the field's name, so lookups in its collection find it under that name
// afterwards.
void TParam::AssignField(TField* field) {
  if (!field) return;
  AssignFieldValue(field, field->AsVariant());
  name_ = field->FieldName();
  size_ = field->Size();
}

// Rewinds first, so the caller's position does not matter but is not restored. An empty stream
// gives an empty, bound value rather than null.
void TParam::LoadFromStream(TStream& stream, TFieldType blobType) {
  stream.SetPosition(0);
  SetTypedValue(Variant(stream.ReadToEnd()), blobType);
}

void TParam::LoadFromFile(const std::string& fileName, TFieldType blobType) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream, blobType);
}

void TParam::SaveToStream(TStream& stream) const { stream.WriteString(AsString()); }

// ---- TParams --------------------------------------------------------------------------

TParams::TParams() : TCollection(TParam::StaticClass()) {}

TParams::TParams(TPersistent* owner) : TCollection(TParam::StaticClass()), owner_(owner) {}

TParam* TParams::Items(int index) const { return static_cast<TParam*>(TCollection::Items(index)); }

// Scans in collection order, so of several parameters with the same name only the first is found;
// the others can be reached by index.
TParam* TParams::FindParam(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const std::string& name) const {
  TParam* param = FindParam(name);
  if (!param) DatabaseErrorFmt(dbmsg::ParameterNotFound, name);
  return param;
}

// Does not look for an existing parameter of that name, so calling it twice gives two items. The
// new item is still null, so setting its type converts nothing.
TParam* TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
  auto* param = static_cast<TParam*>(Add());
  param->SetName(name);
  param->SetDataType(type);
  param->SetParamType(paramType);
  return param;
}

void TParams::AddParam(TParam* param) { param->SetCollection(this); }

void TParams::RemoveParam(TParam* param) {
  if (param && param->Collection() == this) param->SetCollection(nullptr);
}

// For "a; b" the first pass takes "a" and moves start to 2; the second finds no separator, trims "
// b" to "b" and sets start to 5, past the length of 4, which ends the loop. Blank parts are
// skipped, so an empty string adds nothing. Names found before a missing one are already in the
// list when the error is raised.
void TParams::GetParamList(std::vector<TParam*>& list, const std::string& names) const {
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = Trim(names.substr(start, end - start));
    if (!name.empty()) list.push_back(ParamByName(name));
    start = end + 1;
  }
}

// Collects into a local vector first, so a missing name raises before the caller's list is
// changed.
void TParams::GetParamList(TList* list, const std::string& names) const {
  std::vector<TParam*> params;
  GetParamList(params, names);
  for (TParam* param : params) list->Add(param);
}

// Names must match in case here, unlike in FindParam. Size, precision, scale and the bound flag
// are not compared, and values that cannot be compared count as different.
bool TParams::IsEqual(const TParams* other) const {
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TParam* a = Items(i);
    const TParam* b = other->Items(i);
    if (a->Name() != b->Name() || a->DataType() != b->DataType() ||
        a->ParamType() != b->ParamType() || a->IsNull() != b->IsNull())
      return false;
    if (!a->IsNull()) {
      try {
        if (!VarEquals(a->Value(), b->Value())) return false;
      } catch (const EVariantError&) {
        return false;
      }
    }
  }
  return true;
}

// Assign copies more than the value: type, direction, sizes, bound flag and the spelling of the
// name come over as well. Source parameters without a match are skipped.
void TParams::AssignValues(const TParams* source) {
  if (!source) return;
  for (int i = 0; i < source->Count(); ++i) {
    TParam* from = source->Items(i);
    if (TParam* to = FindParam(from->Name())) to->Assign(from);
  }
}

// The separator alone decides the shape of the result: "a" gives a plain value, while "a;" gives
// an array of one.
Variant TParams::ParamValues(const std::string& names) const {
  if (names.find(';') == std::string::npos) return ParamByName(names)->Value();
  std::vector<TParam*> list;
  GetParamList(list, names);
  std::vector<Variant> values;
  for (TParam* param : list) values.push_back(param->Value());
  return VarArrayOf(values);
}

void TParams::SetParamValues(const std::string& names, const Variant& value) {
  if (names.find(';') == std::string::npos) {
    ParamByName(names)->SetValue(value);
    return;
  }
  // The names are resolved before the first write, so a missing one leaves the parameters
  // unchanged.
  std::vector<TParam*> list;
  GetParamList(list, names);
  // Elements pair with names by position from the array's own lower bound: for an array running
  // from 1 to 2, the first name takes element 1. Elements beyond the last name are ignored.
  const int low = VarArrayLowBound(value, 1);
  for (std::size_t i = 0; i < list.size(); ++i)
    list[i]->SetValue(VarArrayGet(value, {low + static_cast<int>(i)}));
}

// A mark is written "$n" with n its parameter's position in the collection,
// so a name used twice gets one number; a mark whose parameter is absent
// (doCreate off) takes its own place in the text.
std::string TParams::ParseSQL(const std::string& sql, bool doCreate, bool escapeSlash,
                              bool escapeRepeat, TParamStyle style, std::vector<int>* binding) {
  const std::vector<TSqlParameterMark> marks = FindSqlParameters(sql, escapeSlash, escapeRepeat);
  std::vector<int> numbers;
  if (binding) binding->clear();
  // With doCreate on and an empty collection, marks x, y, x give the numbers 1, 2, 1 and the
  // binding 0, 1, 0. Parameters already present keep their place, type and value, and those the
  // text no longer mentions are not removed.
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const TSqlParameterMark& mark = marks[k];
    TParam* param = FindParam(mark.name);
    if (!param && doCreate) {
      param = static_cast<TParam*>(Add());
      param->SetName(mark.name);
      param->SetParamType(ptInput);
    }
    // An absent parameter puts -1 in the binding, so a caller passing doCreate off must check for
    // it before using the entry as an index.
    const int index = param ? param->Index() : -1;
    if (binding) binding->push_back(index);
    numbers.push_back(index >= 0 ? index + 1 : static_cast<int>(k) + 1);
  }
  return ReplaceSqlParameters(sql, marks, style, numbers);
}

}  // namespace qel
