/*
 * Turns the raw status reply into one DeviceLoadState per device and refuses any reply shorter
 * than its count announces.
 */
#include "configurator/data/StatusReply.h"

namespace configurator {

std::optional<std::vector<DeviceLoadState>> DecodeStatusReply(std::span<const uint8_t> reply) {
  if (reply.empty()) return std::nullopt;
  const size_t count = reply[0];
  if (reply.size() < 1 + count * kStatusEntrySize) return std::nullopt;
  const auto addresses = reply.subspan(1, 4 * count);
  const auto goods = reply.subspan(1 + 4 * count, count);
  const auto menu = reply.subspan(1 + 5 * count, count);
  std::vector<DeviceLoadState> states(count);
  for (size_t i = 0; i < count; ++i) {
    const auto octets = addresses.subspan(4 * i, 4);
    // The address is read little-endian in written order. octets[3] is widened first so that
    // shifting it by 24 stays within an unsigned type.
    states[i].packedAddress =
        octets[0] | octets[1] << 8 | octets[2] << 16 | static_cast<uint32_t>(octets[3]) << 24;
    states[i].goods = goods[i];
    states[i].menu = menu[i];
  }
  return states;
}

}  // namespace configurator
