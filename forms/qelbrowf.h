// The main window: the window area of TCustomBrowForm with the operation
// menus, the clipboard and copy actions, and IXQELActionLists, through
// which the frames register their action lists with the main window.
#pragma once

#include "forms/qelcbf.h"
#include "forms/qeldllintf.h"

namespace qel {

class TBrowForm : public TCustomBrowForm, public IXQELActionLists {
  QEL_CLASS(TBrowForm, TCustomBrowForm)
  QEL_INTERFACES

public:
  explicit TBrowForm(TComponent* owner);
  ~TBrowForm() override;
  void AfterConstruction() override;

  TAction* PrintSetupAction = nullptr;
  TAction* CloseAction = nullptr;
  TAction* CutAction = nullptr;
  TAction* CopyAction = nullptr;
  TAction* PasteAction = nullptr;
  TAction* SearchAllAction = nullptr;
  TAction* CopyContAction = nullptr;
  // The window menu's "Дизайнер": the main data module's design action.
  TMenuItem* DesignMI = nullptr;
  // The menu bar's window menu: the window commands, "Новое" first.
  TMenuItem* WinMenuItem = nullptr;
  // The menu bar's print and scenario menus and their dividers, after
  // which the commands of the object window in front are listed.
  TMenuItem* PrintMenuItem = nullptr;
  TMenuItem* PrintDivMI = nullptr;
  TMenuItem* WizMenuItem = nullptr;
  TMenuItem* WizDivMI = nullptr;

  // IXQELActionLists: the lists the frames registered, refreshed with the
  // form; a list is added once.
  void AddActionList(TCustomActionList* list) override;
  void RemoveActionList(TCustomActionList* list) override;
  const std::vector<TCustomActionList*>& ActionLists() const noexcept { return actionLists_; }

  void UpdateActions() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Opens the tree window as the main form does; the bar's window menu
  // then shows.
  void OpenTreeWindow() override;
  void CloseActionExecute(TObject* sender);
  void CloseActionUpdate(TObject* sender);
  void CopyContActionExecute(TObject* sender);
  // The search menu's element commands act on the object window in front:
  // its action with the item's short-cut runs.
  void FrontWindowMIClick(TObject* sender);
  void CopyActionExecute(TObject* sender);
  void CutActionExecute(TObject* sender);
  void PasteActionExecute(TObject* sender);
  void PrintSetupActionExecute(TObject* sender);
  void SearchAllActionExecute(TObject* sender);
  void AddStartMenuMIClick(TObject* sender);
  void DelStartMenuMIClick(TObject* sender);
  void ClearStartMenuMIClick(TObject* sender);
  void FormActivate(TObject* sender);
  void FormDestroy(TObject* sender);

  // The options' timers: save what is pending, read the lookups again.
  void AMAutosave(TMessage& message);
  void AMRefreshLookups(TMessage& message);

private:
  void ShowWindowMenu();
  // The prints and scenarios of the object window in front, after the
  // dividers of the bar's "Печать" and "Сценарии".
  void ShowFrontWindowCommands();
  std::vector<TCustomActionList*> actionLists_;
};

extern TBrowForm* BrowForm;

// Empties the lookup caches of every open data set owned, at any depth, by
// the component.
void ClearOpenDataSetCaches(TComponent* owner);

}  // namespace qel
