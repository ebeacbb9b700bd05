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
  const EmptiedCell cases[] = {
      {kGridStaffNode, 12, "NAME", "Фамилия и имя", "SELECT name FROM staff WHERE id = 12"},
      {kGridDepartmentsNode, 3, "NAME", "Наименование", "SELECT name FROM departments WHERE id = 3"},
      {kGridDepartmentsNode, 3, "CODE", "Шифр", "SELECT code FROM departments WHERE id = 3"},
  };
  for (const EmptiedCell& c : cases) {
    SCOPED_TRACE(std::string(c.caption));
    ASSERT_NE(OpenList(c.node), nullptr);
    const std::string before = Server(c.sql);
    ASSERT_FALSE(before.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectEmptyingRefused(c, before));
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

// A text pasted with Ctrl+V or Shift+Insert that the column cannot hold is
// refused with a message saying how long the field is: nothing of it is cut
// off unseen, and the row keeps its value. A text that fits is pasted and
// saved.
TEST_F(GridEditRoad, APasteLongerThanTheColumnIsRefusedWithAMessage) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string postSql = "SELECT post FROM staff WHERE id = 18";
  const std::string before = Server(postSql);
  ASSERT_FALSE(before.empty());
  const std::string refusal =
      "Текст из буфера обмена не вставлен: он длиннее, чем вмещает поле «Должность» (не больше 100 символов)";
  struct Case {
    const char* what;
    bool openFirst;    // F2 before the paste
    bool atEnd;        // the cursor after the cell's text, nothing selected
    std::size_t size;  // of the clipboard's text
    Word key;
    TShiftState shift;
  };
  const Case cases[] = {
      {"Ctrl+V on the closed cell", false, false, 150, 'V', TShiftState{ssCtrl}},
      {"Ctrl+V in the open editor", true, false, 101, 'V', TShiftState{ssCtrl}},
      {"Shift+Insert in the open editor", true, false, 3691, VK_INSERT, TShiftState{ssShift}},
      {"Ctrl+V after the cell's text", true, true, 100 - before.size() + 1, 'V', TShiftState{ssCtrl}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(GoTo(18, "POST"));
    Clipboard()->SetAsText(std::string(c.size, 'ж'));
    if (c.openFirst) Press(VK_F2);
    if (c.atEnd) Press(VK_END);
    Press(c.key, c.shift);
    const auto shown = TakeBoxes();
    ASSERT_EQ(shown.size(), 1u) << Joined(shown);
    EXPECT_EQ(shown[0], refusal);
    if (grid_->EditorShowing()) {
      EXPECT_EQ(grid_->InplaceEditor()->Text(), before);
    }
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server(postSql), before);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
  }
  // The whole column's length fits: pasted over the cell and saved.
  const std::string fits(100, 'ж');
  ASSERT_TRUE(GoTo(18, "POST"));
  Clipboard()->SetAsText(fits);
  Press('V', TShiftState{ssCtrl});
  EXPECT_EQ(Joined(TakeBoxes()), "");
  ASSERT_TRUE(grid_->EditorShowing());
  EXPECT_EQ(grid_->InplaceEditor()->Text(), fits);
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(postSql), fits);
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
