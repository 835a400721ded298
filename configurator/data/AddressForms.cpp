#include "configurator/data/AddressForms.h"

#include <array>

namespace configurator {
namespace {

std::optional<int> ParseOctet(std::string_view text) {
  // Empty text, more than three digits, or a leading zero as in "01" is refused; a lone "0"
  // passes.
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> IpToNumber(std::string_view text) {
  int64_t number = 0;
  for (int part = 0; part < 4; ++part) {
    // The first three octets end at a dot, and the fourth must run to the end. So a trailing
    // space, or a fifth part as in "1.2.3.4.5", leaves a non-digit in the last octet and fails.
    size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    auto octet = ParseOctet(text.substr(0, dot));
    if (!octet) return std::nullopt;
    number = number * 1000 + *octet;
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return number;
}

bool IsDeviceAddress(std::string_view text) {
  return IpToNumber(text).has_value();
}

int64_t InAddrToNumber(uint32_t packed) {
  int64_t number = 0;
  // Reads the lowest byte first because it holds a; packed 0x0501A8C0 gives 192, 168, 1, 5 and so
  // 192168001005.
  for (int shift = 0; shift < 32; shift += 8) number = number * 1000 + ((packed >> shift) & 0xFF);
  return number;
}

uint32_t NumberToInAddr(int64_t number) {
  uint32_t packed = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // The lowest three decimal digits (d) go to the top byte, and each step moves down a byte. A
    // group above 255 is cut to its low byte without any check.
    packed |= static_cast<uint32_t>(static_cast<uint8_t>(number % 1000)) << shift;
    number /= 1000;
  }
  return packed;
}

uint8_t NumberToLastOctet(int64_t number) {
  return static_cast<uint8_t>(number % 1000);
}

std::string InAddrToText(uint32_t packed) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    if (shift > 0) text += '.';
    text += std::to_string((packed >> shift) & 0xFF);
  }
  return text;
}

}  // namespace configurator
