// The framework's field classes: one per common field type, which the
// select-procedure data sets make for their columns (FieldClassForType).
//
// Most add nothing to their parents. The text fields read texts as Booleans
// and can show a Boolean-like text as a pair of display texts ("Да;Нет"),
// read null as 0, answer the multi-selection of their grid in the calculated
// field "SP_IDS" and let a lookup field be edited by the text it shows. The
// integer and float fields read and write Booleans as numbers; the float
// field knows "NaN" and "INF" and formats by its Precision; the date-time
// field shows the date alone unless told otherwise.
#pragma once

#include <string>

#include "platform/db/fields.h"

namespace qel {

// The true and false texts of a text field's DisplayValues.
class TQELDisplayValues {
public:
  const std::string& Value() const noexcept { return value_; }
  // Answers whether anything changed. An empty value keeps the two texts.
  bool Assign(const std::string& value);
  bool Empty() const noexcept { return value_.empty(); }
  const std::string& TrueText() const noexcept { return trueText_; }
  const std::string& FalseText() const noexcept { return falseText_; }
  int Width() const;

  // What writing a text does when display values are set.
  enum class TMatch { False, True, Text, Null };
  TMatch Match(const std::string& text) const;

private:
  std::string value_;
  std::string trueText_;
  std::string falseText_;
};

// The behaviour the string and wide-string fields share, over either parent.
template <class Parent>
class TQELTextFieldBase : public Parent {
public:
  explicit TQELTextFieldBase(TComponent* owner) : Parent(owner) {}

  const std::string& DisplayValues() const noexcept { return displayValues_.Value(); }
  void SetDisplayValues(const std::string& value);

  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  Integer AsInteger() const override;
  double AsFloat() const override;

protected:
  std::string GetText(bool displayText) const override;
  void SetTextValue(const std::string& text) override;
  void SetVarValue(const Variant& value) override;
  int GetDefaultWidth() const override;

private:
  // The value in the record, without the "SP_IDS" rule.
  std::string StoredText() const { return Parent::AsString(); }
  std::string SelectedIdsText() const;
  void WriteLookupKeys(const std::string& text);

  TQELDisplayValues displayValues_;
};

class TQELStringField : public TQELTextFieldBase<TStringField> {
  QEL_CLASS(TQELStringField, TStringField)

public:
  explicit TQELStringField(TComponent* owner) : TQELTextFieldBase(owner) {}
};

class TQELWideStringField : public TQELTextFieldBase<TWideStringField> {
  QEL_CLASS(TQELWideStringField, TWideStringField)

public:
  explicit TQELWideStringField(TComponent* owner) : TQELTextFieldBase(owner) {}
};

class TQELSmallintField : public TSmallintField {
  QEL_CLASS(TQELSmallintField, TSmallintField)

public:
  explicit TQELSmallintField(TComponent* owner) : TSmallintField(owner) {}
};

class TQELIntegerField : public TIntegerField {
  QEL_CLASS(TQELIntegerField, TIntegerField)

public:
  explicit TQELIntegerField(TComponent* owner) : TIntegerField(owner) {}
  bool AsBoolean() const override { return AsInteger() != 0; }
  void SetAsBoolean(bool value) override { SetAsFloat(value ? 1.0 : 0.0); }
};

class TQELWordField : public TWordField {
  QEL_CLASS(TQELWordField, TWordField)

public:
  explicit TQELWordField(TComponent* owner) : TWordField(owner) {}
};

class TQELBooleanField : public TBooleanField {
  QEL_CLASS(TQELBooleanField, TBooleanField)

public:
  explicit TQELBooleanField(TComponent* owner) : TBooleanField(owner) {}
};

class TQELFloatField : public TFloatField {
  QEL_CLASS(TQELFloatField, TFloatField)

public:
  explicit TQELFloatField(TComponent* owner) : TFloatField(owner) {}
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override { SetAsFloat(value ? 1.0 : 0.0); }
  // "NaN", "INF" and "-INF" in any case, besides what the parent reads.
  void SetAsString(const std::string& value) override;

protected:
  std::string GetText(bool displayText) const override;
};

class TQELCurrencyField : public TCurrencyField {
  QEL_CLASS(TQELCurrencyField, TCurrencyField)

public:
  explicit TQELCurrencyField(TComponent* owner) : TCurrencyField(owner) {}
};

class TQELBCDField : public TBCDField {
  QEL_CLASS(TQELBCDField, TBCDField)

public:
  explicit TQELBCDField(TComponent* owner) : TBCDField(owner) {}
};

class TQELDateField : public TDateField {
  QEL_CLASS(TQELDateField, TDateField)

public:
  explicit TQELDateField(TComponent* owner) : TDateField(owner) {}
};

class TQELTimeField : public TTimeField {
  QEL_CLASS(TQELTimeField, TTimeField)

public:
  explicit TQELTimeField(TComponent* owner) : TTimeField(owner) {}
};

class TQELDateTimeField : public TDateTimeField {
  QEL_CLASS(TQELDateTimeField, TDateTimeField)

public:
  explicit TQELDateTimeField(TComponent* owner) : TDateTimeField(owner) {}

protected:
  std::string GetText(bool displayText) const override;
};

class TQELBytesField : public TBytesField {
  QEL_CLASS(TQELBytesField, TBytesField)

public:
  explicit TQELBytesField(TComponent* owner) : TBytesField(owner) {}
};

class TQELVarBytesField : public TVarBytesField {
  QEL_CLASS(TQELVarBytesField, TVarBytesField)

public:
  explicit TQELVarBytesField(TComponent* owner) : TVarBytesField(owner) {}
};

class TQELAutoIncField : public TAutoIncField {
  QEL_CLASS(TQELAutoIncField, TAutoIncField)

public:
  explicit TQELAutoIncField(TComponent* owner) : TAutoIncField(owner) {}
};

class TQELBlobField : public TBlobField {
  QEL_CLASS(TQELBlobField, TBlobField)

public:
  explicit TQELBlobField(TComponent* owner) : TBlobField(owner) {}
};

class TQELMemoField : public TMemoField {
  QEL_CLASS(TQELMemoField, TMemoField)

public:
  explicit TQELMemoField(TComponent* owner) : TMemoField(owner) {}
};

class TQELGraphicField : public TGraphicField {
  QEL_CLASS(TQELGraphicField, TGraphicField)

public:
  explicit TQELGraphicField(TComponent* owner) : TGraphicField(owner) {}
};

class TQELLargeIntField : public TLargeintField {
  QEL_CLASS(TQELLargeIntField, TLargeintField)

public:
  explicit TQELLargeIntField(TComponent* owner) : TLargeintField(owner) {}
  // Reads the low 32 bits, as the 32-bit read of the value does.
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override { SetAsFloat(value ? 1.0 : 0.0); }
};

// The framework's class for a field type (TFieldType numbers); nil for the
// types it leaves to the data set's default choice and for 26 and above.
TClass FieldClassForType(int fieldType);

// Registers the framework's field classes and the field-type constants the
// script library lacks with the script host. Called once by the registration
// of the script bindings; apart from the class library's RegisterFieldClasses.
void RegisterQELFieldClasses();

}  // namespace qel
