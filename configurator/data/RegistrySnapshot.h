#pragma once

#include <filesystem>
#include <vector>

#include "configurator/data/Device.h"
#include "configurator/data/ModeRanges.h"
#include "configurator/data/Settings.h"

namespace configurator {

// The devices and settings as they were when an operation started: workers use
// this copy, so the window may change the registry meanwhile.
struct RegistrySnapshot {
  CommonSettings settings;
  ModeRanges modes;
  std::vector<DeviceFields> devices;    // in registry order, every IP a device address
  std::filesystem::path programFolder;  // where the program keeps its files
};

}  // namespace configurator
