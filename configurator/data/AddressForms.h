#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The three forms of a device's IPv4 address: the dotted text, the lookup
// number a*10^9 + b*10^6 + c*10^3 + d, and the packed form with a in the lowest
// byte (the network-order address read as a little-endian integer).
namespace configurator {

// Only four decimal octets 0 to 255 without leading zeros: addresses become
// file names and program arguments, so nothing else may pass.
std::optional<int64_t> IpToNumber(std::string_view text);
bool IsDeviceAddress(std::string_view text);

int64_t InAddrToNumber(uint32_t packed);
uint32_t NumberToInAddr(int64_t number);
uint8_t NumberToLastOctet(int64_t number);
std::string InAddrToText(uint32_t packed);

}  // namespace configurator
