// The form, dialog and drawing helpers on real widgets (offscreen), with
// the modal hook standing in for the user.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qellib.h"
#include "core/qelco.h"
#include "platform/classes/actions.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/stdctrls.h"
#include "tests/core/messages_fixture.h"

namespace qel::test {
namespace {

// Drives the helpers that show forms, ask questions, pick files and draw text, and checks what
// they leave behind. Each test begins with caller_ shown and other_ focused, and with dialog_ made
// but not shown. A helper that opens something modal reaches the installed hook, which answers at
// once; a test that must look at or change the state while a form counts as shown does so in the
// callback it gives OnModal. TearDown then puts the saved hook back and deletes both forms.
class FormHelpersTest : public MessagesTest {
protected:
  void SetUp() override {
    MessagesTest::SetUp();
    Application->Initialize();
    caller_ = Create<TForm>(nullptr);
    edit_ = Create<TEdit>(caller_);
    edit_->SetParent(caller_);
    other_ = Create<TEdit>(caller_);
    other_->SetParent(caller_);
    caller_->Show();
    caller_->FocusControl(other_);
    dialog_ = Create<TForm>(nullptr);
  }
  // The hook goes back first, because the one a test installed may hold references to locals of a
  // test body that has already ended. A test that frees a form itself must null the member, so
  // that the delete here does nothing. The edits are not deleted here: caller_ was given as their
  // owner.
  void TearDown() override {
    SetModalHook(savedHook_);
    delete dialog_;
    delete caller_;
    MessagesTest::TearDown();
  }
  // Answers every modal form with `answer` after running `during`.
  template <class F>
  void OnModal(Integer answer, F during) {
    // The callback is copied into the hook, which outlives this call; whatever the callback itself
    // captured by reference must still live when a form is shown. Requests of another kind skip
    // the callback but get the same answer.
    SetModalHook([this, answer, during](TModalRequest& request) {
      if (request.Kind == TModalKind::Form) during(request);
      return answer;
    });
  }

  TForm* caller_ = nullptr;
  TEdit* edit_ = nullptr;
  TEdit* other_ = nullptr;
  TForm* dialog_ = nullptr;
};

TEST_F(FormHelpersTest, TheCallerIsFrozenWhileTheFormIsShownAndGetsItsControlBack) {
  ASSERT_EQ(Screen->ActiveForm(), caller_);
  // Focus leaves the control that SetUp chose, so the last check proves that this test's own
  // control came back.
  caller_->FocusControl(edit_);
  bool callerEnabled = true;
  // The flag has to be read inside the modal loop, as the caller is enabled again by the time
  // ShowModalForm returns.
  OnModal(mrOk, [&](TModalRequest&) { callerEnabled = caller_->Enabled(); });
  EXPECT_EQ(ShowModalForm(dialog_), mrOk);
  EXPECT_FALSE(callerEnabled);
  EXPECT_TRUE(caller_->Enabled());
  EXPECT_EQ(caller_->ActiveControl(), edit_);
}

TEST_F(FormHelpersTest, TheCallerIsRestoredWhenShowingRaises) {
  dialog_->Show();  // a visible form cannot be made modal
  // Showing dialog_ made it the active form; the caller has to be active again to be the form that
  // gets frozen.
  caller_->Show();
  ASSERT_EQ(Screen->ActiveForm(), caller_);
  EXPECT_THROW(ShowModalForm(dialog_), EInvalidOperation);
  EXPECT_TRUE(caller_->Enabled());
  EXPECT_EQ(caller_->ActiveControl(), other_);
}

TEST_F(FormHelpersTest, ACallerFreedMeanwhileIsLeftAlone) {
  OnModal(mrCancel, [&](TModalRequest&) {
    // Frees the very form the helper has to unfreeze after the loop, so the helper must notice
    // that it is gone before touching it. Clearing the member keeps TearDown from deleting it a
    // second time.
    delete caller_;
    caller_ = nullptr;
  });
  EXPECT_EQ(ShowModalForm(dialog_), mrCancel);
  EXPECT_EQ(caller_, nullptr);
}

TEST_F(FormHelpersTest, AFormThatIsItselfActiveDisablesNothing) {
  // The active form itself: it stays enabled, whatever showing does.
  ASSERT_EQ(Screen->ActiveForm(), caller_);
  // The caller is already visible, so showing it modally raises, as in the test of a raising
  // dialog.
  EXPECT_THROW(ShowModalForm(caller_), EInvalidOperation);
  EXPECT_TRUE(caller_->Enabled());
  EXPECT_EQ(caller_->ActiveControl(), other_);
}

TEST_F(FormHelpersTest, FormsMadeByTheHelpersAreKeptOrFreed) {
  OnModal(mrOk, [](TModalRequest&) {});
  TCustomForm* form = nullptr;
  // Starts from a null variable: the helper makes the form, leaves it there after the loop and
  // hands it over to the test.
  EXPECT_EQ(CreateShowModal(TForm::StaticClass(), form), mrOk);
  ASSERT_NE(form, nullptr);
  TCustomForm* kept = form;
  EXPECT_EQ(CreateShowModalFree(TForm::StaticClass(), form), mrOk);
  EXPECT_EQ(form, kept);  // not made here: kept
  // The test has to free the kept form. With the variable null again, the next helper makes a form
  // of its own, so it frees that form and clears the variable.
  delete kept;
  form = nullptr;
  EXPECT_EQ(ShowModalPlainFree(TForm::StaticClass(), form), mrOk);
  EXPECT_EQ(form, nullptr);
}

// A form that something inside its loop freed (a handler of its own) is
// forgotten by every helper, whether the helper would have freed it or kept
// it: the variable is cleared and the form is not freed twice.
TEST_F(FormHelpersTest, AFormFreedWhileShownIsForgotten) {
  using Helper = Integer (*)(TClass, TCustomForm*&);
  for (const Helper helper : {&CreateShowModal, &CreateShowModalFree, &ShowModalPlain, &ShowModalPlainFree}) {
    // The hook still answers mrOk, yet each helper must return mrCancel: the answer of a form that
    // no longer exists is dropped.
    OnModal(mrOk, [](TModalRequest& request) { delete request.Subject; });
    TCustomForm* form = nullptr;
    EXPECT_EQ(helper(TForm::StaticClass(), form), mrCancel);
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(caller_->Enabled());
  }
}

TEST_F(FormHelpersTest, DlgYNAsksWithoutLogging) {
  nextAnswer_ = mrYes;
  EXPECT_TRUE(DlgYN("Удалить?"));
  nextAnswer_ = mrNo;
  EXPECT_FALSE(DlgYN("Удалить?"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].kind, TModalKind::MessageDialog);
  EXPECT_EQ(boxes_[0].dialogType, static_cast<Integer>(mtConfirmation));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(FormHelpersTest, SelectFilesGivesOneBareNameOrLines) {
  std::vector<std::string> chosen;
  TOpenOptions seen;
  // Plays the user of a file dialog. It reads chosen by reference, so a test step only changes
  // that list and need not install a new hook; an empty list means that the user cancelled. The
  // options are copied out because they are checked after the helper has returned.
  SetModalHook([&](TModalRequest& request) -> Integer {
    auto* dialog = ClassOrNil<TOpenDialog>(request.Subject);
    if (!dialog) return 0;
    seen = dialog->Options();
    dialog->Files()->Clear();
    for (const std::string& name : chosen) dialog->Files()->Add(name);
    if (!chosen.empty()) dialog->SetFileName(chosen.front());
    return chosen.empty() ? 0 : 1;
  });
  chosen = {"/tmp/a.pas"};
  // A single file comes back as the bare name, without a line end.
  EXPECT_EQ(SelectFiles("*.pas|*.pas"), "/tmp/a.pas");
  EXPECT_TRUE(seen.Contains(ofAllowMultiSelect));
  chosen = {"/tmp/a.pas", "/tmp/b.pas"};
  // Building the expected text with a string list gives it the same line ends as Text(), including
  // the one after the last name.
  TStringList expected;
  expected.Add("/tmp/a.pas");
  expected.Add("/tmp/b.pas");
  EXPECT_EQ(SelectFiles("*.pas|*.pas"), expected.Text());
  chosen = {"/tmp/c.pas"};
  EXPECT_EQ(SelectFile("*.pas|*.pas"), "/tmp/c.pas");
  // The hook has overwritten seen, so these are the options of the SelectFile dialog and not those
  // of SelectFiles.
  EXPECT_TRUE(seen.Contains(ofHideReadOnly));
  EXPECT_TRUE(seen.Contains(ofEnableSizing));
  EXPECT_FALSE(seen.Contains(ofAllowMultiSelect));
  chosen = {};
  EXPECT_EQ(SelectFile("*.pas|*.pas"), "");
}

struct UpdateCounter : TComponent {
  UpdateCounter() : TComponent(nullptr) {}
  void Updated(TObject*) { ++count; }
  int count = 0;
};

TEST_F(FormHelpersTest, ActionsAreAskedAfterTheirUpdate) {
  std::unique_ptr<TAction> action(Create<TAction>(nullptr));
  UpdateCounter counter;
  action->OnUpdate = EventOf<&UpdateCounter::Updated>(&counter);
  // With no action given, both questions are answered yes.
  EXPECT_TRUE(ActionEnabled(nullptr));
  EXPECT_TRUE(ActionVisible(nullptr));
  action->SetVisible(false);  // hidden, enabled
  // A hidden action counts as not enabled, although its own enabled flag is still set.
  EXPECT_FALSE(ActionEnabled(action.get()));
  EXPECT_FALSE(ActionVisible(action.get()));
  action->SetVisible(true);
  action->SetEnabled(false);  // visible, disabled
  EXPECT_FALSE(ActionEnabled(action.get()));
  EXPECT_TRUE(ActionVisible(action.get()));
  // Each of the four questions put to the real action ran its update handler once, 2 while hidden
  // and 2 while disabled; the two with a null action add nothing.
  EXPECT_EQ(counter.count, 4);
}

TEST_F(FormHelpersTest, TheTreeNodePathRunsFromTheRoot) {
  auto* tree = Create<TTreeView>(caller_);
  tree->SetParent(caller_);
  TTreeNode* top = tree->Items()->Add(nullptr, "Документы");
  TTreeNode* middle = tree->Items()->AddChild(top, "Счета");
  TTreeNode* leaf = tree->Items()->AddChild(middle, "2024");
  // The separator follows every name, the last one included, so three levels end in a third
  // separator.
  EXPECT_EQ(TreeNodePath(leaf, " ... "), "Документы ... Счета ... 2024 ... ");
  EXPECT_EQ(TreeNodePath(top, "/"), "Документы/");
  EXPECT_EQ(TreeNodePath(nullptr, "/"), "");
}

TEST_F(FormHelpersTest, TheCaptionProgressCyclesItsSpinner) {
  TCustomForm* main = Application->MainForm();
  TForm* made = nullptr;
  // The captions are written on the application's main form, so one is made through the
  // application when there is none yet.
  if (!main) {
    Application->CreateForm(made);
    main = made;
  }
  ASSERT_NE(main, nullptr);
  Application->SetTitle("QEL");
  // The total is 4, so adding 1 shows 25.0% and adding 2 more shows 75.0%.
  CaptionProgressStart(false, 4);
  CaptionProgressSpin();
  EXPECT_EQ(main->Caption(), "/QEL");
  CaptionProgressSpin();
  EXPECT_EQ(main->Caption(), "-QEL");
  CaptionProgressSpin();
  EXPECT_EQ(main->Caption(), "\\QEL");
  // Adding also turns the spinner: after three spins this shows the fourth sign, and the next add
  // starts again at the slash. The result is the running sum, 1 and then 3.
  EXPECT_DOUBLE_EQ(CaptionProgressAdd(1), 1);
  EXPECT_EQ(main->Caption(), "|25.0% QEL");
  EXPECT_DOUBLE_EQ(CaptionProgressAdd(2), 3);
  EXPECT_EQ(main->Caption(), "/75.0% QEL");
  CaptionProgressText("a", "b");
  EXPECT_EQ(main->Caption(), "aQELb");
}

TEST_F(FormHelpersTest, MessagesCarryingComponentsWatchThem) {
  std::unique_ptr<TComponent> carried(Create<TComponent>(nullptr));
  const auto bits = static_cast<std::uintptr_t>(ObjectToBits(carried.get()));
  EXPECT_FALSE(PerformWatchFirst(caller_, 0x0400 + 77, bits, 0));
  EXPECT_TRUE(IsComponentWatched(carried.get()));
  // Removes the watch so that the next check starts from an unwatched component.
  UnwatchComponent(carried.get());
  // The component now travels in the second parameter, which PerformWatchFirst does not look at.
  EXPECT_FALSE(PerformWatchFirst(caller_, 0x0400 + 77, 0, static_cast<std::intptr_t>(bits)));
  EXPECT_FALSE(IsComponentWatched(carried.get()));
  EXPECT_FALSE(PerformWatchSecond(caller_, 0x0400 + 77, 12345, static_cast<std::intptr_t>(bits)));
  EXPECT_TRUE(IsComponentWatched(carried.get()));
  // Bits that are no live component are not watched, and nothing breaks.
  EXPECT_FALSE(PerformWatchBoth(caller_, 0x0400 + 77, 0xDEADBEEF, 42));
  // Frees the component while it is still watched; a later message must get through all the same.
  carried.reset();
  EXPECT_EQ(PerformMessage(caller_, 0x0400 + 77, 0, 0), 0);
}

TEST_F(FormHelpersTest, StyledTextKeepsOffThePaddingAsTheCanvasAligns) {
  TBitmap bitmap;
  bitmap.SetSize(60, 30);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 60, 30));
  // With a clear brush, text paints no background, so a pixel that is not white belongs to a
  // letter.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clBlack);
  // The rectangle is exactly as wide as the padding, which leaves no room for text.
  TextRectStyled(canvas, Rect(5, 0, 5 + CellTextPadding, 30), 0, 0, "WWW");
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 0; x < 60; ++x) ASSERT_EQ(ColorToRGB(canvas->Pixels(x, y)), clWhite);
  TextRectStyled(canvas, Rect(0, 0, 60, 30), 0, 0, "WWW");
  bool drawn = false;
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 0; x < 60; ++x) drawn = drawn || ColorToRGB(canvas->Pixels(x, y)) != clWhite;
  EXPECT_TRUE(drawn);
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 0; x < CellTextPadding; ++x)
      EXPECT_EQ(ColorToRGB(canvas->Pixels(x, y)), clWhite) << x << "," << y;
}

// The rectangle DrawTextInRect writes into, over the alignments.
TEST(CellTextRectTest, PadsAndAlignsTheRectangle) {
  Application->Initialize();
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  // The expected edges are built from sizes measured on this canvas, so the cases hold for
  // whatever font it has.
  const Integer w = canvas->TextWidth("WW");
  const Integer h = LineHeight(canvas);
  const TRect cell = Rect(10, 20, 110, 70);
  const Integer p = CellTextPadding;
  // The cell is 100 wide and 50 high. Horizontal 0 is left, 1 right and 2 centred; 7 gives the
  // same left edge as 2. Vertical 0 is top, 1 centred and 2 bottom. With a padding of 2 and a text
  // 20 wide, for example, the right-aligned left edge would be 110 - 2 - 20 - 1 = 87 and the
  // centred one 10 + 49 - 10 = 49.
  struct {
    int horizontal, vertical;
    TRect expected;
  } cases[] = {
      {0, 0, Rect(10 + p, 20 + p, 110 - p, 70)},
      {1, 0, Rect(110 - p - w - 1, 20 + p, 110 - p - 1, 70)},
      {2, 0, Rect(10 + (100 - p) / 2 - w / 2, 20 + p, 110 - p, 70)},
      {7, 2, Rect(10 + (100 - p) / 2 - w / 2, 20, 110 - p, 70 - p)},
      {0, 1, Rect(10 + p, 20 + 25 - h / 2, 110 - p, 70)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.horizontal) + "," + std::to_string(c.vertical));
    const TRect r = CellTextRect(canvas, cell, "WW", c.horizontal, c.vertical);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
  // Narrower than the pad: no width, nothing written.
  const TRect narrow = CellTextRect(canvas, Rect(10, 0, 12, 30), "WW", 0, 0);
  EXPECT_EQ(narrow.Right, narrow.Left);
}

}  // namespace
}  // namespace qel::test
