#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/Wire.h"

namespace linkformat {

// The reply to DC2: major, minor and release.
std::array<uint8_t, 3> WriteVersionReply(const VersionNumbers& version);
// Nothing unless exactly three bytes.
std::optional<VersionNumbers> ReadVersionReply(std::span<const uint8_t> bytes);

// "a.b.c" and longer texts such as "1.0.0.0" give their first three numbers;
// anything else, or a number above 255, gives 0.0.0.
VersionNumbers VersionFromText(std::string_view text);
std::string VersionText(const VersionNumbers& version);

}  // namespace linkformat
