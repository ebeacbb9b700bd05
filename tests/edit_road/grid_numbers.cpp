// The money cells of the staff grid as the user types into them: the edit
// text reads back, a comma is a decimal separator, a save the server
// refuses can be corrected or abandoned. Every value is read back from the
// server.
#include "edit_road/edit_road_fixture.h"

#include <functional>

namespace qel::gridroad {
namespace {

std::string SalaryOf(int id) { return "SELECT salary::text FROM staff WHERE id = " + std::to_string(id); }

// The demo's salaries: 30000 + (n * 7919) % 90000, so 1 has 37919.00 and 2
// has 45838.00: both shown with a group blank.
TEST_F(GridEditRoad, AnUnchangedMoneyCellReadsItsOwnEditText) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    const std::string before = Server(SalaryOf(id));
    ASSERT_TRUE(GoTo(id, "SALARY"));
    Press(VK_F2);
    ASSERT_TRUE(grid_->EditorShowing());
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(SalaryOf(id)), before);
  }
  // Left and entered again with a key of its own: the text goes on.
  ASSERT_TRUE(GoTo(2, "SALARY"));
  Press(VK_F2);
  Press(VK_END);
  Press(VK_BACK, {}, '\b');
  Type("1");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(SalaryOf(2)), "45838.01");
}

TEST_F(GridEditRoad, CommaAndPointAreDecimalSeparatorsOfMoneyCells) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* typed;
    const char* saved;
  };
  const Case cases[] = {{"12,5", "12.50"}, {"12.5", "12.50"}, {"1234,75", "1234.75"}, {",25", "0.25"},
                        {"-7,1", "-7.10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(GoTo(8, "SALARY"));
    Type(c.typed);
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server(SalaryOf(8)), c.saved);
  }
  // Pasted over the whole text of the open editor.
  Clipboard()->SetAsText("12,5");
  ASSERT_TRUE(GoTo(8, "SALARY"));
  Press(VK_F2);
  Press('V', {ssCtrl});
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(SalaryOf(8)), "12.50");
}

TEST_F(GridEditRoad, AKeyAMoneyCellCannotTakeIsRefusedWithAMessage) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(9, "SALARY"));
  Type("12");
  Type("ж");
  const auto refused = TakeBoxes();
  ASSERT_EQ(refused.size(), 1u) << Joined(refused);
  EXPECT_NE(refused[0].find("«ж»"), std::string::npos) << refused[0];
  EXPECT_NE(refused[0].find("Оклад"), std::string::npos) << refused[0];
  Type("5");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(SalaryOf(9)), "125.00");
}

// A salary the column cannot hold (numeric(12,2)) is refused by the server;
// the user then corrects the cell in the ways a user does, and what the
// screen shows is what is saved.
TEST_F(GridEditRoad, ACorrectedCellIsWhatIsSavedAfterAFailedSave) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* what;
    std::function<void()> correct;
    const char* saved;
  };
  const auto deleteSix = [] {
    Press(VK_HOME);
    for (int i = 0; i < 6; ++i) Press(VK_DELETE, {}, '\x7f');
  };
  // The editor stays open on the refused text "12345678901".
  const Case cases[] = {
      {"Backspace in the open editor",
       [] {
         for (int i = 0; i < 6; ++i) Press(VK_BACK, {}, '\b');
       },
       "12345.00"},
      {"the whole text selected and typed anew",
       [] {
         Press(VK_HOME);
         Press(VK_END, {ssShift});
         Type("777");
       },
       "777.00"},
      {"Delete in the open editor", deleteSix, "78901.00"},
      // Enter writes the cell and moves on with the row in editing; back on
      // the cell, F2 opens the editor on the field's text, "12345678901.00".
      {"Enter, Shift+Tab back, then F2 and Delete",
       [this, &deleteSix] {
         Press(VK_RETURN, {}, '\r');
         EXPECT_FALSE(grid_->EditorShowing());
         Press(VK_TAB, {ssShift});
         Press(VK_F2);
         EXPECT_EQ(grid_->InplaceEditor()->Text(), "12345678901.00");
         deleteSix();
       },
       "78901.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Server(SalaryOf(10));
    ASSERT_TRUE(GoTo(10, "SALARY"));
    Type("12345678901");
    Press(VK_DOWN);
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    EXPECT_EQ(Server(SalaryOf(10)), before);
    ASSERT_NE(Rows()->State(), dsBrowse);
    EXPECT_EQ(Rows()->FieldByName("ID")->AsInteger(), 10);
    // The editor and the field hold the same refused value.
    ASSERT_TRUE(grid_->EditorShowing());
    EXPECT_EQ(grid_->InplaceEditor()->Text(), "12345678901");
    EXPECT_EQ(Rows()->FieldByName("SALARY")->AsString(), "12345678901");
    c.correct();
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(SalaryOf(10)), c.saved);
  }
}

// After a conversion error or a failed save, Escape cancels the cell and
// then the row, as before any error.
TEST_F(GridEditRoad, EscapeCancelsTheCellAndTheRowAfterAnError) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* what;
    const char* typed;
  };
  const Case cases[] = {{"a text that is no number", "1.2.3"}, {"a value the server refuses", "12345678901"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Server(SalaryOf(11));
    ASSERT_TRUE(GoTo(11, "SALARY"));
    const std::string shown = Rows()->FieldByName("SALARY")->AsString();
    Type(c.typed);
    Press(VK_DOWN);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_FALSE(grid_->EditorShowing());
    EXPECT_EQ(Rows()->FieldByName("SALARY")->AsString(), shown);
    EXPECT_EQ(Rows()->FieldByName("ID")->AsInteger(), 11);
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server(SalaryOf(11)), before);
  }
}

// The message of a refused number quotes the text the user typed, not the
// text the field was given after the separators were read.
TEST_F(GridEditRoad, ARefusedNumberIsQuotedAsTyped) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  for (const char* typed : {"12.345,67", "1,5.5"}) {
    SCOPED_TRACE(typed);
    const std::string before = Server(SalaryOf(12));
    ASSERT_TRUE(GoTo(12, "SALARY"));
    Type(typed);
    Press(VK_DOWN);
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    EXPECT_NE(refused[0].find(std::string("«") + typed + "» — не число"), std::string::npos) << refused[0];
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(SalaryOf(12)), before);
  }
}

}  // namespace
}  // namespace qel::gridroad
