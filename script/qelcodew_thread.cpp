#include "script/qelcodew_thread.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <optional>
#include <span>
#include <utility>

#include "core/qellib.h"
#include "core/qelsys.h"
#include "script/qelcodef.h"
#include "script/qelcodew_fields.h"
#include "script/qelcodew_inline.h"
#include "script/qelcodew_readinto.h"
#include "script/qelcodew_varcall.h"

namespace qel {

namespace {

using operand::IsComparison;

// Turns a routine's instructions into records, fusing the groups the
// interpreter runs as one.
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
    swappedRead_.assign(static_cast<std::size_t>(n), false);
    FindSwappedAccumulations(target);
    for (int i = 0; i < n;) {
      if (int read = swappedEnd_[static_cast<std::size_t>(i)]; read >= 0) BeginSwapped(i, read, target);
      recordOf[static_cast<std::size_t>(i)] = static_cast<int>(run.ops.size());
      int used = Fuse(i, target, run);
      for (int j = 1; j < used; ++j) recordOf[static_cast<std::size_t>(i + j)] = recordOf[i];
      i += used;
    }
    recordOf[static_cast<std::size_t>(n)] = static_cast<int>(run.ops.size());
    RunOp end;
    end.code = rEnd;
    run.ops.push_back(end);
    // Where the jumps land; the forms chosen below keep these places.
    std::vector<bool> landed(run.ops.size(), false);
    for (RunOp& op : run.ops) {
      if (!Jumps(op.code)) continue;
      int place = op.target;  // the jump's own place, set by Fuse
      op.target = place < 0 ? -1 : recordOf[static_cast<std::size_t>(place)];
      if (op.target >= 0) landed[static_cast<std::size_t>(op.target)] = true;
    }
    for (RunOp& op : run.ops) {
      if (op.code == rStepVarGoto && op.target >= 0 &&
          run.ops[static_cast<std::size_t>(op.target)].code == rVarConstTwoIf)
        op.code = rStepVarLoop;
      if (op.code == rStepVarGoto && op.target >= 0 &&
          (run.ops[static_cast<std::size_t>(op.target)].code == rVarVarTwoIf ||
           run.ops[static_cast<std::size_t>(op.target)].code == rOperandsTwoIf))
        op.code = rStepVarVarLoop;
      ChooseNativeCall(op, run.ops);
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
    for (RunOp& op : run.ops)
      if (AddsTwoCalls(op, run.ops)) op.code = rTwoIntArgCalls;
    MarkDroppedResults(run.ops, landed);
    run.varCount = context_.varCount;
    run.varOwner = context_.varOwner;
    run.paramOwner = context_.paramOwner;
  }

private:
  // A procedure called as a statement leaves its empty result on the stack
  // for the Pop after it: the call drops it itself, unless something jumps
  // to the Pop.
  static void MarkDroppedResults(std::vector<RunOp>& ops, const std::vector<bool>& landed) {
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
      RunOp& op = ops[i];
      if ((op.code == rConstEntry || op.code == rVarEntry) && ops[i + 1].code == rPop &&
          !landed[i + 1])
        op.dropsResult = true;
    }
  }

  // A counting loop over a variable limit: its step and its test known, the
  // limit read after the step (so no form when the limit is the counter).
  // A parameter's limit stays with rStepVarVarLoop.
  static void ChooseVarLoop(RunOp& op, const std::vector<RunOp>& ops) {
    const RunOp& test = ops[static_cast<std::size_t>(op.target)];
    if (test.code != rVarVarTwoIf || test.a != op.a || test.b == op.a || test.target < 0) return;
    if (op.op == TOperator::Inc && test.op == TOperator::LessEqual) op.code = rCountUpVarLoop;
    else if (op.op == TOperator::Dec && test.op == TOperator::GreaterEqual)
      op.code = rCountDownVarLoop;
    else return;
    op.b = test.b;
    op.loopEnd = test.target;
  }

  // GetVar o; Value k; Value v; VarEntry f, f a native method taking k by
  // value and v by reference, v's item a variable of this call (its slot
  // in op.c, the entry in op.item). The records after it are not yet given
  // their quick forms when it is asked.
  void ChooseNativeCall(RunOp& op, const std::vector<RunOp>& ops) const {
    if (op.code != rGetVar || !Follows(op, ops, rValue, 1)) return;
    const RunOp& constant = (&op)[1];
    if (!Follows(constant, ops, rValue, 1)) return;
    const RunOp& variable = (&op)[2];
    if (!Follows(variable, ops, rVarEntry, 1)) return;
    auto* entry = static_cast<TEntryItem*>((&op)[3].item);
    if (!entry->CallProc || !TakesValueThenVar(entry->SignatureCls())) return;
    const int slot = LendableVariableSlot(*variable.k, context_);
    if (slot < 0 || slot == op.a) return;
    op.code = Follows((&op)[3], ops, rIf, 1) && (&op)[4].target >= 0 ? rNativeConstVarCallIf
                                                                   : rNativeConstVarCall;
    op.k = constant.k;
    op.c = slot;
    op.item = entry;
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
          op.k = index.code == rValue ? index.k : nullptr;
          op.c = index.a;
          op.item = (&op)[2].item;
          op.code = HasReadInto(op.item) ? rReadNativeIntoVar : rGetNativeIntoVar;
          op.b = (&op)[3].a;
          return;
        }
        if (Follows(op, ops, rSelfVarGetArray, 1) && IsOwnArrayItem((&op)[1].item) &&
            Follows((&op)[1], ops, rTwoIf, 3) && (&op)[2].target >= 0 &&
            IsComparison((&op)[2].op)) {
          op.code = rVarGetNativeTwoIf;
          return;
        }
        // o.f and o.f.g, o in a variable, f and g fields of script classes.
        if (ReadsField(op, ops))
          op.code = ReadsField((&op)[1], ops) ? rVarFieldField : rVarField;
        return;
      case rGetParam:
        // o.f, o a parameter, f a field of a script class.
        if (ReadsField(op, ops)) op.code = rParamField;
        return;
      case rGetExt:
        if (IsScriptField(op.item)) op.code = rGetField;
        else if (IsOwnValueItem(op.item)) op.code = rGetExtNative;
        return;
      case rSetExt:
        if (IsScriptField(op.item)) op.code = rSetField;
        else if (IsOwnValueItem(op.item)) op.code = rSetExtNative;
        return;
      case rSetArray:
        if (IsOwnArrayItem(op.item)) op.code = rSetArrayNative;
        return;
      case rGetArray:
        if (IsOwnArrayItem(op.item)) op.code = rGetArrayNative;
        return;
      case rSelf:
        if (CallsWithIntArgument(op, ops)) op.code = rSelfIntArgCall;
        else if (ReadsField(op, ops)) op.code = rSelfField;
        return;
      case rParamConstTwoIf:
        if (op.k->VarType() != varInteger || op.target < 0) return;
        op.code = rParamIntConstIf;
        op.b = op.k->RawInteger();
        op.c = operand::kHoldsOn[static_cast<int>(op.op)];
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

  // Whether a rSelfIntArgCall is followed straight by another and then by
  // the sum or difference of their results into a variable.
  static bool AddsTwoCalls(const RunOp& op, const std::vector<RunOp>& ops) {
    if (op.code != rSelfIntArgCall || !Follows((&op)[2], ops, rSelfIntArgCall, 1)) return false;
    const RunOp& last = (&op)[5];
    return Follows(last, ops, rIntTwoSetVar, 1) || Follows(last, ops, rIntTwoSetVarEnd, 1);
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

  // Whether the record after `op` reads a field of a script class from the
  // object op leaves on the stack. The records after op are not yet given
  // their quick forms when it is asked.
  static bool ReadsField(const RunOp& op, const std::vector<RunOp>& ops) {
    return Follows(op, ops, rGetExt, 1) && IsScriptField((&op)[1].item);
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

  // Whether an item reads and writes as TConstItem and TValueItem do, its
  // class being one of theirs or a property's.
  static bool IsOwnValueItem(const TCompItem* item) noexcept {
    const TClass cls = item->ClassType();
    return cls == TConstItem::StaticClass() || cls == TValueItem::StaticClass() ||
           cls == TPropItem::StaticClass();
  }

  static bool Jumps(RunCode code) noexcept {
    return code == rGoto || code == rIf || code == rTwoIf || code == rVarConstTwoIf ||
           code == rParamConstTwoIf || code == rStepVarGoto || code == rVarTwoIf ||
           code == rVarVarTwoIf || code == rConstTwoIf || code == rOperandsTwoIf ||
           code == rOperandTwoIf || code == rOperandIf;
  }

  const TI& At(int i) const { return code_.Items(i); }

  // A call whose every var argument, three at most, is a constant naming a
  // variable or a parameter of this call (as calls push them), no two the
  // same: the arguments in op.lentArgument, the codes of what they name
  // (LentSlotCode) in op.b, op.c and op.loopEnd, op.a the var flags seen
  // here plus one, op.accIndex the argument count and op.paramsLent one
  // past the highest parameter named. The call then lends them without
  // asking the items, while the signature still has those flags and the
  // call owns the slots.
  void KnowLentSlots(int call, const std::vector<bool>& target, RunOp& op) const {
    const TEntryCls* signature = op.signature;
    if (!signature || !context_.varOwner) return;
    const int n = signature->ParamCount();
    const std::int64_t bits = signature->VarParamBits();
    constexpr int kMost = 3;
    if (bits <= 0 || std::popcount(static_cast<std::uint64_t>(bits)) > kMost ||
        n >= kNoLentArgument)
      return;
    std::int32_t* const codes[kMost] = {&op.b, &op.c, &op.loopEnd};
    std::int32_t found[kMost];
    std::uint8_t arguments[kMost];
    int lent = 0;
    int paramsLent = 0;
    int end = call;
    // The arguments from the last to the first, each one expression.
    for (int k = n - 1; k >= 0; --k) {
      if (target[static_cast<std::size_t>(end)]) return;
      const int start = ExpressionStart(end, target);
      if (start < 0) return;
      if (bits >> k & 1) {
        if (start != end - 1 || At(start).Kind != tiValue) return;
        const std::int32_t code = LentSlotCode(code_.ValueOf(At(start)), context_);
        if (code == kNotLent) return;
        for (int j = 0; j < lent; ++j)
          if (found[j] == code) return;
        found[lent] = code;
        arguments[lent] = static_cast<std::uint8_t>(k);
        ++lent;
        if (code <= kLentParam) paramsLent = std::max(paramsLent, kLentParam - code + 1);
      }
      end = start;
    }
    for (int j = 0; j < kMost; ++j) {
      *codes[j] = j < lent ? found[j] : kNotLent;
      op.lentArgument[j] = j < lent ? arguments[j] : kNoLentArgument;
    }
    op.a = static_cast<std::int32_t>(bits) + 1;
    op.accIndex = n;
    op.paramsLent = static_cast<std::int16_t>(paramsLent);
  }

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

  // The instruction at i reads a variable or a parameter that the
  // interpreter may read where it lies: its operand slot (ParamOperand).
  static constexpr std::int32_t kNoOperand = INT_MIN;
  std::int32_t OperandSlot(int i, const std::vector<bool>& target) const {
    if (Is(i, tiGetVar, target)) {
      const int slot = VarSlot(At(i));
      return slot >= 0 ? slot : kNoOperand;
    }
    if (Is(i, tiGetParam, target)) {
      const int slot = ParamSlot(At(i));
      return slot >= 0 ? ParamOperand(slot) : kNoOperand;
    }
    return kNoOperand;
  }

  // The read of `operand` at i, then one of these tests and its jump: the
  // test's record, how many instructions it takes, or 0. A second operand
  // compared (rVarVarTwoIf, or rOperandsTwoIf where a parameter is one),
  // the operand compared with the value on the stack (rVarTwoIf, or
  // rOperandTwoIf for a parameter), or the operand tested itself
  // (rOperandIf). The variables' own records ask no operand its kind.
  int FuseOperandTest(int i, std::int32_t operand, const std::vector<bool>& target, RunOp& op) {
    op.a = operand;
    if (Is(i + 2, tiTwo, target) && IsComparison(At(i + 2).Op) && Is(i + 3, tiIf, target)) {
      if (const std::int32_t second = OperandSlot(i + 1, target); second != kNoOperand) {
        op.b = second;
        op.op = At(i + 2).Op;
        op.target = code_.JumpPlace(At(i + 3));
        op.code = IsParamOperand(operand) || IsParamOperand(second) ? rOperandsTwoIf
                                                                    : rVarVarTwoIf;
        return 4;
      }
    }
    if (Is(i + 1, tiTwo, target) && IsComparison(At(i + 1).Op) && Is(i + 2, tiIf, target)) {
      op.op = At(i + 1).Op;
      op.target = code_.JumpPlace(At(i + 2));
      op.code = IsParamOperand(operand) ? rOperandTwoIf : rVarTwoIf;
      return 3;
    }
    if (Is(i + 1, tiIf, target)) {
      op.target = code_.JumpPlace(At(i + 1));
      op.code = rOperandIf;
      return 2;
    }
    return 0;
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

  // Whether x's operands may change places where both are numbers: then
  // x := e op x is x := x op e for them, and the groups of the second form
  // serve the first as well (texts and other values still go their own way).
  static bool Commutes(TOperator op) noexcept {
    return op == TOperator::Add || op == TOperator::Multiply;
  }

  // x := e op x, written with x last: for each GetVar x; Two op; SetVar x,
  // op one that Commutes, the instruction where e begins (e one expression
  // of reads and operators, as AccumulateEnd takes it, no jump landing
  // inside it or after it) is marked with the GetVar's index. A lone read
  // of a variable is no e worth it: GetVar a; GetVar x; Two; SetVar x is a
  // group of its own already.
  void FindSwappedAccumulations(const std::vector<bool>& target) {
    const int n = code_.Count();
    swappedEnd_.assign(static_cast<std::size_t>(n), -1);
    for (int j = 1; j + 2 < n; ++j) {
      const TI& read = At(j);
      if (read.Kind != tiGetVar || !Is(j, tiGetVar, target) || !Is(j + 1, tiTwo, target) ||
          !Commutes(At(j + 1).Op) || !Is(j + 2, tiSetVar, target))
        continue;
      const int slot = VarSlot(read);
      if (slot < 0 || VarSlot(At(j + 2)) != slot) continue;
      const int start = ExpressionStart(j, target);
      if (start < 0) continue;
      if (start == j - 1 && At(start).Kind == tiGetVar) continue;
      swappedEnd_[static_cast<std::size_t>(start)] = j;
    }
  }

  // Where the one expression of reads and operators that ends before `end`
  // begins, read backwards; -1 when something else comes first or a jump
  // lands inside it (one may land where it begins).
  int ExpressionStart(int end, const std::vector<bool>& target) const {
    int need = 1;  // values the expression has still to push
    for (int k = end - 1; k >= 0; --k) {
      switch (At(k).Kind) {
        case tiValue: case tiGetVar: case tiGetParam: --need; break;
        case tiOne: break;
        case tiTwo: ++need; break;
        default: return -1;
      }
      if (need == 0) return k;
      if (target[static_cast<std::size_t>(k)]) return -1;
    }
    return -1;
  }

  // e begins at i and GetVar x, at `read`, ends it: the Two after that read
  // closes an accumulation as AccumulateEnd's does, and the read makes no
  // record. No group of e may take in the read or the Two.
  void BeginSwapped(int i, int read, std::vector<bool>& target) {
    const std::size_t two = static_cast<std::size_t>(read) + 1;
    accumulateSlot_[two] = VarSlot(At(read));
    accumulateStart_[two] = i;
    swappedRead_[static_cast<std::size_t>(read)] = true;
    target[static_cast<std::size_t>(read)] = true;
    target[two] = true;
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
        // x of x := e op x: the record that closes e reads it.
        if (swappedRead_[static_cast<std::size_t>(i)]) return 1;
        int slot = VarSlot(ti);
        if (slot < 0) return emit(rGetVarItem, 1);
        op.a = slot;
        op.b = static_cast<std::int32_t>(run.pieces.size());
        if (int used = AppendChain(i, target, run.pieces)) {
          op.target = static_cast<std::int32_t>(run.pieces.size()) - op.b;
          const AppendPiece& first = run.pieces[static_cast<std::size_t>(op.b)];
          if (op.target == 1 && !first.constant && !first.param) {
            op.c = first.slot;
            return emit(rAddVarToVar, used);
          }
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
        if (RunOp test = op; int used = FuseOperandTest(i, slot, target, test)) {
          out.push_back(test);
          return used;
        }
        if (Is(i + 1, tiGetVar, target) && Is(i + 2, tiTwo, target)) {
          int second = VarSlot(At(i + 1));
          if (second >= 0) {
            op.b = second;
            op.op = At(i + 2).Op;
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
        if (RunOp test = op; int used = FuseOperandTest(i, ParamOperand(slot), target, test)) {
          out.push_back(test);
          return used;
        }
        return emit(rGetParam, 1);
      }
      case tiValue:
        op.k = &code_.ValueOf(ti);
        if (Is(i + 1, tiTwo, target)) {
          op.op = At(i + 1).Op;
          if (IsComparison(op.op) && Is(i + 2, tiIf, target)) {
            op.target = code_.JumpPlace(At(i + 2));
            return emit(rConstTwoIf, 3);
          }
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
          // x := e op x: e ends before the read of x that makes no record.
          const bool swapped = swappedRead_[static_cast<std::size_t>(i) - 1] &&
                               accumulateStart_[static_cast<std::size_t>(i)] < i - 1;
          const int eEnd = swapped ? i - 1 : i;
          auto closes = [&](RunOp& record) {
            record.op2 = ti.Op;
            record.accIndex = i;
            record.swapped = swapped;
          };
          const bool wholeExpression = last.index == accumulateStart_[static_cast<std::size_t>(i)];
          if (wholeExpression && last.code == rVarConstTwo && last.index + 3 == eEnd) {
            last.code = rVarConstTwoAcc;
            closes(last);
            last.target = slot;
            return 2;
          }
          if (wholeExpression && last.code == rVarVarTwo && last.index + 3 == eEnd) {
            last.code = rVarVarTwoAcc;
            closes(last);
            last.target = slot;
            return 2;
          }
          if (last.code == rTwo && last.index + 1 == eEnd && out.size() >= 3) {
            // e = (a op b) op3 c, all of e: one record instead of three.
            RunOp& middle = out[out.size() - 2];
            RunOp& first = out[out.size() - 3];
            if (middle.code == rGetVar && middle.index + 1 == last.index &&
                first.code == rVarVarTwo && first.index + 3 == middle.index &&
                first.index == accumulateStart_[static_cast<std::size_t>(i)]) {
              first.code = rVarVarVarTwoAcc;
              closes(first);
              first.op3 = last.op;
              first.c = middle.a;
              first.target = slot;
              out.pop_back();
              out.pop_back();
              return 2;
            }
          }
          if (last.code == rConstTwo && last.index + 2 == eEnd && out.size() >= 2) {
            // e = (a op b) op3 k, all of e: one record instead of two. No
            // jump lands inside e, so the record given up is no jump's.
            RunOp& first = out[out.size() - 2];
            if (first.code == rVarVarTwo && first.index + 3 == last.index &&
                first.index == accumulateStart_[static_cast<std::size_t>(i)]) {
              first.code = rVarVarConstTwoAcc;
              closes(first);
              first.op3 = last.op;
              first.k = last.k;
              first.target = slot;
              out.pop_back();
              return 2;
            }
          }
          if (last.code == rConstTwo && last.index + 2 == eEnd) {
            last.code = rConstTwoAcc;
            closes(last);
            last.b = slot;
            return 2;
          }
          op.a = slot;
          op.op2 = ti.Op;
          op.accIndex = i;
          op.swapped = swapped;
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
      case tiVarEntry:
        op.signature = static_cast<TEntryItem*>(ti.Item)->SignatureCls();
        KnowLentSlots(i, target, op);
        return emit(rVarEntry, 1);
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
  std::vector<int> swappedEnd_;  // where the e of an x := e op x begins: x's read
  std::vector<bool> swappedRead_;  // the reads of x that close such an e
};

}  // namespace

void ThreadCode(const TICode& code, const TRunContext& context, TRunCode& run) {
  TThreader(code, context).Build(run);
}

}  // namespace qel
