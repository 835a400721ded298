#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "configurator/data/PackerSettings.h"
#include "configurator/data/RegistrySnapshot.h"
#include "link/MarkersBlock.h"

// The block the packers' server takes on its port: the packers' label and
// barcode codes, the packers, and the folders and login of their reports. A
// flag, a byte, a counted list of bytes and a text of the block have no source
// in the configurator: they travel as 0, 0, no bytes and an empty text.
namespace configurator {

struct PackerBlock {
  uint8_t barcodeFormat = 0;
  uint8_t labelFormat = 0;
  uint8_t labelWidth = 0;  // millimetres
  uint8_t ingredientFont = 0;
  std::array<uint8_t, 3> ipPrefix{};
  std::vector<linkformat::BlockPacker> packers;
  uint8_t usePrefix = 0;
  // Windows-1251, each sent with 0x03 after it.
  std::string exportFolder;
  std::string logoFolder;
  std::string user;
  std::string password;
};

// From the packer settings and the registry's prefix and packers.
PackerBlock PackerBlockOf(const PackerSettings& settings, const RegistrySnapshot& snapshot);

// 0x07 ... 0x04. False with the reason when a count passes 255 or a text
// holds the byte that ends it; nothing cut is ever sent.
bool WritePackerBlock(const PackerBlock& block, std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace configurator
