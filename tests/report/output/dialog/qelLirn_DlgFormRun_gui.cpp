// Key scripts whose screens are shown in the real dialog window: what the
// user types and presses there reaches the script's variables, Back puts
// the typed values back, rules change other elements, text elements show
// their lines.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/classes/shortcuts.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "report/engine/qelLirn_Controls.h"
#include "report/output/dialog/qelLirn_DlgForm.h"
#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel {
namespace {

class DlgFormRun : public test::DlgRunTest {
protected:
  void SetUp() override {
    DlgRunTest::SetUp();
    InitializeQelLirnDlgForm();
  }
  void TearDown() override {
    SetModalHook({});
    DlgRunTest::TearDown();
  }
  // Each shown screen is worked by the next step; a screen left open is
  // cancelled, which ends the run as Exit does.
  void Steps(std::vector<std::function<void(TDlgForm&)>> steps) {
    steps_ = std::move(steps);
    shown_ = 0;
    SetModalHook([this](TModalRequest& request) -> Integer {
      auto* form = dynamic_cast<TDlgForm*>(request.Subject);
      if (request.Kind != TModalKind::Form || !form) return 0;
      if (shown_ < steps_.size()) steps_[shown_](*form);
      ++shown_;
      return 0;
    });
  }
  static TWinControl* Control(TDlgForm& form, int index) { return form.CellControls(index)->Main(); }

  std::vector<std::function<void(TDlgForm&)>> steps_;
  size_t shown_ = 0;
};

TEST_F(DlgFormRun, AWizardTypedInTheWindowFillsItsVariables) {
  bool forwardWhileBad = true;
  std::string backText;
  Steps({
      [&](TDlgForm& form) {
        TWinControl* edit = Control(form, 0);
        edit->SetFocus();
        SimulateText("5x", edit);
        forwardWhileBad = form.Button(buttForward)->Enabled();
        SimulateKey(VK_BACK, {}, 0, edit);
        SimulateKey(VK_RETURN);
      },
      [](TDlgForm& form) { form.Button(buttBack)->Click(); },
      [&](TDlgForm& form) {
        backText = Control(form, 0)->Text();
        form.Button(buttForward)->Click();
      },
      [](TDlgForm& form) {
        Control(form, 0)->SetFocus();
        SimulateText("b", Control(form, 0));
        SimulateKey(VK_RETURN, TShiftState{ssCtrl});
      },
  });
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Type Integer Show "
                        "-Dialog Edit Var B Show Last"))
      << Messages();
  EXPECT_FALSE(forwardWhileBad);
  EXPECT_EQ(backText, "5");
  EXPECT_EQ(Var("A"), "5");
  EXPECT_EQ(Var("B"), "b");
  EXPECT_EQ(shown_, 4u);
}

TEST_F(DlgFormRun, ARuleChangesAnotherElementOnceAndTextsShowTheirLines) {
  std::string second, memo;
  Steps({[&](TDlgForm& form) {
    Control(form, 0)->SetFocus();
    SimulateText("z", Control(form, 0));
    second = Control(form, 1)->Text();
    memo = static_cast<TRichEdit*>(Control(form, 2))->Lines()->Text();
    form.Button(buttForward)->Click();
  }});
  ASSERT_TRUE(RunScript("-Dialog Edit Var A OnChange When 1=1 SetVal B \"[=A]+\" "
                        "Edit Var B Text Var T Def \"один\\par два\" Show"))
      << Messages();
  EXPECT_EQ(second, "z+");
  EXPECT_EQ(Var("B"), "z+");
  EXPECT_EQ(memo, "один\r\nдва");
}

TEST_F(DlgFormRun, ExitInTheWindowStopsTheRun) {
  Steps({[](TDlgForm& form) { form.Button(buttClose)->Click(); }});
  RunScript("-Dialog Edit Var A Show -Let Z 1");
  EXPECT_FALSE(VarExists("Z"));
}

TEST_F(DlgFormRun, RadioClicksAndComboPicksReachTheirVariables) {
  std::string during;
  Steps({[&](TDlgForm& form) {
    auto* group = static_cast<TCustomRadioGroup*>(Control(form, 0));
    SimulateClick(group->Buttons(1));
    during = Var("R");
    auto* combo = static_cast<TCustomComboBox*>(Control(form, 1));
    combo->SetFocus();
    SimulateKey(VK_DOWN, {}, 0, combo);
    form.Button(buttForward)->Click();
  }});
  ASSERT_TRUE(RunScript("-Dialog RadioGroup Var R Item a A Item b B "
                        "ComboBox Var C Item x X Item y Y Show"))
      << Messages();
  EXPECT_EQ(during, "b");  // written at the click, not only at Forward
  EXPECT_EQ(Var("R"), "b");
  EXPECT_EQ(Var("C"), "x");  // Down from no choice: the first alternative
}

// The screen of a print: the document type among alternatives, a check
// list and the buttons, worked by the keyboard alone. Tab and Shift+Tab go
// round every element and every enabled button in their order, the arrows
// choose the type (the variable follows each choice), Space checks, and
// Enter on "Готово" goes on with the script.
TEST_F(DlgFormRun, TheScreenIsWorkedByTheKeyboardAlone) {
  std::vector<std::string> focused;
  std::vector<std::string> chosen;
  Steps({[&](TDlgForm& form) {
    const auto where = [&form]() -> std::string {
      TWinControl* control = FocusedControl();
      if (control == form.Button(buttForward)) return "forward";
      if (control == form.Button(buttClose)) return "exit";
      if (control == Control(form, 1)) return "list";
      return control && Control(form, 0)->ContainsControl(control) ? "type " + control->Caption() : "elsewhere";
    };
    focused.push_back(where());
    for (TShiftState shift : {TShiftState{}, TShiftState{}, TShiftState{}, TShiftState{}, TShiftState{ssShift},
                              TShiftState{ssShift}, TShiftState{ssShift}, TShiftState{ssShift}}) {
      SimulateKey(VK_TAB, shift);
      focused.push_back(where());
    }
    for (Word key : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT}) {
      SimulateKey(key);
      chosen.push_back(where() + "=" + Var("R"));
    }
    SimulateKey(VK_TAB);
    SimulateKey(VK_SPACE, {}, ' ');
    SimulateKey(VK_TAB);
    focused.push_back(where());
    SimulateKey(VK_RETURN);
  }});
  ASSERT_TRUE(RunScript("-Dialog RadioGroup Cap \"Вид\" Var R ItemIndex 0 Item a \"A\" Item b \"B\" Item c \"C\" "
                        "CheckListBox Cap \"Отбор\" Var L Item 1 \"Только\" Show Last -Let Z 1"))
      << Messages();
  // "<< Назад" has no screen before this one: it is disabled and skipped.
  EXPECT_EQ(focused, (std::vector<std::string>{"type A", "list", "forward", "exit", "type A", "exit", "forward",
                                               "list", "type A", "forward"}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"type B=b", "type C=c", "type A=a", "type C=c"}));
  EXPECT_EQ(Var("R"), "c");
  EXPECT_EQ(Var("L"), "1");
  EXPECT_TRUE(VarExists("Z"));  // Enter on "Готово" went on with the script
  EXPECT_EQ(shown_, 1u);
}

}  // namespace
}  // namespace qel

