/*
 * Fills the script host with what scripts can call: dialog, date, text and amount routines,
 * data-set fields and parameters, progress items, stored values and list descriptors. A handler
 * turns its script arguments into native types, calls a framework routine and puts the answer into
 * the result Variant; a method gets its object as Slf. The register functions tie the handlers to
 * names, and RegisterScriptStartup runs them in order when the unit comes up. Two registrars
 * handed in from outside are kept in pointers and must be set before that moment to take part.
 */
#include "script/qelscriptlib.h"

#include <cmath>
#include <string>

#include "core/qelcls.h"
#include "core/qelclasses.h"
#include "core/qellib.h"
#include "core/qelscript.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qelfields.h"
#include "data/qellib.h"
#include "data/qelprgs.h"
#include "data/qeltextutil.h"
#include "data/qelvalues.h"
#include "data/qelzeos.h"
#include "data/qellookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/dialogs.h"
#include "platform/zdb/zdataset.h"
#include "script/qelevents.h"
#include "script/qelglobals.h"
#include "script/qelroundsum.h"
#include "script/qelsteps.h"

namespace qel {

bool RunScriptObjectStep(TObject* object) {
  auto* step = ClassOrNil<TY>(object);
  if (!step) return false;
  // RunAndFree takes over the new stack and deletes it. The step's own result is dropped, so true
  // means that the object was a step and ran, not that it succeeded.
  step->RunAndFree(TYA::CreateArgs({object}));
  return true;
}

// The inherited work runs first and its result is what the step answers; the links are updated
// whatever that result is. An exception from the inherited work skips the update.
Integer tyUpdateLinks::DoIt(TYA* stack) {
  const Integer result = TY::DoIt(stack);
  GetDescList()->UpdateLinks();
  return result;
}

QEL_RTTI(tyUpdateLinks) {}

namespace {

// ---- Utility routines ----------------------------------------------------------------------

std::string TextArg(std::span<Variant> args, std::size_t index) {
  // The argument readers and handlers go through HandlerArg and a Variant conversion, so a script
  // may pass another type wherever the Variant can convert it.
  return HandlerArg(args, index).AsString();
}
TDateTime DateArg(std::span<Variant> args, std::size_t index) {
  return HandlerArg(args, index).AsDate();
}

void DlgYNFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(DlgYN(TextArg(Args, 0)));
}
void SelectFileFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(SelectFile(TextArg(Args, 0)));
}
void SelectFilesFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(SelectFiles(TextArg(Args, 0)));
}
void CheckNameListFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(CheckNameList(TextArg(Args, 0), TextArg(Args, 1)));
}
void CheckFieldNameListFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  // ClassOrNil turns an object of another class into null, so a script that passes something other
  // than a field gets False here.
  auto* field = ClassOrNil<TField>(VarToObj(HandlerArg(Args, 0)));
  // A data set in dsSetKey is collecting search key values, not editing a record, so its fields
  // never match the list in that state.
  const bool settingKey = field && field->DataSet() && field->DataSet()->State() == dsSetKey;
  Result = Variant(field && !settingKey && CheckNameList(field->FieldName(), TextArg(Args, 1)));
}
// Dates are wrapped with FromDate, which marks the Variant as a date; the date handlers below do
// the same.
void QELDefaultDateFunc(Variant& Result, TObject*, std::span<Variant>) {
  Result = Variant::FromDate(GetQELDefaultDate());
}
// Registered as a function, as scripts call it; its result stays empty.
void SetQELDefaultDateFunc(Variant&, TObject*, std::span<Variant> Args) {
  SetQELDefaultDate(DateArg(Args, 0));
}
// The routine is a template argument, so each instantiation is a plain function with the handler
// signature, and one body serves every routine from date to date. DateTextFunc, TextFunc and
// AmountFunc work the same way for their own signatures.
template <TDateTime (*Routine)(TDateTime)>
void DateFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant::FromDate(Routine(DateArg(Args, 0)));
}
template <std::string (*Routine)(TDateTime)>
void DateTextFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Routine(DateArg(Args, 0)));
}
template <std::string (*Routine)(const std::string&)>
void TextFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Routine(TextArg(Args, 0)));
}
void SqrPowFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(static_cast<double>(
      SqrPow(HandlerArg(Args, 0).AsDouble(), HandlerArg(Args, 1).AsDouble())));
}
void GetWordFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(GetWord(TextArg(Args, 0), TextArg(Args, 1), HandlerArg(Args, 2).AsInteger()));
}
void RefreshLookupsProc(Variant&, TObject*, std::span<Variant> Args) {
  // CheckClass is used where the handler cannot go on without an object of the right class;
  // ClassOrNil is used where another object just means a different answer.
  RefreshLookups(CheckClass<TField>(VarToObj(HandlerArg(Args, 0))));
}
template <std::string (*Routine)(double, bool)>
void AmountFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Routine(HandlerArg(Args, 0).AsDouble(), HandlerArg(Args, 1).AsBoolean()));
}
void DspFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr;
  TObject* object = VarToObj(HandlerArg(Args, 0));
  // A missing environment, a missing root or a nil object all lead to a null dispatch, which is
  // still wrapped below, so the script receives an empty interface.
  IDispatch* dispatch = root && object ? root->GetObjectDispatch(object) : nullptr;
  Result = Variant::FromInterface(dispatch, true);
  if (dispatch) dispatch->Release();  // the Variant holds its own reference
}

// ---- Fields of a data set by name -------------------------------------------------------

TField* NamedField(TObject* Slf, std::span<Variant> Args) {
  // The accessors below use the returned field directly, so the name the script gives has to
  // resolve to a field of this data set.
  return ListFieldByName(CheckClass<TDataSet>(Slf), TextArg(Args, 0));
}
// For an indexed property the index comes first and the assigned value second: F['Sum'] := 5
// arrives as 'Sum' in argument 0 and 5 in argument 1.
const Variant& AssignedValue(std::span<Variant> Args) { return HandlerArg(Args, 1); }

void FieldValueGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = NamedField(Slf, Args)->Value();
}
// Writes straight to the field. Neither this setter nor its typed siblings put the data set into
// edit state; that is left to the script.
void FieldValueSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  NamedField(Slf, Args)->SetValue(AssignedValue(Args));
}
void FieldFloatGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(NamedField(Slf, Args)->AsFloat());
}
// A zero amount is stored as no amount at all, as the forms expect.
void FieldFloatSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  TField* field = NamedField(Slf, Args);
  const double value = AssignedValue(Args).AsDouble();
  // The tolerance is narrow: 0 and 1e-13 clear the field, while 0.0001 is stored. Whether the
  // field is required plays no part here, unlike in the cell assignment of the steps.
  if (std::abs(value) <= 1e-12)
    field->Clear();
  else
    field->SetAsFloat(value);
}
void FieldStringGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(NamedField(Slf, Args)->AsString());
}
void FieldStringSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  NamedField(Slf, Args)->SetAsString(AssignedValue(Args).AsString());
}
void FieldIntegerGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(NamedField(Slf, Args)->AsInteger());
}
void FieldIntegerSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  NamedField(Slf, Args)->SetAsInteger(AssignedValue(Args).AsInteger());
}
void FieldBooleanGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(NamedField(Slf, Args)->AsBoolean());
}
void FieldBooleanSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  NamedField(Slf, Args)->SetAsBoolean(AssignedValue(Args).AsBoolean());
}
void FieldDateTimeGet(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant::FromDate(NamedField(Slf, Args)->AsDateTime());
}
void FieldDateTimeSet(Variant&, TObject* Slf, std::span<Variant> Args) {
  NamedField(Slf, Args)->SetAsDateTime(AssignedValue(Args).AsDate());
}

// ---- Progress -----------------------------------------------------------------------------

void NewProgressFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  // The new item goes back to the script as an object, on which it then calls the step and stop
  // methods.
  ObjToVar(Result, NewProgress(TextArg(Args, 0), HandlerArg(Args, 1).AsInteger()));
}
void IncProgressProc(Variant&, TObject* Slf, std::span<Variant>) {
  IncProgress(CheckClass<TProgressItem>(Slf));
}
void BreakProgressProc(Variant&, TObject* Slf, std::span<Variant>) {
  BreakProgress(CheckClass<TProgressItem>(Slf));
}
// Takes no item, so it is registered as a plain procedure and not as a method of TProgressItem.
void FreeProgressProc(Variant&, TObject*, std::span<Variant>) { FreeProgress(); }

// Accepts null and an empty caption, so the result of a registration can be passed in directly and
// entries without a description stay as they are.
void Describe(IEntryItem* entry, const std::string& caption) {
  if (entry && !caption.empty()) entry->SetCaption(caption);
}

void Func(const std::string& name, TClsProcEntry handler, const TParamKinds& kinds,
          const std::string& caption) {
  Describe(RegisterScriptFunc(name, handler, kinds), caption);
}

// ---- Framework bindings -------------------------------------------------------------------

// A number (Boolean included) picks a parameter by its position, anything
// else by its name.
bool PicksByPosition(const Variant& indexOrName) {
  // The type of the Variant decides, not its content: the number 2 picks by position, the text "2"
  // is looked up as a name.
  return VarIsNumeric(indexOrName) || VarIsOrdinal(indexOrName);
}

void SetParValProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  TDataSet* dataSet = CheckClass<TDataSet>(Slf);
  const Variant& which = HandlerArg(Args, 0);
  // ftUnknown is passed because a script call states no field type for the parameter.
  if (PicksByPosition(which))
    SetParamValue(dataSet, which.AsInteger(), HandlerArg(Args, 1), ftUnknown);
  else
    SetParamValueByName(dataSet, which.AsString(), HandlerArg(Args, 1), ftUnknown);
}
void SetParValsProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  // The names come as one text and the values as one Variant, which is why the binding declares
  // its second parameter as an array.
  SetLookupKey(CheckClass<TDataSet>(Slf), TextArg(Args, 0), HandlerArg(Args, 1), Variant());
}
void GetDataSourceFunc(Variant& Result, TObject* Slf, std::span<Variant>) {
  ObjToVar(Result, CheckClass<TDataSet>(Slf)->DataSource());
}
void GetParValFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  TDataSet* dataSet = CheckClass<TDataSet>(Slf);
  const Variant& which = HandlerArg(Args, 0);
  Result = PicksByPosition(which) ? GetParamValue(dataSet, which.AsInteger())
                                  : GetParamValueByName(dataSet, which.AsString());
}
void SetParamProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  TDataSet* dataSet = CheckClass<TDataSet>(Slf);
  SetParamValueByName(dataSet, TextArg(Args, 0), HandlerArg(Args, 1), ftUnknown);
  // The refresh comes after the value is set, so the data set is read again with the new
  // parameter. With False a script can set several parameters and refresh once, on the last call.
  if (HandlerArg(Args, 2).AsBoolean()) RefreshDataSet(dataSet);
}

void QueryGetParamFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = CheckClass<TZAbstractRODataset>(Slf)->ParamByName(TextArg(Args, 0))->Value();
}
void QuerySetParamProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  auto* query = CheckClass<TZAbstractRODataset>(Slf);
  query->ParamByName(TextArg(Args, 0))->SetValue(HandlerArg(Args, 1));
  // With False the new value waits in the parameter until the script itself reopens the query.
  if (!HandlerArg(Args, 2).AsBoolean()) return;
  // The query is closed and opened again so that it runs with the new value. A query that was
  // closed before the call ends up open as well.
  query->Close();
  query->Open();
}
// The application object stands on a higher floor; it is reached through
// the environment, where it registers itself.
void QELAppFunc(Variant& Result, TObject*, std::span<Variant>) {
  // Without an environment the script gets a nil object rather than an error.
  ObjToVar(Result, RootEnv ? ComponentOfInterface(RootEnv->App.Get()) : nullptr);
}

// Stored values are read in the root of the component that asks: its root
// becomes the current one (a component of no root keeps the current root).
void SelectRootOf(TObject* Slf) {
  IrApp* app = RootEnv ? RootEnv->App.Get() : nullptr;
  if (!app) return;
  // The root answered here is not used; the call is made for its effect on the current root.
  IrAppRoot* root = nullptr;
  app->GetAppRootOf(root, ClassOrNil<TComponent>(Slf));
}
// Reading the key also switches the current root, so this has to run before the stored value is
// touched. Handlers that took the key straight from TextArg would work on whichever root was
// current before.
std::string ValueKey(TObject* Slf, std::span<Variant> Args) {
  SelectRootOf(Slf);
  return TextArg(Args, 0);
}
void SetValueAProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  // Kept in a local so that the root is switched before the second argument is converted; inside
  // one call the order of the two arguments would be unspecified. The other setters follow the
  // same pattern.
  const std::string key = ValueKey(Slf, Args);
  SetValueA(key, TextArg(Args, 1));
}
void GetValueAFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  // The key is computed as an argument, so the root switch is finished before GetValueA starts.
  Result = Variant(GetValueA(ValueKey(Slf, Args)));
}
void SetValueNProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  const std::string key = ValueKey(Slf, Args);
  SetValueN(key, HandlerArg(Args, 1).AsDouble());
}
void GetValueNFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(GetValueN(ValueKey(Slf, Args)));
}
void SetValueIProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  const std::string key = ValueKey(Slf, Args);
  SetValueI(key, HandlerArg(Args, 1).AsInteger());
}
void GetValueIFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(GetValueI(ValueKey(Slf, Args)));
}
// The D and T pairs both carry their value as a date Variant and differ in the storage routine
// they call, so a script must read a value with the letter it was written with.
void SetValueDProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  const std::string key = ValueKey(Slf, Args);
  SetValueD(key, DateArg(Args, 1));
}
void GetValueDFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant::FromDate(GetValueD(ValueKey(Slf, Args)));
}
void SetValueTProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  const std::string key = ValueKey(Slf, Args);
  SetValueT(key, DateArg(Args, 1));
}
void GetValueTFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant::FromDate(GetValueT(ValueKey(Slf, Args)));
}
void SetValueLProc(Variant&, TObject* Slf, std::span<Variant> Args) {
  const std::string key = ValueKey(Slf, Args);
  SetValueL(key, HandlerArg(Args, 1).AsBoolean());
}
void GetValueLFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(GetValueL(ValueKey(Slf, Args)));
}

// Kept for the scripts that still call it; temporary lists are gone.
void RefreshTempListsProc(Variant&, TObject*, std::span<Variant>) {}

void FindListDescFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  ObjToVar(Result, GetDescList()->FindListDesc(TextArg(Args, 0)));
}
TPropDesc* PropDescOfField(TObject* Slf) {
  IrPropControl* control = GetPropControl(CheckClass<TField>(Slf));
  // Null when the field has no property control, and also when the control's descriptor is not a
  // TPropDesc; both callers pass that on to the script as nil.
  return control ? dynamic_cast<TPropDesc*>(control->GetPropDesc()) : nullptr;
}
void FieldPropControlFunc(Variant& Result, TObject* Slf, std::span<Variant>) {
  IrPropControl* control = GetPropControl(CheckClass<TField>(Slf));
  ObjToVar(Result, control ? control->GetPropControlObject() : nullptr);
}
void FieldPropDescFunc(Variant& Result, TObject* Slf, std::span<Variant>) {
  ObjToVar(Result, PropDescOfField(Slf));
}
void FieldPropDescOwnerFunc(Variant& Result, TObject* Slf, std::span<Variant>) {
  TPropDesc* desc = PropDescOfField(Slf);
  // The owner is asked for just when a descriptor was found, so a field without one answers nil
  // here too.
  ObjToVar(Result, desc ? desc->Owner() : nullptr);
}
void FindFieldByParamFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  ObjToVar(Result, FindFieldByParam(CheckClass<TDataSet>(Slf), TextArg(Args, 0), TextArg(Args, 1)));
}

}  // namespace

void RegisterUtilityBindings() {
  // One kind stands for one script argument. A routine without arguments is declared with the
  // single kind pkNone, not with an empty list.
  const TParamKinds none{pkNone}, one{pkValue}, two{pkValue, pkValue},
      three{pkValue, pkValue, pkValue};
  Func("DlgYN", &DlgYNFunc, one, "Запрос в виде Yes/No");
  Func("SelectFile", &SelectFileFunc, one, "Выбор файла по расширению");
  Func("SelectFiles", &SelectFilesFunc, one, "Выбор файла по расширению");
  Func("CheckNameList", &CheckNameListFunc, two, "Проверка содержания имени в списке имен");
  Func("CheckFieldNameList", &CheckFieldNameListFunc, two,
       "Проверка содержания поля в списке имен полей");
  Func("QELDefaultDate", &QELDefaultDateFunc, none, "Дата по умолчанию");
  Func("SetQELDefaultDate", &SetQELDefaultDateFunc, one, "Дата по умолчанию");
  Func("BeginOfYear", &DateFunc<&BeginOfYear>, one, "Начало года");
  Func("BeginOfMonth", &DateFunc<&BeginOfMonth>, one, "Начало месяца");
  Func("BeginOfNextMonth", &DateFunc<&BeginOfNextMonth>, one, "Начало следующего месяца");
  Func("EndOfMonth", &DateFunc<&EndOfMonth>, one, "Конец месяца");
  Func("EndOfPrevMonth", &DateFunc<&EndOfPrevMonth>, one, "Конец предыдущего месяца");
  Func("SqrPow", &SqrPowFunc, two, "Число в любой степени (Result := Exp(Ln(Value) * Pow))");
  Func("GetMonthStr", &DateTextFunc<&GetMonthStr>, one, "Дата в виде строки \"месяц ГГГГ\"");
  Func("BuildDateString", &DateTextFunc<&BuildDateString>, one,
       "Дата в виде строки \"ДД месяца ГГГГ г.\"");
  Func("fname2name", &TextFunc<&fname2name>, one, "Формирование инициалов");
  Func("GetWord", &GetWordFunc, three, "Возвращает I-е слово");
  // Registered as a procedure because it answers nothing; Func registers functions, hence the
  // direct use of Describe.
  Describe(RegisterScriptProc("RefreshLookups", &RefreshLookupsProc, one),
           "Обновляет Lookup-поля, связанные с заданным");
  Func("BuildCurrencyString", &AmountFunc<&BuildCurrencyString>, two, "Сумма прописью");
  Func("BuildCurrencyNumString", &AmountFunc<&BuildCurrencyNumString>, two,
       "Сумма со знаком = вместо копеек");
  Func("str2md5", &TextFunc<&Str2Md5>, one, "Вычисляет 128-битный хеш MD5");
  Func("dsp", &DspFunc, one, "Возвражает IDispatch для заданного объекта");
  // The empty caption makes Describe leave the entry without a description.
  Func("tooem", &TextFunc<&ToOemA>, one, "");
  Func("fromoem", &TextFunc<&FromOemA>, one, "");
  // The 1 is the number of indexes, here the field name. The getter therefore sees one argument
  // and the setter two, the value last.
  RegisterScriptArrayProp("TDataSet.F", 1, &FieldValueGet, &FieldValueSet);
  RegisterScriptArrayProp("TDataSet.AsFloat", 1, &FieldFloatGet, &FieldFloatSet);
  RegisterScriptArrayProp("TDataSet.AsString", 1, &FieldStringGet, &FieldStringSet);
  RegisterScriptArrayProp("TDataSet.AsInteger", 1, &FieldIntegerGet, &FieldIntegerSet);
  RegisterScriptArrayProp("TDataSet.AsBoolean", 1, &FieldBooleanGet, &FieldBooleanSet);
  RegisterScriptArrayProp("TDataSet.AsDateTime", 1, &FieldDateTimeGet, &FieldDateTimeSet);
}

// Registers the classes of the progress items and their list before the routines that hand such
// items to scripts.
void RegisterProgressBindings() {
  RegisterScriptClasses({TProgressItem::StaticClass(), TObjList::StaticClass()});
  RegisterScriptFunc("NewProgress:TProgressItem", &NewProgressFunc, {pkValue, pkValue});
  RegisterScriptProc("TProgressItem.IncProgress", &IncProgressProc, {pkNone});
  RegisterScriptProc("TProgressItem.breakProgress", &BreakProgressProc, {pkNone});
  RegisterScriptProc("FreeProgress", &FreeProgressProc, {pkNone});
}

namespace {
// Constant-initialised, so the bindings may hand in their routine from any
// static initialiser.
TRegisterBindingsProc libraryBindings = nullptr;
// Called in the middle of RegisterFrameworkBindings, while libraryBindings is called first of all.
// A null pointer skips the call, so a program without these bindings still starts.
TRegisterBindingsProc applicationBindings = nullptr;
}  // namespace

// Stores the routine without calling it. A later call replaces the earlier routine, and one made
// after start-up registers nothing.
void SetLibraryBindingsRegistrar(TRegisterBindingsProc registrar) { libraryBindings = registrar; }
void SetApplicationBindingsRegistrar(TRegisterBindingsProc registrar) { applicationBindings = registrar; }

// As the first registration of a name wins, a class-library routine takes precedence over a
// rounding or utility routine of the same name.
void RegisterScriptLibrary() {
  if (libraryBindings) libraryBindings();
  RegisterRoundSumBindings();
  RegisterUtilityBindings();
}

void RegisterFrameworkBindings() {
  const TParamKinds none{pkNone}, one{pkValue}, two{pkValue, pkValue},
      three{pkValue, pkValue, pkValue};
  RegisterQELFieldClasses();

  Describe(RegisterScriptProc("TDataSet.SetParVal", &SetParValProc, two), "Уcтановка параметра");
  // The second parameter is declared as an array, so that the script passes all values in one
  // argument, matching the list of names in the first.
  Describe(RegisterScriptProc("TDataSet.SetParVals", &SetParValsProc, {pkValue, pkArray}),
           "Уcтановка параметров");
  Func("TDataSet.GetDataSource", &GetDataSourceFunc, none, "Получение DataSource/MasterSource");
  Func("TDataSet.GetParVal", &GetParValFunc, one, "Получение параметра");
  // Shares the handler of GetParVal, which reads just the first argument; the second is accepted
  // and ignored.
  RegisterScriptFunc("TDataSet.GetParam", &GetParValFunc, two);
  RegisterScriptProc("TDataSet.SetParam", &SetParamProc, three);

  RegisterScriptClasses({TQELZeosSPList::StaticClass()});
  // Declared with two parameters as well, although the handler reads the name alone.
  RegisterScriptFunc("TZAbstractRODataset.GetParam", &QueryGetParamFunc, two);
  RegisterScriptProc("TZAbstractRODataset.SetParam", &QuerySetParamProc, three);
  RegisterScriptFunc("QELApp:TQELApp", &QELAppFunc, none);
  // The application's classes and members come right after QELApp, ahead of the stored values, so
  // on equal names they win over what is registered below.
  if (applicationBindings) applicationBindings();

  RegisterScriptProc("TComponent.SetValueA", &SetValueAProc, two);
  RegisterScriptFunc("TComponent.GetValueA", &GetValueAFunc, one);
  RegisterScriptProc("TComponent.SetValueN", &SetValueNProc, two);
  RegisterScriptFunc("TComponent.GetValueN", &GetValueNFunc, one);
  RegisterScriptProc("TComponent.SetValueI", &SetValueIProc, two);
  RegisterScriptFunc("TComponent.GetValueI", &GetValueIFunc, one);
  RegisterScriptProc("TComponent.SetValueD", &SetValueDProc, two);
  RegisterScriptFunc("TComponent.GetValueD", &GetValueDFunc, one);
  RegisterScriptProc("TComponent.SetValueT", &SetValueTProc, two);
  RegisterScriptFunc("TComponent.GetValueT", &GetValueTFunc, one);
  RegisterScriptProc("TComponent.SetValueL", &SetValueLProc, two);
  RegisterScriptFunc("TComponent.GetValueL", &GetValueLFunc, one);

  // The descriptor classes are registered ahead of the functions that hand their objects to
  // scripts.
  RegisterScriptClasses({TQELListDesc::StaticClass(), TQELPropDesc::StaticClass(),
                         TQELDescList::StaticClass()});
  RegisterScriptClasses({tyUpdateLinks::StaticClass()});
  RegisterScriptProc("RefreshTempLists", &RefreshTempListsProc, none);
  Func("FindListDesc", &FindListDescFunc, one, "Поиск описателя списка по его коду");
  RegisterScriptFunc("TField.PropControl:TPropControl", &FieldPropControlFunc, none);
  RegisterScriptFunc("TField.PropDesc:TPropDesc", &FieldPropDescFunc, none);
  RegisterScriptFunc("TField.PropDescOwner:TQELPropDesc", &FieldPropDescOwnerFunc, none);
  RegisterScriptFunc("TDataSet.FindFieldByParam:TField", &FindFieldByParamFunc, two);

  // An event package lets a script routine serve as the handler of events with the package's
  // signatures.
  RegisterEventPackage(TQELListEventPackage::StaticClass());
  RegisterScriptClasses({TY::StaticClass()});
  RegisterEventPackage(TYEventPackage::StaticClass());
  RegisterScriptClasses({TQELLookup::StaticClass()});
  RegisterScriptClasses({TQELLookupZeos::StaticClass()});
}

// The framework's controls live on a floor above this one; their units
// register them with the class library before this unit comes up, so they
// are found by name. A control not built into the program is passed over.
void RegisterOwnControlBindings() {
  for (const char* name : {"TQELPanel", "TQELGroupBox", "TQELFilterGroupBox", "TSplitterPanel",
                           "TFDBGrid"})
    if (TClass cls = GetClass(name)) RegisterScriptClass(cls);
}

// The order is part of the behaviour: of two registrations under one name the earlier stays.
// Moving a call can change which routine a script reaches, without any error at start-up.
void RegisterScriptStartup() {
  RegisterScriptLibrary();
  RegisterProgressBindings();
  RegisterGlobalVariableBindings();
  RegisterFrameworkBindings();
  RegisterOwnControlBindings();
  // Runs last, when all the bindings above are in place.
  DataSetsUnitHook();
}

namespace {

void InitializeScriptLib() {
  // Installed before the registrations, so the stored-script host can already run step objects
  // while they are being made.
  ScriptStepRunner = &RunScriptObjectStep;
  RegisterScriptStartup();
}
// Takes back the runner alone; the registered names are left as they are.
void FinalizeScriptLib() {
  ScriptStepRunner = nullptr;
}
// The constant exists for its initialiser, which enrols the unit during static initialisation. The
// rank gives the unit its place among the others, and the two routines are run when it comes up
// and goes down.
[[maybe_unused]] const bool scriptLibRegistered =
    RegisterUnit({UnitRank::scriptLibrary, "qelscriptlib", &InitializeScriptLib, &FinalizeScriptLib});

}  // namespace

}  // namespace qel
