#include "scaleproto/RecordWriter.h"

#include <algorithm>

#include "common/HexRecordParser.h"

namespace scalelink {

void RecordWriter::Byte(uint8_t value) {
  if (!halfByte_) {
    bytes_.push_back(value);
    return;
  }
  bytes_.back() = static_cast<uint8_t>(bytes_.back() | value >> 4);
  bytes_.push_back(static_cast<uint8_t>(value << 4));
}

void RecordWriter::Nibble(uint8_t value) {
  if (halfByte_) {
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | value);
  } else {
    bytes_.push_back(static_cast<uint8_t>(value << 4));
  }
  halfByte_ = !halfByte_;
}

void RecordWriter::Bcd(int64_t value, int digits) {
  if (value < 0) {
    fits_ = false;
    value = 0;
  }
  const size_t count = static_cast<size_t>(digits / 2);
  uint8_t packed[16] = {};
  for (size_t i = count; i-- > 0; value /= 100) {
    packed[i] = static_cast<uint8_t>(value % 10 | value / 10 % 10 << 4);
  }
  if (value != 0) fits_ = false;
  for (size_t i = 0; i < count; ++i) Byte(packed[i]);
}

void RecordWriter::Binary(int64_t value, int bytes) {
  if (value < 0) {
    fits_ = false;
    value = 0;
  }
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    Byte(static_cast<uint8_t>(value >> shift & 0xFF));
  }
  if (bytes < 8 && value >> 8 * bytes != 0) fits_ = false;
}

void RecordWriter::Text(std::string_view bytes) {
  if (!halfByte_) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return;
  }
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
}

void RecordWriter::Digits(std::string_view digits) {
  size_t at = 0;
  for (; !halfByte_ && at + 1 < digits.size(); at += 2) {
    bytes_.push_back(static_cast<uint8_t>(common::HexDigitValue(digits[at]) << 4 |
                                          common::HexDigitValue(digits[at + 1])));
  }
  for (; at < digits.size(); ++at) Nibble(common::HexDigitValue(digits[at]));
}

void RecordWriter::FitTo(size_t length) {
  if (halfByte_) bytes_.pop_back();
  halfByte_ = false;
  bytes_.resize(length, 0);
}

void RecordWriter::Clear() {
  bytes_.clear();
  halfByte_ = false;
  fits_ = true;
}

}  // namespace scalelink
