/*
 * Checks DecodeStatusReply against hand-written byte replies and against the largest reply
 * StatusReplyBytes can build. Entries turns decoded states back into (dotted address, goods, menu)
 * tuples, so expectations can be written as text.
 */
#include "configurator/data/StatusReply.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "configurator/data/AddressForms.h"
#include "configurator/data/tests/TestStatusServer.h"

namespace configurator {
namespace {

// (address as text, goods, menu)
using Entry = std::tuple<std::string, int, int>;

std::vector<Entry> Entries(const std::vector<DeviceLoadState>& states) {
  std::vector<Entry> entries;
  for (const auto& state : states)
    entries.emplace_back(InAddrToText(state.packedAddress), state.goods, state.menu);
  return entries;
}

TEST(StatusReplyTest, TheEntriesAreTheAnnouncedOnesOrNone) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    std::optional<std::vector<Entry>> entries;
  };
  const Case cases[] = {
      {"no device", {0x00}, std::vector<Entry>{}},
      {"two devices, addresses in written order",
       {0x02, 0x7F, 0x00, 0x00, 0x05, 0xC0, 0xA8, 0x00, 0x5B, 0x01, 0x03, 0x02, 0x00},
       std::vector<Entry>{{"127.0.0.5", 1, 2}, {"192.168.0.91", 3, 0}}},
      {"a result no bar knows passes as it came",
       {0x01, 0x7F, 0x00, 0x00, 0x05, 0x07, 0x07},
       std::vector<Entry>{{"127.0.0.5", 7, 7}}},
      {"a device whose text is no address: zeros",
       {0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x03},
       std::vector<Entry>{{"0.0.0.0", 3, 3}}},
      {"bytes after the announced ones",
       {0x01, 0x7F, 0x00, 0x00, 0x05, 0x01, 0x00, 0xFF, 0xFF},
       std::vector<Entry>{{"127.0.0.5", 1, 0}}},
      {"shorter than announced by one byte",
       {0x02, 0x7F, 0x00, 0x00, 0x05, 0xC0, 0xA8, 0x00, 0x5B, 0x01, 0x03, 0x02},
       std::nullopt},
      {"the count alone", {0x03}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto states = DecodeStatusReply(c.reply);
    // ASSERT stops the test before a missing result could be dereferenced below.
    ASSERT_EQ(states.has_value(), c.entries.has_value()) << c.what;
    if (states) {
      EXPECT_EQ(Entries(*states), *c.entries) << c.what;
    }
  }
}

TEST(StatusReplyTest, TheLargestReplyTheServiceSendsIsReadWhole) {
  std::vector<std::tuple<std::string, uint8_t, uint8_t>> devices;
  // 255 is the most devices a single count byte can announce.
  for (int octet = 1; octet <= 255; ++octet)
    devices.emplace_back("10.0.1." + std::to_string(octet), 1, 3);
  const auto reply = testing::StatusReplyBytes(devices);
  // StatusReplyBytes gives each device four address bytes, one goods byte and one menu byte, all
  // after the single count byte.
  ASSERT_EQ(reply.size(), 1 + 255 * kStatusEntrySize);
  const auto states = DecodeStatusReply(reply);
  ASSERT_TRUE(states);
  ASSERT_EQ(states->size(), 255u);
  EXPECT_EQ(Entries(*states).back(), Entry("10.0.1.255", 1, 3));
}

}  // namespace
}  // namespace configurator
