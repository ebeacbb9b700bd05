// Scripts' conversion, text and date routines of the run-time library's
// utility unit. Texts of numbers and dates follow the process-wide default
// format settings; what each answer's Variant type is matters, because
// scripts compare, store and pass these values on.
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant_text.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- Numbers and texts -------------------------------------------------------------------

void IntToHexFunc(Variant& Result, TObject*, Args A) {
  const TNumArg value = ArgNum(A, 0);
  const Integer digits = ArgInt(A, 1);
  switch (value.kind) {
    case TNumArg::nkInt64: Result = StrVar(IntToHex(value.signedValue, digits)); break;
    case TNumArg::nkUInt64: Result = StrVar(IntToHex(value.unsignedValue, digits)); break;
    case TNumArg::nkInt32:
      Result = StrVar(IntToHex(static_cast<std::int32_t>(value.signedValue), digits));
      break;
  }
}
// The digits go straight into the result's text (whose block keeps memory
// from an earlier text), not through a string of their own first.
void IntToStrFunc(Variant& Result, TObject*, Args A) {
  const TNumArg value = ArgNum(A, 0);
  TDecimalBuffer buffer;
  std::string_view digits;
  switch (value.kind) {
    case TNumArg::nkInt64: digits = DecimalDigits(value.signedValue, buffer); break;
    case TNumArg::nkUInt64: digits = UDecimalDigits(value.unsignedValue, buffer); break;
    case TNumArg::nkInt32:
      digits = DecimalDigits(static_cast<std::int32_t>(value.signedValue), buffer);
      break;
  }
  SetResult(Result, TextVariant(digits));
}
// The routines below read a text argument where it is (ArgText), without a
// copy of their own: scripts call them on every line they handle.
void AnsiUpperCaseFunc(Variant& Result, TObject*, Args A) {
  std::string scratch;
  SetResult(Result, StrVar(AnsiUpperCase(ArgText(A, 0, scratch))));
}
void AnsiLowerCaseFunc(Variant& Result, TObject*, Args A) {
  std::string scratch;
  SetResult(Result, StrVar(AnsiLowerCase(ArgText(A, 0, scratch))));
}
void FloatToStrFunc(Variant& Result, TObject*, Args A) { Result = StrVar(FloatToStr(ArgFloat(A, 0))); }
void AnsiCompareStrFunc(Variant& Result, TObject*, Args A) {
  std::string first, second;
  Result = IntVar(AnsiCompareStr(ArgText(A, 0, first), ArgText(A, 1, second)));
}
void AnsiCompareTextFunc(Variant& Result, TObject*, Args A) {
  std::string first, second;
  Result = IntVar(AnsiCompareText(ArgText(A, 0, first), ArgText(A, 1, second)));
}

// The trims work on UTF-16 units and answer a wide text. A blank is a unit
// up to the space.
bool IsBlankUnit(char16_t unit) { return unit <= u' '; }
// Windows-1251 puts every unit up to the space at the byte of the same
// value and no other unit there, so a text of that code page is trimmed in
// its own bytes and only what is kept is made wide.
bool IsBlankByte(char byte) { return static_cast<unsigned char>(byte) <= ' '; }

// Where the kept part of a text begins and ends, as [first, end).
template <class Text, class IsBlank>
std::pair<std::size_t, std::size_t> KeptPart(const Text& text, bool left, bool right,
                                             IsBlank isBlank) {
  std::size_t first = 0;
  std::size_t end = text.size();
  if (left)
    while (first < end && isBlank(text[first])) ++first;
  if (right)
    while (end > first && isBlank(text[end - 1])) --end;
  return {first, end};
}

void Trimmed(Variant& Result, Args A, bool left, bool right) {
  const Variant& arg = HandlerArg(A, 0);
  if (arg.VarType() == varString) {
    const std::string_view text = arg.RawString();
    const auto [first, end] = KeptPart(text, left, right, IsBlankByte);
    SetResult(Result, WTextVar(Cp1251ToUtf16(text.substr(first, end - first))));
    return;
  }
  std::u16string text = ArgWStr(A, 0);
  const auto [first, end] = KeptPart(text, left, right, IsBlankUnit);
  text.erase(end);
  text.erase(0, first);
  SetResult(Result, WTextVar(std::move(text)));
}
void TrimFunc(Variant& Result, TObject*, Args A) { Trimmed(Result, A, true, true); }
void TrimLeftFunc(Variant& Result, TObject*, Args A) { Trimmed(Result, A, true, false); }
void TrimRightFunc(Variant& Result, TObject*, Args A) { Trimmed(Result, A, false, true); }

// A whole number stays whole: a 32-bit integer where it fits, else a 64-bit
// one, which keeps it exact; anything else is a double. V and Code are only
// written.
Variant NumberOfVal(double value) {
  if (std::isfinite(value) && std::trunc(value) == value) {
    if (value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max())
      return IntVar(static_cast<Integer>(value));
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
      return Int64Var(static_cast<Int64>(value));
  }
  return FloatVar(value);
}
void ValProc(Variant&, TObject*, Args A) {
  const std::string text = ArgStr(A, 0);
  double value = 0;
  int code = 0;
  Val(text, value, code);
  ArgCell(A, 1) = NumberOfVal(value);
  ArgCell(A, 2) = IntVar(code);
}

// ---- Dates -------------------------------------------------------------------------------

void DateFunc(Variant& Result, TObject*, Args) { Result = DateVar(Date()); }
void TimeFunc(Variant& Result, TObject*, Args) { Result = DateVar(Time()); }
void NowFunc(Variant& Result, TObject*, Args) { Result = DateVar(Now()); }
void StrToDateFunc(Variant& Result, TObject*, Args A) { Result = DateVar(StrToDate(ArgStr(A, 0))); }
void StrToDateTimeFunc(Variant& Result, TObject*, Args A) {
  Result = DateVar(StrToDateTime(ArgStr(A, 0)));
}
void StrToTimeFunc(Variant& Result, TObject*, Args A) { Result = DateVar(StrToTime(ArgStr(A, 0))); }
void DateToStrFunc(Variant& Result, TObject*, Args A) { Result = StrVar(DateToStr(ArgDateArg(A, 0))); }
// Every argument is converted before anything is written, so a variable that
// holds no number fails the call with all three left as they were.
void DecodeDateProc(Variant&, TObject*, Args A) {
  const TDateTime date = ArgDateArg(A, 0);
  ArgWord(A, 1);
  ArgWord(A, 2);
  ArgWord(A, 3);
  Word year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  ArgCell(A, 1) = WordVar(year);
  ArgCell(A, 2) = WordVar(month);
  ArgCell(A, 3) = WordVar(day);
}
void EncodeDateFunc(Variant& Result, TObject*, Args A) {
  const Word year = ArgWord(A, 0);
  const Word month = ArgWord(A, 1);
  Result = DateVar(EncodeDate(year, month, ArgWord(A, 2)));
}
void FormatDateTimeFunc(Variant& Result, TObject*, Args A) {
  const std::string format = ArgStr(A, 0);
  Result = StrVar(FormatDateTime(format, ArgDateArg(A, 1)));
}

// ---- Numbers from texts and the silent abort ------------------------------------------------

void StrToIntFunc(Variant& Result, TObject*, Args A) {
  std::string scratch;
  SetResult(Result, IntVar(StrToInt(ArgText(A, 0, scratch))));
}
void StrToFloatFunc(Variant& Result, TObject*, Args A) {
  std::string scratch;
  SetResult(Result, FloatVar(StrToFloat(ArgText(A, 0, scratch))));
}
void FormatFloatFunc(Variant& Result, TObject*, Args A) {
  const std::string format = ArgStr(A, 0);
  Result = StrVar(FormatFloat(format, ArgFloat(A, 1)));
}
void AbortProc(Variant&, TObject*, Args) { throw EAbort(); }

}  // namespace

void RegisterSysUtilsBindings() {
  RegisterScriptFunc("IntToHex", &IntToHexFunc, {pkValue, pkValue});
  RegisterScriptFunc("IntToStr", &IntToStrFunc, {pkValue});
  RegisterScriptFunc("AnsiUpperCase", &AnsiUpperCaseFunc, {pkValue});
  RegisterScriptFunc("AnsiLowerCase", &AnsiLowerCaseFunc, {pkValue});
  RegisterScriptFunc("FloatToStr", &FloatToStrFunc, {pkValue});
  RegisterScriptFunc("AnsiCompareStr", &AnsiCompareStrFunc, {pkValue, pkValue});
  RegisterScriptFunc("AnsiCompareText", &AnsiCompareTextFunc, {pkValue, pkValue});
  RegisterScriptFunc("Trim", &TrimFunc, {pkValue});
  RegisterScriptFunc("TrimLeft", &TrimLeftFunc, {pkValue});
  RegisterScriptFunc("TrimRight", &TrimRightFunc, {pkValue});
  RegisterScriptProc("Val", &ValProc, {pkValue, pkVar, pkVar});
  RegisterScriptFunc("Date", &DateFunc, {pkNone});
  RegisterScriptFunc("Time", &TimeFunc, {pkNone});
  RegisterScriptFunc("Now", &NowFunc, {pkNone});
  RegisterScriptFunc("StrToDate", &StrToDateFunc, {pkValue});
  RegisterScriptFunc("StrToDateTime", &StrToDateTimeFunc, {pkValue});
  RegisterScriptFunc("StrToTime", &StrToTimeFunc, {pkValue});
  RegisterScriptFunc("DateToStr", &DateToStrFunc, {pkValue});
  RegisterScriptProc("DecodeDate", &DecodeDateProc, {pkValue, pkVar, pkVar, pkVar});
  RegisterScriptFunc("EncodeDate", &EncodeDateFunc, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("FormatDateTime", &FormatDateTimeFunc, {pkValue, pkValue});
  RegisterScriptFunc("StrToInt", &StrToIntFunc, {pkValue});
  RegisterScriptFunc("StrToFloat", &StrToFloatFunc, {pkValue});
  RegisterScriptFunc("FormatFloat", &FormatFloatFunc, {pkValue, pkValue});
  RegisterScriptProc("Abort", &AbortProc, {pkNone});
}

}  // namespace qel
