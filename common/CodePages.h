#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Russian letters between the single-byte Cyrillic code pages that the scales
// use, and the Windows-1251 -> cp866 text conversion of the Windows ANSI-to-OEM
// call that scale texts go through.
namespace common {

// Conversion numbers of ConvertCyrillic: every ordered pair of the five code
// pages cp866, ISO 8859-5, KOI8-R, Mac Cyrillic and Windows-1251.
enum CyrillicConversion : int {
  kCp866ToIso = 1,
  kCp866ToKoi8r = 2,
  kCp866ToMac = 3,
  kCp866ToWin1251 = 4,
  kIsoToCp866 = 5,
  kIsoToKoi8r = 6,
  kIsoToMac = 7,
  kIsoToWin1251 = 8,
  kKoi8rToCp866 = 9,
  kKoi8rToIso = 10,
  kKoi8rToMac = 11,
  kKoi8rToWin1251 = 12,
  kMacToCp866 = 13,
  kMacToIso = 14,
  kMacToKoi8r = 15,
  kMacToWin1251 = 16,
  kWin1251ToCp866 = 17,
  kWin1251ToIso = 18,
  kWin1251ToKoi8r = 19,
  kWin1251ToMac = 20,
};

// One byte: a letter А..Я, а..я of the source page becomes the same letter of
// the destination page; every other byte (Ё, ё, digits, Latin...) and every byte
// under a number outside 1..20 passes unchanged.
uint8_t ConvertCyrillicChar(uint8_t byte, int conversion);
std::string ConvertCyrillic(std::string_view text, int conversion);

// Windows-1251 text to cp866, every character that cp866 holds (letters, Ё, ё,
// №, the no-break space, °, ·, Є, Ї, Ў and their small forms); the rest, such as
// typographic quotes and dashes, becomes "?".
std::string AnsiToOem(std::string_view cp1251);

}  // namespace common
