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

// A var argument: the caller's item, and the caller's own variable when it
// is lent to the callee.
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
// CheckClass error. A plain variable, nearly always, is known without
// walking the class chain.
TValueItem* VarArgumentItem(const Variant& slot) {
  TObject* object = ObjectOf(slot);
  if (object && object->ClassType() == TVarItem::StaticClass())
    return static_cast<TVarItem*>(object);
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

// The slot of `object` when it is a plain variable of the frame the context
// describes; -1 for any other item.
int OwnVariableSlot(TObject* object, const TRunContext& ctx) {
  if (!object || object->ClassType() != TVarItem::StaticClass()) return -1;
  auto* variable = static_cast<TVarItem*>(object);
  if (variable->Master() != ctx.varOwner) return -1;
  const int slot = variable->Slot();
  return slot >= 0 && slot < ctx.varCount ? slot : -1;
}

// The caller's variable behind a var argument's item, when it can be moved
// to the callee and back instead of copied both ways: a plain variable of
// the caller's own frame, not Result. Nothing can read it while the callee
// runs, and if the callee raises the caller's variables go with the caller;
// a text the callee appends to then grows in place.
Variant* LendableVariable(const TRunContext& ctx, TValueItem* item) {
  if (!ctx.ownsVars) return nullptr;
  const int slot = OwnVariableSlot(item, ctx);
  if (slot < 0 || slot == ctx.resultSlot) return nullptr;
  return ctx.vars + slot;
}

// Whether another argument names the item of var argument `i`: such a
// variable is read and written through its item, once for each argument.
bool NamedTwice(std::span<const VarArgument> targets, std::size_t i) {
  for (std::size_t j = 0; j < targets.size(); ++j)
    if (j != i && targets[j].item == targets[i].item) return true;
  return false;
}

// The call when every var argument is lent: the variables' values move into
// the argument slots, which the callee takes as they are, and back.
void CallLendingEveryVariable(TEntryItem* entry, Variant* args,
                              std::span<const VarArgument> targets) {
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (Variant* lent = targets[i].lent) MoveInto(args[i], *lent);
  TObject* instance = ObjectOf(args[-1]);
  // The result takes the instance's slot, empty as a result starts.
  Drop(args[-1]);
  const std::span<Variant> values(args, targets.size());
  if (TCodeItem* code = CompiledCodeOf(entry)) code->RunCall<true>(args[-1], instance, values);
  else entry->Call(args[-1], instance, values);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (Variant* lent = targets[i].lent) MoveInto(*lent, args[i]);
    else Drop(args[i]);
  }
}

// The general call: items that are not lent are read before the call and
// written after it, in the caller's own frames. (A frame over the argument
// slots, whose owner is the callee's signature, would be taken for the
// caller's parameter frame when a routine hands its own var parameter on to
// itself: the parameter would then name itself without end.)
void CallCopyingItems(TRunContext& ctx, TEntryItem* entry, Variant* args,
                      std::span<const VarArgument> targets) {
  const std::size_t count = targets.size();
  TArgumentList<Variant> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const VarArgument& target = targets[i];
    if (!target.item) values[i] = args[i];
    else if (target.lent) values[i] = std::move(*target.lent);
    else target.item->GetValue(values[i], ctx.VarFrame());
  }
  TObject* instance = ObjectOf(args[-1]);
  Variant result;
  entry->Call(result, instance, values.Span());
  for (std::size_t i = 0; i < count; ++i) {
    const VarArgument& target = targets[i];
    if (target.lent) *target.lent = std::move(values[i]);
    else if (target.item) target.item->SetValue(ctx.VarFrame(), values[i]);
  }
  for (std::size_t i = 0; i < count; ++i) Drop(args[i]);
  args[-1] = std::move(result);
}

// The call with the caller's variables in `lent` (nil for a value
// argument) lent to the callee: they move into their argument slots and
// back.
__attribute__((always_inline)) inline void CallLending(TEntryItem* entry, Variant* args, int n,
                                                       Variant* const* lent) {
  for (int i = 0; i < n; ++i)
    if (lent[i]) MoveInto(args[i], *lent[i]);
  TObject* instance = ObjectOf(args[-1]);
  // The result takes the instance's slot, empty as a result starts.
  Drop(args[-1]);
  const std::span<Variant> values(args, static_cast<std::size_t>(n));
  if (TCodeItem* code = CompiledCodeOf(entry)) code->RunCall<true>(args[-1], instance, values);
  else entry->Call(args[-1], instance, values);
  for (int i = 0; i < n; ++i) {
    if (lent[i]) MoveInto(*lent[i], args[i]);
    else Drop(args[i]);
  }
}

// The call when every var argument (the bits of `varBits`, as the
// signature gives them now) names a plain variable of the caller's own frame
// that may be lent, no two the same: the variables move into their argument
// slots and back, and no item is asked. False, and nothing done, otherwise.
__attribute__((always_inline)) inline bool CallLendingVariables(TRunContext& ctx,
                                                                TEntryItem* entry, Variant* args,
                                                                int n, std::int64_t varBits) {
  constexpr int kMost = 8;
  if (!ctx.ownsVars || n > kMost || varBits < 0) return false;
  Variant* lent[kMost];
  for (int i = 0; i < n; ++i) {
    lent[i] = nullptr;
    if (!(varBits >> i & 1)) continue;
    const int slot = OwnVariableSlot(ObjectOf(args[i]), ctx);
    if (slot < 0 || slot == ctx.resultSlot) return false;
    lent[i] = ctx.vars + slot;
    for (int j = 0; j < i; ++j)
      if (lent[j] == lent[i]) return false;  // named twice: through its item
  }
  CallLending(entry, args, n, lent);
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

int LendableSlot(const Variant& argument, const TRunContext& context) {
  return context.varOwner ? OwnVariableSlot(ObjectOf(argument), context) : -1;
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
  bool everyVariableLent = true;
  for (std::size_t i = 0; i < count; ++i) {
    VarArgument& target = targets[i];
    if (!target.item) continue;
    target.lent = LendableVariable(ctx, target.item);
    if (target.lent && varArguments > 1 && NamedTwice(targets.Span(), i)) target.lent = nullptr;
    if (!target.lent) everyVariableLent = false;
  }
  if (everyVariableLent) CallLendingEveryVariable(entry, args, targets.Span());
  else CallCopyingItems(ctx, entry, args, targets.Span());
}

}  // namespace

void CallWithVarArguments(TRunContext& ctx, TEntryItem* entry, TEntryCls* signature,
                          Variant* args, int n) {
  // The common call: plain variables of the caller's own, lent without a
  // look at the items.
  if (signature && CallLendingVariables(ctx, entry, args, n, signature->VarParamBits())) return;
  CallThroughItems(ctx, entry, signature, args, n);
}

}  // namespace qel
