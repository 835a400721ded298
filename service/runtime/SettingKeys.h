#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "scaleproto/FtpFacts.h"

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
// Keyed by device: the result of its last load.
inline constexpr std::string_view kDeviceResults = "DeviceResults";

// A key of the settings file, in the order of the table below.
enum class Setting : uint8_t {
  kExportDir,
  kLogoDir,
  kIpAddress,
  kPluInBarcode,
  kVerInterval,
  kFileMask,
  kBarPrefix,
  kBarcodeFormat,
  kBarcodeFormatPiece,
  kLFormatKG,
  kLFormatKGNoPrice2,
  kLFormat100G,
  kLFormat100GNoPrice2,
  kLFormatKGPDateOn,
  kLFormatKGNoPrice2PDateOn,
  kLFormat100GPDateOn,
  kLFormat100GNoPrice2PDateOn,
  kLabelWidth,
  kIngrAutoFormat,
  kNameAlgorithm,
  kLongBarcode,
  kTextToOem,
  kLoadPrice2,
  kImageNumberEnabled,
  kImg10,
  kDelUnloadedFiles,
  kDeleteOld,
  kImportType,
  kMonitorIP,
  kSm5500SortAlpha,
  kSm5500ShowButtonNumber,
  kSm5500ButtonNumberSize,
  kUsePrefix,
  kMonitorPictures,
  kConfiguratorWork,
  kUseConfigurator,
  kAllUnloadedToBad,
  kDaysForLog,
  kDaysForBad,
  kFileSettleTime,
  kMaxImportFileSize,
  kMaxPictureFileSize,
  kRetryMaxPause,
  kRetryAttempts,
  kFtpTimeout,
  kDeltaLoads,
  kFullLoadDays,
  kReserved1,
  kClearLabels,
  kLoadDravoTare,
  kSyncTimeWhenLoading,
  kShowNullSellByDate,
  kListSeparator,
  kDebugLevel,
  kShopNameAlignment,
  kLoadShopName,
  kShopNameFont,
  kDeleteFirstFlag,
  kDeleteFtl5800File,
  kNonPcGlazeToPercentageTare,
  kStartLoadStatus,
  kSecondLoadText,
  kSocketPort,
  kSmessRowCount,
  kIngrColCount,
  kSmessColCount,
  kMaxMessRowCount,
  kUseThanksString,
  kThanksString,
  kDebugMode,
  kUseIngHeartSeparator,
  kForceExpDateInDays,
  kPlcShortNameLength,
  kSearchGroup5800,
  kImageSize150x180,
  kIng4600Breaking,
  kMode4600ForceOff,
  kDatetimeInPluName,
  kPluNameLen36,
  kOldFormat11Fields,
  kConfigLinkPort,
  kConfigLinkAddress,
  kConfigLinkPeers,
  kConfigLinkLockTimeout,
  kConfigLinkSessionTimeout,
  kStatusPort,
  kStatusSessions,
  kStatusIdleTimeout,
  kStatusAddress,
  kStatusPeers,
  kHttpFeed,
  kHttpPort,
  kHttpAddress,
  kHttpPeers,
  kHttpSessions,
  kHttpIdleTimeout,
  kUdpReportPort,
  kFtpPort,
  kFtpUser5800,
  kFtpPassword5800,
  kFtpPictureUser5800,
  kFtpPicturePassword5800,
  kFtpUser5300,
  kFtpPassword5300,
  kTwoLineNameEnable,
  kTwoLineNameFont,
  kTwoLineNameLength,
  kAlphaRangeOn,
  kAlphaGroupsCount,
  kToServerData,
  kDigitsRangeOn,
  kDigitsAmount,
  kDeviceCount,
  kDeviceNumber,
  kFullIps,
  kImages,
  kLoadLabels,
  kDeviceTypeCount,
  kDeviceType,
  kBarcodeTypeCount,
  kBarcodeType,
  kBarcodeTypePieceCount,
  kBarcodeTypePiece,
  kUseByInDaysCount,
  kUseByInDays,
  kConstBarcodeCount,
  kConstBarcode,
  kScaleConfigCount,
  kIngrFontSize,
  kMessFontSize,
  kIngrRowCount,
  kLoadSpecMess,
  kPluRange,
  kTcpFtp,
  kDeviceTare,
};

enum class ValueType : uint8_t {
  kInteger,
  kByte,  // an integer of which the low byte is used
  kBool,  // written "1" or "0"; read true for any non-zero integer
  kString,
  kFolder,       // a path, maybe written the Windows way; a relative default lies under home
  kIntegerList,  // ";"-separated integers, one per device position
};

// How one occasion reads a key.
enum class ReadKind : uint8_t {
  kNotRead,
  kPlain,                 // the value, or the read default
  kMoving,                // taken out of COMMON while it is there, then kept in the row's section
  kIfPresent,             // only when present: an absent key keeps the value held
  kIfPresentElseWritten,  // only when present; an absent one gets its written value
  kWrittenBack,           // the value, or the read default, written back each time
  kOrHeld,                // the value, or the value held when absent or unreadable
};

// The occasions that read the file.
enum class Occasion : uint8_t {
  kStart,     // the engine's start steps, once per service start
  kSettings,  // ReadSettings: at start and after each new configuration
  kBatch,     // each batch when it starts
  kReport,    // each UDP report and status query
};

// When the service writes a key itself, and with what.
struct Written {
  std::string_view value = "";
  // Written with the defaults of this section when it is missing; COMMON's
  // defaults carry some SERVER_PARAMETERS keys.
  std::string_view withSection = "";
  bool atStart = false;     // when missing, by the start steps
  bool atSettings = false;  // when missing, by ReadSettings
  bool heldValue = false;   // at ReadSettings, the value held instead of value
};

struct SettingKey {
  Setting id;
  std::string_view section;
  std::string_view key;
  ValueType type = ValueType::kInteger;
  // Numbered by device position: key1 … keyN. The written value goes to key1.
  bool indexed = false;
  // The value taken when the key is absent as it is read; for a list, that of
  // a missing or unreadable entry.
  std::string_view readDefault = "0";
  ReadKind start = ReadKind::kNotRead;
  ReadKind settings = ReadKind::kNotRead;
  ReadKind batch = ReadKind::kNotRead;
  ReadKind report = ReadKind::kNotRead;
  Written written = {};
};

// One row per key of ZEVRASMD.ini. Code names a key by its id and reads and
// writes it through SettingsFile; it never spells a section or key name. The
// read default and the written default differ on purpose in places: both are
// columns. Rows of one section stand in the order the file gets them.
namespace setting_rows {
using enum Setting;
using enum ValueType;
using enum ReadKind;

inline constexpr std::string_view kDefaultExportDir = "SCALEUPLOAD/ExportDir";
inline constexpr std::string_view kDefaultLogoDir = "SCALEUPLOAD";

inline constexpr SettingKey kRows[] = {
    // COMMON
    {.id = kExportDir,
     .section = kCommon,
     .key = "ExportDir",
     .type = kFolder,
     .readDefault = kDefaultExportDir,
     .start = kPlain,
     .settings = kPlain,
     .batch = kPlain,
     .written = {.value = kDefaultExportDir, .withSection = kCommon}},
    {.id = kLogoDir,
     .section = kCommon,
     .key = "LogoDir",
     .type = kFolder,
     .readDefault = kDefaultLogoDir,
     .start = kPlain,
     .settings = kPlain,
     .written = {.value = kDefaultLogoDir, .withSection = kCommon}},
    {.id = kIpAddress,
     .section = kCommon,
     .key = "IPAdress",
     .type = kString,
     .readDefault = "127.0.0.1",
     .batch = kPlain,
     .report = kPlain,
     .written = {.value = "192.168.0.", .withSection = kCommon}},
    {.id = kPluInBarcode,
     .section = kCommon,
     .key = "PluInBarcode",
     .settings = kIfPresent,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kVerInterval,
     .section = kCommon,
     .key = "VerInterval",
     .readDefault = "10",
     .settings = kPlain,
     .written = {.value = "10", .withSection = kCommon}},
    {.id = kFileMask,
     .section = kCommon,
     .key = "FileMask",
     .type = kString,
     .readDefault = ".*",
     .start = kPlain,
     .settings = kPlain,
     .batch = kPlain,
     .written = {.value = "*.*", .withSection = kCommon}},
    {.id = kBarPrefix,
     .section = kCommon,
     .key = "BarPrefix",
     .type = kString,
     .readDefault = "22",
     .start = kPlain,
     .settings = kPlain,
     .batch = kPlain,
     .written = {.value = "22", .withSection = kCommon}},
    {.id = kBarcodeFormat,
     .section = kCommon,
     .key = "BarcodeFormat",
     .readDefault = "5",
     .batch = kPlain,
     .written = {.value = "5", .withSection = kCommon}},
    {.id = kBarcodeFormatPiece,
     .section = kCommon,
     .key = "BarcodeFormatPiece",
     .readDefault = "5",
     .batch = kPlain,
     .written = {.value = "5", .withSection = kCommon}},
    {.id = kLFormatKG,
     .section = kCommon,
     .key = "LFormatKG",
     .readDefault = "17",
     .batch = kPlain,
     .written = {.value = "17", .withSection = kCommon, .atSettings = true}},
    {.id = kLFormatKGNoPrice2,
     .section = kCommon,
     .key = "LFormatKGNoPrice2",
     .readDefault = "18",
     .batch = kPlain,
     .written = {.value = "18", .atSettings = true}},
    {.id = kLFormat100G,
     .section = kCommon,
     .key = "LFormat100G",
     .readDefault = "19",
     .batch = kPlain,
     .written = {.value = "19", .atSettings = true}},
    {.id = kLFormat100GNoPrice2,
     .section = kCommon,
     .key = "LFormat100GNoPrice2",
     .readDefault = "20",
     .batch = kPlain,
     .written = {.value = "20", .atSettings = true}},
    {.id = kLFormatKGPDateOn,
     .section = kCommon,
     .key = "LFormatKG_PDateOn",
     .readDefault = "21",
     .batch = kPlain,
     .written = {.value = "21", .atStart = true}},
    {.id = kLFormatKGNoPrice2PDateOn,
     .section = kCommon,
     .key = "LFormatKGNoPrice2_PDateOn",
     .readDefault = "22",
     .batch = kPlain,
     .written = {.value = "22", .atStart = true, .atSettings = true}},
    {.id = kLFormat100GPDateOn,
     .section = kCommon,
     .key = "LFormat100G_PDateOn",
     .readDefault = "23",
     .batch = kPlain,
     .written = {.value = "23", .atStart = true}},
    {.id = kLFormat100GNoPrice2PDateOn,
     .section = kCommon,
     .key = "LFormat100GNoPrice2_PDateOn",
     .readDefault = "24",
     .batch = kPlain,
     .written = {.value = "24", .atStart = true, .atSettings = true}},
    {.id = kLabelWidth,
     .section = kCommon,
     .key = "LabelWidth",
     .readDefault = "58",
     .batch = kPlain,
     .written = {.value = "58", .withSection = kCommon}},
    {.id = kIngrAutoFormat,
     .section = kCommon,
     .key = "IngrAutoFormat",
     .type = kBool,
     .settings = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kNameAlgorithm,
     .section = kCommon,
     .key = "m_iNameAlgorithm",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kLongBarcode,
     .section = kCommon,
     .key = "LongBarCode",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kTextToOem,
     .section = kCommon,
     .key = "TextToOEM",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kLoadPrice2,
     .section = kCommon,
     .key = "LoadPrice2",
     .type = kBool,
     .batch = kIfPresent,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kImageNumberEnabled,
     .section = kCommon,
     .key = "ImageNumberEnabled",
     .type = kBool,
     .batch = kIfPresent,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kImg10, .section = kCommon, .key = "Img10", .type = kBool, .batch = kIfPresent},
    {.id = kDelUnloadedFiles,
     .section = kCommon,
     .key = "DelUnloadedFiles",
     .type = kBool,
     .batch = kIfPresent},
    {.id = kDeleteOld, .section = kCommon, .key = "DeleteOld", .type = kBool, .batch = kIfPresent},
    // 0 fixed-width records, 1 separated fields, 2 without text records, 3 one scale after another.
    {.id = kImportType,
     .section = kCommon,
     .key = "ImportType",
     .settings = kPlain,
     .written = {.value = "1", .withSection = kCommon}},
    // Where the UDP report goes; empty: nowhere.
    {.id = kMonitorIP,
     .section = kCommon,
     .key = "MonitorIP",
     .type = kString,
     .readDefault = "",
     .start = kIfPresent,
     .written = {.value = "", .withSection = kCommon}},
    // A new file gets the SM-5500 values held before anything is read: off and 0.
    {.id = kSm5500SortAlpha,
     .section = kCommon,
     .key = "SM5500SortAlpha",
     .type = kBool,
     .readDefault = "1",
     .start = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kSm5500ShowButtonNumber,
     .section = kCommon,
     .key = "SM5500ShowButtonNumber",
     .type = kBool,
     .start = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kSm5500ButtonNumberSize,
     .section = kCommon,
     .key = "SM5500ButtonNumberSize",
     .readDefault = "12",
     .start = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    // Devices by number after the IPAdress prefix, or by the full address in FULLIPS.
    {.id = kUsePrefix,
     .section = kCommon,
     .key = "USEPREFIX",
     .type = kBool,
     .readDefault = "1",
     .batch = kPlain,
     .report = kPlain,
     .written = {.value = "1", .withSection = kCommon}},
    {.id = kMonitorPictures,
     .section = kCommon,
     .key = "MonitorPictures",
     .type = kBool,
     .start = kPlain,
     .settings = kIfPresent,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    // Written, never read.
    {.id = kConfiguratorWork,
     .section = kCommon,
     .key = "ConfiguratorWork",
     .type = kBool,
     .written = {.value = "0", .withSection = kCommon, .atStart = true}},
    {.id = kUseConfigurator,
     .section = kCommon,
     .key = "UseConfigurator",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kAllUnloadedToBad,
     .section = kCommon,
     .key = "AllUnloadedToBad",
     .type = kBool,
     .batch = kPlain,
     .written = {.atSettings = true, .heldValue = true}},
    {.id = kDaysForLog,
     .section = kCommon,
     .key = "DaysForLog",
     .start = kPlain,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kDaysForBad,
     .section = kCommon,
     .key = "DaysForBad",
     .start = kPlain,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    // Seconds a file must stay unchanged before it is taken, where the system
    // cannot tell whether another program still writes it.
    {.id = kFileSettleTime,
     .section = kCommon,
     .key = "FileSettleTime",
     .readDefault = "2",
     .batch = kPlain},
    // Megabytes; a larger file in ExportDir is refused, far above any real one.
    {.id = kMaxImportFileSize,
     .section = kCommon,
     .key = "MaxImportFileSize",
     .readDefault = "512",
     .batch = kPlain},
    // Megabytes; a larger picture in ExportDir is refused unread. A camera's
    // photo fits; the scales show 150 x 180 pixels.
    {.id = kMaxPictureFileSize,
     .section = kCommon,
     .key = "MaxPictureFileSize",
     .readDefault = "16",
     .batch = kPlain},
    // Seconds: a file kept for another attempt rests VerInterval after its first
    // failure, twice as long after each next one, but never longer than this.
    {.id = kRetryMaxPause,
     .section = kCommon,
     .key = "RetryMaxPause",
     .readDefault = "1800",
     .batch = kPlain},
    // Failed attempts after which a kept file goes to unsent.
    {.id = kRetryAttempts,
     .section = kCommon,
     .key = "RetryAttempts",
     .readDefault = "10",
     .batch = kPlain},
    {.id = kFtpTimeout,
     .section = kCommon,
     .key = "FtpTimeout",
     .readDefault = "100",
     .batch = kPlain,
     .written = {.value = "100", .atSettings = true}},
    // Each scale gets only the PLU records that differ from what it holds,
    // and the deletions; off, every load sends the whole file.
    {.id = kDeltaLoads, .section = kCommon, .key = "DeltaLoads", .type = kBool, .batch = kPlain},
    // Days after which a scale loaded with DeltaLoads gets the whole file
    // again, in case it was cleared or replaced by hand; 0: every load.
    {.id = kFullLoadDays,
     .section = kCommon,
     .key = "FullLoadDays",
     .readDefault = "7",
     .batch = kPlain},
    {.id = kReserved1,
     .section = kCommon,
     .key = "Reserved1",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kClearLabels,
     .section = kCommon,
     .key = "ClearLabels",
     .type = kBool,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .atSettings = true}},
    {.id = kLoadDravoTare,
     .section = kCommon,
     .key = "LoadDravoTare",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kSyncTimeWhenLoading,
     .section = kCommon,
     .key = "SyncTimeWhenLoading",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kShowNullSellByDate,
     .section = kCommon,
     .key = "ShowNullSellByDate",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    // Its first character separates the fields; absent: the system's separator.
    {.id = kListSeparator,
     .section = kCommon,
     .key = "ListSeparator",
     .type = kString,
     .readDefault = "",
     .start = kPlain},
    {.id = kDebugLevel,
     .section = kCommon,
     .key = "DebugLevel",
     .readDefault = "2",
     .settings = kIfPresentElseWritten,
     .written = {.value = "2"}},
    {.id = kShopNameAlignment,
     .section = kCommon,
     .key = "ShopNameAligment",
     .settings = kIfPresent},
    {.id = kLoadShopName,
     .section = kCommon,
     .key = "LoadSN",
     .type = kBool,
     .settings = kIfPresent},
    // SNFONT1 … SNFONT8: the font of each shop name line.
    {.id = kShopNameFont,
     .section = kCommon,
     .key = "SNFONT",
     .type = kByte,
     .indexed = true,
     .readDefault = "10",
     .settings = kIfPresent},
    {.id = kDeleteFirstFlag,
     .section = kCommon,
     .key = "DeleteFirstFlag",
     .type = kBool,
     .settings = kIfPresentElseWritten,
     .written = {.value = "0"}},
    {.id = kDeleteFtl5800File,
     .section = kCommon,
     .key = "DeleteFtl5800File",
     .type = kBool,
     .readDefault = "1",
     .settings = kWrittenBack},
    {.id = kNonPcGlazeToPercentageTare,
     .section = kCommon,
     .key = "NonPcGlazeToPercentageTare",
     .type = kBool,
     .settings = kIfPresentElseWritten,
     .written = {.value = "0"}},
    {.id = kStartLoadStatus,
     .section = kCommon,
     .key = "startLoadStatus",
     .type = kBool,
     .batch = kPlain},
    {.id = kSecondLoadText,
     .section = kCommon,
     .key = "secondLoadText",
     .type = kBool,
     .batch = kPlain},

    // SERVER_PARAMETERS
    // Base of the scales' TCP ports.
    {.id = kSocketPort,
     .section = kServerParameters,
     .key = "SocketPort",
     .readDefault = "2000",
     .batch = kPlain,
     .written = {.value = "2000", .withSection = kCommon}},
    {.id = kSmessRowCount,
     .section = kServerParameters,
     .key = "SMESSROWCount",
     .readDefault = "8",
     .settings = kMoving,
     .written = {.value = "8", .withSection = kCommon}},
    {.id = kIngrColCount,
     .section = kServerParameters,
     .key = "INGRCOLCount",
     .readDefault = "100",
     .settings = kMoving,
     .written = {.value = "100", .withSection = kCommon}},
    {.id = kSmessColCount,
     .section = kServerParameters,
     .key = "SMESSCOLCount",
     .readDefault = "100",
     .settings = kMoving,
     .written = {.value = "100", .withSection = kCommon}},
    {.id = kMaxMessRowCount,
     .section = kServerParameters,
     .key = "MaxMessRowCount",
     .readDefault = "8",
     .start = kMoving,
     .settings = kMoving,
     .written = {.value = "8", .withSection = kCommon}},
    {.id = kUseThanksString,
     .section = kServerParameters,
     .key = "UseThanksString",
     .type = kBool,
     .settings = kMoving,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kCommon}},
    {.id = kThanksString,
     .section = kServerParameters,
     .key = "ThanksString",
     .type = kString,
     .readDefault = "",
     .settings = kMoving,
     .batch = kPlain,
     .written = {.value = "", .withSection = kCommon}},
    // The log level filter.
    {.id = kDebugMode,
     .section = kServerParameters,
     .key = "DebugMode",
     .readDefault = "3",
     .settings = kMoving},
    {.id = kUseIngHeartSeparator,
     .section = kServerParameters,
     .key = "UseIngHeartSeparator",
     .settings = kMoving},
    {.id = kForceExpDateInDays,
     .section = kServerParameters,
     .key = "ForceExpDateInDays",
     .type = kByte,
     .settings = kMoving},
    {.id = kPlcShortNameLength,
     .section = kServerParameters,
     .key = "PlcShortNameLength",
     .readDefault = "25",
     .settings = kMoving},
    {.id = kSearchGroup5800,
     .section = kServerParameters,
     .key = "SearchGroup5800",
     .settings = kMoving},
    {.id = kImageSize150x180,
     .section = kServerParameters,
     .key = "ImageSize150x180",
     .type = kBool,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .atSettings = true}},
    {.id = kIng4600Breaking,
     .section = kServerParameters,
     .key = "Ing4600Breaking",
     .type = kBool,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .atSettings = true}},
    {.id = kMode4600ForceOff,
     .section = kServerParameters,
     .key = "Mode4600ForceOff",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kDatetimeInPluName,
     .section = kServerParameters,
     .key = "DatetimeInPLUName",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kPluNameLen36,
     .section = kServerParameters,
     .key = "PluNameLen36",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    {.id = kOldFormat11Fields,
     .section = kServerParameters,
     .key = "OldFormat11Fields",
     .type = kBool,
     .batch = kPlain,
     .written = {.value = "0", .atSettings = true}},
    // The service's own ports, movable by hand for tests beside a running service; never written.
    {.id = kConfigLinkPort,
     .section = kServerParameters,
     .key = "ConfigLinkPort",
     .readDefault = "3057",
     .start = kPlain},
    // The address the configuration link listens on.
    {.id = kConfigLinkAddress,
     .section = kServerParameters,
     .key = "ConfigLinkAddress",
     .type = kString,
     .readDefault = "0.0.0.0",
     .start = kPlain},
    // Who may configure the service: ";"-separated addresses, or beginnings of
    // addresses ending in "." such as "192.168.0.". Both programs normally share
    // one machine, so only loopback by default.
    {.id = kConfigLinkPeers,
     .section = kServerParameters,
     .key = "ConfigLinkPeers",
     .type = kString,
     .readDefault = "127.",
     .start = kPlain},
    // Seconds after which a lock taken over the link lapses by itself, so that a
    // configurator that crashed or was forgotten cannot hold the loads. Never written.
    {.id = kConfigLinkLockTimeout,
     .section = kServerParameters,
     .key = "ConfigLinkLockTimeout",
     .readDefault = "600",
     .start = kPlain},
    // Seconds a link session may last in all, however busy its peer keeps it. Never written.
    {.id = kConfigLinkSessionTimeout,
     .section = kServerParameters,
     .key = "ConfigLinkSessionTimeout",
     .readDefault = "120",
     .start = kPlain},
    {.id = kStatusPort,
     .section = kServerParameters,
     .key = "StatusPort",
     .readDefault = "3058",
     .start = kPlain},
    // Status sessions at once; when all are held, the one idle the longest makes
    // room for the next connection. Never written.
    {.id = kStatusSessions,
     .section = kServerParameters,
     .key = "StatusSessions",
     .readDefault = "32",
     .start = kPlain},
    // Seconds after which a status session that asked nothing is closed. Never written.
    {.id = kStatusIdleTimeout,
     .section = kServerParameters,
     .key = "StatusIdleTimeout",
     .readDefault = "300",
     .start = kPlain},
    // The address the status query listens on.
    {.id = kStatusAddress,
     .section = kServerParameters,
     .key = "StatusAddress",
     .type = kString,
     .readDefault = "0.0.0.0",
     .start = kPlain},
    // Who may ask the status, written as ConfigLinkPeers; empty: every peer, as
    // monitors anywhere in the shop have always been served.
    {.id = kStatusPeers,
     .section = kServerParameters,
     .key = "StatusPeers",
     .type = kString,
     .readDefault = "",
     .start = kPlain},
    // The HTTP status feed (JSON, metrics, a page) for the shop's monitoring: off
    // unless switched on. Never written.
    {.id = kHttpFeed,
     .section = kServerParameters,
     .key = "HttpFeed",
     .type = kBool,
     .start = kPlain},
    {.id = kHttpPort,
     .section = kServerParameters,
     .key = "HttpPort",
     .readDefault = "3060",
     .start = kPlain},
    // Loopback unless the shop's monitoring lives on another machine.
    {.id = kHttpAddress,
     .section = kServerParameters,
     .key = "HttpAddress",
     .type = kString,
     .readDefault = "127.0.0.1",
     .start = kPlain},
    // Who may read the feed, written as ConfigLinkPeers.
    {.id = kHttpPeers,
     .section = kServerParameters,
     .key = "HttpPeers",
     .type = kString,
     .readDefault = "127.",
     .start = kPlain},
    // Feed connections at once; when all are held, the one idle the longest
    // makes room for the next. Never written.
    {.id = kHttpSessions,
     .section = kServerParameters,
     .key = "HttpSessions",
     .readDefault = "16",
     .start = kPlain},
    // Seconds a feed connection may stay without a whole request. Never written.
    {.id = kHttpIdleTimeout,
     .section = kServerParameters,
     .key = "HttpIdleTimeout",
     .readDefault = "10",
     .start = kPlain},
    {.id = kUdpReportPort,
     .section = kServerParameters,
     .key = "UdpReportPort",
     .readDefault = "19200",
     .start = kPlain},
    {.id = kFtpPort,
     .section = kServerParameters,
     .key = "FtpPort",
     .readDefault = "21",
     .start = kPlain},
    // The scales' factory FTP accounts; a shop that changed them sets them by hand. Never
    // written, never logged.
    {.id = kFtpUser5800,
     .section = kServerParameters,
     .key = "FtpUser5800",
     .type = kString,
     .readDefault = media::kFactoryUser5800,
     .batch = kPlain},
    {.id = kFtpPassword5800,
     .section = kServerParameters,
     .key = "FtpPassword5800",
     .type = kString,
     .readDefault = media::kFactoryPassword5800,
     .batch = kPlain},
    {.id = kFtpPictureUser5800,
     .section = kServerParameters,
     .key = "FtpPictureUser5800",
     .type = kString,
     .readDefault = media::kFactoryPictureUser5800,
     .batch = kPlain},
    {.id = kFtpPicturePassword5800,
     .section = kServerParameters,
     .key = "FtpPicturePassword5800",
     .type = kString,
     .readDefault = media::kFactoryPicturePassword5800,
     .batch = kPlain},
    {.id = kFtpUser5300,
     .section = kServerParameters,
     .key = "FtpUser5300",
     .type = kString,
     .readDefault = media::kFactoryUser5300,
     .batch = kPlain},
    {.id = kFtpPassword5300,
     .section = kServerParameters,
     .key = "FtpPassword5300",
     .type = kString,
     .readDefault = media::kFactoryPassword5300,
     .batch = kPlain},

    // PLUNAME_TWO_LINES: the read default is the value held, these at start.
    {.id = kTwoLineNameEnable,
     .section = kPluNameTwoLines,
     .key = "Enable",
     .type = kBool,
     .batch = kOrHeld,
     .written = {.atSettings = true, .heldValue = true}},
    {.id = kTwoLineNameFont,
     .section = kPluNameTwoLines,
     .key = "Font",
     .type = kString,
     .readDefault = "m2",
     .batch = kOrHeld,
     .written = {.atSettings = true, .heldValue = true}},
    {.id = kTwoLineNameLength,
     .section = kPluNameTwoLines,
     .key = "Length",
     .readDefault = "30",
     .batch = kOrHeld,
     .written = {.atSettings = true, .heldValue = true}},

    // MODE_RANGES
    {.id = kAlphaRangeOn,
     .section = kModeRanges,
     .key = "AlphaRangeON",
     .type = kBool,
     .start = kPlain},
    {.id = kAlphaGroupsCount, .section = kModeRanges, .key = "AlphaGroupsCount", .start = kPlain},
    // Two bytes per alphabetical group, ";"-separated.
    {.id = kToServerData,
     .section = kModeRanges,
     .key = "ToServerData",
     .type = kString,
     .readDefault = "",
     .start = kPlain},
    {.id = kDigitsRangeOn,
     .section = kModeRanges,
     .key = "DigitsRangeON",
     .type = kBool,
     .start = kPlain},
    {.id = kDigitsAmount,
     .section = kModeRanges,
     .key = "DigitsAmount",
     .readDefault = "20",
     .start = kPlain},

    // The device sections, by position. The report reads the count with its own default.
    {.id = kDeviceCount,
     .section = kDevices,
     .key = "TotalNumber",
     .batch = kPlain,
     .report = kOrHeld,
     .written = {.value = "1", .withSection = kDevices}},
    {.id = kDeviceNumber,
     .section = kDevices,
     .key = "Scale",
     .indexed = true,
     .batch = kPlain,
     .report = kPlain,
     .written = {.value = "91", .withSection = kDevices}},
    // The full addresses, ";"-separated, when USEPREFIX is off.
    {.id = kFullIps,
     .section = kDevices,
     .key = "FULLIPS",
     .type = kString,
     .readDefault = "",
     .batch = kPlain,
     .report = kPlain,
     .written = {.value = "", .withSection = kDevices}},
    // Per device 11 ";"-separated picture numbers, -1 for none; devices "|"-separated.
    {.id = kImages,
     .section = kDevices,
     .key = "IMAGES",
     .type = kString,
     .readDefault = "",
     .batch = kPlain,
     .written = {.value = "-1;-1;-1;-1;-1", .withSection = kDevices}},
    {.id = kLoadLabels,
     .section = kDevices,
     .key = "LoadLables",
     .type = kIntegerList,
     .batch = kPlain,
     .written = {.value = "", .withSection = kDevices}},
    {.id = kDeviceTypeCount,
     .section = kDeviceTypes,
     .key = "TotalNumber",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kDeviceTypes}},
    {.id = kDeviceType,
     .section = kDeviceTypes,
     .key = "Scale",
     .indexed = true,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kDeviceTypes}},
    {.id = kBarcodeTypeCount,
     .section = kDeviceBarcodeTypes,
     .key = "TotalNumber",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kDeviceBarcodeTypes}},
    {.id = kBarcodeType,
     .section = kDeviceBarcodeTypes,
     .key = "Scale",
     .type = kByte,
     .indexed = true,
     .batch = kPlain,
     .written = {.value = "5", .withSection = kDeviceBarcodeTypes}},
    {.id = kBarcodeTypePieceCount,
     .section = kDeviceBarcodeTypesPiece,
     .key = "TotalNumber",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kDeviceBarcodeTypesPiece}},
    {.id = kBarcodeTypePiece,
     .section = kDeviceBarcodeTypesPiece,
     .key = "Scale",
     .type = kByte,
     .indexed = true,
     .batch = kPlain,
     .written = {.value = "5", .withSection = kDeviceBarcodeTypesPiece}},
    {.id = kUseByInDaysCount,
     .section = kDeviceUseByInDays,
     .key = "TotalNumber",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kDeviceUseByInDays}},
    {.id = kUseByInDays,
     .section = kDeviceUseByInDays,
     .key = "Scale",
     .type = kBool,
     .indexed = true,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kDeviceUseByInDays}},
    {.id = kConstBarcodeCount,
     .section = kDeviceConstBC,
     .key = "TotalNumber",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kDeviceConstBC}},
    {.id = kConstBarcode,
     .section = kDeviceConstBC,
     .key = "Scale",
     .type = kBool,
     .indexed = true,
     .batch = kPlain,
     .written = {.value = "0", .withSection = kDeviceConstBC}},
    // Written by the configuration link only.
    {.id = kScaleConfigCount, .section = kScaleConfigs, .key = "TotalNumber"},
    {.id = kIngrFontSize,
     .section = kScaleConfigs,
     .key = "IngrFontSize",
     .type = kIntegerList,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kScaleConfigs}},
    {.id = kMessFontSize,
     .section = kScaleConfigs,
     .key = "MessFontSize",
     .type = kIntegerList,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kScaleConfigs}},
    // Values above 100 are used as 100.
    {.id = kIngrRowCount,
     .section = kScaleConfigs,
     .key = "IngrRowCount",
     .type = kIntegerList,
     .readDefault = "7",
     .batch = kPlain,
     .written = {.value = "7", .withSection = kScaleConfigs}},
    {.id = kLoadSpecMess,
     .section = kScaleConfigs,
     .key = "LoadSpecMess",
     .type = kIntegerList,
     .readDefault = "1",
     .batch = kPlain,
     .written = {.value = "1", .withSection = kScaleConfigs}},
    {.id = kPluRange,
     .section = kScaleConfigs,
     .key = "PluRange",
     .type = kIntegerList,
     .batch = kPlain},
    // 1: the scale is loaded by FTP.
    {.id = kTcpFtp,
     .section = kScaleConfigs,
     .key = "TcpFtp",
     .type = kIntegerList,
     .batch = kPlain},
    {.id = kDeviceTare,
     .section = kScaleConfigs,
     .key = "DeviceTare",
     .type = kIntegerList,
     .batch = kPlain},
};
}  // namespace setting_rows

inline constexpr const auto& kSettingKeys = setting_rows::kRows;

// A new key needs an id, its row in the order of the ids, and this count.
static_assert(std::size(kSettingKeys) == 135);

namespace setting_rows {

consteval bool RowsStandInTheOrderOfTheirIds() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsStandInTheOrderOfTheirIds());

consteval bool IsNumber(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numbers have numbers for defaults and switches 0 or 1; moving keys move to SERVER_PARAMETERS.
consteval bool DefaultsFitTheirTypes() {
  for (const auto& row : kRows) {
    const std::string_view written = row.written.value;
    switch (row.type) {
      case kBool:
        if (row.readDefault != "0" && row.readDefault != "1") return false;
        if (written != "" && written != "0" && written != "1") return false;
        break;
      case kInteger:
      case kByte:
      case kIntegerList:
        if (!IsNumber(row.readDefault) || !(written.empty() || IsNumber(written))) return false;
        break;
      case kString:
      case kFolder:
        break;
    }
    bool moving = row.start == kMoving || row.settings == kMoving;
    if (moving && row.section != kServerParameters) return false;
  }
  return true;
}
static_assert(DefaultsFitTheirTypes());

}  // namespace setting_rows

constexpr const SettingKey& KeyOf(Setting id) {
  return kSettingKeys[static_cast<size_t>(id)];
}

// The read default as a number; a bool's is 1 or 0.
constexpr int DefaultInteger(Setting id) {
  std::string_view text = KeyOf(id).readDefault;
  bool negative = !text.empty() && text.front() == '-';
  int value = 0;
  for (char c : text.substr(negative ? 1 : 0)) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

constexpr bool DefaultBool(Setting id) {
  return DefaultInteger(id) != 0;
}

constexpr std::string_view DefaultText(Setting id) {
  return KeyOf(id).readDefault;
}

}  // namespace runtime
