// Run-time frames and calls. A call of compiled code runs on three frames:
// the parameters (the caller's argument values), the variables (Self, Result
// and the locals) and the operand stack. Items find their values by walking
// from the frame they are given to the frame whose owner is their master.
//
// The slots of a call come from one preallocated stack of Variants, taken and
// given back in call order, so a call allocates nothing. The frame objects
// that items walk are made only when an item needs one (a var argument, an
// item of another frame); the interpreter reads its own slots directly.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/variant.h"
#include "script/qelcode.h"
#include "script/qelcodew.h"

namespace qel {

// Raises Exception with the frame's class name, "! " and the text
// ("TStackFrame! Stack overflow").
[[noreturn]] void RaiseFrameError(const char* frameClass, const std::string& text);

class TDataFrame : public TObject {
  QEL_CLASS(TDataFrame, TObject)

public:
  Variant* Values() const noexcept { return values_; }
  TObject* Owner() const noexcept { return owner_; }
  TDataFrame* Parent() const noexcept { return parent_; }

protected:
  TDataFrame(Variant* values, TObject* owner, TDataFrame* parent) noexcept
      : values_(values), owner_(owner), parent_(parent) {}

  Variant* values_;
  TObject* owner_;
  TDataFrame* parent_;
};

class TValueFrame : public TDataFrame {
  QEL_CLASS(TValueFrame, TDataFrame)

public:
  virtual bool IndexValid(int index) const { return index >= 0; }
  // This frame or the first parent whose owner is `owner`.
  TValueFrame* FindValueFrame(TObject* owner);
  // "Range Error" for an index the frame does not hold.
  Variant GetValue(int index) const;
  void SetValue(int index, const Variant& value);

protected:
  using TDataFrame::TDataFrame;
  void CheckIndex(int index) const;
};

// The fields of one script object of one class; the frames of its script
// ancestors follow as parents, owned by it. A script object is the frame of
// its own class: it travels in Variants like any live object.
class TFieldFrame : public TValueFrame {
  QEL_CLASS(TFieldFrame, TValueFrame)

public:
  TFieldFrame(TObject* owner, TFieldFrame* parent, int count);
  ~TFieldFrame() override;
  bool IndexValid(int index) const override { return index >= 0 && index < count_; }
  int Count() const noexcept { return count_; }

private:
  std::unique_ptr<Variant[]> array_;
  int count_;
};

// A new object of a script class: one field frame for the class and one for
// each script ancestor (up to the first native or parentless class), each
// with a slot per component of its class. The caller frees it.
TFieldFrame* NewScriptObject(TCls* cls);

class TVarFrame : public TValueFrame {
  QEL_CLASS(TVarFrame, TValueFrame)

public:
  // An owned array of `count` empty Variants.
  TVarFrame(TObject* owner, TDataFrame* parent, int count);
  // Over slots that live elsewhere (a call's slots).
  TVarFrame(TObject* owner, TDataFrame* parent, Variant* values, int count) noexcept;
  bool IndexValid(int index) const override { return index >= 0 && index < count_; }
  int Count() const noexcept { return count_; }

private:
  std::unique_ptr<Variant[]> array_;
  int count_;
};

class TCustomParamFrame : public TValueFrame {
  QEL_CLASS(TCustomParamFrame, TValueFrame)

protected:
  using TValueFrame::TValueFrame;
};

// The top values of a stack, in place, as the arguments of one instruction.
class TInternalParamFrame : public TCustomParamFrame {
  QEL_CLASS(TInternalParamFrame, TCustomParamFrame)

public:
  // Takes the top n values of the stack ("Param's Stack Error" when fewer
  // are there); the stack's count drops by n, the values stay in place.
  TInternalParamFrame(TObject* owner, TStackFrame& stack, int n);
  // Over values already taken off a stack, under the caller's variable frame.
  TInternalParamFrame(TObject* owner, TDataFrame* parent, Variant* values, int n) noexcept;
  bool IndexValid(int index) const override { return index >= 0 && index < count_; }
  int Count() const noexcept { return count_; }

private:
  int count_;
};

// The caller's argument array, not copied. An index beyond the arguments
// the caller passed is a "Range Error" (a native caller may pass fewer).
class TExternalParamFrame : public TCustomParamFrame {
  QEL_CLASS(TExternalParamFrame, TCustomParamFrame)

public:
  TExternalParamFrame(TObject* owner, TDataFrame* parent, std::span<Variant> args) noexcept;
  bool IndexValid(int index) const override { return index >= 0 && index < count_; }
  int Count() const noexcept { return count_; }

private:
  int count_;
};

// The operand stack of one call.
class TStackFrame : public TDataFrame {
  QEL_CLASS(TStackFrame, TDataFrame)

public:
  // Owner: the instance the code runs for; parent: the variable frame.
  TStackFrame(TObject* instance, TDataFrame* varFrame, int size);
  // Over slots that live elsewhere.
  TStackFrame(TObject* instance, TDataFrame* varFrame, Variant* values, int size) noexcept;
  ~TStackFrame() override;

  void Push(const Variant& value);
  Variant Pop();
  int Count() const noexcept { return count_; }
  int Size() const noexcept { return size_; }
  TValueFrame* FindValueFrame(TObject* owner);

private:
  friend class TInternalParamFrame;
  friend class TICode;
  std::unique_ptr<Variant[]> array_;
  int count_ = 0;
  int size_;
};

// What a running call works on: the raw slots of its three frames, and the
// frame objects, made the first time an item asks for one.
struct TRunContext {
  TRunContext() = default;
  // A call of compiled code, before its slots are taken: the variables own
  // by the call, the stack empty.
  TRunContext(TObject* instance, std::span<Variant> args, TObject* paramOwner, TObject* varOwner,
              int varCount, int stackSize, int resultSlot, bool ownsParams = false) noexcept
      : instance(instance), params(args.data()), paramOwner(paramOwner), varOwner(varOwner),
        paramCount(static_cast<int>(args.size())), varCount(varCount), stackSize(stackSize),
        ownsVars(true), ownsParams(ownsParams), resultSlot(resultSlot) {}
  TRunContext(const TRunContext&) = delete;
  TRunContext& operator=(const TRunContext&) = delete;

  TObject* instance = nullptr;
  Variant* params = nullptr;
  TObject* paramOwner = nullptr;  // the entry's signature class
  Variant* vars = nullptr;
  TObject* varOwner = nullptr;  // the code item's "Vars"
  Variant* stack = nullptr;
  int paramCount = 0;
  int varCount = 0;
  int stackSize = 0;
  int stackCount = 0;  // values on the stack when the run starts and ends
  // The variables belong to this call alone: no other code sees them while
  // the call waits for a callee, so a var argument may be lent to the callee
  // instead of copied. Not Result, which leaves the call even when it raises.
  bool ownsVars = false;
  // The parameters are slots of the calling code's stack, which no other
  // code sees and which the caller gives up when the call raises: a
  // parameter named as a var argument may be lent on as a variable is. A
  // native caller's arguments are not: it may look at them after an error.
  bool ownsParams = false;
  int resultSlot = -1;
  // The threaded form known to fit these slots, when the caller knows it.
  const TRunCode* fitted = nullptr;

  TValueFrame* paramFrame = nullptr;
  TValueFrame* varFrame = nullptr;

  TValueFrame* ParamFrame();
  TValueFrame* VarFrame();

private:
  // The frame objects made here (rarely: most calls need none).
  struct TOwnFrames;
  struct TOwnFramesDeleter {
    void operator()(TOwnFrames* frames) const noexcept;
  };
  std::unique_ptr<TOwnFrames, TOwnFramesDeleter> own_;
};

class TCodeItem;

// The variables node "Vars" of a code item. Lookups that fail among its own
// items go on in its master, the entry's signature class, and from there in
// the enclosing scopes. A formula shares its signature class with every
// other formula, so its "Vars" has no master: its lookups go on among the
// parameters of that class and then in the node the entry belongs to (the
// class the formula was compiled for).
class TCodeVars : public TComp {
  QEL_CLASS(TCodeVars, TComp)

public:
  explicit TCodeVars(TComponent* owner);

  // The items lay out the slots of the code's calls: a change drops what
  // the calls keep of that layout.
  void Notification(TComponent* component, TOperation operation) override;

protected:
  bool FindItemFrom(const std::string& name, TCompItem*& item, int depth) const override;

private:
  TCodeItem* code_ = nullptr;
};

// The compiled form of one entry: its code, its variables ("Vars": Self,
// Result and the locals, in slot order) and its named labels. It installs
// itself as the entry's call handler.
class TCodeItem : public TCodeWriter {
  QEL_CLASS(TCodeItem, TCodeWriter)

public:
  explicit TCodeItem(TComponent* owner);
  ~TCodeItem() override;

  TEntryItem* EntryItem() const noexcept { return entry_; }
  TComp* Vars() const noexcept { return vars_; }
  // The number of items "Vars" owns.
  int VarCount() const noexcept { return vars_ ? vars_->ComponentCount() : -1; }
  TVarItem* ResultItem() const noexcept { return result_; }
  TConstItem* SelfItem() const noexcept { return self_; }

  // Makes "Vars" an item of the entry's signature class (so that lookups go
  // on into the parameters and the enclosing scopes), with "Self" for a
  // method and "Result" for a function; answers "Vars". A formula's "Vars"
  // is not entered in the signature class it shares with other formulas.
  TComp* BuildFrameLayout();

  // Code of a formula: its names are those of the node its entry belongs to
  // (see TCodeVars). Set before the first BuildFrameLayout.
  bool IsFormula() const noexcept { return formula_; }
  void SetFormula(bool formula) noexcept { formula_ = formula; }
  // The node the entry belongs to: its master, else the node that owns it.
  TComp* EntryScope() const noexcept;

  TLabelItem* FindLabel(const std::string& name) const;
  // The slot of Result; -1 without one.
  int ResultSlot() const noexcept {
    if (!result_) return -1;
    return resultSlot_ >= 0 ? resultSlot_ : FindResultSlot();
  }
  TLabelItem* AddNamedLabel(const std::string& name);

  // The call handler: runs the code on fresh frames and gives back Result,
  // also when the code raised.
  void Call(Variant& result, TObject* instance, std::span<Variant> args);
  // What Call does, inline. The interpreter calls compiled code this way
  // (kFromCode): the result slot is empty, and the arguments are slots of
  // the calling code's stack (see TRunContext::ownsParams).
  template <bool kFromCode = false>
  inline void RunCall(Variant& result, TObject* instance, std::span<Variant> args);

private:
  int FindResultSlot() const noexcept;
  // Makes the plan of the code's calls for the layout now.
  __attribute__((noinline)) void PlanCalls(TObject* paramOwner);

  class TLabelNames;
  TEntryItem* entry_ = nullptr;
  std::unique_ptr<TLabelNames> labelNames_;
  TVarItem* result_ = nullptr;
  TConstItem* self_ = nullptr;
  TComp* vars_ = nullptr;
  mutable int resultSlot_ = -1;
  bool laidOut_ = false;
  bool formula_ = false;
};

// ---- Slots ------------------------------------------------------------------------------
//
// The interpreter and the call handler move values between slots all the
// time, nearly always numbers, booleans and empty slots. The library's
// Variant asks out of line, on every copy and every destruction of a value
// that is not a text, whether the value owns a block; these moves do not
// ask. A plain value is copied as its type code and payload whole, whatever
// its type: the values put here fill the whole payload in one store, so the
// copy's read of it does not wait on partial writes.

// Whether a Variant of the type holds nothing that must be released.
__attribute__((always_inline)) inline bool IsPlain(TVarType t) noexcept {
  return Variant::IsPlainType(t);
}

// Empties a slot that holds something to release. A text, the common
// case, gives its count back where it lies: the library's Clear swaps the
// value through a temporary in memory first, which costs more than the
// release itself on every text the run drops.
__attribute__((always_inline)) inline void ClearHeld(Variant& slot) noexcept {
  if (slot.VarType() == varString) {
    Variant text(std::move(slot));  // released as it goes out of scope
    new (&slot) Variant();
    return;
  }
  slot.Clear();
}

// Replaces a value in place by a number or a boolean.
template <class T>
__attribute__((always_inline)) inline void Put(Variant& slot, T value) noexcept {
  if (!IsPlain(slot.VarType())) ClearHeld(slot);
  // The plain value needs no destruction; its storage takes the new one.
  new (&slot) Variant(value);
}

// Empties a slot.
__attribute__((always_inline)) inline void Drop(Variant& slot) noexcept {
  if (IsPlain(slot.VarType())) new (&slot) Variant();
  else ClearHeld(slot);
}

// slot := value, a copy.
__attribute__((always_inline)) inline void CopyInto(Variant& slot, const Variant& value) {
  switch (value.VarType()) {
    case varEmpty: Drop(slot); return;
    case varInteger: Put(slot, value.RawInteger()); return;
    case varInt64: Put(slot, value.RawInt64()); return;
    case varDouble: Put(slot, value.RawDouble()); return;
    case varBoolean: Put(slot, value.RawBoolean()); return;
    default: slot = value; return;
  }
}

// slot := value, a copy, where the slot holds nothing to release (a plain
// value or nothing), as the free top of the run's stack does. An integer,
// the common value, is told plain by one comparison before the test of the
// other plain types.
__attribute__((always_inline)) inline void CopyIntoPlain(Variant& slot, const Variant& value) {
  const TVarType type = value.VarType();
  if (type == varInteger || IsPlain(type)) slot.AssignPlain(value);
  else new (&slot) Variant(value);
}

// slot := value, which is left empty: the value's type and payload move as
// they are (a text's reference with them), whatever the type.
__attribute__((always_inline)) inline void MoveInto(Variant& slot, Variant& value) {
  if (&slot == &value) {
    Drop(slot);
    return;
  }
  if (!IsPlain(slot.VarType())) ClearHeld(slot);
  new (&slot) Variant(std::move(value));
  new (&value) Variant();
}

// slot := value, which is left empty, where the slot holds nothing to
// release (a plain value or nothing) and is another than the value's.
__attribute__((always_inline)) inline void MoveIntoPlain(Variant& slot, Variant& value) noexcept {
  new (&slot) Variant(std::move(value));
  new (&value) Variant();
}

// ---- Slots and depth of running calls -------------------------------------------------------
//
// State of the thread that runs scripts (the GUI thread), inside the library.

namespace calls {

// One stack of Variants for the slots of every running call, taken and given
// back last-in first-out. Chunks are never moved, so slots stay where they are.
// The current chunk's free room is two pointers: a call takes and gives back
// its slots with a compare and a store.
class TSlotStack {
public:
  struct Mark {
    std::size_t chunk;
    Variant* top;
  };

  Mark Top() const noexcept { return {current_, top_}; }

  // `n` empty slots.
  Variant* Take(std::size_t n) {
    if (static_cast<std::size_t>(end_ - top_) < n) MoveToChunkFor(n);
    Variant* slots = top_;
    top_ += n;
    return slots;
  }

  // Gives back everything taken since the mark; the slots must be empty.
  void Release(const Mark& mark) noexcept {
    if (mark.chunk != current_) Enter(mark.chunk);
    top_ = mark.top;
  }

private:
  struct Chunk {
    std::unique_ptr<Variant[]> slots;
    std::size_t size = 0;
  };
  static constexpr std::size_t kChunkSlots = 1 << 16;

  // No chunk yet, or back to before the first one: no room.
  static constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);

  void Enter(std::size_t chunk) noexcept {
    current_ = chunk;
    if (chunk == kNoChunk) {
      base_ = top_ = end_ = &noRoom_;
      return;
    }
    base_ = chunks_[chunk].slots.get();
    end_ = base_ + chunks_[chunk].size;
  }

  // Makes the first chunk after the current one that holds n slots the
  // current one, empty (the chunks after the current one hold nothing).
  void MoveToChunkFor(std::size_t n);

  std::vector<Chunk> chunks_;
  std::size_t current_ = kNoChunk;
  // Before the first chunk there is no room, and a call that needs no
  // slots gets a place all the same.
  Variant noRoom_;
  Variant* base_ = &noRoom_;  // of the current chunk
  Variant* top_ = &noRoom_;   // its first free slot
  Variant* end_ = &noRoom_;
};

#define QEL_CALLS_STATE __attribute__((visibility("hidden"))) extern
QEL_CALLS_STATE TSlotStack slotStack;
QEL_CALLS_STATE int callDepth;
// The native stack of the thread that runs scripts: a call may not go below
// the floor; the bounds tell when another thread's stack is in use. The room
// is stackHigh - stackFloor, so that one compare tells the usual case.
QEL_CALLS_STATE char* stackFloor;
QEL_CALLS_STATE char* stackLow;
QEL_CALLS_STATE char* stackHigh;
QEL_CALLS_STATE std::uintptr_t stackRoom;
#undef QEL_CALLS_STATE

// Calls nest natively; a script that recurses without end must stop with the
// stack-overflow error long before the thread's stack runs out.
constexpr int kMaxCallDepth = 100000;

[[noreturn]] void StackOverflow();
void FindStackFloor(char* here);
// A call at `here` outside [stackFloor, stackHigh): the floor found again
// where the stack is not the one known, and the stack-overflow error below it.
void CheckStackRoom(char* here);

// One more call, at native stack address `here`: "TStackFrame! Stack
// overflow" where it would go too deep.
class TCallGuard {
public:
  __attribute__((always_inline)) explicit TCallGuard(char* here) {
    if (reinterpret_cast<std::uintptr_t>(here) - reinterpret_cast<std::uintptr_t>(stackFloor) >=
        stackRoom) [[unlikely]]
      CheckStackRoom(here);
    if (callDepth >= kMaxCallDepth) [[unlikely]]
      StackOverflow();
    ++callDepth;
  }
  __attribute__((always_inline)) ~TCallGuard() { --callDepth; }
  TCallGuard(const TCallGuard&) = delete;
  TCallGuard& operator=(const TCallGuard&) = delete;
};

__attribute__((always_inline)) inline void ClearSlots(Variant* slots, int count) noexcept {
  for (int i = 0; i < count; ++i)
    if (slots[i].VarType() != varEmpty) slots[i].Clear();
}

}  // namespace calls

template <bool kFromCode>
__attribute__((always_inline)) inline void TCodeItem::RunCall(Variant& result, TObject* instance,
                                                               std::span<Variant> args) {
  const calls::TSlotStack::Mark mark = calls::slotStack.Top();
  TICode* const code = Code();
  TObject* const paramOwner = entry_ ? entry_->RawCls() : nullptr;
  // The layout kept from the calls before, while it is that of this call.
  if (code->Plan().paramOwner != paramOwner || !code->Plan().run) [[unlikely]]
    PlanCalls(paramOwner);
  const TICode::TCallPlan& plan = code->Plan();
  const int varCount = plan.varCount;
  const int stackSize = plan.stackSize;
  const int resultSlot = plan.resultSlot;  // among the variables, or -1
  // Made in one go, every field once; its place on the native stack is
  // where the call checks the stack's room.
  TRunContext context(instance, args, paramOwner, vars_, varCount, stackSize, resultSlot,
                      kFromCode);
  context.fitted = plan.run;
  calls::TCallGuard guard(reinterpret_cast<char*>(&context));
  // The variables and the stack in one piece.
  context.vars = calls::slotStack.Take(static_cast<std::size_t>(plan.slotCount));
  context.stack = context.vars + plan.varSlots;
  // Result leaves the call also when the code raised. The interpreter
  // leaves the stack empty whichever way it ends.
  auto finish = [&]() noexcept __attribute__((always_inline)) {
    if (resultSlot >= 0) {
      Variant& value = context.vars[resultSlot];
      if constexpr (kFromCode) {
        // Nothing to release in the result; Result's slot is the call's own.
        new (&result) Variant(std::move(value));
        new (&value) Variant();
      } else {
        MoveInto(result, value);
      }
    }
    calls::ClearSlots(context.vars, context.varCount);
    calls::slotStack.Release(mark);
  };
  try {
    code->Execute(context);
  } catch (...) {
    finish();
    throw;
  }
  calls::ClearSlots(context.stack, context.stackCount);
  finish();
}

}  // namespace qel
