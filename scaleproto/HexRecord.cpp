/*
 * Hex text for scale records: AppendHex and AppendNumber append to one string with no separators,
 * and HexRecordText builds a record field by field with them. Its fits flag stays false from the
 * first number that overflows until Clear.
 */
#include "scaleproto/HexRecord.h"

#include "common/HexRecordParser.h"

namespace scalelink {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Resizes once, then writes the high nibble before the low one, so byte 0x3A becomes "3A".
void AppendHex(std::string& out, std::string_view bytes) {
  size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  for (unsigned char c : bytes) {
    out[at++] = kUpperDigits[c >> 4];
    out[at++] = kUpperDigits[c & 0x0F];
  }
}

// Writes value right-aligned in digits characters of the base; false when it does not fit.
template <int Base>
bool AppendNumber(std::string& out, int64_t value, int digits) {
  // A negative value is written as zeros and reported as not fitting; the digits are still written
  // so that later fields keep their place.
  bool negative = value < 0;
  if (negative) value = 0;
  size_t end = out.size() + static_cast<size_t>(digits);
  out.resize(end);
  for (size_t i = end; i-- > end - static_cast<size_t>(digits);) {
    out[i] = kUpperDigits[value % Base];
    value /= Base;
  }
  // A leftover value means high digits were cut: 1234 in 3 decimal digits writes "234" and returns
  // false.
  return !negative && value == 0;
}

}  // namespace

uint8_t HexPairToByte(std::string_view pair) {
  if (pair.empty()) return 0;
  if (pair.size() == 1) return common::HexDigitValue(pair[0]);
  return static_cast<uint8_t>(common::HexDigitValue(pair[0]) * 16 + common::HexDigitValue(pair[1]));
}

std::string StrToHex(std::string_view text) {
  std::string hex;
  AppendHex(hex, text);
  return hex;
}

// An odd last character is ignored: "ABC" gives one byte, 0xAB.
size_t HexToBytes(std::string_view text, std::span<uint8_t> out) {
  size_t count = std::min(text.size() / 2, out.size());
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<uint8_t>(common::HexDigitValue(text[2 * i]) << 4 |
                                  common::HexDigitValue(text[2 * i + 1]));
  }
  return count;
}

void HexRecordText::Decimal(int64_t value, int digits) {
  if (!AppendNumber<10>(text_, value, digits)) fits_ = false;
}

void HexRecordText::Hex(int64_t value, int digits) {
  if (!AppendNumber<16>(text_, value, digits)) fits_ = false;
}

void HexRecordText::Text(std::string_view bytes) {
  AppendHex(text_, bytes);
}

void HexRecordText::Clear() {
  text_.clear();
  fits_ = true;
}

}  // namespace scalelink
