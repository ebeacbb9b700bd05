// Scripts' forms, data modules, the screen and the application object, the
// menu and button classes (reached through their published properties), the
// constants of close actions, form styles, modal results, border styles and
// scroll bars, and the global "Application".
#include <exception>

#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/classes/datamodule.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- Constructors ---------------------------------------------------------------------------

// A form or data module made with "CreateComponent" moves to its owner; the
// constructor answers the same instance.
template <class T>
void MoveToOwnerCreate(Variant& Result, TObject* Slf, Args A) {
  // T is TForm or TDataModule. An instance of another class is refused before the owner is looked
  // at, so a failed call moves nothing.
  T* instance = CheckClass<T>(Slf);
  // Nil is accepted as the owner, unlike nil as the instance.
  MoveToOwner(instance, CheckClassOrNil<TComponent>(ArgObj(A, 0)));
  Result = ObjVar(instance);
}

// ---- TForm ----------------------------------------------------------------------------------

TForm* FormOf(TObject* Slf) { return CheckClass<TForm>(Slf); }

// The form functions go through FormOf, so a wrong or nil instance raises an error before any
// method of the form runs. Procedures leave Result unnamed because they have nothing to answer.
void FormCascade(Variant&, TObject* Slf, Args) { FormOf(Slf)->Cascade(); }
void FormClose(Variant&, TObject* Slf, Args) { FormOf(Slf)->Close(); }
void FormCloseQuery(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FormOf(Slf)->CloseQuery());
}
void FormFocusControl(Variant&, TObject* Slf, Args A) {
  TForm* form = FormOf(Slf);
  // CheckClass, not CheckClassOrNil, guards the argument: a script cannot pass nil to clear the
  // focus, and a control that is no TWinControl is refused too.
  form->FocusControl(CheckClass<TWinControl>(ArgObj(A, 0)));
}
void FormHide(Variant&, TObject* Slf, Args) { FormOf(Slf)->Hide(); }
void FormNext(Variant&, TObject* Slf, Args) { FormOf(Slf)->Next(); }
void FormPrevious(Variant&, TObject* Slf, Args) { FormOf(Slf)->Previous(); }
// Release is IInterface's in this class model; the form's own is ReleaseForm.
void FormRelease(Variant&, TObject* Slf, Args) { FormOf(Slf)->ReleaseForm(); }
void FormShow(Variant&, TObject* Slf, Args) { FormOf(Slf)->Show(); }
// The modal result comes back as an Integer, to be compared with the mr constants. Those are
// registered as ShortInt values, so the two sides differ in Variant type though not in number.
void FormShowModal(Variant& Result, TObject* Slf, Args) { Result = IntVar(FormOf(Slf)->ShowModal()); }
void FormTile(Variant&, TObject* Slf, Args) { FormOf(Slf)->Tile(); }
void FormGetActive(Variant& Result, TObject* Slf, Args) { Result = BoolVar(FormOf(Slf)->Active()); }
void FormGetActiveMDIChild(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(FormOf(Slf)->ActiveMDIChild());
}
void FormGetModalResult(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(FormOf(Slf)->ModalResult());
}
void FormSetModalResult(Variant&, TObject* Slf, Args A) {
  TForm* form = FormOf(Slf);
  // The value is taken as a plain integer, so a script may set a number of its own as well as one
  // of the mr constants.
  form->SetModalResult(ArgInt(A, 0));
}
void FormGetMDIChildCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(FormOf(Slf)->MDIChildCount());
}

// ---- TScreen --------------------------------------------------------------------------------

TScreen* ScreenOf(TObject* Slf) { return CheckClass<TScreen>(Slf); }

void ScreenGetActiveControl(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ScreenOf(Slf)->ActiveControl());
}
void ScreenGetActiveForm(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ScreenOf(Slf)->ActiveForm());
}
void ScreenGetCursor(Variant& Result, TObject* Slf, Args) {
  // Cursor numbers are signed 16-bit values. ScreenSetCursor reads the same width, so a negative
  // cursor number survives being read, kept by the script and set again.
  Result = SmallintVar(ScreenOf(Slf)->Cursor());
}
void ScreenSetCursor(Variant&, TObject* Slf, Args A) {
  TScreen* screen = ScreenOf(Slf);
  screen->SetCursor(ArgSmallint(A, 0));
}
void ScreenGetDataModuleCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ScreenOf(Slf)->DataModuleCount());
}
void ScreenGetFonts(Variant& Result, TObject* Slf, Args) { Result = ObjVar(ScreenOf(Slf)->Fonts()); }
void ScreenGetHeight(Variant& Result, TObject* Slf, Args) { Result = IntVar(ScreenOf(Slf)->Height()); }
void ScreenGetPixelsPerInch(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ScreenOf(Slf)->PixelsPerInch());
}
void ScreenGetWidth(Variant& Result, TObject* Slf, Args) { Result = IntVar(ScreenOf(Slf)->Width()); }
void ScreenGetFormCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ScreenOf(Slf)->FormCount());
}
void ScreenGetForm(Variant& Result, TObject* Slf, Args A) {
  TScreen* screen = ScreenOf(Slf);
  // Argument 0 is the index in the script's brackets, and it goes to Forms as given; this function
  // applies no range of its own. TSCREEN.FORMCOUNT gives a script the number of forms to loop
  // over.
  Result = ObjVar(screen->Forms(ArgInt(A, 0)));
}

// ---- TApplication ---------------------------------------------------------------------------

TApplication* ApplicationOf(TObject* Slf) { return CheckClass<TApplication>(Slf); }

void ApplicationBringToFront(Variant&, TObject* Slf, Args) { ApplicationOf(Slf)->BringToFront(); }
// The application handles the exception being handled now; a script that
// calls this outside any has none to hand over, and the platform would end
// the process looking for one.
void ApplicationHandleException(Variant&, TObject* Slf, Args A) {
  // The instance and the sender are checked before the test for an exception, so a wrong or nil
  // sender raises an error even when there is nothing to handle.
  TApplication* application = ApplicationOf(Slf);
  TObject* sender = CheckClass<TObject>(ArgObj(A, 0));
  // The pointer is null unless a C++ handler is active on this thread, further up the call stack.
  // The call therefore does something only in a script that runs, directly or indirectly, from
  // inside a catch block.
  if (std::current_exception()) application->HandleException(sender);
}
void ApplicationHandleMessage(Variant&, TObject* Slf, Args) { ApplicationOf(Slf)->HandleMessage(); }
void ApplicationHelpCommand(Variant& Result, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  const Word command = ArgWord(A, 0);
  // The command is a 16-bit word, but its data is read at 64 bits, wide enough for a pointer-sized
  // value. The command is converted first, because it already sits in a local.
  Result = BoolVar(application->HelpCommand(command, ArgInt64(A, 1)));
}
void ApplicationHelpContext(Variant& Result, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  Result = BoolVar(application->HelpContext(ArgInt(A, 0)));
}
void ApplicationProcessMessages(Variant&, TObject* Slf, Args) {
  // Event handlers may run before this returns, so what a script read from forms or controls
  // beforehand may have changed afterwards.
  ApplicationOf(Slf)->ProcessMessages();
}
void ApplicationGetActive(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ApplicationOf(Slf)->Active());
}
void ApplicationGetExeName(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ApplicationOf(Slf)->ExeName());
}
// The rows of properties that the application publishes: type information
// answers for them first, so these registrations stand only where it does not.
void ApplicationGetHelpFile(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ApplicationOf(Slf)->HelpFile());
}
void ApplicationSetHelpFile(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  // Like the other setters, this one checks the instance first and converts the script's value
  // after that, so a wrong object is reported ahead of a bad value.
  application->SetHelpFile(ArgStr(A, 0));
}
void ApplicationGetHint(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ApplicationOf(Slf)->Hint());
}
void ApplicationSetHint(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetHint(ArgStr(A, 0));
}
void ApplicationGetHintColor(Variant& Result, TObject* Slf, Args) {
  // The colour is a plain integer in the same form as the cl constants of the dialog bindings,
  // where 0xFF0000 is blue.
  Result = IntVar(ApplicationOf(Slf)->HintColor());
}
void ApplicationSetHintColor(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetHintColor(ArgInt(A, 0));
}
void ApplicationGetHintPause(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ApplicationOf(Slf)->HintPause());
}
void ApplicationSetHintPause(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetHintPause(ArgInt(A, 0));
}
void ApplicationGetHintShortPause(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ApplicationOf(Slf)->HintShortPause());
}
void ApplicationSetHintShortPause(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetHintShortPause(ArgInt(A, 0));
}
void ApplicationGetHintHidePause(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ApplicationOf(Slf)->HintHidePause());
}
void ApplicationSetHintHidePause(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetHintHidePause(ArgInt(A, 0));
}
void ApplicationMainForm(Variant& Result, TObject* Slf, Args) {
  // This is registered as a function without arguments, not as a property, and has no setter, so
  // scripts can read the main form but not replace it through this entry.
  Result = ObjVar(ApplicationOf(Slf)->MainForm());
}
void ApplicationGetShowHint(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ApplicationOf(Slf)->ShowHint());
}
void ApplicationSetShowHint(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetShowHint(ArgBool(A, 0));
}
void ApplicationGetShowMainForm(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ApplicationOf(Slf)->ShowMainForm());
}
void ApplicationSetShowMainForm(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetShowMainForm(ArgBool(A, 0));
}
void ApplicationGetTitle(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ApplicationOf(Slf)->Title());
}
void ApplicationSetTitle(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetTitle(ArgStr(A, 0));
}
void ApplicationGetUpdateFormatSettings(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ApplicationOf(Slf)->UpdateFormatSettings());
}
void ApplicationSetUpdateFormatSettings(Variant&, TObject* Slf, Args A) {
  TApplication* application = ApplicationOf(Slf);
  application->SetUpdateFormatSettings(ArgBool(A, 0));
}
// Ends the event loop, not the process.
void ApplicationTerminate(Variant&, TObject* Slf, Args) { ApplicationOf(Slf)->Terminate(); }

void RegisterFormMembers() {
  // CREATE and CREATENEW share one function: the instance already exists when a script's
  // constructor call arrives, so both have only the move to the owner left to do.
  RegisterScriptFunc("TFORM.CREATE", &MoveToOwnerCreate<TForm>, {pkValue});
  RegisterScriptFunc("TFORM.CREATENEW", &MoveToOwnerCreate<TForm>, {pkValue});
  RegisterScriptProc("TFORM.CASCADE", &FormCascade, {pkNone});
  RegisterScriptProc("TFORM.CLOSE", &FormClose, {pkNone});
  RegisterScriptFunc("TFORM.CLOSEQUERY", &FormCloseQuery, {pkNone});
  RegisterScriptProc("TFORM.FOCUSCONTROL", &FormFocusControl, {pkValue});
  RegisterScriptProc("TFORM.HIDE", &FormHide, {pkNone});
  RegisterScriptProc("TFORM.NEXT", &FormNext, {pkNone});
  RegisterScriptProc("TFORM.PREVIOUS", &FormPrevious, {pkNone});
  // The script's name differs from the platform's here: RELEASE leads to ReleaseForm, so a search
  // for the method must use the latter name.
  RegisterScriptProc("TFORM.RELEASE", &FormRelease, {pkNone});
  RegisterScriptProc("TFORM.SHOW", &FormShow, {pkNone});
  RegisterScriptFunc("TFORM.SHOWMODAL", &FormShowModal, {pkNone});
  RegisterScriptProc("TFORM.TILE", &FormTile, {pkNone});
  RegisterScriptProp("TFORM.ACTIVE", &FormGetActive);
  RegisterScriptProp("TFORM.ACTIVEMDICHILD", &FormGetActiveMDIChild);
  // This is the only form property registered here with a setter; the other three can only be read
  // through their entries.
  RegisterScriptProp("TFORM.MODALRESULT", &FormGetModalResult, &FormSetModalResult);
  RegisterScriptProp("TFORM.MDICHILDCOUNT", &FormGetMDIChildCount);

  // Data modules get constructors alone. The template argument makes both entries refuse a form,
  // just as the TFORM entries refuse a data module.
  RegisterScriptFunc("TDATAMODULE.CREATE", &MoveToOwnerCreate<TDataModule>, {pkValue});
  RegisterScriptFunc("TDATAMODULE.CREATENEW", &MoveToOwnerCreate<TDataModule>, {pkValue});
}

void RegisterScreenMembers() {
  RegisterScriptProp("TSCREEN.ACTIVECONTROL", &ScreenGetActiveControl);
  RegisterScriptProp("TSCREEN.ACTIVEFORM", &ScreenGetActiveForm);
  // The cursor is the one screen property with a setter; sizes, counts, fonts and the active
  // control or form are registered for reading.
  RegisterScriptProp("TSCREEN.CURSOR", &ScreenGetCursor, &ScreenSetCursor);
  RegisterScriptProp("TSCREEN.DATAMODULECOUNT", &ScreenGetDataModuleCount);
  RegisterScriptProp("TSCREEN.FONTS", &ScreenGetFonts);
  RegisterScriptProp("TSCREEN.HEIGHT", &ScreenGetHeight);
  RegisterScriptProp("TSCREEN.PIXELSPERINCH", &ScreenGetPixelsPerInch);
  RegisterScriptProp("TSCREEN.WIDTH", &ScreenGetWidth);
  RegisterScriptProp("TSCREEN.FORMCOUNT", &ScreenGetFormCount);
  // The 1 is the number of indexes, which ScreenGetForm reads as argument 0. The part after the
  // colon names the class of the answer, as it does for MAINFORM and the global Application.
  RegisterScriptArrayProp("TSCREEN.FORMS:TForm", 1, &ScreenGetForm);
}

void RegisterApplicationMembers() {
  RegisterScriptProc("TAPPLICATION.BRINGTOFRONT", &ApplicationBringToFront, {pkNone});
  RegisterScriptProc("TAPPLICATION.HANDLEEXCEPTION", &ApplicationHandleException, {pkValue});
  RegisterScriptProc("TAPPLICATION.HANDLEMESSAGE", &ApplicationHandleMessage, {pkNone});
  // Two value parameters match the two reads in ApplicationHelpCommand, the command at index 0 and
  // its data at index 1; HELPCONTEXT takes one.
  RegisterScriptFunc("TAPPLICATION.HELPCOMMAND", &ApplicationHelpCommand, {pkValue, pkValue});
  RegisterScriptFunc("TAPPLICATION.HELPCONTEXT", &ApplicationHelpContext, {pkValue});
  RegisterScriptProc("TAPPLICATION.PROCESSMESSAGES", &ApplicationProcessMessages, {pkNone});
  RegisterScriptProp("TAPPLICATION.ACTIVE", &ApplicationGetActive);
  RegisterScriptProp("TAPPLICATION.EXENAME", &ApplicationGetExeName);
  RegisterScriptProp("TAPPLICATION.HELPFILE", &ApplicationGetHelpFile, &ApplicationSetHelpFile);
  RegisterScriptProp("TAPPLICATION.HINT", &ApplicationGetHint, &ApplicationSetHint);
  RegisterScriptProp("TAPPLICATION.HINTCOLOR", &ApplicationGetHintColor, &ApplicationSetHintColor);
  RegisterScriptProp("TAPPLICATION.HINTPAUSE", &ApplicationGetHintPause, &ApplicationSetHintPause);
  RegisterScriptProp("TAPPLICATION.HINTSHORTPAUSE", &ApplicationGetHintShortPause,
                     &ApplicationSetHintShortPause);
  RegisterScriptProp("TAPPLICATION.HINTHIDEPAUSE", &ApplicationGetHintHidePause,
                     &ApplicationSetHintHidePause);
  RegisterScriptFunc("TAPPLICATION.MAINFORM:TForm", &ApplicationMainForm, {pkNone});
  RegisterScriptProp("TAPPLICATION.SHOWHINT", &ApplicationGetShowHint, &ApplicationSetShowHint);
  RegisterScriptProp("TAPPLICATION.SHOWMAINFORM", &ApplicationGetShowMainForm,
                     &ApplicationSetShowMainForm);
  RegisterScriptProp("TAPPLICATION.TITLE", &ApplicationGetTitle, &ApplicationSetTitle);
  RegisterScriptProp("TAPPLICATION.UPDATEFORMATSETTINGS", &ApplicationGetUpdateFormatSettings,
                     &ApplicationSetUpdateFormatSettings);
}

void RegisterFormConstants() {
  // The two groups share a table though their numbers overlap: 2 is caFree as a close action and
  // fsMDIForm as a form style. A script's constant is only a number, so nothing marks a name used
  // in the wrong place.
  const struct {
    const char* name;
    Int64 value;
  } closeActionsAndStyles[] = {{"caNone", 0},   {"caHide", 1},       {"caFree", 2},
                               {"caMinimize", 3}, {"fsNormal", 0},   {"fsMDIChild", 1},
                               {"fsMDIForm", 2}, {"fsStayOnTop", 3}};
  for (const auto& constant : closeActionsAndStyles)
    RegisterScriptConst(constant.name, Int64Var(constant.value));
  const struct {
    const char* name;
    TModalResult value;
  } modalResults[] = {{"mrCancel", mrCancel}, {"mrNone", mrNone},   {"mrOk", mrOk},
                      {"mrAbort", mrAbort},   {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},
                      {"mrYes", mrYes},       {"mrNo", mrNo},       {"mrAll", mrAll}};
  // Modal results are stored as 8-bit signed values, unlike the other constants here. A new entry
  // must lie between -128 and 127; a result of 200 would reach scripts as -56.
  for (const auto& result : modalResults)
    RegisterScriptConst(result.name, Variant::FromShortInt(static_cast<std::int8_t>(result.value)));
  // The bs prefix is shared with the bevel constants of the extra controls, so new names must not
  // clash with those. bsNone and bsSingle are registered there too, with the same values 0 and 1,
  // so it does not matter for them which registration comes last.
  const struct {
    const char* name;
    Int64 value;
  } bordersAndBars[] = {{"bsDialog", 3},      {"bsSingle", 1},      {"bsNone", 0},
                        {"bsSizeable", 2},    {"bsToolWindow", 4},  {"bsSizeToolWin", 5},
                        {"sbHorizontal", 0},  {"sbVertical", 1}};
  for (const auto& constant : bordersAndBars)
    RegisterScriptConst(constant.name, Int64Var(constant.value));
  // The global pointer is read once, at this line, so the application object must exist before
  // RegisterFormsBindings runs. Scripts can use the object but not free it: FreeProc in the
  // runtime bindings refuses Application.
  RegisterScriptConst("Application:TApplication", ObjVar(Application));
}

}  // namespace

void RegisterFormsBindings() {
  RegisterScriptClasses({TForm::StaticClass(), TApplication::StaticClass(), TScreen::StaticClass(),
                         TScrollBox::StaticClass(), TDataModule::StaticClass()});
  // These classes get no functions or properties of their own in the calls below, so a new method
  // for a menu or button needs an entry as well as its class in this list.
  RegisterScriptClasses({TMainMenu::StaticClass(), TPopupMenu::StaticClass(),
                         TBitBtn::StaticClass(), TSpeedButton::StaticClass(),
                         TScrollBox::StaticClass(), TMenuItem::StaticClass()});
  RegisterFormMembers();
  RegisterScreenMembers();
  RegisterApplicationMembers();
  RegisterFormConstants();
  // Terminate is registered here and not in RegisterApplicationMembers, so a change to the
  // application's members has two places to look at.
  RegisterScriptProc("TAPPLICATION.TERMINATE", &ApplicationTerminate, {pkNone});
}

}  // namespace qel
