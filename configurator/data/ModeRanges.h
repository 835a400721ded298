#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The range mode of [MODE_RANGES]: alphabetic groups of products by their
// first letter, and numeric groups of a fixed size.
namespace configurator {

inline constexpr const char* kModeRangesSection = "MODE_RANGES";
inline constexpr int kAlphaLetters = 30;

// A group's number holds the 1-based position of its first letter in the low
// byte and of its last letter in the high byte, in the 30-letter alphabet
// without Й, Ъ and Ь.
struct AlphaGroup {
  uint16_t number = 0;
  bool operator==(const AlphaGroup&) const = default;
  uint8_t First() const { return static_cast<uint8_t>(number & 0xFF); }
  uint8_t Last() const { return static_cast<uint8_t>(number >> 8); }
  // The two letters joined by "-", Windows-1251.
  std::string Text() const;
};

// The letter at a 1-based position, Windows-1251; empty past the alphabet.
std::string AlphaLetter(int position);
// The group from the letter at first to the letter at last, 1-based.
AlphaGroup AlphaGroupOf(int first, int last);

struct ModeRanges {
  bool alphaRangeOn = false;
  std::vector<AlphaGroup> groups;
  bool digitsRangeOn = false;
  int digitsAmount = 20;
  bool operator==(const ModeRanges&) const = default;

  // "AlphaRange": the group numbers joined by ";".
  std::string AlphaRangeText() const;
  // Two bytes per group, low byte first, as the configuration block carries them.
  std::vector<uint8_t> GroupBytes() const;
};

// The groups of an "AlphaRange" text; numbers that name no two letters are dropped.
std::vector<AlphaGroup> ParseAlphaRange(std::string_view text);

}  // namespace configurator
