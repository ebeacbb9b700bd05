// A server that is gone or does not answer while the user saves: the
// program reaches the demo database through a relay of the test's own
// (stalling_proxy.h) that the test cuts or stalls in the middle of the
// road, and is started with a settings file that bounds the wait for an
// answer to one second. Whatever happens, the user reads Russian, his edit
// stays on screen, and it is saved once the server answers again.
#include "data/qelzeosdb.h"
#include "edit_road/server_fixture.h"
#include "platform/zdb/zdriver.h"

namespace qel::editroad {
namespace {

constexpr const char* kQuestion = "Сервер БД не отвечает уже ";
// What a save the user gave up says.
constexpr const char* kStopped = "Запрос прерван: вы не стали ждать ответа сервера БД.";
// The sessions of the demo database that wait for a lock.
constexpr const char* kWaitingForALock =
    "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()";

class ServerStall : public RelayedServerRoad {
protected:
  void SetUp() override {
    RelayedServerRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The boxes that ask whether to wait on are answered from `answers`;
    // every other box goes to the fixture.
    previousHook_ = SetModalHook([this](TModalRequest& request) -> Integer {
      if (request.Text.find(kQuestion) == std::string::npos) {
        if (onBox) onBox();
        return previousHook_(request);
      }
      questions_.push_back(request.Text);
      if (onQuestion) onQuestion();
      if (answers.empty()) return IDNO;
      const Integer answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    hooked_ = true;
  }
  void TearDown() override {
    if (hooked_) SetModalHook(previousHook_);
    RelayedServerRoad::TearDown();
  }

  // The staff list, its accountant's post typed over and the row left by
  // the arrow key: the save the test lets go wrong. Answers the row's id.
  std::string TypeNewPostAndLeaveTheRow(TQELDBGrid* grid) {
    TDataSet* staff = RowsOf(grid);
    EXPECT_TRUE(staff->Locate("POST", Variant(std::string("Бухгалтер")), {}));
    const std::string id = staff->FieldByName("ID")->AsString();
    grid->SetDataVector(ColumnOf(grid, "POST"));
    SimulateKey(0, {}, 'Г', grid);
    EXPECT_TRUE(grid->EditorShowing());
    SimulateText("лавбух", grid->InplaceEditor());
    if (beforeSave) beforeSave();
    SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
    Application->ProcessMessages();
    return id;
  }

  // The edit is still on screen, unsaved, on the same row; the server
  // still holds the old post.
  void ExpectEditKept(TQELDBGrid* grid, const std::string& id) {
    TDataSet* staff = RowsOf(grid);
    EXPECT_NE(staff->State(), dsBrowse);
    EXPECT_EQ(staff->FieldByName("ID")->AsString(), id);
    EXPECT_EQ(staff->FieldByName("POST")->AsString(), "Главбух");
    EXPECT_EQ(Scalar("SELECT post FROM staff WHERE id = " + id), "Бухгалтер");
  }

  // Leaving the row again, from the cell's editor where it still shows,
  // saves it with no box.
  void ExpectSavedOnLeavingAgain(TQELDBGrid* grid, const std::string& id) {
    ASSERT_TRUE(grid->EditorShowing());
    EXPECT_EQ(grid->InplaceEditor()->Text(), "Главбух");
    SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
    Application->ProcessMessages();
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(RowsOf(grid)->State(), dsBrowse);
    EXPECT_EQ(Scalar("SELECT post FROM staff WHERE id = " + id), "Главбух");
    EXPECT_EQ(Scalar("SELECT count(*) FROM staff WHERE post = 'Главбух'"), "1");
  }

  // One box under the save's lead line whose reason is `reason`, with no
  // word of the client library's own.
  static void ExpectSaveFailedBox(const std::vector<std::string>& boxes, const std::string& reason) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Не удалось сохранить строку списка «"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(reason), std::string::npos) << boxes[0];
    for (const char* english : {"server", "connection", "closed", "Not connected", "terminat"})
      EXPECT_EQ(boxes[0].find(english), std::string::npos) << boxes[0];
  }

  std::vector<Integer> answers;
  std::function<void()> onQuestion;
  std::function<void()> onBox;
  std::function<void()> beforeSave;
  std::vector<std::string> questions_;

private:
  TModalHook previousHook_;
  bool hooked_ = false;
};

// The server gone in the middle of an edit: the save says so in Russian,
// the edit stays, and once the server is back, leaving the row saves it.
TEST_F(ServerStall, ASaveWhileTheServerIsGoneSaysSoInRussianAndSavesWhenItIsBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  UseSettings("[DB]\nAnswerTimeout=1\n");
  StartAs("demo", "demo");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  beforeSave = [this] { proxy_->Cut(); };
  const std::string id = TypeNewPostAndLeaveTheRow(grid);
  ExpectSaveFailedBox(TakeBoxes(), "Связь с сервером БД потеряна");
  ExpectEditKept(grid, id);
  EXPECT_TRUE(questions_.empty());

  // Still gone at the next try: the connection cannot be made again.
  SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
  Application->ProcessMessages();
  ExpectSaveFailedBox(TakeBoxes(), "Сервер БД недоступен");
  ExpectEditKept(grid, id);

  proxy_->Relay();
  ExpectSavedOnLeavingAgain(grid, id);
}

// A save that waits on a row another session holds for ever (no bound on
// the lock wait): after the answer bound the user is asked; waiting on asks
// again later, giving up ends the save as stopped at once while the server
// is asked to stop the statement, which it does; the edit stays and is
// saved when the other session has ended.
TEST_F(ServerStall, ASaveTheServerDoesNotAnswerAsksTheUserAndGivingUpCancelsIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  UseSettings("[DB]\nLockTimeout=0\nAnswerTimeout=1\n");
  StartAs("demo", "demo");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  auto other = pgtest::ConnectToTestServer(ConnectionKeyValue(database_->ConnectionString(), "Initial Catalog", ""));
  other->ExecuteDirect("SET idle_in_transaction_session_timeout = '60s'");
  other->StartTransaction();
  other->ExecuteDirect("UPDATE staff SET post = post WHERE post = 'Бухгалтер'");
  // While the user is asked, the program's save waits on the server for the lock.
  std::vector<std::string> waiting;
  onQuestion = [&] {
    waiting.push_back(Scalar(kWaitingForALock));
  };
  answers = {IDYES, IDNO};
  const std::string id = TypeNewPostAndLeaveTheRow(grid);
  ASSERT_EQ(questions_.size(), 2u);
  for (const std::string& question : questions_) EXPECT_EQ(question.rfind(kQuestion, 0), 0u) << question;
  EXPECT_EQ(waiting, (std::vector<std::string>{"1", "1"}));
  ExpectSaveFailedBox(TakeBoxes(), kStopped);
  ExpectEditKept(grid, id);
  // Nothing of the save waits on the server any more, once the request to
  // stop, which goes on its own, has reached it.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return Scalar(kWaitingForALock) == "0"; }));

  other->Commit();
  ExpectSavedOnLeavingAgain(grid, id);
  EXPECT_EQ(questions_.size(), 2u);
}

// The server side stalled: nothing comes back, nor would the cancel. «Нет»
// frees the window at once: the save says it was stopped while the
// server's answer is still to come (nothing waits for it, nor for the
// cancel), and the edit stays and takes keys, the server still silent.
// Once the network is back, the link held meanwhile is found lost, and the
// next save connects again.
TEST_F(ServerStall, GivingUpOnAStalledServerFreesTheWindowAtOnce) {
  if (IsSkipped() || HasFatalFailure()) return;
  UseSettings("[DB]\nAnswerTimeout=1\n");
  StartAs("demo", "demo");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  beforeSave = [this] { proxy_->Stall(); };
  answers = {IDNO};
  std::vector<bool> awaitedAtTheBox;
  onBox = [&] { awaitedAtTheBox.push_back(zdb::ServerAnswerAwaited()); };
  const std::string id = TypeNewPostAndLeaveTheRow(grid);
  ASSERT_EQ(questions_.size(), 1u);
  ExpectSaveFailedBox(TakeBoxes(), kStopped);
  EXPECT_EQ(awaitedAtTheBox, std::vector<bool>{true});
  ExpectEditKept(grid, id);
  // The editor takes keys at once: the last letter taken back and typed again.
  ASSERT_TRUE(grid->EditorShowing());
  SimulateKey(VK_END, {}, 0, grid->InplaceEditor());
  SimulateKey(VK_BACK, {}, '\b', grid->InplaceEditor());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "Главбу");
  SimulateText("х", grid->InplaceEditor());
  Application->ProcessMessages();
  EXPECT_EQ(grid->InplaceEditor()->Text(), "Главбух");
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(zdb::ServerAnswerAwaited());
  onBox = nullptr;

  proxy_->Relay();
  SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
  Application->ProcessMessages();
  ExpectSaveFailedBox(TakeBoxes(), "Связь с сервером БД потеряна");
  ExpectEditKept(grid, id);
  EXPECT_FALSE(zdb::ServerAnswerAwaited());
  ExpectSavedOnLeavingAgain(grid, id);
  EXPECT_EQ(questions_.size(), 1u);
}

// With the automatic save off, the reading back of a saved row that the
// server does not answer: «Нет» ends the reading alone, the row stays
// posted into the transaction the user saves, and nothing waits for the
// answer still to come: no box, no second question.
TEST_F(ServerStall, GivingUpTheReadingBackOfASavedRowFreesTheWindowAtOnce) {
  if (IsSkipped() || HasFatalFailure()) return;
  UseSettings("[DB]\nAnswerTimeout=1\n");
  StartAs("demo", "demo");
  SwitchAutomaticSavingOff();
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  beforeSave = [this] { proxy_->StallAfter("SAVEPOINT qel_saved_row"); };
  answers = {IDNO};
  TypeNewPostAndLeaveTheRow(grid);
  EXPECT_EQ(questions_.size(), 1u);
  const std::vector<std::string> boxes = TakeBoxes();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(RowsOf(grid)->State(), dsBrowse);
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  EXPECT_TRUE(zdb::ServerAnswerAwaited());
}

// With the automatic save off and a changed row posted, a save that waits
// on a row another session holds asks the user. While he is asked, the
// timers of the options (the automatic save, the tree's and the lookups'
// refresh) tick and start nothing: no commit, no reading, no question of
// their own, no message, the posted row still pending. After he has given
// up, the save timer saves what was pending, and nothing of the row given up.
TEST_F(ServerStall, WhileTheUserIsAskedTheOptionsTimersStartNothing) {
  if (IsSkipped() || HasFatalFailure()) return;
  UseSettings("[DB]\nLockTimeout=0\nAnswerTimeout=1\n");
  StartAs("demo", "demo");
  SwitchAutomaticSavingOff(true);
  ASSERT_NE(OpForm, nullptr);
  for (TTimer* timer : {OpForm->AutosaveTimer, OpForm->RefreshTreeTimer, OpForm->RefreshLookupsTimer})
    ASSERT_TRUE(timer->Enabled());
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  TDataSet* staff = RowsOf(grid);
  ASSERT_TRUE(staff->Locate("POST", Variant(std::string("Директор")), {}));
  const std::string director = "SELECT post FROM staff WHERE id = " + staff->FieldByName("ID")->AsString();
  grid->SetDataVector(ColumnOf(grid, "POST"));
  SimulateKey(0, {}, 'К', grid);
  SimulateText("урьер", grid->InplaceEditor());
  SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
  Application->ProcessMessages();
  ASSERT_TRUE(TakeBoxes().empty());
  ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "posted, waiting for the save";

  auto other = pgtest::ConnectToTestServer(ConnectionKeyValue(database_->ConnectionString(), "Initial Catalog", ""));
  other->ExecuteDirect("SET idle_in_transaction_session_timeout = '60s'");
  other->StartTransaction();
  other->ExecuteDirect("UPDATE staff SET post = post WHERE post = 'Бухгалтер'");
  // A minute is too long to wait for: the same timers, sooner.
  TTickCounter autosave(OpForm->AutosaveTimer);
  TTickCounter treeRefresh(OpForm->RefreshTreeTimer);
  TTickCounter lookupsRefresh(OpForm->RefreshLookupsTimer);
  for (TTimer* timer : {OpForm->AutosaveTimer, OpForm->RefreshTreeTimer, OpForm->RefreshLookupsTimer})
    timer->SetInterval(50);
  std::vector<std::string> shownWhileAsked;
  bool pendingWhileAsked = false;
  std::string directorWhileAsked;
  std::vector<std::string> sentWhileAsked;
  onQuestion = [&] {
    proxy_->TakeLog();
    EXPECT_TRUE(autosave.WaitTicks(3)) << "the save timer stopped ticking";
    EXPECT_TRUE(treeRefresh.WaitTicks(3)) << "the tree's refresh timer stopped ticking";
    EXPECT_TRUE(lookupsRefresh.WaitTicks(3)) << "the lookups' refresh timer stopped ticking";
    for (const WireEntry& entry : proxy_->TakeLog()) sentWhileAsked.push_back(entry.text);
    shownWhileAsked = TakeBoxes();
    pendingWhileAsked = MainDM->CommitAction->Enabled();
    directorWhileAsked = Scalar(director);
    // The refreshes are back to their minute: after the question only the
    // save's work is looked at.
    for (TTimer* timer : {OpForm->RefreshTreeTimer, OpForm->RefreshLookupsTimer}) timer->SetInterval(60000);
  };
  answers = {IDNO};
  const std::string id = TypeNewPostAndLeaveTheRow(grid);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(shownWhileAsked.empty()) << shownWhileAsked.front();
  EXPECT_EQ(sentWhileAsked, std::vector<std::string>{});
  EXPECT_TRUE(pendingWhileAsked);
  EXPECT_EQ(directorWhileAsked, "Директор");
  ExpectSaveFailedBox(TakeBoxes(), kStopped);
  ExpectEditKept(grid, id);

  // The user drops the row he gave up; the timer saves what was pending.
  for (int i = 0; i < 2; ++i) {
    SimulateKey(VK_ESCAPE, {}, 0, grid->EditorShowing() ? static_cast<TWinControl*>(grid->InplaceEditor()) : grid);
    Application->ProcessMessages();
  }
  EXPECT_EQ(staff->State(), dsBrowse);
  EXPECT_TRUE(ProcessMessagesUntil([] { return !MainDM->CommitAction->Enabled(); }))
      << "the save timer saved nothing";
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Scalar(director), "Курьер");
  other->Commit();
  EXPECT_EQ(Scalar("SELECT post FROM staff WHERE id = " + id), "Бухгалтер");
  EXPECT_EQ(questions_.size(), 1u);
}

}  // namespace
}  // namespace qel::editroad
