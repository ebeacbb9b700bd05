// The object tree window's data modules on the server's tree fixture: the
// element list opened at a node, the one posted rebuild, and the client
// area built from the node's panel and form scripts.
#include <gtest/gtest.h>

#include "tests/forms/objdm_fixture.h"

namespace qel::test {

QEL_RTTI(TObjDMWindow) {}
QEL_MESSAGES(TObjDMWindow) { m.Handle<&TObjDMWindow::AMUpdateClients>(AM_UPDATECLIENTS); }

namespace {

TEST_F(ObjDMTest, TheElementListOpensAtTheNode) {
  if (IsSkipped()) return;
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(dm->Name(), "TreeDM");
  EXPECT_EQ(TreeDM, dm);
  dm->OpenAt(Variant(Integer(131099)), false);
  ASSERT_TRUE(Table()->Active());
  EXPECT_EQ(Table()->FieldByName("NAME")->AsString(), "Организация");
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

}  // namespace
}  // namespace qel::test
