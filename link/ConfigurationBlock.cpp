/*
 * Lists the configuration block's fields once, in wire order, in a template run by both ByteWriter
 * and ByteReader. Writing sends the block's own values, and reading fills a fresh block from
 * bytes. Some fields depend on earlier ones: usePrefix decides whether device addresses travel,
 * and the device count sizes the three per-device passes. Everything from the texts to the end
 * byte is bounded as the tail.
 */
#include "link/ConfigurationBlock.h"

namespace linkformat {
namespace {

template <class Codec>
void Fields(Codec& c, ConfigurationBlock& b) {
  uint8_t first = ByteOf(Control::kBel);
  c.Byte(first);
  // Guarded by Ok so an earlier fault keeps its reason; the reader rejects any other first byte.
  if (c.Ok() && first != ByteOf(Control::kBel)) c.Fail("the block does not begin with 0x07");
  c.Byte(b.configuratorVersion.major);
  c.Byte(b.configuratorVersion.minor);
  c.Byte(b.configuratorVersion.release);
  c.Switch(b.digitsRangeOn);
  c.BigEndian16(b.digitsAmount);
  c.Switch(b.alphaRangeOn);
  size_t groupBytes = b.alphaGroups.size();
  c.Length16(groupBytes, "the alphabetical groups");
  // Groups are pairs of bytes, so an odd length is refused in both directions.
  if (c.Ok() && groupBytes % 2 != 0) c.Fail("the alphabetical groups are not pairs of bytes");
  // A no-op when writing; when reading it sizes the vector to the length just read.
  b.alphaGroups.resize(groupBytes);
  c.Raw(b.alphaGroups);
  c.Switch(b.sm5500SortAlpha);
  c.Switch(b.sm5500ShowButtonNumber);
  c.Byte(b.sm5500ButtonNumberSize);
  c.Switch(b.monitorPictures);
  c.Switch(b.loadPrice2);
  c.Switch(b.imageNumberEnabled);
  c.Switch(b.img10);
  c.Switch(b.delUnloadedFiles);
  c.Switch(b.useConfigurator);
  c.Switch(b.allUnloadedToBad);
  c.Byte(b.daysForLog);
  c.Byte(b.daysForBad);
  c.Switch(b.reserved1);
  c.Switch(b.clearLabels);
  c.Byte(b.ftpTimeout);
  c.Switch(b.loadDravoTare);
  c.Switch(b.syncTimeWhenLoading);
  c.Switch(b.ingrAutoFormat);
  c.Byte(b.shopNameAlignment);
  c.Switch(b.loadShopName);
  for (auto& font : b.shopNameFonts) c.Byte(font);
  c.LittleEndian16(b.pluInBarcode);
  c.LittleEndian16(b.verInterval);
  c.Byte(b.barcodeFormat);
  c.Byte(b.barcodeFormatPiece);
  c.Byte(b.lFormatKG);
  c.Byte(b.lFormatKGNoPrice2);
  c.Byte(b.lFormatKGNoPrice2PDateOn);
  c.Byte(b.lFormatKGPDateOn);
  c.Byte(b.lFormat100G);
  c.Byte(b.lFormat100GPDateOn);
  c.Byte(b.lFormat100GNoPrice2PDateOn);
  c.Byte(b.lFormat100GNoPrice2);
  c.Byte(b.labelWidth);
  c.Switch(b.nameAlgorithm);
  for (auto& octet : b.ipPrefix) c.Byte(octet);
  c.Switch(b.textToOem);
  c.Switch(b.longBarcode);
  c.Byte(b.importType);
  c.Switch(b.usePrefix);
  c.Switch(b.startLoadStatus);
  c.Switch(b.secondLoadText);
  size_t count = b.devices.size();
  c.Count(count, "devices");
  // Stops before resizing, so a failed count neither writes devices nor allocates from a bad
  // value.
  if (!c.Ok()) return;
  b.devices.resize(count);
  for (auto& d : b.devices) {
    // Relies on usePrefix having been handled earlier in this same pass, so the reader knows
    // whether four address bytes follow.
    if (!b.usePrefix) {
      for (auto& octet : d.address) c.Byte(octet);
    }
    for (auto& picture : d.pictures) c.Picture(picture);
    c.Switch(d.loadLabels);
  }
  for (auto& d : b.devices) {
    c.Byte(d.ingrFontSize);
    c.Byte(d.messFontSize);
    c.Byte(d.ingrRowCount);
    c.Byte(d.loadSpecMess);
    c.Byte(d.frozenProducts);
    c.Byte(d.tcpFtpMode);
    c.Byte(d.deviceTare);
  }
  for (auto& d : b.devices) c.Byte(d.number);
  for (auto& d : b.devices) c.Byte(d.type);
  // From here through the end byte, the bytes count against kMaxBlockTail.
  c.BeginTail(kMaxBlockTail, "the texts and fields after the device types");
  c.Text(b.exportDir, "ExportDir");
  c.Text(b.logoDir, "LogoDir");
  c.Text(b.fileMask, "FileMask");
  c.Text(b.barPrefix, "BarPrefix");
  // The writer starts from the block's own count; the reader starts from a default block's 3 and
  // lowers it to the first missing field.
  int present = b.optionalFields;
  if (c.Optional(0, present)) {
    for (auto& d : b.devices) {
      c.Byte(d.barcodeFormat);
      c.Byte(d.barcodeFormatPiece);
    }
  }
  if (c.Optional(1, present)) {
    for (auto& d : b.devices) c.Switch(d.useByInDays);
  }
  if (c.Optional(2, present)) {
    for (auto& d : b.devices) c.Switch(d.constBarcode);
  }
  // Only the reader changes the value here, recording how many optional fields were found.
  b.optionalFields = present;
  c.End(kMaxBlockAfterBel);
}

}  // namespace

bool WriteConfigurationBlock(const ConfigurationBlock& block, std::vector<uint8_t>& bytes,
                             std::string& reason) {
  // Refused before any byte is built, since the block has only three optional fields.
  if (block.optionalFields < 0 || block.optionalFields > 3) {
    reason = "the optional fields are 0 to 3";
    return false;
  }
  return WriteBlock(
      block, [](auto& codec, ConfigurationBlock& b) { Fields(codec, b); }, bytes, reason);
}

ReadOutcome ReadConfigurationBlock(std::span<const uint8_t> bytes, ConfigurationBlock& block) {
  return ReadBlock(
      bytes, [](auto& codec, ConfigurationBlock& b) { Fields(codec, b); }, block);
}

}  // namespace linkformat
