/*
 * Buffers the bytes a loading client sends and hands them back one whole packet at a time. Append
 * adds bytes to pending_. Next asks NeededLength how long the packet at the front is, and cuts it
 * off only once all of it has arrived. A packet split over several reads and several packets in
 * one read therefore come out the same way.
 */
#include "tools/scalesim/PacketFramer.h"

namespace scalesim {
namespace {

constexpr uint8_t kWrite = 0xF1;
constexpr uint8_t kClear = 0xF2;
constexpr uint8_t kDelete = 0xF3;
constexpr uint8_t kSearch = 0xF7;

}  // namespace

bool PacketFramer::IsCommand(uint8_t byte) {
  return byte == kWrite || byte == kClear || byte == kDelete || byte == kSearch;
}

bool PacketFramer::IsTimeRecord(std::span<const uint8_t> packet) {
  return packet.size() >= 6 && packet[0] == kWrite && packet[1] == 0x4E && packet[2] == 0 &&
         packet[3] == 0 && packet[4] == 0 && packet[5] == 0xFF;
}

bool PacketFramer::IsSearchQuery(std::span<const uint8_t> packet) {
  return packet.size() == 6 && packet[0] == kSearch && packet[1] == 0x4F;
}

void PacketFramer::Append(std::span<const uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

size_t PacketFramer::NeededLength() const {
  if (pending_.empty()) return 0;
  switch (pending_[0]) {
    case kClear:
      if (pending_.size() < 2) return 0;
      return pending_[1] == 0x14 ? 4 : 2;
    case kDelete:
    case kSearch:
      return 6;
    case kWrite: {
      if (pending_.size() < 8) return 0;
      // The long form carries the length 000E; a BCD day is never 0E.
      if (IsTimeRecord(pending_)) return pending_[6] == 0 && pending_[7] == 0x0E ? 16 : 14;
      // The length is plain binary, high byte first: 00 20 gives 32, so the packet is 34 bytes,
      // the command and file bytes plus the 32 it counts.
      size_t length = size_t{pending_[6]} << 8 | pending_[7];
      // A length under 6 still takes the eight header bytes already looked at.
      return length < 6 ? 8 : length + 2;
    }
    default:
      return 1;
  }
}

std::vector<uint8_t> PacketFramer::Next() {
  size_t needed = NeededLength();
  if (needed == 0 || pending_.size() < needed) return {};
  std::vector<uint8_t> packet(pending_.begin(), pending_.begin() + static_cast<long>(needed));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(needed));
  return packet;
}

}  // namespace scalesim
