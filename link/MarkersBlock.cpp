/*
 * Describes the markers block's layout once, in Fields, and runs that one description through the
 * codec chosen by WriteBlock or ReadBlock. Because writing and reading make the same calls in the
 * same order, each field's place and width hold for both directions, and changing one line changes
 * both.
 */
#include "link/MarkersBlock.h"

#include "link/Wire.h"

namespace linkformat {
namespace {

template <class Codec>
void Fields(Codec& c, MarkersBlock& b) {
  // Seeded with BEL so a writer sends 0x07; a reader's byte replaces it and anything else fails
  // the block.
  uint8_t first = ByteOf(Control::kBel);
  c.Byte(first);
  if (c.Ok() && first != ByteOf(Control::kBel)) c.Fail("the block does not begin with 0x07");
  c.LittleEndian16(b.pollInterval);
  c.Byte(b.barFormat);
  c.Byte(b.ticketFormat);
  c.Byte(b.labelWidth);
  c.Byte(b.ingrFontSize);
  c.Byte(b.fixedOne);
  c.Byte(b.cutSecondRow);
  for (auto& octet : b.ipPrefix) c.Byte(octet);
  c.Byte(b.textToOem);
  c.Byte(b.longBarcode);
  c.Byte(b.fixedOneAgain);
  c.Byte(b.textCentered);
  c.LittleEndian32(b.distance);
  c.Byte(b.beltSpeed);
  c.LittleEndian32(b.axSpeed);
  c.Byte(b.hdWidth);
  // The count travels before the packers; stopping on failure keeps a bad count from sizing the
  // vector.
  size_t count = b.packers.size();
  c.Count(count, "packers");
  if (!c.Ok()) return;
  b.packers.resize(count);
  // All packer numbers come first, then all types, not number and type in pairs.
  for (auto& packer : b.packers) c.Byte(packer.number);
  for (auto& packer : b.packers) c.Byte(packer.type);
  c.Byte(b.uploadMultiBarcodes);
  for (auto& type : b.multibarcodeTypes) c.Byte(type);
  c.Byte(b.itogBarFormat);
  c.Byte(b.lvCode);
  c.Byte(b.indPack);
  c.Byte(b.restart);
  c.Byte(b.restartDelay);
  c.Byte(b.pluRow1);
  c.Byte(b.pluRow2);
  c.Byte(b.manualPluSeparator);
  // Only the texts below count toward kMaxBlockTail, closed by EndTail before the block's end is
  // handled.
  c.BeginTail(kMaxBlockTail, "the texts");
  for (auto& data : b.multibarcodeData) c.Text(data, "a multibarcode text");
  c.Text(b.exportFileDir, "ExportFileDirMrkr");
  c.Text(b.logFileDir, "LogFileDirMrkr");
  c.Text(b.mask, "MaskMrkr");
  c.Text(b.barPrefix, "BarPrefix");
  c.EndTail();
  c.End(kMaxBlockAfterBel);
}

}  // namespace

bool WriteMarkersBlock(const MarkersBlock& block, std::vector<uint8_t>& bytes,
                       std::string& reason) {
  return WriteBlock(
      block, [](auto& codec, MarkersBlock& b) { Fields(codec, b); }, bytes, reason);
}

ReadOutcome ReadMarkersBlock(std::span<const uint8_t> bytes, MarkersBlock& block) {
  return ReadBlock(
      bytes, [](auto& codec, MarkersBlock& b) { Fields(codec, b); }, block);
}

}  // namespace linkformat
