// Steps over fields: the test that the changed field (the bottom cell of a
// field-change hook's stack) is one of a list or a given one, and the
// steps that push a field or its value and assign the top cell to it.
#pragma once

#include <string>

#include "platform/db/dataset.h"
#include "script/qellib96.h"

namespace qel {

// Accepts (0) when the bottom cell holds a field named in the ";"-separated
// list FieldNames (without regard to case); -1 otherwise.
class tyFieldNames : public TY {
  QEL_CLASS(tyFieldNames, TY)

public:
  using TY::TY;
  Integer Accept(TYA* stack) override;

  std::string FieldNames;
};

// A field given by its data set and name; it is looked up each time, so it
// may come and go with the data set's fields.
class tyField : public TY {
  QEL_CLASS(tyField, TY)

public:
  using TY::TY;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { SetWatchedRef<TDataSet>(this, dataSet_, dataSet); }
  std::string FieldName;
  // The data set's field of that name; nil when there is none.
  TField* Field() const;
  // Takes the field's data set and name; nil clears both.
  void SetField(TField* field);

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
};

// Pushes an object cell with the field (nil when it does not exist).
class tyGetField : public tyField {
  QEL_CLASS(tyGetField, tyField)

public:
  using tyField::tyField;
  Integer DoIt(TYA* stack) override;
};

// Accepts when the bottom cell holds exactly this field; -1 otherwise.
class tyCheckField : public tyField {
  QEL_CLASS(tyCheckField, tyField)

public:
  using tyField::tyField;
  Integer Accept(TYA* stack) override;
};

// Writes the top cell into the field and pops it; 1 without the field.
class tyAssignField : public tyField {
  QEL_CLASS(tyAssignField, tyField)

public:
  using tyField::tyField;
  Integer DoIt(TYA* stack) override;
};

// Pushes the field's value as a float; a missing field raises.
class tyFieldAsFloat : public tyField {
  QEL_CLASS(tyFieldAsFloat, tyField)

public:
  using tyField::tyField;
  Integer DoIt(TYA* stack) override;
};

// Registers the unit's steps for form text and with the script host, in
// the order stored configurations expect; the unit's start-up calls it.
void RegisterFieldSteps();

}  // namespace qel
