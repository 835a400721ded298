/*
 * Maps the packers page's list indices to the byte codes the packers use and back: PackerCode
 * computes a code for each list, and PackerIndex finds an index by trying every item of the list
 * in order.
 */
#include "configurator/data/PackerCodes.h"

namespace configurator {
namespace {

constexpr int kFontCodeBase = 11;
// Label formats 0..11 take codes 1..12 and 12..21 take 50..59; nothing chosen gives 1, the code of
// the first item.
constexpr int kFirstHighFormat = 12;  // "T20" is coded 50
constexpr int kHighFormatOffset = 38;
// 26 is also the code of index 25, so PackerIndex maps it back to 25.
constexpr int kNoBarcodeChosen = 26;

// Index 3 and any other index, the -1 for nothing chosen included, fall to 58.
int LabelWidthMillimetres(int index) {
  switch (index) {
    case 0:
      return 37;
    case 1:
      return 40;
    case 2:
      return 43;
    case 4:
      return 75;
    default:
      return 58;
  }
}

// The packers number their formats with gaps; the list has none.
int BarcodeCode(int index) {
  // Examples: 5 stays 5, 20 becomes 21, 27 becomes 29, 28 becomes 32, 33 becomes 51, 37 becomes
  // 72.
  if (index < 20) return index;
  if (index <= 26) return index + 1;
  if (index == 27) return 29;
  if (index <= 32) return index + 4;
  if (index <= 35) return index + 18;
  return index + 35;
}

}  // namespace

int PackerItemCount(PackerList list) {
  switch (list) {
    case PackerList::kIngredientFont:
      return 12;
    case PackerList::kLabelFormat:
      return 22;
    case PackerList::kLabelWidth:
      return 5;
    case PackerList::kBarcodeFormat:
      return 38;
  }
  return 0;
}

uint8_t PackerCode(PackerList list, int index) {
  const bool chosen = index >= 0 && index < PackerItemCount(list);
  int code = 0;
  switch (list) {
    case PackerList::kIngredientFont:
      code = kFontCodeBase + (chosen ? index : 0);
      break;
    case PackerList::kLabelFormat:
      if (!chosen) {
        code = 1;
      } else {
        code = index < kFirstHighFormat ? index + 1 : index + kHighFormatOffset;
      }
      break;
    case PackerList::kLabelWidth:
      code = LabelWidthMillimetres(chosen ? index : -1);
      break;
    case PackerList::kBarcodeFormat:
      code = chosen ? BarcodeCode(index) : kNoBarcodeChosen;
      break;
  }
  return static_cast<uint8_t>(code);
}

int PackerIndex(PackerList list, uint8_t code) {
  for (int index = 0; index < PackerItemCount(list); ++index) {
    if (PackerCode(list, index) == code) return index;
  }
  return -1;
}

}  // namespace configurator
