/*
 * Implements small program steps and the stack of typed cells they work on. A step asks whether it
 * is accepted, lets its child steps react to the result, and then does its own work; the one
 * integer result passes through all three stages and decides which child runs. Cells wrap a value,
 * an object or a reference to another cell, and can be compared with or assigned to a data-set
 * field. Field writes go through a helper that leaves equal values alone. Functions with "Free" or
 * "ByName" in their name delete the stack they are given; Execute and RunStep leave it to the
 * caller.
 */
#include "script/qelsteps.h"

#include <initializer_list>

#include "core/qellib.h"
#include "core/qelmessages.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/ui/forms.h"

namespace qel {

namespace {

// ---- Fields written only when the value changes -----------------------------------------------
//
// A cell assigns a whole row of values without marking the record modified
// where nothing changes: a field is written (and its data set put into edit
// state) only when its value differs, or when it is required and null.

using FieldTypes = std::initializer_list<TFieldType>;

bool IsOneOf(const TField* field, FieldTypes types) {
  for (TFieldType type : types)
    if (field->DataType() == type) return true;
  return false;
}

// In the four listed states the fields already take values, so Edit is called just in the others.
// A field without a data set is accepted and needs no preparation.
void CellEditDataSet(TDataSet* dataSet) {
  if (!dataSet) return;
  switch (dataSet->State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: return;
    default: dataSet->Edit();
  }
}

// A null field that reads as 0 would equal an assigned 0 and be skipped. This test makes the write
// happen, so that a required field does not stay null.
bool CellIsRequiredNull(const TField* field) { return field->Required() && field->IsNull(); }

// Writes when `differs` or the field is required and null.
template <class Write>
bool WriteField(TField* field, bool differs, Write write) {
  // A null field is answered with False before the required test looks into it. The callers build
  // `differs` with the same null check, because that argument is evaluated before this line.
  if (!field || !(differs || CellIsRequiredNull(field))) return false;
  // The data set has to be in edit state before the field is written, so this must stay ahead of
  // write().
  CellEditDataSet(field->DataSet());
  write();
  return true;
}

// Floats are compared with the tolerance of CompareFloat, so a tiny difference does not count as a
// change. The date comparison below is exact.
bool CellFieldFloatEquals(const TField* field, long double value) {
  return field && CompareFloat(field->AsFloat(), value) == 0;
}
bool CellFieldIntegerEquals(const TField* field, Integer value) {
  return field && field->AsInteger() == value;
}
bool CellFieldLargeIntEquals(const TField* field, Int64 value) {
  return field && field->AsLargeInt() == value;
}
bool CellFieldDateTimeEquals(const TField* field, TDateTime value) {
  return field && field->AsDateTime() == value;
}
bool CellFieldBooleanEquals(const TField* field, bool value) {
  return field && field->AsBoolean() == value;
}
bool CellFieldStringEquals(const TField* field, const std::string& value) {
  return field && field->AsString() == value;
}
bool CellFieldVariantEquals(const TField* field, const Variant& value) {
  return field && VarEquals(field->Value(), value);
}

// A value within 0.0001 of zero is stored as null in an optional field.
bool CellSetFieldFloat(TField* field, long double value) {
  return WriteField(field, field && !CellFieldFloatEquals(field, value), [&] {
    // An optional field holding 5 that is assigned 0 is cleared. A required null field assigned 0
    // gets a stored 0. An optional null field that reads as 0 is not touched, since nothing
    // differs.
    if (CompareFloat(0, value) != 0 || field->Required())
      field->SetAsFloat(static_cast<double>(value));
    else
      field->Clear();
  });
}
bool CellSetFieldInteger(TField* field, Integer value) {
  return WriteField(field, field && !CellFieldIntegerEquals(field, value),
                    [&] { field->SetAsInteger(value); });
}
bool CellSetFieldLargeInt(TField* field, Int64 value) {
  return WriteField(field, field && !CellFieldLargeIntEquals(field, value),
                    [&] { field->SetAsLargeInt(value); });
}
bool CellSetFieldDateTime(TField* field, TDateTime value) {
  return WriteField(field, field && !CellFieldDateTimeEquals(field, value),
                    [&] { field->SetAsDateTime(value); });
}
bool CellSetFieldBoolean(TField* field, bool value) {
  return WriteField(field, field && !CellFieldBooleanEquals(field, value),
                    [&] { field->SetAsBoolean(value); });
}
bool CellSetFieldString(TField* field, const std::string& value) {
  return WriteField(field, field && !CellFieldStringEquals(field, value),
                    [&] { field->SetAsString(value); });
}
bool CellSetFieldVariant(TField* field, const Variant& value) {
  return WriteField(field, field && !CellFieldVariantEquals(field, value),
                    [&] { field->SetValue(value); });
}

// The types an integer cell may be written to. The two comparison lists below split these same
// nine types into exact and tolerant comparison; a type added here needs a place in one of them,
// or IsEqualField raises for it.
const FieldTypes kIntegerWrites = {ftSmallint, ftInteger, ftWord,     ftFloat,   ftCurrency,
                                   ftBCD,      ftDate,    ftDateTime, ftLargeint};
const FieldTypes kIntegerCompares = {ftSmallint, ftInteger, ftWord, ftDate, ftDateTime, ftLargeint};
const FieldTypes kFloatCompares = {ftFloat, ftCurrency, ftBCD};
// Has ftTime, which the integer list lacks, but not ftLargeint, so assigning a float cell to a
// large integer field raises.
const FieldTypes kFloatFields = {ftSmallint, ftInteger, ftWord,     ftFloat, ftCurrency,
                                 ftBCD,      ftDate,    ftTime,     ftDateTime};
const FieldTypes kDateFields = {ftDate, ftTime, ftDateTime};
const FieldTypes kVariantFields = {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
                                   ftCurrency, ftBCD, ftDate, ftTime, ftDateTime};

// Lets the error messages below be built for a null field too, with an empty name.
std::string FieldNameOf(const TField* field) { return field ? field->FieldName() : std::string(); }

}  // namespace

// ---- Cells ----------------------------------------------------------------------------------

TYR* TYR::Target() { return this; }

// The base cell supports no conversion, comparison or assignment: its versions raise with the
// class name. A cell type overrides what it can do and falls back to these for the rest.
long double TYR::GetAsFloat() { throw Exception(ClassName() + " Is Not Float"); }

void TYR::GetAsVariant(Variant&) { throw Exception(ClassName() + " Is Not Variant"); }

void TYR::AssignToField(TField* field) {
  throw Exception("Can Not Assign " + ClassName() + " To Field (" + FieldNameOf(field) + ")");
}

// A cell can be compared with a field and nothing else; nil and objects of other classes raise
// instead of answering False.
bool TYR::IsEqual(TObject* other) {
  if (other && other->InheritsFrom(TField::StaticClass()))
    return IsEqualField(static_cast<TField*>(other));
  throw Exception(ClassName() + " Is Not Equal " + (other ? other->ClassName() : std::string("nil")));
}

bool TYR::IsEqualField(TField* field) {
  throw Exception(ClassName() + " Is Not Equal Field (" + FieldNameOf(field) + ")");
}

// A field goes to the cell's own AssignToField; any other destination, null included, is left to
// the inherited assignment.
void TYR::AssignTo(TPersistent* dest) {
  if (dest && dest->InheritsFrom(TField::StaticClass())) {
    auto* field = static_cast<TField*>(dest);
    CellEditDataSet(field->DataSet());
    AssignToField(field);
    return;
  }
  TCoPersistent::AssignTo(dest);
}

void tyrBoolean::AssignToField(TField* field) {
  // The pattern of all the value cells: a null field or an unsuitable type goes to the base
  // version, which raises and names the field. Otherwise the field is written if its value
  // differs.
  if (!field || !IsOneOf(field, {ftBoolean})) return TYR::AssignToField(field);
  CellSetFieldBoolean(field, Value);
}
bool tyrBoolean::IsEqualField(TField* field) {
  if (!field || !IsOneOf(field, {ftBoolean})) return TYR::IsEqualField(field);
  return CellFieldBooleanEquals(field, Value);
}

void tyrDateTime::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, kDateFields)) return TYR::AssignToField(field);
  CellSetFieldDateTime(field, Value);
}
bool tyrDateTime::IsEqualField(TField* field) {
  if (!field || !IsOneOf(field, kDateFields)) return TYR::IsEqualField(field);
  return CellFieldDateTimeEquals(field, Value);
}

void tyrFloat::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, kFloatFields)) return TYR::AssignToField(field);
  CellSetFieldFloat(field, Value);
}
bool tyrFloat::IsEqualField(TField* field) {
  if (!field || !IsOneOf(field, kFloatFields)) return TYR::IsEqualField(field);
  return CellFieldFloatEquals(field, Value);
}

void tyrInteger::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, kIntegerWrites)) return TYR::AssignToField(field);
  CellSetFieldInteger(field, Value);
}
bool tyrInteger::IsEqualField(TField* field) {
  if (field && IsOneOf(field, kIntegerCompares)) return CellFieldIntegerEquals(field, Value);
  // Float fields are compared as floats, so a field holding 2.5 does not equal the integer 2, as
  // it could after conversion to an integer.
  if (field && IsOneOf(field, kFloatCompares)) return CellFieldFloatEquals(field, Value);
  return TYR::IsEqualField(field);
}

void tyrInt64::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, kIntegerWrites)) return TYR::AssignToField(field);
  CellSetFieldLargeInt(field, Value);
}
bool tyrInt64::IsEqualField(TField* field) {
  if (field && IsOneOf(field, kIntegerCompares)) return CellFieldLargeIntEquals(field, Value);
  if (field && IsOneOf(field, kFloatCompares))
    return CellFieldFloatEquals(field, static_cast<long double>(Value));
  return TYR::IsEqualField(field);
}

// The text has to be a valid number for StrToFloat; other text raises there.
long double tyrString::GetAsFloat() { return StrToFloat(Value); }

void tyrString::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, {ftString})) return TYR::AssignToField(field);
  CellSetFieldString(field, Value);
}
bool tyrString::IsEqualField(TField* field) {
  if (!field || !IsOneOf(field, {ftString})) return TYR::IsEqualField(field);
  return CellFieldStringEquals(field, Value);
}

void tyrVariant::AssignToField(TField* field) {
  if (!field || !IsOneOf(field, kVariantFields)) return TYR::AssignToField(field);
  CellSetFieldVariant(field, Value);
}
bool tyrVariant::IsEqualField(TField* field) {
  if (!field || !IsOneOf(field, kVariantFields)) return TYR::IsEqualField(field);
  return CellFieldVariantEquals(field, Value);
}

tyrObject::tyrObject(TObject* value) { SetValue(value); }

void tyrObject::SetValue(TObject* value) {
  value_ = value;
  // The link brings a notification when the object goes away, upon which Notification clears the
  // pointer. Without it the cell could keep pointing at a deleted object.
  if (value_) CoLinkObjects(this, value_);
}

// Passes the question on to the wrapped cell or field, so an object cell reads like what it holds.
// Nil and objects of other classes raise as in the base.
long double tyrObject::GetAsFloat() {
  if (value_ && value_->InheritsFrom(TYR::StaticClass()))
    return static_cast<TYR*>(value_)->GetAsFloat();
  if (value_ && value_->InheritsFrom(TField::StaticClass()))
    return static_cast<TField*>(value_)->AsFloat();
  return TYR::GetAsFloat();
}

void tyrObject::GetAsVariant(Variant& value) {
  if (value_ && value_->InheritsFrom(TYR::StaticClass()))
    return static_cast<TYR*>(value_)->GetAsVariant(value);
  if (value_ && value_->InheritsFrom(TField::StaticClass())) {
    value = static_cast<TField*>(value_)->Value();
    return;
  }
  TYR::GetAsVariant(value);
}

void tyrObject::AssignToField(TField* field) {
  if (!field) return TYR::AssignToField(field);
  if (!value_) {
    // A nil object means no value: an optional field that holds something is cleared. A required
    // field, or one already null, is left alone without an error.
    if (!field->Required() && !field->IsNull()) {
      CellEditDataSet(field->DataSet());
      field->Clear();
    }
    return;
  }
  if (value_->InheritsFrom(TPersistent::StaticClass())) {
    // The field and the object settle the transfer between themselves; no type list is consulted
    // on this path.
    field->Assign(static_cast<TPersistent*>(value_));
    return;
  }
  TYR::AssignToField(field);
}

void tyrObject::Notification(TComponent* component, TOperation operation) {
  TYR::Notification(component, operation);
  // The notice may come from a component that stands in for the object, hence IsCoComponentOf
  // rather than comparing pointers. Notices about other objects leave the cell unchanged.
  if (operation == opRemove && value_ && IsCoComponentOf(component, value_)) value_ = nullptr;
}

tyrRef::tyrRef(TYR* value) { SetValue(value); }

void tyrRef::SetValue(TYR* value) {
  value_ = value;
  // A reference to itself is stored but not linked; Target then answers null for it.
  if (value_ && value_ != this) CoLinkObjects(this, value_);
}

TYR* tyrRef::Target() {
  // A chain of references ends at a cell that holds a value; a loop of them
  // refers to nothing.
  TYR* at = value_;
  for (int hops = 0; at && at->InheritsFrom(tyrRef::StaticClass()); ++hops) {
    // The limit ends a loop of references: hops 0 to 1000 follow 1001 references, and if the next
    // cell is still a reference the answer is null. An unset reference answers null at once.
    if (hops > 1000) return nullptr;
    at = static_cast<tyrRef*>(at)->value_;
  }
  return at;
}

void tyrRef::Notification(TComponent* component, TOperation operation) {
  TYR::Notification(component, operation);
  if (operation == opRemove && value_ && IsCoComponentOf(component, value_)) value_ = nullptr;
}

// ---- The value stack ------------------------------------------------------------------------

TYA* TYA::CreateArgs(std::span<const TVarRec> args) {
  auto* stack = Create<TYA>();
  try {
    for (const TVarRec& element : args) stack->PushVarRec(element);
  } catch (...) {
    // An argument of an unsupported kind raises halfway; the partly filled stack is deleted before
    // the exception goes on.
    delete stack;
    throw;
  }
  return stack;
}

TYA* TYA::CreateArgs(std::initializer_list<TVarRec> args) {
  return CreateArgs(std::span<const TVarRec>(args.begin(), args.size()));
}

// Null is ignored, so the stack holds no null cells and the other methods need not test for them.
void TYA::Push(TYR* cell) {
  if (cell) Add(cell);
}

void TYA::PushVariant(const Variant& value) { Push(Create<tyrVariant>(value)); }

void TYA::PushVarRec(const TVarRec& element) {
  switch (element.Kind()) {
    case vtInteger: return Push(Create<tyrInteger>(element.VInteger()));
    case vtBoolean: return Push(Create<tyrBoolean>(element.VBoolean()));
    case vtChar: return Push(Create<tyrChar>(element.VChar()));
    case vtExtended: return Push(Create<tyrFloat>(element.VExtended()));
    // All the text kinds become the same string cell, so steps need not tell them apart.
    case vtString: case vtPChar: case vtAnsiString: return Push(Create<tyrString>(element.VText()));
    case vtPointer: return Push(Create<tyrPointer>(element.VPointer()));
    case vtObject: return Push(Create<tyrObject>(element.VObject()));
    case vtClass: return Push(Create<tyrClass>(element.VClass()));
    case vtVariant: return Push(Create<tyrVariant>(element.VVariant()));
    case vtInt64: return Push(Create<tyrInt64>(element.VInt64()));
    default:
      // The message carries the number of the kind, not the position of the argument.
      throw Exception(Format("Параметр #%d не поодерживается",
                             {Variant(static_cast<std::int32_t>(element.Kind()))}));
  }
}

// Index -1 is the last cell, which is the top. The cast relies on the stack holding nothing but
// cells.
TYR* TYA::CellAt(int index) const { return static_cast<TYR*>(Items(index)); }

// Answers the cell behind a reference, not the reference itself. Null can mean an empty stack or a
// reference that leads nowhere.
TYR* TYA::Top() const { return Count() == 0 ? nullptr : CellAt(-1)->Target(); }

// Unlike Top this makes no test for an empty stack, so the caller has to know that a cell is
// there.
TYR* TYA::Bottom() const { return CellAt(0)->Target(); }

TYR* TYA::Peek(int index) const { return CellAt(index)->Target(); }

// Hands out the cell itself, with references not followed, and it then belongs to the caller. Drop
// shows the usual end: it deletes what it pops.
TYR* TYA::Pop() {
  if (Count() == 0) return nullptr;
  TYR* cell = CellAt(-1);
  Remove(cell);
  return cell;
}

void TYA::Drop(int n) {
  // Stops when the stack runs empty, so n may be larger than the count; zero or a negative n drops
  // nothing.
  for (int i = 0; i < n && Count() > 0; ++i) delete Pop();
}

void TYA::DropAndPush(TYR* cell, int n) {
  // The old cells are deleted before the push, so the new cell must not be one of them. For the
  // same reason the two variants below must not be given a value that lives inside a dropped cell.
  Drop(n);
  Push(cell);
}

void TYA::DropAndPushVariant(const Variant& value, int n) {
  Drop(n);
  PushVariant(value);
}

void TYA::DropAndPushVarRec(const TVarRec& element, int n) {
  Drop(n);
  PushVarRec(element);
}

// ---- Steps --------------------------------------------------------------------------------

TY::TY(TComponent* owner) : TComponent(owner) {}

Integer TY::Execute(TYA* stack) {
  Integer result = 0;
  try {
    // Accept's result selects the children that run, and what they leave decides whether DoIt
    // runs.
    result = Accept(stack);
    result = ScanIt(stack, result);
    // A negative result moves one towards zero: -1 becomes 0, so DoIt runs, while -2 leaves this
    // step as -1. Positive results skip DoIt and are returned unchanged.
    if (result < 0) ++result;
    if (result == 0) result = DoIt(stack);
  } catch (const Exception& e) {
    ShowError("Ошибка выполнения:", &e);
    // An error is shown here and becomes result 1 instead of travelling up, so a parent's later
    // child with OnResult 1 can react to it. Exceptions not derived from Exception pass through.
    result = 1;
  }
  return result;
}

// Takes ownership of the stack and deletes it on both ways out; the caller must not use it
// afterwards.
Integer TY::RunAndFree(TYA* stack) {
  Integer result = 0;
  try {
    result = Execute(stack);
  } catch (...) {
    delete stack;
    throw;
  }
  delete stack;
  return result;
}

Integer TY::ChildResult(TYA* stack, Integer result, TY* child) {
  // With children waiting for 0, 0 and 1, a first child that answers 1 makes the second be skipped
  // and the third run.
  return result == child->OnResult() ? child->Execute(stack) : result;
}

Integer TY::DoIt(TYA* stack) {
  return AfterIt ? AfterIt(this, stack, 0) : 0;
}

Integer TY::Accept(TYA* stack) {
  Integer result = BeforeIt ? BeforeIt(this, stack, 0) : 0;
  // The action is asked after BeforeIt has run. If it is disabled or its Execute answers false,
  // the step is refused with -1 whatever BeforeIt answered.
  if (acceptAction_ && (!ActionEnabled(acceptAction_) || !acceptAction_->Execute())) return -1;
  if (!OnAccept) return result;
  // OnAccept starts from BeforeIt's verdict and may turn it round. With a handler the result is
  // reduced to 0 or -1: a 5 from BeforeIt becomes -1 unless the handler accepts. Without one the 5
  // is returned as it is.
  bool accept = result == 0;
  OnAccept(this, accept);
  return accept ? 0 : -1;
}

Integer TY::ScanIt(TYA* stack, Integer result) {
  // The children run in component order, each seeing the result left by the one before, so their
  // order matters. Components that are not steps are passed over.
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* child = Components(i);
    if (child->InheritsFrom(TY::StaticClass())) result = ChildResult(stack, result, static_cast<TY*>(child));
  }
  // The handler comes last and its answer replaces the result of the children.
  if (OnScanIt) result = OnScanIt(this, stack, result);
  return result;
}

void TY::SetAcceptAction(TBasicAction* action) {
  if (acceptAction_ == action) return;
  // The action may belong to another owner, so the step asks to be told when it is freed. The old
  // request is withdrawn before the pointer changes.
  if (acceptAction_) RemoveFreeNotification(acceptAction_);
  acceptAction_ = action;
  if (acceptAction_) FreeNotification(acceptAction_);
}

void TY::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Clears the pointer when the action is removed, so that Accept does not call a freed action.
  if (operation == opRemove && component == acceptAction_) acceptAction_ = nullptr;
}

void TY::SetName(const std::string& name) {
  if (name != Name()) TComponent::SetName(name);
}

void TY::SetParentComponent(TComponent* parent) {
  // A step is never put under itself or one of its own steps.
  for (TComponent* at = parent; at; at = at->Owner())
    if (at == this) return;
  // A null parent changes nothing: the step stays with its present owner.
  if (parent) ChangeOwner(this, parent);
}

// Searches the owner's direct components, not their children. The comparison is case-sensitive,
// and a component of that name that is not a step is passed over.
TY* FindStep(TComponent* owner, const std::string& name) {
  if (!owner) return nullptr;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* child = owner->Components(i);
    if (child->InheritsFrom(TY::StaticClass()) && child->Name() == name) return static_cast<TY*>(child);
  }
  return nullptr;
}

Integer RunStep(TComponent* owner, const std::string& name, TYA* stack) {
  TY* step = FindStep(owner, name);
  // A missing step answers -1, which a step's own result can also be, so the value alone does not
  // prove that the step is missing. The stack is not freed here.
  return step ? step->Execute(stack) : -1;
}

Integer RunStepByName(TComponent* owner, const std::string& name, TYA* stack) {
  Integer result = 0;
  try {
    result = RunStep(owner, name, stack);
    // Pending messages are handled after the step and before the stack is deleted.
    Application->ProcessMessages();
  } catch (...) {
    delete stack;
    throw;
  }
  // The stack is deleted even when no step of that name was found, so the caller gives it up in
  // every case.
  delete stack;
  return result;
}

// Bridges a native step event to a script routine: sender, stack and incoming result become the
// script's arguments in this order, and its answer converted to an integer is returned to the
// step.
Integer TYEventPackage::MYNotifyEvent(TY* Sender, TYA* Args, Integer Res) {
  Variant args[] = {ObjToVar(Sender), ObjToVar(Args), Variant(static_cast<std::int32_t>(Res))};
  Variant result;
  CallScript(result, args);
  return result.AsInteger();
}

// ---- Type information -------------------------------------------------------------------------

QEL_RTTI(TYR) {}
QEL_RTTI(tyrBoolean) {
  c.Property("Value", &tyrBoolean::Value, &tyrBoolean::Value);
}
QEL_RTTI(tyrChar) {
  c.Property("Value", &tyrChar::Value, &tyrChar::Value);
}
QEL_RTTI(tyrClass) {}
QEL_RTTI(tyrDateTime) {
  // Typed as a date and time, so the property is not treated as a plain number.
  c.Property("Value", &tyrDateTime::Value, &tyrDateTime::Value).Type(DateTimeTypeInfo());
}
QEL_RTTI(tyrFloat) {
  c.Property("Value", &tyrFloat::Value, &tyrFloat::Value);
}
QEL_RTTI(tyrInteger) {
  c.Property("Value", &tyrInteger::Value, &tyrInteger::Value);
}
QEL_RTTI(tyrInt64) {
  c.Property("Value", &tyrInt64::Value, &tyrInt64::Value);
}
QEL_RTTI(tyrString) {
  c.Property("Value", &tyrString::Value, &tyrString::Value);
}
QEL_RTTI(tyrVariant) {
  c.Property("Value", &tyrVariant::Value, &tyrVariant::Value);
}
QEL_RTTI(tyrObject) {
  // Written through SetValue and not straight into the member, so that assigning the property also
  // links the object. The reference cell does the same.
  c.Property("Value", &tyrObject::Value, &tyrObject::SetValue);
}
QEL_RTTI(tyrPointer) {}
QEL_RTTI(tyrRef) {
  c.Property("Value", &tyrRef::Value, &tyrRef::SetValue);
}
QEL_RTTI(TYA) {}
QEL_RTTI(TY) {
  c.Property("BeforeIt", &TY::BeforeIt, &TY::BeforeIt);
  c.Property("AfterIt", &TY::AfterIt, &TY::AfterIt);
  c.Property("OnScanIt", &TY::OnScanIt, &TY::OnScanIt);
  c.Property("OnAccept", &TY::OnAccept, &TY::OnAccept);
  // The default 0 makes a step run when the result before it is 0.
  c.Property("OnResult", &TY::OnResult, &TY::SetOnResult).Default(0);
  c.Property("AcceptAction", &TY::AcceptAction, &TY::SetAcceptAction);
}
QEL_RTTI(TYEventPackage) {
  c.Method<&TYEventPackage::MYNotifyEvent>("MYNotifyEvent");
}

}  // namespace qel
