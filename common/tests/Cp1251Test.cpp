/*
 * Checks the Windows-1251 conversions against the system's iconv: all 256 single bytes in both
 * directions, a Russian sentence there and back, and the question mark or -1 that stands for what
 * the page cannot hold.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

#include "platform/Iconv.h"

namespace common {
namespace {

TEST(Cp1251Test, EveryByteMatchesTheSystemCodec) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    auto expected = platform::SystemConvert("CP1251", "UTF-8", one);
    if (!expected) {
      // The one byte without a character in the code page.
      EXPECT_EQ(byte, 0x98);
      continue;
    }
    EXPECT_EQ(Cp1251ToUtf8(one), *expected) << "byte " << byte;
    // Converting the expected UTF-8 back must give the same single byte, so every byte the code
    // page defines maps one-to-one.
    EXPECT_EQ(Utf8ToCp1251(*expected), one) << "byte " << byte;
  }
}

TEST(Cp1251Test, RussianTextRoundTrips) {
  const std::string utf8 = "Колбаса «Докторская» №1, ёж";
  auto cp1251 = Utf8ToCp1251(utf8);
  EXPECT_EQ(cp1251, *platform::SystemConvert("UTF-8", "CP1251", utf8));
  EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
}

TEST(Cp1251Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD"
                         "b"),
            "a?b");                           // a CJK character
  EXPECT_EQ(Utf8ToCp1251("\xFF\xC3"), "??");  // broken UTF-8
  EXPECT_EQ(UnicodeToCp1251(0xFFFD), -1);
}

}  // namespace
}  // namespace common
