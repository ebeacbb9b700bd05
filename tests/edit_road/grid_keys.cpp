// Keys on the grid of a list as the user presses them: Delete deletes
// characters and types none, Tab and Shift+Tab walk the columns. Every
// edit is read back from the server.
#include "edit_road/edit_road_fixture.h"

#include <functional>

namespace qel::gridroad {
namespace {

constexpr char kDeleteChar = '\x7f';  // what X types with the Delete key

std::string PostOf(int id) { return "SELECT post FROM staff WHERE id = " + std::to_string(id); }

TEST_F(GridEditRoad, DeleteKeyDeletesCharactersAndTypesNone) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* what;
    int id;
    std::function<void()> keys;
    const char* saved;
  };
  // The demo's posts: 3 "Инспектор", 4 "Менеджер", 5 "Кладовщик".
  const Case cases[] = {
      {"F2, Home and Delete twice", 3,
       [] {
         Press(VK_F2);
         Press(VK_HOME);
         Press(VK_DELETE, {}, kDeleteChar);
         Press(VK_DELETE, {}, kDeleteChar);
       },
       "спектор"},
      {"typed text, Left twice and Delete", 4,
       [] {
         Type("Кассир");
         Press(VK_LEFT);
         Press(VK_LEFT);
         Press(VK_DELETE, {}, kDeleteChar);
       },
       "Касср"},
      // The row is in editing with its editor closed: Delete on the cell
      // opens no editor with a character.
      {"Delete on a cell of a row in editing", 5,
       [this] {
         Type("Кассир");
         Press(VK_RETURN, {}, '\r');  // writes the cell and moves on, the row in editing
         Press(VK_DELETE, {}, kDeleteChar);
         EXPECT_EQ(Rows()->FieldByName("POST")->AsString(), "Кассир");
       },
       "Кассир"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(GoTo(c.id, "POST"));
    c.keys();
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(PostOf(c.id)), c.saved);
  }
}

// A delete the server refuses (the department has staff) leaves the Delete
// key of the text cells as it was.
TEST_F(GridEditRoad, DeleteKeyAfterARefusedRowDeleteTypesNone) {
  ASSERT_NE(OpenList(kGridDepartmentsNode), nullptr);
  ASSERT_TRUE(GoTo(2, "NAME"));
  Press(VK_DELETE, {ssCtrl});
  const auto refused = TakeBoxes();
  ASSERT_EQ(refused.size(), 2u) << Joined(refused);  // the question, then the server's refusal
  EXPECT_EQ(Server("SELECT count(*) FROM departments WHERE id = 2"), "1");
  // Delete on the cell itself opens no editor with a character.
  ASSERT_TRUE(GoTo(2, "NAME"));
  Press(VK_DELETE, {}, kDeleteChar);
  EXPECT_FALSE(grid_->EditorShowing());
  EXPECT_EQ(Rows()->State(), dsBrowse);
  EXPECT_EQ(Rows()->FieldByName("NAME")->AsString(), "Бухгалтерия");
  Press(VK_F2);
  Press(VK_HOME);
  Press(VK_DELETE, {}, kDeleteChar);
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server("SELECT name FROM departments WHERE id = 2"), "ухгалтерия");
}

TEST_F(GridEditRoad, TabWalksTheColumnsOfTheGrid) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(6, "NAME"));
  const int name = ColumnOf("NAME"), post = ColumnOf("POST"), dept = ColumnOf("DEPTNAME");
  Press(VK_TAB);
  EXPECT_EQ(grid_->DataVector(), post);
  Press(VK_TAB);
  EXPECT_EQ(grid_->DataVector(), dept);
  Press(VK_TAB, {ssShift});
  EXPECT_EQ(grid_->DataVector(), post);
  EXPECT_TRUE(grid_->Focused()) << "Tab took the focus out of the grid";
  // Tab out of an open editor saves the cell into the row and moves on.
  Type("Аналитик");
  Press(VK_TAB);
  EXPECT_EQ(grid_->DataVector(), dept);
  Press(VK_TAB, {ssShift});
  Press(VK_TAB, {ssShift});
  EXPECT_EQ(grid_->DataVector(), name);
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(PostOf(6)), "Аналитик");
}

}  // namespace
}  // namespace qel::gridroad
