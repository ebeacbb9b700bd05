/*
 * Checks that a table filled with five rows keeps their order and count, and that First and Last
 * reach its ends.
 */
#include <gtest/gtest.h>

#include "dbtest.h"

namespace qel {
namespace {

TEST(Smoke, AppendAndRead) {
  auto t = dbtest::MakeFilledTable(5);
  EXPECT_EQ(t->RecordCount(), 5);
  EXPECT_EQ(dbtest::Ids(*t), (std::vector<int>{1, 2, 3, 4, 5}));
  t->First();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Row1");
  t->Last();
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(t->RecNo(), 5);
}

}  // namespace
}  // namespace qel
