// The application object: opening roots from script and list chains, root
// names, the global name resolver, root lifetime with its client forms,
// running stored scripts and script files, and compiling program scripts.
#include "application/qellib99.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/qellib.h"
#include "data/qelappserverintf.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "tests/application/app_fixture.h"

namespace qel {

// The class name the application object counts to free a root with its
// last client form (the forms layer's window of an object).
class TClientForm : public TForm {
  QEL_CLASS(TClientForm, TForm)

public:
  explicit TClientForm(TComponent* owner) : TForm(owner, 0) {}
};

// A data module a root's scripts find by its class ("T" + name).
class TProbeDM : public TComponent {
  QEL_CLASS(TProbeDM, TComponent)

public:
  explicit TProbeDM(TComponent* owner) : TComponent(owner) {}
};

// Script texts that fail to load: opening raises.
class TFailingScriptData : public TMemDataSet {
  QEL_CLASS(TFailingScriptData, TMemDataSet)

public:
  explicit TFailingScriptData(TComponent* owner) : TMemDataSet(owner) {}

protected:
  void InternalOpen() override { throw Exception("нет связи с сервером"); }
};

// A list registry that is a component, as the data layer's is.
class TRegistryStandIn : public TComponent, public IrLists {
  QEL_CLASS(TRegistryStandIn, TComponent)
  QEL_INTERFACES

public:
  explicit TRegistryStandIn(TComponent* owner) : TComponent(owner) {}
  // No list is ever described here; the registry serves only to show who owns it.
  IrListDesc* GetListDesc(const std::string&) override { return nullptr; }
  void Reserved() override {}
};

QEL_RTTI(TRegistryStandIn) { c.Implements<IrLists>(); }
QEL_RTTI(TClientForm) {}
QEL_RTTI(TProbeDM) {}
QEL_RTTI(TFailingScriptData) {}

namespace test {
namespace {

// "MasterListActive = False" read into the root: the GOODS script.
const char* const GoodsScript = ".\nMasterListActive = False\n";
// The parenthesis left open before "end" keeps this script from compiling, which the tests of
// failed runs rely on.
const char* const BrokenScript = ".\n:\nprocedure P; begin ( end;\n:\n";

TEST_F(AppTest, TheApplicationObjectIsMadeOnceAndFillsTheEnvironment) {
  EXPECT_EQ(GetQELApp(), app_);
  EXPECT_EQ(app_->Name(), "QELApp");
  // The casts pick the interface part of the object, since a pointer to it may differ from the
  // pointer to the object itself.
  EXPECT_EQ(Env()->App.Get(), static_cast<IrApp*>(app_));
  EXPECT_EQ(RootApp.Get(), static_cast<IRootApp*>(app_));
  EXPECT_EQ(RootApp->GetAccessObjects(), static_cast<IAccessObjects*>(app_->AccessObjects()));
  EXPECT_EQ(app_->RootCount(), 0);
  EXPECT_EQ(app_->LastRoot(), nullptr);
}

TEST_F(AppTest, TheListRegistryIsAdoptedWhicheverCameFirst) {
  auto* registry = Create<TRegistryStandIn>(nullptr);
  registry->SetName("Lists");
  Env()->Lists = registry;
  // The registry came after the application object, so it is this further call of GetQELApp that
  // adopts it; the object returned is still the same one.
  EXPECT_EQ(GetQELApp(), app_);
  EXPECT_EQ(registry->Owner(), app_);
  // The environment lets go of the registry before its owner frees it, so no reference to a freed
  // object remains.
  Env()->Lists = nullptr;
  FreeQELApp();  // frees the registry with it
  auto* later = Create<TRegistryStandIn>(nullptr);
  Env()->Lists = later;
  // The fixture's pointer must follow, since FreeQELApp has freed the object it held.
  app_ = GetQELApp();  // made after the registry
  EXPECT_EQ(later->Owner(), app_);
  // The new object starts without the old registry, and adopting the later one does not give it a
  // name.
  EXPECT_EQ(app_->FindComponent("Lists"), nullptr);
  Env()->Lists = nullptr;
}

// ---- Opening roots ---------------------------------------------------------------------------

TEST_F(AppTest, OpenRootTakesTheScriptAndListChains) {
  app_->AddScriptDataSet(ScriptData({{"GOODS", GoodsScript}}));
  // A given script chain supplies the script: its first item is the script's name. With none, the
  // second list does, so "GOODS;GROUPS" gives GROUPS. GOODS alone is doubled to "GOODS;GOODS" and
  // becomes its own script, while GROUPS alone opens with no script. An unknown first list opens
  // nothing, even with a script named.
  struct {
    const char* scripts;
    const char* lists;
    bool opens;
    const char* scriptId;
    const char* listChain;
    const char* scriptChain;
  } cases[] = {
      {"DOCS", "GOODS;GROUPS", true, "DOCS", "GOODS;GROUPS", "DOCS"},
      {"", "GOODS;GROUPS", true, "GROUPS", "GOODS;GROUPS", ""},
      {"", "GOODS", true, "GOODS", "GOODS;GOODS", "GOODS"},
      {"", "GROUPS", true, "", "GROUPS", ""},
      {"DOCS", "NOPE", false, "", "", ""},
      {"", "NOPE", false, "", "", ""},
      {"", "", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scripts) + " / " + c.lists);
    TQELRoot* root = Open(c.scripts, c.lists);
    ASSERT_EQ(root != nullptr, c.opens);
    // Rows that open nothing have no root to ask, so their empty strings are not compared.
    if (!root) continue;
    EXPECT_EQ(root->MasterScriptID(), c.scriptId);
    EXPECT_EQ(root->MasterListChain(), c.listChain);
    EXPECT_EQ(root->MasterScriptChain(), c.scriptChain);
    EXPECT_EQ(root->MasterListID(), GetListItem(c.lists, 0));
    EXPECT_EQ(root->MasterListName(), "ObjTable");
    EXPECT_EQ(root->Owner(), app_);
  }
}

TEST_F(AppTest, AListWithAScriptKeyRunsItsScript) {
  app_->AddScriptDataSet(ScriptData({{"GOODS", GoodsScript}}));
  TQELRoot* root = Open("", "GOODS");
  ASSERT_NE(root, nullptr);
  // The root's flag was turned off by the stored script, which proves that opening the root ran
  // it.
  EXPECT_FALSE(root->MasterListActive());
  // Two lists, because the single GOODS was doubled on opening.
  EXPECT_EQ(root->MasterLists()->Count(), 2);
  EXPECT_EQ(root->MasterScripts()->Text(), "GOODS" + std::string(LineEnding));
  // The name of a script that ran to its end is not left among the calls; only failures stay
  // there.
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(boxes_.empty());
  // Opened for another script, the same list stays active.
  TQELRoot* other = Open("DOCS", "GOODS");
  ASSERT_NE(other, nullptr);
  // Here the script is DOCS, for which nothing is stored, so the flag keeps its default.
  EXPECT_TRUE(other->MasterListActive());
}

TEST_F(AppTest, LongChainsOpenAsShortOnes) {
  std::string lists = "GOODS";
  std::string scripts = "DOCS";
  for (int i = 0; i < 10000; ++i) {
    lists += ";L" + std::to_string(i);
    scripts += ";S" + std::to_string(i);
  }
  TQELRoot* root = Open(scripts, lists);
  ASSERT_NE(root, nullptr);
  // 10001 is the first item and the 10000 the loop appends.
  EXPECT_EQ(root->MasterLists()->Count(), 10001);
  EXPECT_EQ(root->MasterScripts()->Count(), 10001);
  EXPECT_EQ(root->MasterScriptID(), "DOCS");
  root = Open("", lists);
  ASSERT_NE(root, nullptr);
  // The second item of the list chain is taken as the script again, however long the chain is.
  EXPECT_EQ(root->MasterScriptID(), "L0");
}

TEST_F(AppTest, RootNamesNeverClash) {
  TQELRoot* first = Open("DOCS", "DOCS");
  TQELRoot* second = Open("DOCS", "DOCS");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Name(), "QELRoot_1");
  EXPECT_EQ(second->Name(), "QELRoot_2");
  delete first;
  EXPECT_EQ(app_->RootCount(), 1);
  TQELRoot* third = Open("DOCS", "DOCS");  // RootCount is 2 again, and taken
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Name(), "QELRoot_3");
  // The count would now give 3, which is taken, so the name moves on to 4. QELRoot_1, free since
  // the deletion, is not used again.
  TQELRoot* fourth = Open("DOCS", "DOCS");
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->Name(), "QELRoot_4");
  EXPECT_EQ(app_->RootCount(), 3);
}

TEST_F(AppTest, TheLastRootUsedIsTheCurrentOne) {
  TQELRoot* first = Open("DOCS", "DOCS");
  TQELRoot* second = Open("DOCS", "DOCS");
  EXPECT_EQ(app_->LastRoot(), second);
  auto* module = Create<TProbeDM>(first);
  // The root is found through the module's owner, and asking for it also makes it the current one.
  EXPECT_EQ(app_->SelectRoot(module), first);
  EXPECT_EQ(app_->LastRoot(), first);
  // With null, or with a component that no root owns, the current root is returned and stays as it
  // was.
  EXPECT_EQ(app_->SelectRoot(nullptr), first);
  std::unique_ptr<TProbeDM> loose(Create<TProbeDM>(nullptr));
  EXPECT_EQ(app_->SelectRoot(loose.get()), first);
  app_->SetLastRoot(second);
  EXPECT_EQ(app_->LastRoot(), second);
  IrAppRoot* current = nullptr;
  EXPECT_TRUE(app_->GetAppRoot(current));
  EXPECT_EQ(current, static_cast<IrAppRoot*>(second));
  // The module's own root is answered here, although the second root was made the current one just
  // before.
  EXPECT_TRUE(app_->GetAppRootOf(current, module));
  EXPECT_EQ(current, static_cast<IrAppRoot*>(first));
}

// ---- The global name resolver --------------------------------------------------------------

TEST_F(AppTest, TheResolverAnswersTheGlobalNamesAndTheCurrentRootsObjects) {
  RegisterScriptClass(TProbeDM::StaticClass());
  // Even the fixed names have no answer before a root is open.
  EXPECT_EQ(FindGlobalQELComponent("APPLICATION"), nullptr);  // no current root yet
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  // Nobody owns this object and its name differs from the one looked up: "ProbeDM" finds it by its
  // class TProbeDM among the root's objects. The test must free it itself.
  auto* registered = Create<TProbeDM>(nullptr);
  registered->SetName("Registered");
  root->AddObject(registered);
  auto* named = Create<TClientForm>(root);
  named->SetName("Grid1");
  root->AddObject(named);
  // This one is owned by the root but never passed to AddObject; its name alone is enough to find
  // it.
  auto* module = Create<TComponent>(root);
  module->SetName("ObjDM");
  std::unique_ptr<TComponent> styles(Create<TComponent>(nullptr));
  GlobalTextStyles = styles.get();
  struct {
    const char* name;
    TComponent* expected;
  } cases[] = {
      {"APPLICATION", Application}, {"Application", Application}, {"qelapp", app_},
      {"TextStyles", styles.get()}, {"MASTER", root->Master()},   {"ProbeDM", registered},
      {"grid1", named},             {"ObjDM", module},             {"Nothing", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindGlobalQELComponent(c.name), c.expected);
  }
  // Installed for form text once the first root came.
  EXPECT_EQ(FindGlobalComponent("QELApp"), app_);
  // Cleared while the styles still exist, because the global pointer would outlive them.
  GlobalTextStyles = nullptr;
  delete registered;
  // Deleting an object takes it off the root's list, so the resolver does not return a pointer to
  // freed memory.
  EXPECT_EQ(FindGlobalQELComponent("ProbeDM"), nullptr);
}

TEST_F(AppTest, TheMasterIsTheOwnerOfTheMasterFieldsDataSet) {
  std::unique_ptr<TComponent> module(Create<TComponent>(nullptr));
  auto* data = Create<TMemDataSet>(module.get());
  data->FieldDefs()->Add("ID", ftInteger);
  data->CreateDataSet();
  // The last argument is a field; from it the root reaches the data set, and from there the data
  // set's owner, which becomes the master.
  TQELRoot* root = Open("DOCS", "DOCS", nullptr, data->FieldByName("ID"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MasterField(), data->FieldByName("ID"));
  EXPECT_EQ(root->Master(), module.get());
  // A module in place of the field gives no data set to start from, so the master falls back to
  // the main form.
  TQELRoot* plain = Open("DOCS", "DOCS", module.get(), module.get());
  EXPECT_EQ(plain->MasterSender(), module.get());
  EXPECT_EQ(plain->Master(), Application->MainForm());
}

// ---- Roots live with their client forms ----------------------------------------------------

TEST_F(AppTest, ARootGoesWithItsLastClientForm) {
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  auto* first = Create<TClientForm>(root);
  auto* second = Create<TClientForm>(root);
  // The end of this form is reported twice, as an owned component and as a registered object, and
  // must still free the root only once.
  root->AddObject(second);  // registered too: the root is told as well
  auto* module = Create<TProbeDM>(root);
  delete module;  // not a client form: the root stays
  EXPECT_EQ(app_->RootCount(), 1);
  delete first;
  EXPECT_EQ(app_->RootCount(), 1);
  // From here on the root pointer is dead, which is why only the application object is asked.
  delete second;
  EXPECT_EQ(app_->RootCount(), 0);
  // Freeing the root itself frees its forms without coming back here.
  TQELRoot* other = Open("DOCS", "DOCS");
  Create<TClientForm>(other);
  Create<TClientForm>(other);
  // Each form that goes reports its end while the root is already being destroyed; the last of
  // them must not free the root a second time.
  delete other;
  EXPECT_EQ(app_->RootCount(), 0);
}

// ---- Running scripts -----------------------------------------------------------------------

TEST_F(AppTest, WithoutScriptDataSetsNothingRuns) {
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  // RunScript hands back the root it was given even when there was nothing to run.
  EXPECT_EQ(app_->RunScript(root, "GOODS"), root);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(app_->GetScriptText("GOODS"), "");
  // With no data sets a request for a text is not noted either, unlike under an application
  // server.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(AppTest, ScriptsRunFromTheLastDataSetThatHasThem) {
  // X is in both sets, ONLY in the first, and "." in both with different properties, so each run
  // shows which set was used.
  app_->AddScriptDataSet(ScriptData({{"X", ".\nMasterListName = 'first'\n"},
                                     {".", ".\nMasterListName = 'one'\n"},
                                     {"ONLY", ".\nMasterListName = 'only'\n"}}));
  app_->AddScriptDataSet(ScriptData({{"X", ".\nMasterListName = 'second'\n"},
                                     {".", ".\nMasterListID = 'two'\n"}}));
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  // Blanks around the name are cut off, and the set added last wins: "second".
  app_->RunScript(root, " X ");
  EXPECT_EQ(root->MasterListName(), "second");
  app_->RunScript(root, "ONLY");
  EXPECT_EQ(root->MasterListName(), "only");
  // The name "." is special: it runs in every set that has it, so the first set gives the name
  // 'one' and the second the number 'two'.
  app_->RunScript(root, ".");
  EXPECT_EQ(root->MasterListName(), "one");
  EXPECT_EQ(root->MasterListID(), "two");
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AppTest, AFailedScriptStaysInTheCalls) {
  app_->AddScriptDataSet(ScriptData({{"BROKEN", BrokenScript}, {"GOOD", GoodsScript}}));
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  app_->RunScript(root, "BROKEN");
  EXPECT_EQ(Calls(), std::vector<std::string>{"BROKEN"});
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with position 0 tests whether the text starts with this prefix; what follows it is left
  // open.
  EXPECT_EQ(boxes_[0].text.rfind("Компиляция: ", 0), 0u) << boxes_[0].text;
  EXPECT_EQ(app_->GetScriptErrorLine(), ScriptErrorLine);
  app_->RunScript(root, "GOOD");
  // A run that succeeds takes away only its own name, so the earlier failure stays on record.
  EXPECT_EQ(Calls(), std::vector<std::string>{"BROKEN"});
  // The text of a script: asked for, the name is kept for the error report.
  EXPECT_EQ(app_->GetScriptText("GOOD"), GoodsScript);
  EXPECT_EQ(app_->GetScriptText("NONE"), "");
  // Names are noted in the order asked for, whether or not a text was found.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"BROKEN", "GOOD", "NONE"}));
}

// Served by an application server the program keeps no scripts of its own:
// a script asked for is only noted, and a run falls back to the files.
TEST_F(AppTest, UnderAnApplicationServerScriptsAreNotedButNotRead) {
  // The connection type is shared by the whole program, so it is put back before the test ends.
  const TConnType saved = ConnType();
  SetConnType(ctSocket);
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(app_->GetScriptText(" NONE "), "");
  EXPECT_EQ(Calls(), std::vector<std::string>{"NONE"});
  app_->AddScriptDataSet(ScriptData({{"GOOD", GoodsScript}}));
  // The text is now stored, yet it is not read while the type is ctSocket. After the old type is
  // back, the same call returns it.
  EXPECT_EQ(app_->GetScriptText("GOOD"), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"NONE", "GOOD"}));
  SetConnType(saved);
  EXPECT_EQ(app_->GetScriptText("GOOD"), GoodsScript);
}

TEST_F(AppTest, ErrorsOfARunPassAfterTheBookkeeping) {
  TQELRoot* root = Open("", "GROUPS");
  ASSERT_NE(root, nullptr);
  auto* failing = Create<TFailingScriptData>(nullptr);
  failing->FieldDefs()->Add("ROOTID", ftString, 60);
  // Added only after the root is open, so that RunScript is the first to meet the failing data
  // set.
  app_->AddScriptDataSet(failing);
  ScriptErrorLine = 5;
  EXPECT_THROW(app_->RunScript(root, "X"), Exception);
  EXPECT_EQ(app_->GetScriptErrorLine(), 5);
  // Unlike a script that does not compile, a run ended by an exception leaves no name in the
  // calls.
  EXPECT_TRUE(Calls().empty());
  delete failing;
}

// ---- Script files ----------------------------------------------------------------------------

class ScriptFilesTest : public AppTest {
protected:
  void WriteForm(const std::string& path, const std::string& formText) {
    // Converted before anything is written, because the header in front of the data holds its
    // size.
    const std::string binary = ObjectTextToBinary(formText);
    TFileStream file(path, fmCreate);
    WriteResourceHeader(file, "FORM", static_cast<std::int32_t>(binary.size()));
    file.WriteString(binary);
  }
  static void WriteText(const std::string& path, const std::string& text) {
    TFileStream file(path, fmCreate);
    file.WriteString(text);
  }
  static std::string Lines(const TStringList* lines) {
    std::string text;
    // A null list gives an empty text, so the tests can compare "nothing loaded" like any other
    // result.
    for (int i = 0; lines && i < lines->Count(); ++i) text += lines->Strings(i) + "|";
    return text;
  }
};

TEST_F(ScriptFilesTest, AFormAndAUnitBecomeAStoredScript) {
  // The name is passed without an extension; the loader adds .DFM and .PAS itself.
  const std::string base = dir_ + "/Card";
  WriteForm(base + ".DFM", "object Card: TForm\n  Tag = 3\nend");
  WriteText(base + ".PAS",
            "unit Card;\ninterface\nIMPLEMENTATION\nprocedure A;\nbegin\nend;\n\nInitialization\n"
            "x := 1;\nend.\n");
  std::unique_ptr<TStringList> lines = LoadScriptFiles(base);
  ASSERT_NE(lines, nullptr);
  // The form gives its property lines without the object and end lines. The unit gives only what
  // stands between implementation and initialization, so "x := 1;" is gone, as is the blank line
  // before the closing word.
  EXPECT_EQ(Lines(lines.get()), ".:|  Tag = 3|::::|procedure A;|begin|end;|::::|");
  EXPECT_EQ(Lines(LoadScriptFiles(dir_ + "/None").get()), "");
}

TEST_F(ScriptFilesTest, TheCodeEndsAtTheFirstClosingLineInAnyCase) {
  const std::string base = dir_ + "/Unit1";
  // Initialization, finalization and "end." close the code, whichever comes first, and blank lines
  // at its end are dropped. " end." with a blank in front is not a closing line, so B; after it is
  // kept. Without an implementation line there is no script at all.
  struct {
    const char* text;
    const char* lines;
  } cases[] = {
      {"implementation\nA;\nB;\nfinalization\nC;\n", ".:|::::|A;|B;|::::|"},
      {"x\nImplementation\nA;\n\nEND.\n", ".:|::::|A;|::::|"},
      {"implementation\nA;\n end.\nB;\n\n", ".:|::::|A;| end.|B;|::::|"},
      {"implementation\nend.\n", ".:|::::|::::|"},
      {"implementation\n\nINITIALIZATION\n", ".:|::::|::::|"},
      {"interface only\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(base + ".PAS", c.text);
    EXPECT_EQ(Lines(LoadScriptFiles(base).get()), c.lines);
  }
}

TEST_F(ScriptFilesTest, BrokenFilesRaiseAndLeaveNothingBehind) {
  const std::string base = dir_ + "/Bad";
  WriteText(base + ".DFM", "garbage that is no form");
  EXPECT_THROW(LoadScriptFiles(base), Exception);
  // An empty form file is an error too, whereas a missing one is simply left out.
  WriteText(base + ".DFM", "");
  EXPECT_THROW(LoadScriptFiles(base), Exception);
}

TEST_F(ScriptFilesTest, AFileBesideTheProgramIsFound) {
  // The process number keeps test runs side by side from using the same file in the program's
  // directory.
  const std::string name = "QelAppTest" + std::to_string(getpid());
  WriteText(ProgramDir() + name + ".PAS", "implementation\nA;\nend.\n");
  std::unique_ptr<TStringList> lines = LoadScriptFiles(name);
  // The lines are already in memory, so the file can go before they are compared.
  DeleteFile(ProgramDir() + name + ".PAS");
  EXPECT_EQ(Lines(lines.get()), ".:|::::|A;|::::|");
}

TEST_F(ScriptFilesTest, ScriptsMissingFromTheDataSetsRunFromFiles) {
  app_->AddScriptDataSet(ScriptData({{".", ".\nMasterListID = 'stored'\n"}}));
  WriteForm(dir_ + "/Root.DFM", "object Root: TForm\n  MasterListName = 'from file'\nend");
  TQELRoot* root = Open("DOCS", "DOCS");
  ASSERT_NE(root, nullptr);
  // No data set has a script of this name, so it is taken as a file name and the form's property
  // is read into the root.
  app_->RunScript(root, dir_ + "/Root");
  EXPECT_EQ(root->MasterListName(), "from file");
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_TRUE(Calls().empty());
  // "." runs every stored "." script and then the files ".DFM" and ".PAS".
  root->SetMasterListID("x");
  app_->RunScript(root, ".");
  // The number was set to "x" just before, so "stored" can only come from this run. The missing
  // ".DFM" and ".PAS" files do no harm.
  EXPECT_EQ(root->MasterListID(), "stored");
}

// ---- Program-level scripts ---------------------------------------------------------------

TEST_F(AppTest, ProgramScriptsCompileAsOneProgram) {
  app_->CompileScripts();  // no data sets: nothing
  EXPECT_TRUE(boxes_.empty());
  // Only names that begin with a colon belong to the program. GOODS holds text that could not
  // compile, and no message about it appears.
  app_->AddScriptDataSet(ScriptData(
      {{":GLOBAL", "function Twice(X: Integer): Integer;\nbegin\n  Result := 2 * X;\nend;\n"},
       {"GOODS", "this is no code ("}}));
  app_->CompileScripts();
  // The text after << is evaluated only when the check fails, that is, when there is a first box
  // to read.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_FALSE(app_->Compiling());
  app_->AddScriptDataSet(ScriptData({{":BAD", "function ( ;\n"}}));
  app_->CompileScripts();
  // The good script is compiled again together with the bad one, and the failure is reported in a
  // single box.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Компиляция: ", 0), 0u) << boxes_[0].text;
  EXPECT_TRUE(ScriptLoadFailed);
  // The mark for a compilation in progress is taken back after a failure as well.
  EXPECT_FALSE(app_->Compiling());
}

}  // namespace
}  // namespace test
}  // namespace qel
