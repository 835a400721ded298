#include "common/CodePages.h"

#include <array>

#include "common/Cp1251.h"

namespace common {
namespace {

using LetterTable = std::array<uint8_t, 64>;  // А..Я, then а..я, without Ё and ё

// Two runs of consecutive bytes: 32 capitals from `capitals`, 32 smalls from `smalls`.
constexpr LetterTable Consecutive(uint8_t capitals, uint8_t smalls) {
  LetterTable table{};
  for (int i = 0; i < 32; ++i) {
    table[i] = static_cast<uint8_t>(capitals + i);
    table[32 + i] = static_cast<uint8_t>(smalls + i);
  }
  return table;
}

constexpr LetterTable Cp866Letters() {
  LetterTable table = Consecutive(0x80, 0xA0);
  for (int i = 16; i < 32; ++i) table[32 + i] = static_cast<uint8_t>(0xE0 + i - 16);  // р..я
  return table;
}

constexpr LetterTable Koi8rLetters() {
  constexpr uint8_t kCapitals[32] = {0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA,
                                     0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                     0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE,
                                     0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1};
  LetterTable table{};
  for (int i = 0; i < 32; ++i) {
    table[i] = kCapitals[i];
    table[32 + i] = static_cast<uint8_t>(kCapitals[i] - 0x20);
  }
  return table;
}

constexpr LetterTable MacLetters() {
  LetterTable table = Consecutive(0x80, 0xE0);
  table[63] = 0xDF;  // я; FF is the currency sign
  return table;
}

// In the order of the conversion numbers: cp866, ISO 8859-5, KOI8-R, Mac Cyrillic, Windows-1251.
constexpr std::array<LetterTable, 5> kLetters = {
    Cp866Letters(), Consecutive(0xB0, 0xD0), Koi8rLetters(), MacLetters(), Consecutive(0xC0, 0xE0)};

using ByteMap = std::array<uint8_t, 256>;

// Conversion n (1..20) runs through the ordered pairs of distinct tables:
// source (n - 1) / 4, destination the ((n - 1) % 4)-th of the other four.
// Any other number leaves every byte as it is.
constexpr ByteMap ConversionMap(int number) {
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) map[byte] = static_cast<uint8_t>(byte);
  if (number < 1 || number > 20) return map;
  int from = (number - 1) / 4;
  int to = (number - 1) % 4;
  if (to >= from) ++to;
  // From the last position to the first, so that the first match wins.
  for (int i = 63; i >= 0; --i) map[kLetters[from][i]] = kLetters[to][i];
  return map;
}

constexpr std::array<ByteMap, 22> BuildConversions() {
  std::array<ByteMap, 22> maps{};
  for (int number = 0; number < 22; ++number) maps[number] = ConversionMap(number);
  return maps;
}

// Indexed by conversion number; 0 and 21 stand for every number outside 1..20.
constexpr std::array<ByteMap, 22> kConversions = BuildConversions();

const ByteMap& MapOf(int conversion) {
  return kConversions[conversion >= 1 && conversion <= 20 ? conversion : 0];
}

// The characters of cp866 F0..FF; 80..AF and E0..EF are the letters, B0..DF box drawing.
constexpr char32_t kCp866Tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                     0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                     0x2116, 0x00A4, 0x25A0, 0x00A0};

int UnicodeToCp866(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  if (character >= 0x0410 && character <= 0x044F) return kLetters[0][character - 0x0410];
  for (int i = 0; i < 16; ++i) {
    if (kCp866Tail[i] == character) return 0xF0 + i;
  }
  return -1;
}

ByteMap BuildAnsiToOem() {
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) {
    int oem = UnicodeToCp866(Cp1251ToUnicode(static_cast<uint8_t>(byte)));
    map[byte] = static_cast<uint8_t>(oem < 0 ? '?' : oem);
  }
  return map;
}

std::string Translate(std::string_view text, const ByteMap& map) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(map[static_cast<uint8_t>(c)]);
  return out;
}

}  // namespace

uint8_t ConvertCyrillicChar(uint8_t byte, int conversion) {
  return MapOf(conversion)[byte];
}

std::string ConvertCyrillic(std::string_view text, int conversion) {
  return Translate(text, MapOf(conversion));
}

std::string AnsiToOem(std::string_view cp1251) {
  static const ByteMap map = BuildAnsiToOem();
  return Translate(cp1251, map);
}

}  // namespace common
