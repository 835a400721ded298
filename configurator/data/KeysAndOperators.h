#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/DigiLayout.h"
#include "configurator/data/Operators.h"

// A keyboard layout and the operators as the scales take them: key records of
// data file 41, the key text records of the SM 120, and operator records of
// data file 44.
namespace configurator {

inline constexpr uint8_t kFileKeys = 0x41;
// The function of the key that calls the operator, when a layout binds it.
inline constexpr int32_t kOperatorCallFunction = 75;

// One key as a scale receives it.
struct KeyToSend {
  int32_t recordNumber = 0;
  int32_t code = 0;
  uint8_t kind = kPluKey;

  bool operator==(const KeyToSend&) const = default;
};

// Keys 1 to the key count of the layout's type, in order: a key the layout
// lacks is an unassigned PLU key, the bound operator key is the third from
// the end, and the record numbers are those the device's model gives the keys.
std::vector<KeyToSend> KeysToSend(const TDigiLayout& layout, int deviceType);

// The 44-byte hex record of a key: record number, length, 00, the code (a
// function's in binary, a PLU's in BCD), the kind, then zeros. Nothing when the
// code does not fit its six digits.
std::optional<std::string> KeyRecord(const KeyToSend& key);

// The SM 120's text record of a key: "0,record,0,code,kind," and CR LF.
std::string KeyTextRecord(const KeyToSend& key);

// The 42-byte hex record 150000 + ID: the name cut or filled with blanks to
// 16 characters in cp866, then 00 06, zero, the password, 00 00 and the PLU
// range, numbers in BCD. Nothing when the password is not a decimal number or
// a number does not fit its digits.
std::optional<std::string> OperatorRecord(const TOperator& op);

}  // namespace configurator
