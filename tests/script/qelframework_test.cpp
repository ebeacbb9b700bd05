// The framework's own bindings as scripts call them: data-set parameters,
// query parameters, the application object, stored values by the caller's
// root, list descriptors and the step that resolves their links.
#include "script/qelscriptlib.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qelvalues.h"
#include "data/qelzeos.h"
#include "platform/classes/stringlist.h"
#include "platform/db/memdataset.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "tests/pgconnect.h"
#include "tests/pgtest.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// A root whose stored values live in a data set of its own.
class TFakeRoot : public TComponent, public IrAppRoot {
  QEL_CLASS(TFakeRoot, TComponent)

public:
  explicit TFakeRoot(TComponent* owner) : TComponent(owner) {
    values_ = Create<TMemDataSet>(this);
    values_->FieldDefs()->Add("ROOTID", ftString, 40);
    values_->FieldDefs()->Add("VINTEGER", ftInteger);
    values_->Open();
  }
  void AddValue(const std::string& key, Integer value) {
    values_->Append();
    values_->FieldByName("ROOTID")->SetAsString(key);
    values_->FieldByName("VINTEGER")->SetAsInteger(value);
    values_->Post();
  }
  void Run(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  TObject* MasterField() override { return nullptr; }
  TObject* MasterSender() override { return nullptr; }
  TDataSet* ValuesDataSet() override { return values_; }
  std::string MasterItem(Integer) override { return {}; }
  TStrings* MasterLists() override { return nullptr; }
  bool MasterListActive() override { return false; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TMemDataSet* values_;
};

// An application object whose roots own components: asking for the root of
// a component makes it current, a component of no root leaves it.
class TFakeScriptApp : public TComponent, public IrApp {
  QEL_CLASS(TFakeScriptApp, TComponent)

public:
  explicit TFakeScriptApp(TComponent* owner) : TComponent(owner) {}
  TFakeRoot* current = nullptr;

  void OpenRoot(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  std::string GetScriptText(const std::string&) override { return {}; }
  TStrings* GetScriptCalls() override { return nullptr; }
  Integer GetScriptErrorLine() override { return 0; }
  bool GetAppRoot(IrAppRoot*& root) override {
    root = current;
    return root != nullptr;
  }
  bool GetAppRootOf(IrAppRoot*& root, TComponent* component) override {
    for (TComponent* c = component; c; c = c->Owner())
      if (auto* owner = ClassOrNil<TFakeRoot>(c)) current = owner;
    return GetAppRoot(root);
  }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

// Stands in for the framework's panel, which lives on a floor above.
class TQELPanel : public TComponent {
  QEL_CLASS(TQELPanel, TComponent)

public:
  using TComponent::TComponent;
};

}  // namespace

QEL_RTTI(TQELPanel) {}
QEL_RTTI(TFakeRoot) { c.template Implements<IrAppRoot>(); }
QEL_RTTI(TFakeScriptApp) { c.template Implements<IrApp>(); }

namespace {

// Objects handed to the scripts by name.
std::map<std::string, TObject*> handedObjects;
void HandedObject(Variant& Result, TObject*, std::span<Variant> Args) {
  ObjToVar(Result, handedObjects[HandlerArg(Args, 0).AsString()]);
}

class FrameworkBindingsTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    RegisterScriptClasses({TComponent::StaticClass(), TDataSet::StaticClass()});
    RegisterScriptLibrary();
    RegisterFrameworkBindings();
    RegisterScriptFunc("Obj:TComponent", &HandedObject, {pkValue});
    RegisterScriptFunc("DS:TDataSet", &HandedObject, {pkValue});
    RegisterScriptFunc("Query:TZAbstractRODataset", &HandedObject, {pkValue});
  }
  void TearDown() override {
    handedObjects.clear();
    HostTest::TearDown();
  }
  template <class T>
  T* Hand(const std::string& name, T* object) {
    handedObjects[name] = object;
    return object;
  }
};

// A query of four parameters: A, B, C and one named 2.
TQELZeosSPList* NewParamQuery() {
  auto* query = Create<TQELZeosSPList>(nullptr);
  query->SQL()->SetText("select :A, :B, :C, :X");
  query->Params()->Items(3)->SetName("2");
  return query;
}

TEST_F(FrameworkBindingsTest, ParametersByPositionOrByName) {
  std::unique_ptr<TQELZeosSPList> query(Hand("q", NewParamQuery()));
  ASSERT_EQ(query->Params()->Count(), 4);
  Formula("DS('q').SetParVal(2, 'third');");
  Formula("DS('q').SetParVal('2', 'named');");
  EXPECT_EQ(query->ParamByName("C")->Value().AsString(), "third");
  EXPECT_EQ(query->ParamByName("2")->Value().AsString(), "named");
  Formula("DS('q').SetParVal('a', 7);");
  EXPECT_EQ(query->ParamByName("A")->Value().AsInteger(), 7);
  EXPECT_EQ(Formula("Result := DS('q').GetParVal(0);").AsInteger(), 7);
  EXPECT_EQ(Formula("Result := DS('q').GetParVal('2');").AsString(), "named");
  EXPECT_EQ(Formula("Result := DS('q').GetParam('C', 'unused');").AsString(), "third");
  // Closed, the data set is not refreshed, whatever the third argument says.
  Formula("DS('q').SetParam('B', 'b', True);");
  EXPECT_EQ(query->ParamByName("B")->Value().AsString(), "b");
  EXPECT_FALSE(query->Active());
  // A name no parameter has fails as the parameter routines do.
  EXPECT_NE(RaisedBy([&] { Formula("Result := DS('q').GetParVal('NOPE');"); }), "");
}

TEST_F(FrameworkBindingsTest, QueryParametersOfTheDatabaseLibrary) {
  std::unique_ptr<TQELZeosSPList> query(Hand("q", NewParamQuery()));
  Formula("Query('q').SetParam('A', 'x', False);");
  EXPECT_EQ(query->ParamByName("A")->Value().AsString(), "x");
  EXPECT_EQ(Formula("Result := Query('q').GetParam('A', 0);").AsString(), "x");
  // Self that is no query is refused by the class check.
  auto* plain = Hand("plain", Create<TMemDataSet>(nullptr));
  const std::string raised = RaisedBy([&] { Formula("Result := Query('plain').GetParam('A', 0);"); });
  EXPECT_NE(raised.find("\"CheckClass\""), std::string::npos) << raised;
  delete plain;
}

TEST_F(FrameworkBindingsTest, StoredValuesOfTheCallersRoot) {
  TFakeScriptApp app(nullptr);
  Env()->App = TIntfRef<IrApp>(&app);
  auto* first = Create<TFakeRoot>(&app);
  auto* second = Create<TFakeRoot>(&app);
  first->AddValue("LIMIT", 10);
  second->AddValue("LIMIT", 20);
  Hand("inFirst", Create<TComponent>(first));
  Hand("inSecond", Create<TComponent>(second));
  auto* loose = Hand("loose", Create<TComponent>(nullptr));
  EXPECT_EQ(Formula("Result := Obj('inSecond').GetValueI('LIMIT');").AsInteger(), 20);
  EXPECT_EQ(app.current, second);
  EXPECT_EQ(Formula("Result := Obj('inFirst').GetValueI('LIMIT');").AsInteger(), 10);
  // A component of no root reads the root current before.
  EXPECT_EQ(Formula("Result := Obj('loose').GetValueI('LIMIT');").AsInteger(), 10);
  EXPECT_EQ(app.current, first);
  EXPECT_EQ(Formula("Result := Obj('loose').GetValueA('NOKEY');").AsString(), "");
  // The application object is reached by its script name.
  EXPECT_EQ(VarToObj(Formula("Result := QELApp;")), &app);
  Env()->App = TIntfRef<IrApp>();
  delete loose;
}

TEST_F(FrameworkBindingsTest, ListDescriptorsAndTheirLinks) {
  EXPECT_EQ(VarToObj(Formula("Result := FindListDesc('NO_SUCH_LIST');")), nullptr);
  EXPECT_EQ(RaisedBy([&] { Formula("RefreshTempLists;"); }), "");
  TQELDescList* registry = GetDescList();
  registry->ClearLinksUpdated();
  auto* step = Create<tyUpdateLinks>(nullptr);
  EXPECT_TRUE(RunScriptObjectStep(step));
  delete step;
  EXPECT_TRUE(registry->LinksUpdated());
}

TEST_F(FrameworkBindingsTest, OwnControlsRegisteredByName) {
  EXPECT_EQ(FindScriptClassRef("TQELPanel"), nullptr);
  RegisterOwnControlBindings();  // not yet known to the class library: passed over
  EXPECT_EQ(FindScriptClassRef("TQELPanel"), nullptr);
  RegisterClass(TQELPanel::StaticClass());
  RegisterOwnControlBindings();
  EXPECT_EQ(FindScriptClassRef("TQELPanel"), TQELPanel::StaticClass());
  UnRegisterClass(TQELPanel::StaticClass());
}

// Counts the openings of a data set.
class OpenCounter : public TObject {
public:
  int opened = 0;
  void Opened(TDataSet*) { ++opened; }
};

// "SetParam" on an open list re-reads it only when asked to, and the
// re-read sees the new parameter value.
TEST_F(FrameworkBindingsTest, SetParamRefreshesAnOpenListOnlyWhenAsked) {
  QEL_NEED_PG();
  const auto connection = pgtest::ConnectToTestServer();
  std::unique_ptr<TQELZeosSPList> list(Hand("q", Create<TQELZeosSPList>(nullptr)));
  list->SetConnection(connection.get());
  list->SQL()->SetText("select CAST(:A AS integer) * 2 AS V");
  list->ParamByName("A")->SetValue(Variant(1));
  OpenCounter counter;
  list->AfterOpen = EventOf<&OpenCounter::Opened>(&counter);
  list->Open();
  ASSERT_EQ(counter.opened, 1);

  Formula("DS('q').SetParam('A', 5, False);");
  EXPECT_EQ(counter.opened, 1);
  EXPECT_EQ(list->FieldByName("V")->AsInteger(), 2);

  Formula("DS('q').SetParam('A', 7, True);");
  EXPECT_EQ(counter.opened, 2);
  EXPECT_EQ(list->FieldByName("V")->AsInteger(), 14);

  Formula("Query('q').SetParam('A', 8, True);");
  EXPECT_EQ(counter.opened, 3);
  EXPECT_EQ(list->FieldByName("V")->AsInteger(), 16);
}

}  // namespace
}  // namespace qel::test
