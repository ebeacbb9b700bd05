// Wizards: a step that shows a sequence of modal pages, lets the user go
// forward and back, and runs named child steps at fixed points.
//
// A wizard is written in form text stored in the database:
//
//   object Wiz: TWiz
//     Caption = 'Отчеты@Остатки'          (filed under the group "Отчеты")
//     object Page1: TWizForm ... end      (the pages, in order)
//     object Page2: TWizForm
//       object Print: tyButton Caption = 'Печать' end
//     end
//     object WizStart: TY ... end         (child steps run by name)
//   end
//
// The wizard's action (filed under "Сценарии" or "Печать") runs it; the
// pages answer mrYes (forward), mrNo (back), mrOk (finish) or mrCancel. The
// child steps "WizStart" and "WizFinal" of the wizard and "FormShow",
// "NextMIClick", "BackMIClick", "CancelMIClick" of a page run at those points;
// a positive result of the last three stops the page's command, a step that
// does not exist lets it go on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "application/qellib99.h"
#include "forms/qelutilf.h"

namespace qel {

class TAction;
class TObjList;
class TQELSpeedButton;
class TShape;
class TWizForm;

QEL_EVENT(TGetWizEnabledEvent, void, TObject* Sender, bool& Enabled);

// The visibility right of the access entries.
inline constexpr Integer WizVisibleRight = -9997521;

class TWiz : public TQELPack {
  QEL_CLASS(TWiz, TQELPack)

public:
  explicit TWiz(TComponent* owner);
  ~TWiz() override;

  // The action that runs the wizard; nil once it has been freed.
  TAction* Action() const noexcept { return action_; }
  // What the action bar made for the action (owned); nil until a page joins.
  TObjList* ActionItems() const noexcept { return items_.get(); }

  std::string Caption() const;
  // Also the hint while that is empty, and every page's caption.
  void SetCaption(const std::string& value);
  std::string Hint() const;
  void SetHint(const std::string& value);
  Integer ImageIndex() const;
  void SetImageIndex(Integer value);
  // The action's short-cut as text; a text that is no short-cut gives none.
  std::string ShortCut() const;
  void SetShortCut(const std::string& value);
  // Kept in the action's Tag (1 means shown).
  bool ShowCaption() const;
  void SetShowCaption(bool value);
  // The object window's data module, or a component owned by one.
  TComponent* ClientModule() const noexcept { return clientModule_; }
  void SetClientModule(TComponent* value);
  bool OnlyForward() const noexcept { return onlyForward_; }
  void SetOnlyForward(bool value) noexcept { onlyForward_ = value; }
  bool WizEnabled() { return GetWizEnabled(); }

  TGetWizEnabledEvent OnGetWizEnabled;

  virtual bool GetWizEnabled();

  // The run: 0 when there is no page to show, the result of "WizStart"
  // when positive, else -1 once the pages are done.
  Integer Accept(TYA* stack) override;
  // The action's OnExecute: runs the wizard with the calling form disabled,
  // and gives that form its focus back afterwards.
  void ActionExecute(TObject* sender);

  // Asks the client module's object data module (the module itself or the
  // first owner that is one) to show its client view: anew (reset) or once
  // per run.
  void ShowClientView(bool reset);

  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TWizForm;
  // The first page joined: the action moves to it and is filed.
  void AttachActionTo(TWizForm* form);
  void SelectRootsOnTrees();
  // The open data sets the wizard owns, at any depth, are read anew and any
  // edit left in them dropped: a run shows only what the server holds and
  // what the run itself makes.
  void ReadOwnDataAnew();

  TAction* action_ = nullptr;
  std::unique_ptr<TObjList> items_;
  TComponent* clientModule_ = nullptr;
  bool onlyForward_ = false;
};

class TWizForm : public TUtilForm {
  QEL_CLASS(TWizForm, TUtilForm)

public:
  explicit TWizForm(TComponent* owner) : TUtilForm(owner) {}
  ~TWizForm() override;
  // Joins the wizard that owns it once the form text has made the page.
  void AfterConstruction() override;

  TShape* Shape1 = nullptr;
  TShape* Shape2 = nullptr;
  TShape* Shape3 = nullptr;
  TShape* Shape4 = nullptr;
  TQELSpeedButton* CancelSpeedBtn = nullptr;
  TQELSpeedButton* OkSpeedBtn = nullptr;
  TQELSpeedButton* BackBtn = nullptr;
  TQELSpeedButton* SelectBtn = nullptr;
  TAction* WizAction = nullptr;
  TMenuItem* WizCommitMI = nullptr;
  TMenuItem* WizRollbackMI = nullptr;
  TMenuItem* WizCommitDivMI = nullptr;

  // The owning wizard; nil for a page of none.
  TWiz* Wiz() const noexcept { return wiz_; }
  bool ExitOnDelete() const noexcept { return exitOnDelete_; }
  void SetExitOnDelete(bool value) noexcept { exitOnDelete_ = value; }
  bool ExitOnEscape() const noexcept { return exitOnEscape_; }
  void SetExitOnEscape(bool value) noexcept { exitOnEscape_ = value; }
  bool LinksRequired() const noexcept { return linksRequired_; }
  void SetLinksRequired(bool value) noexcept { linksRequired_ = value; }
  bool OnlyForward() const noexcept { return onlyForward_; }
  void SetOnlyForward(bool value) noexcept { onlyForward_ = value; }
  bool SelectRootOnTrees() const noexcept { return selectRootOnTrees_; }
  void SetSelectRootOnTrees(bool value) noexcept { selectRootOnTrees_ = value; }
  const std::string& WizCaption() const noexcept { return wizCaption_; }
  // "wizard - page" with a wizard, the page's text alone without.
  void SetWizCaption(const std::string& value);
  bool WizEnabled() { return GetWizEnabled(); }
  // The next (prior) page of the wizard that is enabled and visible by the
  // access rights; nil at the end (start) and when there is none.
  TWizForm* NextForm();
  TWizForm* PriorForm();
  // Whether the access rights let the user see the page (by its caption).
  bool VisibleByRights();
  // Runs a command of the page (a button, its key, its menu item) unless
  // one runs already or the page has its answer: a double click, or a key
  // pressed again while the command works, does it once. False when the
  // command did not run.
  bool RunCommandOnce(const std::function<void()>& command);

  TNotifyEvent OnBackMIClick;
  TNotifyEvent OnCancelMIClick;
  TNotifyEvent OnFormShow;
  TNotifyEvent OnNextMIClick;
  TGetWizEnabledEvent OnGetWizEnabled;

  virtual std::string AccessGroupName();
  virtual bool GetWizEnabled();

  void SetParentComponent(TComponent* parent) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDestroy(TObject* sender);
  void FormDeactivate(TObject* sender);
  void FormShortCut(TWMKey& message, bool& handled);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FormKeyPress(TObject* sender, char& key);
  void WizActionExecute(TObject* sender);
  void WizNextMIClick(TObject* sender) override;
  void WizBackMIClick(TObject* sender) override;
  void WizCancelMIClick(TObject* sender) override;
  void WizSelectedFieldMIClick(TObject* sender) override;
  // The page's actions: their commands, each run once at a time.
  void WizNextActionExecute(TObject* sender);
  void WizBackActionExecute(TObject* sender);
  void WizCancelActionExecute(TObject* sender);
  void SelectActionExecute(TObject* sender);

  // The message the page posts itself when shown: the data grids below it
  // hide their editors, an inserting grid goes to its first column.
  void AMSettleGrids(TMessage& message);

  // The presses of the page's buttons: the second press of a double click,
  // which the window system gives to the button under the mouse (a button
  // of the next page once that shows), runs no command.
  void ButtonMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void ButtonMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);

private:
  void JoinWizard(TWiz* wiz);
  void SetWiz(TWiz* wiz);
  void HookGridKeys();
  // The buttons of the row tell the page of their presses.
  void HookButtonPresses();
  TWizForm* StepTo(int direction);
  // The first entry of the page the user has left empty although its field
  // must be filled is named in a message and gets the focus; false then.
  bool RequiredEntriesFilled();
  // "Выбрать" picks a value for a grid's cell: only a page with a data
  // grid shows it.
  void ShowSelectWhereItServes();

  TWiz* wiz_ = nullptr;
  std::string wizCaption_;
  bool exitOnDelete_ = true;
  bool exitOnEscape_ = true;
  bool linksRequired_ = false;
  bool onlyForward_ = false;
  bool selectRootOnTrees_ = false;
  bool commandRunning_ = false;
  bool secondPressOfDouble_ = false;
};

// A step shown as a button on a wizard page.
class tyButton : public TY {
  QEL_CLASS(tyButton, TY)

public:
  explicit tyButton(TComponent* owner);
  ~tyButton() override;

  TQELSpeedButton* Button() const noexcept { return button_; }
  std::string Caption() const;
  // The button shows exactly when the caption is not empty.
  void SetCaption(const std::string& value);
  std::string Hint() const;
  void SetHint(const std::string& value);
  const std::string& RequestText() const noexcept { return requestText_; }
  void SetRequestText(const std::string& value) { requestText_ = value; }
  // Reads empty; writing has no effect.
  std::string ShortCut() const { return {}; }
  void SetShortCut(const std::string&) {}

  void SetParentComponent(TComponent* parent) override;
  void Notification(TComponent* component, TOperation operation) override;
  // Asks RequestText first (No: nothing), then runs the step.
  void ButtonClick(TObject* sender);

private:
  TQELSpeedButton* button_ = nullptr;
  std::string caption_;
  std::string hint_;
  std::string requestText_;
};

}  // namespace qel
