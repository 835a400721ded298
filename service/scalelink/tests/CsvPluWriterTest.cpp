/*
 * Tests CsvPluWriter, which turns a PluWorkRecord into the CSV text of its PLU line, its
 * ingredients and its messages. PluRecordBuilder builds the record from an import line. With
 * Output::kFiles the lines are appended to a CsvFileSet's files and later uploaded over FTP. With
 * Output::kRecords the PLU line goes into a RecordWriter for PreparePluPacket, and the texts go
 * straight to the scale as packets. The fixture's settings, line state and lists are shared by
 * every Build call in a test.
 */
#include "service/scalelink/CsvPluWriter.h"

#include <gtest/gtest.h>

#include "platform/tests/support/FtpTestServer.h"
#include "scaleproto/FtpUploader.h"
#include "service/scalelink/CsvLines.h"
#include "service/scalelink/PluRecordBuilder.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using testing::Hex;
using testing::ServiceLogCapture;
using testing::SimulatedScale;
using testsupport::W;

// PLU lines of an import file through the work record into CSV text.
class CsvPluWriterTest : public ::testing::Test {
 protected:
  // Every test parses its lines with importType 1; each test sets the model itself.
  CsvPluWriterTest() { settings_.line.importType = 1; }

  // The connection exists only to lend its logger to the builder, and the record is returned by
  // value before the builder goes away.
  PluWorkRecord Build(const std::string& line) {
    ScaleConnection link("127.0.0.91", 2091, settings_.Traits(), true, {});
    PluRecordBuilder builder(settings_, link.Logger());
    EXPECT_TRUE(builder.BuildPluRecord(line, state_, lists_));
    return builder.Record();
  }

  PluSettings settings_;
  importfile::PluLineState state_;
  importfile::UploadRecords lists_;
  testsupport::TempDir dir_;
  ServiceLogCapture log_;
};

// An RM-5800 load in FTP mode from the import line to the scale's disk.
TEST_F(CsvPluWriterTest, Rm5800LoadFromImportLinesToTheFtpServersDisk) {
  settings_.deviceType = 12;
  // Only PLU 123 gets ingredients, so PLU 124 later shows just its clearing line.
  lists_.Ingredients.Set("123", "flour;water");
  PluWorkRecord bread = Build(W(";123;2012345;12.50;0;0;3;Хлеб"));
  PluWorkRecord salt = Build(W(";124;2012346;0.99;1;0;0;Соль"));

  fs::create_directories(dir_ / "temp");
  ScaleConnection link("127.0.0.91", 2091, settings_.Traits(), true, {});
  CsvFileSet files(dir_ / "temp", "127.0.0.91", *settings_.Traits().ftp);
  // Old files of this set are removed first, so the reads below see only this load's lines.
  files.DeleteOldFiles();
  // With kFiles the PLU line is appended to the file, which is why the RecordWriter stays empty.
  CsvPluWriter writer(link, files, CsvPluWriter::Output::kFiles, false, 1, 2);
  ASSERT_TRUE(writer.CreateFiles());
  RecordWriter pluRecord;
  for (const PluWorkRecord& record : {bread, salt}) {
    ASSERT_TRUE(writer.WriteCsvPluLine(record, pluRecord));
    EXPECT_TRUE(pluRecord.Bytes().empty());
    ASSERT_TRUE(writer.WritePluTexts(record));
  }
  // The deletion is appended to the PLU file after both records.
  ASSERT_TRUE(writer.WriteDeletion(77));

  // PLU numbers and label formats without leading zeros; 3 days = 72 hours of
  // shelf life set the sell-by flags; salt is sold by the piece.
  std::string pluFile = testsupport::ReadFileBytes(files.PluFile());
  EXPECT_EQ(
      pluFile.rfind("123,0,0,0,1,1,1,1,1,0,0,0,0,0,0,0,0,0,1250,17,0,05,20,1234500000,,0,1,", 0),
      0u)
      << pluFile;
  EXPECT_NE(pluFile.find(",000000,072,0000,000,000,0000,000000,0000,0001,00,0,0000,0,00,"),
            std::string::npos);
  // The search includes the preceding CRLF so it matches only a line start; the substring skips
  // those two bytes and takes the PLU plus its first flags.
  size_t second = pluFile.find("\r\n124,");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(pluFile.substr(second + 2, 29), "124,0,1,0,0,1,1,0,1,0,0,0,0,0");
  EXPECT_EQ(pluFile.substr(pluFile.size() - 12), "00000077,1\r\n");
  // A PLU without ingredients still has its clearing line; messages only clear.
  EXPECT_EQ(testsupport::ReadFileBytes(files.IngredientFile()),
            "123,1,2\r\n123,1,0,1,flour\r\n123,2,0,1,water\r\n124,1,2\r\n");
  // Neither record has message text, so each PLU gives only the clearing line.
  EXPECT_EQ(testsupport::ReadFileBytes(files.MessageFile()), "123,1,2\r\n124,1,2\r\n");

  // The uploader sends them from the same names to a real FTP server.
  media::FtpAccounts accounts;
  fs::create_directories(dir_ / "scale");
  auto server = platform::testing::FtpTestServer::Start(
      SimulatedScale::kAddress, 0,
      {{accounts.data5800.user, accounts.data5800.password, dir_ / "scale"}});
  ASSERT_NE(server, nullptr);
  media::FtpUploadSettings upload;
  upload.port = server->Port();
  upload.timeout = std::chrono::seconds(5);
  upload.temporaryDirectory = dir_ / "temp";
  upload.pause = [](std::chrono::milliseconds) {};
  std::vector<media::GroupPicture> groups;
  std::vector<std::string> none;
  // The uploader takes the CSV files from the same temporary folder and the same address-prefixed
  // names; no groups or extra files are given.
  auto uploader =
      media::TFTPUploader::Create(media::UploadKind::kCsvFiles, false, *settings_.Traits().ftp, {},
                                  {}, "127.0.0.91", groups, none, none, upload);
  // WaitFor returns 0 when every upload succeeded.
  EXPECT_EQ(uploader->WaitFor(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale/plu0uall.csv"), pluFile);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale/ing0uall.csv"),
            testsupport::ReadFileBytes(files.IngredientFile()));
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale/spm0uall.csv"),
            testsupport::ReadFileBytes(files.MessageFile()));
}

TEST_F(CsvPluWriterTest, EmptyIngredientLinesAndBlankMessages) {
  fs::create_directories(dir_ / "temp");
  PluWorkRecord record;
  record.pluNo = 5;
  record.hasIngredients = true;
  // The count of 3 includes the empty middle line, which becomes an empty-ingredient line with
  // flag 1.
  record.ingredientLines = {"a", "", "b"};
  record.ingredientLineCount = 3;
  // The first message line is only spaces, so it is blank and gets no line.
  record.messageLines = {"   ", "m2"};
  for (int type : {10, 12}) {
    ScaleConnection link("127.0.0.91", 2091, TraitsOf(type), true, {});
    // The model number serves as the address, so both models' files sit in one folder under
    // different names.
    CsvFileSet files(dir_ / "temp", std::to_string(type), *TraitsOf(type).ftp);
    CsvPluWriter writer(link, files, CsvPluWriter::Output::kFiles, false, 1, 2);
    ASSERT_TRUE(writer.CreateFiles());
    ASSERT_TRUE(writer.WritePluTexts(record));
    // The RM-5800 stops at the first empty line; message line 1 of spaces is left out.
    EXPECT_EQ(testsupport::ReadFileBytes(files.IngredientFile()),
              type == 10 ? "5,1,2,\r\n5,1,0,1,a\r\n5,2,1,1,\r\n5,3,0,1,b\r\n"
                         : "5,1,2\r\n5,1,0,1,a\r\n5,2,1,1,\r\n")
        << type;
    // Message lines end in a bare LF on both models, unlike the ingredient lines.
    EXPECT_EQ(testsupport::ReadFileBytes(files.MessageFile()), "5,1,2\r\n5,2,0,2,m2\n");
  }
  // A file that cannot be written fails the PLU and is logged.
  ScaleConnection link("127.0.0.91", 2091, TraitsOf(12), true, {});
  // The folder is missing, so the first write, the ingredient clearing line, fails and is logged.
  CsvFileSet missing(dir_ / "no-such-folder", "127.0.0.91", *TraitsOf(12).ftp);
  CsvPluWriter writer(link, missing, CsvPluWriter::Output::kFiles, false, 1, 2);
  EXPECT_FALSE(writer.WritePluTexts(record));
  EXPECT_TRUE(
      log_.Contains("                        SendIngredient_sm120 (clear) failed.Data:5,1,2"));
}

// With kRecords the PLU line is handed over in the RecordWriter, and the ingredient and message
// texts are sent to the scale as they are made.
TEST_F(CsvPluWriterTest, Sm120OverTcpSendsTheLineAsFile25AndTextsAs3AAnd3B) {
  SimulatedScale scale;
  ScaleConnection link(SimulatedScale::kAddress, scale.Port(), TraitsOf(10), false,
                       testing::AlwaysReachable, testing::ShortTimeouts());
  // The connection must be up before WritePluTexts, which sends its packets over it.
  ASSERT_TRUE(link.StartConnection());
  CsvFileSet files(dir_.Path(), "127.0.0.91", *TraitsOf(10).ftp);
  CsvPluWriter writer(link, files, CsvPluWriter::Output::kRecords, false, 1, 2);
  PluWorkRecord record;
  record.pluNo = 42;
  record.barcodeData = "20123450000001";
  record.hasIngredients = true;
  record.ingredientLines = {"x"};
  record.ingredientLineCount = 1;
  RecordWriter pluRecord;
  ASSERT_TRUE(writer.WriteCsvPluLine(record, pluRecord));
  std::string line = CsvPluLine(record, TraitsOf(10), false);
  // The packet is 8 bytes of header (command, file, four BCD bytes of PLU, two bytes of length)
  // followed by the line, and the length field counts the line plus 6.
  size_t length = link.PreparePluPacket(pluRecord.Bytes());
  ASSERT_EQ(length, line.size() + 8);
  // F1 25, PLU 42 in BCD, line length + 6, the line.
  std::vector<uint8_t> expected = Hex("F1 25 00 00 00 42");
  expected.push_back(static_cast<uint8_t>((line.size() + 6) >> 8));
  expected.push_back(static_cast<uint8_t>(line.size() + 6));
  expected.insert(expected.end(), line.begin(), line.end());
  EXPECT_EQ(std::vector<uint8_t>(link.PacketBuffer().begin(), link.PacketBuffer().begin() + length),
            expected);

  ASSERT_TRUE(writer.WritePluTexts(record));
  // All three packets are awaited before reading, so the count check does not race the sender.
  scale.WaitForPackets(3);
  auto packets = scale.Bytes();
  ASSERT_EQ(packets.size(), 3u);
  // Record 000042 line 01, length 9 + 6 = 000F: "42,1,2,\r\n"; then line 1 "42,1,0,1,x\r\n", 12
  // + 6.
  EXPECT_EQ(packets[0], Hex("F1 3A 00 00 42 01 00 0F 34 32 2C 31 2C 32 2C 0D 0A"));
  EXPECT_EQ(packets[1], Hex("F1 3A 00 00 42 01 00 12 34 32 2C 31 2C 30 2C 31 2C 78 0D 0A"));
  // The message clearing line "42,1,2\r\n" is 8 bytes, so its length field is 8 + 6 = 0E.
  EXPECT_EQ(packets[2], Hex("F1 3B 00 00 42 01 00 0E 34 32 2C 31 2C 32 0D 0A"));
  // Sending as records writes no ingredient file.
  EXPECT_FALSE(fs::exists(files.IngredientFile()));
}

}  // namespace
}  // namespace scalelink
