#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system's own code-page converter (glibc iconv), the reference that our
// tables are checked against. Nothing when a byte cannot be converted.
std::optional<std::string> SystemConvert(const char* fromCode, const char* toCode,
                                         std::string_view bytes);

}  // namespace platform
