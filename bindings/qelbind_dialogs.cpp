// Scripts' common dialogs (files, colour, font, find and replace) and the
// message and input routines, with the constants of message types, buttons,
// a few colours and print ranges. Every dialog member checks its instance,
// so a script that calls one on nil or on another object gets an error.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/ui/dialogs.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- Dialog classes ------------------------------------------------------------------------

// The constructors move the instance to its owner and answer it.
template <class Dialog>
void DialogCreate(Variant& Result, TObject* Slf, Args A) {
  // The instance is checked before the owner argument is read, so a wrong object is reported first
  // and nothing has moved by then.
  Dialog* dialog = CheckClass<Dialog>(Slf);
  // The owner passes through CheckClassOrNil, not CheckClass, so a script may give nil for a
  // dialog that no component owns.
  MoveToOwner(dialog, CheckClassOrNil<TComponent>(ArgObj(A, 0)));
  Result = ObjVar(dialog);
}
template <class Dialog>
void DialogExecute(Variant& Result, TObject* Slf, Args) {
  // The template argument is the class the instance must have, so each EXECUTE entry in
  // RegisterDialogMembers checks for its own dialog class. Execute's answer is passed on as a
  // Boolean.
  Result = BoolVar(CheckClass<Dialog>(Slf)->Execute());
}

void OpenDialogGetFiles(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(CheckClass<TOpenDialog>(Slf)->Files());
}
void OpenDialogGetHistoryList(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(CheckClass<TOpenDialog>(Slf)->HistoryList());
}
// The lines are copied from the list given, which must be one.
void OpenDialogSetHistoryList(Variant&, TObject* Slf, Args A) {
  auto* dialog = CheckClass<TOpenDialog>(Slf);
  dialog->SetHistoryList(CheckClass<TStrings>(ArgObj(A, 0)));
}
void FindDialogCloseDialog(Variant&, TObject* Slf, Args) {
  CheckClass<TFindDialog>(Slf)->CloseDialog();
}
void FindDialogGetHandle(Variant& Result, TObject* Slf, Args) {
  // The braces refuse a narrowing conversion at compile time, so a handle type that does not fit a
  // QWord would not build.
  Result = Variant(QWord{CheckClass<TFindDialog>(Slf)->Handle()});
}
void FindDialogGetLeft(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(CheckClass<TFindDialog>(Slf)->Left());
}
void FindDialogSetLeft(Variant&, TObject* Slf, Args A) {
  auto* dialog = CheckClass<TFindDialog>(Slf);
  dialog->SetLeft(ArgInt(A, 0));
}
void FindDialogGetTop(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(CheckClass<TFindDialog>(Slf)->Top());
}
void FindDialogSetTop(Variant&, TObject* Slf, Args A) {
  auto* dialog = CheckClass<TFindDialog>(Slf);
  dialog->SetTop(ArgInt(A, 0));
}

// ---- Message and input routines ---------------------------------------------------------------

TMsgDlgType MessageTypeArg(Args A, std::size_t index) {
  // The mt constants are registered as Int64 values, so the ordinal is read at that width before
  // it becomes the enumeration.
  return static_cast<TMsgDlgType>(static_cast<Integer>(ArgInt64(A, index)));
}

// The count-first array of button ordinals, taken whole. An ordinal that
// names no button is left out: the set is a word of bits, one per button.
TMsgDlgButtons ButtonsArg(Args A, std::size_t index) {
  TMsgDlgButtons buttons;
  // An empty array leaves the set as it was constructed, and a button given twice counts once,
  // because Include adds to a set.
  for (const TVarRec& element : ArgArray(A, index)) {
    const Integer ordinal = element.VVariant().AsInteger();
    // The test relies on mbYes being the lowest and mbClose the highest button ordinal; a button
    // added outside that range would be dropped without an error. An ordinal of -1, for example,
    // is skipped and the rest of the array still counts.
    if (ordinal >= mbYes && ordinal <= mbClose) buttons.Include(static_cast<TMsgDlgBtn>(ordinal));
  }
  return buttons;
}

void CreateMessageDialogFunc(Variant& Result, TObject*, Args A) {
  const std::string message = ArgStr(A, 0);
  const TMsgDlgType type = MessageTypeArg(A, 1);
  // Message and type are already in locals because C++ leaves the order among the arguments of one
  // call open; only one conversion may stand inside the call if they are to run from left to
  // right. The answer is the dialog object, where MessageDlgFunc answers a number.
  Result = ObjVar(CreateMessageDialog(message, type, ButtonsArg(A, 2)));
}
void MessageDlgFunc(Variant& Result, TObject*, Args A) {
  const std::string message = ArgStr(A, 0);
  const TMsgDlgType type = MessageTypeArg(A, 1);
  const TMsgDlgButtons buttons = ButtonsArg(A, 2);
  // The help context is the last argument, so reading it inside the call still keeps the script's
  // order of conversions.
  Result = IntVar(MessageDlg(message, type, buttons, ArgInt(A, 3)));
}
void MessageDlgPosFunc(Variant& Result, TObject*, Args A) {
  const std::string message = ArgStr(A, 0);
  const TMsgDlgType type = MessageTypeArg(A, 1);
  const TMsgDlgButtons buttons = ButtonsArg(A, 2);
  const Integer helpContext = ArgInt(A, 3);
  const Integer x = ArgInt(A, 4);
  // Arguments 0 to 5 are message, type, buttons, help context, x and y. The first five are read
  // into locals, so that y is converted last.
  Result = IntVar(MessageDlgPos(message, type, buttons, helpContext, x, ArgInt(A, 5)));
}
void ShowMessageProc(Variant&, TObject*, Args A) { ShowMessage(ArgStr(A, 0)); }
void ShowMessagePosProc(Variant&, TObject*, Args A) {
  const std::string message = ArgStr(A, 0);
  const Integer x = ArgInt(A, 1);
  ShowMessagePos(message, x, ArgInt(A, 2));
}
void InputBoxFunc(Variant& Result, TObject*, Args A) {
  const std::string caption = ArgStr(A, 0);
  const std::string prompt = ArgStr(A, 1);
  // Only a text comes back, with no flag for Cancel such as InputQueryFunc gives. The default is
  // an ordinary value argument, so the script's own variable is not written.
  Result = StrVar(InputBox(caption, prompt, ArgStr(A, 2)));
}
// The variable's text goes in and whatever the query left comes back, also
// on Cancel.
void InputQueryFunc(Variant& Result, TObject*, Args A) {
  const std::string caption = ArgStr(A, 0);
  const std::string prompt = ArgStr(A, 1);
  // The query edits this local text by reference. The script's variable is written only after
  // InputQuery has returned, so an exception raised by the query leaves the variable as it was.
  std::string value = ArgStr(A, 2);
  Result = BoolVar(InputQuery(caption, prompt, value));
  // The variable holds a text from here on, even if it held a number before. Writing to the cell
  // needs the pkVar kind that RegisterMessageRoutines gives this third parameter.
  ArgCell(A, 2) = StrVar(std::move(value));
}

void RegisterDialogMembers() {
  // The list of kinds must match the indexes that the function reads: DialogCreate reads argument
  // 0, hence one pkValue, while pkNone marks a member without arguments.
  RegisterScriptFunc("TCOMMONDIALOG.CREATE", &DialogCreate<TCommonDialog>, {pkValue});
  RegisterScriptFunc("TOPENDIALOG.CREATE", &DialogCreate<TOpenDialog>, {pkValue});
  RegisterScriptFunc("TOPENDIALOG.EXECUTE", &DialogExecute<TOpenDialog>, {pkNone});
  // A property registered with one function can be read but not written; a second function, as
  // with HISTORYLIST, is its setter.
  RegisterScriptProp("TOPENDIALOG.FILES", &OpenDialogGetFiles);
  RegisterScriptProp("TOPENDIALOG.HISTORYLIST", &OpenDialogGetHistoryList,
                     &OpenDialogSetHistoryList);
  RegisterScriptFunc("TSAVEDIALOG.EXECUTE", &DialogExecute<TSaveDialog>, {pkNone});
  RegisterScriptFunc("TCOLORDIALOG.CREATE", &DialogCreate<TColorDialog>, {pkValue});
  RegisterScriptFunc("TCOLORDIALOG.EXECUTE", &DialogExecute<TColorDialog>, {pkNone});
  RegisterScriptFunc("TFONTDIALOG.CREATE", &DialogCreate<TFontDialog>, {pkValue});
  RegisterScriptFunc("TFONTDIALOG.EXECUTE", &DialogExecute<TFontDialog>, {pkNone});
  RegisterScriptFunc("TFINDDIALOG.CREATE", &DialogCreate<TFindDialog>, {pkValue});
  RegisterScriptProc("TFINDDIALOG.CLOSEDIALOG", &FindDialogCloseDialog, {pkNone});
  RegisterScriptFunc("TFINDDIALOG.EXECUTE", &DialogExecute<TFindDialog>, {pkNone});
  RegisterScriptProp("TFINDDIALOG.HANDLE", &FindDialogGetHandle);
  RegisterScriptProp("TFINDDIALOG.LEFT", &FindDialogGetLeft, &FindDialogSetLeft);
  RegisterScriptProp("TFINDDIALOG.TOP", &FindDialogGetTop, &FindDialogSetTop);
  RegisterScriptFunc("TREPLACEDIALOG.CREATE", &DialogCreate<TReplaceDialog>, {pkValue});
}

void RegisterMessageRoutines() {
  // The pkArray in third place is what ButtonsArg(A, 2) reads. Moving a parameter means changing
  // the index in the function and the list here together.
  RegisterScriptFunc("CREATEMESSAGEDIALOG", &CreateMessageDialogFunc, {pkValue, pkValue, pkArray});
  RegisterScriptFunc("MESSAGEDLG", &MessageDlgFunc, {pkValue, pkValue, pkArray, pkValue});
  RegisterScriptFunc("MESSAGEDLGPOS", &MessageDlgPosFunc,
                     {pkValue, pkValue, pkArray, pkValue, pkValue, pkValue});
  RegisterScriptProc("SHOWMESSAGE", &ShowMessageProc, {pkValue});
  RegisterScriptProc("SHOWMESSAGEPOS", &ShowMessagePosProc, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("INPUTBOX", &InputBoxFunc, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("INPUTQUERY", &InputQueryFunc, {pkValue, pkValue, pkVar});
}

void RegisterDialogConstants() {
  // These values come from the platform's enumerations, so a script's constants follow them, and
  // ButtonsArg and MessageTypeArg can cast the numbers straight back.
  const struct {
    const char* name;
    Int64 value;
  } ordinals[] = {{"mtWarning", mtWarning}, {"mtError", mtError},   {"mtInformation", mtInformation},
                  {"mtCustom", mtCustom},   {"mtConfirmation", mtConfirmation},
                  {"mbYes", mbYes},         {"mbNo", mbNo},         {"mbOK", mbOK},
                  {"mbCancel", mbCancel},   {"mbAbort", mbAbort},   {"mbRetry", mbRetry},
                  {"mbIgnore", mbIgnore},   {"mbAll", mbAll},       {"mbHelp", mbHelp}};
  for (const auto& ordinal : ordinals) RegisterScriptConst(ordinal.name, Int64Var(ordinal.value));
  // Colours hold red in the lowest byte, then green, then blue, the reverse of the usual web
  // notation. So clRed is 0x0000FF, clBlue is 0xFF0000, and clMaroon, 0x000080, is red at 128 of
  // 255.
  const struct {
    const char* name;
    Integer value;
  } colours[] = {{"clBlack", 0},        {"clGreen", 0x008000}, {"clGray", 0x808080},
                 {"clRed", 0x0000FF},   {"clBlue", 0xFF0000},  {"clWhite", 0xFFFFFF},
                 {"clMaroon", 0x000080}};
  for (const auto& colour : colours) RegisterScriptConst(colour.name, IntVar(colour.value));
  // The print ranges are plain numbers, not enumeration members, so nothing here ties them to a
  // platform type if its order changes.
  RegisterScriptConst("prAllPages", Int64Var(0));
  RegisterScriptConst("prSelection", Int64Var(1));
  RegisterScriptConst("prPageNums", Int64Var(2));
}

}  // namespace

// The functions above have internal linkage, so the rest of the program reaches them only through
// the pointers registered from here.
void RegisterDialogsBindings() {
  RegisterScriptClasses({TCommonDialog::StaticClass(), TOpenDialog::StaticClass(),
                         TSaveDialog::StaticClass(), TColorDialog::StaticClass(),
                         TFontDialog::StaticClass(), TFindDialog::StaticClass(),
                         TReplaceDialog::StaticClass()});
  RegisterDialogMembers();
  RegisterMessageRoutines();
  RegisterDialogConstants();
}

}  // namespace qel
