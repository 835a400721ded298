/*
 * Converts the three version numbers to and from the three raw bytes of the DC2 reply and dotted
 * text; VersionFromText falls back to 0.0.0 on anything it cannot read.
 */
#include "link/Version.h"

#include <charconv>

namespace linkformat {

std::array<uint8_t, 3> WriteVersionReply(const VersionNumbers& version) {
  return {version.major, version.minor, version.release};
}

std::optional<VersionNumbers> ReadVersionReply(std::span<const uint8_t> bytes) {
  if (bytes.size() != 3) return std::nullopt;
  return VersionNumbers{bytes[0], bytes[1], bytes[2]};
}

VersionNumbers VersionFromText(std::string_view text) {
  uint8_t numbers[3] = {};
  for (uint8_t& number : numbers) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars into an unsigned refuses a sign or leading space; values above 255 cannot fit a
    // byte.
    if (error != std::errc() || value > 255) return {};
    number = static_cast<uint8_t>(value);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    // Comparing addresses tells the last number apart: only the first two must be followed by a
    // dot.
    if (&number != &numbers[2]) {
      if (text.empty() || text.front() != '.') return {};
      text.remove_prefix(1);
    }
  }
  if (!text.empty() && text.front() != '.') return {};
  return {numbers[0], numbers[1], numbers[2]};
}

std::string VersionText(const VersionNumbers& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.release);
}

}  // namespace linkformat
