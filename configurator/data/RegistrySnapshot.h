#pragma once

#include <filesystem>
#include <vector>

#include "configurator/data/Device.h"
#include "configurator/data/DigiLayout.h"
#include "configurator/data/ModeRanges.h"
#include "configurator/data/Operators.h"
#include "configurator/data/Settings.h"

namespace configurator {

// The devices, settings, keyboard layouts and operators as they were when an
// operation started: workers use this copy, so the window may change them meanwhile.
struct RegistrySnapshot {
  CommonSettings settings;
  ModeRanges modes;
  std::vector<DeviceFields> devices;    // in registry order, every IP a device address
  std::filesystem::path programFolder;  // where the program keeps its files
  std::vector<TDigiLayout> layouts;     // in store order
  std::vector<TOperator> operators;     // in list order
};

}  // namespace configurator
