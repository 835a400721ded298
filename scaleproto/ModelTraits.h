#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "scaleproto/FtpFacts.h"

namespace scalelink {

// How a model takes its date and time.
enum class TimeRecordKind {
  kBcd,            // 14-byte packet of file 4E
  kBcdWithLength,  // 16-byte packet of file 4E with a record length
  kSm120Text,      // text record of file 4E sent with SendRecordSm120
  kCsvFile,        // DAT0UALL.CSV uploaded by FTP
};

// How a glaze value of the load reaches the PLU record.
enum class GlazeKind {
  kNetShare,                   // NetValue := the net share x 100
  kPercentTare,                // GlazePercent in the Extra block
  kPercentTareWhenConfigured,  // kPercentTare with NonPcGlazeToPercentageTare, else kNetShare
  kCsvValue,                   // GlazeValue of the CSV line
};

// Layout of the second price block of the PLU record.
enum class Price2Layout {
  kZeroBlock,  // 32 zero digits, no Extra status bit
  kFullBlock,  // constant digits, marker, glaze; Status5 bit 7
};

// Everything that differs between scale models, one row per device type code.
// Code reads the columns; it never tests type numbers itself. The defaults are
// the plain TCP scale; a row names only what its model does differently, so a
// new column needs a default here and a value in the rows that differ.
struct ModelTraits {
  int deviceType = 0;
  std::string_view model = "";
  // PLU, deletion and key data go into CSV files instead of records.
  bool csvRecords = false;
  TimeRecordKind timeRecord = TimeRecordKind::kBcd;
  // A PLU record answered by a closed connection is sent again after reconnecting.
  bool reconnectWhenClosed = false;
  // Texts go on from cp866 to ISO 8859-5.
  bool iso8859Texts = false;
  GlazeKind glaze = GlazeKind::kNetShare;
  Price2Layout price2Layout = Price2Layout::kFullBlock;
  // The second price travels as the difference price - price 2.
  bool price2AsDifference = false;
  uint8_t price2Marker = 0x7F;
  // Barcode data is BarPrefix followed by the item code from its third character.
  bool barcodeWithBarPrefix = false;
  // PluInBarcode takes the PLU number out of the item code.
  bool pluFromItemCode = false;
  // A shelf life marked "P" is a packing date.
  bool packingDates = false;
  // Barcode flags, name layout and ingredient width of loading one by one (ImportType 3).
  bool oneByOneBench = false;
  // Line limits of a one-line name by font s1..s5, m1..m5; none: no one-line name.
  std::optional<std::array<uint8_t, 10>> oneLineNameLimits = std::nullopt;
  // Fonts F0..F4 of the automatic name layout on 58 mm labels.
  std::array<uint8_t, 5> nameFonts58{9, 7, 8, 4, 7};
  // Font of both lines of a name split in two with a short second line; 0: F1.
  uint8_t splitNameFont = 0;
  // Ingredient line width before the font correction.
  int ingredientWidth = 70;
  // A fourth name line always ends with a form feed.
  bool nameLine4FormFeed = true;
  // Loading one by one (ImportType 3) builds the two-group keyboard; otherwise the
  // key list follows the shop name when labels are loaded.
  bool twoGroupKeyboard = false;
  // MODE_RANGES builds this model's groups and keys from ranges.
  bool rangeKeyboard = false;
  // The pictures of the export folder reach this model by FTP.
  bool exportPicturesByFtp = false;
  // FTP accounts, folders and the names of the CSV, time and picture files.
  const media::FtpFacts* ftp = &media::kFtpFactsLinux;
  // Group of a PLU loaded by FTP that no key line puts in a group.
  uint16_t ftpGroupFallback = 997;
  // CSV lines write PLU, label format, group and picture numbers without leading zeros.
  bool csvPlainNumbers = false;
  // The ingredient clearing line of the CSV text ends in a comma.
  bool ingredientClearComma = false;
  // The first empty ingredient line ends a PLU's ingredient lines.
  bool emptyIngredientEnds = false;
  // ShopNameAligment may ask the scale to align the shop name lines.
  bool shopNameAlignment = true;
  // Keyboard layout files are the retail chain's: every key is regrouped into
  // fixed alphabetical and numeric groups.
  bool chainKeyboardLayout = false;
};

// The row of a device type; unknown codes get the row of the plain scale.
const ModelTraits& TraitsOf(int deviceType);
// Whether the table has a row of its own for the device type.
bool IsKnownDeviceType(int deviceType);

}  // namespace scalelink
