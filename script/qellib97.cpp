/*
 * Tests, reads and writes single fields of a data set for scripts. tyFieldNames and tyCheckField
 * judge the bottom cell, where a field-change hook leaves the changed field, and answer 0 or -1
 * without altering the stack. The steps that fetch or assign work at the top instead, pushing a
 * field or its value or consuming a cell. Fields are found by name on each run rather than kept as
 * pointers.
 */
#include "script/qellib97.h"

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/db/fields.h"

namespace qel {

namespace {

// The object of the bottom cell when that is an object cell; `found` tells
// whether it is one.
TObject* BottomObject(TYA* stack, bool& found) {
  // `found` separates an object cell that holds null from a stack without such a cell; both return
  // nullptr.
  found = false;
  if (!stack || stack->Count() == 0) return nullptr;
  auto* cell = ClassOrNil<tyrObject>(stack->Bottom());
  if (!cell) return nullptr;
  found = true;
  return cell->Value();
}

}  // namespace

Integer tyFieldNames::Accept(TYA* stack) {
  bool found = false;
  auto* field = ClassOrNil<TField>(BottomObject(stack, found));
  return field && CheckNameList(field->FieldName(), FieldNames) ? 0 : -1;
}

TField* tyField::Field() const { return dataSet_ ? dataSet_->FindField(FieldName) : nullptr; }

void tyField::SetField(TField* field) {
  SetDataSet(field ? field->DataSet() : nullptr);
  FieldName = field ? field->FieldName() : std::string();
}

void tyField::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

Integer tyGetField::DoIt(TYA* stack) {
  stack->Push(Create<tyrObject>(Field()));
  return 0;
}

Integer tyCheckField::Accept(TYA* stack) {
  bool found = false;
  TObject* object = BottomObject(stack, found);
  // Without `found`, an empty stack would give null and match a field that does not exist.
  return found && object == Field() ? 0 : -1;
}

Integer tyAssignField::DoIt(TYA* stack) {
  TField* field = Field();
  if (!field || stack->Count() == 0) return 1;
  // The cell is popped and deleted only after the write, so an exception from AssignTo leaves it
  // on the stack. With 7 on top of 5, the field gets 7 and 5 remains.
  stack->Top()->AssignTo(field);
  delete stack->Pop();
  return 0;
}

Integer tyFieldAsFloat::DoIt(TYA* stack) {
  // FieldByName raises where Field() would give null, and it does so before the push, so the stack
  // is unchanged.
  TField* field = CheckNil(DataSet())->FieldByName(FieldName);
  stack->Push(Create<tyrFloat>(static_cast<long double>(field->AsFloat())));
  return 0;
}

QEL_RTTI(tyFieldNames) {
  c.Property("FieldNames", &tyFieldNames::FieldNames, &tyFieldNames::FieldNames);
}
QEL_RTTI(tyField) {
  c.Property("DataSet", &tyField::DataSet, &tyField::SetDataSet);
  c.Property("FieldName", &tyField::FieldName, &tyField::FieldName);
  // Derived from the two above, so form text need not carry it.
  c.Property("Field", &tyField::Field, &tyField::SetField).Stored(false);
}
QEL_RTTI(tyGetField) {}
QEL_RTTI(tyCheckField) {}
QEL_RTTI(tyAssignField) {}
QEL_RTTI(tyFieldAsFloat) {}

void RegisterFieldSteps() {
  const std::initializer_list<TClass> steps = {
      tyFieldNames::StaticClass(),  tyField::StaticClass(),       tyGetField::StaticClass(),
      tyCheckField::StaticClass(), tyAssignField::StaticClass(), tyFieldAsFloat::StaticClass()};
  RegisterClasses(steps);
  RegisterScriptClasses(steps);
}

namespace {

void InitializeQellib97() { RegisterFieldSteps(); }

[[maybe_unused]] const bool qellib97Registered =
    RegisterUnit({UnitRank::stepClasses, "qellib97", &InitializeQellib97, nullptr});

}  // namespace

}  // namespace qel
