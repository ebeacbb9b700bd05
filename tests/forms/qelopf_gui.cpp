// The options dialog: defaults, the timers' intervals, Cancel, the grayed
// confirmation and the transaction control told about automatic saving.
#include <gtest/gtest.h>

#include <memory>

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "forms/qelopf.h"
#include "forms/qelpanel.h"
#include "platform/classes/actions.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "tests/demo/layout_check.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

// Each test gets a newly created dialog, so it starts from the defaults and from timers that no
// earlier test has set.
class OptionsTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TOpForm>(nullptr));
  }
  TOpForm* form = nullptr;
};

TEST_F(OptionsTest, TheDefaultsSaveAlwaysAndRefreshByHand) {
  EXPECT_EQ(form->Caption(), "Параметры");
  EXPECT_TRUE(form->AutosaveChecked());
  EXPECT_FALSE(form->AutosaveConfirmChecked());
  EXPECT_FALSE(form->RefreshTreeChecked());
  EXPECT_FALSE(form->RefreshLookupsChecked());
  ASSERT_EQ(form->RefreshTreeRG->Items()->Count(), 6);
  // Index 4 is the item that the interval tests below expect to give 1800000 ms, which is 30 * 60
  // * 1000.
  EXPECT_EQ(form->RefreshTreeRG->Items()->Strings(4), "30 мин");
  for (TTimer* timer : {form->RefreshTreeTimer, form->RefreshLookupsTimer, form->AutosaveTimer})
    EXPECT_FALSE(timer->Enabled());
}

// The three groups from the top (tree, lookups, saving) above the strip of
// OK and "Отмена", each radio item in a row of its own height, every text
// whole, in the font the window shows.
TEST_F(OptionsTest, TheGroupsStandInTheirOrderAndShowTheirWholeTexts) {
  // The window is shown and its messages handled first, so that the positions are read after the
  // layout has settled.
  form->Show();
  Application->ProcessMessages();
  // Each panel must begin exactly where the one above it ends, and the button strip must end at
  // the client height, so neither a gap nor an overlap gets through.
  EXPECT_EQ(form->QELPanel4->Top(), 0);
  EXPECT_EQ(form->QELPanel7->Top(), form->QELPanel4->Top() + form->QELPanel4->Height());
  EXPECT_EQ(form->QELPanel3->Top(), form->QELPanel7->Top() + form->QELPanel7->Height());
  EXPECT_EQ(form->ButtomPanel->Top(), form->QELPanel3->Top() + form->QELPanel3->Height());
  EXPECT_EQ(form->ButtomPanel->Top() + form->ButtomPanel->Height(), form->ClientHeight());
  EXPECT_LT(form->OkBtn->Left() + form->OkBtn->Width(), form->CancelBtn->Left());
  for (TRadioGroup* group : {form->RefreshTreeRG, form->RefreshLookupsRG, form->AutosaveRG}) {
    // The count is asserted because the checks below index the buttons up to 3.
    ASSERT_EQ(group->ButtonCount(), 6);
    // Two columns of three: "Вручную", "1 мин", "5 мин" down the first.
    EXPECT_LT(group->Buttons(0)->Top() + group->Buttons(0)->Height(), group->Buttons(2)->Top() + 1);
    // Button 3 opens the second column: level with button 0 and to the right of it.
    EXPECT_EQ(group->Buttons(3)->Top(), group->Buttons(0)->Top());
    EXPECT_GT(group->Buttons(3)->Left(), group->Buttons(0)->Left());
  }
  EXPECT_TRUE(LayoutFits(form));
}

// The index picks the interval in milliseconds: item 3 is 10 minutes, 10 * 60 * 1000 = 600000.
// Index 0 comes last on purpose of order: the timers are then still running from index 5, so
// finding them off shows that OK stopped them.
TEST_F(OptionsTest, AnIntervalChosenAndConfirmedSetsItsTimerAndManualSwitchesItOff) {
  struct Case {
    int index;
    bool enabled;
    Cardinal interval;
  } cases[] = {{1, true, 60000}, {2, true, 300000}, {3, true, 600000}, {4, true, 1800000}, {5, true, 3600000},
               {0, false, 0}};
  for (const Case& c : cases) {
    form->RefreshTreeRG->SetItemIndex(c.index);
    form->AutosaveRG->SetItemIndex(c.index);
    form->OkBtnClick(nullptr);
    EXPECT_EQ(form->RefreshTreeTimer->Enabled(), c.enabled) << c.index;
    EXPECT_EQ(form->AutosaveTimer->Enabled(), c.enabled) << c.index;
    // The interval is compared for running timers alone; with index 0 just the switched-off state
    // counts.
    if (c.enabled) {
      EXPECT_EQ(form->RefreshTreeTimer->Interval(), c.interval) << c.index;
    }
  }
}

// OK applies index 4, then index 2 is chosen and cancelled. The group goes back to the default 0,
// not to the applied 4, while the timer keeps its 30 minutes, so after Cancel the dialog and the
// timer may differ.
TEST_F(OptionsTest, CancelRestoresTheDefaultsAndAppliesNothing) {
  form->RefreshLookupsRG->SetItemIndex(4);
  form->OkBtnClick(nullptr);
  form->RefreshLookupsRG->SetItemIndex(2);
  form->RefreshTreeCB->SetState(cbChecked);
  form->CancelBtnClick(nullptr);
  EXPECT_EQ(form->RefreshLookupsRG->ItemIndex(), 0);
  EXPECT_FALSE(form->RefreshTreeChecked());
  EXPECT_TRUE(form->RefreshLookupsTimer->Enabled());  // still what OK applied
  EXPECT_EQ(form->RefreshLookupsTimer->Interval(), 1800000u);
}

// The two check boxes read the third state differently: grayed is true for the confirmation and
// false for refreshing the tree.
TEST_F(OptionsTest, AGrayedConfirmationCountsAsChecked) {
  form->AutosaveConfirmCB->SetState(cbGrayed);
  EXPECT_TRUE(form->AutosaveConfirmChecked());
  form->RefreshTreeCB->SetState(cbGrayed);
  EXPECT_FALSE(form->RefreshTreeChecked());
}

TEST_F(OptionsTest, ApplyingShowsTheCommitActionOnlyWhenAutomaticSavingIsOff) {
  // The module stores itself as the environment's transaction control.
  std::unique_ptr<TRootEnv> ownEnv;
  // An environment is made only when none exists yet; one that is already there is used and left
  // in place.
  if (!RootEnv) {
    ownEnv = std::make_unique<TRootEnv>();
    RootEnv = ownEnv.get();
  }
  auto* module = Own(Create<TMainDM>(nullptr));
  form->AutosaveCB->SetState(cbUnchecked);
  form->OkBtnClick(nullptr);
  EXPECT_TRUE(module->CommitAction->Visible());
  form->AutosaveCB->SetState(cbChecked);
  form->OkBtnClick(nullptr);
  EXPECT_FALSE(module->CommitAction->Visible());
  // The module goes while the environment it registered with still exists. The global is cleared
  // next, because ownEnv frees its object when the test returns.
  delete module;
  if (ownEnv) RootEnv = nullptr;
}

}  // namespace
}  // namespace qel
