// Stored scripts on the real script host: form text read with held handler
// names, the component's code compiled into its site class and its handlers
// bound, steps registered with "!" run, and the failures reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelscript.h"
#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "script/qelevents.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "script/qelscriptlib.h"
#include "script/qelsteps.h"
#include "tests/script/host_fixture.h"

namespace qel {

// Serves click events with script routines, as the class-library bindings
// do once they are registered.
class TTestNotifyPackage : public TEventPackage {
  QEL_CLASS(TTestNotifyPackage, TEventPackage)

public:
  using TEventPackage::TEventPackage;
  // Wraps the sender as the only script argument. A notify event returns nothing to its caller, so
  // the script's result is dropped.
  void MNotifyEvent(TObject* Sender) {
    Variant args[] = {ObjToVar(Sender)};
    Variant result;
    CallScript(result, args);
  }
};

QEL_RTTI(TTestNotifyPackage) {
  c.Method<&TTestNotifyPackage::MNotifyEvent>("MNotifyEvent");
}

namespace test {
namespace {

// HostNote is a plain function without access to the fixture, so it leaves its records in this
// shared static; SetUp empties it before each test.
std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}
void HostNote(Variant&, TObject*, std::span<Variant> Args) {
  // A component is noted by its name and other values by their text, so a test can tell which
  // sender reached the script.
  TObject* object = VarToObj(HandlerArg(Args, 0));
  auto* component = ClassOrNil<TComponent>(object);
  Notes().push_back(component ? component->Name() : HandlerArg(Args, 0).AsString());
}

class StoredScriptTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    Notes().clear();
    RegisterClass(TY::StaticClass());
    RegisterFrameworkBindings();
    RegisterEventPackage(TTestNotifyPackage::StaticClass());
    RegisterScriptProc("HostNote", &HostNote, {pkValue});
    // The runner and the two failure variables below are globals. They are set afresh here because
    // the compile error test leaves ScriptLoadFailed true, and TearDown clears the runner again.
    ScriptStepRunner = &RunScriptObjectStep;
    ScriptLoadFailed = false;
    ScriptErrorLine = 0;
    app_ = Create<TQELCustomApp>(nullptr);
    form_ = Create<TForm>(nullptr);
    form_->SetName("Host");
  }
  void TearDown() override {
    // The form and what it owns go before the application, the reverse of their creation.
    delete form_;
    delete app_;
    ScriptStepRunner = nullptr;
    HostTest::TearDown();
  }

  void Run(const std::string& text, TComponent* target, TComponent* owner) {
    TStringList lines;
    lines.SetText(text);
    // The script is given the address of lines, which is declared first and is therefore destroyed
    // after it. The target is the component the form text is read into; the owner is where newly
    // created components are looked up afterwards.
    std::unique_ptr<TQELCustomScript> script(Create<TQELCustomScript>(app_, &lines));
    script->Execute(target, owner);
  }

  TQELCustomApp* app_ = nullptr;
  TForm* form_ = nullptr;
};

TEST_F(StoredScriptTest, AButtonClickRunsTheScriptProcedureOfItsForm) {
  // A header of just a dot names no new component, so the object block is read into the target
  // form. The lines between the colons are the code, and OnClick names a procedure that is only
  // compiled after the form text has been read.
  Run(".\n"
      "object Button1: TButton\n"
      "  Caption = 'Нажми'\n"
      "  OnClick = Button1Click\n"
      "end\n"
      ":\n"
      "procedure T.Button1Click(Sender: TObject);\n"
      "begin\n"
      "  HostNote(Sender);\n"
      "end;\n"
      ":\n",
      form_, nullptr);
  // An empty boxes_ means no error was shown; the conditional keeps the failure message from
  // indexing an empty vector.
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0].text);
  auto* button = static_cast<TButton*>(form_->FindComponent("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Caption(), "Нажми");
  EXPECT_EQ(form_->Name(), "Host");
  // The click goes through MNotifyEvent to the script's Button1Click, which calls HostNote with
  // the button as sender.
  button->Click();
  EXPECT_EQ(Notes(), std::vector<std::string>{"Button1"});
  EXPECT_FALSE(ScriptLoadFailed);
}

TEST_F(StoredScriptTest, AStepRegisteredWithABangRunsOverItselfAndIsFreed) {
  Run("!Job:TY\n"
      "AfterIt = JobDone\n"
      ":\n"
      "function T.JobDone(Sender: TObject; Args: TObject; Res: Integer): Integer;\n"
      "begin\n"
      "  HostNote(Sender);\n"
      "  Result := 0;\n"
      "end;\n"
      ":\n",
      nullptr, form_);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0].text);
  EXPECT_EQ(Notes(), std::vector<std::string>{"Job"});
  // The step was created under form_, so not finding it there shows that it was freed after its
  // run.
  EXPECT_EQ(form_->FindComponent("Job"), nullptr);
}

TEST_F(StoredScriptTest, ACompileErrorIsShownAndTheNextHeaderStillInstantiates) {
  // The first block fails to compile on the unknown name Zork. The second holds text under :SQL
  // that would fail too if it were compiled, so exactly one message box shows that it was not.
  Run(".A:TY\n"                       // 0
      ":\n"                           // 1
      "procedure T.Broken;\n"         // 2
      "begin\n"                       // 3
      "  Zork;\n"                     // 4
      "end;\n"                        // 5
      ":\n"                           // 6
      ".B:TY\n"                       // 7
      ":SQL\n"                        // 8
      "this is no code at all\n"      // 9
      ":\n",                          // 10
      nullptr, form_);
  ASSERT_EQ(boxes_.size(), 1u);
  // Finding the text at position 0 makes this a prefix check; the rest of the message is left
  // open.
  EXPECT_EQ(boxes_[0].text.rfind("Компиляция:  Syntax error in  (", 0), 0u) << boxes_[0].text;
  EXPECT_TRUE(ScriptLoadFailed);
  EXPECT_EQ(ScriptErrorLine, 0);
  EXPECT_NE(form_->FindComponent("B"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace qel
