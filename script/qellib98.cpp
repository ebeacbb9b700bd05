/*
 * Puts values on the script's stack: each step pushes one new cell and answers 0, reading nothing
 * from the stack. The constant steps build the cell from their own Value, while the tyGetValue
 * steps look their value up again on each run. tyObject keeps a pointer to something it does not
 * own, and so has to follow the life of that object.
 */
#include "script/qellib98.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qelvalues.h"

namespace qel {

Integer tyFloat::DoIt(TYA* stack) {
  stack->Push(Create<tyrFloat>(Value));
  return 0;
}

Integer tyDateTime::DoIt(TYA* stack) {
  stack->Push(Create<tyrDateTime>(Value));
  return 0;
}

Integer tyInteger::DoIt(TYA* stack) {
  stack->Push(Create<tyrInteger>(Value));
  return 0;
}

Integer tyBoolean::DoIt(TYA* stack) {
  stack->Push(Create<tyrBoolean>(Value));
  return 0;
}

Integer tyChar::DoIt(TYA* stack) {
  stack->Push(Create<tyrChar>(Value));
  return 0;
}

Integer tyString::DoIt(TYA* stack) {
  stack->Push(Create<tyrString>(Value));
  return 0;
}

// Only components announce that they are being freed, so only they are watched; the watch moves
// from the old value to the new one.
void tyObject::SetValue(TObject* value) {
  if (value == value_) return;
  if (auto* old = ClassOrNil<TComponent>(value_)) old->RemoveFreeNotification(this);
  value_ = value;
  if (auto* component = ClassOrNil<TComponent>(value)) component->FreeNotification(this);
}

Integer tyObject::DoIt(TYA* stack) {
  // Covers objects that send no notice: one that is no longer alive gives a cell with null, and
  // the step still answers 0.
  stack->Push(Create<tyrObject>(IsLiveObject(value_) ? value_ : nullptr));
  return 0;
}

void tyObject::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == value_) value_ = nullptr;
}

Integer tyGetValueA::DoIt(TYA* stack) {
  // Name() is the key, so renaming the step changes which stored value it reads.
  stack->Push(Create<tyrString>(GetValueA(Name())));
  return 0;
}

Integer tyGetValueN::DoIt(TYA* stack) {
  stack->Push(Create<tyrFloat>(static_cast<long double>(GetValueN(Name()))));
  return 0;
}

Integer tyGetValueI::DoIt(TYA* stack) {
  stack->Push(Create<tyrInteger>(GetValueI(Name())));
  return 0;
}

Integer tyGetValueD::DoIt(TYA* stack) {
  stack->Push(Create<tyrDateTime>(GetValueD(Name())));
  return 0;
}

Integer tyGetValueT::DoIt(TYA* stack) {
  // Date and time share one cell type; only the lookup differs from tyGetValueD.
  stack->Push(Create<tyrDateTime>(GetValueT(Name())));
  return 0;
}

Integer tyGetValueL::DoIt(TYA* stack) {
  stack->Push(Create<tyrBoolean>(GetValueL(Name())));
  return 0;
}

QEL_RTTI(tyFloat) { c.Property("Value", &tyFloat::Value, &tyFloat::Value); }
QEL_RTTI(tyDateTime) {
  c.Property("Value", &tyDateTime::Value, &tyDateTime::Value).Type(DateTimeTypeInfo());
}
// The default repeats the member's initial value, and the two have to change together; the same
// holds for tyBoolean.
QEL_RTTI(tyInteger) { c.Property("Value", &tyInteger::Value, &tyInteger::Value).Default(0); }
QEL_RTTI(tyBoolean) { c.Property("Value", &tyBoolean::Value, &tyBoolean::Value).Default(false); }
QEL_RTTI(tyChar) { c.Property("Value", &tyChar::Value, &tyChar::Value); }
QEL_RTTI(tyString) { c.Property("Value", &tyString::Value, &tyString::Value); }
QEL_RTTI(tyObject) { c.Property("Value", &tyObject::Value, &tyObject::SetValue); }
QEL_RTTI(tyGetValueA) {}
QEL_RTTI(tyGetValueN) {}
QEL_RTTI(tyGetValueI) {}
QEL_RTTI(tyGetValueD) {}
QEL_RTTI(tyGetValueT) {}
QEL_RTTI(tyGetValueL) {}

void RegisterValueSteps() {
  // A new step class has to be added here, or neither form text nor the script host will learn of
  // it from this unit.
  const std::initializer_list<TClass> steps = {
      tyFloat::StaticClass(),     tyDateTime::StaticClass(),  tyInteger::StaticClass(),
      tyBoolean::StaticClass(),   tyChar::StaticClass(),      tyString::StaticClass(),
      tyObject::StaticClass(),    tyGetValueA::StaticClass(), tyGetValueN::StaticClass(),
      tyGetValueI::StaticClass(), tyGetValueD::StaticClass(), tyGetValueT::StaticClass(),
      tyGetValueL::StaticClass()};
  RegisterClasses(steps);
  RegisterScriptClasses(steps);
}

namespace {

void InitializeQellib98() { RegisterValueSteps(); }

[[maybe_unused]] const bool qellib98Registered =
    RegisterUnit({UnitRank::stepClasses, "qellib98", &InitializeQellib98, nullptr});

}  // namespace

}  // namespace qel
