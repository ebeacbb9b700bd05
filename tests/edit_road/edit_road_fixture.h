// What the grid tests of the editing road share: the program started once
// on the demo database (loaded into a database of its own) and logged in as
// the demo user, the lists opened from the object tree as the user opens
// them, keys pressed on the control that has the focus, and the rows read
// back through a connection of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrids.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/messages.h"

namespace qel::gridroad {

// The demo's tree nodes whose panels show a list in a grid.
inline constexpr int kGridStaffNode = 131110;
inline constexpr int kGridDepartmentsNode = 131111;
inline constexpr int kGridJournalNode = 131112;

class GridEditRoad : public testing::Test {
protected:
  static void SetUpTestSuite() { StartOnDemo({}); }

  // The program started on the demo database once the statements (an
  // administrator's changes of the demo) have run.
  static void StartOnDemo(const std::vector<std::string>& statements) {
    if (pgtest::ConnectionString().empty()) return;
    database_ = new demoroad::DemoRoadDatabase();
    for (const std::string& statement : statements) database_->Exec(statement);
    SetCommandLine({"qel", "demo/demo", database_->ConnectionString()});
    previousHook_ = new TModalHook(SetModalHook([](TModalRequest& request) -> Integer {
      boxes_.push_back(request.Text);
      // The only question the road answers is whether to delete.
      if (request.Text.find("Удалить") != std::string::npos) return Integer{mrYes};
      return Integer{mrOk};
    }));
    units_ = new TUnitsScope();
    Application->SetTitle("QEL");
    Application->Initialize();
    Application->CreateForm(QELMainDM);
    Application->CreateForm(MainDM);
    Application->CreateForm(BrowForm);
    window_ = BrowForm;
    window_->Show();
    Application->ProcessMessages();
    SimulateClick(window_->OKBtn);
    Application->ProcessMessages();
  }

  static void TearDownTestSuite() {
    if (!database_) return;
    Application->DestroyComponents();
    delete units_;
    units_ = nullptr;
    SetModalHook(*previousHook_);
    delete previousHook_;
    previousHook_ = nullptr;
    // The program's connections live as long as the process; the next
    // suite starts on a database of its own.
    demoroad::DemoRoadCloseConnections();
    delete database_;
    database_ = nullptr;
    window_ = nullptr;
  }

  void SetUp() override {
    QEL_NEED_PG();
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(window_->PageControl->PageCount(), 1) << "the login did not open the tree window";
    boxes_.clear();
  }

  void TearDown() override {
    // A row left in editing by a failed step must not leak into the next.
    if (grid_ && grid_->DataSource() && grid_->DataSource()->DataSet()) {
      TDataSet* rows = grid_->DataSource()->DataSet();
      if (rows->State() == dsEdit || rows->State() == dsInsert) rows->Cancel();
    }
    grid_ = nullptr;
  }

  // The list of a tree node in the grid beside the tree, the grid focused.
  TQELDBGrid* OpenList(int node) {
    auto* tab = window_->PageControl->Pages(0);
    auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    if (!frame) return nullptr;
    EXPECT_TRUE(demoroad::DemoGoToNode(frame, node));
    Application->ProcessMessages();
    auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
    if (!gridFrame || !gridFrame->DBGrid || !gridFrame->DBGrid->DataSource()) return nullptr;
    grid_ = gridFrame->DBGrid;
    window_->Show();  // brings the window to the front, active
    Application->ProcessMessages();
    window_->SetActiveControl(grid_);
    grid_->SetFocus();
    Application->ProcessMessages();
    return grid_;
  }

  TDataSet* Rows() const { return grid_->DataSource()->DataSet(); }

  int ColumnOf(const std::string& field) {
    for (int i = 0; i < grid_->Columns()->Count(); ++i)
      if (SameText(grid_->Column(i)->FieldName(), field)) return i;
    return -1;
  }

  // The record of the key ID, its cell of the field current, the editor closed.
  bool GoTo(int id, const std::string& field) {
    grid_->HideEditor();
    if (!Rows()->Locate("ID", Variant(id), {})) return false;
    const int column = ColumnOf(field);
    if (column < 0) return false;
    grid_->SetDataVector(column);
    Application->ProcessMessages();
    return grid_->DataVector() == column;
  }

  // A key as the window system delivers it, with the character it types
  // (X delivers Delete with the character 0x7F), to the focused control.
  static void Press(Word key, TShiftState shift = {}, char typed = 0) {
    SimulateKey(key, shift, typed);
    Application->ProcessMessages();
  }

  static void Type(const std::string& text) {
    SimulateText(text);
    Application->ProcessMessages();
  }

  // A cell of a list that the user empties: the record's key, the field,
  // its caption and the query that reads its value back.
  struct EmptiedCell {
    int node;
    int id;
    const char* field;
    const char* caption;
    const char* sql;
  };

  // Empties the cell as the user does (F2, Backspace over the selected text,
  // Down) and expects the save refused naming the field's caption, the
  // server keeping `before`; two Escapes leave the record unchanged.
  void ExpectEmptyingRefused(const EmptiedCell& cell, const std::string& before) {
    ASSERT_TRUE(GoTo(cell.id, cell.field));
    Press(VK_F2);
    Press(VK_BACK, {}, '\b');  // the editor opens with its whole text selected
    Press(VK_DOWN);
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    const std::string refusal = std::string("Поле «") + cell.caption + "» должно быть заполнено";
    EXPECT_NE(refused[0].find(refusal), std::string::npos) << refused[0];
    EXPECT_EQ(Server(cell.sql), before);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
  }

  // A value read back from the server through a connection of the test's own.
  static std::string Server(const std::string& sql) { return database_->Scalar(sql); }

  // The texts of the boxes the program showed since the last call.
  static std::vector<std::string> TakeBoxes() {
    std::vector<std::string> shown;
    shown.swap(boxes_);
    return shown;
  }

  static std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += "[" + text + "] ";
    return all;
  }

  TQELDBGrid* grid_ = nullptr;

  static inline demoroad::DemoRoadDatabase* database_ = nullptr;
  static inline TUnitsScope* units_ = nullptr;
  static inline TModalHook* previousHook_ = nullptr;
  static inline TBrowForm* window_ = nullptr;
  static inline std::vector<std::string> boxes_;
};

}  // namespace qel::gridroad
