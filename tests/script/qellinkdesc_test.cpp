// A list's script class and its fields' properties, declared in the real
// script root.
#include "data/qellinkdesc.h"
#include "data/qelmenus.h"

#include <gtest/gtest.h>

#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// Runs each test against a fresh TLinkedDescList installed in the global DefaultDescList, on top
// of the script host that HostTest sets up. The previous pointer is kept in saved_ and put back
// afterwards, so later tests see the lists they had.
class ListScriptClassTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    saved_ = DefaultDescList;
    lists_ = Create<TLinkedDescList>();
    DefaultDescList = lists_;
  }
  void TearDown() override {
    // The global is restored before the delete so that it does not point at a freed list; the host
    // goes last, the reverse of SetUp.
    DefaultDescList = saved_;
    delete lists_;
    HostTest::TearDown();
  }

  TDBDescList* saved_ = nullptr;
  TLinkedDescList* lists_ = nullptr;
};

TEST_F(ListScriptClassTest, FieldsBecomePropertiesOfTheListsClass) {
  TLinkedListDesc* list = lists_->GetOrAddLinkedList("GOODS");
  // Neither class name has been declared yet, so this one call has to bring in the parent as well
  // as the list's own class.
  list->DeclareScriptClass("TGoodsBase", "TGoodsList");
  ASSERT_NE(list->Cls(), nullptr);
  EXPECT_EQ(FindScriptClass("TGoodsList"), list->Cls());
  EXPECT_NE(FindScriptClass("TGoodsBase"), nullptr);

  TLinkedPropDesc* field = list->LinkedProps()->GetOrAddLinkedProp("F1");
  // Until the field has a name there is nothing to publish; the first RenameField creates the
  // property, and the second keeps that same object.
  EXPECT_EQ(field->FieldProperty(), nullptr);
  field->RenameField("NAME");
  ASSERT_NE(field->FieldProperty(), nullptr);
  EXPECT_TRUE(list->Cls()->HasItem("NAME"));
  ICompItem* first = field->FieldProperty();
  field->RenameField("TITLE");
  EXPECT_EQ(field->FieldProperty(), first);

  field->SetPropertyName("Caption");
  ASSERT_NE(field->NamedProperty(), nullptr);
  EXPECT_TRUE(list->Cls()->HasItem("Caption"));
  // By now the field itself is called TITLE, so a property name equal to it needs no second
  // property and the named one is dropped.
  field->SetPropertyName("TITLE");
  EXPECT_EQ(field->NamedProperty(), nullptr);

  // A member the class already has is left alone.
  TLinkedPropDesc* other = list->LinkedProps()->GetOrAddLinkedProp("F2");
  other->SetPropertyName("Caption");
  EXPECT_EQ(other->NamedProperty(), nullptr);

  // A known parent is used as it is.
  TLinkedListDesc* second = lists_->GetOrAddLinkedList("ORDERS");
  second->DeclareScriptClass("TGoodsList", "TOrdersList");
  EXPECT_EQ(FindScriptClass("TOrdersList"), second->Cls());
}

TEST_F(HostTest, MenuItemsAreKnownToScriptsOnceRegistered) {
  RegisterMenuClasses();
  // Two separate lookups are checked: the reference to the native class and the class as the
  // script root declares it.
  EXPECT_EQ(FindScriptClassRef("TQELMenuItem"), TQELMenuItem::StaticClass());
  EXPECT_NE(FindScriptClass("TQELMenuItem"), nullptr);
}

}  // namespace
}  // namespace qel::test
