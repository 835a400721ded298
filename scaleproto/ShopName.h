#pragma once

#include <array>
#include <cstdint>
#include <string>

// The shop name as the scales that take data-file records receive it.
namespace scalelink {

inline constexpr uint8_t kFileShopName = 0x3D;

// The shop's name and address: up to eight lines, each at most 254 characters
// (Windows-1251), each printed in its own font.
using ShopNameLines = std::array<std::string, 8>;

// How the lines are written into the record.
struct ShopNameStyle {
  std::array<uint8_t, 8> fonts{10, 10, 10, 10, 10, 10, 10, 10};
  // The scale aligns the lines: 40 hex is added to each font.
  bool aligned = false;
  // Texts in ISO 8859-5 instead of the DOS code page.
  bool iso8859Texts = false;
};

// Hex record 1 of file 3D: the fixed value 0011, then font, length and text of
// every line that is not empty, each text ending in 0D, or 0C when the next
// line is empty or there is none. An empty line 1 is written as one space.
std::string ShopNameRecord(const ShopNameLines& lines, const ShopNameStyle& style);

}  // namespace scalelink
