/*
 * Carries the program's save, rollback, version-control and window actions, and offers the first
 * three to the rest of the program through the environment's transaction and version-control
 * slots. Menu clicks and calls from code end in the same handlers; the sender they pass decides
 * whether the user is asked and what is refreshed. The enabled state of CommitAction stands for
 * "changes are pending" and is tested before versions are switched or windows closed. Forms are
 * reached through the hooks and classes in MainDMForms, and a form action does nothing while its
 * entry is empty.
 */
#include "application/qelmdm.h"

#include "application/qellib99.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "data/qeldb.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "platform/classes/intf.h"
#include "platform/db/dataset.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// The first module built, until it is destroyed; a module built later does not replace it, though
// it does take over the environment's slots.
TMainDM* MainDM = nullptr;

// The static is made on the first call, so other units can fill in their entries during start-up
// whatever the order of initialisation.
TMainDMForms& MainDMForms() {
  static TMainDMForms forms;
  return forms;
}

namespace {

// The module's actions as the main window's menus and tool bars show them;
// image indices refer to the application's image lists.
const TFormText mainDMFormText("TMainDM", R"(object MainDM: TMainDM
  OldCreateOrder = False
  object ActionList: TActionList
    object DesignAction: TAction
      Category = 'Окно'
      Caption = 'Дизайнер'
      Enabled = False
      ImageIndex = 58
      ShortCut = 24608
      OnExecute = DesignActionExecute
    end
    object RefreshSetupAction: TAction
      Category = 'Операции'
      Caption = 'Обновить настройки'
      ImageIndex = 149
      OnExecute = RefreshSetupActionExecute
    end
    object CommitAction: TAction
      Category = 'Операции'
      Caption = 'Сохранить'
      Enabled = False
      Hint = 'Сохранить изменения'
      ImageIndex = 13
      ShortCut = 32781
      Visible = False
      OnExecute = CommitActionExecute
    end
    object RollbackAction: TAction
      Category = 'Операции'
      Caption = 'Отменить'
      Enabled = False
      Hint = 'Отменить сделанные изменения'
      ImageIndex = 8
      ShortCut = 32776
      OnExecute = RollbackActionExecute
    end
    object VerCtrlAction: TAction
      Category = 'Операции'
      Caption = 'Версии'
      Checked = True
      Hint = 'Включение/выключение контроля версий'
      ImageIndex = 458
      Visible = False
      OnExecute = VerCtrlActionExecute
    end
    object SaveTranBeforePrint: TAction
      Category = 'Операции'
      Caption = 'Сохранять перед печатью'
    end
    object AccessFormAction: TAction
      Category = 'Окно'
      Caption = 'Доступ'
      ImageIndex = 440
      ShortCut = 24661
      OnExecute = AccessFormActionExecute
    end
    object AboutAction: TAction
      Category = 'Справка'
      Caption = 'О программе...'
      OnExecute = AboutActionExecute
    end
    object HelpAction: TAction
      Category = 'Справка'
      Caption = 'Справка'
      ImageIndex = 16
      OnExecute = HelpActionExecute
    end
    object CalcAction: TAction
      Category = 'Окно'
      Caption = 'Калькулятор'
      ImageIndex = 187
      ShortCut = 24643
      OnExecute = CalcActionExecute
    end
    object CalendarAction: TAction
      Category = 'Окно'
      Caption = 'Календарь'
      ImageIndex = 189
      ShortCut = 24644
      OnExecute = CalendarActionExecute
    end
    object OpAction: TAction
      Category = 'Окно'
      Caption = 'Параметры'
      ImageIndex = 555
      ShortCut = 57376
      OnExecute = OpActionExecute
    end
    object JScriptAction: TAction
      Category = 'Окно'
      Caption = 'JScript'
      ImageIndex = 592
      ShortCut = 57411
      OnExecute = JScriptActionExecute
    end
  end
end)");

// Forms the actions make once for the whole process.
TCustomForm* mainDMDesignerForm = nullptr;
// This pointer and the next ask for no free notification, so ShowKeptMainDMForm has to test them
// before use.
TCustomForm* mainDMCalculatorForm = nullptr;
TCustomForm* mainDMCalendarForm = nullptr;

TCustomForm* MainDMOptionsForm() {
  return MainDMForms().OptionsForm ? MainDMForms().OptionsForm() : nullptr;
}

// The checked state of a check box of the options form; false without one.
bool MainDMOption(const char* checkBoxName) {
  // A missing options form or check box reads as false, which makes AutoSaveOff answer true and
  // keeps SendRefreshMessages silent.
  TCustomForm* options = MainDMOptionsForm();
  TComponent* box = options ? options->FindComponent(checkBoxName) : nullptr;
  return box && GetOrdPropByName(box, "Checked") != 0;
}

// The confirmation of automatic saving has three states, and a grayed box
// asks as a checked one does: only a cleared box saves without asking.
bool MainDMConfirmsAutosave() {
  // Without the box the answer is false too, so the timer then saves without asking.
  TCustomForm* options = MainDMOptionsForm();
  TComponent* box = options ? options->FindComponent("AutosaveConfirmCB") : nullptr;
  return box && GetOrdPropByName(box, "State") != cbUnchecked;
}

// The main window: the component behind the environment's main-window
// service, else the application's main form.
TControl* MainDMMainWindow() {
  // A service whose component is not a control is passed over for the main form. The result can
  // still be nil, and callers must test it.
  if (RootEnv && RootEnv->MainF)
    if (auto* window = ClassOrNil<TControl>(ComponentOfInterface(RootEnv->MainF.Get()))) return window;
  return Application->MainForm();
}

bool IsMainDMActionSender(TObject* sender) { return sender && sender->InheritsFrom(TBasicAction::StaticClass()); }

// Runs the action: its handler with the module as sender, or its own
// execution without one. False for a missing or disabled action.
bool RunMainDMAction(TMainDM* module, TBasicAction* action) {
  // True means that the action was run, not that it achieved anything; callers look at the
  // action's state afterwards. The enabled test applies to TCustomAction descendants, other
  // actions run regardless.
  if (!action) return false;
  if (auto* custom = ClassOrNil<TCustomAction>(action); custom && !custom->Enabled()) return false;
  // Calling the handler directly makes the module the sender instead of the action, and that is
  // how CommitActionExecute and RollbackActionExecute know not to ask.
  if (action->OnExecute())
    action->OnExecute()(module);
  else
    action->Execute();
  return true;
}

// Clears the flags of a handler however it ends.
class TMainDMFlagGuard {
public:
  // The flags are cleared at the end, not put back to their earlier values, so an inner guard on
  // the same flag ends it for the outer one as well.
  explicit TMainDMFlagGuard(bool& first, bool* second = nullptr) : first_(first), second_(second) {
    first_ = true;
    if (second_) *second_ = true;
  }
  ~TMainDMFlagGuard() {
    first_ = false;
    if (second_) *second_ = false;
  }
  // A copy would clear the flags when it went, while the handler was still running.
  TMainDMFlagGuard(const TMainDMFlagGuard&) = delete;
  TMainDMFlagGuard& operator=(const TMainDMFlagGuard&) = delete;

private:
  bool& first_;
  bool* second_;
};

}  // namespace

// The casts choose the interface part of the object; the destructor repeats them so that it
// compares the same pointers.
TMainDM::TMainDM(TComponent* owner) : TDataModule(owner) {
  if (RootEnv) {
    RootEnv->TrnCtrl = static_cast<IrTrnCtrl*>(this);
    RootEnv->VerCtrl = static_cast<IrVerCtrl*>(this);
  }
  if (!MainDM) MainDM = this;
}

TMainDM::~TMainDM() {
  // Deleted here, while this class's Notification is still the one called; in the base destructor
  // the override would no longer run.
  delete accessForm_;
  // The environment must not keep controls that are gone.
  if (RootEnv) {
    // A module built later may hold the slot by now, so it is emptied only if it still points to
    // this one.
    if (RootEnv->TrnCtrl.Get() == static_cast<IrTrnCtrl*>(this)) RootEnv->TrnCtrl = nullptr;
    if (RootEnv->VerCtrl.Get() == static_cast<IrVerCtrl*>(this)) RootEnv->VerCtrl = nullptr;
  }
  if (MainDM == this) MainDM = nullptr;
}

// Keeps a link, not ownership. The free notification lets Notification clear the link when the
// query's owner frees it, and the old query is released first so that its end no longer concerns
// this module. Nil just drops the link.
void TMainDM::SetCommitQ(TDataSet* query) {
  if (query == commitQ_) return;
  if (commitQ_) commitQ_->RemoveFreeNotification(this);
  commitQ_ = query;
  if (query) query->FreeNotification(this);
}

// True only when the action ran and is disabled afterwards, that is, when nothing is pending any
// more. If CommitAction is already disabled, Commit therefore answers false: there was nothing to
// save.
bool TMainDM::ExecuteIfEnabled(TBasicAction* action) {
  if (!RunMainDMAction(this, action)) return false;
  auto* custom = ClassOrNil<TCustomAction>(action);
  return custom && !custom->Enabled();
}

// ---- Transaction control -----------------------------------------------------------------

bool TMainDM::AutoSaveOff() { return !MainDMOption("AutosaveCB"); }

// Pending changes are committed whether the action is to be shown or hidden. The commit runs with
// the module as sender, so ShouldSave lets it through without a question.
void TMainDM::SetCommitVisible(bool value) {
  if (!CommitAction) return;
  // Pending changes are offered for saving before the action hides.
  if (CommitAction->Enabled()) ExecuteIfEnabled(CommitAction);
  CommitAction->SetVisible(value);
}

bool TMainDM::Commit() { return ExecuteIfEnabled(CommitAction); }

bool TMainDM::Rollback() { return ExecuteIfEnabled(RollbackAction); }

// Version control is enabled exactly when saving is not, so while changes are pending SwitchOn and
// SwitchOff fail in RunMainDMAction.
void TMainDM::SetEnabled(bool value) {
  if (CommitAction) CommitAction->SetEnabled(value);
  if (RollbackAction) RollbackAction->SetEnabled(value);
  if (VerCtrlAction) VerCtrlAction->SetEnabled(!value);
}

// ---- Version control -----------------------------------------------------------------------

bool TMainDM::GetActive() { return VerCtrlAction && VerCtrlAction->Checked(); }

// The handler only toggles, so the state is tested first to make the toggle mean "on". It is
// tested again afterwards because VerCtrlActionExecute can refuse: with changes pending, Checked
// stays false and so does the result. Already being on also answers false.
bool TMainDM::SwitchOn() {
  if (!VerCtrlAction || VerCtrlAction->Checked()) return false;
  return RunMainDMAction(this, VerCtrlAction) && VerCtrlAction->Checked();
}

// The mirror of SwitchOn: true only when this very call turned version control off.
bool TMainDM::SwitchOff() {
  if (!VerCtrlAction || !VerCtrlAction->Checked()) return false;
  return RunMainDMAction(this, VerCtrlAction) && !VerCtrlAction->Checked();
}

// Sets the mark directly, without the pending-changes test that VerCtrlActionExecute makes.
void TMainDM::SetActive(bool value) {
  if (VerCtrlAction) VerCtrlAction->SetChecked(value);
}

// ---- Saving and rolling back -------------------------------------------------------------

// An action asks; the automatic-save timer asks only when the options say
// so; the module itself and no sender save; any other sender does not.
bool TMainDM::ShouldSave(TObject* sender) {
  // The order matters little, but each sender has one outcome: a menu action asks, a timer with a
  // cleared confirmation box saves at once, and nil saves because ResolvePendingChanges has
  // already asked.
  if (IsMainDMActionSender(sender)) return AskYesNo("Сохранить изменения?") == IDYES;
  if (sender && sender->InheritsFrom(TTimer::StaticClass()))
    return !MainDMConfirmsAutosave() || AskYesNo("Сохранить изменения?") == IDYES;
  return !sender || sender == this;
}

// A configured commit text runs as "QEL" inside its own transaction on
// Microsoft SQL Server ("BEGIN TRAN QEL COMMIT TRAN"). PostgreSQL and Oracle
// would refuse that word, and there the data layer has committed every post
// already, so nothing is sent to them.
void TMainDM::RunCommitStatement() {
  // The configured text serves as a switch: it is tested for being empty and then replaced. The
  // caller must have made sure that commitQ_ is set.
  if (GetQuerySQL(commitQ_).empty() || ServerKind != dbkMSS) return;
  SetQuerySQL(commitQ_, "QEL");
  ExecQuerySQL(commitQ_);
}

void TMainDM::CommitActionExecute(TObject* sender) {
  // A second call during a commit, such as one from the timer while the question is open, returns
  // at once.
  if (committing_) return;
  TMainDMFlagGuard flags(committing_, &busy_);
  const bool save = ShouldSave(sender);
  // Without a commit query neither the statement nor CommitAll runs, yet the refresh messages
  // below are still sent.
  if (save && commitQ_) {
    try {
      RunCommitStatement();
      // Left out when the module itself is the sender, as in Commit; that path runs the commit
      // statement alone.
      if (sender != this) GetAliasList()->CommitAll();
    } catch (const Exception& error) {
      ShowError("Ошибка сохранения", &error);
      // Passed on after the message so that callers stop: CloseAllActionExecute must not go on to
      // free the windows after a failed save. The refresh is skipped, and the guard still clears
      // both flags.
      throw;
    }
  }
  if (save && sender != this) SendRefreshMessages();
}

// Each message depends on its own check box in the options form, so with both cleared nothing is
// sent.
void TMainDM::SendRefreshMessages() {
  TControl* window = MainDMMainWindow();
  if (!window) return;
  if (MainDMOption("RefreshLookupsCB")) window->Perform(WM_QEL_REFRESHLOOKUPS);
  if (MainDMOption("RefreshTreeCB")) window->Perform(WM_QEL_REFRESHTREE);
}

void TMainDM::RollbackActionExecute(TObject* sender) {
  TMainDMFlagGuard flags(busy_);
  // Only an action asks; the module and nil roll back at once.
  if (IsMainDMActionSender(sender) && AskYesNo("Отменить изменения?") != IDYES) return;
  GetAliasList()->RollbackAll();
  SetQELDefaultDate(0);
  // Here nil is the sender that gets no refresh, whereas in CommitActionExecute it is the module
  // itself.
  if (sender) SendRefreshMessages();
  if (!RootEnv) return;
  // Client environments have alias lists of their own, which the RollbackAll above is not called
  // on; either the client or its list may be nil.
  for (int i = 0; i < RootEnv->ClientCount(); ++i) {
    TRootEnv* client = RootEnv->GetClient(i);
    if (client && client->Aliases) client->Aliases->RollbackAll();
  }
}

void TMainDM::VerCtrlActionExecute(TObject*) {
  // SetEnabled already disables this action while changes are pending, but
  // EnableMainDMTransactionActions does not, so the test is needed here too.
  if (CommitAction && CommitAction->Enabled()) {
    ShowNotice("Необходимо сохранить или отменить сделанные изменения!");
    return;
  }
  if (VerCtrlAction) VerCtrlAction->SetChecked(!VerCtrlAction->Checked());
}

// Answers whether the caller may go on: true when nothing is pending or the user chose yes or no,
// false on cancel. The handlers get nil as sender so that they do not ask a second time.
bool TMainDM::ResolvePendingChanges() {
  if (!CommitAction || !CommitAction->Enabled()) return true;
  const Integer answer = AskYesNoCancel("Сохранить изменения?");
  if (answer == IDYES)
    CommitActionExecute(nullptr);
  else if (answer == IDNO)
    RollbackActionExecute(nullptr);
  return answer == IDYES || answer == IDNO;
}

void TMainDM::CloseAllActionExecute(TObject*) {
  // One question at most: with pending changes the save question stands in for the one about
  // closing, and cancelling it keeps the windows open.
  if (CommitAction && CommitAction->Enabled()) {
    if (!ResolvePendingChanges()) return;
  } else if (AskYesNo("Закрыть все окна?") != IDYES) {
    return;
  }
  // The last root is fetched afresh on each pass, so no index or pointer outlives a deletion. The
  // loop ends because a freed root leaves the application object's list.
  while (TQELApp* app = QELAppOrNil()) {
    TQELRoot* root = app->LastRoot();
    if (!root) break;
    delete root;
  }
}

// ---- The forms -------------------------------------------------------------------------------

void TMainDM::DesignActionExecute(TObject*) {
  // While the variable is set the action does nothing, which prevents a second designer.
  if (!mainDMDesignerForm && MainDMForms().DesignerFormClass)
    ShowModalPlainFree(MainDMForms().DesignerFormClass, mainDMDesignerForm);
}

void TMainDM::AccessFormActionExecute(TObject*) {
  // Made once, owned by the module and shown without blocking. If it is freed elsewhere,
  // Notification clears the pointer and the next call makes a new one.
  if (!accessForm_ && MainDMForms().AccessFormClass) {
    accessForm_ = ClassOrNil<TCustomForm>(CreateComponent(MainDMForms().AccessFormClass, this));
    if (accessForm_) accessForm_->FreeNotification(this);
  }
  if (accessForm_) accessForm_->Show();
}

void TMainDM::HelpActionExecute(TObject*) { Application->HelpKeyword(""); }

namespace {

// A kept form that its owner freed meanwhile is made again.
void ShowKeptMainDMForm(TClass formClass, TCustomForm*& form) {
  // Must come first: CreateShowModal would otherwise be handed a pointer to a freed form.
  if (form && !IsLiveObject(form)) form = nullptr;
  if (!formClass) return;
  if (MainDMForms().DropParkedResult) MainDMForms().DropParkedResult();
  CreateShowModal(formClass, form);
  if (MainDMForms().DropParkedResult) MainDMForms().DropParkedResult();
}

}  // namespace

void TMainDM::CalcActionExecute(TObject*) {
  ShowKeptMainDMForm(MainDMForms().CalculatorFormClass, mainDMCalculatorForm);
}

void TMainDM::CalendarActionExecute(TObject*) {
  ShowKeptMainDMForm(MainDMForms().CalendarFormClass, mainDMCalendarForm);
}

void TMainDM::OpActionExecute(TObject*) {
  // The same form whose check boxes MainDMOption reads, so changes made here count from the next
  // read on.
  if (TCustomForm* options = MainDMOptionsForm()) ShowModalForm(options);
}

void TMainDM::AboutActionExecute(TObject*) {}
void TMainDM::RefreshSetupActionExecute(TObject*) {}
void TMainDM::JScriptActionExecute(TObject*) {}

void TMainDM::Notification(TComponent* component, TOperation operation) {
  TDataModule::Notification(component, operation);
  if (operation != opRemove) return;
  // Moving the commit query to another owner tells this module of its
  // removal too, and drops the link: it is kept, and linked again.
  if (component == commitQ_ && !component->IsDestroying()) {
    commitQ_->FreeNotification(this);
    return;
  }
  // Reached for the query only when it is really being destroyed; a stale link would pass the test
  // in CommitActionExecute and be used.
  if (component == commitQ_) commitQ_ = nullptr;
  if (component == accessForm_) accessForm_ = nullptr;
}

void CreateCommitQuery(TMainDM* dataModule, TComponent* owner) {
  if (!dataModule) return;
  // An existing query is moved, not made again. The move reaches Notification as a removal, which
  // is why that method keeps a query that is not being destroyed.
  if (TDataSet* query = dataModule->CommitQ()) {
    ChangeOwner(query, owner);
    return;
  }
  IrDataSets* factory = RootEnv ? RootEnv->DataSets.Get() : nullptr;
  if (!factory) return;
  // The given owner frees the query, not the module. Without a factory or a query the link stays
  // nil, and saving then skips the commit statement and CommitAll.
  TDataSet* query = factory->CreateDataSet(dskQLocation, owner);
  if (!query) return;
  query->SetName("CommitQ");
  dataModule->SetCommitQ(query);
}

// Does nothing unless both actions exist, and unlike SetEnabled leaves VerCtrlAction as it is.
void EnableMainDMTransactionActions() {
  if (MainDM && MainDM->CommitAction && MainDM->RollbackAction) {
    MainDM->CommitAction->SetEnabled(true);
    MainDM->RollbackAction->SetEnabled(true);
  }
}

QEL_RTTI(TMainDM) {
  // The field names are those of the objects in the form text above; renaming one means changing
  // both places.
  c.Field("ActionList", &TMainDM::ActionList);
  c.Field("CommitAction", &TMainDM::CommitAction);
  c.Field("DesignAction", &TMainDM::DesignAction);
  c.Field("RefreshSetupAction", &TMainDM::RefreshSetupAction);
  c.Field("RollbackAction", &TMainDM::RollbackAction);
  c.Field("VerCtrlAction", &TMainDM::VerCtrlAction);
  c.Field("SaveTranBeforePrint", &TMainDM::SaveTranBeforePrint);
  c.Field("AccessFormAction", &TMainDM::AccessFormAction);
  c.Field("AboutAction", &TMainDM::AboutAction);
  c.Field("HelpAction", &TMainDM::HelpAction);
  c.Field("CalcAction", &TMainDM::CalcAction);
  c.Field("CalendarAction", &TMainDM::CalendarAction);
  c.Field("OpAction", &TMainDM::OpAction);
  c.Field("JScriptAction", &TMainDM::JScriptAction);
  c.Property("CommitQ", &TMainDM::CommitQ);
  // The form text names its OnExecute handlers by these strings, so they too must match it.
  c.Method<&TMainDM::CommitActionExecute>("CommitActionExecute");
  c.Method<&TMainDM::RollbackActionExecute>("RollbackActionExecute");
  c.Method<&TMainDM::VerCtrlActionExecute>("VerCtrlActionExecute");
  c.Method<&TMainDM::DesignActionExecute>("DesignActionExecute");
  c.Method<&TMainDM::AccessFormActionExecute>("AccessFormActionExecute");
  c.Method<&TMainDM::HelpActionExecute>("HelpActionExecute");
  c.Method<&TMainDM::CalcActionExecute>("CalcActionExecute");
  c.Method<&TMainDM::CalendarActionExecute>("CalendarActionExecute");
  c.Method<&TMainDM::OpActionExecute>("OpActionExecute");
  c.Method<&TMainDM::AboutActionExecute>("AboutActionExecute");
  c.Method<&TMainDM::RefreshSetupActionExecute>("RefreshSetupActionExecute");
  c.Method<&TMainDM::JScriptActionExecute>("JScriptActionExecute");
  // No action in the form text above uses this handler; registering it makes it available by name.
  c.Method<&TMainDM::CloseAllActionExecute>("CloseAllActionExecute");
  c.Implements<IrTrnCtrl>();
  c.Implements<IrVerCtrl>();
}

}  // namespace qel
