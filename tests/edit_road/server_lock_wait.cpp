// Two users on one row, the first one's change not saved yet: a connection
// of the test's own plays the first user, who holds the staff row (or the
// whole table) in a transaction still open; the program, started with a
// settings file that bounds the wait for such a lock to one second, is the
// second user, who saves the same row or reads the list.
#include <filesystem>

#include "data/qelzeosdb.h"
#include "edit_road/server_fixture.h"
#include "platform/rtl/files.h"

namespace qel::editroad {
namespace {

class ServerLockWait : public ServerRoad {
protected:
  void SetUp() override {
    ServerRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The program reads "QEL.INI" in its working folder: one of the test's own.
    savedDir_ = GetCurrentDir();
    workDir_ = (std::filesystem::temp_directory_path() / pgtest::UniqueName("qel_lock_wait")).string();
    ASSERT_TRUE(ForceDirectories(workDir_));
    StringToFile(workDir_ + "/QEL.INI", "[DB]\nLockTimeout=1\n");
    ASSERT_TRUE(SetCurrentDir(workDir_));
  }
  void TearDown() override {
    ServerRoad::TearDown();
    if (workDir_.empty()) return;
    SetCurrentDir(savedDir_);
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
  }

  // The first user: a session of his own on the demo database, whose
  // transaction holds what `sql` locks until Commit. Were the second user's
  // wait not bounded, the server would end this session after a minute, so
  // that the test fails instead of waiting for ever.
  std::unique_ptr<TZConnection> FirstUserHolding(const std::string& sql) {
    auto first = pgtest::ConnectToTestServer(
        ConnectionKeyValue(database_->ConnectionString(), "Initial Catalog", ""));
    first->ExecuteDirect("SET idle_in_transaction_session_timeout = '60s'");
    first->StartTransaction();
    first->ExecuteDirect(sql);
    return first;
  }

  // The box says the data is being changed by another user, under the lead
  // line of what failed.
  static void ExpectBusyBox(const std::vector<std::string>& boxes, const std::string& lead) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(lead), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Эти данные сейчас изменяет другой пользователь"), std::string::npos) << boxes[0];
  }

private:
  std::string savedDir_;
  std::string workDir_;
};

// The second user's save of the row the first one is changing ends after
// the bounded wait with the box; his edit stays in the grid, unsaved, and
// once the first user has saved, leaving the row again saves it.
TEST_F(ServerLockWait, ASaveOfARowAnotherUserIsChangingIsRefusedAndTheEditStays) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  TDataSet* staff = RowsOf(grid);
  ASSERT_TRUE(staff->Locate("POST", Variant(std::string("Бухгалтер")), {}));
  const std::string id = staff->FieldByName("ID")->AsString();
  const std::string postOnServer = "SELECT post FROM staff WHERE id = " + id;
  // The first user's save that wrote what was there, in a transaction he
  // has not ended.
  std::unique_ptr<TZConnection> first = FirstUserHolding("UPDATE staff SET post = post WHERE id = " + id);

  grid->SetDataVector(ColumnOf(grid, "POST"));
  SimulateKey(0, {}, 'Г', grid);
  ASSERT_TRUE(grid->EditorShowing());
  SimulateText("лавбух", grid->InplaceEditor());
  SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
  Application->ProcessMessages();
  ExpectBusyBox(TakeBoxes(), "Не удалось сохранить строку списка «");
  // Still the user's unsaved edit of the same row.
  EXPECT_NE(staff->State(), dsBrowse);
  EXPECT_EQ(staff->FieldByName("ID")->AsString(), id);
  EXPECT_EQ(staff->FieldByName("POST")->AsString(), "Главбух");
  EXPECT_EQ(Scalar(postOnServer), "Бухгалтер");

  first->Commit();
  // Leaving the row again, from the cell's editor where it still shows.
  ASSERT_TRUE(grid->EditorShowing());
  EXPECT_EQ(grid->InplaceEditor()->Text(), "Главбух");
  SimulateKey(VK_DOWN, {}, 0, grid->InplaceEditor());
  Application->ProcessMessages();
  const std::vector<std::string> boxes = TakeBoxes();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(staff->State(), dsBrowse);
  EXPECT_EQ(Scalar(postOnServer), "Главбух");
}

// Reading the list while the first user holds its whole table (a change of
// the table by an administrator) ends after the bounded wait with the box;
// once he has finished, the list reads.
TEST_F(ServerLockWait, ReadingAListWhoseTableAnotherUserHoldsIsRefusedThenReads) {
  if (IsSkipped() || HasFatalFailure()) return;
  StartAs("demo", "demo");
  std::unique_ptr<TZConnection> first = FirstUserHolding("LOCK TABLE staff IN ACCESS EXCLUSIVE MODE");
  OpenNodeGrid(131110);
  ExpectBusyBox(TakeBoxes(), "Не удалось открыть список «");

  // The user goes to another list and back.
  first->Commit();
  ASSERT_NE(OpenNodeGrid(131111), nullptr);
  TQELDBGrid* grid = OpenNodeGrid(131110);
  ASSERT_NE(grid, nullptr);
  const std::vector<std::string> boxes = TakeBoxes();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  TDataSet* staff = RowsOf(grid);
  ASSERT_TRUE(staff->Active());
  EXPECT_EQ(std::to_string(staff->RecordCount()), Scalar("SELECT count(*) FROM staff"));
}

}  // namespace
}  // namespace qel::editroad
