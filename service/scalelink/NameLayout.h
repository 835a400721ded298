#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "service/scalelink/PluSettings.h"
#include "service/scalelink/PluWorkRecord.h"

namespace scalelink {

// Font code of a font name: "s1".."s5" are 0..4, "m1".."m5" 5..9, in any case;
// nothing for any other text.
std::optional<uint8_t> FontCode(std::string_view name);

// The name lines of a PLU and their fonts: two fixed lines, one line in a
// chosen font, or the automatic layout by label width. The name is already
// cleaned of double spaces.
std::vector<PluTextLine> LayOutName(std::string_view name, const PluSettings& settings);

}  // namespace scalelink
