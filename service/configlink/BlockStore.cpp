/*
 * Checks a received configuration block and writes it into the service's settings file. WhyRefused
 * and WhyFoldersRefused return a message for the first rule the block breaks, or an empty string
 * when it passes. WriteBlock writes the common keys, then the switches, then the device sections
 * and then the alpha and digit ranges into the SettingsFile, running none of the checks itself.
 * Keys the block does not carry are filled from the BatchSettings passed in.
 */
#include "service/configlink/BlockStore.h"

#include <algorithm>

#include "common/ServiceFolders.h"
#include "service/runtime/WorkingFolders.h"

namespace configlink {
namespace {

using linkformat::BlockDevice;
using linkformat::ConfigurationBlock;
using runtime::Setting;
using runtime::SettingsFile;

// Bytes below 0x20 and DEL count as control characters; casting to unsigned char keeps bytes above
// 0x7F, such as parts of UTF-8 text, from going negative and matching.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Gives an empty string when the folder passes, or the key name and quoted text followed by the
// rule broken. Control characters are checked before the text is ever turned into a path.
std::string WhyNotAFolder(const char* name, const std::string& text) {
  std::string why = std::string(name) + " \"" + text + "\" ";
  if (HasControlCharacter(text)) return why + "holds control characters";
  if (auto rule = common::WhyNotServiceFolder(runtime::PathFromIni(text)); !rule.empty()) {
    return why + rule;
  }
  return {};
}

// The mask must be a bare file pattern in the export folder: a mask like "..\*.txt" hits the ".."
// check first, and any forward or back slash is refused after that.
std::string WhyRefusedMask(const std::string& mask) {
  std::string why = "FileMask \"" + mask + "\" ";
  if (HasControlCharacter(mask)) return why + "holds control characters";
  if (mask.find("..") != std::string::npos) return why + "holds \"..\"";
  if (mask.find_first_of("/\\") != std::string::npos) return why + "names a folder";
  return {};
}

// The separator goes only between entries, so an empty list gives an empty string and a single
// entry gives just its text.
template <typename Entry, typename Text>
std::string Joined(const std::vector<Entry>& entries, char separator, Text text) {
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += separator;
    joined += text(entries[i]);
  }
  return joined;
}

// Each octet is written in decimal, so {192, 168, 1} gives "192.168.1".
std::string Dotted(const uint8_t* octets, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(octets[i]);
  }
  return text;
}

// The picture numbers are copied into ints and written through std::to_string, giving for example
// "3;7;12".
std::string PictureList(const BlockDevice& device) {
  std::vector<int> pictures(device.pictures.begin(), device.pictures.end());
  return Joined(pictures, ';', [](int number) { return std::to_string(number); });
}

// One device section: its count and one key per position.
template <typename Value>
void WriteDeviceSection(SettingsFile& file, Setting count, Setting entry,
                        const std::vector<BlockDevice>& devices, Value value) {
  // Erasing the section first drops entries left from an earlier, longer list; with 3 devices the
  // count is 3 and the entries are numbered 1 to 3.
  file.EraseSectionOf(count);
  file.Write(count, static_cast<int>(devices.size()));
  for (size_t i = 0; i < devices.size(); ++i) {
    file.Write(entry, static_cast<int>(i + 1), value(devices[i]));
  }
}

void WriteCommon(const ConfigurationBlock& b, SettingsFile& file) {
  using enum Setting;
  file.Write(kExportDir, b.exportDir);
  file.Write(kLogoDir, b.logoDir);
  // The prefix gets a trailing dot, so {192, 168, 1} is stored as "192.168.1.".
  file.Write(kIpAddress, Dotted(b.ipPrefix.data(), b.ipPrefix.size()) + ".");
  file.Write(kPluInBarcode, int{b.pluInBarcode});
  file.Write(kIngrAutoFormat, b.ingrAutoFormat);
  file.Write(kVerInterval, int{b.verInterval});
  file.Write(kFileMask, b.fileMask);
  file.Write(kBarPrefix, b.barPrefix);
  file.Write(kBarcodeFormat, b.barcodeFormat);
  file.Write(kBarcodeFormatPiece, b.barcodeFormatPiece);
  file.Write(kLFormatKG, b.lFormatKG);
  file.Write(kLFormatKGNoPrice2, b.lFormatKGNoPrice2);
  file.Write(kLFormatKGNoPrice2PDateOn, b.lFormatKGNoPrice2PDateOn);
  file.Write(kLFormatKGPDateOn, b.lFormatKGPDateOn);
  file.Write(kLFormat100G, b.lFormat100G);
  file.Write(kLFormat100GPDateOn, b.lFormat100GPDateOn);
  file.Write(kLFormat100GNoPrice2PDateOn, b.lFormat100GNoPrice2PDateOn);
  file.Write(kLFormat100GNoPrice2, b.lFormat100GNoPrice2);
  file.Write(kLabelWidth, b.labelWidth);
  file.Write(kNameAlgorithm, b.nameAlgorithm);
  file.Write(kTextToOem, b.textToOem);
  file.Write(kLongBarcode, b.longBarcode);
  file.Write(kImportType, b.importType);
  file.Write(kSm5500SortAlpha, b.sm5500SortAlpha);
  file.Write(kSm5500ShowButtonNumber, b.sm5500ShowButtonNumber);
  file.Write(kSm5500ButtonNumberSize, b.sm5500ButtonNumberSize);
  file.Write(kLoadPrice2, b.loadPrice2);
  file.Write(kMonitorPictures, b.monitorPictures);
  file.Write(kImageNumberEnabled, b.imageNumberEnabled);
  file.Write(kImg10, b.img10);
  file.Write(kDelUnloadedFiles, b.delUnloadedFiles);
  file.Write(kUseConfigurator, b.useConfigurator);
  file.Write(kAllUnloadedToBad, b.allUnloadedToBad);
  file.Write(kDaysForLog, b.daysForLog);
  file.Write(kDaysForBad, b.daysForBad);
}

// The switches and the shop name's keys; the keys a block does not carry are
// written with the values the service holds.
void WriteSwitches(const ConfigurationBlock& b, const runtime::BatchSettings& current,
                   SettingsFile& file) {
  using enum Setting;
  file.Write(kImageSize150x180, current.imageSize150x180);
  file.Write(kIng4600Breaking, current.ing4600Breaking);
  file.Write(kMode4600ForceOff, current.mode4600ForceOff);
  file.Write(kDatetimeInPluName, current.datetimeInPluName);
  file.Write(kPluNameLen36, current.pluNameLen36);
  file.Write(kOldFormat11Fields, current.oldFormat11Fields);
  file.Write(kFtpTimeout, b.ftpTimeout);
  file.Write(kReserved1, b.reserved1);
  file.Write(kClearLabels, b.clearLabels);
  file.Write(kLoadDravoTare, b.loadDravoTare);
  file.Write(kSyncTimeWhenLoading, b.syncTimeWhenLoading);
  file.Write(kTwoLineNameEnable, current.twoLineNameEnable);
  file.Write(kTwoLineNameFont, current.twoLineNameFont);
  file.Write(kTwoLineNameLength, current.twoLineNameLength);
  file.Write(kUsePrefix, b.usePrefix);
  file.Write(kStartLoadStatus, b.startLoadStatus);
  file.Write(kSecondLoadText, b.secondLoadText);
  file.Write(kShopNameAlignment, b.shopNameAlignment);
  file.Write(kLoadShopName, b.loadShopName);
  // Each shop name line gets its own font key, numbered from 1.
  for (size_t line = 0; line < b.shopNameFonts.size(); ++line) {
    file.Write(kShopNameFont, static_cast<int>(line + 1), b.shopNameFonts[line]);
  }
}

void WriteDevices(const ConfigurationBlock& b, SettingsFile& file) {
  using enum Setting;
  const auto& devices = b.devices;
  WriteDeviceSection(file, kDeviceCount, kDeviceNumber, devices,
                     [](const BlockDevice& d) { return d.number; });
  // With usePrefix set, FullIps is written empty; otherwise it lists each device's full address,
  // separated by semicolons.
  file.Write(kFullIps, b.usePrefix ? std::string() : Joined(devices, ';', [](const auto& d) {
               return Dotted(d.address.data(), d.address.size());
             }));
  // The device lists are separated by '|' because each list uses ';' within itself.
  file.Write(kImages, Joined(devices, '|', PictureList));
  file.Write(kLoadLabels, Joined(devices, ';', [](const auto& d) {
               return std::string(d.loadLabels ? "1" : "0");
             }));
  WriteDeviceSection(file, kDeviceTypeCount, kDeviceType, devices,
                     [](const BlockDevice& d) { return d.type; });
  // A block without the per-device formats and flags gives every device the
  // common formats and the flags off.
  bool formats = b.optionalFields >= 1;
  // The level in optionalFields decides how much per-device data counts: 1 or more uses the device
  // barcode formats, 2 or more the use-by flag, 3 or more the constant barcode. With level 2, for
  // example, every ConstBarcode entry is written false.
  WriteDeviceSection(file, kBarcodeTypeCount, kBarcodeType, devices, [&](const BlockDevice& d) {
    return formats ? d.barcodeFormat : b.barcodeFormat;
  });
  WriteDeviceSection(
      file, kBarcodeTypePieceCount, kBarcodeTypePiece, devices,
      [&](const BlockDevice& d) { return formats ? d.barcodeFormatPiece : b.barcodeFormatPiece; });
  WriteDeviceSection(file, kUseByInDaysCount, kUseByInDays, devices,
                     [&](const BlockDevice& d) { return b.optionalFields >= 2 && d.useByInDays; });
  WriteDeviceSection(file, kConstBarcodeCount, kConstBarcode, devices,
                     [&](const BlockDevice& d) { return b.optionalFields >= 3 && d.constBarcode; });

  // The ScaleConfig section holds the device count and then seven keys. Each key joins one byte
  // field of every device with semicolons, read through a pointer to member. Erasing the section
  // first removes stale keys.
  file.EraseSectionOf(kScaleConfigCount);
  file.Write(kScaleConfigCount, static_cast<int>(devices.size()));
  struct ConfigList {
    Setting key;
    uint8_t BlockDevice::*field;
  };
  for (auto list : {ConfigList{kIngrFontSize, &BlockDevice::ingrFontSize},
                    ConfigList{kMessFontSize, &BlockDevice::messFontSize},
                    ConfigList{kIngrRowCount, &BlockDevice::ingrRowCount},
                    ConfigList{kLoadSpecMess, &BlockDevice::loadSpecMess},
                    ConfigList{kPluRange, &BlockDevice::frozenProducts},
                    ConfigList{kTcpFtp, &BlockDevice::tcpFtpMode},
                    ConfigList{kDeviceTare, &BlockDevice::deviceTare}}) {
    file.Write(list.key, Joined(devices, ';', [&](const BlockDevice& d) {
                 return std::to_string(d.*list.field);
               }));
  }
}

void WriteModeRanges(const ConfigurationBlock& b, SettingsFile& file) {
  using enum Setting;
  file.Write(kAlphaRangeOn, b.alphaRangeOn);
  // The count is the number of byte pairs. Six bytes give 3 groups; with seven, the last byte
  // still goes into ToServerData but is not counted.
  file.Write(kAlphaGroupsCount, static_cast<int>(b.alphaGroups.size() / 2));
  file.Write(kToServerData,
             Joined(b.alphaGroups, ';', [](uint8_t byte) { return std::to_string(byte); }));
  file.Write(kDigitsRangeOn, b.digitsRangeOn);
  file.Write(kDigitsAmount, int{b.digitsAmount});
}

}  // namespace

// All three folder and mask checks are built before the loop. The first non-empty message wins, in
// the order ExportDir, LogoDir, FileMask, then BarPrefix.
std::string WhyRefused(const ConfigurationBlock& block) {
  for (auto why : {WhyNotAFolder("ExportDir", block.exportDir),
                   WhyNotAFolder("LogoDir", block.logoDir), WhyRefusedMask(block.fileMask)}) {
    if (!why.empty()) return why;
  }
  if (HasControlCharacter(block.barPrefix)) return "BarPrefix holds control characters";
  return {};
}

// Applies the own-folder rule to the folder paths read the same way as stored settings, ExportDir
// before LogoDir, and returns the first message.
std::string WhyFoldersRefused(const ConfigurationBlock& block) {
  for (auto why : {runtime::WhyNotOwnFolder("ExportDir", runtime::PathFromIni(block.exportDir)),
                   runtime::WhyNotOwnFolder("LogoDir", runtime::PathFromIni(block.logoDir))}) {
    if (!why.empty()) return why;
  }
  return {};
}

// Writes the sections in a fixed order. WriteSwitches takes the keys the block lacks from current,
// so the caller's settings must be the ones in force.
void WriteBlock(const ConfigurationBlock& block, const runtime::BatchSettings& current,
                SettingsFile& file) {
  WriteCommon(block, file);
  WriteSwitches(block, current, file);
  WriteDevices(block, file);
  WriteModeRanges(block, file);
}

}  // namespace configlink
