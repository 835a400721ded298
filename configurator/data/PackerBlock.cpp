/*
 * PackerBlockOf gathers the packer settings with the registry's prefix and packers into a
 * PackerBlock; WritePackerBlock hands linkformat::WriteBlock a callback that lays the fields out
 * in wire order through its ByteWriter, filling the places that have no source with zero bytes and
 * an empty text.
 */
#include "configurator/data/PackerBlock.h"

#include "configurator/data/LinkBlocks.h"
#include "link/Codec.h"

namespace configurator {

PackerBlock PackerBlockOf(const PackerSettings& settings, const RegistrySnapshot& snapshot) {
  PackerBlock b;
  b.barcodeFormat = settings.barcodeFormat;
  b.labelFormat = settings.labelFormat;
  b.labelWidth = settings.labelWidth;
  b.ingredientFont = settings.ingredientFont;
  b.ipPrefix = snapshot.settings.IpPrefixOctets();
  b.packers = PackersOf(snapshot);
  // The registry's flag travels as one byte, 1 or 0.
  b.usePrefix = snapshot.settings.usePrefix ? 1 : 0;
  b.exportFolder = settings.exportFolder;
  b.logoFolder = settings.logoFolder;
  b.user = settings.user;
  b.password = settings.password;
  return b;
}

bool WritePackerBlock(const PackerBlock& block, std::vector<uint8_t>& bytes, std::string& reason) {
  return linkformat::WriteBlock(
      block,
      [](linkformat::ByteWriter& c, PackerBlock& b) {
        uint8_t first = linkformat::ByteOf(linkformat::Control::kBel);
        uint8_t unfilled = 0;
        std::string unfilledText;
        c.Byte(first);
        c.Byte(unfilled);  // a byte of the configuration engine
        c.Byte(b.barcodeFormat);
        c.Byte(b.labelFormat);
        c.Byte(b.labelWidth);
        c.Byte(b.ingredientFont);
        c.Byte(unfilled);  // a flag of the configuration engine
        for (auto& octet : b.ipPrefix) c.Byte(octet);
        size_t count = b.packers.size();
        c.Count(count, "packers");
        // When Count refuses the list, none of the packers' bytes are written.
        if (!c.Ok()) return;
        // Every packer's number goes first, then every type: numbers 3 and 5 with types 1 and 2 go
        // out as 3 5 1 2.
        for (auto& packer : b.packers) c.Byte(packer.number);
        for (auto& packer : b.packers) c.Byte(packer.type);
        c.Byte(unfilled);  // the count of bytes that follow
        c.Byte(b.usePrefix);
        c.Text(b.exportFolder, "the export folder");
        c.Text(b.logoFolder, "the logo folder");
        c.Text(unfilledText, "");  // a text of the configuration engine
        c.Text(b.user, "the user");
        c.Text(b.password, "the password");
        // Closes the block, with kMaxBlockAfterBel bounding what follows the first byte.
        c.End(linkformat::kMaxBlockAfterBel);
      },
      bytes, reason);
}

}  // namespace configurator
