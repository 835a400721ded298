#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace runtime {

// Section names of ZEVRASMD.ini.
inline constexpr std::string_view kCommon = "COMMON";
inline constexpr std::string_view kServerParameters = "SERVER_PARAMETERS";
inline constexpr std::string_view kPluNameTwoLines = "PLUNAME_TWO_LINES";
inline constexpr std::string_view kModeRanges = "MODE_RANGES";
inline constexpr std::string_view kDevices = "Devices";
inline constexpr std::string_view kDeviceTypes = "DeviceTypes";
inline constexpr std::string_view kDeviceBarcodeTypes = "DeviceBarcodeTypes";
inline constexpr std::string_view kDeviceBarcodeTypesPiece = "DeviceBarcodeTypesPiece";
inline constexpr std::string_view kDeviceUseByInDays = "DeviceUseByInDays";
inline constexpr std::string_view kDeviceConstBC = "DeviceConstBC";
inline constexpr std::string_view kScaleConfigs = "ScaleConfigs";
inline constexpr std::string_view kDeviceResults = "DeviceResults";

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
  bool alphaRangeOn = false;
  int alphaGroupsCount = 0;
  std::vector<uint8_t> toServerData;
  bool digitsRangeOn = false;
  int digitsAmount = 20;
};

// Fixed ports of the service; movable by hand in SERVER_PARAMETERS, never written.
struct ServicePorts {
  uint16_t configurationLink = 3057;
  uint16_t statusQuery = 3058;
  uint16_t udpReport = 19200;
  uint16_t scaleFtp = 21;
};

// The settings the engine holds: read at start and by ReadSettings.
struct EngineSettings {
  int importType = 0;
  int verInterval = 10;
  int pluInBarcode = 0;
  std::string exportDir;
  std::string logoDir;
  std::string fileMask;  // as written in the file
  FileMaskParts mask;
  std::string barPrefix = "22";
  bool ingrAutoFormat = false;
  int smessRowCount = 8;
  int ingrColCount = 100;
  int smessColCount = 100;
  int shopNameAlignment = 0;
  bool loadShopName = false;
  std::array<uint8_t, 8> shopNameFonts{10, 10, 10, 10, 10, 10, 10, 10};
  bool useThanksString = false;
  std::string thanksString;
  int maxMessRowCount = 8;
  int useIngHeartSeparator = 0;
  bool monitorPictures = false;
  std::string monitorIP;
  char fieldSeparator = ';';
  bool sm5500SortAlpha = true;
  bool sm5500ShowButtonNumber = false;
  int sm5500ButtonNumberSize = 12;
  int debugMode = 3;
  int debugLevel = 2;
  bool deleteFirstFlag = false;
  bool deleteFtl5800File = true;
  uint8_t forceExpDateInDays = 0;
  bool nonPcGlazeToPercentageTare = false;
  int plcShortNameLength = 25;
  int searchGroup5800 = 0;
  ModeRanges modeRanges;
  ServicePorts ports;
};

// What each batch reads when it starts; the scale threads get a copy.
struct BatchSettings {
  std::string ipPrefix = "127.0.0.1";
  bool usePrefix = true;
  std::string exportDir;
  std::string fileMask;
  FileMaskParts mask;
  std::string barPrefix = "22";
  int barcodeFormat = 5;
  int barcodeFormatPiece = 5;
  int lFormatKG = 17;
  int lFormatKGNoPrice2 = 18;
  int lFormat100G = 19;
  int lFormat100GNoPrice2 = 20;
  int lFormatKGPDateOn = 21;
  int lFormatKGNoPrice2PDateOn = 22;
  int lFormat100GPDateOn = 23;
  int lFormat100GNoPrice2PDateOn = 24;
  int labelWidth = 58;
  bool nameAlgorithm = false;
  bool longBarcode = false;
  bool textToOem = false;
  bool loadPrice2 = false;
  bool imageNumberEnabled = false;
  bool img10 = false;
  bool delUnloadedFiles = false;
  bool deleteOld = false;
  bool monitorPictures = false;
  bool useThanksString = false;
  std::string thanksString;
  bool useConfigurator = false;
  bool allUnloadedToBad = false;
  int daysForLog = 0;
  int daysForBad = 0;
  int ftpTimeout = 100;
  bool reserved1 = false;
  bool clearLabels = true;
  bool loadDravoTare = false;
  bool syncTimeWhenLoading = false;
  bool showNullSellByDate = false;
  bool startLoadStatus = false;
  bool secondLoadText = false;
  int socketPort = 2000;
  bool imageSize150x180 = true;
  bool ing4600Breaking = true;
  bool mode4600ForceOff = false;
  bool datetimeInPluName = false;
  bool pluNameLen36 = false;
  bool oldFormat11Fields = false;
  bool twoLineNameEnable = false;
  std::string twoLineNameFont = "m2";
  int twoLineNameLength = 30;
};

// One device of the device list, by position.
struct DeviceEntry {
  std::string key;  // device number (USEPREFIX on) or full IPv4 address
  int type = 0;
  int barcodeFormat = 5;
  int barcodeFormatPiece = 5;
  bool useByInDays = false;
  bool constBarcode = false;
  std::array<int, 11> pictures{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // LoadSpecMess, IngrRowCount, IngrFontSize, MessFontSize, label switch, PluRange, TcpFtp,
  // DeviceTare.
  std::array<int, 8> config{1, 7, 1, 1, 0, 0, 0, 0};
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
  void ApplyStartSteps();
  // Rereads the engine-wide settings and creates the folders; false with a
  // reason when reading raised an error or a folder could not be created.
  bool ReadSettings(std::string& failure);
  BatchSettings ReadBatchSettings();

  EngineSettings Engine() const;
  // Housekeeping ages, refreshed by every batch and every new configuration.
  int DaysForLog() const;
  int DaysForBad() const;

  std::string DefaultExportDir() const;
  std::string DefaultLogoDir() const;

 private:
  // The section a moving key is read from: COMMON while it is still there, which it then leaves.
  std::string_view TakeMovingKey(std::string_view key);
  int MovingInteger(std::string_view key, int fallback);
  std::string MovingString(std::string_view key, std::string_view fallback);
  void WriteCommonDefaults();
  void WriteDeviceDefaults();
  void ReadStartKeys();
  void ReadSettingsKeys();
  void WriteMissingSettingsKeys();
  void ReadModeRanges();
  void ReadPorts();
  void WriteIfMissing(std::string_view section, std::string_view key, std::string_view value);
  void WriteIfMissing(std::string_view section, std::string_view key, int value);

  platform::IniFile ini_;
  std::filesystem::path home_;
  mutable std::mutex lock_;
  EngineSettings engine_;
  BatchSettings batch_;  // last batch reading: the "current value" of keys read only if present
};

bool EnsureDirectories(const EngineSettings& settings, std::string& failure);

}  // namespace runtime
