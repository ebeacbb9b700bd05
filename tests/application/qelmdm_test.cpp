// The main data module: its actions from its form text, the transaction and
// version control it offers the program, saving and rolling back with their
// questions and messages, closing every window, and the image module.
#include "application/qelmdm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qel0dm.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "data/qeldb.h"
#include "platform/db/db.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "tests/application/app_fixture.h"

namespace qel {

// Runs the main data module among small test doubles and checks what it asks of them. The doubles
// append words to the shared mdmTrace, such as "exec(...) " or "disable ", so one comparison with
// that string checks both which calls were made and their order. The fixture builds the
// surroundings first, then the module, and hands it a commit query. Tests call the module's
// handlers or the interfaces it has placed in Env(), set the reply to its questions in nextAnswer_
// and read the boxes shown from boxes_. A test with several runs clears the trace between them.
std::string mdmTrace;

// The commit query as the factory makes it, reduced to what saving asks of
// it: its text, and a run that the debug hook sees first.
class TMdmCommitQuery : public TMemDataSet, public IQueryControl {
  QEL_CLASS(TMdmCommitQuery, TMemDataSet)
  QEL_INTERFACES

public:
  using TMemDataSet::TMemDataSet;
  std::string GetSQLText() override { return sql; }
  void SetSQLText(const std::string& text) override { sql = text; }
  void SetParamCheck(bool) override {}
  void SetTimeout(std::int32_t) override {}
  // The statement is logged and traced before anything can go wrong, so a refused run still leaves
  // its "exec(...) " entry. The text traced is the one held at that moment, which shows whether
  // the module replaced the configured text before running it.
  void ExecSQL() override {
    DebugProc("before " + Name() + ".ExecSQL: " + sql);
    mdmTrace += "exec(" + sql + ") ";
    // Calls the module's save from inside its own statement. With the guard in place the nested
    // call returns at once; without it the query would run again and recurse.
    if (reenter) reenter->CommitActionExecute(nullptr);
    if (refuse) throw EDatabaseError("syntax error at or near \"BEGIN\"");
  }
  void Reserved2() override {}

  std::string sql;
  bool refuse = false;
  TMainDM* reenter = nullptr;
};
QEL_RTTI(TMdmCommitQuery) { c.Implements<IQueryControl>(); }

// The transaction control that the alias list reaches through the
// environment when it ends a save or a rollback.
class TMdmTrnRecorder : public TObject, public IrTrnCtrl {
  QEL_CLASS(TMdmTrnRecorder, TObject)
  QEL_INTERFACES

public:
  bool AutoSaveOff() override { return false; }
  void SetCommitVisible(bool) override {}
  bool Commit() override { return false; }
  bool Rollback() override { return false; }
  // The one call recorded here. Once the recorder is in Env()->TrnCtrl, a "disable " entry is the
  // sign that a save or rollback went as far as ending the transaction. The module's own actions
  // are then not switched, because the call no longer reaches the module.
  void SetEnabled(bool value) override { mdmTrace += value ? "enable " : "disable "; }
};
QEL_RTTI(TMdmTrnRecorder) { c.Implements<IrTrnCtrl>(); }

// The main window's stand-in: the environment's main-window service, which
// records the messages it is sent.
class TMdmMainWindow : public TForm, public IrMainF {
  QEL_CLASS(TMdmMainWindow, TForm)
  QEL_INTERFACES

public:
  using TForm::TForm;
  void SetSetupPanel(IrSetupFr*) override {}
  void ReleaseSetupPanel(IrSetupFr*) override {}
  bool HasSetupPanel() override { return false; }
  IrSetupFr* GetSetupPanel() override { return nullptr; }
  IrSetupFr* NeedSetupPanel() override { return nullptr; }
  TObject* ShowModalActive() override { return nullptr; }
  TComponent* GetCurrentComponent() override { return nullptr; }
  void SetCurrentComponent(TComponent*) override {}
  void WndProc(TMessage& message) override {
    // Only the two refresh messages are traced, by number, so that ordinary window messages do not
    // disturb the comparisons. The tests expect 11064 for the tree and 11065 for the lookups.
    if (message.Msg == WM_QEL_REFRESHTREE || message.Msg == WM_QEL_REFRESHLOOKUPS)
      mdmTrace += "message(" + std::to_string(message.Msg) + ") ";
    TForm::WndProc(message);
  }
};
QEL_RTTI(TMdmMainWindow) { c.Implements<IrMainF>(); }
const TFormText mdmMainWindowText("TMdmMainWindow", "object MdmMainWindow: TMdmMainWindow\nend");

// A client environment's alias service, recording its roll-backs.
class TMdmClientAliases : public TObject, public IrAliases {
  QEL_CLASS(TMdmClientAliases, TObject)
  QEL_INTERFACES

public:
  void RollbackAll() override { mdmTrace += "client rollback "; }
};
QEL_RTTI(TMdmClientAliases) { c.Implements<IrAliases>(); }

// The data-set factory, recording the kinds it is asked for.
class TMdmFactory : public TObject, public IrDataSets {
  QEL_CLASS(TMdmFactory, TObject)
  QEL_INTERFACES

public:
  // The kind is traced as its number, so dskQLocation shows as "create(3) ". The data set returned
  // is a plain in-memory one belonging to the given owner, enough for checks of name, owner and
  // identity.
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    mdmTrace += "create(" + std::to_string(static_cast<int>(kind)) + ") ";
    return Create<TMemDataSet>(owner);
  }
};
QEL_RTTI(TMdmFactory) { c.Implements<IrDataSets>(); }

// The forms the actions open, standing in for the forms' subsystem.
class TMdmStandInForm : public TForm {
  QEL_CLASS(TMdmStandInForm, TForm)

public:
  using TForm::TForm;
};
QEL_RTTI(TMdmStandInForm) {}
const TFormText mdmStandInFormText("TMdmStandInForm", "object MdmStandInForm: TMdmStandInForm\nend");

namespace test {
namespace {

// Held outside the fixture because MdmOptionsForm is a plain function handed over by address and
// has no fixture object to read it from. It is null outside the span between SetUp and TearDown.
TForm* mdmOptions = nullptr;
TCustomForm* MdmOptionsForm() { return mdmOptions; }

class MainDMTest : public AppTest {
protected:
  // Order matters: the module is made last, when the options form and the main window are already
  // reachable. The commit query is made after the module because the module is its first owner and
  // so frees it, unless a test moves or deletes it.
  void SetUp() override {
    AppTest::SetUp();
    mdmTrace.clear();
    savedKind_ = ServerKind;
    GetAliasList();  // made before the module, as the login makes it
    mdmOptions = Create<TForm>(nullptr);
    // The boxes are found by name later, so the names must match those given to SetOption. They
    // start unchecked: no automatic saving, no confirmation and no refresh messages until a test
    // asks for them.
    for (const char* name : {"AutosaveCB", "AutosaveConfirmCB", "RefreshTreeCB", "RefreshLookupsCB"}) {
      auto* box = Create<TCheckBox>(mdmOptions);
      box->SetName(name);
    }
    MainDMForms().OptionsForm = &MdmOptionsForm;
    window_ = Create<TMdmMainWindow>(nullptr);
    Env()->MainF = static_cast<IrMainF*>(window_);
    dm_ = Create<TMainDM>(nullptr);
    query_ = Create<TMdmCommitQuery>(dm_);
    query_->SetName("CommitQ");
    dm_->SetCommitQ(query_);
  }
  // The module goes first, while the window, the options form and the recorder still exist. The
  // environment's pointers are cleared before their targets die; deleting a null dm_ does nothing,
  // which lets a test free the module itself.
  void TearDown() override {
    delete dm_;
    Env()->MainF = nullptr;
    // A test may have pointed this at recorder_, which is a member of the fixture and dies with
    // it.
    Env()->TrnCtrl = nullptr;
    delete window_;
    MainDMForms().OptionsForm = nullptr;
    delete mdmOptions;
    mdmOptions = nullptr;
    // ServerKind is global, so a kind chosen by one test would otherwise carry over to the next.
    ServerKind = savedKind_;
    AppTest::TearDown();
  }

  // The name must be one of the four boxes made in SetUp, since the result of the lookup is used
  // directly.
  void SetOption(const char* name, bool checked) {
    static_cast<TCheckBox*>(mdmOptions->FindComponent(name))->SetChecked(checked);
  }
  // The alias list's end of a save or rollback goes to the recorder.
  void RecordTransactionControl() { Env()->TrnCtrl = static_cast<IrTrnCtrl*>(&recorder_); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  TMainDM* dm_ = nullptr;
  TMdmCommitQuery* query_ = nullptr;
  TMdmMainWindow* window_ = nullptr;
  TMdmTrnRecorder recorder_;
  Integer savedKind_ = 0;
  // A member and not a local of the test, so that it still exists while TearDown runs after a test
  // has added it to Env() as a client.
  TRootEnv clientEnv_;
};

// Compares each action with the values expected from the form text. At the start saving and
// cancelling are disabled, since nothing is pending, and version control is the one action that is
// checked.
TEST_F(MainDMTest, TheActionsComeFromTheModulesFormText) {
  struct Row {
    TAction* action;
    const char* category;
    const char* caption;
    const char* hint;
    Integer image;
    Integer shortCut;
    bool enabled, visible, checked;
  };
  const Row rows[] = {
      {dm_->DesignAction, "Окно", "Дизайнер", "", 58, 24608, false, true, false},
      {dm_->RefreshSetupAction, "Операции", "Обновить настройки", "", 149, 0, true, true, false},
      {dm_->CommitAction, "Операции", "Сохранить", "Сохранить изменения", 13, 32781, false, false, false},
      {dm_->RollbackAction, "Операции", "Отменить", "Отменить сделанные изменения", 8, 32776, false, true,
       false},
      {dm_->VerCtrlAction, "Операции", "Версии", "Включение/выключение контроля версий", 458, 0, true,
       false, true},
      {dm_->SaveTranBeforePrint, "Операции", "Сохранять перед печатью", "", -1, 0, true, true, false},
      {dm_->AccessFormAction, "Окно", "Доступ", "", 440, 24661, true, true, false},
      {dm_->AboutAction, "Справка", "О программе...", "", -1, 0, true, true, false},
      {dm_->HelpAction, "Справка", "Справка", "", 16, 0, true, true, false},
      {dm_->CalcAction, "Окно", "Калькулятор", "", 187, 24643, true, true, false},
      {dm_->CalendarAction, "Окно", "Календарь", "", 189, 24644, true, true, false},
      {dm_->OpAction, "Окно", "Параметры", "", 555, 57376, true, true, false},
      {dm_->JScriptAction, "Окно", "JScript", "", 592, 57411, true, true, false},
  };
  ASSERT_NE(dm_->ActionList, nullptr);
  EXPECT_EQ(dm_->ActionList->ComponentCount(), 0);  // the module owns the actions
  for (const Row& row : rows) {
    ASSERT_NE(row.action, nullptr) << row.caption;
    EXPECT_EQ(row.action->Category(), row.category) << row.caption;
    EXPECT_EQ(row.action->Caption(), row.caption);
    EXPECT_EQ(row.action->Hint(), row.hint) << row.caption;
    EXPECT_EQ(row.action->ImageIndex(), row.image) << row.caption;
    EXPECT_EQ(row.action->ShortCut(), row.shortCut) << row.caption;
    EXPECT_EQ(row.action->Enabled(), row.enabled) << row.caption;
    EXPECT_EQ(row.action->Visible(), row.visible) << row.caption;
    EXPECT_EQ(row.action->Checked(), row.checked) << row.caption;
  }
  EXPECT_FALSE(dm_->SaveTranBeforePrint->OnExecute());
  // The module has put itself into the environment under both interfaces. The casts are needed
  // because an interface pointer may differ in address from the object that carries it.
  EXPECT_EQ(Env()->TrnCtrl.Get(), static_cast<IrTrnCtrl*>(dm_));
  EXPECT_EQ(Env()->VerCtrl.Get(), static_cast<IrVerCtrl*>(dm_));
}

// The main window makes the default alias list after the main block made
// this module: the list does not take the module's place in the environment,
// so the user's save, cancel and version commands stay in force.
TEST_F(MainDMTest, AnAliasListMadeAfterTheModuleLeavesItsControlsInPlace) {
  // The list takes only the alias service. The checks are repeated after reset() because a list
  // that cleared the controls on its way out would do the same harm as one that replaced them on
  // its way in.
  std::unique_ptr<TQELAliasList> list(Create<TQELAliasList>());
  EXPECT_EQ(Env()->Aliases.Get(), static_cast<IrAliases*>(list.get()));
  EXPECT_EQ(Env()->TrnCtrl.Get(), static_cast<IrTrnCtrl*>(dm_));
  EXPECT_EQ(Env()->VerCtrl.Get(), static_cast<IrVerCtrl*>(dm_));
  list.reset();
  EXPECT_EQ(Env()->TrnCtrl.Get(), static_cast<IrTrnCtrl*>(dm_));
  EXPECT_EQ(Env()->VerCtrl.Get(), static_cast<IrVerCtrl*>(dm_));
}

// Uses the interface as the rest of the program does. The enabled state of the commit action
// stands for pending changes: while it is off, Commit() and Rollback() return false without a
// question. Switching control on enables both actions and locks version control, and switching it
// off does the reverse.
TEST_F(MainDMTest, TransactionControlSwitchesTheActions) {
  IrTrnCtrl* control = Env()->TrnCtrl.Get();
  EXPECT_FALSE(control->Commit()) << "the commit action is disabled";
  EXPECT_FALSE(control->Rollback());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(mdmTrace, "");
  control->SetEnabled(true);
  EXPECT_TRUE(dm_->CommitAction->Enabled());
  EXPECT_TRUE(dm_->RollbackAction->Enabled());
  EXPECT_FALSE(dm_->VerCtrlAction->Enabled());
  control->SetEnabled(false);
  EXPECT_FALSE(dm_->CommitAction->Enabled());
  EXPECT_TRUE(dm_->VerCtrlAction->Enabled());
  // Hiding the commit action first saves what is pending, as the module.
  ServerKind = dbkPGS;
  // A configured text is present, so the empty trace below comes from the PostgreSQL kind and not
  // from a lack of something to run.
  query_->sql = "EXEC XP_AFTER_SAVE_TRAN";
  control->SetCommitVisible(true);
  EXPECT_TRUE(dm_->CommitAction->Visible());
  EXPECT_EQ(mdmTrace, "");
  control->SetEnabled(true);
  // Hiding with changes pending saves with the module as sender, which asks nothing and leaves the
  // transaction open. That is why the action ends up invisible but still enabled.
  control->SetCommitVisible(false);
  EXPECT_FALSE(dm_->CommitAction->Visible());
  EXPECT_TRUE(dm_->CommitAction->Enabled()) << "the module saves without ending the transaction";
  EXPECT_TRUE(boxes_.empty());
  // Automatic saving follows the options form.
  EXPECT_TRUE(control->AutoSaveOff());
  SetOption("AutosaveCB", true);
  EXPECT_FALSE(control->AutoSaveOff());
}

// SwitchOn and SwitchOff return true only when they changed the state, so repeating either gives
// false. The single box expected at the end also shows that the earlier refusals, made because the
// state was already reached, were silent.
TEST_F(MainDMTest, VersionControlRefusesWhileChangesAreUnsaved) {
  IrVerCtrl* control = Env()->VerCtrl.Get();
  EXPECT_TRUE(control->GetActive());
  EXPECT_FALSE(control->SwitchOn()) << "already on";
  EXPECT_TRUE(control->SwitchOff());
  EXPECT_FALSE(dm_->VerCtrlAction->Checked());
  EXPECT_FALSE(control->SwitchOff());
  dm_->CommitAction->SetEnabled(true);  // unsaved changes
  EXPECT_FALSE(control->SwitchOn());
  EXPECT_FALSE(dm_->VerCtrlAction->Checked());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Необходимо сохранить или отменить сделанные изменения!"});
  // SetActive sets the state directly: it succeeds here although the commit action is still
  // enabled, where SwitchOn has just refused.
  control->SetActive(true);
  EXPECT_TRUE(control->GetActive());
  dm_->CommitAction->SetEnabled(false);
  EXPECT_TRUE(control->SwitchOff());
}

// The sender decides how a save behaves. An action is always asked about, whatever the box says; a
// timer is asked about unless the confirmation box is unchecked; a null sender saves without a
// question. The module as sender runs the statement but does not end the transaction, so its trace
// has no "disable ". Another object, here the window, causes nothing at all.
TEST_F(MainDMTest, WhoSavesAndWhoIsAsked) {
  ServerKind = dbkMSS;
  RecordTransactionControl();
  TTimer timer(nullptr);
  struct Case {
    TObject* sender;
    TCheckBoxState confirm;  // a grayed box asks as a checked one does
    Integer answer;
    std::vector<std::string> asked;
    const char* trace;
  };
  const std::vector<std::string> question = {"Сохранить изменения?"};
  const Case cases[] = {
      {dm_->CommitAction, cbUnchecked, IDNO, question, ""},
      {dm_->CommitAction, cbUnchecked, IDYES, question, "exec(BEGIN TRAN QEL COMMIT TRAN) disable "},
      {&timer, cbUnchecked, IDNO, {}, "exec(BEGIN TRAN QEL COMMIT TRAN) disable "},
      {&timer, cbChecked, IDNO, question, ""},
      {&timer, cbGrayed, IDNO, question, ""},
      {&timer, cbChecked, IDYES, question, "exec(BEGIN TRAN QEL COMMIT TRAN) disable "},
      {dm_, cbUnchecked, IDNO, {}, "exec(BEGIN TRAN QEL COMMIT TRAN) "},
      {nullptr, cbUnchecked, IDNO, {}, "exec(BEGIN TRAN QEL COMMIT TRAN) disable "},
      {window_, cbUnchecked, IDYES, {}, ""},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    mdmTrace.clear();
    // Set anew for each case because a save replaces the query's text: what is traced is the BEGIN
    // TRAN statement, not the text given here.
    query_->sql = "EXEC XP_AFTER_SAVE_TRAN";
    // SetState is used in place of SetOption because a checked flag of true or false cannot
    // express the grayed state.
    static_cast<TCheckBox*>(mdmOptions->FindComponent("AutosaveConfirmCB"))->SetState(c.confirm);
    nextAnswer_ = c.answer;
    dm_->CommitActionExecute(c.sender);
    EXPECT_EQ(BoxTexts(), c.asked) << c.trace;
    EXPECT_EQ(mdmTrace, c.trace);
    EXPECT_FALSE(dm_->Busy());
    EXPECT_FALSE(dm_->Committing());
  }
  // Without a configured text no statement runs.
  mdmTrace.clear();
  query_->sql.clear();
  dm_->CommitActionExecute(nullptr);
  EXPECT_EQ(mdmTrace, "disable ");
}

// Fixes the order of a save: the statement if the server kind has one, then the end of the
// transaction, then the lookup message and last the tree message. Windows therefore refresh only
// after the save is complete.
TEST_F(MainDMTest, SavingRunsTheStatementOfTheServerKindThenEndsTheTransaction) {
  RecordTransactionControl();
  SetOption("RefreshLookupsCB", true);
  SetOption("RefreshTreeCB", true);
  std::vector<std::string> debug;
  // Static so that the lambda below can use it without a capture. It points at a local vector, so
  // the hook must be put back before the test returns.
  static std::vector<std::string>* debugLines = nullptr;
  debugLines = &debug;
  DebugProc = [](const std::string& text) { debugLines->push_back(text); };
  // PostgreSQL and Oracle get no statement: their posts are committed.
  for (Integer kind : {dbkPGS, dbkORA}) {
    ServerKind = kind;
    mdmTrace.clear();
    // The text is set on purpose: with an empty one no statement would run on any kind, and the
    // check would prove nothing about PostgreSQL and Oracle.
    query_->sql = "while @@trancount > 0 commit transaction";
    dm_->CommitActionExecute(nullptr);
    EXPECT_EQ(mdmTrace, "disable message(11065) message(11064) ");
  }
  EXPECT_TRUE(debug.empty());
  ServerKind = dbkMSS;
  mdmTrace.clear();
  dm_->CommitActionExecute(nullptr);
  EXPECT_EQ(mdmTrace, "exec(BEGIN TRAN QEL COMMIT TRAN) disable message(11065) message(11064) ");
  EXPECT_EQ(debug, std::vector<std::string>{"before CommitQ.ExecSQL: BEGIN TRAN QEL COMMIT TRAN"});
  // Only the options' messages are sent.
  SetOption("RefreshLookupsCB", false);
  mdmTrace.clear();
  // The query still holds the replaced text from the save before, and a second save sends the same
  // statement again.
  dm_->CommitActionExecute(nullptr);
  EXPECT_EQ(mdmTrace, "exec(BEGIN TRAN QEL COMMIT TRAN) disable message(11064) ");
  DebugProc = &DebugIgnore;
}

// The failure stops the save before the transaction is ended, is shown in one box and is then
// passed on to the caller. Both flags must be down afterwards, or the next save would be taken for
// a nested one and ignored.
TEST_F(MainDMTest, ARefusedStatementIsShownAndReachesTheCaller) {
  ServerKind = dbkMSS;
  RecordTransactionControl();
  query_->sql = "EXEC XP_AFTER_SAVE_TRAN";
  query_->refuse = true;
  EXPECT_THROW(dm_->CommitActionExecute(nullptr), EDatabaseError);
  EXPECT_EQ(mdmTrace, "exec(BEGIN TRAN QEL COMMIT TRAN) ") << "no CommitAll after the failure";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("syntax error at or near"), std::string::npos) << boxes_[0].text;
  EXPECT_NE((boxes_[0].caption + boxes_[0].text).find("Ошибка сохранения"), std::string::npos);
  EXPECT_FALSE(dm_->Busy());
  EXPECT_FALSE(dm_->Committing());
}

TEST_F(MainDMTest, ASecondSaveWhileOneRunsIsIgnored) {
  ServerKind = dbkMSS;
  query_->sql = "X";
  query_->reenter = dm_;
  dm_->CommitActionExecute(nullptr);
  // One entry proves that the nested call did not reach the query. There is no "disable " because
  // the recorder is not installed in this test and the module itself receives the call.
  EXPECT_EQ(mdmTrace, "exec(BEGIN TRAN QEL COMMIT TRAN) ");
}

// A refusal must leave both the transaction and the default date alone; consent ends the
// transaction, sets the date to today and then sends the refresh message.
TEST_F(MainDMTest, RollbackAsksAnActionResetsTheDateAndSendsTheMessages) {
  RecordTransactionControl();
  SetOption("RefreshTreeCB", true);
  // A day other than today, so that the reset to Date() can be seen.
  SetQELDefaultDate(40000);
  nextAnswer_ = IDNO;
  dm_->RollbackActionExecute(dm_->RollbackAction);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Отменить изменения?"});
  EXPECT_EQ(mdmTrace, "");
  EXPECT_EQ(GetQELDefaultDate(), 40000);
  nextAnswer_ = IDYES;
  dm_->RollbackActionExecute(dm_->RollbackAction);
  EXPECT_EQ(mdmTrace, "disable message(11064) ");
  EXPECT_EQ(GetQELDefaultDate(), Date());
  EXPECT_FALSE(dm_->Busy());
  // Without a sender: no question, no message.
  boxes_.clear();
  mdmTrace.clear();
  dm_->RollbackActionExecute(nullptr);
  EXPECT_TRUE(boxes_.empty());
  // The tree option is still checked here, so the missing message is due to the null sender alone.
  EXPECT_EQ(mdmTrace, "disable ");
}

// With changes pending the question has three outcomes: Cancel keeps both windows, Yes saves and
// closes, No rolls back and closes. Both closing paths trace just "disable ", since PostgreSQL
// gets no statement and the refresh options are unchecked.
TEST_F(MainDMTest, CloseAllSavesRollsBackOrKeepsTheWindows) {
  ServerKind = dbkPGS;
  RecordTransactionControl();
  auto openTwo = [&] {
    Open("DOCS", "DOCS");
    Open("GOODS", "GOODS");
  };
  openTwo();
  ASSERT_EQ(app_->RootCount(), 2);
  dm_->CommitAction->SetEnabled(true);
  nextAnswer_ = IDCANCEL;
  dm_->CloseAllActionExecute(nullptr);
  EXPECT_EQ(app_->RootCount(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Сохранить изменения?"});
  nextAnswer_ = IDYES;
  dm_->CloseAllActionExecute(nullptr);
  EXPECT_EQ(app_->RootCount(), 0);
  EXPECT_EQ(mdmTrace, "disable ") << "saved: the alias list ended the transaction";
  openTwo();
  // The commit action is still enabled after the save because the recorder took the call that
  // would have switched it off. The next close therefore asks about changes again, and the action
  // is later disabled by hand.
  mdmTrace.clear();
  nextAnswer_ = IDNO;
  dm_->CloseAllActionExecute(nullptr);
  EXPECT_EQ(app_->RootCount(), 0);
  EXPECT_EQ(mdmTrace, "disable ") << "rolled back";
  // Nothing pending: asked whether to close, and No keeps the windows.
  dm_->CommitAction->SetEnabled(false);
  openTwo();
  boxes_.clear();
  // The last answer set is still IDNO, so this question is declined and the two windows stay.
  dm_->CloseAllActionExecute(nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Закрыть все окна?"});
  EXPECT_EQ(app_->RootCount(), 2);
  nextAnswer_ = IDYES;
  dm_->CloseAllActionExecute(nullptr);
  EXPECT_EQ(app_->RootCount(), 0);
}

// An existing query is not made again but given to the new owner, while the module keeps pointing
// at it. Deleting it through that owner must clear the module's pointer, or a later save would use
// a freed object.
TEST_F(MainDMTest, TheCommitQueryMovesToItsNewOwner) {
  TComponent window(nullptr);
  CreateCommitQuery(dm_, &window);
  EXPECT_EQ(query_->Owner(), &window);
  EXPECT_EQ(dm_->CommitQ(), query_);
  delete query_;
  EXPECT_EQ(dm_->CommitQ(), nullptr);
  CreateCommitQuery(dm_, &window);  // no factory in this environment: nothing made
  EXPECT_EQ(dm_->CommitQ(), nullptr);
}

TEST_F(MainDMTest, TheFactoryMakesTheCommitQueryOnce) {
  TMdmFactory factory;
  Env()->DataSets = static_cast<IrDataSets*>(&factory);
  // Without this the module would still have the fixture's query, which would only change owner,
  // and the factory would never be asked.
  delete query_;
  TComponent first(nullptr);
  TComponent second(nullptr);
  CreateCommitQuery(dm_, &first);
  ASSERT_NE(dm_->CommitQ(), nullptr);
  EXPECT_EQ(mdmTrace, "create(" + std::to_string(static_cast<int>(dskQLocation)) + ") ");
  EXPECT_EQ(dm_->CommitQ()->Name(), "CommitQ");
  EXPECT_EQ(dm_->CommitQ()->Owner(), &first);
  TDataSet* made = dm_->CommitQ();
  CreateCommitQuery(dm_, &second);
  EXPECT_EQ(dm_->CommitQ(), made);
  EXPECT_EQ(made->Owner(), &second);
  // Unchanged after the second call: the query moved from the first owner to the second without
  // another request to the factory.
  EXPECT_EQ(mdmTrace, "create(3) ");
  // The factory is a local, so the environment must let go of it before the test returns.
  Env()->DataSets = nullptr;
}

// The module's own side is ended first and the clients follow. The client's alias service is a
// local and is detached at the end, while the client environment itself stays registered.
TEST_F(MainDMTest, RollbackReachesTheClientEnvironments) {
  RecordTransactionControl();
  TMdmClientAliases aliases;
  clientEnv_.Aliases = static_cast<IrAliases*>(&aliases);
  Env()->AddClient(&clientEnv_);
  dm_->RollbackActionExecute(nullptr);
  EXPECT_EQ(mdmTrace, "disable client rollback ");
  clientEnv_.Aliases = nullptr;
}

TEST_F(MainDMTest, TheActionsOpenTheFormsTheFormsRegistered) {
  std::vector<std::string> shown;
  // Answers each modal form at once, so nothing waits for a user, and notes the class shown. A
  // form shown without waiting does not pass through here.
  SetModalHook([&](TModalRequest& request) {
    shown.push_back(request.Subject ? request.Subject->ClassName() : std::string("?"));
    return mrOk;
  });
  // Nothing registered (but the options form): the actions do nothing.
  for (TAction* action : {dm_->DesignAction, dm_->AccessFormAction, dm_->CalcAction, dm_->CalendarAction,
                          dm_->HelpAction, dm_->AboutAction, dm_->JScriptAction,
                          dm_->RefreshSetupAction})
    action->OnExecute()(action);
  EXPECT_TRUE(shown.empty());
  MainDMForms().DesignerFormClass = TMdmStandInForm::StaticClass();
  MainDMForms().AccessFormClass = TMdmStandInForm::StaticClass();
  MainDMForms().CalculatorFormClass = TMdmStandInForm::StaticClass();
  dm_->DesignActionExecute(dm_->DesignAction);
  dm_->CalcActionExecute(dm_->CalcAction);
  dm_->CalcActionExecute(dm_->CalcAction);
  dm_->OpActionExecute(dm_->OpAction);
  // One entry for the designer, two for the calculator and one for the options form, which is a
  // plain TForm.
  EXPECT_EQ(shown, (std::vector<std::string>{"TMdmStandInForm", "TMdmStandInForm", "TMdmStandInForm", "TForm"}));
  // The access-rights form is the module's own, made once and shown without waiting.
  dm_->AccessFormActionExecute(dm_->AccessFormAction);
  dm_->AccessFormActionExecute(dm_->AccessFormAction);
  int accessForms = 0;
  for (int i = 0; i < dm_->ComponentCount(); ++i)
    if (dm_->Components(i)->Is<TMdmStandInForm>()) ++accessForms;
  EXPECT_EQ(accessForms, 1);
  // Still four after two calls for the access-rights form, because it is not modal.
  EXPECT_EQ(shown.size(), 4u);
  // The calculator is kept by the application; freed, it is made again.
  auto freeKept = [] {
    // Runs from the end because each deletion shortens the list; going upwards would skip the
    // component that moves into the freed place.
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
      if (Application->Components(i)->Is<TMdmStandInForm>()) delete Application->Components(i);
  };
  freeKept();
  // A pointer kept to the freed calculator would be used here; the fifth entry shows that a new
  // one was made.
  dm_->CalcActionExecute(dm_->CalcAction);
  EXPECT_EQ(shown.size(), 5u);
  freeKept();
  MainDMForms() = TMainDMForms{};
  MainDMForms().OptionsForm = &MdmOptionsForm;
}

TEST_F(MainDMTest, AFreedModuleLeavesTheEnvironment) {
  delete dm_;
  // Keeps TearDown from deleting the module a second time.
  dm_ = nullptr;
  EXPECT_FALSE(Env()->TrnCtrl);
  EXPECT_FALSE(Env()->VerCtrl);
}

// Each of the three lists must hold the full set of pictures, at the size of its own use. The
// global QELMainDM points at the module while it lives and is null again once it is freed.
TEST_F(MainDMTest, TheImageModuleHoldsThreeListsOfItsOwnPictures) {
  auto* images = Create<TQELMainDM>(nullptr);
  ASSERT_NE(images->NavigatorImages, nullptr);
  EXPECT_EQ(images->NavigatorImages->Width(), 30);
  EXPECT_EQ(images->NavigatorImages->Height(), 20);
  EXPECT_EQ(images->NavigatorHotImages->Width(), 30);
  EXPECT_EQ(images->SmallImages->Width(), 16);
  EXPECT_EQ(images->SmallImages->Height(), 16);
  for (TImageList* list : {images->NavigatorImages, images->NavigatorHotImages, images->SmallImages})
    EXPECT_EQ(list->Count(), QELMainImageCount);
  EXPECT_EQ(QELMainDM, images);
  delete images;
  EXPECT_EQ(QELMainDM, nullptr);
}

}  // namespace
}  // namespace test
}  // namespace qel
