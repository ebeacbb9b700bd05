// The data-set factory's table and the lookup data sets of lists, without a
// server: the aliases' connection is one that is never opened.
#include "data/qellookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/qelappserverintf.h"
#include "data/qeldb.h"
#include "data/qeldblists.h"
#include "data/qelzeosdb.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/registry_fixture.h"

namespace qel {
namespace {

// Ties one connection to the "QEL" alias through a control that shares the alias's connection
// descriptor. The lookups the factory makes then report this very connection, as one test checks.
class Factory : public datatest::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The result is used without a check further down, so the base set-up has to leave a "QEL"
    // alias behind.
    TAliasDesc* alias = GetAliasList()->FindAlias("QEL");
    connection_.reset(Create<TZConnection>(nullptr));
    connControl_ = Create<TZConnectionControl>(connection_.get());
    connControl_->SetObjectDesc(alias->ConnDesc());
  }
  void TearDown() override {
    // The control was built over the connection, so it is deleted before it.
    delete connControl_;
    connection_.reset();
    // The connection type is set outside the fixture's own objects, so the ctSocket of one test
    // would otherwise reach the next.
    SetConnType(ctUnknown);
    RegistryTest::TearDown();
  }

  std::unique_ptr<TZConnection> connection_;
  TZConnectionControl* connControl_ = nullptr;
  TDataSetFactory factory_;
};

TEST_F(Factory, EachKindGivesItsClassOwnedByTheOwner) {
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  struct Case {
    TDataSetKind kind;
    TClass cls;
  };
  // Six kinds map to four classes: dskTable shares TQELZeosTLocation with dskLocation, and dskList
  // shares TQELZeosSPList with dskSPList.
  const Case cases[] = {
      {dskTable, TQELZeosTLocation::StaticClass()},     {dskLocation, TQELZeosTLocation::StaticClass()},
      {dskList, TQELZeosSPList::StaticClass()},         {dskQLocation, TQELZeosQLocation::StaticClass()},
      {dskSelectProc, TQELZeosSelectProc::StaticClass()}, {dskSPList, TQELZeosSPList::StaticClass()},
  };
  for (const Case& c : cases) {
    TDataSet* dataSet = factory_.CreateDataSet(c.kind, owner.get());
    ASSERT_NE(dataSet, nullptr);
    // The exact class is compared, so a descendant would fail too.
    EXPECT_EQ(dataSet->ClassType(), c.cls);
    EXPECT_EQ(dataSet->Owner(), owner.get());
  }
  EXPECT_EQ(owner->ComponentCount(), 6);
}

TEST_F(Factory, AnApplicationServerModeGetsNothing) {
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  // Under ctSocket the factory answers null for each of the six kinds, and a list component, which
  // otherwise brings a lookup, brings none either.
  SetConnType(ctSocket);
  for (TDataSetKind kind : {dskTable, dskLocation, dskList, dskQLocation, dskSelectProc, dskSPList})
    EXPECT_EQ(factory_.CreateDataSet(kind, owner.get()), nullptr);
  EXPECT_EQ(factory_.CreateDataSet(dskList, ListComponent("GOODS")), nullptr);
  // A null answer must also leave nothing behind in the owner.
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(Factory, AListComponentGivesItsLookupWhateverTheKind) {
  TListDesc* goods = List("GOODS");
  goods->SetParams(":ID, NULL, :FILTER, :ORDER");
  TListDesc* groups = List("GROUPS");
  // The owner decides here, not the kind: goods->Owner() is a list's component, so dskQLocation
  // and dskTable both bring a lookup.
  TDataSet* first = factory_.CreateDataSet(dskQLocation, goods->Owner());
  TDataSet* second = factory_.CreateDataSet(dskTable, groups->Owner());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->ClassType(), TQELLookupZeos::StaticClass());
  EXPECT_NE(first->Name(), second->Name());
  // rfind with position 0 can match at the start alone, so this is a prefix test. What follows
  // "LU_" is the list's number, by which LookupListOf finds the list again.
  EXPECT_EQ(first->Name().rfind("LU_", 0), 0u);
  EXPECT_EQ(LookupListOf(first->Name()), goods);
  EXPECT_EQ(LookupListOf(second->Name()), groups);
  auto* lookup = static_cast<TQELLookupZeos*>(first);
  EXPECT_EQ(lookup->ListID(), "GOODS");
  EXPECT_EQ(lookup->SPExec()->Params(), ":ID, NULL, :FILTER, :ORDER");
  EXPECT_TRUE(lookup->ReadOnly());
  EXPECT_EQ(lookup->Connection(), connection_.get());
  ISmartLookupDataSet* smart = nullptr;
  ASSERT_TRUE(GetIntf(first, &smart));
  // A null key gives null without touching the server.
  Variant result = 1;
  // The result starts as 1, so the null checked below must come from this call.
  smart->LookupValue(result, "ID", Variant::Null(), "NAME");
  EXPECT_TRUE(VarIsNull(result));
  EXPECT_TRUE(ObjHasIntf(first, IHidenDataSet::IID));
  EXPECT_TRUE(ObjHasIntf(first, ILookupQuery::IID));
}

TEST_F(Factory, AllLookupsAreMadeInTheRegistrysOrderByAProviderWithAnOwner) {
  List("GOODS");
  List("GROUPS");
  // Without an owner the provider makes nothing; with one, the lookups become its own components.
  TQELLookup alone(nullptr);
  alone.CreateAllLookups();
  EXPECT_EQ(alone.ComponentCount(), 0);

  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  auto* provider = Create<TQELLookup>(owner.get());
  provider->CreateAllLookups();
  TDescList* lists = CurrentDescList()->Lists();
  // With fewer than two lists the order checked below would prove nothing.
  ASSERT_GE(lists->Count(), 2);
  ASSERT_EQ(provider->ComponentCount(), lists->Count());
  for (int i = 0; i < lists->Count(); ++i) {
    // Component i has to belong to list i, so the lookups must be created in the registry's order.
    TComponent* lookup = provider->Components(i);
    EXPECT_EQ(lookup->ClassType(), TQELLookupZeos::StaticClass());
    EXPECT_EQ(LookupListOf(lookup->Name()), lists->ListDesc(i)) << i;
  }
}

TEST_F(Factory, NamesThatLeadNowhere) {
  EXPECT_EQ(LookupListOf("LU_999999"), nullptr);
  EXPECT_EQ(LookupListOf("LU_x"), nullptr);
  EXPECT_EQ(LookupListOf("GoodsQ"), nullptr);
  TListDesc* gone = List("GONE");
  // The name is built while the list lives. Deleting the owner takes the list with it, so gone may
  // not be read after that, and the number must no longer lead to a list.
  const std::string name = "LU_" + std::to_string(LookupNumberOf(gone));
  EXPECT_EQ(LookupListOf(name), gone);
  delete gone->Owner();
  EXPECT_EQ(LookupListOf(name), nullptr);
  // An unbound lookup with a stale name keeps its blank list.
  std::unique_ptr<TQELLookupZeos> lookup(Create<TQELLookupZeos>(nullptr));
  lookup->SetName(name);
  // The blank list is a single space, not an empty string.
  EXPECT_EQ(lookup->ListID(), " ");
}

}  // namespace
}  // namespace qel
