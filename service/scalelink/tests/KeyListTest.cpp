#include "service/scalelink/KeyList.h"

#include <gtest/gtest.h>

#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ScaleFtpServer.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::Hex;
using testing::ServiceLogCapture;
using testing::SimulatedScale;
using testsupport::W;

Bytes Packet(TRecords& records) {
  auto bytes = records.RecordBytes();
  return Bytes(bytes.begin(), bytes.end());
}

// Hand-worked: F1 41, record number 10001 as BCD, length 0055, group number 2,
// kind 20, 01, the name padded to 32 bytes, 4 zero bytes, 32 zero bytes of
// second text, style 04 at 82, picture index 0B at 83, then zeros up to 85 + 2.
TEST(KeyRecordsTest, GroupRecords) {
  TRecords records(0);
  ASSERT_TRUE(records.MakeGroupRecord({.Name = "AB", .Number = 2, .PictureIndex = 11}, 0));
  Bytes expected = Hex("F1 41 00 01 00 01 00 55 00 00 00 02 20 01 41 42");
  expected.resize(87, 0);
  expected[82] = 0x04;
  expected[83] = 0x0B;
  EXPECT_EQ(Packet(records), expected);

  // A sub-group of group 12 (32 on the scale): 32 x 1000 + 3 - 1001 = 31002.
  ASSERT_TRUE(records.MakeGroupRecord({.Name = "", .Number = 3, .Parent = 12}, 0));
  Bytes subGroup = Packet(records);
  EXPECT_EQ(subGroup.size(), 87u);
  EXPECT_EQ(Bytes(subGroup.begin(), subGroup.begin() + 12),
            Hex("F1 41 00 03 10 02 00 55 00 00 00 03"));
}

TEST(KeyRecordsTest, KeyRecordsWithNamesInTheModelsCodePage) {
  const TPluInfo bread{.Name = W("Хлеб"), .PluNumber = 123, .GroupNumber = 3, .Position = 2};
  // (3 - 1) x 1000 + 2 = 2002; kind 00; Хлеб in cp866 is 95 AB A5 A1.
  TRecords records(0);
  ASSERT_TRUE(records.MakeKeyRecord(bread));
  Bytes expected = Hex("F1 41 00 00 20 02 00 55 00 00 01 23 00 01 95 AB A5 A1");
  expected.resize(87, 0);
  EXPECT_EQ(Packet(records), expected);
  // The SM 700/800 reads ISO 8859-5: C5 DB D5 D1.
  TRecords iso(5);
  ASSERT_TRUE(iso.MakeKeyRecord(bread));
  Bytes isoKey = Packet(iso);
  EXPECT_EQ(Bytes(isoKey.begin() + 14, isoKey.begin() + 19), Hex("C5 DB D5 D1 00"));

  // A key opening group 11 sits at 31 on the scale: number 31, kind 20, and on
  // group 11 itself at record (31 - 1) x 1000 + 1.
  ASSERT_TRUE(records.MakeKeyRecord(
      {.PluNumber = 11, .GroupNumber = 11, .Position = 1, .IsGroupKey = true, .Attribute = 5}));
  Bytes groupKey = Packet(records);
  EXPECT_EQ(Bytes(groupKey.begin(), groupKey.begin() + 14),
            Hex("F1 41 00 03 00 01 00 55 00 00 00 31 20 01"));
  EXPECT_EQ(groupKey[82], 0x00);
  EXPECT_EQ(groupKey[83], 0x05);
}

TEST(KeyRecordsTest, KeyboardPluRecordAndKeyLink) {
  TRecords records(0);
  // PLU 123, length 00F2 = 242, counter 0000, then zeros: 242 + 2 bytes.
  ASSERT_TRUE(records.MakeKeyPluRecord({.PluNumber = 123}));
  Bytes expected = Hex("F1 A5 00 00 01 23 00 F2 00 00");
  expected.resize(244, 0);
  EXPECT_EQ(Packet(records), expected);
  // Key 7, length 000A, PLU 123: the first 10 record bytes after F1 DF.
  ASSERT_TRUE(records.MakeKeyLink(123, 7));
  EXPECT_EQ(Packet(records), Hex("F1 DF 00 00 00 07 00 0A 00 00 01 23"));
  // A PLU of nine digits does not fit the record.
  EXPECT_FALSE(records.MakeKeyLink(123456789, 7));
}

TEST(KeyRecordsTest, ShortNamesAndPictureNames) {
  struct Case {
    const char* name;
    int length;
    const char* shortName;
  };
  const Case cases[] = {
      {"Milk", 10, "Milk"},
      {"0123456789", 10, "0123456789"},
      {"Milk fresh pasteurized", 10, "Milk fresh"},  // a space right after the limit
      {"Milk freshest", 10, "Milk"},                 // cut at the last space before it
      {"Pasteurized milk", 10, ""},                  // no space before the limit
      {"Milk  fresh", 6, "Milk"},
      {"Pasteurized milk", 0, "Pasteurized milk"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlcShortName(c.name, c.length), c.shortName) << c.name;

  for (const char* good : {"apple.bmp", "a.b.jpg", "Яблоко.bmp"}) EXPECT_TRUE(IsBareFileName(good));
  for (const char* bad :
       {"", ".", "..", "../x.bmp", "a/b.bmp", "a\\b.bmp", "/etc/passwd", "C:x.bmp", "x..bmp"}) {
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  }
}

class KeyListTest : public ::testing::Test {
 protected:
  KeyListTest() {
    settings_.exportDir = dir_ / "export";
    settings_.ftp.retryPause = std::chrono::milliseconds(1);
    settings_.ftp.retryWindow = std::chrono::milliseconds(20);
    settings_.ftp.groupFilePause = std::chrono::milliseconds(1);
    fs::create_directories(dir_ / "temp");
    fs::create_directories(dir_ / "export" / "Pictures" / "Common");
    settings_.ftp.temporaryDirectory = dir_ / "temp";
  }
  void StartFtp() {
    ftp_ = testing::StartScaleFtpServer(dir_ / "scale");
    ASSERT_NE(ftp_, nullptr);
    settings_.ftp.port = ftp_->Port();
  }
  bool Logged(const std::string& text) const { return log_.Contains(text); }

  // The log lies in the same test folder: the folder comes first.
  testsupport::TempDir dir_;
  ServiceLogCapture log_;
  KeyListSettings settings_;
  std::unique_ptr<platform::testing::FtpTestServer> ftp_;
};

TEST_F(KeyListTest, MalformedLineFailsTheWholeListWithCode6) {
  const std::string indent(24, ' ');
  struct Case {
    const char* line;
    std::string logged;
  };
  const Case cases[] = {
      {";0;5;0", indent + "Ошибка в строке (количество полей < 5):;0;5;0"},
      {";123;5;7;Bread", indent + "Ошибка в строке (количество полей = 6):;123;5;7;Bread"},
      {";0;5;0;a;b;c",
       indent + "Ошибка в строке (количество полей должно быть 5 или 6):;0;5;0;a;b;c"},
      {";0;0;1;x;y", indent + "Ошибка в строке:;0;0;1;x;y"},
      {";12x;5;7;Bread;",
       "Error:'12x' is not a valid integer value ,ParseKeyboardLine, line:;12x;5;7;Bread;"},
  };
  settings_.ftpMode = true;
  for (const auto& c : cases) {
    ScaleConnection link(SimulatedScale::kAddress, 1, TraitsOf(12), true);
    CsvFileSet files(dir_ / "temp", SimulatedScale::kAddress, *TraitsOf(12).ftp);
    KeyListTransmitter keys(link, settings_, &files);
    StepResult result = keys.TransmitKeyList({";0;5;0;Group", c.line, ";124;5;2;Salt;"});
    EXPECT_FALSE(result) << c.line;
    EXPECT_EQ(result.code, 6) << c.line;
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
    EXPECT_TRUE(keys.Keys().empty());
  }
  EXPECT_TRUE(
      Logged("                        ScaleThread 127.0.0.91 HRes_FILEFORMAT - after "
             "CreateKeyUploadRecord"));
}

// Groups 5, 7 and 12 (12 inside 5) on a TCP scale: new numbers 2, 3 and 4;
// keys sorted by name; pictures by FTP, an unsafe picture name left out.
TEST_F(KeyListTest, TcpScaleGetsRenumberedGroupsKeysAndPictures) {
  StartFtp();
  testsupport::WriteFileBytes(dir_ / "export" / "Pictures" / "banana.bmp", "BANANA");
  testsupport::WriteFileBytes(dir_ / "export" / "Pictures" / "Common" / "apple.bmp", "APPLE");
  SimulatedScale scale;
  ScaleConnection link(SimulatedScale::kAddress, scale.Port(), TraitsOf(9), false,
                       testing::AlwaysReachable, testing::ShortTimeouts());
  ASSERT_TRUE(link.StartConnection());
  KeyListTransmitter keys(link, settings_, nullptr);
  StepResult result =
      keys.TransmitKeyList({W(";0;5;0;Овощи"), W(";0;7;0;Фрукты"), W(";0;12;5;Яблоки;apple.bmp"),
                            W(";123;7;1;Банан;banana.bmp"), W(";124;12;2;Антоновка;../secret.bmp"),
                            W(";-5;7;3;Минус;minus.bmp")});
  ASSERT_TRUE(result);
  EXPECT_EQ(result.code, 0);

  std::vector<Bytes> heads;
  for (const Bytes& packet : scale.Bytes()) {
    heads.emplace_back(packet.begin(), packet.begin() + std::min<size_t>(packet.size(), 12));
  }
  const std::vector<Bytes> expected{
      Hex("F2 41"), Hex("F2 37"), Hex("F2 A5"), Hex("F2 DF"),
      // Groups: 2 + 9999, 3 + 9999, and 4 inside 2: 2 x 1000 + 4 - 1001.
      Hex("F1 41 00 01 00 01 00 55 00 00 00 02"), Hex("F1 41 00 01 00 02 00 55 00 00 00 03"),
      Hex("F1 41 00 00 10 03 00 55 00 00 00 04"),
      // Антоновка before Банан: place 1 on group 4, then place 2 on group 3.
      Hex("F1 41 00 00 30 01 00 55 00 00 01 24"), Hex("F1 A5 00 00 01 24 00 F2 00 00 00 00"),
      Hex("F1 DF 00 00 00 02 00 0A 00 00 01 24"), Hex("F1 41 00 00 20 02 00 55 00 00 01 23"),
      Hex("F1 A5 00 00 01 23 00 F2 00 00 00 00"), Hex("F1 DF 00 00 00 01 00 0A 00 00 01 23")};
  EXPECT_EQ(heads, expected);
  // The group with a picture carries picture index 11.
  EXPECT_EQ(scale.Bytes().at(6).at(83), 0x0B);

  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale" / "opt/pcscale/files/img/common/0.bmp"),
            "APPLE");
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale" / "opt/pcscale/files/img/plu/plu123.bmp"),
            "BANANA");
  EXPECT_FALSE(fs::exists(dir_ / "scale" / "opt/pcscale/files/img/plu/plu124.bmp"));
  EXPECT_TRUE(Logged(
      std::string(24, ' ') +
      "Имя картинки не принято (допустимо только имя файла):;124;12;2;Антоновка;../secret.bmp"));
  // A PLU that is no positive number names no picture and fits no record.
  EXPECT_TRUE(Logged(std::string(24, ' ') + "Картинка не передаётся: номер PLU не является "
                                            "положительным числом:;-5;7;3;Минус;minus.bmp"));
  EXPECT_TRUE(Logged(
      "                        ScaleThread 127.0.0.91 Клавиша PLU -5 не помещается в запись"));
  EXPECT_TRUE(Logged("                        TransmitKEYList finished 127.0.0.91"));
}

TEST_F(KeyListTest, FtpScaleWritesGroupAndKeyFiles) {
  StartFtp();
  settings_.ftpMode = true;
  std::vector<std::string> lines;
  for (int g = 1; g <= 12; ++g)
    lines.push_back(";0;" + std::to_string(100 + g) + ";0;G" + std::to_string(g));
  for (int g = 1; g <= 12; ++g) {
    lines.push_back(";" + std::to_string(500 + g) + ";" + std::to_string(100 + g) + ";" +
                    std::to_string(g) + ";Key " + std::to_string(g) + ";");
  }
  lines.push_back(";777;999;1;Lost;");  // a key whose group has no line
  ScaleConnection link(SimulatedScale::kAddress, 1, TraitsOf(12), true);
  CsvFileSet files(dir_ / "temp", SimulatedScale::kAddress, *TraitsOf(12).ftp);
  ASSERT_TRUE(CsvFileSet::Create(files.GroupFile()) && CsvFileSet::Create(files.KeyFile()));
  KeyListTransmitter keys(link, settings_, &files);
  ASSERT_TRUE(keys.TransmitKeyList(lines));

  // Twelve groups: 1 to 10, then 31 and 32 on the scale.
  std::string groups;
  for (int g = 1; g <= 12; ++g) {
    groups += std::to_string(g < 11 ? g : g + 20) + ",,97,0,G" + std::to_string(g) + "\r\n";
  }
  EXPECT_EQ(testsupport::ReadFileBytes(files.GroupFile()), groups);
  // Keys sorted by name, each on its new group 1 to 12.
  std::string plc;
  for (int g : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}) {
    plc += std::to_string(g) + "," + std::to_string(500 + g) + ",0," + std::to_string(g) + ",Key " +
           std::to_string(g) + "\r\n";
  }
  EXPECT_EQ(testsupport::ReadFileBytes(files.KeyFile()), plc);
  EXPECT_EQ(*keys.PluGroups().Find("512"), "12");
  EXPECT_TRUE(Logged("Группа для PLU 777 не найдена"));
}

TEST_F(KeyListTest, GroupNamesInTheFilesCodePage) {
  StartFtp();
  settings_.ftpMode = true;
  struct Case {
    bool textToOem;
    int searchGroup;
    std::string line;
    std::string groupFile;
  };
  const Case cases[] = {
      // Windows-1251 Ёлки: Ё becomes Е, then cp866 85 AB AA A8; picture indexes 11 and 12.
      {true, 0, W(";0;5;0;Ёлки;a.bmp"), "1,,97,0,\x85\xAB\xAA\xA8\r\n2,,97,0,B\r\n"},
      // cp866 сок (E1 AE AA) becomes Windows-1251 F1 EE EA and stays so in the file.
      {false, 0, ";0;5;0;\xE1\xAE\xAA;a.bmp", "1,,97,0,\xF1\xEE\xEA\r\n2,,97,0,B\r\n"},
      // The search group comes after the groups.
      {false, 1, ";0;5;0;A;a.bmp", "1,,97,0,A\r\n2,,97,0,B\r\n100,,97,0," + W("ПОИСК") + "\r\n"},
  };
  for (const auto& c : cases) {
    settings_.textToOem = c.textToOem;
    settings_.searchGroup5800 = c.searchGroup;
    ScaleConnection link(SimulatedScale::kAddress, 1, TraitsOf(12), true);
    CsvFileSet files(dir_ / "temp", SimulatedScale::kAddress, *TraitsOf(12).ftp);
    ASSERT_TRUE(CsvFileSet::Create(files.GroupFile()) && CsvFileSet::Create(files.KeyFile()));
    KeyListTransmitter keys(link, settings_, &files);
    ASSERT_TRUE(keys.TransmitKeyList({c.line, ";0;6;0;B;b.bmp"}));
    EXPECT_EQ(testsupport::ReadFileBytes(files.GroupFile()), c.groupFile);
    ASSERT_EQ(keys.Groups().size(), 2u);
    EXPECT_EQ(keys.Groups()[0].PictureIndex, 11);
    EXPECT_EQ(keys.Groups()[1].PictureIndex, 12);
  }
}

}  // namespace
}  // namespace scalelink
