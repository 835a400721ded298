/*
 * Holds the device registry and the common settings, both kept in the settings IniFile of the
 * program folder. Load creates that file when it is missing, importing a legacy export if one
 * exists, and writes a default [Main] when that section is absent. It then reads the settings, the
 * mode ranges and the device sections, in that order, because device sections fall back on the IP
 * prefix settings. Devices are owned as unique_ptr in devices_, and each one points back here for
 * the file, the log and the settings. Most saves change the in-memory state first and then write
 * the chosen key groups in one Update, logging an IniError instead of throwing.
 */
#include "configurator/data/Devices.h"

#include <algorithm>
#include <fstream>
#include <type_traits>
#include <utility>

#include "common/Cp1251.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/SettingsKeys.h"

namespace configurator {
namespace {

using platform::IniFile;

// The keys written when the file has no [Main], with their values; some differ
// from the values taken for missing keys (LabelWidthMrkr 3, HDWidth 0).
std::vector<std::pair<std::string, std::string>> DefaultSection(const CommonSettings& missing) {
  std::vector<std::pair<std::string, std::string>> keys;
  // One key is written per pattern name the defaults hold, numbered from 0, but only logo names 0
  // and 1 get keys.
  for (size_t i = 0; i < missing.patternNames.size(); ++i) {
    keys.emplace_back("Pattern" + std::to_string(i) + "Name", missing.patternNames[i]);
  }
  keys.emplace_back("Logo0Name", missing.logoNames[0]);
  keys.emplace_back("Logo1Name", missing.logoNames[1]);
  // The scroll rows and the first shop name start empty, and each scroll row gets type 1 and speed
  // 1.
  for (int i = 1; i <= 3; ++i) keys.emplace_back("ScrollMessageRow" + std::to_string(i), "");
  keys.emplace_back("ShopName1", "");
  for (int i = 1; i <= 3; ++i) {
    keys.emplace_back("ScrollMessageType" + std::to_string(i), "1");
    keys.emplace_back("ScrollMessageSpeed" + std::to_string(i), "1");
  }
  const std::pair<const char*, std::string> rest[] = {
      {"ShopFontSize1", "1"},
      {"ShopFontSize2", "1"},
      {"AutoSNLoading", "0"},
      {"ServerIP", "127.0.0.1"},
      {"ServerIPMrkr", "127.0.0.1"},
      {"IngrAutoFormat", "0"},
      {"SM5500SortAlpha", "1"},
      {"SM5500ShowButtonNumber", "1"},
      {"SM5500ButtonNumberSize", "12"},
      {"PollInterval", "10"},
      {"PollIntervalmrkr", "10"},
      {"Mask", "*.*"},
      {"MaskMrkr", "*.*"},
      {"ReportStartDate", missing.reportStartDate},
      {"ReportTime", missing.reportTime},
      {"CutSecondRow", "0"},
      {"CutSecondRowMrkr", "0"},
      {"TextCentered", "0"},
      {"ExportFileDir", missing.exportFileDir},
      {"ExportFileDirMrkr", missing.exportFileDirMrkr},
      {"LogFileDir", missing.logFileDir},
      {"LogFileDirMrkr", missing.logFileDirMrkr},
      {"BarPrefix", "22"},
      {"BarFormat", "5"},
      {"BarFormatMrkr", "0"},
      {"IngrFontSizeMrkr", "1"},
      {"TicketFormat", "17"},
      {"TicketFormatMrkr", "0"},
      {"DistanceMrkr", "0"},
      {"LabelWidth", "4"},
      {"LabelWidthMrkr", "3"},
      {"BeltSpeed", "1"},
      {"HDWidth", "0"},
      {"AXSpeed", "5"},
      {"TextToOem", "0"},
      {"TextToOemMrkr", "0"},
      {"LongBarCode", "0"},
      {"IPPrefix", "192.168.0"},
      {"ImportFileFormat", std::to_string(missing.importFileFormat)},
      {"ItogBarFormatMrkr", "0"},
      {"LVCode", "0"},
      {"IndPack", "0"},
      {"RestartDelay", "0"},
      {"Restart", "0"},
      {"USEPREFIX", "1"},
  };
  for (const auto& [key, value] : rest) keys.emplace_back(key, value);
  return keys;
}

bool CreatePrivateFile(const std::filesystem::path& path, std::string& error) {
  {
    // Append mode creates a missing file without truncating an existing one. The inner block
    // closes the file before its permissions change.
    std::ofstream create(path, std::ios::binary | std::ios::app);
    if (!create) {
      error = "cannot create " + path.string();
      return false;
    }
  }
  std::error_code code;
  // Owner read and write replace all other bits. The error_code form reports failure through code
  // instead of throwing.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, code);
  if (code) error = "cannot restrict " + path.string() + ": " + code.message();
  // The file already exists even when false is returned for a failed restriction.
  return !code;
}

// What the service took with the last send.
constexpr const char* kSentIntakeSection = "SentToService";

// A section's address text is the text after "Device".
constexpr size_t kAddressTextStart = 6;
// Names shorter than an address, such as "12", are the old sections named by number.
constexpr size_t kShortestAddressText = 7;

// Skips past at most three dots and takes the rest. A full address gives its fourth number, and a
// name such as "12" has no dot and is taken whole. A fifth part leaves a dot in the tail, which
// the digit test rejects.
std::optional<uint8_t> LastOctetOf(std::string_view addressText) {
  size_t start = 0;
  for (int dot = 0; dot < 3; ++dot) {
    size_t at = addressText.find('.', start);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  std::string_view last = addressText.substr(start);
  int value = 0;
  // The tail must be at most three digits, with no sign or blank, and not above 255, so "0015"
  // fails on its length.
  if (last.empty() || last.size() > 3 ||
      !std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      !platform::ParseIniInteger(last, value) || value > 255) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

TDevices::TDevices(std::filesystem::path programFolder, ConfiguratorLog& log,
                   std::filesystem::path serviceHome)
    : programFolder_(std::move(programFolder)),
      log_(log),
      serviceHome_(std::move(serviceHome)),
      ini_(programFolder_ / kSettingsFileName),
      settings_(DefaultSettings(programFolder_)) {}

CommonSettings TDevices::ServiceDefaults() const {
  CommonSettings defaults = DefaultSettings(programFolder_);
  ApplyIntake(PackagedServiceIntake(serviceHome_), defaults);
  return defaults;
}

bool TDevices::Load(std::string& error) {
  imported_ = false;
  // The legacy export is read before the empty file is created. Without an export, the new file
  // gets the default [Main] below.
  if (!std::filesystem::exists(ini_.Path())) {
    auto legacy = ReadLegacyExport(programFolder_ / kLegacyExportFileName);
    if (!CreatePrivateFile(ini_.Path(), error)) return false;
    // An import fills the settings and the devices itself, so the default [Main] and the reads
    // below are skipped.
    if (legacy) return ImportLegacy(*legacy, error);
  }
  if (!ini_.SectionExists(kMainSection)) {
    try {
      // The keys are built from the service's defaults before Update is called.
      auto keys = DefaultSection(ServiceDefaults());
      ini_.Update([&](IniFile& draft) {
        for (const auto& [key, value] : keys) draft.WriteString(kMainSection, key, value);
      });
    } catch (const platform::IniError& failure) {
      error = failure.what();
      return false;
    }
  }
  // Settings come first because LoadDevice uses usePrefix and ipPrefix.
  ReadSettings();
  LoadModeRanges();
  LoadDevices();
  return true;
}

void TDevices::ReadSettings() {
  // Each key is read with the service default as its fallback, so a missing key keeps that
  // default.
  settings_ = ServiceDefaults();
  VisitMainKeys(
      [&](SaveGroup, const std::string& key, auto& value) {
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          value = ini_.ReadString(kMainSection, key, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
          value = ini_.ReadBool(kMainSection, key, value);
        } else {
          value = ini_.ReadInteger(kMainSection, key, value);
        }
      },
      settings_);
  // A format index outside 0..high becomes 0: a stored BarFormat of 25 or -1 reads as 0, while 21
  // stays.
  auto within = [](int& value, int high) {
    if (value < 0 || value > high) value = 0;
  };
  within(settings_.barFormat, 21);
  within(settings_.barFormatPiece, 21);
  within(settings_.ticketFormat, 116);
  within(settings_.barFormatMrkr, 10);
  within(settings_.itogBarFormatMrkr, 10);
  LocaliseFolders(settings_, programFolder_);
}

void TDevices::LoadDevices() {
  // Every TDevice is destroyed and rebuilt, so a pointer taken before a reload no longer refers to
  // a device.
  devices_.clear();
  for (const auto& section : ini_.ReadSectionNames()) {
    // Any name that contains "Device" and is longer than six characters is tried. LoadDevice logs
    // and drops those whose tail is not a device number.
    if (section.find(kDeviceSectionPrefix) == std::string::npos ||
        section.size() <= kAddressTextStart) {
      continue;
    }
    try {
      // An exception from one section, such as a bad PictIndex or a failed migration, drops only
      // that section and writes a log line.
      if (auto device = LoadDevice(section)) devices_.push_back(std::move(device));
    } catch (const std::exception& error) {
      log_.Write("Device section [" + common::Cp1251ToUtf8(section) + "] dropped: " + error.what());
    }
  }
}

std::unique_ptr<TDevice> TDevices::LoadDevice(const std::string& section) {
  const std::string addressText = section.substr(kAddressTextStart);
  auto drop = [&](const std::string& why) {
    log_.Write("Device section [" + common::Cp1251ToUtf8(section) + "] dropped: " + why);
    return nullptr;
  };
  // For "Device12" the address text is "12", which reads as number 12.
  if (!LastOctetOf(addressText)) return drop("its name ends in no device number");
  std::string ip = ini_.ReadString(section, "IP", "");
  // current names the section whose keys are read, because migration moves those keys to a new
  // name.
  std::string current = section;
  if (addressText.size() < kShortestAddressText) {
    current = MigrateOldSection(section, addressText, ip);
    if (current.empty()) {
      return drop("an old section without an IP prefix, or whose address has a section already");
    }
  }
  if (settings_.usePrefix && ip.empty()) ip = settings_.ipPrefix + "." + addressText;
  // Admit logs and refuses a malformed address or one already loaded, so the first section with a
  // given address wins.
  auto ipNumber = Admit("Device section [" + section + "]", ip);
  if (!ipNumber) return nullptr;
  DeviceFields fields = ReadDeviceSection(ini_, current);
  // The resolved address replaces the stored IP key, so the fields and ipNumber agree.
  fields.ip = ip;
  return std::make_unique<TDevice>(*this, std::move(fields), *ipNumber);
}

std::optional<int64_t> TDevices::Admit(const std::string& origin, const std::string& ip) {
  auto drop = [&](const std::string& why) -> std::optional<int64_t> {
    log_.Write(common::Cp1251ToUtf8(origin) + " dropped: " + why);
    return std::nullopt;
  };
  auto ipNumber = IpToNumber(ip);
  if (!ipNumber) {
    return drop("its address \"" + common::Cp1251ToUtf8(ip) +
                "\" is not four decimal numbers 0 to 255");
  }
  // Only devices already in devices_ are compared, since the one being admitted is not there yet.
  if (FindByIpNumber(*ipNumber)) return drop("a second device for " + ip);
  return ipNumber;
}

std::string TDevices::MigrateOldSection(const std::string& section, const std::string& addressText,
                                        const std::string& ip) {
  std::string target;
  if (!ip.empty() && ip != "0.0.0.0") {
    target = DeviceSection(ip);
  } else if (!settings_.ipPrefix.empty()) {
    target = DeviceSection(settings_.ipPrefix + "." + addressText);
  } else {
    // With neither an IP nor a prefix, the old section cannot be named, so it is erased. The empty
    // result makes the caller drop it.
    ini_.EraseSection(section);
    return {};
  }
  if (ini_.SectionExists(target)) return {};  // never mixed into another device's keys
  // Each key is copied as text and the old section is erased, all within one Update call.
  ini_.Update([&](IniFile& draft) {
    for (const auto& key : draft.ReadSectionKeys(section)) {
      draft.WriteString(target, key, draft.ReadString(section, key, ""));
    }
    draft.EraseSection(section);
  });
  return target;
}

namespace {

// The values the older configurator kept in the registry; the label formats
// but TicketFormat were never among them and keep their missing values.
const char* const kLegacySettings[] = {
    "Pattern0Name",
    "Pattern1Name",
    "Pattern2Name",
    "Pattern3Name",
    "Pattern4Name",
    "Pattern5Name",
    "Logo0Name",
    "Logo1Name",
    "Pict0Name",
    "Pict1Name",
    "Pict2Name",
    "Pict3Name",
    "USEPREFIX",
    "AutoIpFrom",
    "AutoIpTo",
    "ShowStartStatus",
    "ShowSecondStatus",
    "NoScrollMessages",
    "ScrollMessageRow1",
    "ScrollMessageRow2",
    "ScrollMessageRow3",
    "ScrollMessageType1",
    "ScrollMessageType2",
    "ScrollMessageType3",
    "ScrollMessageSpeed1",
    "ScrollMessageSpeed2",
    "ScrollMessageSpeed3",
    "ShopName1",
    "ShopName2",
    "ShopName3",
    "ShopFontSize1",
    "ShopFontSize2",
    "ShopFontSize3",
    "AutoSNLoading",
    "ServerIP",
    "ServerIPMrkr",
    "PluInBarcode",
    "IngrAutoFormat",
    "SM5500SortAlpha",
    "SM5500ShowButtonNumber",
    "SM5500ButtonNumberSize",
    "PollInterval",
    "PollIntervalMrkr",
    "Mask",
    "MaskMrkr",
    "PLURow1Mrkr",
    "PLURow2Mrkr",
    "ManualPLUSeperatorMrkr",
    "ReportStartDate",
    "ReportTime",
    "CutSecondRow",
    "CutSecondRowMrkr",
    "TextCentered",
    "ExportFileDir",
    "LogFileDir",
    "ExportFileDirMrkr",
    "LogFileDirMrkr",
    "BarPrefix",
    "BarFormat",
    "BarFormatPiece",
    "BarFormatMrkr",
    "IngrFontSizeMrkr",
    "TicketFormat",
    "TicketFormatMrkr",
    "DistanceMrkr",
    "LabelWidth",
    "LabelWidthmrkr",
    "BeltSpeed",
    "HDWidth",
    "AXSpeed",
    "UploadMultiBarcodes",
    "Multibarcode1Type",
    "Multibarcode2Type",
    "ItogMultibarcode1Type",
    "ItogMultibarcode2Type",
    "Multibarcode1Data",
    "Multibarcode2Data",
    "ItogMultibarcode1Data",
    "ItogMultibarcode2Data",
    "ItogBarFormatMrkr",
    "LVCode",
    "IndPack",
    "Restart",
    "RestartDelay",
    "TextToOem",
    "TextToOemMrkr",
    "LongBarCode",
    "IPPrefix",
    "ImportFileFormat",
};

bool IsLegacySetting(const std::string& key) {
  return std::any_of(std::begin(kLegacySettings), std::end(kLegacySettings), [&](const char* name) {
    // Equality here means that neither name orders before the other under NoCaseLess.
    return !NoCaseLess{}(key, name) && !NoCaseLess{}(name, key);
  });
}

// Takes a registry value into a setting of its kind; a value of the other kind is converted.
template <class Value>
void TakeLegacy(const LegacyValue& legacy, Value& value) {
  if constexpr (std::is_same_v<Value, std::string>) {
    // When both kinds are present, the number, written as decimal text, wins over the text.
    if (legacy.text) value = *legacy.text;
    if (legacy.number) value = std::to_string(*legacy.number);
  } else {
    // Starts from the current value, so a setting with neither kind keeps it. When text is
    // present, it is parsed after the number, and a bool takes any nonzero number as true.
    int number = static_cast<int>(value);
    if (legacy.number) number = *legacy.number;
    if (legacy.text) platform::ParseIniInteger(*legacy.text, number);
    value = static_cast<Value>(number);
  }
}

}  // namespace

bool TDevices::ImportLegacy(const LegacyExport& legacy, std::string& error) {
  // Starts from the plain defaults, not from ServiceDefaults.
  settings_ = DefaultSettings(programFolder_);
  VisitMainKeys(
      [&](SaveGroup, const std::string& key, auto& value) {
        auto found = legacy.settings.find(key);
        // A key is taken only when the export has it and IsLegacySetting accepts it.
        if (found != legacy.settings.end() && IsLegacySetting(key))
          TakeLegacy(found->second, value);
      },
      settings_);
  LocaliseFolders(settings_, programFolder_);
  // These settings are set to fixed values, whatever the defaults hold.
  settings_.img10 = false;
  settings_.delUnloadedFiles = false;
  settings_.useConfigurator = false;
  settings_.reserved1 = false;
  settings_.loadDravoTare = false;
  settings_.syncTimeWhenLoading = false;
  settings_.allUnloadedToBad = false;
  settings_.clearLabels = true;
  settings_.ftpTimeout = 100;
  settings_.daysForLog = 0;
  settings_.daysForBad = 0;
  devices_.clear();
  for (const auto& [name, values] : legacy.devices) {
    if (auto device = ImportLegacyDevice(name, values)) devices_.push_back(std::move(device));
  }
  try {
    ini_.Update([&](IniFile& draft) {
      // Only the listed groups of [Main] and each device's section are written, all in one Update.
      WriteMainKeys(draft, {SaveGroup::kPatternNames, SaveGroup::kLogoNames,
                            SaveGroup::kPictureNames, SaveGroup::kPrefixPage,
                            SaveGroup::kScalesPage, SaveGroup::kScrollRows, SaveGroup::kShopNames});
      for (const auto& device : devices_) WriteDeviceSection(draft, device->Fields());
    });
  } catch (const platform::IniError& failure) {
    error = failure.what();
    return false;
  }
  // imported_ is set only after the write succeeds.
  imported_ = true;
  log_.Write("Settings and " + std::to_string(devices_.size()) + " devices taken from " +
             kLegacyExportFileName);
  // The import returns the result of LoadModeRanges, which reads the new file's mode ranges and
  // writes them back.
  return LoadModeRanges();
}

std::unique_ptr<TDevice> TDevices::ImportLegacyDevice(const std::string& name,
                                                      const LegacyKey& values) {
  const std::string origin = "Registry device " + name;
  // The same name rule as for file sections applies: more than six characters, with a device
  // number at the end.
  if (name.size() <= kAddressTextStart || !LastOctetOf(name.substr(kAddressTextStart))) {
    log_.Write(common::Cp1251ToUtf8(origin) + " dropped: its name ends in no device number");
    return nullptr;
  }
  DeviceFields fields;
  bool readable = true;
  VisitDeviceKeys(
      [&](const char* key, auto& value) {
        auto found = values.find(key);
        // New5800Format is never taken from the registry, so it stays true.
        if (found == values.end() || std::string_view(key) == "New5800Format") return;
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::array<int, 11>>) {
          // A value that is not text reads as no pictures.
          if (found->second.text) readable = ParsePictIndex(*found->second.text, value);
        } else {
          TakeLegacy(found->second, value);
        }
      },
      fields);
  if (!readable) {
    log_.Write(common::Cp1251ToUtf8(origin) +
               " dropped: PictIndex holds an item that is not a number");
    return nullptr;
  }
  // Unlike file sections, the prefix is used only when the IP value is absent, not when it is
  // empty.
  if (settings_.usePrefix && values.find("IP") == values.end()) {
    fields.ip = settings_.ipPrefix + "." + name.substr(kAddressTextStart);
  }
  // Admit also refuses an address that has already been imported.
  auto ipNumber = Admit(origin, fields.ip);
  if (!ipNumber) return nullptr;
  return std::make_unique<TDevice>(*this, std::move(fields), *ipNumber);
}

TDevice* TDevices::AddDevice(const DeviceFields& fields) {
  // Only the address form is checked. Duplicates are not checked, and nothing is written to the
  // file.
  auto ipNumber = IpToNumber(fields.ip);
  if (!ipNumber) return nullptr;
  devices_.push_back(std::make_unique<TDevice>(*this, fields, *ipNumber));
  return devices_.back().get();
}

// The two flags act separately. The device can leave the list even when its section was not
// erased, and the result reports only the erase.
bool TDevices::RemoveDevice(const TDevice& device, bool eraseSection, bool remove) {
  bool erased = true;
  if (eraseSection) {
    try {
      // The section is erased before the device is removed, because removal destroys the device
      // this line reads.
      ini_.EraseSection(DeviceSection(device.IP()));
    } catch (const platform::IniError& error) {
      log_.Write("Device " + device.IP() + " not erased: " + error.what());
      erased = false;
    }
  }
  if (remove) {
    std::erase_if(devices_, [&](const auto& item) { return item.get() == &device; });
  }
  return erased;
}

TDevice* TDevices::FindByIpNumber(int64_t ipNumber) {
  for (auto& device : devices_) {
    if (device->IpNumber() == ipNumber) return device.get();
  }
  return nullptr;
}

bool TDevices::FindNameAndIp(int64_t ipNumber, std::string& name, std::string& ip) const {
  for (const auto& device : devices_) {
    if (device->IpNumber() == ipNumber) {
      name = device->Name();
      ip = device->IP();
      return true;
    }
  }
  // On a miss, both outputs are cleared.
  name.clear();
  ip.clear();
  return false;
}

bool TDevices::IpExists(std::string_view ip) const {
  // Compares the address text exactly, unlike FindByIpNumber, which compares numbers.
  return std::any_of(devices_.begin(), devices_.end(),
                     [&](const auto& device) { return device->IP() == ip; });
}

bool TDevices::NameExists(std::string_view name) const {
  return std::any_of(devices_.begin(), devices_.end(),
                     [&](const auto& device) { return device->Name() == name; });
}

int TDevices::CountDevices(bool packers) const {
  return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [&](const auto& device) {
    // A type outside the model table counts as a scale, because ModelOf gives packer false for it.
    return ModelOf(device->DeviceType()).packer == packers;
  }));
}

void TDevices::WriteMainKeys(IniFile& draft, std::initializer_list<SaveGroup> groups) {
  VisitMainKeys(
      [&](SaveGroup group, const std::string& key, auto& value) {
        // Keys of unlisted groups are skipped, and the value's type picks the write call.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) return;
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          draft.WriteString(kMainSection, key, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
          draft.WriteBool(kMainSection, key, value);
        } else {
          draft.WriteInteger(kMainSection, key, value);
        }
      },
      settings_);
}

bool TDevices::WriteKeys(std::initializer_list<SaveGroup> groups, const char* what) {
  try {
    ini_.Update([&](IniFile& draft) { WriteMainKeys(draft, groups); });
    return true;
  } catch (const platform::IniError& error) {
    log_.Write(std::string(what) + " not saved: " + error.what());
    return false;
  }
}

bool TDevices::SaveCommon(const CommonSettings& values, bool prefixOnly) {
  // The scroll rows, shop names and library names have saves of their own.
  const CommonSettings kept = settings_;
  // The five parts assigned below keep their current values, whatever values holds.
  settings_ = values;
  settings_.patternNames = kept.patternNames;
  settings_.logoNames = kept.logoNames;
  settings_.pictureNames = kept.pictureNames;
  settings_.scroll = kept.scroll;
  settings_.shop = kept.shop;
  // A prefix-only save returns before the bar prefix is padded and before the report stamps are
  // set.
  if (prefixOnly) return WriteKeys({SaveGroup::kPrefixPage}, "The prefix settings");
  // The bar prefix is padded to two characters: "" becomes "00" and "2" becomes "02", while longer
  // text stays as it is.
  if (settings_.barPrefix.empty()) settings_.barPrefix = "0";
  if (settings_.barPrefix.size() == 1) settings_.barPrefix = "0" + settings_.barPrefix;
  // Every full save restamps the report start with the current date and time.
  settings_.reportStartDate = TodayText();
  settings_.reportTime = NowText();
  return WriteKeys({SaveGroup::kPrefixPage, SaveGroup::kScalesPage}, "The common settings");
}

ServiceIntake TDevices::LastSentIntake() const {
  ServiceIntake packaged = PackagedServiceIntake(serviceHome_);
  // Without a recorded send, and key by key after one, the packaged intake from the service home
  // fills in.
  if (!ini_.SectionExists(kSentIntakeSection)) return packaged;
  return {ini_.ReadString(kSentIntakeSection, "ExportDir", packaged.exportDir),
          ini_.ReadString(kSentIntakeSection, "LogoDir", packaged.logoDir),
          ini_.ReadInteger(kSentIntakeSection, "ImportType", packaged.importType)};
}

bool TDevices::RecordSentIntake(const ServiceIntake& intake) {
  try {
    ini_.Update([&](IniFile& draft) {
      draft.WriteString(kSentIntakeSection, "ExportDir", intake.exportDir);
      draft.WriteString(kSentIntakeSection, "LogoDir", intake.logoDir);
      draft.WriteInteger(kSentIntakeSection, "ImportType", intake.importType);
    });
    return true;
  } catch (const platform::IniError& failure) {
    log_.Write(std::string("The service's intake not recorded: ") + failure.what());
    return false;
  }
}

bool TDevices::SaveScrollRows(const ScrollRows& rows) {
  settings_.scroll = rows;
  // An empty row is written as one blank.
  ScrollRows written = rows;
  for (auto& row : written.rows) {
    if (row.empty()) row = " ";
  }
  // The blanked copy is swapped in for the write and then swapped back out, so settings_ keeps the
  // empty rows while the file gets " ".
  std::swap(settings_.scroll, written);
  bool saved = WriteKeys({SaveGroup::kScrollRows}, "The scroll rows");
  std::swap(settings_.scroll, written);
  return saved;
}

bool TDevices::SaveShopNames(const ShopNames& names) {
  settings_.shop = names;
  return WriteKeys({SaveGroup::kShopNames}, "The shop names");
}

bool TDevices::LoadModeRanges() {
  modes_.alphaRangeOn = ini_.ReadBool(kModeRangesSection, "AlphaRangeON", false);
  modes_.digitsRangeOn = ini_.ReadBool(kModeRangesSection, "DigitsRangeON", false);
  const std::string alphaRange = ini_.ReadString(kModeRangesSection, "AlphaRange", "");
  // AlphaRange is also kept as raw text, so it can be written back unchanged.
  modes_.groups = ParseAlphaRange(alphaRange);
  modes_.digitsAmount = ini_.ReadInteger(kModeRangesSection, "DigitsAmount", 20);
  // Writing back makes sure AlphaRange and DigitsAmount exist in the file. False is returned only
  // when this write fails.
  try {
    ini_.Update([&](IniFile& draft) {
      draft.WriteString(kModeRangesSection, "AlphaRange", alphaRange);
      draft.WriteInteger(kModeRangesSection, "DigitsAmount", modes_.digitsAmount);
    });
    return true;
  } catch (const platform::IniError& error) {
    log_.Write(std::string("The mode ranges not saved: ") + error.what());
    return false;
  }
}

bool TDevices::SaveModeRanges(const ModeRanges& modes) {
  // modes_ is replaced before the write and stays replaced if the write fails.
  modes_ = modes;
  try {
    ini_.Update([&](IniFile& draft) {
      draft.WriteString(kModeRangesSection, "AlphaRange", modes_.AlphaRangeText());
      draft.WriteBool(kModeRangesSection, "AlphaRangeON", modes_.alphaRangeOn);
      draft.WriteInteger(kModeRangesSection, "DigitsAmount", modes_.digitsAmount);
      draft.WriteBool(kModeRangesSection, "DigitsRangeON", modes_.digitsRangeOn);
    });
    return true;
  } catch (const platform::IniError& error) {
    log_.Write(std::string("The mode ranges not saved: ") + error.what());
    return false;
  }
}

RegistrySnapshot TDevices::Snapshot() const {
  RegistrySnapshot snapshot;
  snapshot.settings = settings_;
  snapshot.modes = modes_;
  snapshot.programFolder = programFolder_;
  // Devices go into the snapshot as copies of their fields, in list order.
  for (const auto& device : devices_) snapshot.devices.push_back(device->Fields());
  return snapshot;
}

}  // namespace configurator
