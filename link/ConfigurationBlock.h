#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/Codec.h"
#include "link/Wire.h"

namespace linkformat {

// One device of the block: a device of the registry that is not a packer.
struct BlockDevice {
  std::array<uint8_t, 4> address{};  // carried only when USEPREFIX is off
  std::array<int, 11> pictures{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // -1: none
  bool loadLabels = false;
  uint8_t ingrFontSize = 0;
  uint8_t messFontSize = 0;
  uint8_t ingrRowCount = 0;
  uint8_t loadSpecMess = 0;
  uint8_t frozenProducts = 0;  // stored as PluRange
  uint8_t tcpFtpMode = 0;
  uint8_t deviceTare = 0;
  uint8_t number = 0;  // last octet of its address
  uint8_t type = 0;    // as sent: the configurator sends 1 and 6 as 8, 7 as 2
  // The optional per-device fields, in the block's order.
  uint8_t barcodeFormat = 0;
  uint8_t barcodeFormatPiece = 0;
  bool useByInDays = false;
  bool constBarcode = false;

  bool operator==(const BlockDevice&) const = default;
};

// The configuration block, field by field in the order it travels. Texts are
// the bytes the wire carries (Windows-1251).
struct ConfigurationBlock {
  VersionNumbers configuratorVersion;
  bool digitsRangeOn = false;
  uint16_t digitsAmount = 20;
  bool alphaRangeOn = false;
  // Two bytes per alphabetical group: the first and the last letter's position.
  std::vector<uint8_t> alphaGroups;
  bool sm5500SortAlpha = false;
  bool sm5500ShowButtonNumber = false;
  uint8_t sm5500ButtonNumberSize = 12;
  bool monitorPictures = false;
  bool loadPrice2 = false;
  bool imageNumberEnabled = false;
  bool img10 = false;
  bool delUnloadedFiles = false;
  bool useConfigurator = false;
  bool allUnloadedToBad = false;
  uint8_t daysForLog = 0;
  uint8_t daysForBad = 0;
  bool reserved1 = false;
  bool clearLabels = true;
  uint8_t ftpTimeout = 100;
  bool loadDravoTare = false;
  bool syncTimeWhenLoading = false;
  bool ingrAutoFormat = false;
  uint8_t shopNameAlignment = 0;
  bool loadShopName = false;
  std::array<uint8_t, 8> shopNameFonts{10, 10, 10, 10, 10, 10, 10, 10};
  uint16_t pluInBarcode = 0;
  uint16_t verInterval = 10;
  uint8_t barcodeFormat = 5;
  uint8_t barcodeFormatPiece = 5;
  uint8_t lFormatKG = 17;
  uint8_t lFormatKGNoPrice2 = 18;
  uint8_t lFormatKGNoPrice2PDateOn = 22;
  uint8_t lFormatKGPDateOn = 21;
  uint8_t lFormat100G = 19;
  uint8_t lFormat100GPDateOn = 23;
  uint8_t lFormat100GNoPrice2PDateOn = 24;
  uint8_t lFormat100GNoPrice2 = 20;
  uint8_t labelWidth = 58;
  bool nameAlgorithm = false;
  std::array<uint8_t, 3> ipPrefix{192, 168, 0};
  bool textToOem = false;
  bool longBarcode = false;
  uint8_t importType = 1;
  bool usePrefix = true;
  bool startLoadStatus = false;
  bool secondLoadText = false;
  std::vector<BlockDevice> devices;
  std::string exportDir;
  std::string logoDir;
  std::string fileMask;
  std::string barPrefix;
  // How many of the three optional per-device fields (barcode formats, use-by
  // type, constant barcode) the block carries; the configurator sends all.
  int optionalFields = 3;

  bool operator==(const ConfigurationBlock&) const = default;
};

// From the first byte 0x07 to the last 0x04; false with a reason when the
// block breaks a limit or holds a value the wire cannot carry.
bool WriteConfigurationBlock(const ConfigurationBlock& block, std::vector<uint8_t>& bytes,
                             std::string& reason);
// bytes from the first byte 0x07. Incomplete while they are a correct
// beginning shorter than every limit.
ReadOutcome ReadConfigurationBlock(std::span<const uint8_t> bytes, ConfigurationBlock& block);

}  // namespace linkformat
