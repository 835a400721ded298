#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The lines of a text, without their line ends (LF or CR LF); a last empty line
// does not count.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace common
