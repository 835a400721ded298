#include "service/scalelink/CsvLines.h"

#include <gtest/gtest.h>

#include "service/scalelink/CsvFiles.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink {
namespace {

// PLU 42 at 12.50 by weight, label format 17, barcode format 5, item code
// 2012345 (barcode digits 20123450000001), group 997, one name line "Хлеб" in
// cp866 (Х 95, л AB, е A5, б A1) in font 3.
PluWorkRecord Bread() {
  PluWorkRecord record;
  record.pluNo = 42;
  record.price = 125000;  // x 10000
  record.labelNo = 17;
  record.barcodeFormat = 5;
  record.barcodeData = "20123450000001";
  record.groupCode = 997;
  record.nameLines = {{"\x95\xAB\xA5\xA1", 3}};
  return record;
}

TEST(CsvLinesTest, Sm120PluLineFieldByField) {
  const std::string expected =
      "000042,"                             // 1 PLU, "%.6d"
      "0,0,0,0,1,1,0,1,0,0,0,0,0,0,0,0,0,"  // 2-18: by weight, no sell-by date, no glaze
      "1250,"                               // 19 price in hundredths
      "017,0,05,"                           // 20 label format, 21, 22 barcode format
      "20,1234500000,,0,1,"                 // 23-27 barcode digits 1-2, 3-12, empty, 0, digit 14
      "000997,000000,"                      // 28 group "%6.6d", 29
      "000,0000,000,000,0000,000000,"       // 30-35 dates
      "0000,0001,00,0,0000,"                // 36 tare, 37 net value 1, 38 byte 96, 39, 40 no glaze
      "00,00,00,00,00,00,00,00,00,00,"      // 41-50 picture slots 1 and 10 around eight 00
      "000042,000042,"                      // 51, 52
      "000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"
      "000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"  // 53-74
      "010101,0000,371231,0000,"                                                       // 75-78
      "000000,000000,000000,000000,00,"                   // 79-83 without a second price
      "0,0,0,0,0,0,0,0,0,"                                // 84-92
      "000000,000000,000000,000000,000000,"               // 93-97
      "00000000,00000000,00000,000000,"                   // 98-101
      "03,\"\x95\xAB\xA5\xA1\",00,\"\",00,\"\",00,\"\","  // 102-109 four name lines
      "000000,000000,0,000000,000000,00,"                 // 110-115
      "00\r\n";                                           // 116
  EXPECT_EQ(CsvPluLine(Bread(), TraitsOf(10), false), expected);
}

TEST(CsvLinesTest, Rm5800PluLineWithPiecesGlazeSecondPriceAndFourNameLines) {
  PluWorkRecord record = Bread();
  record.SetStatus(1, 0, true);  // piece
  record.SetStatus(2, 1, true);  // price per 100 g
  record.hasGlaze = true;
  record.glazeValue = 12.5;
  record.shelfLife = 72;
  record.groupCode = 0;
  record.tareValue = 15;
  record.pictureSlots[0] = 3;
  record.hasPrice2 = true;
  record.price2 = 999900;
  record.nameLines = {{"A \"B\"", 1}, {"C", 2}, {"", 0}, {"D", 0x34}};
  const std::string expected =
      "42,"                                 // 1 PLU, "%d"
      "0,1,0,1,1,1,1,1,0,0,1,0,0,0,0,0,1,"  // 2-18: piece, sell-by date, per 100 g, glaze
      "1250,17,0,05,"                       // 19-22: label format "%d", barcode format "%.2d"
      "20,1234500000,,0,1,"                 // 23-27
      "0,000000,"                           // 28 group "%d", 29
      "072,0000,000,000,0000,000000,"       // 30 shelf life 72
      "0015,0000,00,0,12.5,"                // 36 tare, 37 glaze: 0000, 40 glaze percentage
      "3,00,00,00,00,00,00,00,00,0,"        // 41-50 picture slots "%d"
      "42,42,"                              // 51, 52
      "000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"
      "000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"
      "010101,0000,371231,0000,"
      "000000,9999,99999,9999,02,"  // 79-83 with a second price of 99.99
      "0,0,0,0,0,0,0,0,0,"
      "000000,000000,000000,000000,000000,"
      "00000000,00000000,00000,000000,"
      "01,\"A \"\"B\"\"\",02,\"C\",00,\"\",34,\"D\x0C\","  // quotes doubled; line 4 ends in FF
      "000000,000000,0,000000,000000,00,"
      "00\r\n";
  EXPECT_EQ(CsvPluLine(record, TraitsOf(12), false), expected);
  // The SM 120 keeps a fourth name line without the form feed.
  EXPECT_NE(CsvPluLine(record, TraitsOf(10), false).find(",34,\"D\","), std::string::npos);
}

TEST(CsvLinesTest, ShowNullSellByDateSetsTheSellByFlagsWithoutAShelfLife) {
  std::string line = CsvPluLine(Bread(), TraitsOf(10), true);
  EXPECT_EQ(line.substr(0, 41), "000042,0,0,0,1,1,1,1,1,0,0,0,0,0,0,0,0,0,");
}

TEST(CsvLinesTest, TextLines) {
  EXPECT_EQ(CsvPluDeletionLine(42), "00000042,1\r\n");
  EXPECT_EQ(IngredientClearLine(42, TraitsOf(10)), "42,1,2,\r\n");
  EXPECT_EQ(IngredientClearLine(42, TraitsOf(12)), "42,1,2\r\n");
  EXPECT_EQ(IngredientLine(42, 2, 1, "flour"), "42,2,0,1,flour\r\n");
  EXPECT_EQ(EmptyIngredientLine(42, 3, 1), "42,3,1,1,\r\n");
  EXPECT_EQ(MessageClearLine(42), "42,1,2\r\n");
  EXPECT_EQ(MessageLine(42, 1, 2, "keep cold"), "42,1,0,2,keep cold\n");
  EXPECT_TRUE(IsBlankLine("   "));
  EXPECT_TRUE(IsBlankLine(""));
  EXPECT_FALSE(IsBlankLine(" x "));
  // Record 42, line 2 (02), text of 5 bytes: length 5 + 6 = 000b.
  EXPECT_EQ(Sm120TextRecord(42, 2, "abcde"), "00004202000babcde");
}

TEST(CsvLinesTest, FilesAreNamedByTheScaleAddress) {
  testsupport::TempDir dir;
  CsvFileSet sm120(dir.Path(), "192.168.0.5", media::kFtpFactsSm120);
  CsvFileSet rm5800(dir.Path(), "192.168.0.5", media::kFtpFactsRm5800);
  EXPECT_EQ(sm120.PluFile(), dir / "192.168.0.5plu0dall.csv");
  EXPECT_EQ(sm120.GroupFile(), dir / "192.168.0.5MGP0DALL.CSV");
  EXPECT_EQ(rm5800.IngredientFile(), dir / "192.168.0.5ing0uall.csv");
  EXPECT_EQ(rm5800.MessageFile(), dir / "192.168.0.5spm0uall.csv");
  EXPECT_EQ(rm5800.ShopNameFile(), dir / "192.168.0.5SHP0UALL.CSV");
  EXPECT_EQ(rm5800.KeyFile(), dir / "192.168.0.5PLC0UALL.CSV");
  EXPECT_EQ(rm5800.TimeFile(), dir / "192.168.0.5DAT0UALL.CSV");

  for (const auto& file :
       {rm5800.PluFile(), rm5800.IngredientFile(), rm5800.MessageFile(), rm5800.GroupFile(),
        rm5800.ShopNameFile(), rm5800.KeyFile(), rm5800.TimeFile()}) {
    ASSERT_TRUE(CsvFileSet::Create(file));
  }
  ASSERT_TRUE(CsvFileSet::Append(rm5800.PluFile(), "a\r\n"));
  ASSERT_TRUE(CsvFileSet::Append(rm5800.PluFile(), "b\r\n"));
  EXPECT_EQ(testsupport::ReadFileBytes(rm5800.PluFile()), "a\r\nb\r\n");
  rm5800.DeleteOldFiles();
  EXPECT_FALSE(std::filesystem::exists(rm5800.PluFile()));
  EXPECT_FALSE(std::filesystem::exists(rm5800.KeyFile()));
  EXPECT_TRUE(std::filesystem::exists(rm5800.TimeFile()));
  EXPECT_FALSE(CsvFileSet::Create(dir / "missing-folder" / "x.csv"));
}

}  // namespace
}  // namespace scalelink
