#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/data/DigiLayout.h"

// What the layout editor lets the technician do with the keys of a layout:
// the grid of each keyboard type, the cells it keeps out of reach and what a
// click on a cell makes of its key. The editor's window only shows this.
namespace configurator {

// The texts of the two cells kept for the totals (UTF-8).
inline constexpr const char* kSubtotalCellText = "Пр. Ит";
inline constexpr const char* kTotalCellText = "Общ. Ит";
// The one function the editor offers in the extended mode.
inline constexpr const char* kVenderFunctionText = "Vender(121)";
inline constexpr int32_t kVenderFunction = 121;
// A key record carries a PLU in six decimal digits: a longer number would
// spill into the next field on the scale.
inline constexpr int kMaxPluDigits = 6;

// One cell of the editor's grid.
struct KeyCell {
  int key = 0;          // the layout's key it holds, from 1
  int shownNumber = 0;  // the number printed on it
  int row = 0;          // from the top, from 0
  int column = 0;       // from the left, from 0
  bool belowGap = false;
  // The text of a cell kept for the totals, which is not edited; else nullptr.
  const char* reservedText = nullptr;
};

// The cells of a type's grid in the order they are made, cell n holding
// key n; none for a type the keyboards table lacks.
std::vector<KeyCell> KeyboardCells(int type, bool extendedMode);
// How many keys, from key 1, the editor takes from a layout and gives back.
int EditableKeyCount(int type, bool extendedMode);
// The PLU number that the PLU field's text asks for; 0 when the text is not a
// number of at most kMaxPluDigits digits (blanks around it aside).
int32_t PluNumberOf(std::string_view text);
// True when a device of the registry is to be loaded with the layout.
bool LayoutBound(const TDevices& devices, int32_t layoutId);

// What a cell holds: a PLU or a function, unassigned while the code is 0.
struct CellKey {
  int32_t code = 0;
  uint8_t kind = kPluKey;

  bool Assigned() const { return code != 0; }
  bool operator==(const CellKey&) const = default;
};

// The keys being edited. They are kept by key number whatever the type: a
// change of type shows the keys of the new grid and keeps every edit.
class LayoutDraft {
 public:
  // The assigned keys of stored and its type, or type 0 and no key for a new
  // layout.
  LayoutDraft(const TDigiLayout* stored, bool extendedMode);

  int Type() const { return type_; }
  void SetType(int type);
  bool ExtendedMode() const { return extendedMode_; }
  // The grid of the type.
  const std::vector<KeyCell>& Cells() const { return cells_; }
  CellKey Key(int number) const;

  // A click on the cell of key number: an assigned key, or one clicked with
  // neither a number nor a function, is cleared; otherwise it takes the
  // function when one is chosen in the extended mode, else the PLU that
  // pluText asks for. Cells kept for the totals do not change.
  void Click(int number, std::string_view pluText, bool functionChosen);
  // Gives layout the type and its initial keys, then the editable keys as the
  // cells hold them.
  void StoreKeys(TDigiLayout& layout) const;

 private:
  bool Editable(int number) const;

  bool extendedMode_;
  int type_ = 0;
  std::vector<KeyCell> cells_;
  std::array<CellKey, 256> keys_{};  // by number; 0 unused
};

}  // namespace configurator
