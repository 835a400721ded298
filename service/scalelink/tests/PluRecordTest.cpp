#include "service/scalelink/PluRecordBuilder.h"

#include <gtest/gtest.h>

#include "scaleproto/ScaleConnection.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

using testing::Hex;
using Bytes = std::vector<uint8_t>;
using testsupport::W;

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
    size_t length = link.PreparePluPacket(builder.RecordBytes());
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
  testing::ServiceLogCapture log_;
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

// Bytes of a packet from offset, count of them.
Bytes Slice(const std::optional<Bytes>& packet, size_t offset, size_t count) {
  if (!packet || packet->size() < offset + count) return {};
  return Bytes(packet->begin() + static_cast<long>(offset),
               packet->begin() + static_cast<long>(offset + count));
}

// Offsets in a packet: 13 price (4 bytes), 17 label format, then barcode format and digits.
TEST_F(PluRecordTest, PricesAreWholeKopecksInEightDigits) {
  struct Case {
    const char* price;
    const char* bcd;
  };
  const Case cases[] = {{"12.5", "00 00 12 50"},
                        {"12,50", "00 00 12 50"},
                        {"12", "00 00 12 00"},
                        {"012.50", "00 00 12 50"},
                        {"999999.9", "99 99 99 90"},
                        // More than two decimals are rounded half away from zero.
                        {"1.234", "00 00 01 23"},
                        {"1.235", "00 00 01 24"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Slice(Packet(std::string(";123;2012345;") + c.price + ";0;0;3;x"), 13, 4), Hex(c.bcd))
        << c.price;
  }
  EXPECT_TRUE(log_.Contains(
      "                        ScaleThread 127.0.0.91 Цена 1.234 округлена до 1.23, plu 123"));
}

TEST_F(PluRecordTest, PriceThatDoesNotFitIsRefusedNotCut) {
  EXPECT_FALSE(Packet(";123;2012345;9999999;0;0;3;x"));
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 Ошибка. Цена 9999999 "
                    "не помещается в запись весов, plu 123"));
}

TEST_F(PluRecordTest, PluNumbers) {
  EXPECT_EQ(Slice(Packet(";0000123;2012345;1;0;0;3;x"), 2, 4), Hex("00 00 01 23"));
  EXPECT_EQ(Slice(Packet(";999997;2012345;1;0;0;3;x"), 2, 4), Hex("00 99 99 97"));
  EXPECT_FALSE(Packet(";999998;2012345;1;0;0;3;x"));
  EXPECT_FALSE(Packet(";12a;2012345;1;0;0;3;x"));
  EXPECT_TRUE(log_.Contains(
      "                        ScaleThread 127.0.0.91 Ошибка преобразования PLU = 999998 из "
      "значения 999998"));
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 Ошибка преобразования PLU = 0 "
                    "из значения 12a"));
}

TEST_F(PluRecordTest, GroupOfAPlu) {
  struct Case {
    int deviceType;
    bool ftpMode;
    const char* line;
    uint16_t group;
  };
  settings_.pluGroups.Set("123", "12");
  const Case cases[] = {
      {0, false, ";123;2012345;1;0;0;3;x", 2455},   // TCP scales: always 2455
      {11, false, ";123;2012345;1;0;0;3;x", 2455},  // an FTP model loaded over TCP
      {11, true, ";123;2012345;1;0;0;3;x", 12},     // by FTP: its key line's group
      {11, true, ";124;2012345;1;0;0;3;x", 997},    // in no group
      {12, true, ";124;2012345;1;0;0;3;x", 0},      // in no group on the RM-5800
      {12, true, ";0123;2012345;1;0;0;3;x", 12},    // the PLU as a number
  };
  for (const auto& c : cases) {
    settings_.deviceType = c.deviceType;
    settings_.ftpMode = c.ftpMode;
    Packet(c.line);
    EXPECT_EQ(record_.groupCode, c.group) << c.deviceType << " " << c.line;
  }
}

TEST_F(PluRecordTest, BarcodeFlagsAndFormats) {
  struct Case {
    bool longBarcode, constBarcode;
    const char* piece;
    const char* bytes;  // barcode format and the 14 digits
  };
  const Case cases[] = {
      {false, false, "0", "05 20 12 34 50 00 00 01"},
      {false, false, "1", "07 20 12 34 50 00 00 02"},  // BarcodeFormatPiece 7
      {true, false, "0", "05 20 12 34 50 00 00 81"},
      {true, false, "1", "07 20 12 34 50 00 00 82"},
      {false, true, "1", "08 20 12 34 50 00 00 02"},  // constant barcode: format 8
      {false, true, "0", "05 20 12 34 50 00 00 01"},
  };
  settings_.barcodeFormatPiece = 7;
  for (const auto& c : cases) {
    settings_.longBarcode = c.longBarcode;
    settings_.constBarcode = c.constBarcode;
    auto packet = Packet(std::string(";123;2012345;1;") + c.piece + ";0;3;x");
    EXPECT_EQ(Slice(packet, 18, 8), Hex(c.bytes)) << c.longBarcode << c.constBarcode << c.piece;
  }
}

TEST_F(PluRecordTest, LabelFormats) {
  settings_.labelFormats = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
  EXPECT_EQ(Slice(Packet(";1;2012345;1;0;0;3;x"), 17, 1), Hex("21"));
  // Per 100 g: LFormat100G and Status2 bit 1.
  auto packet = Packet(";1;2012345;1;0;1;3;x");
  EXPECT_EQ(Slice(packet, 17, 1), Hex("23"));
  EXPECT_EQ(Slice(packet, 9, 1), Hex("02"));
  // LoadPrice2 without a second price on the line: the NoPrice2 formats.
  settings_.line.loadPrice2 = true;
  EXPECT_EQ(Slice(Packet(";1;2012345;1;0;0;3;x"), 17, 1), Hex("22"));
  EXPECT_EQ(Slice(Packet(";1;2012345;1;0;1;3;x"), 17, 1), Hex("24"));
  // A label format on the line (field 10) wins; 116 sends none and clears Status3 bit 0.
  settings_.line.loadPrice2 = false;
  EXPECT_EQ(Slice(Packet(";1;2012345;1;0;0;3;x;;;9"), 17, 1), Hex("09"));
  packet = Packet(";1;2012345;1;0;0;3;x;;;116");
  EXPECT_EQ(Slice(packet, 10, 1), Hex("0C"));
  EXPECT_EQ(Slice(packet, 17, 8), Hex("05 20 12 34 50 00 00 01")) << "no label byte";
}

TEST_F(PluRecordTest, ShelfLife) {
  struct Case {
    bool useByInDays;
    uint8_t forceDays;
    const char* shelf;
    const char* status1;
    const char* status5;
    const char* field;  // shelf life and Date5 after the barcode, at 26
  };
  const Case cases[] = {
      {false, 0, "3", "74", "11", "00 72 00 00"},  // hours: 3 x 24
      {true, 0, "3", "74", "11", "00 03 00 00"},
      {false, 1, "3", "74", "11", "00 03 00 00"},
      // No shelf life: Status1 bits 2 and 5 and Status5 bits 0 and 1 cleared, no field.
      {false, 0, "0", "50", "10", "00 00 09 01"},
  };
  for (const auto& c : cases) {
    settings_.useByInDays = c.useByInDays;
    settings_.forceExpDateInDays = c.forceDays;
    auto packet = Packet(std::string(";1;2012345;1;0;0;") + c.shelf + ";x");
    EXPECT_EQ(Slice(packet, 8, 1), Hex(c.status1)) << c.shelf;
    EXPECT_EQ(Slice(packet, 12, 1), Hex(c.status5)) << c.shelf;
    EXPECT_EQ(Slice(packet, 26, 4), Hex(c.field)) << c.shelf;
  }
  // 500 days in hours would need five digits and shift every later field.
  EXPECT_FALSE(Packet(";1;2012345;1;0;0;500;x"));
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 Ошибка. Поле записи "
                    "PLU 1 не помещается в запись весов"));
}

TEST_F(PluRecordTest, ImportType2GivesUsedByAndItsLabel) {
  // FromType2: label 25 = 19, UseBy 3, ShelfLife 2. Status1 bit 3 (74 -> 7C),
  // Status5 bit 2 (11 -> 15). Length 24 + 1 + 2 + 2 + 2 = 31, + 9 + 5 = 45 = 2D.
  settings_.line.importType = 2;
  settings_.textToOem = true;
  EXPECT_EQ(Packet(W(";2012345;123;;;0;0;12.50;3;;;25;Молоко")),
            Expected("F1 25 00 00 01 23 00 2D 7C 00 0D 60 15 00 00 12 50 19 05"
                     "20 12 34 50 00 00 01"
                     "00 02 00 03 00 00"  // shelf life 2, used by 3, Date5
                     "09 06 8C AE AB AE AA AE 0C 01 01 20 0C 00",
                     47));
}

TEST_F(PluRecordTest, TareAndPictures) {
  // DeviceTare: the tare of field 12 (50) with Status3 bit 6 (0D -> 4D), after Date5.
  settings_.deviceTare = true;
  auto packet = Packet(";1;2012345;1;0;0;3;x;;;;;50");
  EXPECT_EQ(Slice(packet, 10, 1), Hex("4D"));
  EXPECT_EQ(Slice(packet, 30, 2), Hex("00 50"));
  // Picture index 7 is the third of the device's IMAGES, Img10 fills slot 10;
  // Status5 bit 6 (11 -> 51) and ten BCD slots after Date5. The picture bit
  // adds 6 to the name line: length 29 + (1 + 3 + 6) + 5 = 44 = 2C.
  settings_.deviceTare = false;
  settings_.deviceImages = {-1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1};
  settings_.img10 = true;
  packet = Packet(";1;2012345;1;0;0;3;x;;7");
  EXPECT_EQ(Slice(packet, 6, 2), Hex("00 2C"));
  EXPECT_EQ(Slice(packet, 12, 1), Hex("51"));
  EXPECT_EQ(Slice(packet, 30, 10), Hex("03 00 00 00 00 00 00 00 00 10"));
}

TEST_F(PluRecordTest, IngredientLines) {
  // "мука;сахар;;соль": four lines, the empty one sent as a space; each line
  // font IngrFontSize 1, its length, its text, 0D between lines and 0C after the
  // last. Status4 keeps bit 7 (E0). Length 29 + name 9 + ingredients (4+3) +
  // (5+3) + (1+3) + (4+3) + message 5 = 69 = 45.
  settings_.textToOem = true;
  lists_.Ingredients.Set("123", W("мука;сахар;;соль"));
  EXPECT_EQ(Packet(W(";123;2012345;12.50;0;0;3;Молоко")),
            Expected("F1 25 00 00 01 23 00 45 74 00 0D E0 11 00 00 12 50 11 05"
                     "20 12 34 50 00 00 01 00 72 00 00"
                     "09 06 8C AE AB AE AA AE 0C"
                     "01 04 AC E3 AA A0 0D"     // мука
                     "01 05 E1 A0 E5 A0 E0 0D"  // сахар
                     "01 01 20 0D"              // the empty line
                     "01 04 E1 AE AB EC 0C"     // соль
                     "01 01 20 0C 00",
                     71));
}

TEST_F(PluRecordTest, IngredientsBeyondTheRowsBecomeMessages) {
  settings_.ingrRowCount = 2;
  lists_.Ingredients.Set("123", "a;b;c;d");
  ASSERT_TRUE(Packet(";123;2012345;1;0;0;3;x"));
  EXPECT_EQ(record_.ingredientLineCount, 2u);
  EXPECT_EQ(record_.messageLines, (std::vector<std::string>{"c", "d"}));
  // Not when the load brought messages of its own.
  lists_.Messages.Set("999", "other");
  ASSERT_TRUE(Packet(";123;2012345;1;0;0;3;x"));
  EXPECT_TRUE(record_.messageLines.empty());
}

TEST_F(PluRecordTest, AutomaticIngredientLines) {
  // Width 70 - 10 x IngrFontSize 1 = 60: 130 characters make three lines.
  settings_.ingrAutoFormat = true;
  lists_.Ingredients.Set("123", std::string(130, 'a'));
  ASSERT_TRUE(Packet(";123;2012345;1;0;0;3;x"));
  EXPECT_EQ(
      record_.ingredientLines,
      (std::vector<std::string>{std::string(60, 'a'), std::string(60, 'a'), std::string(10, 'a')}));
  EXPECT_EQ(record_.ingredientLineCount, 3u);
}

TEST_F(PluRecordTest, ThanksStringGivesAnEmptyIngredientLine) {
  // Without ingredients but with UseThanksString: Status4 bit 2 (E4), Byte100 01
  // after Date5, and ingredient line 1 as one space.
  settings_.useThanksString = true;
  auto packet = Packet(";1;2012345;1;0;0;3;x");
  EXPECT_EQ(Slice(packet, 11, 1), Hex("E4"));
  EXPECT_EQ(Slice(packet, 30, 1), Hex("01"));
  EXPECT_EQ(Slice(packet, 31, 12), Hex("09 01 78 0C 01 01 20 0C 01 01 20 0C"));
}

TEST_F(PluRecordTest, MessagesAndTheProductionDate) {
  lists_.Messages.Set("123", "keep cold;+4");
  ASSERT_TRUE(Packet(";0123;2012345;1;0;0;3;x"));
  EXPECT_EQ(record_.messageLines, (std::vector<std::string>{"keep cold", "+4"}));
  // DatetimeInPLUName: "null" goes, the text from "Изгот:" on becomes message line 1.
  settings_.datetimeInPluName = true;
  ASSERT_TRUE(Packet(W(";0123;2012345;1;0;0;3;Молоко null Изгот:01.01.24")));
  ASSERT_EQ(record_.nameLines.size(), 1u);
  EXPECT_EQ(record_.nameLines[0].text, W("Молоко"));
  EXPECT_EQ(record_.messageLines, (std::vector<std::string>{W("Изгот:01.01.24"), "+4"}));
}

TEST_F(PluRecordTest, TwoGroupRanges) {
  settings_.twoGroupMode = true;
  settings_.loadLabels = true;
  struct Case {
    int range;
    const char* plu;
    bool sent;
    int code;
  };
  const Case cases[] = {{0, "420", true, 0},   {0, "421", false, 18}, {1, "501", true, 0},
                        {1, "500", false, 19}, {2, "1480", true, 0},  {2, "1481", false, 23},
                        {3, "1501", true, 0},  {3, "1751", false, 24}};
  for (const auto& c : cases) {
    settings_.pluRange = c.range;
    failureCode_ = 0;
    EXPECT_EQ(Packet(std::string(";") + c.plu + ";2012345;1;0;0;3;x").has_value(), c.sent) << c.plu;
    EXPECT_EQ(failureCode_, c.code) << c.plu;
  }
  EXPECT_TRUE(
      log_.Contains("                        Ошибка. Режим двух групп. Plu 1751. Для весов "
                    "с выпечкой номера plu должны быть от 1501 до 1750"));
}

// Records whose digits do not fall on whole bytes, or that combine the blocks
// of the second price, the packing date and the glaze: the bytes the scales
// have always received from such lines.
struct AwkwardRecord {
  const char* what;
  int deviceType;
  bool loadPrice2;
  bool img10;
  const char* line;
  const char* bytes;  // then zero bytes up to the packet length
  size_t packetLength;
};

const AwkwardRecord kAwkwardRecords[] = {
    {"packing date of five digits: the last one goes unsent", 8, false, false,
     ";124;2012345;100;1;0;P1501202;Хлеб",
     "F1 25 00 00 01 24 00 4C 75 00 8D 60 91 00 01 00 00 15 05 20 12 34 50 00 00 02"
     "00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 04 00 01 00 00 00 00 00 00"
     "00 00 00 00 09 04 95 AB A5 A1 0C 01 01 20 0C 00 00 15 01",
     78},
    {"packing time of three characters, one a letter", 8, false, false,
     ";124;2012345;100;1;0;P150120241a3;Хлеб",
     "F1 25 00 00 01 24 00 4C 75 00 8D 60 91 00 01 00 00 15 05 20 12 34 50 00 00 02"
     "00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 14 00 01 00 00 00 00 00 00"
     "00 00 00 00 09 04 95 AB A5 A1 0C 01 01 20 0C 00 00 15 01 24 1A",
     78},
    {"packing date without a time", 8, false, false, ";124;2012345;100;1;0;P15012024;Хлеб",
     "F1 25 00 00 01 24 00 4C 75 00 8D 60 91 00 01 00 00 15 05 20 12 34 50 00 00 02"
     "00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 04 00 01 00 00 00 00 00 00"
     "00 00 00 00 09 04 95 AB A5 A1 0C 01 01 20 0C 00 00 15 01 24",
     78},
    {"item code with letters: hex digits stand, others are 0", 0, false, false,
     ";1;20AB3cZ;1;0;0;3;x",
     "F1 25 00 00 00 01 00 26 74 00 0D 60 11 00 00 01 00 11 05 20 AB 3C 00 00 00 01"
     "00 72 00 00 09 01 78 0C 01 01 20 0C",
     40},
    {"pictures and no name", 0, false, true, ";1;2012345;1;0;0;3;;;7",
     "F1 25 00 00 00 01 00 2B 74 00 0D 60 51 00 00 01 00 11 05 20 12 34 50 00 00 01"
     "00 72 00 00 03 00 00 00 00 00 00 00 00 10 01 01 20 0C",
     45},
    {"second price with the glaze percentage", 9, true, false,
     ";126;2012345;12.50;0;0;3;Рыба;10.00",
     "F1 25 00 00 01 26 00 B5 74 00 0D E8 91 00 00 12 50 11 05 20 12 34 50 00 00 01"
     "00 72 00 00 00 01 00 00 20 10 00 00 00 00 00 00 7F 20 00 00 00 00 00 00 00 00"
     "00 00 00 00 00 00 00 00 00 00 00 10 00 00 09 99 99 00 00 00 00 02 00 09 04 90"
     "EB A1 A0 0C 01 04 AC E3 AA A0 0D 01 05 E1 A0 E5 A0 E0 0C 01 01 20 0C",
     183},
    {"second price, glaze and packing date on the bench", 8, true, false,
     ";126;2012345;12.50;1;0;P150120241030;Рыба;10.00",
     "F1 25 00 00 01 26 00 B0 75 00 8D E8 91 00 00 12 50 15 05 20 12 34 50 00 00 02"
     "00 00 00 00 80 00 00 01 00 00 20 10 00 00 00 00 00 14 00 00 01 00 00 00 00 00"
     "00 00 00 00 00 00 00 00 00 00 00 00 00 02 50 00 09 99 99 00 00 00 00 02 00 09"
     "04 90 EB A1 A0 0C 01 04 AC E3 AA A0 0D 01 05 E1 A0 E5 A0 E0 0C 01 01 20 0C 00"
     "00 15 01 24 10 30",
     178},
};

class AwkwardRecordTest : public PluRecordTest {
 protected:
  AwkwardRecordTest() {
    settings_.textToOem = true;
    settings_.deviceImages = {-1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1};
    lists_.Glaze.Set("126", "20");
    lists_.Ingredients.Set("126", W("мука;сахар"));
  }
  void Use(const AwkwardRecord& record) {
    settings_.deviceType = record.deviceType;
    settings_.line.loadPrice2 = record.loadPrice2;
    settings_.img10 = record.img10;
  }
};

TEST_F(AwkwardRecordTest, KeepTheirBytes) {
  for (const auto& record : kAwkwardRecords) {
    Use(record);
    EXPECT_EQ(Packet(W(record.line)), Expected(record.bytes, record.packetLength)) << record.what;
  }
}

TEST_F(AwkwardRecordTest, OneBuilderForAWholeListLeavesNothingOfARecordInTheNext) {
  // The bench's records, long and short, with a refused line between them, by
  // the one builder of a load: each the same as when built alone.
  Use(kAwkwardRecords[0]);
  settings_.line.loadPrice2 = true;
  ScaleConnection link("127.0.0.91", 2091, settings_.Traits(), false, {});
  PluRecordBuilder builder(settings_, link.Logger());
  const char* const lines[] = {";126;2012345;12.50;1;0;P150120241030;Рыба;10.00",
                               ";124;2012345;100;1;0;P1501202;Хлеб",
                               ";125;2012345;0;1;0;3;Соль",  // price 0: not sent
                               ";124;2012345;100;1;0;P150120241a3;Хлеб",
                               ";127;2012345;12.50;0;0;3;Рыба;10.00",
                               ";128;2012345;1;0;0;3;x"};
  for (const char* line : lines) {
    const bool built = builder.BuildPluRecord(W(line), state_, lists_);
    const std::optional<Bytes> alone = Packet(W(line));
    ASSERT_EQ(built, alone.has_value()) << line;
    if (!built) {
      EXPECT_TRUE(builder.RecordBytes().empty()) << line;
      continue;
    }
    size_t length = link.PreparePluPacket(builder.RecordBytes());
    EXPECT_EQ(Bytes(link.PacketBuffer().begin(), link.PacketBuffer().begin() + length), *alone)
        << line;
  }
}

TEST_F(PluRecordTest, FileScalesGetTheWorkRecordOnly) {
  for (int type : {10, 12}) {
    settings_.deviceType = type;
    EXPECT_EQ(Packet(";1;2012345;1;0;0;3;x"), Bytes{}) << type;
    EXPECT_EQ(record_.pluNo, 1);
  }
}

}  // namespace
}  // namespace scalelink
