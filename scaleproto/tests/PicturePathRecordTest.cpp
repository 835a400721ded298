#include "scaleproto/PicturePathRecord.h"

#include <gtest/gtest.h>

#include "scaleproto/HexRecord.h"

namespace scalelink {
namespace {

TEST(PicturePathRecordTest, NumberLengthZeroAndThePathInIso8859_5) {
  // "/opt/pcscale/files/img/plu/" is 27 characters: L = 7 + 27 + 5.
  EXPECT_EQ(PicturePathRecord(10001, "2.bmp"),
            "00010001002700" + StrToHex("/opt/pcscale/files/img/plu/2.bmp"));
  // Р (D0 in Windows-1251) is C0 in ISO 8859-5, and E0 in cp866.
  EXPECT_EQ(PicturePathRecord(10000, "\xD0.bmp")->substr(14 + 54), "C02E626D70");
  EXPECT_EQ(PicturePathRecord(10000, "\xD0.bmp", common::kWin1251ToCp866)->substr(14 + 54),
            "902E626D70");
  EXPECT_FALSE(PicturePathRecord(100000000, "2.bmp"));
}

}  // namespace
}  // namespace scalelink
