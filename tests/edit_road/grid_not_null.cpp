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
  const EmptiedCell cases[] = {
      {kGridDepartmentsNode, 2, "CODE", "Шифр", "SELECT code FROM departments WHERE id = 2"},
      {kGridStaffNode, 16, "NAME", "Фамилия и имя", "SELECT name FROM staff WHERE id = 16"},
      {kGridJournalNode, 7, "KIND", "Вид", "SELECT kind FROM operations WHERE id = 7"},
      {kGridJournalNode, 8, "AMOUNT", "Сумма", "SELECT amount::text FROM operations WHERE id = 8"},
  };
  for (const EmptiedCell& c : cases) {
    SCOPED_TRACE(std::string(c.caption));
    ASSERT_NE(OpenList(c.node), nullptr);
    const std::string before = Server(c.sql);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(Rows()->FieldByName(c.field)->Required()) << "the list's rows say nothing of NOT NULL";
    // Twice: the server's refusal the first time, the program's own check
    // the second; the user reads the same sentence.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      ASSERT_NO_FATAL_FAILURE(ExpectEmptyingRefused(c, before));
      EXPECT_TRUE(Rows()->FieldByName(c.field)->Required());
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
