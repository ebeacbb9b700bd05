// The main window's window area: a page control whose tabs are the object
// windows, a status bar with the date, the time and the status text, the
// window menu with the window sizes, and IrStatusPanel, through which any
// part of the program writes status texts.
#pragma once

#include <vector>

#include "forms/qelmainf.h"

namespace qel {

class TPageControl;
class TStatusBar;
class TTimer;
class TPopupMenu;
class TMenuItem;

class TCustomBrowForm : public TMainForm, public IrStatusPanel {
  QEL_CLASS(TCustomBrowForm, TMainForm)
  QEL_INTERFACES

public:
  explicit TCustomBrowForm(TComponent* owner);

  TPanel* BrowFormPanel = nullptr;
  TPageControl* PageControl = nullptr;
  TStatusBar* StatusBar = nullptr;
  TTimer* ClockTimer = nullptr;
  TPopupMenu* StartToolMenu = nullptr;
  TPopupMenu* WinToolMenu = nullptr;
  TMenuItem* CalcMI = nullptr;
  TMenuItem* CalendarMI = nullptr;
  TMenuItem* AccessFormMI = nullptr;
  TMenuItem* JScriptMI = nullptr;
  TMenuItem* OpFormMI = nullptr;
  TAction* NewWinAction = nullptr;
  TAction* NextWinAction = nullptr;
  TAction* PrevWinAction = nullptr;
  TAction* CloseAllAction = nullptr;
  TAction* ExitAction = nullptr;

  // IrStatusPanel: a negative index counts from the end.
  Integer GetCount() override;
  std::string GetText(Integer index) override;
  void SetText(Integer index, const std::string& text) override;
  std::string GetStatusText() override { return GetText(-1); }
  void SetStatusText(const std::string& text) override;

  void FormCreate(TObject* sender);
  void ClockTimerTimer(TObject* sender);
  void NextWinActionExecute(TObject* sender);
  void PrevWinActionExecute(TObject* sender);
  void PageControlCloseTabClicked(TObject* sender);
  void SizeMenuItemClick(TObject* sender);
  void StatusBarMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void CloseAllActionExecute(TObject* sender);
  void ExitActionExecute(TObject* sender);
  void NewWinActionExecute(TObject* sender) override;

  void AfterConstruction() override;
  // Besides the menu bar and the form's own actions, the keys of the
  // object window in front (its tree's F11, Ctrl+F, F3) and of the window
  // menu (the tools of the main data module among them).
  bool IsShortCut(TWMKey& message) override;
  // The enabled action of the object window in front that answers the
  // short-cut, run; false when it has none.
  bool ExecuteFrontWindowShortCut(TShortCut shortCut);
  // The focus to the next (previous) pane of the object window in front:
  // its tree, its element list or one of its grids, round from the last to
  // the first. False when the window has no pane to go to.
  bool FocusNextPane(bool goForward);
  // Whether the object window in front has an enabled action that answers
  // the short-cut.
  bool FrontWindowShortCutEnabled(TShortCut shortCut);
  // The tree of the object window in front takes the focus (a window just
  // opened takes the keys at once).
  void FocusFrontWindowTree();
  // With no object window left on a tab, the main window is titled as the
  // program, no longer after the window that was in front.
  void TitleWithoutWindows();

private:
  // The panes of the object window in front that can take the focus, in
  // their tab order.
  std::vector<TWinControl*> FrontWindowPanes() const;
};

}  // namespace qel
