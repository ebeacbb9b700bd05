// Two users on one row: the test's own connection plays the other user,
// who changes or deletes a staff row after the program read it; the user
// then corrects the row's post in the grid and leaves the row.
#include "edit_road/server_fixture.h"

namespace qel::editroad {
namespace {

class ServerTwoUsers : public ServerRoad {};

// The server's refusal of a row changed meanwhile, and the program's own
// word for a row that was not written because it is gone: the box names
// it, the other user's row stays as it was, and the edit is not shown as
// saved. Without the other user the same keys save the row.
TEST_F(ServerTwoUsers, ASaveOverARowChangedOrDeletedMeanwhileIsRefusedWithAMessage) {
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string refused =
      "Запись изменил другой пользователь после того, как вы её прочли: ваше изменение не сохранено.";
  const std::string notSaved = "Запись не сохранена: на сервере её больше нет или другой пользователь изменил её";
  struct Case {
    const char* what;
    const char* otherUser;  // run on the row's ID first; empty: nobody else
    const char* message;    // a part of the box; empty: no box
    const char* serverPost; // the post on the server afterwards; "-": no row
  } cases[] = {
      {"another user changed the post", "UPDATE staff SET post = 'Кассир' WHERE id = %s RETURNING id",
       refused.c_str(), "Кассир"},
      {"another user changed the salary", "UPDATE staff SET salary = salary + 1 WHERE id = %s RETURNING id",
       refused.c_str(), "Бухгалтер"},
      {"another user deleted the row",
       "WITH gone AS (DELETE FROM operations WHERE staffid = %s) DELETE FROM staff WHERE id = %s RETURNING id",
       notSaved.c_str(), "-"},
      {"nobody else", "", "", "Главбух"},
  };
  StartAs("demo", "demo");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQELDBGrid* grid = OpenNodeGrid(131110);
    ASSERT_NE(grid, nullptr);
    TDataSet* staff = RowsOf(grid);
    // The row read: a bookkeeper, so every case starts from the same post.
    ASSERT_TRUE(staff->Locate("POST", Variant(std::string("Бухгалтер")), {}));
    const std::string id = staff->FieldByName("ID")->AsString();
    if (*c.otherUser) {
      std::string sql = c.otherUser;
      for (std::size_t at; (at = sql.find("%s")) != std::string::npos;) sql.replace(at, 2, id);
      ASSERT_EQ(Scalar(sql), id);
    }
    grid->SetDataVector(ColumnOf(grid, "POST"));
    // Typing on the cell opens its editor with the typed letter in place
    // of the value; leaving the row saves it.
    SimulateKey(0, {}, 'Г', grid);
    ASSERT_TRUE(grid->EditorShowing());
    SimulateText("лавбух", grid->InplaceEditor());
    EXPECT_EQ(grid->InplaceEditor()->Text(), "Главбух");
    SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
    Application->ProcessMessages();
    const std::vector<std::string> boxes = TakeBoxes();
    const std::string post = Scalar("SELECT coalesce(post, 'null') FROM staff WHERE id = " + id);
    EXPECT_EQ(post.empty() ? "-" : post, c.serverPost);
    if (*c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
      // Not shown as saved: the user's text is still being edited.
      EXPECT_NE(staff->State(), dsBrowse);
      EXPECT_EQ(staff->FieldByName("POST")->AsString(), "Главбух");
      // The user gives the edit up with Esc (a second one when the first
      // only closed the editor).
      for (int presses = 0; presses < 2 && staff->State() != dsBrowse; ++presses) {
        TControl* focused = grid->EditorShowing() ? static_cast<TControl*>(grid->InplaceEditor()) : grid;
        SimulateKey(VK_ESCAPE, {}, '\x1b', focused);
        Application->ProcessMessages();
      }
      EXPECT_EQ(staff->State(), dsBrowse);
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(staff->State(), dsBrowse);
    }
    // The next case reads the list afresh.
    SimulateKey(VK_F9, {}, 0, grid);
    Application->ProcessMessages();
  }
}

}  // namespace
}  // namespace qel::editroad
