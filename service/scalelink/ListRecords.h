#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/TimeRecords.h"

namespace scalelink {

// A time line of the import by its ImportType; an empty line, or a line of
// ImportType 1 or 2 without fields, gives now. Nothing when the line is wrong.
std::optional<ScaleTime> DecodeTimeRecord(std::string_view line, int importType, char separator,
                                          const platform::LocalDateTime& now);

// The thanks text at the end of the PLU list: record 1 of file 3A.
std::vector<uint8_t> ThanksRecord(std::string_view text);

// The flexi-barcode definition: first the clear packet, then the definition.
std::vector<uint8_t> FlexiBarcodeClear();
std::vector<uint8_t> FlexiBarcodeDefinition();

}  // namespace scalelink
