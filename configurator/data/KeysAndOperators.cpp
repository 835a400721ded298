/*
 * Turns a layout's keys and an operator into the records the scales take. KeysToSend resolves each
 * key of the layout's keyboard type into a code, a kind and a record number. KeyRecord and
 * KeyTextRecord then format one such key, in hex form or in the SM 120's text form. OperatorRecord
 * formats one operator and gives nothing for a password that is not plain decimal digits.
 */
#include "configurator/data/KeysAndOperators.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/CodePages.h"
#include "configurator/data/DeviceModels.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/TextRecords.h"

namespace configurator {
namespace {

// The record numbers of keys 1 to 32 on a model that numbers its keys by
// table; keys 9 and 24 share record 26, as the keyboard has it.
constexpr std::array<int32_t, 32> kKeyRecordTable{13, 14, 15, 16, 17, 18, 9,  10, 26, 27, 28,
                                                  29, 11, 12, 19, 20, 38, 39, 21, 22, 23, 24,
                                                  25, 26, 31, 32, 33, 34, 35, 36, 37, 40};

// The operator key is the third from the end of any keyboard.
constexpr int kOperatorKeyFromEnd = 2;

// These are the byte lengths written into the length field of each record.
constexpr int kKeyRecordLength = 44;
constexpr int kOperatorRecordLength = 42;
constexpr int32_t kOperatorRecordBase = 150000;
constexpr uint8_t kOperatorFlags = 0x06;

// Accepts only a nonempty run of ASCII digits that from_chars reads whole into an int64. For
// example, "0042" gives 42, while "-1", " 5" or a value beyond int64 gives nothing.
std::optional<int64_t> DecimalNumber(std::string_view digits) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool onlyDigits =
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits.empty() || !onlyDigits || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<KeyToSend> KeysToSend(const TDigiLayout& layout, int deviceType) {
  const KeyboardType* type = FindKeyboardType(layout.type);
  // A type missing from the keyboards table gives no keys at all.
  if (type == nullptr) return {};
  const bool byTable = ModelOf(deviceType).numbersKeysByTable;
  std::vector<KeyToSend> keys;
  keys.reserve(static_cast<size_t>(type->keys));
  for (int number = 1; number <= type->keys; ++number) {
    KeyToSend key;
    if (const TDigiButton* button = layout.keys.FindKey(static_cast<uint8_t>(number))) {
      key.code = button->code;
      key.kind = button->kind;
    }
    // The operator key overrides whatever the layout assigned to that key; with 40 keys, key 38
    // becomes the operator-call function.
    if (layout.bindkey != 0 && number == type->keys - kOperatorKeyFromEnd) {
      key.code = kOperatorCallFunction;
      key.kind = kFunctionKey;
    }
    // On a table model, keys 1 to 32 take their numbers from kKeyRecordTable. A key beyond 32, or
    // any key on another model, keeps its own number.
    const bool inTable = byTable && number <= static_cast<int>(kKeyRecordTable.size());
    key.recordNumber = inTable ? kKeyRecordTable.at(static_cast<size_t>(number - 1)) : number;
    keys.push_back(key);
  }
  return keys;
}

std::optional<std::string> KeyRecord(const KeyToSend& key) {
  scalelink::HexRecordText record;
  record.Decimal(key.recordNumber, 8);
  record.Hex(kKeyRecordLength, 4);
  record.Hex(0, 2);
  // Function codes are written in hex and PLU codes in decimal, both in six places, so a larger
  // code leaves the record unfit.
  if (key.kind == kFunctionKey) {
    record.Hex(key.code, 6);
  } else {
    record.Decimal(key.code, 6);
  }
  record.Hex(key.kind, 2);
  record.Hex(0, 2);
  record.Digits(std::string(2 * kKeyTextBytes, '0'));
  // When any value overflowed its field, the key gets no record.
  if (!record.Fits()) return std::nullopt;
  return record.Str();
}

std::string KeyTextRecord(const KeyToSend& key) {
  const std::string text = "0," + std::to_string(key.recordNumber) + ",0," +
                           std::to_string(key.code) + "," + std::to_string(key.kind) + ",\r\n";
  return scalelink::TextRecord(key.recordNumber, text);
}

std::optional<std::string> OperatorRecord(const TOperator& op) {
  const std::optional<int64_t> password = DecimalNumber(op.pwd);
  // An id outside 0..kMaxOperatorId gives no record, because the record number is the base plus
  // the id.
  if (!password || op.id < 0 || op.id > kMaxOperatorId) return std::nullopt;
  // The name is cut or blank-padded to kOperatorNameLength bytes before the code page is changed.
  std::string name = op.name.substr(0, kOperatorNameLength);
  name.resize(kOperatorNameLength, ' ');
  scalelink::HexRecordText record;
  record.Decimal(kOperatorRecordBase + op.id, 8);
  record.Hex(kOperatorRecordLength, 4);
  record.Text(common::AnsiToOem(name));
  record.Hex(0, 2);
  record.Hex(kOperatorFlags, 2);
  record.Decimal(0, 8);
  record.Decimal(*password, 8);
  record.Hex(0, 4);
  record.Decimal(op.minplu, 8);
  record.Decimal(op.maxplu, 8);
  if (!record.Fits()) return std::nullopt;
  return record.Str();
}

}  // namespace configurator
