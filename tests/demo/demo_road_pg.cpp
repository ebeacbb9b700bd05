// The road a new user walks on the demo database, through the program's own
// start-up: the main block's modules, the login filled in from the command
// line as scripts/demo fills it, OK, the settings read from the demo
// database, the user procedure, the main window under the user's name, the
// tree window the script ".Дерево" opens as its tab, and the staff node's
// panel built beside the tree. The demo is loaded into a database of its own, which the test drops.
#include <gtest/gtest.h>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "core/qellib.h"
#include "forms/qelcalcf.h"
#include "forms/qeldatef.h"
#include "forms/qeldllintf.h"
#include "forms/qelgridfr.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/calendar.h"
#include "grids/qeldbgrids.h"
#include "grids/qelsearchgrid.h"
#include "data/qeldblists.h"
#include "forms/qelctrls.h"
#include "forms/qelActnCtrls.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {
namespace {

using namespace demoroad;

void EditTheStaffGridAsAUserDoes(TBrowForm* window, TQELDBGrid* grid, const DemoRoadDatabase& database,
                                 std::vector<std::string>& boxes);
testing::AssertionResult NewJournalRowShowsItsDefaults(TBrowForm* window, TQELDBGrid* grid, TDateTime workingDate);

TEST(DemoRoad, TheDemoUserLogsInAndTheTreeWindowOpensTheStaffNode) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  // What the program would show in a box fails the test with its text.
  std::vector<std::string> boxes;
  int searchForms = 0;
  // What the user does in the search form before OK; nothing by default.
  std::function<void(TSearchForm*)> inSearch;
  // What the user does in the calendar; without it the calendar is closed.
  std::function<void(TCalendarForm*)> inCalendar;
  // The menus dropped and the tool windows opened, by the class name.
  std::vector<TComponent*> popups;
  std::vector<std::string> toolWindows;
  const TModalHook previousHook =
      SetModalHook([&boxes, &searchForms, &inSearch, &inCalendar, &popups, &toolWindows](TModalRequest& request) {
        // The search form is confirmed as it stands.
        if (auto* search = ClassOrNil<TSearchForm>(request.Subject)) {
          ++searchForms;
          EXPECT_TRUE(LayoutFits(search));
          if (inSearch) inSearch(search);
          SimulateClick(search->OkBtn);
          return Integer{0};
        }
        if (request.Kind == TModalKind::PopupMenu) {
          popups.push_back(request.Subject);
          return Integer{0};
        }
        if (ClassOrNil<TCalculatorForm>(request.Subject) || ClassOrNil<TCalendarForm>(request.Subject)) {
          toolWindows.push_back(request.Subject->ClassName());
          EXPECT_TRUE(LayoutFits(ClassOrNil<TCustomForm>(request.Subject)));
          if (auto* calendar = ClassOrNil<TCalendarForm>(request.Subject); calendar && inCalendar) {
            inCalendar(calendar);
            return Integer{0};
          }
          return Integer{mrCancel};
        }
        boxes.push_back(request.Caption + ": " + request.Text);
        return Integer{mrOk};
      });
  // Each step's picture of the screen, checked as it is taken: the road
  // stops at the first step that does not show.
  const std::string pictures = DemoRoadPictureFolder();
  // The record edited on the road, looked up again after a restart.
  std::string editedID, edited;
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->Caption(), "Идентификация пользователя");
    EXPECT_TRUE(window->FormPanel->Showing());
    EXPECT_EQ(window->UserNameComboBox->Text(), "demo");
    EXPECT_EQ(window->PasswordEdit->Text(), "demo");
    ASSERT_TRUE(DemoRoadStepShows(pictures, "1-login", window, window->UserNameComboBox));

    SimulateClick(window->OKBtn);
    Application->ProcessMessages();

    // The tree window: a tab of the main window, the login panel gone, the
    // window maximised, the tree at the organisation's node.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(window->FormPanel->Showing());
    EXPECT_EQ(window->WindowState(), wsMaximized);
    // An X server without a window manager leaves a maximised window at its
    // size: the road gives it the screen as a window manager would, so
    // that the pictures show what the user sees.
    window->SetWindowState(wsNormal);
    window->SetBounds(0, 0, 1280, 1000);
    Application->ProcessMessages();
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    TTabSheet* tab = window->PageControl->Pages(0);
    auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->DBTreeView->Selected(), nullptr);
    EXPECT_EQ(DBTreeNodeID(frame->DBTreeView->Selected()).AsInteger(), 131099);
    EXPECT_EQ(tab->Caption(), "Организация");
    ASSERT_TRUE(DemoRoadStepShows(pictures, "2-tree", window, frame->DBTreeView));

    // The right tool bar gives each button its caption's room, on one row,
    // and the window menu drops from a click anywhere on its button.
    {
      TToolButton* menuButton = frame->MainMenuTB;
      TToolButton* windowsButton = frame->WinMenuTB;
      ASSERT_TRUE(menuButton && windowsButton);
      EXPECT_TRUE(windowsButton->Showing());
      EXPECT_EQ(windowsButton->Top(), menuButton->Top());
      EXPECT_GE(windowsButton->Width(), windowsButton->Canvas()->TextWidth("Окна") + 12);
      EXPECT_LE(windowsButton->Left() + windowsButton->Width(), frame->RightToolBar->ClientWidth());
      ASSERT_TRUE(DemoRoadStepShows(pictures, "2a-toolbar", window, frame->RightToolBar));
      TDemoMenuWalk seen;
      EXPECT_TRUE(DemoPickFromShownMenu(
          [&] {
            SimulateClick(windowsButton, 4, windowsButton->Height() / 2);
            return true;
          },
          {"Калькулятор"}, TMenuPick::Click, &seen))
          << "a click on the \"Окна\" button dropped no menu";
      EXPECT_TRUE(popups.empty());
      ASSERT_EQ(seen.menus.size(), 1u);
      const std::string shown = DemoMenuCaptions(seen.menus[0]);
      for (const char* caption : {"Новое", "Закрыть все", "Калькулятор", "Календарь", "Параметры", "Размер ..."})
        EXPECT_NE(shown.find("\"" + std::string(caption) + "\""), std::string::npos) << shown;
      EXPECT_EQ(toolWindows, std::vector<std::string>{"TCalculatorForm"});
      toolWindows.clear();
      // The items' short-cuts: the calculator (Ctrl+Shift+C) and the
      // calendar (Ctrl+Shift+D) of the main data module, from the tree.
      window->SetActiveControl(frame->DBTreeView);
      SimulateKey('C', {ssCtrl, ssShift}, 0, frame->DBTreeView);
      SimulateKey('D', {ssCtrl, ssShift}, 0, frame->DBTreeView);
      Application->ProcessMessages();
      EXPECT_EQ(toolWindows, (std::vector<std::string>{"TCalculatorForm", "TCalendarForm"}));
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    // F11 hides the tree and shows it again; Ctrl+F and the search menu's
    // "Найти элемент" open the element search of the tree window in front.
    {
      ASSERT_NE(frame->TreeViewPanel, nullptr);
      SimulateKey(VK_F11, {}, 0, frame->DBTreeView);
      Application->ProcessMessages();
      EXPECT_FALSE(frame->TreeViewPanel->Visible());
      ASSERT_TRUE(DemoRoadStepShows(pictures, "2b-tree-hidden", window, frame->TreeListViewPanel));
      SimulateKey(VK_F11, {}, 0, frame);
      Application->ProcessMessages();
      EXPECT_TRUE(frame->TreeViewPanel->Visible());
      const int before = searchForms;
      SimulateKey('F', {ssCtrl}, 0, frame->DBTreeView);
      Application->ProcessMessages();
      EXPECT_EQ(searchForms, before + 1) << "Ctrl+F opened no search form";
      EXPECT_TRUE(DemoPickFromMenuBar(window, {"Поиск", "Найти элемент"}, TMenuPick::Keys));
      Application->ProcessMessages();
      EXPECT_EQ(searchForms, before + 2) << "\"Поиск/Найти элемент\" opened no search form";
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      searchForms = 0;
      EXPECT_TRUE(DemoGoToNode(frame, 131099));
      Application->ProcessMessages();
    }

    // The staff node: its panel is built beside the tree.
    EXPECT_TRUE(DemoGoToNode(frame, 131110));
    Application->ProcessMessages();
    EXPECT_EQ(DBTreeNodeID(frame->DBTreeView->Selected()).AsInteger(), 131110);
    EXPECT_EQ(tab->Caption(), "Сотрудники");
    ASSERT_NE(TreeDM, nullptr);
    EXPECT_EQ(TreeDM->AppliedIDs().PanelScriptID, "..Сотрудники");
    TSplitterPanel* panel = TreeDM->SplitterPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->FindComponent("BeforePanel"), nullptr);
    // The hint strip's step ran its stored code once and was freed: the
    // hint now begins with the working date.
    auto* hint = ClassOrNil<TControl>(panel->FindComponent("AfterPanel"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption().rfind("Рабочая дата: " + DateToStr(GetQELDefaultDate()) + ".  F4 - поиск", 0), 0u)
        << hint->Caption();
    EXPECT_EQ(panel->FindComponent("WorkDateHint"), nullptr);
    EXPECT_TRUE(panel->Showing());
    EXPECT_GE(panel->ControlCount(), 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The grid over the staff list: its data set is the node's list, not
    // the tree's element table, and holds every staff row.
    auto* gridFrame = ClassOrNil<TGridFrame>(panel->FindComponent("GridFrame"));
    ASSERT_NE(gridFrame, nullptr);
    ASSERT_NE(gridFrame->DBGrid, nullptr);
    TDataSource* staffSource = gridFrame->DBGrid->DataSource();
    TDataSet* staff = staffSource ? staffSource->DataSet() : nullptr;
    ASSERT_NE(staff, nullptr);
    EXPECT_NE(staff, TreeDM->ObjTable());
    EXPECT_EQ(GetDataSetListID(staff), "сотрудники");
    EXPECT_TRUE(staff->Active());
    EXPECT_EQ(std::to_string(staff->RecordCount()), database.Scalar("SELECT count(*) FROM staff"));
    EXPECT_EQ(staff->FieldByName("NAME")->AsString(),
              database.Scalar("SELECT name FROM staff ORDER BY name, id LIMIT 1"));
    EXPECT_NE(staff->FindField("DEPTNAME"), nullptr);

    // The find commands over the element list: the next and the previous
    // element by name, and the notice when there is none.
    TDataSet* elements = TreeDM->ObjTable();
    auto currentElement = [&] { return elements->FieldByName("NAME")->AsString(); };
    // By their keys, F3 and Shift+F3, in the tree.
    SimulateKey(VK_F3, {}, 0, frame->DBTreeView);
    Application->ProcessMessages();
    EXPECT_EQ(currentElement(), "Список");
    SimulateKey(VK_F3, {ssShift}, 0, frame->DBTreeView);
    Application->ProcessMessages();
    EXPECT_EQ(currentElement(), "Сотрудники");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(DemoGoToNode(frame, 131201));  // "Папка"
    Application->ProcessMessages();
    SimulateKey(VK_F3, {ssShift}, 0, frame->DBTreeView);
    Application->ProcessMessages();
    EXPECT_EQ(currentElement(), database.Scalar("SELECT name FROM tree_nodes WHERE name < 'Папка' ORDER BY name DESC, id DESC LIMIT 1"));
    EXPECT_TRUE(DemoGoToNode(frame, 131203));  // "Форма", the last by name
    Application->ProcessMessages();
    SimulateKey(VK_F3, {}, 0, frame->DBTreeView);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Элемент не найден!"), std::string::npos) << boxes[0];
    EXPECT_TRUE(VarIsEmpty(GetParamValueByName(elements, "TOP")) || VarIsNull(GetParamValueByName(elements, "TOP")));
    boxes.clear();
    // Find first with the search form confirmed without a condition: an
    // element is found, and no condition is left in force.
    EXPECT_TRUE(DemoGoToNode(frame, 131110));
    Application->ProcessMessages();
    EXPECT_TRUE(DemoPickFromMenuBar(window, {"Поиск", "Найти элемент"}));
    Application->ProcessMessages();
    EXPECT_EQ(searchForms, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(currentElement().empty());
    EXPECT_TRUE(frame->FindNextAction->Enabled());
    EXPECT_TRUE(frame->FindPrevAction->Enabled());
    EXPECT_EQ(GetParamValueByName(elements, "Ident").AsInteger(), elements->FieldByName("ID")->AsInteger());
    EXPECT_TRUE(VarIsEmpty(GetParamValueByName(elements, "FILTER")) || VarIsNull(GetParamValueByName(elements, "FILTER")));
    boxes.clear();
    // Once an element is found, the search menu offers the next and the
    // previous one; the program goes idle between the user's acts.
    {
      const std::string found = elements->FieldByName("ID")->AsString();
      const std::string after = "SELECT name FROM tree_nodes WHERE (name, id) > (SELECT name, id FROM tree_nodes WHERE id = " +
                                found + ") ORDER BY name, id LIMIT 1";
      Application->Idle();
      EXPECT_TRUE(DemoPickFromMenuBar(window, {"Поиск", "Следующий"}));
      Application->ProcessMessages();
      EXPECT_EQ(currentElement(), database.Scalar(after));
      Application->Idle();
      EXPECT_TRUE(DemoPickFromMenuBar(window, {"Поиск", "Предыдущий"}, TMenuPick::Keys));
      Application->ProcessMessages();
      EXPECT_EQ(elements->FieldByName("ID")->AsString(), found);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    // Every business node's panel opens the node's own list beside the tree.
    struct NodeList {
      int node;
      const char* list;
      const char* table;
    };
    for (const NodeList& c : {NodeList{131111, "отделы", "departments"}, NodeList{131112, "операции", "operations"},
                              NodeList{131110, "сотрудники", "staff"}}) {
      SCOPED_TRACE(c.list);
      EXPECT_TRUE(DemoGoToNode(frame, c.node));
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      TSplitterPanel* nodePanel = TreeDM->SplitterPanel();
      ASSERT_NE(nodePanel, nullptr);
      auto* nodeGrid = ClassOrNil<TGridFrame>(nodePanel->FindComponent("GridFrame"));
      ASSERT_TRUE(nodeGrid && nodeGrid->DBGrid && nodeGrid->DBGrid->DataSource());
      TDataSet* rows = nodeGrid->DBGrid->DataSource()->DataSet();
      ASSERT_NE(rows, nullptr);
      EXPECT_EQ(GetDataSetListID(rows), c.list);
      EXPECT_TRUE(rows->Active());
      EXPECT_EQ(std::to_string(rows->RecordCount()),
                database.Scalar(std::string("SELECT count(*) FROM ") + c.table));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // A new operation in the journal, made with Insert on its grid, shows
    // the working date and an income, as the list's field descriptors say;
    // Esc takes it back, and the server never sees it.
    {
      EXPECT_TRUE(DemoGoToNode(frame, 131112));
      Application->ProcessMessages();
      auto* journalGrid = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
      ASSERT_TRUE(journalGrid && journalGrid->DBGrid && journalGrid->DBGrid->DataSource());
      TQELDBGrid* grid = journalGrid->DBGrid;
      TDataSet* journal = grid->DataSource()->DataSet();
      ASSERT_NE(journal, nullptr);
      const std::string operationsSql = "SELECT count(*) || ' ' || max(id) FROM operations";
      const std::string stored = database.Scalar(operationsSql);
      const Integer rows = journal->RecordCount();
      EXPECT_TRUE(NewJournalRowShowsItsDefaults(window, grid, GetQELDefaultDate()));
      EXPECT_EQ(journal->State(), dsBrowse);
      EXPECT_EQ(journal->RecordCount(), rows);
      EXPECT_EQ(database.Scalar(operationsSql), stored);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      // Three thousand rows in a grid that shows some tens: the picture
      // shows the vertical scroll bar.
      ASSERT_GT(journal->RecordCount(), journalGrid->DBGrid->VisibleRowCount());
      ASSERT_TRUE(DemoRoadStepShows(pictures, "3a-journal", window, journalGrid->DBGrid));

      // The journal's routine refused: its error is shown, led by what
      // failed, and the grid under the journal's title is empty; with the
      // routine back the journal opens at the first try.
      database.Exec("ALTER FUNCTION операции_список(varchar, varchar) RENAME TO операции_список_прочь");
      EXPECT_TRUE(DemoGoToNode(frame, 131110));
      Application->ProcessMessages();
      EXPECT_TRUE(DemoGoToNode(frame, 131112));
      Application->ProcessMessages();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("Не удалось открыть список «Журнал операций»\r\n"
                              "Сервер БД не принял запрос: описание списка не совпадает с базой данных."),
                std::string::npos)
          << boxes[0];
      EXPECT_EQ(boxes[0].find("операции_список"), std::string::npos) << boxes[0];
      EXPECT_EQ(tab->Caption(), "Журнал операций");
      auto* failedFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
      ASSERT_TRUE(failedFrame && failedFrame->DBGrid && failedFrame->DBGrid->DataSource() &&
                  failedFrame->DBGrid->DataSource()->DataSet())
          << "the journal's grid is not there";
      TDataSet* failed = failedFrame->DBGrid->DataSource()->DataSet();
      EXPECT_EQ(GetDataSetListID(failed), "операции");
      EXPECT_FALSE(failed->Active());
      ASSERT_TRUE(DemoRoadStepShows(pictures, "3b-journal-refused", window, failedFrame->GroupBox));
      boxes.clear();
      database.Exec("ALTER FUNCTION операции_список_прочь(varchar, varchar) RENAME TO операции_список");
      EXPECT_TRUE(DemoGoToNode(frame, 131110));
      Application->ProcessMessages();
      EXPECT_TRUE(DemoGoToNode(frame, 131112));
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      auto* backFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
      ASSERT_TRUE(backFrame && backFrame->DBGrid && backFrame->DBGrid->DataSource());
      TDataSet* back = backFrame->DBGrid->DataSource()->DataSet();
      ASSERT_TRUE(back && back->Active());
      EXPECT_EQ(std::to_string(back->RecordCount()), database.Scalar("SELECT count(*) FROM operations"));
      EXPECT_TRUE(DemoGoToNode(frame, 131110));
      Application->ProcessMessages();
    }

    // The staff grid is arranged by its stored grid setup: the post before
    // the department, the birth date hidden, the document left to the
    // record grid beside the list.
    auto* staffFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
    ASSERT_TRUE(staffFrame && staffFrame->DBGrid);
    TQELDBGrid* staffGrid = staffFrame->DBGrid;
    staff = staffGrid->DataSource()->DataSet();
    auto* setup = dynamic_cast<TGridSetup*>(staffGrid->View());
    ASSERT_NE(setup, nullptr) << "the staff grid is not arranged by its grid setup";
    EXPECT_EQ(setup->SetupID(), 1);
    std::vector<std::string> columns;
    for (int i = 0; i < staffGrid->Columns()->Count(); ++i)
      columns.push_back(UpperCase(staffGrid->Column(i)->FieldName()));
    EXPECT_EQ(columns, (std::vector<std::string>{"NAME", "POST", "DEPTNAME", "HIREDATE", "SALARY", "ACTIVE"}));
    auto columnOf = [&](const std::string& name) {
      for (int i = 0; i < staffGrid->Columns()->Count(); ++i)
        if (SameText(staffGrid->Column(i)->FieldName(), name)) return i;
      return -1;
    };
    // The setup's widths: the name wider than the department, the post as
    // wide as the department.
    ASSERT_GE(columnOf("POST"), 0);
    EXPECT_GT(staffGrid->Column(columnOf("NAME"))->Width(), staffGrid->Column(columnOf("DEPTNAME"))->Width());
    EXPECT_EQ(staffGrid->Column(columnOf("POST"))->Width(), staffGrid->Column(columnOf("DEPTNAME"))->Width());
    ASSERT_TRUE(DemoRoadStepShows(pictures, "3-staff", window, staffGrid));

    // A cell edited in the grid and the next row: the record is posted and
    // committed, so another connection sees it, and so does the list read
    // again.
    window->SetActiveControl(staffGrid);
    staffGrid->SetFocus();
    staff->First();
    editedID = staff->FieldByName("ID")->AsString();
    staffGrid->SetDataVector(columnOf("POST"));
    // Typing on the cell opens its editor, which then has the focus.
    SimulateKey(0, {}, 'Г', staffGrid);
    EXPECT_TRUE(staffGrid->EditorShowing());
    SimulateText("лавный бухгалтер");
    SimulateKey(VK_DOWN);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(staff->State(), dsBrowse);
    const std::string postSql = "SELECT post FROM staff WHERE id = " + editedID;
    edited = database.Scalar(postSql);
    EXPECT_EQ(edited, "Главный бухгалтер");
    staff->Close();
    staff->Open();
    ASSERT_TRUE(staff->Locate("ID", Variant(std::stoi(editedID)), {}));
    EXPECT_EQ(staff->FieldByName("POST")->AsString(), edited);
    ASSERT_TRUE(DemoRoadStepShows(pictures, "4-saved", window, staffGrid));
    EditTheStaffGridAsAUserDoes(window, staffGrid, database, boxes);
    ASSERT_TRUE(DemoRoadStepShows(pictures, "4-edited", window, staffGrid));

    // F4 over the staff grid opens the search form; «Ив*» in the name row
    // and OK: the grid holds only the matching rows, its group box tells
    // their count and the condition, and the list's function got it.
    staffGrid->SetFocus();
    window->SetActiveControl(staffGrid);
    Application->Idle();  // the actions follow the grid
    const int before = searchForms;
    std::string searchCaption;
    inSearch = [&searchCaption](TSearchForm* search) {
      searchCaption = search->Caption();
      EXPECT_TRUE(DemoTypeSearchCondition(search->SearchGrid, "NAME", "Ив*"));
    };
    SimulateKey(VK_F4, {}, 0, staffGrid);
    Application->ProcessMessages();
    inSearch = nullptr;
    EXPECT_EQ(searchForms, before + 1) << "F4 over the staff grid opened no search form";
    EXPECT_EQ(searchCaption, "Поиск");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string matching = database.Scalar("SELECT count(*) FROM staff WHERE name LIKE 'Ив%'");
    EXPECT_NE(matching, "0");
    EXPECT_EQ(std::to_string(staff->RecordCount()), matching);
    for (staff->First(); !staff->Eof(); staff->Next())
      EXPECT_EQ(Copy(staff->FieldByName("NAME")->AsString(), 1, 2), "Ив");
    const std::string filter = GetParamValueByName(staff, "FILTER").AsString();
    EXPECT_NE(filter.find("Ив"), std::string::npos) << filter;
    const std::string title = staffFrame->GroupBox->Caption();
    EXPECT_NE(title.find("[" + matching + "]"), std::string::npos) << title;
    // The title shows the condition in force as the user wrote it.
    EXPECT_NE(title.find("'Ив*'"), std::string::npos) << title;
    ASSERT_TRUE(DemoRoadStepShows(pictures, "5-search", window, staffFrame->GroupBox));

    // The calendar opened by itself sets the session's working date: an
    // empty one shows today; another date is stored and becomes the default
    // date; today again clears both.
    const std::string sessionDate =
        "SELECT coalesce(to_char(spdate, 'YYYY-MM-DD'), 'null') FROM sessions WHERE uname = 'demo'";
    const TDateTime other = EncodeDate(2026, 3, 15);
    // The calendar is opened by its short-cut from the tree, a day is
    // picked with the keys and OK clicked.
    auto setWorkingDate = [&](TDateTime shown, TDateTime picked) {
      bool opened = false;
      inCalendar = [&](TCalendarForm* calendar) {
        opened = true;
        EXPECT_EQ(calendar->MonthCalendar->DateTime(), shown);
        EXPECT_TRUE(DemoPickCalendarDay(calendar->MonthCalendar, picked));
        SimulateClick(calendar->OkBtn);
      };
      window->SetActiveControl(frame->DBTreeView);
      SimulateKey('D', {ssCtrl, ssShift}, 0, frame->DBTreeView);
      Application->ProcessMessages();
      inCalendar = nullptr;
      EXPECT_TRUE(opened) << "Ctrl+Shift+D opened no calendar";
      toolWindows.clear();
    };
    // The date is on the server once OK is clicked, with the options the
    // demo user starts with: nothing else has to save it.
    setWorkingDate(Date(), other);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(database.Scalar(sessionDate), "2026-03-15");
    EXPECT_EQ(GetQELDefaultDate(), other);
    setWorkingDate(other, Date());
    EXPECT_EQ(database.Scalar(sessionDate), "null");
    EXPECT_EQ(GetQELDefaultDate(), Date());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_EQ(ServerKind, dbkPGS);
    EXPECT_FALSE(AdminMode);
    EXPECT_EQ(Application->Title(), "demo@QEL");
    // The main window is titled by the node in hand.
    EXPECT_EQ(window->Caption(), "Сотрудники");
    EXPECT_TRUE(window->Showing());
    std::cout << "The pictures of the road: " << pictures << "\n";

    Application->DestroyComponents();
  }
  // The program started again in the same process: the same login, and the
  // staff list shows the edit saved on the first run.
  {
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->UserNameComboBox->Text(), "demo");
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(window->PageControl->PageCount(), 1);
    TTabSheet* tab = window->PageControl->Pages(0);
    auto* frame = ClassOrNil<TClientForm>(tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(DemoGoToNode(frame, 131110));
    Application->ProcessMessages();
    ASSERT_NE(TreeDM, nullptr);
    auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
    ASSERT_TRUE(gridFrame && gridFrame->DBGrid && gridFrame->DBGrid->DataSource());
    TDataSet* staff = gridFrame->DBGrid->DataSource()->DataSet();
    ASSERT_TRUE(staff && staff->Active());
    ASSERT_TRUE(staff->Locate("ID", Variant(std::stoi(editedID)), {}));
    EXPECT_EQ(staff->FieldByName("POST")->AsString(), edited);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

// ---- Editing the staff grid as a user does ------------------------------------------------------

// A key as the window system gives it to the focused control (X gives the
// Delete key the character 0x7F), and what it caused.
void EditRoadPress(Word key, TShiftState shift = {}, char typed = 0) {
  SimulateKey(key, shift, typed);
  Application->ProcessMessages();
}

void EditRoadType(const std::string& text) {
  SimulateText(text);
  Application->ProcessMessages();
}

// The staff record of the key, its cell of the field current.
void EditRoadGoTo(TQELDBGrid* grid, int id, const std::string& field) {
  TDataSet* staff = grid->DataSource()->DataSet();
  grid->HideEditor();
  ASSERT_TRUE(staff->Locate("ID", Variant(id), {}));
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), field)) grid->SetDataVector(i);
  Application->ProcessMessages();
  ASSERT_TRUE(SameText(grid->SelectedVector()->FieldName(), field));
}

// The staff grid edited as a user edits it, each edit read back from the
// server: the decimal comma, the Delete key, a value corrected after the
// server refused it, and a new employee.
void EditTheStaffGridAsAUserDoes(TBrowForm* window, TQELDBGrid* grid, const DemoRoadDatabase& database,
                                 std::vector<std::string>& boxes) {
  auto shown = [&boxes] {
    std::string all;
    for (const std::string& text : boxes) all += "[" + text + "] ";
    boxes.clear();
    return all;
  };
  TDataSet* staff = grid->DataSource()->DataSet();
  window->Show();  // the window in front, active
  Application->ProcessMessages();
  window->SetActiveControl(grid);
  grid->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(shown(), "");

  // The decimal comma: 12,5 is twelve and a half.
  EditRoadGoTo(grid, 20, "SALARY");
  EditRoadType("12,5");
  EditRoadPress(VK_DOWN);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(database.Scalar("SELECT salary::text FROM staff WHERE id = 20"), "12.50");

  // Delete deletes the character after the cursor and types none: the post
  // of 21 is "Инспектор".
  EditRoadGoTo(grid, 21, "POST");
  EditRoadPress(VK_F2);
  EditRoadPress(VK_HOME);
  EditRoadPress(VK_DELETE, {}, '\x7f');
  EditRoadPress(VK_DOWN);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(database.Scalar("SELECT post FROM staff WHERE id = 21"), "нспектор");

  // A salary the column cannot hold is refused by the server; the editor
  // stays open on it, and the value typed over it is what is saved.
  EditRoadGoTo(grid, 22, "SALARY");
  const std::string salary = database.Scalar("SELECT salary::text FROM staff WHERE id = 22");
  EditRoadType("12345678901");
  EditRoadPress(VK_DOWN);
  EXPECT_EQ(boxes.size(), 1u) << shown();
  boxes.clear();
  EXPECT_EQ(database.Scalar("SELECT salary::text FROM staff WHERE id = 22"), salary);
  EditRoadPress(VK_HOME);
  EditRoadPress(VK_END, {ssShift});
  EditRoadType("54321");
  EditRoadPress(VK_DOWN);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(staff->State(), dsBrowse);
  EXPECT_EQ(database.Scalar("SELECT salary::text FROM staff WHERE id = 22"), "54321.00");

  // A new employee: Insert, the name, Down; the list's default makes the
  // employee one who works.
  EditRoadGoTo(grid, 23, "NAME");
  EditRoadPress(VK_INSERT);
  EXPECT_EQ(shown(), "");
  EditRoadType("Орлова Вера");
  EditRoadPress(VK_DOWN);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM staff WHERE name = 'Орлова Вера' AND active"), "1");
}

// The text a column of the grid shows on the current row, by its field.
std::string ShownCell(TQELDBGrid* grid, const std::string& field) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), field)) {
      std::string text;
      grid->Column(i)->GetDisplayText(text);
      return text;
    }
  return "<no column " + field + ">";
}

// A day as the journal's date columns show it: dd.mm.yyyy.
std::string DayShown(TDateTime day) {
  Word year, month, dayOfMonth;
  DecodeDate(day, year, month, dayOfMonth);
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u", unsigned{dayOfMonth}, unsigned{month}, unsigned{year});
  return text;
}

// A click on the journal's first row gives its grid the keys; Insert makes
// a new row, whose date and kind are read as the grid shows them; Esc
// cancels it.
testing::AssertionResult NewJournalRowShowsItsDefaults(TBrowForm* window, TQELDBGrid* grid, TDateTime workingDate) {
  window->Show();
  Application->ProcessMessages();
  DemoWaitForWindowOf(grid);
  const TRect firstRow = grid->CellRect(grid->FixedCols(), grid->FixedRows());
  SimulateClick(grid, (firstRow.Left + firstRow.Right) / 2, (firstRow.Top + firstRow.Bottom) / 2);
  Application->ProcessMessages();
  if (!grid->Focused()) return testing::AssertionFailure() << "a click on the journal did not give it the keys";
  TDataSet* journal = grid->DataSource()->DataSet();
  SimulateKey(VK_INSERT, {}, 0, grid);
  Application->ProcessMessages();
  if (journal->State() != dsInsert) return testing::AssertionFailure() << "Insert made no new row";
  const std::string date = ShownCell(grid, "OPDATE");
  const std::string kind = ShownCell(grid, "KIND");
  SimulateKey(VK_ESCAPE, {}, 0, grid);
  Application->ProcessMessages();
  testing::AssertionResult result = testing::AssertionSuccess();
  if (date != DayShown(workingDate) || kind != "Приход")
    result = testing::AssertionFailure() << "the new row shows \"" << date << "\", \"" << kind << "\"; expected \""
                                         << DayShown(workingDate) << "\", \"Приход\"";
  if (journal->State() != dsBrowse) result = testing::AssertionFailure() << "Esc left the new row";
  return result;
}

// The administrator moves the current node with the drop menu's
// "Переместить": the server holds the move, and the tree of the next start
// shows the node under its new parent.
TEST(DemoRoad, TheAdministratorMovesATreeNodeAndItStaysMoved) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demoadmin/demoadmin", database.ConnectionString()});
  std::vector<std::string> boxes;
  const TModalHook previousHook = SetModalHook([&](TModalRequest& request) {
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  // "Учёт" (131101), a folder of "Организация", goes under "Кадры" (131100).
  auto parentIn = [](TClientForm* frame, Integer id) {
    TTreeNode* node = frame->DBTreeView->FindNode(id);
    return node && node->Parent() ? DBTreeNodeID(node->Parent()).AsInteger() : 0;
  };
  auto treeOf = [](TBrowForm* window) {
    TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
    return ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the move" : "the next start");
    TUnitsScope units;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    SimulateClick(window->OKBtn);
    Application->ProcessMessages();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    TClientForm* frame = treeOf(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(DemoGoToNode(frame, 131101));
    Application->ProcessMessages();
    if (run == 0) {
      EXPECT_EQ(parentIn(frame, 131101), 131099);
      EXPECT_TRUE(DemoMoveNode(frame, 131101, 131100, TMenuPick::Keys));
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(database.Scalar("SELECT parentid FROM tree_nodes WHERE id = 131101"), "131100");
    }
    EXPECT_EQ(parentIn(frame, 131101), 131100);
    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
  AdminMode = false;
}

}  // namespace
}  // namespace qel
