#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/IniFile.h"
#include "service/runtime/SettingKeys.h"

namespace runtime {

// A key whose row holds values of type T: a field of another type does not compile.
template <typename T>
struct SettingOf {
  consteval SettingOf(Setting setting) : id(setting) {
    if (!Holds(KeyOf(setting).type)) throw "the key's row holds another type";
  }
  static consteval bool Holds(ValueType type) {
    if constexpr (std::is_same_v<T, bool>) return type == ValueType::kBool;
    if constexpr (std::is_same_v<T, uint8_t>) return type == ValueType::kByte;
    if constexpr (std::is_same_v<T, int>) return type == ValueType::kInteger;
    if constexpr (std::is_same_v<T, std::string>) {
      return type == ValueType::kString || type == ValueType::kFolder;
    }
    return type == ValueType::kIntegerList;
  }
  Setting id;
};

// The text a value is written as (below).
template <typename T>
std::string SettingText(const T& value);

// ZEVRASMD.ini as one occasion reads it: each key read and written the way its
// row says. A read leaves the value held where the row reads only keys present.
class SettingsFile {
 public:
  // home: the folder that the default folders lie under.
  SettingsFile(platform::IniFile ini, Occasion occasion, std::filesystem::path home = {});

  void Read(SettingOf<int> setting, int& value);
  void Read(SettingOf<uint8_t> setting, uint8_t& value);
  void Read(SettingOf<bool> setting, bool& value);
  void Read(SettingOf<std::string> setting, std::string& value);
  void Read(SettingOf<std::vector<int>> setting, std::vector<int>& entries);
  // Entry index (from 1) of a key numbered by position.
  void Read(SettingOf<int> setting, int index, int& value);
  void Read(SettingOf<uint8_t> setting, int index, uint8_t& value);
  void Read(SettingOf<bool> setting, int index, bool& value);
  // The text as it stands in the file, whatever the key's type.
  void ReadText(Setting setting, int index, std::string& text);

  // The written defaults of every section that has them and is missing.
  void WriteMissingSections();
  // The keys that this occasion writes when they are missing; held gives the
  // text of those written with the value the service holds.
  void WriteMissingKeys(const std::function<std::string(Setting)>& held = {});

  // Writes of a new configuration: the value's text under the row's key, or
  // under key<index> for a key numbered by position.
  template <typename T>
  void Write(Setting setting, const T& value) {
    WriteText(setting, 0, SettingText(value));
  }
  template <typename T>
  void Write(Setting setting, int index, const T& value) {
    WriteText(setting, index, SettingText(value));
  }
  // Removes the whole section the key lies in.
  void EraseSectionOf(Setting setting);

  std::string DefaultFolder(Setting folder) const;

 private:
  void WriteText(Setting setting, int index, const std::string& text);
  ReadKind KindOf(const SettingKey& row) const;
  template <typename T>
  T Get(const SettingKey& row, const std::string& key, T fallback);
  template <typename T>
  T Default(const SettingKey& row) const;
  template <typename T>
  void ReadEntry(const SettingKey& row, int index, T& value);

  platform::IniFile ini_;
  Occasion occasion_;
  std::filesystem::path home_;
};

// The text a value is written as.
template <typename T>
std::string SettingText(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "1" : "0";
  } else {
    return std::to_string(value);
  }
}

}  // namespace runtime
