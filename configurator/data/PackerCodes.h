#pragma once

#include <cstdint>

// The codes of the packers' labels that the packers page hands to the packer
// link, by the item chosen in its lists (-1 when nothing is chosen).
namespace configurator {

enum class PackerList {
  kIngredientFont,  // "S1 (5 x 7)" … "M6 (22 x 40)"
  kLabelFormat,     // "T1" … "T12", "T20" … "T29"
  kLabelWidth,      // "37", "40", "43", "58", "75"
  kBarcodeFormat,   // "Нет штрих - кода" and the packers' formats
};

int PackerItemCount(PackerList list);
// The code of the item at index; the list's own code when nothing is chosen
// or the index names no item.
uint8_t PackerCode(PackerList list, int index);
// The first item whose code is code; -1 when none has it.
int PackerIndex(PackerList list, uint8_t code);

}  // namespace configurator
