#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace scalelink {

// One text line of the PLU record with its font.
struct PluTextLine {
  std::string text;  // in the scale's code page once converted
  uint8_t font = 0;
};

// The in-memory image of one scale PLU record, filled afresh for each PLU line.
struct PluWorkRecord {
  static constexpr uint8_t kNoLabelFormat = 116;
  static constexpr size_t kLineWidth = 100;
  static constexpr size_t kMaxIngredientLines = 100;
  static constexpr size_t kMaxMessageLines = 8;
  static constexpr size_t kMaxNameLines = 4;

  int32_t pluNo = 0;
  uint16_t recordLength = 0;
  std::array<uint8_t, 5> status{0x54, 0x00, 0x8D, 0xE0, 0x11};
  std::array<uint8_t, 12> extra{0x00, 0x01};
  int64_t price = 0;  // x 10000
  uint8_t labelNo = 0;
  uint8_t barcodeFormat = 0;
  std::string barcodeData;  // 14 digits
  uint16_t groupCode = 0;
  int64_t shelfLife = 0;
  int64_t shelfLife2 = 0;
  int64_t useBy = 0;
  int64_t tareValue = 0;
  int64_t glazePercent = 0;  // x 100
  int64_t netValue = 1;
  double glazeValue = 0;  // RM-5800, CSV only
  uint8_t byte98 = 0;
  std::array<int, 10> pictureSlots{};
  std::vector<PluTextLine> nameLines;
  std::string ingredientText;
  std::vector<std::string> ingredientLines;
  size_t ingredientLineCount = 0;
  std::vector<std::string> messageLines;
  int64_t price2 = 0;  // x 10000
  std::string packDate;
  std::string packTime;
  bool hasPrice2 = false;
  bool packDateMode = false;
  bool hasIngredients = false;
  bool hasGlaze = false;
  bool hasPictures = false;

  bool Status(int byte, int bit) const { return (status[byte - 1] >> bit) & 1; }
  void SetStatus(int byte, int bit, bool on) {
    uint8_t mask = static_cast<uint8_t>(1u << bit);
    status[byte - 1] = on ? status[byte - 1] | mask : status[byte - 1] & ~mask;
  }
  void InvertStatus(int byte, int bit) { status[byte - 1] ^= static_cast<uint8_t>(1u << bit); }
  bool GlazeInExtra() const { return (extra[5] >> 4) & 1; }
};

}  // namespace scalelink
