// The life of dialog screens within report runs: settings inherited from
// screen to screen, the history behind Back, the navigation buttons, and
// what a screen does when no window shows it.
#include "report/output/dialog/qelLirn_Dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel::test {
namespace {

using DlgScreens = DlgRunTest;

TEST_F(DlgScreens, ASecondScreenInheritsWhatItsFormDoesNotName) {
  for (int i = 0; i < 3; ++i) Then(Forward());
  ASSERT_TRUE(RunScript(
      "-Dialog Form Cap Первый BgColor Red Color Blue Size 12 Font Arial Style BI "
      "MargLeft 7 Align Left Edit Var A Show "
      "-Dialog Form Cap Второй Edit Var B Show "
      "-Dialog Form Style DEFAULT Bold Edit Var C Show"));
  ASSERT_EQ(seen_.size(), 3u);
  const TAStyle& first = seen_[0].style;
  EXPECT_EQ(first.Caption, "Первый");
  EXPECT_EQ(first.BgColor, 0x0000FF);
  EXPECT_EQ(first.FontColor, 0xFF0000);  // stored, used by no window
  EXPECT_EQ(first.FontStyle, DlgFontBold | DlgFontItalic);
  EXPECT_EQ(first.BorderStyle, 0);
  EXPECT_TRUE(first.FrameLines);

  const TAStyle& second = seen_[1].style;  // FORM with only CAP
  EXPECT_EQ(second.Caption, "Второй");
  EXPECT_EQ(second.BgColor, 0x0000FF);
  EXPECT_EQ(second.FontSize, 12);
  EXPECT_EQ(second.FontName, "Arial");
  EXPECT_EQ(second.FontStyle, DlgFontBold | DlgFontItalic);
  EXPECT_EQ(second.MargLeft, 7);
  EXPECT_EQ(second.Align, taLeftJustify);

  const TAStyle& third = seen_[2].style;  // the toolkit's look, colours kept
  EXPECT_EQ(third.Caption, "Второй");
  EXPECT_EQ(third.BorderStyle, 3);
  EXPECT_EQ(third.TopHeight, 20);
  EXPECT_FALSE(third.FrameLines);
  EXPECT_FALSE(third.LookColors);
  EXPECT_EQ(third.TopColor, 0xA88C39);
  EXPECT_EQ(third.FontStyle, DlgFontBold);  // BOLD replaces the letters
}

TEST_F(DlgScreens, StyleWordsAndAlignWords) {
  struct {
    const char* words;
    std::int32_t fontStyle;
    TAlignment align;
    TDlgGroupAlign group;
    bool relate, relBase;
  } cases[] = {
      {"Style BIU Style BI", DlgFontBold | DlgFontItalic, taCenter, dgaRelCenter, true, true},
      {"Style U Align Right Align RelLeft", DlgFontUnderline, taRightJustify, dgaRelLeft, true, true},
      {"Align NoRelate Align NoRelBase Align Middle", 0, taCenter, dgaRelCenter, false, false},
  };
  for (const auto& c : cases) {
    Then(Forward());
    ASSERT_TRUE(RunScript(std::string("-Dialog Form ") + c.words + " Edit Var A Show")) << c.words;
    ASSERT_EQ(seen_.size(), 1u);
    const TAStyle& style = seen_[0].style;
    EXPECT_EQ(style.FontStyle, c.fontStyle) << c.words;
    EXPECT_EQ(style.Align, c.align) << c.words;
    EXPECT_EQ(style.GroupAlign, c.group) << c.words;
    EXPECT_EQ(style.Relate, c.relate) << c.words;
    EXPECT_EQ(style.RelBase, c.relBase) << c.words;
  }
}

// Back runs the script again from the first -Dialog: the counter set
// between the screens counts twice, and the first screen shows what was
// typed before.
TEST_F(DlgScreens, BackRunsTheKeysBetweenTheScreensAgain) {
  Then(TypeAndForward("A", "x"));
  Then(Back());
  Then(Forward());
  Then(TypeAndForward("B", "y"));
  ASSERT_TRUE(RunScript(
      "-Let N 0 -Dialog Edit Var A Def a0 Show -Set N [%N]+1 "
      "-Dialog Edit Var B Def b0 Show -Let Z done"));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_FALSE(seen_[0].backEnabled);  // the first screen
  EXPECT_TRUE(seen_[1].backEnabled);
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{"a0"});
  EXPECT_TRUE(seen_[2].revisit);
  EXPECT_EQ(seen_[2].position, seen_[0].position);
  EXPECT_EQ(seen_[2].values, std::vector<std::string>{"x"});
  EXPECT_EQ(Var("N"), "2");
  EXPECT_EQ(Var("A"), "x");
  EXPECT_EQ(Var("B"), "y");
  EXPECT_EQ(Var("Z"), "done");
  EXPECT_EQ(run_->FDlgRep, nullptr);  // modal screens end with their SHOW
}

// Back does not write the variables of the screen it leaves.
TEST_F(DlgScreens, BackStoresWithoutApplying) {
  Then(Forward());
  Then([](TDlgRep& rep) {
    Type(rep, "B", "typed");
    rep.PressBack();
  });
  Then(Forward());
  Then(Forward());
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Show -Dialog Edit Var B Def b0 Show"));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[3].values, std::vector<std::string>{"typed"});  // stored all the same
  EXPECT_EQ(Var("B"), "typed");
}

TEST_F(DlgScreens, BackSkipsScreensThatCannotBeReturnedTo) {
  // Only a ShowAndGo screen and one built while dialogs were off come
  // before: Back does nothing and the screen stays.
  Then([](TDlgRep& rep) {
    rep.PressBack();
    Type(rep, "C", "c");
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript(
      "-Dialog Edit Var A Show Kind ShowAndGo "
      "-DialogShowing Off -Dialog Edit Var B DefTest t Show -DialogShowing On "
      "-Dialog Edit Var C Show -Let Z 1"));
  ASSERT_EQ(seen_.size(), 2u);  // the ShowAndGo screen and the last one
  EXPECT_EQ(Var("B"), "t");
  EXPECT_EQ(Var("C"), "c");
  EXPECT_EQ(Var("Z"), "1");
}

TEST_F(DlgScreens, NavigationFlagsDecideTheButtons) {
  struct {
    const char* firstShow;
    const char* secondShow;
    bool back, forward;
  } cases[] = {
      {"Show", "Show", true, true},
      {"Show Last", "Show", false, true},
      {"Show Last", "Show Back", true, true},
      {"Show", "Show NoBack", false, true},
      {"Show", "Show NoForward", true, false},
      {"Show Kind ShowAndGo", "Show", false, true},
      {"Show Kind Unknown", "Show", true, true},  // a word out of the list: ShowModal
  };
  for (const auto& c : cases) {
    Then(Forward());
    Then([](TDlgRep& rep) { rep.PressExit(); });
    RunScript(std::string("-Dialog Edit Var A ") + c.firstShow + " -Dialog Edit Var B " + c.secondShow);
    ASSERT_FALSE(seen_.empty()) << c.secondShow;
    const TSeenScreen& second = seen_.back();
    EXPECT_EQ(second.backEnabled, c.back) << c.firstShow << " / " << c.secondShow;
    EXPECT_EQ(second.forwardEnabled, c.forward) << c.firstShow << " / " << c.secondShow;
    steps_.clear();
  }
}

// A change writes the element's variable at once; only leaving forward
// applies RESULT.
TEST_F(DlgScreens, ExitStopsTheRun) {
  Then([](TDlgRep& rep) {
    Type(rep, "A", "typed");
    rep.PressExit();
  });
  RunScript("-Dialog Edit Var A Result \"result+'!'\" Show -Let Z 1");
  EXPECT_TRUE(run_->FStopped);
  EXPECT_EQ(Var("Z"), "");
  EXPECT_EQ(Var("A"), "typed");
  EXPECT_EQ(run_->FDlgRep, nullptr);
}

// With dialogs off a screen is accepted as its forward button would accept
// it; one without an enabled forward button is left without applying.
TEST_F(DlgScreens, WithDialogsOffScreensAreAcceptedAtOnce) {
  struct {
    const char* show;
    const char* a;
  } cases[] = {
      {"Show", "def"},
      {"Show Kind OkAndForward", "def"},
      {"Show Kind KeepAfterShow", "def"},
      {"Show NoForward", ""},
      {"Show Kind OkAndBack", ""},
      {"Show Kind OkAndExit", ""},
      {"Show Kind ShowAndGo", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RunScript(std::string("-DialogShowing No -Dialog Edit Var A Def def ") + c.show +
                          " -Let Z 1"))
        << c.show;
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Var("A"), c.a) << c.show;
    EXPECT_EQ(Var("Z"), "1") << c.show;
  }
}

// A kept screen stays the run's dialog until the next -Dialog or CLOSE;
// a second -Dialog before SHOW goes on with the same screen.
TEST_F(DlgScreens, KeptScreensAndContinuedScreens) {
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Show Kind ShowAndGo"));
  ASSERT_NE(run_->FDlgRep, nullptr);
  EXPECT_TRUE(run_->FDlgRep->FKept);

  Then(Forward());
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Show Kind KeepAfterShow -Dialog Close"));
  EXPECT_EQ(Var("A"), "");  // accepted: its variable exists
  EXPECT_TRUE(VarExists("A"));
  EXPECT_EQ(run_->FDlgRep, nullptr);

  Then(Forward());
  ASSERT_TRUE(RunScript("-Dialog Edit Var A -? Edit Var B Show"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].values.size(), 2u);
  ASSERT_NE(run_->FDlgMems, nullptr);
  EXPECT_EQ(run_->FDlgMems->Count(), 1);

  // The kept screen is freed by the next -Dialog, which makes a new one.
  Then(Forward());
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Show Kind ShowAndGo -Dialog Edit Var B Show"));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].values.size(), 1u);
  EXPECT_EQ(run_->FDlgMems->Count(), 2);
}

// The history: a revisit of the same screen is marked; another -Dialog at
// a step reached again drops the screens that followed.
TEST_F(DlgScreens, HistoryEntersRevisitsAndTruncates) {
  RunScript("");
  TDlgMems mems(run_);
  mems.Enter(10);
  mems.Enter(20);
  mems.Enter(30);
  EXPECT_EQ(mems.Count(), 3);
  EXPECT_FALSE(mems.FRevisit);
  mems.FCurIndex = 0;  // as GoBack leaves it before the second screen
  mems.Enter(20);
  EXPECT_TRUE(mems.FRevisit);
  EXPECT_EQ(mems.Count(), 3);
  mems.FCurIndex = 0;
  TDlgMem* other = mems.Enter(25);
  EXPECT_FALSE(mems.FRevisit);
  EXPECT_EQ(mems.Count(), 2);
  EXPECT_EQ(other->FPosition, 25);
}

// A long wizard where the user presses Back on every screen it can: the run
// ends (here by Exit once the steps run out), never loops for ever.
TEST_F(DlgScreens, BackOnEveryScreenOfALongWizardEnds) {
  std::string script;
  for (int i = 0; i < 20; ++i) script += "-Dialog Edit Var V" + std::to_string(i) + " Show ";
  for (int i = 0; i < 60; ++i) Then(i % 2 ? Back() : Forward());
  RunScript(script);
  EXPECT_LE(seen_.size(), 101u);
  EXPECT_TRUE(run_->FStopped);
}

}  // namespace
}  // namespace qel::test
