// The threaded form of a routine's instructions: what the interpreter runs,
// one record per instruction or per fused group, and how it is made.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "script/qelcodef.h"
#include "script/qelcodew.h"

namespace qel {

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
  rStepVarVarLoop,    // rStepVarGoto whose test is a rVarVarTwoIf or rOperandsTwoIf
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
  // rParamConstTwoIf over a 32-bit integer constant (in op.b), the
  // relations its comparison holds on in op.c, its jump resolved:
  rParamIntConstIf,
  // f(p + k) + g(p + k2) or their difference, f and g calls of one integer
  // argument, into a variable: a rSelfIntArgCall followed by another and a
  // rIntTwoSetVar or rIntTwoSetVarEnd, each of which stays for every other
  // path:
  rTwoIntArgCalls,
  // A native method of an object in a variable called with a constant and
  // a variable of this call for its var parameter (as in L.Find('x', k)):
  rNativeConstVarCall,  // rGetVar o, then rValue k, rValue v (v's item), rVarEntry f
  // rGetNativeIntoVar whose item's getter has a quick way into a variable:
  rReadNativeIntoVar,
  // The same call followed by an If on its result (if L.Find('x', k) then),
  // its jump resolved:
  rNativeConstVarCallIf,  // rNativeConstVarCall, then rIf
  // rAppendVarChain of one piece that is another variable (its slot in
  // op.c), as in c := c + k: two 32-bit integers add at once:
  rAddVarToVar,
  // Fields of script objects (the item a TFieldItem), served where they lie:
  rGetField,       // GetExt f
  rSetField,       // SetExt f
  rVarField,       // rGetVar o, then rGetField f: o.f
  rVarFieldField,  // rGetVar o, then rGetField f and rGetField g: o.f.g
  rGetArrayNative,   // rGetArray of an indexed item of this unit's own classes
  // Items of this unit's own value classes (a native class's properties),
  // read and written by their native handlers where they have them:
  rGetExtNative,     // rGetExt
  rSetExtNative,     // rSetExt
  rSelfField,        // rSelf, then the rGetField f: a field of the running object
  rParamField,       // rGetParam o, then the rGetField f: o.f, o a parameter
  rConstTwoIf,       // Value k; Two cmp; If L (the left operand on the stack)
  // The tests above where a parameter is an operand, read where it lies
  // too (a and b operand slots, see ParamOperand):
  rOperandsTwoIf,    // {GetVar a | GetParam a}; {GetVar b | GetParam b}; Two cmp; If L
  rOperandTwoIf,     // GetParam a; Two cmp; If L (the left operand on the stack)
  rOperandIf,        // {GetVar a | GetParam a}; If L: an operand tested as the condition
  kRunCodes  // how many there are
};

// The operand slots of the records that read a variable or a parameter of
// the call where it lies: a variable's slot as it is, a parameter's slot p
// as ~p (negative), so that one field names either.
inline constexpr std::int32_t ParamOperand(std::int32_t slot) noexcept { return ~slot; }
inline constexpr bool IsParamOperand(std::int32_t operand) noexcept { return operand < 0; }

// No argument lent (RunOp::lentArgument).
inline constexpr std::uint8_t kNoLentArgument = 0xFF;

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
  std::int32_t accIndex = 0;  // the accumulating groups: the Two that applies x's operator
  // The accumulating groups: x := e op2 x rather than x op2 e (op2 one of
  // the operators whose operands may change places where they are numbers).
  bool swapped = false;
  // Calls: the record after the call is a Pop of its result, which the call
  // does itself (nothing jumps to that Pop).
  bool dropsResult = false;
  // Calls that lend known slots: the arguments lent, up to three (the codes
  // of the slots they name in b, c and loopEnd; kNoLentArgument after the
  // last), and one past the highest parameter slot lent (0: none), which
  // the call's parameters must hold.
  std::uint8_t lentArgument[3] = {kNoLentArgument, kNoLentArgument, kNoLentArgument};
  std::int16_t paramsLent = 0;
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

// Makes run's records from code's instructions, for a call of this shape.
void ThreadCode(const TICode& code, const TRunContext& context, TRunCode& run);

}  // namespace qel
