/*
 * A fixed table of model rows, looked up by device type with a linear scan; each row sets only the
 * fields that differ from the ModelTraits defaults.
 */
#include "scaleproto/ModelTraits.h"

#include <iterator>

namespace scalelink {
namespace {

using Limits = std::array<uint8_t, 10>;
// Line limits shared by the rows of device types 9, 11 and 13.
constexpr Limits kLimitsLinux{72, 72, 54, 54, 39, 43, 30, 27, 27, 19};

// Designated initializers must follow the field order of ModelTraits, so a value added to a row
// goes in its declaration position or the table does not compile. Each device type code appears
// once, since the scans return the first match.
constexpr ModelTraits kTraits[] = {
    {.deviceType = 0,
     .model = "SM-80/300/500/5000",
     .price2Layout = Price2Layout::kZeroBlock,
     .oneLineNameLimits = Limits{75, 64, 55, 55, 40, 37, 31, 28, 28, 20}},
    {.deviceType = 1, .model = "SM 100/5100"},
    {.deviceType = 2, .model = "Self-Service (SM 300/90)"},
    {.deviceType = 3, .model = "bench platform DI/DP/DPS 90", .barcodeWithBarPrefix = true},
    {.deviceType = 4, .model = "3600 series"},
    {.deviceType = 5, .model = "DIGI SM 700/800", .iso8859Texts = true, .pluFromItemCode = true},
    {.deviceType = 6, .model = "DIGI SM 100/kb"},
    {.deviceType = 7, .model = "DIGI SM 500(120)"},
    {.deviceType = 8,
     .model = "Bench (SM 300/90)",
     .timeRecord = TimeRecordKind::kBcdWithLength,
     .reconnectWhenClosed = true,
     .glaze = GlazeKind::kPercentTareWhenConfigured,
     .price2AsDifference = true,
     .price2Marker = 0x00,
     .packingDates = true,
     .oneByOneBench = true,
     .oneLineNameLimits = Limits{73, 62, 55, 55, 40, 35, 31, 26, 26, 20},
     .shopNameAlignment = false},
    {.deviceType = 9,
     .model = "SM-5000 BS",
     .glaze = GlazeKind::kPercentTare,
     .oneLineNameLimits = kLimitsLinux,
     .twoGroupKeyboard = true,
     .exportPicturesByFtp = true,
     .chainKeyboardLayout = true},
    {.deviceType = 10,
     .model = "SM 120",
     .csvRecords = true,
     .timeRecord = TimeRecordKind::kSm120Text,
     .nameLine4FormFeed = false,
     .ftp = &media::kFtpFactsSm120,
     .ingredientClearComma = true},
    {.deviceType = 11,
     .model = "SM-5300",
     .glaze = GlazeKind::kPercentTare,
     .oneLineNameLimits = kLimitsLinux,
     .twoGroupKeyboard = true,
     .exportPicturesByFtp = true},
    {.deviceType = 12,
     .model = "RM-5800",
     .csvRecords = true,
     .timeRecord = TimeRecordKind::kCsvFile,
     .glaze = GlazeKind::kCsvValue,
     .oneLineNameLimits = Limits{97, 97, 73, 43, 25, 32, 22, 21, 14, 12},
     .nameFonts58 = {7, 5, 6, 4, 5},
     .splitNameFont = 3,
     .ingredientWidth = 68,
     .rangeKeyboard = true,
     .exportPicturesByFtp = true,
     .ftp = &media::kFtpFactsRm5800,
     .ftpGroupFallback = 0,
     .csvPlainNumbers = true,
     .emptyIngredientEnds = true},
    {.deviceType = 13,
     .model = "SM-5500",
     .glaze = GlazeKind::kPercentTare,
     .oneLineNameLimits = kLimitsLinux},
};

// Pins the row count at 14: adding or removing a row means changing this number too.
static_assert(std::size(kTraits) == 14);

}  // namespace

// Same scan as TraitsOf, so the two agree on which codes have rows.
bool IsKnownDeviceType(int deviceType) {
  for (const auto& row : kTraits) {
    if (row.deviceType == deviceType) return true;
  }
  return false;
}

const ModelTraits& TraitsOf(int deviceType) {
  for (const auto& row : kTraits) {
    if (row.deviceType == deviceType) return row;
  }
  // An unknown code gets the first row, device type 0: TraitsOf(42) and TraitsOf(0) give the same
  // row, so callers that must tell them apart use IsKnownDeviceType.
  return kTraits[0];
}

}  // namespace scalelink
