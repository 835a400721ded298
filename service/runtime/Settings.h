#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "service/runtime/SettingKeys.h"
#include "service/runtime/SettingsFile.h"

namespace runtime {

// The file mask of import files and the name prefix cut from their names.
struct FileMaskParts {
  std::string mask;
  std::string prefix;
};
FileMaskParts DeriveFileMask(std::string_view fileMask);

// Paths in the file may be written the Windows way; they are used with "/".
std::string PathFromIni(std::string_view text);

// Splits at a separator; an empty text gives no entries.
std::vector<std::string> SplitList(std::string_view text, char separator);

struct ModeRanges {
  bool alphaRangeOn = DefaultBool(Setting::kAlphaRangeOn);
  int alphaGroupsCount = DefaultInteger(Setting::kAlphaGroupsCount);
  std::vector<uint8_t> toServerData;
  bool digitsRangeOn = DefaultBool(Setting::kDigitsRangeOn);
  int digitsAmount = DefaultInteger(Setting::kDigitsAmount);
};

// Fixed ports of the service; movable by hand in SERVER_PARAMETERS, never written.
struct ServicePorts {
  uint16_t configurationLink = DefaultInteger(Setting::kConfigLinkPort);
  uint16_t statusQuery = DefaultInteger(Setting::kStatusPort);
  uint16_t httpFeed = DefaultInteger(Setting::kHttpPort);
  uint16_t udpReport = DefaultInteger(Setting::kUdpReportPort);
  uint16_t scaleFtp = DefaultInteger(Setting::kFtpPort);
};

// How many status sessions run at once, how long one may stay silent, where the
// status query listens and whom it serves; read at start.
struct StatusQuerySettings {
  int sessions = DefaultInteger(Setting::kStatusSessions);
  int idleSeconds = DefaultInteger(Setting::kStatusIdleTimeout);
  std::string address{DefaultText(Setting::kStatusAddress)};
  std::string peers{DefaultText(Setting::kStatusPeers)};
};

// Whether the HTTP feed runs, where it listens, whom it serves and how many
// connections it keeps; read at start.
struct HttpFeedSettings {
  bool on = DefaultBool(Setting::kHttpFeed);
  std::string address{DefaultText(Setting::kHttpAddress)};
  std::string peers{DefaultText(Setting::kHttpPeers)};
  int sessions = DefaultInteger(Setting::kHttpSessions);
  int idleSeconds = DefaultInteger(Setting::kHttpIdleTimeout);
};

// Where the configuration link listens, whom it serves and for how long; read at start.
struct ConfigLinkAccess {
  std::string address{DefaultText(Setting::kConfigLinkAddress)};
  std::string peers{DefaultText(Setting::kConfigLinkPeers)};
  int lockSeconds = DefaultInteger(Setting::kConfigLinkLockTimeout);
  int sessionSeconds = DefaultInteger(Setting::kConfigLinkSessionTimeout);
};

// The settings the engine holds: read at start and by ReadSettings.
struct EngineSettings {
  int importType = DefaultInteger(Setting::kImportType);
  int verInterval = DefaultInteger(Setting::kVerInterval);
  int pluInBarcode = DefaultInteger(Setting::kPluInBarcode);
  std::string exportDir;
  std::string logoDir;
  std::string fileMask;  // as written in the file
  FileMaskParts mask;
  std::string barPrefix{DefaultText(Setting::kBarPrefix)};
  bool ingrAutoFormat = DefaultBool(Setting::kIngrAutoFormat);
  int smessRowCount = DefaultInteger(Setting::kSmessRowCount);
  int ingrColCount = DefaultInteger(Setting::kIngrColCount);
  int smessColCount = DefaultInteger(Setting::kSmessColCount);
  int shopNameAlignment = DefaultInteger(Setting::kShopNameAlignment);
  bool loadShopName = DefaultBool(Setting::kLoadShopName);
  std::array<uint8_t, 8> shopNameFonts = [] {
    std::array<uint8_t, 8> fonts;
    fonts.fill(DefaultInteger(Setting::kShopNameFont));
    return fonts;
  }();
  bool useThanksString = DefaultBool(Setting::kUseThanksString);
  std::string thanksString;
  int maxMessRowCount = DefaultInteger(Setting::kMaxMessRowCount);
  int useIngHeartSeparator = DefaultInteger(Setting::kUseIngHeartSeparator);
  bool monitorPictures = DefaultBool(Setting::kMonitorPictures);
  std::string monitorIP;
  char fieldSeparator = ';';
  bool sm5500SortAlpha = DefaultBool(Setting::kSm5500SortAlpha);
  bool sm5500ShowButtonNumber = DefaultBool(Setting::kSm5500ShowButtonNumber);
  int sm5500ButtonNumberSize = DefaultInteger(Setting::kSm5500ButtonNumberSize);
  int debugMode = DefaultInteger(Setting::kDebugMode);
  int debugLevel = DefaultInteger(Setting::kDebugLevel);
  bool deleteFirstFlag = DefaultBool(Setting::kDeleteFirstFlag);
  bool deleteFtl5800File = DefaultBool(Setting::kDeleteFtl5800File);
  uint8_t forceExpDateInDays = DefaultInteger(Setting::kForceExpDateInDays);
  bool nonPcGlazeToPercentageTare = DefaultBool(Setting::kNonPcGlazeToPercentageTare);
  int plcShortNameLength = DefaultInteger(Setting::kPlcShortNameLength);
  int searchGroup5800 = DefaultInteger(Setting::kSearchGroup5800);
  ModeRanges modeRanges;
  ServicePorts ports;
  StatusQuerySettings statusQuery;
  HttpFeedSettings httpFeed;
  ConfigLinkAccess configLink;
};

// What each batch reads when it starts; the scale threads get a copy.
struct BatchSettings {
  std::string ipPrefix{DefaultText(Setting::kIpAddress)};
  bool usePrefix = DefaultBool(Setting::kUsePrefix);
  std::string exportDir;
  std::string fileMask;
  FileMaskParts mask;
  std::string barPrefix{DefaultText(Setting::kBarPrefix)};
  int barcodeFormat = DefaultInteger(Setting::kBarcodeFormat);
  int barcodeFormatPiece = DefaultInteger(Setting::kBarcodeFormatPiece);
  int lFormatKG = DefaultInteger(Setting::kLFormatKG);
  int lFormatKGNoPrice2 = DefaultInteger(Setting::kLFormatKGNoPrice2);
  int lFormat100G = DefaultInteger(Setting::kLFormat100G);
  int lFormat100GNoPrice2 = DefaultInteger(Setting::kLFormat100GNoPrice2);
  int lFormatKGPDateOn = DefaultInteger(Setting::kLFormatKGPDateOn);
  int lFormatKGNoPrice2PDateOn = DefaultInteger(Setting::kLFormatKGNoPrice2PDateOn);
  int lFormat100GPDateOn = DefaultInteger(Setting::kLFormat100GPDateOn);
  int lFormat100GNoPrice2PDateOn = DefaultInteger(Setting::kLFormat100GNoPrice2PDateOn);
  int labelWidth = DefaultInteger(Setting::kLabelWidth);
  bool nameAlgorithm = DefaultBool(Setting::kNameAlgorithm);
  bool longBarcode = DefaultBool(Setting::kLongBarcode);
  bool textToOem = DefaultBool(Setting::kTextToOem);
  bool loadPrice2 = DefaultBool(Setting::kLoadPrice2);
  bool imageNumberEnabled = DefaultBool(Setting::kImageNumberEnabled);
  bool img10 = DefaultBool(Setting::kImg10);
  bool delUnloadedFiles = DefaultBool(Setting::kDelUnloadedFiles);
  bool deleteOld = DefaultBool(Setting::kDeleteOld);
  bool monitorPictures = DefaultBool(Setting::kMonitorPictures);
  bool useThanksString = DefaultBool(Setting::kUseThanksString);
  std::string thanksString;
  bool useConfigurator = DefaultBool(Setting::kUseConfigurator);
  bool allUnloadedToBad = DefaultBool(Setting::kAllUnloadedToBad);
  int daysForLog = DefaultInteger(Setting::kDaysForLog);
  int daysForBad = DefaultInteger(Setting::kDaysForBad);
  int fileSettleTime = DefaultInteger(Setting::kFileSettleTime);          // seconds
  int maxImportFileSize = DefaultInteger(Setting::kMaxImportFileSize);    // megabytes
  int maxPictureFileSize = DefaultInteger(Setting::kMaxPictureFileSize);  // megabytes
  int retryMaxPause = DefaultInteger(Setting::kRetryMaxPause);            // seconds
  int retryAttempts = DefaultInteger(Setting::kRetryAttempts);
  int ftpTimeout = DefaultInteger(Setting::kFtpTimeout);
  bool deltaLoads = DefaultBool(Setting::kDeltaLoads);
  int fullLoadDays = DefaultInteger(Setting::kFullLoadDays);
  bool reserved1 = DefaultBool(Setting::kReserved1);
  bool clearLabels = DefaultBool(Setting::kClearLabels);
  bool loadDravoTare = DefaultBool(Setting::kLoadDravoTare);
  bool syncTimeWhenLoading = DefaultBool(Setting::kSyncTimeWhenLoading);
  bool showNullSellByDate = DefaultBool(Setting::kShowNullSellByDate);
  bool startLoadStatus = DefaultBool(Setting::kStartLoadStatus);
  bool secondLoadText = DefaultBool(Setting::kSecondLoadText);
  int socketPort = DefaultInteger(Setting::kSocketPort);
  bool imageSize150x180 = DefaultBool(Setting::kImageSize150x180);
  bool ing4600Breaking = DefaultBool(Setting::kIng4600Breaking);
  bool mode4600ForceOff = DefaultBool(Setting::kMode4600ForceOff);
  bool datetimeInPluName = DefaultBool(Setting::kDatetimeInPluName);
  bool pluNameLen36 = DefaultBool(Setting::kPluNameLen36);
  bool oldFormat11Fields = DefaultBool(Setting::kOldFormat11Fields);
  bool twoLineNameEnable = DefaultBool(Setting::kTwoLineNameEnable);
  std::string twoLineNameFont{DefaultText(Setting::kTwoLineNameFont)};
  int twoLineNameLength = DefaultInteger(Setting::kTwoLineNameLength);
};

// The options of one device from the ScaleConfigs lists and LoadLables; an
// entry missing from its list takes the list's read default.
struct DeviceOptions {
  int loadSpecMess = DefaultInteger(Setting::kLoadSpecMess);
  int ingrRowCount = DefaultInteger(Setting::kIngrRowCount);  // at most 100
  int ingrFontSize = DefaultInteger(Setting::kIngrFontSize);
  int messFontSize = DefaultInteger(Setting::kMessFontSize);
  int loadLabels = DefaultInteger(Setting::kLoadLabels);  // 0 or 1
  int pluRange = DefaultInteger(Setting::kPluRange);
  int tcpFtp = DefaultInteger(Setting::kTcpFtp);  // 1: loaded by FTP
  int deviceTare = DefaultInteger(Setting::kDeviceTare);

  bool operator==(const DeviceOptions&) const = default;
};

// One device of the device list, by position.
struct DeviceEntry {
  std::string key;  // device number (USEPREFIX on) or full IPv4 address
  int type = DefaultInteger(Setting::kDeviceType);
  int barcodeFormat = DefaultInteger(Setting::kBarcodeFormat);
  int barcodeFormatPiece = DefaultInteger(Setting::kBarcodeFormatPiece);
  bool useByInDays = DefaultBool(Setting::kUseByInDays);
  bool constBarcode = DefaultBool(Setting::kConstBarcode);
  std::array<int, 11> pictures{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  DeviceOptions options;
};

// Reads the device list as each batch does; never reads a list past its end.
std::vector<DeviceEntry> ReadDeviceList(const platform::IniFile& ini, bool usePrefix,
                                        int commonBarcodeFormat, int commonBarcodeFormatPiece);

// ZEVRASMD.ini: its defaults, the moving keys and the reads at start, at each
// new configuration and at each batch. Values that keep their last reading
// when a key is absent live here, so every reader sees the latest.
class ServiceSettings {
 public:
  // home stands for the directory of the executable: the default folders lie under it.
  ServiceSettings(const std::filesystem::path& iniPath, const std::filesystem::path& home);

  platform::IniFile& Ini() { return ini_; }

  // The engine constructor's settings steps 1 to 8; errors are caught and logged.
  // False with a reason when a port of the service lies outside 1-65535: a
  // default port may be taken by something else in the shop.
  bool ApplyStartSteps(std::string& failure);
  // Rereads the engine-wide settings and creates the folders; false with a
  // reason when reading raised an error or a folder could not be created.
  bool ReadSettings(std::string& failure);
  BatchSettings ReadBatchSettings();
  // After a new configuration was stored and ReadSettings has run: takes the
  // values that a configuration changes at once, which ReadSettings does not
  // read (the mode ranges, the SM5500 keys, the housekeeping ages and switches).
  void TakeNewConfiguration();

  EngineSettings Engine() const;
  // Housekeeping ages, refreshed by every batch and every new configuration.
  int DaysForLog() const;
  int DaysForBad() const;

 private:
  SettingsFile File(Occasion occasion) const;
  void ReadStartKeys();
  void ReadSettingsKeys();
  void ReadModeRanges();
  bool ReadPorts(std::string& failure);
  // The text of a key written with the value held.
  std::string HeldText(Setting setting) const;

  platform::IniFile ini_;
  std::filesystem::path home_;
  mutable std::mutex lock_;
  EngineSettings engine_;
  BatchSettings batch_;  // last batch reading: the "current value" of keys read only if present
};

bool EnsureDirectories(const EngineSettings& settings, std::string& failure);

// The batch takes the files of ExportDir (and of its Pictures) for import files
// and tidies its Badfiles and unsent away: it must never be a folder of the
// service's own files (the home, LogoDir, the temporary folder, a log archive)
// nor hold one. The reason, naming both folders; nothing when they lie apart.
std::optional<std::string> ExportDirOverlap(const std::string& exportDir,
                                            const std::string& logoDir,
                                            const std::filesystem::path& home);

}  // namespace runtime
