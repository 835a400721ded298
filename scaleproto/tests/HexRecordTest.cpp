/*
 * Tests the helpers that build scale records as hex text and turn them back into bytes, plus the
 * device-traits table. HexRecordText lays out fields side by side: Decimal writes packed BCD and
 * Hex writes binary, each in a fixed digit width. Fits reports whether every value fitted its
 * width, and HexToBytes turns the finished text into the record's bytes. TraitsOf maps a device
 * type to its row.
 */
#include "scaleproto/HexRecord.h"

#include <gtest/gtest.h>

#include "scaleproto/ModelTraits.h"

namespace scalelink {
namespace {

TEST(HexRecordTest, HexPairToByteReadsEitherCaseAndCountsOtherCharactersAsZero) {
  struct Case {
    const char* text;
    int value;
  };
  // Each character is read on its own and any non-hex character counts as 0: "G1" is 0*16+1 = 1
  // and "1G" is 1*16+0 = 16. A lone "7" gives 7 and the empty string gives 0.
  const Case cases[] = {{"3a", 58}, {"3A", 58}, {"G1", 1},    {"1G", 16}, {"ff", 255},
                        {"7", 7},   {"", 0},    {"F1", 0xF1}, {"--", 0}};
  for (const auto& c : cases) EXPECT_EQ(HexPairToByte(c.text), c.value) << c.text;
}

TEST(HexRecordTest, StrToHexWritesEveryByteAsTwoUpperCaseDigits) {
  // The explicit length 4 keeps the embedded zero byte in the string, so it comes out as "00". 'A'
  // is 0x41 and gives "41".
  EXPECT_EQ(StrToHex(std::string("A\x8F\x00\xFF", 4)), "418F00FF");
  EXPECT_EQ(StrToHex(""), "");
}

TEST(HexRecordTest, DecimalDigitsBecomePackedBcdAndHexDigitsBinary) {
  HexRecordText text;
  text.Decimal(123, 8);  // record number 123 -> 00 00 01 23
  text.Hex(71, 4);       // record length 71 -> 00 47
  text.Hex(0x8D, 2);
  EXPECT_TRUE(text.Fits());
  EXPECT_EQ(text.Str(),
            "00000123"
            "0047"
            "8D");
  uint8_t bytes[7] = {};
  // Fourteen hex characters make 7 bytes, and the return value is the count written.
  EXPECT_EQ(HexToBytes(text.Str(), bytes), 7u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7),
            (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x23, 0x00, 0x47, 0x8D}));
}

TEST(HexRecordTest, NumberThatDoesNotFitItsDigitsMarksTheRecord) {
  // 500 days x 24 hours = 12000 would need five digits and shift every later field.
  for (int64_t value : {int64_t{12000}, int64_t{-5}}) {
    HexRecordText text;
    // 12000 needs five digits and -5 has no BCD form. In both cases Fits turns false, but the text
    // keeps four characters so later fields stay at their offsets.
    text.Decimal(value, 4);
    EXPECT_FALSE(text.Fits()) << value;
    EXPECT_EQ(text.Str().size(), 4u) << "the text keeps its width";
  }
  HexRecordText text;
  // 0x100 needs three hex digits, which is one more than the two given.
  text.Hex(0x100, 2);
  EXPECT_FALSE(text.Fits());
}

TEST(ModelTraitsTest, EveryDeviceTypeHasItsOwnRowAndUnknownTypesThePlainScale) {
  // Types 0 through 13 each get a row carrying their own number. Out-of-range types such as 14 or
  // -1 fall back to the row of type 0.
  for (int type = 0; type <= 13; ++type) EXPECT_EQ(TraitsOf(type).deviceType, type);
  EXPECT_EQ(TraitsOf(14).deviceType, 0);
  EXPECT_EQ(TraitsOf(-1).deviceType, 0);
}

}  // namespace
}  // namespace scalelink
