#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace scalesim {

// Cuts the byte stream of a loading client into the packets a scale reads.
// A write (F1) carries its length in bytes 6 and 7, except the date and time
// record (record number 000000FF), which has a fixed size; a clear (F2) is two
// bytes, four for the flexi-barcode file 14; a delete (F3) and the search
// query (F7) are six bytes. Any
// other byte where a command is due is a stray byte of its own.
class PacketFramer {
 public:
  void Append(std::span<const uint8_t> bytes);
  // The next complete packet; empty when more bytes are needed.
  std::vector<uint8_t> Next();
  static bool IsCommand(uint8_t byte);
  // A write of the date and time record (F1 4E, record number 000000FF).
  static bool IsTimeRecord(std::span<const uint8_t> packet);
  // The configurator's search query, F7 4F.
  static bool IsSearchQuery(std::span<const uint8_t> packet);

 private:
  // Bytes that the packet at the front needs; 0 when it is not known yet.
  size_t NeededLength() const;

  std::vector<uint8_t> pending_;
};

}  // namespace scalesim
