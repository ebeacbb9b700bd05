// Rows as a whole in the grids of the demo's lists: required texts, texts
// longer than their column, and new records. Every row is read back from
// the server.
#include "edit_road/edit_road_fixture.h"

namespace qel::gridroad {
namespace {

// Emptying a required text is refused at the save with a message naming
// the field's caption; the row keeps its text on the server, and Escape
// gets the user out.
TEST_F(GridEditRoad, AnEmptiedRequiredTextIsRefusedNamingItsCaption) {
  struct Case {
    int node;
    int id;
    const char* field;
    const char* caption;
    const char* sql;
  };
  const Case cases[] = {
      {kGridStaffNode, 12, "NAME", "Фамилия и имя", "SELECT name FROM staff WHERE id = 12"},
      {kGridDepartmentsNode, 3, "NAME", "Наименование", "SELECT name FROM departments WHERE id = 3"},
      {kGridDepartmentsNode, 3, "CODE", "Шифр", "SELECT code FROM departments WHERE id = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption));
    ASSERT_NE(OpenList(c.node), nullptr);
    const std::string before = Server(c.sql);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(GoTo(c.id, c.field));
    Press(VK_F2);
    Press(VK_BACK, {}, '\b');  // the editor opens with its whole text selected
    Press(VK_DOWN);
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    EXPECT_NE(refused[0].find(std::string("«") + c.caption + "»"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("заполн"), std::string::npos) << refused[0];
    EXPECT_EQ(Server(c.sql), before);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Rows()->FieldByName(c.field)->AsString(), before);
  }
  // Blanks alone are no text either.
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(12, "NAME"));
  Type("   ");
  Press(VK_DOWN);
  EXPECT_EQ(TakeBoxes().size(), 1u);
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  EXPECT_EQ(Rows()->State(), dsBrowse);
}

// The editor takes no more characters than the column holds, so what the
// user sees is what is saved.
TEST_F(GridEditRoad, TheEditorStopsAtTheSizeOfTheColumn) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* field;
    int size;  // the column's varchar size in the demo
  };
  for (const Case& c : {Case{"POST", 100}, Case{"NAME", 200}}) {
    SCOPED_TRACE(c.field);
    ASSERT_TRUE(GoTo(13, c.field));
    Type(std::string(static_cast<std::size_t>(c.size) + 50, 'ю'));
    ASSERT_TRUE(grid_->EditorShowing());
    EXPECT_EQ(grid_->InplaceEditor()->Text(), std::string(static_cast<std::size_t>(c.size), 'ю'));
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server("SELECT " + std::string(c.field) + " FROM staff WHERE id = 13"),
              std::string(static_cast<std::size_t>(c.size), 'ю'));
  }
}

// Insert on the staff grid makes a new employee: the list's defaults fill
// the row (the Boolean "Работает" from its default "1"), the name is typed,
// and the row reaches the server.
TEST_F(GridEditRoad, InsertMakesANewEmployee) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string count = Server("SELECT count(*) FROM staff");
  ASSERT_TRUE(GoTo(14, "NAME"));
  Press(VK_INSERT);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  ASSERT_EQ(Rows()->State(), dsInsert);
  EXPECT_TRUE(Rows()->FieldByName("ACTIVE")->AsBoolean());
  Type("Новиков Олег");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server("SELECT count(*) FROM staff"), std::to_string(std::stoi(count) + 1));
  EXPECT_EQ(Server("SELECT active::text FROM staff WHERE name = 'Новиков Олег'"), "true");
  EXPECT_GT(std::stoi(Server("SELECT id FROM staff WHERE name = 'Новиков Олег'")), 40);
}

// "Копировать" (F5) makes a new employee with the current one's values,
// the list's defaults filled first; the copy reaches the server.
TEST_F(GridEditRoad, CopyMakesANewEmployeeLikeTheCurrentOne) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string name = Server("SELECT name FROM staff WHERE id = 15");
  const std::string post = Server("SELECT post FROM staff WHERE id = 15");
  ASSERT_TRUE(GoTo(15, "NAME"));
  Press(VK_F5);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  ASSERT_EQ(Rows()->State(), dsInsert);
  EXPECT_EQ(Rows()->FieldByName("NAME")->AsString(), name);
  // The copy was appended at the end: Down saves it and appends an empty
  // record, which Escape drops.
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Rows()->State(), dsInsert);
  Press(VK_ESCAPE);
  EXPECT_EQ(Rows()->State(), dsBrowse);
  const std::string copies = "FROM staff WHERE name = '" + name + "' AND id <> 15";
  EXPECT_EQ(Server("SELECT count(*) " + copies), "1");
  EXPECT_EQ(Server("SELECT post " + copies), post);
  EXPECT_EQ(Server("SELECT active::text " + copies), "true");
}

}  // namespace
}  // namespace qel::gridroad
