// Scripts' view of the library's containers and owner tree: the pointer list,
// the string lists, Assign of persistent objects and the components, with
// the shift-state and duplicates constants.
#include "bindings/qelbindings.h"

#include <new>
#include <typeinfo>

#include "bindings/qelbind.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/variant_text.h"
#include "script/qelcode.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- TList ---------------------------------------------------------------------------

TList* ListOf(TObject* Slf) { return CheckClass<TList>(Slf); }

void ListAdd(Variant& Result, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  Result = IntVar(list->Add(ArgObj(A, 0)));
}
void ListClear(Variant&, TObject* Slf, Args) { ListOf(Slf)->Clear(); }
void ListDelete(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  list->Delete(ArgInt(A, 0));
}
void ListExchange(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  list->Exchange(ArgInt(A, 0), ArgInt(A, 1));
}
void ListExpand(Variant& Result, TObject* Slf, Args) { Result = ObjVar(ListOf(Slf)->Expand()); }
void ListFirst(Variant& Result, TObject* Slf, Args) { Result = PtrVar(ListOf(Slf)->First()); }
void ListIndexOf(Variant& Result, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  Result = IntVar(list->IndexOf(ArgObj(A, 0)));
}
void ListInsert(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  const Integer index = ArgInt(A, 0);
  list->Insert(index, ArgObj(A, 1));
}
void ListLast(Variant& Result, TObject* Slf, Args) { Result = PtrVar(ListOf(Slf)->Last()); }
void ListMove(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  list->Move(ArgInt(A, 0), ArgInt(A, 1));
}
void ListRemove(Variant& Result, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  Result = IntVar(list->Remove(ArgObj(A, 0)));
}
void ListPack(Variant&, TObject* Slf, Args) { ListOf(Slf)->Pack(); }
void ListGetCapacity(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ListOf(Slf)->Capacity());
}
void ListSetCapacity(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  list->SetCapacity(ArgInt(A, 0));
}
void ListGetCount(Variant& Result, TObject* Slf, Args) { Result = IntVar(ListOf(Slf)->Count()); }
void ListSetCount(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  list->SetCount(ArgInt(A, 0));
}
void ListGetItem(Variant& Result, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  Result = PtrVar(list->Items(ArgInt(A, 0)));
}
void ListSetItem(Variant&, TObject* Slf, Args A) {
  TList* list = ListOf(Slf);
  const Integer index = ArgInt(A, 0);
  list->SetItem(index, ArgObj(A, 1));
}

// ---- TPersistent ---------------------------------------------------------------------

// Assign refuses a source it cannot copy, nil included; an object that is
// not persistent at all is refused before Assign would take it for one.
void PersistentAssign(Variant&, TObject* Slf, Args A) {
  TPersistent* dest = CheckClass<TPersistent>(Slf);
  dest->Assign(CheckClassOrNil<TPersistent>(ArgObj(A, 0)));
}

// ---- TStrings ------------------------------------------------------------------------

TStrings* StringsOf(TObject* Slf) { return CheckClass<TStrings>(Slf); }

// A list of the string-list class itself, as nearly every list a script
// holds is, known without walking the class chain; nil for any other.
TStringList* ExactStringList(TObject* Slf) {
  return Slf && Slf->ClassType() == TStringList::StaticClass() ? static_cast<TStringList*>(Slf)
                                                               : nullptr;
}

// The other list of AddStrings and Equals, which read it through.
const TStrings& OtherStrings(Args A) { return *CheckClass<TStrings>(ArgObj(A, 0)); }

// StringsGetString's quick way: a list of the string-list class itself
// (told by the record of its C++ type, as StringsReadValue tells it) asked
// with an integer that is one of its lines; every other read goes the
// getter's own way. Also the quick way into a variable.
bool StringsReadString(Variant& into, TObject* Slf, const Variant& index) {
  if (!Slf || &typeid(*Slf) != &typeid(TStringList) || index.VarType() != varInteger) return false;
  return static_cast<const TStringList&>(*Slf).ReadStringInto(into, index.RawInteger());
}
// A line is read and written as a text Variant: a string list hands out the
// text it keeps and keeps the script's text, without a copy either way.
// Out of line, so that the quick way above needs no frame of its own.
__attribute__((noinline)) void GetStringOfAnyList(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = strings->StringVariant(ArgInt(A, 0));
}
void StringsGetString(Variant& Result, TObject* Slf, Args A) {
  if (!A.empty() && StringsReadString(Result, Slf, A[0])) return;
  GetStringOfAnyList(Result, Slf, A);
}
__attribute__((noinline)) void SetStringOfAnyList(TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  const Integer index = ArgInt(A, 0);
  strings->PutStringVariant(index, ArgVar(A, 1));
}
// The setter's arguments are its own copies: a list of the string-list
// class itself (told as StringsReadString tells it) given an integer and a
// text takes the text out of its argument, with no count of the text taken
// and given back. Its index, sorted-list and change-handler rules are the
// same as PutStringVariant's.
void StringsSetString(Variant&, TObject* Slf, Args A) {
  if (A.size() >= 2 && Slf && &typeid(*Slf) == &typeid(TStringList) &&
      A[0].VarType() == varInteger && A[1].VarType() == varString) {
    static_cast<TStringList&>(*Slf).TakeStringVariant(A[0].RawInteger(), std::move(A[1]));
    return;
  }
  SetStringOfAnyList(Slf, A);
}
void StringsGetName(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = StrVar(strings->Names(ArgInt(A, 0)));
}
void StringsGetObject(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = ObjVar(strings->Objects(ArgInt(A, 0)));
}
void StringsSetObject(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  const Integer index = ArgInt(A, 0);
  strings->SetObjects(index, ArgObj(A, 1));
}
void StringsGetValue(Variant& Result, TObject* Slf, Args A) {
  // A string list of its own class, asked with a text, hands out the text
  // it kept for that name (a script reads the same name again and again).
  TStringList* list = ExactStringList(Slf);
  if (list && !A.empty() && A[0].VarType() == varString) {
    Result = list->ValueOfText(A[0]);
    return;
  }
  TStrings* strings = StringsOf(Slf);
  std::string name, line;
  Result = TextVariant(strings->ValueView(ArgText(A, 0, name), line));
}
// StringsGetValue's quick way into a variable: a list of the string-list
// class itself asked with a text; every other read goes the getter's way.
// The class is told by the record of the C++ type, one compare and no call,
// so that a name read again calls nothing (a subclass that ExactStringList
// would take, or the same type known by another record, goes the getter's
// way, to the same answer).
__attribute__((noinline)) bool PutStringsValue(const TStringList& list, Variant& into,
                                               const Variant& name) {
  list.PutValueOfText(into, name);
  return true;
}
bool StringsReadValue(Variant& into, TObject* Slf, const Variant& name) {
  if (!Slf || &typeid(*Slf) != &typeid(TStringList) || name.VarType() != varString) return false;
  const auto& list = static_cast<const TStringList&>(*Slf);
  if (list.HoldsValueOfText(into, name)) return true;
  // Last, so that the quick answer above saves no registers.
  return PutStringsValue(list, into, name);
}
void StringsSetValue(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  const std::string name = ArgStr(A, 0);
  strings->SetValues(name, ArgStr(A, 1));
}
void StringsAdd(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = IntVar(strings->AddStringVariant(ArgVar(A, 0)));
}
void StringsAddObject(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  const std::string text = ArgStr(A, 0);
  Result = IntVar(strings->AddObject(text, ArgObj(A, 1)));
}
void StringsAppend(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->AddStringVariant(ArgVar(A, 0));
}
void StringsAddStrings(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->AddStrings(OtherStrings(A));
}
void StringsBeginUpdate(Variant&, TObject* Slf, Args) { StringsOf(Slf)->BeginUpdate(); }
void StringsClear(Variant&, TObject* Slf, Args) { StringsOf(Slf)->Clear(); }
void StringsDelete(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->Delete(ArgInt(A, 0));
}
void StringsEndUpdate(Variant&, TObject* Slf, Args) { StringsOf(Slf)->EndUpdate(); }
void StringsEquals(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = BoolVar(strings->Equals(OtherStrings(A)));
}
void StringsExchange(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->Exchange(ArgInt(A, 0), ArgInt(A, 1));
}
void StringsIndexOf(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  std::string text;
  Result = IntVar(strings->IndexOf(ArgText(A, 0, text)));
}
void StringsIndexOfName(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  std::string name;
  Result = IntVar(strings->IndexOfName(ArgText(A, 0, name)));
}
void StringsIndexOfObject(Variant& Result, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  Result = IntVar(strings->IndexOfObject(ArgObj(A, 0)));
}
void StringsInsert(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  const Integer index = ArgInt(A, 0);
  strings->Insert(index, ArgStr(A, 1));
}
void StringsLoadFromFile(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->LoadFromFile(ArgStr(A, 0));
}
void StringsMove(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->Move(ArgInt(A, 0), ArgInt(A, 1));
}
void StringsSaveToFile(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->SaveToFile(ArgStr(A, 0));
}
void StringsGetCommaText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(StringsOf(Slf)->CommaText());
}
void StringsSetCommaText(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->SetCommaText(ArgStr(A, 0));
}
__attribute__((noinline)) void CountAnyList(Variant& Result, TObject* Slf) {
  Result = IntVar(StringsOf(Slf)->Count());
}
// A list of the string-list class itself (told as StringsReadString tells
// it) is counted where its lines are, without the walk up its classes and
// the virtual call: a loop reads the count on every pass.
void StringsGetCount(Variant& Result, TObject* Slf, Args) {
  if (Slf && &typeid(*Slf) == &typeid(TStringList)) {
    Result = IntVar(static_cast<const TStringList&>(*Slf).TStringList::GetCount());
    return;
  }
  CountAnyList(Result, Slf);
}
void StringsGetText(Variant& Result, TObject* Slf, Args) { Result = StrVar(StringsOf(Slf)->Text()); }
void StringsSetText(Variant&, TObject* Slf, Args A) {
  TStrings* strings = StringsOf(Slf);
  strings->SetText(ArgStr(A, 0));
}

// ---- TStringList ---------------------------------------------------------------------

TStringList* StringListOf(TObject* Slf) {
  if (TStringList* list = ExactStringList(Slf)) return list;
  return CheckClass<TStringList>(Slf);
}

// A script cannot construct an object again, so this constructor makes a new
// list, which the script frees.
void StringListCreate(Variant& Result, TObject*, Args) { Result = ObjVar(Create<TStringList>()); }

// The incoming position is converted first, so a value that is no number
// fails before the search; a list that is not sorted hands it back as it came.
__attribute__((noinline)) void StringListFindConverting(Variant& Result, TObject* Slf, Args A) {
  int index = ArgInt(A, 1);
  TStringList* list = StringListOf(Slf);
  std::string text;
  Result = BoolVar(list->Find(ArgText(A, 0, text), index));
  A[1] = IntVar(index);
}
// A list of the class itself asked with a text and an integer position, as
// a script's loop asks it, has nothing to convert and answers from the
// list's kept answer for that text. Integers and an empty result are
// written over in place: there is nothing in them to release.
void StringListFind(Variant& Result, TObject* Slf, Args A) {
  TStringList* list = ExactStringList(Slf);
  if (!list || A.size() != 2 || A[0].VarType() != varString || A[1].VarType() != varInteger)
    return StringListFindConverting(Result, Slf, A);
  int index = A[1].RawInteger();
  const bool found = list->FindText(A[0], index);
  new (&A[1]) Variant(index);
  if (Result.VarType() == varEmpty) new (&Result) Variant(found);
  else Result = BoolVar(found);
}
// StringListFind's quick way for a text and an integer variable: a list of
// the string-list class itself answers straight into the variable; every
// other call goes StringListFind's way. The class is told by the record of
// the C++ type, one compare and no call (a subclass that ExactStringList
// would take, or the same type known by another record, goes the general
// way, to the same answer). The kept answer is given here; the search, out
// of line, so that the kept answer saves no registers.
__attribute__((noinline)) int FindTextInto(const TStringList& list, const Variant& text,
                                           Variant& index) {
  int position = index.RawInteger();
  const bool found = list.FindText(text, position);
  new (&index) Variant(position);  // an integer before: nothing to release
  return found ? 1 : 0;
}
int StringListFindInto(TObject* Slf, const Variant& text, Variant& index) {
  if (!Slf || &typeid(*Slf) != &typeid(TStringList) || text.VarType() != varString ||
      index.VarType() != varInteger)
    return -1;
  const auto& list = static_cast<const TStringList&>(*Slf);
  if (!list.KeepsFindOfText(text)) return FindTextInto(list, text, index);
  new (&index) Variant(list.KeptFindIndex());
  return list.KeptFindFound() ? 1 : 0;
}
void StringListSort(Variant&, TObject* Slf, Args) { StringListOf(Slf)->Sort(); }
void StringListGetDuplicates(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(StringListOf(Slf)->Duplicates());
}
// Stored as it comes, without a range check: a setting the list does not
// know behaves as dupAccept.
void StringListSetDuplicates(Variant&, TObject* Slf, Args A) {
  TStringList* list = StringListOf(Slf);
  list->SetDuplicates(static_cast<TDuplicates>(static_cast<Integer>(ArgInt64(A, 0))));
}
void StringListGetSorted(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(StringListOf(Slf)->Sorted());
}
void StringListSetSorted(Variant&, TObject* Slf, Args A) {
  TStringList* list = StringListOf(Slf);
  list->SetSorted(ArgBool(A, 0));
}

// ---- TComponent ----------------------------------------------------------------------

TComponent* ComponentOf(TObject* Slf) { return CheckClass<TComponent>(Slf); }

void ComponentFindComponent(Variant& Result, TObject* Slf, Args A) {
  if (!Slf) throw Exception("Slf = nil");
  TComponent* owner = ComponentOf(Slf);
  Result = ObjVar(owner->FindComponent(ArgStr(A, 0)));
}
void ComponentGetParentComponent(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ComponentOf(Slf)->GetParentComponent());
}
void ComponentHasParent(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ComponentOf(Slf)->HasParent());
}
void ComponentInsertComponent(Variant&, TObject* Slf, Args A) {
  TComponent* owner = ComponentOf(Slf);
  MoveToOwner(CheckClass<TComponent>(ArgObj(A, 0)), owner);
}
void ComponentRemoveComponent(Variant&, TObject* Slf, Args A) {
  TComponent* owner = ComponentOf(Slf);
  owner->RemoveComponent(CheckClass<TComponent>(ArgObj(A, 0)));
}
void ComponentGetComponentCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ComponentOf(Slf)->ComponentCount());
}
void ComponentGetComponentIndex(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ComponentOf(Slf)->ComponentIndex());
}
void ComponentSetComponentIndex(Variant&, TObject* Slf, Args A) {
  TComponent* component = ComponentOf(Slf);
  component->SetComponentIndex(ArgInt(A, 0));
}
void ComponentGetOwner(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ComponentOf(Slf)->Owner());
}
void ComponentGetComponent(Variant& Result, TObject* Slf, Args A) {
  TComponent* owner = ComponentOf(Slf);
  Result = ObjVar(owner->Components(ArgInt(A, 0)));
}

void RegisterLists() {
  RegisterScriptFunc("TLIST.ADD", &ListAdd, {pkValue});
  RegisterScriptProc("TLIST.CLEAR", &ListClear, {pkNone});
  RegisterScriptProc("TLIST.DELETE", &ListDelete, {pkValue});
  RegisterScriptProc("TLIST.EXCHANGE", &ListExchange, {pkValue, pkValue});
  RegisterScriptFunc("TLIST.EXPAND:TList", &ListExpand, {pkNone});
  RegisterScriptFunc("TLIST.FIRST:TObject", &ListFirst, {pkNone});
  RegisterScriptFunc("TLIST.INDEXOF", &ListIndexOf, {pkValue});
  RegisterScriptProc("TLIST.INSERT", &ListInsert, {pkValue, pkValue});
  RegisterScriptFunc("TLIST.LAST:TObject", &ListLast, {pkNone});
  RegisterScriptProc("TLIST.MOVE", &ListMove, {pkValue, pkValue});
  RegisterScriptFunc("TLIST.REMOVE", &ListRemove, {pkValue});
  RegisterScriptProc("TLIST.PACK", &ListPack, {pkNone});
  RegisterScriptProp("TLIST.CAPACITY", &ListGetCapacity, &ListSetCapacity);
  RegisterScriptProp("TLIST.COUNT", &ListGetCount, &ListSetCount);
  RegisterScriptArrayProp("TLIST.Items:TObject", 1, &ListGetItem, &ListSetItem);

  RegisterScriptProc("TPERSISTENT.ASSIGN", &PersistentAssign, {pkValue});
}

void RegisterStrings() {
  SetArrayReadInto(
      RegisterScriptArrayProp("TSTRINGS.STRINGS", 1, &StringsGetString, &StringsSetString),
      &StringsReadString);
  RegisterScriptArrayProp("TSTRINGS.Names", 1, &StringsGetName);
  RegisterScriptArrayProp("TSTRINGS.Objects", 1, &StringsGetObject, &StringsSetObject);
  SetArrayReadInto(RegisterScriptArrayProp("TSTRINGS.Values", 1, &StringsGetValue, &StringsSetValue),
                   &StringsReadValue);
  RegisterScriptFunc("TSTRINGS.ADD", &StringsAdd, {pkValue});
  RegisterScriptFunc("TSTRINGS.ADDOBJECT", &StringsAddObject, {pkValue, pkValue});
  RegisterScriptProc("TSTRINGS.APPEND", &StringsAppend, {pkValue});
  RegisterScriptProc("TSTRINGS.ADDSTRINGS", &StringsAddStrings, {pkValue});
  RegisterScriptProc("TSTRINGS.BEGINUPDATE", &StringsBeginUpdate, {pkNone});
  RegisterScriptProc("TSTRINGS.CLEAR", &StringsClear, {pkNone});
  RegisterScriptProc("TSTRINGS.DELETE", &StringsDelete, {pkValue});
  RegisterScriptProc("TSTRINGS.ENDUPDATE", &StringsEndUpdate, {pkNone});
  RegisterScriptFunc("TSTRINGS.EQUALS", &StringsEquals, {pkValue});
  RegisterScriptProc("TSTRINGS.EXCHANGE", &StringsExchange, {pkValue, pkValue});
  RegisterScriptFunc("TSTRINGS.INDEXOF", &StringsIndexOf, {pkValue});
  RegisterScriptFunc("TSTRINGS.INDEXOFNAME", &StringsIndexOfName, {pkValue});
  RegisterScriptFunc("TSTRINGS.INDEXOFOBJECT", &StringsIndexOfObject, {pkValue});
  RegisterScriptProc("TSTRINGS.INSERT", &StringsInsert, {pkValue, pkValue});
  RegisterScriptProc("TSTRINGS.LOADFROMFILE", &StringsLoadFromFile, {pkValue});
  RegisterScriptProc("TSTRINGS.MOVE", &StringsMove, {pkValue, pkValue});
  RegisterScriptProc("TSTRINGS.SAVETOFILE", &StringsSaveToFile, {pkValue});
  RegisterScriptProp("TSTRINGS.COMMATEXT", &StringsGetCommaText, &StringsSetCommaText);
  RegisterScriptProp("TSTRINGS.COUNT", &StringsGetCount);
  RegisterScriptProp("TSTRINGS.TEXT", &StringsGetText, &StringsSetText);

  RegisterScriptFunc("TSTRINGLIST.Create", &StringListCreate, {pkNone});
  SetEntryValueVar(RegisterScriptFunc("TSTRINGLIST.FIND", &StringListFind, {pkValue, pkVar}),
                   &StringListFindInto);
  RegisterScriptProc("TSTRINGLIST.SORT", &StringListSort, {pkNone});
  RegisterScriptProp("TSTRINGLIST.DUPLICATES", &StringListGetDuplicates, &StringListSetDuplicates);
  RegisterScriptProp("TSTRINGLIST.SORTED", &StringListGetSorted, &StringListSetSorted);
}

void RegisterComponents() {
  RegisterScriptFunc("TCOMPONENT.FINDCOMPONENT:TComponent", &ComponentFindComponent, {pkValue});
  RegisterScriptFunc("TCOMPONENT.GETPARENTCOMPONENT:TComponent", &ComponentGetParentComponent,
                     {pkNone});
  RegisterScriptFunc("TCOMPONENT.HASPARENT", &ComponentHasParent, {pkNone});
  RegisterScriptProc("TCOMPONENT.INSERTCOMPONENT", &ComponentInsertComponent, {pkValue});
  RegisterScriptProc("TCOMPONENT.REMOVECOMPONENT", &ComponentRemoveComponent, {pkValue});
  RegisterScriptProp("TCOMPONENT.COMPONENTCOUNT", &ComponentGetComponentCount);
  RegisterScriptProp("TCOMPONENT.COMPONENTINDEX", &ComponentGetComponentIndex,
                     &ComponentSetComponentIndex);
  RegisterScriptProp("TCOMPONENT.OWNER:TComponent", &ComponentGetOwner);
  RegisterScriptArrayProp("TCOMPONENT.COMPONENTS:TComponent", 1, &ComponentGetComponent);
}

// The shift-state constants are the positions of the elements in a shift
// state, not bit masks.
void RegisterClassesConstants() {
  const char* const shiftStates[] = {"ssShift", "ssAlt",    "ssCtrl",  "ssLeft",
                                     "ssRight", "ssMiddle", "ssDouble"};
  Int64 position = 0;
  for (const char* name : shiftStates) RegisterScriptConst(name, Int64Var(position++));
  RegisterScriptConst("dupIgnore", Int64Var(dupIgnore));
  RegisterScriptConst("dupAccept", Int64Var(dupAccept));
  RegisterScriptConst("dupError", Int64Var(dupError));
}

}  // namespace

void RegisterClassesBindings() {
  RegisterScriptClasses({TList::StaticClass(), TComponent::StaticClass(), TStrings::StaticClass(),
                         TStringList::StaticClass(), TPersistent::StaticClass()});
  RegisterLists();
  RegisterStrings();
  RegisterComponents();
  RegisterClassesConstants();
}

}  // namespace qel
