// What the server-side editing tests share: the demo loaded into a database
// of its own, the program started as its main block starts it and logged in
// through the login form, the boxes it shows collected, and the node lists
// of the tree window reached as the user reaches them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "edit_road/stalling_proxy.h"
#include "forms/qelgridfr.h"
#include "forms/qelopf.h"
#include "grids/qeldbgrids.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel::editroad {

using namespace demoroad;

// One run of the program on the demo database; the test drives it and reads
// the rows back through the database's own connections.
class ServerRoad : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static int loads = 0;
    database_ = std::make_unique<DemoRoadDatabase>(pgtest::UniqueName("qeldemo_server") + "_" + std::to_string(++loads));
    previousHook_ = SetModalHook([this](TModalRequest& request) { return Answer(request); });
    hooked_ = true;
  }
  void TearDown() override {
    Stop();
    DemoRoadCloseConnections();
    if (hooked_) SetModalHook(previousHook_);
    AdminMode = false;
    database_.reset();
  }

  // Starts the program with the demo's connection string on its command
  // line and logs in through the login form: the name and password typed
  // into its boxes, then OK.
  void Start() {
    SetCommandLine({"qel", ProgramConnectionString()});
    units_ = std::make_unique<TUnitsScope>();
    window_ = StartDemoRoadProgram();
  }
  void TypeLogin(const std::string& user, const std::string& password) {
    TypeOver(window_->UserNameComboBox, user);
    TypeOver(window_->PasswordEdit, password);
    SimulateClick(window_->OKBtn);
    Application->ProcessMessages();
  }
  // A box of the login form typed over as the user does: focused, its whole
  // text selected with Home and Shift+End, the new text typed; Delete drops
  // what a box completing the name may have added after it.
  static void TypeOver(TWinControl* box, const std::string& text) {
    box->SetFocus();
    Application->ProcessMessages();
    SimulateKey(VK_HOME, {}, 0, box);
    SimulateKey(VK_END, {ssShift}, 0, box);
    SimulateText(text, box);
    SimulateKey(VK_DELETE, {}, '\x7f', box);
    Application->ProcessMessages();
    EXPECT_EQ(box->Text(), text) << box->Name();
  }
  // What the program is started with; a test may lead it another way to
  // the same database.
  virtual std::string ProgramConnectionString() const { return database_->ConnectionString(); }
  // The login that opens the tree window; a box it showed fails the test.
  void StartAs(const std::string& user, const std::string& password) {
    Start();
    TypeLogin(user, password);
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  void Stop() {
    if (!units_) return;
    Application->DestroyComponents();
    window_ = nullptr;
    units_.reset();
  }
  // The tree window the login opened; nil before.
  TClientForm* TreeFrame() const {
    if (!window_ || window_->PageControl->PageCount() == 0) return nullptr;
    TTabSheet* tab = window_->PageControl->Pages(0);
    return ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  }
  // Opens the node as the tree's locate command does; its list's grid, or nil.
  // The tree is the first tab's unless the newest tab's `frame` is given.
  TQELDBGrid* OpenNodeGrid(Integer node, TClientForm* frame = nullptr) {
    if (!frame) frame = TreeFrame();
    if (!frame) return nullptr;
    EXPECT_TRUE(DemoGoToNode(frame, node));
    Application->ProcessMessages();
    TSplitterPanel* panel = TreeDM ? TreeDM->SplitterPanel() : nullptr;
    auto* grids = ClassOrNil<TGridFrame>(panel ? panel->FindComponent("GridFrame") : nullptr);
    if (!grids || !grids->DBGrid || !grids->DBGrid->DataSource()) return nullptr;
    window_->SetActiveControl(grids->DBGrid);
    grids->DBGrid->SetFocus();
    return grids->DBGrid;
  }
  // The node's list in its grid, the grid focused in the main window come
  // to the front; nil without one.
  TQELDBGrid* FocusNodeGrid(Integer node, TClientForm* frame = nullptr) {
    TQELDBGrid* grid = OpenNodeGrid(node, frame);
    if (!grid) return nullptr;
    window_->Show();
    Application->ProcessMessages();
    window_->SetActiveControl(grid);
    grid->SetFocus();
    Application->ProcessMessages();
    return grid;
  }
  // The parent of a node as the tree shows it; 0 for none.
  Integer TreeParentOf(Integer id) const {
    TClientForm* frame = TreeFrame();
    TTreeNode* node = frame ? frame->DBTreeView->FindNode(id) : nullptr;
    return node && node->Parent() ? DBTreeNodeID(node->Parent()).AsInteger() : 0;
  }
  static TDataSet* RowsOf(TQELDBGrid* grid) { return grid->DataSource()->DataSet(); }
  static int ColumnOf(TQELDBGrid* grid, const std::string& field) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (SameText(grid->Column(i)->FieldName(), field)) return i;
    return -1;
  }

  // A value read by a connection of the test's own.
  std::string Scalar(const std::string& sql) const { return database_->Scalar(sql); }

  // What the program showed in boxes, as "caption: text"; cleared by Take.
  std::vector<std::string> TakeBoxes() { return std::exchange(boxes_, {}); }

  // Answers the search form: `inSearch` fills it, then OK.
  std::function<void(TSearchForm*)> inSearch;

  std::unique_ptr<DemoRoadDatabase> database_;
  TBrowForm* window_ = nullptr;

private:
  Integer Answer(TModalRequest& request) {
    // A menu no step looks for on the screen is closed with no choice.
    if (request.Kind == TModalKind::PopupMenu) return 0;
    if (auto* search = ClassOrNil<TSearchForm>(request.Subject)) {
      if (inSearch) inSearch(search);
      SimulateClick(search->OkBtn);
      return 0;
    }
    boxes_.push_back(request.Caption + ": " + request.Text);
    return mrOk;
  }

  std::unique_ptr<TUnitsScope> units_;
  std::vector<std::string> boxes_;
  TModalHook previousHook_;
  bool hooked_ = false;
};

// The road with the program reaching its database through a relay of the
// test's own (stalling_proxy.h), which the test may stall or cut and which
// logs what the program sends, and with settings of the test's own.
class RelayedServerRoad : public ServerRoad {
protected:
  void SetUp() override {
    ServerRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    proxy_ = std::make_unique<StallingProxy>(std::stoi(pgtest::Setting("port")));
  }
  void TearDown() override {
    ServerRoad::TearDown();
    proxy_.reset();
    if (workDir_.empty()) return;
    SetCurrentDir(savedDir_);
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
  }

  // The program reads "QEL.INI" in its working folder: one of the test's own.
  void UseSettings(const std::string& text) {
    savedDir_ = GetCurrentDir();
    workDir_ = (std::filesystem::temp_directory_path() / pgtest::UniqueName("qel_relayed")).string();
    ASSERT_TRUE(ForceDirectories(workDir_));
    StringToFile(workDir_ + "/QEL.INI", text);
    ASSERT_TRUE(SetCurrentDir(workDir_));
  }

  std::string ProgramConnectionString() const override {
    std::string text = database_->ConnectionString();
    const std::string port = "Port=" + pgtest::Setting("port") + ";";
    return text.replace(text.find(port), port.size(), "Port=" + std::to_string(proxy_->Port()) + ";");
  }

  // Automatic saving switched off as the user does it: "Параметры" picked
  // from the tree window's menu button, the box clicked off in the options
  // form, OK. With `everyMinute`, "1 мин" is picked for the save, the tree's
  // refresh and the lookups' refresh.
  void SwitchAutomaticSavingOff(bool everyMinute = false) {
    const TModalHook before = SetModalHook([everyMinute](TModalRequest& request) -> Integer {
      auto* options = ClassOrNil<TOpForm>(request.Subject);
      if (!options) return mrCancel;
      if (options->AutosaveCB->Checked()) SimulateClick(options->AutosaveCB, 8, options->AutosaveCB->Height() / 2);
      if (everyMinute)
        for (TRadioGroup* group : {options->AutosaveRG, options->RefreshTreeRG, options->RefreshLookupsRG})
          SimulateClick(group->Buttons(1));
      SimulateClick(options->OkBtn);
      return mrOk;
    });
    EXPECT_TRUE(DemoPickFromToolButton(TreeFrame()->WinMenuTB, {"Параметры"}));
    Application->ProcessMessages();
    SetModalHook(before);
    EXPECT_TRUE(MainDM->CommitAction->Visible());
  }

  std::unique_ptr<StallingProxy> proxy_;

private:
  std::string savedDir_;
  std::string workDir_;
};

}  // namespace qel::editroad
