/*
 * Exercises forms through their whole life: built from form text, laid out, focused, driven by
 * keys, shown modally, closed and freed, along with the screen, the application, frames, data
 * modules and the message loop. A TFormText constant ties a text to a class name; creating the
 * class with one argument reads that text, fills the members named in QEL_RTTI and then runs
 * OnCreate, while the constructor with a second argument skips the text. Modal calls end in the
 * fixture's "answer" callback and are logged in "requests". The tests share one Application and
 * Screen, so counts and the main form are compared with what was there before.
 */
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/classes/reader.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// ---- A form of its own, built from its form text ---------------------------------------------------

class TOrderForm;
// What OnCreate saw in the reference Application->CreateForm fills.
TOrderForm* globalOrderForm = nullptr;
// Overwritten by each TOrderForm whose OnCreate runs, so it tells something only right after the
// creation being checked.
TOrderForm* seenInOnCreate = nullptr;

// The sample form of most tests here. Its members get their values by name: an object in the form
// text is stored in the member registered under the same name, and the separator item N1 simply
// has none.
class TOrderForm : public TForm {
  QEL_CLASS(TOrderForm, TForm)

public:
  explicit TOrderForm(TComponent* owner) : TForm(owner) {}
  // Leaves the form empty, without reading the text; the round-trip test needs such a form to read
  // into.
  TOrderForm(TComponent* owner, int dummy) : TForm(owner, dummy) {}

  // Null until the text is read. The components belong to the form, which frees them, so nothing
  // here deletes them.
  TPanel* TopPanel = nullptr;
  TLabel* TitleLabel = nullptr;
  TEdit* CodeEdit = nullptr;
  TEdit* NameEdit = nullptr;
  TPanel* BodyPanel = nullptr;
  TGroupBox* Details = nullptr;
  TEdit* AmountEdit = nullptr;
  TEdit* NoteEdit = nullptr;
  TPanel* BottomPanel = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TPopupMenu* FormPopup = nullptr;
  TMenuItem* SaveItem = nullptr;
  TActionList* Actions = nullptr;
  TAction* SaveAction = nullptr;

  // Copies the global as it stands at this moment, which lets a test see whether CreateForm had
  // set it before OnCreate ran.
  void FormCreate(TObject*) {
    ++created;
    seenInOnCreate = globalOrderForm;
  }
  void SaveActionExecute(TObject*) { ++saved; }
  void FormPopupPopup(TObject*) { ++popups; }

  int created = 0;
  int saved = 0;
  int popups = 0;
};

// The strings must match the form text exactly: Field names are matched with object names, Method
// names with the values of events such as OnExecute. A handler that is not registered makes the
// reading fail, as the NoSuchHandler case near the end shows.
QEL_RTTI(TOrderForm) {
  c.Field("TopPanel", &TOrderForm::TopPanel);
  c.Field("TitleLabel", &TOrderForm::TitleLabel);
  c.Field("CodeEdit", &TOrderForm::CodeEdit);
  c.Field("NameEdit", &TOrderForm::NameEdit);
  c.Field("BodyPanel", &TOrderForm::BodyPanel);
  c.Field("Details", &TOrderForm::Details);
  c.Field("AmountEdit", &TOrderForm::AmountEdit);
  c.Field("NoteEdit", &TOrderForm::NoteEdit);
  c.Field("BottomPanel", &TOrderForm::BottomPanel);
  c.Field("OKBtn", &TOrderForm::OKBtn);
  c.Field("CancelBtn", &TOrderForm::CancelBtn);
  c.Field("FormPopup", &TOrderForm::FormPopup);
  c.Field("SaveItem", &TOrderForm::SaveItem);
  c.Field("Actions", &TOrderForm::Actions);
  c.Field("SaveAction", &TOrderForm::SaveAction);
  c.Method<&TOrderForm::FormCreate>("FormCreate");
  c.Method<&TOrderForm::SaveActionExecute>("SaveActionExecute");
  c.Method<&TOrderForm::FormPopupPopup>("FormPopupPopup");
}

// Several entries are out of order on purpose of the checks below. PopupMenu and Action name
// objects that come later, so references are settled after the objects exist. CodeEdit follows
// NameEdit but has the lower TabOrder, and BodyPanel fills the client area though BottomPanel
// comes after it. ShortCut 16467 is 16384 for Ctrl plus 83 for the S key; ModalResult 1 and 2 are
// mrOk and mrCancel.
const TFormText orderFormText("TOrderForm", R"(
object OrderForm: TOrderForm
  Left = 100
  Top = 80
  Caption = 'Заказ №1'
  ClientHeight = 240
  ClientWidth = 360
  KeyPreview = True
  PopupMenu = FormPopup
  OnCreate = FormCreate
  object TopPanel: TPanel
    Height = 40
    Align = alTop
    BevelOuter = bvLowered
    Caption = 'Шапка'
    object TitleLabel: TLabel
      Left = 8
      Top = 8
      Caption = 'Покупатель:'
    end
    object NameEdit: TEdit
      Left = 100
      Top = 8
      Width = 150
      MaxLength = 40
      TabOrder = 1
      Text = 'Иванов'
    end
    object CodeEdit: TEdit
      Left = 260
      Top = 8
      Width = 60
      TabOrder = 0
    end
  end
  object BodyPanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    object Details: TGroupBox
      Left = 8
      Top = 8
      Width = 200
      Height = 100
      Caption = 'Подробности'
      object AmountEdit: TEdit
        Left = 8
        Top = 24
        Width = 100
      end
      object NoteEdit: TEdit
        Left = 8
        Top = 56
        Width = 100
      end
    end
  end
  object BottomPanel: TPanel
    Height = 37
    Align = alBottom
    object OKBtn: TButton
      Left = 200
      Top = 6
      Caption = 'OK'
      Default = True
      ModalResult = 1
    end
    object CancelBtn: TButton
      Left = 280
      Top = 6
      Caption = 'Отмена'
      Cancel = True
      ModalResult = 2
    end
  end
  object FormPopup: TPopupMenu
    OnPopup = FormPopupPopup
    object SaveItem: TMenuItem
      Action = SaveAction
    end
    object N1: TMenuItem
      Caption = '-'
    end
  end
  object Actions: TActionList
    object SaveAction: TAction
      Caption = 'Сохранить'
      ShortCut = 16467
      OnExecute = SaveActionExecute
    end
  end
end
)");

struct FormsTest : GuiTest {
  // Creates the form with one argument, so its text has been read and OnCreate has run before a
  // test sees it.
  TOrderForm* MakeOrderForm() { return Own(Create<TOrderForm>(nullptr)); }
};

TEST_F(FormsTest, FormTextBuildsTheControlsWithTheirProperties) {
  TOrderForm* form = MakeOrderForm();
  EXPECT_EQ(form->created, 1);
  EXPECT_EQ(form->Name(), "OrderForm");
  EXPECT_EQ(form->Caption(), "Заказ №1");
  EXPECT_TRUE(form->KeyPreview());
  // The text does not set Visible, and creating a form does not show it.
  EXPECT_FALSE(form->Visible());
  ASSERT_NE(form->NameEdit, nullptr);
  EXPECT_EQ(form->NameEdit->Text(), "Иванов");
  EXPECT_EQ(form->NameEdit->MaxLength(), 40);
  EXPECT_EQ(form->NameEdit->Parent(), form->TopPanel);
  // The parent follows the nesting in the text, while the owner is the form itself even for a
  // control inside a panel.
  EXPECT_EQ(form->NameEdit->Owner(), form);
  EXPECT_EQ(form->AmountEdit->Parent(), form->Details);
  EXPECT_EQ(form->Details->Parent(), form->BodyPanel);
  EXPECT_EQ(form->Details->Caption(), "Подробности");
  EXPECT_EQ(form->TopPanel->BevelOuter(), bvLowered);
  EXPECT_EQ(form->OKBtn->ModalResult(), mrOk);
  EXPECT_TRUE(form->OKBtn->Default());
  EXPECT_TRUE(form->CancelBtn->Cancel());
  EXPECT_EQ(form->PopupMenu(), form->FormPopup);
  ASSERT_EQ(form->FormPopup->Items()->Count(), 2);
  EXPECT_EQ(form->FormPopup->Items()->Items(0), form->SaveItem);
  // The caption "-" is what makes an item a separator.
  EXPECT_TRUE(form->FormPopup->Items()->Items(1)->IsLine());
  // The menu item takes the action's caption and shortcut.
  EXPECT_EQ(form->SaveItem->Caption(), "Сохранить");
  EXPECT_EQ(form->SaveItem->ShortCut(), ShortCut(VK_S, {ssCtrl}));
  EXPECT_EQ(form->SaveAction->ActionList(), form->Actions);
  // The label sized itself to its caption.
  EXPECT_GT(form->TitleLabel->Width(), 0);
}

TEST_F(FormsTest, WrittenFormTextReadsBackIntoTheSameForm) {
  TOrderForm* form = MakeOrderForm();
  std::string text = WriteComponentToText(form);
  // Created empty, so everything found in it must have come from the written text.
  auto* copy = Own(Create<TOrderForm>(nullptr, 0));
  ReadComponentFromText(text, copy);
  // Writing the copy again and comparing whole texts covers every property the writer puts out,
  // not just those checked by hand below.
  EXPECT_EQ(WriteComponentToText(copy), text);
  EXPECT_EQ(copy->NameEdit->Text(), "Иванов");
  EXPECT_EQ(copy->NameEdit->Parent(), copy->TopPanel);
  EXPECT_EQ(copy->AmountEdit->Parent(), copy->Details);
  EXPECT_EQ(copy->BodyPanel->BoundsRect(), form->BodyPanel->BoundsRect());
  // References must lead to the copy's own objects, not to those of the form that was written.
  EXPECT_EQ(copy->SaveItem->Action(), copy->SaveAction);
  EXPECT_EQ(copy->NameEdit->TabOrder(), 1);
  // The handler is bound by name to the form being read, so it is the copy's counter that goes up.
  copy->SaveAction->Execute();
  EXPECT_EQ(copy->saved, 1);
  // Defaults are left out: an aligned panel's anchors, an edit's tab stop.
  EXPECT_EQ(text.find("Anchors"), std::string::npos);
  EXPECT_EQ(text.find("TabStop"), std::string::npos);
}

TEST_F(FormsTest, AlignLaysOutThePanelsAndFollowsTheForm) {
  TOrderForm* form = MakeOrderForm();
  EXPECT_EQ(form->TopPanel->BoundsRect(), Bounds(0, 0, 360, 40));
  EXPECT_EQ(form->BottomPanel->BoundsRect(), Bounds(0, 203, 360, 37));
  // The client panel gets what the other two leave: 240 - 40 - 37 = 163 high, starting at 40. The
  // bottom panel starts at 240 - 37 = 203.
  EXPECT_EQ(form->BodyPanel->BoundsRect(), Bounds(0, 40, 360, 163));
  form->Show();
  form->SetClientSize(500, 300);
  EXPECT_EQ(form->TopPanel->BoundsRect(), Bounds(0, 0, 500, 40));
  EXPECT_EQ(form->BottomPanel->BoundsRect(), Bounds(0, 263, 500, 37));
  // At a height of 300 the bottom panel moves to 300 - 37 = 263 and the body grows to 300 - 40 -
  // 37 = 223.
  EXPECT_EQ(form->BodyPanel->BoundsRect(), Bounds(0, 40, 500, 223));
  // A hidden aligned control gives its room back.
  form->TopPanel->Hide();
  // Without the top panel the body starts at 0 and is 300 - 37 = 263 high.
  EXPECT_EQ(form->BodyPanel->BoundsRect(), Bounds(0, 0, 500, 263));
}

TEST_F(FormsTest, ClickingOkEndsShowModalWithOk) {
  TOrderForm* form = MakeOrderForm();
  answer = [form](TModalRequest& request) {
    EXPECT_EQ(request.Kind, TModalKind::Form);
    EXPECT_TRUE(form->Showing());
    // The click puts the button's ModalResult into the form; the zero returned next leaves that
    // result in force.
    SimulateClick(form->OKBtn);
    return Integer{0};
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->Visible());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Caption, "Заказ №1");
  EXPECT_EQ(requests[0].Subject, form);
}

TEST_F(FormsTest, EnterAndEscapeClickTheDefaultAndCancelButtons) {
  struct Case {
    Word key;
    TModalResult result;
  };
  for (Case c : {Case{VK_RETURN, mrOk}, Case{VK_ESCAPE, mrCancel}}) {
    TOrderForm* form = MakeOrderForm();
    answer = [&](TModalRequest&) {
      // An edit has the focus, not a button, so the key has to be taken up by the form, which
      // finds its Default or Cancel button.
      form->NoteEdit->SetFocus();
      SimulateKey(c.key);
      return Integer{0};
    };
    EXPECT_EQ(form->ShowModal(), c.result) << c.key;
  }
}

TEST_F(FormsTest, AModalFormLeftOpenByTheHookIsCancelled) {
  TOrderForm* form = MakeOrderForm();
  // Neither the hook nor a click gives a result here, so ShowModal has to end the form by itself
  // instead of waiting forever.
  answer = [](TModalRequest&) { return Integer{0}; };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  answer = [](TModalRequest&) { return mrYes; };
  // A nonzero answer becomes the result as it is. The same form can be shown again because the
  // first ShowModal hid it.
  EXPECT_EQ(form->ShowModal(), mrYes);
}

// A modal form freed inside its loop, by what the hook's answer set off or
// by a timer in the real loop, ends its ShowModal cancelled; nothing reads
// the freed form after (the sanitizers would say so).
TEST_F(FormsTest, AModalFormFreedInsideItsLoopEndsCancelled) {
  // Frees the form from a timer event, that is, from inside the message loop that ShowModal runs.
  struct Freer : TComponent {
    Freer() : TComponent(nullptr) {}
    void Tick(TObject* sender) {
      // Stopped first, so that a second tick cannot delete the same form again.
      static_cast<TTimer*>(sender)->SetEnabled(false);
      delete form;
    }
    TCustomForm* form = nullptr;
  } freer;
  for (const bool throughHook : {true, false}) {
    SCOPED_TRACE(throughHook ? "hook" : "loop");
    TOrderForm* form = MakeOrderForm();
    freer.form = form;
    // Made in both rounds but started only for the loop round, with no owner, so it is deleted by
    // hand at the end.
    TTimer* timer = Create<TTimer>(nullptr);
    TModalHook saved;
    if (throughHook) {
      answer = [form](TModalRequest&) {
        delete form;
        // The answer says OK, yet the check below expects mrCancel: once the form is gone the
        // hook's result no longer counts.
        return mrOk;
      };
    } else {
      // With an empty hook ShowModal runs its real loop. The former hook is returned and must be
      // put back, or the next tests would wait for a user.
      saved = SetModalHook({});
      timer->SetInterval(1);
      timer->OnTimer = EventOf<&Freer::Tick>(&freer);
      timer->UpdateTimer();
    }
    EXPECT_EQ(form->ShowModal(), mrCancel);
    if (!throughHook) SetModalHook(saved);
    // After ShowModal the pointer is only passed on for this question and never dereferenced.
    EXPECT_FALSE(IsLiveObject(form));
    delete timer;
  }
}

TEST_F(FormsTest, ShowModalOfAVisibleFormIsRefused) {
  TOrderForm* form = MakeOrderForm();
  form->Show();
  EXPECT_THROW(form->ShowModal(), EInvalidOperation);
  // The refusal comes before the hook is asked, so no request is logged.
  EXPECT_TRUE(requests.empty());
}

// A window modal of its own (a build's progress) keeps every other window
// from the user while it shows; however it goes (hidden, freed, made
// modeless, made modeless and then freed) the others take the user's keys
// and clicks again. Made modal while it already shows, it keeps them too.
TEST_F(FormsTest, TheOtherWindowsTakeInputAgainOnceAModalWindowGoes) {
  // Four ways to go, each with the window made modal before and after it is shown, make eight
  // rounds.
  enum class Going { Hidden, Freed, MadeModeless, MadeModelessThenFreed };
  for (const bool modalBeforeShown : {true, false})
    for (const Going going : {Going::Hidden, Going::Freed, Going::MadeModeless, Going::MadeModelessThenFreed}) {
      SCOPED_TRACE(std::to_string(modalBeforeShown) + " " + std::to_string(static_cast<int>(going)));
      TOrderForm* window = MakeOrderForm();
      window->Show();
      Application->ProcessMessages();
      // Without this check, a window that never took input would make the refusal below mean
      // nothing.
      ASSERT_TRUE(WindowTakesUserInput(window));
      TOrderForm* progress = MakeOrderForm();
      if (modalBeforeShown) progress->SetWindowModal(true);
      progress->Show();
      if (!modalBeforeShown) progress->SetWindowModal(true);
      Application->ProcessMessages();
      EXPECT_FALSE(WindowTakesUserInput(window));
      EXPECT_TRUE(WindowTakesUserInput(progress));
      EXPECT_TRUE(progress->Visible());
      switch (going) {
        case Going::Hidden: progress->Hide(); break;
        // From here on the pointer is dead, so the code after the switch looks only at the other
        // window.
        case Going::Freed: delete progress; break;
        case Going::MadeModeless:
          progress->SetWindowModal(false);
          // Dropping modality must not hide the window; it goes on showing beside the other one.
          EXPECT_TRUE(progress->Visible());
          break;
        case Going::MadeModelessThenFreed:
          progress->SetWindowModal(false);
          delete progress;
          break;
      }
      // Lets the events queued by the change be handled before asking who takes input.
      Application->ProcessMessages();
      EXPECT_TRUE(WindowTakesUserInput(window));
      delete window;
    }
}

TEST_F(FormsTest, TheActionShortcutFiresTheAction) {
  TOrderForm* form = MakeOrderForm();
  form->Show();
  form->NameEdit->SetFocus();
  // The last argument is the character that Ctrl+S types, 0x53 & 0x1F = 0x13. The edit's text is
  // checked afterwards because that character must not reach it.
  SimulateKey(VK_S, {ssCtrl}, 0x13);
  EXPECT_EQ(form->saved, 1);
  EXPECT_EQ(form->NameEdit->Text(), "Иванов");
  // A disabled action takes no shortcut: the key goes on to the window's
  // own keys, as a key that no action knows does.
  struct Keys : TComponent {
    Keys() : TComponent(nullptr) {}
    void FormKeyDown(TObject*, Word& key, TShiftState shift) {
      // Keeps only keys pressed with Ctrl held, which is all this test asks about.
      if (shift.Contains(ssCtrl)) seen.push_back(key);
    }
    std::vector<Word> seen;
  } keys;
  form->SetKeyPreview(true);
  form->OnKeyDown = EventOf<&Keys::FormKeyDown>(&keys);
  form->SaveAction->SetEnabled(false);
  SimulateKey(VK_S, {ssCtrl}, 0x13);
  EXPECT_EQ(form->saved, 1);
  EXPECT_EQ(keys.seen, std::vector<Word>{VK_S});
  // Enabled, it takes the key again, before the window sees it.
  form->SaveAction->SetEnabled(true);
  SimulateKey(VK_S, {ssCtrl}, 0x13);
  EXPECT_EQ(form->saved, 2);
  // Still the one entry from the round with the disabled action: the third key press never got to
  // the form's handler.
  EXPECT_EQ(keys.seen, std::vector<Word>{VK_S});
}

TEST_F(FormsTest, TabMovesTheFocusInTabOrder) {
  TOrderForm* form = MakeOrderForm();
  form->Show();
  form->CodeEdit->SetFocus();
  std::vector<std::string> visited;
  // Six steps go once round the six controls that take the focus and end where they began.
  // NameEdit comes right after CodeEdit because of TabOrder, not its place in the text, and the
  // panels and the group box are passed over.
  for (int i = 0; i < 6; ++i) {
    SimulateKey(VK_TAB);
    visited.push_back(FocusedControl() ? FocusedControl()->Name() : "(none)");
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"NameEdit", "AmountEdit", "NoteEdit", "OKBtn", "CancelBtn",
                                               "CodeEdit"}));
  // Backwards from the first control wraps round to the last.
  SimulateKey(VK_TAB, {ssShift});
  EXPECT_EQ(FocusedControl(), form->CancelBtn);
  EXPECT_EQ(form->ActiveControl(), form->CancelBtn);
  EXPECT_EQ(Screen->ActiveControl(), form->CancelBtn);
}

// A button that Tab reached shows that it holds the focus: the user going
// round a window by the keys sees where the keys go. The program's own
// choice of focus marks nothing. (The window's default button is marked
// as the default already, so the walk ends on the other one.)
TEST_F(FormsTest, AButtonReachedByTabShowsTheFocus) {
  TOrderForm* form = MakeOrderForm();
  form->Show();
  const auto look = [](TControl* control) {
    // Pending events go first, so that the picture shows the control after the latest change of
    // focus.
    Application->ProcessMessages();
    auto picture = GrabControl(control);
    std::vector<TColor> pixels;
    for (Integer y = 0; y < picture->Height(); ++y)
      for (Integer x = 0; x < picture->Width(); ++x) pixels.push_back(picture->Canvas()->Pixels(x, y));
    return pixels;
  };
  form->NoteEdit->SetFocus();
  // The reference picture, taken while an edit holds the focus; both later pictures of the button
  // are compared with it.
  const auto unfocused = look(form->CancelBtn);
  form->CancelBtn->SetFocus();
  EXPECT_EQ(look(form->CancelBtn), unfocused);
  // OKBtn comes just before CancelBtn in the tab order, so a single Tab lands on the button being
  // compared.
  form->OKBtn->SetFocus();
  SimulateKey(VK_TAB);
  ASSERT_EQ(FocusedControl(), form->CancelBtn);
  EXPECT_NE(look(form->CancelBtn), unfocused);
}

TEST_F(FormsTest, EnterAndExitFollowTheFocusThroughContainers) {
  TOrderForm* form = MakeOrderForm();
  std::vector<std::string> log;
  struct Logger : TComponent {
    // In the initialiser the outer name is the member and the inner one the parameter. The list
    // itself belongs to the test.
    explicit Logger(std::vector<std::string>* log) : TComponent(nullptr), log(log) {}
    void Enter(TObject* sender) { log->push_back("enter " + static_cast<TComponent*>(sender)->Name()); }
    void Exit(TObject* sender) { log->push_back("exit " + static_cast<TComponent*>(sender)->Name()); }
    std::vector<std::string>* log;
  } logger(&log);
  // The two panels in between get no handlers, so they are missing from the log even though the
  // focus passes through them.
  for (TWinControl* c : std::vector<TWinControl*>{form->NameEdit, form->Details, form->AmountEdit}) {
    c->OnEnter = EventOf<&Logger::Enter>(&logger);
    c->OnExit = EventOf<&Logger::Exit>(&logger);
  }
  form->Show();
  form->NameEdit->SetFocus();
  form->AmountEdit->SetFocus();
  // A container is entered before the control inside it. The focus leaves NameEdit first, then
  // Details and AmountEdit are told in that order.
  EXPECT_EQ(log, (std::vector<std::string>{"enter NameEdit", "exit NameEdit", "enter Details", "enter AmountEdit"}));
}

TEST_F(FormsTest, FocusingAHiddenOrDisabledControlRaises) {
  TOrderForm* form = MakeOrderForm();
  // The form is not shown.
  EXPECT_THROW(form->NameEdit->SetFocus(), EInvalidOperation);
  form->Show();
  form->NoteEdit->Hide();
  EXPECT_THROW(form->NoteEdit->SetFocus(), EInvalidOperation);
  // AmountEdit stays enabled itself; being inside a disabled group box is enough for the focus to
  // be refused.
  form->Details->SetEnabled(false);
  EXPECT_THROW(form->AmountEdit->SetFocus(), EInvalidOperation);
  EXPECT_THROW(form->SetActiveControl(form->AmountEdit), EInvalidOperation);
  // The refusals above must not leave the form unable to give the focus to a control that can take
  // it.
  form->NameEdit->SetFocus();
  EXPECT_TRUE(form->NameEdit->Focused());
}

TEST_F(FormsTest, PopupMenuRunsOnPopupAndTheChosenItem) {
  TOrderForm* form = MakeOrderForm();
  answer = [form](TModalRequest& request) {
    EXPECT_EQ(request.Kind, TModalKind::PopupMenu);
    EXPECT_EQ(request.Subject, form->FormPopup);
    // The hook stands for the user picking an item. The click runs the linked action, whose
    // OnExecute raises "saved".
    form->SaveItem->Click();
    return Integer{0};
  };
  form->FormPopup->Popup(10, 20);
  EXPECT_EQ(form->popups, 1);
  EXPECT_EQ(form->saved, 1);
  EXPECT_EQ(form->FormPopup->PopupPoint(), Point(10, 20));
}

// ---- Closing ----------------------------------------------------------------------------------------

struct CloseProbe : TComponent {
  // Answers a form's two closing events with values the test sets beforehand, so one form can be
  // taken through each outcome.
  CloseProbe() : TComponent(nullptr) {}
  // The action comes in by reference and is overwritten, so the form acts on closeAction and not
  // on its own default.
  void OnClose(TObject*, TCloseAction& action) {
    ++closes;
    action = closeAction;
  }
  void OnCloseQuery(TObject*, bool& canClose) { canClose = mayClose; }
  TCloseAction closeAction = caHide;
  bool mayClose = true;
  int closes = 0;
};

TEST_F(FormsTest, CloseFollowsCloseQueryAndTheCloseAction) {
  CloseProbe probe;
  TForm* form = Own(Create<TForm>(nullptr));
  form->OnClose = EventOf<&CloseProbe::OnClose>(&probe);
  form->OnCloseQuery = EventOf<&CloseProbe::OnCloseQuery>(&probe);
  form->Show();

  probe.mayClose = false;
  form->Close();
  EXPECT_TRUE(form->Visible());
  // A refused query ends the matter early: OnClose is not called at all.
  EXPECT_EQ(probe.closes, 0);

  probe.mayClose = true;
  // Here the query agrees and OnClose does run, but caNone keeps the form on screen.
  probe.closeAction = caNone;
  form->Close();
  EXPECT_TRUE(form->Visible());

  probe.closeAction = caHide;
  form->Close();
  EXPECT_FALSE(form->Visible());

  form->Show();
  probe.closeAction = caFree;
  form->Close();
  EXPECT_TRUE(IsLiveObject(form));  // freed once the queued events are done
  Application->ProcessMessages();
  EXPECT_FALSE(IsLiveObject(form));
}

TEST_F(FormsTest, AFormReleasedFromItsOwnButtonGoesSafely) {
  TOrderForm* form = MakeOrderForm();
  struct Releaser : TComponent {
    explicit Releaser(TForm* form) : TComponent(nullptr), form(form) {}
    // Runs while the button is still handling its click. Destroying the form at once would pull
    // the button from under its own code.
    void Click(TObject*) { form->ReleaseForm(); }
    TForm* form;
  } releaser(form);
  form->OKBtn->OnClick = EventOf<&Releaser::Click>(&releaser);
  form->Show();
  SimulateClick(form->OKBtn);
  Application->ProcessMessages();
  EXPECT_FALSE(IsLiveObject(form));
}

TEST_F(FormsTest, CloseQueryOfAModalFormCanKeepItOpen) {
  CloseProbe probe;
  TOrderForm* form = MakeOrderForm();
  form->OnCloseQuery = EventOf<&CloseProbe::OnCloseQuery>(&probe);
  probe.mayClose = false;
  int clicks = 0;
  answer = [&](TModalRequest&) {
    SimulateClick(form->OKBtn);  // refused: the form stays
    ++clicks;
    Application->ProcessMessages();
    EXPECT_TRUE(form->Visible());
    // From now on the query agrees, so the second click can end the loop; its mrCancel is the
    // result, and nothing of the refused mrOk remains.
    probe.mayClose = true;
    SimulateClick(form->CancelBtn);
    return Integer{0};
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // The hook was asked once: a refused close does not start it over.
  EXPECT_EQ(clicks, 1);
}

// Terminate while the main form shows (a script's, an error box's) ends the
// program as the user ends it: the main form is asked to close, a close it
// refuses keeps the loop running, and the next Terminate ends it. A fresh
// process: the loop ends only once in a process.
TEST(ApplicationRunDeathTest, TerminateClosesTheMainFormAsTheUserDoes) {
  // In this style the child process starts the test program anew and runs just this test, instead
  // of going on from a fork of a process that already has an application.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the close query was asked twice and the main form is hidden,
  // with 2 if the created form did not become the main form, and with 1 otherwise.
  EXPECT_EXIT(
      {
        struct Probe : TComponent {
          Probe() : TComponent(nullptr) {}
          void OnCloseQuery(TObject*, bool& canClose) {
            ++asked;
            canClose = mayClose;
          }
          bool mayClose = false;
          int asked = 0;
        } probe;
        Application->Initialize();
        TComponent* made = Application->CreateForm(TForm::StaticClass());
        auto* main = dynamic_cast<TForm*>(made);
        if (!main || Application->MainForm() != main) std::_Exit(2);
        main->OnCloseQuery = EventOf<&Probe::OnCloseQuery>(&probe);
        int ticks = 0;
        TickFromEventLoop([&]() -> bool {
          ++ticks;
          // The first tick calls Terminate while mayClose is still false, so the close must be
          // refused. Returning true keeps the ticks coming.
          if (ticks == 1) {
            Application->Terminate();
            return true;
          }
          if (probe.asked == 0 || !main->Visible()) return ticks < 100000;
          // Refused once: the loop runs on; the second Terminate ends it.
          probe.mayClose = true;
          // Asks again now that the query agrees. Nothing more is needed from the ticks, so false
          // ends them.
          Application->Terminate();
          return false;
        });
        Application->Run();
        std::_Exit(probe.asked == 2 && !main->Visible() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// ---- The screen and the application ---------------------------------------------------------------------

TEST_F(FormsTest, TheScreenKnowsTheFormsAndTheActiveOne) {
  // Forms of the application may already exist, so the count is taken as a starting point and not
  // assumed to be zero.
  int before = Screen->FormCount();
  TForm* first = Own(Create<TForm>(nullptr));
  TForm* second = Own(Create<TForm>(nullptr));
  EXPECT_EQ(Screen->FormCount(), before + 2);
  // New forms go to the end of the list: with "before" at 3, the first gets index 3 and the second
  // index 4.
  EXPECT_EQ(Screen->Forms(before + 1), second);
  first->Show();
  EXPECT_EQ(Screen->ActiveForm(), first);
  EXPECT_TRUE(first->Active());
  second->Show();
  EXPECT_EQ(Screen->ActiveForm(), second);
  EXPECT_FALSE(first->Active());
  second->Hide();
  // Hiding the active form hands activity back to the one shown before it.
  EXPECT_EQ(Screen->ActiveForm(), first);
  delete second;
  EXPECT_EQ(Screen->FormCount(), before + 1);

  int modules = Screen->DataModuleCount();
  auto* module = Own(Create<TDataModule>(nullptr));
  EXPECT_EQ(Screen->DataModuleCount(), modules + 1);
  EXPECT_EQ(Screen->DataModules(modules), module);
  EXPECT_GT(Screen->Width(), 0);
  EXPECT_GT(Screen->PixelsPerInch(), 0);
}

TEST_F(FormsTest, CreateFormSetsTheReferenceBeforeOnCreateAndPicksTheMainForm) {
  // Another test may have left a main form behind. The check that this form becomes the main one
  // is made only when there was none.
  TCustomForm* mainBefore = Application->MainForm();
  Application->CreateForm(globalOrderForm);
  Own(globalOrderForm);
  ASSERT_NE(globalOrderForm, nullptr);
  EXPECT_EQ(seenInOnCreate, globalOrderForm);
  EXPECT_EQ(globalOrderForm->Owner(), Application);
  if (!mainBefore) {
    EXPECT_EQ(Application->MainForm(), globalOrderForm);
  }
  delete globalOrderForm;
  // A deleted form must be forgotten by the application as its main form.
  EXPECT_NE(Application->MainForm(), globalOrderForm);
  // Cleared because FormCreate copies this global, and other tests create the same class later.
  globalOrderForm = nullptr;
}

// A first form that makes another form of the application while it is being
// made, as the main window makes its options form.
class TMadeInsideForm : public TForm {
  QEL_CLASS(TMadeInsideForm, TForm)

public:
  // Passes the second argument to TForm, so the class needs no form text.
  explicit TMadeInsideForm(TComponent* owner) : TForm(owner, 0) {}
};
QEL_RTTI(TMadeInsideForm) {}
// A global, because the form is created inside another form's constructor and the test has to
// reach it afterwards.
TMadeInsideForm* madeInsideForm = nullptr;

class TMakingForm : public TForm {
  QEL_CLASS(TMakingForm, TForm)

public:
  // The inner CreateForm starts and finishes before the outer one has returned, so the inner form
  // is complete first.
  explicit TMakingForm(TComponent* owner) : TForm(owner, 0) { Application->CreateForm(madeInsideForm); }
};
QEL_RTTI(TMakingForm) {}

TEST_F(FormsTest, TheFirstFormMadeIsTheMainFormThoughItMakesAnotherFirst) {
  TCustomForm* mainBefore = Application->MainForm();
  TMakingForm* making = nullptr;
  Application->CreateForm(making);
  Own(making);
  Own(madeInsideForm);
  ASSERT_NE(madeInsideForm, nullptr);
  if (!mainBefore) {
    // Going by which form was finished first would pick madeInsideForm; the call that began first
    // decides.
    EXPECT_EQ(Application->MainForm(), making);
  }
  // The next form made is not the main form either way.
  TMadeInsideForm* later = nullptr;
  Application->CreateForm(later);
  Own(later);
  EXPECT_NE(Application->MainForm(), later);
  madeInsideForm = nullptr;
}

// ---- Inherited forms and frames ------------------------------------------------------------------------

class TBaseDialog : public TForm {
  QEL_CLASS(TBaseDialog, TForm)

public:
  // Derived classes pass through here too, but the texts read are chosen by the class actually
  // created.
  explicit TBaseDialog(TComponent* owner) : TForm(owner) {}
  TButton* OKBtn = nullptr;
  void OKBtnClick(TObject*) { ++okClicks; }
  int okClicks = 0;
};
QEL_RTTI(TBaseDialog) {
  c.Field("OKBtn", &TBaseDialog::OKBtn);
  c.Method<&TBaseDialog::OKBtnClick>("OKBtnClick");
}

// Adds one edit to the base dialog. The button and its handler are inherited, members and
// registration alike.
class TNameDialog : public TBaseDialog {
  QEL_CLASS(TNameDialog, TBaseDialog)

public:
  explicit TNameDialog(TComponent* owner) : TBaseDialog(owner) {}
  TEdit* NameEdit = nullptr;
};
// Only the new member is listed; OKBtn is found through the registration of TBaseDialog.
QEL_RTTI(TNameDialog) { c.Field("NameEdit", &TNameDialog::NameEdit); }

const TFormText baseDialogText("TBaseDialog", R"(
object BaseDialog: TBaseDialog
  Caption = 'Диалог'
  ClientHeight = 100
  ClientWidth = 200
  object OKBtn: TButton
    Left = 10
    Top = 60
    Caption = 'OK'
    OnClick = OKBtnClick
  end
end
)");

// "inherited" means the object already exists from the base text and only the properties given
// here change; "object" adds a new one.
const TFormText nameDialogText("TNameDialog", R"(
inherited NameDialog: TNameDialog
  Caption = 'Имя'
  inherited OKBtn: TButton
    Caption = 'Готово'
  end
  object NameEdit: TEdit
    Left = 10
    Top = 10
  end
end
)");

TEST_F(FormsTest, ADerivedFormReadsItsAncestorsTextFirst) {
  auto* dialog = Own(Create<TNameDialog>(nullptr));
  EXPECT_EQ(dialog->Caption(), "Имя");
  ASSERT_NE(dialog->OKBtn, nullptr);
  EXPECT_EQ(dialog->OKBtn->Caption(), "Готово");
  // The derived text does not mention Left, so the 10 from the base text stays.
  EXPECT_EQ(dialog->OKBtn->Left(), 10);
  ASSERT_NE(dialog->NameEdit, nullptr);
  // One button and one edit: the inherited entry changed the existing button and did not add a
  // second.
  EXPECT_EQ(dialog->ComponentCount(), 2);
  dialog->OKBtn->Click();
  // OnClick was given only in the base text and still works after the derived text was read.
  EXPECT_EQ(dialog->okClicks, 1);
}

// Deliberately has no TFormText, so creating it the usual way must fail.
class TNoTextForm : public TForm {
  QEL_CLASS(TNoTextForm, TForm)

public:
  explicit TNoTextForm(TComponent* owner) : TForm(owner) {}
  TNoTextForm(TComponent* owner, int dummy) : TForm(owner, dummy) {}
};
QEL_RTTI(TNoTextForm) {}

TEST_F(FormsTest, AFormClassWithoutTextIsRefusedUnlessCreatedNew) {
  std::size_t live = LiveObjectCount();
  EXPECT_THROW(Create<TNoTextForm>(nullptr), EResNotFound);
  // The constructor threw halfway, and whatever it had already made must have been freed.
  EXPECT_EQ(LiveObjectCount(), live);
  auto* form = Own(Create<TNoTextForm>(nullptr, 0));
  EXPECT_EQ(form->ComponentCount(), 0);
}

// A frame with a text of its own, used twice on the form below.
class TAddressFrame : public TFrame {
  QEL_CLASS(TAddressFrame, TFrame)

public:
  explicit TAddressFrame(TComponent* owner) : TFrame(owner) {}
  TEdit* CityEdit = nullptr;
};
QEL_RTTI(TAddressFrame) { c.Field("CityEdit", &TAddressFrame::CityEdit); }

const TFormText addressFrameText("TAddressFrame", R"(
object AddressFrame: TAddressFrame
  Width = 200
  Height = 40
  object CityEdit: TEdit
    Left = 4
    Top = 4
    Text = 'Город'
  end
end
)");

// Holds two frames of one class, told apart by the names Home and Work, which also name the
// members they are stored in.
class TTwoAddressForm : public TForm {
  QEL_CLASS(TTwoAddressForm, TForm)

public:
  explicit TTwoAddressForm(TComponent* owner) : TForm(owner) {}
  TAddressFrame* Home = nullptr;
  TAddressFrame* Work = nullptr;
};
QEL_RTTI(TTwoAddressForm) {
  c.Field("Home", &TTwoAddressForm::Home);
  c.Field("Work", &TTwoAddressForm::Work);
}

// "inline" places a frame that first reads its own class's text. Home then changes the city inside
// it, while Work gives only a position and keeps the rest.
const TFormText twoAddressText("TTwoAddressForm", R"(
object TwoAddressForm: TTwoAddressForm
  ClientHeight = 100
  ClientWidth = 220
  inline Home: TAddressFrame
    Left = 0
    Top = 0
    inherited CityEdit: TEdit
      Text = 'Москва'
    end
  end
  inline Work: TAddressFrame
    Left = 0
    Top = 50
  end
end
)");

TEST_F(FormsTest, InlineFramesReadTheirOwnTextAndTheFormsChanges) {
  auto* form = Own(Create<TTwoAddressForm>(nullptr));
  ASSERT_NE(form->Home, nullptr);
  ASSERT_NE(form->Work, nullptr);
  EXPECT_EQ(form->Home->Parent(), form);
  EXPECT_TRUE(form->Home->ComponentState().Contains(csInline));
  ASSERT_NE(form->Home->CityEdit, nullptr);
  // Each edit belongs to its frame and not to the form, so both frames can have a CityEdit without
  // the names clashing.
  EXPECT_EQ(form->Home->CityEdit->Owner(), form->Home);
  EXPECT_EQ(form->Home->CityEdit->Parent(), form->Home);
  EXPECT_EQ(form->Home->CityEdit->Text(), "Москва");
  EXPECT_EQ(form->Work->CityEdit->Text(), "Город");
  EXPECT_EQ(form->Work->Top(), 50);
  // Neither entry on the form gives a width; the 200 comes from the frame's own text.
  EXPECT_EQ(form->Work->Width(), 200);
}

// ---- Data modules --------------------------------------------------------------------------------------

class TActionsModule : public TDataModule {
  QEL_CLASS(TActionsModule, TDataModule)

public:
  explicit TActionsModule(TComponent* owner) : TDataModule(owner) {}
  TActionList* ActionList = nullptr;
  TAction* CommitAction = nullptr;
  // Notes whether the action had already been stored in its member when OnCreate ran.
  void DataModuleCreate(TObject*) { sawActions = CommitAction != nullptr; }
  void CommitActionExecute(TObject*) { ++commits; }
  bool sawActions = false;
  int commits = 0;
};
QEL_RTTI(TActionsModule) {
  c.Field("ActionList", &TActionsModule::ActionList);
  c.Field("CommitAction", &TActionsModule::CommitAction);
  c.Method<&TActionsModule::DataModuleCreate>("DataModuleCreate");
  c.Method<&TActionsModule::CommitActionExecute>("CommitActionExecute");
}

// OnCreate stands before the objects in the text but must run after them. ShortCut 32781 is 32768
// for Alt plus 13 for Enter.
const TFormText actionsModuleText("TActionsModule", R"(
object ActionsModule: TActionsModule
  OnCreate = DataModuleCreate
  Left = 200
  Top = 100
  object ActionList: TActionList
    object CommitAction: TAction
      Category = 'Операции'
      Caption = 'Сохранить'
      ShortCut = 32781
      OnExecute = CommitActionExecute
    end
  end
end
)");

TEST_F(FormsTest, ADataModuleReadsItsTextBeforeOnCreate) {
  auto* module = Own(Create<TActionsModule>(nullptr));
  EXPECT_TRUE(module->sawActions);
  ASSERT_NE(module->CommitAction, nullptr);
  EXPECT_EQ(module->CommitAction->Category(), "Операции");
  EXPECT_EQ(module->CommitAction->ShortCut(), ShortCut(VK_RETURN, {ssAlt}));
  // A module has no place on screen; the Left in its text is kept as a design position.
  EXPECT_EQ(module->DesignLeft, 200);
  module->CommitAction->Execute();
  EXPECT_EQ(module->commits, 1);
}

// ---- Bad form text ----------------------------------------------------------------------------------

TEST_F(FormsTest, BadFormTextRaisesTheLibrarysErrorsAndLeavesNothingBehind) {
  // "body" goes inside a plain form's text and "message" is a part of the error text to expect, so
  // the rest of the wording may change freely.
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"  Bogus = 1\n", "Bogus"},
      {"  object X: TNoSuchControl\n  end\n", "TNoSuchControl"},
      {"  object P: TPanel\n    Align = alSideways\n  end\n", "Invalid property value"},
      {"  object E: TEdit\n    BorderStyle = bsDialog\n  end\n", "Invalid property value"},
      {"  object B: TButton\n    OnClick = NoSuchHandler\n  end\n", "NoSuchHandler"},
      {"  object C: TComboBox\n    Items.Strings = (\n      'a'\n      'b')\n    ItemIndex = 5\n  end\n",
       "out of bounds"},
      {"  object F: TForm\n  end\n", "A form cannot be placed in another control"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, so a leak is reported for the text that caused it.
    std::size_t live = LiveObjectCount();
    std::string text = std::string("object Bad: TForm\n") + c.body + "end\n";
    try {
      // Reached only when reading wrongly succeeds up to the delete; the result is freed first,
      // then the missing error is reported.
      delete ReadComponentFromText(text);
      ADD_FAILURE() << "no error for:\n" << text;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
    // Reading fails with the form and perhaps some controls already made, and all of them must be
    // gone. In the combo box case, for example, two strings are read before ItemIndex 5 is
    // refused.
    EXPECT_EQ(LiveObjectCount(), live) << text;
  }
}

// ---- The message loop ----------------------------------------------------------------------------------

double ProcessorSeconds() {
  timespec now{};
  // Counts the time the whole process spends on the processor, which hardly moves while it sleeps.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec now{};
  // A monotonic clock does not jump when the system time is set, so the difference of two readings
  // is a real duration.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(FormsTest, TheLoopSleepsUntilTheNextEventAndDoesTheIdleWorkAsItGoesToSleep) {
  struct Counter : TComponent {
    Counter() : TComponent(nullptr) {}
    void Tick(TObject*) { ++ticks; }
    void Idle(TObject*, bool& done) {
      ++idles;
      // Tells the loop that no idle work is left, so it may go to sleep and is not asked to call
      // again at once.
      done = true;
    }
    int ticks = 0;
    int idles = 0;
  } counter;
  TOrderForm* form = MakeOrderForm();
  form->Show();
  // Deals with the events from showing the form before the clocks are read, so they do not count
  // as the loop's own work.
  Application->ProcessMessages();
  auto* timer = Create<TTimer>(form);
  timer->SetInterval(100);
  timer->OnTimer = EventOf<&Counter::Tick>(&counter);
  timer->UpdateTimer();
  Application->OnIdle = EventOf<&Counter::Idle>(&counter);
  const double processor = ProcessorSeconds(), wall = WallSeconds();
  while (counter.ticks < 5) Application->HandleMessage();
  const double usedProcessor = ProcessorSeconds() - processor, usedWall = WallSeconds() - wall;
  // The counter is a local and the application outlives it, so the handler is taken off before the
  // test returns.
  Application->OnIdle = {};
  // Five ticks are half a second of waiting: a loop that spins would spend
  // it on the processor.
  EXPECT_GE(usedWall, 0.4);
  // Over half a second of waiting, the loop may use less than a quarter of a second of processor
  // time.
  EXPECT_LT(usedProcessor, usedWall / 2);
  // Every wait for a tick begins with the loop going to sleep, so there is at least one idle call
  // for each of the five ticks.
  EXPECT_GE(counter.idles, 5);
}

}  // namespace
}  // namespace qel
