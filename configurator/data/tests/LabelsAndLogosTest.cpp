// Label formats (command 1) and logos (command 4): the files of the library as
// records, and the uploads against simulated scales and an FTP server.
#include "configurator/data/LabelsAndLogos.h"

#include <gtest/gtest.h>

#include "configurator/data/DirectFtp.h"
#include "configurator/data/tests/UploaderFixture.h"
#include "platform/tests/support/FtpTestServer.h"

namespace configurator {
namespace {

using namespace configurator::testing;
namespace fs = std::filesystem;

// Label texts numbered 1, 2 and 5: С (cp866 91), A and B.
const std::string kTexts =
    "0000000100090000"
    "91"
    "0000000200090000"
    "41"
    "0000000500090000"
    "42";

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The logo's pixel bytes as they stand in its file, each inverted.
Bytes Inverted(const Bytes& file, size_t from) {
  Bytes bits(file.begin() + static_cast<std::ptrdiff_t>(from),
             file.begin() + static_cast<std::ptrdiff_t>(from + kLogoBytes));
  for (auto& byte : bits) byte = static_cast<uint8_t>(~byte);
  return bits;
}

class LabelsAndLogosTest : public UploaderTest {
 protected:
  LabelsAndLogosTest() : library_(registry_.programFolder) {
    registry_.settings.clearLabels = false;
    // No scale here is silent: a reply late on a busy machine must not be
    // taken for a lost one and bring the record again.
    tools_.timeouts.receive = 3s;
  }

  void WriteLabelFile(int slot, const std::string& name, const std::string& text) {
    fs::create_directories(library_.PatternDir(slot));
    testsupport::WriteFileBytes(library_.PatternDir(slot) / name, text);
  }
  void WriteLogo(int slot, const Bytes& bmp) {
    const fs::path file = library_.LogoFile(slot);
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, std::string(bmp.begin(), bmp.end()));
  }
  DeviceFields& Device(int octet) {
    for (auto& device : registry_.devices) {
      if (device.ip == Ip(octet)) return device;
    }
    throw std::logic_error("no device " + Ip(octet));
  }
  Recorder RunHidden(UploadCommand command, int& returnValue) {
    Recorder recorder;
    TUploader uploader({command, "", registry_, true}, tools_, recorder, cancelled_);
    uploader.Execute();
    returnValue = uploader.ReturnValue();
    return recorder;
  }
  std::vector<int> ConnectionsOf(int octet) const {
    std::vector<int> connections;
    for (const auto& packet : scales_.at(octet)->Packets())
      connections.push_back(packet.connection);
    return connections;
  }

  MediaLibrary library_;
};

TEST(LabelTextTableTest, EachRecordListsTheTextNumbersOneToTwenty) {
  TTextsForLabels texts;
  texts.AddLine(kTexts);
  std::string expected;
  for (const char* number : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}) {
    expected += std::string("000000") + number + "0056" +
                "00000001"
                "00000002"
                "00000000" +
                "00000000"
                "00000005" +
                std::string(15 * 8, '0');
  }
  EXPECT_EQ(texts.TableText(), expected);

  // Numbers outside 1 to 20 do not count; 20 does, and a record after a broken
  // one is not read.
  TTextsForLabels outside;
  outside.AddLine(
      "0000000000090000"
      "41"
      "0000002100090000"
      "41");
  EXPECT_EQ(outside.TableText(), "");
  outside.AddLine(
      "0000002000090000"
      "41"
      "0000000X00090000"
      "41"
      "0000000300090000"
      "41");
  EXPECT_EQ(outside.TableText().substr(0, 12 + 20 * 8),
            "000000010056" + std::string(19 * 8, '0') + "00000014");
}

TEST_F(LabelsAndLogosTest, TheFilesOfALabelFormatAsEachModelTakesThem) {
  WriteLabelFile(1, "f34_a.dat", "000000010008ABCD\r\n000000020007EE\r\n");
  WriteLabelFile(1, "f38_a.dat", kTexts + "\r\n");
  WriteLabelFile(2, "f34.dat", "000000010008ABCD");
  WriteLabelFile(2, "f38.dat",
                 "0000000100090000"
                 "91"
                 "000000020030"
                 "0000");
  WriteLabelFile(2, "fdb.dat", "000000010006");
  WriteLabelFile(3, "f34.dat", "");
  WriteLabelFile(3, "f38.dat", kTexts);
  WriteLabelFile(4, "f34.dat", "000000010008ABCD");
  WriteLabelFile(5, "f34.dat", "000000010008ABCD");
  WriteLabelFile(5, "f38.dat",
                 "0000002100090000"
                 "41");
  struct Case {
    const char* what;
    int slot;
    int type;
    RecordKind kind;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"lines kept, each ended anew", 1, 0, RecordKind::kLabelFormat,
       "000000010008ABCD\r\n000000020007EE\r\n"},
      {"texts as they stand", 1, 0, RecordKind::kLabelTexts, kTexts + "\r\n"},
      {"texts in ISO 8859-5", 1, 5, RecordKind::kLabelTexts,
       "0000000100090000"
       "C1"
       "0000000200090000"
       "41"
       "0000000500090000"
       "42\r\n"},
      {"a broken text record fails the re-coding", 2, 5, RecordKind::kLabelTexts, std::nullopt},
      {"the same kept for another model", 2, 0, RecordKind::kLabelTexts,
       "0000000100090000"
       "91"
       "000000020030"
       "0000\r\n"},
      {"the table's own file", 2, 11, RecordKind::kLabelTexts5300, "000000010006\r\n"},
      {"no format in the slot", 4, 0, RecordKind::kLabelFormat, std::nullopt},
      {"an empty format file", 3, 0, RecordKind::kLabelFormat, std::nullopt},
      {"a table of no numbers", 5, 11, RecordKind::kLabelTexts5300, ""},
  };
  for (const auto& c : cases) {
    DeviceFields device;
    device.deviceType = c.type;
    device.patternIndex = c.slot;
    std::string error;
    EXPECT_EQ(PrepareLabelFile(library_, device, c.kind, error), c.text) << c.what;
    EXPECT_EQ(error.empty(), c.text.has_value()) << c.what << ": " << error;
  }
  // The table made from the texts: ten records, one line.
  DeviceFields device;
  device.deviceType = 11;
  device.patternIndex = 1;
  std::string error;
  const auto table = PrepareLabelFile(library_, device, RecordKind::kLabelTexts5300, error);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->size(), 10 * (12 + 160) + 2u);
  EXPECT_EQ(table->substr(0, 12 + 40),
            "000000010056"
            "00000001"
            "00000002"
            "00000000"
            "00000000"
            "00000005");
}

TEST(LogoBitsTest, OnlyAOneBitBitmapOrACoreHeaderGivesItsFirst1024PixelBytes) {
  const Bytes plain = testsupport::BmpFile(128, 64, 1);
  const Bytes wide = testsupport::BmpFile(256, 64, 1);
  Bytes core = plain;
  // A 12-byte core header, its 6-byte palette, then the pixels at 32.
  const Bytes coreHeader = Hex("0C 00 00 00 80 00 40 00 01 00 01 00 00 00 00 FF FF FF");
  std::copy(coreHeader.begin(), coreHeader.end(), core.begin() + 14);
  Bytes compressed = plain;
  compressed[30] = 1;
  struct Case {
    const char* what;
    Bytes file;
    std::optional<Bytes> bits;
  };
  const Case cases[] = {
      {"128 x 64", plain, Inverted(plain, 62)},
      {"256 x 64: the first 1024 bytes", wide, Inverted(wide, 62)},
      {"core header", core, Inverted(core, 32)},
      {"4 bits per pixel", testsupport::BmpFile(128, 64, 4), std::nullopt},
      {"compressed", compressed, std::nullopt},
      {"1023 pixel bytes", Bytes(plain.begin(), plain.end() - 1), std::nullopt},
      {"headers cut", Bytes(plain.begin(), plain.begin() + 53), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto bits = LogoBitsOf(c.file);
    ASSERT_EQ(bits.has_value(), c.bits.has_value()) << c.what;
    if (bits) {
      EXPECT_EQ(Bytes(bits->begin(), bits->end()), *c.bits) << c.what;
    }
  }
  EXPECT_EQ(Inverted(plain, 62).front(), 0xC0) << "the file's first pixel byte is 3F";
  EXPECT_FALSE(ReadLogoBits(""));
  EXPECT_FALSE(ReadLogoBits("/nonexistent/Logo0.bmp"));
}

// A slot with only f34.dat and f38.dat: the SM-5300 gets the format, the texts
// and a table of ten records; the SM 120 lacks its f35 file and gets 19.
TEST_F(LabelsAndLogosTest, AFormatWithoutItsTableOrF35File) {
  WriteLabelFile(0, "f34.dat", "000000010008ABCD000000020007EE\r\n");
  WriteLabelFile(0, "f38.dat", kTexts + "\r\n");
  AddDevice(11, 11);
  AddDevice(12, 10);
  Scale(11);
  Scale(12);
  EXPECT_EQ(Run(UploadCommand::kLabelFormats).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(11)},
                                   {UploadCode::kFtpError, Ip(12)},
                                   {UploadCode::kFinished, ""}}));
  std::vector<Bytes> expected = {
      Hex("F1 34 00 00 00 01 00 08 AB CD"), Hex("F1 34 00 00 00 02 00 07 EE"),
      Hex("F1 38 00 00 00 01 00 09 00 00 91"), Hex("F1 38 00 00 00 02 00 09 00 00 41"),
      Hex("F1 38 00 00 00 05 00 09 00 00 42")};
  for (const char* number : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}) {
    expected.push_back(Concat({Hex(std::string("F1 DB 00 00 00 ") + number +
                                   " 00 56 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 00 "
                                   "00 00 00 05"),
                               Bytes(15 * 4, 0)}));
  }
  EXPECT_EQ(PacketsOf(11), expected);
  EXPECT_EQ(scales_[12]->Connections(), 0);
}

// Formats of several lines; texts re-coded for the SM 700/800; a slot without
// a format is an internal error for a scale that takes records.
TEST_F(LabelsAndLogosTest, EveryRecordOfEveryLineReachesTheScale) {
  WriteLabelFile(0, "f34.dat", "000000010008ABCD\r\n000000020007EE\r\n\r\n");
  WriteLabelFile(0, "f38.dat",
                 "0000000100090000"
                 "91"
                 "\r\n"
                 "0000000200090000"
                 "8f\r\n");
  AddDevice(21, 0);
  AddDevice(22, 5);
  AddDevice(23, 0);
  Device(23).patternIndex = 4;
  for (int octet : {21, 22, 23}) Scale(octet);
  EXPECT_EQ(Run(UploadCommand::kLabelFormats).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(21)},
                                   {UploadCode::kDone, Ip(22)},
                                   {UploadCode::kInternalError, Ip(23)},
                                   {UploadCode::kFinished, ""}}));
  const Bytes format1 = Hex("F1 34 00 00 00 01 00 08 AB CD");
  const Bytes format2 = Hex("F1 34 00 00 00 02 00 07 EE");
  EXPECT_EQ(PacketsOf(21),
            (std::vector<Bytes>{format1, format2, Hex("F1 38 00 00 00 01 00 09 00 00 91"),
                                Hex("F1 38 00 00 00 02 00 09 00 00 8F")}));
  EXPECT_EQ(PacketsOf(22),
            (std::vector<Bytes>{format1, format2, Hex("F1 38 00 00 00 01 00 09 00 00 C1"),
                                Hex("F1 38 00 00 00 02 00 09 00 00 BF")}));
  EXPECT_TRUE(PacketsOf(23).empty());
}

// ClearLabels: a scale that takes records, or an SM 120 over TCP, has its
// formats cleared on a connection of their own first; E2 counts as cleared and
// adds no report. An SM 120 in FTP mode is not cleared. In prefix mode the
// reports still name the device, not the address it was reached at.
TEST_F(LabelsAndLogosTest, ClearingTheFormatsFirst) {
  registry_.settings.clearLabels = true;
  registry_.settings.usePrefix = true;
  WriteLabelFile(0, "f34.dat", "00000001000A41424344\r\n");
  WriteLabelFile(0, "f38.dat", "0000000200083132\r\n");
  WriteLabelFile(0, "f35.dat", "0000000300075A3\r\n");
  auto ftp = std::make_shared<FakeFtp>();
  tools_.ftp = ftp;
  AddDevice(31, 0);
  Device(31).ip = "192.168.1.31";
  AddDevice(32, 0);
  AddDevice(33, 10);
  AddDevice(34, 10, 1);
  Scale(31);
  scalesim::SimulatorOptions e2;
  e2.reply = scalesim::ReplyMode::kE2;
  Scale(32, e2);
  Scale(33);
  Scale(34);
  EXPECT_EQ(Run(UploadCommand::kLabelFormats).reported,
            (std::vector<Reported>{{UploadCode::kDone, "192.168.1.31"},
                                   {UploadCode::kProtocolError, Ip(32)},
                                   {UploadCode::kDone, Ip(33)},
                                   {UploadCode::kDone, Ip(34)},
                                   {UploadCode::kFinished, ""}}));
  const Bytes clear = Hex("F2 34");
  const Bytes format = Hex("F1 34 00 00 00 01 00 0A 41 42 43 44");
  EXPECT_EQ(PacketsOf(31),
            (std::vector<Bytes>{clear, format, Hex("F1 38 00 00 00 02 00 08 31 32")}));
  EXPECT_EQ(ConnectionsOf(31), (std::vector<int>{1, 2, 2}));
  // Cleared, then the format refused six times.
  std::vector<Bytes> refused{clear};
  refused.insert(refused.end(), 6, format);
  EXPECT_EQ(PacketsOf(32), refused);
  // The SM 120 over TCP: every format deleted, then each line's text record.
  EXPECT_EQ(PacketsOf(33), (std::vector<Bytes>{clear, Hex("F1 34 00 00 00 01 00 0B 31 2C 32 0D 0A"),
                                               Hex("F1 34 00 00 00 01 00 0A 41 42 43 44"),
                                               Hex("F1 38 00 00 00 02 00 08 31 32"),
                                               Hex("F1 35 00 00 00 03 00 07 5A")}));
  EXPECT_EQ(scales_[34]->Connections(), 0);
  EXPECT_EQ(ftp->puts,
            (std::vector<FakeFtp::Call>{
                {Ip(34), 10, kFtpLabelFormats, "prd0uall.csv", "00000001000A41424344\r\n"},
                {Ip(34), 10, kFtpLabelFormats, "pfd0uall.csv", "0000000300075A3\r\n"},
                {Ip(34), 10, kFtpLabelFormats, "tex0uall.csv", "0000000200083132\r\n"}}));
}

// The SM 120 and the RM-5800: a file that cannot be read is 7 before anything
// is sent; a failed FTP put is its own code; both then 19.
TEST_F(LabelsAndLogosTest, TextFormatsThatDoNotGoAreReported) {
  WriteLabelFile(0, "f34.dat", "00000001000A41424344\r\n");
  WriteLabelFile(0, "f38.dat", "0000000200083132\r\n");
  WriteLabelFile(0, "f35.dat", "0000000300075A3\r\n");
  WriteLabelFile(1, "f34.dat", "00000001000A41424344\r\n");
  WriteLabelFile(1, "f38.dat", "0000000200083132\r\n");
  fs::create_symlink(library_.PatternDir(0) / "f35.dat", library_.PatternDir(1) / "f35.dat");
  auto ftp = std::make_shared<FakeFtp>();
  ftp->result = 1012;
  tools_.ftp = ftp;
  AddDevice(41, 12);
  Device(41).patternIndex = 1;
  AddDevice(42, 12, 1);
  Scale(41);
  EXPECT_EQ(Run(UploadCommand::kLabelFormats).reported,
            (std::vector<Reported>{{UploadCode::kInternalError, Ip(41)},
                                   {UploadCode::kFtpError, Ip(41)},
                                   {UploadCode::kFtpTransfer, Ip(42)},
                                   {UploadCode::kFtpError, Ip(42)},
                                   {UploadCode::kFinished, ""}}));
  EXPECT_EQ(scales_[41]->Connections(), 0);
  EXPECT_EQ(ftp->puts.size(), 3u);
}

// In hidden mode the first device that fails ends the operation: 2 when it
// cannot be reached, 3 when its format did not go.
TEST_F(LabelsAndLogosTest, HiddenModeStopsAtTheFirstFailure) {
  WriteLabelFile(0, "f34.dat", "000000010008ABCD\r\n");
  WriteLabelFile(0, "f38.dat", kTexts + "\r\n");
  struct Case {
    const char* what;
    int type;
    std::optional<scalesim::ReplyMode> reply;  // none: no ping answer
    int returnValue;
    UploadCode code;
  };
  const Case cases[] = {
      {"unreachable", 0, std::nullopt, 2, UploadCode::kNoAnswer},
      {"refused records", 0, scalesim::ReplyMode::kNak, 3, UploadCode::kProtocolError},
      {"SM 120 without f35", 10, scalesim::ReplyMode::kAck, 3, UploadCode::kFtpError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FailingThenPlainScale(51, c.type, c.reply);
    int returnValue = 0;
    EXPECT_EQ(RunHidden(UploadCommand::kLabelFormats, returnValue).reported,
              (std::vector<Reported>{{c.code, Ip(51)}, {UploadCode::kFinished, ""}}));
    EXPECT_EQ(returnValue, c.returnValue);
    EXPECT_EQ(scales_[52]->Connections(), 0);
  }
}

// One 1-bit logo of 128 x 64 in each model's form, at the device's own address
// when the prefix is off; a logo of 4 bits per pixel is 7 and nothing is sent.
TEST_F(LabelsAndLogosTest, TheLogoInEachModelsForm) {
  const Bytes bmp = testsupport::BmpFile(128, 64, 1);
  WriteLogo(0, bmp);
  WriteLogo(1, testsupport::BmpFile(128, 64, 4));
  const Bytes bits = Inverted(bmp, testsupport::kOneBitBmpPixelOffset);
  std::string hexBits;
  for (uint8_t byte : bits) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    hexBits += kDigits[byte >> 4];
    hexBits += kDigits[byte & 0x0F];
  }
  struct Case {
    int octet;
    int type;
    int logo;
    std::vector<Bytes> packets;
    UploadCode code;
  };
  const Case cases[] = {
      {61, 0, 0, {Concat({Hex("F1 36 00 00 00 01 04 06"), bits})}, UploadCode::kDone},
      {62, 3, 0, {Concat({Hex("F1 37 00 01 00 00 04 07 10"), bits})}, UploadCode::kDone},
      {63,
       10,
       0,
       {Concat({Hex("F1 36 00 00 00 01 08 0C"), AsBytes("1,0," + hexBits + "\r\n")})},
       UploadCode::kDone},
      {64, 0, 1, {}, UploadCode::kInternalError},
      {65, 0, 7, {}, UploadCode::kInternalError},
  };
  registry_.settings.usePrefix = false;
  std::vector<Reported> expected;
  for (const auto& c : cases) {
    AddDevice(c.octet, c.type);
    DeviceFields& device = Device(c.octet);
    device.logoIndex = c.logo;
    Scale(c.octet);
    expected.push_back({c.code, device.ip});
  }
  expected.push_back({UploadCode::kFinished, ""});
  EXPECT_EQ(Run(UploadCommand::kLogos).reported, expected);
  for (const auto& c : cases) EXPECT_EQ(PacketsOf(c.octet), c.packets) << "type " << c.type;
  EXPECT_EQ(PacketsOf(61).front().size(), 1032u);
}

// The SM 700/800: the logo file by FTP as "Logotype.bmp" into the common
// picture folder, then record 10000 naming it in the folder of PLU pictures.
TEST_F(LabelsAndLogosTest, AnSm700TakesItsLogoByFtpAndARecordNamingIt) {
  const fs::path disk = temp_ / "disk";
  fs::create_directories(disk / "opt/pcscale/files/img/common");
  const media::FtpAccount account = registry_.settings.ftpLogins.pictures;
  auto server =
      platform::testing::FtpTestServer::Start(Ip(71), 0, {{account.user, account.password, disk}});
  ASSERT_NE(server, nullptr);
  registry_.settings.ftpPort = server->Port();
  registry_.settings.ftpTimeout = 5;
  tools_.ftp = std::make_shared<DirectFtp>(media::FtpRetryTiming{.pause = 10ms, .window = 50ms});
  const Bytes bmp = testsupport::BmpFile(128, 64, 1);
  WriteLogo(0, bmp);
  AddDevice(71, 5);
  Scale(71);
  EXPECT_EQ(Run(UploadCommand::kLogos).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(71)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(testsupport::ReadFileBytes(disk / "opt/pcscale/files/img/common/Logotype.bmp"),
            std::string(bmp.begin(), bmp.end()));
  EXPECT_EQ(PacketsOf(71),
            std::vector<Bytes>{Concat({Hex("F1 37 00 01 00 00 00 2E 00"),
                                       AsBytes("/opt/pcscale/files/img/plu/Logotype.bmp")})});

  // No picture folder on the scale: 19, and no record names a file not there.
  fs::remove_all(disk / "opt");
  EXPECT_EQ(Run(UploadCommand::kLogos).reported,
            (std::vector<Reported>{{UploadCode::kFtpError, Ip(71)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(71).size(), 1u);
}

}  // namespace
}  // namespace configurator
