/*
 * Builds one scale record in a buffer that only grows; size_ and halfByte_ track where the next
 * digit lands. Bcd, Binary and Text all write through Append, which shifts every byte by a nibble
 * while Digits or Nibble have left a half byte open. FitTo closes that state before it cuts or
 * pads. A number too wide for its field clears fits_ but still takes its full width.
 */
#include "scaleproto/RecordWriter.h"

#include <algorithm>

#include "common/HexRecordParser.h"

namespace scalelink {

uint8_t* RecordWriter::Room(size_t count) {
  constexpr size_t kFirstSize = 1024;  // a PLU record with a few texts
  if (size_ + count > buffer_.size()) {
    // Doubling keeps growth amortised, and the first record gets at least 1024 bytes at once.
    buffer_.resize(std::max({2 * buffer_.size(), size_ + count, kFirstSize}));
  }
  return buffer_.data() + size_;
}

void RecordWriter::Append(const uint8_t* bytes, size_t count) {
  uint8_t* at = Room(count);
  if (!halfByte_) {
    std::copy_n(bytes, count, at);
  } else {
    // With a half byte open, each byte is split: its high nibble completes the pending byte and
    // its low nibble opens the next. For example, 0x12 after a pending 0x30 gives 0x31, then 0x20.
    uint8_t* half = at - 1;
    for (size_t i = 0; i < count; ++i) {
      half[i] = static_cast<uint8_t>(half[i] | bytes[i] >> 4);
      half[i + 1] = static_cast<uint8_t>(bytes[i] << 4);
    }
  }
  size_ += count;
}

void RecordWriter::Nibble(uint8_t value) {
  if (halfByte_) {
    buffer_[size_ - 1] = static_cast<uint8_t>(buffer_[size_ - 1] | value);
  } else {
    *Room(1) = static_cast<uint8_t>(value << 4);
    ++size_;
  }
  halfByte_ = !halfByte_;
}

void RecordWriter::Bcd(int64_t value, int digits) {
  if (value < 0) {
    fits_ = false;
    value = 0;
  }
  uint8_t packed[16] = {};
  const size_t count = std::min(sizeof packed, static_cast<size_t>(digits / 2));
  // Digit pairs are filled from the last byte backwards. For example, 1234 with 6 digits gives 00
  // 12 34; anything still left in value after count bytes means the number overflowed.
  for (size_t i = count; i-- > 0; value /= 100) {
    packed[i] = static_cast<uint8_t>(value % 10 | value / 10 % 10 << 4);
  }
  if (value != 0) fits_ = false;
  Append(packed, count);
}

void RecordWriter::Binary(int64_t value, int bytes) {
  if (value < 0) {
    fits_ = false;
    value = 0;
  }
  uint8_t binary[8] = {};
  const size_t count = std::min(sizeof binary, static_cast<size_t>(bytes));
  for (size_t i = count; i-- > 0; value >>= 8) binary[i] = static_cast<uint8_t>(value & 0xFF);
  if (value != 0) fits_ = false;
  Append(binary, count);
}

void RecordWriter::Text(std::string_view bytes) {
  Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void RecordWriter::Digits(std::string_view digits) {
  size_t at = 0;
  if (!halfByte_) {
    const size_t pairs = digits.size() / 2;
    uint8_t* out = Room(pairs);
    for (size_t i = 0; i < pairs; ++i, at += 2) {
      out[i] = static_cast<uint8_t>(common::HexDigitValue(digits[at]) << 4 |
                                    common::HexDigitValue(digits[at + 1]));
    }
    size_ += pairs;
  }
  for (; at < digits.size(); ++at) Nibble(common::HexDigitValue(digits[at]));
}

void RecordWriter::FitTo(size_t length) {
  if (halfByte_) --size_;
  halfByte_ = false;
  if (length > size_) std::fill_n(Room(length - size_), length - size_, 0);
  size_ = length;
}

void RecordWriter::Clear() {
  size_ = 0;
  halfByte_ = false;
  fits_ = true;
}

}  // namespace scalelink
