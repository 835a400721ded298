/*
 * Turns the keys of a scale keyboard layout into fixed-width hex records and reads them back.
 * TDigiLayout takes its key count and starting keys from the kKeyboardTypes row of its type.
 * KeysToText writes one record per key number, while KeysFromText walks the text record by record,
 * using each record's own length field to find the next one. Both go through TDigiButtonsList,
 * which keeps keys in a vector and finds them by number through a 256-entry index of positions.
 */
#include "configurator/data/DigiLayout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace configurator {
namespace {

// Every record holds at least the number, the length, the code and the kind.
constexpr size_t kRecordFieldChars = 22;
constexpr int kImportFormat4600 = 3;

// The whole field as a number of that base; no sign, no blanks.
std::optional<uint32_t> FieldValue(std::string_view field, int base) {
  uint32_t value = 0;
  // For an unsigned target, from_chars takes no sign, blanks or "0x" prefix, and it reports a
  // value past 32 bits as result_out_of_range; the end check refuses trailing characters, so "12z"
  // fails instead of reading as 12.
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

const KeyboardType* FindKeyboardType(int type) {
  if (type < 0 || type >= static_cast<int>(kKeyboardTypes.size())) return nullptr;
  return &kKeyboardTypes[static_cast<size_t>(type)];
}

// Both conditions must hold: long barcodes alone, or format kImportFormat4600 alone, keeps the
// total keys.
bool LongBarcode4600(const CommonSettings& settings) {
  return settings.longBarcode && settings.importFileFormat == kImportFormat4600;
}

std::string TDigiButton::KeyRecord() const {
  // 24 characters and the terminator: 8 for the number, 4 for the length, 8 for the code, 2 for
  // the kind and the fixed "00"; a negative code prints as its 32-bit two's complement.
  char head[25];
  std::snprintf(head, sizeof head, "%08u%04x%08x%02x00", static_cast<unsigned>(number),
                static_cast<unsigned>(kKeyRecordBytes), static_cast<uint32_t>(code),
                static_cast<unsigned>(kind));
  std::string record = head;
  for (size_t i = 0; i < std::min(text.size(), kKeyTextBytes); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(text[i]));
    record += pair;
  }
  // The header's 24 characters plus at most 32 pairs make exactly 88, so this only pads. For
  // example, key 5 with code 17, kind 1 and text "A" gives 00000005 002c 00000011 01 00 41,
  // followed by 62 zeros.
  record.resize(2 * kKeyRecordBytes, '0');
  return record;
}

TDigiButton& TDigiButtonsList::GetOrAddKey(uint8_t number) {
  // Because this is a reference, the new position is stored straight into the index. The returned
  // key stays valid only until the next key is added, since the vector may reallocate.
  int16_t& position = positions_[number];
  if (position < 0) {
    position = static_cast<int16_t>(keys_.size());
    keys_.emplace_back().number = number;
  }
  return keys_[static_cast<size_t>(position)];
}

const TDigiButton* TDigiButtonsList::FindKey(uint8_t number) const {
  int16_t position = positions_[number];
  return position < 0 ? nullptr : &keys_[static_cast<size_t>(position)];
}

void TDigiButtonsList::Clear() {
  keys_.clear();
  // The two must be reset together, or a stale position would point past the emptied vector.
  positions_.fill(-1);
}

TDigiLayout::TDigiLayout(uint8_t type, bool longBarcode4600) : type(type) {
  InitKeys(longBarcode4600);
}

void TDigiLayout::InitKeys(bool longBarcode4600) {
  keys.Clear();
  const KeyboardType* keyboard = FindKeyboardType(type);
  if (!keyboard) return;
  // For a 56-key type this makes key 55 the subtotal and key 56 the total function; the 120-key
  // types leave every key as an unassigned PLU key.
  const bool totalKeys = keyboard->endsWithTotalKeys && !longBarcode4600;
  for (int n = 1; n <= keyboard->keys; ++n) {
    TDigiButton& key = keys.GetOrAddKey(static_cast<uint8_t>(n));
    if (totalKeys && n >= keyboard->keys - 1) {
      key.kind = kFunctionKey;
      key.code = n == keyboard->keys ? kTotalFunction : kSubtotalFunction;
    }
  }
}

std::string TDigiLayout::KeysToText() const {
  const KeyboardType* keyboard = FindKeyboardType(type);
  std::string text;
  // An unknown type gives empty text, and keys numbered past the type's count are not written.
  // Output runs in key-number order at 88 characters per key, so 56 keys give 4928 characters.
  for (int n = 1; keyboard && n <= keyboard->keys; ++n) {
    const auto number = static_cast<uint8_t>(n);
    TDigiButton unassigned;
    unassigned.number = number;
    const TDigiButton* key = keys.FindKey(number);
    text += (key ? *key : unassigned).KeyRecord();
  }
  return text;
}

KeyTextReading TDigiLayout::KeysFromText(std::string_view text) {
  if (text.empty()) return KeyTextReading::kIncomplete;
  while (!text.empty()) {
    if (text.size() < 12) return KeyTextReading::kIncomplete;
    auto length = FieldValue(text.substr(8, 4), 16);
    if (!length) return KeyTextReading::kUnreadableNumber;
    // A shorter record could not hold its own fields, and a length of 0 would
    // never move on.
    if (*length * 2 < kRecordFieldChars) return KeyTextReading::kIncomplete;
    // The length counts bytes at two hex characters each, so "002c" is 44 and takes 88 characters.
    // substr stops at the end of the text, and a last piece too short for its fields is caught
    // below.
    std::string_view record = text.substr(0, *length * 2);
    text.remove_prefix(record.size());
    if (record.size() < kRecordFieldChars) return KeyTextReading::kIncomplete;
    auto number = FieldValue(record.substr(0, 8), 10);
    auto code = FieldValue(record.substr(12, 8), 16);
    auto kind = FieldValue(record.substr(20, 2), 16);
    // Numbers above 255 are refused because the index is by uint8_t. The text part of a record is
    // not read, so keys keep their text; records may come in any order, and a repeated number
    // overwrites the earlier key.
    if (!number || !code || !kind || *number < 1 || *number > UINT8_MAX) {
      return KeyTextReading::kUnreadableNumber;
    }
    TDigiButton& key = keys.GetOrAddKey(static_cast<uint8_t>(*number));
    key.code = static_cast<int32_t>(*code);
    key.kind = static_cast<uint8_t>(*kind);
  }
  return KeyTextReading::kRead;
}

}  // namespace configurator
