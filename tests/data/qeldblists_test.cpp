/*
 * Checks that a grid's user settings keep the position they were first stored at and stop at ten
 * entries, and that asking for a setup by index creates the ones before it.
 */
#include "data/qeldblists.h"

#include <gtest/gtest.h>

#include <string>

namespace qel {
namespace {

TEST(GridSetup, UserSettingsKeepTheirFirstOrder) {
  TGridSetups setups(nullptr);
  TGridSetup* setup = AddGridSetup(&setups);
  EXPECT_EQ(setup->UserPropCount(), 0);
  setup->SetUserProp(5, "a");
  setup->SetUserProp(5, "b");
  EXPECT_EQ(setup->UserPropCount(), 1);
  EXPECT_EQ(setup->GetUserPropValue(0), "b");
  // Ids 10 to 18 add nine entries to id 5, so the count reaches 10 and id 99 is refused, while id
  // 12, already stored, can still be replaced at index 3.
  for (Integer id = 10; id < 19; ++id) setup->SetUserProp(id, std::to_string(id));
  EXPECT_EQ(setup->UserPropCount(), 10);
  try {
    setup->SetUserProp(99, "x");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Превышено количество свойств пользовательских настроек");
  }
  EXPECT_EQ(setup->UserPropCount(), 10);
  setup->SetUserProp(12, "again");
  EXPECT_EQ(setup->GetUserPropID(3), 12);
  EXPECT_EQ(setup->GetUserPropValue(3), "again");
  EXPECT_EQ(setup->GetUserPropID(0), 5);
  EXPECT_EQ(setup->GetUserPropID(10), 0);
  EXPECT_EQ(setup->GetUserPropValue(-1), "");
}

TEST(GridSetup, ByIndexAddsWhatIsMissing) {
  TGridSetups setups(nullptr);
  TGridSetup* third = GridSetupByIndex(&setups, 2);
  EXPECT_EQ(setups.Count(), 3);
  EXPECT_EQ(third->Index(), 2);
  EXPECT_EQ(GridSetupByIndex(&setups, 0), setups.Items(0));
  EXPECT_EQ(setups.Count(), 3);
  EXPECT_TRUE(setups.Items(1)->Is<TGridSetup>());
}

}  // namespace
}  // namespace qel
