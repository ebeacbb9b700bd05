// A value typed into a list and not yet saved when the user leaves the
// list: the tab closed by its close button, or another node of the tree
// clicked. The value is saved as leaving its row saves it, with the editor
// still open or after Enter; a save the server refuses keeps the list on
// screen, the row in editing and the message shown. Every value is read
// back from the server.
#include "edit_road/server_fixture.h"
#include "forms/qelopf.h"

namespace qel::editroad {
namespace {

constexpr Integer kStaffNode = 131110;
constexpr Integer kDepartmentsNode = 131111;

enum class Leaving { CloseButton, OtherNode };

class ServerKeepEdit : public ServerRoad {
protected:
  static std::string SalaryOf(int id) { return "SELECT salary::text FROM staff WHERE id = " + std::to_string(id); }

  // The staff list opened from the tree, its salary cell of row `id` typed
  // over with `typed`; with `enter` the cell is written by Enter, which
  // closes the editor and leaves the row in editing.
  TQELDBGrid* TypeSalary(int id, const std::string& typed, bool enter) {
    TQELDBGrid* grid = OpenNodeGrid(kStaffNode);
    if (!grid) return nullptr;
    window_->Show();
    Application->ProcessMessages();
    window_->SetActiveControl(grid);
    grid->SetFocus();
    Application->ProcessMessages();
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
    if (auto* options = ClassOrNil<TOpForm>(request.Subject)) {
      // Automatic saving switched off with a click on its box.
      if (options->AutosaveCB->Checked())
        SimulateClick(options->AutosaveCB, 8, options->AutosaveCB->Height() / 2);
      EXPECT_FALSE(options->AutosaveCB->Checked());
      SimulateClick(options->OkBtn);
      return Integer{mrOk};
    }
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
    EXPECT_TRUE(DemoPickFromToolButton(frame->WinMenuTB, {"Параметры"}));
    Application->ProcessMessages();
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
