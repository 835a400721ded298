/*
 * Hex helpers for record text: parsing hex pairs into bytes, turning bytes into upper-case hex,
 * and HexRecordText, which appends fixed-width decimal or hex numbers and hex-encoded text to one
 * growing string. fits_ stays true until a number is negative or too wide for its digits, and
 * Clear resets the text and fits_ together.
 */
#include "service/scalelink/HexRecord.h"

namespace scalelink {
namespace {

// A character that is not a hex digit counts as 0, so "G1" reads as 0x01.
uint8_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

constexpr char kUpperDigits[] = "0123456789ABCDEF";

}  // namespace

// One character is read as a single digit ("F" gives 15); beyond two, only the first two are used.
uint8_t HexPairToByte(std::string_view pair) {
  if (pair.empty()) return 0;
  if (pair.size() == 1) return DigitValue(pair[0]);
  return static_cast<uint8_t>(DigitValue(pair[0]) * 16 + DigitValue(pair[1]));
}

std::string StrToHex(std::string_view text) {
  std::string hex;
  hex.reserve(text.size() * 2);
  for (unsigned char c : text) {
    hex += kUpperDigits[c >> 4];
    hex += kUpperDigits[c & 0x0F];
  }
  return hex;
}

// Stops at out's size, and an odd last character is dropped; "ABC" into a 4-byte span writes one
// byte, 0xAB, and returns 1.
size_t HexToBytes(std::string_view text, std::span<uint8_t> out) {
  size_t count = std::min(text.size() / 2, out.size());
  for (size_t i = 0; i < count; ++i) out[i] = HexPairToByte(text.substr(2 * i, 2));
  return count;
}

void HexRecordText::Decimal(int64_t value, int digits) {
  Number(value, digits, 10);
}

void HexRecordText::Hex(int64_t value, int digits) {
  Number(value, digits, 16);
}

// Digits are written right to left into the space just appended. Decimal(42, 4) appends "0042";
// Hex(300, 2) appends "2C" and clears fits_, since 1 is left over; a negative value writes zeros
// and clears fits_.
void HexRecordText::Number(int64_t value, int digits, int base) {
  if (value < 0) {
    fits_ = false;
    value = 0;
  }
  size_t end = text_.size() + static_cast<size_t>(digits);
  text_.resize(end);
  for (size_t i = end; i-- > end - static_cast<size_t>(digits);) {
    text_[i] = kUpperDigits[value % base];
    value /= base;
  }
  if (value != 0) fits_ = false;
}

void HexRecordText::Text(std::string_view bytes) {
  text_ += StrToHex(bytes);
}

void HexRecordText::Clear() {
  text_.clear();
  fits_ = true;
}

}  // namespace scalelink
