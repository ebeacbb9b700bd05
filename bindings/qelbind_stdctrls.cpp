// Scripts' view of the standard controls: constructors, the selection and
// clipboard of edits, the lines of memos, the items of combo and list boxes
// and the click of a button, the properties of labels, edits, memos, combo
// boxes, buttons, check boxes, radio buttons, list boxes and scroll bars in
// the types scripts expect of them, with the alignment, character-case,
// scroll-style, combo-box, check-box and list-box constants.
#include <algorithm>

#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- TCustomEdit ----------------------------------------------------------------------------

TCustomEdit* EditOf(TObject* Slf) { return CheckClass<TCustomEdit>(Slf); }

// The six methods without arguments share one shape: EditOf checks that the script's object is a
// TCustomEdit, then the call goes straight to the control. Result and the argument span stay
// unnamed because these handlers are registered as procedures with pkNone, so there is nothing to
// answer or convert.
void EditClear(Variant&, TObject* Slf, Args) { EditOf(Slf)->Clear(); }
void EditClearSelection(Variant&, TObject* Slf, Args) { EditOf(Slf)->ClearSelection(); }
void EditCopyToClipboard(Variant&, TObject* Slf, Args) { EditOf(Slf)->CopyToClipboard(); }
void EditCutToClipboard(Variant&, TObject* Slf, Args) { EditOf(Slf)->CutToClipboard(); }
void EditPasteFromClipboard(Variant&, TObject* Slf, Args) { EditOf(Slf)->PasteFromClipboard(); }
void EditSelectAll(Variant&, TObject* Slf, Args) { EditOf(Slf)->SelectAll(); }
// Getters wrap the control's value in the Variant type a script expects, here a boolean rather
// than a number, so that Modified can stand directly in a condition.
void EditGetModified(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(EditOf(Slf)->Modified());
}
// Setters receive the new value as argument 0 and have nothing to answer. The object is checked in
// a statement of its own, so a wrong object stops the call before the argument is converted.
void EditSetModified(Variant&, TObject* Slf, Args A) {
  TCustomEdit* edit = EditOf(Slf);
  edit->SetModified(ArgBool(A, 0));
}
void EditGetSelLength(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(EditOf(Slf)->SelLength());
}
// The length is converted to an Integer and passed on as it comes. There is no range check at this
// level; how a negative or too large value is treated is up to the control's setter.
void EditSetSelLength(Variant&, TObject* Slf, Args A) {
  TCustomEdit* edit = EditOf(Slf);
  edit->SetSelLength(ArgInt(A, 0));
}
void EditGetSelStart(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(EditOf(Slf)->SelStart());
}
void EditSetSelStart(Variant&, TObject* Slf, Args A) {
  TCustomEdit* edit = EditOf(Slf);
  edit->SetSelStart(ArgInt(A, 0));
}
void EditGetSelText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(EditOf(Slf)->SelText());
}
// The value goes through ArgStr, so the control receives a std::string of its own and does not
// depend on the script variable it came from.
void EditSetSelText(Variant&, TObject* Slf, Args A) {
  TCustomEdit* edit = EditOf(Slf);
  edit->SetSelText(ArgStr(A, 0));
}

// ---- TCustomMemo ----------------------------------------------------------------------------

// The line and item lists are typed TStrings for the compiler, so that a
// script reaches the list bindings through them: M.Lines.Add('x').

// The lines of another list are copied into the memo's own list, which the
// setter dereferences: nil is refused.
void MemoGetLines(Variant& Result, TObject* Slf, Args) {
  // The answer carries the list object that Lines() returns, not its text, which is what lets a
  // script go on to call list methods on it.
  Result = ObjVar(CheckClass<TCustomMemo>(Slf)->Lines());
}
void MemoSetLines(Variant&, TObject* Slf, Args A) {
  TCustomMemo* memo = CheckClass<TCustomMemo>(Slf);
  // Two steps guard the assignment: ArgObj takes an object out of the Variant, and CheckClass
  // narrows it to TStrings. An object of another class is stopped here and does not reach
  // SetLines.
  memo->SetLines(CheckClass<TStrings>(ArgObj(A, 0)));
}

// ---- TCustomComboBox ------------------------------------------------------------------------

TCustomComboBox* ComboOf(TObject* Slf) { return CheckClass<TCustomComboBox>(Slf); }

// Combo boxes have their own selection handlers, although the script names match those of edits,
// because ComboOf checks for TCustomComboBox where EditOf checks for TCustomEdit. The two sets
// cannot be exchanged.
void ComboSelectAll(Variant&, TObject* Slf, Args) { ComboOf(Slf)->SelectAll(); }
void ComboGetDroppedDown(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ComboOf(Slf)->DroppedDown());
}
void ComboSetDroppedDown(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetDroppedDown(ArgBool(A, 0));
}
void ComboGetItems(Variant& Result, TObject* Slf, Args) { Result = ObjVar(ComboOf(Slf)->Items()); }
// As with the lines of a memo, the argument must be a TStrings object before the control's setter
// sees it; the check on the combo box itself comes first.
void ComboSetItems(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetItems(CheckClass<TStrings>(ArgObj(A, 0)));
}
void ComboGetItemIndex(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ComboOf(Slf)->ItemIndex());
}
// The index is not checked against the number of items here, so a value such as -1 reaches
// SetItemIndex unchanged.
void ComboSetItemIndex(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetItemIndex(ArgInt(A, 0));
}
void ComboGetSelLength(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ComboOf(Slf)->SelLength());
}
void ComboSetSelLength(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetSelLength(ArgInt(A, 0));
}
void ComboGetSelStart(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ComboOf(Slf)->SelStart());
}
void ComboSetSelStart(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetSelStart(ArgInt(A, 0));
}
void ComboGetSelText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ComboOf(Slf)->SelText());
}
void ComboSetSelText(Variant&, TObject* Slf, Args A) {
  TCustomComboBox* combo = ComboOf(Slf);
  combo->SetSelText(ArgStr(A, 0));
}

// ---- TButton and TCustomListBox -------------------------------------------------------------

void ButtonClick(Variant&, TObject* Slf, Args) { CheckClass<TButton>(Slf)->Click(); }

// The check is against the custom base class and not TListBox, because the handlers that use it
// are registered under TCUSTOMLISTBOX and serve the classes derived from it as well.
TCustomListBox* ListBoxOf(TObject* Slf) { return CheckClass<TCustomListBox>(Slf); }

void ListBoxClear(Variant&, TObject* Slf, Args) { ListBoxOf(Slf)->Clear(); }
void ListBoxGetItems(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ListBoxOf(Slf)->Items());
}
// This follows the same order as the memo and combo-box setters: first the list box, then the
// argument as an object, then that object as a TStrings.
void ListBoxSetItems(Variant&, TObject* Slf, Args A) {
  TCustomListBox* listBox = ListBoxOf(Slf);
  listBox->SetItems(CheckClass<TStrings>(ArgObj(A, 0)));
}
void ListBoxGetItemIndex(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ListBoxOf(Slf)->ItemIndex());
}
void ListBoxSetItemIndex(Variant&, TObject* Slf, Args A) {
  TCustomListBox* listBox = ListBoxOf(Slf);
  listBox->SetItemIndex(ArgInt(A, 0));
}
void ListBoxGetTopIndex(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ListBoxOf(Slf)->TopIndex());
}
// Like ItemIndex, the value is handed on without a range check, so any limit is applied by the
// control.
void ListBoxSetTopIndex(Variant&, TObject* Slf, Args A) {
  TCustomListBox* listBox = ListBoxOf(Slf);
  listBox->SetTopIndex(ArgInt(A, 0));
}

// ---- Properties of the concrete controls ---------------------------------------------------

// A property row of a control class: its published property of the same
// name, read and written in the row's conversion word, so that the library's
// setter runs with its side effects.
enum TRowWord { rwInt, rwInt64, rwBool, rwStr, rwObj, rwWord, rwChar };

// A property name as a template argument.
template <std::size_t N>
struct TRowName {
  // The constructor is constexpr and not explicit, so a plain literal can be written in the
  // template argument list. N counts the terminating null: "Max" gives N = 4, and name can be
  // passed on as an ordinary C string. The array has to stay public, since a class type used as a
  // template argument may have no private members.
  constexpr TRowName(const char (&text)[N]) { std::copy_n(text, N, name); }
  char name[N];
};

// Each combination of class, property name and conversion word makes a separate function with the
// plain handler signature. A row therefore needs no stored state, and each instance takes just one
// branch of the switch.
template <class T, TRowName Name, TRowWord W>
void RowGet(Variant& Result, TObject* Slf, Args) {
  T* control = CheckClass<T>(Slf);
  // The property is looked up on every call, in the object at hand, by the name given as template
  // argument. The upper-case registered name plays no part in this lookup.
  const TPropInfo& prop = FindPropInfo(control, Name.name);
  switch (W) {
    // The ordinal is narrowed to Integer, so this word suits properties that hold 32-bit numbers,
    // such as MaxLength or Position.
    case rwInt: Result = IntVar(static_cast<Integer>(GetOrdProp(control, prop))); break;
    // The ordinal keeps its full width. Enumerated properties use this word, which gives them the
    // same Variant type as the constants registered below.
    case rwInt64: Result = Int64Var(GetOrdProp(control, prop)); break;
    case rwBool: Result = BoolVar(GetOrdProp(control, prop) != 0); break;
    case rwStr: Result = StrVar(GetStrProp(control, prop)); break;
    case rwObj: Result = ObjVar(GetObjectProp(control, prop)); break;
    // Only the low 16 bits are kept, so the row gives values from 0 to 65535.
    case rwWord: Result = WordVar(static_cast<Word>(GetOrdProp(control, prop))); break;
    // The ordinal is taken as a character code: 42 is answered as the character '*', not as the
    // number 42.
    case rwChar: Result = CharVar(static_cast<char>(GetOrdProp(control, prop))); break;
  }
}

// This is the mirror of RowGet. The same word W must drive both, so that a value read from a
// property can be written back in the same type.
template <class T, TRowName Name, TRowWord W>
void RowSet(Variant&, TObject* Slf, Args A) {
  T* control = CheckClass<T>(Slf);
  const TPropInfo& prop = FindPropInfo(control, Name.name);
  switch (W) {
    case rwInt: SetOrdProp(control, prop, ArgInt(A, 0)); break;
    case rwInt64: SetOrdProp(control, prop, ArgInt64(A, 0)); break;
    // A boolean is stored as exactly 1 or 0, the ordinals of a boolean property, whatever form the
    // argument had before ArgBool converted it.
    case rwBool: SetOrdProp(control, prop, ArgBool(A, 0) ? 1 : 0); break;
    case rwStr: SetStrProp(control, prop, ArgStr(A, 0)); break;
    case rwObj: SetObjectProp(control, prop, ArgObj(A, 0)); break;
    case rwWord: SetOrdProp(control, prop, ArgWord(A, 0)); break;
    case rwChar: {
      // The first character of the text; an empty text gives the null character.
      const std::string text = ArgStr(A, 0);
      // The cast to unsigned char keeps codes above 127 positive. Where char is signed, the byte
      // 0xC0 would otherwise be stored as -64 instead of 192. The text "*#" stores 42 and drops
      // the rest.
      SetOrdProp(control, prop, text.empty() ? 0 : static_cast<unsigned char>(text[0]));
      break;
    }
  }
}

// One call installs both handlers of a row, so each row can be read and written. The class T and
// the class prefix of registeredName must agree: T is what the handlers check, while the prefix is
// where scripts find the property.
template <class T, TRowName Name, TRowWord W>
void RegisterRow(const std::string& registeredName) {
  RegisterScriptProp(registeredName, &RowGet<T, Name, W>, &RowSet<T, Name, W>);
}

void RegisterLabelRows() {
  // A centred label reads as the 64-bit number 2, the same type and value as the taCenter
  // constant.
  RegisterRow<TLabel, "Alignment", rwInt64>("TLABEL.ALIGNMENT");
  RegisterRow<TLabel, "AutoSize", rwBool>("TLABEL.AUTOSIZE");
  // This is the one row that carries an object, so its value passes through ObjVar and ArgObj
  // instead of an ordinal conversion.
  RegisterRow<TLabel, "FocusControl", rwObj>("TLABEL.FOCUSCONTROL");
  RegisterRow<TLabel, "ShowAccelChar", rwBool>("TLABEL.SHOWACCELCHAR");
  RegisterRow<TLabel, "Transparent", rwBool>("TLABEL.TRANSPARENT");
  RegisterRow<TLabel, "WordWrap", rwBool>("TLABEL.WORDWRAP");
}

// These rows add to the members registered under TCUSTOMEDIT. They sit on TEDIT because their
// handlers check for TEdit, so a memo does not pass through them.
void RegisterEditRows() {
  RegisterRow<TEdit, "AutoSelect", rwBool>("TEDIT.AUTOSELECT");
  RegisterRow<TEdit, "AutoSize", rwBool>("TEDIT.AUTOSIZE");
  RegisterRow<TEdit, "BorderStyle", rwInt64>("TEDIT.BORDERSTYLE");
  RegisterRow<TEdit, "CharCase", rwInt64>("TEDIT.CHARCASE");
  RegisterRow<TEdit, "MaxLength", rwInt>("TEDIT.MAXLENGTH");
  // This is the one character row: a script assigns a text and its first character is stored,
  // while an empty text stores 0.
  RegisterRow<TEdit, "PasswordChar", rwChar>("TEDIT.PASSWORDCHAR");
  RegisterRow<TEdit, "ReadOnly", rwBool>("TEDIT.READONLY");
}

void RegisterMemoRows() {
  RegisterRow<TMemo, "Alignment", rwInt64>("TMEMO.ALIGNMENT");
  // The values are those of the ss constants, from ssNone 0 to ssBoth 3.
  RegisterRow<TMemo, "ScrollBars", rwInt64>("TMEMO.SCROLLBARS");
  RegisterRow<TMemo, "WantReturns", rwBool>("TMEMO.WANTRETURNS");
  RegisterRow<TMemo, "WantTabs", rwBool>("TMEMO.WANTTABS");
  RegisterRow<TMemo, "WordWrap", rwBool>("TMEMO.WORDWRAP");
}

void RegisterComboBoxRows() {
  // The values are those of the cs constants; assigning csDropDownList stores 2.
  RegisterRow<TComboBox, "Style", rwInt64>("TCOMBOBOX.STYLE");
  RegisterRow<TComboBox, "ItemHeight", rwInt>("TCOMBOBOX.ITEMHEIGHT");
  RegisterRow<TComboBox, "MaxLength", rwInt>("TCOMBOBOX.MAXLENGTH");
  RegisterRow<TComboBox, "Sorted", rwBool>("TCOMBOBOX.SORTED");
}

void RegisterButtonRows() {
  RegisterRow<TButton, "Cancel", rwBool>("TBUTTON.CANCEL");
  RegisterRow<TButton, "Default", rwBool>("TBUTTON.DEFAULT");
  // The result is a plain number and not one of the enumerations, so it uses the 32-bit word.
  RegisterRow<TButton, "ModalResult", rwInt>("TBUTTON.MODALRESULT");
}

void RegisterCheckBoxRows() {
  RegisterRow<TCheckBox, "Alignment", rwInt64>("TCHECKBOX.ALIGNMENT");
  RegisterRow<TCheckBox, "AllowGrayed", rwBool>("TCHECKBOX.ALLOWGRAYED");
  RegisterRow<TCheckBox, "Checked", rwBool>("TCHECKBOX.CHECKED");
  // State has three values, cbUnchecked 0, cbChecked 1 and cbGrayed 2, whereas Checked answers
  // only true or false. A script that must recognise the grayed state has to read this row.
  RegisterRow<TCheckBox, "State", rwInt64>("TCHECKBOX.STATE");
}

void RegisterListBoxRows() {
  RegisterRow<TListBox, "Columns", rwInt>("TLISTBOX.COLUMNS");
  RegisterRow<TListBox, "ExtendedSelect", rwBool>("TLISTBOX.EXTENDEDSELECT");
  RegisterRow<TListBox, "IntegralHeight", rwBool>("TLISTBOX.INTEGRALHEIGHT");
  RegisterRow<TListBox, "ItemHeight", rwInt>("TLISTBOX.ITEMHEIGHT");
  RegisterRow<TListBox, "MultiSelect", rwBool>("TLISTBOX.MULTISELECT");
  RegisterRow<TListBox, "Sorted", rwBool>("TLISTBOX.SORTED");
  // The numbering differs from that of combo-box styles: 2 means lbOwnerDrawVariable here but
  // csDropDownList there. Constants are registered as bare numbers, so nothing in their values
  // tells the two families apart.
  RegisterRow<TListBox, "Style", rwInt64>("TLISTBOX.STYLE");
}

void RegisterScrollBarRows() {
  RegisterRow<TScrollBar, "Kind", rwInt64>("TSCROLLBAR.KIND");
  // The two change steps use the 16-bit word, unlike Min, Max and Position, which are 32-bit
  // numbers.
  RegisterRow<TScrollBar, "LargeChange", rwWord>("TSCROLLBAR.LARGECHANGE");
  RegisterRow<TScrollBar, "Max", rwInt>("TSCROLLBAR.MAX");
  RegisterRow<TScrollBar, "Min", rwInt>("TSCROLLBAR.MIN");
  RegisterRow<TScrollBar, "Position", rwInt>("TSCROLLBAR.POSITION");
  RegisterRow<TScrollBar, "SmallChange", rwWord>("TSCROLLBAR.SMALLCHANGE");
}

// ---- Registration ---------------------------------------------------------------------------

void RegisterStdCtrlMembers() {
  // Constructors are registered as functions because they answer the new object. CreateInOwner is
  // instantiated once for each class and takes a single argument by value.
  RegisterScriptFunc("TGROUPBOX.CREATE", &CreateInOwner<TGroupBox>, {pkValue});
  RegisterScriptFunc("TCUSTOMLABEL.CREATE", &CreateInOwner<TCustomLabel>, {pkValue});
  RegisterLabelRows();

  RegisterScriptFunc("TCUSTOMEDIT.CREATE", &CreateInOwner<TCustomEdit>, {pkValue});
  RegisterScriptProc("TCUSTOMEDIT.CLEAR", &EditClear, {pkNone});
  RegisterScriptProc("TCUSTOMEDIT.CLEARSELECTION", &EditClearSelection, {pkNone});
  RegisterScriptProc("TCUSTOMEDIT.COPYTOCLIPBOARD", &EditCopyToClipboard, {pkNone});
  RegisterScriptProc("TCUSTOMEDIT.CUTTOCLIPBOARD", &EditCutToClipboard, {pkNone});
  RegisterScriptProc("TCUSTOMEDIT.PASTEFROMCLIPBOARD", &EditPasteFromClipboard, {pkNone});
  RegisterScriptProc("TCUSTOMEDIT.SELECTALL", &EditSelectAll, {pkNone});
  RegisterScriptProp("TCUSTOMEDIT.MODIFIED", &EditGetModified, &EditSetModified);
  RegisterScriptProp("TCUSTOMEDIT.SELLENGTH", &EditGetSelLength, &EditSetSelLength);
  RegisterScriptProp("TCUSTOMEDIT.SELSTART", &EditGetSelStart, &EditSetSelStart);
  RegisterScriptProp("TCUSTOMEDIT.SELTEXT", &EditGetSelText, &EditSetSelText);
  RegisterEditRows();

  RegisterScriptFunc("TCUSTOMMEMO.CREATE", &CreateInOwner<TCustomMemo>, {pkValue});
  RegisterScriptProp("TCUSTOMMEMO.LINES:TStrings", &MemoGetLines, &MemoSetLines);
  RegisterMemoRows();

  RegisterScriptProc("TCUSTOMCOMBOBOX.SELECTALL", &ComboSelectAll, {pkNone});
  RegisterScriptProp("TCUSTOMCOMBOBOX.DROPPEDDOWN", &ComboGetDroppedDown, &ComboSetDroppedDown);
  RegisterScriptProp("TCUSTOMCOMBOBOX.ITEMS:TStrings", &ComboGetItems, &ComboSetItems);
  RegisterScriptProp("TCUSTOMCOMBOBOX.ITEMINDEX", &ComboGetItemIndex, &ComboSetItemIndex);
  RegisterScriptProp("TCUSTOMCOMBOBOX.SELLENGTH", &ComboGetSelLength, &ComboSetSelLength);
  RegisterScriptProp("TCUSTOMCOMBOBOX.SELSTART", &ComboGetSelStart, &ComboSetSelStart);
  RegisterScriptProp("TCUSTOMCOMBOBOX.SELTEXT", &ComboGetSelText, &ComboSetSelText);
  RegisterComboBoxRows();

  RegisterScriptFunc("TBUTTON.CREATE", &CreateInOwner<TButton>, {pkValue});
  RegisterScriptProc("TBUTTON.CLICK", &ButtonClick, {pkNone});
  RegisterButtonRows();
  RegisterCheckBoxRows();
  RegisterScriptFunc("TRADIOBUTTON.CREATE", &CreateInOwner<TRadioButton>, {pkValue});
  // Radio buttons have a single row, so it is registered in place rather than through a function
  // of its own.
  RegisterRow<TRadioButton, "Alignment", rwInt64>("TRADIOBUTTON.ALIGNMENT");

  RegisterScriptFunc("TCUSTOMLISTBOX.CREATE", &CreateInOwner<TCustomListBox>, {pkValue});
  RegisterScriptProc("TCUSTOMLISTBOX.CLEAR", &ListBoxClear, {pkNone});
  RegisterScriptProp("TCUSTOMLISTBOX.ITEMS:TStrings", &ListBoxGetItems, &ListBoxSetItems);
  RegisterScriptProp("TCUSTOMLISTBOX.ITEMINDEX", &ListBoxGetItemIndex, &ListBoxSetItemIndex);
  RegisterScriptProp("TCUSTOMLISTBOX.TOPINDEX", &ListBoxGetTopIndex, &ListBoxSetTopIndex);
  RegisterListBoxRows();
  RegisterScriptFunc("TSCROLLBAR.CREATE", &CreateInOwner<TScrollBar>, {pkValue});
  RegisterScrollBarRows();
}

// Row by row of the library's table: alignment, character case, scroll
// styles, combo-box styles, check states and list-box styles.
void RegisterStdCtrlConstants() {
  struct Constant {
    const char* name;
    Int64 value;
  };
  // The numbers are the ordinals that the rows above pass to the controls, so changing one makes
  // scripts set a different value. They do not always follow the order in which names are listed:
  // taCenter is 2 and taRightJustify is 1.
  static const Constant constants[] = {
      {"taLeftJustify", 0},    {"taCenter", 2},         {"taRightJustify", 1},
      {"ecUpperCase", 1},      {"ecLowerCase", 2},      {"ecNormal", 0},
      {"ssNone", 0},           {"ssHorizontal", 1},     {"ssVertical", 2},
      {"ssBoth", 3},           {"csDropDown", 0},       {"csSimple", 1},
      {"csDropDownList", 2},   {"csOwnerDrawFixed", 3}, {"csOwnerDrawVariable", 4},
      {"cbUnchecked", 0},      {"cbChecked", 1},        {"cbGrayed", 2},
      {"lbStandard", 0},       {"lbOwnerDrawFixed", 1}, {"lbOwnerDrawVariable", 2},
  };
  // Int64Var matches the rwInt64 rows, so a property and its constant meet in the same Variant
  // type when a script compares them.
  for (const Constant& c : constants) RegisterScriptConst(c.name, Int64Var(c.value));
}

}  // namespace

// This is the entry point, the rest being local to the unnamed namespace. Classes are registered
// first, so they are already known when the members that carry their names as prefixes follow; the
// constants come last and depend on neither.
void RegisterStdCtrlsBindings() {
  RegisterScriptClasses({TMemo::StaticClass(), TEdit::StaticClass(), TLabel::StaticClass(),
                         TButton::StaticClass(), TComboBox::StaticClass(),
                         TScrollBar::StaticClass(), TListBox::StaticClass(),
                         TCustomListBox::StaticClass(), TRadioButton::StaticClass(),
                         TCheckBox::StaticClass(), TCustomComboBox::StaticClass(),
                         TCustomEdit::StaticClass(), TGroupBox::StaticClass(),
                         TCustomLabel::StaticClass()});
  RegisterStdCtrlMembers();
  RegisterStdCtrlConstants();
}

}  // namespace qel
