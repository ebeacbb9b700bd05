// The conversion words of the script bindings: how a handler reads a script
// argument as a native value (Arg...) and how it hands a native value back
// to the script (...Var). Each word converts by the Variant rules of the
// run-time library, so an argument that cannot be converted raises the
// Variant conversion error before the library member runs.
//
// A handler reads its arguments in the order its binding lists them:
//
//   void ListIndexOf(Variant& Result, TObject* Slf, std::span<Variant> Args) {
//     TList* list = CheckClass<TList>(Slf);
//     Result = IntVar(list->IndexOf(ArgObj(Args, 0)));
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "platform/classes/component.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

// ---- Script to native ----------------------------------------------------------------

// int: a 32-bit signed integer. Inline, as the reads of texts below: the
// routines scripts call letter by letter read their arguments so.
inline Integer ArgInt(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsInteger();
}
// smallint: as int, then cut to 16 bits.
SmallInt ArgSmallint(std::span<Variant> args, std::size_t index);
// word: as int, then cut to 16 bits unsigned.
Word ArgWord(std::span<Variant> args, std::size_t index);
// int64: ordinals of enumerations and sets travel this way, unchecked.
Int64 ArgInt64(std::span<Variant> args, std::size_t index);
bool ArgBool(std::span<Variant> args, std::size_t index);
// str: a single-byte text of the program's code page.
std::string ArgStr(std::span<Variant> args, std::size_t index);
// str, read where the argument keeps it when it is a text already (else
// converted into scratch): lookups by name take their key without a copy.
const std::string& ArgTextConverted(const Variant& arg, std::string& scratch);
inline const std::string& ArgText(std::span<Variant> args, std::size_t index, std::string& scratch) {
  const Variant& arg = HandlerArg(args, index);
  return arg.VarType() == varString ? arg.RawString() : ArgTextConverted(arg, scratch);
}
// wstr: a UTF-16 text.
std::u16string ArgWStr(std::span<Variant> args, std::size_t index);
double ArgFloat(std::span<Variant> args, std::size_t index);
Currency ArgCurr(std::span<Variant> args, std::size_t index);
// date: days since 1899-12-30 with the time as the fraction.
TDateTime ArgDate(std::span<Variant> args, std::size_t index);
// datearg: a text (varString exactly) read as a date in the short date
// format; any other value as date.
TDateTime ArgDateArg(std::span<Variant> args, std::size_t index);
// obj and ptr: the live object the value refers to; nil for anything else.
TObject* ArgObj(std::span<Variant> args, std::size_t index);
void* ArgPtr(std::span<Variant> args, std::size_t index);
// var and bytes (a bookmark's byte array): the value itself.
const Variant& ArgVar(std::span<Variant> args, std::size_t index);
const Variant& ArgBytes(std::span<Variant> args, std::size_t index);
// cell: the argument's own storage, which the handler may change in place.
Variant& ArgCell(std::span<Variant> args, std::size_t index);

// num: a 64-bit integer (varInt64) stays signed 64-bit, an unsigned one
// (varQWord) unsigned 64-bit; anything else becomes a 32-bit integer.
struct TNumArg {
  enum Kind { nkInt32, nkInt64, nkUInt64 } kind = nkInt32;
  Int64 signedValue = 0;
  QWord unsignedValue = 0;
};
TNumArg ArgNum(std::span<Variant> args, std::size_t index);

// array: the count in element 0, the values in elements 1 to the count, each
// copied into a record of its own that lives as long as the answer.
std::vector<TVarRec> ArgArray(std::span<Variant> args, std::size_t index);

// ---- Owners ----------------------------------------------------------------------------

// What the constructor bindings do, since C++ cannot construct a live object
// again: the instance moves to the owner (nil: to no owner) and keeps the rest
// of its state. A component that would come to own itself or one of its own
// owners is refused with TQELError, and nothing changes.
void MoveToOwner(TComponent* component, TComponent* owner);

// The one form of the constructor bindings of components: the instance,
// checked against the class of the registered name, moves to the owner (an
// object that is no component is refused, nil is no owner) and is the answer.
template <class T>
void CreateInOwner(Variant& Result, TObject* Slf, std::span<Variant> args) {
  T* instance = CheckClass<T>(Slf);
  MoveToOwner(instance, CheckClassOrNil<TComponent>(ArgObj(args, 0)));
  Result = ObjVar(instance);
}

// ---- Native to script ------------------------------------------------------------------

// Result := value, made in the result's own slot where that holds nothing
// to release (the empty slot a script's call hands its routine, mostly):
// the value moves in as it is, rather than through a swap with a
// temporary that is asked afterwards whether it owns something.
inline void SetResult(Variant& Result, Variant&& value) noexcept {
  if (Variant::IsPlainType(Result.VarType())) new (&Result) Variant(std::move(value));
  else Result = std::move(value);
}

inline Variant IntVar(Integer value) { return Variant(value); }
inline Variant SmallintVar(SmallInt value) { return Variant::FromSmallint(value); }
inline Variant WordVar(Word value) { return Variant::FromWord(value); }
inline Variant Int64Var(Int64 value) { return Variant(value); }
inline Variant BoolVar(bool value) { return Variant(value); }
inline Variant StrVar(const std::string& value) { return Variant(value); }
inline Variant StrVar(std::string&& value) { return Variant(std::move(value)); }
// char: a text of one character.
inline Variant CharVar(char value) { return Variant(std::string(1, value)); }
// wtext: a wide text (varOleStr).
inline Variant WTextVar(const std::u16string& value) { return Variant(value); }
inline Variant WTextVar(std::u16string&& value) { return Variant(std::move(value)); }
inline Variant FloatVar(double value) { return Variant(value); }
inline Variant CurrVar(Currency value) { return Variant(value); }
inline Variant DateVar(TDateTime value) { return Variant::FromDate(value); }
inline Variant ObjVar(const TObject* object) { return ObjToVar(object); }
Variant PtrVar(const void* pointer);

}  // namespace qel
