// The utility and result forms: the parked arguments taken over, OK
// clearing the slot, the top strip's caption and its double click.
#include <gtest/gtest.h>

#include "forms/qeldllintf.h"
#include "forms/qelopf.h"
#include "forms/qelresf.h"
#include "platform/classes/rtti.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/uitest.h"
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

// The gaps between the buttons of a form's bottom row are drawn as nothing:
// the row's own colour shows there, not a box.
TEST_F(UtilFormTest, TheGapsOfTheButtonRowShowTheRowsColour) {
  auto* result = Own(Create<TResultForm>(nullptr));
  auto* options = Own(Create<TOpForm>(nullptr));
  const struct {
    const char* form;
    TPanel* row;
    std::vector<TShape*> gaps;
  } rows[] = {{"TResultForm", result->ButtomPanel, {result->ResShape1, result->ResShape2}},
              {"TOpForm", options->ButtomPanel, {options->ResShape1, options->ResShape2}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.form);
    ASSERT_NE(row.row, nullptr);
    row.row->SetColor(11368280);
    auto picture = GrabControl(row.row);
    const TColor ground = picture->Canvas()->Pixels(2, row.row->Height() / 2);
    EXPECT_EQ(ground, TColor{11368280});
    for (TShape* gap : row.gaps) {
      ASSERT_NE(gap, nullptr);
      ASSERT_GT(gap->Width(), 0);
      for (Integer x = gap->Left(); x < gap->Left() + gap->Width(); ++x)
        for (Integer y = gap->Top(); y < gap->Top() + gap->Height(); y += 3)
          ASSERT_EQ(picture->Canvas()->Pixels(x, y), ground) << gap->Name() << " at " << x << "," << y;
    }
  }
}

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
