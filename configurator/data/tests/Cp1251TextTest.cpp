/*
 * Checks conversion between code page 1251 bytes and Unicode text: every assigned byte survives a
 * round trip, and text with a character outside the code page converts to no value rather than to
 * a lossy string.
 */
#include "configurator/data/Cp1251Text.h"

#include <gtest/gtest.h>

namespace configurator {
namespace {

TEST(Cp1251TextTest, EveryDefinedByteComesBackUnchanged) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x98) continue;  // the one byte the code page leaves unassigned
    std::string cp1251(1, static_cast<char>(byte));
    EXPECT_EQ(ToCp1251(FromCp1251(cp1251)), cp1251) << "byte " << byte;
  }
}

TEST(Cp1251TextTest, RussianTextTakesItsCodePageBytes) {
  EXPECT_EQ(ToCp1251(QStringLiteral("Весы №5")), std::string("\xC2\xE5\xF1\xFB \xB9\x35"));
  EXPECT_EQ(FromCp1251("\xC2\xE5\xF1\xFB"), QStringLiteral("Весы"));
}

TEST(Cp1251TextTest, ACharacterTheCodePageCannotHoldIsRefused) {
  EXPECT_EQ(ToCp1251(QStringLiteral("Весы 😀")), std::nullopt);
  EXPECT_EQ(ToCp1251(QStringLiteral("中")), std::nullopt);
}

}  // namespace
}  // namespace configurator
