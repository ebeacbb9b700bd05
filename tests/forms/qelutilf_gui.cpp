// The utility and result forms: the parked arguments taken over, OK
// clearing the slot, the top strip's caption and its double click.
#include <gtest/gtest.h>

#include "forms/qeldllintf.h"
#include "forms/qelresf.h"
#include "platform/classes/rtti.h"
#include "platform/ui/extctrls.h"
#include "script/qelsteps.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

class UtilFormTest : public GuiTest {
protected:
  void TearDown() override {
    SetParkedArgs(nullptr);
    GuiTest::TearDown();
  }
};

TEST_F(UtilFormTest, ShowingTakesTheParkedStackOrMakesAnEmptyOne) {
  auto* form = Own(Create<TUtilForm>(nullptr));
  TYA* parked = TYA::CreateArgs({1, 2});
  SetParkedArgs(parked);
  form->Show();
  EXPECT_EQ(form->Args(), parked);
  EXPECT_EQ(ParkedArgs(), nullptr);
  form->Hide();
  form->Show();  // nothing parked now: a new empty stack, the old one freed
  ASSERT_NE(form->Args(), nullptr);
  EXPECT_EQ(form->Args()->Count(), 0);
}

TEST_F(UtilFormTest, OkFreesTheParkedStackAndParksNothingOfItsOwn) {
  auto* form = Own(Create<TResultForm>(nullptr));
  SetParkedArgs(TYA::CreateArgs({1}));
  form->OkBtnClick(nullptr);
  EXPECT_EQ(ParkedArgs(), nullptr);
}

TEST_F(UtilFormTest, TheTopStripFollowsTheCaptionUnlessItTakesItsParentsFont) {
  auto* form = Own(Create<TResultForm>(nullptr));
  form->TopPanel->SetParentFont(false);
  SetStrProp(form, *GetPropInfo(form, "Caption"), "Поиск");
  EXPECT_EQ(form->Caption(), "Поиск");
  EXPECT_EQ(form->TopPanel->Caption(), "Поиск");
  form->TopPanel->SetParentFont(true);
  form->SetFormCaption("Выбор");
  EXPECT_EQ(form->Caption(), "Выбор");
  EXPECT_EQ(form->TopPanel->Caption(), "Поиск");
}

TEST_F(UtilFormTest, ADoubleClickOnTheTopStripTogglesMaximised) {
  auto* form = Own(Create<TResultForm>(nullptr));
  const Integer left = form->Left();
  form->ResultPanelDblClick(form->TopPanel);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->ResultPanelMouseMove(form->TopPanel, {}, 50, 50);  // no drag under way
  form->ResultPanelDblClick(form->TopPanel);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(form->Left(), left);
}

}  // namespace
}  // namespace qel
