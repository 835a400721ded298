/*
 * Loads the service's INI settings into two snapshots, engine_ for the running service and batch_
 * for load batches, both guarded by lock_, and checks the folders and ports they name.
 * ApplyStartSteps reads the start keys, fills in missing sections and keys, fixes the field
 * separator and validates the ports. ReadSettings reads the settings keys and rolls engine_ back
 * if ExportDir or LogoDir would clash with the service's own folders. ReadBatchSettings and
 * TakeNewConfiguration refresh values, and ReadDeviceList turns the batch counts and lists into
 * one DeviceEntry per device. ReadModeRanges, ReadStartKeys, ReadPorts, ReadSettingsKeys and
 * HeldText do not lock, and are called here only while lock_ is held.
 */
#include "service/runtime/Settings.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/System.h"
#include "service/runtime/Log.h"
#include "service/runtime/WorkingFolders.h"

namespace runtime {
namespace {

using platform::IniFile;

// Upper bounds applied after reading: smessRowCount is capped in ReadSettingsKeys, and each
// device's ingrRowCount is capped in ReadDeviceList.
constexpr int kMaxSmessRows = 8;
constexpr int kMaxIngrRows = 100;

// Returns the parsed integer, or fallback when ParseIniInteger rejects the text; ReadDeviceList
// uses -1 for unreadable picture numbers.
int ParseOr(std::string_view text, int fallback) {
  int value = 0;
  return platform::ParseIniInteger(text, value) ? value : fallback;
}

}  // namespace

// A leading star is always added, and a prefix is kept only when text stands before the first
// "*.". Example: "a*.csv" becomes "*a*.csv", "*." is found at 2, head "*a" loses its star, giving
// prefix "a". With "*.txt" the mask is "**.txt", head is just "*", so no prefix is set; with
// "x.txt" there is no "*." and no prefix.
FileMaskParts DeriveFileMask(std::string_view fileMask) {
  FileMaskParts parts;
  parts.mask = "*" + std::string(fileMask);
  size_t star = parts.mask.find("*.");
  std::string head = star == std::string::npos ? std::string() : parts.mask.substr(0, star);
  if (head.size() > 1) {
    head.erase(std::remove(head.begin(), head.end(), '*'), head.end());
    parts.prefix = head;
  }
  return parts;
}

// Converts backslashes to forward slashes so std::filesystem handles INI paths written with
// Windows separators the same way.
std::string PathFromIni(std::string_view text) {
  std::string path(text);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Empty text yields no entries, but empty fields are kept: "1;;2" gives "1", "", "2", and "1;"
// gives "1", "".
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> entries;
  if (text.empty()) return entries;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    // When no separator remains, npos as the length takes the rest of the text.
    entries.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return entries;
}

// Seeds both export folders and the logo folder with the start defaults, so they hold a usable
// path before any INI read.
ServiceSettings::ServiceSettings(const std::filesystem::path& iniPath,
                                 const std::filesystem::path& home)
    : ini_(iniPath), home_(home) {
  engine_.exportDir = File(Occasion::kStart).DefaultFolder(Setting::kExportDir);
  engine_.logoDir = File(Occasion::kStart).DefaultFolder(Setting::kLogoDir);
  batch_.exportDir = engine_.exportDir;
}

SettingsFile ServiceSettings::File(Occasion occasion) const {
  return SettingsFile(ini_, occasion, home_);
}

// Returns a copy taken under the lock, so callers never see engine_ half updated by a concurrent
// reread.
EngineSettings ServiceSettings::Engine() const {
  std::lock_guard guard(lock_);
  return engine_;
}

// daysForLog is filled by ReadStartKeys at start and again by ReadBatchSettings.
int ServiceSettings::DaysForLog() const {
  std::lock_guard guard(lock_);
  return batch_.daysForLog;
}

int ServiceSettings::DaysForBad() const {
  std::lock_guard guard(lock_);
  return batch_.daysForBad;
}

// Writes engine_.modeRanges without locking; callers hold lock_.
void ServiceSettings::ReadModeRanges() {
  using enum Setting;
  auto file = File(Occasion::kStart);
  auto& ranges = engine_.modeRanges;
  file.Read(kAlphaRangeOn, ranges.alphaRangeOn);
  file.Read(kAlphaGroupsCount, ranges.alphaGroupsCount);
  std::string bytes;
  file.Read(kToServerData, bytes);
  // The byte list is all or nothing: an entry that fails to parse or lies outside 0-255 empties
  // the whole list. Example: "1;300" keeps 1, then meets 300 and clears, leaving no bytes.
  ranges.toServerData.clear();
  for (const auto& entry : SplitList(bytes, ';')) {
    int value = 0;
    if (!platform::ParseIniInteger(entry, value) || value < 0 || value > 255) {
      ranges.toServerData.clear();
      break;
    }
    ranges.toServerData.push_back(static_cast<uint8_t>(value));
  }
  file.Read(kDigitsRangeOn, ranges.digitsRangeOn);
  file.Read(kDigitsAmount, ranges.digitsAmount);
}

// Writes engine_ and batch_ without locking; ApplyStartSteps holds lock_.
void ServiceSettings::ReadStartKeys() {
  using enum Setting;
  auto file = File(Occasion::kStart);
  auto& e = engine_;
  file.Read(kMonitorPictures, e.monitorPictures);
  file.Read(kExportDir, e.exportDir);
  file.Read(kLogoDir, e.logoDir);
  file.Read(kFileMask, e.fileMask);
  // The derived mask is recomputed each time fileMask is read so the two never disagree.
  e.mask = DeriveFileMask(e.fileMask);
  file.Read(kBarPrefix, e.barPrefix);
  file.Read(kMaxMessRowCount, e.maxMessRowCount);
  file.Read(kMonitorIP, e.monitorIP);
  file.Read(kSm5500SortAlpha, e.sm5500SortAlpha);
  file.Read(kSm5500ShowButtonNumber, e.sm5500ShowButtonNumber);
  file.Read(kSm5500ButtonNumberSize, e.sm5500ButtonNumberSize);
  // Housekeeping runs before the first batch of a run.
  file.Read(kDaysForLog, batch_.daysForLog);
  file.Read(kDaysForBad, batch_.daysForBad);
}

// A failure to read or write defaults is only logged; the separator and ports are still read. Only
// ReadPorts decides the returned result and failure.
bool ServiceSettings::ApplyStartSteps(std::string& failure) {
  std::lock_guard guard(lock_);
  auto file = File(Occasion::kStart);
  try {
    ReadModeRanges();
    file.WriteMissingSections();
    ReadStartKeys();
    file.WriteMissingKeys();
  } catch (const std::exception& e) {
    Log(std::string("Ошибка записи настроек по умолчанию: ") + e.what(), kLogError);
  }
  // Read only here: a new separator needs a restart of the service.
  std::string separator;
  file.Read(Setting::kListSeparator, separator);
  // Only the first character counts; an empty value falls back to ';'.
  engine_.fieldSeparator = separator.empty() ? ';' : separator.front();
  return ReadPorts(failure);
}

// Every port is read even after one fails, so all other port fields are still set; a rejected port
// is stored as 0.
bool ServiceSettings::ReadPorts(std::string& failure) {
  using enum Setting;
  auto file = File(Occasion::kStart);
  failure.clear();
  // A port out of range is refused, the first one named.
  auto port = [&file, &failure](SettingOf<int> setting) {
    int value = 0;
    file.Read(setting, value);
    // Example: HttpPort=70000 fails the check, gives 0 and, if no earlier port failed, sets
    // failure to the section, key, 70000 and the valid range.
    if (value > 0 && value < 65536) return static_cast<uint16_t>(value);
    const auto& row = KeyOf(setting.id);
    if (failure.empty()) {
      failure = std::string(row.section) + "." + std::string(row.key) + "=" +
                std::to_string(value) + " lies outside 1-65535";
    }
    return uint16_t{0};
  };
  engine_.ports.configurationLink = port(kConfigLinkPort);
  engine_.ports.statusQuery = port(kStatusPort);
  engine_.ports.httpFeed = port(kHttpPort);
  engine_.ports.udpReport = port(kUdpReportPort);
  engine_.ports.scaleFtp = port(kFtpPort);
  // A bound below one would shut every monitor or configurator out: taken as the default.
  auto atLeastOne = [&file](SettingOf<int> setting) {
    int value = 0;
    file.Read(setting, value);
    // Zero or a negative value is replaced by the key's default integer, not by 1.
    return value > 0 ? value : DefaultInteger(setting.id);
  };
  engine_.statusQuery.sessions = atLeastOne(kStatusSessions);
  engine_.statusQuery.idleSeconds = atLeastOne(kStatusIdleTimeout);
  file.Read(kStatusAddress, engine_.statusQuery.address);
  file.Read(kStatusPeers, engine_.statusQuery.peers);
  file.Read(kHttpFeed, engine_.httpFeed.on);
  file.Read(kHttpAddress, engine_.httpFeed.address);
  file.Read(kHttpPeers, engine_.httpFeed.peers);
  engine_.httpFeed.sessions = atLeastOne(kHttpSessions);
  engine_.httpFeed.idleSeconds = atLeastOne(kHttpIdleTimeout);
  engine_.configLink.lockSeconds = atLeastOne(kConfigLinkLockTimeout);
  engine_.configLink.sessionSeconds = atLeastOne(kConfigLinkSessionTimeout);
  file.Read(kConfigLinkAddress, engine_.configLink.address);
  file.Read(kConfigLinkPeers, engine_.configLink.peers);
  return failure.empty();
}

// Refreshes mode ranges and the three Sm5500 keys under the lock, then lets that scope end before
// ReadBatchSettings, which takes lock_ itself.
void ServiceSettings::TakeNewConfiguration() {
  using enum Setting;
  {
    std::lock_guard guard(lock_);
    ReadModeRanges();
    auto file = File(Occasion::kStart);
    file.Read(kSm5500SortAlpha, engine_.sm5500SortAlpha);
    file.Read(kSm5500ShowButtonNumber, engine_.sm5500ShowButtonNumber);
    file.Read(kSm5500ButtonNumberSize, engine_.sm5500ButtonNumberSize);
  }
  ReadBatchSettings();
}

// Reads the settings-occasion keys into engine_ without locking; ReadSettings holds lock_ and can
// undo the result.
void ServiceSettings::ReadSettingsKeys() {
  using enum Setting;
  auto file = File(Occasion::kSettings);
  auto& e = engine_;
  file.Read(kDebugMode, e.debugMode);
  // The log writer picks up the debug flag as soon as it is read, before the rest of the keys.
  LogWriter::Instance().SetDebugMode(e.debugMode);
  file.Read(kVerInterval, e.verInterval);
  file.Read(kPluInBarcode, e.pluInBarcode);
  file.Read(kExportDir, e.exportDir);
  file.Read(kLogoDir, e.logoDir);
  file.Read(kFileMask, e.fileMask);
  e.mask = DeriveFileMask(e.fileMask);
  file.Read(kBarPrefix, e.barPrefix);
  file.Read(kIngrAutoFormat, e.ingrAutoFormat);
  file.Read(kSmessRowCount, e.smessRowCount);
  // Caps the row count at kMaxSmessRows; a larger INI value becomes 8.
  e.smessRowCount = std::min(e.smessRowCount, kMaxSmessRows);
  file.Read(kIngrColCount, e.ingrColCount);
  file.Read(kSmessColCount, e.smessColCount);
  file.Read(kShopNameAlignment, e.shopNameAlignment);
  file.Read(kLoadShopName, e.loadShopName);
  // Font keys are numbered from 1, so line n fills shopNameFonts[n - 1], one per array element.
  for (int line = 1; line <= static_cast<int>(e.shopNameFonts.size()); ++line) {
    file.Read(kShopNameFont, line, e.shopNameFonts[line - 1]);
  }
  file.Read(kUseThanksString, e.useThanksString);
  file.Read(kThanksString, e.thanksString);
  file.Read(kImportType, e.importType);
  file.Read(kMaxMessRowCount, e.maxMessRowCount);
  file.Read(kUseIngHeartSeparator, e.useIngHeartSeparator);
  file.Read(kMonitorPictures, e.monitorPictures);
  file.Read(kDebugLevel, e.debugLevel);
  file.Read(kDeleteFirstFlag, e.deleteFirstFlag);
  file.Read(kDeleteFtl5800File, e.deleteFtl5800File);
  file.Read(kForceExpDateInDays, e.forceExpDateInDays);
  file.Read(kNonPcGlazeToPercentageTare, e.nonPcGlazeToPercentageTare);
  file.Read(kPlcShortNameLength, e.plcShortNameLength);
  file.Read(kSearchGroup5800, e.searchGroup5800);
}

// Supplies the current text of the four batch values that WriteMissingKeys asks for; any other key
// throws std::logic_error, which ReadSettings catches as a std::exception and reports as a
// failure.
std::string ServiceSettings::HeldText(Setting setting) const {
  switch (setting) {
    case Setting::kAllUnloadedToBad:
      return SettingText(batch_.allUnloadedToBad);
    case Setting::kTwoLineNameEnable:
      return SettingText(batch_.twoLineNameEnable);
    case Setting::kTwoLineNameFont:
      return batch_.twoLineNameFont;
    case Setting::kTwoLineNameLength:
      return SettingText(batch_.twoLineNameLength);
    default:
      throw std::logic_error("no value is held for this key");
  }
}

bool ServiceSettings::ReadSettings(std::string& failure) {
  std::lock_guard guard(lock_);
  // A full copy of engine_ is kept so a rejected folder check can restore every field read below.
  const EngineSettings previous = engine_;
  try {
    ReadSettingsKeys();
    File(Occasion::kSettings).WriteMissingKeys([this](Setting setting) {
      return HeldText(setting);
    });
  } catch (const std::exception& e) {
    failure = std::string("settings could not be read or written: ") + e.what();
    return false;
  }
  // Checks run in order and the first non-empty reason wins: overlap with own folders, then
  // ExportDir, then LogoDir.
  auto why = ExportDirOverlap(engine_.exportDir, engine_.logoDir, home_).value_or("");
  if (why.empty()) why = WhyNotOwnFolder("ExportDir", engine_.exportDir);
  if (why.empty()) why = WhyNotOwnFolder("LogoDir", engine_.logoDir);
  if (!why.empty()) {
    // A reread keeps the folders the service runs with.
    engine_ = previous;
    failure = why;
    return false;
  }
  // Folders are created only once they pass the checks; a creation failure is reported but engine_
  // keeps the new values.
  return EnsureDirectories(engine_, failure);
}

// Returns a copy of batch_ taken while lock_ is held.
BatchSettings ServiceSettings::ReadBatchSettings() {
  using enum Setting;
  std::lock_guard guard(lock_);
  auto file = File(Occasion::kBatch);
  auto& b = batch_;
  file.Read(kIpAddress, b.ipPrefix);
  file.Read(kUsePrefix, b.usePrefix);
  file.Read(kExportDir, b.exportDir);
  // A batch ExportDir equal to the service's own skips WhyNotOwnFolder, but the overlap check
  // still runs against the current LogoDir.
  auto why = ExportDirOverlap(b.exportDir, engine_.logoDir, home_).value_or("");
  if (why.empty() && b.exportDir != engine_.exportDir)
    why = WhyNotOwnFolder("ExportDir", b.exportDir);
  if (!why.empty()) {
    // The folder the service runs with was checked when it was read.
    Log(why + "; the batch takes ExportDir " + engine_.exportDir, kLogError);
    b.exportDir = engine_.exportDir;
  }
  file.Read(kFileMask, b.fileMask);
  b.mask = DeriveFileMask(b.fileMask);
  file.Read(kBarPrefix, b.barPrefix);
  file.Read(kBarcodeFormat, b.barcodeFormat);
  file.Read(kBarcodeFormatPiece, b.barcodeFormatPiece);
  file.Read(kLFormatKG, b.lFormatKG);
  file.Read(kLFormatKGNoPrice2, b.lFormatKGNoPrice2);
  file.Read(kLFormat100G, b.lFormat100G);
  file.Read(kLFormat100GNoPrice2, b.lFormat100GNoPrice2);
  file.Read(kLFormatKGPDateOn, b.lFormatKGPDateOn);
  file.Read(kLFormatKGNoPrice2PDateOn, b.lFormatKGNoPrice2PDateOn);
  file.Read(kLFormat100GPDateOn, b.lFormat100GPDateOn);
  file.Read(kLFormat100GNoPrice2PDateOn, b.lFormat100GNoPrice2PDateOn);
  file.Read(kLabelWidth, b.labelWidth);
  file.Read(kNameAlgorithm, b.nameAlgorithm);
  file.Read(kLongBarcode, b.longBarcode);
  file.Read(kTextToOem, b.textToOem);
  file.Read(kLoadPrice2, b.loadPrice2);
  file.Read(kImageNumberEnabled, b.imageNumberEnabled);
  file.Read(kImg10, b.img10);
  file.Read(kDelUnloadedFiles, b.delUnloadedFiles);
  file.Read(kDeleteOld, b.deleteOld);
  file.Read(kMonitorPictures, b.monitorPictures);
  file.Read(kUseThanksString, b.useThanksString);
  file.Read(kThanksString, b.thanksString);
  file.Read(kUseConfigurator, b.useConfigurator);
  file.Read(kAllUnloadedToBad, b.allUnloadedToBad);
  file.Read(kDaysForLog, b.daysForLog);
  file.Read(kDaysForBad, b.daysForBad);
  file.Read(kFileSettleTime, b.fileSettleTime);
  file.Read(kMaxImportFileSize, b.maxImportFileSize);
  file.Read(kMaxPictureFileSize, b.maxPictureFileSize);
  file.Read(kRetryMaxPause, b.retryMaxPause);
  file.Read(kRetryAttempts, b.retryAttempts);
  file.Read(kFtpTimeout, b.ftpTimeout);
  file.Read(kDeltaLoads, b.deltaLoads);
  file.Read(kFullLoadDays, b.fullLoadDays);
  file.Read(kReserved1, b.reserved1);
  file.Read(kClearLabels, b.clearLabels);
  file.Read(kLoadDravoTare, b.loadDravoTare);
  file.Read(kSyncTimeWhenLoading, b.syncTimeWhenLoading);
  file.Read(kShowNullSellByDate, b.showNullSellByDate);
  file.Read(kStartLoadStatus, b.startLoadStatus);
  file.Read(kSecondLoadText, b.secondLoadText);
  file.Read(kSocketPort, b.socketPort);
  file.Read(kImageSize150x180, b.imageSize150x180);
  file.Read(kIng4600Breaking, b.ing4600Breaking);
  file.Read(kMode4600ForceOff, b.mode4600ForceOff);
  file.Read(kDatetimeInPluName, b.datetimeInPluName);
  file.Read(kPluNameLen36, b.pluNameLen36);
  file.Read(kOldFormat11Fields, b.oldFormat11Fields);
  file.Read(kTwoLineNameEnable, b.twoLineNameEnable);
  file.Read(kTwoLineNameFont, b.twoLineNameFont);
  file.Read(kTwoLineNameLength, b.twoLineNameLength);
  // The return type is a value, so callers receive a copy of batch_, not a reference into it.
  return b;
}

// ExportDir is handled first and the loop stops at the first folder that fails. A path that exists
// but is not a directory, or cannot be created, gives a failure message naming it.
bool EnsureDirectories(const EngineSettings& settings, std::string& failure) {
  for (const auto& folder : {settings.exportDir, settings.logoDir}) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for a folder that already exists, so is_directory also
    // confirms the path really is one.
    if (error || !std::filesystem::is_directory(folder)) {
      failure = "cannot create the folder " + folder + ": " +
                (error ? error.message() : std::string("not a directory"));
      return false;
    }
  }
  return true;
}

namespace {

// Absolute, without "." and "..", links resolved as far as the path exists.
std::filesystem::path Normal(const std::filesystem::path& path) {
  std::error_code error;
  // If the path cannot be resolved, the fallback uses only lexical normalisation of the absolute
  // path.
  auto normal = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) normal = std::filesystem::absolute(path, error).lexically_normal();
  // Drops a trailing separator: "/a/b/" has no filename, so it becomes "/a/b"; a bare root "/" has
  // no relative path and is kept.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// Compares whole path components, so "/srv/ap" is not taken as inside "/srv/app". True when every
// component of outer starts inner.
bool InsideOrEqual(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto a = Normal(inner);
  auto b = Normal(outer);
  return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

}  // namespace

// Returns the first clash found, or nothing. Each own folder is tested as lying inside or equal to
// exportDir. Example: exportDir "/srv/app" with home "/srv/app" clashes; exportDir
// "/srv/app/export" with home "/srv/app" does not, because home is shorter than exportDir.
std::optional<std::string> ExportDirOverlap(const std::string& exportDir,
                                            const std::string& logoDir,
                                            const std::filesystem::path& home) {
  const std::pair<const char*, std::filesystem::path> ownFolders[] = {
      {"the home folder", home},
      {"LogoDir", logoDir},
      {"the temporary folder", platform::TemporaryDirectory(home)},
      {"the log archive", home / "LogArchive"},
      {"the log archive", std::filesystem::path(logoDir) / "LogArchive"},
  };
  for (const auto& [name, folder] : ownFolders) {
    // ExportDir may lie inside them (the default lies inside the home), not be one.
    if (InsideOrEqual(folder, exportDir)) {
      return "ExportDir " + exportDir + " and " + name + " " + folder.string() +
             " overlap: the service would take its own files for import files";
    }
  }
  return std::nullopt;
}

// Builds one DeviceEntry per matched device from the batch section of ini. Device keys come from
// numbered DeviceNumber entries when usePrefix is set, otherwise from the ';' list of full
// addresses.
std::vector<DeviceEntry> ReadDeviceList(const IniFile& ini, bool usePrefix, int commonBarcodeFormat,
                                        int commonBarcodeFormatPiece) {
  using enum Setting;
  SettingsFile file(ini, Occasion::kBatch);
  std::vector<std::string> keys;
  int listed = 0;
  file.Read(kDeviceCount, listed);
  if (usePrefix) {
    for (int i = 1; i <= listed; ++i) {
      int number = 0;
      file.Read(kDeviceNumber, i, number);
      keys.push_back(std::to_string(number));
    }
  } else {
    std::string fullIps;
    file.Read(kFullIps, fullIps);
    keys = SplitList(fullIps, ';');
  }
  std::string images;
  file.Read(kImages, images);
  // Images holds one picture list per device, separated by '|', each list being ';' separated
  // numbers.
  auto pictureLists = SplitList(images, '|');

  int typeCount = 0;
  int barcodeCount = 0;
  int pieceCount = 0;
  int useByCount = 0;
  int matched = 0;
  file.Read(kDeviceTypeCount, typeCount);
  file.Read(kBarcodeTypeCount, barcodeCount);
  file.Read(kBarcodeTypePieceCount, pieceCount);
  file.Read(kUseByInDaysCount, useByCount);
  file.Read(kConstBarcodeCount, matched);
  // The last count decides how many devices files are matched against; a
  // device needs a key, so the list never reaches past the keys that exist.
  int count = std::clamp(matched, 0, static_cast<int>(keys.size()));
  if (count != matched || typeCount != matched || barcodeCount != matched ||
      pieceCount != matched || useByCount != matched) {
    Log("Число весов в секциях настроек различается; используется " + std::to_string(count),
        kLogWarning);
  }

  // Per device option, its list and the field it fills.
  struct OptionList {
    // The list read for this option, and a pointer to the DeviceOptions field that each entry
    // fills.
    SettingOf<std::vector<int>> setting;
    int DeviceOptions::*field;
    std::vector<int> entries;
  };
  OptionList options[] = {
      {kLoadSpecMess, &DeviceOptions::loadSpecMess, {}},
      {kIngrRowCount, &DeviceOptions::ingrRowCount, {}},
      {kIngrFontSize, &DeviceOptions::ingrFontSize, {}},
      {kMessFontSize, &DeviceOptions::messFontSize, {}},
      {kLoadLabels, &DeviceOptions::loadLabels, {}},
      {kPluRange, &DeviceOptions::pluRange, {}},
      {kTcpFtp, &DeviceOptions::tcpFtp, {}},
      {kDeviceTare, &DeviceOptions::deviceTare, {}},
  };
  for (auto& option : options) file.Read(option.setting, option.entries);

  std::vector<DeviceEntry> devices;
  for (int i = 1; i <= count; ++i) {
    size_t at = static_cast<size_t>(i - 1);
    DeviceEntry device;
    device.key = keys[at];
    // Per-device entries are read only while i is within their own count; beyond it the device
    // keeps its default or the common value.
    if (i <= typeCount) file.Read(kDeviceType, i, device.type);
    device.barcodeFormat = commonBarcodeFormat;
    if (i <= barcodeCount) {
      uint8_t format = 0;
      file.Read(kBarcodeType, i, format);
      device.barcodeFormat = format;
    }
    device.barcodeFormatPiece = commonBarcodeFormatPiece;
    if (i <= pieceCount) {
      uint8_t format = 0;
      file.Read(kBarcodeTypePiece, i, format);
      device.barcodeFormatPiece = format;
    }
    if (i <= useByCount) file.Read(kUseByInDays, i, device.useByInDays);
    // Needs no bound check: count never exceeds ConstBarcodeCount.
    file.Read(kConstBarcode, i, device.constBarcode);
    if (at < pictureLists.size()) {
      auto numbers = SplitList(pictureLists[at], ';');
      for (size_t k = 0; k < device.pictures.size() && k < numbers.size(); ++k) {
        // Extra numbers beyond the device's picture slots are ignored, and an unparseable number
        // stores -1.
        device.pictures[k] = ParseOr(numbers[k], -1);
      }
    }
    for (const auto& option : options) {
      // A device past the end of an option list keeps that DeviceOptions field's default.
      if (at < option.entries.size()) device.options.*option.field = option.entries[at];
    }
    // ingrRowCount is capped at kMaxIngrRows, and loadLabels is forced to 0 or 1, so any non-zero
    // value becomes 1.
    device.options.ingrRowCount = std::min(device.options.ingrRowCount, kMaxIngrRows);
    device.options.loadLabels = device.options.loadLabels != 0 ? 1 : 0;
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace runtime
