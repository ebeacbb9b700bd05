// Saving and rolling back in the running program on the demo database: the
// main block's modules and window, the login, automatic saving switched off
// in the options form, a cell of the staff grid edited by keys, and then the
// user's "Отменить" and "Сохранить" as the server sees them.
#include <gtest/gtest.h>

#include <functional>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelgridfr.h"
#include "forms/qelopf.h"
#include "grids/qeldbgrids.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

// A check box of the options form clicked until it shows `checked`: a box
// with a third, grayed state takes two clicks from clear to checked.
void ClickToCheck(TCheckBox* box, bool checked) {
  for (int clicks = 0; clicks < 3 && box->Checked() != checked; ++clicks) {
    SimulateClick(box, 8, box->Height() / 2);
    Application->ProcessMessages();
  }
  EXPECT_EQ(box->Checked(), checked) << box->Caption();
}

// Every question is answered Yes and its text kept; the options form is
// filled by `setOptions` with the mouse and closed with OK. Answers the
// hook it replaced.
TModalHook AnswerYesAndSetOptions(std::vector<std::string>& questions, std::function<void(TOpForm*)> setOptions) {
  return SetModalHook([&questions, setOptions](TModalRequest& request) {
    if (auto* options = ClassOrNil<TOpForm>(request.Subject)) {
      EXPECT_TRUE(LayoutFits(options));
      setOptions(options);
      SimulateClick(options->OkBtn);
      return Integer{mrOk};
    }
    questions.push_back(request.Text);
    return Integer{IDYES};
  });
}

// The tree window of the main window; nil before the login.
TClientForm* SaveRoadFrame(TBrowForm* window) {
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  return ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
}

// The staff list opened from the object tree as the user opens it, its
// grid in `grid`.
void OpenStaffGrid(TBrowForm* window, TQELDBGrid*& grid) {
  ASSERT_EQ(window->PageControl->PageCount(), 1);
  TTabSheet* tab = window->PageControl->Pages(0);
  auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(DemoGoToNode(frame, 131110));  // "Сотрудники"
  Application->ProcessMessages();
  ASSERT_NE(TreeDM, nullptr);
  auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
  ASSERT_TRUE(gridFrame && gridFrame->DBGrid && gridFrame->DBGrid->DataSource());
  TDataSet* staff = gridFrame->DBGrid->DataSource()->DataSet();
  ASSERT_TRUE(staff && staff->Active());
  grid = gridFrame->DBGrid;
}

// The grid's column of the post; -1 when it has none.
int PostColumn(TQELDBGrid* grid) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), "POST")) return i;
  return -1;
}

TEST(DemoSave, WithAutomaticSavingOffTheUserSavesOrRollsBack) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  // The questions are answered Yes and kept; the options form gets automatic
  // saving switched off and OK.
  std::vector<std::string> questions;
  const TModalHook previousHook =
      AnswerYesAndSetOptions(questions, [](TOpForm* options) { ClickToCheck(options->AutosaveCB, false); });
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_TRUE(questions.empty()) << questions.front();
    TQELDBGrid* grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStaffGrid(window, grid));
    TDataSet* staff = grid->DataSource()->DataSet();

    TAction* save = MainDM->CommitAction;
    TAction* rollBack = MainDM->RollbackAction;
    EXPECT_EQ(save->Caption(), "Сохранить");
    EXPECT_EQ(rollBack->Caption(), "Отменить");
    EXPECT_FALSE(save->Visible());
    TClientForm* frame = SaveRoadFrame(window);
    // "Параметры" of the window menu, then the tool bar's buttons.
    EXPECT_TRUE(DemoPickFromToolButton(frame->WinMenuTB, {"Параметры"}));
    Application->ProcessMessages();
    EXPECT_TRUE(save->Visible()) << "automatic saving off shows the save command";
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());

    const int post = PostColumn(grid);
    ASSERT_GE(post, 0);
    window->SetActiveControl(grid);
    grid->SetFocus();
    staff->First();
    const std::string id = staff->FieldByName("ID")->AsString();
    const std::string postSql = "SELECT post FROM staff WHERE id = " + id;
    const std::string before = database.Scalar(postSql);
    // A new post typed into the cell, and the next row: the record is posted.
    auto typePost = [&](char first, const std::string& rest) {
      staff->Locate("ID", Variant(std::stoi(id)), {});
      grid->SetDataVector(post);
      SimulateKey(0, {}, first, grid);
      SimulateText(rest);
      SimulateKey(VK_DOWN);
      Application->ProcessMessages();
    };

    typePost('К', "ассир");
    EXPECT_EQ(staff->State(), dsBrowse);
    EXPECT_TRUE(save->Enabled());
    EXPECT_TRUE(rollBack->Enabled());
    EXPECT_EQ(database.Scalar(postSql), before) << "posted, not yet saved";
    SimulateClick(frame->RollbackTB);
    Application->ProcessMessages();
    EXPECT_EQ(questions, std::vector<std::string>{"Отменить изменения?"});
    EXPECT_EQ(database.Scalar(postSql), before);
    ASSERT_TRUE(staff->Locate("ID", Variant(std::stoi(id)), {}));
    EXPECT_EQ(staff->FieldByName("POST")->AsString(), before) << "the grid reads the row again";
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());

    questions.clear();
    typePost('К', "ассир");
    EXPECT_TRUE(save->Enabled());
    EXPECT_EQ(database.Scalar(postSql), before);
    SimulateClick(frame->CommitTB);
    Application->ProcessMessages();
    EXPECT_EQ(questions, std::vector<std::string>{"Сохранить изменения?"});
    EXPECT_EQ(database.Scalar(postSql), "Кассир");
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

// The automatic save every minute with "Всегда сохранять транзакцию" off:
// when the options form's timer fires, what the user posted reaches the
// server, without a question unless the options ask for one.
TEST(DemoSave, TheAutomaticSaveTimerCommitsWhatIsPending) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  struct Case {
    bool confirm;
    std::vector<std::string> asked;
  };
  const Case cases[] = {{false, {}}, {true, {"Сохранить изменения?"}}};
  bool confirm = false;
  std::vector<std::string> questions;
  const TModalHook previousHook = AnswerYesAndSetOptions(questions, [&confirm](TOpForm* options) {
    ClickToCheck(options->AutosaveCB, false);
    ClickToCheck(options->AutosaveConfirmCB, confirm);
    SimulateClick(options->AutosaveRG->Buttons(1));  // "1 мин"
    Application->ProcessMessages();
    EXPECT_EQ(options->AutosaveRG->ItemIndex(), 1);
  });
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    TQELDBGrid* grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStaffGrid(window, grid));
    TDataSet* staff = grid->DataSource()->DataSet();
    const int post = PostColumn(grid);
    ASSERT_GE(post, 0);
    staff->First();
    const std::string id = staff->FieldByName("ID")->AsString();
    const std::string postSql = "SELECT post FROM staff WHERE id = " + id;

    for (const Case& c : cases) {
      const std::string before = database.Scalar(postSql);
      SCOPED_TRACE(c.confirm ? "with confirmation" : "without confirmation");
      confirm = c.confirm;
      EXPECT_TRUE(DemoPickFromToolButton(SaveRoadFrame(window)->WinMenuTB, {"Параметры"}, TMenuPick::Keys));
      Application->ProcessMessages();
      ASSERT_NE(OpForm, nullptr);
      ASSERT_TRUE(OpForm->AutosaveTimer->Enabled());
      EXPECT_EQ(OpForm->AutosaveTimer->Interval(), 60000u);
      questions.clear();

      const std::string typed = c.confirm ? "Кладовщик" : "Курьер";
      window->SetActiveControl(grid);
      grid->SetFocus();
      ASSERT_TRUE(staff->Locate("ID", Variant(std::stoi(id)), {}));
      grid->SetDataVector(post);
      SimulateKey(0, {}, typed[0], grid);
      SimulateText(typed.substr(1));
      SimulateKey(VK_DOWN);
      Application->ProcessMessages();
      ASSERT_EQ(staff->State(), dsBrowse);
      ASSERT_TRUE(MainDM->CommitAction->Enabled()) << "posted, waiting for the save";
      EXPECT_EQ(database.Scalar(postSql), before);
      // A minute is too long to wait for: the same timer, sooner.
      TTickCounter autosave(OpForm->AutosaveTimer);
      OpForm->AutosaveTimer->SetInterval(50);

      ASSERT_TRUE(ProcessMessagesUntil([] { return !MainDM->CommitAction->Enabled(); }))
          << "the save timer saved nothing in a minute";
      EXPECT_FALSE(MainDM->CommitAction->Enabled());
      EXPECT_FALSE(MainDM->RollbackAction->Enabled());
      EXPECT_EQ(questions, c.asked);
      EXPECT_EQ(database.Scalar(postSql), typed) << "the timer committed the post";
      // Nothing pending: the next ticks save nothing and ask nothing.
      questions.clear();
      ASSERT_TRUE(autosave.WaitTicks(3)) << "the save timer stopped ticking";
      EXPECT_TRUE(questions.empty());
    }
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel
