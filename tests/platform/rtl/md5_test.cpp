/*
 * Pins MD5Print to lowercase hex for known inputs, and MD5Digest to the raw bytes.
 */
#include "platform/rtl/md5.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(MD5, DigestsOfKnownTexts) {
  // The input is a std::string so that a zero byte inside it is counted: "a\0b" is digested as
  // three bytes.
  const struct {
    std::string bytes;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      // Cyrillic texts are digested as their windows-1251 bytes.
      {"Привет, мир!", "5ba3109591c14902b71103bd5c0250b7"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Print(c.bytes), c.hex) << c.bytes.substr(0, 20);
}

TEST(MD5, RawDigestIsTheSixteenBytesOfThePrintedOne) {
  const std::string raw = MD5Digest("abc");
  ASSERT_EQ(raw.size(), 16u);
  // Without the cast, a signed char holding 0x90 would compare as negative.
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x90);
  EXPECT_EQ(static_cast<unsigned char>(raw[15]), 0x72);
}

}  // namespace
}  // namespace qel
