#pragma once

#include <string>
#include <string_view>

namespace common {

// Text that stays on one line of a log: every control character becomes "?",
// so that a CR or LF in a file name cannot start a line of its own.
inline std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return line;
}

}  // namespace common
