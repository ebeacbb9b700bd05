// Parameters of statements and parameterised data sets: TParam, a named,
// typed value with its direction, and TParams, their collection, which also
// reads the ":NAME" parameters of an SQL text (sqlparams.h).
#pragma once

#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/db/db.h"
#include "platform/db/sqlparams.h"
#include "platform/rtl/variant.h"

namespace qel {

class TField;
class TList;
class TParams;
class TStream;

class TParam : public TCollectionItem {
  QEL_CLASS(TParam, TCollectionItem)

public:
  explicit TParam(TCollection* params);
  TParam(TParams* params, TParamType paramType);

  const std::string& Name() const noexcept { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // The name, or "Param<index>" style display name of the collection item.
  std::string GetDisplayName() const override;
  TFieldType DataType() const noexcept { return dataType_; }
  // Changing the type converts a value that the new type can hold and
  // clears one it cannot.
  void SetDataType(TFieldType type);
  TParamType ParamType() const noexcept { return paramType_; }
  void SetParamType(TParamType type) noexcept { paramType_ = type; }
  int Size() const noexcept { return size_; }
  void SetSize(int size) noexcept { size_ = size; }
  int Precision() const noexcept { return precision_; }
  void SetPrecision(int precision) noexcept { precision_ = precision; }
  int NumericScale() const noexcept { return numericScale_; }
  void SetNumericScale(int scale) noexcept { numericScale_ = scale; }
  // Set by every assignment of a value; cleared by nothing but the caller.
  bool Bound() const noexcept { return bound_; }
  void SetBound(bool value) noexcept { bound_ = value; }

  // ---- Value
  const Variant& Value() const noexcept { return value_; }
  // A parameter of unknown type takes the type of the value.
  void SetValue(const Variant& value);
  bool IsNull() const noexcept { return value_.IsNull() || value_.IsEmpty(); }
  // Null, keeping the type.
  void Clear();
  std::string AsString() const;
  void SetAsString(const std::string& value);
  Integer AsInteger() const;
  void SetAsInteger(Integer value);
  Int64 AsLargeInt() const;
  void SetAsLargeInt(Int64 value);
  void SetAsSmallInt(Integer value);
  void SetAsWord(Integer value);
  double AsFloat() const;
  void SetAsFloat(double value);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency value);
  void SetAsBCD(Currency value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  void SetAsDate(TDateTime value);
  void SetAsTime(TDateTime value);
  void SetAsMemo(const std::string& value);
  void SetAsBlob(const std::string& bytes);
  // The text form (AsString), and writing it as the library's Text does.
  std::string Text() const { return AsString(); }
  void SetText(const std::string& text);
  // Bytes the value takes by its type (texts: their length + 1).
  int GetDataSize() const;

  // ---- Copies
  // Another TParam: name, types, sizes, value and Bound; a TField: its value.
  void Assign(TPersistent* source) override;
  // The field's type and value (null clears), and its name.
  void AssignField(TField* field);
  void AssignFieldValue(TField* field, const Variant& value);
  // The whole stream from its start, as a blob of the given type.
  void LoadFromStream(TStream& stream, TFieldType blobType = ftBlob);
  void LoadFromFile(const std::string& fileName, TFieldType blobType = ftBlob);
  void SaveToStream(TStream& stream) const;

private:
  void SetTypedValue(const Variant& value, TFieldType type);

  std::string name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptUnknown;
  int size_ = 0;
  int precision_ = 0;
  int numericScale_ = 0;
  bool bound_ = false;
  Variant value_;
};

class TParams : public TCollection {
  QEL_CLASS(TParams, TCollection)

public:
  TParams();
  explicit TParams(TPersistent* owner);

  TPersistent* GetOwner() const override { return owner_; }
  TParam* Items(int index) const;
  TParam* operator[](int index) const { return Items(index); }
  // Nil when absent; names compare without regard to case.
  TParam* FindParam(const std::string& name) const;
  // Raises EDatabaseError 'Parameter "X" not found'.
  TParam* ParamByName(const std::string& name) const;
  TParam* CreateParam(TFieldType type, const std::string& name, TParamType paramType);
  // Moves a parameter into this collection; RemoveParam takes it out
  // without freeing it.
  void AddParam(TParam* param);
  void RemoveParam(TParam* param);
  // The parameters named in a ";" list, appended to `list` (raises for a
  // missing one).
  void GetParamList(TList* list, const std::string& names) const;
  void GetParamList(std::vector<TParam*>& list, const std::string& names) const;
  // The same names, types and values in the same order.
  bool IsEqual(const TParams* other) const;
  // Every parameter of `source` whose name this collection has gives it its
  // value (Assign).
  void AssignValues(const TParams* source);
  // Values by name: one value, or with names parted by ";" an array.
  Variant ParamValues(const std::string& names) const;
  void SetParamValues(const std::string& names, const Variant& value);

  // Reads the ":NAME" parameters of an SQL text (sqlparams.h): creates the
  // missing ones when doCreate is set, and answers the text with each
  // parameter written in `style` ("?" or "$n"); `binding` receives, for
  // each mark in the text, the index of its parameter.
  std::string ParseSQL(const std::string& sql, bool doCreate, bool escapeSlash = false,
                       bool escapeRepeat = false, TParamStyle style = psInterbase,
                       std::vector<int>* binding = nullptr);

private:
  TPersistent* owner_ = nullptr;
};

// The parameter type of a Variant's type (VarTypeToDataType of the library).
TFieldType VarTypeToDataType(TVarType type);

}  // namespace qel
