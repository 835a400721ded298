/*
 * Tests the configuration block's writer and reader against a block assembled byte by byte, then
 * round-trips device registries of several sizes, address settings and optional field counts.
 * Further tests check that each cut-off beginning reads as incomplete, that malformed blocks are
 * refused with a reason and leave the target untouched, and that the 1400-byte text limit, the
 * 10240-byte receive limit, the device count and ETX inside a text are enforced when writing and
 * reading.
 */
#include "link/ConfigurationBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkformat {
namespace {

using Bytes = std::vector<uint8_t>;

// Each value is cast to a byte, so the lists can mix decimal and hex.
void Append(Bytes& bytes, std::initializer_list<int> values) {
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
}

// The text goes in byte for byte, then ETX (0x03), as every text field ends.
void AppendText(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0x03);
}

// Every field with a value of its own, so that a field read in the wrong place shows.
ConfigurationBlock DistinctBlock() {
  ConfigurationBlock b;
  b.configuratorVersion = {4, 0, 19};
  b.digitsRangeOn = true;
  // 0x0102 makes byte order visible: this field travels high byte first, as 0x01 0x02.
  b.digitsAmount = 0x0102;
  b.alphaRangeOn = true;
  // Four group bytes give a length of 4, sent as 0x00 0x04 before them; the reader expects pairs.
  b.alphaGroups = {1, 9, 10, 33};
  b.sm5500SortAlpha = true;
  b.sm5500ShowButtonNumber = false;
  b.sm5500ButtonNumberSize = 14;
  b.monitorPictures = true;
  b.loadPrice2 = false;
  b.imageNumberEnabled = true;
  b.img10 = false;
  b.delUnloadedFiles = true;
  b.useConfigurator = false;
  b.allUnloadedToBad = true;
  b.daysForLog = 30;
  b.daysForBad = 31;
  b.reserved1 = true;
  b.clearLabels = false;
  b.ftpTimeout = 99;
  b.loadDravoTare = true;
  b.syncTimeWhenLoading = false;
  b.ingrAutoFormat = true;
  b.shopNameAlignment = 2;
  b.loadShopName = true;
  b.shopNameFonts = {41, 42, 43, 44, 45, 46, 47, 48};
  // Unlike digitsAmount, these two travel low byte first: 0x04 0x03 and 0x06 0x05.
  b.pluInBarcode = 0x0304;
  b.verInterval = 0x0506;
  b.barcodeFormat = 51;
  b.barcodeFormatPiece = 52;
  b.lFormatKG = 61;
  b.lFormatKGNoPrice2 = 62;
  b.lFormatKGNoPrice2PDateOn = 63;
  b.lFormatKGPDateOn = 64;
  b.lFormat100G = 65;
  b.lFormat100GPDateOn = 66;
  b.lFormat100GNoPrice2PDateOn = 67;
  b.lFormat100GNoPrice2 = 68;
  b.labelWidth = 58;
  b.nameAlgorithm = true;
  b.ipPrefix = {127, 0, 3};
  b.textToOem = true;
  b.longBarcode = false;
  b.importType = 3;
  b.usePrefix = false;
  b.startLoadStatus = true;
  b.secondLoadText = false;
  BlockDevice d;
  d.address = {127, 0, 3, 91};
  // The -1 is "no picture", which travels as 0x56.
  d.pictures = {1, 2, -1, 4, 5, 6, 7, 8, 9, 10, 11};
  d.loadLabels = true;
  d.ingrFontSize = 71;
  d.messFontSize = 72;
  d.ingrRowCount = 73;
  d.loadSpecMess = 74;
  d.frozenProducts = 75;
  d.tcpFtpMode = 76;
  d.deviceTare = 77;
  d.number = 91;
  d.type = 8;
  d.barcodeFormat = 81;
  d.barcodeFormatPiece = 82;
  d.useByInDays = true;
  d.constBarcode = false;
  b.devices = {d};
  // Bytes above 0x7F show that texts travel as raw bytes, unchanged.
  b.exportDir = "/srv/scales/\xDD\xEA\xF1\xEF\xEE\xF0\xF2";  // "Экспорт" in Windows-1251
  b.logoDir = "/srv/scales";
  b.fileMask = "smimport*.dat";
  b.barPrefix = "22";
  return b;
}

// The same block assembled by hand, field by field as the link carries it.
Bytes DistinctBlockBytes() {
  Bytes b;
  // Index 8 and 9 hold the group length, 0x00 0x04; later tests overwrite them.
  Append(b, {0x07, 4, 0, 19, 1, 0x01, 0x02, 1, 0x00, 0x04, 1, 9, 10, 33});
  // The twenty one-byte fields from sm5500SortAlpha to loadShopName, in the order DistinctBlock
  // sets them.
  Append(b, {1, 0, 14, 1, 0, 1, 0, 1, 0, 1, 30, 31, 1, 0, 99, 1, 0, 1, 2, 1});
  Append(b, {41, 42, 43, 44, 45, 46, 47, 48});
  Append(b, {0x04, 0x03, 0x06, 0x05, 51, 52, 61, 62, 63, 64, 65, 66, 67, 68, 58, 1});
  // ipPrefix, then textToOem, longBarcode, importType, usePrefix (0, so addresses travel),
  // startLoadStatus and secondLoadText.
  Append(b, {127, 0, 3, 1, 0, 3, 0, 1, 0});
  Append(b, {1});                                                       // N
  Append(b, {127, 0, 3, 91, 1, 2, 0x56, 4, 5, 6, 7, 8, 9, 10, 11, 1});  // 59
  Append(b, {71, 72, 73, 74, 75, 76, 77});                              // 60
  Append(b, {91, 8});                                                   // 61, 62
  AppendText(b, "/srv/scales/\xDD\xEA\xF1\xEF\xEE\xF0\xF2");
  AppendText(b, "/srv/scales");
  AppendText(b, "smimport*.dat");
  AppendText(b, "22");
  Append(b, {81, 82, 1, 0, 0x04});  // 67, 68, 69, 70
  return b;
}

TEST(ConfigurationBlock, WritesEveryFieldInItsPlace) {
  Bytes bytes;
  std::string reason;
  ASSERT_TRUE(WriteConfigurationBlock(DistinctBlock(), bytes, reason)) << reason;
  // Writer and reader are each checked against the hand-made bytes, so a mistake shared by both
  // still shows.
  EXPECT_EQ(bytes, DistinctBlockBytes());
  ConfigurationBlock read;
  auto outcome = ReadConfigurationBlock(DistinctBlockBytes(), read);
  ASSERT_EQ(outcome.status, ReadStatus::kComplete) << outcome.reason;
  EXPECT_EQ(read, DistinctBlock());
}

// Each device gets the value a round trip gives back for any field the wire drops, so the result
// compares equal to what is read.
ConfigurationBlock WithDevices(bool usePrefix, int count, int optionalFields) {
  ConfigurationBlock block = DistinctBlock();
  block.usePrefix = usePrefix;
  block.optionalFields = optionalFields;
  block.devices.clear();
  for (int i = 0; i < count; ++i) {
    BlockDevice d = DistinctBlock().devices[0];
    d.number = static_cast<uint8_t>(i + 1);
    d.address = {127, 0, 3, d.number};
    // Even devices have no pictures and odd ones picture 0; the last picture is 255, the largest
    // byte.
    d.pictures.fill(i % 2 == 0 ? -1 : 0);
    d.pictures[10] = 255;
    // Without the field on the wire the value read is the default.
    if (optionalFields < 1) d.barcodeFormat = d.barcodeFormatPiece = 0;
    if (optionalFields < 2) d.useByInDays = false;
    if (optionalFields < 3) d.constBarcode = false;
    // With USEPREFIX on no address travels.
    if (usePrefix) d.address = {};
    block.devices.push_back(d);
  }
  return block;
}

TEST(ConfigurationBlock, RoundTripsRegistries) {
  struct Case {
    bool usePrefix;
    int devices;
    int optionalFields;
  };
  // Zero, one and forty devices with either address setting, then two devices with zero, one or
  // two optional fields.
  for (Case c :
       {Case{true, 0, 3}, Case{false, 0, 3}, Case{true, 1, 3}, Case{false, 1, 3}, Case{true, 40, 3},
        Case{false, 40, 3}, Case{false, 2, 0}, Case{true, 2, 1}, Case{false, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << "USEPREFIX " << c.usePrefix << ", " << c.devices
                                    << " devices, " << c.optionalFields << " optional fields");
    ConfigurationBlock block = WithDevices(c.usePrefix, c.devices, c.optionalFields);
    Bytes bytes;
    std::string reason;
    ASSERT_TRUE(WriteConfigurationBlock(block, bytes, reason)) << reason;
    ConfigurationBlock read;
    auto outcome = ReadConfigurationBlock(bytes, read);
    ASSERT_EQ(outcome.status, ReadStatus::kComplete) << outcome.reason;
    // Without devices the optional fields are empty: nothing tells them apart.
    if (c.devices == 0) block.optionalFields = 0;
    EXPECT_EQ(read, block);
  }
}

TEST(ConfigurationBlock, PictureNoneTravelsAs0x56) {
  ConfigurationBlock block = WithDevices(true, 1, 3);
  block.devices[0].pictures.fill(-1);
  Bytes bytes;
  std::string reason;
  ASSERT_TRUE(WriteConfigurationBlock(block, bytes, reason));
  // Eleven pictures, each sent as one 0x56.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x56), 11);
  // 86 itself cannot travel: it would come back as "no picture".
  block.devices[0].pictures[3] = 0x56;
  EXPECT_FALSE(WriteConfigurationBlock(block, bytes, reason));
  EXPECT_NE(reason.find("picture number 86"), std::string::npos) << reason;
}

TEST(ConfigurationBlock, EveryShorterBeginningIsIncomplete) {
  Bytes whole = DistinctBlockBytes();
  // Every length from empty up to one byte short of the whole block.
  for (size_t length = 0; length < whole.size(); ++length) {
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(length));
    ConfigurationBlock read;
    auto outcome = ReadConfigurationBlock(part, read);
    // A beginning cut just after field 66's end and one 0x04 is a whole older block.
    if (outcome.status == ReadStatus::kComplete) {
      // Such an older block carries none of the optional fields.
      EXPECT_EQ(read.optionalFields, 0);
      continue;
    }
    ASSERT_EQ(outcome.status, ReadStatus::kIncomplete) << length << ": " << outcome.reason;
  }
}

TEST(ConfigurationBlock, MalformedBlocksAreRefusedWithAReason) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  Bytes notBel = DistinctBlockBytes();
  notBel[0] = 0x05;
  Bytes wrongEnd = DistinctBlockBytes();
  wrongEnd.back() = 0x05;
  Bytes trailing = DistinctBlockBytes();
  trailing.push_back(0x04);
  Bytes oddGroups = DistinctBlockBytes();
  // The low byte of the group length; an odd length cannot hold pairs.
  oddGroups[9] = 3;  // L = 3
  for (const Case& c : {Case{"first byte", notBel, "does not begin with 0x07"},
                        Case{"last byte", wrongEnd, "does not end with 0x04"},
                        Case{"bytes after the end", trailing, "follow the end"},
                        Case{"odd group bytes", oddGroups, "pairs"}}) {
    SCOPED_TRACE(c.name);
    ConfigurationBlock read;
    auto outcome = ReadConfigurationBlock(c.bytes, read);
    EXPECT_EQ(outcome.status, ReadStatus::kMalformed);
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    EXPECT_EQ(read, ConfigurationBlock()) << "a refused block leaves the target untouched";
  }
  // Half of field 67 then 0x04: the 0x04 is the second format, and more must follow.
  ConfigurationBlock read;
  Bytes half = DistinctBlockBytes();
  // Drops 82, the two flags and the end byte, keeping only 81.
  half.erase(half.end() - 4, half.end());
  half.push_back(0x04);
  EXPECT_EQ(ReadConfigurationBlock(half, read).status, ReadStatus::kIncomplete);
}

TEST(ConfigurationBlock, LimitsOfTheLinkAreKept) {
  // Texts past 1400 bytes: neither written nor read.
  ConfigurationBlock longTexts = WithDevices(true, 1, 3);
  // 1391 bytes in one text plus the other texts and their ends pass 1400; with 1301 below they
  // fit.
  longTexts.exportDir = "/" + std::string(1390, 'a');
  Bytes bytes;
  std::string reason;
  EXPECT_FALSE(WriteConfigurationBlock(longTexts, bytes, reason));
  EXPECT_NE(reason.find("1400"), std::string::npos) << reason;
  longTexts.exportDir = "/" + std::string(1300, 'a');
  ASSERT_TRUE(WriteConfigurationBlock(longTexts, bytes, reason)) << reason;
  Bytes tooLong = bytes;
  std::string more(100, 'b');
  // Twenty bytes before the end lands inside a late text, growing the tail by 100 past 1400.
  tooLong.insert(tooLong.end() - 20, more.begin(), more.end());
  ConfigurationBlock read;
  auto outcome = ReadConfigurationBlock(tooLong, read);
  EXPECT_EQ(outcome.status, ReadStatus::kMalformed);
  EXPECT_NE(outcome.reason.find("1400"), std::string::npos) << outcome.reason;
  // A text with no end byte stops being a beginning once past the limit.
  Bytes open(bytes.begin(), bytes.end() - 30);
  const Bytes unended(1500, 'c');
  open.insert(open.end(), unended.begin(), unended.end());
  EXPECT_EQ(ReadConfigurationBlock(open, read).status, ReadStatus::kMalformed);

  // More than one receive: alphabetical groups filling 10240 bytes.
  ConfigurationBlock big = WithDevices(true, 1, 3);
  big.alphaGroups.assign(10240, 1);
  EXPECT_FALSE(WriteConfigurationBlock(big, bytes, reason));
  EXPECT_NE(reason.find("10240"), std::string::npos) << reason;
  Bytes huge(10300, 1);
  const Bytes head = DistinctBlockBytes();
  // The first eight bytes: BEL, version, digits flag and amount, alpha flag.
  std::copy(head.begin(), head.begin() + 8, huge.begin());
  // 0x3004 is 12292 group bytes, more than one receive holds.
  huge[8] = 0x30;  // L = 0x3004 bytes of groups
  huge[9] = 0x04;
  // Cut at 10241 bytes (BEL plus one full receive) or whole, the block is malformed rather than
  // incomplete.
  EXPECT_EQ(ReadConfigurationBlock(std::span(huge).first(10241), read).status,
            ReadStatus::kMalformed);
  EXPECT_EQ(ReadConfigurationBlock(huge, read).status, ReadStatus::kMalformed);

  // 256 devices do not fit the single count byte N.
  ConfigurationBlock many = WithDevices(true, 256, 3);
  EXPECT_FALSE(WriteConfigurationBlock(many, bytes, reason));
  ConfigurationBlock etx = WithDevices(true, 1, 3);
  // An ETX inside a text would end it early, so writing refuses it.
  etx.barPrefix = "2\x03";
  EXPECT_FALSE(WriteConfigurationBlock(etx, bytes, reason));
}

TEST(ConfigurationBlock, TheLargestRegistryFitsOneReceive) {
  // 255 devices with addresses (USEPREFIX off) and all optional fields is the largest registry.
  ConfigurationBlock block = WithDevices(false, 255, 3);
  Bytes bytes;
  std::string reason;
  ASSERT_TRUE(WriteConfigurationBlock(block, bytes, reason)) << reason;
  // Minus one for BEL, which comes before the single receive.
  EXPECT_LE(bytes.size() - 1, kMaxBlockAfterBel);
  ConfigurationBlock read;
  ASSERT_EQ(ReadConfigurationBlock(bytes, read).status, ReadStatus::kComplete);
  EXPECT_EQ(read, block);
}

}  // namespace
}  // namespace linkformat
