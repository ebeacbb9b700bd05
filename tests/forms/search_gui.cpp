// The value list of the search form: finding a value by typing its start,
// with a pause that starts the search over, and the row marker; and the
// search form's own strip of buttons.
#include "forms/qelsearchself.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/qelunits.h"
#include "forms/qelpanel.h"
#include "forms/qelsearchf.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/grids.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "tests/demo/layout_check.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

class ValueListTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    InitializeUnits();
    SetTickClock([this] { return now; });
    form = Own(Create<TSearchSelectForm>(nullptr));
    TStringList rows;
    for (const char* text : {"Наименование", "Аа", "Абв", "Абг", "Б", "Бв", "бвг", "Вода"}) rows.Add(text);
    for (int i = 0; i < 60; ++i) rows.Add("Я" + std::to_string(100 + i));
    form->SetRows(&rows);
    form->Show();
  }
  void TearDown() override {
    SetTickClock({});
    GuiTest::TearDown();
  }
  // Types one character `pause` milliseconds after the last one.
  void Type(char c, std::uint64_t pause = 10) {
    now += pause;
    char key = c;
    form->SearchGridKeyPress(form->SearchGrid, key);
    EXPECT_EQ(key, 0);
  }
  std::string Current() const { return form->SelectedText(); }

  std::uint64_t now = 100000;
  TSearchSelectForm* form = nullptr;
};

TEST_F(ValueListTest, TypingFindsTheFirstRowBeginningWithThePrefixWithoutRegardToCase) {
  EXPECT_EQ(form->Caption(), "Выбор значения");
  EXPECT_EQ(form->SearchGrid->ColCount(), 2);
  EXPECT_EQ(form->SearchGrid->ColWidths(0), 11);
  EXPECT_EQ(form->SearchGrid->ColWidths(1), 284);
  Type('а', 5000);
  EXPECT_EQ(Current(), "Аа");
  // Exactly 2,000 ms later the prefix goes on.
  Type('б', 2000);
  EXPECT_EQ(form->Prefix(), "аб");
  EXPECT_EQ(Current(), "Абв");
  Type('Г', 2000);
  EXPECT_EQ(Current(), "Абг");
  // 2,001 ms later the search starts over from the first row.
  Type('б', 2001);
  EXPECT_EQ(form->Prefix(), "б");
  EXPECT_EQ(Current(), "Б");
  Type('в');
  EXPECT_EQ(Current(), "Бв");
  // A prefix that matches nothing still grows; the row stays.
  Type('x');
  EXPECT_EQ(form->Prefix(), "бвx");
  EXPECT_EQ(Current(), "Бв");
  // Backspace and Escape start over at once.
  Type('\b');
  EXPECT_EQ(form->Prefix(), "");
  Type('в');
  EXPECT_EQ(Current(), "Вода");
  Type('\x1b');
  Type('я');
  Type('1');
  Type('5');
  Type('9');
  EXPECT_EQ(Current(), "Я159");
  EXPECT_GE(form->SearchGrid->TopRow(), 1);
  EXPECT_LE(form->SearchGrid->TopRow(), form->SearchGrid->Row());
  // Other control characters do nothing.
  Type('\t');
  EXPECT_EQ(form->Prefix(), "я159");
}

TEST_F(ValueListTest, ThePrefixStopsAtThirtyTwoCharacters) {
  for (int i = 0; i < 40; ++i) Type('а');
  EXPECT_EQ(form->Prefix(), std::string(32, 'а'));
  EXPECT_EQ(Current(), "Аа");
}

TEST_F(ValueListTest, LocateFindsTheExactTextAndTheMarkerFollowsTheRow) {
  form->Locate("бвг");
  EXPECT_EQ(Current(), "бвг");
  form->Locate("нет такого");
  EXPECT_EQ(Current(), "бвг");
  form->SearchGrid->SetRow(2);
  Application->ProcessMessages();
  auto picture = GrabControl(form->SearchGrid);
  const TRect marked = form->SearchGrid->CellRect(0, 2);
  const TRect left = form->SearchGrid->CellRect(0, 6);
  // The picture has the grid's border around the cells.
  const Integer edge = (form->SearchGrid->Width() - form->SearchGrid->ClientWidth()) / 2;
  EXPECT_EQ(picture->Canvas()->Pixels(edge + marked.Left + 2, edge + marked.Top + 2), TColor(0xE6FFE6));
  EXPECT_EQ(picture->Canvas()->Pixels(edge + left.Left + 2, edge + left.Top + 2), form->SearchGrid->FixedColor());
}

// The search form's bottom strip: "Очистить" and the whole check box
// "зафиксировать фильтр" on the left, "OK" and "Отмена" on the right; every
// button says what it does.
TEST(SearchFormLayout, TheBottomStripShowsEveryCaptionWhole) {
  Application->Initialize();
  InitializeUnits();
  std::unique_ptr<TSearchForm> form(Create<TSearchForm>(nullptr));
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(form->SaveFilterCheckBox->Caption(), "за&фиксировать фильтр");
  EXPECT_EQ(form->ClearBtn->Left() + form->ClearBtn->Width(), form->SaveFilterCheckBox->Left());
  EXPECT_LT(form->OkBtn->Left() + form->OkBtn->Width(), form->CancelBtn->Left());
  EXPECT_EQ(form->OkBtn->Caption(), "OK");
  EXPECT_EQ(form->CancelBtn->Caption(), "Отмена");
  TWinControl* strip = form->ButtomPanel;
  for (int i = 0; i < strip->ControlCount(); ++i) {
    TControl* control = strip->Controls(i);
    if (!control->Visible() || !dynamic_cast<TButtonControl*>(control)) continue;
    EXPECT_FALSE(control->Caption().empty() && ShownHint(control).empty()) << control->Name();
  }
  EXPECT_TRUE(LayoutFits(form.get()));
  form->Hide();
}

}  // namespace
}  // namespace qel
