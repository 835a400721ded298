/*
 * Turns a registry snapshot into the byte blocks sent over the link. BuildConfigurationBlock fills
 * a linkformat::ConfigurationBlock from the common settings and the devices that are not packers.
 * BuildMarkersBlock fills a MarkersBlock from the markers settings and the packers that PackersOf
 * collects. Both hand the filled struct to the linkformat writer, which produces the bytes and may
 * report its own reason. In the configuration block, each int that must fit a narrower field
 * passes through one FieldFitter that shares the caller's reason string, so the first misfit is
 * remembered and the build fails before anything is written.
 */
#include "configurator/data/LinkBlocks.h"

#include <limits>

#include "configurator/data/AddressForms.h"
#include "configurator/data/DeviceModels.h"

namespace configurator {
namespace {

// Settings into the block's fields; the first value that does not fit is the reason.
class FieldFitter {
 public:
  // Holds a reference to the caller's reason, so that string must outlive the fitter. An empty
  // reason means no misfit has been seen yet, which is why BuildConfigurationBlock clears it
  // first.
  explicit FieldFitter(std::string& reason) : reason_(reason) {}

  template <class Field>
  Field Fit(int value, const char* what) {
    // Negative values and values above the field's maximum fail alike. For uint8_t, both 256 and
    // -1 record a reason and give 0, while 255 passes unchanged. For uint16_t the limit is 65535.
    if (value < 0 || value > std::numeric_limits<Field>::max()) {
      // Only the first misfit is kept, so later bad fields cannot overwrite the reason that names
      // it.
      if (reason_.empty()) {
        // For example, DaysForLog 300 gives "DaysForLog 300 does not fit its field".
        reason_ = std::string(what) + " " + std::to_string(value) + " does not fit its field";
      }
      // The zero only fills the field. The caller checks reason before the block is written, so
      // this value is never sent.
      return 0;
    }
    return static_cast<Field>(value);
  }
  uint8_t Byte(int value, const char* what) { return Fit<uint8_t>(value, what); }

 private:
  std::string& reason_;
};

// Builds one device entry of the configuration block. Narrow fields are checked through the shared
// fitter, and bools are sent as 0 or 1.
linkformat::BlockDevice BlockDeviceOf(const DeviceFields& d, const CommonSettings& s,
                                      FieldFitter& fit) {
  linkformat::BlockDevice device;
  // An IP that does not parse becomes 0, which leaves every address byte zero. Byte i takes bits
  // 8*i..8*i+7 of the packed number, low byte first.
  const uint32_t packed = NumberToInAddr(IpToNumber(d.ip).value_or(0));
  for (size_t i = 0; i < device.address.size(); ++i) {
    device.address[i] = static_cast<uint8_t>(packed >> (8 * i));
  }
  device.pictures = d.pictIndex;
  device.loadLabels = d.loadLabels;
  device.ingrFontSize = fit.Byte(d.ingrFontSize, "IngrFontSize");
  device.messFontSize = fit.Byte(d.messFontSize, "MessFontSize");
  device.ingrRowCount = fit.Byte(d.ingrRowCount, "IngrRowCount");
  device.loadSpecMess = d.loadspecMess ? 1 : 0;
  device.frozenProducts = fit.Byte(d.frozenProducts, "FrozenProducts");
  device.tcpFtpMode = fit.Byte(d.tcpFtpMode, "TcpFtpMode");
  device.deviceTare = d.deviceTare ? 1 : 0;
  // The device number is the address byte taken from the top eight bits of the packed number.
  device.number = device.address[3];
  device.type = ModelOf(d.deviceType).typeForService;
  // A device with its own barcode setting (specBarcode) sends its own checked barcode types.
  // Otherwise it sends the common formats as the settings send them, narrowed by a plain cast
  // without a fit check.
  device.barcodeFormat = d.specBarcode ? fit.Byte(d.barcodeType, "BarcodeType")
                                       : static_cast<uint8_t>(s.BarFormatAsSent());
  device.barcodeFormatPiece = d.specBarcode ? fit.Byte(d.barcodeTypePiece, "BarcodeTypePiece")
                                            : static_cast<uint8_t>(s.BarFormatPieceAsSent());
  // Any non-zero useByType counts as days.
  device.useByInDays = d.useByType != 0;
  device.constBarcode = false;
  return device;
}

}  // namespace

bool BuildConfigurationBlock(const RegistrySnapshot& snapshot,
                             const linkformat::VersionNumbers& ownVersion,
                             std::vector<uint8_t>& bytes, std::string& reason) {
  // Must come before any Fit call, because the fitter only writes a reason into an empty string.
  reason.clear();
  FieldFitter fit(reason);
  const CommonSettings& s = snapshot.settings;
  linkformat::ConfigurationBlock b;
  b.configuratorVersion = ownVersion;
  b.digitsRangeOn = snapshot.modes.digitsRangeOn;
  // DigitsAmount has a 16-bit field, so values up to 65535 fit.
  b.digitsAmount = fit.Fit<uint16_t>(snapshot.modes.digitsAmount, "DigitsAmount");
  b.alphaRangeOn = snapshot.modes.alphaRangeOn;
  b.alphaGroups = snapshot.modes.GroupBytes();
  b.sm5500SortAlpha = s.sm5500SortAlpha != 0;
  b.sm5500ShowButtonNumber = s.sm5500ShowButtonNumber != 0;
  b.sm5500ButtonNumberSize = fit.Byte(s.sm5500ButtonNumberSize, "SM5500ButtonNumberSize");
  b.monitorPictures = s.monitorPictures;
  b.loadPrice2 = s.loadPrice2;
  b.imageNumberEnabled = s.imageNumberEnable;
  b.img10 = s.img10;
  b.delUnloadedFiles = s.delUnloadedFiles;
  b.useConfigurator = s.useConfigurator;
  b.allUnloadedToBad = s.allUnloadedToBad;
  b.daysForLog = fit.Byte(s.daysForLog, "DaysForLog");
  b.daysForBad = fit.Byte(s.daysForBad, "DaysForBad");
  b.reserved1 = s.reserved1;
  b.clearLabels = s.clearLabels;
  b.ftpTimeout = fit.Byte(s.ftpTimeout, "FtpTimeout");
  b.loadDravoTare = s.loadDravoTare;
  b.syncTimeWhenLoading = s.syncTimeWhenLoading;
  b.ingrAutoFormat = s.ingrAutoFormat;
  b.shopNameAlignment = fit.Byte(s.shop.alignment, "ShopNameAligment");
  b.loadShopName = s.shop.fromImportFile;
  // The number of fonts sent is the size of b.shopNameFonts, which also bounds the index into
  // s.shop.fonts. Every font reports the same name, so a misfit reason does not say which font
  // failed.
  for (size_t i = 0; i < b.shopNameFonts.size(); ++i) {
    b.shopNameFonts[i] = fit.Byte(s.shop.fonts[i], "ShopFontSize");
  }
  b.pluInBarcode = fit.Fit<uint16_t>(s.pluInBarcode, "PluInBarcode");
  b.verInterval = fit.Fit<uint16_t>(s.pollInterval, "PollInterval");
  // The common barcode formats are narrowed by a plain cast, without going through the fitter.
  b.barcodeFormat = static_cast<uint8_t>(s.BarFormatAsSent());
  b.barcodeFormatPiece = static_cast<uint8_t>(s.BarFormatPieceAsSent());
  // The service takes label format numbers: the stored list indexes plus one.
  b.lFormatKG = fit.Byte(s.ticketFormat, "TicketFormat");
  // For example, a stored index of 0 is sent as 1, and 254 as 255. A stored 255 becomes 256 and
  // fails the fit.
  b.lFormatKGNoPrice2 = fit.Byte(s.lFormatKGNoPrice2 + 1, "LFormatKGNoPrice2");
  b.lFormatKGNoPrice2PDateOn =
      fit.Byte(s.lFormatKGNoPrice2PDateOn + 1, "LFormatKGNoPrice2_PDateOn");
  b.lFormatKGPDateOn = fit.Byte(s.lFormatKGPDateOn + 1, "LFormatKG_PDateOn");
  b.lFormat100G = fit.Byte(s.lFormat100G + 1, "LFormat100G");
  b.lFormat100GPDateOn = fit.Byte(s.lFormat100GPDateOn + 1, "LFormat100G_PDateOn");
  b.lFormat100GNoPrice2PDateOn =
      fit.Byte(s.lFormat100GNoPrice2PDateOn + 1, "LFormat100GNoPrice2_PDateOn");
  b.lFormat100GNoPrice2 = fit.Byte(s.lFormat100GNoPrice2 + 1, "LFormat100GNoPrice2");
  // The width in millimetres is narrowed by a plain cast.
  b.labelWidth = static_cast<uint8_t>(LabelWidthMillimetres(s.labelWidth));
  b.nameAlgorithm = s.cutSecondRow;
  b.ipPrefix = s.IpPrefixOctets();
  b.textToOem = s.textToOem;
  b.longBarcode = s.longBarcode;
  b.importType = fit.Byte(s.importFileFormat, "ImportFileFormat");
  b.usePrefix = s.usePrefix;
  b.startLoadStatus = s.showStartStatus;
  b.secondLoadText = s.showSecondStatus;
  // Packers are left out of this block; they go to the markers server through PackersOf.
  for (const auto& device : snapshot.devices) {
    if (!ModelOf(device.deviceType).packer) b.devices.push_back(BlockDeviceOf(device, s, fit));
  }
  b.exportDir = s.exportFileDir;
  b.logoDir = s.logFileDir;
  b.fileMask = s.mask;
  b.barPrefix = s.BarPrefixAsSent();
  b.optionalFields = 3;
  // Misfits are checked only after every field is filled, so the reason names the first in fill
  // order. The writer is not called and bytes are left untouched.
  if (!reason.empty()) return false;
  // The writer can still fail when the block breaks a limit of the link, and it reports that
  // through reason.
  return linkformat::WriteConfigurationBlock(b, bytes, reason);
}

// Each packer is sent as the last octet of its IP (0 when the IP does not parse) together with its
// model's service type, in snapshot order.
std::vector<linkformat::BlockPacker> PackersOf(const RegistrySnapshot& snapshot) {
  std::vector<linkformat::BlockPacker> packers;
  for (const auto& device : snapshot.devices) {
    if (!ModelOf(device.deviceType).packer) continue;
    packers.push_back({NumberToLastOctet(IpToNumber(device.ip).value_or(0)),
                       ModelOf(device.deviceType).typeForService});
  }
  return packers;
}

// Unlike the configuration block, values here are not fit-checked. Each one is narrowed by a cast,
// so only the writer can fail the build.
bool BuildMarkersBlock(const RegistrySnapshot& snapshot, std::vector<uint8_t>& bytes,
                       std::string& reason) {
  const CommonSettings& s = snapshot.settings;
  // One-byte values are the low bytes of the stored ones.
  auto low = [](int value) { return static_cast<uint8_t>(value); };
  linkformat::MarkersBlock b;
  b.pollInterval = static_cast<uint16_t>(s.pollIntervalMrkr);
  b.barFormat = low(s.BarFormatMrkrAsSent());
  // The stored list index is turned into a format number by adding one, as in the configuration
  // block.
  b.ticketFormat = low(s.ticketFormatMrkr + 1);
  b.labelWidth = low(MarkersLabelWidthMillimetres(s.labelWidthMrkr));
  b.ingrFontSize = low(s.ingrFontSizeMrkr);
  b.cutSecondRow = s.cutSecondRowMrkr ? 1 : 0;
  b.ipPrefix = s.IpPrefixOctets();
  b.textToOem = s.textToOemMrkr ? 1 : 0;
  b.longBarcode = s.longBarcode ? 1 : 0;
  b.textCentered = s.textCentered ? 1 : 0;
  b.distance = static_cast<uint32_t>(s.distanceMrkr);
  b.beltSpeed = low(s.beltSpeed);
  b.axSpeed = static_cast<uint32_t>(s.axSpeed);
  b.hdWidth = low(s.hdWidth);
  b.packers = PackersOf(snapshot);
  b.uploadMultiBarcodes = s.uploadMultiBarcodes ? 1 : 0;
  // The order of this array fixes which slot of multibarcodeTypes and multibarcodeData each
  // barcode fills. The loop below relies on it holding exactly four entries.
  const MultiBarcode* barcodes[] = {&s.multibarcode1, &s.multibarcode2, &s.itogMultibarcode1,
                                    &s.itogMultibarcode2};
  for (size_t i = 0; i < 4; ++i) {
    b.multibarcodeTypes[i] = low(barcodes[i]->type);
    b.multibarcodeData[i] = barcodes[i]->data;
  }
  b.itogBarFormat = low(s.ItogBarFormatMrkrAsSent());
  b.lvCode = low(s.lvCode);
  b.indPack = low(s.indPack);
  b.restart = low(s.restart);
  b.restartDelay = low(s.restartDelay);
  b.pluRow1 = low(s.pluRow1Mrkr);
  b.pluRow2 = low(s.pluRow2Mrkr);
  b.manualPluSeparator = low(s.manualPluSeparatorMrkr);
  b.exportFileDir = s.exportFileDirMrkr;
  b.logFileDir = s.logFileDirMrkr;
  b.mask = s.maskMrkr;
  b.barPrefix = s.BarPrefixAsSent();
  return linkformat::WriteMarkersBlock(b, bytes, reason);
}

}  // namespace configurator
