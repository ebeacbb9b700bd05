// The demo's documents on the road a new user walks: the card of a journal
// operation moved along its route ("Черновик", "Проведена", "Закрыта") with
// the letters the first move writes and a move the route refuses. After
// each step the rows on the server are what the user did, and nothing else.
#include <gtest/gtest.h>

#include <deque>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "demo/demo_menus.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelgridfr.h"
#include "forms/qelselectf.h"
#include "platform/ui/dbctrls.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/datetime.h"
#include "forms/qelwizcardf.h"
#include "forms/qelwizf.h"
#include "platform/classes/actions.h"
#include "grids/qeldbgrids.h"

namespace qel {
namespace {

using namespace demoroad;

// The user at the screen: what each modal window gets done to it, the
// answers to the questions, and what the program asked and showed.
struct DocumentsRoadUser {
  std::deque<std::function<void(TCustomForm*)>> windows;
  std::deque<Integer> answers;
  std::vector<std::string> questions;
  std::vector<std::string> boxes;
  // Done once while the next question or message shows, before the user
  // answers it: what the run that asked is held at.
  std::function<void()> whileBoxShows;

  std::string Shown() {
    std::string all;
    for (const std::string& text : boxes) all += "[" + text + "] ";
    boxes.clear();
    return all;
  }
};

TModalHook WatchDocumentsRoadUser(DocumentsRoadUser& user) {
  return SetModalHook([&user](TModalRequest& request) -> Integer {
    if (request.Kind == TModalKind::Form) {
      auto* form = ClassOrNil<TCustomForm>(request.Subject);
      if (user.windows.empty() || !form) {
        user.boxes.push_back("an unexpected window: " + request.Caption);
        return Integer{mrCancel};
      }
      auto work = std::move(user.windows.front());
      user.windows.pop_front();
      work(form);
      return Integer{0};
    }
    if (request.Kind == TModalKind::PopupMenu) return Integer{0};
    // A question while the user has an answer ready; any other box is a
    // message, taken note of and closed.
    if (auto held = std::exchange(user.whileBoxShows, nullptr)) held();
    if (!user.answers.empty()) {
      user.questions.push_back(request.Text);
      const Integer answer = user.answers.front();
      user.answers.pop_front();
      return answer;
    }
    user.boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
}

// The program started on the demo database as the demo user, the main
// window given the screen, the tree window at the node.
TClientForm* DocumentsRoadLogIn(TBrowForm* window, Integer node) {
  SimulateClick(window->OKBtn);
  Application->ProcessMessages();
  window->SetWindowState(wsNormal);
  window->SetBounds(0, 0, 1280, 1000);
  Application->ProcessMessages();
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  auto* frame = ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  if (!frame) return nullptr;
  EXPECT_TRUE(DemoGoToNode(frame, node));
  Application->ProcessMessages();
  return frame;
}

TDataSet* DocumentsRoadPanelList() {
  auto* gridFrame = TreeDM && TreeDM->SplitterPanel()
                        ? ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"))
                        : nullptr;
  return gridFrame && gridFrame->DBGrid && gridFrame->DBGrid->DataSource()
             ? gridFrame->DBGrid->DataSource()->DataSet()
             : nullptr;
}

// The centre of a control, clicked as the mouse does.
void DocumentsRoadClick(TControl* control) {
  SimulateClick(control, control->Width() / 2, control->Height() / 2);
  Application->ProcessMessages();
}

// A point of a control clicked as the mouse does.
void DocumentsRoadClickAt(TControl* control, Integer x, Integer y) {
  SimulateClick(control, x, y);
  Application->ProcessMessages();
}

// A road's windows are closed when it ends, also when a step stops it, so
// that the next road starts the program anew.
struct DocumentsRoadWindowsClosed {
  ~DocumentsRoadWindowsClosed() { Application->DestroyComponents(); }
};

// Runs the scenario of the panel as the user does: the "Меню" button's
// drop-down, its "Сценарии" sub-menu and the scenario's item there.
testing::AssertionResult DocumentsRoadScenario(TClientForm* frame, const std::string& caption,
                                               TMenuPick how = TMenuPick::Click) {
  return DemoPickFromToolButton(frame->MainMenuTB, {"Сценарии", caption}, how);
}

// The text typed into the cell of the field, then, unless the cell is the
// last one the user fills, Enter (the window system gives it the character
// CR).
void DocumentsRoadType(TQELDBGrid* grid, const std::string& field, const std::string& text, bool enter = true) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), field)) grid->SetDataVector(i);
  SimulateKey(0, {}, text[0], grid);
  SimulateText(text.substr(1));
  if (enter) SimulateKey(VK_RETURN, {}, '\r');
  Application->ProcessMessages();
}

// The texts of a column of the data set, first to last.
std::string DocumentsRoadColumn(TDataSet* dataSet, const std::string& field) {
  std::string all;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    all += (all.empty() ? "" : ",") + dataSet->FieldByName(field)->AsString();
  dataSet->First();
  return all;
}

// Whether the control, or the editor it shows, takes the keys.
bool DocumentsRoadHasKeys(TWinControl* control) {
  TWinControl* focused = FocusedControl();
  return focused && (focused == control || focused->Parent() == control);
}

// "Далее" pressed with an entry of the page left empty: the page stays
// open, its one message names the field as the user knows it, and the
// entry takes the keys.
testing::AssertionResult DocumentsRoadNextRefused(DocumentsRoadUser& user, TWizForm* page,
                                                  const std::string& caption, TWinControl* entry) {
  DocumentsRoadClick(page->OkSpeedBtn);
  const std::string shown = user.Shown();
  if (shown != "[Внимание!: Поле «" + caption + "» должно быть заполнено] ")
    return testing::AssertionFailure() << "\"Далее\" without «" << caption << "» shows " << shown;
  if (page->ModalResult() != mrNone || !page->Visible())
    return testing::AssertionFailure() << "\"Далее\" without «" << caption << "» left the page";
  if (!DocumentsRoadHasKeys(entry))
    return testing::AssertionFailure() << "the entry of «" << caption << "» does not take the keys";
  return testing::AssertionSuccess();
}

// A double click on "Далее" as the window system queues it: its second
// press comes while the first one's step still runs.
void DocumentsRoadDoubleClickNext(TWizForm* page) {
  TControl* next = page->OkSpeedBtn;
  PostDblClick(next, next->Width() / 2, next->Height() / 2);
}

// The rest of a double click on the "Далее" of the page before, once this
// page shows: its second press goes to the button now under the mouse,
// this page's "Далее", and does nothing there.
testing::AssertionResult DocumentsRoadDoubleClickEndsHere(DocumentsRoadUser& user, TWizForm* page) {
  SimulateSecondPressOfDoubleClick(page->OkSpeedBtn);
  Application->ProcessMessages();
  const std::string shown = user.Shown();
  if (!shown.empty()) return testing::AssertionFailure() << "the second press shows " << shown;
  if (page->ModalResult() != mrNone || !page->Visible())
    return testing::AssertionFailure() << "the second press left the page " << page->Caption();
  return testing::AssertionSuccess();
}

// F7 on the department's cell of the grid opens the select form of the
// departments ("Отделы"), where "Склад", four rows below the first, is
// chosen with the keys and OK.
void DocumentsRoadPickStore(DocumentsRoadUser& user, TQELDBGrid* grid, const std::string& pictures) {
  auto opened = std::make_shared<bool>(false);
  user.windows.push_front([opened, pictures](TCustomForm* form) {
    *opened = true;
    auto* select = ClassOrNil<TSelectForm>(form);
    ASSERT_NE(select, nullptr) << form->ClassName();
    EXPECT_EQ(select->Caption(), "Отделы");
    TDataSet* departments = select->ObjTable();
    ASSERT_TRUE(departments && departments->Active());
    EXPECT_EQ(departments->RecordCount(), 6);
    TQELDBGrid* list = select->DBGrid->DBGrid;
    // The list takes the keys as the form shows, at the department the
    // cell holds (none yet: the first).
    Application->ProcessMessages();
    EXPECT_TRUE(DocumentsRoadHasKeys(list));
    EXPECT_EQ(departments->RecNo(), 1);
    for (int down = 0; down < 4; ++down) SimulateKey(VK_DOWN);
    Application->ProcessMessages();
    EXPECT_EQ(departments->FieldByName("NAME")->AsString(), "Склад");
    if (!pictures.empty()) {
      EXPECT_TRUE(DemoRoadStepShows(pictures, "d6-hire-select", select, list));
    }
    DocumentsRoadClick(select->OkBtn);
  });
  SimulateKey(VK_F7, {}, 0, grid);
  Application->ProcessMessages();
  EXPECT_TRUE(*opened) << "F7 opened no select form";
  // The department's name shows in the cell at once.
  std::string shown;
  grid->SelectedVector()->GetDisplayText(shown);
  EXPECT_EQ(shown, "Склад");
}

const char* const kOperationRoute =
    "SELECT string_agg(typeid::text, ',' ORDER BY id) FROM operation_states WHERE opid = 5";
// Everything of the journal but the route of operation 5 and the letters.
const char* const kEverythingElse =
    "SELECT md5(string_agg(t, '|' ORDER BY t)) FROM ("
    " SELECT o::text AS t FROM operations o"
    " UNION ALL SELECT s::text FROM operation_states s WHERE s.opid <> 5"
    " UNION ALL SELECT s::text FROM staff s) everything";

TEST(DemoRoad, AnOperationsCardMovesItAlongItsRouteAndWritesTheLetters) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  DocumentsRoadUser user;
  const TModalHook previousHook = WatchDocumentsRoadUser(user);
  const std::string pictures = DemoRoadPictureFolder();
  const std::string before = database.Scalar(kEverythingElse);
  {
    TUnitsScope units;
    // A step that stops the road still leaves no window for the next one.
    DocumentsRoadWindowsClosed closed;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = DocumentsRoadLogIn(window, 131112);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(user.Shown(), "");
    TDataSet* journal = DocumentsRoadPanelList();
    ASSERT_TRUE(journal && journal->Active());
    // The operation found as the user finds it: F4 over the journal, its
    // number typed into the search form, OK.
    {
      auto* gridFrame = ClassOrNil<TGridFrame>(TreeDM->SplitterPanel()->FindComponent("GridFrame"));
      ASSERT_TRUE(gridFrame && gridFrame->DBGrid);
      TQELDBGrid* grid = gridFrame->DBGrid;
      DemoWaitForWindowOf(grid);
      const TRect cell = grid->CellRect(grid->FixedCols(), grid->FixedRows());
      DocumentsRoadClickAt(grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
      user.windows.push_back([](TCustomForm* form) {
        auto* search = ClassOrNil<TSearchForm>(form);
        ASSERT_NE(search, nullptr) << form->ClassName();
        EXPECT_TRUE(DemoTypeSearchCondition(search->SearchGrid, "ID", "5"));
        SimulateClick(search->OkBtn);
      });
      Application->Idle();  // the actions follow the grid
      SimulateKey(VK_F4, {}, 0, grid);
      Application->ProcessMessages();
      EXPECT_TRUE(user.windows.empty()) << "F4 opened no search form";
      ASSERT_EQ(user.Shown(), "");
      journal = DocumentsRoadPanelList();
      ASSERT_TRUE(journal && journal->Active());
      ASSERT_EQ(journal->RecordCount(), 1);
      ASSERT_EQ(journal->FieldByName("ID")->AsInteger(), 5);
    }
    // The journal's scenario that opens the card, from the window's menu.
    auto openCardFromMenu = [&] {
      EXPECT_TRUE(DocumentsRoadScenario(frame, "Карточка операции"));
      Application->ProcessMessages();
    };
    EXPECT_EQ(database.Scalar(kOperationRoute), "1");

    // The card as the user finds it in each state: the operation, its
    // states (the current one first) and the state "Переход" leads to.
    auto seeCard = [&](TCustomForm* form, const std::string& states, const std::string& next,
                       const std::string& picture) -> TWizCardForm* {
      auto* card = ClassOrNil<TWizCardForm>(form);
      EXPECT_NE(card, nullptr) << form->ClassName();
      if (!card) return nullptr;
      EXPECT_EQ(card->Caption(), "Операция - карточка");
      // The card's lists: the resolutions of the current state, whose
      // master is the route of the operation, whose master is the operation.
      TDataSet* resolutions = card->EventsDBGrid->DataSource()->DataSet();
      TDataSet* route = resolutions && resolutions->DataSource() ? resolutions->DataSource()->DataSet() : nullptr;
      TDataSet* shown = route && route->DataSource() ? route->DataSource()->DataSet() : nullptr;
      EXPECT_TRUE(resolutions && route && shown);
      if (!resolutions || !route || !shown) return nullptr;
      EXPECT_EQ(shown->FieldByName("ID")->AsInteger(), 5);
      EXPECT_EQ(shown->RecordCount(), 1);
      // The employee is named through the operation's key to the staff.
      TField* employee = shown->FindField("STAFFNAME");
      EXPECT_TRUE(employee && employee->Lookup());
      EXPECT_EQ(employee ? employee->AsString() : "", "Попов Сергей");
      EXPECT_EQ(DocumentsRoadColumn(route, "NAME"), states);
      EXPECT_EQ(resolutions->FieldByName("NEXTSTATENAME")->AsString(), next);
      EXPECT_TRUE(card->NextStateBtn->Visible());
      EXPECT_EQ(card->NextStateBtn->Caption(), "Переход");
      EXPECT_EQ(card->NextStatePanel->Caption(), next);
      // The row under the card: the next state written on the row's own
      // blue, after a gap that is no box.
      {
        TPanel* row = card->ButtomPanel;
        auto picture = GrabControl(row);
        const Integer middle = row->Height() / 2;
        const TColor ground = picture->Canvas()->Pixels(2, middle);
        EXPECT_EQ(picture->Canvas()->Pixels(card->Shape1c->Left() + card->Shape1c->Width() / 2, middle), ground);
        EXPECT_EQ(picture->Canvas()->Pixels(card->NextStatePanel->Left() + 2, card->NextStatePanel->Top() + 2),
                  ground);
      }
      EXPECT_TRUE(DemoRoadStepShows(pictures, picture, card, card->NextStateBtn));
      return card;
    };
    // "Переход" double-clicked: the question holds the first press's move
    // while the second press arrives, and the operation moves one state.
    auto moveOn = [&](const std::string& states, const std::string& next, const std::string& picture) {
      user.windows.push_back([&, states, next, picture](TCustomForm* form) {
        TWizCardForm* card = seeCard(form, states, next, picture);
        if (!card) return;
        user.answers = {mrYes};
        user.whileBoxShows = [] { Application->ProcessMessages(); };
        TControl* move = card->NextStateBtn;
        PostDblClick(move, move->Width() / 2, move->Height() / 2);
      });
      openCardFromMenu();
      EXPECT_TRUE(user.windows.empty()) << "the card did not open";
      EXPECT_EQ(user.questions,
                std::vector<std::string>{"Сохранить изменения и перейти в следующее состояние?\r(" + next + ")"});
      user.questions.clear();
      EXPECT_EQ(user.Shown(), "");
    };

    // The draft is posted: the accountants get their letters.
    moveOn("Черновик", "Проведена", "d1-card-draft");
    EXPECT_EQ(database.Scalar(kOperationRoute), "1,2");
    EXPECT_EQ(database.Scalar("SELECT string_agg(recipient, ',' ORDER BY id) FROM operation_letters"),
              "buh@demo.example,director@demo.example");
    EXPECT_EQ(database.Scalar("SELECT lettertext FROM operation_letters ORDER BY id LIMIT 1"),
              "<html><body><p>Здравствуйте, Петрова Анна Сергеевна!</p>"
              "<p>Операция журнала <a href=\"http://localhost:8077/QEL/5/1/R\">№ 5 от 04.07.2020</a>"
              " проведена и передана вам.</p><p>Дата операции: 04.07.2020.</p>"
              "<p>Это письмо написала программа QEL, отвечать на него не нужно.</p></body></html>");

    // Closed: leaving "Проведена" tells nobody.
    moveOn("Проведена,Черновик", "Закрыта", "d2-card-posted");
    EXPECT_EQ(database.Scalar(kOperationRoute), "1,2,3");
    EXPECT_EQ(database.Scalar("SELECT count(*) FROM operation_letters"), "2");

    // Opening a closed operation again is the administrator's: the card
    // shows the server's refusal and stays open; "Выход" closes it.
    user.windows.push_back([&](TCustomForm* form) {
      TWizCardForm* card = seeCard(form, "Закрыта,Проведена,Черновик", "Проведена", "d3-card-closed");
      if (!card) return;
      user.answers = {mrYes};
      DocumentsRoadClick(card->NextStateBtn);
      ASSERT_EQ(user.boxes.size(), 1u) << user.Shown();
      EXPECT_NE(user.boxes[0].find("Закрытую операцию может открыть вновь только администратор."), std::string::npos)
          << user.boxes[0];
      user.boxes.clear();
      EXPECT_TRUE(card->Visible());
      user.answers = {mrYes};
      DocumentsRoadClick(card->CancelSpeedBtn);
      EXPECT_EQ(card->ModalResult(), mrCancel);
    });
    openCardFromMenu();
    EXPECT_TRUE(user.windows.empty()) << "the card did not open";
    EXPECT_EQ(user.questions, (std::vector<std::string>{"Сохранить изменения и перейти в следующее состояние?\r(Проведена)",
                                                        "Закрыть окно?"}));
    EXPECT_EQ(user.Shown(), "");
    EXPECT_EQ(database.Scalar(kOperationRoute), "1,2,3");
    EXPECT_EQ(database.Scalar("SELECT count(*) FROM operation_letters"), "2");
    EXPECT_EQ(database.Scalar(kEverythingElse), before);
    // The journal goes on as before.
    EXPECT_TRUE(journal->Active());
    EXPECT_EQ(journal->FieldByName("ID")->AsInteger(), 5);
  }
  SetModalHook(previousHook);
  // The next road starts as the first did, without this database's
  // connections.
  DemoRoadCloseConnections();
}

// The scenario "Новая операция" of the journal: a page at a new operation
// dated with the working date (its row dropped with Esc is started anew by
// "Далее"); the amount and the note typed in the grid, a double click on
// "Далее" writes it once and opens its card, a draft on its way to
// "Проведена". A second one without an amount is kept on its page, which
// names the amount, and left with "Выход" writes nothing.
TEST(DemoRoad, TheNewOperationScenarioWritesADraftAndOpensItsCard) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  DocumentsRoadUser user;
  const TModalHook previousHook = WatchDocumentsRoadUser(user);
  const std::string pictures = DemoRoadPictureFolder();
  const std::string journalBefore =
      database.Scalar("SELECT md5(string_agg(o::text, '|' ORDER BY o.id)) FROM operations o");
  {
    TUnitsScope units;
    DocumentsRoadWindowsClosed closed;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = DocumentsRoadLogIn(window, 131112);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(user.Shown(), "");
    TComponent* scenario = TreeDM->SplitterPanel()->FindComponent("NewWiz");

    auto newPage = [&](bool write) {
      user.windows.push_back([&, write](TCustomForm* form) {
        auto* page = ClassOrNil<TWizForm>(form);
        ASSERT_NE(page, nullptr) << form->ClassName();
        EXPECT_EQ(page->Caption(), "Новая операция - сумма и примечание");
        auto* newFrame = ClassOrNil<TGridFrame>(scenario->FindComponent("NewFrame"));
        ASSERT_TRUE(newFrame && newFrame->DBGrid);
        TQELDBGrid* grid = newFrame->DBGrid;
        TDataSet* journal = grid->DataSource()->DataSet();
        EXPECT_EQ(journal->State(), dsInsert);
        EXPECT_EQ(journal->FieldByName("OPDATE")->AsDateTime(), Date());
        EXPECT_EQ(journal->FieldByName("KIND")->AsString(), "Приход");
        Application->ProcessMessages();  // the page settles as the user sees it
        EXPECT_TRUE(DocumentsRoadHasKeys(grid));
        if (write) {
          // Esc drops the new row; "Далее" starts it anew on the page and
          // writes nothing.
          SimulateKey(VK_ESCAPE, {}, '\x1b');
          Application->ProcessMessages();
          EXPECT_EQ(journal->State(), dsBrowse);
          DocumentsRoadClick(page->OkSpeedBtn);
          EXPECT_EQ(user.Shown(),
                    "[demo@QEL: Новая операция начата заново: укажите её сумму и нажмите «Далее».] ");
          EXPECT_TRUE(page->Visible());
          EXPECT_EQ(journal->State(), dsInsert);
          EXPECT_EQ(journal->FieldByName("KIND")->AsString(), "Приход");
          EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations"), "3000");
          DocumentsRoadType(grid, "AMOUNT", "1500");
        }
        DocumentsRoadType(grid, "NOTE", "Аванс по договору", false);
        if (!write) {
          // Enter in the last column without an amount: the row is refused
          // with the field the user must fill, and the page's grid goes to
          // it; the journal window behind the page stays where it was.
          SimulateKey(VK_RETURN, {}, '\r');
          Application->ProcessMessages();
          ASSERT_EQ(user.boxes.size(), 1u) << user.Shown();
          EXPECT_NE(user.boxes[0].find("Поле «Сумма» должно быть заполнено"), std::string::npos) << user.boxes[0];
          user.boxes.clear();
          EXPECT_EQ(journal->State(), dsInsert);
          EXPECT_TRUE(SameText(grid->SelectedVector()->FieldName(), "AMOUNT"));
          EXPECT_EQ(Screen->ActiveForm(), page);
          // "Далее" asks for the amount on the page, and writes nothing.
          EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Сумма", grid));
          EXPECT_TRUE(SameText(grid->SelectedVector()->FieldName(), "AMOUNT"));
          EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations"), "3001");
          user.answers = {mrYes};
          DocumentsRoadClick(page->CancelSpeedBtn);
          return;
        }
        EXPECT_TRUE(DemoRoadStepShows(pictures, "d10-new-operation", page, grid));
        // The card of the new operation comes next: the step that wrote the
        // operation is held there while the double click's second press
        // arrives, and the operation is on the server once.
        user.windows.push_front([&](TCustomForm* form) {
          auto* card = ClassOrNil<TWizCardForm>(form);
          ASSERT_NE(card, nullptr) << form->ClassName();
          Application->ProcessMessages();
          EXPECT_EQ(user.Shown(), "");
          EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations"), "3001");
          EXPECT_EQ(card->NextStatePanel->Caption(), "Проведена");
          EXPECT_TRUE(DemoRoadStepShows(pictures, "d11-new-operation-card", card, card->NextStateBtn));
          user.answers = {mrYes};
          DocumentsRoadClick(card->CancelSpeedBtn);
        });
        DocumentsRoadDoubleClickNext(page);
      });
      EXPECT_TRUE(DocumentsRoadScenario(frame, "Новая операция", write ? TMenuPick::Keys : TMenuPick::Click));
      Application->ProcessMessages();
      EXPECT_TRUE(user.windows.empty()) << user.windows.size() << " windows were not shown";
      user.windows.clear();
      EXPECT_EQ(user.questions, std::vector<std::string>{"Закрыть окно?"});
      user.questions.clear();
      EXPECT_EQ(user.Shown(), "");
    };
    newPage(true);
    EXPECT_EQ(database.Scalar("SELECT concat_ws('|', o.opdate = current_date, o.kind, o.amount, o.note, "
                              "(SELECT string_agg(s.typeid::text, ',') FROM operation_states s WHERE s.opid = o.id)) "
                              "FROM operations o WHERE o.id > 3000"),
              "t|Приход|1500.00|Аванс по договору|1");
    newPage(false);
  }
  SetModalHook(previousHook);
  DemoRoadCloseConnections();
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM operations"), "3001");
  EXPECT_EQ(database.Scalar("SELECT md5(string_agg(o::text, '|' ORDER BY o.id)) FROM operations o WHERE o.id <= 3000"),
            journalBefore);
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM operation_states"), "3001");
}

// The scenario "Приём сотрудника" walks its three pages: the name and the
// department (F7 picks it in the select form), the post from the list of
// posts (and back to the first page and on again), the salary and the
// hire date; "Далее" on the last page with no salary is refused, naming
// it, with one it writes the employee and says whom. A second hire,
// starting on an empty page, cancelled on the second page leaves no row;
// a third one meets its new row dropped with Esc (started anew by
// "Далее"), every required entry left empty and every "Далее"
// double-clicked (the second press on the page the first one opened, or
// while the step of the first one runs), and writes its own employee alone.
TEST(DemoRoad, TheHiringScenarioWalksItsPagesAndACancelLeavesNoRow) {
  QEL_NEED_PG();
  DemoRoadCloseConnections();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  DocumentsRoadUser user;
  const TModalHook previousHook = WatchDocumentsRoadUser(user);
  const std::string pictures = DemoRoadPictureFolder();
  const std::string staffBefore = database.Scalar("SELECT md5(string_agg(s::text, '|' ORDER BY s.id)) FROM staff s");
  {
    TUnitsScope units;
    DocumentsRoadWindowsClosed closed;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = DocumentsRoadLogIn(window, 131150);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(user.Shown(), "");
    TComponent* scenario = TreeDM->SplitterPanel()->FindComponent("HireWiz");
    // The panel sends the user where the scenario is: the tool bar's button
    // and its sub-menu the road below goes through.
    auto* hint = ClassOrNil<TControl>(TreeDM->SplitterPanel()->FindComponent("HireHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->Caption().find("«" + frame->MainMenuTB->Caption() + "» на панели инструментов, «Сценарии»"),
              std::string::npos)
        << hint->Caption();
    EXPECT_TRUE(DemoRoadStepShows(pictures, "d4-hire-panel", window, hint));

    auto pageIs = [&](TCustomForm* form, const std::string& caption) {
      EXPECT_EQ(form->Caption(), "Приём сотрудника - " + caption);
      return ClassOrNil<TWizForm>(form);
    };
    // The pages' controls belong to the scenario, as its form text made them.
    auto gridOf = [&](TWizForm*) {
      auto* frame = ClassOrNil<TGridFrame>(scenario->FindComponent("DeptFrame"));
      return frame ? frame->DBGrid : nullptr;
    };
    // The first page: the name typed in the grid, the department picked
    // with F7 in the select form ("Склад", four rows below the first).
    auto nameAndDepartment = [&](const std::string& name, bool department,
                                 const std::string& picture) {
      user.windows.push_back([&, name, department, picture](TCustomForm* form) {
        TWizForm* page = pageIs(form, "фамилия и отдел");
        TQELDBGrid* grid = page ? gridOf(page) : nullptr;
        ASSERT_NE(grid, nullptr);
        TDataSet* hire = grid->DataSource()->DataSet();
        EXPECT_EQ(hire->State(), dsInsert);
        // The new row alone: no employee of an earlier run shows.
        EXPECT_EQ(hire->RecordCount(), 0);
        EXPECT_FALSE(page->WizBackAction->Enabled());
        EXPECT_FALSE(page->BackBtn->Enabled()) << "\"Назад\" looks pressable on the first page";
        Application->ProcessMessages();  // the page settles as the user sees it
        EXPECT_TRUE(DocumentsRoadHasKeys(grid));
        DocumentsRoadType(grid, "NAME", name);
        EXPECT_EQ(hire->FieldByName("NAME")->AsString(), name);
        if (department) {
          for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (SameText(grid->Column(i)->FieldName(), "DEPTNAME")) grid->SetDataVector(i);
          Application->ProcessMessages();
          ASSERT_TRUE(SameText(grid->SelectedVector()->FieldName(), "DEPTNAME"));
          Application->Idle();
          // The select form comes before the pages still to come.
          DocumentsRoadPickStore(user, grid, pictures);
          EXPECT_EQ(hire->FieldByName("DEPTID")->AsInteger(), 5);
        }
        EXPECT_TRUE(DemoRoadStepShows(pictures, picture, page, grid));
        DocumentsRoadClick(page->OkSpeedBtn);
      });
    };
    TDBComboBox* postBox = nullptr;
    auto post = [&](const std::function<void(TWizForm*)>& then) {
      user.windows.push_back([&, then](TCustomForm* form) {
        TWizForm* page = pageIs(form, "должность");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->WizBackAction->Enabled());
        EXPECT_TRUE(page->BackBtn->Enabled());
        postBox = ClassOrNil<TDBComboBox>(scenario->FindComponent("PostBox"));
        ASSERT_NE(postBox, nullptr);
        then(page);
      });
    };

    // The first hire, walked to its end.
    nameAndDepartment("Орлов Павел", true, "d5-hire-department");
    post([&](TWizForm* page) {
      EXPECT_EQ(postBox->Items()->Count(), 6);
      DocumentsRoadClick(page->BackBtn);  // back to the first page
    });
    user.windows.push_back([&](TCustomForm* form) {
      TWizForm* page = pageIs(form, "фамилия и отдел");
      ASSERT_NE(page, nullptr);
      TQELDBGrid* grid = gridOf(page);
      EXPECT_EQ(grid->DataSource()->DataSet()->FieldByName("NAME")->AsString(), "Орлов Павел");
      DocumentsRoadClick(page->OkSpeedBtn);
    });
    post([&](TWizForm* page) {
      EXPECT_TRUE(DocumentsRoadHasKeys(postBox));
      SimulateText("Кладовщик");
      Application->ProcessMessages();
      EXPECT_TRUE(DemoRoadStepShows(pictures, "d7-hire-post", page, postBox));
      DocumentsRoadClick(page->OkSpeedBtn);
    });
    user.windows.push_back([&](TCustomForm* form) {
      TWizForm* page = pageIs(form, "оклад и дата приёма");
      ASSERT_NE(page, nullptr);
      auto* salary = ClassOrNil<TDBEdit>(scenario->FindComponent("SalaryEdit"));
      auto* hired = ClassOrNil<TDBEdit>(scenario->FindComponent("HireDateEdit"));
      ASSERT_TRUE(salary && hired);
      // The working date, as the list's display format writes it.
      EXPECT_EQ(hired->Text(), FormatDateTime("dd.mm.yyyy", Date()));
      // No salary: the page keeps it open and asks for it.
      EXPECT_TRUE(DocumentsRoadHasKeys(salary));
      EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Оклад", salary));
      EXPECT_EQ(database.Scalar("SELECT count(*) FROM staff WHERE name = 'Орлов Павел'"), "0");
      SimulateText("65000");
      Application->ProcessMessages();
      EXPECT_TRUE(DemoRoadStepShows(pictures, "d8-hire-pay", page, salary));
      DocumentsRoadClick(page->OkSpeedBtn);
    });
    EXPECT_TRUE(DocumentsRoadScenario(frame, "Приём сотрудника", TMenuPick::Keys));
    Application->ProcessMessages();
    EXPECT_TRUE(user.windows.empty()) << user.windows.size() << " pages were not shown";
    user.windows.clear();
    // The scenario says whom it hired.
    EXPECT_EQ(user.Shown(), "[demo@QEL: Принят сотрудник Орлов Павел: отдел «Склад», должность «Кладовщик».] ");
    EXPECT_EQ(database.Scalar("SELECT concat_ws('|', s.name, d.name, s.post, s.hiredate = current_date, s.salary, "
                              "s.active) FROM staff s JOIN departments d ON d.id = s.deptid WHERE s.id > 40"),
              "Орлов Павел|Склад|Кладовщик|t|65000.00|t");

    // The second hire, cancelled on the second page.
    nameAndDepartment("Ветров Игорь", true, "d9-hire-second");
    post([&](TWizForm* page) {
      user.answers = {mrYes};
      DocumentsRoadClick(page->CancelSpeedBtn);
    });
    EXPECT_TRUE(DocumentsRoadScenario(frame, "Приём сотрудника"));
    Application->ProcessMessages();
    EXPECT_TRUE(user.windows.empty()) << user.windows.size() << " pages were not shown";
    user.windows.clear();
    EXPECT_EQ(user.questions, std::vector<std::string>{"Закрыть окно?"});
    user.questions.clear();
    EXPECT_EQ(user.Shown(), "");

    // The third hire, as a careful user meets the pages: each page's first
    // entry takes the keys as the page shows; "Далее" with a required entry
    // left empty keeps the page, names the entry and gives it the keys; a
    // double click on "Далее" goes one page on, and on the last page writes
    // the employee once.
    TQELDBGrid* grid = gridOf(nullptr);
    ASSERT_NE(grid, nullptr);
    auto entry = [&](const char* name) { return ClassOrNil<TWinControl>(scenario->FindComponent(name)); };
    auto pageShown = [&](TCustomForm* form, const std::string& caption) {
      TWizForm* page = pageIs(form, caption);
      Application->ProcessMessages();  // the page settles as the user sees it
      return page;
    };
    user.windows.push_back([&](TCustomForm* form) {
      TWizForm* page = pageShown(form, "фамилия и отдел");
      ASSERT_NE(page, nullptr);
      TDataSet* hires = grid->DataSource()->DataSet();
      EXPECT_EQ(hires->State(), dsInsert);
      EXPECT_EQ(hires->RecordCount(), 0) << "an earlier hire shows";
      EXPECT_TRUE(DocumentsRoadHasKeys(grid));
      // Esc drops what is typed, then the new row itself; "Далее" starts
      // the row anew and keeps the page, rather than letting the later
      // pages fill a row without a name.
      DocumentsRoadType(grid, "NAME", "Ветрова", false);
      SimulateKey(VK_ESCAPE, {}, '\x1b');
      SimulateKey(VK_ESCAPE, {}, '\x1b');
      Application->ProcessMessages();
      EXPECT_EQ(hires->State(), dsBrowse);
      DocumentsRoadClick(page->OkSpeedBtn);
      EXPECT_EQ(user.Shown(), "[demo@QEL: Строка нового сотрудника начата заново: укажите фамилию, имя и отдел и "
                              "нажмите «Далее».] ");
      EXPECT_TRUE(page->Visible());
      EXPECT_EQ(page->ModalResult(), mrNone);
      EXPECT_EQ(hires->State(), dsInsert);
      EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Фамилия и имя", grid));
      EXPECT_TRUE(SameText(grid->SelectedVector()->FieldName(), "NAME"));
      SimulateText("Ветрова Ирина");
      SimulateKey(VK_RETURN, {}, '\r');
      Application->ProcessMessages();
      EXPECT_EQ(hires->FieldByName("NAME")->AsString(), "Ветрова Ирина");
      EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Отдел", grid));
      ASSERT_TRUE(SameText(grid->SelectedVector()->FieldName(), "DEPTNAME"));
      Application->Idle();  // the actions follow the grid
      DocumentsRoadPickStore(user, grid, "");
      EXPECT_EQ(user.Shown(), "");
      // A double click whose first click takes the user to the next page.
      DocumentsRoadClick(page->OkSpeedBtn);
    });
    user.windows.push_back([&](TCustomForm* form) {
      TWizForm* page = pageShown(form, "должность");
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(DocumentsRoadDoubleClickEndsHere(user, page));
      EXPECT_TRUE(DocumentsRoadHasKeys(entry("PostBox")));
      EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Должность", entry("PostBox")));
      SimulateText("Программист");
      DocumentsRoadClick(page->OkSpeedBtn);
    });
    user.windows.push_back([&](TCustomForm* form) {
      TWizForm* page = pageShown(form, "оклад и дата приёма");
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(DocumentsRoadDoubleClickEndsHere(user, page));
      TWinControl* salary = entry("SalaryEdit");
      EXPECT_TRUE(DocumentsRoadHasKeys(salary));
      EXPECT_TRUE(DocumentsRoadNextRefused(user, page, "Оклад", salary));
      // A salary of nothing is the scenario's own refusal.
      SimulateText("0");
      DocumentsRoadClick(page->OkSpeedBtn);
      EXPECT_EQ(user.Shown(), "[demo@QEL: Укажите оклад больше нуля.] ");
      EXPECT_TRUE(page->Visible());
      SimulateKey(VK_BACK, {}, '\b', salary);
      SimulateText("72000");
      // The step that writes the employee is held at its message while the
      // double click's second press arrives.
      user.whileBoxShows = [&] { Application->ProcessMessages(); };
      DocumentsRoadDoubleClickNext(page);
    });
    EXPECT_TRUE(DocumentsRoadScenario(frame, "Приём сотрудника", TMenuPick::Keys));
    Application->ProcessMessages();
    EXPECT_TRUE(user.windows.empty()) << user.windows.size() << " pages were not shown";
    user.windows.clear();
    EXPECT_EQ(user.Shown(), "[demo@QEL: Принят сотрудник Ветрова Ирина: отдел «Склад», должность «Программист».] ");
    EXPECT_EQ(user.questions, std::vector<std::string>{});
    EXPECT_EQ(database.Scalar("SELECT string_agg(concat_ws('|', s.name, d.name, s.post, s.hiredate = current_date, "
                              "s.salary, s.active), ',' ORDER BY s.id) FROM staff s JOIN departments d "
                              "ON d.id = s.deptid WHERE s.id > 40"),
              "Орлов Павел|Склад|Кладовщик|t|65000.00|t,Ветрова Ирина|Склад|Программист|t|72000.00|t");
  }
  SetModalHook(previousHook);
  DemoRoadCloseConnections();
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM staff WHERE name = 'Ветров Игорь'"), "0");
  EXPECT_EQ(database.Scalar("SELECT md5(string_agg(s::text, '|' ORDER BY s.id)) FROM staff s WHERE s.id <= 40"),
            staffBefore);
  EXPECT_EQ(database.Scalar("SELECT count(*) FROM staff"), "42");
}

}  // namespace
}  // namespace qel
