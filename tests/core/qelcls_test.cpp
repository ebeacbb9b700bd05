/*
 * Pins down how the server kind is read from a connection string, how the process-wide root
 * environment is made, replaced and cleared, how script registrations reach the script root, and
 * how objects, methods and argument lists travel in Variants. Much of what is touched here is
 * global: ServerKind and its flags, RootEnv, and the hook pairs for the environment and for object
 * conversion. Tests that overwrite these put them back by hand or through a scope object, since
 * later tests in the same process read them too.
 */
#include "core/qelcls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "core/envhook.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/classes/component.h"
#include "platform/classes/intf.h"
#include "tests/core/fake_clsroot.h"

namespace qel {
namespace {

using test::FakeDispatch;
using test::RecordingClsRoot;
using test::ScopedRootEnv;

// ---- Server kind -------------------------------------------------------------------------

struct KindCase {
  Integer kindBefore;
  const char* connectionString;
  Integer kindAfter;
  bool answer;
  bool sqloledb;
};

// Matching ignores case and looks anywhere in the string, as "provider=oraoledb.oracle" and
// "postgres over Oracle" show. A non-empty string that names neither Oracle nor PostgreSQL ends at
// dbkMSS, even when the kind was dbkPGS before.
TEST(DetectDatabaseKind, SetsTheKindFromTheConnectionString) {
  const KindCase cases[] = {
      {dbkUnknown, "Provider=OraOLEDB.Oracle.1;Data Source=X", dbkORA, true, false},
      {dbkMSS, "provider=oraoledb.oracle", dbkORA, true, false},
      {dbkUnknown, "Protocol=postgresql-8;Database=qel", dbkPGS, false, false},
      {dbkUnknown, "Provider=SQLOLEDB.1;Data Source=srv", dbkMSS, false, true},
      {dbkPGS, "Data Source=srv", dbkMSS, false, false},
      // Oracle is looked for before PostgreSQL.
      {dbkUnknown, "postgres over Oracle", dbkORA, true, false},
      // Empty: nothing changes, the answer is the kind as it stood.
      {dbkORA, "", dbkORA, true, false},
      {dbkPGS, "", dbkPGS, false, false},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.connectionString);
    ServerKind = c.kindBefore;
    // Cleared for each row, because a call with an empty string changes nothing and could
    // otherwise show the flag of an earlier row.
    IsSQLOLEDB = false;
    EXPECT_EQ(DetectDatabaseKind(c.connectionString), c.answer);
    EXPECT_EQ(ServerKind, c.kindAfter);
    EXPECT_EQ(IsSQLOLEDB, c.sqloledb);
    EXPECT_EQ(IsOracle(), c.kindAfter == dbkORA);
  }
  DetectDatabaseKind("Provider=MSDASQL");
  EXPECT_TRUE(IsMSDASQL);
  DetectDatabaseKind("Provider=SQLOLEDB");
  EXPECT_FALSE(IsMSDASQL);
  ServerKind = dbkUnknown;  // as the process starts
  IsMSDASQL = true;
  IsSQLOLEDB = false;
}

// ---- The environment ------------------------------------------------------------------

TEST(RootEnv, TheUnitMakesTheEnvironmentOnceAndPublishesIt) {
  InitializeUnits();
  ASSERT_NE(RootEnv, nullptr);
  EXPECT_EQ(GetRootEnv(), RootEnv);
  EXPECT_EQ(RootEnv->Root(), RootEnv);
  EXPECT_EQ(RootEnv->Parent(), nullptr);
}

// A host that installs its own pair of hooks after the hook unit has come up
// and before the environment unit does.
TRootEnv* hostEnv = nullptr;
// Does nothing while hostEnv is null, so the registration below has no effect on the
// InitializeUnits calls of other tests. The setter drops its argument, so the getter goes on
// answering the host's environment whatever is passed in.
void InstallHostHooks() {
  if (!hostEnv) return;
  GetRootEnvHook = [] { return hostEnv; };
  SetRootEnvHook = [](TRootEnv*) {};
}
// Runs during static initialisation, so the unit is on the list before a test first calls
// InitializeUnits. The bool exists only to give the call a place to run.
[[maybe_unused]] const bool hostRegistered =
    RegisterUnit({UnitRank::envhook + 1, "test host", &InstallHostHooks, nullptr});

// Three rounds of starting and finishing the units: with the default hooks, with the host's, and
// with the defaults again. The address kept in made shows that finishing clears the RootEnv
// pointer but keeps the environment for the next start.
TEST(RootEnv, TheUnitClearsOnlyTheEnvironmentItMade) {
  InitializeUnits();
  TRootEnv* made = RootEnv;
  FinalizeUnits();
  EXPECT_EQ(RootEnv, nullptr);
  EXPECT_EQ(GetRootEnv(), nullptr);

  hostEnv = Create<TRootEnv>();
  InitializeUnits();
  EXPECT_EQ(RootEnv, hostEnv);
  FinalizeUnits();
  EXPECT_EQ(RootEnv, hostEnv);  // the host's: neither made nor cleared here

  // hostEnv is emptied first so that the next InitializeUnits leaves the hooks alone. RootEnv and
  // both hooks are reset before the delete, so none of them still leads to the freed environment.
  TRootEnv* host = std::exchange(hostEnv, nullptr);
  RootEnv = nullptr;
  GetRootEnvHook = &DefaultGetRootEnv;
  SetRootEnvHook = &DefaultSetRootEnv;
  delete host;
  InitializeUnits();
  EXPECT_EQ(RootEnv, made);  // made once per process
}

// The dispatch and the roots stand outside the inner block so that they outlive the environment,
// and the reference count can be read after it has let go: 2 while the root is set, 0 after the
// block.
TEST(RootEnv, SetClsRootTakesOnlyTheFirstRoot) {
  FakeDispatch dispatch;
  RecordingClsRoot first(&dispatch);
  RecordingClsRoot second;
  {
    ScopedRootEnv env;
    EXPECT_EQ(env->ClsRoot(), nullptr);
    EXPECT_TRUE(env->ClsRootVariant().IsEmpty());

    env->SetClsRoot(&first);
    env->SetClsRoot(&second);
    env->SetClsRoot(nullptr);
    EXPECT_EQ(env->ClsRoot(), &first);
    EXPECT_EQ(env->ClsRootDispatch(), &dispatch);
    EXPECT_EQ(VarType(env->ClsRootVariant()), varDispatch);
    EXPECT_EQ(env->ClsRootVariant().AsInterface(), &dispatch);
    EXPECT_EQ(dispatch.refs, 2);  // the slot and the Variant
  }
  EXPECT_EQ(dispatch.refs, 0);
}

TEST(RootEnv, ARootWithoutDispatchLeavesTheVariantUnassigned) {
  RecordingClsRoot root;
  ScopedRootEnv env;
  env->SetClsRoot(&root);
  EXPECT_EQ(env->ClsRoot(), &root);
  EXPECT_EQ(env->ClsRootDispatch(), nullptr);
  EXPECT_TRUE(env->ClsRootVariant().IsEmpty());
}

TEST(RootEnv, ClientsAttachOnce) {
  ScopedRootEnv top;
  ScopedRootEnv other;
  TRootEnv* client = Create<TRootEnv>();
  top->AddClient(client);
  other->AddClient(client);  // already attached: left alone
  EXPECT_EQ(top->ClientCount(), 1);
  EXPECT_EQ(other->ClientCount(), 0);
  EXPECT_EQ(top->GetClient(0), client);
  EXPECT_EQ(top->GetClient(1), nullptr);
  EXPECT_EQ(client->Parent(), top.Get());
  EXPECT_EQ(client->Root(), top.Get());
  delete client;
}

// Counts for first: 1 in the slot, 2 with the copy, 1 once the slot takes second, 0 when the copy
// is dropped, which frees it. After that, second is held by the slot alone and goes with the
// environment.
TEST(RootEnv, SlotsHoldCountedServicesUntilReplaced) {
  TInterfacedObject* first = Create<TInterfacedObject>();
  TInterfacedObject* second = Create<TInterfacedObject>();
  {
    ScopedRootEnv env;
    env->Unknown = static_cast<IInterface*>(first);
    TIntfRef<IInterface> copy = env->Unknown;
    EXPECT_EQ(first->RefCount(), 2);
    env->Unknown = static_cast<IInterface*>(second);
    EXPECT_EQ(first->RefCount(), 1);
    copy = nullptr;  // the last reference frees it
    EXPECT_FALSE(IsLiveObject(first));
    EXPECT_EQ(env->Unknown.Get(), static_cast<IInterface*>(second));
    EXPECT_EQ(env->GetStatusText(), " ");
  }  // the environment releases what it holds
  EXPECT_FALSE(IsLiveObject(second));
}

// ---- Registration ---------------------------------------------------------------------

void NoHandler(Variant&, TObject*, std::span<Variant>) {}

TEST(ScriptRegistration, WrappersForwardToTheScriptRoot) {
  RecordingClsRoot root;
  ScopedRootEnv env;
  env->SetClsRoot(&root);

  RegisterScriptClasses({TComponent::StaticClass(), TPersistent::StaticClass()});
  ICompItem* constant = RegisterScriptConst("qelX", Variant("1"));
  RegisterScriptProc("TComponent.Free", &NoHandler, {pkNone});
  RegisterScriptFunc("Max:Integer", &NoHandler, {pkValue, pkValue});
  RegisterScriptArrayProp("TStrings.Strings:string", 1, &NoHandler);
  RegisterScriptMethodProp("TComponent.Tag2", {}, {});
  FindScriptClass("TComponent");
  DeclareScriptType(nullptr, "Real");
  FindScriptClassRef("TEdit");

  const std::vector<std::pair<std::string, std::string>> expected{
      {"RegisterClass", "TComponent"}, {"RegisterClass", "TPersistent"},
      {"AddConst", "qelX"},            {"AddProc", "TComponent.Free"},
      {"AddFunc", "Max:Integer"},      {"AddArrayProp", "TStrings.Strings:string"},
      {"AddMethodProp", "TComponent.Tag2"}, {"FindClass", "TComponent"},
      {"DeclareType", "Real"},         {"FindClassRef", "TEdit"},
  };
  ASSERT_EQ(root.registrations.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(root.registrations[i].operation, expected[i].first) << i;
    EXPECT_EQ(root.registrations[i].name, expected[i].second) << i;
  }
  // Positions follow the expected list: 2 is the constant, 3 the procedure and 5 the array
  // property. The pointer handed back must be the root's own item.
  EXPECT_EQ(constant, static_cast<ICompItem*>(root.registrations[2].item));
  EXPECT_EQ(root.registrations[2].value.AsString(), "1");
  EXPECT_EQ(root.registrations[3].kinds, TParamKinds{pkNone});
  EXPECT_EQ(root.registrations[5].dimCount, 1);
}

TEST(ScriptRegistration, WithoutAScriptRootOnlyClassRegistrationIsQuiet) {
  ScopedRootEnv env;
  EXPECT_EQ(RegisterScriptClass(TComponent::StaticClass()), nullptr);
  RegisterScriptClasses({TComponent::StaticClass()});
  EXPECT_THROW(RegisterScriptConst("qelX", Variant(1)), EInvalidOperation);
  EXPECT_THROW(RegisterScriptProc("P", &NoHandler, {pkNone}), EInvalidOperation);
  EXPECT_THROW(FindScriptClass("TComponent"), EInvalidOperation);
}

// ---- Objects and methods in Variants -----------------------------------------------------

TEST(VariantConversions, ObjectsComeBackOnlyWhileTheyLive) {
  TComponent* component = Create<TComponent>(nullptr);
  // The Variant carries the address as a 64-bit integer and does not keep the object alive, so
  // reading it back has to check that the object still lives.
  const Variant v = ObjToVar(component);
  EXPECT_EQ(VarType(v), varInt64);
  EXPECT_EQ(VarToObj(v), component);

  Variant viaPointer;
  PtrToVar(viaPointer, component);
  EXPECT_EQ(VarToObj(viaPointer), component);
  EXPECT_EQ(VarType(ObjToVar(nullptr)), varInt64);
  EXPECT_EQ(ObjToVar(nullptr).AsInt64(), 0);

  delete component;
  EXPECT_EQ(VarToObj(v), nullptr);  // freed
  // The 64-bit 12345678 has the right type but is not the address of a live object, so the type
  // alone does not decide.
  const Variant notObjects[] = {Variant(), Variant::Null(), Variant(std::int64_t{12345678}),
                                Variant(std::int32_t{1}), Variant("text"), Variant(2.5)};
  for (const Variant& value : notObjects) EXPECT_EQ(VarToObj(value), nullptr);
}

// Conversions a host installs of its own serve every conversion, both ways
// and in both forms, rather than the default made in place.
TEST(VariantConversions, ConversionsOfTheHostsOwnServeEveryConversion) {
  static int made = 0;
  static int read = 0;
  // Puts the hooks back from its destructor, so they are restored even if the test is left early
  // by an exception. The members copy the hooks before the test replaces them.
  struct Restore {
    TObjToVar to = ObjToVarHook;
    TVarToObj from = VarToObjHook;
    ~Restore() {
      ObjToVarHook = to;
      VarToObjHook = from;
    }
  } restore;
  ObjToVarHook = [](Variant& v, const TObject* object) {
    ++made;
    DefaultObjToVar(v, object);
  };
  VarToObjHook = [](const Variant& v) {
    ++read;
    return DefaultVarToObj(v);
  };
  TComponent* component = Create<TComponent>(nullptr);
  Variant into = 5;
  ObjToVar(into, component);
  const Variant returned = ObjToVar(component);
  EXPECT_EQ(VarToObj(into), component);
  EXPECT_EQ(VarToObj(returned), component);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(read, 2);
  delete component;
}

TEST(VariantConversions, MethodsTravelAsSixteenBytes) {
  TComponent* component = Create<TComponent>(nullptr);
  // VarToMethod wants code that was made known beforehand; the address 0x1234 below is not
  // registered and is refused.
  RegisterMethodCode(reinterpret_cast<void*>(&NoHandler));
  const TMethod method{reinterpret_cast<void*>(&NoHandler), component};

  const Variant v = MethodToVar(method);
  ASSERT_EQ(VarType(v), varString);
  ASSERT_EQ(v.AsString().size(), 16u);
  // Bytes 0 to 7 are the code pointer and bytes 8 to 15 the object pointer, as they lie in memory.
  // The layout counts on 8-byte pointers.
  EXPECT_EQ(std::memcmp(v.AsString().data(), &method.Code, 8), 0);
  EXPECT_EQ(std::memcmp(v.AsString().data() + 8, &method.Data, 8), 0);
  EXPECT_EQ(VarToMethod(v), method);

  const Variant empty = MethodToVar(TMethod{});
  EXPECT_EQ(empty.AsString(), std::string(16, '\0'));
  EXPECT_FALSE(VarToMethod(empty).Assigned());
  EXPECT_FALSE(VarToMethod(Variant::Null()).Assigned());

  // Invented code or a wrong length is refused.
  TMethod invented{reinterpret_cast<void*>(0x1234), nullptr};
  EXPECT_THROW(VarToMethod(MethodToVar(invented)), EInvalidCast);
  EXPECT_THROW(VarToMethod(Variant("short")), EInvalidCast);
  delete component;
  EXPECT_THROW(VarToMethod(v), EInvalidCast);  // its object is gone
}

// ---- Argument arrays ----------------------------------------------------------------------

TEST(ArgumentArrays, TheCountStandsInElementZero) {
  // Element zero says 2, so "a" and 7 are read and "ignored" is left out; the integer comes back
  // as the string "7".
  const Variant args = VarArrayOf({Variant(2), Variant("a"), Variant(7), Variant("ignored")});
  EXPECT_EQ(VarArrayToStrings(args), (std::vector<std::string>{"a", "7"}));

  std::vector<TVarRec> recs = VarArrayToVarRecs(args);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Kind(), vtVariant);
  EXPECT_EQ(recs[1].VVariant().AsInteger(), 7);

  // The count passed in, not the vector's size, sets how many records are emptied: 0 leaves both
  // as they are, 5 empties the two there are.
  FreeVarRecs(recs, 0);  // releases nothing
  EXPECT_EQ(recs[0].VVariant().AsString(), "a");
  FreeVarRecs(recs, 5);  // a count beyond the records stops at their end
  EXPECT_TRUE(recs[0].VVariant().IsEmpty());
  EXPECT_TRUE(recs[1].VVariant().IsEmpty());

  EXPECT_TRUE(VarArrayToStrings(VarArrayOf({Variant(0)})).empty());
  EXPECT_TRUE(VarArrayToStrings(VarArrayOf({Variant::Null()})).empty());  // null counts 0
  // A count larger than the array is the array's bounds error, not a read past it.
  EXPECT_ANY_THROW(VarArrayToStrings(VarArrayOf({Variant(3), Variant("a")})));
}

TEST(ArgumentArrays, NullReadsAsZeroEmptyAndFalse) {
  const Variant null = Variant::Null();
  EXPECT_EQ(null.AsInteger(), 0);
  EXPECT_EQ(null.AsString(), "");
  EXPECT_FALSE(null.AsBoolean());
  EXPECT_EQ(VarToObj(null), nullptr);
}

}  // namespace
}  // namespace qel
