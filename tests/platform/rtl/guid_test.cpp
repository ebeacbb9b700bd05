/*
 * Checks that GUID text is parsed into the fields of TGUID and printed back, and that malformed
 * text raises EConvertError with the input quoted in the message. The interface IDs serve as known
 * values for both directions.
 */
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/interfaces.h"

namespace qel {
namespace {

TEST(GUID, ReadsAndWritesTheBracedForm) {
  const TGUID dispatch = StringToGUID("{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(dispatch, IDispatch::IID);
  EXPECT_EQ(GUIDToString(IInterface::IID), "{00000000-0000-0000-C000-000000000046}");

  // Input may mix upper and lower case, but printing gives upper case. The last two groups fill D4
  // in text order, so D4[0] is AB and D4[7] is 89.
  const TGUID mixed = StringToGUID("{abcdef01-2345-6789-aBcD-ef0123456789}");
  EXPECT_EQ(mixed.D1, 0xABCDEF01u);
  EXPECT_EQ(mixed.D2, 0x2345u);
  EXPECT_EQ(mixed.D3, 0x6789u);
  EXPECT_EQ(mixed.D4[0], 0xAB);
  EXPECT_EQ(mixed.D4[7], 0x89);
  EXPECT_EQ(GUIDToString(mixed), "{ABCDEF01-2345-6789-ABCD-EF0123456789}");
}

TEST(GUID, RefusesEverythingElse) {
  for (const char* text : {"", "00020400-0000-0000-C000-000000000046",
                           "{00020400-0000-0000-C000-00000000004}",
                           "{00020400-0000-0000-C000-0000000000461}",
                           "{00020400+0000-0000-C000-000000000046}",
                           "{0002040G-0000-0000-C000-000000000046}",
                           " {00020400-0000-0000-C000-000000000046}",
                           "{00020400-0000-0000-C0000-00000000046}"}) {
    try {
      StringToGUID(text);
      // This failure is non-fatal, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted " << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "\"" + std::string(text) + "\" is not a valid GUID value");
    }
  }
}

}  // namespace
}  // namespace qel
