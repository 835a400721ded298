/*
 * Maps a device's [Device<IP>] section to DeviceFields through VisitDeviceKeys, picking the
 * IniFile call by each field's type, and turns the picture array to and from its semicolon text.
 * TDevice holds the fields and the numeric address, and goes to its owner for the IniFile, the log
 * and the name lists. UpdateFrom changes the held fields only after its file write has succeeded.
 */
#include "configurator/data/Device.h"

#include <type_traits>

#include "common/Cp1251.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/Devices.h"

namespace configurator {

std::string PictIndexText(const std::array<int, 11>& pictIndex) {
  std::string text;
  // Every value gets its own trailing semicolon, so an array of all -1 gives eleven "-1;" items.
  for (int value : pictIndex) text += std::to_string(value) + ";";
  return text;
}

bool ParsePictIndex(std::string_view text, std::array<int, 11>& pictIndex) {
  pictIndex.fill(-1);
  // Example: "4;7" fills entries 0 and 1 and leaves the rest -1. Text past the eleventh item is
  // ignored, and a trailing ";" ends the loop with empty text.
  for (size_t j = 0; j < pictIndex.size() && !text.empty(); ++j) {
    size_t end = text.find(';');
    std::string_view item = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    int value = -1;
    if (!platform::ParseIniInteger(item, value)) {
      // Only the eleventh item may fail to parse, and it then stays -1.
      if (j + 1 < pictIndex.size()) return false;
      value = -1;
    }
    pictIndex[j] = value;
  }
  return true;
}

DeviceFields ReadDeviceSection(const platform::IniFile& ini, const std::string& section) {
  DeviceFields fields;
  bool readable = true;
  VisitDeviceKeys(
      [&](const char* key, auto& value) {
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          value = ini.ReadString(section, key, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
          value = ini.ReadBool(section, key, value);
        } else if constexpr (std::is_same_v<Value, int>) {
          value = ini.ReadInteger(section, key, value);
        } else {
          readable = ParsePictIndex(ini.ReadString(section, key, ""), value);
        }
      },
      fields);
  // The picture parse reports failure through readable, and it is raised here as an IniError.
  // LoadDevices catches that error and drops the section.
  if (!readable) throw platform::IniError("PictIndex holds an item that is not a number");
  return fields;
}

void WriteDeviceSection(platform::IniFile& ini, DeviceFields fields) {
  const std::string section = DeviceSection(fields.ip);
  // Erasing first leaves the section with exactly the visited keys and drops any others it held.
  ini.EraseSection(section);
  VisitDeviceKeys(
      [&](const char* key, auto& value) {
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          ini.WriteString(section, key, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
          ini.WriteBool(section, key, value);
        } else if constexpr (std::is_same_v<Value, int>) {
          ini.WriteInteger(section, key, value);
        } else {
          ini.WriteString(section, key, PictIndexText(value));
        }
      },
      fields);
}

TDevice::TDevice(TDevices& owner, DeviceFields fields, int64_t ipNumber)
    : owner_(&owner), fields_(std::move(fields)), ipNumber_(ipNumber) {}

uint8_t TDevice::Number() const {
  return NumberToLastOctet(ipNumber_);
}

bool TDevice::WriteSection() const {
  try {
    owner_->Ini().Update([&](platform::IniFile& draft) { WriteDeviceSection(draft, fields_); });
    return true;
  } catch (const platform::IniError& error) {
    owner_->Log().Write("Device " + fields_.ip + " not saved: " + error.what());
    return false;
  }
}

bool TDevice::UpdateFrom(const DeviceFields& fields) {
  auto ipNumber = IpToNumber(fields.ip);
  if (!ipNumber) return false;
  DeviceFields updated = fields;
  // The model cannot be changed here: the held type is kept, whatever type the dialog sent.
  updated.deviceType = fields_.deviceType;
  const std::string oldSection = DeviceSection(fields_.ip);
  try {
    owner_->Ini().Update([&](platform::IniFile& draft) {
      WriteDeviceSection(draft, updated);
      // When the IP is unchanged, the old section is the one just written, so it must not be
      // erased.
      if (updated.ip != fields_.ip) draft.EraseSection(oldSection);
    });
  } catch (const platform::IniError& error) {
    owner_->Log().Write("Device " + fields_.ip + " not saved: " + error.what());
    return false;
  }
  // This is reached only after a successful write, so a failure leaves the fields and the number
  // as they were.
  fields_ = std::move(updated);
  ipNumber_ = *ipNumber;
  return true;
}

std::string TDevice::ModelName() const {
  return std::string(ModelOf(fields_.deviceType).text);
}

std::string TDevice::PatternName() const {
  const auto& names = owner_->Settings().patternNames;
  // An index outside the name list gives an empty name.
  if (fields_.patternIndex < 0 || static_cast<size_t>(fields_.patternIndex) >= names.size()) {
    return {};
  }
  return names[static_cast<size_t>(fields_.patternIndex)];
}

std::string TDevice::LogoName() const {
  const auto& names = owner_->Settings().logoNames;
  if (fields_.logoIndex < 0 || static_cast<size_t>(fields_.logoIndex) >= names.size()) {
    return common::Utf8ToCp1251("не определено");
  }
  return names[static_cast<size_t>(fields_.logoIndex)];
}

}  // namespace configurator
