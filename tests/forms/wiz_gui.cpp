// Wizards read from stored form text: the run over the pages (forward, back,
// cancel, pages passed over), the child steps at their points, the action
// that files the wizard, the page captions and the buttons of steps.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "forms/qelaccessctrls.h"
#include "forms/qeldllintf.h"
#include "forms/qelobjdm.h"
#include "forms/qelwizf.h"
#include "platform/classes/actions.h"
#include "platform/classes/datamodule.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {

// The steps' journal: the names of the probes that ran, in order.
std::vector<std::string>& WizJournal() {
  // One journal for the whole program, shared by every probe; SetUp clears it, and a test with
  // several runs clears it in between.
  static std::vector<std::string> journal;
  return journal;
}

// A step that writes its name into the journal and answers its Answer.
class TWizProbe : public TY {
  QEL_CLASS(TWizProbe, TY)

public:
  explicit TWizProbe(TComponent* owner) : TY(owner) {}
  // The name is written before During runs, so a step started from During is listed after this
  // one. Answer is read last, so During may still change it. A positive answer stops the command
  // or run that the step belongs to; one below 1 lets it go on.
  Integer DoIt(TYA*) override {
    WizJournal().push_back(Name());
    if (During) During();
    return Answer;
  }
  Integer Answer = 0;
  // Done while the step runs: the moment its command is held at.
  std::function<void()> During;
};

// The module that holds a wizard: it offers the action bar.
class TWizHolder : public TDataModule, public IXQELClientForm, public IXQELActionBar {
  QEL_CLASS(TWizHolder, TDataModule)
  QEL_INTERFACES

public:
  explicit TWizHolder(TComponent* owner) : TDataModule(owner) {}
  TRootEnv* GetRootEnv() override { return nullptr; }
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  // The same number as in TWizHostForm and in the FormID of the tests' access entries, which ties
  // those rights to this window.
  Integer GetObjectID() override { return 7; }
  std::string GetObjectText() override { return {}; }
  void SetBoundsAndShow(Integer, Integer, Integer, Integer) override {}
  void RefreshTree() override {}
  // Keeps the bare pointer, which the holder does not own. One element in `placed` means that the
  // action was filed once.
  void PlaceAction(TBasicAction* action, TObjList*) override { placed.push_back(action); }

  // Has the signature of a page's OnGetWizEnabled event; clearing the flag takes the page out of
  // the run.
  void Disable(TObject*, bool& enabled) { enabled = false; }

  std::vector<TBasicAction*> placed;
};

// The window that hosts a wizard's module, numbered for the access rights.
class TWizHostForm : public TForm, public IXQELClientForm {
  QEL_CLASS(TWizHostForm, TForm)
  QEL_INTERFACES

public:
  explicit TWizHostForm(TComponent* owner) : TForm(owner, 0) {}
  TRootEnv* GetRootEnv() override { return nullptr; }
  void ClientFormReserved2() override {}
  void ClientFormReserved3() override {}
  void ClientFormReserved4() override {}
  void ClientFormReserved5() override {}
  Integer GetObjectID() override { return 7; }
  std::string GetObjectText() override { return {}; }
  void SetBoundsAndShow(Integer, Integer, Integer, Integer) override {}
  void RefreshTree() override {}
};

QEL_RTTI(TWizHostForm) { c.Implements<IXQELClientForm>(); }
// Publishes Answer as a property, so that stored form text can set it too; 0 is the default.
QEL_RTTI(TWizProbe) { c.Property("Answer", &TWizProbe::Answer, &TWizProbe::Answer).Default(0); }
QEL_RTTI(TWizHolder) {
  c.Implements<IXQELClientForm>();
  c.Implements<IXQELActionBar>();
}

namespace {

// The part of the caption before "@" is the group of the wizard's action, the rest the name shown
// on the pages. The middle page has a button with a step of its own, whose running shows in the
// journal.
const char* const kThreePages = R"(object Holder: TWizHolder
  object Wiz: TWiz
    Caption = 'Отчеты@Остатки'
    ImageIndex = 7
    object Page1: TWizForm
      WizCaption = 'Первая'
    end
    object Page2: TWizForm
      WizCaption = 'Вторая'
      object Print: tyButton
        Caption = 'Печать'
        RequestText = 'Печатать остатки?'
        object PrintStep: TWizProbe
        end
      end
    end
    object Page3: TWizForm
      WizCaption = 'Третья'
    end
    object WizStart: TWizProbe
      OnResult = 99
    end
    object WizFinal: TWizProbe
      OnResult = 99
    end
  end
end)";

using TMove = std::function<void(TWizForm*)>;

// These call the page's click handlers directly. The test of repeated presses goes through the
// actions instead, as a button would.
const TMove kNext = [](TWizForm* page) { page->WizNextMIClick(page); };
const TMove kBack = [](TWizForm* page) { page->WizBackMIClick(page); };
const TMove kCancel = [](TWizForm* page) { page->WizCancelMIClick(page); };

// Runs a wizard with a scripted user: each page shown takes one entry of `moves`, each message box
// one of `answers`. What was shown and asked is logged for comparison, and a request with no entry
// left fails the test.
class WizardTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    InitializeUnits();
    // TextToComponent makes objects from the class names in the text, so the test's own classes
    // have to be registered before Load.
    RegisterClasses({TWizProbe::StaticClass(), TWizHolder::StaticClass()});
    WizJournal().clear();
    answer = [this](TModalRequest& request) -> Integer {
      // Whatever is not a form is a message box. One that the test did not expect is reported and
      // answered with No.
      if (request.Kind != TModalKind::Form) {
        questions.push_back(request.Text);
        if (answers.empty()) {
          ADD_FAILURE() << "an unexpected question: " << request.Text;
          return mrNo;
        }
        const Integer reply = answers.front();
        answers.pop_front();
        return reply;
      }
      auto* page = ClassOrNil<TWizForm>(request.Subject);
      if (!page) return mrCancel;
      shown.push_back(page->Name());
      // Read before the move runs, so it is the state in which the user finds the page.
      backEnabled.push_back(page->WizBackAction->Enabled());
      // The cancel ends this showing, so a run longer than its script fails instead of going on.
      if (moves.empty()) {
        ADD_FAILURE() << "no move left for " << page->Name();
        return mrCancel;
      }
      // Copied and removed before the call: the function stays alive while it runs, and a move may
      // itself change the queue.
      TMove move = moves.front();
      moves.pop_front();
      move(page);
      // 0 leaves the decision to the ModalResult that the move has set on the page.
      return Integer{0};
    };
  }
  void TearDown() override {
    GuiTest::TearDown();
    FreeQELApp();
  }

  // The text must hold a TWiz named "Wiz", since the cast is unchecked. The client module is set
  // so that tests can follow its view count through a run.
  TWizHolder* Load(const char* text = kThreePages) {
    holder = Own(Create<TWizHolder>(nullptr));
    EXPECT_TRUE(TextToComponent(text, holder));
    wiz = static_cast<TWiz*>(holder->FindComponent("Wiz"));
    objDM = Own(Create<TObjDM>(nullptr));
    wiz->SetClientModule(objDM);
    return holder;
  }
  // Counts from 0 in the order of the stored text, so Page(0) is "Page1". After a page is deleted
  // the later ones move up.
  TWizForm* Page(int index) { return static_cast<TWizForm*>(wiz->GetForm(index)); }
  // Only for steps that are TWizProbe; the cast does not check it.
  TWizProbe* Step(TComponent* owner, const std::string& name) {
    return static_cast<TWizProbe*>(FindStep(owner, name));
  }
  // Gives the wizard's bare result: -1 after a run over pages, whether finished or cancelled, 0
  // when there was no page to show, or the start step's positive answer.
  Integer Run() { return wiz->Accept(nullptr); }

  TWizHolder* holder = nullptr;
  TObjDM* objDM = nullptr;  // the module of the client view
  TWiz* wiz = nullptr;
  std::deque<TMove> moves;
  std::deque<Integer> answers;
  // One entry per showing, so a page visited again after Back appears again.
  std::vector<std::string> shown;
  std::vector<bool> backEnabled;
  std::vector<std::string> questions;
};

using Journal = std::vector<std::string>;
using Names = std::vector<std::string>;

TEST_F(WizardTest, StoredTextMakesTheWizardItsPagesAndItsFiledAction) {
  Load();
  ASSERT_EQ(wiz->FormCount(), 3);
  EXPECT_EQ(Page(0)->Wiz(), wiz);
  // The wizard's name after the last "@", then " - ", then the page's WizCaption.
  EXPECT_EQ(Page(0)->Caption(), "Остатки - Первая");
  EXPECT_EQ(Page(2)->Caption(), "Остатки - Третья");
  TAction* action = wiz->Action();
  ASSERT_NE(action, nullptr);
  // The first page owns the action and keeps it in its action list; the wizard only refers to it.
  EXPECT_EQ(action->Owner(), Page(0));
  EXPECT_EQ(action->ActionList(), Page(0)->ActionList);
  // The group "Отчеты" from the caption is added below the general group "Сценарии".
  EXPECT_EQ(action->Category(), "*\\Сценарии\\Отчеты");
  EXPECT_EQ(action->Caption(), "Остатки");
  EXPECT_EQ(action->Hint(), "Отчеты@Остатки");
  EXPECT_TRUE(action->Enabled());
  EXPECT_EQ(holder->placed, std::vector<TBasicAction*>{action});
  // A new caption renames every page.
  wiz->SetCaption("Склад");
  EXPECT_EQ(Page(1)->Caption(), "Склад - Вторая");
}

TEST_F(WizardTest, NextThroughThePagesFinishesOnTheLastAndRunsTheFinalStep) {
  Load();
  // Starts as the opposite of what is expected, so the check also fails if the third move never
  // runs.
  bool actionEnabledMeanwhile = true;
  Integer viewsMeanwhile = 0;
  // Reads the state while the last page is still open, then finishes the run.
  moves = {kNext, kNext, [&](TWizForm* page) {
             actionEnabledMeanwhile = wiz->Action()->Enabled();
             viewsMeanwhile = objDM->ViewCount();
             kNext(page);
           }};
  // Started through the action, as from a menu, because the action's own state during the run is
  // under test.
  wiz->Action()->Execute();
  EXPECT_EQ(shown, (Names{"Page1", "Page2", "Page3"}));
  // Next on the last page gives mrOk; on an earlier page it gives mrYes.
  EXPECT_EQ(Page(2)->ModalResult(), mrOk);
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "WizFinal"}));
  // Off for as long as the run lasts, so the wizard cannot be started again from within itself.
  EXPECT_FALSE(actionEnabledMeanwhile);
  EXPECT_TRUE(wiz->Action()->Enabled());
  // Each Next shows the client view once more; the end of the run shows it
  // anew.
  EXPECT_EQ(viewsMeanwhile, 2);
  // The count stood at 2 on the last page; showing the view anew sets it back to 0.
  EXPECT_EQ(objDM->ViewCount(), 0);
  // Back is off on the first page only.
  EXPECT_EQ(backEnabled, (std::vector<bool>{false, true, true}));

  // A second run of the same wizard has to start from the first page again, although the pages
  // still hold their results from the first run.
  moves = {kNext, kNext, kNext};
  EXPECT_EQ(Run(), -1);
}

TEST_F(WizardTest, BackReturnsAndOnlyForwardDisablesItEverywhere) {
  Load();
  // Page1 on, Page2 back, Page1 on, Page2 on, Page3 finish: five moves for five showings.
  moves = {kNext, kBack, kNext, kNext, kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page1", "Page2", "Page1", "Page2", "Page3"}));

  // Either flag alone is enough to turn Back off, the wizard's own or that of the pages.
  struct {
    bool wizard, page;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wizard ? "wizard" : "page");
    // Both flags are set in each round, so the second round also clears the wizard's flag left by
    // the first.
    wiz->SetOnlyForward(c.wizard);
    for (int i = 0; i < 3; ++i) Page(i)->SetOnlyForward(c.page);
    backEnabled.clear();
    moves = {kNext, kNext, kNext};
    Run();
    EXPECT_EQ(backEnabled, (std::vector<bool>{false, false, false}));
  }
}

TEST_F(WizardTest, PagesDisabledOrHiddenByRightsArePassedOver) {
  Load();
  // The middle page disabled by its event.
  Page(1)->OnGetWizEnabled = EventOf<&TWizHolder::Disable>(holder);
  // Two moves for three pages: if the disabled page were shown after all, the script would run out
  // and fail the test.
  moves = {kNext, kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page1", "Page3"}));
  // The neighbours are found past the disabled page in both directions.
  EXPECT_EQ(Page(0)->NextForm(), Page(2));
  EXPECT_EQ(Page(2)->PriorForm(), Page(0));
  // The event is taken off again, so that in the second half only the rights decide.
  Page(1)->OnGetWizEnabled = {};

  // The first page hidden by the rights for its caption in the window that
  // hosts the wizard: the run starts on the second.
  Own(Create<TWizHostForm>(nullptr))->InsertComponent(holder);
  auto* entry = Create<TQELAccessObject>();
  entry->FormID = 7;
  // An entry with this key hides what it names; the pages without an entry are still shown.
  entry->Key = WizVisibleRight;
  // The entry has to carry the page's full caption, with the wizard's name in front, not just its
  // WizCaption.
  entry->Name = "Остатки - Первая";
  GetQELApp()->AccessObjects()->AddEntry(entry);
  shown.clear();
  moves = {kNext, kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page2", "Page3"}));
  // With Page1 hidden nothing comes before Page2, so it counts as the first page of the run.
  EXPECT_EQ(Page(1)->PriorForm(), nullptr);
}

TEST_F(WizardTest, AWizardWithNothingToShowRunsNeitherStartNorFinal) {
  // A single page, but both the start and the final step, so an empty journal proves that neither
  // ran.
  Load(R"(object Holder: TWizHolder
  object Wiz: TWiz
    object Only: TWizForm
    end
    object WizStart: TWizProbe
      OnResult = 99
    end
    object WizFinal: TWizProbe
      OnResult = 99
    end
  end
end)");
  Page(0)->OnGetWizEnabled = EventOf<&TWizHolder::Disable>(holder);
  // Showing the view anew would set the count back to 0, so it is raised to 1 first to make that
  // visible.
  objDM->IncView();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(WizJournal().empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(objDM->ViewCount(), 1);  // not shown anew
}

TEST_F(WizardTest, AStartStepWithAPositiveResultEndsTheRunWithIt) {
  Load();
  Step(wiz, "WizStart")->Answer = 2;
  // The 2 from the start step comes back as the result of the run; no page is shown and the final
  // step is not run.
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(WizJournal(), Journal{"WizStart"});
}

TEST_F(WizardTest, CancelAsksAndYesEndsTheRunWithTheFinalStep) {
  Load();
  // Both presses happen within one showing of the page, so `shown` lists it once although two
  // questions are asked.
  moves = {[&](TWizForm* page) {
    answers = {mrNo};
    kCancel(page);  // No: the page stays
    EXPECT_EQ(page->ModalResult(), mrNone);
    answers = {mrYes};
    kCancel(page);
  }};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(questions, (Names{"Закрыть окно?", "Закрыть окно?"}));
  // The run returns -1 after a cancel too; only the page's ModalResult tells a cancel from a
  // finish.
  EXPECT_EQ(Page(0)->ModalResult(), mrCancel);
  EXPECT_EQ(shown, Names{"Page1"});
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "WizFinal"}));

  // Closing a page without a modal result asks the same; No keeps it open.
  questions.clear();
  // The page still holds mrCancel from the run, and the question comes only when no result is set.
  Page(0)->SetModalResult(mrNone);
  TCloseAction action = caHide;
  answers = {mrNo};
  Page(0)->FormClose(Page(0), action);
  EXPECT_EQ(action, caNone);
  // The refused close has left caNone here, so it is set back to show that Yes leaves the close
  // action unchanged.
  action = caHide;
  answers = {mrYes};
  Page(0)->FormClose(Page(0), action);
  EXPECT_EQ(action, caHide);
  EXPECT_EQ(Page(0)->ModalResult(), mrCancel);
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(WizardTest, APageStepWithAPositiveResultStopsTheCommand) {
  Load();
  auto* next = Create<TWizProbe>(Page(0));
  // The page finds the step for a command by this name among the steps it owns.
  next->SetName("NextMIClick");
  next->Answer = 1;
  moves = {[&](TWizForm* page) {
    kNext(page);
    // The step's 1 stops the command before it sets a result, so the page stays open.
    EXPECT_EQ(page->ModalResult(), mrNone);
    next->Answer = 0;  // a result below 1 goes on
    kNext(page);
    EXPECT_EQ(page->ModalResult(), mrYes);
  },
           kNext, kNext};
  EXPECT_EQ(Run(), -1);
  // The step ran at both presses on Page1. The other pages own no step of this name, so their Next
  // adds nothing.
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "NextMIClick", "NextMIClick", "WizFinal"}));
}

TEST_F(WizardTest, AnExceptionInThePagesRefreshesTheViewSkipsTheFinalStepAndIsReported) {
  Load();
  // Thrown while the second page is open, after one Next has already raised the view count.
  moves = {kNext, [](TWizForm*) { throw Exception("страница сломалась"); }};
  answers = {mrOk};
  // Execute and not Run: this way the exception is reported in a message box, answered by the
  // queued mrOk, and turned into the result 1.
  EXPECT_EQ(wiz->Execute(nullptr), 1);  // the step engine shows it
  EXPECT_EQ(objDM->ViewCount(), 0);      // counted once, then shown anew
  EXPECT_EQ(WizJournal(), Journal{"WizStart"});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("страница сломалась"), std::string::npos);
}

TEST_F(WizardTest, APageFreedWhileTheWizardRunsIsNoLongerVisited) {
  Load();
  moves = {kNext, [&](TWizForm* page) {
             // The last page goes while the second is open. Next then gives mrOk and not mrYes, so
             // the page looks for its successor at the press, not at the start of the run.
             delete Page(2);
             kNext(page);  // now the last page: finish
           }};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page1", "Page2"}));
  EXPECT_EQ(wiz->FormCount(), 2);
  EXPECT_EQ(Page(1)->ModalResult(), mrOk);
}

TEST_F(WizardTest, TheActionIsFiledByItsCaptionAndImage) {
  // As the cases show, the caption "Печать счета" files under "0\Печать" whatever its image, and
  // so does image 54. Otherwise image -1 gives "0\Сценарии" and another image "*\Сценарии". Parts
  // before the last "@" become subgroups: "Отчеты@Склад@Остатки" ends in "\Отчеты\Склад" and shows
  // as "Остатки".
  struct {
    const char* caption;
    Integer image;
    const char* category;
    const char* shownCaption;
  } cases[] = {
      {"Печать счета", 5, "0\\Печать", "Печать счета"},
      {"Счет", 54, "0\\Печать", "Счет"},
      {"Счет", -1, "0\\Сценарии", "Счет"},
      {"Счет", 3, "*\\Сценарии", "Счет"},
      {"Отчеты@Склад@Остатки", -1, "0\\Сценарии\\Отчеты\\Склад", "Остатки"},
  };
  holder = Own(Create<TWizHolder>(nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* made = Create<TWiz>(holder);
    made->SetCaption(c.caption);
    made->SetImageIndex(c.image);
    auto* page = Create<TWizForm>(made);
    // Being created with the wizard as owner is enough to make the page one of its pages.
    EXPECT_EQ(page->Wiz(), made);
    EXPECT_EQ(made->Action()->Owner(), page);
    EXPECT_EQ(made->Action()->Category(), c.category);
    EXPECT_EQ(made->Action()->Caption(), c.shownCaption);
  }
  // Short-cuts as text; a text that is none gives none.
  auto* made = Create<TWiz>(holder);
  made->SetShortCut("Ctrl+P");
  EXPECT_EQ(made->ShortCut(), "Ctrl+P");
  // Text that is no short-cut clears the one set before; "Ctrl+P" does not stay.
  made->SetShortCut("никакой");
  EXPECT_EQ(made->ShortCut(), "");
  made->SetShowCaption(true);
  // The action carries the wizard's ShowCaption in its Tag.
  EXPECT_EQ(made->Action()->Tag(), 1);
}

TEST_F(WizardTest, TheActionIsEnabledOnlyWhenTheRightsAllowTheGroupAndTheCaption) {
  holder = Own(Create<TWizHolder>(nullptr));
  auto* entry = Create<TQELAccessObject>();
  entry->FormID = 7;
  entry->Key = WizVisibleRight;
  // First the entry bars the general group that the wizard is filed under, so the wizard is off
  // although its own caption is not named.
  entry->Name = "Сценарии";
  GetQELApp()->AccessObjects()->AddEntry(entry);
  auto* made = Create<TWiz>(holder);
  made->SetCaption("Остатки");
  Create<TWizForm>(made);
  EXPECT_FALSE(made->Action()->Enabled());
  // The same entry now names the caption, which frees the group again. Each check makes a new
  // wizard, so none depends on when a wizard reads the rights.
  entry->Name = "Остатки";
  made = Create<TWiz>(holder);
  made->SetCaption("Остатки");
  Create<TWizForm>(made);
  EXPECT_FALSE(made->Action()->Enabled());
  made = Create<TWiz>(holder);
  made->SetCaption("Приход");
  Create<TWizForm>(made);
  // "Остатки" is still barred, but neither this caption nor the group is, so the action is
  // enabled.
  EXPECT_TRUE(made->Action()->Enabled());
}

TEST_F(WizardTest, AButtonStepShowsWithItsCaptionAndAsksBeforeItRuns) {
  Load();
  auto* print = static_cast<tyButton*>(FindStep(Page(1), "Print"));
  ASSERT_NE(print, nullptr);
  ASSERT_NE(print->Button(), nullptr);
  // The step is no control itself: it makes a button that the page owns and the bottom panel
  // shows.
  EXPECT_EQ(print->Button()->Owner(), Page(1));
  EXPECT_EQ(print->Button()->Parent(), Page(1)->ButtomPanel);
  EXPECT_TRUE(print->Button()->Visible());
  EXPECT_EQ(print->Button()->Caption(), "Печать");

  // No wizard run is going on here, so the journal holds only what the button itself starts.
  answers = {mrNo};
  print->Button()->Click();
  EXPECT_TRUE(WizJournal().empty());
  answers = {mrYes};
  print->Button()->Click();
  EXPECT_EQ(WizJournal(), Journal{"PrintStep"});
  EXPECT_EQ(questions, (Names{"Печатать остатки?", "Печатать остатки?"}));

  // Made without a caption, so its button is hidden; visibility follows the caption each time it
  // is set.
  auto* silent = Create<tyButton>(Page(1));
  EXPECT_FALSE(silent->Button()->Visible());
  silent->SetCaption("Итоги");
  EXPECT_TRUE(silent->Button()->Visible());
  silent->SetCaption("");
  EXPECT_FALSE(silent->Button()->Visible());
  delete silent;  // takes its button with it
}

// Each command of a page runs once at a time: pressed again while its step
// runs (the second press of a double click), or once the page has its
// answer, it does nothing.
TEST_F(WizardTest, EachCommandOfAPageRunsOnceAtATime) {
  Load();
  // Goes through the action and not the click handler. The second Execute comes when the first has
  // already given the page its result, so it must change nothing.
  auto pressTwice = [](TBasicAction* action) {
    return [action](TWizForm*) {
      action->Execute();
      action->Execute();  // the page has its answer now
    };
  };
  auto stepOn = [&](TComponent* owner, const char* name) {
    auto* step = Create<TWizProbe>(owner);
    step->SetName(name);
    return step;
  };
  // The command pressed once more while its step runs the first time.
  auto againOnce = [](std::function<void()> press) {
    // The flag is set before the press, so even a press that got through would repeat the step
    // once, not without end. The journal would then show the step twice.
    return [press, pressed = false]() mutable {
      if (!std::exchange(pressed, true)) press();
    };
  };
  // "Далее": its step presses it again.
  TWizProbe* next = stepOn(Page(0), "NextMIClick");
  // Three presses in all on the first page: the first, one from inside its step, and one after the
  // page has its answer. Only the first may count.
  next->During = againOnce([&] { Page(0)->WizNextAction->Execute(); });
  moves = {pressTwice(Page(0)->WizNextAction), kNext, kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page1", "Page2", "Page3"}));
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "NextMIClick", "WizFinal"}));
  // Otherwise the step would run again at each Next on this page and add to the journals checked
  // below.
  delete next;

  // "Назад" likewise.
  WizJournal().clear();
  shown.clear();
  TWizProbe* back = stepOn(Page(1), "BackMIClick");
  back->During = againOnce([&] { Page(1)->WizBackAction->Execute(); });
  // Only the first visit to Page2 goes back; its second showing takes kNext. Hence five moves.
  moves = {kNext, pressTwice(Page(1)->WizBackAction), kNext, kNext, kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(shown, (Names{"Page1", "Page2", "Page1", "Page2", "Page3"}));
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "BackMIClick", "WizFinal"}));
  // Taken off like the step before it, so the later parts see only the steps they set up.
  delete back;

  // "Выход": asked once, its step run once.
  WizJournal().clear();
  TWizProbe* cancel = stepOn(Page(0), "CancelMIClick");
  cancel->During = againOnce([&] { Page(0)->WizCancelAction->Execute(); });
  // A single answer: if one of the extra presses asked again, the queue would be empty and the
  // test would fail.
  answers = {mrYes};
  moves = {pressTwice(Page(0)->WizCancelAction)};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(questions, Names{"Закрыть окно?"});
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "CancelMIClick", "WizFinal"}));

  // A step's button: its step clicks it again.
  WizJournal().clear();
  questions.clear();
  auto* print = static_cast<tyButton*>(FindStep(Page(1), "Print"));
  // The second click comes while the first is still running its step, so it may neither ask nor
  // run anything.
  Step(print, "PrintStep")->During = againOnce([&] { print->Button()->Click(); });
  answers = {mrYes};
  moves = {kNext,
           [&](TWizForm* page) {
             print->Button()->Click();
             // The button's step leaves the page open; it takes Next to go on.
             kNext(page);
           },
           kNext};
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(WizJournal(), (Journal{"WizStart", "PrintStep", "WizFinal"}));
  EXPECT_EQ(questions, Names{"Печатать остатки?"});
}

// The button row, right to left: "Выход", "Далее", "Назад", "Выбрать",
// each after a gap that shows the row's own colour. "Выбрать" picks a
// value for a grid's cell: only a page with a data grid shows it.
TEST_F(WizardTest, TheButtonRowLiesRightToLeftWithGapsAndSelectOnlyWhereAGridIs) {
  Load(R"(object Holder: TWizHolder
  object Wiz: TWiz
    object Plain: TWizForm
    end
    object Listed: TWizForm
      object Grid: TQELDBGrid
      end
    end
  end
end)");
  struct Row {
    bool selectShown = false;
    // Worked out as the left edge of one button minus the right edge of the button to its left.
    std::vector<Integer> gaps;  // from each button to the next one left of it
    bool gapsBlank = false;
  };
  std::vector<Row> rows;
  // Measures inside the move, while the page is shown and laid out, then goes on to the next page.
  auto look = [&](TWizForm* page) {
    Row row;
    TPanel* panel = page->ButtomPanel;
    std::vector<TControl*> order{page->CancelSpeedBtn, page->OkSpeedBtn, page->BackBtn};
    row.selectShown = page->SelectBtn->Visible();
    // Only a visible button takes part, so the page without a grid gives two gaps and the page
    // with one gives three.
    if (row.selectShown) order.push_back(page->SelectBtn);
    for (std::size_t i = 1; i < order.size(); ++i)
      row.gaps.push_back(order[i - 1]->Left() - (order[i]->Left() + order[i]->Width()));
    auto picture = GrabControl(panel);
    // Taken near the panel's left edge at half height, away from the buttons, as the colour to
    // compare the gaps with.
    const TColor ground = picture->Canvas()->Pixels(2, panel->Height() / 2);
    // Stays true only if each sampled point matches: every fourth pixel down the middle of each of
    // the three shapes.
    row.gapsBlank = true;
    for (TShape* gap : {page->Shape1, page->Shape2, page->Shape3})
      for (Integer y = gap->Top(); y < gap->Top() + gap->Height(); y += 4)
        row.gapsBlank = row.gapsBlank && picture->Canvas()->Pixels(gap->Left() + gap->Width() / 2, y) == ground;
    rows.push_back(row);
    kNext(page);
  };
  moves = {look, look};
  EXPECT_EQ(Run(), -1);
  // Fatal, because rows[0] and rows[1] are read next.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].selectShown);
  EXPECT_EQ(rows[0].gaps, (std::vector<Integer>{12, 12}));
  EXPECT_TRUE(rows[1].selectShown);
  EXPECT_EQ(rows[1].gaps, (std::vector<Integer>{12, 12, 12}));
  for (const Row& row : rows) EXPECT_TRUE(row.gapsBlank);
}

// A page's first entry takes the keys when the page shows, each time.
TEST_F(WizardTest, ThePagesFirstEntryTakesTheKeysWhenItShows) {
  // Two entries, so that focus can move off the first one, and a second page to come back from.
  Load(R"(object Holder: TWizHolder
  object Wiz: TWiz
    object Entries: TWizForm
      object First: TEdit
        Left = 16
        Top = 16
      end
      object Second: TEdit
        Left = 16
        Top = 48
      end
    end
    object Last: TWizForm
    end
  end
end)");
  std::vector<std::string> focused;
  // Pending messages are handled first, so that a focus change still under way is finished. "-"
  // records that no control has the focus.
  auto note = [&] {
    Application->ProcessMessages();
    TWinControl* control = FocusedControl();
    focused.push_back(control ? control->Name() : std::string("-"));
  };
  moves = {[&](TWizForm* page) {
             note();
             // If the page merely kept its old focus, "Second" would be noted after the return.
             SimulateKey(VK_TAB);  // the user goes on to the second entry
             note();
             kNext(page);
           },
           kBack,
           [&](TWizForm* page) {
             note();
             kNext(page);
           },
           kNext};
  EXPECT_EQ(Run(), -1);
  // The last "First" is noted after Back, which shows that the focus is set at each showing.
  EXPECT_EQ(focused, (Names{"First", "Second", "First"}));
}

}  // namespace
}  // namespace qel
