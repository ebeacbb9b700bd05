// The administrator's part of the road on the demo database: the rights
// editor of the window menu takes the journal of operations from the demo
// user and gives it back, the run-time designer moves a control of a panel,
// and the options form switches automatic saving off, so that "Сохранить"
// and "Отменить" of the tool bar decide. Each program start logs in as
// demoadmin or as demo, as scripts/demo starts it, and every step is read
// back from the server.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelaccessf.h"
#include "forms/qeldsgnf.h"
#include "forms/qelgridfr.h"
#include "forms/qelopf.h"
#include "grids/qeldbgrids.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

constexpr Integer kEditKind = -9997526;   // the operation "Изменение записей"

// One start of the program logged in as the user of the command line, the
// tree window at hand; the end of the scope ends the program.
class AdminRoadStart {
public:
  AdminRoadStart() {
    window = StartDemoRoadProgram();
    if (!window) return;
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    window->SetWindowState(wsNormal);
    window->SetBounds(0, 0, 1280, 1000);
    Application->ProcessMessages();
    TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
    frame = ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  }
  ~AdminRoadStart() {
    Application->DestroyComponents();
    DemoRoadCloseConnections();
  }
  AdminRoadStart(const AdminRoadStart&) = delete;
  AdminRoadStart& operator=(const AdminRoadStart&) = delete;

  // The grid of the node's panel, the node selected as in the tree.
  TQELDBGrid* OpenNodeGrid(Integer node) {
    EXPECT_TRUE(DemoGoToNode(frame, node));
    Application->ProcessMessages();
    auto* grid = TreeDM ? ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame")) : nullptr;
    return grid ? grid->DBGrid : nullptr;
  }

  TUnitsScope units;
  TBrowForm* window = nullptr;
  TClientForm* frame = nullptr;
};

// The grid column of a field: the fixed columns come first.
Integer DemoAdminColumnOf(TQELDBGrid* grid, const std::string& field) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), field)) return i;
  return -1;
}

// A click of the left button on the cell of the field in the record shown
// in the grid's row (0: the first record on view).
void DemoAdminClickCell(TQELDBGrid* grid, const std::string& field, Integer record) {
  const Integer column = DemoAdminColumnOf(grid, field);
  ASSERT_GE(column, 0) << field;
  const TRect cell = grid->CellRect(grid->FixedCols() + column, grid->FixedRows() + record);
  SimulateClick(grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  Application->ProcessMessages();
}

// The rights editor from the window menu, at the journal's node, with the
// demo user chosen among the users.
TAccessForm* OpenRightsEditorAtTheJournal(AdminRoadStart& program) {
  EXPECT_TRUE(DemoPickFromToolButton(program.frame->WinMenuTB, {"Доступ"}));
  Application->ProcessMessages();
  TAccessForm* editor = nullptr;
  for (int i = 0; i < MainDM->ComponentCount() && !editor; ++i)
    editor = ClassOrNil<TAccessForm>(MainDM->Components(i));
  if (!editor || !editor->Showing()) return nullptr;
  editor->SetBounds(0, 0, 1000, 600);
  editor->DBTreeView->LocateNode(Variant(kJournalNode));
  Application->ProcessMessages();
  TQELDBGrid* users = editor->GridFrameUsers->DBGrid;
  TDataSet* userRows = users->DataSource()->DataSet();
  Integer row = 0;
  for (userRows->First(); !userRows->Eof() && userRows->FieldByName("UNAME")->AsString() != "demo"; userRows->Next())
    ++row;
  userRows->First();
  DemoAdminClickCell(users, "FULLNAME", row);
  return editor;
}

// The demo user's mark on editing the journal as the server holds it.
std::string JournalRightOfDemo(const DemoRoadDatabase& database) {
  const std::string marks = database.Scalar(
      "SELECT CASE WHEN denied THEN 'denied' WHEN granted THEN 'granted' END FROM demo_rights "
      "WHERE nodeid = " + std::to_string(kJournalNode) + " AND userid = 1 AND typeid = " + std::to_string(kEditKind));
  return marks.empty() ? "none" : marks;
}

TEST(DemoRoad, TheAdministratorTakesTheJournalFromTheDemoUserAndGivesItBack) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  std::vector<std::string> boxes;
  // The options form: automatic saving switched off by a click, then OK.
  bool switchAutosaveOff = false;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    if (auto* options = ClassOrNil<TOpForm>(request.Subject)) {
      EXPECT_TRUE(LayoutFits(options));
      if (switchAutosaveOff) {
        SimulateClick(options->AutosaveCB, 8, options->AutosaveCB->Height() / 2);
        SimulateClick(options->OkBtn);
      } else {
        SimulateClick(options->CancelBtn);
      }
      Application->ProcessMessages();
      return Integer{0};
    }
    if (request.Kind == TModalKind::PopupMenu) return Integer{0};
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{IDYES};
  });
  auto shown = [&boxes] {
    std::string all;
    for (const std::string& text : boxes) all += "[" + text + "] ";
    boxes.clear();
    return all;
  };
  const std::string pictures = DemoRoadPictureFolder();
  const std::string noteSql = "SELECT note FROM operations WHERE id = ";

  // The administrator denies the demo user the editing of the journal: one
  // click on "Запрещено" of "Изменение записей".
  SetCommandLine({"qel", "demoadmin/demoadmin", database.ConnectionString()});
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    EXPECT_TRUE(AdminMode);
    TAccessForm* editor = OpenRightsEditorAtTheJournal(program);
    ASSERT_NE(editor, nullptr) << "\"Доступ\" of the window menu opened no rights editor";
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(editor->Caption(), "Настройка доступа");
    EXPECT_EQ(DBTreeNodeID(editor->DBTreeView->Selected()).AsInteger(), kJournalNode);
    EXPECT_EQ(editor->UserTable()->FieldByName("UNAME")->AsString(), "demo");
    TQELDBGrid* operations = editor->GridFrameTypeAccess->DBGrid;
    TDataSet* rows = editor->OperTable();
    ASSERT_TRUE(rows->Active());
    ASSERT_EQ(rows->RecordCount(), 2);
    rows->First();
    EXPECT_EQ(rows->FieldByName("NAME")->AsString(), "Изменение записей");
    EXPECT_EQ(JournalRightOfDemo(database), "none");
    DemoAdminClickCell(operations, "DENIED", 0);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(JournalRightOfDemo(database), "denied");
    EXPECT_TRUE(rows->FieldByName("DENIED")->AsBoolean());
    // "Права установлены для" lists the demo user at once.
    TDataSet* marked = editor->GridFrameAccessUsers->DBGrid->DataSource()->DataSet();
    ASSERT_EQ(marked->RecordCount(), 1);
    EXPECT_EQ(marked->FieldByName("FULLNAME")->AsString(),
              database.Scalar("SELECT fullname FROM demo_users WHERE uname = 'demo'"));
    EXPECT_TRUE(marked->FieldByName("DENIED")->AsBoolean());
    ASSERT_TRUE(DemoRoadStepShows(pictures, "admin-1-rights", editor, operations));
  }

  // The demo user, logged in again: the login read the right taken away,
  // so the journal is read-only from the first key, and nothing reaches the
  // server. The staff list, whose right is untouched, still takes an edit.
  // The user's own clicks in the rights editor change no right.
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  std::string id, note;
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    EXPECT_FALSE(AdminMode);
    TQELDBGrid* journal = program.OpenNodeGrid(kJournalNode);
    ASSERT_NE(journal, nullptr);
    TDataSet* rows = journal->DataSource()->DataSet();
    program.window->Show();  // the window in front, active
    Application->ProcessMessages();
    program.window->SetActiveControl(journal);
    journal->SetFocus();
    rows->First();
    rows->Next();
    const std::string secondId = rows->FieldByName("ID")->AsString();
    rows->First();
    id = rows->FieldByName("ID")->AsString();
    note = database.Scalar(noteSql + id);
    journal->SetDataVector(DemoAdminColumnOf(journal, "NOTE"));
    SimulateKey(0, {}, 'Х', journal);
    SimulateText("ищение");
    Application->ProcessMessages();
    EXPECT_EQ(rows->State(), dsBrowse) << "the denied journal took a key";
    EXPECT_EQ(rows->FieldByName("NOTE")->AsString(), note);
    ASSERT_TRUE(DemoRoadStepShows(pictures, "admin-1b-journal-read-only", program.window, journal));
    // F2 opens no editor either; Down only moves on.
    SimulateKey(VK_F2);
    SimulateText("ищение");
    SimulateKey(VK_DOWN);
    Application->ProcessMessages();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(rows->State(), dsBrowse);
    EXPECT_EQ(rows->FieldByName("ID")->AsString(), secondId);
    EXPECT_EQ(database.Scalar(noteSql + id), note);
    EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations WHERE note LIKE '%ищение%'"), "0");

    TQELDBGrid* staff = program.OpenNodeGrid(kStaffNode);
    ASSERT_NE(staff, nullptr);
    TDataSet* staffRows = staff->DataSource()->DataSet();
    program.window->SetActiveControl(staff);
    staff->SetFocus();
    staff->SetDataVector(DemoAdminColumnOf(staff, "POST"));
    SimulateKey(0, {}, 'Х', staff);
    Application->ProcessMessages();
    EXPECT_EQ(staffRows->State(), dsEdit) << "the staff list, still allowed, took no key";
    SimulateKey(VK_ESCAPE);
    SimulateKey(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(staffRows->State(), dsBrowse);
    EXPECT_EQ(shown(), "");

    TAccessForm* editor = OpenRightsEditorAtTheJournal(program);
    ASSERT_NE(editor, nullptr);
    DemoAdminClickCell(editor->GridFrameTypeAccess->DBGrid, "DENIED", 0);
    shown();
    EXPECT_EQ(JournalRightOfDemo(database), "denied");
  }

  // The administrator gives the right back: the same click again.
  SetCommandLine({"qel", "demoadmin/demoadmin", database.ConnectionString()});
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    TAccessForm* editor = OpenRightsEditorAtTheJournal(program);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->OperTable()->FieldByName("DENIED")->AsBoolean());
    DemoAdminClickCell(editor->GridFrameTypeAccess->DBGrid, "DENIED", 0);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(JournalRightOfDemo(database), "none");
  }

  // The demo user edits the journal again, now saving by hand: with
  // automatic saving off in the options form, the edit waits for the tool
  // bar's "Отменить" or "Сохранить", and the server shows only what was
  // saved.
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    TToolButton* save = program.frame->CommitTB;
    TToolButton* rollBack = program.frame->RollbackTB;
    ASSERT_TRUE(save && rollBack);
    EXPECT_FALSE(save->Visible()) << "automatic saving is on at the start";
    switchAutosaveOff = true;
    EXPECT_TRUE(DemoPickFromToolButton(program.frame->WinMenuTB, {"Параметры"}, TMenuPick::Keys));
    Application->ProcessMessages();
    switchAutosaveOff = false;
    EXPECT_TRUE(save->Visible()) << "automatic saving off shows \"Сохранить\"";
    EXPECT_EQ(save->Caption(), "Сохранить");
    // The rolling back button shows its picture only; its command is named.
    EXPECT_EQ(rollBack->Action(), MainDM->RollbackAction);
    EXPECT_EQ(MainDM->RollbackAction->Caption(), "Отменить");
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());

    TQELDBGrid* journal = program.OpenNodeGrid(kJournalNode);
    ASSERT_NE(journal, nullptr);
    TDataSet* rows = journal->DataSource()->DataSet();
    auto typeNote = [&](const std::string& text) {
      program.window->SetActiveControl(journal);
      journal->SetFocus();
      ASSERT_TRUE(rows->Locate("ID", Variant(std::stoi(id)), {}));
      journal->SetDataVector(DemoAdminColumnOf(journal, "NOTE"));
      SimulateKey(0, {}, text[0], journal);
      SimulateText(text.substr(1));
      SimulateKey(VK_DOWN);
      Application->ProcessMessages();
    };
    typeNote("Возврат");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(rows->State(), dsBrowse);
    Application->Idle();
    EXPECT_TRUE(save->Enabled());
    EXPECT_TRUE(rollBack->Enabled());
    EXPECT_EQ(database.Scalar(noteSql + id), note) << "posted, not yet saved";
    // Both buttons stand in the tool bar's one row, in view.
    for (TToolButton* button : {save, rollBack}) {
      EXPECT_EQ(button->Top(), program.frame->TreeViewTB->Top());
      EXPECT_LE(button->Left() + button->Width(), program.frame->ToolBar->ClientWidth());
    }
    ASSERT_TRUE(DemoRoadStepShows(pictures, "admin-2-save-toolbar", program.window, save));

    SimulateClick(rollBack);
    Application->ProcessMessages();
    EXPECT_EQ(shown(), "[Вопрос пользователю: Отменить изменения?] ");
    EXPECT_EQ(database.Scalar(noteSql + id), note);
    ASSERT_TRUE(rows->Locate("ID", Variant(std::stoi(id)), {}));
    EXPECT_EQ(rows->FieldByName("NOTE")->AsString(), note) << "the journal reads the row again";
    EXPECT_FALSE(save->Enabled());

    typeNote("Возврат");
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(save->Enabled());
    SimulateClick(save);
    Application->ProcessMessages();
    EXPECT_EQ(shown(), "[Вопрос пользователю: Сохранить изменения?] ");
    EXPECT_EQ(database.Scalar(noteSql + id), "Возврат");
    EXPECT_FALSE(save->Enabled());
    EXPECT_FALSE(rollBack->Enabled());
  }
  SetModalHook(previousHook);
  AdminMode = false;
}


// The components a node of the designer's tree must be opened through to
// reach the control: its owners and its parents.
std::set<TObject*> DemoAdminWayTo(TComponent* control) {
  std::set<TObject*> way;
  for (TComponent* c = control; c; c = c->Owner()) way.insert(c);
  for (TComponent* c = control; c; c = c->GetParentComponent()) way.insert(c);
  return way;
}

// The designer's node of the control, its tree opened level by level as
// the user opens it, with the buttons before the nodes.
TTreeNode* DemoAdminFindInDesigner(TQELSysDesignerForm* designer, TComponent* control) {
  TTreeView* tree = designer->QELAppTreeView;
  const std::set<TObject*> way = DemoAdminWayTo(control);
  std::vector<TTreeNode*> pending;
  for (TTreeNode* node = designer->QELAppTreeView->Items()->GetFirstNode(); node; node = node->GetNextSibling())
    pending.push_back(node);
  while (!pending.empty()) {
    TTreeNode* node = pending.front();
    pending.erase(pending.begin());
    auto* object = static_cast<TObject*>(node->Data());
    if (object == control) return node;
    if (!way.contains(object)) continue;
    if (!node->Expanded() && node->HasChildren() && !DemoExpandNode(tree, node)) {
      ADD_FAILURE() << "the designer's node \"" << node->Text() << "\" does not open";
      return nullptr;
    }
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) pending.push_back(child);
  }
  return nullptr;
}

// A property of the designed object written as the user writes it: its
// row, F2, the old text replaced, Enter.
void DemoAdminWriteProperty(TQELSysDesignerForm* designer, const std::string& name, const std::string& text) {
  TStringGrid* grid = designer->PropGrid;
  Integer row = -1;
  for (Integer r = grid->FixedRows(); r < grid->RowCount(); ++r)
    if (grid->Cells(0, r) == name) row = r;
  ASSERT_GE(row, 0) << name;
  // A click on the first value, then Down to the property's row.
  const TRect first = grid->CellRect(1, grid->FixedRows());
  SimulateClick(grid, (first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2);
  Application->ProcessMessages();
  for (Integer presses = 0; grid->Row() != row && presses < grid->RowCount(); ++presses)
    SimulateKey(VK_DOWN, {}, 0, grid);
  Application->ProcessMessages();
  ASSERT_EQ(grid->Row(), row) << name;
  ASSERT_EQ(grid->Col(), 1) << name;
  SimulateKey(VK_F2, {}, 0, grid);
  SimulateKey(VK_HOME);
  SimulateKey(VK_END, {ssShift});
  SimulateText(text);
  SimulateKey(VK_RETURN, {}, '\r');
  Application->ProcessMessages();
}

// The administrator opens the designer from the window menu, finds the hint
// strip of the staff panel in the tree of live objects and moves it by its
// properties; the demo user has no designer.
TEST(DemoRoad, TheAdministratorMovesAPanelControlInTheDesigner) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  std::vector<std::string> boxes;
  int designers = 0;
  std::function<void(TQELSysDesignerForm*)> inDesigner;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    if (auto* designer = ClassOrNil<TQELSysDesignerForm>(request.Subject)) {
      ++designers;
      if (inDesigner) inDesigner(designer);
      return Integer{mrOk};
    }
    if (request.Kind == TModalKind::PopupMenu) return Integer{0};
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  const std::string pictures = DemoRoadPictureFolder();

  SetCommandLine({"qel", "demoadmin/demoadmin", database.ConnectionString()});
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    ASSERT_NE(program.OpenNodeGrid(kStaffNode), nullptr);
    auto* strip = ClassOrNil<TControl>(TreeDM->SplitterPanel()->FindComponent("AfterPanel"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Align(), alBottom);
    EXPECT_TRUE(MainDM->DesignAction->Enabled());
    inDesigner = [&](TQELSysDesignerForm* designer) {
      TTreeNode* node = DemoAdminFindInDesigner(designer, strip);
      ASSERT_NE(node, nullptr) << "the designer's tree does not lead to the hint strip";
      ASSERT_TRUE(DemoClickNode(designer->QELAppTreeView, node)) << "a click on the hint strip's node";
      EXPECT_EQ(designer->PropGrid->Cells(0, 0), "AfterPanel");
      EXPECT_NE(designer->QELAppPath->Caption().find("AfterPanel"), std::string::npos);
      // Free of its alignment (an enumeration is written as its number),
      // then moved to the right.
      DemoAdminWriteProperty(designer, "Align", "0");
      DemoAdminWriteProperty(designer, "Left", "320");
      // Back to the names' column, as the user looks the rows over.
      SimulateKey(VK_LEFT);
      Application->ProcessMessages();
      ASSERT_TRUE(DemoRoadStepShows(pictures, "admin-3-designer", designer, designer->PropGrid));
    };
    EXPECT_TRUE(DemoPickFromToolButton(program.frame->WinMenuTB, {"Дизайнер"}));
    Application->ProcessMessages();
    inDesigner = nullptr;
    EXPECT_EQ(designers, 1) << "\"Дизайнер\" of the window menu opened no designer";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(strip->Align(), alNone);
    EXPECT_EQ(strip->Left(), 320);
    ASSERT_TRUE(
        DemoRoadStepShows(pictures, "admin-4-moved", program.window, strip, TDemoLayout::RearrangedByTheUser));
    // The designer changes the live window only: the panel built again
    // from its stored script has the strip at the bottom.
    program.OpenNodeGrid(kJournalNode);
    ASSERT_NE(program.OpenNodeGrid(kStaffNode), nullptr);
    auto* rebuilt = ClassOrNil<TControl>(TreeDM->SplitterPanel()->FindComponent("AfterPanel"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->Align(), alBottom);
  }

  // The demo user: the design commands are off, and neither the window
  // menu's item nor the form's pop-up opens a designer.
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  {
    AdminRoadStart program;
    ASSERT_NE(program.frame, nullptr);
    EXPECT_FALSE(AdminMode);
    EXPECT_FALSE(MainDM->DesignAction->Enabled());
    // Each shows, disabled, in the menu the user opens.
    const testing::AssertionResult fromWindowMenu = DemoPickFromToolButton(program.frame->WinMenuTB, {"Дизайнер"});
    EXPECT_FALSE(fromWindowMenu);
    EXPECT_NE(std::string(fromWindowMenu.message()).find("\"Дизайнер\" is disabled"), std::string::npos)
        << fromWindowMenu.message();
    for (const char* item : {"Дизайнер ...", "Дизайнер (форма)", "Дизайнер (слева) ..."}) {
      const testing::AssertionResult fromPopup = DemoPickFromShownMenu(
          [&] {
            SimulateContextMenu(program.window, 8, 8);
            return true;
          },
          {item}, TMenuPick::Keys);
      EXPECT_FALSE(fromPopup);
      EXPECT_NE(std::string(fromPopup.message()).find("\"" + std::string(item) + "\" is disabled"),
                std::string::npos)
          << fromPopup.message();
    }
    Application->ProcessMessages();
    EXPECT_EQ(designers, 1);
    EXPECT_EQ(DesignerForm, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
  SetModalHook(previousHook);
  AdminMode = false;
}


// The rights as the server keeps them, whatever client a user connects
// with and whatever temporary tables his session makes: a denied operation
// is refused on the list's table with the state of a missing privilege,
// other users and other lists go on, and only an administrator writes the
// rights.
TEST(DemoRights, TheServerRefusesADeniedOperationAndOnlyTheAdministratorSetsRights) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  // The state of the statement run as the user: empty when it ran.
  auto stateAs = [&database](const std::string& user, const std::string& sql) {
    try {
      database.Exec("SET SESSION AUTHORIZATION " + user + "; " + sql);
    } catch (const EZDatabaseError& error) {
      return error.StatusCode.empty() ? std::string("error") : error.StatusCode;
    }
    return std::string();
  };
  auto mark = [](const char* node, const char* user, const char* kind, const char* granted, const char* denied) {
    return std::string("SELECT доступ_изменить(") + node + ", " + user + ", " + kind + ", " + granted + ", " +
           denied + ", false)";
  };
  const char* denyJournalEdit = "131112";
  // An empty temporary table of the session with the name and the columns
  // of one of the demo's tables.
  auto shadow = [](const std::string& table) {
    return "CREATE TEMP TABLE " + table + " (LIKE public." + table + "); ";
  };
  // Refused as a missing privilege when the login answers that the demo
  // user is an administrator.
  const std::string notAdmin =
      "DO $$ BEGIN IF (SELECT upass FROM xp_user('demo', '', 0)) <> '0' THEN "
      "RAISE EXCEPTION 'an administrator' USING ERRCODE = 'insufficient_privilege'; END IF; END $$";
  struct Step {
    const char* user;
    std::string sql;
    const char* state;  // "" when the server runs it
  };
  const Step steps[] = {
      // Nothing denied yet.
      {"demo", "UPDATE operations SET note = 'a' WHERE id = 1", ""},
      // An ordinary user cannot change rights, not even its own.
      {"demo", mark(denyJournalEdit, "2", "-9997526", "false", "true"), "42501"},
      {"demo", mark(denyJournalEdit, "1", "-9997526", "true", "false"), "42501"},
      // The administrator denies the demo user the editing of the journal.
      {"demoadmin", mark(denyJournalEdit, "1", "-9997526", "false", "true"), ""},
      {"demo", "UPDATE operations SET note = 'b' WHERE id = 1", "42501"},
      {"demo", "INSERT INTO operations (id, opdate, kind, amount) VALUES (90001, current_date, 'Приход', 1)",
       "42501"},
      // A temporary table of the session named as a table of the rights
      // is not the rights: the check reads the demo's own tables.
      {"demo", shadow("demo_rights") + "UPDATE operations SET note = 'b' WHERE id = 1", "42501"},
      {"demo", shadow("demo_users") + "UPDATE operations SET note = 'b' WHERE id = 1", "42501"},
      {"demo", shadow("tree_nodes") + "UPDATE operations SET note = 'b' WHERE id = 1", "42501"},
      // Nor does one make the demo user an administrator at the login.
      {"demo", shadow("demo_users") + "INSERT INTO demo_users VALUES (1, 'demo', 'demo', true); " + notAdmin, ""},
      // Deleting is another right, still open; other lists and users go on.
      {"demo", "DELETE FROM operations WHERE id = 2", ""},
      {"demo", "UPDATE staff SET post = post WHERE id = 1", ""},
      {"demoadmin", "UPDATE operations SET note = 'c' WHERE id = 1", ""},
      // Denied deleting of the staff.
      {"demoadmin", mark("131110", "1", "-9997527", "false", "true"), ""},
      {"demo", "DELETE FROM staff WHERE id = 40", "42501"},
      {"demo", shadow("demo_rights") + "DELETE FROM staff WHERE id = 40", "42501"},
      {"demo", shadow("tree_nodes") + "DELETE FROM staff WHERE id = 40", "42501"},
      // A grant, then no mark: the journal is open again.
      {"demoadmin", mark(denyJournalEdit, "1", "-9997526", "true", "false"), ""},
      {"demo", "UPDATE operations SET note = 'd' WHERE id = 1", ""},
      {"demoadmin", mark(denyJournalEdit, "1", "-9997526", "false", "false"), ""},
      {"demo", "UPDATE operations SET note = 'e' WHERE id = 1", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.user) + ": " + step.sql);
    EXPECT_EQ(stateAs(step.user, step.sql), step.state);
  }
  EXPECT_EQ(database.Scalar("SELECT note FROM operations WHERE id = 1"), "e");
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations WHERE id = 2"), "0");
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM staff WHERE id = 40"), "1");
  // The marks left: only the staff's deleting, denied to the demo user.
  EXPECT_EQ(database.Scalar("SELECT string_agg(nodeid || ':' || userid || ':' || typeid || ':' || denied, ',') "
                            "FROM demo_rights"),
            "131110:1:-9997527:true");
}

}  // namespace
}  // namespace qel
