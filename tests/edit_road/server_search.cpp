// Search (F4) over the staff list on PostgreSQL: backslashes in the value
// are searched for as they are typed, and a condition the server refuses
// leaves the list and its grid on screen with the error shown.
#include "edit_road/server_fixture.h"

#include <algorithm>

#include "grids/qelsearchgrid.h"

namespace qel::editroad {
namespace {

class ServerSearch : public ServerRoad {
protected:
  // F4 over the grid, the value typed into the name row, OK.
  void SearchName(TQELDBGrid* grid, const std::string& value) {
    inSearch = [&value](TSearchForm* search) {
      EXPECT_TRUE(DemoTypeSearchCondition(search->SearchGrid, "NAME", value));
    };
    grid->SetFocus();
    window_->SetActiveControl(grid);
    Application->Idle();
    SimulateKey(VK_F4, {}, 0, grid);
    Application->ProcessMessages();
    inSearch = nullptr;
  }
  static std::vector<std::string> NamesOf(TDataSet* rows) {
    std::vector<std::string> names;
    for (rows->First(); !rows->Eof(); rows->Next()) names.push_back(rows->FieldByName("NAME")->AsString());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Three staff names with backslashes, given by another user.
  void NameWithBackslashes() {
    ASSERT_EQ(Scalar("WITH named AS (UPDATE staff SET name = CASE id WHEN 1 THEN 'Склад\\Иванов' WHEN 2 THEN '\\'"
                     " ELSE 'Петров\\\\' END WHERE id IN (1, 2, 3) RETURNING id) SELECT count(*) FROM named"),
              "3");
  }
};

// Each value finds exactly the rows that hold it, backslashes as text.
TEST_F(ServerSearch, AValueWithABackslashFindsTheRowsHoldingIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  NameWithBackslashes();
  struct Case {
    const char* typed;
    std::vector<std::string> names;
  } cases[] = {
      {"*\\*", {"Петров\\\\", "Склад\\Иванов", "\\"}},
      {"\\", {"\\"}},
      {"Склад\\Иванов", {"Склад\\Иванов"}},
      {"*\\\\", {"Петров\\\\"}},
      {"Склад\\*", {"Склад\\Иванов"}},
  };
  StartAs("demo", "demo");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SearchName(grid, c.typed);
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    TDataSet* staff = RowsOf(grid);
    ASSERT_TRUE(staff->Active());
    std::vector<std::string> expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesOf(staff), expected);
  }
}

// The administrator's raw condition that the server refuses: the error is
// shown, the list keeps its rows and its grid its columns, and the next
// search works.
TEST_F(ServerSearch, AConditionTheServerRefusesShowsTheErrorAndKeepsTheList) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demoadmin", "demoadmin");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  const int columns = grid->Columns()->Count();
  ASSERT_GT(columns, 0);
  SearchName(grid, "\\no_such_column = 1");
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The refusal in the user's words; the column's name is for the log.
  EXPECT_NE(boxes[0].find("Сервер БД не принял запрос"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("no_such_column"), std::string::npos) << boxes[0];
  TDataSet* staff = RowsOf(grid);
  EXPECT_TRUE(staff->Active());
  EXPECT_EQ(staff->RecordCount(), 40);
  EXPECT_EQ(grid->Columns()->Count(), columns);
  EXPECT_TRUE(grid->Showing());

  SearchName(grid, "Иванов*");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(staff->Active());
  EXPECT_EQ(staff->RecordCount(), 4);
  // A lone backslash is no statement, even the administrator's: it is
  // searched for as text.
  NameWithBackslashes();
  SearchName(grid, "\\");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(NamesOf(staff), std::vector<std::string>{"\\"});
}

}  // namespace
}  // namespace qel::editroad
