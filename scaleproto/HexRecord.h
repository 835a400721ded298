#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace scalelink {

// The value of one or two hex digits; any other character counts as 0.
uint8_t HexPairToByte(std::string_view pair);

// Each byte becomes two upper-case hex digits.
std::string StrToHex(std::string_view text);

// Turns the hex pairs of text into bytes, at most out.size(); the bytes written.
size_t HexToBytes(std::string_view text, std::span<uint8_t> out);

// The text form of a scale record: numbers the scale reads as BCD are written
// in decimal digits, binary numbers in hex digits, texts as hex pairs. A number
// that does not fit its digits would shift every field after it, so it marks
// the record as not fitting instead.
class HexRecordText {
 public:
  // "%N.Nd": N decimal digits, sent as N/2 BCD bytes.
  void Decimal(int64_t value, int digits);
  // "%N.Nx": N hex digits.
  void Hex(int64_t value, int digits);
  // StrToHex of the bytes.
  void Text(std::string_view bytes);
  // Digits taken as they stand (constant blocks, prepared BCD digits).
  void Digits(std::string_view digits) { text_ += digits; }

  bool Fits() const { return fits_; }
  const std::string& Str() const { return text_; }
  void Clear();

 private:
  std::string text_;
  bool fits_ = true;
};

}  // namespace scalelink
