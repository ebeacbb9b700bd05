// Saving and rolling back in the running program on the demo database: the
// main block's modules and window, the login, automatic saving switched off
// in the options form, a cell of the staff grid edited by keys, and then the
// user's "Отменить" and "Сохранить" as the server sees them.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelgridfr.h"
#include "forms/qelopf.h"
#include "grids/qeldbgrids.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

TEST(DemoSave, WithAutomaticSavingOffTheUserSavesOrRollsBack) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  // The questions are answered Yes and kept; the options form gets automatic
  // saving switched off and OK.
  std::vector<std::string> questions;
  const TModalHook previousHook = SetModalHook([&questions](TModalRequest& request) {
    if (auto* options = ClassOrNil<TOpForm>(request.Subject)) {
      options->AutosaveCB->SetChecked(false);
      options->OkBtnClick(options->OkBtn);
      return Integer{mrOk};
    }
    questions.push_back(request.Text);
    return Integer{IDYES};
  });
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    window->OKBtnClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_TRUE(questions.empty()) << questions.front();
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    TTabSheet* tab = window->PageControl->Pages(0);
    auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    ASSERT_NE(frame, nullptr);
    frame->Perform(AM_LOCATENODE, 131110, 0);  // "Сотрудники"
    Application->ProcessMessages();
    ASSERT_NE(TreeDM, nullptr);
    auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
    ASSERT_TRUE(gridFrame && gridFrame->DBGrid && gridFrame->DBGrid->DataSource());
    TQELDBGrid* grid = gridFrame->DBGrid;
    TDataSet* staff = grid->DataSource()->DataSet();
    ASSERT_TRUE(staff && staff->Active());

    TAction* save = MainDM->CommitAction;
    TAction* rollBack = MainDM->RollbackAction;
    EXPECT_EQ(save->Caption(), "Сохранить");
    EXPECT_EQ(rollBack->Caption(), "Отменить");
    EXPECT_FALSE(save->Visible());
    MainDM->OpAction->Execute();
    EXPECT_TRUE(save->Visible()) << "automatic saving off shows the save command";
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());

    int post = -1;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (SameText(grid->Column(i)->FieldName(), "POST")) post = i;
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
    rollBack->Execute();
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
    save->Execute();
    EXPECT_EQ(questions, std::vector<std::string>{"Сохранить изменения?"});
    EXPECT_EQ(database.Scalar(postSql), "Кассир");
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel
