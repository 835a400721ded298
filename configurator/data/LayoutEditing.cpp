/*
 * Builds the editor's grid from the keyboards table and keeps the keys of a layout while it is
 * edited. KeyboardCells and EditableKeyCount both look up the type with FindKeyboardType, and both
 * treat the last two keys as reserved when the type reserves them outside the extended mode.
 * LayoutDraft takes its keys from a stored layout, changes them on clicks through PluNumberOf, and
 * writes them back with StoreKeys, which first resets the layout's keys.
 */
#include "configurator/data/LayoutEditing.h"

#include <charconv>

namespace configurator {
namespace {

bool ReservesTotalKeys(const KeyboardType& keyboard, bool extendedMode) {
  return keyboard.editorReservesTotalKeys && !extendedMode;
}

}  // namespace

std::vector<KeyCell> KeyboardCells(int type, bool extendedMode) {
  const KeyboardType* keyboard = FindKeyboardType(type);
  if (keyboard == nullptr) return {};
  const bool reserved = ReservesTotalKeys(*keyboard, extendedMode);
  std::vector<KeyCell> cells;
  cells.reserve(static_cast<size_t>(keyboard->keys));
  for (int key = 1; key <= keyboard->keys; ++key) {
    const int line = (key - 1) / keyboard->columns;  // in the order the keys run
    const int fromTop = keyboard->keysFromTop ? line : keyboard->rows - 1 - line;
    const int numberedRow = keyboard->numbersFromTop ? fromTop : keyboard->rows - 1 - fromTop;
    const int column = (key - 1) % keyboard->columns;
    KeyCell& cell = cells.emplace_back();
    cell.key = key;
    cell.shownNumber = numberedRow * keyboard->columns + column + 1;
    cell.row = fromTop;
    cell.column = column;
    // Every key after gapAfterKey lies below the gap; a gapAfterKey of 0 means no gap.
    cell.belowGap = keyboard->gapAfterKey > 0 && key > keyboard->gapAfterKey;
    // With 12 keys reserved, key 11 shows the subtotal text and key 12 the total text, and
    // EditableKeyCount gives 10.
    if (reserved && key == keyboard->keys - 1) cell.reservedText = kSubtotalCellText;
    if (reserved && key == keyboard->keys) cell.reservedText = kTotalCellText;
  }
  return cells;
}

int EditableKeyCount(int type, bool extendedMode) {
  const KeyboardType* keyboard = FindKeyboardType(type);
  if (keyboard == nullptr) return 0;
  return ReservesTotalKeys(*keyboard, extendedMode) ? keyboard->keys - 2 : keyboard->keys;
}

// "  42 " gives 42. "1234567" has too many digits and gives 0. "12a" gives 0 because from_chars
// stops before the 'a'. "-5" parses but is negative, so it gives 0. "+5" gives 0 because
// from_chars accepts no plus sign.
int32_t PluNumberOf(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return 0;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  if (text.size() > static_cast<size_t>(kMaxPluDigits)) return 0;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return 0;
  return number;
}

// Scans every device, and returns true at the first one whose layoutNumber matches.
bool LayoutBound(const TDevices& devices, int32_t layoutId) {
  for (int i = 0; i < devices.Count(); ++i) {
    if (devices.Items(i).Fields().layoutNumber == layoutId) return true;
  }
  return false;
}

LayoutDraft::LayoutDraft(const TDigiLayout* stored, bool extendedMode)
    : extendedMode_(extendedMode) {
  // A stored layout whose type is not in the table is taken like a new one: type 0 and no keys.
  // Stored keys with code 0 stay unassigned, and only numbers 1 to 255 are read.
  if (stored != nullptr && FindKeyboardType(stored->type) != nullptr) {
    type_ = stored->type;
    for (int number = 1; number < static_cast<int>(keys_.size()); ++number) {
      const TDigiButton* key = stored->keys.FindKey(static_cast<uint8_t>(number));
      if (key != nullptr && key->code != 0)
        keys_[static_cast<size_t>(number)] = {key->code, key->kind};
    }
  }
  cells_ = KeyboardCells(type_, extendedMode_);
}

void LayoutDraft::SetType(int type) {
  if (FindKeyboardType(type) == nullptr) return;
  type_ = type;
  cells_ = KeyboardCells(type_, extendedMode_);
}

CellKey LayoutDraft::Key(int number) const {
  // A number out of range gives an unassigned key.
  if (number < 1 || number >= static_cast<int>(keys_.size())) return {};
  return keys_[static_cast<size_t>(number)];
}

bool LayoutDraft::Editable(int number) const {
  return number >= 1 && number <= EditableKeyCount(type_, extendedMode_);
}

void LayoutDraft::Click(int number, std::string_view pluText, bool functionChosen) {
  if (!Editable(number)) return;
  CellKey& key = keys_[static_cast<size_t>(number)];
  const int32_t plu = PluNumberOf(pluText);
  // Functions are offered in the extended mode only.
  const bool function = functionChosen && extendedMode_;
  // Example: an unassigned key clicked with "17" becomes {17, kPluKey}; a second click clears it
  // whatever the text. Choosing a function outside the extended mode is ignored, so the PLU text
  // decides.
  if (key.Assigned() || (plu == 0 && !function)) {
    key = {};
  } else if (function) {
    key = {kVenderFunction, kFunctionKey};
  } else {
    key = {plu, kPluKey};
  }
}

void LayoutDraft::StoreKeys(TDigiLayout& layout) const {
  layout.type = static_cast<uint8_t>(type_);
  layout.InitKeys(extendedMode_);
  // The loop stops at the first key that cannot be edited, so the reserved keys keep what InitKeys
  // gave them.
  for (int number = 1; Editable(number); ++number) {
    TDigiButton& key = layout.keys.GetOrAddKey(static_cast<uint8_t>(number));
    key.code = keys_[static_cast<size_t>(number)].code;
    key.kind = keys_[static_cast<size_t>(number)].kind;
  }
}

}  // namespace configurator
