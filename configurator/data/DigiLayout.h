#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/data/Settings.h"

// One keyboard layout of the scales: which PLU or function each key calls, and
// the text form in which its keys are stored.
namespace configurator {

// One row per keyboard type, indexed by the type code a layout stores. Code
// reads the columns; it never tests type codes.
struct KeyboardType {
  const char* text;  // as the layout editor lists it (UTF-8)
  int keys = 0;
  // The last two keys of a new layout are the function keys of the totals,
  // unless long barcodes of the 4600 format want every key for a PLU.
  bool endsWithTotalKeys = false;
  // The layout editor keeps those two keys out of reach, outside that mode.
  bool editorReservesTotalKeys = false;
  // The keyboard's shape: key 1 sits at the left of the top row or of the
  // bottom one, and the numbers printed on the keys count from the top row or
  // from the bottom one.
  int rows = 0;
  int columns = 0;
  bool keysFromTop = false;
  bool numbersFromTop = false;
  // The keys after this one sit apart from those before; 0 when none do.
  int gapAfterKey = 0;
};

inline constexpr std::array<KeyboardType, 5> kKeyboardTypes{{
    {.text = "56 клавиш",
     .keys = 56,
     .endsWithTotalKeys = true,
     .editorReservesTotalKeys = true,
     .rows = 7,
     .columns = 8},
    {.text = "56 клавиш (нумерация сверху)",
     .keys = 56,
     .endsWithTotalKeys = true,
     .rows = 7,
     .columns = 8,
     .numbersFromTop = true},
    {.text = "32 клавиши",
     .keys = 32,
     .endsWithTotalKeys = true,
     .editorReservesTotalKeys = true,
     .rows = 4,
     .columns = 8},
    {.text = "120 клавиш (нумерация сверху)",
     .keys = 120,
     .rows = 10,
     .columns = 12,
     .keysFromTop = true,
     .numbersFromTop = true,
     .gapAfterKey = 60},
    {.text = "120 клавиш (нумерация снизу)", .keys = 120, .rows = 10, .columns = 12},
}};
static_assert(std::ranges::all_of(kKeyboardTypes, [](const KeyboardType& type) {
  return type.rows * type.columns == type.keys;
}));

// The row of a type code; none for a code the table does not hold.
const KeyboardType* FindKeyboardType(int type);

// Long barcodes in the 4600 import format: the extended keyboard mode, in
// which every key of a new layout is a PLU key.
bool LongBarcode4600(const CommonSettings& settings);

inline constexpr uint8_t kPluKey = 0;
inline constexpr uint8_t kFunctionKey = 1;
// The functions of the last two keys of a new layout (see KeyboardType).
inline constexpr int32_t kSubtotalFunction = 16;
inline constexpr int32_t kTotalFunction = 17;

// A key record is 44 bytes, stored as 88 hex characters.
inline constexpr int kKeyRecordBytes = 44;
inline constexpr size_t kKeyTextBytes = 32;

struct TDigiButton {
  uint8_t number = 0;  // position on the keyboard, from 1
  int32_t code = 0;    // PLU number or function; 0 when unassigned
  uint8_t kind = kPluKey;
  std::string text;  // Windows-1251; at most kKeyTextBytes are stored

  // The key's record: number (8 decimal digits), length, code and kind in
  // lower-case hex, "00", then the text as hex pairs filled up with "0".
  std::string KeyRecord() const;
};

// The keys of a layout, each number once, in the order they were added.
class TDigiButtonsList {
 public:
  // The key with that number, appended as an unassigned PLU key when missing.
  TDigiButton& GetOrAddKey(uint8_t number);
  const TDigiButton* FindKey(uint8_t number) const;
  int Count() const { return static_cast<int>(keys_.size()); }
  void Clear();

 private:
  std::vector<TDigiButton> keys_;
  std::array<int16_t, 256> positions_ = MissingPositions();  // in keys_, by number; -1 none

  static constexpr std::array<int16_t, 256> MissingPositions() {
    std::array<int16_t, 256> positions{};
    positions.fill(-1);
    return positions;
  }
};

enum class KeyTextReading {
  kRead,
  kIncomplete,        // empty, or ends inside a record
  kUnreadableNumber,  // a field that is not a number, or a key number outside 1..255
};

class TDigiLayout {
 public:
  // A nameless layout with id 0 and bindkey 0, holding its type's initial keys.
  TDigiLayout(uint8_t type, bool longBarcode4600);

  // Replaces the keys with the type's initial set.
  void InitKeys(bool longBarcode4600);
  // The records of keys 1 to the type's key count; a key the list lacks is
  // written unassigned.
  std::string KeysToText() const;
  // Sets the code and kind of every key of the records in the text, adding
  // keys that are missing. On anything but kRead the keys are partly set and
  // the layout is to be dropped.
  KeyTextReading KeysFromText(std::string_view text);

  int32_t id = 0;
  uint8_t type = 0;
  std::string name;     // Windows-1251
  uint8_t bindkey = 0;  // 1 when the uploader places the operator-call key
  TDigiButtonsList keys;
};

}  // namespace configurator
