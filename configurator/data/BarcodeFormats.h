#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// The barcode formats a scale prints, as the "Весы" page and the device dialog
// list them: the index is the value stored and sent. The trailing blanks are
// part of the texts.
namespace configurator {

inline constexpr std::string_view kBarcodeFormats[] = {
    "По умолчанию (из SPEC)", "F1F2 CCCCC XCD XXXX CD ",   "0 F2 CCCCCC XCD XXXX CD",
    "F1F2 CCCCC 0 XXXX CD ",  "F1F2 CCCCCC XXXX CD ",      "F1F2 CCCCC XXXXX CD ",
    "0 F2 CCCCCC XXXXX CD",   "0 F2 CCCCC XXXXXX CD",      "F1F2 CCCCCCCCCC CD ",
    "F1F2 CCCC XXXXXX CD ",   "F1F2 CCCCC CD 000000",      "0 F2 CC XXXX CD 00000",
    "Нет штрих - кода",       "F1 0 CCCCC XCD XXXX CD",    "F1 0 CCCCCC XXXX CD",
    "F1F2 CCCC XCD XXXXX CD", "0 F2 CCCCC XCD XXXXX CD",   "F1F2 CCC XXXXXXX CD",
    "F1F2 CC XXXXXXXX CD",    "Номер PLU, вес, стоимость", "Нет штрих - кода",
    "F1F2 CCCCC PCD XXXX CD",
};
static_assert(std::size(kBarcodeFormats) == 22, "the common formats are 0 to 21");

}  // namespace configurator
