#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The reply of the service's status port: the state of its last loads per device.
namespace configurator {

// The byte that asks the service for the reply.
inline constexpr uint8_t kStatusRequest = 0x01;
// Bytes per device after the count: the address, the goods and the menu result.
inline constexpr size_t kStatusEntrySize = 6;

struct DeviceLoadState {
  uint32_t packedAddress = 0;  // the first octet in the lowest byte
  uint8_t goods = 0;           // result of the last load of goods
  uint8_t menu = 0;            // result of the last load of labels and keyboards

  bool operator==(const DeviceLoadState&) const = default;
};

// The count N, N addresses of four bytes in written order, N goods results and
// N menu results. Nothing when fewer bytes came than the count announces;
// bytes after the announced ones are no part of the reply.
std::optional<std::vector<DeviceLoadState>> DecodeStatusReply(std::span<const uint8_t> reply);

}  // namespace configurator
