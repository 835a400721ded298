/*
 * Checks how the address helpers convert between dotted text, a number with three decimal digits
 * per octet, and a packed value. The conversions must match exactly in both directions. Any text
 * that is not four plain decimal octets is refused.
 */
#include "configurator/data/AddressForms.h"

#include <gtest/gtest.h>

namespace configurator {
namespace {

TEST(AddressFormsTest, TheThreeFormsConvertExactlyBothWays) {
  struct Case {
    const char* text;
    int64_t number;
    uint32_t packed;
  };
  const Case cases[] = {
      {"192.168.0.12", 192168000012, 0x0C00A8C0},    {"0.0.0.0", 0, 0},
      {"255.255.255.255", 255255255255, 0xFFFFFFFF}, {"10.1.20.3", 10001020003, 0x0314010A},
      {"127.0.0.5", 127000000005, 0x0500007F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IpToNumber(c.text), c.number);
    EXPECT_EQ(NumberToInAddr(c.number), c.packed);
    EXPECT_EQ(InAddrToNumber(c.packed), c.number);
    EXPECT_EQ(InAddrToText(c.packed), c.text);
    EXPECT_EQ(NumberToLastOctet(c.number), c.packed >> 24);
  }
}

TEST(AddressFormsTest, OnlyFourDecimalOctetsAreAnAddress) {
  // Addresses become file names and program arguments.
  const char* refused[] = {"",           "192.168.0",    "192.168.0.12.1", "192.168.0.256",
                           "192.168..1", "192.168.0.-1", "192.168.0.012",  "192.168.0.1 ",
                           " 1.2.3.4",   "0x1.2.3.4",    "1.2.3.4/..",     "../../etc",
                           "1.2.3.",     "1.2.3.4\r\n",  "1.2.3.1000",     "+1.2.3.4"};
  // Leading zeros, spaces, signs, hex prefixes, line ends and path text must fail both the number
  // conversion and the device check.
  for (const char* text : refused) {
    EXPECT_FALSE(IpToNumber(text)) << text;
    EXPECT_FALSE(IsDeviceAddress(text)) << text;
  }
}

}  // namespace
}  // namespace configurator
