#pragma once

#include <cstddef>
#include <cstdint>

namespace linkformat {

// The single bytes of the configuration link.
enum class Control : uint8_t {
  kEtx = 0x03,  // ends each text field of a block
  kEot = 0x04,  // end of session; also the last byte of a block
  kEnq = 0x05,  // is the service free?
  kAck = 0x06,
  kBel = 0x07,  // a block follows; also its first byte
  kBs = 0x08,   // busy: a batch is running
  kDle = 0x10,  // lock: hold back batches
  kDc1 = 0x11,  // unlock
  kDc2 = 0x12,  // send your version
  kNak = 0x15,
};

constexpr uint8_t ByteOf(Control control) {
  return static_cast<uint8_t>(control);
}

// The service takes a block after its first byte in one receive of this size.
inline constexpr size_t kMaxBlockAfterBel = 10240;
// What follows the fixed fields of a block (texts and end bytes) must fit this.
inline constexpr size_t kMaxBlockTail = 1400;

// The three numbers of a file version, as the version reply and a block carry them.
struct VersionNumbers {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t release = 0;
  bool operator==(const VersionNumbers&) const = default;
};

}  // namespace linkformat
