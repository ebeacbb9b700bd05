// Roots and packs: master values, shared stored values, registered objects,
// the forms a pack keeps, the runner protocol and "RunObjScript"; and the
// line processor of stored scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelsys.h"
#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "tests/application/app_fixture.h"

namespace qel {

// A registered object that runs script calls of its root: it answers the
// calls whose script ID it knows.
class TRunnerProbe : public TComponent, public IrRunner {
  // Ties the class to TComponent in the framework's own class system, which StaticClass() and the
  // lookups by class in the tests below rely on.
  QEL_CLASS(TRunnerProbe, TComponent)
  QEL_INTERFACES

public:
  explicit TRunnerProbe(TComponent* owner) : TComponent(owner) {}
  void RunObjScript(Variant& result, TObject*, const std::string& scriptId, const std::string&,
                    TObject*) override {
    // Counted before the script ID is looked at, so a runner that was asked and declined can be
    // told from one that was never asked.
    ++calls;
    // The answer is the probe's own component name, which shows the test who replied. For a script
    // ID that is not its own the result stays as it came in.
    if (scriptId == handles) result = Variant(Name());
  }
  // The one script ID this probe answers, compared exactly, with case and trailing blanks.
  std::string handles;
  int calls = 0;
};

// A bare form that can be created from an owner alone, as the constructor fills in TForm's second
// argument.
class TRootForm : public TForm {
  QEL_CLASS(TRootForm, TForm)

public:
  explicit TRootForm(TComponent* owner) : TForm(owner, 0) {}
};

QEL_RTTI(TRunnerProbe) { c.Implements<IrRunner>(); }
QEL_RTTI(TRootForm) {}

namespace test {
namespace {

TEST_F(AppTest, TheSevenMasterValuesAndTheirProperties) {
  std::unique_ptr<TComponent> sender(Create<TComponent>(nullptr));
  std::unique_ptr<TComponent> field(Create<TComponent>(nullptr));
  TQELRoot* root = Open("DOCS;MORE", "DOCS;GOODS", sender.get(), field.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MasterValues()->Count(), 7);
  EXPECT_EQ(root->MasterSender(), sender.get());
  EXPECT_EQ(root->MasterField(), field.get());
  // Seven values mean the indexes 0 to 6, so 7 and -1 lie just outside on either side and must
  // read as empty text. Indexes 2 and 4 hold a single ID where 5 and 6 hold the whole chains given
  // to Open.
  struct {
    int index;
    const char* text;
  } texts[] = {{2, "DOCS"}, {3, "ObjTable"}, {4, "DOCS"}, {5, "DOCS;GOODS"}, {6, "DOCS;MORE"},
               {7, ""}, {-1, ""}};
  for (const auto& t : texts) EXPECT_EQ(root->MasterItem(t.index), t.text) << t.index;
  EXPECT_EQ(GetStrProp(root, "MasterScriptChain"), "DOCS;MORE");
  root->SetMasterListID("OTHER");
  // Written through the published property and read back by index below: MasterListName and item 3
  // must be one and the same value.
  SetStrProp(root, "MasterListName", "Table2");
  EXPECT_EQ(root->MasterListID(), "OTHER");
  EXPECT_EQ(root->MasterItem(3), "Table2");
  EXPECT_EQ(root->MasterScripts()->Count(), 2);
  EXPECT_TRUE(root->MasterListActive());
  // A freed master object reads as nil.
  sender.reset();
  EXPECT_EQ(root->MasterSender(), nullptr);
  EXPECT_EQ(GetRootMasterField(root), field.get());
  EXPECT_EQ(GetRootMasterListID(root), "OTHER");
  // The master field here is a plain TComponent, so asking for it as a TField gives null although
  // GetRootMasterField still returns it.
  EXPECT_EQ(GetRootMasterTField(root), nullptr);
}

TEST_F(AppTest, ARootOpenedFromAnotherSharesItsStoredValues) {
  TQELRoot* first = Open("DOCS", "DOCS");
  auto* values = Create<TMemDataSet>(nullptr);
  first->SetValuesDataSet(values);
  // This form is the link between the two roots: the first one owns it and the second is opened
  // with it as sender.
  auto* form = Create<TRootForm>(first);
  TQELRoot* second = Open("DOCS", "DOCS", form);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ValuesDataSet(), values);
  IrAppRoot* current = nullptr;
  ASSERT_TRUE(app_->GetAppRoot(current));
  EXPECT_EQ(current->ValuesDataSet(), values);
  // The data set has no owner, so the test frees it. Both roots must then drop their pointers to
  // it, not only the one it was set on.
  delete values;
  EXPECT_EQ(first->ValuesDataSet(), nullptr);
  EXPECT_EQ(second->ValuesDataSet(), nullptr);
  // Opened from nothing of a root: no values.
  EXPECT_EQ(Open("DOCS", "DOCS", app_)->ValuesDataSet(), nullptr);
}

TEST_F(AppTest, RegisteredObjectsAreFoundByClassAndName) {
  TQELRoot* root = Open("DOCS", "DOCS");
  // The two probes' names differ only in case, so a lookup that ignores case matches both and
  // shows by its answer which end of the list it starts from.
  auto* a = Create<TRunnerProbe>(nullptr);
  a->SetName("Pack");
  auto* b = Create<TRunnerProbe>(nullptr);
  b->SetName("pack");
  auto* owned = Create<TComponent>(root);
  owned->SetName("Owned");
  AddToQELRoot(owned);  // through its owner: this root
  root->AddObject(a);
  root->AddObject(b);
  root->AddObject(nullptr);
  // Four additions leave three objects, because adding null is ignored.
  EXPECT_EQ(root->Objects().size(), 3u);
  // With two probes registered the later one wins, here and in FindObjectByName, while FindPack
  // returns the earlier one.
  EXPECT_EQ(root->FindObjectOfClass(TRunnerProbe::StaticClass()), b);
  EXPECT_EQ(root->FindObjectOfClass(nullptr), nullptr);
  EXPECT_EQ(root->FindObjectByName("PACK"), b);
  EXPECT_EQ(root->FindPack("PACK"), a);
  // No form is registered, so the name decides. In the next check a probe is registered, and the
  // class then wins over the name "Owned".
  EXPECT_EQ(root->FindObject("Owned", TForm::StaticClass()), owned);
  EXPECT_EQ(root->FindObject("Owned", TRunnerProbe::StaticClass()), b);
  EXPECT_EQ(FindOwnerObject(owned, "Owned", nullptr), owned);
  EXPECT_EQ(FindOwnerObjectOfClass(owned, TQELRoot::StaticClass()), root);
  EXPECT_EQ(FindRootObject(root, "Owned"), owned);
  delete b;
  // Deleting b took it off the root's list, so the same lookup now reaches a.
  EXPECT_EQ(root->FindObjectByName("pack"), a);
  // The probe has no owner that leads to a root, yet the call must find the root it was added to.
  RemoveFromQELRoot(a);
  EXPECT_EQ(root->FindPack("Pack"), nullptr);
  delete a;
}

TEST_F(AppTest, GetQELRootRaisesWithoutARoot) {
  std::unique_ptr<TComponent> loose(Create<TComponent>(nullptr));
  // The checks without a root have to come before Open, since afterwards even an unowned component
  // resolves to the current root.
  EXPECT_EQ(FindQELRoot(loose.get()), nullptr);
  try {
    GetQELRoot(loose.get());
    FAIL() << "no error";
  } catch (const TQELError& e) {
    EXPECT_NE(e.Message().find("GetQELRoot = nil"), std::string::npos) << e.Message();
  }
  // The helpers that read master values raise in the same way when there is no root to read from,
  // instead of returning null.
  EXPECT_THROW(GetRootMasterSender(nullptr), TQELError);
  TQELRoot* root = Open("DOCS", "DOCS");
  EXPECT_EQ(GetQELRoot(loose.get()), root);  // the current root
}

TEST_F(AppTest, APackKeepsItsFormsOrLetsTheNamedPackKeepThem) {
  TQELRoot* root = Open("DOCS", "DOCS");
  auto* first = Create<TRootForm>(root);
  auto* second = Create<TRootForm>(root);
  EXPECT_EQ(root->FormsOwner(), root);
  EXPECT_EQ(root->FormCount(), 2);
  EXPECT_EQ(root->FirstForm(), first);
  EXPECT_EQ(root->LastForm(), second);
  EXPECT_EQ(root->NextForm(first), second);
  EXPECT_EQ(root->PriorForm(first), nullptr);
  EXPECT_EQ(root->IndexOfForm(nullptr), -1);
  // A named pack registered with the root keeps the forms of its namesakes.
  auto* keeper = Create<TQELPack>(root);
  keeper->SetName("Wizard");
  root->AddObject(keeper);
  // Its name only begins like the registered pack's, and it is not registered itself, so it keeps
  // its own forms.
  auto* helper = Create<TQELPack>(root);
  helper->SetName("Wizard2");
  EXPECT_EQ(helper->FormsOwner(), helper);
  std::unique_ptr<TQELPack> namesake(Create<TQELPack>(nullptr));
  EXPECT_EQ(namesake->FormsOwner(), namesake.get());  // no name
  // The forms owner follows the name as it stands at the time of asking: the same pack answered
  // with itself one line earlier.
  namesake->SetName("Wizard");
  EXPECT_EQ(namesake->FormsOwner(), keeper);
  // Owned by the namesake but counted by the keeper, so owning a form and keeping it in the form
  // list are separate things.
  auto* page = Create<TRootForm>(namesake.get());
  EXPECT_EQ(keeper->FormCount(), 1);
  EXPECT_EQ(namesake->FormCount(), 0);
  // Deleting the form must take it off the list of the pack that keeps it, although another pack
  // owns it.
  delete page;
  EXPECT_EQ(keeper->FormCount(), 0);
  delete second;
  EXPECT_EQ(root->FormCount(), 1);
}

TEST_F(AppTest, RunnersAreAskedInOrderUntilOneAnswers) {
  TQELRoot* root = Open("DOCS", "DOCS");
  // Not a runner at all. It stands first in the list, so Run has to pass over it to reach the
  // probes.
  auto* plain = Create<TComponent>(root);
  auto* first = Create<TRunnerProbe>(root);
  first->SetName("First");
  first->handles = "A";
  auto* second = Create<TRunnerProbe>(root);
  second->SetName("Second");
  second->handles = "B";
  // The casts give the braced list a single element type; with mixed pointer types the loop would
  // not compile.
  for (TComponent* object : {plain, static_cast<TComponent*>(first), static_cast<TComponent*>(second)})
    root->AddObject(object);
  Variant result;
  root->Run(result, nullptr, "B", "L", nullptr);
  EXPECT_EQ(result.AsString(), "Second");
  root->Run(result, nullptr, "A", "L", nullptr);
  EXPECT_EQ(result.AsString(), "First");
  // "B" was declined by the first probe and reached the second, which makes one call. "A" was
  // answered by the first, so the second was not asked again.
  EXPECT_EQ(second->calls, 1);
  root->Run(result, nullptr, "C", "L", nullptr);
  // The variable still held "First" from the call before and neither probe touches it for "C", so
  // Run itself has to leave it empty.
  EXPECT_TRUE(result.IsEmpty());
}

TEST_F(AppTest, RunObjScriptOpensRestoresOrHandsOn) {
  Variant result;
  RunObjScript(result, nullptr, "DOCS", "", nullptr);  // no list chain: nothing
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(app_->RootCount(), 0);
  // "!" without an open root of that script opens one.
  RunObjScript(result, nullptr, "DOCS!", "DOCS", nullptr);
  ASSERT_EQ(app_->RootCount(), 1);
  TQELRoot* root = app_->LastRoot();
  // The "!" stays part of the stored ID, which is how a later call with "DOCS!" can recognise this
  // root.
  EXPECT_EQ(root->MasterScriptID(), "DOCS!");
  // With one: its first minimised form comes back maximised, nothing opens.
  auto* normal = Create<TRootForm>(root);
  auto* minimised = Create<TRootForm>(root);
  minimised->SetWindowState(wsMinimized);
  RunObjScript(result, nullptr, "DOCS!", "DOCS", nullptr);
  EXPECT_EQ(app_->RootCount(), 1);
  EXPECT_EQ(minimised->WindowState(), wsMaximized);
  EXPECT_EQ(normal->WindowState(), wsNormal);
  RunObjScript(result, nullptr, "DOCS!", "DOCS", nullptr);  // no minimised form: nothing
  EXPECT_EQ(app_->RootCount(), 1);
  // A trailing blank goes to the runners of the sender's root.
  auto* runner = Create<TRunnerProbe>(root);
  runner->SetName("Runner");
  // The blank belongs to the ID: the probe compares exactly, so this also checks that the ID
  // arrives untrimmed.
  runner->handles = "EDIT ";
  root->AddObject(runner);
  // The sender is a form owned by the root, and that is how the call finds the root whose runners
  // it asks.
  RunObjScript(result, normal, "EDIT ", "DOCS", nullptr);
  EXPECT_EQ(result.AsString(), "Runner");
  EXPECT_EQ(app_->RootCount(), 1);
}

TEST_F(AppTest, RunObjScriptIsAScriptFunction) {
  // In a script the result is the function's value, so the call has four arguments where the C++
  // routine takes five.
  Variant result = Formula("Result := RunObjScript(nil, 'DOCS', 'DOCS', nil);");
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(app_->RootCount(), 1);
}

// ---- The line processor -----------------------------------------------------------------------

class LineProcessorTest : public AppTest {
protected:
  // The code lines the host received for the first item of the text.
  std::string CodeOf(const std::string& text) {
    TStringList lines;
    lines.SetText(text);
    std::unique_ptr<TQELScript> script(Create<TQELScript>(app_, &lines));
    std::string code;
    for (int d = 0; d < script->DescCount(); ++d) {
      TQELScriptItem* item = script->Descs(d)->Item(0);
      // Descriptions whose first item has no code add nothing, so a text without code gives an
      // empty string.
      if (!item->HasCodeLines()) continue;
      // Each line is closed with a bar, the last one too, so an empty line would show up as two
      // bars in a row.
      for (int i = 0; i < item->CodeLines()->Count(); ++i) code += item->CodeLines()->Strings(i) + "|";
    }
    return code;
  }
};

TEST_F(LineProcessorTest, OldNamesAreReplacedAndNullableAttributesDropped) {
  // Names match whatever their case, indentation is dropped, and the Attributes line vanishes
  // without leaving an empty one. The closing ":" comes out as "END.".
  EXPECT_EQ(CodeOf(".\n:\n  x: TADOQuery;\n  q: tqeladosplist;\nif F.Value = NULL then\n"
                   "  Attributes = [paNullable]\n:\n"),
            "x: TZQuery;|q: TQELZeosSPList;|if F.//Value = null then|END.|");
}

TEST_F(LineProcessorTest, ConditionalBlocksFollowTheScriptClasses) {
  // Makes the class known to scripts, so that the condition naming its MasterListID member can
  // hold.
  RegisterScriptClass(TQELRoot::StaticClass());
  // The branch not taken is commented out rather than removed and the directives stay, so seven
  // lines in give seven lines out, with the closing ":" turned into "END.".
  struct {
    const char* condition;
    const char* code;
  } cases[] = {
      {"{$IFDEF Nope.Member}", "{$IFDEF Nope.Member}|// a;|{$ELSE}|b;|{$ENDIF}|c;|END.|"},
      {"{$IFDEF NoSuchRoutine}", "{$IFDEF NoSuchRoutine}|// a;|{$ELSE}|b;|{$ENDIF}|c;|END.|"},
      {"{$IFDEF RunFormula}", "{$IFDEF RunFormula}|a;|{$ELSE}|// b;|{$ENDIF}|c;|END.|"},
      {"{$IFDEF TQELRoot.MasterListID}",
       "{$IFDEF TQELRoot.MasterListID}|a;|{$ELSE}|// b;|{$ENDIF}|c;|END.|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(CodeOf(".\n:\n" + std::string(c.condition) + "\na;\n{$ELSE}\nb;\n{$ENDIF}\nc;\n:\n"), c.code);
  }
  // Unterminated, or an end without a start: the rest is commented out or kept.
  EXPECT_EQ(CodeOf(".\n:\n{$IFDEF Nope.X}\na;\nb;\n:\n"), "{$IFDEF Nope.X}|// a;|// b;|// :|");
  EXPECT_EQ(CodeOf(".\n:\na;\n{$ENDIF}\n:\n"), "a;|{$ENDIF}|END.|");
}

TEST_F(LineProcessorTest, IncludesInsertStoredScriptsOnceEach) {
  // INC reaches INC2 through a nested include, SELF includes itself in another case, and PING and
  // PONG include each other.
  app_->AddScriptDataSet(ScriptData({{"INC", "  y: TADOQuery;\n..INC2"},
                                     {"INC2", "z := 1;"},
                                     {"SELF", "a := 1;\n..self"},
                                     {"PING", "ping;\n..PONG"},
                                     {"PONG", "pong;\n..PING"}}));
  // An include is skipped only while the same script is still being inserted. PING gives "ping;"
  // and "pong;" and stops at the inner PING; the PONG after it starts afresh and gives "pong;" and
  // "ping;". INC named twice in a row is therefore inserted twice.
  struct {
    const char* text;
    const char* code;
  } cases[] = {
      {".\n:\n..INC\nb := 2;\n:\n", "y: TZQuery;|z := 1;|b := 2;|END.|"},
      {".\n:\n..SELF\n:\n", "a := 1;|END.|"},
      {".\n:\n..PING\n..PONG\n:\n", "ping;|pong;|pong;|ping;|END.|"},
      {".\n:\n..UNKNOWN\nb;\n:\n", "b;|END.|"},
      {".\n:\n..INC\n..INC\n:\n", "y: TZQuery;|z := 1;|y: TZQuery;|z := 1;|END.|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CodeOf(c.text), c.code);
  }
  // Inside a comment an include line is no include.
  EXPECT_EQ(CodeOf("{\n..INC\n}\n.\n:\nb;\n:\n"), "b;|END.|");
}

TEST_F(LineProcessorTest, LongAndBrokenTextsEnd) {
  // The block is never closed, so the processor has to comment out all 10000 lines and still come
  // to an end.
  std::string text = ".\n:\n{$IFDEF Nope.X}\n";
  for (int i = 0; i < 10000; ++i) text += "line" + std::to_string(i) + ";\n";
  const std::string code = CodeOf(text);
  // Thirty characters cover the directive with its bar (16), the first commented line with its bar
  // (10) and four of the next.
  EXPECT_EQ(code.substr(0, 30), "{$IFDEF Nope.X}|// line0;|// l");
  // Stray directives and an include without a name, with no code section begun, must yield no
  // code.
  EXPECT_EQ(CodeOf("{$ENDIF}\n{$ELSE}\n..\n"), "");
}

TEST_F(LineProcessorTest, TheResolverKnowsTheFrameworksNames) {
  TQELRoot* root = Open("DOCS", "DOCS");
  TStringList lines;
  std::unique_ptr<TQELScript> script(Create<TQELScript>(app_, &lines));
  auto* pack = Create<TQELPack>(nullptr);
  pack->SetName("Pack");
  root->AddObject(pack);
  auto* registered = Create<TComponent>(nullptr);
  registered->SetName("Reg");
  root->AddObject(registered);
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  auto* child = Create<TComponent>(owner.get());
  child->SetName("Child");
  // An empty name without a class means the owner itself, but with TComponent as class the same
  // owner is not returned. "Reg" is found through the root, although the owner passed in does not
  // own it.
  struct {
    const char* name;
    TClass cls;
    TComponent* owner;
    TComponent* expected;
  } cases[] = {
      {"application", nullptr, nullptr, Application},
      {"", TApplication::StaticClass(), nullptr, Application},
      {"QELApp", nullptr, nullptr, app_},
      {"x", TQELApp::StaticClass(), nullptr, app_},
      {"QELRoot", nullptr, nullptr, root},
      {"Child", nullptr, owner.get(), child},
      {"Reg", nullptr, owner.get(), registered},
      {"Pack", nullptr, nullptr, nullptr},
      {"", nullptr, owner.get(), owner.get()},
      {"", TComponent::StaticClass(), owner.get(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(script->FindGlobalComponent(c.name, c.cls, c.owner), c.expected);
  }
  // Neither object was given an owner, so the test frees them itself.
  delete pack;
  delete registered;
}

}  // namespace
}  // namespace test
}  // namespace qel
