/*
 * Checks the markers block byte for byte against a hand-written layout, reads that layout back,
 * and tests the 1400-byte limit on its texts.
 */
#include "link/MarkersBlock.h"

#include <gtest/gtest.h>

namespace linkformat {
namespace {

using Bytes = std::vector<uint8_t>;

MarkersBlock TwoPackers() {
  MarkersBlock b;
  b.pollInterval = 0x0102;
  b.barFormat = 3;
  b.ticketFormat = 4;
  b.labelWidth = 58;
  b.ingrFontSize = 5;
  b.cutSecondRow = 6;
  b.ipPrefix = {127, 0, 4};
  b.textToOem = 7;
  b.longBarcode = 8;
  b.textCentered = 9;
  b.distance = 0x0A0B0C0D;
  b.beltSpeed = 14;
  b.axSpeed = 0x0F101112;
  b.hdWidth = 19;
  // Two packers show that all numbers travel before all types.
  b.packers = {{.number = 21, .type = 4}, {.number = 22, .type = 4}};
  b.uploadMultiBarcodes = 1;
  b.multibarcodeTypes = {31, 32, 33, 34};
  b.itogBarFormat = 35;
  b.lvCode = 36;
  b.indPack = 37;
  b.restart = 38;
  b.restartDelay = 39;
  b.pluRow1 = 40;
  b.pluRow2 = 41;
  b.manualPluSeparator = 42;
  b.multibarcodeData = {"A", "B", "", "D"};
  b.exportFileDir = "/e";
  b.logFileDir = "/l";
  b.mask = "*.*";
  b.barPrefix = "22";
  return b;
}

TEST(MarkersBlock, WritesEveryFieldInItsPlaceAndReadsItBack) {
  // Multi-byte values go low byte first (0x0102 as 0x02 0x01), the fixed ones appear as 1 without
  // being set, and an empty text is a lone ETX.
  const Bytes expected = {
      0x07, 0x02, 0x01, 3,   4,    58,   5,    1,    6,   127, 0,   4,   7,   8,   1, 9,   0x0D,
      0x0C, 0x0B, 0x0A, 14,  0x12, 0x11, 0x10, 0x0F, 19,  2,   21,  22,  4,   4,   1, 31,  32,
      33,   34,   35,   36,  37,   38,   39,   40,   41,  42,  'A', 3,   'B', 3,   3, 'D', 3,
      '/',  'e',  3,    '/', 'l',  3,    '*',  '.',  '*', 3,   '2', '2', 3,   0x04};
  Bytes bytes;
  std::string reason;
  ASSERT_TRUE(WriteMarkersBlock(TwoPackers(), bytes, reason)) << reason;
  EXPECT_EQ(bytes, expected);
  MarkersBlock read;
  auto outcome = ReadMarkersBlock(expected, read);
  ASSERT_EQ(outcome.status, ReadStatus::kComplete) << outcome.reason;
  EXPECT_EQ(read, TwoPackers());
}

TEST(MarkersBlock, TextsAreLimitedTo1400BytesWithTheirEnds) {
  MarkersBlock block = TwoPackers();
  // 1383 x's, eight ETX bytes and the nine characters of the other texts make exactly 1400, which
  // is accepted.
  block.multibarcodeData = {std::string(1400 - 8 - 9, 'x'), "", "", ""};
  block.exportFileDir = "/e";
  block.logFileDir = "/l";
  block.mask = "*.*";
  block.barPrefix = "22";
  Bytes bytes;
  std::string reason;
  ASSERT_TRUE(WriteMarkersBlock(block, bytes, reason)) << reason;
  // One more byte makes 1401, which writing refuses.
  block.multibarcodeData[1] = "y";
  EXPECT_FALSE(WriteMarkersBlock(block, bytes, reason));
  EXPECT_NE(reason.find("1400"), std::string::npos) << reason;
}

}  // namespace
}  // namespace linkformat
