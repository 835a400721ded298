#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/Codec.h"

namespace linkformat {

// One packer of the markers block.
struct BlockPacker {
  uint8_t number = 0;  // last octet of its address
  uint8_t type = 4;
  bool operator==(const BlockPacker&) const = default;
};

// The markers block for the packers' server, field by field in the order it
// travels; one-byte values are the low bytes of the stored settings.
struct MarkersBlock {
  uint16_t pollInterval = 0;
  uint8_t barFormat = 0;
  uint8_t ticketFormat = 0;  // as sent: the stored index plus one
  uint8_t labelWidth = 0;    // millimetres
  uint8_t ingrFontSize = 0;
  uint8_t fixedOne = 1;
  uint8_t cutSecondRow = 0;
  std::array<uint8_t, 3> ipPrefix{};
  uint8_t textToOem = 0;
  uint8_t longBarcode = 0;
  uint8_t fixedOneAgain = 1;
  uint8_t textCentered = 0;
  uint32_t distance = 0;
  uint8_t beltSpeed = 0;
  uint32_t axSpeed = 0;
  uint8_t hdWidth = 0;
  std::vector<BlockPacker> packers;
  uint8_t uploadMultiBarcodes = 0;
  // Multibarcode1Type, Multibarcode2Type, ItogMultibarcode1Type, ItogMultibarcode2Type.
  std::array<uint8_t, 4> multibarcodeTypes{};
  uint8_t itogBarFormat = 0;
  uint8_t lvCode = 0;
  uint8_t indPack = 0;
  uint8_t restart = 0;
  uint8_t restartDelay = 0;
  uint8_t pluRow1 = 0;
  uint8_t pluRow2 = 0;
  uint8_t manualPluSeparator = 0;
  // Multibarcode1Data, Multibarcode2Data, ItogMultibarcode1Data, ItogMultibarcode2Data.
  std::array<std::string, 4> multibarcodeData;
  std::string exportFileDir;
  std::string logFileDir;
  std::string mask;
  std::string barPrefix;

  bool operator==(const MarkersBlock&) const = default;
};

bool WriteMarkersBlock(const MarkersBlock& block, std::vector<uint8_t>& bytes, std::string& reason);
ReadOutcome ReadMarkersBlock(std::span<const uint8_t> bytes, MarkersBlock& block);

}  // namespace linkformat
