#pragma once

// The two directions of the link's blocks. Each block lists its fields once,
// in a function template that takes either of these: the writer appends the
// fields to bytes, the reader fills them from bytes. Both stop at the first
// fault and keep its reason.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/Wire.h"

namespace linkformat {

enum class ReadStatus : uint8_t {
  kComplete,
  kIncomplete,  // a correct beginning: more bytes are needed
  kMalformed,   // no more bytes can make a block of these
};

struct ReadOutcome {
  ReadStatus status = ReadStatus::kComplete;
  std::string reason;  // empty when complete
};

class ByteWriter {
 public:
  bool Ok() const { return reason_.empty(); }
  const std::string& Reason() const { return reason_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

  void Byte(uint8_t& value) { Put(value); }
  void Switch(bool& value) { Put(value ? 1 : 0); }
  void BigEndian16(uint16_t& value);
  void LittleEndian16(uint16_t& value);
  void LittleEndian32(uint32_t& value);
  void Raw(std::vector<uint8_t>& bytes);
  // A one-byte count of the entries that follow.
  void Count(size_t& count, const char* what);
  // A two-byte big-endian length of the bytes that follow.
  void Length16(size_t& length, const char* what);
  // A picture number: -1 (none) travels as 0x56.
  void Picture(int& number);
  void Text(std::string& text, const char* what);
  // From here on everything up to the end byte counts against limit.
  void BeginTail(size_t limit, const char* what);
  void EndTail();
  // Whether an optional field is there: the writer writes the first `present` of them.
  bool Optional(int index, int& present) { return index < present; }
  void End(size_t maxAfterFirstByte);
  void Fail(std::string reason);

 private:
  void Put(uint8_t byte) {
    if (Ok()) bytes_.push_back(byte);
  }
  std::vector<uint8_t> bytes_;
  std::string reason_;
  size_t tailStart_ = 0;
  size_t tailLimit_ = 0;
  const char* tailWhat_ = "";
  bool inTail_ = false;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Ok() const { return outcome_.status == ReadStatus::kComplete; }
  const ReadOutcome& Outcome() const { return outcome_; }

  void Byte(uint8_t& value);
  void Switch(bool& value);
  void BigEndian16(uint16_t& value);
  void LittleEndian16(uint16_t& value);
  void LittleEndian32(uint32_t& value);
  void Raw(std::vector<uint8_t>& bytes);
  void Count(size_t& count, const char* what);
  void Length16(size_t& length, const char* what);
  void Picture(int& number);
  void Text(std::string& text, const char* what);
  void BeginTail(size_t limit, const char* what);
  void EndTail() { inTail_ = false; }
  // An optional field is there when more than the end byte is left; present
  // ends as the number of optional fields found.
  bool Optional(int index, int& present);
  void End(size_t maxAfterFirstByte);
  void Fail(std::string reason) { Stop(ReadStatus::kMalformed, std::move(reason)); }

 private:
  // The next n bytes, or nothing (and the reader stopped) when they are not all there.
  const uint8_t* Take(size_t n);
  void Stop(ReadStatus status, std::string reason);
  void CheckTail();

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  ReadOutcome outcome_;
  size_t tailStart_ = 0;
  size_t tailLimit_ = 0;
  const char* tailWhat_ = "";
  bool inTail_ = false;
};

// A block written by its field list; the copy lets the list take its fields by reference.
template <class Block, class FieldList>
bool WriteBlock(Block block, const FieldList& fields, std::vector<uint8_t>& bytes,
                std::string& reason) {
  ByteWriter writer;
  fields(writer, block);
  if (!writer.Ok()) {
    reason = writer.Reason();
    return false;
  }
  bytes = std::move(writer.Bytes());
  return true;
}

// A block read by its field list; the block is changed only when it came whole.
template <class Block, class FieldList>
ReadOutcome ReadBlock(std::span<const uint8_t> bytes, const FieldList& fields, Block& block) {
  Block read;
  ByteReader reader(bytes);
  fields(reader, read);
  ReadOutcome outcome = reader.Outcome();
  if (outcome.status == ReadStatus::kIncomplete && bytes.size() > kMaxBlockAfterBel) {
    outcome = {ReadStatus::kMalformed,
               "no block ends within " + std::to_string(kMaxBlockAfterBel) + " bytes"};
  }
  if (outcome.status == ReadStatus::kComplete) block = std::move(read);
  return outcome;
}

}  // namespace linkformat
