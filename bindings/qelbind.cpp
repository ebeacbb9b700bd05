/*
 * Reads script arguments as native values and moves components between owners. Each reader reaches
 * its argument through HandlerArg, directly or by way of another reader, so the index check sits
 * in one place, and leaves the conversion to the Variant. ArgDateArg and ArgNum look at the stored
 * type first, because it decides the result.
 */
#include "bindings/qelbind.h"

#include "platform/classes/component.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace qel {

SmallInt ArgSmallint(std::span<Variant> args, std::size_t index) {
  // No range check follows the conversion: 40000 arrives as -25536.
  return static_cast<SmallInt>(ArgInt(args, index));
}

Word ArgWord(std::span<Variant> args, std::size_t index) {
  // Wraps modulo 65536, so -1 arrives as 65535.
  return static_cast<Word>(ArgInt(args, index));
}

Int64 ArgInt64(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsInt64();
}

bool ArgBool(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsBoolean();
}

std::string ArgStr(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsString();
}

const std::string& ArgTextConverted(const Variant& arg, std::string& scratch) {
  // The answer refers to the caller's scratch, so two texts held at once need a scratch each.
  scratch = arg.AsString();
  return scratch;
}

std::u16string ArgWStr(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsWideString();
}

double ArgFloat(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsDouble();
}

Currency ArgCurr(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsCurrency();
}

TDateTime ArgDate(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsDate();
}

TDateTime ArgDateArg(std::span<Variant> args, std::size_t index) {
  // Dereferenced first, so that the test below sees the type of the value itself.
  const Variant& value = HandlerArg(args, index).Deref();
  if (value.VarType() == varString) return StrToDate(value.RawString());
  return value.AsDate();
}

TObject* ArgObj(std::span<Variant> args, std::size_t index) {
  return VarToObj(HandlerArg(args, index));
}

void* ArgPtr(std::span<Variant> args, std::size_t index) {
  return ArgObj(args, index);
}

const Variant& ArgVar(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index);
}

const Variant& ArgBytes(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index);
}

Variant& ArgCell(std::span<Variant> args, std::size_t index) {
  HandlerArg(args, index);  // the same range check as every other word
  return args[index];
}

TNumArg ArgNum(std::span<Variant> args, std::size_t index) {
  const Variant& value = HandlerArg(args, index).Deref();
  TNumArg num;
  switch (value.VarType()) {
    case varInt64:
      num.kind = TNumArg::nkInt64;
      num.signedValue = value.RawInt64();
      break;
    case varQWord:
      num.kind = TNumArg::nkUInt64;
      num.unsignedValue = value.RawBits();
      break;
    default:
      // Kind keeps its initial nkInt32 here; callers must check it before choosing between
      // signedValue and unsignedValue.
      num.signedValue = value.AsInteger();
      break;
  }
  return num;
}

std::vector<TVarRec> ArgArray(std::span<Variant> args, std::size_t index) {
  return VarArrayToVarRecs(HandlerArg(args, index));
}

// The owner chain would become a loop that notification follows for ever.
void MoveToOwner(TComponent* component, TComponent* owner) {
  // Starts at the owner itself, which catches a component given as its own owner. Moving a parent
  // under its child steps from child to parent and raises before anything changes.
  for (const TComponent* at = owner; at; at = at->Owner())
    if (at == component) RaiseQELError({"InsertComponent", component, "owns", owner});
  if (owner) {
    owner->InsertComponent(component);
  } else if (TComponent* previous = component->Owner()) {
    // Reached only for a nil owner; a component without an owner is left alone.
    previous->RemoveComponent(component);
  }
}

Variant PtrVar(const void* pointer) {
  Variant v;
  PtrToVar(v, pointer);
  return v;
}

}  // namespace qel
