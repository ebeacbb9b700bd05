// The main data module: the application-wide actions of the main window's
// menus and tool bars (save, cancel, version control, designer, access
// rights, help, calculator, calendar, options), and the program's
// transaction and version control, which it stores in the environment so
// that frames, steps and the data layer can commit, roll back and switch
// version control without knowing the main window.
//
// The forms it opens belong to the forms' subsystem, which stands above this
// one: their units register the classes (and the options form) in
// MainDMForms when they come up.
#pragma once

#include "core/qelcls.h"
#include "platform/classes/actions.h"
#include "platform/classes/datamodule.h"

namespace qel {

class TCustomForm;
class TDataSet;

// What the main data module asks of the forms.
struct TMainDMForms {
  TClass DesignerFormClass = nullptr;
  TClass AccessFormClass = nullptr;
  TClass CalculatorFormClass = nullptr;
  TClass CalendarFormClass = nullptr;
  // The process-wide options form; its check boxes AutosaveCB,
  // AutosaveConfirmCB, RefreshTreeCB and RefreshLookupsCB are read by name.
  TCustomForm* (*OptionsForm)() = nullptr;
  // Drops what a tool window parked as its result: the window menu's
  // calculator and calendar are opened by themselves and use none, and a
  // result left parked would be taken as the arguments of the next one.
  void (*DropParkedResult)() = nullptr;
};
TMainDMForms& MainDMForms();

// The main window's messages: rebuild the object tree, refresh the lookups.
constexpr Cardinal WM_QEL_REFRESHTREE = 11064;
constexpr Cardinal WM_QEL_REFRESHLOOKUPS = 11065;

class TMainDM : public TDataModule, public IrTrnCtrl, public IrVerCtrl {
  QEL_CLASS(TMainDM, TDataModule)
  QEL_INTERFACES

public:
  // Reads the module's form text; stores its controls in the environment.
  explicit TMainDM(TComponent* owner);
  // Frees the access-rights form; takes its controls out of the
  // environment when they are still there.
  ~TMainDM() override;

  TActionList* ActionList = nullptr;
  TAction* CommitAction = nullptr;
  TAction* DesignAction = nullptr;
  TAction* RefreshSetupAction = nullptr;
  TAction* RollbackAction = nullptr;
  TAction* VerCtrlAction = nullptr;
  TAction* SaveTranBeforePrint = nullptr;
  TAction* AccessFormAction = nullptr;
  TAction* AboutAction = nullptr;
  TAction* HelpAction = nullptr;
  TAction* CalcAction = nullptr;
  TAction* CalendarAction = nullptr;
  TAction* OpAction = nullptr;
  TAction* JScriptAction = nullptr;

  // The commit query; nil until CreateCommitQuery.
  TDataSet* CommitQ() const noexcept { return commitQ_; }
  // Sets the commit query directly (the factory's, or a test's stand-in).
  void SetCommitQ(TDataSet* query);
  bool Busy() const noexcept { return busy_; }
  bool Committing() const noexcept { return committing_; }

  // False for a missing or disabled action; otherwise runs it (its handler
  // with this module as sender) and answers whether it is disabled after,
  // which is what a successful save or rollback leaves.
  bool ExecuteIfEnabled(TBasicAction* action);

  // IrTrnCtrl.
  bool AutoSaveOff() override;
  void SetCommitVisible(bool value) override;
  bool Commit() override;
  bool Rollback() override;
  void SetEnabled(bool value) override;

  // IrVerCtrl.
  bool GetActive() override;
  bool SwitchOn() override;
  bool SwitchOff() override;
  void SetActive(bool value) override;

  // The handlers of the actions (bound by name from the form text).
  void CommitActionExecute(TObject* sender);
  void RollbackActionExecute(TObject* sender);
  void VerCtrlActionExecute(TObject* sender);
  void DesignActionExecute(TObject* sender);
  void AccessFormActionExecute(TObject* sender);
  void HelpActionExecute(TObject* sender);
  void CalcActionExecute(TObject* sender);
  void CalendarActionExecute(TObject* sender);
  void OpActionExecute(TObject* sender);
  void AboutActionExecute(TObject* sender);
  void RefreshSetupActionExecute(TObject* sender);
  void JScriptActionExecute(TObject* sender);
  // Saves or rolls back what is pending, then frees every root.
  void CloseAllActionExecute(TObject* sender);
  // Unsaved changes are saved or rolled back as the user answers
  // «Сохранить изменения?»; false when the user keeps them (Cancel). Asks
  // nothing and answers true when nothing is unsaved.
  bool ResolvePendingChanges();

  void Notification(TComponent* component, TOperation operation) override;

private:
  bool ShouldSave(TObject* sender);
  void RunCommitStatement();
  // The main window's refresh messages after a save or a rollback.
  void SendRefreshMessages();

  TDataSet* commitQ_ = nullptr;
  TCustomForm* accessForm_ = nullptr;  // owned by this module
  bool busy_ = false;
  bool committing_ = false;
};

// The commit query of the module: made through the data-set factory (kind
// dskQLocation, named "CommitQ") when the module has none, else moved to
// the owner.
void CreateCommitQuery(TMainDM* dataModule, TComponent* owner);
// Enables the commit and rollback actions of the main block's module.
void EnableMainDMTransactionActions();

// The module the main block created; nil before.
extern TMainDM* MainDM;

}  // namespace qel
