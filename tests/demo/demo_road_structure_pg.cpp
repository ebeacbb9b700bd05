// The road through the staff window's record grid, the departments tree of
// the node "Структура" and the page "О демонстрации", walked by the user
// demo with keys, as the program runs them. The user only looks, so every
// table on the server holds after each step what it held after the login.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelgridfr.h"
#include "forms/qelsearchf.h"
#include "grids/qelsearchgrid.h"
#include "grids/qeldbgrids.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

// Every row of every table of the demo, one digest per table: what the
// server holds.
std::string ServerRows(const DemoRoadDatabase& database) {
  return database.Scalar(
      "SELECT string_agg(c.relname || '=' || md5(query_to_xml(format('SELECT * FROM %I ORDER BY 1', c.relname), "
      "false, false, '')::text), ' ' ORDER BY c.relname) FROM pg_class c "
      "WHERE c.relkind = 'r' AND c.relnamespace = 'public'::regnamespace");
}

TClientForm* TreeWindowOf(TBrowForm* window) {
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  return ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
}

// The node's panel, built beside the tree.
TSplitterPanel* OpenNode(TClientForm* frame, Integer node) {
  EXPECT_TRUE(DemoGoToNode(frame, node));
  Application->ProcessMessages();
  return TreeDM ? TreeDM->SplitterPanel() : nullptr;
}

bool SamePicture(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); y += 2)
    for (Integer x = 0; x < a.Width(); x += 2)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
  return true;
}

// The rows of the staff list in hand belong to the department, and are all
// of its staff.
void ExpectStaffOf(TDataSet* staff, const DemoRoadDatabase& database, int department) {
  SCOPED_TRACE("department " + std::to_string(department));
  int rows = 0;
  for (staff->First(); !staff->Eof(); staff->Next()) {
    ++rows;
    EXPECT_EQ(staff->FieldByName("DEPTID")->AsInteger(), department) << staff->FieldByName("NAME")->AsString();
  }
  staff->First();
  EXPECT_EQ(std::to_string(rows),
            database.Scalar("SELECT count(*) FROM staff WHERE deptid = " + std::to_string(department)));
  EXPECT_GT(rows, 0);
}

TEST(DemoRoad, TheRecordGridFollowsTheEmployeeTheTreeWalksTheDepartmentsAndTheAboutPageTells) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  std::vector<std::string> boxes;
  // What the user does in the search form before OK.
  std::function<void(TSearchForm*)> inSearch;
  const TModalHook previousHook = SetModalHook([&boxes, &inSearch](TModalRequest& request) {
    if (auto* search = ClassOrNil<TSearchForm>(request.Subject)) {
      if (inSearch) inSearch(search);
      SimulateClick(search->OkBtn);
      return Integer{0};
    }
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  const std::string pictures = DemoRoadPictureFolder();
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    window->SetWindowState(wsNormal);
    window->SetBounds(0, 0, 1280, 1000);
    Application->ProcessMessages();
    TClientForm* frame = TreeWindowOf(window);
    ASSERT_NE(frame, nullptr);
    const std::string rows = ServerRows(database);
    ASSERT_NE(rows, "");

    // The staff window: the list, and on its right the record grid showing
    // the current employee's fields as rows.
    {
      TSplitterPanel* panel = OpenNode(frame, 131110);
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      auto* list = ClassOrNil<TGridFrame>(panel->FindComponent("GridFrame"));
      auto* record = ClassOrNil<TQELDBRecGrid>(panel->FindComponent("RecGrid"));
      ASSERT_TRUE(list && list->DBGrid) << "no staff list";
      ASSERT_TRUE(record) << "no record grid";
      TQELDBGrid* grid = list->DBGrid;
      TDataSet* staff = grid->DataSource()->DataSet();
      ASSERT_TRUE(staff && staff->Active());
      EXPECT_EQ(record->DataSource()->DataSet(), staff);
      EXPECT_TRUE(record->Showing());
      EXPECT_GE(record->Left(), list->Left() + list->Width());
      std::vector<std::string> fields;
      for (int i = 0; i < record->Columns()->Count(); ++i) fields.push_back(UpperCase(record->Column(i)->FieldName()));
      for (const char* field : {"NAME", "POST", "DEPTNAME", "HIREDATE", "SALARY"})
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field;
      EXPECT_NE(std::find(fields.begin(), fields.end(), "FILEPATH"), fields.end());
      // At 1600 pixels the list shows every column whole beside the record
      // grid, its last ("Работает") too.
      window->SetBounds(0, 0, 1600, 1000);
      Application->ProcessMessages();
      Integer columnsWidth = 0;
      for (int i = 0; i < grid->ColCount(); ++i) columnsWidth += grid->ColWidths(i);
      EXPECT_LE(columnsWidth, grid->ClientWidth());
      EXPECT_EQ(UpperCase(grid->Column(grid->Columns()->Count() - 1)->FieldName()), "ACTIVE");
      window->SetBounds(0, 0, 1280, 1000);
      Application->ProcessMessages();
      ASSERT_TRUE(DemoRoadStepShows(pictures, "s1-record-grid", window, record));
      const auto first = GrabControl(record);
      const std::string firstID = staff->FieldByName("ID")->AsString();

      // Two rows down in the list, by keys: the record grid shows the
      // employee the list is now on.
      window->SetActiveControl(grid);
      grid->SetFocus();
      SimulateKey(VK_DOWN, {}, 0, grid);
      SimulateKey(VK_DOWN, {}, 0, grid);
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(staff->RecNo(), 3);
      EXPECT_NE(staff->FieldByName("ID")->AsString(), firstID);
      const auto third = GrabControl(record);
      EXPECT_FALSE(SamePicture(*first, *third)) << "the record grid did not follow the list";
      ASSERT_TRUE(DemoRoadStepShows(pictures, "s1-record-grid-third", window, record));
      EXPECT_EQ(ServerRows(database), rows);

      // F4 with a condition on the name, F4 again with one on the post: the
      // third F4 offers both in its list of conditions, and the first,
      // chosen there again, is in force once more.
      auto typeInto = [](TQELSearchGrid* search, const std::string& field, const std::string& text) {
        EXPECT_TRUE(DemoTypeSearchCondition(search, field, text));
      };
      auto pressF4 = [&] {
        window->SetActiveControl(grid);
        grid->SetFocus();
        Application->Idle();  // the actions follow the grid
        SimulateKey(VK_F4, {}, 0, grid);
        Application->ProcessMessages();
      };
      inSearch = [&](TSearchForm* search) { typeInto(search->SearchGrid, "NAME", "Ив*"); };
      pressF4();
      const std::string byName = GetParamValueByName(staff, "FILTER").AsString();
      EXPECT_NE(byName.find("Ив"), std::string::npos) << byName;
      inSearch = [&](TSearchForm* search) {
        search->SearchGrid->ClearConditions();
        typeInto(search->SearchGrid, "POST", "Бухгалтер");
      };
      pressF4();
      EXPECT_EQ(std::to_string(staff->RecordCount()),
                database.Scalar("SELECT count(*) FROM staff WHERE post = 'Бухгалтер'"));
      std::vector<std::string> offered;
      inSearch = [&](TSearchForm* search) {
        TComboBox* combo = search->ConditionComboBox;
        for (int i = 0; i < combo->Items()->Count(); ++i)
          if (!combo->Items()->Strings(i).empty()) offered.push_back(combo->Items()->Strings(i));
        // The condition is picked in the list with the arrow keys.
        for (int i = 0; i < combo->Items()->Count(); ++i)
          if (combo->Items()->Strings(i).find("'Ив*'") != std::string::npos)
            for (int presses = 0; combo->ItemIndex() != i && presses <= combo->Items()->Count(); ++presses) {
              SimulateKey(combo->ItemIndex() < i ? VK_DOWN : VK_UP, {}, 0, combo);
              Application->ProcessMessages();
            }
      };
      pressF4();
      inSearch = nullptr;
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      ASSERT_EQ(offered.size(), 2u);
      auto isOffered = [&offered](const std::string& text) {
        return std::any_of(offered.begin(), offered.end(),
                           [&text](const std::string& item) { return item.find(text) != std::string::npos; });
      };
      EXPECT_TRUE(isOffered("'Ив*'"));
      EXPECT_TRUE(isOffered("'Бухгалтер'"));
      EXPECT_EQ(GetParamValueByName(staff, "FILTER").AsString(), byName);
      EXPECT_EQ(std::to_string(staff->RecordCount()),
                database.Scalar("SELECT count(*) FROM staff WHERE name LIKE 'Ив%'"));
      EXPECT_EQ(ServerRows(database), rows);
    }

    // "Структура": the departments as a tree under the directorate, which
    // is chosen at first, and its staff beside the tree.
    {
      TSplitterPanel* panel = OpenNode(frame, 131114);
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(frame->DBTreeView->Selected() ? frame->DBTreeView->Selected()->Text() : "", "Структура");
      auto* tree = ClassOrNil<TDBTreeView>(panel->FindComponent("DeptTree"));
      auto* list = ClassOrNil<TGridFrame>(panel->FindComponent("StaffFrame"));
      ASSERT_TRUE(tree && list && list->DBGrid && list->DBGrid->DataSource());
      TDataSet* staff = list->DBGrid->DataSource()->DataSet();
      ASSERT_TRUE(staff && staff->Active());
      ASSERT_NE(tree->Selected(), nullptr);
      EXPECT_EQ(tree->Selected()->Text(), "Дирекция");
      EXPECT_EQ(tree->Selected()->Parent(), nullptr);
      // The directorate's departments, by their codes.
      std::vector<std::string> under;
      for (int i = 0; i < tree->Selected()->Count(); ++i) under.push_back(tree->Selected()->Item(i)->Text());
      EXPECT_EQ(under, (std::vector<std::string>{"Бухгалтерия", "Отдел кадров", "Отдел продаж",
                                                 "Информационный отдел"}));
      ExpectStaffOf(staff, database, 1);

      // Down to the accounts department, then to sales, opened with the
      // right arrow, and down to its warehouse: each time the staff beside
      // the tree are the chosen department's.
      window->SetActiveControl(tree);
      tree->SetFocus();
      SimulateKey(VK_DOWN, {}, 0, tree);
      Application->ProcessMessages();
      ASSERT_NE(tree->Selected(), nullptr);
      EXPECT_EQ(tree->Selected()->Text(), "Бухгалтерия");
      ExpectStaffOf(staff, database, 2);
      SimulateKey(VK_DOWN, {}, 0, tree);
      SimulateKey(VK_DOWN, {}, 0, tree);
      SimulateKey(VK_RIGHT, {}, 0, tree);
      SimulateKey(VK_DOWN, {}, 0, tree);
      Application->ProcessMessages();
      ASSERT_NE(tree->Selected(), nullptr);
      EXPECT_EQ(tree->Selected()->Text(), "Склад");
      EXPECT_EQ(tree->Selected()->Parent()->Text(), "Отдел продаж");
      ExpectStaffOf(staff, database, 5);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      ASSERT_TRUE(DemoRoadStepShows(pictures, "s2-structure", window, tree));
      EXPECT_EQ(ServerRows(database), rows);
    }

    // "О демонстрации": a page that tells what the demo holds and who may
    // do what.
    {
      TSplitterPanel* panel = OpenNode(frame, 131113);
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      auto* page = ClassOrNil<TMemo>(panel->FindComponent("AboutMemo"));
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(page->Showing());
      const std::string text = page->Lines()->Text();
      for (const char* said : {"Кадры / Структура", "demo - читает и правит сотрудников",
                               "demoadmin - всё, что может demo", "права доступа", "конструктор форм",
                               "сохраняет изменения вручную"})
        EXPECT_NE(text.find(said), std::string::npos) << said;
      ASSERT_TRUE(DemoRoadStepShows(pictures, "s3-about", window, page));
      EXPECT_EQ(ServerRows(database), rows);
    }
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel
