// A list row that names a script class declares it in the real script root,
// and the list's field rows give that class a property per field.
#include "data/qeldblists.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/memdataset.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// Gives the test a descriptor list apart from the one in the global pointer, so classes and fields
// loaded here do not mix with that list.
class ListRowClassTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    // The old pointer is kept and the global cleared before GetDescList is called, so that call
    // cannot return the previous list.
    saved_ = DefaultDescList;
    DefaultDescList = nullptr;
    GetDescList();
  }
  void TearDown() override {
    // The test's own list is deleted before the saved pointer goes back; in the reverse order the
    // saved list could be the one deleted.
    delete CurrentDescList();
    DefaultDescList = saved_;
    HostTest::TearDown();
  }

  // Builds an empty in-memory table whose fields are strings of size 40. The definitions must be
  // added before CreateDataSet, which builds the table from them. The table has no owner
  // component, so the returned pointer is its sole owner.
  static std::unique_ptr<TMemDataSet> Table(std::initializer_list<const char*> names) {
    auto* table = Create<TMemDataSet>(nullptr);
    for (const char* name : names) table->FieldDefs()->Add(name, ftString, 40, false);
    table->CreateDataSet();
    return std::unique_ptr<TMemDataSet>(table);
  }

private:
  TDBDescList* saved_ = nullptr;
};

TEST_F(ListRowClassTest, ListRowsDeclareTheirClassesAndFieldRowsTheirProperties) {
  ASSERT_EQ(FindScriptClass("TGoodsRow"), nullptr);
  auto lists = Table({"ROOTID", "CLSNAME", "CLSPARENTNAME"});
  // The empty parent name makes TDataSet the parent, as checked below. The next row names this
  // row's class as its parent, and the last row names no class and so gets none.
  lists->AppendRecord({Variant("GOODS"), Variant("TGoodsRow"), Variant()});
  lists->AppendRecord({Variant("PRICED"), Variant("TPricedRow"), Variant("TGoodsRow")});
  lists->AppendRecord({Variant("ORDERS"), Variant("TOrderRow"), Variant("TNoSuchBase")});
  lists->AppendRecord({Variant("PLAIN"), Variant(), Variant()});
  TQELDescList* registry = GetDescList();
  registry->LoadListsFrom(lists.get());

  TListDesc* goods = registry->FindListDesc("GOODS");
  ASSERT_NE(goods->Cls(), nullptr);
  EXPECT_EQ(FindScriptClass("TGoodsRow"), goods->Cls());
  EXPECT_EQ(goods->ClsParentName(), "TDataSet");
  EXPECT_EQ(registry->FindListDesc("PRICED")->Cls(), FindScriptClass("TPricedRow"));
  // An unknown parent is declared at the top first.
  EXPECT_NE(FindScriptClass("TNoSuchBase"), nullptr);
  EXPECT_NE(FindScriptClass("TOrderRow"), nullptr);
  EXPECT_EQ(registry->FindListDesc("PLAIN")->Cls(), nullptr);

  auto fields = Table({"ROOTID", "FIELDNAME", "LINKLISTID", "LINKID", "SEARCH", "DISPLAYFORMAT", "EDITFORMAT",
                       "VISIBLE", "PROPERTYVISIBLE", "DISPLAYWIDTH", "NAME", "DISPLAYLABEL", "HINT",
                       "SELFFIELDNAME", "PARENTFIELDNAME", "PARAMNAME", "DEFAULTVALUE", "PROPERTYNAME"});
  // The names are stored in lower case, yet the checks below find them as NAME and PRICE. These
  // rows leave PROPERTYNAME unset.
  for (const char* name : {"name", "price"}) {
    fields->Append();
    fields->FieldByName("ROOTID")->SetAsString("GOODS");
    fields->FieldByName("FIELDNAME")->SetAsString(name);
    fields->FieldByName("DISPLAYWIDTH")->SetAsString("10");
    fields->Post();
  }
  // A row with a PROPERTYNAME gives the class two items: QTY after the field and Quantity after
  // the property name. Its descriptor then has a NamedProperty too.
  fields->Append();
  fields->FieldByName("ROOTID")->SetAsString("GOODS");
  fields->FieldByName("FIELDNAME")->SetAsString("QTY");
  fields->FieldByName("DISPLAYWIDTH")->SetAsString("5");
  fields->FieldByName("PROPERTYNAME")->SetAsString("Quantity");
  fields->Post();
  registry->LoadPropsFrom(fields.get());

  // The class was declared when the list rows were loaded; loading the field rows adds items to
  // that same class.
  ICls* cls = goods->Cls();
  EXPECT_TRUE(cls->HasItem("NAME"));
  EXPECT_TRUE(cls->HasItem("PRICE"));
  EXPECT_TRUE(cls->HasItem("QTY"));
  EXPECT_TRUE(cls->HasItem("Quantity"));
  EXPECT_NE(goods->FindPropDesc("NAME")->FieldProperty(), nullptr);
  EXPECT_NE(goods->FindPropDesc("QTY")->NamedProperty(), nullptr);
}

}  // namespace
}  // namespace qel::test
