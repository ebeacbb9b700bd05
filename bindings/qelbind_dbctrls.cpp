// Scripts' view of the data-aware controls: constructors, the field each
// control's data link is bound to, the check state, text, radio value,
// picture and lookup key, the navigator's buttons, the lines of the item,
// value and hint lists by index, and the constants of the navigator's button
// kinds. The data source and the data field are published by the classes
// themselves and reached through type information.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/ui/dbctrls.h"
#include "platform/ui/dbgrids.h"
#include "platform/ui/graphics.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// The Field rows are read-only: a script cannot rebind a control by
// assigning a field, only through DataSource and DataField.
template <class Control>
void GetField(Variant& Result, TObject* Slf, Args) {
  // The control is asked for its field on each read and nothing is cached here, so a script that
  // has changed DataSource or DataField gets whatever Field() returns at that moment. The template
  // accepts any control class that offers Field().
  Result = ObjVar(CheckClass<Control>(Slf)->Field());
}

void CheckBoxGetChecked(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(CheckClass<TDBCheckBox>(Slf)->Checked());
}
void CheckBoxSetChecked(Variant&, TObject* Slf, Args A) {
  // The receiver is checked before the argument is read, so a call on the wrong object stops there
  // and never gets as far as converting the argument. The other setters keep this order.
  TDBCheckBox* box = CheckClass<TDBCheckBox>(Slf);
  box->SetChecked(ArgBool(A, 0));
}
void CheckBoxGetState(Variant& Result, TObject* Slf, Args) {
  // Scripts see the state as a plain ordinal, widened to 64 bits, and CheckBoxSetState takes a
  // number of the same kind back.
  Result = Int64Var(CheckClass<TDBCheckBox>(Slf)->State());
}
// The ordinal goes to the setter as it comes, as the library's adapter does.
void CheckBoxSetState(Variant&, TObject* Slf, Args A) {
  TDBCheckBox* box = CheckClass<TDBCheckBox>(Slf);
  // The inner cast narrows the 64-bit script number to Integer, the outer one turns it into the
  // enumeration: a script's 1 reaches SetState as the enumerator with ordinal 1.
  box->SetState(static_cast<TCheckBoxState>(static_cast<Integer>(ArgInt64(A, 0))));
}

void ComboBoxGetText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(CheckClass<TDBComboBox>(Slf)->Text());
}
void ComboBoxSetText(Variant&, TObject* Slf, Args A) {
  TDBComboBox* combo = CheckClass<TDBComboBox>(Slf);
  combo->SetText(ArgStr(A, 0));
}

void RadioGroupGetItemIndex(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(CheckClass<TDBRadioGroup>(Slf)->ItemIndex());
}
void RadioGroupSetItemIndex(Variant&, TObject* Slf, Args A) {
  TDBRadioGroup* group = CheckClass<TDBRadioGroup>(Slf);
  group->SetItemIndex(ArgInt(A, 0));
}
void RadioGroupGetValue(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(CheckClass<TDBRadioGroup>(Slf)->Value());
}
void RadioGroupSetValue(Variant&, TObject* Slf, Args A) {
  TDBRadioGroup* group = CheckClass<TDBRadioGroup>(Slf);
  group->SetValue(ArgStr(A, 0));
}

void ImageGetPicture(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(CheckClass<TDBImage>(Slf)->Picture());
}
// The picture is copied, so the setter reads it: nil is refused.
void ImageSetPicture(Variant&, TObject* Slf, Args A) {
  TDBImage* image = CheckClass<TDBImage>(Slf);
  // The argument goes through the same class check as the receiver, so the control is handed a
  // TPicture and not just any object the script passes.
  image->SetPicture(CheckClass<TPicture>(ArgObj(A, 0)));
}

void NavigatorSetBounds(Variant&, TObject* Slf, Args A) {
  TDBNavigator* navigator = CheckClass<TDBNavigator>(Slf);
  // Each coordinate is read in its own statement because C++ leaves the evaluation order of call
  // arguments open. This way they are converted left to right, and the first bad one is the one
  // that fails.
  const Integer left = ArgInt(A, 0);
  const Integer top = ArgInt(A, 1);
  const Integer width = ArgInt(A, 2);
  navigator->SetBounds(left, top, width, ArgInt(A, 3));
}
// A number that names no button does nothing; the navigator's own handlers
// never see it.
void NavigatorBtnClick(Variant&, TObject* Slf, Args A) {
  TDBNavigator* navigator = CheckClass<TDBNavigator>(Slf);
  const Int64 index = ArgInt64(A, 0);
  // The range test runs on the full 64-bit number, before the cast. Narrowing first could wrap a
  // huge number onto a real button: 4294967296 cut to 32 bits is 0, the ordinal scripts know as
  // nbFirst. Here it is above nbRefresh and returns, as do -1 and 10, while 9 goes through.
  if (index < nbFirst || index > nbRefresh) return;
  navigator->BtnClick(static_cast<TNavigateBtn>(index));
}

template <class Lookup>
void LookupGetKeyValue(Variant& Result, TObject* Slf, Args) {
  // The key is passed on without a typed wrapper such as StrVar or IntVar, so this row forces no
  // type on it; the setter likewise takes the argument as a raw variant.
  Result = CheckClass<Lookup>(Slf)->KeyValue();
}
template <class Lookup>
void LookupSetKeyValue(Variant&, TObject* Slf, Args A) {
  Lookup* lookup = CheckClass<Lookup>(Slf);
  lookup->SetKeyValue(ArgVar(A, 0));
}
void LookupComboBoxGetText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(CheckClass<TDBLookupComboBox>(Slf)->Text());
}

// The lines of a control's list by index: the list's own index check holds.
template <class Control, auto List>
void ListLineGet(Variant& Result, TObject* Slf, Args A) {
  // List is a pointer to the member function that returns the list. The parentheses are needed
  // because a call binds tighter than ->*. The list is fetched anew on each access, so no pointer
  // to it outlives the call.
  TStrings* lines = (CheckClass<Control>(Slf)->*List)();
  Result = StrVar(lines->Strings(ArgInt(A, 0)));
}
template <class Control, auto List>
void ListLineSet(Variant&, TObject* Slf, Args A) {
  TStrings* lines = (CheckClass<Control>(Slf)->*List)();
  // The index comes first in the arguments and the new text second; reading the index in its own
  // statement fixes that order of conversion.
  const Integer index = ArgInt(A, 0);
  lines->SetStrings(index, ArgStr(A, 1));
}
template <class Control, auto List>
void RegisterListLines(const std::string& name) {
  // Both accessors are built from the same Control and List, so reading and writing a line reach
  // the same list.
  RegisterScriptArrayProp(name, 1, &ListLineGet<Control, List>, &ListLineSet<Control, List>);
}

void RegisterDBCtrlMembers() {
  RegisterScriptFunc("TDBEDIT.CREATE", &CreateInOwner<TDBEdit>, {pkValue});
  RegisterScriptProp("TDBEDIT.FIELD", &GetField<TDBEdit>);
  RegisterScriptFunc("TDBTEXT.CREATE", &CreateInOwner<TDBText>, {pkValue});
  RegisterScriptProp("TDBTEXT.FIELD", &GetField<TDBText>);
  RegisterScriptFunc("TDBCHECKBOX.CREATE", &CreateInOwner<TDBCheckBox>, {pkValue});
  RegisterScriptProp("TDBCHECKBOX.CHECKED", &CheckBoxGetChecked, &CheckBoxSetChecked);
  RegisterScriptProp("TDBCHECKBOX.FIELD", &GetField<TDBCheckBox>);
  RegisterScriptProp("TDBCHECKBOX.STATE", &CheckBoxGetState, &CheckBoxSetState);
  RegisterScriptFunc("TDBCOMBOBOX.CREATE", &CreateInOwner<TDBComboBox>, {pkValue});
  RegisterScriptProp("TDBCOMBOBOX.FIELD", &GetField<TDBComboBox>);
  RegisterScriptProp("TDBCOMBOBOX.TEXT", &ComboBoxGetText, &ComboBoxSetText);
  RegisterScriptFunc("TDBLISTBOX.CREATE", &CreateInOwner<TDBListBox>, {pkValue});
  RegisterScriptProp("TDBLISTBOX.FIELD", &GetField<TDBListBox>);
  RegisterScriptFunc("TDBRADIOGROUP.CREATE", &CreateInOwner<TDBRadioGroup>, {pkValue});
  RegisterScriptProp("TDBRADIOGROUP.FIELD", &GetField<TDBRadioGroup>);
  RegisterScriptProp("TDBRADIOGROUP.ITEMINDEX", &RadioGroupGetItemIndex, &RadioGroupSetItemIndex);
  RegisterScriptProp("TDBRADIOGROUP.VALUE", &RadioGroupGetValue, &RadioGroupSetValue);
  RegisterScriptFunc("TDBIMAGE.CREATE", &CreateInOwner<TDBImage>, {pkValue});
  RegisterScriptProp("TDBIMAGE.FIELD", &GetField<TDBImage>);
  RegisterScriptProp("TDBIMAGE.PICTURE", &ImageGetPicture, &ImageSetPicture);
  RegisterScriptFunc("TDBNAVIGATOR.CREATE", &CreateInOwner<TDBNavigator>, {pkValue});
  // The four parameter entries match the four arguments NavigatorSetBounds reads, A[0] to A[3];
  // change the two together.
  RegisterScriptProc("TDBNAVIGATOR.SETBOUNDS", &NavigatorSetBounds,
                     {pkValue, pkValue, pkValue, pkValue});
  RegisterScriptProc("TDBNAVIGATOR.BTNCLICK", &NavigatorBtnClick, {pkValue});
  RegisterScriptFunc("TDBLOOKUPLISTBOX.CREATE", &CreateInOwner<TDBLookupListBox>, {pkValue});
  RegisterScriptProp("TDBLOOKUPLISTBOX.KEYVALUE", &LookupGetKeyValue<TDBLookupListBox>,
                     &LookupSetKeyValue<TDBLookupListBox>);
  RegisterScriptFunc("TDBLOOKUPCOMBOBOX.CREATE", &CreateInOwner<TDBLookupComboBox>, {pkValue});
  RegisterScriptProp("TDBLOOKUPCOMBOBOX.KEYVALUE", &LookupGetKeyValue<TDBLookupComboBox>,
                     &LookupSetKeyValue<TDBLookupComboBox>);
  // No setter is given, so the text of the lookup combo box is read-only for scripts, unlike that
  // of TDBComboBox.
  RegisterScriptProp("TDBLOOKUPCOMBOBOX.TEXT", &LookupComboBoxGetText);
  // The accessor's type is deduced from its address, so each name passed here must stand for a
  // single function; an overloaded one would not compile.
  RegisterListLines<TDBListBox, &TDBListBox::Items>("TDBLISTBOX.ITEMS");
  RegisterListLines<TDBComboBox, &TDBComboBox::Items>("TDBCOMBOBOX.ITEMS");
  RegisterListLines<TDBRadioGroup, &TDBRadioGroup::Items>("TDBRADIOGROUP.ITEMS");
  RegisterListLines<TDBRadioGroup, &TDBRadioGroup::Values>("TDBRADIOGROUP.VALUES");
  RegisterListLines<TDBNavigator, &TDBNavigator::Hints>("TDBNAVIGATOR.HINTS");
}

void RegisterDBCtrlConstants() {
  // The position in this array is the value a script gets, and NavigatorBtnClick casts that value
  // back to TNavigateBtn. The order must therefore follow the enumeration: nbFirst is 0, nbInsert
  // 4, nbRefresh 9. A name inserted in the middle shifts all those after it.
  const char* const buttons[] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                 "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
  Int64 ordinal = 0;
  for (const char* name : buttons) RegisterScriptConst(name, Int64Var(ordinal++));
}

}  // namespace

void RegisterDBCtrlsBindings() {
  // Every class named in the member rows is listed here. TDBMemo and TDBGrid are registered as
  // classes only and get no member rows from RegisterDBCtrlMembers.
  RegisterScriptClasses(
      {TDBEdit::StaticClass(), TDBText::StaticClass(), TDBCheckBox::StaticClass(),
       TDBComboBox::StaticClass(), TDBListBox::StaticClass(), TDBRadioGroup::StaticClass(),
       TDBMemo::StaticClass(), TDBImage::StaticClass(), TDBNavigator::StaticClass(),
       TDBLookupListBox::StaticClass(), TDBLookupComboBox::StaticClass(),
       TDBGrid::StaticClass()});
  RegisterDBCtrlMembers();
  RegisterDBCtrlConstants();
}

}  // namespace qel
