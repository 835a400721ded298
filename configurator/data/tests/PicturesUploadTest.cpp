// Pictures for the scales: the records and texts made of a file, byte for
// byte, and commands 15 and 17 against simulated scales and a real FTP server
// on loopback.
#include "configurator/data/PictureRecords.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "configurator/data/DirectFtp.h"
#include "configurator/data/MediaLibrary.h"
#include "configurator/data/tests/UploaderFixture.h"
#include "platform/Bitmap.h"
#include "scaleproto/HexRecord.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ScaleFtpServer.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using namespace configurator::testing;

// A BMP of 1 bit per pixel, white but for the black pixels (x, y from the top left).
Bytes MonochromeBmp(int width, int height, const std::vector<std::pair<int, int>>& black = {}) {
  platform::Bitmap bitmap(width, height, platform::PixelFormat::Indexed1);
  for (const auto& [x, y] : black) bitmap.SetPixel(x, y, {0, 0, 0});
  return platform::WriteBmp(bitmap);
}

void Little(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The 14-byte file header, then an information header of the depth and
// compression given, then the rest (palette and pixels) as it stands.
Bytes InfoHeaderFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                     const Bytes& rest) {
  Bytes file{'B', 'M'};
  Little(file, static_cast<uint32_t>(54 + rest.size()), 4);
  Little(file, 0, 4);
  Little(file, 62, 4);
  Little(file, 40, 4);
  Little(file, static_cast<uint32_t>(width), 4);
  Little(file, static_cast<uint32_t>(height), 4);
  Little(file, 1, 2);
  Little(file, bits, 2);
  Little(file, compression, 4);
  file.insert(file.end(), 20, 0x00);  // image size, resolutions, colours
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

Bytes CoreHeaderFile(uint16_t width, uint16_t height, uint16_t bits, const Bytes& rest) {
  Bytes file{'B', 'M'};
  Little(file, static_cast<uint32_t>(26 + rest.size()), 4);
  Little(file, 0, 4);
  Little(file, 26, 4);
  Little(file, 12, 4);
  Little(file, width, 2);
  Little(file, height, 2);
  Little(file, 1, 2);
  Little(file, bits, 2);
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

Bytes Counting(size_t count, uint8_t first = 1) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

Bytes Joined(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes RecordBytes(const std::string& record) {
  Bytes bytes(record.size() / 2);
  scalelink::HexToBytes(record, bytes);
  return bytes;
}

// The rows go bottom row first, each a 00 byte and the pixels 8 to a byte,
// leftmost pixel in the top bit; black (0, 0) and (63, 127) mark the corners.
TEST(PictureRecordsTest, A64By128PictureIsOneRecordOfNineByteRows) {
  std::string error;
  const auto records = BuildPictureRecords(MonochromeBmp(64, 128, {{0, 0}, {63, 127}}), 1, error);
  ASSERT_TRUE(records) << error;
  ASSERT_EQ(records->size(), 1u);
  const Bytes record = RecordBytes(records->front());
  ASSERT_EQ(record.size(), 1159u);
  // Record 10000, L = 1159 (0487), B = 9, then the bottom row with its last pixel.
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 16),
            Hex("00 01 00 00 04 87 09 00 00 00 00 00 00 00 00 01"));
  EXPECT_EQ(std::count(record.begin() + 16, record.end() - 9, 0), 1159 - 16 - 9);
  // The top row last.
  EXPECT_EQ(Bytes(record.end() - 9, record.end()), Hex("00 80 00 00 00 00 00 00 00"));
}

// Rows of B bytes in chunks of whole rows within 2016 bytes; the last chunk
// holds the rest. Widths that are no multiple of 8 round W / 8 + 1, halves to
// the even neighbour.
TEST(PictureRecordsTest, RowLengthAndChunksFollowTheWidth) {
  struct Case {
    int width;
    int height;
    int slot;
    std::vector<std::string> heads;  // number, L and B of each record
  };
  const Case cases[] = {
      // 160 pixels, B = 21, 96 rows (2016 bytes) a chunk; 4 rows (84 bytes) left.
      {150, 100, 10, {"0010000007E715", "00100001005B15"}},
      // 17.5 + 1 rounds down to 18: 144 pixels, B = 19; 106 rows = 2014 bytes.
      {140, 106, 2, {"0002000007E513"}},
      {140, 107, 2, {"0002000007E513", "00020001001A13"}},
      // 18.5 + 1 rounds up to 20: 160 pixels.
      {148, 1, 3, {"00030000001C15"}},
      {8,
       1,
       4,
       {"000400000009"
        "02"}},
      {1,
       1,
       5,
       {"000500000009"
        "02"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string error;
    const auto records = BuildPictureRecords(MonochromeBmp(c.width, c.height), c.slot, error);
    ASSERT_TRUE(records) << error;
    std::vector<std::string> heads;
    for (const std::string& record : *records) heads.push_back(record.substr(0, 14));
    EXPECT_EQ(heads, c.heads);
  }
}

// Only pure black is a 1, whatever the depth; the padding columns stay 0.
TEST(PictureRecordsTest, OnlyPureBlackPixelsAreSet) {
  platform::Bitmap bitmap(10, 1, platform::PixelFormat::Rgb24);
  bitmap.SetPixel(0, 0, {0, 0, 0});
  bitmap.SetPixel(1, 0, {0, 0, 1});
  bitmap.SetPixel(9, 0, {0, 0, 0});
  std::string error;
  const auto records = BuildPictureRecords(platform::WriteBmp(bitmap), 1, error);
  ASSERT_TRUE(records) << error;
  // 10 / 8 + 1 rounds to 2: 16 columns, B = 3.
  EXPECT_EQ(*records, std::vector<std::string>{"00010000000A"
                                               "03"
                                               "00"
                                               "80"
                                               "40"});
}

// 1000 pixels make rows of 126 bytes, 16 rows a chunk: 1568 rows fill the 98
// records a slot takes, one row more would be cut off.
TEST(PictureRecordsTest, APictureBeyond98RecordsIsRefused) {
  std::string error;
  const auto most = BuildPictureRecords(MonochromeBmp(1000, 1568), 1, error);
  ASSERT_TRUE(most) << error;
  EXPECT_EQ(most->size(), 98u);
  EXPECT_EQ(most->back().substr(0, 14), "0001009707E77E");
  EXPECT_FALSE(BuildPictureRecords(MonochromeBmp(1000, 1569), 1, error));
  EXPECT_NE(error.find("99"), std::string::npos) << error;
  EXPECT_FALSE(BuildPictureRecords(Bytes{'B', 'M', 0, 0}, 1, error));
}

// The SM 120 takes the file's bytes after the palette as they stand, with the
// stored row length in whole bytes padded to four.
TEST(PictureBitsTest, TheBytesAfterThePaletteAndTheRowLength) {
  const Bytes palette = Hex("00 00 00 00 FF FF FF 00");
  struct Case {
    const char* what;
    Bytes file;
    int64_t rowWidth;
    Bytes data;
  };
  const Case cases[] = {
      {"64 wide", InfoHeaderFile(64, 128, 1, 0, Joined(palette, Hex("AA BB"))), 8, Hex("AA BB")},
      // 16.125 bytes are 17 whole bytes, stored in 20.
      {"129 wide", InfoHeaderFile(129, 1, 1, 0, Joined(palette, Hex("01"))), 20, Hex("01")},
      {"150 wide", InfoHeaderFile(150, -2, 1, 0, Joined(palette, Hex("02"))), 20, Hex("02")},
      {"4 wide", InfoHeaderFile(4, 1, 1, 0, Joined(palette, Hex("03"))), 4, Hex("03")},
      // The core header's palette has three bytes a colour.
      {"core, 1 bit", CoreHeaderFile(16, 1, 1, Joined(Hex("00 00 00 FF FF FF"), Counting(22))), 4,
       Counting(22)},
      {"core, 24 bits", CoreHeaderFile(3, 1, 24, Counting(28)), 12, Counting(28)},
      {"core, 8 bits", CoreHeaderFile(2, 1, 8, Joined(Bytes(768, 0x11), Hex("AB CD"))), 4,
       Hex("AB CD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bits = ReadPictureBits(c.file);
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->rowWidth, c.rowWidth);
    EXPECT_EQ(bits->data, c.data);
  }
}

TEST(PictureBitsTest, TheHeaderTestRefusesOtherFiles) {
  const Bytes palette = Hex("00 00 00 00 FF FF FF 00");
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"4 bits", InfoHeaderFile(64, 128, 4, 0, Joined(palette, Bytes(64, 0)))},
      {"compressed", InfoHeaderFile(64, 128, 1, 1, Joined(palette, Bytes(64, 0)))},
      {"no pixels", InfoHeaderFile(64, 128, 1, 0, palette)},
      {"no width", InfoHeaderFile(0, 128, 1, 0, Joined(palette, Hex("01")))},
      {"too wide", InfoHeaderFile(20000, 1, 1, 0, Joined(palette, Hex("01")))},
      {"core, 2 bits", CoreHeaderFile(16, 1, 2, Bytes(40, 0))},
      // The 40 bytes after the file header are read even for the core header.
      {"short", CoreHeaderFile(16, 1, 1, Bytes(27, 0))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadPictureBits(c.file)) << c.what;
  }
}

TEST(PictureBitsTest, TheTextRecordOfASlot) {
  const PictureBits bits{4, Hex("12 AB")};
  // "020000,0,4,12AB" CR LF: 17 characters, L = 17 + 6.
  EXPECT_EQ(PictureTextRecord(2, bits), "000200000017020000,0,4,12AB\r\n");
  EXPECT_EQ(PictureTextRecord(10, bits), "001000000017100000,0,4,12AB\r\n");
}

// The library below a program folder, devices that chose pictures, simulated
// scales on 127.30.0.2NN and, for the Linux-based scales, a real FTP server on
// the scale address 127.0.0.91.
class PicturesUploadTest : public UploaderTest {
 protected:
  static constexpr const char* kFtpScale = scalelink::testing::SimulatedScale::kAddress;
  static constexpr const char* kNoFtpScale = "127.0.0.92";

  PicturesUploadTest() { registry_.settings.usePrefix = false; }

  void PutLibraryPicture(int slot, const Bytes& bmp) const {
    const fs::path file = MediaLibrary(registry_.programFolder).PictureFile(slot);
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, std::string(bmp.begin(), bmp.end()));
  }

  // A device at ip that chose the library slots given.
  DeviceFields& AddPictureDevice(const std::string& ip, int type,
                                 const std::vector<int>& librarySlots) {
    DeviceFields device;
    device.ip = ip;
    device.deviceType = type;
    for (int slot : librarySlots) device.pictIndex.at(static_cast<size_t>(slot)) = 0;
    registry_.devices.push_back(device);
    return registry_.devices.back();
  }

  void StartFtp() {
    ftpServer_ = scalelink::testing::StartScaleFtpServer(temp_ / "disk");
    ASSERT_NE(ftpServer_, nullptr);
    registry_.settings.ftpPort = ftpServer_->Port();
    registry_.settings.ftpTimeout = 5;
    tools_.ftp = std::make_shared<DirectFtp>(media::FtpRetryTiming{.pause = 10ms, .window = 50ms});
  }
  fs::path PictureFolder() const { return temp_ / "disk/opt/pcscale/files/img/common"; }
  std::vector<std::string> PicturesOnScale() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PictureFolder())) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }

  std::shared_ptr<FakeFtp> UseFakeFtp() {
    auto ftp = std::make_shared<FakeFtp>();
    tools_.ftp = ftp;
    return ftp;
  }

  // Every byte the scale took, in order.
  Bytes StreamOf(int octet) const {
    Bytes stream;
    for (const Bytes& packet : PacketsOf(octet))
      stream.insert(stream.end(), packet.begin(), packet.end());
    return stream;
  }

  TUploader Uploader(UploadCommand command, Recorder& recorder, bool hidden = false) {
    return TUploader({command, "", registry_, hidden}, tools_, recorder, cancelled_);
  }

  std::unique_ptr<platform::testing::FtpTestServer> ftpServer_;
};

std::vector<Bytes> DeletesOfSlot(uint8_t bcdSlot) {
  std::vector<Bytes> packets;
  for (uint8_t record = 0; record <= 6; ++record) {
    packets.push_back({0xF3, 0x37, 0x00, bcdSlot, 0x00, record});
  }
  return packets;
}

Bytes Head(const Bytes& packet, size_t count) {
  return {packet.begin(), packet.begin() + static_cast<long>(std::min(count, packet.size()))};
}

// Slot 1's seven old records go, then its one new record: black (0, 0) and
// (63, 127) mark the first and the last row.
TEST_F(PicturesUploadTest, ARecordScaleLosesTheSlotsOldRecordsBeforeTheNewOne) {
  PutLibraryPicture(0, MonochromeBmp(64, 128, {{0, 0}, {63, 127}}));
  AddPictureDevice(Ip(211), 0, {0});
  Scale(211);
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(211)}, {UploadCode::kFinished, ""}}));
  const std::vector<Bytes> packets = PacketsOf(211);
  ASSERT_EQ(packets.size(), 8u);
  EXPECT_EQ(std::vector<Bytes>(packets.begin(), packets.begin() + 7), DeletesOfSlot(0x01));
  EXPECT_EQ(packets[7].size(), 2u + 1159u);
  EXPECT_EQ(Head(packets[7], 18), Hex("F1 37 00 01 00 00 04 87 09 00 00 00 00 00 00 00 00 01"));
  EXPECT_EQ(Bytes(packets[7].end() - 9, packets[7].end()), Hex("00 80 00 00 00 00 00 00 00"));
}

// With "Img10" on, library slot 9 goes to scale slot 10 last: its old records
// are deleted as 00 10 00 j.
TEST_F(PicturesUploadTest, TheTenthPictureGoesToSlot10) {
  registry_.settings.img10 = true;
  PutLibraryPicture(2, MonochromeBmp(8, 1, {{0, 0}}));
  PutLibraryPicture(9, MonochromeBmp(8, 1, {{0, 0}}));
  AddPictureDevice(Ip(212), 6, {2});
  Scale(212);
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(212)}, {UploadCode::kFinished, ""}}));
  std::vector<Bytes> expected = DeletesOfSlot(0x03);
  for (const Bytes& packet : DeletesOfSlot(0x10)) expected.push_back(packet);
  // One row of 8 pixels: 00 and the first pixel.
  expected.push_back(Hex("F1 37 00 03 00 00 00 09 02 00 80"));
  expected.push_back(Hex("F1 37 00 10 00 00 00 09 02 00 80"));
  EXPECT_EQ(PacketsOf(212), expected);
}

// In the all-pictures form every library slot the device holds a number for
// goes to its scale slot, to a Linux-based scale as to the others, and no old
// records are deleted.
TEST_F(PicturesUploadTest, TheAllPicturesFormSendsEveryChosenSlot) {
  auto ftp = UseFakeFtp();
  registry_.settings.img10 = true;
  for (int slot : {0, 2, 9}) PutLibraryPicture(slot, MonochromeBmp(8, 1, {{0, 0}}));
  for (const auto& [ip, type] : {std::pair{Ip(213), 0}, std::pair{std::string(kFtpScale), 13}}) {
    AddPictureDevice(ip, type, {0, 2}).pictIndex[10] = 1;
  }
  Scale(213);
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(213)},
                                   {UploadCode::kDone, kFtpScale},
                                   {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(213), (std::vector<Bytes>{Hex("F1 37 00 01 00 00 00 09 02 00 80"),
                                                Hex("F1 37 00 03 00 00 00 09 02 00 80")}));
  const Bytes bmp = MonochromeBmp(8, 1, {{0, 0}});
  const std::string content(bmp.begin(), bmp.end());
  EXPECT_EQ(ftp->images,
            (std::vector<FakeFtp::ImageCall>{{kFtpScale, 13, false, "1.bmp", content},
                                             {kFtpScale, 13, false, "3.bmp", content}}));
}

// Library slots 1 and 4 and, with "Img10", slot 9 land in the scale's slots
// 2, 5 and 10 under their slot names; a program folder of Cyrillic name is no
// matter.
TEST_F(PicturesUploadTest, ALinuxScaleReceivesThePicturesUnderTheirSlotNames) {
  registry_.programFolder = temp_ / "Весы";
  registry_.settings.img10 = true;
  StartFtp();
  testsupport::WriteFileBytes(PictureFolder() / "3.bmp", "kept");
  const Bytes pictures[] = {MonochromeBmp(8, 1, {{0, 0}}), MonochromeBmp(16, 1, {{0, 0}}),
                            MonochromeBmp(24, 1, {{0, 0}})};
  PutLibraryPicture(1, pictures[0]);
  PutLibraryPicture(4, pictures[1]);
  PutLibraryPicture(9, pictures[2]);
  AddPictureDevice(kFtpScale, 13, {1, 4});
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, kFtpScale}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PicturesOnScale(), (std::vector<std::string>{"10.bmp", "2.bmp", "3.bmp", "5.bmp"}));
  const auto onScale = [&](const char* name) {
    const std::string bytes = testsupport::ReadFileBytes(PictureFolder() / name);
    return Bytes(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(onScale("2.bmp"), pictures[0]);
  EXPECT_EQ(onScale("5.bmp"), pictures[1]);
  EXPECT_EQ(onScale("10.bmp"), pictures[2]);
}

// The first Linux-based scale's FTP failure ends the operation: the second is
// never served.
TEST_F(PicturesUploadTest, AnFtpFailureOfALinuxScaleEndsTheOperation) {
  StartFtp();
  PutLibraryPicture(0, MonochromeBmp(8, 1, {{0, 0}}));
  AddPictureDevice(kNoFtpScale, 11, {0});
  AddPictureDevice(kFtpScale, 11, {0});
  Recorder recorder;
  TUploader uploader = Uploader(UploadCommand::kPictures, recorder);
  uploader.Execute();
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kFtpError, kNoFtpScale},
                                                      {UploadCode::kFinished, ""}}));
  EXPECT_EQ(recorder.started, std::vector<std::string>{std::string(kNoFtpScale) + " 1/2"});
  EXPECT_EQ(uploader.ReturnValue(), 19);
  EXPECT_TRUE(PicturesOnScale().empty());
}

// Deleting: a record scale is sent F2 37 00 00 alone and must answer 06; a
// Linux-based scale loses "1.bmp" to "10.bmp" and is sent no file.
TEST_F(PicturesUploadTest, DeletingClearsTheRecordsOrTheSlotFiles) {
  StartFtp();
  for (const char* name : {"1.bmp", "4.bmp", "10.bmp", "11.bmp"}) {
    testsupport::WriteFileBytes(PictureFolder() / name, "old");
  }
  PutLibraryPicture(0, MonochromeBmp(8, 1, {{0, 0}}));
  struct Case {
    scalesim::ReplyMode reply;
    UploadCode code;
  };
  const Case cases[] = {{scalesim::ReplyMode::kAck, UploadCode::kDone},
                        {scalesim::ReplyMode::kE2, UploadCode::kFtpError},
                        {scalesim::ReplyMode::kNak, UploadCode::kFtpError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    registry_.devices.clear();
    AddPictureDevice(Ip(221), 0, {0});
    AddPictureDevice(kFtpScale, 11, {0});
    scalesim::SimulatorOptions options;
    options.reply = c.reply;
    Scale(221, options);
    EXPECT_EQ(Run(UploadCommand::kDeleteLogoPictures).reported,
              (std::vector<Reported>{
                  {c.code, Ip(221)}, {UploadCode::kDone, kFtpScale}, {UploadCode::kFinished, ""}}));
    EXPECT_EQ(StreamOf(221), Hex("F2 37 00 00"));
    EXPECT_EQ(PicturesOnScale(), std::vector<std::string>{"11.bmp"});
  }
}

// The SM 700/800 takes each file by FTP as it stands and then record 10001
// naming it; deleting deletes the slot files and names nothing.
TEST_F(PicturesUploadTest, AnSm700GetsTheFileAndTheRecordThatNamesIt) {
  auto ftp = UseFakeFtp();
  const Bytes bmp = MonochromeBmp(8, 1, {{0, 0}});
  PutLibraryPicture(1, bmp);
  AddPictureDevice(Ip(231), 5, {1});
  Scale(231);
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(231)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(ftp->images, (std::vector<FakeFtp::ImageCall>{
                             {Ip(231), 5, false, "2.bmp", std::string(bmp.begin(), bmp.end())}}));
  // L = 7 + 32 path characters.
  EXPECT_EQ(PacketsOf(231),
            std::vector<Bytes>{Joined(Hex("F1 37 00 01 00 01 00 27 00"),
                                      AsBytes("/opt/pcscale/files/img/plu/2.bmp"))});

  ftp->images.clear();
  EXPECT_EQ(Run(UploadCommand::kDeleteLogoPictures).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(231)}, {UploadCode::kFinished, ""}}));
  std::vector<FakeFtp::ImageCall> deleted;
  for (int slot = 1; slot <= 10; ++slot) {
    deleted.push_back({Ip(231), 5, true, std::to_string(slot) + ".bmp", ""});
  }
  EXPECT_EQ(ftp->images, deleted);
  EXPECT_EQ(PacketsOf(231).size(), 1u);

  // A file the scale refuses ends that device's pictures only, and names nothing.
  ftp->result = 18;
  AddPictureDevice(Ip(232), 5, {1});
  Scale(232);
  EXPECT_EQ(Run(UploadCommand::kPictures).reported,
            (std::vector<Reported>{{UploadCode::kFtpError, Ip(231)},
                                   {UploadCode::kFtpError, Ip(232)},
                                   {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(231).size(), 1u);
  EXPECT_TRUE(PacketsOf(232).empty());
}

// The SM 120 takes each picture as a text record of its file bytes; a later
// picture that fails is reported with its own code, never as done.
TEST_F(PicturesUploadTest, AnSm120PictureThatFailsAfterAnEarlierOneIsReported) {
  // 16 x 2, bottom row 0F 00, top row F0 00, each padded to four bytes.
  PutLibraryPicture(
      0, InfoHeaderFile(16, 2, 1, 0, Hex("00 00 00 00 FF FF FF 00 0F 00 00 00 F0 00 00 00")));
  PutLibraryPicture(1, InfoHeaderFile(16, 2, 4, 0, Bytes(64 + 16, 0)));
  AddPictureDevice(Ip(241), 10, {0, 1});
  Scale(241);
  // "010000,0,4," and 16 hex digits and CR LF: 29 characters, L = 35.
  const Bytes first =
      Joined(Hex("F1 37 00 01 00 00 00 23"), AsBytes("010000,0,4,0F000000F0000000\r\n"));
  EXPECT_EQ(
      Run(UploadCommand::kPictures).reported,
      (std::vector<Reported>{{UploadCode::kInternalError, Ip(241)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(241), std::vector<Bytes>{first});

  // A scale that refuses the first ends with the send's code.
  registry_.devices.back().pictIndex[1] = -1;
  scalesim::SimulatorOptions refusing;
  refusing.reply = scalesim::ReplyMode::kNak;
  Scale(241, refusing);
  EXPECT_EQ(
      Run(UploadCommand::kPictures).reported,
      (std::vector<Reported>{{UploadCode::kProtocolError, Ip(241)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(241), std::vector<Bytes>(6, first));
}

// A picture that cannot be made into records is 7 and nothing goes.
TEST_F(PicturesUploadTest, APictureThatCannotBeSentIsInternalErrorAndNothingGoes) {
  struct Case {
    const char* what;
    std::optional<Bytes> file;  // none: no file in the slot
  };
  const Case cases[] = {{"beyond 98 records", MonochromeBmp(1000, 1569)},
                        {"no bitmap", Bytes{'B', 'M', 1, 2, 3}},
                        {"missing", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(registry_.programFolder / "Pattern");
    if (c.file) PutLibraryPicture(0, *c.file);
    registry_.devices.clear();
    AddPictureDevice(Ip(251), 0, {0});
    Scale(251);
    EXPECT_EQ(Run(UploadCommand::kPictures).reported,
              (std::vector<Reported>{{UploadCode::kInternalError, Ip(251)},
                                     {UploadCode::kFinished, ""}}));
    EXPECT_TRUE(PacketsOf(251).empty());
  }
}

// In hidden mode the first failure leaves its code: 19 FTP, 2 no connection
// or records not taken, 7 a picture that cannot be sent.
TEST_F(PicturesUploadTest, HiddenModeLeavesTheFailuresCode) {
  auto ftp = UseFakeFtp();
  struct Case {
    const char* what;
    int type;
    int ftpResult;
    std::optional<scalesim::ReplyMode> reply;  // none: no answer to the ping
    Bytes picture;
    std::vector<UploadCode> codes;
    int returnValue;
  };
  const Bytes good = MonochromeBmp(8, 1, {{0, 0}});
  const Case cases[] = {
      {"FTP", 11, 10, std::nullopt, good, {UploadCode::kFtpError}, 19},
      {"no ping answer", 0, 0, std::nullopt, good, {UploadCode::kNoAnswer}, 2},
      {"refused records",
       0,
       0,
       scalesim::ReplyMode::kNak,
       good,
       {UploadCode::kProtocolError, UploadCode::kSocketError},
       2},
      {"no picture",
       0,
       0,
       scalesim::ReplyMode::kAck,
       Bytes{'B', 'M'},
       {UploadCode::kInternalError},
       7},
      {"done", 0, 0, scalesim::ReplyMode::kAck, good, {UploadCode::kDone}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ftp->result = c.ftpResult;
    PutLibraryPicture(0, c.picture);
    registry_.devices.clear();
    AddPictureDevice(Ip(201), c.type, {0});
    unreachable_.clear();
    scales_.clear();
    if (c.reply) {
      scalesim::SimulatorOptions options;
      options.reply = *c.reply;
      options.ackFirst = 7;  // the deletes of the old records
      Scale(201, options);
    } else if (c.type == 0) {
      unreachable_.insert(Ip(201));
    }
    Recorder recorder;
    TUploader uploader = Uploader(UploadCommand::kPictures, recorder, true);
    uploader.Execute();
    std::vector<Reported> expected;
    for (UploadCode code : c.codes) expected.push_back({code, Ip(201)});
    expected.push_back({UploadCode::kFinished, ""});
    EXPECT_EQ(recorder.reported, expected);
    EXPECT_EQ(uploader.ReturnValue(), c.returnValue);
  }
}

}  // namespace
}  // namespace configurator
