// Stored scripts: the line format (headers, property lines, code blocks,
// comments), the instantiation of items into components with the failures
// reported, and the run of the registered objects. The script engine here is
// a recording root; the real one is used by the script folder's tests.
#include "core/qelscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelsys.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/rtti.h"
#include "platform/db/memdataset.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/forms.h"
#include "tests/core/fake_clsroot.h"
#include "tests/core/messages_fixture.h"

namespace qel {

// A component class that form text and headers may name.
class TScriptProbe : public TComponent {
  QEL_CLASS(TScriptProbe, TComponent)

public:
  explicit TScriptProbe(TComponent* owner) : TComponent(owner) {}
  std::string Caption;
  Integer Width = 0;
  // An event of the same type as OnClick; a test binds it in code to learn that reading has
  // finished and which sender is passed.
  TNotifyEvent AfterReadComponent;
  TNotifyEvent OnClick;
};

// These names are what property lines can set on the probe. A line such as "Nothing = 5" names
// none of them and ends in a read error.
QEL_RTTI(TScriptProbe) {
  c.Property("Caption", &TScriptProbe::Caption, &TScriptProbe::Caption);
  c.Property("Width", &TScriptProbe::Width, &TScriptProbe::Width);
  c.Property("AfterReadComponent", &TScriptProbe::AfterReadComponent,
             &TScriptProbe::AfterReadComponent);
  c.Property("OnClick", &TScriptProbe::OnClick, &TScriptProbe::OnClick);
}

// The client-form interface of the forms layer, by its identity.
class IClientProbe : public IInterface {
public:
  static constexpr TGUID IID = IID_IXQELClientForm;

protected:
  // Protected and not virtual, so an object cannot be deleted through this interface; its owner
  // destroys it as a component.
  ~IClientProbe() = default;
};

// A plain component and not a form: what sets it apart from TScriptProbe in a run is the interface
// it implements.
class TClientProbe : public TComponent, public IClientProbe {
  QEL_CLASS(TClientProbe, TComponent)
  QEL_INTERFACES

public:
  explicit TClientProbe(TComponent* owner) : TComponent(owner) {}
};

QEL_RTTI(TClientProbe) {
  c.Implements<IClientProbe>();
}

namespace test {
namespace {

struct Listener : TObject {
  // The run list lives only for the run: what it is, is noted at once.
  void Heard(TObject* sender) { senders.push_back(sender && sender->Is<TList>() ? "list" : "?"); }
  std::vector<std::string> senders;
};

// The comma expression yields true, which gives the registration a variable to initialise. It
// therefore happens at program start, before a parsed header has to find either class by name.
const bool probeRegistered =
    (RegisterClasses({TScriptProbe::StaticClass(), TClientProbe::StaticClass()}), true);

// An application object that records the scripts it is asked to run and
// answers a new probe for the script "Make".
class TRecordingApp : public TQELCustomApp {
  QEL_CLASS(TRecordingApp, TQELCustomApp)

public:
  explicit TRecordingApp(TComponent* owner) : TQELCustomApp(owner) {}
  TComponent* DoRunScript(TComponent* component, const std::string& scriptName) override {
    // Noted before the branches below, so a call that throws is recorded as well. A missing
    // component is written as "nil", as in "nil:TNoSuchClass".
    calls.push_back((component ? component->Name() : std::string("nil")) + ":" + scriptName);
    if (scriptName == "Raise") throw EAbort("stop");
    if (scriptName == "Make") {
      auto* made = Create<TScriptProbe>(this);
      // The call was already counted above, so the first call names its probe Made1. The growing
      // number keeps names distinct under the one owner, where a repeated name is refused.
      made->SetName("Made" + std::to_string(calls.size()));
      return made;
    }
    // Any other script name hands back what came in, so a null component stays null and the header
    // is then reported as having none.
    return component;
  }
  std::vector<std::string> calls;
};

}  // namespace
}  // namespace test

QEL_RTTI(test::TRecordingApp) {}

namespace test {
namespace {

class ScriptTest : public MessagesTest {
protected:
  void SetUp() override {
    MessagesTest::SetUp();
    env_.Get()->SetClsRoot(&root_);
    app_ = Create<TRecordingApp>(nullptr);
    app_->SetName("QELApp");
    // Both are globals that outlive a test; without the reset a failure noted by one test would
    // show up in the next.
    ScriptLoadFailed = false;
    ScriptErrorLine = 0;
  }
  void TearDown() override {
    // Deleting the application object also destroys the components it owns, which is how the
    // targets and probes that tests leave behind are released.
    delete app_;
    // The runner is global too; left in place, it would be called for the objects of later tests.
    ScriptStepRunner = nullptr;
    MessagesTest::TearDown();
  }

  // A script parsed from the text.
  std::unique_ptr<TQELCustomScript> Parse(const std::string& text) {
    // The lines are gone when this method returns, so the script has to take what it needs during
    // construction.
    TStringList lines;
    lines.SetText(text);
    return std::unique_ptr<TQELCustomScript>(Create<TQELCustomScript>(app_, &lines));
  }
  static std::string Lines(TStrings* lines) {
    std::string text;
    for (int i = 0; i < lines->Count(); ++i) text += (i ? "|" : "") + lines->Strings(i);
    return text;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  RecordingClsRoot root_;  // outlives the environment that holds it
  ScopedRootEnv env_;
  TRecordingApp* app_ = nullptr;
};

// ---- Line format ----------------------------------------------------------------------------

// One item as the parse leaves it: "!" for IsScriptObject, "raw" for Raw,
// name, class, params joined by ",", kind, property lines and code lines
// joined by "|", and the line.
std::string Describe(TQELScriptItem& item) {
  // The absence of a part is visible in the result: a null class gives an empty "class=", while an
  // item without property or code lines has no "props=" or "code=" at all.
  std::string params;
  for (const std::string& p : item.Params) params += (params.empty() ? "" : ",") + p;
  std::string text = std::string(item.IsScriptObject ? "!" : "") + (item.Raw ? "raw " : "") +
                     "name=" + item.Name +
                     " class=" + (item.ComponentClass ? item.ComponentClass->Name() : "") +
                     " params=" + params + " kind=" + item.Kind;
  auto join = [](TStrings* lines) {
    std::string joined;
    for (int i = 0; i < lines->Count(); ++i) joined += (i ? "|" : "") + lines->Strings(i);
    return joined;
  };
  if (item.HasPropertyLines()) text += " props=" + join(item.PropertyLines());
  if (item.HasCodeLines()) text += " code=" + join(item.CodeLines());
  return text + " line=" + std::to_string(item.Line);
}

// The leading number is the index of the description. Items cut from one header line share it, so
// ".A.B:TScriptProbe" gives two entries that both start with "0:".
std::vector<std::string> DescribeAll(TQELCustomScript& script) {
  std::vector<std::string> all;
  for (int d = 0; d < script.DescCount(); ++d) {
    TQELScriptDesc* desc = script.Descs(d);
    for (int i = 0; i < desc->Count(); ++i)
      all.push_back(std::to_string(d) + ": " + Describe(*desc->Item(i)));
  }
  return all;
}

struct ParseCase {
  const char* title;
  const char* text;
  std::vector<std::string> items;
};

TEST_F(ScriptTest, LineFormatTable) {
  const ParseCase cases[] = {
      {"text without a header is one raw description",
       "object P: TScriptProbe\n  Caption = 'x'\nend",
       {"0: raw name= class= params= kind= props=object P: TScriptProbe|Caption = 'x'|end line=0"}},
      {"the headers of one line are cut before each further '!'",
       ".Application!Form1:TScriptProbe:Init:Fill",
       {"0: name=Application class= params= kind= line=0",
        "0: !name=Form1 class=TScriptProbe params=Init,Fill kind= line=0"}},
      {"without '!' in the rest, before each further '.'",
       ".A.B:TScriptProbe",
       {"0: name=A class= params= kind= line=0", "0: name=B class=TScriptProbe params= kind= line=0"}},
      {"a '!' later on the line wins over the dots before it",
       ".A.B!C",
       {"0: name=A.B class= params= kind= line=0", "0: !name=C class= params= kind= line=0"}},
      {"a class name alone, and its parameters",
       "!TScriptProbe:Run\n.TScriptProbe",
       {"0: !name= class=TScriptProbe params=Run kind= line=0",
        "1: name= class=TScriptProbe params= kind= line=1"}},
      {"a name whose rest is no class: all of the rest is parameters",
       ".Form1:Init:Fill\n.Form2:Init",
       {"0: name=Form1 class= params=Init,Fill kind= line=0",
        "1: name=Form2 class= params=Init kind= line=1"}},
      {"a rest without ':' is the class when known",
       ".Form1 : TScriptProbe",
       {"0: name=Form1 class=TScriptProbe params= kind= line=0"}},
      {"empty parts of a header name no script",
       ".:\n.Form1::",
       {"0: name= class= params= kind= line=0", "1: name=Form1 class= params= kind= line=1"}},
      {"property lines go to the last item; '//' cuts the line, inside quotes too",
       ".P:TScriptProbe\n  Caption = 'http://x'\n// all of it\nWidth = 5 // five",
       {"0: name=P class=TScriptProbe params= kind= props=Caption = 'http:|Width = 5 line=0"}},
      {"a block opened by ':' gets END.; one opened by ':SQL' does not",
       ".P\n:\nbegin x; end;\n:\n.Q\n:SQL\nselect 1\n:",
       {"0: name=P class= params= kind= code=begin x; end;|END. line=0",
        "1: name=Q class= params= kind=SQL code=select 1 line=4"}},
      {"a block opened by '::' gets END. too",
       ".P\n::\nx\n::", {"0: name=P class= params= kind=: code=x|END. line=0"}},
      {"a comment closed on its line, followed by a header, starts a description",
       "{ note }.P:TScriptProbe\nWidth = 1",
       {"0: name=P class=TScriptProbe params= kind= props=Width = 1 line=0"}},
      {"a comment over several lines; the text after its end counts",
       ".P\n{ first\n  .NotAHeader\n  still } Width = 2\nCaption = 'c'",
       {"0: name=P class= params= kind= props=Width = 2|Caption = 'c' line=0"}},
      {"the text before '{' counts",
       ".P\nWidth = 3 { why }", {"0: name=P class= params= kind= props=Width = 3 line=0"}},
      {"a brace inside a code block is code",
       ".P\n:\n{ x }\n:", {"0: name=P class= params= kind= code={ x }|END. line=0"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.title);
    auto script = Parse(c.text);
    EXPECT_EQ(DescribeAll(*script), c.items);
  }
  // Checked once for the whole table: parsing alone reports nothing for these texts, not even for
  // headers that lack a name or a class.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(ScriptLoadFailed);
}

TEST_F(ScriptTest, CodeBeforeAnyDescriptionIsDroppedAndReported) {
  auto script = Parse("\n:\nbegin end;\n:\n.P\nWidth = 1");
  EXPECT_EQ(DescribeAll(*script),
            std::vector<std::string>{"0: name=P class= params= kind= props=Width = 1 line=4"});
  EXPECT_TRUE(ScriptLoadFailed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Ошибка загрузки: код вне описания компонента в строке 2: :");
}

TEST_F(ScriptTest, UnterminatedCommentsAndBlocksKeepWhatCameBefore) {
  auto comment = Parse(".P\nWidth = 1\n{ never closed\n.Q");
  EXPECT_EQ(DescribeAll(*comment),
            std::vector<std::string>{"0: name=P class= params= kind= props=Width = 1 line=0"});
  // The state stays at whatever was still open when the text ended; it is the one sign of the
  // missing end, as the items look complete.
  EXPECT_EQ(comment->State(), ssComment);
  // Inside an open block a header is ordinary code, so .Q becomes a code line and no second
  // description. END. is missing because it is added when the block is closed.
  auto block = Parse(".P\n:\nbegin\n.Q");
  EXPECT_EQ(DescribeAll(*block),
            std::vector<std::string>{"0: name=P class= params= kind= code=begin|.Q line=0"});
  EXPECT_EQ(block->State(), ssCode);
}

// ---- Instantiation ----------------------------------------------------------------------------

TEST_F(ScriptTest, ApplicationHeaderCreatesTheFormOwnedByItAndRunsItsScripts) {
  // Static, because the runner captures nothing and still has to reach it; cleared since it keeps
  // its contents if the test is repeated in one process.
  static std::vector<std::string> ran;
  ran.clear();
  ScriptStepRunner = [](TObject* object) {
    auto* probe = static_cast<TScriptProbe*>(object);
    // Owner and caption are noted while the step runs, which shows that the form's properties were
    // read before the run began.
    ran.push_back(probe->Name() + (probe->Owner() == Application ? " of Application " : " ") +
                  probe->Caption);
    // True tells the run that this object is finished, so it is stepped once and then freed.
    return true;
  };
  auto script = Parse(".Application!Form1:TScriptProbe:Init:Fill\nCaption = 'Окно'");
  script->Execute(nullptr, nullptr);
  // The parameters after the class are script names, run from left to right with the new component
  // passed to each.
  EXPECT_EQ(app_->calls, (std::vector<std::string>{"Form1:Init", "Form1:Fill"}));
  EXPECT_EQ(ran, std::vector<std::string>{"Form1 of Application Окно"});
  // Registered to be run, it ran to completion and was freed.
  EXPECT_EQ(Application->FindComponent("Form1"), nullptr);
  EXPECT_EQ(app_->ScriptObjects()->Count(), 0);
  EXPECT_FALSE(ScriptLoadFailed);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ScriptTest, PropertiesGoIntoTheTargetWhateverItsClassAndItsNameStays) {
  auto* target = Create<TScriptProbe>(app_);
  target->SetName("Target");
  // A header that is just "." has neither name nor class, so the component given to Execute
  // receives the properties. The nested object is created as a child owned by it.
  auto script = Parse(".\nCaption = 'a'\nWidth = 7\nobject Child: TScriptProbe\n Width = 2\nend");
  EXPECT_EQ(script->Execute(target, nullptr), target);
  EXPECT_EQ(target->Caption, "a");
  EXPECT_EQ(target->Width, 7);
  // The properties pass through form text that has an object header of its own; reading it must
  // not rename the target.
  EXPECT_EQ(target->Name(), "Target");
  auto* child = static_cast<TScriptProbe*>(target->FindComponent("Child"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Width, 2);
}

TEST_F(ScriptTest, CharacterCodesArriveAsWindows1251Text) {
  auto* target = Create<TScriptProbe>(app_);
  // The codes are Unicode numbers, 1092 for ф and 1087 for п, and the quoted '_' that follows
  // directly is joined to them as one string.
  auto script = Parse(".\nCaption = #1092#1087'_'");
  script->Execute(target, nullptr);
  EXPECT_EQ(target->Caption, "фп_");
}

TEST_F(ScriptTest, AfterReadComponentHearsTheRunListAndCodeIsCompiledThroughTheRoot) {
  Listener listener;
  auto* target = Create<TScriptProbe>(app_);
  // Bound in code and not by a property line. The sender turns out to be the list of objects to
  // run, not the component that was read.
  target->AfterReadComponent = EventOf<&Listener::Heard>(&listener);
  auto script = Parse(".\nWidth = 1\n:\nbegin end;\n:");
  script->Execute(target, nullptr);
  EXPECT_EQ(listener.senders, std::vector<std::string>{"list"});
  EXPECT_FALSE(ScriptLoadFailed);
}

TEST_F(ScriptTest, EachFailureShowsItsBoxAndLaterHeadersStillInstantiate) {
  auto* target = Create<TScriptProbe>(app_);
  target->SetName("Target");
  // Line 0 header; line 2 is the third line of the wrapped form text.
  auto script = Parse(
      ".P:TScriptProbe\n"       // 0
      "Width = 1\n"             // 1
      "Caption = 'open\n"       // 2: unterminated string
      ".Q:TScriptProbe\n"       // 3
      "Nothing = 5\n"           // 4: no such property
      ".R:TScriptProbe\n"       // 5
      "Width = 9\n");
  script->Execute(nullptr, target);
  ASSERT_EQ(boxes_.size(), 2u);
  // A search from the end that may start no later than position 0 tests for a prefix; the rest of
  // the message is left open. An unterminated string fails while the form text is converted, an
  // unknown property while it is read into the component, hence the two prefixes.
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка загрузки: ", 0), 0u) << boxes_[0].text;
  EXPECT_EQ(boxes_[1].text.rfind("Ошибка чтения: ", 0), 0u) << boxes_[1].text;
  EXPECT_TRUE(ScriptLoadFailed);
  EXPECT_EQ(ScriptErrorLine, 2);
  // R was still made and read.
  EXPECT_NE(target->FindComponent("Q"), nullptr);
  auto* r = static_cast<TScriptProbe*>(target->FindComponent("R"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Width, 9);
}

TEST_F(ScriptTest, AHeaderWithoutAnyComponentIsReportedByName) {
  // Three outcomes in one script: .Nobody finds no component, .Application finds the application
  // and gives no box, and the last one names an unregistered class.
  auto script = Parse(".Nobody\nWidth = 1\n.Application\n.P:TNoSuchClass");
  script->Execute(nullptr, nullptr);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{
                "Ошибка создания: нет компонента для заголовка \".Nobody\"",
                "Ошибка создания: нет компонента для заголовка \".P:TNoSuchClass\""}));
  // The unknown class was taken for the name of a script to run.
  EXPECT_EQ(app_->calls, std::vector<std::string>{"nil:TNoSuchClass"});
  EXPECT_TRUE(ScriptLoadFailed);
  EXPECT_EQ(ScriptErrorLine, 0);
}

TEST_F(ScriptTest, AComponentCreatedWithoutOwnerBelongsToTheApplicationObject) {
  auto script = Parse(".Made1:TScriptProbe\nWidth = 4");
  script->Execute(nullptr, nullptr);
  // Looked up in app_, not in the platform's Application: with neither a target nor an owner
  // passed to Execute, the application object becomes the owner.
  auto* made = static_cast<TScriptProbe*>(app_->FindComponent("Made1"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Width, 4);
}

TEST_F(ScriptTest, ACreationFailureIsReportedAndTheRunGoesOn) {
  auto* target = Create<TScriptProbe>(app_);
  // The owner already holds a component of this name, so creating the one from the first header
  // fails when it is named.
  auto* taken = Create<TScriptProbe>(target);
  taken->SetName("Taken");
  auto script = Parse(".Taken:TScriptProbe\n.Other:TScriptProbe");
  script->Execute(nullptr, target);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка создания: ", 0), 0u) << boxes_[0].text;
  EXPECT_EQ(ScriptErrorLine, 0);
  // The failure is confined to its own header; the next one is created under the same owner.
  EXPECT_NE(target->FindComponent("Other"), nullptr);
}

// ---- The run of registered objects -------------------------------------------------------------

TEST_F(ScriptTest, RegisteredObjectsRunAsStepsAndAreFreedLastFirst) {
  static std::vector<std::string> ran;
  ran.clear();
  ScriptStepRunner = [](TObject* object) {
    ran.push_back(static_cast<TComponent*>(object)->Name());
    return true;
  };
  auto* target = Create<TScriptProbe>(app_);
  // '!' registers an object for the run and '.' merely creates it, so A and B are stepped and
  // freed while C stays with the target.
  auto script = Parse("!A:TScriptProbe\n!B:TScriptProbe\n.C:TScriptProbe");
  script->Execute(nullptr, target);
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(target->FindComponent("A"), nullptr);
  EXPECT_NE(target->FindComponent("C"), nullptr);  // not registered: kept
  EXPECT_EQ(app_->ScriptObjects()->Count(), 0);
}

TEST_F(ScriptTest, ObjectsFromScriptsAreRegisteredAndAnExceptionPropagatesAfterTheRun) {
  static int ranCount;
  ranCount = 0;
  ScriptStepRunner = [](TObject*) {
    ++ranCount;
    return true;
  };
  auto* target = Create<TScriptProbe>(app_);
  // Make answers a second probe, which is registered beside A. Raise then throws while .B is being
  // processed, and the exception is held back until the registered objects have run. B itself is
  // not registered, so the count is 2.
  auto script = Parse("!A:TScriptProbe:Make\n.B:TScriptProbe:Raise");
  EXPECT_THROW(script->Execute(nullptr, target), EAbort);
  // A and the probe that "Make" answered both ran and were freed.
  EXPECT_EQ(ranCount, 2);
  EXPECT_EQ(target->FindComponent("A"), nullptr);
  EXPECT_EQ(app_->ScriptObjects()->Count(), 0);
}

TEST_F(ScriptTest, ModalFormsAreShownAndAModelessOneEndsTheRun) {
  // The forms differ in the Tag line alone, and that value makes F2 appear without waiting for an
  // answer. F1 is shown modally, and F3 comes after the point where the run stops.
  auto script = Parse("!F1:TForm\n!F2:TForm\nTag = -999\n!F3:TForm");
  script->Execute(nullptr, nullptr);
  // F1 was shown modally (answered by the hook), F2 shown and the run ended.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TModalKind::Form);
  // The forms are owned by the application object, as no owner was passed.
  auto* f2 = static_cast<TForm*>(app_->FindComponent("F2"));
  ASSERT_NE(f2, nullptr);
  EXPECT_TRUE(f2->Visible());
  // The run ended: nothing was freed, and F3 was not shown.
  EXPECT_EQ(app_->ScriptObjects()->Count(), 3);
  // Destroying a registered component also takes it off the list, which drops from 3 to 2;
  // otherwise a dangling pointer would remain there.
  delete app_->FindComponent("F3");
  EXPECT_EQ(app_->ScriptObjects()->Count(), 2);
}

TEST_F(ScriptTest, AnMDIChildEndsTheRunAndStays) {
  auto script = Parse("!F1:TForm\nFormStyle = fsMDIChild");
  TForm* kept = nullptr;
  try {
    // The style is set while the properties are read, so a platform that refuses it may throw
    // here, and the test is then skipped instead of failing.
    script->Execute(nullptr, nullptr);
    kept = static_cast<TForm*>(app_->FindComponent("F1"));
  } catch (const Exception& e) {
    // Without an MDI main form the platform may refuse the style.
    GTEST_SKIP() << e.Message();
  }
  ASSERT_NE(kept, nullptr);
  // The form stays registered because ending the run this way frees nothing. No box was recorded
  // either, so it was not shown modally.
  EXPECT_TRUE(app_->IsScriptObject(kept));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ScriptTest, AClientFormEndsTheRunAndStays) {
  static int ranCount;
  ranCount = 0;
  ScriptStepRunner = [](TObject*) {
    ++ranCount;
    return true;
  };
  auto* target = Create<TScriptProbe>(app_);
  auto script = Parse("!A:TClientProbe\n!B:TScriptProbe");
  script->Execute(nullptr, target);
  // A is stepped first, and its interface then ends the run before B gets a turn. Neither is
  // freed, so both can still be found and the list keeps its 2 entries.
  EXPECT_EQ(ranCount, 1);
  EXPECT_NE(target->FindComponent("A"), nullptr);
  EXPECT_NE(target->FindComponent("B"), nullptr);
  EXPECT_EQ(app_->ScriptObjects()->Count(), 2);
}

// ---- Component data kept in a blob -----------------------------------------------------------

TEST_F(ScriptTest, ABlobHoldsOneRawDescriptionReadAsItIs) {
  // Created without an owner, so the test deletes it itself at the end.
  auto* data = Create<TMemDataSet>(nullptr);
  data->FieldDefs()->Add("DATA", ftBlob);
  data->Open();
  data->Append();
  // Stored in the binary form that form streams use. The OnClick line names a handler that the
  // test does not define, and reading it must still show no box.
  data->FieldByName("DATA")->SetAsString(
      ObjectTextToBinary("object P: TScriptProbe\n  Width = 12\n  OnClick = Clicked\nend"));
  data->Post();
  auto* target = Create<TScriptProbe>(app_);
  std::unique_ptr<TQELCustomScript> script(
      Create<TQELCustomScript>(app_, data->FieldByName("DATA")));
  ASSERT_EQ(script->DescCount(), 1);
  // The data is kept as binary on the item, so it goes to the reader without passing through the
  // line format.
  EXPECT_NE(script->Descs(0)->Item(0)->Binary(), nullptr);
  script->Execute(target, nullptr);
  EXPECT_EQ(target->Width, 12);
  EXPECT_TRUE(boxes_.empty());

  // Form text in a blob is converted; garbage is a read error.
  data->Edit();
  data->FieldByName("DATA")->SetAsString("object P: TScriptProbe\n  Width = 13\nend");
  data->Post();
  // Each change of the field is followed by a new script built from it, so every Execute below
  // works on the data just posted.
  script.reset(Create<TQELCustomScript>(app_, data->FieldByName("DATA")));
  script->Execute(target, nullptr);
  EXPECT_EQ(target->Width, 13);
  data->Edit();
  // The length is given because the bytes contain a zero: 2 leading bytes, 7 letters, the zero and
  // the x make 11. Without it the string would end before the zero.
  data->FieldByName("DATA")->SetAsString(std::string("\x01\xffgarbage\0x", 11));
  data->Post();
  script.reset(Create<TQELCustomScript>(app_, data->FieldByName("DATA")));
  script->Execute(target, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Ошибка чтения: ", 0), 0u) << boxes_[0].text;
  delete data;
}

// ---- Bad input --------------------------------------------------------------------------------

TEST_F(ScriptTest, MalformedScriptsLoadWhatTheyCanAndNeverCrash) {
  struct BadCase {
    const char* title;
    // A std::string and not a char pointer, since one case contains a zero byte and others are
    // built at run time.
    std::string text;
  };
  std::string manyHeaders;
  // Each pass adds a header and one property line, so the script has 20,000 lines and 10,000
  // descriptions.
  for (int i = 0; i < 10000; ++i) manyHeaders += ".H" + std::to_string(i) + "\nWidth = 1\n";
  std::string big(5 * 1024 * 1024, 'x');
  const BadCase cases[] = {
      {"unterminated comment", ".P\n{ open"},
      {"unterminated code block", ".P\n:\nbegin"},
      {"empty header parts", ".\n!\n.:\n!::\n.!.!"},
      {"unknown class", ".P:TNoSuchClass\nWidth = 1"},
      {"broken property lines", ".P\n= 5\nWidth ==\nCaption = 'x\nobject\nend\nend"},
      {"garbage bytes", std::string("\x01\x02\xff{\x00}\x7f:", 9)},
      {"10,000 headers", manyHeaders},
      {"a 5 MB line", ".P\nCaption = '" + big + "'"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case gets a fresh target, because a run may free the one it was given; it is not
    // touched again after Execute.
    auto* target = Create<TScriptProbe>(app_);
    ScriptLoadFailed = false;
    auto script = Parse(c.text);
    // A bare "!" registers the owner itself, which the run then frees;
    // whatever is left belongs to the application object.
    EXPECT_NO_THROW(script->Execute(nullptr, target));
  }
}

}  // namespace
}  // namespace test
}  // namespace qel
