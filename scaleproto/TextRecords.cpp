#include "scaleproto/TextRecords.h"

#include <cstdio>

namespace scalelink {

namespace {

std::string Format(const char* format, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long long>(value));
  return text;
}

std::string LengthField(std::string_view text) {
  return Format("%4.4llx", static_cast<int64_t>(text.size()) + 6);
}

}  // namespace

std::string Sm120TextRecord(int32_t recordNumber, int lineNumber, std::string_view text) {
  return Format("%6.6lld", recordNumber) + Format("%2.2llx", lineNumber) + LengthField(text) +
         std::string(text);
}

std::string TextRecord(int32_t recordNumber, std::string_view text) {
  return Format("%8.8lld", recordNumber) + LengthField(text) + std::string(text);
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
