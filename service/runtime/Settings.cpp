#include "service/runtime/Settings.h"

#include <algorithm>
#include <exception>

#include "service/runtime/Log.h"

namespace runtime {
namespace {

using platform::IniFile;

constexpr int kMaxSmessRows = 8;
constexpr int kMaxIngrRows = 100;

int ParseOr(std::string_view text, int fallback) {
  int value = 0;
  return platform::ParseIniInteger(text, value) ? value : fallback;
}

std::string SectionWithIndex(std::string_view stem, int index) {
  return std::string(stem) + std::to_string(index);
}

}  // namespace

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

std::string PathFromIni(std::string_view text) {
  std::string path(text);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> entries;
  if (text.empty()) return entries;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    entries.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return entries;
}

ServiceSettings::ServiceSettings(const std::filesystem::path& iniPath,
                                 const std::filesystem::path& home)
    : ini_(iniPath), home_(home) {
  engine_.exportDir = DefaultExportDir();
  engine_.logoDir = DefaultLogoDir();
  batch_.exportDir = engine_.exportDir;
}

std::string ServiceSettings::DefaultExportDir() const {
  return (home_ / "SCALEUPLOAD" / "ExportDir").string();
}

std::string ServiceSettings::DefaultLogoDir() const {
  return (home_ / "SCALEUPLOAD").string();
}

EngineSettings ServiceSettings::Engine() const {
  std::lock_guard guard(lock_);
  return engine_;
}

int ServiceSettings::DaysForLog() const {
  std::lock_guard guard(lock_);
  return batch_.daysForLog;
}

int ServiceSettings::DaysForBad() const {
  std::lock_guard guard(lock_);
  return batch_.daysForBad;
}

std::string_view ServiceSettings::TakeMovingKey(std::string_view key) {
  return ini_.ValueExists(kCommon, key) ? kCommon : kServerParameters;
}

int ServiceSettings::MovingInteger(std::string_view key, int fallback) {
  int value = ini_.ReadInteger(TakeMovingKey(key), key, fallback);
  ini_.DeleteKey(kCommon, key);
  ini_.WriteInteger(kServerParameters, key, value);
  return value;
}

std::string ServiceSettings::MovingString(std::string_view key, std::string_view fallback) {
  std::string value = ini_.ReadString(TakeMovingKey(key), key, fallback);
  ini_.DeleteKey(kCommon, key);
  ini_.WriteString(kServerParameters, key, value);
  return value;
}

void ServiceSettings::WriteIfMissing(std::string_view section, std::string_view key,
                                     std::string_view value) {
  if (!ini_.ValueExists(section, key)) ini_.WriteString(section, key, value);
}

void ServiceSettings::WriteIfMissing(std::string_view section, std::string_view key, int value) {
  WriteIfMissing(section, key, std::to_string(value));
}

void ServiceSettings::ReadModeRanges() {
  auto& ranges = engine_.modeRanges;
  ranges.alphaRangeOn = ini_.ReadBool(kModeRanges, "AlphaRangeON", false);
  ranges.alphaGroupsCount = ini_.ReadInteger(kModeRanges, "AlphaGroupsCount", 0);
  ranges.toServerData.clear();
  for (const auto& entry : SplitList(ini_.ReadString(kModeRanges, "ToServerData", ""), ';')) {
    int value = 0;
    if (!platform::ParseIniInteger(entry, value) || value < 0 || value > 255) {
      ranges.toServerData.clear();
      break;
    }
    ranges.toServerData.push_back(static_cast<uint8_t>(value));
  }
  ranges.digitsRangeOn = ini_.ReadBool(kModeRanges, "DigitsRangeON", false);
  ranges.digitsAmount = ini_.ReadInteger(kModeRanges, "DigitsAmount", 20);
}

void ServiceSettings::WriteCommonDefaults() {
  ini_.WriteString(kCommon, "ExportDir", DefaultExportDir());
  ini_.WriteString(kCommon, "LogoDir", DefaultLogoDir());
  ini_.WriteString(kCommon, "IPAdress", "192.168.0.");
  ini_.WriteInteger(kCommon, "PluInBarcode", 0);
  ini_.WriteInteger(kCommon, "VerInterval", 10);
  ini_.WriteString(kCommon, "FileMask", "*.*");
  ini_.WriteString(kCommon, "BarPrefix", "22");
  ini_.WriteInteger(kServerParameters, "SocketPort", 2000);
  ini_.WriteInteger(kCommon, "BarcodeFormat", 5);
  ini_.WriteInteger(kCommon, "BarcodeFormatPiece", 5);
  ini_.WriteInteger(kCommon, "LFormatKG", 17);
  ini_.WriteInteger(kCommon, "LabelWidth", 58);
  ini_.WriteBool(kCommon, "IngrAutoFormat", false);
  ini_.WriteInteger(kServerParameters, "SMESSROWCount", 8);
  ini_.WriteInteger(kServerParameters, "INGRCOLCount", 100);
  ini_.WriteInteger(kServerParameters, "SMESSCOLCount", 100);
  ini_.WriteBool(kCommon, "m_iNameAlgorithm", false);
  ini_.WriteBool(kCommon, "LongBarCode", false);
  ini_.WriteBool(kCommon, "TextToOEM", false);
  ini_.WriteBool(kCommon, "LoadPrice2", false);
  ini_.WriteBool(kCommon, "ImageNumberEnabled", false);
  ini_.WriteInteger(kServerParameters, "MaxMessRowCount", 8);
  ini_.WriteInteger(kCommon, "ImportType", 1);
  ini_.WriteString(kCommon, "MonitorIP", "");
  // The SM-5500 keys are written with their values before the first reading: off and 0.
  ini_.WriteBool(kCommon, "SM5500SortAlpha", false);
  ini_.WriteBool(kCommon, "SM5500ShowButtonNumber", false);
  ini_.WriteInteger(kCommon, "SM5500ButtonNumberSize", 0);
  ini_.WriteBool(kCommon, "USEPREFIX", true);
  ini_.WriteBool(kServerParameters, "UseThanksString", false);
  ini_.WriteString(kServerParameters, "ThanksString", "");
  ini_.WriteInteger(kCommon, "MonitorPictures", 0);
  ini_.WriteBool(kCommon, "ConfiguratorWork", false);
}

void ServiceSettings::WriteDeviceDefaults() {
  if (!ini_.SectionExists(kDevices)) {
    ini_.WriteInteger(kDevices, "TotalNumber", 1);
    ini_.WriteInteger(kDevices, "Scale1", 91);
    ini_.WriteString(kDevices, "FULLIPS", "");
    ini_.WriteString(kDevices, "IMAGES", "-1;-1;-1;-1;-1");
    ini_.WriteString(kDevices, "LoadLables", "");
  }
  const std::pair<std::string_view, int> deviceSections[] = {
      {kDeviceTypes, 0},       {kDeviceBarcodeTypes, 5}, {kDeviceBarcodeTypesPiece, 5},
      {kDeviceUseByInDays, 0}, {kDeviceConstBC, 0},
  };
  for (const auto& [section, scale1] : deviceSections) {
    if (ini_.SectionExists(section)) continue;
    ini_.WriteInteger(section, "TotalNumber", 1);
    ini_.WriteInteger(section, "Scale1", scale1);
  }
  if (!ini_.SectionExists(kScaleConfigs)) {
    ini_.WriteString(kScaleConfigs, "IngrFontSize", "1");
    ini_.WriteString(kScaleConfigs, "MessFontSize", "1");
    ini_.WriteString(kScaleConfigs, "IngrRowCount", "7");
    ini_.WriteString(kScaleConfigs, "LoadSpecMess", "1");
  }
}

void ServiceSettings::ReadStartKeys() {
  engine_.monitorPictures = ini_.ReadBool(kCommon, "MonitorPictures", false);
  engine_.exportDir = PathFromIni(ini_.ReadString(kCommon, "ExportDir", DefaultExportDir()));
  engine_.logoDir = PathFromIni(ini_.ReadString(kCommon, "LogoDir", DefaultLogoDir()));
  engine_.fileMask = ini_.ReadString(kCommon, "FileMask", ".*");
  engine_.mask = DeriveFileMask(engine_.fileMask);
  engine_.barPrefix = ini_.ReadString(kCommon, "BarPrefix", "22");
  engine_.maxMessRowCount = MovingInteger("MaxMessRowCount", 8);
  if (ini_.ValueExists(kCommon, "MonitorIP")) {
    engine_.monitorIP = ini_.ReadString(kCommon, "MonitorIP", "");
  }
  engine_.sm5500SortAlpha = ini_.ReadBool(kCommon, "SM5500SortAlpha", true);
  engine_.sm5500ShowButtonNumber = ini_.ReadBool(kCommon, "SM5500ShowButtonNumber", false);
  engine_.sm5500ButtonNumberSize = ini_.ReadInteger(kCommon, "SM5500ButtonNumberSize", 12);
}

void ServiceSettings::ApplyStartSteps() {
  std::lock_guard guard(lock_);
  try {
    ReadModeRanges();
    if (!ini_.SectionExists(kCommon)) WriteCommonDefaults();
    WriteDeviceDefaults();
    ReadStartKeys();
    WriteIfMissing(kCommon, "LFormatKG_PDateOn", 21);
    WriteIfMissing(kCommon, "LFormatKGNoPrice2_PDateOn", 22);
    WriteIfMissing(kCommon, "LFormat100G_PDateOn", 23);
    WriteIfMissing(kCommon, "LFormat100GNoPrice2_PDateOn", 24);
    WriteIfMissing(kCommon, "ConfiguratorWork", 0);
  } catch (const std::exception& e) {
    Log(std::string("Ошибка записи настроек по умолчанию: ") + e.what(), kLogError);
  }
  // Read only here: a new separator needs a restart of the service.
  std::string separator = ini_.ReadString(kCommon, "ListSeparator", "");
  engine_.fieldSeparator = separator.empty() ? ';' : separator.front();
  ReadPorts();
}

void ServiceSettings::ReadPorts() {
  auto port = [&](std::string_view key, uint16_t fallback) {
    int value = ini_.ReadInteger(kServerParameters, key, fallback);
    return (value > 0 && value < 65536) ? static_cast<uint16_t>(value) : fallback;
  };
  engine_.ports.configurationLink = port("ConfigLinkPort", 3057);
  engine_.ports.statusQuery = port("StatusPort", 3058);
  engine_.ports.udpReport = port("UdpReportPort", 19200);
  engine_.ports.scaleFtp = port("FtpPort", 21);
}

void ServiceSettings::ReadSettingsKeys() {
  auto& e = engine_;
  e.debugMode = MovingInteger("DebugMode", 3);
  LogWriter::Instance().SetDebugMode(e.debugMode);
  e.verInterval = ini_.ReadInteger(kCommon, "VerInterval", 10);
  if (ini_.ValueExists(kCommon, "PluInBarcode")) {
    e.pluInBarcode = ini_.ReadInteger(kCommon, "PluInBarcode", 0);
  }
  e.exportDir = PathFromIni(ini_.ReadString(kCommon, "ExportDir", DefaultExportDir()));
  e.logoDir = PathFromIni(ini_.ReadString(kCommon, "LogoDir", DefaultLogoDir()));
  e.fileMask = ini_.ReadString(kCommon, "FileMask", ".*");
  e.mask = DeriveFileMask(e.fileMask);
  e.barPrefix = ini_.ReadString(kCommon, "BarPrefix", "22");
  e.ingrAutoFormat = ini_.ReadBool(kCommon, "IngrAutoFormat", false);
  e.smessRowCount = std::min(MovingInteger("SMESSROWCount", 8), kMaxSmessRows);
  e.ingrColCount = MovingInteger("INGRCOLCount", 100);
  e.smessColCount = MovingInteger("SMESSCOLCount", 100);
  if (ini_.ValueExists(kCommon, "ShopNameAligment")) {
    e.shopNameAlignment = ini_.ReadInteger(kCommon, "ShopNameAligment", 0);
  }
  if (ini_.ValueExists(kCommon, "LoadSN")) e.loadShopName = ini_.ReadBool(kCommon, "LoadSN", false);
  for (int i = 0; i < 8; ++i) {
    auto key = SectionWithIndex("SNFONT", i + 1);
    if (ini_.ValueExists(kCommon, key)) {
      e.shopNameFonts[i] = static_cast<uint8_t>(ini_.ReadInteger(kCommon, key, 10));
    }
  }
  e.useThanksString = MovingInteger("UseThanksString", 0) != 0;
  e.thanksString = MovingString("ThanksString", "");
  e.importType = ini_.ReadInteger(kCommon, "ImportType", 0);
  e.maxMessRowCount = MovingInteger("MaxMessRowCount", 8);
  e.useIngHeartSeparator = MovingInteger("UseIngHeartSeparator", 0);
  if (ini_.ValueExists(kCommon, "MonitorPictures")) {
    e.monitorPictures = ini_.ReadBool(kCommon, "MonitorPictures", false);
  }
  if (ini_.ValueExists(kCommon, "DebugLevel")) {
    e.debugLevel = ini_.ReadInteger(kCommon, "DebugLevel", 2);
  } else {
    ini_.WriteInteger(kCommon, "DebugLevel", 2);
  }
  if (ini_.ValueExists(kCommon, "DeleteFirstFlag")) {
    e.deleteFirstFlag = ini_.ReadBool(kCommon, "DeleteFirstFlag", false);
  } else {
    ini_.WriteBool(kCommon, "DeleteFirstFlag", false);
  }
  e.deleteFtl5800File = ini_.ReadBool(kCommon, "DeleteFtl5800File", true);
  ini_.WriteBool(kCommon, "DeleteFtl5800File", e.deleteFtl5800File);
  e.forceExpDateInDays = static_cast<uint8_t>(MovingInteger("ForceExpDateInDays", 0));
  if (ini_.ValueExists(kCommon, "NonPcGlazeToPercentageTare")) {
    e.nonPcGlazeToPercentageTare = ini_.ReadBool(kCommon, "NonPcGlazeToPercentageTare", false);
  } else {
    ini_.WriteBool(kCommon, "NonPcGlazeToPercentageTare", false);
  }
  e.plcShortNameLength = MovingInteger("PlcShortNameLength", 25);
  e.searchGroup5800 = MovingInteger("SearchGroup5800", 0);
}

void ServiceSettings::WriteMissingSettingsKeys() {
  const std::pair<std::string_view, int> labelFormats[] = {
      {"LFormatKG", 17},
      {"LFormatKGNoPrice2", 18},
      {"LFormat100G", 19},
      {"LFormat100GNoPrice2", 20},
      {"LFormatKGNoPrice2_PDateOn", 22},
      {"LFormat100GNoPrice2_PDateOn", 24},
  };
  for (const auto& [key, value] : labelFormats) WriteIfMissing(kCommon, key, value);
  WriteIfMissing(kCommon, "UseConfigurator", 0);
  WriteIfMissing(kCommon, "AllUnloadedToBad", batch_.allUnloadedToBad ? 1 : 0);
  WriteIfMissing(kCommon, "DaysForLog", 0);
  WriteIfMissing(kCommon, "DaysForBad", 0);
  WriteIfMissing(kServerParameters, "ImageSize150x180", 1);
  WriteIfMissing(kServerParameters, "Ing4600Breaking", 1);
  WriteIfMissing(kServerParameters, "Mode4600ForceOff", 0);
  WriteIfMissing(kServerParameters, "DatetimeInPLUName", 0);
  WriteIfMissing(kServerParameters, "PluNameLen36", 0);
  WriteIfMissing(kServerParameters, "OldFormat11Fields", 0);
  WriteIfMissing(kCommon, "FtpTimeout", 100);
  WriteIfMissing(kCommon, "Reserved1", 0);
  WriteIfMissing(kCommon, "ClearLabels", 1);
  WriteIfMissing(kCommon, "LoadDravoTare", 0);
  WriteIfMissing(kCommon, "SyncTimeWhenLoading", 0);
  WriteIfMissing(kPluNameTwoLines, "Enable", batch_.twoLineNameEnable ? 1 : 0);
  WriteIfMissing(kPluNameTwoLines, "Font", batch_.twoLineNameFont);
  WriteIfMissing(kPluNameTwoLines, "Length", batch_.twoLineNameLength);
  WriteIfMissing(kCommon, "ShowNullSellByDate", 0);
}

bool ServiceSettings::ReadSettings(std::string& failure) {
  std::lock_guard guard(lock_);
  try {
    ReadSettingsKeys();
    WriteMissingSettingsKeys();
  } catch (const std::exception& e) {
    failure = std::string("settings could not be read or written: ") + e.what();
    return false;
  }
  return EnsureDirectories(engine_, failure);
}

BatchSettings ServiceSettings::ReadBatchSettings() {
  std::lock_guard guard(lock_);
  auto& b = batch_;
  b.ipPrefix = ini_.ReadString(kCommon, "IPAdress", "127.0.0.1");
  b.usePrefix = ini_.ReadBool(kCommon, "USEPREFIX", true);
  b.exportDir = PathFromIni(ini_.ReadString(kCommon, "ExportDir", DefaultExportDir()));
  b.fileMask = ini_.ReadString(kCommon, "FileMask", ".*");
  b.mask = DeriveFileMask(b.fileMask);
  b.barPrefix = ini_.ReadString(kCommon, "BarPrefix", "22");
  b.barcodeFormat = ini_.ReadInteger(kCommon, "BarcodeFormat", 5);
  b.barcodeFormatPiece = ini_.ReadInteger(kCommon, "BarcodeFormatPiece", 5);
  b.lFormatKG = ini_.ReadInteger(kCommon, "LFormatKG", 17);
  b.lFormatKGNoPrice2 = ini_.ReadInteger(kCommon, "LFormatKGNoPrice2", 18);
  b.lFormat100G = ini_.ReadInteger(kCommon, "LFormat100G", 19);
  b.lFormat100GNoPrice2 = ini_.ReadInteger(kCommon, "LFormat100GNoPrice2", 20);
  b.lFormatKGPDateOn = ini_.ReadInteger(kCommon, "LFormatKG_PDateOn", 21);
  b.lFormatKGNoPrice2PDateOn = ini_.ReadInteger(kCommon, "LFormatKGNoPrice2_PDateOn", 22);
  b.lFormat100GPDateOn = ini_.ReadInteger(kCommon, "LFormat100G_PDateOn", 23);
  b.lFormat100GNoPrice2PDateOn = ini_.ReadInteger(kCommon, "LFormat100GNoPrice2_PDateOn", 24);
  b.labelWidth = ini_.ReadInteger(kCommon, "LabelWidth", 58);
  b.nameAlgorithm = ini_.ReadBool(kCommon, "m_iNameAlgorithm", false);
  b.longBarcode = ini_.ReadBool(kCommon, "LongBarCode", false);
  b.textToOem = ini_.ReadBool(kCommon, "TextToOEM", false);
  // Keys read only if present keep their last value when removed.
  auto readIfPresent = [&](std::string_view key, bool& value) {
    if (ini_.ValueExists(kCommon, key)) value = ini_.ReadBool(kCommon, key, false);
  };
  readIfPresent("LoadPrice2", b.loadPrice2);
  readIfPresent("ImageNumberEnabled", b.imageNumberEnabled);
  readIfPresent("Img10", b.img10);
  readIfPresent("DelUnloadedFiles", b.delUnloadedFiles);
  readIfPresent("DeleteOld", b.deleteOld);
  b.monitorPictures = ini_.ReadBool(kCommon, "MonitorPictures", false);
  b.useThanksString = ini_.ReadBool(kServerParameters, "UseThanksString", false);
  b.thanksString = ini_.ReadString(kServerParameters, "ThanksString", "");
  b.useConfigurator = ini_.ReadBool(kCommon, "UseConfigurator", false);
  b.allUnloadedToBad = ini_.ReadBool(kCommon, "AllUnloadedToBad", false);
  b.daysForLog = ini_.ReadInteger(kCommon, "DaysForLog", 0);
  b.daysForBad = ini_.ReadInteger(kCommon, "DaysForBad", 0);
  b.ftpTimeout = ini_.ReadInteger(kCommon, "FtpTimeout", 100);
  b.reserved1 = ini_.ReadBool(kCommon, "Reserved1", false);
  b.clearLabels = ini_.ReadBool(kCommon, "ClearLabels", true);
  b.loadDravoTare = ini_.ReadBool(kCommon, "LoadDravoTare", false);
  b.syncTimeWhenLoading = ini_.ReadBool(kCommon, "SyncTimeWhenLoading", false);
  b.showNullSellByDate = ini_.ReadBool(kCommon, "ShowNullSellByDate", false);
  b.startLoadStatus = ini_.ReadBool(kCommon, "startLoadStatus", false);
  b.secondLoadText = ini_.ReadBool(kCommon, "secondLoadText", false);
  b.socketPort = ini_.ReadInteger(kServerParameters, "SocketPort", 2000);
  b.imageSize150x180 = ini_.ReadBool(kServerParameters, "ImageSize150x180", true);
  b.ing4600Breaking = ini_.ReadBool(kServerParameters, "Ing4600Breaking", true);
  b.mode4600ForceOff = ini_.ReadBool(kServerParameters, "Mode4600ForceOff", false);
  b.datetimeInPluName = ini_.ReadBool(kServerParameters, "DatetimeInPLUName", false);
  b.pluNameLen36 = ini_.ReadBool(kServerParameters, "PluNameLen36", false);
  b.oldFormat11Fields = ini_.ReadBool(kServerParameters, "OldFormat11Fields", false);
  b.twoLineNameEnable = ini_.ReadBool(kPluNameTwoLines, "Enable", b.twoLineNameEnable);
  b.twoLineNameFont = ini_.ReadString(kPluNameTwoLines, "Font", b.twoLineNameFont);
  b.twoLineNameLength = ini_.ReadInteger(kPluNameTwoLines, "Length", b.twoLineNameLength);
  return b;
}

bool EnsureDirectories(const EngineSettings& settings, std::string& failure) {
  for (const auto& folder : {settings.exportDir, settings.logoDir}) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
      failure = "cannot create the folder " + folder + ": " +
                (error ? error.message() : std::string("not a directory"));
      return false;
    }
  }
  return true;
}

std::vector<DeviceEntry> ReadDeviceList(const IniFile& ini, bool usePrefix, int commonBarcodeFormat,
                                        int commonBarcodeFormatPiece) {
  std::vector<std::string> keys;
  int listed = ini.ReadInteger(kDevices, "TotalNumber", 0);
  if (usePrefix) {
    for (int i = 1; i <= listed; ++i) {
      keys.push_back(std::to_string(ini.ReadInteger(kDevices, SectionWithIndex("Scale", i), 0)));
    }
  } else {
    keys = SplitList(ini.ReadString(kDevices, "FULLIPS", ""), ';');
  }
  auto pictureLists = SplitList(ini.ReadString(kDevices, "IMAGES", ""), '|');
  auto labelSwitches = SplitList(ini.ReadString(kDevices, "LoadLables", ""), ';');

  auto countOf = [&](std::string_view section) {
    return ini.ReadInteger(section, "TotalNumber", 0);
  };
  int typeCount = countOf(kDeviceTypes);
  int barcodeCount = countOf(kDeviceBarcodeTypes);
  int pieceCount = countOf(kDeviceBarcodeTypesPiece);
  int useByCount = countOf(kDeviceUseByInDays);
  int matched = countOf(kDeviceConstBC);
  // The last count decides how many devices files are matched against; a
  // device needs a key, so the list never reaches past the keys that exist.
  int count = std::clamp(matched, 0, static_cast<int>(keys.size()));
  if (count != matched || typeCount != matched || barcodeCount != matched ||
      pieceCount != matched || useByCount != matched) {
    Log("Число весов в секциях настроек различается; используется " + std::to_string(count),
        kLogWarning);
  }

  std::vector<std::vector<std::string>> configLists;
  for (auto key : {"LoadSpecMess", "IngrRowCount", "IngrFontSize", "MessFontSize"}) {
    configLists.push_back(SplitList(ini.ReadString(kScaleConfigs, key, ""), ';'));
  }
  std::vector<std::vector<std::string>> tailLists;
  for (auto key : {"PluRange", "TcpFtp", "DeviceTare"}) {
    tailLists.push_back(SplitList(ini.ReadString(kScaleConfigs, key, ""), ';'));
  }

  std::vector<DeviceEntry> devices;
  for (int i = 1; i <= count; ++i) {
    size_t at = static_cast<size_t>(i - 1);
    DeviceEntry device;
    device.key = keys[at];
    auto entryIn = [&](std::string_view section, int sectionCount, int fallback) {
      return i <= sectionCount ? ini.ReadInteger(section, SectionWithIndex("Scale", i), fallback)
                               : fallback;
    };
    device.type = entryIn(kDeviceTypes, typeCount, 0);
    device.barcodeFormat = i <= barcodeCount
                               ? static_cast<uint8_t>(entryIn(kDeviceBarcodeTypes, barcodeCount, 0))
                               : commonBarcodeFormat;
    device.barcodeFormatPiece =
        i <= pieceCount ? static_cast<uint8_t>(entryIn(kDeviceBarcodeTypesPiece, pieceCount, 0))
                        : commonBarcodeFormatPiece;
    device.useByInDays = entryIn(kDeviceUseByInDays, useByCount, 0) != 0;
    device.constBarcode = entryIn(kDeviceConstBC, matched, 0) != 0;
    if (at < pictureLists.size()) {
      auto numbers = SplitList(pictureLists[at], ';');
      for (size_t k = 0; k < device.pictures.size() && k < numbers.size(); ++k) {
        device.pictures[k] = ParseOr(numbers[k], -1);
      }
    }
    for (size_t k = 0; k < configLists.size(); ++k) {
      if (at < configLists[k].size())
        device.config[k] = ParseOr(configLists[k][at], device.config[k]);
    }
    device.config[1] = std::min(device.config[1], kMaxIngrRows);
    device.config[4] = at < labelSwitches.size() && ParseOr(labelSwitches[at], 0) != 0 ? 1 : 0;
    for (size_t k = 0; k < tailLists.size(); ++k) {
      if (at < tailLists[k].size()) device.config[5 + k] = ParseOr(tailLists[k][at], 0);
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace runtime
