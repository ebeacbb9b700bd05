// Forms, frames and scroll boxes, the application object and the screen.
//
// A form of a class of its own is built from its form text (resources.h):
// the text is read once the object is complete, in AfterConstruction, before
// OnCreate runs, so code that the library's constructors run after the
// inherited constructor belongs in an override of AfterConstruction (after
// calling the inherited one) or of Loaded. Create forms with Create<T>(owner)
// or Application->CreateForm, never with a bare new. A form made with the
// CreateNew constructor reads no text.
//
// ShowModal runs a nested event loop until ModalResult is set; a test (or
// any caller that must not block) installs a modal hook, which is asked
// instead of the user by every modal form, message box and common dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/datamodule.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/controls.h"

namespace qel {

class TMainMenu;
class TMenuItem;
class TCustomForm;

// ---- Enumerations, numbers and events -------------------------------------------------------

QEL_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop, fsSplash, fsSystemStayOnTop)
QEL_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
QEL_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
QEL_SET(TBorderIcons, TBorderIcon)
QEL_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
         poDesktopCenter, poMainFormCenter, poOwnerFormCenter, poWorkAreaCenter)
QEL_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized, wsFullScreen)
QEL_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
QEL_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
QEL_ENUM(TFormStateItem, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated)
QEL_SET(TFormState, TFormStateItem)

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// Message-box flags and answers.
constexpr Integer MB_OK = 0;
constexpr Integer MB_OKCANCEL = 1;
constexpr Integer MB_ABORTRETRYIGNORE = 2;
constexpr Integer MB_YESNOCANCEL = 3;
constexpr Integer MB_YESNO = 4;
constexpr Integer MB_RETRYCANCEL = 5;
constexpr Integer MB_ICONHAND = 16;
constexpr Integer MB_ICONERROR = 16;
constexpr Integer MB_ICONSTOP = 16;
constexpr Integer MB_ICONQUESTION = 32;
constexpr Integer MB_ICONEXCLAMATION = 48;
constexpr Integer MB_ICONWARNING = 48;
constexpr Integer MB_ICONASTERISK = 64;
constexpr Integer MB_ICONINFORMATION = 64;
constexpr Integer MB_DEFBUTTON1 = 0x000;
constexpr Integer MB_DEFBUTTON2 = 0x100;
constexpr Integer MB_DEFBUTTON3 = 0x200;
constexpr Integer MB_DEFBUTTON4 = 0x300;
constexpr Integer IDOK = 1;
constexpr Integer IDCANCEL = 2;
constexpr Integer IDABORT = 3;
constexpr Integer IDRETRY = 4;
constexpr Integer IDIGNORE = 5;
constexpr Integer IDYES = 6;
constexpr Integer IDNO = 7;
constexpr Integer IDCLOSE = 8;
constexpr Integer IDHELP = 9;

template <>
const TTypeInfo* TypeInfo<TWMKey>();
namespace detail {
template <>
struct ArgTraits<TWMKey> {
  static Variant ToVariant(const TWMKey& key);
  static TWMKey FromVariant(const Variant& v);
};
}  // namespace detail

QEL_EVENT(TCloseEvent, void, TObject* Sender, TCloseAction& Action);
QEL_EVENT(TCloseQueryEvent, void, TObject* Sender, bool& CanClose);
QEL_EVENT(TShortCutEvent, void, TWMKey& Msg, bool& Handled);
QEL_EVENT(TIdleEvent, void, TObject* Sender, bool& Done);

// ---- The modal hook -----------------------------------------------------------------------------

enum class TModalKind {
  Form,           // ShowModal of a form (Subject)
  MessageBox,     // Application->MessageBox: Flags, answer IDOK...
  MessageDialog,  // MessageDlg's form (Subject): DialogType, Flags = the buttons' bits
  InputQuery,     // Text is the prompt, Value the text in and out; answer nonzero = OK
  CommonDialog,   // Execute of a file, colour, font, find or replace dialog (Subject)
  PopupMenu,      // Popup of a popup menu (Subject)
};

struct TModalRequest {
  TModalKind Kind = TModalKind::Form;
  std::string Caption;
  std::string Text;
  Integer Flags = 0;
  Integer DialogType = -1;
  TComponent* Subject = nullptr;
  std::string Value;
  // A box whose text holds characters windows-1251 has no form for: the
  // text whole, as the screen shows it (Text then shows each such character
  // as '?'), and the box's form as Subject. Empty for every other request.
  std::u16string UnicodeText;
};

// Answers a modal request instead of the user. For a form the hook may work
// the form (click its buttons) and answer 0, or answer a modal result; a
// form left open when the hook and the events it caused are done is
// cancelled. For a common dialog the hook fills the dialog's properties and
// answers nonzero to accept.
using TModalHook = std::function<Integer(TModalRequest& request)>;
// Installs the hook (an empty one removes it); answers the one it replaces.
TModalHook SetModalHook(TModalHook hook);
bool ModalHookInstalled();
// The hook's answer; false (answer untouched) without a hook.
bool CallModalHook(TModalRequest& request, Integer& answer);

// ---- Scrolling containers ---------------------------------------------------------------------

class TScrollingWinControl;

// The scroll bar of a scrolling container: the range is the extent of the
// children, the position how far the view has moved.
class TControlScrollBar : public TPersistent {
  QEL_CLASS(TControlScrollBar, TPersistent)

public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);
  void Assign(TPersistent* source) override;

  TScrollBarKind Kind() const noexcept { return kind_; }
  Integer Increment() const noexcept { return increment_; }
  void SetIncrement(Integer value) { increment_ = value; }
  Integer Margin() const noexcept { return margin_; }
  void SetMargin(Integer value);
  Integer Position() const noexcept { return position_; }
  void SetPosition(Integer value);
  Integer Range() const noexcept { return range_; }
  void SetRange(Integer value);
  bool Tracking() const noexcept { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);
  // Whether the bar shows now (visible and the range exceeds the view).
  bool IsScrollBarVisible() const;
  Integer ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }

private:
  friend class TScrollingWinControl;
  Integer ViewSize() const;
  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  Integer increment_ = 8;
  Integer margin_ = 0;
  Integer position_ = 0;
  Integer range_ = 0;
  bool tracking_ = false;
  bool visible_ = true;
  bool rangeFromChildren_ = true;
};

class TScrollingWinControl : public TWinControl {
  QEL_CLASS(TScrollingWinControl, TWinControl)

public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;

  bool AutoScroll() const noexcept { return autoScroll_; }
  void SetAutoScroll(bool value);
  TControlScrollBar* HorzScrollBar() const noexcept { return horzScrollBar_; }
  void SetHorzScrollBar(TControlScrollBar* bar) { horzScrollBar_->Assign(bar); }
  TControlScrollBar* VertScrollBar() const noexcept { return vertScrollBar_; }
  void SetVertScrollBar(TControlScrollBar* bar) { vertScrollBar_->Assign(bar); }
  // Scrolls so that the child is in view.
  void ScrollInView(TControl* control);
  // The client area less the scroll bars that show.
  TRect ClientRect() const override;
  void AlignControls(TControl* control, TRect& rect) override;

protected:
  friend class TControlScrollBar;
  void InitializePeer() override;
  // Recomputes the ranges from the children and shows or hides the bars.
  void UpdateScrollBars();

private:
  bool autoScroll_ = true;
  TControlScrollBar* horzScrollBar_;  // owned
  TControlScrollBar* vertScrollBar_;  // owned
  bool updatingBars_ = false;
};

class TScrollBox : public TScrollingWinControl {
  QEL_CLASS(TScrollBox, TScrollingWinControl)

public:
  explicit TScrollBox(TComponent* owner);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  void AdjustClientRect(TRect& rect) override;

protected:
  bool PaintsBackground() const override { return true; }
  TCanvas* PaintCanvas() override { return canvas_; }
  void PaintControl() override;

private:
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  TControlCanvas* canvas_;
};

// ---- Frames --------------------------------------------------------------------------------------

// A reusable part of forms: a container with its own form text, placed on
// forms (in form text: "inline Frame1: TMyFrame", whose own components may
// be changed with "inherited" entries).
class TCustomFrame : public TScrollingWinControl {
  QEL_CLASS(TCustomFrame, TScrollingWinControl)

public:
  explicit TCustomFrame(TComponent* owner);
  // Reads the frame's form text (a frame class of its own must have one:
  // EResNotFound otherwise).
  void AfterConstruction() override;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  TComponent* GetChildOwner() override { return this; }
  void SetParent(TWinControl* parent) override;
};

class TFrame : public TCustomFrame {
  QEL_CLASS(TFrame, TCustomFrame)

public:
  explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}
};

// ---- Forms ----------------------------------------------------------------------------------------

// Runs the action with the short-cut among the action lists of an owner and
// of the frames it owns (an enabled one executes); false when none has it.
bool DispatchShortCut(TComponent* owner, TShortCut shortCut);

class TCustomForm : public TScrollingWinControl {
  QEL_CLASS(TCustomForm, TScrollingWinControl)

public:
  explicit TCustomForm(TComponent* owner);
  // The library's CreateNew: a form without form text.
  TCustomForm(TComponent* owner, int dummy);
  ~TCustomForm() override;
  // Reads the form text (classes of their own), then OnCreate; shows the
  // form when the text made it visible.
  void AfterConstruction() override;
  // OnDestroy while the form is whole.
  void BeforeDestruction() override;

  // ---- Showing
  // Shows the form and brings it to the front (it becomes the active form).
  void Show();
  void Hide();
  // Shows the form modally: the other forms are disabled until ModalResult
  // is set; answers it. Raises EInvalidOperation "Cannot make a visible
  // window modal" for a visible or disabled form, an MDI child or a form
  // already modal.
  virtual TModalResult ShowModal();
  // OnCloseQuery, OnClose and the close action (hide, free, minimise; the
  // main form ends the application). A modal form only gets mrCancel.
  void Close();
  virtual bool CloseQuery();
  // Application-modal without a modal loop of its own: while the form shows,
  // the other windows take no input (a window that a long task refreshes and
  // lets events through). Takes effect at once, also while the form shows:
  // made modeless or freed, it leaves the other windows free for input.
  void SetWindowModal(bool modal);
  // The library's Release: frees the form once the events queued now have
  // been handled. (Release itself is IInterface's in this class model.)
  void ReleaseForm();
  TModalResult ModalResult() const noexcept { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Active() const noexcept { return active_; }
  TFormState FormState() const noexcept { return formState_; }

  // ---- Window
  TFormStyle FormStyle() const noexcept { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const noexcept { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const noexcept { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const noexcept { return windowState_; }
  void SetWindowState(TWindowState state);
  bool KeyPreview() const noexcept { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  TMainMenu* Menu() const noexcept { return menu_; }
  void SetMenu(TMainMenu* menu);
  TCanvas* Canvas() const noexcept { return canvas_; }
  Integer PixelsPerInch() const noexcept { return pixelsPerInch_; }
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value; }
  bool Scaled() const noexcept { return scaled_; }
  void SetScaled(bool value) { scaled_ = value; }
  bool OldCreateOrder() const noexcept { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
  const std::string& HelpFile() const noexcept { return helpFile_; }
  void SetHelpFile(const std::string& value) { helpFile_ = value; }
  // The window's "Caption" is the form's Text.

  // ---- Focus
  TWinControl* ActiveControl() const noexcept { return activeControl_; }
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
  // for a control that is not on this form or cannot take the focus.
  void SetActiveControl(TWinControl* control);
  // Makes the control active and, unless the form is hidden, focused.
  void FocusControl(TWinControl* control);
  void SetFocus() override;
  // The control the toolkit focused: OnExit and OnEnter along the parents
  // and the active control follow.
  bool SetFocusedControl(TWinControl* control);
  // A control (or a container of it) that goes away or is hidden gives up
  // being the active control.
  void DefocusControl(TWinControl* control, bool removing);

  // ---- Shortcuts and actions
  // OnShortCut, then the main menu, then the action lists of the form and
  // its frames.
  virtual bool IsShortCut(TWMKey& message);
  // The menu bar taken by the keyboard, as F10 and a lone Alt take it: the
  // menu of its first entry opens, the arrow keys walk the bar and the
  // menus, Enter picks, Escape leaves. False when the form shows no bar.
  bool SelectMenuBar();
  // Updates the actions that the form's controls and menu use (the
  // application runs it while idle).
  virtual void UpdateActions();

  // ---- MDI
  TCustomForm* ActiveMDIChild() const;
  int MDIChildCount() const;
  TCustomForm* MDIChildren(int index) const;
  void Cascade();
  void Tile();
  void Next();
  void Previous();

  TRect ClientRect() const override;
  void SetClientSize(Integer width, Integer height) override;
  bool Showing() const override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void SetParent(TWinControl* parent) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

  // Message handlers (registered).
  void CMVisibleChanged(TMessage& message);
  void CMRelease(TMessage& message);
  void CMDialogKey(TMessage& message);
  void CMActivate(TMessage& message);
  void CMDeactivate(TMessage& message);
  void CMMenuChanged(TMessage& message);

protected:
  friend class TScreen;
  friend class TApplication;

  detail::QtPeer* CreatePeer() override;
  void InitializePeer() override;
  void UpdatePeerColor() override;
  void SetTextValue(const std::string& text) override;
  TCanvas* PaintCanvas() override { return canvas_; }
  void PaintControl() override;

  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  // After ShowModal's loop: OnCloseQuery and OnClose decide.
  void CloseModal();
  // What the modal hook is told about this form (message forms add their
  // text and buttons).
  virtual void FillModalRequest(TModalRequest& request);
  void UpdatePeerGeometry() override;

private:
  void ShowWindow();
  void HideWindow();
  void ApplyPosition();
  void ApplyWindowFlags();
  void ApplyWindowState();
  void SetActive(bool active);
  void AttachMenu();
  bool ModalLoopDone();
  TCustomForm* ParentMDIForm() const;

  TModalResult modalResult_ = mrNone;
  TFormStyle formStyle_ = fsNormal;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = {biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormState formState_;
  bool keyPreview_ = false;
  bool active_ = false;
  bool createdNew_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool oldCreateOrder_ = false;
  bool scaled_ = true;
  Integer pixelsPerInch_ = 96;
  std::string helpFile_;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TControlCanvas* canvas_;  // owned
  std::vector<TCustomForm*> mdiChildren_;
};

class TForm : public TCustomForm {
  QEL_CLASS(TForm, TCustomForm)

public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  TForm(TComponent* owner, int dummy) : TCustomForm(owner, dummy) {}
};

// ---- The application -------------------------------------------------------------------------

class TApplication : public TComponent {
  QEL_CLASS(TApplication, TComponent)

public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Makes the toolkit ready (main() calls it first).
  void Initialize();
  // Creates a form (or data module) owned by the application; the first
  // form becomes the main form. The reference is set before the form's
  // OnCreate runs.
  template <class T>
  void CreateForm(T*& reference) {
    reference = static_cast<T*>(CreateForm(T::StaticClass(), reinterpret_cast<TComponent**>(&reference)));
  }
  TComponent* CreateForm(TClass cls, TComponent** reference = nullptr);
  // Shows the main form (when ShowMainForm) and runs the event loop until
  // the main form closes. Terminate while the main form shows closes it as
  // the user closes it, and a close it refuses runs the loop on.
  void Run();
  void Terminate();
  bool Terminated() const noexcept { return terminated_; }
  // The window system asks whether the session may end: the main form
  // closes as the user closes it (the session manager lets the program ask
  // its questions); false when it refuses, which keeps the session, and
  // while a modal window waits for the user.
  bool EndSession();
  // Handles every event waiting now, then the idle work.
  void ProcessMessages();
  // Waits for the next event and handles it; when none is waiting, the
  // idle work (OnIdle, action updates).
  void HandleMessage();
  // In a catch block: OnException when set, else ShowException; EAbort is
  // silent.
  void HandleException(TObject* sender) noexcept;
  void ShowException(const Exception& e);
  std::function<void(TObject* sender, const Exception& e)> OnException;

  TCustomForm* MainForm() const noexcept { return mainForm_; }
  bool ShowMainForm() const noexcept { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }
  const std::string& Title() const noexcept { return title_; }
  virtual void SetTitle(const std::string& title);
  // The program's file name with its path.
  std::string ExeName() const;
  bool Active() const;
  void BringToFront();
  void Minimize();
  void Restore();

  // ---- Hints
  const std::string& Hint() const noexcept { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const noexcept { return showHint_; }
  void SetShowHint(bool value);
  TColor HintColor() const noexcept { return hintColor_; }
  void SetHintColor(TColor color) { hintColor_ = color; }
  Integer HintPause() const noexcept { return hintPause_; }
  void SetHintPause(Integer value) { hintPause_ = value; }
  Integer HintShortPause() const noexcept { return hintShortPause_; }
  void SetHintShortPause(Integer value) { hintShortPause_ = value; }
  Integer HintHidePause() const noexcept { return hintHidePause_; }
  void SetHintHidePause(Integer value) { hintHidePause_ = value; }

  // ---- Help
  const std::string& HelpFile() const noexcept { return helpFile_; }
  void SetHelpFile(const std::string& value) { helpFile_ = value; }
  // The help system is not part of this program: answers false.
  bool HelpContext(Integer context);
  bool HelpCommand(Word command, Int64 data);
  bool HelpKeyword(const std::string& keyword);

  // A message box with the Windows flag numbers (buttons, icon, default
  // button); answers IDOK, IDCANCEL, IDYES... The caption defaults to Title.
  Integer MessageBox(const std::string& text, const std::string& caption, Integer flags = MB_OK);
  // The same for a text that must show characters the program's own texts
  // cannot hold (what came from outside and was refused).
  Integer MessageBox(const std::u16string& text, const std::string& caption, Integer flags = MB_OK);

  // The main form's shortcuts (OnShortCut first).
  bool IsShortCut(TWMKey& message);
  bool UpdateFormatSettings() const noexcept { return updateFormatSettings_; }
  void SetUpdateFormatSettings(bool value) { updateFormatSettings_ = value; }

  TNotifyEvent OnHint;
  TIdleEvent OnIdle;
  TShortCutEvent OnShortCut;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  void Notification(TComponent* component, TOperation operation) override;

  // The idle work: OnIdle, then the action updates of the shown forms.
  void Idle();

private:
  friend class TCustomForm;
  // The toolkit made ready, the idle work and the session's end connected.
  void ConnectToolkit();
  std::string title_;
  std::string hint_;
  std::string helpFile_;
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  bool showHint_ = true;
  bool updateFormatSettings_ = true;
  bool inIdle_ = false;
  TComponent** pendingReference_ = nullptr;  // CreateForm's reference, set by the new form
  TColor hintColor_ = clInfoBk;
  Integer hintPause_ = 500;
  Integer hintShortPause_ = 0;
  Integer hintHidePause_ = 2500;
};

// ---- The screen ---------------------------------------------------------------------------------

class TScreen : public TComponent {
  QEL_CLASS(TScreen, TComponent)

public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  TCustomForm* ActiveForm() const noexcept { return activeForm_; }
  TCustomForm* ActiveCustomForm() const noexcept { return activeForm_; }
  TWinControl* ActiveControl() const noexcept { return activeControl_; }
  // Shows the cursor over every form (crDefault: each control's own).
  TCursor Cursor() const noexcept { return cursor_; }
  void SetCursor(TCursor cursor);
  // Every form that exists, in the order of creation.
  int FormCount() const noexcept { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const;
  int CustomFormCount() const noexcept { return FormCount(); }
  TCustomForm* CustomForms(int index) const { return Forms(index); }
  int DataModuleCount() const noexcept { return static_cast<int>(dataModules_.size()); }
  TDataModule* DataModules(int index) const;
  // The names of the fonts the toolkit knows (those windows-1251 can spell).
  TStrings* Fonts();
  Integer Width() const;
  Integer Height() const;
  Integer PixelsPerInch() const { return ScreenPixelsPerInch(); }
  Integer WorkAreaWidth() const;
  Integer WorkAreaHeight() const;

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

private:
  friend class TCustomForm;
  friend class TApplication;
  friend void AddScreenDataModule(TDataModule* module);
  friend void RemoveScreenDataModule(TDataModule* module);
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActiveForm(TCustomForm* form);
  void SetActiveControl(TWinControl* control);

  std::vector<TCustomForm*> forms_;
  std::vector<TDataModule*> dataModules_;
  TCustomForm* activeForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TCursor cursor_ = crDefault;
  TStringList* fonts_ = nullptr;  // owned, filled on first use
};

// The one application object and the one screen object; they live until
// the program ends.
extern TApplication* const Application;
extern TScreen* const Screen;

}  // namespace qel
