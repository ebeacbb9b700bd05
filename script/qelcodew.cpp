#include "script/qelcodew.h"

#include <array>
#include <climits>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "core/qellib.h"
#include "core/qelsys.h"
#include "script/qelcodef.h"
#include "script/qelcodew_fields.h"
#include "script/qelcodew_inline.h"
#include "script/qelcodew_readinto.h"
#include "script/qelcodew_nativecall.h"
#include "script/qelcodew_varcall.h"
#include "script/qelcodew_thread.h"

namespace qel {

namespace {

using operand::AccumulateFloat;
using operand::AccumulateInteger;
using operand::FloatArithmetic;
using operand::FloatOf;
using operand::Holds;
using operand::IntegerArithmetic;
using operand::IntegerOf;
using operand::IsNumber;
using operand::kEqual;
using operand::kGreater;
using operand::kLess;

// ---- The operator paths of the run loop
//
// Two 32-bit integers, the common case, are taken inline; every other pair
// goes through a call. Inlined whole at each of the records that apply or
// test an operator, the paths of floats, 64-bit integers and texts made
// two fifths of the run loop's code: its hot records lay scattered among
// them, and the compiler, out of room to inline in so large a function,
// left small helpers of other records as calls where it ran out.

__attribute__((noinline)) void ApplyTwoOutOfLine(TOperator op, Variant& out, const Variant& a,
                                                 const Variant& b) {
  operand::ApplyTwo(op, out, a, b);
}

__attribute__((always_inline)) inline void ApplyTwo(TOperator op, Variant& out, const Variant& a,
                                                    const Variant& b) {
  if (a.VarType() == varInteger && b.VarType() == varInteger &&
      operand::IntegerPair(op, a.RawInteger(), b.RawInteger(), out))
    return;
  ApplyTwoOutOfLine(op, out, a, b);
}

__attribute__((noinline)) bool CompareOutOfLine(TOperator op, const Variant& a,
                                                const Variant& b) {
  return operand::Compare(op, a, b);
}

// Whether a comparison holds: two 32-bit integers and two texts (the keys
// of a sort) inline, as operand::Compare takes them, every other pair
// through a call.
__attribute__((always_inline)) inline bool Compare(TOperator op, const Variant& a,
                                                   const Variant& b) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (ta == varInteger && tb == varInteger)
    return Holds(op, operand::IntegerRelation(a.RawInteger(), b.RawInteger()));
  if (ta == varString && tb == varString) return Holds(op, operand::TextRelation(a, b));
  return CompareOutOfLine(op, a, b);
}

}  // namespace

// ---- The threaded form's helpers -------------------------------------------------------------

namespace {

[[noreturn]] void StackOverflow() { RaiseFrameError("TStackFrame", "Stack overflow"); }
[[noreturn]] void StackUnderflow() { RaiseFrameError("TStackFrame", "Stack underflow"); }
[[noreturn]] void ParamStackError() {
  RaiseFrameError("TInternalParamFrame", "Param's Stack Error");
}
[[noreturn]] void ParamRangeError() { RaiseFrameError("TExternalParamFrame", "Range Error"); }
[[noreturn]] void UnresolvedJump() { throw Exception("Link Error"); }

// x := x + 1 or x := x - 1 in place, for the step of a loop.
__attribute__((always_inline)) inline void Step(TOperator op, Variant& v) {
  if (v.VarType() == varInteger) {
    std::int32_t x = v.RawInteger();
    if (op == TOperator::Inc ? x != INT32_MAX : x != INT32_MIN) {
      Put(v, op == TOperator::Inc ? x + 1 : x - 1);
      return;
    }
  }
  ApplyUnaryOperator(op, v, v);
}

// The step and the test of a counting loop whose variable and limit are
// 32-bit integers, the test reading the variable just stepped: the variable
// stepped in place, and whether the test holds, as Step and Compare give
// them. False, and nothing changed, where those must decide (another type,
// a step that would leave 32 bits).
__attribute__((always_inline)) inline bool StepIntegerLoop(TOperator step, Variant& v,
                                                           TOperator test,
                                                           const Variant& limit,
                                                           bool& holds) noexcept {
  if (v.VarType() != varInteger || limit.VarType() != varInteger) return false;
  std::int32_t x = v.RawInteger();
  if (step == TOperator::Inc) {
    if (x == INT32_MAX) return false;
    ++x;
  } else {
    if (x == INT32_MIN) return false;
    --x;
  }
  new (&v) Variant(x);  // an integer already: nothing to release
  holds = Holds(test, operand::IntegerRelation(x, limit.RawInteger()));
  return true;
}

// x := x op2 (a op k) for a float constant k and a float x, as
// AccumulateFloat gives it (the integer way never takes a float constant):
// x in place. False, and nothing changed, where the general steps decide.
__attribute__((always_inline)) inline bool AccumulateFloatConstant(TOperator op, const Variant& a,
                                                                   const Variant& k,
                                                                   TOperator op2,
                                                                   Variant& x) noexcept {
  if (k.VarType() != varDouble || x.VarType() != varDouble || !IsNumber(a.VarType()))
    return false;
  double e, r;
  if (!FloatArithmetic(op, FloatOf(a), k.RawDouble(), e) ||
      !FloatArithmetic(op2, x.RawDouble(), e, r))
    return false;
  new (&x) Variant(r);  // a float already: nothing to release
  return true;
}

// x := x op2 (a op k) where a, k and x are 32-bit integers, as
// AccumulateInteger gives it: x in place. False, and nothing changed,
// where AccumulateInteger or the general steps decide.
__attribute__((always_inline)) inline bool AccumulateInteger32(TOperator op, const Variant& a,
                                                               const Variant& k,
                                                               TOperator op2,
                                                               Variant& x) noexcept {
  if (a.VarType() != varInteger || k.VarType() != varInteger || x.VarType() != varInteger)
    return false;
  if (op2 != TOperator::Add && op2 != TOperator::Subtract && op2 != TOperator::Multiply)
    return false;
  std::int64_t e, r;
  bool wideE, wideR;
  if (!IntegerArithmetic(op, a.RawInteger(), k.RawInteger(), false, e, wideE) ||
      !IntegerArithmetic(op2, x.RawInteger(), e, wideE, r, wideR))
    return false;
  // x holds an integer: nothing to release.
  if (wideR) new (&x) Variant(r);
  else new (&x) Variant(static_cast<std::int32_t>(r));
  return true;
}

// x := a + b or a - b (op Add or Subtract) for two integers of which one
// at least is held in 64 bits, as Int64Pair makes it: a 64-bit integer.
// False, and nothing changed, for anything else (two 32-bit integers too)
// and for a result past 64 bits, which the general routine carries on in
// floats. A 64-bit integer is what Length, Pos and the other counting
// routines answer, so sums of their results take this way.
__attribute__((always_inline)) inline bool AddWideIntegers(TOperator op, const Variant& a,
                                                           const Variant& b, Variant& x) {
  const TVarType ta = a.VarType();
  const TVarType tb = b.VarType();
  if (!operand::IsInteger(ta) || !operand::IsInteger(tb) || (ta != varInt64 && tb != varInt64))
    return false;
  const std::int64_t p = operand::WideOf(a);
  const std::int64_t q = operand::WideOf(b);
  std::int64_t r;
  if (op == TOperator::Add ? __builtin_add_overflow(p, q, &r) : __builtin_sub_overflow(p, q, &r))
    return false;
  Put(x, r);
  return true;
}

// AddWideIntegers out of the run loop, for the records whose operands are
// mostly 32-bit integers, which they take themselves.
__attribute__((noinline)) bool AddWideIntegersOutOfLine(TOperator op, const Variant& a,
                                                        const Variant& b, Variant& x) {
  return AddWideIntegers(op, a, b, x);
}

// x := a + k or a - k, k a 32-bit integer constant, where a is a 32-bit
// integer too, as IntegerPair makes it: in 64 bits, where it always fits,
// then a 32-bit integer when it fits there, else a 64-bit one; a 64-bit a
// goes AddWideIntegers' way. False, and nothing changed, where the general
// steps decide.
__attribute__((always_inline)) inline bool AddIntegerConstant(TOperator op, const Variant& a,
                                                              const Variant& k, Variant& x) {
  if (a.VarType() != varInteger)
    return a.VarType() == varInt64 && AddWideIntegersOutOfLine(op, a, k, x);
  const std::int64_t r = op == TOperator::Add ? std::int64_t{a.RawInteger()} + k.RawInteger()
                                              : std::int64_t{a.RawInteger()} - k.RawInteger();
  if (r == static_cast<std::int32_t>(r)) Put(x, static_cast<std::int32_t>(r));
  else Put(x, r);
  return true;
}

// The operand a record names (ParamOperand): a variable of the call, or a
// parameter, which a caller may not have passed: nil then, for the
// records' own way to fail where the read fails.
__attribute__((always_inline)) inline const Variant* FoundOperand(std::int32_t operand,
                                                                  const Variant* vars,
                                                                  const TRunContext& ctx) noexcept {
  if (!IsParamOperand(operand)) return vars + operand;
  const std::int32_t slot = ~operand;
  return slot < ctx.paramCount ? ctx.params + slot : nullptr;
}

// The same, a parameter not passed failing as its read's own record fails.
__attribute__((always_inline)) inline const Variant& OperandOf(std::int32_t operand,
                                                               const Variant* vars,
                                                               const TRunContext& ctx) {
  const Variant* value = FoundOperand(operand, vars, ctx);
  if (!value) [[unlikely]] ParamRangeError();
  return *value;
}

// Whether a condition holds (tiIf), by the Variant's boolean conversion.
__attribute__((always_inline)) inline bool IsTrue(const Variant& v) {
  if (v.VarType() == varBoolean) return v.RawBoolean();
  return v.AsBoolean();
}

int ParamCountOf(const RunOp& op) {
  auto* entry = static_cast<TEntryItem*>(op.item);
  // The signature seen when the code was threaded, unless the entry has
  // another one by now.
  TEntryCls* signature = entry->RawCls() == op.signature ? op.signature : entry->SignatureCls();
  return signature ? signature->ParamCount() : 0;
}

// The native getter of an indexed item read with one index, called as
// TConstArrayItem::GetValue calls it: with a copy of the index, which the
// getter may change.
__attribute__((always_inline)) inline void GetByNativeGetter(TClsProcEntry getter,
                                                             Variant& result,
                                                             TObject* instance,
                                                             const Variant& index) {
  Variant copy;
  CopyInto(copy, index);
  getter(result, instance, std::span<Variant>(&copy, 1));
}

// Whether an indexed item of this unit's own classes is read with one
// index by its native getter, as TConstArrayItem::GetValue decides it.
__attribute__((always_inline)) inline bool ServesNatively(const TConstArrayItem* item) noexcept {
  return item->DimCount() == 1 && !item->OnGetValue && item->GetValueProc;
}

// The native setter of an indexed item written with one index, called as
// TArrayItem::SetValue calls it: with copies of the index and the value,
// which the setter may change. Their copies are their slots on the stack
// (`args`, the index then the value), which gives them up anyway.
__attribute__((always_inline)) inline void SetByNativeSetter(TClsProcEntry setter,
                                                             TObject* instance, Variant* args) {
  Variant dropped;
  setter(dropped, instance, std::span<Variant>(args, 2));
}

// The reference an object takes on the stack by the default conversion:
// its address as a 64-bit integer (ObjectToBits), made here without the
// conversion's chain of calls, as ObjectOf reads it back. Nil is 0.
__attribute__((always_inline)) inline bool DefaultReference(const TObject* object,
                                                            std::int64_t& bits) noexcept {
  if (object && ObjToVarHook != &DefaultObjToVar) return false;
  bits = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(object));
  return true;
}

// Objects into the stack (ObjectOf takes them out).
inline Variant VariantOf(const TObject* object) {
  if (std::int64_t bits; DefaultReference(object, bits)) return Variant(bits);
  return ObjToVar(object);
}

// slot := VariantOf(object), made in place: the running instance, which
// every call of a method of its own and of a routine from a method pushes.
__attribute__((always_inline)) inline void PushInstance(Variant& slot, const TObject* object) {
  if (std::int64_t bits; DefaultReference(object, bits)) {
    Put(slot, bits);
    return;
  }
  Variant value = ObjToVar(object);
  MoveInto(slot, value);
}

// The running instance as the instructions see it after a trip through the
// stack (VarToObj of its value); nil needs no look-up.
__attribute__((always_inline)) inline TObject* InstanceObject(const TObject* instance) {
  return instance ? ObjectOf(VariantOf(instance)) : nullptr;
}

// left + right, where left is a value on the stack and both are texts:
// left's text grows in place when no other Variant holds it, which gives the
// same text as the concatenation without copying (linear building). When
// the result is about to replace `target`, target's hold on the text does
// not count either. False, and nothing changed, otherwise.
__attribute__((always_inline)) inline bool AppendInPlace(Variant& left, const Variant& right,
                                                       Variant* target = nullptr) {
  if (left.VarType() != varString || right.VarType() != varString) return false;
  if (target && target->VarType() == varString && target->RawBits() == left.RawBits() &&
      &right != target)
    target->Clear();  // x := x + text: the stack's copy is now the only one
  return left.AppendText(right.RawString());
}

// x := x op e, e's value given: in place (a text grows without a copy when
// x holds it alone).
__attribute__((always_inline)) inline void Accumulate(TOperator op, Variant& x,
                                                      const Variant& e) {
  if (op != TOperator::Add || !AppendInPlace(x, e)) ApplyTwo(op, x, x, e);
}

// What the record of an accumulation closes with: x := x op2 e, or
// x := e op2 x when its operands came the other way round (the groups'
// quick ways, which take numbers only, give the same either way).
//
// The swapped form is a call of its own: inlined at every group that closes
// an accumulation, one more copy of the operators would make the run loop
// many times slower to compile, and the groups' quick ways take its numbers
// before it is reached.
__attribute__((noinline)) void AccumulateSwapped(TOperator op, Variant& x, const Variant& e) {
  ApplyTwo(op, x, e, x);
}

__attribute__((always_inline)) inline void AccumulateAs(const RunOp& record, Variant& x,
                                                        const Variant& e) {
  if (record.swapped) [[unlikely]] AccumulateSwapped(record.op2, x, e);
  else Accumulate(record.op2, x, e);
}

// The value of a piece of an append chain; nil for a parameter the call
// has not got.
const Variant* PieceValue(const AppendPiece& piece, const TRunContext& ctx) {
  if (piece.constant) return piece.constant;
  if (!piece.param) return ctx.vars + piece.slot;
  return piece.slot < ctx.paramCount ? ctx.params + piece.slot : nullptr;
}

// x := x + p, x and the piece 32-bit integers (a sum the threader cannot
// tell from an append, as c := c + k): added as integers add, in 64 bits,
// then a 32-bit integer where it fits; either one a 64-bit integer, as
// AddWideIntegers makes it. False, and nothing changed, for anything else.
__attribute__((always_inline)) inline bool AddIntegerPiece(Variant& x, const AppendPiece& piece,
                                                           const TRunContext& ctx) {
  if (!operand::IsInteger(x.VarType())) return false;
  const Variant* value = PieceValue(piece, ctx);
  if (!value) return false;
  if (x.VarType() != varInteger || value->VarType() != varInteger)
    return AddWideIntegersOutOfLine(TOperator::Add, x, *value, x);
  operand::PutNarrowed(x, std::int64_t{x.RawInteger()} + value->RawInteger());
  return true;
}

// x := x + p1 + p2 ..., where x and every piece are texts: x's text grows in
// place (copied once first when another Variant shares it). False, and
// nothing changed, when something is no text or a parameter is missing:
// the instructions' own ways decide then.
bool AppendPieces(Variant& text, const AppendPiece* first, const AppendPiece* last,
                  const TRunContext& ctx) {
  if (text.VarType() != varString) return false;
  for (const AppendPiece* piece = first; piece != last; ++piece) {
    const Variant* value = PieceValue(*piece, ctx);
    if (!value || value->VarType() != varString) return false;
  }
  for (const AppendPiece* piece = first; piece != last; ++piece) {
    const Variant& tail = *PieceValue(*piece, ctx);
    if (!text.AppendText(tail.RawString())) text = VarBinaryOp(text, tail, VarOp::Add);
  }
  return true;
}

// What the three records of a rSelfIntArgCall, from `op` on, do for a nil
// instance and an integer parameter: the instance's slot (sp[0]) takes the
// result at once, and the argument is made in the slot above it. False, and
// nothing done, where the records' own way must run them.
__attribute__((always_inline)) inline bool CallWithIntArgument(const RunOp* op,
                                                               const TRunContext& ctx,
                                                               Variant* sp, const Variant* limit,
                                                               int& at, const RunOp*& atOp) {
  const RunOp& arg = op[1];
  const RunOp& call = op[2];
  auto* entry = static_cast<TEntryItem*>(call.item);
  TCodeItem* code = nullptr;
  if (ctx.instance || limit - sp < 2 || arg.a >= ctx.paramCount ||
      ctx.params[arg.a].VarType() != varInteger || entry->RawCls() != call.signature ||
      call.signature->ParamCount() != 1 || !(code = CompiledCodeOf(entry)))
    return false;
  Drop(sp[0]);
  AddIntegerConstant(arg.op, ctx.params[arg.a], *arg.k, sp[1]);
  at = call.index;
  atOp = op;
  code->RunCall<true>(sp[0], nullptr, std::span<Variant>(sp + 1, 1));
  Drop(sp[1]);
  return true;
}

}  // namespace

// ---- TICode ---------------------------------------------------------------------------------

TICode::TICode(TCodeWriter* writer) : writer_(writer), labels_(this) {}
TICode::~TICode() = default;

void TICode::Unthread() noexcept {
  if (threaded_) threaded_->varCount = TRunCode::kStale;
  ForgetPlan();
}

const TRunCode& TICode::Threaded(const TRunContext& context) {
  if (!threaded_) threaded_ = std::make_unique<TRunCode>();
  TRunCode& run = *threaded_;
  if (!run.Fits(context)) {
    // The kept plan may name this form, made for other slots until now.
    ForgetPlan();
    ThreadCode(*this, context, run);
  }
  return run;
}

void TICode::KeepPlan(const TRunContext& context) noexcept {
  const TRunCode* run = threaded_ && threaded_->Fits(context) ? threaded_.get() : nullptr;
  const int varSlots = context.varCount > 0 ? context.varCount : 0;
  const int stackSlots = context.stackSize > 0 ? context.stackSize : 0;
  const bool hasResult = context.resultSlot >= 0 && context.resultSlot < context.varCount;
  plan_ = {run,      context.paramOwner, context.varCount,     context.stackSize,
           hasResult ? context.resultSlot : -1, varSlots, varSlots + stackSlots};
}

int TICode::Run(TStackFrame& frame) {
  TRunContext context;
  context.instance = frame.Owner();
  context.stack = frame.Values();
  context.stackSize = frame.Size();
  context.stackCount = frame.Count();
  TDataFrame* vars = frame.Parent();
  if (vars && vars->InheritsFrom(TVarFrame::StaticClass())) {
    auto* varFrame = static_cast<TVarFrame*>(vars);
    context.varFrame = varFrame;
    context.vars = varFrame->Values();
    context.varCount = varFrame->Count();
    context.varOwner = varFrame->Owner();
    TDataFrame* params = varFrame->Parent();
    if (params && params->InheritsFrom(TExternalParamFrame::StaticClass())) {
      auto* paramFrame = static_cast<TExternalParamFrame*>(params);
      context.paramFrame = paramFrame;
      context.params = paramFrame->Values();
      context.paramCount = paramFrame->Count();
      context.paramOwner = paramFrame->Owner();
    }
  }
  try {
    int result = Execute(context);
    frame.count_ = context.stackCount;
    return result;
  } catch (...) {
    frame.count_ = context.stackCount;
    throw;
  }
}

// Each record ends by going straight to the code of the next one (labels as
// values, a GNU extension): a jump of its own at the end of every kind of
// record predicts what comes next far better than the one shared jump of a
// switch, and this loop is where scripts spend their time. Such a jump runs
// no destructors, so a record whose code has locals that own something keeps
// them in a block of its own and goes on after the block has closed.
#define QEL_CASE(code) on_##code
// Runs the record in hand.
//
// Where a run stops with an error is the record in hand, or the instruction
// the record named last (QEL_AT) while it runs. A record names one only
// where it does the work of several instructions, so that no store is made
// for every record: each jump forgets the last one named, as a record run
// again after a jump back may raise before naming its own.
#define QEL_DISPATCH() goto* kCode[op->code]
// Runs the record at `place`.
#define QEL_JUMP(place)  \
  do {                   \
    op = ops + (place);  \
    atOp = nullptr;      \
    QEL_DISPATCH();      \
  } while (0)
// The record in hand is at the instruction `place` of its group.
#define QEL_AT(place) \
  do {                \
    at = (place);     \
    atOp = op;        \
  } while (0)
// The slot at the stack's top, below the limit, holds nothing to release:
// every record leaves the slots it gives up empty, and a run starts on
// empty ones. Told so, the compiler makes a value pushed there in place
// without asking the slot what it holds first.
#define QEL_TOP_IS_FREE()                                 \
  do {                                                    \
    if (!IsPlain(sp->VarType())) __builtin_unreachable(); \
  } while (0)
#define QEL_PUSH(value)                    \
  do {                                     \
    if (sp == limit) StackOverflow();      \
    QEL_TOP_IS_FREE();                     \
    CopyIntoPlain(*sp++, (value));         \
  } while (0)
// Goes on to the record after this one. The record in hand is all the
// interpreter keeps of where it is: a count of records beside it would live
// in memory in this large function, one more store for every record.
#define QEL_NEXT_RECORD()  \
  do {                     \
    ++op;                  \
    QEL_DISPATCH();        \
  } while (0)
// After a call, its result on top: the Pop that follows, when the call
// does it, is done here.
#define QEL_AFTER_CALL()     \
  do {                       \
    if (op->dropsResult) {   \
      Drop(*--sp);           \
      op += 2;               \
    } else {                 \
      ++op;                  \
    }                        \
  } while (0)
// Goes on to the next record where the test of a conditional jump holds,
// else jumps; each way has its own jump to the record it runs.
#define QEL_BRANCH(holds)                          \
  do {                                             \
    if (holds) QEL_NEXT_RECORD();                  \
    if (op->target < 0) UnresolvedJump();          \
    QEL_JUMP(op->target);                          \
  } while (0)
#define QEL_NEED(n)                                     \
  do {                                                  \
    if (sp - base < static_cast<std::ptrdiff_t>(n)) StackUnderflow(); \
  } while (0)

// On a cache line of its own: where the run loop's records fall against
// the lines and fetch blocks then does not shift with the size of whatever
// code the linker happens to put before it.
__attribute__((aligned(64))) int TICode::Execute(TRunContext& ctx) {
  // A call of compiled code brings the threaded form its plan knows; every
  // other call asks whether the form is still current: inline.
  const TRunCode& run = ctx.fitted                           ? *ctx.fitted
                        : threaded_ && threaded_->Fits(ctx) ? *threaded_
                                                              : Threaded(ctx);
  const RunOp* const ops = run.ops.data();
  const AppendPiece* const pieces = run.pieces.data();
  Variant* const base = ctx.stack;
  Variant* const limit = base + ctx.stackSize;
  Variant* sp = base + ctx.stackCount;
  Variant* const vars = ctx.vars;
  // The instruction of the list being run, for the error text: the record
  // in hand's first one, unless that record has named another of its own
  // (at, while atOp is the record).
  int at = 0;
  const RunOp* atOp = nullptr;
  // The code of each kind of record, in the order of RunCode.
  static const void* const kCode[] = {
      &&on_rValue, &&on_rOne, &&on_rTwo, &&on_rArray, &&on_rGetVar, &&on_rGetVarItem,
      &&on_rGetParam, &&on_rGetParamItem, &&on_rGetExt, &&on_rSetVar, &&on_rSetVarItem,
      &&on_rSetParam, &&on_rSetParamItem, &&on_rSetExt, &&on_rConstEntry, &&on_rVarEntry,
      &&on_rGetArray, &&on_rSetArray, &&on_rGoto, &&on_rIf, &&on_rPop, &&on_rSelf, &&on_rEnd,
      &&on_rVarConstTwo, &&on_rVarConstTwoSetVar, &&on_rSelfFieldUpdate, &&on_rVarVarTwo,
      &&on_rVarVarTwoSetVar, &&on_rParamConstTwo, &&on_rConstTwo, &&on_rTwoSetVar,
      &&on_rConstTwoSetVar, &&on_rStepVar, &&on_rStepVarGoto, &&on_rTwoIf, &&on_rVarConstTwoIf,
      &&on_rParamConstTwoIf, &&on_rAppendVarChain, &&on_rAppendParamChain, &&on_rAccumulate,
      &&on_rStepVarLoop, &&on_rVarSetVar, &&on_rParamSetVar, &&on_rVarTwoIf,
      &&on_rSelfVarGetArray, &&on_rVarConstTwoAcc, &&on_rVarVarTwoAcc, &&on_rConstTwoAcc,
      &&on_rVarVarConstTwoAcc, &&on_rCountUpLoop, &&on_rCountDownLoop, &&on_rAddIntConstAcc,
      &&on_rAddFloatConstAcc, &&on_rIntConstSetVar, &&on_rSelfVarGetNative,
      &&on_rSetArrayNative, &&on_rIntConstSetVarGoto, &&on_rGetNativeVarTwoIf,
      &&on_rVarGetNativeTwoIf, &&on_rParamIntConst,
      &&on_rIntTwoSetVar, &&on_rVarVarTwoIf, &&on_rStepVarVarLoop, &&on_rVarVarVarTwoAcc,
      &&on_rSelfIntArgCall, &&on_rAddFloatVarAcc, &&on_rParamSetVarEnd, &&on_rIntTwoSetVarEnd,
      &&on_rCountUpVarLoop, &&on_rCountDownVarLoop, &&on_rAddIntVarAcc,
      &&on_rGetNativeIntoVar, &&on_rParamIntConstIf, &&on_rTwoIntArgCalls,
      &&on_rNativeConstVarCall, &&on_rReadNativeIntoVar, &&on_rNativeConstVarCallIf,
      &&on_rAddVarToVar, &&on_rGetField, &&on_rSetField, &&on_rVarField, &&on_rVarFieldField,
      &&on_rGetArrayNative, &&on_rGetExtNative, &&on_rSetExtNative,
      &&on_rSelfField, &&on_rParamField, &&on_rConstTwoIf, &&on_rOperandsTwoIf,
      &&on_rOperandTwoIf, &&on_rOperandIf,
  };
  static_assert(std::size(kCode) == kRunCodes);
  const RunOp* op = nullptr;
  try {
    QEL_JUMP(0);
    QEL_CASE(rValue):
      QEL_PUSH(*op->k);
      QEL_NEXT_RECORD();
    QEL_CASE(rOne): {
      QEL_NEED(1);
      ApplyUnaryOperator(op->op, sp[-1], sp[-1]);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rTwo):
      QEL_NEED(2);
      if (op->op != TOperator::Add || !AppendInPlace(sp[-2], sp[-1]))
        ApplyTwo(op->op, sp[-2], sp[-2], sp[-1]);
      Drop(*--sp);
      QEL_NEXT_RECORD();
    QEL_CASE(rArray): {
      QEL_NEED(op->a);
      std::vector<Variant> elements(static_cast<std::size_t>(op->a));
      for (int i = op->a; i-- > 0;) elements[static_cast<std::size_t>(i)] = std::move(*--sp);
      if (sp == limit) StackOverflow();
      *sp++ = VarArrayOf(elements);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rGetVar):
      QEL_PUSH(vars[op->a]);
      QEL_NEXT_RECORD();
    QEL_CASE(rGetVarItem): {
      Variant value;
      static_cast<TConstItem*>(op->item)->GetValue(value, ctx.VarFrame());
      if (sp == limit) StackOverflow();
      MoveInto(*sp++, value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rGetParam):
      if (op->a >= ctx.paramCount) ParamRangeError();
      QEL_PUSH(ctx.params[op->a]);
      QEL_NEXT_RECORD();
    QEL_CASE(rGetParamItem): {
      Variant value;
      static_cast<TConstItem*>(op->item)->GetValue(value, ctx.ParamFrame());
      if (sp == limit) StackOverflow();
      MoveInto(*sp++, value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rGetExt): {
      QEL_NEED(1);
      Variant value;
      static_cast<TConstItem*>(op->item)->GetValue(value, ObjectOf(sp[-1]));
      sp[-1] = std::move(value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSetVar):
      QEL_NEED(1);
      MoveInto(vars[op->a], *--sp);
      QEL_NEXT_RECORD();
    QEL_CASE(rSetVarItem): {
      QEL_NEED(1);
      Variant value = std::move(*--sp);
      static_cast<TValueItem*>(op->item)->SetValue(ctx.VarFrame(), value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSetParam):
      QEL_NEED(1);
      if (op->a >= ctx.paramCount) ParamRangeError();
      MoveInto(ctx.params[op->a], *--sp);
      QEL_NEXT_RECORD();
    QEL_CASE(rSetParamItem): {
      QEL_NEED(1);
      Variant value = std::move(*--sp);
      static_cast<TValueItem*>(op->item)->SetValue(ctx.ParamFrame(), value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSetExt): {
      QEL_NEED(2);
      Variant value = std::move(*--sp);
      Variant object = std::move(*--sp);
      static_cast<TValueItem*>(op->item)->SetValue(ObjectOf(object), value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstEntry): {
      int n = ParamCountOf(*op);
      if (sp - base < n) ParamStackError();
      Variant* args = sp - n;
      if (args == base) StackUnderflow();
      TObject* instance = ObjectOf(args[-1]);
      // The result takes the instance's slot, empty as a result starts.
      Drop(args[-1]);
      auto* entry = static_cast<TEntryItem*>(op->item);
      const std::span<Variant> values(args, static_cast<std::size_t>(n));
      // A native routine is called straight, as TEntryItem::Call calls it.
      if (TClsProcEntry native = entry->CallProc) native(args[-1], instance, values);
      else if (TCodeItem* code = CompiledCodeOf(entry)) code->RunCall<true>(args[-1], instance, values);
      else entry->Call(args[-1], instance, values);
      for (Variant* arg = args; arg != sp; ++arg) Drop(*arg);
      sp = args;
      QEL_AFTER_CALL();
    }
    QEL_DISPATCH();
    QEL_CASE(rVarEntry): {
      auto* entry = static_cast<TEntryItem*>(op->item);
      // The signature seen when the code was threaded, unless the entry has
      // another one by now.
      TEntryCls* signature = op->signature && entry->RawCls() == op->signature
                                 ? op->signature
                                 : entry->SignatureCls();
      int n = signature ? signature->ParamCount() : 0;
      if (sp - base < n) ParamStackError();
      Variant* args = sp - n;
      if (args == base) StackUnderflow();
      // The caller's own slots that threading found are lent from here,
      // sparing the out-of-line call.
      if (LendsKnownSlots(*op, ctx, signature, n))
        CallLendingKnownSlots(entry, CompiledCodeOf(entry), *op, ctx, args, n);
      else
        CallWithVarArguments(ctx, entry, signature, args, n);
      sp = args;
      QEL_AFTER_CALL();
    }
    QEL_DISPATCH();
    QEL_CASE(rGetArray):
    get_array: {
      auto* item = static_cast<TConstArrayItem*>(op->item);
      int d = item->DimCount() > 0 ? item->DimCount() : 0;
      QEL_NEED(d + 1);
      Variant* indices = sp - d;
      // The result takes the object's slot, empty as a result starts.
      TObject* object = ObjectOf(indices[-1]);
      Drop(indices[-1]);
      item->GetValue(indices[-1], object,
                     std::span<const Variant>(indices, static_cast<std::size_t>(d)));
      for (Variant* index = indices; index != sp; ++index) Drop(*index);
      sp = indices;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSetArray): {
      auto* item = static_cast<TArrayItem*>(op->item);
      int d = item->DimCount() > 0 ? item->DimCount() : 0;
      QEL_NEED(d + 2);
      Variant value = std::move(*--sp);
      Variant* indices = sp - d;
      item->SetValue(ObjectOf(indices[-1]),
                     std::span<const Variant>(indices, static_cast<std::size_t>(d)), value);
      for (Variant* index = indices - 1; index != sp; ++index) Drop(*index);
      sp = indices - 1;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rGoto):
      if (op->target < 0) UnresolvedJump();
      QEL_JUMP(op->target);
    QEL_CASE(rIf): {
      QEL_NEED(1);
      const bool holds = IsTrue(*--sp);
      Drop(*sp);
      if (holds) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    QEL_CASE(rPop):
      QEL_NEED(1);
      Drop(*--sp);
      QEL_NEXT_RECORD();
    QEL_CASE(rSelf):
      if (sp == limit) StackOverflow();
      QEL_TOP_IS_FREE();
      PushInstance(*sp++, ctx.instance);
      QEL_NEXT_RECORD();

    // ---- Fused groups
    QEL_CASE(rVarConstTwo): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 2);
      QEL_TOP_IS_FREE();
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      ++sp;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarConstTwoSetVar): {
      QEL_AT(op->index + 2);
      Variant& target = vars[op->b];
      // x := x + text grows x's text in place when x holds it alone.
      if (op->a == op->b && op->op == TOperator::Add && op->k->VarType() == varString &&
          target.AppendText(op->k->RawString())) {
        QEL_NEXT_RECORD();
      }
      if (sp + 1 >= limit) StackOverflow();
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      MoveInto(target, *sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoSetVar): {
      QEL_AT(op->index + 2);
      Variant& target = vars[op->target];
      const Variant& right = vars[op->b];
      if (op->a == op->target && op->op == TOperator::Add && right.VarType() == varString &&
          target.AppendText(right.RawString())) {
        QEL_NEXT_RECORD();
      }
      if (sp + 1 >= limit) StackOverflow();
      ApplyTwo(op->op, *sp, vars[op->a], right);
      MoveInto(target, *sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSelfFieldUpdate): {
      if (sp + 2 >= limit) StackOverflow();
      auto* field = static_cast<TFieldItem*>(op->item);
      QEL_AT(op->index + 2);
      // The instance is checked once: reading a script field cannot free it.
      TObject* self = ctx.instance && IsLiveObject(ctx.instance) ? ctx.instance : nullptr;
      if (Variant* slot = FieldSlot(field, self)) {
        QEL_AT(op->index + 4);
        ApplyTwo(op->op, *slot, *slot, *op->k);
        QEL_NEXT_RECORD();
      }
      Variant value;
      field->GetValue(value, self);
      QEL_AT(op->index + 4);
      ApplyTwo(op->op, value, value, *op->k);
      QEL_AT(op->index + 5);
      field->SetValue(self, value);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwo): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 2);
      QEL_TOP_IS_FREE();
      ApplyTwo(op->op, *sp, vars[op->a], vars[op->b]);
      ++sp;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rParamConstTwo): {
      if (op->a >= ctx.paramCount) ParamRangeError();
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 2);
      QEL_TOP_IS_FREE();
      ApplyTwo(op->op, *sp, ctx.params[op->a], *op->k);
      ++sp;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwo):
      QEL_NEED(1);
      QEL_AT(op->index + 1);
      if (op->op != TOperator::Add || !AppendInPlace(sp[-1], *op->k))
        ApplyTwo(op->op, sp[-1], sp[-1], *op->k);
      QEL_NEXT_RECORD();
    QEL_CASE(rTwoSetVar): {
      QEL_NEED(2);
      Variant& target = vars[op->b];
      if (op->op != TOperator::Add || !AppendInPlace(sp[-2], sp[-1], &target))
        ApplyTwo(op->op, sp[-2], sp[-2], sp[-1]);
      Drop(*--sp);
      MoveInto(target, *--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwoSetVar): {
      QEL_NEED(1);
      QEL_AT(op->index + 1);
      Variant& target = vars[op->b];
      if (op->op != TOperator::Add || !AppendInPlace(sp[-1], *op->k, &target))
        ApplyTwo(op->op, sp[-1], sp[-1], *op->k);
      MoveInto(target, *--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rStepVar):
      QEL_AT(op->index + 1);
      Step(op->op, vars[op->a]);
      QEL_NEXT_RECORD();
    QEL_CASE(rStepVarGoto):
      QEL_AT(op->index + 1);
      Step(op->op, vars[op->a]);
      QEL_AT(op->index + 3);
      if (op->target < 0) UnresolvedJump();
      QEL_JUMP(op->target);
    QEL_CASE(rStepVarLoop): {
      // What the test's record does, without going there first.
      const RunOp* test = ops + op->target;
      bool holds;
      if (test->a == op->a && sp + 1 < limit && test->target >= 0 &&
          StepIntegerLoop(op->op, vars[op->a], test->op, *test->k, holds)) {
        // Two ways on, each with its own jump: the loop's next step starts
        // as soon as the test is predicted, not when it is known.
        if (holds) {
          QEL_JUMP(op->target + 1);
        }
        QEL_JUMP(test->target);
      }
      QEL_AT(op->index + 1);
      Step(op->op, vars[op->a]);
      QEL_AT(test->index);
      if (sp + 1 >= limit) StackOverflow();
      QEL_AT(test->index + 2);
      if (Compare(test->op, vars[test->a], *test->k)) {
        QEL_JUMP(op->target + 1);
      } else {
        QEL_AT(test->index + 3);
        if (test->target < 0) UnresolvedJump();
        QEL_JUMP(test->target);
      }
    }
    QEL_CASE(rAccumulate): {
      QEL_NEED(1);
      AccumulateAs(*op, vars[op->a], sp[-1]);
      Drop(*--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarSetVar):
      if (sp == limit) StackOverflow();
      CopyInto(vars[op->b], vars[op->a]);
      QEL_NEXT_RECORD();
    QEL_CASE(rParamSetVar):
    QEL_CASE(rParamSetVarEnd):
      if (op->a >= ctx.paramCount) ParamRangeError();
      if (sp == limit) StackOverflow();
      // An integer, the common case, without going through the cases of
      // every type.
      if (const Variant& value = ctx.params[op->a]; value.VarType() == varInteger)
        Put(vars[op->b], value.RawInteger());
      else
        CopyInto(vars[op->b], value);
      if (op->code == rParamSetVarEnd) goto on_rEnd;
      QEL_NEXT_RECORD();
    QEL_CASE(rVarTwoIf): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 1);
      QEL_NEED(1);
      bool holds = Compare(op->op, sp[-1], vars[op->a]);
      Drop(*--sp);
      if (holds) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        QEL_AT(op->index + 2);
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    QEL_CASE(rSelfVarGetArray): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 1);
      if (sp + 1 == limit) StackOverflow();
      QEL_AT(op->index + 2);
      auto* item = static_cast<TConstArrayItem*>(op->item);
      if (item->DimCount() != 1) {
        // The item has changed its shape since: the instructions' own way.
        *sp++ = VariantOf(ctx.instance);
        *sp++ = vars[op->a];
        goto get_array;
      }
      TObject* self = InstanceObject(ctx.instance);
      Drop(*sp);
      item->GetValue(*sp, self, std::span<const Variant>(vars + op->a, 1));
      ++sp;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarConstTwoAcc): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 2);
      if (AccumulateInteger32(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateFloatConstant(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateInteger(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateFloat(op->op, vars[op->a], *op->k, op->op2, vars[op->target])) {
        QEL_NEXT_RECORD();
      }
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      QEL_AT(op->accIndex);
      AccumulateAs(*op, vars[op->target], *sp);
      Drop(*sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoAcc): {
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 2);
      if (AccumulateInteger(op->op, vars[op->a], vars[op->b], op->op2, vars[op->target]) ||
          AccumulateFloat(op->op, vars[op->a], vars[op->b], op->op2, vars[op->target])) {
        QEL_NEXT_RECORD();
      }
      ApplyTwo(op->op, *sp, vars[op->a], vars[op->b]);
      QEL_AT(op->accIndex);
      AccumulateAs(*op, vars[op->target], *sp);
      Drop(*sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwoAcc): {
      QEL_NEED(1);
      QEL_AT(op->index + 1);
      if (AccumulateInteger(op->op, sp[-1], *op->k, op->op2, vars[op->b])) {
        Drop(*--sp);
        QEL_NEXT_RECORD();
      }
      if (op->op != TOperator::Add || !AppendInPlace(sp[-1], *op->k))
        ApplyTwo(op->op, sp[-1], sp[-1], *op->k);
      QEL_AT(op->accIndex);
      AccumulateAs(*op, vars[op->b], sp[-1]);
      Drop(*--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarConstTwoAcc): {
      if (sp == limit) StackOverflow();
      const Variant& a = vars[op->a];
      const Variant& b = vars[op->b];
      Variant& x = vars[op->target];
      // Integers all through: the three steps in registers, as
      // AccumulateInteger makes the last two.
      std::int64_t va, vb, vx, e, f, r;
      bool wa, wb, wx, we, wf, wr;
      if (IntegerOf(a, va, wa) && IntegerOf(b, vb, wb) && IntegerOf(x, vx, wx) &&
          op->k->VarType() == varInteger &&
          (op->op2 == TOperator::Add || op->op2 == TOperator::Subtract ||
           op->op2 == TOperator::Multiply) &&
          IntegerArithmetic(op->op, va, vb, wa || wb, e, we) &&
          IntegerArithmetic(op->op3, e, op->k->RawInteger(), we, f, wf) &&
          IntegerArithmetic(op->op2, vx, f, wx || wf, r, wr)) {
        // x holds an integer: nothing to release.
        if (wr) new (&x) Variant(r);
        else new (&x) Variant(static_cast<std::int32_t>(r));
        QEL_NEXT_RECORD();
      }
      // The two groups' own ways, one after the other.
      QEL_AT(op->index + 2);
      ApplyTwo(op->op, *sp, a, b);
      ++sp;
      QEL_AT(op->index + 4);
      if (op->op3 != TOperator::Add || !AppendInPlace(sp[-1], *op->k))
        ApplyTwo(op->op3, sp[-1], sp[-1], *op->k);
      QEL_AT(op->accIndex);
      AccumulateAs(*op, x, sp[-1]);
      Drop(*--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarVarTwoAcc): {
      if (sp == limit || sp + 1 == limit) StackOverflow();
      const Variant& a = vars[op->a];
      const Variant& b = vars[op->b];
      const Variant& c = vars[op->c];
      Variant& x = vars[op->target];
      // Integers all through, as rVarVarConstTwoAcc takes them.
      std::int64_t va, vb, vc, vx, e, f, r;
      bool wa, wb, wc, wx, we, wf, wr;
      if (IntegerOf(a, va, wa) && IntegerOf(b, vb, wb) && IntegerOf(c, vc, wc) &&
          IntegerOf(x, vx, wx) &&
          (op->op2 == TOperator::Add || op->op2 == TOperator::Subtract ||
           op->op2 == TOperator::Multiply) &&
          IntegerArithmetic(op->op, va, vb, wa || wb, e, we) &&
          IntegerArithmetic(op->op3, e, vc, we || wc, f, wf) &&
          IntegerArithmetic(op->op2, vx, f, wx || wf, r, wr)) {
        if (wr) new (&x) Variant(r);
        else new (&x) Variant(static_cast<std::int32_t>(r));
        QEL_NEXT_RECORD();
      }
      // The records' own ways, one after the other.
      QEL_AT(op->index + 2);
      ApplyTwo(op->op, *sp, a, b);
      ++sp;
      QEL_AT(op->index + 4);
      ApplyTwo(op->op3, sp[-1], sp[-1], c);
      QEL_AT(op->accIndex);
      AccumulateAs(*op, x, sp[-1]);
      Drop(*--sp);
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoIf):
      if (sp + 1 >= limit) StackOverflow();
      QEL_AT(op->index + 2);
      if (Compare(op->op, vars[op->a], vars[op->b])) {
        QEL_NEXT_RECORD();
      } else {
        QEL_AT(op->index + 3);
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    QEL_CASE(rStepVarVarLoop): {
      // The step, then the test's record's work, without going there first;
      // anything else is the step and the test's own record.
      const RunOp* test = ops + op->target;
      const Variant* limitValue = FoundOperand(test->b, vars, ctx);
      bool holds;
      if (test->a == op->a && limitValue && sp + 1 < limit && test->target >= 0 &&
          StepIntegerLoop(op->op, vars[op->a], test->op, *limitValue, holds)) {
        if (holds) {
          QEL_JUMP(op->target + 1);
        }
        QEL_JUMP(test->target);
      }
      goto on_rStepVarGoto;
    }
    QEL_CASE(rCountUpLoop): {
      Variant& x = vars[op->a];
      if (x.VarType() == varInteger && sp + 1 < limit) {
        const std::int32_t value = x.RawInteger();
        // Below the limit, the step cannot leave 32 bits.
        if (value < op->b) {
          new (&x) Variant(value + 1);  // an integer already: nothing to release
          QEL_JUMP(op->target + 1);
        }
        if (value != INT32_MAX) {
          new (&x) Variant(value + 1);
          QEL_JUMP(op->loopEnd);
        }
      }
      goto on_rStepVarLoop;
    }
    QEL_CASE(rCountUpVarLoop): {
      // As rCountUpLoop, the limit read from its variable.
      Variant& x = vars[op->a];
      const Variant& n = vars[op->b];
      if (x.VarType() == varInteger && n.VarType() == varInteger && sp + 1 < limit) {
        const std::int32_t value = x.RawInteger();
        if (value < n.RawInteger()) {
          new (&x) Variant(value + 1);  // an integer already: nothing to release
          QEL_JUMP(op->target + 1);
        }
        if (value != INT32_MAX) {
          new (&x) Variant(value + 1);
          QEL_JUMP(op->loopEnd);
        }
      }
      goto on_rStepVarVarLoop;
    }
    QEL_CASE(rCountDownVarLoop): {
      Variant& x = vars[op->a];
      const Variant& n = vars[op->b];
      if (x.VarType() == varInteger && n.VarType() == varInteger && sp + 1 < limit) {
        const std::int32_t value = x.RawInteger();
        if (value > n.RawInteger()) {
          new (&x) Variant(value - 1);
          QEL_JUMP(op->target + 1);
        }
        if (value != INT32_MIN) {
          new (&x) Variant(value - 1);
          QEL_JUMP(op->loopEnd);
        }
      }
      goto on_rStepVarVarLoop;
    }
    QEL_CASE(rAddIntVarAcc): {
      // As AccumulateInteger makes it for 32-bit integers, the quotient or
      // remainder in 32 bits, where it always fits; a divisor of 0 or -1
      // goes the general way.
      Variant& x = vars[op->target];
      const Variant& a = vars[op->a];
      const Variant& b = vars[op->b];
      if (sp != limit && a.VarType() == varInteger && b.VarType() == varInteger &&
          x.VarType() == varInteger) {
        const std::int32_t divisor = b.RawInteger();
        if (divisor != 0 && divisor != -1) {
          const std::int32_t e = op->op == TOperator::IntDivide ? a.RawInteger() / divisor
                                                                : a.RawInteger() % divisor;
          const std::int64_t r = std::int64_t{x.RawInteger()} + e;
          if (r == static_cast<std::int32_t>(r))
            new (&x) Variant(static_cast<std::int32_t>(r));  // nothing to release
          else
            new (&x) Variant(r);
          QEL_NEXT_RECORD();
        }
      }
      goto on_rVarVarTwoAcc;
    }
    QEL_CASE(rCountDownLoop): {
      Variant& x = vars[op->a];
      if (x.VarType() == varInteger && sp + 1 < limit) {
        const std::int32_t value = x.RawInteger();
        if (value > op->b) {
          new (&x) Variant(value - 1);
          QEL_JUMP(op->target + 1);
        }
        if (value != INT32_MIN) {
          new (&x) Variant(value - 1);
          QEL_JUMP(op->loopEnd);
        }
      }
      goto on_rStepVarLoop;
    }
    QEL_CASE(rAddIntConstAcc): {
      // As AccumulateInteger32 makes it; k is no divisor that needs the
      // general routine (0, or -1 whose quotient may not fit).
      Variant& x = vars[op->target];
      const Variant& a = vars[op->a];
      if (sp != limit && a.VarType() == varInteger && x.VarType() == varInteger) {
        const std::int32_t value = a.RawInteger();
        const std::int32_t k = op->k->RawInteger();
        std::int64_t e;
        switch (op->op) {
          case TOperator::Add: e = std::int64_t{value} + k; break;
          case TOperator::Subtract: e = std::int64_t{value} - k; break;
          case TOperator::Multiply: e = std::int64_t{value} * k; break;
          case TOperator::IntDivide: e = value / k; break;
          default: e = value % k; break;
        }
        // A term past 32 bits makes the sum a 64-bit integer, as a sum past
        // 32 bits does.
        const std::int64_t r = x.RawInteger() + e;
        if (e == static_cast<std::int32_t>(e) && r == static_cast<std::int32_t>(r))
          new (&x) Variant(static_cast<std::int32_t>(r));  // nothing to release
        else
          new (&x) Variant(r);
        QEL_NEXT_RECORD();
      }
      goto on_rVarConstTwoAcc;
    }
    QEL_CASE(rAddFloatConstAcc): {
      // As AccumulateFloatConstant makes it; k is no zero divisor. A finite
      // sum means a finite term.
      Variant& x = vars[op->target];
      const Variant& a = vars[op->a];
      const TVarType ta = a.VarType();
      if (sp != limit && x.VarType() == varDouble && (ta == varInteger || ta == varDouble)) {
        const double value = ta == varInteger ? a.RawInteger() : a.RawDouble();
        const double k = op->k->RawDouble();
        double e;
        switch (op->op) {
          case TOperator::Add: e = value + k; break;
          case TOperator::Subtract: e = value - k; break;
          case TOperator::Multiply: e = value * k; break;
          default: e = value / k; break;
        }
        const double r = x.RawDouble() + e;
        if (__builtin_isfinite(r)) {
          new (&x) Variant(r);  // a float already: nothing to release
          QEL_NEXT_RECORD();
        }
      }
      goto on_rVarConstTwoAcc;
    }
    QEL_CASE(rAddFloatVarAcc): {
      // As AccumulateFloat makes it for a float x and operands that are
      // 32-bit integers or floats, one a float at least; a zero divisor and
      // a sum that is not finite go the general way (a finite sum means a
      // finite term).
      Variant& x = vars[op->target];
      const Variant& a = vars[op->a];
      const Variant& b = vars[op->b];
      const TVarType ta = a.VarType();
      const TVarType tb = b.VarType();
      if (x.VarType() == varDouble && sp != limit &&
          (ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger) &&
          (ta == varDouble || tb == varDouble)) {
        const double left = ta == varInteger ? a.RawInteger() : a.RawDouble();
        const double right = tb == varInteger ? b.RawInteger() : b.RawDouble();
        double e;
        switch (op->op) {
          case TOperator::Add: e = left + right; break;
          case TOperator::Subtract: e = left - right; break;
          case TOperator::Multiply: e = left * right; break;
          default:
            if (right == 0) goto on_rVarVarTwoAcc;
            e = left / right;
            break;
        }
        const double r = x.RawDouble() + e;
        if (__builtin_isfinite(r)) {
          new (&x) Variant(r);  // a float already: nothing to release
          QEL_NEXT_RECORD();
        }
      }
      goto on_rVarVarTwoAcc;
    }
    QEL_CASE(rIntConstSetVar):
      if (sp + 1 < limit && AddIntegerConstant(op->op, vars[op->a], *op->k, vars[op->b]))
        QEL_NEXT_RECORD();
      goto on_rVarConstTwoSetVar;
    QEL_CASE(rIntConstSetVarGoto):
      if (sp + 1 < limit && AddIntegerConstant(op->op, vars[op->a], *op->k, vars[op->b])) {
        QEL_JUMP(op[1].target);
      }
      goto on_rVarConstTwoSetVar;
    QEL_CASE(rParamIntConst):
      if (op->a < ctx.paramCount && sp != limit &&
          AddIntegerConstant(op->op, ctx.params[op->a], *op->k, *sp)) {
        ++sp;
        QEL_NEXT_RECORD();
      }
      goto on_rParamConstTwo;
    QEL_CASE(rSelfIntArgCall):
      if (!CallWithIntArgument(op, ctx, sp, limit, at, atOp)) goto on_rSelf;
      ++sp;
      op += 3;
      QEL_DISPATCH();
    QEL_CASE(rTwoIntArgCalls):
      // The first call, then the second straight after it, then the sum or
      // the difference of their results: the second call's own record
      // runs it where it cannot be made here.
      if (!CallWithIntArgument(op, ctx, sp, limit, at, atOp)) goto on_rSelf;
      ++sp;
      op += 3;
      if (!CallWithIntArgument(op, ctx, sp, limit, at, atOp)) QEL_DISPATCH();
      ++sp;
      op += 3;
      QEL_AT(op->index);
      goto on_rIntTwoSetVar;
    QEL_CASE(rIntTwoSetVar):
    QEL_CASE(rIntTwoSetVarEnd):
      // As IntegerPair makes it: in 64 bits, where it always fits, then a
      // 32-bit integer when it fits there.
      if (sp - base >= 2 && sp[-2].VarType() == varInteger && sp[-1].VarType() == varInteger) {
        const std::int64_t a = sp[-2].RawInteger();
        const std::int64_t b = sp[-1].RawInteger();
        const std::int64_t r = op->op == TOperator::Add ? a + b : a - b;
        // Integers: nothing to release.
        new (&sp[-2]) Variant();
        new (&sp[-1]) Variant();
        sp -= 2;
        if (r == static_cast<std::int32_t>(r)) Put(vars[op->b], static_cast<std::int32_t>(r));
        else Put(vars[op->b], r);
        if (op->code == rIntTwoSetVarEnd) goto on_rEnd;
        QEL_NEXT_RECORD();
      }
      if (sp - base >= 2 && AddWideIntegers(op->op, sp[-2], sp[-1], vars[op->b])) {
        // Integers: nothing to release.
        new (&sp[-2]) Variant();
        new (&sp[-1]) Variant();
        sp -= 2;
        if (op->code == rIntTwoSetVarEnd) goto on_rEnd;
        QEL_NEXT_RECORD();
      }
      goto on_rTwoSetVar;
    QEL_CASE(rSelfVarGetNative): {
      auto* item = static_cast<TConstArrayItem*>(op->item);
      if (sp + 1 < limit && ServesNatively(item)) {
        QEL_AT(op->index + 2);
        TObject* self = InstanceObject(ctx.instance);
        Drop(*sp);
        GetByNativeGetter(item->GetValueProc, *sp, self, vars[op->a]);
        ++sp;
        QEL_NEXT_RECORD();
      }
      goto on_rSelfVarGetArray;
    }
    QEL_CASE(rGetNativeIntoVar): {
      // v := o.p[k]: the value read goes above the stack, where the records'
      // own way would leave it, and from there into v.
      auto* item = static_cast<TConstArrayItem*>(op->item);
      if (sp + 1 < limit && ServesNatively(item)) {
        QEL_AT(op->index + 2);
        TObject* object = ObjectOf(vars[op->a]);
        Drop(*sp);
        GetByNativeGetter(item->GetValueProc, *sp, object, op->k ? *op->k : vars[op->c]);
        MoveInto(vars[op->b], *sp);
        op += 4;
        QEL_DISPATCH();
      }
      goto on_rGetVar;
    }
    QEL_CASE(rReadNativeIntoVar):
      QEL_AT(op->index + 2);
      if (ReadNativeIntoVar(*op, vars)) {
        op += 4;
        QEL_DISPATCH();
      }
      goto on_rGetNativeIntoVar;
    QEL_CASE(rNativeConstVarCall):
      // o.f(k, v), the variable lent as CallWithVarArguments lends it; a
      // call that may not lend it takes the records' own way.
      if (CanCallNativeConstVar(*op, ctx, sp, limit)) {
        QEL_AT(op->index + 3);
        if (const int quick = CallValueVarQuickly(*op, vars); quick >= 0) {
          Drop(*sp);
          new (sp) Variant(quick != 0);
        } else {
          CallNativeConstVar(*op, sp, vars);
        }
        ++sp;
        op += 4;
        QEL_DISPATCH();
      }
      goto on_rGetVar;
    QEL_CASE(rNativeConstVarCallIf):
      // The same call, then the If on its result: a Boolean decides at once,
      // any other result goes to the If's own record.
      if (CanCallNativeConstVar(*op, ctx, sp, limit)) {
        QEL_AT(op->index + 3);
        if (const int quick = CallValueVarQuickly(*op, vars); quick >= 0) {
          op += 4;
          if (quick) QEL_NEXT_RECORD();
          QEL_JUMP(op->target);
        }
        CallNativeConstVar(*op, sp, vars);
        op += 4;
        if (sp->VarType() != varBoolean) {
          ++sp;
          QEL_DISPATCH();
        }
        const bool holds = sp->RawBoolean();
        new (sp) Variant();  // a Boolean: nothing to release
        if (holds) QEL_NEXT_RECORD();
        QEL_JUMP(op->target);
      }
      goto on_rGetVar;
    QEL_CASE(rGetNativeVarTwoIf): {
      // p[a] cmp b: the value read goes above the stack for the comparison.
      auto* item = static_cast<TConstArrayItem*>(op->item);
      const RunOp* test = op + 1;
      if (sp + 1 < limit && ServesNatively(item)) {
        QEL_AT(op->index + 2);
        TObject* self = InstanceObject(ctx.instance);
        Drop(*sp);
        GetByNativeGetter(item->GetValueProc, *sp, self, vars[op->a]);
        QEL_AT(test->index + 1);
        const bool holds = Compare(test->op, *sp, vars[test->a]);
        Drop(*sp);
        if (holds) {
          op += 2;
          QEL_DISPATCH();
        }
        QEL_JUMP(test->target);
      }
      goto on_rSelfVarGetNative;
    }
    QEL_CASE(rVarGetNativeTwoIf): {
      // b cmp p[a]: b's copy and the value read go above the stack.
      const RunOp* read = op + 1;
      const RunOp* test = op + 2;
      auto* item = static_cast<TConstArrayItem*>(read->item);
      if (sp + 2 < limit && ServesNatively(item)) {
        CopyInto(sp[0], vars[op->a]);
        QEL_AT(read->index + 2);
        TObject* self = InstanceObject(ctx.instance);
        Drop(sp[1]);
        GetByNativeGetter(item->GetValueProc, sp[1], self, vars[read->a]);
        QEL_AT(test->index);
        const bool holds = Compare(test->op, sp[0], sp[1]);
        Drop(sp[0]);
        Drop(sp[1]);
        if (holds) {
          op += 3;
          QEL_DISPATCH();
        }
        QEL_JUMP(test->target);
      }
      goto on_rGetVar;
    }
    QEL_CASE(rSetArrayNative): {
      auto* item = static_cast<TArrayItem*>(op->item);
      if (sp - base >= 3 && item->DimCount() == 1 && !item->OnSetValue && item->SetValueProc) {
        Variant* index = sp - 2;
        SetByNativeSetter(item->SetValueProc, ObjectOf(index[-1]), index);
        for (Variant* slot = index - 1; slot != sp; ++slot) Drop(*slot);
        sp = index - 1;
        QEL_NEXT_RECORD();
      }
      goto on_rSetArray;
    }
    QEL_CASE(rGetExtNative): {
      auto* item = static_cast<TConstItem*>(op->item);
      if (sp != base && sp != limit && !item->OnGetValue && item->GetValueProc) {
        // The value read takes the object's slot, and the getter's one
        // empty argument is the free slot above the stack.
        TObject* object = ObjectOf(sp[-1]);
        Drop(sp[-1]);
        item->GetValueProc(sp[-1], object, std::span<Variant>(sp, 1));
        Drop(*sp);
        QEL_NEXT_RECORD();
      }
      goto on_rGetExt;
    }
    QEL_CASE(rSetExtNative): {
      auto* item = static_cast<TValueItem*>(op->item);
      if (sp - base >= 2 && !item->OnSetValue && item->SetValueProc) {
        // The setter's copy of the value is its slot on the stack, and the
        // object's slot takes the result it leaves, which is dropped.
        TObject* object = ObjectOf(sp[-2]);
        Drop(sp[-2]);
        item->SetValueProc(sp[-2], object, std::span<Variant>(sp - 1, 1));
        Drop(sp[-2]);
        Drop(sp[-1]);
        sp -= 2;
        QEL_NEXT_RECORD();
      }
      goto on_rSetExt;
    }
    QEL_CASE(rGetArrayNative): {
      auto* item = static_cast<TConstArrayItem*>(op->item);
      if (sp - base >= 2 && ServesNatively(item)) {
        // The getter's copy of the index is its slot on the stack, and the
        // value read takes the object's slot.
        Variant* index = sp - 1;
        TObject* object = ObjectOf(index[-1]);
        Drop(index[-1]);
        item->GetValueProc(index[-1], object, std::span<Variant>(index, 1));
        Drop(*index);
        sp = index;
        QEL_NEXT_RECORD();
      }
      goto get_array;
    }
    QEL_CASE(rParamIntConstIf): {
      // n cmp k for a 32-bit integer parameter, with nothing to look up:
      // no error can come of it. Every other case goes the group's own way.
      if (op->a >= ctx.paramCount || sp + 1 >= limit) goto on_rParamConstTwoIf;
      const Variant& value = ctx.params[op->a];
      if (value.VarType() != varInteger) goto on_rParamConstTwoIf;
      const std::int32_t x = value.RawInteger();
      const int relation = (x > op->b) - (x < op->b);
      if ((op->c >> (relation + 1)) & 1) QEL_NEXT_RECORD();
      QEL_JUMP(op->target);
    }
    // ---- Fields of script objects, read and written where they lie; every
    // other case goes the instructions' own way.
    QEL_CASE(rGetField):
      if (sp != base && ReadField(static_cast<const TFieldItem*>(op->item), sp[-1], sp[-1]))
        QEL_NEXT_RECORD();
      goto on_rGetExt;
    QEL_CASE(rSetField):
      if (sp - base >= 2 &&
          WriteField(static_cast<const TFieldItem*>(op->item), sp[-2], sp[-1])) {
        sp -= 2;
        QEL_NEXT_RECORD();
      }
      goto on_rSetExt;
    QEL_CASE(rVarField):
      // GetVar a, then the rGetField of the field, which stays for every
      // other path.
      if (sp != limit &&
          ReadField(static_cast<const TFieldItem*>(op[1].item), vars[op->a], *sp)) {
        ++sp;
        op += 2;
        QEL_DISPATCH();
      }
      goto on_rGetVar;
    QEL_CASE(rParamField):
      // GetParam a, then the rGetField of the field, which stays for every
      // other path.
      if (op->a < ctx.paramCount && sp != limit &&
          ReadField(static_cast<const TFieldItem*>(op[1].item), ctx.params[op->a], *sp)) {
        ++sp;
        op += 2;
        QEL_DISPATCH();
      }
      goto on_rGetParam;
    QEL_CASE(rSelfField):
      // rSelf, then the rGetField of the field, which stays for every other
      // path.
      if (sp != limit &&
          ReadFieldOfObject(static_cast<const TFieldItem*>(op[1].item), ctx.instance, *sp)) {
        ++sp;
        op += 2;
        QEL_DISPATCH();
      }
      goto on_rSelf;
    QEL_CASE(rVarFieldField):
      // A rVarField, then the rGetField of the inner field.
      if (sp != limit &&
          ReadFieldOfField(static_cast<const TFieldItem*>(op[1].item),
                           static_cast<const TFieldItem*>(op[2].item), vars[op->a], *sp)) {
        ++sp;
        op += 3;
        QEL_DISPATCH();
      }
      goto on_rVarField;
    QEL_CASE(rEnd):
      ctx.stackCount = static_cast<int>(sp - base);
      return 0;
    QEL_CASE(rTwoIf): {
      QEL_NEED(2);
      bool holds = Compare(op->op, sp[-2], sp[-1]);
      Drop(*--sp);
      Drop(*--sp);
      QEL_BRANCH(holds);
    }
    QEL_CASE(rConstTwoIf): {
      QEL_NEED(1);
      QEL_AT(op->index + 1);
      const bool holds = Compare(op->op, sp[-1], *op->k);
      Drop(*--sp);
      QEL_BRANCH(holds);
    }
    QEL_CASE(rAddVarToVar): {
      // x := x + y, both 32-bit integers: the sum at once, as
      // AddIntegerPiece makes it.
      Variant& x = vars[op->a];
      const Variant& y = vars[op->c];
      if (x.VarType() == varInteger && y.VarType() == varInteger && sp + 1 < limit) {
        operand::PutNarrowed(x, std::int64_t{x.RawInteger()} + y.RawInteger());
        QEL_NEXT_RECORD();
      }
      goto on_rAppendVarChain;
    }
    QEL_CASE(rAppendVarChain):
      // One piece, where both are integers: the sum at once.
      if (op->target == 1 && sp + 1 < limit && AddIntegerPiece(vars[op->a], pieces[op->b], ctx))
        QEL_NEXT_RECORD();
      // Else on as the chain goes.
    QEL_CASE(rAppendParamChain): {
      if (op->code == rAppendParamChain && op->a >= ctx.paramCount) ParamRangeError();
      // p := p + q, both 32-bit integers (a var parameter summing, mostly).
      if (op->code == rAppendParamChain && op->target == 1 && sp + 1 < limit &&
          AddIntegerPiece(ctx.params[op->a], pieces[op->b], ctx))
        QEL_NEXT_RECORD();
      // The room the instructions would take: x, then the first piece.
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 1);
      if (sp + 1 == limit) StackOverflow();
      Variant& text = op->code != rAppendParamChain ? vars[op->a] : ctx.params[op->a];
      const AppendPiece* first = pieces + op->b;
      const AppendPiece* last = first + op->target;
      if (!AppendPieces(text, first, last, ctx)) {
        // The instructions one by one.
        Variant value = text;
        for (const AppendPiece* piece = first; piece != last; ++piece) {
          QEL_AT(piece->index - 1);
          const Variant* tail = PieceValue(*piece, ctx);
          if (!tail) ParamRangeError();
          QEL_AT(piece->index);
          ApplyTwo(TOperator::Add, value, value, *tail);
        }
        text = std::move(value);
      }
      ++op;
    }
    QEL_DISPATCH();
    {
      // The two kinds differ in their left operand only; each finds it
      // without asking which kind it is.
      const Variant* left;
    QEL_CASE(rVarConstTwoIf):
      left = &vars[op->a];
      goto const_two_if;
    QEL_CASE(rParamConstTwoIf):
      if (op->a >= ctx.paramCount) ParamRangeError();
      left = &ctx.params[op->a];
    const_two_if:
      if (sp + 1 >= limit) StackOverflow();
      QEL_AT(op->index + 2);
      if (Compare(op->op, *left, *op->k)) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        QEL_AT(op->index + 3);
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    // ---- Tests that read a parameter where it lies, or an operand tested
    // itself; their code comes last, where it moves no other record's.
    QEL_CASE(rOperandsTwoIf): {
      // A read fails as its own record would, the left one first.
      const Variant& left = OperandOf(op->a, vars, ctx);
      const Variant* right = FoundOperand(op->b, vars, ctx);
      if (!right || sp + 1 >= limit) [[unlikely]] {
        if (sp == limit) StackOverflow();
        QEL_AT(op->index + 1);
        if (!right) ParamRangeError();
        StackOverflow();
      }
      QEL_AT(op->index + 2);
      const bool holds = Compare(op->op, left, *right);
      QEL_AT(op->index + 3);
      QEL_BRANCH(holds);
    }
    QEL_CASE(rOperandTwoIf): {
      const Variant& right = OperandOf(op->a, vars, ctx);
      if (sp == limit) StackOverflow();
      QEL_AT(op->index + 1);
      QEL_NEED(1);
      const bool holds = Compare(op->op, sp[-1], right);
      Drop(*--sp);
      QEL_AT(op->index + 2);
      QEL_BRANCH(holds);
    }
    QEL_CASE(rOperandIf): {
      const Variant& value = OperandOf(op->a, vars, ctx);
      if (sp == limit) StackOverflow();
      if (value.VarType() == varBoolean) QEL_BRANCH(value.RawBoolean());
      QEL_AT(op->index + 1);
      QEL_BRANCH(value.AsBoolean());
    }
  } catch (Exception& e) {
    for (Variant* slot = base; slot != limit; ++slot) slot->Clear();
    ctx.stackCount = 0;
    if (atOp != op) at = op ? op->index : 0;
    TComponent* entry = writer_->Owner();
    e.SetMessage(e.Message() + "\n" + (entry ? entry->Name() : std::string()) + "." +
                 std::to_string(at) + ":" + Items(at).ClassName());
    throw;
  } catch (...) {
    for (Variant* slot = base; slot != limit; ++slot) slot->Clear();
    ctx.stackCount = 0;
    throw;
  }
}

#undef QEL_CASE
#undef QEL_AT
#undef QEL_PUSH
#undef QEL_TOP_IS_FREE
#undef QEL_NEED
#undef QEL_BRANCH
#undef QEL_AFTER_CALL
#undef QEL_NEXT_RECORD
#undef QEL_DISPATCH
#undef QEL_JUMP

}  // namespace qel
