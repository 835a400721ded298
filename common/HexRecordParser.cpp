/*
 * Cuts a line of hex text into back-to-back records and writes them back out. ParseHexRecord reads
 * a 16-digit header (an 8-digit decimal record number, a 4-digit hex length L in bytes, then
 * another 4-digit hex field) and after it 2L − 16 data digits, which it decodes into bytes.
 * ParseHexRecords repeats this from offset 0, passes each record to the caller's action, and
 * appends the joined field texts, so an edited fields[3].text shows up in the result.
 */
#include "common/HexRecordParser.h"

#include <exception>

namespace common {
namespace {

constexpr size_t kNumberDigits = 8;
constexpr size_t kHexFieldDigits = 4;
constexpr size_t kHeaderDigits = kNumberDigits + 2 * kHexFieldDigits;

HexField Take(std::string_view line, size_t& position, HexFieldKind kind, size_t size) {
  HexField field;
  field.kind = kind;
  field.size = size;
  field.text = std::string(line.substr(position, size));
  position += size;
  return field;
}

}  // namespace

std::optional<TRecord38> ParseHexRecord(std::string_view line, size_t& position, EmptyData empty) {
  TRecord38 record;
  record.start = position;
  size_t at = position;
  // The two checks are kept separate so that a position past the end cannot make the subtraction
  // wrap around.
  if (line.size() < at || line.size() - at < kHeaderDigits) return std::nullopt;

  HexField& number = record.fields[0] = Take(line, at, HexFieldKind::kBcd, kNumberDigits);
  for (char c : number.text) {
    if (c < '0' || c > '9') return std::nullopt;
    number.value = number.value * 10 + (c - '0');
  }
  HexField& length = record.fields[1] = Take(line, at, HexFieldKind::kHex, kHexFieldDigits);
  for (char c : length.text) length.value = length.value * 16 + HexDigitValue(c);
  record.fields[2] = Take(line, at, HexFieldKind::kHex, kHexFieldDigits);

  // A length shorter than the header would put the next record inside this one.
  record.length = static_cast<size_t>(length.value);
  // For example, L = 8 gives 16 digits, exactly the header, which leaves empty data; L = 7 gives
  // 14 digits and is refused.
  if (2 * record.length < kHeaderDigits) return std::nullopt;
  // Measured from the record's start, because L counts the header too: L = 10 needs 20 digits from
  // position.
  if (line.size() - position < 2 * record.length) return std::nullopt;
  HexField& data = record.fields[3] =
      Take(line, at, HexFieldKind::kData, 2 * record.length - kHeaderDigits);
  // Empty data is decoded only under kRejected; there HexToBytes refuses it and the walk ends.
  if (!data.text.empty() || empty == EmptyData::kRejected) {
    auto bytes = HexToBytes(data.text);
    if (!bytes) return std::nullopt;
    data.bytes = std::move(*bytes);
  }
  // position moves only on success, so after a failure it still points at the record's start.
  position = at;
  return record;
}

std::string RecordText(const TRecord38& record) {
  std::string text;
  for (const auto& field : record.fields) text += field.text;
  return text;
}

std::string ParseHexRecords(std::string_view line, const RecordAction& action, EmptyData empty) {
  std::string result;
  size_t position = 0;
  // The last two characters may be the line's CR LF.
  while (line.size() - position > 2) {
    auto record = ParseHexRecord(line, position, empty);
    if (!record) break;
    try {
      // A record is appended only after its action returns, so the record whose action threw is
      // left out.
      action(*record);
      result += RecordText(*record);
    } catch (const std::exception& e) {
      result += "Error:";
      result += e.what();
      break;
    }
  }
  return result;
}

std::optional<std::vector<uint8_t>> HexToBytes(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<uint8_t>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
  }
  return bytes;
}

}  // namespace common
