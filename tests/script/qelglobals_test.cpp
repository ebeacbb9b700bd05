// Global script variables: names without regard to case, groups per scope,
// variables that follow the life of their objects, TGV and the script
// routines.
#include "script/qelglobals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qelcls.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

TGlobalVariables& Store() { return GlobalVariables(); }

bool IsMissing(const Variant& value) {
  return value.VarType() == varShortInt && value.AsInteger() == 1;
}

TEST(GlobalVariables, NamesIgnoreCaseAndMissingOnesReadAsOne) {
  Store().SetGlobal("GvCase", Variant(5), nullptr);
  EXPECT_EQ(Store().GetGlobal("gvcase", nullptr).AsInteger(), 5);
  EXPECT_EQ(Store().GetGlobal("GVCASE", nullptr).AsInteger(), 5);
  Store().SetGlobal("GVCASE", Variant("text"), nullptr);  // the same variable
  EXPECT_EQ(Store().GetGlobal("GvCase", nullptr).AsString(), "text");
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvNeverSet", nullptr)));
  EXPECT_EQ(Store().GetGlobalObject("GvNeverSet", nullptr), nullptr);
  // A value that is no object reads as nil.
  EXPECT_EQ(Store().GetGlobalObject("GvCase", nullptr), nullptr);
  // A scope with no group at all.
  TComponent other(nullptr);
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvCase", &other)));
  EXPECT_EQ(Store().FindScope(&other, false), nullptr);
}

TEST(GlobalVariables, AScopeKeepsItsOwnGroupUntilItIsFreed) {
  const int groups = Store().Scopes().Count();
  auto* form = Create<TComponent>(nullptr);
  TVariantCollectionItem* variable = Store().SetGlobal("GvScoped", Variant(7), form);
  EXPECT_EQ(Store().GetGlobal("GvScoped", form).AsInteger(), 7);
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvScoped", nullptr)));
  TVariantCollection* group = Store().FindScope(form, false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Key(), TGlobalVariables::ScopeKey(form));
  EXPECT_EQ(group->Find("gvscoped"), variable);
  EXPECT_EQ(Store().Scopes().Count(), groups + 1);

  delete form;  // the whole group goes
  EXPECT_EQ(Store().Scopes().Count(), groups);
  EXPECT_EQ(Store().Scopes().IndexOf(TGlobalVariables::ScopeKey(form)), -1);
}

TEST(GlobalVariables, AnObjectVariableGoesWithItsObject) {
  auto* scope = Create<TComponent>(nullptr);
  auto* held = Create<TComponent>(nullptr);
  auto* other = Create<TComponent>(nullptr);
  Store().SetGlobalObject("GvHeld", held, nullptr);
  Store().SetGlobalObject("GvOnly", held, scope);
  Store().SetGlobalObject("GvReplaced", other, nullptr);
  Store().SetGlobal("GvReplaced", Variant(3), nullptr);  // no longer follows `other`
  EXPECT_EQ(Store().GetGlobalObject("gvheld", nullptr), held);
  EXPECT_EQ(VarToObj(Store().GetGlobal("GvHeld", nullptr)), held);

  delete held;
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvHeld", nullptr)));
  EXPECT_EQ(Store().GetGlobalObject("GvHeld", nullptr), nullptr);
  // The scope's group was left empty and went too; the scope still lives.
  EXPECT_EQ(Store().FindScope(scope, false), nullptr);
  delete other;
  EXPECT_EQ(Store().GetGlobal("GvReplaced", nullptr).AsInteger(), 3);
  delete scope;
}

TEST(GlobalVariables, ATGVMakesItsParentAGlobalObject) {
  auto* form = Create<TComponent>(nullptr);
  form->SetName("GvForm");
  auto* panel = Create<TComponent>(form);
  panel->SetName("GvPanel");
  auto* scope = Create<TComponent>(nullptr);

  // Without a name of its own the variable takes the parent's.
  auto* gv = Create<TGV>(form);
  gv->SetParentComponent(panel);
  EXPECT_EQ(Store().GetGlobalObject("GvPanel", nullptr), panel);
  EXPECT_EQ(gv->GetScope(), nullptr);

  // Renaming moves the variable: the old name is gone.
  gv->SetName("GvRenamed");
  EXPECT_EQ(gv->Name(), "GvRenamed");
  EXPECT_EQ(Store().GetGlobalObject("GvRenamed", nullptr), panel);
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvPanel", nullptr)));

  // The same scope changes nothing; another moves the variable there.
  TVariantCollectionItem* variable = gv->Variable();
  gv->SetScope(nullptr);
  EXPECT_EQ(gv->Variable(), variable);
  gv->SetScope(scope);
  EXPECT_EQ(gv->GetScope(), scope);
  EXPECT_EQ(Store().GetGlobalObject("GvRenamed", scope), panel);
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvRenamed", nullptr)));

  // Freeing the TGV leaves the variable; freeing its scope takes it.
  delete gv;
  EXPECT_EQ(Store().GetGlobalObject("GvRenamed", scope), panel);
  delete scope;
  delete form;

  // A TGV that stands for nothing yet.
  TGV loose(nullptr);
  loose.SetName("GvLoose");
  loose.SetScope(nullptr);
  EXPECT_EQ(loose.GetScope(), nullptr);
  EXPECT_EQ(loose.Variable(), nullptr);
}

TEST_F(HostTest, ScriptsReachTheGlobalVariables) {
  RegisterGlobalVariableBindings();
  auto* form = Create<TComponent>(nullptr);
  RegisterScriptConst("GvScope:TComponent", ObjToVar(form));
  Formula("SetGlobal('GvScript', 12, 0);");
  EXPECT_EQ(Formula("Result := GetGlobal('GVSCRIPT', 0);").AsInteger(), 12);
  EXPECT_EQ(Store().GetGlobal("GvScript", nullptr).AsInteger(), 12);
  Formula("SetGlobal('GvScript', 'form', GvScope);");
  EXPECT_EQ(Store().GetGlobal("GvScript", form).AsString(), "form");
  EXPECT_TRUE(IsMissing(Formula("Result := GetGlobal('GvNothing', GvScope);")));

  Formula("SetGlobalObject('GvForm', GvScope, 0);");
  EXPECT_EQ(VarToObj(Formula("Result := GetGlobalObject('gvform', 0);")), form);
  EXPECT_EQ(VarToObj(Formula("Result := GetGlobalObject('GvNothing', 0);")), nullptr);

  // The TGV's properties, checked to be used on a TGV.
  auto* gv = Create<TGV>(form);
  gv->SetParentComponent(form);
  RegisterScriptConst("GvTGV:TGV", ObjToVar(gv));
  Formula("GvTGV.Name := 'GvByScript';");
  EXPECT_EQ(gv->Name(), "GvByScript");
  EXPECT_EQ(Formula("Result := GvTGV.Name;").AsString(), "GvByScript");
  Formula("GvTGV.Scope := GvScope;");
  EXPECT_EQ(VarToObj(Formula("Result := GvTGV.Scope;")), form);
  EXPECT_EQ(Store().GetGlobalObject("GvByScript", form), form);
  TCompItem* name = FindCls("TGV")->ItemByName("NAME");
  ASSERT_NE(name, nullptr);
  Variant result;
  std::string error = RaisedBy([&] { static_cast<TConstItem*>(name)->GetValue(result, form); });
  EXPECT_NE(error.find("CheckClass"), std::string::npos) << error;
  delete form;
  EXPECT_TRUE(IsMissing(Store().GetGlobal("GvScript", form)));
}

}  // namespace
}  // namespace qel::test
