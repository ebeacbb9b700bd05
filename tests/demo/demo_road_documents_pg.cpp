// The demo's documents on the road a new user walks: the card of a journal
// operation moved along its route ("Черновик", "Проведена", "Закрыта") with
// the letters the first move writes and a move the route refuses. After
// each step the rows on the server are what the user did, and nothing else.
#include <gtest/gtest.h>

#include <deque>

#define QEL_DEMO_DIR std::string(QEL_TEST_DATA) + "/../../demo"
#include "demo/demo_road.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelgridfr.h"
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
  window->OKBtnClick(window->OKBtn);
  Application->ProcessMessages();
  window->SetWindowState(wsNormal);
  window->SetBounds(0, 0, 1280, 1000);
  Application->ProcessMessages();
  TTabSheet* tab = window->PageControl->PageCount() > 0 ? window->PageControl->Pages(0) : nullptr;
  auto* frame = ClassOrNil<TClientForm>(tab && tab->ControlCount() > 0 ? tab->Controls(0) : nullptr);
  if (!frame) return nullptr;
  frame->Perform(AM_LOCATENODE, node, 0);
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

// The texts of a column of the data set, first to last.
std::string DocumentsRoadColumn(TDataSet* dataSet, const std::string& field) {
  std::string all;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
    all += (all.empty() ? "" : ",") + dataSet->FieldByName(field)->AsString();
  dataSet->First();
  return all;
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
    struct Leave {
      ~Leave() { Application->DestroyComponents(); }
    } leave;
    TBrowForm* window = StartDemoRoadProgram();
    ASSERT_NE(window, nullptr);
    TClientForm* frame = DocumentsRoadLogIn(window, 131112);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(user.Shown(), "");
    TDataSet* journal = DocumentsRoadPanelList();
    ASSERT_TRUE(journal && journal->Active());
    // The journal's scenario that opens the card.
    auto* cardScenario = ClassOrNil<TWiz>(TreeDM->SplitterPanel()->FindComponent("CardWiz"));
    ASSERT_TRUE(cardScenario && cardScenario->Action());
    TAction* openCard = cardScenario->Action();
    EXPECT_EQ(openCard->Caption(), "Карточка операции");
    EXPECT_TRUE(openCard->Enabled());
    ASSERT_TRUE(journal->Locate("ID", Variant(5), {}));
    // The scenario is an item of the tree window's menu, under "Сценарии".
    std::vector<TComponent*> placed = frame->PlacedItems(openCard);
    ASSERT_EQ(placed.size(), 1u);
    auto* cardItem = ClassOrNil<TMenuItem>(placed[0]);
    ASSERT_NE(cardItem, nullptr);
    ASSERT_TRUE(cardItem->Parent());
    EXPECT_EQ(cardItem->Parent()->Caption(), "Сценарии");
    auto openCardFromMenu = [&] {
      cardItem->Click();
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
      EXPECT_EQ(DocumentsRoadColumn(route, "NAME"), states);
      EXPECT_EQ(resolutions->FieldByName("NEXTSTATENAME")->AsString(), next);
      EXPECT_TRUE(card->NextStateBtn->Visible());
      EXPECT_EQ(card->NextStateBtn->Caption(), "Переход");
      EXPECT_EQ(card->NextStatePanel->Caption(), next);
      EXPECT_TRUE(DemoRoadStepShows(pictures, picture, card, card->NextStateBtn));
      return card;
    };
    auto moveOn = [&](const std::string& states, const std::string& next, const std::string& picture) {
      user.windows.push_back([&, states, next, picture](TCustomForm* form) {
        TWizCardForm* card = seeCard(form, states, next, picture);
        if (!card) return;
        user.answers = {mrYes};
        DocumentsRoadClick(card->NextStateBtn);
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

}  // namespace
}  // namespace qel
