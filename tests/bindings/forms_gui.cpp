// The forms bindings with a modal hook in place of the user: forms and data
// modules made and owned from scripts, modal results, the screen and the
// application object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/datamodule.h"
#include "platform/rtl/process.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "tests/bindings/binding_fixture.h"

namespace qel {

// Refuses every close of a form it answers for.
class TCloseRefuser : public TObject {
  QEL_CLASS(TCloseRefuser, TObject)

public:
  // The answer goes back through the reference; setting it to false vetoes the close.
  void CloseQuery(TObject*, bool& canClose) { canClose = false; }
};
QEL_RTTI(TCloseRefuser) {}

namespace test {
namespace {

// Counts the modal forms and ends each at once with the test's answer. The form and its two edits
// are shared with the scripts.
class FormsBindingTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    Application->Initialize();
    // Without an answer a modal form ends as cancelled, so a test that forgets to set one does not
    // hang.
    previous_ = SetModalHook([this](TModalRequest& request) {
      ++modalRequests;
      return answer ? answer(request) : Integer{mrCancel};
    });
    form = Create<TForm>(nullptr, 0);
    // The owner frees the edit together with the form, while SetParent places it inside the form;
    // one does not imply the other. With two edits, the focus test can tell that the second one
    // was chosen.
    edit1 = Create<TEdit>(form);
    edit1->SetParent(form);
    edit2 = Create<TEdit>(form);
    edit2->SetParent(form);
    RegisterScriptConst("Form1:TForm", ObjToVar(form));
    RegisterScriptConst("Edit2:TWinControl", ObjToVar(edit2));
    RegisterScriptConst("Screen1:TScreen", ObjToVar(Screen));
  }
  void TearDown() override {
    // A script can free the form through Form1, so it is deleted only while it still lives. The
    // messages left over are handled before the hook goes back.
    if (IsLiveObject(form)) delete form;
    Application->ProcessMessages();
    SetModalHook(previous_);
    BindingTest::TearDown();
  }

  std::function<Integer(TModalRequest&)> answer;
  int modalRequests = 0;
  TForm* form = nullptr;
  TEdit* edit1 = nullptr;
  TEdit* edit2 = nullptr;

private:
  TModalHook previous_;
};

TEST_F(FormsBindingTest, FormsAndDataModulesMoveToTheirOwner) {
  // CREATENEW on an existing object returns the same object and moves it to the given owner.
  // CREATE with 0 takes the owner away again, so D reads 0 there and has to be freed by the
  // script.
  EXPECT_EQ(Run("program p; var F: TForm; D: TDataModule;\n"
                "function CreateOnNil: Integer; var F: TForm; begin F.Create(Owner1); end;\n"
                "begin\n"
                "  F := CreateComponent('TForm');\n"
                "  Out(F.CreateNew(Owner1) = F);\n"
                "  Out(F.Owner.Name);\n"
                "  D := CreateComponent('TDataModule');\n"
                "  D.CreateNew(Owner1); Out(D.Owner.Name);\n"
                "  D.Create(0); OutType(D.Owner); D.Free;\n"
                "  Try('CreateOnNil');\n"
                "end."),
            "True\nOwner1\nOwner1\n0 (20)\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TForm\n");
  // F is still with its owner and counts here. D had left before it was freed and does not.
  EXPECT_EQ(Owner1()->ComponentCount(), 3);
}

TEST_F(FormsBindingTest, ModalResultsAndTheFormsState) {
  answer = [](TModalRequest&) { return Integer{mrOk}; };
  // SHOWMODAL returns an integer (type 3) while the constant mrOk is an 8-bit number (type 16);
  // they compare equal by value. Without a handler CLOSEQUERY agrees to close.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  OutType(Form1.SHOWMODAL);\n"
                "  Out(Form1.SHOWMODAL = mrOk); OutType(mrOk); Out(Form1.CLOSEQUERY);\n"
                "end."),
            "1 (3)\nTrue\n1 (16)\nTrue\n");
  TCloseRefuser refuser;
  // From here on CLOSEQUERY must ask the handler and pass on its refusal.
  form->OnCloseQuery = EventOf<&TCloseRefuser::CloseQuery>(&refuser);
  // Visible prints 1 and 0, not True and False, unlike the Boolean that CLOSEQUERY returns. The
  // form has no MDI children, so NEXT, PREVIOUS, CASCADE and TILE just have to pass without an
  // error, and the active child reads as 0.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Out(Form1.CLOSEQUERY);\n"
                "  Form1.MODALRESULT := mrAbort; Out(Form1.MODALRESULT);\n"
                "  Form1.SHOW; Out(Form1.Visible);\n"
                "  Form1.FOCUSCONTROL(Edit2);\n"
                "  Form1.NEXT; Form1.PREVIOUS; Form1.CASCADE; Form1.TILE;\n"
                "  OutType(Form1.ACTIVEMDICHILD); Out(Form1.MDICHILDCOUNT);\n"
                "  Form1.HIDE; Out(Form1.Visible);\n"
                "end."),
            "False\n3\n1\n0 (20)\n0\n0\n");
  // The focus chosen by the script outlasts HIDE.
  EXPECT_EQ(form->ActiveControl(), edit2);
  EXPECT_EQ(Run("program p; begin Out(VARTYPE(Form1.ACTIVE)); end."), "11\n");
  // Both come from the two SHOWMODAL calls of the first script; SHOW must not count as modal.
  EXPECT_EQ(modalRequests, 2);
}

TEST_F(FormsBindingTest, VisibleOrFreedFormsAreRefused) {
  // A form that is already visible is refused by the library itself, with its own error class. A
  // freed form fails in the instance check instead, and the message calls it nil although F still
  // holds the old pointer.
  EXPECT_EQ(Run("program p; var F: TForm;\n"
                "function ModalWhileVisible: Integer; begin Form1.SHOW; Result := Form1.SHOWMODAL; end;\n"
                "function UseFreed: Integer; var F: TForm;\n"
                "begin F := CreateComponent('TForm'); F.CreateNew(0); F.Free; F.SHOW; end;\n"
                "function FocusNothing: Integer; begin Form1.FOCUSCONTROL(0); end;\n"
                "begin\n"
                "  Try('ModalWhileVisible'); Try('UseFreed'); Try('FocusNothing');\n"
                "end."),
            "EInvalidOperation: Cannot make a visible window modal\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TForm\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TWinControl\n");
}

TEST_F(FormsBindingTest, TheScreen) {
  // Writing FORMS[0] is accepted but changes nothing, as the entry is still there afterwards. The
  // cursor is set back to crDefault because the screen object is shared with the tests that
  // follow. FONTS must give the same object at each reading.
  EXPECT_EQ(Run("program p; var L: TStrings;\n"
                "begin\n"
                "  Out(Screen1.FORMCOUNT > 0);\n"
                "  Out(Screen1.FORMS[0].ClassName);\n"
                "  Screen1.FORMS[0] := 0; Out(Screen1.FORMS[0] <> 0);\n"
                "  Screen1.CURSOR := crHourglass; OutType(Screen1.CURSOR);\n"
                "  Screen1.CURSOR := crDefault;\n"
                "  Out(Screen1.FONTS = Screen1.FONTS);\n"
                "  Out(Screen1.WIDTH > 0); Out(Screen1.HEIGHT > 0); Out(Screen1.PIXELSPERINCH > 0);\n"
                "  Out(Screen1.DATAMODULECOUNT >= 0);\n"
                "end."),
            "True\nTForm\nTrue\n-11 (2)\nTrue\nTrue\nTrue\nTrue\nTrue\n");
  // The place of the form in the screen's list is not fixed, so the whole list is searched.
  bool found = false;
  for (int i = 0; i < Screen->FormCount(); ++i) found = found || Screen->Forms(i) == form;
  EXPECT_TRUE(found);
}

TEST_F(FormsBindingTest, TheApplicationObject) {
  // No form was made the main one, so MainForm reads 0. HANDLEEXCEPTION is called while no
  // exception is being handled and must simply return, and both help calls answer False.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  OutType(Application.MainForm);\n"
                "  Out(Application.EXENAME = PARAMSTR(0));\n"
                "  Out(Application.HelpCommand(1, 0)); Out(Application.HELPCONTEXT(5));\n"
                "  Application.HANDLEEXCEPTION(Application);\n"
                "  Application.Title := 'Заголовок'; Out(Application.Title);\n"
                "  OutType(Application.ShowHint);\n"
                "  Application.PROCESSMESSAGES;\n"
                "end."),
            "0 (20)\nTrue\nFalse\nFalse\nЗаголовок\nTrue (11)\n");
}

using FormsBindingDeathTest = FormsBindingTest;

TEST_F(FormsBindingDeathTest, TerminateEndsTheEventLoopOnly) {
  // In this style the child process starts the test program anew and runs just this test, in place
  // of forking a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // TERMINATE may only set a flag: Run has to return so that the exit line is reached. Code 7
  // means the flag was set, 8 that it was not, and any other way of ending fails the test. The
  // exit happens in the child process, so the tests that follow keep an application that is not
  // terminated.
  EXPECT_EXIT(
      {
        Run("program p; begin Application.TERMINATE; end.");
        std::exit(Application->Terminated() ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace test
}  // namespace qel
