// The parameter dialog's window on real widgets: its frame and buttons, the
// layout of the elements, the checks of typed values, the keyboard, the
// mouse on check lists and the file button. Modal screens are worked from
// the modal hook while they are shown.
#include "report/output/dialog/qelLirn_DlgForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/qelunits.h"
#include "forms/PanelGrad.h"
#include "forms/QELUtilsLib.h"
#include "platform/classes/shortcuts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checklst.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/mask.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "report/engine/qelLirn_Controls.h"
#include "report/engine/qelLirn_Files.h"
#include "tests/report/engine/lirn_fixture.h"

namespace qel {
namespace {

// Base of the tests below. They build a screen by hand as a TDlgRep of an otherwise empty run, set
// fields of its cells where a script would give keywords, and show it in the real window. Show()
// plays the user while the window is modal. The window object outlives the modal run, so a test
// can still measure its controls afterwards through Window(), until the next Screen() deletes the
// dialog.
class DlgFormTest : public test::LirnRunTest {
protected:
  void SetUp() override {
    // The units first: the run fixture puts back the services it found.
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    LirnRunTest::SetUp();
    InitializeQelLirnDlgForm();
    // The empty script leaves a finished run in run_, whose variables and dialog memory the
    // hand-built screens use.
    Run("");
  }
  // The dialog goes first, while the run it was built on still exists. Its pointer is cleared so
  // that nothing later finds a deleted dialog in the run, and the hooks are reset because they are
  // global and would reach the next test.
  void TearDown() override {
    delete run_->FDlgRep;
    run_->FDlgRep = nullptr;
    SetModalHook({});
    DlgWindowFactory() = nullptr;
    LirnRunTest::TearDown();
  }

  // A new screen of the run, the current dialog.
  TDlgRep* Screen(TDlgShowKind kind = skShowModal) {
    // The screen before is deleted together with its dialog, so a TDlgRep, cell or window
    // reference taken from it must not be used after this call. For the first screen the pointer
    // is null and the delete does nothing.
    delete run_->FDlgRep;
    // Positions count 1, 2, 3 within a test, so each screen has its own. The test of Alt+Left
    // relies on this when it expects to land on position 1.
    auto* rep = new TDlgRep(run_, ++position_);
    run_->FDlgRep = rep;
    rep->FMemory->FKind = kind;
    return rep;
  }
  // Appends an element, so the order of the Add calls gives the indexes that CellControls() takes,
  // starting from 0. With a variable name given, the variable is first defined as an empty user
  // variable; separators and texts can go without one.
  TDlgCell* Add(TDlgRep* rep, TDlgCellType type, const std::string& var = "") {
    TDlgCell* cell = rep->AddCell(type);
    if (!var.empty()) {
      cell->FVar = var;
      run_->FPars->Defs.SetVar(var, "", vkUser, false);
    }
    return cell;
  }
  // Shows the screen; `work` runs on the window while it is modal. A window
  // left open then is cancelled, which the dialog takes as Exit.
  void Show(TDlgRep* rep, const std::function<void(TDlgForm&)>& work) {
    // The hook keeps a reference to `work`, which is enough because ShowDialog() returns before
    // `work` can go away and the hook is removed right after. Requests that are not for a form get
    // 0 and are left alone.
    SetModalHook([&work](TModalRequest& request) -> Integer {
      if (request.Kind != TModalKind::Form) return 0;
      if (auto* form = dynamic_cast<TDlgForm*>(request.Subject)) work(*form);
      return 0;
    });
    rep->ShowDialog();
    SetModalHook({});
  }
  // Valid once the screen has been shown with the real window; the cast is not checked.
  static TDlgForm& Window(TDlgRep* rep) { return *static_cast<TDlgForm*>(rep->Window()); }
  std::string Var(const std::string& name) { return run_->FPars->Defs.GetVarValue(name); }

  std::int32_t position_ = 0;
};

TEST_F(DlgFormTest, AnEmptyQEL4ScreenHasBandPanelMarginsAndThreeButtons) {
  TDlgRep* rep = Screen();
  rep->Style().CaptionGiven = true;
  rep->Style().Caption = "Параметры";
  rep->FMemory->FExitMode = 2;  // NOEXIT
  bool forwardFocused = false;
  Show(rep, [&](TDlgForm& form) {
    // Read inside the hook, since the focus has to be seen while the window is still modal.
    forwardFocused = form.ActiveControl() == form.Button(buttForward);
    form.Button(buttForward)->Click();
  });
  TDlgForm& form = Window(rep);
  // Caption band 49, button panel 49 and two margins of 20 make 138 for a screen without elements.
  EXPECT_EQ(form.ClientHeight(), 49 + 49 + 20 + 20);
  EXPECT_TRUE(forwardFocused);
  EXPECT_EQ(form.BorderStyle(), bsNone);
  // Colours are written blue, green, red from the high byte down, so 0x0000FF is pure red and
  // 0x800000 a dark blue.
  EXPECT_EQ(form.Color(), 0xF7F5C8);
  EXPECT_EQ(form.TopLabel->Caption(), "Параметры");
  EXPECT_EQ(form.TopLabel->Color(), 0xA88C39);
  EXPECT_EQ(form.TopLabel->Font()->Color(), 0xFFFFFF);
  EXPECT_EQ(form.TopLabel->Height(), 49);
  EXPECT_EQ(form.BottomPanel->Color(), 0xA88C39);
  // The border is replaced by separate lines, each one pixel thick in one direction.
  for (TShape* line : form.FrameLines) {
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Pen()->Color(), 0x800000);
    EXPECT_TRUE(line->Width() == 1 || line->Height() == 1);
  }

  TButton* back = form.Button(buttBack);
  TButton* forward = form.Button(buttForward);
  TButton* exit = form.Button(buttClose);
  ASSERT_TRUE(back && forward && exit);
  EXPECT_EQ(back->Caption(), "<< Назад");
  EXPECT_EQ(forward->Caption(), "Далее >>");
  EXPECT_EQ(exit->Caption(), "Выход");
  EXPECT_FALSE(back->Enabled());  // the first screen
  EXPECT_TRUE(forward->Enabled());
  // Exit mode 2 leaves the exit button in its place but disabled, so the spacing below is measured
  // with all three buttons.
  EXPECT_FALSE(exit->Enabled());
  // The buttons are set from the right edge: 13 pixels after the exit button, then 10 between
  // neighbours.
  const Integer panel = form.BottomPanel->ClientWidth();
  EXPECT_EQ(panel - (exit->Left() + exit->Width()), 13);
  EXPECT_EQ(exit->Left() - (forward->Left() + forward->Width()), 10);
  EXPECT_EQ(forward->Left() - (back->Left() + back->Width()), 10);
  std::int32_t least = 0;
  for (TButton* b : {back, forward, exit}) {
    EXPECT_EQ(b->Height(), 25);
    EXPECT_EQ(b->Top(), 12);
    std::int32_t w = 0, h = 0;
    TextExtentOfFont(form.Canvas(), form.BottomPanel->Font(), b->Caption(), w, h);
    // A button is its caption plus 10 pixels, but at least 75: a caption of 50 gives 75, one of 80
    // gives 90.
    EXPECT_EQ(b->Width(), std::max(75, w + 10));
    least += b->Width();
  }
  // The sum adds 38 to the button widths: 13 on the right, two gaps of 10, and 5 left over before
  // the back button. A screen without elements must still be wide enough for its buttons.
  EXPECT_GE(form.ClientWidth(), least + 5 + 5 + 5 + 5 + 5 + 13);
  // Going forward ends the screen but not the run.
  EXPECT_FALSE(run_->FStopped);
}

TEST_F(DlgFormTest, TheDefaultLookIsABorderedDialogWithTheCaptionInItsTitle) {
  TDlgRep* rep = Screen();
  rep->Style().SetDefaultLook();
  rep->Style().CaptionGiven = true;
  rep->Style().Caption = "Отчет";
  Show(rep, [](TDlgForm& form) { form.Button(buttForward)->Click(); });
  TDlgForm& form = Window(rep);
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(form.Caption(), "Отчет");
  EXPECT_EQ(form.TopLabel->Caption(), "");
  // With the caption in the window's title, the label at the top stays as an empty strip of 20
  // instead of the band of 49, and no frame lines are made.
  EXPECT_EQ(form.TopLabel->Height(), 20);
  EXPECT_EQ(form.FrameLines[0], nullptr);
  EXPECT_EQ(form.Color(), clBtnFace);
  // 20 for the strip, 49 for the buttons and two margins of 20: 109, against 138 with the band.
  EXPECT_EQ(form.ClientHeight(), 20 + 49 + 20 + 20);
}

// The three one-button kinds show a single "Ok", whatever it leads to. On a last screen "Готово"
// stands where "Далее >>" would.
TEST_F(DlgFormTest, KindsGiveTheirButtons) {
  struct Case {
    TDlgShowKind kind;
    bool last;
    std::vector<std::string> captions;
  } cases[] = {
      {skOkAndForward, false, {"Ok"}},
      {skOkAndBack, false, {"Ok"}},
      {skOkAndExit, false, {"Ok"}},
      {skShowModal, true, {"<< Назад", "Готово", "Выход"}},
  };
  for (const Case& c : cases) {
    TDlgRep* rep = Screen(c.kind);
    rep->FMemory->FLast = c.last;
    // Nothing is pressed, so the window is cancelled and the run is stopped as by Exit. That is
    // why the flag is put back at the end of each pass.
    Show(rep, [](TDlgForm&) {});
    TDlgForm& form = Window(rep);
    std::vector<std::string> captions;
    for (const TDlgButton& b : rep->FButtons) captions.push_back(b.Control->Caption());
    EXPECT_EQ(captions, c.captions) << c.kind;
    if (captions.size() == 1) {
      TButton* only = rep->FButtons.front().Control;
      // A lone button is centred in the panel, with the odd pixel rounded down.
      EXPECT_EQ(only->Left(), (form.BottomPanel->ClientWidth() - only->Width()) / 2);
    }
    run_->FStopped = false;
  }
}

TEST_F(DlgFormTest, AShowAndGoScreenStaysWithoutButtonsAndRefusesToClose) {
  TDlgRep* rep = Screen(skShowAndGo);
  // Shown without the modal hook: this kind does not wait for the user, and the window must still
  // be there after the call.
  rep->ShowDialog();  // returns at once
  TDlgForm& form = Window(rep);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.FormStyle(), fsStayOnTop);
  EXPECT_TRUE(rep->FButtons.empty());
  // The class is named because the dialog window has a Close() of its own from TDlgWindow; this
  // one is the closing a user asks of the form.
  form.TCustomForm::Close();
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(run_->FStopped);
}

// The counterpart of the screen above: on a modal screen the same close is accepted and stops the
// run.
TEST_F(DlgFormTest, ClosingTheWindowActsAsExit) {
  TDlgRep* rep = Screen();
  Show(rep, [](TDlgForm& form) { form.TCustomForm::Close(); });
  EXPECT_TRUE(run_->FStopped);
}

// Two separate results are checked for each text. An unacceptable value disables the forward
// button and tints the background; red letters only draw attention. So "-5" is red yet may go
// forward, "5x" is refused without red, and a forbidden "0" is both refused and red.
TEST_F(DlgFormTest, TypedValuesAreCheckedAndTheForwardButtonFollows) {
  const TDateTime today = Date();
  // The first of January ten years on, counted from the current year so that the row stays in the
  // future whenever the test runs. Such a date is expected to be red but acceptable.
  const std::string nextDecade =
      "01.01." + std::to_string(YearOf(today) + 10);
  struct Case {
    TFieldType type;
    std::vector<std::string> may, noMay;
    std::string text;
    bool acceptable;
    bool red;
  } cases[] = {
      {ftInteger, {}, {}, "-5", true, true},
      {ftInteger, {}, {}, "5", true, false},
      {ftInteger, {}, {}, "5x", false, false},
      {ftInteger, {}, {"0"}, "0", false, true},
      {ftString, {"нет"}, {"НЕТ"}, "НЕТ", true, false},
      {ftFloat, {}, {}, "-1.5", true, true},
      {ftFloat, {}, {}, "1.5.", false, false},
      {ftDate, {}, {}, "31.12.1959", true, true},
      {ftDate, {}, {}, "31.12.2019", true, false},
      {ftDate, {}, {}, FormatDateTime("dd.mm.yyyy", today), true, false},
      {ftDate, {}, {}, nextDecade, true, true},
      {ftDate, {}, {}, "32.13.2000", false, false},
  };
  for (const Case& c : cases) {
    TDlgRep* rep = Screen();
    // The text comes in as the element's default, so the check has to happen when the window is
    // built, without a key being pressed. In the string row the allowed list holds the value in
    // other letter case, and it is expected to win over the forbidden list.
    TDlgCell* cell = Add(rep, dctEdit, "V");
    cell->FFieldType = c.type;
    cell->FMay = c.may;
    cell->FNoMay = c.noMay;
    cell->FDef = c.text;
    Show(rep, [](TDlgForm&) {});
    TDlgForm& form = Window(rep);
    TDlgCellControls* controls = form.CellControls(0);
    EXPECT_EQ(cell->FAcceptable, c.acceptable) << c.text;
    // When not red, the text has the colour remembered in FontColor, not a fixed black.
    EXPECT_EQ(controls->Main()->Font()->Color(), c.red ? 0x0000FF : controls->FontColor) << c.text;
    EXPECT_EQ(controls->Main()->Color(), c.acceptable ? 0xFFFFFF : 0xDFDFFF) << c.text;
    EXPECT_EQ(form.Button(buttForward)->Enabled(), c.acceptable) << c.text;
    // The cancelled window stopped the run; the next row needs it going again.
    run_->FStopped = false;
  }
}

TEST_F(DlgFormTest, AFloatEditTakesCommaAsPointAndADateIsRewrittenOnLeaving) {
  TDlgRep* rep = Screen();
  TDlgCell* number = Add(rep, dctEdit, "N");
  number->FFieldType = ftFloat;
  TDlgCell* date = Add(rep, dctEdit, "D");
  date->FFieldType = ftDate;
  std::string typed, rewritten, hint;
  bool hintVisible = false;
  Show(rep, [&](TDlgForm& form) {
    TWinControl* edit = form.CellControls(0)->Main();
    edit->SetFocus();
    // Sent as key presses, since the comma is turned into a point while typing.
    SimulateText("1,5", edit);
    typed = edit->Text();
    TWinControl* dateEdit = form.CellControls(1)->Main();
    dateEdit->SetFocus();
    // The short date is set as a whole and the hint is read at once: it already spells out the
    // full date while the edit still holds "5.3.07".
    dateEdit->SetText("5.3.07");
    hintVisible = form.CellControls(1)->DateHint->Visible();
    hint = form.CellControls(1)->DateHint->Caption();
    // Moving the focus to the other edit is what makes the date edit rewrite its text, so the text
    // is read after this line and before the forward button is clicked.
    edit->SetFocus();
    rewritten = dateEdit->Text();
    form.Button(buttForward)->Click();
  });
  EXPECT_EQ(typed, "1.5");
  EXPECT_EQ(Var("N"), "1.5");
  EXPECT_TRUE(hintVisible);
  EXPECT_EQ(hint, "05.03.2007 (Март, понедельник)");
  EXPECT_EQ(rewritten, "05.03.2007");
  // The variable gets the rewritten form of the date, not the text as it was entered.
  EXPECT_EQ(Var("D"), "05.03.2007");
}

// The longest hints (a Sunday in September or December) show whole: the
// element's panel leaves them room beside a narrow edit too.
TEST_F(DlgFormTest, TheLongestDateHintShowsWholeInItsPanel) {
  struct Case {
    const char* typed;
    const char* hint;
    std::int32_t width;  // WIDTH of the edit; -1: the default
  } cases[] = {
      {"27.09.2026", "27.09.2026 (Сентябрь, воскресенье)", -1},
      {"25.12.2022", "25.12.2022 (Декабрь, воскресенье)", -1},
      {"20.12.2026", "20.12.2026 (Декабрь, воскресенье)", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TDlgRep* rep = Screen();
    TDlgCell* date = Add(rep, dctEdit, "D");
    date->FFieldType = ftDate;
    date->FCap = "По";
    date->FWidth = c.width;
    std::string hint;
    std::int32_t hintWidth = 0, hintRight = 0, panelWidth = 0, needed = 0;
    // The sizes are copied while the window is shown, after the date is set, because the hint has
    // no text to measure before that.
    Show(rep, [&](TDlgForm& form) {
      TDlgCellControls* controls = form.CellControls(0);
      controls->Main()->SetFocus();
      controls->Main()->SetText(c.typed);
      hint = controls->DateHint->Caption();
      hintWidth = controls->DateHint->Width();
      hintRight = controls->DateHint->Left() + hintWidth;
      panelWidth = controls->Panel->ClientWidth();
      needed = CaptionSizeNeeded(controls->DateHint).X;
      form.Button(buttForward)->Click();
    });
    EXPECT_EQ(hint, c.hint);
    // Both limits matter: the label must be as wide as its text needs, and its right end must not
    // pass the edge of the panel, which would cut it off.
    EXPECT_LE(needed, hintWidth);
    EXPECT_LE(hintRight, panelWidth);
    run_->FStopped = false;
  }
}

TEST_F(DlgFormTest, ALongLeftCaptionWrapsAndTheEditIsCentredAgainstIt) {
  TDlgRep* rep = Screen();
  TDlgCell* cell = Add(rep, dctEdit, "V");
  // 122 characters, far more than the 250 pixels a caption on the left may take, so it has to run
  // over several lines.
  cell->FCap = std::string(40, 'W') + " " + std::string(40, 'W') + " " + std::string(40, 'W');
  TDlgCell* second = Add(rep, dctEdit, "W");
  second->FCap = "Короткая";
  Show(rep, [](TDlgForm&) {});
  TDlgForm& form = Window(rep);
  TDlgCellControls* a = form.CellControls(0);
  TDlgCellControls* b = form.CellControls(1);
  EXPECT_LE(a->Caption->Width(), 250);
  EXPECT_GT(a->Caption->Height(), b->Caption->Height());  // wrapped
  // The edit is centred on the caption's height: with a caption 60 high and an edit of 21 it
  // stands at 19.
  EXPECT_EQ(a->Main()->Top(), (a->LeftCapH - a->Main()->Height()) / 2);
  // Both edits on one axis, the group in the middle.
  EXPECT_EQ(a->Panel->Left() + a->Main()->Left(), b->Panel->Left() + b->Main()->Left());
  // The second panel begins below the band (49), the margin (20), the first panel and a gap of 10.
  // The total height beneath adds the same gap once, as there are two elements.
  EXPECT_EQ(b->Panel->Top(), 20 + 49 + a->Panel->Height() + 10);
  EXPECT_EQ(form.ClientHeight(), 49 + 49 + 20 + 20 + a->Panel->Height() + 10 + b->Panel->Height());
}

TEST_F(DlgFormTest, WidthLimitsAndASeparatorAcrossTheContent) {
  struct Case {
    std::int32_t width, minWidth;
    std::int32_t expected;  // -1: wider than the minimum
  } cases[] = {{-1, 900, 900}, {300, 900, 300}, {100, 0, 100}, {0, 0, 0}, {-1, 0, -1}};
  // A given WIDTH wins over the minimum, so 300 with a minimum of 900 stays 300, and 0 counts as
  // given. With -1 the width is not given: the minimum of 900 applies, or, without a minimum, the
  // content decides and the form is compared with its own client width.
  for (const Case& c : cases) {
    TDlgRep* rep = Screen();
    rep->Style().Width = c.width;
    rep->Style().MinWidth = c.minWidth;
    TDlgCell* edit = Add(rep, dctEdit, "V");
    edit->FCap = "Поле";
    Add(rep, dctSeparator)->FCap = "Раздел";
    Show(rep, [](TDlgForm&) {});
    TDlgForm& form = Window(rep);
    // The borderless window is as wide as its client area; content wider
    // than a fixed WIDTH scrolls, and the scroll bars take their share.
    const Integer width = c.expected >= 0 ? c.expected : form.ClientWidth();
    EXPECT_EQ(form.Width(), width);
    TDlgCellControls* e = form.CellControls(0);
    TDlgCellControls* s = form.CellControls(1);
    // The separator starts at the left margin of 30 and takes its length from the edit, its line
    // being as long as its panel.
    EXPECT_EQ(s->Panel->Left(), 30);
    EXPECT_EQ(s->Panel->Width(), e->X + e->W);
    EXPECT_EQ(s->Line->Width(), e->X + e->W);
    // The button panel follows the window and not the content, even at a width of 0.
    EXPECT_EQ(form.BottomPanel->Width(), width);
    run_->FStopped = false;
  }
}

TEST_F(DlgFormTest, EnterMovesThroughTheElementsAndPressesForward) {
  // One input element: Enter presses forward.
  TDlgRep* rep = Screen();
  Add(rep, dctEdit, "A")->FDef = "1";
  Show(rep, [](TDlgForm& form) {
    form.CellControls(0)->Main()->SetFocus();
    // A key sent without a control goes to the focused one, which is why the focus is set first.
    SimulateKey(VK_RETURN);
  });
  EXPECT_EQ(Var("A"), "1");
  EXPECT_FALSE(run_->FStopped);

  // Several: Enter walks them and then focuses forward; Ctrl+Enter presses it.
  rep = Screen();
  Add(rep, dctEdit, "B");
  Add(rep, dctEdit, "C")->FDef = "3";
  // Holds the two controls that got the focus and then the two expected ones, all collected while
  // the window is up. Entry 0 is compared with 2 and entry 1 with 3.
  std::vector<TWinControl*> focused;
  bool backPressed = true;
  Show(rep, [&](TDlgForm& form) {
    form.CellControls(0)->Main()->SetFocus();
    SimulateKey(VK_RETURN);
    focused.push_back(FocusedControl());
    SimulateKey(VK_RETURN);
    focused.push_back(FocusedControl());
    focused.push_back(form.CellControls(1)->Main());
    focused.push_back(form.Button(buttForward));
    form.CellControls(0)->Main()->SetFocus();
    SimulateKey(VK_BACK, TShiftState{ssCtrl});  // back is disabled: nothing
    backPressed = !form.Visible();
    // Pressed from the first element, so Ctrl+Enter has to go forward directly, without walking
    // through the second one.
    SimulateKey(VK_RETURN, TShiftState{ssCtrl});
  });
  ASSERT_EQ(focused.size(), 4u);
  EXPECT_EQ(focused[0], focused[2]);
  EXPECT_EQ(focused[1], focused[3]);
  EXPECT_FALSE(backPressed);
  EXPECT_EQ(Var("C"), "3");
  EXPECT_FALSE(run_->FStopped);
}

// A click handled twice would check the alternative and uncheck it again, so the state is read
// after each click.
TEST_F(DlgFormTest, AClickOnACheckListAlternativeTogglesItOnce) {
  TDlgRep* rep = Screen();
  TDlgCell* list = Add(rep, dctCheckListBox, "L");
  // The variable receives the part before the first semicolon: checking the first two gives "a;b".
  list->FItemValues = {"a;;;", "b;;;", "c;;;"};
  list->FItemNames = {"Один", "Два", "Три"};
  list->FEnablesGiven = true;
  // With FEnablesOn false the list names the alternatives to disable, so "c" cannot be clicked and
  // stays unchecked.
  list->FEnablesOn = false;
  list->FEnablesList = "c";
  std::vector<bool> after;
  Show(rep, [&](TDlgForm& form) {
    auto* box = static_cast<TCheckListBox*>(form.CellControls(0)->Main());
    for (int i = 0; i < 3; ++i) {
      const TRect r = box->ItemRect(i);
      // Five pixels from the right end of the row and halfway down: a click well away from the
      // check mark has to count too.
      SimulateClick(box, r.Left + r.Width() - 5, r.Top + r.Height() / 2);
      after.push_back(box->Checked(i));
    }
    form.Button(buttForward)->Click();
  });
  EXPECT_EQ(after, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Var("L"), "a;b");
}

TEST_F(DlgFormTest, TheFileButtonFillsTheElementByItsResultKind) {
  // An array and not a pointer to a literal, because mkdtemp writes the name it made over the X's.
  char pattern[] = "/tmp/dlgform-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // Two dots in the name show that just the last extension is cut: "a.b.txt" gives "a.b".
  const std::string name = dir + "/a.b.txt";
  SaveStrToFile(name, "содержимое");
  struct Case {
    TOpenFileResult result;
    std::string value;
  } cases[] = {{ofrName, "a.b"},           {ofrNameExt, "a.b.txt"},   {ofrDir, dir + "/"},
               {ofrDirName, dir + "/a.b"}, {ofrDirNameExt, name},     {ofrFileText, "содержимое"}};
  for (const Case& c : cases) EXPECT_EQ(FilePartByResult(name, c.result), c.value) << c.result;
  // A file that cannot be read gives an empty text.
  EXPECT_EQ(FilePartByResult(dir + "/missing.txt", ofrFileText), "");

  TDlgRep* rep = Screen();
  TDlgCell* cell = Add(rep, dctEdit, "F");
  cell->FOpenFile = true;
  cell->FOpenResult = ofrName;
  cell->FDefaultExt = "txt";
  cell->FFilter = "Тексты|*.txt";
  cell->FFilterIndex = 1;
  cell->FInitialDir = dir;
  cell->FOptions.Include(ofNoChangeDir);
  TOpenDialog* asked = nullptr;
  std::string ext, filter, initial;
  Integer index = 0;
  bool noChangeDir = false;
  // Show() handles forms alone, but here one modal request starts inside another: the click on the
  // side button opens the file dialog, and the same hook is entered again for it. Returning 1
  // accepts the chosen file; then the outer call goes on to press forward.
  SetModalHook([&](TModalRequest& request) -> Integer {
    if (request.Kind == TModalKind::CommonDialog) {
      asked = dynamic_cast<TOpenDialog*>(request.Subject);
      // The settings are copied during the request; afterwards `asked` is merely compared with
      // null and not read through.
      ext = asked->DefaultExt();
      filter = asked->Filter();
      index = asked->FilterIndex();
      initial = asked->InitialDir();
      noChangeDir = asked->Options().Contains(ofNoChangeDir);
      asked->SetFileName(name);
      return 1;
    }
    if (auto* form = dynamic_cast<TDlgForm*>(request.Subject)) {
      SimulateClick(form->CellControls(0)->SideButton);
      form->Button(buttForward)->Click();
    }
    return 0;
  });
  rep->ShowDialog();
  SetModalHook({});
  EXPECT_NE(asked, nullptr);
  EXPECT_EQ(ext, "txt");
  EXPECT_EQ(filter, "Тексты|*.txt");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(initial, dir);
  EXPECT_TRUE(noChangeDir);
  EXPECT_EQ(Var("F"), "a.b");
  // The file goes first, as a directory has to be empty to be removed.
  DeleteFile(name);
  RemoveDir(dir);
}

// A paragraph mark takes the space after it along and becomes a line break; escaped backslashes
// and braces stand for themselves; formatting words vanish. A group opened with \* is dropped
// whole, but a font table leaves its names, hence "Arial;". Hex codes are read as Windows
// Cyrillic, e0 being "а". A broken code loses its backslash and quote and keeps the other
// characters, and a lone backslash at the end disappears.
TEST_F(DlgFormTest, RichTextBecomesPlainLines) {
  struct Case {
    const char* rich;
    const char* plain;
  } cases[] = {
      {"Строка\\par Вторая", "Строка\r\nВторая"},
      {"a\\\\b \\{c\\}", "a\\b {c}"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Жирно\\b0 }", "Arial;Жирно"},
      {"{\\*\\generator x;}text", "text"},
      {"\\'e0\\'e1", "аб"},
      {"x\\'zzy\\'e", "xzzye"},
      {"trailing\\", "trailing"},
  };
  for (const Case& c : cases) EXPECT_EQ(DlgRichTextToPlain(c.rich), c.plain) << c.rich;
}

TEST_F(DlgFormTest, EachElementTypeGetsItsControlAndSize) {
  TDlgRep* rep = Screen();
  TDlgCell* radio = Add(rep, dctRadioGroup, "R");
  radio->FCap = "Выбор";
  radio->FItemValues = {"1", "2"};
  radio->FItemNames = {"Один", "Два"};
  TDlgCell* combo = Add(rep, dctComboBox, "C");
  combo->FItemValues = {"1"};
  combo->FItemNames = {"Один"};
  combo->FMaxWidth = 150;
  TDlgCell* list = Add(rep, dctCheckListBox, "L");
  // A hundred alternatives need more than the 300 pixels a check list may have, so it is cut to
  // 300 and AllVisible is false. The list of two below is exactly as high as its items.
  for (int i = 0; i < 100; ++i) {
    list->FItemValues.push_back(std::to_string(i) + ";;;");
    list->FItemNames.push_back("Пункт " + std::to_string(i));
  }
  TDlgCell* shortList = Add(rep, dctCheckListBox, "S");
  shortList->FItemValues = {"a;;;", "b;;;"};
  shortList->FItemNames = {"А", "Б"};
  TDlgCell* text = Add(rep, dctText);
  text->FDef = "Первая строка\\par \\par Вторая";
  TDlgCell* date = Add(rep, dctEdit, "D");
  date->FFieldType = ftDate;
  TDlgCell* zero = Add(rep, dctEdit, "Z");
  // Zero is taken as a given width, unlike a negative size, which counts as not given.
  zero->FWidth = 0;
  zero->FHeight = -5;
  Show(rep, [](TDlgForm&) {});
  TDlgForm& form = Window(rep);
  EXPECT_EQ(form.CellControls(0)->Main()->Width(), 400);
  EXPECT_EQ(form.CellControls(0)->Main()->Caption(), "Выбор");
  // The group box shows the caption itself, so no label is made beside it.
  EXPECT_EQ(form.CellControls(0)->Caption, nullptr);
  EXPECT_EQ(form.CellControls(1)->Main()->Width(), 150);

  auto* longBox = static_cast<TCheckListBox*>(form.CellControls(2)->Main());
  EXPECT_EQ(longBox->Height(), 300);
  EXPECT_FALSE(form.CellControls(2)->AllVisible);
  auto* shortBox = static_cast<TCheckListBox*>(form.CellControls(3)->Main());
  EXPECT_EQ(shortBox->Height(), ListItemsHeight(shortBox));
  EXPECT_TRUE(form.CellControls(3)->AllVisible);

  // The text is shown as plain lines and measured in bold.
  auto* memo = static_cast<TRichEdit*>(form.CellControls(4)->Main());
  ASSERT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(0), "Первая строка");
  EXPECT_EQ(memo->Lines()->Strings(2), "Вторая");
  // The bold style is set on a copy, so that measuring does not change the memo's own font.
  TFont bold;
  bold.Assign(memo->Font());
  TFontStyles styles = bold.Style();
  styles.Include(fsBold);
  bold.SetStyle(styles);
  std::int32_t w = 0, h = 0, w3 = 0, h3 = 0;
  TextExtentOfFont(form.Canvas(), &bold, "Первая строка", w, h);
  TextExtentOfFont(form.Canvas(), &bold, "A", w3, h3);
  // The widest line in bold, plus 2 for the line and 10 for the box.
  EXPECT_EQ(memo->Width(), w + 2 + 10);
  // Two lines with text and the empty one between them, which has no extent of its own and is
  // measured as "A". If both heights are 13, that makes 3 * 15 + 10 = 55.
  EXPECT_EQ(memo->Height(), 2 * (h + 2) + (h3 + 2) + 10);

  // The date hint stands above its edit, hidden while no date is typed.
  TDlgCellControls* d = form.CellControls(5);
  ASSERT_NE(d->DateHint, nullptr);
  EXPECT_FALSE(d->DateHint->Visible());
  EXPECT_EQ(d->DateHint->Left(), d->X + 4);
  // The edit overlaps the bottom of the hint by one pixel.
  EXPECT_EQ(d->Main()->Top(), d->DateHint->Top() + d->DateHint->Height() - 1);

  EXPECT_EQ(form.CellControls(6)->Main()->Width(), 0);
  EXPECT_GT(form.CellControls(6)->Main()->Height(), 0);  // a negative HEIGHT is not given
}

TEST_F(DlgFormTest, DisabledElementsTakeThePanelColourAndAlternativesFollowTheirLists) {
  TDlgRep* rep = Screen();
  TDlgCell* edit = Add(rep, dctEdit, "E");
  edit->FCap = "Поле";
  edit->FEnable = false;
  TDlgCell* radio = Add(rep, dctRadioGroup, "R");
  radio->FItemValues = {"a", "b", "c"};
  radio->FItemNames = {"А", "Б", "В"};
  // With FEnablesOn true the list names the alternatives to leave enabled, so "b" is the disabled
  // one.
  radio->FEnablesGiven = true;
  radio->FEnablesOn = true;
  radio->FEnablesList = "a;c";
  Show(rep, [](TDlgForm&) {});
  TDlgForm& form = Window(rep);
  TDlgCellControls* e = form.CellControls(0);
  const TColor panel = e->Panel->Color();
  // Disabled text is the panel's colour made 50 darker, for the edit and for its caption alike.
  const TColor grey = ColorAddBrightness(panel, -50);
  EXPECT_FALSE(e->Main()->Enabled());
  EXPECT_EQ(e->Main()->Color(), panel);
  EXPECT_EQ(e->Main()->Font()->Color(), grey);
  EXPECT_EQ(e->Caption->Font()->Color(), grey);
  // The modal run is over, but the controls still follow the model: enabling the cell recolours
  // them at once.
  edit->SetEnabled(true);
  EXPECT_EQ(e->Main()->Color(), 0xFFFFFF);
  EXPECT_EQ(e->Main()->Font()->Color(), e->FontColor);
  EXPECT_EQ(e->Caption->Font()->Color(), e->CapColor);
  EXPECT_EQ((std::vector<bool>{radio->ItemEnabled(0), radio->ItemEnabled(1), radio->ItemEnabled(2)}),
            (std::vector<bool>{true, false, true}));
  // The new list replaces the old one: "b" becomes enabled, and "a" and "c" are turned off.
  radio->SetItemsEnabled("b", true, -1, true);
  EXPECT_EQ((std::vector<bool>{radio->ItemEnabled(0), radio->ItemEnabled(1), radio->ItemEnabled(2)}),
            (std::vector<bool>{false, true, false}));
}

TEST_F(DlgFormTest, ArrowsStayInComboBoxesAndLeaveCheckListsAtTheirEnds) {
  TDlgRep* rep = Screen();
  Add(rep, dctEdit, "A");
  TDlgCell* list = Add(rep, dctCheckListBox, "L");
  list->FItemValues = {"a;;;", "b;;;"};
  list->FItemNames = {"А", "Б"};
  TDlgCell* combo = Add(rep, dctComboBox, "C");
  combo->FItemValues = {"1", "2"};
  combo->FItemNames = {"Один", "Два"};
  std::vector<std::int32_t> current;
  // A variable and not a constant, since the handler takes the key by reference and clears it to 0
  // once it has used it up.
  Word f7 = VK_F7;
  Show(rep, [&](TDlgForm& form) {
    TDlgCells& cells = form.Model()->Cells();
    form.FocusControl(1, true);  // the list, on its first alternative
    SimulateKey(VK_DOWN);        // to its last
    current.push_back(cells.FFocusIndex);
    SimulateKey(VK_DOWN);  // past its end: the combo box
    current.push_back(cells.FFocusIndex);
    SimulateKey(VK_DOWN);  // the combo box keeps its arrows
    current.push_back(cells.FFocusIndex);
    form.FocusControl(1, true);
    SimulateKey(VK_UP);  // before its start: the edit
    current.push_back(cells.FFocusIndex);
    // Called directly with no sender; the focus and the recorded indexes are not involved.
    form.CellControls(2)->ComboKeyDown(nullptr, f7, {});
    form.Button(buttForward)->Click();
  });
  // Down from "А" stays in the list (1), the next Down leaves it for the combo box (2), which
  // keeps its own Down (2), and Up from the list's first alternative reaches the edit (0).
  EXPECT_EQ(current, (std::vector<std::int32_t>{1, 2, 2, 0}));
  EXPECT_EQ(f7, 0);
}

TEST_F(DlgFormTest, AltLeftGoesBackToTheScreenBefore) {
  TDlgRep* first = Screen();
  Add(first, dctEdit, "A")->FDef = "x";
  Show(first, [](TDlgForm& form) { form.Button(buttForward)->Click(); });
  // This deletes the first TDlgRep, so the way back has to come from what the run remembers of its
  // screens.
  TDlgRep* second = Screen();
  Add(second, dctEdit, "B");
  bool backEnabled = false;
  Show(second, [&](TDlgForm& form) {
    backEnabled = form.Button(buttBack)->Enabled();
    form.CellControls(0)->Main()->SetFocus();
    SimulateKey(VK_LEFT, TShiftState{ssAlt});
  });
  EXPECT_TRUE(backEnabled);
  // Going back is not an exit: the run goes on, but marked as moving backwards and with its cursor
  // at the position of the first screen.
  EXPECT_FALSE(run_->FStopped);
  EXPECT_FALSE(run_->FDlgMems->FMovingForward);
  EXPECT_EQ(run_->FPars->Cursor, 1);  // the first screen's -Dialog
}

TEST_F(DlgFormTest, AKeptScreenStaysOnTopAfterItsModalRun) {
  TDlgRep* rep = Screen(skKeepAfterShow);
  Add(rep, dctEdit, "A")->FDef = "1";
  const std::int64_t paused = run_->FPars->PauseMs;
  Show(rep, [](TDlgForm& form) { form.Button(buttForward)->Click(); });
  TDlgForm& form = Window(rep);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.FormStyle(), fsStayOnTop);
  // The time spent on the screen may be too short to count here, so the pause is only required not
  // to shrink.
  EXPECT_GE(run_->FPars->PauseMs, paused);
  EXPECT_EQ(Var("A"), "1");
}

TEST_F(DlgFormTest, OversizedScreensStillBuild) {
  TDlgRep* rep = Screen();
  // The limits contradict each other on purpose; the expected width is the smaller one.
  rep->Style().MinWidth = 900;
  rep->Style().MaxWidth = 300;
  // The edits take the indexes 0 to 199, so the check list is 200, the radio group 201 and the
  // long caption 202 in the checks below.
  for (int i = 0; i < 200; ++i) Add(rep, dctEdit, "V" + std::to_string(i));
  TDlgCell* list = Add(rep, dctCheckListBox, "L");
  TDlgCell* radio = Add(rep, dctRadioGroup, "R");
  for (int i = 0; i < 10000; ++i) {
    list->FItemValues.push_back(std::to_string(i) + ";;;");
    list->FItemNames.push_back(std::to_string(i));
    if (i < 1000) {
      radio->FItemValues.push_back(std::to_string(i));
      radio->FItemNames.push_back(std::to_string(i));
    }
  }
  Add(rep, dctEdit, "Long")->FCap = std::string(10000, 'Ж');
  Show(rep, [](TDlgForm& form) { form.Button(buttForward)->Click(); });
  TDlgForm& form = Window(rep);
  // The maximum is applied after the minimum (a scroll bar may take its share).
  EXPECT_LE(form.ClientWidth(), 300);
  EXPECT_GE(form.Width(), 300);
  // Ten thousand alternatives do not push the check list beyond its limit of 300.
  EXPECT_EQ(form.CellControls(200)->Main()->Height(), 300);
  EXPECT_LE(form.CellControls(202)->Caption->Width(), 250);
  EXPECT_FALSE(run_->FStopped);
}

TEST_F(DlgFormTest, UnrelatedPanelsStandAtTheirMarginsAndALongListKeepsItsArrows) {
  TDlgRep* rep = Screen();
  // Wider than the elements need, so that the left and the right margin are clearly different
  // places.
  rep->Style().MinWidth = 700;
  TDlgCell* left = Add(rep, dctEdit, "A");
  // Without FRelate a panel does not join the common axis of the edits but stands by its own
  // alignment, 30 pixels from its side of the window.
  left->FRelate = false;
  left->FAlign = taLeftJustify;
  TDlgCell* right = Add(rep, dctEdit, "B");
  right->FRelate = false;
  right->FAlign = taRightJustify;
  TDlgCell* list = Add(rep, dctCheckListBox, "L");
  for (int i = 0; i < 60; ++i) {
    list->FItemValues.push_back(std::to_string(i) + ";;;");
    list->FItemNames.push_back(std::to_string(i));
  }
  std::int32_t afterDown = -1;
  Show(rep, [&](TDlgForm& form) {
    // Down on the last alternative left the short list in the test of the arrows. Here the 60
    // alternatives do not all fit, and the focus must stay on element 2.
    form.FocusControl(2, false);  // on its last alternative
    SimulateKey(VK_DOWN);
    afterDown = form.Model()->Cells().FFocusIndex;
    form.Button(buttForward)->Click();
  });
  TDlgForm& form = Window(rep);
  EXPECT_EQ(form.CellControls(0)->Panel->Left(), 30);
  TPanelGrad* panel = form.CellControls(1)->Panel;
  EXPECT_EQ(panel->Left() + panel->Width(), form.ClientWidth() - 30);
  EXPECT_EQ(afterDown, 2);  // not all alternatives visible: Down stays in the list
}

// Stands in for the form a user picks a record from. It is a TObject so that it can travel in a
// Variant, and an IDlgSelectForm so that the timer can ask it. The test decides through `ended`
// when the choice is made, and `asked` counts the questions.
class FakeSelectForm : public TObject, public IDlgSelectForm {
  QEL_CLASS(FakeSelectForm, TObject)

public:
  bool IsSelectEnded(bool& chosen) override {
    ++asked;
    chosen = true;
    return ended;
  }
  // Any field but NAME gives "?", which matches no alternative, so the test fails if the wrong
  // field is looked up.
  std::string ObjFieldAsString(const std::string& field) override {
    return field == "NAME" ? "Второй" : "?";
  }
  bool ended = false;
  int asked = 0;
};

QEL_RTTI(FakeSelectForm) {}

TEST_F(DlgFormTest, TheSelectFormTimerWaitsForTheFormAndTakesItsChoice) {
  TDlgRep* rep = Screen();
  TDlgCell* combo = Add(rep, dctComboBox, "C");
  combo->FItemValues = {"1", "2"};
  combo->FItemNames = {"Первый", "Второй"};
  combo->FLookupNameField = "NAME";
  // Lives on the stack of the test; the window gets just a reference in its SelectForm slot, which
  // is empty again by the end.
  FakeSelectForm fake;
  std::int32_t index = -1;
  Cardinal interval = 0;
  bool slotCleared = false;
  Show(rep, [&](TDlgForm& form) {
    form.CellControls(0)->Main()->SetFocus();
    form.SelectForm = ObjectToVariant(&fake);
    // The tick is called by hand instead of waiting for the timer. The form has not ended yet, so
    // the first tick takes no choice and leaves the interval at 100.
    form.SelectFormTimerTimer(nullptr);
    interval = form.SelectFormTimer->Interval();
    fake.ended = true;
    // Now the form has ended: its NAME, "Второй", is found among the alternatives at index 1,
    // whose value "2" goes to the variable, and the slot is emptied.
    form.SelectFormTimerTimer(nullptr);
    index = form.CellControls(0)->ItemIndex();
    slotCleared = VariantToObject(form.SelectForm) == nullptr;
    // Stopped before going forward, so that no real tick adds to the two counted below.
    form.SelectFormTimer->SetEnabled(false);
    form.Button(buttForward)->Click();
  });
  EXPECT_EQ(fake.asked, 2);
  EXPECT_EQ(interval, 100u);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(slotCleared);
  EXPECT_EQ(Var("C"), "2");
}

}  // namespace
}  // namespace qel
