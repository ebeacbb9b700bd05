// Scripts' view of what every visual control shares: showing, moving,
// repainting and focusing it, its parent and children, colours, fonts,
// hints and tab order, with the constants that go with them. The members sit
// on TControl and TWinControl, so every control class registered later finds
// them.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "data/qeldummy.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menus.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- TControl ---------------------------------------------------------------------------

TControl* ControlOf(TObject* Slf) { return CheckClass<TControl>(Slf); }

// Handlers without arguments leave the span unnamed, and those that answer nothing leave the
// result unnamed too, so it stays as the caller left it. The object is checked inside the same
// expression, before the control's own member runs.
void ControlBringToFront(Variant&, TObject* Slf, Args) { ControlOf(Slf)->BringToFront(); }
void ControlHide(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Hide(); }
void ControlInvalidate(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Invalidate(); }
// The arguments are converted last to first, as the library's adapter does.
void ControlPerform(Variant& Result, TObject* Slf, Args A) {
  // The object is checked before any argument is converted, so a call on something that is no
  // control fails on that, whatever its arguments are. The locals below then fix the order of the
  // conversions, which C++ would leave open inside one argument list.
  TControl* control = ControlOf(Slf);
  // Both parameters are read at 64 bits because WPARAM and LPARAM are pointer-sized in the Windows
  // API; a 32-bit read could cut a handle or an address short.
  const Int64 lParam = ArgInt64(A, 2);
  const Int64 wParam = ArgInt64(A, 1);
  // The message number comes in signed and is made unsigned with its bits kept, so -1 would be
  // passed on as 4294967295.
  const auto msg = static_cast<Cardinal>(ArgInt(A, 0));
  // The answer goes back at 64 bits for the same reason as the parameters: it may be a handle or
  // an address.
  Result = Int64Var(control->Perform(msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}
void ControlRefresh(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Refresh(); }
void ControlRepaint(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Repaint(); }
void ControlSendToBack(Variant&, TObject* Slf, Args) { ControlOf(Slf)->SendToBack(); }
// All four numbers are converted before SetBounds runs, so one that cannot be converted leaves the
// control where it was. The named locals keep the conversions going from left to right; the height
// can stay in the call because it is the only conversion left there.
void ControlSetBounds(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  const Integer left = ArgInt(A, 0);
  const Integer top = ArgInt(A, 1);
  const Integer width = ArgInt(A, 2);
  control->SetBounds(left, top, width, ArgInt(A, 3));
}
void ControlShow(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Show(); }
void ControlUpdate(Variant&, TObject* Slf, Args) { ControlOf(Slf)->Update(); }
// The alignment is returned as a 64-bit ordinal, the same kind of value that
// RegisterControlConstants gives the al names, so a script can compare the two directly: a control
// that fills its parent reads as 5, which is alClient.
void ControlGetAlign(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(ControlOf(Slf)->Align());
}
// The ordinal goes to the setter as it comes, as the library's adapter does.
void ControlSetAlign(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  // The number is cut to 32 bits and then taken as the enumerator at that position: a script's
  // alTop arrives as 1. This works only while the al constants are numbered in the order of
  // TAlign.
  control->SetAlign(static_cast<TAlign>(static_cast<Integer>(ArgInt64(A, 0))));
}
void ControlGetClientHeight(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ControlOf(Slf)->ClientHeight());
}
// A property setter finds the new value at index 0 and, like a method, checks the object before it
// converts the value. A value that cannot be converted therefore never reaches the control.
void ControlSetClientHeight(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetClientHeight(ArgInt(A, 0));
}
void ControlGetClientWidth(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ControlOf(Slf)->ClientWidth());
}
void ControlSetClientWidth(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetClientWidth(ArgInt(A, 0));
}
void ControlGetParent(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(ControlOf(Slf)->Parent());
}
// Nil detaches; anything but a windowed control is refused before the setter.
void ControlSetParent(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetParent(CheckClassOrNil<TWinControl>(ArgObj(A, 0)));
}
void ControlGetShowHint(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ControlOf(Slf)->ShowHint());
}
void ControlSetShowHint(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetShowHint(ArgBool(A, 0));
}
void ControlGetVisible(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ControlOf(Slf)->Visible());
}
void ControlSetVisible(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetVisible(ArgBool(A, 0));
}
void ControlGetEnabled(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ControlOf(Slf)->Enabled());
}
void ControlSetEnabled(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetEnabled(ArgBool(A, 0));
}
// Caption and Text are one text; both names check against TControl.
void ControlGetCaption(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ControlOf(Slf)->Caption());
}
void ControlSetCaption(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  control->SetCaption(ArgStr(A, 0));
}

// ---- TWinControl --------------------------------------------------------------------------

TWinControl* WinControlOf(TObject* Slf) { return CheckClass<TWinControl>(Slf); }

// The control argument of CONTAINSCONTROL, INSERTCONTROL and REMOVECONTROL,
// which the members dereference.
TControl* ControlArg(Args A) { return CheckClass<TControl>(ArgObj(A, 0)); }

void WinControlCanFocus(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->CanFocus());
}
// The object must be a windowed control, but the argument only has to be a TControl, because a
// container can also hold controls that have no window of their own.
void WinControlContainsControl(Variant& Result, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  Result = BoolVar(control->ContainsControl(ControlArg(A)));
}
void WinControlFocused(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->Focused());
}
// Adding a child through its container is the counterpart of setting PARENT on the child. Here the
// argument has to be a control, while PARENT also accepts nil.
void WinControlInsertControl(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->InsertControl(ControlArg(A));
}
void WinControlRemoveControl(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->RemoveControl(ControlArg(A));
}
// The two numbers form a fraction, multiplier over divisor: 3 and 2 make the control half as large
// again. Both are converted before anything is scaled.
void WinControlScaleBy(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  const Integer multiplier = ArgInt(A, 0);
  control->ScaleBy(multiplier, ArgInt(A, 1));
}
// The horizontal distance is argument 0 and the vertical one argument 1. The first is put in a
// local so that it is converted before the second.
void WinControlScrollBy(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  const Integer deltaX = ArgInt(A, 0);
  control->ScrollBy(deltaX, ArgInt(A, 1));
}
// Nothing is tested here: a control that cannot take the focus is left to SetFocus itself. A
// script that wants to know beforehand asks CANFOCUS.
void WinControlSetFocus(Variant&, TObject* Slf, Args) { WinControlOf(Slf)->SetFocus(); }
void WinControlGetControlCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(WinControlOf(Slf)->ControlCount());
}
void WinControlGetShowing(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->Showing());
}
void WinControlGetHelpContext(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(WinControlOf(Slf)->HelpContext());
}
void WinControlSetHelpContext(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetHelpContext(ArgInt(A, 0));
}
void WinControlGetAlign(Variant& Result, TObject* Slf, Args A) {
  // This call is made only for its check, and its result is dropped. Without it the shared
  // TControl getter would accept any control, so one without a window could be read through the
  // TWINControl name.
  WinControlOf(Slf);
  ControlGetAlign(Result, Slf, A);
}
void WinControlSetAlign(Variant& Result, TObject* Slf, Args A) {
  // The check comes before the shared setter converts its argument. That setter then checks for
  // TControl once more, which a windowed control passes because TWinControl descends from
  // TControl.
  WinControlOf(Slf);
  ControlSetAlign(Result, Slf, A);
}
void WinControlGetColor(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(WinControlOf(Slf)->Color());
}
// This pair calls the control's own colour members and so accepts windowed controls only.
// TControl.Color takes the way through TDummyControl and accepts any control.
void WinControlSetColor(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetColor(ArgInt(A, 0));
}
// Cursor numbers can be negative and travel as Smallint, the same kind the cr constants are
// registered with, so a control that drags with crDrag reads back as -12.
void WinControlGetDragCursor(Variant& Result, TObject* Slf, Args) {
  Result = SmallintVar(WinControlOf(Slf)->DragCursor());
}
void WinControlSetDragCursor(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetDragCursor(ArgSmallint(A, 0));
}
void WinControlGetDragMode(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(WinControlOf(Slf)->DragMode());
}
void WinControlSetDragMode(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  // The same narrowing as for the alignment. The numbers a script passes here are those of
  // dmManual and dmAutomatic, which are registered from the enumerators themselves.
  control->SetDragMode(static_cast<TDragMode>(static_cast<Integer>(ArgInt64(A, 0))));
}
void WinControlGetEnabled(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlGetEnabled(Result, Slf, A);
}
void WinControlSetEnabled(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlSetEnabled(Result, Slf, A);
}
// The control keeps its own font object; writing copies the given font's
// settings into it.
void WinControlGetFont(Variant& Result, TObject* Slf, Args) {
  // The script gets the control's own font object, so settings changed on it are the control's
  // settings, with no need to assign FONT again.
  Result = ObjVar(WinControlOf(Slf)->Font());
}
void WinControlSetFont(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  // The check without the nil allowance is used because SetFont copies from the given font, so
  // there has to be one to copy from.
  control->SetFont(CheckClass<TFont>(ArgObj(A, 0)));
}
void WinControlGetParentColor(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->ParentColor());
}
void WinControlSetParentColor(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetParentColor(ArgBool(A, 0));
}
void WinControlGetParentFont(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->ParentFont());
}
void WinControlSetParentFont(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetParentFont(ArgBool(A, 0));
}
void WinControlGetParentShowHint(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->ParentShowHint());
}
void WinControlSetParentShowHint(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetParentShowHint(ArgBool(A, 0));
}
void WinControlGetPopupMenu(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(WinControlOf(Slf)->PopupMenu());
}
// Nil takes the menu away.
void WinControlSetPopupMenu(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  // Only a popup menu or nil gets through; any other object, including another kind of menu, is
  // refused and the present menu stays.
  control->SetPopupMenu(CheckClassOrNil<TPopupMenu>(ArgObj(A, 0)));
}
void WinControlGetShowHint(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlGetShowHint(Result, Slf, A);
}
void WinControlSetShowHint(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlSetShowHint(Result, Slf, A);
}
void WinControlGetTabOrder(Variant& Result, TObject* Slf, Args) {
  // The tab order is narrowed to 16 bits for the script, and the setter reads 16 bits as well, so
  // a value read here can be written back as the same kind.
  Result = SmallintVar(static_cast<SmallInt>(WinControlOf(Slf)->TabOrder()));
}
void WinControlSetTabOrder(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetTabOrder(ArgSmallint(A, 0));
}
void WinControlGetTabStop(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(WinControlOf(Slf)->TabStop());
}
void WinControlSetTabStop(Variant&, TObject* Slf, Args A) {
  TWinControl* control = WinControlOf(Slf);
  control->SetTabStop(ArgBool(A, 0));
}
void WinControlGetVisible(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlGetVisible(Result, Slf, A);
}
void WinControlSetVisible(Variant& Result, TObject* Slf, Args A) {
  WinControlOf(Slf);
  ControlSetVisible(Result, Slf, A);
}

// Ties each TCONTROL name to its handler. The braces describe the arguments in order, with pkNone
// alone for a member that takes none: PERFORM lists three, and its handler reads indexes 0 to 2.
// Handlers find arguments by position, so a changed list needs its handler changed with it.
void RegisterControlMembers() {
  RegisterScriptProc("TCONTROL.BRINGTOFRONT", &ControlBringToFront, {pkNone});
  RegisterScriptProc("TCONTROL.HIDE", &ControlHide, {pkNone});
  RegisterScriptProc("TCONTROL.INVALIDATE", &ControlInvalidate, {pkNone});
  // The one function among these methods, since it is the one that fills its result; the others
  // are registered as procedures.
  RegisterScriptFunc("TCONTROL.PERFORM", &ControlPerform, {pkValue, pkValue, pkValue});
  RegisterScriptProc("TCONTROL.REFRESH", &ControlRefresh, {pkNone});
  RegisterScriptProc("TCONTROL.REPAINT", &ControlRepaint, {pkNone});
  RegisterScriptProc("TCONTROL.SENDTOBACK", &ControlSendToBack, {pkNone});
  RegisterScriptProc("TCONTROL.SETBOUNDS", &ControlSetBounds, {pkValue, pkValue, pkValue, pkValue});
  RegisterScriptProc("TCONTROL.SHOW", &ControlShow, {pkNone});
  RegisterScriptProc("TCONTROL.UPDATE", &ControlUpdate, {pkNone});
  RegisterScriptProp("TCONTROL.ALIGN", &ControlGetAlign, &ControlSetAlign);
  RegisterScriptProp("TCONTROL.CLIENTHEIGHT", &ControlGetClientHeight, &ControlSetClientHeight);
  RegisterScriptProp("TCONTROL.CLIENTWIDTH", &ControlGetClientWidth, &ControlSetClientWidth);
  RegisterScriptProp("TCONTROL.PARENT", &ControlGetParent, &ControlSetParent);
  RegisterScriptProp("TCONTROL.SHOWHINT", &ControlGetShowHint, &ControlSetShowHint);
  RegisterScriptProp("TCONTROL.VISIBLE", &ControlGetVisible, &ControlSetVisible);
  RegisterScriptProp("TCONTROL.ENABLED", &ControlGetEnabled, &ControlSetEnabled);
}

void RegisterWinControlMembers() {
  RegisterScriptFunc("TWINCONTROL.CANFOCUS", &WinControlCanFocus, {pkNone});
  RegisterScriptFunc("TWINCONTROL.CONTAINSCONTROL", &WinControlContainsControl, {pkValue});
  RegisterScriptFunc("TWINCONTROL.FOCUSED", &WinControlFocused, {pkNone});
  RegisterScriptProc("TWINCONTROL.INSERTCONTROL", &WinControlInsertControl, {pkValue});
  RegisterScriptProc("TWINCONTROL.REMOVECONTROL", &WinControlRemoveControl, {pkValue});
  RegisterScriptProc("TWINCONTROL.SCALEBY", &WinControlScaleBy, {pkValue, pkValue});
  RegisterScriptProc("TWINCONTROL.SCROLLBY", &WinControlScrollBy, {pkValue, pkValue});
  RegisterScriptProc("TWINCONTROL.SETFOCUS", &WinControlSetFocus, {pkNone});
  // CONTROLCOUNT and SHOWING are registered without a setter, so a script can only read them and
  // has to change them by other members, such as INSERTCONTROL or VISIBLE.
  RegisterScriptProp("TWINCONTROL.CONTROLCOUNT", &WinControlGetControlCount);
  RegisterScriptProp("TWINCONTROL.SHOWING", &WinControlGetShowing);
  RegisterScriptProp("TWINCONTROL.HELPCONTEXT", &WinControlGetHelpContext,
                     &WinControlSetHelpContext);
  // ALIGN, ENABLED, SHOWHINT and VISIBLE are registered for both classes. The entries here end in
  // the same TControl accessors but first insist on a windowed control.
  RegisterScriptProp("TWINControl.ALIGN", &WinControlGetAlign, &WinControlSetAlign);
  // Although it stands among the windowed members, CAPTION is registered under TControl, so
  // controls without a window have it too.
  RegisterScriptProp("TControl.CAPTION", &ControlGetCaption, &ControlSetCaption);
  RegisterScriptProp("TWINControl.TEXT", &ControlGetCaption, &ControlSetCaption);
  RegisterScriptProp("TWINControl.COLOR", &WinControlGetColor, &WinControlSetColor);
  RegisterScriptProp("TWINControl.DRAGCURSOR", &WinControlGetDragCursor, &WinControlSetDragCursor);
  RegisterScriptProp("TWINControl.DRAGMODE", &WinControlGetDragMode, &WinControlSetDragMode);
  RegisterScriptProp("TWINControl.ENABLED", &WinControlGetEnabled, &WinControlSetEnabled);
  RegisterScriptProp("TWINControl.FONT", &WinControlGetFont, &WinControlSetFont);
  RegisterScriptProp("TWINControl.PARENTCOLOR", &WinControlGetParentColor,
                     &WinControlSetParentColor);
  RegisterScriptProp("TWINControl.PARENTFONT", &WinControlGetParentFont, &WinControlSetParentFont);
  RegisterScriptProp("TWINControl.PARENTSHOWHINT", &WinControlGetParentShowHint,
                     &WinControlSetParentShowHint);
  RegisterScriptProp("TWINControl.POPUPMENU", &WinControlGetPopupMenu, &WinControlSetPopupMenu);
  RegisterScriptProp("TWINControl.SHOWHINT", &WinControlGetShowHint, &WinControlSetShowHint);
  RegisterScriptProp("TWINControl.TABORDER", &WinControlGetTabOrder, &WinControlSetTabOrder);
  RegisterScriptProp("TWINControl.TABSTOP", &WinControlGetTabStop, &WinControlSetTabStop);
  RegisterScriptProp("TWINControl.VISIBLE", &WinControlGetVisible, &WinControlSetVisible);
}

// ---- Members of any control ------------------------------------------------------------------

void ControlClick(Variant&, TObject* Slf, Args) { TDummyControl::Click(ControlOf(Slf)); }
// Nil detaches; anything but a windowed control is refused before the call.
void ControlSetParentProc(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  TDummyControl::SetParent(control, CheckClassOrNil<TWinControl>(ArgObj(A, 0)));
}
void ControlGetColor(Variant& Result, TObject* Slf, Args) { Result = IntVar(TDummyControl::Color(ControlOf(Slf))); }
void ControlSetColor(Variant&, TObject* Slf, Args A) {
  TControl* control = ControlOf(Slf);
  TDummyControl::SetColor(control, ArgInt(A, 0));
}
void WinControlCreateHandle(Variant&, TObject* Slf, Args) {
  TDummyWinControl::CreateHandle(CheckClass<TWinControl>(Slf));
}
// The current control may be nil: the first (or last) control in tab order.
void WinControlSelectNext(Variant&, TObject* Slf, Args A) {
  TWinControl* control = CheckClass<TWinControl>(Slf);
  TWinControl* current = CheckClassOrNil<TWinControl>(ArgObj(A, 0));
  // The first flag gives the direction, so with nil as the current control True starts at the
  // first control and False at the last. Both flags are read after the two objects have been
  // checked.
  const bool goForward = ArgBool(A, 1);
  TDummyWinControl::SelectNext(control, current, goForward, ArgBool(A, 2));
}

void RegisterControlAccessMembers() {
  RegisterScriptProc("TControl.Click", &ControlClick, {pkNone});
  RegisterScriptProc("TControl.SetParent", &ControlSetParentProc, {pkValue});
  RegisterScriptProp("TControl.Color", &ControlGetColor, &ControlSetColor);
  RegisterScriptProc("TWinControl.CreateHandle", &WinControlCreateHandle, {pkNone});
  RegisterScriptProc("TWinControl.SelectNext", &WinControlSelectNext, {pkValue, pkValue, pkValue});
}

void RegisterControlConstants() {
  // Colours hold blue in the highest of their three bytes, then green, then red. So 0x800000 is
  // half-strength blue; read the other way round it would be a dark red.
  RegisterScriptConst("clNavy", IntVar(0x800000));
  // The library's own cursor numbers: 0 for the default and negative ones for the built-in shapes.
  // They form no running sequence, so each is written beside its name instead of being counted.
  const struct {
    const char* name;
    SmallInt value;
  } cursors[] = {{"crDefault", 0}, {"crArrow", -2},      {"crCross", -3}, {"crSize", -22},
                 {"crIBeam", -4},  {"crHourglass", -11}, {"crDrag", -12}};
  for (const auto& cursor : cursors) RegisterScriptConst(cursor.name, SmallintVar(cursor.value));
  const char* const aligns[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
  // The place in the list is the value: alNone gets 0, alTop 1 and alClient 5. A name added in the
  // middle would shift all that follow and make ControlSetAlign pick the wrong alignment.
  Int64 align = 0;
  for (const char* name : aligns) RegisterScriptConst(name, Int64Var(align++));
  RegisterScriptConst("dmAutomatic", Int64Var(dmAutomatic));
  RegisterScriptConst("dmManual", Int64Var(dmManual));
  // Numbered as TMouseButton counts its buttons. Event routines get enumerations as integers, so a
  // script compares the button of a mouse event with these.
  RegisterScriptConst("mbLeft", Int64Var(0));
  RegisterScriptConst("mbRight", Int64Var(1));
  RegisterScriptConst("mbMiddle", Int64Var(2));
}

}  // namespace

// The entry point, and the one function here outside the unnamed namespace. It registers the three
// base classes first, then the members whose names begin with two of them, and the constants last.
void RegisterControlsBindings() {
  RegisterScriptClasses(
      {TControl::StaticClass(), TWinControl::StaticClass(), TCustomControl::StaticClass()});
  RegisterControlMembers();
  RegisterWinControlMembers();
  RegisterControlAccessMembers();
  RegisterControlConstants();
}

}  // namespace qel
