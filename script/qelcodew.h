// Compiled script code: one list of stack-machine instructions over Variants
// per compiled entry, written by TCodeWriter (which also counts the stack
// depth the code needs) and run by TICode::Run on a fresh stack frame.
//
// Instructions are compact records in one array, their items and constants
// resolved when they are written; the interpreter turns the list into a
// threaded form with the common pairs and triples fused (operands read
// straight from their slots, loop steps in place), so a run allocates
// nothing per instruction. An error still names the instruction of the list
// where it happened: the message gets "\n" entry "." index ":" class name.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/variant.h"
#include "script/qelcode.h"

namespace qel {

class TStackFrame;
class TICode;
class TCodeWriter;
struct TRunContext;
class TRunCode;

// ---- Operator routines ---------------------------------------------------------------

// The operators of tiOne and tiTwo, stored in the instruction as a code.
enum class TOperator : std::uint8_t {
  Add, Subtract, Multiply, Divide, IntDivide, Modulus, ShiftLeft, ShiftRight, And, Or, Xor,
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,  // two operands
  Not, Negate, Inc, Dec,                                    // one operand
};
bool IsUnaryOperator(TOperator op) noexcept;
const char* OperatorName(TOperator op) noexcept;  // "OpAdd" ...

// Two operands (the right one was pushed last). "/" and "div" by zero give
// the left operand; comparisons of numbers and booleans are tolerant
// (within 0.0001); everything else follows the Variant rules.
void ApplyOperator(TOperator op, Variant& result, const Variant& a, const Variant& b);
void ApplyUnaryOperator(TOperator op, Variant& result, const Variant& a);

void OpAdd(Variant& result, const Variant& a, const Variant& b);
void OpSubtract(Variant& result, const Variant& a, const Variant& b);
void OpMultiply(Variant& result, const Variant& a, const Variant& b);
void OpDivide(Variant& result, const Variant& a, const Variant& b);
void OpIntDivide(Variant& result, const Variant& a, const Variant& b);
void OpModulus(Variant& result, const Variant& a, const Variant& b);
void OpShiftLeft(Variant& result, const Variant& a, const Variant& b);
void OpShiftRight(Variant& result, const Variant& a, const Variant& b);
void OpAnd(Variant& result, const Variant& a, const Variant& b);
void OpOr(Variant& result, const Variant& a, const Variant& b);
void OpXor(Variant& result, const Variant& a, const Variant& b);
void OpEqual(Variant& result, const Variant& a, const Variant& b);
void OpNotEqual(Variant& result, const Variant& a, const Variant& b);
void OpLess(Variant& result, const Variant& a, const Variant& b);
void OpLessEqual(Variant& result, const Variant& a, const Variant& b);
void OpGreater(Variant& result, const Variant& a, const Variant& b);
void OpGreaterEqual(Variant& result, const Variant& a, const Variant& b);
void OpNot(Variant& result, const Variant& a);
void OpNegate(Variant& result, const Variant& a);
void OpInc(Variant& result, const Variant& a);
void OpDec(Variant& result, const Variant& a);

// ---- Labels --------------------------------------------------------------------------

class TLabelList;

// A jump target: placed at the index of the instruction that follows it.
class TLabelItem {
public:
  TLabelItem(TLabelList* list, int index) : list_(list), index_(index) {}

  bool Exists() const noexcept { return exists_; }
  int Place() const noexcept { return place_; }
  bool Referenced() const noexcept { return referenced_; }
  int Index() const noexcept { return index_; }
  // Place := the current instruction count.
  void MarkHere();
  void MarkReferenced() noexcept { referenced_ = true; }
  // Placed exactly when referenced.
  bool Resolved() const noexcept { return exists_ == referenced_; }
  std::string DisplayName() const { return std::to_string(place_); }

private:
  TLabelList* list_;
  int index_;
  bool exists_ = false;
  int place_ = 0;
  bool referenced_ = false;
};

class TLabelList {
public:
  explicit TLabelList(TICode* code) : code_(code) {}
  TICode* Code() const noexcept { return code_; }
  TLabelItem* Add();
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  TLabelItem* Items(int index) { return &items_.at(static_cast<std::size_t>(index)); }
  const TLabelItem* Items(int index) const { return &items_.at(static_cast<std::size_t>(index)); }
  bool AllResolved() const;

private:
  TICode* code_;
  std::deque<TLabelItem> items_;  // stable addresses
};

// ---- Instructions ---------------------------------------------------------------------

// The kinds of instruction; their names ("tiGetExt") are the instruction
// classes that error texts name.
enum TIKind : std::uint8_t {
  tiValue, tiOne, tiTwo, tiArray, tiGetVar, tiGetParam, tiGetExt, tiSetVar, tiSetParam,
  tiSetExt, tiConstEntry, tiVarEntry, tiGetArray, tiSetArray, tiGoto, tiIf, tiPop, tiSelf,
};
const char* InstructionClassName(TIKind kind) noexcept;

// One instruction: its kind, the statement it belongs to, and its operand
// (an item, an operator, a size, a label or a constant of the code).
struct TI {
  TIKind Kind = tiPop;
  TOperator Op = TOperator::Add;  // tiOne, tiTwo
  std::int32_t Statement = 0;
  std::int32_t Arg = 0;           // tiArray: Size; jumps: label index; tiValue: constant index
  TCompItem* Item = nullptr;      // item instructions

  const char* ClassName() const noexcept { return InstructionClassName(Kind); }
  bool IsJump() const noexcept { return Kind == tiGoto || Kind == tiIf; }
};

class TICode {
public:
  explicit TICode(TCodeWriter* writer);
  ~TICode();
  TICode(const TICode&) = delete;
  TICode& operator=(const TICode&) = delete;

  TCodeWriter* Owner() const noexcept { return writer_; }
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  const TI& Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // "statement.index", as 3.17.
  std::string DisplayName(int index) const;
  // The constant of a tiValue.
  const Variant& ValueOf(const TI& instruction) const;
  // The place a jump goes to: its label's place when the label is resolved,
  // else -1.
  int JumpPlace(const TI& instruction) const;

  TLabelList& Labels() noexcept { return labels_; }
  const TLabelList& Labels() const noexcept { return labels_; }
  int StatementCounter() const noexcept { return statement_; }
  void NextStatement() noexcept { ++statement_; }

  // Appends an instruction stamped with the current statement; answers its index.
  int Append(const TI& instruction);
  int AppendValue(const Variant& value);

  // Runs the list on a frame whose parent is the variable frame (itself
  // under the parameter frame); answers 0.
  int Run(TStackFrame& frame);
  // The interpreter proper, on a call's slots (the call handler's way).
  int Execute(TRunContext& context);

  // What calls of compiled code keep of it from one call to the next: the
  // layout of a call's slots and the threaded form that fits it. Kept until
  // the code, its threaded form or its variables change.
  struct TCallPlan {
    const TRunCode* run = nullptr;  // nil: none kept
    TObject* paramOwner = nullptr;
    int varCount = 0;
    int stackSize = 0;
    // Result's slot among the variables; -1 without one there.
    int resultSlot = -1;
    // What a call takes of the slot stack: its variables, then its stack.
    int varSlots = 0;
    int slotCount = 0;
  };
  const TCallPlan& Plan() const noexcept { return plan_; }
  // Keeps the layout of calls made with this context, and the threaded
  // form when it fits them (else none: the run finds its own, and the next
  // call plans again).
  void KeepPlan(const TRunContext& context) noexcept;
  void ForgetPlan() noexcept { plan_.run = nullptr; }

private:
  const TRunCode& Threaded(const TRunContext& context);
  // The threaded form, if any, is of code that has changed since: the next
  // run threads it again.
  void Unthread() noexcept;

  TCodeWriter* writer_;
  std::vector<TI> items_;
  std::vector<Variant> values_;
  TLabelList labels_;
  std::int32_t statement_ = 0;
  std::unique_ptr<TRunCode> threaded_;
  TCallPlan plan_;
};

// Writes the instructions of one entry and counts the stack they need.
class TCodeWriter : public TComponent {
  QEL_CLASS(TCodeWriter, TComponent)

public:
  explicit TCodeWriter(TComponent* owner);
  ~TCodeWriter() override;

  TICode* Code() const noexcept { return code_.get(); }
  int CodeSize() const noexcept { return code_->Count(); }
  int LabelCount() const noexcept { return code_->Labels().Count(); }
  // The deepest stack the code reaches; every call's stack frame has this size.
  int StackSize() const noexcept { return stackSize_; }
  int Depth() const noexcept { return depth_; }
  void AdjustStack(int delta);

  void EmitValue(const Variant& value);
  void EmitConst(TReservedConstItem* item);
  void EmitGetVar(TVarItem* item);
  void EmitGetParam(TParamItem* item);
  // By the item's class: constant, variable, parameter, else tiGetExt.
  void EmitGet(TCompItem* item);
  void EmitSetVar(TVarItem* item);
  void EmitSetParam(TParamItem* item);
  void EmitSet(TCompItem* item);
  void EmitSelf();
  void EmitPop();
  void EmitOne(TOperator op);
  void EmitTwo(TOperator op);
  void EmitArray(int size);
  // tiVarEntry when the signature has a var parameter, else tiConstEntry.
  void EmitCall(TEntryItem* entry);
  void EmitGetArray(TConstArrayItem* item);
  void EmitSetArray(TArrayItem* item);
  void EmitGoto(TLabelItem* label);
  void EmitIf(TLabelItem* label);

  TLabelItem* NewLabel() { return code_->Labels().Add(); }
  bool LabelsResolved() const { return code_->Labels().AllResolved(); }

  int Run(TStackFrame& frame) { return code_->Run(frame); }

private:
  void Emit(TIKind kind, TCompItem* item, int delta);

  std::unique_ptr<TICode> code_;
  int depth_ = 0;
  int stackSize_ = 0;
};

}  // namespace qel
