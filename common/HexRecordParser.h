#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Data-file records kept as hex text, records back to back without separators:
// cut a line into records, let the caller look at or change each record's data,
// write the records back as hex text.
namespace common {

enum class HexFieldKind {
  kBcd,   // decimal digits, kept with their value
  kHex,   // hex digits, kept as text
  kData,  // the rest of the record, kept with the bytes it decodes to
};

struct HexField {
  HexFieldKind kind = HexFieldKind::kHex;
  size_t size = 0;  // in characters
  std::string text;
  int64_t value = 0;           // record number (kBcd) or record length (field 2)
  std::vector<uint8_t> bytes;  // kData only
};

// One record: number, length L in bytes (header included), a two-byte field and
// the data. A caller may change fields[3].text; RecordText writes it back.
struct TRecord38 {
  size_t start = 0;  // offset of the record in its line
  size_t length = 0;
  std::array<HexField, 4> fields;
};

// The one point where the service and the configurator differ: the service
// decodes the data field always, so a record without data (L = 8) ends the walk
// there; the configurator accepts it.
enum class EmptyData { kRejected, kAccepted };

// The record at position; on success position moves behind it. Nothing when the
// line ends before the record does or a field cannot be read.
std::optional<TRecord38> ParseHexRecord(std::string_view line, size_t& position, EmptyData empty);

// The four field texts joined: the record again as hex text.
std::string RecordText(const TRecord38& record);

// Changes a record, or throws with the reason.
using RecordAction = std::function<void(TRecord38&)>;

// Every record of the line passed to the action and written back. The walk
// ends silently at the first record that does not parse (the rest of the line
// is dropped); an action that throws leaves "Error:" and its message behind the
// records written so far.
std::string ParseHexRecords(std::string_view line, const RecordAction& action, EmptyData empty);

// The value of a hex digit 0-9, A-F, a-f; any other character counts as 0.
// Inline: every byte of every PLU record goes through it.
constexpr uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

// Two hex digits per byte (any other character counts as 0); nothing for an
// empty text or one of odd length.
std::optional<std::vector<uint8_t>> HexToBytes(std::string_view text);

}  // namespace common
