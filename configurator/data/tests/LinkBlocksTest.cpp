#include "configurator/data/LinkBlocks.h"

#include <gtest/gtest.h>

namespace configurator {
namespace {

constexpr uint8_t kNone = 0x56;  // a picture number -1 on the wire

DeviceFields Device(const std::string& ip, int type) {
  DeviceFields d;
  d.ip = ip;
  d.deviceType = type;
  return d;
}

// Two scales and a packer among them, prefix mode on.
RegistrySnapshot Fixture() {
  RegistrySnapshot r;
  r.settings = DefaultSettings("/p");
  CommonSettings& s = r.settings;
  s.ipPrefix = "127.0.0";
  s.loadPrice2 = true;
  s.useConfigurator = true;
  s.daysForLog = 3;
  s.shop.alignment = 1;
  s.shop.fonts = {1, 1, 0, 0, 0, 0, 0, 2};
  s.pluInBarcode = 258;
  s.barFormat = 25;
  s.importFileFormat = 3;
  s.showSecondStatus = true;
  s.exportFileDir = "E";
  s.logFileDir = "L";
  s.barPrefix = "7";
  r.modes.digitsRangeOn = true;
  r.modes.digitsAmount = 300;
  r.modes.alphaRangeOn = true;
  r.modes.groups = {{513}, {7710}};

  DeviceFields a = Device("127.0.0.5", 0);
  a.pictIndex[0] = 3;
  DeviceFields packer = Device("127.0.0.7", 4);
  DeviceFields b = Device("127.0.0.6", 12);
  b.pictIndex[10] = 1;
  b.loadLabels = false;
  b.ingrFontSize = 2;
  b.messFontSize = 1;
  b.ingrRowCount = 9;
  b.loadspecMess = false;
  b.frozenProducts = 3;
  b.tcpFtpMode = 1;
  b.deviceTare = true;
  b.specBarcode = true;
  b.barcodeType = 33;
  b.barcodeTypePiece = 21;
  b.useByType = 1;
  r.devices = {a, packer, b};
  return r;
}

std::vector<uint8_t> Build(const RegistrySnapshot& snapshot) {
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_TRUE(BuildConfigurationBlock(snapshot, {1, 0, 0}, bytes, reason)) << reason;
  return bytes;
}

TEST(LinkBlocksTest, TheConfigurationBlockByteForByte) {
  const std::vector<uint8_t> expected = {
      0x07, 1, 0, 0,                   // version
      1, 0x01, 0x2C, 1,                // numeric groups on, 300; alphabetic groups on
      0x00, 0x04, 1, 2, 30, 30,        // two groups: А-Б, Я-Я
      1, 1, 12,                        // SM-5500
      0, 1, 0, 0, 0, 1, 0,             // pictures folder, price 2, picture number,
                                       // img10, delete, configurator, all to bad
      3, 0, 0, 1, 100, 0, 0, 0,        // days for log and bad, reserved, clear
                                       // labels, FTP timeout, tare, time, auto
                                       // format
      1, 0, 1, 1, 0, 0, 0, 0, 0, 2,    // alignment, shop name from
                                       // file, eight fonts
      0x02, 0x01, 10, 0,               // PLU in barcode 258, poll interval 10
      0, 5,                            // barcode formats: 25 is none of the 22
      17, 18, 22, 21, 19, 23, 24, 20,  // label format numbers
      58, 0, 127, 0, 0,                // label width, name algorithm, prefix
      0, 0, 3, 1, 0, 1,                // OEM, long barcode, import type, prefix mode, statuses
      2,                               // two scales; the packer is in no list
      3, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 1, kNone, kNone,
      kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 1, 0, 0, 0, 7, 1, 0, 0,
      0,                    // first scale's fonts, rows and
                            // modes
      2, 1, 9, 0, 3, 1, 1,  // second scale's: FTP, with tare
      5, 6,                 // numbers
      0, 12,                // types
      'E', 0x03, 'L', 0x03, '*', '.', '*', 0x03, '0', '7', 0x03, 0, 5, 33,
      21,    // barcode formats: common, then the second's own
      0, 1,  // use-by in hours
      0, 0,  // constant barcode
      0x04};
  EXPECT_EQ(Build(Fixture()), expected);

  linkformat::ConfigurationBlock read;
  auto outcome = linkformat::ReadConfigurationBlock(expected, read);
  ASSERT_EQ(outcome.status, linkformat::ReadStatus::kComplete) << outcome.reason;
  EXPECT_EQ(read.devices.size(), 2u);
  EXPECT_EQ(read.devices[0].pictures[1], -1);
  EXPECT_EQ(read.barPrefix, "07");
}

TEST(LinkBlocksTest, WithoutPrefixModeEachScaleCarriesItsAddress) {
  RegistrySnapshot snapshot = Fixture();
  snapshot.settings.usePrefix = false;
  auto bytes = Build(snapshot);
  EXPECT_EQ(bytes.size(), Build(Fixture()).size() + 2 * 4);
  linkformat::ConfigurationBlock read;
  ASSERT_EQ(linkformat::ReadConfigurationBlock(bytes, read).status,
            linkformat::ReadStatus::kComplete);
  EXPECT_EQ(read.devices[0].address, (std::array<uint8_t, 4>{127, 0, 0, 5}));
  EXPECT_EQ(read.devices[1].address, (std::array<uint8_t, 4>{127, 0, 0, 6}));
}

TEST(LinkBlocksTest, ModelsTravelAsTheServiceKnowsThem) {
  const std::pair<int, int> types[] = {{0, 0},   {1, 8},   {2, 2},  {3, 3}, {5, 5},
                                       {6, 8},   {7, 2},   {8, 8},  {9, 9}, {10, 10},
                                       {11, 11}, {12, 12}, {13, 13}};
  RegistrySnapshot snapshot = Fixture();
  snapshot.devices.clear();
  for (auto [type, sent] : types) snapshot.devices.push_back(Device("10.0.0.1", type));
  linkformat::ConfigurationBlock read;
  ASSERT_EQ(linkformat::ReadConfigurationBlock(Build(snapshot), read).status,
            linkformat::ReadStatus::kComplete);
  ASSERT_EQ(read.devices.size(), std::size(types));
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(read.devices[i].type, types[i].second) << types[i].first;
  }
}

TEST(LinkBlocksTest, ABlockPastALimitIsRefusedWithTheLimit) {
  struct Case {
    const char* name;
    void (*change)(RegistrySnapshot&);
    const char* reason;
  };
  const Case cases[] = {
      {"256 scales", [](RegistrySnapshot& r) { r.devices.assign(256, Device("10.0.0.1", 0)); },
       "255"},
      {"texts past 1400 bytes",
       [](RegistrySnapshot& r) { r.settings.exportFileDir.assign(1400, 'x'); }, "1400"},
      {"a picture number the wire cannot carry",
       [](RegistrySnapshot& r) { r.devices[0].pictIndex[2] = 300; }, "300"},
      {"a font past a byte", [](RegistrySnapshot& r) { r.settings.shop.fonts[3] = 256; }, "256"},
      {"a text holding the end byte", [](RegistrySnapshot& r) { r.settings.mask = "a\x03"; },
       "0x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegistrySnapshot snapshot = Fixture();
    c.change(snapshot);
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_FALSE(BuildConfigurationBlock(snapshot, {1, 0, 0}, bytes, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_TRUE(bytes.empty());
  }
  // 255 scales are the most there can be.
  RegistrySnapshot most = Fixture();
  most.devices.assign(255, Device("10.0.0.1", 0));
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_TRUE(BuildConfigurationBlock(most, {1, 0, 0}, bytes, reason)) << reason;
}

TEST(LinkBlocksTest, TheMarkersBlockByteForByte) {
  RegistrySnapshot r = Fixture();
  CommonSettings& s = r.settings;
  s.barFormatMrkr = 12;
  s.labelWidthMrkr = 3;
  s.textToOemMrkr = true;
  s.distanceMrkr = 0x01020304;
  s.exportFileDirMrkr = "M";
  s.logFileDirMrkr = "N";
  s.multibarcode2.data = "12";
  const std::vector<uint8_t> expected = {
      0x07, 10,   0,                   // poll interval
      0,    1,    58,   1,    1,   0,  // barcode 12 is none, label 0 + 1, 58 mm, font, 1, cut row
      127,  0,    0,    1,    0,   1,   0,  // prefix, OEM, long barcode, 1, centered
      0x04, 0x03, 0x02, 0x01, 1,   5,   0,   0,    0,   1,  // distance, belt, print speed, head
      1,    7,    4,                                        // one packer: its number and type
      0,    4,    4,    4,    4,   0,  // multi-barcodes off, their types, total barcode
      0,    0,    0,    0,    2,   2,   3,   0x03, '1', '2', 0x03, 0x03, 0x03,
      'M',  0x03, 'N',  0x03, '*', '.', '*', 0x03, '0', '7', 0x03, 0x04};
  std::vector<uint8_t> bytes;
  std::string reason;
  ASSERT_TRUE(BuildMarkersBlock(r, bytes, reason)) << reason;
  EXPECT_EQ(bytes, expected);
  linkformat::MarkersBlock read;
  EXPECT_EQ(linkformat::ReadMarkersBlock(bytes, read).status, linkformat::ReadStatus::kComplete);

  r.devices.assign(256, Device("10.0.0.1", 4));
  EXPECT_FALSE(BuildMarkersBlock(r, bytes, reason));
  EXPECT_NE(reason.find("255"), std::string::npos) << reason;
}

}  // namespace
}  // namespace configurator
