/*
 * Implements what the field classes add to their library parents, and maps field types to those
 * classes. A text field with display values turns a written text that matches one of them into "T"
 * or "F" in the record, and turns the record back into the display text when it is read for
 * showing. Reads of the stored value bypass the "SP_IDS" rule, which applies to AsString alone.
 * The class table and the script registration at the end name the same set of classes and have to
 * be kept in step.
 */
#include "data/qelfields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "data/qeldbintf.h"
#include "data/qellib.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"

namespace qel {

// ---- Published members ---------------------------------------------------------------

QEL_RTTI(TQELStringField) {
  // QEL_CLASS names TStringField as the parent and passes over the shared template base, so the
  // property that the base implements is published here and once more for the wide-string field.
  c.Property("DisplayValues", &TQELStringField::DisplayValues, &TQELStringField::SetDisplayValues);
}
QEL_RTTI(TQELWideStringField) {
  c.Property("DisplayValues", &TQELWideStringField::DisplayValues,
             &TQELWideStringField::SetDisplayValues);
}
// The classes from here on publish nothing of their own: what some of them change is done by
// overriding virtual methods.
QEL_RTTI(TQELSmallintField) {}
QEL_RTTI(TQELIntegerField) {}
QEL_RTTI(TQELWordField) {}
QEL_RTTI(TQELBooleanField) {}
QEL_RTTI(TQELFloatField) {}
QEL_RTTI(TQELCurrencyField) {}
QEL_RTTI(TQELBCDField) {}
QEL_RTTI(TQELDateField) {}
QEL_RTTI(TQELTimeField) {}
QEL_RTTI(TQELDateTimeField) {}
QEL_RTTI(TQELBytesField) {}
QEL_RTTI(TQELVarBytesField) {}
QEL_RTTI(TQELAutoIncField) {}
QEL_RTTI(TQELBlobField) {}
QEL_RTTI(TQELMemoField) {}
QEL_RTTI(TQELGraphicField) {}
QEL_RTTI(TQELLargeIntField) {}

// ---- Display values --------------------------------------------------------------------

bool TQELDisplayValues::Assign(const std::string& value) {
  // An unchanged value answers false, which spares the field a change notification in
  // SetDisplayValues.
  if (value == value_) return false;
  value_ = value;
  // The old texts survive an empty value but lie idle, since the field methods test Empty(), which
  // looks at the value alone, before they use the texts.
  if (!value.empty()) {
    // Without ";" the whole value, up to 255 characters, is the true text.
    int separator = Pos(";", value);
    if (separator == 0) separator = 256;
    // "Yes;No" has its separator at 4, so characters 1 to 3 give "Yes" and those from 5 on give
    // "No".
    trueText_ = Copy(value, 1, separator - 1);
    // Later semicolons stay in the false text, as only the first one separates. Without any, the
    // copy starts at character 257 and is empty for a value of up to 256 characters.
    falseText_ = Copy(value, separator + 1, 999);
  }
  return true;
}

int TQELDisplayValues::Width() const {
  return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

// Compares by prefix and without regard to case. With "Yes;No", "n" gives False and "ye" gives
// True, while "Yesterday" is longer than either text, equals neither and gives Text.
TQELDisplayValues::TMatch TQELDisplayValues::Match(const std::string& text) const {
  const int length = static_cast<int>(text.size());
  // An empty text selects the side whose display text is empty: False for "Yes;", True for ";No",
  // and False for ";" because that side is tested first. With both texts filled it means null.
  if (length == 0) {
    if (falseText_.empty()) return TMatch::False;
    if (trueText_.empty()) return TMatch::True;
    return TMatch::Null;
  }
  // A text that begins both display texts selects false.
  if (AnsiSameText(text, Copy(falseText_, 1, length))) return TMatch::False;
  if (AnsiSameText(text, Copy(trueText_, 1, length))) return TMatch::True;
  return TMatch::Text;
}

// ---- Text fields ---------------------------------------------------------------------

namespace {

// The first character of a text that reads as true: + 1 T Y t y, Д and д.
bool FieldTextIsTrue(const std::string& text) {
  if (text.empty()) return false;
  // The cast matters where plain char is signed: the byte 0xC4 would arrive as -60 and miss its
  // case label.
  switch (static_cast<unsigned char>(text[0])) {
    case '+':
    case '1':
    case 'T':
    case 'Y':
    case 't':
    case 'y':
    case 0xC4:  // Д
    case 0xE4:  // д
      return true;
    default:
      return false;
  }
}

}  // namespace

template <class Parent>
void TQELTextFieldBase<Parent>::SetDisplayValues(const std::string& value) {
  if (displayValues_.Assign(value)) this->PropertyChanged(true);
}

template <class Parent>
std::string TQELTextFieldBase<Parent>::AsString() const {
  // Both conditions are needed: a stored column that happens to be called "SP_IDS" still answers
  // with its own value.
  if (this->FieldKind() == fkCalculated && this->FieldName() == "SP_IDS") return SelectedIdsText();
  return StoredText();
}

// The calculated "SP_IDS" field stands for the rows selected in the grid
// that shows the data set: the data source's owner knows them.
template <class Parent>
std::string TQELTextFieldBase<Parent>::SelectedIdsText() const {
  // A missing link anywhere on the way leaves the owner nil, and an owner that does not offer the
  // selection interface gives an empty text.
  TDataSet* dataSet = this->DataSet();
  TDataSource* source = dataSet ? dataSet->DataSource() : nullptr;
  TComponent* owner = source ? source->Owner() : nullptr;
  const TIntfRef<IrMultiSelect> selection = IntfOf<IrMultiSelect>(owner);
  return selection ? selection->GetSelectedText() : std::string();
}

template <class Parent>
void TQELTextFieldBase<Parent>::SetAsString(const std::string& value) {
  // Without display values the text goes to the parent untouched. With "Yes;No" set, "y" is stored
  // as "T", an empty text clears the field, and "maybe" matches nothing and is stored as it
  // stands.
  if (displayValues_.Empty()) {
    Parent::SetAsString(value);
    return;
  }
  switch (displayValues_.Match(value)) {
    case TQELDisplayValues::TMatch::False:
      SetAsBoolean(false);
      break;
    case TQELDisplayValues::TMatch::True:
      SetAsBoolean(true);
      break;
    case TQELDisplayValues::TMatch::Text:
      Parent::SetAsString(value);
      break;
    case TQELDisplayValues::TMatch::Null:
      this->Clear();
      break;
  }
}

template <class Parent>
bool TQELTextFieldBase<Parent>::AsBoolean() const {
  // Only the first character of the stored text decides. A text stored unmatched, such as "maybe",
  // therefore reads as false, and GetText shows it as the false text.
  return FieldTextIsTrue(StoredText());
}

// "T" and "F" go straight into the record: sent through the display-value
// matching again they could match a display text beginning with T or F and
// come back here without end, or store the opposite value.
template <class Parent>
void TQELTextFieldBase<Parent>::SetAsBoolean(bool value) {
  Parent::SetAsString(value ? "T" : "F");
}

template <class Parent>
Integer TQELTextFieldBase<Parent>::AsInteger() const {
  // Null is answered here, before the parent is asked to convert anything; for other values the
  // parent's conversion and its errors apply.
  return this->IsNull() ? 0 : Parent::AsInteger();
}

template <class Parent>
double TQELTextFieldBase<Parent>::AsFloat() const {
  return this->IsNull() ? 0.0 : Parent::AsFloat();
}

template <class Parent>
std::string TQELTextFieldBase<Parent>::GetText(bool displayText) const {
  // With display values the displayText flag has no effect: the text offered for editing is the
  // display text too, which SetAsString matches back to "T" or "F".
  if (displayValues_.Empty()) return Parent::GetText(displayText);
  if (this->IsNull()) return std::string();
  return AsBoolean() ? displayValues_.TrueText() : displayValues_.FalseText();
}

template <class Parent>
void TQELTextFieldBase<Parent>::SetTextValue(const std::string& text) {
  // A lookup field's text belongs to a row of another data set, so the edit changes the key fields
  // that point to that row instead of this field.
  if (this->FieldKind() == fkLookup) {
    WriteLookupKeys(text);
    return;
  }
  Parent::SetTextValue(text);
}

// The key fields of the row whose result field shows the text go into this
// data set's key fields; a text no row shows clears them.
template <class Parent>
void TQELTextFieldBase<Parent>::WriteLookupKeys(const std::string& text) {
  TDataSet* dataSet = this->DataSet();
  TDataSet* lookup = this->LookupDataSet();
  if (!dataSet || !lookup) return;
  // This runs the lookup backwards: it searches by the result field and returns the key fields.
  // KeyFields and LookupKeyFields must list corresponding fields in the same order, because the
  // values found are written to KeyFields by position.
  const Variant keys = lookup->Lookup(this->LookupResultField(), Variant(text), this->LookupKeyFields());
  if (keys.IsNull() || keys.IsEmpty()) {
    std::vector<TField*> fields;
    dataSet->GetFieldList(fields, this->KeyFields());
    for (TField* field : fields) field->Clear();
    return;
  }
  dataSet->SetFieldValues(this->KeyFields(), keys);
}

template <class Parent>
void TQELTextFieldBase<Parent>::SetVarValue(const Variant& value) {
  if (displayValues_.Empty()) {
    Parent::SetVarValue(value);
  } else if (VarTypeToFieldType(value.VarType()) == ftString) {
    // The named string keeps the buffer behind c_str() alive for the whole call.
    const std::string text = VarToStr(value);
    SetFieldBooleanChar(this, text.c_str());
  } else {
    // A variant that is not text is kept only as a Boolean, so the number 0 ends in the record as
    // "F" and 1 as "T".
    SetAsBoolean(value.AsBoolean());
  }
}

template <class Parent>
int TQELTextFieldBase<Parent>::GetDefaultWidth() const {
  // The width is the length of the longer display text, 3 for "Yes;No", whatever the size of the
  // column.
  return displayValues_.Empty() ? Parent::GetDefaultWidth() : displayValues_.Width();
}

// The template's methods are defined in this source only, so each parent it is used with must be
// instantiated here; a new one without its line would fail to link.
template class TQELTextFieldBase<TStringField>;
template class TQELTextFieldBase<TWideStringField>;

// ---- Numbers and dates ------------------------------------------------------------------

bool TQELFloatField::AsBoolean() const {
  // NaN and both infinities read as true, 0.0 and -0.0 as false.
  const double value = AsFloat();
  return std::isnan(value) || std::fabs(value) != 0.0;
}

void TQELFloatField::SetAsString(const std::string& value) {
  // The three words are recognised in any case before the parent sees the text; other spellings,
  // such as "+INF", are left to the parent.
  if (SameText(value, "NaN")) {
    SetAsFloat(std::numeric_limits<double>::quiet_NaN());
  } else if (SameText(value, "INF")) {
    SetAsFloat(std::numeric_limits<double>::infinity());
  } else if (SameText(value, "-INF")) {
    SetAsFloat(-std::numeric_limits<double>::infinity());
  } else {
    TFloatField::SetAsString(value);
  }
}

std::string TQELFloatField::GetText(bool displayText) const {
  if (IsNull()) return std::string();
  const double value = AsFloat();
  const std::string& format = TextFormat(displayText);
  // A format set on the field wins over the currency rule and over Precision.
  if (!format.empty()) return FormatFloat(format, value);
  if (IsCurrency()) {
    // The text for editing uses ffFixed, which puts no currency symbol or thousands separators
    // into the number the user is about to change.
    return FloatToStrF(value, displayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed,
                       Precision(), DefaultFormatSettings().CurrencyDecimals);
  }
  return FloatToStrF(value, TFloatFormat::ffGeneral, Precision(), 8);
}

// The flag is not looked at, so showing and editing use the same text.
std::string TQELDateTimeField::GetText(bool) const {
  if (IsNull()) return std::string();
  std::string format = DisplayFormat();
  // The date alone unless the list asks for the time.
  if (format.empty() && DataType() == ftDateTime) format = "dd.mm.yyyy";
  return FormatDateTime(LocalDateTimePattern(format), AsDateTime());
}

bool TQELLargeIntField::AsBoolean() const {
  // The cast drops the upper half: 4294967296 reads as false, 4294967297 and -1 as true.
  return static_cast<std::uint32_t>(AsLargeInt()) != 0;
}

// ---- The class table ---------------------------------------------------------------------

TClass FieldClassForType(int fieldType) {
  switch (fieldType) {
    case ftString:
    case ftFixedChar:
      return TQELStringField::StaticClass();
    case ftSmallint:
      return TQELSmallintField::StaticClass();
    case ftInteger:
      return TQELIntegerField::StaticClass();
    case ftWord:
      return TQELWordField::StaticClass();
    case ftBoolean:
      return TQELBooleanField::StaticClass();
    case ftFloat:
      return TQELFloatField::StaticClass();
    case ftCurrency:
      return TQELCurrencyField::StaticClass();
    case ftBCD:
      return TQELBCDField::StaticClass();
    case ftDate:
      return TQELDateField::StaticClass();
    case ftTime:
      return TQELTimeField::StaticClass();
    case ftDateTime:
      return TQELDateTimeField::StaticClass();
    case ftBytes:
      return TQELBytesField::StaticClass();
    case ftVarBytes:
      return TQELVarBytesField::StaticClass();
    case ftAutoInc:
      return TQELAutoIncField::StaticClass();
    // These binary types have no class of their own here and share the blob field.
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return TQELBlobField::StaticClass();
    case ftMemo:
      return TQELMemoField::StaticClass();
    case ftGraphic:
      return TQELGraphicField::StaticClass();
    case ftWideString:
      return TQELWideStringField::StaticClass();
    case ftLargeint:
      return TQELLargeIntField::StaticClass();
    default:  // ftUnknown, ftCursor and everything past ftLargeint
      return nullptr;
  }
}

void RegisterQELFieldClasses() {
  RegisterScriptClasses({TQELStringField::StaticClass(), TQELSmallintField::StaticClass(),
                         TQELIntegerField::StaticClass(), TQELWordField::StaticClass(),
                         TQELBooleanField::StaticClass(), TQELFloatField::StaticClass(),
                         TQELCurrencyField::StaticClass(), TQELBCDField::StaticClass(),
                         TQELDateField::StaticClass(), TQELTimeField::StaticClass(),
                         TQELDateTimeField::StaticClass(), TQELBytesField::StaticClass(),
                         TQELVarBytesField::StaticClass(), TQELAutoIncField::StaticClass(),
                         TQELBlobField::StaticClass(), TQELMemoField::StaticClass(),
                         TQELGraphicField::StaticClass(), TQELWideStringField::StaticClass(),
                         TQELLargeIntField::StaticClass()});
  // The casts hand scripts plain integers, the same numbers that FieldClassForType switches on.
  RegisterScriptConst("ftCursor", Variant(static_cast<Integer>(ftCursor)));
  RegisterScriptConst("ftFixedChar", Variant(static_cast<Integer>(ftFixedChar)));
  RegisterScriptConst("ftWideString", Variant(static_cast<Integer>(ftWideString)));
  RegisterScriptConst("ftLargeint", Variant(static_cast<Integer>(ftLargeint)));
}

}  // namespace qel
