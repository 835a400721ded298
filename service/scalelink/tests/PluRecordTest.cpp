#include "service/scalelink/PluRecordBuilder.h"

#include <gtest/gtest.h>

#include "common/Cp1251.h"
#include "service/scalelink/ScaleConnection.h"
#include "service/scalelink/tests/LinkTestSupport.h"

namespace scalelink {
namespace {

using testing::Hex;
using Bytes = std::vector<uint8_t>;

// Test texts are UTF-8; import lines are Windows-1251.
std::string W(std::string_view utf8) {
  return common::Utf8ToCp1251(utf8);
}

// Turns lines into PLU packets as the PLU list does, one device at a time.
class PluRecordTest : public ::testing::Test {
 protected:
  PluRecordTest() { settings_.line.importType = 1; }

  // The packet of one line, or nothing when the line is not sent.
  std::optional<Bytes> Packet(const std::string& line) {
    ScaleConnection link("127.0.0.91", 2091, settings_.Traits(), false, {});
    PluRecordBuilder builder(settings_, link.Logger());
    if (!builder.BuildPluRecord(line, state_, lists_)) {
      failureCode_ = builder.FailureCode();
      return std::nullopt;
    }
    record_ = builder.Record();
    size_t length = link.PreparePluPacket(builder.HexRecord());
    return Bytes(link.PacketBuffer().begin(), link.PacketBuffer().begin() + length);
  }
  // Hex bytes followed by zero bytes up to the packet length that the record
  // length gives (record length + 2).
  static Bytes Expected(const std::string& hex, size_t packetLength) {
    Bytes bytes = Hex(hex);
    EXPECT_LE(bytes.size(), packetLength);
    bytes.resize(packetLength, 0);
    return bytes;
  }

  PluSettings settings_;
  importfile::PluLineState state_;
  importfile::UploadRecords lists_;
  PluWorkRecord record_;
  int32_t failureCode_ = 0;
  testing::LogCapture log_;
};

// Common ground of the hand-worked records below (defaults of the settings):
// - status bytes start as 54 00 8D E0 11. A weighed PLU (piece 0, no glaze)
//   clears Status3 bit 7 (8D -> 0D); no ingredients inverts Status4 bit 7
//   (E0 -> 60); a shelf life other than 0 sets Status1 bit 5 (54 -> 74) and
//   keeps Status5 bit 0 (shelf life) and bit 4 (Date5, always 0000).
// - record length: 24, +1 for the label byte (Status3 bit 0), +2 +2 for
//   Status5 bits 4 and 0 = 29; a name line adds its length + 3; the message
//   section always holds line 1, empty and so one space: 1 + 4 = 5.
// - shelf life 3 days with UseByInDays off: 3 x 24 = 72 -> 00 72.
// - price 12.50 -> 00 00 12 50; label LFormatKG 17 -> 11; barcode format 5;
//   item code 2012345 padded to 12 digits + "01" (weighed) -> 20 12 34 50 00 00 01.
// - the data ends with 00; the record lengths count one byte more than the
//   fields (the label byte twice), so the packet ends with zero bytes.
// - "Молоко" in cp866: 8C AE AB AE AA AE; in Windows-1251: CC EE EB EE EA EE.

TEST_F(PluRecordTest, PlainScaleRecordWithCp866Name) {
  settings_.textToOem = true;
  // Length 29 + name (6 + 3) + message (5) = 43 = 2B; packet 45 bytes.
  const std::string plain =
      "F1 25 00 00 01 23 00 2B"
      "74 00 0D 60 11"              // status
      "00 00 12 50"                 // price
      "11 05"                       // label 17, barcode format 5
      "20 12 34 50 00 00 01"        // barcode
      "00 72 00 00"                 // shelf life 72 h, Date5
      "09 06 8C AE AB AE AA AE 0C"  // name: font F0 9 (6 < L1 19), form feed
      "01 01 20 0C"                 // message line 1: font 1, one space
      "00";
  // Every model without a record variant of its own sends the same bytes.
  for (int type : {0, 1, 2, 4, 6, 7, 9, 11, 13}) {
    settings_.deviceType = type;
    EXPECT_EQ(Packet(W(";123;2012345;12.50;0;0;3;Молоко")), Expected(plain, 45)) << type;
  }
}

TEST_F(PluRecordTest, TextToOemOffKeepsWindows1251) {
  EXPECT_EQ(Packet(W(";123;2012345;12.50;0;0;3;Молоко")),
            Expected("F1 25 00 00 01 23 00 2B 74 00 0D 60 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "09 06 CC EE EB EE EA EE 0C"
                     "01 01 20 0C 00",
                     45));
}

TEST_F(PluRecordTest, YoInNamesBecomesYe) {
  // TextToOEM on: ё -> е before the conversion; "Свёкла" -> С в е к л а = 91 A2 A5 AA AB A0.
  settings_.textToOem = true;
  auto packet = Packet(W(";123;2012345;12.50;0;0;3;Свёкла"));
  ASSERT_TRUE(packet);
  EXPECT_EQ(Bytes(packet->begin() + 30, packet->begin() + 39), Hex("09 06 91 A2 A5 AA AB A0 0C"));
  // TextToOEM off: the names are taken as OEM text, whose ё (F1) and Ё (F0)
  // become е (A5) and Е (85).
  settings_.textToOem = false;
  packet = Packet(";123;2012345;12.50;0;0;3;\xF0\xF1");
  ASSERT_TRUE(packet);
  EXPECT_EQ(Bytes(packet->begin() + 30, packet->begin() + 35), Hex("09 02 85 A5 0C"));
}

TEST_F(PluRecordTest, SecondPriceOnTheSm5000IsAZeroBlock) {
  // LoadPrice2 with 10.00 on the line: Status4 bit 3 (60 -> 68), no Extra bit on
  // type 0. Length 54 (instead of 24) + 1 + 4 = 59, + 30 for the block of type 0,
  // + name 9 + message 5 = 103 = 67; packet 105 bytes.
  settings_.textToOem = true;
  settings_.line.loadPrice2 = true;
  EXPECT_EQ(Packet(W(";123;2012345;12.50;0;0;3;Молоко;10.00")),
            Expected("F1 25 00 00 01 23 00 67 74 00 0D 68 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 32 zero digits
                     "00 00 10 00"                                      // price 2: 10.00
                     "00 09 99 99 00 00 00 00 02 00"
                     "09 06 8C AE AB AE AA AE 0C 01 01 20 0C 00",
                     105));
}

TEST_F(PluRecordTest, SecondPriceOnTheBenchIsTheDifferenceWithMarker00) {
  // Type 8: Status5 bit 7 with the second price (11 -> 91). Length 54 + 1 +
  // 2 + 2 + 2 = 61, + name "Хлеб" (4 + 3) + message 5 + 86 = 159 = 9F; packet 161.
  // Price 12.50 - 10.00 = 2.50 -> 00 00 02 50. "Хлеб" in cp866: 95 AB A5 A1.
  settings_.deviceType = 8;
  settings_.textToOem = true;
  settings_.line.loadPrice2 = true;
  EXPECT_EQ(Packet(W(";125;2012345;12.50;0;0;3;Хлеб;10.00")),
            Expected("F1 25 00 00 01 25 00 9F 74 00 0D 68 91 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "00 01 00 00 20 10 00 00 00 00 00 00"  // "00010000" "2010000000000000"
                     "00"                                   // marker of type 8
                     "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                     "00 00 02 50"
                     "00 09 99 99 00 00 00 00 02 00"
                     "09 04 95 AB A5 A1 0C 01 01 20 0C 00",
                     161));
}

TEST_F(PluRecordTest, PackingDateOnTheBench) {
  // Type 8, piece (flag 1): Status1 bit 0 (54 -> 55, with bit 5 75), Status3 bit 7
  // stays (8D) and NetValue 0001 is sent. Shelf life "P150120241030": packing date
  // 15.01.24 10:30, shelf life 0, label LFormatKG_PDateOn 21 = 15, Status5 bit 7
  // (91). Length 43 (instead of 24) + 2 + 1 + 2 + 2 + 2 = 52, + name 7 + message 5
  // + 12 (Status5 bit 7 without second price) = 76 = 4C; packet 78 bytes.
  settings_.deviceType = 8;
  settings_.textToOem = true;
  EXPECT_EQ(Packet(W(";124;2012345;100;1;0;P150120241030;Хлеб")),
            Expected("F1 25 00 00 01 24 00 4C 75 00 8D 60 91 00 01 00 00 15 05"
                     "20 12 34 50 00 00 02"                 // piece: flag digits 02
                     "00 00 00 00"                          // shelf life 0, Date5
                     "00 01"                                // NetValue
                     "00 01 00 00 00 00 00 00 00 00 00 14"  // packing block with a time
                     "00 01 00 00 00 00 00 00 00 00 00 00"  // Extra
                     "09 04 95 AB A5 A1 0C 01 01 20 0C 00"
                     "00 15 01 24 10 30",  // "00", date ddmmyy, time hhmm
                     78));
}

TEST_F(PluRecordTest, GlazeIsAPercentageTareOnTheLinuxScales) {
  // Glaze 20 on types 9, 11, 13: GlazePercent 2000, NetValue 0 (not sent: weighed
  // and no HasGlaze), Status5 bit 7 (91) and Extra[5] bit 4 (10). Length 24 + 1 +
  // 6 + 2 (Extra bit) + 5 (GlazePercent) = 38, + name 7 + message 5 + 12 = 62 = 3E.
  // "Рыба" in cp866: 90 EB A1 A0.
  settings_.textToOem = true;
  lists_.Glaze.Set("126", "20");
  for (int type : {9, 11, 13}) {
    settings_.deviceType = type;
    EXPECT_EQ(Packet(W(";126;2012345;12.50;0;0;3;Рыба")),
              Expected("F1 25 00 00 01 26 00 3E 74 00 0D 60 91 00 00 12 50 11 05"
                       "20 12 34 50 00 00 01 00 72 00 00"
                       "00 01 00 00 00 10 00 00 00 00 00 00"  // Extra
                       "20 00"                                // GlazePercent 2000
                       "09 04 90 EB A1 A0 0C 01 01 20 0C 00",
                       64))
        << type;
  }
}

TEST_F(PluRecordTest, GlazeIsTheNetShareElsewhere) {
  // Glaze 20 on type 0: NetValue (100 - 20) x 100 = 8000; HasGlaze keeps Status3
  // bit 7 (8D) for a weighed PLU. Length 24 + 2 + 1 + 4 = 31, + 7 + 5 = 43 = 2B.
  settings_.textToOem = true;
  lists_.Glaze.Set("127", "20");
  EXPECT_EQ(Packet(W(";127;2012345;12.50;0;0;3;Рыба")),
            Expected("F1 25 00 00 01 27 00 2B 74 00 8D 60 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "80 00"  // NetValue 8000
                     "09 04 90 EB A1 A0 0C 01 01 20 0C 00",
                     45));
  // On type 8 the same glaze is a percentage only with NonPcGlazeToPercentageTare.
  settings_.deviceType = 8;
  EXPECT_EQ(Packet(W(";127;2012345;12.50;0;0;3;Рыба"))->at(12), 0x11);
  settings_.nonPcGlazeToPercentageTare = true;
  EXPECT_EQ(Packet(W(";127;2012345;12.50;0;0;3;Рыба"))->at(12), 0x91);
}

TEST_F(PluRecordTest, BenchPlatformPutsBarPrefixBeforeTheItemCode) {
  // Type 3: BarPrefix "22" + item code from its third character "12345".
  settings_.deviceType = 3;
  settings_.textToOem = true;
  auto packet = Packet(W(";123;2012345;12.50;0;0;3;Молоко"));
  ASSERT_TRUE(packet);
  EXPECT_EQ(Bytes(packet->begin() + 19, packet->begin() + 26), Hex("22 12 34 50 00 00 01"));
}

TEST_F(PluRecordTest, Sm700TakesIso8859TextAndThePluNumberFromTheBarcode) {
  // Type 5 with PluInBarcode 5: the five characters from the third of 2012345,
  // 12345, are the record number. Texts go on from cp866 to ISO 8859-5:
  // М о л о к о = BC DE DB DE DA DE.
  settings_.deviceType = 5;
  settings_.textToOem = true;
  settings_.pluInBarcode = 5;
  EXPECT_EQ(Packet(W(";123;2012345;12.50;0;0;3;Молоко")),
            Expected("F1 25 00 01 23 45 00 2B 74 00 0D 60 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "09 06 BC DE DB DE DA DE 0C 01 01 20 0C 00",
                     45));
}

TEST_F(PluRecordTest, BenchLoadedOneByOne) {
  // Type 8 with ImportType 3 and LongBarCode: flag digits 51; the name layout of
  // 58 mm labels is 30/30/30 with font 6. Length 29 + 7 + 5 = 41 = 29.
  settings_.deviceType = 8;
  settings_.textToOem = true;
  settings_.longBarcode = true;
  settings_.line.importType = 3;
  EXPECT_EQ(Packet(W(";128;2012345;12.50;0;0;3;0;;Хлеб")),
            Expected("F1 25 00 00 01 28 00 29 74 00 0D 60 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 51 00 72 00 00"
                     "06 04 95 AB A5 A1 0C 01 01 20 0C 00",
                     43));
}

}  // namespace
}  // namespace scalelink
