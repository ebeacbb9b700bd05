// The calculator: values shown by their type, the argument it continues
// from, OK only for a number and only while the formula is the one
// calculated, and the formulas of another language.
#include <gtest/gtest.h>

#include "core/qelunits.h"
#include "forms/qelcalcf.h"
#include "forms/qeldllintf.h"
#include "forms/qelpanel.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/ui/stdctrls.h"
#include "script/qelsteps.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel {
namespace {

// The table pairs each value with two texts. Shown is what the user reads, while ResultText
// carries the value on only for the integer here; booleans, strings, dates and the two empty kinds
// all give a single space. A date of 0.5 has no whole day and so shows the time alone, a whole day
// shows the date alone, and a value with both parts shows both.
TEST(CalcDisplayTest, EachVariantTypeHasItsText) {
  struct Case {
    Variant value;
    std::string shown, resultText;
  } cases[] = {
      {Variant(std::int32_t(42)), "42", "42"},
      {Variant(true), "Да!", " "},
      {Variant(false), "Нет!", " "},
      {Variant(std::string("abc")), "'abc'", " "},
      {Variant::FromDate(0.5), "12:00:00", " "},
      {Variant::FromDate(EncodeDate(2026, 12, 14)), "14.12.2026", " "},
      {Variant::FromDate(EncodeDate(2026, 12, 14) + 0.5), "14.12.2026 12:00:00", " "},
      {Variant(), " ", " "},
      {Variant::Null(), " ", " "},
  };
  for (const Case& c : cases) {
    const TCalcDisplay display = CalcDisplayOf(c.value);
    EXPECT_EQ(display.Shown, c.shown) << c.shown;
    EXPECT_EQ(display.ResultText, c.resultText) << c.shown;
  }
  // The double stands apart because its two texts differ in kind: Shown is fixed at six decimals,
  // ResultText is the variant's own conversion. Both expectations are computed, so they follow the
  // current format settings.
  EXPECT_EQ(CalcDisplayOf(Variant(2.5)).Shown, FormatFloat(",0.000000", 2.5));
  EXPECT_EQ(CalcDisplayOf(Variant(2.5)).ResultText, Variant(2.5).AsString());
}

class CalculatorTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    InitializeUnits();
    form = Own(Create<TCalculatorForm>(nullptr));
  }
  void TearDown() override {
    // The parked arguments are shared by the whole program. Left in place, they would become the
    // starting value of a later test that shows the form without parking its own.
    SetParkedArgs(nullptr);
    GuiTest::TearDown();
  }
  // Calculates by calling the key handler with Enter; setting the text alone gives no new result.
  void Enter(const std::string& formula) {
    form->CalcComboBox->SetText(formula);
    char key = '\r';
    form->CalcComboBoxKeyPress(form->CalcComboBox, key);
  }
  TCalculatorForm* form = nullptr;
};

TEST_F(CalculatorTest, AnIntegerArgumentIsShownAsResultAndFormulaWithOkEnabled) {
  SetParkedArgs(TYA::CreateArgs({7}));
  form->Show();
  EXPECT_EQ(form->ResultValue->Caption(), "7");
  EXPECT_EQ(form->CalcComboBox->Text(), "7");
  EXPECT_TRUE(form->OkBtn->Enabled());
}

TEST_F(CalculatorTest, ADivisionShowsSixDecimalsAndOkParksTheDoubleItself) {
  SetParkedArgs(TYA::CreateArgs({1}));
  form->Show();
  Enter("1/3");
  EXPECT_EQ(form->ResultValue->Caption(), FormatFloat(",0.000000", 1.0 / 3));
  EXPECT_TRUE(form->OkBtn->Enabled());
  // OK depends on the text matching the formula last calculated. After 1/3, the text 1/4 disables
  // it, and typing 1/3 again enables it with no new calculation.
  form->CalcComboBox->SetText("1/4");
  form->CalcComboBoxChange(form->CalcComboBox);
  EXPECT_FALSE(form->OkBtn->Enabled());
  form->CalcComboBox->SetText("1/3");
  form->CalcComboBoxChange(form->CalcComboBox);
  EXPECT_TRUE(form->OkBtn->Enabled());
  form->OkBtnClick(nullptr);
  ASSERT_NE(ParkedArgs(), nullptr);
  // The parked value is compared as a double, so a result taken from the caption's six decimals
  // would fail.
  EXPECT_DOUBLE_EQ(ParkedArgs()->Top()->AsVariant().AsDouble(), 1.0 / 3);
}

TEST_F(CalculatorTest, ATrueComparisonShowsYesWithOkDisabled) {
  SetParkedArgs(TYA::CreateArgs({1}));
  form->Show();
  Enter("2 > 1");
  EXPECT_EQ(form->ResultValue->Caption(), "Да!");
  EXPECT_FALSE(form->OkBtn->Enabled());
}

TEST_F(CalculatorTest, AnotherLanguageFailsByLateBindingAndAColonAloneIsNotCalculated) {
  form->Show();
  // Nothing is parked in this test, so the starting caption is read rather than assumed.
  const std::string before = form->ResultValue->Caption();
  form->CalcComboBox->SetText(":js:1+1");
  char key = '\r';
  EXPECT_THROW(form->CalcComboBoxKeyPress(form->CalcComboBox, key), Exception);
  // With one colon and no second one the text names no language; it neither raises nor changes the
  // caption.
  Enter(":x");
  EXPECT_EQ(form->ResultValue->Caption(), before);
}

}  // namespace
}  // namespace qel
