// The step engine: a job described as a tree of steps that share a stack of
// typed value cells.
//
// A step (TY) is a component; steps nest by ownership, so a tree of them can
// be written in form text. Execute runs three phases: Accept decides whether
// the step runs, ScanIt runs the child steps whose OnResult equals the
// running result code, DoIt does the step's own work. The phases come from
// published events bound to script routines, or from descendants.
//
// Result codes: 0 goes on; a positive code ends the step with that code; a
// negative code travels up, raised by one by each Execute it leaves (so -1
// is absorbed by the step that produced it, -2 by its parent, and so on).
// Execute never lets an Exception out: the user sees "Ошибка выполнения:"
// with the message and the caller gets 1.
//
// The value stack (TYA) owns its cells (TYR); index 0 is the bottom, -1 the
// top. Cells know how to write themselves into data-set fields (only when the
// value differs) and how to compare themselves with fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "core/qelclasses.h"
#include "core/qelco.h"
#include "core/qelsys.h"
#include "platform/classes/actions.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"
#include "script/qelevents.h"

namespace qel {

class TField;
class TY;
class TYA;
class TYR;

QEL_EVENT(TYNotifyEvent, Integer, TY* Sender, TYA* Args, Integer Res);
QEL_EVENT(TAcceptEvent, void, TObject* Sender, bool& Accept);

// ---- Cells ----------------------------------------------------------------------------------

// A value cell. The base raises for every operation; each cell class does
// what its value allows.
class TYR : public TCoPersistent {
  QEL_CLASS(TYR, TCoPersistent)

public:
  TYR() = default;

  // The cell that holds the value: itself (a reference cell: the one it
  // refers to).
  virtual TYR* Target();
  virtual long double GetAsFloat();
  virtual void GetAsVariant(Variant& value);
  // Writes the value into the field (only when it differs).
  virtual void AssignToField(TField* field);
  // A field goes to IsEqualField; anything else raises.
  virtual bool IsEqual(TObject* other);
  virtual bool IsEqualField(TField* field);

  // Into a field: its data set goes into edit state, then AssignToField.
  void AssignTo(TPersistent* dest) override;

  Variant AsVariant() {
    Variant value;
    GetAsVariant(value);
    return value;
  }
};

class tyrBoolean : public TYR {
  QEL_CLASS(tyrBoolean, TYR)

public:
  explicit tyrBoolean(bool value = false) : Value(value) {}
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  bool Value;
};

class tyrChar : public TYR {
  QEL_CLASS(tyrChar, TYR)

public:
  explicit tyrChar(char value = '\0') : Value(value) {}
  char Value;
};

class tyrClass : public TYR {
  QEL_CLASS(tyrClass, TYR)

public:
  explicit tyrClass(TClass value = nullptr) : Value(value) {}
  TClass Value;
};

class tyrDateTime : public TYR {
  QEL_CLASS(tyrDateTime, TYR)

public:
  explicit tyrDateTime(TDateTime value = 0) : Value(value) {}
  long double GetAsFloat() override { return Value; }
  void GetAsVariant(Variant& value) override { value = Variant::FromDate(Value); }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  TDateTime Value;
};

class tyrFloat : public TYR {
  QEL_CLASS(tyrFloat, TYR)

public:
  explicit tyrFloat(long double value = 0) : Value(value) {}
  long double GetAsFloat() override { return Value; }
  void GetAsVariant(Variant& value) override { value = Variant(static_cast<double>(Value)); }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  long double Value;
};

class tyrInteger : public TYR {
  QEL_CLASS(tyrInteger, TYR)

public:
  explicit tyrInteger(Integer value = 0) : Value(value) {}
  long double GetAsFloat() override { return Value; }
  void GetAsVariant(Variant& value) override { value = Variant(static_cast<std::int32_t>(Value)); }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  Integer Value;
};

class tyrInt64 : public TYR {
  QEL_CLASS(tyrInt64, TYR)

public:
  explicit tyrInt64(Int64 value = 0) : Value(value) {}
  long double GetAsFloat() override { return static_cast<long double>(Value); }
  void GetAsVariant(Variant& value) override { value = Variant(static_cast<std::int64_t>(Value)); }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  Int64 Value;
};

class tyrString : public TYR {
  QEL_CLASS(tyrString, TYR)

public:
  explicit tyrString(std::string value = {}) : Value(std::move(value)) {}
  // EConvertError for a text that is no number.
  long double GetAsFloat() override;
  void GetAsVariant(Variant& value) override { value = Variant(Value); }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  std::string Value;
};

class tyrVariant : public TYR {
  QEL_CLASS(tyrVariant, TYR)

public:
  explicit tyrVariant(Variant value = {}) : Value(std::move(value)) {}
  long double GetAsFloat() override { return Value.AsDouble(); }
  void GetAsVariant(Variant& value) override { value = Value; }
  void AssignToField(TField* field) override;
  bool IsEqualField(TField* field) override;
  Variant Value;
};

// Holds an object as long as it lives: a freed object reads as nil.
class tyrObject : public TYR {
  QEL_CLASS(tyrObject, TYR)

public:
  explicit tyrObject(TObject* value = nullptr);
  TObject* Value() const noexcept { return value_; }
  void SetValue(TObject* value);

  // A cell's value, or a field's.
  long double GetAsFloat() override;
  void GetAsVariant(Variant& value) override;
  // Nil leaves a required field alone and clears another; a persistent
  // object is assigned to the field; anything else raises.
  void AssignToField(TField* field) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TObject* value_ = nullptr;
};

class tyrPointer : public TYR {
  QEL_CLASS(tyrPointer, TYR)

public:
  explicit tyrPointer(void* value = nullptr) : Value(value) {}
  void* Value;
};

// Refers to another cell; forgets it when it is freed.
class tyrRef : public TYR {
  QEL_CLASS(tyrRef, TYR)

public:
  explicit tyrRef(TYR* value = nullptr);
  TYR* Value() const noexcept { return value_; }
  void SetValue(TYR* value);
  // The referred cell's target; nil when it refers to none.
  TYR* Target() override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TYR* value_ = nullptr;
};

// ---- The value stack ------------------------------------------------------------------------

class TYA : public TObjList {
  QEL_CLASS(TYA, TObjList)

public:
  TYA() = default;
  // One cell per element, in order (PushVarRec).
  static TYA* CreateArgs(std::span<const TVarRec> args);
  static TYA* CreateArgs(std::initializer_list<TVarRec> args);

  void Push(TYR* cell);
  void PushVariant(const Variant& value);
  // By the element's kind; wide characters and texts, currency, interfaces
  // and unsigned 64-bit integers raise "Параметр #%d не поодерживается" with
  // the kind's number.
  void PushVarRec(const TVarRec& element);

  // The top cell's target; nil on an empty stack.
  TYR* Top() const;
  // The bottom cell's target.
  TYR* Bottom() const;
  // The target of the cell at the index; a negative index counts from the
  // top (-1 the top). Outside the stack EListError.
  TYR* Peek(int index) const;
  // Takes the top cell out of the list and gives it to the caller (a
  // reference cell comes out itself, not what it refers to); nil when empty.
  TYR* Pop();
  // Pops and frees n cells.
  void Drop(int n);
  // Drop(n), then Push(cell) when a cell is given: a step replacing its
  // operands by its result.
  void DropAndPush(TYR* cell, int n);
  void DropAndPushVariant(const Variant& value, int n);
  void DropAndPushVarRec(const TVarRec& element, int n);

private:
  TYR* CellAt(int index) const;
};

// ---- Steps --------------------------------------------------------------------------------

class TY : public TComponent {
  QEL_CLASS(TY, TComponent)

public:
  explicit TY(TComponent* owner);

  // Accept, ScanIt, the negative result raised by one, DoIt when the result
  // is then 0. An Exception is shown and gives 1.
  Integer Execute(TYA* stack);
  // Execute, then frees the stack (also when something raised).
  Integer RunAndFree(TYA* stack);

  virtual Integer ChildResult(TYA* stack, Integer result, TY* child);
  virtual Integer DoIt(TYA* stack);
  virtual Integer Accept(TYA* stack);
  virtual Integer ScanIt(TYA* stack, Integer result);

  TYNotifyEvent BeforeIt;
  TYNotifyEvent AfterIt;
  TYNotifyEvent OnScanIt;
  TAcceptEvent OnAccept;

  Integer OnResult() const noexcept { return onResult_; }
  void SetOnResult(Integer value) noexcept { onResult_ = value; }
  TBasicAction* AcceptAction() const noexcept { return acceptAction_; }
  void SetAcceptAction(TBasicAction* action);

  void Notification(TComponent* component, TOperation operation) override;
  void SetName(const std::string& name) override;
  // The new parent becomes the owner: steps nest by ownership.
  void SetParentComponent(TComponent* parent) override;

private:
  Integer onResult_ = 0;
  TBasicAction* acceptAction_ = nullptr;
};

// The first component owned by `owner` that is a step named exactly `name`.
TY* FindStep(TComponent* owner, const std::string& name);
// Execute of that step; -1 when there is none.
Integer RunStep(TComponent* owner, const std::string& name, TYA* stack);
// RunStep, then the application's pending messages; frees the stack in
// every case.
Integer RunStepByName(TComponent* owner, const std::string& name, TYA* stack);

// The package that lets TYNotifyEvent events call script routines: the
// routine gets the step and the stack as objects and the running result as
// an integer, and its result becomes the event's.
class TYEventPackage : public TEventPackage {
  QEL_CLASS(TYEventPackage, TEventPackage)

public:
  using TEventPackage::TEventPackage;
  Integer MYNotifyEvent(TY* Sender, TYA* Args, Integer Res);
};

}  // namespace qel
