// A value typed into a list and not yet saved when the user leaves the
// list: the tab closed by its close button, another node of the tree
// clicked, or the program ended. The value is saved as leaving its row
// saves it, with the editor still open or after Enter; a save the server
// refuses keeps the list on screen, the row in editing and the message
// shown; a change left for "Сохранить" is saved or rolled back as the user
// answers when the program ends. Every value is read back from the server.
#include <functional>

#include "edit_road/options_road.h"
#include "edit_road/server_fixture.h"
#include "forms/qelwizcardf.h"

namespace qel::editroad {
namespace {

constexpr Integer kStaffNode = 131110;
constexpr Integer kDepartmentsNode = 131111;
constexpr Integer kJournalNode = 131112;

enum class Leaving { CloseButton, OtherNode };

class ServerKeepEdit : public ServerRoad {
protected:
  static std::string SalaryOf(int id) { return "SELECT salary::text FROM staff WHERE id = " + std::to_string(id); }

  // The staff list opened from the tree, its salary cell of row `id` typed
  // over with `typed`; with `enter` the cell is written by Enter, which
  // closes the editor and leaves the row in editing.
  TQELDBGrid* TypeSalary(int id, const std::string& typed, bool enter, TClientForm* frame = nullptr) {
    TQELDBGrid* grid = FocusNodeGrid(kStaffNode, frame);
    if (!grid) return nullptr;
    if (!RowsOf(grid)->Locate("ID", Variant(id), {})) return nullptr;
    grid->SetDataVector(ColumnOf(grid, "SALARY"));
    Application->ProcessMessages();
    SimulateText(typed);
    Application->ProcessMessages();
    if (enter) {
      SimulateKey(VK_RETURN, {}, '\r');
      Application->ProcessMessages();
    }
    return grid;
  }

  // The user leaves the list the way given, by the mouse.
  void Leave(Leaving way) {
    if (way == Leaving::CloseButton) {
      EXPECT_TRUE(SimulateTabCloseClick(window_->PageControl, 0));
    } else {
      TDBTreeView* tree = TreeFrame()->DBTreeView;
      TTreeNode* node = tree->FindNode(kDepartmentsNode);
      ASSERT_NE(node, nullptr);
      const TRect shown = node->DisplayRect(true);
      SimulateClick(tree, (shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2);
    }
    Application->ProcessMessages();
  }

  Integer SelectedNode() const {
    TClientForm* frame = TreeFrame();
    TTreeNode* node = frame ? frame->DBTreeView->Selected() : nullptr;
    return node ? DBTreeNodeID(node).AsInteger() : 0;
  }
};

struct Case {
  const char* what;
  Leaving way;
  bool enter;
  int id;
  const char* typed;
  const char* saved;
};

TEST_F(ServerKeepEdit, AValueTypedIntoTheListIsSavedWhenTheUserLeavesIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Case cases[] = {
      {"the close button, the editor open", Leaving::CloseButton, false, 3, "51234,5", "51234.50"},
      {"the close button, after Enter", Leaving::CloseButton, true, 4, "42000", "42000.00"},
      {"another node, the editor open", Leaving::OtherNode, false, 5, "33333,33", "33333.33"},
      {"another node, after Enter", Leaving::OtherNode, true, 6, "7", "7.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAs("demo", "demo");
    TQELDBGrid* grid = TypeSalary(c.id, c.typed, c.enter);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->EditorShowing(), !c.enter);
    ASSERT_EQ(RowsOf(grid)->State(), dsEdit);
    Leave(c.way);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(Scalar(SalaryOf(c.id)), c.saved);
    if (c.way == Leaving::CloseButton)
      EXPECT_EQ(window_->PageControl->PageCount(), 0);
    else
      EXPECT_EQ(SelectedNode(), kDepartmentsNode);
    Stop();
  }
}

// 12345678901 does not fit numeric(12,2): the server refuses the save.
TEST_F(ServerKeepEdit, ARefusedSaveKeepsTheListOpenWithTheMessage) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Case cases[] = {
      {"the close button", Leaving::CloseButton, false, 8, "12345678901", nullptr},
      {"the close button, after Enter", Leaving::CloseButton, true, 8, "12345678901", nullptr},
      {"another node", Leaving::OtherNode, false, 9, "12345678901", nullptr},
  };
  StartAs("demo", "demo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Scalar(SalaryOf(c.id));
    TQELDBGrid* grid = TypeSalary(c.id, c.typed, c.enter);
    ASSERT_NE(grid, nullptr);
    Leave(c.way);
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Scalar(SalaryOf(c.id)), before);
    // The list stays, its row in editing with what the user typed.
    ASSERT_EQ(window_->PageControl->PageCount(), 1);
    EXPECT_EQ(SelectedNode(), kStaffNode);
    ASSERT_TRUE(IsLiveObject(grid));
    TDataSet* staff = RowsOf(grid);
    EXPECT_NE(staff->State(), dsBrowse);
    EXPECT_EQ(staff->FieldByName("ID")->AsInteger(), c.id);
    EXPECT_EQ(staff->FieldByName("SALARY")->AsString(), c.typed);
    // The user gives the value up: Escape drops the cell, then the row.
    window_->SetActiveControl(grid);
    grid->SetFocus();
    for (int i = 0; i < 2; ++i) {
      SimulateKey(VK_ESCAPE);
      Application->ProcessMessages();
    }
    EXPECT_EQ(staff->State(), dsBrowse);
  }
  // With nothing left to save the tab closes.
  Leave(Leaving::CloseButton);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(window_->PageControl->PageCount(), 0);
}

// ---- Ending the program

// The ways a user ends the program.
enum class Ending { MenuExit, AltF4, WindowClose };

class ServerEnd : public ServerKeepEdit {
protected:
  // Runs the command with `answer` answering its questions; the questions
  // come back as "caption: text", each with the transactions the server
  // held open while it showed.
  std::vector<std::string> Answering(Integer answer, const std::function<void()>& command) {
    std::vector<std::string> asked;
    TModalHook fixture;
    fixture = SetModalHook([&](TModalRequest& request) -> Integer {
      if (request.Kind != TModalKind::MessageBox) return fixture(request);
      asked.push_back(request.Caption + ": " + request.Text + " (" + OpenTransactions() + " open)");
      return answer;
    });
    command();
    Application->ProcessMessages();
    SetModalHook(fixture);
    return asked;
  }

  // Ends the program the way given: the menu bar's "Окна" → "Выйти",
  // Alt+F4, the window's close.
  std::vector<std::string> End(Ending way, Integer answer) {
    return Answering(answer, [&] {
      switch (way) {
        case Ending::MenuExit: EXPECT_TRUE(DemoPickFromMenuBar(window_, {"Окна", "Выйти"})); break;
        case Ending::AltF4: SimulateKey(VK_F4, {ssAlt}); break;
        case Ending::WindowClose: SimulateWindowClose(window_); break;
      }
    });
  }

  // The program runs on: its loop is not ended and its window shows.
  bool Running() const { return !Application->Terminated() && IsLiveObject(window_) && window_->Visible(); }

  // How many transactions of the program the server holds open.
  std::string OpenTransactions() const {
    return Scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                  " AND state LIKE 'idle in transaction%'");
  }
};

// With automatic saving, a value typed into the open editor is saved as the
// program ends, however it is ended, and nobody is asked.
TEST_F(ServerEnd, EndingTheProgramSavesTheValueInTheOpenEditor) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Way {
    Ending way;
    int id;
    const char* typed;
    const char* saved;
  };
  for (const Way& c : {Way{Ending::MenuExit, 13, "1313,5", "1313.50"}, Way{Ending::AltF4, 14, "1414", "1414.00"},
                       Way{Ending::WindowClose, 15, "1515,15", "1515.15"}}) {
    SCOPED_TRACE(static_cast<int>(c.way));
    StartAs("demo", "demo");
    TQELDBGrid* grid = TypeSalary(c.id, c.typed, false);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->EditorShowing());
    EXPECT_EQ(End(c.way, IDCANCEL), std::vector<std::string>{});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Scalar(SalaryOf(c.id)), c.saved);
    EXPECT_EQ(OpenTransactions(), "0");
    Stop();
  }
}

// A save the server refuses as the program ends keeps the program running,
// the message shown and the row in editing; given up with Escape, the
// program then ends.
TEST_F(ServerEnd, ARefusedSaveKeepsTheProgramRunning) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (const Ending way : {Ending::AltF4, Ending::WindowClose}) {
    SCOPED_TRACE(static_cast<int>(way));
    StartAs("demo", "demo");
    const std::string before = Scalar(SalaryOf(17));
    TQELDBGrid* grid = TypeSalary(17, "12345678901", false);
    ASSERT_NE(grid, nullptr);
    const std::vector<std::string> shown = End(way, IDYES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Внимание!: ", 0), 0u) << shown[0];
    ASSERT_TRUE(Running());
    EXPECT_NE(RowsOf(grid)->State(), dsBrowse);
    EXPECT_EQ(Scalar(SalaryOf(17)), before);
    window_->SetActiveControl(grid);
    grid->SetFocus();
    for (int i = 0; i < 2; ++i) {
      SimulateKey(VK_ESCAPE);
      Application->ProcessMessages();
    }
    EXPECT_EQ(End(way, IDYES), std::vector<std::string>{});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Scalar(SalaryOf(17)), before);
    Stop();
  }
}

// Two tree windows, each with a salary typed into its staff list's open
// editor: ending the program saves both, the one in the tab behind too.
TEST_F(ServerEnd, EndingTheProgramSavesTheEditOfEveryTab) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (const Ending way : {Ending::MenuExit, Ending::AltF4, Ending::WindowClose}) {
    SCOPED_TRACE(static_cast<int>(way));
    StartAs("demo", "demo");
    ASSERT_NE(TypeSalary(13, "1313,13", false), nullptr);
    ASSERT_TRUE(DemoPickFromMenuBar(window_, {"Окна", "Новое"}));
    Application->ProcessMessages();
    ASSERT_EQ(window_->PageControl->PageCount(), 2);
    TTabSheet* front = window_->PageControl->ActivePage();
    ASSERT_EQ(front, window_->PageControl->Pages(1));
    TQELDBGrid* second = TypeSalary(14, "1414,14", false, ClassOrNil<TClientForm>(front->Controls(0)));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->EditorShowing());
    EXPECT_EQ(End(way, IDCANCEL), std::vector<std::string>{});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Scalar(SalaryOf(13)), "1313.13");
    EXPECT_EQ(Scalar(SalaryOf(14)), "1414.14");
    EXPECT_EQ(OpenTransactions(), "0");
    Stop();
  }
}

// The desktop session that ends while a window waits for the user (the
// options, the operation's card) waits for it: the program runs on with the
// window, which would be freed under the user's hands. Once the window is
// answered, the session's end ends the program, and the value typed into
// the staff list's open editor is saved.
TEST_F(ServerEnd, TheSessionsEndWaitsForAWindowThatWaitsForTheUser) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* window;
    bool card;
  };
  for (const Case& c : {Case{"the options", false}, Case{"the operation's card", true}}) {
    SCOPED_TRACE(c.window);
    StartAs("demo", "demo");
    ASSERT_NE(TypeSalary(18, c.card ? "1818" : "1881", false), nullptr);
    if (c.card) {
      ASSERT_NE(FocusNodeGrid(kJournalNode), nullptr);
    }
    bool shown = false;
    bool ended = true;
    TModalHook fixture;
    fixture = SetModalHook([&](TModalRequest& request) -> Integer {
      if (request.Kind == TModalKind::PopupMenu) return Integer{0};
      const bool waited = c.card ? ClassOrNil<TWizCardForm>(request.Subject) != nullptr
                                 : ClassOrNil<TOpForm>(request.Subject) != nullptr;
      if (!waited) return fixture(request);
      shown = true;
      ended = Application->EndSession();
      EXPECT_TRUE(Running());
      return Integer{mrCancel};
    });
    Application->Idle();  // the window's commands follow its list
    if (c.card)
      EXPECT_TRUE(DemoPickFromToolButton(TreeFrame()->MainMenuTB, {"Сценарии", "Карточка операции"}));
    else
      EXPECT_TRUE(DemoPickFromToolButton(TreeFrame()->WinMenuTB, {"Параметры"}));
    Application->ProcessMessages();
    SetModalHook(fixture);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(ended);
    ASSERT_TRUE(Running());
    EXPECT_TRUE(Answering(IDCANCEL, [] { EXPECT_TRUE(Application->EndSession()); }).empty());
    EXPECT_FALSE(Running());
    EXPECT_EQ(Scalar(SalaryOf(18)), c.card ? "1818.00" : "1881.00");
    EXPECT_EQ(OpenTransactions(), "0");
    Stop();
  }
}

// "Закрыть все" closes every window, saving the value typed into the open
// editor as closing each tab does, and the program goes on.
TEST_F(ServerEnd, ClosingAllWindowsSavesTheValueInTheOpenEditor) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  TQELDBGrid* grid = TypeSalary(16, "1616,16", false);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->EditorShowing());
  EXPECT_EQ(Answering(IDYES, [&] { EXPECT_TRUE(DemoPickFromMenuBar(window_, {"Окна", "Закрыть все"})); }),
            std::vector<std::string>{"Вопрос пользователю: Закрыть все окна? (0 open)"});
  EXPECT_EQ(window_->PageControl->PageCount(), 0);
  EXPECT_TRUE(Running());
  EXPECT_EQ(Scalar(SalaryOf(16)), "1616.16");
}

// With "Всегда сохранять транзакцию" off, a change waits for "Сохранить";
// ending the program asks «Сохранить изменения?»: Yes saves it, No rolls it
// back (and nothing is rolled back before the answer), Cancel keeps the
// program running with the change still open. The value was typed into
// the open editor, or written by Enter and its row left.
TEST_F(ServerEnd, EndingTheProgramAsksWhetherToSaveAChangeLeftForSaving) {
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string asked = "Вопрос пользователю: Сохранить изменения? (1 open)";
  struct Case {
    const char* what;
    Ending way;
    bool leftRow;
    Integer answer;
    const char* saved;  // nullptr: the value before
  };
  const Case cases[] = {
      {"the menu, Yes", Ending::MenuExit, false, IDYES, "2121.00"},
      {"Alt+F4, No", Ending::AltF4, true, IDNO, nullptr},
      {"the window's close, Yes", Ending::WindowClose, true, IDYES, "2121.00"},
      {"the menu, No", Ending::MenuExit, false, IDNO, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAs("demo", "demo");
    SwitchAutosaveOff(TreeFrame());
    const std::string before = Scalar(SalaryOf(21));
    TQELDBGrid* grid = TypeSalary(21, "2121", c.leftRow);
    ASSERT_NE(grid, nullptr);
    if (c.leftRow) {
      SimulateKey(VK_DOWN);
      Application->ProcessMessages();
      ASSERT_TRUE(MainDM->CommitAction->Enabled());
    }
    // Cancel first: the program goes on, the change still open.
    EXPECT_EQ(End(c.way, IDCANCEL), std::vector<std::string>{asked});
    ASSERT_TRUE(Running());
    EXPECT_TRUE(MainDM->CommitAction->Enabled());
    EXPECT_EQ(Scalar(SalaryOf(21)), before);
    EXPECT_EQ(OpenTransactions(), "1");
    EXPECT_EQ(End(c.way, c.answer), std::vector<std::string>{asked});
    EXPECT_FALSE(Running());
    EXPECT_EQ(Scalar(SalaryOf(21)), c.saved ? c.saved : before);
    EXPECT_EQ(OpenTransactions(), "0");
    EXPECT_TRUE(TakeBoxes().empty());
    Stop();
  }
}

// With "Всегда сохранять транзакцию" off, leaving a row posts it into the
// transaction the user saves or rolls back: leaving the list does the same,
// and the change waits for the user's "Сохранить".
TEST(ServerKeepEditManualSave, ALeftListKeepsItsChangePendingUntilTheUserSaves) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database(pgtest::UniqueName("qeldemo_keep_edit"));
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  std::vector<std::string> questions;
  const TModalHook previousHook = SetModalHook([&questions](TModalRequest& request) {
    questions.push_back(request.Text);
    return Integer{IDYES};
  });
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    TTabSheet* tab = window->PageControl->Pages(0);
    auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    ASSERT_NE(frame, nullptr);
    SwitchAutosaveOff(frame);
    ASSERT_TRUE(MainDM->CommitAction->Visible());

    EXPECT_TRUE(DemoGoToNode(frame, kStaffNode));
    Application->ProcessMessages();
    auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
    ASSERT_TRUE(gridFrame && gridFrame->DBGrid);
    TQELDBGrid* grid = gridFrame->DBGrid;
    TDataSet* staff = grid->DataSource()->DataSet();
    window->SetActiveControl(grid);
    grid->SetFocus();
    ASSERT_TRUE(staff->Locate("ID", Variant(12), {}));
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (SameText(grid->Column(i)->FieldName(), "SALARY")) grid->SetDataVector(i);
    const std::string salary = "SELECT salary::text FROM staff WHERE id = 12";
    const std::string before = database.Scalar(salary);
    SimulateText("1500,25");
    Application->ProcessMessages();
    ASSERT_TRUE(grid->EditorShowing());

    TTreeNode* node = frame->DBTreeView->FindNode(kDepartmentsNode);
    ASSERT_NE(node, nullptr);
    const TRect shown = node->DisplayRect(true);
    SimulateClick(frame->DBTreeView, (shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2);
    Application->ProcessMessages();
    EXPECT_TRUE(questions.empty()) << questions.front();
    EXPECT_EQ(DBTreeNodeID(frame->DBTreeView->Selected()).AsInteger(), kDepartmentsNode);
    EXPECT_EQ(database.Scalar(salary), before) << "posted, not yet saved";
    EXPECT_TRUE(MainDM->CommitAction->Enabled());

    SimulateClick(frame->CommitTB);
    Application->ProcessMessages();
    EXPECT_EQ(questions, std::vector<std::string>{"Сохранить изменения?"});
    EXPECT_EQ(database.Scalar(salary), "1500.25");
    Application->DestroyComponents();
  }
  DemoRoadCloseConnections();
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel::editroad
