// Fields of a data set: TField and its classes per field type, the field list
// TFields, and the field definitions TFieldDef/TFieldDefs that fields are
// made from.
//
// A field reads and writes the record its data set shows now (the active
// record, the record being filtered or calculated: the data set decides by
// its state). Data fields live in the record's stored part, calculated and
// lookup fields in its calculated part; each field knows its slot there.
//
// Fields are components with published properties, so form text and scripts
// create them by class name ("TStringField"), set FieldName, DisplayFormat
// and the rest, and bind OnGetText, OnValidate and the other events.
// Conversions, texts and errors follow the class library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/alignment.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/db/db.h"
#include "platform/db/records.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TField;
class TFields;
class TFieldDefs;
class TStream;
class TStrings;

QEL_EVENT(TFieldNotifyEvent, void, TField* Sender);
QEL_EVENT(TFieldGetTextEvent, void, TField* Sender, std::string& Text, bool DisplayText);
QEL_EVENT(TFieldSetTextEvent, void, TField* Sender, const std::string& Text);

// ---- Field definitions ---------------------------------------------------------------

class TFieldDef : public TCollectionItem {
  QEL_CLASS(TFieldDef, TCollectionItem)

public:
  explicit TFieldDef(TCollection* collection);

  const std::string& Name() const noexcept { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(TFieldType type);
  int Size() const noexcept { return size_; }
  void SetSize(int size) { size_ = size; }
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }
  bool Required() const noexcept { return attributes_.Contains(faRequired); }
  void SetRequired(bool required);
  TFieldAttributes Attributes() const noexcept { return attributes_; }
  void SetAttributes(TFieldAttributes attributes) { attributes_ = attributes; }
  // Position among the definitions, from 1.
  int FieldNo() const noexcept { return fieldNo_; }
  void SetFieldNo(int fieldNo) { fieldNo_ = fieldNo; }
  // The field class the data set makes for this definition.
  TClass FieldClass() const;

  // A field of this definition for the data set of the collection, owned by
  // `owner`.
  TField* CreateField(TComponent* owner);

  std::string GetDisplayName() const override { return name_; }
  void Assign(TPersistent* source) override;

private:
  std::string name_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  int fieldNo_ = 0;
  TFieldAttributes attributes_;
};

class TFieldDefs : public TOwnedCollection {
  QEL_CLASS(TFieldDefs, TOwnedCollection)

public:
  explicit TFieldDefs(TDataSet* dataSet);

  TDataSet* DataSet() const noexcept { return dataSet_; }
  TFieldDef* Items(int index) const;
  TFieldDef* AddFieldDef();
  // The library's Add: name, type, size and the required flag. A string
  // size must lie in 0..8192, a BCD scale in 0..4 ("Invalid field size").
  TFieldDef* Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  // Names compare without regard to case; -1 / nil when absent.
  int IndexOf(const std::string& name) const;
  TFieldDef* Find(const std::string& name) const;  // raises "Field not found"
  // Asks the data set for its definitions when they are out of date.
  void Update();
  bool Updated() const noexcept { return updated_; }
  void SetUpdated(bool updated) noexcept { updated_ = updated; }

private:
  TDataSet* dataSet_;
  bool updated_ = false;
};

// ---- TField -----------------------------------------------------------------------------

class TField : public TComponent {
  QEL_CLASS(TField, TComponent)

public:
  explicit TField(TComponent* owner);
  ~TField() override;

  // ---- Identity
  TDataSet* DataSet() const noexcept { return dataSet_; }
  // Joins the data set's field list (leaving the former one); only while
  // both are closed.
  void SetDataSet(TDataSet* dataSet);
  const std::string& FieldName() const noexcept { return fieldName_; }
  void SetFieldName(const std::string& name);
  // Position in the record (from 1) for data fields, 0 for others.
  int FieldNo() const noexcept { return fieldNo_; }
  TFieldType DataType() const noexcept { return dataType_; }
  TFieldKind FieldKind() const noexcept { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const noexcept { return fieldKind_ == fkCalculated; }
  void SetCalculated(bool value) { SetFieldKind(value ? fkCalculated : fkData); }
  bool Lookup() const noexcept { return fieldKind_ == fkLookup; }
  void SetLookup(bool value) { SetFieldKind(value ? fkLookup : fkData); }
  // The position in the data set's field list; setting it moves the field.
  int Index() const;
  void SetIndex(int index);
  int Size() const noexcept { return size_; }
  void SetSize(int size);
  // Bytes of the value in the record, as the library counts them.
  virtual int DataSize() const;
  bool IsBlob() const;

  // ---- Value
  bool IsNull() const;
  virtual void Clear();
  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual Integer AsInteger() const;
  virtual void SetAsInteger(Integer value);
  virtual Int64 AsLargeInt() const;
  virtual void SetAsLargeInt(Int64 value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual Currency AsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  // Null for a null value; otherwise the value in the field's variant type.
  virtual Variant AsVariant() const;
  // The bytes of a text, byte or blob field's value as the record holds
  // them, without a copy; false for null. The view lasts until the record
  // changes or the cursor moves.
  bool ViewBytes(std::string_view& value) const {
    return SlotKind() == TSlotKind::Bytes && ReadBytes(value);
  }
  void SetAsVariant(const Variant& value);
  Variant Value() const { return AsVariant(); }
  void SetValue(const Variant& value) { SetAsVariant(value); }
  // The value before the record was changed, and the value being written.
  Variant OldValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& value);
  bool CanModify() const;

  // ---- Texts
  // The display text (DisplayFormat, DisplayValues, OnGetText).
  std::string DisplayText() const;
  // The edit text; writing goes through OnSetText or the text conversion.
  std::string Text() const;
  void SetText(const std::string& text);
  const std::string& DisplayLabel() const noexcept;
  void SetDisplayLabel(const std::string& label);
  // The label, or the field name when there is none.
  const std::string& DisplayName() const noexcept;
  // Characters a grid gives the field: set, or the default of the type.
  int DisplayWidth() const;
  void SetDisplayWidth(int width);
  const std::string& EditMask() const noexcept { return editMask_; }
  void SetEditMask(const std::string& mask) { editMask_ = mask; }
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // ---- Flags
  bool Required() const noexcept { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  bool IsIndexField() const noexcept { return isIndexField_; }
  void SetIsIndexField(bool value) noexcept { isIndexField_ = value; }
  TProviderFlags ProviderFlags() const noexcept { return providerFlags_; }
  void SetProviderFlags(TProviderFlags flags) noexcept { providerFlags_ = flags; }
  const std::string& Origin() const noexcept { return origin_; }
  void SetOrigin(const std::string& origin) { origin_ = origin; }
  const std::string& DefaultExpression() const noexcept { return defaultExpression_; }
  void SetDefaultExpression(const std::string& text) { defaultExpression_ = text; }

  // ---- Lookup fields
  const std::string& KeyFields() const noexcept { return keyFields_; }
  void SetKeyFields(const std::string& names);
  TDataSet* LookupDataSet() const noexcept { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* dataSet);
  const std::string& LookupKeyFields() const noexcept { return lookupKeyFields_; }
  void SetLookupKeyFields(const std::string& names);
  const std::string& LookupResultField() const noexcept { return lookupResultField_; }
  void SetLookupResultField(const std::string& name);
  bool LookupCache() const noexcept { return lookupCache_; }
  void SetLookupCache(bool cache);
  // Reloads the cached pairs of key and result from the lookup data set.
  void RefreshLookupList();
  // The cached result for a key (null when absent); the cache is filled on
  // first use when LookupCache is set.
  Variant CachedLookup(const Variant& key);

  // ---- Blobs (every field reads and writes its bytes; blob fields add size)
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;

  // ---- Misc
  void FocusControl();
  // Copies another field's value (a TField), or the properties of a
  // persistent the library knows how to copy.
  void Assign(TPersistent* source) override;
  // Copies the value of another field (the library's AssignValue of a
  // variant: nil clears).
  void AssignValue(const Variant& value) { SetAsVariant(value); }

  // Checks that the field fits its definition; called by the data set when
  // it binds fields to definitions (see TDataSet).
  virtual void CheckTypeSize(int size) const;

  // ---- Form text
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* parent) override;
  void Notification(TComponent* component, TOperation operation) override;

  // ---- Events (published)
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // ---- For the data set
  // How the value is held in the record.
  virtual TSlotKind SlotKind() const = 0;
  int Slot() const noexcept { return slot_; }
  void Bind(int fieldNo, int slot) noexcept {
    fieldNo_ = fieldNo;
    slot_ = slot;
  }
  void SetDataTypeForDataSet(TFieldType type) noexcept { dataType_ = type; }
  // A data or internally calculated field (held in the stored part).
  bool IsStored() const noexcept { return fieldKind_ == fkData || fieldKind_ == fkInternalCalc; }
  // Tells the field that its OnChange should run (the data set calls it
  // when the value changed).
  void Change();
  // OnValidate on the value about to be written.
  void Validate();

protected:
  // The record the field reads now and its layout; nil when there is none
  // (no data set, closed, no current record).
  const std::string* ReadRecord() const;
  const TRecordLayout& Layout() const;
  // Reading: false for null.
  template <class T>
  bool ReadFixed(T& value) const {
    const std::string* record = ReadRecord();
    if (!record || Layout().IsNull(*record, slot_)) return false;
    value = Layout().Read<T>(*record, slot_);
    return true;
  }
  bool ReadBytes(std::string_view& value) const;
  // Writing through the data set's checks, OnValidate and change events.
  template <class T>
  void WriteFixed(T value) {
    WriteRecord([&](std::string& record, const TRecordLayout& layout, int slot) {
      layout.Write<T>(record, slot, value);
    });
  }
  void WriteBytes(std::string_view bytes);
  void WriteNull();
  template <class Writer>
  void WriteRecord(Writer&& write);
  void BeginWrite(std::string*& record);
  void EndWrite(std::string* record, std::string* scratch);

  // What the typed accessors do for a conversion the class does not have.
  [[noreturn]] void AccessError(const char* typeName) const;
  // Raises EDatabaseError 'Field "X" error: ' + the message.
  [[noreturn]] void FieldError(const std::string& message) const;
  [[noreturn]] void RangeError(double value, double min, double max) const;

  // Texts of a subclass: display text or edit text of a non-null value.
  virtual std::string GetText(bool displayText) const;
  virtual void SetTextValue(const std::string& text) { SetAsString(text); }
  virtual void SetVarValue(const Variant& value);
  virtual int GetDefaultWidth() const { return 10; }
  // The layout changed (a property a grid shows): tells the data set.
  void PropertyChanged(bool layoutAffected);

  int size_ = 0;
  TFieldType dataType_ = ftUnknown;

private:
  friend class TDataSet;
  friend class TFields;
  friend class TFieldDef;
  std::string TextOf(bool displayText) const;
  bool IsDisplayLabelStored() const noexcept { return !displayLabel_.empty(); }
  bool IsDisplayWidthStored() const noexcept { return displayWidth_ > 0; }

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  std::string displayLabel_;
  std::string editMask_;
  std::string origin_;
  std::string defaultExpression_;
  std::string keyFields_;
  std::string lookupKeyFields_;
  std::string lookupResultField_;
  TDataSet* lookupDataSet_ = nullptr;
  int fieldNo_ = 0;
  int slot_ = -1;
  int displayWidth_ = 0;
  TFieldKind fieldKind_ = fkData;
  TAlignment alignment_ = taLeftJustify;
  TProviderFlags providerFlags_ = {pfInUpdate, pfInWhere};
  bool required_ = false;
  bool readOnly_ = false;
  bool visible_ = true;
  bool isIndexField_ = false;
  bool lookupCache_ = false;
  // While OnValidate runs, the record holding the value being written.
  const std::string* validating_ = nullptr;
  // The cached lookup pairs (key, result), filled by RefreshLookupList.
  std::vector<std::pair<Variant, Variant>> lookupList_;
  bool lookupListFilled_ = false;
};

// ---- Texts --------------------------------------------------------------------------------

class TStringField : public TField {
  QEL_CLASS(TStringField, TField)

public:
  explicit TStringField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return size_ + 1; }
  bool FixedChar() const noexcept { return fixedChar_; }
  void SetFixedChar(bool value) noexcept { fixedChar_ = value; }
  bool Transliterate() const noexcept { return transliterate_; }
  void SetTransliterate(bool value) noexcept { transliterate_ = value; }
  void CheckTypeSize(int size) const override;
  TSlotKind SlotKind() const override { return TSlotKind::Bytes; }

protected:
  int GetDefaultWidth() const override { return size_; }
  void SetVarValue(const Variant& value) override;

private:
  bool fixedChar_ = false;
  bool transliterate_ = true;
};

// Texts held as UTF-16; AsString gives them in windows-1251 (a character
// it cannot hold is refused where the text enters).
class TWideStringField : public TStringField {
  QEL_CLASS(TWideStringField, TStringField)

public:
  explicit TWideStringField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& value);
  Variant AsVariant() const override;
  int DataSize() const override { return 2 * (size_ + 1); }

protected:
  void SetVarValue(const Variant& value) override;
};

class TGuidField : public TStringField {
  QEL_CLASS(TGuidField, TStringField)

public:
  explicit TGuidField(TComponent* owner);
  void CheckTypeSize(int size) const override;
};

// ---- Numbers ------------------------------------------------------------------------------

class TNumericField : public TField {
  QEL_CLASS(TNumericField, TField)

public:
  explicit TNumericField(TComponent* owner);

  const std::string& DisplayFormat() const noexcept { return displayFormat_; }
  void SetDisplayFormat(const std::string& format);
  const std::string& EditFormat() const noexcept { return editFormat_; }
  void SetEditFormat(const std::string& format);

protected:
  // The format a text of this kind uses: DisplayFormat for display texts,
  // EditFormat (else DisplayFormat) for edit texts.
  const std::string& TextFormat(bool displayText) const noexcept;

private:
  std::string displayFormat_;
  std::string editFormat_;
};

// The integer fields share their conversions and range checks; each class
// only names its slot kind and range.
class TIntegerField : public TNumericField {
  QEL_CLASS(TIntegerField, TNumericField)

public:
  explicit TIntegerField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return 4; }
  TSlotKind SlotKind() const override { return TSlotKind::Int32; }

  Int64 MinValue() const noexcept { return minValue_; }
  void SetMinValue(Int64 value) noexcept { minValue_ = value; }
  Int64 MaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(Int64 value) noexcept { maxValue_ = value; }

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  // The value and whether there is one.
  bool ReadValue(Int64& value) const;
  void WriteValue(Int64 value);
  // The range of the type (MinValue..MaxValue narrow it when set).
  virtual Int64 TypeMin() const { return INT32_MIN; }
  virtual Int64 TypeMax() const { return INT32_MAX; }
  // The variant type of Value (an integer for the narrower kinds too, as
  // the library gives it).
  virtual Variant MakeVariant(Int64 value) const { return Variant(static_cast<Integer>(value)); }

private:
  Int64 minValue_ = 0;
  Int64 maxValue_ = 0;
};

class TSmallintField : public TIntegerField {
  QEL_CLASS(TSmallintField, TIntegerField)

public:
  explicit TSmallintField(TComponent* owner);
  int DataSize() const override { return 2; }
  TSlotKind SlotKind() const override { return TSlotKind::Int16; }

protected:
  Int64 TypeMin() const override { return INT16_MIN; }
  Int64 TypeMax() const override { return INT16_MAX; }
};

class TWordField : public TIntegerField {
  QEL_CLASS(TWordField, TIntegerField)

public:
  explicit TWordField(TComponent* owner);
  int DataSize() const override { return 2; }
  TSlotKind SlotKind() const override { return TSlotKind::Word; }

protected:
  Int64 TypeMin() const override { return 0; }
  Int64 TypeMax() const override { return UINT16_MAX; }
};

class TAutoIncField : public TIntegerField {
  QEL_CLASS(TAutoIncField, TIntegerField)

public:
  explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField {
  QEL_CLASS(TLargeintField, TIntegerField)

public:
  explicit TLargeintField(TComponent* owner);
  int DataSize() const override { return 8; }
  TSlotKind SlotKind() const override { return TSlotKind::Int64; }

protected:
  Int64 TypeMin() const override { return INT64_MIN; }
  Int64 TypeMax() const override { return INT64_MAX; }
  Variant MakeVariant(Int64 value) const override { return Variant(value); }
};

class TFloatField : public TNumericField {
  QEL_CLASS(TFloatField, TNumericField)

public:
  explicit TFloatField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return 8; }
  TSlotKind SlotKind() const override { return TSlotKind::Double; }

  // Shown as money (currency format for display, fixed for editing).
  bool IsCurrency() const noexcept { return currency_; }
  void SetCurrency(bool value);
  // Significant digits of the general format (2..15).
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int value);
  double MinValue() const noexcept { return minValue_; }
  void SetMinValue(double value) noexcept { minValue_ = value; }
  double MaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(double value) noexcept { maxValue_ = value; }

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;

private:
  bool currency_ = false;
  int precision_ = 15;
  double minValue_ = 0;
  double maxValue_ = 0;
};

class TCurrencyField : public TFloatField {
  QEL_CLASS(TCurrencyField, TFloatField)

public:
  explicit TCurrencyField(TComponent* owner);
};

// Fixed-point numbers of up to four decimals, held exactly as Currency.
class TBCDField : public TNumericField {
  QEL_CLASS(TBCDField, TNumericField)

public:
  explicit TBCDField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  bool AsBoolean() const override;
  Variant AsVariant() const override;
  int DataSize() const override { return 8; }
  TSlotKind SlotKind() const override { return TSlotKind::Currency; }
  void CheckTypeSize(int size) const override;

  bool IsCurrency() const noexcept { return currency_; }
  void SetCurrency(bool value);
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  Currency MinValue() const noexcept { return minValue_; }
  void SetMinValue(Currency value) noexcept { minValue_ = value; }
  Currency MaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(Currency value) noexcept { maxValue_ = value; }

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  int GetDefaultWidth() const override { return precision_ > 0 ? precision_ + 1 : 10; }

private:
  bool currency_ = false;
  int precision_ = 18;
  Currency minValue_;
  Currency maxValue_;
};

// Decimal numbers of any precision, held as their decimal text (a point as
// separator), so every digit survives.
class TFMTBCDField : public TNumericField {
  QEL_CLASS(TFMTBCDField, TNumericField)

public:
  explicit TFMTBCDField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  bool AsBoolean() const override;
  Variant AsVariant() const override;
  int DataSize() const override { return 34; }
  TSlotKind SlotKind() const override { return TSlotKind::Bytes; }
  void CheckTypeSize(int size) const override;

  bool IsCurrency() const noexcept { return currency_; }
  void SetCurrency(bool value);
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int value) { precision_ = value; }

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  int GetDefaultWidth() const override { return precision_ > 0 ? precision_ + 1 : 10; }

private:
  // The decimal text with a point; false for null.
  bool ReadDecimal(std::string& text) const;
  void WriteDecimal(const std::string& text);

  bool currency_ = false;
  int precision_ = 15;
};

// ---- Booleans, dates ----------------------------------------------------------------------

class TBooleanField : public TField {
  QEL_CLASS(TBooleanField, TField)

public:
  explicit TBooleanField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Integer AsInteger() const override;
  void SetAsInteger(Integer value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return 2; }
  TSlotKind SlotKind() const override { return TSlotKind::Boolean; }

  // "True text;False text"; either may be empty.
  const std::string& DisplayValues() const noexcept { return displayValues_; }
  void SetDisplayValues(const std::string& values);

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  int GetDefaultWidth() const override;

private:
  std::string displayValues_;
  std::string trueText_ = "True";
  std::string falseText_ = "False";
};

class TDateTimeField : public TField {
  QEL_CLASS(TDateTimeField, TField)

public:
  explicit TDateTimeField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return 8; }
  TSlotKind SlotKind() const override { return TSlotKind::Double; }

  const std::string& DisplayFormat() const noexcept { return displayFormat_; }
  void SetDisplayFormat(const std::string& format);

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  // The format of a text without DisplayFormat ("c", the short date, the
  // long time).
  virtual std::string DefaultFormat() const { return "c"; }
  // Reads a text as this kind of value.
  virtual TDateTime ParseText(const std::string& text) const;

private:
  std::string displayFormat_;
};

class TDateField : public TDateTimeField {
  QEL_CLASS(TDateField, TDateTimeField)

public:
  explicit TDateField(TComponent* owner);

protected:
  std::string DefaultFormat() const override;
  TDateTime ParseText(const std::string& text) const override;
};

class TTimeField : public TDateTimeField {
  QEL_CLASS(TTimeField, TDateTimeField)

public:
  explicit TTimeField(TComponent* owner);

protected:
  std::string DefaultFormat() const override;
  TDateTime ParseText(const std::string& text) const override;
};

// ---- Bytes and blobs ---------------------------------------------------------------------

class TBinaryField : public TField {
  QEL_CLASS(TBinaryField, TField)

public:
  explicit TBinaryField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  // A byte array Variant (varArray | varByte).
  Variant AsVariant() const override;
  TSlotKind SlotKind() const override { return TSlotKind::Bytes; }
  void CheckTypeSize(int size) const override;

protected:
  void SetVarValue(const Variant& value) override;
};

class TBytesField : public TBinaryField {
  QEL_CLASS(TBytesField, TBinaryField)

public:
  explicit TBytesField(TComponent* owner);
  int DataSize() const override { return size_; }
  std::string AsString() const override;
};

class TVarBytesField : public TBinaryField {
  QEL_CLASS(TVarBytesField, TBinaryField)

public:
  explicit TVarBytesField(TComponent* owner);
  int DataSize() const override { return size_ + 2; }
};

class TBlobField : public TField {
  QEL_CLASS(TBlobField, TField)

public:
  explicit TBlobField(TComponent* owner);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;
  int DataSize() const override { return 0; }
  TSlotKind SlotKind() const override { return TSlotKind::Bytes; }
  void CheckTypeSize(int size) const override;

  TFieldType BlobType() const noexcept { return dataType_; }
  void SetBlobType(TFieldType type) noexcept { dataType_ = type; }
  // Bytes of the value; 0 for null.
  int BlobSize() const;
  bool Modified() const noexcept { return modified_; }
  void SetModified(bool value) noexcept { modified_ = value; }

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

protected:
  std::string GetText(bool displayText) const override;
  void SetVarValue(const Variant& value) override;
  // "(BLOB)", "(MEMO)", "(GRAPHIC)": the text a grid shows.
  virtual std::string ClassDesc() const { return "(BLOB)"; }

private:
  bool modified_ = false;
};

class TMemoField : public TBlobField {
  QEL_CLASS(TMemoField, TBlobField)

public:
  explicit TMemoField(TComponent* owner);

protected:
  std::string ClassDesc() const override { return "(MEMO)"; }
};

class TWideMemoField : public TMemoField {
  QEL_CLASS(TWideMemoField, TMemoField)

public:
  explicit TWideMemoField(TComponent* owner);
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() const override;

protected:
  std::string ClassDesc() const override { return "(WIDEMEMO)"; }
  void SetVarValue(const Variant& value) override;
};

class TGraphicField : public TBlobField {
  QEL_CLASS(TGraphicField, TBlobField)

public:
  explicit TGraphicField(TComponent* owner);

protected:
  std::string ClassDesc() const override { return "(GRAPHIC)"; }
};

// The class the library makes for a field type (nil for types it has no
// field class for).
TClass DefaultFieldClass(TFieldType type);

// Registers every field class for form text and scripts (TLongintField as
// another name of TIntegerField). Runs once at start-up; calling it again
// does nothing.
void RegisterFieldClasses();

// ---- The field list --------------------------------------------------------------------

class TFields : public TObject {
  QEL_CLASS(TFields, TObject)

public:
  explicit TFields(TDataSet* dataSet);
  ~TFields() override;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  int Count() const noexcept { return static_cast<int>(list_.size()); }
  // Raises EListError "List index (%d) out of bounds".
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // Names compare without regard to case (Cyrillic letters too).
  TField* FindField(const std::string& name) const;
  // Raises EDatabaseError 'Field not found : "X"' (prefixed with the data set's name).
  TField* FieldByName(const std::string& name) const;
  // The data field with that position in the record (from 1); nil when none.
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* field) const;
  void GetFieldNames(std::vector<std::string>& names) const;
  void CheckFieldName(const std::string& name) const;
  // Frees every field.
  void Clear();

  void Add(TField* field);
  void Remove(TField* field);
  void Move(int currentIndex, int newIndex);

  auto begin() const noexcept { return list_.begin(); }
  auto end() const noexcept { return list_.end(); }

private:
  friend class TField;
  friend class TDataSet;
  void NamesChanged() noexcept { indexValid_ = false; }
  void BuildIndex() const;

  TDataSet* dataSet_;
  std::vector<TField*> list_;
  // Upper-cased names to fields, built on first lookup after a change.
  mutable std::vector<std::pair<std::string, TField*>> index_;
  mutable bool indexValid_ = false;
};

// ---- Implementation --------------------------------------------------------------------

template <class Writer>
void TField::WriteRecord(Writer&& write) {
  std::string* record = nullptr;
  BeginWrite(record);
  if (OnValidate) {
    std::string scratch = *record;
    write(scratch, Layout(), slot_);
    EndWrite(record, &scratch);
  } else {
    write(*record, Layout(), slot_);
    EndWrite(record, nullptr);
  }
}

}  // namespace qel
