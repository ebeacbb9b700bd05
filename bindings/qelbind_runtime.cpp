// Scripts' view of the run-time library's routines that belong to no class:
// ending the program, the text routines of the language, the methods every
// object has, the command line and the Variant routines.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/process.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "script/qelcode.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- Ending the program and the output routines -----------------------------------------

void Halt0Proc(Variant&, TObject*, Args) { Halt(0); }
void HaltProc(Variant&, TObject*, Args A) { Halt(ArgInt(A, 0)); }

// The values joined by the Variant "+", as the output routines build their
// line. No output window is ever attached to them, so the line goes nowhere;
// what remains is the conversion error of a value that cannot be added.
void JoinValues(Args A) {
  Variant line = StrVar(std::string());
  for (const TVarRec& value : ArgArray(A, 0))
    line = StrVar(VarBinaryOp(line, value.VVariant(), VarOp::Add).AsString());
}
void PrintProc(Variant&, TObject*, Args A) { JoinValues(A); }
void PrintErrorProc(Variant&, TObject*, Args A) { JoinValues(A); }

// ---- Texts -----------------------------------------------------------------------------

// Added bytes are zeros, so a text grown this way never shows stale memory.
void SetLengthProc(Variant&, TObject*, Args A) {
  std::string text = ArgStr(A, 0);
  const Integer length = ArgInt(A, 1);
  if (length <= 0) text.clear();
  else text.resize(static_cast<std::size_t>(length), '\0');
  A[0] = StrVar(std::move(text));
}
// Length of a value that is no text, by its text. Out of line, so that the
// quick way of LengthFunc needs no frame of its own.
__attribute__((noinline)) void LengthOfAnyValue(Variant& Result, Args A) {
  std::string scratch;
  SetResult(Result, Int64Var(static_cast<Int64>(ArgText(A, 0, scratch).size())));
}
// Length and Copy read a text argument where it is, without a copy of it:
// scripts call them letter by letter over long texts.
void LengthFunc(Variant& Result, TObject*, Args A) {
  // A text, the common argument, is measured where it lies: no scratch text
  // is made and given back for it.
  if (!A.empty() && A[0].VarType() == varString) {
    SetResult(Result, Int64Var(static_cast<Int64>(A[0].RawString().size())));
    return;
  }
  LengthOfAnyValue(Result, A);
}
void InsertProc(Variant&, TObject*, Args A) {
  const std::string source = ArgStr(A, 0);
  std::string text = ArgStr(A, 1);
  Insert(source, text, ArgInt(A, 2));
  A[1] = StrVar(std::move(text));
}
// Counts UTF-16 units, unlike the other text routines.
// Pos counts UTF-16 units. Two texts of the program's code page are
// searched as they are: each of their bytes is one unit, and equal bytes
// are equal units.
void PosFunc(Variant& Result, TObject*, Args A) {
  const Variant& substr = ArgVar(A, 0);
  const Variant& text = ArgVar(A, 1);
  std::size_t at;
  if (substr.VarType() == varString && text.VarType() == varString) {
    at = substr.RawString().empty() ? std::string::npos : text.RawString().find(substr.RawString());
  } else {
    const std::u16string wideSubstr = ArgWStr(A, 0);
    const std::u16string wideText = ArgWStr(A, 1);
    at = wideSubstr.empty() ? std::u16string::npos : wideText.find(wideSubstr);
  }
  SetResult(Result, Int64Var(at == std::string::npos ? 0 : static_cast<Int64>(at) + 1));
}
void CopyFunc(Variant& Result, TObject*, Args A) {
  std::string scratch;
  const std::string& text = ArgText(A, 0, scratch);
  const Integer index = ArgInt(A, 1);
  // The piece goes straight into the result's text, with no text between.
  SetResult(Result, TextVariant(CopyView(text, index, ArgInt(A, 2))));
}
void DeleteProc(Variant&, TObject*, Args A) {
  std::string text = ArgStr(A, 0);
  const Integer index = ArgInt(A, 1);
  Delete(text, index, ArgInt(A, 2));
  A[0] = StrVar(std::move(text));
}

// ---- Methods of every object -------------------------------------------------------------

// Objects whose life the program or the script engine governs: a script that
// freed them would pull them from under their owners.
bool IsProtectedObject(const TObject* object) {
  return object == Application || object == Screen ||
         object->InheritsFrom(TCompItem::StaticClass());
}

void FreeProc(Variant&, TObject* Slf, Args) {
  TObject* object = CheckNil(Slf);
  if (IsProtectedObject(object))
    throw EInvalidOperation("Cannot free " + object->ClassName() + ": the program owns it");
  object->Free();
}
// Finalising the fields of a live object would leave it half destroyed, so
// beyond its check this does nothing.
void CleanupInstanceProc(Variant&, TObject* Slf, Args) { CheckNil(Slf); }
void ClassNameFunc(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(CheckNil(Slf)->ClassName());
}
void ClassNameIsFunc(Variant& Result, TObject* Slf, Args A) {
  TObject* object = CheckNil(Slf);
  Result = BoolVar(object->ClassNameIs(ArgStr(A, 0)));
}
void InstanceSizeFunc(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(static_cast<Int64>(CheckNil(Slf)->InstanceSize()));
}
// The argument gives the message number; the message carries no parameters
// and the argument stays as it was.
TMessage MessageOf(Args A) {
  TMessage message;
  message.Msg = static_cast<Cardinal>(ArgCell(A, 0).AsInteger());
  return message;
}
void DispatchProc(Variant&, TObject* Slf, Args A) {
  TObject* object = CheckNil(Slf);
  TMessage message = MessageOf(A);
  if (DispatchMessageTo(object, message)) return;
  if (auto* control = ClassOrNil<TControl>(object)) control->DefaultHandler(message);
}
void DefaultHandlerProc(Variant&, TObject* Slf, Args A) {
  TObject* object = CheckNil(Slf);
  TMessage message = MessageOf(A);
  if (auto* control = ClassOrNil<TControl>(object)) control->DefaultHandler(message);
}

// ---- Files, memory and the process -----------------------------------------------------------

// The platform's file routines raise instead of leaving an I/O result.
void IOResultFunc(Variant& Result, TObject*, Args) { Result = WordVar(0); }

// A value cell holds nothing shared: no text, array, interface or reference.
bool IsPlainCell(const Variant& cell) {
  switch (cell.VarType()) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle:
    case varDouble: case varCurrency: case varDate: case varBoolean: case varShortInt:
    case varByte: case varWord: case varLongWord: case varInt64: case varQWord:
      return true;
    default:
      return false;
  }
}

// Raw bytes copied between Variant cells would corrupt texts and arrays, so
// a cell moves whole, and only a plain one that a byte count up to the size
// of a cell can describe.
void MoveProc(Variant&, TObject*, Args A) {
  const Variant& source = ArgCell(A, 0);
  Variant& dest = ArgCell(A, 1);
  const Int64 count = ArgInt64(A, 2);
  if (count == 0) return;
  if (count < 0 || count > static_cast<Int64>(sizeof(Variant)) || !IsPlainCell(source) ||
      !IsPlainCell(dest))
    throw EInvalidOperation("MOVE copies only whole plain values of up to " +
                            std::to_string(sizeof(Variant)) + " bytes");
  dest = source;
}
void ParamCountFunc(Variant& Result, TObject*, Args) { Result = IntVar(ParamCount()); }
void ParamStrFunc(Variant& Result, TObject*, Args A) { Result = StrVar(ParamStr(ArgInt(A, 0))); }
void RandomizeProc(Variant&, TObject*, Args) { Randomize(); }
// Only "a" to "z" change; the first character of an empty text is empty.
void UpCaseFunc(Variant& Result, TObject*, Args A) {
  const std::string text = ArgStr(A, 0);
  Result = text.empty() ? StrVar(std::string()) : CharVar(UpCase(text[0]));
}

// ---- Variants -------------------------------------------------------------------------------

void VarClearProc(Variant&, TObject*, Args A) { ArgCell(A, 0).Clear(); }
void VarTypeFunc(Variant& Result, TObject*, Args A) {
  Result = WordVar(ArgVar(A, 0).Deref().VarType());
}
void VarAsTypeFunc(Variant& Result, TObject*, Args A) {
  const Variant& value = ArgVar(A, 0);
  Result = VarAsType(value, ArgWord(A, 1));
}
void VarIsEmptyFunc(Variant& Result, TObject*, Args A) { Result = BoolVar(ArgVar(A, 0).IsEmpty()); }
void VarIsNullFunc(Variant& Result, TObject*, Args A) { Result = BoolVar(ArgVar(A, 0).IsNull()); }
void VarToStrFunc(Variant& Result, TObject*, Args A) { Result = StrVar(VarToStr(ArgVar(A, 0))); }
void VarFromDateTimeFunc(Variant& Result, TObject*, Args A) { Result = DateVar(ArgDate(A, 0)); }
void VarToDateTimeFunc(Variant& Result, TObject*, Args A) {
  Result = DateVar(VarToDateTime(ArgVar(A, 0)));
}
void VarArrayOfFunc(Variant& Result, TObject*, Args A) { Result = VarArrayOf({ArgVar(A, 0)}); }
void VarArrayDimCountFunc(Variant& Result, TObject*, Args A) {
  Result = IntVar(VarArrayDimCount(ArgVar(A, 0).Deref()));
}
void VarArrayLowBoundFunc(Variant& Result, TObject*, Args A) {
  const Variant& array = ArgVar(A, 0).Deref();
  Result = IntVar(VarArrayLowBound(array, ArgInt(A, 1)));
}
void VarArrayHighBoundFunc(Variant& Result, TObject*, Args A) {
  const Variant& array = ArgVar(A, 0).Deref();
  Result = IntVar(VarArrayHighBound(array, ArgInt(A, 1)));
}
void VarArrayRefFunc(Variant& Result, TObject*, Args) { Result = Variant(); }
void VarIsArrayFunc(Variant& Result, TObject*, Args A) { Result = BoolVar(ArgVar(A, 0).IsArray()); }
void UniqueStringProc(Variant&, TObject*, Args A) { A[0] = StrVar(ArgStr(A, 0)); }

}  // namespace

void RegisterRuntimeBindings() {
  RegisterScriptProc("Halt0", &Halt0Proc, {pkNone});
  RegisterScriptProc("Halt", &HaltProc, {pkValue});
  RegisterScriptProc("Print", &PrintProc, {pkArray});
  RegisterScriptProc("PrintError", &PrintErrorProc, {pkArray});
  RegisterScriptConst("pi", FloatVar(3.141592653589793));
  RegisterScriptProc("SetLength", &SetLengthProc, {pkVar, pkValue});
  RegisterScriptFunc("Length", &LengthFunc, {pkValue});
  RegisterScriptProc("Insert", &InsertProc, {pkValue, pkVar, pkValue});
  RegisterScriptFunc("Pos", &PosFunc, {pkValue, pkValue});
  RegisterScriptFunc("Copy", &CopyFunc, {pkValue, pkValue, pkValue});
  RegisterScriptProc("Delete", &DeleteProc, {pkVar, pkValue, pkValue});
  RegisterScriptProc("TOBJECT.FREE", &FreeProc, {pkNone});
  RegisterScriptProc("TOBJECT.CLEANUPINSTANCE", &CleanupInstanceProc, {pkNone});
  RegisterScriptFunc("TOBJECT.CLASSNAME", &ClassNameFunc, {pkNone});
  RegisterScriptFunc("TOBJECT.CLASSNAMEIS", &ClassNameIsFunc, {pkValue});
  RegisterScriptFunc("TOBJECT.INSTANCESIZE", &InstanceSizeFunc, {pkNone});
  RegisterScriptProc("TOBJECT.DISPATCH", &DispatchProc, {pkVar});
  RegisterScriptProc("TOBJECT.DEFAULTHANDLER", &DefaultHandlerProc, {pkVar});
  RegisterScriptFunc("IORESULT", &IOResultFunc, {pkNone});
  RegisterScriptProc("MOVE", &MoveProc, {pkValue, pkVar, pkValue});
  RegisterScriptFunc("PARAMCOUNT", &ParamCountFunc, {pkNone});
  RegisterScriptFunc("PARAMSTR", &ParamStrFunc, {pkValue});
  RegisterScriptProc("RANDOMIZE", &RandomizeProc, {pkNone});
  RegisterScriptFunc("UPCASE", &UpCaseFunc, {pkValue});
  RegisterScriptProc("VARCLEAR", &VarClearProc, {pkVar});
  RegisterScriptFunc("VARTYPE", &VarTypeFunc, {pkValue});
  RegisterScriptFunc("VARASTYPE", &VarAsTypeFunc, {pkValue, pkValue});
  RegisterScriptFunc("VARISEMPTY", &VarIsEmptyFunc, {pkValue});
  RegisterScriptFunc("VARISNULL", &VarIsNullFunc, {pkValue});
  RegisterScriptFunc("VARTOSTR", &VarToStrFunc, {pkValue});
  RegisterScriptFunc("VARFROMDATETIME", &VarFromDateTimeFunc, {pkValue});
  RegisterScriptFunc("VARTODATETIME", &VarToDateTimeFunc, {pkValue});
  RegisterScriptFunc("VARARRAYOF", &VarArrayOfFunc, {pkValue});
  RegisterScriptFunc("VARARRAYDIMCOUNT", &VarArrayDimCountFunc, {pkValue});
  RegisterScriptFunc("VARARRAYLOWBOUND", &VarArrayLowBoundFunc, {pkValue, pkValue});
  RegisterScriptFunc("VARARRAYHIGHBOUND", &VarArrayHighBoundFunc, {pkValue, pkValue});
  RegisterScriptFunc("VARARRAYREF", &VarArrayRefFunc, {pkValue});
  RegisterScriptFunc("VARISARRAY", &VarIsArrayFunc, {pkValue});
  RegisterScriptProc("UNIQUESTRING", &UniqueStringProc, {pkVar});
}

}  // namespace qel
