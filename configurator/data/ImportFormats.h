#pragma once

#include <iterator>
#include <string_view>

// The kinds of import file the service reads ("ImportFileFormat"), as the
// "Весы" page lists them. "СSV" begins with a Cyrillic С, as it always has.
namespace configurator {

inline constexpr std::string_view kImportFileFormats[] = {
    "Простой",
    "СSV",
    "CSV (VUV2002)",
    "CSV(4600)",
};
static_assert(std::size(kImportFileFormats) == 4);

// The shop chain's format, which brings presets for new devices.
inline constexpr int kImportFormatCsv4600 = 3;

}  // namespace configurator
