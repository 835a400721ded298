#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Device.h"
#include "configurator/data/LegacyExport.h"
#include "configurator/data/ModeRanges.h"
#include "configurator/data/RegistrySnapshot.h"
#include "configurator/data/ServiceIntake.h"
#include "configurator/data/Settings.h"
#include "platform/IniFile.h"

// The device registry with the common settings: the one owner of
// CZevraSimple.ini. Used on the window's thread only; workers take a Snapshot.
namespace configurator {

enum class SaveGroup;

inline constexpr const char* kSettingsFileName = "CZevraSimple.ini";

class TDevices {
 public:
  // serviceHome is where the packaged service lives: folders and import
  // format not set take its intake.
  TDevices(std::filesystem::path programFolder, ConfiguratorLog& log,
           std::filesystem::path serviceHome);

  // Reads the settings, the mode ranges and the devices. A missing file is
  // created (mode 0600: it holds logins); it takes over the older configurator's
  // registry export when one lies in the program folder, else it gets the
  // default section, like a file without [Main]. False with error (UTF-8)
  // when the file cannot be written then, or the media library beside it
  // cannot be made whole.
  bool Load(std::string& error);
  // The settings and devices came from the registry export.
  bool Imported() const { return imported_; }

  int Count() const { return static_cast<int>(devices_.size()); }
  TDevice& Items(int index) { return *devices_.at(static_cast<size_t>(index)); }
  const TDevice& Items(int index) const { return *devices_.at(static_cast<size_t>(index)); }

  // Appends a device that is not yet written; nothing when its IP is not an address.
  TDevice* AddDevice(const DeviceFields& fields);
  // Erases the section when eraseSection (false when that fails), then removes
  // and destroys the device when remove.
  bool RemoveDevice(const TDevice& device, bool eraseSection, bool remove);

  TDevice* FindByIpNumber(int64_t ipNumber);
  bool FindNameAndIp(int64_t ipNumber, std::string& name, std::string& ip) const;
  bool IpExists(std::string_view ip) const;
  bool NameExists(std::string_view name) const;
  int CountDevices(bool packers) const;

  const CommonSettings& Settings() const { return settings_; }
  const ModeRanges& Modes() const { return modes_; }

  // Each save takes the values, then writes its keys in one step; false when
  // the file could not be written. prefixOnly writes the keys of the prefix page.
  bool SaveCommon(const CommonSettings& values, bool prefixOnly);
  bool SaveScrollRows(const ScrollRows& rows);
  bool SaveShopNames(const ShopNames& names);
  // The slot names of the media library; the pictures' go with Img10 and
  // invert_pictures. The library's saves call these before they write files.
  bool StoreLabelNames(const std::array<std::string, 6>& names);
  bool StoreLogoNames(const std::array<std::string, 6>& names);
  bool StorePictureSettings(const std::array<std::string, 10>& names, bool img10,
                            bool invertPictures);
  bool LoadModeRanges();
  bool SaveModeRanges(const ModeRanges& modes);

  RegistrySnapshot Snapshot() const;

  // The service's intake as last sent; before the first send, the packaged service's.
  ServiceIntake LastSentIntake() const;
  // Remembers what the service took; false when the file could not be written.
  bool RecordSentIntake(const ServiceIntake& intake);

  platform::IniFile& Ini() { return ini_; }
  ConfiguratorLog& Log() { return log_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }

 private:
  // The values of keys not in [Main], and of a new [Main]: the program's own,
  // with the packaged service's intake, so that a send of values never set
  // leaves the service's folders and import format as they are.
  CommonSettings ServiceDefaults() const;
  void ReadSettings();
  bool ImportLegacy(const LegacyExport& legacy, std::string& error);
  std::unique_ptr<TDevice> ImportLegacyDevice(const std::string& name, const LegacyKey& values);
  // Whether a device of this address may join: logs and says no when it may not.
  std::optional<int64_t> Admit(const std::string& origin, const std::string& ip);
  void LoadDevices();
  // The device of one section, or nothing (with a log line) when it is dropped.
  std::unique_ptr<TDevice> LoadDevice(const std::string& section);
  // Moves an old section named by device number; the new name, or empty.
  std::string MigrateOldSection(const std::string& section, const std::string& addressText,
                                const std::string& ip);
  bool WriteKeys(std::initializer_list<SaveGroup> groups, const char* what);
  void WriteMainKeys(platform::IniFile& draft, std::initializer_list<SaveGroup> groups);

  std::filesystem::path programFolder_;
  ConfiguratorLog& log_;
  std::filesystem::path serviceHome_;
  platform::IniFile ini_;
  CommonSettings settings_;
  ModeRanges modes_;
  std::vector<std::unique_ptr<TDevice>> devices_;
  bool imported_ = false;
};

}  // namespace configurator
