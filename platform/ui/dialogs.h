// Message dialogs, input queries and the common dialogs (files, colour,
// font, find and replace).
//
// Every modal dialog asks the modal hook (forms.h) first when one is
// installed: message dialogs as TModalKind::MessageDialog (their form as
// Subject, DialogType, the buttons' bits as Flags), input queries as
// TModalKind::InputQuery (Value in and out) and the common dialogs as
// TModalKind::CommonDialog (the hook fills the dialog's properties and
// answers nonzero to accept).
#pragma once

#include <string>

#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"

namespace qel {

QEL_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
QEL_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
         mbHelp, mbClose)
QEL_SET(TMsgDlgButtons, TMsgDlgBtn)

constexpr TMsgDlgButtons mbYesNoCancel = {mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbYesNo = {mbYes, mbNo};
constexpr TMsgDlgButtons mbOKCancel = {mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore = {mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore = {mbAbort, mbIgnore};

// The modal result each button gives.
TModalResult ModalResultOf(TMsgDlgBtn button);

// A form with the message, the type's icon and the buttons (OK or Yes is
// the default button; Cancel, else No, else OK the cancel one), owned by
// the application; the caller shows it and frees it. Its caption is the
// type's ("Предупреждение", "Ошибка", "Информация", "Подтверждение"; the
// application's title for mtCustom); the buttons say "Да", "Нет", "ОК",
// "Отмена" and so on.
TForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
// The form of Application->MessageBox: the same layout, the buttons and the
// icon that the MB_ flags ask for, the default button they name (Escape
// answers Cancel, or OK when alone). Its buttons' modal results are the
// box's answers (IDOK...).
TForm* CreateMessageBox(const std::string& text, const std::string& caption, Integer flags);
// The same box for a text in Unicode, which may hold characters that
// windows-1251 has no form for.
TForm* CreateMessageBox(const std::u16string& text, const std::string& caption, Integer flags);
// The text a message dialog or box shows, in Unicode; empty for another form.
std::u16string ShownMessageText(TForm* form);
// Shows such a dialog modally and answers its modal result.
TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        Integer helpContext = 0);
// The same with the dialog's top-left corner at (x, y) (-1: centred).
TModalResult MessageDlgPos(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons,
                           Integer helpContext, Integer x, Integer y);
// The message with an OK button, captioned with the application's title.
void ShowMessage(const std::string& message);
void ShowMessagePos(const std::string& message, Integer x, Integer y);
// Asks for a text: true and the text entered on OK; false (value as it
// was) on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or `defaultValue` on Cancel.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

// ---- Common dialogs ---------------------------------------------------------------------------------

class TCommonDialog : public TComponent {
  QEL_CLASS(TCommonDialog, TComponent)

public:
  explicit TCommonDialog(TComponent* owner);

  // Shows the dialog; true when the user accepted it.
  virtual bool Execute();
  const std::string& Title() const noexcept { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  Integer HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(Integer context) { helpContext_ = context; }
  bool Ctl3D() const noexcept { return ctl3D_; }
  void SetCtl3D(bool value) { ctl3D_ = value; }
  // The dialog's window as a number (0 when it has none).
  QWord Handle() const noexcept { return handle_; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

protected:
  // The hook's answer; false when there is no hook (the dialog shows).
  bool AskHook(bool& accepted);
  virtual void DoShow() { OnShow(this); }
  virtual void DoClose() { OnClose(this); }
  QWord handle_ = 0;

private:
  std::string title_;
  Integer helpContext_ = 0;
  bool ctl3D_ = true;
};

QEL_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
         ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
         ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
         ofOldStyleDialog, ofNoDereferenceLinks, ofNoResolveLinks, ofEnableIncludeNotify, ofEnableSizing,
         ofDontAddToRecent, ofForceShowHidden, ofViewDetail, ofAutoPreview)
QEL_SET(TOpenOptions, TOpenOption)

class TOpenDialog : public TCommonDialog {
  QEL_CLASS(TOpenDialog, TCommonDialog)

public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;

  bool Execute() override;

  const std::string& DefaultExt() const noexcept { return defaultExt_; }
  void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
  const std::string& FileName() const noexcept { return fileName_; }
  void SetFileName(const std::string& name) { fileName_ = name; }
  // Every name chosen (one without ofAllowMultiSelect).
  TStrings* Files() const noexcept { return files_; }
  // "Text files (*.txt)|*.txt|All files|*.*".
  const std::string& Filter() const noexcept { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // The filter chosen, from 1.
  Integer FilterIndex() const noexcept { return filterIndex_; }
  void SetFilterIndex(Integer index) { filterIndex_ = index; }
  const std::string& InitialDir() const noexcept { return initialDir_; }
  void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
  TOpenOptions Options() const noexcept { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }
  TStrings* HistoryList() const noexcept { return historyList_; }
  void SetHistoryList(TStrings* list) { historyList_->Assign(list); }

  TNotifyEvent OnTypeChange;

protected:
  // The file names the toolkit's dialog gives; false on cancel.
  virtual bool RunDialog(bool save);

private:
  std::string defaultExt_;
  std::string fileName_;
  TStrings* files_;        // owned
  TStrings* historyList_;  // owned
  std::string filter_;
  Integer filterIndex_ = 1;
  std::string initialDir_;
  TOpenOptions options_ = {ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
  QEL_CLASS(TSaveDialog, TOpenDialog)

public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  bool Execute() override;
};

QEL_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor)
QEL_SET(TColorDialogOptions, TColorDialogOption)

class TColorDialog : public TCommonDialog {
  QEL_CLASS(TColorDialog, TCommonDialog)

public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  bool Execute() override;

  TColor Color() const noexcept { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // "ColorA=FFFFFF" lines, as the library keeps them.
  TStrings* CustomColors() const noexcept { return customColors_; }
  void SetCustomColors(TStrings* colors) { customColors_->Assign(colors); }
  TColorDialogOptions Options() const noexcept { return options_; }
  void SetOptions(TColorDialogOptions options) { options_ = options; }

private:
  TColor color_ = clBlack;
  TStrings* customColors_;  // owned
  TColorDialogOptions options_;
};

QEL_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist,
         fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp,
         fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton)
QEL_SET(TFontDialogOptions, TFontDialogOption)

class TFontDialog : public TCommonDialog {
  QEL_CLASS(TFontDialog, TCommonDialog)

public:
  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;
  bool Execute() override;

  TFont* Font() const noexcept { return font_; }
  void SetFont(TFont* font) { font_->Assign(font); }
  TFontDialogOptions Options() const noexcept { return options_; }
  void SetOptions(TFontDialogOptions options) { options_ = options; }
  Integer MinFontSize() const noexcept { return minFontSize_; }
  void SetMinFontSize(Integer size) { minFontSize_ = size; }
  Integer MaxFontSize() const noexcept { return maxFontSize_; }
  void SetMaxFontSize(Integer size) { maxFontSize_ = size; }

private:
  TFont* font_;  // owned
  TFontDialogOptions options_ = {fdEffects};
  Integer minFontSize_ = 0;
  Integer maxFontSize_ = 0;
};

QEL_ENUM(TFindOption, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase,
         frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord,
         frShowHelp, frEntireScope, frHideEntireScope, frPromptOnReplace, frHidePromptOnReplace,
         frButtonsAtBottom)
QEL_SET(TFindOptions, TFindOption)

namespace detail {
class FindWindow;  // the toolkit's find window (dialogs.cpp)
}

// A window that stays open while the user searches: Execute shows it and
// answers at once; each "Find Next" runs OnFind with FindText and Options
// (frFindNext among them).
class TFindDialog : public TCommonDialog {
  QEL_CLASS(TFindDialog, TCommonDialog)

public:
  explicit TFindDialog(TComponent* owner);
  ~TFindDialog() override;
  bool Execute() override;
  void CloseDialog();

  const std::string& FindText() const noexcept { return findText_; }
  void SetFindText(const std::string& text);
  TFindOptions Options() const noexcept { return options_; }
  void SetOptions(TFindOptions options) { options_ = options; }
  Integer Left() const noexcept { return left_; }
  void SetLeft(Integer left);
  Integer Top() const noexcept { return top_; }
  void SetTop(Integer top);

  // What the window's buttons do (also for a modal hook standing in for the
  // user): frFindNext is set and OnFind runs.
  virtual void Find();

  TNotifyEvent OnFind;

protected:
  friend class detail::FindWindow;
  virtual bool IsReplace() const { return false; }
  detail::FindWindow* window_ = nullptr;  // owned while open

private:
  std::string findText_;
  TFindOptions options_ = {frDown};
  Integer left_ = -1;
  Integer top_ = -1;
};

class TReplaceDialog : public TFindDialog {
  QEL_CLASS(TReplaceDialog, TFindDialog)

public:
  explicit TReplaceDialog(TComponent* owner);

  const std::string& ReplaceText() const noexcept { return replaceText_; }
  void SetReplaceText(const std::string& text) { replaceText_ = text; }
  // "Replace" (frReplace) and "Replace All" (frReplaceAll): OnReplace runs.
  virtual void Replace(bool all);

  TNotifyEvent OnReplace;

protected:
  bool IsReplace() const override { return true; }

private:
  std::string replaceText_;
};

}  // namespace qel
