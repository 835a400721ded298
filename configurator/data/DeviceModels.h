#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the configurator knows of each device model, one row per model code.
// Code reads the columns; it never tests type numbers.
namespace configurator {

struct DeviceModel {
  // The text every list shows, UTF-8.
  std::string_view text;
  // A packer, not a scale: left out of the service's per-scale lists and sent
  // to the markers server instead.
  bool packer = false;
  // The type the service is sent for this model.
  uint8_t typeForService = 0;
};

inline constexpr DeviceModel kDeviceModels[] = {
    {.text = "SM-80/300/500/5000", .packer = false, .typeForService = 0},
    {.text = "SM 100/5100", .packer = false, .typeForService = 8},
    {.text = "Self-Service (SM 300/90)", .packer = false, .typeForService = 2},
    {.text = "Б. платф. DI/DP/DPS 90", .packer = false, .typeForService = 3},
    {.text = "Серия 3600", .packer = true, .typeForService = 4},
    {.text = "DIGI SM 700/800", .packer = false, .typeForService = 5},
    {.text = "DIGI SM 100/kb", .packer = false, .typeForService = 8},
    {.text = "DIGI SM 500(120)", .packer = false, .typeForService = 2},
    {.text = "Bench (SM 300/90)", .packer = false, .typeForService = 8},
    {.text = "SM-5000 BS", .packer = false, .typeForService = 9},
    {.text = "SM 120", .packer = false, .typeForService = 10},
    {.text = "SM-5300", .packer = false, .typeForService = 11},
    {.text = "RM-5800", .packer = false, .typeForService = 12},
    {.text = "SM-5500", .packer = false, .typeForService = 13},
};
static_assert(std::size(kDeviceModels) == 14, "device types are 0 to 13");

// The row of a type code; a code outside the table has an empty text and is a scale.
inline DeviceModel ModelOf(int type) {
  if (type < 0 || static_cast<size_t>(type) >= std::size(kDeviceModels)) {
    return {.text = "", .packer = false, .typeForService = static_cast<uint8_t>(type)};
  }
  return kDeviceModels[type];
}

}  // namespace configurator
