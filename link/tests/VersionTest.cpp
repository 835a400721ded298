/*
 * Checks VersionFromText on well-formed, longer, short, out-of-range and trailing-text inputs, and
 * that the three-byte reply writes, reads back and prints as dotted text.
 */
#include "link/Version.h"

#include <gtest/gtest.h>

namespace linkformat {
namespace {

TEST(VersionReply, ThreeNumbersFromTheFileVersion) {
  struct Case {
    const char* text;
    VersionNumbers numbers;
  };
  for (Case c : {Case{"4.0.19", {4, 0, 19}}, Case{"1.0.0.0", {1, 0, 0}}, Case{"", {0, 0, 0}},
                 Case{"4.0", {0, 0, 0}}, Case{"4.0.256", {0, 0, 0}}, Case{"4.x.1", {0, 0, 0}},
                 Case{"4.0.19beta", {0, 0, 0}}}) {
    EXPECT_EQ(VersionFromText(c.text), c.numbers) << c.text;
  }
  auto reply = WriteVersionReply({4, 0, 19});
  EXPECT_EQ(reply, (std::array<uint8_t, 3>{4, 0, 19}));
  EXPECT_EQ(ReadVersionReply(reply), (VersionNumbers{4, 0, 19}));
  EXPECT_EQ(VersionText({4, 0, 19}), "4.0.19");
  // Two bytes give no version.
  EXPECT_FALSE(ReadVersionReply(std::span(reply).first(2)));
}

}  // namespace
}  // namespace linkformat
