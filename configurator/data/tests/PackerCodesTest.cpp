// The packers' label codes by the item chosen, worked out by hand.
#include "configurator/data/PackerCodes.h"

#include <gtest/gtest.h>

namespace configurator {
namespace {

// index is the item chosen, with -1 meaning none. code is what the list stores for it.
struct CodeCase {
  PackerList list;
  int index;
  int code;
};

TEST(PackerCodesTest, EachChoiceAndNoChoiceGiveTheirCode) {
  constexpr int kNothing = -1;
  // The codes do not follow the index by one fixed step. Barcode 19 gives 19 but 20 gives 21, and
  // label format 11 gives 12 but 12 gives 50, so each point where the step changes is checked. No
  // choice gives font 11, width 58, format 1 and barcode 26.
  const CodeCase cases[] = {
      {PackerList::kIngredientFont, 0, 11},
      {PackerList::kIngredientFont, 6, 17},
      {PackerList::kIngredientFont, 11, 22},
      {PackerList::kIngredientFont, kNothing, 11},
      {PackerList::kLabelWidth, 0, 37},
      {PackerList::kLabelWidth, 1, 40},
      {PackerList::kLabelWidth, 2, 43},
      {PackerList::kLabelWidth, 3, 58},
      {PackerList::kLabelWidth, 4, 75},
      {PackerList::kLabelWidth, kNothing, 58},
      {PackerList::kLabelFormat, 0, 1},
      {PackerList::kLabelFormat, 11, 12},  // T12
      {PackerList::kLabelFormat, 12, 50},
      {PackerList::kLabelFormat, 21, 59},  // T20, T29
      {PackerList::kLabelFormat, kNothing, 1},
      {PackerList::kBarcodeFormat, 0, 0},
      {PackerList::kBarcodeFormat, 19, 19},
      {PackerList::kBarcodeFormat, 20, 21},
      {PackerList::kBarcodeFormat, 26, 27},
      {PackerList::kBarcodeFormat, 27, 29},
      {PackerList::kBarcodeFormat, 28, 32},
      {PackerList::kBarcodeFormat, 32, 36},
      {PackerList::kBarcodeFormat, 33, 51},
      {PackerList::kBarcodeFormat, 35, 53},
      {PackerList::kBarcodeFormat, 36, 71},
      {PackerList::kBarcodeFormat, 37, 72},
      {PackerList::kBarcodeFormat, kNothing, 26},
      // An index past the list is no choice either.
      {PackerList::kBarcodeFormat, 38, 26},
      {PackerList::kLabelFormat, 22, 1},
  };
  for (const auto& [list, index, code] : cases) {
    EXPECT_EQ(PackerCode(list, index), code)
        << "list " << static_cast<int>(list) << " item " << index;
  }
}

// The page shows stored codes by their items: every item is found again, and
// a code that no item has shows nothing chosen.
TEST(PackerCodesTest, StoredCodesFindTheirItems) {
  // Every item's code must lead back to the same index, so no two items of a list share a code.
  for (PackerList list : {PackerList::kIngredientFont, PackerList::kLabelFormat,
                          PackerList::kLabelWidth, PackerList::kBarcodeFormat}) {
    for (int index = 0; index < PackerItemCount(list); ++index) {
      EXPECT_EQ(PackerIndex(list, PackerCode(list, index)), index)
          << "list " << static_cast<int>(list) << " item " << index;
    }
  }
  const CodeCase missing[] = {
      {PackerList::kIngredientFont, -1, 10}, {PackerList::kLabelWidth, -1, 52},
      {PackerList::kLabelFormat, -1, 13},    {PackerList::kLabelFormat, -1, 0},
      {PackerList::kBarcodeFormat, -1, 20},  {PackerList::kBarcodeFormat, -1, 28},
  };
  for (const auto& [list, index, code] : missing) {
    // PackerIndex takes the code as a byte. A code that no item has, such as 0 for label format,
    // gives -1.
    EXPECT_EQ(PackerIndex(list, static_cast<uint8_t>(code)), index) << "code " << code;
  }
}

}  // namespace
}  // namespace configurator
