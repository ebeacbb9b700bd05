// After a save the row holds what the server stored, whether every save is
// committed at once or the user saves the transaction himself ("Всегда
// сохранять транзакцию" off): a trigger of the server's own that changes a
// saved value shows in the row, and the next save of the row is not taken
// for another user's change. The statements of every save, read from the
// relay's log as from a server's statement log, set, release and roll back
// to savepoints that stand, and the server refuses none of them but the
// save its trigger refuses.
#include <map>

#include "edit_road/server_fixture.h"

namespace qel::editroad {
namespace {

constexpr int kStaffNode = 131110;
constexpr const char* kNewName = "Новиков Олег";
constexpr const char* kRefusal = "Оклад не может быть отрицательным";

// The commands of a text, at its semicolons (the texts that name savepoints
// hold no quotes).
std::vector<std::string> CommandsOf(const std::string& text) {
  std::vector<std::string> commands(1);
  for (char c : text) {
    if (c == ';') commands.emplace_back();
    else commands.back() += c;
  }
  return commands;
}

// The words of a command in upper case.
std::vector<std::string> WordsOf(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(UpperCase(word));
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The first command of the log that names a savepoint not standing on its
// link at that moment, as the server keeps them: a savepoint stands from
// SAVEPOINT until it, or one set before it, is released or rolled back
// past, or its transaction ends. Empty when every one stands.
std::string SavepointMisuse(const std::vector<WireEntry>& log) {
  std::map<int, std::vector<std::string>> standing;
  for (const WireEntry& entry : log) {
    if (entry.error) continue;
    std::vector<std::string>& stack = standing[entry.link];
    for (const std::string& command : CommandsOf(entry.text)) {
      const std::vector<std::string> words = WordsOf(command);
      if (words.empty()) continue;
      const std::string& first = words.front();
      const bool back = first == "ROLLBACK" && std::find(words.begin(), words.end(), "TO") != words.end();
      if (first == "SAVEPOINT" && words.size() == 2) {
        stack.push_back(words[1]);
      } else if (first == "RELEASE" || back) {
        const auto named = std::find(stack.rbegin(), stack.rend(), words.back());
        if (named == stack.rend()) return "link " + std::to_string(entry.link) + ": " + command;
        // Released: it and the ones after it go; rolled back to: the ones after it.
        stack.erase(first == "RELEASE" ? std::prev(named.base()) : named.base(), stack.end());
      } else if (first == "BEGIN" || first == "START" || first == "COMMIT" || first == "END" ||
                 first == "ROLLBACK") {
        stack.clear();
      }
    }
  }
  return std::string();
}

std::vector<std::string> ServerErrors(const std::vector<WireEntry>& log) {
  std::vector<std::string> errors;
  for (const WireEntry& entry : log)
    if (entry.error) errors.push_back(entry.text);
  return errors;
}

// The checker itself, on logs whose answers the server's rules give.
TEST(SavepointLog, ASavepointIsNamedOnlyWhileItStands) {
  struct Case {
    std::vector<std::string> texts;
    const char* misuse;
  };
  const Case cases[] = {
      {{"BEGIN", "SAVEPOINT a", "SAVEPOINT b", "RELEASE SAVEPOINT b", "ROLLBACK TO SAVEPOINT a", "RELEASE a"}, ""},
      {{"BEGIN", "SAVEPOINT qel_sp", "SAVEPOINT row", "RELEASE SAVEPOINT qel_sp;SAVEPOINT qel_sp",
        "RELEASE SAVEPOINT row"},
       "link 1: RELEASE SAVEPOINT row"},
      {{"BEGIN", "SAVEPOINT a", "SAVEPOINT b", "ROLLBACK TO SAVEPOINT a", "RELEASE b"}, "link 1: RELEASE b"},
      {{"BEGIN", "SAVEPOINT a", "COMMIT", "ROLLBACK TO a"}, "link 1: ROLLBACK TO a"},
  };
  for (const Case& c : cases) {
    std::vector<WireEntry> log;
    for (const std::string& text : c.texts) log.push_back({1, false, text});
    // Another link's savepoints are its own.
    log.insert(log.begin(), {2, false, "SAVEPOINT b"});
    EXPECT_EQ(SavepointMisuse(log), c.misuse);
  }
}

class ServerSavedRow : public RelayedServerRoad {
protected:
  void SetUp() override {
    RelayedServerRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // An administrator's rule the program does not know of: salaries are
    // kept in whole hundreds, and none is below zero.
    database_->Exec(std::string("CREATE FUNCTION staff_tidy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN ") +
                    "IF NEW.salary < 0 THEN RAISE EXCEPTION '" + kRefusal + "'; END IF; " +
                    "NEW.salary := round(NEW.salary, -2); RETURN NEW; END $$");
    database_->Exec("CREATE TRIGGER staff_tidy BEFORE INSERT OR UPDATE ON staff FOR EACH ROW EXECUTE FUNCTION staff_tidy()");
    // The questions of deleting and saving are answered yes.
    previousHook_ = SetModalHook([this](TModalRequest& request) -> Integer {
      if (request.Text != "Удалить элемент?" && request.Text != "Сохранить изменения?") return previousHook_(request);
      questions_.push_back(request.Text);
      return IDYES;
    });
    hooked_ = true;
  }
  void TearDown() override {
    if (hooked_) SetModalHook(previousHook_);
    RelayedServerRoad::TearDown();
  }

  // The record of the key ID current in the grid, its cell of the field.
  bool GoTo(int id, const std::string& field) {
    grid_->HideEditor();
    if (!RowsOf(grid_)->Locate("ID", Variant(id), {})) return false;
    grid_->SetDataVector(ColumnOf(grid_, field));
    Application->ProcessMessages();
    return grid_->DataVector() == ColumnOf(grid_, field);
  }
  // Keys reach the grid, or its cell's editor while that shows.
  TWinControl* Focused() const {
    return grid_->EditorShowing() ? static_cast<TWinControl*>(grid_->InplaceEditor()) : grid_;
  }
  void Press(Word key, TShiftState shift = {}) {
    SimulateKey(key, shift, 0, Focused());
    Application->ProcessMessages();
  }
  void Type(const std::string& text) {
    SimulateKey(0, {}, text[0], Focused());
    SimulateText(text.substr(1), Focused());
    Application->ProcessMessages();
  }
  std::string Field(const char* name) const { return RowsOf(grid_)->FieldByName(name)->AsString(); }
  std::string OnServer(const char* column) const {
    return Scalar(std::string("SELECT ") + column + "::text FROM staff WHERE name = '" + kNewName + "'");
  }

  // What the step sent: its savepoints stand when named, and the server
  // refused nothing but `refused`.
  void ExpectStatementsOfStep(const char* step, const std::vector<std::string>& refused = {}) {
    SCOPED_TRACE(step);
    const std::vector<WireEntry> log = proxy_->TakeLog();
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(ServerErrors(log), refused);
    // The savepoints a step names may have been set by the steps before it.
    wholeLog_.insert(wholeLog_.end(), log.begin(), log.end());
    EXPECT_EQ(SavepointMisuse(wholeLog_), "");
  }

  // "Сохранить" on the tree window's tool bar, answered yes.
  void SaveTheTransaction() {
    SimulateClick(TreeFrame()->CommitTB);
    Application->ProcessMessages();
    EXPECT_EQ(std::exchange(questions_, {}), std::vector<std::string>{"Сохранить изменения?"});
    EXPECT_FALSE(MainDM->CommitAction->Enabled());
    ExpectStatementsOfStep("the transaction saved");
  }

  // A new employee, saved, changed twice, refused once and deleted; with
  // `byHand`, the changes reach other sessions when the user saves them.
  void SaveChangeAndDeleteARow(bool byHand) {
    StartAs("demo", "demo");
    if (byHand) SwitchAutomaticSavingOff();
    grid_ = OpenNodeGrid(kStaffNode);
    ASSERT_NE(grid_, nullptr);
    wholeLog_ = proxy_->TakeLog();

    ASSERT_TRUE(GoTo(14, "NAME"));
    Press(VK_INSERT);
    Type(kNewName);
    for (int tabs = 0; tabs < grid_->Columns()->Count() && grid_->DataVector() != ColumnOf(grid_, "SALARY"); ++tabs)
      Press(VK_TAB);
    ASSERT_EQ(grid_->DataVector(), ColumnOf(grid_, "SALARY"));
    Type("1234,56");
    Press(VK_DOWN);
    EXPECT_TRUE(TakeBoxes().empty());
    ExpectStatementsOfStep("inserted");
    ASSERT_TRUE(RowsOf(grid_)->Locate("NAME", Variant(std::string(kNewName)), {}));
    const int id = RowsOf(grid_)->FieldByName("ID")->AsInteger();
    EXPECT_EQ(Field("SALARY"), "1200");
    EXPECT_EQ(OnServer("salary"), byHand ? "" : "1200.00");

    ASSERT_TRUE(GoTo(id, "SALARY"));
    Type("2260");
    Press(VK_DOWN);
    EXPECT_TRUE(TakeBoxes().empty());
    ExpectStatementsOfStep("the salary changed");
    ASSERT_TRUE(RowsOf(grid_)->Locate("ID", Variant(id), {}));
    EXPECT_EQ(Field("SALARY"), "2300");

    // The row as read back is the row the next save compares with.
    ASSERT_TRUE(GoTo(id, "POST"));
    Type("Кассир");
    Press(VK_DOWN);
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ExpectStatementsOfStep("the post changed");
    if (byHand) {
      EXPECT_EQ(OnServer("salary"), "");
      SaveTheTransaction();
    }
    EXPECT_EQ(OnServer("salary"), "2300.00");
    EXPECT_EQ(OnServer("post"), "Кассир");

    ASSERT_TRUE(GoTo(id, "SALARY"));
    Type("-100");
    Press(VK_DOWN);
    const std::vector<std::string> refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find(kRefusal), std::string::npos) << refused[0];
    ExpectStatementsOfStep("the save refused", {kRefusal});
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(RowsOf(grid_)->State(), dsBrowse);

    ASSERT_TRUE(GoTo(id, "NAME"));
    Press(VK_DELETE, {ssCtrl});
    EXPECT_EQ(std::exchange(questions_, {}), std::vector<std::string>{"Удалить элемент?"});
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_FALSE(RowsOf(grid_)->Locate("ID", Variant(id), {}));
    ExpectStatementsOfStep("deleted");
    if (byHand) {
      EXPECT_EQ(OnServer("salary"), "2300.00");
      SaveTheTransaction();
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM staff WHERE id = " + std::to_string(id)), "0");
  }

  TQELDBGrid* grid_ = nullptr;
  std::vector<std::string> questions_;
  std::vector<WireEntry> wholeLog_;

private:
  TModalHook previousHook_;
  bool hooked_ = false;
};

TEST_F(ServerSavedRow, EachSaveCommittedAtOnce) {
  if (IsSkipped() || HasFatalFailure()) return;
  SaveChangeAndDeleteARow(false);
}

TEST_F(ServerSavedRow, SavesTheUserSavesHimself) {
  if (IsSkipped() || HasFatalFailure()) return;
  SaveChangeAndDeleteARow(true);
}

}  // namespace
}  // namespace qel::editroad
