// The program's questions shown for real and answered with the keys: Escape
// (or the close of the box's window) answers the safe way, so nothing is
// deleted, rolled back or run; Enter answers with the default, Yes. Every
// effect is read back from the server.
#include "edit_road/options_road.h"
#include "edit_road/server_fixture.h"
#include "report/job/qeljobfr.h"
#include "tests/platform/ui/box_user.h"

namespace qel::editroad {
namespace {

constexpr Integer kJobWindowNode = 131190;

class ServerQuestions : public ServerRoad {
protected:
  // The box seen is the question asked, and it went with the answer.
  static void ExpectAsked(const TShownBox& box, const std::string& text) {
    ASSERT_TRUE(box.shown) << "no question showed: " << text;
    EXPECT_FALSE(box.stayed) << "the answer left the question on the screen";
    EXPECT_EQ(box.caption, "Вопрос пользователю");
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(ShownMessageBox(), nullptr);
  }
};

// «Удалить элемент?» (Ctrl+Delete in the staff list): Escape and the box's
// close keep the row; the next Enter goes to the list and deletes nothing.
TEST_F(ServerQuestions, EscapeKeepsTheRowTheUserWasAskedToDelete) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  TQELDBGrid* grid = FocusNodeGrid(kStaffNode);
  ASSERT_NE(grid, nullptr);
  const std::string staff = "SELECT count(*) FROM staff WHERE id = 30";
  ASSERT_EQ(Scalar(staff), "1");
  for (const TBoxAnswer how : {TBoxAnswer::Escape, TBoxAnswer::WindowClose}) {
    SCOPED_TRACE(static_cast<int>(how));
    ASSERT_TRUE(RowsOf(grid)->Locate("ID", Variant(30), {}));
    ExpectAsked(AnswerShownBox(how, [] { SimulateKey(VK_DELETE, {ssCtrl}); }), "Удалить элемент?");
    SimulateKey(VK_RETURN, {}, '\r');
    Application->ProcessMessages();
    EXPECT_EQ(Scalar(staff), "1");
    EXPECT_EQ(RowsOf(grid)->FieldByName("ID")->AsInteger(), 30);
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

// «Отменить изменения?» ("Отменить" with a change waiting for "Сохранить"):
// Escape keeps the change open; "Сохранить", answered with Enter, saves it.
TEST_F(ServerQuestions, EscapeKeepsTheChangeTheUserWasAskedToRollBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  TClientForm* frame = TreeFrame();
  ASSERT_NE(frame, nullptr);
  SwitchAutosaveOff(frame);
  TQELDBGrid* grid = FocusNodeGrid(kStaffNode);
  ASSERT_NE(grid, nullptr);
  const std::string salary = "SELECT salary::text FROM staff WHERE id = 22";
  const std::string before = Scalar(salary);
  ASSERT_TRUE(RowsOf(grid)->Locate("ID", Variant(22), {}));
  grid->SetDataVector(ColumnOf(grid, "SALARY"));
  SimulateText("2222,5");
  SimulateKey(VK_DOWN);
  Application->ProcessMessages();
  ASSERT_TRUE(MainDM->CommitAction->Enabled());

  ExpectAsked(AnswerShownBox(TBoxAnswer::Escape, [&] { SimulateClick(frame->RollbackTB); }), "Отменить изменения?");
  EXPECT_TRUE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Scalar(salary), before);

  ExpectAsked(AnswerShownBox(TBoxAnswer::Enter, [&] { SimulateClick(frame->CommitTB); }), "Сохранить изменения?");
  EXPECT_FALSE(MainDM->CommitAction->Enabled());
  EXPECT_EQ(Scalar(salary), "2222.50");
  EXPECT_TRUE(TakeBoxes().empty());
}

// «Выполнить задание …?» ("Операции" → "Выполнить" in the administrator's
// job window): Escape runs nothing; Enter runs the report's script, whose
// misspelt key then ends the run with its message.
TEST_F(ServerQuestions, EscapeRunsNoJob) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demoadmin", "demoadmin");
  TClientForm* frame = TreeFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(DemoGoToNode(frame, kJobWindowNode));
  Application->ProcessMessages();
  TSplitterPanel* panel = TreeDM->SplitterPanel();
  ASSERT_NE(panel, nullptr);
  auto* job = ClassOrNil<TJobFrame>(panel->FindComponent("JobFrame"));
  auto* list = ClassOrNil<TGridFrame>(panel->FindComponent("RepGridFrame"));
  ASSERT_TRUE(job && list);
  ASSERT_TRUE(list->DBGrid->DataSource()->DataSet()->Locate("ID", Variant(3), {}));
  Application->ProcessMessages();
  const std::string question = "Выполнить задание \"Пример ошибки: неизвестный ключ\"?";
  const auto run = [&] { EXPECT_TRUE(DemoPickFromToolButton(frame->MainMenuTB, {"Операции", "Выполнить"})); };

  ExpectAsked(AnswerShownBox(TBoxAnswer::Escape, run), question);
  EXPECT_TRUE(TakeBoxes().empty()) << "the job ran";

  ExpectAsked(AnswerShownBox(TBoxAnswer::Enter, run), question);
  const std::vector<std::string> ran = TakeBoxes();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_NE(ran[0].find("Неизвестный ключ \"-Mess\""), std::string::npos) << ran[0];
  AdminMode = false;
}

}  // namespace
}  // namespace qel::editroad
