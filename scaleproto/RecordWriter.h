#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace scalelink {

// A scale record written straight as the bytes the scale reads: numbers it
// reads as BCD in packed decimal digits, binary numbers most significant byte
// first, texts as they stand. A number that does not fit its width keeps the
// width, so that the fields after it stay in place, and marks the record as
// not fitting. One writer is cleared and filled again for every record, so its
// buffer is allocated once.
class RecordWriter {
 public:
  // An even number of decimal digits, two to a byte.
  void Bcd(int64_t value, int digits);
  void Binary(int64_t value, int bytes);
  void Byte(uint8_t value) {
    if (!halfByte_ && size_ < buffer_.size()) {
      buffer_[size_++] = value;
    } else {
      Append(&value, 1);
    }
  }
  void Text(std::string_view bytes);
  // Hex digits as they stand (constant blocks, digits taken from a line), two
  // to a byte; a character that is no hex digit counts as 0. An odd count
  // leaves the next field half a byte later, and a last digit without its
  // partner is not sent.
  void Digits(std::string_view digits);
  // Cuts the record to length bytes or completes it with zero bytes.
  void FitTo(size_t length);

  bool Fits() const { return fits_; }
  std::span<const uint8_t> Bytes() const {
    return std::span(buffer_).first(size_ - (halfByte_ ? 1 : 0));
  }
  void Clear();

 private:
  // Where the next count bytes go; the buffer only grows.
  uint8_t* Room(size_t count);
  void Append(const uint8_t* bytes, size_t count);
  void Nibble(uint8_t value);

  std::vector<uint8_t> buffer_;
  size_t size_ = 0;        // bytes written, a half-written last one included
  bool halfByte_ = false;  // the last byte holds its high digit only
  bool fits_ = true;
};

}  // namespace scalelink
