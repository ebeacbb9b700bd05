#include "script/qelcodew_varcall.h"

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "script/qelcodew_thread.h"

namespace qel {

namespace {

// A var argument: the caller's item, and the caller's own slot when it is
// lent to the callee.
struct VarArgument {
  TValueItem* item = nullptr;
  Variant* lent = nullptr;
};

// The arguments of one call: the few that routines take on the native
// stack, more on the heap.
template <class T>
class TArgumentList {
public:
  explicit TArgumentList(std::size_t size) : size_(size) {
    if (size > kOnStack) heap_.resize(size);
    data_ = size > kOnStack ? heap_.data() : stack_.data();
  }
  TArgumentList(const TArgumentList&) = delete;
  TArgumentList& operator=(const TArgumentList&) = delete;

  T& operator[](std::size_t i) noexcept { return data_[i]; }
  std::size_t size() const noexcept { return size_; }
  std::span<T> Span() noexcept { return {data_, size_}; }

private:
  static constexpr std::size_t kOnStack = 4;
  std::array<T, kOnStack> stack_{};
  std::vector<T> heap_;
  T* data_;
  std::size_t size_;
};

// The item a var argument's slot names: a live value item, else the
// CheckClass error. A plain variable or parameter, nearly always, is known
// without walking the class chain.
TValueItem* VarArgumentItem(const Variant& slot) {
  TObject* object = ObjectOf(slot);
  if (object && (object->ClassType() == TVarItem::StaticClass() ||
                 object->ClassType() == TParamItem::StaticClass()))
    return static_cast<TFrameItem*>(object);
  return static_cast<TValueItem*>(CheckClass(object, TValueItem::StaticClass()));
}

bool IsParamItem(const TComponent* component) noexcept {
  return component->ClassType() == TParamItem::StaticClass() ||
         component->InheritsFrom(TParamItem::StaticClass());
}

// The items of the var arguments, the parameters taken in the signature's
// order in one pass over its components (the first targets.size() of them);
// answers how many there are.
std::size_t FindVarArgumentItems(const TEntryCls* signature, const Variant* args,
                                 std::span<VarArgument> targets) {
  std::size_t i = 0;
  std::size_t found = 0;
  for (int c = 0, count = signature->ComponentCount(); c < count && i < targets.size(); ++c) {
    TComponent* component = signature->Components(c);
    if (!IsParamItem(component)) continue;
    if (static_cast<TParamItem*>(component)->IsVar()) {
      targets[i].item = VarArgumentItem(args[i]);
      ++found;
    }
    ++i;
  }
  return found;
}

// The slot of `object` when it is a plain variable of the frame laid out as
// the context says (Result included); -1 for any other item.
int OwnVariableSlot(const TObject* object, const TRunContext& ctx) {
  if (!object || object->ClassType() != TVarItem::StaticClass()) return -1;
  auto* variable = static_cast<const TVarItem*>(object);
  if (!ctx.varOwner || variable->Master() != ctx.varOwner) return -1;
  const int slot = variable->Slot();
  return slot >= 0 && slot < ctx.varCount ? slot : -1;
}

// The slot of `object` when it is a parameter of the signature the
// context's parameters belong to; -1 for any other item. The slot may lie
// beyond the parameters a native caller passed.
int OwnParamSlot(const TObject* object, const TRunContext& ctx) {
  if (!object || object->ClassType() != TParamItem::StaticClass()) return -1;
  auto* param = static_cast<const TParamItem*>(object);
  if (!ctx.paramOwner || param->Master() != ctx.paramOwner) return -1;
  return param->Slot();
}

// The slot of the call's own that `object` names and the call may lend (see
// the header); nil otherwise.
Variant* LendableSlot(const TObject* object, const TRunContext& ctx) {
  if (ctx.ownsVars) {
    const int slot = OwnVariableSlot(object, ctx);
    if (slot >= 0) return slot != ctx.resultSlot ? ctx.vars + slot : nullptr;
  }
  if (ctx.ownsParams) {
    const int slot = OwnParamSlot(object, ctx);
    if (slot >= 0 && slot < ctx.paramCount) return ctx.params + slot;
  }
  return nullptr;
}

// The slot of the caller's own frames that an item not lent is read from
// and written to: its variable (Result too) or its parameter. Nil for any
// other item, which its own way reads and writes (and a parameter beyond
// those a native caller passed, which its own way refuses).
Variant* OwnSlot(const TObject* object, const TRunContext& ctx) {
  const int variable = OwnVariableSlot(object, ctx);
  if (variable >= 0) return ctx.vars + variable;
  const int param = OwnParamSlot(object, ctx);
  return param >= 0 && param < ctx.paramCount ? ctx.params + param : nullptr;
}

// Whether another argument names the item of var argument `i`: such a
// variable is read and written through its item, once for each argument.
bool NamedTwice(std::span<const VarArgument> targets, std::size_t i) {
  for (std::size_t j = 0; j < targets.size(); ++j)
    if (j != i && targets[j].item == targets[i].item) return true;
  return false;
}

// The call with the caller's slots in `lent` (nil for a value argument)
// lent to the callee: they move into their argument slots and back.
template <class Lent>
__attribute__((always_inline)) inline void CallLending(TEntryItem* entry, Variant* args,
                                                       std::size_t n, const Lent& lent) {
  for (std::size_t i = 0; i < n; ++i)
    if (Variant* slot = lent(i)) MoveInto(args[i], *slot);
  TObject* instance = ObjectOf(args[-1]);
  // The result takes the instance's slot, empty as a result starts.
  Drop(args[-1]);
  const std::span<Variant> values(args, n);
  if (TCodeItem* code = CompiledCodeOf(entry)) code->RunCall<true>(args[-1], instance, values);
  else entry->Call(args[-1], instance, values);
  for (std::size_t i = 0; i < n; ++i) {
    if (Variant* slot = lent(i)) MoveInto(*slot, args[i]);
    else Drop(args[i]);
  }
}

// The general call: items that are not lent are read before the call and
// written after it, the caller's own slots where they lie, others in the
// caller's own frames. (A frame over the argument slots, whose owner is the
// callee's signature, would be taken for the caller's parameter frame when a
// routine hands its own var parameter on to itself: the parameter would then
// name itself without end.)
void CallCopyingItems(TRunContext& ctx, TEntryItem* entry, Variant* args,
                      std::span<const VarArgument> targets) {
  const std::size_t count = targets.size();
  TArgumentList<Variant> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const VarArgument& target = targets[i];
    if (!target.item) values[i] = args[i];
    else if (target.lent) values[i] = std::move(*target.lent);
    else if (const Variant* own = OwnSlot(target.item, ctx)) values[i] = *own;
    else target.item->GetValue(values[i], ctx.VarFrame());
  }
  TObject* instance = ObjectOf(args[-1]);
  Variant result;
  entry->Call(result, instance, values.Span());
  for (std::size_t i = 0; i < count; ++i) {
    const VarArgument& target = targets[i];
    if (target.lent) *target.lent = std::move(values[i]);
    else if (!target.item) continue;
    else if (Variant* own = OwnSlot(target.item, ctx)) *own = std::move(values[i]);
    else target.item->SetValue(ctx.VarFrame(), values[i]);
  }
  for (std::size_t i = 0; i < count; ++i) Drop(args[i]);
  args[-1] = std::move(result);
}

// The call when every var argument (the bits of `varBits`, as the
// signature gives them now) names a slot the call may lend, no two the
// same: the slots move into their argument slots and back, and no item is
// asked. False, and nothing done, otherwise.
__attribute__((always_inline)) inline bool CallLendingSlots(TRunContext& ctx, TEntryItem* entry,
                                                            Variant* args, int n,
                                                            std::int64_t varBits) {
  constexpr int kMost = 8;
  if (n > kMost || varBits < 0) return false;
  std::array<Variant*, kMost> lent;
  for (int i = 0; i < n; ++i) {
    lent[i] = nullptr;
    if (!(varBits >> i & 1)) continue;
    lent[i] = LendableSlot(ObjectOf(args[i]), ctx);
    if (!lent[i]) return false;
    for (int j = 0; j < i; ++j)
      if (lent[j] == lent[i]) return false;  // named twice: through its item
  }
  CallLending(entry, args, static_cast<std::size_t>(n),
              [&](std::size_t i) __attribute__((always_inline)) { return lent[i]; });
  return true;
}

}  // namespace

bool TakesValueThenVar(const TEntryCls* signature) {
  if (!signature || signature->ParamCount() != 2) return false;
  int seen = 0;
  bool varFirst = false, varSecond = false;
  for (int c = 0, count = signature->ComponentCount(); c < count && seen < 2; ++c) {
    TComponent* component = signature->Components(c);
    if (!IsParamItem(component)) continue;
    (seen == 0 ? varFirst : varSecond) = static_cast<TParamItem*>(component)->IsVar();
    ++seen;
  }
  return seen == 2 && !varFirst && varSecond;
}

std::int32_t LentSlotCode(const Variant& argument, const TRunContext& context) {
  const TObject* object = ObjectOf(argument);
  const int variable = OwnVariableSlot(object, context);
  if (variable >= 0) return variable;
  const int param = OwnParamSlot(object, context);
  return param >= 0 ? kLentParam - param : kNotLent;
}

int LendableVariableSlot(const Variant& argument, const TRunContext& context) {
  return OwnVariableSlot(ObjectOf(argument), context);
}

namespace {

// Every other call: each var argument's item asked. Out of line, so that
// the common call above keeps its few values in registers.
__attribute__((noinline)) void CallThroughItems(TRunContext& ctx, TEntryItem* entry,
                                                TEntryCls* signature, Variant* args, int n) {
  const std::size_t count = static_cast<std::size_t>(n);
  TArgumentList<VarArgument> targets(count);
  const std::size_t varArguments =
      signature ? FindVarArgumentItems(signature, args, targets.Span()) : 0;
  bool everySlotLent = true;
  for (std::size_t i = 0; i < count; ++i) {
    VarArgument& target = targets[i];
    if (!target.item) continue;
    target.lent = LendableSlot(target.item, ctx);
    if (target.lent && varArguments > 1 && NamedTwice(targets.Span(), i)) target.lent = nullptr;
    if (!target.lent) everySlotLent = false;
  }
  if (everySlotLent)
    CallLending(entry, args, count,
                [&](std::size_t i) __attribute__((always_inline)) { return targets[i].lent; });
  else
    CallCopyingItems(ctx, entry, args, targets.Span());
}

}  // namespace

void CallWithVarArguments(TRunContext& ctx, TEntryItem* entry, TEntryCls* signature,
                          Variant* args, int n) {
  // The common call: slots of the caller's own, lent without a look at the
  // items.
  if (signature && CallLendingSlots(ctx, entry, args, n, signature->VarParamBits())) return;
  CallThroughItems(ctx, entry, signature, args, n);
}

}  // namespace qel
