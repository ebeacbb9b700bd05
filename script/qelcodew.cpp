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
#include "script/qelcodew_inline.h"
#include "script/qelcodew_varcall.h"

namespace qel {

namespace {

using operand::AccumulateFloat;
using operand::AccumulateInteger;
using operand::ApplyTwo;
using operand::Compare;
using operand::FloatArithmetic;
using operand::FloatOf;
using operand::Holds;
using operand::IntegerArithmetic;
using operand::IntegerOf;
using operand::IsComparison;
using operand::IsNumber;
using operand::kEqual;
using operand::kGreater;
using operand::kLess;

}  // namespace

// ---- The threaded form ---------------------------------------------------------------------

namespace {

// What the interpreter runs: one record per instruction or per fused group,
// operands resolved (slots, constants, jump targets as record indices).
enum RunCode : std::uint8_t {
  rValue, rOne, rTwo, rArray, rGetVar, rGetVarItem, rGetParam, rGetParamItem, rGetExt,
  rSetVar, rSetVarItem, rSetParam, rSetParamItem, rSetExt, rConstEntry, rVarEntry, rGetArray,
  rSetArray, rGoto, rIf, rPop, rSelf,
  rEnd,  // after the last record: the run is over
  // Fused groups (the first instruction's index is the record's index):
  rVarConstTwo,      // GetVar a; Value k; Two op
  rVarConstTwoSetVar,  // GetVar a; Value k; Two op; SetVar b
  rSelfFieldUpdate,  // Self; Self; GetExt f; Value k; Two op; SetExt f (f a script field)
  rVarVarTwo,        // GetVar a; GetVar b; Two op
  rVarVarTwoSetVar,  // GetVar a; GetVar b; Two op; SetVar c (in op.target)
  rParamConstTwo,    // GetParam a; Value k; Two op
  rConstTwo,         // Value k; Two op
  rTwoSetVar,        // Two op; SetVar x
  rConstTwoSetVar,   // Value k; Two op; SetVar x
  rStepVar,          // GetVar x; One Inc/Dec; SetVar x
  rStepVarGoto,      // GetVar x; One Inc/Dec; SetVar x; Goto L (the step of a for loop)
  rTwoIf,            // Two cmp; If L
  rVarConstTwoIf,    // GetVar a; Value k; Two cmp; If L
  rParamConstTwoIf,  // GetParam a; Value k; Two cmp; If L
  // x := x + p1 + p2 ..., x a variable or a parameter, each p a text constant,
  // another variable or another parameter:
  rAppendVarChain,    // GetVar x; {Value k | GetVar y | GetParam y; Two Add}...; SetVar x
  rAppendParamChain,  // GetParam x; {Value k | GetVar y | GetParam y; Two Add}...; SetParam x
  // x := x op e, e an expression that cannot change x: the GetVar x that
  // opens it makes no record, e runs as its own records, and this one
  // applies the operator to x in place:
  rAccumulate,        // Two op; SetVar x
  // The step of a for loop whose test is a rVarConstTwoIf (a constant
  // limit): the step, then the test, without going through its record.
  rStepVarLoop,       // GetVar x; One Inc/Dec; SetVar x; Goto L, L the test
  rVarSetVar,         // GetVar a; SetVar b
  rParamSetVar,       // GetParam a; SetVar b
  rVarTwoIf,          // GetVar a; Two cmp; If L (the left operand on the stack)
  rSelfVarGetArray,   // Self; GetVar a; GetArray p (p with one index)
  // x := x op2 e where e is one group of its own (x's slot in op.target,
  // resp. op.b):
  rVarConstTwoAcc,    // e = GetVar a; Value k; Two op
  rVarVarTwoAcc,      // e = GetVar a; GetVar b; Two op
  rConstTwoAcc,       // e ends in Value k; Two op (the rest on the stack)
  rVarVarConstTwoAcc, // e = GetVar a; GetVar b; Two op; Value k; Two op3
  // Forms of the groups above whose constant and operators are known when
  // the code is threaded; each takes its common case in a few instructions
  // and leaves every other case to the group it comes from:
  rCountUpLoop,       // rStepVarLoop: x := x + 1, then x <= k, k a 32-bit integer
  rCountDownLoop,     // rStepVarLoop: x := x - 1, then x >= k, k a 32-bit integer
  rAddIntConstAcc,    // rVarConstTwoAcc: x := x + (a op k), k a 32-bit integer
  rAddFloatConstAcc,  // rVarConstTwoAcc: x := x + (a op k), k a float
  rIntConstSetVar,    // rVarConstTwoSetVar: x := a + k or a - k, k a 32-bit integer
  // Indexed items that read and write as this unit's own do (no class of
  // the host's own changes how), served straight by their native handlers
  // where they have them:
  rSelfVarGetNative,  // rSelfVarGetArray
  rSetArrayNative,    // rSetArray
  // Groups that a record of the kinds above begins, run at once on their
  // common path: the records after the first stay where they are, for the
  // jumps that land on them and for every other path.
  rIntConstSetVarGoto,   // rIntConstSetVar, then rGoto
  rGetNativeVarTwoIf,    // rSelfVarGetNative, then rVarTwoIf: p[a] cmp b
  rVarGetNativeTwoIf,    // rGetVar b, rSelfVarGetNative, then rTwoIf: b cmp p[a]
  rParamIntConst,        // rParamConstTwo: p + k or p - k, k a 32-bit integer
  rIntTwoSetVar,         // rTwoSetVar: x := a + b or a - b, a and b 32-bit integers
  // The groups of a loop whose limit and operands are variables, as the
  // constant ones above:
  rVarVarTwoIf,       // GetVar a; GetVar b; Two cmp; If L
  rStepVarVarLoop,    // rStepVarGoto whose test is a rVarVarTwoIf
  rVarVarVarTwoAcc,   // x := x op2 e, e = GetVar a; GetVar b; Two op; GetVar c; Two op3
  // A call of a routine of one parameter with p + k or p - k as its
  // argument (recursion mostly), for a nil instance:
  rSelfIntArgCall,    // rSelf, then rParamIntConst, then rConstEntry
  rAddFloatVarAcc,    // rVarVarTwoAcc: x := x + (a op b), x a float
  // The last record of a routine, its end run at once:
  rParamSetVarEnd,    // rParamSetVar, then rEnd
  rIntTwoSetVarEnd,   // rIntTwoSetVar, then rEnd
  // The loops whose limit is a variable, as rCountUpLoop and rCountDownLoop
  // (the limit's slot in op.b, another than the counter's):
  rCountUpVarLoop,    // rStepVarVarLoop: x := x + 1, then x <= n
  rCountDownVarLoop,  // rStepVarVarLoop: x := x - 1, then x >= n
  rAddIntVarAcc,      // rVarVarTwoAcc: x := x + (a div b) or x + (a mod b)
  // An indexed item of an object in a variable read into a variable, the
  // one index a constant or a variable (as in v := L.Values['KEY']):
  rGetNativeIntoVar,  // rGetVar o, then rValue k or rGetVar k, rGetArray p, rSetVar v
  kRunCodes  // how many there are
};

struct RunOp {
  RunCode code = rPop;
  TOperator op = TOperator::Add;
  TOperator op2 = TOperator::Add;  // the accumulating groups: x's operator
  TOperator op3 = TOperator::Add;  // rVarVarConstTwoAcc: the constant's operator
  std::int32_t index = 0;   // of the (first) instruction in the list
  std::int32_t a = 0;       // slot, size
  std::int32_t b = 0;       // second slot, target slot
  std::int32_t target = 0;  // jumps: record index; -1 an unresolved label
  std::int32_t loopEnd = 0;  // the counting loops: the record after the loop
  std::int32_t c = 0;        // rVarVarVarTwoAcc: the third operand's slot
  const Variant* k = nullptr;
  TCompItem* item = nullptr;
  TEntryCls* signature = nullptr;  // calls: the entry's signature when threaded
};

// One operand of an append chain: a constant text, a variable or a parameter.
struct AppendPiece {
  const Variant* constant = nullptr;
  bool param = false;      // else a variable, when no constant
  std::int32_t slot = 0;
  std::int32_t index = 0;  // the Two instruction that appends it
};

}  // namespace

class TRunCode {
public:
  // Threaded from code that has not grown since (see Unthread), for a call
  // of this shape.
  bool Fits(const TRunContext& context) const noexcept {
    return varCount == context.varCount && varOwner == context.varOwner &&
           paramOwner == context.paramOwner;
  }

  // No call has this many variables: a form marked so fits none.
  static constexpr int kStale = INT_MIN;

  std::vector<RunOp> ops;
  std::vector<AppendPiece> pieces;  // of the append chains
  int varCount = kStale;
  TObject* varOwner = nullptr;
  TObject* paramOwner = nullptr;
};

namespace {

class TThreader {
public:
  TThreader(const TICode& code, const TRunContext& context) : code_(code), context_(context) {}

  void Build(TRunCode& run) {
    const int n = code_.Count();
    std::vector<bool> target(static_cast<std::size_t>(n) + 1, false);
    for (int i = 0; i < code_.Labels().Count(); ++i) {
      int place = code_.Labels().Items(i)->Place();
      if (place >= 0 && place <= n) target[static_cast<std::size_t>(place)] = true;
    }
    std::vector<int> recordOf(static_cast<std::size_t>(n) + 1, 0);
    run.ops.clear();
    run.pieces.clear();
    accumulateSlot_.assign(static_cast<std::size_t>(n), -1);
    accumulateStart_.assign(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n;) {
      recordOf[static_cast<std::size_t>(i)] = static_cast<int>(run.ops.size());
      int used = Fuse(i, target, run);
      for (int j = 1; j < used; ++j) recordOf[static_cast<std::size_t>(i + j)] = recordOf[i];
      i += used;
    }
    recordOf[static_cast<std::size_t>(n)] = static_cast<int>(run.ops.size());
    RunOp end;
    end.code = rEnd;
    run.ops.push_back(end);
    for (RunOp& op : run.ops) {
      if (!Jumps(op.code)) continue;
      int place = op.target;  // the jump's own place, set by Fuse
      op.target = place < 0 ? -1 : recordOf[static_cast<std::size_t>(place)];
    }
    for (RunOp& op : run.ops) {
      if (op.code == rStepVarGoto && op.target >= 0 &&
          run.ops[static_cast<std::size_t>(op.target)].code == rVarConstTwoIf)
        op.code = rStepVarLoop;
      if (op.code == rStepVarGoto && op.target >= 0 &&
          run.ops[static_cast<std::size_t>(op.target)].code == rVarVarTwoIf)
        op.code = rStepVarVarLoop;
      ChooseQuickForm(op, run.ops);
      // A jump to the end is the end.
      if (op.code == rGoto && op.target >= 0 &&
          run.ops[static_cast<std::size_t>(op.target)].code == rEnd)
        op.code = rEnd;
    }
    // Records that go on to the end: the jumps that land on the end's
    // record still find it.
    for (std::size_t i = 0; i + 1 < run.ops.size(); ++i) {
      RunOp& op = run.ops[i];
      if (run.ops[i + 1].code != rEnd) continue;
      if (op.code == rParamSetVar) op.code = rParamSetVarEnd;
      else if (op.code == rIntTwoSetVar) op.code = rIntTwoSetVarEnd;
    }
    run.varCount = context_.varCount;
    run.varOwner = context_.varOwner;
    run.paramOwner = context_.paramOwner;
  }

private:
  // A counting loop over a variable limit: its step and its test known, the
  // limit read after the step (so no form when the limit is the counter).
  static void ChooseVarLoop(RunOp& op, const std::vector<RunOp>& ops) {
    const RunOp& test = ops[static_cast<std::size_t>(op.target)];
    if (test.a != op.a || test.b == op.a || test.target < 0) return;
    if (op.op == TOperator::Inc && test.op == TOperator::LessEqual) op.code = rCountUpVarLoop;
    else if (op.op == TOperator::Dec && test.op == TOperator::GreaterEqual)
      op.code = rCountDownVarLoop;
    else return;
    op.b = test.b;
    op.loopEnd = test.target;
  }

  // The known form of a group, where its constant and operators make one.
  static void ChooseQuickForm(RunOp& op, const std::vector<RunOp>& ops) {
    switch (op.code) {
      case rStepVarLoop: {
        const RunOp& test = ops[static_cast<std::size_t>(op.target)];
        if (test.a != op.a || test.target < 0 || test.k->VarType() != varInteger) return;
        if (op.op == TOperator::Inc && test.op == TOperator::LessEqual) op.code = rCountUpLoop;
        else if (op.op == TOperator::Dec && test.op == TOperator::GreaterEqual)
          op.code = rCountDownLoop;
        else return;
        op.b = test.k->RawInteger();
        op.loopEnd = test.target;
        return;
      }
      case rVarConstTwoAcc:
        if (op.op2 != TOperator::Add) return;
        if (op.k->VarType() == varInteger) {
          const std::int32_t k = op.k->RawInteger();
          const bool divides = op.op == TOperator::IntDivide || op.op == TOperator::Modulus;
          if (op.op == TOperator::Add || op.op == TOperator::Subtract ||
              op.op == TOperator::Multiply || (divides && k != 0 && k != -1))
            op.code = rAddIntConstAcc;
        } else if (op.k->VarType() == varDouble) {
          if (op.op == TOperator::Add || op.op == TOperator::Subtract ||
              op.op == TOperator::Multiply ||
              (op.op == TOperator::Divide && op.k->RawDouble() != 0))
            op.code = rAddFloatConstAcc;
        }
        return;
      case rStepVarVarLoop:
        ChooseVarLoop(op, ops);
        return;
      case rVarVarTwoAcc:
        if (op.op2 == TOperator::Add &&
            (op.op == TOperator::IntDivide || op.op == TOperator::Modulus)) {
          op.code = rAddIntVarAcc;
          return;
        }
        if (op.op2 == TOperator::Add &&
            (op.op == TOperator::Add || op.op == TOperator::Subtract ||
             op.op == TOperator::Multiply || op.op == TOperator::Divide))
          op.code = rAddFloatVarAcc;
        return;
      case rVarConstTwoSetVar:
        if (op.k->VarType() != varInteger ||
            (op.op != TOperator::Add && op.op != TOperator::Subtract))
          return;
        op.code = Follows(op, ops, rGoto, 4) && (&op)[1].target >= 0 ? rIntConstSetVarGoto
                                                                      : rIntConstSetVar;
        return;
      case rParamConstTwo:
        if (op.k->VarType() == varInteger &&
            (op.op == TOperator::Add || op.op == TOperator::Subtract))
          op.code = rParamIntConst;
        return;
      case rTwoSetVar:
        if (op.op == TOperator::Add || op.op == TOperator::Subtract) op.code = rIntTwoSetVar;
        return;
      case rSelfVarGetArray:
        if (!IsOwnArrayItem(op.item)) return;
        op.code = Follows(op, ops, rVarTwoIf, 3) && (&op)[1].target >= 0 ? rGetNativeVarTwoIf
                                                                        : rSelfVarGetNative;
        return;
      case rGetVar:
        if (ReadsIndexedIntoVar(op, ops)) {
          const RunOp& index = (&op)[1];
          op.code = rGetNativeIntoVar;
          op.k = index.code == rValue ? index.k : nullptr;
          op.c = index.a;
          op.item = (&op)[2].item;
          op.b = (&op)[3].a;
          return;
        }
        if (Follows(op, ops, rSelfVarGetArray, 1) && IsOwnArrayItem((&op)[1].item) &&
            Follows((&op)[1], ops, rTwoIf, 3) && (&op)[2].target >= 0 &&
            IsComparison((&op)[2].op))
          op.code = rVarGetNativeTwoIf;
        return;
      case rSetArray:
        if (IsOwnArrayItem(op.item)) op.code = rSetArrayNative;
        return;
      case rSelf:
        if (CallsWithIntArgument(op, ops)) op.code = rSelfIntArgCall;
        return;
      default: return;
    }
  }

  // Whether a Self record opens Self; GetParam a; Value k; Two +/-; ConstEntry
  // of an entry that takes one argument. The records after it are not yet
  // given their quick forms when it is asked.
  static bool CallsWithIntArgument(const RunOp& op, const std::vector<RunOp>& ops) {
    if (!Follows(op, ops, rParamConstTwo, 1) && !Follows(op, ops, rParamIntConst, 1)) return false;
    const RunOp& arg = (&op)[1];
    if (arg.k->VarType() != varInteger ||
        (arg.op != TOperator::Add && arg.op != TOperator::Subtract))
      return false;
    if (!Follows(arg, ops, rConstEntry, 3)) return false;
    const RunOp& call = (&op)[2];
    return call.signature && call.signature->ParamCount() == 1;
  }

  // Whether a GetVar record opens GetVar o; Value k or GetVar i; GetArray p;
  // SetVar v, p an indexed item of one index that reads as this unit's own.
  // The records after it are not yet given their quick forms when it is asked.
  static bool ReadsIndexedIntoVar(const RunOp& op, const std::vector<RunOp>& ops) {
    if (!Follows(op, ops, rValue, 1) && !Follows(op, ops, rGetVar, 1)) return false;
    const RunOp& index = (&op)[1];
    if (!Follows(index, ops, rGetArray, 1)) return false;
    const RunOp& read = (&op)[2];
    return IsOwnArrayItem(read.item) &&
           static_cast<const TConstArrayItem*>(read.item)->DimCount() == 1 &&
           Follows(read, ops, rSetVar, 1);
  }

  // Whether the record after `op` is of that kind and the instruction after
  // op's `used` ones: the two make a group of adjacent instructions.
  static bool Follows(const RunOp& op, const std::vector<RunOp>& ops, RunCode code,
                      int used) noexcept {
    const RunOp* next = &op + 1;
    return next < ops.data() + ops.size() && next->code == code &&
           next->index == op.index + used;
  }

  // Whether an indexed item reads and writes as TConstArrayItem and
  // TArrayItem do, its class being one of theirs.
  static bool IsOwnArrayItem(const TCompItem* item) noexcept {
    const TClass cls = item->ClassType();
    return cls == TConstArrayItem::StaticClass() || cls == TArrayItem::StaticClass() ||
           cls == TArrayPropItem::StaticClass();
  }

  static bool Jumps(RunCode code) noexcept {
    return code == rGoto || code == rIf || code == rTwoIf || code == rVarConstTwoIf ||
           code == rParamConstTwoIf || code == rStepVarGoto || code == rVarTwoIf ||
           code == rVarVarTwoIf;
  }

  const TI& At(int i) const { return code_.Items(i); }

  // The variable's slot when the interpreter may read it straight from the
  // call's variables; -1 otherwise.
  int VarSlot(const TI& ti) const {
    auto* item = static_cast<TFrameItem*>(ti.Item);
    if (!context_.varOwner || item->Master() != context_.varOwner) return -1;
    int slot = item->Slot();
    return slot >= 0 && slot < context_.varCount ? slot : -1;
  }
  int ParamSlot(const TI& ti) const {
    auto* item = static_cast<TFrameItem*>(ti.Item);
    if (!context_.paramOwner || item->Master() != context_.paramOwner) return -1;
    return item->Slot();
  }

  bool Is(int i, TIKind kind, const std::vector<bool>& target) const {
    return i < code_.Count() && !target[static_cast<std::size_t>(i)] && At(i).Kind == kind;
  }

  // x := x + p1 + p2 ..., x the variable or parameter `base` reads, each p a
  // text constant, another variable or another parameter: how many
  // instructions the chain takes (its pieces appended to `pieces`), or 0.
  int AppendChain(int i, const std::vector<bool>& target, std::vector<AppendPiece>& pieces) const {
    const bool inParam = At(i).Kind == tiGetParam;
    const int slot = inParam ? ParamSlot(At(i)) : VarSlot(At(i));
    const std::size_t first = pieces.size();
    int j = i + 1;
    for (;; j += 2) {
      if (!Is(j + 1, tiTwo, target) || At(j + 1).Op != TOperator::Add) break;
      AppendPiece piece;
      piece.index = j + 1;
      if (Is(j, tiValue, target) && code_.ValueOf(At(j)).VarType() == varString) {
        piece.constant = &code_.ValueOf(At(j));
      } else if (Is(j, tiGetVar, target) && VarSlot(At(j)) >= 0) {
        piece.slot = VarSlot(At(j));
      } else if (Is(j, tiGetParam, target) && ParamSlot(At(j)) >= 0) {
        piece.param = true;
        piece.slot = ParamSlot(At(j));
      } else {
        break;
      }
      // x := x + x + ...: the operators decide.
      if (!piece.constant && piece.param == inParam && piece.slot == slot) break;
      pieces.push_back(piece);
    }
    const TIKind store = inParam ? tiSetParam : tiSetVar;
    if (pieces.size() > first && Is(j, store, target) &&
        (inParam ? ParamSlot(At(j)) : VarSlot(At(j))) == slot)
      return j - i + 1;
    pieces.resize(first);
    return 0;
  }

  // x := x op e, where GetVar x is at i: the index of the Two that closes
  // it (a SetVar x follows), or -1. e must be one expression of its own
  // (it pushes one value and never takes x from under it) made only of
  // reads and operators, so that nothing in it can change x, and no jump
  // may land inside it.
  int AccumulateEnd(int i, int slot, const std::vector<bool>& target) const {
    int depth = 0;
    for (int j = i + 1; j < code_.Count(); ++j) {
      if (target[static_cast<std::size_t>(j)]) return -1;
      const TI& ti = At(j);
      switch (ti.Kind) {
        case tiValue: case tiGetVar: case tiGetParam: ++depth; break;
        case tiOne: if (depth < 1) return -1; break;
        case tiTwo:
          if (depth == 1)
            return Is(j + 1, tiSetVar, target) && VarSlot(At(j + 1)) == slot ? j : -1;
          if (depth < 2) return -1;
          --depth;
          break;
        default: return -1;
      }
    }
    return -1;
  }

  int Fuse(int i, std::vector<bool>& target, TRunCode& run) {
    std::vector<RunOp>& out = run.ops;
    const TI& ti = At(i);
    RunOp op;
    op.index = i;
    op.item = ti.Item;
    op.op = ti.Op;
    auto emit = [&](RunCode code, int used) {
      op.code = code;
      out.push_back(op);
      return used;
    };
    switch (ti.Kind) {
      case tiGetVar: {
        int slot = VarSlot(ti);
        if (slot < 0) return emit(rGetVarItem, 1);
        op.a = slot;
        op.b = static_cast<std::int32_t>(run.pieces.size());
        if (int used = AppendChain(i, target, run.pieces)) {
          op.target = static_cast<std::int32_t>(run.pieces.size()) - op.b;
          return emit(rAppendVarChain, used);
        }
        if (Is(i + 1, tiValue, target) && Is(i + 2, tiTwo, target)) {
          op.k = &code_.ValueOf(At(i + 1));
          op.op = At(i + 2).Op;
          if (IsComparison(op.op) && Is(i + 3, tiIf, target)) {
            op.target = code_.JumpPlace(At(i + 3));
            return emit(rVarConstTwoIf, 4);
          }
          if (Is(i + 3, tiSetVar, target)) {
            int to = VarSlot(At(i + 3));
            if (to >= 0) {
              op.b = to;
              return emit(rVarConstTwoSetVar, 4);
            }
          }
          return emit(rVarConstTwo, 3);
        }
        if (Is(i + 1, tiGetVar, target) && Is(i + 2, tiTwo, target)) {
          int second = VarSlot(At(i + 1));
          if (second >= 0) {
            op.b = second;
            op.op = At(i + 2).Op;
            if (IsComparison(op.op) && Is(i + 3, tiIf, target)) {
              op.target = code_.JumpPlace(At(i + 3));
              return emit(rVarVarTwoIf, 4);
            }
            if (Is(i + 3, tiSetVar, target)) {
              int to = VarSlot(At(i + 3));
              if (to >= 0) {
                op.target = to;
                return emit(rVarVarTwoSetVar, 4);
              }
            }
            return emit(rVarVarTwo, 3);
          }
        }
        if (Is(i + 1, tiOne, target) && Is(i + 2, tiSetVar, target) &&
            (At(i + 1).Op == TOperator::Inc || At(i + 1).Op == TOperator::Dec) &&
            At(i + 2).Item == ti.Item) {
          op.op = At(i + 1).Op;
          if (Is(i + 3, tiGoto, target)) {
            op.target = code_.JumpPlace(At(i + 3));
            return emit(rStepVarGoto, 4);
          }
          return emit(rStepVar, 3);
        }
        if (Is(i + 1, tiSetVar, target)) {
          int to = VarSlot(At(i + 1));
          if (to >= 0) {
            op.b = to;
            return emit(rVarSetVar, 2);
          }
        }
        if (Is(i + 1, tiTwo, target) && IsComparison(At(i + 1).Op) && Is(i + 2, tiIf, target)) {
          op.op = At(i + 1).Op;
          op.target = code_.JumpPlace(At(i + 2));
          return emit(rVarTwoIf, 3);
        }
        if (int end = AccumulateEnd(i, slot, target); end > 0) {
          // No record here; the closing Two becomes rAccumulate, and no
          // fused group of e may take it in.
          accumulateSlot_[static_cast<std::size_t>(end)] = slot;
          accumulateStart_[static_cast<std::size_t>(end)] = i + 1;
          target[static_cast<std::size_t>(end)] = true;
          return 1;
        }
        return emit(rGetVar, 1);
      }
      case tiGetParam: {
        int slot = ParamSlot(ti);
        if (slot < 0) return emit(rGetParamItem, 1);
        op.a = slot;
        op.b = static_cast<std::int32_t>(run.pieces.size());
        if (int used = AppendChain(i, target, run.pieces)) {
          op.target = static_cast<std::int32_t>(run.pieces.size()) - op.b;
          return emit(rAppendParamChain, used);
        }
        if (Is(i + 1, tiValue, target) && Is(i + 2, tiTwo, target)) {
          op.k = &code_.ValueOf(At(i + 1));
          op.op = At(i + 2).Op;
          if (IsComparison(op.op) && Is(i + 3, tiIf, target)) {
            op.target = code_.JumpPlace(At(i + 3));
            return emit(rParamConstTwoIf, 4);
          }
          return emit(rParamConstTwo, 3);
        }
        if (Is(i + 1, tiSetVar, target)) {
          int to = VarSlot(At(i + 1));
          if (to >= 0) {
            op.b = to;
            return emit(rParamSetVar, 2);
          }
        }
        return emit(rGetParam, 1);
      }
      case tiValue:
        op.k = &code_.ValueOf(ti);
        if (Is(i + 1, tiTwo, target)) {
          op.op = At(i + 1).Op;
          if (Is(i + 2, tiSetVar, target)) {
            int slot = VarSlot(At(i + 2));
            if (slot >= 0) {
              op.b = slot;
              return emit(rConstTwoSetVar, 3);
            }
          }
          return emit(rConstTwo, 2);
        }
        return emit(rValue, 1);
      case tiTwo:
        if (int slot = accumulateSlot_[static_cast<std::size_t>(i)]; slot >= 0) {
          // e's last group, when it is all of e or ends it reading only
          // the stack's top, takes the accumulation in.
          RunOp& last = out.back();  // e made one record at least
          const bool wholeExpression = last.index == accumulateStart_[static_cast<std::size_t>(i)];
          if (wholeExpression && last.code == rVarConstTwo && last.index + 3 == i) {
            last.code = rVarConstTwoAcc;
            last.op2 = ti.Op;
            last.target = slot;
            return 2;
          }
          if (wholeExpression && last.code == rVarVarTwo && last.index + 3 == i) {
            last.code = rVarVarTwoAcc;
            last.op2 = ti.Op;
            last.target = slot;
            return 2;
          }
          if (last.code == rTwo && last.index + 1 == i && out.size() >= 3) {
            // e = (a op b) op3 c, all of e: one record instead of three.
            RunOp& middle = out[out.size() - 2];
            RunOp& first = out[out.size() - 3];
            if (middle.code == rGetVar && middle.index + 1 == last.index &&
                first.code == rVarVarTwo && first.index + 3 == middle.index &&
                first.index == accumulateStart_[static_cast<std::size_t>(i)]) {
              first.code = rVarVarVarTwoAcc;
              first.op2 = ti.Op;
              first.op3 = last.op;
              first.c = middle.a;
              first.target = slot;
              out.pop_back();
              out.pop_back();
              return 2;
            }
          }
          if (last.code == rConstTwo && last.index + 2 == i && out.size() >= 2) {
            // e = (a op b) op3 k, all of e: one record instead of two. No
            // jump lands inside e, so the record given up is no jump's.
            RunOp& first = out[out.size() - 2];
            if (first.code == rVarVarTwo && first.index + 3 == last.index &&
                first.index == accumulateStart_[static_cast<std::size_t>(i)]) {
              first.code = rVarVarConstTwoAcc;
              first.op2 = ti.Op;
              first.op3 = last.op;
              first.k = last.k;
              first.target = slot;
              out.pop_back();
              return 2;
            }
          }
          if (last.code == rConstTwo && last.index + 2 == i) {
            last.code = rConstTwoAcc;
            last.op2 = ti.Op;
            last.b = slot;
            return 2;
          }
          op.a = slot;
          return emit(rAccumulate, 2);
        }
        if (Is(i + 1, tiSetVar, target)) {
          int slot = VarSlot(At(i + 1));
          if (slot >= 0) {
            op.b = slot;
            return emit(rTwoSetVar, 2);
          }
        }
        if (IsComparison(ti.Op) && Is(i + 1, tiIf, target)) {
          op.target = code_.JumpPlace(At(i + 1));
          return emit(rTwoIf, 2);
        }
        return emit(rTwo, 1);
      case tiSetVar: {
        int slot = VarSlot(ti);
        if (slot < 0) return emit(rSetVarItem, 1);
        op.a = slot;
        return emit(rSetVar, 1);
      }
      case tiSetParam: {
        int slot = ParamSlot(ti);
        if (slot < 0) return emit(rSetParamItem, 1);
        op.a = slot;
        return emit(rSetParam, 1);
      }
      case tiOne: return emit(rOne, 1);
      case tiArray: op.a = ti.Arg; return emit(rArray, 1);
      case tiGetExt: return emit(rGetExt, 1);
      case tiSetExt: return emit(rSetExt, 1);
      case tiConstEntry:
        op.signature = static_cast<TEntryItem*>(ti.Item)->SignatureCls();
        return emit(rConstEntry, 1);
      case tiVarEntry: return emit(rVarEntry, 1);
      case tiGetArray: return emit(rGetArray, 1);
      case tiSetArray: return emit(rSetArray, 1);
      case tiGoto: op.target = code_.JumpPlace(ti); return emit(rGoto, 1);
      case tiIf: op.target = code_.JumpPlace(ti); return emit(rIf, 1);
      case tiPop: return emit(rPop, 1);
      case tiSelf:
        // Self.f := Self.f op k, on a field of a script object.
        if (Is(i + 1, tiSelf, target) && Is(i + 2, tiGetExt, target) &&
            Is(i + 3, tiValue, target) && Is(i + 4, tiTwo, target) &&
            Is(i + 5, tiSetExt, target) && At(i + 2).Item == At(i + 5).Item &&
            At(i + 2).Item->ClassType() == TFieldItem::StaticClass()) {
          op.item = At(i + 2).Item;
          op.k = &code_.ValueOf(At(i + 3));
          op.op = At(i + 4).Op;
          return emit(rSelfFieldUpdate, 6);
        }
        // Self.p[a], the one index a variable (an indexed property of the
        // scope read in a loop).
        if (Is(i + 1, tiGetVar, target) && Is(i + 2, tiGetArray, target) &&
            VarSlot(At(i + 1)) >= 0 &&
            static_cast<TConstArrayItem*>(At(i + 2).Item)->DimCount() == 1) {
          op.a = VarSlot(At(i + 1));
          op.item = At(i + 2).Item;
          return emit(rSelfVarGetArray, 3);
        }
        return emit(rSelf, 1);
    }
    return emit(rPop, 1);
  }

  const TICode& code_;
  const TRunContext& context_;
  std::vector<int> accumulateSlot_;  // at the Two of each x := x op e: x's slot
  std::vector<int> accumulateStart_;  // and where e begins
};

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
  const std::int32_t y = limit.RawInteger();
  holds = Holds(test, x < y ? kLess : (x > y ? kGreater : kEqual));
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

// x := a + k or a - k, k a 32-bit integer constant, where a is a 32-bit
// integer too, as IntegerPair makes it: in 64 bits, where it always fits,
// then a 32-bit integer when it fits there, else a 64-bit one. False, and
// nothing changed, where the general steps decide.
__attribute__((always_inline)) inline bool AddIntegerConstant(TOperator op, const Variant& a,
                                                              const Variant& k, Variant& x) {
  if (a.VarType() != varInteger) return false;
  const std::int64_t r = op == TOperator::Add ? std::int64_t{a.RawInteger()} + k.RawInteger()
                                              : std::int64_t{a.RawInteger()} - k.RawInteger();
  if (r == static_cast<std::int32_t>(r)) Put(x, static_cast<std::int32_t>(r));
  else Put(x, r);
  return true;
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

// The slot of a script field in an object, or nil when the general way must
// decide (and raise): what TFrameItem::GetValue reads, without the calls.
inline Variant* FieldSlot(TFieldItem* field, TObject* self) {
  if (!self) return nullptr;
  TObject* owner = field->Master();
  // A script object is a field frame, the frame of its own class: its own
  // field is answered without asking the class chain.
  if (self->ClassType() == TFieldFrame::StaticClass()) {
    auto* frame = static_cast<TFieldFrame*>(self);
    if (frame->Owner() == owner) {
      int slot = field->Slot();
      return slot >= 0 && slot < frame->Count() ? frame->Values() + slot : nullptr;
    }
  }
  if (!self->InheritsFrom(TValueFrame::StaticClass())) return nullptr;
  for (TDataFrame* frame = static_cast<TDataFrame*>(self); frame; frame = frame->Parent()) {
    if (frame->Owner() != owner) continue;
    if (!frame->InheritsFrom(TValueFrame::StaticClass())) return nullptr;
    int slot = field->Slot();
    if (!static_cast<TValueFrame*>(frame)->IndexValid(slot)) return nullptr;
    return frame->Values() + slot;
  }
  return nullptr;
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
// TArrayItem::SetValue calls it: with a copy of the index and the value,
// which the setter may change. The value moves there from the stack, which
// gives it up anyway.
__attribute__((always_inline)) inline void SetByNativeSetter(TClsProcEntry setter,
                                                             TObject* instance,
                                                             const Variant& index,
                                                             Variant& value) {
  Variant args[2];
  CopyInto(args[0], index);
  MoveInto(args[1], value);
  Variant dropped;
  setter(dropped, instance, std::span<Variant>(args, 2));
}

// Objects into the stack (ObjectOf takes them out).
inline Variant VariantOf(const TObject* object) {
  if (!object) return Variant(std::int64_t{0});
  return ObjToVar(object);
}

// slot := VariantOf(object), with nil made in place.
__attribute__((always_inline)) inline void PushInstance(Variant& slot, const TObject* object) {
  if (!object) {
    Put(slot, std::int64_t{0});
    return;
  }
  Variant value = ObjToVar(object);
  MoveInto(slot, value);
}

// The running instance as the instructions see it after a trip through the
// stack (VarToObj of its value); nil needs no look-up.
inline TObject* InstanceObject(const TObject* instance) {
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

// The value of a piece of an append chain; nil for a parameter the call
// has not got.
const Variant* PieceValue(const AppendPiece& piece, const TRunContext& ctx) {
  if (piece.constant) return piece.constant;
  if (!piece.param) return ctx.vars + piece.slot;
  return piece.slot < ctx.paramCount ? ctx.params + piece.slot : nullptr;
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

}  // namespace

// ---- TICode ---------------------------------------------------------------------------------

TICode::TICode(TCodeWriter* writer) : writer_(writer), labels_(this) {}
TICode::~TICode() = default;

void TICode::Unthread() noexcept {
  if (threaded_) threaded_->varCount = TRunCode::kStale;
}

const TRunCode& TICode::Threaded(const TRunContext& context) {
  if (!threaded_) threaded_ = std::make_unique<TRunCode>();
  TRunCode& run = *threaded_;
  if (!run.Fits(context)) TThreader(*this, context).Build(run);
  return run;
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
#define QEL_DISPATCH()      \
  do {                      \
    at = op->index;         \
    goto* kCode[op->code]; \
  } while (0)
// Runs the record at pc.
#define QEL_NEXT()          \
  do {                      \
    op = ops + pc;          \
    QEL_DISPATCH();         \
  } while (0)
// Runs the record at `place`, without reading pc back from memory.
#define QEL_JUMP(place)             \
  do {                              \
    const std::int32_t to = (place); \
    pc = to;                        \
    op = ops + to;                  \
    QEL_DISPATCH();                 \
  } while (0)
#define QEL_PUSH(value)                    \
  do {                                     \
    if (sp == limit) StackOverflow();      \
    CopyInto(*sp++, (value));              \
  } while (0)
// Goes on to the record after this one, found from the record in hand:
// pc lives in memory in this large function, and the next record's address
// read back from it would wait on the store that counted it.
#define QEL_NEXT_RECORD()       \
  do {                          \
    ++pc;                       \
    ++op;                       \
    QEL_DISPATCH();             \
  } while (0)
#define QEL_NEED(n)                                     \
  do {                                                  \
    if (sp - base < static_cast<std::ptrdiff_t>(n)) StackUnderflow(); \
  } while (0)

int TICode::Execute(TRunContext& ctx) {
  // Every call asks whether its threaded form is still current: inline.
  const TRunCode& run =
      threaded_ && threaded_->Fits(ctx) ? *threaded_ : Threaded(ctx);
  const RunOp* const ops = run.ops.data();
  const AppendPiece* const pieces = run.pieces.data();
  Variant* const base = ctx.stack;
  Variant* const limit = base + ctx.stackSize;
  Variant* sp = base + ctx.stackCount;
  Variant* const vars = ctx.vars;
  int pc = 0;
  int at = 0;  // the instruction of the list being run, for the error text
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
      &&on_rGetNativeIntoVar,
  };
  static_assert(std::size(kCode) == kRunCodes);
  const RunOp* op = nullptr;
  try {
    QEL_NEXT();
    QEL_CASE(rValue):
      QEL_PUSH(*op->k);
      QEL_NEXT_RECORD();
    QEL_CASE(rOne): {
      QEL_NEED(1);
      ApplyUnaryOperator(op->op, sp[-1], sp[-1]);
      ++pc;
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
      ++pc;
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
      ++pc;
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
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rGetExt): {
      QEL_NEED(1);
      Variant value;
      static_cast<TConstItem*>(op->item)->GetValue(value, ObjectOf(sp[-1]));
      sp[-1] = std::move(value);
      ++pc;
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
      ++pc;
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
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSetExt): {
      QEL_NEED(2);
      Variant value = std::move(*--sp);
      Variant object = std::move(*--sp);
      static_cast<TValueItem*>(op->item)->SetValue(ObjectOf(object), value);
      ++pc;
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
      if (TCodeItem* code = CompiledCodeOf(entry)) code->RunCall<true>(args[-1], instance, values);
      else entry->Call(args[-1], instance, values);
      for (Variant* arg = args; arg != sp; ++arg) Drop(*arg);
      sp = args;
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarEntry): {
      auto* entry = static_cast<TEntryItem*>(op->item);
      TEntryCls* signature = entry->SignatureCls();
      int n = signature ? signature->ParamCount() : 0;
      if (sp - base < n) ParamStackError();
      Variant* args = sp - n;
      if (args == base) StackUnderflow();
      CallWithVarArguments(ctx, entry, signature, args, n);
      sp = args;
      ++pc;
    }
    QEL_NEXT();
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
      ++pc;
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
      ++pc;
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
    QEL_NEXT();
    QEL_CASE(rPop):
      QEL_NEED(1);
      Drop(*--sp);
      QEL_NEXT_RECORD();
    QEL_CASE(rSelf):
      if (sp == limit) StackOverflow();
      PushInstance(*sp++, ctx.instance);
      QEL_NEXT_RECORD();

    // ---- Fused groups
    QEL_CASE(rVarConstTwo): {
      if (sp == limit) StackOverflow();
      at = op->index + 2;
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      ++sp;
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarConstTwoSetVar): {
      at = op->index + 2;
      Variant& target = vars[op->b];
      // x := x + text grows x's text in place when x holds it alone.
      if (op->a == op->b && op->op == TOperator::Add && op->k->VarType() == varString &&
          target.AppendText(op->k->RawString())) {
        QEL_NEXT_RECORD();
      }
      if (sp + 1 >= limit) StackOverflow();
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      MoveInto(target, *sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoSetVar): {
      at = op->index + 2;
      Variant& target = vars[op->target];
      const Variant& right = vars[op->b];
      if (op->a == op->target && op->op == TOperator::Add && right.VarType() == varString &&
          target.AppendText(right.RawString())) {
        QEL_NEXT_RECORD();
      }
      if (sp + 1 >= limit) StackOverflow();
      ApplyTwo(op->op, *sp, vars[op->a], right);
      MoveInto(target, *sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rSelfFieldUpdate): {
      if (sp + 2 >= limit) StackOverflow();
      auto* field = static_cast<TFieldItem*>(op->item);
      at = op->index + 2;
      // The instance is checked once: reading a script field cannot free it.
      TObject* self = ctx.instance && IsLiveObject(ctx.instance) ? ctx.instance : nullptr;
      if (Variant* slot = FieldSlot(field, self)) {
        at = op->index + 4;
        ApplyTwo(op->op, *slot, *slot, *op->k);
        QEL_NEXT_RECORD();
      }
      Variant value;
      field->GetValue(value, self);
      at = op->index + 4;
      ApplyTwo(op->op, value, value, *op->k);
      at = op->index + 5;
      field->SetValue(self, value);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwo): {
      if (sp == limit) StackOverflow();
      at = op->index + 2;
      ApplyTwo(op->op, *sp, vars[op->a], vars[op->b]);
      ++sp;
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rParamConstTwo): {
      if (op->a >= ctx.paramCount) ParamRangeError();
      if (sp == limit) StackOverflow();
      at = op->index + 2;
      ApplyTwo(op->op, *sp, ctx.params[op->a], *op->k);
      ++sp;
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwo):
      QEL_NEED(1);
      at = op->index + 1;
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
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwoSetVar): {
      QEL_NEED(1);
      at = op->index + 1;
      Variant& target = vars[op->b];
      if (op->op != TOperator::Add || !AppendInPlace(sp[-1], *op->k, &target))
        ApplyTwo(op->op, sp[-1], sp[-1], *op->k);
      MoveInto(target, *--sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rStepVar):
      at = op->index + 1;
      Step(op->op, vars[op->a]);
      QEL_NEXT_RECORD();
    QEL_CASE(rStepVarGoto):
      at = op->index + 1;
      Step(op->op, vars[op->a]);
      at = op->index + 3;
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
      at = op->index + 1;
      Step(op->op, vars[op->a]);
      at = test->index;
      if (sp + 1 >= limit) StackOverflow();
      at = test->index + 2;
      if (Compare(test->op, vars[test->a], *test->k)) {
        QEL_JUMP(op->target + 1);
      } else {
        at = test->index + 3;
        if (test->target < 0) UnresolvedJump();
        QEL_JUMP(test->target);
      }
    }
    QEL_NEXT();
    QEL_CASE(rAccumulate): {
      QEL_NEED(1);
      Accumulate(op->op, vars[op->a], sp[-1]);
      Drop(*--sp);
      ++pc;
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
      CopyInto(vars[op->b], ctx.params[op->a]);
      if (op->code == rParamSetVarEnd) goto on_rEnd;
      QEL_NEXT_RECORD();
    QEL_CASE(rVarTwoIf): {
      if (sp == limit) StackOverflow();
      at = op->index + 1;
      QEL_NEED(1);
      bool holds = Compare(op->op, sp[-1], vars[op->a]);
      Drop(*--sp);
      if (holds) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        at = op->index + 2;
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    QEL_NEXT();
    QEL_CASE(rSelfVarGetArray): {
      if (sp == limit) StackOverflow();
      at = op->index + 1;
      if (sp + 1 == limit) StackOverflow();
      at = op->index + 2;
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
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarConstTwoAcc): {
      if (sp == limit) StackOverflow();
      at = op->index + 2;
      if (AccumulateInteger32(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateFloatConstant(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateInteger(op->op, vars[op->a], *op->k, op->op2, vars[op->target]) ||
          AccumulateFloat(op->op, vars[op->a], *op->k, op->op2, vars[op->target])) {
        QEL_NEXT_RECORD();
      }
      ApplyTwo(op->op, *sp, vars[op->a], *op->k);
      at = op->index + 3;
      Accumulate(op->op2, vars[op->target], *sp);
      Drop(*sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoAcc): {
      if (sp == limit) StackOverflow();
      at = op->index + 2;
      if (AccumulateInteger(op->op, vars[op->a], vars[op->b], op->op2, vars[op->target]) ||
          AccumulateFloat(op->op, vars[op->a], vars[op->b], op->op2, vars[op->target])) {
        QEL_NEXT_RECORD();
      }
      ApplyTwo(op->op, *sp, vars[op->a], vars[op->b]);
      at = op->index + 3;
      Accumulate(op->op2, vars[op->target], *sp);
      Drop(*sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rConstTwoAcc): {
      QEL_NEED(1);
      at = op->index + 1;
      if (AccumulateInteger(op->op, sp[-1], *op->k, op->op2, vars[op->b])) {
        Drop(*--sp);
        QEL_NEXT_RECORD();
      }
      if (op->op != TOperator::Add || !AppendInPlace(sp[-1], *op->k))
        ApplyTwo(op->op, sp[-1], sp[-1], *op->k);
      at = op->index + 2;
      Accumulate(op->op2, vars[op->b], sp[-1]);
      Drop(*--sp);
      ++pc;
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
      at = op->index + 2;
      ApplyTwo(op->op, *sp, a, b);
      ++sp;
      at = op->index + 4;
      if (op->op3 != TOperator::Add || !AppendInPlace(sp[-1], *op->k))
        ApplyTwo(op->op3, sp[-1], sp[-1], *op->k);
      at = op->index + 5;
      Accumulate(op->op2, x, sp[-1]);
      Drop(*--sp);
      ++pc;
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
      at = op->index + 2;
      ApplyTwo(op->op, *sp, a, b);
      ++sp;
      at = op->index + 4;
      ApplyTwo(op->op3, sp[-1], sp[-1], c);
      at = op->index + 5;
      Accumulate(op->op2, x, sp[-1]);
      Drop(*--sp);
      ++pc;
      ++op;
    }
    QEL_DISPATCH();
    QEL_CASE(rVarVarTwoIf):
      if (sp + 1 >= limit) StackOverflow();
      at = op->index + 2;
      if (Compare(op->op, vars[op->a], vars[op->b])) {
        QEL_NEXT_RECORD();
      } else {
        at = op->index + 3;
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    QEL_CASE(rStepVarVarLoop): {
      // The step, then the test's record's work, without going there first.
      const RunOp* test = ops + op->target;
      bool holds;
      if (test->a == op->a && sp + 1 < limit && test->target >= 0 &&
          StepIntegerLoop(op->op, vars[op->a], test->op, vars[test->b], holds)) {
        if (holds) {
          QEL_JUMP(op->target + 1);
        }
        QEL_JUMP(test->target);
      }
      at = op->index + 1;
      Step(op->op, vars[op->a]);
      at = test->index;
      if (sp + 1 >= limit) StackOverflow();
      at = test->index + 2;
      if (Compare(test->op, vars[test->a], vars[test->b])) {
        QEL_JUMP(op->target + 1);
      } else {
        at = test->index + 3;
        if (test->target < 0) UnresolvedJump();
        QEL_JUMP(test->target);
      }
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
    QEL_CASE(rSelfIntArgCall): {
      // What the three records do for a nil instance and an integer
      // parameter: the instance's slot takes the result at once, and the
      // argument is made in the slot above it. Everything else goes the
      // records' own way.
      const RunOp& arg = op[1];
      const RunOp& call = op[2];
      auto* entry = static_cast<TEntryItem*>(call.item);
      TCodeItem* code = nullptr;
      if (ctx.instance || limit - sp < 2 || arg.a >= ctx.paramCount ||
          ctx.params[arg.a].VarType() != varInteger || entry->RawCls() != call.signature ||
          call.signature->ParamCount() != 1 || !(code = CompiledCodeOf(entry)))
        goto on_rSelf;
      Drop(sp[0]);
      AddIntegerConstant(arg.op, ctx.params[arg.a], *arg.k, sp[1]);
      at = call.index;
      code->RunCall<true>(sp[0], nullptr, std::span<Variant>(sp + 1, 1));
      Drop(sp[1]);
      ++sp;
      pc += 3;
      op += 3;
    }
    QEL_DISPATCH();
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
      goto on_rTwoSetVar;
    QEL_CASE(rSelfVarGetNative): {
      auto* item = static_cast<TConstArrayItem*>(op->item);
      if (sp + 1 < limit && ServesNatively(item)) {
        at = op->index + 2;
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
        at = op->index + 2;
        TObject* object = ObjectOf(vars[op->a]);
        Drop(*sp);
        GetByNativeGetter(item->GetValueProc, *sp, object, op->k ? *op->k : vars[op->c]);
        MoveInto(vars[op->b], *sp);
        pc += 4;
        op += 4;
        QEL_DISPATCH();
      }
      goto on_rGetVar;
    }
    QEL_CASE(rGetNativeVarTwoIf): {
      // p[a] cmp b: the value read goes above the stack for the comparison.
      auto* item = static_cast<TConstArrayItem*>(op->item);
      const RunOp* test = op + 1;
      if (sp + 1 < limit && ServesNatively(item)) {
        at = op->index + 2;
        TObject* self = InstanceObject(ctx.instance);
        Drop(*sp);
        GetByNativeGetter(item->GetValueProc, *sp, self, vars[op->a]);
        at = test->index + 1;
        const bool holds = Compare(test->op, *sp, vars[test->a]);
        Drop(*sp);
        if (holds) {
          pc += 2;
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
        at = read->index + 2;
        TObject* self = InstanceObject(ctx.instance);
        Drop(sp[1]);
        GetByNativeGetter(item->GetValueProc, sp[1], self, vars[read->a]);
        at = test->index;
        const bool holds = Compare(test->op, sp[0], sp[1]);
        Drop(sp[0]);
        Drop(sp[1]);
        if (holds) {
          pc += 3;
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
        SetByNativeSetter(item->SetValueProc, ObjectOf(index[-1]), index[0], sp[-1]);
        for (Variant* slot = index - 1; slot != sp; ++slot) Drop(*slot);
        sp = index - 1;
        QEL_NEXT_RECORD();
      }
      goto on_rSetArray;
    }
    QEL_CASE(rEnd):
      ctx.stackCount = static_cast<int>(sp - base);
      return 0;
    QEL_CASE(rTwoIf): {
      QEL_NEED(2);
      bool holds = Compare(op->op, sp[-2], sp[-1]);
      Drop(*--sp);
      Drop(*--sp);
      if (holds) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    QEL_NEXT();
    QEL_CASE(rAppendVarChain):
    QEL_CASE(rAppendParamChain): {
      if (op->code == rAppendParamChain && op->a >= ctx.paramCount) ParamRangeError();
      // The room the instructions would take: x, then the first piece.
      if (sp == limit) StackOverflow();
      at = op->index + 1;
      if (sp + 1 == limit) StackOverflow();
      Variant& text = op->code == rAppendVarChain ? vars[op->a] : ctx.params[op->a];
      const AppendPiece* first = pieces + op->b;
      const AppendPiece* last = first + op->target;
      if (!AppendPieces(text, first, last, ctx)) {
        // The instructions one by one.
        Variant value = text;
        for (const AppendPiece* piece = first; piece != last; ++piece) {
          at = piece->index - 1;
          const Variant* tail = PieceValue(*piece, ctx);
          if (!tail) ParamRangeError();
          at = piece->index;
          ApplyTwo(TOperator::Add, value, value, *tail);
        }
        text = std::move(value);
      }
      ++pc;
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
      at = op->index + 2;
      if (Compare(op->op, *left, *op->k)) {
        // Each way has its own jump to the next record.
        QEL_NEXT_RECORD();
      } else {
        at = op->index + 3;
        if (op->target < 0) UnresolvedJump();
        QEL_JUMP(op->target);
      }
    }
    QEL_NEXT();
  } catch (Exception& e) {
    for (Variant* slot = base; slot != limit; ++slot) slot->Clear();
    ctx.stackCount = 0;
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
#undef QEL_NEXT
#undef QEL_PUSH
#undef QEL_NEED
#undef QEL_NEXT_RECORD
#undef QEL_DISPATCH
#undef QEL_JUMP

}  // namespace qel
