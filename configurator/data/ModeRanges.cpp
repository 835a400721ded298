/*
 * Converts the range mode's alphabetic groups between their packed 16-bit numbers, their
 * two-letter text and the ";"-joined "AlphaRange" text. Every letter comes from one static
 * Windows-1251 alphabet.
 */
#include "configurator/data/ModeRanges.h"

#include "common/Cp1251.h"
#include "platform/IniFile.h"

namespace configurator {
namespace {

// Built on the first call, so the conversion runs once.
const std::string& Alphabet() {
  static const std::string letters = common::Utf8ToCp1251("АБВГДЕЁЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ");
  return letters;
}

bool IsLetterPosition(uint8_t position) {
  return position >= 1 && position <= kAlphaLetters;
}

}  // namespace

std::string AlphaGroup::Text() const {
  // If either position falls outside the alphabet, the group reads as empty text rather than as
  // half a group.
  if (!IsLetterPosition(First()) || !IsLetterPosition(Last())) return {};
  return AlphaLetter(First()) + "-" + AlphaLetter(Last());
}

std::string AlphaLetter(int position) {
  if (position < 1 || position > kAlphaLetters) return {};
  return std::string(1, Alphabet()[static_cast<size_t>(position) - 1U]);
}

AlphaGroup AlphaGroupOf(int first, int last) {
  // There is no range check. For example, first 1 and last 3 give 1 + 768 = 769, which is low byte
  // 1 and high byte 3.
  return AlphaGroup{static_cast<uint16_t>(first + 256 * last)};
}

std::string ModeRanges::AlphaRangeText() const {
  std::string text;
  for (const auto& group : groups) {
    if (!text.empty()) text += ';';
    text += std::to_string(group.number);
  }
  return text;
}

std::vector<uint8_t> ModeRanges::GroupBytes() const {
  std::vector<uint8_t> bytes;
  for (const auto& group : groups) {
    bytes.push_back(group.First());
    bytes.push_back(group.Last());
  }
  return bytes;
}

std::vector<AlphaGroup> ParseAlphaRange(std::string_view text) {
  std::vector<AlphaGroup> groups;
  size_t start = 0;
  // Pieces that do not parse, fall outside 0 to 0xFFFF, or name a position outside 1 to 30 are
  // skipped. For example, "769;;31" keeps only 769, because 31 has a last position of 0.
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    int number = 0;
    if (platform::ParseIniInteger(text.substr(start, end - start), number) && number >= 0 &&
        number <= 0xFFFF) {
      AlphaGroup group{static_cast<uint16_t>(number)};
      if (IsLetterPosition(group.First()) && IsLetterPosition(group.Last())) {
        groups.push_back(group);
      }
    }
    start = end + 1;
  }
  return groups;
}

}  // namespace configurator
