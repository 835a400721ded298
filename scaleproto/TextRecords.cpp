/*
 * Formats the hex-headed text records and the CSV quoting used in SM 120 and RM-5800 loads.
 */
#include "scaleproto/TextRecords.h"

#include <cstdio>

namespace scalelink {

std::string Sm120TextRecord(int32_t recordNumber, int lineNumber, std::string_view text) {
  char header[40];
  std::snprintf(header, sizeof header, "%6.6d%2.2x%4.4zx", recordNumber,
                static_cast<unsigned>(lineNumber), text.size() + 6);
  return header + std::string(text);
}

std::string TextRecord(int32_t recordNumber, std::string_view text) {
  char header[40];
  std::snprintf(header, sizeof header, "%8.8d%4.4zx", recordNumber, text.size() + 6);
  return header + std::string(text);
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace scalelink
