/*
 * Runs TSender against a scale simulator on a loopback address and checks the bytes of every
 * packet the simulator received. It covers the three records of a key, picture numbering, the key
 * link added by a numeric second text, group records in both codings, and what refusals and
 * silence do to a clear and to a record.
 */
#include "service/keyboard/KeyboardSender.h"

#include <gtest/gtest.h>

#include "common/CodePages.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace keyboard {
namespace {

using namespace std::chrono_literals;
using scalelink::TGroupInfo;
using scalelink::TPluInfo;
using testsupport::W;

// The short receive timeout keeps the silent-scale case quick to fail.
constexpr scalelink::LinkTimeouts kShort{.connect = 2s, .send = 2s, .receive = 300ms};

int Bcd(const std::vector<uint8_t>& bytes, size_t at) {
  int value = 0;
  // Reads four bytes from at as eight decimal digits, high nibble first. For example, the bytes 00
  // 00 10 03 give 1003.
  for (size_t i = at; i < at + 4; ++i) value = value * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 15);
  return value;
}

// A simulated scale with the sender connected to it.
class SenderTest : public ::testing::Test {
 protected:
  void Start(scalesim::ReplyMode reply = scalesim::ReplyMode::kAck) {
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0.93"};
    // Port 0 lets the simulator take a free port, which Port() then reports to the sender.
    options.port = 0;
    options.reply = reply;
    scale_ = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    ASSERT_TRUE(scale_->Start(error)) << error;
    sender_ = std::make_unique<TSender>("127.0.0.93", scale_->Port(), 0, kShort);
    ASSERT_TRUE(sender_->Connect());
  }
  std::vector<std::vector<uint8_t>> Packets() {
    // Disconnects before reading the simulator's list, so the sender is no longer usable in the
    // test after this call.
    sender_->Disconnect();
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& packet : scale_->Packets()) packets.push_back(packet.bytes);
    return packets;
  }

  std::unique_ptr<scalesim::ScaleSimulator> scale_;
  std::unique_ptr<TSender> sender_;
};

TEST_F(SenderTest, AKeyGoesAsKeyPicturePathAndPluRecordsWithTheNextPictureNumber) {
  Start();
  ASSERT_TRUE(sender_->SendKey(TPluInfo{.Name = W("Яблоки"),
                                        .PluNumber = 123,
                                        .GroupNumber = 2,
                                        .Position = 3,
                                        .PictureFile = W("яблоко.bmp")}));
  ASSERT_TRUE(sender_->SendKey(TPluInfo{.PluNumber = 7, .GroupNumber = 1, .Position = 1}));
  auto packets = Packets();
  // Two keys without a second text give three records each: key, picture path and PLU.
  ASSERT_EQ(packets.size(), 6u);
  // The key record: group 2, position 3, PLU 123, the name in ISO 8859-5.
  EXPECT_EQ(packets[0][1], 0x41);
  EXPECT_EQ(Bcd(packets[0], 2), 1003);
  EXPECT_EQ(Bcd(packets[0], 8), 123);
  const std::string iso = common::ConvertCyrillic(W("Яблоки"), common::kWin1251ToIso);
  EXPECT_EQ(std::string(packets[0].begin() + 14, packets[0].begin() + 14 + 6), iso);
  // The picture path under the first picture number of a layout, 101.
  const std::string path = "/opt/pcscale/files/img/plu/" +
                           common::ConvertCyrillic(W("яблоко.bmp"), common::kWin1251ToIso);
  std::vector<uint8_t> expected = {
      0xF1, 0x37, 0x00, 0x00, 0x01, 0x01, 0x00, static_cast<uint8_t>(7 + path.size()), 0x00};
  expected.insert(expected.end(), path.begin(), path.end());
  // The expected bytes 00 00 01 01 at offset 2 read through Bcd as 101.
  EXPECT_EQ(packets[1], expected);
  // The PLU record of the key points to the same picture.
  EXPECT_EQ(packets[2][1], 0xA5);
  EXPECT_EQ(Bcd(packets[2], 2), 123);
  EXPECT_EQ(packets[2].size(), 244u);
  EXPECT_EQ(packets[2][8], 0x01);
  EXPECT_EQ(packets[2][9], 0x01);
  // The next key takes 102.
  EXPECT_EQ(Bcd(packets[4], 2), 102);
}

TEST_F(SenderTest, PictureNumbersPassOver255) {
  Start();
  for (int i = 0; i < 155; ++i)
    ASSERT_TRUE(sender_->SendKey(TPluInfo{.PluNumber = 1, .GroupNumber = 1}));
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 3u * 155);
  // Key k, counted from 1, has its picture record at packets[3*(k-1)+1] and takes number 100+k.
  // The 154th key gets 254, and the 155th gets 256 with 255 passed over.
  EXPECT_EQ(Bcd(packets[3 * 153 + 1], 2), 254);
  EXPECT_EQ(Bcd(packets[3 * 154 + 1], 2), 256);
}

// A second text that is a positive number is the key's button number.
TEST_F(SenderTest, AKeyNumberInTheSecondTextAddsTheKeyLink) {
  Start();
  for (const std::string second : {"5", "0", "x", "", "-2"}) {
    ASSERT_TRUE(sender_->SendKey(TPluInfo{
        .SecondText = second, .PluNumber = 42, .GroupNumber = 1, .PictureFile = W("ж.bmp")}));
  }
  ASSERT_TRUE(
      sender_->SendKey(TPluInfo{.PluNumber = 43, .GroupNumber = 1, .PictureFile = W("ж.bmp")}));
  auto packets = Packets();
  // Six keys are sent, and only the second text "5" adds a key link. That key gives four records
  // and the other five give three each, so there are 4 + 3*5 = 19 packets.
  ASSERT_EQ(packets.size(), 4u + 3 * 5);
  EXPECT_EQ(packets[3], (std::vector<uint8_t>{0xF1, 0xDF, 0, 0, 0, 0x05, 0, 0x0A, 0, 0, 0, 0x42}));
  // From then on picture paths are in cp866.
  constexpr size_t kFileName = 9 + 27;                      // after the header and the folder
  EXPECT_EQ(packets[1][kFileName], 0xD6);                   // ж in ISO 8859-5
  // packets.size()-2 is the last key's picture path record, between its key and PLU records.
  EXPECT_EQ(packets[packets.size() - 2][kFileName], 0xA6);  // in cp866
}

TEST_F(SenderTest, AGroupGoesAsOneGroupRecord) {
  Start();
  ASSERT_TRUE(sender_->SendGroup(TGroupInfo{.Name = W("Фрукты"), .Number = 2}));
  sender_->UseCp866Names();
  ASSERT_TRUE(sender_->SendGroup(TGroupInfo{.Name = W("Фрукты"), .Number = 3, .PictureIndex = 11}));
  auto packets = Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(Bcd(packets[0], 2), 10001);
  EXPECT_EQ(packets[0][12], 0x20);
  EXPECT_EQ(packets[0][14], 0xC4);  // Ф in ISO 8859-5
  EXPECT_EQ(packets[1][14], 0x94);  // in cp866
  EXPECT_EQ(packets[1][83], 11);    // the picture index
}

// A clear is done after six refusals; a record refused five times fails.
TEST_F(SenderTest, RefusalsEndAClearButFailARecord) {
  Start(scalesim::ReplyMode::kE3);
  EXPECT_TRUE(sender_->ClearFile(0x41));
  EXPECT_FALSE(sender_->SendGroup(TGroupInfo{.Name = "a", .Number = 2}));
  auto packets = Packets();
  // The clear goes out six times and still succeeds. The group record goes out kPacketAttempts,
  // that is five, times and then fails.
  ASSERT_EQ(packets.size(), 6u + 5u);
  EXPECT_EQ(packets[0], (std::vector<uint8_t>{0xF2, 0x41}));
  EXPECT_EQ(packets[5], (std::vector<uint8_t>{0xF2, 0x41}));
  EXPECT_EQ(packets[10][1], 0x41);
}

TEST_F(SenderTest, E2AcceptsAClearAndARecord) {
  Start(scalesim::ReplyMode::kE2);
  EXPECT_TRUE(sender_->ClearFile(0xA5));
  EXPECT_TRUE(sender_->SendGroup(TGroupInfo{.Name = "a", .Number = 2}));
  // An E2 reply is taken at once, so each exchange is one packet.
  EXPECT_EQ(Packets().size(), 2u);
}

TEST_F(SenderTest, AScaleThatDoesNotAnswerFailsTheSend) {
  Start(scalesim::ReplyMode::kSilent);
  // With no reply, both the clear and the key fail within the short timeouts, and the reason is
  // kept in Failure().
  EXPECT_FALSE(sender_->ClearFile(0x41));
  EXPECT_FALSE(sender_->SendKey(TPluInfo{.PluNumber = 1, .GroupNumber = 1}));
  EXPECT_FALSE(sender_->Failure().empty());
}

}  // namespace
}  // namespace keyboard
