#include "service/scalelink/ShopName.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

using scalesim::ReplyMode;
using testing::Hex;
using testing::ServiceLogCapture;
using testing::SimulatedScale;

// "ООО Ромашка" and "ул. Ленина, 1" in Windows-1251 and in cp866.
const std::string kShop1251 = "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0";
const std::string kStreet1251 = "\xF3\xEB. \xCB\xE5\xED\xE8\xED\xE0, 1";
// cp866: А-П 80-8F, Р-Я 90-9F, а-п A0-AF, р-я E0-EF.
const char* kShop866 = "8E 8E 8E 20 90 AE AC A0 E8 AA A0";
const char* kStreet866 = "E3 AB 2E 20 8B A5 AD A8 AD A0 2C 20 31";

std::string Text(const char* spacedHex) {
  std::vector<uint8_t> bytes = Hex(spacedHex);
  return {bytes.begin(), bytes.end()};
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(ShopNameTest, ParsesSeparatedFieldsAndWrapsPlainText) {
  ShopNameLines lines;
  EXPECT_FALSE(ParseShopLine("", ';', lines));

  ASSERT_TRUE(ParseShopLine(";" + kShop1251 + ";" + kStreet1251, ';', lines));
  EXPECT_EQ(lines[0], kShop1251);
  EXPECT_EQ(lines[1], kStreet1251);
  EXPECT_EQ(lines[2], "");

  // Fields after the eighth are dropped; an empty field stays an empty line.
  ASSERT_TRUE(ParseShopLine(";1;;3;4;5;6;7;8;9", ';', lines));
  EXPECT_EQ(lines, (ShopNameLines{"1", "", "3", "4", "5", "6", "7", "8"}));

  // Twelve words of nine letters (119 characters): 49, 40 and 30 characters,
  // lines 2 and 3 beginning with the space where the text was cut.
  std::string words;
  for (int i = 1; i <= 12; ++i)
    words += (i > 1 ? " word" : "word") + std::string(4, char('a' + i)) + std::to_string(i % 10);
  ASSERT_EQ(words.size(), 119u);
  ASSERT_TRUE(ParseShopLine(";" + words, ',', lines));
  EXPECT_EQ(lines[0], words.substr(0, 49));
  EXPECT_EQ(lines[1], words.substr(49, 40));
  EXPECT_EQ(lines[2], words.substr(89));
  EXPECT_EQ(lines[3], "");

  // No space: cut at 50. A rest whose only space is its first character is cut
  // at 50 too, so wrapping always moves on.
  std::string solid(120, 'x');
  solid[60] = ' ';
  ASSERT_TRUE(ParseShopLine(";" + solid, ',', lines));
  EXPECT_EQ(lines[0], std::string(50, 'x'));
  EXPECT_EQ(lines[1], std::string(10, 'x'));
  EXPECT_EQ(lines[2].size(), 50u);
  EXPECT_EQ(lines[2].front(), ' ');
  EXPECT_EQ(lines[3].size(), 10u);

  // Text that needs more than eight lines loses the rest.
  ASSERT_TRUE(ParseShopLine(";" + std::string(500, 'y'), ',', lines));
  EXPECT_EQ(lines[7], std::string(50, 'y'));
}

scalesim::SimulatorOptions Replying(ReplyMode mode) {
  scalesim::SimulatorOptions options;
  options.reply = mode;
  return options;
}

class ShopNameSendTest : public ::testing::Test {
 protected:
  std::unique_ptr<ScaleConnection> Connected(const SimulatedScale& scale, int deviceType,
                                             bool ftpMode = false) {
    auto link = std::make_unique<ScaleConnection>(
        SimulatedScale::kAddress, scale.Port(), TraitsOf(deviceType), ftpMode,
        testing::AlwaysReachable, testing::ShortTimeouts());
    EXPECT_TRUE(link->StartConnection());
    return link;
  }
  ServiceLogCapture log_;
};

TEST_F(ShopNameSendTest, OneRecordOfFile3D) {
  SimulatedScale scale;
  auto link = Connected(scale, 0);
  StepResult result = LoadShopName(*link, ";" + kShop1251 + ";" + kStreet1251, ShopNameSettings{});
  ASSERT_TRUE(result);
  scale.WaitForPackets(1);
  // F1 3D, record number 1 in BCD, length 8 + (11 + 3) + (13 + 3) = 38 = 0026,
  // 0011, then font 0A, length, cp866 text and 0D after line 1, 0C after the last.
  EXPECT_EQ(scale.Bytes().at(0), Hex(std::string("F1 3D 00 00 00 01 00 26 00 11 0A 0B ") +
                                     kShop866 + " 0D 0A 0D " + kStreet866 + " 0C"));
  EXPECT_EQ(result.code, 0);
}

TEST_F(ShopNameSendTest, FontsAlignmentCodePagesAndAnEmptyFirstLine) {
  ShopNameLines lines{"", "\xCE"};  // line 1 empty, line 2 "О"
  ShopNameSettings settings;
  settings.fonts = {10, 3, 10, 10, 10, 10, 10, 10};
  // An empty line 1 goes as one space; "О" is 8E in cp866, BE in ISO 8859-5.
  // Length 8 + (1 + 3) + (1 + 3) = 16 = 0010.
  auto build = [&](int deviceType) {
    return Upper(BuildShopNameRecord(lines, settings, TraitsOf(deviceType)));
  };
  EXPECT_EQ(build(0),
            "0000000100100011"
            "0A01200D"
            "03018E0C");
  EXPECT_EQ(build(5),
            "0000000100100011"
            "0A01200D"
            "0301BE0C");
  settings.alignment = 1;
  EXPECT_EQ(build(0),
            "0000000100100011"
            "4A01200D"
            "43018E0C");
  EXPECT_EQ(build(8),
            "0000000100100011"
            "0A01200D"
            "03018E0C");
  // Line 8 always ends with 0C.
  ShopNameLines full{"a", "b", "c", "d", "e", "f", "g", "h"};
  std::string record = Upper(BuildShopNameRecord(full, ShopNameSettings{}, TraitsOf(0)));
  EXPECT_EQ(record.substr(record.size() - 8), "0A01680C");
}

TEST_F(ShopNameSendTest, RepliesOtherThanAckAreFailures) {
  {
    SimulatedScale scale(Replying(ReplyMode::kE2));
    auto link = Connected(scale, 0);
    EXPECT_TRUE(LoadShopName(*link, ";shop", ShopNameSettings{}));
  }
  {
    SimulatedScale scale(Replying(ReplyMode::kE3));
    auto link = Connected(scale, 0);
    StepResult result = LoadShopName(*link, ";shop", ShopNameSettings{});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, 3);
  }
  {
    SimulatedScale scale(Replying(ReplyMode::kSilent));
    auto link = Connected(scale, 0);
    StepResult result = LoadShopName(*link, ";shop", ShopNameSettings{});
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(
        log_.Contains("                        ScaleThread 127.0.0.91 SOCKETERROR in SendF52(2)"));
  }
  SimulatedScale scale;
  auto link = Connected(scale, 0);
  StepResult result = LoadShopName(*link, "", ShopNameSettings{});
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(scale.Packets().empty());
}

TEST_F(ShopNameSendTest, Sm120TextRecordsInTheFileOrOverTcp) {
  const std::string shopLine = ";" + kShop1251 + ";\"Best\"";
  ShopNameSettings settings;
  settings.fonts = {10, 12, 3, 3, 3, 3, 3, 3};
  // Nine records: the first, then every line quoted in cp866, empty ones as "".
  const std::string expected = std::string("1,1,2\r\n") + "1,1,0,10,\"" + Text(kShop866) +
                               "\"\r\n"
                               "1,2,0,12,\"\"\"Best\"\"\"\r\n"
                               "1,3,0,3,\"\"\r\n1,4,0,3,\"\"\r\n1,5,0,3,\"\"\r\n"
                               "1,6,0,3,\"\"\r\n1,7,0,3,\"\"\r\n1,8,0,3,\"\"\r\n";
  testsupport::TempDir dir;
  SimulatedScale scale;
  {
    CsvFileSet files(dir.Path(), "127.0.0.91", *TraitsOf(12).ftp);
    ASSERT_TRUE(WriteShopNameFile(files, shopLine, settings));
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "127.0.0.91SHP0UALL.CSV"), expected);
    EXPECT_TRUE(scale.Packets().empty());
  }
  auto link = Connected(scale, 10);
  ASSERT_TRUE(SendShopNameTextRecords(*link, shopLine, settings));
  scale.WaitForPackets(9);
  auto packets = scale.Bytes();
  ASSERT_EQ(packets.size(), 9u);
  // F1 3D, "000001" and line number 01 as BCD/hex bytes, length 7 + 6 = 000D, then the text.
  EXPECT_EQ(packets[0], Hex("F1 3D 00 00 01 01 00 0D 31 2C 31 2C 32 0D 0A"));
  EXPECT_EQ(packets[8].at(5), 0x08);
  EXPECT_FALSE(std::filesystem::exists(dir / "127.0.0.91SHP0DALL.CSV"));
}

}  // namespace
}  // namespace scalelink
