/*
 * Checks that an exception reports its own class name and its ancestors by name, and keeps its
 * dynamic type when cloned.
 */
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(Exceptions, ClassNamesAndAncestry) {
  EVariantTypeCastError e("Invalid variant type cast");
  EXPECT_STREQ(e.ClassName(), "EVariantTypeCastError");
  EXPECT_TRUE(e.InheritsFrom("EVariantError"));
  EXPECT_TRUE(e.InheritsFrom("exception"));
  EXPECT_FALSE(e.InheritsFrom("EConvertError"));
  EXPECT_EQ(EAbort().Message(), "Operation aborted");
}

TEST(Exceptions, CloneKeepsTheDynamicType) {
  std::unique_ptr<Exception> kept;
  try {
    throw EConvertError("bad");
  } catch (const Exception& e) {
    // The clone outlives the handler, so it can be raised after the original is gone.
    kept = e.Clone();
  }
  EXPECT_THROW(kept->Raise(), EConvertError);
}

}  // namespace
}  // namespace qel
