#include "data/qelusersetup.h"

#include <gtest/gtest.h>

#include <memory>

namespace qel {
namespace {

TEST(UserSetup, TheListKeepsItsDescriptorAndFreesItsItems) {
  std::unique_ptr<TObject> desc(Create<TObject>());
  std::unique_ptr<TQELUserSetupObjects> list(Create<TQELUserSetupObjects>(desc.get()));
  EXPECT_EQ(list->ListDesc(), desc.get());
  EXPECT_EQ(list->Count(), 0);
  list->Add(Create<TQELUserSetupObject>());
  list->Add(Create<TQELUserSetupObject>());
  EXPECT_TRUE(list->Objects(1)->Is<TQELUserSetupObject>());
  list.reset();  // the items go with it (the leak checker would see them)
}

}  // namespace
}  // namespace qel
