/*
 * Implements the two directions of the block codec: ByteWriter appends each field to a vector, and
 * ByteReader consumes the same fields from a span. Both keep only their first fault. After a
 * writer fault Put adds nothing, and after a reader fault Take returns null, so later field calls
 * do nothing. BeginTail bounds the bytes from that point through the end byte, and End bounds the
 * whole block after its first byte.
 */
#include "link/Codec.h"

#include <algorithm>

namespace linkformat {
namespace {

constexpr uint8_t kNoPicture = 0x56;

std::string TooLong(const char* what, size_t limit) {
  return std::string(what) + " longer than " + std::to_string(limit) + " bytes";
}

}  // namespace

void ByteWriter::BigEndian16(uint16_t& value) {
  Put(static_cast<uint8_t>(value >> 8));
  Put(static_cast<uint8_t>(value));
}

void ByteWriter::LittleEndian16(uint16_t& value) {
  Put(static_cast<uint8_t>(value));
  Put(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::LittleEndian32(uint32_t& value) {
  for (int shift = 0; shift < 32; shift += 8) Put(static_cast<uint8_t>(value >> shift));
}

void ByteWriter::Raw(std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) Put(byte);
}

void ByteWriter::Count(size_t& count, const char* what) {
  // The reader can only see one byte, so counts above 255 are refused here rather than truncated.
  if (count > 255) return Fail(std::string("more than 255 ") + what);
  Put(static_cast<uint8_t>(count));
}

void ByteWriter::Length16(size_t& length, const char* what) {
  if (length > 0xFFFF) return Fail(TooLong(what, 0xFFFF));
  uint16_t value = static_cast<uint16_t>(length);
  BigEndian16(value);
}

void ByteWriter::Picture(int& number) {
  if (number == -1) return Put(kNoPicture);
  // 0x56 itself is refused because it would read back as -1, and negatives other than -1 have no
  // byte at all.
  if (number < 0 || number > 255 || number == kNoPicture) {
    return Fail("picture number " + std::to_string(number) + " cannot be sent");
  }
  Put(static_cast<uint8_t>(number));
}

void ByteWriter::Text(std::string& text, const char* what) {
  // A text containing the end byte would be cut short on reading, so it is refused before any byte
  // is written.
  if (text.find(static_cast<char>(ByteOf(Control::kEtx))) != std::string::npos) {
    return Fail(std::string(what) + " holds the byte 0x03 that ends a text");
  }
  for (char c : text) Put(static_cast<uint8_t>(c));
  Put(ByteOf(Control::kEtx));
}

void ByteWriter::BeginTail(size_t limit, const char* what) {
  tailStart_ = bytes_.size();
  tailLimit_ = limit;
  tailWhat_ = what;
  inTail_ = true;
}

void ByteWriter::EndTail() {
  // An earlier fault is kept rather than replaced by the limit message.
  if (inTail_ && Ok() && bytes_.size() - tailStart_ > tailLimit_) {
    Fail(TooLong(tailWhat_, tailLimit_));
  }
  inTail_ = false;
}

void ByteWriter::End(size_t maxAfterFirstByte) {
  Put(ByteOf(Control::kEot));
  // The end byte is put first so it counts against the tail limit.
  EndTail();
  // The size minus one leaves out the first byte; a 10-byte block counts as 9.
  if (Ok() && bytes_.size() - 1 > maxAfterFirstByte) {
    Fail(TooLong("the block after its first byte", maxAfterFirstByte));
  }
}

void ByteWriter::Fail(std::string reason) {
  if (Ok()) reason_ = std::move(reason);
}

void ByteReader::Stop(ReadStatus status, std::string reason) {
  if (!Ok()) return;
  outcome_.status = status;
  outcome_.reason = std::move(reason);
}

void ByteReader::CheckTail() {
  // Fail turns an overrun tail into kMalformed, so no later Stop(kIncomplete) can replace it.
  if (inTail_ && at_ - tailStart_ > tailLimit_) Fail(TooLong(tailWhat_, tailLimit_));
}

const uint8_t* ByteReader::Take(size_t n) {
  if (!Ok()) return nullptr;
  // Written as a subtraction so at_ + n cannot overflow on a huge n.
  if (bytes_.size() - at_ < n) {
    // Consumes the rest before stopping, so a tail that already exceeds its limit is reported as
    // malformed rather than incomplete.
    at_ = bytes_.size();
    CheckTail();
    Stop(ReadStatus::kIncomplete, "the block ends early");
    return nullptr;
  }
  const uint8_t* taken = bytes_.data() + at_;
  at_ += n;
  CheckTail();
  return Ok() ? taken : nullptr;
}

void ByteReader::Byte(uint8_t& value) {
  if (auto* p = Take(1)) value = p[0];
}

void ByteReader::Switch(bool& value) {
  if (auto* p = Take(1)) value = p[0] != 0;
}

void ByteReader::BigEndian16(uint16_t& value) {
  if (auto* p = Take(2)) value = static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void ByteReader::LittleEndian16(uint16_t& value) {
  if (auto* p = Take(2)) value = static_cast<uint16_t>(p[1] << 8 | p[0]);
}

void ByteReader::LittleEndian32(uint32_t& value) {
  if (auto* p = Take(4)) {
    value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
}

void ByteReader::Raw(std::vector<uint8_t>& bytes) {
  if (auto* p = Take(bytes.size())) std::copy(p, p + bytes.size(), bytes.begin());
}

void ByteReader::Count(size_t& count, const char* /*what*/) {
  uint8_t value = 0;
  Byte(value);
  count = value;
}

void ByteReader::Length16(size_t& length, const char* /*what*/) {
  uint16_t value = 0;
  BigEndian16(value);
  // Once the reader has stopped the length is 0, so a caller that resizes by it allocates nothing.
  length = Ok() ? value : 0;
}

void ByteReader::Picture(int& number) {
  uint8_t value = 0;
  Byte(value);
  number = value == kNoPicture ? -1 : value;
}

void ByteReader::Text(std::string& text, const char* what) {
  if (!Ok()) return;
  auto rest = bytes_.subspan(at_);
  auto end = std::find(rest.begin(), rest.end(), ByteOf(Control::kEtx));
  if (end == rest.end()) {
    // Asking for one byte more than remains always stops the reader; the reason is changed only
    // when the outcome is incomplete, not when the tail limit made it malformed.
    Take(rest.size() + 1);  // runs out: incomplete, or past the tail's limit
    if (outcome_.status == ReadStatus::kIncomplete) {
      outcome_.reason = std::string(what) + " has no end byte 0x03";
    }
    return;
  }
  size_t length = static_cast<size_t>(end - rest.begin());
  // The end byte is consumed but not kept in the text.
  if (auto* p = Take(length + 1)) text.assign(reinterpret_cast<const char*>(p), length);
}

void ByteReader::BeginTail(size_t limit, const char* what) {
  tailStart_ = at_;
  tailLimit_ = limit;
  tailWhat_ = what;
  inTail_ = true;
}

bool ByteReader::Optional(int index, int& present) {
  if (!Ok()) return false;
  // With no bytes left, the end byte itself is still awaited.
  if (bytes_.size() - at_ == 0) {
    Stop(ReadStatus::kIncomplete, "the block has no end byte");
    return false;
  }
  // A last byte other than the end byte begins the field.
  if (bytes_.size() - at_ == 1 && bytes_[at_] == ByteOf(Control::kEot)) {
    // min keeps the first missing index. If only field 0 is there, index 1 sets present to 1 and
    // index 2 leaves it at 1.
    present = std::min(present, index);
    return false;
  }
  return true;
}

void ByteReader::End(size_t maxAfterFirstByte) {
  uint8_t last = 0;
  Byte(last);
  EndTail();
  if (!Ok()) return;
  // Checked only after the tail and stop checks, so an earlier fault's reason wins.
  if (last != ByteOf(Control::kEot)) return Fail("the block does not end with 0x04");
  if (at_ != bytes_.size()) return Fail("bytes follow the end of the block");
  if (at_ - 1 > maxAfterFirstByte)
    Fail(TooLong("the block after its first byte", maxAfterFirstByte));
}

}  // namespace linkformat
