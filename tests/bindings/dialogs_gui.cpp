// The dialogs bindings with a modal hook in place of the user: what each
// message routine shows, what the answers give back, and the common dialogs
// made, owned and executed from scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// Nothing waits for a user: each modal request is recorded and answered at once by the function
// that the test puts into answer.
class DialogsBindingTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    Application->Initialize();
    // The request is copied before the answer runs, so requests shows what the routine asked for
    // and not what the answer wrote into it. The answer itself gets the original by reference and
    // can hand data back. Without an answer the result is 0.
    previous_ = SetModalHook([this](TModalRequest& request) {
      requests.push_back(request);
      return answer ? answer(request) : Integer{0};
    });
    // Serves as the owner for dialogs made in scripts, which are then freed together with it.
    form = Create<TForm>(nullptr, 0);
    RegisterScriptConst("Form1:TComponent", ObjToVar(form));
  }
  // The form goes first and the messages its end leaves are handled while the hook is still in
  // place. The hook captures this fixture, so the previous one must be back before the fixture is
  // gone.
  void TearDown() override {
    delete form;
    Application->ProcessMessages();
    SetModalHook(previous_);
    BindingTest::TearDown();
  }

  std::function<Integer(TModalRequest&)> answer;
  std::vector<TModalRequest> requests;
  TForm* form = nullptr;

private:
  TModalHook previous_;
};

// Turns a button's ordinal into its place in the Flags mask: mbYes is 0 and gives 1.
Integer Bit(TMsgDlgBtn button) { return Integer{1} << button; }

TEST_F(DialogsBindingTest, MessageDialogsShowTheirButtonsAndAnswer) {
  answer = [](TModalRequest&) { return Integer{mrYes}; };
  // The button array starts with its count, here 2. The answer mrYes comes back as 6, an integer
  // of type 3.
  EXPECT_EQ(Run("program p; begin OutType(MESSAGEDLG('Удалить?', mtConfirmation, [2, mbYes, mbNo], 0)); end."),
            "6 (3)\n");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageDialog);
  EXPECT_EQ(requests[0].Flags, Bit(mbYes) | Bit(mbNo));
  EXPECT_EQ(requests[0].DialogType, mtConfirmation);

  // Emptied so that the indexes below count from the first call of the next script.
  requests.clear();
  answer = [](TModalRequest&) { return Integer{mrOk}; };
  // Six dialogs are shown but four numbers printed, because the two SHOWMESSAGE routines return
  // nothing. A dialog type of 99, which names no type, does not stop the message from showing.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Out(MESSAGEDLG('a', mtInformation, [0], 0));\n"
                "  Out(MESSAGEDLG('b', mtWarning, [mbYes, mbNo], 0));\n"
                "  Out(MESSAGEDLG('c', 99, [3, mbOK, 99, -1], 0));\n"
                "  Out(MESSAGEDLGPOS('d', mtError, [1, mbOK], 0, 10, 20));\n"
                "  SHOWMESSAGE('e'); SHOWMESSAGEPOS('f', 1, 2);\n"
                "end."),
            "1\n1\n1\n1\n");
  std::vector<std::string> texts;
  for (const TModalRequest& request : requests) texts.push_back(request.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // The entries are read by index below, so a wrong number must end the test here.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].Flags, 0);
  EXPECT_EQ(requests[1].Flags, 0);  // without the count, mbYes (0) is read as the count
  EXPECT_EQ(requests[2].Flags, Bit(mbOK));  // ordinals that name no button are left out
  EXPECT_EQ(requests[2].Caption, Application->Title());
}

TEST_F(DialogsBindingTest, BadButtonsFailBeforeAnythingShows) {
  // Try runs the named function and writes the class and message of its error. An empty array
  // lacks even the count, and [3, 1] promises three buttons but holds one, so both run past the
  // bounds of the array. Texts in place of numbers fail as a wrong type.
  EXPECT_EQ(Run("program p;\n"
                "function TextButton: Integer; begin Result := MESSAGEDLG('x', 0, [1, 'yes'], 0); end;\n"
                "function TextType: Integer; begin Result := MESSAGEDLG('x', 'warn', [0], 0); end;\n"
                "function NoCount: Integer; begin Result := MESSAGEDLG('x', 0, [], 0); end;\n"
                "function ShortArray: Integer; begin Result := MESSAGEDLG('x', 0, [3, 1], 0); end;\n"
                "function TextPlace: Integer; begin SHOWMESSAGEPOS('x', 'left', 0); end;\n"
                "begin\n"
                "  Try('TextButton'); Try('TextType'); Try('NoCount'); Try('ShortArray');\n"
                "  Try('TextPlace');\n"
                "end."),
            "EVariantError: Invalid variant type cast\n"
            "EVariantError: Invalid variant type cast\n"
            "EVariantBadIndexError: Variant array bounds error\n"
            "EVariantBadIndexError: Variant array bounds error\n"
            "EVariantError: Invalid variant type cast\n");
  // All arguments must be converted before the dialog opens, so a bad one never leaves a box on
  // the screen.
  EXPECT_TRUE(requests.empty());
}

TEST_F(DialogsBindingTest, InputRoutinesGiveBackTheText) {
  // The answer 0 stands for a cancelled box: INPUTBOX then returns its default, and INPUTQUERY
  // returns False and leaves the variable as it was.
  answer = [](TModalRequest&) { return Integer{0}; };
  EXPECT_EQ(Run("program p; var s: Variant;\n"
                "begin\n"
                "  Out(INPUTBOX('Ввод', 'Имя', 'по умолчанию'));\n"
                "  s := 'a'; Out(INPUTQUERY('c', 'p', s)); Out(s);\n"
                "end."),
            "по умолчанию\nFalse\na\n");
  // Plays a user who types b over any text but 5. The routine reads the new text from the same
  // request, so it must be written there.
  answer = [](TModalRequest& request) {
    request.Value = request.Value == "5" ? "5" : "b";
    return Integer{1};
  };
  // An accepted INPUTQUERY writes its variable back as text: the number 5 returns as '5' with type
  // 256, even though the user changed nothing.
  EXPECT_EQ(Run("program p; var s: Variant;\n"
                "begin\n"
                "  s := 'a'; Out(INPUTQUERY('c', 'p', s)); Out(s);\n"
                "  s := 5; INPUTQUERY('c', 'p', s); OutType(s);\n"
                "end."),
            "True\nb\n5 (256)\n");
}

TEST_F(DialogsBindingTest, CommonDialogsFromScripts) {
  // The cast also accepts the save dialog. Setting the name before returning 1 stands for the
  // user's choice, and FILES then lists it.
  answer = [](TModalRequest& request) {
    if (auto* dialog = dynamic_cast<TOpenDialog*>(request.Subject)) {
      dialog->SetFileName("/tmp/отчёт.txt");
      return Integer{1};
    }
    return Integer{0};
  };
  // The script sees this list under the name Lines and assigns it to HISTORYLIST below.
  Lines()->Add("one");
  Lines()->Add("two");
  // CREATE on a dialog that exists returns the same object and only gives it its owner, which is
  // why it equals D. CREATEMESSAGEDIALOG builds the form without showing it, so the script has to
  // free it.
  EXPECT_EQ(Run("program p; var D: TSaveDialog; M: TComponent; L: TStrings;\n"
                "begin\n"
                "  D := CreateComponent('TSaveDialog');\n"
                "  Out(D.Create(Form1) = D);\n"
                "  Out(D.Owner.ClassName);\n"
                "  Out(D.EXECUTE);\n"
                "  L := D.FILES; Out(L.Count); Out(L.Strings[0]);\n"
                "  D.HISTORYLIST := Lines; L := D.HISTORYLIST; Out(L.CommaText);\n"
                "  M := CREATEMESSAGEDIALOG('m', mtError, [1, mbOK]);\n"
                "  Out(M.ClassName); M.Free;\n"
                "end."),
            "True\nTForm\nTrue\n1\n/tmp/отчёт.txt\none,two\nTMessageForm\n");

  // 21 is the type code of a 64-bit unsigned number, the type in which HANDLE answers; the code
  // itself comes as type 18. The position can be set, and CLOSEDIALOG called, on a dialog that was
  // never executed.
  EXPECT_EQ(Run("program p; var F: TFindDialog;\n"
                "begin\n"
                "  F := CreateComponent('TFindDialog'); F.Create(Form1);\n"
                "  OutType(VARTYPE(F.HANDLE));\n"
                "  F.LEFT := 15; F.TOP := 25; Out(F.LEFT); Out(F.TOP);\n"
                "  F.CLOSEDIALOG;\n"
                "end."),
            "21 (18)\n15\n25\n");
}

TEST_F(DialogsBindingTest, DialogMembersCheckTheirInstance) {
  // Assigning Form1 to a TFindDialog variable passes; the class is checked when a member is
  // called. CREATE needs a living instance as well, so on an empty variable it fails like EXECUTE
  // does. An argument is checked in the same way, here against TStrings.
  EXPECT_EQ(Run("program p;\n"
                "function OnNil: Integer; var D: TOpenDialog; begin Result := D.EXECUTE; end;\n"
                "function OnAForm: Integer; var D: TFindDialog; begin D := Form1; D.CLOSEDIALOG; end;\n"
                "function CreateOnNil: Integer; var D: TOpenDialog; begin D.Create(Form1); end;\n"
                "function HistoryOfNothing: Integer; var D: TOpenDialog;\n"
                "begin D := CreateComponent('TOpenDialog'); D.Create(Form1); D.HISTORYLIST := 0; end;\n"
                "begin\n"
                "  Try('OnNil'); Try('OnAForm'); Try('CreateOnNil'); Try('HistoryOfNothing');\n"
                "end."),
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TOpenDialog\n"
            "TQELError:  ... \"CheckClass\" ... TForm. ... \"is not\" ... TFindDialog\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TOpenDialog\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TStrings\n");
}

}  // namespace
}  // namespace qel::test
