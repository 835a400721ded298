/*
 * Builds the small fixed records of a load: the scale time from an import time line, the
 * thanks-text packet and the two flexi-barcode packets. Each packet starts with the write or clear
 * command and the file byte, then the record's bytes.
 */
#include "service/scalelink/ListRecords.h"

#include <charconv>

#include "scaleproto/HexRecord.h"
#include "scaleproto/ScaleConnection.h"
#include "service/import/TextFields.h"

namespace scalelink {
namespace {

constexpr size_t kMaxThanksLength = 255;

// Only a whole text of digits counts: "12a" and "" give nothing.
std::optional<int> NumberOf(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ScaleTime FromLocal(const platform::LocalDateTime& now) {
  // A four-digit year keeps its last two digits.
  return {now.year % 100, now.month, now.day, now.hour, now.minute};
}

}  // namespace

std::optional<ScaleTime> DecodeTimeRecord(std::string_view line, int importType, char separator,
                                          const platform::LocalDateTime& now) {
  if (line.empty()) return FromLocal(now);
  std::vector<std::optional<int>> values;
  switch (importType) {
    case 0: {
      // Exactly 12 characters: four digits of year, then month, day, hour and minute of two digits
      // each.
      if (line.size() != 12) return std::nullopt;
      for (size_t at : {0, 4, 6, 8, 10})
        values.push_back(NumberOf(line.substr(at, at == 0 ? 4 : 2)));
      break;
    }
    case 1:
    case 2: {
      // The text before the first separator is dropped and the fields after it are trimmed; "x;"
      // gives one empty field and so now, and fields past the fifth are ignored.
      size_t first = line.find(separator);
      if (first == std::string_view::npos) return FromLocal(now);
      std::vector<std::string_view> fields;
      std::string_view rest = line.substr(first + 1);
      for (;;) {
        size_t next = rest.find(separator);
        fields.push_back(importfile::Trim(rest.substr(0, next)));
        if (next == std::string_view::npos) break;
        rest = rest.substr(next + 1);
      }
      if (fields.size() == 1) return FromLocal(now);
      if (fields.size() < 5) return std::nullopt;
      for (size_t i = 0; i < 5; ++i) values.push_back(NumberOf(fields[i]));
      break;
    }
    case 3:
      // ImportType 3 gives a default ScaleTime, not now.
      return ScaleTime{};
    default:
      return std::nullopt;
  }
  for (const auto& value : values) {
    if (!value) return std::nullopt;
  }
  // The % 100 lets a four-digit or a two-digit year give the same two digits.
  return ScaleTime{*values[0] % 100, *values[1], *values[2], *values[3], *values[4]};
}

std::vector<uint8_t> ThanksRecord(std::string_view text) {
  std::string thanks(text);
  // A 300-character text loses 46 characters from index 253 and keeps 254, so its length fits the
  // one length byte.
  if (thanks.size() > kMaxThanksLength) {
    // Keep the first 253 characters and the last one.
    thanks.erase(253, thanks.size() - 254);
  }
  const std::string dots(21, '.');
  std::string data = "\x03\x15" + dots + "\x0D\x03";
  data += static_cast<char>(thanks.size());
  data += thanks;
  data += "\x0D\x03\x15" + dots + "\x0C";
  HexRecordText hex;
  hex.Decimal(1, 8);
  // The data is 51 bytes plus the text; the length adds 8 for the 6-byte header and the 2 zero
  // bytes: a 10-character text gives 61 data bytes and length 69.
  hex.Hex(static_cast<int64_t>(data.size() + 8), 4);
  hex.Digits("0000");
  hex.Text(data);
  std::vector<uint8_t> packet(2 + hex.Str().size() / 2);
  packet[0] = kCommandWrite;
  packet[1] = kFileText;
  HexToBytes(hex.Str(), std::span(packet).subspan(2));
  return packet;
}

std::vector<uint8_t> FlexiBarcodeClear() {
  return {kCommandClear, kFileFlexiBarcode, 0x00, 0x00};
}

std::vector<uint8_t> FlexiBarcodeDefinition() {
  std::vector<uint8_t> packet(19, 0);
  packet[0] = kCommandWrite;
  packet[1] = kFileFlexiBarcode;
  // The 16 bytes come from the hex text; the packet has 19, so its last byte stays zero.
  HexToBytes("00000001001001060800000000000300", std::span(packet).subspan(2, 16));
  return packet;
}

}  // namespace scalelink
