// A number with more decimals than its column keeps is refused with a word
// instead of being rounded unseen, and after a save the row holds what the
// server stored: the user's next save of the same row then compares with
// the server's own values and is not taken for another user's change.
#include "edit_road/edit_road_fixture.h"

namespace qel::gridroad {
namespace {

std::string StaffValue(const char* column, int id) {
  return std::string("SELECT ") + column + "::text FROM staff WHERE id = " + std::to_string(id);
}

// "Оклад" is numeric(12,2): two decimals at most; trailing zeros lose nothing.
TEST_F(GridEditRoad, AMoneyCellRefusesMoreDecimalsThanItsColumnKeeps) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string tooMany = "— слишком много знаков после запятой: поле «Оклад» принимает не больше 2";
  struct Case {
    const char* typed;
    const char* saved;  // nullptr: refused, the server keeping its value
  };
  const Case cases[] = {{"53003.456789", nullptr}, {"53003,456", nullptr}, {"0,001", nullptr},
                        {"53003,4500", "53003.45"}, {"53003.4", "53003.40"}, {"53003", "53003.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = Server(StaffValue("salary", 14));
    ASSERT_TRUE(GoTo(14, "SALARY"));
    Type(c.typed);
    Press(VK_DOWN);
    const auto boxes = TakeBoxes();
    if (c.saved) {
      EXPECT_EQ(Joined(boxes), "");
      EXPECT_EQ(Rows()->State(), dsBrowse);
      EXPECT_EQ(Server(StaffValue("salary", 14)), c.saved);
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << Joined(boxes);
    EXPECT_NE(boxes[0].find(std::string("«") + c.typed + "» " + tooMany), std::string::npos) << boxes[0];
    // The typed text stays in the editor to be corrected.
    ASSERT_TRUE(grid_->EditorShowing());
    EXPECT_EQ(grid_->InplaceEditor()->Text(), c.typed);
    EXPECT_EQ(Server(StaffValue("salary", 14)), before);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
  }
}

class GridEditRoadStoredValues : public GridEditRoad {
protected:
  // An administrator's rule the program does not know of: salaries are
  // kept in whole hundreds.
  static void SetUpTestSuite() {
    StartOnDemo({"CREATE FUNCTION staff_tidy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "NEW.salary := round(NEW.salary, -2); RETURN NEW; END $$",
                 "CREATE TRIGGER staff_tidy BEFORE INSERT OR UPDATE ON staff "
                 "FOR EACH ROW EXECUTE FUNCTION staff_tidy()"});
  }
};

TEST_F(GridEditRoadStoredValues, TheRowHoldsWhatTheServerStoredAndSavesAgain) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  // The salary saved, shown as the server rounded it.
  ASSERT_TRUE(GoTo(15, "SALARY"));
  Type("53049,99");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(StaffValue("salary", 15)), "53000.00");
  ASSERT_TRUE(Rows()->Locate("ID", Variant(15), {}));
  EXPECT_EQ(Rows()->FieldByName("SALARY")->AsFloat(), 53000.0);
  // The same row saved again by the same user, another cell and then the
  // salary once more: no save is refused as another user's change.
  ASSERT_TRUE(GoTo(15, "POST"));
  Type("Кассир");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(StaffValue("post", 15)), "Кассир");
  ASSERT_TRUE(GoTo(15, "SALARY"));
  Type("61250");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(StaffValue("salary", 15)), "61300.00");
  ASSERT_TRUE(GoTo(15, "SALARY"));
  Type("40000");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(StaffValue("salary", 15)), "40000.00");
}

}  // namespace
}  // namespace qel::gridroad
