// A column the server keeps NOT NULL is required in the grid although the
// list's field rows do not mark it: the demo's lists are read through
// routines whose rows do not tell which columns may be empty. Emptying
// such a cell is refused with the program's own message naming the field's
// caption, and the row on the server keeps its value.
#include "edit_road/edit_road_fixture.h"

namespace qel::gridroad {
namespace {

class GridEditRoadServerNotNull : public GridEditRoad {
protected:
  // An administrator who never marked a field of the business lists
  // required: only the server's NOT NULL is left to hold them.
  static void SetUpTestSuite() {
    StartOnDemo({"UPDATE listfld SET required = false WHERE rootid IN ('отделы', 'сотрудники', 'операции')"});
  }
};

TEST_F(GridEditRoadServerNotNull, AnEmptiedNotNullColumnIsRefusedNamingItsCaption) {
  struct Case {
    int node;
    int id;
    const char* field;
    const char* caption;
    const char* sql;
  };
  const Case cases[] = {
      {kGridDepartmentsNode, 2, "CODE", "Шифр", "SELECT code FROM departments WHERE id = 2"},
      {kGridStaffNode, 16, "NAME", "Фамилия и имя", "SELECT name FROM staff WHERE id = 16"},
      {kGridJournalNode, 7, "KIND", "Вид", "SELECT kind FROM operations WHERE id = 7"},
      {kGridJournalNode, 8, "AMOUNT", "Сумма", "SELECT amount::text FROM operations WHERE id = 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption));
    ASSERT_NE(OpenList(c.node), nullptr);
    const std::string before = Server(c.sql);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(Rows()->FieldByName(c.field)->Required()) << "the list's rows say nothing of NOT NULL";
    const std::string refusal = std::string("Поле «") + c.caption + "» должно быть заполнено";
    // Twice: the server's refusal the first time, the program's own check
    // the second; the user reads the same sentence.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      ASSERT_TRUE(GoTo(c.id, c.field));
      Press(VK_F2);
      Press(VK_BACK, {}, '\b');  // the editor opens with its whole text selected
      Press(VK_DOWN);
      const auto refused = TakeBoxes();
      ASSERT_EQ(refused.size(), 1u) << Joined(refused);
      EXPECT_NE(refused[0].find(refusal), std::string::npos) << refused[0];
      EXPECT_EQ(Server(c.sql), before);
      EXPECT_TRUE(Rows()->FieldByName(c.field)->Required());
      Press(VK_ESCAPE);
      Press(VK_ESCAPE);
      EXPECT_EQ(Rows()->State(), dsBrowse);
      EXPECT_EQ(Joined(TakeBoxes()), "");
    }
  }
  // A column the server lets be empty stays so: the post is emptied and saved.
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(17, "POST"));
  Press(VK_F2);
  Press(VK_BACK, {}, '\b');
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server("SELECT coalesce(post, '<null>') FROM staff WHERE id = 17"), "<null>");
}

}  // namespace
}  // namespace qel::gridroad
